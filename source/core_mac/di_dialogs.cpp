// The application's dialogs and alerts over the dialog manager layer.
#include "di_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "di_dialogs_internal.h"
#include "dm_dialog_mgr.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "hk_hooks.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "pl_desktop.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "st_strings.h"
#include "vr_version.h"
#include "vw_view_window.h"
#include "wt_wait.h"

namespace {

// Item numbers shared by the dialogs that have OK and Cancel. run_until_closed also answers
// kCancel for a dialog that vanished, so callers need to test only for kOk before they write
// results.
constexpr int16_t kOk = 1;
constexpr int16_t kCancel = 2;
constexpr int16_t kUserLevelNormal = 2;
// A wait that runs out brings no event; the About loop then checks that its window still exists
// and waits again. At 60 ticks a second, 32000 ticks are about 533 seconds.
constexpr int32_t kAboutSleepTicks = 32000;

// A notification is up and not yet seen: further background errors add none.
bool g_notification_queued = false;
// Set only around the exit in di_quit_without_questions and read by hook_save_changes, which then
// answers 3 (don't save) without showing an alert.
bool g_quit_without_questions = false;

std::string number_text(int32_t value)
{
    // The longest value, -2147483648, takes 11 characters and the closing zero, so 16 is enough
    // for every int32_t.
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    return text;
}

// Both the confirmation switch and the permission to interact must be on. When either is off, the
// callers return a fixed answer instead of an alert: the delete question says yes, the two open
// questions say 3.
bool may_ask()
{
    return dm_confirm_with_user_get_f() && dm_interaction_with_user_allowed_f();
}

// The program's name as the notifications carry it, and the message, one per line.
bool notify(const char* message)
{
    char name[256];
    apl_name_get(name);
    // A null message gives the name followed by an empty line.
    std::string text = std::string(name) + "\r" + (message ? message : "");
    return dm_notify_user_f(text.c_str());
}

// A dialog's modal loop until OK or Cancel; other items go to `hit` first, which
// answers false to keep the dialog open.
template <typename Hit>
int16_t run_until_closed(dm_dialog_ref dialog, Hit hit)
{
    for (;;) {
        // Set to 0 before every pass, so a modal call that returns without reporting an item
        // counts as a closed dialog and not as a repeat of the last hit.
        int16_t item = 0;
        dm_modal_dialog(dialog, &item);
        if (item <= 0) return kCancel;  // the dialog went away
        if (hit(item)) return item;
    }
}

// The debug dialog: one item, then closed. 2 the debugger (a trap), 4 debugging off,
// 5 quit at once (reachable only at expert levels).
int16_t debug_dialog_run(const char* text)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_DEBUG);
    if (!dialog) return 0;
    // With null text, item 3 keeps what the dialog resource put there.
    if (text) {
        std::string shown = std::string(text) + "\r";
        dm_item_str_set(dialog, 3, shown.c_str());
    }
    int16_t item = 0;
    dm_modal_dialog(dialog, &item);
    // The dialog is disposed before the item is acted on, because ex_exit may not come back to do
    // it.
    dm_dialog_dispose(dialog);
    if (item == 4) en_debug = 0;
    if (item == 5) ex_exit(0);
    return item;
}

// The error stack taken aside and given back when this goes out of scope.
struct pending_errors {
    // The initialisers copy the count, action and object first, and the body copies the entries;
    // only then is the stack reset. Resetting any earlier would save the cleared values.
    pending_errors()
        : count(em_number_of_errors), action(em_error_action_number), object(em_error_action_object_str)
    {
        std::memcpy(stack, em_error_stack, sizeof stack);
        em_error_reset();
    }
    // Errors raised while the object lived are overwritten: the caller gets back exactly the stack
    // it had.
    ~pending_errors()
    {
        std::memcpy(em_error_stack, stack, sizeof stack);
        em_number_of_errors = count;
        em_error_action_number = action;
        st_str_copy_f(em_error_action_object_str, object.c_str(), int16_t(sizeof em_error_action_object_str));
    }
    // The whole array is kept, not just the first `count` entries, so it can be copied back as one
    // block.
    EM_ERROR_STACK_TYPE stack[EM_STACK_SIZE];
    int16_t count;
    int16_t action;
    std::string object;
};

void rgb_to_color(const pl::Rgb& rgb, gm_color_type* color)
{
    color->red = rgb.red;
    color->green = rgb.green;
    color->blue = rgb.blue;
    color->matte = 0;
}

} // namespace

