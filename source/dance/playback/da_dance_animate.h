// Playing a dance: the playback record a playing view holds (record kind 8, memory
// only: the frame range, speed, clock, drawing parameters, an optional recorder and one
// element per dancer with its key cursors, pose and speech channel), the per-frame
// functions that turn clock time into frames and draw them, and the key interpolation
// they run for every dancer.
#pragma once

#include <cstdint>

#include "an_animate.h"
#include "da_frame_sink.h"
#include "da_interp_time.h"
#include "gm_2d_types.h"

struct TIM_TIMER_STRUCT;
class da_dance_recorder_class;

constexpr int32_t DA_ANIMATE_DATA_KIND = 8;

typedef DT_DATA_HEADER_TYPE_STRUCT** da_animate_data_hndl_type;
// Draws the view's background into `rect` (null: the whole view, between frames).
typedef void (*da_background_function_type)(da_animate_data_hndl_type record, gm_2d_rect_type* rect);

// What playback reads and writes of the view's drawing parameters: the animation
// rectangle, and the screen bounds of the dancer drawn last. The view's own skeleton
// drawing parameters ride along untouched for the drawer.
struct DA_DRAW_PARAMS_TYPE {
    gm_2d_rect_type view_rect;
    gm_2d_rect_type bounds_rect;
    const void* skeleton_parameters;
};

// The whole record. `head` holds the fields that interpolation reads (see
// da_interp_time.h); what follows lives in memory only.
struct DA_ANIMATE_DATA_TYPE_STRUCT {
    DA_ANIMATE_DATA_HEAD_TYPE_STRUCT head;
    DA_DRAW_PARAMS_TYPE draw_params;
    da_background_function_type background_function;
    da_frame_sink_intf* sink;  // who shows the frames: the view that plays
    TIM_TIMER_STRUCT* timer;
    uint8_t record_locked;
    uint8_t keys_locked;
    int32_t counter_ticks;  // the time when use_timer is 0: one tick per frame call
    da_dance_recorder_class* recorder;
    int32_t start_frame;      // continuous play starts again here
    int32_t last_frame_time;  // -1 after a jump
    int32_t frame_rate;       // frames per minute
    float tempo;
    uint8_t frame_number_updates;
    uint8_t draw_once;
    uint8_t background_each_frame;
    int32_t document_id;
    void* renderer;  // dancers go to this renderer instead of 2D drawing
    // At the end of the range play starts again at `start_frame` (no recorder only).
    // The view sets it from the user's preference and its own setting.
    uint8_t continuous_play;
    // Kept from frame to frame: the system ticks of the last look for user events; a
    // pause asked for on the previous frame (the button held, or drawing once).
    uint8_t pause_next_time;
    int32_t last_event_check_time;
    // The frame shown to the sink last: its time, and whether the sink still listens
    // (asked again at every restart).
    int32_t frame_shown_time;
    uint8_t frame_shown_listening;
    // The frame drawn last ends the play (no key ahead, or the range's last frame).
    uint8_t frame_final;
};
static_assert(offsetof(DA_ANIMATE_DATA_TYPE_STRUCT, head) == 0, "interpolation reads the head at the start");

// Playback draws without its background buffer while set (dancers leave trails).
extern bool da_smear_flag;

// ---- the record (set-up, speed, jumps, pause, run, disposal) ----

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_animate_initialize_f(int32_t document, da_frame_sink_intf* sink,
                                                           da_background_function_type background,
                                                           int32_t first_frame, int32_t last_frame,
                                                           DT_DATA_HEADER_TYPE_STRUCT** selection, bool flag);
DT_DATA_HEADER_TYPE_STRUCT** da_dance_animate_data_create_f(da_frame_sink_intf* sink, int32_t first_frame,
                                                            int32_t last_frame, int32_t frame_rate, float tempo,
                                                            da_background_function_type background);
