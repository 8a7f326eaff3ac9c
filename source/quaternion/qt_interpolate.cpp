#include "qt_interpolate.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "fr_fraction.h"
#include "qt_quaternion.h"
#include "qt_vector_level.h"
#include "uq_quaternion.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The shared workspace of qt_squad and qt_interpolate: 2 x qti_workspace_size
// quaternions in one block, the slerp path between two keys in the first half and the
// path between their control quaternions in the second.
quaternion* qti_pq = nullptr;
quaternion* qti_ab = nullptr;
int32_t qti_workspace_size = 0;

constexpr double kQtiHalfPi = 1.5707963267948966;
constexpr double kQtiPi = 2.0 * kQtiHalfPi;
// The most quaternions per half a block may hold: 2 halves of 16 bytes within 32 bits.
constexpr int32_t kQtiMaxHalf = INT32_MAX / int32_t(2 * sizeof(quaternion));

inline double qti_dot(const quaternion& a, const quaternion& b)
{
    return double(a.w) * b.w + double(a.axis.x) * b.axis.x + double(a.axis.y) * b.axis.y +
           double(a.axis.z) * b.axis.z;
}

inline double qti_axis_length(const quaternion& q)
{
    return std::sqrt(double(q.axis.x) * q.axis.x + double(q.axis.y) * q.axis.y +
                     double(q.axis.z) * q.axis.z);
}

// wa * a + wb * b, each component rounded to float once.
inline quaternion qti_blend(const quaternion& a, double wa, const quaternion& b, double wb)
{
    return quaternion{float(a.w * wa + b.w * wb),
                      {float(a.axis.x * wa + b.axis.x * wb), float(a.axis.y * wa + b.axis.y * wb),
                       float(a.axis.z * wa + b.axis.z * wb)}};
}

// The pure quaternion f x v (v's vector part only).
inline quaternion qti_scaled_vector(const quaternion& v, double f)
{
    return quaternion{0.0f, {float(v.axis.x * f), float(v.axis.y * f), float(v.axis.z * f)}};
}

inline quaternion qti_vector_sum(const quaternion& a, const quaternion& b)
{
    return quaternion{0.0f, {a.axis.x + b.axis.x, a.axis.y + b.axis.y, a.axis.z + b.axis.z}};
}

// qt_exp, qt_log, qt_neighbour and qt_tangent, inline where a segment's set-up calls them
// for every track; the exported functions are these.
// The sine and cosine come from one sincos: the library's gives the bits of its sin and
// cos (a test holds it to that), for half the argument reduction.
inline quaternion qti_exp(const quaternion& c)
{
    const double theta = qti_axis_length(c);
    double sine, cosine;
    ::sincos(theta, &sine, &cosine);
    const double f = theta <= QT_TOLERANCE ? 1.0 : sine / theta;
    return quaternion{float(cosine), {float(c.axis.x * f), float(c.axis.y * f), float(c.axis.z * f)}};
}

inline quaternion qti_log(const quaternion& c)
{
    const double y = qti_axis_length(c);
    const double f = y > 0.0 ? std::atan2(y, double(c.w)) / y : 0.0;
    return qti_scaled_vector(c, f);
}

// b put on a's hemisphere; false when it had to be turned.
inline bool qti_neighbour(const quaternion& a, quaternion* b)
{
    if (qti_dot(a, *b) < 0.0) {
        *b = quaternion{-b->w, {-b->axis.x, -b->axis.y, -b->axis.z}};
        return false;
    }
    return true;
}

// qt_diff's steps, then the logarithm.
__attribute__((always_inline)) inline quaternion qti_tangent(const quaternion& a, const quaternion& b)
{
    return qti_log(qt_product(qt_inverse(a), b));
}

// The bias of a key from the arc lengths on either side: 0 for equal arcs, toward 1
// when the outgoing arc is the longer.
double qti_bias(double length_in, double length_out)
{
    const double sum = length_in + length_out;
    if (std::fabs(sum) <= QT_TOLERANCE) return 0.0;
    return 1.0 - 2.0 * length_in / sum;
}

// 2 n / (n + other): how the segment's frame count compares with its neighbour's. Two
// segments without frames between their keys weigh as equal ones.
double qti_count_weight(int32_t n, int32_t other)
{
    const double sum = double(n) + double(other);
    if (sum <= 0.0) return 1.0;
    return 2.0 * double(n) / sum;
}

// The control quaternions of the segment k1 -> k2 with neighbours k0 and k3, and w and
// h the weights of its frame count against the previous and the next segment's
// (qti_count_weight: the same for every track of a segment). k2 is put on
// k1's hemisphere in place. The outer neighbours are put on their keys' hemispheres
// in copies: a key stored as -q is the same orientation as q, and its long-way tangent
// would throw the control points far off the arc. Returns the length of the segment's
// tangent (0 for a segment that does not turn). With a memo, the tangent from k1 toward
// k2 is the one the memo kept, when it was made from these very quaternions; the memo
// then keeps the tangent from k2 toward k3 and its length, which the next segment of the
// track (k2 -> k3) takes as its own.
__attribute__((always_inline)) inline double qti_controls(const quaternion& k0, const quaternion& k1, quaternion* k2,
                    const quaternion& k3, double w, double h, quaternion* a1,
                    quaternion* b2, qts_tangent_memo* memo = nullptr)
{
    quaternion start = k1, prev = k0;
    qti_neighbour(start, &prev);
    qti_neighbour(start, k2);
    quaternion end = *k2, next = k3;
    qti_neighbour(end, &next);

    const quaternion t_in1 = qti_tangent(start, prev);
    quaternion t_out1;
    double length_out1;
    // The same quaternions, bit for bit, give the same tangent.
    if (memo && memo->kept && std::memcmp(&memo->from, &start, sizeof start) == 0 &&
        std::memcmp(&memo->to, &end, sizeof end) == 0) {
        t_out1 = memo->tangent;
        length_out1 = memo->length;
    } else {
        t_out1 = qti_tangent(start, end);
        length_out1 = qti_axis_length(t_out1);
    }
    const quaternion t_out2 = qti_tangent(end, next);
    const double length_out2 = qti_axis_length(t_out2);
    if (memo) *memo = qts_tangent_memo{end, next, t_out2, length_out2, 1};
    const quaternion t_in2 = qti_scaled_vector(t_out1, -1.0);
    const double length_in1 = qti_axis_length(t_in1);

    const double bias1 = qti_bias(length_in1, length_out1);
    const double bias2 = qti_bias(length_out1, length_out2);

    quaternion v = qti_vector_sum(qti_scaled_vector(t_in1, -0.25 * (1.0 + bias1) * w),
                                  qti_scaled_vector(t_out1, -0.25 * (2.0 - (1.0 - bias1) * w)));
    *a1 = qt_product(start, qti_exp(v));

    v = qti_vector_sum(qti_scaled_vector(t_in2, -0.25 * (2.0 - (1.0 + bias2) * h)),
                       qti_scaled_vector(t_out2, -0.25 * (1.0 - bias2) * h));
    *b2 = qt_product(end, qti_exp(v));
    return length_out1;
}

// Sine and cosine for the per-step loops of a spline, which spend most of their time in
// the library's: a table of exact values every pi/256 and short series for the remainder.
// Over [0, pi + 0.09] both agree with the library's within a few units of the last
// double place, far below what the float components built from them can hold.
constexpr int kQtiTrigSteps = 256;
constexpr double kQtiTrigStep = kQtiPi / kQtiTrigSteps;
constexpr int kQtiTrigLast = kQtiTrigSteps + 8;

struct qti_trig_table {
    double angle[kQtiTrigLast + 1];
    double sine[kQtiTrigLast + 1];
    double cosine[kQtiTrigLast + 1];
};

qti_trig_table qti_trig_make()
{
    qti_trig_table t{};
    for (int j = 0; j <= kQtiTrigLast; ++j) {
        t.angle[j] = double(j) * kQtiTrigStep;
        t.sine[j] = std::sin(t.angle[j]);
        t.cosine[j] = std::cos(t.angle[j]);
    }
    return t;
}

// Made before main: nothing interpolates earlier, and the steps need no first-use check.
const qti_trig_table kQtiTrig = qti_trig_make();

// The table's sines and cosines side by side, an entry's pair in one 16-byte read: the
// eight-lane steps read them with plain loads (this processor family's gathers are slow).
struct alignas(16) qti_trig_pair {
    double sine;
    double cosine;
};

struct qti_trig_pairs {
    qti_trig_pair at[kQtiTrigLast + 1];
};

qti_trig_pairs qti_trig_pairs_make()
{
    qti_trig_pairs p{};
    for (int j = 0; j <= kQtiTrigLast; ++j) p.at[j] = qti_trig_pair{kQtiTrig.sine[j], kQtiTrig.cosine[j]};
    return p;
}

// Made after kQtiTrig, from it (one file: in order of definition).
const qti_trig_pairs kQtiTrigPairs = qti_trig_pairs_make();

inline int qti_trig_index(double x)
{
    int j = int(x * (1.0 / kQtiTrigStep) + 0.5);
    return j < 0 ? 0 : j > kQtiTrigLast ? kQtiTrigLast : j;
}

// x = angle[j] + e with |e| <= pi/512: the series of sin e and cos e stop where the next
// term is below 1e-19.
inline void qti_sin_cos_near(double x, double* sine, double* cosine)
{
    const qti_trig_table& t = kQtiTrig;
    const int j = qti_trig_index(x);
    const double e = x - t.angle[j];
    const double e2 = e * e;
    const double se = e * (1.0 - e2 * (1.0 / 6.0 - e2 * (1.0 / 120.0 - e2 * (1.0 / 5040.0))));
    const double ce = 1.0 - e2 * (0.5 - e2 * (1.0 / 24.0 - e2 * (1.0 / 720.0 - e2 * (1.0 / 40320.0))));
    *sine = t.sine[j] * ce + t.cosine[j] * se;
    *cosine = t.cosine[j] * ce - t.sine[j] * se;
}

// The arccosine of c, whose sine is `sine`, for |c| <= 0.999 (the range a spherical slerp
// reaches): the nearest table angle from a rough arccosine (within 7e-5), then the arcsine
// series of the small remainder, whose sine the table gives without cancellation worth
// the name. Within a few units of the last double place of the library's.
inline double qti_acos_near(double c, double sine)
{
    const double x = std::fabs(c);
    // Only the nearest table angle is taken from it: a float root is enough.
    double rough =
        double(std::sqrt(float(1.0 - x))) * (1.5707288 - x * (0.2121144 - x * (0.0742610 - x * 0.0187293)));
    if (c < 0.0) rough = kQtiPi - rough;
    const qti_trig_table& t = kQtiTrig;
    const int j = qti_trig_index(rough);
    const double s = sine * t.cosine[j] - c * t.sine[j];
    const double s2 = s * s;
    const double delta =
        s * (1.0 + s2 * (1.0 / 6.0 + s2 * (3.0 / 40.0 + s2 * (5.0 / 112.0 + s2 * (35.0 / 1152.0)))));
    return t.angle[j] + delta;
}

// A path of the fast track state is made lazily: a segment is prepared at every key but
// played at only some of its steps (a tenth of them during playback), and the per-step
// sines are most of a segment's cost. Past the path's `steps` entries its block holds the
// cursor below; every entry before `next` holds either its quaternion or, when no one has
// asked for it yet, a NaN w with the entry's angle in x. An entry is made from the angle
// that qt_slerp reaches there (accumulated in float step by step, exactly as qt_slerp
// does), with the sines from the table: it matches qt_slerp's but for a float rounding
// where the double value lies within a few double units of a float tie.
struct qti_lazy_path {
    quaternion end;
    double sine;     // of the arc
    double cosine;   // of the arc
    float phi;       // angle of entry `next`
    float step;
    int32_t next;    // entries from here on are not made yet
};
constexpr int32_t kQtiLazySlots = int32_t((sizeof(qti_lazy_path) + sizeof(quaternion) - 1) /
                                          sizeof(quaternion));

inline qti_lazy_path qti_lazy_get(const quaternion* r, int32_t steps)
{
    qti_lazy_path l;
    std::memcpy(&l, r + steps, sizeof l);
    return l;
}

inline void qti_lazy_set(quaternion* r, int32_t steps, const qti_lazy_path& l)
{
    std::memcpy(r + steps, &l, sizeof l);
}

// Starts the path from qa to qb in n steps of dt; the nearly equal and opposite cases,
// which take no sines per step worth saving, are made whole by qt_slerp.
// `cosine` is qti_dot(qa, qb).
__attribute__((always_inline)) inline void qti_path_start_at(quaternion* r, const quaternion& qa, const quaternion& qb,
                                                             double cosine, float dt, int32_t n)
{
    qti_lazy_path l{};
    l.end = qb;
    l.next = n;
    if (std::fabs(cosine + 1.0) < 0.001 || std::fabs(cosine - 1.0) < 0.001) {
        quaternion a = qa, b = qb;
        qt_slerp(r, &a, &b, 0.0f, dt, n);
    } else {
        r[0] = qa;
        const double theta = std::acos(cosine);
        l.sine = std::sin(theta);
        l.cosine = cosine;
        l.phi = float(dt * theta);
        l.step = float(dt * theta);
        l.next = 1;
    }
    qti_lazy_set(r, n, l);
}

__attribute__((always_inline)) inline void qti_path_start(quaternion* r, const quaternion& qa, const quaternion& qb, float dt,
                    int32_t n)
{
    qti_path_start_at(r, qa, qb, qti_dot(qa, qb), dt, n);
}

