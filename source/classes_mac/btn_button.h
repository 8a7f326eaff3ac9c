// Push buttons, check boxes and radio buttons over controls of the window layer.
// A button reports (0, 0) to its parent when pressed; a default button (kind 1) is
// also pressed by Return and Enter, a cancel button (kind 2) by Escape and
// Ctrl+period. A check box flips and reports (new state, 0); a radio button turns on
// and reports (1, 0) when it was off (turning the others off is the parent's work).
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;

// The numbers look like flags, but btn_button.cpp compares them one by one. A new kind has to be
// added to the tests in button_init_e, draw, key and bounds_calc.
enum : uint8_t {
    BTN_KIND_PLAIN = 0,
    BTN_KIND_DEFAULT = 1,
    BTN_KIND_CANCEL = 2,
    // The default button that also takes the cancel keys: a confirmation whose other
    // button does the deed.
    BTN_KIND_DEFAULT_CANCEL = 3,
};

// A push button whose kind is fixed when it is created. It overrides the drawing, geometry and
// activation of the base control mainly to fit the ring and to keep the highlight right while
// hidden.
class btn_button_class : public ctl_control_class {
public:
    // Returns null when the button could not be made; the view has then already been disposed, so
    // the caller has nothing to release.
    static btn_button_class* button_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                             int16_t bottom, int16_t right, const char* title, uint8_t kind,
                                             uint8_t window_font);
    // Bounds and title come from item `id` of the enclosure's template, and the button keeps that
    // same number as its id.
    static btn_button_class* button_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id,
                                                           uint8_t kind, uint8_t window_font);
    // Takes the title from entry `index` of string list `list` and otherwise behaves as
    // button_create_f.
    static btn_button_class* button_create_with_indexed_str_title_f(ve_view_class* parent, int16_t id,
                                                                    int16_t top, int16_t left, int16_t bottom,
                                                                    int16_t right, int16_t list, int16_t index,
                                                                    uint8_t kind, uint8_t window_font);
    // Returns true when it failed. It is meant for a new view, since it makes a new control and
    // does not dispose an earlier one.
    bool button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                       int16_t right, const char* title, uint8_t kind, uint8_t window_font);

    uint8_t kind_get_f() const { return button_kind_; }

    void draw() override;
    // Returns 1 when the key pressed the button and 0 when it is free for others.
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    // Includes the ring for the two default kinds, so the bounds are then larger than those of the
    // same button with another kind.
    void bounds_calc() override;
    void clip_calc() override;
    void activate() override;
    void deactivate() override;
    // Tracks until the pointer is released, and returns 1 only if that happens on the button.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;

private:
    // Written by button_init_e alone. Changing it later would also mean calling bounds_calc and
    // moving and sizing the control, as the init does.
    uint8_t button_kind_;
};

// The state is not a field here: it is the control's value, 0 or 1, read with value_get_f.
class cbc_check_box_class : public ctl_control_class {
public:
    static cbc_check_box_class* check_box_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                   int16_t bottom, int16_t right, const char* title,
                                                   uint8_t window_font);
    static cbc_check_box_class* check_box_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id,
                                                                 uint8_t window_font);
    static cbc_check_box_class* check_box_create_with_indexed_str_title_f(ve_view_class* parent, int16_t id,
                                                                          int16_t top, int16_t left,
                                                                          int16_t bottom, int16_t right,
                                                                          int16_t list, int16_t index,
                                                                          uint8_t window_font);
    // Returns true when it failed, false when the box is ready and off.
    bool check_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right, const char* title, uint8_t window_font);
    // Returns 1 after a completed click, by which time the value has changed and the parent has
    // been told.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
};

// Knows nothing of the other buttons in its group. The parent has to set their values to 0 when
// this one reports, which it does only on going from off to on.
class rdb_radio_button_class : public ctl_control_class {
public:
    static rdb_radio_button_class* radio_button_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         const char* title, uint8_t window_font);
    static rdb_radio_button_class* radio_button_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                       int16_t id, uint8_t window_font);
    static rdb_radio_button_class* radio_button_create_with_indexed_str_title_f(ve_view_class* parent,
                                                                                int16_t id, int16_t top,
                                                                                int16_t left, int16_t bottom,
                                                                                int16_t right, int16_t list,
                                                                                int16_t index,
                                                                                uint8_t window_font);
    // Returns true when it failed. The button starts off, so a group's initial choice is set
    // afterwards with value_set.
    bool radio_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                             int16_t right, const char* title, uint8_t window_font);
    // Returns 1 also for a click on a button that is already on, so the result does not tell
    // whether anything changed.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
};
