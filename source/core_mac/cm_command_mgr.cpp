// The command manager over the tables of ct_command_tables: target resolution, the
// lazy two-pass recomputation of enabled states, registration, and the command-menu
// map with the menu-item operations that go through it.
#include "cm_command_mgr.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>

#include "ct_command_tables.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "mn_menus.h"
#include "pl_window.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "vwh_view_window_hooks.h"

namespace {

// The parameter of the command function now running; kind none between commands.
cm_parameter_type g_running_parameter;

// Calls a command function with its parameter as the running one, and puts back the
// one of the command around it.
uint8_t function_call(cm_command_function_type function, int16_t command, cm_parameter_type parameter,
                      int32_t target, char mode)
{
    // Kept on the stack, so calls may nest: when a command function runs or asks another command,
    // its own parameter is in place again once the inner call returns.
    const cm_parameter_type outer = g_running_parameter;
    g_running_parameter = parameter;
    const uint8_t result = function(command, parameter.value, target, mode);
    g_running_parameter = outer;
    return result;
}

} // namespace

namespace {

constexpr int32_t kCommandNameBase = RSC_COMMAND_NAME_BASE;
// Its menu item gets this command's plain name back at the start of a recomputation, in
// cm_commands_enable_handle_do.
constexpr int16_t kCommandUndo = 12;
constexpr uint16_t kMarkCheck = 18;

cm_menu_command_function_type g_menu_functions[CM_MENU_COUNT];
cm_focus_command_function_type g_focus_function = nullptr;
// May be null: the loops over the map test the row pointer first, so a null map simply maps no
// command.
const CM_COMMAND_MENU_TYPE* g_map = ct_command_menu_table;
// The row found last: the same command is asked about several times in a row.
const CM_COMMAND_MENU_TYPE* g_map_last = nullptr;

// Guards the index into cm_command_enabled_table. The limit is 288, not CM_COMMAND_COUNT, so 282
// to 287 pass here although cm_command_name_id_get_f does not search them.
bool command_valid(int16_t command) { return command >= 0 && command < CM_COMMAND_ENABLED_COUNT; }

// Without the hook the answer is -1, the same as when no window is found, so callers need no test
// of their own.
int32_t front_window(int16_t kind, int16_t layer, bool visible_only)
{
    return vwh_hooks.front_window_find ? vwh_hooks.front_window_find(kind, layer, visible_only) : -1;
}

bool window_active(int32_t index) { return vwh_hooks.active_get && vwh_hooks.active_get(index); }

int32_t modal_window() { return front_window(-1, VW_LAYER_MODAL, true); }

void layer_maintain_do()
{
    if (vwh_hooks.layer_maintain_do) vwh_hooks.layer_maintain_do();
}

// Whether a table is active now, and its target.
bool table_state(const CM_COMMAND_TABLE_TYPE* table, int32_t modal, int32_t* target)
{
    *target = 0;
    // The target stays 0 unless the table is found active. While a modal window is up, a window or
    // document table can be active only if its window is that modal one.
    switch (table->target) {
    case CM_TARGET_DOCUMENT: {
        int32_t document = dc_top_document_find_layer_f(table->document_kind, table->layer);
        if (document < 0) return false;
        int32_t window = -1;
        // The document's window is looked up only when a test below needs it. It stays -1 when the
        // hook is missing, which fails both tests.
        if (modal >= 0 || table->needs_active_window)
            window = vwh_hooks.document_front_window_find
                         ? vwh_hooks.document_front_window_find(document, table->layer)
                         : -1;
        if (modal >= 0 && window != modal) return false;
        if (table->needs_active_window && (window < 0 || !window_active(window))) return false;
        *target = document;
        return true;
    }
    case CM_TARGET_WINDOW: {
        int32_t window = front_window(table->window_kind, table->layer, true);
        if (window < 0) return false;
        if (modal >= 0 && window != modal) return false;
        if (table->needs_active_window) {
            if (!window_active(window)) return false;
            // A missing selection hook counts as an empty selection, so the table is inactive.
            if (table->needs_selection &&
                (!vwh_hooks.selection_size_get || vwh_hooks.selection_size_get(window) == 0))
                return false;
        }
        *target = window;
        return true;
    }
    // A table without a target has no window to compare with the modal one, so it is inactive for
    // as long as a modal window is up.
    default:
        return modal < 0;
    }
}

bool front_is_system_window()
{
    // As the menu layer saw it at the last recomputation.
    return mn_system_menu_active != 0;
}

// The first row wins when a command stands in the map more than once. A command that is not found
// leaves the remembered row alone and costs a full scan each time.
const CM_COMMAND_MENU_TYPE* map_row_find(int16_t command)
{
    // This row points into the map it was found in, so whoever replaces g_map must clear it, as
    // cm_command_menu_table_set does.
    if (g_map_last && g_map_last->command == command) return g_map_last;
    for (const CM_COMMAND_MENU_TYPE* row = g_map; row && row->command != CM_COMMAND_END; ++row) {
        if (row->command == command) {
            g_map_last = row;
            return row;
        }
    }
    return nullptr;
}

// Whether any table, active or not, has a function for the command: a menu item for a
// command that nothing carries out would do nothing when chosen.
bool command_has_function(int16_t command)
{
    // The directory ends at a null pointer and a table's entries at command -1. Free entries of
    // the general table also carry -1, so the scan stops at the first of them.
    for (CM_COMMAND_TABLE_TYPE** slot = ct_command_table_directory; *slot; ++slot)
        for (const CM_COMMAND_FUNCTION_TYPE* entry = (*slot)->entries; entry->command != CM_COMMAND_END; ++entry)
            if (entry->command == command && entry->function && entry->function != CM_COMMAND_FUNCTION_CAPACITY_END)
                return true;
    return false;
}

// Items of commands without a function stay disabled, whatever the passes said. An item
// that opens a submenu is left to the submenu's own function, which has set it already
// (Unlock, for one, is enabled only while some dancer is locked).
void commands_without_function_disable()
{
    for (const CM_COMMAND_MENU_TYPE* row = g_map; row && row->command != CM_COMMAND_END; ++row)
        if (!command_has_function(row->command) && pl::menu_item_submenu(row->menu, row->item) == 0)
            cm_command_enable_set(row->command, 0);
}

// The focus's claim on the mapped commands overrides what the tables said.
void focus_commands_enable()
{
    // When the focus does not claim a command, the state the tables gave it stays.
    // cm_command_do_typed_f asks the focus first in the same way, so what is shown as enabled
    // agrees with what would run.
    if (!g_focus_function) return;
    for (const CM_COMMAND_MENU_TYPE* row = g_map; row && row->command != CM_COMMAND_END; ++row) {
        uint8_t answer = 0;
        if (g_focus_function(row->command, CM_MODE_ENABLE, &answer)) cm_command_enable_set(row->command, answer);
    }
}

} // namespace

