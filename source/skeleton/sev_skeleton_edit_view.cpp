// The skeleton edit view: posing drags over the IK workspace, the stage floor under the
// figure, the dancer's colours and the pose operations.
#include "sev_skeleton_edit_view.h"

#include <cmath>
#include <cstring>

#include "dr_dancer.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fvt_figure_edit_view_track.h"
#include "gen_geometry.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "hdv_handle_view.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "sf_stage_floor.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"

namespace {

constexpr double kRadiansPerDegree = 0.01745329252133956;
constexpr float kFullTurn = 6.2831855f;
const quaternion kIdentity{1, {0, 0, 0}};

float dot(const coord3& a, const coord3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

coord3 minus(const coord3& a, const coord3& b)
{
    return coord3{a.x - b.x, a.y - b.y, a.z - b.z};
}

bool finite(const quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.axis.x) && std::isfinite(q.axis.y) && std::isfinite(q.axis.z);
}

bool finite(const coord3& c)
{
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

coord3 rotated(quaternion q, coord3 v)
{
    coord3 out{};
    qt_xform(&q, &out, 1, &v);
    return out;
}

// The axes of the old drag code: 0 X, 1 Y, 2 Z, as the joint data names them.
char axis_letter(int16_t axis)
{
    return char('x' + axis);
}

// The view's rotations about x and y as sines and cosines times 16384, in the order the
// stage floor takes them: cos x, sin x, cos y, sin y.
void floor_rotation_get(v3c_view_3d_class* view, int16_t out[4])
{
    const double ax = double(view->rotate_get_f(0)) * kRadiansPerDegree;
    const double ay = double(view->rotate_get_f(1)) * kRadiansPerDegree;
    out[0] = int16_t(std::lround(std::cos(ax) * 16384.0));
    out[1] = int16_t(std::lround(std::sin(ax) * 16384.0));
    out[2] = int16_t(std::lround(std::cos(ay) * 16384.0));
    out[3] = int16_t(std::lround(std::sin(ay) * 16384.0));
}

}  // namespace

// ---------------------------------------------------------------------------------
// Life

bool sev_skeleton_edit_view_class::init_skeleton_edit_view_e(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             int32_t flags, const char* name)
{
    if (init_skeleton_view_e(parent, id, top, left, bottom, right, flags, name)) return true;
    joint_tracker_ = nullptr;
    revert_joints_values_ = nullptr;
    ik_handle_ = -1;
    ik_joint_ = -1;
    drag_enabled_ = 1;
    root_drag_enabled_ = 0;
    joint_limits_enabled_ = 1;
    root_drag_rotate_ = 0;
    axis_drag_enabled_ = 1;
    sphere_radius_ = SEV_MIN_SPHERE_RADIUS;
    ik_skel_ = reinterpret_cast<IK_SKEL*>(mm_pointer_create_clear_f(int32_t(sizeof(IK_SKEL))));
    if (ik_skel_) root_drag_handles_ = eptr_create(SEV_MAX_ROOT_DRAG_PIVOTS);
    if ((!ik_skel_ || !root_drag_handles_) && !em_error_occurred_f()) mm_out_of_memory();
    if (!em_error_occurred_f()) ik_build_skel();
    return em_error_occurred_f();
}

void sev_skeleton_edit_view_class::dispose()
{
    if (joint_tracker_) end_joint_tracker();
    if (ik_skel_) {
        root_drag_handles_delete();
        if (ik_handle_ > 0) skel_delete_handle(ik_handle_);
        ik_skel_release(ik_skel_);
        mm_pointer_dispose(reinterpret_cast<char*>(ik_skel_));
        ik_skel_ = nullptr;
    }
    if (root_drag_handles_) {
        mm_pointer_dispose(reinterpret_cast<char*>(root_drag_handles_->items));
        mm_pointer_dispose(reinterpret_cast<char*>(root_drag_handles_));
        root_drag_handles_ = nullptr;
    }
    if (revert_joints_values_) sjv_joints_values_dispose(revert_joints_values_);
    revert_joints_values_ = nullptr;
    if (stage_floor_) dt_data_dispose(stage_floor_);
    stage_floor_ = nullptr;
    skv_skeleton_view::dispose();
}

void sev_skeleton_edit_view_class::ik_build_skel()
{
    if (!ik_skel_) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f();
    if (ik_skel_->skeleton == skeleton && ik_skel_->joints_values == pose && (skeleton || pose)) return;
    // The handles and pivots of the old pose go with it.
    root_drag_handles_delete();
    if (ik_handle_ > 0) skel_delete_handle(ik_handle_);
    ik_handle_ = -1;
    ik_skel_release(ik_skel_);
    ik_skel_build_f(ik_skel_, skeleton, pose, joint_limits_enabled_);
}

void sev_skeleton_edit_view_class::joints_values_set_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    skv_skeleton_view::joints_values_set_e(pose);
    ik_build_skel();
}

void sev_skeleton_edit_view_class::skeleton_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    skv_skeleton_view::skeleton_set_e(skeleton);
    ik_build_skel();
}

void sev_skeleton_edit_view_class::skeleton_origin_set(coord3* origin)
{
    skv_skeleton_view::skeleton_origin_set(origin);
    if (!ik_skel_ || !ik_skel_->skeleton) return;
    coord3 location{};
    skeleton_float_origin_get(&location);
    skel_set_location(ik_skel_, &location);
}

