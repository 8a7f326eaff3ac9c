// Set-up of the gait model: anatomy, attributes and limits, start pose, heel-strike
// geometry, step timing and hip keys, and the gait from partial values.
//
// The arithmetic follows the model's own mix of float records and double constants
// (a float times a double constant is worked in double and stored as float), because
// frame counts come from rounding these values and must come out the same everywhere.
#include "gtm_gait_model.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "em_error_mgr.h"
#include "rsc_resource_ids.h"

namespace gtm {
// The model keeps its whole state in these globals, so the set-up routines work as a chain:
// init_anatomy fills body, init_attributes needs the scaled lengths, init_angles needs both,
// init_limits needs the ankle angle from init_angles, and init_step can then be run once per step.
// Calling them in another order makes a later one work from stale or zero values.
float body[GTM_BODY_SIZE];
float gait[GTM_GAIT_SIZE];
leg_data leg1[GTM_FRAMES];
leg_data leg2[GTM_FRAMES];
leg_data* stleg;
leg_data* swleg;
stance_data st[GTM_FRAMES];
walk_data walk[GTM_FRAMES];
// Elements 2, 7, 10, 13 and 16 hold whole counts of two-frame units through .i; the others hold
// hip coordinates in metres through .f. An element must be read through the member it was written
// with.
stance_hip_number stance_hip[GTM_STANCE_HIP_SIZE];
int32_t state;
int32_t fr_num;
int32_t frnum_endds;
int32_t frnum_impact;
int32_t frnum_endsw1;
int32_t frnum_endsw2;
float tcur;
uint8_t gaitor_left_leg = 1;
int16_t gtc_error;
float sl_min, sl_max, sl_norm, v_min, v_max;
float stride_width, stride_width_angle;
float x_heel, y_heel, y_nextheel;
float x_ankle_old, y_ankle_old;
float theta3_des, theta5_des;
float w_des;
float stance3_knee;
float stancel1_max;
float pelvis_rot, pelvis_rot_old;
int32_t lateral_disp_sign;
} // namespace gtm

using namespace gtm;

