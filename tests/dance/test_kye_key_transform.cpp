// Key transforms: the worked examples of stretching and squeezing, heading and distance,
// rotation, scaling and translation, and the snapshot or stamp undo that reverses each.
#include <array>
#include <cfloat>
#include <cmath>
#include <vector>

#include "ds_dance_selection.h"
#include "dtu_undo.h"
#include "kye_key_transform.h"
#include "ky_key_range.h"

#include "dn_test_keys.h"

using namespace dn_test;

namespace {

// Holds the state these tests share: the undo records, the floor hook table and the dancers made
// along the way. Undo records and hooks are cleared both before and after a test, so a snapshot or
// a stub floor function left by one case cannot reach the next.
class KeyTransform : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        dtu_test_reset();
        kys_hooks = {};
    }
    void TearDown() override
    {
        // The fixture owns what dancer() hands out, so a test must not dispose of such a dancer
        // itself.
        for (auto** dancer : dancers_) dt_data_dispose(dancer);
        dtu_test_reset();
        kys_hooks = {};
        DanceTest::TearDown();
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer()
    {
        // The 3 is the joint count that the three-quaternion poses further down rely on. The check
        // is EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
        // returns a value.
        DT_DATA_HEADER_TYPE_STRUCT** made = lone_dancer(3);
        EXPECT_NE(made, nullptr);
        dancers_.push_back(made);
        return made;
    }
    // Runs the edit inside a snapshot bracket, as the edit layer does.
    template <typename Edit>
    void bracketed(int32_t stamp, Edit edit)
    {
        // A failed begin returns from this helper alone: the edit is then skipped and the test
        // goes on to its own expectations. The stamp given here must be the one later passed to
        // dtu_data_undo_f.
        ASSERT_TRUE(dtu_data_undo_save_begin_f(stamp));
        edit();
        dtu_data_undo_save_end_f();
    }
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> dancers_;
};

// Writes a turn and a height whose value is the frame number, so that after a move the payload
// still tells which frame a key came from. Frames must fit in uint16_t for that to hold.
void turns_at(DT_DATA_HEADER_TYPE_STRUCT** d, const std::vector<int32_t>& frames)
{
    for (int32_t f : frames) {
        put_turn(d, f, uint16_t(f));
        put_height(d, f, float(f));
    }
}

TEST_F(KeyTransform, FactorOfEmptyAndOrdinaryRanges)
{
    // Two empty ranges give 1.0, no change. An empty range stretched to one frame has no finite
    // factor, and DBL_MAX stands in for it instead of a division by zero.
    EXPECT_EQ(kye_key_frame_compress_expand_factor_get_f(5, 5, 8, 8), 1.0);
    EXPECT_EQ(kye_key_frame_compress_expand_factor_get_f(5, 5, 8, 9), DBL_MAX);
    // New length over old length: (40 - 10) / (20 - 10) = 3, and below it 5 / 10 = 0.5.
    EXPECT_EQ(kye_key_frame_compress_expand_factor_get_f(10, 20, 10, 40), 3.0);
    EXPECT_EQ(kye_key_frame_compress_expand_factor_get_f(0, 10, 0, 5), 0.5);
}

