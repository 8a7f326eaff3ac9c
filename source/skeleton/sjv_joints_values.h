// Poses: one orientation per joint of a skeleton, the shape of a figure at one moment.
// A pose is a directory record of kind 'SJV ' that refers to its skeleton (a handle in
// its fixed part, not a hold) and keeps the orientations in its first child, 'SJV0',
// one 16-bit unit quaternion per joint indexed by joint id. Poses live in memory only:
// key frames, stances and scripts store orientations in records of their own.
//
// Also here: spreading one rotation evenly over the joints of a joint range and
// gathering it back, the products of orientations along the hierarchy (world rotations,
// bone vectors, the matrix of a joint on the float matrix stack), the split of a
// rotation into twist and swing, default orientations, comparison, normalisation and
// the left-right mirror.
//
// Poses are rebuilt for every drawn frame of every dancer: the per-joint accessors work
// on the orientation array in place and allocate nothing. The array is a movable block,
// so a pointer from sjv_joints_values_orientation_ptr_get_f is used only between
// sjv_joints_values_lock and sjv_joints_values_unlock; the pose-level operations lock by
// themselves.
//
// Arguments are trusted as the skeleton's accessors trust theirs: joint ids below the
// pose's orientation count, range ends -1 or joints of the pose's skeleton. The walks
// never write or read outside the orientation array and stop on a hierarchy that loops.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"
#include "sjr_joint_ranges.h"

constexpr int32_t SJV_DATA_KIND_JOINTS_VALUES = int32_t(fourcc("SJV "));
constexpr int32_t SJV_DATA_KIND_ORIENTATIONS = int32_t(fourcc("SJV0"));

// The position of the orientation array among the pose's children.
constexpr int32_t SJV_ORIENTATION_ARRAY_INDEX = 0;

// Records are used through their handles.
typedef DT_DATA_HEADER_TYPE_STRUCT SJV_JOINTS_VALUES_TYPE_STRUCT;
// A joint selection: one byte per joint after a 40-byte name; a null selection selects
// every joint, a joint past the selection's end is not selected.
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;

#pragma pack(push, 2)
// The pose record: the full header, then the handle number of the skeleton whose joints
// the pose describes (0 for none); the child slots follow.
struct SJV_JOINTS_VALUES_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint32_t skeleton;
};
static_assert(sizeof(SJV_JOINTS_VALUES_TYPE) == 88);
static_assert(offsetof(SJV_JOINTS_VALUES_TYPE, skeleton) == 84);
#pragma pack(pop)

// ---- the pose record ----

// A new pose with one orientation per joint of the skeleton (their values are not set:
// fill them before use), or null with the record store's error pending. A null or
// foreign skeleton gives a pose without orientations.
SJV_JOINTS_VALUES_TYPE_STRUCT** sjv_joints_values_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A copy of the pose referring to the same skeleton; a pose that carries its own copy of
// its skeleton gives a copy that refers to its own copy of it. Null on failure.
SJV_JOINTS_VALUES_TYPE_STRUCT** sjv_joints_values_duplicate_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// Drops one hold; the last one disposes the orientations and a private skeleton copy.
void sjv_joints_values_dispose(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// The pose's skeleton, or null when the pose is null or the skeleton is not (or no
// longer) a skeleton record.
DT_DATA_DIRECTORY_TYPE_STRUCT** sjv_skeleton_hndl_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// Gives the pose its own copy of its skeleton, as a child, and refers to that copy from
// then on; the copy, or null with the reference unchanged.
DT_DATA_DIRECTORY_TYPE_STRUCT** sjv_skeleton_copy_insert_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);

DT_DATA_HEADER_TYPE_STRUCT** sjv_joints_values_orientation_hndl_get_f(
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
int16_t sjv_joints_values_orientation_count_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// Element 0 of the orientation array; valid only while the array is locked.
uq_quaternion* sjv_joints_values_orientation_ptr_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
void sjv_joints_values_lock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
void sjv_joints_values_unlock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// Copies the pose's count of orientations from the array into the pose.
void sjv_joints_values_orientation_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, uq_quaternion* array);

// ---- single joints ----

void sjv_joint_orientation_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                               uq_quaternion const* orientation);
void sjv_joint_orientation_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                               uq_quaternion* out);
void sjv_joint_orientation_float_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* orientation);
void sjv_joint_orientation_float_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* out);
// Through the joint's stored range when one holds it (the whole range turns), else on
// the joint alone.
void sjv_skeleton_joints_values_orientation_spread(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                   int16_t joint, uq_quaternion* orientation);
void sjv_skeleton_joints_values_orientations_gather(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                    int16_t joint, uq_quaternion* out);
void sjv_skeleton_joints_values_range_orientation_spread(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                         JTR_JOINT_RANGE_TYPE* range,
                                                         uq_quaternion* orientation);
void sjv_skeleton_joints_values_range_orientations_gather(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                          JTR_JOINT_RANGE_TYPE* range,
                                                          uq_quaternion* out);

