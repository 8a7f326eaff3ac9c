// The gait model of the walk generator: one set of module-level records (body
// dimensions, gait attributes, the per-frame leg, stance and walk frames of the
// current step, the stance hip keys and the step's frame markers) and its set-up:
// the anatomy, the gait attributes and limits, the standing start pose, the
// heel-strike geometry, the timing and hip keys of each step, and the rule that
// makes a consistent gait from any of velocity, step length and step frequency.
//
// The model works in metres and radians in the sagittal plane (x forward, y up, the
// ground at y = 0) at 30 frames per second. Its pi is the double 3.1415926 and a
// standing ankle angle the float -1.5707963; expected numbers depend on both.
// There is exactly one model in the program, so one walk is made at a time.
#pragma once

#include <cstdint>

constexpr int GTM_FRAMES = 75;        // every per-frame array of a step
constexpr int GTM_BODY_SIZE = 26;
constexpr int GTM_GAIT_SIZE = 21;
constexpr int GTM_STANCE_HIP_SIZE = 17;

constexpr double GTM_PI = 3.1415926;
constexpr double GTM_RIGHT_ANGLE = 1.5707963;
constexpr float GTM_STANDING_ANKLE = -1.5707963f;

// Elements of `body` (lengths in metres, angles in radians).
enum : int {
    GTM_BODY_HEIGHT = 0,
    GTM_BODY_PELVIS_X = 1,
    GTM_BODY_HIP_WIDTH = 2,
    GTM_BODY_LEG_LENGTH = 3,
    GTM_BODY_047_DIMENSION = 4,     // stored, scaled and reported; no computation reads it
    GTM_BODY_THIGH = 5,
    GTM_BODY_SHANK = 6,
    GTM_BODY_BALL_FORWARD = 7,
    GTM_BODY_TOE_LENGTH = 8,
    GTM_BODY_BALL_DROP = 9,
    GTM_BODY_HEEL_BACK = 10,
    GTM_BODY_ANKLE_HEIGHT = 11,
    GTM_BODY_ANKLE_TO_HEEL = 12,
    GTM_BODY_ANKLE_TO_BALL = 13,
    GTM_BODY_BALL_TO_TOE = 14,
    GTM_BODY_ANKLE_TO_TOE = 15,
    GTM_BODY_STRIKE_HIP_TO_ANKLE = 16,
    GTM_BODY_HEEL_HEIGHT = 17,
    GTM_BODY_BALL_ANGLE = 18,
    GTM_BODY_TOE_ANGLE = 19,
    GTM_BODY_HEEL_ANGLE = 20,
    GTM_BODY_STRIKE_LEG_ANGLE = 21,
    GTM_BODY_STRIKE_ANKLE_HEEL_ANGLE = 22,
    GTM_BODY_STRIKE_THIGH_ANGLE = 23,
    GTM_BODY_TOE_TIP_ANGLE = 24,
    GTM_BODY_STRIKE_HIP_TO_HEEL = 25,
};

// Elements of `gait` (angles in radians).
enum : int {
    GTM_GAIT_VELOCITY = 0,            // metres per minute
    GTM_GAIT_STEP_FREQUENCY = 1,      // steps per minute
    GTM_GAIT_STEP_LENGTH = 2,         // metres
    GTM_GAIT_DISTANCE_LOCK = 3,       // a byte in each of these three elements
    GTM_GAIT_TIME_LOCK = 4,
    GTM_GAIT_STEP_COUNT_LOCK = 5,
    GTM_GAIT_STANCE_KNEE_FLEXION = 6,
    GTM_GAIT_HIP_LOWERING = 7,        // used as a whole number
    GTM_GAIT_PELVIS_ROTATION = 8,
    GTM_GAIT_PELVIC_LIST = 9,
    GTM_GAIT_ARM_SWING = 10,
    GTM_GAIT_ARM_ABDUCTION = 11,
    GTM_GAIT_ELBOW_MAX = 12,
    GTM_GAIT_ELBOW_MIN = 13,
    GTM_GAIT_TRUNK_LEAN = 14,
    GTM_GAIT_TRUNK_FLEXION = 15,
    GTM_GAIT_STRIKE_KNEE_FLEXION = 16,
    GTM_GAIT_COUNTER_ROTATION = 17,
    GTM_GAIT_TOE_CLEARANCE = 18,
    GTM_GAIT_TOE_OUT = 19,
    GTM_GAIT_STRIDE_WIDTH = 20,
};

// Gait states.
enum : int32_t {
    GTM_STATE_START = 5,
    GTM_STATE_WALKING = 6,
    GTM_STATE_STANCE = 7,
    GTM_STATE_STOP = 8,
};

// Leg sub-phase codes.
enum : int32_t {
    GTM_PHASE_SWING_1 = 10,
    GTM_PHASE_SWING_2 = 11,
    GTM_PHASE_SWING_3 = 12,
    GTM_PHASE_STANCE_1 = 20,
    GTM_PHASE_STANCE_2 = 21,
    GTM_PHASE_STANCE_3 = 22,
};

