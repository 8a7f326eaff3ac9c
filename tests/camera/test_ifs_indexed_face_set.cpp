// Indexed face sets: fan triangulation, normals by rule and by given binding, the flat,
// cylindrical and spherical texture coordinates, the seam fix, and the skin-mesh hooks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dt_data.h"
#include "skh_skeleton_hooks.h"
#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "obc_object.h"
#include "pix_pixmap.h"
#include "pob_part_object.h"

namespace {

// Ties a mesh's lifetime to obc_object_dispose instead of delete, so a mesh_ptr gives its mesh
// back the way the object system expects, even when a failed ASSERT leaves the test early.
struct mesh_deleter {
    void operator()(ifs_indexed_face_set_class* mesh) const { obc_object_dispose(mesh); }
};
using mesh_ptr = std::unique_ptr<ifs_indexed_face_set_class, mesh_deleter>;

// A part object of float points and polygons, its unit points the float points x 4096,
// read back with the scale 4 / 16384.
struct polygon_object {
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    // Each entry of starts is the index of a polygon's first point; the polygon runs up to the
    // next start, and the last one to the end of the points. With 9 points, starts {0, 4} give a
    // quad on points 0-3 and a pentagon on points 4-8.
    polygon_object(const std::vector<COORD3>& points, const std::vector<int32_t>& starts)
    {
        pob_part_object_types_register();
        o3_object_points_count_set_e(object, int32_t(points.size()));
        // The object is a handle, so the raw point address is used only between the lock and the
        // unlock.
        o3_object_points_lock(object);
        coord3* p = o3_object_points_get_f(object);
        for (size_t i = 0; i < points.size(); ++i) p[i] = points[i];
        o3_object_points_unlock(object);
        for (int32_t start : starts) o3_object_geom_add_e(object, start, O3_OBJECT_GEOM_KIND_POLYGON);
        // Adding a polygon passes just its start, so the corner counts are settled here, once
        // every start and the total number of points are known.
        o3_object_geom_point_count_set(object);
        o3_object_unitize(object, 4.0);
    }
    ~polygon_object() { dt_data_dispose(object); }
};

constexpr float kScale = 4.0f / 16384.0f;

// The indexed build merges points at the same position into one vertex, which shared normals need.
// The unindexed build keeps each point as its own vertex, so face indices equal point numbers. A
// failed build is reported by EXPECT_TRUE, because ASSERT cannot be used in a function that
// returns a value; the mesh comes back either way.
mesh_ptr mesh_of(const polygon_object& o, bool indexed = true)
{
    mesh_ptr mesh(ifs_indexed_face_set_class::new_f());
    const bool built = indexed ? mesh->build_indexed_face_set_f(o.object, kScale)
                               : mesh->build_unindexed_face_set_f(o.object, kScale);
    EXPECT_TRUE(built);
    return mesh;
}

// Copies each face's corner indices at that face's own length, so triangles and larger polygons
// can be compared with one nested vector literal.
std::vector<std::vector<int32_t>> faces_of(const ifs_indexed_face_set_class& mesh)
{
    std::vector<std::vector<int32_t>> out;
    for (int32_t j = 0; j < mesh.num_faces_get_f(); ++j) {
        const pob_part_face_type& f = mesh.face_set_get_f()[j];
        out.emplace_back(f.indices, f.indices + f.num_indices);
    }
    return out;
}

coord3* normals_array(std::initializer_list<COORD3> values)
{
    auto* array = reinterpret_cast<coord3*>(mm_pointer_create(int32_t(values.size() * sizeof(coord3))));
    std::copy(values.begin(), values.end(), array);
    return array;
}

} // namespace

class FaceSets : public testing::Test {
protected:
    void SetUp() override { dtm_object_dispose_hook = obc_object_dispose; }
    // Puts the skeleton hooks back after every test. The skin-mesh test relies on it: it expects
    // the creation hook to be null before it installs anything.
    void TearDown() override { skh_hooks_reset(); }
};

