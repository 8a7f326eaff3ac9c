// The tension-continuity-bias spline (Kochanek-Bartels form with frame-count weights).
#include "ctb_spline.h"

#include <cmath>

namespace {

// Segments whose keys differ by no more than this are flat: they stay at their
// first key, and no bias is taken from a zero difference.
constexpr float kFlat = 0.0001f;

// The frame-count weight of a tangent: 2 m / (m_a + m_b), 0 for two empty segments.
float count_weight(int32_t m, int32_t m_a, int32_t m_b)
{
    // Divided by the segment's own count m, the weight is 2 / (m_a + m_b) on both sides of a key,
    // so the speed per frame matches there. Counts 30 and 10 give 1.5 on the long side and 0.5 on
    // the short one.
    int32_t sum = m_a + m_b;
    return sum == 0 ? 0.0f : float(2 * m) / float(sum);
}

float cubic_value(const float* coef, float s)
{
    return ((coef[0] * s + coef[1]) * s + coef[2]) * s + coef[3];
}

} // namespace

float ctb_bias(float p0, float p1, float p2)
{
    float before = std::fabs(p0 - p1);
    float after = std::fabs(p1 - p2);
    float sum = before + after;
    if (sum == 0.0f) return 0.0f;
    // Ranges from -1 (no change after p1) to 1 (no change before it). Keys 0, 1, 4 give 1 - 2 * 1
    // / 4 = 0.5.
    return 1.0f - 2.0f * before / sum;
}

void ctb_hermite_coef(float* coef, const float* p, const int32_t* n, float c1, float c2,
                      float t1, float t2, float b1, float b2)
{
    float d = p[2] - p[1];
    float g1 = count_weight(n[1], n[0], n[1]) * 0.5f *
               ((1 - t1) * (1 + c1) * (1 + b1) * (p[1] - p[0]) + (1 - t1) * (1 - c1) * (1 - b1) * d);
    float g2 = count_weight(n[1], n[1], n[2]) * 0.5f *
               ((1 - t2) * (1 - c2) * (1 + b2) * d + (1 - t2) * (1 + c2) * (1 - b2) * (p[3] - p[2]));
    // g1 and g2 are the slopes at p[1] and p[2]. The four coefficients add up to p[1] + d, so the
    // curve ends exactly on p[2] whatever the slopes, apart from rounding.
    coef[0] = -2 * d + g1 + g2;
    coef[1] = 3 * d - 2 * g1 - g2;
    coef[2] = g1;
    coef[3] = p[1];
}

float ctb_eval(const float* p, const int32_t* n, float s)
{
    // Written as a negated "greater than" so that a NaN difference also takes the flat path.
    if (!(std::fabs(p[2] - p[1]) > kFlat)) return p[1];
    float coef[4];
    ctb_hermite_coef(coef, p, n, 0, 0, 0, 0, ctb_bias(p[0], p[1], p[2]), ctb_bias(p[1], p[2], p[3]));
    return cubic_value(coef, s);
}

void ctb(float* out, const float* p, const int32_t* n, float c1, float c2, float t1,
         float t2, float b1, float b2)
{
    int32_t count = n[1];
    if (count < 1) return;
    float coef[4];
    ctb_hermite_coef(coef, p, n, c1, c2, t1, t2, b1, b2);
    float step = 1.0f / float(count + 1);
    // s is computed afresh from k, so rounding does not build up. Three in-betweens fall at 0.25,
    // 0.5 and 0.75.
    for (int32_t k = 1; k <= count; ++k) out[k - 1] = cubic_value(coef, float(k) * step);
}

int32_t ctb_interpolate(float* out, const float* p, int32_t count, const int32_t* n)
{
    if (count < 2) return 0;
    int32_t written = 0;
    out[written++] = p[1];
    float carried_bias = 0.0f;
    for (int32_t j = 1; j < count - 2; ++j) {
        int32_t inbetweens = n[j] > 0 ? n[j] : 0;
        if (!(std::fabs(p[j + 1] - p[j]) > kFlat)) {
            for (int32_t k = 0; k < inbetweens; ++k) out[written++] = p[j];
            // A bias of 1 is what ctb_bias gives when nothing changes before the key. It drops the
            // following difference from the tangent, so the curve leaves the flat stretch with
            // almost no slope.
            carried_bias = 1.0f;
        } else {
            float b1 = j == 1 ? ctb_bias(p[j - 1], p[j], p[j + 1]) : carried_bias;
            float b2 = ctb_bias(p[j], p[j + 1], p[j + 2]);
            ctb(out + written, p + j - 1, n + j - 1, 0, 0, 0, 0, b1, b2);
            written += inbetweens;
            // The next segment starts at this key with the same three neighbours, so its b1 would
            // come out the same.
            carried_bias = b2;
        }
        out[written++] = p[j + 1];
    }
    return written;
}
