/*
 * Runs an editing session for a joint map between a source and a destination figure, and reads and
 * writes such maps as documents. Editing works on a private copy of the caller's map: initiate
 * makes the copy, lends it to the viewer while the dialog runs, and copies it back only when the
 * dialog is accepted. The viewer holds the skeletons, poses and modes, and the handlers move data
 * between its poses and the working map. That goes two ways: the rotations are derived from a pair
 * of poses, or the stored rotations are applied to the source pose to produce the destination
 * pose. The document functions work on duplicates, so the skeletons and map passed to them stay
 * untouched.
 */
#include "jmw_joint_map_controller.h"

#include <cmath>

#include "dc_documents.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "fmd_file_dialogs.h"
#include "gen_geometry.h"
#include "jmw_joint_map_viewer.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "ski_skeleton_info.h"
#include "st_strings.h"

namespace {

// No rotation: w is 1 and the vector part zero. It serves as the starting value before a fetch and
// as the result when a skeleton is missing or an alignment fails.
constexpr quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};
constexpr int32_t kEntrySize = int32_t(sizeof(JTM_JOINT_MAP_TYPE_STRUCT));

// An entry counts as unmapped only when both ends of its source range are negative, so a range of
// -1 to -1 is skipped and 4 to 7 is used. Both rotation functions test this first and leave an
// unmapped entry as it was.
bool source_mapped(const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    return !(entry.source.start_joint < 0 && entry.source.end_joint < 0);
}

// The map's child table of the kind, when it holds whole entries.
DT_DATA_HEADER_TYPE_STRUCT** entry_table(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t kind)
{
    // Entries are copied into a fixed struct, so a table whose element size differs is treated as
    // absent instead of being read with the wrong layout.
    DT_DATA_HEADER_TYPE_STRUCT** table = map ? dt_data_field_hndl_get_f(map, kind) : nullptr;
    if (!table || dt_data_element_size_get_f(table) != kEntrySize) return nullptr;
    return table;
}

// The rotations of every mapped entry of one table, entry by entry.
void table_xforms_compute(DT_DATA_HEADER_TYPE_STRUCT** table, int32_t count, bool current,
                          SJV_JOINTS_VALUES_TYPE_STRUCT** source, SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    // Each entry is copied out, changed and written back by index. An entry that cannot be fetched
    // is passed over and the rest are still computed. An unmapped one is written back with the
    // same contents.
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        if (!dt_data_element_get_f(table, &entry, i, kEntrySize)) continue;
        if (current) jmw_joint_map_controller::joint_map_xform_compute(&entry, source, destination);
        else jmw_joint_map_controller::joint_map_xform_3_9_compute(&entry, source, destination);
        dt_data_element_set(table, reinterpret_cast<const char*>(&entry), i);
    }
}

// The joint orientations of the range gathered into one float rotation.
quaternion range_gathered(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, JTR_JOINT_RANGE_TYPE range)
{
    quaternion out = kIdentity;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return out;
    // The gather works through a pointer to the pose's orientations, so the pose stays locked from
    // the moment the pointer is taken until the gather has returned.
    sjv_joints_values_lock(pose);
    sjv_joint_range_float_orientations_gather(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), &range,
                                              &out);
    sjv_joints_values_unlock(pose);
    return out;
}

// Accepts null, so that cleanup code can release every record of a chain without tracking how far
// the chain got.
void record_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (record) dt_data_dispose(record);
}

} // namespace

jmw_joint_map_controller::jmw_joint_map_controller()
{
    viewer_ = new jmw_joint_map_viewer;
    if (viewer_) viewer_->controller_set(this);
}

jmw_joint_map_controller::~jmw_joint_map_controller() = default;

// The viewer's link back to this object is cut before the viewer goes, so its teardown cannot call
// into a controller that is itself being taken apart. The base class is disposed last, once the
// members have been released.
void jmw_joint_map_controller::dispose()
{
    if (viewer_) {
        viewer_->controller_set(nullptr);
        viewer_->dispose();
        viewer_ = nullptr;
    }
    working_map_release();
    obc_object_class::dispose();
}

// ---- running the editor ----

bool jmw_joint_map_controller::initialize()
{
    return viewer_ && viewer_->create_presentation_layer();
}

