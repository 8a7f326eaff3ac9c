// Sections of part objects: crossings of edges with a plane, polygons and meshes cut into
// segments, segments chained into polylines, contours and outlines of whole objects and
// skeletons. Results are checked by their geometry: every point on its plane, closed
// polylines, the areas they enclose, the number of sections and their heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "pob_part_object_contours.h"
#include "pob_parts_test_util.h"
#include "sk_joint_geometry.h"
#include "sk_test_figure.h"

namespace {

using Polyline = std::vector<UN_COORD3>;

// The fixture clears the contour module's own state as well as what PartsTest prepares, because
// cut segments go into a buffer that belongs to no object. Without the reset, segments_held()
// could count what an earlier test had cut.
class Contours : public PartsTest {
protected:
    void SetUp() override
    {
        PartsTest::SetUp();
        // Runs after the base set-up and again inside the polygon test for each case. The
        // failed-growth test also relies on it, since it needs a buffer that no earlier test has
        // already made large.
        o3_contour_test_reset();
    }
};

// Axis 0 is x and 1 is y; every other value gives z, so callers reduce joint axis codes with % 3
// before they come here.
int32_t component(const UN_COORD3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

// The polylines of a contour or outline list, each as its run of points.
std::vector<Polyline> polylines_of(DT_DATA_HEADER_TYPE_STRUCT** object, bool outline)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(
        object, outline ? O3_POSITION_OUTLINE_GEOM_INFO : O3_POSITION_CONTOUR_GEOM_INFO);
    DT_DATA_HEADER_TYPE_STRUCT** points = dt_data_element_hndl_get_f(
        object, outline ? O3_POSITION_OUTLINE_POINTS : O3_POSITION_CONTOUR_POINTS);
    std::vector<Polyline> out;
    int32_t total = dt_data_element_count_get_f(points);
    // Running sum of the counts met so far. Elements must lie end to end in the point list, so
    // this is also the index at which the next one has to start.
    int32_t covered = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(list); ++i) {
        O3_OBJECT_GEOM_TYPE element;
        dt_data_element_get_f(list, &element, i, int16_t(sizeof element));
        const int32_t first = element.point_index;  // packed fields are read by value
        // The count is only there once it has been stored in the element. Tests that call
        // o3_object_calculate_contour directly therefore call o3_object_contour_point_count_set
        // before they come here.
        const int32_t count = element.point_count;
        EXPECT_EQ(first, covered) << "element " << i << " does not follow on";
        Polyline line;
        // The second condition stops at the end of the point list, so an element with too large a
        // count gives a short polyline and a failed expectation below rather than a read past the
        // points.
        for (int32_t k = 0; k < count && first + k < total; ++k) {
            UN_COORD3 p;
            dt_data_element_get_f(points, &p, first + k, int16_t(sizeof p));
            line.push_back(p);
        }
        covered += count;
        out.push_back(line);
    }
    // Catches points left over at the end that belong to no element, which the check on each start
    // cannot see.
    EXPECT_EQ(covered, total) << "the stored counts do not cover the points";
    return out;
}

// A closed polyline repeats its first point at the end, so a four-sided section has five points.
// The size test comes first: it keeps front() off an empty line, and rejects a single point, which
// would trivially equal itself.
bool closed(const Polyline& line)
{
    return line.size() > 2 && line.front() == line.back();
}

// Twice the area a closed polyline encloses, seen along `axis` (shoelace, exact).
int64_t twice_area(const Polyline& line, int axis)
{
    // The two axes after `axis` in cyclic order span the section plane: for axis 1 these are z and
    // x.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    // 64 bits, because each product of two 16-bit coordinates can reach 2^30 and several are
    // added. For a square from 0 to 16384, two of the four edges add 16384 x 16384 each and the
    // others add 0, which is twice the area without a division.
    int64_t sum = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        sum += int64_t(component(line[i], a)) * component(line[i + 1], b) -
               int64_t(component(line[i + 1], a)) * component(line[i], b);
    // The sign only tells which way round the polyline runs, and the tests leave that open.
    return sum < 0 ? -sum : sum;
}

// The comparison is exact, with no tolerance for rounding. An empty line passes, so callers check
// the number of points or closed() as well.
bool on_plane(const Polyline& line, int axis, int32_t value)
{
    for (const UN_COORD3& p : line)
        if (component(p, axis) != value) return false;
    return true;
}

// 16384 units make 1.0. As that is a power of two, 16-bit unit values divide into a float exactly
// and no rounding is added before the box is built.
coord3 unit_to_float(int32_t x, int32_t y, int32_t z)
{
    return {float(x) / 16384.0f, float(y) / 16384.0f, float(z) / 16384.0f};
}

// A box part object between two unit corners (six faces of their own four points).
DT_DATA_HEADER_TYPE_STRUCT** unit_box(UN_COORD3 low, UN_COORD3 high)
{
    // The caller owns the object and releases it with dt_data_dispose.
    return sk_test::box_object(unit_to_float(low.x, low.y, low.z),
                               unit_to_float(high.x, high.y, high.z));
}

// Appends the unit points to the object's geometry and one element over them.
void geometry_add(DT_DATA_HEADER_TYPE_STRUCT** object, const std::vector<UN_COORD3>& points,
                  char kind, int32_t nu = 0, int32_t nv = 0, bool uclosed = false,
                  bool vclosed = false)
{
    // The new points go behind those already there, so the element added below starts at the old
    // count.
    int32_t first = o3_object_points_count_get_f(object);
    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    ASSERT_FALSE(o3_object_points_count_set_e(object, first + int32_t(points.size())));
    // Fetched after the count is raised, so that the pointer belongs to the list at its new size
    // and not to storage the growth may have replaced.
    UN_COORD3* unit = o3_object_unit_points_get_f(object);
    for (size_t i = 0; i < points.size(); ++i) unit[first + int32_t(i)] = points[i];
    ASSERT_FALSE(o3_object_geom_add_e(object, first, kind));
    // The element just added is the last in the list.
    int32_t element = o3_object_geom_count_get_f(object) - 1;
    // For a plain face the sizes and flags stay zero; only meshes pass rows, points per row and
    // wrapping.
    POLY_MESH_GEOM_INFO_TYPE mesh = {nu, nv, uint8_t(uclosed), uint8_t(vclosed)};
    o3_object_geom_info_set(object, element, &mesh);
    // The element was added with a start but no length. The lengths are worked out from the object
    // here, so this comes last, when the points and the mesh sizes are both in place.
    o3_object_geom_point_count_set(object);
}

