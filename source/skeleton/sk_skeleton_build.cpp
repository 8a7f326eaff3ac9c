// Building a skeleton joint by joint.
#include "sk_skeleton_build.h"

#include <cstring>

#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"

namespace {

// Adds joints to a skeleton, links them into a tree, colours them and finishes the result;
// separate queries give its scale and how strongly a joint moves a mesh point. A build creates
// each joint before linking or colouring it and completes the skeleton last. Bad arguments only
// yield a failure value, while deeper failures are read from the shared pending error, so one left
// from earlier also makes creating, linking and completing report failure.
bool skb_joint_valid(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    return skeleton && joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

} // namespace

int16_t skj_joint_named_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name)
{
    if (!skeleton) return -1;
    if (skj_joint_count_get_f(skeleton) >= INT16_MAX) {
        em_error_report_with_string_resource(RSC_TEXT_API_JOINTS_TOO_MANY);
        return -1;
    }
    const int16_t joint = skj_joint_create_f(skeleton);
    if (joint < 0) return -1;
    if (name) {
        char copy[SKJ_JOINT_NAME_SIZE];
        std::strncpy(copy, name, sizeof copy - 1);
        // strncpy writes no terminator when the name fills the buffer, so the last byte is set by
        // hand.
        copy[sizeof copy - 1] = 0;
        // A name shared with another joint is kept as given, as it always was.
        skj_joint_name_store_e(skeleton, joint, copy);
    }
    return em_error_occurred_f() ? int16_t(-1) : joint;
}

unsigned char skj_joint_parent_link_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t parent)
{
    if (!skb_joint_valid(skeleton, joint) || (parent != -1 && !skb_joint_valid(skeleton, parent))) return 1;
    // Joint 2 cannot go under joint 5 while 5 descends from 2.
    if (parent == joint || (parent != -1 && skj_joint_ancestor_check_f(skeleton, parent, joint) > 0)) {
        em_error_report_with_string_resource(RSC_TEXT_API_PARENT_REFUSED);
        return 1;
    }
    return skj_joint_parent_set_e(skeleton, joint, parent) || em_error_occurred_f() ? 1 : 0;
}

unsigned char skj_joint_color_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    const gm_color_type* colour)
{
    if (!colour || !skb_joint_valid(skeleton, joint)) return 1;
    // The colour is stored as its eight bytes; the record store copies them.
    void* bytes = const_cast<void*>(static_cast<const void*>(colour));
    // The store answers nonzero on success, the reverse of this function's result.
    return skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, bytes) ? 0 : 1;
}

bool sk_skeleton_build_complete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || em_error_occurred_f()) return false;
    sk_skeleton_hndl_edit_end_f(skeleton);
    // The steps' own results are not looked at; the pending error alone decides whether the next
    // one runs.
    if (em_error_occurred_f()) return false;
    sk_skeleton_contours_add_e(skeleton);
    if (em_error_occurred_f()) return false;
    sk_skeleton_outlines_add_e(skeleton);
    if (em_error_occurred_f()) return false;
    sk_skeleton_floating_point_objects_remove(skeleton);
    return !em_error_occurred_f();
}

float sk_skeleton_scale_factor_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // Without a skeleton one unit per metre is assumed, giving 1 / 16384.
    const float units = skeleton ? sk_skeleton_units_per_meter_get_f(skeleton) : 1.0f;
    return (1.0f / 16384.0f) / units;
}

int16_t skj_joint_mesh_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t base = -1;
    if (!skb_joint_valid(skeleton, joint) ||
        !skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                       int16_t(sizeof base)))
        return -1;
    return base;
}

float skj_joint_point_weight_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const COORD3* point)
{
    if (!point || !skb_joint_valid(skeleton, joint)) return 0.0f;
    const int16_t base = skj_joint_mesh_joint_get_f(skeleton, joint);
    if (base < 0 || base >= skj_joint_count_get_f(skeleton)) return 0.0f;
    const int code = skj_joint_axis_get_f(skeleton, base);
    // Codes 0 to 2 are +x, +y, +z and 3 to 5 their negatives: code 4 gives c = 1 and s = -1.
    const int c = ((code % 3) + 3) % 3;
    const float s = code >= 3 ? -1.0f : 1.0f;
    auto component = [c](const COORD3& v) { return c == 0 ? v.x : c == 1 ? v.y : v.z; };
    COORD3 to_joint;
    skj_total_offset_between_joints_get(skeleton, base, joint, &to_joint);
    float start = component(to_joint);
    // The sign is multiplied in again below, so the last joint's end becomes the largest float on
    // either direction.
    float end = s * 3.4028235e38f;
    const int16_t child = skj_first_child_get_f(skeleton, joint);
    if (child >= 0 && skj_joint_mesh_joint_get_f(skeleton, child) == base) {
        COORD3 to_child;
        skj_total_offset_between_joints_get(skeleton, base, child, &to_child);
        end = component(to_child);
    }
    float p = component(*point) / sk_skeleton_unitize_scale_factor_get_f(skeleton);
    start *= s;
    end *= s;
    p *= s;
    // On axis code 4, a joint at y = -2, its child at -5 and a point at -3 become 2, 5 and 3:
    // weight 1. The end is exclusive, so a point level with the child is left to the child.
    if (start <= p && p < end) return 1.0f;
    if (joint == base && p < start) return 1.0f;
    return 0.0f;
}
