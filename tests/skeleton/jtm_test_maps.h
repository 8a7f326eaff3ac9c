// Helpers of the joint-map tests: a second figure with the test figure's shape but other
// joint names (another naming convention) and another joint order, small chains, poses
// and selections.
//
// Map entries are packed: the checks read their float fields as values (+e.xform.w),
// never through a reference bound to a misaligned member.
#pragma once

#include <cmath>
#include <cstring>

#include "jtm_joint_maps.h"
#include "sjv_joints_values.h"
#include "sk_test_figure.h"
#include "uq_quaternion.h"

namespace jtm_test {

using namespace sk_test;

// The second figure's joints, legs before the back, and the test figure's joint each
// corresponds to.
enum MoverJoint : int16_t {
    M_HIPS,
    M_L_THIGH,
    M_L_SHIN,
    M_R_THIGH,
    M_R_CALF,
    M_SPINE,
    M_CHEST,
    M_NECK,
    M_HEAD,
    M_L_COLLAR,
    M_L_FOREARM,
    M_L_WRIST,
    M_R_COLLAR,
    M_R_FOREARM,
    M_R_WRIST,
    MOVER_COUNT,
};

struct MoverPlan {
    const char* name;
    int16_t parent;
    coord3 offset;
    int16_t figure_joint;  // the joint of the test figure it matches by name
};

inline const MoverPlan kMover[MOVER_COUNT] = {
    {"Hips", -1, {0.0f, 0.9f, 0.0f}, PELVIS},
    {"LeftThigh", M_HIPS, {-0.12f, -0.05f, 0.0f}, L_HIP},
    {"LeftShin", M_L_THIGH, {0.0f, -0.4f, 0.0f}, L_KNEE},
    {"R_Thigh", M_HIPS, {0.12f, -0.05f, 0.0f}, R_HIP},
    {"R_Calf", M_R_THIGH, {0.0f, -0.4f, 0.0f}, R_KNEE},
    {"Spine.002", M_HIPS, {0.0f, 0.12f, 0.0f}, SPINE},
    {"chest", M_SPINE, {0.0f, 0.14f, 0.0f}, CHEST},
    {"neck", M_CHEST, {0.0f, 0.18f, 0.0f}, NECK},
    {"head", M_NECK, {0.0f, 0.1f, 0.0f}, HEAD},
    {"L_Collar", M_CHEST, {-0.18f, 0.14f, 0.0f}, L_SHOULDER},
    {"L_ForeArm", M_L_COLLAR, {0.0f, -0.28f, 0.0f}, L_ELBOW},
    {"L_Wrist", M_L_FOREARM, {0.0f, -0.28f, 0.0f}, L_HAND},
    {"RightCollar", M_CHEST, {0.18f, 0.14f, 0.0f}, R_SHOULDER},
    {"R_ForeArm", M_R_COLLAR, {0.0f, -0.28f, 0.0f}, R_ELBOW},
    {"RightWrist", M_R_FOREARM, {0.0f, -0.28f, 0.0f}, R_HAND},
};

inline void name_joint(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const char* name)
{
    char text[SKJ_JOINT_NAME_SIZE];
    std::strncpy(text, name, sizeof text - 1);
    text[sizeof text - 1] = 0;
    skj_joint_name_set_e(skeleton, joint, text);
}

inline DT_DATA_DIRECTORY_TYPE_STRUCT** make_mover()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    for (int16_t j = 0; j < MOVER_COUNT; ++j) {
        EXPECT_EQ(add_joint(skeleton, kMover[j].parent, kMover[j].offset), j);
        name_joint(skeleton, j, kMover[j].name);
    }
    skj_joint_mirror_set_e(skeleton, M_L_THIGH, M_R_THIGH);
    skj_joint_mirror_set_e(skeleton, M_L_SHIN, M_R_CALF);
    skj_joint_mirror_set_e(skeleton, M_L_COLLAR, M_R_COLLAR);
    skj_joint_mirror_set_e(skeleton, M_L_FOREARM, M_R_FOREARM);
    skj_joint_mirror_set_e(skeleton, M_L_WRIST, M_R_WRIST);
    EXPECT_FALSE(em_error_occurred_f());
    return skeleton;
}

