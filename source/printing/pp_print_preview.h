// The print preview of a dance: a dance window (kind 6) whose one view draws the
// score's pages side by side, as printing would put them on paper, scrolled by
// 40-pixel steps down and by frame columns across.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

class ve_view_class;

constexpr int16_t PP_COMMAND_PRINT_PREVIEW = 51;
constexpr int16_t PP_ITEM_VIEW = 0;
constexpr int16_t PP_ITEM_SCROLL_V = 1;
constexpr int16_t PP_ITEM_SCROLL_H = 2;
constexpr int16_t PP_ITEM_KIND = 18;
constexpr int16_t PP_STEP_V = 40;

// Window kind 6's class and message table, the view's item table and command 51.
void pp_print_preview_install();

// The dance's print preview window, front to back; -1 when it has none.
int32_t pp_print_preview_window_find_f(int32_t document);
// Command 51: opens the dance's print preview, or brings it forward.
uint8_t pp_command_function_print_preview(int16_t command, intptr_t parameter, int32_t document, char mode);
// The scroll ranges of the preview view from the page count and the paper size.
void pp_print_preview_scroll_max_set(ve_view_class* item);
// Draws the pages that meet the update rectangle into the current port.
void pp_view_function_draw(ve_view_class* item, void* block);
