// The stage floor drawn in 2D: in perspective under a view's rotation through the
// fixed-point projection, and flat from above as a preview.
#include <algorithm>
#include <cmath>

#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "os_off_screen.h"
#include "sf_stage_floor.h"
#include "em_error_mgr.h"

// Shared by the perspective functions: sf_stage_floor_point_transform reads it, so
// sf_view_rotation_set must run before any point is transformed. Both sf_stage_floor_draw_2 and
// sf_stage_floor_screen_polygon_get_f overwrite it with their own view.
SF_VIEW_ROTATION_TYPE sf_view_rotation;

namespace {

// Pattern list entries: 1 solid, 4 the grey of the centre mark and front edge, 21 the
// floor on a two-colour screen.
constexpr int16_t kPatternSolid = 1;
constexpr int16_t kPatternGrey = 4;
constexpr int16_t kPatternFloorMono = 21;
// The flat drawing's larger side spans this many drawing units (twice 2000).
constexpr double kFlatSpan = 4000.0;

SF_STAGE_FLOOR_TYPE* fields(DT_DATA_HEADER_TYPE_STRUCT** floor)
{
    if (!floor || !*floor || (*floor)->size < int32_t(sizeof(SF_STAGE_FLOOR_TYPE))) return nullptr;
    return reinterpret_cast<SF_STAGE_FLOOR_TYPE*>(*floor);
}

// Multiplies two fractions with 14 fractional bits: 16384 times 8192, shifted down, is 8192, or
// 1.0 times 0.5. The product is formed in 32 bits, and factors between -16384 and 16384 give a
// result within the same range.
int16_t product(int16_t a, int16_t b) { return int16_t((int32_t(a) * int32_t(b)) >> 14); }

bool two_colour_screen() { return gm_colors_available_current_get_f() == 2; }

bool all_components(const GM_COLOR_TYPE& c, uint16_t v) { return c.red == v && c.green == v && c.blue == v; }

// Holds the value at the 16-bit limits: 40000 becomes 32767, where a plain cast would wrap to
// -25536.
int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}   // namespace

void sf_view_rotation_set(int16_t cos_x, int16_t sin_x, int16_t cos_y, int16_t sin_y)
{
    SF_VIEW_ROTATION_TYPE& r = sf_view_rotation;
    // The tilt's cosine and sine are stored negated, and the products below are built from the
    // stored values, so they carry the sign too. The four single values must therefore be set
    // before the products.
    r.cos_x = int16_t(-cos_x);
    r.sin_x = int16_t(-sin_x);
    r.cos_y = cos_y;
    r.sin_y = sin_y;
    r.sin_x_sin_y = product(r.sin_x, r.sin_y);
    r.sin_x_cos_y = product(r.sin_x, r.cos_y);
    r.cos_x_sin_y = product(r.cos_x, r.sin_y);
    r.cos_x_cos_y = product(r.cos_x, r.cos_y);
}

SF_FLOOR_GRID_TYPE sf_floor_grid_get(const SF_STAGE_FLOOR_TYPE* floor, int32_t cw, int32_t cd)
{
    SF_FLOOR_GRID_TYPE g{};
    const int32_t across = floor->patterns_across, back = floor->patterns_back;
    g.cell_width = cw;
    g.cell_depth = cd;
    // first and last number the grid lines, so last - first is the cell count. An even count of 8
    // runs from -4 to 4 about origin 0. An odd count of 5 runs from -2 to 3, and the half-cell
    // shift centres it: with cells of 100 the lines go from -50 - 200 = -250 to -50 + 300 = 250.
    g.origin_x = (across % 2) ? -cw / 2 : 0;
    g.origin_z = (back % 2) ? -cd / 2 : 0;
    g.first_i = -(across / 2);
    g.last_i = across - across / 2;
    g.first_j = -(back / 2);
    g.last_j = back - back / 2;
    return g;
}

void sf_stage_floor_point_transform(int16_t x, int16_t z, gm_2d_point_type* out)
{
    const SF_VIEW_ROTATION_TYPE& r = sf_view_rotation;
    gm_3d_point_type p;
    // The floor lies at height 0, so x and z are enough to rotate a point. With both cosines at
    // 16384 and both sines at 0, the point (100, 50) becomes x 100, y 0, z -50, the minus coming
    // from the negated tilt. Sums of 16-bit inputs and factors up to 16384 fit in 32 bits.
    p.x = (int32_t(x) * r.cos_y + int32_t(z) * r.sin_y) >> 14;
    p.y = (int32_t(x) * r.sin_x_sin_y - int32_t(z) * r.sin_x_cos_y) >> 14;
    p.z = (int32_t(z) * r.cos_x_cos_y - int32_t(x) * r.cos_x_sin_y) >> 14;
    gm_3d_project_one(out, &p);
}

