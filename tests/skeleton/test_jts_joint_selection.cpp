// Joint selections: the record, set operations, walks along the hierarchy, ranges as one
// joint, and the named groups resolved on the reference figure and on other figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skc_skeleton_sections.h"
#include "ssl_skeleton_selections.h"

namespace {

// A skeleton from a parent list (root first); children are linked in ascending order.
DT_DATA_DIRECTORY_TYPE_STRUCT** tree(std::initializer_list<int16_t> parents)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    std::vector<int16_t> list(parents);
    // All joints are created before any is linked, so a joint's id is its place in the list and a
    // parent can be named by id.
    for (size_t j = 0; j < list.size(); ++j) skj_joint_create_f(skeleton);
    // Linking runs from the highest id down, which leaves lower ids in front among siblings: the
    // first child of 0 is 1, and its next sibling is 4. The root's -1 is never read.
    for (int16_t j = int16_t(list.size()) - 1; j >= 1; --j) skj_joint_parent_set_e(skeleton, j, list[size_t(j)]);
    for (int16_t j = 1; j < int16_t(list.size()); ++j) {
        // Each joint below the root gets an offset of a different length, for example -0.3 for
        // joint 3, so none coincides with its parent.
        coord3 offset {0.0f, -0.1f * float(j), 0.0f};
        skj_joint_offset_set_e(skeleton, j, &offset);
    }
    return skeleton;
}

// Turns a selection into a list of ids. The walk goes upwards from the first selected joint, so
// the expected lists have to be in ascending order.
std::vector<int16_t> selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
{
    std::vector<int16_t> joints;
    // The next-joint call searches after j, and -1 ends the walk; an empty selection gives -1 at
    // once.
    for (int16_t j = jts_joint_selected_get_f(selection); j != -1; j = jts_joint_selected_next_get_f(selection, j))
        joints.push_back(j);
    return joints;
}

// Builds a selection sized for the skeleton with just these joints set. Their order does not
// matter, and the caller disposes of the result.
JTS_JOINTS_SELECTION_TYPE_STRUCT** with(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, std::initializer_list<int16_t> joints)
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = jts_joint_selection_create_f(skeleton);
    for (int16_t j : joints) jts_joint_selection_set(selection, j, 1);
    return selection;
}

// Gives each test its own ten-joint skeleton with a chain, a group of siblings and a longer
// branch. Tests can therefore store ranges or joint data on it without affecting one another.
class SelectionTest : public FiguresTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the skeleton is created and torn down after it is
        // disposed of.
        FiguresTest::SetUp();
        // 0 ─ 1 ─ 2 ─ 3 (a chain), 0 ─ 4, 0 ─ 5 (siblings 1, 4, 5), 5 ─ 6 ─ 7 ─ 8 ─ 9
        skeleton_ = tree({-1, 0, 1, 2, 0, 0, 5, 6, 7, 8});
    }
    void TearDown() override
    {
        dt_data_dispose(skeleton_);
        FiguresTest::TearDown();
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_ = nullptr;
};

} // namespace

TEST_F(SelectionTest, NewSelectionAndSingleJoints)
{
    JTS_JOINTS_SELECTION_TYPE_STRUCT** s = jts_joint_selection_create_f(skeleton_);
    ASSERT_NE(s, nullptr);
    // One element per joint, selected or not.
    EXPECT_EQ(dt_data_element_count_get_f(s), 10);
    EXPECT_FALSE(jts_joint_selected_any_get_f(s));
    jts_joint_selection_set(s, 4, 1);
    EXPECT_TRUE(jts_joint_selected_any_get_f(s));
    // Starting from -1 finds the first selected joint, since the search begins after the given id.
    EXPECT_EQ(jts_joint_selected_next_get_f(s, -1), 4);
    EXPECT_FALSE(jts_joint_selected_all_get_f(s));
    jts_joints_selection_set_all(s, 1);
    EXPECT_TRUE(jts_joint_selected_all_get_f(s));
    // Inverting a full selection leaves it empty, and the checks that follow on s rely on that.
    jts_joints_selection_invert(s);
    EXPECT_EQ(jts_joints_selected_count_get_f(s), 0);
    // A null selection selects every joint yet counts none of its (absent) elements.
    EXPECT_TRUE(jts_joint_selection_get_f(nullptr, 7));
    EXPECT_EQ(jts_joints_selected_count_get_f(nullptr), 0);
    // Reads outside the selection find nothing instead of stray bytes.
    EXPECT_FALSE(jts_joint_selection_get_f(s, 10));
    EXPECT_FALSE(jts_joint_selection_get_f(s, -1));

    jts_joint_selection_name_set(s, "A name of forty-five characters, more or less");
    char name[256];
    jts_joint_selection_name_get(s, name);
    // The name has 45 characters and only the first 39 are kept, so it comes back ending in "more
    // o".
    EXPECT_EQ(std::string(name), std::string("A name of forty-five characters, more or less").substr(0, 39));
    jts_joint_selection_dispose(s);
}

