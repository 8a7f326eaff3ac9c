// The pop-up menu control, the combo box and the program-drawn pop-up menu view.
#include "pmc_popup_menu.h"

#include <cstring>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "mn_menus.h"
#include "mnc_menu_class.h"
#include "pl_controls.h"
#include "st_strings.h"
#include "ven_view_enclosure.h"

namespace {

// A menu made for a control without a title still needs one.
constexpr const char* kUntitledMenu = "a";
constexpr size_t kItemTextSize = 256;

// Ends every create function here: a failed init or a pending error disposes the view and answers
// null, so the caller never receives a half-made view.
template <class T>
T* pmc_finish(T* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

// Reads the bounds and title of a template item; a null enclosure or either lookup failing gives
// false, and the callers then create nothing. `title` needs room for VIC_TITLE_SIZE + 1 bytes, as
// the callers' buffers have.
bool pmc_template_get(ven_view_enclosure_class* enclosure, int16_t id, gm_2d_rect_type* r, char* title)
{
    return enclosure && enclosure->template_item_bounds_get_f(id, r) && enclosure->template_item_title_get_f(id, title);
}

} // namespace

// ---------------------------------------------------------------------------------
// Pop-up menu control

pmc_popup_menu_control* pmc_popup_menu_control::popup_menu_control_create_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left, int16_t bottom,
                                                                            int16_t right, const char* title,
                                                                            int16_t menu, int16_t initial,
                                                                            int32_t reference)
{
    auto* view = new pmc_popup_menu_control;
    if (!view) return nullptr;
    return pmc_finish(view, view->popup_menu_control_init_e(parent, id, top, left, bottom, right, title, menu,
                                                            initial, reference));
}

pmc_popup_menu_control* pmc_popup_menu_control::popup_menu_control_create_with_indexed_str_title_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t list,
    int16_t index, int16_t menu, int16_t initial, int32_t reference)
{
    // Zeroed first, so the title is an empty string if the lookup writes nothing.
    char title[kItemTextSize] = {};
    st_indexed_str_get_f(list, index, title);
    return popup_menu_control_create_f(parent, id, top, left, bottom, right, title, menu, initial, reference);
}

pmc_popup_menu_control* pmc_popup_menu_control::popup_menu_control_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id, int16_t menu, int16_t initial, int32_t reference)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    if (!pmc_template_get(enclosure, id, &r, title)) return nullptr;
    return popup_menu_control_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, menu, initial,
                                       reference);
}

// The menu is attached and the title measured before the control is made, because control_init_e
// is passed both the menu id and the title's width. The initial item is not used here.
bool pmc_popup_menu_control::popup_menu_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, const char* title,
                                                       int16_t menu, int16_t, int32_t reference)
{
    int16_t title_width = 0;
    if (title && title[0]) {
        // Measures a copy bounded to the buffer's size; a null or empty title keeps the width at
        // 0.
        char measured[kItemTextSize];
        st_str_copy_f(measured, title, sizeof measured);
        title_width = gm_2d_str_measure_f(measured);
    }
    if (menu_attach(menu, title) == 0) return em_error_occurred_f();
    mn_menu_insert(menu_id_, -1);
    return control_init_e(parent, id, top, left, bottom, right, title, PMC_POPUP_MENU_PROCEDURE, 0, menu_id_,
                          title_width, reference);
}

// Disposes the menu if menu_attach made it; a menu given by the caller is left to the caller. The
// fields are copied and cleared first, so a second pass through here finds no menu to dispose.
void pmc_popup_menu_control::dispose()
{
    const int16_t menu = menu_id_;
    const bool owned = owns_menu_ != 0;
    menu_id_ = 0;
    owns_menu_ = 0;
    if (owned && menu != 0) {
        // The control goes first: it shows the menu's items.
        if (control_) pl::control_dispose(control_);
        // Zero tells the base dispose that the control is already gone, so it is not disposed
        // twice.
        control_ = 0;
        mn_menu_delete(menu);
        mn_menu_dispose(menu);
    }
    ctl_control_class::dispose();
}

