// The integer 3D projection.
#include <gtest/gtest.h>

#include <vector>

#include "gm_3d.h"

namespace {

// The view origin and scales are shared by all tests in the program, so they are reset on both
// sides of each test.
class Projection : public testing::Test {
protected:
    void SetUp() override { gm_3d_test_reset(); }
    void TearDown() override { gm_3d_test_reset(); }
};

TEST_F(Projection, PointsGrowWithDepth)
{
    gm_3d_view_origin_set(100, 200, 16000);
    gm_3d_scale_z_set(1);
    // The scale here is 16000 plus half of z, taken relative to 16000. At z 32000 it is 32000,
    // which doubles distances from the view origin: x becomes 100 + 10 x 2 = 120.
    struct Case { gm_3d_point_type in; int16_t h, v; } cases[] = {
        {{10, 20, 0}, 110, 220},
        {{10, 20, 32000}, 120, 240},
        {{-10, -20, 0}, 90, 180},
        {{1, 1, -32000}, 100, 200},   // scale 0 at this depth
    };
    for (Case& c : cases) {
        gm_2d_point_type out{};
        gm_3d_project_one(&out, &c.in);
        EXPECT_EQ(out.x, c.h);
        EXPECT_EQ(out.y, c.v);
    }
}

TEST_F(Projection, ScaleShiftIsTheDivisorsBitLength)
{
    // After a reset the shift is 3 with a divisor of 8, whereas setting 8 through the function
    // gives a shift of 4, as the table shows.
    EXPECT_EQ(gm_3d_scale_shift_z, 3);
    EXPECT_EQ(gm_3d_scale_divisor_z, 8);
    // 7 is 111 in binary and needs 3 bits, 8 is 1000 and needs 4. Zero is the exception and gets a
    // shift of 1.
    struct Case { int16_t divisor, shift; } cases[] = {{0, 1}, {1, 1}, {4, 3}, {7, 3}, {8, 4}, {15, 4}, {32, 6}};
    for (const Case& c : cases) {
        gm_3d_scale_z_set(c.divisor);
        EXPECT_EQ(gm_3d_scale_shift_z, c.shift) << c.divisor;
        EXPECT_EQ(gm_3d_scale_divisor_z, c.divisor);
    }
    gm_3d_scale_x_y_set(6);
    EXPECT_EQ(gm_3d_scale_divisor_x_y, 6);
}

TEST_F(Projection, LargeArraysGoInBlocks)
{
    gm_3d_view_origin_set(5, 7, 16000);
    gm_3d_scale_z_set(1);
    std::vector<gm_3d_point_type> in(70000);
    // The coordinates repeat at different rates, so a block read from the wrong place shows up.
    // Point 32000 has x 200 and must land at 205; reading the start again would give 5.
    for (size_t i = 0; i < in.size(); ++i) in[i] = gm_3d_point_type{int32_t(i % 300), int32_t(i % 200), int32_t(i % 5)};
    // Filled with -1, which none of these points projects to, so an entry that was never written
    // stands out.
    std::vector<gm_2d_point_type> out(in.size(), gm_2d_point_type{-1, -1});
    gm_3d_to_2d_project(out.data(), in.data(), int32_t(in.size()));
    // These indexes are the two ends of the array and the points next to the borders at 32000 and
    // 64000.
    for (size_t i : {size_t(0), size_t(31999), size_t(32000), size_t(64000), size_t(69999)}) {
        gm_2d_point_type one{};
        gm_3d_project_one(&one, &in[i]);
        EXPECT_EQ(out[i].x, one.x) << i;
        EXPECT_EQ(out[i].y, one.y) << i;
    }
    std::vector<gm_2d_point_type> untouched(2, gm_2d_point_type{-1, -1});
    gm_3d_to_2d_project(untouched.data(), in.data(), 0);
    EXPECT_EQ(untouched[0].x, -1);
}

TEST_F(Projection, FarPointsDoNotWrapAround)
{
    // s x x passes 32 bits here: 48000 x 200000.
    gm_3d_view_origin_set(0, 0, 16000);
    gm_3d_scale_z_set(1);
    gm_3d_point_type far{200000, 0, 64000};
    gm_2d_point_type out{};
    gm_3d_project_one(&out, &far);
    // The product is 9.6 billion and needs 64 bits. Divided by 16000 it is 600000, of which the
    // 16-bit field keeps the low part, 10176.
    EXPECT_EQ(out.x, int16_t(int32_t(48000LL * 200000 / 16000)));
}

TEST_F(Projection, InverseProjections)
{
    gm_3d_view_origin_set(100, 200, 16000);
    gm_3d_scale_z_set(1);
    // The depth is an input here: z must be set before the call, and only x and y are filled in.
    gm_3d_point_type p{0, 0, 32000};
    gm_2d_point_type screen{240, 120};
    gm_3d_inverse_project_one(&p, &screen);
    // Depth 32000 doubles distances, so going back halves them: (120 - 100) / 2 = 10 and (240 -
    // 200) / 2 = 20.
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.z, 32000);

