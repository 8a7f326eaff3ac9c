// The commands every dance window shares: moving the current frame, the standard
// selections, figures with their attributes, the stage floor shown and its colours,
// zooming to fit, and the synchronisation of a dance's windows; and the function of the
// stage and background colour menus. Each takes (command, value, window, mode): mode 0
// answers whether the command is enabled (and sets its check mark), 1 runs it, others
// answer 255.
#pragma once

#include <cstdint>

uint8_t dw_dance_window_command_function_frame_change(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_function_goto(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_function_select(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_function_select_last_paste(int16_t command, intptr_t value, int32_t window,
                                                           char mode);
uint8_t dw_dance_window_command_function_select_all_frames(int16_t command, intptr_t value, int32_t window,
                                                           char mode);
uint8_t dw_dance_window_command_function_display_attributes(int16_t command, intptr_t value, int32_t window,
                                                            char mode);
uint8_t dw_dance_window_command_function_color_set(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_stage_show_f(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_function_zoom_to_fit(int16_t command, intptr_t value, int32_t window, char mode);
uint8_t dw_dance_window_command_function_synchronize_windows(int16_t command, intptr_t value, int32_t document,
                                                             char mode);
uint8_t dw_dance_window_menu_command_function_color_f(int16_t menu, int16_t item, char mode);

// Binds the functions to their command-table entries and the colour menus.
void dw_dance_window_commands_install();