// ---------------------------------------------------------------------------------
// Switches

void sev_skeleton_edit_view_class::enable_joint_limits(unsigned char on)
{
    joint_limits_enabled_ = on ? 1 : 0;
    if (ik_skel_) skel_limits(ik_skel_, joint_limits_enabled_);
}

void sev_skeleton_edit_view_class::angle_axis_lock_set(int16_t axis, unsigned char on)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0 || axis < 0 || axis > 2 || !skeleton_get_f()) return;
    skj_joint_angle_axis_lock_set(skeleton_get_f(), joint, axis_letter(axis), on);
}

uint8_t sev_skeleton_edit_view_class::angle_axis_lock_get_f(int16_t axis)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0 || axis < 0 || axis > 2 || !skeleton_get_f()) return 0;
    return skj_joint_angle_axis_lock_get_f(skeleton_get_f(), joint, axis_letter(axis));
}

int32_t sev_skeleton_edit_view_class::root_drag_handle_count_get_f() const
{
    return root_drag_handles_ ? root_drag_handles_->count : 0;
}

// ---------------------------------------------------------------------------------
// Coordinates

float sev_skeleton_edit_view_class::body_scale_get_f()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    return skeleton ? float(skd_body_scale_get_f(skeleton, skeleton_height_get_f())) : 1.0f;
}

void sev_skeleton_edit_view_class::skeleton_float_origin_get(coord3* out)
{
    coord3 origin{};
    skeleton_origin_get(&origin);
    const float s = body_scale_get_f();
    out->x = origin.x * 100.0f / 16384.0f * s;
    out->y = origin.y * 100.0f / 16384.0f * s;
    out->z = origin.z * 100.0f / 16384.0f * s;
}

void sev_skeleton_edit_view_class::skeleton_float_origin_set(coord3* in)
{
    const float s = body_scale_get_f();
    coord3 origin{float(int32_t(in->x * 16384.0f)) / s / 100.0f, float(int32_t(in->y * 16384.0f)) / s / 100.0f,
                  float(int32_t(in->z * 16384.0f)) / s / 100.0f};
    skeleton_origin_set(&origin);
}

void sev_skeleton_edit_view_class::mouse_ray_get(gm_2d_point_type* point, coord3* near_point, coord3* far_point)
{
    quaternion v{};
    view_xfms_get(&v);
    const float s = body_scale_get_f();
    current_view_push_set();
    coord3* outs[2] = {near_point, far_point};
    const int32_t depths[2] = {0, 100};
    for (int i = 0; i < 2; ++i) {
        gm_3d_point_type p{0, 0, depths[i]};
        gm_2d_point_type screen = *point;
        gm_3d_inverse_project_one(&p, &screen);
        coord3 c{float(p.x) / 16384.0f * s, -float(p.y) / 16384.0f * s, -float(p.z) / 16384.0f * s};
        coord3 r = rotated(v, c);
        r.z = -r.z;
        *outs[i] = r;
    }
    current_view_pop();
}

// ---------------------------------------------------------------------------------
// Goals

void sev_skeleton_edit_view_class::sphere_from_screen(coord3* out, const coord2& c, unsigned char front)
{
    float x = c.x, y = c.y;
    const float m = x * x + y * y;
    if (!std::isfinite(m)) {
        *out = coord3{0, 0, front ? 1.0f : -1.0f};
        return;
    }
    if (m > 1.0f) {
        const float n = std::sqrt(m);
        *out = coord3{x / n, y / n, 0.0f};
        return;
    }
    const float z = std::sqrt(std::max(0.0f, 1.0f - m));
    *out = coord3{x, y, front ? z : -z};
}

float sev_skeleton_edit_view_class::ik_compute_sphere_radius(gm_2d_point_type* point)
{
    const int16_t j = joint_selected_get_f();
    sphere_radius_ = SEV_MIN_SPHERE_RADIUS;
    if (j < 0 || !ik_skel_ || !ik_skel_->skeleton) return sphere_radius_;
    quaternion v{};
    view_xfms_get(&v);
    const coord3 d = rotated(v, coord3{0, 0, -1});
    coord3 axis{0, 1, 0};
    reference_axis_float_get(&axis);
    coord3 pivot{0, 0, 0};
    skel_locate(ik_skel_, j, &pivot);
    skel_locate(ik_skel_, j, &axis);
    const coord3 b = minus(axis, pivot);
    const float c = dot(b, d) * dot(b, d) / (dot(b, b) * dot(d, d));
    float radius = SEV_MIN_SPHERE_RADIUS;
    if (std::isfinite(c) && std::fabs(c - 1.0f) > 1e-4f && point) {
        gm_2d_point_type screen{};
        joint_pivot_point_2d_get(j, &screen);
        const float dx = float(point->x - screen.x), dy = float(point->y - screen.y);
        radius = std::sqrt(dx * dx + dy * dy / (1.0f - c));
    }
    // A press on the pivot itself would give a sphere of no size and a direction of
    // NaNs; the degenerate radius is the floor.
    if (!(radius >= SEV_MIN_SPHERE_RADIUS)) radius = SEV_MIN_SPHERE_RADIUS;
    sphere_radius_ = radius;
    return radius;
}

