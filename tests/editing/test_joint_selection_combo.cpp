// The joint selection combo box: one row per joint in display order, named and styled by
// the joint-name preferences, then the no-joint row; choosing by joint and reading the
// chosen joint back.
#include "../classes_mac/toolbox_fixture.h"

#include <string>

#include "jsc_joint_selection_combo.h"
#include "sk_test_figure.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

using namespace sk_test;

class JointSelectionCombo : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        sk_skeleton_types_register();
        um_initialize();
        window = open_window(300, 200);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (auto* s : skeletons) sk_skeleton_hndl_dispose(s);
        ToolboxTest::TearDown();
    }
    jsc_joint_selection_combo_box_class* box_on(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
    {
        auto* box = jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_f(window, 5, 10, 10, 30,
                                                                                            200, skeleton);
        EXPECT_NE(box, nullptr);
        return box;
    }
    std::string row(jsc_joint_selection_combo_box_class* box, int16_t r)
    {
        char text[256] = "";
        EXPECT_TRUE(box->row_string_get(r, text, int16_t(sizeof text)));
        return text;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** keep(DT_DATA_DIRECTORY_TYPE_STRUCT** s)
    {
        skeletons.push_back(s);
        return s;
    }
    std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**> skeletons;
    RecordingWindow* window = nullptr;
};

TEST_F(JointSelectionCombo, TwentyJointsGiveTwentyOneRowsTheLastForNoJoint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = keep(sk_skeleton_hndl_create_f());
    // A root with nineteen children, so that no name is indented.
    add_joint(skeleton, -1, {0, 0, 0});
    for (int16_t j = 1; j < 20; ++j) add_joint(skeleton, 0, {0, 0.1f * j, 0});
    for (int16_t j = 0; j < 20; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "J%02d", j);
        skj_joint_name_store_e(skeleton, j, name);
    }
    auto* box = box_on(skeleton);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->row_count_get_f(), 21);
    char none[ST_STRING_SIZE] = "";
    st_string_get_f(none, JSC_STRING_NO_JOINT);
    EXPECT_STRNE(none, "");
    EXPECT_EQ(row(box, 20), none);
    EXPECT_EQ(box->no_joint_row_get_f(), 20);
    for (int16_t r = 0; r < 20; ++r)
        EXPECT_EQ(skj_joint_id_get_by_display_name_f(skeleton, row(box, r).c_str()),
                  skj_joint_get_by_display_order_f(skeleton, r))
            << r;
    EXPECT_EQ(box->joint_selected_set(-1), 20);
    EXPECT_EQ(box->value_get_f(), 20);
    EXPECT_EQ(box->joint_selected_get_f(), -1);
    // A joint chosen and read back; the selection survives a rebuild.
    const int32_t r = box->joint_selected_set(7);
    ASSERT_GE(r, 0);
    EXPECT_EQ(box->joint_selected_get_f(), 7);
    box->rebuild();
    EXPECT_EQ(box->value_get_f(), r);
    EXPECT_EQ(box->row_count_get_f(), 21);
}

TEST_F(JointSelectionCombo, LockedJointsHaveNoRowAndIndentedNamesStillResolve)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = keep(make_figure(false));
    for (char axis = 0; axis < 3; ++axis) skj_joint_angle_axis_lock_set(skeleton, L_HAND, axis, 1);
    skj_joint_angle_axis_lock_set(skeleton, R_HAND, 0, 1);  // one axis is not enough
    auto* box = box_on(skeleton);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->row_count_get_f(), JOINT_COUNT - 1 + 1);
    EXPECT_EQ(box->string_find_f("          Left Hand"), -1);
    // Without a row, nothing changes.
    box->joint_selected_set(PELVIS);
    EXPECT_EQ(box->joint_selected_set(L_HAND), -1);
    EXPECT_EQ(box->joint_selected_get_f(), PELVIS);
    // Names are indented by depth; the indented row still names its joint.
    const int32_t r = box->joint_selected_set(L_KNEE);
    ASSERT_GE(r, 0);
    EXPECT_EQ(row(box, int16_t(r)), "    Left Knee");
    EXPECT_EQ(box->joint_selected_get_f(), L_KNEE);
    const int32_t hand = box->joint_selected_set(R_HAND);
    ASSERT_GE(hand, 0);
    EXPECT_EQ(box->joint_selected_get_f(), R_HAND);
    // Another skeleton: the rows follow it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = keep(sk_skeleton_hndl_create_f());
    add_joint(small, -1, {0, 0, 0});
    char name[] = "Only";
    skj_joint_name_store_e(small, 0, name);
    box->skeleton_change(small);
    EXPECT_EQ(box->row_count_get_f(), 2);
    EXPECT_EQ(row(box, 0), "Only");
}

} // namespace
