// The tension-continuity-bias spline: a one-dimensional cubic Hermite curve through
// key values whose tangents carry tension, continuity and bias and are weighted by
// the number of frames in the neighbouring segments. The gait model lays the stance
// hip path on it; a whole sequence of keys can also be filled with its in-betweens.
//
// Keys are floats, segment frame counts 32-bit integers. A segment runs from key p1
// to key p2 of four consecutive keys p0..p3 (p0 and p3 only shape the tangents), with
// the parameter s from 0 at p1 to 1 at p2.
#pragma once

#include <cstdint>

// The automatic bias at p1: 1 - 2 |p0 - p1| / (|p0 - p1| + |p1 - p2|); 0 when all
// three keys are equal (no side to lean to).
float ctb_bias(float p0, float p1, float p2);

// The cubic a s^3 + b s^2 + c s + d (coef[0..3] = a, b, c, d) of the segment p[1] to
// p[2]; n[0..2] are the frame counts of the segments before, of and after it.
void ctb_hermite_coef(float* coef, const float* p, const int32_t* n, float c1, float c2,
                      float t1, float t2, float b1, float b2);

// The segment's value at s with automatic biases and no tension or continuity;
// p[1] for every s when the segment is flat (|p2 - p1| <= 0.0001).
float ctb_eval(const float* p, const int32_t* n, float s);

// Writes the n[1] in-between values of the segment (s = k / (n[1] + 1), k = 1..n[1]);
// the keys themselves are not written. Nothing is written for a count below 1.
void ctb(float* out, const float* p, const int32_t* n, float c1, float c2, float t1,
         float t2, float b1, float b2);

// Writes keys p[1] .. p[count - 2] and every in-between of the segments between them
// (n[j] values for the segment from key j to key j + 1); the first and last keys serve
// only as neighbours. `out` holds 1 + the sum of (n[j] + 1) over those segments.
// Returns the number of values written.
int32_t ctb_interpolate(float* out, const float* p, int32_t count, const int32_t* n);
