// The IK workspace: handle registration on the joints of a chain, chain masks, world
// matrices (checked against Eigen), joint ranges and pivots.
#include <cstring>
#include <vector>

#include "ik_test_fixture.h"
#include "sjr_joint_ranges.h"
#include "skj_joint_data.h"

using namespace ik_test;

namespace {

// Joint j is bit j % 32 of word j / 32, so joint 33 would be bit 1 of word 1. The result is in
// ascending joint number whatever the order along the chain, so a list compared with it has to be
// written in that order.
std::vector<int16_t> joints_of(const int32_t* mask)
{
    std::vector<int16_t> out;
    for (int16_t j = 0; j < JOINT_COUNT; ++j)
        if ((uint32_t(mask[j / 32]) >> (j % 32)) & 1u) out.push_back(j);
    return out;
}

// A failed lookup is recorded with EXPECT, because ASSERT's bare return does not compile in a
// function that returns a value. The caller then carries on with whatever the struct holds.
IK_JOINT_INFO info_of(IK_SKEL* ik, int16_t j)
{
    IK_JOINT_INFO info;
    // Padding bytes are zeroed along with the fields. DeletingAnUnknownHandleChangesNothing
    // compares two of these structs with memcmp, which reads the padding too.
    std::memset(&info, 0, sizeof info);
    EXPECT_TRUE(skel_get_joint(ik, j, &info));
    return info;
}

}  // namespace

// All rows run on one workspace. Each makes a single handle, checks it and deletes it, so the next
// row starts with an empty variable mask.
TEST_F(IkTest, HandlePlacementAndChainsFollowTheAnchor)
{
    struct Case {
        const char* what;
        int16_t anchor;
        int16_t joint;
        COORD3 point;
        // The joint that ends up holding the handle, with carried_point in that joint's space.
        // They differ from joint and point in the first row alone: a handle asked for at L_HAND's
        // pivot is held by L_ELBOW at (0, -0.3, 0).
        int16_t carried_by;
        COORD3 carried_point;
        // An empty list does not mean refusal: the handle is still made with a positive id, but
        // its mask selects no joint.
        std::vector<int16_t> chain;
    };
    const Case cases[] = {
        {"a handle at a child's pivot sits on the parent's bone tip", CHEST, L_HAND, {0, 0, 0},
         L_ELBOW, {0.0f, -0.3f, 0.0f}, {L_SHOULDER, L_ELBOW}},
        {"a handle at the root's pivot stays on the root", IK_PHANTOM_JOINT, PELVIS, {0, 0, 0},
         PELVIS, {0, 0, 0}, {PELVIS}},
        {"the root as anchor is never in the chain", PELVIS, L_ELBOW, {0.0f, -0.1f, 0.0f},
         L_ELBOW, {0.0f, -0.1f, 0.0f}, {SPINE, CHEST, L_SHOULDER, L_ELBOW}},
        {"the phantom as anchor takes the root in", IK_PHANTOM_JOINT, L_ELBOW, {0.0f, -0.1f, 0.0f},
         L_ELBOW, {0.0f, -0.1f, 0.0f}, {PELVIS, SPINE, CHEST, L_SHOULDER, L_ELBOW}},
        {"an anchor off the joint's path gives no chain", R_SHOULDER, L_ELBOW, {0.0f, -0.1f, 0.0f},
         L_ELBOW, {0.0f, -0.1f, 0.0f}, {}},
        {"no anchor gives no chain", -1, L_ELBOW, {0.0f, -0.1f, 0.0f}, L_ELBOW, {0.0f, -0.1f, 0.0f}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        skel_set_anchor(ik.get(), c.anchor);
        COORD3 point = c.point;
        const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, c.joint, &point);
        ASSERT_GT(id, 0);
        IK_HANDLE* h = skel_find_handle(id);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->joint, c.carried_by);
        EXPECT_LT(distance(h->pod.point, c.carried_point), 1e-6);
        EXPECT_EQ(joints_of(h->mask), c.chain);
        // With one handle in the workspace, the mask over all handles has to equal that handle's
        // own.
        EXPECT_EQ(joints_of(ik->variable_mask), c.chain);
        for (int16_t j : c.chain) EXPECT_EQ(info_of(ik.get(), j).handle_ids[0], id);
        EXPECT_TRUE(skel_delete_handle(id));
        EXPECT_TRUE(joints_of(ik->variable_mask).empty());
    }
}

