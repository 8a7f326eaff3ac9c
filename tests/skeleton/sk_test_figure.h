// A small human-like skeleton for the skeleton tests: fifteen named joints, linked in
// the usual order of a figure, with offsets in both encodings, and optionally a box part
// object on every joint.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "um_matrix.h"

namespace sk_test {

enum Joint : int16_t {
    PELVIS,
    SPINE,
    CHEST,
    NECK,
    HEAD,
    L_SHOULDER,
    L_ELBOW,
    L_HAND,
    R_SHOULDER,
    R_ELBOW,
    R_HAND,
    L_HIP,
    L_KNEE,
    R_HIP,
    R_KNEE,
    JOINT_COUNT,
};

struct JointPlan {
    const char* name;
    int16_t parent;
    coord3 offset;
    coord3 half_size;  // of the joint's box
};

// Children are linked first to last, so each parent's chain lists them last to first.
inline const JointPlan kFigure[JOINT_COUNT] = {
    {"Pelvis", -1, {0.0f, 1.0f, 0.0f}, {0.15f, 0.1f, 0.1f}},
    {"Spine", PELVIS, {0.0f, 0.15f, 0.0f}, {0.1f, 0.1f, 0.1f}},
    {"Chest", SPINE, {0.0f, 0.15f, 0.0f}, {0.15f, 0.1f, 0.1f}},
    {"Neck", CHEST, {0.0f, 0.2f, 0.0f}, {0.05f, 0.05f, 0.05f}},
    {"Head", NECK, {0.0f, 0.1f, 0.0f}, {0.1f, 0.12f, 0.1f}},
    {"Left Shoulder", CHEST, {-0.2f, 0.15f, 0.0f}, {0.05f, 0.15f, 0.05f}},
    {"Left Elbow", L_SHOULDER, {0.0f, -0.3f, 0.0f}, {0.05f, 0.15f, 0.05f}},
    {"Left Hand", L_ELBOW, {0.0f, -0.3f, 0.0f}, {0.04f, 0.08f, 0.02f}},
    {"Right Shoulder", CHEST, {0.2f, 0.15f, 0.0f}, {0.05f, 0.15f, 0.05f}},
    {"Right Elbow", R_SHOULDER, {0.0f, -0.3f, 0.0f}, {0.05f, 0.15f, 0.05f}},
    {"Right Hand", R_ELBOW, {0.0f, -0.3f, 0.0f}, {0.04f, 0.08f, 0.02f}},
    {"Left Hip", PELVIS, {-0.1f, -0.05f, 0.0f}, {0.07f, 0.2f, 0.07f}},
    {"Left Knee", L_HIP, {0.0f, -0.45f, 0.0f}, {0.06f, 0.2f, 0.06f}},
    {"Right Hip", PELVIS, {0.1f, -0.05f, 0.0f}, {0.07f, 0.2f, 0.07f}},
    {"Right Knee", R_HIP, {0.0f, -0.45f, 0.0f}, {0.06f, 0.2f, 0.06f}},
};

inline UN_COORD3 units_of(coord3 v)
{
    return {int16_t(int32_t(v.x * 16384.0f)), int16_t(int32_t(v.y * 16384.0f)),
            int16_t(int32_t(v.z * 16384.0f))};
}

// A part object holding a box given by its two corners, with float and unit points (the
// unit points as the float ones x 16384) and one polygon per face.
inline DT_DATA_HEADER_TYPE_STRUCT** box_object(coord3 low, coord3 high)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    if (!object) return nullptr;
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                    {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    o3_object_points_count_set_e(object, 24);
    coord3* points = o3_object_points_get_f(object);
    UN_COORD3* units = o3_object_unit_points_get_f(object);
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) {
            int c = faces[f][k];
            coord3 p = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
            points[f * 4 + k] = p;
            units[f * 4 + k] = units_of(p);
        }
        o3_object_geom_add_e(object, f * 4, O3_OBJECT_GEOM_KIND_POLYGON);
    }
    o3_object_geom_point_count_set(object);
    const coord3 box[2] = {low, high};
    o3_object_bounds_set(object, box);
    const UN_COORD3 unit_box[2] = {units_of(low), units_of(high)};
    o3_object_unit_bounds_set(object, unit_box);
    return object;
}

inline DT_DATA_HEADER_TYPE_STRUCT** centred_box(coord3 half)
{
    return box_object({-half.x, -half.y, -half.z}, {half.x, half.y, half.z});
}

// A joint linked under `parent` with the offset in both encodings.
inline int16_t add_joint(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t parent, coord3 offset)
{
    int16_t joint = skj_joint_create_f(skeleton);
    EXPECT_NE(joint, -1);
    skj_joint_parent_set_e(skeleton, joint, parent);
    skj_joint_offset_set_e(skeleton, joint, &offset);
    UN_COORD3 units = units_of(offset);
    skj_joint_offset_units_set_e(skeleton, joint, &units);
    return joint;
}

inline DT_DATA_DIRECTORY_TYPE_STRUCT** make_figure(bool with_objects)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        const JointPlan& plan = kFigure[j];
        int16_t joint = add_joint(skeleton, plan.parent, plan.offset);
        EXPECT_EQ(joint, j);
        char name[SKJ_JOINT_NAME_SIZE];
        std::strcpy(name, plan.name);
        skj_joint_name_set_e(skeleton, joint, name);
        if (with_objects) skj_joint_object_3d_set_e(skeleton, joint, centred_box(plan.half_size));
    }
    EXPECT_FALSE(em_error_occurred_f());
    return skeleton;
}

// The children of a joint in chain order.
inline std::vector<int16_t> children_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    std::vector<int16_t> out;
    for (int16_t c = skj_first_child_get_f(skeleton, joint); c != -1 && out.size() < 100;
         c = skj_next_sibling_get_f(skeleton, c))
        out.push_back(c);
    return out;
}

inline std::string name_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    char name[SKJ_JOINT_NAME_SIZE];
    skj_joint_name_get_e(skeleton, joint, name);
    return name;
}

// Every skeleton test starts with the skeleton's tables handed over and the fixed-point
// matrix stack made.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sk_skeleton_types_register();
        um_initialize();
    }
};

} // namespace sk_test
