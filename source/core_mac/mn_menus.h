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
// The item whose shortcut is the character with these modifiers (Command, and Shift
// when the shortcut asks for it); false when none or when it is disabled.
bool mn_menu_key_lookup_f(char character, int32_t modifiers, int16_t* menu, int16_t* item);
// Enables every menu of the bar (item 0 stands for the whole menu).
void mn_menus_enable_all();

// Forgets the shortcuts (tests).
void mn_test_reset();