// An address with all bits set, distinct from the null function of a free entry. That lets
// cm_command_register_f tell a free entry from the end of the table.
const cm_command_function_type CM_COMMAND_FUNCTION_CAPACITY_END =
    reinterpret_cast<cm_command_function_type>(~uintptr_t(0));

// Indexed by command and written through cm_command_enable_set, which checks the range and keeps
// the menu item in step; a direct write would leave the item as it was.
uint8_t cm_command_enabled_table[CM_COMMAND_ENABLED_COUNT];
// Starts at 1, so the first call of cm_commands_enable_handle_do computes the states.
uint8_t cm_commands_enable_handle_flag = 1;

void cm_command_mgr_initialize()
{
    for (auto& function : g_menu_functions) function = nullptr;
}

// Just sets the mark, so many changes in a row cost a single recomputation.
void cm_commands_enable_handle() { cm_commands_enable_handle_flag = 1; }

void cm_command_selection_change_handle() { cm_commands_enable_handle_flag = 1; }

void cm_commands_enable_handle_do()
{
    if (!cm_commands_enable_handle_flag) return;
    // Asking the command functions may raise the error count; it is put back at the end, so a
    // recomputation leaves no errors behind.
    int16_t errors = em_error_count_get_f();
    mn_menus_enable_all();
    // Cleared before any function is asked. A mark set during the passes, for example by a
    // registration, then survives for the next call, and a command run from inside them does not
    // start a second recomputation.
    cm_commands_enable_handle_flag = 0;

    // The default name goes in before the passes, so a text that a command function sets when
    // asked in mode 0 is not overwritten.
    char name[256];
    cm_command_name_get_f(kCommandUndo, name);
    cm_command_string_set(kCommandUndo, name);

    bool modal = modal_window() >= 0;
    for (int16_t menu = 0; menu < CM_MENU_COUNT; ++menu) {
        cm_menu_command_function_type function = g_menu_functions[menu];
        if (!function) continue;
        // Under a modal window the other per-menu functions are not called, and item 0 of their
        // menus is disabled instead. Menus without a function were skipped above.
        if (!modal || menu == CM_MENU_HELP)
            function(menu, 0, CM_MODE_ENABLE);
        else
            pl::menu_item_enable(menu, 0, false);
    }
    // Pass 0 must come first. If a command is listed in table A, which has just turned inactive,
    // and in active table B, pass 0 writes 0 for A and pass 1 then writes B's answer. The other
    // way round, pass 1 would already have updated A's active byte, and pass 0 would no longer see
    // the change.
    cm_commands_enable_set(0);
    cm_commands_enable_set(1);
    // Runs after the passes, since they may have written other states, and before the focus, which
    // can enable a command again that no table carries out.
    commands_without_function_disable();
    focus_commands_enable();
    mn_system_menus_enable_handle();
    if (vwh_hooks.enable_handle) vwh_hooks.enable_handle();
    mn_menu_bar_draw();
    em_error_count_set(errors);
}