// Answers 1 when the press was tracked to a part of the control, even if the same item was chosen
// again, but the parent hears of it just when the value changed. A missing, hidden or disabled
// control answers 0 and leaves the press to others.
uint8_t pmc_popup_menu_control::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!control_ || !visable_f() || !enable_get_f()) return 0;
    const pl::Point p{point->y, point->x};
    if (pl::control_find_part(control_, p) == pl::control_part_none) return 0;
    // Read before tracking, since tracking itself sets the control's new value.
    const int32_t before = pl::control_value(control_);
    if (pl::control_track(control_, p, nullptr, nullptr) == pl::control_part_none) return 0;
    const int32_t after = pl::control_value(control_);
    if (after != before) item_choosen_handle(int16_t(after));
    return 1;
}

// Sends the item number as the control counts it, from 1; the combo box has its own version that
// sends a row counted from 0.
void pmc_popup_menu_control::item_choosen_handle(int16_t item)
{
    parent_message_send_f(item, 0);
}

// Takes the given menu, or makes one for 0 and notes that it is owned. Answers 0 when no menu
// could be made. The menu is not inserted here; the control's init does that itself.
int16_t pmc_popup_menu_control::menu_attach(int16_t menu, const char* title)
{
    owns_menu_ = 0;
    menu_id_ = menu;
    if (menu_id_ == 0) {
        menu_id_ = mn_menu_create(title && title[0] ? title : kUntitledMenu);
        if (menu_id_ != 0) owns_menu_ = 1;
    }
    return menu_id_;
}

// To be called after the number of items in the menu changes. The control's maximum is a separate
// number that does not follow the menu by itself: with a fifth item added it has to go from 4 to
// 5.
void pmc_popup_menu_control::menu_change_handle()
{
    touch(nullptr);
    max_set(mn_menu_item_count_get_f(menu_id_));
}

// Disposes the grid object attached to the menu, if there is one; a plain menu is left as it is.
void pmc_popup_menu_control::menu_object_dispose()
{
    if (menu_id_ == 0) return;
    if (mnc_menu_class* object = mnc_menu_class::menu_object_get_f(menu_id_)) obc_object_dispose(object);
}

// ---------------------------------------------------------------------------------
// Combo box

cmb_combo_box_class* cmb_combo_box_class::combo_box_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right, int32_t,
                                                             uint8_t, uint8_t)
{
    auto* view = new cmb_combo_box_class;
    if (!view) return nullptr;
    return pmc_finish(view, view->combo_box_init_e(parent, id, top, left, bottom, right));
}

cmb_combo_box_class* cmb_combo_box_class::combo_box_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                           int16_t id, int32_t unused,
                                                                           uint8_t flag_a, uint8_t flag_b)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    // The title is read because the helper fetches both, and an item without one makes the
    // creation fail; the combo box itself is made without a title.
    if (!pmc_template_get(enclosure, id, &r, title)) return nullptr;
    return combo_box_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, unused, flag_a, flag_b);
}

bool cmb_combo_box_class::combo_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right)
{
    // Menu 0 makes the combo box own a fresh menu, which dispose then removes, and the null title
    // gives it a title width of 0.
    popup_menu_control_init_e(parent, id, top, left, bottom, right, nullptr, 0, 1, 0);
    return em_error_occurred_f();
}

void cmb_combo_box_class::dispose()
{
    pmc_popup_menu_control::dispose();
}

uint8_t cmb_combo_box_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return pmc_popup_menu_control::click_f(point, modifiers, when);
}

// Rows count from 0 and menu items from 1, so item 1 is row 0, and a control value of 0 reads as
// row -1, no row.
int32_t cmb_combo_box_class::value_get_f()
{
    return ctl_control_class::value_get_f() - 1;
}

// The reverse shift: row 2 sets item 3, and row -1 sets 0, which no item has.
void cmb_combo_box_class::value_set(int32_t row)
{
    ctl_control_class::value_set(row + 1);
}

// The text is emptied first, and a selected row outside the list leaves it so.
void cmb_combo_box_class::string_get(char* text, int16_t size)
{
    if (size <= 0) return;
    text[0] = 0;
    row_string_get(int16_t(row_selected_get_f()), text, size);
}

// The parent gets a row, in the same counting as value_get_f: choosing item 3 sends 2.
void cmb_combo_box_class::item_choosen_handle(int16_t item)
{
    parent_message_send_f(item - 1, 0);
}

// Answers the new row count, not the row's index: after the third append it is 3, while the new
// row is 2.
int16_t cmb_combo_box_class::row_append_string_f(const char* text)
{
    mn_item_append(menu_id_, text);
    menu_change_handle();
    return row_count_get_f();
}

