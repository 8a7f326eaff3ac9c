// The skeleton edit window's joint axes: the three axis widgets and the reference axes
// view show the selected joint of the skeleton view's pose, the widgets turn it about
// one axis at a time, a finished turn goes to the mirror partners and to the rendered
// view, and Zero Orientation makes the posed orientation the joints' rest orientation.
// Angles change the pose only, never the skeleton record, so they take no undo step.
#include <cmath>
#include <algorithm>
#include <cstdarg>
#include <vector>

#include "aew_axis_edit_widget.h"
#include "jsv_joint_selection_view.h"
#include "jts_joint_selection.h"
#include "qt_quaternion.h"
#include "rav_reference_axes_view.h"
#include "sew_skeleton_edit_window.h"
#include "sjv_joints_values.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

constexpr double kRadiansPerDegree = 0.01745329252133956;
constexpr quaternion kIdentity{1, {0, 0, 0}};

coord3 unit_axis(int16_t axis)
{
    if (axis == 2) return coord3{0, 0, 1};
    if (axis == 1) return coord3{0, 1, 0};
    return coord3{1, 0, 0};
}

} // namespace

float sew_twist_angle_get_f(const quaternion& orientation, int16_t axis)
{
    quaternion q = orientation, twist = kIdentity, swing = kIdentity;
    coord3 a = unit_axis(axis);
    qt_normalize(&q);
    qt_twist(&twist, &swing, &q, &a);
    qt_normalize(&twist);
    const coord3& v = twist.axis;
    double s = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (a.x * v.x + a.y * v.y + a.z * v.z < 0) s = -s;
    double angle = 2.0 * std::atan2(s, double(twist.w)) / kRadiansPerDegree;
    if (angle > 180.0) angle -= 360.0;
    else if (angle < -180.0) angle += 360.0;
    return float(angle);
}

void sew_skeleton_edit_window_class::update_axes_view()
{
    if (!axes_view_ || !skeleton_view_) return;
    quaternion view = kIdentity;
    skeleton_view_->view_xfms_get(&view);
    const int16_t joint = skeleton_view_->joint_selected_get_f();
    char title[256] = "";
    if (joint != -1 && skeleton_view_->joints_selected_count_f() == 1) {
        quaternion parent = kIdentity, total = kIdentity;
        skeleton_view_->parent_xfms_get(&parent);
        qt_multiply(&total, &view, &parent);
        view = total;
        skeleton_view_->joint_name_get(joint, title);
        gm_color_type colour{};
        skeleton_view_->joint_color_get(joint, &colour);
        axes_view_->reference_axis_colour_set(colour);
        axes_view_->title_colour_set(colour);
    } else {
        st_string_get_f(title, SEW_TEXT_AXES_VIEW_TITLE);
    }
    axes_view_->title_set(title);
    axes_view_->reference_axis_set(coord3{0, 0, 0});
    axes_view_->transform_set(&view);
    axes_view_->touch(nullptr);
}

void sew_skeleton_edit_window_class::update_axes_edit_widgets()
{
    if (!axes_[0] || !axes_[1] || !axes_[2] || !skeleton_view_) return;
    const bool one = skeleton_view_->joints_selected_count_f() == 1 && skeleton_view_->joint_selected_get_f() != -1;
    for (aew_axis_edit_widget* widget : axes_) widget->enable_change(one ? 1 : 0);
    if (!one) return;
    set_aew_joint_locks();
    set_aew_joint_axes();
    set_aew_joint_limits();
    set_aew_joint_values();
    set_aew_axis_transforms();
}

void sew_skeleton_edit_window_class::set_aew_joint_locks()
{
    if (!skeleton_view_) return;
    for (int16_t axis = 0; axis < 3; ++axis) {
        if (!axes_[axis]) continue;
        if (skeleton_view_->angle_axis_lock_get_f(axis)) axes_[axis]->lock();
        else axes_[axis]->unlock();
    }
}

