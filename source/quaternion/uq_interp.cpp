#include "uq_interp.h"

#include <cstdlib>
#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "qt_vector_level.h"
#include "tv_assert.h"
#include "uq_quaternion.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Arcs whose cosine is this close to 1, or whose sine is this small, are blended
// linearly: the spherical weights would divide by almost nothing.
constexpr int16_t kUqiLinearCosine = 16284;
constexpr int16_t kUqiLinearSine = 100;

// The fraction product, (a x b) >> 14 with an arithmetic shift.
inline int32_t uqi_mult(int32_t a, int32_t b)
{
    return (a * b) >> 14;
}

inline UQ_INTERP_DATA_TYPE* uqi_entries(DT_DATA_HEADER_TYPE_STRUCT** h)
{
    return reinterpret_cast<UQ_INTERP_DATA_TYPE*>(dt_data_element_index_ptr_get_f(h, 0));
}

inline QTS_INTERP_DATA_TYPE* uqi_spline_entries(DT_DATA_HEADER_TYPE_STRUCT** h)
{
    return reinterpret_cast<QTS_INTERP_DATA_TYPE*>(dt_data_element_index_ptr_get_f(h, 0));
}

void uqi_kind_check(DT_DATA_HEADER_TYPE_STRUCT** h, int32_t kind)
{
    TV_ASSERT(h && (*h)->kind == kind, "an interpolation array of another kind");
}

// uq_convert_unit_to_float in line: a 16-bit value times 2^-14 is a float exactly, the
// value uq_unit_to_float_f rounds its double quotient to.
inline quaternion uqi_unit_to_float(const uq_quaternion& u)
{
    constexpr float kScale = 1.0f / 16384.0f;
    return quaternion{float(u.w) * kScale, {float(u.axis.x) * kScale, float(u.axis.y) * kScale, float(u.axis.z) * kScale}};
}

inline bool uqi_within_one(int16_t a, int16_t b)
{
    return std::abs(int32_t(a) - int32_t(b)) <= 1;
}

}  // namespace

void uq_linear_interp_entry_prepare(UQ_INTERP_DATA_TYPE* entry, const uq_quaternion& s,
                                    const uq_quaternion& e)
{
    const int32_t dot = uqi_mult(s.w, e.w) + (uqi_mult(s.axis.x, e.axis.x) +
                                              uqi_mult(s.axis.y, e.axis.y) +
                                              uqi_mult(s.axis.z, e.axis.z));
    int16_t cosine = int16_t(dot);
    if (cosine > 16384) cosine = 16384;
    if (cosine < -16384) cosine = -16384;
    entry->start = s;
    if (cosine < 0) {
        cosine = int16_t(-cosine);
        entry->end = uq_quaternion{int16_t(-e.w), {int16_t(-e.axis.x), int16_t(-e.axis.y),
                                                   int16_t(-e.axis.z)}};
    } else {
        entry->end = e;
    }
    entry->cosine = cosine;
    // The constancy test looks at end as given: end = -start turns nothing either, but
    // is prepared as an arc (of no angle) like any other.
    entry->constant = uqi_within_one(s.w, e.w) && uqi_within_one(s.axis.x, e.axis.x) &&
                      uqi_within_one(s.axis.y, e.axis.y) && uqi_within_one(s.axis.z, e.axis.z);
    entry->linear = 0;
    entry->angle = 0;
    entry->sine = 0;
    if (entry->constant) return;
    // The table has no entry for a cosine of exactly 1.0: the safe reader gives it angle
    // 0, and such an entry yields its start (it differs from end by rounding only).
    entry->angle = fr_arccos_get_f(cosine);
    entry->sine = fr_sin_get_f(entry->angle);
    entry->linear = cosine >= kUqiLinearCosine || std::abs(int32_t(entry->sine)) <= kUqiLinearSine;
}