// A null second operand stands for a selection of every joint: "and" gives back a, and "xor" gives
// its complement, 0 and 4 to 9. A null first operand adds nothing to the result.
TEST_F(SelectionTest, SetOperationsTable)
{
    auto** a = with(skeleton_, {1, 2, 3});
    auto** b = with(skeleton_, {2, 3, 8});
    auto** result = jts_joint_selection_create_f(skeleton_);
    struct op_case {
        const char* what;
        void (*op)(JTS_JOINTS_SELECTION_TYPE_STRUCT**, JTS_JOINTS_SELECTION_TYPE_STRUCT**,
                   JTS_JOINTS_SELECTION_TYPE_STRUCT**);
        JTS_JOINTS_SELECTION_TYPE_STRUCT** first;
        JTS_JOINTS_SELECTION_TYPE_STRUCT** second;
        std::vector<int16_t> expected;
    } cases[] = {
        {"and", jts_joints_selections_and, a, b, {2, 3}},
        {"or", jts_joints_selections_or, a, b, {1, 2, 3, 8}},
        {"xor", jts_joints_selections_xor, a, b, {1, 8}},
        {"and, second null", jts_joints_selections_and, a, nullptr, {1, 2, 3}},
        {"xor, second null", jts_joints_selections_xor, a, nullptr, {0, 4, 5, 6, 7, 8, 9}},
        {"or, first null", jts_joints_selections_or, nullptr, b, {}},
    };
    for (const op_case& c : cases) {
        // The result is shared by all rows, so it is cleared first; otherwise the empty result of
        // the last row could not be told from leftovers.
        jts_joints_selection_set_all(result, 0);
        c.op(c.first, c.second, result);
        EXPECT_EQ(selected(result), c.expected) << c.what;
    }
    auto** superset = with(skeleton_, {1, 2, 3});
    auto** subset = with(skeleton_, {2, 3});
    // The containing selection comes first. Swapping the arguments asks the opposite question,
    // which is false here because joint 1 is missing from the smaller one.
    EXPECT_TRUE(jts_joint_selection_subset_f(superset, subset));
    EXPECT_FALSE(jts_joint_selection_subset_f(subset, superset));
    EXPECT_TRUE(jts_joint_selections_equal_f(a, superset));
    EXPECT_FALSE(jts_joint_selections_equal_f(a, nullptr));
    for (auto** s : {a, b, result, superset, subset}) jts_joint_selection_dispose(s);
}

