// Measures and guesses: the rest-pose box and branch size, unitizing, mirror twins, the
// axis guesses (shape and children), sides, and a joint's geometry.
#include <chrono>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "sk_test_figure.h"

using namespace sk_test;

namespace {

class Measures : public SkeletonTest {};

const coord3 kCube = {0.1f, 0.1f, 0.1f};

TEST_F(Measures, ASkeletonWithoutPartObjectsMeasuresZero)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    sk_skeleton_height_calculate(skeleton);
    EXPECT_EQ(sk_skeleton_default_height_get_f(skeleton), 0.0f);
    EXPECT_EQ(sk_skeleton_default_width_get_f(skeleton), 0.0f);
    EXPECT_EQ(sk_skeleton_default_depth_get_f(skeleton), 0.0f);
    // The branch size sums offsets alone; a skeleton of one joint at the origin has none.
    DT_DATA_DIRECTORY_TYPE_STRUCT** single = sk_skeleton_hndl_create_f();
    add_joint(single, -1, {0, 0, 0});
    sk_skeleton_height_calculate(single);
    EXPECT_EQ(sk_skeleton_max_height_depth_width_get_f(single), 0.0f);
    // Unitizing by a size of 0 leaves the skeleton as it was, without dividing by it.
    sk_skeleton_unitize(single);
    EXPECT_EQ(float(sk_skeleton_info_ptr_get_f(single)->unitize_scale_factor), 0.0f);
    EXPECT_EQ(sk_skeleton_unitize_scale_factor_get_f(single), 1.0f);
    coord3 offset;
    skj_joint_offset_get_e(single, 0, &offset);
    EXPECT_FALSE(std::isnan(offset.x));
    sk_skeleton_hndl_dispose(skeleton);
    sk_skeleton_hndl_dispose(single);
}

TEST_F(Measures, ATwoJointChainIsMeasuredAndUnitized)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 1, 0});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    skj_joint_object_3d_set_e(skeleton, 1, centred_box(kCube));
    sk_skeleton_height_calculate(skeleton);
    EXPECT_FLOAT_EQ(sk_skeleton_default_height_get_f(skeleton), 1.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_default_width_get_f(skeleton), 0.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_default_depth_get_f(skeleton), 0.2f);
    EXPECT_FLOAT_EQ(sk_skeleton_max_height_depth_width_get_f(skeleton), 1.4f);
    EXPECT_FLOAT_EQ(float(sk_skeleton_info_ptr_get_f(skeleton)->max_width), 1.4f);
    sk_skeleton_unitize(skeleton);
    EXPECT_FLOAT_EQ(sk_skeleton_unitize_scale_factor_get_f(skeleton), 1.4f);
    coord3 offset;
    skj_joint_offset_get_e(skeleton, 1, &offset);
    EXPECT_FLOAT_EQ(offset.y, 1.0f / 1.4f);
    UN_COORD3 units;
    skj_joint_offset_units_get_e(skeleton, 1, &units);
    EXPECT_EQ(units.y, 11702);
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(skj_joint_object_3d_get_f(skeleton, 1), box);
    EXPECT_EQ(box[1].y, int16_t(int32_t(0.1 / 1.4 * 16384.0)));
    // Measured again after unitizing, the box is given back in model units.
    sk_skeleton_height_calculate(skeleton);
    EXPECT_NEAR(sk_skeleton_default_height_get_f(skeleton), 1.2f, 1e-5);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, TheRestPoseBoxFollowsDefaultOrientations)
{
    // A child turned a quarter about z lays its tall box flat.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, 0});
    skj_joint_object_3d_set_e(skeleton, 1, centred_box({0.1f, 1.0f, 0.1f}));
    uq_quaternion quarter = {11585, {0, 0, 11585}};
    skj_joint_orientation_default_set_e(skeleton, 1, &quarter);
    sk_skeleton_height_calculate(skeleton);
    EXPECT_NEAR(sk_skeleton_default_width_get_f(skeleton), 2.0f, 1e-3);
    EXPECT_NEAR(sk_skeleton_default_height_get_f(skeleton), 0.2f, 1e-3);
    sk_skeleton_hndl_dispose(skeleton);
}

