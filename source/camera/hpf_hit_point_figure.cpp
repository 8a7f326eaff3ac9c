// The hit-point marker figure, built with the part-object and skeleton builders.
#include "hpf_hit_point_figure.h"

#include "dn_dance.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "em_error_mgr.h"
#include "gm_2d_types.h"
#include "hk_hooks.h"
#include "pob_part_object_build.h"
#include "sk_skeleton.h"
#include "sk_skeleton_build.h"

namespace {

constexpr float kBallRadius = 0.02f;
constexpr int32_t kBallDepth = 0;
constexpr float kBoxSize = 1.0f;
constexpr gm_color_type kBallColour = {0xAAAA, 0xAAAA, 0xAAAA, 0};
constexpr gm_color_type kBoxColour = {0xFFFF, 0, 0, 0};

// A new joint of the skeleton holding the object (which the skeleton then owns) in the
// colour; false when it could not be made, the object then disposed unless the skeleton
// took it.
bool joint_add(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, O3_OBJECT_3D_TYPE_STRUCT** object, const gm_color_type& colour)
{
    if (!object) return false;
    const int16_t joint = skj_joint_create_f(skeleton);
    if (joint < 0 || em_error_occurred_f()) {
        pob_part_object_obj_free(object);
        return false;
    }
    if (skj_joint_object_3d_set_e(skeleton, joint, object)) {
        if (skj_joint_object_3d_get_f(skeleton, joint) != object) pob_part_object_obj_free(object);
        return false;
    }
    return !skj_joint_color_set_e(skeleton, joint, &colour) && !em_error_occurred_f();
}

O3_OBJECT_3D_TYPE_STRUCT** ball_make()
{
    O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
    if (object && pob_part_object_sphere_add(object, kBallRadius, kBallDepth) != 1) {
        pob_part_object_obj_free(object);
        return nullptr;
    }
    return object;
}

O3_OBJECT_3D_TYPE_STRUCT** box_make()
{
    O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
    if (object && pob_part_object_cube_add(object, kBoxSize, kBoxSize, kBoxSize, 0) != 1) {
        pob_part_object_obj_free(object);
        return nullptr;
    }
    return object;
}

DT_DATA_HEADER_TYPE_STRUCT** marker_hook(int32_t document, const COORD3* point)
{
    return hit_point_figure_create_f(document, point);
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** sphere_figure_create_f(int32_t document, const COORD3* point)
{
    if (!point || em_error_occurred_f()) return nullptr;
    // The dancer is added to the dance's dancers: without them there is nowhere to stand.
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_data_hndl_get_f(document);
    if (!dance || !dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY)) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    if (!joint_add(skeleton, ball_make(), kBallColour) || !joint_add(skeleton, box_make(), kBoxColour) ||
        !sk_skeleton_build_complete_f(skeleton)) {
        sk_skeleton_hndl_dispose(skeleton);
        return nullptr;
    }
    // From here the dancer owns the skeleton (a dancer that could not be made disposed it).
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, skeleton);
    if (!dancer) return nullptr;
    dr_dancer_pin_to_floor_set(dancer, false);
    // The point's height is keyed as the altitude, without the floor lift.
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_X, point->x);
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_HEIGHT, point->y);
    drf_dancer_frame_value_set_without_undo_e(dancer, 0, DRF_CHANNEL_Z, point->z);
    if (em_error_occurred_f()) {
        dr_dancer_delete_e(document, dr_dancer_id_get_f(dancer));
        return nullptr;
    }
    return dancer;
}

DT_DATA_HEADER_TYPE_STRUCT** hit_point_figure_create_f(int32_t document, const COORD3* point)
{
    return sphere_figure_create_f(document, point);
}

void hpf_hit_point_figure_hooks_install() { hk_hooks.hit_point_figure_create = marker_hook; }