// True means that the dialog was accepted and the caller's map now holds the edits. A dialog that
// ends with false drops the working copy and leaves the caller's map unchanged. The copy must
// exist before joint_map_set, because the viewer edits that record directly.
bool jmw_joint_map_controller::initiate(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                        JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!viewer_ || !map) return false;
    viewer_->src_skeleton_set(source);
    viewer_->dst_skeleton_set(destination);
    if (!working_map_begin_f(map, destination)) return false;
    viewer_->joint_map_set(working_map_);
    set_figure_labels();
    set_frame_range();
    const bool ok = viewer_->initiate();
    // The dialog's list must not keep showing a map about to go.
    viewer_->joint_map_set(nullptr);
    if (!ok) {
        working_map_release();
        return false;
    }
    return working_map_accept_f();
}

// The source dancer is remembered only while initiate runs. It has to be set beforehand, since
// initiate reads it for the name label and the frame range, and the frame handler reads it while
// the dialog is up.
bool jmw_joint_map_controller::initiate_from_dancer(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                    JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** source = source_dancer ? dr_dancer_skeleton_get_f(source_dancer) : nullptr;
    if (!source) return false;
    source_dancer_ = source_dancer;
    const bool ok = initiate(source, destination, map);
    source_dancer_ = nullptr;
    return ok;
}

// Adds the destination dancer for the length of the session, where it supplies the name label. The
// rest goes through initiate_from_dancer, which returns false when there is no source dancer or it
// has no skeleton.
bool jmw_joint_map_controller::initiate_from_dancers(DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                                     DT_DATA_HEADER_TYPE_STRUCT** destination_dancer,
                                                     JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination =
        destination_dancer ? dr_dancer_skeleton_get_f(destination_dancer) : nullptr;
    if (!destination) return false;
    dest_dancer_ = destination_dancer;
    const bool ok = initiate_from_dancer(source_dancer, destination, map);
    dest_dancer_ = nullptr;
    return ok;
}

void jmw_joint_map_controller::set_figure_labels()
{
    char name[ST_STRING_SIZE] = "";
    if (source_dancer_) dr_dancer_name_get(source_dancer_, name);
    viewer_->src_name_set(name);
    // The buffer is shared by both labels. Without this reset, a session with no destination
    // dancer would show the source's name on both figures.
    name[0] = 0;
    if (dest_dancer_) dr_dancer_name_get(dest_dancer_, name);
    viewer_->dst_name_set(name);
}

void jmw_joint_map_controller::set_frame_range()
{
    // Frame stepping needs a source dancer whose last key frame is above 1. A last frame of 30
    // gives the range 0 to 30, while 0 or 1 disables the control.
    const int32_t last = source_dancer_ ? ky_key_frame_last_get_f(source_dancer_) : 0;
    if (source_dancer_ && last > 1) {
        viewer_->frame_change_enable();
        viewer_->frame_range_set(0, last);
    } else {
        viewer_->frame_change_disable();
    }
}

// ---- handlers ----

void jmw_joint_map_controller::update_joint_map_xforms()
{
    if (viewer_) joint_map_xforms_compute(working_map_, viewer_->src_pose(), viewer_->dst_pose());
}

// Applies the stored rotations to the source pose and writes the result into the destination pose.
// This is the opposite direction to update_joint_map_xforms, which derives the rotations from the
// two poses, so a handler has to pick the one that fits the mode.
void jmw_joint_map_controller::xform_dst_joint_values()
{
    if (!viewer_ || !working_map_) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** source = viewer_->src_pose();
    SJV_JOINTS_VALUES_TYPE_STRUCT** destination = viewer_->dst_pose();
    if (source && destination) jtm_joints_values_map(working_map_, source, destination, nullptr);
}

void jmw_joint_map_controller::handle_joint_mapping_changed() { update_joint_map_xforms(); }

void jmw_joint_map_controller::handle_frame_number_changed()
{
    if (!viewer_) return;
    if (source_dancer_ && viewer_->src_pose())
        drf_dance_frame_joints_values_retrieve_f(source_dancer_, viewer_->frame_number(), viewer_->src_pose());
    // In test mode the destination follows the dance, so it is mapped again from the pose just
    // retrieved, before the views are redrawn.
    if (viewer_->is_test_mode()) xform_dst_joint_values();
    viewer_->refresh_views();
}

void jmw_joint_map_controller::handle_map_mirrors(bool on)
{
    // The flag goes on the working copy, so it reaches the caller's map only if the dialog is
    // accepted. The same holds for the show-editor flag below.
    if (working_map_) jtm_joint_map_auto_map_mirrors_set(working_map_, on ? 1 : 0);
}