// A root with a part object and two children at the given x with equal boxes.
DT_DATA_DIRECTORY_TYPE_STRUCT** pair_at(float left, float right)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {left, 0, 0});
    add_joint(skeleton, 0, {right, 0, 0});
    for (int16_t j = 0; j < 3; ++j) skj_joint_object_3d_set_e(skeleton, j, centred_box(kCube));
    sk_skeleton_info_ptr_get_f(skeleton)->reset_width = 1.0f;
    return skeleton;
}

TEST_F(Measures, TwinsArePairedWithinTheTolerance)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** near = pair_at(-0.3f, 0.3f);
    sk_joints_mirror_guess(near);
    EXPECT_EQ(skj_joint_mirror_get_f(near, 1), 2);
    EXPECT_EQ(skj_joint_mirror_get_f(near, 2), 1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** far = pair_at(-0.3f, 0.45f);
    sk_joints_mirror_guess(far);
    EXPECT_EQ(skj_joint_mirror_get_f(far, 1), 1);
    EXPECT_EQ(skj_joint_mirror_get_f(far, 2), 2);
    // Boxes of different sizes are no twins.
    DT_DATA_DIRECTORY_TYPE_STRUCT** odd = pair_at(-0.3f, 0.3f);
    skj_joint_object_3d_set_e(odd, 2, centred_box({0.1f, 0.3f, 0.1f}));
    sk_joints_mirror_guess(odd);
    EXPECT_EQ(skj_joint_mirror_get_f(odd, 1), 1);
    // Nothing is paired when the root has no part object.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = pair_at(-0.3f, 0.3f);
    skj_joint_ptr_get_f(bare, 0)->object_id = -1;
    sk_joints_mirror_guess(bare);
    EXPECT_EQ(skj_joint_mirror_get_f(bare, 1), 1);
    for (auto s : {near, far, odd, bare}) sk_skeleton_hndl_dispose(s);
}

// The twin guess as plainly stated, for comparison: level by level from the root's
// children down, pair the best remaining pair (lowest score, then lowest k, then lowest
// l) again and again until none is left. A pair is two free joints of the level, each
// with a part object of alike size, k's parent valid and l's parent k's parent's twin,
// their x mirrored about the root's within width / 20 * level. Slow, and plainly right.
void plain_mirror_guess(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    const int16_t count = skj_joint_count_get_f(skeleton);
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton);
    std::vector<int16_t> level(size_t(count), 0);
    std::vector<coord3> at(size_t(count), coord3{0, 0, 0});
    std::vector<int16_t> walk = {root};
    coord3 offset;
    skj_joint_offset_get_e(skeleton, root, &offset);
    level[size_t(root)] = 1;
    at[size_t(root)] = offset;
    int16_t highest = 1;
    while (!walk.empty()) {
        int16_t j = walk.back();
        walk.pop_back();
        for (int16_t c : children_of(skeleton, j)) {
            skj_joint_offset_get_e(skeleton, c, &offset);
            const coord3 a = at[size_t(j)];
            at[size_t(c)] = {a.x + offset.x, a.y + offset.y, a.z + offset.z};
            level[size_t(c)] = int16_t(level[size_t(j)] + 1);
            highest = std::max(highest, level[size_t(c)]);
            walk.push_back(c);
        }
    }
    auto size_of = [&](int16_t j, double size[3]) {
        DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, j);
        if (object) o3_object_size_get(object, size);
        return object != nullptr;
    };
    auto parent_of = [&](int16_t j) {
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton, j, &parent);
        return parent;
    };
    const coord3 r = at[size_t(root)];
    const float width = sk_skeleton_default_width_get_f(skeleton);
    std::vector<bool> paired(size_t(count), false);
    for (int16_t v = 2; v <= highest; ++v) {
        const float tolerance = width / 20.0f * float(v);
        for (;;) {
            std::tuple<float, int16_t, int16_t> best{0.0f, -1, -1};
            for (int16_t k = int16_t(root + 1); k < count; ++k) {
                double sk[3], sl[3];
                if (level[size_t(k)] != v || paired[size_t(k)] || !size_of(k, sk)) continue;
                if (!skj_skeleton_joint_valid_f(skeleton, parent_of(k))) continue;
                const int16_t lp = skj_joint_mirror_get_f(skeleton, parent_of(k));
                for (int16_t l = int16_t(root + 1); l < count; ++l) {
                    if (l == k || level[size_t(l)] != v || paired[size_t(l)] || parent_of(l) != lp) continue;
                    if (!size_of(l, sl) || !o3_object_sizes_alike(sk, sl)) continue;
                    const coord3 pk = at[size_t(k)], pl = at[size_t(l)];
                    const float across = std::fabs((pk.x - r.x) + (pl.x - r.x));
                    if (across > tolerance) continue;
                    const float score = across + std::fabs(pk.y - pl.y) + std::fabs(pk.z - pl.z);
                    std::tuple<float, int16_t, int16_t> here{score, k, l};
                    if (std::get<1>(best) == -1 || here < best) best = here;
                }
            }
            if (std::get<1>(best) == -1) break;
            skj_joint_mirror_set_e(skeleton, std::get<1>(best), std::get<2>(best));
            paired[size_t(std::get<1>(best))] = paired[size_t(std::get<2>(best))] = true;
        }
    }
}