// One leg in one frame.
struct leg_data {
    float hip_x;
    float hip_y;
    float hip_angle;       // thigh from the vertical, positive with the knee behind the hip
    float knee_angle;      // flexion, 0 straight
    float ankle_angle;     // foot against shank, -pi/2 standing
    float toe_angle;
    float foot_flag;       // 2 pi while the heel rolls down, 1 in swing, otherwise 0
    float shoulder_angle;  // the arm on the opposite side
    float elbow_angle;
    int32_t phase;
};
static_assert(sizeof(leg_data) == 40);

// The stance leg's virtual leg (hip to ankle) in one frame.
struct stance_data {
    float ankle_x;
    float ankle_y;
    float virtual_leg_length;
    int32_t lengthening_sign;
    float virtual_leg_angle;
    float trunk_flexion;
};
static_assert(sizeof(stance_data) == 24);

// One walk frame: the pelvis in metres, every angle in degrees once a step is handed
// over (radians before).
struct walk_data {
    float time;                 // seconds since the walk began
    int32_t state;
    int32_t reserved;
    int32_t right_leg_phase;
    int32_t left_leg_phase;
    float pelvis_x, pelvis_y, pelvis_z;
    float pelvis_rotation;
    float pelvis_list;
    float right_hip[3];         // x, y, z
    float left_hip[3];
    float right_knee;
    float left_knee;
    float right_ankle[3];
    float left_ankle[3];
    float right_toes;
    float left_toes;
    float lumbar_x[5];
    float lumbar_y[5];
    float thorax_y[12];
    float cervical_x[7];
    float cervical_y[7];
    float lumbar_z[5];
    float right_shoulder[3];
    float left_shoulder[3];
    float right_elbow;
    float left_elbow;
};
static_assert(sizeof(walk_data) == 75 * 4);

// An element of the stance hip keys: a float, or a whole number where the keys hold
// frame counts (elements 2, 7, 10, 13 and 16).
union stance_hip_number {
    float f;
    int32_t i;
};
static_assert(sizeof(stance_hip_number) == 4);

// The model's records. They keep the model's own short names (body, gait, walk,
// st, state, ...), so they live in the module's namespace where nothing else linked
// into the program can meet them.
namespace gtm {
extern float body[GTM_BODY_SIZE];
extern float gait[GTM_GAIT_SIZE];
extern leg_data leg1[GTM_FRAMES];   // right leg
extern leg_data leg2[GTM_FRAMES];   // left leg
extern leg_data* stleg;
extern leg_data* swleg;
extern stance_data st[GTM_FRAMES];
extern walk_data walk[GTM_FRAMES];
extern stance_hip_number stance_hip[GTM_STANCE_HIP_SIZE];
extern int32_t state;
extern int32_t fr_num;
extern int32_t frnum_endds;
extern int32_t frnum_impact;
extern int32_t frnum_endsw1;
extern int32_t frnum_endsw2;
extern float tcur;
extern uint8_t gaitor_left_leg;
extern int16_t gtc_error;
extern float sl_min, sl_max, sl_norm, v_min, v_max;
extern float stride_width, stride_width_angle;
extern float x_heel, y_heel, y_nextheel;
extern float x_ankle_old, y_ankle_old;
extern float theta3_des, theta5_des;
extern float w_des;
extern float stance3_knee;
extern float stancel1_max;
extern float pelvis_rot, pelvis_rot_old;
extern int32_t lateral_disp_sign;
} // namespace gtm

// Set-up, in the order the engine runs it: init_anatomy, init_attributes,
// init_angles, init_limits; init_step once per step.

// The nine anatomy fractions of the height (elements 2, 4 to 11), element 17 := 0 and
// tcur := 0, unscaled; the height is left as it is.
void init_anatomy_default();
// Height 1.69 m, the default fractions scaled by it, the derived lengths; tcur := 0.
void init_anatomy();
// Multiplies the nine stored fractions and the heel height by the height and derives
// the pelvis offset, leg length and the four foot distances (what init_anatomy does
// after setting the fractions, and what an anatomy change repeats). A height that is
// not a positive number is refused with an error and changes nothing.
void gtm_anatomy_scale();
// Limits, gait attributes, the default gait and the stride from the height. A height
// that is not a positive number is refused with an error and changes nothing.
void init_attributes();
// The standing start pose of both legs, the stance frame and walk frame 0; state 5.
void init_angles();
// The heel-strike geometry (elements 16, 22, 23 and 25 of `body`, stancel1_max).
void init_limits();
// Timing and stance hip keys of the next step. A step frequency that is not a
// positive number is refused with an error and changes nothing.
void init_step();
// Sets the gait from any of velocity (metres per minute), step length (metres) and
// step frequency (steps per minute); 0 means "not given". Returns 1 when the result
// was stored, 0 when it fell outside the gait's limits (the gait is then unchanged).
// A negative or non-numeric value, or a model without a valid height, is refused with
// an error.
uint8_t loco_set_gait_parameters(float velocity, float step_length, float step_frequency);

// Guarded math: a geometry that cannot close gives an edge value, never NaN.
float m_sqrtf(float x);   // negative (or NaN) x taken as 0
float m_asinf(float x);   // x clamped to -1..1 (NaN taken as 0)
float m_acosf(float x);   // x clamped to -1..1 (NaN taken as 0)

// Puts every record of the model back to its zero state (tests).
void gtm_test_reset();
