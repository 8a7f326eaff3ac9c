// The interpolation's vector level: what the processor has, the cap, the level in use.
#include "qt_vector_level.h"

#include <cstring>

namespace {

// The AVX-512 level needs all four feature sets; a processor that lacks one is tried for AVX2.
// Other architectures get the plain level.
int qtv_processor_level()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
        return QT_VECTOR_LEVEL_AVX512;
    if (__builtin_cpu_supports("avx2")) return QT_VECTOR_LEVEL_AVX2;
#endif
    return QT_VECTOR_LEVEL_PLAIN;
}

const int kQtvProcessor = qtv_processor_level();
int qtv_cap = QT_VECTOR_LEVEL_AVX512;

// Indexed by level, so the order must follow the level values.
const char* const kQtvNames[] = {"plain", "avx2", "avx512"};

} // namespace

// Must stay below kQtvProcessor, since globals in one file are initialised in order of definition.
int qt_vector_level = kQtvProcessor;

int qt_vector_level_found()
{
    return kQtvProcessor < qtv_cap ? kQtvProcessor : qtv_cap;
}

// Clamps the request and returns the level actually in use: asking for AVX-512 where only AVX2 is
// found gives AVX2.
int qt_vector_level_set(int level)
{
    const int found = qt_vector_level_found();
    qt_vector_level = level < QT_VECTOR_LEVEL_PLAIN ? QT_VECTOR_LEVEL_PLAIN : level > found ? found : level;
    return qt_vector_level;
}

// Also moves the level in use to the highest the new cap allows, replacing a lower one chosen
// earlier.
int qt_vector_level_cap(int level)
{
    qtv_cap = level < QT_VECTOR_LEVEL_PLAIN ? QT_VECTOR_LEVEL_PLAIN : level;
    return qt_vector_level_set(qt_vector_level_found());
}

const char* qt_vector_level_name(int level)
{
    return level <= QT_VECTOR_LEVEL_PLAIN ? kQtvNames[0] : level >= QT_VECTOR_LEVEL_AVX512 ? kQtvNames[2] : kQtvNames[1];
}

// The match is exact and case-sensitive; null or an unknown name gives -1.
int qt_vector_level_parse(const char* name)
{
    if (!name) return -1;
    for (int level = QT_VECTOR_LEVEL_PLAIN; level <= QT_VECTOR_LEVEL_AVX512; ++level)
        if (std::strcmp(name, kQtvNames[level]) == 0) return level;
    return -1;
}