// A figure-like tree from a seed: limbs in left and right pairs a little off true
// mirror images, some with a box of another size, some alone, some standing on the same
// spot as a sibling (ties the guess must break the same way every time).
DT_DATA_DIRECTORY_TYPE_STRUCT** seeded_figure(unsigned seed)
{
    std::mt19937 random(seed);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 1, 0});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box({0.15f, 0.1f, 0.1f}));
    std::vector<int16_t> ends = {0};
    while (skj_joint_count_get_f(skeleton) < 60) {
        const int16_t parent = ends[random() % ends.size()];
        const coord3 offset = {uniform(0.0f, 0.4f), uniform(-0.4f, 0.4f), uniform(-0.1f, 0.1f)};
        const coord3 half = {uniform(0.03f, 0.1f), uniform(0.03f, 0.2f), uniform(0.03f, 0.1f)};
        const unsigned kind = random() % 6;
        int16_t left = add_joint(skeleton, parent, {-offset.x, offset.y, offset.z});
        skj_joint_object_3d_set_e(skeleton, left, centred_box(half));
        ends.push_back(left);
        if (kind == 0) continue;  // alone
        const float off = kind == 1 ? 0.0f : uniform(-0.02f, 0.02f);
        int16_t right = add_joint(skeleton, parent, {offset.x + off, offset.y + off, offset.z});
        coord3 right_half = half;
        if (kind == 2) right_half.y *= 1.5f;  // not alike
        skj_joint_object_3d_set_e(skeleton, right, centred_box(right_half));
        ends.push_back(right);
        if (kind == 3) {  // a third on the right twin's spot
            int16_t third = add_joint(skeleton, parent, {offset.x + off, offset.y + off, offset.z});
            skj_joint_object_3d_set_e(skeleton, third, centred_box(right_half));
        }
    }
    sk_skeleton_info_ptr_get_f(skeleton)->reset_width = 1.0f;
    EXPECT_FALSE(em_error_occurred_f());
    return skeleton;
}

std::vector<int16_t> twins_of(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    std::vector<int16_t> twins;
    for (int16_t j = 0; j < skj_joint_count_get_f(skeleton); ++j) twins.push_back(skj_joint_mirror_get_f(skeleton, j));
    return twins;
}