TEST_F(KeyTransform, StretchMovesKeysAndTheSnapshotUndoesIt)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    turns_at(d, {10, 12, 19, 25});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(10, 20);
    bracketed(3, [&] { EXPECT_FALSE(kye_key_frame_selection_expand_e(d, 3, &r, nullptr, 2.0)); });
    // Doubling 10 to 20 adds ten frames, so the later key 25 goes to 35. Old frame 12 now covers
    // 14 and 15 and its key sits on the second, 15; likewise 19 covers 28 and 29 and lands on 29.
    // The key on the first frame of the range stays at 10.
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{10, 15, 29, 35}));
    // The key moved with its value: frame 29 holds the 19 written at frame 19.
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 29), 19);
    ASSERT_TRUE(dtu_data_undo_f(d, 3));
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyTransform, DestructiveSqueezeDropsKeysThatNoLongerFit)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    turns_at(d, {0, 1, 2, 3, 9, 12});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    bracketed(4, [&] { EXPECT_FALSE(kye_key_frame_selection_compress_destructive_e(d, 4, &r, nullptr, 0.5)); });
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(d, DT_DATA_KIND_KEY_TURNS);
    // Halved and rounded down, 0 and 1 share frame 0, 2 and 3 share frame 1, and 9 goes to 4. The
    // range loses five frames, so 12 follows to 7.
    EXPECT_EQ(live_ids(turns), (std::vector<int32_t>{0, 1, 4, 7}));
    // The dropped keys are gone for good, not only hidden.
    EXPECT_EQ(dt_data_element_count_get_f(turns), 4);
    // Where keys 2 and 3 meet on frame 1 the later one survives, which its payload 3 shows.
    EXPECT_EQ(payload_at<uint16_t>(turns, 1), 3);
    EXPECT_EQ(payload_at<uint16_t>(turns, 7), 12);
    ASSERT_TRUE(dtu_data_undo_f(d, 4));
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyTransform, SqueezeCheckRefusesWhenKeysNoLongerFitAndChangesNothing)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    turns_at(d, {0, 1, 2, 3, 12});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    // The last argument true asks for the check alone, so no snapshot bracket is needed. At a
    // factor of 0.1 the ten frames shrink to one, which cannot hold the four keys at 0 to 3. Here
    // false means refusal, whereas the calls ending in _e return false on success.
    EXPECT_FALSE(kye_key_frame_selection_compress_f(d, 0, &r, nullptr, 0.1, true));
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyTransform, SqueezeThatFitsKeepsEveryKey)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    turns_at(d, {0, 4, 8, 12});
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    // A positive answer from the check must leave the dancer untouched too; the same call with
    // false as its last argument then does the work.
    EXPECT_TRUE(kye_key_frame_selection_compress_f(d, 0, &r, nullptr, 0.5, true));
    EXPECT_EQ(live_image(d), before);
    bracketed(6, [&] { EXPECT_TRUE(kye_key_frame_selection_compress_f(d, 6, &r, nullptr, 0.5, false)); });
    // 4 -> 2, 8 -> 4, and 12 keeps its distance from the new end 5: 7.
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 2, 4, 7}));
    EXPECT_EQ(payload_at<uint16_t>(keys_of(d, DT_DATA_KIND_KEY_TURNS), 7), 12);
    ASSERT_TRUE(dtu_data_undo_f(d, 6));
    EXPECT_EQ(live_image(d), before);
    // A key on the last frame of the range that would land on the new end is refused.
    DT_DATA_HEADER_TYPE_STRUCT** e = dancer();
    turns_at(e, {0, 4, 8, 9, 12});
    EXPECT_FALSE(kye_key_frame_selection_compress_f(e, 0, &r, nullptr, 0.5, true));
}

TEST_F(KeyTransform, IdsAdjustMovesOnlyTheRange)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    turns_at(d, {0, 10, 12, 30});
    DT_SELECTION_TYPE_STRUCT r = range(10, 13);
    EXPECT_FALSE(kye_key_frame_element_ids_adjust_f(d, 0, &r, 5, nullptr));
    // Keys at 10 and 12 move by 5. The key at 30 stays put, unlike in a stretch or squeeze, where
    // keys after the range shift with its new end. The call returns false although the keys were
    // moved.
    EXPECT_EQ(live_ids(d, DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 15, 17, 30}));
}

