// The kept segment of the whole-pose linear step. Setting a segment up runs the plain
// preparation of each joint (uq_linear_interp_entry_prepare) and lays its result out by
// joint class in structure-of-arrays form, in lanes sized once for the dancer: joints
// that hold their start, joints blended linearly and joints slerped. Each sample then
// runs three loops without branches on the joints.
//
// Exactness: every integer step is the plain path's. The plain path's two integer
// divisions (by the arc's sine, and by the length in the normalisation) are done as a
// multiplication by the divisor's reciprocal in double precision, made larger by the
// factor 1 + 2^-40, and truncation. Numerators are multiples of 16384 below 2^29 in
// magnitude and divisors lie between 101 and 2^16, so a quotient that is not a whole
// number is at least 1/divisor, which is at least 2^-29 of the quotient, away from the
// next whole number. The enlarged product (its two roundings are far below 2^-40) lands
// on the true quotient or a little farther from zero, never as far as the next whole
// number: truncation toward zero gives the plain path's quotient for either sign,
// without a branch. The vector steps take the same quotients by integer multiplication
// and shift (kyf_division), exact for every numerator and divisor they meet.
#include "ky_fast_interp.h"

#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dt_data.h"
#include "fr_fraction.h"
#include "qt_vector_level.h"
#include "uq_interp.h"
#include "uq_quaternion.h"

namespace {

// 1 + 2^-40: the reciprocals' enlargement.
constexpr double kEnlarge = 1.0 + 1.0 / 1099511627776.0;

// A sine table entry as the eight-joint step multiplies by it: its 16 bits, the high half
// of the 32-bit lane 0 (kyf_product8).
inline int32_t kyf_sine16(int16_t sine)
{
    return int32_t(uint16_t(sine));
}

struct kyf_segment {
    // Joints the lanes are sized for; 0 before the first segment.
    int32_t n = 0;
    std::vector<UQ_QUATERNION> start;
    std::vector<UQ_QUATERNION> end;
    // Joint classes: held, linear, spherical; each with its own dense lanes. The lanes
    // are sized once for n joints (padded to eights, with room for one more eight) and
    // the counts say how many of each the segment uses, so a new segment allocates
    // nothing.
    size_t nh = 0, nl = 0, ns = 0;
    std::vector<int32_t> held;
    std::vector<int32_t> linear;
    std::vector<int32_t> spherical;
    std::vector<int32_t> ls[4], le[4];
    std::vector<int32_t> ss[4], se[4], angle;
    std::vector<int32_t> sine;
    std::vector<double> inverse_sine;
    // The same divisions by the arc's sine in integers, for the AVX2 step: kyf_division
    // of the even lanes' sines and of the odd lanes' ones, each in an array of its own.
    // Made by the first AVX2 step of the segment; sine_divisions is false when a sine
    // lies outside 1 .. 16384 (the step then multiplies by the reciprocals).
    // Per eight lanes, the even lanes' four then the odd lanes' four, then the even
    // lanes' right shifts k and the odd lanes' left shifts 32 - k, each in a 64-bit lane
    // of its own (as the step's shifts read them).
    std::vector<uint64_t> sine_division;
    bool divisions_made = false;
    bool sine_divisions = false;
    // inverse_sine is made when a step first needs it: the integer steps never do unless
    // a sine lies outside their range or a squared length wraps.
    bool inverses_made = false;
    std::vector<int32_t> hs, os, square;
    // For each eight spherical lanes: 1 when they are eight joints one after another.
    std::vector<uint8_t> together;
    // The magnitudes of the spherical joints' components before the normalisation, made in
    // a loop of their own by the eight-joint step: per eight lanes, component 0 of the
    // eight, then 1, 2, 3. `signs` holds, in the same places, a value of each component's
    // sign: the normalisation divides the magnitudes as they are and gives them the sign,
    // and the step that makes them has the sign in its sum before it has the component.
    std::vector<int32_t> unnormalised;
    std::vector<int32_t> signs;
    // The eight-joint step's arc sines: per eight lanes, those of the rest of the arc, then
    // those of its part at the fraction. (One block for what a round reads keeps the
    // step's pointers few enough to stay in registers.)
    std::vector<int32_t> arc_sines;
    // The arc sines' places in the table, laid out as arc_sines.
    std::vector<uint32_t> places;
    // One turn of the sine table in 32-bit lanes, for the vector lookups, and the
    // table it was copied from.
    std::vector<int32_t> sines;
    // The same entries as their 16 bits with a zero high half, for the step's products.
    std::vector<int32_t> sines16;
    const int16_t* sines_from = nullptr;
    // The arccosines of the non-negative cosines below 1 in 32-bit lanes, and the table
    // they were copied from.
    std::vector<int32_t> arccosines;
    const int16_t* arccosines_from = nullptr;
};

// A segment's lanes through plain pointers: stores through the vectors themselves would
// make the compiler fetch every vector's data again after each one.
struct kyf_lanes {
    const UQ_QUATERNION* start;
    const UQ_QUATERNION* end;
    int32_t* held;
    int32_t* linear;
    int32_t* spherical;
    int32_t *ls[4], *le[4], *ss[4], *se[4];
    int32_t* angle;
    int32_t* sine;
};

kyf_lanes kyf_lanes_of(kyf_segment& s)
{
    kyf_lanes v{s.start.data(), s.end.data(), s.held.data(), s.linear.data(), s.spherical.data(), {}, {}, {}, {},
                s.angle.data(), s.sine.data()};
    for (int c = 0; c < 4; ++c) {
        v.ls[c] = s.ls[c].data();
        v.le[c] = s.le[c].data();
        v.ss[c] = s.ss[c].data();
        v.se[c] = s.se[c].data();
    }
    return v;
}

kyf_segment kyf_kept;

struct kyf_spline_segment {
    DT_DATA_HEADER_TYPE_STRUCT** work = nullptr;
    // The step state of the work's entries side by side, made at each new segment.
    qts_track_lanes* lanes = nullptr;
    std::vector<UQ_QUATERNION> keys[4];
    int32_t counts[4] = {0, 0, 0, 0};
    // Each track's tangent toward the key after its segment, taken by the next segment.
    std::vector<qts_tangent_memo> memos;
};

kyf_spline_segment kyf_spline_kept;

#if defined(__x86_64__)
// Whether the M kept copies hold the bytes of their keys, n quaternions each: one pass
// over all of them side by side, 32 bytes at a time, their differences gathered without
// a branch and tested once. Every sample compares its keys whole (a key may be written in
// place, with no mark of it anywhere), where a library compare per key costs more.
template <int M>
__attribute__((target("avx2"))) bool kyf_same_avx2(const std::vector<UQ_QUATERNION>* const* kept,
                                                    const UQ_QUATERNION* const* keys, int32_t n)
{
    const size_t bytes = size_t(n) * sizeof(UQ_QUATERNION), whole = bytes & ~size_t(31);
    const char* a[M];
    const char* b[M];
    for (int k = 0; k < M; ++k) {
        a[k] = reinterpret_cast<const char*>(kept[k]->data());
        b[k] = reinterpret_cast<const char*>(keys[k]);
    }
    __m256i differ = _mm256_setzero_si256();
    // New keys mostly differ in their first joints already: those are looked at first.
    if (whole > 0) {
#pragma GCC unroll 4
        for (int k = 0; k < M; ++k)
            differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a[k])),
                                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b[k]))));
        if (!_mm256_testz_si256(differ, differ)) return false;
    }
#pragma GCC unroll 2
    for (size_t i = 32; i < whole; i += 32)
