// Poses: the record and the skeleton it refers to, single joints, spreading a rotation
// over a joint range and gathering it back, copies by selection, defaults, the mirror,
// normalising and comparison.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "mm_memory_mgr.h"
#include "sjr_joint_ranges.h"
#include "sjv_joints_values.h"
#include "sk_test_figure.h"
#include "uq_quaternion.h"

using namespace sk_test;

namespace {

// Components are fixed point with 16384 standing for 1.0, so this is w = 1 with a zero axis. The
// float accessors divide and multiply by the same number, as the 11585 / 16384.0f check further
// down shows.
constexpr uq_quaternion IDENTITY = {16384, {0, 0, 0}};
// A value no operation here ever writes, to see which entries were left alone.
constexpr uq_quaternion UNTOUCHED = {1, {2, 3, 4}};

// Exact comparison of the four components, without tolerance. A quaternion and its negative
// describe the same rotation but are different here, so the tests that use this also pin down the
// sign.
bool same(const uq_quaternion& a, const uq_quaternion& b)
{
    return a.w == b.w && a.axis.x == b.axis.x && a.axis.y == b.axis.y && a.axis.z == b.axis.z;
}

// Within `units` of each other component by component (the rounding of fixed point).
::testing::AssertionResult near(const uq_quaternion& a, const uq_quaternion& b, int units)
{
    // The largest component difference decides, so one component that is too far off fails the
    // whole comparison. As in same(), q and -q are far apart: the identity and its negative differ
    // by 32768 in w.
    int d = std::max({std::abs(a.w - b.w), std::abs(a.axis.x - b.axis.x), std::abs(a.axis.y - b.axis.y),
                      std::abs(a.axis.z - b.axis.z)});
    if (d <= units) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w << ", " << a.axis.x << ", " << a.axis.y << ", "
                                         << a.axis.z << ") vs (" << b.w << ", " << b.axis.x << ", "
                                         << b.axis.y << ", " << b.axis.z << ")";
}

// Builds the expected values from an angle and an axis of any length except zero, which would
// divide by zero. The half angle goes into the quaternion: 90 degrees about z gives cos 45 = sin
// 45 = 0.7071, which is 11585 in both w and z. At 360 degrees w is -1, not 1, and one case of the
// spread test relies on that.
uq_quaternion rotation(float degrees, coord3 axis)
{
    float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    float half = float(degrees * QT_DEGREES_TO_RADIANS / 2.0);
    quaternion q = {std::cos(half),
                    {axis.x / length * std::sin(half), axis.y / length * std::sin(half),
                     axis.z / length * std::sin(half)}};
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &q);
    return unit;
}

// A joint selection record: a 40-byte name after the header, one byte per joint.
DT_DATA_HEADER_TYPE_STRUCT** selection_of(int16_t count, std::initializer_list<int16_t> joints)
{
    // The check is EXPECT and not ASSERT because a fatal assertion can only be used in a function
    // that returns void. The caller owns the record; the fixture's selection() hands it to the
    // owned list for disposal.
    DT_DATA_HEADER_TYPE_STRUCT** selection = dt_data_create_without_template_f(
        int32_t(fourcc("JTS ")), DT_DATA_HEADER_SIZE + 40, 1, DT_ELEMENT_KIND_GENERIC);
    EXPECT_NE(selection, nullptr);
    dt_data_element_count_set_e(selection, count);
    // Every byte is cleared before the chosen ones are set, so the result does not depend on what
    // newly counted elements hold. An empty list therefore gives a record that selects no joint.
    for (int16_t j = 0; j < count; ++j) *dt_data_element_index_ptr_get_f(selection, j) = 0;
    for (int16_t j : joints) *dt_data_element_index_ptr_get_f(selection, j) = 1;
    return selection;
}

// Fixture with one figure and one pose made for it, every orientation preset to UNTOUCHED so that
// a test can tell written joints from skipped ones. Tests may replace or dispose of either handle,
// but must then leave the member null or pointing at something TearDown can dispose of.
class Poses : public SkeletonTest {
protected:
    void SetUp() override
    {
        SkeletonTest::SetUp();
        skeleton = make_figure(false);
        pose = sjv_joints_values_create_f(skeleton);
        ASSERT_NE(pose, nullptr);
        fill(UNTOUCHED);
    }
    void TearDown() override
    {
        // Selections go first, then the pose, then the skeleton it refers to. The skeleton may be
        // null here because some tests dispose of it themselves. The error check comes last and so
        // covers the disposals too; a test that provokes an error has to reset it before it ends.
        for (DT_DATA_HEADER_TYPE_STRUCT** record : owned) dt_data_dispose(record);
        sjv_joints_values_dispose(pose);
        if (skeleton) sk_skeleton_hndl_dispose(skeleton);
        EXPECT_FALSE(em_error_occurred_f());
    }

