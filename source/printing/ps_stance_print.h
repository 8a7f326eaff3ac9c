// Printing the open stance palettes: each palette in a column as wide as its window,
// columns side by side across a page and on to the next page when the next one does
// not fit. The pages are counted before any is drawn, so the job ends after the last
// page that holds a palette and loses none.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

constexpr int16_t PS_COMMAND_PRINT = 78;
// The temporary print record of a palette print: the margins only, and the page format.
constexpr int32_t PS_DATA_KIND_PRINT_STANCE = 34;

// Binds command 78.
void ps_stance_print_install();

// Command 78: page setup, then the print dialog and the palettes' pages. Disabled
// without a document.
uint8_t ps_command_function_print(int16_t command, intptr_t parameter, int32_t document, char mode);
// Draws page `page` (from 0) of the open palettes into the current port; true when it
// is the last page or beyond (nothing more to print).
bool ps_stance_print_page(int32_t document, int32_t page, const gm_2d_rect_type* page_rect,
                          const gm_2d_rect_type* update_rect);
// The number of pages the open palettes take on a page rectangle.
int32_t ps_stance_print_page_count_get_f(const gm_2d_rect_type* page_rect);
// One palette at (x, y): its name, then its stances.
void ps_stance_print(int32_t document, int32_t page, int16_t x, int16_t y, const gm_2d_rect_type* update_rect,
                     int16_t column_width);
