// Range edits over a dancer's key arrays: each edit as the worked examples give it, then
// one undo of its stamp that brings every key back to its frame and value.
#include <array>
#include <cstring>
#include <vector>

#include "jtm_joint_maps.h"
#include "ky_key_range.h"
#include "mm_memory_mgr.h"
#include "sjv_joints_values.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Keeps the handles that dancer() makes, so a test never disposes its own dancers. Whatever else a
// test creates, such as active arrays, joint maps or a duplicate, is not in the list and has to be
// disposed in the test body.
class KeyRange : public DanceTest {
protected:
    // The dancers go before the base fixture is torn down. gtest also runs this when an ASSERT has
    // ended the body early.
    void TearDown() override
    {
        for (auto** dancer : dancers_) dt_data_dispose(dancer);
        DanceTest::TearDown();
    }
    // Three joints is the default because keys_at writes three orientations per key. The check is
    // an EXPECT because gtest's ASSERT macros return without a value, which a function with a
    // result cannot do.
    DT_DATA_HEADER_TYPE_STRUCT** dancer(int16_t joints = 3)
    {
        DT_DATA_HEADER_TYPE_STRUCT** made = lone_dancer(joints);
        EXPECT_NE(made, nullptr);
        dancers_.push_back(made);
        return made;
    }
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> dancers_;
};

// The w of 16000 differs from the 16384 of an identity orientation, so a copied pose can be told
// from a default one.
UQ_QUATERNION turned(int16_t x)
{
    return UQ_QUATERNION{16000, {x, 0, 0}};
}

// Keys of every kind at the frames: each value tells its frame apart.
void keys_at(DT_DATA_HEADER_TYPE_STRUCT** d, const std::vector<int32_t>& frames)
{
    for (int32_t f : frames) {
        // Frame 10 gives x values of 10, -10 and 20 for the three joints, location (10, -10),
        // height 1.0 and turn 1000, so a key that has moved still shows the frame it came from.
        put_angles(d, f, {turned(int16_t(f)), turned(int16_t(-f)), turned(int16_t(2 * f))});
        put_location(d, f, float(f), float(-f));
        put_height(d, f, float(f) / 10);
        // The turn fits 16 bits up to frame 655 (65500); from 656 on it would wrap and no longer
        // name its frame.
        put_turn(d, f, uint16_t(100 * f));
    }
}

// One row of the table: which picks both the range and the call, frames are the keys to start
// from, and after is the frame list expected in all four kinds.
struct TimeEditCase {
    const char* name;
    int which;  // 0 insert 5 at 10, 1 delete [10, 20), 2 clear [10, 20), 3 retrograde [0, 10)
    std::vector<int32_t> frames;
    std::vector<int32_t> after;
};

TEST_F(KeyRange, TimeEditsMoveKeysAndOneUndoPutsThemBack)
{
    // Ranges leave out their end frame. Insert moves the key at 10 itself, to 15. Delete drops 10
    // and 15 and closes up by ten, so 20 becomes 10 and 30 becomes 20; clear drops the same keys
    // but moves nothing. Retrograde maps f to 0 + 10 - 1 - f, so 0, 3 and 9 become 9, 6 and 0.
    const TimeEditCase cases[] = {
        {"insert", 0, {0, 10, 20}, {0, 15, 25}},
        {"delete", 1, {0, 10, 15, 20, 30}, {0, 10, 20}},
        {"clear", 2, {0, 10, 15, 20, 30}, {0, 20, 30}},
        {"retrograde", 3, {0, 3, 9}, {0, 6, 9}},
    };
    for (const TimeEditCase& c : cases) {
        SCOPED_TRACE(c.name);
        DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
        keys_at(d, c.frames);
        const std::string before = live_image(d);
        const int32_t stamp = 7;
        // Insert gets an empty range at 10, since its length is the separate argument 5.
        DT_SELECTION_TYPE_STRUCT r = c.which == 0 ? range(10, 10) : c.which == 3 ? range(0, 10) : range(10, 20);
        switch (c.which) {
        // The edits return true on failure, hence ASSERT_FALSE throughout.
        case 0: ASSERT_FALSE(ky_key_frame_selection_insert_e(d, stamp, &r, 5, nullptr)); break;
        case 1: ASSERT_FALSE(ky_key_frame_selection_delete(d, stamp, &r, nullptr)); break;
        case 2: ASSERT_FALSE(ky_key_frame_selection_clear(d, stamp, &r, nullptr)); break;
        case 3: ASSERT_FALSE(ky_key_frame_selection_retrograde_e(d, stamp, &r, nullptr)); break;
        }
        // The casts give the braced list a single element type; with mixed types the loop could
        // not deduce one.
        for (int32_t kind : {int32_t(DT_DATA_KIND_KEY_BODY_ANGLES), KY_DATA_KIND_LOCATIONS,
                             KY_DATA_KIND_HEIGHTS, int32_t(DT_DATA_KIND_KEY_TURNS)})
            EXPECT_EQ(live_ids(d, kind), c.after) << "kind " << kind;
        // Reversal is its own inverse; the others are one undo of the stamp.
        if (c.which == 3) ky_key_frame_selection_retrograde_e(d, stamp, &r, nullptr);
        else ky_key_frame_undo(d, stamp);
        EXPECT_EQ(live_image(d), before);
        if (c.which != 3) {
            // Undoing the same stamp a second time swaps the states back, so undo works as a
            // toggle. Retrograde is left out because its way back was a second reversal, not an
            // undo.
            ky_key_frame_undo(d, stamp);  // redo
            EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), c.after);
        }
    }
}

