// A walk on a dancer of the reference figure: where an earlier walk's records are
// found, the fit of the parameters to the range, the start heading and the first
// step's turn, the spread for a faster dance, the paste and its undo, and the test
// walk's dance that must not be left half made.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dn_test_dance.h"
#include "dnd_dance_document.h"
#include "drf_dancer_frame.h"
#include "fp_file_path.h"
#include "gdc_gaitor_dancer.h"
#include "hms_human_skeleton.h"
#include "kfd_key_frame_data.h"
#include "ky_key_range.h"
#include "kye_key_transform.h"
#include "loco_walk_keys.h"
#include "mm_memory_mgr.h"
#include "dt_image.h"
#include "qt_euler.h"
#include "tv_test_support.h"
#include "walk_test_figure.h"

using namespace dn_test;
using namespace gtm;

namespace {

constexpr double kDegreesToRadians = 0.01745329252133956;
// Turn keys hold a 16-bit angle.
constexpr double kTurnResolution = 360.0 / 65536;

class WalkDancer : public DanceTest {
protected:
    void SetUp() override
    {
        dc_test_reset();
        DanceTest::SetUp();
        root_ = tv_test_temp_dir();
        walk_reference_figure_use(root_);
        ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
        document = new_dance();
        dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
        ASSERT_NE(dancer, nullptr);
        gth_hooks_reset();
        gaitor = new gdc_gaitor_dancer_class;
    }
    void TearDown() override
    {
        gaitor->dispose();
        mm_test_fail_after(0);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        walk_reference_figure_done();
        dc_test_reset();
        em_error_reset();
        DanceTest::TearDown();
    }

    int32_t setup(int32_t start, int32_t end, float fps, int32_t fit)
    {
        return gaitor->gaitor_dancer_setup_f(dancer, start, end, 7, fps, fit);
    }

    std::vector<int32_t> order()
    {
        int32_t ids[6] = {};
        gaitor->walk_param_group_get_f()->parameter_positions_get(ids, 6);
        return std::vector<int32_t>(ids, ids + 6);
    }

    float user_value(int32_t id)
    {
        return gaitor->walk_param_group_get_f()->parameter_get_by_id_f(id)->user_value_get_f();
    }

    float heading_degrees()
    {
        quaternion q;
        gaitor->pose_orientation_get(&q);
        coord3 angles;
        qt_to_angles_yxz(&angles, &q);
        return angles.y < 0 ? angles.y + 360 : angles.y;
    }

    std::string root_;
    int32_t document = -1;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    gdc_gaitor_dancer_class* gaitor = nullptr;
};

// Big-endian image of a record as the dance file stores it.
struct image {
    std::vector<unsigned char> bytes;
    image& be32(uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(v >> s));
        return *this;
    }
    image& be16(uint16_t v)
    {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // The stored header (less its 12 memory-only bytes), stamps zero, then the selections
    // before and after the last action: each its range of ids and its real bounds.
    image& header(uint32_t size, int16_t element_kind, int32_t kind, int32_t id, int32_t fixed_size,
                  int32_t element_size, int32_t element_count, const std::array<int32_t, 4>& before,
                  const std::array<int32_t, 4>& after)
    {
        be32(size - 12).be16(1).be16(72).be16(1).be16(uint16_t(-element_kind));
        be32(uint32_t(kind)).be32(uint32_t(id)).be32(uint32_t(fixed_size - 12));
        be32(uint32_t(element_size)).be32(uint32_t(element_count));
        be32(0).be32(0);
        for (int32_t v : before) be32(uint32_t(v));
        for (int32_t v : after) be32(uint32_t(v));
        return *this;
    }
    // The per-key head: its size, 'KFDH', one type, the type and the values per key.
    image& key_data_head(int32_t type, int32_t count)
    {
        return be32(20).be32(fourcc("KFDH")).be32(1).be32(uint32_t(type)).be32(uint32_t(count));
    }
};

std::vector<unsigned char> image_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    char** handle = mm_handle_create_f(0);
    EXPECT_FALSE(dt_data_handle_write_e(record, handle));
    const unsigned char* data = reinterpret_cast<const unsigned char*>(*handle);
    std::vector<unsigned char> out(data, data + mm_handle_size_get_f(handle));
    mm_handle_dispose(handle);
    return out;
}