    // Runs over the pose's own orientation count rather than JOINT_COUNT, so it stays inside the
    // array if the two differ.
    void fill(const uq_quaternion& q)
    {
        for (int16_t j = 0; j < sjv_joints_values_orientation_count_get_f(pose); ++j)
            sjv_joint_orientation_set(pose, j, &q);
    }
    uq_quaternion at(int16_t joint) const
    {
        uq_quaternion q;
        sjv_joint_orientation_get(pose, joint, &q);
        return q;
    }
    // The fixture keeps ownership, so callers must not dispose of the result. Note the difference
    // between selection({}), which selects no joint, and a null selection, which stands for every
    // joint. Growth of the vector moves only the stored handles, so those returned earlier stay
    // usable.
    DT_DATA_HEADER_TYPE_STRUCT** selection(std::initializer_list<int16_t> joints)
    {
        owned.push_back(selection_of(JOINT_COUNT, joints));
        return owned.back();
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> owned;
};

// ---- the record ----

TEST_F(Poses, ANewPoseHasOneOrientationPerJointAndTakesTheDefaults)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = sk_skeleton_hndl_create_f();
    // The parent is j - 1, so the first joint gets -1 and becomes the root, and the three form a
    // single chain.
    for (int16_t j = 0; j < 3; ++j) add_joint(small, j - 1, {0, 0.5f, 0});
    // Each joint gets its own angle and its own axis, so a default copied to the wrong joint would
    // show in the comparison below.
    const uq_quaternion defaults[3] = {rotation(10, {1, 0, 0}), rotation(20, {0, 1, 0}), rotation(30, {0, 0, 1})};
    for (int16_t j = 0; j < 3; ++j) {
        uq_quaternion d = defaults[j];
        skj_joint_orientation_default_set_e(small, j, &d);
    }
    SJV_JOINTS_VALUES_TYPE_STRUCT** made = sjv_joints_values_create_f(small);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(made), SJV_DATA_KIND_JOINTS_VALUES);
    DT_DATA_HEADER_TYPE_STRUCT** array = sjv_joints_values_orientation_hndl_get_f(made);
    EXPECT_EQ(dt_data_kind_get_f(array), SJV_DATA_KIND_ORIENTATIONS);
    EXPECT_EQ(dt_data_element_size_get_f(array), 8);
    EXPECT_EQ(sjv_joints_values_orientation_count_get_f(made), 3);
    EXPECT_EQ(sjv_skeleton_hndl_get_f(made), small);

    sjv_joints_values_default_set(made, nullptr);
    for (int16_t j = 0; j < 3; ++j) {
        uq_quaternion q;
        sjv_joint_orientation_get(made, j, &q);
        EXPECT_TRUE(same(q, defaults[j])) << j;
    }
    sjv_joints_values_dispose(made);
    sk_skeleton_hndl_dispose(small);
}

TEST_F(Poses, ThePoseReadsAsWithoutSkeletonWhenItsSkeletonIsGone)
{
    EXPECT_EQ(sjv_skeleton_hndl_get_f(nullptr), nullptr);
    sk_skeleton_hndl_dispose(skeleton);
    // The pose still refers to the disposed skeleton, which is the point of the test. Clearing the
    // member only keeps TearDown from disposing of it a second time.
    skeleton = nullptr;
    EXPECT_EQ(sjv_skeleton_hndl_get_f(pose), nullptr);
    // The operations that need the hierarchy do nothing rather than read a dead record.
    sjv_joints_values_default_set(pose, nullptr);
    sjv_joints_values_mirror(pose, nullptr);
    EXPECT_TRUE(same(at(0), UNTOUCHED));

    SJV_JOINTS_VALUES_TYPE_STRUCT** none = sjv_joints_values_create_f(nullptr);
    // A pose can be made without a skeleton: creation succeeds, with zero orientations, instead of
    // returning null.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(sjv_joints_values_orientation_count_get_f(none), 0);
    EXPECT_EQ(sjv_skeleton_hndl_get_f(none), nullptr);
    sjv_joints_values_dispose(none);
}

TEST_F(Poses, ACreationThatRunsOutOfMemoryLeavesNothingBehind)
{
    // Taken after SetUp, so it includes the fixture's own figure and pose. Every round must come
    // back to this figure, whether the creation succeeded or not.
    int64_t live = mm_test_live_bytes_get();
    int failures = 0;
    for (int32_t n = 1; n <= 6; ++n) {
        em_error_reset();
        // Each round moves the point of failure further into the creation, so that different
        // partly built states have to be cleaned up. Setting it back to 0 straight after the call
        // keeps the checks and the disposal out of the simulated shortage.
        mm_test_fail_after(n);
        SJV_JOINTS_VALUES_TYPE_STRUCT** made = sjv_joints_values_create_f(skeleton);
        mm_test_fail_after(0);
        if (made) {
            // A creation that got through must be complete; a pose with fewer orientations would
            // be a half-reported failure.
            EXPECT_EQ(sjv_joints_values_orientation_count_get_f(made), JOINT_COUNT);
            sjv_joints_values_dispose(made);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f()) << n;
        }
        mm_memory_check_f();
        EXPECT_EQ(mm_test_live_bytes_get(), live) << n;
    }
    // Without this the test would also pass if no allocation had ever failed. The reset after it
    // is needed because TearDown expects no pending error.
    EXPECT_GT(failures, 0);
    em_error_reset();
}

