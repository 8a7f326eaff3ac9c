// Skin meshes: the mesh and its arrays, layers, joint link groups, conversions to and
// from indexed face sets, the disk image and damaged meshes.
#include <vector>

#include "pob_parts_test_util.h"

namespace {

// Whole arrays are written inline as expected values and compared by content, so a mismatch in
// length, order or value fails in one check.
typedef std::vector<int32_t> Ints;

// Each test starts with its own empty mesh named "Body". The helpers read the program's arrays and
// faces into vectors, build face sets and add material maps, so the tests can compare by content
// instead of by address.
class SkinMeshTest : public PartsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the mesh is created. If the assertion below fails,
        // googletest skips the test body, so the tests can use mesh without checking it again.
        PartsTest::SetUp();
        mesh = gmt_geometry_mesh_create_f("Body");
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override { gmt_geometry_dispose(mesh); }

    // Copies an array out as 32-bit integers. It fits only arrays with four-byte elements, such as
    // the face starts, counts and indexes, because the byte count is worked out from int32_t and
    // not from the array's own element size.
    static Ints ints_of(DT_DATA_HEADER_TYPE_STRUCT** array)
    {
        Ints values(size_t(dt_data_element_count_get_f(array)));
        // An empty array has no element 0 to point at, so the copy is skipped and the empty vector
        // is returned.
        if (!values.empty())
            std::memcpy(values.data(), dt_data_element_index_ptr_get_f(array, 0), values.size() * sizeof(int32_t));
        return values;
    }

    // A plain face set built the way a plug-in builds one.
    static pob_indexed_face_set_type* set_of(const std::vector<Ints>& faces, int32_t point_count)
    {
        // The set and its blocks come from the program's own memory functions because
        // pob_delete_indexed_face_set releases them. The caller owns the result. Clearing the
        // block leaves any field not filled in here at zero.
        auto* set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(sizeof(pob_indexed_face_set_type)));
        set->num_faces = int32_t(faces.size());
        set->faces = reinterpret_cast<pob_part_face_type*>(
            mm_pointer_create_clear_f(int32_t(faces.size() * sizeof(pob_part_face_type))));
        // Each face gets an index block of its own, so faces may differ in length. Indexes are not
        // checked against point_count, so a test must list matching ones.
        for (size_t j = 0; j < faces.size(); ++j) {
            set->faces[j].num_indices = int32_t(faces[j].size());
            set->faces[j].indices =
                reinterpret_cast<int32_t*>(mm_pointer_create(int32_t(faces[j].size() * sizeof(int32_t))));
            std::memcpy(set->faces[j].indices, faces[j].data(), faces[j].size() * sizeof(int32_t));
        }
        set->num_points = point_count;
        set->points = reinterpret_cast<COORD3*>(mm_pointer_create(int32_t(point_count * sizeof(COORD3))));
        // Each point carries its own number as x, so a test can tell where it ended up: point 5 is
        // {5, 0, 0}. The loop fills the whole block, which was therefore not cleared.
        for (int32_t i = 0; i < point_count; ++i) set->points[i] = {float(i), 0, 0};
        return set;
    }

    // Copies the faces by value, so two sets can be compared although their index blocks lie at
    // different addresses. With a count of 0 the faces pointer is never read, so it may be null.
    static std::vector<Ints> faces_of(const pob_part_face_type* faces, int32_t count)
    {
        std::vector<Ints> result;
        for (int32_t j = 0; j < count; ++j)
            result.emplace_back(faces[j].indices, faces[j].indices + faces[j].num_indices);
        return result;
    }

    // A material map on layer 0 with one index per listed face.
    DT_DATA_DIRECTORY_TYPE_STRUCT** material_map_add(const Ints& materials)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** map =
            map_mapped_array_hnld_create_f(GMT_DATA_KIND_MATERIAL_MAP, MAP_MAPPING_MODE_BY_POLYGON, MAP_REFERENCE_MODE_INDEX);
        // The position in the map is the face number and the value is the material: {1, 0, 1}
        // gives faces 0 and 2 material 1, and face 1 material 0.
        for (int32_t m : materials) map_mapped_array_index_append_f(map, m);
        // This is EXPECT and not ASSERT because googletest's fatal checks can only be used in
        // functions that return void. Once added, the map belongs to the layer, so tests do not
        // dispose of it.
        EXPECT_TRUE(gmt_geometry_data_add_to_layer_f(mesh, 0, map));
        return map;
    }

    // Owned by the fixture and disposed of in TearDown. Any other mesh, copy or directory a test
    // makes must be disposed of by that test.
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = nullptr;
};

