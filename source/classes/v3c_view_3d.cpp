/*
 * Keeps the camera of a 3D view, an origin with two pans and a depth plus rotations in degrees,
 * and turns keys, mouse drags and control tracking into changes of it. The setters limit or wrap a
 * value and store it; redrawing and telling others is a separate step that ends in view_changed.
 * view_set and view_origin_set pass the camera to the graphics layer. The depth limits come from
 * an attached zoom bar, or else from the values last stored.
 */
#include "v3c_view_3d.h"

#include <cmath>

#include "cm_command_mgr.h"
#include "ctv_control_view.h"
#include "em_error_mgr.h"
#include "gm_3d.h"
#include "sv3_simple_view_3d.h"
#include "um_matrix.h"

namespace {

constexpr double kV3cDegreesToRadians = 0.01745329252;
// 1.0 with 14 fraction bits, which is why products in view_matrix_get are shifted right by 14.
constexpr int32_t kV3cFixedOne = 16384;
// The depth and pan steps of the camera keys.
constexpr int32_t kV3cKeyDepthStep = 100;
constexpr int32_t kV3cKeyPanStep = 5;

int32_t v3c_height(const gm_2d_rect_type& r)
{
    return int32_t(r.bottom) - r.top;
}

int32_t v3c_width(const gm_2d_rect_type& r)
{
    return int32_t(r.right) - r.left;
}

} // namespace

