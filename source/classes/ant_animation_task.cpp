// The animation task: background once, foreground per step, copies of what changed.
#include "ant_animation_task.h"

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "mm_memory_mgr.h"
#include "os_off_screen.h"
#include "vic_view_item_class.h"

namespace {

// Moves objects inside a view item without flicker by composing each step off screen.
// `animation_task_init_e` must come first, then `begin_f`, which makes the buffers and fills the
// frame buffer with background; each `do_f` then has `draw_foreground_f` draw into it, copies to
// the screen what changed and cleans the frame buffer for the next step. Two rectangle arrays link
// the steps: one takes the places being drawn, the other holds those last presented, and they
// trade roles after every presented step.
gm_2d_rect_type* rect_at(arc_array_class* array, int16_t index)
{
    return reinterpret_cast<gm_2d_rect_type*>(array->element_ptr_get_f(index));
}

}  // namespace

// True means failure. A negative count is taken as 0, and the second array is tried only when the
// first was made; a missing array without a pending error is posted as out of memory.
bool ant_animation_task::animation_task_init_e(vic_view_item_class* item, int16_t count, gm_2d_rect_type* bounds)
{
    view_item_ = item;
    bounds_ = *bounds;
    rectangle_count_ = count < 0 ? int16_t(0) : count;
    no_background_buffer_ = 0;
    current_rectangles_ = rac_rect_array_class::rect_array_create_f(rectangle_count_);
    if (current_rectangles_) previous_rectangles_ = rac_rect_array_class::rect_array_create_f(rectangle_count_);
    if ((!current_rectangles_ || !previous_rectangles_) && !em_error_occurred_f()) mm_out_of_memory();
    return em_error_occurred_f();
}

// Since `do_f` swaps the arrays after presenting, the places just shown are found between steps
// with `current` false. An index out of range gives an empty rectangle.
gm_2d_rect_type ant_animation_task::rectangle_get(bool current, int16_t index) const
{
    arc_array_class* array = current ? current_rectangles_ : previous_rectangles_;
    if (!array || index < 0 || index >= array->element_count_get_f()) return gm_2d_rect_type{0, 0, 0, 0};
    return *rect_at(array, index);
}

int16_t ant_animation_task::begin_f()
{
    if (!view_item_ || !current_rectangles_ || !previous_rectangles_) return ANT_STEP_NOT_STARTED;
    view_item_->current_view_push_set();
    gm_2d_rect_type bounds = bounds_;
    frame_buffer_ = os_off_screen_allocate(&bounds);
    if (frame_buffer_ && !no_background_buffer_) background_buffer_ = os_off_screen_allocate(&bounds);
    // The buffer layer does not report a surface it could not make; a drag without its
    // buffers must not start, so the failure is posted here.
    if (!frame_buffer_ || (!no_background_buffer_ && !background_buffer_)) {
        if (!em_error_occurred_f()) mm_out_of_memory();
    }
    // The view pushed above must be popped on this way out too. A buffer that was made stays in
    // its field until `dispose` frees it.
    if (em_error_occurred_f()) {
        ve_view_class::current_view_pop();
        return ANT_STEP_NOT_STARTED;
    }
    current_rectangles_->lock();
    previous_rectangles_->lock();
    if (background_buffer_) {
        os_off_screen_drawing_set(background_buffer_);
        view_item_->color_setup();
        view_item_->clear(&bounds);
        draw_background_f(&bounds);
        os_off_screen_drawing_clear(background_buffer_);
    }
    // The frame buffer has to hold the background before the first `do_f`, which draws only the
    // moving objects over it. The result of `draw_background_f` is passed on only when there is no
    // background buffer.
    int16_t result = 0;
    os_off_screen_drawing_set(frame_buffer_);
    if (background_buffer_)
        os_off_screen_copy(background_buffer_, &bounds);
    else
        result = draw_background_f(&bounds);
    os_off_screen_drawing_clear(frame_buffer_);
    whole_frame_pending_ = 1;
    ve_view_class::current_view_pop();
    return result;
}

