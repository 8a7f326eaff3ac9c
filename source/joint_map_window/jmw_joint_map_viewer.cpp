/*
 * Runs the joint map dialog: two figure views, the list of map entries between them, three axis
 * widgets and the frame controls, arranged anew for map, pose or test mode. Messages from the
 * child views arrive in childs_message_f and childs_selection_changed, which update the dialog's
 * own state and pass the rest on to the controller. The mode is held in the radio buttons alone,
 * so they are set before anything that asks for the mode. Outside map mode one figure at a time is
 * active, and the axis widgets show and turn its single selected joint. Undo keeps one earlier
 * pose for each figure, or is left to the list in map mode.
 */
#include "jmw_joint_map_viewer.h"

#include <array>
#include <cmath>

#include "aew_axis_edit_widget.h"
#include "bdv_border_view.h"
#include "ctl_control_class.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "jlv_joint_map_list_view.h"
#include "jmw_joint_map_controller.h"
#include "jsv_joint_selection_view.h"
#include "qt_quaternion.h"
#include "sev_skeleton_edit_view.h"
#include "sjv_joints_values.h"
#include "skj_joint_data.h"
#include "skv_utils.h"
#include "slv_slider_view.h"
#include "st_strings.h"
#include "udc_up_down_control.h"
#include "ven_view_enclosure.h"

namespace {

// Shared by every dialog of this kind: set while a dialog clears that view's selection,
// so that the notice the clearing sends is not taken for the user's.
bool g_clearing_source_selection = false;
bool g_clearing_dest_selection = false;

// Taken off the right and bottom of each figure's template rectangle, which leaves a strip for
// that figure's controls.
constexpr int16_t kControlThickness = 16;
// Pose mode: the space between the widgets' right edge and the destination view's left edge.
constexpr int16_t kWidgetGap = 3;
// Test mode: the space between the source view's right edge and the widgets' left edge.
constexpr int16_t kTestModeWidgetGap = 19;
// Degrees times this give radians, and radians divided by it give degrees: 90 becomes about
// 1.5708.
constexpr double kRadiansPerDegree = 0.01745329252133956;

// The view controls of each figure: vertical and horizontal scroll bars, the x and y
// rotate bars, the zoom bar and, last, the orthogonal view in the band above.
constexpr int16_t kSourceControls[6] = {3003, 3004, 3001, 3002, 3005, JMW_CHILD_SOURCE_ORTHO};
// Must keep the order of kSourceControls, because item_create_f passes either table by position to
// the same call.
constexpr int16_t kDestControls[6] = {3009, 3010, 3007, 3008, 3011, JMW_CHILD_DEST_ORTHO};

// 0 gives x, 1 gives y and any other number gives z, so the caller has to check the range where it
// matters.
coord3 unit_axis(int16_t axis)
{
    return axis == 0 ? coord3{1, 0, 0} : axis == 1 ? coord3{0, 1, 0} : coord3{0, 0, 1};
}

} // namespace

// Nothing is released here; the kept undo poses go in dispose().
jmw_joint_map_viewer::~jmw_joint_map_viewer() = default;

// The flags belong to no single dialog and outlive each one, so this puts both back to a known
// state.
void jmw_joint_map_viewer::clearing_flags_reset()
{
    g_clearing_source_selection = false;
    g_clearing_dest_selection = false;
}

bool jmw_joint_map_viewer::clearing_source_selection_get_f() { return g_clearing_source_selection; }
bool jmw_joint_map_viewer::clearing_dest_selection_get_f() { return g_clearing_dest_selection; }

// The undo poses are this dialog's own duplicates, so they are released here. Their pointers are
// cleared before the base class tears down the rest.
void jmw_joint_map_viewer::dispose()
{
    if (source_undo_pose_) sjv_joints_values_dispose(source_undo_pose_);
    if (dest_undo_pose_) sjv_joints_values_dispose(dest_undo_pose_);
    source_undo_pose_ = nullptr;
    dest_undo_pose_ = nullptr;
    dft_dialog_from_template_class::dispose();
}

// ---- building ----

bool jmw_joint_map_viewer::create_presentation_layer()
{
    // Opens the window from the template and brings the dialog into its starting state, map mode
    // with the axis widgets off. False means that the window did not open or that an error is
    // pending.
    char title[ST_STRING_SIZE] = "";
    st_string_get_f(title, JMW_STRING_TITLE);
    // Taken into a local first: when the opening fails this object is already gone, and
    // controller_ could no longer be read.
    jmw_joint_map_controller* controller = controller_;
    if (dialog_dialog_from_template_init_e(JMW_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, JMW_DIALOG_TEMPLATE) ==
        -1) {
        // A window that could not be opened has taken the dialog down with it.
        if (controller) controller->viewer_forget();
        return false;
    }
    // In this case the window did open, so the dialog still exists and the controller keeps its
    // pointer to it.
    if (em_error_occurred_f()) return false;
    set_mode_map();
    axis_widgets_enable(false);
    // Gives the widget code a view to ask before the user has touched either figure.
    active_view_ = source_view_;
    if (frame_caption_) {
        char caption[ST_STRING_SIZE] = "";
        st_string_get_f(caption, JMW_STRING_FRAME_CAPTION);
        frame_caption_->string_set_e(caption);
    }
    return !em_error_occurred_f();
}

