// Figures drawn flat: the quick-draw cache of a skeleton, the lowest-point search, the
// style fallbacks, and figures and dancers drawn into a window's off-screen buffer,
// checked pixel by pixel against hand-worked places.
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "dn_test_dance.h"
#include "dn_test_figure.h"
#include "dr_dancer_draw.h"
#include "graphics_fixture.h"
#include "jts_joint_selection.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

using dn_test::add_joint;
using dn_test::two_sticks;

const SKQ_JOINT_INFO_TYPE_STRUCT& entry(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t i)
{
    return *reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, i));
}

std::vector<uq_quaternion> identity_pose(int16_t joints)
{
    return std::vector<uq_quaternion>(size_t(joints), uq_quaternion{16384, {0, 0, 0}});
}

class QuickDraw : public dn_test::DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        skd_test_reset();
    }
};

TEST_F(QuickDraw, AChainPushesAtItsRootAndPopsOnceAfterItsLastJoint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::chain_skeleton(4);
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(record), 4);
    EXPECT_EQ(dt_data_memory_only_get_f(record), 1);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(int32_t(entry(record, i).id), i);
        EXPECT_EQ(int32_t(entry(record, i).push), i == 0 ? 1 : 0) << i;
        EXPECT_EQ(int32_t(entry(record, i).pop_count), i == 3 ? 1 : 0) << i;
    }
    // No part objects: 2, 8, 0, 0, 0 and 1 points a joint in styles 0 to 5.
    const int32_t per_joint[6] = {2, 8, 0, 0, 0, 1};
    for (int16_t style = 0; style < 6; ++style) {
        EXPECT_EQ(int32_t(entry(record, 2).number_of_points[style]), per_joint[style]) << style;
        EXPECT_EQ(int32_t(entry(record, 2).start_point_index[style]), 2 * per_joint[style]) << style;
        EXPECT_EQ(skq_skeleton_number_of_points_get_f(skeleton, style), 4 * per_joint[style]) << style;
    }
    EXPECT_EQ(skq_skeleton_number_of_points_get_f(skeleton, -1), 0);
    EXPECT_EQ(skq_skeleton_number_of_points_get_f(skeleton, 6), 0);
}

