// The floor figure: built with the part-object and skeleton builders, kept in the floor
// record, rebuilt from the floor's size, cells and colours.
#include "sf_stage_floor_figure.h"

#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "em_error_mgr.h"
#include "ky_key_frame.h"
#include "pob_part_object_build.h"
#include "jat_joint_attributes.h"
#include "sf_stage_floor.h"
#include "sk_skeleton.h"
#include "sk_skeleton_build.h"
#include "skj_joint_data.h"
#include "ssb_stage_floor_hooks.h"
#include "st_strings.h"

namespace {

// The joint names.
constexpr int32_t kNameEvenCells = 15039, kNameOddCells = 15040, kNameBackground = 15041, kNamePlane = 15042;
// The letter the floor figure is made with.
constexpr char kFigureLetter = 35;
// Normals: one shared normal, pointing up; the plane's texture is mapped flat on it and
// the background's around the sphere.
constexpr int32_t kNormalsBinding = 2;
constexpr int32_t kTextureMappingPlane = 2, kTextureMappingSphere = 1;
// The background sphere: one subdivision, faces turned inwards.
constexpr int32_t kSphereDepth = 1;
constexpr uint8_t kSphereInwards = 1;

SF_STAGE_FLOOR_TYPE* fields(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!floor || !*floor || dt_data_kind_get_f(floor) != DT_DATA_KIND_STAGE_FLOOR ||
        (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE)))
        return nullptr;
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

struct floor_frame {
    float hw, hd, cw, cd;
    int16_t across, back;
};

floor_frame frame_of(const SF_STAGE_FLOOR_TYPE* f)
{
    floor_frame r{f->stage_width / 2.0f, f->stage_depth / 2.0f, 0.0f, 0.0f, f->patterns_across, f->patterns_back};
    if (r.across > 0) r.cw = f->stage_width / float(r.across);
    if (r.back > 0) r.cd = f->stage_depth / float(r.back);
    return r;
}

bool quad_add(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 a, COORD3 b, COORD3 c, COORD3 d)
{
    COORD3 points[4] = {a, b, c, d};
    return pob_part_object_polygon_add(object, points, 4) == 1;
}

bool border_add(O3_OBJECT_3D_TYPE_STRUCT** object, const floor_frame& r)
{
    const float hw = r.hw, hd = r.hd, low = -SF_FLOOR_BORDER_DEPTH;
    return quad_add(object, {hw, low, hd}, {-hw, low, hd}, {-hw, 0, hd}, {hw, 0, hd}) &&         // front
           quad_add(object, {hw, 0, -hd}, {-hw, 0, -hd}, {-hw, low, -hd}, {hw, low, -hd}) &&     // back
           quad_add(object, {hw, low, -hd}, {hw, low, hd}, {hw, 0, hd}, {hw, 0, -hd}) &&         // right
           quad_add(object, {-hw, 0, -hd}, {-hw, 0, hd}, {-hw, low, hd}, {-hw, low, -hd});       // left
}

// The cells whose i + j has the parity, each as (x1, 0, z0), (x1, 0, z1), (x0, 0, z1),
// (x0, 0, z0).
bool cells_add(O3_OBJECT_3D_TYPE_STRUCT** object, const floor_frame& r, int parity)
{
    for (int32_t i = 0; i < r.across; ++i)
        for (int32_t j = 0; j < r.back; ++j) {
            if ((i + j) % 2 != parity) continue;
            const float x0 = -r.hw + float(i) * r.cw, x1 = x0 + r.cw;
            const float z0 = -r.hd + float(j) * r.cd, z1 = z0 + r.cd;
            if (!quad_add(object, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {x0, 0, z0})) return false;
        }
    return true;
}

// A part object filled by `fill`; null (the object disposed) when a face cannot be added.
template <typename Fill>
O3_OBJECT_3D_TYPE_STRUCT** object_make(DT_DATA_HEADER_TYPE_STRUCT** floor, Fill fill)
{
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f) return nullptr;
    const floor_frame r = frame_of(f);
    O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
    if (!object) return nullptr;
    if (!fill(object, r) || em_error_occurred_f()) {
        pob_part_object_obj_free(object);
        return nullptr;
    }
    return object;
}