// Two counts are kept per joint: path_count for handles whose walk to the root passes it,
// handle_count for handles that have it in their chain. With CHEST as anchor, L_ELBOW gets 2 and
// 2, while CHEST gets a path_count of 2 and a handle_count of 0.
TEST_F(IkTest, RegistrationCountsEveryJointUpThePathAndDeletionUndoesIt)
{
    skel_set_anchor(ik.get(), CHEST);
    COORD3 point{0.0f, -0.1f, 0.0f};
    const int16_t a = skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point);
    const int16_t b = skel_make_handle(ik.get(), IK_HANDLE_CCD, L_ELBOW, &point);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(ik->handle_count, 2);
    // The hand's walk passes every joint up to the root; only its chain lists it.
    for (int16_t j : {L_HAND, L_ELBOW, L_SHOULDER, CHEST, SPINE, PELVIS}) {
        // L_HAND lies below L_ELBOW, so the walk that starts at the elbow does not meet it.
        const int expected_paths = j == L_HAND ? 1 : 2;
        EXPECT_EQ(info_of(ik.get(), j).path_count, expected_paths) << j;
    }
    EXPECT_EQ(info_of(ik.get(), L_HAND).handle_count, 1);
    EXPECT_EQ(info_of(ik.get(), L_ELBOW).handle_count, 2);
    EXPECT_EQ(info_of(ik.get(), CHEST).handle_count, 0);
    // Indices advance by three per chain joint: shoulder 0, elbow 3, hand 6. A joint in no chain
    // has -1.
    EXPECT_EQ(ik->variable_index[L_SHOULDER], 0);
    EXPECT_EQ(ik->variable_index[L_ELBOW], 3);
    EXPECT_EQ(ik->variable_index[L_HAND], 6);
    EXPECT_EQ(ik->variable_index[CHEST], -1);

    EXPECT_TRUE(skel_delete_handle(a));
    IK_JOINT_INFO elbow = info_of(ik.get(), L_ELBOW);
    EXPECT_EQ(elbow.handle_count, 1);
    // The list has to close up: whichever slot b held before, it is in slot 0 once it is the
    // elbow's sole handle.
    EXPECT_EQ(elbow.handle_ids[0], b);
    EXPECT_EQ(info_of(ik.get(), L_HAND).handle_count, 0);
    EXPECT_EQ(info_of(ik.get(), PELVIS).path_count, 1);
    // Only handle a used L_HAND, so that bit goes. The shoulder and elbow were in both chains and
    // must stay for b, so deletion cannot just clear the bits of the deleted handle's mask.
    EXPECT_EQ(joints_of(ik->variable_mask), (std::vector<int16_t>{L_SHOULDER, L_ELBOW}));
    EXPECT_EQ(ik->handle_count, 1);
}

TEST_F(IkTest, ATenthHandleOnAJointIsRefusedAndLeavesEveryCountAlone)
{
    skel_set_anchor(ik.get(), CHEST);
    COORD3 point{0.0f, -0.1f, 0.0f};
    for (int i = 0; i < IK_MAX_HANDLES_PER_JOINT; ++i)
        ASSERT_GT(skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point), 0);
    int32_t mask_before[BITMASK_WORDS];
    std::memcpy(mask_before, ik->variable_mask, sizeof mask_before);

    EXPECT_EQ(skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point), -1);
    EXPECT_EQ(ik->handle_count, IK_MAX_HANDLES_PER_JOINT);
    EXPECT_EQ(std::memcmp(mask_before, ik->variable_mask, sizeof mask_before), 0);
    for (int16_t j : {L_HAND, L_ELBOW, L_SHOULDER}) {
        // The literal 9 holds only while IK_MAX_HANDLES_PER_JOINT is 9; the loop above fills the
        // joints up to that constant.
        EXPECT_EQ(info_of(ik.get(), j).handle_count, 9) << j;
        EXPECT_EQ(info_of(ik.get(), j).path_count, 9) << j;
    }
    // PELVIS is outside the chain and is reached only by the walk to the root. A count of 10 here
    // would mean the refused handle had been counted on its path before the refusal.
    EXPECT_EQ(info_of(ik.get(), PELVIS).path_count, 9);

    // Deleting them all brings every count back to zero, not below it.
    while (ik->handles) ASSERT_TRUE(skel_delete_handle(ik->handles->id));
    for (int16_t j : {L_HAND, L_ELBOW, L_SHOULDER, CHEST, PELVIS}) {
        EXPECT_EQ(info_of(ik.get(), j).handle_count, 0) << j;
        EXPECT_EQ(info_of(ik.get(), j).path_count, 0) << j;
    }
}

