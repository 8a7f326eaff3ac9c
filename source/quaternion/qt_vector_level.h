// The widest vector steps the interpolation paths may take. The processor decides the
// level at start; tests and benchmarks may cap it, so that every narrower step is checked
// and measured on a processor that has a wider one. Every step gives the same bits at
// every level.
#pragma once

// 0: plain steps only; 1: four lanes (AVX2); 2: eight lanes (AVX-512 with VL, BW, DQ).
constexpr int QT_VECTOR_LEVEL_PLAIN = 0;
constexpr int QT_VECTOR_LEVEL_AVX2 = 1;
constexpr int QT_VECTOR_LEVEL_AVX512 = 2;

// The level the steps use now. Read at every pose step: a plain global, no call.
extern int qt_vector_level;

// The widest level the processor has, lowered by the cap if one was set.
int qt_vector_level_found();
// Uses `level`, held within 0 .. qt_vector_level_found(); answers the level now in use.
int qt_vector_level_set(int level);
// Lowers the widest level for the rest of the run (tests and benchmarks only) and uses
// it; answers the level now in use.
int qt_vector_level_cap(int level);
// "plain", "avx2" or "avx512".
const char* qt_vector_level_name(int level);
// The level a name gives ("plain", "avx2", "avx512"); -1 for any other text.
int qt_vector_level_parse(const char* name);