// The entry of a lazily made path at the angle phi.
inline quaternion qti_path_make(const quaternion* r, const qti_lazy_path& l, float phi)
{
    double sp, cp;
    qti_sin_cos_near(double(phi), &sp, &cp);
    // sin(theta - phi) by the angle difference: cos theta is the cosine itself.
    const double inverse = 1.0 / l.sine;
    return qti_blend(r[0], (l.sine * cp - l.cosine * sp) * inverse, l.end, sp * inverse);
}

// The bookkeeping of entry k (1 <= k < steps) of a lazily made path: true when r[k]
// holds the entry, false when it is still to be made at *phi from *l (the cursor has
// then been moved past k).
inline bool qti_path_ready(quaternion* r, int32_t steps, int32_t k, qti_lazy_path* l, float* phi)
{
    *l = qti_lazy_get(r, steps);
    if (k >= l->next) {
        for (; l->next < k; ++l->next) {
            r[l->next] = quaternion{std::numeric_limits<float>::quiet_NaN(), {l->phi, 0.0f, 0.0f}};
            l->phi += l->step;
        }
        *phi = l->phi;
        l->phi += l->step;
        l->next = k + 1;
        // Only the cursor changed: stored field by field, since a whole-record copy would
        // read back the fields just written, slowly, through the store buffer.
        char* cursor = reinterpret_cast<char*>(r + steps);
        std::memcpy(cursor + offsetof(qti_lazy_path, phi), &l->phi, sizeof l->phi);
        std::memcpy(cursor + offsetof(qti_lazy_path, next), &l->next, sizeof l->next);
        return false;
    }
    if (std::isnan(r[k].w)) {
        *phi = r[k].axis.x;
        return false;
    }
    return true;
}

// Entry k (1 <= k < steps) of a lazily made path.
quaternion qti_path_entry(quaternion* r, int32_t steps, int32_t k)
{
    qti_lazy_path l;
    float phi;
    if (!qti_path_ready(r, steps, k, &l, &phi)) r[k] = qti_path_make(r, l, phi);
    return r[k];
}

// One qt_slerp output at t (t0 = t, n = 1) with the arccosine and sines from the series.
inline void qti_blend_slerp(const quaternion& qa, const quaternion& qb, float t, quaternion* r)
{
    const double cosine = qti_dot(qa, qb);
    if (t == 0.0f || std::fabs(cosine + 1.0) < 0.001 || std::fabs(cosine - 1.0) < 0.001) {
        quaternion a = qa, b = qb;
        qt_slerp(r, &a, &b, t, 0.0f, 1);
        return;
    }
    const double sine = std::sqrt((1.0 - cosine) * (1.0 + cosine));
    const double theta = qti_acos_near(cosine, sine);
    const float phi = float(t * theta);
    double sp, cp;
    qti_sin_cos_near(double(phi), &sp, &cp);
    const double inverse = 1.0 / sine;
    *r = qti_blend(qa, (sine * cp - cosine * sp) * inverse, qb, sp * inverse);
}

// The key fields of a track's state. The state is packed, and a quaternion member of it
// may lie off its alignment: it is copied bytewise, never bound to a reference.
quaternion qts_key_get(const QTS_INTERP_DATA_TYPE* s, size_t offset)
{
    quaternion q;
    std::memcpy(&q, reinterpret_cast<const char*>(s) + offset, sizeof q);
    return q;
}

void qts_key_set(QTS_INTERP_DATA_TYPE* s, size_t offset, const quaternion& q)
{
    std::memcpy(reinterpret_cast<char*>(s) + offset, &q, sizeof q);
}

constexpr size_t kQtsStart = offsetof(QTS_INTERP_DATA_TYPE, start);
constexpr size_t kQtsEnd = offsetof(QTS_INTERP_DATA_TYPE, end);

}  // namespace

quaternion* qt_exp(quaternion* r, quaternion* v)
{
    *r = qti_exp(*v);
    return r;
}

quaternion* qt_log(quaternion* r, quaternion* q)
{
    *r = qti_log(*q);
    return r;
}

char qt_neighbour(quaternion* a, quaternion* b)
{
    return qti_neighbour(*a, b) ? 1 : 0;
}

void qt_diff(quaternion* r, quaternion* a, quaternion* b)
{
    quaternion inverse, right = *b;
    qt_invert(&inverse, a);
    qt_multiply(r, &inverse, &right);
}

void qt_diff2(quaternion* r, quaternion* from, quaternion* to)
{
    quaternion inverse{from->w, {-from->axis.x, -from->axis.y, -from->axis.z}};
    qt_normalize(&inverse);
    quaternion left = *to;
    qt_multiply(r, &left, &inverse);
}

quaternion* qt_tangent(quaternion* r, quaternion* a, quaternion* b)
{
    *r = qti_tangent(*a, *b);
    return r;
}

int32_t qt_slerp(quaternion* r, quaternion* a, quaternion* b, float t0, float dt, int32_t n)
{
    if (n < 1) return 0;
    const quaternion qa = *a, qb = *b;
    int32_t first = 0;
    float t = t0;
    if (t0 == 0.0f) {
        r[0] = qa;
        first = 1;
        t = dt;
    }
    const double cosine = qti_dot(qa, qb);
    if (std::fabs(cosine + 1.0) < 0.001) {
        // Opposite: the half circle through the perpendicular quaternion ends at -a;
        // the difference between -a and b is taken up linearly so that t = 1 gives b.
        const quaternion p{qa.axis.z, {-qa.axis.y, qa.axis.x, -qa.w}};
        const quaternion gap{qa.w + qb.w, {qa.axis.x + qb.axis.x, qa.axis.y + qb.axis.y,
                                           qa.axis.z + qb.axis.z}};
        for (int32_t i = first; i < n; ++i) {
            const double ti = double(t) + double(i - first) * double(dt);
            const quaternion arc = qti_blend(qa, std::cos(kQtiPi * ti), p, std::sin(kQtiPi * ti));
            r[i] = qti_blend(arc, 1.0, gap, ti);
        }
    } else if (std::fabs(cosine - 1.0) < 0.001) {
        for (int32_t i = first; i < n; ++i) {
            const double ti = double(t) + double(i - first) * double(dt);
            r[i] = qti_blend(qa, 1.0 - ti, qb, ti);
        }
    } else {
        const double theta = std::acos(cosine);
        const double sine = std::sin(theta);
        float phi = float(t * theta);
        const float step = float(dt * theta);
        for (int32_t i = first; i < n; ++i) {
            r[i] = qti_blend(qa, std::sin(theta - phi) / sine, qb, std::sin(double(phi)) / sine);
            phi += step;
        }
    }
    return n;
}

void qt_slerp1(quaternion* a, quaternion* b, float t, quaternion* r)
{
    if (std::fabs(double(t)) <= QT_TOLERANCE) {
        *r = *a;
        return;
    }
    if (std::fabs(double(t) - 1.0) <= QT_TOLERANCE) {
        *r = *b;
        return;
    }
    quaternion qa = *a, qb = *b;
    qt_neighbour(&qa, &qb);
    const double cosine = qti_dot(qa, qb);
    double w0 = 1.0 - t, w1 = t;
    if (std::fabs(cosine - 1.0) > QT_TOLERANCE) {
        const double theta = std::acos(cosine > 1.0 ? 1.0 : cosine);
        const double sine = std::sin(theta);
        w0 = std::sin((1.0 - t) * theta) / sine;
        w1 = std::sin(t * theta) / sine;
    }
    *r = qti_blend(qa, w0, qb, w1);
}

char qt_interp_init(int32_t n)
{
    if (qti_pq && qti_workspace_size >= n) return 1;
    if (n > kQtiMaxHalf) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return 0;
    }
    if (n < 1) n = 1;
    char* block = mm_pointer_realloc(reinterpret_cast<char*>(qti_pq),
                                     int32_t(2 * n * int32_t(sizeof(quaternion))));
    if (!block) return 0;
    qti_pq = reinterpret_cast<quaternion*>(block);
    qti_ab = qti_pq + n;
    qti_workspace_size = n;
    return 1;
}

quaternion* qt_squad(quaternion* r, quaternion* p, quaternion* a, quaternion* b, quaternion* q,
                     float dt, int32_t n)
{
    if (n < 1) {
        em_error_report_with_string("A squad needs at least one step, not %ld", long(n));
        return nullptr;
    }
    if (!qt_interp_init(n)) return nullptr;
    quaternion key0 = *p, control0 = *a, control1 = *b, key1 = *q;
    qt_slerp(qti_pq, &key0, &key1, 0.0f, dt, n);
    qt_slerp(qti_ab, &control0, &control1, 0.0f, dt, n);
    r[0] = key0;
    float c = 0.0f;
    for (int32_t j = 1; j < n; ++j) {
        c += dt;
        const float d = 2.0f * (c - c * c);
        qt_slerp(&r[j], &qti_pq[j], &qti_ab[j], d, 0.0f, 1);
    }
    r[n] = key1;
    return &r[n];
}

void qt_interpolate(quaternion* out, quaternion* keys, int32_t nkeys, int32_t* counts)
{
    if (nkeys < 4) return;
    int32_t largest = 1;
    for (int32_t i = 1; i <= nkeys - 3; ++i) {
        if (counts[i] < 0 || counts[i] >= kQtiMaxHalf) {
            em_error_report_with_string("A key segment cannot have %ld in-between frames",
                                        long(counts[i]));
            return;
        }
        if (counts[i] + 1 > largest) largest = counts[i] + 1;
    }
    if (!qt_interp_init(largest)) return;

    quaternion* o = out;
    for (int32_t i = 1; i <= nkeys - 3; ++i) {
        quaternion a1, b2;
        const double turn = qti_controls(keys[i - 1], keys[i], &keys[i + 1], keys[i + 2],
                                         qti_count_weight(counts[i], counts[i - 1]),
                                         qti_count_weight(counts[i], counts[i + 1]), &a1, &b2);
        const int32_t steps = counts[i] + 1;
        if (turn <= QT_TOLERANCE) {
            for (int32_t j = 0; j < steps; ++j) o[j] = keys[i];
            o[steps] = keys[i + 1];
        } else {
            qt_squad(o, &keys[i], &a1, &b2, &keys[i + 1], 1.0f / float(steps), steps);
        }
        o += steps;
    }
}

namespace {

// qts_mem_init, inline in the segment set-up of every track.
__attribute__((always_inline)) inline char qti_mem_init(QTS_INTERP_DATA_TYPE* s, int32_t n)
{
    if (!s) return 0;
    if (n < 1) {
        em_error_report_with_string("A track's block needs room for at least one step, not %ld",
                                    long(n));
        return 0;
    }
    quaternion* path = s->path;
    if (path && s->capacity >= n) {
        s->control_path = path + n;
        return 1;
    }
    if (n > kQtiMaxHalf) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return 0;
    }
    char* block = mm_pointer_realloc(reinterpret_cast<char*>(path),
                                     int32_t(2 * n * int32_t(sizeof(quaternion))));
    if (!block) return 0;
    path = reinterpret_cast<quaternion*>(block);
    s->path = path;
    s->control_path = path + n;
    s->capacity = n;
    return 1;
}

}  // namespace

char qts_mem_init(QTS_INTERP_DATA_TYPE* s, int32_t n)
{
    return qti_mem_init(s, n);
}

namespace {

// Both forms of the track state share everything but the slerps: `plain` takes every
// sine and arccosine from the library, the other from the series above.
// `weights`, when given, holds the segment's count weights (qti_controls' w and h) made
// once for all its tracks.
__attribute__((always_inline)) inline char qts_prepare(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                 quaternion q3, int32_t* counts, int32_t nkeys, bool plain, qts_tangent_memo* memo = nullptr,
                 const double* weights = nullptr)
{
    if (!s || !counts || nkeys <= 3) return 0;
    const int32_t steps = counts[1];
    if (steps < 1) {
        em_error_report_with_string("A key segment needs at least one step, not %ld",
                                    long(steps));
        return 0;
    }
    // The fast state keeps each path's cursor after its entries; a count too large for
    // that is too large for any block and fails as such.
    const int32_t half = plain                                     ? steps
                         : steps > kQtiMaxHalf - kQtiLazySlots ? kQtiMaxHalf + 1
                                                               : steps + kQtiLazySlots;
    if (!qti_mem_init(s, half)) return 0;

    quaternion a1, b2;
    const double w = weights ? weights[0] : qti_count_weight(steps, counts[0]);
    const double h = weights ? weights[1] : qti_count_weight(steps, counts[2]);
    const double turn = qti_controls(q0, q1, &q2, q3, w, h, &a1, &b2, memo);
    qts_key_set(s, kQtsStart, q1);
    qts_key_set(s, kQtsEnd, q2);
    s->steps = steps;
    s->spare = plain ? 0 : 1;
    if (turn <= QT_TOLERANCE) {
        s->constant = 1;
        s->blend = 0.0f;
        return 1;
    }
    s->constant = 0;
    const float m = 1.0f / float(steps);
    if (plain) {
        qt_slerp(s->path, &q1, &q2, 0.0f, m, steps);
        qt_slerp(s->control_path, &a1, &b2, 0.0f, m, steps);
    } else {
        qti_path_start(s->path, q1, q2, m, steps);
        qti_path_start(s->control_path, a1, b2, m, steps);
    }
    s->blend = 2.0f * (m - m * m);
    return 1;
}

void qts_step(QTS_INTERP_DATA_TYPE* s, quaternion* out, int32_t step, bool plain)
{
    if (s->constant || step <= 0) {
        *out = qts_key_get(s, kQtsStart);
        return;
    }
    if (step >= s->steps) {
        *out = qts_key_get(s, kQtsEnd);
        return;
    }
    quaternion on_path, on_controls;
    if (s->spare) {
        on_path = qti_path_entry(s->path, s->steps, step);
        on_controls = qti_path_entry(s->control_path, s->steps, step);
    } else {
        on_path = s->path[step];
        on_controls = s->control_path[step];
    }
    if (plain)
        qt_slerp(out, &on_path, &on_controls, s->blend, 0.0f, 1);
    else
        qti_blend_slerp(on_path, on_controls, s->blend, out);
}

}  // namespace