void sev_skeleton_edit_view_class::trackball_direction_get(gm_2d_point_type* point, coord3* out)
{
    gm_2d_point_type pivot{};
    joint_pivot_point_2d_get(joint_selected_get_f(), &pivot);
    const float r = sphere_radius_ >= SEV_MIN_SPHERE_RADIUS ? sphere_radius_ : SEV_MIN_SPHERE_RADIUS;
    const coord2 c{float(point->x - pivot.x) / r, float(pivot.y - point->y) / r};
    sphere_from_screen(out, c, 0);
}

void sev_skeleton_edit_view_class::ik_compute_sphere_goal(coord3* goal, coord3* direction)
{
    if (ik_handle_ <= 0 || ik_joint_ < 0 || !skel_find_handle(ik_handle_)) return;
    quaternion v{}, vi{};
    view_xfms_get(&v);
    qt_invert(&vi, &v);
    coord3 d{};
    qt_xformi(&vi, &v, &d, 1, direction);
    const float length = skel_get_length(ik_skel_, ik_joint_);
    coord3 pivot{0, 0, 0};
    skel_locate(ik_skel_, ik_joint_, &pivot);
    const coord3 g{pivot.x + d.x * length, pivot.y + d.y * length, pivot.z + d.z * length};
    if (finite(g)) *goal = g;
}

void sev_skeleton_edit_view_class::ik_compute_chain_goal(coord3* goal, gm_2d_point_type* point)
{
    quaternion v{};
    view_xfms_get(&v);
    coord3 normal = rotated(v, coord3{0, 0, -1});
    normal.x = -normal.x;
    normal.y = -normal.y;
    coord3 p0{}, p1{};
    mouse_ray_get(point, &p0, &p1);
    coord3 out{};
    if (ray_intersect_plane(&out, &p0, &p1, &ik_handle_position_, &normal) && finite(out)) *goal = out;
}

void sev_skeleton_edit_view_class::ik_compute_single_joint_goal(coord3* goal, gm_2d_point_type* point)
{
    coord3 d{};
    trackball_direction_get(point, &d);
    ik_compute_sphere_goal(goal, &d);
}

void sev_skeleton_edit_view_class::ik_compute_new_origin(gm_2d_point_type* point)
{
    quaternion v{};
    view_xfms_get(&v);
    coord3 normal = rotated(v, coord3{0, 0, -1});
    coord3 origin{};
    skeleton_float_origin_get(&origin);
    coord3 p0{}, p1{};
    mouse_ray_get(point, &p0, &p1);
    coord3 out{};
    if (ray_intersect_plane(&out, &p0, &p1, &origin, &normal) && finite(out)) skeleton_float_origin_set(&out);
}

// ---------------------------------------------------------------------------------
// The tracker

bool sev_skeleton_edit_view_class::start_joint_tracker()
{
    if (joint_tracker_) end_joint_tracker();
    gm_2d_rect_type bounds{};
    bounds_get(&bounds);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    if (!selection) return false;
    fvt_figure_edit_view_track* track =
        fvt_figure_edit_view_track::figure_edit_view_track_create_f(this, 1, &bounds, selection);
    if (!track) return false;
    if (track->begin_f() == ANT_STEP_NOT_STARTED) {
        // Its buffers (whichever were made) go with it.
        track->dispose();
        return false;
    }
    joint_tracker_ = track;
    return true;
}

void sev_skeleton_edit_view_class::joint_track()
{
    if (joint_tracker_) joint_tracker_->do_f();
}

void sev_skeleton_edit_view_class::end_joint_tracker()
{
    fvt_figure_edit_view_track* track = joint_tracker_;
    if (!track) return;
    joint_tracker_ = nullptr;
    track->end();
    track->dispose();
}

// ---------------------------------------------------------------------------------
// Choosing and running a drag

bool sev_skeleton_edit_view_class::drag_wait(gm_2d_point_type* point)
{
    gm_2d_point_type at = *point;
    return gm_mouse_change_wait(point, &at) && (*point = at, true);
}

int32_t sev_skeleton_edit_view_class::drag_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!drag_enabled_) return 1;
    if (!start_joint_tracker()) return 0;
    ik_build_skel();
    const int16_t n = joints_selected_count_f();
    int32_t result = 0;
    if (n > 0 && ik_skel_ && ik_skel_->skeleton) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
        const int16_t selected = joint_selected_get_f();
        JTR_JOINT_RANGE_TYPE range{};
        if (root_drag_enabled_ && selected == skel_get_root(ik_skel_) && n > 1) {
            root_dragging_ = 1;
            result = ik_root_drag_f(point);
        } else if (n == 1 && (!joint_limits_enabled_ || sjr_skeleton_joint_range_find_f(skeleton, selected, &range))) {
            result = fk_drag_f(point);
        } else {
            root_dragging_ = 0;
            result = ik_drag_f(point);
        }
    }
    end_joint_tracker();
    return result;
}

int32_t sev_skeleton_edit_view_class::ik_drag_run(gm_2d_point_type* point,
                                                  int32_t (sev_skeleton_edit_view_class::*step)(gm_2d_point_type*))
{
    gm_2d_point_type at = *point;
    do {
        (this->*step)(&at);
        joint_track();
    } while (drag_wait(&at));
    return 1;
}

int32_t sev_skeleton_edit_view_class::ik_drag_step(gm_2d_point_type* point)
{
    ik_do_drag(point);
    return 1;
}