// A face of n corners yields n - 2 triangles, so the quad gives 2 and the pentagon 3. Every
// triangle starts at its face's first corner and takes the next two in order, which keeps the
// winding of the original face.
TEST_F(FaceSets, QuadsAndPentagonsBecomeFansAroundTheirFirstCorner)
{
    // A quad (points 0-3) and a pentagon (points 4-8).
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                      {0, 0, 1}, {0.5f, 0, 1}, {1, 0.5f, 1}, {0.5f, 1, 1}, {0, 0.5f, 1}},
                     {0, 4});
    mesh_ptr mesh = mesh_of(o, false);
    ASSERT_TRUE(mesh->fan_triangulate_f());
    EXPECT_TRUE(mesh->triangulated_get_f());
    EXPECT_EQ(faces_of(*mesh), (std::vector<std::vector<int32_t>>{
                                   {0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}, {4, 7, 8}}));
}

TEST_F(FaceSets, TrianglesOnlyAreMarkedTriangulatedAsTheyStand)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0});
    mesh_ptr mesh = mesh_of(o);
    // The address of the face array is compared, not its content: a mesh that is all triangles
    // must keep its array, and an equal copy would fail here.
    const pob_part_face_type* before = mesh->face_set_get_f();
    ASSERT_TRUE(mesh->fan_triangulate_f());
    EXPECT_TRUE(mesh->triangulated_get_f());
    EXPECT_EQ(mesh->face_set_get_f(), before);
}

// The second polygon starts at point 4 of 6 and so has two corners, too few for a triangle. The
// call must report failure as a whole, without marking the mesh as triangulated, although the quad
// before it could have been split.
TEST_F(FaceSets, AFaceOfTwoCornersFailsTheTriangulationAndLeavesTheMesh)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}}, {0, 4});
    mesh_ptr mesh = mesh_of(o, false);
    EXPECT_FALSE(mesh->fan_triangulate_f());
    EXPECT_FALSE(mesh->triangulated_get_f());
    EXPECT_EQ(mesh->num_faces_get_f(), 2);
}

// The edges from the first corner are (1, 0, 0) and (0, 1, 0). Their right-handed cross product
// would be (0, 0, 1); the expected z of -1 pins the opposite order, second edge cross first.
TEST_F(FaceSets, FaceNormalFollowsTheFirstThreeCorners)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0});
    mesh_ptr mesh = mesh_of(o);
    ASSERT_TRUE(mesh->normals_calc_f());
    const coord3 n = mesh->face_normals_get_f()[0];
    EXPECT_FLOAT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, -1.0f);
    // Each corner lies on this face only: its normal is the face's.
    EXPECT_FLOAT_EQ(mesh->normals_get_f()[2].z, -1.0f);
}

TEST_F(FaceSets, AVertexNormalIsTheNormalisedSumOfItsFaces)
{
    // Two triangles at right angles sharing the edge (0,0,0)-(1,0,0).
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}}, {0, 3});
    // The indexed build matters here: the points given twice, (0, 0, 0) and (1, 0, 0), become
    // shared vertices. Unmerged, vertex 0 would belong to the first triangle alone and have the
    // normal (0, 0, -1).
    mesh_ptr mesh = mesh_of(o);
    ASSERT_TRUE(mesh->normals_calc_f());
    // Faces: (0,0,-1) and (0,-1,0) by the rule; the shared corners get their bisector.
    const coord3 shared = mesh->normals_get_f()[0];
    // The two face normals add up to (0, -1, -1), whose length is the square root of 2; dividing
    // by it gives about -0.7071 for y and z.
    EXPECT_NEAR(shared.x, 0.0f, 1e-6);
    EXPECT_NEAR(shared.y, -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(shared.z, -std::sqrt(0.5f), 1e-6);
}

