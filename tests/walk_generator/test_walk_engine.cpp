// The walk engine: error texts and locks, the parameter solver and the dialog's range
// arithmetic, the gait state machine's sequence of steps, and what one step hands
// over (timing, states, times, the spine's share of the pelvis turns).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "em_error_mgr.h"
#include "gtc_gaitor.h"

using namespace gtm;

namespace {

// An engine that records the state the model is in before each step it computes.
class recording_gaitor : public gtc_gaitor_class {
public:
    int32_t state_do_f() override
    {
        seen.push_back(state);
        return gtc_gaitor_class::state_do_f();
    }
    std::vector<int32_t> seen;
};

class WalkEngine : public testing::Test {
protected:
    void SetUp() override
    {
        gtm_test_reset();
        gtm_phases_reset();
        gth_hooks_reset();
        gaitor = new recording_gaitor;
        ASSERT_NE(gaitor, nullptr);
        gaitor->gaitor_init_f();
    }
    void TearDown() override
    {
        gaitor->dispose();
        gth_hooks_reset();
        gtm_test_reset();
        gtm_phases_reset();
        em_error_count_set(0);
    }

    // One walking step at a step frequency, computed from the standing pose.
    void walking_step_at(float frequency)
    {
        gaitor->old_parameters_set_f(0, 0, frequency);
        gaitor->start_f();
        gaitor->steps_f(1);
    }

    recording_gaitor* gaitor = nullptr;
};

} // namespace

TEST_F(WalkEngine, ErrorTextsIncludingUnknownCodes)
{
    struct {
        int16_t code;
        const char* text;
    } const cases[] = {
        {0, "GTC_ERROR_NO_ERROR"},
        {1, "Error: GTC_ERROR_CIRCLE_INTERSECT"},
        {2, "Error: GTC_ERROR_ITERATIONS_EXCEEDED"},
        {3, "Error: GTC_ERROR_INTRERPOLATION_ERROR"},
        {4, "Error: GTC_ERROR_BAD_KEYFRAME"},
        {8, "Error: GTC_ERROR_OTHER"},
        {9, "Error: UNKNOWN"},
        {-1, "Error: UNKNOWN"},
    };
    static std::string shown;
    gth_hooks.error_message = [](const char* text) -> int16_t {
        shown = text;
        return 1;
    };
    for (const auto& c : cases) {
        gtc_gaitor_error_set(c.code);
        EXPECT_EQ(gtc_gaitor_error_get_f(), c.code);
        gtc_gaitor_error_print();
        EXPECT_EQ(shown, c.text) << c.code;
    }
}

TEST_F(WalkEngine, ParameterLocksOnlyForDistanceTimeAndStepCount)
{
    EXPECT_EQ(gaitor->parameter_lock_set(1, 1), 0);
    EXPECT_EQ(gaitor->parameter_lock_get_f(1), 1);
    EXPECT_EQ(gaitor->parameter_lock_get_f(0), 0);
    EXPECT_EQ(gaitor->parameter_lock_set(3, 1), 4);
    EXPECT_EQ(gaitor->parameter_lock_get_f(3), 0);
}

TEST_F(WalkEngine, InitSetsThePriorityOrderAndDisplayUnits)
{
    wpg_walk_param_group_class* group = gaitor->walk_param_group_get_f();
    ASSERT_NE(group, nullptr);
    int32_t ids[6] = {};
    ASSERT_EQ(group->parameter_positions_get(ids, 6), 6);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 6), (std::vector<int32_t>{0, 3, 1, 4, 2, 5}));
    EXPECT_DOUBLE_EQ(group->parameter_get_by_id_f(PRC_TIME)->units_get_f(), 60);
    EXPECT_DOUBLE_EQ(group->parameter_get_by_id_f(PRC_VELOCITY)->units_get_f(), 1.0 / 60);
    EXPECT_DOUBLE_EQ(group->parameter_get_by_id_f(PRC_STEP_FREQUENCY)->units_get_f(), 1.0 / 60);
    EXPECT_EQ(gaitor->preserve_time_get_f(), 1);
    EXPECT_EQ(gaitor->preserve_distance_get_f(), 1);
}