TEST_F(QuickDraw, ABranchPushesAtEachChildAndCountsEveryBranchEndingThere)
{
    // 0 has children 1 and 3; 1 has the single child 2; 3 has the single child 4.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {100, 0, 0});
    add_joint(skeleton, 1, {100, 0, 0});
    add_joint(skeleton, 0, {-100, 0, 0});
    add_joint(skeleton, 3, {-100, 0, 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(dt_data_element_count_get_f(record), 5);
    int pushes = 0, pops = 0;
    for (int32_t i = 0; i < 5; ++i) {
        pushes += entry(record, i).push;
        pops += entry(record, i).pop_count;
    }
    // The root's own level and one per branch, all undone by the end.
    EXPECT_EQ(pushes, 3);
    EXPECT_EQ(pops, 3);
    EXPECT_EQ(int32_t(entry(record, 0).push), 1);
    // Each branch: its first entry pushes, its last pops its own level; the branch walked
    // last also pops the root's.
    for (int32_t first : {1, 3}) {
        EXPECT_EQ(int32_t(entry(record, first).push), 1) << first;
        EXPECT_EQ(int32_t(entry(record, first + 1).push), 0) << first;
        EXPECT_GE(int32_t(entry(record, first + 1).pop_count), 1) << first;
    }
    EXPECT_EQ(int32_t(entry(record, 4).pop_count), 2);
    // The pivots of the posed figure come out where the offsets put them.
    std::vector<uq_quaternion> pose = identity_pose(5);
    gm_3d_point_type points[5];
    um_push();
    um_identity();
    ASSERT_EQ(skq_skeleton_quick_pivot_points_calc_f(skeleton, 0, 5, SKQ_STYLE_PIVOTS, pose.data(), points, nullptr),
              5);
    EXPECT_EQ(um_top_of_stack_get_f(), 1);  // balanced
    um_pop();
    const int32_t xs[5] = {0, 100, 200, -100, -200};  // by joint id
    for (int i = 0; i < 5; ++i) EXPECT_EQ(points[i].x, xs[entry(record, i).id]) << i;
}

TEST_F(QuickDraw, ARecordOfAnotherVersionIsRebuilt)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::chain_skeleton(2);
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    ASSERT_NE(record, nullptr);
    reinterpret_cast<SKQ_SKELETON_QUICK_DRAW_TYPE*>(*record)->version = 6;
    DT_DATA_HEADER_TYPE_STRUCT** again = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(reinterpret_cast<SKQ_SKELETON_QUICK_DRAW_TYPE*>(*again)->version, 7);
    EXPECT_EQ(skq_skeleton_quick_draw_count_get_f(skeleton), 2);
}

TEST_F(QuickDraw, LowestPointNeedsAPointSourceAndFindsTheFoot)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    std::vector<uq_quaternion> pose = identity_pose(2);
    for (int16_t style : {SKQ_STYLE_STICKS, SKQ_STYLE_BOXES, SKQ_STYLE_PIVOTS}) {
        int16_t joint = 7;
        EXPECT_EQ(skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), style, &joint), 0) << style;
        EXPECT_EQ(joint, -1) << style;
    }
    int16_t joint = -1;
    EXPECT_EQ(skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), SKQ_STYLE_GEOMETRY, &joint), 0);
    EXPECT_EQ(joint, 0);
    // Turned upside down about x at the root, the upper box's top (2048 + 4096) is lowest.
    pose[0] = {0, {16384, 0, 0}};
    EXPECT_EQ(skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), SKQ_STYLE_GEOMETRY, &joint), -6144);
    EXPECT_EQ(joint, 1);
    // Without points of that style (no outline) nothing holds a point.
    EXPECT_EQ(skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), SKQ_STYLE_OUTLINE, &joint), 16384);
    EXPECT_EQ(joint, -1);
}

// A box part object whose unit points are `inner` points on the box's middle line, then
// its 8 corners: the corners, where the lowest point lies, come last.
void give_pointed_box(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, UN_COORD3 low, UN_COORD3 high,
                      int32_t inner)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = o3_object_create_f();
    ASSERT_NE(object, nullptr);
    const int32_t n = inner + 8;
    ASSERT_FALSE(o3_object_points_count_set_e(object, n));
    UN_COORD3* units = o3_object_unit_points_get_f(object);
    coord3* points = o3_object_points_get_f(object);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t c = k - inner;
        if (c < 0) {
            const int32_t t = (k + 1) * 16384 / (inner + 1);
            units[k] = {int16_t((low.x + high.x) / 2), int16_t(low.y + (high.y - low.y) * t / 16384),
                        int16_t((low.z + high.z) / 2)};
        } else {
            units[k] = {c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z};
        }
        points[k] = {units[k].x / 16384.0f, units[k].y / 16384.0f, units[k].z / 16384.0f};
    }
    const UN_COORD3 box[2] = {low, high};
    o3_object_unit_bounds_set(object, box);
    const coord3 fbox[2] = {{low.x / 16384.0f, low.y / 16384.0f, low.z / 16384.0f},
                            {high.x / 16384.0f, high.y / 16384.0f, high.z / 16384.0f}};
    o3_object_bounds_set(object, fbox);
    skj_joint_object_3d_set_e(skeleton, joint, object);
}