TEST_F(SkinMeshTest, NewMeshHasItsFourArraysInOrderAndItsName)
{
    struct Expected {
        int32_t kind;
        int32_t id;
        int32_t element_size;
    };
    // The rows stand in element order. Rows 1 and 3 have the same kind and element size, so only
    // the id and the position tell the face starts from the corner indexes. A point takes 12
    // bytes, three floats of four.
    const Expected expected[] = {{GMT_DATA_KIND_COORD3_ARRAY, GMT_ID_CONTROL_POINTS, 12},
                                 {GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_STARTS, 4},
                                 {GMT_DATA_KIND_COUNT_ARRAY, GMT_ID_FACE_POINT_COUNTS, 4},
                                 {GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_FACE_INDEXES, 4}};
    EXPECT_EQ(dt_data_kind_get_f(mesh), GMT_DATA_KIND_GEOMETRY);
    for (int32_t i = 0; i < 4; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_get_f(mesh, i);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(dt_data_kind_get_f(array), expected[i].kind) << i;
        EXPECT_EQ(dt_data_id_get_f(array), expected[i].id) << i;
        EXPECT_EQ(dt_data_element_size_get_f(array), expected[i].element_size) << i;
        EXPECT_EQ(dt_data_element_count_get_f(array), 0) << i;
        EXPECT_EQ((*array)->data_header_size, DT_DATA_SMALL_HEADER_SIZE) << i;
    }
    // The named lookups must return the very handles found at positions 0 and 3, not copies of
    // them.
    EXPECT_EQ(gmt_geometry_control_points_hndl_get_f(mesh), dt_data_element_hndl_get_f(mesh, 0));
    EXPECT_EQ(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh), dt_data_element_hndl_get_f(mesh, 3));
    // Layers and joint links do not exist until something adds them. Asking for them on a new mesh
    // gives null or 0 and creates nothing.
    EXPECT_EQ(gmt_geometry_layer_directory_get_f(mesh), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(mesh), 0);
    EXPECT_EQ(gmt_geometry_joint_link_group_get_by_index_f(mesh, 0), nullptr);
    char name[64];
    ASSERT_TRUE(dtp_data_name_get_f(mesh, name, int32_t(sizeof name)));
    EXPECT_STREQ(name, "Body");
}

TEST_F(SkinMeshTest, StoredFaceSetFillsTheFaceArrays)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}, {2, 3, 4, 5}, {5, 6, 0}}, 7);
    EXPECT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    // A face starts where the corners before it end: 0, then 0 + 3 = 3, then 3 + 4 = 7. The extra
    // parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(ints_of(gmt_geometry_mesh_face_start_index_array_hndl_get_f(mesh)), (Ints{0, 3, 7}));
    EXPECT_EQ(ints_of(gmt_geometry_mesh_face_point_count_array_hndl_get_f(mesh)), (Ints{3, 4, 3}));
    EXPECT_EQ(ints_of(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh)),
              (Ints{0, 1, 2, 2, 3, 4, 5, 5, 6, 0}));
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(mesh), 7);
    pob_delete_indexed_face_set(set);

    // A second set's points go in front of the old ones; its indexes stay as given.
    pob_indexed_face_set_type* more = set_of({{0, 1}}, 2);
    // By default this point would have x 1, the same as point 1 of the first set. The 9 makes it
    // clear which set a point came from.
    more->points[1] = {9, 9, 9};
    EXPECT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, more));
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(mesh), 9);
    // The two new points take positions 0 and 1, so old point 0 moves to position 2 and is found
    // there with x 0. Had the new points been appended, position 1 would still read 1 and position
    // 2 would read 2.
    EXPECT_EQ(gmt_geometry_coord3_array_element_ptr_get_f(gmt_geometry_control_points_hndl_get_f(mesh), 1)->x, 9.0f);
    EXPECT_EQ(gmt_geometry_coord3_array_element_ptr_get_f(gmt_geometry_control_points_hndl_get_f(mesh), 2)->x, 0.0f);
    // Points add up, 7 + 2 = 9, but faces do not: the ten corners of the first set are gone and
    // only the new face's two are left.
    EXPECT_EQ(ints_of(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh)), (Ints{0, 1}));
    pob_delete_indexed_face_set(more);
}