// The test figure with its left and right joints made twins.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** make_twinned_figure()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    skj_joint_mirror_set_e(skeleton, L_SHOULDER, R_SHOULDER);
    skj_joint_mirror_set_e(skeleton, L_ELBOW, R_ELBOW);
    skj_joint_mirror_set_e(skeleton, L_HAND, R_HAND);
    skj_joint_mirror_set_e(skeleton, L_HIP, R_HIP);
    skj_joint_mirror_set_e(skeleton, L_KNEE, R_KNEE);
    return skeleton;
}

// A chain of `count` joints, each the child of the one before, 0.1 apart along y.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** make_chain(int16_t count)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < count; ++j) add_joint(skeleton, int16_t(j - 1), {0.0f, j ? 0.1f : 0.0f, 0.0f});
    return skeleton;
}

inline quaternion turn(float degrees, coord3 axis)
{
    float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float half = float(degrees * QT_DEGREES_TO_RADIANS / 2.0);
    float s = std::sin(half) / length;
    return {std::cos(half), {axis.x * s, axis.y * s, axis.z * s}};
}

inline uq_quaternion unit_turn(float degrees, coord3 axis)
{
    quaternion q = turn(degrees, axis);
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    return unit;
}

// A pose of the skeleton with every joint at the identity.
inline SJV_JOINTS_VALUES_TYPE_STRUCT** rest_pose(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = sjv_joints_values_create_f(skeleton);
    EXPECT_NE(pose, nullptr);
    const uq_quaternion identity = {16384, {0, 0, 0}};
    for (int16_t j = 0; j < sjv_joints_values_orientation_count_get_f(pose); ++j)
        sjv_joint_orientation_set(pose, j, &identity);
    return pose;
}

// A joint selection record of the skeleton's joint count, nothing selected.
inline JTS_JOINTS_SELECTION_TYPE_STRUCT** empty_selection(int16_t count)
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = dt_data_create_without_template_f(
        int32_t(fourcc("JTS ")), DT_DATA_HEADER_SIZE + 40, 1, DT_ELEMENT_KIND_GENERIC);
    EXPECT_NE(selection, nullptr);
    EXPECT_FALSE(dt_data_element_count_set_e(selection, count));
    for (int16_t j = 0; j < count; ++j) *dt_data_element_index_ptr_get_f(selection, j) = 0;
    return selection;
}

inline void select(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    *dt_data_element_index_ptr_get_f(selection, joint) = 1;
}

inline std::vector<int16_t> selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    std::vector<int16_t> out;
    for (int32_t j = 0; j < dt_data_element_count_get_f(selection); ++j)
        if (*dt_data_element_index_ptr_get_f(selection, j)) out.push_back(int16_t(j));
    return out;
}

inline JTM_JOINT_MAP_TYPE_STRUCT entry_at(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index)
{
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    jtm_joint_map_entry_get(map, index, &entry);
    return entry;
}

inline JTM_JOINT_MAP_TYPE_STRUCT make_entry(JTR_JOINT_RANGE_TYPE source, JTR_JOINT_RANGE_TYPE dest,
                                            quaternion xform = {1, {0, 0, 0}},
                                            quaternion offset = {1, {0, 0, 0}})
{
    JTM_JOINT_MAP_TYPE_STRUCT entry = {};
    entry.source = source;
    entry.dest = dest;
    entry.xform = xform;
    entry.offset = offset;
    return entry;
}

// A new map initialised for the destination with the given source of every entry set.
inline JTM_JOINTS_MAPS_TYPE_STRUCT** map_for(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    EXPECT_NE(map, nullptr);
    jtm_joints_maps_initialize_f(map, source, destination);
    return map;
}

// Sets the source of the entry that starts at the destination joint.
inline void map_joint(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int16_t dest, JTR_JOINT_RANGE_TYPE source,
                      quaternion xform = {1, {0, 0, 0}})
{
    int32_t k = jtm_joint_map_dest_joint_start_joint_find_f(map, dest);
    ASSERT_GE(k, 0);
    JTM_JOINT_MAP_TYPE_STRUCT entry = entry_at(map, k);
    entry.source = source;
    entry.xform = xform;
    jtm_joint_map_entry_set(map, k, &entry);
}

} // namespace jtm_test