TEST_F(WalkEngine, SolverRoundsTheStepCountOfADistanceUpAndKeepsTheModel)
{
    float v = gait[GTM_GAIT_VELOCITY], f = gait[GTM_GAIT_STEP_FREQUENCY], l = gait[GTM_GAIT_STEP_LENGTH];
    float D = 10, T = 0, N = 0;
    EXPECT_EQ(gaitor->parameters_check_f(&D, &T, &N), 2);
    EXPECT_FLOAT_EQ(D, 10);
    EXPECT_FLOAT_EQ(N, 12);
    EXPECT_NEAR(T, 12.0 / 132, 1e-6);
    EXPECT_EQ(gait[GTM_GAIT_VELOCITY], v);
    EXPECT_EQ(gait[GTM_GAIT_STEP_FREQUENCY], f);
    EXPECT_EQ(gait[GTM_GAIT_STEP_LENGTH], l);

    D = 10, T = 0, N = 0;
    gaitor->parameters_set_f(&D, &T, &N);
    EXPECT_NEAR(gait[GTM_GAIT_STEP_LENGTH], 10.0 / 12, 1e-6);
    EXPECT_FLOAT_EQ(gait[GTM_GAIT_STEP_FREQUENCY], 132);
    EXPECT_NEAR(gait[GTM_GAIT_VELOCITY], 110, 1e-4);
    EXPECT_FLOAT_EQ(gaitor->step_count_get_f(), 12);
    EXPECT_NEAR(gaitor->time_get_f(), 12.0 / 132, 1e-6);
    EXPECT_FLOAT_EQ(gaitor->distance_get_f(), 10);
}

TEST_F(WalkEngine, SolverReturnsAnInconsistentSetUnchanged)
{
    // 10 m in 2 steps is a 5 m step: no gait makes it.
    float v = gait[GTM_GAIT_VELOCITY], f = gait[GTM_GAIT_STEP_FREQUENCY], l = gait[GTM_GAIT_STEP_LENGTH];
    float D = 10, T = 0.1f, N = 2;
    gaitor->parameters_set_f(&D, &T, &N);
    EXPECT_EQ(D, 10);
    EXPECT_EQ(T, 0.1f);
    EXPECT_EQ(N, 2);
    EXPECT_EQ(gait[GTM_GAIT_VELOCITY], v);
    EXPECT_EQ(gait[GTM_GAIT_STEP_FREQUENCY], f);
    EXPECT_EQ(gait[GTM_GAIT_STEP_LENGTH], l);
}

// A very short time alone, and a very short distance alone for a short walker, once
// made the solver round the step count up for ever.
TEST_F(WalkEngine, SolverEndsOnInputsThatOnceLoopedForever)
{
    struct {
        float height, distance, time;
    } const cases[] = {
        {1.69f, 0, 0.004f},   // below 1/180 minute
        {1.69f, 0, 0.0017f},  // near the time range's minimum
        {1.5f, 0.2f, 0},      // below the shortest step, walker under 1.69 m
        {1.0f, 0.15f, 0},
    };
    for (const auto& c : cases) {
        gaitor->height_set(c.height);
        float D = c.distance, T = c.time, N = 0;
        gaitor->parameters_set_f(&D, &T, &N);
        EXPECT_TRUE(std::isfinite(D) && std::isfinite(T) && std::isfinite(N)) << c.height;
        EXPECT_GT(N, 0) << "height " << c.height << " distance " << c.distance << " time " << c.time;
        EXPECT_GE(gait[GTM_GAIT_STEP_FREQUENCY], 40);
        EXPECT_LE(gait[GTM_GAIT_STEP_FREQUENCY], 180);
        EXPECT_GE(gait[GTM_GAIT_STEP_LENGTH], 0.25f);
    }
}

TEST_F(WalkEngine, RangeArithmeticForTheDialog)
{
    float min_steps = 0, max_steps = 0;
    gaitor->distance_time_range(10, 123, &min_steps, &max_steps);
    EXPECT_FLOAT_EQ(min_steps, 10 / sl_max);
    EXPECT_FLOAT_EQ(max_steps, 40);

    float min_distance = 0, max_distance = 0;
    gaitor->time_range(60, &min_distance, &max_distance, &min_steps, &max_steps);
    EXPECT_NEAR(min_distance, 50.0 / 3, 1e-5);
    EXPECT_FLOAT_EQ(max_distance, v_max);
    EXPECT_NEAR(min_steps, 50.0 / 3 / sl_max, 1e-4);
    EXPECT_FLOAT_EQ(max_steps, v_max / 0.25f);
}