// No size is passed on, so `out` must have room for the whole string; notify gives it 256 bytes.
void apl_name_get(char* out)
{
    st_string_get_f(out, RSC_TEXT_APPLICATION_NAME);
}

// ---------------------------------------------------------------------------------
// Alerts

int16_t di_save_changes_alert_do_f(const char* name, const char* kind, uint8_t quitting)
{
    // The name fills ^0 and the kind ^1, and they must be set before the alert that shows them.
    dm_parameter_text_set(name, kind, nullptr, nullptr);
    return dm_caution_alert_do_f(quitting ? DI_ALERT_SAVE_CHANGES_QUITTING : DI_ALERT_SAVE_CHANGES);
}

int16_t di_alert_error_message(const char* message)
{
    // In the background nobody can answer an alert, so the message goes out as a notification and
    // the call returns 1 at once. Each call posts its own: the queued flag is consulted only by
    // di_error_display_f.
    if (!en_active_get_f()) {
        notify(message);
        return 1;
    }
    dm_parameter_text_set(message, nullptr, nullptr, nullptr);
    dm_caution_alert_do_f(DI_ALERT_ERROR);
    return 1;
}

int16_t di_alert_error_message_indexed_string(int16_t list, int16_t index)
{
    char text[256];
    st_indexed_str_get_f(list, index, text);
    return di_alert_error_message(text);
}

bool di_dancer_delete_confirm_f(const char* name)
{
    // Without an alert the deletion goes ahead, so a script with confirmations off is not stopped
    // here.
    if (!may_ask()) return true;
    dm_parameter_text_set(name, nullptr, nullptr, nullptr);
    // Only button 2 deletes; every other answer keeps the dancer.
    return dm_caution_alert_do_f(DI_ALERT_DANCER_DELETE) == 2;
}

int16_t di_edit_body_open_dialog_do_f(int32_t count)
{
    if (!may_ask()) return 3;
    const std::string text = number_text(count);
    dm_parameter_text_set(text.c_str(), nullptr, nullptr, nullptr);
    return dm_alert_note_do_f(DI_ALERT_EDIT_BODY);
}

int16_t di_close_before_open_dialog_do_f(const char* name)
{
    if (!may_ask()) return 3;
    dm_parameter_text_set(name, nullptr, nullptr, nullptr);
    return dm_alert_note_do_f(DI_ALERT_CLOSE_BEFORE_OPEN);
}

bool di_continue_alert_do_f(const char* message)
{
    // This question does not go through may_ask, so it is put even when confirmations are off.
    // Only button 1 means go on.
    dm_parameter_text_set(message, nullptr, nullptr, nullptr);
    return dm_alert_note_do_f(DI_ALERT_CONTINUE) == 1;
}

int16_t di_skip_alert_do_f(const char*)
{
    return 0;
}

int16_t di_debug_alert(const char* message)
{
    if (!en_active_get_f()) {
        notify(message);
        return 1;
    }
    return debug_dialog_run(message);
}

int16_t di_error_display_f()
{
    // Every level but 2 takes this branch, and it shows the debug dialog even when the stack holds
    // no error.
    if (en_user_level != kUserLevelNormal) {
        // Expert levels: every entry counts as reported, and the debug dialog shows the first.
        char message[256] = "";
        // The message is read and the entries are marked before `kept` is made, since its
        // constructor resets the stack. The marks are part of what it copies, so they are still
        // there when the stack is given back.
        em_error_message_get(message, sizeof message);
        for (int16_t i = 0; i < em_number_of_errors; ++i) em_error_stack[i].seen = 1;
        const pending_errors kept;
        return debug_dialog_run(message);
    }
    // The first entry decides for the whole stack: if it is not meant for the user, nothing is
    // shown and the answer is 1, as for an empty stack.
    if (em_number_of_errors <= 0 || !em_error_stack[0].show_user) return 1;
    char message[256] = "";
    em_error_message_get(message, sizeof message);
    // Being in front ends the background spell, so the next error in the background may notify
    // again.
    if (en_active_get_f()) g_notification_queued = false;
    // An alert needs someone to answer it: in front, and allowed to ask.
    if (en_active_get_f() && en_interaction_with_user_allowed_f()) {
        // The alert runs the event loop, which shows pending errors after each pass: the
        // stack is put aside while it is up and given back as the caller left it.
        const pending_errors kept;
        int16_t button = 0;
        // Action and object come from `kept` because the globals have just been reset. Action 0
        // means that none was recorded, and the plain alert with only the message is used;
        // otherwise ^0 is the message, ^1 the action and ^2 the object.
        if (kept.action != 0) {
            char action[256] = "";
            st_indexed_str_get_f(DI_LIST_ERROR_ACTIONS, kept.action, action);
            dm_parameter_text_set(message, action, kept.object.c_str(), nullptr);
            button = dm_caution_alert_do_f(DI_ALERT_ERROR_DETAIL);
        } else {
            dm_parameter_text_set(message, nullptr, nullptr, nullptr);
            button = dm_caution_alert_do_f(DI_ALERT_ERROR);
        }
        return button;
    }
    // The flag takes the result of notify, so a notification that could not be posted leaves it
    // false and the next error tries again.
    if (!g_notification_queued) g_notification_queued = notify(message);
    return 1;
}

