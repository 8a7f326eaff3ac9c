// Joint ranges: setting a range from two joints, the newest-first list, joint counts and
// containment, the start table, lengths as the inverse kinematics sees them, and names.
#include <cmath>
#include <cstring>

#include "sjr_joint_ranges.h"
#include "sk_test_figure.h"

using namespace sk_test;

namespace {

class Ranges : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skeleton = make_figure(false);
    }
    void TearDown() override { sk_skeleton_hndl_dispose(skeleton); }

    DT_DATA_HEADER_TYPE_STRUCT** list() const
    {
        return dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_JOINT_RANGES);
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
};

TEST_F(Ranges, ARangeRunsFromTheUpperJointDown)
{
    JTR_JOINT_RANGE_TYPE range = {-5, -5};
    EXPECT_TRUE(jtr_joint_range_set_f(skeleton, &range, CHEST, PELVIS));
    EXPECT_EQ(range.start_joint, PELVIS);
    EXPECT_EQ(range.end_joint, CHEST);
    EXPECT_TRUE(jtr_joint_range_set_f(skeleton, &range, NECK, NECK));
    EXPECT_EQ(range.start_joint, NECK);
    EXPECT_FALSE(jtr_joint_range_set_f(skeleton, &range, L_SHOULDER, R_SHOULDER));
    EXPECT_EQ(range.start_joint, NECK);  // unchanged
    EXPECT_EQ(sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, R_SHOULDER), 0);
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(list()), 0);
}

TEST_F(Ranges, CountsAndContainment)
{
    JTR_JOINT_RANGE_TYPE one = {NECK, NECK};
    EXPECT_EQ(jtr_joint_range_joint_count_get_f(skeleton, &one), 1);
    JTR_JOINT_RANGE_TYPE spine = {PELVIS, CHEST};
    EXPECT_EQ(jtr_joint_range_joint_count_get_f(skeleton, &spine), 3);
    EXPECT_TRUE(jtr_joint_range_contains_joint_f(skeleton, &spine, PELVIS));
    EXPECT_TRUE(jtr_joint_range_contains_joint_f(skeleton, &spine, SPINE));
    EXPECT_TRUE(jtr_joint_range_contains_joint_f(skeleton, &spine, CHEST));
    EXPECT_FALSE(jtr_joint_range_contains_joint_f(skeleton, &spine, NECK));
    EXPECT_FALSE(jtr_joint_range_contains_joint_f(skeleton, &spine, L_HIP));
}

TEST_F(Ranges, TheNewestRangeIsFoundFirst)
{
    EXPECT_EQ(sjr_skeleton_joint_range_add_e(skeleton, PELVIS, CHEST), 0);
    EXPECT_EQ(sjr_skeleton_joint_range_add_e(skeleton, SPINE, HEAD), 0);
    JTR_JOINT_RANGE_TYPE first;
    dt_data_element_get_f(list(), &first, 0, sizeof first);
    EXPECT_EQ(first.start_joint, SPINE);
    JTR_JOINT_RANGE_TYPE found;
    EXPECT_TRUE(sjr_skeleton_joint_range_find_f(skeleton, CHEST, &found));
    EXPECT_EQ(found.start_joint, SPINE);
    EXPECT_TRUE(sjr_skeleton_joint_range_find_f(skeleton, PELVIS, &found));
    EXPECT_EQ(found.start_joint, PELVIS);
    EXPECT_FALSE(sjr_skeleton_joint_range_find_f(skeleton, L_HIP, &found));
    EXPECT_TRUE(sjr_skeleton_joint_range_delete_f(skeleton, CHEST));
    EXPECT_TRUE(sjr_skeleton_joint_range_find_f(skeleton, CHEST, &found));
    EXPECT_EQ(found.start_joint, PELVIS);
    EXPECT_FALSE(sjr_skeleton_joint_range_delete_f(skeleton, L_HIP));
}

