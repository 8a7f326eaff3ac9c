// The gait model's set-up: anatomy, limits and default gait, start pose, heel-strike
// geometry, step timing and hip keys, the gait from partial values, and the guards
// that keep a bad height, speed or geometry from turning into NaN or a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "em_error_mgr.h"
#include "gtm_gait_model.h"

using namespace gtm;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class GaitModel : public testing::Test {
protected:
    void SetUp() override
    {
        gtm_test_reset();
        init_anatomy();
        init_attributes();
        init_angles();
        init_limits();
    }
    void TearDown() override { gtm_test_reset(); }

    // What an anatomy change does: the default fractions of another height.
    static void height_use(float height)
    {
        body[GTM_BODY_HEIGHT] = height;
        init_anatomy_default();
        gtm_anatomy_scale();
        init_attributes();
        init_angles();
        init_limits();
    }

    // The timing of one walking step at a step frequency.
    static void walking_step(float frequency)
    {
        gait[GTM_GAIT_STEP_FREQUENCY] = frequency;
        state = GTM_STATE_WALKING;
        init_step();
    }
};

double law_of_cosines(double a, double b, double angle)
{
    return std::sqrt(a * a + b * b - 2 * a * b * std::cos(angle));
}

} // namespace

TEST_F(GaitModel, DefaultBodyLimitsAndGait)
{
    EXPECT_FLOAT_EQ(body[GTM_BODY_HEIGHT], 1.69f);
    EXPECT_NEAR(sl_norm, 0.89232, 1e-6);
    EXPECT_NEAR(sl_max, 1.014, 1e-6);
    EXPECT_NEAR(v_max, 160.6176, 1e-4);
    EXPECT_NEAR(sl_min, 0.25, 1e-6);
    EXPECT_NEAR(v_min, 50.0 / 3, 1e-5);
    EXPECT_FLOAT_EQ(gait[GTM_GAIT_VELOCITY], 83);
    EXPECT_NEAR(gait[GTM_GAIT_STEP_FREQUENCY], 110.8066, 1e-3);
    EXPECT_NEAR(gait[GTM_GAIT_STEP_LENGTH], 0.74905, 1e-5);
    EXPECT_NEAR(gait[GTM_GAIT_TOE_CLEARANCE], 0.00845, 1e-7);
}

TEST_F(GaitModel, AnatomyIsScaledByTheHeightAndTheFootDistancesDerived)
{
    // The 1.69 m walker, worked by hand: lengths in metres, angles in radians.
    struct Case { int element; double expected; };
    const Case cases[] = {
        {GTM_BODY_HIP_WIDTH, 0.169},
        {GTM_BODY_047_DIMENSION, 0.7943},
        {GTM_BODY_THIGH, 0.400023},
        {GTM_BODY_SHANK, 0.415064},
        {GTM_BODY_LEG_LENGTH, 0.815087},
        {GTM_BODY_PELVIS_X, 0.050024},            // the heel's length behind the ankle
        {GTM_BODY_HEEL_HEIGHT, 0},
        {GTM_BODY_ANKLE_TO_HEEL, 0.0820723},
        {GTM_BODY_ANKLE_TO_BALL, 0.1359930},
        {GTM_BODY_BALL_TO_TOE, 0.0837587},
        {GTM_BODY_ANKLE_TO_TOE, 0.2197513},
        {GTM_BODY_BALL_ANGLE, 0.2989558},
        {GTM_BODY_TOE_ANGLE, 0.3032460},
        {GTM_BODY_HEEL_ANGLE, 0.9153518},
        {GTM_BODY_TOE_TIP_ANGLE, 0.3005910},
    };
    for (const Case& c : cases) EXPECT_NEAR(body[c.element], c.expected, 2e-6) << "element " << c.element;
}