char qts_interp_init(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                     quaternion q3, int32_t* counts, int32_t nkeys)
{
    return qts_prepare(s, q0, q1, q2, q3, counts, nkeys, false);
}

char qts_interp_init_memo(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                          quaternion q3, int32_t* counts, int32_t nkeys, qts_tangent_memo* memo)
{
    return qts_prepare(s, q0, q1, q2, q3, counts, nkeys, false, memo);
}

#if defined(__x86_64__)
namespace {

// The preparation of four tracks side by side in AVX2: the same operations in the same
// order on each lane as qts_prepare's, the library's atan2, sincos, acos and sin called
// lane by lane. A quaternion by component, lane j being track j.
#define QTI_SETUP_AVX2 __attribute__((target("avx2")))

struct qti_quat4 {
    __m128 w, x, y, z;
};

QTI_SETUP_AVX2 inline qti_quat4 qti_quat4_load(const quaternion* q)
{
    __m128 w = _mm_loadu_ps(&q[0].w), x = _mm_loadu_ps(&q[1].w), y = _mm_loadu_ps(&q[2].w), z = _mm_loadu_ps(&q[3].w);
    _MM_TRANSPOSE4_PS(w, x, y, z);
    return qti_quat4{w, x, y, z};
}

QTI_SETUP_AVX2 inline void qti_quat4_store(const qti_quat4& q, quaternion* out)
{
    __m128 w = q.w, x = q.x, y = q.y, z = q.z;
    _MM_TRANSPOSE4_PS(w, x, y, z);
    _mm_storeu_ps(&out[0].w, w);
    _mm_storeu_ps(&out[1].w, x);
    _mm_storeu_ps(&out[2].w, y);
    _mm_storeu_ps(&out[3].w, z);
}

QTI_SETUP_AVX2 inline __m256d qti_wide4(__m128 v)
{
    return _mm256_cvtps_pd(v);
}

// A four of double masks as float masks.
QTI_SETUP_AVX2 inline __m128 qti_mask4(__m256d m)
{
    const __m256i low = _mm256_permutevar8x32_epi32(_mm256_castpd_si256(m), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return _mm_castsi128_ps(_mm256_castsi256_si128(low));
}

QTI_SETUP_AVX2 inline __m256d qti_abs4(__m256d v)
{
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
}

// qti_dot and qti_axis_length.
QTI_SETUP_AVX2 inline __m256d qti_dot4(const qti_quat4& a, const qti_quat4& b)
{
    __m256d d = _mm256_mul_pd(qti_wide4(a.w), qti_wide4(b.w));
    d = _mm256_add_pd(d, _mm256_mul_pd(qti_wide4(a.x), qti_wide4(b.x)));
    d = _mm256_add_pd(d, _mm256_mul_pd(qti_wide4(a.y), qti_wide4(b.y)));
    return _mm256_add_pd(d, _mm256_mul_pd(qti_wide4(a.z), qti_wide4(b.z)));
}

QTI_SETUP_AVX2 inline __m256d qti_axis_length4(const qti_quat4& q)
{
    const __m256d x = qti_wide4(q.x), y = qti_wide4(q.y), z = qti_wide4(q.z);
    return _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, x), _mm256_mul_pd(y, y)), _mm256_mul_pd(z, z)));
}

QTI_SETUP_AVX2 inline qti_quat4 qti_negated4(const qti_quat4& q, __m128 lanes)
{
    const __m128 sign = _mm_and_ps(lanes, _mm_set1_ps(-0.0f));
    return qti_quat4{_mm_xor_ps(q.w, sign), _mm_xor_ps(q.x, sign), _mm_xor_ps(q.y, sign), _mm_xor_ps(q.z, sign)};
}

// qti_neighbour: b put on a's hemisphere.
QTI_SETUP_AVX2 inline void qti_neighbour4(const qti_quat4& a, qti_quat4* b)
{
    *b = qti_negated4(*b, qti_mask4(_mm256_cmp_pd(qti_dot4(a, *b), _mm256_setzero_pd(), _CMP_LT_OQ)));
}

// qt_inverse: the conjugate scaled to unit length, then a whole turn made the identity.
QTI_SETUP_AVX2 inline qti_quat4 qti_inverse4(const qti_quat4& q)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    qti_quat4 c{q.w, _mm_xor_ps(q.x, sign), _mm_xor_ps(q.y, sign), _mm_xor_ps(q.z, sign)};
    const __m128 n = _mm_add_ps(_mm_mul_ps(c.w, c.w),
                                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c.x, c.x), _mm_mul_ps(c.y, c.y)), _mm_mul_ps(c.z, c.z)));
    const __m256d nd = qti_wide4(n), tolerance = _mm256_set1_pd(QT_TOLERANCE);
    const __m128 scale = qti_mask4(_mm256_and_pd(_mm256_cmp_pd(qti_abs4(nd), tolerance, _CMP_GT_OQ),
                                                 _mm256_cmp_pd(qti_abs4(_mm256_sub_pd(nd, _mm256_set1_pd(1.0))),
                                                               tolerance, _CMP_GT_OQ)));
    const __m256d length = _mm256_sqrt_pd(nd);
    __m128* parts[4] = {&c.w, &c.x, &c.y, &c.z};
    for (__m128* p : parts) *p = _mm_blendv_ps(*p, _mm256_cvtpd_ps(_mm256_div_pd(qti_wide4(*p), length)), scale);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 whole = _mm_or_ps(_mm_cmpge_ps(c.w, one), _mm_cmple_ps(c.w, _mm_set1_ps(-1.0f)));
    return qti_quat4{_mm_blendv_ps(c.w, one, whole), _mm_andnot_ps(whole, c.x), _mm_andnot_ps(whole, c.y),
                     _mm_andnot_ps(whole, c.z)};
}

// qt_product.
QTI_SETUP_AVX2 inline qti_quat4 qti_product4(const qti_quat4& a, const qti_quat4& b)
{
    const auto mul = [](__m128 u, __m128 v) QTI_SETUP_AVX2 { return _mm_mul_ps(u, v); };
    return qti_quat4{
        _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(mul(a.w, b.w), mul(a.x, b.x)), mul(a.y, b.y)), mul(a.z, b.z)),
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(mul(a.w, b.x), mul(a.x, b.w)), mul(a.y, b.z)), mul(a.z, b.y)),
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(mul(a.w, b.y), mul(a.y, b.w)), mul(a.z, b.x)), mul(a.x, b.z)),
        _mm_sub_ps(_mm_add_ps(_mm_add_ps(mul(a.w, b.z), mul(a.z, b.w)), mul(a.x, b.y)), mul(a.y, b.x))};
}

// qti_scaled_vector: the pure quaternion f x v.
QTI_SETUP_AVX2 inline qti_quat4 qti_scaled_vector4(const qti_quat4& v, __m256d f)
{
    return qti_quat4{_mm_setzero_ps(), _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(v.x), f)),
                     _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(v.y), f)), _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(v.z), f))};
}

// qti_tangent: the logarithm of a's inverse times b, its arc tangents lane by lane.
QTI_SETUP_AVX2 inline qti_quat4 qti_tangent4(const qti_quat4& a, const qti_quat4& b)
{
    const qti_quat4 c = qti_product4(qti_inverse4(a), b);
    const __m256d length = qti_axis_length4(c);
    const __m256d turning = _mm256_cmp_pd(length, _mm256_setzero_pd(), _CMP_GT_OQ);
    alignas(32) double y[4], w[4], angle[4];
    _mm256_store_pd(y, length);
    _mm256_store_pd(w, qti_wide4(c.w));
    for (int j = 0; j < 4; ++j) angle[j] = y[j] > 0.0 ? std::atan2(y[j], w[j]) : 0.0;
    return qti_scaled_vector4(c, _mm256_and_pd(turning, _mm256_div_pd(_mm256_load_pd(angle), length)));
}

// qti_exp, its sines and cosines lane by lane.
QTI_SETUP_AVX2 inline qti_quat4 qti_exp4(const qti_quat4& c)
{
    const __m256d angle = qti_axis_length4(c);
    alignas(32) double theta[4], sine[4], cosine[4];
    _mm256_store_pd(theta, angle);
    for (int j = 0; j < 4; ++j) ::sincos(theta[j], &sine[j], &cosine[j]);
    const __m256d small = _mm256_cmp_pd(angle, _mm256_set1_pd(QT_TOLERANCE), _CMP_LE_OQ);
    const __m256d factor = _mm256_blendv_pd(_mm256_div_pd(_mm256_load_pd(sine), angle), _mm256_set1_pd(1.0), small);
    return qti_quat4{_mm256_cvtpd_ps(_mm256_load_pd(cosine)), _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(c.x), factor)),
                     _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(c.y), factor)),
                     _mm256_cvtpd_ps(_mm256_mul_pd(qti_wide4(c.z), factor))};
}

// qti_bias.
QTI_SETUP_AVX2 inline __m256d qti_bias4(__m256d length_in, __m256d length_out)
{
    const __m256d sum = _mm256_add_pd(length_in, length_out);
    const __m256d bias =
        _mm256_sub_pd(_mm256_set1_pd(1.0), _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), length_in), sum));
    return _mm256_andnot_pd(_mm256_cmp_pd(qti_abs4(sum), _mm256_set1_pd(QT_TOLERANCE), _CMP_LE_OQ), bias);
}

// qti_vector_sum of f x a and g x b.
QTI_SETUP_AVX2 inline qti_quat4 qti_weighted_sum4(const qti_quat4& a, __m256d f, const qti_quat4& b, __m256d g)
{
    const qti_quat4 u = qti_scaled_vector4(a, f), v = qti_scaled_vector4(b, g);
    return qti_quat4{_mm_setzero_ps(), _mm_add_ps(u.x, v.x), _mm_add_ps(u.y, v.y), _mm_add_ps(u.z, v.z)};
}

// qts_prepare of the four tracks from `first` on, their blocks had: qti_controls four at a
// time, then each track's state and path starts. Every lane takes the memo as
// qti_controls does, the tangents of those without one made alone.
QTI_SETUP_AVX2 void qti_prepare_tracks4(QTS_INTERP_DATA_TYPE* tracks, const quaternion* const keys[4], int32_t first,
                                        int32_t steps, const double* weights, qts_tangent_memo* memos)
{
    const qti_quat4 start = qti_quat4_load(keys[1] + first);
    qti_quat4 prev = qti_quat4_load(keys[0] + first), end = qti_quat4_load(keys[2] + first),
              next = qti_quat4_load(keys[3] + first);
    qti_neighbour4(start, &prev);
    qti_neighbour4(start, &end);
    qti_neighbour4(end, &next);

    const qti_quat4 t_in1 = qti_tangent4(start, prev);
    quaternion ends[4], tangents[4];
    alignas(32) double lengths[4];
    qti_quat4_store(end, ends);
    for (int j = 0; j < 4; ++j) {
        const qts_tangent_memo& memo = memos[j];
        const quaternion& from = keys[1][first + j];
        if (memo.kept && std::memcmp(&memo.from, &from, sizeof from) == 0 &&
            std::memcmp(&memo.to, &ends[j], sizeof ends[j]) == 0) {
            tangents[j] = memo.tangent;
            lengths[j] = memo.length;
        } else {
            tangents[j] = qti_tangent(from, ends[j]);
            lengths[j] = qti_axis_length(tangents[j]);
        }
    }
    const qti_quat4 t_out1 = qti_quat4_load(tangents);
    const __m256d length_out1 = _mm256_load_pd(lengths);
    const qti_quat4 t_out2 = qti_tangent4(end, next);
    const __m256d length_out2 = qti_axis_length4(t_out2);
    quaternion nexts[4], outs[4];
    qti_quat4_store(next, nexts);
    qti_quat4_store(t_out2, outs);
    _mm256_store_pd(lengths, length_out2);
    for (int j = 0; j < 4; ++j) memos[j] = qts_tangent_memo{ends[j], nexts[j], outs[j], lengths[j], 1};
    const qti_quat4 t_in2 = qti_scaled_vector4(t_out1, _mm256_set1_pd(-1.0));
    const __m256d length_in1 = qti_axis_length4(t_in1);

    const __m256d bias1 = qti_bias4(length_in1, length_out1);
    const __m256d bias2 = qti_bias4(length_out1, length_out2);
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), quarter = _mm256_set1_pd(-0.25);
    const __m256d w = _mm256_set1_pd(weights[0]), h = _mm256_set1_pd(weights[1]);
    const qti_quat4 v1 = qti_weighted_sum4(
        t_in1, _mm256_mul_pd(_mm256_mul_pd(quarter, _mm256_add_pd(one, bias1)), w), t_out1,
        _mm256_mul_pd(quarter, _mm256_sub_pd(two, _mm256_mul_pd(_mm256_sub_pd(one, bias1), w))));
    const qti_quat4 a1 = qti_product4(start, qti_exp4(v1));
    const qti_quat4 v2 = qti_weighted_sum4(
        t_in2, _mm256_mul_pd(quarter, _mm256_sub_pd(two, _mm256_mul_pd(_mm256_add_pd(one, bias2), h))), t_out2,
        _mm256_mul_pd(_mm256_mul_pd(quarter, _mm256_sub_pd(one, bias2)), h));
    const qti_quat4 b2 = qti_product4(end, qti_exp4(v2));

    quaternion controls[2][4];
    qti_quat4_store(a1, controls[0]);
    qti_quat4_store(b2, controls[1]);
    _mm256_store_pd(lengths, length_out1);
    alignas(32) double cosines[2][4];
    _mm256_store_pd(cosines[0], qti_dot4(start, end));
    _mm256_store_pd(cosines[1], qti_dot4(a1, b2));
    const float m = 1.0f / float(steps);
    for (int j = 0; j < 4; ++j) {
        QTS_INTERP_DATA_TYPE* s = &tracks[j];
        const quaternion& q1 = keys[1][first + j];
        qts_key_set(s, kQtsStart, q1);
        qts_key_set(s, kQtsEnd, ends[j]);
        s->steps = steps;
        s->spare = 1;
        if (lengths[j] <= QT_TOLERANCE) {
            s->constant = 1;
            s->blend = 0.0f;
            continue;
        }
        s->constant = 0;
        qti_path_start_at(s->path, q1, ends[j], cosines[0][j], m, steps);
        qti_path_start_at(s->control_path, controls[0][j], controls[1][j], cosines[1][j], m, steps);
        s->blend = 2.0f * (m - m * m);
    }
}
#undef QTI_SETUP_AVX2

}  // namespace
#endif

