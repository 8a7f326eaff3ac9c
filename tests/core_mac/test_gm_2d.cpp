// 2D geometry, hit tests, polygons, text that fits and outline tracking.
#include <cstring>

#include "gm_2d.h"
#include "graphics_fixture.h"
#include "mm_memory_mgr.h"

namespace {

using pl::Rect;

using Geometry2D = GraphicsTest;

// Returns a new polygon that the caller must dispose. The bounds are worked out last, because they
// depend on the points already being in place. The count goes through int16_t, so a list must stay
// within 16 bits.
gm_2d_polygon_type** polygon_of(std::initializer_list<gm_2d_point_type> points)
{
    gm_2d_polygon_type** polygon = gm_2d_polygon_create_f(int16_t(points.size()));
    int i = 0;
    for (const gm_2d_point_type& p : points) gm_2d_polygon_points_f(polygon)[i++] = p;
    gm_2d_polygon_rect_calc(polygon);
    return polygon;
}

TEST(Geometry2DPure, PointOnLineTable)
{
    // Points are written y first, then x. With a half width of 1, a point 1 off the line counts
    // and one 2 off does not, yet along the line x 52 still counts past the end at 50 and 53 does
    // not. In the slanted case 20, 22 lies only one pixel from its foot in each direction, so a
    // half width of 2 takes it in.
    struct Case { gm_2d_point_type a, b, p; int16_t half; unsigned char on; } cases[] = {
        {{10, 10}, {10, 50}, {11, 30}, 1, 1},
        {{10, 10}, {10, 50}, {10, 52}, 1, 1},   // near the end
        {{10, 10}, {10, 50}, {10, 53}, 1, 0},
        {{10, 10}, {10, 50}, {12, 30}, 1, 0},
        {{0, 0}, {40, 40}, {20, 22}, 2, 1},     // foot of the perpendicular at 21, 21
        {{0, 0}, {40, 40}, {20, 30}, 2, 0},
        {{0, 0}, {40, 40}, {50, 50}, 2, 0},     // beyond the bounds, far from the ends
        {{10, 5}, {60, 5}, {30, 6}, 1, 1},      // vertical
        {{10, 5}, {60, 5}, {30, 7}, 1, 0},
    };
    for (Case& c : cases)
        EXPECT_EQ(gm_2d_point_on_line_f(&c.a, &c.b, &c.p, c.half), c.on) << c.p.y << "," << c.p.x;
}

TEST(Geometry2DPure, RectanglesTable)
{
    // The fields run top, left, bottom, right, here and in the other literals.
    gm_2d_rect_type r{10, 10, 20, 20};
    // A negative inset grows the rectangle: 10 becomes 8 and 20 becomes 22 on both axes.
    gm_2d_rect_inset(&r, -2, -2);
    gm_2d_rect_type grown{8, 8, 22, 22};
    EXPECT_EQ(gm_2d_rect_equal_f(&r, &grown), 1);
    gm_2d_rect_type big{10, 10, 20, 20};
    // Insetting a side of 10 by 6 gives top 16 and bottom 14. The crossed edges are kept as they
    // are, not clamped, and such a rectangle counts as empty.
    gm_2d_rect_inset(&big, 6, 6);
    EXPECT_GT(big.top, big.bottom);
    EXPECT_EQ(gm_2d_rect_empty(&big), 1);

    gm_2d_rect_type a{0, 0, 10, 10}, b{5, 5, 15, 15}, c{20, 20, 30, 30}, out{};
    EXPECT_EQ(gm_2d_rect_intersect(&a, &b, &out), 1);
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.right, 10);
    EXPECT_EQ(gm_2d_rect_intersect(&a, &c, &out), 0);
    // A failed intersection also clears the output. Combining the four fields with OR gives 0 only
    // if each of them is 0.
    EXPECT_EQ(out.top | out.left | out.bottom | out.right, 0);
    gm_2d_rect_intersect(&a, &b, &a);  // out may be an input
    EXPECT_EQ(a.left, 5);
    // The union spans the gap between the two: 5 to 30 on both axes, though nothing covers 15 to
    // 20.
    gm_2d_rect_union(&b, &c, &out);
    EXPECT_EQ(out.top, 5);
    EXPECT_EQ(out.right, 30);
    gm_2d_rect_type f{1, 2, 3, 4};
    // Flipping swaps top with left and bottom with right, so 1, 2, 3, 4 becomes 2, 1, 4, 3.
    gm_2d_rect_flip(&f);
    EXPECT_EQ(f.top, 2);
    EXPECT_EQ(f.right, 3);