namespace {

constexpr double kDegrees = GTM_PI / 180;    // degrees to radians with the model's pi
// Both lengths lie slightly below 1/15 and 1/30 second, so a duration that is an exact number of
// frames divides to just above that number and survives truncation: 0.1 / 0.03333 is 3.0003, which
// gives 3.
constexpr double kTwoFrames = 0.06666;       // phase lengths are rounded to these
constexpr double kOneFrame = 0.03333;
constexpr double kSlowestWalk = 16.666666666666668;  // metres per minute

// The fractions of the height of the default anatomy (elements 2 and 4 to 11).
constexpr float kAnatomyFractions[][2] = {
    {GTM_BODY_HIP_WIDTH, 0.1f},     {GTM_BODY_047_DIMENSION, 0.47f}, {GTM_BODY_THIGH, 0.2367f},
    {GTM_BODY_SHANK, 0.2456f},      {GTM_BODY_BALL_FORWARD, 0.0769f}, {GTM_BODY_TOE_LENGTH, 0.0473f},
    {GTM_BODY_BALL_DROP, 0.0237f},  {GTM_BODY_HEEL_BACK, 0.0296f},   {GTM_BODY_ANKLE_HEIGHT, 0.0385f},
};

// The gait's basic laws: step length grows as 0.004 f H up to 132 steps per minute,
// where it reaches sl_norm.
constexpr double kLengthPerStep = 0.004;
// The two laws meet here: 0.004 * 132 is 0.528, the factor that init_attributes uses for sl_norm.
// Changing one of the three numbers alone would make the step length jump at this frequency.
constexpr float kNormalFrequency = 132;
constexpr float kFastestFrequency = 180;
constexpr float kSlowestFrequency = 40;
constexpr float kShortestStep = 0.25f;

// a / b, or 0 when b is 0: a degenerate geometry (a zero length) reads as "no angle"
// instead of a division by zero.
double ratio(double a, double b)
{
    return b == 0 ? 0.0 : a / b;
}

bool positive_number(float x)
{
    return std::isfinite(x) && x > 0;
}

// Law of cosines: the third side opposite the angle between sides a and b.
float third_side(float a, float b, double angle)
{
    return m_sqrtf(float(a * a + b * b - 2 * a * b * std::cos(angle)));
}

// A count of two-frame units: the value rounded by adding 0.5 and truncating.
int32_t two_frame_units(double seconds)
{
    // With 0.123 s the quotient is 1.84, plus 0.5 is 2.34, so the result is 2 units or four
    // frames. The cast truncates toward zero, so this rounds to nearest only for durations that
    // are not negative.
    return int32_t(seconds / kTwoFrames + 0.5);
}

// The standing frame 0 of one leg above the stance ankle.
void leg_standing_set(leg_data* leg, float ankle_x, float ankle_y)
{
    // The sine and cosine of zero put the hip straight above the ankle at full leg length. Only
    // frame 0 is passed in, and the phase is left for init_angles to set. The elbow angle comes
    // from gait, so init_attributes must have run.
    float leg_length = body[GTM_BODY_LEG_LENGTH];
    leg->hip_x = float(ankle_x + leg_length * std::sin(0.0));
    leg->hip_y = float(ankle_y + leg_length * std::cos(0.0));
    leg->hip_angle = 0;
    leg->knee_angle = 0;
    leg->toe_angle = 0;
    leg->ankle_angle = GTM_STANDING_ANKLE;
    leg->foot_flag = 0;
    leg->shoulder_angle = 0;
    leg->elbow_angle = gait[GTM_GAIT_ELBOW_MIN];
}

// Walk frame 0: the pelvis over the standing legs, the legs tilted in to the stride
// width, feet turned out, spine straight, arms hanging at their abduction.
void walk_frame_standing_set(walk_data* frame)
{
    float tilt = stride_width_angle;
    float toe_out = gait[GTM_GAIT_TOE_OUT];
    float abduction = gait[GTM_GAIT_ARM_ABDUCTION];
    frame->time = tcur;
    frame->state = GTM_STATE_START;
    // The phases are copied from the leg records, so init_angles sets them before it calls this.
    frame->right_leg_phase = leg1[0].phase;
    frame->left_leg_phase = leg2[0].phase;
    frame->pelvis_x = body[GTM_BODY_PELVIS_X];
    // Tilting the legs sideways lowers the pelvis by the cosine of the tilt. The ankle height is
    // added because leg length is measured from hip to ankle, not to the floor.
    frame->pelvis_y = float(body[GTM_BODY_LEG_LENGTH] * std::cos(0.0) * std::cos(double(tilt)) +
                            body[GTM_BODY_ANKLE_HEIGHT]);
    frame->pelvis_z = 0;
    // A zero here also decides the direction of the first step: init_step turns the pelvis to the
    // negative side when the previous rotation is not below zero.
    pelvis_rot = 0;
    frame->pelvis_rotation = 0;
    frame->pelvis_list = 0;
    frame->right_hip[0] = 0, frame->right_hip[1] = 0, frame->right_hip[2] = -tilt;
    frame->left_hip[0] = 0, frame->left_hip[1] = 0, frame->left_hip[2] = tilt;
    frame->right_knee = 0;
    frame->left_knee = 0;
    // The ankle takes the opposite of the hip's tilt so that the foot stays level on the floor.
    // Left and right carry mirrored signs throughout, so a sign changed on one side needs the same
    // change on the other.
    frame->right_ankle[0] = 0, frame->right_ankle[1] = -toe_out, frame->right_ankle[2] = tilt;
    frame->left_ankle[0] = 0, frame->left_ankle[1] = toe_out, frame->left_ankle[2] = -tilt;
    std::memset(frame->lumbar_x, 0, sizeof frame->lumbar_x);
    std::memset(frame->lumbar_y, 0, sizeof frame->lumbar_y);
    std::memset(frame->lumbar_z, 0, sizeof frame->lumbar_z);
    std::memset(frame->thorax_y, 0, sizeof frame->thorax_y);
    std::memset(frame->cervical_x, 0, sizeof frame->cervical_x);
    std::memset(frame->cervical_y, 0, sizeof frame->cervical_y);
    frame->right_shoulder[1] = 0, frame->right_shoulder[2] = -abduction;
    frame->left_shoulder[1] = 0, frame->left_shoulder[2] = abduction;
}

// Where the hip path runs between heel strike, end of double support and mid-stance;
// the same for the stop step and a walking step.
void double_support_keys_set(float ds, float sw, float half)
{
    // Elements 8 and 5 are the hip at the previous and the coming heel strike, so init_step must
    // have shifted and refilled both before calling this.
    float start_x = stance_hip[8].f;
    float strike_x = stance_hip[5].f;
    // At steady speed the hip would cover ds / half of the distance in double support; this takes
    // 1.1 / 2 of that. In the start step ds is 0, so the key falls on the start position itself.
    stance_hip[11].f = float(start_x + (ds * (strike_x - start_x) * 1.1) / (2 * half));
    // The mid-stance key lies at the middle of single support, divided by 1.1 to hold it back a
    // little. In the start step, where sw equals half, that is 1 / 2.2 or about 45 percent of the
    // way.
    stance_hip[0].f = float(start_x + ((sw / 2 + ds) * (strike_x - start_x)) / (1.1 * half));
}

} // namespace