TEST_F(SkinMeshTest, FaceSetComesBackOutOfTheMesh)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}, {2, 3, 4, 5}}, 6);
    ASSERT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    pob_indexed_face_set_type* copy = gmt_geometry_mesh_index_face_set_create_f(mesh);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->num_points, 6);
    EXPECT_EQ(copy->points[5].x, 5.0f);
    EXPECT_EQ(faces_of(copy->faces, copy->num_faces), faces_of(set->faces, set->num_faces));
    // The points also come out as a plain block that the caller owns. It is released with
    // mm_pointer_dispose, while the whole face set needs pob_delete_indexed_face_set to release
    // its inner blocks too.
    coord3* points = gmt_geometry_control_points_array_create_f(mesh);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[3].x, 3.0f);
    mm_pointer_dispose(reinterpret_cast<char*>(points));
    pob_delete_indexed_face_set(copy);
    pob_delete_indexed_face_set(set);
}

TEST_F(SkinMeshTest, BadFaceSetsAreRefusedBeforeAnythingChanges)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}}, 3);
    set->faces[0].num_indices = -2;
    EXPECT_FALSE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    EXPECT_TRUE(em_error_occurred_f());
    // The three points themselves were valid. That none of them arrived shows the faces are
    // checked before the points are stored, so a refused set leaves the mesh unchanged.
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(mesh), 0);
    // The true corner count is put back so that the set matches its index block again before it is
    // deleted.
    set->faces[0].num_indices = 3;
    em_error_reset();
    EXPECT_FALSE(gmt_geometry_mesh_index_face_set_add_f(mesh, nullptr));
    pob_delete_indexed_face_set(set);
}

TEST_F(SkinMeshTest, MaterialFacesFollowTheMapAndStopAtItsEnd)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {3, 4, 0}}, 5);
    ASSERT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    pob_delete_indexed_face_set(set);
    // The map covers three of the four faces; the fourth never matches.
    material_map_add({1, 0, 1});
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_geometry_layer_get_f(mesh, 0);
    ASSERT_NE(layer, nullptr);

    struct Case {
        int32_t material;
        std::vector<Ints> faces;
    };
    // Material 1 stands at map positions 0 and 2, which picks the first and third faces, and
    // material 0 picks the second. Material 2 is not in the map, so the search finds nothing. The
    // face {3, 4, 0} turns up in no row.
    const Case cases[] = {{1, {{0, 1, 2}, {2, 3, 4}}}, {0, {{1, 2, 3}}}, {2, {}}};
    for (const Case& c : cases) {
        // The outputs start with values no search would return, so the checks below pass only if
        // the call sets both of them, also when it finds nothing.
        pob_indexed_face_type* faces = reinterpret_cast<pob_indexed_face_type*>(1);
        int32_t count = -1;
        bool found = gmt_geometry_mesh_material_faces_create_f(mesh, layer, c.material, &faces, &count);
        EXPECT_EQ(found, !c.faces.empty()) << c.material;
        EXPECT_EQ(count, int32_t(c.faces.size())) << c.material;
        if (found) {
            EXPECT_EQ(faces_of(faces, count), c.faces) << c.material;
        } else {
            EXPECT_EQ(faces, nullptr);
        }
        pob_free_face_type(faces, count);
    }
    // A layer without a material map has no material faces.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = gmt_geometry_layer_get_or_add_f(mesh, 1);
    pob_indexed_face_type* faces = nullptr;
    int32_t count = 0;
    EXPECT_FALSE(gmt_geometry_mesh_material_faces_create_f(mesh, bare, 1, &faces, &count));
}