TEST_F(WalkEngine, RangesOfTheParameterGroupFollowTheHeight)
{
    gaitor->height_set(1.69f);
    wpg_walk_param_group_class* group = gaitor->walk_param_group_get_f();
    prc_parameter_class* step_length = group->parameter_get_by_id_f(PRC_STEP_LENGTH);
    EXPECT_FLOAT_EQ(step_length->static_min_get_f(), sl_min);
    EXPECT_FLOAT_EQ(step_length->static_max_get_f(), sl_max);
    EXPECT_FLOAT_EQ(step_length->static_best_get_f(), sl_norm);
    EXPECT_FLOAT_EQ(group->parameter_get_by_id_f(PRC_STEP_FREQUENCY)->static_min_get_f(), 27.777779f);
    EXPECT_FLOAT_EQ(group->parameter_get_by_id_f(PRC_TIME)->static_max_get_f(), 3.6f);
    auto* frequency = static_cast<prl_parameter_relation_class*>(group->parameter_get_by_id_f(PRC_STEP_FREQUENCY));
    EXPECT_FLOAT_EQ(frequency->body_height_get_f(), 1.69f);
}

TEST_F(WalkEngine, WholeWalkRunsStartStepsAndStop)
{
    struct {
        float steps;
        uint8_t start, end, turn;
        std::vector<int32_t> states;   // the model's state before each step
    } const cases[] = {
        // Start step, nine walking steps, stop step.
        {10, 1, 1, 0, {5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 8}},
        // 1.9 steps is one step: with a start and a stop step nothing walks between.
        {1.9f, 1, 1, 0, {5, 8}},
        {1.9f, 1, 0, 0, {5, 6}},
        // Without a start step one is computed but not handed over (not virtual), then
        // the turn step, one walking step fewer, and the stop step.
        {4, 0, 1, 1, {6, 6, 6, 6, 8}},
        {3, 0, 0, 0, {6, 6, 6}},
    };
    for (const auto& c : cases) {
        gaitor->seen.clear();
        gaitor->step_count_set(c.steps);
        gaitor->include_start_step_set(c.start);
        gaitor->include_end_step_set(c.end);
        gaitor->turn_on_first_step_set(c.turn);
        gaitor->first_step_rotation_set(0.3f);
        EXPECT_EQ(gaitor->walk_do_f(), 0);
        EXPECT_EQ(gaitor->seen, c.states) << c.steps;
        EXPECT_EQ(gaitor->rotation_get_f(), 0);
    }
}

TEST_F(WalkEngine, WalkClosesOnlyAStatusWindowItOpened)
{
    static int opened, ended;
    static uint8_t open_answer;
    opened = ended = 0;
    gth_hooks.status_initialize = [](const char*, uint8_t) -> uint8_t {
        ++opened;
        return open_answer;
    };
    gth_hooks.status_end = [] { ++ended; };
    gaitor->step_count_set(2);
    for (uint8_t answer : {uint8_t(0), uint8_t(1)}) {
        opened = ended = 0;
        open_answer = answer;
        gaitor->walk_do_f();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(ended, answer == 0 ? 1 : 0);
    }
}

TEST_F(WalkEngine, CurrentLegSetSwapsOnlyInTheStartState)
{
    gaitor->start_step_skip_f();   // leaves the model walking
    gaitor->start_f();
    EXPECT_EQ(state, GTM_STATE_WALKING);
    int8_t leg = gaitor->current_leg_get_f();
    gaitor->current_leg_set(leg);
    EXPECT_EQ(gaitor->current_leg_get_f(), leg);

    state = GTM_STATE_START;
    leg_data* stance = stleg;
    gaitor->current_leg_set(leg ? 0 : 1);
    EXPECT_NE(gaitor->current_leg_get_f(), leg);
    EXPECT_NE(stleg, stance);
    EXPECT_EQ(state, GTM_STATE_START);
}

TEST_F(WalkEngine, WalkingStepAt110StepsPerMinute)
{
    walking_step_at(110);
    EXPECT_EQ(frnum_endds, 4);
    EXPECT_EQ(frnum_impact, 16);
    EXPECT_EQ(frnum_endsw1, 10);
    EXPECT_EQ(frnum_endsw2, 14);
    EXPECT_EQ(gaitor->number_of_frames_get_f(), 16);
    for (int32_t i = 0; i <= 16; ++i) {
        int32_t expected = i <= 4 || i == 16 ? GTM_STATE_STANCE : GTM_STATE_WALKING;
        EXPECT_EQ(walk[i].state, expected) << i;
        if (i > 0) {
            EXPECT_NEAR(walk[i].time - walk[i - 1].time, 0.03333, 1e-5) << i;
        }
    }
}