// Returns 0 for negative input and for NaN, since the negated comparison catches both. A triangle
// that cannot close, such as a step too long for the leg, therefore gives a zero length instead of
// spreading NaN through the frames.
float m_sqrtf(float x)
{
    if (!(x > 0)) return 0.0f;
    return std::sqrt(x);
}

// Rounding can push a ratio of lengths just past 1, where asin would return NaN, so the argument
// is clamped. NaN is tested first because it would pass both comparisons unchanged.
float m_asinf(float x)
{
    if (std::isnan(x)) x = 0;
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    return std::asin(x);
}

// Clamps like m_asinf, but a NaN taken as 0 gives a right angle here, not a zero angle.
float m_acosf(float x)
{
    if (std::isnan(x)) x = 0;
    if (x > 1) x = 1;
    if (x < -1) x = -1;
    return std::acos(x);
}

// Writes fractions of the height, not lengths. They become metres only in gtm_anatomy_scale, and
// the height element itself is left alone. The table stores its indices as floats, hence the cast.
void init_anatomy_default()
{
    for (const auto& fraction : kAnatomyFractions) body[int(fraction[0])] = fraction[1];
    body[GTM_BODY_HEEL_HEIGHT] = 0;
    tcur = 0;
}

// Turns the fractions in body into metres in place and then derives the compound lengths. It
// multiplies what it finds, so it must run exactly once after each init_anatomy_default; a second
// run would scale by the height twice. An invalid height is reported and leaves the fractions as
// they were.
void gtm_anatomy_scale()
{
    float height = body[GTM_BODY_HEIGHT];
    if (!positive_number(height)) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_HEIGHT_INVALID);
        return;
    }
    for (const auto& fraction : kAnatomyFractions) body[int(fraction[0])] *= height;
    body[GTM_BODY_HEEL_HEIGHT] *= height;

    float heel_back = body[GTM_BODY_HEEL_BACK];
    float ankle_height = body[GTM_BODY_ANKLE_HEIGHT];
    float ball_forward = body[GTM_BODY_BALL_FORWARD];
    float ball_drop = body[GTM_BODY_BALL_DROP];
    float toe_length = body[GTM_BODY_TOE_LENGTH];
    // The rear of the heel stands at x = 0, so the ankle, and the pelvis above it, start one heel
    // length forward. init_angles places the stance ankle at the same x.
    body[GTM_BODY_PELVIS_X] = heel_back;
    body[GTM_BODY_LEG_LENGTH] = body[GTM_BODY_THIGH] + body[GTM_BODY_SHANK];
    body[GTM_BODY_ANKLE_TO_HEEL] = m_sqrtf(heel_back * heel_back + ankle_height * ankle_height);
    body[GTM_BODY_ANKLE_TO_BALL] = m_sqrtf(ball_forward * ball_forward + ball_drop * ball_drop);
    // The ball lies ball_drop below the ankle, so what remains of the ankle height is the vertical
    // side of this triangle; the toe length is the horizontal one.
    body[GTM_BODY_BALL_TO_TOE] =
        m_sqrtf(toe_length * toe_length + (ankle_height - ball_drop) * (ankle_height - ball_drop));
    body[GTM_BODY_ANKLE_TO_TOE] = m_sqrtf(ankle_height * ankle_height +
                                          (ball_forward + toe_length) * (ball_forward + toe_length));
}

