// The frame-animation driver and the base recorders.
//
// A frame is built in the drawing buffer (foreground over background), handed to the
// recorder, then shown: whole on the first frame, afterwards only the rectangles of
// objects that were or are drawn. The background under this frame's objects is then put
// back into the drawing buffer from the cached background buffer, so the next frame
// starts from a clean background without redrawing it.
#include "an_animate.h"

#include <cstring>
#include <utility>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "os_off_screen.h"

// ---- recorders ----

int16_t pmr_pixmap_record_class::pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*, gm_2d_rect_type*)
{
    return 1;
}

int16_t pmr_pixmap_record_class::pixmap_handle_frame_record_f(gm_2d_rect_type*, pl::PixMap**)
{
    return 0;
}

int16_t pmr_pixmap_record_class::width_get_f()
{
    return width_;
}

int16_t pmr_pixmap_record_class::height_get_f()
{
    return height_;
}

int16_t an_recorder_class::record_frame(gm_2d_rect_type*, AN_OBJECT_RECTS_TYPE**, AN_OBJECT_RECTS_TYPE**, void*,
                                        void*, unsigned char)
{
    return 0;
}

// ---- object rectangles ----

namespace {

DT_DATA_HEADER_TYPE_STRUCT** record_of(AN_OBJECT_RECTS_TYPE** rects)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(rects);
}

} // namespace

gm_2d_rect_type an_object_rect_get_f(AN_OBJECT_RECTS_TYPE** rects, int32_t index)
{
    gm_2d_rect_type rect;
    std::memcpy(&rect, dt_data_element_index_ptr_get_f(record_of(rects), index), sizeof rect);
    return rect;
}

void an_object_rect_set(AN_OBJECT_RECTS_TYPE** rects, int32_t index, const gm_2d_rect_type& rect)
{
    std::memcpy(dt_data_element_index_ptr_get_f(record_of(rects), index), &rect, sizeof rect);
}

// ---- the driver ----