// A branching figure with a box on every joint, for the lowest-point comparisons: a
// root, two arms of two joints and a leg, boxes of several sizes and one hanging below its
// joint; `scale` makes the boxes large enough for the sums of a corner to leave 16 bits;
// `pointed` gives boxes of the same sizes at scale 1 with more points than corners.
DT_DATA_DIRECTORY_TYPE_STRUCT** boxed_branches(int16_t scale, bool pointed = false)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {3000, 1200, -500});
    add_joint(skeleton, 1, {2500, 0, 700});
    add_joint(skeleton, 0, {-3000, 1200, 400});
    add_joint(skeleton, 3, {-2200, -300, 0});
    add_joint(skeleton, 0, {200, -4000, 100});
    sk_skeleton_hndl_edit_end_f(skeleton);
    const int16_t s = scale;
    if (pointed) {
        // Point counts that leave every remainder of a group of eight.
        const int32_t inner[6] = {5, 13, 0, 3, 9, 1};
        const UN_COORD3 boxes[6][2] = {{{-1000, -500, -800}, {1000, 2500, 800}}, {{0, -300, -300}, {2500, 300, 300}},
                                       {{0, -200, -250}, {2000, 200, 250}},      {{-2500, -300, -300}, {0, 300, 300}},
                                       {{-2000, -900, -250}, {0, 200, 250}},     {{-400, -4500, -400}, {400, 0, 400}}};
        for (int16_t j = 0; j < 6; ++j) give_pointed_box(skeleton, j, boxes[j][0], boxes[j][1], inner[j]);
        return skeleton;
    }
    dn_test::give_box(skeleton, 0, {int16_t(-1000 * s), int16_t(-500 * s), int16_t(-800 * s)},
                      {int16_t(1000 * s), int16_t(2500 * s), int16_t(800 * s)});
    dn_test::give_box(skeleton, 1, {0, -300, -300}, {int16_t(2500 * s), 300, 300});
    dn_test::give_box(skeleton, 2, {0, -200, -250}, {2000, 200, int16_t(250 * s)});
    dn_test::give_box(skeleton, 3, {int16_t(-2500 * s), -300, -300}, {0, 300, 300});
    dn_test::give_box(skeleton, 4, {-2000, int16_t(-900 * s), -250}, {0, 200, 250});
    dn_test::give_box(skeleton, 5, {-400, int16_t(-4500 * s), -400}, {400, 0, 400});
    return skeleton;
}

// Random unit quaternions in fixed point, with a few quarter and half turns among them.
std::vector<uq_quaternion> random_pose(std::mt19937& random, int16_t joints)
{
    std::normal_distribution<float> normal;
    std::vector<uq_quaternion> pose(static_cast<size_t>(joints));
    for (uq_quaternion& q : pose) {
        const int kind = int(random() % 8);
        if (kind == 0) {
            q = {0, {16384, 0, 0}};
        } else if (kind == 1) {
            q = {11585, {0, 0, -11585}};
        } else {
            float v[4];
            float n = 0;
            for (float& c : v) n += (c = normal(random)) * c;
            n = std::sqrt(n);
            q = {int16_t(v[0] / n * 16383), {int16_t(v[1] / n * 16383), int16_t(v[2] / n * 16383), int16_t(v[3] / n * 16383)}};
        }
    }
    return pose;
}

struct lowest_point {
    int16_t y;
    int16_t joint;
    int16_t errors;
    int16_t level;
    bool operator==(const lowest_point&) const = default;
};

lowest_point lowest_by(bool whole_stack, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, std::vector<uq_quaternion>& pose,
                       int16_t style)
{
    em_error_reset();
    lowest_point p {};
    p.y = whole_stack ? skq_skeleton_pin_to_floor_y_through_stack_get_f(skeleton, pose.data(), style, &p.joint)
                      : skq_skeleton_pin_to_floor_y_get_f(skeleton, pose.data(), style, &p.joint);
    p.errors = em_error_count_get_f();
    p.level = um_top_of_stack_get_f();
    em_error_reset();
    return p;
}

