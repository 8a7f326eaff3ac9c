// Skeleton comparison (hierarchy, offsets, names, graded results) and the level-by-level
// joint correspondence.
#include <cstring>
#include <string>
#include <vector>

#include "mm_memory_mgr.h"
#include "sk_test_figure.h"
#include "skc_skeleton_compare.h"

using namespace sk_test;

namespace {

// Builds small skeletons and fifteen-joint figures, changes one thing at a time and checks what
// the comparison and mapping calls make of the change. The first half pins the grades: 0 for
// equal, 1 for offsets that differ, 4 and 5 for matching names on different hierarchies, 6 for no
// match. The second half fills two joint arrays, one per direction, and reads back which slots
// were written. Tests build their skeletons, usually by duplicating a figure and editing the copy,
// and dispose of them at the end, so no skeleton is shared between tests.
class SkeletonCompare : public SkeletonTest {};

// A skeleton of joints linked under the given parents (-1 for the root), each with a
// short bone along +Y and the given internal name.
DT_DATA_DIRECTORY_TYPE_STRUCT** small_skeleton(const std::vector<int16_t>& parents,
                                               const std::vector<const char*>& names)
{
    // Joints are added in list order and parents[i] is used as a joint id, so a parent has to
    // stand before its children. names needs an entry for each parent, and each name has to fit
    // SKJ_JOINT_NAME_SIZE with its terminator.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (size_t i = 0; i < parents.size(); ++i) {
        int16_t joint = add_joint(skeleton, parents[i], {0.0f, 0.1f, 0.0f});
        char name[SKJ_JOINT_NAME_SIZE];
        std::strcpy(name, names[i]);
        skj_joint_internal_name_set_e(skeleton, joint, name);
    }
    return skeleton;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** duplicate(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return dt_data_duplicate_f(skeleton);
}

// Checks the three yes/no comparisons together with the grade they add up to, so that a grade
// cannot drift away from the flags behind it.
TEST_F(SkeletonCompare, GradesCopiesOfAFigure)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** same = duplicate(figure);
    DT_DATA_DIRECTORY_TYPE_STRUCT** nudged = duplicate(figure);
    UN_COORD3 offset;
    skj_joint_offset_units_get_e(nudged, L_KNEE, &offset);
    // With 16384 units to 1.0, one unit is about 0.00006. The offsets are therefore expected to
    // match exactly, with no tolerance: this step alone turns grade 0 into 1.
    offset.y = int16_t(offset.y + 1);  // one fixed-point unit
    skj_joint_offset_units_set_e(nudged, L_KNEE, &offset);
    DT_DATA_DIRECTORY_TYPE_STRUCT** bigger = duplicate(figure);
    add_joint(bigger, HEAD, {0.0f, 0.1f, 0.0f});
    DT_DATA_DIRECTORY_TYPE_STRUCT** relinked = duplicate(figure);
    // The joint count stays the same here, unlike in the case before, so the parent links alone
    // have to make the hierarchies differ.
    skj_joint_parent_change_e(relinked, L_HIP, SPINE);

    struct Case {
        const char* what;
        DT_DATA_DIRECTORY_TYPE_STRUCT** other;
        bool hierarchy, offsets, equal;
        int16_t compare;
    };
    // The offsets flag is false wherever the hierarchy flag is, and equal needs both. Grade 1
    // means same hierarchy with other offsets; grade 6 means the hierarchy itself differs.
    const Case cases[] = {
        {"itself", figure, true, true, true, 0},
        {"exact duplicate", same, true, true, true, 0},
        {"one offset one unit off", nudged, true, false, false, 1},
        {"one joint more", bigger, false, false, false, 6},
        {"a joint moved to another parent", relinked, false, false, false, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skc_skeletons_heiarchy_equal_f(figure, c.other), c.hierarchy) << c.what;
        EXPECT_EQ(skc_skeletons_joint_offsets_equal_f(figure, c.other), c.offsets) << c.what;
        EXPECT_EQ(skc_skeletons_equal_f(figure, c.other), c.equal) << c.what;
        EXPECT_EQ(skc_skeleton_compare_f(figure, c.other), c.compare) << c.what;
        // The plain comparison has to give the same grade with its arguments swapped; the figure
        // with one more joint tests this from both sides.
        EXPECT_EQ(skc_skeleton_compare_f(c.other, figure), c.compare) << c.what << " (swapped)";
    }
    EXPECT_FALSE(em_error_occurred_f());
    for (auto** s : {figure, same, nudged, bigger, relinked}) sk_skeleton_hndl_dispose(s);
}

