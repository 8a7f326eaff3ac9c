// The up/down stepper: the small pair of arrows beside a number field. It places
// itself just right of the item it steps (its owner), vertically centred on it, and
// reports a press (message 0), each step (message 3 with +1 for up, -1 for down,
// repeated while an arrow is held) and the release (message 1), to its parent or, when
// asked, to its owner. With the program's own look it is the window layer's little
// arrows; otherwise it draws two arrows itself and repeats by polling the mouse.
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;

// Messages a stepper sends.
enum : int32_t {
    UDC_MESSAGE_PRESS = 0,
    UDC_MESSAGE_RELEASE = 1,
    UDC_MESSAGE_STEP = 3,
};

class udc_up_down_control_class : public ctl_control_class {
public:
    static int16_t fixed_height_get_f() { return 23; }
    static int16_t fixed_width_get_f() { return 13; }
    // The gap between the owner's right edge and the stepper.
    static int16_t offset_from_owner_get_f() { return 5; }

    // Null (nothing left behind) when an error is pending afterwards.
    static udc_up_down_control_class* up_down_control_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right);
    // At the bounds of the enclosure's template item `id`; null when the item has no
    // bounds or no title.
    static udc_up_down_control_class* up_down_control_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                             int16_t id);
    // A stepper beside `owner` (callers use the owner's id + 1000 as `id`), attached as
    // one of the owner's controls.
    static udc_up_down_control_class* up_down_control_create_and_attach_f(ve_view_class* parent, int16_t id,
                                                                          vic_view_item_class* owner,
                                                                          unsigned char send_to_owner);

    bool up_down_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                int16_t right);
    void send_messages_to_control_owner_set(unsigned char flag) { send_to_owner_ = flag; }
    uint8_t send_messages_to_control_owner_get_f() const { return send_to_owner_; }

    void draw() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t parent_message_send_f(int32_t message, int32_t argument) override;

    // Draws one arrow of the self-drawn stepper, pressed or not.
    void arrow_draw(int16_t up, unsigned char pressed);

private:
    uint8_t fallback_click_f();

    uint8_t send_to_owner_ = 0;
};

// Called while an arrow of the little arrows is held: one step of the stepper that
// owns the control.
void udc_up_down_control_action_proc_pas(int32_t control, int16_t part, void* user);
