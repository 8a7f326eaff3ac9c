// A walk on a dancer: set-up from the dancer's figure and keys, the walk into a scratch
// copy of the dancer, the paste into the selected range.
#include "gdc_gaitor_dancer.h"

#include <cmath>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "kfd_key_frame_data.h"
#include "ky_key_frame.h"
#include "ky_key_range.h"
#include "kye_key_transform.h"
#include "loco_walk_keys.h"
#include "qt_quaternion.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"

using namespace gtm;

namespace {

constexpr double kDegreesToRadians = 0.01745329252133956;
// The step engine works at this rate. walk_do_f stretches the finished keys when the dance runs
// faster and leaves them alone at this rate or below it.
constexpr float kWalkFramesPerSecond = 30;

// Per-key value types.
constexpr int32_t kTypeByte = 0;
constexpr int32_t kTypeLong = 3;
constexpr int32_t kTypeFloat = 4;

// Joints of the reference figure whose bones give the leg: thigh, shank, ball drop.
constexpr int16_t kHumanKnee = 37;
// These numbers index the reference figure, not the dancer's own skeleton, so they must go through
// the joint map before they are used on a dancer's pose.
constexpr int16_t kHumanAnkle = 38;
constexpr int16_t kHumanBall = 39;

// The default anatomy, as fractions of the height.
constexpr float kHipWidth = 0.1f, kDimension047 = 0.47f, kThigh = 0.2367f, kShank = 0.2456f,
                kBallForward = 0.0769f, kToeLength = 0.0473f, kBallDrop = 0.0237f, kHeelBack = 0.0296f,
                kAnkleHeight = 0.0385f;

// The user values in the order their records are read and written, with their kinds.
const struct {
    // The order matters beyond this table: selection_set_f keeps its values in an array parallel
    // to it and writes the measured duration to entry 0 and the measured distance to entry 1.
    // Moving a row means changing those indices too.
    int32_t kind;
    int32_t id;
} kSavedValues[] = {
    {GDC_KIND_TIME, PRC_TIME},          {GDC_KIND_DISTANCE, PRC_DISTANCE},
    {GDC_KIND_STEPS, PRC_STEP_COUNT},   {GDC_KIND_VELOCITY, PRC_VELOCITY},
    {GDC_KIND_STEP_LENGTH, PRC_STEP_LENGTH}, {GDC_KIND_FREQUENCY, PRC_STEP_FREQUENCY},
};

// Only the outcome of the read counts, the byte itself is dropped. Negative frames are turned away
// first, so callers may probe frames before the start of the dance.
bool has_record(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame)
{
    uint8_t value = 0;
    return frame >= 0 && kfd_key_frame_data_get_f(dancer, kind, frame, &value, kTypeByte, 1) == KFD_RESULT_DONE;
}

bool has_location_key(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
{
    return drf_dancer_frame_is_key_f(dancer, frame, KY_DATA_KIND_LOCATIONS);
}

// The end is exclusive: callers pass last frame + 1 to cover a whole walk, and the last frame
// inside a selection is end - 1.
DT_SELECTION_TYPE_STRUCT range_of(int32_t start, int32_t end)
{
    return DT_SELECTION_TYPE_STRUCT{start, end, start, end};
}

} // namespace

// The order is fixed. The engine and its parameter group must exist before the figure can be
// measured, and selection_set_f needs the dancer for its records and the frame rate for the
// duration. The starting pose is not placed here; that is the job of start_pose_setup_f, which
// relies on the selection made here.
int32_t gdc_gaitor_dancer_class::gaitor_dancer_setup_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start,
                                                       int32_t end, int32_t stamp, float frames_per_second,
                                                       int32_t fit_mode)
{
    int32_t result = gaitor_dancer_init_e();
    frame_rate_set_f(frames_per_second);
    if (result != 0) return result;
    if ((result = dancer_set_f(dancer)) != 0) return result;
    if ((result = selection_set_f(start, end, fit_mode)) != 0) return result;
    command_stamp_ = stamp;
    return 0;
}