void init_anatomy()
{
    body[GTM_BODY_HEIGHT] = 1.69f;
    init_anatomy_default();
    gtm_anatomy_scale();
    tcur = 0;
}

// Sets the limits that follow from the height, the default style of the walk and a default gait of
// 83 metres per minute. The anatomy must already be scaled. An invalid height is reported and
// changes nothing.
void init_attributes()
{
    float height = body[GTM_BODY_HEIGHT];
    if (!positive_number(height)) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_HEIGHT_INVALID);
        return;
    }

    // The limits are given for a figure of 1.69 m and grow with the height. For that figure sl_max
    // is 1.014 m, sl_norm 0.892 m and v_max 160.6 m per minute.
    sl_min = float(0.25 * height / 1.69);
    v_min = float(kSlowestWalk * height / 1.69);
    sl_max = float(0.6 * height);
    sl_norm = float(0.528 * height);
    v_max = float(180 * sl_norm);

    gait[GTM_GAIT_STANCE_KNEE_FLEXION] = float(8 * kDegrees);
    gait[GTM_GAIT_HIP_LOWERING] = 1.0f;
    gait[GTM_GAIT_PELVIS_ROTATION] = float(13 * kDegrees);
    gait[GTM_GAIT_PELVIC_LIST] = 1.0f;
    gait[GTM_GAIT_ARM_SWING] = 0.8f;
    gait[GTM_GAIT_ARM_ABDUCTION] = float(0 * kDegrees);
    gait[GTM_GAIT_ELBOW_MAX] = float(35 * kDegrees);
    gait[GTM_GAIT_ELBOW_MIN] = float(5 * kDegrees);
    gait[GTM_GAIT_TRUNK_LEAN] = -float(0 * kDegrees);
    gait[GTM_GAIT_TRUNK_FLEXION] = std::fabs(float(2 * kDegrees));
    gait[GTM_GAIT_STRIKE_KNEE_FLEXION] = float(5 * kDegrees);
    gait[GTM_GAIT_COUNTER_ROTATION] = 0.6f;
    gait[GTM_GAIT_TOE_OUT] = float(5 * kDegrees);
    gait[GTM_GAIT_STRIDE_WIDTH] = 0.8f;

    float velocity = 83;
    // Velocity is step length times frequency, and length is 0.004 f H, so v = 0.004 H f * f and
    // the root gives f. At 1.69 m this is 110.8 steps per minute with a step of 0.749 m. A figure
    // below about 1.19 m would need more than 132, so its step stays at sl_norm and the frequency
    // makes up the speed.
    float frequency = m_sqrtf(float(velocity / (kLengthPerStep * height)));
    float step_length;
    if (frequency <= kNormalFrequency) {
        step_length = velocity / frequency;
    } else {
        frequency = velocity / sl_norm;
        step_length = sl_norm;
    }
    gait[GTM_GAIT_VELOCITY] = velocity;
    gait[GTM_GAIT_STEP_FREQUENCY] = frequency;
    gait[GTM_GAIT_STEP_LENGTH] = step_length;

    gait[GTM_GAIT_TOE_CLEARANCE] = float(0.005 * height + body[GTM_BODY_HEEL_HEIGHT]);

    float hip_width = body[GTM_BODY_HIP_WIDTH];
    stride_width = gait[GTM_GAIT_STRIDE_WIDTH] * hip_width;
    // Each leg takes half of the difference between hip width and stride width. With a hip width
    // of 0.169 m and a factor of 0.8 the angle is asin(0.0338 / 1.63), about 1.2 degrees inward; a
    // factor above 1 turns it outward.
    stride_width_angle = m_asinf(float(ratio(hip_width - stride_width, 2 * body[GTM_BODY_LEG_LENGTH])));
}