    gm_3d_point_type at{140, 260, 0}, floor{};
    gm_3d_screen_to_point_project(&floor, &at, 0);
    // On the floor, the vertical screen distance turns into depth: 260 - 200 = 60 becomes z, while
    // 140 - 100 = 40 stays x.
    EXPECT_EQ(floor.x, 40);
    EXPECT_EQ(floor.y, 0);
    EXPECT_EQ(floor.z, 60);

    // A zero scale leaves the point alone instead of dividing by zero.
    gm_3d_view_origin_set(0, 0, 0);
    gm_3d_point_type kept{1, 2, 0};
    gm_3d_inverse_project_one(&kept, &screen);
    EXPECT_EQ(kept.x, 1);
    gm_3d_screen_to_point_project(&kept, &at, 0);
    EXPECT_EQ(kept.y, 2);
}

TEST_F(Projection, ExtremesAndFloor)
{
    gm_3d_point_type points[3] = {{0, -50, 9}, {0, 10, 3}, {0, 30, 3}};
    EXPECT_EQ(gm_3d_index_min_z_get_f(points, 3), 1);
    EXPECT_EQ(gm_3d_min_y_find(points, 3), -50);
    EXPECT_EQ(gm_3d_max_y_find(points, 3), 30);
    // Returns the lowest y and subtracts it from every point in place, so the lowest lands on 0
    // and 10 becomes 60.
    EXPECT_EQ(gm_3d_floor_y(points, 3), -50);
    EXPECT_EQ(points[0].y, 0);
    EXPECT_EQ(points[1].y, 60);
    EXPECT_EQ(points[2].y, 80);

    gm_3d_point_type low[2] = {{0, -20000, 0}, {0, -17000, 0}};
    // The searches start from fixed bounds, not from the first point. If every y lies below
    // -16384, the maximum is -16384, and the minimum mirrors this at 16384.
    EXPECT_EQ(gm_3d_max_y_find(low, 2), -16384);
    gm_3d_point_type high[2] = {{0, 20000, 0}, {0, 30000, 0}};
    EXPECT_EQ(gm_3d_min_y_find(high, 2), 16384);
    EXPECT_EQ(gm_3d_floor_y(high, 2), 16384);
    // The shift uses the bounded minimum, so the lowest of these points ends at 3616 instead of 0.
    EXPECT_EQ(high[0].y, 20000 - 16384);

    std::vector<gm_3d_point_type> many(70000, gm_3d_point_type{0, 100, 0});
    // The lowest point sits far beyond the 16-bit index range. The first point must still be
    // lowered by it, so the minimum has to be known for the whole array before anything is
    // shifted.
    many[65000].y = 40;
    EXPECT_EQ(gm_3d_floor_y(many.data(), int32_t(many.size())), 40);
    EXPECT_EQ(many[0].y, 60);
    EXPECT_EQ(many[65000].y, 0);
}

} // namespace
