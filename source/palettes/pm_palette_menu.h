// Palette menus: palette-menu documents shown as menus of the menu bar. A menu of a
// document kind (stance palettes or dances) lists files sorted by name under its items
// Add, Remove and Close; a folder menu lists the contents of a folder beside the program
// (its subfolders as submenus), as a menu of its own or appended to one of the program's
// menus. Choosing a file opens it.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "pm_palette_menu_document.h"

// Items of a document-kind menu.
enum : int16_t {
    PM_ITEM_ADD = 1,
    PM_ITEM_REMOVE = 2,
    PM_ITEM_CLOSE = 3,
    PM_ITEM_DIVIDER = 4,
    PM_ITEM_FIRST_FILE = 5,
};
// The program's menus that receive folder menus at start-up.
constexpr int16_t PM_MENU_SOUND = 38;
constexpr int16_t PM_MENU_HELP = 43;
// The command that makes a new palette menu.
constexpr int16_t PM_COMMAND_NEW_PALETTE_MENU = 56;

// The palette-menu document whose menu is `menu`, in document order; -1 when none.
int32_t pm_palette_menu_document_id_get_f(int16_t menu);

// Makes the document's menu titled `title` (the document's name when null): the error flag.
uint8_t pm_palette_menu_menu_create_e(int32_t document, const char* title);
// Rebuilds the file items; nothing when the document has no menu.
void pm_palette_menu_menu_build(int32_t document, const char* unused);
// The command function of every palette menu.
uint8_t pm_palette_menu_command_function_f(int16_t menu, int16_t item, char mode);

// Opens the file at a list index; `opened` receives the opened document or -1. False when
// there is no such entry, when Shift took the insert path, or when the file was not found.
bool pm_palette_menu_pallette_open_f(int32_t document, int32_t index, uint8_t with_windows, uint8_t locate,
                                     uint8_t locate_too, int32_t* opened);
// Adds the front document of the menu's kind (mode 1) or answers whether it could (mode 0).
bool pm_palette_menu_pallette_add_f(int32_t document, int16_t mode);
// Adds the file of `other` to the list in name order; an entry of the same name takes
// the document's file as its path. True when no entry had that name. Mode 0 only asks.
bool pm_palette_menu_document_add_f(int32_t document, int32_t other, int16_t mode);
// Offers a document just opened or saved to the first auto-add menu of its kind.
bool pm_palette_menu_auto_add_f(int32_t document);
// Runs the remove dialog over the list; 1.
int16_t pm_palette_menu_pallette_remove_f(int32_t document);
// The first listed file named `name` (ignoring case) among the menus of a document kind.
bool pm_palette_menu_item_find_f(int16_t kind, const char* name, int32_t* document, int32_t* index);
// Completes a new palette menu from the menu-kind dialog and a save: the error flag (the
// user's cancel is error 4 of class 3).
uint8_t pm_palette_menu_document_kind_dialog_do(int32_t document);

// Builds a folder menu of `folder` into menu `menu` (0: a new menu titled with the
// folder file's name): the new document, -1 when it could not be made.
int32_t pm_palette_menu_directory_directory_menu_build_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, int16_t menu,
                                                         const FM_FILE_IDENTIFIER_TYPE* folder_file);
// The folder of that name beside the program as a folder menu appended to `menu` (0: a
// menu of its own); -1 when there is no such folder or an error was pending.
int32_t pm_palette_menu_named_directory_menu_append_f(const char* name, int16_t menu);
int32_t pm_palette_menu_named_directory_menu_build_f(const char* name);
// The folder menus of start-up: the examples as a menu, the tutorials into Help, the
// soundtracks into Sound, the documentation as a menu.
void pm_palette_menu_folder_menus_build();

// Choosing a file with Shift held: the file is found again (its path relinked). What the
// file would contribute to the front dance is not decided, so no dance changes; true
// when the file was found.
bool pm_palette_menu_file_insert_e(fp_file_path_hndl path, DT_DATA_HEADER_TYPE_STRUCT** list);

// Document functions of palette menus with their menus.
void pm_palette_menu_document_dispose(int32_t document);
uint8_t pm_palette_menu_function_windows_open_f(int32_t document);

// Installs the document functions, the new-palette-menu command, the automatic adding
// of opened and saved documents and the start-up folder menus.
void pm_palette_menus_install();
