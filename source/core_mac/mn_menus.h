// The menu bar as the shell builds it at start: the menus of the bar, in its order,
// read from the program's menu layouts ('STR#' 5800 + menu number: the title, then
// one text per item, "-" a separator, "|X" at the end the Command-key shortcut X),
// their shortcuts, and a menu choice handed to the command manager.
#pragma once

#include <cstdint>

// The bar's menus, in order.
extern const int16_t mn_menu_bar_order[];
extern const int16_t mn_menu_bar_count;

// Builds the menus of the bar from their layouts and shows the bar. A menu without a
// layout is left out of the bar.
void mni_menus_initialize();
// A menu choice: the command manager runs the item.
void mn_menu_selection_handle(int16_t menu, int16_t item);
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
// Item count; 0 for a menu that does not exist.
int16_t mn_menu_item_count_get_f(int16_t menu);

// Item operations; each does nothing for a menu that does not exist.
// Appends an item whose text is taken literally: a text of two or more characters
// beginning with '-' shows an en dash instead, so that it is not a separator.
void mn_item_append(int16_t menu, const char* text);
// Appends a disabled separator line.
void mn_item_separator_append(int16_t menu);
// An empty text is ignored.
void mn_item_string_set(int16_t menu, int16_t item, const char* text);
// out: 256 bytes, zero-terminated; empty for a missing item.
void mn_item_string_get(int16_t menu, int16_t item, char* out);
void mn_item_check(int16_t menu, int16_t item, uint8_t on);
// The item's mark character, 0 for none.
int16_t mn_item_mark_get_f(int16_t menu, int16_t item);
// Item 0 is the whole menu.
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