int32_t sev_skeleton_edit_view_class::fk_drag_step(gm_2d_point_type* point)
{
    fk_do_drag(point);
    return 1;
}

int32_t sev_skeleton_edit_view_class::root_drag_step(gm_2d_point_type* point)
{
    ik_do_root_drag(point);
    return 1;
}

int32_t sev_skeleton_edit_view_class::ik_drag_f(gm_2d_point_type* point)
{
    if (!ik_start_drag(point, drag_joint_get_f())) return 0;
    ik_drag_run(point, &sev_skeleton_edit_view_class::ik_drag_step);
    return ik_end_drag();
}

int32_t sev_skeleton_edit_view_class::fk_drag_f(gm_2d_point_type* point)
{
    if (!fk_start_drag(point)) return 0;
    ik_drag_run(point, &sev_skeleton_edit_view_class::fk_drag_step);
    return fk_end_drag();
}

int32_t sev_skeleton_edit_view_class::ik_root_drag_f(gm_2d_point_type* point)
{
    if (!ik_start_root_drag()) return 0;
    ik_drag_run(point, &sev_skeleton_edit_view_class::root_drag_step);
    return ik_end_root_drag();
}

// ---------------------------------------------------------------------------------
// IK drags

int16_t sev_skeleton_edit_view_class::ik_get_chain_anchor(int16_t joint)
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    const int16_t root = skel_get_root(ik_skel_);
    if (joints_selected_count_f() == 1) return skel_get_parent(ik_skel_, joint);
    if (selection && jts_joint_selection_get_f(selection, root)) return root;
    int16_t highest = joint;
    const int16_t phantom = skel_get_phantom(ik_skel_);
    for (int16_t j = joint, guard = 0; j >= 0 && j != phantom && guard < IK_MAX_JOINTS; ++guard) {
        if (selection && jts_joint_selection_get_f(selection, j)) highest = j;
        if (j == root) break;
        j = skel_get_parent(ik_skel_, j);
    }
    return skel_get_parent(ik_skel_, highest);
}

int16_t sev_skeleton_edit_view_class::ik_make_handle(gm_2d_point_type* point, int16_t joint)
{
    const int16_t phantom = skel_get_phantom(ik_skel_);
    int16_t j = joint;
    while (j != phantom && skel_is_constrained(ik_skel_, j)) j = skel_get_parent(ik_skel_, j);
    ik_joint_ = j;
    coord3 tip{};
    skel_get_twist_axis(ik_skel_, j, &tip);
    const float n = std::sqrt(dot(tip, tip));
    const float length = skel_get_length(ik_skel_, j);
    if (length == 0.0f || n == 0.0f) {
        ik_joint_ = -1;
        return -1;
    }
    tip = coord3{tip.x / n * length, tip.y / n * length, tip.z / n * length};
    if (point && joints_selected_count_f() > 1) {
        // Pulled where the user grabbed the bone, not by its tip.
        gm_2d_point_type p{}, e{};
        joint_pivot_point_2d_get(j, &p);
        joint_extent_point_2d_get(j, &e);
        const float mp = float(point->x - p.x) * float(point->x - p.x) + float(point->y - p.y) * float(point->y - p.y);
        const float ep = float(e.x - p.x) * float(e.x - p.x) + float(e.y - p.y) * float(e.y - p.y);
        const float f = std::sqrt(mp / ep);
        if (f < 1.0f) tip = coord3{tip.x * f, tip.y * f, tip.z * f};
    }
    ik_handle_ = skel_make_handle(ik_skel_, IK_HANDLE_CCD, j, &tip);
    return ik_handle_ < 0 ? int16_t(-1) : ik_joint_;
}

int16_t sev_skeleton_edit_view_class::ik_start_drag(gm_2d_point_type* point, int16_t joint)
{
    if (!ik_skel_ || !ik_skel_->skeleton) return 0;
    coord3 origin{};
    skeleton_float_origin_get(&origin);
    skel_set_location(ik_skel_, &origin);
    skel_dof_xforms(ik_skel_, 0);
    if (point && joints_selected_count_f() == 1) ik_compute_sphere_radius(point);
    skel_set_anchor(ik_skel_, ik_get_chain_anchor(joint));
    if (joint < 0) return 0;
    if (ik_make_handle(point, joint) < 0) {
        if (ik_handle_ > 0) skel_delete_handle(ik_handle_);
        ik_handle_ = -1;
        return 0;
    }
    IK_HANDLE* handle = skel_find_handle(ik_handle_);
    ik_handle_position_ = handle ? handle->pod.point : coord3{0, 0, 0};
    skel_locate(ik_skel_, ik_joint_, &ik_handle_position_);
    ik_goal_ = ik_handle_position_;
    int32_t mask[BITMASK_WORDS] = {};
    skel_get_handle_mask(ik_handle_, mask);
    bool any = false;
    for (int32_t w : mask) any = any || w != 0;
    if (!any) {
        skel_delete_handle(ik_handle_);
        ik_handle_ = -1;
        return 0;
    }
    parent_message_send_f(SEV_MESSAGE_DRAG_START, 0);
    return 1;
}

