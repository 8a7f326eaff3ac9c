// The dance-level commands: playback and its options, a dance's display switches, its
// sound, its length and frame rate, new dancers, and the menu toggles of the default
// paste parameters. Each is a command function of the command manager: mode 0 asks
// whether the command is enabled (and sets its check mark), mode 1 runs it, and any
// other mode answers 255.
#pragma once

#include <cstdint>

#include "dt_data.h"

struct FM_FILE_IDENTIFIER_TYPE;

// Command functions whose target is a dance document.
uint8_t dn_command_function_dance_animate(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dn_command_function_dance_animate_stop(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t dn_command_function_continuous_play(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dn_command_function_stay_at_last_frame(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dn_command_function_dance_smear(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dn_command_function_dance_use_whole_screen(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dnc_command_function_talking_notes_f(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dnc_command_function_mute(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t fc_command_function_no_soundtrack(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t fc_command_function_movie_f(int16_t command, intptr_t parameter, int32_t document, char mode);
// Makes the file the dance's soundtrack clock (timer kind 2, its parameters made when
// missing), marks the dance changed; false when a step fails.
bool dnc_dance_timer_quicktime_set_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* file);
uint8_t dn_command_function_dance_number_of_frames_set(int16_t command, intptr_t parameter, int32_t document,
                                                       char mode);
uint8_t dn_command_function_frame_rate_set_f(int16_t command, intptr_t parameter, int32_t document, char mode);
uint8_t dn_command_function_dancer_create(int16_t command, intptr_t parameter, int32_t document, char mode);
// Asks for a dance or palette file (the open dialog of animations and palettes) and
// answers the skeletons its document holds, a list the caller disposes; null when the
// user cancelled or the file does not open.
DT_DATA_DIRECTORY_TYPE_STRUCT** dnc_ov_skeletons_get_from_file_f();
uint8_t dnc_command_function_paste_defaults_f(int16_t command, intptr_t parameter, int32_t document, char mode);

// Command functions whose target is a window of a dance.
uint8_t dn_command_function_ghosts_previous(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_ghosts_next(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_show_names(int16_t command, intptr_t parameter, int32_t window, char mode);

// 29 and 60 open a stage window on the dance, 30 and 61 a timeline. 29 and 30 always
// open a new one; 60 and 61 bring the dance's window of that kind forward when there is
// one. The window takes the front window's selection, or its frame when nothing is
// selected. The target is the document for 29 and 30, for 60 and 61 a window of the
// dance (or the dance itself where a document table carries them).
uint8_t dn_command_function_dance_window_new(int16_t command, intptr_t parameter, int32_t target, char mode);

// Binds the functions above to their command-table entries; the commands whose dialogs
// or windows are not part of the program yet answer disabled.
void dnc_dance_commands_install();
