// The skeleton edit window: a modal dialog in which the user reshapes one dancer's
// skeleton joint by joint (names, parent, length, scale, pivot point, offset, geometry,
// rest orientation) while a skeleton view shows and poses it, three axis widgets turn the
// selected joint of that pose, and a rendered view draws the dancer in the pose with a
// semi-transparent mesh figure beside it as a modelling reference. It edits the dancer's
// own skeleton record in place; Cancel puts the record back bit for bit. One undo step,
// and Revert and Reset for the joints selected in the skeleton view.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "jts_joint_selection.h"
#include "qt_types.h"

class aew_axis_edit_widget;
class ctl_control_class;
class fte_float_edit_view_class;
class jsc_joint_selection_combo_box_class;
class jsv_joint_selection_view;
class rav_reference_axes_view;
class sew_figure_joint_selection_view_class;

constexpr int16_t SEW_DIALOG_TEMPLATE = 4400;
constexpr int16_t SEW_WINDOW_KIND = 28;
constexpr int16_t SEW_COMMAND_EDIT_SKELETON = 214;
// Each float field's stepper has the field's id plus this.
constexpr int16_t SEW_STEPPER_OFFSET = 1000;

enum : int16_t {
    SEW_ITEM_OK = 1,
    SEW_ITEM_CANCEL = 2,
    SEW_ITEM_SKELETON_VIEW = 3,
    SEW_ITEM_RENDERED_VIEW = 4,
    SEW_ITEM_JOINT_FRAME = 5,
    SEW_ITEM_JOINT_CHOOSER = 6,
    SEW_ITEM_JOINT_FIRST = 7,
    SEW_ITEM_NAME = 8,
    SEW_ITEM_GEOMETRY = 9,
    SEW_ITEM_INTERNAL_LABEL = 10,
    SEW_ITEM_INTERNAL_NAME = 11,
    SEW_ITEM_LENGTH = 13,
    SEW_ITEM_LENGTH_SLIDER = 14,
    SEW_ITEM_UNIFORM_SCALE = 17,
    SEW_ITEM_UNIFORM_SCALE_SLIDER = 18,
    SEW_ITEM_SCALE_X = 20,
    SEW_ITEM_SCALE_Y = 23,
    SEW_ITEM_SCALE_Z = 26,
    SEW_ITEM_SCALE_CHILDREN = 28,
    SEW_ITEM_MIRROR = 29,
    SEW_ITEM_AXES_VIEW = 30,
    SEW_ITEM_ZERO_ORIENTATION = 31,
    SEW_ITEM_ZERO_DESCENDANTS = 32,
    SEW_ITEM_AXIS_X = 33,
    SEW_ITEM_AXIS_Y = 34,
    SEW_ITEM_AXIS_Z = 35,
    SEW_ITEM_PIVOT_X = 38,
    SEW_ITEM_PIVOT_Y = 41,
    SEW_ITEM_PIVOT_Z = 44,
    SEW_ITEM_OFFSET_X = 48,
    SEW_ITEM_OFFSET_Y = 51,
    SEW_ITEM_OFFSET_Z = 54,
    SEW_ITEM_MESH_FRAME = 56,
    SEW_ITEM_MESH_NAME = 57,
    SEW_ITEM_MESH_CHOOSE = 58,
    SEW_ITEM_MESH_REMOVE = 59,
    SEW_ITEM_MESH_SHOW = 60,
    SEW_ITEM_MESH_ORIGIN_FIRST = 61,
    SEW_ITEM_MESH_X = 62,
    SEW_ITEM_MESH_HEIGHT = 64,
    SEW_ITEM_MESH_Z = 66,
    SEW_ITEM_MESH_ORIGIN_LAST = 66,
    SEW_ITEM_JOINT_LAST = 66,
    SEW_ITEM_UNDO = 67,
    SEW_ITEM_REVERT = 68,
    SEW_ITEM_RESET = 69,
    SEW_ITEM_PARENT_FIRST = 70,
    SEW_ITEM_PARENT_CHOOSER = 71,
    SEW_ITEM_JOINT_ID = 73,
    SEW_ITEM_PARENT_LAST = 73,
    SEW_ITEM_RENDERED_CONTROLS_FIRST = 75,
    SEW_ITEM_SKELETON_CONTROLS_FIRST = 80,
    SEW_ITEM_STEPPER_FIRST = 1000,
    SEW_ITEM_STEPPER_LAST = 1074,
};

