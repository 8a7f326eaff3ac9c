// The frame-animation driver: a whole animation runs inside one call of
// `an_animate_f`, which builds each frame off screen through the caller's foreground
// function, shows it by copying only what changed, restores the background under the
// moved objects from a cached copy, and hands every finished frame to a recorder.
//
// Also the recorder chain's two lowest classes: `pmr_pixmap_record_class`, the root of
// every recorder (the frame size and the pixel-map recording operations), and
// `an_recorder_class`, which adds `record_frame`. They live with the driver because
// the driver calls them; the playback and export writers derive from them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dip_device_independent_pxmp.h"
#include "dt_data.h"
#include "gm_2d_types.h"
#include "obc_object.h"
#include "pl_graphics.h"

// Record kind 7: one rectangle per animated object, in the window's local coordinates,
// the area the object covered in one frame (with whatever margin its drawer wants).
// Memory only, never stored. Read and write the elements through the record store.
#pragma pack(push, 2)
struct AN_OBJECT_RECTS_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    gm_2d_rect_type rect_array[1];  // element_count elements
};
#pragma pack(pop)
static_assert(offsetof(AN_OBJECT_RECTS_TYPE, rect_array) == 84, "rectangles follow the record header");
static_assert(sizeof(gm_2d_rect_type) == 8, "an object rectangle is four shorts");

// Result codes of a foreground function, and of the driver.
enum : int16_t {
    AN_FRAME_SHOW = 0,        // frame drawn: record and show it, go on
    AN_ANIMATE_FAILED = 3,    // the driver could not start (also a caller's stop code)
    AN_FRAME_REDO = 4,        // call the foreground function again; nothing shown
    AN_FRAME_LAST = 5,        // record and show this frame, then end
};
// Any other code ends the animation at once without showing the frame.

// Draws one frame's objects into the current port and writes each drawn object's
// rectangle into the record.
typedef int16_t (*an_foreground_function_type)(intptr_t parameter, AN_OBJECT_RECTS_TYPE** current_rects);
// Draws the background of the rectangle into the current port.
typedef void (*an_background_function_type)(intptr_t parameter, gm_2d_rect_type* rect);

class pmr_pixmap_record_class : public obc_object_class {
public:
    // Records one finished image; the base records nothing and answers 1 (stop).
    virtual int16_t pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, gm_2d_rect_type* rect);
    // Records one finished platform pixel map; the base answers 0.
    virtual int16_t pixmap_handle_frame_record_f(gm_2d_rect_type* rect, pl::PixMap** pixmap);
    // The size of the recorded image (0 until a derived class sets it).
    virtual int16_t width_get_f();
    virtual int16_t height_get_f();

protected:
    ~pmr_pixmap_record_class() override = default;

    int16_t height_;
    int16_t width_;
};

class an_recorder_class : public pmr_pixmap_record_class {
public:
    // Called by the driver with each finished frame before it is shown: `rect` is the
    // animated rectangle, `current_rects` this frame's object rectangles and
    // `previous_rects` the last frame's, `background_buffer` the cached background (or
    // null), `drawing_buffer` the off-screen buffer holding the whole frame (null when
    // none could be had), `first_frame` 1 for the first frame shown. Answers 0 to go
    // on, non-zero to stop the animation (this frame is then not shown). The base
    // records nothing and answers 0.
    virtual int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** current_rects,
                                 AN_OBJECT_RECTS_TYPE** previous_rects, void* background_buffer,
                                 void* drawing_buffer, unsigned char first_frame);

protected:
    ~an_recorder_class() override = default;
};

// Runs the animation over `rect` of the current window with `object_count` objects until
// the foreground function ends it (or the recorder stops it); `parameter` goes to both
// functions unchanged. With `smear` the background is drawn once and frames pile up.
// With a recorder the animated rectangle has the recorder's size at `rect`'s top-left
// corner (the caller's rectangle is not changed). Answers the foreground function's
// last code, or 3 (nothing drawn, error on the stack) when the object records cannot
// be made. Everything the driver makes is freed on every way out.
int16_t an_animate_f(gm_2d_rect_type* rect, int32_t object_count, an_foreground_function_type foreground_function,
                     an_background_function_type background_function, intptr_t parameter, unsigned char smear,
                     an_recorder_class* recorder);

// The same frame loop for a caller that shows each frame itself (a renderer draws into
// its own surface): no off-screen buffers, no background function, no recorder; the
// foreground function's codes mean the same. Answers its last code, or 3 when the
// object records cannot be made.
int16_t an_animate_unbuffered_f(int32_t object_count, an_foreground_function_type foreground_function,
                                intptr_t parameter);

// The rectangle of object `index` in an object-rectangle record (no check of the index).
gm_2d_rect_type an_object_rect_get_f(AN_OBJECT_RECTS_TYPE** rects, int32_t index);
void an_object_rect_set(AN_OBJECT_RECTS_TYPE** rects, int32_t index, const gm_2d_rect_type& rect);
