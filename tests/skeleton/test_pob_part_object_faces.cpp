// Faces of part objects read as indexed face sets: shared and unshared points, winding,
// polygons and mesh grids with their closing rows, and runs that leave the points.
#include <gtest/gtest.h>

#include <vector>

#include "pob_part_object_faces.h"
#include "pob_parts_test_util.h"

namespace {

// Undoes the factor 16384 that finish() applies, so a reading at this scale gives back the
// original floats: 1.0 becomes 16384, then 1.0 again.
constexpr float kUnit = 1.0f / 16384.0f;

// A part object whose unit points are the given float points times 16384.
struct faces_object {
    // Owned here together with the arrays in set; the destructor releases both, so an instance
    // must not be copied.
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    // Zeroed so that faces() gives an empty list, and the destructor passes nulls and a zero
    // count, when no reading has filled it.
    pob_indexed_face_set_type set{};

    explicit faces_object(const std::vector<COORD3>& points)
    {
        EXPECT_FALSE(o3_object_points_count_set_e(object, int32_t(points.size())));
        o3_object_points_lock(object);
        coord3* p = o3_object_points_get_f(object);
        for (size_t i = 0; i < points.size(); ++i) p[i] = points[i];
        o3_object_points_unlock(object);
    }
    // Records only where the polygon starts; its point count is not known until finish().
    void polygon(int32_t first) { EXPECT_FALSE(o3_object_geom_add_e(object, first, O3_OBJECT_GEOM_KIND_POLYGON)); }
    void mesh(int32_t first, int32_t nu, int32_t nv, bool uclosed, bool vclosed)
    {
        EXPECT_FALSE(o3_object_geom_add_e(object, first, O3_OBJECT_GEOM_KIND_POLY_MESH));
        const POLY_MESH_GEOM_INFO_TYPE info{nu, nv, uint8_t(uclosed), uint8_t(vclosed)};
        // The info goes to the last geometry in the list, so this has to follow the add directly.
        o3_object_geom_info_set(object, o3_object_geom_count_get_f(object) - 1, &info);
    }
    // Call after the last polygon() or mesh(), since the counts are set for the geometries
    // present: starts 0 and 3 over six points give three points each.
    void finish()
    {
        o3_object_geom_point_count_set(object);
        o3_object_unitize(object, 1.0);  // unit points = float points x 16384
    }
    std::vector<std::vector<int32_t>> faces() const
    {
        std::vector<std::vector<int32_t>> out;
        for (int32_t j = 0; j < set.num_faces; ++j)
            out.emplace_back(set.faces[j].indices, set.faces[j].indices + set.faces[j].num_indices);
        return out;
    }
    ~faces_object()
    {
        pob_free_face_type(set.faces, set.num_faces);
        mm_pointer_dispose(reinterpret_cast<char*>(set.points));
        dt_data_dispose(object);
    }
};

using face_list = std::vector<std::vector<int32_t>>;

// Two triangles over the unit square that share the diagonal (1,0,0)-(0,1,0).
faces_object* two_triangles()
{
    // Six points but four positions: indices 1 and 3 coincide, and so do 2 and 5.
    auto* o = new faces_object({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    o->polygon(0);
    o->polygon(3);
    o->finish();
    return o;
}

} // namespace

class PartObjectFaces : public PartsTest {};

TEST_F(PartObjectFaces, CoincidentCornersBecomeOneSharedPoint)
{
    std::unique_ptr<faces_object> o(two_triangles());
    ASSERT_EQ(pob_indexed_faces_with_scale_get_f(o->object, kUnit, &o->set, 1), 1);
    ASSERT_EQ(o->set.num_points, 4);
    // Shared points are numbered by first appearance: in the second triangle, point 3 falls on 1,
    // point 4 is new and becomes 3, and point 5 falls on 2.
    EXPECT_EQ(o->faces(), (face_list{{0, 1, 2}, {1, 3, 2}}));
    EXPECT_FLOAT_EQ(o->set.points[3].x, 1.0f);
    EXPECT_FLOAT_EQ(o->set.points[3].y, 1.0f);
}

TEST_F(PartObjectFaces, UnsharedReadingKeepsEveryPointInOrder)
{
    std::unique_ptr<faces_object> o(two_triangles());
    ASSERT_EQ(pob_faces_with_scale_get_f(o->object, kUnit * 2.0f, &o->set, 1), 1);
    ASSERT_EQ(o->set.num_points, 6);
    EXPECT_EQ(o->faces(), (face_list{{0, 1, 2}, {3, 4, 5}}));
    // The scale multiplies the fixed-point points.
    EXPECT_FLOAT_EQ(o->set.points[4].x, 2.0f);
}

TEST_F(PartObjectFaces, ReversedWindingListsCornersLastToFirst)
{
    std::unique_ptr<faces_object> o(two_triangles());
    ASSERT_EQ(pob_indexed_faces_with_scale_get_f(o->object, kUnit, &o->set, 0), 1);
    // Only the corner order flips, {1, 3, 2} to {2, 3, 1}; the point numbers match those of the
    // forward reading.
    EXPECT_EQ(o->faces(), (face_list{{2, 1, 0}, {2, 3, 1}}));
}

TEST_F(PartObjectFaces, PointsOneUnitApartStayDistinct)
{
    // The last y becomes 16385 against 16384 for point 2, so the two do not merge and five points
    // remain.
    faces_object o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1.0f + kUnit, 0}});
    o.polygon(0);
    o.polygon(3);
    o.finish();
    ASSERT_EQ(pob_indexed_faces_with_scale_get_f(o.object, kUnit, &o.set, 1), 1);
    EXPECT_EQ(o.set.num_points, 5);
    EXPECT_EQ(o.faces(), (face_list{{0, 1, 2}, {1, 3, 4}}));
}

