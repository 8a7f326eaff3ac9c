/*
 * Runs the modal dialog in which the skeleton of one dancer is edited joint by joint. The command
 * at the end hands the first selected dancer to do_f, which first gives it a skeleton of its own
 * and then runs the window. Each edit takes the same path: a child message takes a snapshot, a
 * slider writes its value into its field, the edit method reads the fields and changes the
 * skeleton, and the views and remaining controls are refreshed from the result. Fields show
 * lengths, pivots and offsets multiplied by scale_get_f, while the skeleton stores them without
 * that factor. Undo, revert and reset each draw on a different saved skeleton.
 */
#include "sew_skeleton_edit_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "aew_axis_edit_widget.h"
#include "acw_animation_camera_window.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "ctl_control_class.h"
#include "dc_documents.h"
#include "di_dialogs.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "hms_human_skeleton.h"
#include "jsc_joint_selection_combo.h"
#include "jsv_joint_selection_view.h"
#include "ky_key_frame.h"
#include "qt_quaternion.h"
#include "rav_reference_axes_view.h"
#include "sew_figure_joint_selection_view.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"
#include "skv_utils.h"
#include "slv_slider_view.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "udc_up_down_control.h"
#include "vw_view_window.h"

namespace {

constexpr int16_t kDecimals = 3;
constexpr int16_t kSkeletonViewStyle = 33;
constexpr float kUnitsPerOffset = 16384.0f;

// The numbering carries meaning. Each slider in kSliders has the id of its field plus one, as 13
// and 14 or 54 and 55, and field_of_slider and scale_fields_set count on it. The x, y and z fields
// of a vector lie three apart, as 38, 41 and 44, which vector_fields_get relies on. The last three
// fields have no slider.
constexpr int16_t kFloatFields[] = {13, 17, 20, 23, 26, 38, 41, 44, 48, 51, 54, 62, 64, 66};
constexpr int16_t kSliders[] = {14, 18, 21, 24, 27, 39, 42, 45, 49, 52, 55};

bool is_slider(int16_t id) { return std::find(std::begin(kSliders), std::end(kSliders), id) != std::end(kSliders); }

DT_DATA_DIRECTORY_TYPE_STRUCT** as_directory(DT_DATA_HEADER_TYPE_STRUCT** record) { return record; }

// The field a slider writes into.
int16_t field_of_slider(int16_t slider) { return int16_t(slider - 1); }

} // namespace

// The joint selection may be null, and is then treated as no joint selected when the views and the
// joint chooser are built.
sew_skeleton_edit_window_class::sew_skeleton_edit_window_class(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
    : document_(document), joints_(joints)
{
    dancer_set(dancer);
}

sew_skeleton_edit_window_class::~sew_skeleton_edit_window_class() = default;

// Both saved skeletons belong to the window and are released here. The pointers are cleared so
// that a second call, or anything the base class triggers while closing, finds nothing left to
// release.
void sew_skeleton_edit_window_class::dispose()
{
    if (undo_snapshot_) dt_data_dispose(undo_snapshot_);
    undo_snapshot_ = nullptr;
    if (revert_copy_) dt_data_dispose(revert_copy_);
    revert_copy_ = nullptr;
    dtd_data_dialog_class::dispose();
}

// Makes sure that edits land in a skeleton held by this dancer alone. It returns false for a null
// dancer, for a dancer without a skeleton, and when no copy could be given, and do_f then opens no
// window.
bool sew_skeleton_edit_window_class::dancer_skeleton_own_make_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    if (!skeleton) return false;
    // The skeleton in use is compared with the one stored in the dancer's own record. When they
    // are the same handle the dancer already has its own, so neither a copy nor a redraw is
    // needed.
    if (dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON) == skeleton) return true;
    // The figure is still the one kept for a file: the dancer gets a copy of its own,
    // which it keeps even when the window is then cancelled.
    if (!sew_dancer_skeleton_own_give_f(dancer)) return false;
    dn_dance_windows_update(document, -1, nullptr, nullptr, 1);
    return true;
}

int32_t sew_skeleton_edit_window_class::skeleton_edit_window_init_e()
{
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(SEW_COMMAND_EDIT_SKELETON, title);
    return data_dialog_init_e(SEW_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, SEW_DIALOG_TEMPLATE,
                              dr_dancer_skeleton_get_f(dancer_));
}

// Returns true only when the window was opened and closed with OK. After a cancel the retained
// objects are still cleared and the dance windows redrawn, because the camera windows may hold
// shapes built while the skeleton was being edited.
bool sew_skeleton_edit_window_class::do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
{
    if (!dancer_skeleton_own_make_f(document, dancer)) return false;
    auto* window = new sew_skeleton_edit_window_class(document, dancer, joints);
    // A window that could not be opened has already been taken down.
    if (window->skeleton_edit_window_init_e() == -1 || em_error_occurred_f()) return false;
    const bool ok = window->modal_ok_run_f();
    acw_animation_camera_windows_retained_objects_clear(document);
    dn_dance_windows_update(document, -1, nullptr, nullptr, 1);
    return ok;
}

// The revert copy has to be taken before the base class creates the window, while no control can
// yet have changed the skeleton. Without the copy the window is not created, and an error is
// reported unless one is already pending.
void sew_skeleton_edit_window_class::create_e()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    revert_copy_ = skeleton ? dt_data_duplicate_f(skeleton) : nullptr;
    if (!revert_copy_) {
        if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return;
    }
    dtd_data_dialog_class::create_e();
}