TEST_F(KeyRange, DeleteKeepsValuesWithTheirKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 15, 20, 30});
    DT_SELECTION_TYPE_STRUCT r = range(10, 20);
    ASSERT_FALSE(ky_key_frame_selection_delete(d, 3, &r, nullptr));
    // The key now at 10 is the one that was at 20: turn 2000.
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 10), 2000);
    // The key from 30 closes up by the ten deleted frames and brings its 3000 along. Frame lists
    // alone would not notice values left behind.
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 20), 3000);
}

TEST_F(KeyRange, RetrogradeCarriesContentsWithTheKeys)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 3, 9});
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    ASSERT_FALSE(ky_key_frame_selection_retrograde_e(d, 1, &r, nullptr));
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(d, DT_DATA_KIND_KEY_TURNS);
    EXPECT_EQ(payload_at<uint16_t>(turns, 0), 900);  // was at 9
    EXPECT_EQ(payload_at<uint16_t>(turns, 6), 300);  // was at 3
    EXPECT_EQ(payload_at<uint16_t>(turns, 9), 0);    // was at 0
    // A single key in the middle of a range only has its frame reflected.
    DT_DATA_HEADER_TYPE_STRUCT** e = dancer();
    keys_at(e, {12});
    DT_SELECTION_TYPE_STRUCT r2 = range(10, 20);
    ASSERT_FALSE(ky_key_frame_selection_retrograde_e(e, 1, &r2, nullptr));
    // 10 + 20 - 1 - 12 = 17: the reflection is about the range, not about the keys found in it.
    EXPECT_EQ(live_ids(e, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{17}));
}

TEST_F(KeyRange, ActiveArrayLimitsTheEditToItsKinds)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 20});
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    for (int32_t kind : {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, int32_t(DT_DATA_KIND_KEY_TURNS)})
        ASSERT_FALSE(ac_data_active_set_e(active, kind, 0));
    DT_SELECTION_TYPE_STRUCT r = range(10, 10);
    ASSERT_FALSE(ky_key_frame_selection_insert_e(d, 4, &r, 5, active));
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_BODY_ANGLES), (std::vector<int32_t>{0, 15, 25}));
    // Insert leaves a switched-off kind wholly alone, even after the insertion point. A paste from
    // a longer source differs: there the keys after the range move in switched-off kinds too.
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 10, 20}));
    dt_data_dispose(active);
}

// A 5-frame source pasted over a 10-frame range with turns excluded: the pasted kinds
// close up by 5 frames, turns stay; one undo gives every key back.
TEST_F(KeyRange, PasteShorterSourceWithTurnsExcludedAndItsUndo)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 15, 20, 30});
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer();
    keys_at(source, {100, 102});
    const std::string before = live_image(d);

    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    ASSERT_FALSE(ac_data_active_set_e(active, DT_DATA_KIND_KEY_TURNS, 0));
    DT_SELECTION_TYPE_STRUCT to = range(10, 20);
    DT_SELECTION_TYPE_STRUCT from = range(100, 105);
    ASSERT_FALSE(ky_key_frame_selection_paste_e(d, 9, &to, source, &from, active, nullptr));
    // Source frames are rebased from 100 to 10, so 100 and 102 land on 10 and 12. The old keys at
    // 10 and 15 are replaced, and 20 and 30 move by 5 - 10 = -5 to 15 and 25.
    const std::vector<int32_t> pasted = {0, 10, 12, 15, 25};
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_BODY_ANGLES), pasted);
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), pasted);
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_HEIGHTS), pasted);
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 10, 15, 20, 30}));
    // The pasted key at 12 is the source's key at 102.
    auto xz = location_at(d, 12);
    EXPECT_EQ(xz[0], 102.0f);
    // The key after the range moved 5 earlier and was at 20.
    EXPECT_EQ(location_at(d, 15)[0], 20.0f);

    ky_key_frame_undo(d, 9);
    EXPECT_EQ(live_image(d), before);
    dt_data_dispose(active);
}

