// The 3D view: the item base of every view that shows a 3D scene (render and
// animation views, skeleton views, stage views). It owns the simplest camera there is:
// a tilt and a turn in degrees, a 2D offset of the scene's origin inside the view and a
// depth that scales the projection (the zoom). It maps keys, buttons and the wheel onto
// that camera, fits the contents into the view, switches between the simple views while
// remembering the user's free rotation, installs the camera into the 3D projection and
// the fixed-point matrix stack whenever it becomes current, and tells its attached
// controls what kind of change happened.
//
// Buttons: a plain drag pans, the right button (a Command-click) zooms, the middle
// button (an Option-click) turns. One wheel unit is one notch of the wheel (the window
// layer's 120 eighths of a degree); a unit changes the depth as much as one pixel of a
// right-button drag does.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

// The last argument of a 3D view's view_changed: what changed.
enum : int32_t {
    V3C_CHANGE_ROTATION = 0,
    V3C_CHANGE_DEPTH = 1,
    V3C_CHANGE_PAN = 2,
};

// The kind the render, animation and stage views pass.
constexpr int16_t V3C_VIEW_3D_KIND = 1000;
// The item id of the zoom bar whose range, when attached, is the depth range.
constexpr int16_t V3C_ZOOM_BAR_ID = 10;
// The item kind of the zoom bar; a control of this kind gives the depth range too.
constexpr int16_t V3C_ZOOM_BAR_ITEM_KIND = 10;
constexpr int32_t V3C_DEPTH_INITIAL = 5000;
constexpr int32_t V3C_DEPTH_MIN_INITIAL = 5000;
constexpr int32_t V3C_DEPTH_MAX_INITIAL = 32000;
// The saved vertical scroll minimum before the first depth change saved the ranges.
constexpr int32_t V3C_SCROLL_NOT_SAVED = 10000000;

class v3c_view_3d_class : public vic_view_item_class {
public:
    // Initialises the item (user data 0) and the camera: depth 5000 within 5000..32000,
    // origin axis 0 at half the item's width, axis 1 at 0, no rotation. Whether an
    // error is pending; the caller then disposes the view.
    bool init_view_3d(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom,
                      int16_t right, const char* title);

    // ---- overrides ----
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void view_set() override;
    void view_pop() override;
    void view_push() override;
    void current_view_push_set() override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_wheel_move_f(gm_2d_point_type* point, int32_t delta, int32_t unused) override;
    // Redraws, then tells the attached controls and the parent (kind: V3C_CHANGE_*).
    void view_changed(ve_view_class* originator, int32_t kind) override;

    // ---- operations this class adds ----
    // Installs the origin into the 3D projection.
    virtual void view_origin_set();
    virtual float rotate_get_f(int16_t axis);
    // Stores an angle; one above 360 or below 0 is reduced by whole turns keeping its
    // sign (370 gives 10, -450 gives -90; 360 and -90 stay).
    virtual void rotate_set(float degrees, int16_t axis);
    virtual void rotate_changed(ve_view_class* originator);
    virtual void rotate_track_begin(vic_view_item_class* control, int16_t axis);
    virtual void rotate_track_do(vic_view_item_class* control, float degrees, int16_t axis);
    virtual void rotate_track_end(vic_view_item_class* control, float degrees, int16_t axis);
    // Stores an origin coordinate; the depth (axis 2) is kept within its limits.
    virtual void origin_set(int32_t value, int16_t axis);
    virtual int32_t origin_get_f(int16_t axis);
    // Rescales the scroll ranges to the depth and notifies a depth change.
    virtual void origin_changed();
    virtual void origin_track_begin(vic_view_item_class* control, int16_t axis);
    virtual void origin_track_do(vic_view_item_class* control, int32_t value, int16_t axis);
    virtual void origin_track_end(vic_view_item_class* control, int32_t value, int16_t axis);
    // The rotation (turn about Y, then tilt about X, for row vectors) in fixed point.
    virtual void view_matrix_get(int16_t matrix[4][4]);
    // Moves the scene by scrolling or, without scroll information, by the origin.
    virtual void pan(int32_t dx, int32_t dy);
    virtual float zoom_ratio_get_f();
    virtual int32_t origin_offset_get_f(int16_t axis);
    // Fits the contents that contents_bounds_get_f reports into the view; 1 when done.
    virtual uint8_t zoom_to_fit_f(uint8_t mode);
    // Where the drawn contents lie on the screen; 0 when there are none.
    virtual uint8_t contents_bounds_get_f(uint8_t mode, gm_2d_rect_type* rect);

    // ---- non-virtual ----
    void last_rotate_set(float degrees, int16_t axis);
    float last_rotate_get_f(int16_t axis) const;
    // The depth limits, taken from an attached zoom bar (item id 10) when there is one.
    int32_t min_zoom_get_f();
    int32_t max_zoom_get_f();
    // The simple view that the rotation matches, 6 for a free rotation.
    int16_t simple_view_get_f();
    // Turns to a simple view; asking for the one shown returns to the free rotation
    // remembered when the user left it.
    void simple_view_change(int16_t view);
    float zoom_to_fit_ratio_get_f() const { return zoom_to_fit_ratio_; }

    // Test readers of the per-pixel factors of the last press.
    float zoom_per_pixel_get_f() const { return zoom_per_pixel_; }
    float turn_per_pixel_get_f() const { return turn_per_pixel_; }
    float tilt_per_pixel_get_f() const { return tilt_per_pixel_; }

protected:
    // The attached zoom bar, null when none.
    vic_view_item_class* zoom_bar_get_f() const;
    // The depth range per pixel of the view's height; 0 for a view without height.
    void zoom_per_pixel_calc();

    float rotation_[3];
    float last_rotation_[3];
    int32_t origin_[3];
    float zoom_per_pixel_;
    int32_t max_depth_;
    int32_t min_depth_;
    float turn_per_pixel_;
    float tilt_per_pixel_;
    float zoom_to_fit_ratio_;
    int32_t saved_scroll_v_min_;
    int32_t saved_scroll_v_max_;
    int32_t saved_scroll_h_min_;
    int32_t saved_scroll_h_max_;
};
