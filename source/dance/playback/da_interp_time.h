// What body-angle interpolation reads of a running playback: the key cursor of a track
// (the keys around the current frame) and the playback's speed, from which the time
// between two keys becomes a fraction. These records live in memory only, for as long
// as a view plays.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

// A key cursor: where one of a dancer's key tracks stands during playback.
struct DA_KEY_DATA_TYPE_STRUCT {
    int32_t kind;            // data kind of the key array
    int32_t previous_index;  // last key at or before the current frame; -1 when none
    int32_t next_index;      // first key after it; -1 when none
    int32_t previous_frame;
    int32_t next_frame;
    int32_t previous_time;   // clock time (ticks) at which previous_frame falls
    uint8_t changed;         // moved or re-bound during the current frame
    DT_DATA_HEADER_TYPE_STRUCT** keys;
    char* previous_key;      // contents of the previous key (past its element header)
    char* next_key;
    DT_DATA_HEADER_TYPE_STRUCT** scratch;
    char* scratch_key;
};

// The cursors of a dancer in playback, in this fixed order.
enum : int {
    DA_KEY_BODY_ANGLES = 0,
    DA_KEY_LOCATIONS,
    DA_KEY_TURNS,
    DA_KEY_HEIGHTS,
    DA_KEY_NOTES,
    DA_KEY_COUNT,
};

// One dancer of a playback.
struct DA_DANCER_ANIMATE_DATA_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT** dancer;
    int32_t dancer_id;
    DT_DATA_HEADER_TYPE_STRUCT** interp_data;  // the dancer's interpolation work data
    COORD3 location;
    DA_KEY_DATA_TYPE_STRUCT key_data[DA_KEY_COUNT];
    DT_DATA_HEADER_TYPE_STRUCT** joint_values;  // the current pose
    UQ_QUATERNION* orientations;                // its orientations while it is locked
    void* speech_channel;
    int32_t note_frame;
    float speech_rate;
    void* figure_submit;
};

#pragma pack(push, 2)
// The leading fields of the playback record (kind 8), the part the interpolation reads.
struct DA_ANIMATE_DATA_HEAD_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint8_t restart;
    uint8_t use_timer;
    int32_t base_frame;
    int32_t end_frame;
    int32_t ticks_per_frame;
    int32_t current_frame;
    int32_t rate_x_tempo;  // frames per minute x tempo
    int32_t time_origin;
};
#pragma pack(pop)
static_assert(sizeof(DA_ANIMATE_DATA_HEAD_TYPE_STRUCT) == 110);

// The fraction of the way from the cursor's previous key to its next at the clock time:
// (time - previous_time) x rate_x_tempo / ((next_frame - previous_frame) x 3600), at most
// 1 (not limited below); 1 when the keys coincide or the record is not a playback record.
float da_interp_time_float_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                                 DT_DATA_HEADER_TYPE_STRUCT** playback);
// The same as a Q14 fraction (the integer part of f x 16384).
int16_t da_interp_time_get_f(int32_t time, const DA_KEY_DATA_TYPE_STRUCT* cursor,
                             DT_DATA_HEADER_TYPE_STRUCT** playback);

// The Laban playback step of one dancer: its pose at the time into `orientations`;
// true when the track needs no further change (no next key).
bool lli_joint_angles_laban_linear_interp(int32_t time, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                          DT_DATA_HEADER_TYPE_STRUCT** playback);