TEST_F(SelectionTest, OperationsStopAtTheShorterSelection)
{
    // Three joints against the fixture's ten, so joint 9 has no counterpart in this skeleton's
    // selections.
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = tree({-1, 0, 1});
    auto** long_one = with(skeleton_, {0, 2, 9});
    auto** short_one = with(small, {0, 1});
    auto** short_result = jts_joint_selection_create_f(small);
    // The union of 0, 2, 9 and 0, 1 loses joint 9, because the result has only elements 0 to 2.
    jts_joints_selections_or(long_one, short_one, short_result);
    EXPECT_EQ(selected(short_result), (std::vector<int16_t> {0, 1, 2}));
    // Here the result has room for joint 9, but the second operand ends after three elements. The
    // shortest of the three sets the limit.
    auto** long_result = jts_joint_selection_create_f(skeleton_);
    jts_joints_selections_or(long_one, short_one, long_result);
    EXPECT_EQ(selected(long_result), (std::vector<int16_t> {0, 1, 2}));
    EXPECT_FALSE(jts_joint_selections_equal_f(long_one, short_one));
    EXPECT_FALSE(jts_joint_selection_subset_f(long_one, short_one));
    // The active flags of a skeleton longer than its selection stop with the selection.
    DT_DATA_HEADER_TYPE_STRUCT** active = ac_data_active_create_f();
    jts_joint_selection_to_data_active_array(short_one, skeleton_, active);
    // A joint's flag is found at the base kind plus its id. Joint 0 is selected in the short
    // selection and joint 2 is not.
    EXPECT_TRUE(ac_data_active_get_f(active, JTS_ACTIVE_KIND_BASE + 0));
    EXPECT_FALSE(ac_data_active_get_f(active, JTS_ACTIVE_KIND_BASE + 2));
    // Three flags for a skeleton of ten joints: the count comes from the selection.
    EXPECT_EQ(dt_data_element_count_get_f(active), 3);
    for (auto** s : {long_one, short_one, short_result, long_result}) jts_joint_selection_dispose(s);
    dt_data_dispose(active);
    dt_data_dispose(small);
}

// Each walk reads one selection and writes what it finds to another. With 2 and 3 as input, the
// parents are 1 and 2, but 2 is already selected and only 1 is added.
TEST_F(SelectionTest, WalksTable)
{
    struct walk_case {
        const char* what;
        unsigned char (*walk)(DT_DATA_DIRECTORY_TYPE_STRUCT**, JTS_JOINTS_SELECTION_TYPE_STRUCT**,
                              JTS_JOINTS_SELECTION_TYPE_STRUCT**);
        std::initializer_list<int16_t> input;
        std::vector<int16_t> added;
        // Tells whether the walk found a joint: 0 for the parent of the root and for the child of
        // a leaf.
        unsigned char result;
    } cases[] = {
        {"parents of 3 and 9", jts_joints_parents_select_f, {3, 9}, {2, 8}, 1},
        {"parent of the root alone", jts_joints_parents_select_f, {0}, {}, 0},
        {"parent already selected", jts_joints_parents_select_f, {2, 3}, {1}, 1},
        {"ancestors of 3", jts_joints_ancestors_select_f, {3}, {0, 1, 2}, 1},
        {"next sibling of 1", jts_joints_next_sibling_select_f, {1}, {4}, 1},
        {"last sibling wraps round", jts_joints_next_sibling_select_f, {5}, {1}, 1},
        {"first child of 0", jts_joints_first_child_select_f, {0}, {1}, 1},
        {"first child of a leaf", jts_joints_first_child_select_f, {9}, {}, 0},
    };
    for (const walk_case& c : cases) {
        auto** input = with(skeleton_, c.input);
        // A new, empty output for each row, so that it holds only what this walk added.
        auto** output = jts_joint_selection_create_f(skeleton_);
        EXPECT_EQ(c.walk(skeleton_, input, output), c.result) << c.what;
        EXPECT_EQ(selected(output), c.added) << c.what;
        jts_joint_selection_dispose(input);
        jts_joint_selection_dispose(output);
    }
    auto** output = jts_joint_selection_create_f(skeleton_);
    // The starting joint belongs to its own subtree, so 5 is selected along with 6 to 9. The last
    // argument is the state to set.
    EXPECT_TRUE(jts_joint_decendents_selection_set_f(skeleton_, 5, output, 1));
    EXPECT_EQ(selected(output), (std::vector<int16_t> {5, 6, 7, 8, 9}));
    jts_joint_selection_dispose(output);
}

