// The File menu's commands and the always-available application commands (new, open,
// close, save, save as, save all, close all, about, control panel, file browser), the
// windows of a new dance, and fc_open_e: the one entry through which every file is
// opened, whoever asks (the Open dialog, open requests from the desktop, the files of
// the launch, scripts). It decides by the file's format and document kind what
// opening means, and reports through the error stack only; it never shows an error.
#pragma once

#include <cstdint>

#include "fm_files.h"

// Commands of this module.
enum : int16_t {
    FC_COMMAND_NEW = 1,
    FC_COMMAND_OPEN = 2,
    FC_COMMAND_CLOSE = 3,
    FC_COMMAND_SAVE = 4,
    FC_COMMAND_SAVE_AS = 5,
    FC_COMMAND_SAVE_ALL = 6,
    FC_COMMAND_SELECT_ALL = 17,
    FC_COMMAND_ABOUT = 38,
    FC_COMMAND_CONTROL_PANEL = 52,
    FC_COMMAND_CLOSE_ALL = 66,
    FC_COMMAND_BROWSER = 176,
};

// Window kinds this module opens.
enum : int16_t {
    FC_WINDOW_KIND_FIGURE_EDITOR = 1,
    FC_WINDOW_KIND_STAGE = 2,
    FC_WINDOW_KIND_STANCE_PALETTE = 3,
    FC_WINDOW_KIND_TIME_LINE = 4,
    FC_WINDOW_KIND_STANCE = 5,
    FC_WINDOW_KIND_CONTROL_PANEL = 7,
    FC_WINDOW_KIND_FLOATING = 8,
    FC_WINDOW_KIND_BROWSER = 14,
};

// The error of a file that nothing opens: code 6 of the document class.
constexpr int32_t FC_ERROR_NOTHING_ACCEPTS = 6;

// The readers of files that other subsystems bring (plug-in files, image sequences,
// scripts, animations, movies, model files). Each answers whether it took the file
// (errors on the stack); a member that is not installed takes nothing, so the file
// goes on to the next branch and, when nothing takes it, ends with error 6 of class 9.
struct fc_hooks_type {
    bool (*plugin_file_register)(const FM_FILE_IDENTIFIER_TYPE* file);
    bool (*pics_file_open)(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only);
    bool (*script_file_do)(const FM_FILE_IDENTIFIER_TYPE* file);
    // A new dance document from an animation file: its id, -1 when not read.
    int32_t (*animation_file_read)(const FM_FILE_IDENTIFIER_TYPE* file);
    bool (*movie_file_open)(const FM_FILE_IDENTIFIER_TYPE* file);
    // A new dance from a model or figure file: its id, -1 when not read.
    int32_t (*model_file_read)(const FM_FILE_IDENTIFIER_TYPE* file);
    // The file browser's preview of a file: closed before that file opens, reopened after.
    bool (*browser_preview_close)(const FM_FILE_IDENTIFIER_TYPE* file);
    void (*browser_preview_reopen)(const FM_FILE_IDENTIFIER_TYPE* file);
    // Enters the body of the dance's first dancer: the figure editor so made or found,
    // -1 when none.
    int32_t (*dance_first_body_enter)(int32_t document);
};
extern fc_hooks_type fc_hooks;

// Command functions (modes 0 ask, 1 run; 255 for any other).
uint8_t fc_command_function_new(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_open(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_close(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_save(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_save_as(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_save_all(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_about(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_function_close_all(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_control_panel(int16_t command, intptr_t parameter, int32_t target, char mode);
uint8_t fc_command_browser(int16_t command, intptr_t parameter, int32_t target, char mode);

// Binds the functions above into the command tables, and installs fc_open_e as the
// launch's file opener and the documents' save question and notices.
void fc_file_commands_install();

// The shell commands library's one install: the file commands above, the window
// commands, the plug-in files the user opens (registered with the filters), and clones
// that open where their window was kept.
void fc_shell_commands_install();

// Before a new dance or a stance palette opens: true to go on, false when the user
// stopped it.
bool fc_close_open_dances_f(int16_t command);

// Opens a file as the Open command does: when it makes a new dance or stance palette
// (a dance or palette document not open yet, or a file an animation or model import
// takes), the dances open before follow the close preference, asked first and closed,
// each with its save question, only once the new document is there. False when the user
// stopped the open at the question; what the open reports is on the error stack.
bool fc_open_closing_dances_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only);

// The windows of a document: time line and stance windows when asked, the figure
// editor on the first dancer, then the stage; arranged inside the document area.
void fc_file_command_windows_create(int32_t document, bool stage, bool time_line, bool figure_editor,
                                    bool stance);
// A new dance's windows by the general preferences (stage and time line without them).
void fc_file_command_dance_windows_create(int32_t document);

// A new dance from a model or figure file, one dancer per figure, with its windows and
// named after the file: its id, or -1 (the reader's errors dropped).
int32_t fc_file_model_file_read_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t flag);

// Opens any file. read_only: 1 opens documents read-only. Answers whether an error is
// pending.
bool fc_open_e(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only);

// The open dialog for animations, stance palettes and joint-map documents (menu 37),
// titled with the name of command 159. True with the chosen file; read_only is 0.
bool fc_animations_and_palettes_file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* file, uint8_t* read_only);

// The open dialog for figures to import (menu 42), titled with the name of command
// 170. True with the chosen file; read_only is 0.
bool fc_file_identifier_get_import_figures_f(FM_FILE_IDENTIFIER_TYPE* file, uint8_t* read_only);

// The map of the general Open dialog: which file kinds and formats each entry shows.
void* fc_open_kind_active_menu_map_create_f();

// The application's name (string 18009) into out (256 bytes).
void apl_application_name_get(char* out);

// Forgets installed readers (tests).
void fc_test_reset();