TEST_F(SkinMeshTest, FaceSetIntersectionKeepsTouchingOrWhollyInsideFaces)
{
    pob_indexed_face_set_type* set = set_of({{1, 2, 3}, {1, 3}, {4, 5}}, 6);
    const int32_t list[] = {3, 1};
    struct Case {
        unsigned char whole_faces;
        std::vector<Ints> faces;
    };
    // With whole_faces 1, a face stays if any of its indexes is in the list, so {1, 2, 3} stays
    // although 2 is not listed. With 0, all of them must be listed, which leaves {1, 3}. Faces are
    // kept or dropped whole and never trimmed. The order of the list does not matter.
    for (const Case& c : {Case{1, {{1, 2, 3}, {1, 3}}}, Case{0, {{1, 3}}}}) {
        pob_indexed_face_set_type* result = gmt_index_face_set_intersection_f(set, list, 2, c.whole_faces);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(faces_of(result->faces, result->num_faces), c.faces) << int(c.whole_faces);
        // All six points are kept, even point 4, which only the dropped face {4, 5} used. The
        // indexes of the remaining faces therefore stay valid without renumbering.
        EXPECT_EQ(result->num_points, 6);
        EXPECT_EQ(result->points[4].x, 4.0f);
        pob_delete_indexed_face_set(result);
    }
    const int32_t elsewhere[] = {9};
    // An empty intersection gives null instead of a set without faces, and the next check shows
    // that this does not count as an error.
    EXPECT_EQ(gmt_index_face_set_intersection_f(set, elsewhere, 1, 1), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    pob_delete_indexed_face_set(set);
}

TEST_F(SkinMeshTest, IndexIntersectionKeepsSourceOrderAndRepeats)
{
    const int32_t source[] = {5, 1, 5, 2, 7};
    const int32_t values[] = {7, 5};
    int32_t* out = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(gmt_index_array_intersection_get_f(source, 5, values, 2, &out, &count));
    // The source is walked in order and each entry found among the values is kept: 5, 5, 7. The
    // order of the values, 7 then 5, has no effect, and the repeated 5 stays.
    EXPECT_EQ(Ints(out, out + count), (Ints{5, 5, 7}));
    mm_pointer_dispose(reinterpret_cast<char*>(out));
    const int32_t none[] = {3};
    // Before this call out still holds the released pointer and count is 3, so the checks below
    // prove that a search without a match clears both.
    EXPECT_FALSE(gmt_index_array_intersection_get_f(source, 5, none, 1, &out, &count));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(SkinMeshTest, LayersKeepTheirNumberAsPosition)
{
    EXPECT_EQ(gmt_geometry_layer_get_f(mesh, 0), nullptr);
    // Asking for layer 2 on a mesh without layers also creates layers 0 and 1, because a layer's
    // number must equal its position in the directory. The loop below checks the number against
    // the position for all three.
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer2 = gmt_geometry_layer_get_or_add_f(mesh, 2);
    ASSERT_NE(layer2, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** layers = gmt_geometry_layer_directory_get_f(mesh);
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(layers), GMT_DATA_KIND_LAYER_DIRECTORY);
    EXPECT_EQ((*layers)->data_header_size, DT_DATA_HEADER_SIZE);
    ASSERT_EQ(dt_data_element_count_get_f(layers), 3);
    for (int32_t n = 0; n < 3; ++n) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_layer_directory_layer_get_f(layers, n);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(dt_data_kind_get_f(layer), GMT_DATA_KIND_LAYER);
        EXPECT_EQ(dt_data_id_get_f(layer), n);
    }
    EXPECT_EQ(gmt_geometry_layer_get_f(mesh, 2), layer2);
    // Layer 1 already exists as a filler, so it is returned and no second one is made.
    EXPECT_EQ(gmt_geometry_layer_get_or_add_f(mesh, 1), gmt_layer_directory_layer_get_f(layers, 1));
    EXPECT_EQ(gmt_geometry_layer_directory_get_or_add_f(mesh), layers);
    EXPECT_EQ(gmt_layer_directory_layer_get_f(nullptr, 0), nullptr);
    // A negative number cannot be a position, so it is refused with an error, while the lookup in
    // a null directory just above simply gives null.
    EXPECT_EQ(gmt_geometry_layer_get_or_add_f(mesh, -1), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();

    DT_DATA_DIRECTORY_TYPE_STRUCT** map = material_map_add({0});
    EXPECT_EQ(gmt_geometry_layer_data_find_f(mesh, 0, GMT_DATA_KIND_MATERIAL_MAP), map);
    EXPECT_EQ(gmt_layer_material_directory_get_f(gmt_geometry_layer_get_f(mesh, 0)), map);
    EXPECT_EQ(gmt_geometry_layer_data_find_f(mesh, 0, GMT_DATA_KIND_TEXTURE_MAP), nullptr);
    EXPECT_EQ(dt_data_reference_count_get_f(map), 1);  // the layer holds it
}

TEST_F(SkinMeshTest, JointLinkGroupsAreFoundBySetJointAndPosition)
{
    DT_DATA_HEADER_TYPE_STRUCT** first = gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, 5, "Hip");
    // The same set and joint again: the second array joins the group made by the first call. Three
    // calls thus give two groups, for joints 5 and 9, and the first of them holds two arrays.
    DT_DATA_HEADER_TYPE_STRUCT** second = gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, 5, "Hip");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, 9, "Knee"), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(mesh), 2);

    DT_DATA_DIRECTORY_TYPE_STRUCT** hip = gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, 5);
    ASSERT_NE(hip, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(hip), GMT_DATA_KIND_JOINT_LINK_GROUP);
    EXPECT_EQ(dt_data_element_count_get_f(hip), 2);
    // With two index arrays in the group, the lookup returns the one added first.
    EXPECT_EQ(gmt_geometry_joint_link_index_array_get_f(hip), first);
    EXPECT_EQ(gmt_geometry_joint_link_group_joint_id_get_f(hip), 5);
    EXPECT_EQ(gmt_geometry_joint_link_group_get_by_index_f(mesh, 1),
              gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, 9));
    EXPECT_EQ(gmt_geometry_joint_link_group_get_by_index_f(mesh, 2), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, 6), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_weight_array_get_f(hip), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_group_get_or_add_f(mesh, 0, 5, nullptr), hip);

    // The link info comes zero-filled with every field after the small header.
    EXPECT_EQ(gmt_geometry_joint_link_group_info_get_f(hip), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_or_add_f(hip);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((*info)->size, 860);
    EXPECT_EQ((*info)->data_header_size, DT_DATA_HEADER_SIZE);
    EXPECT_EQ(dt_data_element_count_get_f(info), 0);
    GMT_GEOMETRY_JOINT_LINK_INFO_TYPE fields;
    std::memcpy(&fields, *info, sizeof fields);
    // EXPECT_EQ takes its arguments by reference. The unary plus hands it a temporary value
    // instead, which also works for a packed field, to which no reference can bind.
    EXPECT_EQ(+fields.mode, 0);
    EXPECT_EQ(+fields.transform_link_translation.x, 0.0f);
    EXPECT_EQ(gmt_geometry_joint_link_group_info_get_or_add_f(hip), info);

    // Readers take the first set, whatever its number.
    ASSERT_NE(gmt_geometry_joint_link_group_get_or_add_f(mesh, 3, 1, nullptr), nullptr);
    // The group just added to set 3 is not counted, so the number is still that of set 0, the
    // first one made.
    EXPECT_EQ(gmt_geometry_joint_link_count_get_f(mesh), 2);
}