TEST_F(KeyTransform, DestructiveMarkerRecordsOnlyTheFirstKind)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    // The order of these two calls matters: the first kind is the one that ends up marked.
    kye_key_frame_kind_destructive_compressable_set(d, DT_DATA_KIND_KEY_TURNS);
    kye_key_frame_kind_destructive_compressable_set(d, KY_DATA_KIND_HEIGHTS);
    DT_DATA_HEADER_TYPE_STRUCT** marker =
        dt_data_element_hndl_find_f(d, DT_DATA_KIND_DATA_ACTIVE, KYE_DESTRUCTIVE_MARKER_ID);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(marker), 1);
    // A marked kind reads as not active. Heights still read as active, and the marker's element
    // count stays at one after the second call.
    EXPECT_FALSE(ac_data_active_get_f(marker, DT_DATA_KIND_KEY_TURNS));
    EXPECT_TRUE(ac_data_active_get_f(marker, KY_DATA_KIND_HEIGHTS));
}

TEST_F(KeyTransform, HeadingsAndDistance)
{
    struct Case {
        float x, z;
        float heading;
    };
    // Headings run from 0 along -z through 90 along -x, 180 along +z and 270 along +x. Two equal
    // locations have no direction, and 9999 is returned for that, so a caller has to test for it
    // before using the angle.
    const Case cases[] = {{1, 0, 270.0f}, {0, 1, 180.0f}, {0, -1, 0.0f}, {-1, 0, 90.0f}, {0, 0, 9999.0f}};
    for (const Case& c : cases) {
        // A fresh dancer per case keeps the location keys of one case out of the next.
        DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
        put_location(d, 0, 0, 0);
        put_location(d, 10, c.x, c.z);
        EXPECT_NEAR(kye_key_frame_line_angle_get_f(d, 0, 10), c.heading, 1e-4) << c.x << "," << c.z;
    }
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    put_location(d, 0, 1, 1);
    put_location(d, 10, 4, 5);
    // The differences are 3 and 4, so the distance is 5.
    EXPECT_FLOAT_EQ(kye_key_frame_distance_get_f(d, 0, 10), 5.0f);
    // Frame 5 has no key. Its location lies halfway between the two keys, at (2.5, 3), which is
    // 2.5 from the start.
    EXPECT_FLOAT_EQ(kye_key_frame_distance_get_f(d, 0, 5), 2.5f);
}

TEST_F(KeyTransform, RotateAQuarterTurnAboutTheOrigin)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    put_location(d, 0, 5, 5);
    put_location(d, 4, 1, 0);
    put_location(d, 20, 7, 7);
    put_turn(d, 0, 100);
    put_turn(d, 4, 1000);
    put_turn(d, 20, 2000);
    const std::string before = live_image(d);
    DT_SELECTION_TYPE_STRUCT r = range(2, 10);
    // No snapshot bracket here: this call has to come before the rotation and share its stamp 5,
    // because the undo at the end goes by that stamp.
    ASSERT_FALSE(kye_key_frame_selection_undoable_make_e(d, 5, &r, nullptr));
    ASSERT_FALSE(kyr_key_frame_selection_rotate_e(d, 5, &r, 90.0f, 0, 0, 0));
    auto xz = location_at(d, 4);
    EXPECT_NEAR(std::hypot(xz[0], xz[1]), 1.0, 1e-6);
    EXPECT_NEAR(xz[0], 0.0, 1e-6);
    // The point (1, 0) must land on the z axis at distance 1; which side it lands on is left open
    // by the absolute value.
    EXPECT_NEAR(std::fabs(xz[1]), 1.0, 1e-6);
    DT_DATA_HEADER_TYPE_STRUCT** turns = keys_of(d, DT_DATA_KIND_KEY_TURNS);
    // The turn key grows by 16383 units for 90 degrees, one less than a quarter of 65536, so a
    // change in rounding shows up here.
    EXPECT_EQ(payload_at<uint16_t>(turns, 4), 1000 + 16383);
    // Keys at the range's first and last frames hold the turned turns there; outside the
    // range the turns are what they were.
    EXPECT_EQ(live_ids(turns), (std::vector<int32_t>{0, 2, 4, 9, 20}));
    EXPECT_EQ(payload_at<uint16_t>(turns, 0), 100);
    EXPECT_EQ(payload_at<uint16_t>(turns, 20), 2000);
    EXPECT_EQ(location_at(d, 20)[0], 7.0f);
    // One undo of the stamp gives back the keys and removes the keys made at the ends.
    ky_key_frame_undo(d, 5);
    EXPECT_EQ(live_image(d), before);
}