// Moves a corner of the third entry's box, as a record changed after the gather would
// have it, so that its corners are no box any more.
void third_entry_skew(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    ASSERT_NE(record, nullptr);
    auto* skewed = reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, 2));
    EXPECT_EQ(skewed->extents_box, 1);
    UN_COORD3 corners[8];
    std::memcpy(corners, skewed->extents, sizeof corners);
    corners[5].y = int16_t(corners[5].y - 3000);
    std::memcpy(skewed->extents, corners, sizeof corners);
    skewed->extents_box = 0;
}

// The search keeps one matrix column a joint and takes a box's lowest corner from its
// lowest terms; over many poses of figures with boxes of every size (some whose corner
// sums leave 16 bits) it finds the same lowest point, joint and stack level as the walk
// through the whole matrix stack.
TEST_F(QuickDraw, TheLowestPointIsTheWholeStackWalksForEveryPose)
{
    std::mt19937 random(57);
    int lifted = 0;
    for (int16_t scale : {1, 4, 12}) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxed_branches(scale);
        for (int round = 0; round < 400; ++round) {
            std::vector<uq_quaternion> pose = random_pose(random, 6);
            for (int16_t style : {SKQ_STYLE_GEOMETRY, SKQ_STYLE_OUTLINE}) {
                const lowest_point fast = lowest_by(false, skeleton, pose, style);
                ASSERT_EQ(fast, lowest_by(true, skeleton, pose, style))
                    << "scale " << scale << " round " << round << " style " << style;
                if (style == SKQ_STYLE_GEOMETRY && fast.y < 0) ++lifted;
            }
        }
    }
    EXPECT_GT(lifted, 100);  // the poses reach below the floor, so the search has work to do
}

// Entries whose corners are no box (a record changed after the gather), and callers so
// deep in the matrix stack that the walk would run off its top, get what the whole stack
// gives them, errors and all.
TEST_F(QuickDraw, TheLowestPointOfOddRecordsAndDeepStacksIsTheWholeStacks)
{
    std::mt19937 random(58);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxed_branches(2);
    third_entry_skew(skeleton);
    for (int round = 0; round < 200; ++round) {
        std::vector<uq_quaternion> pose = random_pose(random, 6);
        ASSERT_EQ(lowest_by(false, skeleton, pose, SKQ_STYLE_GEOMETRY), lowest_by(true, skeleton, pose, SKQ_STYLE_GEOMETRY))
            << round;
    }
    std::vector<uq_quaternion> pose = random_pose(random, 6);
    const int16_t base = um_top_of_stack_get_f();
    for (int16_t depth : {int16_t(UM_STACK_LEVELS - 4), int16_t(UM_STACK_LEVELS - 2), int16_t(UM_STACK_LEVELS - 1)}) {
        // A walk off the top leaves the stack where its failed pushes put it; each search
        // starts from the same depth.
        lowest_point found[2];
        for (bool whole_stack : {false, true}) {
            um_top_of_stack_set(base);
            while (um_top_of_stack_get_f() < depth) um_push();
            found[whole_stack] = lowest_by(whole_stack, skeleton, pose, SKQ_STYLE_GEOMETRY);
        }
        EXPECT_EQ(found[0], found[1]) << depth;
        um_top_of_stack_set(base);
    }
    em_error_reset();
}

