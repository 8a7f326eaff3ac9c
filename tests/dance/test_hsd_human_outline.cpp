// The built-in body drawn as one outline: its tables made at start-up (and what a
// failed allocation leaves), the outline's points turned, scaled and placed at
// hand-worked screen places, and built-in-body figures drawn as the outline in the
// outline style with the body option, or in their style while the tables are missing.
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <string>

#include "bd_body_dots.h"
#include "dn_test_dance.h"
#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "dc_documents.h"
#include "os_off_screen.h"
#include "graphics_fixture.h"
#include "hsd_human_outline.h"
#include "mm_memory_mgr.h"
#include "pc_points_cache.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "ub_unit_body.h"
#include "um_matrix.h"

namespace {

class BodyOutline : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        em_error_reset();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        skd_test_reset();
        pc_point_cache_test_reset();
        bd_body_free();
        ub_unit_body_test_reset();
        hsd_human_outline_install();
    }
    void TearDown() override
    {
        mm_test_fail_after(0);
        bd_body_free();
        ub_unit_body_test_reset();
        skd_body_outline_draw_function = nullptr;
        em_error_reset();
        GraphicsTest::TearDown();
    }
};

TEST_F(BodyOutline, TablesStopAtTheFirstFailedAllocationWithItsErrorPending)
{
    // The contour table, the joints and the dots are the first three allocations: each
    // refused in turn stops the making there, reports and leaves the body undrawable.
    for (int32_t k = 1; k <= 3; ++k) {
        bd_body_free();
        ub_unit_body_test_reset();
        em_error_reset();
        mm_test_fail_after(k);
        const bool failed = bd_body_initialize();
        mm_test_fail_after(0);
        EXPECT_TRUE(failed) << k;
        EXPECT_TRUE(em_error_occurred_f()) << k;
        EXPECT_FALSE(bd_body_ready_f()) << k;
        EXPECT_EQ(bd_body_dot_polygon, nullptr) << k;
    }
    // A later start with memory to spare makes the rest and answers no error.
    em_error_reset();
    EXPECT_FALSE(bd_body_initialize());
    EXPECT_TRUE(bd_body_ready_f());
    ASSERT_NE(bd_body_dots_hndl, nullptr);
    EXPECT_EQ(mm_handle_size_get_f(bd_body_contours_hndl), BD_BODY_CONTOURS_BYTES);
    // The copies hold the unit body's tables: the first dot sits at (-1357, 1551, 0).
    const ub_body_dot& first = reinterpret_cast<ub_body_dot*>(*bd_body_dots_hndl)[0];
    EXPECT_EQ(first.offset.x, -1357);
    EXPECT_EQ(first.offset.y, 1551);
    EXPECT_EQ(reinterpret_cast<ub_body_joint*>(*bd_body_joints_hndl)[36].offset.x, -824);
    EXPECT_EQ(gm_2d_polygon_count_f(bd_body_dot_polygon), 102);

    bd_body_free();
    EXPECT_EQ(bd_body_joints_hndl, nullptr);
    EXPECT_EQ(bd_body_contours_hndl, nullptr);
    EXPECT_EQ(bd_body_dots_hndl, nullptr);
    EXPECT_EQ(bd_body_dot_polygon, nullptr);
}

