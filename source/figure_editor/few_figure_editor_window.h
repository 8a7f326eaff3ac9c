// The figure editor window (window kind 1): poses one dancer at one frame. Around its
// figure edit view it shows three axis edit widgets for the selected joint's rotation
// about x, y and z, two rotation spheres, a reference axes view, an orthogonal view, the
// camera's rotate and zoom bars and scroll bars, and a column of check boxes (range
// edit, absolute or relative range edit, root drag, root rotate, limits edit, limits
// on).
//
// Every change of the pose goes back into the dancer's body-angle keys: during a drag
// as a key at the window's frame that each step replaces, so that a finished drag is
// one undoable step (command 75); with range edit on and a timeline selection longer
// than one frame, once at the end as a range edit over that selection. On a stance
// palette (document kind 1) the frame is a stance number and item 9 edits its name.
#pragma once

#include <cstdint>

#include "dwc_dance_window.h"
#include "gm_2d_types.h"
#include "sjv_joints_values.h"

class fev_figure_edit_view_class;
class aew_axis_edit_widget;
class rav_reference_axes_view;
class sph_sphere_control_class;
class zb_zoom_bar_class;
class rb_rotate_bar_class;
class orv_orthogonal_view;
class rdb_radio_button_class;
class cbc_check_box_class;
class fnv_frame_number_view;
class tev_text_edit_view;
class sep_separator_view_class;

// Items of the window.
enum : int16_t {
    FEW_ITEM_VIEW = 0,
    FEW_ITEM_ROTATE_V = 1,
    FEW_ITEM_ROTATE_H = 2,
    FEW_ITEM_SCROLL_V = 3,
    FEW_ITEM_SCROLL_H = 4,
    FEW_ITEM_FAR_SPHERE = 5,
    FEW_ITEM_NEAR_SPHERE = 6,
    FEW_ITEM_ZOOM = 7,
    FEW_ITEM_ORTHOGONAL = 8,
    FEW_ITEM_FRAME = 9,  // the frame number view, or on a stance palette the stance name
    FEW_ITEM_SEPARATOR = 10,
    FEW_ITEM_PLACARD = 11,
    FEW_ITEM_RANGE_EDIT = 12,
    FEW_ITEM_ABSOLUTE = 13,
    FEW_ITEM_RELATIVE = 14,
    FEW_ITEM_AXIS_X = 15,
    FEW_ITEM_AXIS_Y = 16,
    FEW_ITEM_AXIS_Z = 17,
    FEW_ITEM_AXES_VIEW = 18,
    FEW_ITEM_ROOT_DRAG = 19,
    FEW_ITEM_ROOT_ROTATE = 20,
    FEW_ITEM_LIMITS_EDIT = 21,
    FEW_ITEM_LIMITS_ON = 22,
    FEW_ITEM_SEPARATOR_AXES = 10000,
};

// The document command a finished drag records (its name is what Undo shows).
constexpr int16_t FEW_COMMAND_DRAG = 75;
// The window is never taller than this when it opens.
constexpr int16_t FEW_OPEN_HEIGHT_MAX = 508;
// Below this height the rotate bar, the zoom bar and the scroll bar share the column.
constexpr int16_t FEW_FIXED_COLUMN_HEIGHT = 224;
// The drag's writes into the dance: at most every 21 ticks, or after a 4-tick rest.
constexpr int32_t FEW_TIMED_UPDATE_TICKS = 21;
constexpr int32_t FEW_REST_TICKS = 4;

// Strings of the window.
enum : int16_t {
    FEW_STRING_ABSOLUTE = 17008,
    FEW_STRING_RELATIVE = 17009,
    FEW_STRING_RANGE_EDIT = 17047,
    FEW_STRING_ROOT_DRAG = 17048,
    FEW_STRING_ROOT_ROTATE = 17049,
    FEW_STRING_LIMITS_EDIT = 17050,
    FEW_STRING_LIMITS_ON = 17051,
    FEW_STRING_VIEW_FRAME = 17052,
    FEW_LIST_SPHERES = 1111,  // 0 the far sphere, 1 the near sphere
};

// The window's axis angles of an orientation: the twist about x, y and z in degrees,
// each within ±180 (from the negated quaternion when one was beyond).
void few_axis_angles_get(const quaternion& orientation, float degrees[3]);

