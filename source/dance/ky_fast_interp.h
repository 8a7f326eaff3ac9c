// The whole-pose linear step of the editing entry points, set up once per key segment:
// while the same two keys are asked for again (samples between the same keys), only the
// per-sample evaluation runs. Results are those of uq_linear_interp bit for bit.
#pragma once

#include <cstdint>

#include "qt_types.h"

// out[i] = the fixed-point slerp of start[i] -> end[i] at the Q14 fraction, for n joints.
// The segment's lanes are plain memory of the step itself, so this answers true; the
// result is kept for callers written against the spline step, which can fail.
bool kyf_linear_pose_interp_f(const UQ_QUATERNION* start, const UQ_QUATERNION* end, int32_t n,
                              int16_t fraction, UQ_QUATERNION* out);
// out[i] = the spline through the four keys' quaternions at `step` steps after k1, with
// the key spacings in counts[0..3], for n joints; the segment is set up once and kept
// while the same four keys and spacings are asked for. Results are those of
// uq_spline_interp. False (the error pending) when the work data could not be had.
bool kyf_spline_pose_interp_f(const UQ_QUATERNION* k0, const UQ_QUATERNION* k1,
                              const UQ_QUATERNION* k2, const UQ_QUATERNION* k3, int32_t n,
                              const int32_t* counts, int16_t step, UQ_QUATERNION* out);
// Frees the kept segments.
void kyf_linear_interp_cache_reset();
// Tests: the widest vector step the kept segments may take, 0 (none), 1 (four joints)
// or 2 (eight joints), never wider than the processor has nor than a cap set by
// qt_vector_level_cap; answers the level now in use.
int kyf_test_vector_level_set(int level);
// Tests: out[i] = x[i] y[i] as the eight-joint step's 16-bit products take it, x[i] a sine
// as the step keeps the table's entries and y[i] a key component (or both the magnitude
// of a quotient, for its square); false, with nothing written, where the step is not in
// use or n is not a multiple of eight.
bool kyf_test_products(const int16_t* x, const int16_t* y, int32_t n, int32_t* out);
// Clean state for tests: forgets the kept segment without freeing it (the memory manager
// was reset under it).
void kyf_test_reset();