TEST_F(SkinMeshTest, ElementPointersStayInsideTheirArrays)
{
    DT_DATA_HEADER_TYPE_STRUCT** points = gmt_geometry_control_points_hndl_get_f(mesh);
    const coord3 three[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    EXPECT_TRUE(gmt_geometry_control_points_set_f(mesh, three, 3));
    EXPECT_EQ(gmt_geometry_coord3_array_element_ptr_get_f(points, 2)->z, 9.0f);
    // The valid positions are 0 to 2, so these are the nearest ones outside at either end.
    for (int32_t index : {-1, 3}) EXPECT_EQ(gmt_geometry_coord3_array_element_ptr_get_f(points, index), nullptr);
    // An array read as another type is refused.
    EXPECT_EQ(gmt_geometry_index_array_element_ptr_get_f(points, 0), nullptr);
    EXPECT_EQ(gmt_geometry_float_array_element_ptr_get_f(nullptr, 0), nullptr);

    DT_DATA_HEADER_TYPE_STRUCT** counts = gmt_geometry_mesh_face_point_count_array_hndl_get_f(mesh);
    // Growing the empty array to two elements makes position 1 valid. The value is then written
    // through the element pointer, which shows that it points into the array itself and not at a
    // copy.
    EXPECT_TRUE(gmt_array_size_set_f(counts, 2));
    *gmt_geometry_count_array_element_ptr_get_f(counts, 1) = 4;
    EXPECT_EQ(ints_of(counts)[1], 4);
    EXPECT_FALSE(gmt_array_size_set_f(nullptr, 2));
    EXPECT_FALSE(gmt_array_size_set_f(counts, -1));
    EXPECT_EQ(gmt_geometry_array_create_from_hndl_f(nullptr), nullptr);
}

TEST_F(SkinMeshTest, FailedCreationLeavesNothingBehind)
{
    // Taken after the fixture made its own mesh, so that mesh is part of the baseline and only
    // what a round leaves behind can change the figure.
    int64_t live = parts_live_bytes();
    int failures = 0;
    // Each round lets creation break off at a different point. A round must end either with a
    // complete mesh or with null and an error, and in both cases with the same number of live
    // bytes as before.
    for (int32_t n = 1; n <= 16; ++n) {
        em_error_reset();
        mm_test_fail_after(n);
        DT_DATA_DIRECTORY_TYPE_STRUCT** made = gmt_geometry_mesh_create_f("Arm");
        // Switched off before the checks, so that looking at the mesh and disposing of it run
        // without forced failures.
        mm_test_fail_after(0);
        if (made) {
            // The corner index array is the last of the four, so finding it shows that creation
            // did not stop halfway and still return a mesh.
            EXPECT_NE(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(made), nullptr);
            gmt_geometry_dispose(made);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        EXPECT_EQ(parts_live_bytes(), live) << n;
    }
    // If no round had failed, the null branch would never have been tested and the loop would pass
    // without proving anything.
    EXPECT_GT(failures, 0);
}

TEST_F(SkinMeshTest, DiskImageIsBigEndianAndReadsBack)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}, {2, 3, 0}}, 4);
    set->points[1] = {1.5f, -2.0f, 0.25f};
    ASSERT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    pob_delete_indexed_face_set(set);
    material_map_add({0, 1});
    DT_DATA_HEADER_TYPE_STRUCT** indexes = gmt_geometry_joint_link_control_point_index_array_add_f(mesh, 0, 7, nullptr);
    const int32_t followers[] = {1, 3};
    // The insert call returns an error value, zero on success, hence ASSERT_FALSE.
    ASSERT_FALSE(dt_data_elements_insert_e(indexes, followers, 0, 2));
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_joint_id_f(mesh, 7);
    DT_DATA_HEADER_TYPE_STRUCT** weights =
        gmt_geometry_array_hndl_add_f(group, GMT_DATA_KIND_FLOAT_ARRAY, GMT_ID_JOINT_LINK_WEIGHTS, 4);
    const float weight_values[] = {0.5f, 1.0f};
    ASSERT_FALSE(dt_data_elements_insert_e(weights, weight_values, 0, 2));
    DT_DATA_HEADER_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_or_add_f(group);
    GMT_GEOMETRY_JOINT_LINK_INFO_TYPE fields;
    std::memcpy(&fields, *info, sizeof fields);
    fields.mode = 2;
    std::strcpy(fields.name, "Knee");
    fields.transform_link_matrix[3][0] = 0.75f;
    fields.transform_link_translation = {0.75f, 1.5f, -3.0f};
    fields.associate_model_scaling = {1, 2, 3};
    // The first 44 bytes are the record's header and stay as they are. Only the fields behind it
    // are written back.
    std::memcpy(reinterpret_cast<char*>(*info) + 44, reinterpret_cast<const char*>(&fields) + 44, sizeof fields - 44);

    // Each stored kind is converted by its own table.
    std::vector<char> points_image = parts_image_of(gmt_geometry_control_points_hndl_get_f(mesh));
    // Offsets are counted from the start of the record, and the image begins PARTS_IMAGE_OFFSET
    // bytes into it. Data follows the 44-byte header, so point 1 starts at 44 + 12 and its y lies
    // four bytes further, at 44 + 16.
    EXPECT_EQ(parts_big32(points_image, 44 + 12 - PARTS_IMAGE_OFFSET), parts_float_bits(1.5f));
    EXPECT_EQ(parts_big32(points_image, 44 + 16 - PARTS_IMAGE_OFFSET), parts_float_bits(-2.0f));
    std::vector<char> corner_image = parts_image_of(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh));
    EXPECT_EQ(parts_big32(corner_image, 44 + 8 - PARTS_IMAGE_OFFSET), 2u);
    std::vector<char> weight_image = parts_image_of(weights);
    EXPECT_EQ(parts_big32(weight_image, 44 - PARTS_IMAGE_OFFSET), parts_float_bits(0.5f));
    std::vector<char> info_image = parts_image_of(info);
    // The size is checked with ASSERT first, so the reads at fixed offsets below stay inside the
    // image.
    ASSERT_EQ(info_image.size(), size_t(860 - PARTS_IMAGE_OFFSET));
    EXPECT_EQ(parts_big32(info_image, 44 - PARTS_IMAGE_OFFSET), 2u);
    EXPECT_EQ(info_image[48 - PARTS_IMAGE_OFFSET], 'K');
    // The matrix starts 360 bytes into the fields. Row 3, column 0 comes after three rows of four
    // floats, 3 * 16 = 48 bytes.
    EXPECT_EQ(parts_big32(info_image, 44 + 360 + 48 - PARTS_IMAGE_OFFSET), parts_float_bits(0.75f));
    EXPECT_EQ(parts_big32(info_image, 44 + 424 + 8 - PARTS_IMAGE_OFFSET), parts_float_bits(-3.0f));
    EXPECT_EQ(parts_big32(info_image, 44 + 804 + 8 - PARTS_IMAGE_OFFSET), parts_float_bits(3.0f));

    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = parts_round_trip(mesh);
    ASSERT_NE(copy, nullptr);
    pob_indexed_face_set_type* faces = gmt_geometry_mesh_index_face_set_create_f(copy);
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces_of(faces->faces, faces->num_faces), (std::vector<Ints>{{0, 1, 2}, {2, 3, 0}}));
    EXPECT_EQ(faces->points[1].y, -2.0f);
    pob_delete_indexed_face_set(faces);
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy_group = gmt_geometry_joint_link_group_get_by_joint_id_f(copy, 7);
    ASSERT_NE(copy_group, nullptr);
    EXPECT_EQ(ints_of(gmt_geometry_joint_link_index_array_get_f(copy_group)), (Ints{1, 3}));
    EXPECT_EQ(*gmt_geometry_float_array_element_ptr_get_f(gmt_geometry_joint_link_weight_array_get_f(copy_group), 1), 1.0f);
    DT_DATA_HEADER_TYPE_STRUCT** copy_info = gmt_geometry_joint_link_group_info_get_f(copy_group);
    ASSERT_NE(copy_info, nullptr);
    GMT_GEOMETRY_JOINT_LINK_INFO_TYPE copy_fields;
    std::memcpy(&copy_fields, *copy_info, sizeof copy_fields);
    EXPECT_EQ(+copy_fields.mode, 2);
    EXPECT_STREQ(copy_fields.name, "Knee");
    EXPECT_EQ(+copy_fields.transform_link_translation.z, -3.0f);
    EXPECT_EQ(+copy_fields.transform_link_matrix[3][0], 0.75f);
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy_map = gmt_layer_material_directory_get_f(gmt_geometry_layer_get_f(copy, 0));
    ASSERT_NE(copy_map, nullptr);
    EXPECT_EQ(map_mapped_array_index_count_get_f(copy_map), 2);
    char name[16];
    ASSERT_TRUE(dtp_data_name_get_f(copy, name, int32_t(sizeof name)));
    EXPECT_STREQ(name, "Body");
    dt_data_dispose(copy);
}