void sew_skeleton_edit_window_class::set_aew_joint_axes()
{
    const int16_t joint = joint_selected_get_f();
    if (!skeleton_view_ || joint == -1) return;
    coord3 reference{0, 1, 0};
    skeleton_view_->reference_axis_float_get(&reference);
    gm_color_type colour{};
    skeleton_view_->joint_color_get(joint, &colour);
    for (aew_axis_edit_widget* widget : axes_) {
        if (!widget) continue;
        widget->reference_axis_set(reference);
        widget->axis_colour_set(colour);
    }
}

void sew_skeleton_edit_window_class::set_aew_joint_limits()
{
    const int16_t joint = joint_selected_get_f();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_view_ ? skeleton_view_->skeleton_get_f() : nullptr;
    if (!skeleton || joint == -1) return;
    for (int16_t axis = 0; axis < 3; ++axis) {
        float maximum = 0.0f, minimum = 0.0f;
        if (!axes_[axis] || !skj_joint_limits_get_f(skeleton, joint, char(axis), &maximum, &minimum)) continue;
        axes_[axis]->float_max_set(maximum);
        axes_[axis]->float_min_set(minimum);
    }
}

void sew_skeleton_edit_window_class::set_aew_joint_values()
{
    const int16_t joint = joint_selected_get_f();
    if (!skeleton_view_ || joint == -1) return;
    quaternion q = kIdentity;
    skeleton_view_->joint_orientation_float_get(joint, &q);
    for (int16_t axis = 0; axis < 3; ++axis)
        if (axes_[axis]) axes_[axis]->float_value_set(sew_twist_angle_get_f(q, axis));
}

void sew_skeleton_edit_window_class::set_aew_axis_transforms()
{
    if (!skeleton_view_) return;
    quaternion total = kIdentity;
    skeleton_view_->total_joint_xfms_get(&total);
    for (aew_axis_edit_widget* widget : axes_)
        if (widget) widget->axis_transforms_set(total);
}

void sew_skeleton_edit_window_class::handle_axis_widget_message(aew_axis_edit_widget* widget, int32_t message,
                                                                int32_t)
{
    if (!widget) return;
    // The limit handles and the lock toggles change nothing here: the skeleton keeps
    // its own limits and locks.
    if (message == SEW_AXIS_MESSAGE_CHANGED) handle_axis_angles_changed(widget->axis(), widget->float_value_get_f());
    else if (message == SEW_AXIS_MESSAGE_ENDED) handle_pose_changed();
}

void sew_skeleton_edit_window_class::handle_axis_angles_changed(int16_t axis, float degrees)
{
    if (!skeleton_view_ || joints_selected_count_get_f() != 1) return;
    const int16_t joint = joint_selected_get_f();
    if (joint == -1) return;
    coord3 a = unit_axis(axis);
    quaternion q = kIdentity, twist = kIdentity, swing = kIdentity, turned = kIdentity;
    skeleton_view_->joint_orientation_float_get(joint, &q);
    qt_twist(&twist, &swing, &q, &a);
    qt_rotate(&twist, float(degrees * kRadiansPerDegree), &a);
    qt_normalize(&twist);
    qt_multiply(&turned, &swing, &twist);
    skeleton_view_->joint_orientation_float_set(joint, &turned);
    skeleton_view_->update(1);
}

void sew_skeleton_edit_window_class::handle_pose_changed()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_view_ ? skeleton_view_->skeleton_get_f() : nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = skeleton_view_ ? skeleton_view_->joints_values_get_f() : nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selected = skeleton_view_ ? skeleton_view_->joints_selection_get_f() : nullptr;
    if (is_mirror_mode() && skeleton && pose && selected) {
        if (JTS_JOINTS_SELECTION_TYPE_STRUCT** partners = jts_joint_selection_create_f(skeleton)) {
            // Only partners that are not selected themselves: those keep their own pose.
            if (jts_joints_mirror_select_f(skeleton, selected, partners)) {
                sjv_joints_values_mirror(pose, partners);
                skeleton_view_->update(1);
            }
            jts_joint_selection_dispose(partners);
        }
    }
    rendered_view_joints_values_update();
}

