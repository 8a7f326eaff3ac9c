// Part objects drawn flat: boxes with their hidden corner, meshes line by line, open
// outlines and closed polygons, checked at hand-worked pixels of an off-screen buffer
// copied to a window; hit tests against faces, cells and closed shapes.
#include <QImage>

#include <tuple>
#include <utility>

#include <cstdlib>
#include <string>
#include <vector>

#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "graphics_fixture.h"
#include "jts_joint_selection.h"
#include "o3d_object_draw.h"
#include "pob_part_object.h"
#include "skd_skeleton_draw.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

namespace {

class PartDrawing : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        dn_hooks_reset();
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        skd_test_reset();
        o3d_object_draw_install();
        // Hit tests outside a drawing pass see points as pixels too.
        gm_3d_view_origin_set(0, 0, 16000);
    }
    void TearDown() override
    {
        o3d_object_draw_free();
        skd_test_reset();
        GraphicsTest::TearDown();
    }

    // Draws into a buffer of a 120 x 200 window, copied to the window afterwards. The
    // view origin (0, 0) at distance 16000 with points of depth below 8 maps every point
    // to the pixel of its x and y.
    template <typename Draw> void draw_in_buffer(Draw draw, int32_t origin_x = 0, int32_t origin_y = 0)
    {
        open_window(120, 200);
        gm_2d_rect_type all {0, 0, 200, 120};
        char** buffer = os_off_screen_allocate(&all);
        ASSERT_NE(buffer, nullptr);
        os_off_screen_drawing_set(buffer);
        gm_3d_view_origin_set(origin_x, origin_y, 16000);
        um_push();
        um_identity();
        draw();
        um_pop();
        os_off_screen_drawing_clear(buffer);
        os_off_screen_copy(buffer, &all);
        os_off_screen_deallocate(buffer);
    }

    bool ink_near(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (pixel(x + dx, y + dy) != kWhite) return true;
        return false;
    }

    void save_png(const char* name)
    {
        if (const char* dir = std::getenv("TV_TEST_PNG_DIR")) {
            int32_t w = 0, h = 0;
            std::vector<uint32_t> pixels = pl::test_backing_copy(window, &w, &h);
            QImage image(reinterpret_cast<const uchar*>(pixels.data()), w, h, QImage::Format_ARGB32);
            image.save(QString::fromStdString(std::string(dir) + "/" + name));
        }
    }
};

SKD_PARAMS_TYPE_STRUCT params(int16_t mode, int16_t hit_x = 0, int16_t hit_y = 0)
{
    SKD_PARAMS_TYPE_STRUCT p {};
    p.mode = mode;
    p.hit_point = {hit_y, hit_x};
    p.bounds.top = -32000;
    return p;
}

// A box seen at a slant: the front face (corners 0-3) from (20, 60) to (70, 110), the
// back face (corners 4-7) 30 right and 30 up; corner 0 lies nearest the eye.
std::vector<gm_3d_point_type> slanted_box()
{
    std::vector<gm_3d_point_type> c(8);
    for (int i = 0; i < 8; ++i) {
        c[i].x = 20 + (i & 1 ? 50 : 0) + (i & 4 ? 30 : 0);
        c[i].y = 60 + (i & 2 ? 50 : 0) - (i & 4 ? 30 : 0);
        c[i].z = i == 0 ? 0 : (i & 4 ? 5 : 1);
    }
    return c;
}

// A part object holding the points' element lists: a mesh of nu by nv points.
DT_DATA_HEADER_TYPE_STRUCT** mesh_object(int32_t nu, int32_t nv, bool uclosed, bool vclosed)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    EXPECT_NE(object, nullptr);
    EXPECT_FALSE(o3_object_points_count_set_e(object, nu * nv));
    EXPECT_FALSE(o3_object_geom_add_e(object, 0, O3_OBJECT_GEOM_KIND_POLY_MESH));
    POLY_MESH_GEOM_INFO_TYPE info {nu, nv, uint8_t(uclosed), uint8_t(vclosed)};
    o3_object_geom_info_set(object, 0, &info);
    o3_object_geom_point_count_set(object);
    return object;
}

// Rows 20, 35, 50 and columns 20, 40, 60, 80.
std::vector<gm_3d_point_type> grid_points()
{
    std::vector<gm_3d_point_type> g;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) g.push_back({20 + 20 * c, 20 + 15 * r, 0});
    return g;
}

} // namespace