// Builds the control for one template item and returns 1 for success and 0 for failure. Items that
// need no special control go to the base class. Pointers kept here are tested before use
// elsewhere, since another item may send a refresh before its neighbours exist.
uint8_t sew_skeleton_edit_window_class::item_create_f(int16_t item)
{
    if (std::find(std::begin(kFloatFields), std::end(kFloatFields), item) != std::end(kFloatFields)) {
        fte_float_edit_view_class* field = fte_float_edit_view_class::float_edit_view_create_from_template_f(this, item);
        if (!field) return 0;
        field->float_set(0.0f, kDecimals);
        // The length field is remembered because its permitted range depends on the selected
        // joint; joint_item_limits_set_e sets it again at each selection.
        if (item == SEW_ITEM_LENGTH) length_field_ = field;
        return udc_up_down_control_class::up_down_control_create_and_attach_f(
                   this, int16_t(item + SEW_STEPPER_OFFSET), field, 1)
                   ? 1
                   : 0;
    }
    if (is_slider(item)) {
        // The sliders are user items of the template: their place is all it gives.
        gm_2d_rect_type r{};
        if (!template_item_bounds_get_f(item, &r)) return 0;
        slv_slider_view_class* slider =
            slv_slider_view_class::slider_view_create_f(this, item, r.top, r.left, r.bottom, r.right, "");
        if (!slider) return 0;
        slider->min_set(0);
        // The slider gets one position for each unit of its width, so a slider 120 wide runs from
        // 0 to 120. The lower bound of 1 keeps a very narrow item from having an empty range.
        // Float values are mapped onto these positions by slider_float_set.
        slider->max_set(std::max(1, r.right - r.left));
        sliders_[item] = slider;
        return 1;
    }
    switch (item) {
    case SEW_ITEM_NAME:
    case SEW_ITEM_INTERNAL_NAME:
        return tev_text_edit_view::text_edit_view_create_from_template_f(this, item) ? 1 : 0;
    case SEW_ITEM_SKELETON_VIEW: {
        gm_2d_rect_type r{};
        if (!sew_view_bounds_on_screen_get_f(this, item, &r)) return 0;
        skeleton_view_ = jsv_joint_selection_view::create_joint_selection_view_f(this, item, JSV_VIEW_KIND, r.top,
                                                                                r.left, r.bottom, r.right, nullptr);
        if (!skeleton_view_) return 0;
        const int16_t c = SEW_ITEM_SKELETON_CONTROLS_FIRST;
        if (!skv_joint_select_view_controls_add_f(skeleton_view_, c, int16_t(c + 1), int16_t(c + 2), int16_t(c + 3),
                                                  int16_t(c + 4), -1)) {
            if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
            return 0;
        }
        skeleton_view_->skeleton_set_e(skeleton_get_f());
        skeleton_view_->drawing_style_set(kSkeletonViewStyle);
        skeleton_view_->gather_ranges_set(0);
        skeleton_view_->size_to_fit();
        // The selection handed to the constructor is the starting point for the whole window:
        // joint_selected_get_f asks this view which joint is selected, and the edit methods work
        // on that answer.
        if (joints_) skeleton_view_->joints_selection_set_e(joints_);
        return 1;
    }
    case SEW_ITEM_RENDERED_VIEW: {
        // Without a renderer the window works on without its rendered view: everything
        // that redraws it asks whether it is there.
        {
            em_error_count_guard no_renderer_is_no_failure;
            rendered_view_ = sew_figure_joint_selection_view_class::sew_joint_selection_create_from_template_f(
                this, item, document_);
        }
        if (!rendered_view_) return 1;
        const int16_t c = SEW_ITEM_RENDERED_CONTROLS_FIRST;
        if (!skv_joint_select_view_controls_add_f(rendered_view_, c, int16_t(c + 1), int16_t(c + 2), int16_t(c + 3),
                                                  int16_t(c + 4), -1)) {
            if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
            return 0;
        }
        if (DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_selection_create_f()) {
            if (!dn_dance_selection_insert_e(shown, dr_dancer_id_get_f(dancer_), 0, 1))
                rendered_view_->dance_display_hndl_set(shown);  // the view keeps it
            else
                dn_dance_selection_dispose(shown);
        }
        rendered_view_->zoom_to_fit_f(0);
        if (joints_) rendered_view_->joints_selection_set_e(joints_);
        return 1;
    }
    case SEW_ITEM_JOINT_CHOOSER:
    case SEW_ITEM_PARENT_CHOOSER: {
        gm_2d_rect_type r{};
        if (!template_item_bounds_get_f(item, &r)) return 0;
        auto* chooser = jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_f(
            this, item, r.top, r.left, r.bottom, r.right, skeleton_get_f());
        if (!chooser) return 0;
        // Both choosers list the joints of the same skeleton. The parent chooser gets no selection
        // here, because it shows the parent of the selected joint and selection_items_setup_e
        // fills it in.
        if (item == SEW_ITEM_PARENT_CHOOSER) {
            parent_chooser_ = chooser;
        } else {
            joint_chooser_ = chooser;
            chooser->joint_selected_set(joints_ ? jts_joint_selected_get_f(joints_) : -1);
        }
        return 1;
    }
    case SEW_ITEM_AXES_VIEW: {
        gm_2d_rect_type r{};
        if (!template_item_bounds_get_f(item, &r)) return 0;
        axes_view_ = new rav_reference_axes_view(this, item, r.top, r.left, r.bottom, r.right);
        return em_error_occurred_f() ? 0 : 1;
    }
    case SEW_ITEM_AXIS_X:
    case SEW_ITEM_AXIS_X + 1:
    case SEW_ITEM_AXIS_X + 2: {
        // User items of the template, which carry no text: titled by their axis, in red,
        // green and blue.
        const int16_t axis = int16_t(item - SEW_ITEM_AXIS_X);
        const char* titles[3] = {"x", "y", "z"};
        const gm_color_type colours[3] = {{65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}};
        gm_2d_rect_type r{};
        if (!template_item_bounds_get_f(item, &r)) return 0;
        // The widget is stored under its distance from SEW_ITEM_AXIS_X, which is the index
        // childs_message_f uses to find it again, so the three ids must stay consecutive.
        axes_[axis] = aew_axis_edit_widget::aew_axis_edit_widget_create_f(this, item, r.top, r.left, r.bottom, r.right,
                                                                          titles[axis], colours[axis], axis);
        return axes_[axis] ? 1 : 0;
    }
    default:
        return dtd_data_dialog_class::item_create_f(item);
    }
}