bool v3c_view_3d_class::init_view_3d(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                     int16_t bottom, int16_t right, const char* title)
{
    // A true result means failure, and nothing of the camera is set up in that case.
    if (init_view_item_e(parent, id, kind, top, left, bottom, right, 0, title)) return true;
    zoom_per_pixel_ = 1.0f;
    // The limits must stand before the depth is set below, since origin_set clamps the depth to
    // them.
    max_depth_ = V3C_DEPTH_MAX_INITIAL;
    min_depth_ = V3C_DEPTH_MIN_INITIAL;
    turn_per_pixel_ = 0.0f;
    tilt_per_pixel_ = 0.0f;
    zoom_to_fit_ratio_ = 0.7f;
    // Marks that no scroll ranges are saved yet; origin_changed saves them on its first call.
    saved_scroll_v_min_ = V3C_SCROLL_NOT_SAVED;
    saved_scroll_v_max_ = 0;
    saved_scroll_h_min_ = 0;
    saved_scroll_h_max_ = 0;
    for (int16_t axis = 0; axis < 3; ++axis) last_rotation_[axis] = 0.0f;
    gm_2d_rect_type bounds;
    bounds_get(&bounds);
    // The camera starts at half the width: 200 in a view 400 wide.
    origin_set(v3c_width(bounds) / 2, 0);
    origin_set(0, 1);
    origin_set(V3C_DEPTH_INITIAL, 2);
    for (int16_t axis = 0; axis < 3; ++axis) rotate_set(0.0f, axis);
    return em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// Becoming current

void v3c_view_3d_class::view_set()
{
    view_origin_set();
    // Starts from the identity so that no rotation of an earlier view remains. The turn about axis
    // 0 goes in before the one about axis 1, and swapping them would give another picture. The
    // angle of axis 2 is stored but not applied here.
    um_identity();
    um_rotate(rotation_[0], 0);
    um_rotate(rotation_[1], 1);
    vic_view_item_class::view_set();
}

void v3c_view_3d_class::view_push()
{
    vic_view_item_class::view_push();
    um_push();
}

void v3c_view_3d_class::view_pop()
{
    // Undoes view_push in reverse order, so the two must be called in pairs.
    um_pop();
    vic_view_item_class::view_pop();
}

void v3c_view_3d_class::current_view_push_set()
{
    vic_view_item_class::current_view_push_set();
    view_origin_set();
}

void v3c_view_3d_class::view_origin_set()
{
    int16_t h = 0, v = 0;
    origin_get(&h, &v);
    // In this class the ratio is 1 and the offsets are 0, so the stored origin goes through
    // unchanged, moved by the view's own position.
    const float depth = float(origin_get_f(2)) * zoom_ratio_get_f();
    gm_3d_view_origin_set(h + origin_get_f(0) + origin_offset_get_f(0), v + origin_get_f(1) + origin_offset_get_f(1),
                          int32_t(depth));
    gm_3d_scale_z_set(1);
    gm_3d_scale_x_y_set(1);
}

// ---------------------------------------------------------------------------------
// Rotation

float v3c_view_3d_class::rotate_get_f(int16_t axis)
{
    return (axis >= 0 && axis < 3) ? rotation_[axis] : 0.0f;
}

void v3c_view_3d_class::rotate_set(float degrees, int16_t axis)
{
    if (axis < 0 || axis > 2) return;
    double angle = degrees;
    // The remainder keeps its sign: 450 becomes 90, but -90 stays -90 and so still matches the
    // simple view table. Exactly 360 is left alone, while 720 becomes 0.
    if (angle > 360.0 || angle < 0.0) {
        double whole = 0.0;
        angle = std::modf(angle / 360.0, &whole) * 360.0;
    }
    rotation_[axis] = float(angle);
}

void v3c_view_3d_class::rotate_changed(ve_view_class* originator)
{
    view_changed(originator, V3C_CHANGE_ROTATION);
}

void v3c_view_3d_class::rotate_track_begin(vic_view_item_class*, int16_t) {}

void v3c_view_3d_class::rotate_track_do(vic_view_item_class* control, float degrees, int16_t axis)
{
    // Tracking that repeats the stored angle causes no redraw and no notification. The end of
    // tracking passes through the same test.
    if (rotate_get_f(axis) == degrees) return;
    rotate_set(degrees, axis);
    rotate_changed(control);
}

void v3c_view_3d_class::rotate_track_end(vic_view_item_class* control, float degrees, int16_t axis)
{
    rotate_track_do(control, degrees, axis);
}

void v3c_view_3d_class::last_rotate_set(float degrees, int16_t axis)
{
    if (axis >= 0 && axis < 3) last_rotation_[axis] = degrees;
}

float v3c_view_3d_class::last_rotate_get_f(int16_t axis) const
{
    return (axis >= 0 && axis < 3) ? last_rotation_[axis] : 0.0f;
}

// ---------------------------------------------------------------------------------
// Origin and depth

vic_view_item_class* v3c_view_3d_class::zoom_bar_get_f() const
{
    // The first control that matches either way wins.
    const int32_t count = control_count_get_f();
    for (int32_t i = 0; i < count; ++i) {
        vic_view_item_class* control = control_get_f(i);
        // The zoom bar is the control of the zoom bar's item kind; older callers give it
        // the item id 10 instead.
        if (control && (control->kind_get_f() == V3C_ZOOM_BAR_ITEM_KIND || control->id_get_f() == V3C_ZOOM_BAR_ID))
            return control;
    }
    return nullptr;
}

int32_t v3c_view_3d_class::min_zoom_get_f()
{
    // Asking also refreshes the stored limit, so the last value of a bar stays in force when the
    // bar is gone.
    if (auto* bar = dynamic_cast<ctv_control_view*>(zoom_bar_get_f())) min_depth_ = bar->min_get_f();
    return min_depth_;
}

int32_t v3c_view_3d_class::max_zoom_get_f()
{
    if (auto* bar = dynamic_cast<ctv_control_view*>(zoom_bar_get_f())) max_depth_ = bar->max_get_f();
    return max_depth_;
}

void v3c_view_3d_class::origin_set(int32_t value, int16_t axis)
{
    if (axis < 0 || axis > 2) return;
    if (axis == 2) {
        // Both limits are asked for on each depth change, so a zoom bar whose range has changed
        // takes effect here. The two pans are not limited.
        const int32_t max = max_zoom_get_f();
        const int32_t min = min_zoom_get_f();
        if (value > max) value = max;
        else if (value < min) value = min;
    }
    origin_[axis] = value;
}

int32_t v3c_view_3d_class::origin_get_f(int16_t axis)
{
    return (axis >= 0 && axis < 3) ? origin_[axis] : 0;
}

void v3c_view_3d_class::origin_changed()
{
    // The ranges are saved once, before the first scaling. Scaling the current ranges instead
    // would shrink them further with each change of depth.
    if (saved_scroll_v_min_ == V3C_SCROLL_NOT_SAVED) {
        saved_scroll_v_min_ = scroll_min_get_f(1);
        saved_scroll_v_max_ = scroll_max_get_f(1);
        saved_scroll_h_min_ = scroll_min_get_f(0);
        saved_scroll_h_max_ = scroll_max_get_f(0);
    }
    const int32_t min = min_zoom_get_f();
    const int32_t max = max_zoom_get_f();
    // Limits that leave no range (a zoom bar set to one value) would make the share
    // undefined: the ranges are then left as they are.
    if (max > min) {
        // The share of the depth range in use scales the scroll ranges: with limits 100 and 1100,
        // a depth of 600 gives 0.5, and a saved range from -200 to 200 becomes -100 to 100.
        const float f = float(origin_[2] - min) / float(max - min);
        if (scroll_info_get_f(1)) {
            scroll_max_set(1, int32_t(float(saved_scroll_v_max_) * f));
            scroll_min_set(1, int32_t(float(saved_scroll_v_min_) * f));
        }
        if (scroll_info_get_f(0)) {
            scroll_max_set(0, int32_t(float(saved_scroll_h_max_) * f));
            scroll_min_set(0, int32_t(float(saved_scroll_h_min_) * f));
        }
    }
    view_changed(nullptr, V3C_CHANGE_DEPTH);
}

void v3c_view_3d_class::origin_track_begin(vic_view_item_class*, int16_t) {}

void v3c_view_3d_class::origin_track_do(vic_view_item_class*, int32_t value, int16_t axis)
{
    // An unchanged value ends here, so it does not rescale the scroll ranges or notify.
    if (origin_get_f(axis) == value) return;
    origin_set(value, axis);
    origin_changed();
}

void v3c_view_3d_class::origin_track_end(vic_view_item_class* control, int32_t value, int16_t axis)
{
    origin_track_do(control, value, axis);
}

float v3c_view_3d_class::zoom_ratio_get_f()
{
    return 1.0f;
}

int32_t v3c_view_3d_class::origin_offset_get_f(int16_t)
{
    return 0;
}

// ---------------------------------------------------------------------------------
// Matrix, pan, zoom to fit, simple views

void v3c_view_3d_class::view_matrix_get(int16_t matrix[4][4])
{
    // Builds the combined turn about axis 0 and axis 1 in fixed point. Without rotation the
    // cosines are 16384 and the sines 0, which leaves 16384 on the diagonal and 0 elsewhere.
    const double a = double(rotation_[0]) * kV3cDegreesToRadians;
    const double b = double(rotation_[1]) * kV3cDegreesToRadians;
    // The factors are held in 32 bits because a product such as 16384 times 16384 does not fit in
    // 16; the shift brings it back to 16384.
    const int32_t cx = int16_t(std::cos(a) * kV3cFixedOne);
    const int32_t sx = int16_t(std::sin(a) * kV3cFixedOne);
    const int32_t cy = int16_t(std::cos(b) * kV3cFixedOne);
    const int32_t sy = int16_t(std::sin(b) * kV3cFixedOne);
    matrix[0][0] = int16_t(cy);
    matrix[0][1] = int16_t((sy * sx) >> 14);
    matrix[0][2] = int16_t(-((sy * cx) >> 14));
    matrix[0][3] = 0;
    matrix[1][0] = 0;
    matrix[1][1] = int16_t(cx);
    matrix[1][2] = int16_t(sx);
    matrix[1][3] = 0;
    matrix[2][0] = int16_t(sy);
    matrix[2][1] = int16_t(-((sx * cy) >> 14));
    matrix[2][2] = int16_t((cy * cx) >> 14);
    matrix[2][3] = 0;
    matrix[3][0] = 0;
    matrix[3][1] = 0;
    matrix[3][2] = 0;
    matrix[3][3] = int16_t(kV3cFixedOne);
}

void v3c_view_3d_class::pan(int32_t dx, int32_t dy)
{
    // Offers the movement to the scrolling first. When that answers 2, the origin takes the
    // movement itself, with the opposite sign. One axis taken by the scrolling is enough to end in
    // scroll() instead of update(1).
    bool direct = true;
    if (dx != 0) {
        if (scroll_value_add_f(0, dx) == 2) origin_[0] -= dx;
        else direct = false;
    }
    if (dy != 0) {
        if (scroll_value_add_f(1, dy) == 2) origin_[1] -= dy;
        else direct = false;
    }
    if (direct) update(1);
    else scroll();
}

uint8_t v3c_view_3d_class::contents_bounds_get_f(uint8_t, gm_2d_rect_type*)
{
    // With this answer zoom_to_fit_f returns 0 and leaves the camera where it is.
    return 0;
}

uint8_t v3c_view_3d_class::zoom_to_fit_f(uint8_t mode)
{
    gm_2d_rect_type view;
    bounds_get(&view);
    const float fit_height = float(v3c_height(view)) * zoom_to_fit_ratio_;
    const float fit_width = float(v3c_width(view)) * zoom_to_fit_ratio_;
    gm_2d_rect_type contents;
    // Mode 0 without contents tries mode 2 once; any other mode gives up, so the call cannot go on
    // repeating itself.
    if (!contents_bounds_get_f(mode, &contents)) return mode == 0 ? zoom_to_fit_f(2) : 0;
    // A view without width or height (mid-resize) has nothing to fit into.
    if (fit_height <= 0.0f || fit_width <= 0.0f) return 0;
    int32_t h = v3c_height(contents);
    int32_t w = v3c_width(contents);
    // Bounds this large are not used for the scale. The depth goes back to its initial value, and
    // view_origin_set must pass that on before the contents are measured again.
    if (h > 10000 || w > 1000) {
        origin_set(V3C_DEPTH_INITIAL, 2);
        view_origin_set();
        if (!contents_bounds_get_f(mode, &contents)) return 0;
        h = v3c_height(contents);
        w = v3c_width(contents);
    }
    // The larger ratio decides, so both directions fit. A 400 by 400 view with ratio 0.7 offers
    // 280 each way; contents 560 wide and 140 high give s = 2, and a depth of 1000 becomes 500.
    const float s = std::fmax(float(w) / fit_width, float(h) / fit_height);
    // Contents without extent give no scale; the depth then stays.
    if (s > 0.0f) {
        origin_set(int32_t(float(origin_[2]) / s), 2);
        origin_changed();
    }
    // The earlier bounds belong to the old depth, so centring asks for them again.
    if (!contents_bounds_get_f(mode, &contents)) return 1;
    bounds_get(&view);
    // The distance from the centred place: contents 200 wide at 50 in a view 400 wide at 0 give 50
    // - 100 = -50, and pan then moves them 50 to the right.
    int32_t dx = (contents.left - view.left) - (v3c_width(view) - v3c_width(contents)) / 2;
    int32_t dy = (contents.top - view.top) - (v3c_height(view) - v3c_height(contents)) / 2;
    const int32_t h_increment = scroll_increment_get_f(0);
    const int32_t v_increment = scroll_increment_get_f(1);
    // Turns pixels into scroll steps. An increment of 0 leaves the pixel distance and avoids a
    // division by zero.
    if (h_increment) dx /= h_increment;
    if (v_increment) dy /= v_increment;
    pan(dx, dy);
    return 1;
}

int16_t v3c_view_3d_class::simple_view_get_f()
{
    return sv3_simple_view_3d_degrees_to_view(rotation_[0], rotation_[1], rotation_[2]);
}

void v3c_view_3d_class::simple_view_change(int16_t view)
{
    // Works as a toggle. A free rotation is saved when a simple view is first chosen, and moving
    // between simple views keeps it. From (10, 20), view 0, then view 1, then view 1 again leads
    // back to (10, 20).
    const int16_t current = simple_view_get_f();
    float target[3];
    sv3_simple_view_3d_to_degrees(view, &target[0], &target[1], &target[2]);
    if (current == view) {
        for (int16_t axis = 0; axis < 3; ++axis) target[axis] = last_rotation_[axis];
    } else if (current == SV3_SIMPLE_VIEW_NONE) {
        for (int16_t axis = 0; axis < 3; ++axis) last_rotation_[axis] = rotation_[axis];
    }
    for (int16_t axis = 0; axis < 3; ++axis) rotate_set(target[axis], axis);
    rotate_changed(nullptr);
}

void v3c_view_3d_class::view_changed(ve_view_class* originator, int32_t kind)
{
    // The view marks itself for redrawing before the change is passed on.
    update(1);
    vic_view_item_class::view_changed(originator, kind);
}

// ---------------------------------------------------------------------------------
// Keys

uint8_t v3c_view_3d_class::key(int32_t character, int32_t, int32_t, int32_t)
{
    const char c = char(int8_t(character));
    // Stays -1 for a key that is no camera key, which then changes and reports nothing.
    int32_t kind = -1;
    // Handling a key can set the graphics origin, as zoom_to_fit_f does, so it runs between a push
    // and the pop below. A case must therefore break and not return.
    view_push();
    switch (c) {
    case ',': case '<': pan(kV3cKeyPanStep, 0); kind = V3C_CHANGE_PAN; break;
    case '.': case '>': pan(-kV3cKeyPanStep, 0); kind = V3C_CHANGE_PAN; break;
    case 'm': case 'M': pan(0, kV3cKeyPanStep); kind = V3C_CHANGE_PAN; break;
    case '/': case '?': pan(0, -kV3cKeyPanStep); kind = V3C_CHANGE_PAN; break;
    case 'z': case 'Z': origin_set(origin_get_f(2) + kV3cKeyDepthStep, 2); kind = V3C_CHANGE_DEPTH; break;
    case 'x': case 'X': origin_set(origin_get_f(2) - kV3cKeyDepthStep, 2); kind = V3C_CHANGE_DEPTH; break;
    case 'c': case 'C': rotate_set(rotate_get_f(0) + 1.0f, 0); kind = V3C_CHANGE_ROTATION; break;
    // From 0 this gives -1, not 359, because rotate_set keeps the sign.
    case 'v': case 'V': rotate_set(rotate_get_f(0) - 1.0f, 0); kind = V3C_CHANGE_ROTATION; break;
    case 'b': case 'B': rotate_set(rotate_get_f(1) + 1.0f, 1); kind = V3C_CHANGE_ROTATION; break;
    case 'n': case 'N': rotate_set(rotate_get_f(1) - 1.0f, 1); kind = V3C_CHANGE_ROTATION; break;
    case 'a': case 'A': zoom_to_fit_f(0); kind = V3C_CHANGE_ROTATION; break;
    case 's': case 'S': zoom_to_fit_f(1); kind = V3C_CHANGE_ROTATION; break;
    case 'd': case 'D': zoom_to_fit_f(2); kind = V3C_CHANGE_ROTATION; break;
    case 'f': case 'F': simple_view_change(0); kind = V3C_CHANGE_ROTATION; break;
    case 'r': case 'R': simple_view_change(1); kind = V3C_CHANGE_ROTATION; break;
    case 't': case 'T': simple_view_change(2); kind = V3C_CHANGE_ROTATION; break;
    case 'l': case 'L': simple_view_change(4); kind = V3C_CHANGE_ROTATION; break;
    default: break;
    }
    if (kind >= 0) {
        view_changed(nullptr, kind);
        cm_commands_enable_handle();
    }
    view_pop();
    // The key goes on through the window's routing, also when the camera took it.
    return 0;
}

// ---------------------------------------------------------------------------------
// Mouse

void v3c_view_3d_class::zoom_per_pixel_calc()
{
    // A drag over the full height covers the full depth range: 1000 units over 500 pixels make 2
    // per pixel. The stored limits are used as last refreshed by min_zoom_get_f and
    // max_zoom_get_f.
    const int32_t height = v3c_height(bounds_);
    // A view without height (mid-resize) leaves the depth as it is.
    zoom_per_pixel_ = height > 0 ? float(max_depth_ - min_depth_) / float(height) : 0.0f;
}

int32_t v3c_view_3d_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // Copied before the base class handles the move, so the distance still counts from the last
    // position should that call change it.
    const gm_2d_point_type previous = mouse_previous_position_;
    const int32_t result = ven_view_enclosure_class::mouse_move_f(point, modifiers, when);
    // The enclosure gets the move first; the view pans just when nothing there has handled it.
    if (result != VE_MOUSE_NOT_HANDLED) return result;
    // The signs are turned because pan subtracts from the origin: a drag 10 to the right adds 10
    // to it, and the picture follows the mouse.
    pan(-(int32_t(point->x) - previous.x), -(int32_t(point->y) - previous.y));
    ve_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return ven_view_enclosure_class::mouse_up_f(point, modifiers, when);
}

