// Running commands on their targets and the lazy two-pass recomputation of enabled
// states, over the real tables and a scripted window registry.
#include <cstring>
#include <vector>

#include "ct_command_tables.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "mn_menus.h"
#include "shell_fixture.h"

namespace {

using CommandManager = ShellTest;

// Window kinds passed as .kind to window_add. Most window tables name the kind they serve, so the
// front window's kind decides which table is active.
constexpr int16_t kStage = 2, kPics = 9, kMovie = 13;

// The returned id goes into a window's .document. A table whose target is a document hands that
// id, not the window's, to its command functions.
int32_t dance_document()
{
    return dc_document_allocate_f(0);
}

// Four functions from tables with different targets are installed, then a stage window and a modal
// window on layer 1 are added. A table stays active only if its target search ends at the modal
// window. The second half removes that window and expects the same commands back.
TEST_F(CommandManager, ModalWindowLeavesOnlyTablesThatFindIt)
{
    function_install("fc_command_function_new");                   // always*: target none
    function_install("dn_command_function_dance_animate");         // dance: target document
    function_install("wc_window_command_function_arrange");        // window: any kind, any layer
    function_install("dn_command_function_dance_undo");            // stage
    int32_t dance = dance_document();
    window_add({.kind = kStage, .layer = 32000, .document = dance});
    int32_t modal = window_add({.kind = 20, .layer = 1});
    // Static, because the captureless lambdas below can reach it without a capture, as a plain
    // function pointer requires. It has one counter per menu number; 96 is the first number
    // cm_menu_command_function_set refuses. The memset matters when the test runs twice in one
    // process.
    static int asked[96];
    std::memset(asked, 0, sizeof asked);
    cm_menu_command_function_set(43, [](int16_t menu, int16_t, char) -> uint8_t { return ++asked[menu], 1; });
    cm_menu_command_function_set(6, [](int16_t menu, int16_t, char) -> uint8_t { return ++asked[menu], 1; });

    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(1), 0);    // target 0: inactive under a modal window
    EXPECT_EQ(cm_command_enable_get_f(20), 0);   // target 2: inactive
    EXPECT_EQ(cm_command_enable_get_f(12), 0);   // the stage window is not the modal one
    EXPECT_EQ(cm_command_enable_get_f(103), 1);  // the window table finds the modal window
    // Mode 0 is the question "are you enabled?" and mode 1 is a run. The ASSERT guards the [0] on
    // the next line.
    ASSERT_EQ(calls_of(103, 0).size(), 1u);
    EXPECT_EQ(calls_of(103, 0)[0].target, modal);
    // Per-menu functions are asked during the recomputation too. Under the modal window menu 43's
    // function is still asked once while menu 6's is passed over; menu 6 gets its first question
    // only after the modal window is gone.
    EXPECT_EQ(asked[43], 1);
    EXPECT_EQ(asked[6], 0);

    window_remove(modal);
    // The earlier pass used up the mark, so the recomputation has to be requested again before the
    // next call does any work.
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(1), 1);
    EXPECT_EQ(cm_command_enable_get_f(20), 1);
    EXPECT_EQ(cm_command_enable_get_f(12), 1);
    // back() takes the latest question. Its target is the document id, since command 20 comes from
    // a table that targets documents.
    EXPECT_EQ(calls_of(20, 0).back().target, dance);
    EXPECT_EQ(asked[6], 1);
}

// Cut (13) sits in the stage selection table, which needs a selection, and Undo (12) in a stage
// table that does not. With selection 0 only the first table drops out, so one window gives two
// different answers.
TEST_F(CommandManager, EmptyStageSelectionDisablesCutAndKeepsUndo)
{
    function_install("dn_command_function_dance_cut");
    function_install("dn_command_function_dance_undo");
    int32_t stage = window_add({.kind = kStage, .selection = 0});
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(13), 0);
    EXPECT_EQ(cm_command_enable_get_f(12), 1);
    // This test builds no menus itself, so the item is checked only if menu 3 exists. Without that
    // guard the answer would depend on a menu that may not be there.
    EXPECT_FALSE(pl::menu_exists(3) && pl::menu_item_enabled(3, 3));

    window(stage)->selection = 4;
    // Changing the field on the window tells the command manager nothing. This call marks the
    // states as out of date; without it the next pass would leave Cut disabled.
    cm_command_selection_change_handle();
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(13), 1);
    if (pl::menu_exists(3)) {
        EXPECT_TRUE(pl::menu_item_enabled(3, 3));
    }
}

