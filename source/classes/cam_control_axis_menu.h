// The control axis menu: the twist axis menu with three cells, for the positive axes
// (+X, +Y, +Z) or, with the sign turned, the negative ones.
#pragma once

#include <cstdint>

#include "tam_twist_axis_menu.h"

class cam_control_axis_menu_class : public tam_twist_axis_menu_class {
public:
    // Three items: +X, +Y, +Z while the sign is 1, -X, -Y, -Z otherwise.
    static cam_control_axis_menu_class* control_axis_menu_create_f(const char* title, int16_t item_width,
                                                                   int16_t item_height, int16_t menu);

    int8_t item_axis_get_f(int16_t item) override { return int8_t(sign_ == 1 ? item - 1 : item + 2); }
    int16_t sign_get_f() const { return sign_; }
    void sign_set(int16_t sign) { sign_ = sign; }

private:
    int16_t sign_ = 1;
};