// Makes the dialog's special items in the rectangles the template gives them; other item numbers
// go to the base class. Returns 1 when the item was made and 0 when its bounds or the view could
// not be had.
uint8_t jmw_joint_map_viewer::item_create_f(int16_t item)
{
    gm_2d_rect_type r{};
    switch (item) {
    case JMW_ITEM_LIST:
        if (!template_item_bounds_get_f(item, &r)) return 0;
        return jlv_joint_map_list_view::joint_map_list_view_create_f(this, item, r.top, r.left, r.bottom, r.right) ? 1
                                                                                                                  : 0;
    case JMW_ITEM_SOURCE_VIEW:
    case JMW_ITEM_DEST_VIEW: {
        if (!template_item_bounds_get_f(item, &r)) return 0;
        // The strips come off first, then the top moves down by a third of the remaining width. A
        // template rectangle of 0, 0 to 316, 316 becomes 300 wide and runs from 100 to 300,
        // leaving a band 100 high above it for the orthogonal view.
        r.right = int16_t(r.right - kControlThickness);
        r.bottom = int16_t(r.bottom - kControlThickness);
        r.top = int16_t(r.top + (r.right - r.left) / 3);
        auto* view = jsv_joint_selection_view::create_joint_selection_view_f(this, item, JMW_VIEW_KIND, r.top, r.left,
                                                                            r.bottom, r.right, nullptr);
        if (!view) return 0;
        const int16_t* ids = item == JMW_ITEM_SOURCE_VIEW ? kSourceControls : kDestControls;
        if (!skv_joint_select_view_controls_add_f(view, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5])) return 0;
        return 1;
    }
    case JMW_ITEM_FRAME_FIELD:
        return lge_long_edit_view_class::long_edit_view_create_from_template_f(this, item) ? 1 : 0;
    case JMW_ITEM_FRAME_SLIDER:
        return slv_slider_view_class::slider_view_create_from_template_f(this, item) ? 1 : 0;
    case JMW_ITEM_FRAME_ARROWS:
        return udc_up_down_control_class::up_down_control_create_from_template_f(this, item) ? 1 : 0;
    case JMW_ITEM_BORDER:
        return bdv_border_view::border_view_create_from_template_f(this, item) ? 1 : 0;
    case JMW_ITEM_AXIS_X:
    case JMW_ITEM_AXIS_Y:
    case JMW_ITEM_AXIS_Z: {
        if (!template_item_bounds_get_f(item, &r)) return 0;
        // Relies on the three item numbers following one another in the order x, y, z; the result
        // 0, 1 or 2 picks the id, label and colour and is the axis number the widget later
        // reports.
        const int16_t axis = int16_t(item - JMW_ITEM_AXIS_X);
        // The widgets get child ids different from their template items, and create_e and
        // childs_message_f look for these ids.
        const int16_t ids[3] = {JMW_CHILD_WIDGET_X, JMW_CHILD_WIDGET_Y, JMW_CHILD_WIDGET_Z};
        const char* labels[3] = {"x", "y", "z"};
        const gm_color_type colours[3] = {{65535, 0, 0, 0}, {0, 65535, 0, 0}, {0, 0, 65535, 0}};
        return aew_axis_edit_widget::aew_axis_edit_widget_create_f(this, ids[axis], r.top, r.left, r.bottom, r.right,
                                                                   labels[axis], colours[axis], axis)
                   ? 1
                   : 0;
    }
    default:
        return dft_dialog_from_template_class::item_create_f(item);
    }
}

// The lookups come after the base class call, since the children have to exist by then. A child
// that is absent, or is not of the class asked for, leaves a null pointer, which is why the other
// methods test their members before use.
void jmw_joint_map_viewer::create_e()
{
    dft_dialog_from_template_class::create_e();
    source_view_ = dynamic_cast<sev_skeleton_edit_view_class*>(child_find_f(JMW_ITEM_SOURCE_VIEW));
    dest_view_ = dynamic_cast<sev_skeleton_edit_view_class*>(child_find_f(JMW_ITEM_DEST_VIEW));
    list_ = dynamic_cast<jlv_joint_map_list_view*>(child_find_f(JMW_ITEM_LIST));
    source_ortho_ = child_find_f(JMW_CHILD_SOURCE_ORTHO);
    dest_ortho_ = child_find_f(JMW_CHILD_DEST_ORTHO);
    frame_slider_ = dynamic_cast<ctl_control_class*>(child_find_f(JMW_ITEM_FRAME_SLIDER));
    frame_field_ = dynamic_cast<lge_long_edit_view_class*>(child_find_f(JMW_ITEM_FRAME_FIELD));
    frame_arrows_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_FRAME_ARROWS));
    axis_widgets_[0] = dynamic_cast<aew_axis_edit_widget*>(child_find_f(JMW_CHILD_WIDGET_X));
    axis_widgets_[1] = dynamic_cast<aew_axis_edit_widget*>(child_find_f(JMW_CHILD_WIDGET_Y));
    axis_widgets_[2] = dynamic_cast<aew_axis_edit_widget*>(child_find_f(JMW_CHILD_WIDGET_Z));
    mode_map_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_MODE_MAP));
    mode_pose_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_MODE_POSE));
    mirror_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_MIRROR));
    mode_test_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_MODE_TEST));
    always_show_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_ALWAYS_SHOW));
    source_name_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_SOURCE_NAME));
    dest_name_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_DEST_NAME));
    undo_button_ = child_find_f(JMW_ITEM_UNDO);
    reset_button_ = child_find_f(JMW_ITEM_RESET);
    revert_button_ = child_find_f(JMW_ITEM_REVERT);
    guess_button_ = child_find_f(JMW_ITEM_GUESS);
    clear_button_ = child_find_f(JMW_ITEM_CLEAR);
    frame_caption_ = dynamic_cast<ven_view_enclosure_class*>(child_find_f(JMW_ITEM_FRAME_CAPTION));
}

