// The engine object, the gait state machine, the hand-over of a step and the errors.
#include "gtc_gaitor.h"

#include <cmath>
#include <cstdio>

#include "rsc_resource_ids.h"
#include "st_strings.h"

using namespace gtm;

// Callbacks into the surrounding program. Each one used here is tested before the call, so the
// engine also runs with none installed.
gth_hooks_type gth_hooks;

void gth_hooks_reset()
{
    gth_hooks = gth_hooks_type{};
}

namespace {

// Length of one frame in seconds at 30 frames per second, used to time the closing frame.
constexpr float kOneFrame = 0.03333f;

// Indexed directly by error code, so the order must match the GTC_ERROR_ values and the last entry
// must be the one for GTC_ERROR_OTHER.
const char* const kErrorTexts[] = {
    "GTC_ERROR_NO_ERROR",
    "Error: GTC_ERROR_CIRCLE_INTERSECT",
    "Error: GTC_ERROR_ITERATIONS_EXCEEDED",
    "Error: GTC_ERROR_INTRERPOLATION_ERROR",
    "Error: GTC_ERROR_BAD_KEYFRAME",
    "Error: GTC_ERROR_VELOCITY",
    "Error: GTC_ERROR_STEP_FREQUENCY",
    "Error: GTC_ERROR_STEP_LENGTH",
    "Error: GTC_ERROR_OTHER",
};

// Entries of the walk's status texts.
enum : int16_t { kStatusWalking = 0, kStatusStartStep = 1, kStatusStopStep = 2, kStatusTitle = 3 };

// The caller supplies a buffer of ST_STRING_SIZE and must keep it alive as long as the returned
// text is in use.
const char* status_text(int16_t entry, char* text)
{
    return st_indexed_str_get_f(RSC_LIST_WALK_STATUS, entry, text);
}

bool status_action_name_set(int16_t entry)
{
    if (!gth_hooks.status_action_name_set) return false;
    char text[ST_STRING_SIZE];
    return gth_hooks.status_action_name_set(status_text(entry, text));
}

// Every angle of a walk frame: from the pelvis rotation to the left elbow.
void walk_frame_to_degrees(walk_data* frame)
{
    // Treats the members from pelvis_rotation to left_elbow as one run of floats, so a member that
    // is not an angle must not be placed between them. The conversion is in place: an angle not
    // refilled in radians would be multiplied by 57.3 a second time.
    float* first = &frame->pelvis_rotation;
    float* end = &frame->left_elbow + 1;
    for (float* angle = first; angle != end; ++angle) *angle = float(*angle * 180 / GTM_PI);
}

// Reads entry n - 1, so n must be at least 1; last_frame checks this. Phase and hip position carry
// over while the joints take their standing angles.
void leg_closing_set(leg_data* leg, int32_t n)
{
    leg[n].phase = leg[n - 1].phase;
    leg[n].hip_x = leg[n - 1].hip_x;
    leg[n].hip_y = leg[n - 1].hip_y;
    leg[n].hip_angle = 0;
    leg[n].knee_angle = 0;
    leg[n].toe_angle = 0;
    leg[n].ankle_angle = GTM_STANDING_ANKLE;
    leg[n].foot_flag = 0;
    leg[n].shoulder_angle = 0;
    leg[n].elbow_angle = gait[GTM_GAIT_ELBOW_MIN];
}

} // namespace

void gtc_gaitor_error_set(int16_t code)
{
    gtc_error = code;
}

int16_t gtc_gaitor_error_get_f()
{
    return gtc_error;
}

const char* gtc_gaitor_error_text_f(int16_t code)
{
    // The unsigned cast catches negative codes with the same test: -1 becomes 65535 and falls
    // through to the unknown text.
    if (uint16_t(code) <= GTC_ERROR_OTHER) return kErrorTexts[code];
    return "Error: UNKNOWN";
}

