// The integer projection. Products are formed in 64 bits: model coordinates times a
// depth scale pass 32 bits for figures far from the origin, and a wrapped product
// would throw the point across the window.
#include "gm_3d.h"

// Turns model points into window points and back with one depth-dependent scale. The caller sets
// the view origin first: its x and y are the window position of model x and y 0, and its z is the
// scale at depth 0. The projection reads these shared globals on each call, so a change of origin
// or shift affects only later calls. The searches and the floor shift work on model coordinates
// and do not use the view state.
int32_t gm_3d_origin_x = 0;
int32_t gm_3d_origin_y = 0;
int32_t gm_3d_origin_z = 0;
int16_t gm_3d_scale_divisor_x_y = 4;
int16_t gm_3d_scale_divisor_z = 8;
int16_t gm_3d_scale_shift_z = 3;

namespace {

// With origin z 16000 and shift 3, a point at z 800 has scale 16000 + 100 = 16100, so x 1600 lands
// 1610 pixels from the origin.
int32_t scale_at(int32_t z)
{
    return gm_3d_origin_z + (z >> gm_3d_scale_shift_z);
}

void project_block(gm_2d_point_type* out, const gm_3d_point_type* in, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int64_t s = scale_at(in[i].z);
        // The division truncates toward zero, and the sum must fit 16 bits to survive the final
        // narrowing.
        out[i].x = int16_t(gm_3d_origin_x + int32_t(s * in[i].x / GM_3D_PROJECTION_SCALE));
        out[i].y = int16_t(gm_3d_origin_y + int32_t(s * in[i].y / GM_3D_PROJECTION_SCALE));
    }
}

// The starting minimum comes in as m, so a search can be carried on from one block to the next.
int32_t min_y_block(const gm_3d_point_type* points, int32_t count, int32_t m)
{
    for (int32_t i = 0; i < count; ++i)
        if (points[i].y < m) m = points[i].y;
    return m;
}

} // namespace

void gm_3d_view_origin_set(int32_t x, int32_t y, int32_t z)
{
    gm_3d_origin_x = x;
    gm_3d_origin_y = y;
    gm_3d_origin_z = z;
}

void gm_3d_view_origin_point_get(gm_3d_point_type* point)
{
    point->x = gm_3d_origin_x;
    point->y = gm_3d_origin_y;
    point->z = gm_3d_origin_z;
}

void gm_3d_view_origin_point_set(gm_3d_point_type* point)
{
    gm_3d_view_origin_set(point->x, point->y, point->z);
}

void gm_3d_scale_x_y_set(int16_t divisor)
{
    gm_3d_scale_divisor_x_y = divisor;
}

// A divisor of 5 halves to 2, 1 and 0, giving shift 3, so depths are then divided by 8.
void gm_3d_scale_z_set(int16_t divisor)
{
    gm_3d_scale_divisor_z = divisor;
    int16_t shift = 0;
    int16_t d = divisor;
    do {
        ++shift;
        d = int16_t(d >> 1);
    } while (d > 0);
    gm_3d_scale_shift_z = shift;
}

void gm_3d_project_one(gm_2d_point_type* out, gm_3d_point_type* in)
{
    project_block(out, in, 1);
}

void gm_3d_to_2d_project(gm_2d_point_type* out, gm_3d_point_type* in, int32_t count)
{
    while (count > GM_3D_BLOCK_POINTS) {
        project_block(out, in, GM_3D_BLOCK_POINTS);
        out += GM_3D_BLOCK_POINTS;
        in += GM_3D_BLOCK_POINTS;
        count -= GM_3D_BLOCK_POINTS;
    }
    if (count > 0) project_block(out, in, count);
}

// Needs the point's z filled in beforehand, since the scale depends on it. Truncation in both
// directions can leave the result slightly off the starting point.
void gm_3d_inverse_project_one(gm_3d_point_type* point, gm_2d_point_type* screen)
{
    const int64_t s = scale_at(point->z);
    // No scale, no inverse: the point is left as it is rather than dividing by zero.
    if (s == 0) return;
    point->x = int32_t(int64_t(screen->x - gm_3d_origin_x) * GM_3D_PROJECTION_SCALE / s);
    point->y = int32_t(int64_t(screen->y - gm_3d_origin_y) * GM_3D_PROJECTION_SCALE / s);
}

void gm_3d_screen_to_point_project(gm_3d_point_type* out, gm_3d_point_type* screen, int16_t)
{
    const int64_t s = gm_3d_origin_z;
    if (s == 0) return;
    // Both results are computed before out is written, so out and screen may be the same point.
    const int32_t x = int32_t(int64_t(screen->x - gm_3d_origin_x) * GM_3D_PROJECTION_SCALE / s);
    const int32_t z = int32_t(int64_t(screen->y - gm_3d_origin_y) * GM_3D_PROJECTION_SCALE / s);
    out->x = x;
    out->y = 0;
    out->z = z;
}

// On equal depths the first index wins. Points at z 32000 or beyond are not considered, and 0 is
// returned when none qualifies.
int16_t gm_3d_index_min_z_get_f(gm_3d_point_type* points, int16_t count)
{
    int16_t best = 0;
    int32_t value = 32000;
    for (int16_t i = 0; i < count; ++i)
        if (points[i].z < value) { value = points[i].z; best = i; }
    return best;
}

int32_t gm_3d_min_y_find(gm_3d_point_type* points, int32_t count)
{
    return count > 0 ? min_y_block(points, count, 16384) : 16384;
}

int32_t gm_3d_max_y_find(gm_3d_point_type* points, int32_t count)
{
    int32_t m = -16384;
    for (int32_t i = 0; i < count; ++i)
        if (points[i].y > m) m = points[i].y;
    return m;
}

// A lowest y of -50 gives m -50, and subtracting it raises the points by 50. With no points, 16384
// comes back.
int32_t gm_3d_floor_y(gm_3d_point_type* points, int32_t count)
{
    int32_t m = 16384;
    for (int32_t done = 0; done < count; done += GM_3D_BLOCK_POINTS) {
        const int32_t n = count - done < GM_3D_BLOCK_POINTS ? count - done : GM_3D_BLOCK_POINTS;
        m = min_y_block(points + done, n, m);
    }
    if (m != 0) {
        for (int32_t i = 0; i < count; ++i) points[i].y -= m;
    }
    return m;
}

void gm_3d_test_reset()
{
    gm_3d_origin_x = gm_3d_origin_y = gm_3d_origin_z = 0;
    gm_3d_scale_divisor_x_y = 4;
    gm_3d_scale_divisor_z = 8;
    gm_3d_scale_shift_z = 3;
}
