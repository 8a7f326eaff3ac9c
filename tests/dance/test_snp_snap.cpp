// Snapping: settings storage and their defaults, the planted snap keeping a joint's point
// in place, range snaps with and without settings, adjust following per axis, the
// keyframes-only rule, attached snaps without an anchor, automatic snapping, the
// options that re-snap, and one undo restoring every dancer.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "de_dance_edit.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "snp_snap.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Builds a rotation about z in fixed point, where 16384 stands for 1.0. The angle is halved
// because a quaternion holds the half angle, hence 360 instead of 180 in the divisor. For 40
// degrees the half angle is 20, so w is 0.9397 * 16384, rounded to 15396, and z is 0.3420 * 16384,
// rounded to 5604.
UQ_QUATERNION about_z(double degrees)
{
    const double half = degrees * M_PI / 360.0;
    return UQ_QUATERNION{int16_t(std::lround(std::cos(half) * 16384)), {0, 0, int16_t(std::lround(std::sin(half) * 16384))}};
}

// Each test gets a new dance and an empty selection. Dancers stay in the dance until the test
// ends, so tests that call add_dancer inside a loop work on a new dancer per case, beside the
// earlier ones.
class Snap : public DanceTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first. The undo state and the edit hooks are global, so they are
        // cleared before the dance exists and nothing carries over from an earlier test.
        DanceTest::SetUp();
        dtu_test_reset();
        de_hooks = {};
        snp_snap_types_register();
        doc_ = new_dance();
        selection_ = dn_dance_selection_create_f();
        ASSERT_NE(selection_, nullptr);
    }
    void TearDown() override
    {
        // The reverse of SetUp: what this class made goes first and the base fixture last. The
        // error state is cleared as well, so an error raised in one test is not seen by the next.
        dn_dance_selection_dispose(selection_);
        dtu_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }
    // A dancer on a three-joint chain standing upright at frame 0 (keys everywhere at 0).
    DT_DATA_HEADER_TYPE_STRUCT** add_dancer()
    {
        DT_DATA_HEADER_TYPE_STRUCT** d = dn_dancer_add_f(doc_, chain_skeleton(3));
        // EXPECT is used here because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        EXPECT_NE(d, nullptr);
        put_angles(d, 0, {about_z(0), about_z(0), about_z(0)});
        put_location(d, 0, 0.0f, 0.0f);
        put_height(d, 0, 0.0f);
        put_turn(d, 0, 0);
        return d;
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t index) { return dn_dancer_hndl_indexed_get_f(doc_, index); }
    // The insert call returns an error code, so false means success. The dancer is given by index
    // and translated to its id, which is what the selection stores.
    void select(int32_t index, int32_t start, int32_t end)
    {
        ASSERT_FALSE(dn_dance_selection_insert_e(selection_, dt_data_id_get_f(dancer(index)), start, end));
    }
    // Starts from the defaults, which snap and follow x and z and name no anchor, so the joint is
    // held to its own earlier place rather than to another dancer. The offset puts the snapped
    // point 0.05 along y from the joint.
    SNP_SNAP_INFO_TYPE_STRUCT planted(int16_t joint)
    {
        SNP_SNAP_INFO_TYPE_STRUCT s;
        snp_snap_info_initialize(&s);
        s.joint_id = joint;
        s.offset = {0.0f, 0.05f, 0.0f};
        return s;
    }
    // Gives the position of a point attached to a joint, without the floor lift. Tests that
    // compare heights must add drf_dancer_frame_floor_y_get_f themselves; x and z can be compared
    // directly.
    coord3 world(DT_DATA_HEADER_TYPE_STRUCT** d, int32_t frame, int16_t joint, coord3 point)
    {
        coord3 out{0, 0, 0};
        drf_dancer_frame_joint_position_get(d, float(frame), joint, &point, &out);
        return out;
    }
    // One image per dancer, in index order, so two calls can be compared to show that no dancer in
    // the dance changed, including those not selected.
    std::vector<std::string> images()
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < dn_dancer_count_get_f(doc_); ++i) out.push_back(live_image(dancer(i)));
        return out;
    }
    int32_t next_stamp() { return dc_document_command_stamp_next_get_f(doc_); }
    int32_t doc_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_ = nullptr;
};