void di_notification_seen()
{
    g_notification_queued = false;
}

// ---------------------------------------------------------------------------------
// Dialogs

void di_about_dialog()
{
    VR_VERSION_TYPE_STRUCT version{};
    char version_text[256] = "";
    vr_version_get_f(&version);
    vr_version_string_get_f(&version, version_text, sizeof version_text);
    // Errors left by reading the version are dropped here, so they do not surface while the box is
    // up.
    em_error_reset();
    dm_parameter_text_set(version_text, nullptr, nullptr, nullptr);
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_ABOUT);
    if (!dialog) {
        // A missing About box is no error of the user's.
        em_error_reset();
        return;
    }
    // The index is taken while the dialog surely exists. The wait loop looks the window up by it,
    // as the pointer may be stale by then.
    const int32_t index = dialog->id_get_f();
    dialog->show();
    vw_view_window_select(index);
    vw_view_window_draw(index, 1);
    wt_wait_off();
    // The version in small grey type, on the baseline of the bottom-left corner of item 1.
    gm_2d_rect_type item{};
    // Without a child 1 the rectangle stays all zero and the version is drawn from the point 0, 0.
    if (ve_view_class* first = dialog->child_find_f(1)) first->bounds_get(&item);
    // The drawing calls below work on the current port, so the dialog's must be made current
    // first.
    dm_set_dialog_port(dialog);
    const int16_t size = gm_text_size_get_f();
    gm_text_size_set(12);
    // 43690 is two thirds of the full component value 65535, a light grey.
    gm_color_type grey{43690, 43690, 43690, 0};
    gm_color_rgb_foreground_set(&grey);
    gm_2d_move_to(item.left, item.bottom);
    gm_2d_str_draw(version_text);
    // The port keeps its settings after the drawing, so colour 1 and the earlier text size are put
    // back.
    gm_color_foreground_set(1);
    gm_text_size_set(size);
    pl::Event event;
    // A mouse press, a key press or a repeating key ends the box; other events are masked out.
    while (!pl::wait_next_event(pl::mask_mouse_down | pl::mask_key_down | pl::mask_auto_key, &event,
                                kAboutSleepTicks, nullptr)) {
        // The window was closed by other means during the wait. Its dialog is gone with it, so it
        // must not be disposed again.
        if (!vw_view_window_obj_get_f(index)) return;
    }
    dm_dialog_dispose(dialog);
}

bool di_long_get_f(int32_t* value, int32_t initial, int32_t minimum, int32_t maximum, const char* prompt, int16_t list,
                   int16_t index)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_LONG);
    if (!dialog) return false;
    dm_item_str_set(dialog, 4, prompt ? prompt : "");
    dm_item_long_set(dialog, 3, initial);
    // The selection from 0 to 32000 covers the whole text, so typing replaces the initial value.
    dm_item_select_set(dialog, 3, 0, 32000);
    int32_t read = initial;
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) {
        // Cancel closes without looking at the field, so an invalid number cannot hold the user in
        // the dialog.
        if (item == kCancel) return true;
        if (item != kOk) return false;
        // OK closes only when the number passes. With a range of 1 to 100, typing 200 gives an
        // answer other than 1 and the loop goes on; `list` and `index` name the field for the
        // message.
        return dm_item_valid_long_get_f(dialog, 3, &read, initial, minimum, maximum, list, index) == 1;
    });
    dm_dialog_dispose(dialog);
    if (closed != kOk) return false;
    *value = read;
    return true;
}

