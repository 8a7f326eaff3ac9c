// One frame of a playing dance: poll for user events, read the clock, choose the frame
// (skipping frames already late), interpolate every dancer, draw them back to front,
// speak talking notes, feed the recorder, and say whether playback goes on.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "da_dance_animate.h"
#include "da_dance_recorder.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "tim_timer.h"
#include "tts_speech.h"
#include "um_matrix.h"
#include "ut_utilities.h"

namespace {

// User events are looked for at most this often (ticks of system time).
constexpr int32_t kEventPollTicks = 10;

// The sink lets go of what it keeps for the element's dancer.
void dancer_release(DA_ANIMATE_DATA_TYPE_STRUCT* fields, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element)
{
    if (fields->sink) fields->sink->dancer_release(element);
    element->figure_submit = nullptr;
}

void clock_stop(DA_ANIMATE_DATA_TYPE_STRUCT* fields)
{
    if (fields->timer) fields->timer->stop(fields->timer);
}

// The dance may hold a new record for the element's dancer (after an undo or a
// replacement): take it, with new interpolation data and a new pose. False when the
// dancer cannot be played this frame.
bool element_dancer_refresh(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                            da_animate_data_hndl_type record)
{
    if (dancer == element->dancer) return true;
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    element->dancer = dancer;
    element->dancer_id = dr_dancer_id_get_f(dancer);
    da_dance_animate_interp_data_dispose(element->interp_data);
    element->interp_data = nullptr;
    if (element->joint_values) {
        if (fields->keys_locked) sjv_joints_values_unlock(element->joint_values);
        sjv_joints_values_dispose(element->joint_values);
        element->joint_values = nullptr;
        element->orientations = nullptr;
    }
    dancer_release(fields, element);
    if (!ky_key_frame_skeleton_get_f(dancer)) return false;
    if (dr_dancer_joint_angles_interp_mode_get_f(dancer) != 1)
        element->interp_data = itm_dancer_interpolation_data_create_f(dancer);
    element->joint_values = ky_key_frame_joints_values_create_f(dancer);
    if (!element->joint_values) return false;
    if (fields->keys_locked) {
        sjv_joints_values_lock(element->joint_values);
        element->orientations = sjv_joints_values_orientation_ptr_get_f(element->joint_values);
    }
    return true;
}

} // namespace

int16_t da_dance_animate_foreground_function(intptr_t parameter, AN_OBJECT_RECTS_TYPE** rects)
{
    auto record = reinterpret_cast<da_animate_data_hndl_type>(parameter);
    if (daf_event_available(record)) return DA_FRAME_PAUSED;
    return daf_dance_animate_frame_f(record, rects, daf_current_time_get_f(record));
}

bool daf_event_available(da_animate_data_hndl_type record)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    if (fields->draw_once) return false;
    const int32_t now = ut_ticks_get_f();
    if (now - fields->last_event_check_time <= kEventPollTicks) return false;
    fields->last_event_check_time = now;
    if (!fields->sink || !fields->sink->input_pending()) return false;
    fields = da_animate_data_get(record);
    clock_stop(fields);
    return true;
}

int32_t daf_current_time_get_f(da_animate_data_hndl_type record)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    if (!fields->head.use_timer || !fields->timer) {
        if (fields->counter_ticks < 0) fields->counter_ticks = 0;
        return fields->counter_ticks++;
    }
    const int32_t reading = fields->timer->ticks_get(fields->timer);
    if (reading < fields->last_frame_time) {
        // The clock went back (the soundtrack was moved): go to the frame it names,
        // counted from the frame drawn at the time origin.
        // (Rounded down, so that a reading before the origin lands where the same
        // reading from 0 would.)
        const int32_t elapsed = reading - fields->head.time_origin;
        const int32_t tpf = fields->head.ticks_per_frame;
        int32_t frame = fields->head.base_frame + (elapsed >= 0 ? elapsed / tpf : -((-elapsed + tpf - 1) / tpf));
        if (frame < 0) frame = 0;
        da_dance_animate_frame_set(record, frame);
    }
    return reading;
}