TEST_F(Poses, ADuplicateSharesTheSkeletonButNotTheOrientations)
{
    uq_quaternion q = rotation(45, {0, 1, 0});
    sjv_joint_orientation_set(pose, HEAD, &q);
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(sjv_skeleton_hndl_get_f(copy), skeleton);
    EXPECT_TRUE(sjv_joints_values_equal_f(pose, copy, nullptr));
    // Writing to the copy and then reading the original shows that the arrays are separate: HEAD
    // in the original must still hold the 45 degree turn.
    sjv_joint_orientation_set(copy, HEAD, &IDENTITY);
    EXPECT_TRUE(same(at(HEAD), q));
    sjv_joints_values_dispose(copy);
}

TEST_F(Poses, APoseWithItsOwnSkeletonOutlivesTheOriginalAndSoDoesItsDuplicate)
{
    // From here on the pose carries a skeleton inside its own record and refers to that one, so
    // the figure from SetUp can go. It is disposed of at once to prove that nothing still depends
    // on it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = sjv_skeleton_copy_insert_f(pose);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, skeleton);
    EXPECT_EQ(sjv_skeleton_hndl_get_f(pose), own);
    EXPECT_EQ(skj_joint_count_get_f(own), JOINT_COUNT);
    sk_skeleton_hndl_dispose(skeleton);
    skeleton = nullptr;
    EXPECT_EQ(sjv_skeleton_hndl_get_f(pose), own);

    // The duplicate carries a copy of the skeleton and must refer to that one, not to
    // the original pose's, which goes with the original.
    SJV_JOINTS_VALUES_TYPE_STRUCT** copy = sjv_joints_values_duplicate_f(pose);
    ASSERT_NE(copy, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** copied = sjv_skeleton_hndl_get_f(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, own);
    // The copied skeleton must be found as element 1 of the duplicate itself. Comparing with own
    // alone would not show where the new handle lives.
    EXPECT_EQ(dt_data_element_data_hndl_index_get_f(copy, copied), 1);
    sjv_joints_values_dispose(pose);
    // The duplicate takes the original's place in the fixture, so TearDown disposes of it, and
    // at() reads from it in the checks that follow.
    pose = copy;
    EXPECT_EQ(sjv_skeleton_hndl_get_f(pose), copied);
    sjv_joints_values_default_set(pose, nullptr);
    EXPECT_TRUE(same(at(NECK), IDENTITY));

    // Without a valid skeleton there is nothing to copy.
    SJV_JOINTS_VALUES_TYPE_STRUCT** bare = sjv_joints_values_create_f(nullptr);
    EXPECT_EQ(sjv_skeleton_copy_insert_f(bare), nullptr);
    // The pose holds one element before and after the refused insertion, so a failed copy leaves
    // no empty place in the record.
    EXPECT_EQ(dt_data_element_count_get_f(bare), 1);
    sjv_joints_values_dispose(bare);
}

// ---- single joints and the whole array ----

TEST_F(Poses, SingleJointsReadAndWriteInFixedAndFloat)
{
    // 11585 / 16384 is 0.7071, so this is a quarter turn about y. The value set next, with z =
    // -1.0, becomes exactly -16384 and can be compared without tolerance.
    uq_quaternion q = {11585, {0, 11585, 0}};
    sjv_joint_orientation_set(pose, L_KNEE, &q);
    EXPECT_TRUE(same(at(L_KNEE), q));
    quaternion f;
    sjv_joint_orientation_float_get(pose, L_KNEE, &f);
    EXPECT_FLOAT_EQ(f.w, 11585 / 16384.0f);
    EXPECT_FLOAT_EQ(f.axis.y, 11585 / 16384.0f);
    quaternion half_turn = {0.0f, {0.0f, 0.0f, -1.0f}};
    sjv_joint_orientation_float_set(pose, L_KNEE, &half_turn);
    EXPECT_TRUE(same(at(L_KNEE), uq_quaternion{0, {0, 0, -16384}}));

    sjv_joints_values_lock(pose);
    uq_quaternion* values = sjv_joints_values_orientation_ptr_get_f(pose);
    EXPECT_TRUE(same(values[L_KNEE], uq_quaternion{0, {0, 0, -16384}}));
    // Writes through the raw pointer must land in the pose itself, which the check after the
    // unlock shows. The lock count has to be back at 0, so each lock needs its unlock.
    values[L_HIP] = q;
    sjv_joints_values_unlock(pose);
    EXPECT_TRUE(same(at(L_HIP), q));
    EXPECT_EQ((*sjv_joints_values_orientation_hndl_get_f(pose))->locked_count, 0);
}

TEST_F(Poses, TheWholeArrayIsSetAndReadBySelection)
{
    std::vector<uq_quaternion> source(JOINT_COUNT);
    // Steps of 5 degrees give every joint a different value, so entries that changed places would
    // be noticed.
    for (int16_t j = 0; j < JOINT_COUNT; ++j) source[j] = rotation(float(5 * j), {0, 0, 1});
    sjv_joints_values_orientation_set(pose, source.data());
    for (int16_t j = 0; j < JOINT_COUNT; ++j) EXPECT_TRUE(same(at(j), source[j])) << j;

    // Entries outside the selection must keep what the caller had in them; get does not clear or
    // fill them.
    std::vector<uq_quaternion> out(JOINT_COUNT, UNTOUCHED);
    sjv_joints_values_orientation_get(pose, out.data(), selection({CHEST, R_KNEE}));
    for (int16_t j = 0; j < JOINT_COUNT; ++j)
        EXPECT_TRUE(same(out[j], j == CHEST || j == R_KNEE ? source[j] : UNTOUCHED)) << j;
}

TEST_F(Poses, CopyingTakesTheJointsSelectedInBothSelections)
{
    std::vector<uq_quaternion> from(JOINT_COUNT, IDENTITY);
    struct Case {
        const char* what;
        std::vector<int16_t> from_selected;  // empty: no selection (every joint)
        std::vector<int16_t> to_selected;
        std::vector<int16_t> copied;
    };
    const Case cases[] = {
        {"both null", {}, {}, {PELVIS, SPINE, CHEST, NECK, HEAD, L_SHOULDER, L_ELBOW, L_HAND, R_SHOULDER,
                              R_ELBOW, R_HAND, L_HIP, L_KNEE, R_HIP, R_KNEE}},
        {"source selects 2, destination not", {CHEST, NECK}, {NECK, HEAD}, {NECK}},
        {"only a destination selection", {}, {HEAD}, {HEAD}},
    };
    for (const Case& c : cases) {
        std::vector<uq_quaternion> to(JOINT_COUNT, UNTOUCHED);
        // An empty list becomes a null selection, meaning every joint, and not a record that
        // selects nothing. In the second case CHEST and NECK meet NECK and HEAD, so only NECK is
        // copied; in the third the source side is null and the destination alone decides.
        auto make = [&](const std::vector<int16_t>& joints) -> DT_DATA_HEADER_TYPE_STRUCT** {
            if (joints.empty()) return nullptr;
            DT_DATA_HEADER_TYPE_STRUCT** s = selection({});
            for (int16_t j : joints) *dt_data_element_index_ptr_get_f(s, j) = 1;
            return s;
        };
        skv_joints_orientation_copy(skeleton, from.data(), make(c.from_selected), to.data(), make(c.to_selected));
        for (int16_t j = 0; j < JOINT_COUNT; ++j) {
            bool copied = std::find(c.copied.begin(), c.copied.end(), j) != c.copied.end();
            EXPECT_TRUE(same(to[j], copied ? IDENTITY : UNTOUCHED)) << c.what << " joint " << j;
        }
    }
    std::vector<uq_quaternion> to(JOINT_COUNT, UNTOUCHED);
    // A null skeleton or a null source must leave the destination as it was.
    skv_joints_orientation_copy(nullptr, from.data(), nullptr, to.data(), nullptr);
    skv_joints_orientation_copy(skeleton, nullptr, nullptr, to.data(), nullptr);
    EXPECT_TRUE(same(to[0], UNTOUCHED));
}

TEST_F(Poses, StoringThePoseAsDefaultsMeasuresTheRestPoseAgain)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(true);
    SJV_JOINTS_VALUES_TYPE_STRUCT** lying = sjv_joints_values_create_f(figure);
    sjv_joints_values_default_set(lying, nullptr);
    sk_skeleton_height_calculate(figure);
    float standing = sk_skeleton_default_height_get_f(figure);
    // A quarter turn about z at the root lays the figure on its side, so its height drops well
    // below three quarters of the standing one. The head is turned as well so that the selection
    // has something to leave out.
    uq_quaternion turn = rotation(90, {0, 0, 1});
    sjv_joint_orientation_set(lying, PELVIS, &turn);
    sjv_joint_orientation_set(lying, HEAD, &turn);

    // Only the selected root becomes a default; the head keeps its old one.
    DT_DATA_HEADER_TYPE_STRUCT** root_only = selection({PELVIS});
    // The height is not calculated separately afterwards: the lower value read below must come
    // from this call.
    sjv_skeleton_joints_values_default_set(lying, root_only);
    uq_quaternion stored;
    skj_joint_orientation_default_get_e(figure, PELVIS, &stored);
    EXPECT_TRUE(same(stored, turn));
    skj_joint_orientation_default_get_e(figure, HEAD, &stored);
    EXPECT_TRUE(same(stored, IDENTITY));
    EXPECT_LT(sk_skeleton_default_height_get_f(figure), standing * 0.75f);

    sjv_joints_values_dispose(lying);
    sk_skeleton_hndl_dispose(figure);
}

