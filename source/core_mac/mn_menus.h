// The menu bar as the shell builds it at start: the program's menus, read from its
// menu resources ('MENU' 199 + menu number: the title, the items with their
// Command-key shortcuts, "-" a separator; the extended items of 'xmnu' of the same id
// add Shift, Option and Control to a shortcut), the bar in its order, and a menu
// choice handed to the command manager.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

struct gm_color_type;

// A per-menu function (as the command manager keeps them): mode 0 sets up the menu's
// enabled items, mode 1 runs an item.
typedef uint8_t (*cm_menu_command_function_type)(int16_t menu, int16_t item, char mode);

// What the start-up of the menus takes from the layers above the shell. A menu whose
// function is not installed stays disabled as a whole, so that nothing offers a choice
// that would do nothing; a name getter that is not installed leaves the item's text as
// its resource gives it; a grid menu that cannot be made stays as its resource gives it.
struct mni_hooks_type {
    cm_menu_command_function_type dancer_voice;        // menu 39
    cm_menu_command_function_type dancer_attributes;   // menus 16, 14, 15
    cm_menu_command_function_type dance_window_color;  // menus 17, 24
    cm_menu_command_function_type dancer_unlock;       // menu 48
    cm_menu_command_function_type dancer_figure_type;  // menu 13
    cm_menu_command_function_type dancer_figure_new;   // menu 32
    cm_menu_command_function_type stance_view;         // menu 9
    cm_menu_command_function_type figure_editor_joint; // menu 10
    // Makes menu `menu` a colour grid (true when made).
    bool (*color_menu_create)(int16_t menu);
    // Makes menu `menu` a column of line widths in cells of the given size.
    bool (*line_menu_create)(const char* title, int16_t width, int16_t height, int16_t menu);
    // The name of simple 3D view `view` (0 to 5); false when there is none.
    bool (*simple_view_name_get)(int16_t view, char* out);
    // The name of window kind `kind`; empty when there is none.
    void (*window_kind_name_get)(int16_t kind, char* out);
    // The debug menu's data browser on the reference human skeleton; nothing opens
    // while it is not installed.
    void (*debug_data_browser_open)();
};
extern mni_hooks_type mni_hooks;

// The bar's menus, in order.
extern const int16_t mn_menu_bar_order[];
extern const int16_t mn_menu_bar_count;

// Loads the menus 1 to 56 that have a resource, puts the bar's menus into the bar in
// order, sets up the submenus (their functions, the grid menus), cuts menus 23 and 6
// to their length, gives the File menu's first items their documents' icons, sets the
// texts that carry names and shows the bar. A menu without a resource is left out.
void mni_menus_initialize();
// The texts that carry a name: the first menu's About item, the Window menu's items
// named after window kinds, the View menu's simple views and the help item.
void mni_menu_text_setup();
// The submenus in the order start-up sets them up, and their count.
extern const int16_t mn_submenu_order[];
extern const int16_t mn_submenu_count;
// Loads menu resource `menu` + 199 as menu `menu` (replacing one of that number) and
// disables its separators; nothing when there is no such resource.
void mn_menu_load(int16_t menu);
// Disables every item whose text begins with '-'.
void mn_menu_separator_items_disable(int16_t menu);
// Removes the shortcut of every item whose extended entry ('xmnu' `menu` + 199) adds a
// modifier to it; items beyond the resource's entries keep theirs.
void mn_menu_remove_modified_command_keys(int16_t menu);
// A menu choice: the command manager runs the item. The debug menu's choices never
// reach it.
void mn_menu_selection_handle(int16_t menu, int16_t item);

// The debug menu (menu 8, loaded but kept out of the bar): item 1 toggles the debug
// switch, 2 the log file, 3 the log port ("Log port on \n" logged when it turns on),
// 4 and 5 choose the log port (logged with the item's text; the chosen item is
// checked, the other not), 9 passes debug messages to the debugger, 12 opens the data
// browser on the reference human skeleton. A toggled item's check shows its new state.
// Acts on menu 8 only.
void mn_menu_handle_debug(int16_t menu, int16_t item);
constexpr int16_t MN_MENU_ID_DEBUG = 8;
// The debug menu's log-port switch.
extern uint8_t mn_log_port_flag;

// Set while the front window belongs to the system rather than to the program (a
// platform window that no slot of the window manager holds).
extern uint8_t mn_system_menu_active;
// Called when the command manager recomputes the enable states: with a system window
// in front, File item 8 and Edit items 1, 3, 4, 5 and 6 are enabled (Edit item 6 loses
// any submenu) and the flag is set; otherwise the flag is cleared.
void mn_system_menus_enable_handle();
// A Command-key shortcut: the enabled item whose shortcut is the key (with Shift
// when the shortcut asks for it) is handled as a menu choice. Whether an item took
// it; a disabled item or menu takes nothing.
bool mn_menu_select_key(char key, int32_t modifiers);
// The menu bar from the keyboard: F10 opens the first menu, Alt and a menu's underlined
// letter opens that menu. True when the key opened a menu.
bool mn_menu_bar_key_f(char character, uint8_t key_code, int32_t modifiers);
// Enables every menu of the bar as a whole (item 0 stands for the whole menu), except
// the Window menu, whose enabling its own function sets up.
void mn_menus_enable_all();