// Blocks until the modal dialog ends; any result other than the OK item counts as a cancel.
bool jmw_joint_map_viewer::initiate()
{
    const int32_t result = modal_handle_f();
    return result == item_id_ok_get_f();
}

// ---- skeletons and map ----

void jmw_joint_map_viewer::src_skeleton_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!source_view_) return;
    source_view_->skeleton_set_e(skeleton);
    source_view_->size_to_fit();
    // The list needs both skeletons, so the first of the two setters to run skips this and the
    // second one fills the list. Later changes to either figure pass both again.
    if (list_ && src_skeleton() && dst_skeleton()) list_->skeletons_set_e(src_skeleton(), dst_skeleton());
}

void jmw_joint_map_viewer::dst_skeleton_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!dest_view_) return;
    dest_view_->skeleton_set_e(skeleton);
    dest_view_->size_to_fit();
    if (list_ && src_skeleton() && dst_skeleton()) list_->skeletons_set_e(src_skeleton(), dst_skeleton());
}

DT_DATA_DIRECTORY_TYPE_STRUCT** jmw_joint_map_viewer::src_skeleton()
{
    return source_view_ ? source_view_->skeleton_get_f() : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** jmw_joint_map_viewer::dst_skeleton()
{
    return dest_view_ ? dest_view_->skeleton_get_f() : nullptr;
}

// The dialog keeps no map pointer of its own; the list holds the map being edited.
JTM_JOINTS_MAPS_TYPE_STRUCT** jmw_joint_map_viewer::joint_map()
{
    return list_ ? list_->joints_maps_get_f() : nullptr;
}

void jmw_joint_map_viewer::joint_map_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (list_) list_->joints_maps_set(map);
    // The two check boxes show flags stored in the map, so with a null map they stay as they were.
    if (!map) return;
    if (mirror_) mirror_->value_set(jtm_joint_map_auto_map_mirrors_get_f(map));
    if (always_show_) always_show_->value_set(jtm_joint_map_show_editor_get_f(map));
}

void jmw_joint_map_viewer::joint_map_rows_update()
{
    if (list_) list_->rows_count_update();
}

// ---- poses and selections ----

SJV_JOINTS_VALUES_TYPE_STRUCT** jmw_joint_map_viewer::src_pose()
{
    return source_view_ ? source_view_->joints_values_get_f() : nullptr;
}

SJV_JOINTS_VALUES_TYPE_STRUCT** jmw_joint_map_viewer::dst_pose()
{
    return dest_view_ ? dest_view_->joints_values_get_f() : nullptr;
}

void jmw_joint_map_viewer::src_pose_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    // A skeleton can come only from an existing view, so this test covers a missing source view as
    // well.
    if (!src_skeleton()) return;
    source_view_->joints_values_set_e(pose);
    // The widgets' angles and directions were read from the earlier pose and have to be read
    // again.
    update_axes_edit_widgets();
}

void jmw_joint_map_viewer::dst_pose_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (!dst_skeleton()) return;
    dest_view_->joints_values_set_e(pose);
    update_axes_edit_widgets();
}

void jmw_joint_map_viewer::src_default_pose_set()
{
    if (!src_skeleton()) return;
    source_view_->joints_values_reset_e(0);
    update_axes_edit_widgets();
}

void jmw_joint_map_viewer::dst_default_pose_set()
{
    if (!dst_skeleton()) return;
    dest_view_->joints_values_reset_e(0);
    update_axes_edit_widgets();
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** jmw_joint_map_viewer::src_selection()
{
    return source_view_ ? source_view_->joints_selection_get_f() : nullptr;
}

JTS_JOINTS_SELECTION_TYPE_STRUCT** jmw_joint_map_viewer::dst_selection()
{
    return dest_view_ ? dest_view_->joints_selection_get_f() : nullptr;
}

// Stores the selection in the view, asks for a redraw, then has the view announce the change with
// this dialog as the originator.
void jmw_joint_map_viewer::src_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!source_view_) return;
    source_view_->joints_selection_set_e(selection);
    source_view_->touch(nullptr);
    source_view_->selection_changed(this, 0);
}

void jmw_joint_map_viewer::dst_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    if (!dest_view_) return;
    dest_view_->joints_selection_set_e(selection);
    dest_view_->touch(nullptr);
    dest_view_->selection_changed(this, 0);
}

// ---- frame controls ----

int32_t jmw_joint_map_viewer::frame_number()
{
    int32_t value = 0;
    if (!frame_field_ || !frame_field_->long_get_f(&value)) return 0;
    return value;
}

// Shows a frame in both the slider and the field, held within the slider's range. With a range of
// 10 to 120, a request for 0 shows 10 and one for 121 shows 120. Without a slider the field gets
// the number unchanged. The controller is not called from here; callers that want the frame
// applied do that themselves.
void jmw_joint_map_viewer::frame_number_set(int32_t frame)
{
    if (frame_slider_) {
        if (frame < frame_slider_->min_get_f()) frame = frame_slider_->min_get_f();
        if (frame > frame_slider_->max_get_f()) frame = frame_slider_->max_get_f();
        frame_slider_->value_set(frame);
    }
    if (frame_field_) frame_field_->long_set(frame);
}