// The parent a joint cannot take.
constexpr const char* SEW_TEXT_PARENT_REFUSED = "Can't make joint the parent of itself or one of its descendents";
// An offset beyond what the stored fixed-point offset holds.
constexpr float SEW_OFFSET_LIMIT = 2.0f;
// The axis widgets' messages this window acts on: the angle changed, a change ended.
constexpr int32_t SEW_AXIS_MESSAGE_CHANGED = 7;
constexpr int32_t SEW_AXIS_MESSAGE_ENDED = 8;
// Strings: the reference axes view's title when not one joint is selected; a file
// without a figure; the figure selection's prompts for the mesh and for a joint's
// geometry.
constexpr int32_t SEW_TEXT_AXES_VIEW_TITLE = 17052;
constexpr int32_t SEW_TEXT_NO_FIGURE = 17074;
constexpr int32_t SEW_TEXT_MESH_PROMPT = 17075;
constexpr int32_t SEW_TEXT_GEOMETRY_PROMPT = 17076;
// The mesh figure is drawn at this transparency (1 is opaque).
constexpr float SEW_MESH_TRANSPARENCY = 0.3f;

// The twist of an orientation about axis 0, 1 or 2 (x, y, z) in degrees, within ±180:
// what the axis widgets show.
float sew_twist_angle_get_f(const quaternion& orientation, int16_t axis);

class sew_skeleton_edit_window_class : public dtd_data_dialog_class {
public:
    sew_skeleton_edit_window_class(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
    ~sew_skeleton_edit_window_class() override;

    // Runs the window modally on the dancer's skeleton; true when OK ended it.
    static bool do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
    // Gives the dancer its own skeleton record when its skeleton is a reference kept
    // elsewhere (a figure file), dropping the file reference; false when the copy could
    // not be made (the dancer unchanged).
    static bool dancer_skeleton_own_make_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer);
    // Opens the window without running it: the window index, -1 on failure.
    int32_t skeleton_edit_window_init_e();

    void dispose() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    void childs_view_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override;
    bool item_values_store_f() override { return true; }
    virtual void items_enabled_handle();

    void dancer_set(DT_DATA_HEADER_TYPE_STRUCT** dancer) { dancer_ = dancer; }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_get_f() const;
    DT_DATA_DIRECTORY_TYPE_STRUCT** original_skeleton_get_f() const;
    float scale_get_f() const;
    int16_t joint_selected_get_f() const;
    int16_t joints_selected_count_get_f() const;
    bool is_mirror_mode();

    void update_skeleton_views();
    void update_axes_view();
    void update_axes_edit_widgets();
    void rendered_view_joints_values_update();
    void selection_items_setup_e();
    void joint_item_limits_set_e();
    void joint_selected_change(int16_t joint, ve_view_class* source);

    // Undo, revert and reset.
    void undo_setup(int16_t id);
    void undo();
    void revert();
    void reset();
    void reset_to_skeleton(DT_DATA_DIRECTORY_TYPE_STRUCT** source);

    // The joint property edits.
    void external_name_set();
    void internal_name_set();
    void parent_change_e();
    void length_change_f(int16_t id);
    void scale(int16_t id);
    bool joint_object_scale(int16_t joint);
    void pivot_point(int16_t id);
    bool joint_pivot_point(int16_t joint);
    void offset(int16_t id);
    bool joint_offset(int16_t joint);
    void length_items_setup(int16_t id);
    void scale_items_setup(int16_t id);
    void uniform_scale_items_setup(int16_t id);
    void pivot_point_items_setup(int16_t id);
    void offset_items_setup(int16_t id);

