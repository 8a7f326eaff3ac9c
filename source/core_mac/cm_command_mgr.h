// The command manager: every user action is a numbered command (0 to 281), bound by
// static command tables to a command function and a target (nothing, the front view
// window of a window kind and layer, or the document of the front-most window of a
// document kind and layer). It keeps one enabled state per command, recomputes them
// lazily in two passes when marked, runs commands on their resolved targets, and
// meets the menus through the command-menu map.
#pragma once

#include <cstdint>

struct FM_FILE_IDENTIFIER_TYPE;

constexpr int16_t CM_COMMAND_COUNT = 282;        // commands 0..281
constexpr int16_t CM_COMMAND_ENABLED_COUNT = 288;
constexpr int16_t CM_COMMAND_END = -1;            // ends every list
constexpr int16_t CM_MENU_COUNT = 96;             // per-menu functions: menu ids 0..95
constexpr int16_t CM_MENU_HELP = 43;

// Modes of a command function: 0 asks whether the command is enabled (the function
// may set its item's mark or text), 1 runs it; other modes answer 255.
constexpr char CM_MODE_ENABLE = 0;
constexpr char CM_MODE_EXECUTE = 1;
constexpr uint8_t CM_MODE_NOT_SUPPORTED = 255;

// Targets of a table.
enum : uint8_t { CM_TARGET_NONE = 0, CM_TARGET_WINDOW = 1, CM_TARGET_DOCUMENT = 2 };

// A command function: the command, a parameter chosen by the caller (a number or an
// address; 0 from menus and keys), the target (a window index, a document id or 0) and
// the mode. Answers 1 enabled or done, 0 disabled or not done.
typedef uint8_t (*cm_command_function_type)(int16_t command, intptr_t parameter, int32_t target, char mode);
// A per-menu function: mode 0 sets up the menu's enabled items, mode 1 runs an item.
typedef uint8_t (*cm_menu_command_function_type)(int16_t menu, int16_t item, char mode);

// One entry of a table. `name` is the name of the command function the entry is
// bound to; the module that owns that function installs it by name at start-up, and
// an entry whose function is not installed is disabled and runs nothing.
struct CM_COMMAND_FUNCTION_TYPE {
    int16_t command;
    cm_command_function_type function;
    uint8_t ask;     // 1: the enabled state comes from the function in mode 0
    uint8_t flag;    // stored by registration, not read
    const char* name;
};

struct CM_COMMAND_TABLE_TYPE {
    int16_t group;          // not read by the command manager
    uint8_t active;         // the state at the last recomputation; 1 at start
    uint8_t target;
    int16_t document_kind;  // -1 any; target 2
    int16_t window_kind;    // -1 any; target 1
    int16_t layer;          // -1 any
    uint8_t needs_active_window;
    uint8_t needs_selection;  // target 1
    int32_t reserved;         // 0, not read
    CM_COMMAND_FUNCTION_TYPE* entries;  // ended by command -1
    const char* name;
};

// One row of a command-menu map; the map ends at command -1.
struct CM_COMMAND_MENU_TYPE {
    int16_t command;
    int16_t menu;
    int16_t item;  // from 1
    int16_t reserved;
};

// The end-of-capacity mark of the general table's last entry.
extern const cm_command_function_type CM_COMMAND_FUNCTION_CAPACITY_END;

// The enabled byte of every command.
extern uint8_t cm_command_enabled_table[CM_COMMAND_ENABLED_COUNT];
extern uint8_t cm_commands_enable_handle_flag;

// Start-up: empties the per-menu functions.
void cm_command_mgr_initialize();

// Marks the enabled states for recomputation at the end of the event-loop pass.
void cm_commands_enable_handle();
void cm_command_selection_change_handle();
// Recomputes when marked.
void cm_commands_enable_handle_do();
// One enable pass (0 disables what turned inactive, 1 enables what is active).
void cm_commands_enable_set(int16_t pass);

// What a command's parameter is. A command function still receives the parameter as
// one word (a number or an address); the kind says what that word is, so that a text
// or a plain number is never read as a file identifier.
enum cm_parameter_kind : uint8_t {
    CM_PARAMETER_NONE = 0,
    CM_PARAMETER_NUMBER = 1,
    CM_PARAMETER_FILE = 2,  // the address of a file identifier
    CM_PARAMETER_TEXT = 3,  // the address of a zero-terminated text
};