void sev_skeleton_edit_view_class::ik_do_drag(gm_2d_point_type* point)
{
    if (ik_handle_ <= 0) return;
    if (joints_selected_count_f() > 1)
        ik_compute_chain_goal(&ik_goal_, point);
    else
        ik_compute_single_joint_goal(&ik_goal_, point);
    skel_set_handle_goal(ik_handle_, &ik_goal_, nullptr, nullptr, nullptr);
    SKEL_POD pod{};
    skel_eval_handle(ik_handle_, &pod);
    skel_ccd_error(ik_skel_, ik_handle_);
    skel_ccd_solve(ik_skel_);
    drag_point_ = *point;
    parent_message_send_f(SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITH_POINT);
}

int16_t sev_skeleton_edit_view_class::ik_end_drag()
{
    if (ik_handle_ <= 0) return 0;
    skel_delete_handle(ik_handle_);
    ik_handle_ = -1;
    root_origin_ = coord3{0, 0, 0};
    parent_message_send_f(SEV_MESSAGE_DRAG_END, 0);
    return 1;
}

// ---------------------------------------------------------------------------------
// Trackball drags

int16_t sev_skeleton_edit_view_class::fk_start_drag(gm_2d_point_type* point)
{
    ik_compute_sphere_radius(point);
    parent_message_send_f(SEV_MESSAGE_DRAG_START, 0);
    return 1;
}

void sev_skeleton_edit_view_class::fk_do_drag(gm_2d_point_type* point)
{
    coord3 d{};
    trackball_direction_get(point, &d);
    fk_do_sphere_drag(&d);
    drag_point_ = *point;
    parent_message_send_f(SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITH_POINT);
}

void sev_skeleton_edit_view_class::fk_do_sphere_drag(coord3* direction)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0 || !ik_skel_ || !ik_skel_->skeleton) return;
    world_xfms_maintain();
    parent_xfms_maintain();
    quaternion all{}, all_inverse{};
    all_xfms_get(&all);
    all_inverse_get(&all_inverse);
    coord3 d{};
    qt_xformi(&all_inverse, &all, &d, 1, direction);
    coord3 axis{0, 1, 0};
    reference_axis_float_get(&axis);
    quaternion q = kIdentity;
    skel_get_value(ik_skel_, joint, &q);
    quaternion twist{}, swing{};
    qt_twist(&twist, &swing, &q, &axis);
    quaternion align{};
    qt_align(&align, &axis, &d);
    qt_normalize(&align);
    quaternion value{};
    qt_multiply(&value, &align, &twist);
    // A direction or axis of no length must never reach the pose as NaNs.
    if (!finite(value)) return;
    skel_set_value(ik_skel_, joint, &value);
}

int16_t sev_skeleton_edit_view_class::fk_end_drag()
{
    parent_message_send_f(SEV_MESSAGE_DRAG_END, 0);
    return 1;
}

// ---------------------------------------------------------------------------------
// Root drags

void sev_skeleton_edit_view_class::ik_toggle_pivots()
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    if (!ik_skel_ || !ik_skel_->skeleton || !selection) return;
    const int16_t root = skel_get_root(ik_skel_);
    const int16_t count = skel_get_num_joints(ik_skel_);
    for (int16_t j = 0; j < count; ++j) {
        if (j == root || !jts_joint_selection_get_f(selection, j)) continue;
        int32_t ui[BITMASK_WORDS] = {};
        skel_get_ui(ik_skel_, j, ui);
        if (ui[0] & (1 << IK_UI_IN_RANGE_BIT)) continue;
        skel_toggle_pivot(ik_skel_, j);
    }
}

void sev_skeleton_edit_view_class::root_drag_handles_delete()
{
    if (!root_drag_handles_) return;
    for (int32_t i = 0; i < root_drag_handles_->count; ++i)
        skel_delete_handle(int16_t(reinterpret_cast<intptr_t>(root_drag_handles_->items[i])));
    root_drag_handles_->count = 0;
    if (root_drag_handles_->items) root_drag_handles_->items[0] = nullptr;
}

int16_t sev_skeleton_edit_view_class::ik_start_root_drag()
{
    if (!ik_skel_ || !ik_skel_->skeleton || !root_drag_handles_) return 0;
    if (joints_selected_count_f() > SEV_MAX_ROOT_DRAG_PIVOTS) return 0;
    skeleton_origin_get(&root_origin_);
    coord3 location{};
    skeleton_float_origin_get(&location);
    skel_set_location(ik_skel_, &location);
    skel_set_anchor(ik_skel_, skel_get_root(ik_skel_));
    ik_toggle_pivots();
    const int32_t pivots = skel_num_pivots(ik_skel_);
    bool failed = false;
    for (int32_t i = 0; i < pivots && !failed; ++i) {
        const int16_t joint = skel_pivot_joint(ik_skel_, i);
        coord3 tip{};
        skel_get_twist_axis(ik_skel_, joint, &tip);
        const float length = skel_get_length(ik_skel_, joint);
        tip = coord3{tip.x * length, tip.y * length, tip.z * length};
        const int16_t id = skel_make_handle(ik_skel_, IK_HANDLE_CCD, joint, &tip);
        if (id < 0 ||
            !eptr_insert(root_drag_handles_, root_drag_handles_->count, reinterpret_cast<void*>(intptr_t(id)), 1)) {
            if (id > 0) skel_delete_handle(id);
            failed = true;
            break;
        }
        skel_lock(id, 1.0f, 1.0f, nullptr);
    }
    if (failed) {
        // Left in place, the pivots would be toggled off by the next root drag and the
        // handles would pull on the figure for good.
        root_drag_handles_delete();
        ik_toggle_pivots();
        return 0;
    }
    skel_update_pivots(ik_skel_);
    parent_message_send_f(SEV_MESSAGE_DRAG_START, 0);
    return 1;
}