// Runs normals_set_f on one quad with each binding. The call returns true in all of these cases,
// even for a count that does not fit or an unknown binding, so the outcome has to be read from
// normals_get_f.
TEST_F(FaceSets, GivenNormalsFollowTheirBinding)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0});
    struct binding_case {
        int32_t binding;
        std::vector<COORD3> given;
        bool computed;       // the count did not fit: normals are computed (0, 0, -1)
        bool none;           // no normals kept
        COORD3 expected;
    };
    // One normal bound to the object is spread over all four vertices, and one bound to the single
    // face reaches that face's corners. Vertex binding needs four normals; with two, the mesh
    // falls back to the computed (0, 0, -1).
    const binding_case cases[] = {
        {JON_BINDING_TYPE_OBJECT, {{0, 1, 0}}, false, false, {0, 1, 0}},
        {JON_BINDING_TYPE_VERTEX, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, false, false, {1, 0, 0}},
        {JON_BINDING_TYPE_VERTEX, {{1, 0, 0}, {1, 0, 0}}, true, false, {0, 0, -1}},
        {JON_BINDING_TYPE_FACE, {{0, 0, 1}}, false, false, {0, 0, 1}},
        {JON_BINDING_TYPE_OTHER, {{0, 0, 1}}, false, true, {0, 0, 0}},
    };
    for (const binding_case& c : cases) {
        mesh_ptr mesh = mesh_of(o);
        // Each case gets its own array from the memory manager. It is handed to normals_set_f and
        // not disposed here afterwards.
        auto* array = reinterpret_cast<coord3*>(mm_pointer_create(int32_t(c.given.size() * sizeof(coord3))));
        std::copy(c.given.begin(), c.given.end(), array);
        ASSERT_TRUE(mesh->normals_set_f(int32_t(c.given.size()), array, c.binding));
        if (c.none) {
            EXPECT_EQ(mesh->normals_get_f(), nullptr) << "binding " << c.binding;
            // With no normals kept there is nothing to index, so the expected value of this row is
            // a filler.
            continue;
        }
        ASSERT_NE(mesh->normals_get_f(), nullptr) << "binding " << c.binding;
        for (int32_t i = 0; i < mesh->num_vertices_get_f(); ++i) {
            EXPECT_FLOAT_EQ(mesh->normals_get_f()[i].x, c.expected.x) << "binding " << c.binding << " vertex " << i;
            EXPECT_FLOAT_EQ(mesh->normals_get_f()[i].y, c.expected.y) << "binding " << c.binding << " vertex " << i;
            EXPECT_FLOAT_EQ(mesh->normals_get_f()[i].z, c.expected.z) << "binding " << c.binding << " vertex " << i;
        }
    }
    (void)normals_array;
}

// The Y mapping takes u from x and v from z, each as a fraction of its extent; the Z mapping takes
// u from x and v from y. Vertex 2 at (1, 2, 1) gives 1/2 and 1/4 in the Y mapping, both negated
// because its y of 2 lies above the centre's 1.
TEST_F(FaceSets, FlatMappingsChangeSignOnTheFarSideOfTheCentre)
{
    // A box spanning x 0..2, y 0..2, z 0..4: centre (1, 1, 2).
    polygon_object o({{0, 0, 0}, {2, 0, 4}, {1, 2, 1}, {0.5f, 0.5f, 3}}, {0});
    struct flat_case {
        bool y_axis;
        int32_t vertex;
        float u, v;
    };
    // In the fourth row vertex 1 at (2, 0, 4) has u 2/2 and v 0/2 before the change of sign. The v
    // may then come out as negative zero, which EXPECT_FLOAT_EQ accepts as equal to zero.
    const flat_case cases[] = {
        {true, 0, 0.0f, 0.0f},      // below the centre
        {true, 2, -0.5f, -0.25f},   // y 2 above the centre: both negative
        {true, 3, 0.25f, 0.75f},
        {false, 1, -1.0f, 0.0f},    // z 4 beyond the centre: both negative
        {false, 2, 0.5f, 1.0f},
    };
    for (const flat_case& c : cases) {
        // A new mesh per case keeps the coordinates of one mapping from showing up in the next.
        mesh_ptr mesh = mesh_of(o, false);
        ASSERT_TRUE(c.y_axis ? mesh->decal_yaxis_uv_calc_f() : mesh->decal_zaxis_uv_calc_f());
        ASSERT_EQ(mesh->num_uv_coords_get_f(), 4);
        EXPECT_FLOAT_EQ(mesh->uv_mapping_get_f()[c.vertex].x, c.u) << (c.y_axis ? "Y " : "Z ") << c.vertex;
        EXPECT_FLOAT_EQ(mesh->uv_mapping_get_f()[c.vertex].y, c.v) << (c.y_axis ? "Y " : "Z ") << c.vertex;
    }
}

TEST_F(FaceSets, AFlatExtentOfZeroCountsAsOne)
{
    // All z values are equal, so the Y mapping's v would be 0 / 0, not a number. With the extent
    // taken as 1 it is 0 / 1, and the coordinates stay finite.
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {0});  // no depth in z
    mesh_ptr mesh = mesh_of(o);
    ASSERT_TRUE(mesh->decal_yaxis_uv_calc_f());
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(mesh->uv_mapping_get_f()[i].y));
}

