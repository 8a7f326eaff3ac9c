/*
 * Draws the edited dancer in a rendered view and brings figures or joint geometry in from files.
 * The view holds its own copy of the pose and its mesh flag; changing either asks for an update,
 * and objects_submit_f reads both when it submits the scene. The file import opens the chosen file
 * as a temporary document, duplicates what the user wants and closes the document again. Because
 * of that, a duplicated dancer must first be given its own skeleton. The last function writes one
 * transparency into a dancer's joint materials.
 */
#include "sew_figure_joint_selection_view.h"

#include "amf_animation_file.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "fm_files.h"
#include "fsd_figure_select_dialog.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "mdf_model_files.h"
#include "sew_skeleton_edit_window.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "sub_submitters.h"
#include "ven_view_enclosure.h"

// ---- the rendered figure view ----

bool sew_view_bounds_on_screen_get_f(ven_view_enclosure_class* enclosure, int16_t item, gm_2d_rect_type* rect)
{
    gm_2d_rect_type fitted{};
    if (!enclosure || !enclosure->template_item_bounds_get_f(item, rect) ||
        !enclosure->template_item_bounds_fit_to_screen_get_f(item, &fitted, 100, 600))
        return false;
    // The fit gives a view all the screen's height; this window's views share theirs.
    if (rect->bottom > fitted.bottom) rect->bottom = fitted.bottom;
    // A template item from 50 to 700 with a fitted bottom of 480 is cut to 50 to 480 and accepted;
    // with a fitted bottom of 120 only 70 would remain, and the answer is false.
    return rect->bottom - rect->top >= 100;
}

sew_figure_joint_selection_view_class* sew_figure_joint_selection_view_class::sew_joint_selection_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id, int32_t document)
{
    gm_2d_rect_type r{};
    if (!sew_view_bounds_on_screen_get_f(enclosure, id, &r)) return nullptr;
    auto* view = new sew_figure_joint_selection_view_class;
    // An error left pending counts as failure even when init itself succeeds, and the half-made
    // view is disposed.
    if (!view->init(enclosure, id, r.top, r.left, r.bottom, r.right, document, nullptr, nullptr, "") ||
        em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    view->animation_set(document);
    view->frame_set(0);
    return view;
}

void sew_figure_joint_selection_view_class::dispose()
{
    if (pose_copy_) sjv_joints_values_dispose(pose_copy_);
    pose_copy_ = nullptr;
    fjs_figure_joint_selection_view_class::dispose();
}

// Replaces the kept copy, so later changes to the caller's pose do not show until this is called
// again. A null pose clears the copy, and the dancer is then drawn with the submitter's own joint
// values.
void sew_figure_joint_selection_view_class::joints_values_change(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (pose_copy_) sjv_joints_values_dispose(pose_copy_);
    pose_copy_ = pose ? sjv_joints_values_duplicate_f(pose) : nullptr;
    update(1);
}

void sew_figure_joint_selection_view_class::mesh_visable_change(bool visible)
{
    mesh_visable_ = visible ? 1 : 0;
    update(1);
}

namespace {

// Copies the pose's orientations into the submitter's when both are of one skeleton size.
void pose_copy_into(SJV_JOINTS_VALUES_TYPE_STRUCT** from, SJV_JOINTS_VALUES_TYPE_STRUCT** into)
{
    // On a different orientation count nothing is copied, because the whole array is written at
    // once and the counts must agree.
    if (!from || !into || sjv_joints_values_orientation_count_get_f(from) != sjv_joints_values_orientation_count_get_f(into))
        return;
    // The lock is held for as long as the raw orientation pointer is in use.
    sjv_joints_values_lock(from);
    sjv_joints_values_orientation_set(into, sjv_joints_values_orientation_ptr_get_f(from));
    sjv_joints_values_unlock(from);
}

} // namespace

bool sew_figure_joint_selection_view_class::objects_submit_f()
{
    llri_low_level_renderer_intf* renderer = renderer_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (!renderer || !dancer) return false;
    bool submitted = false;
    renderer->group_begin_f();
    {
        // The inner block ends the submitter's life before the group is closed.
        fsb_figure_submit_class figure(renderer, dancer);
        figure.current_frame_change_e(0.0);
        // The pose goes in after the frame change, so the kept pose is the last one written before
        // submission.
        pose_copy_into(pose_copy_, figure.joint_values_get_f());
        const coord3 origin{0.0f, 0.0f, 0.0f};
        figure.position_set(&origin);
        figure.pin_to_floor_set(0);
        figure.selection_set(joints_selection_get_f());
        figure.pick_pass_set(pick_pass_);
        submitted = figure.submit_f();
    }
    renderer->group_end_f();
    // The mesh is a reference to look at, never picked: its joints are not the dancer's.
    DT_DATA_HEADER_TYPE_STRUCT** mesh =
        mesh_visable_ && !pick_pass_ ? sew_skeleton_mesh_figure_get_f(dr_dancer_skeleton_get_f(dancer)) : nullptr;
    if (mesh) {
        renderer->group_begin_f();
        {
            fsb_figure_submit_class figure(renderer, mesh);
            figure.current_frame_change_e(0.0);
            // The mesh's result is dropped; the method answers for the dancer alone.
            figure.submit_f();
        }
        renderer->group_end_f();
    }
    return submitted;
}

// ---- the mesh figure and the skeletons of dancers read from files ----

DT_DATA_HEADER_TYPE_STRUCT** sew_skeleton_mesh_figure_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** mesh = skeleton ? dt_data_field_hndl_get_f(skeleton, DT_DATA_KIND_DANCER) : nullptr;
    if (!mesh) return nullptr;
    // A mesh read back from a file, or put back by Undo or Cancel, is a new record that
    // no one has bound to its figure yet.
    if (!ky_key_frame_skeleton_bound_f(mesh)) {
        em_error_count_guard unresolved_is_drawn_as_the_placeholder;
        ky_key_frame_skeleton_bind_e(mesh);
    }
    // Success is judged by asking again whether the mesh is bound, not by the bind call's result.
    return ky_key_frame_skeleton_bound_f(mesh) ? mesh : nullptr;
}