// Makes a joint holding the object (which the skeleton then owns) with its colour and
// name; -1 on failure, the object then disposed unless the skeleton took it.
int16_t joint_make(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, O3_OBJECT_3D_TYPE_STRUCT** object, int16_t parent,
                   const GM_COLOR_TYPE& colour, int32_t name_id)
{
    if (!object) return -1;
    char name[256] = {0};
    st_string_get_f(name, name_id);
    const int16_t joint = skj_joint_named_create_f(skeleton, name);
    if (joint < 0) {
        pob_part_object_obj_free(object);
        return -1;
    }
    if (skj_joint_object_3d_set_e(skeleton, joint, object) || em_error_occurred_f()) {
        if (skj_joint_object_3d_get_f(skeleton, joint) != object) pob_part_object_obj_free(object);
        return -1;
    }
    if (parent >= 0) skj_joint_parent_link_e(skeleton, joint, parent);
    skj_joint_color_set_e(skeleton, joint, &colour);
    return em_error_occurred_f() ? int16_t(-1) : joint;
}

bool normals_up_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    const COORD3 up = {0.0f, 1.0f, 0.0f};
    return jon_skeleton_joint_normals_set_f(skeleton, joint, kNormalsBinding, 1, &up);
}

// A new memory-only skeleton 'SFSK' with the floor's geometry; null on failure.
DT_DATA_DIRECTORY_TYPE_STRUCT** floor_skeleton_build(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    dt_data_id_set(skeleton, SF_FLOOR_SKELETON_ID);
    dt_data_memory_only_set(skeleton, 1);
    if (!sf_stage_floor_add_geometry_to_skeleton_f(skeleton, floor) || em_error_occurred_f()) {
        sk_skeleton_hndl_dispose(skeleton);
        return nullptr;
    }
    return skeleton;
}

// Gives the figure a copy of the skeleton's joint colour table in place of the one it
// holds: a figure keeps one colour table however often its skeleton is rebuilt.
bool figure_color_table_replace(DT_DATA_HEADER_TYPE_STRUCT** figure, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = skj_skeleton_joints_color_table_get_f(skeleton);
    if (!table) return !em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(table);
    if (!copy) return false;
    dt_data_kind_set(copy, DR_DATA_KIND_COLOR_TABLE);
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_field_hndl_get_f(figure, DR_DATA_KIND_COLOR_TABLE);
    const int32_t at = old ? dt_data_element_data_hndl_index_get_f(figure, old) : -1;
    if (dt_data_element_hndl_insert_e(figure, copy, at)) {
        dt_data_dispose(copy);
        return false;
    }
    if (old) dt_data_element_data_hndl_delete(figure, old);
    return !em_error_occurred_f();
}

}   // namespace

bool sf_stage_floor_background_color_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_color_type* color)
{
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!f || !color) return false;
    *color = f->background_color;
    return true;
}

int8_t sf_stage_floor_pattern_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    return f ? int8_t(f->pattern) : int8_t(0);
}

void sf_stage_floor_figure_hooks_install()
{
    ssb_stage_floor_hooks.figure_get_or_create = sf_stage_floor_figure_get_or_create_f;
    ssb_stage_floor_hooks.figure_get = sf_stage_floor_figure_find_f;
    ssb_stage_floor_hooks.background_color_get = sf_stage_floor_background_color_get_f;
    ssb_stage_floor_hooks.pattern_get = sf_stage_floor_pattern_get_f;
}

O3_OBJECT_3D_TYPE_STRUCT** sf_create_plane_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return object_make(floor, [](O3_OBJECT_3D_TYPE_STRUCT** object, const floor_frame& r) {
        return quad_add(object, {-r.hw, 0, r.hd}, {-r.hw, 0, -r.hd}, {r.hw, 0, -r.hd}, {r.hw, 0, r.hd}) &&
               border_add(object, r);
    });
}

O3_OBJECT_3D_TYPE_STRUCT** sf_create_fg_floor_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return object_make(floor, [](O3_OBJECT_3D_TYPE_STRUCT** object, const floor_frame& r) {
        return cells_add(object, r, 0) && border_add(object, r);
    });
}

O3_OBJECT_3D_TYPE_STRUCT** sf_create_bg_floor_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    return object_make(floor, [](O3_OBJECT_3D_TYPE_STRUCT** object, const floor_frame& r) {
        return cells_add(object, r, 1);
    });
}