// The range runs from the upper joint to the lower one, whatever order they were selected in.
// Joints between them need not be selected: 1 and 3 give 1 to 3 although 2 is not.
TEST_F(SelectionTest, RangeOfASelectionTable)
{
    struct range_case {
        std::initializer_list<int16_t> joints;
        int16_t start, end;
        // Whether the selected joints lie on one line of descent. When they do not, the range
        // still names a single joint.
        unsigned char on_one_chain;
    } cases[] = {
        {{1, 3}, 1, 3, 1},
        {{3, 1, 2}, 1, 3, 1},
        {{1, 4}, 1, 1, 0},       // siblings: the range of the lower id
        {{}, -1, -1, 0},
        {{6}, 6, 6, 1},
    };
    for (const range_case& c : cases) {
        auto** s = with(skeleton_, c.joints);
        // Starts as 0 to 0, so the -1 values of the empty row show that the call writes the range
        // even when it returns 0.
        JTR_JOINT_RANGE_TYPE range {};
        EXPECT_EQ(jts_joints_selections_range_get_f(skeleton_, &range, s), c.on_one_chain);
        EXPECT_EQ(range.start_joint, c.start);
        EXPECT_EQ(range.end_joint, c.end);
        jts_joint_selection_dispose(s);
    }
    // Both ends are included, and the joints between them are found by following the chain 6, 7,
    // 8, 9.
    JTR_JOINT_RANGE_TYPE range {6, 9};
    auto** s = jts_joint_selection_create_f(skeleton_);
    EXPECT_TRUE(jts_joint_range_select_f(skeleton_, &range, s, 1));
    EXPECT_EQ(selected(s), (std::vector<int16_t> {6, 7, 8, 9}));
    // A range of -1 to -1 holds no joints: the call returns 0 and has nothing to select.
    JTR_JOINT_RANGE_TYPE empty {-1, -1};
    EXPECT_FALSE(jts_joint_range_select_f(skeleton_, &empty, s, 1));
    jts_joint_selection_dispose(s);
}

TEST_F(SelectionTest, RangesCountAsOneJoint)
{
    // Joints 6 to 8 now act as one unit. The call returns an error code, hence the check for
    // false.
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(skeleton_, 6, 8));
    auto** s = with(skeleton_, {7});
    // Joint 7 lies inside the range, so the range answers with its start joint, 6.
    EXPECT_EQ(sjr_joint_selected_get_f(skeleton_, s), 6);
    // Extends a partly selected range to all its joints, which the count below builds on.
    sjr_skeleton_joint_ranges_selection_gather(skeleton_, s);
    EXPECT_EQ(selected(s), (std::vector<int16_t> {6, 7, 8}));
    EXPECT_EQ(sjr_skeleton_joint_ranges_selected_count_get_f(skeleton_, s), 1);
    jts_joint_selection_set(s, 2, 1);
    // A range counts as one joint only while it is the whole selection. With joint 2 added, its
    // three joints are counted singly: 3 + 1 = 4.
    EXPECT_EQ(sjr_skeleton_joint_ranges_selected_count_get_f(skeleton_, s), 4);
    auto** outside = jts_joint_selection_create_f(skeleton_);
    // A joint outside any range is selected alone and returned as it is. Joint 8 selects all of 6
    // to 8 and returns the start of the range.
    EXPECT_EQ(sjr_skeleton_joint_range_select_f(skeleton_, 3, outside, 1), 3);
    EXPECT_EQ(sjr_skeleton_joint_range_select_f(skeleton_, 8, outside, 1), 6);
    EXPECT_EQ(selected(outside), (std::vector<int16_t> {3, 6, 7, 8}));
    jts_joint_selection_dispose(s);
    jts_joint_selection_dispose(outside);
}

TEST_F(SelectionTest, DeformJointsGatherToTheirBase)
{
    int16_t base = 5;
    // Stores base joint 5 on joint 6; the 2 is the size in bytes of the id.
    ASSERT_TRUE(skj_skeleton_joint_data_set_e(skeleton_, 6, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, 2, &base));
    auto** s = with(skeleton_, {6, 9});
    jts_joint_selection_deformed_gather(skeleton_, s);
    // Neither selected joint remains. Joint 6 gives way to its base, and joint 9, which has no
    // base stored but hangs below 6, leaves no id of its own.
    EXPECT_EQ(selected(s), (std::vector<int16_t> {5}));
    jts_joint_selection_dispose(s);
}

