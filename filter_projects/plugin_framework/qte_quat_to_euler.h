// Quaternions to Euler angles for the export plug-ins, which write joint orientations as
// three angles a joint and frame. An axis-order code names the sequence by its axis
// digits (X = 0, Y = 1, Z = 2) with the leading zero dropped: 12 is X, then Y, then Z,
// 102 is Y, then X, then Z, and so on; the first axis of the code turns a point first.
// Every rotation has two Euler solutions; the converter keeps each joint's angles
// continuous by taking the solution nearer the joint's previous one and, unless raw
// angles are asked for, adding or removing whole turns so that no angle jumps by more
// than 180 degrees between frames. Plain computation on the caller's thread: one
// allocation when a converter is made, none per call. The host's qt_normalize and
// qt_to_mx are used through the plug-in's bound pointers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvh_host_records.h"

namespace QTE {

// Angles in degrees about X, Y and Z, in double precision.
struct dcoord3 {
    double x, y, z;
};

// A quaternion as the host keeps it: w, then the axis part.
struct quaternion {
    float w;
    tvh_coord3 axis;
};
static_assert(sizeof(quaternion) == sizeof(tvh_quaternion) && offsetof(quaternion, axis) == offsetof(tvh_quaternion, x));

typedef tvh_coord3 coord3;

// Below this cosine of the middle angle a rotation counts as gimbal-locked: the other
// two angles turn about one axis, so one of them is set to 0.
constexpr double kGimbalCosine = 0.0001;

// Each writes the two Euler solutions of `matrix` (a row-vector rotation in the host's
// layout), the first into two_solutions[0] and the second into two_solutions[1]. In
// gimbal lock both hold the one solution in which one outer angle is 0.
void mx_to_eulers_xyz(dcoord3* two_solutions, float matrix[4][4]);
void mx_to_eulers_xzy(dcoord3* two_solutions, float matrix[4][4]);
void mx_to_eulers_yxz(dcoord3* two_solutions, float matrix[4][4]);
void mx_to_eulers_yzx(dcoord3* two_solutions, float matrix[4][4]);
void mx_to_eulers_zxy(dcoord3* two_solutions, float matrix[4][4]);
void mx_to_eulers_zyx(dcoord3* two_solutions, float matrix[4][4]);

// Normalises `rotation` in place and writes its two solutions for `order`. False, with
// nothing written, when the order is not one of the six codes.
bool quat_to_eulers(dcoord3* two_solutions, quaternion* rotation, int16_t order);

class QuatToEulerConverter {
public:
    // One converter per figure: its joint count, the axis order and whether results stay
    // within (-180, 180] with no whole turns added.
    QuatToEulerConverter(int16_t joint_count, int16_t order, unsigned char raw_angles);
    virtual ~QuatToEulerConverter();
    QuatToEulerConverter(const QuatToEulerConverter&) = delete;
    QuatToEulerConverter& operator=(const QuatToEulerConverter&) = delete;

    // False when the per-joint state could not be allocated (or the joint count is not
    // above 0); such a converter answers every call with false.
    bool valid() const { return block_ != nullptr; }

    // The joint's angles in degrees for `rotation` (normalised in place), continuous with
    // the joint's previous call; `first_frame` marks the joint's first frame, which is
    // returned without whole turns added. Call once per joint and frame, frames in
    // ascending order. False, with `angles` untouched, for a joint outside the count the
    // converter was made for, an order outside the six codes or an invalid converter.
    bool quatToAngles(coord3* angles, quaternion* rotation, int16_t joint, unsigned char first_frame);

private:
    int16_t order_;
    int16_t joint_count_;
    coord3* turn_offsets_ = nullptr;
    coord3* last_output_ = nullptr;
    dcoord3* last_solution_ = nullptr;
    bool raw_angles_;
    unsigned char* block_ = nullptr;
};

} // namespace QTE