int32_t qts_interp_init_tracks(QTS_INTERP_DATA_TYPE* tracks, int32_t n, const quaternion* const keys[4],
                               int32_t* counts, qts_tangent_memo* memos)
{
    if (!tracks || !counts || n <= 0) return 0;
    const double weights[2] = {qti_count_weight(counts[1], counts[0]), qti_count_weight(counts[1], counts[2])};
    int32_t i = 0;
#if defined(__x86_64__)
    // Four tracks at a time, each one's block had first; a count the single track refuses
    // is left to it.
    const int32_t steps = counts[1];
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2 && steps >= 1 && steps <= kQtiMaxHalf - kQtiLazySlots)
        for (; i + 4 <= n; i += 4) {
            for (int32_t j = 0; j < 4; ++j)
                if (!qti_mem_init(&tracks[i + j], steps + kQtiLazySlots)) {
                    // The tracks before it are prepared alone (their blocks are had).
                    for (int32_t k = 0; k < j; ++k)
                        qts_prepare(&tracks[i + k], keys[0][i + k], keys[1][i + k], keys[2][i + k], keys[3][i + k],
                                    counts, 4, false, &memos[i + k], weights);
                    return i + j;
                }
            qti_prepare_tracks4(&tracks[i], keys, i, steps, weights, &memos[i]);
        }
#endif
    for (; i < n; ++i)
        if (!qts_prepare(&tracks[i], keys[0][i], keys[1][i], keys[2][i], keys[3][i], counts, 4, false, &memos[i],
                         weights))
            return i;
    return n;
}

char qts_interp_init_plain(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                           quaternion q3, int32_t* counts, int32_t nkeys)
{
    return qts_prepare(s, q0, q1, q2, q3, counts, nkeys, true);
}

void qts_interpolate(QTS_INTERP_DATA_TYPE* s, quaternion* out, int32_t step)
{
    qts_step(s, out, step, false);
}

void qts_interpolate_plain(QTS_INTERP_DATA_TYPE* s, quaternion* out, int32_t step)
{
    qts_step(s, out, step, true);
}

namespace {

// The per-step work of many tracks, gathered lane by lane so that four tracks go through
// the same arithmetic at once: the path entries still to be made, then the final blends.
// Each lane does exactly the scalar operations in the scalar order (no fused steps), so
// the results are the bits qts_interpolate gives track by track.
constexpr int kQtiLanes = 32;

struct qti_make_lanes {
    float a[4][2 * kQtiLanes];    // the path's first entry
    float b[4][2 * kQtiLanes];    // the path's end
    double sine[2 * kQtiLanes];
    double cosine[2 * kQtiLanes];
    float phi[2 * kQtiLanes];
    quaternion* out[2 * kQtiLanes];
    int count;
};

struct qti_blend_lanes {
    float a[4][kQtiLanes];
    float b[4][kQtiLanes];
    float t[kQtiLanes];
    quaternion* out[kQtiLanes];
    int count;
};

inline void qti_lane_put(float (*lanes)[2 * kQtiLanes], int i, const quaternion& q)
{
    lanes[0][i] = q.w;
    lanes[1][i] = q.axis.x;
    lanes[2][i] = q.axis.y;
    lanes[3][i] = q.axis.z;
}

inline void qti_lane_put(float (*lanes)[kQtiLanes], int i, const quaternion& q)
{
    lanes[0][i] = q.w;
    lanes[1][i] = q.axis.x;
    lanes[2][i] = q.axis.y;
    lanes[3][i] = q.axis.z;
}

template <int N>
inline quaternion qti_lane_get(const float (*lanes)[N], int i)
{
    return quaternion{lanes[0][i], {lanes[1][i], lanes[2][i], lanes[3][i]}};
}

// Asks a path for entry k: its quaternion when made, else a lane to make it in.
inline quaternion* qti_path_request(quaternion* r, int32_t steps, int32_t k, bool lazy,
                                    qti_make_lanes* m)
{
    if (!lazy) return &r[k];
    qti_lazy_path l;
    float phi;
    if (qti_path_ready(r, steps, k, &l, &phi)) return &r[k];
    const int i = m->count++;
    qti_lane_put(m->a, i, r[0]);
    qti_lane_put(m->b, i, l.end);
    m->sine[i] = l.sine;
    m->cosine[i] = l.cosine;
    m->phi[i] = phi;
    m->out[i] = &r[k];
    return &r[k];
}

#if defined(__x86_64__)
#define QTI_AVX2 __attribute__((target("avx2")))

QTI_AVX2 inline __m128i qti_trig_index4(__m256d x)
{
    const __m128i j = _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(1.0 / kQtiTrigStep)), _mm256_set1_pd(0.5)));
    return _mm_min_epi32(_mm_max_epi32(j, _mm_setzero_si128()), _mm_set1_epi32(kQtiTrigLast));
}

// The table's sines and cosines at the four indices j, by plain 16-byte reads of their
// pairs (this processor family's gathers stall the steps that wait on them).
QTI_AVX2 inline void qti_table_pairs4(__m128i j, __m256d* sine, __m256d* cosine)
{
    // The doubles' places of the pairs, 2 j, taken out as unsigned words: they then index
    // the table as they stand, with no widening or shift of their own (j is clamped).
    const __m128i place = _mm_add_epi32(j, j);
    const double* t = &kQtiTrigPairs.at[0].sine;
    const uint32_t p0 = uint32_t(_mm_cvtsi128_si32(place)), p1 = uint32_t(_mm_extract_epi32(place, 1));
    const uint32_t p2 = uint32_t(_mm_extract_epi32(place, 2)), p3 = uint32_t(_mm_extract_epi32(place, 3));
    // Lanes: sine 0, cosine 0, sine 2, cosine 2; and the same of 1 and 3.
    const __m256d even = _mm256_set_m128d(_mm_load_pd(t + p2), _mm_load_pd(t + p0));
    const __m256d odd = _mm256_set_m128d(_mm_load_pd(t + p3), _mm_load_pd(t + p1));
    *sine = _mm256_unpacklo_pd(even, odd);
    *cosine = _mm256_unpackhi_pd(even, odd);
}

// The table's angles, j x its step: the one multiplication the table was made with.
QTI_AVX2 inline __m256d qti_table_angle4(__m128i j)
{
    return _mm256_mul_pd(_mm256_cvtepi32_pd(j), _mm256_set1_pd(kQtiTrigStep));
}

// The table entries nearest to the angles x of n fours: their indices, sines and cosines.
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_table_near4n(const __m256d* x, __m128i* j, __m256d* ts,
                                                                     __m256d* tc)
{
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) j[m] = qti_trig_index4(x[m]);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) qti_table_pairs4(j[m], &ts[m], &tc[m]);
}

// qti_sin_cos_near4 of n fours side by side, stage by stage: the fours' chains then
// overlap in the processor where a four's whole chain at a time would keep it waiting.
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_sin_cos_near4n(const __m256d* x, __m256d* sine, __m256d* cosine)
{
    __m128i j[n];
    __m256d ts[n], tc[n], e[n], e2[n], se[n], ce[n];
    const __m256d one = _mm256_set1_pd(1.0);
    qti_table_near4n<n>(x, j, ts, tc);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        e[m] = _mm256_sub_pd(x[m], qti_table_angle4(j[m]));
        e2[m] = _mm256_mul_pd(e[m], e[m]);
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        se[m] = _mm256_sub_pd(_mm256_set1_pd(1.0 / 120.0), _mm256_mul_pd(e2[m], _mm256_set1_pd(1.0 / 5040.0)));
        ce[m] = _mm256_sub_pd(_mm256_set1_pd(1.0 / 720.0), _mm256_mul_pd(e2[m], _mm256_set1_pd(1.0 / 40320.0)));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        se[m] = _mm256_sub_pd(_mm256_set1_pd(1.0 / 6.0), _mm256_mul_pd(e2[m], se[m]));
        ce[m] = _mm256_sub_pd(_mm256_set1_pd(1.0 / 24.0), _mm256_mul_pd(e2[m], ce[m]));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        se[m] = _mm256_mul_pd(e[m], _mm256_sub_pd(one, _mm256_mul_pd(e2[m], se[m])));
        ce[m] = _mm256_sub_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(e2[m], ce[m]));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) ce[m] = _mm256_sub_pd(one, _mm256_mul_pd(e2[m], ce[m]));
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        sine[m] = _mm256_add_pd(_mm256_mul_pd(ts[m], ce[m]), _mm256_mul_pd(tc[m], se[m]));
        cosine[m] = _mm256_sub_pd(_mm256_mul_pd(tc[m], ce[m]), _mm256_mul_pd(ts[m], se[m]));
    }
}

// qti_acos_near of n fours side by side, stage by stage (as qti_sin_cos_near4n).
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_acos_near4n(const __m256d* c, const __m256d* sine, __m256d* angle)
{
    __m256d x[n], poly[n], rough[n], ts[n], tc[n], s[n], s2[n], d[n];
    __m128i j[n];
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        x[m] = _mm256_andnot_pd(_mm256_set1_pd(-0.0), c[m]);
        poly[m] = _mm256_sub_pd(_mm256_set1_pd(0.0742610), _mm256_mul_pd(x[m], _mm256_set1_pd(0.0187293)));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        poly[m] = _mm256_sub_pd(_mm256_set1_pd(0.2121144), _mm256_mul_pd(x[m], poly[m]));
        rough[m] = _mm256_cvtps_pd(_mm_sqrt_ps(_mm256_cvtpd_ps(_mm256_sub_pd(_mm256_set1_pd(1.0), x[m]))));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        poly[m] = _mm256_sub_pd(_mm256_set1_pd(1.5707288), _mm256_mul_pd(x[m], poly[m]));
        rough[m] = _mm256_mul_pd(rough[m], poly[m]);
        const __m256d negative = _mm256_cmp_pd(c[m], _mm256_setzero_pd(), _CMP_LT_OQ);
        rough[m] = _mm256_blendv_pd(rough[m], _mm256_sub_pd(_mm256_set1_pd(kQtiPi), rough[m]), negative);
    }
    qti_table_near4n<n>(rough, j, ts, tc);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        s[m] = _mm256_sub_pd(_mm256_mul_pd(sine[m], tc[m]), _mm256_mul_pd(c[m], ts[m]));
        s2[m] = _mm256_mul_pd(s[m], s[m]);
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m)
        d[m] = _mm256_add_pd(_mm256_set1_pd(5.0 / 112.0), _mm256_mul_pd(s2[m], _mm256_set1_pd(35.0 / 1152.0)));
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) d[m] = _mm256_add_pd(_mm256_set1_pd(3.0 / 40.0), _mm256_mul_pd(s2[m], d[m]));
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) d[m] = _mm256_add_pd(_mm256_set1_pd(1.0 / 6.0), _mm256_mul_pd(s2[m], d[m]));
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m)
        d[m] = _mm256_mul_pd(s[m], _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(s2[m], d[m])));
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) angle[m] = _mm256_add_pd(qti_table_angle4(j[m]), d[m]);
}

QTI_AVX2 inline void qti_sin_cos_near4(__m256d x, __m256d* sine, __m256d* cosine)
{
    qti_sin_cos_near4n<1>(&x, sine, cosine);
}

QTI_AVX2 inline __m256d qti_acos_near4(__m256d c, __m256d sine)
{
    __m256d angle;
    qti_acos_near4n<1>(&c, &sine, &angle);
    return angle;
}

// float(a wa + b wb) for four lanes of one component.
QTI_AVX2 inline __m128 qti_blend4(const float* a, __m256d wa, const float* b, __m256d wb)
{
    return _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(a)), wa),
                                         _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(b)), wb)));
}

