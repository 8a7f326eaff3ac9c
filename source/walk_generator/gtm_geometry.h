// Small guarded geometry of the gait model's legs and feet, shared by its set-up and
// its stance and swing phases: a geometry that cannot close gives an edge value, never
// NaN or a division by zero.
#pragma once

#include <cmath>

#include "gtm_gait_model.h"

namespace gtm {

// a / b, or 0 when b is 0: a degenerate geometry (a zero length) reads as "no angle".
inline float ratio(double a, double b)
{
    return b == 0 ? 0.0f : float(a / b);
}

// Law of cosines: the third side opposite the angle between sides a and b.
inline float third_side(double a, double b, double angle)
{
    return m_sqrtf(float(a * a + b * b - 2 * a * b * std::cos(angle)));
}

// Law of cosines: the angle between sides a and b, opposite side c.
inline float angle_between(double a, double b, double c)
{
    return m_acosf(ratio(a * a + b * b - c * c, 2 * a * b));
}

inline float distance(float x1, float y1, float x2, float y2)
{
    float dx = x1 - x2, dy = y1 - y2;
    return m_sqrtf(dx * dx + dy * dy);
}

inline float thigh() { return body[GTM_BODY_THIGH]; }
inline float shank() { return body[GTM_BODY_SHANK]; }
// Element `index` of the body dimensions.
inline float e(int index) { return body[index]; }

} // namespace gtm
