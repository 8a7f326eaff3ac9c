/*
 * Turns small colour indexes into colours, sets them in the current port, and draws control parts
 * and arrows. A lookup goes through kClrTable: the theme's brush or text colour is tried first
 * when the appearance version is above 0, then the table's fixed grey, then a default. Many
 * drawing routines fill a background, put a two-tone border over it and frame the result, with a
 * flatter look at 255 colours or fewer. Drawing changes the port's colours, so callers cannot
 * count on the ones they had set.
 */
#include "clr_color.h"

#include <cstring>
#include <vector>

#include "en_environment.h"
#include "gm_2d.h"
#include "pl_controls.h"
#include "pl_graphics.h"

namespace {

// One row per index. A brush counts as present when it is not 0, so the negative -3 is a real
// brush; grey is 32 bits wide so that -1 fits beside the whole 16-bit range.
struct clr_entry_type {
    int16_t index;
    int16_t brush;      // 0: none
    int16_t text;       // 0: none
    int32_t grey;       // -1: none
};

// Browser and stage windows (27, 28) take the dialog brushes of 25 and 26.
const clr_entry_type kClrTable[] = {
    {5, 1, 0, 52438},   {9, 0, 9, 0},       {10, 0, 0, 0},      {11, 0, 0, 26214},
    {13, -3, 0, -1},    {14, -3, 0, -1},    {15, 1, 0, 52438},  {19, 0, 10, 26214},
    {25, 1, 0, 52438},  {26, 2, 0, 52438},  {27, 1, 0, 52438},  {28, 2, 0, 52438},
    {29, 10, 0, -1},    {30, 9, 0, -1},
};

const clr_entry_type* clr_entry(int16_t index)
{
    for (const clr_entry_type& e : kClrTable)
        if (e.index == index) return &e;
    return nullptr;
}

gm_color_type clr_grey(uint16_t value)
{
    return gm_color_type{value, value, value, 0};
}

gm_color_type clr_of(const pl::Rgb& c)
{
    return gm_color_type{c.red, c.green, c.blue, 0};
}

bool clr_appearance_f()
{
    return en_appearance_version > 0;
}

pl::Rgb16 pl_of(const gm_color_type& c)
{
    return pl::Rgb16{c.red, c.green, c.blue};
}

pl::Rect pl_of(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

} // namespace

// Writes the colour even on failure: black, which clr_text_color_set relies on when a row has no
// grey or there is no row.
bool clr_color_get_f(int16_t index, gm_color_type* color)
{
    const clr_entry_type* e = clr_entry(index);
    if (!e || e->grey < 0) {
        *color = clr_grey(0);
        return false;
    }
    *color = clr_grey(uint16_t(e->grey));
    return true;
}

// Tries the theme brush, then the fixed grey, then white with false. Index 5 without a theme gives
// 52438; index 29, which has no grey, gives white.
bool clr_window_background_get_f(int16_t index, gm_color_type* color)
{
    const clr_entry_type* e = clr_entry(index);
    pl::Rgb brush;
    if (clr_appearance_f() && e && e->brush != 0 && pl::theme_brush_color(e->brush, &brush)) {
        *color = clr_of(brush);
        // A control background that came out as the dark blue-grey of some themes is
        // made an even grey.
        if (index == 15 && color->red <= 0x2FFF && color->green == 0x3000 && color->blue == 0x3000)
            *color = clr_grey(0x3000);
        return true;
    }
    if (clr_color_get_f(index, color)) return true;
    *color = clr_grey(65535);
    return false;
}

void clr_window_background_set(int16_t index)
{
    gm_color_type color;
    const clr_entry_type* e = clr_entry(index);
    const bool brush = clr_appearance_f() && e && e->brush != 0;
    // With the theme on, a row with a brush sets the colour even if the lookup answered false, in
    // which case it is white, and flags the pattern as changed. An index with neither a usable
    // brush nor a grey reaches the plain background below.
    if (clr_window_background_get_f(index, &color) || brush) {
        gm_color_rgb_background_set(&color);
        if (brush) gm_background_pattern_changed = 1;
        return;
    }
    gm_color_background_set(0);
}

void clr_foreground_color_set(int16_t index)
{
    gm_color_type color;
    if (clr_color_get_f(index, &color)) gm_color_rgb_foreground_set(&color);
    else gm_color_foreground_set(1);
}

void clr_text_color_set(int16_t index)
{
    const clr_entry_type* e = clr_entry(index);
    pl::Rgb text;
    // When the theme is off or cannot supply a text colour, the fixed grey serves: index 19 then
    // becomes 26214.
    if (clr_appearance_f() && e && e->text != 0 && pl::theme_text_color(e->text, &text)) {
        gm_color_type color = clr_of(text);
        gm_color_rgb_foreground_set(&color);
        gm_background_pattern_changed = 1;
        return;
    }
    gm_color_type color;
    clr_color_get_f(index, &color);  // black when there is none
    gm_color_rgb_foreground_set(&color);
}

// ---------------------------------------------------------------------------------
// Control drawing

bool cl_controls_3d_f()
{
    return gm_colors_available_current_get_f() > 255;
}

void cl_control_back_color_get(gm_color_type* color)
{
    clr_color_get_f(15, color);
}

void cl_control_background_rect_fill(gm_2d_rect_type* rect)
{
    clr_window_background_set(15);
    pl::erase_rect(pl_of(*rect));
}

void cl_shadow_rect_border_draw(gm_2d_rect_type* rect, gm_color_type* top_left, gm_color_type* bottom_right)
{
    // The first colour goes up the left side and along the top, the second down the right and back
    // along the bottom. The pen is not moved between them, so the second stroke starts where the
    // first ended. Right and bottom lie just outside the rectangle, hence the - 1.
    gm_color_rgb_foreground_set(top_left);
    pl::move_to(rect->left, int16_t(rect->bottom - 1));
    pl::line_to(rect->left, rect->top);
    pl::line_to(int16_t(rect->right - 1), rect->top);
    gm_color_rgb_foreground_set(bottom_right);
    pl::line_to(int16_t(rect->right - 1), int16_t(rect->bottom - 1));
    pl::line_to(rect->left, int16_t(rect->bottom - 1));
}

void cl_shadow_rect_draw(gm_2d_rect_type* rect, gm_color_type* top_left, gm_color_type* bottom_right,
                         gm_color_type*)
{
    cl_control_background_rect_fill(rect);
    cl_shadow_rect_border_draw(rect, top_left, bottom_right);
}

namespace {

// Paints an element of the fixed look into the rectangle of the current drawing target.
void cl_theme_element_draw(int16_t element, const gm_2d_rect_type& rect, int16_t state)
{
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    pl::PixelBuffer buffer{pixels.data(), width, height, width * 4};
    if (!pl::theme_element_paint(element, state, buffer)) return;
    pl::PixMap source;
    source.base_address = pixels.data();
    // Four bytes a pixel, so 100 pixels make a row of 400 bytes, with row_bytes_flag or-ed in.
    source.row_bytes = int16_t((width * 4) | pl::row_bytes_flag);
    source.bounds = pl::Rect{0, 0, int16_t(height), int16_t(width)};
    source.pixel_format = pl::pixel_format_bgra;
    // Must run while pixels is alive, since source only points into it.
    pl::copy_bits(source, source.bounds, pl_of(rect), pl::mode_src_copy, nullptr);
}

} // namespace

void cl_placard_draw_mac(gm_2d_rect_type* rect, int16_t state)
{
    if (clr_appearance_f()) cl_theme_element_draw(pl::theme_window_header, *rect, state);
}

void cl_list_header_draw(gm_2d_rect_type* rect, int16_t state)
{
    cl_theme_element_draw(pl::theme_list_header, *rect, state);
    // The drawing state back to its normal: black on white, a plain pen.
    gm_color_foreground_set(1);
    gm_color_background_set(0);
    pl::pen_normal();
}

void cl_list_background_draw(gm_2d_rect_type*, int16_t)
{
    // A list's background is the list's own to draw; the look adds nothing behind it.
}

void cl_button_rect_draw(gm_2d_rect_type* rect, int16_t state)
{
    cl_theme_element_draw(pl::theme_bevel_button, *rect, state);
}

void cl_placard_draw(gm_2d_rect_type* rect, int16_t state)
{
    if (clr_appearance_f()) {
        cl_placard_draw_mac(rect, state);
        return;
    }
    // The inset leaves the outermost pixel for the black frame drawn last. State 2 swaps light and
    // dark, which makes the placard look sunken instead of raised.
    gm_2d_rect_type inner = *rect;
    gm_2d_rect_inset(&inner, 1, 1);
    gm_color_type light = clr_grey(61166), dark = clr_grey(35845);
    cl_control_background_rect_fill(&inner);
    if (state == 2) cl_shadow_rect_border_draw(&inner, &dark, &light);
    else cl_shadow_rect_border_draw(&inner, &light, &dark);
    gm_color_type black = clr_grey(0);
    gm_color_rgb_foreground_set(&black);
    pl::frame_rect(pl_of(*rect));
}

// Leaves the foreground black, whichever branch ran, and wipes whatever was in the rectangle, so
// an arrow has to be drawn after it.
void cl_arrow_rect_draw(gm_2d_rect_type* rect)
{
    if (cl_controls_3d_f()) {
        gm_2d_rect_type inner = *rect;
        gm_2d_rect_inset(&inner, 1, 1);
        gm_color_type white = clr_grey(65535), grey = clr_grey(21845);
        cl_shadow_rect_draw(&inner, &white, &grey, nullptr);
    } else {
        pl::erase_rect(pl_of(*rect));
    }
    gm_color_type black = clr_grey(0);
    gm_color_rgb_foreground_set(&black);
    pl::frame_rect(pl_of(*rect));
}

void cl_arrow_rect_hilite(gm_2d_rect_type* rect, uint8_t pressed)
{
    if (!cl_controls_3d_f()) return;
    gm_2d_rect_type inner = *rect;
    gm_2d_rect_inset(&inner, 1, 1);
    gm_color_type white = clr_grey(65535), grey = clr_grey(21845);
    if (pressed) cl_shadow_rect_border_draw(&inner, &grey, &white);
    else cl_shadow_rect_border_draw(&inner, &white, &grey);
    gm_color_type black = clr_grey(0);
    gm_color_rgb_foreground_set(&black);
}

void cl_control_thumb_background_rect_fill(gm_2d_rect_type* rect)
{
    gm_color_type grey = clr_grey(21845);
    gm_color_rgb_foreground_set(&grey);
    gm_pattern_and_line_style_set(23);
    pl::paint_rect(pl_of(*rect));
    // Style 1 and black are set after the fill, so that later drawing does not inherit this
    // pattern or grey.
    gm_pattern_and_line_style_set(1);
    gm_color_type black = clr_grey(0);
    gm_color_rgb_foreground_set(&black);
}

void cl_draw_thumb_rect_draw(gm_2d_rect_type* rect, uint8_t grip)
{
    gm_color_type black = clr_grey(0);
    if (!cl_controls_3d_f()) {
        pl::erase_rect(pl_of(*rect));
        gm_color_rgb_foreground_set(&black);
        pl::frame_rect(pl_of(*rect));
        return;
    }
    gm_color_type light, dark, line = clr_grey(20000);
    cl_control_color_get_f(13, &light);
    cl_control_color_get_f(14, &dark);
    const bool vertical = (rect->right - rect->left) < (rect->bottom - rect->top);
    // One pixel is given up at the top, or at the left of a horizontal thumb, for the separating
    // line drawn in the grey 20000.
    gm_2d_rect_type r = *rect;
    if (vertical) r.top = int16_t(r.top + 1);
    else r.left = int16_t(r.left + 1);
    cl_shadow_rect_draw(&r, &light, &dark, nullptr);
    gm_color_rgb_foreground_set(&line);
    pl::move_to(rect->left, rect->top);
    if (vertical) pl::line_to(int16_t(rect->right - 1), rect->top);
    else pl::line_to(rect->left, int16_t(rect->bottom - 1));
    if (grip) {
        bool use_light = true;
        if (vertical) {
            // Grip lines alternate light and dark and stay clear of the border: a thumb from 0 to
            // 10 gets rows 3 to 7, and one 5 pixels long gets none.
            for (int16_t y = int16_t(rect->top + 3); y < rect->bottom - 2; ++y, use_light = !use_light) {
                gm_color_rgb_foreground_set(use_light ? &light : &dark);
                pl::move_to(int16_t(rect->left + 2), y);
                pl::line_to(int16_t(rect->right - 3), y);
            }
        } else {
            for (int16_t x = int16_t(rect->left + 3); x < rect->right - 2; ++x, use_light = !use_light) {
                gm_color_rgb_foreground_set(use_light ? &light : &dark);
                pl::move_to(x, int16_t(rect->top + 2));
                pl::line_to(x, int16_t(rect->bottom - 3));
            }
        }
    }
    gm_color_rgb_foreground_set(&black);
}

// Parts other than 13 and 14 get a middle grey, so the answer is always true.
bool cl_control_color_get_f(int16_t part, gm_color_type* color)
{
    // The fixed palette carries no accent table: the fixed greys serve.
    switch (part) {
    case 13: *color = clr_grey(0xCCCC); break;
    case 14: *color = clr_grey(0x4444); break;
    default: *color = clr_grey(0x8888); break;
    }
    return true;
}

bool cl_control_color_tinge_get_f(gm_color_type* light, gm_color_type* dark)
{
    cl_control_color_get_f(13, light);
    cl_control_color_get_f(14, dark);
    return true;
}

bool cl_color_table_lookup_f(const char* table, int16_t part, gm_color_type* color)
{
    if (!table) return false;
    int16_t count;
    std::memcpy(&count, table, 2);
    // The leading number is the last entry's index, hence <=: 0 still means one entry and -1 none.
    // Each entry is a part number and three 16-bit channels, so entry 2 starts at byte 18. The
    // memcpy calls avoid any alignment demand on the table. Without a match, color is left
    // untouched.
    for (int32_t i = 0; i <= count; ++i) {
        const char* entry = table + 2 + i * 8;
        int16_t value;
        std::memcpy(&value, entry, 2);
        if (value != part) continue;
        uint16_t rgb[3];
        std::memcpy(rgb, entry + 2, 6);
        *color = gm_color_type{rgb[0], rgb[1], rgb[2], 0};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------
// Arrows

void ar_arrow_points_get(const gm_2d_rect_type* rect, uint8_t vertical, uint8_t toward_start,
                         gm_2d_point_type points[4])
{
    const int32_t width = rect->right - rect->left, height = rect->bottom - rect->top;
    // The shape lives on a 16-unit grid scaled by the shorter side, so it keeps its proportions in
    // a long rectangle.
    const int32_t s = width < height ? width : height;
    const int32_t e = toward_start ? 0 : 1;
    static const int32_t kTemplate[3][2] = {{-5, 0}, {0, -5}, {0, 5}};  // (v, h)
    for (int i = 0; i < 3; ++i) {
        const int32_t v = kTemplate[i][0], h = kTemplate[i][1];
        int32_t vp, hp;
        if (vertical) {
            hp = 7 - h;
            vp = v + 8 + e;
        } else {
            hp = v + 7 - e;
            vp = 8 - h;
        }
        // A start arrow is measured from the top left, an end arrow from the bottom right, so in a
        // long half each sits at its outer end. In a 16 by 16 rectangle at 0, 0 the vertical start
        // arrow has its tip at x 7, y 3 and its base on y 8; the end arrow has them at x 7, y 12
        // and on y 7.
        if (toward_start) {
            points[i].y = int16_t(rect->top + vp * s / 16);
            points[i].x = int16_t(rect->left + hp * s / 16);
        } else {
            points[i].y = int16_t(rect->bottom - vp * s / 16);
            points[i].x = int16_t(rect->right - hp * s / 16 - 2);
        }
    }
    points[3] = points[0];
}

namespace {

// Fills before framing so that the outline stays on top, and leaves the foreground black. A colour
// whose flag is off is not used.
void ar_polygon_paint(const gm_2d_point_type* points, int16_t count, bool fill, bool frame,
                      const gm_color_type& fill_color, const gm_color_type& frame_color)
{
    std::vector<pl::Point> poly;
    for (int16_t i = 0; i < count; ++i) poly.push_back(pl::Point{points[i].y, points[i].x});
    if (fill) {
        pl::fore_color_set(pl_of(fill_color));
        pl::paint_poly(poly);
    }
    if (frame) {
        pl::fore_color_set(pl_of(frame_color));
        pl::frame_poly(poly);
    }
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
}

} // namespace

void ar_arrow_draw(gm_2d_rect_type* rect, uint8_t vertical, uint8_t toward_start, uint8_t pressed)
{
    gm_2d_point_type points[4];
    ar_arrow_points_get(rect, vertical, toward_start, points);
    const gm_color_type black = clr_grey(0);
    if (pressed) {
        ar_polygon_paint(points, 4, true, false, black, black);
        return;
    }
    gm_color_type light, dark;
    if (cl_controls_3d_f() && cl_control_color_tinge_get_f(&light, &dark)) {
        ar_polygon_paint(points, 4, true, true, light, dark);
        return;
    }
    // Few colours: a grey arrow with a black outline.
    ar_polygon_paint(points, 4, true, true, clr_grey(0x8888), black);
}

// Places the caller's points on a 16-unit grid, scaling both axes by the width alone and measuring
// from the top left. Direction 0 mirrors the shape: in a 16-wide rectangle at 0, 0 with vertical
// set, the point y -5, x 0 lands on y 3 for a non-zero direction and on y 12 for 0.
void ar_polygon_draw(const gm_2d_point_type* points, int16_t count, gm_2d_rect_type* rect, uint8_t vertical,
                     int16_t direction, uint8_t filled)
{
    // Also keeps out.front() below from being called on an empty list.
    if (count <= 0) return;
    const int32_t s = rect->right - rect->left;
    const int32_t k = direction != 0 ? 1 : -1, e = direction != 0 ? 0 : 1;
    std::vector<gm_2d_point_type> out;
    for (int16_t i = 0; i < count; ++i) {
        const int32_t v = points[i].y, h = points[i].x;
        int32_t vp, hp;
        if (vertical) {
            hp = 7 - k * h;
            vp = k * v + 8 - e;
        } else {
            hp = k * v + 7 + e;
            vp = 7 - k * h;
        }
        out.push_back(gm_2d_point_type{int16_t(rect->top + vp * s / 16), int16_t(rect->left + hp * s / 16)});
    }
    out.push_back(out.front());
    const gm_color_type black = clr_grey(0);
    gm_color_type fore = black;
    ar_polygon_paint(out.data(), int16_t(out.size()), filled != 0, true, fore, black);
}
