/*
 * Computes distances, cross products, line offsets and ray hits on planes and polygons from float
 * coordinates, keeping no state between calls. Vector results go through the caller's pointer, and
 * the ray tests return 1 for a hit. The polygon test first takes the hit point from the plane
 * test, then works in two dimensions to see whether it lies in a triangle fanned out from the
 * first vertex.
 */
#include "gen_geometry.h"

#include <cmath>

namespace {

inline float dot(const coord3& a, const coord3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline coord3 sub(const coord3& a, const coord3& b)
{
    return coord3{a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace

float coord_distance(coord3* a, coord3* b)
{
    coord3 d = sub(*a, *b);
    return float(std::sqrt(double(dot(d, d))));
}

coord3* vector_cross(coord3* r, coord3* a, coord3* b)
{
    // Built in a local before the store, so r may be the same vector as a or b.
    coord3 c{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *r = c;
    return r;
}

float vector_length(coord3* v)
{
    return float(std::sqrt(double(dot(*v, *v))));
}

float vector_normalize(coord3* v)
{
    double x = v->x, y = v->y, z = v->z;
    double length = std::sqrt(x * x + y * y + z * z);
    // A vector of length 1e-4 or less keeps its value; the returned length lets the caller notice.
    if (length > 1e-4) {
        v->x = float(x / length);
        v->y = float(y / length);
        v->z = float(z / length);
    }
    return float(length);
}

coord3* pt_to_line(coord3* r, coord3* p, coord3* q, coord3* dir)
{
    coord3 d = sub(*q, *p);
    // dir must have unit length. With d = (3,4,0) and dir = (1,0,0), along is 3 and the result is
    // (0,4,0), the part perpendicular to the line.
    float along = dot(d, *dir);
    *r = coord3{d.x - along * dir->x, d.y - along * dir->y, d.z - along * dir->z};
    return r;
}

char ray_intersect_plane(coord3* out, coord3* p0, coord3* p1, coord3* pp, coord3* n)
{
    coord3 start = *p0;
    coord3 d = sub(*p1, start);
    float pp_n = dot(*pp, *n);
    coord3 normal = *n;
    *out = d;
    float g = dot(d, normal);
    if (std::fabs(double(g)) <= 1e-4) return 0;
    // t is not bounded, so hits behind p0 or beyond p1 count too.
    float t = (pp_n - dot(start, normal)) / g;
    *out = coord3{start.x + t * d.x, start.y + t * d.y, start.z + t * d.z};
    return 1;
}

char geo_ray_polygon_intersect_f(coord3* p0, coord3* p1, coord3* verts, coord3* n, int32_t count,
                                 coord3* out)
{
    // The fan needs a triangle; fewer vertices would be read past the caller's array.
    if (count < 3) return 0;
    if (!ray_intersect_plane(out, p0, p1, &verts[0], n)) return 0;

    // Project on the two axes other than the normal's dominant one.
    float ax = std::fabs(n->x), ay = std::fabs(n->y), az = std::fabs(n->z);
    int dominant = 0;
    if (ay > ax) dominant = 1;
    if (az > (dominant == 0 ? ax : ay)) dominant = 2;
    auto u_of = [dominant](const coord3& c) { return dominant == 0 ? c.y : c.x; };
    auto v_of = [dominant](const coord3& c) { return dominant == 2 ? c.y : c.z; };

    coord3 rel = sub(*out, verts[0]);
    float a = u_of(rel), b = v_of(rel);
    for (int32_t k = 2; k < count; ++k) {
        coord3 e1 = sub(verts[k - 1], verts[0]);
        coord3 e2 = sub(verts[k], verts[0]);
        float e1u = u_of(e1), e1v = v_of(e1), e2u = u_of(e2), e2v = v_of(e2);
        float alpha, beta;
        // The general branch divides by e1u, so a first edge with no u extent gets beta from the u
        // equation alone.
        if (e1u == 0.0f) {
            beta = a / e2u;
            if (!(beta >= 0.0f && beta <= 1.0f)) continue;
            alpha = (b - beta * e2v) / e1v;
        } else {
            // For e1 = (2,0), e2 = (2,2) and the point (1.5,0.5), beta is 0.25 and alpha 0.5;
            // their sum stays below 1, a hit.
            beta = (b * e1u - a * e1v) / (e2v * e1u - e2u * e1v);
            if (!(beta >= 0.0f && beta <= 1.0f)) continue;
            alpha = (a - beta * e2u) / e1u;
        }
        if (alpha >= 0.0f && alpha + beta <= 1.0f) return 1;
    }
    return 0;
}