// Poses searched side by side each get the lowest point the search gives that pose
// alone, in every batch size, for boxes of every size and of every point count, and for
// an entry whose corners are no box; the matrix stack is left where it was.
TEST_F(QuickDraw, PosesSearchedSideBySideGetTheLowestPointEachGetsAlone)
{
    std::mt19937 random(59);
    // Scale 0: boxes of 8 to 21 points.
    for (int16_t scale : {0, 1, 4, 12}) {
        SCOPED_TRACE(scale);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = scale == 0 ? boxed_branches(1, true) : boxed_branches(scale);
        if (scale == 4) third_entry_skew(skeleton);
        for (int round = 0; round < 160; ++round) {
            const int32_t count = 1 + round % SKQ_FLOOR_LANES;
            std::vector<std::vector<uq_quaternion>> poses;
            uq_quaternion* lanes[SKQ_FLOOR_LANES] = {};
            for (int32_t l = 0; l < count; ++l) poses.push_back(random_pose(random, 6));
            for (int32_t l = 0; l < count; ++l) lanes[l] = poses[size_t(l)].data();
            for (int16_t style : {SKQ_STYLE_GEOMETRY, SKQ_STYLE_OUTLINE}) {
                const int16_t level = um_top_of_stack_get_f();
                int16_t lowest[SKQ_FLOOR_LANES];
                std::fill(std::begin(lowest), std::end(lowest), int16_t(-7777));
                ASSERT_TRUE(skq_skeleton_pin_to_floor_y_lanes_get_f(skeleton, lanes, count, style, lowest));
                EXPECT_EQ(um_top_of_stack_get_f(), level);
                for (int32_t l = 0; l < count; ++l)
                    ASSERT_EQ(lowest[l], lowest_by(false, skeleton, poses[size_t(l)], style).y)
                        << "round " << round << " lane " << l << " style " << style;
                for (int32_t l = count; l < SKQ_FLOOR_LANES; ++l) EXPECT_EQ(lowest[l], -7777);
            }
        }
    }
}

// Where the search alone would answer without searching or go through the whole stack,
// the side-by-side search declines and writes nothing, so the caller asks pose by pose.
TEST_F(QuickDraw, TheSideBySideSearchDeclinesWhatItCannotTakeAsAWhole)
{
    std::mt19937 random(60);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = boxed_branches(1);
    std::vector<uq_quaternion> pose = random_pose(random, 6);
    uq_quaternion* lanes[SKQ_FLOOR_LANES + 1];
    std::fill(std::begin(lanes), std::end(lanes), pose.data());
    struct {
        const char* what;
        int32_t count;
        int16_t style;
        int16_t depth;  // the stack level the caller stands at, -1 for where it is
        bool null_pose;
    } cases[] = {
        {"no poses", 0, SKQ_STYLE_GEOMETRY, -1, false},
        {"more poses than lanes", SKQ_FLOOR_LANES + 1, SKQ_STYLE_GEOMETRY, -1, false},
        {"sticks have no point source", 2, SKQ_STYLE_STICKS, -1, false},
        {"pivots have no point source", 2, SKQ_STYLE_PIVOTS, -1, false},
        {"a missing pose", 3, SKQ_STYLE_GEOMETRY, -1, true},
        {"a walk that would run off the stack", 2, SKQ_STYLE_GEOMETRY, int16_t(UM_STACK_LEVELS - 2), false},
        {"a stack already full", 2, SKQ_STYLE_GEOMETRY, int16_t(UM_STACK_LEVELS - 1), false},
    };
    const int16_t base = um_top_of_stack_get_f();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        um_top_of_stack_set(base);
        if (c.depth >= 0)
            while (um_top_of_stack_get_f() < c.depth) um_push();
        const int16_t level = um_top_of_stack_get_f();
        uq_quaternion* given[SKQ_FLOOR_LANES + 1];
        std::copy(std::begin(lanes), std::end(lanes), given);
        if (c.null_pose) given[1] = nullptr;
        int16_t lowest[SKQ_FLOOR_LANES + 1];
        std::fill(std::begin(lowest), std::end(lowest), int16_t(-7777));
        EXPECT_FALSE(skq_skeleton_pin_to_floor_y_lanes_get_f(skeleton, given, c.count, c.style, lowest));
        for (int16_t y : lowest) EXPECT_EQ(y, -7777);
        EXPECT_EQ(um_top_of_stack_get_f(), level);
        EXPECT_FALSE(em_error_occurred_f());
    }
    um_top_of_stack_set(base);
    em_error_reset();
}