// Chooses the skeleton that everything in the window reads and edits: the dialog's modified record
// when there is one, otherwise the one the dancer uses. It can return null, and callers test for
// that. Reading the dancer's skeleton directly would miss edits held in the modified record.
DT_DATA_DIRECTORY_TYPE_STRUCT** sew_skeleton_edit_window_class::skeleton_get_f() const
{
    if (DT_DATA_HEADER_TYPE_STRUCT** modified = data_modified_get_f()) return as_directory(modified);
    return dancer_ ? dr_dancer_skeleton_get_f(dancer_) : nullptr;
}

// Gives the unedited counterpart that ranges are measured on and reset copies from. It differs
// from revert_copy_, which is the skeleton as it was when this window opened and may already
// contain earlier edits.
DT_DATA_DIRECTORY_TYPE_STRUCT** sew_skeleton_edit_window_class::original_skeleton_get_f() const
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    return skeleton ? sk_skeleton_unmodified_get_or_create_f(skeleton) : nullptr;
}

// The factor between stored and shown measures. With a dancer scale of 1.2 and a unitize factor of
// 0.5 it is 0.6: a stored offset of 0.25 is shown as 0.15, and vector_fields_get divides 0.15 by
// 0.6 to get 0.25 back. A missing dancer or skeleton counts as 1.
float sew_skeleton_edit_window_class::scale_get_f() const
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const float unitize = skeleton ? sk_skeleton_unitize_scale_factor_get_f(skeleton) : 1.0f;
    return (dancer_ ? dr_dancer_scale_get_f(dancer_) : 1.0f) * unitize;
}

// The skeleton view is the one source for the selected joint, and -1 means none. Before that view
// exists the answer is also -1, which makes the edit methods return early.
int16_t sew_skeleton_edit_window_class::joint_selected_get_f() const
{
    return skeleton_view_ ? skeleton_view_->joint_selected_get_f() : -1;
}

int16_t sew_skeleton_edit_window_class::joints_selected_count_get_f() const
{
    return skeleton_view_ ? skeleton_view_->joints_selected_count_f() : 0;
}

bool sew_skeleton_edit_window_class::is_mirror_mode() { return item_value_get_f(SEW_ITEM_MIRROR) != 0; }

// Sets the starting state once the items exist. Ranges come before selection_items_setup_e,
// because a slider's position is worked out from its range at the moment its value is set.
void sew_skeleton_edit_window_class::item_values_set_e()
{
    if (!original_skeleton_get_f()) return;
    item_value_set_e(SEW_ITEM_SCALE_CHILDREN, 1);
    item_value_set_e(SEW_ITEM_ZERO_DESCENDANTS, 1);
    if (!hms_human_skeleton_check_f(skeleton_get_f())) {
        item_hide(SEW_ITEM_INTERNAL_LABEL);
        item_hide(SEW_ITEM_INTERNAL_NAME);
    }
    const float s = scale_get_f();
    slider_range_set(SEW_ITEM_UNIFORM_SCALE_SLIDER, 0.01f, 2.0f);
    // These ranges serve until a joint is selected; joint_item_limits_set_e then fits the pivot
    // and offset sliders to that joint. They carry the factor s because those sliders work in
    // shown measures, while the scale sliders on the next line hold plain ratios.
    for (int16_t slider : {39, 42, 45, 49, 52, 55}) slider_range_set(slider, -0.3f * s, 0.3f * s);
    for (int16_t slider : {18, 21, 24, 27}) slider_range_set(slider, 0.01f, 3.0f);
    items_enabled_handle();
    selection_items_setup_e();
    rendered_view_joints_values_update();
}

// ---- sliders ----

void sew_skeleton_edit_window_class::slider_range_set(int16_t slider, float minimum, float maximum)
{
    if (slider < 0 || slider >= kSliderSlots) return;
    slider_ranges_[slider][0] = minimum;
    slider_ranges_[slider][1] = maximum;
}

void sew_skeleton_edit_window_class::slider_float_set(int16_t slider, float value)
{
    ctl_control_class* control = slider >= 0 && slider < kSliderSlots ? sliders_[slider] : nullptr;
    if (!control) return;
    const float low = slider_ranges_[slider][0], high = slider_ranges_[slider][1];
    const int32_t top = control->max_get_f();
    const float t = high > low ? (std::clamp(value, low, high) - low) / (high - low) : 0.0f;
    control->value_set(int32_t(std::lround(t * float(top))));
}

// The inverse of slider_float_set: position 150 of 200 in a range from -0.6 to 0.6 gives 0.3. One
// position is then worth 0.006, so a value read back from a slider is only as fine as that step.
float sew_skeleton_edit_window_class::slider_float_get_f(int16_t slider)
{
    ctl_control_class* control = slider >= 0 && slider < kSliderSlots ? sliders_[slider] : nullptr;
    if (!control) return 0.0f;
    const float low = slider_ranges_[slider][0], high = slider_ranges_[slider][1];
    const int32_t top = std::max<int32_t>(1, control->max_get_f());
    return low + (high - low) * float(control->value_get_f()) / float(top);
}