int32_t gdc_gaitor_dancer_class::gaitor_dancer_init_e()
{
    dancer_ = nullptr;
    walk_dancer_ = nullptr;
    selection_start_ = selection_end_ = 0;
    gaitor_init_f();
    // gaitor_init_f returns 0 even when the parameter group could not be made, so the group
    // pointer itself is what tells success from failure.
    return group_ ? 0 : 1;
}

// Makes the scratch dancer by duplicating with an empty selection. The old scratch copy is
// released only once the new one exists, so a failed duplicate leaves the previous binding as it
// was. The height goes in before the skeleton because skeleton_set_f may correct it.
int32_t gdc_gaitor_dancer_class::dancer_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_SELECTION_TYPE_STRUCT none = range_of(0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** copy = dancer ? ky_key_frame_selection_duplicate_f(dancer, 0, &none) : nullptr;
    if (!copy) return 1;
    if (walk_dancer_) dt_data_dispose(walk_dancer_);
    walk_dancer_ = copy;
    dancer_ = dancer;
    height_set(dr_dancer_height_get_f(dancer));
    return skeleton_set_f(ky_key_frame_skeleton_get_f(dancer));
}

// Gives the bone leading to a reference joint, measured on the dancer. Both the joint and its
// reference parent are mapped to the dancer and their origins subtracted, so extra dancer joints
// lying between the two are spanned as well. A joint without a counterpart gives a zero vector,
// which skeleton_set_f reports as an error for knee and ankle.
void gdc_gaitor_dancer_class::mapped_offset_get(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** human,
                                                SJV_JOINTS_VALUES_TYPE_STRUCT** dancer_pose, int16_t human_joint,
                                                coord3* out)
{
    *out = coord3{0, 0, 0};
    int16_t joint = jtm_joint_map_dest_start_joint_get_f(map, human, human_joint);
    if (joint < 0) return;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(dancer_pose);
    int16_t human_parent = -1;
    skj_joint_parent_get_e(human, human_joint, &human_parent);
    int16_t parent = human_parent >= 0 ? jtm_joint_map_dest_start_joint_get_f(map, human, human_parent) : -1;
    // With no mapped parent to subtract, the joint's own transformed offset stands in for the
    // bone.
    if (parent < 0 || !skeleton) {
        sjv_joint_transformed_offset_get(dancer_pose, joint, out);
        return;
    }
    coord3 origin{0, 0, 0}, at{0, 0, 0}, from{0, 0, 0};
    sjv_joint_coord_transform(dancer_pose, joint, &origin, &at, 1);
    sjv_joint_coord_transform(dancer_pose, parent, &origin, &from, 1);
    *out = coord3{at.x - from.x, at.y - from.y, at.z - from.z};
}