int16_t daf_current_frame_set_f(da_animate_data_hndl_type record, int32_t time)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const int64_t elapsed = (int64_t(time) - fields->head.time_origin) * fields->head.rate_x_tempo;
    const int32_t end = fields->head.end_frame;
    const int32_t previous = fields->head.current_frame;
    int32_t frame = previous;
    // Frames whose slot has passed are never drawn; nothing beyond the end is counted.
    while (frame < end && (int64_t(frame) - fields->head.base_frame + 1) * 3600 < elapsed) ++frame;
    // The range's last frame is drawn even when its slot has passed, so that a play
    // always shows, and leaves current, the frame it ends on.
    if (frame >= end && previous < end - 1) frame = end - 1;
    if (frame < end) {
        fields->head.current_frame = frame;
        return DA_CHOOSE_DRAW;
    }
    // The frame drawn last stays current. An empty range has nothing to go back to.
    if (fields->recorder || !fields->continuous_play || fields->start_frame >= end) return DA_CHOOSE_END;
    clock_stop(fields);
    fields->head.restart = 1;
    da_dance_animate_frame_set(record, fields->start_frame);
    return DA_CHOOSE_WRAPPED;
}

namespace {

// The frame's dancers go to the sink in the order of the depth table (or in element
// order without one); with object rectangles, rectangle k is the screen bounds of the
// k-th dancer drawn.
void dancers_hand_over(da_animate_data_hndl_type record, AN_OBJECT_RECTS_TYPE** rects, bool rectangles,
                       const std::vector<DA_DANCER_DEPTH_TABLE_TYPE>* depth, int32_t time)
{
    const int32_t count = da_dance_animate_dancer_count_get_f(record);
    int32_t position = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t index = depth ? (size_t(k) < depth->size() ? (*depth)[size_t(k)].index : -1) : k;
        if (index < 0) break;
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, index);
        if (!element->dancer) continue;
        daf_dancer_draw(position, time, element, record);
        if (rectangles && position < dt_data_element_count_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(rects)))
            an_object_rect_set(rects, position, da_animate_data_get(record)->draw_params.bounds_rect);
        ++position;
    }
}

// The frame's background and dancers through the sink, again while the sink asks for
// the frame once more.
da_frame_end_type frame_hand_over(da_animate_data_hndl_type record, AN_OBJECT_RECTS_TYPE** rects, bool restart,
                                  const std::vector<DA_DANCER_DEPTH_TABLE_TYPE>* depth, int32_t time)
{
    for (;;) {
        DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
        da_frame_sink_intf* sink = fields->sink;
        if (sink && !sink->frame_begin(record)) return DA_FRAME_END_FAILED;
        fields = da_animate_data_get(record);
        if (fields->background_each_frame) {
            if (fields->background_function) fields->background_function(record, nullptr);
            if (restart && rects) dt_data_element_count_set_e(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(rects), 0);
        }
        const bool rectangles = rects && !da_animate_data_get(record)->background_each_frame;
        dancers_hand_over(record, rects, rectangles, depth, time);
        const da_frame_end_type end = sink ? sink->frame_end(record) : DA_FRAME_END_DONE;
        if (end != DA_FRAME_END_AGAIN) return end;
    }
}

} // namespace

