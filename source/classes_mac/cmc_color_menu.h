// The grid menus of the dancers' and the stage's settings: a 16 by 16 grid of colour
// swatches, one per entry of the program's 256-colour palette (item n is palette index
// n - 1), and a column of 15 lines 1 to 15 pixels thick (item n is n pixels). A choice
// goes to the menu's command function like any other.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "mnc_menu_class.h"

class cmc_color_menu_class : public mnc_menu_class {
public:
    // A colour grid on menu `menu` (0: a new menu titled `title`); null with the error on
    // the stack when it cannot be made.
    static cmc_color_menu_class* color_menu_create_f(const char* title, int16_t menu);
    // The colour of the menu's item `item`; false (colour unchanged) when the menu has no
    // grid.
    static bool menu_item_color_get_f(int16_t menu, int16_t item, gm_color_type* color);

    // By the depth of the screen: the palette at 8 bits or more, white for item 1 and
    // black for the others at 1 bit. Always true.
    bool item_color_get_f(int16_t item, gm_color_type* color);
    // The swatch, one pixel inside the cell.
    void item_draw(gm_2d_rect_type* cell, int16_t item) override;
    // An exclusive-or frame: twice removes it.
    void item_hilite_f(gm_2d_rect_type* cell, int16_t item) override;
};

class lmc_line_menu_class : public mnc_menu_class {
public:
    // A line-width column on menu `menu` (0: a new menu titled `title`) in cells of
    // `width` by `height`; null with the error on the stack when it cannot be made.
    static lmc_line_menu_class* line_menu_create_f(const char* title, int16_t width, int16_t height, int16_t menu);
    // A bar `item` pixels thick centred in the cell, grey when the item is disabled.
    void item_draw(gm_2d_rect_type* cell, int16_t item) override;
};

// Makes menus 16, 17 and 24 colour grids and menu 14 the line widths at start-up.
void cmc_grid_menu_hooks_install();