// Measures thigh and shank on the dancer's default pose after the reference figure's default pose
// has been mapped onto it, so that both stand alike and the vertical part of each bone is its
// length. A skeleton that needs no mapping keeps the default anatomy. Both temporary poses are
// released on success and on failure alike.
int32_t gdc_gaitor_dancer_class::skeleton_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    init_anatomy_default();
    DT_DATA_DIRECTORY_TYPE_STRUCT** human = hms_human_skeleton_get_f();
    if (!human || !skeleton) return 1;
    if (!jtm_joint_mapping_needed_f(human, skeleton)) {
        anatomy_changed();
        return 0;
    }
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_find_f(human, skeleton, 0);
    if (!map) return 1;
    SJV_JOINTS_VALUES_TYPE_STRUCT** human_pose = sjv_joints_values_create_f(human);
    SJV_JOINTS_VALUES_TYPE_STRUCT** dancer_pose = sjv_joints_values_create_f(skeleton);
    int32_t result = 1;
    if (human_pose && dancer_pose) {
        sjv_joints_values_default_set(human_pose, nullptr);
        sjv_joints_values_default_set(dancer_pose, nullptr);
        jtm_joints_values_map(map, human_pose, dancer_pose, nullptr);

        float default_height = sk_skeleton_default_height_get_f(skeleton);
        // Turns skeleton units into fractions of the body height. A default height of 0 gives
        // scale 0, which makes the thigh 0 and ends in the first error below instead of a division
        // by zero.
        float scale = default_height != 0 ? sk_skeleton_unitize_scale_factor_get_f(skeleton) / default_height : 0;
        coord3 bone;
        mapped_offset_get(map, human, dancer_pose, kHumanKnee, &bone);
        float thigh = std::fabs(bone.y) * scale;
        mapped_offset_get(map, human, dancer_pose, kHumanAnkle, &bone);
        float shank = std::fabs(bone.y) * scale;
        if (thigh == 0 || !std::isfinite(thigh)) {
            em_error_report_with_indexed_string(1, RSC_LIST_WALK_FIGURE_ERRORS);
        } else if (shank == 0 || !std::isfinite(shank)) {
            em_error_report_with_indexed_string(2, RSC_LIST_WALK_FIGURE_ERRORS);
        } else {
            // The leg keeps the default model's proportions; the walker's height follows
            // the dancer's legs.
            float ankle = kAnkleHeight * (shank / kShank);
            float sum = thigh + shank + ankle;
            const float default_sum = kThigh + kShank + kAnkleHeight;
            // Scaling the fractions by k and dividing the height by k leaves real lengths
            // unchanged. With thigh 0.22, shank 0.2456 and ankle 0.0385 the sum is 0.5041 against
            // 0.5208, so k is about 1.033; a height of 1.8 becomes about 1.742 and the thigh
            // 0.2273, and the thigh is still 0.396 long.
            if (sum != default_sum) {
                float k = default_sum / sum;
                thigh *= k, shank *= k, ankle *= k, scale *= k;
                height_set(height_get_f() / k);
            }
            float ball_drop = kBallDrop;
            if (jtm_joint_map_dest_start_joint_get_f(map, human, kHumanBall) >= 0) {
                mapped_offset_get(map, human, dancer_pose, kHumanBall, &bone);
                // scale already includes k here, so the ball drop is in the same corrected
                // fractions as the leg. Without a mapped ball joint the default fraction stays.
                ball_drop = std::fabs(bone.y) * scale;
            }
            anatomy_set(kHipWidth, kDimension047, thigh, shank, kBallForward, kToeLength, ball_drop, kHeelBack,
                        ankle);
            // anatomy_set only stores the fractions; the tables and parameter ranges derived from
            // them are stale until this call.
            anatomy_changed();
            result = 0;
        }
    }
    if (human_pose) sjv_joints_values_dispose(human_pose);
    if (dancer_pose) sjv_joints_values_dispose(dancer_pose);
    return result;
}