// The first byte where two record images differ, or -1 when they are equal.
int64_t first_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return int64_t(i);
    return a.size() == b.size() ? -1 : int64_t(std::min(a.size(), b.size()));
}

} // namespace

// An earlier walk's records are taken from the frame where the range ends on that walk's
// last frame, else from just before the range, searching outward.
TEST_F(WalkDancer, EarlierWalkRecordsAreFoundAroundTheRange)
{
    const int32_t start = 20, end = 40;
    struct {
        std::vector<int32_t> legs;   // frames with a 'gdcL' record
        int32_t restored_from;
    } const cases[] = {
        {{39, 19}, 39}, {{19, 18}, 19}, {{18, 20}, 18}, {{20, 17}, 20},
        {{17, 21}, 17}, {{21}, 21},     {{}, 19},
    };
    for (const auto& c : cases) {
        // Step counts that tell the frames apart, on every frame the search can look at.
        for (int32_t frame : {17, 18, 19, 20, 21, 39}) {
            kfd_key_frame_float_set_f(dancer, GDC_KIND_STEPS, frame, 0, float(frame + 1));
            DT_DATA_HEADER_TYPE_STRUCT** legs = dt_data_field_hndl_get_f(dancer, GDC_KIND_LEG);
            int32_t index = legs ? dt_data_element_index_equal_get_f(legs, frame) : -1;
            if (index >= 0) dt_data_element_delete_e(legs, index);
        }
        for (int32_t frame : c.legs) kfd_key_frame_char_set_f(dancer, GDC_KIND_LEG, frame, 0, 1);
        gaitor->dispose();
        gaitor = new gdc_gaitor_dancer_class;
        ASSERT_EQ(setup(start, end, 30, GDC_FIT_NONE), 0);
        EXPECT_EQ(user_value(PRC_STEP_COUNT), float(c.restored_from + 1)) << c.restored_from;
    }
}

// The records a real walk leaves: its last frame carries its leg, flags, user values and
// priority order. A range that starts just after it (up to three frames on), on it or a
// frame before it, or that ends on it, walks on from it; one farther away starts afresh.
TEST_F(WalkDancer, AnEarlierWalksRecordsAreFoundFromTheRangesAroundItsLastFrame)
{
    ASSERT_EQ(setup(0, 400, 30, GDC_FIT_NONE), 0);
    const std::vector<int32_t> fresh_order = order();
    const std::vector<int32_t> walked_order{PRC_STEP_FREQUENCY, PRC_VELOCITY, PRC_TIME,
                                            PRC_DISTANCE, PRC_STEP_COUNT, PRC_STEP_LENGTH};
    gaitor->walk_param_group_get_f()->parameter_positions_set(walked_order.data(), 6);
    gaitor->walk_param_group_get_f()->parameter_value_set(PRC_STEP_FREQUENCY, 100.0f);
    gaitor->step_count_set(3);
    gaitor->start_pose_setup_f();
    ASSERT_EQ(gaitor->walk_do_f(), 0);
    ASSERT_EQ(gaitor->walk_insert_e(), 0);
    const int32_t last = gaitor->walk_frame_count_get_f() - 1;
    ASSERT_GT(last, 20);
    std::vector<int32_t> legs;
    for (int32_t f = 0; f <= last + 5; ++f)
        if (uint8_t leg = 0; kfd_key_frame_data_get_f(dancer, GDC_KIND_LEG, f, &leg, 0, 1) == KFD_RESULT_DONE)
            legs.push_back(f);
    ASSERT_FALSE(legs.empty());
    EXPECT_EQ(legs.back(), last);
    // Every gait state marks its leg on its own last frame; only the walk's last frame
    // carries the rest.
    ASSERT_GE(legs.size(), 2u);
    const int32_t state_end = legs[legs.size() - 2];

    const struct {
        int32_t start, end;
        bool walks_on;
    } cases[] = {
        {last - 10, last + 1, true},   // ends on the walk's last frame: walked again
        {last + 1, last + 30, true},   // right after it
        {last + 2, last + 30, true},
        {last + 3, last + 30, true},
        {last, last + 30, true},       // on it
        {last - 1, last + 30, true},   // a frame before it
        {state_end + 1, state_end + 5, false},  // after a state of the walk: its leg only
        {last + 4, last + 30, false},  // too far
        {last + 20, last + 30, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.start - last << " to " << c.end - last << " from the last frame");
        gaitor->dispose();
        gaitor = new gdc_gaitor_dancer_class;
        ASSERT_EQ(setup(c.start, c.end, 30, GDC_FIT_NONE), 0);
        EXPECT_EQ(order(), c.walks_on ? walked_order : fresh_order);
        EXPECT_EQ(user_value(PRC_STEP_FREQUENCY), c.walks_on ? 100.0f : 0.0f);
    }
}