// Puts the figure in its standing pose at frame 0 and seeds the values that the first init_step
// treats as the previous step. It needs the scaled anatomy and the attributes.
void init_angles()
{
    // init_limits reads this angle for the heel-strike triangle, so it has to be set before that
    // runs.
    theta5_des = GTM_STANDING_ANKLE;
    gaitor_left_leg = 1;

    body[GTM_BODY_BALL_ANGLE] = m_acosf(float(ratio(body[GTM_BODY_BALL_FORWARD], body[GTM_BODY_ANKLE_TO_BALL])));
    body[GTM_BODY_TOE_ANGLE] = m_acosf(float(ratio(body[GTM_BODY_TOE_LENGTH], body[GTM_BODY_BALL_TO_TOE])));
    body[GTM_BODY_HEEL_ANGLE] = m_acosf(float(ratio(body[GTM_BODY_HEEL_BACK], body[GTM_BODY_ANKLE_TO_HEEL])));
    body[GTM_BODY_TOE_TIP_ANGLE] = m_asinf(float(ratio(body[GTM_BODY_ANKLE_HEIGHT], body[GTM_BODY_ANKLE_TO_TOE])));

    stance_data* stance = &st[0];
    stance->ankle_x = body[GTM_BODY_HEEL_BACK];
    stance->ankle_y = body[GTM_BODY_ANKLE_HEIGHT];
    stance->virtual_leg_length = body[GTM_BODY_LEG_LENGTH];
    stance->virtual_leg_angle = 0;
    stance->trunk_flexion = 0;
    x_ankle_old = stance->ankle_x;
    y_ankle_old = stance->ankle_y;
    x_heel = 0;
    y_heel = body[GTM_BODY_HEEL_HEIGHT];
    y_nextheel = body[GTM_BODY_HEEL_HEIGHT];

    // The stance and swing roles are pointers into the two leg arrays; leg1 begins as the stance
    // leg. walk_frame_standing_set reads leg1 and leg2 directly, as right and left.
    stleg = leg1;
    swleg = leg2;
    leg_standing_set(&stleg[0], stance->ankle_x, stance->ankle_y);
    leg_standing_set(&swleg[0], stance->ankle_x, stance->ankle_y);
    stleg[0].phase = GTM_PHASE_STANCE_1;
    stleg[1].phase = GTM_PHASE_STANCE_1;
    swleg[0].phase = GTM_PHASE_SWING_1;

    state = GTM_STATE_START;
    // Both hip keys start at the standing hip, and the swing count at 0, because init_step moves
    // them to the previous-step elements before computing new ones.
    stance_hip[0].f = stleg[0].hip_x;
    stance_hip[5].f = stleg[0].hip_x;
    stance_hip[1].f = stleg[0].hip_y;
    stance_hip[6].f = stleg[0].hip_y;
    stance_hip[7].i = 0;

    walk_frame_standing_set(&walk[0]);

    frnum_impact = 0;
    lateral_disp_sign = 1;
}

// Solves the leg triangles that stay the same for all steps: the leg length at mid-stance and the
// hip, ankle and heel geometry at heel strike. It must be run again when the anatomy or one of the
// two knee flexions changes.
void init_limits()
{
    float thigh = body[GTM_BODY_THIGH];
    float shank = body[GTM_BODY_SHANK];
    float ankle_to_heel = body[GTM_BODY_ANKLE_TO_HEEL];

    // Flexion is measured from a straight leg, so the angle inside the knee is pi minus it. For a
    // 1.69 m figure, 8 degrees shortens the leg from 0.815 m to 0.813 m.
    stancel1_max = third_side(thigh, shank, GTM_PI - gait[GTM_GAIT_STANCE_KNEE_FLEXION]);
    float strike_leg = third_side(thigh, shank, GTM_PI - gait[GTM_GAIT_STRIKE_KNEE_FLEXION]);
    body[GTM_BODY_STRIKE_HIP_TO_ANKLE] = strike_leg;

    float thigh_angle = m_acosf(float(ratio(thigh * thigh + strike_leg * strike_leg - shank * shank,
                                            2 * thigh * strike_leg)));
    body[GTM_BODY_STRIKE_THIGH_ANGLE] = thigh_angle;

    // This is the angle at the ankle between the line to the hip and the line to the heel; with
    // the two sides next to it, it gives the distance from hip to heel.
    double heel_angle = std::fabs(theta5_des) + body[GTM_BODY_HEEL_ANGLE] -
                        gait[GTM_GAIT_STRIKE_KNEE_FLEXION] + thigh_angle;
    float hip_to_heel = third_side(strike_leg, ankle_to_heel, heel_angle);
    body[GTM_BODY_STRIKE_HIP_TO_HEEL] = hip_to_heel;

    body[GTM_BODY_STRIKE_ANKLE_HEEL_ANGLE] =
        m_acosf(float(ratio(strike_leg * strike_leg + hip_to_heel * hip_to_heel - ankle_to_heel * ankle_to_heel,
                            2 * strike_leg * hip_to_heel)));
}

