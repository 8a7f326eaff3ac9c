// The animation task: flicker-free motion inside one view item while the user drags.
// A fixed background is drawn once into a background buffer; each step assembles the
// moving foreground (a known number of rectangles) in a frame buffer over that
// background and copies to the screen only what changed: for each moving object the
// union of where it was and where it is now, or the two places apart when they do not
// meet. The first step after `begin_f` copies the whole area.
//
// The owner calls `begin_f` once, `do_f` for each mouse step, and `end` and `dispose`
// at the finish. Step results: 0 go on, 3 failed to start, 4 do this step again
// (nothing is presented), 5 last step, any other value stop.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "obc_object.h"

class vic_view_item_class;

constexpr int16_t ANT_STEP_GO_ON = 0;
constexpr int16_t ANT_STEP_NOT_STARTED = 3;
constexpr int16_t ANT_STEP_AGAIN = 4;
constexpr int16_t ANT_STEP_LAST = 5;

class ant_animation_task : public obc_object_class {
public:
    // Stores the item, the count and the bounds and creates the two rectangle arrays.
    // Whether an error is pending.
    bool animation_task_init_e(vic_view_item_class* item, int16_t count, gm_2d_rect_type* bounds);

    virtual int16_t begin_f();
    virtual int16_t do_f();
    virtual void end() {}
    // Draws the moving objects of this step into the current destination and writes the
    // rectangle of each into its element of `rectangles`; a step result.
    virtual int16_t draw_foreground_f(arc_array_class* rectangles);
    // Draws the background of `rect` into the current destination.
    virtual int16_t draw_background_f(gm_2d_rect_type* rect);
    void dispose() override;

    void bounds_get(gm_2d_rect_type* rect) const { *rect = bounds_; }
    vic_view_item_class* view_item_get_f() const { return view_item_; }
    int16_t rectangle_count_get_f() const { return rectangle_count_; }
    // The rectangle of object `index` in the current or the previous step.
    gm_2d_rect_type rectangle_get(bool current, int16_t index) const;
    bool whole_frame_pending_f() const { return whole_frame_pending_ != 0; }
    bool has_background_buffer_f() const { return background_buffer_ != nullptr; }

protected:
    // Copies `rect` of the frame buffer to the item on the screen; never called with an
    // empty rectangle.
    virtual void frame_copy_to_screen(gm_2d_rect_type* rect);

private:
    void present_rectangles();
    void prepare_next_frame();

    vic_view_item_class* view_item_ = nullptr;
    uint8_t no_background_buffer_ = 0;
    gm_2d_rect_type bounds_{0, 0, 0, 0};
    arc_array_class* current_rectangles_ = nullptr;
    arc_array_class* previous_rectangles_ = nullptr;
    char** background_buffer_ = nullptr;
    char** frame_buffer_ = nullptr;
    uint8_t whole_frame_pending_ = 0;
    int16_t rectangle_count_ = 0;
};
