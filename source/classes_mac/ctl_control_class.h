// The control item: one control of the window layer inside a view item. It keeps the
// 32-bit value, minimum and maximum of the value control view and mirrors them into
// the control's 16-bit numbers through a value scale (1, or maximum / 32767 + 1 above
// 32767), and forwards drawing, showing, hiding, activation, enabling, clicks and
// resizing to it. A subclass that draws itself has no control; every operation then
// behaves as the value control view's.
#pragma once

#include <cstdint>

#include "ctv_control_view.h"

class ctl_control_class : public ctv_control_view {
public:
    // Initialises any control-backed item: the value control view, then a control of
    // definition `procedure` at the bounds moved one pixel down. When the window layer
    // makes no control, no error is posted and the item works without one.
    bool control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                        int16_t right, const char* title, int16_t procedure, int32_t value, int32_t minimum,
                        int32_t maximum, int32_t reference);
    // The control (a control of the window layer), 0 when none.
    int32_t control_get_f() const { return control_; }
    int32_t value_scale_get_f() const { return value_scale_; }

    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void draw() override;
    void hide() override;
    void show() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void enable_change(unsigned char enable) override;
    void resize() override;
    int32_t value_get_f() override;
    void value_set(int32_t value) override;
    void min_set(int32_t min) override;
    void max_set(int32_t max) override;
    void string_get(char* text, int16_t size) override;
    bool string_set_e(char* text) override;

protected:
    // Whether the item's window runs the program's own look (the Appearance path).
    static bool appearance_f();

    int32_t control_;
    int32_t value_scale_;
};

// Installs the view classes of the template item types 4, 5, 6 and 8 into the view
// framework's hooks.
void ctl_template_hooks_install();