#pragma GCC unroll 4
        for (int k = 0; k < M; ++k)
            differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a[k] + i)),
                                                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b[k] + i))));
    for (int k = 0; k < M && whole < bytes; ++k)
        if (std::memcmp(a[k] + whole, b[k] + whole, bytes - whole) != 0) return false;
    return _mm256_testz_si256(differ, differ);
}
#endif

// Whether the M kept copies are their keys, bit for bit, n quaternions each.
template <int M>
bool kyf_same(const std::vector<UQ_QUATERNION>* const* kept, const UQ_QUATERNION* const* keys, int32_t n)
{
    for (int k = 0; k < M; ++k)
        if (kept[k]->size() != size_t(n)) return false;
#if defined(__x86_64__)
    // Two keys the library compares as quickly, stopping at the first difference.
    if constexpr (M > 2)
        if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2) return kyf_same_avx2<M>(kept, keys, n);
#endif
    for (int k = 0; k < M; ++k)
        if (std::memcmp(kept[k]->data(), keys[k], size_t(n) * sizeof(UQ_QUATERNION)) != 0) return false;
    return true;
}

inline int32_t kyf_component(const UQ_QUATERNION& q, int c)
{
    return c == 0 ? q.w : c == 1 ? q.axis.x : c == 2 ? q.axis.y : q.axis.z;
}

// numerator / divisor truncated toward zero, with inverse = kyf_inverse(divisor).
inline int32_t kyf_divide(int32_t numerator, double inverse)
{
    return int32_t(double(numerator) * inverse);
}

// x wrapped to 16 bits, kept in a 32-bit lane.
inline int32_t kyf_wrap(int32_t x)
{
    return int32_t(uint32_t(x) << 16) >> 16;
}

inline double kyf_inverse(int32_t divisor)
{
    return kEnlarge / double(divisor);
}

#if defined(__x86_64__)
// x 16384 / d for 0 <= x <= 2^15 and d >= 1 as a multiplication and a shift:
// floor(x 16384 / d) = floor(x m / 2^k), with L = ceil(log2 d), k = 15 + L and
// m = ceil(2^(14 + k) / d). (With 2^(14 + k) = m d - e, 0 <= e < d, and
// x 16384 = Q d + r, 0 <= r < d: x m / 2^k = Q + (r + x e / 2^k) / d, and
// x e < 2^15 d <= 2^k, so the sum stays below Q + 1.) m is at most 2^30 and x m below
// 2^46. Answers m in bits 0 .. 31, k in bits 32 .. 47 and 32 - k in bits 48 .. 63 (for
// d below 2^17, the divisors here, k is at most 32).
inline uint64_t kyf_division(int32_t d)
{
    const int L = d > 1 ? 32 - __builtin_clz(uint32_t(d - 1)) : 0;
    const int k = 15 + L;
    const uint64_t m = ((uint64_t(1) << (14 + k)) + uint64_t(d) - 1) / uint64_t(d);
    return m | uint64_t(k) << 32 | uint64_t(32 - k) << 48;
}

#endif

// Squared lengths a sample can give: four wrapped 16-bit squares, 0 .. 4 x 32767.
constexpr int32_t kSquares = 4 * 32767 + 1;

// of(length) of the quick normalisation's length, for every squared length, the length
// made by the very steps the per-sample loop would take. The squares the normalisation
// leaves alone (0, 1 and 16383 .. 16385) get of(16384): dividing by 16384 after
// multiplying by it keeps the value, so a vector step reads the entry at max(square, 0)
// for every lane, with no test of its own (a negative square is left alone too; one below
// -1 is redone afterwards).
template <typename T, typename Of>
std::vector<T> kyf_per_squared_length(Of of)
{
    std::vector<T> t(size_t(kSquares), T{});
    for (int32_t q = 0; q < kSquares; ++q) {
        const bool kept = q <= 1 || (q >= 16383 && q <= 16385);
        const int32_t length = kept ? 16384 : int32_t(std::sqrt(double(q) / 16384.0) * 16384);
        t[size_t(q)] = of(length);
    }
    return t;
}

#if defined(__x86_64__)
// kyf_division of the quick normalisation's length, for every squared length. Samples of a
// moving dancer cluster about 16384, so the reads stay within a few cache lines. Built at
// first use.
const uint64_t* kyf_length_division_table()
{
    static const std::vector<uint64_t> table = kyf_per_squared_length<uint64_t>(kyf_division);
    return table.data();
}
#endif


#if defined(__x86_64__)
#define KYF_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq")))

// The lanes of v that m selects, stored one after another from dst on (eight lanes are
// written; those past the selected ones are overwritten by the next store).
KYF_AVX512 inline void kyf_put8(int32_t* dst, __mmask8 m, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_maskz_compress_epi32(m, v));
}

// uq_linear_interp_entry_prepare for eight joints at a time, each joint's result put in
// its class's lanes: the same integer steps and table reads on each lane. Answers the
// counts of held, linear and spherical joints; false when the tables are not there
// to read (the plain preparation then runs).
KYF_AVX512 bool kyf_layout_avx512(kyf_segment& s, size_t* held_count, size_t* linear_count,
                                  size_t* spherical_count)
{
    if (s.sines.size() < 4096 || s.arccosines.size() < 1024) return false;
    const int32_t n = s.n;
    // Word 4k + c of eight quaternions is component c of joint k.
    __m512i pick[4];
    for (int c = 0; c < 4; ++c)
        pick[c] = _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   short(28 + c), short(24 + c), short(20 + c), short(16 + c), short(12 + c),
                                   short(8 + c), short(4 + c), short(c));
    const __m256i one = _mm256_set1_epi32(1), unit = _mm256_set1_epi32(16384), zero = _mm256_setzero_si256();
    const __m256i all = _mm256_set1_epi32(-1), low16 = _mm256_set1_epi32(0xffff);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const kyf_lanes v = kyf_lanes_of(s);
    const int32_t* arccosines = s.arccosines.data();
    const int32_t* sines = s.sines.data();
    size_t h = 0, l = 0, p = 0;
    for (int32_t j = 0; j < n; j += 8) {
        const int32_t count = n - j < 8 ? n - j : 8;
        const __mmask8 valid = __mmask8((1u << count) - 1);
        const __mmask32 words = count == 8 ? ~__mmask32(0) : __mmask32((1u << (4 * count)) - 1);
        const __m512i a16 = _mm512_maskz_loadu_epi16(words, v.start + j);
        const __m512i b16 = _mm512_maskz_loadu_epi16(words, v.end + j);
        __m256i a[4], b[4];
        __m256i dot = zero;
        __mmask8 differs = 0;
        for (int c = 0; c < 4; ++c) {
            a[c] = _mm256_cvtepi16_epi32(_mm512_maskz_extracti32x4_epi32(0xf, _mm512_permutexvar_epi16(pick[c], a16), 0));
            b[c] = _mm256_cvtepi16_epi32(_mm512_maskz_extracti32x4_epi32(0xf, _mm512_permutexvar_epi16(pick[c], b16), 0));
            // Integer sums do not depend on the order the plain path adds in.
            dot = _mm256_add_epi32(dot, _mm256_srai_epi32(_mm256_mullo_epi32(a[c], b[c]), 14));
            differs |= _mm256_cmpgt_epi32_mask(_mm256_abs_epi32(_mm256_sub_epi32(a[c], b[c])), one);
        }
        // The sum cut to 16 bits, then held within -1 .. 1; a negative cosine turns the
        // end to the other side, its components negated in 16 bits.
        __m256i cosine = _mm256_srai_epi32(_mm256_slli_epi32(dot, 16), 16);
        cosine = _mm256_max_epi32(_mm256_min_epi32(cosine, unit), _mm256_sub_epi32(zero, unit));
        const __mmask8 negative = _mm256_cmplt_epi32_mask(cosine, zero);
        cosine = _mm256_abs_epi32(cosine);
        for (int c = 0; c < 4; ++c)
            b[c] = _mm256_mask_blend_epi32(negative, b[c],
                                           _mm256_srai_epi32(_mm256_slli_epi32(_mm256_sub_epi32(zero, b[c]), 16), 16));
        const __mmask8 constant = __mmask8(~differs);
        // The arc: 0 for a cosine of 1 (and for a constant joint), else the table's entry.
        const __mmask8 whole = _mm256_cmpeq_epi32_mask(cosine, unit);
        const __m256i index = _mm256_maskz_mov_epi32(__mmask8(~whole), _mm256_srli_epi32(cosine, 4));
        const __m256i arc = _mm256_maskz_mov_epi32(
            __mmask8(~(whole | constant)),
            _mm256_and_si256(_mm256_mask_i32gather_epi32(zero, arccosines, index, all, 4), low16));
        const __m256i sine = _mm256_mask_i32gather_epi32(zero, sines, _mm256_srli_epi32(arc, 4), all, 4);
        const __mmask8 held = (constant | _mm256_cmpeq_epi32_mask(arc, zero)) & valid;
        const __mmask8 linear_arc = _mm256_cmpge_epi32_mask(cosine, _mm256_set1_epi32(16284)) |
                                    _mm256_cmple_epi32_mask(_mm256_abs_epi32(sine), _mm256_set1_epi32(100));
        const __mmask8 linear = linear_arc & valid & __mmask8(~held);
        const __mmask8 spherical = valid & __mmask8(~held) & __mmask8(~linear_arc);
        const __m256i joint = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);
        // Only the classes the eight joints fall in are written; eight spherical joints
        // (the usual case: a moving dancer) go to their lanes as they are.
        if (held) kyf_put8(v.held + h, held, joint);
        if (linear) {
            kyf_put8(v.linear + l, linear, joint);
            for (int c = 0; c < 4; ++c) {
                kyf_put8(v.ls[c] + l, linear, a[c]);
                kyf_put8(v.le[c] + l, linear, b[c]);
            }
        }
        if (spherical == 0xff) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.spherical + p), joint);
            for (int c = 0; c < 4; ++c) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.ss[c] + p), a[c]);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.se[c] + p), b[c]);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.angle + p), arc);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.sine + p), sine);
        } else if (spherical) {
            kyf_put8(v.spherical + p, spherical, joint);
            for (int c = 0; c < 4; ++c) {
                kyf_put8(v.ss[c] + p, spherical, a[c]);
                kyf_put8(v.se[c] + p, spherical, b[c]);
            }
            kyf_put8(v.angle + p, spherical, arc);
            kyf_put8(v.sine + p, spherical, sine);
        }
        h += size_t(__builtin_popcount(held));
        l += size_t(__builtin_popcount(linear));
        p += size_t(__builtin_popcount(spherical));
    }
    *held_count = h;
    *linear_count = l;
    *spherical_count = p;
    return true;
}