// ---- messages ----

int32_t sew_skeleton_edit_window_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (dtd_data_dialog_class::childs_message_f(child, message, argument)) return 1;
    const int16_t id = child ? int16_t(child->id_get_f()) : -1;
    auto snapshot = [&] { undo_setup(id); };
    // A slider first writes its value into its field; the edit then reads the field.
    if (is_slider(id)) {
        // The snapshot comes before the value is used, since it has to hold the skeleton as it was
        // before the edit. A drag sends many messages with the same id, and undo_setup keeps the
        // first snapshot for all of them.
        snapshot();
        item_float_set_e(field_of_slider(id), slider_float_get_f(id), kDecimals);
    }
    switch (id) {
    case SEW_ITEM_SKELETON_VIEW:
        handle_skeleton_view_message(child, message);
        break;
    case SEW_ITEM_RENDERED_VIEW:
        // A click ends with the release; the moves while the button is down pick nothing.
        if (rendered_view_ && message == FJS_MESSAGE_RELEASED)
            joint_selected_change(rendered_view_->joint_selected_get_f(), rendered_view_);
        break;
    case SEW_ITEM_GEOMETRY:
        snapshot();
        joint_geometry_change();
        break;
    case SEW_ITEM_ZERO_ORIENTATION:
        snapshot();
        zero_orientation();
        break;
    case SEW_ITEM_AXIS_X:
    case SEW_ITEM_AXIS_Y:
    case SEW_ITEM_AXIS_Z:
        handle_axis_widget_message(axes_[id - SEW_ITEM_AXIS_X], message, argument);
        break;
    case SEW_ITEM_MESH_CHOOSE:
        snapshot();
        mesh_choose();
        break;
    case SEW_ITEM_MESH_REMOVE:
        snapshot();
        mesh_remove();
        break;
    case SEW_ITEM_MESH_SHOW:
        mesh_show();
        break;
    case SEW_ITEM_MESH_X:
    case SEW_ITEM_MESH_HEIGHT:
    case SEW_ITEM_MESH_Z:
        mesh_origin_change();
        break;
    case SEW_ITEM_JOINT_CHOOSER:
        if (joint_chooser_) joint_selected_change(joint_chooser_->joint_selected_get_f(), joint_chooser_);
        break;
    case SEW_ITEM_NAME:
        snapshot();
        external_name_set();
        break;
    case SEW_ITEM_INTERNAL_NAME:
        snapshot();
        internal_name_set();
        break;
    case SEW_ITEM_LENGTH:
        // A typed value takes its snapshot here and then shares the slider's path. The slider has
        // already taken one under its own id above; the scale, pivot and offset cases below are
        // built the same way.
        snapshot();
        [[fallthrough]];
    case SEW_ITEM_LENGTH_SLIDER:
        length_change_f(id);
        break;
    case 17: case 20: case 23: case 26:
        snapshot();
        [[fallthrough]];
    case 18: case 21: case 24: case 27:
        scale(id);
        break;
    case 38: case 41: case 44:
        snapshot();
        [[fallthrough]];
    case 39: case 42: case 45:
        pivot_point(id);
        break;
    case 48: case 51: case 54:
        snapshot();
        [[fallthrough]];
    case 49: case 52: case 55:
        offset(id);
        break;
    case SEW_ITEM_UNDO:
        // No snapshot is taken for undo itself, because it would replace the very state that undo
        // is about to bring back.
        undo();
        break;
    case SEW_ITEM_REVERT:
        // With a snapshot taken first, a revert can itself be undone; the same holds for the reset
        // below.
        snapshot();
        revert();
        break;
    case SEW_ITEM_RESET:
        snapshot();
        reset();
        break;
    case SEW_ITEM_PARENT_CHOOSER:
        snapshot();
        parent_change_e();
        break;
    default:
        break;
    }
    return 0;
}

// Only the skeleton view is followed here. Picks in the rendered view arrive through
// childs_message_f when the button is released.
void sew_skeleton_edit_window_class::childs_selection_changed(ve_view_class* child, ve_view_class* originator,
                                                             int32_t argument)
{
    if (child && child == skeleton_view_) joint_selected_change(skeleton_view_->joint_selected_get_f(), skeleton_view_);
}

// The axes view and the axis widgets are drawn to match how a child view is turned, so both are
// brought up to date whenever such a view reports a change.
void sew_skeleton_edit_window_class::childs_view_changed(ve_view_class* child, ve_view_class* originator,
                                                        int32_t argument)
{
    update_axes_view();
    update_axes_edit_widgets();
}

// Brings the views, the chooser and the fields to one selected joint. The control named as source
// already shows the joint and is not written to, which keeps it from being set again by its own
// message; a null source refreshes them all. With -1 the two views keep their selection, and only
// the chooser and the items are updated.
void sew_skeleton_edit_window_class::joint_selected_change(int16_t joint, ve_view_class* source)
{
    if (joint != -1) {
        if (skeleton_view_ && source != skeleton_view_) {
            skeleton_view_->joint_selected_set(joint);
            skeleton_view_->touch(nullptr);
        }
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
        JTS_JOINTS_SELECTION_TYPE_STRUCT** one =
            rendered_view_ && source != rendered_view_ && skeleton ? jts_joint_selection_create_f(skeleton) : nullptr;
        if (one) {
            jts_joint_selection_set(one, joint, 1);
            rendered_view_->joints_selection_set_e(one);  // the view keeps a copy
            jts_joint_selection_dispose(one);
            rendered_view_->update(1);
        }
        // The limits have to be set before selection_items_setup_e below, or the sliders would be
        // placed by the previous joint's ranges.
        joint_item_limits_set_e();
    }
    if (joint_chooser_ && source != joint_chooser_) joint_chooser_->joint_selected_set(joint);
    items_enabled_handle();
    selection_items_setup_e();
}