void jmw_joint_map_viewer::frame_range_set(int32_t first, int32_t last)
{
    if (frame_field_) frame_field_->range_set(first, last);
    if (frame_slider_) {
        frame_slider_->min_set(first);
        frame_slider_->max_set(last);
    }
    // Comes last because frame_number_set holds the number against the slider's bounds, which must
    // already be the new ones.
    frame_number_set(first);
}

void jmw_joint_map_viewer::frame_change_enable()
{
    for (ve_view_class* v : frame_controls())
        if (v) v->enable_change(1);
}

void jmw_joint_map_viewer::frame_change_disable()
{
    for (ve_view_class* v : frame_controls())
        if (v) v->enable_change(0);
}

// ---- modes ----

std::array<ve_view_class*, 4> jmw_joint_map_viewer::frame_controls()
{
    // Entries may be null when the template lacks the item; the loops over this array test for
    // that, directly or through item_show.
    return {frame_field_, frame_slider_, frame_arrows_, frame_caption_};
}

// The radio buttons are the record of the mode, with no separate variable behind them. A missing
// button makes its mode read as off.
bool jmw_joint_map_viewer::is_map_mode() { return mode_map_ && mode_map_->value_get_f() != 0; }
bool jmw_joint_map_viewer::is_pose_mode() { return mode_pose_ && mode_pose_->value_get_f() != 0; }
bool jmw_joint_map_viewer::is_test_mode() { return mode_test_ && mode_test_->value_get_f() != 0; }
bool jmw_joint_map_viewer::is_mirror_mode() { return mirror_ && mirror_->value_get_f() != 0; }

// Writes all three buttons, so choosing one mode also turns the other two off.
void jmw_joint_map_viewer::mode_radios_set(int16_t chosen)
{
    if (mode_map_) mode_map_->value_set(chosen == JMW_ITEM_MODE_MAP ? 1 : 0);
    if (mode_pose_) mode_pose_->value_set(chosen == JMW_ITEM_MODE_POSE ? 1 : 0);
    if (mode_test_) mode_test_->value_set(chosen == JMW_ITEM_MODE_TEST ? 1 : 0);
}

void jmw_joint_map_viewer::item_show(ve_view_class* item, bool shown)
{
    if (!item) return;
    if (shown) item->show();
    else item->hide();
}

// Moves the three widgets to the same left edge x, keeping the width, top and bottom of each: one
// spanning 400 to 460 and moved to 100 then spans 100 to 160.
void jmw_joint_map_viewer::axis_widgets_position(int16_t x)
{
    for (aew_axis_edit_widget* w : axis_widgets_) {
        if (!w) continue;
        // Hidden before it is moved and left hidden; the mode setters show the widgets again once
        // they are in place.
        w->hide();
        gm_2d_rect_type anchors{};
        w->bound_relative_get(&anchors);
        const int16_t width = int16_t(anchors.right - anchors.left);
        w->bound_relative_set(anchors.top, x, anchors.bottom, int16_t(x + width));
        w->resize();
    }
}

void jmw_joint_map_viewer::list_hide()
{
    // The focus ring lies outside the list, where hiding it does not clear: a ring left
    // from when the list last had the keys is taken away first, and a list that keeps
    // the keys while hidden would draw it again.
    if (list_ && keyboard_child_get_f() == list_) keyboard_child_clear_f(1);
    if (list_ && list_->visable_f()) list_->focus_rect_draw(0);
    item_show(list_, false);
}

void jmw_joint_map_viewer::mode_items_redraw()
{
    // Items were hidden, shown and moved across the dialog, and a frame drawn again
    // paints over what stands inside it: the whole dialog is drawn again in the next
    // update, back to front, so the mode buttons, the scroll bars under the frame
    // controls and the space the list leaves are all drawn as they now are.
    touch(nullptr);
}

// Map mode shows the list and its buttons, hides what belongs to posing, and stops dragging in
// both figures, where selecting joints now edits the map.
void jmw_joint_map_viewer::set_mode_map()
{
    mode_radios_set(JMW_ITEM_MODE_MAP);
    item_show(list_, true);
    for (aew_axis_edit_widget* w : axis_widgets_) item_show(w, false);
    for (ve_view_class* v : frame_controls())
        item_show(v, false);
    item_show(reset_button_, false);
    for (ve_view_class* v : std::array<ve_view_class*, 3>{revert_button_, guess_button_, clear_button_}) item_show(v, true);
    disable_joint_dragging();
    // Told after the radios and items are set, so that a handler asking for the mode gets the new
    // one.
    if (controller_) controller_->handle_mode_changed();
    mode_items_redraw();
}