TEST_F(Snap, InitializeDefinesEveryByteAndTheStoredRecordReadsBack)
{
    SNP_SNAP_INFO_TYPE_STRUCT s;
    // The fill makes a flag that initialize skips read as 170 instead of a zero that was there by
    // chance.
    std::memset(&s, 0xAA, sizeof s);
    snp_snap_info_initialize(&s);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s);
    // x and z snapped and followed, nothing else on; no joint, no anchor.
    const unsigned char flags[12] = {1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0};
    // The flags are compared as raw bytes, so this also fixes their order and their place in the
    // first twelve bytes of the record.
    EXPECT_EQ(std::memcmp(bytes, flags, 12), 0);
    EXPECT_EQ(s.joint_id, -1);
    // The unary plus makes a temporary value. EXPECT_EQ takes its arguments by reference, and this
    // way the reference binds to the temporary and not to the field inside the record.
    EXPECT_EQ(+s.anchor_figure_id, -1);
    EXPECT_EQ(s.anchor_joint_id, -1);
    EXPECT_EQ(+s.orientation.w, 1.0f);
    EXPECT_EQ(+s.position_on_joint_axis, 0.0f);

    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    SNP_SNAP_INFO_TYPE_STRUCT read;
    EXPECT_FALSE(snp_snap_info_get_f(d, 4, &read));
    EXPECT_EQ(snp_snap_figure_next_get_f(d, 0, &read), -1);  // no 'SNap' array yet
    s.joint_id = 2;
    ASSERT_TRUE(snp_snap_info_set_f(d, 4, &s, 0));
    ASSERT_TRUE(snp_snap_info_get_f(d, 4, &read));
    EXPECT_EQ(std::memcmp(&read, &s, sizeof s), 0);
    EXPECT_EQ(snp_snap_figure_next_get_f(d, 0, &read), 4);
    // The search for a previous frame excludes the starting frame: from 4 it finds nothing
    // although 4 has settings, while from 9 it finds 4.
    EXPECT_EQ(snp_snap_figure_previous_get_f(d, 4, &read), -1);
    EXPECT_EQ(snp_snap_figure_previous_get_f(d, 9, &read), 4);
}

TEST_F(Snap, ZeroLengthSelectionCountsAsOneFrame)
{
    add_dancer();
    add_dancer();
    // Start and end are both 7, which as a half-open range would be empty. The getter widens it to
    // 7 up to 8, so the dancer still has one frame to snap. Dancer 0 is not selected and must give
    // false.
    select(1, 7, 7);
    int32_t from = -1, to = -1;
    EXPECT_FALSE(snp_snap_figure_selection_get_f(selection_, dancer(0), &from, &to));
    ASSERT_TRUE(snp_snap_figure_selection_get_f(selection_, dancer(1), &from, &to));
    EXPECT_EQ(from, 7);
    EXPECT_EQ(to, 8);
}