TEST_F(WalkEngine, SpineSharesOfThePelvisTurnsAndList)
{
    walking_step_at(110);
    // The heel-strike frame takes the step's final pelvis turn; the spine follows it in
    // the next step.
    for (int32_t i = 0; i < frnum_impact; ++i) {
        const walk_data& w = walk[i];
        for (int k = 1; k < 5; ++k) EXPECT_FLOAT_EQ(w.lumbar_x[k], w.lumbar_x[0]) << i;
        double lower = 0, upper = 0, neck = 0, list = 0;
        for (float a : w.lumbar_y) lower += a;
        for (int k = 7; k < 12; ++k) lower += w.thorax_y[k];
        for (int k = 0; k < 6; ++k) upper += w.thorax_y[k];
        for (float a : w.cervical_y) neck += a;
        for (float a : w.lumbar_z) list += a;
        EXPECT_NEAR(lower, w.pelvis_rotation, 1e-4) << i;
        EXPECT_NEAR(upper, w.right_shoulder[1], 1e-4) << i;
        EXPECT_NEAR(neck, -w.right_shoulder[1], 1e-4) << i;
        // The lumbar joints take out the list: b = -list.
        EXPECT_NEAR(list, -w.pelvis_list, 1e-4) << i;
        EXPECT_FLOAT_EQ(w.lumbar_z[0], 0);
        EXPECT_NEAR(w.lumbar_z[4], 2 * w.lumbar_z[3], 1e-5) << i;
    }
}

TEST_F(WalkEngine, WithoutPelvicListTheSwingHipFollowsTheStanceHip)
{
    gaitor->old_parameters_set_f(0, 0, 110);
    gaitor->start_f();
    gait[GTM_GAIT_PELVIC_LIST] = 0;
    gaitor->steps_f(1);
    for (int32_t i = 0; i <= frnum_impact; ++i) {
        EXPECT_EQ(swleg[i].hip_y, stleg[i].hip_y) << i;
        EXPECT_EQ(walk[i].pelvis_list, 0) << i;
        for (float a : walk[i].lumbar_z) EXPECT_EQ(a, 0) << i;
    }
}

TEST(WalkGeometry, CircleIntersectCases)
{
    coord2 out[2] = {{-7, -7}, {-7, -7}};
    // Equal centres, one circle inside the other.
    EXPECT_EQ(circle_intersect({0, 0}, 1, {0, 0}, 2, out), 0);
    EXPECT_EQ(circle_intersect({0, 0}, 5, {1, 0}, 1, out), 0);
    // Apart: nothing written.
    EXPECT_EQ(circle_intersect({0, 0}, 1, {5, 0}, 1, out), -1);
    EXPECT_EQ(out[0].x, -7);
    EXPECT_EQ(out[0].y, -7);
    // Touching from outside, along x and along y.
    EXPECT_EQ(circle_intersect({0, 0}, 1, {3, 0}, 2, out), 1);
    EXPECT_FLOAT_EQ(out[0].x, 1);
    EXPECT_NEAR(out[0].y, 0, 1e-6);
    EXPECT_EQ(circle_intersect({0, 0}, 1, {0, 3}, 2, out), 1);
    EXPECT_FLOAT_EQ(out[0].x, 0);
    EXPECT_FLOAT_EQ(out[0].y, 1);
    // Crossing: the 3-4-5 triangle points of two circles.
    EXPECT_EQ(circle_intersect({0, 0}, 5, {0, 8}, 5, out), 2);
    EXPECT_FLOAT_EQ(out[0].x, 3);
    EXPECT_FLOAT_EQ(out[0].y, 4);
    EXPECT_FLOAT_EQ(out[1].x, -3);
    EXPECT_FLOAT_EQ(out[1].y, 4);
    EXPECT_EQ(circle_intersect({0, 0}, 5, {8, 0}, 5, out), 2);
    EXPECT_FLOAT_EQ(out[0].x, 4);
    EXPECT_FLOAT_EQ(out[0].y, 3);
    EXPECT_FLOAT_EQ(out[1].x, 4);
    EXPECT_FLOAT_EQ(out[1].y, -3);
}