bool sew_dancer_skeleton_own_give_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    if (!skeleton) return false;
    // The skeleton in use is already the one stored in the dancer, so there is nothing to copy.
    if (dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON) == skeleton) return true;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_even_if_reference_f(skeleton);
    if (!copy || em_error_occurred_f()) {
        if (copy) dt_data_dispose(copy);
        return false;
    }
    // True means the insert failed; the copy then belongs to no dancer and has to be disposed
    // here.
    if (dt_data_element_hndl_insert_e(dancer, copy, 0)) {
        dt_data_dispose(copy);
        return false;
    }
    // The file reference goes before the rebind, so that the dancer resolves to the inserted copy.
    // The comparison below confirms that it did.
    dr_dancer_skeleton_file_set_f(dancer, nullptr);
    ky_key_frame_skeleton_bind_and_tell_e(dancer);
    return dr_dancer_skeleton_get_f(dancer) == copy;
}

namespace {

// A duplicate of a dancer of a document that is about to close: it keeps its figure
// as its own skeleton, so that it stands on its own wherever it is stored.
DT_DATA_HEADER_TYPE_STRUCT** dancer_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = dancer ? dt_data_duplicate_f(dancer) : nullptr;
    if (!copy) return nullptr;
    {
        em_error_count_guard resolved_as_the_original_was;
        // The skeleton has to be resolved first, as the next step copies whichever one the
        // duplicate is bound to.
        ky_key_frame_skeleton_bind_e(copy);
    }
    if (!sew_dancer_skeleton_own_give_f(copy)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

DT_DATA_HEADER_TYPE_STRUCT** object_duplicate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skeleton ? skj_joint_object_3d_get_f(skeleton, joint) : nullptr;
    return object ? dt_data_duplicate_f(object) : nullptr;
}

// The file as a document of dancers: a dance file or an animation as it stands, any
// other file as a model figure in an empty dance. -1 when not even that could be made.
int32_t figures_document_open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Remembered so that errors from a failed reading attempt can be taken back without losing
    // earlier ones.
    const int16_t errors = em_error_count_get_f();
    const int32_t opened = amf_animation_file_read_f(file, 1, 0);
    if (opened >= 0 && dc_document_kind_get_f(opened) == DC_DOCUMENT_KIND_DANCE) return opened;
    // The file opened as another kind of document, which is closed before the model import is
    // tried.
    if (opened >= 0) dc_document_dispose_f(opened, 0);
    // Not a dance: what the readers said about it is no longer the question.
    em_error_count_set(errors);
    int32_t document = -1;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &document) || document < 0) return -1;
    FM_FILE_IDENTIFIER_TYPE model = *file;
    // A failed import still returns the document, now without a figure; the caller finds a dancer
    // count of 0 and reports that instead.
    if (!mdl_model_texture_figure_import_f(&model, document, 0)) em_error_count_set(errors);
    return document;
}

} // namespace