QTI_AVX2 inline void qti_blend_store4(const float* const* a, const float* const* b, int i,
                                      __m256d wa, __m256d wb, quaternion* const* out)
{
    alignas(16) float c[4][4];
    for (int k = 0; k < 4; ++k) _mm_store_ps(c[k], qti_blend4(a[k] + i, wa, b[k] + i, wb));
    for (int l = 0; l < 4; ++l) *out[i + l] = quaternion{c[0][l], {c[1][l], c[2][l], c[3][l]}};
}

// The slerp weights (sin θ cos φ − cos θ sin φ) / sin θ and sin φ / sin θ, then the blend.
QTI_AVX2 inline void qti_slerp_store4(const float* const* a, const float* const* b, int i, __m256d sine,
                                      __m256d cosine, __m256d sp, __m256d cp, quaternion* const* out)
{
    const __m256d inverse = _mm256_div_pd(_mm256_set1_pd(1.0), sine);
    const __m256d wa = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(sine, cp), _mm256_mul_pd(cosine, sp)), inverse);
    const __m256d wb = _mm256_mul_pd(sp, inverse);
    qti_blend_store4(a, b, i, wa, wb, out);
}

QTI_AVX2 int qti_make4(qti_make_lanes& m)
{
    const float* a[4] = {m.a[0], m.a[1], m.a[2], m.a[3]};
    const float* b[4] = {m.b[0], m.b[1], m.b[2], m.b[3]};
    int i = 0;
    for (; i + 4 <= m.count; i += 4) {
        __m256d sp, cp;
        qti_sin_cos_near4(_mm256_cvtps_pd(_mm_loadu_ps(m.phi + i)), &sp, &cp);
        const __m256d sine = _mm256_loadu_pd(m.sine + i);
        const __m256d cosine = _mm256_loadu_pd(m.cosine + i);
        qti_slerp_store4(a, b, i, sine, cosine, sp, cp, m.out);
    }
    return i;
}

QTI_AVX2 int qti_blend_slerp4(qti_blend_lanes& n)
{
    const float* a[4] = {n.a[0], n.a[1], n.a[2], n.a[3]};
    const float* b[4] = {n.b[0], n.b[1], n.b[2], n.b[3]};
    int i = 0;
    for (; i + 4 <= n.count; i += 4) {
        __m256d cosine = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(a[0] + i)), _mm256_cvtps_pd(_mm_loadu_ps(b[0] + i)));
        for (int k = 1; k < 4; ++k)
            cosine = _mm256_add_pd(cosine, _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(a[k] + i)),
                                                         _mm256_cvtps_pd(_mm_loadu_ps(b[k] + i))));
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d sine = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_sub_pd(one, cosine), _mm256_add_pd(one, cosine)));
        const __m256d theta = qti_acos_near4(cosine, sine);
        const __m128 phi = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(n.t + i)), theta));
        __m256d sp, cp;
        qti_sin_cos_near4(_mm256_cvtps_pd(phi), &sp, &cp);
        qti_slerp_store4(a, b, i, sine, cosine, sp, cp, n.out);
    }
    return i;
}

// Blends whose quaternions lie within a thousandth of the same cosine: qt_slerp's
// straight blend, by 1 - t and t.
QTI_AVX2 int qti_blend_straight4(qti_blend_lanes& n)
{
    const float* a[4] = {n.a[0], n.a[1], n.a[2], n.a[3]};
    const float* b[4] = {n.b[0], n.b[1], n.b[2], n.b[3]};
    int i = 0;
    for (; i + 4 <= n.count; i += 4) {
        const __m256d t = _mm256_cvtps_pd(_mm_loadu_ps(n.t + i));
        qti_blend_store4(a, b, i, _mm256_sub_pd(_mm256_set1_pd(1.0), t), t, n.out);
    }
    return i;
}

#endif

void qti_make_lanes_run(qti_make_lanes& m)
{
    int done = 0;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2) done = qti_make4(m);
#endif
    for (int i = done; i < m.count; ++i) {
        qti_lazy_path l{};
        l.end = qti_lane_get<2 * kQtiLanes>(m.b, i);
        l.sine = m.sine[i];
        l.cosine = m.cosine[i];
        const quaternion first = qti_lane_get<2 * kQtiLanes>(m.a, i);
        *m.out[i] = qti_path_make(&first, l, m.phi[i]);
    }
}

void qti_blend_straight_run(qti_blend_lanes& n)
{
    int done = 0;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2) done = qti_blend_straight4(n);
#endif
    for (int i = done; i < n.count; ++i) {
        const double t = double(n.t[i]);
        *n.out[i] = qti_blend(qti_lane_get<kQtiLanes>(n.a, i), 1.0 - t, qti_lane_get<kQtiLanes>(n.b, i), t);
    }
}

void qti_blend_lanes_run(qti_blend_lanes& n)
{
    int done = 0;
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2) done = qti_blend_slerp4(n);
#endif
    for (int i = done; i < n.count; ++i)
        qti_blend_slerp(qti_lane_get<kQtiLanes>(n.a, i), qti_lane_get<kQtiLanes>(n.b, i), n.t[i], n.out[i]);
}

}  // namespace

void qts_interpolate_tracks(QTS_INTERP_DATA_TYPE* tracks, int32_t n, quaternion* out, int32_t step)
{
    qti_make_lanes make;
    qti_blend_lanes blend, straight;
    quaternion* path[kQtiLanes];
    quaternion* controls[kQtiLanes];
    int track[kQtiLanes];
    for (int32_t first = 0; first < n; first += kQtiLanes) {
        const int count = int(n - first < kQtiLanes ? n - first : kQtiLanes);
        make.count = 0;
        int active = 0;
        for (int i = 0; i < count; ++i) {
            QTS_INTERP_DATA_TYPE* s = &tracks[first + i];
            const int32_t steps = s->steps;
            if (s->constant || step <= 0) {
                out[first + i] = qts_key_get(s, kQtsStart);
                continue;
            }
            if (step >= steps) {
                out[first + i] = qts_key_get(s, kQtsEnd);
                continue;
            }
            const bool lazy = s->spare != 0;
            path[active] = qti_path_request(s->path, steps, step, lazy, &make);
            controls[active] = qti_path_request(s->control_path, steps, step, lazy, &make);
            track[active++] = i;
        }
        qti_make_lanes_run(make);
        blend.count = 0;
        straight.count = 0;
        for (int k = 0; k < active; ++k) {
            QTS_INTERP_DATA_TYPE* s = &tracks[first + track[k]];
            const quaternion qa = *path[k], qb = *controls[k];
            quaternion* o = &out[first + track[k]];
            const float t = s->blend;
            // The blends the general slerp takes whole, as qti_blend_slerp hands them on.
            const double cosine = qti_dot(qa, qb);
            if (t == 0.0f || std::fabs(cosine + 1.0) < 0.001) {
                qti_blend_slerp(qa, qb, t, o);
                continue;
            }
            qti_blend_lanes& lanes = std::fabs(cosine - 1.0) < 0.001 ? straight : blend;
            const int i = lanes.count++;
            qti_lane_put(lanes.a, i, qa);
            qti_lane_put(lanes.b, i, qb);
            lanes.t[i] = t;
            lanes.out[i] = o;
        }
        qti_blend_lanes_run(blend);
        qti_blend_straight_run(straight);
    }
}

void qt_twist_independant_interp(quaternion* a, quaternion* b, coord3* axis, float t,
                                 quaternion* out)
{
    if (std::fabs(double(t)) <= QT_TOLERANCE) {
        *out = *a;
        return;
    }
    if (std::fabs(double(t) - 1.0) <= QT_TOLERANCE) {
        *out = *b;
        return;
    }
    quaternion from = *a, to = *b;
    coord3 along = *axis;
    quaternion d, twist, swing;
    qt_diff(&d, &from, &to);
    qt_twist(&twist, &swing, &d, &along);
    qt_normalize(&swing);
    qt_normalize(&twist);
    quaternion identity{1.0f, {0.0f, 0.0f, 0.0f}};
    quaternion s, w, partial;
    qt_slerp1(&identity, &swing, t, &s);
    qt_slerp1(&identity, &twist, t, &w);
    qt_multiply(&partial, &from, &s);
    qt_multiply(out, &partial, &w);
}

void qt_interp_test_reset()
{
    mm_pointer_dispose(reinterpret_cast<char*>(qti_pq));
    qti_pq = nullptr;
    qti_ab = nullptr;
    qti_workspace_size = 0;
}

// The kept lanes of a segment's tracks. Lane i is track i; a track the lanes do not
// step (one that does not turn, or whose paths were made whole at preparation) has
// harmless values in its lane and is listed in `odd`, stepped alone after the lanes.
struct qts_track_lanes {
    int32_t n;
    int32_t padded;   // n rounded up to eight
    int32_t steps;
    int32_t at;       // the step phi holds the path angles of; 0 for none yet
    int32_t odd_count;
    int32_t* odd;
    float* a[2][4];   // the first entry of the key path [0] and of the control path [1]
    float* b[2][4];   // their ends
    float* phi[2];
    float* delta[2];  // the angle of one step
    float* blend;
    // What the vector steps read and write, in doubles, eight lanes to a group (see
    // qti_group): one pointer and fixed offsets reach all of a group's arrays, where an
    // array apiece would keep more pointers than there are registers.
    double* groups;
};

namespace {

// A lanes group: eight lanes of each array below, one after another. For path p (the key
// path 0, the control path 1): its first entry a and its end b by component, in double
// as the vector steps compute with them (made once with the lanes rather than at every
// step); the step's entry on that path (a float, kept in double), made before the final
// blends; the arc's sine and cosine, and 1 / sine as each step would divide. Then the
// blend weight in double and the final blends' arcs: cosine, sine, and the angle at the
// blend weight (a float, kept in double).
constexpr int32_t kQtiGroupLanes = 8;
constexpr int kQtiPathA = 0, kQtiPathB = 32, kQtiPathOn = 64, kQtiPathSine = 96, kQtiPathCosine = 104,
              kQtiPathInverse = 112, kQtiPathSize = 120;
constexpr int kQtiBlend = 2 * kQtiPathSize, kQtiArcCosine = kQtiBlend + 8, kQtiArcSine = kQtiBlend + 16,
              kQtiArcPhi = kQtiBlend + 24, kQtiGroupSize = kQtiBlend + 32;
static_assert(kQtiGroupSize * sizeof(double) % 64 == 0, "groups keep the block's 64-byte boundaries");

// The group of lane i, and where lane i's values lie in it (add the array's offset).
inline double* qti_group(const qts_track_lanes* l, int32_t i)
{
    return l->groups + size_t(i / kQtiGroupLanes) * kQtiGroupSize + i % kQtiGroupLanes;
}

// Array `at` of path p (component k where it has four).
constexpr int qti_path_at(int p, int at, int k = 0)
{
    return p * kQtiPathSize + at + k * kQtiGroupLanes;
}

#if defined(__x86_64__)
// phi += delta for m floats (a whole number of eights) of both paths, eight lanes at a
// time: each lane's sum is the same single float addition.
__attribute__((target("avx2"))) void qti_angles_advance8(float* __restrict phi0, const float* __restrict delta0,
                                                         float* __restrict phi1, const float* __restrict delta1,
                                                         int32_t m)
{
#pragma GCC unroll 4
    for (int32_t i = 0; i < m; i += 8) {
        _mm256_storeu_ps(phi0 + i, _mm256_add_ps(_mm256_loadu_ps(phi0 + i), _mm256_loadu_ps(delta0 + i)));
        _mm256_storeu_ps(phi1 + i, _mm256_add_ps(_mm256_loadu_ps(phi1 + i), _mm256_loadu_ps(delta1 + i)));
    }
}
#endif

// Moves the path angles to the step: each entry's angle is the previous one's plus a
// step's, added in float one step after another as the lazy path does.
void qti_lanes_advance(qts_track_lanes* l, int32_t step)
{
    const int32_t m = l->padded;
    if (l->at == 0 || step < l->at) {
        for (int p = 0; p < 2; ++p) std::memcpy(l->phi[p], l->delta[p], size_t(m) * sizeof(float));
        l->at = 1;
    }
#if defined(__x86_64__)
    if (qt_vector_level >= QT_VECTOR_LEVEL_AVX2) {
        for (; l->at < step; ++l->at) qti_angles_advance8(l->phi[0], l->delta[0], l->phi[1], l->delta[1], m);
        return;
    }
#endif
    for (; l->at < step; ++l->at)
        for (int p = 0; p < 2; ++p) {
            // Arrays of their own in the lanes' block, a whole number of eights: the loop
            // runs four lanes at a time (each lane's sum is the same single float addition).
            float* __restrict phi = l->phi[p];
            const float* __restrict delta = l->delta[p];
            typedef float four_floats __attribute__((vector_size(16)));
            for (int32_t i = 0; i < m; i += 4) {
                four_floats x, d;
                std::memcpy(&x, phi + i, sizeof x);
                std::memcpy(&d, delta + i, sizeof d);
                x += d;
                std::memcpy(phi + i, &x, sizeof x);
            }
        }
}

inline quaternion qti_lane_quaternion(float* const* c, int32_t i)
{
    return quaternion{c[0][i], {c[1][i], c[2][i], c[3][i]}};
}

// One lane the plain way: the two path entries as qti_path_make makes them, then the
// final blend as qts_interpolate does it.
void qti_lane_step(const qts_track_lanes* l, int32_t i, quaternion* out)
{
    quaternion on[2];
    for (int p = 0; p < 2; ++p) {
        qti_lazy_path path{};
        path.end = qti_lane_quaternion(l->b[p], i);
        const double* g = qti_group(l, i);
        path.sine = g[qti_path_at(p, kQtiPathSine)];
        path.cosine = g[qti_path_at(p, kQtiPathCosine)];
        const quaternion first = qti_lane_quaternion(l->a[p], i);
        on[p] = qti_path_make(&first, path, l->phi[p][i]);
    }
    qti_blend_slerp(on[0], on[1], l->blend[i], out);
}

// The lanes of `scalar` from lane i on that the vector units left, the plain way: the
// blended quaternion (component k of lane j at c[k x stride + j]), or the lane's plain
// step where `whole` marks it, normalised and converted. Lanes past the tracks are skipped.
inline void qti_units_alone(const qts_track_lanes* l, int32_t i, unsigned scalar, unsigned whole, const float* c,
                            int stride, uq_quaternion* units)
{
    for (; scalar; scalar &= scalar - 1) {
        const int32_t j = __builtin_ctz(scalar);
        if (i + j >= l->n) continue;
        quaternion q{c[j], {c[stride + j], c[2 * stride + j], c[3 * stride + j]}};
        if (whole & (1u << j)) qti_lane_step(l, i + j, &q);
        qt_normalize(&q);
        uq_convert_float_to_unit(&units[i + j], &q);
    }
}

#if defined(__x86_64__)
#define QTI_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq")))

// The conversions in their zero-masked forms with every lane taken: the plain forms
// start from an undefined vector the compiler warns about.
QTI_AVX512 inline __m512d qti_widen8(__m256 v)
{
    return _mm512_maskz_cvtps_pd(0xff, v);
}

QTI_AVX512 inline __m256 qti_narrow8(__m512d v)
{
    return _mm512_maskz_cvtpd_ps(0xff, v);
}

QTI_AVX512 inline __m256i qti_trig_index8(__m512d x)
{
    const __m256i j = _mm512_maskz_cvttpd_epi32(0xff, 
        _mm512_add_pd(_mm512_mul_pd(x, _mm512_set1_pd(1.0 / kQtiTrigStep)), _mm512_set1_pd(0.5)));
    return _mm256_min_epi32(_mm256_max_epi32(j, _mm256_setzero_si256()), _mm256_set1_epi32(kQtiTrigLast));
}

// The table's sines and cosines at the eight indices j, by plain 16-byte reads of their
// pairs put together in two vectors and sorted out by two permutations.
QTI_AVX512 inline void qti_table_pairs8(__m256i j, __m512d* sine, __m512d* cosine)
{
    alignas(32) int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), j);
    const qti_trig_pair* t = kQtiTrigPairs.at;
    __m512d low = _mm512_setzero_pd(), high = _mm512_setzero_pd();
    low = _mm512_insertf64x2(low, _mm_load_pd(&t[index[0]].sine), 0);
    low = _mm512_insertf64x2(low, _mm_load_pd(&t[index[1]].sine), 1);
    low = _mm512_insertf64x2(low, _mm_load_pd(&t[index[2]].sine), 2);
    low = _mm512_insertf64x2(low, _mm_load_pd(&t[index[3]].sine), 3);
    high = _mm512_insertf64x2(high, _mm_load_pd(&t[index[4]].sine), 0);
    high = _mm512_insertf64x2(high, _mm_load_pd(&t[index[5]].sine), 1);
    high = _mm512_insertf64x2(high, _mm_load_pd(&t[index[6]].sine), 2);
    high = _mm512_insertf64x2(high, _mm_load_pd(&t[index[7]].sine), 3);
    // Lane 2k of the pair (low, high) is sine k, lane 2k + 1 its cosine.
    *sine = _mm512_permutex2var_pd(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high);
    *cosine = _mm512_permutex2var_pd(low, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), high);
}

