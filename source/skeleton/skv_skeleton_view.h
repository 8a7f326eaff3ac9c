// The skeleton view: a 3D view item that shows one skeleton in one pose and lets the
// user pick joints in it. It owns private copies of the pose and of the joint
// selection, stands the figure on the floor of the view, draws it in one of five
// styles, turns presses into selections (click, Shift-click, double click, holds,
// cycling through joints that overlap under the pointer, whole joint ranges, the joint
// menu on a held press in empty space) and keeps the rotations (view, body, parent,
// all, twist) that editing views use to turn a joint with the mouse. drag_f does
// nothing here: editing views override it.
//
// Press timing is in ticks of the program's clock: a hold starts after 20 ticks, a
// drag after the pointer moved more than 5 pixels (|dx| + |dy|), and a press in empty
// space opens the joint menu when held 40 ticks inside a 300-pixel square.
#pragma once

#include <cstdint>

#include "jts_joint_selection.h"
#include "orv_orthogonal_view.h"
#include "qt_types.h"
#include "sjv_joints_values.h"
#include "v3c_view_3d.h"

// Drawing styles (one of the first five, optionally with the pivots bit).
enum : int16_t {
    SKV_STYLE_GEOMETRY = 1,
    SKV_STYLE_BOXES = 2,
    SKV_STYLE_CONTOURS = 4,
    SKV_STYLE_STICKS = 8,
    SKV_STYLE_OUTLINE = 16,
    SKV_STYLE_PIVOTS = 32,
};

constexpr int16_t SKV_JOINTS_MENU_ID = 10;
constexpr int32_t SKV_HOLD_TICKS = 20;
constexpr int32_t SKV_DRAG_PIXELS = 5;
constexpr int32_t SKV_EMPTY_HOLD_TICKS = 40;
constexpr int32_t SKV_EMPTY_HOLD_PIXELS = 300;