namespace {

// Everything one animation owns. The buffers may be null: every off-screen operation
// then does nothing, and drawing goes straight to the window.
struct an_animation_type {
    gm_2d_rect_type rect;
    an_foreground_function_type foreground_function;
    an_background_function_type background_function;
    intptr_t parameter;
    unsigned char smear;
    an_recorder_class* recorder;
    char** drawing_buffer;
    char** background_buffer;
    AN_OBJECT_RECTS_TYPE** current;
    AN_OBJECT_RECTS_TYPE** previous;
    int32_t object_count;
    unsigned char first_frame;
};

void background_draw_into(an_animation_type& an, char** buffer)
{
    os_off_screen_drawing_set(buffer);
    an.background_function(an.parameter, &an.rect);
    os_off_screen_drawing_clear(buffer);
}

// The drawing buffer starts as the background; the background buffer keeps a copy.
void background_prepare(an_animation_type& an)
{
    if (an.background_buffer) background_draw_into(an, an.background_buffer);
    os_off_screen_drawing_set(an.drawing_buffer);
    if (an.background_buffer)
        os_off_screen_copy(an.background_buffer, &an.rect);
    else
        an.background_function(an.parameter, &an.rect);
    os_off_screen_drawing_clear(an.drawing_buffer);
}

// The object rectangles can be trusted only while both records still hold an element
// per object; a foreground function that shrank one gets its frame shown whole.
bool object_rects_usable(const an_animation_type& an)
{
    return dt_data_element_count_get_f(record_of(an.current)) >= an.object_count &&
           dt_data_element_count_get_f(record_of(an.previous)) >= an.object_count;
}

// Copies the changed parts of the finished frame to the window (the current port).
void frame_show(an_animation_type& an)
{
    if (an.first_frame) {
        an.object_count = dt_data_element_count_get_f(record_of(an.current));
        // A foreground function that tracks no objects redraws the whole frame itself,
        // so a cached background would only cost memory.
        if (an.object_count == 0 && an.background_buffer) {
            os_off_screen_deallocate(an.background_buffer);
            an.background_buffer = nullptr;
        }
    }
    if (an.first_frame || !an.background_buffer || !object_rects_usable(an)) {
        os_off_screen_copy(an.drawing_buffer, &an.rect);
        return;
    }
    // A 32-bit counter: every object the caller tracks is shown, however many.
    for (int32_t i = 0; i < an.object_count; ++i) {
        gm_2d_rect_type current = an_object_rect_get_f(an.current, i);
        gm_2d_rect_type previous = an_object_rect_get_f(an.previous, i);
        gm_2d_rect_intersect(&current, &an.rect, &current);
        gm_2d_rect_intersect(&previous, &an.rect, &previous);
        an_object_rect_set(an.current, i, current);
        an_object_rect_set(an.previous, i, previous);
        gm_2d_rect_type overlap;
        if (gm_2d_rect_intersect(&current, &previous, &overlap)) {
            gm_2d_rect_type both;
            gm_2d_rect_union(&current, &previous, &both);
            os_off_screen_copy(an.drawing_buffer, &both);
        } else {
            os_off_screen_copy(an.drawing_buffer, &previous);
            os_off_screen_copy(an.drawing_buffer, &current);
        }
    }
}

// Puts the background back under this frame's objects in the drawing buffer.
void background_restore(an_animation_type& an)
{
    if (an.background_buffer) {
        const int32_t count = dt_data_element_count_get_f(record_of(an.current));
        const int32_t objects = count < an.object_count ? count : an.object_count;
        os_off_screen_drawing_set(an.drawing_buffer);
        for (int32_t i = 0; i < objects; ++i) {
            gm_2d_rect_type current = an_object_rect_get_f(an.current, i);
            os_off_screen_copy(an.background_buffer, &current);
        }
        os_off_screen_drawing_clear(an.drawing_buffer);
    } else if (!an.smear) {
        background_draw_into(an, an.drawing_buffer);
    }
}

int16_t frames_run(an_animation_type& an)
{
    for (;;) {
        os_off_screen_drawing_set(an.drawing_buffer);
        const int16_t code = an.foreground_function(an.parameter, an.current);
        os_off_screen_drawing_clear(an.drawing_buffer);
        if (code == AN_FRAME_REDO) continue;
        if (code != AN_FRAME_SHOW && code != AN_FRAME_LAST) return code;

        if (an.recorder) {
            os_off_screen_drawing_set(an.drawing_buffer);
            const int16_t stop = an.recorder->record_frame(&an.rect, an.current, an.previous, an.background_buffer,
                                                           an.drawing_buffer, an.first_frame);
            os_off_screen_drawing_clear(an.drawing_buffer);
            if (stop) {
                if (em_error_occurred_f()) em_error_display();
                return code;
            }
        }
        frame_show(an);
        background_restore(an);
        std::swap(an.current, an.previous);
        an.first_frame = 0;
        if (code == AN_FRAME_LAST) return code;
    }
}

AN_OBJECT_RECTS_TYPE** object_rects_create(int32_t count)
{
    return reinterpret_cast<AN_OBJECT_RECTS_TYPE**>(dt_data_create_f(DT_DATA_KIND_OBJECT_RECTS, 0, count));
}

void object_rects_dispose(AN_OBJECT_RECTS_TYPE** rects, bool locked)
{
    if (!rects) return;
    if (locked) dt_data_unlock(record_of(rects));
    dt_data_dispose(record_of(rects));
}

void animation_free(an_animation_type& an, bool locked)
{
    object_rects_dispose(an.current, locked);
    object_rects_dispose(an.previous, locked);
    os_off_screen_deallocate(an.drawing_buffer);
    os_off_screen_deallocate(an.background_buffer);
}

// Makes the object records, readies the first frame (`prepare`, when given), runs the
// frames and frees everything the animation made, on every way out.
int16_t animation_run(an_animation_type& an, void (*prepare)(an_animation_type&))
{
    if (an.object_count < 0) {
        em_error_report_with_string("The animation was given %ld objects.", long(an.object_count));
    } else {
        an.current = object_rects_create(an.object_count);
        an.previous = object_rects_create(an.object_count);
    }
    if (em_error_occurred_f() || !an.current || !an.previous) {
        animation_free(an, false);
        return AN_ANIMATE_FAILED;
    }
    dt_data_lock(record_of(an.current));
    dt_data_lock(record_of(an.previous));
    if (prepare) prepare(an);
    const int16_t code = frames_run(an);
    animation_free(an, true);
    return code;
}

} // namespace

int16_t an_animate_f(gm_2d_rect_type* rect, int32_t object_count, an_foreground_function_type foreground_function,
                     an_background_function_type background_function, intptr_t parameter, unsigned char smear,
                     an_recorder_class* recorder)
{
    an_animation_type an{};
    an.rect = *rect;
    an.foreground_function = foreground_function;
    an.background_function = background_function;
    an.parameter = parameter;
    an.smear = smear;
    an.recorder = recorder;
    an.object_count = object_count;
    an.first_frame = 1;
    if (recorder) {
        an.rect.bottom = int16_t(an.rect.top + recorder->height_get_f());
        an.rect.right = int16_t(an.rect.left + recorder->width_get_f());
    }
    an.drawing_buffer = os_off_screen_allocate(&an.rect);
    if (!smear) an.background_buffer = os_off_screen_allocate(&an.rect);
    return animation_run(an, background_prepare);
}

int16_t an_animate_unbuffered_f(int32_t object_count, an_foreground_function_type foreground_function,
                                intptr_t parameter)
{
    // No buffers and no background: every off-screen step does nothing, and the frames
    // run through the same loop and result codes as a buffered animation.
    an_animation_type an{};
    an.foreground_function = foreground_function;
    an.parameter = parameter;
    an.smear = 1;
    an.object_count = object_count;
    an.first_frame = 1;
    return animation_run(an, nullptr);
}