TEST_F(FaceSets, CylindricalMappingDuplicatesTheCornerAcrossTheSeam)
{
    // A triangle that straddles the seam (z = 0, x < 0) of a mesh centred on the origin:
    // corner 0 just below the seam (u 0.05), corner 1 just above it (u 0.95).
    const float a = 0.05f * 6.283185307169586f;
    // The angle a is 5% of a full turn. Corner 0 lies at an angle of a - pi, which maps to u 0.05,
    // and corner 1 at pi - a, which maps to u 0.95, so the triangle seems to span 0.9 of the
    // texture although its corners are close.
    polygon_object o({{-std::cos(a), 0, -std::sin(a)},
                      {-std::cos(a), 1, std::sin(a)},
                      {1, 0.5f, 0},
                      {1, 1, -1}, {-1, 0, 1}},  // widen the bounds so the centre is (0, 0.5, 0)
                     {0, 3});
    // Built unindexed so the five points are vertices 0-4 and the first duplicate must be vertex
    // 5. The second polygon has two corners, which is no obstacle because this test does not
    // triangulate.
    mesh_ptr mesh = mesh_of(o, false);
    ASSERT_TRUE(mesh->cylindrical_yaxis_uv_calc_f());
    // Read after the mapping has run, since the seam fix adds entries to the coordinates and
    // vertices.
    const coord2* uv = mesh->uv_mapping_get_f();
    // The corner below 0.5 was replaced by a duplicate at u + 1; the others stay.
    const pob_part_face_type& face = mesh->face_set_get_f()[0];
    ASSERT_EQ(face.indices[0], 5);
    EXPECT_EQ(face.indices[1], 1);
    EXPECT_EQ(face.indices[2], 2);  // u 0.5
    EXPECT_EQ(mesh->num_vertices_get_f(), 6);
    EXPECT_EQ(mesh->num_uv_coords_get_f(), 6);
    // The original vertex keeps u 0.05; just the face's index moves to the duplicate. Changing the
    // vertex in place would disturb any other face that uses it.
    EXPECT_NEAR(uv[0].x, 0.05f, 1e-4);
    EXPECT_NEAR(uv[1].x, 0.95f, 1e-4);
    EXPECT_NEAR(uv[5].x, 1.05f, 1e-4);
    // The duplicate differs from its source in u alone: v and position are copied, so the surface
    // keeps its shape.
    EXPECT_FLOAT_EQ(uv[5].y, uv[0].y);
    EXPECT_FLOAT_EQ(mesh->vertices_get_f()[5].z, mesh->vertices_get_f()[0].z);
    // The face that does not cross keeps its corners.
    EXPECT_EQ(mesh->face_set_get_f()[1].indices[0], 3);
}

// The v coordinate runs from 0 at the lowest point to 1 at the highest. The fourth point's z of
// 0.001 shifts the middle of the bounds to about z 0.0005; measured from there, vertex 2's u is
// about 0.49992 instead of 0.5, still inside the 1e-4 tolerance.
TEST_F(FaceSets, SphericalMappingPutsThePolesAtTheEndsOfV)
{
    polygon_object o({{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0.001f}}, {0});
    mesh_ptr mesh = mesh_of(o, false);
    ASSERT_TRUE(mesh->spherical_uv_calc_f());
    const coord2* uv = mesh->uv_mapping_get_f();
    EXPECT_NEAR(uv[0].y, 1.0f, 1e-3);
    EXPECT_NEAR(uv[1].y, 0.0f, 1e-3);
    EXPECT_NEAR(uv[2].x, 0.5f, 1e-4);  // atan2(0, 1) = 0
}