TEST_F(Measures, TheTwinGuessPairsAsThePlainBestPairFirstRuleDoes)
{
    // The small figure: both arms, both legs, nothing else.
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = make_figure(true);
    sk_skeleton_info_ptr_get_f(figure)->reset_width = 0.6f;
    sk_joints_mirror_guess(figure);
    std::vector<int16_t> expected(JOINT_COUNT);
    for (int16_t j = 0; j < JOINT_COUNT; ++j) expected[size_t(j)] = j;
    for (auto [l, r] : {std::pair{L_SHOULDER, R_SHOULDER}, {L_ELBOW, R_ELBOW}, {L_HAND, R_HAND}, {L_HIP, R_HIP},
                        {L_KNEE, R_KNEE}}) {
        expected[size_t(l)] = r;
        expected[size_t(r)] = l;
    }
    EXPECT_EQ(twins_of(figure), expected);
    sk_skeleton_hndl_dispose(figure);

    int paired = 0;
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** guessed = seeded_figure(seed);
        DT_DATA_DIRECTORY_TYPE_STRUCT** plain = seeded_figure(seed);
        sk_joints_mirror_guess(guessed);
        plain_mirror_guess(plain);
        const std::vector<int16_t> twins = twins_of(guessed);
        EXPECT_EQ(twins, twins_of(plain)) << "seed " << seed;
        for (size_t j = 0; j < twins.size(); ++j) paired += twins[j] != int16_t(j);
        sk_skeleton_hndl_dispose(guessed);
        sk_skeleton_hndl_dispose(plain);
    }
    EXPECT_GT(paired, 60);  // the figures do have twins to find
}

// A root and `siblings` children on one spot with one box: the shape of the stand-in
// skeleton a dance shows for a figure it cannot find.
DT_DATA_DIRECTORY_TYPE_STRUCT** crowd(int16_t siblings)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box({0.1f, 1.0f, 0.1f}));
    for (int16_t i = 0; i < siblings; ++i) {
        int16_t joint = add_joint(skeleton, 0, {0, 0, 0});
        skj_joint_object_3d_set_e(skeleton, joint, centred_box(kCube));
    }
    sk_skeleton_info_ptr_get_f(skeleton)->reset_width = 0.2f;
    return skeleton;
}

TEST_F(Measures, ACrowdOfLookAlikeJointsIsPairedInOrderOrLeftAloneWhenTooLarge)
{
    // A small crowd pairs neighbours, as the plain rule does.
    DT_DATA_DIRECTORY_TYPE_STRUCT** small = crowd(41);
    DT_DATA_DIRECTORY_TYPE_STRUCT** plain = crowd(41);
    sk_joints_mirror_guess(small);
    plain_mirror_guess(plain);
    EXPECT_EQ(twins_of(small), twins_of(plain));
    EXPECT_EQ(skj_joint_mirror_get_f(small, 1), 2);
    EXPECT_EQ(skj_joint_mirror_get_f(small, 40), 39);
    EXPECT_EQ(skj_joint_mirror_get_f(small, 41), 41);  // the odd one out
    sk_skeleton_hndl_dispose(small);
    sk_skeleton_hndl_dispose(plain);

    // As many joints as a figure holds: every pair is possible, so the level keeps the
    // twins it has, and deciding that is quick.
    DT_DATA_DIRECTORY_TYPE_STRUCT** full = crowd(32766);
    ASSERT_EQ(skj_joint_count_get_f(full), 32767);
    const auto start = std::chrono::steady_clock::now();
    sk_joints_mirror_guess(full);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 0.5);
    for (int16_t j : {int16_t(1), int16_t(2), int16_t(16000), int16_t(32766)}) EXPECT_EQ(skj_joint_mirror_get_f(full, j), j);
    EXPECT_FALSE(em_error_occurred_f());
    sk_skeleton_hndl_dispose(full);
}

