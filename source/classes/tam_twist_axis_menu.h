// The twist axis menu: a column of grid-menu cells, one for each axis a joint can
// twist about (+X, +Y, +Z, -X, -Y, -Z, axis codes 0 to 5), each drawn as a small
// picture of that axis as it lies on the screen for the selected joint: a dot, a line
// from the dot along the axis turned by the menu's transforms, and, when the plane is
// shown, the circle in which the joint twists about it.
#pragma once

#include <cstdint>

#include "mnc_menu_class.h"
#include "qt_types.h"

class tam_twist_axis_menu_class : public mnc_menu_class {
public:
    // Six items in one column of `item_width` by `item_height` cells on menu `menu` (0:
    // a new menu titled `title`). A given menu's own items make way for the grid's,
    // which keep their texts. Null, with the error on the stack, when it cannot be made.
    static tam_twist_axis_menu_class* twist_axis_menu_create_f(const char* title, int16_t item_width,
                                                               int16_t item_height, int16_t menu);

    // The rotation that brings an axis from the joint's frame to the screen; the inverse
    // is kept in step.
    void transforms_set(const quaternion* q);
    void transforms_get(quaternion* out) const { *out = transforms_; }
    void inverse_transforms_get(quaternion* out) const { *out = inverse_transforms_; }
    void show_plane_set(unsigned char on) { show_plane_ = on; }
    uint8_t show_plane_get_f() const { return show_plane_; }

    void item_draw(gm_2d_rect_type* cell, int16_t item) override;
    // The axis code item `item` stands for: item - 1.
    virtual int8_t item_axis_get_f(int16_t item) { return int8_t(item - 1); }

protected:
    // Attaches the grid to the menu as the creators do; whether it was made.
    bool twist_axis_menu_init_e(const char* title, int16_t count, int16_t item_width, int16_t item_height,
                                int16_t menu);

    quaternion transforms_{0, {0, 0, 0}};
    quaternion inverse_transforms_{0, {0, 0, 0}};
    uint8_t show_plane_ = 0;
};