// Whole groups are switched first and single items corrected after them, so the order matters. The
// joint chooser and its frame are enabled again, because with no joint selected they are the way
// to pick one. The length items come last, since they also depend on the joint's geometry.
void sew_skeleton_edit_window_class::items_enabled_handle()
{
    const bool on = joint_selected_get_f() != -1;
    item_group_enable_change(SEW_ITEM_JOINT_FIRST, SEW_ITEM_JOINT_LAST, on);
    item_enable(SEW_ITEM_JOINT_CHOOSER);
    item_enable(SEW_ITEM_JOINT_FRAME);
    item_group_enable_change(SEW_ITEM_STEPPER_FIRST, SEW_ITEM_STEPPER_LAST, on);
    item_group_enable_change(SEW_ITEM_PARENT_FIRST, SEW_ITEM_PARENT_LAST, on);
    // A joint without geometry has no length to scale from.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    const bool length = on && skeleton && skj_joint_length_from_geometry_get_f(skeleton, joint) > 0.0f;
    for (int16_t id : {int16_t(SEW_ITEM_LENGTH), int16_t(SEW_ITEM_LENGTH_SLIDER), int16_t(SEW_ITEM_LENGTH + 1000)})
        item_enable_change(id, length);
    mesh_items_setup();
    // A group frame whose state changed is drawn again over what it encloses: the whole
    // window is drawn again so that every item inside shows.
    touch(nullptr);
}

void sew_skeleton_edit_window_class::selection_items_setup_e()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    // The fields describe a single joint, so they are filled only when exactly one is selected.
    // With none or several they keep what they showed, and only the axes are refreshed.
    if (skeleton && joint != -1 && joints_selected_count_get_f() == 1) {
        char text[256] = "";
        skj_joint_internal_name_get_e(skeleton, joint, text);
        item_string_set_e(SEW_ITEM_INTERNAL_NAME, text);
        text[0] = '\0';
        skj_joint_name_get_e(skeleton, joint, text);
        item_string_set_e(SEW_ITEM_NAME, text);
        item_long_set_e(SEW_ITEM_JOINT_ID, joint);
        // No control has the id -1, so passing it refreshes both the slider and the field of each
        // value. After an edit the id of the control in use is passed instead.
        length_items_setup(-1);
        pivot_point_items_setup(-1);
        scale_items_setup(-1);
        uniform_scale_items_setup(-1);
        offset_items_setup(-1);
        if (parent_chooser_) {
            const SK_JOINT_TYPE_STRUCT* j = skj_joint_ptr_get_f(skeleton, joint);
            parent_chooser_->joint_selected_set(j ? int16_t(j->parent_id) : -1);
        }
    }
    update_axes_view();
    update_axes_edit_widgets();
}

// ---- refreshers ----

void sew_skeleton_edit_window_class::update_skeleton_views()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    if (skeleton) skq_skeleton_info_gather_f(skeleton);
    if (skeleton_view_) skeleton_view_->touch(nullptr);
    if (rendered_view_ && rendered_view_->renderer_get_f()) {
        rendered_view_->retained_objects_clear();
        rendered_view_->update(1);
    }
}

void sew_skeleton_edit_window_class::rendered_view_joints_values_update()
{
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = skeleton_view_ ? skeleton_view_->joints_values_get_f() : nullptr;
    if (rendered_view_ && pose) rendered_view_->joints_values_change(pose);
}

// ---- undo, revert, reset ----

void sew_skeleton_edit_window_class::undo_setup(int16_t id)
{
    const int16_t joint = joint_selected_get_f();
    if (id == undo_item_id_ && joint == undo_joint_id_ && undo_snapshot_) return;
    if (undo_snapshot_) dt_data_dispose(undo_snapshot_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    undo_snapshot_ = skeleton ? dt_data_duplicate_f(skeleton) : nullptr;
    undo_item_id_ = id;
    undo_joint_id_ = joint;
}

// Exchanges the skeleton with the snapshot, so a second undo brings the edit back. The current
// state is duplicated before anything is overwritten, and if that fails the skeleton stays as it
// is. The contents are copied into the existing handle, so the record that skeleton_get_f returns
// remains the same one.
void sew_skeleton_edit_window_class::undo()
{
    if (!undo_snapshot_) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    DT_DATA_HEADER_TYPE_STRUCT** current = skeleton ? dt_data_duplicate_f(skeleton) : nullptr;
    if (current && !em_error_occurred_f()) {
        dt_data_copy_e(undo_snapshot_, skeleton);
        dt_data_dispose(undo_snapshot_);
        undo_snapshot_ = current;
    } else if (current) {
        dt_data_dispose(current);
    }
    if (em_error_occurred_f()) di_error_display_f();
    selection_items_setup_e();
    update_skeleton_views();
}

void sew_skeleton_edit_window_class::revert() { reset_to_skeleton(revert_copy_); }

// Goes back to the unedited skeleton, which can lie further back than the start of this window.
// The animation camera windows of the document drop their retained objects too.
void sew_skeleton_edit_window_class::reset()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** unedited = original_skeleton_get_f();
    if (!unedited) return;
    reset_to_skeleton(unedited);
    acw_animation_camera_windows_retained_objects_clear(document_);
}