void sev_skeleton_edit_view_class::ik_do_root_drag(gm_2d_point_type* point)
{
    ik_compute_new_origin(point);
    if (skel_num_pivots(ik_skel_) > 0) {
        for (int32_t i = 0; i < root_drag_handles_->count; ++i) {
            skel_pull_handle(int16_t(reinterpret_cast<intptr_t>(root_drag_handles_->items[i])), nullptr);
            skel_ccd_solve(ik_skel_);
        }
        skel_align_pivots(ik_skel_, root_drag_rotate_);
        // The root went where the pivots keep their places: the figure is drawn there.
        coord3 location{};
        skel_get_location(ik_skel_, &location);
        skeleton_float_origin_set(&location);
    }
    drag_point_ = *point;
    parent_message_send_f(SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITH_POINT);
}

int16_t sev_skeleton_edit_view_class::ik_end_root_drag()
{
    root_drag_handles_delete();
    ik_toggle_pivots();
    coord3 now{};
    skeleton_origin_get(&now);
    root_origin_ = minus(now, root_origin_);
    parent_message_send_f(SEV_MESSAGE_DRAG_END, 0);
    return 1;
}

// ---------------------------------------------------------------------------------
// Sphere-control drags

int16_t sev_skeleton_edit_view_class::ik_start_sphere_drag()
{
    ik_build_skel();
    const int16_t joint = joint_selected_get_f();
    JTR_JOINT_RANGE_TYPE range{};
    sphere_fk_ = (joint >= 0 && skeleton_get_f() && sjr_skeleton_joint_range_find_f(skeleton_get_f(), joint, &range))
                     ? 1
                     : 0;
    if (sphere_fk_) {
        parent_message_send_f(SEV_MESSAGE_DRAG_START, 0);
        return 1;
    }
    return ik_start_drag(nullptr, drag_joint_get_f());
}

void sev_skeleton_edit_view_class::ik_do_sphere_drag(coord3* direction)
{
    if (sphere_fk_) {
        fk_do_sphere_drag(direction);
    } else if (ik_handle_ > 0) {
        ik_compute_sphere_goal(&ik_goal_, direction);
        skel_set_handle_goal(ik_handle_, &ik_goal_, nullptr, nullptr, nullptr);
        skel_ccd_solve(ik_skel_);
    }
    parent_message_send_f(SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITHOUT_POINT);
}

int16_t sev_skeleton_edit_view_class::ik_end_sphere_drag()
{
    return sphere_fk_ ? fk_end_drag() : ik_end_drag();
}

int16_t sev_skeleton_edit_view_class::sphere_drag_begin_f()
{
    if (!start_joint_tracker()) return 0;
    if (ik_start_sphere_drag()) return 1;
    // A start that failed would otherwise leave the tracker and its buffers behind.
    end_joint_tracker();
    return 0;
}

int16_t sev_skeleton_edit_view_class::sphere_drag_finish_f()
{
    const int16_t result = ik_end_sphere_drag();
    end_joint_tracker();
    return result;
}

void sev_skeleton_edit_view_class::widget_reference_axis_get(coord3* out)
{
    *out = coord3{0, 1, 0};
    if (joints_selected_count_f() != 1 || joint_selected_get_f() < 0) return;
    coord3 axis{0, 1, 0};
    reference_axis_float_get(&axis);
    if (finite(axis) && dot(axis, axis) > 0.0f) *out = axis;
}

void sev_skeleton_edit_view_class::limb_line_get(coord3* out)
{
    const int16_t joint = joint_selected_get_f();
    *out = coord3{0, 1, 0};
    if (joint < 0) return;
    world_xfms_maintain();
    parent_xfms_maintain();
    coord3 axis{0, 1, 0};
    reference_axis_float_get(&axis);
    quaternion parent{}, q = kIdentity, turn{};
    parent_xfms_get(&parent);
    joint_orientation_float_get(joint, &q);
    qt_multiply(&turn, &parent, &q);
    coord3 limb = rotated(turn, axis);
    quaternion body{}, body_inverse{};
    body_xfms_get(&body);
    body_inverse_get(&body_inverse);
    coord3 seen{};
    qt_xformi(&body, &body_inverse, &seen, 1, &limb);
    if (finite(seen)) *out = seen;
}

// ---------------------------------------------------------------------------------
// Axis drags

bool sev_skeleton_edit_view_class::axis_drag_possible_f(int32_t modifiers)
{
    return axis_drag_enabled_ && (modifiers & SEV_AXIS_DRAG_MODIFIER) && joints_selected_count_f() == 1;
}

int32_t sev_skeleton_edit_view_class::axis_press(int16_t axis, gm_2d_point_type* point, int32_t, int32_t)
{
    if (!start_joint_tracker()) return 0;
    ik_build_skel();
    const int16_t height = height_get_f();
    axis_drag_scale_ = height > 0 ? kFullTurn / float(height) : 0.0f;
    axis_drag_axis_ = axis;
    axis_previous_ = *point;
    // Every axis drag tells its owner it started, so that its steps and its end are
    // committed like those of the other drags.
    parent_message_send_f(SEV_MESSAGE_DRAG_START, 0);
    return 1;
}

