// The walk generator's engine: the object the rest of the program drives (anatomy,
// frame rate, walk options, the six walk parameters and their ranges, start, steps,
// turn, stop), the gait state machine that computes one step at a time, the hand-over
// of a step's angles into the walk frames, the model's error codes, and the stance and
// swing phases of the gait model that a step runs.
//
// There is one gait model (gtm_gait_model.h); every engine object is a front end to it,
// so one walk is generated at a time. Everything here is single-threaded.
#pragma once

#include <cstdint>

#include "gtm_gait_model.h"
#include "obc_object.h"
#include "prc_parameter.h"
#include "qt_types.h"

// Error codes the model records; a recorded error never stops the walk.
enum : int16_t {
    GTC_ERROR_NO_ERROR = 0,
    GTC_ERROR_CIRCLE_INTERSECT = 1,
    GTC_ERROR_ITERATIONS_EXCEEDED = 2,
    GTC_ERROR_INTRERPOLATION_ERROR = 3,
    GTC_ERROR_BAD_KEYFRAME = 4,
    GTC_ERROR_VELOCITY = 5,
    GTC_ERROR_STEP_FREQUENCY = 6,
    GTC_ERROR_STEP_LENGTH = 7,
    GTC_ERROR_OTHER = 8,
};

// The upward calls of the walk: the status window of a long walk and the error alert.
// The layer that owns them installs them at start-up; not installed, a walk runs
// without a status window and an error text is only logged.
struct gth_hooks_type {
    // Opens a status window; 0 when one was opened, 1 otherwise.
    uint8_t (*status_initialize)(const char* title, uint8_t cancel_allowed);
    void (*status_end)();
    // Each setter answers whether an error (such as the user's cancel) is pending.
    bool (*status_action_name_set)(const char* text);
    bool (*status_range_change)(int32_t minimum, int32_t maximum);
    bool (*status_progress_update)(int32_t value);
    // Shows a text in the error alert.
    int16_t (*error_message)(const char* text);
    // Opens the windows of a new dance (the fixed test walk's dance).
    void (*dance_windows_create)(int32_t document);
};
extern gth_hooks_type gth_hooks;
void gth_hooks_reset();

void gtc_gaitor_error_set(int16_t code);
int16_t gtc_gaitor_error_get_f();
// The text of an error code ("Error: UNKNOWN" for any code outside the table).
const char* gtc_gaitor_error_text_f(int16_t code);
// Shows the text of the last recorded code in the error alert.
void gtc_gaitor_error_print();

// The gait model's step functions. They keep the model's own short names, so they
// live in its namespace beside its records.
namespace gtm {
// Computes the next step according to `state` and hands it over.
void states();
void switch_legs();
// Hands frames 0..n of the step into `walk`, angles turned into degrees.
void assign_angles(int32_t n);
// Turns frame n of the stop step into a closing standing frame.
void last_frame(int32_t n);

// Stance side of a step.
void next_stance(leg_data* stance_leg, leg_data* swing_leg);
void ctb_create_hip(leg_data* leg);
void gait_determinants(leg_data* stance_leg, leg_data* swing_leg);
int32_t virtual_leg(int32_t i, leg_data* leg, int32_t lead);
int32_t stance_1(int32_t i, leg_data* leg);
void stance_2(int32_t i, leg_data* leg);
void stance_3(int32_t i, leg_data* leg);
// Hip and knee angles of frame i from the hip-to-ankle distance l at angle a from the
// vertical; a distance at or beyond the leg length records error 4 and is cut to it.
void thigh_shank(float l, float a, leg_data* leg, int32_t i);
// Number of points where two circles meet: 0 when one lies inside the other (or the
// centres coincide), -1 when they lie apart (nothing written), 1 touching, 2 crossing.
int32_t circle_intersect(const coord2& c1, float r1, const coord2& c2, float r2, coord2 out[2]);
void pelvic_rotation(leg_data* stance_leg, leg_data* swing_leg, float r, int32_t i);
void lateral_disp(leg_data* stance_leg, float inc, float dec, int32_t i);
void pelvic_list(leg_data* stance_leg, leg_data* swing_leg, float down, float up, int32_t i);

// Swing side of a step.
void next_swing(leg_data* stance_leg, leg_data* swing_leg);
float ankle_path(leg_data* swing_leg, float* plan, int32_t first);
int32_t update_ankle(leg_data* swing_leg, leg_data* stance_leg, float* plan, int32_t i);
void update_toe(leg_data* swing_leg, float ya, int32_t i);
int32_t heel_strike(leg_data* swing_leg, int32_t i);
void arm_angles(leg_data* stance_leg, leg_data* swing_leg);

// Shortest virtual leg length of the step's stance.
extern float w_min;

// The phase statics, back to their start values (with gtm_test_reset, for tests).
void gtm_phases_reset();
void gtm_phases_reset_stance();
void gtm_phases_reset_swing();
} // namespace gtm

class gtc_gaitor_class : public obc_object_class {
public:
    // Initialises the model (standing, default anatomy and gait), the options and the
    // parameter group; 0.
    int32_t gaitor_init_f();
    void dispose() override;
    virtual int32_t state_do_f();

    void anatomy_set(float hip_width, float dimension_047, float thigh, float shank, float ball_forward,
                     float toe_length, float ball_drop, float heel_back, float ankle_height);
    void anatomy_get(float* hip_width, float* dimension_047, float* thigh, float* shank, float* ball_forward,
                     float* toe_length, float* ball_drop, float* heel_back, float* ankle_height);
    void anatomy_changed();
    int32_t height_set(float height);
    float height_get_f();

