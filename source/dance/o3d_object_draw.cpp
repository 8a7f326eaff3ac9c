/*
 * Turns the already transformed 3D points of one part into 2D shapes, then frames them off screen,
 * tests them against the hit point, or does both, as the mode bits in the parameters say. The
 * public functions cut the point array into elements and pass them to polygon_do, mesh_do or
 * quad_do, which project, draw, extend the bounds and return the hit. The polygon and mesh helpers
 * share file-level buffers that grow on demand and are overwritten by the next shape, so nothing
 * may hold on to their contents between calls. o3d_object_draw_install puts the functions in the
 * walk's table, and o3d_object_draw_free releases the buffers.
 */
#include "o3d_object_draw.h"

#include <algorithm>

#include "gm_2d.h"
#include "gm_3d.h"
#include "mm_memory_mgr.h"
#include "os_off_screen.h"
#include "pob_part_object.h"

namespace {

// Working storage kept between calls: the polygon of polygons and outlines, the
// projected points of a mesh, and the 5-point quad of mesh cells and box faces.
gm_2d_polygon_type** polygon_work = nullptr;
// A handle, so mesh_do dereferences it only after any resize, which can give the block a new
// address.
char** mesh_points = nullptr;
gm_2d_polygon_type** quad_work = nullptr;

bool drawing(const SKD_PARAMS_TYPE_STRUCT* p)
{
    return (p->mode & SKD_MODE_DRAW) != 0;
}
bool hit_testing(const SKD_PARAMS_TYPE_STRUCT* p)
{
    return (p->mode & SKD_MODE_HIT_TEST) != 0;
}
// Compares the whole mode rather than one bit: a walk that also draws must not take the early
// exits meant for pure hit tests.
bool hit_test_only(const SKD_PARAMS_TYPE_STRUCT* p)
{
    return p->mode == SKD_MODE_HIT_TEST;
}

void bounds_extend(SKD_PARAMS_TYPE_STRUCT* p, gm_2d_rect_type* r)
{
    // A top of -32000 marks bounds that hold nothing yet. The first rectangle replaces them, since
    // a union would stretch the result out to the marker.
    if (p->bounds.top == -32000) p->bounds = *r;
    else gm_2d_rect_union(&p->bounds, r, &p->bounds);
}

// The polygon of at least `count` points, grown when needed; null when it cannot grow
// (the error stays on the stack).
gm_2d_polygon_type** polygon_sized(gm_2d_polygon_type**& polygon, int32_t count)
{
    // Keeps the count within int16_t and the points within 8000 * 4 = 32000 bytes. A closed
    // polygon needs one point more, so 7999 is the most it can have of its own.
    if (count > 8000) return nullptr;
    // The parameter is a reference to the file-level handle, so a polygon created here is kept for
    // later calls. After a failed creation the handle is still null and the next call tries again.
    if (!polygon) {
        polygon = gm_2d_polygon_create_f(int16_t(count));
        return polygon;
    }
    char** handle = reinterpret_cast<char**>(polygon);
    const int32_t bytes = GM_2D_POLYGON_HEAD_SIZE + 4 * count;
    if (mm_handle_size_get_f(handle) < bytes && mm_handle_size_set_e(handle, bytes)) return nullptr;
    // Set on every call because the storage is never shrunk: a 4-point polygon may sit in a block
    // grown for 200, and only the stored count tells them apart.
    gm_2d_polygon_size_set(polygon, int16_t(count));
    return polygon;
}

// Projects n points into the working polygon, closed with a copy of the first point
// when asked, frames it when drawing; whether the hit point lies inside it.
unsigned char polygon_do(gm_3d_point_type* points, int32_t n, bool closed, SKD_PARAMS_TYPE_STRUCT* p)
{
    if (n <= 0) return 0;
    gm_2d_polygon_type** polygon = polygon_sized(polygon_work, closed ? n + 1 : n);
    if (!polygon) return 0;
    gm_2d_point_type* out = gm_2d_polygon_points_f(polygon);
    gm_3d_to_2d_project(out, points, n);
    if (closed) out[n] = out[0];
    // The polygon is reused, so its rectangle still describes the previous shape until
    // recalculated; bounds_extend below reads it.
    gm_2d_polygon_rect_calc(polygon);
    unsigned char hit = 0;
    if (drawing(p)) {
        od_off_screen_polygon_frame(polygon);
        gm_2d_rect_type r = (*polygon)->bounds;
        bounds_extend(p, &r);
    }
    if (hit_testing(p)) hit = gm_2d_point_in_polygon_f(&p->hit_point, polygon);
    return hit;
}

// The closed quad a, b, c, d, a of projected points: framed when `frame` and drawing,
// its rectangle added to the bounds when drawing; whether the hit point is inside.
unsigned char quad_do(const gm_2d_point_type& a, const gm_2d_point_type& b, const gm_2d_point_type& c,
                      const gm_2d_point_type& d, bool frame, SKD_PARAMS_TYPE_STRUCT* p)
{
    gm_2d_polygon_type** quad = polygon_sized(quad_work, 5);
    if (!quad) return 0;
    gm_2d_point_type* q = gm_2d_polygon_points_f(quad);
    q[0] = a;
    q[1] = b;
    q[2] = c;
    q[3] = d;
    q[4] = a;
    gm_2d_polygon_rect_calc(quad);
    // The bounds grow even when `frame` is false, because the caller then draws the edges itself
    // but relies on this for the extent.
    if (drawing(p)) {
        if (frame) od_off_screen_polygon_frame(quad);
        gm_2d_rect_type r = (*quad)->bounds;
        bounds_extend(p, &r);
    }
    return hit_testing(p) ? gm_2d_point_in_polygon_f(&p->hit_point, quad) : 0;
}

// A mesh of nu rows of nv points; each grid line is drawn once.
unsigned char mesh_do(gm_3d_point_type* points, const POLY_MESH_GEOM_INFO_TYPE& info, SKD_PARAMS_TYPE_STRUCT* p)
{
    const int32_t nu = info.nu;
    const int32_t nv = info.nv;
    if (nu <= 0 || nv <= 0) return 0;
    // A single row has no cells, so it is handled as one polygon of nv points, with uclosed
    // joining its last point to its first.
    if (nu == 1) return polygon_do(points, nv, info.uclosed != 0, p);
    const int32_t bytes = nu * nv * int32_t(sizeof(gm_2d_point_type));
    if (!mesh_points) {
        mesh_points = mm_handle_create_f(bytes);
        if (!mesh_points) return 0;
    } else if (mm_handle_size_get_f(mesh_points) < bytes && mm_handle_size_set_e(mesh_points, bytes)) {
        return 0;
    }
    gm_2d_point_type* m = reinterpret_cast<gm_2d_point_type*>(*mesh_points);
    gm_3d_to_2d_project(m, points, nu * nv);
    // Points are stored row after row: with nv = 4, row 2, column 1 is at index 2 * 4 + 1 = 9.
    auto at = [&](int32_t r, int32_t c) -> const gm_2d_point_type& { return m[r * nv + c]; };
    const bool only = hit_test_only(p);
    unsigned char hit = 0;
    const int32_t last_row = nu - 1;
    const int32_t last_column = nv - 1;
    // Joins the last row back to row 0 with a strip of nv - 1 quads. The row loop below stops at
    // the last row and does not cover this strip.
    if (info.vclosed) {
        for (int32_t c = 0; c + 1 < nv; ++c) {
            if (quad_do(at(0, c), at(0, c + 1), at(last_row, c + 1), at(last_row, c), true, p)) {
                hit = 1;
                // In a pure hit test the first hit settles the answer. When drawing as well, the
                // loop runs on so that the rest of the mesh still appears.
                if (only) return 1;
            }
        }
    }
    for (int32_t r = 0; r + 1 < nu; ++r) {
        for (int32_t c = 0; c + 1 < nv; ++c) {
            if (quad_do(at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c), false, p)) {
                hit = 1;
                if (only) return 1;
            }
            // Each cell draws the edges it shares with the next row and next column; only row 0
            // and column 0 add their outer edges. A grid of 3 by 3 points has 4 cells, giving 8 +
            // 2 + 2 = 12 lines, one per grid edge.
            if (drawing(p)) {
                od_off_screen_line_draw(at(r + 1, c + 1), at(r + 1, c));
                od_off_screen_line_draw(at(r, c + 1), at(r + 1, c + 1));
                if (r == 0) od_off_screen_line_draw(at(r, c), at(r, c + 1));
                if (c == 0) od_off_screen_line_draw(at(r, c), at(r + 1, c));
            }
        }
        // Closes this band of cells by joining the last column to column 0. The quad is framed
        // whole, since no cell draws the two joining edges.
        if (info.uclosed) {
            if (quad_do(at(r, last_column), at(r, 0), at(r + 1, 0), at(r + 1, last_column), true, p)) {
                hit = 1;
                if (only) return 1;
            }
        }
    }
    return hit;
}