    // The joint axes: the axis widgets and the reference axes view follow the selected
    // joint of the skeleton view's pose, and the widgets turn it.
    void set_aew_joint_locks();
    void set_aew_joint_axes();
    void set_aew_joint_limits();
    void set_aew_joint_values();
    void set_aew_axis_transforms();
    void handle_axis_widget_message(aew_axis_edit_widget* widget, int32_t message, int32_t argument);
    void handle_axis_angles_changed(int16_t axis, float degrees);
    void handle_pose_changed();
    void handle_skeleton_view_message(ve_view_class* view, int32_t message);
    // Makes the posed orientation of the selected joints (and, by the check boxes, their
    // descendants and mirror partners) their rest orientation: the figure looks the same
    // and those joints' pose becomes the identity.
    void zero_orientation();

    // The mesh figure and the joint geometry.
    // The skeleton's mesh figure (its first dancer element), bound to its figure; null
    // without one.
    DT_DATA_HEADER_TYPE_STRUCT** mesh_figure_get_f() const;
    void mesh_items_setup();
    void mesh_choose();
    void mesh_remove();
    void mesh_show();
    void mesh_origin_change();
    void joint_geometry_change();

    // A slider's float range and value (its control counts 0 to its width in pixels).
    void slider_range_set(int16_t slider, float minimum, float maximum);
    void slider_float_set(int16_t slider, float value);
    float slider_float_get_f(int16_t slider);

    jsv_joint_selection_view* skeleton_view_get_f() const { return skeleton_view_; }
    jsc_joint_selection_combo_box_class* joint_chooser_get_f() const { return joint_chooser_; }
    jsc_joint_selection_combo_box_class* parent_chooser_get_f() const { return parent_chooser_; }
    sew_figure_joint_selection_view_class* rendered_view_get_f() const { return rendered_view_; }
    rav_reference_axes_view* axes_view_get_f() const { return axes_view_; }
    aew_axis_edit_widget* axis_widget_get_f(int16_t axis) const { return axis >= 0 && axis < 3 ? axes_[axis] : nullptr; }
    DT_DATA_HEADER_TYPE_STRUCT** undo_snapshot_get_f() const { return undo_snapshot_; }
    DT_DATA_HEADER_TYPE_STRUCT** revert_copy_get_f() const { return revert_copy_; }
    float length_minimum_get_f() const { return length_range_[0]; }
    float length_maximum_get_f() const { return length_range_[1]; }

private:
    void scale_fields_set(int16_t id, int16_t field, float value);
    bool vector_fields_get(int16_t first, coord3* out, bool limited);

    DT_DATA_HEADER_TYPE_STRUCT** dancer_ = nullptr;
    int32_t document_ = -1;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_ = nullptr;
    jsv_joint_selection_view* skeleton_view_ = nullptr;
    jsc_joint_selection_combo_box_class* joint_chooser_ = nullptr;
    sew_figure_joint_selection_view_class* rendered_view_ = nullptr;
    rav_reference_axes_view* axes_view_ = nullptr;
    aew_axis_edit_widget* axes_[3] = {};
    int16_t undo_item_id_ = -1;
    int16_t undo_joint_id_ = -1;
    DT_DATA_HEADER_TYPE_STRUCT** undo_snapshot_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** revert_copy_ = nullptr;
    jsc_joint_selection_combo_box_class* parent_chooser_ = nullptr;
    float length_range_[2] = {0.0f, 0.0f};
    // The sliders and their float ranges, by item id.
    static constexpr int16_t kSliderSlots = 56;
    ctl_control_class* sliders_[kSliderSlots] = {};
    float slider_ranges_[kSliderSlots][2] = {};
    fte_float_edit_view_class* length_field_ = nullptr;
};

// Command 214: opens the window on the window's first dancer with the window's selected
// joints; after OK the dancer's height is recalculated and the windows updated.
uint8_t drc_command_function_edit_skeleton_f(int16_t command, intptr_t parameter, int32_t window, char mode);
// Binds command 214 by name.
void sew_skeleton_edit_window_install();