    // Top and left belong to a rectangle, bottom and right do not: y 9 is inside a bottom of 10, y
    // 10 is already out.
    gm_2d_point_type in{9, 9}, edge{10, 9};
    gm_2d_rect_type r10{0, 0, 10, 10};
    EXPECT_EQ(gm_2d_point_in_rect(&in, &r10), 1);
    EXPECT_EQ(gm_2d_point_in_rect(&edge, &r10), 0);
    gm_2d_circle_type circle{0, 0, 5};
    // Distances are compared with the radius inclusive: 9 + 16 is exactly 25 and counts, 16 + 16
    // is 32 and does not.
    gm_2d_point_type on{3, 4}, off{4, 4};
    EXPECT_EQ(gm_2d_point_in_circle(&on, &circle), 1);
    EXPECT_EQ(gm_2d_point_in_circle(&off, &circle), 0);
}

TEST(Geometry2DPure, ExtremePoints)
{
    // Every x ties at -32000, close to the lowest 16-bit value. The search must still give a valid
    // index, the first one, rather than miss points this small.
    gm_2d_point_type all_low[3] = {{0, -32000}, {1, -32000}, {2, -32000}};
    EXPECT_EQ(gm_2d_index_max_x_get_f(all_low, 3), 0);
    // Taken apart, the x values are 7, 9, -2, 9 and the y values 5, -3, 8, 8. Both maxima are
    // ties, between points 1 and 3 for x and 2 and 3 for y, and the lower index wins.
    gm_2d_point_type points[4] = {{5, 7}, {-3, 9}, {8, -2}, {8, 9}};
    EXPECT_EQ(gm_2d_index_min_x_get_f(points, 4), 2);
    EXPECT_EQ(gm_2d_index_max_x_get_f(points, 4), 1);  // the first of the largest
    EXPECT_EQ(gm_2d_index_min_y_get_f(points, 4), 1);
    EXPECT_EQ(gm_2d_index_max_y_get_f(points, 4), 2);
    gm_2d_rect_type r{1, 1, 1, 1};
    // With no points the rectangle is not written, so the 1 from its initialiser survives.
    gm_2d_points_rect_calc(points, 0, &r);
    EXPECT_EQ(r.top, 1);
    // The bounds stop at the largest coordinates themselves, 8 and 9, with no extra pixel added
    // for the bottom and right.
    gm_2d_points_rect_calc(points, 4, &r);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.left, -2);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_EQ(r.right, 9);
}

TEST_F(Geometry2D, PolygonCompressKeepsChangesOnly)
{
    const gm_2d_point_type A{1, 1}, B{5, 9};
    // Only neighbouring repeats collapse, so the last A stays although it equals the first: A, A,
    // B, B, B, A becomes A, B, A.
    gm_2d_polygon_type** polygon = polygon_of({A, A, B, B, B, A});
    gm_2d_polygon_compress(polygon);
    // The size field must shrink with the points: 10 bytes of size and bounds plus three points of
    // 4 bytes make 22.
    EXPECT_EQ((*polygon)->size, 22);
    ASSERT_EQ(gm_2d_polygon_count_f(polygon), 3);
    EXPECT_EQ(gm_2d_polygon_points_f(polygon)[1].x, 9);
    EXPECT_EQ(gm_2d_polygon_points_f(polygon)[2].x, 1);
    // The first distance goes to x and the second to y. The bounds move along with the points:
    // left goes from 1 to 11 while the first y goes from 1 to 21.
    gm_2d_polygon_offset(polygon, 10, 20);
    EXPECT_EQ(gm_2d_polygon_points_f(polygon)[0].y, 21);
    EXPECT_EQ((*polygon)->bounds.left, 11);
    gm_2d_polygon_dispose(polygon);
    gm_2d_polygon_dispose(nullptr);
}

