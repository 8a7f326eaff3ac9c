// Surface records: groups made on demand, one record of a kind per group, the one-time
// drive-letter fix of textures, material colours and texture comparison.
#include <gtest/gtest.h>

#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "jat_dancer_attributes.h"
#include "sk_skeleton.h"
#include "tv_test_support.h"

namespace {

// Starts a test with the pixmap and surface record types registered and an empty dancer directory.
// Records that a test inserts into the dancer are left to TearDown's disposal of it; records that
// stay outside must be disposed by the test itself.
class SurfaceRecords : public testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
        dancer = dt_data_directory_create_f(DT_DATA_KIND_DANCER);
        ASSERT_NE(dancer, nullptr);
    }
    void TearDown() override { dt_data_dispose(dancer); }

    // Counts the direct elements of one kind. A lookup by kind would return a single record and
    // could not show that a second one is present.
    static int32_t kind_count(DT_DATA_DIRECTORY_TYPE_STRUCT** group, int32_t kind)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < dt_data_element_count_get_f(group); ++i)
            if (dt_data_kind_get_f(dt_data_element_hndl_get_f(group, i)) == kind) ++n;
        return n;
    }

    // Starts null because TearDown runs even when SetUp stops at its assertion.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
};

// The array grows to the index asked for plus one: joint 1 leaves two elements, joint 5 then makes
// six. Groups 2 to 5 must all be real group records, not empty places.
TEST_F(SurfaceRecords, AskingForAJointBeyondTheArrayFillsTheGroupsBetween)
{
    jat_joint_attrib_array_hndl_type array = jat_attributes_array_get_or_create_f(dancer);
    ASSERT_NE(jat_attrib_group_get_or_create_f(array, 1), nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(array), 2);
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_or_create_f(array, 5);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(array), 6);
    EXPECT_EQ(jat_attrib_group_get_f(array, 5), group);
    for (int32_t i = 2; i < 6; ++i) EXPECT_EQ(dt_data_kind_get_f(jat_attrib_group_get_f(array, i)), int32_t(fourcc("JATG")));
    EXPECT_EQ(jat_attrib_group_get_from_dancer_f(dancer, 5), group);
    // The getter does not create: index 6 is one past the last group and gives null, where the
    // get-or-create call would have grown the array.
    EXPECT_EQ(jat_attrib_group_get_from_dancer_f(dancer, 6), nullptr);
}

// Puts two textures and a material on the same joint. The second texture must take the place of
// the first, while the material, being of another kind, stays beside it. `first` is not used again
// after the second insertion, as its record has been replaced.
TEST_F(SurfaceRecords, InsertingReplacesTheGroupsRecordOfTheKind)
{
    jot_joint_texture_hndl first = jot_joint_texture_create_f();
    ASSERT_TRUE(jot_texture_hndl_insert_f(first, dancer, 2));
    jot_joint_texture_hndl second = jot_joint_texture_create_f();
    ASSERT_TRUE(jot_texture_hndl_insert_f(second, dancer, 2));
    jom_joint_material_hndl material = jom_joint_material_create_f();
    ASSERT_TRUE(jom_material_hndl_insert_f(material, dancer, 2));
    // The negative joint must be refused without disturbing the material already stored at joint
    // 2, which is looked up again below.
    EXPECT_FALSE(jom_material_hndl_insert_f(material, dancer, -1));
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_from_dancer_f(dancer, 2);
    EXPECT_EQ(kind_count(group, int32_t(fourcc("JOTT"))), 1);
    EXPECT_EQ(jot_joint_texture_get_from_dancer_f(dancer, 2), second);
    EXPECT_EQ(jom_joint_material_get_from_dancer_f(dancer, 2), material);
    // The unary plus yields a temporary value, so the check binds its reference to that and not to
    // the field inside the record.
    EXPECT_EQ(+(*material)->transparency, 1.0f);
    // Creation values of a texture.
    EXPECT_EQ(+(*second)->scale.x, 1.0f);
    EXPECT_EQ(+(*second)->center.y, 0.5f);
    EXPECT_EQ((*second)->map_style_x, 1);
    EXPECT_EQ((*second)->mapping_style, JOT_MAPPING_STYLE_TILE);
    EXPECT_EQ((*second)->fixed, 1);
}