#define KYF_AVX2 __attribute__((target("avx2")))

// The place past the arccosines' entries, where the table as the segment keeps it holds 0.
constexpr uint32_t kArcPlaceNone = 1024;

KYF_AVX2 inline __m256i kyf_wrap8_avx2(__m256i x)
{
    return _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 16);
}

// The components of `count` (1 .. 8) quaternions from q on, one vector per component in
// 32-bit lanes; lanes past count are 0.
KYF_AVX2 inline void kyf_components8(const UQ_QUATERNION* q, int32_t count, __m256i* c)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int* words = reinterpret_cast<const int*>(q);
    // Two 32-bit words a quaternion: only those of the count are read.
    __m256i first = _mm256_maskload_epi32(words, _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * count), lanes));
    __m256i second = _mm256_maskload_epi32(words + 8, _mm256_cmpgt_epi32(_mm256_set1_epi32(2 * count - 8), lanes));
    // In each 128-bit half, w0 x0 y0 z0 w1 x1 y1 z1 becomes w0 w1 x0 x1 y0 y1 z0 z1; then
    // the halves' pairs are put together: w of four quaternions, x, y, z.
    const __m256i pair_order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2,
                                                3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
    const __m256i half_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    first = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(first, pair_order), half_order);
    second = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(second, pair_order), half_order);
    // Words of w for the eight, then x; then y, then z.
    const __m256i wx = _mm256_permute4x64_epi64(_mm256_permute2x128_si256(first, second, 0x20), 0xd8);
    const __m256i yz = _mm256_permute4x64_epi64(_mm256_permute2x128_si256(first, second, 0x31), 0xd8);
    c[0] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(wx));
    c[1] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(wx, 1));
    c[2] = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(yz));
    c[3] = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(yz, 1));
}

KYF_AVX2 inline unsigned kyf_mask8(__m256i m)
{
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
}

// kyf_layout_avx512 in AVX2: the same integer steps on each lane, the tables read with
// plain loads, and eight joints that are not all slerped put in their classes' lanes one
// at a time. In three loops: the cosines and the arcs' places in the arccosine table for
// every eight joints, the table reads at places read back from memory, then the classes
// (as in the step, reading back at once what was just stored would wait on the store).
// The step's scratch arrays hold what the loops hand on.
KYF_AVX2 bool kyf_layout_avx2(kyf_segment& s, size_t* held_count, size_t* linear_count, size_t* spherical_count)
{
    if (s.sines.size() < 4096 || s.arccosines.size() < kArcPlaceNone + 1) return false;
    const int32_t n = s.n;
    const __m256i one = _mm256_set1_epi32(1), unit = _mm256_set1_epi32(16384), zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const kyf_lanes v = kyf_lanes_of(s);
    // Per eight joints from j on: component c of the starts at starts[4 j + 8 c], of the
    // ends (turned to the start's side) at ends[4 j + 8 c]; the cosines, the arcs' places,
    // the arcs and their sines at [j].
    int32_t* starts = s.unnormalised.data();
    int32_t* ends = s.signs.data();
    int32_t* cosines = s.square.data();
    uint32_t* places = s.places.data();
    int32_t* arcs = s.hs.data();
    int32_t* arc_sines = s.os.data();
    for (int32_t j = 0; j < n; j += 8) {
        const int32_t count = n - j < 8 ? n - j : 8;
        __m256i a[4], b[4];
        kyf_components8(v.start + j, count, a);
        kyf_components8(v.end + j, count, b);
        __m256i dot = zero, differs = zero;
        for (int c = 0; c < 4; ++c) {
            // Integer sums do not depend on the order the plain path adds in.
            dot = _mm256_add_epi32(dot, _mm256_srai_epi32(_mm256_mullo_epi32(a[c], b[c]), 14));
            differs = _mm256_or_si256(differs, _mm256_cmpgt_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a[c], b[c])), one));
        }
        // The sum cut to 16 bits, then held within -1 .. 1; a negative cosine turns the
        // end to the other side, its components negated in 16 bits.
        __m256i cosine = kyf_wrap8_avx2(dot);
        cosine = _mm256_max_epi32(_mm256_min_epi32(cosine, unit), _mm256_sub_epi32(zero, unit));
        const __m256i negative = _mm256_cmpgt_epi32(zero, cosine);
        cosine = _mm256_abs_epi32(cosine);
        for (int c = 0; c < 4; ++c) {
            b[c] = _mm256_blendv_epi8(b[c], kyf_wrap8_avx2(_mm256_sub_epi32(zero, b[c])), negative);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(starts + 4 * j + 8 * c), a[c]);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(ends + 4 * j + 8 * c), b[c]);
        }
        // No arc for a cosine of 1 and for a constant joint (lanes past the count are
        // constant): their place reads the table's added 0.
        const __m256i no_arc =
            _mm256_or_si256(_mm256_cmpeq_epi32(cosine, unit), _mm256_xor_si256(differs, _mm256_set1_epi32(-1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(places + j),
                            _mm256_blendv_epi8(_mm256_srli_epi32(cosine, 4), _mm256_set1_epi32(kArcPlaceNone), no_arc));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cosines + j), cosine);
    }
    // The arcs and their sines.
    const int32_t* arccosines = s.arccosines.data();
    const int32_t* sines = s.sines.data();
    const int32_t whole = (n + 7) & ~7;
    for (int32_t k = 0; k < whole; ++k) {
        const int32_t arc = arccosines[places[k]] & 0xffff;
        arcs[k] = arc;
        arc_sines[k] = sines[arc >> 4];
    }
    size_t h = 0, l = 0, p = 0;
    for (int32_t j = 0; j < n; j += 8) {
        const int32_t count = n - j < 8 ? n - j : 8;
        const unsigned valid = (1u << count) - 1;
        const __m256i arc = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arcs + j));
        const __m256i sine = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arc_sines + j));
        const __m256i cosine = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cosines + j));
        // A constant joint has no arc, so the joints held are those of arc 0.
        const unsigned held = kyf_mask8(_mm256_cmpeq_epi32(arc, zero)) & valid;
        const unsigned linear_arc = kyf_mask8(_mm256_cmpgt_epi32(cosine, _mm256_set1_epi32(16283))) |
                                    kyf_mask8(_mm256_cmpgt_epi32(_mm256_set1_epi32(101), _mm256_abs_epi32(sine)));
        const unsigned linear = linear_arc & valid & ~held;
        const unsigned spherical = valid & ~held & ~linear_arc;
        if (spherical == 0xff) {
            // Eight slerped joints (the usual case: a moving dancer) go to their lanes as
            // they are.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.spherical + p),
                                _mm256_add_epi32(_mm256_set1_epi32(j), lanes));
            for (int c = 0; c < 4; ++c) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.ss[c] + p),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + 4 * j + 8 * c)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.se[c] + p),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends + 4 * j + 8 * c)));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.angle + p), arc);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.sine + p), sine);
            p += 8;
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const unsigned bit = 1u << k;
            if (held & bit) {
                v.held[h++] = j + k;
            } else if (linear & bit) {
                v.linear[l] = j + k;
                for (int c = 0; c < 4; ++c) {
                    v.ls[c][l] = starts[4 * j + 8 * c + k];
                    v.le[c][l] = ends[4 * j + 8 * c + k];
                }
                ++l;
            } else {
                v.spherical[p] = j + k;
                for (int c = 0; c < 4; ++c) {
                    v.ss[c][p] = starts[4 * j + 8 * c + k];
                    v.se[c][p] = ends[4 * j + 8 * c + k];
                }
                v.angle[p] = arcs[j + k];
                v.sine[p] = arc_sines[j + k];
                ++p;
            }
        }
    }
    *held_count = h;
    *linear_count = l;
    *spherical_count = p;
    return true;
}
#endif