TEST_F(PartDrawing, BoxLeavesOutTheEdgesOfItsNearestCorner)
{
    std::vector<gm_3d_point_type> box = slanted_box();
    SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
    draw_in_buffer([&] { o3d_object_extents_do(nullptr, box.data(), &p); });
    save_png("part_box.png");
    // The 9 edges drawn, at their middles: front bottom and right, the whole back face,
    // 3 of 4 depth edges.
    for (auto [x, y] : {std::pair{45, 110}, {70, 85}, {75, 30}, {75, 80}, {50, 55}, {100, 55}, {85, 45}, {35, 95},
                        {85, 95}})
        EXPECT_NE(pixel(x, y), kWhite) << x << "," << y;
    // Corner 0's three edges: front top (0,1), front left (0,2), the depth edge (0,4).
    for (auto [x, y] : {std::pair{45, 60}, {20, 85}, {35, 45}}) EXPECT_FALSE(ink_near(x, y)) << x << "," << y;
    EXPECT_EQ(p.bounds.top, 30);
    EXPECT_EQ(p.bounds.left, 20);
    EXPECT_EQ(p.bounds.bottom, 110);
    EXPECT_EQ(p.bounds.right, 100);
}

TEST_F(PartDrawing, TinyBoxesDrawALineOrAFramedRectangle)
{
    struct Case {
        const char* name;
        int high, wide;
    };
    for (const Case& c : {Case {"flat", 1, 6}, Case {"two by two", 2, 2}}) {
        SCOPED_TRACE(c.name);
        std::vector<gm_3d_point_type> box(8);
        for (int i = 0; i < 8; ++i) box[i] = {50 + (i & 1 ? c.wide : 0), 50 + (i & 2 ? c.high : 0), i & 4 ? 4 : 1};
        SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
        draw_in_buffer([&] { o3d_object_extents_do(nullptr, box.data(), &p); });
        EXPECT_EQ(p.bounds.top, 50);
        EXPECT_EQ(p.bounds.left, 50);
        EXPECT_EQ(p.bounds.bottom, 50 + c.high);
        EXPECT_EQ(p.bounds.right, 50 + c.wide);
        EXPECT_NE(pixel(50, 50), kWhite);
        EXPECT_EQ(pixel(45, 45), kWhite);
        EXPECT_EQ(pixel(60, 60), kWhite);
    }
}

TEST_F(PartDrawing, BoxHitsOnlyInsideAFace)
{
    std::vector<gm_3d_point_type> box = slanted_box();
    struct Case {
        int16_t x, y;
        unsigned char hit;
    };
    // (25, 35) and (95, 105) lie inside the rectangle 20..100 by 30..110 but in its
    // empty corners, well beyond the slanted edges' 4-pixel reach; (10, 70) is outside.
    for (const Case& c : {Case {40, 70, 1}, Case {75, 45, 1}, Case {25, 35, 0}, Case {95, 105, 0}, Case {10, 70, 0}}) {
        SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_HIT_TEST, c.x, c.y);
        EXPECT_EQ(o3d_object_extents_do(nullptr, box.data(), &p), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(p.bounds.top, -32000) << "a hit test extends no bounds";
    }
}

// The hit reach of a line of half width 3 is twice that, 6 pixels, taken strictly.
TEST_F(PartDrawing, StickHitsWithinItsReach)
{
    gm_3d_point_type ends[2] = {{10, 10, 0}, {10, 90, 0}};
    for (auto [x, hit] : {std::pair<int16_t, unsigned char> {10, 1}, {15, 1}, {16, 0}, {20, 0}}) {
        SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_HIT_TEST, x, 50);
        EXPECT_EQ(o3d_object_sticks_do(nullptr, ends, &p), hit) << x;
    }
    SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
    draw_in_buffer([&] { EXPECT_EQ(o3d_object_sticks_do(nullptr, ends, &p), 1); });
    EXPECT_NE(pixel(10, 50), kWhite);
    EXPECT_EQ(pixel(12, 50), kWhite);
}

TEST_F(PartDrawing, MeshDrawsEachGridLineOnceAndHitsItsCells)
{
    std::vector<gm_3d_point_type> grid = grid_points();
    DT_DATA_HEADER_TYPE_STRUCT** object = mesh_object(3, 4, false, false);
    SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
    draw_in_buffer([&] { o3d_object_geom_do(object, grid.data(), &p); });
    save_png("part_mesh.png");
    // 3 rows of 3 segments and 4 columns of 2 segments: the 17 lines of the grid.
    for (int y : {20, 35, 50})
        for (int x : {30, 50, 70}) EXPECT_NE(pixel(x, y), kWhite) << x << "," << y;
    for (int x : {20, 40, 60, 80})
        for (int y : {27, 43}) EXPECT_NE(pixel(x, y), kWhite) << x << "," << y;
    // Cell middles stay empty; nothing joins the last column back to the first.
    for (auto [x, y] : {std::pair{30, 27}, {70, 43}, {50, 60}}) EXPECT_EQ(pixel(x, y), kWhite) << x << "," << y;
    EXPECT_EQ(p.bounds.top, 20);
    EXPECT_EQ(p.bounds.left, 20);
    EXPECT_EQ(p.bounds.bottom, 50);
    EXPECT_EQ(p.bounds.right, 80);

    for (auto [x, y, hit] : {std::tuple<int16_t, int16_t, unsigned char> {70, 43, 1}, {30, 27, 1}, {90, 27, 0}}) {
        SKD_PARAMS_TYPE_STRUCT h = params(SKD_MODE_HIT_TEST, x, y);
        EXPECT_EQ(o3d_object_geom_do(object, grid.data(), &h), hit) << x << "," << y;
    }
    dt_data_dispose(object);
}

