// The static data of the command system: the 24 command tables in search order, the
// command vocabulary (which function serves each command in which tables) and the
// command-menu map in use at start.
#pragma once

#include <cstdint>

#include "cm_command_mgr.h"

constexpr int16_t CT_TABLE_COUNT = 24;
constexpr int16_t CT_COMMAND_MENU_ROWS = 218;
constexpr int16_t CT_GENERAL_FREE_ENTRIES = 52;

// The directory in search order, ended by null.
extern CM_COMMAND_TABLE_TYPE* ct_command_table_directory[CT_TABLE_COUNT + 1];
// The map in use at start, ended by command -1.
extern const CM_COMMAND_MENU_TYPE ct_command_menu_table[CT_COMMAND_MENU_ROWS + 1];

// The table of a directory name ("ct_command_table"); null when none.
CM_COMMAND_TABLE_TYPE* ct_command_table_find_f(const char* name);

// Installs a command function in every entry bound to its name; the number of
// entries it now serves (0: no entry is bound to that name).
int32_t ct_command_function_install_f(const char* name, cm_command_function_type function);
// Whether any entry is bound to the name; the names of entries still without function
// are those of modules not present in this program.
bool ct_command_function_bound_f(const char* name);

// Rebuilds the tables from the vocabulary: every table active, the general table's
// free entries empty, only the shell's own functions installed (start-up, tests).
void ct_command_tables_reset();