TEST_F(Poses, NormalisingMakesEveryOrientationUnitLength)
{
    // Lengths on both sides of one are covered. 20000 / 16384 is 1.22, while (8000, 0, 12000, 0)
    // has length 14422, or 0.88.
    fill(uq_quaternion{20000, {0, 0, 0}});
    uq_quaternion long_one = {8000, {0, 12000, 0}};
    sjv_joint_orientation_set(pose, NECK, &long_one);
    sjv_joints_values_orientation_normalize(pose);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        quaternion f;
        sjv_joint_orientation_float_get(pose, j, &f);
        float n = f.w * f.w + f.axis.x * f.axis.x + f.axis.y * f.axis.y + f.axis.z * f.axis.z;
        // This is the squared length. One unit of rounding in a component near 1.0 changes it by
        // about 2 / 16384 = 0.00012, so the tolerance leaves room for a few units.
        EXPECT_NEAR(n, 1.0f, 5e-4f) << j;
    }
    EXPECT_TRUE(near(at(PELVIS), IDENTITY, 1));
}

// ---- spreading and gathering ----

TEST(PoseSpread, APartOfARotationHasTheSameAxisAndAnNthOfTheAngle)
{
    struct Case {
        const char* what;
        uq_quaternion in;
        int16_t n;
        // The spread may change its input: a w outside -16384..16384 is clamped in the caller's
        // variable too. So 16400 comes back as 16384, and callers that need the original must pass
        // a copy.
        uq_quaternion in_after;  // the caller's value after the call
        uq_quaternion expected;
    };
    const Case cases[] = {
        {"90 degrees about z in 3", rotation(90, {0, 0, 1}), 3, rotation(90, {0, 0, 1}), rotation(30, {0, 0, 1})},
        {"the identity", IDENTITY, 4, IDENTITY, IDENTITY},
        {"w above one is clamped", {16400, {0, 0, 0}}, 2, IDENTITY, IDENTITY},
        {"w below minus one is clamped", {-16400, {0, 16384, 0}}, 1, {-16384, {0, 16384, 0}}, rotation(360, {0, 1, 0})},
        {"a whole part", rotation(50, {1, 1, 0}), 1, rotation(50, {1, 1, 0}), rotation(50, {1, 1, 0})},
        {"no parts keeps the rotation whole", rotation(50, {1, 0, 0}), 0, rotation(50, {1, 0, 0}), rotation(50, {1, 0, 0})},
    };
    for (const Case& c : cases) {
        uq_quaternion in = c.in, out = UNTOUCHED;
        // The angle is twice the arc cosine of w, divided by n. With w clamped to -1 that is 360
        // degrees, hence the expected rotation(360) for n = 1. An n of 0 counts as one whole part,
        // and the identity, which has no axis, stays the identity.
        sjv_orientation_spread(&out, &in, c.n);
        EXPECT_TRUE(same(in, c.in_after)) << c.what;
        EXPECT_TRUE(near(out, c.expected, 3)) << c.what;
    }
}