TEST_F(KeyTransform, ScaleAndTranslateTheRangeOnly)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    put_location(d, 0, 1, 2);
    put_location(d, 5, 3, 4);
    put_height(d, 5, 0.5f);
    DT_SELECTION_TYPE_STRUCT r = range(5, 6);
    // The factors are 2, 3 and 4 for x, height and z, about the centre (1, 0, 1). Height gives
    // (0.5 - 0) x 3 = 1.5.
    EXPECT_FALSE(kys_key_frame_selection_scale_e(d, 0, &r, 2, 3, 4, 1, 0, 1));
    auto xz = location_at(d, 5);
    EXPECT_FLOAT_EQ(xz[0], 4.0f);   // (3 - 1) x 2
    EXPECT_FLOAT_EQ(xz[1], 12.0f);  // (4 - 1) x 4
    EXPECT_FLOAT_EQ(payload_at<float>(keys_of(d, KY_DATA_KIND_HEIGHTS), 5), 1.5f);
    // Frame 0 lies outside the range. Had it been scaled, its x would be (1 - 1) x 2 = 0.
    EXPECT_FLOAT_EQ(location_at(d, 0)[0], 1.0f);
    // Works on the scaled values: 4 + 1, 12 - 1, and a height of 1.5 + 1.
    EXPECT_FALSE(kyt_key_frame_selection_translate_e(d, 0, &r, 1, 1, -1));
    xz = location_at(d, 5);
    EXPECT_FLOAT_EQ(xz[0], 5.0f);
    EXPECT_FLOAT_EQ(xz[1], 11.0f);
    EXPECT_FLOAT_EQ(payload_at<float>(keys_of(d, KY_DATA_KIND_HEIGHTS), 5), 2.5f);
}

float floor_by_height(DT_DATA_DIRECTORY_TYPE_STRUCT**, const UQ_QUATERNION*, float height)
{
    return height / 2;
}
float floor_at_root(DT_DATA_DIRECTORY_TYPE_STRUCT**, const UQ_QUATERNION*, float)
{
    return 0.0f;
}

TEST_F(KeyTransform, ScaleBetweenFiguresIsTheRatioOfFloorHeights)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    // The range needs a posed frame to measure; w 16384 with a zero axis is no rotation.
    put_angles(d, 3, {UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}});
    DT_DATA_HEADER_TYPE_STRUCT** reference = dancer();
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    // Nothing measures the floor: no scaling.
    EXPECT_EQ(kys_key_frame_scale_get_f(d, reference, &r, &r, 1.7f, 3.4f), 1.0f);
    // With no hook set the floor height itself reads 1, whatever the figure's height.
    EXPECT_EQ(kys_key_frame_floor_y_get_f(d, 3, 1.7f), 1.0f);
    kys_hooks.floor_y_meters_get = floor_by_height;
    EXPECT_FLOAT_EQ(kys_key_frame_floor_y_get_f(d, 3, 1.7f), 0.85f);
    // The reference goes on top: (3.4 / 2) / (1.7 / 2) = 2.
    EXPECT_FLOAT_EQ(kys_key_frame_scale_get_f(d, reference, &r, &r, 1.7f, 3.4f), 2.0f);
    // A floor point at the root gives no ratio to take: the factor stays 1.
    kys_hooks.floor_y_meters_get = floor_at_root;
    const float factor = kys_key_frame_scale_get_f(d, reference, &r, &r, 1.7f, 3.4f);
    EXPECT_EQ(factor, 1.0f);
}

