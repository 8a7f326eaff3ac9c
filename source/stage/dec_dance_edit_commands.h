// The edit commands of the dance windows: undo, cut, copy, paste and clear of key frames
// through the program's dance clipboard, and the key edits (retrograde, key frame,
// insert). Each is a command function of the command manager whose target is a view
// window over a dance: mode 0 asks whether the command is enabled, mode 1 runs it, any
// other mode answers 255. Every edit runs in one edit bracket, so a failure rolls the
// dance back and leaves nothing to undo.
//
// Also the pose assume: writing a pose into the selected dancers as key frames.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"
#include "dt_data_walk.h"
#include "psp_paste_params.h"

struct FM_FILE_IDENTIFIER_TYPE;
typedef DT_DATA_HEADER_TYPE_STRUCT SJV_JOINTS_VALUES_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;

// What a caller may ask of a paste besides the plain one (every field optional).
struct DNC_DANCE_PASTE_REQUEST_TYPE {
    const FM_FILE_IDENTIFIER_TYPE* file;                // a dance file instead of the clipboard
    psp_paste_param_dir_type** parameters;              // instead of the defaults
    DS_DANCE_SELECTION_TYPE_STRUCT** target_selection;  // instead of the window's
    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection;  // instead of all of the source
    uint8_t quiet;                                      // non-zero: ask no questions
};

// A paste request travels in the command's number argument as a token, never as an
// address: the number comes from whoever runs the command (plug-ins among them). The
// token is valid until it is released; 0 when no token is free.
int32_t dnc_dance_paste_request_register_f(const DNC_DANCE_PASTE_REQUEST_TYPE* request);
void dnc_dance_paste_request_release(int32_t token);

// ---- commands ----
uint8_t dn_command_function_dance_undo(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_dance_clear(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_dance_cut(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_dance_copy(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_dance_copy_real_f(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t dn_command_function_dance_paste(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t de_command_function_dance_edit_retrograde(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t de_command_function_dance_key_frame(int16_t command, intptr_t parameter, int32_t window, char mode);
uint8_t de_dance_edit_command_function_insert(int16_t command, intptr_t parameter, int32_t window, char mode);

// ---- the paste's steps ----
// Settles the timing options of a paste; false: cancelled.
bool dnc_paste_params_verify_f(int32_t target, DS_DANCE_SELECTION_TYPE_STRUCT** target_selection, int32_t source,
                               DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                               psp_paste_param_dir_type** parameters, bool ask);
// Settles the joint maps between target and source dancers. Mode 0 shows the map editor
// when Shift is held or the map asks to be shown, 1 always, 2 never, 3 only when no map
// is stored for the two skeletons. False: failed or cancelled.
bool dnc_joint_maps_get_f(int32_t target, DS_DANCE_SELECTION_TYPE_STRUCT** target_selection, int32_t source,
                          DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, int16_t mode,
                          psp_paste_param_dir_type** parameters);
void dnc_dance_paste_notes_add(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, const char* text);
void dnc_dance_convert_stance_names_to_notes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dnc_update_all_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** after,
                      DS_DANCE_SELECTION_TYPE_STRUCT** before, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection);

// The program's dance clipboard (none at start; the module owns it).
DT_DATA_HEADER_TYPE_STRUCT** dnc_dance_scrap_get_f();
// The 'COLR' record of the first dancer of the last copy, or none.
DT_DATA_HEADER_TYPE_STRUCT** dnc_dance_scrap_joint_color_map_get_f();
// Releases both clipboards (tests, and the program's end).
void dnc_dance_scrap_release();

// ---- pose assume ----
// Writes the pose as keys into every dancer of the selection at its range start; a
// point range (start = end) first gets one empty frame. The frame argument is not used.
bool dn_dance_frame_assume_e(int32_t document, int32_t frame, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                             bool selected_only, SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                             JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, const void* root_point);
// One dancer at one frame, through a joint map when the pose is of another skeleton.
bool dr_dancer_key_frame_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t stamp,
                                  SJV_JOINTS_VALUES_TYPE_STRUCT** pose, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                  const void* root_point);

// The paste-special dialog, which lives above the dance windows: it edits the parameters
// of a paste special and answers true when the user accepted them. Not installed,
// paste special (commands 100 and 184) is disabled.
struct dnc_hooks_type {
    bool (*paste_special_dialog_do)(int32_t destination, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                                    int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                                    psp_paste_param_dir_type** parameters, DT_DATA_HEADER_TYPE_STRUCT** source_dance);
};
extern dnc_hooks_type dnc_hooks;

// Binds the functions above to their command-table entries; the rows whose dialogs or
// windows the program does not have yet answer disabled.
void dec_dance_edit_commands_install();