void jmw_joint_map_controller::handle_always_show_editor(bool on)
{
    if (working_map_) jtm_joint_map_show_editor_set(working_map_, on ? 1 : 0);
}

// Carries an edit of the selected joints over to their mirror twins when mirror mode is on. The
// twins are collected in a temporary selection of the same skeleton, which is released whether or
// not any were found. The result tells the caller whether the pose was mirrored.
bool jmw_joint_map_controller::pose_mirror(bool source)
{
    if (!viewer_ || !viewer_->is_mirror_mode()) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = source ? viewer_->src_skeleton() : viewer_->dst_skeleton();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = source ? viewer_->src_pose() : viewer_->dst_pose();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selected = source ? viewer_->src_selection() : viewer_->dst_selection();
    if (!skeleton || !pose || !selected) return false;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** twins = jts_joint_selection_create_f(skeleton);
    if (!twins) return false;
    const bool mirrored = jts_joints_mirror_select_f(skeleton, selected, twins) != 0;
    if (mirrored) sjv_joints_values_mirror(pose, twins);
    jts_joint_selection_dispose(twins);
    return mirrored;
}

void jmw_joint_map_controller::handle_src_pose_changed()
{
    if (!viewer_) return;
    // Mirroring comes first so that the step after it sees the twins' new values as well. In test
    // mode the rotations stay fixed and the destination is posed from them. Otherwise the edited
    // pose gives new rotations.
    pose_mirror(true);
    if (viewer_->is_test_mode()) xform_dst_joint_values();
    else update_joint_map_xforms();
    viewer_->refresh_views();
}

void jmw_joint_map_controller::handle_dst_pose_changed()
{
    if (!viewer_) return;
    // The views are redrawn here only if mirroring changed further joints. The rotations are then
    // recomputed in every mode, so posing the destination by hand redefines the map, even in test
    // mode.
    if (pose_mirror(false)) viewer_->refresh_views();
    update_joint_map_xforms();
}

void jmw_joint_map_controller::handle_reset()
{
    if (!viewer_) return;
    viewer_->src_default_pose_set();
    viewer_->frame_number_set(0);
    // In test mode only the source is reset. The destination is a product of the map there, so it
    // is computed again and the rotations are kept.
    if (viewer_->is_test_mode()) {
        xform_dst_joint_values();
        viewer_->refresh_views();
        return;
    }
    // Both poses are reset before either handler runs, so that the recomputation does not pair a
    // reset pose with an old one. The source handler goes last because it redraws the views
    // unconditionally.
    viewer_->dst_default_pose_set();
    handle_dst_pose_changed();
    handle_src_pose_changed();
}

void jmw_joint_map_controller::handle_mode_changed()
{
    if (!viewer_ || !working_map_ || viewer_->is_map_mode()) return;
    // Valid rotations are shown by posing the destination with them. Recomputing them here would
    // replace the stored rotations with ones taken from whatever poses are on display. Only a map
    // without valid rotations gets them from the current poses.
    if (jtm_joint_map_xforms_are_valid(working_map_)) {
        // The destination shows the map applied to the source pose.
        xform_dst_joint_values();
        viewer_->refresh_views();
    } else {
        update_joint_map_xforms();
    }
}

void jmw_joint_map_controller::handle_guess()
{
    if (!viewer_) return;
    // The undo state must be taken before the working map is changed, or undo would bring back the
    // guessed entries. Clearing and replacing the map keep the same order.
    viewer_->update_undo();
    jtm_joints_maps_guess_by_name(viewer_->src_skeleton(), viewer_->dst_skeleton(), working_map_);
    viewer_->refresh_views();
}

void jmw_joint_map_controller::handle_clear()
{
    if (!viewer_) return;
    viewer_->update_undo();
    jtm_joints_maps_clear(working_map_);
    viewer_->refresh_views();
}

void jmw_joint_map_controller::undo()
{
    if (!viewer_) return;
    viewer_->undo();
    viewer_->refresh_views();
}

void jmw_joint_map_controller::handle_undo() { undo(); }