int16_t daf_dance_animate_frame_f(da_animate_data_hndl_type record, AN_OBJECT_RECTS_TYPE** rects, int32_t time)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const bool restart = fields->head.restart;
    if (restart) {
        if (!fields->record_locked) {
            dt_data_lock(record);
            fields->record_locked = 1;
        }
        if (fields->head.time_origin == -1) fields->head.time_origin = time;
    }
    const int32_t previous_frame = fields->head.current_frame;
    const int16_t chosen = daf_current_frame_set_f(record, time);
    if (chosen != DA_CHOOSE_DRAW) return chosen;
    fields = da_animate_data_get(record);

    const int32_t count = da_dance_animate_dancer_count_get_f(record);
    const bool depth_sorted = gm_colors_available_get_f() != 2 && !fields->renderer;
    std::vector<DA_DANCER_DEPTH_TABLE_TYPE> depth;
    if (depth_sorted) depth.reserve(size_t(count));
    bool final = true;
    for (int32_t i = 0; i < count; ++i) {
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, i);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(fields->document_id, element->dancer_id);
        if (!dancer) {
            // The dancer left the dance: its element stays, undrawn.
            element->dancer = nullptr;
            dancer_release(fields, element);
            continue;
        }
        if (!element_dancer_refresh(element, dancer, record)) {
            element->dancer = nullptr;
            continue;
        }
        final &= daf_key_data_initialize(element, record);
        if (element->speech_channel) daf_talking_notes_frame_init(element, record);
        final &= itm_joint_angles_interp(time, element, record);
        final &= daf_location_interp(time, element, record);
        final &= daf_height_interp(time, element, record);
        if (depth_sorted) {
            coord3 place = element->location;
            coord3 seen{};
            um_xform_one_float(&seen, &place);
            depth.push_back({int16_t(i), seen.z});
        }
        final &= daf_rotation_interp(time, element, record);
    }
    if (fields->recorder) fields->recorder->frame_start(record);
    if (depth_sorted && !depth.empty()) std::qsort(depth.data(), depth.size(), sizeof depth[0], da_depth_table_qsort_compare);
    const da_frame_end_type handed = frame_hand_over(record, rects, restart, depth_sorted ? &depth : nullptr, time);
    fields = da_animate_data_get(record);
    if (fields->recorder) fields->recorder->frame_end(record);

    fields->keys_locked = 1;
    fields->last_frame_time = time;
    if (restart && fields->timer) fields->timer->start(fields->timer);
    daf_talking_notes_frame_end(record, count);
    // The frame drawn is current now; the last one of a play is always told.
    fields->frame_final = final || fields->head.current_frame >= fields->head.end_frame - 1;
    if (fields->frame_number_updates) da_foreground_task(record, time, previous_frame);
    fields = da_animate_data_get(record);
    fields->head.restart = 0;
    if (handed == DA_FRAME_END_FAILED) return AN_ANIMATE_FAILED;
    if (handed == DA_FRAME_END_STOP) return DA_FRAME_END;

    const bool button_held = fields->sink && fields->sink->button_held();
    fields = da_animate_data_get(record);
    if (final && !button_held) {
        if (fields->recorder || !fields->continuous_play) return DA_FRAME_LAST;
        clock_stop(fields);
        fields->head.restart = 1;
        da_dance_animate_frame_set(record, fields->start_frame);
        return DA_FRAME_DRAWN;
    }
    if (button_held || fields->draw_once) {
        if (!fields->pause_next_time) {
            fields->pause_next_time = 1;
            return DA_FRAME_DRAWN;
        }
        if (!fields->draw_once) clock_stop(fields);
        else if (!fields->head.use_timer) fields->counter_ticks = time;
        fields->pause_next_time = 0;
        return DA_FRAME_PAUSED;
    }
    return DA_FRAME_DRAWN;
}

void daf_dancer_draw(int32_t, int32_t, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const uint16_t turn = daf_turn_get_f(element);
    if (!fields->renderer) fields->draw_params.bounds_rect = gm_2d_rect_type{};
    if (fields->sink) fields->sink->dancer_frame(record, element, turn);
}

int da_depth_table_qsort_compare(const void* a, const void* b)
{
    // Farther first; depths less than a unit apart count as equal.
    const float difference = static_cast<const DA_DANCER_DEPTH_TABLE_TYPE*>(b)->depth -
                             static_cast<const DA_DANCER_DEPTH_TABLE_TYPE*>(a)->depth;
    const int32_t whole = int32_t(difference);
    return whole < 0 ? -1 : (whole > 0 ? 1 : 0);
}

void daf_talking_notes_frame_init(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record)
{
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    const DA_KEY_DATA_TYPE_STRUCT& notes = element->key_data[DA_KEY_NOTES];
    const bool restart = fields->head.restart;
    if (!(notes.changed || restart) || notes.previous_index < 0 || !notes.previous_key) return;
    // Starting in the middle of the dance does not speak a note from before.
    if (restart && notes.previous_frame < fields->head.current_frame) return;
    auto channel = static_cast<tts_speech_channel_type>(element->speech_channel);
    element->note_frame = notes.previous_frame;
    tts_speech_rate_set(channel, fields->tempo * element->speech_rate);
    char text[257];
    std::memcpy(text, notes.previous_key, 256);
    text[256] = 0;
    tts_string_setup_e(channel, text);
}

void daf_talking_notes_frame_end(da_animate_data_hndl_type record, int32_t count)
{
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record);
    for (int32_t i = 0; i < count; ++i) {
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record, i);
        if (!element->speech_channel || element->note_frame == -1 || element->note_frame > fields->head.current_frame)
            continue;
        auto channel = static_cast<tts_speech_channel_type>(element->speech_channel);
        tts_speech_rate_set(channel, fields->tempo * element->speech_rate);
        tts_speech_continue_e(channel);
        element->note_frame = -1;
    }
}