TEST_F(Geometry2D, PolygonHitTestsAnswerWithoutDrawing)
{
    open_window();
    gm_2d_polygon_type** square = polygon_of({{10, 10}, {10, 50}, {50, 50}, {50, 10}, {10, 10}});
    const std::vector<uint32_t> before = snapshot();
    // Logging starts after the polygon is built, so whatever the log holds comes from the hit
    // tests alone.
    pl::draw_log_start();
    // The square's bounds end at 50 and become 52 when enlarged by two. The bottom edge is
    // exclusive, which is why y 51 still hits and y 52 misses.
    struct Case { gm_2d_point_type p; unsigned char in; } cases[] = {
        {{30, 30}, 1},   // inside
        {{11, 30}, 1},   // on the outline
        {{49, 49}, 1},
        {{51, 30}, 1},   // within two pixels of the outline
        {{52, 30}, 0},   // beyond the bounds enlarged by two
        {{5, 5}, 0},
    };
    for (Case& c : cases) EXPECT_EQ(gm_2d_point_in_polygon_f(&c.p, square), c.in) << c.p.y << "," << c.p.x;
    // The first rectangle overlaps the corner from 45 to 50, the second begins ten pixels beyond
    // it.
    gm_2d_rect_type meets{45, 45, 60, 60}, apart{60, 60, 70, 70};
    EXPECT_EQ(gm_2d_rect_in_polygon_f(&meets, square), 1);
    EXPECT_EQ(gm_2d_rect_in_polygon_f(&apart, square), 0);
    // No outline was framed into the window while testing.
    EXPECT_TRUE(pl::draw_log_take().empty());
    // Comparing pixels as well as the log catches drawing that was made and then undone wrongly.
    EXPECT_EQ(snapshot(), before);

    gm_2d_point_type on_edge{30, 50};
    EXPECT_EQ(gm_2d_point_on_polygon_f(&on_edge, square, 1), 1);
    gm_2d_polygon_type** open = polygon_of({{10, 10}, {10, 50}, {50, 50}});
    gm_2d_point_type closing{30, 10};  // on the edge back to the start, which an open outline lacks
    EXPECT_EQ(gm_2d_point_on_polygon_f(&closing, open, 1), 0);
    gm_2d_polygon_dispose(square);
    gm_2d_polygon_dispose(open);
}

TEST_F(Geometry2D, TextShortenedToFit)
{
    open_window();
    // Wide letters, so that the shortened texts are narrower than the whole.
    char text[] = "mmmmmm";
    // Fitted text is drawn condensed, so the widths must be measured in that face. Bold is set
    // afterwards to give the drawing call a different style to start from.
    pl::text_face_set(GM_STYLE_CONDENSED);
    const std::string abcd = "mmmm\xE2\x80\xA6", abc = "mmm\xE2\x80\xA6";
    const int16_t w_abcd = pl::text_width(abcd.data(), abcd.size());
    const int16_t w_abc = pl::text_width(abc.data(), abc.size());
    // The ellipsis is one character but three bytes in UTF-8, hence the length of 3.
    const int16_t w_ellipsis = pl::text_width("\xE2\x80\xA6", 3);
    pl::text_face_set(GM_STYLE_BOLD);

    // Each of the first two widths is one pixel more than its text needs, so exactly that many
    // letters must remain. The third is one pixel short of the ellipsis alone, and 1000 leaves
    // room for the whole text.
    struct Case { int16_t width; const char* drawn; } cases[] = {
        {int16_t(w_abcd + 1), "mmmm\xE2\x80\xA6"},
        {int16_t(w_abc + 1), "mmm\xE2\x80\xA6"},
        {int16_t(w_ellipsis - 1), nullptr},   // narrower than the ellipsis: nothing
        {1000, "mmmmmm"},
    };
    for (const Case& c : cases) {
        pl::draw_log_start();
        gm_2d_move_to(2, 20);
        // The last argument allows shortening; the call after the loop passes 0 to forbid it.
        gm_2d_str_draw_to_fit(text, c.width, 1);
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        if (c.drawn) {
            ASSERT_EQ(log.size(), size_t(1)) << c.width;
            EXPECT_EQ(log[0].text, c.drawn);
        } else {
            EXPECT_TRUE(log.empty());
        }
        // The style ends up plain whether or not something was drawn. It is not put back to the
        // bold that was set before, so callers must set their own style again.
        EXPECT_EQ(gm_text_style_get_f(), GM_STYLE_PLAIN);
        // Bold again, so that the next round cannot pass merely because the style was plain
        // already.
        pl::text_face_set(GM_STYLE_BOLD);
    }
    // Without shortening, the whole text is drawn condensed, too wide.
    pl::draw_log_start();
    gm_2d_str_draw_to_fit(text, 5, 0);
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    ASSERT_EQ(log.size(), size_t(1));
    EXPECT_EQ(log[0].text, "mmmmmm");
}

