#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

// Runs `call` on a thread of its own and gives its result, or nothing when it has not returned
// within `limit`: a reader stuck on a FIFO or in an endless device fails its test at once instead
// of holding the whole run up. A stuck thread is left behind to end with the process, so the call
// must own what it uses (capture by value).
template <class Call>
auto returnsWithin(std::chrono::seconds limit, Call call) -> std::optional<decltype(call())>
{
    using Result = decltype(call());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(call));
    std::future<Result> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}