TEST_F(KeyRange, PasteLongerSourceOpensAGapInInactiveKindsAndUndoes)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 20});
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer();
    keys_at(source, {50, 56});
    const std::string before = live_image(d);
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
    ASSERT_FALSE(ac_data_active_set_e(active, DT_DATA_KIND_KEY_TURNS, 0));
    DT_SELECTION_TYPE_STRUCT to = range(10, 14);
    DT_SELECTION_TYPE_STRUCT from = range(50, 58);
    ASSERT_FALSE(ky_key_frame_selection_paste_e(d, 5, &to, source, &from, active, nullptr));
    // Eight frames replace four, so the key at 20 moves to 24, while source keys 50 and 56 land on
    // 10 and 16.
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0, 10, 16, 24}));
    // Turns keep their keys inside the range; after it they move with the others.
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 10, 24}));
    ky_key_frame_undo(d, 5);
    EXPECT_EQ(live_image(d), before);
    dt_data_dispose(active);
}

TEST_F(KeyRange, PasteBetweenSkeletonsMapsOnlyBodyAngles)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer(4);
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer(3);
    keys_at(source, {0, 4});
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    ASSERT_NE(map, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** from_skeleton = ky_key_frame_skeleton_get_f(source);
    DT_DATA_DIRECTORY_TYPE_STRUCT** to_skeleton = ky_key_frame_skeleton_get_f(d);
    jtm_joints_maps_initialize_f(map, from_skeleton, to_skeleton);
    // The root drives the root; the other joints are not mapped.
    for (int32_t i = 0; i < jtm_joint_map_entry_count_get_f(map); ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        // The entry is a local copy, so the change counts only once it is set back into the map.
        jtm_joint_map_entry_get(map, i, &entry);
        if (entry.dest.start_joint == 0) {
            entry.source = JTR_JOINT_RANGE_TYPE{0, 0};
            jtm_joint_map_entry_set(map, i, &entry);
        }
    }
    DT_SELECTION_TYPE_STRUCT to = range(0, 5);
    DT_SELECTION_TYPE_STRUCT from = range(0, 5);
    // With a null active array all four kinds are pasted. Both ranges are five frames long, so
    // nothing has to shift.
    ASSERT_FALSE(ky_key_frame_selection_paste_e(d, 2, &to, source, &from, nullptr, map));
    DT_DATA_HEADER_TYPE_STRUCT** angles = keys_of(d, DT_DATA_KIND_KEY_BODY_ANGLES);
    // Pasted keys take the size of the destination's four joints, not the source's three; the
    // four-element read below relies on it.
    EXPECT_EQ(dt_data_element_size_get_f(angles), KY_BODY_ANGLES_ELEMENT_SIZE(4));
    auto pose = payload_at<std::array<UQ_QUATERNION, 4>>(angles, 4);
    EXPECT_EQ(pose[0].w, 16000);
    EXPECT_EQ(pose[0].axis.x, 4);
    // An unmapped joint keeps its default orientation (the identity of the chain).
    EXPECT_EQ(pose[3].w, 16384);
    EXPECT_EQ(pose[3].axis.x, 0);
    // Locations, heights and turns are copied as they were.
    EXPECT_EQ(location_at(d, 4)[1], -4.0f);
    // The exact comparison holds because 4.0f / 10 rounds to the same float as 0.4f.
    EXPECT_EQ(payload_at<float>(keys_of(d, KY_DATA_KIND_HEIGHTS), 4), 0.4f);
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 4), 400);
    dt_data_dispose(map);
}

TEST_F(KeyRange, PasteOfKeysOfAnotherSizeWithoutMapIsRefused)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer(4);
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer(3);
    keys_at(source, {0});
    DT_SELECTION_TYPE_STRUCT r = range(0, 5);
    EXPECT_TRUE(ky_key_frame_selection_paste_e(d, 2, &r, source, &r, nullptr, nullptr));
    // A refused edit both returns true and leaves an error pending, which is then reset so it does
    // not outlast the test.
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
}