bool sf_stage_floor_add_geometry_to_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    const SF_STAGE_FLOOR_TYPE* f = fields(floor);
    if (!skeleton || !f) return false;
    const GM_COLOR_TYPE stage = f->stage_color, background = f->background_color;

    const int16_t plane = joint_make(skeleton, sf_create_plane_f(floor), -1, stage, kNamePlane);
    if (plane < 0 || !normals_up_set(skeleton, plane) ||
        !jot_skeleton_joint_texture_mapping_set_f(skeleton, plane, kTextureMappingPlane))
        return false;
    const int16_t even = joint_make(skeleton, sf_create_fg_floor_geometry_f(floor), plane, stage, kNameEvenCells);
    if (even < 0 || !normals_up_set(skeleton, even)) return false;
    const int16_t odd = joint_make(skeleton, sf_create_bg_floor_geometry_f(floor), plane, background, kNameOddCells);
    if (odd < 0 || !normals_up_set(skeleton, odd)) return false;

    O3_OBJECT_3D_TYPE_STRUCT** sphere = pob_part_object_obj_create_f(0);
    if (!sphere) return false;
    if (!pob_part_object_sphere_add_f(sphere, SF_FLOOR_BACKGROUND_RADIUS, kSphereDepth, kSphereInwards)) {
        pob_part_object_obj_free(sphere);
        return false;
    }
    const int16_t back = joint_make(skeleton, sphere, plane, background, kNameBackground);
    if (back < 0 || !jot_skeleton_joint_texture_mapping_set_f(skeleton, back, kTextureMappingSphere)) return false;
    return sk_skeleton_build_complete_f(skeleton);
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_get_or_create_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!fields(floor)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_find_f(floor);
    // A floor whose elements are not child records cannot hold a figure.
    if (!dt_data_is_directory_f(floor)) return nullptr;
    if (!figure) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = floor_skeleton_build(floor);
        if (!skeleton) return nullptr;
        figure = dr_dancer_create_f(SF_FLOOR_FIGURE_ID, kFigureLetter, skeleton);  // takes the skeleton
        if (!figure) return nullptr;
        // The floor stands where it is built: lifting its lowest point (the background
        // sphere's) to the ground would carry the floor 100 units up.
        dr_dancer_pin_to_floor_set(figure, false);
        if (em_error_occurred_f() || dt_data_element_hndl_insert_e(floor, figure, 0)) {
            dt_data_dispose(figure);
            return nullptr;
        }
        return figure;
    }
    if (!sf_stage_floor_figure_skeleton_find_f(figure)) {
        // Read from a file: the skeleton was not stored.
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = floor_skeleton_build(floor);
        if (!skeleton) return nullptr;
        if (!figure_color_table_replace(figure, skeleton)) {
            sk_skeleton_hndl_dispose(skeleton);
            return nullptr;
        }
        if (ky_key_frame_skeleton_set_e(figure, skeleton) || em_error_occurred_f()) {
            // No partial skeleton stays with the figure.
            if (sf_stage_floor_figure_skeleton_find_f(figure) == skeleton)
                dt_data_element_data_hndl_delete(figure, skeleton);
            else
                sk_skeleton_hndl_dispose(skeleton);
            return nullptr;
        }
    } else if (!ky_key_frame_skeleton_bound_f(figure) && ky_key_frame_skeleton_bind_and_tell_e(figure)) {
        // A copied floor's figure comes without its binding.
        return nullptr;
    }
    return figure;
}

DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(document);
    return floor ? sf_stage_floor_figure_get_or_create_f(floor) : nullptr;
}

bool sf_stage_floor_create_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    DT_DATA_HEADER_TYPE_STRUCT** figure = sf_stage_floor_figure_get_or_create_f(floor);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sf_stage_floor_figure_skeleton_find_f(figure);
    if (!figure || !skeleton) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** rebuilt = floor_skeleton_build(floor);
    if (!rebuilt) return false;
    if (dt_data_copy_e(rebuilt, skeleton)) {
        sk_skeleton_hndl_dispose(rebuilt);
        return false;
    }
    sk_skeleton_hndl_dispose(rebuilt);
    // What the figure resolved from its old skeleton is resolved again.
    if (ky_key_frame_skeleton_bind_and_tell_e(figure)) return false;
    if (!figure_color_table_replace(figure, skeleton) || em_error_occurred_f()) return false;
    ++(*floor)->stamp;
    return true;
}