void sf_stage_floor_polygon_transform(int16_t x1, int16_t z1, int16_t x2, int16_t z2,
                                      gm_2d_polygon_type** polygon)
{
    gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
    // The corners go round the rectangle in order, and the fifth point repeats the first to close
    // it. The polygon must therefore have been created with at least five points.
    sf_stage_floor_point_transform(x1, z1, &p[0]);
    sf_stage_floor_point_transform(x2, z1, &p[1]);
    sf_stage_floor_point_transform(x2, z2, &p[2]);
    sf_stage_floor_point_transform(x1, z2, &p[3]);
    p[4] = p[0];
}

namespace {

SF_FLOOR_GRID_TYPE perspective_grid(const SF_STAGE_FLOOR_TYPE* f)
{
    // A divisor or a pattern count of 0 would divide by zero below, so 1 stands in for it.
    const int32_t d = gm_3d_scale_divisor_x_y ? gm_3d_scale_divisor_x_y : 1;
    const int32_t across = f->patterns_across > 0 ? f->patterns_across : 1;
    const int32_t back = f->patterns_back > 0 ? f->patterns_back : 1;
    // One unit of stage width is 100 drawing units before the divisor. A width of 10.606061 with 8
    // cells and divisor 1 gives 132.57, cut to 132, so the grid spans 8 * 132 = 1056 and not 1060.
    // The outer edges are taken from the grid too, which keeps them in line with the cells.
    const int32_t cw = int32_t(100.0f * f->stage_width / float(across * d));
    const int32_t cd = int32_t(100.0f * f->stage_depth / float(back * d));
    return sf_floor_grid_get(f, cw, cd);
}

// Transforming the two ends is enough, because a straight line stays straight under the
// projection. The ends are clamped since the transform takes 16-bit coordinates.
void line(int32_t x1, int32_t z1, int32_t x2, int32_t z2)
{
    gm_2d_point_type a, b;
    sf_stage_floor_point_transform(clamp16(x1), clamp16(z1), &a);
    sf_stage_floor_point_transform(clamp16(x2), clamp16(z2), &b);
    gm_2d_move_to(a.x, a.y);
    gm_2d_line_to(b.x, b.y);
}

void quad(gm_2d_polygon_type** polygon, int32_t x1, int32_t z1, int32_t x2, int32_t z2)
{
    sf_stage_floor_polygon_transform(clamp16(x1), clamp16(z1), clamp16(x2), clamp16(z2), polygon);
    // The points were written directly into the polygon, so its bounds have to be worked out anew;
    // sf_stage_floor_screen_rect_get_f reads them.
    gm_2d_polygon_rect_calc(polygon);
}

}   // namespace