    float frame_rate_get_f() const { return frame_rate_; }
    int32_t frame_rate_set_f(float rate) { frame_rate_ = rate; return 0; }
    float rotation_get_f() const { return rotation_; }
    void rotation_set(float radians) { rotation_ = radians; }
    float first_step_rotation_get_f() const { return first_step_rotation_; }
    void first_step_rotation_set(float radians) { first_step_rotation_ = radians; }
    uint8_t turn_on_first_step_get_f() const { return turn_on_first_step_; }
    void turn_on_first_step_set(uint8_t on) { turn_on_first_step_ = on; }
    uint8_t include_start_step_get_f() const { return include_start_step_; }
    void include_start_step_set(uint8_t on) { include_start_step_ = on; }
    uint8_t include_end_step_get_f() const { return include_end_step_; }
    void include_end_step_set(uint8_t on) { include_end_step_ = on; }
    uint8_t important_frames_only_get_f() const { return important_frames_only_; }
    void important_frames_only_set(uint8_t on) { important_frames_only_ = on; }
    int8_t start_leg_get_f() const { return start_leg_; }
    void start_leg_set(int8_t leg) { start_leg_ = leg; }
    uint8_t preserve_distance_get_f() const { return preserve_distance_; }
    void preserve_distance_set(uint8_t on) { preserve_distance_ = on; }
    uint8_t preserve_time_get_f() const { return preserve_time_; }
    void preserve_time_set(uint8_t on) { preserve_time_ = on; }
    int8_t distance_lock_get_f() const { return distance_lock_; }
    void distance_lock_set(int8_t lock) { distance_lock_ = lock; }
    int8_t time_lock_get_f() const { return time_lock_; }
    void time_lock_set(int8_t lock) { time_lock_ = lock; }
    int8_t step_count_lock_get_f() const { return step_count_lock_; }
    void step_count_lock_set(int8_t lock) { step_count_lock_ = lock; }
    // Parameter 0 distance, 1 time, 2 step count; 4 (nothing stored) for any other.
    int32_t parameter_lock_set(int32_t parameter, uint8_t value);
    uint8_t parameter_lock_get_f(int32_t parameter);
    float distance_get_f() const { return distance_; }
    void distance_set(float distance) { distance_ = distance; }
    float time_get_f() const { return time_; }
    void time_set(float time) { time_ = time; }
    float step_count_get_f() const { return step_count_; }
    void step_count_set(float steps) { step_count_ = steps; }

    wpg_walk_param_group_class* walk_param_group_get_f() const { return group_; }
    // Takes velocity, step frequency, step length and step count from the group; 1.
    int32_t walk_parameters_changed_f();
    void walk_param_group_ranges_set_f();

    // Range arithmetic for the dialog; times in seconds.
    void time_range(float time, float* min_distance, float* max_distance, float* min_steps, float* max_steps);
    void distance_range(float distance, float* min_time, float* max_time, float* min_steps, float* max_steps);
    void step_count_range(float steps, float* min_distance, float* max_distance, float* min_time,
                          float* max_time);
    void distance_time_range(float distance, float time, float* min_steps, float* max_steps);
    void step_count_time_range(float steps, float time, float* min_distance, float* max_distance);
    void distance_step_count_range(float distance, float steps, float* min_time, float* max_time);

    // The solver: any of distance (metres), time (minutes) and step count (0 = not
    // given) into a consistent gait; the solution is written back. Check leaves the
    // model as it is, set stores the gait and the three values. Both return 2.
    int32_t parameters_check_f(float* distance, float* time, float* steps);
    int32_t parameters_set_f(float* distance, float* time, float* steps);
    int32_t old_parameters_set_f(float velocity, float step_length, float step_frequency);

    int32_t number_of_frames_get_f();
    walk_data* walk_get_f();
    int8_t current_leg_get_f();
    void current_leg_set(int8_t leg);

    int32_t current_frame_get_f() const { return current_frame_; }
    void current_frame_set(int32_t frame) { current_frame_ = frame; }
    void pose_distance_set(const coord3* distance) { pose_distance_ = *distance; }
    void pose_position_get(coord3* position) const { *position = pose_position_; }
    void pose_position_set(const coord3* position) { pose_position_ = *position; }
    void pose_orientation_set(const quaternion* orientation) { pose_orientation_ = *orientation; }
    void pose_orientation_get(quaternion* orientation) const { *orientation = pose_orientation_; }
    void pose_reset();

    int32_t start_f();
    int32_t start_step_skip_f();
    int32_t steps_f(int32_t n);
    int32_t stop_f();
    int32_t turn_f(float angle);
    int32_t walk_do_f();

    int32_t attribute_count_get_f() { return -1; }
    int32_t attribute_name_get_f(int32_t, char*) { return 0; }
    int32_t attribute_set_f(int32_t, float) { return 0; }

protected:
    int32_t solve_f(float* distance, float* time, float* steps, bool store);

    float frame_rate_;
    float rotation_;
    uint8_t include_end_step_;
    uint8_t include_start_step_;
    uint8_t turn_on_first_step_;
    float first_step_rotation_;
    uint8_t important_frames_only_;
    int8_t start_leg_;
    uint8_t preserve_distance_;
    uint8_t preserve_time_;
    wpg_walk_param_group_class* group_;
    float distance_;
    float time_;
    float step_count_;
    int8_t distance_lock_;
    int8_t time_lock_;
    int8_t step_count_lock_;
    int32_t current_frame_;
    // The walk pose: the walk's reference point, where it lies on the floor, heading.
    coord3 pose_distance_;
    coord3 pose_position_;
    quaternion pose_orientation_;
};