void sew_skeleton_edit_window_class::handle_skeleton_view_message(ve_view_class*, int32_t message)
{
    switch (message) {
    case SEV_MESSAGE_DRAG_START:
        update_axes_view();
        update_axes_edit_widgets();
        break;
    case SEV_MESSAGE_DRAG_STEP:
        set_aew_joint_values();
        break;
    case SEV_MESSAGE_DRAG_END:
        update_axes_view();
        update_axes_edit_widgets();
        handle_pose_changed();
        break;
    default:
        break;
    }
}

namespace {

// What a zero orientation's walk carries from a joint to its children.
struct zero_orientation_walk {
    JTS_JOINTS_SELECTION_TYPE_STRUCT** set;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose;
    // Per joint: the turn its parent took into its rest orientation, which the joint's
    // pose takes on (kept in floats: the pose's fixed point is rounded once, at the end
    // of a chain, rather than at every joint of it).
    std::vector<quaternion> carried;
    std::vector<uint8_t> has_carried;
};

// One joint of a zero orientation's walk. A joint of the set takes its posed
// orientation q (with what its parent passed on) into its rest orientation: its part
// object and its children's offsets turn by q, its pose becomes the identity and its
// children's poses are multiplied by q, so that everything stands where it stood. A
// joint outside the set takes what its parent passed on into its pose. The walk visits
// parents before their children. Stops the walk (true) on an error.
unsigned char zero_orientation_step(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* data)
{
    if (phase != 0) return 0;
    va_list& arguments = *reinterpret_cast<va_list*>(data);
    auto* walk = va_arg(arguments, zero_orientation_walk*);
    if (joint < 0 || size_t(joint) >= walk->carried.size()) return 0;
    quaternion own = kIdentity, q = kIdentity;
    sjv_joint_orientation_float_get(walk->pose, joint, &own);
    qt_multiply(&q, &walk->carried[size_t(joint)], &own);
    qt_normalize(&q);
    if (!jts_joint_selection_get_f(walk->set, joint)) {
        if (walk->has_carried[size_t(joint)]) sjv_joint_orientation_float_set(walk->pose, joint, &q);
        return 0;
    }
    if (skj_joint_zero_orientation_change_e(skeleton, joint, &q, 1)) return 1;
    quaternion identity = kIdentity;
    sjv_joint_orientation_float_set(walk->pose, joint, &identity);
    const SK_JOINT_TYPE_STRUCT* j = skj_joint_ptr_get_f(skeleton, joint);
    const int16_t count = int16_t(walk->carried.size());
    // The sibling chain is bounded by the joint count, whatever the links say.
    int16_t child = j ? int16_t(j->first_child_id) : -1;
    for (int16_t steps = 0; child >= 0 && child < count && steps < count; ++steps) {
        walk->carried[size_t(child)] = q;
        walk->has_carried[size_t(child)] = 1;
        const SK_JOINT_TYPE_STRUCT* c = skj_joint_ptr_get_f(skeleton, child);
        child = c ? int16_t(c->next_sibling_id) : -1;
    }
    return 0;
}

} // namespace

void sew_skeleton_edit_window_class::zero_orientation()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = skeleton_view_ ? skeleton_view_->joints_values_get_f() : nullptr;
    if (!skeleton || !pose) return;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** set = skeleton_view_->joints_selection_duplicate_get_f();
    if (!set) return;
    const bool descendants = item_value_get_f(SEW_ITEM_ZERO_DESCENDANTS) != 0;
    if (descendants) jts_selection_decendents_set_f(skeleton, set, set, 1);
    if (is_mirror_mode()) jts_joints_mirror_select_f(skeleton, set, set);
    const size_t count = size_t(std::max<int16_t>(0, skj_joint_count_get_f(skeleton)));
    zero_orientation_walk walk{set, pose, std::vector<quaternion>(count, kIdentity), std::vector<uint8_t>(count, 0)};
    sk_skeleton_joint_traverse_f(skeleton, sk_skeleton_root_joint_get_f(skeleton), zero_orientation_step, &walk);
    jts_joint_selection_dispose(set);
    update_axes_view();
    update_axes_edit_widgets();
    rendered_view_joints_values_update();
    update_skeleton_views();
}