// The table's angles, j x its step: the one multiplication the table was made with, so
// the very values, without a gather.
QTI_AVX512 inline __m512d qti_table_angle8(__m256i j)
{
    return _mm512_mul_pd(_mm512_maskz_cvtepi32_pd(0xff, j), _mm512_set1_pd(kQtiTrigStep));
}

// qti_sin_cos_near of n eights side by side, stage by stage: the same operations in the
// same order on each lane, the eights' chains overlapping in the processor.
template <int n>
QTI_AVX512 __attribute__((always_inline)) inline void qti_sin_cos_near8n(const __m512d* x, __m512d* sine,
                                                                         __m512d* cosine)
{
    __m256i j[n];
    __m512d ts[n], tc[n], e[n], e2[n], se[n], ce[n];
    const __m512d one = _mm512_set1_pd(1.0);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) j[m] = qti_trig_index8(x[m]);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) qti_table_pairs8(j[m], &ts[m], &tc[m]);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        e[m] = _mm512_sub_pd(x[m], qti_table_angle8(j[m]));
        e2[m] = _mm512_mul_pd(e[m], e[m]);
        se[m] = _mm512_sub_pd(_mm512_set1_pd(1.0 / 120.0), _mm512_mul_pd(e2[m], _mm512_set1_pd(1.0 / 5040.0)));
        ce[m] = _mm512_sub_pd(_mm512_set1_pd(1.0 / 720.0), _mm512_mul_pd(e2[m], _mm512_set1_pd(1.0 / 40320.0)));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        se[m] = _mm512_sub_pd(_mm512_set1_pd(1.0 / 6.0), _mm512_mul_pd(e2[m], se[m]));
        ce[m] = _mm512_sub_pd(_mm512_set1_pd(1.0 / 24.0), _mm512_mul_pd(e2[m], ce[m]));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        se[m] = _mm512_mul_pd(e[m], _mm512_sub_pd(one, _mm512_mul_pd(e2[m], se[m])));
        ce[m] = _mm512_sub_pd(_mm512_set1_pd(0.5), _mm512_mul_pd(e2[m], ce[m]));
        ce[m] = _mm512_sub_pd(one, _mm512_mul_pd(e2[m], ce[m]));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        sine[m] = _mm512_add_pd(_mm512_mul_pd(ts[m], ce[m]), _mm512_mul_pd(tc[m], se[m]));
        cosine[m] = _mm512_sub_pd(_mm512_mul_pd(tc[m], ce[m]), _mm512_mul_pd(ts[m], se[m]));
    }
}

QTI_AVX512 inline void qti_sin_cos_near8(__m512d x, __m512d* sine, __m512d* cosine)
{
    qti_sin_cos_near8n<1>(&x, sine, cosine);
}

// qti_acos_near of n eights side by side, stage by stage.
template <int n>
QTI_AVX512 __attribute__((always_inline)) inline void qti_acos_near8n(const __m512d* c, const __m512d* sine,
                                                                      __m512d* angle)
{
    __m512d x[n], poly[n], rough[n], ts[n], tc[n], s[n], s2[n], d[n];
    __m256i j[n];
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        x[m] = _mm512_abs_pd(c[m]);
        poly[m] = _mm512_sub_pd(_mm512_set1_pd(0.0742610), _mm512_mul_pd(x[m], _mm512_set1_pd(0.0187293)));
        poly[m] = _mm512_sub_pd(_mm512_set1_pd(0.2121144), _mm512_mul_pd(x[m], poly[m]));
        poly[m] = _mm512_sub_pd(_mm512_set1_pd(1.5707288), _mm512_mul_pd(x[m], poly[m]));
        const __m256 root = _mm256_sqrt_ps(qti_narrow8(_mm512_sub_pd(_mm512_set1_pd(1.0), x[m])));
        rough[m] = _mm512_mul_pd(qti_widen8(root), poly[m]);
        const __mmask8 negative = _mm512_cmp_pd_mask(c[m], _mm512_setzero_pd(), _CMP_LT_OQ);
        rough[m] = _mm512_mask_sub_pd(rough[m], negative, _mm512_set1_pd(kQtiPi), rough[m]);
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) j[m] = qti_trig_index8(rough[m]);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) qti_table_pairs8(j[m], &ts[m], &tc[m]);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        s[m] = _mm512_sub_pd(_mm512_mul_pd(sine[m], tc[m]), _mm512_mul_pd(c[m], ts[m]));
        s2[m] = _mm512_mul_pd(s[m], s[m]);
        d[m] = _mm512_add_pd(_mm512_set1_pd(5.0 / 112.0), _mm512_mul_pd(s2[m], _mm512_set1_pd(35.0 / 1152.0)));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        d[m] = _mm512_add_pd(_mm512_set1_pd(3.0 / 40.0), _mm512_mul_pd(s2[m], d[m]));
        d[m] = _mm512_add_pd(_mm512_set1_pd(1.0 / 6.0), _mm512_mul_pd(s2[m], d[m]));
    }
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        d[m] = _mm512_mul_pd(s[m], _mm512_add_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(s2[m], d[m])));
        angle[m] = _mm512_add_pd(qti_table_angle8(j[m]), d[m]);
    }
}

// float(a wa + b wb) per component.
QTI_AVX512 inline void qti_blend8(const __m512d* a, __m512d wa, const __m512d* b, __m512d wb, __m256* r)
{
    for (int k = 0; k < 4; ++k)
        r[k] = qti_narrow8(_mm512_add_pd(_mm512_mul_pd(a[k], wa), _mm512_mul_pd(b[k], wb)));
}

// The lanes eight at a time, the lanes whose final blend the general slerp takes whole
// (no blend weight, or opposite path entries) left to the plain step.
// The units of eight float quaternions given by component, as qt_normalize and then
// uq_convert_float_to_unit make them: the same operations in the same order on each lane.
// Answers the lanes whose scaled components lie past 32 bits (or are not numbers), which
// are left to the scalar steps.
QTI_AVX512 __mmask8 qti_units8(__m256* c, uq_quaternion* out)
{
    const __m256 square = _mm256_add_ps(_mm256_mul_ps(c[0], c[0]),
                                        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c[1], c[1]), _mm256_mul_ps(c[2], c[2])),
                                                      _mm256_mul_ps(c[3], c[3])));
    const __m512d n = qti_widen8(square);
    const __m512d tolerance = _mm512_set1_pd(QT_TOLERANCE);
    const __mmask8 scale = _mm512_cmp_pd_mask(_mm512_abs_pd(n), tolerance, _CMP_GT_OQ) &
                           _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(n, _mm512_set1_pd(1.0))), tolerance, _CMP_GT_OQ);
    // Blends of unit quaternions are nearly always within the tolerance of length 1: the
    // root and the divisions are then skipped.
    if (scale) {
        const __m512d length = _mm512_maskz_sqrt_pd(0xff, n);
        for (int k = 0; k < 4; ++k)
            c[k] = _mm256_mask_mov_ps(c[k], scale, qti_narrow8(_mm512_div_pd(qti_widen8(c[k]), length)));
    }
    const __m256 one = _mm256_set1_ps(1.0f);
    const __mmask8 whole = _mm256_cmp_ps_mask(c[0], one, _CMP_GE_OQ) |
                           _mm256_cmp_ps_mask(c[0], _mm256_set1_ps(-1.0f), _CMP_LE_OQ);
    c[0] = _mm256_mask_mov_ps(c[0], whole, one);
    for (int k = 1; k < 4; ++k) c[k] = _mm256_maskz_mov_ps(__mmask8(~whole), c[k]);
    const __m256 factor = _mm256_set1_ps(fr_1_float), limit = _mm256_set1_ps(2147483648.0f);
    __mmask8 fits = 0xff;
    __m128i u[4];
    for (int k = 0; k < 4; ++k) {
        const __m256 scaled = _mm256_mul_ps(c[k], factor);
        fits &= _mm256_cmp_ps_mask(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), scaled), limit, _CMP_LT_OQ);
        u[k] = _mm256_cvtepi32_epi16(_mm256_cvttps_epi32(scaled));
    }
    const __m128i wx_low = _mm_unpacklo_epi16(u[0], u[1]), wx_high = _mm_unpackhi_epi16(u[0], u[1]);
    const __m128i yz_low = _mm_unpacklo_epi16(u[2], u[3]), yz_high = _mm_unpackhi_epi16(u[2], u[3]);
    const __m128i joints[4] = {_mm_unpacklo_epi32(wx_low, yz_low), _mm_unpackhi_epi32(wx_low, yz_low),
                               _mm_unpacklo_epi32(wx_high, yz_high), _mm_unpackhi_epi32(wx_high, yz_high)};
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), joints[k]);
    return __mmask8(~fits);
}