TEST_F(GaitModel, AttributesAreStoredInRadiansWithTheModelsPi)
{
    // Degrees turned into radians with the model's pi of 3.1415926.
    struct Case { int element; double expected; };
    const Case cases[] = {
        {GTM_GAIT_STANCE_KNEE_FLEXION, 0.13962634}, {GTM_GAIT_HIP_LOWERING, 1.0},
        {GTM_GAIT_PELVIS_ROTATION, 0.22689280},     {GTM_GAIT_PELVIC_LIST, 1.0},
        {GTM_GAIT_ARM_SWING, 0.8},                  {GTM_GAIT_ARM_ABDUCTION, 0},
        {GTM_GAIT_ELBOW_MAX, 0.61086523},           {GTM_GAIT_ELBOW_MIN, 0.08726646},
        {GTM_GAIT_TRUNK_LEAN, 0},                   {GTM_GAIT_TRUNK_FLEXION, 0.03490658},
        {GTM_GAIT_STRIKE_KNEE_FLEXION, 0.08726646}, {GTM_GAIT_COUNTER_ROTATION, 0.6},
        {GTM_GAIT_TOE_OUT, 0.08726646},             {GTM_GAIT_STRIDE_WIDTH, 0.8},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(gait[c.element], float(c.expected)) << "element " << c.element;

    // Feet 0.1352 m apart under hips 0.169 m apart: each leg tilts inward by
    // asin(0.0338 / 1.630174).
    EXPECT_NEAR(stride_width, 0.1352, 1e-7);
    EXPECT_NEAR(stride_width_angle, 0.02073547, 1e-7);
}

TEST_F(GaitModel, StartPoseStandsOnTheRightLegWithTheLegsTiltedToTheStrideWidth)
{
    const float leg = body[GTM_BODY_LEG_LENGTH];
    const float ankle = body[GTM_BODY_ANKLE_HEIGHT];
    const float heel_back = body[GTM_BODY_HEEL_BACK];
    EXPECT_EQ(state, GTM_STATE_START);
    EXPECT_EQ(gaitor_left_leg, 1);
    EXPECT_EQ(stleg, leg1);
    EXPECT_EQ(swleg, leg2);
    EXPECT_EQ(theta5_des, -1.5707963f);
    EXPECT_EQ(frnum_impact, 0);
    EXPECT_EQ(lateral_disp_sign, 1);

    EXPECT_FLOAT_EQ(st[0].ankle_x, heel_back);
    EXPECT_FLOAT_EQ(st[0].ankle_y, ankle);
    EXPECT_FLOAT_EQ(st[0].virtual_leg_length, leg);
    EXPECT_FLOAT_EQ(x_ankle_old, heel_back);
    EXPECT_FLOAT_EQ(y_ankle_old, ankle);
    for (const leg_data* frame : {&leg1[0], &leg2[0]}) {
        EXPECT_FLOAT_EQ(frame->hip_x, heel_back);
        EXPECT_FLOAT_EQ(frame->hip_y, ankle + leg);
        EXPECT_EQ(frame->ankle_angle, -1.5707963f);
        EXPECT_EQ(frame->knee_angle, 0);
        EXPECT_FLOAT_EQ(frame->elbow_angle, gait[GTM_GAIT_ELBOW_MIN]);
    }
    EXPECT_EQ(leg1[0].phase, GTM_PHASE_STANCE_1);
    EXPECT_EQ(leg1[1].phase, GTM_PHASE_STANCE_1);
    EXPECT_EQ(leg2[0].phase, GTM_PHASE_SWING_1);
    EXPECT_FLOAT_EQ(stance_hip[0].f, heel_back);
    EXPECT_FLOAT_EQ(stance_hip[6].f, ankle + leg);
    EXPECT_EQ(stance_hip[7].i, 0);

    const walk_data& frame = walk[0];
    EXPECT_EQ(frame.state, GTM_STATE_START);
    EXPECT_EQ(frame.right_leg_phase, GTM_PHASE_STANCE_1);
    EXPECT_EQ(frame.left_leg_phase, GTM_PHASE_SWING_1);
    EXPECT_FLOAT_EQ(frame.pelvis_x, heel_back);
    EXPECT_NEAR(frame.pelvis_y, 0.8799768, 1e-6);   // the tilted leg's height over the ankle
    EXPECT_FLOAT_EQ(frame.right_hip[2], -stride_width_angle);
    EXPECT_FLOAT_EQ(frame.left_hip[2], stride_width_angle);
    EXPECT_FLOAT_EQ(frame.right_ankle[1], -gait[GTM_GAIT_TOE_OUT]);
    EXPECT_FLOAT_EQ(frame.left_ankle[1], gait[GTM_GAIT_TOE_OUT]);
    EXPECT_FLOAT_EQ(frame.right_ankle[2], stride_width_angle);
    EXPECT_FLOAT_EQ(frame.left_ankle[2], -stride_width_angle);
}

TEST_F(GaitModel, HeelStrikeGeometryClosesItsTriangles)
{
    const double t = body[GTM_BODY_THIGH], s = body[GTM_BODY_SHANK];
    // Hip to ankle with the knee flexed 8 degrees (mid-stance) and 5 (heel strike).
    EXPECT_NEAR(stancel1_max, 0.8131022, 1e-6);
    const double strike = 0.8143115;
    EXPECT_NEAR(body[GTM_BODY_STRIKE_HIP_TO_ANKLE], strike, 1e-6);
    // Thigh, hip-to-ankle line and shank form the leg's triangle.
    EXPECT_NEAR(law_of_cosines(t, strike, body[GTM_BODY_STRIKE_THIGH_ANGLE]), s, 1e-5);
    // Hip-to-ankle, hip-to-heel and ankle-to-heel form the heel's triangle.
    const double heel = body[GTM_BODY_ANKLE_TO_HEEL];
    const double hip_to_heel = body[GTM_BODY_STRIKE_HIP_TO_HEEL];
    EXPECT_NEAR(law_of_cosines(strike, hip_to_heel, body[GTM_BODY_STRIKE_ANKLE_HEEL_ANGLE]), heel, 1e-5);
    // The straighter leg at heel strike is the longer one.
    EXPECT_GT(body[GTM_BODY_STRIKE_HIP_TO_ANKLE], stancel1_max);
}

TEST_F(GaitModel, StepTimingRoundsPhasesToFrames)
{
    struct Case { float frequency; int32_t endds, impact, endsw1, endsw2; };
    const Case cases[] = {
        {110, 4, 16, 10, 14},
        // Double support of 0.0019 s rounds to nothing and is raised to one unit.
        {180, 2, 2 * 5 + 2, 2 + 4, 2 + 4 + 3},
        // The slowest walk the ranges allow still fits the 75-frame arrays.
        {27.777779f, 32, 64, 32 + 16, 32 + 16 + 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        walking_step(c.frequency);
        EXPECT_EQ(frnum_endds, c.endds);
        EXPECT_EQ(frnum_impact, c.impact);
        EXPECT_EQ(frnum_endsw1, c.endsw1);
        EXPECT_EQ(frnum_endsw2, c.endsw2);
        EXPECT_EQ(stance_hip[13].i, c.endds / 2 + 1);
        EXPECT_EQ(stance_hip[2].i, c.endds / 2 + (c.impact - c.endds) / 2);
        EXPECT_LT(frnum_impact, GTM_FRAMES);
    }
}

TEST_F(GaitModel, StartStepHasNoDoubleSupport)
{
    gait[GTM_GAIT_STEP_FREQUENCY] = 110;
    init_step();   // state 5 from init_angles
    EXPECT_EQ(frnum_endds, 0);
    EXPECT_EQ(stance_hip[13].i, 1);
    // The half stride gives up its double support: single support 0.4202 s, 6 units.
    EXPECT_EQ(stance_hip[7].i, 6);
    EXPECT_EQ(frnum_impact, 12);
    EXPECT_EQ(stance3_knee, 0);
    // The end-of-double-support height of the start step is where the step began.
    EXPECT_EQ(stance_hip[12].f, stance_hip[9].f);
}

TEST_F(GaitModel, WalkingStepPutsTheHipOnTheHeelStrikeCircle)
{
    walking_step(110);
    // Worked by hand for the 1.69 m walker's 0.74905 m step: the pelvis turns by
    // 13 degrees x 0.74905 / 1.014 = 0.1676082 rad, which carries the hips forward, so
    // the heel reaches 0.74905 - sin(0.1676082) x 0.169 = 0.7208594 m ahead and the hip
    // strikes halfway plus the heel's length behind the ankle.
    const float rotation = 0.1676082f;
    EXPECT_NEAR(pelvis_rot, -rotation, 1e-6);   // the previous rotation was 0
    const double next_heel_x = x_heel + 0.7208594;
    EXPECT_NEAR(stance_hip[5].f, 0.4104537, 1e-6);
    EXPECT_NEAR(stance_hip[6].f, 0.8221122, 1e-6);
    // The hip stands the heel-strike hip-to-heel distance (0.8787606 m) from the next
    // heel contact.
    EXPECT_NEAR(body[GTM_BODY_STRIKE_HIP_TO_HEEL], 0.8787606, 1e-6);
    EXPECT_NEAR(std::hypot(next_heel_x - stance_hip[5].f, stance_hip[6].f - y_nextheel), 0.8787606, 1e-6);
    // The thigh's angle at heel strike: leg line, heel and thigh angles together.
    EXPECT_NEAR(theta3_des, -0.4655413, 1e-6);
    // Mid-stance the hip is the flexed leg's length above the ankle.
    EXPECT_NEAR(stance_hip[1].f, 0.8781672, 1e-6);
    EXPECT_NEAR(stance_hip[12].f, stance_hip[6].f + (stance_hip[1].f - stance_hip[6].f) / -5, 1e-6);
    EXPECT_EQ(stance_hip[16].i, stance_hip[13].i);

    // The next step starts where this one strikes, and the pelvis turns the other way.
    const float strike_x = stance_hip[5].f, strike_y = stance_hip[6].f;
    init_step();
    EXPECT_EQ(stance_hip[8].f, strike_x);
    EXPECT_EQ(stance_hip[9].f, strike_y);
    EXPECT_EQ(stance_hip[10].i, 6);
    EXPECT_NEAR(pelvis_rot, rotation, 1e-6);
    EXPECT_NEAR(pelvis_rot_old, -rotation, 1e-6);
}

TEST_F(GaitModel, StopStepEndsWithTheHipStandingAboveTheAnkle)
{
    walking_step(110);
    const float last_low = stance_hip[12].f;
    state = GTM_STATE_STOP;
    init_step();
    EXPECT_EQ(frnum_endsw1, 12);   // trunc(0.4202 x 1.35 / 2 / 0.03333) + 4
    EXPECT_EQ(pelvis_rot, 0);
    EXPECT_FLOAT_EQ(w_des, body[GTM_BODY_LEG_LENGTH]);
    EXPECT_FLOAT_EQ(stance_hip[5].f, body[GTM_BODY_HEEL_BACK] + x_heel);
    EXPECT_FLOAT_EQ(stance_hip[14].f, stance_hip[5].f);
    EXPECT_FLOAT_EQ(stance_hip[6].f, body[GTM_BODY_ANKLE_HEIGHT] + body[GTM_BODY_LEG_LENGTH]);
    EXPECT_FLOAT_EQ(stance_hip[15].f, stance_hip[6].f);
    EXPECT_FLOAT_EQ(stance_hip[1].f, (last_low + stance_hip[6].f) / 2);
    EXPECT_EQ(stance_hip[16].i, 0);
}

TEST_F(GaitModel, GaitFromPartialValues)
{
    struct Case {
        const char* what;
        float v, l, f;
        bool accepted;
        double velocity, length, frequency;
    };
    // Worked by hand for the 1.69 m walker: step length 0.004 f H up to 132 steps a
    // minute, where it reaches its norm 0.89232 m; 1.014 m at most.
    const Case cases[] = {
        {"velocity", 83, 0, 0, true, 83, 0.7490527, 110.8066},
        {"fast velocity: the step length stops at its norm", 150, 0, 0, true, 150, 0.89232, 168.1011},
        {"short step length", 0, 0.5f, 0, true, 36.98225, 0.5, 73.96450},
        {"long step length", 0, 0.95f, 0, true, 137.2887, 0.95, 144.5144},
        {"easy step frequency", 0, 0, 100, true, 67.6, 0.676, 100},
        {"fast step frequency", 0, 0, 150, true, 133.848, 0.89232, 150},
        {"velocity and step length", 100, 0.8f, 0, true, 100, 0.8, 125},
        {"velocity and step frequency", 100, 0, 120, true, 100, 100.0 / 120, 120},
        {"step length and frequency", 0, 0.7f, 120, true, 84, 0.7, 120},
        {"all three unchanged", 90, 0.75f, 120, true, 90, 0.75, 120},
        {"frequency above 180", 0, 0, 200, false, 0, 0, 0},
        {"step length beyond the longest", 0, 1.2f, 0, false, 0, 0, 0},
        {"velocity too slow for 40 steps a minute", 10, 0, 0, false, 0, 0, 0},
        {"step length below 0.25", 0.2f * 100, 0.2f, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gtm_test_reset();
        init_anatomy();
        init_attributes();
        const float before[3] = {gait[0], gait[1], gait[2]};
        EXPECT_EQ(loco_set_gait_parameters(c.v, c.l, c.f), c.accepted ? 1 : 0);
        EXPECT_FALSE(em_error_occurred_f());
        if (c.accepted) {
            EXPECT_NEAR(gait[GTM_GAIT_VELOCITY], c.velocity, 1e-3);
            EXPECT_NEAR(gait[GTM_GAIT_STEP_LENGTH], c.length, 1e-5);
            EXPECT_NEAR(gait[GTM_GAIT_STEP_FREQUENCY], c.frequency, 1e-3);
        } else {
            EXPECT_EQ(gait[0], before[0]);
            EXPECT_EQ(gait[1], before[1]);
            EXPECT_EQ(gait[2], before[2]);
        }
    }
}

TEST_F(GaitModel, AbsurdGaitValuesAreRefusedWithAnErrorAndChangeNothing)
{
    struct Case { const char* what; float v, l, f; };
    const Case cases[] = {
        {"velocity not a number", kNaN, 0, 0},
        {"negative velocity", -83, 0, 0},
        {"negative step length", 0, -0.7f, 0},
        {"step frequency not a number", 0, 0, kNaN},
        {"infinite step length", 0, std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        em_error_reset();
        const float before[3] = {gait[0], gait[1], gait[2]};
        EXPECT_EQ(loco_set_gait_parameters(c.v, c.l, c.f), 0);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(gait[0], before[0]);
        EXPECT_EQ(gait[1], before[1]);
        EXPECT_EQ(gait[2], before[2]);
    }
}

TEST_F(GaitModel, AbsurdHeightIsRefusedWithAnErrorAndChangesNothing)
{
    for (float height : {0.0f, -1.69f, kNaN}) {
        SCOPED_TRACE(height);
        em_error_reset();
        const float norm = sl_norm, frequency = gait[GTM_GAIT_STEP_FREQUENCY];
        const float thigh = body[GTM_BODY_THIGH], leg = body[GTM_BODY_LEG_LENGTH];
        body[GTM_BODY_HEIGHT] = height;
        gtm_anatomy_scale();
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(body[GTM_BODY_THIGH], thigh);
        EXPECT_EQ(body[GTM_BODY_LEG_LENGTH], leg);
        em_error_reset();
        init_attributes();
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(sl_norm, norm);
        EXPECT_EQ(gait[GTM_GAIT_STEP_FREQUENCY], frequency);
        em_error_reset();
        EXPECT_EQ(loco_set_gait_parameters(83, 0, 0), 0);
        EXPECT_TRUE(em_error_occurred_f());
        body[GTM_BODY_HEIGHT] = 1.69f;
    }
}

TEST_F(GaitModel, StepWithoutAValidFrequencyIsRefused)
{
    for (float frequency : {0.0f, -110.0f, kNaN}) {
        SCOPED_TRACE(frequency);
        em_error_reset();
        gait[GTM_GAIT_STEP_FREQUENCY] = frequency;
        state = GTM_STATE_WALKING;
        const int32_t impact = frnum_impact;
        init_step();
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(frnum_impact, impact);
    }
}

TEST(GaitGuards, GuardedMathGivesEdgeValuesInsteadOfNaN)
{
    EXPECT_EQ(m_acosf(1.2f), 0.0f);
    EXPECT_FLOAT_EQ(m_acosf(-7), 3.14159265f);
    EXPECT_FLOAT_EQ(m_asinf(3), 1.57079633f);
    EXPECT_FLOAT_EQ(m_asinf(-3), -1.57079633f);
    EXPECT_EQ(m_sqrtf(-0.1f), 0.0f);
    EXPECT_FLOAT_EQ(m_sqrtf(2.25f), 1.5f);
    EXPECT_FALSE(std::isnan(m_asinf(kNaN)));
    EXPECT_FALSE(std::isnan(m_acosf(kNaN)));
    EXPECT_EQ(m_sqrtf(kNaN), 0.0f);
}

// Over a grid of walker heights and step frequencies the set-up never yields a value
// that is not a number, and every step fits the per-frame arrays.
TEST_F(GaitModel, SetUpStaysFiniteOverHeightsAndFrequencies)
{
    for (float height : {0.4f, 0.9f, 1.2f, 1.69f, 2.1f, 2.6f}) {
        for (float frequency : {27.777779f, 40.0f, 80.0f, 110.0f, 132.0f, 160.0f, 180.0f}) {
            SCOPED_TRACE(testing::Message() << height << " m at " << frequency << " steps/min");
            height_use(height);
            gait[GTM_GAIT_STEP_FREQUENCY] = frequency;
            init_step();   // the start step
            for (int k = 0; k < 3; ++k) walking_step(frequency);
            state = GTM_STATE_STOP;
            init_step();
            EXPECT_FALSE(em_error_occurred_f());
            for (float value : body) EXPECT_TRUE(std::isfinite(value));
            for (float value : gait) EXPECT_TRUE(std::isfinite(value));
            for (int k : {0, 1, 3, 4, 5, 6, 8, 9, 11, 12, 14, 15}) EXPECT_TRUE(std::isfinite(stance_hip[k].f)) << k;
            for (float value : {theta3_des, w_des, stance3_knee, stancel1_max, pelvis_rot, stride_width_angle})
                EXPECT_TRUE(std::isfinite(value));
            EXPECT_LE(frnum_impact, 64);
        }
    }
}

// A zero-sized body (all lengths 0) is a degenerate geometry, not a crash: the
// guarded divisions and roots give angles and lengths of 0.
TEST_F(GaitModel, DegenerateBodyGivesFiniteGeometry)
{
    for (int element : {GTM_BODY_THIGH, GTM_BODY_SHANK, GTM_BODY_HEEL_BACK, GTM_BODY_ANKLE_HEIGHT,
                        GTM_BODY_BALL_FORWARD, GTM_BODY_BALL_DROP, GTM_BODY_TOE_LENGTH, GTM_BODY_HIP_WIDTH})
        body[element] = 0;
    body[GTM_BODY_HEIGHT] = 1;
    gtm_anatomy_scale();
    init_attributes();
    init_angles();
    init_limits();
    walking_step(110);
    for (float value : body) EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(std::isfinite(theta3_des));
    EXPECT_TRUE(std::isfinite(stance_hip[6].f));
}
