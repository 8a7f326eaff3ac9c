// Skeletons built through the host API: links, names, limits and locks, traversal,
// per-joint data, the joint limit of 16-bit ids, surfaces and completion.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "api_test_util.h"
#include "dn_test_dance.h"
#include "em_error_mgr.h"
#include "fig_figure_api.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"
#include "pob_part_object_api.h"
#include "skj_joint_data.h"
#include "skl_skeleton_api.h"
#include "tv_test_support.h"

namespace {

// Builds skeletons joint by joint through the host API and reads the results back from the
// skeleton or from a figure made on it. The fixture registers the data types and creates an empty
// named skeleton; the helper joint() adds a joint and links it to its parent, and its ids follow
// the order of creation from 0. Several setters are checked through the error manager or a later
// read. A figure takes over the skeleton it is created on, so a test doing that on the fixture's
// skeleton clears the member before TearDown.
class SkeletonApi : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        // The part object, joint attribute and pixmap types are registered before a test can
        // attach parts, set surfaces or give a joint a texture file.
        pob_part_object_types_register();
        jat_joint_attributes_types_register();
        pix_pixmap_types_register();
        char name[] = "built";
        skeleton = skl_skeleton_skel_create_f(name);
        ASSERT_NE(skeleton, nullptr);
    }
    void TearDown() override
    {
        skl_skeleton_dispose(skeleton);
        DanceTest::TearDown();
    }

    // Creates a joint, links it under parent and returns its id; a parent of -1 means none. The
    // name goes through a writable buffer and is cut to 63 characters.
    int16_t joint(const char* name, int16_t parent)
    {
        char copy[64];
        std::snprintf(copy, sizeof copy, "%s", name);
        const int16_t id = skl_skeleton_joint_create_f(skeleton, copy);
        skl_skeleton_parent_set(skeleton, id, parent);
        return id;
    }

    // Owned by the fixture until a figure takes it over. From then on the figure releases it, and
    // this must be null so that TearDown does not dispose of it a second time.
    skl_skeleton_hndl skeleton = nullptr;
};

// A newly linked child goes to the front of its parent's list. After linking a, b and c the first
// child is 3, followed by 2 and 1, and -1 ends the list.
TEST_F(SkeletonApi, ChildrenComeInTheReverseOrderOfLinking)
{
    EXPECT_EQ(joint("hip", -1), 0);
    EXPECT_EQ(joint("a", 0), 1);
    EXPECT_EQ(joint("b", 0), 2);
    EXPECT_EQ(joint("c", 0), 3);
    skl_skeleton_root_set(skeleton, 0);
    EXPECT_EQ(skl_skeleton_root_id_get_f(skeleton), 0);
    EXPECT_EQ(skl_skeleton_joint_count_get_f(skeleton), 4);
    EXPECT_EQ(skl_skeleton_joint_first_child_get_f(skeleton, 0), 3);
    EXPECT_EQ(skl_skeleton_joint_next_sibling_get_f(skeleton, 3), 2);
    EXPECT_EQ(skl_skeleton_joint_next_sibling_get_f(skeleton, 2), 1);
    EXPECT_EQ(skl_skeleton_joint_next_sibling_get_f(skeleton, 1), -1);
    EXPECT_EQ(skl_skeleton_joint_parent_get_e(skeleton, 2), 0);
    EXPECT_EQ(skl_skeleton_joint_parent_get_e(skeleton, 0), -1);
    // Ids outside the skeleton answer "none".
    EXPECT_EQ(skl_skeleton_joint_first_child_get_f(skeleton, 9), -1);
    EXPECT_EQ(skl_skeleton_joint_parent_get_e(skeleton, -4), -1);
    // Links that would close a loop are refused and change nothing.
    joint("d", 3);  // 4, under 3
    // Joint 4 is a child of 3, so hanging 3 under 4 would close a loop of two, and hanging it
    // under itself a loop of one. The error is reset in each pass so that both refusals are seen
    // separately.
    for (int16_t parent : {int16_t(4), int16_t(3)}) {
        skl_skeleton_parent_set(skeleton, 3, parent);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
    }
    // The refused calls must not have unlinked anything on the way: 3 is still under 0, 4 has no
    // child, and 4 is still the first child of 3.
    EXPECT_EQ(skl_skeleton_joint_parent_get_e(skeleton, 3), 0);
    EXPECT_EQ(skl_skeleton_joint_first_child_get_f(skeleton, 4), -1);
    EXPECT_EQ(skl_skeleton_joint_first_child_get_f(skeleton, 3), 4);
    char name[64];
    skl_skeleton_joint_name_get(skeleton, 2, name);
    EXPECT_STREQ(name, "b");
    char wanted[] = "c";
    EXPECT_EQ(skl_skeleton_joint_id_get_f(skeleton, wanted), 3);
    char missing[] = "nobody";
    // An unknown name gives -1, which cannot be mistaken for a joint because ids start at 0.
    EXPECT_EQ(skl_skeleton_joint_id_get_f(skeleton, missing), -1);
}