void sev_skeleton_edit_view_class::axis_drag_step(int16_t axis, int32_t dy)
{
    const int16_t joint = joint_selected_get_f();
    if (dy == 0 || joint < 0 || axis < 0 || axis > 2 || angle_axis_lock_get_f(axis)) return;
    quaternion q = kIdentity;
    joint_orientation_float_get(joint, &q);
    coord3 unit{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    quaternion turn{};
    qt_rotate(&turn, float(dy) * axis_drag_scale_, &unit);
    quaternion value{};
    qt_multiply(&value, &q, &turn);
    enforce_joint_limits(joint, &value, axis);
    qt_normalize(&value);
    if (!finite(value)) return;
    joint_orientation_float_set(joint, &value);
}

int32_t sev_skeleton_edit_view_class::axis_move(int16_t axis, gm_2d_point_type* point)
{
    axis_drag_step(axis, point->y - axis_previous_.y);
    axis_previous_ = *point;
    joint_track();
    drag_point_ = *point;
    parent_message_send_f(SEV_MESSAGE_DRAG_STEP, SEV_STEP_WITH_POINT);
    return 1;
}

int32_t sev_skeleton_edit_view_class::axis_release()
{
    end_joint_tracker();
    axis_drag_axis_ = -1;
    parent_message_send_f(SEV_MESSAGE_DRAG_END, 0);
    return 0;
}

void sev_skeleton_edit_view_class::enforce_joint_limits(int16_t joint, quaternion* q, int16_t axis)
{
    if (!joint_limits_enabled_ || !skeleton_get_f() || axis < 0 || axis > 2) return;
    float max = 0, min = 0;
    if (!skj_joint_limits_get_f(skeleton_get_f(), joint, axis_letter(axis), &max, &min)) return;
    coord3 unit{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    quaternion twist{}, swing{};
    qt_twist(&twist, &swing, q, &unit);
    const float s = std::sqrt(dot(twist.axis, twist.axis));
    float angle = float(2.0 * std::atan2(double(s), double(twist.w)) / kRadiansPerDegree);
    if (dot(twist.axis, unit) < 0.0f) angle = -angle;
    // Angles are kept within one turn either way, as the twist split gives them.
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    float limit = 0.0f;
    if (angle > max)
        limit = max;
    else if (angle < min)
        limit = min;
    else
        return;
    qt_rotate(&twist, float(double(limit) * kRadiansPerDegree), &unit);
    qt_normalize(&twist);
    qt_multiply(q, &swing, &twist);
}

int32_t sev_skeleton_edit_view_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!axis_drag_possible_f(modifiers)) return skv_skeleton_view::mouse_down_f(point, modifiers, when);
    v3c_view_3d_class::mouse_down_f(point, modifiers, when);
    ve_view_class::mouse_down_f(point, modifiers, when);
    return axis_press(0, point, modifiers, when);
}

int32_t sev_skeleton_edit_view_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!axis_drag_possible_f(modifiers)) return skv_skeleton_view::mouse_mid_down_f(point, modifiers, when);
    ve_view_class::mouse_down_f(point, modifiers, when);
    return axis_press(1, point, modifiers, when);
}

int32_t sev_skeleton_edit_view_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!axis_drag_possible_f(modifiers)) return skv_skeleton_view::mouse_right_down_f(point, modifiers, when);
    ve_view_class::mouse_down_f(point, modifiers, when);
    return axis_press(2, point, modifiers, when);
}

int32_t sev_skeleton_edit_view_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 0) return skv_skeleton_view::mouse_move_f(point, modifiers, when);
    axis_move(0, point);
    ve_view_class::mouse_move_f(point, modifiers, when);
    return 1;
}

int32_t sev_skeleton_edit_view_class::mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 1) return skv_skeleton_view::mouse_mid_move_f(point, modifiers, when);
    axis_move(1, point);
    ve_view_class::mouse_move_f(point, modifiers, when);
    return 1;
}

int32_t sev_skeleton_edit_view_class::mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 2) return skv_skeleton_view::mouse_right_move_f(point, modifiers, when);
    axis_move(2, point);
    ve_view_class::mouse_move_f(point, modifiers, when);
    return 1;
}

int32_t sev_skeleton_edit_view_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 0) return skv_skeleton_view::mouse_up_f(point, modifiers, when);
    return axis_release();
}

int32_t sev_skeleton_edit_view_class::mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 1) return skv_skeleton_view::mouse_mid_up_f(point, modifiers, when);
    return axis_release();
}

int32_t sev_skeleton_edit_view_class::mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!joint_tracker_ || axis_drag_axis_ != 2) return skv_skeleton_view::mouse_right_up_f(point, modifiers, when);
    return axis_release();
}

// ---------------------------------------------------------------------------------
// Clicks off the skeleton, drawing, attributes