// Replaces the contents of the working map but keeps the record itself, because the viewer refers
// to it. The argument is only copied from, so the caller keeps ownership of it.
void jmw_joint_map_controller::set_new_joint_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!viewer_ || !working_map_ || !map) return;
    viewer_->update_undo();
    // A non-zero result means that the copy failed. The state saved just above is then restored,
    // so a partly overwritten map does not stay in use.
    if (dt_data_copy_e(map, working_map_)) {
        undo();
        return;
    }
    // The incoming map may have an older layout or another entry order, so it gets the same two
    // steps as the copy made in working_map_begin_f.
    jtm_joint_map_convert_to_latest_f(working_map_);
    jtm_joint_map_reorder_to_display_order(working_map_, viewer_->dst_skeleton());
    // The list shows the same record; its rows follow the new entries.
    viewer_->joint_map_rows_update();
    if (jtm_joint_map_xforms_are_valid(working_map_)) {
        xform_dst_joint_values();
        viewer_->refresh_views();
    } else {
        update_joint_map_xforms();
    }
}

// The caller's map is not written to until the dialog is accepted, so it still holds the state at
// the start. Reverting can itself be undone, since set_new_joint_map saves the undo state first.
void jmw_joint_map_controller::handle_revert() { set_new_joint_map(callers_map_); }

void jmw_joint_map_controller::handle_load_map()
{
    if (!viewer_) return;
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    uint8_t read_only = 0;
    if (!fc_animations_and_palettes_file_identifier_get_f(&file, &read_only)) return;
    bool has_skeletons = false;
    // The map found belongs to this method. set_new_joint_map copies its contents, so it is
    // disposed of right afterwards.
    JTM_JOINTS_MAPS_TYPE_STRUCT** found =
        joint_map_file_search_f(&file, viewer_->src_skeleton(), viewer_->dst_skeleton(), &has_skeletons);
    if (found) {
        set_new_joint_map(found);
        dt_data_dispose(found);
    } else if (has_skeletons && !em_error_occurred_f()) {
        em_error_action_set(0);
        em_error_report_with_string("%s", JMW_NO_MAP_FOUND_TEXT);
    }
}

void jmw_joint_map_controller::handle_save_map()
{
    if (!viewer_ || !working_map_) return;
    // The document is built before a file name is asked for, so a failure there ends the command
    // without showing the dialog. It is disposed of on cancel and after writing alike.
    const int32_t document = joint_map_document_create_f(viewer_->src_skeleton(), viewer_->dst_skeleton(), working_map_);
    if (document == DC_DOCUMENT_NONE) return;
    char prompt[ST_STRING_SIZE] = "";
    st_string_get_f(prompt, JMW_STRING_SAVE_PROMPT);
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    if (fmd_save_file_name_get_f(&file, prompt, "", SDC_SKELETON_INFO_FILE_TYPE)) joint_map_document_write(document, &file);
    dc_document_dispose_f(document, 0);
}

// ---- the rotations ----

void jmw_joint_map_controller::getTwistAxis(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3* axis)
{
    // The twist axis is the direction along the bone. The joint's reference axis is the default,
    // and it is kept when the joint has no child or several, as no single bone direction exists
    // then. With exactly one child, that child's offset gives the direction, unless all three
    // components are within the epsilon of zero.
    coord3 reference{0.0f, 0.0f, 0.0f};
    skj_joint_axis_reference_float_get(skeleton, joint, &reference);
    *axis = reference;
    const int16_t child = skj_first_child_get_f(skeleton, joint);
    if (child < 0 || skj_next_sibling_get_f(skeleton, child) >= 0) return;
    coord3 offset{0.0f, 0.0f, 0.0f};
    skj_joint_offset_get_e(skeleton, child, &offset);
    if (std::fabs(offset.x) > JMW_OFFSET_EPSILON || std::fabs(offset.y) > JMW_OFFSET_EPSILON ||
        std::fabs(offset.z) > JMW_OFFSET_EPSILON)
        *axis = offset;
    vector_normalize(axis);
}

// Builds a frame of three axes for the joint, in its own coordinates: the twist axis, a second
// axis leaning towards the figure's up, and a side axis perpendicular to both. Two figures with
// differently oriented joints become comparable this way, because the frame depends on bone
// direction and figure up.
void jmw_joint_map_controller::getJointLocalAxes(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, coord3* axes)
{
    coord3 t{0.0f, 0.0f, 0.0f};
    getTwistAxis(sjv_skeleton_hndl_get_f(pose), joint, &t);
    axes[0] = t;
    quaternion world = kIdentity, inverse;
    sjv_joint_orientation_xfms_get(pose, joint, &world);
    // The inverse of the joint's orientation brings the figure's up and back directions into the
    // joint's coordinates, where the twist axis already is.
    qt_invert(&inverse, &world);
    coord3 up_figure{0.0f, 1.0f, 0.0f}, back_figure{0.0f, 0.0f, -1.0f}, u, v;
    qt_xform(&inverse, &u, 1, &up_figure);
    qt_xform(&inverse, &v, 1, &back_figure);
    const float cosine = t.x * u.x + t.y * u.y + t.z * u.z;
    coord3 s;
    // A cross product with a nearly parallel vector has almost no length and no usable direction,
    // so a bone close to vertical uses the back direction instead. With no rotation, a twist axis
    // of (1,0,0) gives a cosine of 0 and uses up, and the second axis becomes (0,1,0). A twist
    // axis of (0,1,0) gives 1 and uses back.
    vector_cross(&s, &t, std::fabs(cosine) < JMW_UP_ALIGNED_COS ? &u : &v);
    vector_normalize(&s);
    vector_cross(&axes[1], &s, &t);
    axes[2] = s;
}

