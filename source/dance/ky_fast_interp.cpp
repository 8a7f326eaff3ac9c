// The kept segment of the whole-pose linear step. Setting a segment up runs the plain
// preparation (uq_linear_interp_initialize) and lays its result out by joint class in
// structure-of-arrays form: joints that hold their start, joints blended linearly and
// joints slerped. Each sample then runs three loops without branches on the joints.
//
// Exactness: every integer step is the plain path's. The plain path's two integer
// divisions (by the arc's sine, and by the length in the normalisation) are done as a
// multiplication by the divisor's reciprocal in double precision, nudged 2^-20 away
// from zero before truncation: numerators stay below 2^30 and divisors below 2^16, so a
// true quotient is either an integer (which the nudge keeps from falling below) or at
// least 2^-16 away from one (which the nudge and the rounding, both far smaller, cannot
// cross). The quotient is therefore the plain path's truncated quotient bit for bit.
#include "ky_fast_interp.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "dt_data.h"
#include "fr_fraction.h"
#include "uq_interp.h"
#include "uq_quaternion.h"

namespace {

constexpr double kNudge = 1.0 / 1048576.0;  // 2^-20

struct kyf_segment {
    DT_DATA_HEADER_TYPE_STRUCT** work = nullptr;
    std::vector<UQ_QUATERNION> start;
    std::vector<UQ_QUATERNION> end;
    // Joint classes: held, linear, spherical; each with its own dense lanes.
    std::vector<int32_t> held;
    std::vector<int32_t> linear;
    std::vector<int32_t> spherical;
    std::vector<int32_t> ls[4], le[4];
    std::vector<int32_t> ss[4], se[4], angle;
    std::vector<double> inverse_sine;
    std::vector<int16_t> sum[4];
    std::vector<int32_t> hs, os, square;
    std::vector<double> inverse_length;
};

kyf_segment kyf_kept;

struct kyf_spline_segment {
    DT_DATA_HEADER_TYPE_STRUCT** work = nullptr;
    std::vector<UQ_QUATERNION> keys[4];
    int32_t counts[4] = {0, 0, 0, 0};
};

kyf_spline_segment kyf_spline_kept;

bool kyf_same(const std::vector<UQ_QUATERNION>& kept, const UQ_QUATERNION* keys, int32_t n)
{
    return kept.size() == size_t(n) &&
           std::memcmp(kept.data(), keys, size_t(n) * sizeof(UQ_QUATERNION)) == 0;
}

inline int32_t kyf_component(const UQ_QUATERNION& q, int c)
{
    return c == 0 ? q.w : c == 1 ? q.axis.x : c == 2 ? q.axis.y : q.axis.z;
}

inline int16_t kyf_divide(int32_t numerator, double inverse)
{
    const double v = double(numerator) * inverse;
    return int16_t(int32_t(v + (v >= 0.0 ? kNudge : -kNudge)));
}

void kyf_layout(kyf_segment& s)
{
    const int32_t n = int32_t(s.start.size());
    const UQ_INTERP_DATA_TYPE* entries =
        reinterpret_cast<const UQ_INTERP_DATA_TYPE*>(dt_data_element_index_ptr_get_f(s.work, 0));
    size_t nh = 0, nl = 0, ns = 0;
    for (int32_t j = 0; j < n; ++j) {
        const UQ_INTERP_DATA_TYPE& e = entries[j];
        if (e.constant || e.angle == 0) ++nh;
        else if (e.linear) ++nl;
        else ++ns;
    }
    s.held.resize(nh);
    s.linear.resize(nl);
    s.spherical.resize(ns);
    for (int c = 0; c < 4; ++c) {
        s.ls[c].resize(nl);
        s.le[c].resize(nl);
        s.ss[c].resize(ns);
        s.se[c].resize(ns);
        s.sum[c].resize(ns);
    }
    s.angle.resize(ns);
    s.inverse_sine.resize(ns);
    s.hs.resize(ns);
    s.os.resize(ns);
    s.square.resize(ns);
    s.inverse_length.resize(ns);
    size_t h = 0, l = 0, p = 0;
    for (int32_t j = 0; j < n; ++j) {
        const UQ_INTERP_DATA_TYPE& e = entries[j];
        if (e.constant || e.angle == 0) {
            s.held[h++] = j;
        } else if (e.linear) {
            s.linear[l] = j;
            for (int c = 0; c < 4; ++c) {
                s.ls[c][l] = kyf_component(e.start, c);
                s.le[c][l] = kyf_component(e.end, c);
            }
            ++l;
        } else {
            s.spherical[p] = j;
            for (int c = 0; c < 4; ++c) {
                s.ss[c][p] = kyf_component(e.start, c);
                s.se[c][p] = kyf_component(e.end, c);
            }
            s.angle[p] = e.angle;
            s.inverse_sine[p] = 1.0 / double(e.sine);
            ++p;
        }
    }
}

void kyf_evaluate(kyf_segment& s, int16_t t, UQ_QUATERNION* out)
{
    for (int32_t j : s.held) out[j] = s.start[size_t(j)];

    const int32_t u = 16384 - int32_t(t);
    const size_t nl = s.linear.size();
    for (size_t i = 0; i < nl; ++i) {
        int16_t v[4];
        for (int c = 0; c < 4; ++c) v[c] = int16_t(((u * s.ls[c][i]) >> 14) + ((t * s.le[c][i]) >> 14));
        out[s.linear[i]] = UQ_QUATERNION{v[0], {v[1], v[2], v[3]}};
    }

    const size_t ns = s.spherical.size();
    const int16_t* table = fr_sin_table_ptr;
    for (size_t i = 0; i < ns; ++i) {
        const uint16_t angle = uint16_t(s.angle[i]);
        const uint16_t a = uint16_t((int32_t(t) * s.angle[i]) >> 14);
        s.hs[i] = table[uint16_t(angle - a) >> 4];
        s.os[i] = table[a >> 4];
    }
    // The slerp's weighted sums, divided by the arc's sine.
    for (int c = 0; c < 4; ++c) {
        const int32_t* start = s.ss[c].data();
        const int32_t* end = s.se[c].data();
        int16_t* value = s.sum[c].data();
        for (size_t i = 0; i < ns; ++i) {
            const int16_t sum = int16_t(((s.hs[i] * start[i]) >> 14) + ((s.os[i] * end[i]) >> 14));
            value[i] = kyf_divide(int32_t(sum) * 16384, s.inverse_sine[i]);
        }
    }
    // The quick normalisation: the squared length in 16-bit products, then the length.
    for (size_t i = 0; i < ns; ++i) {
        int32_t total = 0;
        for (int c = 0; c < 4; ++c) total += int16_t((int32_t(s.sum[c][i]) * s.sum[c][i]) >> 14);
        s.square[i] = total;
    }
    // A length the plain path leaves alone is taken as 16384: dividing by it after
    // multiplying by 16384 keeps the value. Squares of 2 or more give lengths of at least
    // 181, so no length here is 0.
    for (size_t i = 0; i < ns; ++i) {
        const int32_t q = s.square[i];
        const bool keep = (q >= -1 && q <= 1) || (q >= 16383 && q <= 16385) || q < 0;
        const int32_t length = int32_t(std::sqrt((keep ? 16384 : q) / 16384.0) * 16384);
        s.inverse_length[i] = 1.0 / double(length);
    }
    for (int c = 0; c < 4; ++c) {
        int16_t* value = s.sum[c].data();
        for (size_t i = 0; i < ns; ++i) value[i] = kyf_divide(int32_t(value[i]) * 16384, s.inverse_length[i]);
    }
    for (size_t i = 0; i < ns; ++i)
        out[s.spherical[i]] = UQ_QUATERNION{s.sum[0][i], {s.sum[1][i], s.sum[2][i], s.sum[3][i]}};
    // A squared length that wrapped below zero takes the plain path's own steps.
    for (size_t i = 0; i < ns; ++i) {
        if (s.square[i] >= -1) continue;
        UQ_QUATERNION& q = out[s.spherical[i]];
        int16_t v[4];
        for (int c = 0; c < 4; ++c)
            v[c] = kyf_divide(int32_t(int16_t(((s.hs[i] * s.ss[c][i]) >> 14) + ((s.os[i] * s.se[c][i]) >> 14))) * 16384,
                              s.inverse_sine[i]);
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
    if (!s.work || dt_data_element_count_get_f(s.work) != n) {
        kyf_linear_interp_cache_reset();
        s.work = uq_linear_interp_data_create_f(n);
        if (!s.work) return false;
    }
    if (!kyf_same(s.start, start, n) || !kyf_same(s.end, end, n)) {
        s.start.assign(start, start + n);
        s.end.assign(end, end + n);
        uq_linear_interp_initialize(s.work, s.start.data(), s.end.data());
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
    if (!s.work || dt_data_element_count_get_f(s.work) != n) {
        uq_spline_interp_data_dispose(s.work);
        s = kyf_spline_segment{};
        s.work = uq_spline_interp_data_create_f(n);
        if (!s.work) return false;
    }
    const UQ_QUATERNION* keys[4] = {k0, k1, k2, k3};
    bool same = std::memcmp(s.counts, counts, sizeof s.counts) == 0;
    for (int k = 0; k < 4 && same; ++k) same = kyf_same(s.keys[k], keys[k], n);
    if (!same) {
        for (int k = 0; k < 4; ++k) s.keys[k].assign(keys[k], keys[k] + n);
        std::memcpy(s.counts, counts, sizeof s.counts);
        uq_spline_interp_initialize(s.work, s.keys[0].data(), s.keys[1].data(), s.keys[2].data(),
                                    s.keys[3].data(), s.counts);
    }
    uq_spline_interp(s.work, out, step);
    return true;
}

void kyf_linear_interp_cache_reset()
{
    dt_data_dispose(kyf_kept.work);
    kyf_kept = kyf_segment{};
    uq_spline_interp_data_dispose(kyf_spline_kept.work);
    kyf_spline_kept = kyf_spline_segment{};
}

void kyf_test_reset()
{
    kyf_kept = kyf_segment{};
    kyf_spline_kept = kyf_spline_segment{};
}