// Builds a texture in its state before the fix by hand: a path on volume "C:", `fixed` cleared and
// a translation of (0.25, 0.75). No call asks for the fix; fetching the texture from the dancer
// applies it.
TEST_F(SurfaceRecords, DriveLetterTexturesAreFixedOnce)
{
    jot_joint_texture_hndl texture = jot_joint_texture_create_f();
    ASSERT_TRUE(jot_texture_hndl_insert_f(texture, dancer, 0));
    pix_pixmap_hndl pixmap = jot_joint_texture_pixmap_hndl_get_or_create_f(texture);
    ASSERT_NE(pixmap, nullptr);
    fp_file_path_hndl path = fp_file_path_create_f();
    ASSERT_NE(path, nullptr);
    std::strcpy((*path)->volume_name, "C:");
    std::strcpy((*path)->file_name, "skin.bmp");
    auto* pixmap_record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap);
    // Functions ending in _e return true on an error, hence ASSERT_FALSE. The element count as
    // position puts the path behind the existing elements.
    ASSERT_FALSE(dt_data_element_hndl_insert_e(pixmap_record, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path),
                                              dt_data_element_count_get_f(pixmap_record)));
    // Checks the premise of the test: the stored path has to be recognised by its drive letter, or
    // the reads below would prove nothing.
    ASSERT_EQ(fp_file_path_os_get_f(path), 1);
    (*texture)->fixed = 0;
    (*texture)->translation = COORD2{0.25f, 0.75f};
    // The fix moves the centre to zero and negates translation.x. The second read shows that it
    // happens once: applied again, -0.25 would turn back into 0.25.
    for (int read = 0; read < 2; ++read) {
        jot_joint_texture_hndl seen = jot_joint_texture_get_from_dancer_f(dancer, 0);
        ASSERT_EQ(seen, texture);
        EXPECT_EQ(+(*seen)->center.x, 0.0f);
        EXPECT_EQ(+(*seen)->center.y, 0.0f);
        EXPECT_EQ(+(*seen)->translation.x, -0.25f) << "read " << read;
        EXPECT_EQ(+(*seen)->translation.y, 0.75f);
        EXPECT_EQ((*seen)->fixed, 1);
    }
}

TEST_F(SurfaceRecords, MaterialColoursStartFromTheirDefaults)
{
    jat_joint_attrib_group_array_hndl_type group =
        jat_attrib_group_get_or_create_f(jat_attributes_array_get_or_create_f(dancer), 0);
    colour4f untouched{9, 9, 9, 9};
    // Without a material the getter returns false and must leave the caller's colour alone, which
    // the 9s make visible. Null stands for a colour the caller does not want.
    EXPECT_FALSE(jom_joint_material_colors_get_f(group, &untouched, nullptr, nullptr, nullptr));
    EXPECT_EQ(untouched.r, 9.0f);
    const colour4f specular{0.1f, 0.2f, 0.3f, 0.4f};
    // Setting one colour creates the material. The three passed as null must then read as
    // defaults: diffuse 0.7 grey with alpha 1, ambient and emissive all zero.
    ASSERT_TRUE(jom_joint_material_colors_set_f(group, nullptr, nullptr, &specular, nullptr));
    colour4f d{}, a{}, s{}, e{};
    ASSERT_TRUE(jom_joint_material_colors_get_f(group, &d, &a, &s, &e));
    const float expected[4][4] = {{0.7f, 0.7f, 0.7f, 1.0f}, {0, 0, 0, 0}, {0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0, 0}};
    const colour4f* got[4] = {&d, &a, &s, &e};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i]->r, expected[i][0]) << i;
        EXPECT_EQ(got[i]->g, expected[i][1]) << i;
        EXPECT_EQ(got[i]->b, expected[i][2]) << i;
        EXPECT_EQ(got[i]->a, expected[i][3]) << i;
    }
}

// Walks from two bare textures, which are equal, to textures with separate pixmaps, which are not,
// and then to two textures sharing one pixmap record, where placement decides.
TEST_F(SurfaceRecords, TexturesCompareByPixmapRecordAndPlacement)
{
    jot_joint_texture_hndl a = jot_joint_texture_create_f();
    jot_joint_texture_hndl b = jot_joint_texture_create_f();
    EXPECT_TRUE(jot_textures_compare(nullptr, nullptr));
    EXPECT_FALSE(jot_textures_compare(a, nullptr));
    EXPECT_TRUE(jot_textures_compare(a, b));
    // Equal pixels in separate records are different pictures.
    ASSERT_NE(jot_joint_texture_pixmap_hndl_get_or_create_f(a), nullptr);
    ASSERT_NE(jot_joint_texture_pixmap_hndl_get_or_create_f(b), nullptr);
    EXPECT_FALSE(jot_textures_compare(a, b));
    jot_joint_texture_hndl copy = jot_joint_texture_hndl_duplicate(a);
    ASSERT_NE(copy, nullptr);
    // The changed stamp is not compared; the rotation is.
    (*copy)->changed_stamp = 5;
    // Both textures are disposed at the end, so the pixmap they share gets a further reference
    // before it goes into the second one. The copy needs this step because equality depends on the
    // pixmap record itself.
    pix_pixmap_hndl shared = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(a));
    dt_data_reference_add_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(shared), DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    ASSERT_TRUE(jot_joint_texture_set_pixmap(copy, shared));
    EXPECT_TRUE(jot_textures_compare(a, copy));
    (*copy)->rotation = 0.5f;
    EXPECT_FALSE(jot_textures_compare(a, copy));
    jot_joint_texture_dispose_f(copy);
    jot_joint_texture_dispose_f(b);
    jot_joint_texture_dispose_f(a);
}

} // namespace

