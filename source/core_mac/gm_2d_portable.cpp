// The pure 2D geometry: rectangles, points, circles, extreme points, segment and
// polygon-edge tests. Nothing here draws or needs a port.
#include <cmath>
#include <cstdlib>

#include "gm_2d.h"

namespace {

bool in_rect(int y, int x, const gm_2d_rect_type& r)
{
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

} // namespace

// A size of 22 gives (22 - 10) / 4 = 3 points; a size of 10 or less gives 0.
int16_t gm_2d_polygon_count_f(gm_2d_polygon_type** polygon)
{
    const int16_t size = (*polygon)->size;
    return size > GM_2D_POLYGON_HEAD_SIZE ? int16_t((size - GM_2D_POLYGON_HEAD_SIZE) / 4) : 0;
}

// The pointer leads into the handle's block and holds only while that block stays in place, so
// fetch it again after anything that may move it.
gm_2d_point_type* gm_2d_polygon_points_f(gm_2d_polygon_type** polygon)
{
    return reinterpret_cast<gm_2d_point_type*>(reinterpret_cast<char*>(*polygon) + GM_2D_POLYGON_HEAD_SIZE);
}

unsigned char gm_2d_rect_empty(gm_2d_rect_type* rect)
{
    return (rect->bottom <= rect->top || rect->right <= rect->left) ? 1 : 0;
}

void gm_2d_rect_offset(gm_2d_rect_type* rect, int16_t dh, int16_t dv)
{
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
}

// Negative amounts grow the rectangle, as the hit tests use it. Nothing stops a large inset from
// crossing the edges over.
void gm_2d_rect_inset(gm_2d_rect_type* rect, int16_t dh, int16_t dv)
{
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom - dv);
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right - dh);
}

// Swaps the two axes rather than mirroring: top 1, left 2, bottom 3, right 4 becomes top 2, left
// 1, bottom 4, right 3.
void gm_2d_rect_flip(gm_2d_rect_type* rect)
{
    const gm_2d_rect_type r = *rect;
    rect->top = r.left;
    rect->left = r.top;
    rect->bottom = r.right;
    rect->right = r.bottom;
}

// Rectangles that only touch do not intersect, and `out` is then all zeros. The result is built in
// a local, so `out` may be `a` or `b`.
unsigned char gm_2d_rect_intersect(gm_2d_rect_type* a, gm_2d_rect_type* b, gm_2d_rect_type* out)
{
    gm_2d_rect_type r;
    r.top = a->top > b->top ? a->top : b->top;
    r.left = a->left > b->left ? a->left : b->left;
    r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    r.right = a->right < b->right ? a->right : b->right;
    if (r.bottom <= r.top || r.right <= r.left) {
        *out = gm_2d_rect_type{0, 0, 0, 0};
        return 0;
    }
    *out = r;
    return 1;
}

// Empty rectangles are not skipped: one at 0, 0 still stretches the union to that corner.
void gm_2d_rect_union(gm_2d_rect_type* a, gm_2d_rect_type* b, gm_2d_rect_type* out)
{
    gm_2d_rect_type r;
    r.top = a->top < b->top ? a->top : b->top;
    r.left = a->left < b->left ? a->left : b->left;
    r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    r.right = a->right > b->right ? a->right : b->right;
    *out = r;
}

unsigned char gm_2d_rect_equal_f(gm_2d_rect_type* a, gm_2d_rect_type* b)
{
    return (a->top == b->top && a->left == b->left && a->bottom == b->bottom && a->right == b->right) ? 1 : 0;
}

unsigned char gm_2d_point_in_rect(gm_2d_point_type* point, gm_2d_rect_type* rect)
{
    return in_rect(point->y, point->x, *rect) ? 1 : 0;
}

unsigned char gm_2d_point_in_circle(gm_2d_point_type* point, gm_2d_circle_type* circle)
{
    // Doubles keep the squares from overflowing. A point exactly on the circle counts as inside:
    // offsets 3 and 4 with radius 5 give 25 <= 25.
    const double dx = double(circle->x) - point->x, dy = double(circle->y) - point->y;
    const double r = circle->radius;
    return dx * dx + dy * dy <= r * r ? 1 : 0;
}

// Among equal values the first index wins. An empty list also answers 0, so check the count before
// using the index. The four searches start from 32000 or -32000 and expect coordinates within that
// range.
int16_t gm_2d_index_min_x_get_f(gm_2d_point_type* points, int16_t count)
{
    int16_t best = 0, value = 32000;
    for (int16_t i = 0; i < count; ++i)
        if (points[i].x < value) { value = points[i].x; best = i; }
    return best;
}

