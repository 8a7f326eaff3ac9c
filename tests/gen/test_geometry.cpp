// Vectors, lines against planes and polygons.
#include <gtest/gtest.h>

#include "gen_geometry.h"
#include "tv_test_support.h"

namespace {

class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
};

TEST_F(GeometryTest, LengthsCrossAndNormalize)
{
    coord3 a{1, 2, 3}, b{4, 6, 3};
    // The difference is (3, 4, 0), so the distance is 5.
    EXPECT_FLOAT_EQ(coord_distance(&a, &b), 5.0f);
    coord3 v{3, 4, 0};
    EXPECT_FLOAT_EQ(vector_length(&v), 5.0f);
    // The return value is the length before scaling; the vector itself is divided in place, giving
    // 3/5 and 4/5.
    EXPECT_FLOAT_EQ(vector_normalize(&v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);

    coord3 zero{0, 0, 0};
    EXPECT_EQ(vector_normalize(&zero), 0.0f);
    coord3 tiny{0.00005f, 0, 0};
    // A vector this short still reports its length but is not scaled, so callers cannot count on a
    // unit vector after a small return value.
    EXPECT_FLOAT_EQ(vector_normalize(&tiny), 0.00005f);
    EXPECT_EQ(tiny.x, 0.00005f);

    coord3 x{1, 0, 0}, y{0, 1, 0}, r;
    // The result pointer is returned, and x cross y gives +z, the right-handed order.
    EXPECT_EQ(vector_cross(&r, &x, &y), &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 1);
}

TEST_F(GeometryTest, PointToLineKeepsThePerpendicularPart)
{
    coord3 p{1, 1, 1}, q{4, 3, 1}, dir{1, 0, 0}, r;
    // q - p is (3, 2, 0). Taking away its part along dir, (3, 0, 0), leaves (0, 2, 0).
    pt_to_line(&r, &p, &q, &dir);
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 2);
    EXPECT_FLOAT_EQ(r.z, 0);
}

TEST_F(GeometryTest, RayAgainstPlane)
{
    coord3 p0{0, 0, 5}, p1{0, 0, 4}, pp{7, 7, 1}, n{0, 0, 1}, out;
    // The direction p1 - p0 is (0, 0, -1) and the plane is z = 1, so the hit lies four steps from
    // p0.
    ASSERT_EQ(ray_intersect_plane(&out, &p0, &p1, &pp, &n), 1);  // beyond p1 counts
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.z, 1);

    coord3 q1{3, 0, 5};
    // q1 - p0 is (3, 0, 0), at right angles to the normal, so there is no hit point and out must
    // not be read as one.
    EXPECT_EQ(ray_intersect_plane(&out, &p0, &q1, &pp, &n), 0);
    EXPECT_EQ(out.x, 3);  // the direction is left in out
    EXPECT_EQ(out.z, 0);
}

TEST_F(GeometryTest, RayAgainstConvexPolygon)
{
    coord3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    coord3 n{0, 0, 1};
    struct Case {
        float x, y;
        char inside;
    } cases[] = {{0.25f, 0.75f, 1}, {0.5f, 0.5f, 1}, {2, 2, 0}, {0.9f, 0.1f, 1}, {-0.1f, 0.5f, 0}};
    for (auto c : cases) {
        coord3 p0{c.x, c.y, 3}, p1{c.x, c.y, 2}, out;
        EXPECT_EQ(geo_ray_polygon_intersect_f(&p0, &p1, square, &n, 4, &out), c.inside) << c.x << "," << c.y;
        // The plane hit is written even when it falls outside the polygon, as for (2, 2).
        EXPECT_FLOAT_EQ(out.x, c.x);
        EXPECT_FLOAT_EQ(out.y, c.y);
        EXPECT_FLOAT_EQ(out.z, 0);
    }

    // A polygon in the YZ plane with an edge whose u is exactly 0.
    coord3 wall[3] = {{2, 0, 0}, {2, 0, 1}, {2, 1, 0}};
    coord3 wn{1, 0, 0}, p0{5, 0.2f, 0.2f}, p1{4, 0.2f, 0.2f}, out;
    // The ray meets x = 2 at y = z = 0.2, inside the triangle because 0.2 + 0.2 is below 1.
    EXPECT_EQ(geo_ray_polygon_intersect_f(&p0, &p1, wall, &wn, 3, &out), 1);
    EXPECT_FLOAT_EQ(out.x, 2);

    // Fewer than three vertices make no polygon.
    EXPECT_EQ(geo_ray_polygon_intersect_f(&p0, &p1, wall, &wn, 2, &out), 0);
    // Parallel to the plane.
    coord3 q0{0.5f, 0.5f, 1}, q1{0.7f, 0.5f, 1};
    // The points differ in x alone and both have z = 1, so the ray never reaches z = 0.
    EXPECT_EQ(geo_ray_polygon_intersect_f(&q0, &q1, square, &n, 4, &out), 0);
}

}  // namespace