TEST_F(Snap, PlantedSnapKeepsTheJointPointWhereItWasAtThePreviousKey)
{
    struct Case {
        const char* name;
        bool pinned;
    };
    for (const Case& c : {Case{"free", false}, Case{"pinned", true}}) {
        SCOPED_TRACE(c.name);
        DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
        dr_dancer_pin_to_floor_set(d, c.pinned);
        // At frame 10 the chain leans 40 degrees and has walked 0.3 along x.
        put_angles(d, 10, {about_z(40), about_z(0), about_z(0)});
        put_location(d, 10, 0.3f, 0.1f);
        SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
        ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
        // Frame 0 is the key before frame 10, so it sets the target. It is measured before the
        // snap runs, together with the floor lift of that frame.
        const coord3 before = world(d, 0, 2, s.offset);
        const float lift0 = drf_dancer_frame_floor_y_get_f(d, 0);
        // The end frame is exclusive, so 10 to 11 snaps frame 10 alone.
        ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 10, 11, next_stamp()));
        const coord3 after = world(d, 10, 2, s.offset);
        EXPECT_NEAR(after.x, before.x, 1e-4);
        EXPECT_NEAR(after.z, before.z, 1e-4);
        // Height is not snapped by default: the stored height stays.
        EXPECT_NEAR(drf_dancer_frame_value_get_f(d, 10, DRF_CHANNEL_HEIGHT), 0.0f, 1e-6);
        // With the height snapped too, the point keeps its world height, lift included.
        s.snap_location_y = 1;
        ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
        // The second snap starts from a frame whose x and z are already in place, so the height is
        // what remains to be corrected.
        ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 10, 11, next_stamp()));
        const coord3 high = world(d, 10, 2, s.offset);
        // The lift is read separately at each frame because it can differ between the two poses.
        // The sum of point height and lift is what must match.
        EXPECT_NEAR(high.y + drf_dancer_frame_floor_y_get_f(d, 10), before.y + lift0, 1e-4);
        EXPECT_EQ(dt_data_field_hndl_get_f(d, SNP_DATA_KIND_POSITIONS), nullptr);
    }
}

TEST_F(Snap, PlantedSnapAtFrameZeroOrWithoutEarlierKeyUsesFrameZero)
{
    // This dancer is made without add_dancer on purpose: it has no keys at frame 0, so the keys at
    // frame 5 are its first.
    DT_DATA_HEADER_TYPE_STRUCT** d = dn_dancer_add_f(doc_, chain_skeleton(3));
    put_angles(d, 5, {about_z(30), about_z(0), about_z(0)});
    put_location(d, 5, 1.0f, 2.0f);
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    ASSERT_TRUE(snp_snap_info_set_f(d, 0, &s, 0));
    ASSERT_TRUE(snp_snap_info_set_f(d, 5, &s, 0));
    const std::string untouched = live_image(d);
    // At frame 0 the target is the point's own place, so the displacement is zero. The image must
    // stay identical, which also means that no new key is written.
    ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 0, 1, next_stamp()));
    EXPECT_EQ(live_image(d), untouched);
    // Frame 5 has no key before it: its point goes where it is at frame 0.
    const coord3 at0 = world(d, 0, 2, s.offset);
    ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 5, 6, next_stamp()));
    const coord3 at5 = world(d, 5, 2, s.offset);
    EXPECT_NEAR(at5.x, at0.x, 1e-4);
    EXPECT_NEAR(at5.z, at0.z, 1e-4);
}

TEST_F(Snap, RangeWithoutSettingsChangesNothing)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_location(d, 10, 1.0f, 1.0f);
    const std::string before = live_image(d);
    // The range covers the keys at 0 and 10, yet no frame in it has snap settings. Besides leaving
    // the keys alone, the call must not create the positions array.
    ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 0, 20, next_stamp()));
    EXPECT_EQ(live_image(d), before);
    EXPECT_EQ(dt_data_field_hndl_get_f(d, SNP_DATA_KIND_POSITIONS), nullptr);
}