TEST_F(FaceSets, SkinMeshHooksGiveFaceSetsOnceInstalled)
{
    EXPECT_EQ(skh_hooks.skin_face_set_create, nullptr);
    ifs_skin_hooks_install();
    ASSERT_NE(skh_hooks.skin_face_set_create, nullptr);
    // A missing skin mesh gives no face set.
    EXPECT_EQ(skh_hooks.skin_face_set_create(nullptr, nullptr, 1.0f, 0, 1), nullptr);
    // Starts at -1 so the later check proves that the hook itself wrote the 0.
    int32_t count = -1;
    EXPECT_EQ(skh_hooks.skin_face_set_vertices_get(nullptr, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FaceSets, PartObjectKeysAreNeverGivenTwice)
{
    std::vector<int32_t> forgotten;
    // The forget hook is set from a lambda without captures, so the lambda reaches the vector
    // through a static pointer. The pointer is assigned separately because a static's initializer
    // would run just once.
    static std::vector<int32_t>* sink;
    sink = &forgotten;
    ifs_part_object_forget_hook = [](int32_t key) { sink->push_back(key); };
    O3_OBJECT_3D_TYPE_STRUCT** first = o3_object_create_f();
    const int32_t key = ifs_part_object_key_get_f(first);
    EXPECT_NE(key, 0);
    EXPECT_EQ(ifs_part_object_key_get_f(first), key);
    // Taken while the object is alive, to recognise later when a new object has been given the
    // same handle slot.
    const uint32_t number = mm_handle_number_get_f(reinterpret_cast<char**>(first));
    dt_data_dispose(first);
    EXPECT_EQ(forgotten, std::vector<int32_t>{key});
    // Even a new object in a recycled slot gets a new key.
    for (int i = 0; i < 5000; ++i) {
        O3_OBJECT_3D_TYPE_STRUCT** next = o3_object_create_f();
        const bool same_slot = mm_handle_number_get_f(reinterpret_cast<char**>(next)) == number;
        const int32_t next_key = ifs_part_object_key_get_f(next);
        EXPECT_NE(next_key, key);
        dt_data_dispose(next);
        if (same_slot) break;
    }
    // Cleared before the vector goes out of scope; a later disposal would otherwise push into it
    // through the dangling pointer.
    ifs_part_object_forget_hook = nullptr;
}

// ---- meshes of part objects with their surface records ----

namespace {

// A joint's surface directory: a texture of a 2 x 2 pixmap with the mapping, optionally
// given normals and given texture coordinates.
struct surfaces {
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_create_f();
    // Null until texture_add. It refers to the texture put into the group, so tests can read or
    // edit the same record the mesh code sees, and it is not disposed separately.
    jot_joint_texture_hndl texture = nullptr;

    surfaces()
    {
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
    }
    void texture_add(char mapping)
    {
        texture = jot_joint_texture_create_f();
        (*texture)->mapping_type = mapping;
        pix_pixmap_hndl pixmap = pix_pixmap_create_f();
        EXPECT_TRUE(pix_pixmap_set(pixmap, 2, 2, 32, 0));
        EXPECT_TRUE(jot_joint_texture_set_pixmap(texture, pixmap));
        EXPECT_TRUE(jat_attrib_group_add_texture_f(group, texture));
    }
    // The element count is set before the values are copied in, and the record is then inserted at
    // the index equal to the group's current count, which is its end.
    void normals_add(char binding, const std::vector<COORD3>& values)
    {
        jon_joint_normals_hndl normals = jon_joint_normals_create_f();
        auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(normals);
        dt_data_element_count_set_e(record, int32_t(values.size()));
        dt_data_elements_set(record, values.data(), 0, int32_t(values.size()));
        (*normals)->binding_type = binding;
        (*normals)->num_coords = int32_t(values.size());
        dt_data_element_hndl_insert_e(group, record, dt_data_element_count_get_f(group));
    }
    ~surfaces() { dt_data_dispose(group); }
};

} // namespace

TEST_F(FaceSets, CustomMappingWithoutCoordinatesStoresNoMapping)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0});
    surfaces s;
    s.texture_add(JOT_MAPPING_TYPE_CUSTOM);
    mesh_ptr mesh(ifs_indexed_face_set_create_f(o.object, s.group, kScale, 1, 1));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->uv_mapping_get_f(), nullptr);
    EXPECT_EQ(mesh->num_uv_coords_get_f(), 0);
    // Cast to an unsigned byte because plain char may be signed, and 255 would then read as -1.
    EXPECT_EQ(uint8_t((*s.texture)->mapping_type), 255);
    // Custom mapping reads every point as its own vertex.
    EXPECT_EQ(mesh->num_vertices_get_f(), 4);
}

