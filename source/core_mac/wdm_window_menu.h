// The Window menu: below its fixed commands it lists the open windows, one item per
// window or, for a document with several windows, one item under the document's name
// with a submenu of its windows. The list is rebuilt lazily at the end of an
// event-loop pass after something marked it. Choosing an item brings the window, or
// the document's windows, to the front.
#pragma once

#include <cstdint>

// The fixed command items of the menu; the separator follows, then the windows.
constexpr int16_t WDM_FIXED_ITEM_COUNT = 12;
constexpr int16_t WDM_FIRST_WINDOW_ITEM = 14;
// Window kinds never listed: the control panel and kind 8.
constexpr int16_t WDM_KIND_CONTROL_PANEL = 7;
constexpr int16_t WDM_KIND_UNLISTED = 8;
constexpr int16_t WDM_LAYER_FLOATING = 4;
// Icons: colour icon 257 + window kind for a window, 301 + document kind for a document.
constexpr int16_t WDM_ICON_WINDOW_BASE = 257;
constexpr int16_t WDM_ICON_DOCUMENT_BASE = 301;

// The rebuild mark.
extern uint8_t wdm_window_menu_build_flag;
// The submenu of each document slot, 0 for none; made once per slot and reused.
extern int16_t wdm_document_menu_array[80];

// Marks the menu for rebuilding (windows created, closed, reordered or retitled).
void wdm_window_menu_build();
// Rebuilds when marked.
void wdm_window_menu_build_do();

// The per-menu function of the Window menu and of every document submenu: mode 0
// answers 1 (the whole menu enabled), mode 1 runs the item, other modes 255.
uint8_t wdm_window_command_function_f(int16_t menu, int16_t item, char mode);
uint8_t wdm_document_window_command_function_f(int16_t menu, int16_t item, char mode);

// Brings the document's windows to the front, keeping their order.
void wdm_document_select(int32_t document);
// Brings the document's windows that follow `window` (-2: all of them) to the front,
// keeping their order.
void wdm_next_document_window_activate(int32_t document, int32_t window);

// Clears the mark and the document submenus (tests).
void wdm_test_reset();
