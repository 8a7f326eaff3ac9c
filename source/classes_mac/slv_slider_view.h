// The slider: with the program's own look a slider control of the window layer with
// live feedback, optional tick marks and a thumb that points one way or none, which
// tells its parent every value while the thumb is dragged; without it a framed track
// and a 12 by 12 thumb that the view draws and drags as an outline itself.
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;

// Where the thumb points: 0 no direction, 1 the control's normal direction, 2 and 3
// the reverse.
typedef int16_t SLV_POINTS_TYPE;

class slv_slider_view_class : public ctl_control_class {
public:
    static slv_slider_view_class* slider_view_create_extended_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                int16_t left, int16_t bottom, int16_t right,
                                                                const char* title, int16_t ticks,
                                                                SLV_POINTS_TYPE points);
    static slv_slider_view_class* slider_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                       int16_t left, int16_t bottom, int16_t right,
                                                       const char* title);
    // From template item `id`'s bounds and title; null when either is missing.
    static slv_slider_view_class* slider_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t id);

    bool slider_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right, const char* title, int16_t ticks, SLV_POINTS_TYPE points);
    // The control definition of a slider with those ticks and points.
    static int16_t slider_definition_f(int16_t ticks, SLV_POINTS_TYPE points);

    void draw() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    // The self-drawn slider's geometry.
    virtual void thumb_rect_get(gm_2d_rect_type* rect, int32_t value);
    virtual int16_t thumb_rect_width_get_f();
    virtual int16_t thumb_rect_height_get_f();
    virtual void thumb_limit_rect_get(gm_2d_rect_type* rect);
    // 2 vertical (narrower than tall), 1 horizontal.
    virtual int16_t direction_get_f();

    int32_t value_from_rect_f(gm_2d_rect_type* thumb);
    uint8_t track_rect_f(gm_2d_rect_type* thumb, unsigned char inside);
    void thumb_rect_draw(int32_t value, unsigned char show);
};

// While the control's thumb is tracked: the parent gets the value.
void slv_slider_view_action_proc_pas(int32_t control, int16_t part, void* user);
// While the self-drawn thumb is dragged: the slider's track_rect_f.
void slv_slider_track_function(gm_2d_rect_type* rect, unsigned char inside, intptr_t slider);
