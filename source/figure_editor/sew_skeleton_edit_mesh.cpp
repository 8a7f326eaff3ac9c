// The skeleton edit window's mesh figure and joint geometry: a whole figure read from a
// file kept in the skeleton record and drawn semi-transparently beside the dancer as the
// shape the skeleton is fitted to, and the selected joint's geometry taken from a joint
// of a figure in a file.
#include <cstring>

#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "mdf_model_files.h"
#include "sew_figure_joint_selection_view.h"
#include "sew_skeleton_edit_window.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

constexpr int16_t kDecimals = 3;
constexpr int16_t kMeshFields[] = {SEW_ITEM_MESH_X, SEW_ITEM_MESH_HEIGHT, SEW_ITEM_MESH_Z};
// The frame values the mesh origin fields show, in their order: location X, height,
// location Z.
constexpr int32_t kMeshChannels[] = {DRF_CHANNEL_X, DRF_CHANNEL_VERTICAL, DRF_CHANNEL_Z};
constexpr int32_t kPathNameSize = 256;

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** sew_skeleton_edit_window_class::mesh_figure_get_f() const
{
    return sew_skeleton_mesh_figure_get_f(skeleton_get_f());
}

void sew_skeleton_edit_window_class::mesh_items_setup()
{
    DT_DATA_HEADER_TYPE_STRUCT** mesh = mesh_figure_get_f();
    const bool with = mesh != nullptr;
    item_enable_change(SEW_ITEM_MESH_SHOW, with);
    item_enable_change(SEW_ITEM_MESH_REMOVE, with);
    item_group_enable_change(SEW_ITEM_MESH_ORIGIN_FIRST, SEW_ITEM_MESH_ORIGIN_LAST, with);
    for (int16_t field : kMeshFields) item_enable_change(int16_t(field + SEW_STEPPER_OFFSET), with);
    char name[kPathNameSize + 1] = "";
    if (with) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(mesh);
        DT_DATA_HEADER_TYPE_STRUCT** path = skeleton ? sk_skeleton_model_file_path_get_f(skeleton) : nullptr;
        FM_FILE_IDENTIFIER_TYPE file{};
        if (path) {
            // The name is shown whether or not the file is still where it was.
            em_error_count_guard a_moved_file_still_has_its_name;
            fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(path), &file);
        }
        if (file.file_name[0]) std::strncpy(name, file.file_name, kPathNameSize);
        else if (skeleton) sk_skeleton_name_get(skeleton, name);
        for (int k = 0; k < 3; ++k)
            item_float_set_e(kMeshFields[k], drf_dancer_frame_value_get_f(mesh, 0.0f, kMeshChannels[k]), kDecimals);
    }
    item_string_set_e(SEW_ITEM_MESH_NAME, name);
    item_enable(SEW_ITEM_MESH_CHOOSE);
    item_enable(SEW_ITEM_MESH_FRAME);
}

void sew_skeleton_edit_window_class::mesh_choose()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (!skeleton) return;
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, SEW_TEXT_MESH_PROMPT);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    if (!figure_and_object_get_from_file_f(&dancer, nullptr, prompt)) return;
    if (dancer) {
        if (DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_field_hndl_get_f(skeleton, DT_DATA_KIND_DANCER))
            dt_data_element_data_hndl_delete(skeleton, old);
        dt_data_element_insert_duplicate_e(skeleton, dancer, -1);
        dt_data_dispose(dancer);
        if (DT_DATA_HEADER_TYPE_STRUCT** mesh = mesh_figure_get_f()) {
            sew_dancer_transparency_set_e(mesh, SEW_MESH_TRANSPARENCY);
            dr_dancer_pin_to_floor_set(mesh, false);
            for (int32_t channel : kMeshChannels) drf_dancer_frame_value_set_without_undo_e(mesh, 0, channel, 0.0f);
        }
        item_value_set_e(SEW_ITEM_MESH_SHOW, 1);
        // The view follows the check box, which may have been off for an earlier mesh.
        mesh_show();
    }
    mesh_items_setup();
}

void sew_skeleton_edit_window_class::mesh_remove()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** mesh = skeleton ? dt_data_field_hndl_get_f(skeleton, DT_DATA_KIND_DANCER) : nullptr;
    if (mesh) {
        dt_data_element_data_hndl_delete(skeleton, mesh);
        if (rendered_view_) rendered_view_->update(1);
    }
    mesh_items_setup();
}

void sew_skeleton_edit_window_class::mesh_show()
{
    if (rendered_view_) rendered_view_->mesh_visable_change(item_value_get_f(SEW_ITEM_MESH_SHOW) != 0);
}

void sew_skeleton_edit_window_class::mesh_origin_change()
{
    DT_DATA_HEADER_TYPE_STRUCT** mesh = mesh_figure_get_f();
    if (!mesh) return;
    for (int k = 0; k < 3; ++k) {
        float value = 0.0f;
        // A field that does not read as a number leaves that coordinate where it was.
        if (item_float_get_f(kMeshFields[k], &value))
            drf_dancer_frame_value_set_without_undo_e(mesh, 0, kMeshChannels[k], value);
    }
    if (rendered_view_) rendered_view_->update(1);
}

void sew_skeleton_edit_window_class::joint_geometry_change()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, SEW_TEXT_GEOMETRY_PROMPT);
    DT_DATA_HEADER_TYPE_STRUCT** object = nullptr;
    if (!figure_and_object_get_from_file_f(nullptr, &object, prompt) || !object) {
        if (object) dt_data_dispose(object);
        return;
    }
    // The skeleton takes the caller's hold of the object.
    if (skj_joint_object_3d_set_e(skeleton, joint, object)) {
        dt_data_dispose(object);
        return;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** unedited = original_skeleton_get_f();
    if (!unedited) return;
    DT_DATA_HEADER_TYPE_STRUCT** copy = skj_skeleton_joint_valid_f(unedited, joint) ? dt_data_duplicate_f(object) : nullptr;
    if (copy) {
        // Scales are rebuilt from the unedited copy: the new shape is that copy's too,
        // taken as it stands.
        if (skj_joint_object_3d_set_e(unedited, joint, copy)) {
            dt_data_dispose(copy);
        } else {
            coord3 one{1, 1, 1};
            quaternion identity{1, {0, 0, 0}};
            skj_joint_scale_set_e(skeleton, joint, &one);
            skj_joint_uniform_scale_set_e(skeleton, joint, 1.0f);
            skj_joint_zero_orientation_set_e(skeleton, joint, &identity);
        }
    }
    update_skeleton_views();
    // The new shape has its own length: the length range and whether the length can be
    // edited follow it.
    joint_item_limits_set_e();
    items_enabled_handle();
    selection_items_setup_e();
}