class skv_skeleton_view : public v3c_view_3d_class, public orv_orthogonal_owner_intf {
public:
    // The 3D view, then the defaults: style 16, height 8, menu 10, gather ranges on.
    // Whether an error is pending.
    bool init_skeleton_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                              int16_t right, int32_t flags, const char* name);

    // ---- overrides ----
    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    // A left press is a click (the press loop), not the 3D view's pan.
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void selection_changed(ve_view_class* originator, int32_t argument) override;
    void view_changed(ve_view_class* originator, int32_t kind) override;
    int32_t origin_get_f(int16_t axis) override;
    uint8_t contents_bounds_get_f(uint8_t only_selected, gm_2d_rect_type* rect) override;

    // ---- operations of the skeleton views ----
    virtual void axis_set(char axis);
    virtual void axis_change(ve_view_class* sender, char axis);
    virtual int32_t drag_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual uint8_t non_skeleton_click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    virtual void partial_draw(JTS_JOINTS_SELECTION_TYPE_STRUCT** draw_joints,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted, gm_2d_rect_type* bounds_out);
    virtual void drawing_style_change(int16_t style);
    virtual void joint_orientation_get(int16_t joint, uq_quaternion* out);
    virtual void joints_values_change_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, ve_view_class* sender);
    virtual void joints_values_changed(ve_view_class* sender);
    virtual SJV_JOINTS_VALUES_TYPE_STRUCT** joints_values_get_f();
    virtual void joints_values_set_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    virtual SJV_JOINTS_VALUES_TYPE_STRUCT** joints_values_get_duplicate_f();
    virtual void joints_values_reset_e(unsigned char selected_only);
    virtual int16_t joint_selected_get_f();
    virtual void joints_selection_change_e(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    virtual void joints_selection_changed();
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_get_f();
    virtual JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_duplicate_get_f();
    virtual void joints_selection_set_e(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
    // Builds menu `menu` (do_it other than 1) or applies its item (do_it 1, Shift
    // toggling); false only when a copy of the selection could not be made.
    virtual uint8_t joints_selection_menu_do_f(int16_t menu, int16_t item, char do_it);
    virtual uint8_t joints_selection_menu_select_f(gm_2d_point_type* point, int16_t unused);
    virtual void skeleton_origin_get(coord3* origin);
    virtual void skeleton_origin_set(coord3* origin);
    virtual void skeleton_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    virtual uint16_t skeleton_turn_get_f() { return 0; }
    virtual uint8_t skeleton_hit_test_f(gm_2d_point_type* point, JTS_JOINTS_SELECTION_TYPE_STRUCT** out);
    virtual int16_t color_scheme_get_f() { return 2; }
    virtual void skeleton_color_get(gm_color_type* colour) { *colour = gm_color_type{0, 0, 0, 0}; }
    virtual DT_DATA_HEADER_TYPE_STRUCT** joint_color_table_get_f() { return nullptr; }
    virtual int16_t line_width_get_f() { return 1; }
    virtual int16_t transfer_mode_get_f() { return 8; }

    // ---- what an orthogonal view strip attached to this view draws ----
    void* orthogonal_skeleton_get_f() override;
    uq_quaternion* orthogonal_pose_get_f() override;
    int32_t orthogonal_drawing_style_get_f() override { return drawing_style_; }
    float orthogonal_fit_get_f() override;
    int32_t orthogonal_origin_z_get_f(int16_t pixels) override;
    void orthogonal_skeleton_draw(uq_quaternion* pose, float scale, int32_t style) override;

    // ---- plain accessors ----
    int16_t drawing_style_get_f() const { return drawing_style_; }
    // Keeps the pivots bit when it was set.
    void drawing_style_set(int16_t style);
    float skeleton_height_get_f() const { return skeleton_height_; }
    void skeleton_height_set(float height) { skeleton_height_ = height; }
    uint8_t gather_ranges_get_f() const { return gather_ranges_; }
    void gather_ranges_set(unsigned char gather) { gather_ranges_ = gather; }
    int16_t drag_joint_get_f() const { return drag_joint_; }
    void drag_joint_set(int16_t joint) { drag_joint_ = joint; }
    int16_t joints_selection_menu_id_get_f() const { return joints_selection_menu_id_; }
    void joints_selection_menu_id_set(int16_t menu) { joints_selection_menu_id_ = menu; }
    uint8_t missed_skeleton_get_f() const { return missed_skeleton_; }
    int32_t hit_range_count_get_f() const { return hit_range_count_; }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_get_f();
    void size_to_fit();
    int16_t joints_selected_count_f();
    void joint_selected_set(int16_t joint);
    void joints_selection_change_all_e(unsigned char on);
    void joints_selection_group_set_e(grs_group_selection_id_type group, unsigned char add);
    void joint_orientation_set(int16_t joint, const uq_quaternion* orientation);
    void joint_orientation_float_get(int16_t joint, quaternion* out);
    void joint_orientation_float_set(int16_t joint, const quaternion* orientation);
    // The selected joint's orientation as Euler angles in degrees, in the order its
    // axis code gives.
    void joint_angles_get(coord3* angles);
    void joint_angles_set(coord3* angles);
    void joint_name_get(int16_t joint, char* out);
    void joint_color_get(int16_t joint, gm_color_type* out);
    char axis_get_f();
    void twist_axis_get(UN_COORD3* out);
    void reference_axis_get(UN_COORD3* out);
    void reference_axis_float_get(coord3* out);
    uint8_t skeleton_lock_get_f();
    void joint_pivot_point_2d_get(int16_t joint, gm_2d_point_type* out);
    void joint_extent_point_2d_get(int16_t joint, gm_2d_point_type* out);

    // ---- rotations (Hamilton products) ----
    void view_xfms_get(quaternion* q);
    void body_xfms_get(quaternion* q) const { *q = body_xfms_; }
    void body_xfms_set(const quaternion* q);
    void body_inverse_get(quaternion* q) const { *q = body_inverse_; }
    void parent_xfms_get(quaternion* q) const { *q = parent_xfms_; }
    void parent_xfms_set(const quaternion* q);
    void all_xfms_get(quaternion* q) const { *q = all_xfms_; }
    void all_xfms_set(const quaternion* q);
    void all_inverse_get(quaternion* q) const { *q = all_inverse_; }
    void twist_get(quaternion* q) const { *q = twist_; }
    void twist_set(const quaternion* q) { twist_ = *q; }
    void notwist_get(quaternion* q) const { *q = notwist_; }
    void notwist_set(const quaternion* q) { notwist_ = *q; }
    void twist_decompose();
    void world_xfms_maintain();
    void parent_xfms_maintain();
    void total_joint_xfms_get(quaternion* q);

    // The joint last chosen where a press hit several joint ranges, shared by every
    // skeleton view; back to -1 (tests).
    static int16_t current_joint_get_f();
    static void current_joint_test_reset();

protected:
    // The press loop's steps.
    void handle_mouse_down(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    void handle_mouse_still_down(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    void handle_mouse_up(gm_2d_point_type* point, int32_t modifiers, int32_t when);
    void click_select_joints(int32_t modifiers);
    // Whether the pointer lies more than `pixels` from the press point (|dx| + |dy|).
    bool mouse_moved(const gm_2d_point_type& point, int32_t pixels) const;
    // Whether more than `ticks` passed since the press.
    bool mouse_timer_elapsed(int32_t ticks) const;
    // One pass of a press loop waits a tick of the program's clock.
    virtual void press_wait();

private:
    void selection_replace(JTS_JOINTS_SELECTION_TYPE_STRUCT*** slot, JTS_JOINTS_SELECTION_TYPE_STRUCT** value);
    float floor_origin_y_get_f(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);

    SJV_JOINTS_VALUES_TYPE_STRUCT** joints_values_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** click_selection_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** previous_hit_selection_ = nullptr;
    int16_t drawing_style_ = SKV_STYLE_OUTLINE;
    float skeleton_height_ = 8.0f;
    int32_t press_time_ = 0;
    int32_t hit_range_count_ = 0;
    int16_t drag_joint_ = 0;
    int16_t joints_selection_menu_id_ = SKV_JOINTS_MENU_ID;
    coord3 skeleton_origin_{0, 0, 0};
    gm_2d_point_type press_point_{0, 0};
    quaternion all_xfms_{1, {0, 0, 0}};
    quaternion all_inverse_{1, {0, 0, 0}};
    quaternion body_xfms_{1, {0, 0, 0}};
    quaternion body_inverse_{1, {0, 0, 0}};
    quaternion parent_xfms_{1, {0, 0, 0}};
    quaternion parent_inverse_{1, {0, 0, 0}};
    quaternion twist_{0, {0, 0, 0}};
    quaternion notwist_{0, {0, 0, 0}};
    uint8_t gather_ranges_ = 1;
    uint8_t missed_skeleton_ = 0;
};
