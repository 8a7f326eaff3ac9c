// The dance's score: frame pages of key poses, notes and floor plans, then one path
// page per dancer; and the print command of a dance.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"

constexpr int16_t DP_COMMAND_PRINT = 9;
constexpr int16_t DP_STR_LIST_HEADER = 1360;
constexpr int16_t DP_STR_LIST_VIEWS = 1050;

// Frames per page and frame pages of a page width: at least one frame per page, and
// no pages from a column width that is not positive (false then).
bool dp_dance_print_layout_get_f(int32_t document, int16_t page_width, int32_t* frames_per_page,
                                 int32_t* frame_pages);
// The pages of the score: the frame pages and one path page per dancer; 0 without a
// record tree.
int32_t dp_dance_print_page_count_get_f(int32_t document, int16_t page_width);

// Draws page `page` (from 0) into the current port; true when the page is at or beyond
// the page count (nothing more to print).
bool dp_dance_print_page(int32_t document, int32_t page, const gm_2d_rect_type* page_rect,
                         const gm_2d_rect_type* update_rect);
// Key frame numbers along a path page's line, skipping those that would overlap the one
// drawn before.
void dp_path_key_frame_numbers_draw(const float* locations, const int32_t* frames, int32_t count, int16_t cx,
                                    int16_t cy, int16_t ascent, float scale);

// Command 9: prints the front dance.
uint8_t dp_command_function_print(int16_t command, intptr_t parameter, int32_t document, char mode);