TEST_F(Poses, SpreadingWritesEveryJointOfTheChainAndNothingElse)
{
    struct Case {
        const char* what;
        JTR_JOINT_RANGE_TYPE range;
        std::vector<int16_t> written;
        uq_quaternion part;
    };
    // Divided over the number of joints in the chain: three joints get 30 degrees each, a single
    // one the full 90. The part in the row that writes nothing is never compared.
    uq_quaternion quarter = rotation(90, {0, 0, 1});
    const Case cases[] = {
        {"three joints", {PELVIS, CHEST}, {PELVIS, SPINE, CHEST}, rotation(30, {0, 0, 1})},
        {"end -1: the start alone", {NECK, -1}, {NECK}, quarter},
        {"end equal to start", {L_KNEE, L_KNEE}, {L_KNEE}, quarter},
        {"both -1: nothing", {-1, -1}, {}, quarter},
        {"an arm", {L_SHOULDER, L_HAND}, {L_SHOULDER, L_ELBOW, L_HAND}, rotation(30, {0, 0, 1})},
    };
    for (const Case& c : cases) {
        // Refilled for each case, so that joints written by the previous one do not count as
        // written now.
        fill(UNTOUCHED);
        JTR_JOINT_RANGE_TYPE range = c.range;
        uq_quaternion q = quarter;
        sjv_skeleton_joints_values_range_orientation_spread(pose, &range, &q);
        for (int16_t j = 0; j < JOINT_COUNT; ++j) {
            bool written = std::find(c.written.begin(), c.written.end(), j) != c.written.end();
            if (written)
                EXPECT_TRUE(near(at(j), c.part, 3)) << c.what << " joint " << j;
            else
                EXPECT_TRUE(same(at(j), UNTOUCHED)) << c.what << " joint " << j;
        }
    }
}