TEST_F(IkTest, HandleIdsWrapFromTheLargestToOne)
{
    // The value given is the last id used, so the next is 32767, the largest int16_t. After it
    // comes 1, not 0 or a negative number, which keeps ids apart from the -1 that reports a
    // refusal.
    skel_handle_ids_reset(32766);
    COORD3 point{0.0f, -0.1f, 0.0f};
    EXPECT_EQ(skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point), 32767);
    EXPECT_EQ(skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point), 1);
}

TEST_F(IkTest, DeletingAnUnknownHandleChangesNothing)
{
    skel_set_anchor(ik.get(), CHEST);
    COORD3 point{0.0f, -0.1f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point);
    const IK_JOINT_INFO before = info_of(ik.get(), L_ELBOW);
    EXPECT_FALSE(skel_delete_handle(int16_t(id + 100)));
    const IK_JOINT_INFO after = info_of(ik.get(), L_ELBOW);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(ik->handle_count, 1);
}

TEST_F(IkTest, TwistAxisOfEachCode)
{
    const struct {
        char code;
        COORD3 axis;
    } cases[] = {{0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {3, {-1, 0, 0}},
                 {4, {0, -1, 0}}, {5, {0, 0, -1}}, {6, {0, 0, 0}}, {9, {0, 0, 0}}};
    for (const auto& c : cases) {
        skj_joint_axis_set_e(skeleton, L_ELBOW, c.code);
        // The starting value of 7s shows that the zero vector expected for codes 6 and 9 is really
        // written and not left over. The code itself is returned unchanged even when it names no
        // axis.
        COORD3 axis{7, 7, 7};
        EXPECT_EQ(skel_get_twist_axis(ik.get(), L_ELBOW, &axis), c.code);
        EXPECT_EQ(distance(axis, c.axis), 0.0) << int(c.code);
    }
}

TEST_F(IkTest, DofsSkipLockedAxesAndPutTheTwistLast)
{
    // The upper limit is passed before the lower one: 10 and -20 come back as maxs[0] and mins[0].
    skj_joint_limits_set(skeleton, L_ELBOW, 0, 10.0f, -20.0f);
    int16_t ids[3];
    float mins[3], maxs[3];
    skj_joint_axis_set_e(skeleton, L_ELBOW, 4);  // -Y: the Y axis is the twist
    ASSERT_EQ(skel_get_dofs(ik.get(), L_ELBOW, ids, mins, maxs), 3);
    EXPECT_EQ(std::vector<int16_t>(ids, ids + 3), (std::vector<int16_t>{0, 2, 1}));
    EXPECT_EQ(mins[0], -20.0f);
    EXPECT_EQ(maxs[0], 10.0f);

    // With axis 2 locked, the earlier order 0, 2, 1 shrinks to 0, 1: the twist axis stays last and
    // the count drops to 2.
    skj_joint_angle_axis_lock_set(skeleton, L_ELBOW, 2, 1);
    ASSERT_EQ(skel_get_dofs(ik.get(), L_ELBOW, ids, mins, maxs), 2);
    EXPECT_EQ(std::vector<int16_t>(ids, ids + 2), (std::vector<int16_t>{0, 1}));
}

TEST_F(IkTest, WorldMatricesAgreeWithEigen)
{
    const COORD3 axes[] = {{1, 2, 3}, {-2, 1, 0.5f}, {0.3f, -1, 2}, {1, 1, -1}};
    // Angles and axes vary by joint, for example 31 degrees about (1, 1, -1) for joint 3. Turns
    // about different axes do not commute, so a product taken in the wrong order shows up.
    for (int16_t j = 0; j < JOINT_COUNT; ++j)
        set_pose_value(j, turn(10.0 + 7.0 * j, axes[j % 4]));
    COORD3 location{0.4f, 0.9f, -0.25f};
    skel_set_location(ik.get(), &location);

    ik_matrix* m = skel_dof_xforms(ik.get(), 0);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) {
        SCOPED_TRACE(j);
        Eigen::Vector3d position;
        Eigen::Quaterniond rotation;
        eigen_world(j, &position, &rotation);
        const Eigen::Matrix3d r = rotation.toRotationMatrix();
        // The workspace keeps each joint axis as a row, with the position in row 3, while Eigen
        // keeps axes as columns. Hence the swapped indices on the right.
        for (int axis = 0; axis < 3; ++axis)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[j][axis][c], r(c, axis), 1e-5);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[j][3][c], position(c), 1e-5);

        QUATERNION world;
        skel_orientation(ik.get(), j, &world);
        // The dot product of unit quaternions is the cosine of half the angle between them, and
        // its sign is dropped because q and -q are one rotation. A tolerance of 1e-6 lets through
        // about 0.16 degrees.
        EXPECT_NEAR(std::fabs(eigen_of(world).normalized().dot(rotation)), 1.0, 1e-6);
    }
}