TEST_F(PartDrawing, ClosedMeshesJoinTheirEnds)
{
    // Two rows of three points whose middle column bulges up and down; closing each
    // row frames the quad from the last column back to the first, straight across.
    struct Case {
        const char* name;
        bool uclosed, vclosed;
    };
    std::vector<gm_3d_point_type> ring = {{20, 20, 0}, {60, 10, 0}, {100, 20, 0}, {20, 50, 0}, {60, 40, 0}, {100, 50, 0}};
    for (const Case& c : {Case {"open", false, false}, Case {"u closed", true, false}}) {
        SCOPED_TRACE(c.name);
        DT_DATA_HEADER_TYPE_STRUCT** object = mesh_object(2, 3, c.uclosed, c.vclosed);
        SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
        draw_in_buffer([&] { o3d_object_geom_do(object, ring.data(), &p); });
        // The closing quad (20,20)-(100,20) runs straight across under the top peak.
        EXPECT_EQ(pixel(40, 20) != kWhite, c.uclosed);
        dt_data_dispose(object);
    }
}

TEST_F(PartDrawing, OutlineIsDrawnOpenAndHitTestedClosed)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    ASSERT_NE(object, nullptr);
    ASSERT_FALSE(o3_object_outline_points_count_set_e(object, 3));
    ASSERT_FALSE(o3_object_outline_geom_add_e(object, 0));
    o3_object_outline_point_count_set(object);
    gm_3d_point_type corner[3] = {{20, 20, 0}, {20, 60, 0}, {60, 60, 0}};
    SKD_PARAMS_TYPE_STRUCT p = params(SKD_MODE_DRAW);
    draw_in_buffer([&] { o3d_object_outline_do(object, corner, &p); });
    EXPECT_NE(pixel(20, 40), kWhite);
    EXPECT_NE(pixel(40, 60), kWhite);
    EXPECT_FALSE(ink_near(40, 40)) << "no closing line back to the first point";
    SKD_PARAMS_TYPE_STRUCT inside = params(SKD_MODE_HIT_TEST, 30, 50);
    EXPECT_EQ(o3d_object_outline_do(object, corner, &inside), 1);
    SKD_PARAMS_TYPE_STRUCT outside = params(SKD_MODE_HIT_TEST, 50, 30);
    EXPECT_EQ(o3d_object_outline_do(object, corner, &outside), 0);
    // Contours are closed whether drawn or tested; an object without any answers no hit.
    EXPECT_EQ(o3d_object_contours_do(object, corner, &inside), 0);
    dt_data_dispose(object);
}

// Installed, the walk draws a chosen joint's box: joint 1's box of the two-stick figure
// at divisor 40 runs from 2048 to 6144 units up (rows 180 - 51 = 129 to 180 - 153 = 27)
// and 1024 units to either side (25 pixels about x = 60); the root's box is not drawn.
TEST_F(PartDrawing, TheWalkDrawsTheBoxOfTheChosenJoint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::two_sticks();
    const float d = sk_skeleton_default_height_get_f(skeleton);
    std::vector<uq_quaternion> pose(2, uq_quaternion {16384, {0, 0, 0}});
    JTS_JOINTS_SELECTION_TYPE_STRUCT** chosen = jts_joint_selection_create_f(skeleton);
    ASSERT_NE(chosen, nullptr);
    jts_joint_selection_set(chosen, 1, 1);
    gm_2d_rect_type bounds {};
    draw_in_buffer(
        [&] {
            coord3 at {0, 0, 0};
            skd_skeleton_draw(skeleton, pose.data(), &at, 0, d * 16.0f, SKD_STYLE_BOXES, chosen, nullptr, &bounds, 0,
                              1, 0, nullptr);
        },
        60, 180);
    save_png("part_walk_box.png");
    EXPECT_NEAR(bounds.top, 27, 1);
    EXPECT_NEAR(bounds.bottom, 129, 1);
    EXPECT_NEAR(bounds.left, 35, 1);
    EXPECT_NEAR(bounds.right, 85, 1);
    for (auto [x, y] : {std::pair{60, 27}, {60, 129}, {35, 80}, {85, 80}}) EXPECT_TRUE(ink_near(x, y)) << x << "," << y;
    for (auto [x, y] : {std::pair{60, 80}, {60, 160}, {60, 178}}) EXPECT_EQ(pixel(x, y), kWhite) << x << "," << y;
    jts_joint_selection_dispose(chosen);
    sk_skeleton_hndl_dispose(skeleton);
}