// Menus made at run time take the first number from 56 to 95 that no menu uses.
constexpr int16_t MN_MENU_CREATE_FIRST = 56;
constexpr int16_t MN_MENU_LOADED_LAST = 56;  // menus 1 to 56 are loaded at start
constexpr int16_t MN_MENU_LAST = 95;
constexpr int16_t MN_MENU_ID_WINDOW = 5;
constexpr uint16_t MN_MARK_CHECK = 18;

// A new empty menu titled `title`; its number, or 0 with error 1 posted when every
// number from 56 to 95 is taken.
int16_t mn_menu_create(const char* title);
// Takes the menu out of the bar and forgets it.
void mn_menu_dispose(int16_t menu);
// Deletes every item after `last`.
void mn_menu_chop(int16_t menu, int16_t last);
void mn_menu_chop_cross_platform(int16_t menu, int16_t last);
// Into the menu bar: `before` 0 appends, -1 makes it a submenu (kept out of the bar),
// another number inserts it before that menu.
void mn_menu_insert(int16_t menu, int16_t before);
// Appends to the bar when `position` is -2; any other position does nothing.
void mn_menu_insert_cross_platform(int16_t unused, int16_t menu, int16_t position);
// Takes the menu out of the bar; it stays loaded.
void mn_menu_delete(int16_t menu);
// The first item whose text is `text`, 0 for none.
int16_t mn_menu_item_find_f(int16_t menu, const char* text);
// Removes every item's check mark.
void mn_menu_items_unmark_f(int16_t menu);
// Item count; 0 for a menu that does not exist.
int16_t mn_menu_item_count_get_f(int16_t menu);

// Item operations; each does nothing for a menu that does not exist.
// Appends an item whose text is taken literally: a text of two or more characters
// beginning with '-' shows an en dash instead, so that it is not a separator.
void mn_item_append(int16_t menu, const char* text);
// The same, inserting after item `after` (0: first).
void mn_item_insert(int16_t menu, const char* text, int16_t after);
// Appends a disabled separator line.
void mn_item_separator_append(int16_t menu);
// An empty text is ignored.
void mn_item_string_set(int16_t menu, int16_t item, const char* text);
// out: 256 bytes, zero-terminated; empty for a missing item.
void mn_item_string_get(int16_t menu, int16_t item, char* out);
void mn_item_check(int16_t menu, int16_t item, uint8_t on);
// The item's mark character, 0 for none.
int16_t mn_item_mark_get_f(int16_t menu, int16_t item);
// Item 0 is the whole menu. Disabling an item takes its check mark off, except for an
// item that opens a submenu.
void mn_item_enable_set(int16_t menu, int16_t item, uint8_t on);
uint8_t mn_item_enable_get_f(int16_t menu, int16_t item);
// Shortcuts as event-modifier bits: 0x100 Command (Ctrl), 0x200 Shift, 0x800 Option (Alt),
// 0x1000 Control (Super). Shown on the item only; every key still reaches the program's
// own key routing. Setting: false for key 27 (the code of an item that opens a
// submenu), nothing changed; key 0 with modifiers 0 removes the shortcut. Getting:
// false for an item that opens a submenu; an item without a shortcut answers key 0
// and Command.
uint8_t mn_item_command_key_set_f(int16_t menu, int16_t item, char key, int32_t modifiers);
uint8_t mn_item_command_key_get_f(int16_t menu, int16_t item, int32_t* key, int32_t* modifiers);
// Attaches menu `submenu` (0: none) to the item; answers the item's menu.
int16_t mn_item_submenu_set(int16_t menu, int16_t item, int16_t submenu);

// Icons: an icon record's colour icon (nothing when it has none), colour icon
// resource `id` (nothing when there is no such resource), the icon of a file format.
void mn_item_icon_set(int16_t menu, int16_t item, void* icon);
void mn_item_icon_set_by_id(int16_t menu, int16_t item, int16_t id);
void mn_item_icon_set_by_format(int16_t menu, int16_t item, int32_t creator, int32_t type);
// The menu's title icon: colour icon resource `id`, or the icon of a file format (the
// program's own formats; `creator` is not consulted). Nothing when there is no such
// icon, the title stays as it was.
void mn_menu_title_icon_set(int16_t menu, int16_t id);
void mn_menu_title_format_icon_set(int16_t menu, int32_t creator, int32_t type);
// The item's text colour; null removes it. A colour whose three components are all
// 61440 or more would not read on the menu's white and shows black.
void mn_item_color_foreground_set(int16_t menu, int16_t item, const gm_color_type* colour);

