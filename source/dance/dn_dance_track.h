// Dragging dancers through the frame-animation driver: the drag edits a one-frame copy
// of the dance (or each dancer's selected stretch of it), the driver shows the copy's
// dancers after every step, and only an accepted drag writes the copy's keys of one kind
// back into the dance, as one undoable command under one stamp. A cancelled drag leaves
// the dance and its undo state as they were.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
struct SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT;
class vic_view_item_class;

struct DN_ANIMATE_PARAMETERS_STRUCT;
// Called once per driver frame: 0 go on, 1 accept (write back), 4 skip this frame
// without drawing, anything else cancel.
typedef int16_t (*dn_track_function_type)(DN_ANIMATE_PARAMETERS_STRUCT* parameters);

// What a track function is handed every frame.
struct DN_ANIMATE_PARAMETERS_STRUCT {
    dn_track_function_type track_function;
    intptr_t user_data;                             // the caller's own value
    SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* draw_params;
    int32_t dancer_count;                           // dancers in the frame copy
    DT_DATA_HEADER_TYPE_STRUCT** frame_copy;        // the dance copy the function edits
    DT_DATA_HEADER_TYPE_STRUCT** selection;         // which dancers, over which frames
    vic_view_item_class* view_item;                 // where the drag happens
    int32_t frame;
    uint8_t track_option;                           // 1 on the first frame; functions may clear it
};

// The results of a drag.
enum : int16_t {
    DN_TRACK_ACCEPTED = 1,   // written back as one command
    DN_TRACK_NOTHING = 2,    // the caller's cancel: nothing changed
    DN_TRACK_FAILED = 3,     // no frame copy could be made: nothing changed
};

// The commands a drag records, by key kind.
enum : int16_t {
    DN_TRACK_COMMAND_LOCATIONS = 69,
    DN_TRACK_COMMAND_TURNS = 70,
    DN_TRACK_COMMAND_HEIGHTS = 71,
};

// Runs a drag over `rect` of the view's window. `key_kind` is the kind written back
// ('KYLf', turns or 'KYHf'); with `range` the copy holds each selected dancer's keys
// over its selected range and an accepted turn drag writes the floor locations too,
// under the same stamp. Answers DN_TRACK_FAILED when the copy cannot be made, else the
// driver's last code (DN_TRACK_ACCEPTED only when the write-back succeeded: a failed
// write-back is taken back whole, records no command, leaves nothing to undo and
// answers DN_TRACK_FAILED with the error pending).
int16_t dn_dance_track_f(vic_view_item_class* view_item, int32_t document, int32_t frame,
                         DT_DATA_HEADER_TYPE_STRUCT** selection, dn_track_function_type track_function,
                         intptr_t user_data, void (*background_function)(intptr_t parameter, gm_2d_rect_type* rect),
                         SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* draw_params, gm_2d_rect_type* rect, int32_t key_kind,
                         uint8_t range);

// The driver's per-frame function of a drag (the parameter is the block above).
struct AN_OBJECT_RECTS_TYPE;
int16_t dn_dance_track_animate_foreground_function(intptr_t parameter, AN_OBJECT_RECTS_TYPE** rects);

// The frame copy's dancers, and one of them by index.
int32_t dn_dance_copy_dancer_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** copy);
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_copy_dancer_get_f(DT_DATA_HEADER_TYPE_STRUCT** copy, int32_t index);