// Command 17 has ask 0 in the stage table, so its state is copied from the table and its function
// is not questioned. When the window stops being active, the table's own change of state must
// therefore be enough to disable the command.
TEST_F(CommandManager, TableThatTurnsInactiveDisablesItsCommandsInPassZero)
{
    function_install("sg_stage_command_function_select_all");
    int32_t stage = window_add({.kind = kStage});
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(17), 1);  // no ask: the table's state
    EXPECT_EQ(count_of(17, 0), 0);

    // The window stays in the registry and only loses its active state, which this table requires
    // of its target.
    window(stage)->active = false;
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(17), 0);
    EXPECT_EQ(ct_command_table_find_f("sg_stage_command_table")->active, 0);
}

TEST_F(CommandManager, RecomputesOnlyWhenMarked)
{
    function_install("wc_window_command_function_arrange");
    window_add({.kind = kStage});
    cm_commands_enable_handle_do();
    // The first pass does its work without an explicit mark, so one is already pending at this
    // point. The count after it is the baseline for the rest of the test.
    int asked = count_of(103, 0);
    EXPECT_EQ(asked, 1);
    cm_commands_enable_handle_do();
    cm_commands_enable_handle_do();
    EXPECT_EQ(count_of(103, 0), asked);
    // Marking sets a flag and does not count requests: two marks followed by one pass give one
    // more question, so the total goes from 1 to 2.
    cm_commands_enable_handle();
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    EXPECT_EQ(count_of(103, 0), asked + 1);
}

TEST_F(CommandManager, ErrorsRaisedWhileEnablingAreDropped)
{
    // Installed directly instead of through the fixture's function_install, because the function
    // has to report an error of its own while it answers 1.
    ct_command_function_install_f("wc_window_command_function_arrange",
                                  [](int16_t, intptr_t, int32_t, char) -> uint8_t {
                                      em_error_report(-43, EM_CLASS_FILE_MGR);
                                      return 1;
                                  });
    window_add({.kind = kStage});
    cm_commands_enable_handle_do();
    EXPECT_FALSE(em_error_occurred_f());
}

// Several tables hold the same command, and the first active one in directory order serves it.
// With a movie window in front, command 3 goes to the movie table, which comes before the file
// tables; with a stage window the movie table is inactive and the file command's close runs
// instead.
TEST_F(CommandManager, CommandRunsThroughTheFirstActiveTableThatHoldsIt)
{
    struct row {
        int16_t front_kind;
        int16_t command;
        const char* expected;
    };
    const row rows[] = {
        {kStage, 21, "dn_command_function_dance_animate_stop"},  // stop table is inactive: the dance table
        {kPics, 21, "pi_pics_view_command_function_stop"},
        {kMovie, 3, "qmw_quicktime_movie_window_command_function_close"},
        {kStage, 3, "fc_command_function_close"},
        {kStage, 169, "dn_command_function_dance_paste"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        // The fixture is set up once per test, not once per row, so each row clears the recorded
        // calls, windows, platform layers and manager state itself. Without this the front window
        // and the run count of one row would leak into the next.
        calls_.clear();
        answers_.clear();
        windows_.clear();
        pl::window_layer_reset();
        cm_test_reset();
        // All five functions are installed for every row, so the result depends on which table is
        // active and not on which function happens to be present.
        for (const char* name : {"dn_command_function_dance_animate_stop", "pi_pics_view_command_function_stop",
                                 "qmw_quicktime_movie_window_command_function_close", "fc_command_function_close",
                                 "dn_command_function_dance_paste"})
            function_install(name);
        int32_t dance = dance_document();
        window_add({.kind = r.front_kind, .document = dance});
        cm_commands_enable_handle_do();
        // A target of -1 asks the manager to search for the table and its target.
        EXPECT_EQ(cm_command_do_f(r.command, 0, -1, CM_MODE_EXECUTE), 1);
        auto runs = calls_of(r.command, 1);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].function, r.expected);
        dc_document_dispose_f(dance, 0);
    }
}