void kyf_size(kyf_segment& s, int32_t n)
{
    // Every class's lanes have room for eight more: the vector layout stores eight lanes
    // past the last place it fills.
    const size_t padded = ((size_t(n) + 7) & ~size_t(7)) + 8, joints = padded;
    s.n = n;
    s.start.clear();
    s.end.clear();
    s.held.assign(joints, 0);
    s.linear.assign(joints, 0);
    s.spherical.assign(padded, 0);
    for (int c = 0; c < 4; ++c) {
        s.ls[c].assign(joints, 0);
        s.le[c].assign(joints, 0);
        s.ss[c].assign(padded, 0);
        s.se[c].assign(padded, 0);
    }
    s.angle.assign(padded, 0);
    s.inverse_sine.assign(padded, 0.0);
    s.sine_division.assign(2 * padded, 0);
    s.arc_sines.assign(2 * padded, 0);
    s.places.assign(2 * padded, 0);
    s.sine.assign(padded, 0);
    s.hs.assign(padded, 0);
    s.os.assign(padded, 0);
    s.square.assign(padded, 0);
    s.together.assign(padded / 8, 0);
    s.unnormalised.assign(4 * padded, 0);
    s.signs.assign(4 * padded, 0);
}

#if defined(__x86_64__)
// Sines of an arc: 1 .. 16384.
constexpr int32_t kSines = 16385;

// kyf_division of every sine, made at first use: a segment reads its sines' divisions
// rather than dividing for them.
const uint64_t* kyf_sine_division_table()
{
    static const std::vector<uint64_t> table = [] {
        std::vector<uint64_t> t(size_t(kSines), 0);
        for (int32_t d = 1; d < kSines; ++d) t[size_t(d)] = kyf_division(d);
        return t;
    }();
    return table.data();
}

// The divisions of the step's numerators by the arc's sine as kyf_division's
// multiplications and shifts.
void kyf_sine_divisions(kyf_segment& s)
{
    const uint64_t* divisions = kyf_sine_division_table();
    s.divisions_made = true;
    const int32_t* sine = s.sine.data();
    uint64_t* to = s.sine_division.data();
    // Eight lanes at a time (the spherical lanes come in eights); a sine out of range is
    // noted and read as 0's entry, which is never used.
    uint32_t outside = 0;
    for (size_t i = 0; i < s.ns; i += 8)
        for (size_t k = 0; k < 8; ++k) {
            const uint32_t d = uint32_t(sine[i + k]);
            const bool out_of_range = d - 1 >= uint32_t(kSines - 1);
            outside |= uint32_t(out_of_range);
            const uint64_t division = divisions[out_of_range ? 0 : d];
            uint64_t* eight = to + 2 * i;
            eight[(k % 2) * 4 + k / 2] = division;
            // k, or 32 - k, of kyf_division.
            eight[8 + (k % 2) * 4 + k / 2] = k % 2 ? division >> 48 : (division >> 32) & 0xffff;
        }
    s.sine_divisions = outside == 0;
}

#endif

// Prepares every joint of the segment start -> end as the plain preparation does, and
// lays the result out by joint class.
void kyf_layout(kyf_segment& s)
{
    if (fr_sin_table_ptr && s.sines_from != fr_sin_table_ptr) {
        // Angles below a turn read the first 4096 entries.
        s.sines.assign(fr_sin_table_ptr, fr_sin_table_ptr + 4096);
        s.sines16.resize(4096);
        for (size_t i = 0; i < 4096; ++i) s.sines16[i] = kyf_sine16(fr_sin_table_ptr[i]);
        s.sines_from = fr_sin_table_ptr;
    }
    if (fr_arccos_table_ptr && s.arccosines_from != fr_arccos_table_ptr) {
        // Cosines 0 .. 16383 read entries 1024 .. 2047.
        s.arccosines.assign(fr_arccos_table_ptr + 1024, fr_arccos_table_ptr + 2048);
        // The place of no arc (see kyf_layout_avx2).
        s.arccosines.push_back(0);
        s.arccosines_from = fr_arccos_table_ptr;
    }
    const int32_t n = s.n;
    const kyf_lanes v = kyf_lanes_of(s);
    size_t h = 0, l = 0, p = 0;
    bool laid = false;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX512) laid = kyf_layout_avx512(s, &h, &l, &p);
    else if (qt_vector_level == QT_VECTOR_LEVEL_AVX2) laid = kyf_layout_avx2(s, &h, &l, &p);
