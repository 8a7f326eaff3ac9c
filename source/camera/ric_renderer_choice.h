// Which renderer draws a dance. Renderers other than the built-in OpenGL renderer are
// components of type 'rndr'; with none installed the built-in one draws everything. A
// document's choice is kept by name in its render settings ('RSTn' of settings 0), and
// the last choice also goes into the preferences document so that new documents inherit
// it. Also the renderer's configuration bytes ('RSTC', one per renderer) and the
// Renderers submenu (command 179) and configure command (178).
#pragma once

#include <cstdint>

#include "llri_low_level_renderer.h"

class kca_component_agent_class;
class vwc_view_window_class;
class amv_animation_view_class;

constexpr int32_t RIC_NAME_SIZE = 256;
// Document -1 stands for the preferences document.
constexpr int32_t RIC_PREFERENCES_DOCUMENT = -1;
constexpr int16_t RIC_COMMAND_CAMERA_WINDOW = 177;
constexpr int16_t RIC_COMMAND_CONFIGURE = 178;
constexpr int16_t RIC_COMMAND_RENDERERS = 179;
constexpr int16_t RIC_CAMERA_WINDOW_KIND = 15;
constexpr int32_t RIC_CONFIGURATION_HEADER_SIZE = 44;

// A new built-in renderer (the name is not used); it is freed when released through
// ric_release_chosen_renderer.
llri_low_level_renderer_intf* ric_renderer_built_in_f(const char* name);
// Gives a chosen renderer back: a component's to its agent, a built-in one is freed.
// The agent's answer; 0 for a built-in renderer or none.
int32_t ric_release_chosen_renderer(llri_low_level_renderer_intf* renderer);
// The agent's renderer interface (one reference held); null, with the reason on the
// error stack, when it is in error or missing.
llri_low_level_renderer_intf* ric_renderer_interface_get_f(kca_component_agent_class* agent);
llri_low_level_renderer_intf* ric_get_renderer_by_name_f(const char* name);
llri_low_level_renderer_intf* ric_get_chosen_renderer_f(int32_t document);
llri_low_level_renderer_intf* ric_default_renderer_get_f(int32_t document);
// The document's choice, else the preferences document's; dst holds 256 characters.
bool ric_current_renderer_name_get_f(int32_t document, char* dst);
bool ric_current_renderer_name_set_f(int32_t document, const char* name);
bool ric_save_render_settings_f(int32_t document, llri_low_level_renderer_intf* renderer);

bool ric_swap_renderers_f(vwc_view_window_class* window, const char* name);
void ric_mark_chosen_renderer(int32_t document, int16_t menu);
uint8_t ric_command_function_renderer_choose(int16_t command, intptr_t word, int32_t target, char mode);
uint8_t ric_menu_command_renderer_choose_f(int16_t menu, int16_t item, char mode);
uint8_t ric_command_function_renderer_configure(int16_t command, intptr_t word, int32_t window, char mode);
// Binds commands 178 and 179 to their functions in the command tables (start-up).
void ric_commands_install();
// The Renderers submenu's id, 0 until it is built.
int16_t ric_renderer_submenu_id_get_f();
// Forgets the remembered default and the submenu (tests).
void ric_test_reset();
