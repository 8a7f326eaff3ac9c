// Part objects built through the host API: primitives, faces from callers (and the
// refusal of bad indices), transforms, the face-set readers and their ownership rules.
#include <cmath>
#include <vector>

#include "api_test_util.h"
#include "dn_test_dance.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pob_part_object_api.h"
#include "tv_test_support.h"

namespace {

using api_test::expect_point;
using api_test::polygons_of;

// Builds part objects through the host API and checks them by reading back their polygons, points,
// bounds and error state. The fixture gives a test one empty object; the shape, caller-face and
// transform calls change it, and polygons_of turns the result into corner lists that can be
// compared with expected coordinates. Tests needing several objects create and free the extra ones
// themselves. Face sets for the set-based calls come from new_set, and the later tests follow who
// has to free such a set after an add, a read or a triangulation.
class PartObjectApi : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes up first and comes down last, and the part object types are
        // registered before the first object is created. A fatal assertion in SetUp makes gtest
        // skip the test body, so the tests use the object without checking it.
        DanceTest::SetUp();
        pob_part_object_types_register();
        object = pob_part_object_obj_create_f(0);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        pob_part_object_obj_free(object);
        DanceTest::TearDown();
    }

    // Owned by the fixture and freed in TearDown, so a test must not free it. It starts without
    // geometries, which the refusal tests rely on when they expect counts of 0.
    O3_OBJECT_3D_TYPE_STRUCT** object = nullptr;
};