TEST_F(SkeletonCompare, TwoBuiltInBodiesOfOneJointCountAreEqualWhateverTheirOffsets)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    UN_COORD3 offset = {100, 200, 300};
    // Moves the head of b well away from a's, so the later grade 0 can come from the creator mark
    // and not from the offsets.
    skj_joint_offset_units_set_e(b, HEAD, &offset);
    EXPECT_EQ(skc_skeleton_compare_f(a, b), 1);
    sk_skeleton_model_creator_set(a, SK_MODEL_CREATOR_MALE);
    EXPECT_EQ(skc_skeleton_compare_f(a, b), 1) << "only one of them is the built-in body";
    sk_skeleton_model_creator_set(b, SK_MODEL_CREATOR_MALE);
    EXPECT_TRUE(skc_skeletons_equal_f(a, b));
    EXPECT_EQ(skc_skeleton_compare_f(a, b), 0);
    // A "built-in body" of another joint count (the creator comes from the file) is not
    // the same layout: its joint ids cannot be used on the other.
    DT_DATA_DIRECTORY_TYPE_STRUCT** short_body = sk_skeleton_unlinked_create_f(3);
    sk_skeleton_model_creator_set(short_body, SK_MODEL_CREATOR_MALE);
    // Asked in both orders, since the joint counts have to be compared whichever side is the
    // shorter one.
    EXPECT_FALSE(skc_skeletons_equal_f(a, short_body));
    EXPECT_FALSE(skc_skeletons_equal_f(short_body, a));
    EXPECT_EQ(skc_skeleton_compare_f(a, short_body), 6);
    sk_skeleton_hndl_dispose(short_body);
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

// Sets a chain 0-1-2 against a fork with joints 1 and 2 both under 0, so the hierarchies differ
// and the names decide. Grade 4 means the same names at the same ids, 5 that the names of the
// first are found in the second in other places, 6 that one is missing.
TEST_F(SkeletonCompare, DifferentHierarchiesAreGradedByInternalNames)
{
    const std::vector<int16_t> chain = {-1, 0, 1};
    const std::vector<int16_t> fork = {-1, 0, 0};
    struct Case {
        const char* what;
        std::vector<int16_t> parents_b;
        std::vector<const char*> names_a, names_b;
        // Grade from the comparison that falls back on names; the field below holds the plain
        // grade, which stays at 6 for each forked case.
        int16_t with_names;
        int16_t without_names;
    };
    // The name search runs from the first skeleton to the second and does not use names up. {A, A,
    // B} against {A, B, C} gives 5 although C has no match, while {C, B, A} against {A, A, B}
    // gives 6 because C is not found. Swapping the arguments can therefore change this grade.
    const Case cases[] = {
        {"same names, same order", fork, {"A", "B", "C"}, {"A", "B", "C"}, 4, 6},
        {"same names, other order", fork, {"A", "B", "C"}, {"C", "A", "B"}, 5, 6},
        {"every name of the first found", fork, {"A", "A", "B"}, {"A", "B", "C"}, 5, 6},
        {"a name of the first missing", fork, {"C", "B", "A"}, {"A", "A", "B"}, 6, 6},
        {"names compare byte for byte", fork, {"Hip", "B", "C"}, {"hip", "B", "C"}, 6, 6},
        {"equal hierarchy wins over names", chain, {"A", "B", "C"}, {"X", "Y", "Z"}, 0, 0},
    };
    for (const Case& c : cases) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** a = small_skeleton(chain, c.names_a);
        DT_DATA_DIRECTORY_TYPE_STRUCT** b = small_skeleton(c.parents_b, c.names_b);
        EXPECT_EQ(skc_skeleton_compare_include_names_f(a, b), c.with_names) << c.what;
        EXPECT_EQ(skc_skeleton_compare_f(a, b), c.without_names) << c.what;
        sk_skeleton_hndl_dispose(a);
        sk_skeleton_hndl_dispose(b);
    }
}