void jmw_joint_map_viewer::set_mode_pose()
{
    // Must come before the selection is cleared below: while the map radio is still on,
    // childs_selection_changed hands a selection change to the list as an edit of the map, without
    // looking at the clearing flag.
    mode_radios_set(JMW_ITEM_MODE_POSE);
    list_hide();
    if (dest_view_ && axis_widgets_[0]) {
        gm_2d_rect_type view{}, widget{};
        dest_view_->bound_relative_get(&view);
        axis_widgets_[0]->bound_relative_get(&widget);
        // Puts the widgets just left of the destination figure. With that view starting at 500 and
        // a widget 60 wide, x is 437, so the widget ends at 497, 3 short of the view.
        axis_widgets_position(int16_t(view.left - (widget.right - widget.left) - kWidgetGap));
    }
    for (aew_axis_edit_widget* w : axis_widgets_) item_show(w, true);
    for (ve_view_class* v : frame_controls())
        item_show(v, false);
    item_show(reset_button_, true);
    for (ve_view_class* v : std::array<ve_view_class*, 3>{revert_button_, guess_button_, clear_button_}) item_show(v, false);
    // Only the destination figure is posed here.
    if (source_view_) source_view_->disable_drag();
    if (dest_view_) dest_view_->enable_drag();
    if (source_view_ && source_view_->joints_selected_count_f() > 0) {
        // The flag makes childs_selection_changed return early. Without it the notice would be
        // treated as a click in the source figure, which clears the destination's selection and
        // makes the source the active view.
        g_clearing_source_selection = true;
        source_view_->joints_selection_change_all_e(0);
        g_clearing_source_selection = false;
    }
    // Leaves the source figure in its default pose while the destination is being posed; this
    // happens before the controller hears of the mode.
    src_default_pose_set();
    if (controller_) controller_->handle_mode_changed();
    mode_items_redraw();
}

void jmw_joint_map_viewer::set_mode_test()
{
    // Set first for the same reason as in pose mode: clearing a selection while the map radio is
    // on would change the map.
    mode_radios_set(JMW_ITEM_MODE_TEST);
    list_hide();
    if (source_view_) {
        gm_2d_rect_type view{};
        source_view_->bound_relative_get(&view);
        // Here the widgets stand to the right of the source figure, the one being posed. A view
        // ending at 300 puts them at 319.
        axis_widgets_position(int16_t(view.right + kTestModeWidgetGap));
    }
    for (aew_axis_edit_widget* w : axis_widgets_) item_show(w, true);
    for (ve_view_class* v : frame_controls())
        item_show(v, true);
    item_show(reset_button_, true);
    for (ve_view_class* v : std::array<ve_view_class*, 3>{revert_button_, guess_button_, clear_button_}) item_show(v, false);
    // Only the source figure is posed here; the destination follows through the map.
    if (source_view_) source_view_->enable_drag();
    if (dest_view_) dest_view_->disable_drag();
    if (dest_view_ && dest_view_->joints_selected_count_f() > 0) {
        // Keeps this clearing from making the destination the active view and emptying the
        // source's selection.
        g_clearing_dest_selection = true;
        dest_view_->joints_selection_change_all_e(0);
        g_clearing_dest_selection = false;
    }
    if (controller_) controller_->handle_mode_changed();
    mode_items_redraw();
}

// Works on a local copy of bounded size, so the caller's const text is never handed to the label;
// a null text is treated as no text.
void jmw_joint_map_viewer::src_name_set(const char* text)
{
    char copy[ST_STRING_SIZE] = "";
    st_str_copy_f(copy, text ? text : "", ST_STRING_SIZE);
    if (source_name_) source_name_->string_set_e(copy);
}

void jmw_joint_map_viewer::dst_name_set(const char* text)
{
    char copy[ST_STRING_SIZE] = "";
    st_str_copy_f(copy, text ? text : "", ST_STRING_SIZE);
    if (dest_name_) dest_name_->string_set_e(copy);
}

// ---- undo and redraw ----

void jmw_joint_map_viewer::update_undo()
{
    // In map mode the thing to restore is the map, which the list keeps; in the other modes it is
    // the pair of poses.
    if (is_map_mode()) {
        if (list_) list_->update_undo();
        return;
    }
    // Records one pose for undo. A null pose leaves the earlier record alone. A record with the
    // same number of orientations is overwritten in place; otherwise, as after a change to a
    // skeleton with another joint count, it is released and a fresh duplicate is made.
    auto keep = [](SJV_JOINTS_VALUES_TYPE_STRUCT** pose, SJV_JOINTS_VALUES_TYPE_STRUCT*** undo) {
        if (!pose) return;
        if (*undo && sjv_joints_values_orientation_count_get_f(*undo) == sjv_joints_values_orientation_count_get_f(pose)) {
            dt_data_copy_e(pose, *undo);
            return;
        }
        if (*undo) sjv_joints_values_dispose(*undo);
        *undo = sjv_joints_values_duplicate_f(pose);
    };
    // Both figures are recorded even when one alone is about to change, because undo() sets both
    // back.
    keep(src_pose(), &source_undo_pose_);
    keep(dst_pose(), &dest_undo_pose_);
}

// Goes back one step, to the poses kept by the last update_undo. The poses shown just before are
// not recorded here, so this function offers no way forward again.
void jmw_joint_map_viewer::undo()
{
    if (is_map_mode()) {
        if (list_) list_->undo();
        return;
    }
    // With nothing recorded yet, the figure goes to its default pose.
    if (source_undo_pose_) src_pose_set(source_undo_pose_);
    else src_default_pose_set();
    if (dest_undo_pose_) dst_pose_set(dest_undo_pose_);
    else dst_default_pose_set();
}

void jmw_joint_map_viewer::refresh_views()
{
    for (ve_view_class* v : std::array<ve_view_class*, 5>{list_, source_view_, dest_view_, source_ortho_, dest_ortho_})
        if (v) v->update(1);
    // After the views, since the widgets take their angles and directions from the active one.
    update_axes_edit_widgets();
}