TEST_F(Geometry2D, ShapesAsTheProgramGivesThem)
{
    open_window();
    pl::draw_log_start();
    // Circle arguments are the centre's x and y, then the radius: 20 - 5 gives top 15 and 30 - 5
    // gives left 25.
    gm_2d_circle_frame(30, 20, 5);
    // Both oval sizes are measured from the centre, across and then down: left is 30 - 8 = 22 and
    // top is 20 - 4 = 16.
    gm_2d_oval_fill(30, 20, 8, 4);
    gm_2d_arc_frame(30, 20, 10, 0.0f, 90.5f);
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    ASSERT_EQ(log.size(), size_t(3));
    EXPECT_EQ(log[0].rect.top, 15);
    EXPECT_EQ(log[0].rect.left, 25);
    EXPECT_EQ(log[0].rect.bottom, 25);
    EXPECT_EQ(log[1].rect.left, 22);
    EXPECT_EQ(log[1].rect.top, 16);
    // The arc from 0 to 90 degrees runs from the bottom of the circle to its right side.
    pl::erase_rect(Rect{0, 0, 80, 120});
    gm_2d_arc_frame(30, 20, 10, 0.0f, 90.0f);
    // The arc's frame runs from 20 to 40 across and 10 to 30 down. Right and bottom are exclusive,
    // so its outermost column is 39 and its lowest row 29.
    EXPECT_NE(pixel(39, 22), kWhite);   // right side, just below the middle
    EXPECT_NE(pixel(32, 29), kWhite);   // bottom, just right of the middle
    EXPECT_EQ(pixel(20, 20), kWhite);   // left side
    EXPECT_EQ(pixel(30, 10), kWhite);   // top
}

// Drives a tracking loop: each feedback call moves the mouse to the next point of the
// script; after the last it releases the button there.
struct Script {
    // Needed to turn the script's window coordinates into the global ones the mouse uses.
    int32_t window;
    // Must hold at least one point, because the release is placed at the last of them.
    std::vector<gm_2d_point_type> points;
    // Index of the point the next call will use; once it reaches the end, the button goes up.
    size_t next = 0;
    int calls = 0;
};

void step(Script& s)
{
    ++s.calls;
    // With two points, the first and second calls move the mouse and the third releases the
    // button.
    if (s.next < s.points.size()) {
        const gm_2d_point_type p = s.points[s.next++];
        // The platform point takes the vertical value first, so y is passed before x. The button
        // stays down, or tracking would end early.
        pl::test_set_mouse(pl::local_to_global(s.window, pl::Point{p.y, p.x}), true);
        return;
    }
    const gm_2d_point_type p = s.points.back();
    pl::Event up;
    up.what = pl::event_mouse_up;
    up.where = pl::local_to_global(s.window, pl::Point{p.y, p.x});
    // The release is given both as an event and as the mouse state, at the same place, so the two
    // sources agree on where tracking ended.
    pl::post_event(up);
    pl::test_set_mouse(up.where, false);
}

