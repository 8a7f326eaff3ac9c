// The interpolation benchmarks' vector level: TV_VECTOR_LEVEL_CAP (plain, avx2, avx512)
// caps it, so that a narrower level than the processor's is measured; the level run at is
// printed in the context and as each run's label.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "qt_vector_level.h"

// The level in use after the cap, by name; ends the run on a cap it does not know.
inline const char* bench_vector_level_apply()
{
    static const char* const name = [] {
        const char* cap = std::getenv("TV_VECTOR_LEVEL_CAP");
        if (cap && *cap) {
            const int level = qt_vector_level_parse(cap);
            if (level < 0) {
                std::fprintf(stderr, "TV_VECTOR_LEVEL_CAP must be plain, avx2 or avx512, not '%s'\n", cap);
                std::exit(2);
            }
            qt_vector_level_cap(level);
        }
        const char* in_use = qt_vector_level_name(qt_vector_level);
        benchmark::AddCustomContext("vector level", in_use);
        return in_use;
    }();
    return name;
}
