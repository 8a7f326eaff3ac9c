// Small figures with box part objects for the drawing and frame-access tests, in the
// fixed-point units the drawing walks.
#pragma once

#include <gtest/gtest.h>

#include "pob_part_object.h"
#include "sk_skeleton.h"

namespace dn_test {

// A joint under `parent` at a fixed-point offset.
inline int16_t add_joint(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t parent, UN_COORD3 units)
{
    const int16_t joint = skj_joint_create_f(skeleton);
    skj_joint_parent_set_e(skeleton, joint, parent);
    coord3 offset = {units.x / 16384.0f, units.y / 16384.0f, units.z / 16384.0f};
    skj_joint_offset_set_e(skeleton, joint, &offset);
    skj_joint_offset_units_set_e(skeleton, joint, &units);
    skj_joint_axis_set_e(skeleton, joint, 1);
    return joint;
}

// A box part object from low to high (fixed point), its unit points the 8 corners.
inline void give_box(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, UN_COORD3 low, UN_COORD3 high)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    ASSERT_NE(object, nullptr);
    ASSERT_FALSE(o3_object_points_count_set_e(object, 8));  // the error flag
    UN_COORD3* units = o3_object_unit_points_get_f(object);
    coord3* points = o3_object_points_get_f(object);
    for (int c = 0; c < 8; ++c) {
        units[c] = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
        points[c] = {units[c].x / 16384.0f, units[c].y / 16384.0f, units[c].z / 16384.0f};
    }
    const UN_COORD3 box[2] = {low, high};
    o3_object_unit_bounds_set(object, box);
    const coord3 fbox[2] = {points[0], points[7]};
    o3_object_bounds_set(object, fbox);
    skj_joint_object_3d_set_e(skeleton, joint, object);
}

// Root 0 at the origin, joint 1 up 2048 units (1/8) from it; both with a box 1/4 high
// standing on its joint, 1/16 wide each side.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** two_sticks(int16_t root_low = 0)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 2048, 0});
    // Linked first and given its boxes afterwards, so that the figure keeps the units
    // written here (finishing the edit of a figure with part objects rescales it).
    sk_skeleton_hndl_edit_end_f(skeleton);
    give_box(skeleton, 0, {-1024, root_low, -1024}, {1024, 4096, 1024});
    give_box(skeleton, 1, {-1024, 0, -1024}, {1024, 4096, 1024});
    sk_skeleton_height_calculate(skeleton);
    return skeleton;
}

} // namespace dn_test