void jmw_joint_map_controller::joint_map_xform_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry,
                                                       SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                       SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!entry || !source_mapped(*entry)) return;
    quaternion s = kIdentity, d = kIdentity, inverse, xform;
    sjv_joint_orientation_xfms_get(source, entry->source.start_joint, &s);
    sjv_joint_orientation_xfms_get(destination, entry->dest.start_joint, &d);
    // The result is the rotation that, multiplied after the source joint's orientation in the same
    // argument order, gives the destination joint's orientation. Two joints with equal
    // orientations therefore get the identity. Only the start joints of the two ranges matter
    // here.
    qt_invert(&inverse, &s);
    qt_multiply(&xform, &inverse, &d);
    entry->xform = xform;
}

void jmw_joint_map_controller::joint_map_xform_3_9_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry,
                                                           SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                           SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!entry || !source_mapped(*entry)) return;
    coord3 a[3], b[3];
    getJointLocalAxes(source, entry->source.start_joint, a);
    getJointLocalAxes(destination, entry->dest.start_joint, b);
    // x turns the source joint's axes onto the destination's. If no alignment can be found, the
    // identity stands in, and the remaining steps still work.
    quaternion x = kIdentity;
    if (!qt_align2(&x, a, b)) x = kIdentity;
    entry->xform = x;
    // The rotation gathered over the source range is re-expressed in the destination's axes by
    // multiplying with x on one side and its inverse on the other. A source range at rest stays
    // the identity through this. Normalizing after each product keeps rounding errors from
    // building up.
    quaternion g = range_gathered(source, entry->source), t, x_inverse;
    qt_multiply(&t, &x, &g);
    qt_normalize(&t);
    qt_invert(&x_inverse, &x);
    qt_multiply(&g, &t, &x_inverse);
    qt_normalize(&g);
    // The offset is what still separates the converted source rotation from the one gathered over
    // the destination range, so it records how the two poses differ beyond the alignment in x.
    quaternion h = range_gathered(destination, entry->dest), offset;
    qt_diff(&offset, &g, &h);
    entry->offset = offset;
}

void jmw_joint_map_controller::joint_map_xforms_compute(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                        SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                        SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!map || !source || !destination) return;
    DT_DATA_HEADER_TYPE_STRUCT** current = entry_table(map, JTM_JOINT_MAP_TABLE_TYPE);
    if (!current) return;
    DT_DATA_HEADER_TYPE_STRUCT** old = entry_table(map, JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE);
    // The current table is required and sets the upper limit, while the 3.9 table is optional.
    // With 20 current entries, a 3.9 table of 18 has all 18 computed and one of 25 only its first
    // 20.
    const int32_t count = dt_data_element_count_get_f(current);
    table_xforms_compute(current, count, true, source, destination);
    // Only the indexes the 3.9 table has; keeping the two alike is the map's own business.
    if (old) {
        const int32_t old_count = dt_data_element_count_get_f(old);
        table_xforms_compute(old, old_count < count ? old_count : count, false, source, destination);
    }
}

// ---- the working map ----

bool jmw_joint_map_controller::working_map_begin_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    // A copy left from an earlier session is released first, so beginning again does not leak it.
    working_map_release();
    callers_map_ = map;
    if (!map) return false;
    working_map_ = dt_data_duplicate_even_if_reference_f(map);
    if (!working_map_) return false;
    // Only the copy is brought up to date, so that Cancel leaves the caller's map as it
    // came, bytes and flags alike.
    jtm_joint_map_convert_to_latest_f(working_map_);
    jtm_joint_map_reorder_to_display_order(working_map_, destination);
    return true;
}