TEST_F(Poses, GatheringAnEmptyRangeLeavesTheOutputAndASingleJointGivesItsOwn)
{
    uq_quaternion q = rotation(33, {1, 0, 0});
    sjv_joint_orientation_set(pose, NECK, &q);
    JTR_JOINT_RANGE_TYPE empty = {-1, -1}, single = {NECK, -1}, same_ends = {NECK, NECK};
    uq_quaternion out = UNTOUCHED;
    sjv_skeleton_joints_values_range_orientations_gather(pose, &empty, &out);
    // An empty range writes nothing, so callers have to give the output a value beforehand if the
    // range may be {-1, -1}.
    EXPECT_TRUE(same(out, UNTOUCHED));
    sjv_skeleton_joints_values_range_orientations_gather(pose, &single, &out);
    EXPECT_TRUE(same(out, q));
    out = UNTOUCHED;
    sjv_skeleton_joints_values_range_orientations_gather(pose, &same_ends, &out);
    EXPECT_TRUE(same(out, q));

    quaternion f = {0.5f, {0.5f, 0.5f, 0.5f}};
    sjv_joint_range_float_orientations_gather(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), &empty, &f);
    EXPECT_FLOAT_EQ(f.w, 0.5f);
}

TEST_F(Poses, TheGatherIsTheProductFromTheEndUp)
{
    // Different orientations on the chain show the order of the product.
    const uq_quaternion a = rotation(40, {1, 0, 0}), b = rotation(25, {0, 1, 0}), c = rotation(70, {0, 0, 1});
    // With a, b and c from the root down, the result is c * b * a. Rotations about different axes
    // do not commute, so the opposite order would give another value.
    sjv_joint_orientation_set(pose, PELVIS, &a);
    sjv_joint_orientation_set(pose, SPINE, &b);
    sjv_joint_orientation_set(pose, CHEST, &c);
    JTR_JOINT_RANGE_TYPE range = {PELVIS, CHEST};
    uq_quaternion out;
    sjv_skeleton_joints_values_range_orientations_gather(pose, &range, &out);
    // The expected value repeats the same steps, including the start from the identity, because
    // each fixed-point product rounds. Only then can the comparison be exact.
    uq_quaternion expected = IDENTITY, ca = c, ba = b, aa = a;
    uq_multiply(&expected, &expected, &ca);
    uq_multiply(&expected, &expected, &ba);
    uq_multiply(&expected, &expected, &aa);
    EXPECT_TRUE(same(out, expected));
}

TEST_F(Poses, SpreadThenGatherGivesTheRotationBack)
{
    // The chains have 1, 2, 3, 3 and 5 joints, so the angle is divided by each of these counts.
    const JTR_JOINT_RANGE_TYPE ranges[] = {
        {HEAD, -1}, {L_HIP, L_KNEE}, {L_SHOULDER, L_HAND}, {PELVIS, CHEST}, {PELVIS, HEAD},
    };
    struct Turn {
        float degrees;
        coord3 axis;
    };
    // No turn exceeds 180 degrees either way, so w is never negative and the gathered product
    // comes back with the sign of the original, which near() needs.
    const Turn turns[] = {{90, {0, 0, 1}}, {-45, {1, 0, 0}}, {170, {0, 1, 0}}, {12, {1, 2, 3}},
                          {120, {-1, 1, 1}}, {0, {0, 1, 0}}};
    for (const JTR_JOINT_RANGE_TYPE& r : ranges) {
        for (const Turn& t : turns) {
            fill(UNTOUCHED);
            JTR_JOINT_RANGE_TYPE range = r;
            // The spread gets its own copy because it may alter its argument; q stays as the value
            // to compare with.
            uq_quaternion q = rotation(t.degrees, t.axis), in = q;
            sjv_skeleton_joints_values_range_orientation_spread(pose, &range, &in);
            uq_quaternion back = UNTOUCHED;
            sjv_skeleton_joints_values_range_orientations_gather(pose, &range, &back);
            // Looser than the 3 units allowed for a single part, as the rounding of up to five
            // parts adds up in the product.
            EXPECT_TRUE(near(back, q, 12)) << "range " << r.start_joint << ".." << r.end_joint << ", "
                                           << t.degrees << " degrees";
        }
    }
}