// Plans one step from the current gait and state: first the timing in frames, then the hip keys.
// It shifts the old keys on each call, so it must run once per step and after state, x_heel and
// y_nextheel are set. An invalid frequency is reported before anything is changed.
void init_step()
{
    float frequency = gait[GTM_GAIT_STEP_FREQUENCY];
    if (!positive_number(frequency)) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_GAIT_VALUE_INVALID);
        return;
    }

    // Stride time, its half, double support and single support, in seconds.
    float stride = 120 / frequency;
    // At 110.8 steps per minute the stride lasts 1.083 s, half of it 0.541 s and double support
    // 11.35 percent or 0.123 s, which leaves 0.419 s of single support.
    float half = stride / 2;
    float ds = float(((29.08 - 0.16 * frequency) * stride) / 100);
    // Starting from standing there is no double support, so its time is cut from the step and not
    // added to the swing.
    if (state == GTM_STATE_START) {
        half = half - ds;
        ds = 0;
    }
    float sw = half - ds;

    // The old swing count must be saved before element 7 is overwritten below.
    stance_hip[10].i = stance_hip[7].i;
    int32_t double_support = two_frame_units(ds);
    // Fast walks round to no double support at all: at 180 steps per minute it lasts 0.0019 s. One
    // unit is kept so that the phase exists in every step but the start step.
    if (double_support < 1 && state != GTM_STATE_START) double_support = 1;
    stance_hip[13].i = double_support;
    stance_hip[7].i = two_frame_units(sw);
    stance_hip[2].i = stance_hip[13].i + stance_hip[7].i;
    // The frame number is taken before element 13 gets its extra 1. With 2 and 6 units, double
    // support ends at frame 4, element 13 becomes 3 and impact falls on frame 2 * 6 + 4 = 16.
    frnum_endds = 2 * stance_hip[13].i;
    stance_hip[13].i = stance_hip[13].i + 1;
    frnum_impact = 2 * stance_hip[7].i + frnum_endds;

    // The last step's target becomes this step's start. These copies must come before elements 5,
    // 6, 0 and 1 are recomputed below.
    stance_hip[8] = stance_hip[5];
    stance_hip[9] = stance_hip[6];
    stance_hip[3] = stance_hip[0];
    stance_hip[4] = stance_hip[1];

    // The knee angle grows with the share of double support, up to a bound of 65 degrees. The
    // default gait gives 0.123 / (0.123 + 0.108) * 65, about 35 degrees; the start step gives 0.
    stance3_knee = float((ds * 65 * GTM_PI / 180) / (ds + 0.1 * stride));
    pelvis_rot_old = pelvis_rot;

    float heel_back = body[GTM_BODY_HEEL_BACK];
    float ankle_height = body[GTM_BODY_ANKLE_HEIGHT];
    float leg_length = body[GTM_BODY_LEG_LENGTH];

    if (state == GTM_STATE_STOP) {
        frnum_endsw1 = int32_t((sw * 1.35 / 2) / kOneFrame) + frnum_endds;
        pelvis_rot = 0;
        w_des = leg_length;
        theta5_des = GTM_STANDING_ANKLE;
        // The walk ends with the hip above the stance ankle.
        stance_hip[14].f = heel_back + x_heel;
        stance_hip[5].f = stance_hip[14].f;
        double_support_keys_set(ds, sw, half);
        stance_hip[15].f = ankle_height + leg_length;
        stance_hip[6].f = stance_hip[15].f;
        // Element 12 still holds the height from the preceding step, since this branch does not
        // set it. The hip thus passes mid-stance halfway between that height and the final
        // standing height.
        stance_hip[1].f = (stance_hip[12].f + stance_hip[6].f) / 2;
        stance_hip[16].i = 0;
        return;
    }

    frnum_endsw1 = int32_t((0.5 * sw) / kOneFrame) + frnum_endds;
    // For the default gait the swing phases end at frames 4 + 6 = 10 and 10 + 4 = 14, ahead of
    // impact at 16. The test below keeps the second from coinciding with impact.
    frnum_endsw2 = int32_t((0.85 * sw - 0.5 * sw) / kOneFrame) + frnum_endsw1;
    if (frnum_endsw2 == frnum_impact) frnum_endsw2 -= 1;

    // The pelvis turns the other way at every step, the more the longer the step.
    float rotation = gait[GTM_GAIT_PELVIS_ROTATION] * gait[GTM_GAIT_STEP_LENGTH] / sl_max;
    // A step of 0.749 m with sl_max at 1.014 m turns the pelvis 13 * 0.739, about 9.6 degrees.
    pelvis_rot = pelvis_rot_old < 0 ? rotation : -rotation;

    // The pelvis rotation carries the hips forward.
    float reach = float(gait[GTM_GAIT_STEP_LENGTH] - std::sin(std::fabs(pelvis_rot)) * body[GTM_BODY_HIP_WIDTH]);
    float next_heel_x = x_heel + reach;
    // The hip is halfway between the two ankles at heel strike. x_heel is the heel of the stance
    // foot, so heel_back is added to reach its ankle.
    stance_hip[5].f = reach / 2 + heel_back + x_heel;

    float hip_to_heel = body[GTM_BODY_STRIKE_HIP_TO_HEEL];
    float heel_ahead = next_heel_x - stance_hip[5].f;
    // The hip height is the upright side of a right triangle whose longest side is the hip to heel
    // distance from init_limits; y_nextheel lifts it to the level of the landing heel.
    stance_hip[6].f = m_sqrtf(hip_to_heel * hip_to_heel - heel_ahead * heel_ahead) + y_nextheel;
    body[GTM_BODY_STRIKE_LEG_ANGLE] = m_asinf(float(ratio(heel_ahead, hip_to_heel)));
    theta3_des = -body[GTM_BODY_STRIKE_LEG_ANGLE] - body[GTM_BODY_STRIKE_ANKLE_HEEL_ANGLE] -
                 body[GTM_BODY_STRIKE_THIGH_ANGLE];
    float hip_over_ankle = stance_hip[6].f - ankle_height;
    w_des = m_sqrtf(hip_over_ankle * hip_over_ankle + (reach / 2) * (reach / 2));

    double_support_keys_set(ds, sw, half);
    stance_hip[1].f = ankle_height + stancel1_max;
    // The start step has no double support to dip in, so the hip keeps its old height. Otherwise
    // it sinks below its heel-strike height by a fifth of the coming rise at a lowering of 1: from
    // 0.80 m with mid-stance at 0.85 m it goes to 0.79 m.
    if (state == GTM_STATE_START)
        stance_hip[12].f = stance_hip[9].f;
    else
        stance_hip[12].f = stance_hip[6].f +
                           (int32_t(gait[GTM_GAIT_HIP_LOWERING]) * (stance_hip[1].f - stance_hip[6].f)) / -5;
    // Predicts the end of the next double support by repeating this step's advance from the new
    // heel strike.
    stance_hip[14].f = stance_hip[5].f + stance_hip[11].f - stance_hip[8].f;
    stance_hip[15].f = stance_hip[12].f;
    stance_hip[16].i = stance_hip[13].i;
}