// A regular n-gon of radius r in the plane z = 0, turned by half a step so that no
// corner lies on the x axis.
std::vector<UN_COORD3> ring(int n, double r, int32_t y_shift = 0, int32_t z = 0)
{
    std::vector<UN_COORD3> out;
    for (int i = 0; i < n; ++i) {
        // For n = 4 the corners lie at 45, 135, 225 and 315 degrees. With an odd n the middle
        // corner falls at angle pi, on the negative side of the x axis: for n = 3, i = 1 gives 1.5
        // x 2 pi / 3 = pi. The first point is not repeated at the end.
        double a = (i + 0.5) * 2.0 * M_PI / n;
        out.push_back({int16_t(std::lround(r * std::cos(a))),
                       int16_t(std::lround(r * std::sin(a)) + y_shift), int16_t(z)});
    }
    return out;
}

// A segment is stored as two points in the shared buffer, so half the points is the number of
// segments.
int32_t segments_held()
{
    return o3_contour_segment_points_count_get_f() / 2;
}

// Replaces the stored bounds and leaves the points as they are. Tests use it to give bounds to
// objects put together with geometry_add, or to make bounds and points disagree on purpose.
void unit_box_set(DT_DATA_HEADER_TYPE_STRUCT** object, UN_COORD3 low, UN_COORD3 high)
{
    const UN_COORD3 box[2] = {low, high};
    o3_object_unit_bounds_set(object, box);
}

// ---- crossings ----

