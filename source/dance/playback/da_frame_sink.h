// Where a playing dance's frames go. Playback computes each frame (the frame number,
// every dancer's pose, place and turn) and hands it, step by step, to the one sink the
// playback record holds: the view that shows the dance. The sink also answers whether
// the user wants the play to pause, and hears which frame has become current.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
struct DA_DANCER_ANIMATE_DATA_TYPE_STRUCT;

// What a sink answers at the end of a frame.
enum da_frame_end_type : int16_t {
    DA_FRAME_END_DONE = 0,    // the frame is finished
    DA_FRAME_END_AGAIN = 1,   // hand the same frame over again (a renderer's second pass)
    DA_FRAME_END_STOP = 2,    // the play ends after this frame (a recorder has had enough)
    DA_FRAME_END_FAILED = 3,  // the frame could not be shown; the play ends
};

class da_frame_sink_intf {
public:
    virtual ~da_frame_sink_intf() = default;

    // A frame's dancers are about to come (the record stands at the frame). False when
    // the frame cannot be drawn at all: the play ends with the driver's failure code.
    virtual bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT** record) = 0;
    // One dancer of the frame, in drawing order: its pose (`element->orientations`),
    // place (`element->location`) and turn (unsigned, 65536 a turn). A sink that draws
    // in 2D writes the screen bounds it covered into the record's `draw_params`.
    virtual void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                              uint16_t turn) = 0;
    // The frame's dancers have all come.
    virtual da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT** record) = 0;
    // A dancer leaves the play (it left the dance, the dance holds a new record for it,
    // or the play ends): the sink lets go of what it keeps for it. The base keeps nothing.
    virtual void dancer_release(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element) { (void)element; }

    // Whether a user event is waiting (asked at most every 10 ticks); the play pauses.
    virtual bool input_pending() = 0;
    // Whether the user holds the mouse button; the play pauses after one more frame.
    virtual bool button_held() { return false; }

    // The frame has become current. False when nobody shows frames: the play stops
    // telling until it restarts.
    virtual bool frame_shown(int32_t frame) = 0;

    // Whether frames go through the frame driver's off-screen buffers (a 2D view).
    // A sink that shows each frame itself (through a renderer) answers false.
    virtual bool frames_buffered() const { return true; }
};
