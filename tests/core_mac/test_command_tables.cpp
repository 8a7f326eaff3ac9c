// The static command data: the directory in search order, the general table's
// capacity, the command-menu map and which table serves a command.
#include <cstring>
#include <map>
#include <set>

#include "ct_command_tables.h"
#include "shell_fixture.h"

namespace {

using CommandTables = ShellTest;

// The order is behaviour, not layout: when two active tables hold a command, the earlier one
// serves it. The stop, picture and movie tables stand at the front so that they win over the file
// and dance tables for shared commands such as stop and close.
TEST_F(CommandTables, DirectoryHoldsTheTwentyFourTablesInSearchOrder)
{
    const char* order[] = {
        "dn_dance_command_stop_animation_table", "pi_pics_window_command_table",
        "qmw_quicktime_movie_window_command_table", "fc_file_command_always_active_command_table", "ct_command_table",
        "acc_animation_camera_command_table", "acc_animation_camera_selection_command_table",
        "acc_animation_camera_command_control_table", "fc_file_command_command_table", "sg_stage_command_table",
        "sg_stage_selection_command_table", "tl_time_line_selection_command_table", "tl_time_line_command_table",
        "bc_body_command_table", "bc_body_selection_command_table", "dn_dance_command_table",
        "sn_stance_command_table", "se_stance_edit_command_table", "se_stance_edit_selection_command_table",
        "sg_stage_command_control_table", "pp_print_preview_command_table", "wc_window_commands_table_layer_back",
        "wc_window_commands_table", "vdw_video_window_command_table"};
    // A table added to or taken from the directory stops the build here until the list above
    // agrees with CT_TABLE_COUNT.
    static_assert(sizeof order / sizeof order[0] == CT_TABLE_COUNT);
    for (int i = 0; i < CT_TABLE_COUNT; ++i) {
        ASSERT_NE(ct_command_table_directory[i], nullptr);
        EXPECT_STREQ(ct_command_table_directory[i]->name, order[i]) << i;
        EXPECT_EQ(ct_command_table_directory[i]->active, 1) << order[i];
    }
    // The null after the last table ends the directory. Loops that walk it until *t is null rely
    // on this entry.
    EXPECT_EQ(ct_command_table_directory[CT_TABLE_COUNT], nullptr);
}

TEST_F(CommandTables, TargetsKindsAndLayersOfTables)
{
    struct row {
        const char* name;
        uint8_t target;
        int16_t document_kind, window_kind, layer;
        uint8_t needs_active, needs_selection;
    };
    // A value of -1 accepts any document kind, window kind or layer. The stance table, for
    // example, wants a kind 5 window on layer 4 whose document is of kind 1, while
    // wc_window_commands_table takes any window, active or not.
    const row rows[] = {
        {"dn_dance_command_stop_animation_table", CM_TARGET_WINDOW, -1, 2, 0, 1, 0},
        {"acc_animation_camera_command_control_table", CM_TARGET_WINDOW, -1, 15, -1, 1, 0},
        {"fc_file_command_command_table", CM_TARGET_DOCUMENT, -1, -1, 32000, 1, 0},
        {"sg_stage_selection_command_table", CM_TARGET_WINDOW, -1, 2, 32000, 1, 1},
        {"sn_stance_command_table", CM_TARGET_DOCUMENT, 1, 5, 4, 1, 0},
        {"wc_window_commands_table", CM_TARGET_WINDOW, -1, -1, -1, 0, 0},
        {"ct_command_table", CM_TARGET_NONE, -1, -1, -1, 0, 0},
    };
    for (const auto& r : rows) {
        CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f(r.name);
        ASSERT_NE(table, nullptr) << r.name;
        EXPECT_EQ(table->target, r.target) << r.name;
        EXPECT_EQ(table->document_kind, r.document_kind) << r.name;
        EXPECT_EQ(table->window_kind, r.window_kind) << r.name;
        EXPECT_EQ(table->layer, r.layer) << r.name;
        EXPECT_EQ(table->needs_active_window, r.needs_active) << r.name;
        EXPECT_EQ(table->needs_selection, r.needs_selection) << r.name;
    }
}

// The 8 fixed entries and 52 free ones put the capacity mark at index 60. A free entry looks like
// the end of the list to a search, since its command is CM_COMMAND_END; the mark in the function
// field tells registration where the room really ends.
TEST_F(CommandTables, GeneralTableHasItsFixedEntriesThenFiftyTwoFreeAndTheCapacityMark)
{
    CM_COMMAND_TABLE_TYPE* general = ct_command_table_find_f("ct_command_table");
    const int16_t fixed[] = {108, 67, 111, 274, 276, 273, 213, 281};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(general->entries[i].command, fixed[i]) << i;
    for (int i = 8; i < 8 + CT_GENERAL_FREE_ENTRIES; ++i) {
        EXPECT_EQ(general->entries[i].command, CM_COMMAND_END);
        EXPECT_EQ(general->entries[i].function, nullptr);
    }
    EXPECT_EQ(general->entries[8 + CT_GENERAL_FREE_ENTRIES].function, CM_COMMAND_FUNCTION_CAPACITY_END);
}

TEST_F(CommandTables, EntriesWithoutAskTakeTheTablesState)
{
    struct row {
        const char* table;
        int16_t command;
        uint8_t ask;
    };
    // Asking is a property of the entry, not of the command. Command 17 takes the table's state in
    // the stage and body tables but is asked about in the movie table, and 13 differs in the same
    // way between the stage selection and time line tables.
    const row rows[] = {
        {"sg_stage_command_table", 17, 0},           // select all, stage*
        {"bc_body_command_table", 17, 0},
        {"qmw_quicktime_movie_window_command_table", 17, 1},
        {"fc_file_command_always_active_command_table", 11, 0},
        {"fc_file_command_always_active_command_table", 52, 1},
        {"sg_stage_selection_command_table", 13, 0},
        {"tl_time_line_command_table", 13, 1},
    };
    for (const auto& r : rows) {
        CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f(r.table);
        const CM_COMMAND_FUNCTION_TYPE* found = nullptr;
        // Only the first match is kept, and the walk ends at the first CM_COMMAND_END.
        for (auto* e = table->entries; e->command != CM_COMMAND_END; ++e)
            if (!found && e->command == r.command) found = e;
        ASSERT_NE(found, nullptr) << r.table << " " << r.command;
        EXPECT_EQ(found->ask, r.ask) << r.table << " " << r.command;
    }
}

TEST_F(CommandTables, MapHasItsRowsWithTheDoubledCommandsAndTheSharedItem)
{
    int rows = 0;
    std::map<int16_t, int> per_command;
    for (const auto* row = ct_command_menu_table; row->command != CM_COMMAND_END; ++row) {
        ++rows;
        // operator[] starts a new command at zero, so this counts the rows of each command. The
        // four doubled commands must end with 2.
        ++per_command[row->command];
        EXPECT_GE(row->item, 1);
        EXPECT_EQ(row->reserved, 0);
    }
    EXPECT_EQ(rows, CT_COMMAND_MENU_ROWS);
    for (int16_t doubled : {103, 104, 181, 214}) EXPECT_EQ(per_command[doubled], 2) << doubled;
    // Commands 18 and 131 share item 1 of menu 7. From the item the lookup gives 18, so that is
    // the command a menu choice runs; from command 131 the same item is still found, so its state
    // and text can be reached.
    EXPECT_EQ(cm_menu_command_find_f(7, 1), 18);
    int16_t menu = 0, item = 0;
    ASSERT_TRUE(cm_command_menu_find_f(131, &menu, &item));
    EXPECT_EQ(menu, 7);
    EXPECT_EQ(item, 1);
    ASSERT_TRUE(cm_command_menu_find_f(11, &menu, &item));
    EXPECT_EQ(menu, 2);
    EXPECT_EQ(item, 22);
}

TEST_F(CommandTables, CommandsWithoutMenuItemsAreBoundByTablesOnly)
{
    // These commands have no item to choose, so they must be reachable through a table. The null
    // outputs ask only whether a row exists.
    for (int16_t command : {19, 29, 30, 169, 183, 184, 185, 213, 215, 217, 218, 228, 263, 265, 266, 276, 281}) {
        EXPECT_FALSE(cm_command_menu_find_f(command, nullptr, nullptr)) << command;
        bool bound = false;
        for (auto** t = ct_command_table_directory; *t; ++t)
            for (auto* e = (*t)->entries; e->command != CM_COMMAND_END; ++e) bound |= e->command == command;
        EXPECT_TRUE(bound) << command;
    }
    // Items whose command no table holds.
    for (int16_t command : {64, 114, 182, 280}) {
        // The opposite case: the item exists but no table has an entry. Choosing such an item can
        // do something only through a registered command or the menu's own function.
        EXPECT_TRUE(cm_command_menu_find_f(command, nullptr, nullptr)) << command;
        bool bound = false;
        for (auto** t = ct_command_table_directory; *t; ++t)
            for (auto* e = (*t)->entries; e->command != CM_COMMAND_END; ++e) bound |= e->command == command;
        EXPECT_FALSE(bound) << command;
    }
}

TEST_F(CommandTables, OnlyTheShellsOwnFunctionsAreInstalledAtStart)
{
    // A set, because one function name may appear in several entries and tables. Entries still
    // without a function are skipped, which leaves the names that are installed before any test
    // adds its own.
    std::set<std::string> installed;
    for (auto** t = ct_command_table_directory; *t; ++t)
        for (auto* e = (*t)->entries; e->command != CM_COMMAND_END; ++e)
            if (e->function && e->name) installed.insert(e->name);
    EXPECT_EQ(installed, (std::set<std::string>{"cm_command_function_null", "fc_command_function_quit",
                                                  "pf_preferences_command_function_dialog",
                                                  "en_command_icon_resources_build_f"}));
    // Installing under a name that no entry carries answers 0. Being bound is a separate matter:
    // the paste function is named by a table, and so bound, although the set above shows that it
    // is not installed.
    EXPECT_EQ(ct_command_function_install_f("no_such_function", cm_command_function_null), 0);
    EXPECT_TRUE(ct_command_function_bound_f("dn_command_function_dance_paste"));
}

} // namespace
