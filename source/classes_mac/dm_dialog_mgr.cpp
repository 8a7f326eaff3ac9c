/*
 * Runs dialogs and alerts built from resource templates and gives access to their items by number,
 * counted from 1. A template is read and scaled, a dialog window is made from its item list and
 * centred, and modal_run_f then handles events until a child's message stores an item number in
 * item_hit_. Alerts take the same path and are disposed once a button is hit. The parameter texts
 * are shared by all dialogs and are put in while items are created, so they must be set before a
 * dialog opens. Other functions read and check fields, change the item list in memory, and draw
 * group borders and pop-ups.
 */
#include "dm_dialog_mgr.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ctl_control_class.h"
#include "tev_text_edit_view.h"
#include "dgt_dialog_template.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "mn_menus.h"
#include "wm_current_window.h"
#include "mu_mac_utilities.h"
#include "pl_controls.h"
#include "pl_desktop.h"
#include "pl_graphics.h"
#include "rm_resources.h"
#include "st_strings.h"
#include "tv_types.h"
#include "vr_version.h"
#include "vw_view_window.h"
#include "wt_wait.h"

namespace {

// Size in bytes of the item text buffers, terminator included.
constexpr int16_t kDmTextSize = 256;
// Items whose right or bottom edge lies beyond this count as moved out of sight and are left out
// when rectangles are combined.
constexpr int16_t kDmHiddenEdge = 8191;
// An 'ALRT' is read without a window definition of its own, so alerts use this one.
constexpr int16_t kDmAlertDefinition = 1;
constexpr int16_t kDmUserItem = 0;

bool g_dm_confirm_with_user = false;
// The texts for ^0 to ^3. They stay set until the next dm_parameter_text_set or dm_test_reset, so
// later dialogs see them too.
std::string g_dm_parameters[4];
// The last alert run and its first text, for tests.
int16_t g_dm_alert_last_id = 0;
std::string g_dm_alert_last_text;

// Copies the bytes because a number in a packed item list may lie at an address not aligned for
// int16_t.
int16_t dm_read16(const char* at)
{
    int16_t v;
    std::memcpy(&v, at, 2);
    return v;
}

// Item lists in memory hold their numbers in the machine's order, as they are read.
void dm_write16(char* at, int16_t v)
{
    std::memcpy(at, &v, 2);
}

// Reads four numbers in the order top, left, bottom, right. Vertical ones take the y scale and
// horizontal ones the x scale, and fractions are dropped: 10 at a scale of 1.25 becomes 12.
gm_2d_rect_type dm_rect_scaled(const char* at)
{
    return gm_2d_rect_type{int16_t(float(dm_read16(at)) * en_dialog_item_scale_y),
                           int16_t(float(dm_read16(at + 2)) * en_dialog_item_scale_x),
                           int16_t(float(dm_read16(at + 4)) * en_dialog_item_scale_y),
                           int16_t(float(dm_read16(at + 6)) * en_dialog_item_scale_x)};
}

// The texts ^0 to ^3 put in.
std::string dm_parameters_apply(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // With "disk" as the first text, "Eject ^0?" becomes "Eject disk?". A ^ before any other
        // character is copied as it is, and text put in is not searched for further marks.
        if (p[0] == '^' && p[1] >= '0' && p[1] <= '3') {
            out += g_dm_parameters[p[1] - '0'];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The parts of a template that opening a window needs, with the rectangle already scaled.
struct dm_template_type {
    gm_2d_rect_type rect;
    int16_t definition;
    int16_t items;
    std::string title;
};

// A 'DLOG' (dialog true) or 'ALRT'; false when there is none or it is too short.
bool dm_template_read(uint32_t type, int16_t id, dm_template_type* out)
{
    char** h = rm_get_resource_f(type, id);
    if (!h) return false;
    const int32_t size = mm_handle_size_get_f(h);
    bool ok = false;
    // The fixed part takes 19 bytes: the rectangle at 0, the definition at 8, the item list's id
    // at 16 and the title's length at 18. The title follows from 19.
    if (type == fourcc("DLOG") && size >= 19) {
        out->rect = dm_rect_scaled(*h);
        out->definition = dm_read16(*h + 8);
        out->items = dm_read16(*h + 16);
        const int32_t length = uint8_t((*h)[18]);
        // The length byte is checked against the real size before the title is copied: a title of
        // 5 bytes needs a resource of at least 24.
        if (size >= 19 + length) {
            out->title.assign(*h + 19, size_t(length));
            ok = true;
        }
    } else if (type == fourcc("ALRT") && size >= 12) {
        out->rect = dm_rect_scaled(*h);
        out->definition = kDmAlertDefinition;
        out->items = dm_read16(*h + 8);
        ok = true;
    }
    // What is needed has been copied into `out` by now, so the handle is released on success and
    // failure alike.
    mm_handle_dispose(h);
    return ok;
}

// Null when the item has no view, or has a view that is not an enclosure.
ven_view_enclosure_class* dm_item(dm_dialog_ref dialog, int16_t item)
{
    if (!dialog) return nullptr;
    return dynamic_cast<ven_view_enclosure_class*>(dialog->child_find_f(item));
}

// Gives 0 without a dialog, which is also kDmUserItem, so callers looking for user items must test
// the dialog themselves.
int16_t dm_item_type(dm_dialog_ref dialog, int16_t item)
{
    return dialog ? dialog->template_item_type_get_f(item) : int16_t(0);
}

// Opens an alert, waits for a button, disposes the alert and returns the button's number. The
// result is 0 when the alert could not be opened or its window went away without a button.
int16_t dm_alert_run(int16_t id)
{
    wt_wait_off();
    dm_template_type t{{0, 0, 100, 288}, kDmAlertDefinition, id, std::string()};
    {
        // An alert without a template still runs, from the item list of its id.
        const int16_t errors = em_error_count_get_f();
        // On failure `t` keeps its defaults, a 288 by 100 rectangle and the alert's own id as item
        // list, and the error count returns to its earlier value, so the missing template is not
        // shown as an error.
        if (!dm_template_read(fourcc("ALRT"), id, &t)) em_error_count_set(errors);
    }
    auto* alert = new dmd_dialog_class;
    int16_t hit = 0;
    g_dm_alert_last_id = id;
    g_dm_alert_last_text.clear();
    // After a result of -1 the alert is not touched again, because the failed opening has already
    // disposed it.
    if (alert && alert->dm_dialog_init_e(&t.rect, t.definition, "", t.items) != -1) {
        const int16_t count = dm_dialog_item_count_get_f(alert);
        // Stops at the first static text that is not empty. The text is read from the item, so the
        // parameter texts are already in it.
        for (int16_t item = 1; item <= count && g_dm_alert_last_text.empty(); ++item)
            if (dm_item_type(alert, item) == DGT_ITEM_STATIC_TEXT) {
                char text[kDmTextSize] = {};
                alert->item_string_get(item, text, kDmTextSize);
                g_dm_alert_last_text = text;
            }
        while (hit == 0) {
            // A hit on an item that is not a button starts another round. A result of 0 means the
            // window is no longer visible, and the loop ends without a hit.
            const int16_t item = alert->modal_run_f();
            if (item <= 0) break;
            if (dm_item_type(alert, item) == DGT_ITEM_BUTTON) hit = item;
        }
        alert->dispose();
    }
    // Pairs with wt_wait_off at the start, so the wait is on again after each alert, including one
    // that failed to open. The field checks below turn it off once more for this reason.
    wt_wait_on();
    return hit;
}

} // namespace

// ---------------------------------------------------------------------------------
// The dialog window

int32_t dmd_dialog_class::dm_dialog_init_e(const gm_2d_rect_type* rect, int16_t definition, const char* title,
                                           int16_t items)
{
    // Stored before the base class builds the window, because size_calc reads rect_.
    rect_ = *rect;
    item_hit_ = 0;
    const int32_t index = dialog_dialog_from_template_init_e(DM_DIALOG_WINDOW_KIND, definition, title, items);
    if (index == -1) return -1;
    // Platform dialogs sit where the centring puts them, not lower.
    gm_2d_rect_type bounds;
    // Centring uses the bounds the window has now, not the template's, since the items may have
    // made it larger.
    bounds_get(&bounds);
    int16_t left, top;
    mu_find_left_top_for_centered_rect(&bounds, &left, &top);
    move(left, top);
    return index;
}

// When the first item is a button titled exactly "Cancel", it is the cancel item; otherwise the
// base class decides. The comparison is case-sensitive.
int16_t dmd_dialog_class::item_id_cancel_get_f()
{
    char title[VIC_TITLE_SIZE + 1] = {};
    if (template_item_type_get_f(1) == DGT_ITEM_BUTTON && template_item_title_get_f(1, title) &&
        std::strcmp(title, "Cancel") == 0)
        return 1;
    return dft_dialog_from_template_class::item_id_cancel_get_f();
}

// Lets the base class make the item, then puts the parameter texts into static texts. This happens
// once per created item, so changing the parameters later does not alter an open dialog. Appended
// items pass through here as well.
uint8_t dmd_dialog_class::item_create_f(int16_t item)
{
    const uint8_t made = dft_dialog_from_template_class::item_create_f(item);
    if (made && template_item_type_get_f(item) == DGT_ITEM_STATIC_TEXT) {
        char text[kDmTextSize + 1] = {};
        template_item_title_get_f(item, text);
        std::string replaced = dm_parameters_apply(text);
        item_string_set_e(item, replaced.data());
    }
    return made;
}

// Notes which child reported, which ends the loop in modal_run_f. The two other arguments play no
// part.
int32_t dmd_dialog_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    if (!child) return 0;
    item_hit_ = int16_t(child->id_get_f());
    return 1;
}

void dmd_dialog_class::size_calc()
{
    // The items decide, but the template's size is kept when it is larger.
    dft_dialog_from_template_class::size_calc();
    gm_2d_rect_type bounds;
    bounds_get(&bounds);
    // Width and height are chosen separately: a 300 by 100 template whose items need 280 by 140
    // gives a window of 300 by 140.
    const int16_t width = int16_t(rect_.right - rect_.left), height = int16_t(rect_.bottom - rect_.top);
    const int16_t w = bounds.right - bounds.left > width ? int16_t(bounds.right - bounds.left) : width;
    const int16_t h = bounds.bottom - bounds.top > height ? int16_t(bounds.bottom - bounds.top) : height;
    size_set(w, h);
}

void dmd_dialog_class::draw()
{
    // The base class draws first, so the user item procedures paint on top of what it drew.
    dft_dialog_from_template_class::draw();
    for (const user_item_type& u : user_items_)
        if (u.procedure) u.procedure(this, u.item);
}

dmd_dialog_class::user_item_proc_type dmd_dialog_class::user_item_proc_get_f(int16_t item) const
{
    for (const user_item_type& u : user_items_)
        if (u.procedure && u.item == item) return u.procedure;
    return nullptr;
}

// One pass looks for the item's own slot and remembers the first free one. A slot is free when its
// procedure is null, so passing null for a known item releases its slot. With no free slot left, a
// new procedure is not stored.
void dmd_dialog_class::user_item_proc_set(int16_t item, user_item_proc_type procedure)
{
    user_item_type* free_slot = nullptr;
    for (user_item_type& u : user_items_) {
        if (u.procedure && u.item == item) {
            u.procedure = procedure;
            return;
        }
        if (!u.procedure && !free_slot) free_slot = &u;
    }
    if (procedure && free_slot) *free_slot = user_item_type{item, procedure};
}

// Shows the dialog if needed and handles events until an item is hit or the window is hidden; the
// latter returns 0. The dialog is not disposed, so it can be run again.
int16_t dmd_dialog_class::modal_run_f()
{
    // A hit left from an earlier run would end the loop at once.
    item_hit_ = 0;
    const int32_t index = id_get_f();
    if (!visable_get_f()) show();
    vw_view_window_select(index);
    // The dialog's keys go through its filter first (cut, copy and paste of its fields).
    const ev_event_filter_type outer = ev_event_filter;
    ev_event_filter.filter = [](pl::Event* event, void* data) {
        auto* dialog = static_cast<dmd_dialog_class*>(data);
        int16_t item = 0;
        if (dm_dialog_default_filter(dialog, event, &item) && item > 0) dialog->item_hit_ = item;
    };
    // The filter is a plain function without captures, so the dialog reaches it through this
    // pointer. It must be set before the first event is handled.
    ev_event_filter.data = this;
    while (item_hit_ == 0 && visable_get_f()) {
        ev_event_handle_e(1);
        // Errors are shown and cleared after each event, so one failed action does not stay
        // pending for the next.
        if (em_error_occurred_f()) em_error_display();
        em_error_reset();
    }
    ev_event_filter = outer;
    return item_hit_;
}

// ---------------------------------------------------------------------------------

void dm_confirm_with_user_set(bool flag)
{
    g_dm_confirm_with_user = flag;
}

bool dm_confirm_with_user_get_f()
{
    return g_dm_confirm_with_user;
}

bool dm_dialog_template_center_f(int16_t id, int16_t* left, int16_t* top)
{
    dm_template_type t;
    // The outputs stay unset when the template can't be read. Either pointer may be null if only
    // one coordinate is wanted.
    if (!dm_template_read(fourcc("DLOG"), id, &t)) return false;
    int16_t l, tp;
    mu_find_left_top_for_centered_rect(&t.rect, &l, &tp);
    if (left) *left = l;
    if (top) *top = tp;
    return true;
}

bool dm_alert_template_center_f(int16_t id, int16_t* left, int16_t* top)
{
    // Alerts may exist without a template, so a failed read gives false and puts the error count
    // back instead of leaving an error.
    const int16_t errors = em_error_count_get_f();
    dm_template_type t;
    if (!dm_template_read(fourcc("ALRT"), id, &t)) {
        em_error_count_set(errors);
        return false;
    }
    int16_t l, tp;
    mu_find_left_top_for_centered_rect(&t.rect, &l, &tp);
    if (left) *left = l;
    if (top) *top = tp;
    return true;
}

dm_dialog_ref dm_centered_dialog_get_f(int16_t id)
{
    dm_template_type t;
    dm_dialog_ref dialog = nullptr;
    if (dm_template_read(fourcc("DLOG"), id, &t)) {
        dialog = new dmd_dialog_class;
        if (dialog && dialog->dm_dialog_init_e(&t.rect, t.definition, t.title.c_str(), t.items) == -1)
            dialog = nullptr;  // disposed by the failed opening
    }
    // Covers both a missing template and a window that could not be opened; the caller gets null
    // in either case.
    if (!dialog) em_error_report(1, EM_CLASS_DIALOG_MGR);
    wt_wait_off();
    return dialog;
}

// The caution, stop and note calls all run the same alert and differ in name alone.
int16_t dm_caution_alert_do_f(int16_t id)
{
    return dm_alert_run(id);
}

int16_t dm_alert_stop_do_f(int16_t id)
{
    return dm_alert_run(id);
}

int16_t dm_alert_note_do_f(int16_t id)
{
    return dm_alert_run(id);
}

// Loads nothing and hands the id back.
int16_t dm_could_alert(int16_t id)
{
    return id;
}

void dm_modal_dialog(dm_dialog_ref dialog, int16_t* item_hit)
{
    // Without a dialog the hit is 0, the same value as for a window hidden before any item was
    // hit.
    const int16_t hit = dialog ? dialog->modal_run_f() : int16_t(0);
    if (item_hit) *item_hit = hit;
}

void dm_dialog_dispose(dm_dialog_ref dialog)
{
    if (dialog) dialog->dispose();
}

// Handles Command-X, C and V for the field that has the keyboard. It returns false on every path
// and does not set the item, so in modal_run_f the hits come from childs_message_f.
bool dm_dialog_default_filter(dm_dialog_ref dialog, pl::Event* event, int16_t*)
{
    if (!event || event->what != pl::event_key_down || !(event->modifiers & pl::mod_command)) return false;
    const uint8_t c = pl::event_char(*event);
    int16_t command = 0;
    if (c == 'x' || c == 'X') command = 1;
    if (c == 'c' || c == 'C') command = 2;
    if (c == 'v' || c == 'V') command = 3;
    if (!command) return false;
    // Cut, copy and paste belong to the focused text field; the dialog must not see the key.
    auto* field = dialog ? dynamic_cast<tev_text_edit_view*>(dialog->keyboard_child_get_f()) : nullptr;
    if (field) field->edit_command_do(command);
    // Done even when no text field has the keyboard, so these keys go no further in any case.
    event->what = pl::event_null;
    return false;
}

void dm_parameter_text_set(const char* a, const char* b, const char* c, const char* d)
{
    const char* texts[4] = {a, b, c, d};
    // All four are replaced together, and a null clears its place: a call with one name and three
    // empty texts removes an old limit from ^1.
    for (int i = 0; i < 4; ++i) g_dm_parameters[i] = texts[i] ? texts[i] : "";
}

void dm_item_value_set(dm_dialog_ref dialog, int16_t item, int32_t value)
{
    if (dialog) dialog->item_value_set_e(item, value);
}

int32_t dm_item_value_get_f(dm_dialog_ref dialog, int16_t item)
{
    return dialog ? dialog->item_value_get_f(item) : 0;
}

void dm_item_hilite_set(dm_dialog_ref dialog, int16_t item, uint8_t state)
{
    auto* control = dynamic_cast<ctl_control_class*>(dm_item(dialog, item));
    // Goes straight to the window layer's control. Items that draw themselves have control 0 and
    // are left as they are.
    if (control && control->control_get_f()) pl::control_hilite(control->control_get_f(), state);
}

void dm_item_control_enable_change(dm_dialog_ref dialog, int16_t item, bool enable)
{
    // The button type is tested as a bit, so item types that contain it pass as well as plain
    // buttons.
    if (!dialog || !(dm_item_type(dialog, item) & DGT_ITEM_BUTTON)) return;
    // Both sides are compared as 1 or 0, and an item already in the wanted state is not changed
    // again.
    if (dialog->item_is_enabled_f(item) != (enable ? 1 : 0)) dialog->item_enable_change(item, enable ? 1 : 0);
}

void dm_item_control_enable(dm_dialog_ref dialog, int16_t item)
{
    dm_item_control_enable_change(dialog, item, true);
}

void dm_item_control_disable(dm_dialog_ref dialog, int16_t item)
{
    dm_item_control_enable_change(dialog, item, false);
}

void dm_item_str_get(dm_dialog_ref dialog, int16_t item, char* text)
{
    const int16_t type = dm_item_type(dialog, item);
    // Without a dialog the type is 0, so this also guards the call below. `text` is left untouched
    // then, which is why the callers here start with an empty buffer.
    if (!(type & (DGT_ITEM_STATIC_TEXT | DGT_ITEM_EDIT_TEXT))) return;
    dialog->item_string_get(item, text, kDmTextSize);
}

void dm_item_str_set(dm_dialog_ref dialog, int16_t item, const char* text)
{
    if (!dialog) return;
    char current[kDmTextSize] = {};
    dialog->item_string_get(item, current, kDmTextSize);
    // Setting the text an item already shows is skipped, which spares a needless change.
    if (std::strcmp(current, text) == 0) return;
    // The setter takes a writable char pointer, so it gets a copy and not the caller's constant
    // text.
    std::string copy = text;
    dialog->item_string_set_e(item, copy.data());
}

void dm_item_long_set(dm_dialog_ref dialog, int16_t item, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    dm_item_str_set(dialog, item, text);
}

// Returns 1 for a number, 0 for an empty field and -1 for other text. `value` is written for 1
// alone, so callers must look at the result first.
int16_t dm_item_long_get_f(dm_dialog_ref dialog, int16_t item, int32_t* value)
{
    char text[kDmTextSize] = {};
    dm_item_str_get(dialog, item, text);
    if (!text[0]) return 0;
    if (!st_numeric_str_validate_f(text)) return -1;
    *value = int32_t(std::strtol(text, nullptr, 10));
    return 1;
}

void dm_item_float_set(dm_dialog_ref dialog, int16_t item, float value, int16_t digits)
{
    char text[kDmTextSize];
    const double v = value;
    st_double_to_str_f(&v, 1, digits, text);
    dm_item_str_set(dialog, item, text);
}

int16_t dm_item_float_get_f(dm_dialog_ref dialog, int16_t item, float* value)
{
    char text[kDmTextSize] = {};
    dm_item_str_get(dialog, item, text);
    if (!text[0]) return 0;
    char* end = nullptr;
    *value = std::strtof(text, &end);
    // The whole text must be used up: "1.5" gives 1, while "1.5x" stops at the x and gives -1.
    return (end && *end == 0 && end != text) ? 1 : -1;
}

// Reads a whole number and checks it against min and max, both allowed. With 1 to 100, an entry of
// 150 shows the too-large alert with the field's name as ^0 and "100" as ^1, puts the default back
// and returns -1. An empty field returns 0 and takes the default without an alert.
int16_t dm_item_valid_long_get_f(dm_dialog_ref dialog, int16_t item, int32_t* value, int32_t default_value,
                                 int32_t min, int32_t max, int16_t list, int16_t index)
{
    int32_t read = 0;
    int16_t answer = dm_item_long_get_f(dialog, item, &read);
    char name[kDmTextSize] = {};
    st_indexed_str_get_f(list, index, name);
    char limit[32];
    if (answer == 1) {
        if (read < min) {
            answer = -1;
            std::snprintf(limit, sizeof limit, "%d", int(min));
            // Must come before the alert, whose static texts take the parameters while they are
            // created.
            dm_parameter_text_set(name, limit, "", "");
            dm_alert_note_do_f(DM_ALERT_TOO_SMALL);
        } else if (read > max) {
            answer = -1;
            std::snprintf(limit, sizeof limit, "%d", int(max));
            dm_parameter_text_set(name, limit, "", "");
            dm_alert_note_do_f(DM_ALERT_TOO_LARGE);
        }
    } else if (answer == -1) {
        dm_parameter_text_set(name, "", "", "");
        dm_alert_note_do_f(DM_ALERT_NOT_A_WHOLE_NUMBER);
    }
    if (answer == 1) {
        *value = read;
    } else {
        *value = default_value;
        dm_item_long_set(dialog, item, default_value);
        // The range 0 to 32000 is meant to cover the whole field, so the user's next typing
        // replaces the default.
        dm_item_select_set(dialog, item, 0, 32000);
    }
    // An alert above ends with the wait turned on, so it is turned off again before the user goes
    // on with the dialog.
    wt_wait_off();
    return answer;
}

// The counterpart of dm_item_valid_long_get_f for fractions, with the same results, limits and
// return to the default.
int16_t dm_item_valid_float_get_f(dm_dialog_ref dialog, int16_t item, float* value, float default_value, float min,
                                  float max, int16_t list, int16_t index)
{
    float read = 0.0f;
    int16_t answer = dm_item_float_get_f(dialog, item, &read);
    char name[kDmTextSize] = {};
    st_indexed_str_get_f(list, index, name);
    char limit[ST_STRING_SIZE];
    if (answer == 1) {
        if (read < min) {
            answer = -1;
            const double v = min;
            st_double_to_str_f(&v, 1, 2, limit);
            dm_parameter_text_set(name, limit, "", "");
            dm_alert_note_do_f(DM_ALERT_TOO_SMALL);
        } else if (read > max) {
            answer = -1;
            const double v = max;
            st_double_to_str_f(&v, 1, 0, limit);
            dm_parameter_text_set(name, limit, "", "");
            dm_alert_note_do_f(DM_ALERT_TOO_LARGE);
        }
    } else if (answer == -1) {
        dm_parameter_text_set(name, "", "", "");
        dm_alert_note_do_f(DM_ALERT_NOT_A_NUMBER);
    }
    if (answer == 1) {
        *value = read;
    } else {
        *value = default_value;
        // The default is written with 2 as the number of digits, while `value` receives it
        // unrounded.
        dm_item_float_set(dialog, item, default_value, 2);
        dm_item_select_set(dialog, item, 0, 32000);
    }
    wt_wait_off();
    return answer;
}

void dm_item_select_set(dm_dialog_ref dialog, int16_t item, int16_t start, int16_t end)
{
    // Selecting a range means giving the field the keyboard; static texts take none.
    ve_view_class* view = dialog ? dialog->child_find_f(item) : nullptr;
    // The keyboard is moved first; if the view refuses it, no selection is made.
    if (!view || !view->keyboard_focus_set_f()) return;
    auto* field = dynamic_cast<tev_text_edit_view*>(view);
    if (field && field->text_edit_hndl_get_f()) te_text_edit_selection_set(field->text_edit_hndl_get_f(), start, end);
}

void dm_item_show(dm_dialog_ref dialog, int16_t item)
{
    if (dialog) dialog->item_show(item);
}

void dm_item_hide(dm_dialog_ref dialog, int16_t item)
{
    if (dialog) dialog->item_hide(item);
}

void dm_item_group_show(dm_dialog_ref dialog, int16_t first, int16_t last)
{
    if (dialog) dialog->item_group_show(first, last);
}

void dm_item_group_hide(dm_dialog_ref dialog, int16_t first, int16_t last)
{
    if (dialog) dialog->item_group_hide(first, last);
}

bool dm_item_visable_get_f(dm_dialog_ref dialog, int16_t item)
{
    return dialog && dialog->item_is_visible_f(item);
}

dm_user_item_proc_type dm_user_item_proc_get_f(dm_dialog_ref dialog, int16_t item)
{
    if (!dialog || item < 1 || item > dm_dialog_item_count_get_f(dialog)) return nullptr;
    // The proc table is searched for user items alone; an item of another type gives null.
    if (dm_item_type(dialog, item) != kDmUserItem) return nullptr;
    return dialog->user_item_proc_get_f(item);
}

void dm_user_item_proc_set(dm_dialog_ref dialog, int16_t item, dm_user_item_proc_type procedure)
{
    if (!dialog || item < 1 || item > dm_dialog_item_count_get_f(dialog)) return;
    if (dm_item_type(dialog, item) != kDmUserItem) return;
    dialog->user_item_proc_set(item, procedure);
    gm_2d_rect_type r;
    // Marks the item's area for redrawing, so the new procedure is called from draw. The rectangle
    // comes from the list because a user item has no view.
    if (dialog->template_item_bounds_get_f(item, &r)) dialog->touch(&r);
}

// Adds formatted text to the end of what the item shows; it does not replace it.
void dm_dialog_item_printf(dm_dialog_ref dialog, int16_t item, const char* format, ...)
{
    const int16_t type = dm_item_type(dialog, item);
    if (!dialog || (type != DGT_ITEM_STATIC_TEXT && type != DGT_ITEM_EDIT_TEXT)) return;
    char added[1001];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 1000 characters and still terminated.
    std::vsnprintf(added, sizeof added, format, args);
    va_end(args);
    char text[kDmTextSize] = {};
    dm_item_str_get(dialog, item, text);
    std::string joined = std::string(text) + added;
    dialog->item_string_set_e(item, joined.data());
}

// Removes all items after the first n, from the window and from the item list in memory. An n at
// or above the item count changes nothing.
void dm_dialog_chop(dm_dialog_ref dialog, int16_t n)
{
    if (!dialog || n < 0) return;
    char** list = dialog->template_hndl_get_f();
    const int16_t count = dm_dialog_item_count_get_f(dialog);
    if (!list || n >= count) return;
    // Each removed item loses its user procedure and its view. The bounds are read before the view
    // is disposed, because the area must be redrawn once it is gone.
    for (int16_t item = count; item > n; --item) {
        dialog->user_item_proc_set(item, nullptr);
        if (ve_view_class* view = dialog->child_find_f(item)) {
            gm_2d_rect_type r;
            view->bounds_get(&r);
            view->dispose();
            dialog->touch(&r);
        }
    }
    // The list keeps the first n items: its count, then the bytes up to item n + 1.
    int32_t end = 2;
    // Item records have no fixed size: 14 bytes with the text length in the last, then the text,
    // padded to an even length. A text of 5 bytes makes a record of 14 + 5 + 1 = 20, so items must
    // be walked from the start at offset 2.
    for (int16_t item = 1; item <= n; ++item) {
        const uint8_t length = uint8_t((*list)[end + 13]);
        end += 14 + length + (length & 1);
    }
    // The list stores its count less one, so keeping 3 items writes 2 and keeping none writes -1.
    dm_write16(*list, int16_t(n - 1));
    mm_handle_size_set_e(list, end);
}

// Adds the items of another list below the existing ones and returns the number of the first new
// item, or -1 when nothing was added. The order is fixed: grow the list, copy, shift the copies,
// raise the count, then create the views.
int16_t dm_dialog_append_f(dm_dialog_ref dialog, int16_t ditl_id)
{
    if (!dialog) return -1;
    char** list = dialog->template_hndl_get_f();
    char** added = dgt_dialog_template_load_f(ditl_id);
    if (!list || !added) {
        if (added) dgt_dialog_template_unload_f(added);
        return -1;
    }
    const int16_t count = dm_dialog_item_count_get_f(dialog);
    const int16_t more = dgt_dialog_template_item_count_get_f(added);
    // The lowest stored bottom edge of the existing items: the new ones go below it.
    int32_t end = 2, below = 0;
    for (int16_t item = 1; item <= count; ++item) {
        const int16_t bottom = dm_read16(*list + end + 8);
        // Bottoms beyond kDmHiddenEdge belong to items moved out of sight and would push the new
        // ones out of the window.
        if (bottom > below && bottom <= kDmHiddenEdge) below = bottom;
        const uint8_t length = uint8_t((*list)[end + 13]);
        end += 14 + length + (length & 1);
    }
    const int32_t size = mm_handle_size_get_f(added) - 2;
    // The 2-byte count of the added list is left out of `size`. Growing comes before any copying,
    // so a failure leaves the existing items as they were.
    if (more <= 0 || size <= 0 || mm_handle_size_set_e(list, end + size)) {
        dgt_dialog_template_unload_f(added);
        return -1;
    }
    // `list` is dereferenced again here because resizing a handle may move its block.
    std::memcpy(*list + end, *added + 2, size_t(size));
    dgt_dialog_template_unload_f(added);
    int32_t at = end;
    for (int16_t i = 0; i < more; ++i) {
        // Offsets 4 and 8 in the record are top and bottom; left and right stay. With `below` at
        // 120, an item from 10 to 30 lands at 130 to 150.
        for (int k : {4, 8})  // top and bottom
            dm_write16(*list + at + k, int16_t(dm_read16(*list + at + k) + below));
        const uint8_t length = uint8_t((*list)[at + 13]);
        at += 14 + length + (length & 1);
    }
    dm_write16(*list, int16_t(count + more - 1));
    // Runs after the new count is stored, since creating an item looks it up in the list by its
    // number.
    for (int16_t item = int16_t(count + 1); item <= count + more; ++item) dialog->item_create_f(item);
    dialog->touch(nullptr);
    return int16_t(count + 1);
}

void dm_dialog_size_to_fit(dm_dialog_ref dialog)
{
    if (!dialog) return;
    gm_2d_rect_type u;
    dm_dialog_items_rect_get(dialog, 1, dm_dialog_item_count_get_f(dialog), &u);
    // The rectangle is still inverted when no item counted, and the window then keeps its size.
    if (u.right < u.left) return;
    // Leaves 10 pixels to the right of and below the items: edges at 290 and 150 give a window of
    // 300 by 160, with the band from 135 to 160 redrawn.
    const int16_t width = int16_t(u.right + 10), height = int16_t(u.bottom + 10);
    dialog->size_set(width, height);
    gm_2d_rect_type band = {int16_t(height - 25), 0, height, width};
    dialog->touch(&band);
}

int16_t dm_dialog_item_count_get_f(dm_dialog_ref dialog)
{
    return dialog ? dgt_dialog_template_item_count_get_f(dialog->template_hndl_get_f()) : int16_t(0);
}

// Combines the rectangles of the items in the range that are in sight. The start value is
// inverted, so the first item replaces all four edges; if none counts it stays inverted, which
// callers can detect by right being less than left.
void dm_dialog_items_rect_get(dm_dialog_ref dialog, int16_t first, int16_t last, gm_2d_rect_type* rect)
{
    *rect = gm_2d_rect_type{32000, 32000, -32000, -32000};
    if (!dialog) return;
    for (int16_t item = first; item <= last; ++item) {
        // The item's own rectangle from the list: a user item has no view, and a default
        // button's view also holds its ring.
        gm_2d_rect_type r;
        if (!dialog->template_item_bounds_get_f(item, &r)) continue;
        if (ve_view_class* view = dialog->child_find_f(item)) {
            if (!view->visable_get_f()) continue;
            gm_2d_rect_type shown;
            view->bounds_get(&shown);
            // An item can be visible by its flag and yet be moved away, so the view's present
            // place is tested as well as the list's rectangle.
            if (shown.right > kDmHiddenEdge || shown.bottom > kDmHiddenEdge) continue;
        }
        if (r.right > kDmHiddenEdge || r.bottom > kDmHiddenEdge) continue;
        if (dm_item_type(dialog, item) == DGT_ITEM_EDIT_TEXT) {
            // Edit texts count 2 pixels larger on each side, so 20 to 36 becomes 18 to 38.
            r.top = int16_t(r.top - 2);
            r.left = int16_t(r.left - 2);
            r.bottom = int16_t(r.bottom + 2);
            r.right = int16_t(r.right + 2);
        }
        if (r.top < rect->top) rect->top = r.top;
        if (r.left < rect->left) rect->left = r.left;
        if (r.bottom > rect->bottom) rect->bottom = r.bottom;
        if (r.right > rect->right) rect->right = r.right;
    }
}

void dm_item_group_border_rect_get(dm_dialog_ref dialog, int16_t first, int16_t last, gm_2d_rect_type* rect)
{
    dm_dialog_items_rect_get(dialog, first, last, rect);
    // The border lies 8 pixels outside the items at the top and left and 6 at the bottom and
    // right: items from 50 to 100 give 42 to 106.
    rect->top = int16_t(rect->top - 6 - 2);
    rect->left = int16_t(rect->left - 6 - 2);
    rect->bottom = int16_t(rect->bottom + 6);
    rect->right = int16_t(rect->right + 6);
}

void dm_set_dialog_port(dm_dialog_ref dialog)
{
    // The port stays set afterwards; callers that draw for a moment must save the old one and put
    // it back.
    if (dialog && dialog->window_id_get_f() > 0) pl::set_port(pl::window_port(dialog->window_id_get_f()));
}

void dm_item_touch(dm_dialog_ref dialog, int16_t item)
{
    ve_view_class* view = dialog ? dialog->child_find_f(item) : nullptr;
    if (!view) return;
    gm_2d_rect_type r;
    view->bounds_get(&r);
    // Marks one pixel less on each side, so the outermost edge of the view is not redrawn.
    r.top = int16_t(r.top + 1);
    r.left = int16_t(r.left + 1);
    r.bottom = int16_t(r.bottom - 1);
    r.right = int16_t(r.right - 1);
    dialog->touch(&r);
}

void dm_dialog_default_item_outline(dm_dialog_ref dialog, int16_t item)
{
    ve_view_class* view = dialog ? dialog->child_find_f(item) : nullptr;
    if (!view) return;
    gm_2d_rect_type r;
    view->bounds_get(&r);
    pl::Port* saved = pl::current_port();
    dm_set_dialog_port(dialog);
    pl::pen_size_set(3, 3);
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    // The frame starts 4 pixels outside the view and the pen is 3 thick, drawing inwards, so a gap
    // of 1 pixel remains between ring and item.
    pl::frame_rect(pl::Rect{int16_t(r.top - 4), int16_t(r.left - 4), int16_t(r.bottom + 4), int16_t(r.right + 4)});
    // The pen size and then the port are put back, so later drawing does not inherit the thick
    // pen.
    pl::pen_size_set(1, 1);
    pl::set_port(saved);
}

// ---------------------------------------------------------------------------------
// Item groups and pop-ups drawn in a dialog

namespace {

// The dialog's window as the drawing target, its whole content as the clip.
class dm_dialog_port_guard {
public:
    // Pushes the window first and the clip second; the destructor pops them in reverse. Held as a
    // local, it restores both on each way out of the drawing function.
    explicit dm_dialog_port_guard(dm_dialog_ref dialog)
    {
        wm_current_window_push_set(dialog->window_id_get_f());
        gm_2d_rect_type all = {-32000, -32000, 32000, 32000};
        gm_clip_push_set(&all);
    }
    ~dm_dialog_port_guard()
    {
        gm_clip_pop();
        wm_current_window_pop();
    }
};

// The union of the items' rectangles, hidden ones counted, grown to the group border.
gm_2d_rect_type dm_group_border(dm_dialog_ref dialog, int16_t first, int16_t last)
{
    // Uses the bounds of the views, so items without a view are passed over. Counting hidden items
    // keeps the border in place while items of the group are shown and hidden.
    gm_2d_rect_type u = {32000, 32000, -32000, -32000};
    for (int16_t item = first; item <= last; ++item) {
        ve_view_class* view = dialog->child_find_f(item);
        if (!view) continue;
        gm_2d_rect_type r;
        view->bounds_get(&r);
        if (r.top < u.top) u.top = r.top;
        if (r.left < u.left) u.left = r.left;
        if (r.bottom > u.bottom) u.bottom = r.bottom;
        if (r.right > u.right) u.right = r.right;
    }
    return gm_2d_rect_type{int16_t(u.top - 8), int16_t(u.left - 8), int16_t(u.bottom + 6), int16_t(u.right + 6)};
}

// The widest item text of a menu plus room for the mark column and the margins.
int16_t dm_menu_width(int16_t menu)
{
    int16_t widest = 0;
    const int16_t count = int16_t(pl::menu_item_count(menu));
    for (int16_t i = 1; i <= count; ++i) {
        std::string text = pl::menu_item_text(menu, i);
        const int16_t w = gm_2d_str_measure_f(text.data());
        if (w > widest) widest = w;
    }
    return int16_t(widest + 24);
}

// The pop-up box of an item: one line of the dialog font high, the menu's width plus
// 16 wide, centred across the item's rectangle inset by 1.
gm_2d_rect_type dm_popup_box(dm_dialog_ref dialog, int16_t item, int16_t menu, gm_2d_rect_type* area)
{
    ve_view_class* view = dialog->child_find_f(item);
    gm_2d_rect_type r = {0, 0, 0, 0};
    if (view) view->bounds_get(&r);
    gm_2d_rect_inset(&r, 1, 1);
    *area = r;
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    // The extra 16 pixels hold the arrow. A widest text of 80 gives a menu width of 104 and a box
    // of 120; in an area 200 wide it moves right by 40. A box wider than the area gets a negative
    // shift and sticks out on both sides.
    const int16_t width = int16_t(dm_menu_width(menu) + 16);
    gm_2d_rect_type box = {r.top, r.left, int16_t(r.top + ascent + descent + leading), int16_t(r.left + width)};
    const int16_t shift = int16_t(((r.right - r.left) - width) / 2);
    box.left = int16_t(box.left + shift);
    box.right = int16_t(box.right + shift);
    return box;
}

} // namespace

void dm_item_group_border_draw(dm_dialog_ref dialog, int16_t first, int16_t last, const char* title)
{
    if (!dialog || dialog->window_id_get_f() <= 0) return;
    dm_dialog_port_guard port(dialog);
    gm_2d_rect_type border = dm_group_border(dialog, first, last);
    std::string t = title ? title : "";
    const int16_t title_width = gm_2d_str_measure_f(t.data());
    // Widens the border for a long title, leaving 4 pixels on either side of it. Only the right
    // edge moves.
    if (title_width > (border.right - border.left) - 8) border.right = int16_t(border.left + title_width + 8);
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    pl::frame_rect(pl::Rect{border.top, border.left, border.bottom, border.right});
    if (!t.empty()) {
        // A white line over the top edge opens a gap as wide as the title, and the title is then
        // drawn in it with its baseline 4 pixels below that edge.
        pl::fore_color_set(pl::Rgb16{65535, 65535, 65535});
        pl::move_to(int16_t(border.left + 4), border.top);
        pl::line_to(int16_t(border.left + 4 + title_width), border.top);
        pl::fore_color_set(pl::Rgb16{0, 0, 0});
        gm_2d_move_to(int16_t(border.left + 4), int16_t(border.top + 4));
        gm_2d_str_draw(t.data());
    }
}

void dm_item_group_border_draw_str_id(dm_dialog_ref dialog, int16_t first, int16_t last, int16_t list, int16_t index)
{
    char title[kDmTextSize] = {};
    st_indexed_str_get_f(list, index, title);
    dm_item_group_border_draw(dialog, first, last, title);
}

void dm_item_group_title_touch(dm_dialog_ref dialog, int16_t first, int16_t last)
{
    if (!dialog) return;
    const gm_2d_rect_type border = dm_group_border(dialog, first, last);
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    // Follows the title's baseline at border.top + 4. With ascent 12 and descent 3 the band runs
    // from 8 above the edge to 7 below it, and the negative inset then adds a pixel on each side.
    gm_2d_rect_type band = {int16_t(border.top + 4 - ascent), border.left, int16_t(border.top + descent + 4),
                            border.right};
    gm_2d_rect_inset(&band, -1, -1);
    dialog->touch(&band);
}

void dm_item_group_touch(dm_dialog_ref dialog, int16_t first, int16_t last)
{
    if (!dialog) return;
    gm_2d_rect_type border = dm_group_border(dialog, first, last);
    gm_2d_rect_inset(&border, -1, -1);
    dialog->touch(&border);
    // The title rises above the border's top edge, so the border's rectangle alone would miss part
    // of it.
    dm_item_group_title_touch(dialog, first, last);
}

void dm_dialog_popup_menu_draw(dm_dialog_ref dialog, int16_t item, int16_t menu, int16_t menu_item)
{
    if (!dialog || dialog->window_id_get_f() <= 0) return;
    dm_dialog_port_guard port(dialog);
    gm_2d_rect_type area;
    const gm_2d_rect_type box = dm_popup_box(dialog, item, menu, &area);
    // Undoes the inset of 1 made in dm_popup_box, so the item's full rectangle is erased before
    // the box is drawn.
    gm_2d_rect_type whole = area;
    gm_2d_rect_inset(&whole, -1, -1);
    pl::erase_rect(pl::Rect{whole.top, whole.left, whole.bottom, whole.right});
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    std::string text = pl::menu_item_text(menu, menu_item);
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    gm_2d_move_to(int16_t(box.left + 12), int16_t(box.top + ascent));
    gm_2d_str_draw(text.data());
    // A 16-pixel square at the right end of the box, in the room that dm_popup_box added to the
    // menu's width.
    gm_2d_rect_type arrow = {box.top, int16_t(box.right - 16), int16_t(box.top + 16), box.right};
    gm_small_icon_plot(DM_POPUP_ARROW_ICON, &arrow);
    pl::frame_rect(pl::Rect{int16_t(box.top - 1), int16_t(box.left - 1), int16_t(box.bottom + 1), int16_t(box.right + 1)});
    // The one-pixel shadow below and to the right.
    pl::move_to(int16_t(box.left + 2), int16_t(box.bottom + 1));
    pl::line_to(int16_t(box.right + 1), int16_t(box.bottom + 1));
    pl::move_to(int16_t(box.right + 1), int16_t(box.top + 2));
    pl::line_to(int16_t(box.right + 1), int16_t(box.bottom + 1));
}

int16_t dm_dialog_popup_menu_select(dm_dialog_ref dialog, int16_t item, int16_t menu, int16_t current)
{
    if (!dialog || dialog->window_id_get_f() <= 0) return 0;
    dm_dialog_port_guard port(dialog);
    gm_2d_rect_type area;
    const gm_2d_rect_type box = dm_popup_box(dialog, item, menu, &area);
    pl::erase_rect(pl::Rect{area.top, area.left, area.bottom, area.right});
    // The closed pop-up was just erased, so its area is marked for redrawing whether or not
    // something gets chosen.
    dialog->touch(&area);
    const int16_t chosen = mn_pop_up_menu_select(menu, box.left, box.top, current);
    wt_wait_off();
    // Marked again after a choice, because the item must now show another text. A result of 0
    // means nothing was chosen.
    if (chosen != 0) dialog->touch(&area);
    return chosen;
}

bool dm_interaction_with_user_allowed_f()
{
    return en_interaction_with_user_allowed_f();
}

bool dm_notify_user_f(const char* text)
{
    // A notification is for times when the program may not interact with the user; when it may, or
    // the system version is too low, false tells the caller that none was shown.
    if (en_interaction_with_user_allowed_f() || en_mac_system_version <= 0x0600) return false;
    char name[kDmTextSize] = {};
    st_string_get_f(name, RSC_TEXT_PROGRAM_NAME);
    std::string error;
    if (pl::present_notification(name, text ? text : "", &error)) return true;
    // A failure is written to the log and returned as false, with no error posted.
    em_log_printf("Notification not shown: %s\n", error.c_str());
    return false;
}

int16_t dm_alert_last_id_get_f()
{
    return g_dm_alert_last_id;
}

std::string dm_alert_last_text_get_f()
{
    return g_dm_alert_last_text;
}

void dm_alert_last_reset()
{
    g_dm_alert_last_id = 0;
    g_dm_alert_last_text.clear();
}

// Clears the state this manager shares between dialogs: the last alert, the confirm flag and the
// four parameter texts. Open dialogs are not affected.
void dm_test_reset()
{
    dm_alert_last_reset();
    g_dm_confirm_with_user = false;
    for (std::string& p : g_dm_parameters) p.clear();
}