TEST(WalkGeometry, ThighShankAngles)
{
    gtm_test_reset();
    body[GTM_BODY_THIGH] = 0.4f;
    body[GTM_BODY_SHANK] = 0.4f;
    body[GTM_BODY_LEG_LENGTH] = 0.8f;
    leg_data leg[1] = {};

    // A leg at full length is straight and records the bad-key error.
    thigh_shank(0.8f, 0.1f, leg, 0);
    EXPECT_NEAR(leg[0].knee_angle, 0, 1e-3);
    EXPECT_NEAR(leg[0].hip_angle, 0.1, 1e-3);
    EXPECT_EQ(gtc_gaitor_error_get_f(), GTC_ERROR_BAD_KEYFRAME);

    // Equal thigh and shank over a hip-to-ankle distance of 0.4 make an equilateral
    // triangle: 60 degrees at hip and ankle, knee bent by 120.
    gtc_gaitor_error_set(0);
    thigh_shank(0.4f, 0, leg, 0);
    EXPECT_NEAR(leg[0].hip_angle, -M_PI / 3, 1e-5);
    EXPECT_NEAR(leg[0].knee_angle, 2 * M_PI / 3, 1e-5);
    EXPECT_EQ(gtc_gaitor_error_get_f(), 0);
    gtm_test_reset();
}

// Every height and step frequency the dialog allows walks without NaN or infinity in
// any frame: the guarded geometry and the stop step's rest keep every angle a number.
TEST_F(WalkEngine, NoNaNOrInfinityOverHeightsAndStepFrequencies)
{
    const float heights[] = {1.0f, 1.3f, 1.69f, 1.9f, 2.2f};
    const float frequencies[] = {27.78f, 40, 60, 90, 110, 132, 150, 180};
    for (float height : heights) {
        for (float frequency : frequencies) {
            gaitor->height_set(height);
            gait[GTM_GAIT_STEP_FREQUENCY] = frequency;
            gait[GTM_GAIT_STEP_LENGTH] = frequency <= 132 ? float(0.004 * frequency * height) : sl_norm;
            gait[GTM_GAIT_VELOCITY] = gait[GTM_GAIT_STEP_LENGTH] * frequency;
            gaitor->include_start_step_set(1);
            gaitor->include_end_step_set(1);
            gaitor->step_count_set(4);
            int32_t bad_frames = 0;
            auto check_step = [&] {
                for (int32_t i = 0; i <= frnum_impact; ++i) {
                    const float* field = &walk[i].pelvis_x;
                    const float* end = &walk[i].left_elbow + 1;
                    for (; field != end; ++field)
                        if (!std::isfinite(*field)) ++bad_frames;
                }
            };
            gaitor->start_f();
            check_step();
            for (int k = 0; k < 3; ++k) {
                gaitor->steps_f(1);
                check_step();
            }
            gaitor->stop_f();
            check_step();
            EXPECT_EQ(bad_frames, 0) << "height " << height << " frequency " << frequency;
            EXPECT_LE(frnum_impact, 64);
        }
    }
}

// A stop step right after a stop step, with the toes clear of the ground, has nothing
// left to swing: the swing hip stays at 0, where the rest formula's ratio of hip
// angles has no value. The knee keeps its angle and every frame stays a number.
TEST_F(WalkEngine, StopStepAfterAStopStepKeepsTheKneeWhereTheHipIsZero)
{
    gaitor->start_f();
    gaitor->stop_f();
    gait[GTM_GAIT_TOE_CLEARANCE] = -10;
    gaitor->stop_f();
    int32_t resting = 0;
    for (int32_t i = frnum_endsw1 + 1; i < frnum_impact; ++i) {   // the last frame closes the walk
        if (swleg[i - 1].hip_angle != 0) continue;
        ++resting;
        EXPECT_EQ(swleg[i].knee_angle, swleg[i - 1].knee_angle) << i;
    }
    EXPECT_GT(resting, 0);
    for (int32_t i = 0; i <= frnum_impact; ++i) {
        const float* field = &walk[i].pelvis_x;
        for (; field != &walk[i].left_elbow + 1; ++field) ASSERT_TRUE(std::isfinite(*field)) << i;
    }
}
