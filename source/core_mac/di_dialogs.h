// The program's small modal dialogs and alerts: the About box, the save question, the
// error alerts and the display of the error stack, and the value dialogs of the dance
// and figure commands. Each takes its layout from a dialog or alert resource, fills it
// through the parameter texts ^0 to ^3, runs the modal loop, validates what was typed
// (an invalid value never closes a dialog) and answers true only for OK (item 1),
// writing nothing on Cancel (item 2).
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

// Resource ids of the dialogs and alerts.
enum : int16_t {
    DI_DIALOG_DEBUG = 601,
    DI_ALERT_SAVE_CHANGES_QUITTING = 602,
    DI_ALERT_SAVE_CHANGES = 603,
    DI_DIALOG_FRAME_RATE = 605,
    DI_ALERT_ERROR = 606,
    DI_DIALOG_LONG = 608,
    DI_ALERT_ERROR_DETAIL = 610,
    DI_ALERT_DANCER_DELETE = 611,
    DI_DIALOG_PALETTE_MENU_REMOVE = 612,
    DI_DIALOG_NAME = 613,
    DI_DIALOG_CLOSE_ALL = 614,
    DI_DIALOG_MENU_KIND = 615,
    DI_DIALOG_PASTE_SPECIAL = 616,
    DI_ALERT_EDIT_BODY = 617,
    DI_ALERT_CLOSE_BEFORE_OPEN = 618,
    DI_DIALOG_HEIGHT = 619,
    DI_ALERT_CONTINUE = 620,
    DI_DIALOG_ABOUT = 631,
};

// String lists naming the fields of range messages.
constexpr int16_t DI_LIST_FIELD_NAMES = 1260;   // 0 frames, 2 go-to frame, 4 and 5 frame rate
constexpr int16_t DI_LIST_HEIGHT_FIELD = 610;   // 0 the height
constexpr int16_t DI_LIST_PASTE_FIELDS = 611;   // 1 the offsets of paste special
constexpr int16_t DI_LIST_ERROR_ACTIONS = 162;
// The placement pop-up of paste special: 1 where it was, 2 moved by an offset.
constexpr int16_t DI_MENU_PASTE_PLACEMENT = 36;

// Alerts.
// 1 save, 2 cancel, 3 don't save, 4 save as.
int16_t di_save_changes_alert_do_f(const char* name, const char* kind, uint8_t quitting);
int16_t di_alert_error_message(const char* message);
int16_t di_alert_error_message_indexed_string(int16_t list, int16_t index);
// True to delete: button 2, or no alert shown (confirmations off, no interaction).
bool di_dancer_delete_confirm_f(const char* name);
// 1 open all, 2 cancel, 3 open one (also when no alert was shown).
int16_t di_edit_body_open_dialog_do_f(int32_t count);
// 1 close them, 2 cancel, 3 keep them (also when no alert was shown).
int16_t di_close_before_open_dialog_do_f(const char* name);
bool di_continue_alert_do_f(const char* message);
// Shows nothing: the question is answered no.
int16_t di_skip_alert_do_f(const char* message);
int16_t di_debug_alert(const char* message);
// Shows the error stack: an alert while the program is in front, one desktop
// notification while it is in the background. The button chosen.
int16_t di_error_display_f();

// Dialogs.
void di_about_dialog();
bool di_long_get_f(int32_t* value, int32_t initial, int32_t minimum, int32_t maximum, const char* prompt, int16_t list,
                   int16_t index);
bool di_dancer_name_get_f(char* name, int16_t name_max, char* short_text, int16_t short_max);
bool di_dancer_height_get_f(float height, float* result, float default_height, double units, const char* units_name,
                            uint8_t percent_only);
bool di_dance_frame_rate_get_f(int32_t rate, int32_t* result, int32_t frames);
bool di_menu_kind_dialog_f(uint8_t* first, uint8_t* second, uint8_t* option);
// a: every dance, b: every dance but the front one, c: stance palettes, d: palette
// menus, e: the floating windows (kind 8).
bool di_close_all_dialog_f(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d, uint8_t* e);
// Item 3 pops up menu `menu`; *item = the item chosen there (1 when none was); the
// answer is the item that closed the dialog (1 OK, 2 Cancel, also when there is no
// dialog).
int16_t di_palette_menu_remove_dialog_f(int16_t menu, int16_t* item);
// flags: body angles, floor locations, heights, turns, notes. One placement choice
// serves both floor coordinates: the modes are choice - 1 (0 where it was, 1 moved by
// the value). The offsets must lie in [minimum, maximum].
bool di_paste_special_dialog_f(uint8_t* flag1, uint8_t* flag2, uint8_t* flag3, uint8_t* flag4, uint8_t* flag5,
                               int16_t* location_mode, int16_t* altitude_mode, int16_t* location_mode_2,
                               float* location_value, float* altitude_value, float* location_value_2, float minimum,
                               float maximum);
bool di_dialog_color_get_f(gm_color_type* result, const gm_color_type* initial, const char* prompt);

// Installs the error display and the debug alert into the core's hooks, and the save
// question and notices into the documents' hooks.
void di_dialogs_install();

// Tests: the notification state back to "none queued".
void di_test_reset();