TEST_F(SkeletonApi, OffsetsOrientationsAndAxes)
{
    joint("root", -1);
    skl_skeleton_offset_set(skeleton, 0, {0.5f, -1.0f, 2.0f});
    COORD3 offset;
    skl_skeleton_joint_offset_get(skeleton, 0, &offset);
    api_test::expect_point(offset, {0.5f, -1.0f, 2.0f});
    const float h = std::sqrt(0.5f);
    // A quarter turn about Y, with the scalar part first.
    QUATERNION quarter = {h, 0, h, 0}, back;
    skl_skeleton_joint_orientation_set(skeleton, 0, &quarter);
    skl_skeleton_joint_orientation_get(skeleton, 0, &back);
    // Stored in 14-bit fixed point.
    EXPECT_NEAR(back.w, h, 1e-4f);
    EXPECT_NEAR(back.axis.y, h, 1e-4f);
    EXPECT_NEAR(back.axis.x, 0.0f, 1e-4f);
    COORD3 axis;
    skl_skeleton_joint_axis_reference_float_get(skeleton, 0, &axis);
    api_test::expect_point(axis, {0, 1, 0});  // a new joint points along +Y
    // The reference axis is set by a code; 5 reads back as the -Z direction.
    skj_joint_axis_set_e(skeleton, 0, 5);
    skl_skeleton_joint_axis_reference_float_get(skeleton, 0, &axis);
    api_test::expect_point(axis, {0, 0, -1});
    // The matrix's last row is the offset, times the scale.
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {3, 4, 5, 1}};
    // The translation (3, 4, 5) is multiplied component by component with (2, 1, -1), which gives
    // (6, 4, -5). The identity rotation also replaces the quarter turn set earlier, so w returns
    // to 1.
    EXPECT_EQ(skl_skeleton_joint_transforms_set(skeleton, 0, matrix, {2, 1, -1}), 1);
    skl_skeleton_joint_offset_get(skeleton, 0, &offset);
    api_test::expect_point(offset, {6, 4, -5});
    skl_skeleton_joint_orientation_get(skeleton, 0, &back);
    EXPECT_NEAR(back.w, 1.0f, 1e-4f);
}

// The factor is 1 / (16384 * units per metre). A new skeleton has one unit to the metre, and 100
// units give 1 / 1638400.
TEST_F(SkeletonApi, ScaleFactorIsMetresPerFixedPointUnit)
{
    EXPECT_FLOAT_EQ(skl_skeleton_scale_factor_get_f(skeleton), 1.0f / 16384.0f);
    sk_skeleton_units_per_meter_set(skeleton, 100.0f);
    EXPECT_FLOAT_EQ(skl_skeleton_scale_factor_get_f(skeleton), 1.0f / 1638400.0f);
}