// Collects the six user values in three layers: those recorded by an earlier walk, then the
// distance and duration measured on the range itself, which replace the recorded ones. A value of
// 0 means not set throughout. The order of the parameters is settled before the values are handed
// to the group.
int32_t gdc_gaitor_dancer_class::selection_set_f(int32_t start, int32_t end, int32_t fit_mode)
{
    selection_start_ = start;
    selection_end_ = end;
    float saved[6] = {};   // in the order of kSavedValues

    if (start <= 0) {
        important_frames_only_set(1);
        turn_on_first_step_set(1);
    } else {
        // An earlier walk's records: where this range ends on its last frame (walked
        // again), or just before the range.
        int32_t r = start - 1;
        // Tried in this order, nearest frames before the range first. For start = 10 that is 9, 8,
        // 10, 7, 11. If none holds a record, r stays at start - 1 for the reads below.
        const int32_t candidates[] = {start - 1, start - 2, start, start - 3, start + 1};
        bool found = false;
        // A leg record marks the last frame of a walk step, so one on end - 1 means the range
        // covers a walk already made, and its settings win over those of a neighbouring walk.
        if (start < end && has_record(dancer_, GDC_KIND_LEG, end - 1)) {
            r = end - 1;
            found = true;
        }
        for (int32_t frame : candidates) {
            if (found) break;
            if (frame == start - 3 && !(start - 1 > 1)) continue;
            if (has_record(dancer_, GDC_KIND_LEG, frame)) {
                r = frame;
                found = true;
            }
        }
        int32_t order[6];
        if (kfd_key_frame_data_get_f(dancer_, GDC_KIND_PRIORITY, r, order, kTypeLong, 6) == KFD_RESULT_DONE)
            group_->parameter_positions_set(order, 6);
        start_leg_set(int8_t(kfd_key_frame_char_get_f(dancer_, GDC_KIND_LEG, r, 0)));
        important_frames_only_set(uint8_t(kfd_key_frame_char_get_f(dancer_, GDC_KIND_IMPORTANT, r, 1)));
        turn_on_first_step_set(uint8_t(kfd_key_frame_char_get_f(dancer_, GDC_KIND_FIRST_STEP_TURN, r, 1)));
        for (size_t k = 0; k < 6; ++k) saved[k] = kfd_key_frame_float_get_f(dancer_, kSavedValues[k].kind, r, 0);
    }

    prc_parameter_class* distance = group_->parameter_get_by_id_f(PRC_DISTANCE);
    prc_parameter_class* time = group_->parameter_get_by_id_f(PRC_TIME);
    float measured = 0;
    // The distance needs a location key on both the first and the last frame of the range. One
    // below the parameter's minimum counts as not measured, which keeps the recorded value and
    // cancels a distance fit.
    if (end - start > 1 && has_location_key(dancer_, start) && has_location_key(dancer_, end - 1)) {
        measured = kye_key_frame_distance_get_f(dancer_, start, end - 1);
        if (measured < distance->static_min_get_f()) measured = 0;
    }
    if (measured != 0)
        saved[1] = measured;
    else if (fit_mode == GDC_FIT_DISTANCE)
        fit_mode = GDC_FIT_NONE;

    float duration = 0;
    if (end > start && frame_rate_ > 0) {
        // Seconds divided by the parameter's unit: 90 frames at 30 frames per second are 3
        // seconds, and with the unit of 60 set in gaitor_init_f this gives 0.05.
        duration = float((end - start) / double(frame_rate_) / time->units_get_f());
        if (duration < time->static_min_get_f()) duration = 0;
    }
    if (duration != 0)
        saved[0] = duration;
    else if (fit_mode == GDC_FIT_TIME)
        fit_mode = GDC_FIT_NONE;

    if (fit_mode == GDC_FIT_DISTANCE) {
        // Each call puts its parameter in front of the earlier ones, so they are called in
        // reverse: distance ends up first, then step count, then step length.
        group_->parameter_first_set(PRC_STEP_LENGTH);
        group_->parameter_first_set(PRC_STEP_COUNT);
        group_->parameter_first_set(PRC_DISTANCE);
    } else if (fit_mode != GDC_FIT_NONE) {
        // The remaining fit modes are passed on as parameter ids, so their values must agree with
        // the PRC_ numbering.
        group_->parameter_first_set(fit_mode);
    }
    for (size_t k = 0; k < 6; ++k)
        if (saved[k] != 0) group_->parameter_value_set(kSavedValues[k].id, saved[k]);
    return 0;
}