namespace {

// One component of the fixed-point slerp: (h s + o e) / sin(angle), in 16 bits.
inline int16_t uqi_spherical(int32_t h, int32_t o, int32_t s, int32_t e, int32_t sine)
{
    const int16_t sum = int16_t(uqi_mult(h, s) + uqi_mult(o, e));
    return int16_t((int32_t(sum) * 16384) / sine);
}

inline int16_t uqi_linear(int32_t u, int32_t t, int32_t s, int32_t e)
{
    return int16_t(uqi_mult(u, s) + uqi_mult(t, e));
}

#if defined(__x86_64__)
// qt_normalize, then uq_convert_float_to_unit, of four quaternions side by side, with
// the same operations in the same order on each (float sums, double root and quotients,
// float scaling and truncation), so the units are the same bits. False, with nothing
// written, when a scaled component lies past 32 bits (or is not a number): the scalar
// steps then take those four.
__attribute__((target("avx2"))) bool uqi_units4(const quaternion* q, uq_quaternion* out)
{
    __m128 w = _mm_loadu_ps(&q[0].w), x = _mm_loadu_ps(&q[1].w), y = _mm_loadu_ps(&q[2].w),
           z = _mm_loadu_ps(&q[3].w);
    _MM_TRANSPOSE4_PS(w, x, y, z);
    const __m128 square = _mm_add_ps(
        _mm_mul_ps(w, w), _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m256d n = _mm256_cvtps_pd(square);
    const __m256d sign = _mm256_set1_pd(-0.0), tolerance = _mm256_set1_pd(QT_TOLERANCE);
    const __m256d scale = _mm256_and_pd(
        _mm256_cmp_pd(_mm256_andnot_pd(sign, n), tolerance, _CMP_GT_OQ),
        _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(n, _mm256_set1_pd(1.0))), tolerance, _CMP_GT_OQ));
    const __m256d length = _mm256_sqrt_pd(n);
    __m128 c[4] = {w, x, y, z};
    for (__m128& v : c) {
        const __m256d d = _mm256_cvtps_pd(v);
        v = _mm256_cvtpd_ps(_mm256_blendv_pd(d, _mm256_div_pd(d, length), scale));
    }
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 whole = _mm_or_ps(_mm_cmpge_ps(c[0], one), _mm_cmple_ps(c[0], _mm_set1_ps(-1.0f)));
    c[0] = _mm_blendv_ps(c[0], one, whole);
    for (int k = 1; k < 4; ++k) c[k] = _mm_andnot_ps(whole, c[k]);
    alignas(16) int32_t units[4][4];
    const __m128 factor = _mm_set1_ps(fr_1_float), limit = _mm_set1_ps(2147483648.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (int k = 0; k < 4; ++k) {
        const __m128 scaled = _mm_mul_ps(c[k], factor);
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(scaled, magnitude), limit)) != 0xf) return false;
        _mm_store_si128(reinterpret_cast<__m128i*>(units[k]), _mm_cvttps_epi32(scaled));
    }
    for (int j = 0; j < 4; ++j)
        out[j] = uq_quaternion{int16_t(units[0][j]), {int16_t(units[1][j]), int16_t(units[2][j]), int16_t(units[3][j])}};
    return true;
}

#endif

// Normalises q and stores it in units, n quaternions.
void uqi_units(quaternion* q, int32_t n, uq_quaternion* out)
{
    int32_t i = 0;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2)
        for (; i + 4 <= n; i += 4)
            if (!uqi_units4(q + i, out + i))
                for (int32_t j = i; j < i + 4; ++j) {
                    qt_normalize(&q[j]);
                    uq_convert_float_to_unit(&out[j], &q[j]);
                }
#endif
    for (; i < n; ++i) {
        qt_normalize(&q[i]);
        uq_convert_float_to_unit(&out[i], &q[i]);
    }
}

}  // namespace