namespace {

// A skeleton's surface setters (what the floor figure and the plug-in API build with):
// refused input changes nothing, a second call replaces the first.
TEST_F(SurfaceRecords, ASkeletonsNormalsAndTextureMappingAreSetInPlaceAndRefusedOutsideIt)
{
    sk_skeleton_types_register();
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    ASSERT_NE(skeleton, nullptr);
    // The call returns the new joint's index. With joints 0 and 1 present, index 2 is the first
    // outside the skeleton and serves as such in the refusals below.
    ASSERT_EQ(skj_joint_create_f(skeleton), 0);
    ASSERT_EQ(skj_joint_create_f(skeleton), 1);
    const COORD3 normals[2] = {{0, 1, 0}, {1, 0, 0}};
    struct refused {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton;
        int16_t joint;
        int32_t count;
        const COORD3* normals;
    };
    // Each row spoils one argument of an otherwise valid call: no skeleton, a joint below the
    // range, a joint past it, a negative count, and a count of 1 without normals.
    const refused cases[] = {{nullptr, 0, 1, normals}, {skeleton, -1, 1, normals}, {skeleton, 2, 1, normals},
                             {skeleton, 0, -1, normals}, {skeleton, 0, 1, nullptr}};
    for (const refused& c : cases)
        EXPECT_FALSE(jon_skeleton_joint_normals_set_f(c.skeleton, c.joint, 2, c.count, c.normals));
    EXPECT_FALSE(jot_skeleton_joint_texture_mapping_set_f(nullptr, 0, 1));
    EXPECT_FALSE(jot_skeleton_joint_texture_mapping_set_f(skeleton, -1, 1));
    EXPECT_FALSE(jot_skeleton_joint_texture_mapping_set_f(skeleton, 2, 1));
    // A refused call must not leave an empty record behind, so joint 0, the target of several of
    // them, still has neither normals nor a texture.
    EXPECT_EQ(jon_joint_normals_get_from_skeleton_f(skeleton, 0), nullptr);
    EXPECT_EQ(jot_joint_texture_get_from_skeleton_f(skeleton, 0), nullptr);

    ASSERT_TRUE(jon_skeleton_joint_normals_set_f(skeleton, 1, 2, 2, normals));
    // The second call passes fewer normals and another binding. Starting at normals + 1 makes the
    // result tell the calls apart: (1, 0, 0) is the new first normal, where the old one was (0, 1,
    // 0).
    ASSERT_TRUE(jon_skeleton_joint_normals_set_f(skeleton, 1, 1, 1, normals + 1));
    jon_joint_normals_hndl set = jon_joint_normals_get_from_skeleton_f(skeleton, 1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ((*set)->num_coords, 1);
    EXPECT_EQ((*set)->binding_type, 1);
    auto** data = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(set);
    // num_coords and the element count are separate values and must agree: the array has to shrink
    // from two elements to one, not just the field.
    ASSERT_EQ(dt_data_element_count_get_f(data), 1);
    COORD3 read = {};
    dt_data_elements_get_f(data, &read, 0, 1, int32_t(sizeof read));
    EXPECT_EQ(read.x, 1.0f);
    EXPECT_EQ(read.y, 0.0f);

    ASSERT_TRUE(jot_skeleton_joint_texture_mapping_set_f(skeleton, 0, JOT_MAPPING_TYPE_SPHERICAL));
    // The handle is fetched once and read again after the second call, so the checks below hold
    // only if the mapping changes in the same record.
    jot_joint_texture_hndl texture = jot_joint_texture_get_from_skeleton_f(skeleton, 0);
    ASSERT_NE(texture, nullptr);
    const int32_t stamp = (*texture)->changed_stamp;
    ASSERT_TRUE(jot_skeleton_joint_texture_mapping_set_f(skeleton, 0, JOT_MAPPING_TYPE_FLAT_Y));
    EXPECT_EQ((*texture)->mapping_type, JOT_MAPPING_TYPE_FLAT_Y);
    // Compared with the stamp read just before, because what matters is that one change advances
    // it by one, whatever value creation left.
    EXPECT_EQ((*texture)->changed_stamp, stamp + 1);
    // Covers the refusals above as well: they report through their return value and must not leave
    // an error on the stack.
    EXPECT_FALSE(em_error_occurred_f());
    // The skeleton was never put into the dancer, so TearDown would not free it.
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
