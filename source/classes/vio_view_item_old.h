// The old item class: an item without a class of its own, whose behaviour comes from
// the message table of its item kind (vi_view_item.h). A message the table does not
// list is not handled, and the item then does what any item does.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

class vio_view_item_old_class : public vic_view_item_class {
public:
    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void draw() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void color_setup() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void resize() override;
    bool create_e() override;
    void scroll_setup(int32_t h, int32_t v) override;
    // Message 14's answer to the last scroll_setup (0 without a handler).
    int32_t scroll_setup_result_get_f() const { return scroll_setup_result_; }
    void track(gm_2d_point_type* point) override;
    // 1 when the kind has no row in the item directory or its table draws (message 0).
    uint8_t updatable_f() override;

private:
    // Sends the message to the kind's handler, the item pushed as current view around
    // the call; whether a handler ran and, through `result`, its answer.
    bool send_pushed_f(int16_t message, void* block, int32_t* result = nullptr);
    int32_t scroll_setup_result_ = 0;
};

// A new old item in the parent view: allocated, constructed and initialised as an item;
// null, with the error pending, when it cannot be made.
vio_view_item_old_class* view_item_create_f(ve_view_class* parent, int16_t item_id, int16_t item_kind, int16_t top,
                                            int16_t left, int16_t bottom, int16_t right, int32_t user_data,
                                            const char* title);