TEST_F(Snap, KeysAfterTheRangeFollowTheLastDisplacementOnFollowedAxesOnly)
{
    struct Case {
        uint8_t follow_x, follow_z;
        bool moved;
    };
    // The first four cases try each pairing of the follow flags with a real displacement. The last
    // keeps the pose upright, so the displacement is zero and the later key must stay even with
    // both flags on.
    const Case cases[] = {{1, 1, true}, {1, 0, true}, {0, 1, true}, {0, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.follow_x) << int(c.follow_z) << c.moved);
        DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
        put_angles(d, 10, {about_z(c.moved ? 40 : 0), about_z(0), about_z(0)});
        put_location(d, 10, 0.0f, 0.0f);
        put_location(d, 20, 1.0f, 1.0f);
        SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
        s.adjust_following_location_x = c.follow_x;
        s.adjust_following_location_z = c.follow_z;
        ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
        ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 10, 11, next_stamp()));
        const auto at10 = location_at(d, 10);
        const auto at20 = location_at(d, 20);
        if (!c.moved) {
            EXPECT_NEAR(at10[0], 0.0f, 1e-6);
            EXPECT_FLOAT_EQ(at20[0], 1.0f);
            EXPECT_FLOAT_EQ(at20[1], 1.0f);
            continue;
        }
        // Leaning about z swings the chain's top sideways: x moved, z did not.
        EXPECT_GT(std::fabs(at10[0]), 0.05f);
        // The key at 10 started at 0, so its value after the snap is the displacement itself. The
        // key at 20 started at 1 and therefore ends at 1 plus that value on a followed axis, and
        // stays at 1 on the other.
        EXPECT_FLOAT_EQ(at20[0], c.follow_x ? 1.0f + at10[0] : 1.0f);
        EXPECT_FLOAT_EQ(at20[1], c.follow_z ? 1.0f + at10[1] : 1.0f);
    }
}

TEST_F(Snap, SkippedFramesCarryTheRunningDisplacementToTheirKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_angles(d, 10, {about_z(40), about_z(0), about_z(0)});
    put_location(d, 10, 0.0f, 0.0f);
    put_location(d, 12, 0.5f, 0.0f);  // a location key inside the range, no settings
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
    SNP_SNAP_INFO_TYPE_STRUCT none = s;
    none.joint_id = -1;  // treated like no settings
    ASSERT_TRUE(snp_snap_info_set_f(d, 11, &none, 0));
    // Of the three frames in range only 10 is really snapped: 11 has settings without a joint and
    // 12 has none. The displacement from 10 must pass over both and still reach the location key
    // at 12.
    ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 10, 13, next_stamp()));
    const float dx = location_at(d, 10)[0];
    ASSERT_GT(std::fabs(dx), 0.05f);
    EXPECT_FLOAT_EQ(location_at(d, 12)[0], 0.5f + dx);
}

TEST_F(Snap, KeyframesOnlyStoresAtTheEndsAndKeysAndClearsTheRest)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_angles(d, 3, {about_z(0), about_z(0), about_z(0)});
    put_angles(d, 6, {about_z(0), about_z(0), about_z(0)});
    // Every frame from 0 to 9 gets a location key, while angle keys exist only at 0, 3 and 6. The
    // result shows that a location key alone does not make a frame count as a key frame.
    for (int32_t f = 0; f < 10; ++f) put_location(d, f, float(f), 0.0f);
    // Older settings on frames that are not key frames, there to show that they are cleared and
    // not merely left without an update.
    for (int32_t f : {2, 5}) {
        SNP_SNAP_INFO_TYPE_STRUCT old = planted(1);
        ASSERT_TRUE(snp_snap_info_set_f(d, f, &old, 0));
    }
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    s.keyframes_only = 1;
    ASSERT_TRUE(snp_snap_figure_snap_keys_set_f(d, 0, 10, &s, next_stamp()));
    // The range 0 to 10 ends at frame 9, which is stored as an end although it has no angle key.
    // Frames 3 and 6 are stored for their angle keys, and the location keys of the other frames
    // are removed along with their settings.
    EXPECT_EQ(live_ids(d, SNP_DATA_KIND_SNAP), (std::vector<int32_t>{0, 3, 6, 9}));
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0, 3, 6, 9}));
}

TEST_F(Snap, AttachedSnapWithoutItsAnchorLeavesTheFrame)
{
    add_dancer();
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_location(d, 4, 2.0f, 3.0f);
    struct Case {
        const char* name;
        int32_t anchor;
        int16_t joint;
    };
    // No dancer has id 7 in this dance, and joint 40 lies beyond the three-joint chain. Either way
    // the snap reports success, raises no error and leaves the frame as it was.
    for (const Case& c : {Case{"gone", 7, 1}, Case{"bad joint", 0, 40}}) {
        SCOPED_TRACE(c.name);
        SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
        s.anchor_figure_id = c.anchor;
        s.anchor_joint_id = c.joint;
        // Turning is switched on too, so a snap that gave up on the location but still turned the
        // dancer would show in the image.
        s.snap_rotate_y = 1;
        ASSERT_TRUE(snp_snap_info_set_f(d, 4, &s, 0));
        const std::string before = live_image(d);
        ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 4, 5, next_stamp()));
        EXPECT_EQ(live_image(d), before);
        EXPECT_FALSE(em_error_occurred_f());
    }
}