TEST_F(IkTest, APartialBuildNeverStandsInForAFullOne)
{
    for (int16_t j = 0; j < JOINT_COUNT; ++j) set_pose_value(j, turn(20.0, {0, 0, 1}));
    skel_set_anchor(ik.get(), CHEST);
    COORD3 point{0.0f, -0.1f, 0.0f};
    ASSERT_GT(skel_make_handle(ik.get(), IK_HANDLE_CCD, L_HAND, &point), 0);
    COORD3 moved{0.0f, 1.2f, 0.0f};
    skel_set_location(ik.get(), &moved);

    // Spine and chest carry no handle: a partial build leaves their turns out.
    skel_dof_xforms(ik.get(), 1);
    // This call has to build again and not hand back the partial result. All turns are 20 degrees
    // about z and add up, so without spine and chest the hand would be 40 degrees short.
    ik_matrix* m = skel_dof_xforms(ik.get(), 0);
    Eigen::Vector3d position;
    Eigen::Quaterniond rotation;
    eigen_world(L_HAND, &position, &rotation);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m[L_HAND][3][c], position(c), 1e-5);
}

TEST_F(IkTest, JointsInsideARangeAreFlaggedAndTheTopSpreadsTheValue)
{
    ASSERT_FALSE(sjr_skeleton_joint_range_add_e(skeleton, SPINE, NECK));
    // The range was added to the skeleton after the fixture's setup, so the workspace is built
    // again before its flags are read.
    ASSERT_TRUE(ik_skel_build_f(ik.get(), skeleton, pose, 1));
    int32_t ui[BITMASK_WORDS];
    for (int16_t j : {CHEST, NECK}) {
        skel_get_ui(ik.get(), j, ui);
        EXPECT_TRUE(ui[0] & (1 << IK_UI_IN_RANGE_BIT)) << j;
        // Word 0 covers joints 0 to 31, so this form of the test works only for joints numbered
        // below 32.
        EXPECT_FALSE(ik->solve_mask[0] & (1 << j)) << j;
    }
    skel_get_ui(ik.get(), SPINE, ui);
    EXPECT_FALSE(ui[0] & (1 << IK_UI_IN_RANGE_BIT));
    EXPECT_TRUE(ik->solve_mask[0] & (1 << SPINE));

    skel_set_anchor(ik.get(), PELVIS);
    COORD3 point{0.0f, 0.1f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_CCD, HEAD, &point);
    int32_t mask[BITMASK_WORDS];
    skel_get_handle_mask(id, mask);
    // The path from HEAD up to the PELVIS anchor also holds NECK and CHEST. They are left out
    // because they follow the range's top joint and are not solved on their own.
    EXPECT_EQ(joints_of(mask), (std::vector<int16_t>{SPINE, HEAD}));

    // 30 degrees on the range's top joint: each of its three joints turns by 10.
    QUATERNION q = turn(30.0, {1, 0, 0});
    skel_set_value(ik.get(), SPINE, &q);
    for (int16_t j : {SPINE, CHEST, NECK})
        EXPECT_NEAR(std::fabs(eigen_of(pose_value(j)).normalized().dot(eigen_of(turn(10.0, {1, 0, 0})))), 1.0, 1e-6) << j;
    SKELDOF gathered;
    // Reading the top joint gathers the shares of the whole range again: 30 degrees, not the 10
    // that the pose holds for SPINE.
    skel_get_value(ik.get(), SPINE, &gathered);
    EXPECT_NEAR(std::fabs(eigen_of(gathered).normalized().dot(eigen_of(q))), 1.0, 1e-6);
}