// Every element of a contour or outline list as a polygon; true at the first hit.
template <typename CountFn>
unsigned char list_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points, int32_t elements,
                      CountFn count_of, bool closed, SKD_PARAMS_TYPE_STRUCT* p)
{
    // Elements lie back to back in `points`, so the offset is the sum of the earlier counts: with
    // counts 4 and 3, the second element starts at 4 and a third at 7.
    int32_t used = 0;
    for (int32_t e = 0; e < elements; ++e) {
        const int32_t n = count_of(object, e);
        if (polygon_do(points + used, n, closed, p)) return 1;
        used += n;
    }
    return 0;
}

} // namespace

unsigned char o3d_object_extents_do(DT_DATA_HEADER_TYPE_STRUCT**, gm_3d_point_type* points,
                                    SKD_PARAMS_TYPE_STRUCT* p)
{
    gm_2d_point_type corner[8];
    gm_3d_to_2d_project(corner, points, 8);
    // Seeded from corner 0, in the order top, left, bottom, right, so the loop only has to widen
    // it.
    gm_2d_rect_type r = {corner[0].y, corner[0].x, corner[0].y, corner[0].x};
    for (const gm_2d_point_type& c : corner) {
        if (c.y < r.top) r.top = c.y;
        if (c.y > r.bottom) r.bottom = c.y;
        if (c.x < r.left) r.left = c.x;
        if (c.x > r.right) r.right = c.x;
    }
    if (drawing(p)) {
        const int32_t high = r.bottom - r.top;
        const int32_t wide = r.right - r.left;
        // A box this flat has no visible faces, so one line across its rectangle stands for it.
        if (high <= 1 || wide <= 1) {
            od_off_screen_line_draw(gm_2d_point_type {r.top, r.left}, gm_2d_point_type {r.bottom, r.right});
        } else if (high > 2 || wide > 2) {
            // Corners one bit apart share an edge; the edges meeting the corner
            // farthest back are hidden.
            static const int8_t edges[12][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {2, 3},
                                                {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}};
            // Three edges meet at each corner, so leaving out those at the hidden one draws 9 of
            // the 12.
            const int16_t hidden = gm_3d_index_min_z_get_f(points, 8);
            for (const auto& e : edges)
                if (e[0] != hidden && e[1] != hidden) od_off_screen_line_draw(corner[e[0]], corner[e[1]]);
        } else {
            // Reached only when height and width are both exactly 2, too small for separate edges
            // to show.
            od_off_screen_rect_frame(&r);
        }
        bounds_extend(p, &r);
    }
    // The rectangle is a cheap first test; a point inside it can still miss the box's slanted
    // outline, so the faces decide.
    if (!hit_testing(p) || !gm_2d_point_in_rect(&p->hit_point, &r)) return 0;
    // Each face lists its corners in walking order, neighbours differing in one bit (0, 1, 3, 2).
    // Listed as 0, 1, 2, 3 the quad would cross itself and the inside test would fail for part of
    // the face.
    static const int8_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {4, 5, 1, 0},
                                       {6, 7, 3, 2}, {4, 6, 2, 0}, {5, 7, 3, 1}};
    // The copy has the drawing bit off, so quad_do neither frames the faces nor adds to the walk's
    // bounds a second time.
    SKD_PARAMS_TYPE_STRUCT test = *p;
    test.mode = SKD_MODE_HIT_TEST;
    for (const auto& f : faces)
        if (quad_do(corner[f[0]], corner[f[1]], corner[f[2]], corner[f[3]], false, &test)) return 1;
    return 0;
}

