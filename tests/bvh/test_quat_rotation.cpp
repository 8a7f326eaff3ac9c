// The plug-ins' own joint rotations against the host's: every float they give must be
// the one qt_rotatex/y/z, qt_multiply and qt_normalize give, to the bit, since the
// imported keys are compared with what earlier imports keyed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "qt_quaternion.h"
#include "qtr_quat_rotation.h"

namespace {

uint32_t bits_of(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float float_of(uint32_t b)
{
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

tvh_quaternion plugin_of(const quaternion& q)
{
    return {q.w, q.axis.x, q.axis.y, q.axis.z};
}

void expect_same_bits(const tvh_quaternion& got, const quaternion& want, const char* what, float input)
{
    const float g[4] = {got.w, got.x, got.y, got.z};
    const float w[4] = {want.w, want.axis.x, want.axis.y, want.axis.z};
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(bits_of(g[k]), bits_of(w[k])) << what << " of " << std::hexfloat << input << ", component " << k;
}

// The host's rotation about each axis, and the plug-in's.
void expect_rotations_alike(float angle)
{
    quaternion want;
    qt_rotatex(&want, angle);
    expect_same_bits(qtr_axis_rotation(0, angle), want, "x rotation", angle);
    qt_rotatey(&want, angle);
    expect_same_bits(qtr_axis_rotation(1, angle), want, "y rotation", angle);
    qt_rotatez(&want, angle);
    expect_same_bits(qtr_axis_rotation(2, angle), want, "z rotation", angle);
}

} // namespace

// A sweep over the floats of the series' range and past it (each 409th bit pattern,
// both signs: over five million angles), and the angles where a mistake would hide: both
// zeros, the smallest floats, the floats around each quarter turn (where a cosine or sine
// is nearly 0 and the reduction must be exact), the range's ends, angles far outside it,
// and half angles whose sine or cosine lies so near a midpoint between floats that the
// series hands them to the library.
TEST(QuatRotation, RotationsAboutEachAxisAreTheHostsBitForBit)
{
    for (uint32_t sign : {0u, 0x80000000u})
        for (uint32_t b = 0; b <= 0x40a00000u; b += 409) {
            const float half = float_of(b | sign);
            expect_rotations_alike(half * 2.0f);
            if (HasFatalFailure()) return;
        }
    std::vector<float> halves = {0.0f, -0.0f, float_of(1), -float_of(1), 1.0e-30f, -1.0e-30f, 1.0e-8f,
                                 float(kQtrNearLimit), -float(kQtrNearLimit), 1.0e3f, -7.5e4f, 1.0e28f, -1.0e28f};
    for (int quarter = 1; quarter <= 5; ++quarter) {
        const float q = float(quarter * 1.5707963267948966);
        for (float start : {q, -q}) {
            float v = start;
            for (int i = 0; i < 4; ++i) v = std::nextafter(v, 0.0f);
            for (int i = 0; i < 9; ++i, v = std::nextafter(v, 2.0f * start)) halves.push_back(v);
        }
    }
    for (float limit : {float(kQtrNearLimit), -float(kQtrNearLimit)}) {
        halves.push_back(std::nextafter(limit, 0.0f));
        halves.push_back(std::nextafter(limit, 2.0f * limit));
    }
    // Found by trying every float of the range: each of their sines or cosines lies
    // within 2^-48 of its size to a midpoint.
    for (float near_midpoint : {0x1p-12f, 0x1.d12edp-12f, -0x1.c4dfap-4f, 0x1.0c4d4ap+0f, -0x1.4b3ef8p+1f}) {
        double s, c;
        float settled;
        qtr_sin_cos_near(near_midpoint, &s, &c);
        EXPECT_FALSE(qtr_float_settled(s, &settled) && qtr_float_settled(c, &settled)) << near_midpoint;
        halves.push_back(near_midpoint);
    }
    for (float half : halves) {
        expect_rotations_alike(half * 2.0f);
        if (HasFatalFailure()) return;
    }
}

// Products of the rotations a motion line chains, and of awkward values: signed zeros,
// components of either sign, quaternions far from unit length.
TEST(QuatRotation, ProductsAndNormalisationsAreTheHostsBitForBit)
{
    std::mt19937 gen(57);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f), any(-1.5f, 1.5f), small(-1.0e-3f, 1.0e-3f);
    std::vector<quaternion> values;
    const float awkward[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.70710678f, 1.0e-6f};
    for (float a : awkward)
        for (float b : awkward) values.push_back({a, {b, -a, b}});
    for (int i = 0; i < 3000; ++i) {
        quaternion q;
        qt_rotatex(&q, angle(gen));
        values.push_back(q);
        qt_rotatez(&q, angle(gen));
        values.push_back(q);
        values.push_back({any(gen), {any(gen), any(gen), any(gen)}});
        values.push_back({1.0f + small(gen), {small(gen), small(gen), small(gen)}});
        values.push_back({small(gen), {small(gen), small(gen), small(gen)}});
    }
    for (size_t i = 0; i + 1 < values.size(); ++i) {
        quaternion a = values[i], b = values[i + 1], want;
        qt_multiply(&want, &a, &b);
        expect_same_bits(qtr_multiply(plugin_of(a), plugin_of(b)), want, "product", float(i));
        tvh_quaternion got = plugin_of(want);
        qt_normalize(&want);
        qtr_normalize(&got);
        expect_same_bits(got, want, "normalised product", float(i));
        got = plugin_of(values[i]);
        want = values[i];
        qt_normalize(&want);
        qtr_normalize(&got);
        expect_same_bits(got, want, "normalised value", float(i));
        if (HasFatalFailure()) return;
    }
}