#endif
    // One joint at a time where the vector layout did not run.
    const int32_t plain_joints = laid ? 0 : n;
    for (int32_t j = 0; j < plain_joints; ++j) {
        UQ_INTERP_DATA_TYPE e;
        uq_linear_interp_entry_prepare(&e, v.start[j], v.end[j]);
        if (e.constant || e.angle == 0) {
            v.held[h++] = j;
        } else if (e.linear) {
            v.linear[l] = j;
            for (int c = 0; c < 4; ++c) {
                v.ls[c][l] = kyf_component(e.start, c);
                v.le[c][l] = kyf_component(e.end, c);
            }
            ++l;
        } else {
            v.spherical[p] = j;
            for (int c = 0; c < 4; ++c) {
                v.ss[c][p] = kyf_component(e.start, c);
                v.se[c][p] = kyf_component(e.end, c);
            }
            v.angle[p] = e.angle;
            v.sine[p] = e.sine;
            ++p;
        }
    }
    s.nh = h;
    s.nl = l;
    // The spherical lanes come in eights: the last joint fills the spare lanes of the last
    // eight, where it writes its own result again, so no joint takes a one-at-a-time step.
    const size_t real = p;
    const size_t ns = (real + 7) & ~size_t(7);
    s.ns = ns;
    for (; p < ns; ++p) {
        v.spherical[p] = v.spherical[real - 1];
        for (int c = 0; c < 4; ++c) {
            v.ss[c][p] = v.ss[c][real - 1];
            v.se[c][p] = v.se[c][real - 1];
        }
        v.angle[p] = v.angle[real - 1];
        v.sine[p] = v.sine[real - 1];
    }
    // The spare lanes repeat the last joint, so an eight holding them is never together.
    for (size_t i = 0; i < ns; i += 8) {
        bool together = true;
        for (size_t k = 1; k < 8; ++k) together = together && v.spherical[i + k] == v.spherical[i] + int32_t(k);
        s.together[i / 8] = together;
    }
    s.divisions_made = false;
    s.inverses_made = false;
}

// The reciprocals of the segment's sines, made once a segment, in a pass of their own
// where the divisions overlap.
void kyf_inverse_sines(kyf_segment& s)
{
    if (s.inverses_made) return;
    s.inverses_made = true;
    double* inverse_sine = s.inverse_sine.data();
    const int32_t* sine = s.sine.data();
    for (size_t i = 0; i < s.ns; ++i) inverse_sine[i] = kyf_inverse(sine[i]);
}

// The slerp's weighted sums divided by the arc's sine, then the quick normalisation,
// for the spherical joints from `first` on: one pass without branches over the lanes,
// writing each joint's quaternion. True when a squared length wrapped below -1.
bool kyf_spherical_step_plain(kyf_segment& s, size_t first, size_t ns, UQ_QUATERNION* out)
{
    const int32_t* spherical = s.spherical.data();
    const int32_t* hs = s.hs.data();
    const int32_t* os = s.os.data();
    const double* inverse_sine = s.inverse_sine.data();
    const int32_t *s0 = s.ss[0].data(), *s1 = s.ss[1].data(), *s2 = s.ss[2].data(), *s3 = s.ss[3].data();
    const int32_t *e0 = s.se[0].data(), *e1 = s.se[1].data(), *e2 = s.se[2].data(), *e3 = s.se[3].data();
    int32_t* square = s.square.data();
    bool wrapped = false;
    for (size_t i = first; i < ns; ++i) {
        const int32_t h = hs[i], o = os[i];
        const double inverse = inverse_sine[i];
        const int32_t v0 = kyf_wrap(kyf_divide(kyf_wrap((((h * s0[i]) >> 14) + ((o * e0[i]) >> 14))) * 16384, inverse));
        const int32_t v1 = kyf_wrap(kyf_divide(kyf_wrap((((h * s1[i]) >> 14) + ((o * e1[i]) >> 14))) * 16384, inverse));
        const int32_t v2 = kyf_wrap(kyf_divide(kyf_wrap((((h * s2[i]) >> 14) + ((o * e2[i]) >> 14))) * 16384, inverse));
        const int32_t v3 = kyf_wrap(kyf_divide(kyf_wrap((((h * s3[i]) >> 14) + ((o * e3[i]) >> 14))) * 16384, inverse));
        // The squared length in 16-bit products, as the quick normalisation sums it.
        const int32_t q = kyf_wrap(((v0 * v0) >> 14)) + kyf_wrap(((v1 * v1) >> 14)) +
                          kyf_wrap(((v2 * v2) >> 14)) + kyf_wrap(((v3 * v3) >> 14));
        square[i] = q;
        wrapped |= q < -1;
        // A length the plain path leaves alone is taken as 16384: dividing by it after
        // multiplying by 16384 keeps the value. Squares of 2 or more give lengths of at
        // least 181, so no length here is 0; a square below -1 is redone afterwards.
        const int32_t keep = int32_t(uint32_t(q + 1) <= 2u) | int32_t(uint32_t(q - 16383) <= 2u) | int32_t(q < 0);
        const int32_t base = q + (16384 - q) * keep;
        const int32_t length = int32_t(std::sqrt(double(base) / 16384.0) * 16384);
        const double inverse_length = kEnlarge / double(length);
        out[spherical[i]] = UQ_QUATERNION{int16_t(kyf_divide(v0 * 16384, inverse_length)),
                                          {int16_t(kyf_divide(v1 * 16384, inverse_length)),
                                           int16_t(kyf_divide(v2 * 16384, inverse_length)),
                                           int16_t(kyf_divide(v3 * 16384, inverse_length))}};
    }
    return wrapped;
}

#if defined(__x86_64__)
// The same steps eight joints at a time in AVX2: 32-bit integer lanes in 256 bits, and
// the divisions as integer multiplications and shifts that give the exact quotients
// (kyf_division), as the plain loop's enlarged reciprocals do, so the results are the
// same bits. A segment's step lanes through plain pointers: the steps' stores through the vectors
// themselves could be taken to change the vectors' own pointers, which would be fetched
// again after each one.
struct kyf_step_arrays {
    const int32_t* sines16;
    const int32_t* angles;
    int32_t* arc_sines;
    uint32_t* places;
    const double* inverse_sines;
    int32_t* squares;
    const int32_t* joints;
    const uint8_t* together;
    const int32_t *ss[4], *se[4];
    int32_t* unnormalised;
    int32_t* signs;
    const uint64_t* sine_divisions;
};

kyf_step_arrays kyf_step_arrays_of(kyf_segment& s)
{
    kyf_step_arrays v{s.sines16.data(),    s.angle.data(),        s.arc_sines.data(), s.places.data(), s.inverse_sine.data(),
                      s.square.data(),    s.spherical.data(),    s.together.data(),  {},
                      {},                 s.unnormalised.data(), s.signs.data(),     s.sine_division.data()};
    for (int c = 0; c < 4; ++c) {
        v.ss[c] = s.ss[c].data();
        v.se[c] = s.se[c].data();
    }
    return v;
}

// The arc sines at the fraction t of `whole` (a multiple of eight) spherical lanes, as
// the plain loop takes them: hs = sin(angle - a), os = sin(a), a = t x angle. Their places
// in the table first, eight lanes at a time, all stored; then the table's plain reads, at
// places read back from memory in a loop of their own (taking places out of a vector
// lane by lane costs two operations a lane, and reading back at once what was just
// stored waits on the store).
KYF_AVX2 __attribute__((always_inline)) inline void kyf_arc_sines_avx2(const kyf_step_arrays& v, int16_t t,
                                                                          size_t whole)
{
    const __m256i fraction = _mm256_set1_epi32(t), low16 = _mm256_set1_epi32(0xffff);
    uint32_t* places = v.places;
    for (size_t i = 0; i < whole; i += 8) {
        const __m256i angle = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.angles + i));
        const __m256i a = _mm256_and_si256(_mm256_srai_epi32(_mm256_mullo_epi32(fraction, angle), 14), low16);
        const __m256i rest = _mm256_srli_epi32(_mm256_and_si256(_mm256_sub_epi32(angle, a), low16), 4);
        // (Unsigned places: a lane's place needs no widening of its sign.)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(places + 2 * i), rest);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(places + 2 * i + 8), _mm256_srli_epi32(a, 4));
    }
    // Sixteen plain reads of the table (this processor family's gathers stall the step),
    // each sine kept as its 16 bits with a zero high half (kyf_product8).
    const int32_t* table = v.sines16;
    for (size_t i = 0; i < 2 * whole; i += 8) {
        const uint32_t* p = places + i;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v.arc_sines + i),
                            _mm256_setr_epi32(table[p[0]], table[p[1]], table[p[2]], table[p[3]], table[p[4]],
                                              table[p[5]], table[p[6]], table[p[7]]));
    }
}