TEST_F(WalkDancer, RangeFromFrameZeroRestoresNothingAndSetsTheFlags)
{
    kfd_key_frame_float_set_f(dancer, GDC_KIND_STEPS, 0, 0, 9);
    kfd_key_frame_char_set_f(dancer, GDC_KIND_LEG, 0, 0, 1);
    ASSERT_EQ(setup(0, 1, 30, GDC_FIT_NONE), 0);
    EXPECT_FALSE(gaitor->walk_param_group_get_f()->parameter_get_by_id_f(PRC_STEP_COUNT)->user_value_has_been_set_f());
    EXPECT_EQ(gaitor->important_frames_only_get_f(), 1);
    EXPECT_EQ(gaitor->turn_on_first_step_get_f(), 1);
}

TEST_F(WalkDancer, FromATimelineSixtyFramesAtThirtyIsOneThirtiethMinuteFirst)
{
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_TIME), 0);
    EXPECT_NEAR(user_value(PRC_TIME), 1.0 / 30, 1e-7);
    EXPECT_EQ(order().front(), PRC_TIME);
}

TEST_F(WalkDancer, FloorKeysAtBothEndsFitTheDistanceAndHeadAlongTheLine)
{
    drf_dancer_frame_location_set(dancer, 100, 0, 0, 0);
    drf_dancer_frame_location_set(dancer, 159, 3, 4, 0);
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_DISTANCE), 0);
    EXPECT_FLOAT_EQ(user_value(PRC_DISTANCE), 5);
    std::vector<int32_t> now = order();
    std::vector<int32_t> head(now.begin(), now.begin() + 3);
    EXPECT_EQ(head, (std::vector<int32_t>{PRC_DISTANCE, PRC_STEP_COUNT, PRC_STEP_LENGTH}));

    gaitor->turn_on_first_step_set(0);
    gaitor->start_pose_setup_f();
    float line = kye_key_frame_line_angle_get_f(dancer, 100, 159);
    EXPECT_NEAR(heading_degrees(), line, 1e-3);
    coord3 position;
    gaitor->pose_position_get(&position);
    EXPECT_FLOAT_EQ(position.x, 0);
    EXPECT_FLOAT_EQ(position.z, 0);
}

TEST_F(WalkDancer, FloorKeysAtOnePlaceSetNoDistanceAndKeepTheOrder)
{
    drf_dancer_frame_location_set(dancer, 100, 1, 1, 0);
    drf_dancer_frame_location_set(dancer, 159, 1, 1, 0);
    drf_dancer_frame_turn_set(dancer, 100, 45, 0);
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_DISTANCE), 0);
    EXPECT_EQ(order(), (std::vector<int32_t>{0, 3, 1, 4, 2, 5}));
    gaitor->turn_on_first_step_set(0);
    gaitor->start_pose_setup_f();
    EXPECT_NEAR(heading_degrees(), 45, 2 * kTurnResolution);
}

TEST_F(WalkDancer, FirstStepTurnsFromThePreviousHeadingOntoTheLine)
{
    drf_dancer_frame_turn_set(dancer, 99, 350, 0);
    drf_dancer_frame_location_set(dancer, 100, 0, 0, 0);
    drf_dancer_frame_location_set(dancer, 159, 0, 0, 0);
    drf_dancer_frame_turn_set(dancer, 100, 10, 0);
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_NONE), 0);
    gaitor->turn_on_first_step_set(1);
    gaitor->start_pose_setup_f();
    EXPECT_NEAR(gaitor->first_step_rotation_get_f(), 20 * kDegreesToRadians, 2 * kTurnResolution * kDegreesToRadians);
    EXPECT_NEAR(heading_degrees(), 350, 2 * kTurnResolution);
}