TEST_F(Poses, AFloatRotationWithNegativeWIsTurnedBeforeItIsSpread)
{
    JTR_JOINT_RANGE_TYPE range = {L_HIP, L_KNEE};
    // This is 90 degrees about z with all signs reversed. Read as it stands it would be 270
    // degrees about -z, and half of that is 135 degrees per joint; turned to positive w it gives
    // 45 degrees about z for each of the two. The caller's quaternion is changed as well.
    quaternion negative = {-0.70710678f, {0.0f, 0.0f, -0.70710678f}};
    sjv_joints_values_lock(pose);
    uq_quaternion* values = sjv_joints_values_orientation_ptr_get_f(pose);
    sjv_joint_range_float_orientation_spread(skeleton, values, &range, &negative);
    sjv_joints_values_unlock(pose);
    EXPECT_FLOAT_EQ(negative.w, 0.70710678f);
    EXPECT_FLOAT_EQ(negative.axis.z, 0.70710678f);
    EXPECT_TRUE(near(at(L_HIP), rotation(45, {0, 0, 1}), 3));
    EXPECT_TRUE(near(at(L_KNEE), rotation(45, {0, 0, 1}), 3));

    quaternion gathered = {0, {0, 0, 0}};
    sjv_joint_range_float_orientations_gather(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), &range,
                                              &gathered);
    EXPECT_NEAR(gathered.w, 0.70710678f, 1e-3f);
    EXPECT_NEAR(gathered.axis.z, 0.70710678f, 1e-3f);
}

TEST_F(Poses, AStoredRangeTurnsAsOneThroughAnyOfItsJoints)
{
    // The range is stored in the skeleton, so the calls below name only a joint. The elbow, in the
    // middle, must find the whole arm: 60 degrees over three joints is 20 each.
    ASSERT_EQ(sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, L_HAND), 0);
    uq_quaternion q = rotation(60, {0, 1, 0});
    uq_quaternion in = q;
    sjv_skeleton_joints_values_orientation_spread(pose, L_ELBOW, &in);
    for (int16_t j : {L_SHOULDER, L_ELBOW, L_HAND}) EXPECT_TRUE(near(at(j), rotation(20, {0, 1, 0}), 3)) << j;
    EXPECT_TRUE(same(at(CHEST), UNTOUCHED));
    uq_quaternion back;
    sjv_skeleton_joints_values_orientations_gather(pose, L_HAND, &back);
    EXPECT_TRUE(near(back, q, 8));

    // A joint outside every range takes the rotation alone.
    in = q;
    sjv_skeleton_joints_values_orientation_spread(pose, R_ELBOW, &in);
    // Compared exactly, as a joint on its own receives the value bit for bit and not one rebuilt
    // from an angle.
    EXPECT_TRUE(same(at(R_ELBOW), q));
    EXPECT_TRUE(same(at(R_SHOULDER), UNTOUCHED));
    sjv_skeleton_joints_values_orientations_gather(pose, R_ELBOW, &back);
    EXPECT_TRUE(same(back, q));
}

// ---- mirror and comparison ----

TEST_F(Poses, MirroringExchangesTwinsAndFlipsCentralJoints)
{
    // One call links the pair in both directions: the case that selects only the right shoulder
    // needs the way back from right to left.
    skj_joint_mirror_set_e(skeleton, L_SHOULDER, R_SHOULDER);
    skj_joint_mirror_set_e(skeleton, L_ELBOW, R_ELBOW);
    skj_joint_mirror_set_e(skeleton, L_HAND, -1);  // no twin
    const uq_quaternion left = {15000, {1000, 2000, 3000}}, right = {14000, {-500, 600, -700}};
    const uq_quaternion central = {12000, {100, 200, 300}}, lone = {9000, {1, 2, 3}};
    // Mirroring keeps w and x and negates y and z.
    const uq_quaternion left_mirrored = {15000, {1000, -2000, -3000}}, right_mirrored = {14000, {-500, -600, 700}};
    struct Case {
        const char* what;
        std::vector<int16_t> selected;  // empty: a null selection
        uq_quaternion spine, l_shoulder, r_shoulder, l_hand;
    };
    // The selection decides which joints are written, not which are read. With only the left
    // shoulder selected it takes the mirrored right value while the right one stays. With both
    // selected each must get the other's old value, so neither may be overwritten before it has
    // been read. The hand without a twin never changes.
    const Case cases[] = {
        {"every joint", {}, {12000, {100, -200, -300}}, right_mirrored, left_mirrored, lone},
        {"only the left shoulder", {L_SHOULDER}, central, right_mirrored, right, lone},
        {"only the right shoulder", {R_SHOULDER}, central, left, left_mirrored, lone},
        {"the pair and the lone hand", {L_SHOULDER, R_SHOULDER, L_HAND}, central, right_mirrored, left_mirrored, lone},
        {"only the spine", {SPINE}, {12000, {100, -200, -300}}, left, right, lone},
    };
    for (const Case& c : cases) {
        fill(central);
        sjv_joint_orientation_set(pose, L_SHOULDER, &left);
        sjv_joint_orientation_set(pose, R_SHOULDER, &right);
        sjv_joint_orientation_set(pose, L_HAND, &lone);
        DT_DATA_HEADER_TYPE_STRUCT** chosen = nullptr;
        if (!c.selected.empty()) {
            chosen = selection({});
            for (int16_t j : c.selected) *dt_data_element_index_ptr_get_f(chosen, j) = 1;
        }
        sjv_joints_values_mirror(pose, chosen);
        EXPECT_TRUE(same(at(SPINE), c.spine)) << c.what;
        EXPECT_TRUE(same(at(L_SHOULDER), c.l_shoulder)) << c.what;
        EXPECT_TRUE(same(at(R_SHOULDER), c.r_shoulder)) << c.what;
        EXPECT_TRUE(same(at(L_HAND), c.l_hand)) << c.what;
    }
    // Twice mirrored is the pose again.
    fill(central);
    // Only the left elbow differs from central, so the value has to travel to the right elbow and
    // back. Negating y and z twice restores them exactly.
    sjv_joint_orientation_set(pose, L_ELBOW, &left);
    sjv_joints_values_mirror(pose, nullptr);
    sjv_joints_values_mirror(pose, nullptr);
    EXPECT_TRUE(same(at(L_ELBOW), left));
    EXPECT_TRUE(same(at(R_ELBOW), central));
    sjv_joints_orientation_mirror(nullptr, sjv_joints_values_orientation_ptr_get_f(pose), nullptr);
}