int16_t ant_animation_task::do_f()
{
    view_item_->current_view_push_set();
    os_off_screen_drawing_set(frame_buffer_);
    const int16_t result = draw_foreground_f(current_rectangles_);
    os_off_screen_drawing_clear(frame_buffer_);
    // With any other result, such as `ANT_STEP_AGAIN`, nothing is copied or swapped and a pending
    // whole frame stays pending, so the next step still compares with what the screen shows.
    if (result == ANT_STEP_GO_ON || result == ANT_STEP_LAST) {
        if (whole_frame_pending_) {
            gm_2d_rect_type whole = bounds_;
            frame_copy_to_screen(&whole);
        } else {
            present_rectangles();
        }
        // This must follow the copy to the screen, because it wipes the objects from the frame
        // buffer, and precede the swap, because it finds them through `current_rectangles_`.
        prepare_next_frame();
        arc_array_class* swap = current_rectangles_;
        current_rectangles_ = previous_rectangles_;
        previous_rectangles_ = swap;
        whole_frame_pending_ = 0;
    }
    ve_view_class::current_view_pop();
    return result;
}

void ant_animation_task::present_rectangles()
{
    for (int16_t i = 0; i < rectangle_count_; ++i) {
        gm_2d_rect_type* now = rect_at(current_rectangles_, i);
        gm_2d_rect_type* before = rect_at(previous_rectangles_, i);
        gm_2d_rect_intersect(now, &bounds_, now);
        gm_2d_rect_intersect(before, &bounds_, before);
        gm_2d_rect_type overlap;
        // An object 20 wide that moves from left 10 to left 15 overlaps its old place, so 10 to 35
        // is copied once. Moved to left 50 it does not, and 10 to 30 and 50 to 70 are copied
        // separately.
        if (gm_2d_rect_intersect(now, before, &overlap)) {
            gm_2d_rect_type both;
            gm_2d_rect_union(now, before, &both);
            frame_copy_to_screen(&both);
        } else {
            // Apart: the old place first, so the object never shows twice.
            if (!gm_2d_rect_empty(before)) frame_copy_to_screen(before);
            if (!gm_2d_rect_empty(now)) frame_copy_to_screen(now);
        }
    }
}

void ant_animation_task::prepare_next_frame()
{
    // Only the places just drawn are restored from the background buffer. Without that buffer the
    // whole background is drawn again, unless `no_background_buffer_` is set.
    if (background_buffer_) {
        os_off_screen_drawing_set(frame_buffer_);
        for (int16_t i = 0; i < rectangle_count_; ++i) {
            gm_2d_rect_type drawn = *rect_at(current_rectangles_, i);
            if (gm_2d_rect_intersect(&drawn, &bounds_, &drawn)) os_off_screen_copy(background_buffer_, &drawn);
        }
        os_off_screen_drawing_clear(frame_buffer_);
    } else if (!no_background_buffer_) {
        gm_2d_rect_type whole = bounds_;
        os_off_screen_drawing_set(frame_buffer_);
        draw_background_f(&whole);
        os_off_screen_drawing_clear(frame_buffer_);
    }
}

void ant_animation_task::frame_copy_to_screen(gm_2d_rect_type* rect)
{
    os_off_screen_copy(frame_buffer_, rect);
}

int16_t ant_animation_task::draw_foreground_f(arc_array_class*)
{
    return 0;
}

int16_t ant_animation_task::draw_background_f(gm_2d_rect_type*)
{
    return 0;
}

void ant_animation_task::dispose()
{
    if (current_rectangles_) current_rectangles_->dispose();
    if (previous_rectangles_) previous_rectangles_->dispose();
    current_rectangles_ = previous_rectangles_ = nullptr;
    if (frame_buffer_) os_off_screen_deallocate(frame_buffer_);
    if (background_buffer_) os_off_screen_deallocate(background_buffer_);
    frame_buffer_ = background_buffer_ = nullptr;
    obc_object_class::dispose();
}
