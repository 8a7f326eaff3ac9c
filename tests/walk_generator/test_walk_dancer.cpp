// A walk on a dancer of the reference figure: where an earlier walk's records are
// found, the fit of the parameters to the range, the start heading and the first
// step's turn, the spread for a faster dance, the paste and its undo, and the test
// walk's dance that must not be left half made.
#include <gtest/gtest.h>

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
#include "qt_euler.h"
#include "tv_test_support.h"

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
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sdc_skeleton_document_kind_install();
        dnd_dance_document_kind_install();
        root_ = tv_test_temp_dir();
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
        document = new_dance();
        dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
        ASSERT_NE(dancer, nullptr);
        gtm_test_reset();
        gtm_phases_reset();
        gth_hooks_reset();
        gaitor = new gdc_gaitor_dancer_class;
    }
    void TearDown() override
    {
        gaitor->dispose();
        gtm_test_reset();
        gtm_phases_reset();
        mm_test_fail_after(0);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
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