uint8_t sev_skeleton_edit_view_class::non_skeleton_click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    current_view_push_set();
    uint8_t handled = hdv_child_item_mouse_down_f(this, point, modifiers, when);
    if (!handled) {
        int16_t rotation[8] = {};
        floor_rotation_get(this, rotation);
        rotation[4] = int16_t(origin_get_f(0));
        rotation[5] = int16_t(origin_get_f(1));
        rotation[6] = int16_t(origin_get_f(2));
        rotation[7] = 1;
        handled = dw_dance_window_stage_drag_f(this, point, stage_floor_, rotation) ? 1 : 0;
    }
    current_view_pop();
    if (handled) return 1;
    hdv_child_item_select_f(this, point, modifiers, when);
    if (ven_view_enclosure_class::mouse_down_f(point, modifiers, when) == VE_MOUSE_DEFAULT)
        return skv_skeleton_view::non_skeleton_click_f(point, modifiers, when);
    return 1;
}

void sev_skeleton_edit_view_class::stage_floor_set(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (stage_floor_ && stage_floor_ != floor) dt_data_dispose(stage_floor_);
    stage_floor_ = floor;
}

void sev_skeleton_edit_view_class::stage_floor_draw()
{
    if (!stage_floor_) return;
    int16_t r[4] = {};
    floor_rotation_get(this, r);
    int16_t h = 0, v = 0;
    origin_get(&h, &v);
    sf_stage_floor_draw_2(stage_floor_, r[0], r[1], r[2], r[3], int16_t(origin_get_f(0) + h),
                          int16_t(origin_get_f(1) + v), int16_t(origin_get_f(2)));
}

void sev_skeleton_edit_view_class::draw()
{
    stage_floor_draw();
    skv_skeleton_view::draw();
}

int16_t sev_skeleton_edit_view_class::color_scheme_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (dancer && display_with_attributes_get_f()) return dr_dancer_color_scheme_get_f(dancer);
    return skv_skeleton_view::color_scheme_get_f();
}

void sev_skeleton_edit_view_class::skeleton_color_get(gm_color_type* colour)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (dancer && display_with_attributes_get_f())
        dr_dancer_color_get(dancer, colour);
    else
        skv_skeleton_view::skeleton_color_get(colour);
}

DT_DATA_HEADER_TYPE_STRUCT** sev_skeleton_edit_view_class::joint_color_table_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (dancer && display_with_attributes_get_f()) return dr_dancer_joints_color_table_get_f(dancer);
    return skv_skeleton_view::joint_color_table_get_f();
}

int16_t sev_skeleton_edit_view_class::line_width_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (dancer && display_with_attributes_get_f()) {
        int16_t x = 1, y = 1;
        dr_dancer_line_width_get(dancer, &x, &y);
        return x;
    }
    return skv_skeleton_view::line_width_get_f();
}

int16_t sev_skeleton_edit_view_class::transfer_mode_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_get_f();
    if (dancer && display_with_attributes_get_f()) return dr_dancer_transfer_mode_get_f(dancer);
    return skv_skeleton_view::transfer_mode_get_f();
}

// ---------------------------------------------------------------------------------
// Pose operations

void sev_skeleton_edit_view_class::edit_begin_e(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, ve_view_class* source)
{
    joints_values_change_e(pose, source);
    revert_joints_values_set(joints_values_get_f());
}

void sev_skeleton_edit_view_class::revert_joints_values_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = pose ? sjv_joints_values_duplicate_f(pose) : nullptr;
    if (pose && !copy) return;
    if (revert_joints_values_) sjv_joints_values_dispose(revert_joints_values_);
    revert_joints_values_ = copy;
}

void sev_skeleton_edit_view_class::revert_e()
{
    if (revert_joints_values_) joints_values_change_e(revert_joints_values_, nullptr);
}

void sev_skeleton_edit_view_class::mirror_e()
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f();
    if (!selection || !pose || !jts_joint_selected_any_get_f(selection)) return;
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    if (!copy) return;
    sjv_joints_values_mirror(copy, selection);
    joints_values_change_e(copy, nullptr);
    sjv_joints_values_dispose(copy);
}

void sev_skeleton_edit_view_class::skeleton_joints_default_set()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = joints_values_get_f();
    if (!skeleton || !selection || !pose) return;
    const float before = sk_skeleton_default_height_get_f(skeleton);
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    if (!copy) return;
    sjv_skeleton_joints_values_default_set(copy, selection);
    const float after = sk_skeleton_default_height_get_f(skeleton);
    // The figure keeps its size on the screen.
    if (before > 0.0f && after > 0.0f) skeleton_height_set(skeleton_height_get_f() * after / before);
    joints_values_change_e(copy, nullptr);
    sjv_joints_values_dispose(copy);
}

void sev_skeleton_edit_view_class::skeleton_joints_mirror_set()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = joints_selection_get_f();
    if (!skeleton || !selection) return;
    const int16_t first = jts_joint_selected_get_f(selection);
    if (first < 0) return;
    const int16_t next = jts_joint_selected_next_get_f(selection, first);
    skj_joint_mirror_set_e(skeleton, first, next >= 0 ? next : first);
}

void sev_skeleton_edit_view_class::joint_orientation_twist(float angle)
{
    const int16_t joint = joint_selected_get_f();
    if (joint < 0) return;
    coord3 axis{0, 1, 0};
    reference_axis_float_get(&axis);
    quaternion t{};
    qt_rotate(&t, angle, &axis);
    qt_normalize(&t);
    twist_set(&t);
    quaternion notwist{};
    notwist_get(&notwist);
    quaternion value{};
    qt_multiply(&value, &notwist, &t);
    qt_normalize(&value);
    if (finite(value)) joint_orientation_float_set(joint, &value);
}