TEST_F(QuickDraw, StylesFallBackToWhatTheRootObjectHas)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    // Boxes with unit points but no contours or outline: 16 -> 4 -> 1, options kept.
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(skeleton, 0x110), 0x101);
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(skeleton, 4), 1);
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(skeleton, 8), 8);
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(skeleton, 32), 32);
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(skeleton, 64), 2);
    // A root without a part object and no cache points: nothing.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = dn_test::chain_skeleton(2);
    EXPECT_EQ(skd_skeleton_drawing_style_available_f(bare, 16), -1);
    const int16_t quick[7][2] = {{1, 4}, {2, 1}, {4, 3}, {8, 0}, {16, 2}, {32, 5}, {3, -1}};
    for (const auto& q : quick) EXPECT_EQ(skd_drawing_style_to_drawing_quick_style_f(q[0]), q[1]) << q[0];
}

TEST_F(QuickDraw, ScreenHeightDistanceAndBodyScaleStayInRange)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    const float d = sk_skeleton_default_height_get_f(skeleton);
    ASSERT_GT(d, 0.0f);
    // u 16384 / (f 100 (h/d)) / (16384/16000): at h = d, 100 pixels give 16000 / 100 x 100.
    EXPECT_EQ(skd_skeleton_screen_height_to_origin_z_get_f(skeleton, 100, d), 16000);
    EXPECT_EQ(skd_skeleton_screen_height_to_origin_z_get_f(skeleton, 1, d), 160);
    EXPECT_EQ(skd_skeleton_screen_height_to_origin_z_get_f(skeleton, 0, d), 1);
    EXPECT_EQ(skd_skeleton_screen_height_to_origin_z_get_f(skeleton, 1, d * 1000.0f), 1);
    EXPECT_EQ(skd_skeleton_screen_height_to_origin_z_get_f(skeleton, 10, 0.0f), 16000);
    // 16384 x 4 / (100 x 16) = 40.96: 40. A height of 0 or less, or one so large that the
    // divisor would be 0, gives 1.
    EXPECT_EQ(skd_body_scale_get_f(skeleton, d * 16.0f), 40);
    EXPECT_EQ(skd_body_scale_get_f(skeleton, 0.0f), 1);
    EXPECT_EQ(skd_body_scale_get_f(skeleton, -2.0f), 1);
    EXPECT_EQ(skd_body_scale_get_f(skeleton, d * 1.0e6f), 1);
}

// ---- drawing into a window ----

class FigureDrawing : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        dn_hooks_reset();
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        skd_test_reset();
        dr_dancer_draw_test_reset();
    }

    // Draws into a buffer of a 120 x 200 window with the view origin at (60, 180) and
    // copies the buffer to the window.
    template <typename Draw> void draw_in_buffer(Draw draw)
    {
        open_window(120, 200);
        gm_2d_rect_type all{0, 0, 200, 120};
        char** buffer = os_off_screen_allocate(&all);
        ASSERT_NE(buffer, nullptr);
        os_off_screen_drawing_set(buffer);
        gm_3d_view_origin_set(60, 180, 16000);
        um_push();
        um_identity();
        draw();
        um_pop();
        os_off_screen_drawing_clear(buffer);
        os_off_screen_copy(buffer, &all);
        os_off_screen_deallocate(buffer);
    }

    void save_png(const char* name)
    {
        if (const char* dir = std::getenv("TV_TEST_PNG_DIR")) {
            int32_t w = 0, h = 0;
            std::vector<uint32_t> pixels = pl::test_backing_copy(window, &w, &h);
            QImage image(reinterpret_cast<const uchar*>(pixels.data()), w, h, QImage::Format_ARGB32);
            image.save(QString::fromStdString(std::string(dir) + "/" + name));
        }
    }
};

