// The dialog manager layer: the program's own modal dialogs and alerts made from its
// 'DLOG', 'ALRT' and 'DITL' resources, centred under the mouse with their items
// scaled; reading and writing item values with validation alerts; item groups; and a
// desktop notification when the program may not talk to the user.
//
// A dialog here is the same kind of view window as the dialog classes': a template
// dialog whose items report to it; items are numbered from 1.
#pragma once

#include <cstdint>
#include <string>

#include "dic_dialog.h"
#include "pl_window.h"

// Alerts of the validated number items: too large, too small, not a number (float,
// whole number). ^0 the field's name, ^1 the limit.
enum : int16_t {
    DM_ALERT_TOO_LARGE = 250,
    DM_ALERT_TOO_SMALL = 251,
    DM_ALERT_NOT_A_NUMBER = 252,
    DM_ALERT_NOT_A_WHOLE_NUMBER = 253,
};
// The pop-up arrow icon ('SICN').
constexpr int16_t DM_POPUP_ARROW_ICON = 2200;
// Window kind of the platform dialogs and alerts.
constexpr int16_t DM_DIALOG_WINDOW_KIND = 12;

class dmd_dialog_class : public dft_dialog_from_template_class {
public:
    // Opens the dialog of template `items` with the size of `rect` (scaled), centred
    // under the mouse; -1 on failure.
    int32_t dm_dialog_init_e(const gm_2d_rect_type* rect, int16_t definition, const char* title, int16_t items);
    uint8_t item_create_f(int16_t item) override;
    // Item 2 unless the first item is the Cancel button: a confirmation whose second
    // button deletes or discards never has that button pressed by Escape.
    int16_t item_id_cancel_get_f() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void size_calc() override;

    // Shows the dialog and runs the event loop until an item reports; that item.
    int16_t modal_run_f();

    void draw() override;

    // A user item's drawing procedure, called after the dialog is drawn.
    typedef void (*user_item_proc_type)(dmd_dialog_class* dialog, int16_t item);
    user_item_proc_type user_item_proc_get_f(int16_t item) const;
    void user_item_proc_set(int16_t item, user_item_proc_type procedure);

private:
    gm_2d_rect_type rect_;
    int16_t item_hit_;
    // Procedures of user items (item, procedure); few per dialog.
    struct user_item_type {
        int16_t item;
        user_item_proc_type procedure;
    };
    user_item_type user_items_[8] = {};
};
typedef dmd_dialog_class* dm_dialog_ref;
typedef dmd_dialog_class::user_item_proc_type dm_user_item_proc_type;

void dm_confirm_with_user_set(bool flag);
bool dm_confirm_with_user_get_f();

// Centres 'DLOG' `id` (false when there is none); the top-left corner it would take.
bool dm_dialog_template_center_f(int16_t id, int16_t* left = nullptr, int16_t* top = nullptr);
// The dialog of 'DLOG' `id`, made in front of all windows; null with error 1 of class 7.
dm_dialog_ref dm_centered_dialog_get_f(int16_t id);
// The same for an alert; a missing 'ALRT' is no error (its lookup error is taken back).
bool dm_alert_template_center_f(int16_t id, int16_t* left = nullptr, int16_t* top = nullptr);
// Run an alert until one of its buttons is pressed; the button's item number.
int16_t dm_caution_alert_do_f(int16_t id);
int16_t dm_alert_stop_do_f(int16_t id);
int16_t dm_alert_note_do_f(int16_t id);
int16_t dm_could_alert(int16_t id);
// One run of the dialog's loop: the item that reported.
void dm_modal_dialog(dm_dialog_ref dialog, int16_t* item_hit);
void dm_dialog_dispose(dm_dialog_ref dialog);
// The modal loop's filter: Ctrl+C, Ctrl+V and Ctrl+X become a null event (their copy,
// paste and cut go to the dialog's edit text); always false.
bool dm_dialog_default_filter(dm_dialog_ref dialog, pl::Event* event, int16_t* item_hit);
// The replacement texts of ^0 to ^3 (null: empty).
void dm_parameter_text_set(const char* a, const char* b, const char* c, const char* d);

