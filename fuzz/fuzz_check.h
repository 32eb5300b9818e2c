#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of the code under test. A failure aborts, so libFuzzer keeps the input
// as a crash artifact.
#define FUZZ_CHECK(condition)                                                                              \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);        \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)