TEST_F(SkeletonApi, LimitsStartAtAFullTurnAndTakeTheMaximumFirst)
{
    joint("root", -1);
    joint("arm", 0);
    for (int16_t axis = 0; axis < 3; ++axis) {
        float max = 0, min = 0;
        skl_skeleton_joint_limits_get(skeleton, 1, axis, &max, &min);
        EXPECT_EQ(max, 180.0f);
        EXPECT_EQ(min, -180.0f);
    }
    // Axis 4 names Y.
    skl_skeleton_joint_limits_set(skeleton, 1, 4, 30.0f, -10.0f);
    float max = 0, min = 0;
    skl_skeleton_joint_limits_get(skeleton, 1, 1, &max, &min);
    EXPECT_EQ(max, 30.0f);
    EXPECT_EQ(min, -10.0f);
    skl_skeleton_joint_limits_get(skeleton, 1, 2, &max, &min);
    // Z must keep its full turn, which shows that the limits of one axis do not spill into the
    // next.
    EXPECT_EQ(max, 180.0f);

    skl_skeleton_joint_angle_axis_lock_set(skeleton, 1, 0, 1);
    skl_skeleton_joint_angle_axis_lock_set(skeleton, 1, 1, 0);  // not set: nothing changes
    // The lock set for axis 0 is also seen under its second name 3, and clearing it through 3 in
    // turn clears it for 0.
    EXPECT_EQ(skj_skeleton_joint_angle_axis_lock_get_f(skeleton, 1, 0), 1);
    EXPECT_EQ(skj_skeleton_joint_angle_axis_lock_get_f(skeleton, 1, 3), 1);
    EXPECT_EQ(skj_skeleton_joint_angle_axis_lock_get_f(skeleton, 1, 1), 0);
    skl_skeleton_joint_angle_axis_lock_set(skeleton, 1, 3, 0);
    EXPECT_EQ(skj_skeleton_joint_angle_axis_lock_get_f(skeleton, 1, 0), 0);
}

using visit_list = std::vector<std::pair<int32_t, int16_t>>;

// Collects the (reason, joint) pairs of a walk. The default stop_at of -1 matches no joint,
// because ids start at 0, so the walk runs to its end.
struct walk_record {
    visit_list visits;
    int16_t stop_at = -1;
};

unsigned char record_visit(int32_t reason, skl_skeleton_hndl, int16_t joint, void* arguments)
{
    auto* record = static_cast<walk_record*>(arguments);
    // The visit is stored before deciding whether to stop, so the list ends with the visit that
    // ended the walk. Returning 1 stops the traversal, and 0 lets it go on.
    record->visits.push_back({reason, joint});
    return joint == record->stop_at ? 1 : 0;
}

TEST_F(SkeletonApi, TraversalMarksBranchesAndStopsWhenAsked)
{
    joint("root", -1);   // 0
    joint("left", 0);    // 1
    joint("right", 0);   // 2: first child of 0
    joint("hand", 1);    // 3
    joint("finger", 3);  // 4
    walk_record all;
    EXPECT_EQ(skl_skeleton_traverse_f(skeleton, 0, record_visit, &all), 0);
    // Reason 0 is a visit to a joint; 1 and 2 stand before and after a child's branch. The root
    // has two children, so both branches are bracketed, with 2 ahead of 1 because it was linked
    // last. Joints 3 and 4 are single children and get no brackets.
    const visit_list want = {{0, 0}, {1, 2}, {0, 2}, {2, 2}, {1, 1}, {0, 1}, {0, 3}, {0, 4}, {2, 1}};
    EXPECT_EQ(all.visits, want);
    // A chain: joints only.
    walk_record chain;
    EXPECT_EQ(skl_skeleton_traverse_f(skeleton, 1, record_visit, &chain), 0);
    EXPECT_EQ(chain.visits, (visit_list{{0, 1}, {0, 3}, {0, 4}}));
    walk_record stopped;
    stopped.stop_at = 2;
    EXPECT_EQ(skl_skeleton_traverse_f(skeleton, 0, record_visit, &stopped), 1);
    // The walk stops at the mark that opens the branch of joint 2, before joint 2 itself is
    // visited, and the traversal returns 1.
    EXPECT_EQ(stopped.visits, (visit_list{{0, 0}, {1, 2}}));
}