// Takes shape, offset and scales from the source joint by joint, for the selected joints only;
// names and parents are left alone. The source keeps its own objects, because the skeleton is
// given duplicates.
void sew_skeleton_edit_window_class::reset_to_skeleton(DT_DATA_DIRECTORY_TYPE_STRUCT** source)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selected = skeleton_view_ ? skeleton_view_->joints_selection_get_f() : nullptr;
    if (!skeleton || !source || !selected) return;
    const int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t joint = 0; joint < count; ++joint) {
        if (!jts_joint_selection_get_f(selected, joint)) continue;
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(source, joint)) {
            // When the skeleton accepts the duplicate it takes it over. A nonzero result means it
            // was refused, and the duplicate still has to be released here.
            if (DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(object))
                if (skj_joint_object_3d_set_e(skeleton, joint, copy)) dt_data_dispose(copy);
        }
        // The offset is kept twice, as floats and as fixed-point units. Both forms are copied so
        // that they go on describing the same place. Each is stored only when it could be read, so
        // a failed read does not write a zero offset.
        coord3 offset{};
        UN_COORD3 units{};
        if (!skj_joint_offset_get_e(source, joint, &offset)) skj_joint_offset_set_e(skeleton, joint, &offset);
        if (!skj_joint_offset_units_get_e(source, joint, &units)) skj_joint_offset_units_set_e(skeleton, joint, &units);
        quaternion zero{};
        if (skj_joint_zero_orientation_get_f(skeleton, joint, &zero)) {
            quaternion identity{1, {0, 0, 0}};
            skj_joint_zero_orientation_set_e(skeleton, joint, &identity);
        }
        coord3 scale{};
        if (skj_joint_scale_get_f(skeleton, joint, &scale)) {
            // The value starts at 1, so if the source supplies no scale the joint ends up
            // unscaled.
            coord3 from{1, 1, 1};
            skj_joint_scale_get_f(source, joint, &from);
            skj_joint_scale_set_e(skeleton, joint, &from);
        }
        float uniform = 0.0f;
        if (skj_joint_uniform_scale_get_f(skeleton, joint, &uniform)) {
            float from = 1.0f;
            skj_joint_uniform_scale_get_f(source, joint, &from);
            skj_joint_uniform_scale_set_e(skeleton, joint, from);
        }
    }
    selection_items_setup_e();
    update_skeleton_views();
}

// ---- names and parent ----

void sew_skeleton_edit_window_class::external_name_set()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    // One more byte than the length passed to item_string_get leaves room for the closing zero
    // after 256 characters.
    char name[257] = "";
    item_string_get(SEW_ITEM_NAME, name, int16_t(sizeof name - 1));
    skj_joint_name_set_e(skeleton, joint, name);
    // The chooser is rebuilt so that its list shows the new name; internal_name_set changes a
    // different name and leaves the list as it is.
    if (joint_chooser_) joint_chooser_->rebuild();
}

void sew_skeleton_edit_window_class::internal_name_set()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    char name[257] = "";
    item_string_get(SEW_ITEM_INTERNAL_NAME, name, int16_t(sizeof name - 1));
    skj_joint_internal_name_set_e(skeleton, joint, name);
}

// Hangs the selected joint under another parent, where -1 stands for no parent.
void sew_skeleton_edit_window_class::parent_change_e()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1 || !parent_chooser_) return;
    const int16_t parent = parent_chooser_->joint_selected_get_f();
    // A joint may not become its own parent or hang below one of its own descendants, since the
    // tree would then close into a loop. If B hangs under A, choosing B as the parent of A is
    // refused, and the chooser goes back to showing the parent that still applies.
    if (parent == joint || (parent != -1 && skj_joint_ancestor_check_f(skeleton, parent, joint) != 0)) {
        const SK_JOINT_TYPE_STRUCT* j = skj_joint_ptr_get_f(skeleton, joint);
        parent_chooser_->joint_selected_set(j ? int16_t(j->parent_id) : -1);
        em_error_report_with_string(SEW_TEXT_PARENT_REFUSED);
        return;
    }
    if (skj_joint_parent_change_e(skeleton, joint, parent)) return;
    int16_t position = 0;
    // The display order is numbered afresh from the root, starting at 0, before the choosers are
    // rebuilt, so that their lists are made from the new tree.
    skj_joint_display_order_initialize_e(skeleton, sk_skeleton_root_joint_get_f(skeleton), &position);
    if (joint_chooser_) joint_chooser_->rebuild();
    parent_chooser_->rebuild();
    joint_selected_change(joint, nullptr);
}

// ---- ranges and refreshers ----

void sew_skeleton_edit_window_class::joint_item_limits_set_e()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** unedited = original_skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!unedited || joint == -1) return;
    const float s = scale_get_f();
    const float length = skj_joint_length_from_geometry_get_f(unedited, joint);
    length_range_[0] = std::min(0.01f, length);
    length_range_[1] = 3.0f * s * length;
    if (length_field_) length_field_->range_set(length_range_[0], length_range_[1]);
    slider_range_set(SEW_ITEM_LENGTH_SLIDER, length_range_[0], length_range_[1]);
    // All three axes share one range, taken from the largest component and never narrower than 0.3
    // before scaling. With s at 2, a pivot of (-0.4, 0.1, 0) gives 1.5 times 0.4, which is 0.6,
    // and so a range from -1.2 to 1.2. A pivot at zero still gets -0.6 to 0.6, so its sliders can
    // move.
    auto range_of = [s](const coord3& v) {
        return s * std::max({0.3f, 1.5f * std::fabs(v.x), 1.5f * std::fabs(v.y), 1.5f * std::fabs(v.z)});
    };
    coord3 pivot{}, offset{};
    skj_pivot_point_get_f(unedited, joint, &pivot);
    skj_joint_offset_get_e(unedited, joint, &offset);
    for (int16_t slider : {39, 42, 45}) slider_range_set(slider, -range_of(pivot), range_of(pivot));
    for (int16_t slider : {49, 52, 55}) slider_range_set(slider, -range_of(offset), range_of(offset));
}

