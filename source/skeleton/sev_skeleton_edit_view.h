// The skeleton edit view: the 3D skeleton view in which the user poses a figure by
// dragging its joints. On top of the skeleton view it adds
// - IK drags: the selected chain (or one joint, by its bone tip) follows the mouse
//   through the CCD solver, one solver pass per mouse movement;
// - a trackball drag that turns one joint directly (joint limits off, or a joint range);
// - axis drags: with Super (the old control key) held, the left, middle and right
//   buttons turn the selected joint about its X, Y or Z axis, one full turn per view
//   height of vertical motion;
// - root drags: the figure moves while up to five selected pivot joints stay put;
// - joint limits and per-axis locks, the stage floor under the figure, the dancer's
//   colours, mirror, revert and default pose.
// Every drag tells its owner: parent message 0 at the start, 1 at each step (argument
// the mouse point, or 0 for steps a sphere widget drives) and 2 at the end. A drag whose
// start fails sends nothing. Drags run their own tracking loop in the mouse handler.
#pragma once

#include <cstdint>

#include "gen_eptr.h"
#include "ik_skel.h"
#include "skv_skeleton_view.h"

class fvt_figure_edit_view_track;

// Owner messages of a drag.
constexpr int32_t SEV_MESSAGE_DRAG_START = 0;
constexpr int32_t SEV_MESSAGE_DRAG_STEP = 1;
constexpr int32_t SEV_MESSAGE_DRAG_END = 2;
// The argument of a step message: the step followed the mouse (its point is
// `drag_point_get`), or a sphere widget drove it.
constexpr int32_t SEV_STEP_WITHOUT_POINT = 0;
constexpr int32_t SEV_STEP_WITH_POINT = 1;
// The modifier that turns a press into an axis drag: Super, the old control key.
constexpr int32_t SEV_AXIS_DRAG_MODIFIER = 0x1000;

// The smallest trackball radius in pixels: a press on (or next to) the joint's pivot,
// or a bone that points along the view, still gives a usable sphere.
constexpr float SEV_MIN_SPHERE_RADIUS = 10.0f;
// A root drag keeps at most this many pivots.
constexpr int16_t SEV_MAX_ROOT_DRAG_PIVOTS = 5;

class sev_skeleton_edit_view_class : public skv_skeleton_view {
public:
    // The skeleton view with the same arguments, then the drag switches at their
    // creation values and a zero-filled IK workspace. Whether an error is pending.
    bool init_skeleton_edit_view_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, int32_t flags, const char* name);

    // ---- overrides ----
    void dispose() override;
    void draw() override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t drag_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    uint8_t non_skeleton_click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void joints_values_set_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose) override;
    void skeleton_origin_set(coord3* origin) override;
    void skeleton_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton) override;
    int16_t color_scheme_get_f() override;
    void skeleton_color_get(gm_color_type* colour) override;
    DT_DATA_HEADER_TYPE_STRUCT** joint_color_table_get_f() override;
    int16_t line_width_get_f() override;
    int16_t transfer_mode_get_f() override;

    // ---- operations the figure edit view overrides ----
    virtual uint8_t display_with_attributes_get_f() { return 0; }
    virtual void mirror_e();
    virtual void revert_e();
    virtual void stage_floor_draw();
    // The dancer whose colours the view shows; none here.
    virtual DT_DATA_HEADER_TYPE_STRUCT** dancer_get_f() { return nullptr; }

    // ---- drag switches and state ----
    void enable_drag() { drag_enabled_ = 1; }
    void disable_drag() { drag_enabled_ = 0; }
    void enable_root_drag(unsigned char on) { root_drag_enabled_ = on ? 1 : 0; }
    void enable_root_drag_and_rotate(unsigned char on) { root_drag_rotate_ = on ? 1 : 0; }
    void enable_axis_drag(unsigned char on) { axis_drag_enabled_ = on ? 1 : 0; }
    uint8_t is_root_drag() const { return root_dragging_; }
    void skeleton_delta_origin_get(coord3* out) const { *out = root_origin_; }
    void enable_joint_limits(unsigned char on);
    uint8_t joint_limits_enabled_get_f() const { return joint_limits_enabled_; }
    // The selected joint's lock of axis 0 (X), 1 (Y) or 2 (Z).
    void angle_axis_lock_set(int16_t axis, unsigned char on);
    uint8_t angle_axis_lock_get_f(int16_t axis);

    // ---- drags the figure editor's sphere widget runs ----
    int16_t ik_start_sphere_drag();
    void ik_do_sphere_drag(coord3* direction);
    int16_t ik_end_sphere_drag();
    void ik_toggle_pivots();
    // A whole sphere-widget drag start: the tracker, then ik_start_sphere_drag; when the
    // start fails the tracker is ended again (its buffers freed) and the answer is 0.
    int16_t sphere_drag_begin_f();
    // The end of such a drag: ik_end_sphere_drag, then the tracker's end.
    int16_t sphere_drag_finish_f();
    // The selected limb's direction in the view, for the sphere widget.
    void limb_line_get(coord3* out);
    // The axis the reference-axes widget shows: the selected joint's reference axis when
    // exactly one joint is selected, otherwise (0, 1, 0) in the view's frame.
    void widget_reference_axis_get(coord3* out);

    // ---- the drag tracker (the sphere widget's owner starts and ends it) ----
    // False when the tracker could not be made or started (its buffers are freed).
    bool start_joint_tracker();
    void joint_track();
    void end_joint_tracker();
    fvt_figure_edit_view_track* joint_tracker_get_f() const { return joint_tracker_; }

    // ---- pose operations ----
    void edit_begin_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, ve_view_class* source);
    SJV_JOINTS_VALUES_TYPE_STRUCT** revert_joints_values_get_f() const { return revert_joints_values_; }
    // The view keeps its own copy of `pose`.
    void revert_joints_values_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    void skeleton_joints_default_set();
    void skeleton_joints_mirror_set();
    void joint_orientation_twist(float angle);

    // ---- coordinates ----
    void skeleton_float_origin_get(coord3* out);
    void skeleton_float_origin_set(coord3* in);

    // ---- the stage floor (owned) ----
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_get_f() const { return stage_floor_; }
    // Replaces (and disposes) the floor the view owns.
    void stage_floor_set(DT_DATA_HEADER_TYPE_STRUCT** floor);

    // ---- state a caller or test reads ----
    IK_SKEL* ik_skel_get_f() const { return ik_skel_; }
    int16_t ik_handle_get_f() const { return ik_handle_; }
    int16_t ik_joint_get_f() const { return ik_joint_; }
    float sphere_radius_get_f() const { return sphere_radius_; }
    float axis_drag_scale_get_f() const { return axis_drag_scale_; }
    int32_t root_drag_handle_count_get_f() const;
    // Where the mouse was at the last step that followed it.
    void drag_point_get(gm_2d_point_type* out) const { *out = drag_point_; }

    // ---- the pieces of a drag (the drag loop runs them in this order) ----
    // Trackball direction of a point c in trackball units: on the sphere's back half, or
    // on its rim (z = 0) outside the unit disc.
    static void sphere_from_screen(coord3* out, const coord2& c, unsigned char front);
    float ik_compute_sphere_radius(gm_2d_point_type* point);
    // The mouse relative to the selected joint's screen pivot, in trackball units.
    void trackball_direction_get(gm_2d_point_type* point, coord3* out);
    int16_t ik_start_drag(gm_2d_point_type* point, int16_t joint);
    void ik_do_drag(gm_2d_point_type* point);
    int16_t ik_end_drag();
    int16_t fk_start_drag(gm_2d_point_type* point);
    void fk_do_drag(gm_2d_point_type* point);
    void fk_do_sphere_drag(coord3* direction);
    int16_t fk_end_drag();
    int16_t ik_start_root_drag();
    void ik_do_root_drag(gm_2d_point_type* point);
    int16_t ik_end_root_drag();
    // Turns the selected joint about `axis` by dy pixels of vertical motion; nothing for
    // dy 0 or a locked axis.
    void axis_drag_step(int16_t axis, int32_t dy);
    void enforce_joint_limits(int16_t joint, quaternion* q, int16_t axis);