TEST_F(Poses, PosesAreEqualWhenEverySelectedOrientationIsTheSameBitForBit)
{
    fill(IDENTITY);
    SJV_JOINTS_VALUES_TYPE_STRUCT** other = sjv_joints_values_duplicate_f(pose);
    EXPECT_TRUE(sjv_joints_values_equal_f(pose, other, nullptr));
    // One unit in z is the smallest possible difference and already makes the poses unequal;
    // leaving HEAD out of the selection makes them equal again.
    uq_quaternion nudged = {16384, {0, 0, 1}};
    sjv_joint_orientation_set(other, HEAD, &nudged);
    EXPECT_FALSE(sjv_joints_values_equal_f(pose, other, nullptr));
    EXPECT_TRUE(sjv_joints_values_equal_f(pose, other, selection({NECK, CHEST})));
    EXPECT_FALSE(sjv_joints_values_equal_f(pose, other, selection({HEAD})));
    sjv_joints_values_dispose(other);

    // Different counts are unequal even when nothing is selected.
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = sk_skeleton_hndl_create_f();
    add_joint(small, -1, {0, 0, 0});
    SJV_JOINTS_VALUES_TYPE_STRUCT** short_pose = sjv_joints_values_create_f(small);
    // The selection here is a record that selects nothing, not null, so no orientation could
    // differ and only the counts can make the result false.
    EXPECT_FALSE(sjv_joints_values_equal_f(pose, short_pose, selection({})));
    sjv_joints_values_dispose(short_pose);
    sk_skeleton_hndl_dispose(small);
}

TEST_F(Poses, APoseMadeBeforeJointsWereAddedIsWalkedOnlyAsFarAsItReaches)
{
    add_joint(skeleton, HEAD, {0, 0.1f, 0});
    add_joint(skeleton, HEAD, {0, 0.2f, 0});
    ASSERT_EQ(skj_joint_count_get_f(skeleton), JOINT_COUNT + 2);
    // Measured after the joints are added, since they need memory of their own. An unchanged total
    // at the end shows that none of the operations enlarged the pose.
    int64_t live = mm_test_live_bytes_get();
    sjv_joints_values_default_set(pose, nullptr);
    sjv_joints_values_mirror(pose, nullptr);
    sjv_joints_values_orientation_normalize(pose);
    // The end is the second added joint, a child of HEAD and past the pose's last entry. The angle
    // is still divided by both joints of the range, so HEAD gets 15 of the 30 degrees and the
    // other half has no entry to go to.
    JTR_JOINT_RANGE_TYPE beyond = {HEAD, JOINT_COUNT + 1};
    uq_quaternion q = rotation(30, {0, 1, 0});
    sjv_skeleton_joints_values_range_orientation_spread(pose, &beyond, &q);
    EXPECT_EQ(sjv_joints_values_orientation_count_get_f(pose), JOINT_COUNT);
    EXPECT_TRUE(near(at(HEAD), rotation(15, {0, 1, 0}), 3));
    EXPECT_TRUE(same(at(NECK), IDENTITY));
    // Checks the memory blocks themselves, as a write just past the orientation array would not
    // show in any value read through the pose.
    EXPECT_TRUE(mm_memory_check_f());
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

} // namespace