TEST_F(FigureDrawing, StickFigureLandsOnHandWorkedPixels)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    const float d = sk_skeleton_default_height_get_f(skeleton);
    std::vector<uq_quaternion> pose = identity_pose(2);
    gm_2d_rect_type bounds{};
    draw_in_buffer([&] {
        coord3 at{0, 0, 0};
        // Divisor 40 (see above): joint 1's stick runs from 2048 to 6144 units up, rows
        // 180 - 51 = 129 to 180 - 153 = 27; the root's from 0 to 2048, rows 180 to 129.
        skd_skeleton_draw(skeleton, pose.data(), &at, 0, d * 16.0f, SKD_STYLE_STICKS, nullptr, nullptr, &bounds, 0,
                          1, 0, nullptr);
    });
    save_png("stick_figure.png");
    EXPECT_EQ(bounds.top, 27);
    EXPECT_EQ(bounds.bottom, 180);
    EXPECT_EQ(bounds.left, 60);
    EXPECT_EQ(bounds.right, 60);
    for (int y : {28, 60, 128, 129, 130, 179}) EXPECT_NE(pixel(60, y), kWhite) << y;
    for (int y : {20, 26, 182}) EXPECT_EQ(pixel(60, y), kWhite) << y;
    for (int y : {60, 150}) {
        EXPECT_EQ(pixel(59, y), kWhite) << y;
        EXPECT_EQ(pixel(61, y), kWhite) << y;
    }
    const std::vector<std::string> ink = marked(pl::Rect{0, 0, 200, 120});
    EXPECT_GE(ink.size(), size_t(153));
    EXPECT_LE(ink.size(), size_t(155));
}

TEST_F(FigureDrawing, PinnedFigureStandsOnTheFloorWhateverThePose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    const float d = sk_skeleton_default_height_get_f(skeleton);
    std::vector<uq_quaternion> pose = identity_pose(2);
    pose[0] = {8192, {14189, 0, 0}};  // 120 degrees about x: the figure hangs below its root
    gm_2d_rect_type bounds{};
    draw_in_buffer([&] {
        coord3 at{0, 0, 0};
        skd_skeleton_draw(skeleton, pose.data(), &at, 0, d * 16.0f, SKD_STYLE_STICKS | SKD_OPTION_PIN_TO_FLOOR,
                          nullptr, nullptr, &bounds, 0, 1, 0, nullptr);
    });
    // The lowest point (joint 1's stick end, 6144 x cos 120 = -3072 units) is lifted to
    // row 180; the root then stands 3072 / 40 = 76 rows above it. Unpinned, the figure
    // would reach 76 rows below row 180.
    EXPECT_EQ(bounds.bottom, 180);
    EXPECT_NEAR(bounds.top, 180 - 76, 1);
    EXPECT_NE(pixel(60, 179), kWhite);
    EXPECT_EQ(pixel(60, 183), kWhite);
}

TEST_F(FigureDrawing, DancerIsDrawnInItsColourWithItsLetterAndBounds)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    const float d = sk_skeleton_default_height_get_f(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(0, 'A', skeleton);
    ASSERT_NE(dancer, nullptr);
    dr_dancer_height_set(dancer, d * 16.0f);
    const GM_COLOR_TYPE red = {0xFFFF, 0, 0, 0};
    dr_dancer_color_set(dancer, &red);
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
    p.mode = 1;
    p.style = SKD_STYLE_STICKS;
    p.names = 1;
    p.bounds = {-32000, 0, 0, 0};
    draw_in_buffer([&] { dr_dancer_frame_do(dancer, 0, &p, nullptr); });
    save_png("dancer.png");
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(p.style & SKD_OPTION_PIN_TO_FLOOR, SKD_OPTION_PIN_TO_FLOOR);  // a new dancer is pinned
    EXPECT_EQ(p.bounds.top, 27);
    EXPECT_EQ(p.bounds.bottom, 180);
    EXPECT_EQ(pixel(60, 100), 0xFFFF0000u);
    // The letter under the figure: ink below row 180, around column 60.
    int letter = 0;
    for (int y = 181; y < 200; ++y)
        for (int x = 50; x < 70; ++x) letter += pixel(x, y) != kWhite;
    EXPECT_GT(letter, 5);
    dt_data_dispose(dancer);
}

