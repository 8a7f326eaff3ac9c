/*
 * Draws a strip of three small figures showing the owner's skeleton from fixed directions, and
 * turns a click on one into a view change of the owner. The owner supplies everything drawn: its
 * 3D view side gives the rotations, its `orv_orthogonal_owner_intf` side the skeleton, pose, fit
 * and style. Drawing and clicking share the same cell geometry, and the cell index doubles as the
 * simple view number. Changes reported by the owner touch the strip.
 */
#include "orv_orthogonal_view.h"

#include <cmath>

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "sv3_simple_view_3d.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"
#include "vw_redraw_interrupt.h"

namespace {

constexpr double kOrvDegreesToRadians = 0.01745329252133956;
// The figure is drawn a little larger than its fit-to-view size.
constexpr float kOrvFigureScale = 1.2f;
// Added to the owner's drawing style: the strip's own small drawing.
constexpr int32_t kOrvStyleSmall = 0x100;

} // namespace

orv_orthogonal_view* orv_orthogonal_view::create_orthogonal_view_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                                   int16_t top, int16_t left, int16_t bottom,
                                                                   int16_t right, const char* title)
{
    auto* view = new orv_orthogonal_view;
    if (!view) return nullptr;
    if (view->init_view_item_e(parent, id, kind, top, left, bottom, right, 0, title)) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// A square strip counts as vertical.
bool orv_orthogonal_view::horizontal_get_f() const
{
    return (bounds_.right - bounds_.left) > (bounds_.bottom - bounds_.top);
}

int16_t orv_orthogonal_view::cell_get_f() const
{
    const int32_t length = horizontal_get_f() ? bounds_.right - bounds_.left : bounds_.bottom - bounds_.top;
    // The division may leave one or two pixels at the far end that belong to no cell.
    return int16_t(length / 3);
}

int16_t orv_orthogonal_view::cell_index_get_f(const gm_2d_point_type* point) const
{
    const int16_t cell = cell_get_f();
    // A strip shorter than three pixels has cells of size 0, which would divide by zero below.
    if (cell < 1) return -1;
    const int32_t offset = horizontal_get_f() ? point->x - bounds_.left : point->y - bounds_.top;
    // With a length of 100 the cells are 33 long, so offset 99 gives index 3, in the leftover
    // pixel, and is rejected.
    const int32_t index = offset / cell;
    return (index >= 0 && index < 3) ? int16_t(index) : -1;
}

void orv_orthogonal_view::draw()
{
    auto* owner_3d = dynamic_cast<v3c_view_3d_class*>(owner_item_get_f());
    auto* owner = dynamic_cast<orv_orthogonal_owner_intf*>(owner_item_get_f());
    if (!owner_3d || !owner) return;
    void* skeleton = owner->orthogonal_skeleton_get_f();
    uq_quaternion* pose = owner->orthogonal_pose_get_f();
    if (!skeleton || !pose) return;
    const float fit = owner->orthogonal_fit_get_f();
    const float lx = owner_3d->last_rotate_get_f(0);
    const float ly = owner_3d->last_rotate_get_f(1);
    // The simple view that the owner's present rotation corresponds to; its cell is treated
    // differently below.
    const int16_t current = sv3_simple_view_3d_degrees_to_view(owner_3d->rotate_get_f(0), owner_3d->rotate_get_f(1), 0);
    const int16_t cell = cell_get_f();
    if (cell < 1) return;
    const bool horizontal = horizontal_get_f();
    const int32_t h = bounds_.bottom - bounds_.top;
    const int32_t w = bounds_.right - bounds_.left;

    // Every early return lies above this point, so the push is always matched by the pop at the
    // end.
    current_view_push_set();
    gm_2d_rect_type all = bounds_;
    gm_2d_rect_clear(&all);
    gm_2d_rect_type r = bounds_;
    ++r.bottom;
    ++r.right;
    for (int16_t k = 0; k < 3; ++k) {
        if (horizontal) {
            r.right = int16_t(r.left + cell);
            // Starting one pixel early makes neighbouring frames overlap in a shared dividing
            // line. With cells of 33 from 0, they span -1 to 33 and 32 to 66. The next cell starts
            // from `r.right`, so the shift does not add up.
            r.left = int16_t(r.left - 1);
            gm_2d_rect_frame(&r);
            r.left = r.right;
        } else {
            r.bottom = int16_t(r.top + cell);
            r.top = int16_t(r.top - 1);
            gm_2d_rect_frame(&r);
            r.top = r.bottom;
        }
    }

    gm_3d_point_type saved_origin;
    gm_3d_view_origin_point_get(&saved_origin);
    gm_3d_scale_z_set(1);
    gm_3d_scale_x_y_set(1);
    gm_text_size_set(9);
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    gm_color_foreground_set(1);
    for (int16_t k = 0; k < 3; ++k) {
        // Leaves the loop instead of returning, so that the view origin is still restored and the
        // view popped.
        if (vw_view_window_interupt_redraw()) break;
        int16_t label = k;
        float ax = 0.0f, ay = 0.0f, az = 0.0f;
        // The owner already shows this view, so its cell offers the owner's last rotation under
        // the free label instead.
        if (k == current) {
            label = ORV_LABEL_FREE;
            ax = lx;
            ay = ly;
        } else {
            sv3_simple_view_3d_to_degrees(k, &ax, &ay, &az);
        }
        const double cell_height = horizontal ? h : cell;
        // Moves the figure's origin with the tilt about X. In a cell 100 high, 0 degrees puts it
        // at 97 below the top, 90 degrees near the middle and 180 degrees 3 above the top.
        const double d = std::fabs((std::cos(double(ax) * kOrvDegreesToRadians) + 1.0) / 2.0 * cell_height);
        const int32_t cell_top = horizontal ? bounds_.top : bounds_.top + k * cell;
        const int32_t y = int32_t(cell_top + d - 3);
        int32_t x, z;
        int16_t pen_h, pen_v;
        if (horizontal) {
            x = bounds_.left + k * cell + cell / 2;
            z = owner->orthogonal_origin_z_get_f(int16_t(h));
            pen_h = int16_t(bounds_.left + k * cell + 3);
            pen_v = int16_t(bounds_.top + ascent + 3);
        } else {
            x = bounds_.left + w / 2;
            z = owner->orthogonal_origin_z_get_f(cell);
            pen_h = int16_t(bounds_.left + 3);
            pen_v = int16_t(bounds_.top + k * cell + ascent + 5);
        }
        char name[256];
        sv3_simple_view_3d_name_get_e(label, name);
        gm_2d_move_to(pen_h, pen_v);
        gm_2d_str_draw(name);
        gm_3d_view_origin_set(x, y, z);
        // The push and pop around each figure keep its rotation from carrying over into the next
        // cell.
        um_push();
        um_rotate(ax, 0);
        um_rotate(ay, 1);
        owner->orthogonal_skeleton_draw(pose, fit * kOrvFigureScale, owner->orthogonal_drawing_style_get_f() | kOrvStyleSmall);
        // Drawing the skeleton may change the colour, and the next cell's name is drawn before
        // anything else sets it.
        gm_color_foreground_set(1);
        um_pop();
    }
    gm_3d_view_origin_point_set(&saved_origin);
    gm_color_foreground_set(1);
    current_view_pop();
}

uint8_t orv_orthogonal_view::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    const int16_t index = cell_index_get_f(point);
    if (index < 0) return 0;
    auto* owner_3d = dynamic_cast<v3c_view_3d_class*>(owner_item_get_f());
    // Cell numbers are passed on unchanged because `draw` uses the same numbers for its simple
    // views. The commands are then updated to suit the new view.
    if (owner_3d) owner_3d->simple_view_change(index);
    cm_commands_enable_handle();
    return 1;
}

void orv_orthogonal_view::view_set()
{
    // Starts from an unrotated matrix, so the figures turn only by their own cell's angles.
    um_identity();
    vic_view_item_class::view_set();
}

void orv_orthogonal_view::view_push()
{
    vic_view_item_class::view_push();
    um_push();
}

void orv_orthogonal_view::view_pop()
{
    // Undoes `view_push` in reverse order: the matrix first, then the base view.
    um_pop();
    vic_view_item_class::view_pop();
}

void orv_orthogonal_view::owner_items_view_changed(int32_t what)
{
    // Other kinds of view change are ignored, whereas a contents change of any kind touches the
    // strip.
    if (what == 0) touch(nullptr);
}

void orv_orthogonal_view::owner_items_contents_changed(int32_t)
{
    touch(nullptr);
}