bool di_dancer_name_get_f(char* name, int16_t name_max, char* short_text, int16_t short_max)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_NAME);
    if (!dialog) return false;
    dm_item_str_set(dialog, 3, name);
    // A short_max of 0 means that the caller wants no short text: items 5 to 7 are hidden, and
    // short_text is neither read nor written.
    if (short_max == 0)
        dm_item_group_hide(dialog, 5, 7);
    else
        dm_item_str_set(dialog, 6, short_text);
    dm_item_select_set(dialog, 3, 0, 32000);
    const int16_t closed = run_until_closed(dialog, [](int16_t item) { return item == kOk || item == kCancel; });
    // The fields are read before the dialog is disposed. Each text goes through a local buffer and
    // is copied with the caller's own size as the limit.
    if (closed == kOk) {
        char text[256] = "";
        dm_item_str_get(dialog, 3, text);
        st_str_copy_f(name, text, name_max);
        if (short_max > 0) {
            dm_item_str_get(dialog, 6, text);
            st_str_copy_f(short_text, text, short_max);
        }
    }
    dm_dialog_dispose(dialog);
    return closed == kOk;
}

// ---- the height dialog: the height in display units and as a percentage ----

di_height_dialog_state::di_height_dialog_state(dm_dialog_ref dialog, float height, float default_height,
                                               double units, uint8_t percent_only)
    : dialog_(dialog), default_height_(default_height), units_(units), accepted_(float(height * units))
{
    const double shown = double(height) * units;
    // The units cancel out, so the percentage depends only on the two heights: 1.8 against a
    // default of 1.5 shows 120. The default height must not be zero.
    dm_item_long_set(dialog_, 6, int32_t(std::lround(shown / (double(default_height) * units) * 100.0)));
    if (percent_only) {
        dm_item_group_hide(dialog_, 3, 5);
        dm_item_select_set(dialog_, 6, 0, 32000);
    } else {
        dm_item_float_set(dialog_, 3, float(shown), 2);
        dm_item_select_set(dialog_, 3, 0, 32000);
    }
}

// Keeps the two fields in step while the user types. With a default of 1.8 and 100 units, 90 in
// item 3 gives 90 / 100 / 1.8 * 100 = 50 percent, and 50 in item 6 gives 90.00 back. Text that
// does not read as a number leaves the other field alone.
void di_height_dialog_state::typed(int16_t item)
{
    if (item == 3) {
        float value = 0;
        if (dm_item_float_get_f(dialog_, 3, &value) == 1)
            dm_item_long_set(dialog_, 6,
                             int32_t(std::lround(double(value) / units_ / double(default_height_) * 100.0)));
    } else if (item == 6) {
        float percent = 0;
        if (dm_item_float_get_f(dialog_, 6, &percent) == 1)
            dm_item_float_set(dialog_, 3, float(double(percent) / 100.0 * double(default_height_) * units_), 2);
    }
}

bool di_height_dialog_state::ok_f()
{
    float value = 0;
    // The limits are 0.001 and 1000 in the caller's own measure, scaled to display units: with 100
    // units the field takes 0.1 to 100000.
    const float minimum = float(units_ * 0.001), maximum = float(units_ * 1000.0);
    if (dm_item_valid_float_get_f(dialog_, 3, &value, accepted_, minimum, maximum, DI_LIST_HEIGHT_FIELD, 0) != 1) {
        // The field went back to the last accepted height; the percentage follows it.
        typed(3);
        return false;
    }
    // Changes only after a valid entry, so it is always a height that the field may fall back to.
    accepted_ = value;
    return true;
}

bool di_dancer_height_get_f(float height, float* result, float default_height, double units, const char* units_name,
                            uint8_t percent_only)
{
    dm_parameter_text_set(units_name, nullptr, nullptr, nullptr);
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_HEIGHT);
    if (!dialog) return false;
    di_height_dialog_state state(dialog, height, default_height, units, percent_only);
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) {
        if (item == kCancel) return true;
        if (item == kOk) return state.ok_f();
        state.typed(item);
        return false;
    });
    dm_dialog_dispose(dialog);
    // The accepted height is in display units, so it is divided by `units` on the way out: 90 with
    // 100 units gives 0.9.
    if (closed != kOk) return false;
    *result = float(double(state.accepted_get_f()) / units);
    return true;
}

// ---- the frame-rate dialog: rate, frames per second and duration, linked ----

di_frame_rate_dialog_state::di_frame_rate_dialog_state(dm_dialog_ref dialog, int32_t rate, int32_t frames)
    : dialog_(dialog), rate_(rate > 0 ? rate : 1), frames_(frames)
{
    // rate_ is at least 1 here, since the initialiser turned zero and negative rates into 1;
    // fields_write divides by it.
    fields_write();
    dm_item_select_set(dialog_, 3, 0, 32000);
}

