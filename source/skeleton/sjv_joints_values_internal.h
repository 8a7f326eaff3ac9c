// What the two halves of the pose module share: a reader of the skeleton's hierarchy
// that holds the joint array still for the length of a walk, a lock on a pose's
// orientations, the selection test, and the range walks bounded by the length of the
// orientation array they work on.
#pragma once

#include <cstdint>

#include "sjv_joints_values.h"
#include "sk_skeleton.h"

constexpr uq_quaternion SJV_IDENTITY = {16384, {0, 0, 0}};

// The parent, mirror and root links of a skeleton, read in place. Every walk that uses
// it takes at most `count()` steps, so a damaged hierarchy that loops ends the walk.
class sjv_hierarchy {
public:
    explicit sjv_hierarchy(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    ~sjv_hierarchy();
    sjv_hierarchy(const sjv_hierarchy&) = delete;
    sjv_hierarchy& operator=(const sjv_hierarchy&) = delete;

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton() const { return skeleton_; }
    int16_t count() const { return count_; }
    int16_t root() const { return root_; }
    bool valid(int16_t joint) const { return joint >= 0 && joint < count_; }
    // -1 for a joint without a parent and for an id outside the skeleton.
    int16_t parent(int16_t joint) const { return valid(joint) ? joints_[joint].parent_id : int16_t(-1); }
    int16_t mirror(int16_t joint) const { return valid(joint) ? joints_[joint].mirror : int16_t(-1); }
    // The float offset from the parent, read in place (as skj_joint_offset_get_e gives it).
    coord3 offset(int16_t joint) const { return joints_[joint].offset_float; }

private:
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_;
    DT_DATA_HEADER_TYPE_STRUCT** array_;
    const SK_JOINT_TYPE_STRUCT* joints_;
    int16_t count_;
    int16_t root_;
};

// The pose's orientation array locked while `values` is in use.
class sjv_pose_lock {
public:
    explicit sjv_pose_lock(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    ~sjv_pose_lock();
    sjv_pose_lock(const sjv_pose_lock&) = delete;
    sjv_pose_lock& operator=(const sjv_pose_lock&) = delete;

    uq_quaternion* values() const { return values_; }
    int16_t count() const { return count_; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** array_;
    uq_quaternion* values_;
    int16_t count_;
};

// Whether the joint is selected: always for a null selection, never past its end.
bool sjv_joint_selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint);

// The range walks on an array of `limit` entries: entries at or past the limit are
// neither written nor read (a gather takes them as no turn).
void sjv_range_spread(const sjv_hierarchy& hierarchy, uq_quaternion* array, int32_t limit,
                      const JTR_JOINT_RANGE_TYPE& range, uq_quaternion* orientation);
void sjv_range_gather(const sjv_hierarchy& hierarchy, const uq_quaternion* array, int32_t limit,
                      const JTR_JOINT_RANGE_TYPE& range, uq_quaternion* out);