QTI_AVX512 void qti_lanes_step8(qts_track_lanes* l, quaternion* out, uq_quaternion* units)
{
    const __m512d one = _mm512_set1_pd(1.0);
    const int32_t padded = l->padded;
    double* const groups = l->groups;
    const float* const path_phi[2] = {l->phi[0], l->phi[1]};
    // The path entries first, in a loop of their own: its rounds do not wait on one
    // another, and the final blends' long chains then start from memory.
    // Both paths of a group side by side.
    for (int32_t i = 0; i < padded; i += 8) {
        double* g = groups + size_t(i / kQtiGroupLanes) * kQtiGroupSize;
        __m512d x[2], path_sp[2], path_cp[2];
#pragma GCC unroll 2
        for (int p = 0; p < 2; ++p) x[p] = qti_widen8(_mm256_loadu_ps(path_phi[p] + i));
        qti_sin_cos_near8n<2>(x, path_sp, path_cp);
#pragma GCC unroll 2
        for (int p = 0; p < 2; ++p) {
            const __m512d sp = path_sp[p], cp = path_cp[p];
            const __m512d sine = _mm512_load_pd(g + qti_path_at(p, kQtiPathSine));
            const __m512d cosine = _mm512_load_pd(g + qti_path_at(p, kQtiPathCosine));
            const __m512d inverse = _mm512_load_pd(g + qti_path_at(p, kQtiPathInverse));
            const __m512d wa = _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(sine, cp), _mm512_mul_pd(cosine, sp)), inverse);
            const __m512d wb = _mm512_mul_pd(sp, inverse);
            // float(a wa + b wb) per component, kept in double.
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const __m512d a = _mm512_load_pd(g + qti_path_at(p, kQtiPathA, k));
                const __m512d b = _mm512_load_pd(g + qti_path_at(p, kQtiPathB, k));
                _mm512_store_pd(g + qti_path_at(p, kQtiPathOn, k),
                                 qti_widen8(qti_narrow8(_mm512_add_pd(_mm512_mul_pd(a, wa), _mm512_mul_pd(b, wb)))));
            }
        }
    }
    // The final arcs of two groups side by side (padded is a whole number of groups).
    for (int32_t i = 0; i < padded; i += 16) {
        const int groups_now = i + 16 <= padded ? 2 : 1;
        __m512d cosine[2], sine[2], theta[2];
#pragma GCC unroll 2
        for (int m = 0; m < 2; ++m) {
            const double* g = groups + size_t(i / kQtiGroupLanes + (m < groups_now ? m : 0)) * kQtiGroupSize;
            __m512d on[2][4];
#pragma GCC unroll 8
            for (int q = 0; q < 8; ++q) on[q / 4][q % 4] = _mm512_load_pd(g + qti_path_at(q / 4, kQtiPathOn, q % 4));
            cosine[m] = _mm512_mul_pd(on[0][0], on[1][0]);
            for (int k = 1; k < 4; ++k) cosine[m] = _mm512_add_pd(cosine[m], _mm512_mul_pd(on[0][k], on[1][k]));
            sine[m] = _mm512_maskz_sqrt_pd(0xff, _mm512_mul_pd(_mm512_sub_pd(one, cosine[m]), _mm512_add_pd(one, cosine[m])));
        }
        qti_acos_near8n<2>(cosine, sine, theta);
        // A lone last group's arcs were made twice; its own are stored once.
        for (int m = 0; m < groups_now; ++m) {
            double* g = groups + size_t(i / kQtiGroupLanes + m) * kQtiGroupSize;
            const __m512d t = _mm512_load_pd(g + kQtiBlend);
            _mm512_store_pd(g + kQtiArcCosine, cosine[m]);
            _mm512_store_pd(g + kQtiArcSine, sine[m]);
            _mm512_store_pd(g + kQtiArcPhi, qti_widen8(qti_narrow8(_mm512_mul_pd(t, theta[m]))));
        }
    }
    for (int32_t i = 0; i < padded; i += 8) {
        const double* g = groups + size_t(i / kQtiGroupLanes) * kQtiGroupSize;
        __m512d on[2][4];
#pragma GCC unroll 8
        for (int m = 0; m < 8; ++m) on[m / 4][m % 4] = _mm512_load_pd(g + qti_path_at(m / 4, kQtiPathOn, m % 4));
        const __m512d cosine = _mm512_load_pd(g + kQtiArcCosine);
        const __m512d sine = _mm512_load_pd(g + kQtiArcSine);
        const __m512d phi = _mm512_load_pd(g + kQtiArcPhi);
        const __m512d t = _mm512_load_pd(g + kQtiBlend);
        const __mmask8 whole = _mm512_cmp_pd_mask(t, _mm512_setzero_pd(), _CMP_EQ_OQ) |
                               _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_add_pd(cosine, one)), _mm512_set1_pd(0.001),
                                                  _CMP_LT_OQ);
        const __mmask8 straight = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(cosine, one)),
                                                     _mm512_set1_pd(0.001), _CMP_LT_OQ);
        __m512d sp, cp;
        qti_sin_cos_near8(phi, &sp, &cp);
        const __m512d inverse = _mm512_div_pd(one, sine);
        __m512d wa = _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(sine, cp), _mm512_mul_pd(cosine, sp)), inverse);
        __m512d wb = _mm512_mul_pd(sp, inverse);
        wa = _mm512_mask_mov_pd(wa, straight, _mm512_sub_pd(one, t));
        wb = _mm512_mask_mov_pd(wb, straight, t);
        __m256 r[4];
        qti_blend8(on[0], wa, on[1], wb, r);
        const int32_t count = l->n - i < 8 ? l->n - i : 8;
        if (units) {
            alignas(32) float c[4][8];
            for (int k = 0; k < 4; ++k) _mm256_store_ps(c[k], r[k]);
            // Eight whole lanes (all but the last eight of a dancer whose joints are not a
            // multiple of eight) go straight to the output.
            alignas(16) uq_quaternion u[8];
            unsigned scalar = qti_units8(r, count == 8 ? units + i : u) | whole;
            if (count < 8) std::memcpy(units + i, u, size_t(count) * sizeof(uq_quaternion));
            qti_units_alone(l, i, scalar, whole, c[0], int(sizeof c[0] / sizeof c[0][0]), units);
            continue;
        }
        // Four quaternions of four components: the lanes' components in turn.
        const __m512 wx = _mm512_insertf32x8(_mm512_castps256_ps512(r[0]), r[1], 1);
        const __m512 yz = _mm512_insertf32x8(_mm512_castps256_ps512(r[2]), r[3], 1);
        // Word 4j + k of the output is component k of lane j.
        const __m512i low = _mm512_setr_epi32(0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27);
        const __m512i high = _mm512_setr_epi32(4, 12, 20, 28, 5, 13, 21, 29, 6, 14, 22, 30, 7, 15, 23, 31);
        float* o = &out[i].w;
        if (count == 8) {
            _mm512_storeu_ps(o, _mm512_permutex2var_ps(wx, low, yz));
            _mm512_storeu_ps(o + 16, _mm512_permutex2var_ps(wx, high, yz));
        } else {
            alignas(64) float q[32];
            _mm512_store_ps(q, _mm512_permutex2var_ps(wx, low, yz));
            _mm512_store_ps(q + 16, _mm512_permutex2var_ps(wx, high, yz));
            std::memcpy(o, q, size_t(count) * sizeof(quaternion));
        }
        for (unsigned m = whole; m; m &= m - 1) {
            const int32_t k = i + __builtin_ctz(m);
            if (k < l->n) qti_lane_step(l, k, &out[k]);
        }
    }
}
#undef QTI_AVX512

// qt_normalize, then uq_convert_float_to_unit, of four float quaternions given by
// component: the same operations in the same order on each lane. Answers the lanes
// whose scaled components lie past 32 bits (or are not numbers), left to the scalar steps.
QTI_AVX2 __attribute__((always_inline)) inline unsigned qti_units4(__m128* c, uq_quaternion* out)
{
    const __m128 square = _mm_add_ps(_mm_mul_ps(c[0], c[0]),
                                     _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[1], c[1]), _mm_mul_ps(c[2], c[2])),
                                                _mm_mul_ps(c[3], c[3])));
    const __m256d n = _mm256_cvtps_pd(square);
    const __m256d sign = _mm256_set1_pd(-0.0), tolerance = _mm256_set1_pd(QT_TOLERANCE);
    const __m256d scale = _mm256_and_pd(
        _mm256_cmp_pd(_mm256_andnot_pd(sign, n), tolerance, _CMP_GT_OQ),
        _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(n, _mm256_set1_pd(1.0))), tolerance, _CMP_GT_OQ));
    // Blends of keys stored in 16-bit units lie off length 1 by about the tolerance, so
    // about a lane in five scales: the root and the divisions are skipped for the fours
    // that need none (made for every four, they cost more than the branch's misses).
    if (!_mm256_testz_pd(scale, scale)) {
        const __m256d length = _mm256_sqrt_pd(n);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m256d d = _mm256_cvtps_pd(c[k]);
            c[k] = _mm256_cvtpd_ps(_mm256_blendv_pd(d, _mm256_div_pd(d, length), scale));
        }
    }
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 whole = _mm_or_ps(_mm_cmpge_ps(c[0], one), _mm_cmple_ps(c[0], _mm_set1_ps(-1.0f)));
    c[0] = _mm_blendv_ps(c[0], one, whole);
#pragma GCC unroll 4
    for (int k = 1; k < 4; ++k) c[k] = _mm_andnot_ps(whole, c[k]);
    const __m128 factor = _mm_set1_ps(fr_1_float);
    // A truncation past 32 bits (or of a value that is not a number) gives the one pattern
    // INT32_MIN, which a value that fits gives only for -2^31 itself, past 32 bits too.
    const __m128i out_of_range = _mm_set1_epi32(INT32_MIN);
    __m128i past = _mm_setzero_si128();
    __m128i u[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        u[k] = _mm_cvttps_epi32(_mm_mul_ps(c[k], factor));
        past = _mm_or_si128(past, _mm_cmpeq_epi32(u[k], out_of_range));
    }
    // Each lane's four components cut to 16 bits, side by side. The components of a lane
    // that fits are at most about 1 by now (scaled to length 1, or left within the
    // tolerance of length 1 or 0): their truncations fit 16 bits, which the saturating
    // packs keep as they are.
    const __m128i wx = _mm_packs_epi32(u[0], u[1]);
    const __m128i yz = _mm_packs_epi32(u[2], u[3]);
    const __m128i pairs_wx = _mm_unpacklo_epi16(wx, _mm_srli_si128(wx, 8));
    const __m128i pairs_yz = _mm_unpacklo_epi16(yz, _mm_srli_si128(yz, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(pairs_wx, pairs_yz));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi32(pairs_wx, pairs_yz));
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(past)));
}

// The final blend of the four lanes from i of qti_lanes_step4: the blended quaternions by
// component in r, and in *whole the lanes the general slerp takes whole.
// The final blends of n fours of a group g (four m from lane 4 m of it), side by side:
// the blended quaternions by component in r[m], and in whole[m] the lanes the general
// slerp takes whole.
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_final_blend4n(const double* g, __m128 (*r)[4], unsigned* whole)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d sign = _mm256_set1_pd(-0.0), near = _mm256_set1_pd(0.001);
    __m256d phi[n], sp[n], cp[n];
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) phi[m] = _mm256_load_pd(g + 4 * m + kQtiArcPhi);
    qti_sin_cos_near4n<n>(phi, sp, cp);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        const double* h = g + 4 * m;
        const __m256d cosine = _mm256_load_pd(h + kQtiArcCosine);
        const __m256d sine = _mm256_load_pd(h + kQtiArcSine);
        const __m256d t = _mm256_load_pd(h + kQtiBlend);
        whole[m] = unsigned(_mm256_movemask_pd(_mm256_or_pd(
            _mm256_cmp_pd(t, _mm256_setzero_pd(), _CMP_EQ_OQ),
            _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_add_pd(cosine, one)), near, _CMP_LT_OQ))));
        const __m256d straight = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(cosine, one)), near, _CMP_LT_OQ);
        const __m256d inverse = _mm256_div_pd(one, sine);
        __m256d wa = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(sine, cp[m]), _mm256_mul_pd(cosine, sp[m])), inverse);
        __m256d wb = _mm256_mul_pd(sp[m], inverse);
        wa = _mm256_blendv_pd(wa, _mm256_sub_pd(one, t), straight);
        wb = _mm256_blendv_pd(wb, t, straight);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            r[m][k] = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(h + qti_path_at(0, kQtiPathOn, k)), wa),
                                                    _mm256_mul_pd(_mm256_load_pd(h + qti_path_at(1, kQtiPathOn, k)), wb)));
    }
}

// The four blended lanes from i into the output: units, or float quaternions; the lanes
// the vector steps leave go the plain way.
QTI_AVX2 __attribute__((always_inline)) inline void qti_final_store4(const qts_track_lanes* l, int32_t i, __m128* r,
                                                                     unsigned whole, quaternion* out,
                                                                     uq_quaternion* units)
{
    const int32_t count = l->n - i < 4 ? l->n - i : 4;
    if (units) {
        // The blends as they were, for lanes the vector conversion leaves (rare: put
        // in memory only then).
        const __m128 blended[4] = {r[0], r[1], r[2], r[3]};
        // Four whole lanes go straight to the output; the last four of a dancer whose
        // joints are not a multiple of four through a copy.
        alignas(16) uq_quaternion u[4];
        unsigned scalar = qti_units4(r, count == 4 ? units + i : u) | whole;
        if (count < 4) std::memcpy(units + i, u, size_t(count) * sizeof(uq_quaternion));
        if (scalar) {
            alignas(16) float c[4][4];
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) _mm_store_ps(c[k], blended[k]);
            qti_units_alone(l, i, scalar, whole, c[0], int(sizeof c[0] / sizeof c[0][0]), units);
        }
        return;
    }
    __m128 w = r[0], x = r[1], y = r[2], z = r[3];
    _MM_TRANSPOSE4_PS(w, x, y, z);
    const __m128 lanes[4] = {w, x, y, z};
    for (int32_t j = 0; j < count; ++j) _mm_storeu_ps(&out[i + j].w, lanes[j]);
    for (unsigned m = whole; m; m &= m - 1) {
        const int32_t k = i + __builtin_ctz(m);
        if (k < l->n) qti_lane_step(l, k, &out[k]);
    }
}