TEST_F(SkinMeshTest, DamagedFacesAreReportedNotReadThrough)
{
    pob_indexed_face_set_type* set = set_of({{0, 1, 2}, {2, 3, 0}}, 4);
    ASSERT_TRUE(gmt_geometry_mesh_index_face_set_add_f(mesh, set));
    pob_delete_indexed_face_set(set);
    material_map_add({1, 1});
    struct Damage {
        int32_t start;
        int32_t count;
    };
    // The mesh has six corners, and its second face should start at 3 with 3 corners. The cases
    // are an end past the array (4 + 3 = 7), a negative start, a negative count, and a start so
    // large that adding 2 overflows 32 bits.
    for (Damage d : {Damage{4, 3}, Damage{-1, 3}, Damage{0, -3}, Damage{0x7fffffff, 2}}) {
        em_error_reset();
        *gmt_geometry_index_array_element_ptr_get_f(gmt_geometry_mesh_face_start_index_array_hndl_get_f(mesh), 1) = d.start;
        *gmt_geometry_count_array_element_ptr_get_f(gmt_geometry_mesh_face_point_count_array_hndl_get_f(mesh), 1) = d.count;
        // The damage has to survive being written and read back, so it is the readers of the faces
        // that must notice it, not the loading.
        DT_DATA_DIRECTORY_TYPE_STRUCT** copy = parts_round_trip(mesh);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(gmt_geometry_mesh_index_face_set_create_f(copy), nullptr) << d.start;
        EXPECT_TRUE(em_error_occurred_f());
        // Cleared so that the error expected further down can only come from the material search.
        em_error_reset();
        pob_indexed_face_type* faces = nullptr;
        int32_t count = 0;
        // The sound first face is still found; the damaged one ends the search.
        EXPECT_TRUE(gmt_geometry_mesh_material_faces_create_f(copy, gmt_geometry_layer_get_f(copy, 0), 1, &faces, &count));
        // Both faces have material 1, so an undamaged mesh would give 2. The partial result still
        // belongs to the caller and has to be freed.
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(em_error_occurred_f());
        pob_free_face_type(faces, count);
        dt_data_dispose(copy);
    }
}