void cmb_combo_box_class::empty_list()
{
    mn_menu_chop(menu_id_, 0);
    menu_change_handle();
}

int16_t cmb_combo_box_class::row_separator_append_f()
{
    // An appended text is taken literally; set again, "-" is the divider line.
    mn_item_append(menu_id_, "-");
    // The count is the item number of the line just appended, so it needs no + 1 here.
    mn_item_string_set(menu_id_, row_count_get_f(), "-");
    menu_change_handle();
    return row_count_get_f();
}

// Answers the row as given, unlike the append functions, which answer the new count.
int16_t cmb_combo_box_class::row_insert_string_f(int16_t row, const char* text)
{
    mn_item_insert(menu_id_, text, row);
    // The maximum follows the count, so that an inserted row can be chosen.
    menu_change_handle();
    return row;
}

// The column and the length are ignored, so `data` has to be a terminated string. With 3 rows,
// rows 0 to 2 are accepted and others change nothing.
void cmb_combo_box_class::cell_data_set(int16_t, int16_t row, const char* data, int16_t)
{
    if (row < 0 || row >= row_count_get_f() || !data) return;
    mn_item_string_set(menu_id_, int16_t(row + 1), data);
}

// Asks the menu itself, so there is no second count to keep in step; divider lines count as rows.
int16_t cmb_combo_box_class::row_count_get_f()
{
    return mn_menu_item_count_get_f(menu_id_);
}

// Leaves an empty string and answers false for a row outside the list; a text that had to be cut
// still answers true.
bool cmb_combo_box_class::row_string_get(int16_t row, char* out, int16_t size)
{
    if (size <= 0) return false;
    out[0] = 0;
    if (row < 0 || row >= row_count_get_f()) return false;
    char text[kItemTextSize];
    mn_item_string_get(menu_id_, int16_t(row + 1), text);
    // Cuts at a whole UTF-8 character and keeps a byte for the terminator: with size 5 there is
    // room for 4 bytes, so "abcé", 5 bytes long, becomes "abc" rather than ending in half a
    // letter.
    const int32_t length = st_utf8_prefix_length(text, size - 1);
    std::memcpy(out, text, size_t(length));
    out[length] = 0;
    return true;
}

void cmb_combo_box_class::row_color_set(int16_t row, const gm_color_type* colour)
{
    if (row < 0 || row >= row_count_get_f()) return;
    mn_item_color_foreground_set(menu_id_, int16_t(row + 1), colour);
}

// True means that the row exists; the outcome of setting the icon is not reported.
bool cmb_combo_box_class::row_icon_set(int16_t row, void* icon)
{
    if (row < 0 || row >= row_count_get_f()) return false;
    mn_item_icon_set(menu_id_, int16_t(row + 1), icon);
    return true;
}

// Compares byte for byte, so case matters, and answers the first of several equal rows. A null
// text or no match gives -1, which value_set takes as no row.
int16_t cmb_combo_box_class::string_find_f(const char* text)
{
    if (!text) return -1;
    const int16_t count = row_count_get_f();
    char row_text[kItemTextSize];
    for (int16_t row = 0; row < count; ++row) {
        mn_item_string_get(menu_id_, int16_t(row + 1), row_text);
        if (std::strcmp(row_text, text) == 0) return row;
    }
    return -1;
}

// ---------------------------------------------------------------------------------
// Pop-up menu view

pmv_popup_menu_view* pmv_popup_menu_view::popup_menu_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                   int16_t left, int16_t bottom, int16_t right,
                                                                   const char* title, int16_t menu, int16_t initial,
                                                                   int32_t)
{
    auto* view = new pmv_popup_menu_view;
    if (!view) return nullptr;
    return pmc_finish(view, view->popup_menu_view_init_e(parent, id, top, left, bottom, right, title, menu, initial));
}

pmv_popup_menu_view* pmv_popup_menu_view::popup_menu_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                                 int16_t id, int16_t menu,
                                                                                 int16_t initial, int32_t reference)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    if (!pmc_template_get(enclosure, id, &r, title)) return nullptr;
    return popup_menu_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, menu, initial,
                                    reference);
}

bool pmv_popup_menu_view::popup_menu_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, const char* title, int16_t menu,
                                                 int16_t initial)
{
    // This view has no platform control: it draws its own box and opens the menu itself. With the
    // handle at 0 the inherited click_f would refuse every press, so the view brings its own.
    control_ = 0;
    value_scale_ = 1;
    if (menu_attach(menu, title) == 0) return em_error_occurred_f();
    return control_view_init_e(parent, id, top, left, bottom, right, title, initial);
}