TEST_F(BodyOutline, TransformPlacesPointsAtHandWorkedScreenPlaces)
{
    // Projection: view origin (60, 180) at depth 16000, so a point at depth 0 lands at
    // (60 + x, 180 + y). The 2D layer's 3D divisor is 4, so a height of 1 divides the
    // body's points by int(172.727 x 4) = 690, and a location unit is 100 / 4 = 25.
    gm_3d_view_origin_set(60, 180, 16000);
    gm_2d_polygon_type** polygon = gm_2d_polygon_create_f(102);
    ASSERT_NE(polygon, nullptr);
    struct Case {
        const char* what;
        coord3 location;
        uint16_t turn;
        float height;
        uint8_t pin;
        gm_3d_point_type first;   // point 0; point 1 is (0, -6900, 0), the rest (0, 0, 0)
        int x, y;                 // where point 0 lands
        int tolerance;
    } cases[] = {
        {"in place", {0, 0, 0}, 0, 1.0f, 0, {6900, 13800, 0}, 70, 160, 0},
        {"moved right one unit", {1, 0, 0}, 0, 1.0f, 0, {6900, 13800, 0}, 95, 160, 0},
        {"moved up one unit", {0, 1, 0}, 0, 1.0f, 0, {6900, 13800, 0}, 70, 135, 0},
        // Pinned, point 1 (the lowest, 10 rows below the floor) is lifted onto it.
        {"pinned", {0, 0, 0}, 0, 1.0f, 1, {6900, 13800, 0}, 70, 150, 0},
        // A quarter turn about the vertical swings the point's x into depth.
        {"quarter turn", {0, 0, 0}, 16384, 1.0f, 0, {6900, 13800, 0}, 60, 160, 1},
        // Twice the height, half the divisor: int(172.727 / 2 x 4) = 345.
        {"twice as tall", {0, 0, 0}, 0, 2.0f, 0, {6900, 13800, 0}, 80, 140, 0},
        // A figure so tall that the divisor would be 0 draws at one unit a pixel.
        {"very tall", {0, 0, 0}, 0, 1.0e9f, 0, {5, 7, 0}, 65, 173, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm_3d_point_type points[102] = {};
        points[0] = c.first;
        points[1] = {0, -6900, 0};
        coord3 at = c.location;
        um_push();
        um_identity();
        ASSERT_TRUE(hsd_outline_2d_polygon_transform(polygon, points, &at, c.turn, c.height, c.pin));
        um_pop();
        const gm_2d_point_type* out = gm_2d_polygon_points_f(polygon);
        EXPECT_NEAR(out[0].x, c.x, c.tolerance);
        EXPECT_NEAR(out[0].y, c.y, c.tolerance);
        // The outline is closed: its last point is its first.
        EXPECT_EQ(out[101].x, out[0].x);
        EXPECT_EQ(out[101].y, out[0].y);
        EXPECT_EQ(gm_2d_polygon_count_f(polygon), 102);
    }
    // No height, no outline: the polygon is left as it was.
    for (float height : {0.0f, -1.0f, NAN}) {
        gm_3d_point_type points[102] = {};
        points[0] = {6900, 13800, 0};
        const gm_2d_point_type before = gm_2d_polygon_points_f(polygon)[0];
        EXPECT_FALSE(hsd_outline_2d_polygon_transform(polygon, points, nullptr, 0, height, 0)) << height;
        EXPECT_EQ(gm_2d_polygon_points_f(polygon)[0].x, before.x);
        EXPECT_EQ(points[0].x, 6900);
    }
    gm_2d_polygon_dispose(polygon);
}

TEST_F(BodyOutline, BuiltInBodyInTheOutlineStyleWithTheBodyOptionDrawsTheOutline)
{
    // A built-in-body figure of 51 joints without part objects: in its own style it has
    // nothing to draw.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::chain_skeleton(51);
    sk_skeleton_model_creator_set(skeleton, SK_MODEL_CREATOR_MALE);
    std::vector<uq_quaternion> pose(51, uq_quaternion{16384, {0, 0, 0}});
    const int16_t style = SKD_STYLE_OUTLINE | SKD_OPTION_BODY_OUTLINE;
    // Height 8: divisor int(172.727 / 8 x 4) = 86. Unposed, the first dot (-1357, 1551)
    // lands at (100 - 15, 100 - 18) = (85, 82) with the view origin at (100, 100).
    auto draw = [&](gm_2d_rect_type* bounds) {
        open_window(200, 200);
        gm_2d_rect_type all{0, 0, 200, 200};
        char** buffer = os_off_screen_allocate(&all);
        ASSERT_NE(buffer, nullptr);
        os_off_screen_drawing_set(buffer);
        gm_3d_view_origin_set(100, 100, 16000);
        um_push();
        um_identity();
        coord3 at{0, 0, 0};
        skd_skeleton_draw(skeleton, pose.data(), &at, 0, 8.0f, style, nullptr, nullptr, bounds, 0, 1, 0, nullptr);
        um_pop();
        os_off_screen_drawing_clear(buffer);
        os_off_screen_copy(buffer, &all);
        os_off_screen_deallocate(buffer);
    };

    // Before the tables are made (no body container at start), the figure is drawn in
    // its style: nothing, and the bounds stay empty.
    gm_2d_rect_type bounds{-32000, 0, 0, 0};
    draw(&bounds);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(marked(pl::Rect{0, 0, 200, 200}).empty());

    ASSERT_FALSE(bd_body_initialize());
    bounds = {-32000, 0, 0, 0};
    draw(&bounds);
    EXPECT_FALSE(em_error_occurred_f());
    if (const char* dir = std::getenv("TV_TEST_PNG_DIR")) {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> pixels = pl::test_backing_copy(window, &w, &h);
        QImage(reinterpret_cast<const uchar*>(pixels.data()), w, h, QImage::Format_ARGB32)
            .save(QString::fromStdString(std::string(dir) + "/body_outline.png"));
    }
    EXPECT_NE(pixel(85, 82), kWhite);
    // The body is 16384 units tall, about 190 rows at this divisor, and narrower than tall.
    EXPECT_NE(bounds.top, -32000);
    const int rows = bounds.bottom - bounds.top;
    const int columns = bounds.right - bounds.left;
    EXPECT_GT(rows, 150);
    EXPECT_LT(rows, 230);
    EXPECT_LT(columns, rows);
    EXPECT_LE(bounds.top, 82);
    EXPECT_GE(bounds.bottom, 82);
    const size_t ink = marked(pl::Rect{0, 0, 200, 200}).size();
    EXPECT_GT(ink, size_t(rows));

    // Without the body option the same figure is walked in its style again.
    const int16_t plain = SKD_STYLE_OUTLINE;
    open_window(200, 200);
    gm_2d_rect_type all{0, 0, 200, 200};
    char** buffer = os_off_screen_allocate(&all);
    ASSERT_NE(buffer, nullptr);
    os_off_screen_drawing_set(buffer);
    um_push();
    um_identity();
    coord3 at{0, 0, 0};
    skd_skeleton_draw(skeleton, pose.data(), &at, 0, 8.0f, plain, nullptr, nullptr, nullptr, 0, 1, 0, nullptr);
    um_pop();
    os_off_screen_drawing_clear(buffer);
    os_off_screen_copy(buffer, &all);
    os_off_screen_deallocate(buffer);
    EXPECT_TRUE(marked(pl::Rect{0, 0, 200, 200}).empty());
}

} // namespace