// The given normal has z +1 while the computed one would have -1, so the sign shows which was
// used. The quad also arrives as two triangles, because creation triangulates the mesh.
TEST_F(FaceSets, AMeshOfAPartObjectTakesTheGivenNormalsAndTheTextureMapping)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0});
    surfaces s;
    s.texture_add(JOT_MAPPING_TYPE_FLAT_Z);
    s.normals_add(JON_BINDING_TYPE_OBJECT, {{0, 0, 1}});
    mesh_ptr mesh(ifs_indexed_face_set_create_f(o.object, s.group, kScale, 1, 1));
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->triangulated_get_f());
    EXPECT_EQ(mesh->num_faces_get_f(), 2);
    ASSERT_NE(mesh->normals_get_f(), nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(mesh->normals_get_f()[i].z, 1.0f) << i;
    ASSERT_EQ(mesh->num_uv_coords_get_f(), 4);
    // Vertex 2 is (1, 1, 0), the far corner in x and y, hence (1, 1). The quad is flat in z, so
    // the vertex lies level with the centre, not beyond it, and the signs stay positive.
    EXPECT_FLOAT_EQ(mesh->uv_mapping_get_f()[2].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->uv_mapping_get_f()[2].y, 1.0f);
    // Without a texture there are no texture coordinates, wanted or not.
    surfaces bare;
    mesh_ptr plain(ifs_indexed_face_set_create_f(o.object, bare.group, kScale, 1, 1));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->uv_mapping_get_f(), nullptr);
}

TEST_F(FaceSets, EveryGivenVertexNormalReachesTheMesh)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0});
    surfaces s;
    // The computed normal would be (0, 0, -1) at every corner, the same as the fourth value given,
    // so it is vertices 0 and 1 that prove the given normals arrived, each in its own place.
    s.normals_add(JON_BINDING_TYPE_VERTEX, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}});
    mesh_ptr mesh(ifs_indexed_face_set_create_f(o.object, s.group, kScale, 0, 1));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->normals_get_f(), nullptr);
    EXPECT_FLOAT_EQ(mesh->normals_get_f()[0].x, 1.0f);
    EXPECT_FLOAT_EQ(mesh->normals_get_f()[1].y, 1.0f);
    EXPECT_FLOAT_EQ(mesh->normals_get_f()[3].z, -1.0f);
}

TEST_F(FaceSets, ThePartObjectCacheKeepsAMeshUntilTheTextureChanges)
{
    polygon_object o({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0});
    surfaces s;
    s.texture_add(JOT_MAPPING_TYPE_FLAT_Y);
    // A plain pointer, not a mesh_ptr: the cache record keeps the mesh, and disposing it here
    // would leave the cache with a dead object.
    ifs_indexed_face_set_class* first = ifs_object_indexed_face_cache_get_f(o.object, s.group, kScale);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ifs_object_indexed_face_cache_get_f(o.object, s.group, kScale), first);
    auto** holder = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(s.texture);
    const int32_t key = ifs_part_object_key_get_f(o.object);
    // The cache record sits inside the texture and is found by its kind plus the part object's
    // key, which tells the meshes of different part objects in one texture apart.
    DT_DATA_HEADER_TYPE_STRUCT** cached = dt_data_element_hndl_find_f(holder, IFS_DATA_KIND_CACHE, key);
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(dt_data_memory_only_get_f(cached));
    // A texture edit moves the stamp: the cache is rebuilt, one record still.
    (*s.texture)->changed_stamp += 1;
    // The new mesh is not compared with the first by address, since a rebuilt mesh could be
    // allocated at the old one's place. The record's stamp shows the rebuild instead, and the
    // first pointer must not be used from here on.
    ifs_indexed_face_set_class* second = ifs_object_indexed_face_cache_get_f(o.object, s.group, kScale);
    ASSERT_NE(second, nullptr);
    cached = dt_data_element_hndl_find_f(holder, IFS_DATA_KIND_CACHE, key);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ((*cached)->stamp, (*s.texture)->changed_stamp);
    EXPECT_EQ(second->num_faces_get_f(), 2);
    // Without a texture the part object holds the cache.
    surfaces bare;
    ASSERT_NE(ifs_object_indexed_face_cache_get_f(o.object, bare.group, kScale), nullptr);
    EXPECT_NE(dt_data_element_hndl_find_f(o.object, IFS_DATA_KIND_CACHE, key), nullptr);
}