void cm_commands_enable_set(int16_t pass)
{
    int32_t modal = modal_window();
    bool system_window = front_is_system_window();
    for (CM_COMMAND_TABLE_TYPE** slot = ct_command_table_directory; *slot; ++slot) {
        CM_COMMAND_TABLE_TYPE* table = *slot;
        int32_t target = 0;
        bool active = table_state(table, modal, &target);
        // Pass 0 takes tables whose stored state is active but which no longer are; pass 1 takes
        // the active ones. With a system window in front, both passes visit every table.
        bool visit = system_window || (pass == 1 ? active : (table->active && !active));
        if (visit) {
            for (CM_COMMAND_FUNCTION_TYPE* entry = table->entries; entry->command != CM_COMMAND_END; ++entry) {
                uint8_t enabled;
                // No function gives 0. With ask set, the function decides, but it is called only
                // for an active table, so it never gets the placeholder target 0 of an inactive
                // one. Otherwise the table's state is the answer.
                if (!entry->function)
                    enabled = 0;
                else if (entry->ask)
                    enabled = active && function_call(entry->function, entry->command, cm_parameter_type{}, target,
                                                     CM_MODE_ENABLE) != 0;
                else
                    enabled = active;
                cm_command_enable_set(entry->command, enabled);
            }
        }
        // Also what cm_command_function_find_f goes by, so which table runs a command depends on
        // the last pass made.
        table->active = active;
    }
}

// The search ends at the first active table that lists the command, even if that entry has no
// function; later tables are then not tried. The active bytes are as old as the last pass.
CM_COMMAND_FUNCTION_TYPE* cm_command_function_find_f(int16_t command, CM_COMMAND_TABLE_TYPE** table_out)
{
    for (CM_COMMAND_TABLE_TYPE** slot = ct_command_table_directory; *slot; ++slot) {
        CM_COMMAND_TABLE_TYPE* table = *slot;
        if (!table->active) continue;
        for (CM_COMMAND_FUNCTION_TYPE* entry = table->entries; entry->command != CM_COMMAND_END; ++entry) {
            if (entry->command == command) {
                if (table_out) *table_out = table;
                return entry;
            }
        }
    }
    if (table_out) *table_out = nullptr;
    return nullptr;
}


cm_parameter_type cm_parameter_number(intptr_t number)
{
    // 7 becomes kind number with value 7; 0 becomes kind none with value 0, so a function cannot
    // tell a passed 0 from no parameter.
    return {number ? CM_PARAMETER_NUMBER : CM_PARAMETER_NONE, number};
}

cm_parameter_type cm_parameter_file(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return {};
    // Holds the caller's address, not a copy: the identifier must stay alive until the command
    // returns.
    return {CM_PARAMETER_FILE, reinterpret_cast<intptr_t>(file)};
}

cm_parameter_type cm_parameter_text(const char* text)
{
    if (!text) return {};
    // As with a file, the text is not copied and must outlive the command.
    return {CM_PARAMETER_TEXT, reinterpret_cast<intptr_t>(text)};
}

cm_parameter_type cm_command_parameter_get_f()
{
    return g_running_parameter;
}

const FM_FILE_IDENTIFIER_TYPE* cm_command_parameter_file_get_f()
{
    // The kind is tested before the cast, because the value of another kind may be a plain number
    // or the address of something else.
    if (g_running_parameter.kind != CM_PARAMETER_FILE) return nullptr;
    return reinterpret_cast<const FM_FILE_IDENTIFIER_TYPE*>(g_running_parameter.value);
}