// The menu bar is the workspace's own: it tracks its clicks itself and hands a pick
// over as a menu-choice event, so a mouse-down the loop sees in the bar has nothing
// left to track (mn_menu_select_mouse does nothing). mn_menu_bar_draw brings the shown
// bar up to date with the menus, except while full-screen display hides it.
void mn_menu_select_mouse(gm_2d_point_type* point);
void mn_menu_bar_draw();
// Operations the desktop makes needless, kept for callers and plug-ins: the bar exists
// with the workspace (mn_menu_bar_create), menus of inactive programs are the
// desktop's (mn_menus_inactive_disable), items are drawn by the bar's style
// (mn_item_draw draws nothing), no colour is chosen outside a colour menu
// (mn_menu_color_selected_get leaves the colour as it was) and there are no desk
// accessories (mn_da_item_f answers 0).
void mn_menu_bar_create();
void mn_menus_inactive_disable();
void mn_item_draw(int16_t menu, int16_t item, const gm_2d_rect_type* rect);
void mn_menu_color_selected_get(int16_t item, gm_color_type* colour);
uint8_t mn_da_item_f(int16_t menu, int16_t item);

// The Window menu's rebuild: mark it, and rebuild now when marked.
void mn_window_menu_build();
void mn_window_menu_build_do();

// Pops up menu `menu` with `item` marked under the point (h, v) of the current port;
// the chosen item, 0 for none. A choice in one of its submenus also runs as that
// menu's command.
int16_t mn_pop_up_menu_select(int16_t menu, int16_t h, int16_t v, int16_t item);
int16_t mn_pop_up_menu_handle_select(int16_t menu, int16_t h, int16_t v, int16_t item);

// Forgets the shortcuts (tests).
void mn_test_reset();

// ---------------------------------------------------------------------------------
// The definition hook: a menu drawn by a procedure of the program (the grid menus of
// colours and line widths) keeps the definition it had, to get it back later.

// Messages to a menu's procedure.
constexpr int16_t MNM_MESSAGE_DRAW = 0, MNM_MESSAGE_CHOOSE = 1, MNM_MESSAGE_SIZE = 2, MNM_MESSAGE_POP_UP = 3,
                  MNM_MESSAGE_DRAW_ITEM = 4, MNM_MESSAGE_ITEM_RECT = 5, MNM_MESSAGE_FIND_ITEM = 10,
                  MNM_MESSAGE_HILITE = 11, MNM_MESSAGE_DRAW_ITEMS = 12;

#pragma pack(push, 2)
// What the find-item message reads and writes through its item word.
struct mnm_menu_tracking_type {
    int32_t menu;
    int16_t item_selected;
    int16_t item_under_mouse;
    gm_2d_rect_type item_rect;
};
#pragma pack(pop)
static_assert(sizeof(mnm_menu_tracking_type) == 16, "menu 4, selected 2, under the mouse 2, rectangle 8");
typedef void (*mnm_menu_proc_type)(int16_t message, int16_t menu, gm_2d_rect_type* rect,
                                   gm_2d_point_type point, int16_t* item);

// Installs the procedure as the menu's definition, keeping the definition it had
// (none: the system draws it). Nothing for a menu that does not exist or a null one.
void mnm_menu_handle_proc_set(int16_t menu, mnm_menu_proc_type procedure);
// Puts back the definition the menu had before the procedure.
void mnm_menu_real_proc_restore(int16_t menu);
// Calls the menu's procedure with the message; nothing when the system draws it.
void mnm_menu_def_proc_call(int16_t message, int16_t menu, gm_2d_rect_type* rect, gm_2d_point_type point,
                            int16_t* item);
// The menu's procedure now, null when the system draws it.
mnm_menu_proc_type mnm_menu_proc_get_f(int16_t menu);
// Always null: nothing hands the system's own definition out.
void* mnm_menu_handle_real_proc_get_f(int16_t menu);
// Installs a drawing procedure through the hook.
void mn_menu_proc_set(int16_t menu, mnm_menu_proc_type procedure);
// The size a menu's procedure gives its menu: stored by the procedure on the size
// message; getting asks the procedure again first. 0 by 0 for a menu the system draws.
void mn_menu_dimensions_set(int16_t menu, int16_t width, int16_t height);
void mn_menu_dimensions_get(int16_t menu, int16_t* width, int16_t* height);
// Asks the menu's procedure for the item's rectangle; nothing for a menu the system
// draws.
void mn_item_rect_get(int16_t menu, int16_t item, gm_2d_rect_type* rect);
