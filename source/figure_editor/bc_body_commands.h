// The figure editor's commands: selection, undo, camera view and drawing style, the pose
// (revert, reset, mirror, paste), the skeleton's settings (default pose, mirror joints,
// twist axis, joint names and ranges), joint colours and part objects pasted from the
// clipboard, recontouring and splitting joints, and saving the figure as a figure file.
// Each is a command function of the figure editor's two command tables (the second
// needs a selected joint): mode 0 asks whether it is enabled, mode 1 runs it, higher
// modes answer 255.
#pragma once

#include <cstdint>

#include "dt_data.h"

// The largest slice count of a recontour and the largest number of joints a split
// makes: script text is outside input, and beyond these the geometry only grows.
constexpr int32_t BC_SLICES_MAX = 64;
constexpr int32_t BC_SPLIT_MAX = 32;

enum : int16_t {
    BC_COMMAND_JOINT_COLORS = 122,
    BC_COMMAND_PART_REPLACE = 215,
    BC_COMMAND_SAVE_SKELETON = 216,
    BC_COMMAND_RECONTOUR = 228,
    BC_COMMAND_SPLIT_JOINT = 265,
    BC_COMMAND_JOINT_RANGE = 266,
};

uint8_t bc_body_command_function_select_all_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_select(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_undo(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_reset_view(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_view(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_drawing_style_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_revert_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_reset_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_mirror_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_paste_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_paste_special_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_mirror_set_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_default_set_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_axis_set_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_command_function_joint_name_set(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_joint_range_set_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_part_replace_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_recontourize_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_deform_joint_f(int16_t command, intptr_t argument, int32_t window, char mode);
uint8_t bc_body_command_function_save_skeleton_file_f(int16_t command, intptr_t argument, int32_t window,
                                                      char mode);
// 217 and 218: a new dancer on a copy of the reference human figure dressed with the
// dancer's parts; 218 also fits the figure's joint offsets to the dancer's.
uint8_t bc_body_command_function_make_human_skeleton_f(int16_t command, intptr_t argument, int32_t window,
                                                       char mode);

// Recontours sixteen joints of a figure of the reference human layout along Y (trunk,
// limbs) with the slice counts the layout's parts want.
void bc_joints_recontourize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The frames a window over the document shows: a dance's number of frames, or for a
// stance palette one past its last stance id.
int32_t bc_body_number_of_frames_get_f(int32_t document);

// Reads a recontour's script items: item 1 the axis ("x", "y" or "z" in either case,
// giving 0, 1 or 2), item 2 the slice count, 1 to BC_SLICES_MAX. False for anything else.
bool bc_recontour_arguments_get_f(const char* text, int16_t* axis, int32_t* slices);
// Reads a split's item 2: the number of joints, 1 to BC_SPLIT_MAX. False for anything else.
bool bc_split_arguments_get_f(const char* text, int32_t* count);

// Binds the handlers by name.
void bc_body_commands_install();
// Lets go of the parts the last figure edit kept for its undo (tests).
void bc_body_commands_release();