void sew_skeleton_edit_window_class::length_items_setup(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    const float c = skj_joint_length_from_geometry_get_f(skeleton, joint) * scale_get_f();
    if (id != SEW_ITEM_LENGTH_SLIDER) slider_float_set(SEW_ITEM_LENGTH_SLIDER, c);
    if (id != SEW_ITEM_LENGTH) item_float_set_e(SEW_ITEM_LENGTH, c, kDecimals);
}

void sew_skeleton_edit_window_class::uniform_scale_items_setup(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    float uniform = 1.0f;
    skj_joint_uniform_scale_get_f(skeleton, joint, &uniform);
    if (id != SEW_ITEM_UNIFORM_SCALE_SLIDER) slider_float_set(SEW_ITEM_UNIFORM_SCALE_SLIDER, uniform);
    if (id != SEW_ITEM_UNIFORM_SCALE) item_float_set_e(SEW_ITEM_UNIFORM_SCALE, uniform, kDecimals);
}

// Refreshes a slider and its field but leaves out the one the user is working with, so that a drag
// or half-typed text is not overwritten. With id 39 the field 38 is rewritten and slider 39 is
// left alone; with -1 both are set.
void sew_skeleton_edit_window_class::scale_fields_set(int16_t id, int16_t field, float value)
{
    if (id != field + 1) slider_float_set(int16_t(field + 1), value);
    if (id != field) item_float_set_e(field, value, kDecimals);
}

void sew_skeleton_edit_window_class::scale_items_setup(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    coord3 scale{1, 1, 1};
    skj_joint_scale_get_f(skeleton, joint, &scale);
    scale_fields_set(id, SEW_ITEM_SCALE_X, scale.x);
    scale_fields_set(id, SEW_ITEM_SCALE_Y, scale.y);
    scale_fields_set(id, SEW_ITEM_SCALE_Z, scale.z);
}

void sew_skeleton_edit_window_class::pivot_point_items_setup(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    coord3 pivot{};
    skj_pivot_point_get_f(skeleton, joint, &pivot);
    const float s = scale_get_f();
    scale_fields_set(id, SEW_ITEM_PIVOT_X, pivot.x * s);
    scale_fields_set(id, SEW_ITEM_PIVOT_Y, pivot.y * s);
    scale_fields_set(id, SEW_ITEM_PIVOT_Z, pivot.z * s);
}

void sew_skeleton_edit_window_class::offset_items_setup(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1) return;
    coord3 offset{};
    skj_joint_offset_get_e(skeleton, joint, &offset);
    const float s = scale_get_f();
    scale_fields_set(id, SEW_ITEM_OFFSET_X, offset.x * s);
    scale_fields_set(id, SEW_ITEM_OFFSET_Y, offset.y * s);
    scale_fields_set(id, SEW_ITEM_OFFSET_Z, offset.z * s);
}

// ---- length, scale, pivot point, offset ----

void sew_skeleton_edit_window_class::length_change_f(int16_t id)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    const int16_t joint = joint_selected_get_f();
    if (!skeleton || joint == -1 || !original_skeleton_get_f()) return;
    const float current = skj_joint_length_from_geometry_get_f(skeleton, joint) * scale_get_f();
    // A joint without geometry has no length to scale: its length field is disabled,
    // and nothing here divides by its zero length.
    if (!(current > 0.0f)) return;
    float typed = 0.0f, uniform = 0.0f;
    if (!item_float_get_f(SEW_ITEM_LENGTH, &typed)) return;
    // The limits are those joint_item_limits_set_e stored for this joint, and both ends are
    // allowed. Zero is refused separately, because the lower limit itself can be zero and a zero
    // length would give a zero scale.
    if (typed < length_range_[0] || typed > length_range_[1] || typed == 0.0f) return;
    if (!item_float_get_f(SEW_ITEM_UNIFORM_SCALE, &uniform)) return;
    item_float_set_e(SEW_ITEM_UNIFORM_SCALE, typed / current * uniform, kDecimals);
    scale(id);
}

// Applies the scale fields to one joint and returns whether the scale was accepted. All four
// fields are read before anything is changed, so one unreadable field leaves the joint untouched.
// The mirrored partner gets the same numbers, as a scale has no side to flip.
bool sew_skeleton_edit_window_class::joint_object_scale(int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    coord3 scale{};
    float uniform = 0.0f;
    if (!skeleton || !item_float_get_f(SEW_ITEM_SCALE_X, &scale.x) || !item_float_get_f(SEW_ITEM_SCALE_Y, &scale.y) ||
        !item_float_get_f(SEW_ITEM_SCALE_Z, &scale.z) || !item_float_get_f(SEW_ITEM_UNIFORM_SCALE, &uniform))
        return false;
    const bool children = item_value_get_f(SEW_ITEM_SCALE_CHILDREN) != 0;
    // A refused scale (a zero) leaves the joint as it was; the items then show it again.
    em_error_count_guard refused;
    return skj_joint_scale_e(skeleton, joint, uniform, &scale, children ? 1 : 0) == 0;
}