void pmv_popup_menu_view::dispose()
{
    // The inherited dispose also suits a view without a control: it skips the control and still
    // removes a menu that menu_attach made.
    pmc_popup_menu_control::dispose();
}

// This and the next four operations go straight to the plain item's versions, as there is no
// control to clear, update, hide, show or enable.
void pmv_popup_menu_view::clear(gm_2d_rect_type* rect)
{
    vic_view_item_class::clear(rect);
}

void pmv_popup_menu_view::update(unsigned char erase)
{
    vic_view_item_class::update(erase);
}

void pmv_popup_menu_view::hide()
{
    vic_view_item_class::hide();
}

void pmv_popup_menu_view::show()
{
    vic_view_item_class::show();
}

void pmv_popup_menu_view::enable_change(unsigned char enable)
{
    vic_view_item_class::enable_change(enable);
}

// The value and its limits are likewise handled by ctv_control_view, not by a platform control;
// draw and click_f read the current item through here.
int32_t pmv_popup_menu_view::value_get_f()
{
    return ctv_control_view::value_get_f();
}

void pmv_popup_menu_view::value_set(int32_t value)
{
    ctv_control_view::value_set(value);
}

void pmv_popup_menu_view::min_set(int32_t min)
{
    ctv_control_view::min_set(min);
}

void pmv_popup_menu_view::max_set(int32_t max)
{
    ctv_control_view::max_set(max);
}

void pmv_popup_menu_view::draw()
{
    gm_2d_rect_type bounds = bounds_;
    gm_2d_rect_clear(&bounds);
    gm_2d_rect_type item = {0, 0, 0, 0};
    mn_item_rect_get(menu_id_, int16_t(value_get_f()), &item);
    // Moves the current item's rectangle a pixel inside the view's corner. The box thus takes its
    // size from the item, not from the bounds: in a view at left 40, top 20, a 60 by 16 item lies
    // at 41, 21 and its right and bottom are 101 and 37.
    gm_2d_rect_offset(&item, int16_t(bounds.left + 1 - item.left), int16_t(bounds.top + 1 - item.top));
    // The menu's own item drawing shows nothing here: the box has no content of its own.
    gm_2d_rect_type frame = item;
    // A negative inset grows the rectangle by a pixel on each side, which puts the frame's corner
    // back on the view's corner: 40, 20 to 102, 38 in the same example.
    gm_2d_rect_inset(&frame, -1, -1);
    gm_2d_rect_frame(&frame);
    // The drop shadow, along the bottom and the right of the frame.
    gm_2d_move_to(int16_t(frame.left + 2), frame.bottom);
    gm_2d_line_to(frame.right, frame.bottom);
    gm_2d_move_to(frame.right, int16_t(frame.top + 2));
    gm_2d_line_to(frame.right, frame.bottom);
}

uint8_t pmv_popup_menu_view::click_f(gm_2d_point_type*, int32_t, int32_t)
{
    if (!enable_get_f() || !visable_f()) return 0;
    // Pushed after the checks above, so the early return leaves nothing to pop; from here on the
    // code must reach current_view_pop.
    current_view_push_set();
    gm_2d_rect_type r = bounds_;
    // The box is erased and touched before the menu opens, so that it is drawn again with whatever
    // value results.
    clear(&r);
    touch(&r);
    gm_2d_rect_inset(&r, 1, 1);
    const int16_t current = int16_t(value_get_f());
    // The current item is checked just while the menu is open and unchecked again below, because
    // the menu may have been given by the caller and be used elsewhere. A value of 0 has no item
    // to check.
    if (current > 0) mn_item_check(menu_id_, current, 1);
    const int16_t chosen = mn_pop_up_menu_select(menu_id_, r.left, r.top, current);
    if (current > 0) mn_item_check(menu_id_, current, 0);
    // 0 means that nothing was chosen, and the value and the parent are left alone. Choosing the
    // current item again still sends the message, unlike in the control's click_f. The value is
    // set first, so a parent that reads it while handling the message gets the new one.
    if (chosen != 0) {
        value_set(chosen);
        parent_message_send_f(chosen, 0);
    }
    current_view_pop();
    // Any chosen item counts as handled, item 256 as much as item 1.
    return chosen != 0 ? 1 : 0;
}