// rate_ counts frames per minute and is the only value stored; the other two fields are worked out
// from it. A rate of 1440 with 240 frames shows 24.00 frames per second and 240 * 60 / 1440 =
// 10.00 seconds.
void di_frame_rate_dialog_state::fields_write()
{
    dm_item_long_set(dialog_, 3, rate_);
    dm_item_float_set(dialog_, 6, float(double(rate_) / 60.0), 2);
    double seconds = double(frames_) * 60.0 / double(rate_);
    // A dance without frames would show a duration of 0, so 1 is shown in its place.
    if (seconds == 0) seconds = 1;
    dm_item_float_set(dialog_, 8, float(seconds), 2);
}

// Reads one field, turns it back into a rate and rewrites all three. On a failed check rate_ stays
// as it was and the answer is false; items that are not fields pass unchecked.
bool di_frame_rate_dialog_state::field_validate(int16_t item)
{
    if (item == 3) {
        int32_t value = 0;
        if (dm_item_valid_long_get_f(dialog_, 3, &value, rate_, 1, 10000, DI_LIST_FIELD_NAMES, 5) != 1) return false;
        rate_ = value;
    } else if (item == 6) {
        float fps = 0;
        // The limits are 1 / 60 and 10000 / 60, the same range as the rate field expressed in
        // frames per second.
        if (dm_item_valid_float_get_f(dialog_, 6, &fps, float(double(rate_) / 60.0), 0.016666668f, 166.66667f,
                                      DI_LIST_FIELD_NAMES, 5) != 1)
            return false;
        // The conversion cuts off the fraction: 23.99 frames per second is 1439.4 a minute and
        // becomes 1439, and the rewritten fields then show what that rate gives.
        rate_ = int32_t(double(fps) * 60.0);
    } else if (item == 8) {
        float seconds = 0;
        const double current = double(frames_) * 60.0 / double(rate_);
        // The longest duration, frames * 60 seconds, is the one that belongs to a rate of 1.
        if (dm_item_valid_float_get_f(dialog_, 8, &seconds, float(current), 0.1f, float(frames_) * 60.0f,
                                      DI_LIST_FIELD_NAMES, 5) != 1)
            return false;
        rate_ = int32_t(double(frames_) * 60.0 / double(seconds));
    } else {
        return true;
    }
    // Cutting off the fraction could end at 0, and the next line divides by the rate.
    if (rate_ < 1) rate_ = 1;
    fields_write();
    return true;
}

bool di_frame_rate_dialog_state::hit(int16_t item)
{
    // Leaving a field checks it; previous_ is the field typed in last.
    if (item != previous_) valid_ = field_validate(previous_);
    // Only the three fields are remembered. A button leaves previous_ alone, so a later OK checks
    // the same field again. Item 9 comes after the check above and so stores the rate just typed,
    // or the last valid one if the check failed.
    if (item == 3 || item == 6 || item == 8) {
        previous_ = item;
    } else if (item == 9) {
        // The current rate becomes the default of new dances.
        pf_preferences_data_set_f(PF_DEFAULT_FRAME_RATE_VARIABLE, &rate_, int32_t(sizeof rate_));
    }
    // OK closes only if the field typed in last passed its check.
    if (item == kOk) return valid_;
    return item == kCancel;
}

bool di_dance_frame_rate_get_f(int32_t rate, int32_t* result, int32_t frames)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_FRAME_RATE);
    if (!dialog) return false;
    di_frame_rate_dialog_state state(dialog, rate, frames);
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) { return state.hit(item); });
    dm_dialog_dispose(dialog);
    if (closed != kOk) return false;
    *result = state.rate_get_f();
    return true;
}

bool di_menu_kind_dialog_f(uint8_t* first, uint8_t* second, uint8_t* option)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_MENU_KIND);
    if (!dialog) return false;
    // Items 3 and 4 are a radio pair, opened with 3 on. Item 5 is not set here and starts as the
    // resource has it.
    dm_item_value_set(dialog, 3, 1);
    dm_item_value_set(dialog, 4, 0);
    char title[256] = "";
    dialog->title_get(title);
    dm_item_group_border_draw(dialog, 3, 5, title);
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) {
        // The check box (item 5) turns itself over when clicked.
        if (item == 3 || item == 4) {
            // Both buttons are written on each click, so exactly one of them is on.
            dm_item_value_set(dialog, 3, item == 3);
            dm_item_value_set(dialog, 4, item == 4);
        }
        return item == kOk || item == kCancel;
    });
    if (closed == kOk) {
        *first = uint8_t(dm_item_value_get_f(dialog, 3));
        *second = uint8_t(dm_item_value_get_f(dialog, 4));
        *option = uint8_t(dm_item_value_get_f(dialog, 5));
    }
    dm_dialog_dispose(dialog);
    return closed == kOk;
}

