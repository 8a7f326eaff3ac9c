/*
 * Works on joint masks held as bare int32_t arrays owned by the caller, which must supply all 21
 * words because no function checks the pointer. Only bitmask_setrange and bitmask_nth check bit
 * numbers and report bad ones. The count stops short of the mask's end: after BM_ALL it is 640,
 * not 672.
 */
#include "gen_bitmask.h"

#include <bit>
#include <cstdio>

#include "em_error_mgr.h"

namespace {

// Bit 37 is read from word 1, bit 5. There is no range check here; callers keep k within the mask.
inline bool bitmask_test(const int32_t* b, int k)
{
    return (uint32_t(b[k >> 5]) >> (k & 31)) & 1u;
}

}  // namespace

// Looks at the uncounted top word too, so a mask holding only bit 650 is not null although
// bitmask_count gives 0.
char BM_NULL(int32_t* b)
{
    for (int i = 0; i < BITMASK_WORDS; ++i)
        if (b[i] != 0) return 0;
    return 1;
}

void BM_ALL(int32_t* b)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) b[i] = -1;
}

void bitmask_copy(int32_t* dst, int32_t* src)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) dst[i] = src[i];
}

void bitmask_or(int32_t* a, int32_t* b)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) a[i] |= b[i];
}

void bitmask_xor(int32_t* a, int32_t* b)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) a[i] ^= b[i];
}

void bitmask_and(int32_t* a, int32_t* b)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) a[i] &= b[i];
}

void bitmask_not(int32_t* a)
{
    for (int i = 0; i < BITMASK_WORDS; ++i) a[i] = ~a[i];
}

// Adds n bits to those already set: first 30, n 4 sets bits 30 to 33, across words 0 and 1.
void bitmask_setrange(int32_t* b, int16_t first, int16_t n)
{
    // The range ends where the 16-bit sum says; a figure with more joints than the
    // mask holds must not write past its 21 words.
    int32_t end = int16_t(first + n);
    bool outside = false;
    for (int32_t k = first; k < end; ++k) {
        if (k < 0 || k >= BITMASK_BITS) {
            outside = true;
            continue;
        }
        b[k >> 5] = int32_t(uint32_t(b[k >> 5]) | (1u << (k & 31)));
    }
    // One report covers the whole range, and the bits that fit stay set.
    if (outside)
        em_error_report_with_string("Bits %d to %d do not fit a joint mask of %d bits", int(first),
                                    int(end - 1), BITMASK_BITS);
}

int16_t bitmask_count(int32_t* b)
{
    int count = 0;
    for (int i = 0; i < BITMASK_COUNTED_BITS / 32; ++i) count += std::popcount(uint32_t(b[i]));
    return int16_t(count);
}

// Bit n itself counts: with bits 3, 5 and 9 set, n = 5 gives 2.
int16_t bitmask_nth(int32_t* b, int16_t n)
{
    if (n < 0 || n >= BITMASK_BITS) {
        em_error_report_with_string("Bit %d does not fit a joint mask of %d bits", int(n),
                                    BITMASK_BITS);
        if (n < 0) return 0;
    }
    int last = n < BITMASK_COUNTED_BITS ? n : BITMASK_COUNTED_BITS - 1;
    int count = 0;
    for (int k = 0; k <= last; ++k) count += bitmask_test(b, k);
    return int16_t(count);
}

void bitmask_dump(int32_t* b, const char* label)
{
    std::printf("%s - bitmask has these bits set: ", label);
    for (int k = 0; k < BITMASK_COUNTED_BITS; ++k)
        if (bitmask_test(b, k)) std::printf("%d ", k);
    std::printf("\n");
}