TEST_F(SelectionTest, ColourTableEntriesOfSelectedJoints)
{
    // Each entry takes 8 bytes, the four 16-bit values of one colour, and is indexed by joint id.
    DT_DATA_HEADER_TYPE_STRUCT** table = skj_skeleton_joint_data_hndl_add_if_not_found_f(skeleton_, SKJ_DATA_KIND_COLOR, 8);
    ASSERT_NE(table, nullptr);
    auto** s = with(skeleton_, {2, 4});
    uint16_t red[4] = {65535, 0, 0, 0};
    skj_joint_color_table_selected_set(skeleton_, s, table, reinterpret_cast<gm_color_type*>(red));
    // The table reaches as far as the highest selected joint: joint 4 needs entries 0 to 4.
    EXPECT_EQ(dt_data_element_count_get_f(table), 5);
    // Starts at zero, so a 65535 in the first value can only have come from the table.
    uint16_t color[4] = {};
    ASSERT_TRUE(dt_data_element_get_f(table, color, 4, 8));
    EXPECT_EQ(color[0], 65535);
    jts_joint_selection_dispose(s);
}

TEST_F(FiguresTest, GroupsOnTheReferenceFigure)
{
    reference_ship(kReferenceFileName);
    // This skeleton is only borrowed: the test reads it and does not dispose of it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(grs_group_selection_count_get_f(), 12);
    // Builds an expected list from the hierarchy, as the joints below the given roots with the
    // roots included. It comes back in ascending order, ready to compare with a group.
    auto subtree = [&](std::initializer_list<int16_t> roots) {
        auto** s = jts_joint_selection_create_f(human);
        for (int16_t r : roots) jts_joint_decendents_selection_set_f(human, r, s, 1);
        std::vector<int16_t> joints = selected(s);
        jts_joint_selection_dispose(s);
        return joints;
    };
    std::vector<int16_t> lower = subtree({36, 40});
    // The lower body is both legs plus the root. Putting 0 in front keeps the list ascending,
    // which the comparison needs.
    lower.insert(lower.begin(), 0);
    // The back is listed as a run of ids, 19 to 35, and not as a subtree.
    std::vector<int16_t> back;
    for (int16_t j = 19; j <= 35; ++j)
        if (j != 8) back.push_back(j);
    struct group_case {
        grs_group_selection_id_type id;
        std::vector<int16_t> joints;
    } cases[] = {
        {GRS_GROUP_ID_UPPER_BODY, subtree({35})},    {GRS_GROUP_ID_ARMS, subtree({10, 15})},
        {GRS_GROUP_ID_RIGHT_ARM, subtree({10})},     {GRS_GROUP_ID_LEFT_ARM, subtree({15})},
        {GRS_GROUP_ID_BACK, back},                   {GRS_GROUP_ID_HEAD_AND_NECK, subtree({8})},
        {GRS_GROUP_ID_LOWER_BODY, lower},            {GRS_GROUP_ID_LEGS, subtree({36, 40})},
        {GRS_GROUP_ID_RIGHT_LEG, subtree({36})},     {GRS_GROUP_ID_LEFT_LEG, subtree({40})},
        {GRS_GROUP_ID_RIGHT_SIDE, subtree({36, 10})}, {GRS_GROUP_ID_LEFT_SIDE, subtree({40, 15})},
    };
    for (const group_case& c : cases) {
        auto** s = jts_joint_selection_create_f(human);
        // The group id goes in as data, so one loop covers the twelve groups, and the id is
        // printed when a row fails.
        EXPECT_TRUE(grs_group_selection_get_f(c.id, human, s)) << int(c.id);
        EXPECT_EQ(selected(s), c.joints) << int(c.id);
        jts_joint_selection_dispose(s);
        char name[256];
        grs_group_selection_name_get_f(c.id, name);
        EXPECT_NE(name[0], 0) << int(c.id);
    }
    auto** s = jts_joint_selection_create_f(human);
    // The count is one past the last group id. The call must return 0 and leave the selection
    // empty.
    EXPECT_FALSE(grs_group_selection_get_f(GRS_GROUP_ID_COUNT, human, s));
    EXPECT_FALSE(jts_joint_selected_any_get_f(s));
    jts_joint_selection_dispose(s);
}