TEST_F(SkeletonApi, JointDataGrowsToTheJoint)
{
    // A chain of four joints: the first gets parent -1, and each later one hangs under the joint
    // before it.
    for (int i = 0; i < 4; ++i) joint("j", int16_t(i - 1));
    const int32_t kind = int32_t(fourcc("fbij"));
    int32_t value = 0x12345678, out = 0;
    EXPECT_EQ(skl_skeleton_joint_data_get_f(skeleton, 2, kind, &out, 4), 0);
    // Storing a value for joint 2 creates entries for joints 0 to 2. Joint 0 then reads as present
    // with value 0, while joint 3 lies beyond the array and is still reported as absent.
    skl_skeleton_joint_data_set_e(skeleton, 2, kind, &value, 4);
    EXPECT_EQ(skl_skeleton_joint_data_get_f(skeleton, 2, kind, &out, 4), 1);
    EXPECT_EQ(out, 0x12345678);
    EXPECT_EQ(skl_skeleton_joint_data_get_f(skeleton, 0, kind, &out, 4), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(skl_skeleton_joint_data_get_f(skeleton, 3, kind, &out, 4), 0);

    // Without a stored base joint the answer is -1. Once a 16-bit id is stored under the base
    // joint kind, the same call returns that id.
    EXPECT_EQ(skl_skeleton_joint_mesh_joint_get_f(skeleton, 3), -1);
    int16_t base = 1;
    skl_skeleton_joint_data_set_e(skeleton, 3, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base, 2);
    EXPECT_EQ(skl_skeleton_joint_mesh_joint_get_f(skeleton, 3), 1);

    rgbms red = {65535, 0, 0, 65535};
    skl_skeleton_joint_color_set(skeleton, 1, &red);
    rgbms back = {};
    // The colour is ordinary per-joint data, so the general reader finds it under the colour kind.
    // It takes 8 bytes, four channels of 16 bits.
    EXPECT_EQ(skl_skeleton_joint_data_get_f(skeleton, 1, SKJ_DATA_KIND_COLOR, &back, 8), 1);
    EXPECT_EQ(back.red, 65535);
    EXPECT_EQ(back.green, 0);
}

TEST_F(SkeletonApi, TheJointAfterTheLastSixteenBitIdIsRefused)
{
    joint("root", -1);
    // Fill the joint array up to one short of the limit without building each joint.
    ASSERT_FALSE(dt_data_element_count_set_e(skj_joint_array_hndl_get_f(skeleton), 32766));
    char name[] = "last";
    EXPECT_EQ(skl_skeleton_joint_create_f(skeleton, name), 32766);
    EXPECT_FALSE(em_error_occurred_f());
    // One more joint would raise the count to 32768, which a signed 16-bit number cannot hold. The
    // refusal gives -1 and an error, and the count stays at 32767.
    EXPECT_EQ(skl_skeleton_joint_create_f(skeleton, name), -1);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(skl_skeleton_joint_count_get_f(skeleton), 32767);
}

TEST_F(SkeletonApi, CompletionLeavesTheFixedPointGeometry)
{
    joint("root", -1);
    joint("top", 0);
    skl_skeleton_offset_set(skeleton, 1, {0, 1, 0});
    for (int16_t j = 0; j < 2; ++j) {
        O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
        // Half extents of 0.1, 0.5 and 0.1, moved up by 0.5, make a box standing on its joint with
        // Y from 0 to 1. The second joint is offset by 1, so its box starts where the first one
        // ends.
        ASSERT_EQ(pob_part_object_cube_add(object, 0.1f, 0.5f, 0.1f, 0), 1);
        ASSERT_EQ(pob_part_object_offset(object, {0, 0.5f, 0}), 1);
        // The skeleton keeps this very object, as the handle read back shows, and it becomes
        // responsible for freeing it; the test does not.
        ASSERT_EQ(skl_skeleton_part_object_attach_f(skeleton, j, object), 1);
        EXPECT_EQ(skj_joint_object_3d_get_f(skeleton, j), object);
    }
    skl_skeleton_root_set(skeleton, 0);
    char unused[] = "";
    ASSERT_EQ(skl_skeleton_skel_completed_f(skeleton, unused), 1);
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, 1);
    // Completion drops the float points and leaves the fixed-point ones, still one per face
    // corner: 6 * 4 = 24.
    EXPECT_EQ(api_test::float_point_count(object), 0);
    EXPECT_EQ(o3_object_points_count_get_f(object), 24);
    EXPECT_GT(sk_skeleton_unitize_scale_factor_get_f(skeleton), 0.0f);
    // The faces come back over the box's 8 corners.
    auto* set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    ASSERT_EQ(pob_indexed_faces_not_scaled_get_f(object, set), 1);
    // The reader merges equal fixed-point corners, so the 24 stored points come back as the 8
    // corners of the box.
    EXPECT_EQ(set->num_points, 8);
    EXPECT_EQ(set->num_faces, 6);
    pob_delete_indexed_face_set(set);
    // An error already pending stops completion.
    em_error_report(-1, EM_CLASS_PLATFORM);
    EXPECT_EQ(skl_skeleton_skel_completed_f(skeleton, unused), 0);
    em_error_reset();
}

