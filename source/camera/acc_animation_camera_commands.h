// The camera window's own commands: shading, the render-setting switches, the floor's
// and backdrop's textures, a preview with the export settings, and the command that
// opens (or brings forward) a camera window on the front dance. Each has the form of a
// command function (mode 0 asks, mode 1 runs); the target is a window index.
#pragma once

#include <cstdint>

#include "dt_data.h"

struct FM_FILE_IDENTIFIER_TYPE;

// Commands 205, 206, 207: flat, smooth (Gouraud) and Phong shading.
uint8_t acc_command_function_render_shading_set(int16_t command, intptr_t parameter, int32_t target, char mode);
// Commands 199/268 (stage), 200/269 (backdrop), 201 (textures), 202 (anti-aliasing),
// 203 (transparency), 204 (back-face removal).
uint8_t acc_command_function_render_settings_set(int16_t command, intptr_t parameter, int32_t target, char mode);
// Commands 212 and 272 (backdrop), 229 and 270 (floor): with an image file as the
// command's parameter the picture becomes the texture at the window's frame; without
// one the texture dialog opens (enabled only where one is installed).
uint8_t acc_command_function_background_texture_set(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t acc_command_function_stage_texture_set(int16_t command, intptr_t parameter, int32_t target, char mode);
// Command 211: the window shows one frame as the export would render it.
uint8_t acc_command_function_render_preview_export_f(int16_t command, intptr_t parameter, int32_t target, char mode);
// Command 210: the export's render settings in the renderer dialog; OK marks the dance
// changed.
uint8_t acc_command_function_render_export_settings_set(int16_t command, intptr_t parameter, int32_t target,
                                                        char mode);
// Command 177: brings forward the document's camera window, or opens one.
uint8_t acc_command_function_animation_camera_window_new(int16_t command, intptr_t parameter, int32_t target,
                                                         char mode);

// Gives the joint of the figure the picture of the file as its texture within one dance
// edit recorded as the command; a moving picture starts at the frame. False in every
// case (its callers go on whatever happened).
bool acc_joint_image_file_set_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                const FM_FILE_IDENTIFIER_TYPE* file, int16_t command, int32_t frame);

// The texture dialog over a joint of the stage figure (backdrop 3, floor 0), which the
// dialog's module installs; until then the commands without a file are disabled.
struct acc_hooks_type {
    // 0 cancelled, 1 changed; false when it could not run.
    int32_t (*stage_texture_dialog)(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document, int16_t joint);
};
extern acc_hooks_type acc_hooks;

// The texture dialog over the backdrop (joint 3) or the floor (joint 0) of the dance's
// stage figure: 1 changed, 0 cancelled or not run (no dialog installed). The stage
// maker calls them too.
int32_t acc_stage_background_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document);
int32_t acc_stage_floor_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int32_t document);

// Binds the functions above to their rows of the command tables.
void acc_animation_camera_commands_install();