// ---- orientation arrays (indexed by joint id, one entry per joint of the skeleton) ----

// The n-th part of the rotation `in`: the same axis, 1/n of the angle. Clamps in->w to
// +-16384 in place. An n below 1 is taken as 1.
void sjv_orientation_spread(uq_quaternion* out, uq_quaternion* in, int16_t n);
// Writes the same part of the rotation on every joint of the range, so that their
// product along the chain gives the rotation back. A single-joint range takes the whole
// rotation, an empty one (both ends -1) nothing.
void sjv_joint_range_orientation_spread(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                        JTR_JOINT_RANGE_TYPE* range, uq_quaternion* orientation);
// The same from a float rotation, first turned to w >= 0 (the caller's value too).
void sjv_joint_range_float_orientation_spread(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              uq_quaternion* array, JTR_JOINT_RANGE_TYPE* range,
                                              quaternion* orientation);
// The product of the range's orientations, the end's first; an empty range leaves `out`.
void sjv_joint_range_orientations_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                         JTR_JOINT_RANGE_TYPE* range, uq_quaternion* out);
void sjv_joint_range_float_orientations_gather(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               uq_quaternion* array, JTR_JOINT_RANGE_TYPE* range,
                                               quaternion* out);
// Copies each joint selected in both selections; nothing without a skeleton or an array.
void skv_joints_orientation_copy(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* from,
                                 JTS_JOINTS_SELECTION_TYPE_STRUCT** from_selection,
                                 uq_quaternion* to, JTS_JOINTS_SELECTION_TYPE_STRUCT** to_selection);
// The selected joints' default orientations into the array.
void sjv_joints_orientation_default_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// The array's orientations of the selected joints become their defaults; the skeleton's
// rest-pose box is measured again.
void sjv_skeleton_orientation_default_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          uq_quaternion* array,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void sjv_joints_orientation_normalize(uq_quaternion* array, int16_t n);
// Mirrors across the figure's plane x = 0: a selected central joint (its own twin) gets
// (w, x, -y, -z); the selected joints of a twin pair take their twin's orientation so
// mirrored; joints without a twin stay. Nothing without a skeleton.
void sjv_joints_orientation_mirror(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* array,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

// ---- whole poses (the array-level operations above on the pose's skeleton and array;
// nothing when the pose has no valid skeleton) ----

void sjv_joints_values_default_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void sjv_skeleton_joints_values_default_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                            JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void sjv_joints_values_orientation_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, uq_quaternion* array,
                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void sjv_joints_values_orientation_normalize(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
void sjv_joints_values_mirror(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// True when both poses have as many orientations and every selected one is the same bit
// for bit.
unsigned char sjv_joints_values_equal_f(SJV_JOINTS_VALUES_TYPE_STRUCT** a,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** b,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

// ---- products along the hierarchy (float) ----
// Without a valid skeleton a pose has no hierarchy: rotations read as the identity and
// vectors as zero.

// The world rotation of the joint: q[root] x ... x q[parent] x q[joint].
void sjv_joint_total_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, quaternion* out);
void sjv_joint_orientation_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                    quaternion* out);
// The product of the orientations strictly between the root and the joint, the one
// nearest the root first; the identity for the root and its children.
void sjv_joint_orientation_parent_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                           quaternion* out);
// q[root] x ... x q[parent of the range's start] x the gathered range.
void sjv_skeleton_joints_values_range_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                               JTR_JOINT_RANGE_TYPE* range, quaternion* out);
// The bone vector in figure space: the joint's offset turned by its parents' rotation.
void sjv_joint_transformed_offset_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                      coord3* out);
// The two corners of the joint's part-object box turned likewise (not re-sorted); zero
// corners for a joint without a part object.
void sjv_joint_transformed_bounds_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                      coord3* out);
// Multiplies the top of the float matrix stack by the joint's transform in the pose, so
// that a point in the joint's frame lands in figure space (the root at the origin).
void sjv_joint_transform_matrix_setup(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint);
// `count` points from the joint's frame to figure space; the stack is left as it was.
void sjv_joint_coord_transform(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, coord3* in,
                               coord3* out, int32_t count);
// The joint's rotation (its range's gathered rotation when a stored range holds it) as
// swing x twist, the twist about the joint's own reference axis. A twist of next to no
// turn (w at least 0.99999, or every axis part within 1e-4 of 0) is exactly the identity.
void sjv_joint_orientation_decompose(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* twist, quaternion* swing);
// The joint's own orientation, twist about the reference axis of the axis code.
void sjv_joint_orientation_decompose_axis(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                          quaternion* twist, quaternion* swing, char axis);
// The joint's range's gathered rotation, twist about the axis code's reference axis.
void sjv_joint_range_orientation_gather_decompose_axis(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                       int16_t joint, quaternion* twist,
                                                       quaternion* swing, char axis);