class few_figure_editor_window : public dwc_dance_window_class {
public:
    // ---- overrides of the bases ----
    void dispose() override;
    void activate() override;
    void deactivate() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_contents_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    void resize_contents() override;
    void create_e() override;
    int32_t selection_size_get_f() override;
    void selection_changed() override;
    void dance_selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection) override;
    void frame_set(int32_t frame) override;
    void frame_change(int32_t frame) override;
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f() override;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_get_f() override;
    int16_t simple_view_get_f() override;
    void simple_view_change(int16_t view) override;
    // After a change of the dance made elsewhere: the pose at the window's frame again.
    void dance_update(bool given, DS_DANCE_SELECTION_TYPE_STRUCT** changed, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active) override;
    // With range edit enabled, the timeline's selection; else the window's own.
    DS_DANCE_SELECTION_TYPE_STRUCT** range_selection_get_f() override;
    // A camera change of the edit view (the view framework calls it).
    void childs_view_changed(ve_view_class* view, ve_view_class* changed, int32_t argument);

    // ---- operations the window adds ----
    SJV_JOINTS_VALUES_TYPE_STRUCT** joints_values_get_f();
    void joints_selection_changed();
    void joints_values_changed();
    void joints_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    fev_figure_edit_view_class* figure_edit_view_get_f() const { return view_; }
    // The edited dancer of a dance document, null otherwise.
    DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_get_f();
    // The first dancer of the window's selection; -1 without one.
    int32_t dancer_id_get_f();
    // The edit view's movie backgrounds: those of the edited dancer, or none.
    void background_show();
    void background_hide();

    // ---- editing ----
    void edit_begin_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void joints_values_update_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void reset_e();
    void select_all_e();
    bool selected_joints_assume_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    bool range_edit_on_f();
    bool range_edit_is_absolute();
    bool range_edit_enabled();
    void update_keyframes();
    // During a root drag, moves the dancer's floor place and height at the window's
    // frame by the view's root offset since the drag began.
    void set_figure_position();
    void track_start(ve_view_class* view);
    void track(ve_view_class* view, gm_2d_point_type* point);
    void track_end(ve_view_class* view);
    void dancer_changed();

    // ---- the joint controls ----
    void update_axes_edit_widgets(ve_view_class* source);
    void set_locks();
    void handle_axis_angles_changed(int16_t axis, float degrees);
    void handle_axis_widget_message(ve_view_class* widget, int32_t message, int32_t argument);
    void update_axes_view();
    void update_spheres();
    void handle_sphere_control_message(ve_view_class* sphere, int32_t message, int32_t argument);

    bool sphere_drag_get_f() const { return sphere_drag_ != 0; }
    // The stamp of the drag's write in the dance; 0 when the drag holds none.
    int32_t drag_stamp_get_f() const { return drag_stamp_; }

    // The time of the last timed update, shared by every figure editor (tests).
    static void timed_update_reset();

private:
    void write_pose();
    void stance_name_store();
    void revert_drag_write();
    void update_ancillary_views(ve_view_class* view, gm_2d_point_type* point);
    void ancillary_views_refresh(ve_view_class* view, bool interruptible);
    void handle_range_edit_state_changed();
    void stage_windows_redraw(bool interruptible);
    int32_t timeline_window_get_f();
    bool is_dance_document();
    int16_t selected_joint_get_f();

    fev_figure_edit_view_class* view_ = nullptr;
    aew_axis_edit_widget* axes_[3] = {};
    rav_reference_axes_view* axes_view_ = nullptr;
    zb_zoom_bar_class* zoom_ = nullptr;
    orv_orthogonal_view* orthogonal_ = nullptr;
    rdb_radio_button_class* absolute_ = nullptr;
    rdb_radio_button_class* relative_ = nullptr;
    fnv_frame_number_view* frame_view_ = nullptr;
    tev_text_edit_view* stance_name_ = nullptr;
    cbc_check_box_class* range_edit_ = nullptr;
    cbc_check_box_class* root_drag_ = nullptr;
    cbc_check_box_class* root_rotate_ = nullptr;
    cbc_check_box_class* limits_edit_ = nullptr;
    cbc_check_box_class* limits_on_ = nullptr;
    sph_sphere_control_class* far_sphere_ = nullptr;
    sph_sphere_control_class* near_sphere_ = nullptr;
    rb_rotate_bar_class* rotate_h_ = nullptr;
    rb_rotate_bar_class* rotate_v_ = nullptr;
    sep_separator_view_class* axes_separator_ = nullptr;
    uint8_t sphere_drag_ = 0;
    DT_DATA_HEADER_TYPE_STRUCT** dancer_last_shown_ = nullptr;
    int32_t drag_stamp_ = 0;
};

// The window at that index when it is a figure editor; null otherwise.
few_figure_editor_window* few_figure_editor_window_get_f(int32_t window);
// The window-kind factory of kind 1.
vwc_view_window_class* few_figure_editor_window_new_f();
// Opens an editor on the selection's dancer with the pose (copied); the window owns the
// selection from then on. The new window's index, or -1 (the caller disposes the
// selection). The second and the last argument are not used.
int32_t few_figure_editor_open_f(int32_t document, int32_t, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 SJV_JOINTS_VALUES_TYPE_STRUCT** pose, gm_color_type* colour, int16_t);
// The menu function of the joint selection menu (menu 10).
uint8_t few_figure_editor_joint_menu_command_function_f(int16_t menu, int16_t item, char mode);
// Installs the window kind, the joint menu's function and the hooks the editor answers.
void few_figure_editor_install();