// Distance from the origin. The sphere and bone tests use it to check a radius or a reach without
// naming the coordinates of a point.
float length_of(const COORD3& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

// A face set made the way a plug-in makes one: every part from mm_pointer_create.
pob_indexed_face_set_type* new_set(const std::vector<COORD3>& points, const std::vector<std::vector<int32_t>>& faces)
{
    // The structure is cleared, so a field not assigned below reads as zero. The points, the face
    // array and the index list of a face are separate blocks, which pob_delete_indexed_face_set
    // takes back together with the set.
    auto* set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    set->num_points = int32_t(points.size());
    set->points = reinterpret_cast<COORD3*>(mm_pointer_create(int32_t(points.size() * sizeof(COORD3))));
    for (size_t i = 0; i < points.size(); ++i) set->points[i] = points[i];
    set->num_faces = int32_t(faces.size());
    set->faces = reinterpret_cast<pob_part_face_type*>(mm_pointer_create(int32_t(faces.size() * sizeof(pob_part_face_type))));
    for (size_t f = 0; f < faces.size(); ++f) {
        set->faces[f].num_indices = int32_t(faces[f].size());
        set->faces[f].indices = reinterpret_cast<int32_t*>(mm_pointer_create(int32_t(faces[f].size() * sizeof(int32_t))));
        // Indices are copied as given, without a range check, so that the refusal tests can build
        // sets with bad ones.
        for (size_t k = 0; k < faces[f].size(); ++k) set->faces[f].indices[k] = faces[f][k];
    }
    return set;
}

// Copies a face's index list into a vector so that a whole face can be compared in one
// expectation. The indices must point to at least num_indices values.
std::vector<int32_t> corners_of(const pob_part_face_type& face)
{
    return std::vector<int32_t>(face.indices, face.indices + face.num_indices);
}

TEST_F(PartObjectApi, BoxTakesHalfExtentsAndReplacesNonPositiveOnes)
{
    // The -2 is not a usable half extent and is replaced by 1, while 2 and 3 are kept. The box
    // therefore runs from (-1, -2, -3) to (1, 2, 3).
    ASSERT_EQ(pob_part_object_cube_add(object, -2.0f, 2.0f, 3.0f, 0), 1);
    const auto faces = polygons_of(object);
    ASSERT_EQ(faces.size(), 6u);
    // Faces do not share points in the object: 6 faces of 4 corners give 24 points, although a box
    // has 8 corners.
    EXPECT_EQ(api_test::float_point_count(object), 24);
    // The first face is (6, 4, 1, 5) of the box's eight corners; X runs from -1 to 1.
    ASSERT_EQ(faces[0].corners.size(), 4u);
    expect_point(faces[0].corners[0], {1, -2, 3});
    expect_point(faces[0].corners[1], {-1, -2, 3});
    expect_point(faces[0].corners[2], {-1, 2, 3});
    expect_point(faces[0].corners[3], {1, 2, 3});
    // The last face is (4, 6, 7, 3).
    expect_point(faces[5].corners[0], {-1, -2, 3});
    expect_point(faces[5].corners[3], {-1, -2, -3});
    COORD3 box[2];
    o3_object_bounds_get(object, box);
    expect_point(box[0], {-1, -2, -3});
    expect_point(box[1], {1, 2, 3});
    // A null object is answered with 0, the same result as other refused adds.
    EXPECT_EQ(pob_part_object_cube_add(nullptr, 1, 1, 1, 0), 0);
}

TEST_F(PartObjectApi, ShapesAddedOneAfterAnotherWidenTheBoundsAndKeepEveryFacesPoints)
{
    // A box of half extents 1, then a triangle to its right, then one to its left and
    // below: after each add the bounds hold every point so far and each face its own
    // number of corners.
    ASSERT_EQ(pob_part_object_cube_add(object, 1, 1, 1, 0), 1);
    COORD3 right[3] = {{5, 0, 0}, {5, 1, 0}, {5, 0, 2}};
    // The triangle reaches X 5 and Z 2 but stays within the box elsewhere, so just those two
    // maxima move: (1, 1, 1) becomes (5, 1, 2).
    ASSERT_EQ(pob_part_object_polygon_add(object, right, 3), 1);
    COORD3 box[2];
    o3_object_bounds_get(object, box);
    expect_point(box[0], {-1, -1, -1});
    expect_point(box[1], {5, 1, 2});
    // These four points lower the minimum to X -3 and Y -4. Their largest Z of 0.5 lies below the
    // present 2, so a call that took the bounds from the new points alone would fail the checks
    // below.
    COORD3 left[4] = {{-3, 0, 0}, {-3, -4, 0}, {-3, 0, 0.5f}, {-2, 0, 0}};
    ASSERT_EQ(pob_part_object_polygon_add(object, left, 4), 1);
    o3_object_bounds_get(object, box);
    expect_point(box[0], {-3, -4, -1});
    expect_point(box[1], {5, 1, 2});
    // The counts stored in the elements, which the drawing and the contours read.
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(object, O3_POSITION_GEOM_INFO);
    ASSERT_NE(list, nullptr);
    // One geometry per face: 6 from the box, then the triangle and the four-point polygon.
    ASSERT_EQ(dt_data_element_count_get_f(list), 8);
    const int32_t corners[8] = {4, 4, 4, 4, 4, 4, 3, 4};
    // The running sum of corner counts is where the next face has to start. The box takes points 0
    // to 23, the triangle starts at 24 and the last polygon at 27.
    int32_t first = 0;
    for (int32_t e = 0; e < 8; ++e) {
        O3_OBJECT_GEOM_TYPE element {};
        dt_data_element_get_f(list, &element, e, int16_t(sizeof element));
        // The unary plus hands gtest a temporary value instead of a reference to the structure's
        // member.
        EXPECT_EQ(+element.point_index, first) << e;
        EXPECT_EQ(+element.point_count, corners[e]) << e;
        first += corners[e];
    }
}

// A subdivision step splits a triangle into four, so depth d gives 20 * 4^d triangles: 20, 80 and
// 320 for depths 0, 1 and 2. A negative depth counts as 0. Points are stored per triangle, so the
// last case has 960 of them.
TEST_F(PartObjectApi, SphereSubdividesTheIcosahedron)
{
    struct Case {
        int32_t depth;
        uint8_t reverse;
        size_t triangles;
    };
    for (const Case& c : {Case{0, 0, 20}, Case{-3, 0, 20}, Case{1, 0, 80}, Case{2, 1, 320}}) {
        SCOPED_TRACE(c.depth);
        O3_OBJECT_3D_TYPE_STRUCT** sphere = pob_part_object_obj_create_f(0);
        ASSERT_EQ(pob_part_object_sphere_add_f(sphere, 2.0f, c.depth, c.reverse), 1);
        const auto faces = polygons_of(sphere);
        EXPECT_EQ(faces.size(), c.triangles);
        EXPECT_EQ(api_test::float_point_count(sphere), int32_t(c.triangles * 3));
        for (const auto& face : faces) {
            ASSERT_EQ(face.corners.size(), 3u);
            // Points made by subdividing must also lie on the sphere. An edge midpoint left where
            // it was would be nearer to the centre than 2.
            for (const COORD3& p : face.corners) EXPECT_NEAR(length_of(p), 2.0f, 1e-4f);
        }
        if (c.depth <= 0) {
            // The first triangle (2, 0, 1) is added over (p2, p1, p0): icosahedron
            // point 1, then 0, then 2, each put on the sphere of radius 2.
            expect_point(faces[0].corners[0], {1.78885f, 0.0f, 0.894427f}, 1e-4f);
            expect_point(faces[0].corners[1], {0.0f, 0.0f, 2.0f}, 1e-4f);
            expect_point(faces[0].corners[2], {0.552786f, 1.7013f, 0.894427f}, 1e-4f);
        }
        pob_part_object_obj_free(sphere);
    }
}

TEST_F(PartObjectApi, ReversedSphereListsEachTriangleBackwards)
{
    ASSERT_EQ(pob_part_object_sphere_add_f(object, 1.0f, 0, 1), 1);
    const auto faces = polygons_of(object);
    // The same triangle as in the forward sphere, now at radius 1. Its first corner is half of the
    // forward sphere's third corner, (0.552786, 1.7013, 0.894427), and its last is half of the
    // forward first.
    expect_point(faces[0].corners[0], {0.276393f, 0.85065f, 0.4472135f}, 1e-4f);
    expect_point(faces[0].corners[2], {0.894425f, 0.0f, 0.4472135f}, 1e-4f);
}

// The sphere joins an object that already has points, and the radius must be applied just to the
// ones it adds. Scaling the whole object by 3 would push the box's corners out to 3.
TEST_F(PartObjectApi, SphereScalesOnlyItsOwnPoints)
{
    ASSERT_EQ(pob_part_object_cube_add(object, 1, 1, 1, 0), 1);
    ASSERT_EQ(pob_part_object_sphere_add(object, 3.0f, 0), 1);
    const auto faces = polygons_of(object);
    // The 6 box faces come first and the 20 sphere triangles follow, so the index 6 separates the
    // two shapes in the loops below.
    ASSERT_EQ(faces.size(), 26u);
    for (size_t f = 0; f < 6; ++f)
        for (const COORD3& p : faces[f].corners) {
            EXPECT_FLOAT_EQ(std::fabs(p.x), 1.0f);
            EXPECT_FLOAT_EQ(std::fabs(p.z), 1.0f);
        }
    for (size_t f = 6; f < faces.size(); ++f)
        for (const COORD3& p : faces[f].corners) EXPECT_NEAR(length_of(p), 3.0f, 1e-4f);
}

TEST_F(PartObjectApi, SphereDepthBeyondWhatAnObjectHoldsIsRefused)
{
    // Depth 40 would mean 20 * 4^40 triangles, about 2.4e25, far more than a 32-bit count can
    // hold. The refusal has to come before any geometry is added, as the count of 0 shows.
    EXPECT_EQ(pob_part_object_sphere_add(object, 1.0f, 40), 0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(o3_object_geom_count_get_f(object), 0);
    em_error_reset();
}

// A segment count of 0 is replaced by 8, giving 8 side quads and 2 caps of 8 corners. Height 2 is
// centred on the origin, so Y is -1 or 1. Points 1 to 8 go round the bottom and 9 to 16 round the
// top, 45 degrees apart and starting on +X.
TEST_F(PartObjectApi, CylinderWithoutSegmentsMakesEight)
{
    ASSERT_EQ(pob_part_object_cylinder_add(object, 1.0f, 2.0f, 0), 1);
    const auto faces = polygons_of(object);
    ASSERT_EQ(faces.size(), 10u);
    for (size_t f = 0; f < 8; ++f) EXPECT_EQ(faces[f].corners.size(), 4u);
    EXPECT_EQ(faces[8].corners.size(), 8u);
    EXPECT_EQ(faces[9].corners.size(), 8u);
    // Cosine and sine of 45 degrees at radius 1. Seven steps round, at 315 degrees, the point is
    // (r, -r) in X and Z.
    const float r = std::sqrt(0.5f);
    // The first side quad (9, 10, 2, 1): top 0, top 1, bottom 1, bottom 0.
    expect_point(faces[0].corners[0], {1, 1, 0});
    expect_point(faces[0].corners[1], {r, 1, r});
    expect_point(faces[0].corners[2], {r, -1, r});
    expect_point(faces[0].corners[3], {1, -1, 0});
    // The closing quad (16, 9, 1, 8).
    expect_point(faces[7].corners[0], {r, 1, -r});
    expect_point(faces[7].corners[1], {1, 1, 0});
    expect_point(faces[7].corners[2], {1, -1, 0});
    expect_point(faces[7].corners[3], {r, -1, -r});
    // The bottom cap runs 1..8, the top cap 16 down to 9.
    expect_point(faces[8].corners[1], {r, -1, r});
    expect_point(faces[9].corners[0], {r, 1, -r});
    expect_point(faces[9].corners[7], {1, 1, 0});
}

TEST_F(PartObjectApi, ReversedCylinderWithoutCaps)
{
    // Both cap flags are 0, the segment count is 4 and the last argument reverses the faces, which
    // leaves just the 4 side quads.
    ASSERT_EQ(pob_part_object_cylinder_add_f(object, 2.0f, 4.0f, 0, 0, 4, 1), 1);
    const auto faces = polygons_of(object);
    ASSERT_EQ(faces.size(), 4u);
    // (5, 6, 2, 1) backwards: bottom 0, bottom 1, top 1, top 0.
    expect_point(faces[0].corners[0], {2, -2, 0});
    // A quarter turn's cosine is not exactly zero in float arithmetic, hence the tolerance on the
    // two corners that lie on the Z axis.
    expect_point(faces[0].corners[1], {0, -2, 2}, 1e-5f);
    expect_point(faces[0].corners[2], {0, 2, 2}, 1e-5f);
    expect_point(faces[0].corners[3], {2, 2, 0});
}

TEST_F(PartObjectApi, ConeWithoutBaseCapIsItsSideTriangles)
{
    ASSERT_EQ(pob_part_object_cone_add_f(object, 1.0f, 2.0f, 0, 5), 1);
    const auto faces = polygons_of(object);
    ASSERT_EQ(faces.size(), 5u);
    // Point 5 sits four fifths of the way round, at 288 degrees, so the closing triangle must
    // return to point 1 instead of going on to a sixth point.
    const float c = std::cos(6.2831855f / 5 * 4), s = std::sin(6.2831855f / 5 * 4);
    // The last triangle closes on point 1 and point 5.
    expect_point(faces[4].corners[0], {0, 1, 0});
    expect_point(faces[4].corners[1], {1, -1, 0});
    expect_point(faces[4].corners[2], {c, -1, s});
    O3_OBJECT_3D_TYPE_STRUCT** capped = pob_part_object_obj_create_f(0);
    // The form without a cap argument adds the base, and -1 segments become 8: 8 side triangles
    // plus one cap of 8 corners make 9 faces.
    ASSERT_EQ(pob_part_object_cone_add(capped, 1.0f, 2.0f, -1), 1);
    const auto capped_faces = polygons_of(capped);
    ASSERT_EQ(capped_faces.size(), 9u);
    EXPECT_EQ(capped_faces[8].corners.size(), 8u);
    pob_part_object_obj_free(capped);
}

TEST_F(PartObjectApi, BoneRunsFromTheOriginAlongTheDirection)
{
    struct Case {
        COORD3 direction;
        COORD3 end;
    };
    // The directions have lengths 5, 3 and 1, yet the end is at distance 2 in each case: the
    // length argument sets the reach and the vector gives just the direction.
    for (const Case& c : {Case{{0, 0, 5}, {0, 0, 2}}, Case{{3, 0, 0}, {2, 0, 0}}, Case{{0, -1, 0}, {0, -2, 0}}}) {
        O3_OBJECT_3D_TYPE_STRUCT** bone = pob_part_object_obj_create_f(0);
        COORD3 direction = c.direction;
        ASSERT_EQ(pob_part_object_bone_add(bone, 2.0f, &direction), 1);
        const auto faces = polygons_of(bone);
        ASSERT_EQ(faces.size(), 8u);
        expect_point(faces[0].corners[0], {0, 0, 0});
        // Triangle (5, 1, 4) starts at the end point.
        expect_point(faces[4].corners[0], c.end, 1e-4f);
        // The square sits a tenth of the way along, 0.2 * sqrt(2) from the axis.
        const COORD3 p = faces[0].corners[1];
        // The corner is 0.2 along the axis and 0.2 * sqrt(2) beside it, so its distance from the
        // origin is sqrt(0.04 + 0.08), which equals 2 * sqrt(0.03).
        EXPECT_NEAR(length_of(p), 2.0f * std::sqrt(0.03f), 1e-4f);
        pob_part_object_obj_free(bone);
    }
}

TEST_F(PartObjectApi, CallerFacesAreCopiedWithTheirOwnPoints)
{
    COORD3 points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Caller faces count points from 1. The triangle {4, 3, 1} thus starts at points[3], which is
    // (0, 1, 0), and ends at points[0].
    int32_t quad[4] = {1, 2, 3, 4}, triangle[3] = {4, 3, 1};
    pob_part_face_type faces[2] = {{4, quad}, {3, triangle}};
    ASSERT_EQ(pob_part_object_vertices_faces_add_f(object, points, 4, faces, 2), 1);
    const auto got = polygons_of(object);
    ASSERT_EQ(got.size(), 2u);
    // The quad and the triangle name two of the same points but store their own copies, 4 + 3 = 7.
    EXPECT_EQ(api_test::float_point_count(object), 7);
    expect_point(got[1].corners[0], {0, 1, 0});
    expect_point(got[1].corners[2], {0, 0, 0});
    int32_t indices[3] = {3, 1, 2};
    ASSERT_EQ(pob_part_object_triangle_add(object, points, indices), 1);
    // Two points are enough for a polygon here; the refusal test below shows that zero are not.
    ASSERT_EQ(pob_part_object_polygon_add(object, points, 2), 1);
    const auto more = polygons_of(object);
    ASSERT_EQ(more.size(), 4u);
    expect_point(more[2].corners[0], {1, 1, 0});
    EXPECT_EQ(more[3].corners.size(), 2u);
}

TEST_F(PartObjectApi, FaceIndicesOutsideTheirPointsAreRefused)
{
    COORD3 points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct Case {
        const char* what;
        std::vector<int32_t> corners;
    };
    const Case cases[] = {{"index 0 in a 1-based list", {0, 1, 2}},
                          {"one past the point count", {1, 2, 4}},
                          {"negative", {1, -2, 3}},
                          {"far beyond", {1, 2, 1000000}},
                          {"no corners", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> corners = c.corners;
        int32_t good[3] = {1, 2, 3};
        // The good face is placed before the bad one, so adding faces while still checking them
        // would leave it behind in the object.
        pob_part_face_type faces[2] = {{3, good}, {int32_t(corners.size()), corners.data()}};
        EXPECT_EQ(pob_part_object_vertices_faces_add_f(object, points, 3, faces, 2), 0);
        EXPECT_TRUE(em_error_occurred_f());
        // The error is cleared in each pass. Left pending, it would make the next case's
        // expectation pass without that case having reported anything.
        em_error_reset();
        // The whole set is refused: not even the good face was added.
        EXPECT_EQ(o3_object_geom_count_get_f(object), 0);
        EXPECT_EQ(api_test::float_point_count(object), 0);
    }
    // A 0-based set whose index equals its point count.
    pob_indexed_face_set_type* set = new_set({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 3}});
    EXPECT_EQ(pob_part_object_indexed_face_set_add_f(object, set), 0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(o3_object_geom_count_get_f(object), 0);
    // A refused set still belongs to the caller, who frees it here.
    pob_delete_indexed_face_set(set);
    // The triangle call takes no point count. It accepts 3, as the copying test shows, and refuses
    // 4.
    int32_t outside[3] = {1, 2, 4};
    EXPECT_EQ(pob_part_object_triangle_add(object, points, outside), 0);
    em_error_reset();
    EXPECT_EQ(pob_part_object_polygon_add(object, points, 0), 0);
    em_error_reset();
}

TEST_F(PartObjectApi, TransformsMoveTheFloatPointsAndTheBounds)
{
    EXPECT_EQ(pob_part_object_scale(object, {2, 2, 2}), 0);  // no points yet
    COORD3 points[3] = {{1, 2, 3}, {-1, 0, 1}, {0, 1, 0}};
    ASSERT_EQ(pob_part_object_polygon_add(object, points, 3), 1);
    // Scaling comes before the offset: (1, 2, 3) becomes (2, 6, 12) and then (3, 6, 11). The third
    // point ends at (1, 3, -1), which supplies the lowest Z of the bounds.
    EXPECT_EQ(pob_part_object_scale(object, {2, 3, 4}), 1);
    EXPECT_EQ(pob_part_object_offset(object, {1, 0, -1}), 1);
    auto faces = polygons_of(object);
    expect_point(faces[0].corners[0], {3, 6, 11});
    expect_point(faces[0].corners[1], {-1, 0, 3});
    COORD3 box[2];
    o3_object_bounds_get(object, box);
    expect_point(box[0], {-1, 0, -1});
    expect_point(box[1], {3, 6, 11});
    // (p[2], p[0], p[1]) with Y negated.
    pob_part_object_axis_map(object, 2, 0, 1, 1, -1, 1);
    faces = polygons_of(object);
    expect_point(faces[0].corners[0], {11, -3, 6});
    // Axes are numbered 0 to 2. A 3 is refused with an error, and the points must keep the values
    // of the previous mapping.
    pob_part_object_axis_map(object, 0, 3, 1, 1, 1, 1);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    expect_point(polygons_of(object)[0].corners[0], {11, -3, 6});
    // Scaled, turned a quarter about Z and moved by the centre.
    const float h = std::sqrt(0.5f);
    // The scalar part comes first, and both values are sqrt(0.5) because a quaternion holds half
    // the angle. The turn takes (11, -3, 6) to (3, 11, 6), and the centre then adds 10 to Z.
    QUATERNION quarter = {h, 0, 0, h};
    EXPECT_EQ(pob_part_object_scale_center_orientation(object, {1, 1, 1}, {0, 0, 10}, &quarter), 1);
    expect_point(polygons_of(object)[0].corners[0], {3, 11, 16}, 1e-4f);
}

TEST_F(PartObjectApi, EqualPointsAreSharedExactly)
{
    // The nearest float above 1 must remain a point of its own, so the comparison is exact and has
    // no tolerance.
    const float x = 1.0f, next = std::nextafter(1.0f, 2.0f);
    const COORD3 points[5] = {{x, 2, 3}, {4, 5, 6}, {x, 2, 3}, {next, 2, 3}, {4, 5, 6}};
    // Sized for the case in which no two points are equal. Unique points keep the order of their
    // first appearance, and map gives the unique index for each input point.
    COORD3 unique[5];
    int32_t count = -1, map[5];
    EXPECT_EQ(pob_create_indexed_list(points, unique, 5, &count, map), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(map, map + 5), (std::vector<int32_t>{0, 1, 0, 2, 1}));
    EXPECT_EQ(+unique[2].x, next);
}

TEST_F(PartObjectApi, ReadersGiveFacesOverSharedPoints)
{
    // Two triangles over a shared edge: six corner copies in the object, four points read.
    pob_indexed_face_set_type* given = new_set({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2}, {0, 2, 3}});
    ASSERT_EQ(pob_part_object_indexed_face_set_add_f(object, given), 1);
    pob_delete_indexed_face_set(given);  // the caller keeps its set
    EXPECT_EQ(api_test::float_point_count(object), 6);

    // The caller supplies a cleared set and the reader fills in its points and faces. After a
    // successful read the caller frees the whole set.
    auto* set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    ASSERT_EQ(pob_indexed_faces_not_scaled_get_f(object, set), 1);
    ASSERT_EQ(+set->num_points, 4);
    ASSERT_EQ(+set->num_faces, 2);
    EXPECT_EQ(corners_of(set->faces[0]), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(corners_of(set->faces[1]), (std::vector<int32_t>{0, 2, 3}));
    expect_point(set->points[2], {2, 2, 0});
    pob_delete_indexed_face_set(set);

    // In metres of a figure whose skeleton has two units to the metre.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    skj_joint_create_f(skeleton);
    sk_skeleton_units_per_meter_set(skeleton, 2.0f);
    DT_DATA_HEADER_TYPE_STRUCT** figure = dr_dancer_create_f(0, 'A', skeleton);
    ASSERT_NE(figure, nullptr);
    set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    ASSERT_EQ(pob_part_object_indexed_faces_get_f(object, figure, set), 1);
    // Two units make a metre, so the stored (2, 2, 0) is read as (1, 1, 0).
    expect_point(set->points[2], {1, 1, 0});
    pob_delete_indexed_face_set(set);
    COORD3* metres = pob_part_object_float_points_get_f(object, figure);
    ASSERT_NE(metres, nullptr);
    // This reader returns the corner copies in stored order without merging them; corner 1 is (2,
    // 0, 0) in units. The array belongs to the caller.
    expect_point(metres[1], {1, 0, 0});
    mm_pointer_dispose(reinterpret_cast<char*>(metres));
    COORD3* scaled = pob_float_points_with_scale_get_f(object, 1.0f / 8192.0f);
    ASSERT_NE(scaled, nullptr);
    // The scale applies to fixed-point units of 1/16384, so a float coordinate is multiplied by
    // 16384 / 8192 = 2, and (2, 2, 0) becomes (4, 4, 0).
    expect_point(scaled[2], {4, 4, 0});
    mm_pointer_dispose(reinterpret_cast<char*>(scaled));

    // An object without geometries: 0, and the set is freed by the reader (the leak
    // checker of sanitizer builds holds it to that).
    O3_OBJECT_3D_TYPE_STRUCT** empty = pob_part_object_obj_create_f(0);
    set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    EXPECT_EQ(pob_part_object_indexed_faces_get_f(empty, figure, set), 0);
    set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    EXPECT_EQ(pob_indexed_faces_not_scaled_get_f(empty, set), 0);
    // Without a set to fill the answer is 0, even for an object that has faces.
    EXPECT_EQ(pob_indexed_faces_not_scaled_get_f(object, nullptr), 0);
    pob_part_object_obj_free(empty);
    // Releases the figure together with the skeleton it was created on, which is not disposed of
    // separately.
    dt_data_dispose(figure);
}

TEST_F(PartObjectApi, TriangulationFansLargerFacesAndConsumesItsInput)
{
    // A face of n corners becomes n - 2 triangles that share its first corner: 2 from the quad, 3
    // from the five-cornered face and 1 from the triangle, 6 in all. The points are not changed,
    // so 5 remain.
    pob_indexed_face_set_type* quad = new_set({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}},
                                              {{0, 1, 2, 3}, {0, 1, 2, 3, 4}, {4, 3, 2}});
    pob_indexed_face_set_type* out = nullptr;
    ASSERT_EQ(pob_face_set_triangulate_f(quad, &out), 1);
    ASSERT_NE(out, quad);  // the input was freed
    ASSERT_EQ(+out->num_faces, 6);
    EXPECT_EQ(+out->num_points, 5);
    const std::vector<std::vector<int32_t>> want = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {4, 3, 2}};
    for (int32_t f = 0; f < 6; ++f) EXPECT_EQ(corners_of(out->faces[f]), want[size_t(f)]);
    pob_delete_indexed_face_set(out);

    pob_indexed_face_set_type* triangles = new_set({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 0}});
    ASSERT_EQ(pob_face_set_triangulate_f(triangles, &out), 1);
    // With nothing to split, the same set comes back, so it is freed once, through out.
    EXPECT_EQ(out, triangles);
    pob_delete_indexed_face_set(out);

    // A face of two corners fails; the set stays the caller's.
    pob_indexed_face_set_type* bad = new_set({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}, {0, 1}});
    out = nullptr;
    EXPECT_EQ(pob_face_set_triangulate_f(bad, &out), 0);
    EXPECT_EQ(out, nullptr);
    pob_delete_indexed_face_set(bad);
}

} // namespace