TEST_F(SkeletonCompare, NameComparisonsNeedEqualJointCounts)
{
    // Both names of a also occur in b at the same ids, so a check that merely walked the joints of
    // a would wrongly report a match. The count has to be compared first.
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = small_skeleton({-1, 0}, {"A", "B"});
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = small_skeleton({-1, 0, 0}, {"A", "B", "C"});
    EXPECT_FALSE(skc_skeletons_names_equal_f(a, b));
    EXPECT_FALSE(skc_skeletons_names_equal_joint_order_different_f(a, b));
    EXPECT_EQ(skc_skeleton_compare_include_names_f(a, b), 6);
    // Without internal names the display names stand in for them.
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = duplicate(figure);
    // The relinked hip makes the hierarchies differ; without that the grade would be 0 and the
    // names would not be looked at.
    skj_joint_parent_change_e(other, L_HIP, SPINE);
    EXPECT_EQ(skc_skeleton_compare_include_names_f(figure, other), 4);
    char renamed[] = "Hip of the left";
    // Changing one display name is enough: the hip's old name in figure is now found nowhere in
    // other, so the grade falls from 4 to 6.
    skj_joint_name_set_e(other, L_HIP, renamed);
    EXPECT_EQ(skc_skeleton_compare_include_names_f(figure, other), 6);
    for (auto** s : {a, b, figure, other}) sk_skeleton_hndl_dispose(s);
}

// The return value counts matching characters, not changed ones: replacing 'a' by 'a' in "aaa"
// leaves the text alone and still gives 3.
TEST_F(SkeletonCompare, ReplacesCharactersInPlace)
{
    struct Case {
        const char* text;
        char from, to;
        const char* expected;
        int16_t count;
    };
    const Case cases[] = {
        {"Left_Upper_Arm", '_', ' ', "Left Upper Arm", 2},
        {"Head", '_', ' ', "Head", 0},
        {"", 'a', 'b', "", 0},
        {"aaa", 'a', 'a', "aaa", 3},
    };
    for (const Case& c : cases) {
        char text[32];
        std::strcpy(text, c.text);
        EXPECT_EQ(st_str_replace_f(text, c.from, c.to), c.count) << c.text;
        EXPECT_STREQ(text, c.expected);
    }
}

// ---- correspondence ----

struct Maps {
    // Indexed by joint of a, holding the partner in b or -1 where the search found none; ba is the
    // same the other way round.
    std::vector<int16_t> ab;
    std::vector<int16_t> ba;
};

// Both arrays start filled with 99, which is neither -1 nor a joint id of these figures. A slot
// that still holds 99 after the call was not written, which the tests tell apart from a search
// that failed.
Maps map_of(DT_DATA_DIRECTORY_TYPE_STRUCT** a, DT_DATA_DIRECTORY_TYPE_STRUCT** b, int16_t fill = 99)
{
    Maps maps{std::vector<int16_t>(size_t(skj_joint_count_get_f(a)), fill),
              std::vector<int16_t>(size_t(skj_joint_count_get_f(b)), fill)};
    skc_skeletons_map(a, b, maps.ab.data(), maps.ba.data());
    return maps;
}

// The base case: with equal bones, each joint's best match is itself, and both arrays have to
// agree on it.
TEST_F(SkeletonCompare, IdenticalSkeletonsMapEveryJointToItself)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    Maps maps = map_of(a, b);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        EXPECT_EQ(maps.ab[size_t(j)], j) << name_of(a, j);
        EXPECT_EQ(maps.ba[size_t(j)], j) << name_of(a, j);
    }
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

