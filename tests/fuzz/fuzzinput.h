#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// A fuzzer's bytes as the text a reader of outside input gets: UTF-8, as the engine hands page
// text over (invalid sequences become replacement characters, as they do there).
inline QString fuzzText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Stops the run, as a finding: a broken promise of the code under test.
#define FUZZ_REQUIRE(condition)                                                                    \
    do {                                                                                           \
        if (!(condition))                                                                          \
            __builtin_trap();                                                                      \
    } while (false)
