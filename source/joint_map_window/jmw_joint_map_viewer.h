// The joint map editor's dialog: the source and destination figures, each in a joint
// selection view with its controls, the list of map entries between them, three axis
// edit widgets for the selected joint, frame controls for the source dancer, and the
// buttons of the editor. Three modes: map (entries are built by selecting joints), pose
// (the destination figure is posed like the source) and test (the source is posed or
// played and the destination follows through the map). Every user action becomes a call
// of the controller, which owns the map.
#pragma once

#include <array>
#include <cstdint>

#include "dic_dialog.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "qt_types.h"
#include "sjv_joints_values.h"

class jmw_joint_map_controller;
class sev_skeleton_edit_view_class;
class jlv_joint_map_list_view;
class aew_axis_edit_widget;
class lge_long_edit_view_class;
class ctl_control_class;
class ven_view_enclosure_class;

constexpr int16_t JMW_DIALOG_TEMPLATE = 2800;
constexpr int16_t JMW_WINDOW_KIND = 10;
constexpr int16_t JMW_STRING_TITLE = 17037;
constexpr int16_t JMW_STRING_FRAME_CAPTION = 17038;
constexpr int16_t JMW_STRING_SAVE_PROMPT = 17039;
constexpr int16_t JMW_VIEW_KIND = 200;

// Items of template 2800 and the children made in code.
enum : int16_t {
    JMW_ITEM_LIST = 3,
    JMW_ITEM_SOURCE_VIEW = 4,
    JMW_ITEM_DEST_VIEW = 5,
    JMW_ITEM_FRAME_FIELD = 6,
    JMW_ITEM_FRAME_SLIDER = 7,
    JMW_ITEM_FRAME_ARROWS = 8,
    JMW_ITEM_RESET = 9,
    JMW_ITEM_UNDO = 10,
    JMW_ITEM_LOAD = 11,
    JMW_ITEM_SAVE = 12,
    JMW_ITEM_MODE_MAP = 13,
    JMW_ITEM_MODE_POSE = 14,
    JMW_ITEM_MIRROR = 15,
    JMW_ITEM_MODE_TEST = 16,
    JMW_ITEM_ALWAYS_SHOW = 17,
    JMW_ITEM_AXIS_X = 18,
    JMW_ITEM_AXIS_Y = 19,
    JMW_ITEM_AXIS_Z = 20,
    JMW_ITEM_SOURCE_NAME = 21,
    JMW_ITEM_DEST_NAME = 22,
    JMW_ITEM_FRAME_CAPTION = 23,
    JMW_ITEM_REVERT = 24,
    JMW_ITEM_CLEAR = 25,
    JMW_ITEM_BORDER = 26,
    JMW_ITEM_GUESS = 27,
    JMW_ITEM_COUNT = 27,
    JMW_CHILD_WIDGET_X = 1000,
    JMW_CHILD_WIDGET_Y = 2000,
    JMW_CHILD_WIDGET_Z = 3000,
    JMW_CHILD_SOURCE_ORTHO = 3006,
    JMW_CHILD_DEST_ORTHO = 3012,
};

// Axis widget messages handled here.
enum : int32_t {
    JMW_WIDGET_DRAG_BEGIN = 6,
    JMW_WIDGET_VALUE_CHANGED = 7,
    JMW_WIDGET_DRAG_END = 8,
};

class jmw_joint_map_viewer : public dft_dialog_from_template_class {
public:
    ~jmw_joint_map_viewer() override;

    void controller_set(jmw_joint_map_controller* controller) { controller_ = controller; }
    jmw_joint_map_controller* controller_get_f() const { return controller_; }

    // Builds the window in map mode with the source view active; false on error.
    bool create_presentation_layer();
    // Runs the dialog modally: true when OK ended it.
    bool initiate();