int16_t gm_2d_index_min_y_get_f(gm_2d_point_type* points, int16_t count)
{
    int16_t best = 0, value = 32000;
    for (int16_t i = 0; i < count; ++i)
        if (points[i].y < value) { value = points[i].y; best = i; }
    return best;
}

int16_t gm_2d_index_max_x_get_f(gm_2d_point_type* points, int16_t count)
{
    int16_t best = 0, value = -32000;
    for (int16_t i = 0; i < count; ++i)
        if (points[i].x > value) { value = points[i].x; best = i; }
    return best;
}

int16_t gm_2d_index_max_y_get_f(gm_2d_point_type* points, int16_t count)
{
    int16_t best = 0, value = -32000;
    for (int16_t i = 0; i < count; ++i)
        if (points[i].y > value) { value = points[i].y; best = i; }
    return best;
}

// Right and bottom are the largest coordinates themselves, not one past them, so a half-open test
// leaves those points out. Without points `rect` is unchanged.
void gm_2d_points_rect_calc(gm_2d_point_type* points, int16_t count, gm_2d_rect_type* rect)
{
    if (count <= 0) return;
    gm_2d_rect_type r{points[0].y, points[0].x, points[0].y, points[0].x};
    for (int16_t i = 1; i < count; ++i) {
        if (points[i].y < r.top) r.top = points[i].y;
        if (points[i].y > r.bottom) r.bottom = points[i].y;
        if (points[i].x < r.left) r.left = points[i].x;
        if (points[i].x > r.right) r.right = points[i].x;
    }
    *rect = r;
}

unsigned char gm_2d_point_on_line_f(gm_2d_point_type* a, gm_2d_point_type* b, gm_2d_point_type* p, int16_t half_width)
{
    // The reach is twice the given half width: 2 accepts up to 4 pixels.
    const int d = 2 * half_width;
    // Near either end.
    if (std::abs(b->x - p->x) <= d && std::abs(b->y - p->y) <= d) return 1;
    if (std::abs(a->x - p->x) <= d && std::abs(a->y - p->y) <= d) return 1;
    gm_2d_rect_type r;
    gm_2d_point_type ends[2] = {*a, *b};
    gm_2d_points_rect_calc(ends, 2, &r);
    // Vertical and horizontal segments are handled apart because the slope formula below would
    // divide by zero, and their flat bounding rectangle contains no point.
    if (a->x == b->x) return (std::abs(a->x - p->x) < d && r.top < p->y && p->y < r.bottom) ? 1 : 0;
    if (a->y == b->y) return (std::abs(a->y - p->y) < d && r.left < p->x && p->x < r.right) ? 1 : 0;
    if (!in_rect(p->y, p->x, r)) return 0;
    // The foot of the perpendicular from p.
    const double m = double(b->y - a->y) / double(b->x - a->x);
    const double c = a->y - m * a->x;
    // Where the line meets its perpendicular through p. For a segment from 0, 0 to 100, 100 and p
    // at x 50, y 56, the foot is 53, 53; it is 3 away on each axis, so a half width of 2 hits.
    const double fx_exact = ((p->y + p->x / m) - c) / (1.0 / m + m);
    const double fy_exact = m * fx_exact + c;
    const int fx = int(fx_exact), fy = int(fy_exact);
    return (std::abs(fx - p->x) <= d && std::abs(fy - p->y) <= d) ? 1 : 0;
}

unsigned char gm_2d_point_on_polygon_f(gm_2d_point_type* p, gm_2d_polygon_type** polygon, int16_t tolerance)
{
    const int16_t count = gm_2d_polygon_count_f(polygon);
    // Only stored edges are tested, so the last point joins the first only if the outline repeats
    // it. Fewer than two points never match.
    for (int16_t i = 1; i < count; ++i) {
        gm_2d_point_type* points = gm_2d_polygon_points_f(polygon);
        gm_2d_point_type pair[2] = {points[i - 1], points[i]};
        gm_2d_rect_type r;
        gm_2d_points_rect_calc(pair, 2, &r);
        // The negative inset widens the edge's rectangle, which also limits the reach: a vertical
        // edge at x = 10 with tolerance 2 can match only from x = 8 to 11.
        gm_2d_rect_inset(&r, int16_t(-tolerance), int16_t(-tolerance));
        if (in_rect(p->y, p->x, r) && gm_2d_point_on_line_f(&pair[0], &pair[1], p, tolerance)) return 1;
    }
    return 0;
}