protected:
    // One pass of a drag loop: waits for the mouse to move or be released; false once
    // it is released. `point` is where the mouse is.
    virtual bool drag_wait(gm_2d_point_type* point);

private:
    void ik_build_skel();
    int16_t ik_get_chain_anchor(int16_t joint);
    int16_t ik_make_handle(gm_2d_point_type* point, int16_t joint);
    void ik_compute_chain_goal(coord3* goal, gm_2d_point_type* point);
    void ik_compute_single_joint_goal(coord3* goal, gm_2d_point_type* point);
    void ik_compute_sphere_goal(coord3* goal, coord3* direction);
    void ik_compute_new_origin(gm_2d_point_type* point);
    // The mouse ray in the workspace's world: two points at depths 0 and 100.
    void mouse_ray_get(gm_2d_point_type* point, coord3* near_point, coord3* far_point);
    float body_scale_get_f();
    void root_drag_handles_delete();
    int32_t ik_drag_run(gm_2d_point_type* point, int32_t (sev_skeleton_edit_view_class::*step)(gm_2d_point_type*));
    int32_t ik_drag_f(gm_2d_point_type* point);
    int32_t fk_drag_f(gm_2d_point_type* point);
    int32_t ik_root_drag_f(gm_2d_point_type* point);
    int32_t ik_drag_step(gm_2d_point_type* point);
    int32_t fk_drag_step(gm_2d_point_type* point);
    int32_t root_drag_step(gm_2d_point_type* point);
    bool axis_drag_possible_f(int32_t modifiers);
    int32_t axis_press(int16_t axis, gm_2d_point_type* point, int32_t modifiers, int32_t when);
    int32_t axis_move(int16_t axis, gm_2d_point_type* point);
    int32_t axis_release();

    fvt_figure_edit_view_track* joint_tracker_ = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** revert_joints_values_ = nullptr;
    IK_SKEL* ik_skel_ = nullptr;
    int16_t ik_handle_ = -1;
    int16_t ik_joint_ = -1;
    coord3 ik_handle_position_{0, 0, 0};
    coord3 ik_goal_{0, 0, 0};
    coord3 root_origin_{0, 0, 0};
    uint8_t drag_enabled_ = 1;
    uint8_t root_drag_enabled_ = 0;
    uint8_t joint_limits_enabled_ = 1;
    uint8_t root_dragging_ = 0;
    uint8_t root_drag_rotate_ = 0;
    uint8_t sphere_fk_ = 0;
    uint8_t axis_drag_enabled_ = 1;
    int16_t axis_drag_axis_ = -1;
    eptr* root_drag_handles_ = nullptr;
    float sphere_radius_ = SEV_MIN_SPHERE_RADIUS;
    float axis_drag_scale_ = 0.0f;
    gm_2d_point_type axis_previous_{0, 0};
    gm_2d_point_type drag_point_{0, 0};
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_ = nullptr;
};