bool di_close_all_dialog_f(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, uint8_t* e)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_CLOSE_ALL);
    if (!dialog) return false;
    // The three radio buttons are not neighbours: items 4 to 6 between them are check boxes.
    const int16_t radios[] = {3, 7, 8};
    for (int16_t r : radios) dm_item_value_set(dialog, r, r == 8);
    char title[256] = "";
    dialog->title_get(title);
    dm_item_group_border_draw(dialog, 3, 9, title);
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) {
        if (item == 3 || item == 7 || item == 8) {
            for (int16_t r : radios) dm_item_value_set(dialog, r, r == item);
        } else if (item >= 4 && item <= 6) {
            // These boxes are turned over here by hand, unlike item 5 of the menu kind dialog.
            dm_item_value_set(dialog, item, !dm_item_value_get_f(dialog, item));
        }
        return item == kOk || item == kCancel;
    });
    // The answers do not follow the item order: `a` is item 8 and `b` is item 3. The boxes 4 to 6
    // are reported whichever radio button is on.
    if (closed == kOk) {
        *a = uint8_t(dm_item_value_get_f(dialog, 8));
        *b = uint8_t(dm_item_value_get_f(dialog, 3));
        *c = uint8_t(dm_item_value_get_f(dialog, 4));
        *d = uint8_t(dm_item_value_get_f(dialog, 5));
        *e = uint8_t(dm_item_value_get_f(dialog, 6));
    }
    dm_dialog_dispose(dialog);
    return closed == kOk;
}

// ---- the pop-ups of dialogs 612 and 616 ----
// A pop-up item is a button whose title is the menu item it stands on; clicking it pops
// the menu up from the button.

namespace {

// The choices of the open dialog's pop-ups, set again at each opening.
int16_t g_palette_menu = 0;
// Menu items count from 1, so the first one stands chosen until the user picks another.
int16_t g_palette_menu_item = 1;

void popup_title_show(dm_dialog_ref dialog, int16_t item, int16_t menu, int16_t choice)
{
    char text[256] = "";
    mn_item_string_get(menu, choice, text);
    dm_item_str_set(dialog, item, text);
}

} // namespace

// Must run before the first hit, which takes the menu number and the current choice from the
// values set here.
void di_palette_menu_remove_open(dm_dialog_ref dialog, int16_t menu)
{
    g_palette_menu = menu;
    g_palette_menu_item = 1;
    popup_title_show(dialog, 3, g_palette_menu, g_palette_menu_item);
}

// Every item but the pop-up answers true and so closes the dialog, with that item as its result.
bool di_palette_menu_remove_hit(dm_dialog_ref dialog, int16_t item)
{
    if (item != 3) return true;
    const int16_t chosen = dm_dialog_popup_menu_select(dialog, 3, g_palette_menu, g_palette_menu_item);
    // A menu let go without a choice gives no positive number; the earlier choice and title then
    // stay.
    if (chosen > 0) {
        g_palette_menu_item = chosen;
        popup_title_show(dialog, 3, g_palette_menu, g_palette_menu_item);
    }
    return false;
}

int16_t di_palette_menu_remove_choice_get_f()
{
    return g_palette_menu_item;
}

int16_t di_palette_menu_remove_dialog_f(int16_t menu, int16_t* item)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_PALETTE_MENU_REMOVE);
    if (!dialog) return kCancel;
    di_palette_menu_remove_open(dialog, menu);
    const int16_t closed =
        run_until_closed(dialog, [&](int16_t hit) { return di_palette_menu_remove_hit(dialog, hit); });
    // The choice is written after Cancel too, so the caller must look at the returned item before
    // using it. With no dialog, *item is not touched.
    dm_dialog_dispose(dialog);
    *item = g_palette_menu_item;
    return closed;
}