void sf_stage_floor_draw_2(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x, int16_t sin_x, int16_t cos_y,
                           int16_t sin_y, int16_t, int16_t, int16_t)
{
    // Also the guard against a missing or short record, which makes the use of fields(floor) below
    // possible.
    if (!sf_stage_floor_visable_get_f(floor)) return;
    gm_2d_polygon_type** polygon = gm_2d_polygon_create_f(5);
    if (!polygon) return;
    // Paired with the unlock at the end. The returns above come before the lock, and a new return
    // further down would have to unlock the floor and dispose of the polygon.
    dt_data_lock(floor);
    sf_view_rotation_set(cos_x, sin_x, cos_y, sin_y);
    const SF_STAGE_FLOOR_TYPE f = *fields(floor);

    bool colours_changed = false;
    // The foreground to go back to at the end, used only if one of the two cases below replaced
    // the colours.
    int16_t remembered = 1;
    if (two_colour_screen()) {
        gm_pattern_and_line_style_set(f.pattern == SF_PATTERN_GRID ? kPatternGrey : kPatternFloorMono);
        // All white or all black would vanish into the background: draw it in the other.
        if (all_components(f.stage_color, 0xFFFF) && all_components(f.background_color, 0xFFFF)) {
            gm_color_foreground_set(0);
            gm_color_background_set(0);
            remembered = 1;
            colours_changed = true;
        } else if (all_components(f.stage_color, 0) && all_components(f.background_color, 0)) {
            gm_color_foreground_set(1);
            gm_color_background_set(1);
            remembered = 0;
            colours_changed = true;
        }
    } else {
        gm_pattern_and_line_style_set(kPatternSolid);
        GM_COLOR_TYPE c = f.stage_color;
        gm_color_rgb_foreground_set(&c);
    }

    const SF_FLOOR_GRID_TYPE g = perspective_grid(&f);
    if (f.pattern == SF_PATTERN_GRID) {
        od_off_screen_draw_setup();
        // Both end lines are included: 8 cells need 9 lines. The cell loops of the checkerboard
        // stop one earlier, as cell i lies between lines i and i + 1.
        for (int32_t i = g.first_i; i <= g.last_i; ++i) line(g.x(i), g.z(g.first_j), g.x(i), g.z(g.last_j));
        for (int32_t j = g.first_j; j <= g.last_j; ++j) line(g.x(g.first_i), g.z(j), g.x(g.last_i), g.z(j));
    } else if (f.pattern == SF_PATTERN_CHECKERBOARD) {
        // The first corner cell is filled, and fill flips along a row while row_start flips
        // between rows. A cell is thus filled when (i - first_i) + (j - first_j) is even. The
        // other cells are not painted and keep what is already on the screen.
        bool row_start = true;
        for (int32_t i = g.first_i; i < g.last_i; ++i) {
            bool fill = row_start;
            for (int32_t j = g.first_j; j < g.last_j; ++j) {
                if (fill) {
                    quad(polygon, g.x(i), g.z(j), g.x(i + 1), g.z(j + 1));
                    gm_2d_polygon_fill(polygon);
                }
                fill = !fill;
            }
            row_start = !row_start;
        }
    }
    // The whole outline serves two patterns: plain fills it and frames it if there is a border,
    // while the checkerboard only frames it. The grid's own outer lines already form its edge.
    if (f.pattern == SF_PATTERN_PLAIN || (f.pattern == SF_PATTERN_CHECKERBOARD && f.border)) {
        quad(polygon, g.x(g.first_i), g.z(g.first_j), g.x(g.last_i), g.z(g.last_j));
        if (scaf_traceflag) {
            const gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
            em_debug_printf("Stage draw polygon\n%d %d\n%d %d\n%d %d\n%d %d\n", p[0].x, p[0].y, p[1].x, p[1].y,
                            p[2].x, p[2].y, p[3].x, p[3].y);
        }
        if (f.pattern == SF_PATTERN_PLAIN) gm_2d_polygon_fill(polygon);
        if (f.border) gm_2d_polygon_frame(polygon);
    }

    // The centre mark and the front edge.
    gm_pattern_and_line_style_set(kPatternGrey);
    // The mark is a fixed square of 50 units about the origin, whatever the cell size. It
    // overwrites the shared polygon, so the outline above must be finished by now, and being drawn
    // later it lies on top of the floor.
    quad(polygon, -25, -25, 25, 25);
    gm_2d_polygon_fill(polygon);
    gm_2d_polygon_frame(polygon);
    gm_line_size_set(3, 3);
    line(g.x(g.first_i), g.z(g.first_j), g.x(g.last_i), g.z(g.first_j));
    // Pen size and pattern are set back to thin and solid, so that later drawing does not inherit
    // the thick grey line.
    gm_line_size_set(1, 1);
    gm_pattern_and_line_style_set(kPatternSolid);

    if (colours_changed) gm_color_foreground_set(remembered);
    gm_2d_polygon_dispose(polygon);
    dt_data_unlock(floor);
}

// Gives the floor's outline even when the floor is hidden, as visibility is not tested here. The
// caller owns the polygon and must dispose of it.
gm_2d_polygon_type** sf_stage_floor_screen_polygon_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x,
                                                         int16_t sin_x, int16_t cos_y, int16_t sin_y, int32_t,
                                                         int32_t, int32_t)
{
    const SF_STAGE_FLOOR_TYPE* fp = fields(floor);
    if (!fp) return nullptr;
    const SF_STAGE_FLOOR_TYPE f = *fp;
    gm_2d_polygon_type** polygon = gm_2d_polygon_create_f(5);
    if (!polygon) return nullptr;
    sf_view_rotation_set(cos_x, sin_x, cos_y, sin_y);
    const int32_t d = gm_3d_scale_divisor_x_y ? gm_3d_scale_divisor_x_y : 1;
    const int32_t across = f.patterns_across > 0 ? f.patterns_across : 1;
    const int32_t back = f.patterns_back > 0 ? f.patterns_back : 1;
    const int32_t cw = int32_t(100.0 * double(f.stage_width) / double(across * d));
    const int32_t cd = int32_t(100.0 * double(f.stage_depth) / double(back * d));
    const SF_FLOOR_GRID_TYPE g = sf_floor_grid_get(&f, cw, cd);
    quad(polygon, g.x(g.first_i), g.z(g.first_j), g.x(g.last_i), g.z(g.last_j));
    return polygon;
}

bool sf_stage_floor_screen_rect_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect, int16_t cos_x,
                                      int16_t sin_x, int16_t cos_y, int16_t sin_y)
{
    gm_2d_polygon_type** polygon = sf_stage_floor_screen_polygon_get_f(floor, cos_x, sin_x, cos_y, sin_y, 0, 0, 0);
    // On failure rect is left untouched, so the caller has to look at the result before using it.
    if (!polygon) return false;
    *rect = (*polygon)->bounds;
    gm_2d_polygon_dispose(polygon);
    return true;
}