void gtc_gaitor_error_print()
{
    const char* text = gtc_gaitor_error_text_f(gtc_error);
    if (gth_hooks.error_message)
        gth_hooks.error_message(text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// ---------------------------------------------------------------- the state machine

namespace gtm {

// Swaps the roles, not the data: leg1 stays the right leg and leg2 the left, while the stance and
// swing pointers trade places. The left-leg flag must flip in the same call, since
// current_leg_get_f derives its answer from it.
void switch_legs()
{
    leg_data* old_stance = stleg;
    stleg = swleg;
    swleg = old_stance;
    swleg[0].phase = GTM_PHASE_STANCE_3;   // the trailing leg still pushes off
    stleg[0].phase = GTM_PHASE_STANCE_1;
    gaitor_left_leg = gaitor_left_leg ? 0 : 1;
}

// Computes one step into the shared leg and walk frames according to the global state. The stance
// leg is computed before the swing leg, and assign_angles comes last, when both are ready.
void states()
{
    switch (state) {
    case GTM_STATE_STOP:
        switch_legs();
        fr_num = 0;
        init_step();
        next_stance(stleg, swleg);
        next_swing(stleg, swleg);
        break;
    case GTM_STATE_WALKING:
    case GTM_STATE_STANCE:
        switch_legs();
        fr_num = 0;
        init_step();
        // The state reads as stance only while the stance leg is computed, and is back to walking
        // before the swing leg.
        state = GTM_STATE_STANCE;
        next_stance(stleg, swleg);
        state = GTM_STATE_WALKING;
        next_swing(stleg, swleg);
        break;
    case GTM_STATE_START:
        // Starting from a stand, the legs are not switched. The state moves to walking only after
        // both legs are done, so the next call makes an ordinary step.
        fr_num = 1;   // frame 0 keeps the standing pose
        init_step();
        next_stance(stleg, swleg);
        next_swing(stleg, swleg);
        state = GTM_STATE_WALKING;
        break;
    default:
        break;
    }
    assign_angles(frnum_impact);
}

// Copies frames 0 to n inclusive from the two legs into the walk frames and converts them to
// degrees; n = 20 covers 21 frames, capped at GTM_FRAMES. For a stop, the closing frame is filled
// first, in radians, so that the loop converts it with the rest.
void assign_angles(int32_t n)
{
    if (state == GTM_STATE_STOP) last_frame(n);
    for (int32_t j = 0; j <= n && j < GTM_FRAMES; ++j) {
        walk_data& frame = walk[j];
        const leg_data& right = leg1[j];
        const leg_data& left = leg2[j];
        frame.right_leg_phase = right.phase;
        frame.left_leg_phase = left.phase;
        frame.right_hip[0] = right.hip_angle;
        frame.left_hip[0] = left.hip_angle;
        frame.right_knee = right.knee_angle;
        frame.left_knee = left.knee_angle;
        frame.right_ankle[0] = right.ankle_angle;
        frame.left_ankle[0] = left.ankle_angle;
        frame.right_toes = right.toe_angle;
        frame.left_toes = left.toe_angle;
        // Each arm swings with the opposite leg.
        frame.right_shoulder[0] = left.shoulder_angle;
        frame.left_shoulder[0] = right.shoulder_angle;
        frame.right_elbow = left.elbow_angle;
        frame.left_elbow = right.elbow_angle;
        walk_frame_to_degrees(&frame);
    }
}

// Overwrites frame n with a symmetrical standing pose that continues from frame n - 1. Without a
// previous frame, or beyond the array, nothing is written.
void last_frame(int32_t n)
{
    if (n < 1 || n >= GTM_FRAMES) return;
    leg_closing_set(leg1, n);
    leg_closing_set(leg2, n);

    float leg_length = body[GTM_BODY_LEG_LENGTH];
    float ankle_height = body[GTM_BODY_ANKLE_HEIGHT];
    st[n].ankle_x = st[n - 1].ankle_x;
    st[n].ankle_y = ankle_height;
    st[n].virtual_leg_length = leg_length;
    st[n].lengthening_sign = 0;

    walk_data& frame = walk[n];
    const walk_data& before = walk[n - 1];
    float tilt = stride_width_angle;
    float toe_out = gait[GTM_GAIT_TOE_OUT];
    float abduction = gait[GTM_GAIT_ARM_ABDUCTION];
    frame.time = before.time + kOneFrame;
    frame.state = GTM_STATE_STOP;
    frame.pelvis_x = before.pelvis_x;
    // The legs slant outwards by the stride width angle, which lowers the pelvis a little: a leg
    // of 0.9, an ankle of 0.08 and a tilt of 0.1 give 0.8955 + 0.08 = 0.9755.
    frame.pelvis_y = float(leg_length * std::cos(double(tilt)) + ankle_height);
    frame.pelvis_z = 0;
    frame.pelvis_rotation = 0;
    frame.pelvis_list = 0;
    frame.right_hip[1] = 0, frame.right_hip[2] = -tilt;
    frame.left_hip[1] = 0, frame.left_hip[2] = tilt;
    // The ankle takes back the sideways tilt of the hip on its side, which keeps the foot level.
    // Left and right carry opposite signs.
    frame.right_ankle[1] = -toe_out, frame.right_ankle[2] = tilt;
    frame.left_ankle[1] = toe_out, frame.left_ankle[2] = -tilt;
    for (float& angle : frame.lumbar_x) angle = 0;
    for (float& angle : frame.lumbar_y) angle = 0;
    for (float& angle : frame.lumbar_z) angle = 0;
    for (float& angle : frame.thorax_y) angle = 0;
    for (float& angle : frame.cervical_x) angle = 0;
    for (float& angle : frame.cervical_y) angle = 0;
    frame.right_shoulder[1] = 0, frame.right_shoulder[2] = -abduction;
    frame.left_shoulder[1] = 0, frame.left_shoulder[2] = abduction;
}

} // namespace gtm

// ---------------------------------------------------------------- the engine object

int32_t gtc_gaitor_class::gaitor_init_f()
{
    init_anatomy();
    init_attributes();
    init_angles();
    init_limits();
    assign_angles(0);
    preserve_time_ = 1;
    preserve_distance_ = 1;
    pose_reset();
    rotation_ = 0;
    // A failure here leaves group_ null while the result is still 0; callers that need the group
    // must test it.
    group_ = wpg_walk_param_group_class::walk_param_group_create_f();
    if (group_) {
        const int32_t positions[] = {PRC_DISTANCE, PRC_VELOCITY, PRC_TIME, PRC_STEP_LENGTH, PRC_STEP_COUNT,
                                     PRC_STEP_FREQUENCY};
        // The array must hold PRC_QUANTITY_COUNT entries, as that count is passed with it.
        group_->parameter_positions_set(positions, PRC_QUANTITY_COUNT);
        group_->parameter_get_by_id_f(PRC_TIME)->units_set(60);
        group_->parameter_get_by_id_f(PRC_VELOCITY)->units_set(1.0 / 60);
        group_->parameter_get_by_id_f(PRC_STEP_FREQUENCY)->units_set(1.0 / 60);
    }
    return 0;
}

void gtc_gaitor_class::dispose()
{
    if (group_) {
        group_->dispose();
        group_ = nullptr;
    }
    obc_object_class::dispose();
}

// Steps, start, stop and turn all come through this virtual call, so a derived class can add its
// output to each step and end the walk with a non-zero result.
int32_t gtc_gaitor_class::state_do_f()
{
    states();
    return 0;
}

// Stores the proportions only; the height is left alone and the heel height is always 0. Call
// anatomy_changed afterwards.
void gtc_gaitor_class::anatomy_set(float hip_width, float dimension_047, float thigh, float shank,
                                   float ball_forward, float toe_length, float ball_drop, float heel_back,
                                   float ankle_height)
{
    body[GTM_BODY_HIP_WIDTH] = hip_width;
    body[GTM_BODY_047_DIMENSION] = dimension_047;
    body[GTM_BODY_THIGH] = thigh;
    body[GTM_BODY_SHANK] = shank;
    body[GTM_BODY_BALL_FORWARD] = ball_forward;
    body[GTM_BODY_TOE_LENGTH] = toe_length;
    body[GTM_BODY_BALL_DROP] = ball_drop;
    body[GTM_BODY_HEEL_BACK] = heel_back;
    body[GTM_BODY_ANKLE_HEIGHT] = ankle_height;
    body[GTM_BODY_HEEL_HEIGHT] = 0;
}

void gtc_gaitor_class::anatomy_get(float* hip_width, float* dimension_047, float* thigh, float* shank,
                                   float* ball_forward, float* toe_length, float* ball_drop, float* heel_back,
                                   float* ankle_height)
{
    *hip_width = body[GTM_BODY_HIP_WIDTH];
    *dimension_047 = body[GTM_BODY_047_DIMENSION];
    *thigh = body[GTM_BODY_THIGH];
    *shank = body[GTM_BODY_SHANK];
    *ball_forward = body[GTM_BODY_BALL_FORWARD];
    *toe_length = body[GTM_BODY_TOE_LENGTH];
    *ball_drop = body[GTM_BODY_BALL_DROP];
    *heel_back = body[GTM_BODY_HEEL_BACK];
    *ankle_height = body[GTM_BODY_ANKLE_HEIGHT];
}

// Rebuilds what depends on the body, scaling first because the steps after it work from the scaled
// dimensions. It also resets the angles and frame 0, so it does not belong in the middle of a
// walk.
void gtc_gaitor_class::anatomy_changed()
{
    gtm_anatomy_scale();
    tcur = 0;
    init_attributes();
    init_angles();
    init_limits();
    assign_angles(0);
    walk_param_group_ranges_set_f();
}

int32_t gtc_gaitor_class::height_set(float height)
{
    body[GTM_BODY_HEIGHT] = height;
    anatomy_changed();
    return 0;
}

float gtc_gaitor_class::height_get_f()
{
    return body[GTM_BODY_HEIGHT];
}

int32_t gtc_gaitor_class::parameter_lock_set(int32_t parameter, uint8_t value)
{
    if (parameter < 0 || parameter > 2) return 4;
    // The lock occupies the first byte of a float slot in the gait table. It must be read back the
    // same way, as parameter_lock_get_f does, and not as a float. Parameters run from 0 to 2;
    // others return 4.
    reinterpret_cast<uint8_t*>(&gait[GTM_GAIT_DISTANCE_LOCK + parameter])[0] = value;
    return 0;
}

uint8_t gtc_gaitor_class::parameter_lock_get_f(int32_t parameter)
{
    if (parameter < 0 || parameter > 2) return 0;
    return reinterpret_cast<uint8_t*>(&gait[GTM_GAIT_DISTANCE_LOCK + parameter])[0];
}

int32_t gtc_gaitor_class::walk_parameters_changed_f()
{
    if (!group_) return 1;
    gait[GTM_GAIT_VELOCITY] = group_->parameter_value_get_f(PRC_VELOCITY);
    gait[GTM_GAIT_STEP_FREQUENCY] = group_->parameter_value_get_f(PRC_STEP_FREQUENCY);
    gait[GTM_GAIT_STEP_LENGTH] = group_->parameter_value_get_f(PRC_STEP_LENGTH);
    step_count_ = group_->parameter_value_get_f(PRC_STEP_COUNT);
    return 1;
}

int32_t gtc_gaitor_class::old_parameters_set_f(float velocity, float step_length, float step_frequency)
{
    loco_set_gait_parameters(velocity, step_length, step_frequency);
    return 2;
}

int32_t gtc_gaitor_class::number_of_frames_get_f()
{
    return frnum_impact;
}

walk_data* gtc_gaitor_class::walk_get_f()
{
    return walk;
}

// The inverse of the global flag: gaitor_left_leg 0 gives 1, and otherwise 0.
int8_t gtc_gaitor_class::current_leg_get_f()
{
    return gaitor_left_leg == 0 ? 1 : 0;
}

// Before the start step it is enough to swap the roles. Once walking, a whole step is computed to
// change legs; as this calls states and not state_do_f, a derived class writes no keys for it.
void gtc_gaitor_class::current_leg_set(int8_t leg)
{
    if ((leg != 0) == (current_leg_get_f() != 0)) return;
    if (state == GTM_STATE_START)
        switch_legs();
    else
        states();
}

void gtc_gaitor_class::pose_reset()
{
    current_frame_ = 0;
    pose_distance_ = coord3{0, 0, 0};
    pose_position_ = coord3{0, 0, 0};
    pose_orientation_ = quaternion{1, {0, 0, 0}};
}

int32_t gtc_gaitor_class::start_f()
{
    init_angles();
    state = GTM_STATE_START;
    return state_do_f();
}

// Brings the gait into motion without output: the qualified call bypasses the override, so the
// start step is computed but never reaches the dancer.
int32_t gtc_gaitor_class::start_step_skip_f()
{
    state = GTM_STATE_START;
    return gtc_gaitor_class::state_do_f();
}

// Stops at the first step that returns non-zero, which is how a cancel or a failed key ends the
// walk. The progress range is closed in that case too, and n = 0 makes no steps and returns 0.
int32_t gtc_gaitor_class::steps_f(int32_t n)
{
    status_action_name_set(kStatusWalking);
    if (gth_hooks.status_range_change) gth_hooks.status_range_change(1, n);
    int32_t result = 0;
    for (int32_t i = 0; i < n && result == 0; ++i) {
        result = state_do_f();
        if (gth_hooks.status_progress_update) gth_hooks.status_progress_update(i + 1);
    }
    if (gth_hooks.status_range_change) gth_hooks.status_range_change(0, 0);
    return result;
}

int32_t gtc_gaitor_class::stop_f()
{
    state = GTM_STATE_STOP;
    return state_do_f();
}

// The rotation applies to this one step and is cleared afterwards, so later steps go straight on.
int32_t gtc_gaitor_class::turn_f(float angle)
{
    rotation_ = angle;
    int32_t result = state_do_f();
    rotation_ = 0;
    return result;
}

// Runs the optional start step, the steps between and the optional stop. A count of 8 with both
// start and stop gives start, 7 steps and stop; a skipped start with a turn gives the turning
// step, 7 steps and stop. A fractional count is cut off, so 7.9 counts as 7.
int32_t gtc_gaitor_class::walk_do_f()
{
    int32_t n = int32_t(step_count_);
    int32_t result = 0;

    // Only a status window this walk opened is closed again: one that failed to open
    // must not end an outer operation's window.
    bool opened = false;
    if (gth_hooks.status_initialize) {
        char title[ST_STRING_SIZE];
        opened = gth_hooks.status_initialize(status_text(kStatusTitle, title), 1) == 0;
    }

    if (include_start_step_) {
        status_action_name_set(kStatusStartStep);
        if (turn_on_first_step_) rotation_ = first_step_rotation_;
        result = start_f();
        if (turn_on_first_step_) rotation_ = 0;
    } else {
        result = start_step_skip_f();
        // The skipped start leaves the state at walking, so a wrong leg is corrected here by
        // computing one more unseen step.
        current_leg_set(start_leg_);
        if (turn_on_first_step_) {
            turn_f(first_step_rotation_);
            n = n - 1;
        }
    }
    if (include_start_step_ && include_end_step_) n = n - 1;
    if (result == 0 && n > 0) result = steps_f(n);
    if (result == 0 && include_end_step_) {
        status_action_name_set(kStatusStopStep);
        result = stop_f();
    }

    if (opened && gth_hooks.status_end) gth_hooks.status_end();
    return result;
}