// Modes count from 0 and menu items from 1, so each choice is its mode plus 1: mode 1, moved by an
// offset, is menu item 2.
di_paste_special_dialog_state::di_paste_special_dialog_state(dm_dialog_ref dialog, const uint8_t flags[5],
                                                             int16_t location_mode, int16_t altitude_mode,
                                                             float location_value, float altitude_value,
                                                             float minimum, float maximum)
    : dialog_(dialog), location_choice_(int16_t(location_mode + 1)), altitude_choice_(int16_t(altitude_mode + 1)),
      location_value_(location_value), altitude_value_(altitude_value), minimum_(minimum), maximum_(maximum)
{
    // The placement menu is in no menu bar: loaded on first use.
    if (!pl::menu_exists(DI_MENU_PASTE_PLACEMENT)) mn_menu_load(DI_MENU_PASTE_PLACEMENT);
    // The flags fill items 4 to 8 in order, so flags[1], the floor locations, is item 5 and
    // flags[2], the heights, is item 6.
    for (int16_t i = 0; i < 5; ++i) dm_item_value_set(dialog_, int16_t(4 + i), flags[i] ? 1 : 0);
    dm_item_float_set(dialog_, 11, location_value_, 3);
    dm_item_float_set(dialog_, 14, altitude_value_, 3);
    char title[256] = "";
    dialog_->title_get(title);
    dm_item_group_border_draw(dialog_, 3, 8, title);
    // Comes last because it reads the check boxes and choices set above to decide what is shown.
    items_update();
}

// Brings everything that depends on the check boxes and choices up to date, so it must run after
// each change to them: the box for all channels, the OK button, the pop-up titles and the visible
// items.
void di_paste_special_dialog_state::items_update()
{
    bool all = true, any = false;
    for (int16_t item = 4; item <= 8; ++item) {
        const bool on = dm_item_value_get_f(dialog_, item) != 0;
        all = all && on;
        any = any || on;
    }
    dm_item_value_set(dialog_, 3, all ? 1 : 0);
    dm_item_control_enable_change(dialog_, kOk, any);
    popup_title_show(dialog_, 10, DI_MENU_PASTE_PLACEMENT, location_choice_);
    popup_title_show(dialog_, 13, DI_MENU_PASTE_PLACEMENT, altitude_choice_);
    // A channel's placement is shown only while the channel is pasted, its offset only
    // while the placement moves it.
    struct group {
        int16_t channel, first, field, choice;
    };
    // Each row holds the channel's box, the first item of its group, the offset field and the
    // choice. Box 5 governs items 9 and 10, and field 11 if its choice is 2; box 6 does the same
    // for 12, 13 and 14.
    const group groups[] = {{5, 9, 11, location_choice_}, {6, 12, 14, altitude_choice_}};
    for (const group& g : groups) {
        const bool channel = dm_item_value_get_f(dialog_, g.channel) != 0;
        for (int16_t item = g.first; item < g.field; ++item) {
            if (channel) dm_item_show(dialog_, item);
            else dm_item_hide(dialog_, item);
        }
        if (channel && g.choice == 2) dm_item_show(dialog_, g.field);
        else dm_item_hide(dialog_, g.field);
    }
}

void di_paste_special_dialog_state::popup_chosen(int16_t item, int16_t choice)
{
    // Nothing was picked from the menu, so the placement and the display stay as they are.
    if (choice <= 0) return;
    if (item == 10) location_choice_ = choice;
    if (item == 13) altitude_choice_ = choice;
    items_update();
}

bool di_paste_special_dialog_state::offsets_validate_f()
{
    // A hidden offset keeps the value it was given: the user can neither see nor mend it.
    if (dm_item_value_get_f(dialog_, 5) && location_choice_ == 2) {
        float value = 0;
        if (dm_item_valid_float_get_f(dialog_, 11, &value, location_value_, minimum_, maximum_, DI_LIST_PASTE_FIELDS,
                                      1) != 1)
            return false;
        location_value_ = value;
    }
    // The location offset may already be stored when this check fails. The caller sees neither
    // value until the dialog closes with OK.
    if (dm_item_value_get_f(dialog_, 6) && altitude_choice_ == 2) {
        float value = 0;
        if (dm_item_valid_float_get_f(dialog_, 14, &value, altitude_value_, minimum_, maximum_, DI_LIST_PASTE_FIELDS,
                                      1) != 1)
            return false;
        altitude_value_ = value;
    }
    return true;
}

bool di_paste_special_dialog_state::hit(int16_t item)
{
    if (item == kCancel) return true;
    if (item == kOk) {
        // OK is disabled with no channel on; a key press may still report it.
        bool any = false;
        for (int16_t box = 4; box <= 8; ++box) any = any || dm_item_value_get_f(dialog_, box) != 0;
        return any && offsets_validate_f();
    }
    if (item == 3) {
        // The box only turns channels on: clicking it with all five on leaves them on, and
        // items_update sets the box itself again.
        for (int16_t box = 4; box <= 8; ++box) dm_item_value_set(dialog_, box, 1);
    } else if (item >= 4 && item <= 8) {
        dm_item_value_set(dialog_, item, !dm_item_value_get_f(dialog_, item));
    } else if (item == 10 || item == 13) {
        const int16_t current = item == 10 ? location_choice_ : altitude_choice_;
        // popup_chosen updates the items itself when something was picked, hence the return
        // without the call at the end.
        popup_chosen(item, dm_dialog_popup_menu_select(dialog_, item, DI_MENU_PASTE_PLACEMENT, current));
        return false;
    } else {
        return false;
    }
    items_update();
    return false;
}