unsigned char o3d_object_sticks_do(DT_DATA_HEADER_TYPE_STRUCT**, gm_3d_point_type* points,
                                   SKD_PARAMS_TYPE_STRUCT* p)
{
    gm_2d_point_type end[2];
    gm_3d_to_2d_project(end, points, 2);
    if (drawing(p)) {
        od_off_screen_line_draw(end[0], end[1]);
        // One is added to bottom and right so that a level or upright stick still has an area:
        // ends at y = 5 give top 5 and bottom 6, not an empty rectangle.
        gm_2d_rect_type r = {std::min(end[0].y, end[1].y), std::min(end[0].x, end[1].x),
                             int16_t(std::max(end[0].y, end[1].y) + 1), int16_t(std::max(end[0].x, end[1].x) + 1)};
        bounds_extend(p, &r);
    }
    if (hit_test_only(p)) return gm_2d_point_on_line_f(&end[0], &end[1], &p->hit_point, 3);
    return drawing(p) ? 1 : 0;
}

unsigned char o3d_object_geom_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                 SKD_PARAMS_TYPE_STRUCT* p)
{
    const int32_t elements = o3_object_geom_count_get_f(object);
    int32_t used = 0;
    for (int32_t e = 0; e < elements; ++e) {
        const int32_t n = o3_object_geom_points_count_get_f(object, e);
        const char kind = o3_object_geom_kind_get_f(object, e);
        unsigned char hit = 0;
        if (kind == O3_OBJECT_GEOM_KIND_POLYGON) {
            hit = polygon_do(points + used, n, true, p);
        } else if (kind == O3_OBJECT_GEOM_KIND_POLY_MESH || kind == O3_OBJECT_GEOM_KIND_POLY_MESH_OLD) {
            // Zeroed first, so if the call fills nothing in, nu and nv stay 0 and mesh_do returns
            // without touching the points.
            POLY_MESH_GEOM_INFO_TYPE info {};
            o3_object_geom_info_get(object, e, &info);
            // A mesh claiming more points than its element holds is not walked past it.
            if (int64_t(info.nu) * info.nv <= n) hit = mesh_do(points + used, info, p);
        }
        if (hit) return 1;
        // Advances for elements that were skipped too, such as an unknown kind or an oversized
        // mesh; otherwise every later element would read the wrong points.
        used += n;
    }
    return 0;
}