TEST_F(Snap, AttachedSnapPutsThePointOnTheAnchorsPoint)
{
    DT_DATA_HEADER_TYPE_STRUCT** anchor = add_dancer();
    put_location(anchor, 0, 1.5f, -2.0f);
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    s.anchor_figure_id = dt_data_id_get_f(anchor);
    s.anchor_joint_id = 1;
    // The anchor stands unrotated, so its offset adds straight to its location: z becomes -2.0 +
    // 0.2 = -1.8, and x stays 1.5.
    s.anchor_offset = {0.0f, 0.0f, 0.2f};
    ASSERT_TRUE(snp_snap_info_set_f(d, 0, &s, 0));
    ASSERT_TRUE(snp_snap_figure_snap_e(doc_, d, 0, 1, next_stamp()));
    const coord3 mine = world(d, 0, 2, s.offset);
    const coord3 theirs = world(anchor, 0, 1, s.anchor_offset);
    EXPECT_NEAR(mine.x, theirs.x, 1e-5);  // hand-worked: 1.5
    EXPECT_NEAR(mine.z, theirs.z, 1e-5);  // -2.0 + 0.2
    EXPECT_NEAR(mine.x, 1.5f, 1e-5);
    EXPECT_NEAR(mine.z, -1.8f, 1e-5);
}

TEST_F(Snap, AutomaticSnapWithKeyframesOnlyAndNoKeysStoresNothing)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    SNP_SNAP_INFO_TYPE_STRUCT given = planted(-1);
    given.keyframes_only = 1;
    // The dancer's only keys are at frame 0, outside 5 to 9. Unlike
    // snp_snap_figure_snap_keys_set_f, this call does not store settings at the ends of the range
    // when there are no key frames.
    ASSERT_TRUE(snp_snap_figure_automatic_snap_keys_set_f(d, 5, 9, next_stamp(), &given));
    EXPECT_TRUE(live_ids(d, SNP_DATA_KIND_SNAP).empty());
}

TEST_F(Snap, AutomaticSnapStoresKeyframesOnlyZero)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    SNP_SNAP_INFO_TYPE_STRUCT given = planted(-1);
    given.adjust_following_location_y = 1;
    // All three frames get settings although only frame 0 has keys, because keyframes_only is 0.
    // The record is not a plain copy of the one given: automatic is set to 1 and following in
    // height is turned off.
    ASSERT_TRUE(snp_snap_figure_automatic_snap_keys_set_f(d, 0, 3, next_stamp(), &given));
    EXPECT_EQ(live_ids(d, SNP_DATA_KIND_SNAP), (std::vector<int32_t>{0, 1, 2}));
    SNP_SNAP_INFO_TYPE_STRUCT s;
    ASSERT_TRUE(snp_snap_info_get_f(d, 1, &s));
    EXPECT_EQ(s.keyframes_only, 0);
    EXPECT_EQ(s.automatic, 1);
    EXPECT_EQ(s.adjust_following_location_y, 0);
    // With keyframes_only 0, turning it off again clears nothing: every frame keeps its
    // settings.
    ASSERT_TRUE(snp_snap_figure_keyframes_only_set_f(doc_, d, 0, 3, 0, next_stamp()));
    EXPECT_EQ(live_ids(d, SNP_DATA_KIND_SNAP), (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(Snap, LocationOffRemovesSnapDataAndKeysThenStoresAgain)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    for (int32_t f = 1; f < 4; ++f) {
        put_location(d, f, float(f), 0.0f);
        put_height(d, f, 0.5f);
        SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
        ASSERT_TRUE(snp_snap_info_set_f(d, f, &s, 0));
    }
    // Turning location off drops the location and height keys inside the range; the keys at frame
    // 0 lie outside it and stay. The settings are still found at 1, 2 and 3 afterwards, now with
    // the x and z snaps off.
    ASSERT_TRUE(snp_snap_figure_location_set_f(doc_, d, 1, 4, 0, next_stamp()));
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0}));
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_HEIGHTS), (std::vector<int32_t>{0}));
    EXPECT_EQ(live_ids(d, SNP_DATA_KIND_SNAP), (std::vector<int32_t>{1, 2, 3}));
    SNP_SNAP_INFO_TYPE_STRUCT s;
    ASSERT_TRUE(snp_snap_info_get_f(d, 2, &s));
    EXPECT_EQ(s.snap_location_x, 0);
    EXPECT_EQ(s.snap_location_z, 0);
}

