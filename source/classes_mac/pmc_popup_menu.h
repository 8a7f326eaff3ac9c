// Widgets that choose one item of a menu. The pop-up menu control is a pop-up control
// of the window layer bound to a menu of the menu table; the combo box builds on it a
// list of rows (texts, separators, icons, coloured texts) held as the items of a menu
// it makes itself, numbered from 0; the pop-up menu view is drawn by the program
// itself (a framed box with a drop shadow) and pops its menu up on a click. Each
// reports a choice to its parent with the parent message (the item, 0), the combo box
// with its row (row, 0).
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;
struct gm_color_type;

// The window layer's definition of a pop-up menu that uses the window's font.
constexpr int16_t PMC_POPUP_MENU_PROCEDURE = 1016;

class pmc_popup_menu_control : public ctl_control_class {
public:
    // `menu` 0 makes a menu of its own (titled `title`, "a" without one), disposed with
    // the control. Null with the error on the stack when no menu can be made.
    static pmc_popup_menu_control* popup_menu_control_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right,
                                                               const char* title, int16_t menu, int16_t initial,
                                                               int32_t reference);
    static pmc_popup_menu_control* popup_menu_control_create_with_indexed_str_title_f(
        ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t list,
        int16_t index, int16_t menu, int16_t initial, int32_t reference);
    static pmc_popup_menu_control* popup_menu_control_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                             int16_t id, int16_t menu,
                                                                             int16_t initial, int32_t reference);

    // `initial` is not used: the control starts on the menu's first item.
    bool popup_menu_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, const char* title, int16_t menu, int16_t initial,
                                   int32_t reference);

    void dispose() override;
    // Pops the menu up; a choice that changes the value is handed to
    // item_choosen_handle. Whether the box was hit.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    virtual int16_t menu_id_get_f() { return menu_id_; }
    // Sends the parent message (item, 0).
    virtual void item_choosen_handle(int16_t item);
    // Binds the control to menu `menu`; 0 makes a new menu, then owned. The menu's
    // number, 0 when none could be made (the error is on the stack).
    virtual int16_t menu_attach(int16_t menu, const char* title);
    // After the menu's items changed: redraw, and the maximum becomes the item count.
    virtual void menu_change_handle();
    // Disposes the grid menu object attached to the menu, if any.
    void menu_object_dispose();
    bool owns_menu_get_f() const { return owns_menu_ != 0; }

protected:
    int16_t menu_id_ = 0;
    uint8_t owns_menu_ = 0;
};

class cmb_combo_box_class : public pmc_popup_menu_control {
public:
    // The three arguments after the bounds are not used.
    static cmb_combo_box_class* combo_box_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                   int16_t bottom, int16_t right, int32_t unused, uint8_t flag_a,
                                                   uint8_t flag_b);
    static cmb_combo_box_class* combo_box_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id,
                                                                 int32_t unused, uint8_t flag_a, uint8_t flag_b);

    bool combo_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                          int16_t right);

    void dispose() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // The selected row (-1 for none) and its setter.
    int32_t value_get_f() override;
    void value_set(int32_t row) override;
    // The selected row's text; empty without rows.
    void string_get(char* text, int16_t size) override;
    // Sends the parent message (item - 1, 0).
    void item_choosen_handle(int16_t item) override;

    virtual void cell_height_change(int16_t) {}
    virtual int16_t cell_height_get_f() { return 16; }
    virtual int32_t row_selected_get_f() { return value_get_f(); }
    // Each answers the row count.
    virtual int16_t row_append_string_f(const char* text);
    virtual void empty_list();
    virtual int16_t row_separator_append_f();

    int16_t row_append_f() { return row_append_string_f(" "); }
    // The new row takes number `row`; answers it.
    int16_t row_insert_string_f(int16_t row, const char* text);
    int16_t row_insert_f(int16_t row) { return row_insert_string_f(row, " "); }
    void cell_data_set(int16_t column, int16_t row, const char* data, int16_t size);
    int16_t row_count_get_f();
    // `out` holds `size` bytes; false when the row is not below the count.
    bool row_string_get(int16_t row, char* out, int16_t size);
    void row_color_set(int16_t row, const gm_color_type* colour);
    bool row_icon_set(int16_t row, void* icon);
    void row_selected_set(int16_t row) { value_change(row); }
    // The first row whose text is `text`; -1 for none.
    int16_t string_find_f(const char* text);
};

class pmv_popup_menu_view : public pmc_popup_menu_control {
public:
    static pmv_popup_menu_view* popup_menu_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         const char* title, int16_t menu, int16_t initial,
                                                         int32_t reference);
    static pmv_popup_menu_view* popup_menu_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                       int16_t id, int16_t menu, int16_t initial,
                                                                       int32_t reference);

    // No control of the window layer; `initial` is the view's value.
    bool popup_menu_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                int16_t right, const char* title, int16_t menu, int16_t initial);

    void dispose() override;
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    // The current item's box, framed, with a drop shadow right and below.
    void draw() override;
    void hide() override;
    void show() override;
    // Pops the menu up with the current item checked under the pointer; a choice
    // becomes the value and goes to the parent. Whether an item was chosen.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void enable_change(unsigned char enable) override;
    int32_t value_get_f() override;
    void value_set(int32_t value) override;
    void min_set(int32_t min) override;
    void max_set(int32_t max) override;
};
