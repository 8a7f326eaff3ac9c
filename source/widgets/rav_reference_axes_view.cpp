/*
 * Draws a small axes picture inside a placard. One matrix turns the three unit axes and the
 * reference axis, and the turned vectors are sorted by depth and drawn one over another, so
 * overlap is settled by drawing order alone. The setters just store state that the next draw
 * reads. Pixel measures come from geometry_calc, which has to run again after each change of
 * bounds_, because the drawing code reads the stored centre and radius and does not work them out
 * from the rectangle itself.
 */
#include "rav_reference_axes_view.h"

#include <cstring>

#include "clr_color.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "st_strings.h"

namespace {

const gm_color_type kWhite{65535, 65535, 65535, 65535};
const gm_color_type kBlack{0, 0, 0, 0};
const char* const kAxisLabel[3] = {"X", "Y", "Z"};
constexpr int16_t kTipDotRadius = 3;
constexpr int16_t kTitleSize = 9;
constexpr int16_t kTitleInset = 3;

// Every vector through the transform on the matrix stack.
void transformed(float (*m)[4], coord3* points, int32_t n)
{
    // The identity is loaded after the push so that whatever matrix was current does not mix into
    // the result, and the pop brings that matrix back. The points are overwritten in place, so
    // callers pass copies they can spare.
    mx_push();
    mx_identity();
    mx_multiply(m);
    mx_xform(points, n, points);
    mx_pop();
}

} // namespace

rav_reference_axes_view::rav_reference_axes_view(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right)
{
    bounds_ = gm_2d_rect_type{top, left, bottom, right};
    geometry_calc();
    init_view_item_e(parent, id, RAV_VIEW_KIND, top, left, bottom, right, 0, "XYZ");
    geometry_calc();
}

void rav_reference_axes_view::geometry_calc()
{
    height_ = int16_t(bounds_.bottom - bounds_.top);
    width_ = int16_t(bounds_.right - bounds_.left);
    // The shorter side decides, so a turned axis stays inside the bounds in any direction: sides
    // of 50 and 80 give a radius of 22, the fraction being cut off.
    radius_ = int16_t(0.45f * float(width_ < height_ ? width_ : height_));
    centre_x_ = int16_t(bounds_.left + width_ / 2);
    centre_y_ = int16_t(bounds_.top + height_ / 2);
}

void rav_reference_axes_view::resize()
{
    vic_view_item_class::resize();
    // Has to follow the base call, since it reads bounds_.
    geometry_calc();
}

void rav_reference_axes_view::title_set(const char* title)
{
    if (!title) title = "";
    // At most RAV_TITLE_SIZE - 1 bytes are kept, which leaves room for the terminating zero
    // written below.
    const int32_t n = st_utf8_prefix_length(title, RAV_TITLE_SIZE - 1);
    std::memcpy(title_, title, size_t(n));
    title_[n] = 0;
}

void rav_reference_axes_view::transform_set(quaternion* rotation)
{
    qt_to_mx(transform_, rotation);
}

void rav_reference_axes_view::transform_set(float (*matrix)[4])
{
    mx_copy(transform_, matrix);
}

void rav_reference_axes_view::draw()
{
    current_view_push_set();
    gm_2d_rect_type r = bounds_;
    gm_2d_rect_clear(&r);
    gm_2d_rect_type placard{bounds_.top, bounds_.left, int16_t(bounds_.bottom + 1), int16_t(bounds_.right + 1)};
    cl_placard_draw(&placard, 1);
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    gm_text_size_set(kTitleSize);
    gm_color_rgb_foreground_set(&title_colour_);
    gm_2d_move_to(int16_t(bounds_.left + kTitleInset), int16_t(bounds_.top + ascent + kTitleInset));
    gm_2d_str_draw(title_);
    draw_axes();
    // draw_axes can leave the thicker line of a cardinal axis set, so the line size and the colour
    // are put back before the view is popped.
    gm_line_size_set(1, 1);
    gm_color_type black = kBlack;
    gm_color_rgb_foreground_set(&black);
    current_view_pop();
    ven_view_enclosure_class::draw();
}

void rav_reference_axes_view::calculate_order(const coord3* vectors, int16_t* order)
{
    for (int16_t i = 0; i < 4; ++i) order[i] = i;
    // Three passes over neighbours are enough to sort four entries. With a reference axis equal to
    // z and no rotation the depths are 0, 0, 1, 1 and the order becomes 2, 3, 0, 1: the glyph is
    // painted right after the z axis it lies on.
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 3; ++i) {
            const float a = vectors[order[i]].z;
            const float b = vectors[order[i + 1]].z;
            // Farthest first; the reference axis goes after a cardinal axis at the same depth.
            const bool swap = a < b || (a == b && order[i] == 3);
            if (swap) {
                const int16_t t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
            }
        }
    }
}