void dm_item_value_set(dm_dialog_ref dialog, int16_t item, int32_t value);
int32_t dm_item_value_get_f(dm_dialog_ref dialog, int16_t item);
void dm_item_hilite_set(dm_dialog_ref dialog, int16_t item, uint8_t state);
void dm_item_control_enable(dm_dialog_ref dialog, int16_t item);
void dm_item_control_disable(dm_dialog_ref dialog, int16_t item);
void dm_item_control_enable_change(dm_dialog_ref dialog, int16_t item, bool enable);
// `text` holds 256 bytes.
void dm_item_str_get(dm_dialog_ref dialog, int16_t item, char* text);
void dm_item_str_set(dm_dialog_ref dialog, int16_t item, const char* text);
void dm_item_long_set(dm_dialog_ref dialog, int16_t item, int32_t value);
// 1 a whole number, 0 empty, -1 not a number.
int16_t dm_item_long_get_f(dm_dialog_ref dialog, int16_t item, int32_t* value);
void dm_item_float_set(dm_dialog_ref dialog, int16_t item, float value, int16_t digits);
int16_t dm_item_float_get_f(dm_dialog_ref dialog, int16_t item, float* value);
// As the two getters, with the range checked and the alerts shown; a refused or empty
// field gets the default back.
int16_t dm_item_valid_long_get_f(dm_dialog_ref dialog, int16_t item, int32_t* value, int32_t default_value,
                                 int32_t min, int32_t max, int16_t list, int16_t index);
int16_t dm_item_valid_float_get_f(dm_dialog_ref dialog, int16_t item, float* value, float default_value, float min,
                                  float max, int16_t list, int16_t index);
// Gives the item the keyboard, with the range selected.
void dm_item_select_set(dm_dialog_ref dialog, int16_t item, int16_t start, int16_t end);
void dm_item_show(dm_dialog_ref dialog, int16_t item);
void dm_item_hide(dm_dialog_ref dialog, int16_t item);
void dm_item_group_show(dm_dialog_ref dialog, int16_t first, int16_t last);
void dm_item_group_hide(dm_dialog_ref dialog, int16_t first, int16_t last);
bool dm_item_visable_get_f(dm_dialog_ref dialog, int16_t item);
// The drawing procedure of a user item (type 0); null for none or another type. Setting
// it on an item of another type changes nothing.
dm_user_item_proc_type dm_user_item_proc_get_f(dm_dialog_ref dialog, int16_t item);
void dm_user_item_proc_set(dm_dialog_ref dialog, int16_t item, dm_user_item_proc_type procedure);
// Formats at most 1000 bytes and appends them to a text item's text (a static text
// keeps its first 255 bytes).
void dm_dialog_item_printf(dm_dialog_ref dialog, int16_t item, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int16_t dm_dialog_item_count_get_f(dm_dialog_ref dialog);
// Removes the items after item n.
void dm_dialog_chop(dm_dialog_ref dialog, int16_t n);
// Appends the items of item list `ditl_id` below the existing ones; the number of the
// first appended item, -1 when the list is missing.
int16_t dm_dialog_append_f(dm_dialog_ref dialog, int16_t ditl_id);
// Sizes the dialog to its items' union grown by 10 and redraws a 25-pixel bottom band.
void dm_dialog_size_to_fit(dm_dialog_ref dialog);
// The union of the visible items' rectangles (edit texts 2 larger); with none the
// empty rectangle (32000, 32000, -32000, -32000).
void dm_dialog_items_rect_get(dm_dialog_ref dialog, int16_t first, int16_t last, gm_2d_rect_type* rect);
void dm_item_group_border_rect_get(dm_dialog_ref dialog, int16_t first, int16_t last, gm_2d_rect_type* rect);
// A titled frame 6 pixels around items first .. last (8 above and left), hidden items
// counted; a title wider than the items widens the frame to the right.
void dm_item_group_border_draw(dm_dialog_ref dialog, int16_t first, int16_t last, const char* title);
void dm_item_group_border_draw_str_id(dm_dialog_ref dialog, int16_t first, int16_t last, int16_t list, int16_t index);
void dm_item_group_title_touch(dm_dialog_ref dialog, int16_t first, int16_t last);
void dm_item_group_touch(dm_dialog_ref dialog, int16_t first, int16_t last);
// A pop-up box of menu `menu` showing `menu_item`, centred in the item's rectangle,
// with the pop-up arrow at its right end; and popping the menu up from it (the item
// chosen, 0 for none).
void dm_dialog_popup_menu_draw(dm_dialog_ref dialog, int16_t item, int16_t menu, int16_t menu_item);
int16_t dm_dialog_popup_menu_select(dm_dialog_ref dialog, int16_t item, int16_t menu, int16_t current);
void dm_set_dialog_port(dm_dialog_ref dialog);
void dm_item_touch(dm_dialog_ref dialog, int16_t item);
void dm_dialog_default_item_outline(dm_dialog_ref dialog, int16_t item);
bool dm_interaction_with_user_allowed_f();
// While the program may not talk to the user: a desktop notification with the
// program's name and the text; true when it was posted.
bool dm_notify_user_f(const char* text);

// The last alert run (0 none) and its first text (tests).
int16_t dm_alert_last_id_get_f();
std::string dm_alert_last_text_get_f();
void dm_alert_last_reset();

// Back to the start state (tests).
void dm_test_reset();