void sew_skeleton_edit_window_class::scale(int16_t id)
{
    const int16_t joint = joint_selected_get_f();
    if (joint == -1) return;
    joint_object_scale(joint);
    if (is_mirror_mode()) {
        const int16_t partner = skj_joint_mirror_get_f(skeleton_get_f(), joint);
        if (partner != -1 && partner != joint) joint_object_scale(partner);
    }
    // The controls are filled from the skeleton once it has changed, so after a refused scale they
    // return to the values in force, apart from the control in use.
    update_skeleton_views();
    scale_items_setup(id);
    length_items_setup(id);
    pivot_point_items_setup(id);
    offset_items_setup(id);
}

// Reads three fields, spaced three ids apart, and converts them from shown to stored measures. It
// returns false when a field is not a number or the scale is not positive, which also rules out a
// division by zero. Callers must not use the result after false, as it may be partly filled or out
// of limits.
bool sew_skeleton_edit_window_class::vector_fields_get(int16_t first, coord3* out, bool limited)
{
    float v[3] = {};
    for (int k = 0; k < 3; ++k)
        if (!item_float_get_f(int16_t(first + 3 * k), &v[k])) return false;
    const float s = scale_get_f();
    if (!(s > 0.0f)) return false;
    *out = coord3{v[0] / s, v[1] / s, v[2] / s};
    if (limited) {
        for (float c : {out->x, out->y, out->z}) {
            // Written as a negated comparison so that a value that is not a number is refused as
            // well; the limit itself is already too large.
            if (!(std::fabs(c) < SEW_OFFSET_LIMIT)) {
                char text[256] = "";
                st_nprintf_f(text, sizeof text,
                             "An offset must lie between -%.1f and %.1f (in model units); %.3f does not fit.",
                             double(SEW_OFFSET_LIMIT), double(SEW_OFFSET_LIMIT), double(c));
                em_error_report_with_string("%s", text);
                return false;
            }
        }
    }
    return true;
}

bool sew_skeleton_edit_window_class::joint_pivot_point(int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    coord3 point{};
    if (!skeleton || !vector_fields_get(SEW_ITEM_PIVOT_X, &point, false)) return false;
    // The fields describe the selected joint. Any other joint passed in is its mirrored partner,
    // which lies on the opposite side, so x changes sign: 0.1 becomes -0.1, while y and z are
    // kept.
    if (joint != joint_selected_get_f()) point.x = -point.x;
    skj_joint_pivot_point_set(skeleton, joint, &point, 1);
    return true;
}

void sew_skeleton_edit_window_class::pivot_point(int16_t id)
{
    const int16_t joint = joint_selected_get_f();
    if (joint == -1) return;
    // The partner is moved only after the selected joint accepted the point, so a bad entry
    // changes neither side. A joint that is its own partner is skipped, as it would otherwise be
    // written a second time.
    if (joint_pivot_point(joint) && is_mirror_mode()) {
        const int16_t partner = skj_joint_mirror_get_f(skeleton_get_f(), joint);
        if (partner != -1 && partner != joint) joint_pivot_point(partner);
    }
    update_skeleton_views();
    pivot_point_items_setup(id);
    offset_items_setup(id);
}

bool sew_skeleton_edit_window_class::joint_offset(int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    coord3 offset{};
    // A field that does not read as a number, or a component the stored fixed-point
    // offset cannot hold, stores nothing.
    if (!skeleton || !vector_fields_get(SEW_ITEM_OFFSET_X, &offset, true)) return false;
    if (joint != joint_selected_get_f()) offset.x = -offset.x;
    UN_COORD3 units{};
    // A 16-bit value ends at 32767, so at 16384 units to one a component of 1.5 becomes 24576 and
    // fits, while 2.0 would need 32768 and does not. This is why the fields are read with the
    // limit on. Fractions are cut towards zero: -0.3 gives -4915.
    units.x = int16_t(std::trunc(offset.x * kUnitsPerOffset));
    units.y = int16_t(std::trunc(offset.y * kUnitsPerOffset));
    units.z = int16_t(std::trunc(offset.z * kUnitsPerOffset));
    skj_joint_offset_set_e(skeleton, joint, &offset);
    skj_joint_offset_units_set_e(skeleton, joint, &units);
    return true;
}

void sew_skeleton_edit_window_class::offset(int16_t id)
{
    const int16_t joint = joint_selected_get_f();
    if (joint == -1) return;
    if (joint_offset(joint) && is_mirror_mode()) {
        const int16_t partner = skj_joint_mirror_get_f(skeleton_get_f(), joint);
        if (partner != -1 && partner != joint) joint_offset(partner);
    }
    // The views are redrawn even when the fields were refused, and the controls then show the
    // stored offset again.
    update_skeleton_views();
    length_items_setup(id);
    pivot_point_items_setup(id);
    offset_items_setup(id);
}

// ---- command 214 ----

uint8_t drc_command_function_edit_skeleton_f(int16_t, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    const int32_t document = w ? w->document_id_get_f() : -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = document >= 0 ? dn_dance_window_selection_get(window) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        selection && dn_dance_selection_count_get_f(selection) > 0
            ? dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(selection, 0))
            : nullptr;
    if (!dancer) return 0;
    if (mode == 0) return 1;
    // The height is worked out again and the document marked as changed only after OK. A cancelled
    // window still returns 1, because the command itself was carried out.
    if (sew_skeleton_edit_window_class::do_f(document, dancer, dw_dance_window_joints_selected_get_f(window))) {
        dr_dancer_height_recalculate(dancer);
        dc_document_changed_set(document);
        dn_dance_windows_update(document, -1, nullptr, nullptr, -1);
    }
    cm_commands_enable_handle();
    return 1;
}

// The function is registered under its own name as text, so renaming the function does not change
// the string with it.
void sew_skeleton_edit_window_install()
{
    ct_command_function_install_f("drc_command_function_edit_skeleton_f", drc_command_function_edit_skeleton_f);
}