TEST_F(FiguresTest, GroupsOnAFigureWithoutAMapAddNothing)
{
    reference_ship(kReferenceFileName);
    // The reference figure has to be available here, so that the refusals below come from the
    // small skeleton and not from a missing reference.
    ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
    // A built-in-body skeleton with fewer joints is not the reference layout: nothing of
    // the reference's ids may land on it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = tree({-1, 0, 1});
    sk_skeleton_model_creator_set(small, SK_MODEL_CREATOR_MALE);
    for (grs_group_selection_id_type id : {GRS_GROUP_ID_ARMS, GRS_GROUP_ID_LOWER_BODY, GRS_GROUP_ID_BACK}) {
        auto** s = jts_joint_selection_create_f(small);
        EXPECT_FALSE(grs_group_selection_get_f(id, small, s)) << int(id);
        EXPECT_FALSE(jts_joint_selected_any_get_f(s)) << int(id);
        jts_joint_selection_dispose(s);
    }
    // The same answer when asked directly: this skeleton has no map for the group.
    EXPECT_FALSE(grs_group_selection_map_f(GRS_GROUP_ID_ARMS, small));
    dt_data_dispose(small);
}

namespace {

TEST_F(FiguresTest, DefaultSelectionsOnTheReferenceFigureInOrder)
{
    reference_ship(kReferenceFileName);
    // A duplicate, because selections are about to be added to the skeleton and the shared one
    // must stay as it is. The test owns the copy and disposes of it at the end.
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = dt_data_duplicate_f(hms_human_skeleton_get_f());
    ASSERT_NE(human, nullptr);
    // The copy must start without a list, so that the eight selections counted below are the ones
    // just added.
    ASSERT_EQ(ssl_skeleton_selection_list_get_f(human), nullptr);
    ASSERT_NE(skc_add_selections(human), nullptr);
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(human);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(list), 8);
    // The elements are handles that stay in the list; only their joint ids are copied out, so
    // nothing is disposed of here.
    auto at = [&](int32_t i) { return selected(dt_data_element_hndl_get_f(list, i)); };
    auto has = [](const std::vector<int16_t>& joints, int16_t j) {
        return std::find(joints.begin(), joints.end(), j) != joints.end();
    };
    // The order counts as well as the names, since the checks below pick selections by index.
    const char* names[8] = {"Upper Body", "Right Arm and Leg", "Left Arm and Leg", "Right Arm",
                            "Left Arm",   "Spine",             "Right Leg",        "Left Leg"};
    for (int32_t i = 0; i < 8; ++i) {
        char name[JTS_NAME_SIZE];
        jts_joint_selection_name_get(dt_data_element_hndl_get_f(list, i), name);
        EXPECT_STREQ(name, names[i]);
    }
    // The spine: the neck 2 to 8 and the back 19 to 35.
    std::vector<int16_t> spine;
    for (int16_t j = 2; j <= 8; ++j) spine.push_back(j);
    for (int16_t j = 19; j <= 35; ++j) spine.push_back(j);
    EXPECT_EQ(at(5), spine);
    // The upper body holds the arms and the head, not the pelvis or the legs.
    std::vector<int16_t> upper = at(0);
    EXPECT_TRUE(has(upper, 35) && has(upper, 1) && has(upper, 12) && has(upper, 17));
    EXPECT_FALSE(has(upper, 0) || has(upper, 36) || has(upper, 40));
    std::vector<int16_t> right = at(1), left = at(2);
    // The right side takes in joint 9 as well as the leg from 36 on, and the left side mirrors it
    // with 14 and 40.
    EXPECT_TRUE(has(right, 9) && has(right, 12) && has(right, 36) && has(right, 38));
    EXPECT_FALSE(has(right, 14) || has(right, 40));
    EXPECT_TRUE(has(left, 14) && has(left, 17) && has(left, 40) && has(left, 42));
    EXPECT_FALSE(has(left, 9) || has(left, 36));
    // The single arms start lower than the sides: 10 is in, but 9, which belongs to the right
    // side, is not. The left arm does the same with 15 and 14.
    EXPECT_TRUE(has(at(3), 10) && has(at(3), 12) && !has(at(3), 9));
    EXPECT_TRUE(has(at(4), 15) && has(at(4), 17) && !has(at(4), 14));
    EXPECT_TRUE(has(at(6), 36) && has(at(6), 39) && !has(at(6), 40));
    EXPECT_TRUE(has(at(7), 40) && has(at(7), 43) && !has(at(7), 36));
    dt_data_dispose(human);
}

} // namespace