UQ_INTERP_DATA_ARRAY_TYPE** uq_linear_interp_data_create_f(int32_t n)
{
    DT_DATA_HEADER_TYPE_STRUCT** h = dt_data_create_without_template_f(
        UQ_INTERP_DATA_ARRAY_KIND, DT_DATA_HEADER_SIZE, int32_t(sizeof(UQ_INTERP_DATA_TYPE)),
        DT_ELEMENT_KIND_GENERIC);
    if (!h) return nullptr;
    dt_data_element_count_set_e(h, n);
    if (em_error_occurred_f()) {
        dt_data_dispose(h);
        return nullptr;
    }
    return h;
}

void uq_linear_interp_initialize(UQ_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* start,
                                 uq_quaternion* end)
{
    uqi_kind_check(h, UQ_INTERP_DATA_ARRAY_KIND);
    dt_data_lock(h);
    const int32_t n = dt_data_element_count_get_f(h);
    UQ_INTERP_DATA_TYPE* entries = uqi_entries(h);
    for (int32_t i = 0; i < n; ++i) uq_linear_interp_entry_prepare(&entries[i], start[i], end[i]);
    dt_data_unlock(h);
}

void uq_linear_interp(UQ_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* out, int16_t t)
{
    uqi_kind_check(h, UQ_INTERP_DATA_ARRAY_KIND);
    dt_data_lock(h);
    const int32_t n = dt_data_element_count_get_f(h);
    const UQ_INTERP_DATA_TYPE* entries = uqi_entries(h);
    const int32_t u = 16384 - int32_t(t);
    for (int32_t i = 0; i < n; ++i) {
        const UQ_INTERP_DATA_TYPE& e = entries[i];
        const uq_quaternion s = e.start;
        if (e.constant || e.angle == 0) {
            out[i] = s;
            continue;
        }
        const uq_quaternion f = e.end;
        if (e.linear) {
            out[i] = uq_quaternion{uqi_linear(u, t, s.w, f.w),
                                   {uqi_linear(u, t, s.axis.x, f.axis.x),
                                    uqi_linear(u, t, s.axis.y, f.axis.y),
                                    uqi_linear(u, t, s.axis.z, f.axis.z)}};
            continue;
        }
        const uint16_t a = uint16_t(uqi_mult(t, e.angle));
        const int32_t hs = fr_sin_get_f(uint16_t(e.angle - a));
        const int32_t os = fr_sin_get_f(a);
        const int32_t sine = e.sine;
        out[i] = uq_quaternion{uqi_spherical(hs, os, s.w, f.w, sine),
                               {uqi_spherical(hs, os, s.axis.x, f.axis.x, sine),
                                uqi_spherical(hs, os, s.axis.y, f.axis.y, sine),
                                uqi_spherical(hs, os, s.axis.z, f.axis.z, sine)}};
        uq_normalize_quick(&out[i]);
    }
    dt_data_unlock(h);
}

UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** uq_spline_interp_data_create_f(int32_t n)
{
    DT_DATA_HEADER_TYPE_STRUCT** h = dt_data_create_without_template_f(
        UQ_SPLINE_INTERP_DATA_ARRAY_KIND, DT_DATA_SMALL_HEADER_SIZE,
        int32_t(sizeof(QTS_INTERP_DATA_TYPE)), DT_ELEMENT_KIND_GENERIC);
    if (!h) return nullptr;
    if (dt_data_element_allocate_e(h, 0, n)) {
        dt_data_dispose(h);
        return nullptr;
    }
    // Empty state: no block, nothing prepared (a step of it reads no path).
    if (n > 0)
        std::memset(dt_data_element_index_ptr_get_f(h, 0), 0,
                    size_t(n) * sizeof(QTS_INTERP_DATA_TYPE));
    return h;
}

