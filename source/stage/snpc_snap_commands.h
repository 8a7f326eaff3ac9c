// The snap commands of the dance windows: snap the range again, continue the previous or
// next snap, snap to the joint chosen in a figure editor, automatic snap, the four snap
// options shown as ticks, and snap to one of eight joints of the reference human figure.
// Each is a command function of the command manager over a view window of a dance:
// mode 0 asks whether the command is enabled (and sets its tick or text), mode 1 runs it
// inside one edit bracket, any other mode answers 255.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "snp_snap.h"

// The preference the snap settings start from, and the one the snap-to-figure dialog
// starts from.
constexpr int32_t SNPC_PREFERENCE_SNAP = int32_t(fourcc("SNPC"));
constexpr int32_t SNPC_PREFERENCE_SNAP_TO_FIGURE = int32_t(fourcc("SNPF"));

// Begins an edit with the snap undo preparation and the selection kept for undo.
bool snpc_snap_command_begin_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// Ends it under the command, updates the dance's windows and the commands' states.
bool snpc_snap_command_end_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t command);
bool snpc_snap_info_default_set_f(SNP_SNAP_INFO_TYPE_STRUCT* settings);
bool snpc_snap_info_default_get_f(SNP_SNAP_INFO_TYPE_STRUCT* settings);
bool snpc_snap_to_figure_info_default_get_f(SNP_SNAP_INFO_TYPE_STRUCT* settings);
bool snpc_snap_info_animation_default_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                            SNP_SNAP_INFO_TYPE_STRUCT* settings);
// Makes sure every selected dancer maps the human joint; false when cancelled.
bool sncp_snap_joint_maps_get_f(int32_t dance, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int16_t human_joint);

uint8_t snpc_command_function_resnap_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_snap_to_previous_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_snap_to_next_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_snap_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_auto_snap_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_options_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t snpc_command_function_snap_to_human_joint_f(int16_t command, intptr_t parameter, int32_t window, char mode);

uint8_t snpc_command_function_snap_to_figure_f(int16_t command, intptr_t parameter, int32_t window, char mode);

// The snap-to-figure dialog, which lives above the dance windows: it edits the settings
// of snapping the dancer to another dancer and answers true when the user accepted them.
// Not installed, snap to figure (command 261) is disabled.
struct snpc_hooks_type {
    bool (*snap_to_figure_dialog_do)(int32_t dance, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** selection, SNP_SNAP_INFO_TYPE_STRUCT* settings);
};
extern snpc_hooks_type snpc_hooks;

// Binds the functions above.
void snpc_snap_commands_install();