TEST_F(FigureDrawing, PickingWithoutAHitLeavesTheSelectionAloneAndSkipsLockedDancers)
{
    // Picking leaves the number of joints hit; with no part drawing installed nothing is
    // hit, and the selection stays empty.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(0, 'A', skeleton);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
    p.mode = 2;
    p.style = SKD_STYLE_STICKS;
    p.hit_point = {100, 60};
    open_window(120, 200);
    dr_dancer_frame_do(dancer, 4, &p, selection);
    EXPECT_EQ(p.hilite, 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 0);
    // A locked dancer is not picked at all.
    dr_dancer_lock_set(dancer, 1);
    p.hilite = 9;
    dr_dancer_frame_do(dancer, 4, &p, selection);
    EXPECT_EQ(p.hilite, 9);
    dn_dance_selection_dispose(selection);
    dt_data_dispose(dancer);
}

// The stick of a joint as the part drawing hit-tests it: the point within 3 pixels of
// the projected line.
unsigned char stick_hit(DT_DATA_HEADER_TYPE_STRUCT**, gm_3d_point_type* points, SKD_PARAMS_TYPE_STRUCT* p)
{
    gm_2d_point_type ends[2];
    gm_3d_to_2d_project(ends, points, 2);
    return gm_2d_point_on_line_f(&ends[0], &ends[1], &p->hit_point, 3);
}

TEST_F(FigureDrawing, PickingTwoFiguresAtTheSameLevelSelectsBothThenAHigherOneReplacesThem)
{
    skd_part_draw_functions.sticks = stick_hit;
    open_window(120, 200);
    gm_3d_view_origin_set(60, 180, 16000);
    um_push();
    um_identity();
    DT_DATA_HEADER_TYPE_STRUCT** dancers[3];
    for (int i = 0; i < 3; ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = two_sticks();
        dancers[i] = dr_dancer_create_f(i, char('A' + i), skeleton);
        ASSERT_NE(dancers[i], nullptr);
        dr_dancer_height_set(dancers[i], sk_skeleton_default_height_get_f(skeleton) * 16.0f);
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT p{};
    p.mode = 2;
    p.style = SKD_STYLE_STICKS;
    // Row 100 lies on joint 1's stick only (rows 27 to 129): level 1 for A and B.
    p.hit_point = {100, 60};
    dr_dancer_frame_do(dancers[0], 4, &p, selection);
    EXPECT_EQ(p.hilite, 1);
    dr_dancer_frame_do(dancers[1], 4, &p, selection);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 2);
    EXPECT_TRUE(dn_dance_selection_get_f(selection, 0, nullptr, nullptr));
    int32_t start = 0, end = 0;
    EXPECT_TRUE(dn_dance_selection_get_f(selection, 1, &start, &end));
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 5);
    // Row 129 is where both sticks meet: level 2 replaces the selection with C.
    p.hit_point = {129, 60};
    dr_dancer_frame_do(dancers[2], 4, &p, selection);
    EXPECT_EQ(p.hilite, 2);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 1);
    EXPECT_TRUE(dn_dance_selection_get_f(selection, 2, nullptr, nullptr));
    EXPECT_EQ(dr_dancer_highest_select_level_get_f(), 2);
    // A point off every stick hits nothing and changes nothing.
    p.hit_point = {100, 90};
    dr_dancer_frame_do(dancers[0], 4, &p, selection);
    EXPECT_EQ(p.hilite, 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(selection), 1);
    um_pop();
    dn_dance_selection_dispose(selection);
    for (auto* d : dancers) dt_data_dispose(d);
}

} // namespace