TEST_F(Snap, AdjustFollowingNeverSnapsAndLeavesHeightFlag)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_angles(d, 10, {about_z(40), about_z(0), about_z(0)});
    put_location(d, 10, 0.0f, 0.0f);
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    s.adjust_following_location_y = 1;
    ASSERT_TRUE(snp_snap_info_set_f(d, 10, &s, 0));
    const std::string keys_before = live_image(d);
    ASSERT_TRUE(snp_snap_figure_adjust_following_set_f(doc_, d, 10, 11, 0, next_stamp()));
    SNP_SNAP_INFO_TYPE_STRUCT read;
    ASSERT_TRUE(snp_snap_info_get_f(d, 10, &read));
    EXPECT_EQ(read.adjust_following_location_x, 0);
    EXPECT_EQ(read.adjust_following_location_z, 0);
    EXPECT_EQ(read.adjust_following_location_y, 1);
    // The pose leans 40 degrees at frame 10, so a snap would have moved x away from 0. An
    // unchanged x shows that only the flags were edited.
    EXPECT_FLOAT_EQ(location_at(d, 10)[0], 0.0f);  // not snapped
}

TEST_F(Snap, SameAsNextStopsAtTheRangeEndWhenTheNextKeyIsKeyframesOnly)
{
    for (uint8_t only : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(only));
        DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
        put_location(d, 20, 0.0f, 0.0f);
        SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
        s.keyframes_only = only;
        ASSERT_TRUE(snp_snap_info_set_f(d, 20, &s, 0));
        // The settings come from frame 20, the first snap key after the range. With keyframes_only
        // off they fill 6 to 19, right up to that key; with it on only frame 7, the last one in
        // the range, gets them, which leaves 7 and 20.
        ASSERT_TRUE(snp_snap_figure_same_as_next_set_f(doc_, d, 5, 8, next_stamp()));
        const std::vector<int32_t> ids = live_ids(d, SNP_DATA_KIND_SNAP);
        ASSERT_FALSE(ids.empty());
        // The settings now begin after frame 5 (its own data was cleared) and reach the
        // range end, or the next snap key.
        // With keyframes-only the inner frame 6, no key frame, is left without settings.
        EXPECT_EQ(ids.front(), only ? 7 : 6);
        EXPECT_EQ(ids[ids.size() - 2], only ? 7 : 19);
        EXPECT_EQ(ids.back(), 20);
    }
    DT_DATA_HEADER_TYPE_STRUCT** lone = add_dancer();
    // A dancer without any snap settings has nothing to copy from in either direction, so both
    // calls return false.
    EXPECT_FALSE(snp_snap_figure_same_as_next_set_f(doc_, lone, 5, 8, next_stamp()));
    EXPECT_FALSE(snp_snap_figure_same_as_previous_set_f(doc_, lone, 5, 8, next_stamp()));
}