TEST_F(SkeletonApi, SurfaceSettersAreReadBackThroughTheFigure)
{
    joint("root", -1);
    joint("arm", 0);
    EXPECT_EQ(skl_skeleton_joint_transparency_set_f(skeleton, 1, 0.25f), 1);
    EXPECT_EQ(skl_skeleton_joint_shininess_set_f(skeleton, 1, 7.5f), 1);
    // Set before the texture coordinates on purpose: reading the mapping back as custom then shows
    // that the coordinates replaced it.
    EXPECT_EQ(skl_skeleton_joint_texture_mapping_set_f(skeleton, 1, JOT_MAPPING_TYPE_FLAT_Y), 1);
    EXPECT_EQ(skl_skeleton_joint_texture_wrap_set_f(skeleton, 1, 1, 0), 1);
    // The arguments are scale, translation, rotation and centre. The X scale of 0 is stored to see
    // how the reader treats it.
    EXPECT_EQ(skl_skeleton_joint_texture_transforms_set_f(skeleton, 1, {0, 2}, {0.5f, 0.25f}, 1.5f, {0.5f, 0.5f}), 1);
    COORD2 coordinates[3] = {{0, 0}, {1, 0}, {1, 1}};
    EXPECT_EQ(skl_skeleton_joint_texture_coordinates_set_f(skeleton, 1, 3, coordinates), 1);
    COORD3 normals[2] = {{0, 1, 0}, {1, 0, 0}};
    EXPECT_EQ(skl_skeleton_joint_normals_set_f(skeleton, 1, JON_BINDING_TYPE_VERTEX, 2, normals), 1);

    DT_DATA_HEADER_TYPE_STRUCT** figure = dr_dancer_create_f(0, 'A', skeleton);
    ASSERT_NE(figure, nullptr);
    // The figure's disposal at the end of the test also releases the skeleton; without this line
    // TearDown would dispose of it again.
    skeleton = nullptr;  // the figure has it
    float value = -1;
    EXPECT_EQ(fig_figure_joint_transparency_get_f(figure, 1, &value), 1);
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_EQ(fig_figure_joint_shininess_get_f(figure, 1, &value), 1);
    EXPECT_FLOAT_EQ(value, 7.5f);
    // Coordinates switch the mapping to custom whatever was set before.
    EXPECT_EQ(fig_figure_joint_texture_mapping_get_f(figure, 1), JOT_MAPPING_TYPE_CUSTOM);
    COORD2 scale, translation;
    float rotation = 0;
    // Preset to 9, which is neither of the stored values, so the checks for 1 and 0 show that both
    // flags were written.
    uint8_t wrap_s = 9, wrap_t = 9;
    EXPECT_EQ(fig_figure_joint_texture_transforms_get_f(figure, 1, &scale, &translation, &rotation, &wrap_s, &wrap_t), 1);
    EXPECT_EQ(scale.x, 1.0f);  // a stored 0 reads as 1
    EXPECT_EQ(scale.y, 2.0f);
    EXPECT_EQ(translation.y, 0.25f);
    EXPECT_EQ(rotation, 1.5f);
    EXPECT_EQ(wrap_s, 1);
    EXPECT_EQ(wrap_t, 0);
    COORD2 center;
    EXPECT_EQ(fig_figure_joint_texture_center_get_f(figure, 1, &center), 1);
    EXPECT_EQ(center.x, 0.5f);
    int32_t count = 0;
    COORD2* got = nullptr;
    EXPECT_EQ(fig_figure_joint_texture_coordinates_get_f(figure, 1, &count, &got), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(got[2].y, 1.0f);
    // The reader returns an array that belongs to the caller, so it is disposed of here; the
    // normals below are handled alike.
    mm_pointer_dispose(reinterpret_cast<char*>(got));
    int32_t binding = -1;
    COORD3* got_normals = nullptr;
    EXPECT_EQ(fig_figure_joint_normals_get_f(figure, 1, &binding, &count, &got_normals), 1);
    EXPECT_EQ(binding, JON_BINDING_TYPE_VERTEX);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got_normals[1].x, 1.0f);
    mm_pointer_dispose(reinterpret_cast<char*>(got_normals));

    // The root has none of these: the stated defaults.
    EXPECT_EQ(fig_figure_joint_transparency_get_f(figure, 0, &value), 1);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(fig_figure_joint_texture_mapping_get_f(figure, 0), JOT_MAPPING_TYPE_NULL);
    EXPECT_EQ(fig_figure_joint_normals_binding_get_f(figure, 0), JON_BINDING_TYPE_OTHER);
    // Points at something that is not null, so the later check proves that the reader cleared the
    // pointer when there were no coordinates. In the same way count still holds 2 from the normals
    // and must become 0.
    got = reinterpret_cast<COORD2*>(&value);
    EXPECT_EQ(fig_figure_joint_texture_coordinates_get_f(figure, 0, &count, &got), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(fig_figure_joint_has_texture_f(figure, 0), 0);
    // Starts at zero so that an identity matrix written by the call would be noticed through its 1
    // in the first place.
    float matrix[4][4] = {};
    EXPECT_EQ(fig_figure_joint_texture_transform_matrix_get_f(figure, 0, matrix), 0);
    EXPECT_EQ(matrix[0][0], 0.0f);  // untouched without texture
    dt_data_dispose(figure);
}

TEST_F(SkeletonApi, TwoJointsTexturedFromOneFileShareItsImage)
{
    joint("root", -1);
    joint("a", 0);
    joint("b", 0);
    const std::string path = tv_test_temp_dir() + "/skin.png";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The content is plain text, not image data; what matters is that both joints name the same
    // file.
    std::fputs("not read", file);
    std::fclose(file);
    FM_FILE_IDENTIFIER_TYPE identifier;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&identifier, path.c_str()));
    // Both joints get the same file identifier. The second call must find the pixmap made for the
    // first instead of creating another one.
    EXPECT_EQ(skl_skeleton_joint_texture_path_set_f(skeleton, 1, &identifier, 0, 0), 1);
    EXPECT_EQ(skl_skeleton_joint_texture_path_set_f(skeleton, 2, &identifier, 0, 0), 1);
    pix_pixmap_hndl first = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(
        jot_joint_texture_get_from_skeleton_f(skeleton, 1)));
    pix_pixmap_hndl second = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(
        jot_joint_texture_get_from_skeleton_f(skeleton, 2)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two references, one for each joint texture, keep the shared image alive until both have let
    // go of it.
    EXPECT_EQ(dt_data_reference_count_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(first)), 2);
    em_error_reset();
}

} // namespace