void jmw_joint_map_viewer::enable_joint_dragging()
{
    if (source_view_) source_view_->enable_drag();
    if (dest_view_) dest_view_->enable_drag();
}

void jmw_joint_map_viewer::disable_joint_dragging()
{
    if (source_view_) source_view_->disable_drag();
    if (dest_view_) dest_view_->disable_drag();
}

// ---- the axis widgets ----

void jmw_joint_map_viewer::axis_widgets_enable(bool on)
{
    // Remembers a change from off to on; turning on widgets that are already on asks for no extra
    // drawing. update_axes_edit_widgets uses up the request, and it waits there if no single joint
    // is selected yet.
    if (on && !widgets_on_) widgets_need_drawing_ = true;
    widgets_on_ = on;
    for (aew_axis_edit_widget* w : axis_widgets_)
        if (w) w->enable_change(on ? 1 : 0);
}

// The widgets can stand for one joint only, so none selected, several selected or no active view
// all give -1.
int16_t jmw_joint_map_viewer::active_selected_joint_get_f()
{
    if (!active_view_ || active_view_->joints_selected_count_f() != 1) return -1;
    return active_view_->joint_selected_get_f();
}

// The turn about one axis contained in an orientation, in degrees from -180 to 180. The
// orientation is split into a twist about the axis and a remaining swing, and the angle is read
// from the twist. A quarter turn has w and vector length both about 0.7071, giving 2 · 45 = 90.
float jmw_joint_map_viewer::widget_angle_get_f(const quaternion& orientation, const coord3& axis)
{
    // Copies, because the quaternion functions work through pointers and the arguments are const.
    quaternion q = orientation, twist{1, {0, 0, 0}}, swing{1, {0, 0, 0}};
    coord3 a = axis;
    qt_normalize(&q);
    qt_twist(&twist, &swing, &q, &a);
    qt_normalize(&twist);
    const float dot = a.x * twist.axis.x + a.y * twist.axis.y + a.z * twist.axis.z;
    float s = std::sqrt(twist.axis.x * twist.axis.x + twist.axis.y * twist.axis.y + twist.axis.z * twist.axis.z);
    // The length of the vector part has no sign; the dot product tells whether the twist runs with
    // the axis or against it.
    if (dot < 0) s = -s;
    float angle = float(2.0 * std::atan2(double(s), double(twist.w)) / kRadiansPerDegree);
    // Doubling the arctangent can reach ±360. The negated quaternion of a quarter turn, with w and
    // s both about -0.7071, gives 2 · -135 = -270 here and becomes 90, so both quaternions for one
    // rotation show the same angle.
    if (angle > 180.0f) angle -= 360.0f;
    else if (angle < -180.0f) angle += 360.0f;
    return angle;
}

void jmw_joint_map_viewer::set_aew_joint_values()
{
    // After a widget drag the widgets keep the values the user left. Reading them back could
    // change them: 190 would return as -170.
    if (keep_widget_values_) return;
    const int16_t joint = active_selected_joint_get_f();
    if (joint < 0) return;
    quaternion q{1, {0, 0, 0}};
    active_view_->joint_orientation_float_get(joint, &q);
    // The three angles are separate readings of the same orientation, not a sequence of turns that
    // could be multiplied together to rebuild it. Turning about one axis can therefore change what
    // the other two show.
    for (int16_t k = 0; k < 3; ++k)
        if (axis_widgets_[k]) axis_widgets_[k]->float_value_set(widget_angle_get_f(q, unit_axis(k)));
}

// Gives the three widgets the same total transform from the active view, so they are drawn in line
// with the joint as it appears there.
void jmw_joint_map_viewer::set_aew_axis_transforms()
{
    if (active_selected_joint_get_f() < 0) return;
    quaternion q{1, {0, 0, 0}};
    active_view_->total_joint_xfms_get(&q);
    for (aew_axis_edit_widget* w : axis_widgets_)
        if (w) w->axis_transforms_set(q);
}

// Brings the widgets into line with the active view's selected joint: locks, colours, limits and
// angles, then directions. Without exactly one selected joint they are switched off.
void jmw_joint_map_viewer::update_axes_edit_widgets()
{
    const int16_t joint = active_selected_joint_get_f();
    if (joint < 0) {
        axis_widgets_enable(false);
        return;
    }
    // The flag set at the end of a widget drag skips this part, leaving settings and values alone;
    // the directions below are renewed in either case.
    if (!keep_widget_values_) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = active_view_->skeleton_get_f();
        coord3 reference{0, 1, 0};
        active_view_->reference_axis_float_get(&reference);
        gm_color_type colour{};
        active_view_->joint_color_get(joint, &colour);
        axis_widgets_enable(true);
        for (int16_t k = 0; k < 3; ++k) {
            aew_axis_edit_widget* w = axis_widgets_[k];
            if (!w) continue;
            if (sev_skeleton_edit_view_class* view = active_view_; view->angle_axis_lock_get_f(k)) w->lock();
            else w->unlock();
            w->reference_axis_set(reference);
            w->axis_colour_set(colour);
            float maximum = 0, minimum = 0;
            if (skj_joint_limits_get_f(skeleton, joint, char(k), &maximum, &minimum)) {
                w->float_max_set(maximum);
                w->float_min_set(minimum);
            }
        }
        set_aew_joint_values();
    }
    set_aew_axis_transforms();
    // The flag holds for a single refresh, so the next one reads the joint again.
    keep_widget_values_ = 0;
    if (widgets_need_drawing_) {
        // The frame of a widget just switched on is drawn again in the next update, over
        // everything inside it: the whole widget is drawn then, in order, not only the
        // parts that changed state.
        for (aew_axis_edit_widget* w : axis_widgets_)
            if (w) w->touch(nullptr);
        widgets_need_drawing_ = false;
    }
}