bool figure_and_object_get_from_file_f(DT_DATA_HEADER_TYPE_STRUCT*** dancer_out,
                                       DT_DATA_HEADER_TYPE_STRUCT*** object_out, const char* prompt)
{
    // Cleared before the first return, so a cancelled choice leaves null in both outs.
    if (dancer_out) *dancer_out = nullptr;
    if (object_out) *object_out = nullptr;
    FM_FILE_IDENTIFIER_TYPE file{};
    fmi_file_identifier_null_set(&file);
    if (!fc_file_identifier_get_import_figures_f(&file, nullptr)) return false;
    const int32_t document = figures_document_open_f(&file);
    if (document < 0) return false;
    const int32_t count = dn_dancer_count_get_f(document);
    if (count <= 0) {
        dc_document_dispose_f(document, 0);
        em_error_report_with_string_resource(SEW_TEXT_NO_FIGURE);
        return false;
    }
    DT_DATA_HEADER_TYPE_STRUCT** first = dn_dancer_hndl_indexed_get_f(document, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** first_skeleton = first ? dr_dancer_skeleton_get_f(first) : nullptr;
    // One figure and no geometry wanted leaves nothing to choose, so the dialog is skipped.
    if (count == 1 && !object_out) {
        if (dancer_out) *dancer_out = dancer_duplicate_f(first);
        dc_document_dispose_f(document, 0);
        return !dancer_out || *dancer_out;
    }
    // The object out is known to be non-null here, since the case above returned without it. A
    // single joint needs no dialog either.
    if (count == 1 && first_skeleton && skj_joint_count_get_f(first_skeleton) == 1) {
        *object_out = object_duplicate_f(first_skeleton, 0);
        dc_document_dispose_f(document, 0);
        return *object_out != nullptr;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** dancers = dn_dance_selection_create_f();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = first_skeleton ? jts_joint_selection_create_f(first_skeleton) : nullptr;
    bool ok = false;
    if (dancers && joints) {
        ok = fsd_figure_select_dialog_class::do_f(document, dancers, joints, prompt ? prompt : "");
        DT_DATA_HEADER_TYPE_STRUCT** chosen =
            ok && dn_dance_selection_count_get_f(dancers) > 0
                ? dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(dancers, 0))
                : nullptr;
        if (chosen) {
            if (dancer_out) *dancer_out = dancer_duplicate_f(chosen);
            if (object_out) {
                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(chosen);
                int16_t joint = jts_joint_selected_get_f(joints);
                // With no joint picked in the dialog, the root joint's geometry is taken.
                if (joint < 0 && skeleton) joint = sk_skeleton_root_joint_get_f(skeleton);
                *object_out = object_duplicate_f(skeleton, joint);
            }
        }
    }
    if (joints) jts_joint_selection_dispose(joints);
    if (dancers) dn_dance_selection_dispose(dancers);
    // Closed last, because the chosen dancer and its skeleton belong to this document and the
    // duplicates are made from them.
    dc_document_dispose_f(document, 0);
    return ok;
}

int32_t sew_dancer_transparency_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float value)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    // A null dancer or one without a skeleton gives a count of 0, so the loop does not run and 0
    // is returned.
    const int16_t count = skeleton ? skj_joint_count_get_f(skeleton) : 0;
    int32_t done = 0;
    for (int16_t joint = 0; joint < count; ++joint) {
        jom_joint_material_hndl material = jom_joint_material_get_from_dancer_f(dancer, joint);
        if (!material) {
            material = jom_joint_material_create_f();
            if (!material) break;
            // Until the insert succeeds the new material belongs to this function, which disposes
            // it on failure. If that happens at joint 4, joints 0 to 3 keep the new value and 4 is
            // returned.
            if (!jom_material_hndl_insert_f(material, dancer, joint)) {
                jom_joint_material_dispose_f(material);
                break;
            }
        }
        (*material)->transparency = value;
        ++done;
    }
    return done;
}