// numerator / divisor truncated, eight lanes, with the divisors' enlarged reciprocals in
// two halves.
KYF_AVX2 inline __m256i kyf_divide8_avx2(__m256i numerator, __m256d low, __m256d high)
{
    const __m128i first = _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(numerator)), low));
    const __m128i second =
        _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(numerator, 1)), high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

// Eight joints' components, one vector per component, cut to 16 bits (as the plain path's
// casts do) and stored as each joint's quaternion; one store of all eight when they are
// joints that follow one another.
KYF_AVX2 inline void kyf_store8_avx2(const __m256i* c, const int32_t* joints, bool together, UQ_QUATERNION* out)
{
    // Each joint's w and x words in one 32-bit lane (the low word of w, then that of x),
    // and its y and z words in another.
    const __m256i pairs_wx = _mm256_blend_epi16(c[0], _mm256_slli_epi32(c[1], 16), 0xaa);
    const __m256i pairs_yz = _mm256_blend_epi16(c[2], _mm256_slli_epi32(c[3], 16), 0xaa);
    // Per 128-bit half: joints 0, 1 of the half in first, joints 2, 3 in second.
    const __m256i first = _mm256_unpacklo_epi32(pairs_wx, pairs_yz);
    const __m256i second = _mm256_unpackhi_epi32(pairs_wx, pairs_yz);
    if (together) {
        __m256i* to = reinterpret_cast<__m256i*>(out + joints[0]);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(first, second, 0x31));
        return;
    }
    const __m128i halves[4] = {_mm256_castsi256_si128(first), _mm256_castsi256_si128(second),
                               _mm256_extracti128_si256(first, 1), _mm256_extracti128_si256(second, 1)};
    for (int k = 0; k < 4; ++k) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + joints[2 * k]), halves[k]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + joints[2 * k + 1]), _mm_srli_si128(halves[k], 8));
    }
}

// The components of `whole` spherical lanes before the normalisation, and their squared
// lengths; answers the lanes whose squared length wrapped below -1. The divisions by the
// arc's sine are taken in integers (kyf_sine_divisions) when the segment has them, else
// as the enlarged reciprocals' products; both give the exact quotients.
// x 16384 / d truncated toward zero for eight lanes of 16-bit x, by kyf_division's
// multipliers m (the low 32 bits of each 64-bit lane are read) and shifts of the even
// lanes' divisors and of the odd lanes' ones: the magnitude's products, even lanes and odd
// lanes apart; an even lane's product shifted right by k leaves the quotient in its low
// half, an odd lane's shifted left by 32 - k leaves it in its high half; then x's sign
// (kyf_divide8_magnitude gives the quotient's magnitude alone, and kyf_divide8_unsigned
// that of a magnitude).
KYF_AVX2 inline __m256i kyf_divide8_unsigned(__m256i magnitude, __m256i even_multiplier, __m256i odd_multiplier,
                                             __m256i even_shift, __m256i odd_shift)
{
    const __m256i even = _mm256_srlv_epi64(_mm256_mul_epu32(magnitude, even_multiplier), even_shift);
    const __m256i odd =
        _mm256_sllv_epi64(_mm256_mul_epu32(_mm256_srli_epi64(magnitude, 32), odd_multiplier), odd_shift);
    return _mm256_blend_epi32(even, odd, 0xaa);
}

KYF_AVX2 inline __m256i kyf_divide8_magnitude(__m256i x, __m256i even_multiplier, __m256i odd_multiplier,
                                              __m256i even_shift, __m256i odd_shift)
{
    return kyf_divide8_unsigned(_mm256_abs_epi32(x), even_multiplier, odd_multiplier, even_shift, odd_shift);
}

KYF_AVX2 inline __m256i kyf_divide8_integers(__m256i x, __m256i even_multiplier, __m256i odd_multiplier,
                                             __m256i even_shift, __m256i odd_shift)
{
    return _mm256_sign_epi32(kyf_divide8_magnitude(x, even_multiplier, odd_multiplier, even_shift, odd_shift), x);
}

// The right shifts k and the left shifts 32 - k of four kyf_divisions.
KYF_AVX2 inline __m256i kyf_right_shifts(__m256i divisions)
{
    return _mm256_and_si256(_mm256_srli_epi64(divisions, 32), _mm256_set1_epi64x(0xffff));
}

KYF_AVX2 inline __m256i kyf_left_shifts(__m256i divisions)
{
    return _mm256_srli_epi64(divisions, 48);
}

// x y of eight lanes, for x of 16 bits with a zero high half (any int16 value in its low
// half) and y of 16 bits in a 32-bit lane, sign-extended or not: the 16-bit pairs'
// multiply-add takes the low halves' product plus that of the high halves, x's high
// half being 0, and one product of two int16 values (at most 2^30 in magnitude) is never
// past 32 bits. One operation where the 32-bit product takes two on many processors.
KYF_AVX2 inline __m256i kyf_product8(__m256i x16, __m256i y)
{
    return _mm256_madd_epi16(x16, y);
}

// kyf_product8 of n pairs (n a multiple of eight), x kept as the step keeps the sines
// (kyf_sine16) and y sign-extended, as the key components' lanes hold them: for tests.
KYF_AVX2 void kyf_products_avx2(const int16_t* x, const int16_t* y, int32_t n, int32_t* out)
{
    for (int32_t i = 0; i < n; i += 8) {
        alignas(32) int32_t x16[8];
        for (int k = 0; k < 8; ++k) x16[k] = kyf_sine16(x[i + k]);
        const __m256i wide_y = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            kyf_product8(_mm256_load_si256(reinterpret_cast<const __m256i*>(x16)), wide_y));
    }
}

// Component c's weighted sum (h x a) >> 14 + (o x b) >> 14 of the eight lanes from i on,
// before its wrap; h and o are the 16-bit arc sines kyf_arc_sines_avx2 keeps.
KYF_AVX2 inline __m256i kyf_weighted_sum8(const kyf_step_arrays& arrays, size_t i, int c, __m256i h, __m256i o)
{
    const __m256i a_c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.ss[c] + i));
    const __m256i b_c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.se[c] + i));
    return _mm256_add_epi32(_mm256_srai_epi32(kyf_product8(h, a_c), 14),
                            _mm256_srai_epi32(kyf_product8(o, b_c), 14));
}

// The largest quotient magnitude for which the step's wraps change nothing. The integer
// divisions are by sines of at most 16384, so a quotient's magnitude is at least its
// weighted sum's (for sums past 2^15 too, where kyf_division's product can only be
// larger, never smaller, than the true quotient): a quotient of at most 23170 comes from
// a sum within 16 bits, which is its own wrap; the quotient is its own wrap; and its
// square, at most 536,848,900, is below 2^29, so the square shifted right by 14 is below
// 2^15 and its own wrap too. (The sums of any table and keys are at most 2^17, and the
// spherical lanes' sines are above 100, so kyf_division's products keep within their
// 64-bit lanes and the quotients within 32 bits.)
constexpr int32_t kUnwrappedLargest = 23170;