TEST_F(Measures, TheShapePassFindsTheAxisAlongWhichAnObjectLies)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0.3f, 0});
    add_joint(skeleton, 0, {0.3f, 0, 0});
    // A long box along y, square in x and z, above the joint.
    skj_joint_object_3d_set_e(skeleton, 1, box_object({-0.05f, 0.0f, -0.05f}, {0.05f, 0.5f, 0.05f}));
    // A long box along x lying on the negative side.
    skj_joint_object_3d_set_e(skeleton, 2, box_object({-0.5f, -0.05f, -0.05f}, {0.0f, 0.05f, 0.05f}));
    skj_joint_axis_set_e(skeleton, 1, SK_JOINT_AXIS_POS_Z);
    skj_joint_axis_set_e(skeleton, 2, SK_JOINT_AXIS_POS_Z);
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 1), SK_JOINT_AXIS_POS_Y);
    // offset 0.3 x (4915) + min -8192 + max 0 is below 0.
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 2), SK_JOINT_AXIS_NEG_X);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 1), SK_JOINT_AXIS_POS_Y);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 2), SK_JOINT_AXIS_NEG_X);
    EXPECT_EQ(skj_joint_axis_guess_f(skeleton, 0), skj_joint_axis_get_f(skeleton, 0));
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, TheChildrenPassVotesForTheAxisOfACentredJoint)
{
    // A cube centred on the joint whose only child lies at (0, 0, -0.5).
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, -0.5f});
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Z);
    sk_skeleton_hndl_dispose(skeleton);

    // Twinned children below a symmetric joint vote together: their offsets add to -Y.
    skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {-0.2f, -0.5f, 0});
    add_joint(skeleton, 0, {0.2f, -0.5f, 0});
    add_joint(skeleton, 0, {0, 0.3f, 0.1f});  // two axes set: no vote
    skj_joint_mirror_set_e(skeleton, 1, 2);
    skj_joint_object_3d_set_e(skeleton, 0, centred_box(kCube));
    sk_joints_axis_guess(skeleton);
    EXPECT_EQ(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Y);
    sk_skeleton_hndl_dispose(skeleton);

    // A joint whose object is off-centre on two axes takes no vote.
    skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 0, -0.5f});
    skj_joint_object_3d_set_e(skeleton, 0, box_object({0, 0, -0.1f}, {0.2f, 0.2f, 0.1f}));
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_POS_X);
    sk_joints_axis_guess(skeleton);
    EXPECT_NE(skj_joint_axis_get_f(skeleton, 0), SK_JOINT_AXIS_NEG_Z);
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, SidesComeFromTheStartOfTheSideBranch)
{
    // Pelvis, spine central; left and right hips twins at -0.1 and 0.1; knees below.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = make_figure(false);
    skj_joint_mirror_set_e(skeleton, L_HIP, R_HIP);
    skj_joint_mirror_set_e(skeleton, L_KNEE, R_KNEE);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, L_KNEE), L_HIP);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, SPINE), -1);
    EXPECT_EQ(skj_joint_start_of_main_branch_get_f(skeleton, -1), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_KNEE), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, R_KNEE), 1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, SPINE), 0);
    sk_skeleton_rotate_y_set(skeleton, 180.0f);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_KNEE), 1);
    // A start whose offset does not tell takes its first child's side.
    coord3 zero = {0, 0, 0};
    skj_joint_offset_set_e(skeleton, L_SHOULDER, &zero);
    skj_joint_offset_set_e(skeleton, R_SHOULDER, &zero);
    skj_joint_mirror_set_e(skeleton, L_SHOULDER, R_SHOULDER);
    skj_joint_mirror_set_e(skeleton, L_ELBOW, R_ELBOW);
    coord3 left = {-0.1f, 0, 0};
    coord3 right = {0.1f, 0, 0};
    skj_joint_offset_set_e(skeleton, L_ELBOW, &left);
    skj_joint_offset_set_e(skeleton, R_ELBOW, &right);
    sk_skeleton_rotate_y_set(skeleton, 0.0f);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_ELBOW), -1);
    EXPECT_EQ(skj_joint_side_guess_f(skeleton, L_HAND), 0);  // its own twin: central
    sk_skeleton_hndl_dispose(skeleton);
}

TEST_F(Measures, AJointsGeometryReachesAlongItsAxis)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    skj_joint_object_3d_set_e(skeleton, 0, box_object({-0.1f, -0.5f, -0.1f}, {0.1f, 0.25f, 0.1f}));
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_NEG_Y);
    coord3 offset;
    skj_joint_offset_from_geometry_get(skeleton, 0, &offset);
    EXPECT_FLOAT_EQ(offset.y, -0.5f);
    EXPECT_FLOAT_EQ(offset.x, 0.0f);
    EXPECT_FLOAT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 0), 0.5f);
    skj_joint_axis_set_e(skeleton, 0, SK_JOINT_AXIS_POS_Y);
    EXPECT_FLOAT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 0), 0.25f);
    add_joint(skeleton, 0, {0, 1, 0});
    EXPECT_EQ(skj_joint_length_from_geometry_get_f(skeleton, 1), 0.0f);
    sk_skeleton_hndl_dispose(skeleton);
}

} // namespace