TEST_F(WalkDancer, WalkIsPastedIntoTheRangeAndOneUndoRemovesIt)
{
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_NONE), 0);
    gaitor->important_frames_only_set(0);
    gaitor->step_count_set(4);
    gaitor->include_start_step_set(1);
    gaitor->include_end_step_set(1);
    gaitor->start_pose_setup_f();
    ASSERT_EQ(gaitor->walk_do_f(), 0);
    int32_t frames = gaitor->walk_frame_count_get_f();
    EXPECT_GT(frames, 40);
    ASSERT_EQ(gaitor->walk_insert_e(), 0);
    // The walk's last frame carries its records.
    int32_t last = 100 + frames - 1;
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, last, DT_DATA_KIND_KEY_BODY_ANGLES));
    int32_t ids[6] = {};
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, GDC_KIND_PRIORITY, last, ids, 3, 6), KFD_RESULT_DONE);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), order());
    uint8_t leg = 9;
    EXPECT_EQ(kfd_key_frame_data_get_f(dancer, GDC_KIND_LEG, last, &leg, 0, 1), KFD_RESULT_DONE);
    for (int32_t f = 100; f < 100 + frames; ++f)
        EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;

    ky_key_frame_undo(dancer, 7);
    for (int32_t f = 100; f < 100 + frames; ++f)
        EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;
}

TEST_F(WalkDancer, FasterDanceGetsTheKeysSpread)
{
    std::vector<int32_t> keys[2];
    const float rates[2] = {30, 60};
    for (int r = 0; r < 2; ++r) {
        gaitor->dispose();
        gtm_test_reset();
        gtm_phases_reset();
        gaitor = new gdc_gaitor_dancer_class;
        ASSERT_EQ(setup(0, 300, rates[r], GDC_FIT_NONE), 0);
        gaitor->important_frames_only_set(1);
        gaitor->step_count_set(3);
        gaitor->start_pose_setup_f();
        ASSERT_EQ(gaitor->walk_do_f(), 0);
        for (int32_t f = 0; f < 300; ++f)
            if (drf_dancer_frame_is_key_f(gaitor->walk_dancer_get_f(), f, DT_DATA_KIND_KEY_BODY_ANGLES))
                keys[r].push_back(f);
    }
    // Spread by 2 the way the dance stretches time: each frame's end moves to twice its
    // place, the first key stays.
    std::vector<int32_t> spread;
    for (int32_t k : keys[0]) spread.push_back(k == 0 ? 0 : 2 * (k + 1) - 1);
    EXPECT_EQ(keys[1], spread);
    EXPECT_GT(keys[0].size(), 6u);
}

// A failure anywhere in making the test walk's dance leaves no dance document behind.
TEST_F(WalkDancer, TestWalkDanceIsNeverLeftHalfMade)
{
    int32_t made = 0, refused = 0;
    for (int32_t n = 1; n < 400; n += 7) {
        int32_t before = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) before += dc_document_hndl_get_f(id) ? 1 : 0;
        em_error_reset();
        mm_test_fail_after(n);
        int32_t id = loco_to_dance(nullptr);
        mm_test_fail_after(0);
        int32_t after = 0;
        for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d) after += dc_document_hndl_get_f(d) ? 1 : 0;
        if (id < 0) {
            ++refused;
            EXPECT_EQ(after, before) << n;
        } else {
            ++made;
            EXPECT_EQ(after, before + 1) << n;
            EXPECT_EQ(dn_dancer_count_get_f(id), 1) << n;
            dc_document_dispose(id);
        }
    }
    EXPECT_GT(refused, 0);
}

TEST_F(WalkDancer, TestWalkDanceHoldsTheWalk)
{
    int32_t id = loco_to_dance(nullptr);
    ASSERT_GE(id, 0);
    EXPECT_EQ(dn_dance_frame_rate_get_f(id), 3600);
    DT_DATA_HEADER_TYPE_STRUCT** walker = dn_dancer_hndl_indexed_get_f(id, 0);
    ASSERT_NE(walker, nullptr);
    // A start step, ten steps and the stop step at 111 steps a minute.
    EXPECT_GT(ky_key_frame_last_key_get_f(walker), 150);
    EXPECT_TRUE(drf_dancer_frame_is_key_f(walker, 40, DT_DATA_KIND_KEY_BODY_ANGLES));
}