// Places the walker on the floor where the dancer stands at the start of the range. It faces along
// the line between the range's floor keys when both exist, otherwise the way the dancer is turned.
// pose_reset also sets the frame counter back to 0, so this belongs before each new walk_do_f.
int32_t gdc_gaitor_dancer_class::start_pose_setup_f()
{
    pose_reset();
    init_angles();
    int32_t start = selection_start_, end = selection_end_;
    float x = 0, z = 0;
    drf_dancer_frame_location_get(dancer_, float(start), &x, &z);
    pose_position_ = coord3{x, 0, z};

    float heading = KYE_NO_HEADING;
    if (end - start > 1 && has_location_key(dancer_, start) && has_location_key(dancer_, end - 1))
        heading = kye_key_frame_line_angle_get_f(dancer_, start, end - 1);
    if (heading == KYE_NO_HEADING) drf_dancer_frame_turn_get(dancer_, float(start), &heading);

    // The walk begins in the heading of the frame before the range and the first step turns
    // through the difference, so the join has no jump.
    if (turn_on_first_step_ && start > 0) {
        float previous = 0;
        drf_dancer_frame_turn_get(dancer_, float(start - 1), &previous);
        float diff = heading - previous;
        // Takes the short way round, into the range above -180 up to 180. A heading of 170 after
        // -170 gives 340, which becomes -20; exactly 180 goes to -180 and back to 180.
        if (diff >= 180) diff -= 360;
        if (diff <= -180) diff += 360;
        first_step_rotation_set(float(diff * kDegreesToRadians));
        heading = previous;
    }
    qt_rotatey(&pose_orientation_, float(heading * kDegreesToRadians));
    if (start > 0) current_leg_set(start_leg_);
    return 0;
}

// Runs for each step: the base class computes the step into the shared walk frames, then these are
// written as keys to the scratch dancer. The pose goes in and comes back advanced, so the next
// step continues where this one ended. A non-zero result ends the walk in steps_f.
int32_t gdc_gaitor_dancer_class::state_do_f()
{
    gtc_gaitor_class::state_do_f();
    if (!walk_dancer_) return em_error_occurred_f() ? 1 : 0;
    lock();
    walk_pose pose{pose_distance_, pose_position_, pose_orientation_};
    loco_wlk2dancer(walk_dancer_, walk, frnum_impact, &current_frame_, &pose, rotation_, important_frames_only_);
    pose_distance_ = pose.reference;
    pose_position_ = pose.position;
    pose_orientation_ = pose.orientation;
    int32_t last = current_frame_ - 1;
    if (last >= 0 && !em_error_occurred_f()) {
        // Written on the last frame of every step, so each step end can later be found by
        // selection_set_f and tells which leg it stopped on.
        kfd_key_frame_char_set_f(walk_dancer_, GDC_KIND_LEG, last, 0, char(current_leg_get_f()));
        kfd_key_frame_char_set_f(walk_dancer_, GDC_KIND_IMPORTANT, last, 0, char(important_frames_only_));
    }
    unlock();
    // The user's cancel in the status window, or a key writer's failure, arrives here.
    return em_error_occurred_f() ? 1 : 0;
}

// Empties the scratch dancer first, so keys of a longer earlier walk cannot outlast a shorter new
// one.
int32_t gdc_gaitor_dancer_class::walk_do_f()
{
    if (!walk_dancer_) return 1;
    DT_SELECTION_TYPE_STRUCT everything = range_of(0, ky_key_frame_last_get_f(walk_dancer_) + 2);
    ky_key_frame_selection_clear(walk_dancer_, 2, &everything, nullptr);

    int32_t result = gtc_gaitor_class::walk_do_f();
    if (result != 0) return result;
    // Saved before the expansion below, while current_frame_ - 1 is still the walk's last frame.
    parameter_save(current_frame_ - 1);
    if (frame_rate_ > kWalkFramesPerSecond) {
        DT_SELECTION_TYPE_STRUCT walked = range_of(0, ky_key_frame_last_get_f(walk_dancer_) + 1);
        // At 60 frames per second the factor is 2, so a walk made at 30 keeps its duration.
        kye_key_frame_selection_expand_e(walk_dancer_, 0, &walked, nullptr, frame_rate_ / kWalkFramesPerSecond);
        if (em_error_occurred_f()) return 1;
    }
    return 0;
}