TEST_F(Ranges, TheStartTableFollowsTheRangesAndNewJoints)
{
    EXPECT_EQ(sjr_joint_range_start_joint_table_create_e(skeleton), nullptr);  // no list
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, CHEST), CHEST);
    sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, L_HAND);
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, L_ELBOW), L_SHOULDER);
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, HEAD), HEAD);
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_field_hndl_get_f(skeleton, SJR_DATA_KIND_START_JOINT_TABLE);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(table), JOINT_COUNT);
    // A range added after the table was made is in it at once, and so is a deleted one.
    sjr_skeleton_joint_range_add_e(skeleton, SPINE, NECK);
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, CHEST), SPINE);
    sjr_skeleton_joint_range_delete_f(skeleton, CHEST);
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, CHEST), CHEST);
    // A joint appended after the table was made is found, not read past the table.
    int16_t tail = add_joint(skeleton, L_HAND, {0, -0.1f, 0});
    EXPECT_EQ(sjr_joint_range_start_joint_get_f(skeleton, tail), tail);
    EXPECT_EQ(dt_data_element_count_get_f(table), JOINT_COUNT + 1);
}

TEST_F(Ranges, LengthsAsTheInverseKinematicsSeesThem)
{
    // Pelvis -> Spine -> Chest, whose first child is the right shoulder (linked last):
    // every joint of the range is as long as offset(Spine) + offset(Chest) +
    // offset(Right Shoulder) = (0.2, 0.45, 0).
    sjr_skeleton_joint_range_add_e(skeleton, PELVIS, CHEST);
    ASSERT_EQ(skj_first_child_get_f(skeleton, CHEST), R_SHOULDER);
    float expected = std::sqrt(0.2f * 0.2f + 0.45f * 0.45f);
    for (int16_t j : {PELVIS, SPINE, CHEST}) EXPECT_NEAR(sjr_joint_length_get_f(skeleton, j), expected, 1e-6) << j;
    // Outside ranges: the longest child offset. Chest's children are at lengths 0.2 and
    // sqrt(0.2^2 + 0.15^2) = 0.25 (the shoulders).
    sjr_skeleton_joint_range_delete_f(skeleton, CHEST);
    EXPECT_NEAR(sjr_joint_length_get_f(skeleton, CHEST), 0.25f, 1e-6);
    // A leaf takes its length from its part object along its axis.
    skj_joint_object_3d_set_e(skeleton, HEAD, box_object({-0.1f, 0.0f, -0.1f}, {0.1f, 0.3f, 0.1f}));
    EXPECT_NEAR(sjr_joint_length_get_f(skeleton, HEAD), 0.3f, 1e-4);
    // A range whose end has no child reaches as far as the end's part object.
    sjr_skeleton_joint_range_add_e(skeleton, NECK, HEAD);
    EXPECT_NEAR(sjr_joint_length_get_f(skeleton, NECK), 0.1f + 0.3f, 1e-4);
}

TEST_F(Ranges, NamesAsTheJointMapEditorListsThem)
{
    char start[SKJ_JOINT_NAME_SIZE];
    char end[SKJ_JOINT_NAME_SIZE] = "junk";
    JTR_JOINT_RANGE_TYPE one = {NECK, NECK};
    sjr_skeleton_joint_range_name_get_f(skeleton, &one, start, end);
    EXPECT_STREQ(start, "Neck");
    EXPECT_STREQ(end, "");
    JTR_JOINT_RANGE_TYPE open = {PELVIS, CHEST};
    sjr_skeleton_joint_range_name_get_f(skeleton, &open, start, end);
    EXPECT_STREQ(start, "Pelvis");
    EXPECT_STREQ(end, "Chest");
    // An end inside a stored range shows as that range's start, or as nothing when the
    // stored range starts where this one does.
    sjr_skeleton_joint_range_add_e(skeleton, SPINE, NECK);
    sjr_skeleton_joint_range_name_get_f(skeleton, &open, start, end);
    EXPECT_STREQ(end, "Spine");
    JTR_JOINT_RANGE_TYPE same = {SPINE, CHEST};
    sjr_skeleton_joint_range_name_get_f(skeleton, &same, start, end);
    EXPECT_STREQ(start, "Spine");
    EXPECT_STREQ(end, "");
}

} // namespace