    // ---- skeletons and map ----
    void src_skeleton_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    void dst_skeleton_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** src_skeleton();
    DT_DATA_DIRECTORY_TYPE_STRUCT** dst_skeleton();
    JTM_JOINTS_MAPS_TYPE_STRUCT** joint_map();
    void joint_map_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map);
    // After the shown map changed in place: the list's rows follow its entries.
    void joint_map_rows_update();

    // ---- poses and selections ----
    SJV_JOINTS_VALUES_TYPE_STRUCT** src_pose();
    SJV_JOINTS_VALUES_TYPE_STRUCT** dst_pose();
    void src_pose_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void dst_pose_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void src_default_pose_set();
    void dst_default_pose_set();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** src_selection();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** dst_selection();
    void src_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    void dst_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);

    // ---- frame controls ----
    // The field's value; 0 when it holds no valid number.
    int32_t frame_number();
    // Clamped into the slider's range.
    void frame_number_set(int32_t frame);
    void frame_range_set(int32_t first, int32_t last);
    void frame_change_enable();
    void frame_change_disable();

    // ---- modes ----
    bool is_map_mode();
    bool is_pose_mode();
    bool is_test_mode();
    bool is_mirror_mode();
    void set_mode_map();
    void set_mode_pose();
    void set_mode_test();

    void src_name_set(const char* text);
    void dst_name_set(const char* text);

    void update_undo();
    void undo();
    void refresh_views();
    void enable_joint_dragging();
    void disable_joint_dragging();

    // ---- the axis widgets ----
    void update_axes_edit_widgets();
    void set_aew_joint_values();
    void set_aew_axis_transforms();
    void handle_axis_angles_changed(int16_t axis, float degrees);
    void handle_axis_widget_message(aew_axis_edit_widget* widget, int32_t message, int32_t argument);
    void handle_skeleton_view_message(ve_view_class* view, int32_t message);

    // ---- overrides ----
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    void childs_view_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void dispose() override;

    // ---- what tests and the controller read ----
    sev_skeleton_edit_view_class* source_view_get_f() const { return source_view_; }
    sev_skeleton_edit_view_class* dest_view_get_f() const { return dest_view_; }
    sev_skeleton_edit_view_class* active_view_get_f() const { return active_view_; }
    jlv_joint_map_list_view* list_get_f() const { return list_; }
    aew_axis_edit_widget* widget_get_f(int16_t axis) const { return axis_widgets_[axis]; }
    uint8_t keep_widget_values_get_f() const { return keep_widget_values_; }
    ctl_control_class* frame_slider_get_f() const { return frame_slider_; }
    lge_long_edit_view_class* frame_field_get_f() const { return frame_field_; }

    // The two flags shared by every dialog of this kind; tests put them back.
    static void clearing_flags_reset();
    static bool clearing_source_selection_get_f();
    static bool clearing_dest_selection_get_f();

    // The angle shown for a joint orientation about axis a (unit vector), in degrees
    // within [-180, 180].
    static float widget_angle_get_f(const quaternion& orientation, const coord3& axis);

private:
    // The frame field, slider, arrows and caption.
    std::array<ve_view_class*, 4> frame_controls();
    void mode_radios_set(int16_t chosen);
    void item_show(ve_view_class* item, bool shown);
    void axis_widgets_position(int16_t x);
    void axis_widgets_enable(bool on);
    void mode_items_redraw();
    void list_hide();
    int16_t active_selected_joint_get_f();

    jmw_joint_map_controller* controller_ = nullptr;
    sev_skeleton_edit_view_class* source_view_ = nullptr;
    ven_view_enclosure_class* source_name_ = nullptr;
    ve_view_class* source_ortho_ = nullptr;
    sev_skeleton_edit_view_class* dest_view_ = nullptr;
    ven_view_enclosure_class* dest_name_ = nullptr;
    ve_view_class* dest_ortho_ = nullptr;
    jlv_joint_map_list_view* list_ = nullptr;
    ctl_control_class* frame_slider_ = nullptr;
    lge_long_edit_view_class* frame_field_ = nullptr;
    ven_view_enclosure_class* frame_arrows_ = nullptr;
    aew_axis_edit_widget* axis_widgets_[3] = {};
    sev_skeleton_edit_view_class* active_view_ = nullptr;
    ven_view_enclosure_class* mode_map_ = nullptr;
    ven_view_enclosure_class* mode_pose_ = nullptr;
    ven_view_enclosure_class* mode_test_ = nullptr;
    ven_view_enclosure_class* mirror_ = nullptr;
    ven_view_enclosure_class* always_show_ = nullptr;
    ve_view_class* undo_button_ = nullptr;
    ve_view_class* reset_button_ = nullptr;
    ve_view_class* revert_button_ = nullptr;
    ve_view_class* guess_button_ = nullptr;
    ve_view_class* clear_button_ = nullptr;
    ven_view_enclosure_class* frame_caption_ = nullptr;
    uint8_t keep_widget_values_ = 0;
    // Whether the widgets were last switched on, and whether they still have to be drawn
    // whole since.
    bool widgets_on_ = false;
    bool widgets_need_drawing_ = false;
    SJV_JOINTS_VALUES_TYPE_STRUCT** source_undo_pose_ = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest_undo_pose_ = nullptr;
};