void gdc_gaitor_dancer_class::parameter_save(int32_t frame)
{
    if (!walk_dancer_ || frame < 0) return;
    for (const auto& value : kSavedValues) {
        prc_parameter_class* parameter = group_->parameter_get_by_id_f(value.id);
        // Only values the user entered are recorded; a computed one is stored as 0, which
        // selection_set_f skips when it restores them.
        float user = parameter->user_value_has_been_set_f() ? parameter->user_value_get_f() : 0.0f;
        kfd_key_frame_float_set_f(walk_dancer_, value.kind, frame, 0, user);
    }
    kfd_key_frame_char_set_f(walk_dancer_, GDC_KIND_FIRST_STEP_TURN, frame, 0, char(turn_on_first_step_));
    int32_t order[6] = {};
    group_->parameter_positions_get(order, 6);
    kfd_key_frame_data_set_f(walk_dancer_, GDC_KIND_PRIORITY, frame, order, kTypeLong, 6, 0);
}

// The dancer itself is changed only here. With an error pending nothing is pasted, so a cancelled
// walk leaves the dance untouched.
int32_t gdc_gaitor_dancer_class::walk_insert_e()
{
    if (em_error_occurred_f() || !walk_dancer_ || !dancer_) return 1;
    DT_SELECTION_TYPE_STRUCT source = range_of(0, ky_key_frame_last_get_f(walk_dancer_) + 1);
    DT_SELECTION_TYPE_STRUCT destination = range_of(selection_start_, selection_end_);
    ky_key_frame_selection_paste_e(dancer_, command_stamp_, &destination, walk_dancer_, &source, nullptr, nullptr);
    return em_error_occurred_f() ? 1 : 0;
}

int32_t gdc_gaitor_dancer_class::walk_frame_count_get_f()
{
    if (!walk_dancer_) return 0;
    return ky_key_frame_last_get_f(walk_dancer_) + 1;
}

// The scratch copy is owned by this object, the dancer is not and stays alive.
void gdc_gaitor_dancer_class::dispose()
{
    if (walk_dancer_) {
        dt_data_dispose(walk_dancer_);
        walk_dancer_ = nullptr;
    }
    gtc_gaitor_class::dispose();
}

// Drives start, steps and stop directly instead of through walk_do_f, so no parameter records are
// saved and the keys are not expanded to another frame rate. The gait is set past the parameter
// group: 0.75 times 111 is 83.25, in line with the velocity given.
int32_t loco_build_keyframes(phrase_list*, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    auto* gaitor = new gdc_gaitor_dancer_class;
    if (!gaitor) return 0;
    gaitor->gaitor_init_f();
    if (gaitor->dancer_set_f(dancer) == 0) {
        init_anatomy();
        init_attributes();
        init_angles();
        init_limits();
        assign_angles(0);
        gaitor->old_parameters_set_f(83.333336f, 0.75f, 111);
        gaitor->start_f();
        gaitor->steps_f(10);
        gaitor->stop_f();
        // The walk is made in the scratch copy; it becomes the dancer's keys from frame 0.
        gaitor->selection_set_f(0, gaitor->walk_frame_count_get_f(), GDC_FIT_NONE);
        gaitor->walk_insert_e();
    }
    // Nothing else refers to the test walk's engine.
    gaitor->dispose();
    return 0;
}

// The windows are made last, once the keys are in, and only if a hook for them is installed.
int32_t loco_to_dance(phrase_list* list)
{
    int32_t id = -1;
    if (dc_document_create_e(0, &id)) return -1;
    dn_dance_frame_rate_set(id, 3600);
    dn_dance_number_of_frames_set(id, 1000);
    // A dance without its dancer is not the test walk's dance: it goes again and the
    // caller hears of the failure.
    if (dn_dancer_add_e(id, nullptr)) {
        dc_document_dispose(id);
        return -1;
    }
    loco_build_keyframes(list, dn_dancer_hndl_indexed_get_f(id, 0));
    if (gth_hooks.dance_windows_create) gth_hooks.dance_windows_create(id);
    return id;
}