void uq_spline_interp_initialize(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* prev,
                                 uq_quaternion* start, uq_quaternion* end, uq_quaternion* next,
                                 int32_t* counts, qts_tangent_memo* memos)
{
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    if (counts[1] < 1) {
        em_error_report_with_string("A key segment needs at least one step, not %ld",
                                    long(counts[1]));
        return;
    }
    dt_data_lock(h);
    const int32_t n = dt_data_element_count_get_f(h);
    QTS_INTERP_DATA_TYPE* entries = uqi_spline_entries(h);
    if (memos) {
        // A run of tracks at a time, converted first and then prepared from the floats
        // in place.
        constexpr int32_t kRun = 32;
        quaternion q[4][kRun];
        const uq_quaternion* const units[4] = {prev, start, end, next};
        const quaternion* const keys[4] = {q[0], q[1], q[2], q[3]};
        for (int32_t first = 0; first < n; first += kRun) {
            const int32_t count = n - first < kRun ? n - first : kRun;
            for (int k = 0; k < 4; ++k)
                for (int32_t i = 0; i < count; ++i) q[k][i] = uqi_unit_to_float(units[k][first + i]);
            // Only an allocation can fail here, and the next run would fail the same way.
            if (qts_interp_init_tracks(&entries[first], count, keys, counts, &memos[first]) < count) break;
        }
        dt_data_unlock(h);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const quaternion q0 = uqi_unit_to_float(prev[i]), q1 = uqi_unit_to_float(start[i]);
        const quaternion q2 = uqi_unit_to_float(end[i]), q3 = uqi_unit_to_float(next[i]);
        // Only an allocation can fail here, and the next entry would fail the same way.
        if (!qts_interp_init(&entries[i], q0, q1, q2, q3, counts, 4)) break;
    }
    dt_data_unlock(h);
}

void uq_spline_interp(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* out, int16_t step)
{
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    dt_data_lock(h);
    const int32_t n = dt_data_element_count_get_f(h);
    QTS_INTERP_DATA_TYPE* entries = uqi_spline_entries(h);
    // The tracks step together, a block at a time, so their arithmetic runs side by side.
    constexpr int32_t kBlock = 64;
    quaternion q[kBlock];
    for (int32_t first = 0; first < n; first += kBlock) {
        const int32_t count = n - first < kBlock ? n - first : kBlock;
        qts_interpolate_tracks(&entries[first], count, q, step);
        uqi_units(q, count, &out[first]);
    }
    dt_data_unlock(h);
}

qts_track_lanes* uq_spline_interp_lanes_make_f(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h)
{
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    dt_data_lock(h);
    qts_track_lanes* lanes = qts_track_lanes_make(uqi_spline_entries(h), dt_data_element_count_get_f(h));
    dt_data_unlock(h);
    return lanes;
}

qts_track_lanes* uq_spline_interp_lanes_remake_f(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, qts_track_lanes* lanes)
{
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    dt_data_lock(h);
    qts_track_lanes* remade = qts_track_lanes_remake(lanes, uqi_spline_entries(h), dt_data_element_count_get_f(h));
    dt_data_unlock(h);
    return remade;
}

void uq_spline_interp_lanes(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, qts_track_lanes* lanes,
                            uq_quaternion* out, int16_t step)
{
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    // Read in place: this runs for every sample of playback.
    const int32_t n = h ? (*h)->element_count : 0;
    if (n <= 0) return;
    dt_data_lock(h);
    qts_track_lanes_step_units(lanes, uqi_spline_entries(h), out, step);
    dt_data_unlock(h);
}

void uq_spline_interp_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** h)
{
    if (!h) return;
    uqi_kind_check(h, UQ_SPLINE_INTERP_DATA_ARRAY_KIND);
    // The blocks belong to the record's entries: while another holder keeps the record,
    // they stay with it.
    if (dt_data_reference_count_get_f(h) <= 1) {
        const int32_t n = dt_data_element_count_get_f(h);
        QTS_INTERP_DATA_TYPE* entries = uqi_spline_entries(h);
        for (int32_t i = 0; i < n; ++i) {
            mm_pointer_dispose(reinterpret_cast<char*>(entries[i].path));
            entries[i].path = nullptr;
            entries[i].control_path = nullptr;
        }
    }
    dt_data_dispose(h);
}