void rav_reference_axes_view::draw_axes()
{
    coord3 v[4] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, reference_axis_};
    transformed(transform_, v, 4);
    int16_t order[4];
    calculate_order(v, order);
    for (int16_t k = 0; k < 4; ++k) {
        const int16_t i = order[k];
        // With a pure rotation a zero vector stays zero, so the default reference axis draws no
        // glyph.
        if (v[i].x == 0 && v[i].y == 0 && v[i].z == 0) continue;
        const coord3 s{v[i].x * radius_, v[i].y * radius_, v[i].z * radius_};
        if (i == 3) {
            gm_line_size_set(1, 1);
            draw_reference_axis(s);
        } else {
            gm_line_size_set(line_width_, line_width_);
            draw_cardinal_axis(s, i);
        }
    }
}

void rav_reference_axes_view::draw_cardinal_axis(const coord3& v, int16_t axis)
{
    const int16_t tip_x = int16_t(centre_x_ + v.x);
    // Screen y grows downward, hence the subtraction here and the addition for x.
    const int16_t tip_y = int16_t(centre_y_ - v.y);
    gm_color_type white = kWhite;
    // A positive z points away from the viewer, so the dot is painted before the line and the line
    // crosses it; otherwise the dot comes last and covers the line's end.
    if (v.z > 0) {
        gm_color_rgb_foreground_set(&white);
        gm_2d_circle_fill(tip_x, tip_y, kTipDotRadius);
    }
    gm_color_rgb_foreground_set(&axis_colours_[axis]);
    gm_2d_move_to(centre_x_, centre_y_);
    gm_2d_line_to(tip_x, tip_y);
    if (v.z <= 0) {
        gm_color_rgb_foreground_set(&white);
        gm_2d_circle_fill(tip_x, tip_y, kTipDotRadius);
    }
    gm_color_type black = kBlack;
    gm_color_rgb_foreground_set(&black);
    gm_2d_move_to(int16_t(centre_x_ + 0.8f * v.x), int16_t(centre_y_ - 0.8f * v.y));
    char label[2] = {kAxisLabel[axis][0], 0};
    gm_2d_str_draw(label);
}

void rav_reference_axes_view::draw_reference_axis(const coord3& v)
{
    const coord3 a = reference_axis_;
    const float s = a.x + a.y + a.z;
    // A corner of the glyph's square waist, in untransformed axes. For the axis (0, 0, 1) s is 1
    // and p is radius times (0.1, 0.1, 0.5): halfway along the axis, a tenth of the radius to each
    // side. The two equal coordinates then tell which way the axis runs, so the waist is a proper
    // square just for an axis along x, y or z.
    const coord3 p{radius_ * (0.4f * a.x + 0.1f * s), radius_ * (0.4f * a.y + 0.1f * s),
                   radius_ * (0.4f * a.z + 0.1f * s)};
    coord3 c[4];
    if (p.x == p.y) {  // along z
        c[0] = {p.x, p.y, p.z};
        c[1] = {-p.x, p.y, p.z};
        c[2] = {-p.x, -p.y, p.z};
        c[3] = {p.x, -p.y, p.z};
    } else if (p.x == p.z) {  // along y
        c[0] = {p.x, p.y, p.z};
        c[1] = {-p.x, p.y, p.z};
        c[2] = {-p.x, p.y, -p.z};
        c[3] = {p.x, p.y, -p.z};
    } else {  // along x
        c[0] = {p.x, p.y, p.z};
        c[1] = {p.x, -p.y, p.z};
        c[2] = {p.x, -p.y, -p.z};
        c[3] = {p.x, p.y, -p.z};
    }
    transformed(transform_, c, 4);
    gm_2d_point_type screen[4];
    // The point type holds y before x.
    for (int i = 0; i < 4; ++i) screen[i] = {int16_t(centre_y_ - c[i].y), int16_t(centre_x_ + c[i].x)};
    const int16_t tip_x = int16_t(centre_x_ + v.x);
    const int16_t tip_y = int16_t(centre_y_ - v.y);
    gm_color_rgb_foreground_set(&reference_axis_colour_);
    // Starting at the last corner lets the four lines below close the square.
    gm_2d_move_to(screen[3].x, screen[3].y);
    for (int i = 0; i < 4; ++i) gm_2d_line_to(screen[i].x, screen[i].y);
    // Joining each corner to both the centre and the tip makes the two points of the glyph.
    for (int i = 0; i < 4; ++i) {
        gm_2d_move_to(centre_x_, centre_y_);
        gm_2d_line_to(screen[i].x, screen[i].y);
        gm_2d_move_to(tip_x, tip_y);
        gm_2d_line_to(screen[i].x, screen[i].y);
    }
}