const char* cm_command_parameter_text_get_f()
{
    if (g_running_parameter.kind != CM_PARAMETER_TEXT) return nullptr;
    return reinterpret_cast<const char*>(g_running_parameter.value);
}

uint8_t cm_command_do_f(int16_t command, intptr_t parameter, int32_t target, char mode)
{
    return cm_command_do_typed_f(command, cm_parameter_number(parameter), target, mode);
}

uint8_t cm_command_do_typed_f(int16_t command, cm_parameter_type parameter, int32_t target, char mode)
{
    // Comes before the recomputation and the target search, as both look at the front windows.
    layer_maintain_do();
    // A run first brings marked states up to date, so a table that has just become active is
    // found. A mode 0 question is answered from the table states as they stand.
    if (mode != CM_MODE_ENABLE) cm_commands_enable_handle_do();
    uint8_t focus_answer = 0;
    // An explicit target skips the focus: the caller has already chosen what the command works on.
    if (target == -1 && g_focus_function && g_focus_function(command, mode, &focus_answer)) return focus_answer;
    CM_COMMAND_TABLE_TYPE* table = nullptr;
    CM_COMMAND_FUNCTION_TYPE* entry = cm_command_function_find_f(command, &table);
    if (!entry || !entry->function || entry->function == CM_COMMAND_FUNCTION_CAPACITY_END) return 0;
    // The target is resolved now, not taken from the last recomputation. If none is found the
    // function is not called and the answer is 0. A table without a target replaces whatever the
    // caller passed with 0.
    switch (table->target) {
    case CM_TARGET_DOCUMENT:
        if (target == -1) target = dc_top_document_find_layer_f(table->document_kind, table->layer);
        if (target == -1) return 0;
        break;
    case CM_TARGET_WINDOW:
        if (target == -1) target = front_window(table->window_kind, table->layer, false);
        if (target == -1) return 0;
        break;
    default:
        target = 0;
        break;
    }
    return function_call(entry->function, command, parameter, target, mode);
}

void cm_command_execute(int16_t command)
{
    cm_command_do_f(command, 0, -1, CM_MODE_EXECUTE);
}

void cm_menu_item_execute(int16_t menu, int16_t item, int16_t)
{
    int16_t command = cm_menu_command_find_f(menu, item);
    // An answer of 0 also covers a command with no active table or target, so the menu's own
    // function gets its turn then too.
    if (command >= 0 && cm_command_do_f(command, 0, -1, CM_MODE_EXECUTE)) return;
    if (menu >= 0 && menu < CM_MENU_COUNT && g_menu_functions[menu])
        g_menu_functions[menu](menu, item, CM_MODE_EXECUTE);
}

int16_t cm_command_register_f(int16_t command, const char*, cm_command_function_type function, const void*,
                              uint8_t ask, uint8_t flag)
{
    CM_COMMAND_TABLE_TYPE* general = ct_command_table_find_f("ct_command_table");
    if (!general || !command_valid(command)) return 0;
    // The loop has no count and relies on the capacity mark in the table's last entry; without it
    // the search would run past the array.
    for (CM_COMMAND_FUNCTION_TYPE* entry = general->entries;
         entry->function != CM_COMMAND_FUNCTION_CAPACITY_END; ++entry) {
        // Free means command -1 and a null function together. Taking the first such entry keeps
        // the used ones contiguous, which matters because other loops stop at the first -1. A
        // command registered twice takes two entries, and the lookup finds the earlier one.
        if (entry->command != CM_COMMAND_END || entry->function) continue;
        *entry = CM_COMMAND_FUNCTION_TYPE{command, function, ask, flag, nullptr};
        // Without the mark the new command would keep its old enabled byte until something else
        // caused a recomputation.
        cm_commands_enable_handle();
        return command;
    }
    return 0;
}

void cm_focus_command_function_set(cm_focus_command_function_type function)
{
    g_focus_function = function;
    // The focus's answers are part of the enabled states, so a change of function makes them
    // stale.
    cm_commands_enable_handle();
}

void cm_menu_command_function_set(int16_t menu, cm_menu_command_function_type function)
{
    // An id outside 0 to 95 is ignored; a null function takes the menu's function away.
    if (menu >= 0 && menu < CM_MENU_COUNT) g_menu_functions[menu] = function;
}

cm_menu_command_function_type cm_menu_command_function_get_f(int16_t menu)
{
    return menu >= 0 && menu < CM_MENU_COUNT ? g_menu_functions[menu] : nullptr;
}