// Sets the turn about one axis to an absolute angle. The old twist is dropped and the swing kept,
// so a joint twisted by 30 and given 50 ends at 50, not 80.
void jmw_joint_map_viewer::handle_axis_angles_changed(int16_t axis, float degrees)
{
    const int16_t joint = active_selected_joint_get_f();
    // The range test matters because unit_axis would take any other number for z.
    if (joint < 0 || axis < 0 || axis > 2) return;
    coord3 a = unit_axis(axis);
    quaternion q{1, {0, 0, 0}}, twist{1, {0, 0, 0}}, swing{1, {0, 0, 0}}, t{1, {0, 0, 0}};
    active_view_->joint_orientation_float_get(joint, &q);
    qt_twist(&twist, &swing, &q, &a);
    qt_rotate(&t, float(degrees * kRadiansPerDegree), &a);
    qt_normalize(&t);
    // The new twist goes where the old one stood, to the right of the swing; the other order would
    // turn the joint about a different axis.
    qt_multiply(&q, &swing, &t);
    active_view_->joint_orientation_float_set(joint, &q);
    active_view_->update(1);
}

// Follows one drag of a widget. Value changes in between go straight to the active view's joint,
// and the controller hears of the new pose when the drag ends.
void jmw_joint_map_viewer::handle_axis_widget_message(aew_axis_edit_widget* widget, int32_t message, int32_t)
{
    if (!widget) return;
    switch (message) {
    case JMW_WIDGET_DRAG_BEGIN:
        // Recorded before the first value change, so that undo returns to the pose from before the
        // drag.
        update_undo();
        frame_number_set(0);
        break;
    case JMW_WIDGET_VALUE_CHANGED:
        handle_axis_angles_changed(widget->axis(), widget->float_value_get_f());
        break;
    case JMW_WIDGET_DRAG_END:
        // Set before the controller is called, because src_pose_set and dst_pose_set both end in
        // update_axes_edit_widgets, which would otherwise read the angles again.
        keep_widget_values_ = 1;
        if (!controller_) break;
        if (active_view_ == source_view_) controller_->handle_src_pose_changed();
        else controller_->handle_dst_pose_changed();
        break;
    default:
        break;
    }
}

// Handles a joint dragged in a figure, which first becomes the active view. Source drags are
// reported to the controller at each step, destination drags once at the end.
void jmw_joint_map_viewer::handle_skeleton_view_message(ve_view_class* view, int32_t message)
{
    active_view_ = view && view->id_get_f() == JMW_ITEM_SOURCE_VIEW ? source_view_ : dest_view_;
    switch (message) {
    case SEV_MESSAGE_DRAG_START:
        update_undo();
        frame_number_set(0);
        update_axes_edit_widgets();
        break;
    case SEV_MESSAGE_DRAG_STEP:
        // In test mode the destination follows the source through the map, so the controller has
        // to hear of every step.
        if (active_view_ == source_view_) {
            if (controller_) controller_->handle_src_pose_changed();
            if (source_ortho_) source_ortho_->update(1);
        } else if (dest_ortho_) {
            dest_ortho_->update(1);
        }
        // Renews just the angles at each step; limits, colours and directions wait for the full
        // refresh when the drag ends.
        set_aew_joint_values();
        break;
    case SEV_MESSAGE_DRAG_END:
        // The source needs no report here, having been reported step by step.
        if (active_view_ == dest_view_ && controller_) controller_->handle_dst_pose_changed();
        update_axes_edit_widgets();
        break;
    default:
        break;
    }
}

// ---- messages ----