// One eight of kyf_components_avx2's integer step without the 16-bit wraps of the
// weighted sums, the quotients and the squares, which gives the same bits as long as no
// quotient's magnitude passes kUnwrappedLargest. Answers the squared lengths, and in
// *largest_so_far the largest quotient magnitude of each lane so far.
KYF_AVX2 inline __m256i kyf_components8_unwrapped(const kyf_step_arrays& arrays, size_t i, __m256i h, __m256i o,
                                                  __m256i even_multiplier, __m256i odd_multiplier,
                                                  __m256i even_shift, __m256i odd_shift, __m256i* largest_so_far)
{
    __m256i q = _mm256_setzero_si256(), largest = *largest_so_far;
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
        const __m256i sum = kyf_weighted_sum8(arrays, i, c, h, o);
        const __m256i magnitude = kyf_divide8_magnitude(sum, even_multiplier, odd_multiplier, even_shift, odd_shift);
        largest = _mm256_max_epu32(largest, magnitude);
        // The component is the magnitude with the sum's sign.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.unnormalised + 4 * i + 8 * c), magnitude);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.signs + 4 * i + 8 * c), sum);
        // A magnitude within kUnwrappedLargest has a zero high half, so it is its own
        // 16 bits; a lane past it gives a square that is never used.
        q = _mm256_add_epi32(q, _mm256_srli_epi32(kyf_product8(magnitude, magnitude), 14));
    }
    *largest_so_far = largest;
    return q;
}

// The components of `whole` spherical lanes before the normalisation, and their squared
// lengths, by the integer divisions, without the wraps (kyf_components8_unwrapped): a
// moving dancer's samples are near unit length, far from where a wrap changes anything,
// and the wraps' shifts compete with the step's other shifts. *wrapped gets what
// kyf_components_avx2 answers; false when a quotient passed kUnwrappedLargest, and the
// pass must be taken again with the wraps. (One test after the pass keeps a branch out of
// the loop.)
KYF_AVX2 inline bool kyf_components_unwrapped_avx2(const kyf_step_arrays& arrays, size_t whole, __m256i* wrapped)
{
    const __m256i zero = _mm256_setzero_si256(), below = _mm256_set1_epi32(-1);
    __m256i largest = zero;
    for (size_t i = 0; i < whole; i += 8) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.arc_sines + 2 * i));
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.arc_sines + 2 * i + 8));
        const uint64_t* divisions = arrays.sine_divisions + 2 * i;
        const __m256i q = kyf_components8_unwrapped(
            arrays, i, h, o, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 4)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 8)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 12)), &largest);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.squares + i), q);
    }
    // The squared lengths here are sums of four right-shifted 32-bit values, none below 0.
    *wrapped = zero;
    return _mm256_testz_si256(_mm256_cmpgt_epi32(largest, _mm256_set1_epi32(kUnwrappedLargest)), below);
}

template <bool kIntegers>
KYF_AVX2 inline __m256i kyf_components_avx2(const kyf_step_arrays& arrays, size_t whole)
{
    const __m256i zero = _mm256_setzero_si256(), below = _mm256_set1_epi32(-1);
    __m256i any_wrapped = zero;
    for (size_t i = 0; i < whole; i += 8) {
        const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.arc_sines + 2 * i));
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.arc_sines + 2 * i + 8));
        __m256d inverse_low, inverse_high;
        __m256i even_multiplier, odd_multiplier, even_shift, odd_shift;
        if constexpr (kIntegers) {
            const uint64_t* divisions = arrays.sine_divisions + 2 * i;
            even_multiplier = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions));
            odd_multiplier = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 4));
            even_shift = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 8));
            odd_shift = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(divisions + 12));
        } else {
            inverse_low = _mm256_loadu_pd(arrays.inverse_sines + i);
            inverse_high = _mm256_loadu_pd(arrays.inverse_sines + i + 4);
        }
        __m256i q = zero;
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const __m256i sum = kyf_weighted_sum8(arrays, i, c, h, o);
            __m256i v;
            if constexpr (kIntegers) {
                // The sum cut to 16 bits, times 16384 over the sine.
                v = kyf_wrap8_avx2(kyf_divide8_integers(kyf_wrap8_avx2(sum), even_multiplier, odd_multiplier,
                                                        even_shift, odd_shift));
            } else {
                // The sum cut to 16 bits and multiplied by 16384 in two shifts.
                const __m256i numerator = _mm256_srai_epi32(_mm256_slli_epi32(sum, 16), 2);
                v = kyf_wrap8_avx2(kyf_divide8_avx2(numerator, inverse_low, inverse_high));
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.unnormalised + 4 * i + 8 * c), _mm256_abs_epi32(v));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.signs + 4 * i + 8 * c), v);
            // (v x v) >> 14 cut to 16 bits in two shifts.
            q = _mm256_add_epi32(q, _mm256_srai_epi32(_mm256_slli_epi32(_mm256_mullo_epi32(v, v), 2), 16));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.squares + i), q);
        // The squared lengths' places in the lengths' table: those below 0 read 0's
        // entry, which divides by 16384 (a square below -1 is redone afterwards).
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(arrays.places + i), _mm256_max_epi32(q, zero));
        any_wrapped = _mm256_or_si256(any_wrapped, _mm256_cmpgt_epi32(below, q));
    }
    return any_wrapped;
}

// The arc sines at the fraction t, the components and their squared lengths, then the
// normalisation, each in a pass of its own; the tables are read with plain loads (this
// processor family's gathers stall the step). In four-lane doubles, conversions would be
// two thirds of a division's work: the divisions are done in integers, the sines' from
// the segment's multipliers, the lengths' from a table. Built for AVX2 and, with the
// wider family's encodings and registers, for AVX-512, where it is quicker than eight
// doubles a division.
KYF_AVX2 __attribute__((always_inline)) inline size_t kyf_spherical_step_integers(kyf_segment& s, int16_t t, size_t ns,
                                                                                   UQ_QUATERNION* out, bool* wrapped)
{
    const uint64_t* length_divisions = kyf_length_division_table();
    const kyf_step_arrays arrays = kyf_step_arrays_of(s);
    __m256i any_wrapped;
    const size_t whole = ns & ~size_t(7);
    kyf_arc_sines_avx2(arrays, t, whole);
    if (!s.divisions_made) kyf_sine_divisions(s);
    // Where the lengths' divisions are read: the squared lengths themselves when the
    // pass without wraps held (they are 0 .. 4 x 32766 there), else the places the pass
    // with the wraps made of them.
    const uint32_t* length_places = reinterpret_cast<const uint32_t*>(arrays.squares);
    if (s.sine_divisions) {
        if (!kyf_components_unwrapped_avx2(arrays, whole, &any_wrapped)) {
            any_wrapped = kyf_components_avx2<true>(arrays, whole);
            length_places = arrays.places;
        }
    } else {
        kyf_inverse_sines(s);
        any_wrapped = kyf_components_avx2<false>(arrays, whole);
        length_places = arrays.places;
    }
    for (size_t i = 0; i < whole; i += 8) {
        // The table's entries of the squares left alone divide by 16384. The places are
        // read back from memory, which the pass before wrote (see kyf_arc_sines_avx2).
        const uint32_t* index = length_places + i;
        // The lengths' divisions (multiplier low, shift high) of the even lanes and of
        // the odd ones, by plain reads.
        const __m256i even = _mm256_setr_epi64x(
            int64_t(length_divisions[index[0]]), int64_t(length_divisions[index[2]]),
            int64_t(length_divisions[index[4]]), int64_t(length_divisions[index[6]]));
        const __m256i odd = _mm256_setr_epi64x(
            int64_t(length_divisions[index[1]]), int64_t(length_divisions[index[3]]),
            int64_t(length_divisions[index[5]]), int64_t(length_divisions[index[7]]));
        const __m256i even_shift = kyf_right_shifts(even), odd_shift = kyf_left_shifts(odd);
        __m256i result[4];
#pragma GCC unroll 4
        for (int c = 0; c < 4; ++c) {
            const __m256i magnitude =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.unnormalised + 4 * i + 8 * c));
            const __m256i sign = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(arrays.signs + 4 * i + 8 * c));
            result[c] = _mm256_sign_epi32(kyf_divide8_unsigned(magnitude, even, odd, even_shift, odd_shift), sign);
        }
        kyf_store8_avx2(result, arrays.joints + i, arrays.together[i / 8] != 0, out);
    }
    *wrapped = !_mm256_testz_si256(any_wrapped, any_wrapped);
    return whole;
}