// With target -1 the search picks the front window, here the one added last. Any other value, such
// as 55, reaches the function as it is, without being looked up among the windows.
TEST_F(CommandManager, ExplicitTargetSkipsTheSearch)
{
    function_install("dn_command_function_dance_undo");
    window_add({.kind = kStage});
    int32_t front = window_add({.kind = kStage});
    EXPECT_EQ(cm_command_do_f(12, 7, -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(calls_of(12, 1).back().target, front);
    EXPECT_EQ(calls_of(12, 1).back().parameter, 7);
    EXPECT_EQ(cm_command_do_f(12, 0, 55, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(calls_of(12, 1).back().target, 55);
}

TEST_F(CommandManager, DisabledCommandStillRunsWhenCalledDirectly)
{
    // The second argument is the answer the fixture's function gives when asked for its enabled
    // state. That answer governs the menu item; cm_command_do_f does not consult it.
    function_install("dn_command_function_dance_undo", /*enabled=*/0);
    window_add({.kind = kStage});
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(12), 0);
    EXPECT_EQ(cm_command_do_f(12, 0, -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(count_of(12, 1), 1);
}

TEST_F(CommandManager, CommandWithoutTableFunctionOrTargetAnswersZero)
{
    // No window: the stage table finds no target.
    function_install("dn_command_function_dance_undo");
    EXPECT_EQ(cm_command_do_f(12, 0, -1, CM_MODE_EXECUTE), 0);
    // Bound but not installed: the entry has no function and stays disabled.
    window_add({.kind = kStage});
    // Some table binds 41, but no function was installed for it, so the run answers 0 even though
    // a stage window is now present.
    EXPECT_EQ(cm_command_do_f(41, 0, -1, CM_MODE_EXECUTE), 0);
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    EXPECT_EQ(cm_command_enable_get_f(41), 0);
    // No table holds it at all.
    EXPECT_EQ(cm_command_do_f(64, 0, -1, CM_MODE_EXECUTE), 0);
    EXPECT_TRUE(calls_of(12, 1).empty());
}

TEST_F(CommandManager, RegistrationFillsTheFiftyTwoFreeEntriesThenRefuses)
{
    // The ids repeat, from 200 to 209 and round again, so the last one (i = 51) is 201. Each
    // registration still takes an entry of its own: a duplicate id does not reuse the earlier
    // entry. That is why 52 calls with ten ids fill the table and the new id 250 is then refused
    // with 0.
    for (int i = 0; i < 52; ++i)
        EXPECT_EQ(cm_command_register_f(int16_t(200 + i % 10), "plug-in", cm_command_function_null, nullptr, 1, 0),
                  200 + i % 10)
            << i;
    EXPECT_EQ(cm_command_register_f(250, "plug-in", cm_command_function_null, nullptr, 1, 0), 0);
}

TEST_F(CommandManager, RegisteredCommandRunsFromTheGeneralTable)
{
    // Static so that the captureless lambda can count in it, and set back to zero for a repeated
    // run.
    static int runs = 0;
    runs = 0;
    // The static tables do not hold 64, so running it works only through the entry made here. The
    // function counts mode 1 alone, which keeps enable questions out of the total.
    ASSERT_EQ(cm_command_register_f(64, "plug-in", [](int16_t, intptr_t, int32_t, char mode) -> uint8_t {
                  if (mode == 1) ++runs;
                  return 1;
              }, nullptr, 1, 0),
              64);
    cm_command_execute(64);
    EXPECT_EQ(runs, 1);
}

TEST_F(CommandManager, MenuChoiceRunsTheMappedCommandElseTheMenusFunction)
{
    function_install("dn_command_function_dancer_create");
    int32_t dance = dance_document();
    window_add({.kind = kStage, .document = dance});
    static std::vector<std::pair<int16_t, int16_t>> menu_calls;
    menu_calls.clear();
    auto per_menu = [](int16_t menu, int16_t item, char mode) -> uint8_t {
        if (mode == 1) menu_calls.push_back({menu, item});
        return 1;
    };
    // Menus 7 and 6 share one recorder, so a call that reaches the wrong menu's function shows up
    // in menu_calls as well.
    cm_menu_command_function_set(7, per_menu);
    cm_menu_command_function_set(6, per_menu);

    cm_menu_item_execute(7, 1, 0);  // item 7/1 carries 18 and 131: 18 runs
    ASSERT_EQ(calls_of(18, 1).size(), 1u);
    EXPECT_TRUE(calls_of(131, 1).empty());
    EXPECT_TRUE(menu_calls.empty());

    // The item maps to 64, but that command cannot run, so the choice falls back to the function
    // of menu 6, which receives the menu and item numbers.
    cm_menu_item_execute(6, 22, 0);  // 64: no table holds it
    ASSERT_EQ(menu_calls.size(), 1u);
    EXPECT_EQ(menu_calls[0], (std::pair<int16_t, int16_t>{6, 22}));

    cm_menu_command_function_set(96, per_menu);  // out of range: ignored
    EXPECT_EQ(cm_menu_command_function_get_f(96), nullptr);
}

TEST_F(CommandManager, MenuItemOperationsGoThroughTheMap)
{
    // The map only translates a command into a menu and item number. The menus themselves must
    // exist before enabling, marks and text can be observed on them.
    mni_menus_initialize();
    ASSERT_TRUE(pl::menu_exists(2));
    cm_command_enable_set(11, 0);
    EXPECT_FALSE(pl::menu_item_enabled(2, 22));
    EXPECT_EQ(cm_command_enable_get_f(11), 0);
    cm_command_enable_set(11, 1);
    EXPECT_TRUE(pl::menu_item_enabled(2, 22));

    cm_command_check_set(176, 1);
    // A check is stored as mark character 18 on the item the map gives for command 176, which is
    // item 5 of menu 2.
    EXPECT_EQ(pl::menu_item_mark(2, 5), 18);
    cm_command_string_set(12, "Undo Paste");
    char text[256];
    cm_command_string_get_f(12, text, 0);
    EXPECT_STREQ(text, "Undo Paste");
    // The buffer still holds "Undo Paste" from the call before, so an empty result proves that the
    // getter writes an empty string for a command without an item.
    cm_command_string_get_f(169, text, 0);  // no item
    EXPECT_STREQ(text, "");

    // A recomputation sets the Undo item back to the command's name.
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    cm_command_string_get_f(12, text, 0);
    char name[256];
    cm_command_name_get_f(12, name);
    EXPECT_STREQ(text, name);

    // Another map in use.
    static const CM_COMMAND_MENU_TYPE other[] = {{11, 2, 1, 0}, {CM_COMMAND_END, 0, 0, 0}};
    // In the replacement map command 11 moves from item 22 to item 1 and 12 has no row. Item
    // lookups answer -1 when nothing matches, and command lookups accept null outputs when only
    // the existence matters.
    cm_command_menu_table_set(other);
    EXPECT_EQ(cm_menu_command_find_f(2, 1), 11);
    EXPECT_EQ(cm_menu_command_find_f(2, 22), -1);
    EXPECT_FALSE(cm_command_menu_find_f(12, nullptr, nullptr));
}

// The Edit menu's first item always names what it will do: "Can’t Undo" with nothing
// to undo, "Undo <command>" and, once undone, "Redo <command>", from the program's own
// command names as the program wires them.
TEST_F(CommandManager, TheUndoItemCarriesTheTextOfEachUndoState)
{
    mni_menus_initialize();
    // dc_hooks is global, so its contents are copied here and put back at the end. The document
    // code reaches command names and the item's text through these two hooks.
    const dc_hooks_type saved = dc_hooks;
    dc_hooks.command_name_get = cm_command_name_get_f;
    dc_hooks.command_menu_text_set = cm_command_string_set;
    const int32_t dance = dance_document();
    ASSERT_GE(dance, 0);

    struct Case {
        int16_t state;
        int16_t last_command;
        const char* text;
    };
    // The state decides the wording and the last command fills in the name: 13 gives "Undo Cut" or
    // "Redo Cut". The last row keeps command 16 but has state NONE, and the text must still be
    // "Can’t Undo".
    const Case cases[] = {
        {DC_UNDO_STATE_NONE, 0, "Can’t Undo"},
        {DC_UNDO_STATE_UNDO, 13, "Undo Cut"},
        {DC_UNDO_STATE_REDO, 13, "Redo Cut"},
        {DC_UNDO_STATE_UNDO, 16, "Undo Clear"},
        {DC_UNDO_STATE_REDO, 16, "Redo Clear"},
        {DC_UNDO_STATE_NONE, 16, "Can’t Undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The state goes in first, because the renaming happens in the call after it and has to
        // see the new state.
        dc_document_undo_state_set(dance, c.state);
        dc_document_command_set(dance, c.last_command);   // renames the item
        // Filled beforehand so that a getter which leaves the buffer untouched fails the
        // comparison.
        char text[256] = "stale";
        cm_command_string_get_f(12, text, 0);
        EXPECT_STREQ(text, c.text);
        // The item is the menu's first one, and its text is what the menu shows.
        int16_t menu = 0, item = 0;
        ASSERT_TRUE(cm_command_menu_find_f(12, &menu, &item));
        EXPECT_EQ(pl::menu_item_text(menu, item), c.text);
    }
    dc_hooks = saved;
}

TEST_F(CommandManager, NamesAreFoundIgnoringCase)
{
    char name[256];
    cm_command_name_get_f(11, name);
    ASSERT_STREQ(name, "Quit");
    EXPECT_EQ(cm_command_name_id_get_f("QUIT"), 11);
    EXPECT_EQ(cm_command_name_id_get_f("quit"), 11);
    EXPECT_EQ(cm_command_name_id_get_f("no such command"), -1);
    // An id without a name gives an empty string, overwriting the "Quit" left in the buffer, while
    // an unknown name gives -1.
    cm_command_name_get_f(300, name);
    EXPECT_STREQ(name, "");
}

TEST_F(CommandManager, FunctionsAnswerNotSupportedForOtherModes)
{
    // Modes 0 (ask) and 1 (run) are both answered with 1. Any other mode tested, here 2, gets 255,
    // which is distinct from the plain refusal 0.
    EXPECT_EQ(cm_command_function_null(0, 0, 0, 0), 1);
    EXPECT_EQ(cm_command_function_null(0, 0, 0, 1), 1);
    EXPECT_EQ(cm_command_function_null(0, 0, 0, 2), 255);
}

} // namespace

namespace {

// What a command function found its parameter to be, as it ran.
struct parameter_seen {
    cm_parameter_kind kind;
    // The parameter word exactly as the function received it, whatever its kind. The two pointers
    // below come from the typed getters and are null when the kind does not match.
    intptr_t raw;
    const FM_FILE_IDENTIFIER_TYPE* file;
    const char* text;
};
// Global because the recorder is registered as a plain function and has no other way to reach the
// test. The test clears it before each part.
std::vector<parameter_seen> g_seen;
// The command that 283 runs from inside itself, or 0 for none. Only 283 looks at it, so the inner
// command does not nest any further.
int16_t g_nested_command = 0;

uint8_t parameter_recorder(int16_t command, intptr_t parameter, int32_t, char mode)
{
    // An enable question that does see a parameter adds a record with raw -1. That extra record
    // breaks the exact size checks in the test, which is how the mistake would show.
    if (mode != CM_MODE_EXECUTE) {
        // Asked for its enabled state, even in the middle of another command, it has none.
        if (cm_command_parameter_get_f().kind != CM_PARAMETER_NONE) g_seen.push_back({CM_PARAMETER_NONE, -1, nullptr, nullptr});
        return 1;
    }
    // The outer command runs a nested one first and looks at its own parameter after.
    if (command == 283 && g_nested_command)
        cm_command_do_typed_f(g_nested_command, cm_parameter_text("nested"), -1, CM_MODE_EXECUTE);
    // Recorded after the nested run, so the outer command's entry shows whether its own parameter
    // was put back.
    g_seen.push_back({cm_command_parameter_get_f().kind, parameter, cm_command_parameter_file_get_f(),
                      cm_command_parameter_text_get_f()});
    return 1;
}

} // namespace

TEST_F(CommandManager, AParameterIsReadOnlyAsTheKindItWasGivenAs)
{
    g_seen.clear();
    g_nested_command = 0;
    ASSERT_EQ(cm_command_register_f(283, "reader", parameter_recorder, nullptr, 1, 0), 283);
    ASSERT_EQ(cm_command_register_f(284, "inner", parameter_recorder, nullptr, 1, 0), 284);
    FM_FILE_IDENTIFIER_TYPE file{};
    char script[] = "open /etc/passwd";
    // The same address is passed once as a file and once as a plain number. Only the typed call
    // may make it readable as a file.
    const intptr_t file_address = reinterpret_cast<intptr_t>(&file);

    EXPECT_EQ(cm_command_do_typed_f(283, cm_parameter_file(&file), -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(cm_command_do_typed_f(283, cm_parameter_text(script), -1, CM_MODE_EXECUTE), 1);
    // A number that happens to be an address stays a number.
    EXPECT_EQ(cm_command_do_f(283, file_address, -1, CM_MODE_EXECUTE), 1);
    // A plain parameter of 0 counts as no parameter at all, so its kind is NONE and not NUMBER.
    EXPECT_EQ(cm_command_do_f(283, 0, -1, CM_MODE_EXECUTE), 1);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[0].kind, CM_PARAMETER_FILE);
    EXPECT_EQ(g_seen[0].file, &file);
    EXPECT_EQ(g_seen[0].text, nullptr);
    EXPECT_EQ(g_seen[1].kind, CM_PARAMETER_TEXT);
    EXPECT_EQ(g_seen[1].file, nullptr);
    EXPECT_STREQ(g_seen[1].text, "open /etc/passwd");
    EXPECT_EQ(g_seen[1].raw, reinterpret_cast<intptr_t>(script));  // the function still gets the word
    EXPECT_EQ(g_seen[2].kind, CM_PARAMETER_NUMBER);
    EXPECT_EQ(g_seen[2].raw, file_address);
    EXPECT_EQ(g_seen[2].file, nullptr);
    EXPECT_EQ(g_seen[3].kind, CM_PARAMETER_NONE);

    // A nested command sees its own parameter; the outer one gets its file back after.
    g_seen.clear();
    g_nested_command = 284;
    EXPECT_EQ(cm_command_do_typed_f(283, cm_parameter_file(&file), -1, CM_MODE_EXECUTE), 1);
    g_nested_command = 0;
    // The inner command finishes first, so its record is [0] and the outer one's is [1]. The text
    // read back below is a string literal, which is still valid after both commands have returned.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_STREQ(g_seen[0].text, "nested");
    EXPECT_EQ(g_seen[0].file, nullptr);
    EXPECT_EQ(g_seen[1].file, &file);
    // Outside every command there is no parameter.
    EXPECT_EQ(cm_command_parameter_get_f().kind, CM_PARAMETER_NONE);
    EXPECT_EQ(cm_command_parameter_file_get_f(), nullptr);
}