TEST_F(SkeletonCompare, JointsPairByBoneDirectionWithinTheirParentsPartners)
{
    // The second figure lists its joints in another order: its arms come before the
    // neck and its legs are swapped, so the pairing cannot lean on ids.
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = sk_skeleton_hndl_create_f();
    // The offsets are those of the figure itself, so the matching bones have equal directions and
    // the ids alone differ.
    int16_t pelvis = add_joint(b, -1, kFigure[PELVIS].offset);
    int16_t r_hip = add_joint(b, pelvis, kFigure[R_HIP].offset);
    int16_t r_knee = add_joint(b, r_hip, kFigure[R_KNEE].offset);
    int16_t spine = add_joint(b, pelvis, kFigure[SPINE].offset);
    int16_t chest = add_joint(b, spine, kFigure[CHEST].offset);
    int16_t l_shoulder = add_joint(b, chest, kFigure[L_SHOULDER].offset);
    int16_t neck = add_joint(b, chest, kFigure[NECK].offset);
    int16_t l_hip = add_joint(b, pelvis, kFigure[L_HIP].offset);
    Maps maps = map_of(a, b);
    const std::vector<std::pair<int16_t, int16_t>> expected = {
        {PELVIS, pelvis}, {SPINE, spine}, {CHEST, chest}, {NECK, neck},
        {L_SHOULDER, l_shoulder}, {L_HIP, l_hip}, {R_HIP, r_hip}, {R_KNEE, r_knee},
    };
    // Each pair is checked both ways, since a partner entered in ab also has to be entered in ba.
    for (auto [ja, jb] : expected) {
        EXPECT_EQ(maps.ab[size_t(ja)], jb) << name_of(a, ja);
        EXPECT_EQ(maps.ba[size_t(jb)], ja) << name_of(a, ja);
    }
    // Joints whose parents' partners have no child left find nothing; joints deeper
    // than the shallower skeleton keep what the caller put there.
    for (int16_t j : {R_SHOULDER, L_KNEE}) EXPECT_EQ(maps.ab[size_t(j)], -1) << name_of(a, j);
    // Counting the pelvis as level 1, b ends at level 4 with its neck and left shoulder. The head
    // and elbows of a lie on level 5 and its hands on level 6, so these slots are not even set to
    // -1.
    for (int16_t j : {HEAD, L_ELBOW, L_HAND, R_ELBOW, R_HAND})
        EXPECT_EQ(maps.ab[size_t(j)], 99) << name_of(a, j);
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

// Maps the same two skeletons twice, before and after their shoulders are made mirror twins, to
// show that the side of a joint outranks the nearest bone direction.
TEST_F(SkeletonCompare, ALeftArmIsNeverPairedWithARightArm)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    // In b the right shoulder points almost straight up, closer to a's left shoulder
    // (up and to the left) than b's own left shoulder, which points down and forward.
    coord3 right = {0.01f, 0.15f, 0.0f};
    coord3 left = {-0.2f, -0.15f, 0.3f};
    skj_joint_offset_set_e(b, R_SHOULDER, &right);
    skj_joint_offset_set_e(b, L_SHOULDER, &left);
    EXPECT_EQ(map_of(a, b).ab[L_SHOULDER], R_SHOULDER) << "no twins: every joint is central";
    // The twins have to be set in both skeletons, because the sides of the two candidates are
    // compared with each other.
    skj_joint_mirror_set_e(a, L_SHOULDER, R_SHOULDER);
    skj_joint_mirror_set_e(b, L_SHOULDER, R_SHOULDER);
    // Guards the premise of the second mapping: the left shoulders count as the same side in a and
    // b, and the two shoulders of b as different sides. If this failed, the checks below would
    // prove nothing.
    ASSERT_EQ(skj_joint_side_guess_f(a, L_SHOULDER), skj_joint_side_guess_f(b, L_SHOULDER));
    ASSERT_NE(skj_joint_side_guess_f(b, R_SHOULDER), skj_joint_side_guess_f(b, L_SHOULDER));
    Maps maps = map_of(a, b);
    EXPECT_EQ(maps.ab[L_SHOULDER], L_SHOULDER);
    EXPECT_EQ(maps.ab[R_SHOULDER], R_SHOULDER);
    // The hand follows from the shoulder: each level searches among the children of the partners
    // found above it.
    EXPECT_EQ(maps.ab[L_HAND], L_HAND);
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

TEST_F(SkeletonCompare, ABoneOfLengthZeroEndsTheSearch)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    coord3 zero = {0.0f, 0.0f, 0.0f};
    // A bone of length zero has no direction to compare, so it can be neither matched nor passed
    // over.
    skj_joint_offset_set_e(b, SPINE, &zero);
    Maps maps = map_of(a, b);
    EXPECT_EQ(maps.ab[PELVIS], PELVIS);
    // The spine of b is the first candidate on level 2 under the pelvis: every joint of
    // that level, the hips included, ends its search there.
    for (int16_t j : {SPINE, L_HIP, R_HIP, CHEST, L_KNEE, HEAD}) EXPECT_EQ(maps.ab[size_t(j)], -1) << j;
    // b joints that nobody chose keep what the caller put there.
    EXPECT_EQ(maps.ba[L_HIP], 99);
    // A bone of length zero in a finds nothing either.
    Maps back = map_of(b, a);
    EXPECT_EQ(back.ab[SPINE], -1);
    EXPECT_EQ(back.ab[L_HIP], L_HIP);
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

TEST_F(SkeletonCompare, MappingFromGivenJointsLeavesTheRestAlone)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    std::vector<int16_t> ab(JOINT_COUNT, 99);
    std::vector<int16_t> ba(JOINT_COUNT, 99);
    // The two start joints are paired as given, left with right, and the search goes on below
    // them. Elbow and hand then pair across the sides, which is possible since no twins are set
    // here.
    skc_skeletons_map_joints(L_SHOULDER, R_SHOULDER, a, b, ab.data(), ba.data());
    EXPECT_EQ(ab[L_SHOULDER], R_SHOULDER);
    EXPECT_EQ(ab[L_ELBOW], R_ELBOW);
    EXPECT_EQ(ab[L_HAND], R_HAND);
    EXPECT_EQ(ba[R_HAND], L_HAND);
    // Slots above and beside the start joints stay at 99. ab[R_SHOULDER] is among them because the
    // right shoulder was used as a joint of b, not of a.
    for (int16_t j : {PELVIS, SPINE, HEAD, R_SHOULDER, L_HIP}) EXPECT_EQ(ab[size_t(j)], 99) << j;
    for (int16_t j : {PELVIS, L_SHOULDER, L_ELBOW}) EXPECT_EQ(ba[size_t(j)], 99) << j;
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

TEST_F(SkeletonCompare, LevelsCountFromTheStartJoint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(false);
    // Filled with 0, which no joint below the start can get since counting begins at 1. A 0
    // afterwards means the joint was not reached, as for the pelvis above the chest.
    std::vector<int16_t> levels(JOINT_COUNT, 0);
    int16_t deepest = 0;
    skeleton_set_joint_levels(figure, CHEST, 1, &deepest, levels.data());
    EXPECT_EQ(deepest, 4);
    EXPECT_EQ(levels[CHEST], 1);
    EXPECT_EQ(levels[NECK], 2);
    EXPECT_EQ(levels[HEAD], 3);
    EXPECT_EQ(levels[L_HAND], 4);
    EXPECT_EQ(levels[PELVIS], 0);
    EXPECT_EQ(levels[L_KNEE], 0);
    sk_skeleton_hndl_dispose(figure);
}

// The pelvis pair is entered before the memory that fails is needed, so it stays in place while
// the other slots keep 99. A caller has to check the error state and cannot tell the failure from
// the array being empty.
TEST_F(SkeletonCompare, AFailedAllocationLeavesTheErrorAndTheArraysAsFilled)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** a = make_figure(false);
    DT_DATA_DIRECTORY_TYPE_STRUCT** b = duplicate(a);
    std::vector<int16_t> ab(JOINT_COUNT, 99);
    std::vector<int16_t> ba(JOINT_COUNT, 99);
    // Armed after the figures are built and cleared straight after the mapping, so the failure
    // hits the call under test and nothing around it.
    mm_test_fail_after(1);
    skc_skeletons_map(a, b, ab.data(), ba.data());
    mm_test_fail_after(0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(ab[PELVIS], PELVIS);
    for (int16_t j = 1; j < JOINT_COUNT; ++j) EXPECT_EQ(ab[size_t(j)], 99) << j;
    // The error is expected here, so it is cleared before the skeletons are disposed of.
    em_error_reset();
    sk_skeleton_hndl_dispose(a);
    sk_skeleton_hndl_dispose(b);
}

} // namespace