TEST_F(Contours, AnEdgeCrossesThePlaneWhereItsCoordinateMeetsTheValue)
{
    struct Case {
        const char* what;
        UN_COORD3 p, q;
        int16_t axis, value;
        bool crosses;
        UN_COORD3 at;
    };
    // The crossing is found by linear interpolation along the edge. Across z from -8192 to 8192,
    // the plane 0 is halfway, so x = 100 + 200 / 2 = 200 and y = 100 - 200 / 2 = 0. Both ends
    // count as part of the edge, and an edge lying in the plane gives its first point.
    const Case cases[] = {
        {"vertical edge at its middle", {0, 0, 0}, {0, 16384, 0}, 1, 8192, true, {0, 8192, 0}},
        {"edge run backwards", {0, 16384, 0}, {0, 0, 0}, 1, 8192, true, {0, 8192, 0}},
        {"diagonal at a quarter", {0, 0, 0}, {16384, 16384, 16384}, 1, 4096, true, {4096, 4096, 4096}},
        {"negative coordinates", {-1000, -2000, 300}, {1000, 2000, -300}, 0, 0, true, {0, 0, 0}},
        {"ending on the plane", {5, 100, 7}, {9, 200, 11}, 1, 200, true, {9, 200, 11}},
        {"starting on the plane", {5, 100, 7}, {9, 200, 11}, 1, 100, true, {5, 100, 7}},
        {"lying in the plane", {5, 100, 7}, {9, 100, 11}, 1, 100, true, {5, 100, 7}},
        {"wholly above", {0, 10, 0}, {0, 20, 0}, 1, 5, false, {}},
        {"wholly below", {0, 10, 0}, {0, 20, 0}, 1, 25, false, {}},
        {"parallel beside the plane", {0, 10, 0}, {50, 10, 0}, 1, 11, false, {}},
        {"across z", {100, 100, -8192}, {300, -100, 8192}, 2, 0, true, {200, 0, 0}},
    };
    for (const Case& c : cases) {
        // The output starts at a value that is no case's answer, so a call that reports a crossing
        // without writing the point fails.
        UN_COORD3 p = c.p, q = c.q, out = {-1, -1, -1};
        EXPECT_EQ(o3_intersect(&out, c.axis, c.value, &p, &q) != 0, c.crosses) << c.what;
        if (c.crosses) {
            EXPECT_EQ(out, c.at) << c.what;
        }
    }
    // Missing the plane is an ordinary result and must not raise an error.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(Contours, AnAxisOtherThanXYOrZIsRefused)
{
    UN_COORD3 p = {0, 0, 0}, q = {10, 10, 10}, out;
    // The value 5 lies between the two ends on x, y and z alike, so the 0 returned can only come
    // from the axis.
    EXPECT_EQ(o3_intersect(&out, 3, 5, &p, &q), 0);
    EXPECT_TRUE(em_error_occurred_f());
    // Cleared so that the second call is judged by its own result. It has an axis below the range
    // and no object, and must come back with an error.
    em_error_reset();
    EXPECT_TRUE(o3_object_calculate_contour(-1, 0, nullptr));
}

// ---- polygons ----

TEST_F(Contours, APolygonAddsASegmentOnlyWhenItCrossesAtTwoDistinctPoints)
{
    struct Case {
        const char* what;
        std::vector<UN_COORD3> polygon;  // not closed; the test repeats the first point
        int16_t axis, value;
        int segments;
        UN_COORD3 a, b;  // the segment's ends, in any order
    };
    // By the crossing rules above, a plane through a corner is hit by both edges that meet there,
    // so equal points count once. Three hits with two distinct points make a segment; two hits on
    // the same corner make none. The square lying in the plane gives four distinct points, one for
    // each edge, and the folded polygon crosses at x = 5, 15, 25 and 37.5: more than two, so
    // neither adds anything.
    const Case cases[] = {
        {"square across its middle",
         {{0, 0, 0}, {16384, 0, 0}, {16384, 16384, 0}, {0, 16384, 0}}, 1, 8192, 1,
         {16384, 8192, 0}, {0, 8192, 0}},
        {"plane through a corner",
         {{0, 0, 0}, {16384, 8192, 0}, {0, 16384, 0}}, 1, 8192, 1, {16384, 8192, 0}, {0, 8192, 0}},
        {"plane along an edge", {{0, 0, 0}, {16384, 0, 0}, {0, 16384, 0}}, 1, 0, 1,
         {0, 0, 0}, {16384, 0, 0}},
        {"touching at one corner only", {{0, 0, 0}, {100, 50, 0}, {0, 100, 0}}, 0, 100, 0, {}, {}},
        {"lying in the plane", {{0, 5, 0}, {100, 5, 0}, {100, 5, 100}, {0, 5, 100}}, 1, 5, 0, {}, {}},
        {"missing the plane", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, 2, 1, 0, {}, {}},
        {"folded across the plane four times",
         {{0, 0, 0}, {10, 100, 0}, {20, 0, 0}, {30, 100, 0}, {40, -100, 0}}, 1, 50, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // Starts each case with an empty buffer, so the count below belongs to this polygon alone.
        o3_contour_test_reset();
        std::vector<UN_COORD3> closed_polygon = c.polygon;
        // The cut walks from each point to the next, so the first point has to stand again at the
        // end for the last edge. The count passed below leaves the repeat out.
        closed_polygon.push_back(c.polygon.front());
        o3_object_polygon_plane_intersects(nullptr, c.axis, c.value, closed_polygon.data(),
                                           int16_t(c.polygon.size()));
        ASSERT_EQ(segments_held(), c.segments) << c.what;
        if (c.segments == 1) {
            // Cutting the object section by section empties the buffer; here it is read
            // through a section of a one-face object instead.
            DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
            // geometry_add takes the polygon without the repeated point, unlike the direct call
            // above.
            geometry_add(object, c.polygon, O3_OBJECT_GEOM_KIND_POLYGON);
            EXPECT_FALSE(o3_object_calculate_contour(c.axis, c.value, object));
            o3_object_contour_point_count_set(object);
            std::vector<Polyline> lines = polylines_of(object, false);
            ASSERT_EQ(lines.size(), 1u) << c.what;
            ASSERT_EQ(lines[0].size(), 2u) << c.what;
            // Which end comes first depends on the order of the polygon's edges, so both
            // directions are accepted.
            EXPECT_TRUE((lines[0][0] == c.a && lines[0][1] == c.b) ||
                        (lines[0][0] == c.b && lines[0][1] == c.a))
                << c.what << ": " << lines[0][0] << " " << lines[0][1];
            dt_data_dispose(object);
        }
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(Contours, FacesOfThreeToNinetyEightPointsAreCutAndLargerOnesSkipped)
{
    struct Case {
        int points;
        size_t polylines;
    };
    // 3 and 98 are the smallest and largest faces that are cut, 2 and 99 their neighbours outside.
    // A skipped face is no error: the call below must still return false for it.
    for (const Case c : {Case{3, 1}, Case{4, 1}, Case{5, 1}, Case{98, 1}, Case{99, 0}, Case{2, 0}}) {
        DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
        // The two-point face does cross y = 0, but going out and coming back meet it at the same
        // point (0, 0, 0), so it has no segment to give.
        std::vector<UN_COORD3> face = c.points == 2 ? std::vector<UN_COORD3>{{0, -100, 0}, {0, 100, 0}}
                                                    : ring(c.points, 8000.0);
        geometry_add(object, face, O3_OBJECT_GEOM_KIND_POLYGON);
        EXPECT_FALSE(o3_object_calculate_contour(1, 0, object)) << c.points;
        o3_object_contour_point_count_set(object);
        std::vector<Polyline> lines = polylines_of(object, false);
        ASSERT_EQ(lines.size(), c.polylines) << c.points << " points";
        if (c.polylines) {
            // The chord across the ring's middle, on the plane y = 0: from corner to
            // corner of an odd ring, between two edges' middles of an even one.
            EXPECT_TRUE(on_plane(lines[0], 1, 0));
            // Distance from the centre to the middle of an edge. An odd ring is cut from its
            // corner at x = -8000 to the middle of the opposite edge: for 5 points 8000 + 6472 =
            // 14472. An even one is cut between two edge middles: for 4 points 2 x 5657 = 11314.
            // The tolerance of 3 units takes up the rounding of the corners.
            const double inner = 8000.0 * std::cos(M_PI / c.points);
            const double chord = c.points % 2 ? 8000.0 + inner : 2.0 * inner;
            EXPECT_NEAR(std::abs(lines[0][0].x - lines[0][1].x), chord, 3.0) << c.points;
        }
        dt_data_dispose(object);
    }
}

// ---- chaining and whole sections ----

TEST_F(Contours, ACubeCutAcrossItsMiddleIsOneClosedSquare)
{
    // Each of the four side faces gives one segment, and top and bottom miss the plane.
    // Neighbouring faces have their own copies of the shared corners, so chaining has to match
    // segment ends by coordinates, not by point index.
    DT_DATA_HEADER_TYPE_STRUCT** cube = unit_box({0, 0, 0}, {16384, 16384, 16384});
    EXPECT_FALSE(o3_object_calculate_contour(1, 8192, cube));
    o3_object_contour_point_count_set(cube);
    std::vector<Polyline> lines = polylines_of(cube, false);
    ASSERT_EQ(lines.size(), 1u);
    const Polyline& square = lines[0];
    ASSERT_EQ(square.size(), 5u);
    EXPECT_TRUE(closed(square));
    EXPECT_TRUE(on_plane(square, 1, 8192));
    // The four crossings are the middles of the vertical edges: the corners of the face.
    for (const UN_COORD3& p : square) {
        EXPECT_TRUE(p.x == 0 || p.x == 16384) << p;
        EXPECT_TRUE(p.z == 0 || p.z == 16384) << p;
    }
    // Only the first four points are compared, as the fifth is the repeat of the first. Together
    // with the checks above this means each corner occurs once.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = i + 1; j < 4; ++j) EXPECT_FALSE(square[i] == square[j]);
    // The section is 16384 by 16384, and the area function gives twice that.
    EXPECT_EQ(twice_area(square, 1), 2 * int64_t(16384) * 16384);
    dt_data_dispose(cube);
}

TEST_F(Contours, TwoSeparateBoxesGiveTwoClosedPolylines)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = unit_box({0, 0, 0}, {1000, 1000, 1000});
    // A second box, its own points appended after the first one's.
    std::vector<UN_COORD3> second;
    UN_COORD3* first = o3_object_unit_points_get_f(object);
    // The copy is moved by 3000 on x, which leaves a gap of 2000 to the first box, and stretched
    // to 2000 on z so that the two sections differ in area. All 24 points are copied out before
    // the first is appended, so `first` is not read after the point list grows.
    for (int i = 0; i < 24; ++i) second.push_back({int16_t(first[i].x + 3000), first[i].y, int16_t(first[i].z * 2)});
    // Face f takes points 4f to 4f + 3, the order in which the box stores them.
    for (int f = 0; f < 6; ++f)
        geometry_add(object, {second.begin() + 4 * f, second.begin() + 4 * f + 4},
                     O3_OBJECT_GEOM_KIND_POLYGON);
    EXPECT_FALSE(o3_object_calculate_contour(1, 500, object));
    o3_object_contour_point_count_set(object);
    std::vector<Polyline> lines = polylines_of(object, false);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<int64_t> areas;
    for (const Polyline& line : lines) {
        EXPECT_EQ(line.size(), 5u);
        EXPECT_TRUE(closed(line));
        EXPECT_TRUE(on_plane(line, 1, 500));
        areas.push_back(twice_area(line, 1));
    }
    // Sorted because the order of the two polylines is not what this test is about.
    std::sort(areas.begin(), areas.end());
    EXPECT_EQ(areas[0], 2 * 1000 * 1000);
    EXPECT_EQ(areas[1], 2 * 1000 * 2000);
    dt_data_dispose(object);
}

TEST_F(Contours, APolylineGrowsOnlyAtItsEndAndTheLastUnusedSegmentStartsTheNext)
{
    // Three faces in a row, open at both ends, sharing their vertical edges. Each cut
    // runs from the face's right edge to its left one, so the first polyline (x 1000 to
    // 0) cannot grow; the last face starts the second, which runs on through the middle.
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    for (int16_t x = 0; x < 3000; x += 1000)
        geometry_add(object, {{x, 0, 0}, {int16_t(x + 1000), 0, 0}, {int16_t(x + 1000), 1000, 0}, {x, 1000, 0}},
                     O3_OBJECT_GEOM_KIND_POLYGON);
    EXPECT_FALSE(o3_object_calculate_contour(1, 500, object));
    o3_object_contour_point_count_set(object);
    std::vector<Polyline> lines = polylines_of(object, false);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<std::vector<int16_t>> xs;
    for (const Polyline& line : lines) {
        EXPECT_TRUE(on_plane(line, 1, 500));
        xs.emplace_back();
        for (const UN_COORD3& p : line) xs.back().push_back(p.x);
    }
    // The cuts are 1000 to 0, 2000 to 1000 and 3000 to 2000, in the order of the faces. The first
    // ends at x = 0, where no other segment has an end. The middle one would fit its start, but a
    // polyline is not extended there.
    EXPECT_EQ(xs[0], (std::vector<int16_t>{1000, 0}));
    // The last segment left, 3000 to 2000, starts this polyline, and 2000 to 1000 continues it.
    // Two segments sharing an end give three points.
    EXPECT_EQ(xs[1], (std::vector<int16_t>{3000, 2000, 1000}));
    dt_data_dispose(object);
}

TEST_F(Contours, ATubeMeshIsCutIntoOneRingAndItsCapsCloseItAlongItsLength)
{
    // A closed tube of 5 rings of 16 points along y, each row wrapping round.
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    std::vector<UN_COORD3> points;
    const int nu = 5, nv = 16;
    for (int r = 0; r < nu; ++r) {
        std::vector<UN_COORD3> row = ring(nv, 4000.0);
        // The ring is drawn in x and y and then laid down: its y becomes z, and the row's place
        // along the tube, 0 to 8000 in steps of 2000, becomes y.
        for (UN_COORD3 p : row) points.push_back({p.x, int16_t(r * 2000), p.y});
    }
    // The first flag joins the last point of each row to its first; without it the section would
    // have a gap. The second stays false, as the last row does not join the first.
    geometry_add(object, points, O3_OBJECT_GEOM_KIND_POLY_MESH, nu, nv, true, false);
    // The plane 3000 lies between the rows at 2000 and 4000, so the 16 patches between them give
    // one segment each: 16 points and the repeated first one.
    EXPECT_FALSE(o3_object_calculate_contour(1, 3000, object));
    o3_object_contour_point_count_set(object);
    std::vector<Polyline> lines = polylines_of(object, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), size_t(nv + 1));
    EXPECT_TRUE(closed(lines[0]));
    EXPECT_TRUE(on_plane(lines[0], 1, 3000));
    // The ring's area: a regular 16-gon of radius 4000, 16 / 2 x r^2 x sin(2 pi / 16).
    const double expected = 2.0 * 8.0 * 4000.0 * 4000.0 * std::sin(2.0 * M_PI / 16.0);
    // About 97.97 million. The 0.2 percent allows for rounding the crossings to whole units.
    EXPECT_NEAR(double(twice_area(lines[0], 1)), expected, expected * 0.002);

    // Along its length (x = 0) the walls and the fans of the two caps make one closed
    // outline of the tube's side view: 8000 wide (less the flat of the ring), 8000 long.
    EXPECT_FALSE(o3_object_calculate_contour(0, 0, object));
    // A direct cut adds to the contours already stored, so the counts are set again to take in the
    // second section too.
    o3_object_contour_point_count_set(object);
    lines = polylines_of(object, false);
    ASSERT_EQ(lines.size(), 2u);  // the first section is still there
    EXPECT_TRUE(closed(lines[1]));
    EXPECT_TRUE(on_plane(lines[1], 0, 0));
    // Both start outside the 16-bit range, so the first point replaces them. The ends 0 and 8000
    // are reached only if the section takes in the caps.
    int32_t low_y = 99999, high_y = -99999;
    for (const UN_COORD3& p : lines[1]) {
        low_y = std::min<int32_t>(low_y, p.y);
        high_y = std::max<int32_t>(high_y, p.y);
    }
    EXPECT_EQ(low_y, 0);
    EXPECT_EQ(high_y, 8000);
    dt_data_dispose(object);
}

// ---- contours ----

TEST_F(Contours, ContoursByCountAreSlabMiddlesAcrossTheJointAxis)
{
    struct Case {
        char axis_code;
        int16_t count;
        std::vector<int32_t> at;  // the section heights, in order
    };
    // A box 8192 wide on x and z and 16384 on y, centred.
    const Case cases[] = {
        {1, 4, {-6144, -2048, 2048, 6144}},
        {4, 4, {-6144, -2048, 2048, 6144}},  // -Y cuts like +Y
        {0, 2, {-2048, 2048}},
        {5, 1, {0}},
        {2, 3, {-2731, -1, 2729}},  // steps of 8192 / 3 = 2730, truncated
    };
    for (const Case& c : cases) {
        const std::vector<int32_t>& at = c.at;
        DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({-4096, -8192, -4096}, {4096, 8192, 4096});
        EXPECT_FALSE(o3_object_geom_to_contours_given_count(16384, 16384, 16384, c.axis_code, box,
                                                            c.count));
        std::vector<Polyline> lines = polylines_of(box, false);
        // Codes 0 to 2 and 3 to 5 are the two directions of x, y and z, so 4 % 3 = 1 is y again.
        const int axis = c.axis_code % 3;
        ASSERT_EQ(lines.size(), at.size()) << int(c.axis_code);
        // Across y the box shows its 8192 square end; across x or z it shows a side of 8192 by
        // 16384.
        const int64_t face = axis == 1 ? 8192LL * 8192 : 8192LL * 16384;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(closed(lines[i])) << int(c.axis_code) << " section " << i;
            EXPECT_TRUE(on_plane(lines[i], axis, at[i])) << int(c.axis_code) << " section " << i;
            EXPECT_EQ(twice_area(lines[i], axis), 2 * face);
        }
        EXPECT_TRUE(o3_object_contours_exists_f(box));
        dt_data_dispose(box);
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(Contours, NewContoursReplaceTheOldOnes)
{
    DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({-4096, -8192, -4096}, {4096, 8192, 4096});
    o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 7);
    EXPECT_EQ(o3_object_contour_geom_count_get_f(box), 7);
    o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 2);
    EXPECT_EQ(o3_object_contour_geom_count_get_f(box), 2);
    // Two closed squares of five points. The points of the seven old sections must go too, not
    // only their elements.
    EXPECT_EQ(o3_object_contour_points_count_get_f(box), 10);
    // Of this point only the coordinate on the cut axis counts; axis code 4 cuts across y, so the
    // section lies at 1234.
    UN_COORD3 through = {0, 1234, 0};
    o3_object_geom_to_one_contour_given_offset(0, 0, 0, 4, box, &through);
    std::vector<Polyline> lines = polylines_of(box, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(on_plane(lines[0], 1, 1234));
    EXPECT_TRUE(closed(lines[0]));
    dt_data_dispose(box);
}

TEST_F(Contours, TheAutomaticCountFollowsTheObjectsShareOfTheFigure)
{
    struct Case {
        const char* what;
        int16_t length, width;  // extents on y and on x and z
        int16_t figure_height;
        size_t contours;
    };
    // The expected counts follow v = sqrt(40 x e / D x sqrt r), rounded to the nearest whole
    // number and no more than 10. Here e is the extent along the axis, D the figure's height and r
    // length over width, taken as 1 when the object is wider than long. A length of 1000 in a
    // figure of 4000 gives sqrt(40 x 0.25) = 3.16, so 3. A height of 0 gives no share to work
    // with, and the count is then the full 10.
    const Case cases[] = {
        // e / D = 0.5 and twice as long as wide: sqrt(40 x 0.5 x sqrt 2) = 5.3.
        {"twice as long as wide, half the figure", 8192, 4096, 16384, 5},
        {"a cube, a thirty-second of the figure", 1000, 1000, 32000, 1},   // v = 1.12
        {"a cube, three fortieths of the figure", 2400, 2400, 32000, 2},   // v = 1.73
        {"a cube as tall as the figure", 8192, 8192, 8192, 6},             // v = 6.32
        {"a slender rod taller than the figure", 16000, 200, 8000, 10},    // v = 26.6
        {"a figure never measured", 1000, 1000, 0, 10},
        {"wider than long", 1000, 8000, 4000, 3},                          // r = 1: v = 3.16
    };
    for (const Case& c : cases) {
        // The lengths in the table are even, so halving loses nothing and the box is centred with
        // its full extent.
        const int16_t hl = c.length / 2, hw = c.width / 2;
        DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({int16_t(-hw), int16_t(-hl), int16_t(-hw)},
                                                    {hw, hl, hw});
        EXPECT_FALSE(o3_object_geom_to_contours(16384, c.figure_height, 16384, 1, box));
        std::vector<Polyline> lines = polylines_of(box, false);
        EXPECT_EQ(lines.size(), c.contours) << c.what;
        for (const Polyline& line : lines) EXPECT_TRUE(closed(line)) << c.what;
        dt_data_dispose(box);
    }
}

TEST_F(Contours, AnObjectFlatOnAnyAxisGetsNoContoursWhateverTheJointAxis)
{
    const UN_COORD3 highs[] = {{0, 4096, 4096}, {4096, 0, 4096}, {4096, 4096, 0}};
    for (const UN_COORD3& high : highs) {
        for (char axis_code = 0; axis_code < 6; ++axis_code) {
            DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({0, 0, 0}, high);
            // Old contours of the object do not survive either.
            unit_box_set(box, {0, 0, 0}, {4096, 4096, 4096});
            // Runs while the bounds are wide, at the middle height y = 2048, to give the object
            // contours that the next call has to remove. The points themselves stay flat
            // throughout.
            o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 1);
            unit_box_set(box, {0, 0, 0}, high);
            // A flat object is not an error: the call succeeds, and the lists are empty
            // afterwards.
            EXPECT_FALSE(o3_object_geom_to_contours(16384, 16384, 16384, axis_code, box));
            EXPECT_EQ(o3_object_contour_geom_count_get_f(box), 0) << high << " axis " << int(axis_code);
            EXPECT_EQ(o3_object_contour_points_count_get_f(box), 0);
            dt_data_dispose(box);
        }
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(Contours, EmptyObjectsAndUnknownAxisCodesLeaveNoContours)
{
    DT_DATA_HEADER_TYPE_STRUCT** empty = o3_object_create_f();
    // Having nothing to cut is a success with an empty result, for contours and outlines alike.
    EXPECT_FALSE(o3_object_geom_to_contours(16384, 16384, 16384, 1, empty));
    EXPECT_FALSE(o3_object_geom_to_outline(16384, 16384, 16384, empty));
    EXPECT_FALSE(o3_object_contours_exists_f(empty));
    EXPECT_FALSE(o3_object_outline_exists_f(empty));
    dt_data_dispose(empty);

    // One past the last code, one below the first, and one far away. All three lie outside 0 to 5
    // whether char is signed or not.
    for (char axis_code : {char(6), char(-1), char(100)}) {
        DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({0, 0, 0}, {4096, 4096, 4096});
        // Three contours are made first, so that the zero below shows the old ones were cleared
        // and not merely that none were added.
        o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 3);
        EXPECT_FALSE(o3_object_geom_to_contours(16384, 16384, 16384, axis_code, box));
        EXPECT_EQ(o3_object_contour_geom_count_get_f(box), 0) << int(axis_code);
        UN_COORD3 at = {1, 1, 1};
        EXPECT_FALSE(o3_object_geom_to_one_contour_given_offset(0, 0, 0, axis_code, box, &at));
        EXPECT_EQ(o3_object_contour_geom_count_get_f(box), 0) << int(axis_code);
        dt_data_dispose(box);
    }
    EXPECT_FALSE(em_error_occurred_f());
}

// ---- outlines ----

TEST_F(Contours, AnOutlineIsThreeSectionsThroughTheMiddleOfTheBox)
{
    struct Case {
        const char* what;
        UN_COORD3 low, high;
    };
    const Case cases[] = {
        {"centred box", {-2000, -3000, -1000}, {2000, 3000, 1000}},
        // A limb hanging below its joint: the section across y goes through the limb's
        // middle, not through the level of the middle on x.
        {"box hanging below the joint", {-2048, -16384, -1024}, {2048, 0, 1024}},
    };
    for (const Case& c : cases) {
        DT_DATA_HEADER_TYPE_STRUCT** box = unit_box(c.low, c.high);
        EXPECT_FALSE(o3_object_geom_to_outline(0, 0, 0, box)) << c.what;
        std::vector<Polyline> lines = polylines_of(box, true);
        ASSERT_EQ(lines.size(), 3u) << c.what;
        for (int axis = 0; axis < 3; ++axis) {
            // For the hanging box this is (-16384 + 0) / 2 = -8192 on y, while the middle on x is
            // 0. A section across y at 0 would only touch the top of the box.
            const int32_t middle = (component(c.low, axis) + component(c.high, axis)) / 2;
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const int64_t face = int64_t(component(c.high, a) - component(c.low, a)) *
                                 (component(c.high, b) - component(c.low, b));
            // The sections are stored in the order x, y, z, so the axis is also the index of the
            // polyline.
            EXPECT_TRUE(on_plane(lines[axis], axis, middle)) << c.what << " axis " << axis;
            EXPECT_TRUE(closed(lines[axis])) << c.what << " axis " << axis;
            EXPECT_EQ(lines[axis].size(), 5u);
            EXPECT_EQ(twice_area(lines[axis], axis), 2 * face) << c.what << " axis " << axis;
        }
        EXPECT_TRUE(o3_object_outline_exists_f(box));
        dt_data_dispose(box);
    }
}

TEST_F(Contours, TheStrokesOfOneOutlineSectionAreJoined)
{
    // Two faces whose edges nearly meet (a few units apart, as rounding leaves them): the
    // cut across them chains as two polylines, and the clean-up joins them into one.
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    geometry_add(object, {{0, -100, 0}, {0, 100, 0}, {1000, 100, 1000}, {1000, -100, 1000}},
                 O3_OBJECT_GEOM_KIND_POLYGON);
    geometry_add(object, {{1005, -100, 1003}, {1005, 100, 1003}, {2000, 100, 0}, {2000, -100, 0}},
                 O3_OBJECT_GEOM_KIND_POLYGON);
    // geometry_add sets no bounds, and the outline takes its planes from them: the middles are x =
    // 1000, y = 0 and z = 501. The cut across y therefore runs through both faces.
    unit_box_set(object, {0, -100, 0}, {2000, 100, 1003});
    EXPECT_FALSE(o3_object_geom_to_outline(0, 0, 0, object));
    std::vector<Polyline> lines = polylines_of(object, true);
    // Only the section across y meets the faces along their length.
    std::vector<Polyline> across_y;
    // The other two planes meet the faces in upright strokes from y = -100 to 100, so this test
    // drops them.
    for (const Polyline& line : lines)
        if (on_plane(line, 1, 0)) across_y.push_back(line);
    ASSERT_EQ(across_y.size(), 1u);
    // The two strokes end at (1000, 0, 1000) and start again at (1005, 0, 1003). Joining keeps
    // both of these points, so two and two make four.
    EXPECT_EQ(across_y[0].size(), 4u);
    dt_data_dispose(object);
}

TEST_F(Contours, AnOutlineIsAddedToTheOutlinesAlreadyThere)
{
    DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({-100, -100, -100}, {100, 100, 100});
    o3_object_geom_to_outline(0, 0, 0, box);
    o3_object_geom_to_outline(0, 0, 0, box);
    std::vector<Polyline> lines = polylines_of(box, true);
    // Contours are replaced on each call but outlines add up: two calls of three sections make six
    // polylines of five points.
    EXPECT_EQ(lines.size(), 6u);
    EXPECT_EQ(o3_object_outline_points_count_get_f(box), 30);
    dt_data_dispose(box);
}

// ---- refusals and failures ----

TEST_F(Contours, AGeometryListThatDoesNotFitItsPointsIsRefusedAndNothingChanges)
{
    struct Case {
        const char* what;
        int32_t point_index;
        char kind;
        POLY_MESH_GEOM_INFO_TYPE mesh;
    };
    // A box has 24 points in six faces. The damage lies in a start outside these points, or in a
    // mesh whose rows times columns exceed them: 40 x 40 = 1600. The last case asks for
    // 10,000,000,000 points, more than 32 bits hold, so the size has to be judged without a 32-bit
    // product.
    const Case cases[] = {
        {"face starting past the points", 500, O3_OBJECT_GEOM_KIND_POLYGON, {}},
        {"face starting before the points", -4, O3_OBJECT_GEOM_KIND_POLYGON, {}},
        {"mesh with more rows than points", 0, O3_OBJECT_GEOM_KIND_POLY_MESH, {40, 40, 0, 0}},
        {"old mesh kind with a negative row count", 0, O3_OBJECT_GEOM_KIND_POLY_MESH_OLD, {-1, 4, 0, 0}},
        {"mesh of billions of points", 0, O3_OBJECT_GEOM_KIND_POLY_MESH, {100000, 100000, 0, 0}},
    };
    for (const Case& c : cases) {
        DT_DATA_HEADER_TYPE_STRUCT** box = unit_box({-4096, -4096, -4096}, {4096, 4096, 4096});
        o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 3);
        o3_object_geom_to_outline(0, 0, 0, box);
        ASSERT_FALSE(em_error_occurred_f());
        // A face of the box is replaced by the damaged element.
        o3_object_geom_set(box, 2, c.point_index, c.kind);
        o3_object_geom_info_set(box, 2, &c.mesh);
        // Asks for 5 sections where 3 exist. Finding 3 afterwards shows that the geometry was
        // checked before the old contours were cleared.
        EXPECT_TRUE(o3_object_geom_to_contours_given_count(0, 0, 0, 1, box, 5)) << c.what;
        int32_t code = 0;
        int16_t error_class = 0, level = 0;
        em_error_first_get(&code, &error_class, &level);
        EXPECT_NE(code, 0) << c.what;
        // Cleared after each refusal, so that every call has to report the damage itself.
        em_error_reset();
        EXPECT_TRUE(o3_object_geom_to_outline(0, 0, 0, box)) << c.what;
        em_error_reset();
        EXPECT_TRUE(o3_object_calculate_contour(1, 0, box)) << c.what;
        em_error_reset();
        // The sections made before are kept whole.
        EXPECT_EQ(polylines_of(box, false).size(), 3u) << c.what;
        EXPECT_EQ(polylines_of(box, true).size(), 3u) << c.what;
        // The single-element cuts refuse it too, and an element the list lacks.
        if (c.kind == O3_OBJECT_GEOM_KIND_POLYGON) {
            // The cuts of a single element are checked through the error manager alone, each with
            // the kind of element it is made for.
            o3_geom_list_to_contour(box, 2, 1, 0);
        } else {
            o3_geom_mesh_to_contour(box, 2, 1, 0);
        }
        EXPECT_TRUE(em_error_occurred_f()) << c.what;
        em_error_reset();
        // Index 99 is far beyond the six elements of the box.
        o3_geom_list_to_contour(box, 99, 1, 0);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
        dt_data_dispose(box);
    }
}

TEST_F(Contours, AFailedGrowthOfTheSegmentBufferIsReportedAndStopsTheSection)
{
    // Tubes of 8 and 64 points round, two rows each.
    auto tube = [](int nv) {
        DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
        std::vector<UN_COORD3> points;
        for (int r = 0; r < 2; ++r)
            for (UN_COORD3 p : ring(nv, 8000.0)) points.push_back({p.x, int16_t(r * 2000), p.y});
        geometry_add(object, points, O3_OBJECT_GEOM_KIND_POLY_MESH, 2, nv, true, false);
        return object;
    };
    DT_DATA_HEADER_TYPE_STRUCT** small = tube(8);
    DT_DATA_HEADER_TYPE_STRUCT** large = tube(64);
    // The small section leaves the buffer room for a hundred points (50 segments).
    EXPECT_FALSE(o3_object_calculate_contour(1, 1000, small));
    EXPECT_EQ(segments_held(), 8);

    // Failure is switched on only around this one call, after both objects are built, so that the
    // growth of the segment buffer is what meets it. It is switched off again before the results
    // are read.
    mm_test_fail_after(1);
    EXPECT_TRUE(o3_object_calculate_contour(1, 1000, large));
    mm_test_fail_after(0);
    EXPECT_EQ(segments_held(), 50);  // the 51st segment found no room
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    em_error_first_get(&code, &error_class, &level);
    // The first error reported must be the lack of memory itself, not something that followed from
    // it.
    EXPECT_EQ(code, MM_ERROR_MEM_FULL);
    em_error_reset();
    // Nothing half-written: the list still covers its points exactly.
    o3_object_contour_point_count_set(large);
    // The returned polylines are not needed; the expectations inside polylines_of are the check.
    polylines_of(large, false);

    // With memory back the same section is whole.
    UN_COORD3 at = {0, 1000, 0};
    // This call replaces whatever the failed section left behind, so exactly one polyline of 64
    // points and the repeated first one remains.
    EXPECT_FALSE(o3_object_geom_to_one_contour_given_offset(0, 0, 0, 1, large, &at));
    std::vector<Polyline> lines = polylines_of(large, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 65u);
    EXPECT_TRUE(closed(lines[0]));
    dt_data_dispose(small);
    dt_data_dispose(large);
}

// ---- skeletons ----

using sk_test::make_figure;

TEST_F(Contours, EverySkeletonPartObjectGetsContoursAndAnOutline)
{
    // Types and memory handling are set up before the figure is made, and editing is ended before
    // the sections are cut, as in the other skeleton tests.
    sk_skeleton_types_register();
    um_initialize();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    sk_skeleton_hndl_edit_end_f(skeleton);
    // Checked before the passes run, because they do nothing while an error is pending and the
    // joints below would then fail for a misleading reason.
    ASSERT_FALSE(em_error_occurred_f());
    sk_skeleton_contours_add_e(skeleton);
    sk_skeleton_outlines_add_e(skeleton);
    ASSERT_FALSE(em_error_occurred_f());
    for (int16_t joint = 0; joint < sk_test::JOINT_COUNT; ++joint) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        std::vector<Polyline> contours = polylines_of(object, false);
        ASSERT_GE(contours.size(), 1u) << joint;
        // 10 is the most the automatic count gives.
        ASSERT_LE(contours.size(), 10u) << joint;
        const int axis = skj_joint_axis_get_f(skeleton, joint) % 3;
        UN_COORD3 box[2];
        o3_object_unit_bounds_get(object, box);
        // Starts at the low face of the box, so the first section must already lie strictly inside
        // it.
        int32_t previous = component(box[0], axis);
        for (const Polyline& line : contours) {
            EXPECT_TRUE(closed(line)) << joint;
            // Stacked along the axis, from the low end up, inside the box.
            int32_t at = component(line[0], axis);
            // The height is taken from the first point, and the rest of the polyline must share
            // it.
            EXPECT_TRUE(on_plane(line, axis, at));
            EXPECT_GT(at, previous) << joint;
            previous = at;
        }
        // After the loop this holds the height of the topmost section. Because the heights only
        // rise, this one comparison keeps all of them below the upper face.
        EXPECT_LT(previous, component(box[1], axis)) << joint;
        EXPECT_EQ(polylines_of(object, true).size(), 3u) << joint;
    }
    // The long limbs get more sections than the small neck.
    EXPECT_GT(o3_object_contour_geom_count_get_f(skj_joint_object_3d_get_f(skeleton, sk_test::L_HIP)),
              o3_object_contour_geom_count_get_f(skj_joint_object_3d_get_f(skeleton, sk_test::NECK)));
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Contours, TheSkeletonPassesDoNothingWhileAnErrorIsPending)
{
    sk_skeleton_types_register();
    um_initialize();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(true);
    sk_skeleton_hndl_edit_end_f(skeleton);
    // Reported after the skeleton is complete, so the objects have geometry to cut and only the
    // pending error can keep the lists empty.
    em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
    sk_skeleton_contours_add_e(skeleton);
    sk_skeleton_outlines_add_e(skeleton);
    for (int16_t joint = 0; joint < sk_test::JOINT_COUNT; ++joint) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        EXPECT_FALSE(o3_object_contours_exists_f(object));
        EXPECT_FALSE(o3_object_outline_exists_f(object));
    }
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Contours, APlaceholderSkeletonIsDrawnBySectionsOfItsBoxes)
{
    sk_skeleton_types_register();
    um_initialize();
    // No pass is called in this test: the contours and outlines read below must come from the
    // creation itself.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_unlinked_create_f(3);
    ASSERT_NE(skeleton, nullptr);
    ASSERT_FALSE(em_error_occurred_f());
    for (int16_t joint = 0; joint < 3; ++joint) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
        std::vector<Polyline> contours = polylines_of(object, false);
        ASSERT_FALSE(contours.empty()) << joint;
        UN_COORD3 box[2];
        o3_object_unit_bounds_get(object, box);
        const int axis = skj_joint_axis_get_f(skeleton, joint) % 3;
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        // The expected area comes from the stored bounds, as there are no points to measure. Each
        // section of a box across the joint axis is the full rectangle of the other two extents.
        const int64_t face = int64_t(component(box[1], a) - component(box[0], a)) *
                             (component(box[1], b) - component(box[0], b));
        for (const Polyline& line : contours) {
            EXPECT_TRUE(closed(line));
            EXPECT_EQ(twice_area(line, axis), 2 * face) << joint;
        }
        EXPECT_EQ(polylines_of(object, true).size(), 3u) << joint;
        // The point list is empty, so the sections are all there is to draw for these joints.
        EXPECT_EQ(dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS)), 0);
    }
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