// The user's cancel in the status window arrives as an error: the walk stops, nothing
// is pasted and the dancer keeps its keys.
TEST_F(WalkDancer, CancelInTheStatusWindowStopsTheWalkAndPastesNothing)
{
    ASSERT_EQ(setup(100, 160, 30, GDC_FIT_NONE), 0);
    gth_hooks.status_progress_update = [](int32_t value) {
        if (value == 2) em_error_report_with_string("cancelled");
        return em_error_occurred_f();
    };
    gaitor->step_count_set(6);
    gaitor->start_pose_setup_f();
    EXPECT_EQ(gaitor->walk_do_f(), 1);
    EXPECT_EQ(gaitor->walk_insert_e(), 1);
    for (int32_t f = 100; f < 200; ++f) EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;
}

// The records a walk leaves on its last frame, as the dance file stores them: a
// per-key head, then one element at the frame (its id, three zero words, the values).
// Each record's last action put that one element into an empty array: before and after
// it the selection is the frame alone, with no live element to bound it.
TEST_F(WalkDancer, WalkRecordsDiskImage)
{
    ASSERT_EQ(setup(0, 200, 30, GDC_FIT_NONE), 0);
    gaitor->walk_param_group_get_f()->parameter_value_set(PRC_TIME, 0.5f);
    gaitor->step_count_set(2);
    gaitor->start_pose_setup_f();
    ASSERT_EQ(gaitor->walk_do_f(), 0);
    DT_DATA_HEADER_TYPE_STRUCT** walked = gaitor->walk_dancer_get_f();
    const int32_t last = gaitor->walk_frame_count_get_f() - 1;

    DT_DATA_HEADER_TYPE_STRUCT** priority = dt_data_field_hndl_get_f(walked, GDC_KIND_PRIORITY);
    ASSERT_NE(priority, nullptr);
    image expected;
    const std::array<int32_t, 4> alone{last, last + 1, 0, 0};
    expected.header(104 + 40, 3, GDC_KIND_PRIORITY, dt_data_id_get_f(priority), 104, 40, 1, alone, alone)
        .key_data_head(3, 6);
    expected.be32(uint32_t(last)).be32(0).be32(0).be32(0);
    for (int32_t id : order()) expected.be32(uint32_t(id));
    EXPECT_EQ(first_difference(image_of(priority), expected.bytes), -1);

    DT_DATA_HEADER_TYPE_STRUCT** time = dt_data_field_hndl_get_f(walked, GDC_KIND_TIME);
    ASSERT_NE(time, nullptr);
    image time_image;
    time_image.header(104 + 20, 3, GDC_KIND_TIME, dt_data_id_get_f(time), 104, 20, 1, alone, alone).key_data_head(4, 1);
    time_image.be32(uint32_t(last)).be32(0).be32(0).be32(0).be32(0x3F000000);
    EXPECT_EQ(first_difference(image_of(time), time_image.bytes), -1);
}

// Every height and step frequency the dialog allows keys a walk whose floor path and
// turns are numbers on every frame.
TEST_F(WalkDancer, NoNaNOrInfinityInTheKeysOverHeightsAndFrequencies)
{
    for (float height : {1.0f, 1.69f, 2.2f}) {
        for (float frequency : {27.78f, 110.0f, 180.0f}) {
            gaitor->dispose();
            gtm_test_reset();
            gtm_phases_reset();
            gaitor = new gdc_gaitor_dancer_class;
            ASSERT_EQ(setup(0, 1000, 30, GDC_FIT_NONE), 0);
            gaitor->height_set(height);
            gaitor->old_parameters_set_f(0, 0, frequency);
            gaitor->important_frames_only_set(0);
            gaitor->step_count_set(3);
            gaitor->start_pose_setup_f();
            ASSERT_EQ(gaitor->walk_do_f(), 0) << height << " " << frequency;
            DT_DATA_HEADER_TYPE_STRUCT** walked = gaitor->walk_dancer_get_f();
            int32_t bad = 0;
            for (int32_t f = 0; f < gaitor->walk_frame_count_get_f(); ++f) {
                float x = 0, z = 0, turn = 0;
                drf_dancer_frame_location_get(walked, float(f), &x, &z);
                drf_dancer_frame_turn_get(walked, float(f), &turn);
                if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(turn)) ++bad;
            }
            EXPECT_EQ(bad, 0) << "height " << height << " frequency " << frequency;
        }
    }
}