bool di_paste_special_dialog_f(uint8_t* flag1, uint8_t* flag2, uint8_t* flag3, uint8_t* flag4, uint8_t* flag5,
                               int16_t* location_mode, int16_t* altitude_mode, int16_t* location_mode_2,
                               float* location_value, float* altitude_value, float* location_value_2, float minimum,
                               float maximum)
{
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DI_DIALOG_PASTE_SPECIAL);
    if (!dialog) return false;
    // The caller's flags are copied for the constructor and stay unchanged unless OK is chosen.
    const uint8_t flags[5] = {*flag1, *flag2, *flag3, *flag4, *flag5};
    di_paste_special_dialog_state state(dialog, flags, *location_mode, *altitude_mode, *location_value,
                                        *altitude_value, minimum, maximum);
    const int16_t closed = run_until_closed(dialog, [&](int16_t item) { return state.hit(item); });
    if (closed == kOk) {
        uint8_t* out[5] = {flag1, flag2, flag3, flag4, flag5};
        // The flags live only in the controls, so they are read before the dialog is disposed. The
        // choices go back to modes by subtracting 1, and the second location mode and value are
        // copies of the first.
        for (int16_t i = 0; i < 5; ++i) *out[i] = uint8_t(dm_item_value_get_f(dialog, int16_t(4 + i)) != 0);
        *altitude_mode = int16_t(state.altitude_choice_get_f() - 1);
        *location_mode = int16_t(state.location_choice_get_f() - 1);
        *location_mode_2 = *location_mode;
        *location_value = state.location_value_get_f();
        *location_value_2 = *location_value;
        *altitude_value = state.altitude_value_get_f();
    }
    dm_dialog_dispose(dialog);
    return closed == kOk;
}

bool di_dialog_color_get_f(gm_color_type* result, const gm_color_type* initial, const char* prompt)
{
    wt_wait_off();
    // An error still pending is shown and cleared first, and the request ends as if cancelled,
    // without opening the colour picker.
    if (em_error_occurred_f()) {
        em_error_display();
        em_error_reset();
        return false;
    }
    pl::Rgb start;
    // Without an initial colour the picker starts at black.
    start.red = initial ? initial->red : 0;
    start.green = initial ? initial->green : 0;
    start.blue = initial ? initial->blue : 0;
    pl::Rgb chosen;
    // When no colour is chosen, `result` keeps what it had.
    if (!pl::present_color(prompt ? prompt : "", start, &chosen)) return false;
    rgb_to_color(chosen, result);
    return true;
}

// ---------------------------------------------------------------------------------

namespace {

int16_t hook_debug_alert(const char* text)
{
    return di_debug_alert(text);
}

// The hook passes its choice first, while the alert takes it last; a nonzero value picks the alert
// for quitting.
int16_t hook_save_changes(uint8_t alert_choice, const char* name, const char* kind)
{
    // A quit that may not ask (the system ends the session) keeps the file as it was.
    if (g_quit_without_questions) return 3;
    return di_save_changes_alert_do_f(name, kind, alert_choice);
}

// The hook has no result, so the alert's answer is dropped.
void hook_alert_error_message(const char* text)
{
    di_alert_error_message(text);
}

} // namespace

void di_dialogs_install()
{
    // With the application's alerts in place, commands ask before they close open
    // dances, delete a dancer with keys or open many editors; a script run turns this
    // off for its length.
    dm_confirm_with_user_set(true);
    hk_hooks.error_display = di_error_display_f;
    hk_hooks.debug_alert = hook_debug_alert;
    dc_hooks.save_changes_alert = hook_save_changes;
    dc_hooks.alert_error_message = hook_alert_error_message;
    // Coming to the front counts as having seen the notification, which lets the next background
    // error post a new one.
    en_active_change_hook = [](uint8_t active) {
        if (active) di_notification_seen();
    };
}

void di_quit_without_questions()
{
    // Must be set before the exit starts, as the save questions asked on the way out look at it.
    g_quit_without_questions = true;
    ex_exit(0);
    // Back here only when a test took the exit.
    g_quit_without_questions = false;
}

void di_test_reset()
{
    g_notification_queued = false;
    g_quit_without_questions = false;
}