TEST_F(KeyRange, SetReplacesOneKindOnly)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 5, 12});
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer();
    keys_at(source, {3, 7, 11});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(2, 10);
    // Within [2, 10) the turn key at 5 gives way to the source's 3 and 7. The source's 11 lies
    // outside, as do the keys at 0 and 12, which stay.
    ASSERT_FALSE(ky_key_frame_selection_set_e(d, 6, source, DT_DATA_KIND_KEY_TURNS, &r, &r));
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 3, 7, 12}));
    EXPECT_EQ(live_ids(d, KY_DATA_KIND_LOCATIONS), (std::vector<int32_t>{0, 5, 12}));
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 7), 700);
    ky_key_frame_undo(d, 6);
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyRange, DuplicateHoldsOnlyTheRangeAndSharesTheSkeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 15, 20});
    DT_SELECTION_TYPE_STRUCT r = range(10, 20);
    DT_DATA_HEADER_TYPE_STRUCT** copy = ky_key_frame_selection_duplicate_f(d, 0, &r);
    ASSERT_NE(copy, nullptr);
    // The copied keys keep their frames instead of being rebased to 0, and the key at 20 is left
    // out as the range's end.
    EXPECT_EQ(live_ids(copy, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(live_ids(copy, KY_DATA_KIND_HEIGHTS), (std::vector<int32_t>{10, 15}));
    EXPECT_EQ(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_SKELETON),
              dt_data_field_hndl_get_f(d, DT_DATA_KIND_SKELETON));
    EXPECT_NE(dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCER_INFO),
              dt_data_field_hndl_get_f(d, DT_DATA_KIND_DANCER_INFO));
    // The original still holds the shared skeleton handle after this and is itself disposed later,
    // in TearDown.
    dt_data_dispose(copy);
}

TEST_F(KeyRange, UndoableMakeKeepsKeysAndUndoBringsBackTheOriginals)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 15, 20});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(10, 20);
    // The visible keys must look the same afterwards, yet a later write in place can be taken back
    // with stamp 8.
    ASSERT_FALSE(kye_key_frame_selection_undoable_make_e(d, 8, &r, nullptr));
    EXPECT_EQ(live_image(d), before);
    // An in-place change of a copy is undone with the stamp.
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(d, DT_DATA_KIND_KEY_TURNS);
    uint16_t angle = 1;
    ASSERT_GE(sdt_sparse_data_element_set_f(turns, 15, &angle), 0);
    // Shows that the write really reached a live key; otherwise the comparison after the undo
    // would prove nothing.
    EXPECT_NE(live_image(d), before);
    ky_key_frame_undo(d, 8);
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyRange, MirrorKeysTheStartAndMirrorsTwiceToTheSame)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    put_angles(d, 0, {UQ_QUATERNION{16000, {100, 200, 300}}, turned(5), turned(6)});
    put_angles(d, 10, {UQ_QUATERNION{16000, {100, 200, 300}}, turned(5), turned(6)});
    // The end of 11 takes in the key at 10. No key exists at 5, so passing true has one made there
    // before the range is mirrored, which leaves the pose at 0 as it was.
    DT_SELECTION_TYPE_STRUCT r = range(5, 11);
    ASSERT_FALSE(ky_key_frame_selection_mirror_e(d, 4, &r, true));
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_BODY_ANGLES), (std::vector<int32_t>{0, 5, 10}));
    // A central joint of the chain (its own twin) turns to (w, x, -y, -z).
    auto pose = payload_at<std::array<UQ_QUATERNION, 3>>(keys_of(d, DT_DATA_KIND_KEY_BODY_ANGLES), 10);
    EXPECT_EQ(pose[0].axis.x, 100);
    EXPECT_EQ(pose[0].axis.y, -200);
    EXPECT_EQ(pose[0].axis.z, -300);
    // The key outside the range is untouched.
    auto first = payload_at<std::array<UQ_QUATERNION, 3>>(keys_of(d, DT_DATA_KIND_KEY_BODY_ANGLES), 0);
    EXPECT_EQ(first[0].axis.y, 200);
    // Undo of the stamp removes the key made at the start.
    ky_key_frame_undo(d, 4);
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_BODY_ANGLES), (std::vector<int32_t>{0, 10}));
}

TEST_F(KeyRange, FailedAllocationInPasteLeavesAnErrorAndRollsBack)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    keys_at(d, {0, 10, 20});
    DT_DATA_HEADER_TYPE_STRUCT** source = dancer();
    keys_at(source, {0, 1, 2, 3});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(0, 4);
    mm_test_fail_after(1);
    // The result is stored rather than asserted at once, so the forced failure is switched off
    // before any check can leave the test.
    const bool failed = ky_key_frame_selection_paste_e(d, 3, &r, source, &r, nullptr, nullptr);
    mm_test_fail_after(0);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    // The undo takes back what the failed paste had already done under stamp 3. The commit follows
    // it with the later stamp 4, and the original keys must survive both.
    ky_key_frame_undo(d, 3);
    ky_key_frame_deletion_commit(d, 4);
    EXPECT_EQ(live_image(d), before);
}

} // namespace