void cm_command_menu_table_set(const CM_COMMAND_MENU_TYPE* map)
{
    g_map = map;
    // The remembered row belongs to the old map and would otherwise still be returned for its
    // command.
    g_map_last = nullptr;
}

const CM_COMMAND_MENU_TYPE* cm_command_menu_table_get_f() { return g_map; }

bool cm_command_menu_find_f(int16_t command, int16_t* menu, int16_t* item)
{
    // Either out pointer may be null. Neither is written when the command has no row, so callers
    // must test the answer before using them.
    const CM_COMMAND_MENU_TYPE* row = map_row_find(command);
    if (!row) return false;
    if (menu) *menu = row->menu;
    if (item) *item = row->item;
    return true;
}

int16_t cm_menu_command_find_f(int16_t menu, int16_t item)
{
    // The reverse search has no remembered row and gives the first match; -1 is outside the
    // command range, so it cannot be mistaken for a command.
    for (const CM_COMMAND_MENU_TYPE* row = g_map; row && row->command != CM_COMMAND_END; ++row)
        if (row->menu == menu && row->item == item) return row->command;
    return -1;
}

void cm_command_string_set(int16_t command, const char* text)
{
    int16_t menu, item;
    if (cm_command_menu_find_f(command, &menu, &item)) pl::menu_item_text_set(menu, item, text);
}

void cm_command_string_get_f(int16_t command, char* out, int16_t)
{
    // Emptied first, so a command without an item gives an empty text rather than leaving the
    // buffer as it was.
    out[0] = '\0';
    int16_t menu, item;
    if (cm_command_menu_find_f(command, &menu, &item))
        st_str_copy_f(out, pl::menu_item_text(menu, item).c_str(), 256);
}

void cm_command_check_set(int16_t command, uint8_t flag)
{
    int16_t menu, item;
    if (cm_command_menu_find_f(command, &menu, &item)) pl::menu_item_mark_set(menu, item, flag ? kMarkCheck : 0);
}

void cm_command_submenu_set(int16_t command, int16_t submenu)
{
    int16_t menu, item;
    if (cm_command_menu_find_f(command, &menu, &item)) pl::menu_item_submenu_set(menu, item, submenu);
}

void cm_command_enable_set(int16_t command, uint8_t flag)
{
    if (!command_valid(command)) return;
    // Stored even when the command has no menu item, so cm_command_enable_get_f also answers for
    // commands outside the map.
    cm_command_enabled_table[command] = flag;
    int16_t menu, item;
    // Through the menus' own call, so a disabled item loses its check: a greyed "Lock
    // Dancer" with nothing selected must not look as if something were locked.
    if (cm_command_menu_find_f(command, &menu, &item)) mn_item_enable_set(menu, item, flag != 0 ? 1 : 0);
}

uint8_t cm_command_enable_get_f(int16_t command)
{
    // Reads the stored byte without recomputing, so while the mark is set the answer may be out of
    // date. An invalid number counts as disabled.
    return command_valid(command) ? cm_command_enabled_table[command] : 0;
}

void cm_command_name_get_f(int16_t command, char* out)
{
    out[0] = '\0';
    // The string id is the base plus the command: with base 5400, command 12 has string 5412. An
    // invalid number leaves the text empty.
    if (command_valid(command)) st_string_get_f(out, kCommandNameBase + command);
}

int16_t cm_command_name_id_get_f(const char* name)
{
    for (int16_t command = 0; command < CM_COMMAND_COUNT; ++command) {
        char candidate[256];
        cm_command_name_get_f(command, candidate);
        // Commands without a name are passed over, so an empty text matches none of them and gives
        // -1.
        if (candidate[0] && strcasecmp(candidate, name) == 0) return command;
    }
    return -1;
}

uint8_t cm_command_function_null(int16_t, intptr_t, int32_t, char mode)
{
    // Modes 0 and 1 answer 1, that is enabled and done; mode 2 and above answer 255.
    return mode > CM_MODE_EXECUTE ? CM_MODE_NOT_SUPPORTED : 1;
}

void cm_test_reset()
{
    ct_command_tables_reset();
    cm_command_mgr_initialize();
    g_focus_function = nullptr;
    // Set through the function rather than by assignment, so the remembered row is cleared as
    // well.
    cm_command_menu_table_set(ct_command_menu_table);
    std::memset(cm_command_enabled_table, 0, sizeof cm_command_enabled_table);
    cm_commands_enable_handle_flag = 1;
}