bool jmw_joint_map_controller::working_map_accept_f()
{
    if (!working_map_ || !callers_map_) {
        working_map_release();
        return false;
    }
    // The flag is set before the copy so that the caller's map receives it too. On the next edit
    // the stored rotations are then shown instead of being recomputed.
    jtm_joint_map_xforms_are_valid_set(working_map_, 1);
    // An error already pending counts as a failure even when the copy itself reports none. The
    // working copy is released in either case.
    const bool failed = dt_data_copy_e(working_map_, callers_map_) || em_error_occurred_f();
    working_map_release();
    return !failed;
}

void jmw_joint_map_controller::working_map_release()
{
    record_dispose(working_map_);
    working_map_ = nullptr;
}

// ---- joint-map documents ----

int32_t jmw_joint_map_controller::joint_map_document_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                              JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!source || !destination || !map) return DC_DOCUMENT_NONE;
    // Each duplicate is attempted only if the one before succeeded, so a non-null map copy proves
    // that all three exist.
    DT_DATA_HEADER_TYPE_STRUCT** source_copy = dt_data_duplicate_f(source);
    DT_DATA_HEADER_TYPE_STRUCT** dest_copy = source_copy ? dt_data_duplicate_f(destination) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** map_copy = dest_copy ? dt_data_duplicate_even_if_reference_f(map) : nullptr;
    int32_t document = DC_DOCUMENT_NONE;
    if (map_copy) {
        jtm_joint_map_xforms_are_valid_set(map_copy, 1);
        // The map is stored with the skeleton copies before they are saved into the document,
        // because the skeletons are what carry it there. A failed store leaves the document at
        // none, and a document handed back along with an error is disposed of.
        if (!sjm_skeletons_joint_map_store_e(source_copy, dest_copy, map_copy) &&
            (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &document) || document == DC_DOCUMENT_NONE)) {
            if (document != DC_DOCUMENT_NONE) dc_document_dispose_f(document, 0);
            document = DC_DOCUMENT_NONE;
        }
        // The source figure first: loading finds the direction by the skeletons' lists.
        if (document != DC_DOCUMENT_NONE &&
            (!ski_skeleton_info_save_f(document, source_copy) || !ski_skeleton_info_save_f(document, dest_copy))) {
            dc_document_dispose_f(document, 0);
            document = DC_DOCUMENT_NONE;
        }
    }
    record_dispose(map_copy);
    record_dispose(dest_copy);
    record_dispose(source_copy);
    return document;
}

// Changes the caller's identifier: the name's extension is replaced, so "Walk.txt" becomes
// "Walk.ovi". The file type and creator are set only once the save has succeeded.
void jmw_joint_map_controller::joint_map_document_write(int32_t document, FM_FILE_IDENTIFIER_TYPE* file)
{
    char base[256] = "";
    fme_file_extension_remove(file->file_name, base, int16_t(sizeof base));
    fme_file_extension_add(file->file_name, int16_t(sizeof file->file_name), base, ".ovi");
    if (!dc_document_save_as_file_e(document, file))
        fm_file_type_and_creator_set_e(file, SDC_SKELETON_INFO_FILE_TYPE, SDC_FIGURE_FILE_CREATOR);
}

bool jmw_joint_map_controller::joint_map_document_save_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                         JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                         FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    const int32_t document = joint_map_document_create_f(source, destination, map);
    if (document == DC_DOCUMENT_NONE) return false;
    joint_map_document_write(document, file);
    dc_document_dispose_f(document, 0);
    // Writing returns no result of its own, so failure is read from the pending error. An error
    // pending from before the call gives false as well.
    return !em_error_occurred_f();
}

JTM_JOINTS_MAPS_TYPE_STRUCT** jmw_joint_map_controller::joint_map_file_search_f(
    const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** source,
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination, bool* has_skeletons)
{
    // has_skeletons lets the caller tell a file without a skeleton list from one whose skeletons
    // hold no matching map, since both return null.
    if (has_skeletons) *has_skeletons = false;
    if (!file) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_file_skeletons_get_f(file);
    if (!list) return nullptr;
    if (has_skeletons) *has_skeletons = true;
    JTM_JOINTS_MAPS_TYPE_STRUCT** found = sjm_skeleton_list_joint_map_search_f(list, source, destination);
    // The list is only needed for the search and goes here. The map returned outlives it, and the
    // caller must dispose of it.
    dt_data_dispose(list);
    return found;
}
