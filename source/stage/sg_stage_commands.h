// The stage window's own commands: selecting every dancer, the floor paths, the view
// presets, the figures' drawing style, and putting the window's view back to where a
// new stage starts. Each takes (command, value, window, mode): mode 0 answers whether
// the command is enabled (and sets its check mark), 1 runs it, others answer 255. A
// window that is no stage window answers 0.
#pragma once

#include <cstdint>

// The drawing style flag that draws the built-in body as its outline; the skeleton
// drawing honours it only with the outline style 16.
constexpr int16_t SG_STYLE_OUTLINE_FLAG = 512;

// 17: every dancer of the dance at the current frame.
uint8_t sg_stage_command_function_select_all(int16_t command, intptr_t value, int32_t window, char mode);
// 89 shows or hides the floor paths; 250 switches between the paths of the selected
// dancers and those of every dancer while paths are shown.
uint8_t sg_stage_command_function_paths(int16_t command, intptr_t value, int32_t window, char mode);
// 44, 45, 46, 83, 143, 144: a simple view (choosing the one shown goes back to the free
// rotation); 81: tilt -10, turn 0, roll 0.
uint8_t sg_stage_command_function_view(int16_t command, intptr_t value, int32_t window, char mode);
// 126 to 130: a drawing style, keeping the outline flag; 256: the outline flag, enabled
// only with style 16.
uint8_t sg_stage_command_function_body_style(int16_t command, intptr_t value, int32_t window, char mode);
// The window's saved view becomes tilt -10, turn 0 and depth 15000 with no origin
// offset. No command table lists it.
uint8_t sg_stage_command_function_reset_view(int16_t command, intptr_t value, int32_t window, char mode);

// Binds the functions above to their command-table entries.
void sg_stage_commands_install();