TEST_F(PartObjectFaces, MeshGridsMakeOneQuadPerCellWithTheirClosingRows)
{
    struct grid_case {
        // With uclosed each row's last point joins its first, adding {2, 0, 3, 5}. With vclosed
        // the last row joins the first; with just two rows that is the same pair again, so both
        // quads repeat.
        bool uclosed, vclosed;
        face_list expected;
    };
    // Two rows of three points: P(u, v) = u * 3 + v.
    const grid_case cases[] = {
        {false, false, {{0, 1, 4, 3}, {1, 2, 5, 4}}},
        {true, false, {{0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}}},
        {false, true, {{0, 1, 4, 3}, {1, 2, 5, 4}, {0, 1, 4, 3}, {1, 2, 5, 4}}},
    };
    for (const grid_case& c : cases) {
        faces_object o({{0, 0, 0}, {0.25f, 0, 0}, {0.5f, 0, 0}, {0, 1, 0}, {0.25f, 1, 0}, {0.5f, 1, 0}});
        o.mesh(0, 2, 3, c.uclosed, c.vclosed);
        o.finish();
        ASSERT_EQ(pob_faces_with_scale_get_f(o.object, kUnit, &o.set, 1), 1);
        EXPECT_EQ(o.faces(), c.expected) << "uclosed " << c.uclosed << " vclosed " << c.vclosed;
    }
}

TEST_F(PartObjectFaces, AnObjectWithoutGeometriesGivesAnEmptySet)
{
    faces_object o({{0, 0, 0}, {1, 0, 0}});
    o.finish();
    // Having no geometries counts as success with zero faces, while a null set is refused with 0.
    EXPECT_EQ(pob_indexed_faces_with_scale_get_f(o.object, kUnit, &o.set, 1), 1);
    EXPECT_EQ(o.set.num_faces, 0);
    EXPECT_EQ(pob_indexed_faces_with_scale_get_f(o.object, kUnit, nullptr, 1), 0);
}

TEST_F(PartObjectFaces, AMeshRunningPastThePointsFailsWithoutReadingThere)
{
    faces_object o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    o.mesh(0, 3, 3, false, false);  // nine points claimed, four held
    o.finish();
    EXPECT_EQ(pob_faces_with_scale_get_f(o.object, kUnit, &o.set, 1), 0);
    // The failure leaves no partial faces. Even the first cell, {0, 1, 4, 3}, needs point 4, and
    // the last one held is 3.
    EXPECT_EQ(o.set.num_faces, 0);
}