int32_t v3c_view_3d_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    // The scale is worked out at the press and then holds for the whole drag.
    zoom_per_pixel_calc();
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // Dragging down lowers the depth: at 2 units per pixel, 5 pixels down take off 10. The
    // fraction is cut, and a result of 0 sends no change.
    const int32_t dz = int32_t(float(int32_t(point->y) - mouse_previous_position_.y) * zoom_per_pixel_);
    if (dz != 0) {
        origin_set(origin_get_f(2) - dz, 2);
        origin_changed();
    }
    ve_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_right_up_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_HANDLED;
}

int32_t v3c_view_3d_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    // Dragging across the full width or height makes one full turn. A view 720 wide gives -0.5
    // degrees per pixel, so 10 pixels to the right turn axis 1 by -5.
    const int32_t width = v3c_width(bounds_);
    const int32_t height = v3c_height(bounds_);
    // A view without width or height (mid-resize) leaves the rotation as it is.
    turn_per_pixel_ = width > 0 ? -360.0f / float(width) : 0.0f;
    tilt_per_pixel_ = height > 0 ? -360.0f / float(height) : 0.0f;
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const gm_2d_point_type previous = mouse_previous_position_;
    // Sideways movement turns about axis 1 and vertical movement about axis 0. Both are stored
    // before the single notification below.
    if (point->x != previous.x)
        rotate_set(rotate_get_f(1) + float(int32_t(point->x) - previous.x) * turn_per_pixel_, 1);
    if (point->y != previous.y)
        rotate_set(rotate_get_f(0) + float(int32_t(point->y) - previous.y) * tilt_per_pixel_, 0);
    view_changed(nullptr, V3C_CHANGE_ROTATION);
    ve_view_class::mouse_move_f(point, modifiers, when);
    return VE_MOUSE_TRACK;
}

int32_t v3c_view_3d_class::mouse_mid_up_f(gm_2d_point_type*, int32_t, int32_t)
{
    return VE_MOUSE_HANDLED;
}

int32_t v3c_view_3d_class::mouse_wheel_move_f(gm_2d_point_type*, int32_t delta, int32_t)
{
    // The wheel has no press beforehand to set the scale, so it is worked out for each move.
    zoom_per_pixel_calc();
    const int32_t dz = int32_t(float(delta) * zoom_per_pixel_);
    if (dz != 0) {
        origin_set(origin_get_f(2) - dz, 2);
        origin_changed();
    }
    return VE_MOUSE_TRACK;
}