// Completes a gait from the values given, where 0 means not given, and stores it only if all three
// results are in range. Returns 1 on success. Negative or non-finite input is reported; a gait out
// of range returns 0 silently. Either way the old gait stays. init_attributes must have set the
// limits.
uint8_t loco_set_gait_parameters(float velocity, float step_length, float step_frequency)
{
    float height = body[GTM_BODY_HEIGHT];
    if (!positive_number(height)) {
        em_error_report_with_string_resource(RSC_TEXT_WALK_HEIGHT_INVALID);
        return 0;
    }
    for (float value : {velocity, step_length, step_frequency}) {
        if (!std::isfinite(value) || value < 0) {
            em_error_report_with_string_resource(RSC_TEXT_WALK_GAIT_VALUE_INVALID);
            return 0;
        }
    }

    // Values not given start from the current gait. With none or all three given nothing is
    // derived, and the values go straight to the range test.
    float v = gait[GTM_GAIT_VELOCITY];
    float f = gait[GTM_GAIT_STEP_FREQUENCY];
    float l = gait[GTM_GAIT_STEP_LENGTH];
    bool has_v = velocity > 0, has_l = step_length > 0, has_f = step_frequency > 0;
    if (has_v) v = velocity;
    if (has_l) l = step_length;
    if (has_f) f = step_frequency;

    // At 1.69 m, 100 m per minute gives 121.6 steps of 0.822 m. For 160 the law would ask for
    // 153.8, so the step is held at 0.892 m and the frequency becomes 179.3.
    if (has_v && !has_l && !has_f) {
        f = m_sqrtf(float(v / (kLengthPerStep * height)));
        if (f > kNormalFrequency) {
            l = sl_norm;
            f = v / l;
        } else {
            l = v / f;
        }
    } else if (has_l && !has_v && !has_f) {
        // Beyond sl_norm the frequency climbs in a straight line from 132 towards v_max / sl_max,
        // which is 158.4, so that the velocity approaches v_max as the step nears sl_max. Halfway,
        // at 0.953 m, it is 145.2.
        if (l <= sl_norm)
            f = float(l / (kLengthPerStep * height));
        else if (l < sl_max)
            f = kNormalFrequency + (l - sl_norm) / (sl_max - sl_norm) * (v_max / sl_max - kNormalFrequency);
        v = l * f;
    } else if (has_f && !has_v && !has_l) {
        if (f <= kNormalFrequency)
            l = float(kLengthPerStep * f * height);
        else if (f < kFastestFrequency)
            l = sl_norm;
        v = l * f;
    } else if (has_v && has_l && !has_f) {
        // The divisor is known to be above zero because its flag is set.
        f = v / l;
    } else if (has_v && has_f && !has_l) {
        l = v / f;
    } else if (has_l && has_f && !has_v) {
        v = l * f;
    }

    // Comparisons are written so that a value that is not a number fails them too.
    bool inside = f >= kSlowestFrequency && f <= kFastestFrequency && l >= kShortestStep && l <= sl_max &&
                  v >= kSlowestWalk && v <= v_max;
    if (!inside) return 0;
    gait[GTM_GAIT_VELOCITY] = v;
    gait[GTM_GAIT_STEP_FREQUENCY] = f;
    gait[GTM_GAIT_STEP_LENGTH] = l;
    return 1;
}

// Returns the globals to an empty model. The leg pointers are null and the height is 0 afterwards,
// so the set-up has to start again at init_anatomy before a step can be planned.
void gtm_test_reset()
{
    std::memset(body, 0, sizeof body);
    std::memset(gait, 0, sizeof gait);
    std::memset(leg1, 0, sizeof leg1);
    std::memset(leg2, 0, sizeof leg2);
    std::memset(st, 0, sizeof st);
    std::memset(walk, 0, sizeof walk);
    std::memset(stance_hip, 0, sizeof stance_hip);
    stleg = nullptr;
    swleg = nullptr;
    state = fr_num = frnum_endds = frnum_impact = frnum_endsw1 = frnum_endsw2 = 0;
    tcur = 0;
    gaitor_left_leg = 1;
    gtc_error = 0;
    sl_min = sl_max = sl_norm = v_min = v_max = 0;
    stride_width = stride_width_angle = 0;
    x_heel = y_heel = y_nextheel = x_ankle_old = y_ankle_old = 0;
    theta3_des = theta5_des = w_des = stance3_knee = stancel1_max = 0;
    pelvis_rot = pelvis_rot_old = 0;
    lateral_disp_sign = 0;
}