// The final arcs of n fours from group g0 on (four m from lane 4 m on, the groups being
// one after another), side by side: the cosine and sine of the arc between the path
// entries, and the angle at the blend weight.
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_final_arcs4n(double* g0)
{
    auto at = [g0](int m) { return g0 + (m / 2) * kQtiGroupSize + 4 * (m % 2); };
    const __m256d one = _mm256_set1_pd(1.0);
    __m256d cosine[n], sine[n], theta[n];
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        const double* h = at(m);
        cosine[m] = _mm256_mul_pd(_mm256_load_pd(h + qti_path_at(0, kQtiPathOn, 0)),
                                  _mm256_load_pd(h + qti_path_at(1, kQtiPathOn, 0)));
#pragma GCC unroll 4
        for (int k = 1; k < 4; ++k)
            cosine[m] = _mm256_add_pd(cosine[m], _mm256_mul_pd(_mm256_load_pd(h + qti_path_at(0, kQtiPathOn, k)),
                                                               _mm256_load_pd(h + qti_path_at(1, kQtiPathOn, k))));
        sine[m] = _mm256_sqrt_pd(_mm256_mul_pd(_mm256_sub_pd(one, cosine[m]), _mm256_add_pd(one, cosine[m])));
    }
    qti_acos_near4n<n>(cosine, sine, theta);
#pragma GCC unroll 4
    for (int m = 0; m < n; ++m) {
        double* h = at(m);
        _mm256_store_pd(h + kQtiArcCosine, cosine[m]);
        _mm256_store_pd(h + kQtiArcSine, sine[m]);
        _mm256_store_pd(h + kQtiArcPhi, _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(_mm256_load_pd(h + kQtiBlend), theta[m]))));
    }
}

// The path entries of n fours of a group g from lane e on: four r is the four from e +
// 4 (r / 2) on path r % 2.
template <int n>
QTI_AVX2 __attribute__((always_inline)) inline void qti_path_entries4n(double* g, const float* const* path_phi, int32_t e)
{
    __m256d x[n], sp[n], cp[n];
#pragma GCC unroll 4
    for (int r = 0; r < n; ++r) x[r] = _mm256_cvtps_pd(_mm_load_ps(path_phi[r & 1] + e + 4 * (r >> 1)));
    qti_sin_cos_near4n<n>(x, sp, cp);
#pragma GCC unroll 4
    for (int r = 0; r < n; ++r) {
        const int p = r & 1;
        double* h = g + 4 * (r >> 1);
        const __m256d sine = _mm256_load_pd(h + qti_path_at(p, kQtiPathSine));
        const __m256d cosine = _mm256_load_pd(h + qti_path_at(p, kQtiPathCosine));
        const __m256d inverse = _mm256_load_pd(h + qti_path_at(p, kQtiPathInverse));
        const __m256d wa = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(sine, cp[r]), _mm256_mul_pd(cosine, sp[r])), inverse);
        const __m256d wb = _mm256_mul_pd(sp[r], inverse);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m256d a = _mm256_load_pd(h + qti_path_at(p, kQtiPathA, k));
            const __m256d b = _mm256_load_pd(h + qti_path_at(p, kQtiPathB, k));
            _mm256_store_pd(h + qti_path_at(p, kQtiPathOn, k),
                            _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(a, wa), _mm256_mul_pd(b, wb)))));
        }
    }
}

// The lanes four at a time in AVX2: the steps of qti_lanes_step8, the same operations in
// the same order on each lane, with the lanes whose final blend the general slerp takes
// whole left to the plain step.
QTI_AVX2 void qti_lanes_step4(qts_track_lanes* l, quaternion* out, uq_quaternion* units)
{
    double* const groups = l->groups;
    const float* const path_phi[2] = {l->phi[0], l->phi[1]};
    // Only the fours that hold a track are stepped: the final blends read no others.
    const int32_t used = (l->n + 3) & ~3;
    // A group's two fours of both paths a round, their chains side by side; the last
    // group may hold one four only.
    for (int32_t e = 0; e < used; e += 8) {
        double* g = groups + size_t(e / kQtiGroupLanes) * kQtiGroupSize;
        if (e + 8 <= used)
            qti_path_entries4n<4>(g, path_phi, e);
        else
            qti_path_entries4n<2>(g, path_phi, e);
    }
    // The final arcs of two groups' four fours side by side, then of a group's two (the
    // last group may hold one).
    int32_t a = 0;
    for (; a + 16 <= used; a += 16) qti_final_arcs4n<4>(groups + size_t(a / kQtiGroupLanes) * kQtiGroupSize);
    for (; a < used; a += 8) {
        double* g = groups + size_t(a / kQtiGroupLanes) * kQtiGroupSize;
        if (a + 8 <= used)
            qti_final_arcs4n<2>(g);
        else
            qti_final_arcs4n<1>(g);
    }
    // The final blends of the fours that hold a track, the two of a group side by side
    // where both hold one: their long chains then overlap, and only their outputs wait
    // for each other.
    int32_t i = 0;
    for (; i + 4 < l->n; i += 8) {
        const double* g = groups + size_t(i / kQtiGroupLanes) * kQtiGroupSize;
        __m128 r[2][4];
        unsigned whole[2];
        qti_final_blend4n<2>(g, r, whole);
        qti_final_store4(l, i, r[0], whole[0], out, units);
        qti_final_store4(l, i + 4, r[1], whole[1], out, units);
    }
    if (i < l->n) {
        __m128 r[1][4];
        unsigned whole[1];
        qti_final_blend4n<1>(groups + size_t(i / kQtiGroupLanes) * kQtiGroupSize, r, whole);
        qti_final_store4(l, i, r[0], whole[0], out, units);
    }
}
#undef QTI_AVX2
#endif

}  // namespace

namespace {

// One lane of a path: its first entry a, its end b, the arc's sine and cosine and the
// angle of a step; a and b also widened to double, as the four- and eight-lane steps
// read them.
inline void qti_lane_path_put(qts_track_lanes* l, int p, int32_t i, const float* a, const float* b, double sine,
                              double cosine, float delta)
{
    double* g = qti_group(l, i);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        l->a[p][k][i] = a[k];
        l->b[p][k][i] = b[k];
        g[qti_path_at(p, kQtiPathA, k)] = double(a[k]);
        g[qti_path_at(p, kQtiPathB, k)] = double(b[k]);
    }
    g[qti_path_at(p, kQtiPathSine)] = sine;
    g[qti_path_at(p, kQtiPathCosine)] = cosine;
    g[qti_path_at(p, kQtiPathInverse)] = 1.0 / sine;
    l->delta[p][i] = delta;
}

inline void qti_lane_blend_put(qts_track_lanes* l, int32_t i, float blend)
{
    l->blend[i] = blend;
    qti_group(l, i)[kQtiBlend] = double(blend);
}

// Harmless values for a lane no track steps: a half turn about x on both paths, blended
// straight (a blend weight of 0 would send the lane to the plain step).
inline void qti_lane_idle_put(qts_track_lanes* l, int32_t i)
{
    static const float kFirst[4] = {1.0f, 0.0f, 0.0f, 0.0f}, kEnd[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    for (int p = 0; p < 2; ++p) qti_lane_path_put(l, p, i, kFirst, kEnd, 1.0, 0.0, 0.0f);
    qti_lane_blend_put(l, i, 0.5f);
}

// Fills a lanes block, fresh or kept from the last segment of as many tracks, for the
// tracks. Every array a step reads before it writes is written whole here, each lane once
// (a track's values or the harmless ones), so that a kept block steps as a freshly
// cleared one would: the path angles are made from the steps at the first step, and the
// entries and final arcs are written by each step before read.
void qti_lanes_fill(qts_track_lanes* l, const QTS_INTERP_DATA_TYPE* tracks)
{
    const int32_t n = l->n, padded = l->padded;
    l->steps = n > 0 ? tracks[0].steps : 0;
    l->at = 0;
    l->odd_count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const QTS_INTERP_DATA_TYPE& s = tracks[i];
        bool lazy = !s.constant && s.spare && s.steps == l->steps && s.steps > 1;
        quaternion* paths[2] = {s.path, s.control_path};
        qti_lazy_path path[2];
        for (int p = 0; p < 2 && lazy; ++p) {
            path[p] = qti_lazy_get(paths[p], s.steps);
            // A path made whole at preparation is read from its entries; a started one has
            // its first entry only, and the cosine of its first entry and its end.
            const double cosine = path[p].cosine;
            lazy = path[p].next == 1 && !(std::fabs(cosine + 1.0) < 0.001 || std::fabs(cosine - 1.0) < 0.001);
        }
        if (!lazy) {
            l->odd[l->odd_count++] = i;
            qti_lane_idle_put(l, i);
            continue;
        }
        for (int p = 0; p < 2; ++p) {
            const quaternion a = paths[p][0], b = path[p].end;
            const float ca[4] = {a.w, a.axis.x, a.axis.y, a.axis.z}, cb[4] = {b.w, b.axis.x, b.axis.y, b.axis.z};
            qti_lane_path_put(l, p, i, ca, cb, path[p].sine, path[p].cosine, path[p].step);
        }
        qti_lane_blend_put(l, i, s.blend);
    }
    for (int32_t i = n; i < padded; ++i) qti_lane_idle_put(l, i);
}

}  // namespace

qts_track_lanes* qts_track_lanes_make(const QTS_INTERP_DATA_TYPE* tracks, int32_t n)
{
    if (n < 1) return nullptr;
    const int32_t padded = (n + 7) & ~7;
    // One block: the header, then the arrays, each on a 64-byte boundary.
    const size_t header = (sizeof(qts_track_lanes) + 63) & ~size_t(63);
    const size_t floats = (size_t(padded) * sizeof(float) + 63) & ~size_t(63);
    const size_t groups = size_t(padded / kQtiGroupLanes) * kQtiGroupSize * sizeof(double);
    const size_t ints = (size_t(n) * sizeof(int32_t) + 63) & ~size_t(63);
    const size_t size = header + 21 * floats + groups + ints + 64;
    if (size > size_t(INT32_MAX)) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    char* block = mm_pointer_create_clear_f(int32_t(size));
    if (!block) return nullptr;
    // The block's own start may lie off 64 bytes: the arrays start from the first boundary.
    char* at = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(block) + header + 63) & ~uintptr_t(63));
    qts_track_lanes* l = reinterpret_cast<qts_track_lanes*>(block);
    auto take_floats = [&at, floats] {
        float* f = reinterpret_cast<float*>(at);
        at += floats;
        return f;
    };
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 4; ++k) {
            l->a[p][k] = take_floats();
            l->b[p][k] = take_floats();
        }
        l->phi[p] = take_floats();
        l->delta[p] = take_floats();
    }
    l->blend = take_floats();
    l->groups = reinterpret_cast<double*>(at);
    at += groups;
    l->odd = reinterpret_cast<int32_t*>(at);
    l->n = n;
    l->padded = padded;
    qti_lanes_fill(l, tracks);
    return l;
}

qts_track_lanes* qts_track_lanes_remake(qts_track_lanes* lanes, const QTS_INTERP_DATA_TYPE* tracks, int32_t n)
{
    if (lanes && lanes->n == n) {
        qti_lanes_fill(lanes, tracks);
        return lanes;
    }
    qts_track_lanes_dispose(lanes);
    return qts_track_lanes_make(tracks, n);
}

namespace {

void qti_lanes_run(qts_track_lanes* l, QTS_INTERP_DATA_TYPE* tracks, quaternion* out, uq_quaternion* units,
                   int32_t step)
{
    const bool ends = step <= 0 || step >= l->steps;
    bool done = ends;
    if (!ends) qti_lanes_advance(l, step);
#if defined(__x86_64__)
    if (!done && qt_vector_level >= QT_VECTOR_LEVEL_AVX512) {
        qti_lanes_step8(l, out, units);
        done = true;
    } else if (!done && qt_vector_level == QT_VECTOR_LEVEL_AVX2) {
        qti_lanes_step4(l, out, units);
        done = true;
    }
#endif
    quaternion q;
    if (!done)
        for (int32_t i = 0; i < l->n; ++i) {
            qti_lane_step(l, i, units ? &q : &out[i]);
            if (units) {
                qt_normalize(&q);
                uq_convert_float_to_unit(&units[i], &q);
            }
        }
    const int32_t tracks_alone = ends ? l->n : l->odd_count;
    for (int32_t k = 0; k < tracks_alone; ++k) {
        const int32_t i = ends ? k : l->odd[k];
        qts_interpolate(&tracks[i], units ? &q : &out[i], step);
        if (units) {
            qt_normalize(&q);
            uq_convert_float_to_unit(&units[i], &q);
        }
    }
}

}  // namespace

void qts_track_lanes_step(qts_track_lanes* l, QTS_INTERP_DATA_TYPE* tracks, quaternion* out, int32_t step)
{
    qti_lanes_run(l, tracks, out, nullptr, step);
}

void qts_track_lanes_step_units(qts_track_lanes* l, QTS_INTERP_DATA_TYPE* tracks, uq_quaternion* out,
                                int32_t step)
{
    qti_lanes_run(l, tracks, nullptr, out, step);
}

void qts_track_lanes_dispose(qts_track_lanes* lanes)
{
    mm_pointer_dispose(reinterpret_cast<char*>(lanes));
}
