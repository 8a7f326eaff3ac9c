// Fixed-size bit sets with one bit per joint id: 21 words of 32 bits. Bit k is bit
// k mod 32 (least significant first) of word k / 32. The word-wise operations cover
// all 672 bits; counting, ranking and listing cover bits 0 ... 639 only.
#pragma once

#include <cstdint>

constexpr int BITMASK_WORDS = 21;
constexpr int BITMASK_BITS = BITMASK_WORDS * 32;  // 672
constexpr int BITMASK_COUNTED_BITS = 640;

char BM_NULL(int32_t* b);
void BM_ALL(int32_t* b);
void bitmask_copy(int32_t* dst, int32_t* src);
void bitmask_or(int32_t* a, int32_t* b);
void bitmask_xor(int32_t* a, int32_t* b);
void bitmask_and(int32_t* a, int32_t* b);
void bitmask_not(int32_t* a);
// Bits outside the mask are not set: the request is reported on the error stack.
void bitmask_setrange(int32_t* b, int16_t first, int16_t n);
int16_t bitmask_count(int32_t* b);
// Set bits among 0 ... n; an n outside the mask is reported and counted up to its end.
int16_t bitmask_nth(int32_t* b, int16_t n);
void bitmask_dump(int32_t* b, const char* label);