TEST_F(Snap, PastedSettingsKeepTheirAnchorsBetweenFewerThanTwoDancers)
{
    add_dancer();
    add_dancer();
    add_dancer();
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    s.anchor_figure_id = 0;
    s.anchor_joint_id = 1;
    ASSERT_TRUE(snp_snap_info_set_f(dancer(2), 3, &s, 0));
    DS_DANCE_SELECTION_TYPE_STRUCT** source = dn_dance_selection_create_f();
    // Entries are kept newest first, so inserting 1 and then 0 puts dancer 0 at place 0 and dancer
    // 1 at place 1.
    ASSERT_FALSE(dn_dance_selection_insert_e(source, 1, 0, 5));
    ASSERT_FALSE(dn_dance_selection_insert_e(source, 0, 0, 5));
    select(2, 0, 5);  // one dancer only
    snp_figure_snaps_map_e(doc_, dancer(1), doc_, dancer(2), 0, 5, next_stamp(), source, selection_);
    SNP_SNAP_INFO_TYPE_STRUCT read;
    ASSERT_TRUE(snp_snap_info_get_f(dancer(2), 3, &read));
    EXPECT_EQ(+read.anchor_figure_id, 0);
    // With two on each side the anchor moves to the dancer at the same place.
    select(1, 0, 5);  // destination entries, newest first: 1, 2
    snp_figure_snaps_map_e(doc_, dancer(1), doc_, dancer(2), 0, 5, next_stamp(), source, selection_);
    ASSERT_TRUE(snp_snap_info_get_f(dancer(2), 3, &read));
    // Anchors are matched by place in the two selections. Dancer 0 is at place 0 of the source,
    // and place 0 of the destination is dancer 1, so the anchor changes from 0 to 1.
    EXPECT_EQ(+read.anchor_figure_id, dn_dance_selection_dancer_id_get_f(selection_,
                                                                     dn_dance_selection_index_get_f(source, 0)));
    dn_dance_selection_dispose(source);
}

TEST_F(Snap, OneUndoRestoresEveryDancerAfterASnapEdit)
{
    add_dancer();
    DT_DATA_HEADER_TYPE_STRUCT** d = add_dancer();
    put_angles(d, 10, {about_z(40), about_z(0), about_z(0)});
    put_location(d, 10, 0.0f, 0.0f);
    // This key and the settings at frame 25 lie after the selected range. Following can move later
    // keys, so the undo has to cover more than the selected frames.
    put_location(d, 30, 1.0f, 1.0f);
    for (int32_t f = 0; f < 10; ++f) put_location(d, f, float(f) / 10, 0.0f);
    SNP_SNAP_INFO_TYPE_STRUCT earlier = planted(1);
    ASSERT_TRUE(snp_snap_info_set_f(d, 25, &earlier, 0));
    const std::vector<std::string> before = images();
    select(1, 0, 12);
    ASSERT_TRUE(de_dance_edit_begin_f(doc_));
    // The stamp is read once and shared by both edits below, so that they belong to one command.
    const int32_t stamp = next_stamp();
    SNP_SNAP_INFO_TYPE_STRUCT s = planted(2);
    s.keyframes_only = 1;
    s.snap_location_y = 1;
    // The undo setup has to run inside the open edit and before the first change, while the old
    // keys and settings are still there to be saved. It is given the same settings that are
    // applied next.
    ASSERT_TRUE(snp_snap_undo_setup_f(doc_, selection_, &s));
    ASSERT_TRUE(snp_snap_figure_snap_keys_set_f(d, 0, 12, &s, stamp));
    ASSERT_TRUE(snp_snap_animation_snap_e(doc_, selection_, stamp));
    de_dance_edit_undo_data_set(doc_, selection_, nullptr);
    ASSERT_TRUE(de_dance_edit_end_f(doc_, 240));
    em_error_reset();
    // Makes sure that the edit changed something; otherwise the comparison after the undo would
    // pass without proving anything.
    ASSERT_NE(images(), before);
    // The undo call returns an error code, so false means that it succeeded. A single call has to
    // bring back the stored settings, the removed keys and the moved keys together.
    ASSERT_FALSE(de_dance_edit_undo(doc_));
    EXPECT_EQ(images(), before);
}

} // namespace
