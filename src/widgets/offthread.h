#pragma once

#include <functional>

// Runs `work` on a thread of its own and returns when it is done. Meanwhile the windows go on
// painting under the busy cursor, and what the user types or clicks waits until the end, as it
// would have during a call on this thread. `work` must not touch the widgets or the hive.
void runOffThread(const std::function<void()>& work);