void sf_stage_floor_screen_dimensions_get(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x, int16_t sin_x,
                                          int16_t cos_y, int16_t sin_y, int32_t, int32_t* width, int32_t* height)
{
    gm_2d_rect_type r;
    // Without a polygon neither width nor height is written; a caller that cannot rule this out
    // must set both beforehand.
    if (!sf_stage_floor_screen_rect_get_f(floor, &r, cos_x, sin_x, cos_y, sin_y)) return;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

namespace {

// The flat floor in the rectangle, its drawing units times `scale`.
void floor_flat_draw(DT_DATA_HEADER_TYPE_STRUCT** floor, const gm_2d_rect_type* rect, double scale)
{
    if (!sf_stage_floor_visable_get_f(floor)) return;
    const SF_STAGE_FLOOR_TYPE f = *fields(floor);
    const int32_t cx = rect->left + (rect->right - rect->left) / 2;
    const int32_t cy = rect->top + (rect->bottom - rect->top) / 2;
    if (two_colour_screen()) {
        gm_pattern_and_line_style_set(kPatternFloorMono);
        gm_color_foreground_set(0);
    } else {
        GM_COLOR_TYPE c = f.stage_color;
        gm_color_rgb_foreground_set(&c);
    }
    const double larger = f.stage_width > f.stage_depth ? f.stage_width : f.stage_depth;
    const int32_t across = f.patterns_across > 0 ? f.patterns_across : 1;
    const int32_t back = f.patterns_back > 0 ? f.patterns_back : 1;
    int32_t cw = 0, cd = 0;
    // With no positive side the cells stay 0 wide and deep, and the whole drawing collapses onto
    // the centre point.
    if (larger > 0) {
        // Halving and doubling makes the cell size even, so the half-cell shift for odd counts is
        // exact. A floor of 10 by 5 with 8 cells each way gets cells of 2 * 250 = 500 by 2 * 125 =
        // 250, spanning 4000 by 2000.
        cw = 2 * int32_t(2000.0 / larger * f.stage_width / across);
        cd = 2 * int32_t(2000.0 / larger * f.stage_depth / back);
    }
    const SF_FLOOR_GRID_TYPE g = sf_floor_grid_get(&f, cw, cd);
    // Each line is rounded from its own grid position and not by adding up rounded cells, so
    // errors do not grow across the floor and neighbouring cells share the same edge.
    auto X = [&](int32_t i) { return clamp16(cx + int32_t(std::lround(g.x(i) * scale))); };
    auto Z = [&](int32_t j) { return clamp16(cy + int32_t(std::lround(g.z(j) * scale))); };
    gm_2d_rect_type whole{Z(g.first_j), X(g.first_i), Z(g.last_j), X(g.last_i)};
    if (f.pattern == SF_PATTERN_GRID) {
        for (int32_t i = g.first_i; i <= g.last_i; ++i) {
            gm_2d_move_to(X(i), Z(g.first_j));
            gm_2d_line_to(X(i), Z(g.last_j));
        }
        for (int32_t j = g.first_j; j <= g.last_j; ++j) {
            gm_2d_move_to(X(g.first_i), Z(j));
            gm_2d_line_to(X(g.last_i), Z(j));
        }
    } else if (f.pattern == SF_PATTERN_CHECKERBOARD) {
        // The same alternation as in sf_stage_floor_draw_2, starting with a filled corner cell,
        // but with upright rectangles in place of projected quads.
        bool row_start = true;
        for (int32_t i = g.first_i; i < g.last_i; ++i) {
            bool fill = row_start;
            for (int32_t j = g.first_j; j < g.last_j; ++j) {
                if (fill) {
                    gm_2d_rect_type cell{Z(j), X(i), Z(j + 1), X(i + 1)};
                    gm_2d_rect_fill(&cell);
                }
                fill = !fill;
            }
            row_start = !row_start;
        }
        if (f.border) gm_2d_rect_frame(&whole);
    } else {
        gm_2d_rect_fill(&whole);
    }
    // Leaves the solid pattern and foreground 1 behind, whichever branch changed them above.
    gm_pattern_and_line_style_set(kPatternSolid);
    gm_color_foreground_set(1);
}

}   // namespace

void sf_stage_floor_draw(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect)
{
    floor_flat_draw(floor, rect, 1.0);
}

void sf_stage_floor_draw_fitted(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect)
{
    // The larger floor side is matched to the smaller side of the rectangle, so the floor fits
    // both ways. A side of 200 gives a scale of 200 / 4000 = 0.05, which puts an edge at 2000
    // units 100 away from the centre.
    const int32_t side = std::min(rect->right - rect->left, rect->bottom - rect->top);
    // An empty or inverted rectangle draws nothing.
    if (side <= 0) return;
    floor_flat_draw(floor, rect, double(side) / kFlatSpan);
}