// A figure of 1.7 m whose origin lies on the floor (its lowest point 2 cm above it), as a
// motion file's walker has, and taller figures whose origin lies at the hips.
float floor_by_origin(DT_DATA_DIRECTORY_TYPE_STRUCT**, const UQ_QUATERNION*, float height)
{
    // The 1.75 limit puts 1.7 on the floor-origin side and 1.8 and above on the hip side, where
    // the result is negative.
    return height < 1.75f ? 0.02f : -height / 2;
}

TEST_F(KeyTransform, ScaleBetweenFiguresIsPositiveWhenTheirOriginsDiffer)
{
    DT_DATA_HEADER_TYPE_STRUCT** d = dancer();
    put_angles(d, 3, {UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}, UQ_QUATERNION{16384, {0, 0, 0}}});
    DT_DATA_HEADER_TYPE_STRUCT** reference = dancer();
    DT_SELECTION_TYPE_STRUCT r = range(0, 10);
    kys_hooks.floor_y_meters_get = floor_by_origin;
    struct Case {
        float height, reference_height, factor;
    };
    // For 1.7 against 3.4 the floors are 0.02 and -1.7, whose plain ratio would be -85; the ratio
    // of figure heights, 2, is expected instead. With a reference height of 0 the stub gives 0.02
    // for both, and the factor is 1.
    for (const Case& c : {Case{1.7f, 3.4f, 2.0f}, Case{1.7f, 1.8f, 1.8f / 1.7f}, Case{1.7f, 0.0f, 1.0f}}) {
        SCOPED_TRACE(c.reference_height);
        const float factor = kys_key_frame_scale_get_f(d, reference, &r, &r, c.height, c.reference_height);
        EXPECT_FLOAT_EQ(factor, c.factor);
    }
    // Both origins at the hips: the ratio of the floor heights, as before.
    EXPECT_FLOAT_EQ(kys_key_frame_scale_get_f(d, reference, &r, &r, 1.8f, 3.6f), 2.0f);
}

TEST_F(KeyTransform, RotatingADanceSelectionIsOneUndoableCommand)
{
    int32_t doc = new_dance();
    ASSERT_NE(dn_dancer_add_f(doc, chain_skeleton(3)), nullptr);
    ASSERT_NE(dn_dancer_add_f(doc, chain_skeleton(3)), nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** first = dn_dancer_hndl_indexed_get_f(doc, 0);
    DT_DATA_HEADER_TYPE_STRUCT** second = dn_dancer_hndl_indexed_get_f(doc, 1);
    put_location(first, 0, 1, 0);
    put_location(first, 10, 2, 0);
    put_location(second, 10, 5, 5);
    const std::string before_first = live_image(first);
    const std::string before_second = live_image(second);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    // Just the first dancer is selected, which makes the second a control that must stay as it
    // was.
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dt_data_id_get_f(first), 5, 20));
    // No begin or end around this call: the command opens its own undoable step, as the undo state
    // and the changed flag show afterwards.
    ASSERT_FALSE(der_dance_edit_rotate_e(doc, selection, 180.0f, 0));
    // Turned half round its own location at frame 0, (1, 0).
    auto xz = location_at(first, 10);
    // Frame 10 was at (2, 0), an offset of (1, 0) from the centre. Half a turn makes that (-1, 0),
    // which ends at the origin.
    EXPECT_NEAR(xz[0], 0.0, 1e-5);
    EXPECT_NEAR(xz[1], 0.0, 1e-5);
    EXPECT_EQ(live_image(second), before_second);
    EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_UNDO);
    EXPECT_TRUE(dc_document_changed_get_f(doc));
    // The document's last command stamp is the key to this dancer's undo.
    ky_key_frame_undo(first, dc_document_command_stamp_last_get_f(doc));
    EXPECT_EQ(live_image(first), before_first);
    dn_dance_selection_dispose(selection);
}

} // namespace