KYF_AVX2 size_t kyf_spherical_step_avx2(kyf_segment& s, int16_t t, size_t ns, UQ_QUATERNION* out, bool* wrapped)
{
    return kyf_spherical_step_integers(s, t, ns, out, wrapped);
}

KYF_AVX512 size_t kyf_spherical_step_avx512(kyf_segment& s, int16_t t, size_t ns, UQ_QUATERNION* out,
                                            bool* wrapped)
{
    return kyf_spherical_step_integers(s, t, ns, out, wrapped);
}
#endif



// The arc sines and the rest of the step at the fraction t for every spherical lane.
// True when a squared length wrapped below -1.
bool kyf_spherical_step(kyf_segment& s, int16_t t, size_t ns, UQ_QUATERNION* out)
{
    size_t done = 0;
    bool wrapped = false;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX512) {
        done = kyf_spherical_step_avx512(s, t, ns, out, &wrapped);
    } else if (qt_vector_level == QT_VECTOR_LEVEL_AVX2) {
        done = kyf_spherical_step_avx2(s, t, ns, out, &wrapped);
    }
#endif
    // The lanes no vector step took, arc sines first.
    const int16_t* table = fr_sin_table_ptr;
    for (size_t i = done; i < ns; ++i) {
        const uint16_t angle = uint16_t(s.angle[i]);
        const uint16_t a = uint16_t((int32_t(t) * s.angle[i]) >> 14);
        s.hs[i] = table[uint16_t(angle - a) >> 4];
        s.os[i] = table[a >> 4];
    }
    if (done == ns) return wrapped;
    kyf_inverse_sines(s);
    return kyf_spherical_step_plain(s, done, ns, out) || wrapped;
}

void kyf_evaluate(kyf_segment& s, int16_t t, UQ_QUATERNION* out)
{
    for (size_t i = 0; i < s.nh; ++i) out[s.held[i]] = s.start[size_t(s.held[i])];

    const int32_t u = 16384 - int32_t(t);
    const size_t nl = s.nl;
    for (size_t i = 0; i < nl; ++i) {
        int16_t v[4];
        for (int c = 0; c < 4; ++c) v[c] = int16_t(((u * s.ls[c][i]) >> 14) + ((t * s.le[c][i]) >> 14));
        out[s.linear[i]] = UQ_QUATERNION{v[0], {v[1], v[2], v[3]}};
    }

    const size_t ns = s.ns;
    if (!kyf_spherical_step(s, t, ns, out)) return;
    // A squared length that wrapped below zero takes the plain path's own steps (its arc
    // sines read again: the eight-joint step keeps none).
    kyf_inverse_sines(s);
    const int16_t* table = fr_sin_table_ptr;
    for (size_t i = 0; i < ns; ++i) {
        if (s.square[i] >= -1) continue;
        const uint16_t angle = uint16_t(s.angle[i]);
        const uint16_t a = uint16_t((int32_t(t) * s.angle[i]) >> 14);
        const int32_t h = table[uint16_t(angle - a) >> 4], o = table[a >> 4];
        UQ_QUATERNION& q = out[s.spherical[i]];
        int16_t v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = int16_t(kyf_divide(int32_t(int16_t(((h * s.ss[c][i]) >> 14) + ((o * s.se[c][i]) >> 14))) * 16384,
                                      s.inverse_sine[i]));
        q = UQ_QUATERNION{v[0], {v[1], v[2], v[3]}};
        uq_normalize_quick(&q);
    }
}

} // namespace

bool kyf_linear_pose_interp_f(const UQ_QUATERNION* start, const UQ_QUATERNION* end, int32_t n,
                              int16_t fraction, UQ_QUATERNION* out)
{
    if (n <= 0) return true;
    kyf_segment& s = kyf_kept;
    if (s.n != n) kyf_size(s, n);
    const std::vector<UQ_QUATERNION>* kept[2] = {&s.start, &s.end};
    const UQ_QUATERNION* keys[2] = {start, end};
    if (!kyf_same<2>(kept, keys, n)) {
        s.start.assign(start, start + n);
        s.end.assign(end, end + n);
        kyf_layout(s);
    }
    kyf_evaluate(s, fraction, out);
    return true;
}

bool kyf_spline_pose_interp_f(const UQ_QUATERNION* k0, const UQ_QUATERNION* k1,
                              const UQ_QUATERNION* k2, const UQ_QUATERNION* k3, int32_t n,
                              const int32_t* counts, int16_t step, UQ_QUATERNION* out)
{
    if (n <= 0) return true;
    kyf_spline_segment& s = kyf_spline_kept;
    if (!s.work || (*s.work)->element_count != n) {
        qts_track_lanes_dispose(s.lanes);
        uq_spline_interp_data_dispose(s.work);
        s = kyf_spline_segment{};
        s.work = uq_spline_interp_data_create_f(n);
        if (!s.work) return false;
        s.memos.assign(size_t(n), qts_tangent_memo{});
    }
    const UQ_QUATERNION* keys[4] = {k0, k1, k2, k3};
    const std::vector<UQ_QUATERNION>* kept[4] = {&s.keys[0], &s.keys[1], &s.keys[2], &s.keys[3]};
    if (std::memcmp(s.counts, counts, sizeof s.counts) != 0 || !kyf_same<4>(kept, keys, n)) {
        for (int k = 0; k < 4; ++k) s.keys[k].assign(keys[k], keys[k] + n);
        std::memcpy(s.counts, counts, sizeof s.counts);
        uq_spline_interp_initialize(s.work, s.keys[0].data(), s.keys[1].data(), s.keys[2].data(),
                                    s.keys[3].data(), s.counts, s.memos.data());
        // The last segment's lanes block is filled again for this one's tracks.
        s.lanes = uq_spline_interp_lanes_remake_f(s.work, s.lanes);
        if (!s.lanes) {
            // Asked again, the same keys would find the work prepared without its lanes.
            s.keys[0].clear();
            return false;
        }
    }
    uq_spline_interp_lanes(s.work, s.lanes, out, step);
    return true;
}

void kyf_linear_interp_cache_reset()
{
    kyf_kept = kyf_segment{};
    qts_track_lanes_dispose(kyf_spline_kept.lanes);
    uq_spline_interp_data_dispose(kyf_spline_kept.work);
    kyf_spline_kept = kyf_spline_segment{};
}

int kyf_test_vector_level_set(int level)
{
    return qt_vector_level_set(level);
}

bool kyf_test_products(const int16_t* x, const int16_t* y, int32_t n, int32_t* out)
{
#if defined(__x86_64__)
    if (qt_vector_level < QT_VECTOR_LEVEL_AVX2 || n % 8 != 0) return false;
    kyf_products_avx2(x, y, n, out);
    return true;
#else
    (void)x, (void)y, (void)n, (void)out;
    return false;
#endif
}

void kyf_test_reset()
{
    kyf_kept = kyf_segment{};
    kyf_spline_kept = kyf_spline_segment{};
}