TEST_F(SkinMeshTest, ForeignRecordsInPlaceOfArraysReadAsMissing)
{
    // A group whose id does not fit a joint id, and arrays of the wrong element size.
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_or_add_f(mesh, 0, 3, nullptr);
    // Cut to 16 bits, 0x10000 would become 0 and pass for a real joint. The -1 shows that the
    // range is checked before the id is narrowed.
    dt_data_id_set(group, 0x10000);
    EXPECT_EQ(gmt_geometry_joint_link_group_joint_id_get_f(group), -1);
    ASSERT_NE(gmt_geometry_array_hndl_add_f(group, GMT_DATA_KIND_INDEX_ARRAY, GMT_ID_JOINT_LINK_INDEXES, 2), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_index_array_get_f(group), nullptr);
    ASSERT_NE(dt_data_element_add_without_template_f(group, -1, GMT_DATA_KIND_JOINT_LINK_INFO, 100, 0, 0), nullptr);
    EXPECT_EQ(gmt_geometry_joint_link_group_info_get_f(group), nullptr);

    DT_DATA_DIRECTORY_TYPE_STRUCT** odd = dt_data_directory_create_f(GMT_DATA_KIND_GEOMETRY);
    // Points of 6 bytes instead of 12. The array is there with the right kind and id, yet the mesh
    // functions must act as if it had no points: no handle, nothing stored, a count of 0 and no
    // face set.
    ASSERT_NE(gmt_geometry_array_hndl_add_f(odd, GMT_DATA_KIND_COORD3_ARRAY, GMT_ID_CONTROL_POINTS, 6), nullptr);
    const coord3 point = {1, 1, 1};
    EXPECT_EQ(gmt_geometry_control_points_hndl_get_f(odd), nullptr);
    EXPECT_FALSE(gmt_geometry_control_points_set_f(odd, &point, 1));
    EXPECT_EQ(gmt_geometry_control_points_count_get_f(odd), 0);
    EXPECT_EQ(gmt_geometry_mesh_index_face_set_create_f(odd), nullptr);
    dt_data_dispose(odd);
}

} // namespace
