// The commands and menus that change dancer settings: delete, lock, pin to the floor,
// interpolation, colour scheme, rename, the line-width and drawing-mode menus, the
// unlock menu and the speech voice menu. They act on the dancers selected in the target
// window (for menus: the active front window of a dance). Mode 0 asks (and sets check
// marks), mode 1 runs, other modes answer 255.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"

uint8_t dr_command_function_dancer_delete(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dr_command_function_dancer_name_set(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dr_command_function_dancer_color_scheme_set(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dr_command_function_dancer_attributes_popup_menu_enable_handle(int16_t command, intptr_t parameter,
                                                                      int32_t window, char mode);
uint8_t drc_dancer_command_function_lock_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t drc_dancer_command_function_pin_to_floor(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t drc_dancer_command_function_interp_mode_set_f(int16_t command, intptr_t parameter, int32_t window,
                                                      char mode);
uint8_t drc_dancer_command_human_model_enable_handle_f(int16_t command, intptr_t parameter, int32_t window,
                                                       char mode);
uint8_t drc_command_function_voice(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dr_command_function_dancer_color_set(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dr_command_function_dancer_height_set(int16_t command, intptr_t parameter, int32_t window, char mode);
// The height command's change once the height is chosen: every selected dancer changes by
// the ratio of the height to the first dancer's figure height; without heights_only its
// floor positions and height keys scale with it. One edit under the command; false when
// refused or rolled back.
bool drc_dancer_heights_change_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, float height,
                                 bool heights_only, int16_t command);
// 159 to 165: copies skeleton information (all of it, or the kind the command names)
// from the skeletons of a file the user picks onto every selected dancer whose skeleton
// is not locked, from the closest matching skeleton; when nothing matched, the alert of
// string list 3360.
uint8_t drc_dancer_command_get_skeleton_info_from_file_f(int16_t command, intptr_t parameter, int32_t window,
                                                         char mode);
// The figure menus: 13 gives the selected dancers another figure of the same joints, 32
// adds a dancer of the chosen figure. Both list the user's and the shipped figures.
uint8_t dr_dancer_menu_command_function_figure_type_f(int16_t menu, int16_t item, char mode);
uint8_t dr_dancer_menu_command_function_figure_new_f(int16_t menu, int16_t item, char mode);

// Menus 14 (line width) and 15 (drawing mode).
uint8_t dr_dancer_menu_command_function_attributes_f(int16_t menu, int16_t item, char mode);
// Menu 48: the locked dancers, submenu of menu 7 item 12.
uint8_t dr_dancer_menu_command_function_unlock_f(int16_t menu, int16_t item, char mode);
// Menu 39: items 1 and 2 mean no voice, the installed voices follow from item 3.
uint8_t drc_dancer_voice_command_function_f(int16_t menu, int16_t item, char mode);

void drc_dancer_commands_install();