unsigned char o3d_object_contours_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                     SKD_PARAMS_TYPE_STRUCT* p)
{
    return list_do(object, points, o3_object_contour_geom_count_get_f(object),
                   o3_object_contour_geom_points_count_get_f, true, p);
}

unsigned char o3d_object_outline_do(DT_DATA_HEADER_TYPE_STRUCT** object, gm_3d_point_type* points,
                                    SKD_PARAMS_TYPE_STRUCT* p)
{
    // Drawn as an open line; a hit test needs the closed shape.
    return list_do(object, points, o3_object_outline_geom_count_get_f(object),
                   o3_object_outline_geom_points_count_get_f, hit_testing(p), p);
}

void o3d_object_draw_install()
{
    skd_part_draw_functions.extents = o3d_object_extents_do;
    skd_part_draw_functions.sticks = o3d_object_sticks_do;
    skd_part_draw_functions.geometry = o3d_object_geom_do;
    skd_part_draw_functions.contours = o3d_object_contours_do;
    skd_part_draw_functions.outline = o3d_object_outline_do;
}

// The handles are nulled after disposal, so a second call does nothing and the next draw creates
// fresh buffers.
void o3d_object_draw_free()
{
    if (polygon_work) gm_2d_polygon_dispose(polygon_work);
    if (quad_work) gm_2d_polygon_dispose(quad_work);
    if (mesh_points) mm_handle_dispose(mesh_points);
    polygon_work = quad_work = nullptr;
    mesh_points = nullptr;
}