int32_t jmw_joint_map_viewer::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    const int32_t id = child ? child->id_get_f() : -1;
    jmw_joint_map_controller* c = controller_;
    switch (id) {
    case JMW_ITEM_SOURCE_VIEW:
    case JMW_ITEM_DEST_VIEW: handle_skeleton_view_message(child, message); break;
    case JMW_ITEM_FRAME_FIELD: {
        int32_t frame = 0;
        // Content that cannot be read changes nothing. A readable number is written back through
        // frame_number_set, so one outside the range is corrected in the field too.
        if (frame_field_ && frame_field_->long_get_f(&frame)) {
            frame_number_set(frame);
            if (c) c->handle_frame_number_changed();
        }
        break;
    }
    case JMW_ITEM_FRAME_SLIDER:
        if (frame_slider_) frame_number_set(frame_slider_->value_get_f());
        if (c) c->handle_frame_number_changed();
        break;
    case JMW_ITEM_FRAME_ARROWS:
        // The argument is the signed step, so -1 at frame 10 asks for 9; a step of 0 is ignored.
        if (argument != 0) {
            frame_number_set(frame_number() + argument);
            if (c) c->handle_frame_number_changed();
        }
        break;
    case JMW_ITEM_RESET: if (c) c->handle_reset(); break;
    case JMW_ITEM_UNDO: if (c) c->handle_undo(); break;
    case JMW_ITEM_LOAD: if (c) c->handle_load_map(); break;
    case JMW_ITEM_SAVE: if (c) c->handle_save_map(); break;
    case JMW_ITEM_MODE_MAP: set_mode_map(); break;
    case JMW_ITEM_MODE_POSE: set_mode_pose(); break;
    case JMW_ITEM_MIRROR: if (c && mirror_) c->handle_map_mirrors(mirror_->value_get_f() != 0); break;
    case JMW_ITEM_MODE_TEST: set_mode_test(); break;
    case JMW_ITEM_ALWAYS_SHOW:
        if (c && always_show_) c->handle_always_show_editor(always_show_->value_get_f() != 0);
        break;
    case JMW_ITEM_REVERT: if (c) c->handle_revert(); break;
    case JMW_ITEM_CLEAR: if (c) c->handle_clear(); break;
    case JMW_ITEM_GUESS: if (c) c->handle_guess(); break;
    case JMW_CHILD_WIDGET_X:
    case JMW_CHILD_WIDGET_Y:
    case JMW_CHILD_WIDGET_Z:
        handle_axis_widget_message(dynamic_cast<aew_axis_edit_widget*>(child), message, argument);
        break;
    default: dft_dialog_from_template_class::childs_message_f(child, message, argument); break;
    }
    return 0;
}

// In map mode a selection is an edit: a figure's selection goes into the list, and a list
// selection goes out to both figures. In the other modes at most one figure keeps a selection, and
// it has to be the one the mode poses: the destination in pose mode, the source in test mode.
void jmw_joint_map_viewer::childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument)
{
    const int32_t id = child ? child->id_get_f() : -1;
    if (id == JMW_ITEM_SOURCE_VIEW && source_view_) {
        if (is_map_mode()) {
            if (list_) list_->source_selection_handle(src_selection());
            if (controller_) controller_->handle_joint_mapping_changed();
            return;
        }
        // This notice comes from the dialog's own clearing, not from a click, so the active view
        // and the other figure stay as they are.
        if (g_clearing_source_selection) return;
        // The destination's notice comes back into this same method; the flag ends it there,
        // before it could clear the source's new selection in turn.
        g_clearing_dest_selection = true;
        if (dest_view_) dest_view_->joints_selection_change_all_e(0);
        g_clearing_dest_selection = false;
        // Set before the widgets are refreshed, because they read their joint from the active
        // view.
        active_view_ = source_view_;
        if (is_test_mode()) {
            axis_widgets_enable(true);
            update_axes_edit_widgets();
        } else if (is_pose_mode()) {
            // The source is not posed in this mode, so a selection made in it is taken away again,
            // under its own flag to keep the method from starting over.
            if (source_view_->joints_selected_count_f() > 0) {
                g_clearing_source_selection = true;
                source_view_->joints_selection_change_all_e(0);
                g_clearing_source_selection = false;
            }
            axis_widgets_enable(false);
        }
        return;
    }
    // The same steps with the figures exchanged; here pose mode keeps the selection and test mode
    // takes it away.
    if (id == JMW_ITEM_DEST_VIEW && dest_view_) {
        if (is_map_mode()) {
            if (list_) list_->dest_selection_handle(dst_selection());
            if (controller_) controller_->handle_joint_mapping_changed();
            return;
        }
        if (g_clearing_dest_selection) return;
        g_clearing_source_selection = true;
        if (source_view_) source_view_->joints_selection_change_all_e(0);
        g_clearing_source_selection = false;
        active_view_ = dest_view_;
        if (is_pose_mode()) {
            axis_widgets_enable(true);
            update_axes_edit_widgets();
        } else if (is_test_mode()) {
            if (dest_view_->joints_selected_count_f() > 0) {
                g_clearing_dest_selection = true;
                dest_view_->joints_selection_change_all_e(0);
                g_clearing_dest_selection = false;
            }
            axis_widgets_enable(false);
        }
        return;
    }
    if (id == JMW_ITEM_LIST) {
        // The list is hidden outside map mode, and its selection must not replace the joint chosen
        // for posing.
        if (!is_map_mode() || !list_) return;
        if (source_view_) {
            // The list writes straight into the view's own selection record, so the view has to be
            // told afterwards to redraw and announce the change.
            if (JTS_JOINTS_SELECTION_TYPE_STRUCT** s = src_selection()) list_->source_selection_get(s);
            source_view_->touch(nullptr);
            source_view_->selection_changed(this, 0);
        }
        if (dest_view_) {
            if (JTS_JOINTS_SELECTION_TYPE_STRUCT** s = dst_selection()) list_->dest_selection_get(s);
            dest_view_->touch(nullptr);
            dest_view_->selection_changed(this, 0);
        }
        // Reported once, after both figures match the list.
        if (controller_) controller_->handle_joint_mapping_changed();
        return;
    }
    dft_dialog_from_template_class::childs_selection_changed(child, originator, argument);
}

void jmw_joint_map_viewer::childs_view_changed(ve_view_class* child, ve_view_class* originator, int32_t argument)
{
    dft_dialog_from_template_class::childs_view_changed(child, originator, argument);
    // When the active figure's view changes, the widgets' directions have to follow it, while the
    // joint's angles stay the same. In map mode the widgets are hidden and need nothing.
    if (child && child == active_view_ && !is_map_mode()) set_aew_axis_transforms();
}