TEST_F(IkTest, PerJointDataIsMemoryOnly)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = skj_skeleton_joint_data_hndl_get_f(skeleton, SKJ_DATA_KIND_IK_INFO);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(dt_data_memory_only_get_f(array));
    EXPECT_EQ(+info_of(ik.get(), HEAD).weight, 1.0f);
}

TEST_F(IkTest, AlignedPivotsReturnToTheirRecordedPlaces)
{
    skel_toggle_pivot(ik.get(), L_HAND);
    skel_toggle_pivot(ik.get(), HEAD);
    ASSERT_EQ(skel_num_pivots(ik.get()), 2);
    // Pivots are indexed in the order they were toggled on, so HEAD is 1 here. It moves to 0 when
    // L_HAND is toggled off at the end.
    SKELPIVOT head;
    skel_get_pivot_data(ik.get(), 1, &head);
    EXPECT_LT(distance(head.location, {0.0f, 1.6f, 0.0f}), 1e-6);

    // Only the root moves, so every pivot is carried by the same shift.
    COORD3 moved{0.3f, 1.1f, -0.2f};
    skel_set_location(ik.get(), &moved);
    skel_align_pivots(ik.get(), 0);
    for (int i = 0; i < 2; ++i) {
        SKELPIVOT p;
        skel_get_pivot_data(ik.get(), i, &p);
        // skel_locate works in place: the point goes in as joint space and comes out as a world
        // position. Zero therefore asks for the joint's own pivot.
        COORD3 now{0, 0, 0};
        skel_locate(ik.get(), p.joint, &now);
        EXPECT_LT(distance(now, p.location), 1e-5) << p.joint;
    }

    skel_toggle_pivot(ik.get(), L_HAND);
    EXPECT_EQ(skel_num_pivots(ik.get()), 1);
    EXPECT_EQ(skel_pivot_joint(ik.get(), 0), HEAD);
}

TEST_F(IkTest, RotatingAlignmentTurnsTheRootBackToThePivotsOrientation)
{
    skel_toggle_pivot(ik.get(), HEAD);
    SKELPIVOT before;
    skel_get_pivot_data(ik.get(), 0, &before);
    QUATERNION turned = turn(40.0, {0, 1, 0.3f});
    skel_set_value(ik.get(), PELVIS, &turned);

    // Turning the root back also swings the head through space, so the shift has to fit the root
    // as turned. Orientation and position are both checked for that reason.
    skel_align_pivots(ik.get(), 1);
    QUATERNION now;
    skel_orientation(ik.get(), HEAD, &now);
    EXPECT_NEAR(std::fabs(eigen_of(now).dot(eigen_of(before.orientation))), 1.0, 1e-6);
    COORD3 place{0, 0, 0};
    skel_locate(ik.get(), HEAD, &place);
    EXPECT_LT(distance(place, before.location), 1e-5);
}