struct cm_parameter_type {
    cm_parameter_kind kind = CM_PARAMETER_NONE;
    intptr_t value = 0;  // what the command function receives
};

cm_parameter_type cm_parameter_number(intptr_t number);  // 0 is kind none
cm_parameter_type cm_parameter_file(const FM_FILE_IDENTIFIER_TYPE* file);
cm_parameter_type cm_parameter_text(const char* text);

// Runs a command (mode 1) or asks it (mode 0); a target of -1 is resolved from the
// table. The function's answer, or 0 without an active table, function or target.
uint8_t cm_command_do_typed_f(int16_t command, cm_parameter_type parameter, int32_t target, char mode);
// The same with a number as the parameter (0 for none): the form menus, keys and
// plug-ins use. A number is never taken for an address.
uint8_t cm_command_do_f(int16_t command, intptr_t parameter, int32_t target, char mode);
// The parameter of the command function that is running now (nested commands each see
// their own); kind none outside every command function.
cm_parameter_type cm_command_parameter_get_f();
// The running command's file identifier, null unless its parameter is one.
const FM_FILE_IDENTIFIER_TYPE* cm_command_parameter_file_get_f();
// The running command's text, null unless its parameter is one.
const char* cm_command_parameter_text_get_f();
void cm_command_execute(int16_t command);
// A menu choice: the mapped command runs; when none is mapped or it answers 0, the
// menu's own function gets the item.
void cm_menu_item_execute(int16_t menu, int16_t item, int16_t ignored);

// The entry (and its table) that would run the command: the first table in directory
// order that is active and lists it; null when none.
CM_COMMAND_FUNCTION_TYPE* cm_command_function_find_f(int16_t command, CM_COMMAND_TABLE_TYPE** table);
// Puts a command into the first free entry of the general table; the command, or 0
// when the table is full. The name and file are not used.
int16_t cm_command_register_f(int16_t command, const char* name, cm_command_function_type function,
                              const void* file_identifier, uint8_t ask, uint8_t flag);
void cm_menu_command_function_set(int16_t menu, cm_menu_command_function_type function);
cm_menu_command_function_type cm_menu_command_function_get_f(int16_t menu);

// The command-menu map in use.
void cm_command_menu_table_set(const CM_COMMAND_MENU_TYPE* map);
const CM_COMMAND_MENU_TYPE* cm_command_menu_table_get_f();
bool cm_command_menu_find_f(int16_t command, int16_t* menu, int16_t* item);
int16_t cm_menu_command_find_f(int16_t menu, int16_t item);

// Menu-item operations through the map; nothing when the command has no item.
void cm_command_string_set(int16_t command, const char* text);
// out: 256 bytes; empty when the command has no item.
void cm_command_string_get_f(int16_t command, char* out, int16_t ignored);
void cm_command_check_set(int16_t command, uint8_t flag);
void cm_command_submenu_set(int16_t command, int16_t menu);
void cm_command_enable_set(int16_t command, uint8_t flag);
uint8_t cm_command_enable_get_f(int16_t command);

// Names: string 5400 + command (out: 256 bytes); the first command whose name equals
// the text ignoring case, -1 when none.
void cm_command_name_get_f(int16_t command, char* out);
int16_t cm_command_name_id_get_f(const char* name);

// The keyboard focus's claim on a command, asked before the tables whenever the command
// comes without a target (a menu choice or its key): a focused text field takes the
// Edit commands. Answers whether the focus takes the command; when it does, *answer is
// the command's answer for the mode (0 asks: enabled; 1 runs: done). Not installed (or
// null): nothing takes commands ahead of the tables.
typedef bool (*cm_focus_command_function_type)(int16_t command, char mode, uint8_t* answer);
void cm_focus_command_function_set(cm_focus_command_function_type function);

// The command that always is enabled and does nothing.
uint8_t cm_command_function_null(int16_t command, intptr_t parameter, int32_t target, char mode);

// Back to the start state: all tables active, free entries empty, default map, no
// per-menu functions, enabled bytes 0, recomputation marked (tests).
void cm_test_reset();
