// A menu whose items the program draws itself, in a grid of equal cells (the colour
// grids, the line widths). The object wraps one menu of the menu table, is attached to
// it and installs `mnc_menu_def` as the menu's procedure; the menu's tracking then asks
// the procedure to size, draw, place, hit-test and highlight, and every answer comes
// from the object's virtual operations, which subclasses override to draw their items.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "mn_menus.h"
#include "obc_object.h"

// Messages of the menu procedure beyond the shell's own (draw 0, size 2, pop-up 3,
// item rectangle 5), and what the find-item message reads and writes.
constexpr int16_t MNC_MESSAGE_FIND_ITEM = MNM_MESSAGE_FIND_ITEM, MNC_MESSAGE_HILITE = MNM_MESSAGE_HILITE,
                  MNC_MESSAGE_DRAW_ITEMS = MNM_MESSAGE_DRAW_ITEMS;
using mnc_menu_tracking_type = mnm_menu_tracking_type;

class mnc_menu_class : public obc_object_class {
public:
    // Attaches the object to menu `menu` (0: a new menu titled `title`, then owned by the
    // object) with `count` items of `item_width` by `item_height` in `columns` columns.
    // When no menu can be made the error is on the stack and the menu id stays 0.
    void menu_class_init_e(const char* title, int16_t count, int16_t columns, int16_t item_width, int16_t item_height,
                           int16_t menu);

    // Detaches the object; a menu it made itself is disposed with it.
    void dispose() override;

    virtual int16_t columns_get_f() { return columns_; }
    virtual void columns_set(int16_t columns) { columns_ = columns; }
    virtual int16_t rows_get_f();
    virtual void dimensions_calc(int16_t* width, int16_t* height);
    virtual void draw(gm_2d_rect_type* menu_rect);
    // The grid is uniform: the item is not looked at.
    virtual int16_t item_width_get_f(int16_t) { return item_width_; }
    virtual int16_t item_height_get_f(int16_t) { return item_height_; }
    virtual int16_t item_count_get_f() { return item_count_; }
    virtual void item_count_set(int16_t count) { item_count_ = count; }
    // Items 1 to 30 as the menu has them; the menu keeps no state above 30: enabled.
    virtual bool item_enabled_get_f(int16_t item);
    virtual void item_check_draw(gm_2d_rect_type* cell, int16_t item);
    // The base draws nothing.
    virtual void item_draw(gm_2d_rect_type*, int16_t) {}
    virtual void item_rect_get(gm_2d_rect_type* menu_rect, gm_2d_rect_type* cell, int16_t item);
    // The first enabled item whose cell holds the point; 0 for none.
    virtual int16_t item_hit_test_f(gm_2d_rect_type* menu_rect, gm_2d_point_type* point);
    // Inverts the cell: twice restores it.
    virtual void item_hilite_f(gm_2d_rect_type* cell, int16_t item);
    // `out` holds 256 bytes.
    virtual void item_string_get(int16_t item, char* out);
    // Places the menu with its top-left corner at `point` (x the left edge, y the top),
    // item `item`'s row (0: none) at that top, then kept 10 pixels inside the screen.
    virtual void popup_place(gm_2d_rect_type* menu_rect, gm_2d_point_type* point, int16_t item);

    int16_t menu_id_get_f() const { return menu_id_; }
    void item_width_set(int16_t width) { item_width_ = width; }
    void item_height_set(int16_t height) { item_height_ = height; }
    // The menu's size, computed again first.
    int16_t width_get_f();
    int16_t height_get_f();
    void dimensions_set(int16_t width, int16_t height);
    // Attaches the object to menu `menu`.
    void menu_object_set(int16_t menu);

    // The object attached to menu `menu`; null for none.
    static mnc_menu_class* menu_object_get_f(int16_t menu);

protected:
    int16_t menu_id_;
    int16_t item_count_;
    int16_t columns_;
    int16_t item_width_;
    int16_t item_height_;
    int16_t given_menu_id_;
    int16_t width_;
    int16_t height_;
};

// The menu procedure of every grid menu; does nothing for a menu without an object.
void mnc_menu_def(int16_t message, int16_t menu, gm_2d_rect_type* menu_rect, gm_2d_point_type point,
                  int16_t* item_word);