bool da_dance_animate_dancer_add_e(da_animate_data_hndl_type record, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   const gm_color_type* color, int16_t color_index);
void da_dance_animate_dancer_initialize(da_animate_data_hndl_type record, int32_t index, bool scratch);
bool da_dance_animate_frame_set(da_animate_data_hndl_type record, int32_t frame);
void da_dance_animate_frame_rate_set(da_animate_data_hndl_type record, int32_t frame_rate, float tempo);
void da_dance_animate_pause(da_animate_data_hndl_type record);
int16_t da_dance_animate_f(da_animate_data_hndl_type record);
// One run of a view's play: the record is marked to re-align its clock, the view's
// drawing parameters (null: keep the record's) are copied in, then the record runs
// through the driver; the driver's result.
int16_t da_dance_animate_run_f(da_animate_data_hndl_type record, const DA_DRAW_PARAMS_TYPE* draw_parameters);
// Lets the dance model run playback (dn_dance_animate_f) by da_dance_animate_run_f.
void da_dance_animate_hooks_install();
// Playback's start-up: the clocks' stored type and the engine's calls from the dance
// model.
void da_playback_install();
void da_dance_animate_data_dispose(da_animate_data_hndl_type record);
da_dance_recorder_class* da_dance_animate_recorder_obj_get_f(da_animate_data_hndl_type record);
// The record takes the recorder and disposes it with itself, or when another replaces it.
void da_dance_animate_recorder_obj_set(da_animate_data_hndl_type record, da_dance_recorder_class* recorder);
void da_dance_animate_renderer_set(da_animate_data_hndl_type record, void* renderer);
void da_dance_animate_interp_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** work);
void da_foreground_task(da_animate_data_hndl_type record, int32_t time, int32_t previous_frame);

// The fields of the record (valid until the record grows or moves; it holds still while
// `record_locked` is set).
DA_ANIMATE_DATA_TYPE_STRUCT* da_animate_data_get(da_animate_data_hndl_type record);
int32_t da_dance_animate_dancer_count_get_f(da_animate_data_hndl_type record);
DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* da_dance_animate_dancer_get(da_animate_data_hndl_type record, int32_t index);
// frames per minute x tempo as playback uses it: truncated, and at least 1.
int32_t da_rate_x_tempo_get_f(int32_t frame_rate, float tempo);

// ---- per frame ----

// The driver's result codes as playback uses them.
enum : int16_t {
    DA_FRAME_DRAWN = 0,    // a frame was drawn, or continuous play went back to the start
    DA_FRAME_END = 1,      // the end frame was passed; nothing drawn
    DA_FRAME_PAUSED = 2,   // an event waits, the mouse is held, or the view draws once
    DA_FRAME_LAST = 5,     // the frame drawn is the last one
};
// Results of choosing the frame.
enum : int16_t {
    DA_CHOOSE_WRAPPED = 0,
    DA_CHOOSE_END = 1,
    DA_CHOOSE_DRAW = 2,
};

int16_t da_dance_animate_foreground_function(intptr_t record, AN_OBJECT_RECTS_TYPE** rects);
bool daf_event_available(da_animate_data_hndl_type record);
int32_t daf_current_time_get_f(da_animate_data_hndl_type record);
int16_t daf_current_frame_set_f(da_animate_data_hndl_type record, int32_t time);
int16_t daf_dance_animate_frame_f(da_animate_data_hndl_type record, AN_OBJECT_RECTS_TYPE** rects, int32_t time);
void daf_dancer_draw(int32_t position, int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                     da_animate_data_hndl_type record);
struct DA_DANCER_DEPTH_TABLE_TYPE {
    int16_t index;
    float depth;
};
int da_depth_table_qsort_compare(const void* a, const void* b);
void daf_talking_notes_frame_init(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record);
void daf_talking_notes_frame_end(da_animate_data_hndl_type record, int32_t count);

// ---- key interpolation during playback ----

bool daf_key_data_initialize(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record);
bool itm_joint_angles_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                             da_animate_data_hndl_type record);
bool daf_joint_angles_none_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                  da_animate_data_hndl_type record);
bool daf_joint_angles_linear_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                    da_animate_data_hndl_type record);
bool daf_joint_angles_spline_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                    da_animate_data_hndl_type record);
bool daf_location_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                         da_animate_data_hndl_type record);
bool daf_height_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element, da_animate_data_hndl_type record);
bool daf_rotation_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                         da_animate_data_hndl_type record);
// The spline position: `steps` (the segment's steps, ten a frame) x f, whole, with f not
// limited to 1; kept within a short.
int16_t daf_spline_interp_tween_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                                      da_animate_data_hndl_type record, int32_t steps);
// The dancer's present turn (the turn cursor's scratch value).
uint16_t daf_turn_get_f(const DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element);
