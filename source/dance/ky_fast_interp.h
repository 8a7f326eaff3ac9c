// The whole-pose linear step of the editing entry points, set up once per key segment:
// while the same two keys are asked for again (samples between the same keys), only the
// per-sample evaluation runs. Results are those of uq_linear_interp bit for bit.
#pragma once

#include <cstdint>

#include "qt_types.h"

// out[i] = the fixed-point slerp of start[i] -> end[i] at the Q14 fraction, for n joints;
// false (the error pending) when the work data could not be had.
bool kyf_linear_pose_interp_f(const UQ_QUATERNION* start, const UQ_QUATERNION* end, int32_t n,
                              int16_t fraction, UQ_QUATERNION* out);
// Frees the kept segment.
void kyf_linear_interp_cache_reset();
// Clean state for tests: forgets the kept segment without freeing it (the memory manager
// was reset under it).
void kyf_test_reset();