// The script travels through the tracker as an integer and is cast back here, so it must outlive
// the tracking call.
void rect_feedback(gm_2d_rect_type*, unsigned char, intptr_t parameter)
{
    step(*reinterpret_cast<Script*>(parameter));
}

void polygon_feedback(gm_2d_polygon_type**, unsigned char, intptr_t parameter)
{
    step(*reinterpret_cast<Script*>(parameter));
}

TEST_F(Geometry2D, RectangleTrackingMovesWithinItsLimit)
{
    open_window();
    const std::vector<uint32_t> before = snapshot();
    gm_2d_rect_type rect{10, 10, 20, 30}, limit{0, 0, 60, 100}, valid{0, 0, 300, 300};
    gm_2d_point_type start{15, 15};
    pl::test_set_mouse(pl::local_to_global(window, pl::Point{15, 15}), true);
    Script script{window, {{20, 25}, {70, 200}}};
    // The release point 70, 200 lies inside the valid area, so the move counts even though it is
    // beyond the limit. Unlimited, the rectangle would reach bottom 75 and right 215; it is pushed
    // back to 60 and 100 and keeps its height of 10 and width of 20.
    EXPECT_EQ(gm_2d_rect_track_f(&rect, &limit, &valid, &start, rect_feedback, intptr_t(&script)), 1);
    // Moved by (55, 185), then held inside the limit at its size.
    EXPECT_EQ(rect.right, 100);
    EXPECT_EQ(rect.left, 80);
    EXPECT_EQ(rect.bottom, 60);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(snapshot(), before);  // no outline left behind
    // Tracking has to leave the pen in its normal copy mode, or later drawing would come out
    // wrong.
    EXPECT_EQ(pl::pen_mode(), GM_MODE_PAT_COPY);
}

TEST_F(Geometry2D, RectangleTrackingReleasedOutsideValidChangesNothing)
{
    open_window();
    const std::vector<uint32_t> before = snapshot();
    gm_2d_rect_type rect{10, 10, 20, 30}, limit{0, 0, 80, 120}, valid{0, 0, 40, 40};
    gm_2d_point_type start{15, 15};
    pl::test_set_mouse(pl::local_to_global(window, pl::Point{15, 15}), true);
    // The first point is inside the valid area and the last is not. Only where the button is
    // released decides, so the earlier valid position is not kept.
    Script script{window, {{20, 25}, {60, 70}}};
    EXPECT_EQ(gm_2d_rect_track_f(&rect, &limit, &valid, &start, rect_feedback, intptr_t(&script)), 0);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Geometry2D, PolygonTrackingKeepsTheMovedCopy)
{
    open_window();
    const std::vector<uint32_t> before = snapshot();
    gm_2d_polygon_type** triangle = polygon_of({{10, 10}, {10, 30}, {25, 20}, {10, 10}});
    gm_2d_rect_type limit{0, 0, 40, 40}, valid{0, 0, 80, 120};
    gm_2d_point_type start{12, 12};
    pl::test_set_mouse(pl::local_to_global(window, pl::Point{12, 12}), true);
    Script script{window, {{14, 15}, {42, 22}}};
    // The move of 30, 10 puts the bounds at 40 to 55 down, 15 past the limit. Pulling them back by
    // 15 makes the first point's y 10 + 30 - 15 = 25, while x needs no correction. The result is
    // written into the caller's own polygon.
    EXPECT_EQ(gm_2d_polygon_track_f(triangle, &limit, &valid, &start, polygon_feedback, intptr_t(&script)), 1);
    // Moved by (30, 10), then pulled back up inside the limit's bottom.
    EXPECT_EQ(gm_2d_polygon_points_f(triangle)[0].x, 20);
    EXPECT_EQ((*triangle)->bounds.bottom, 40);
    EXPECT_EQ(gm_2d_polygon_points_f(triangle)[0].y, 25);
    EXPECT_EQ(snapshot(), before);
    gm_2d_polygon_dispose(triangle);
}

} // namespace
