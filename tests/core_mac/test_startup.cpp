// Start-up in its order, the documents of the launch, and the one way out: quit
// through the documents' quit sequence, which a Cancel stops when the user asked.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dc_resume.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "mn_menus.h"
#include "shell_fixture.h"
#include "tv_test_support.h"

namespace {

using Startup = ShellTest;

// Reads the whole log into memory, one entry per line. The log can already hold entries from
// earlier runs, so callers note the line count first and look only beyond it. A file that cannot
// be opened gives an empty list.
std::vector<std::string> log_lines()
{
    std::ifstream in(std::string(em_log_folder_get()) + "/OV log 2");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether `expected` appears in `lines` in this order (other lines may come between).
::testing::AssertionResult in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                                    size_t from)
{
    // The position only moves forward, and it steps past each match, so an entry expected twice
    // needs two lines. With lines a, b, a, expecting a, a succeeds but b, b fails on the second b.
    // Lines must match in full, including the leading space some entries have.
    size_t at = from;
    for (const auto& want : expected) {
        while (at < lines.size() && lines[at] != want) ++at;
        if (at == lines.size()) return ::testing::AssertionFailure() << "missing or out of order: \"" << want << "\"";
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// Packs the menu number into the upper 16 bits and the item into the lower 16: menu 2, item 22
// gives 131094. The start-up test checks that this item reads Quit.
pl::Event quit_choice()
{
    pl::Event choice;
    choice.what = pl::event_menu_choice;
    choice.message = 2u << 16 | 22;
    return choice;
}

// The scripted alert has no context argument, so its answers and the names it was asked about live
// at file scope. The Quit fixture empties both before each test.
std::vector<int16_t> g_answers;
std::vector<std::string> g_asked;

int16_t scripted_save_changes(uint8_t, const char* name, const char*)
{
    g_asked.push_back(name);
    // Answers are used up from the front. Once they run out the reply is 2, Cancel, so a question
    // the test did not plan for stops a user's quit instead of letting it pass.
    int16_t answer = g_answers.empty() ? 2 : g_answers.front();
    if (!g_answers.empty()) g_answers.erase(g_answers.begin());
    return answer;
}

// Gives the quit sequence something to ask about. If creation fails, the expectation is recorded
// but the caller goes on with an id of -1.
int32_t changed_document()
{
    int32_t id = -1;
    EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &id));
    dc_document_changed_set(id);
    return id;
}

class Quit : public ShellTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the scripted alert is the last thing installed and the
        // quit tests answer from the script.
        ShellTest::SetUp();
        g_answers.clear();
        g_asked.clear();
        dc_hooks.save_changes_alert = scripted_save_changes;
        FM_FILE_IDENTIFIER_TYPE resume;
        fmi_file_identifier_null_set(&resume);
        // The identifier is built in a local and assigned only once the path has converted. A
        // fatal failure here also keeps the test body from running.
        ASSERT_TRUE(fm_file_identifier_from_path_f(&resume, (tv_test_temp_dir() + "/Resume").c_str()));
        rf_resume_file_identifier = resume;
    }
};

TEST_F(Startup, RunsTheManagersInOrderThenTheLoopUntilQuit)
{
    size_t before = log_lines().size();
    // The quit choice is queued before the loop starts, so the loop finds it waiting and
    // en_main_run can return.
    pl::post_event(quit_choice());
    en_main_run();
    EXPECT_TRUE(en_exited_f());
    std::vector<std::string> lines = log_lines();
    // Only entries written after the recorded count are examined, so an earlier start-up in the
    // same log cannot satisfy the list.
    EXPECT_TRUE(in_order(lines,
                         {"*******************", "Start up", "em_error_mgr_initialize_e", "mm_memory_mgr_initialize",
                          "cm_command_mgr_initialize", " em_error_display", "mni_menus_initialize",
                          "fr_fraction_math_init_e", "um_initialize", "dc_initialize", "fp_file_path_initialize",
                          "wt_wait_initialize", "fm_file_kind_formats_register", " in_initialize"},
                         before));
    // Steps of subsystems this program does not have are not logged as done.
    for (size_t i = before; i < lines.size(); ++i) {
        EXPECT_NE(lines[i], "vw_initialize");
        EXPECT_NE(lines[i], "hms_human_skeleton_get_f");
    }
    // The environment the rest of the program reads.
    EXPECT_EQ(en_mac_system_version, EN_SYSTEM_VERSION);
    EXPECT_FLOAT_EQ(en_dialog_item_scale_x, 1.25f);
    EXPECT_EQ(en_mac_apple_events, 1);
    EXPECT_EQ(en_quick_time_version, 0x03000000) << "movies are on once FFmpeg is there";
    char name[256];
    ASSERT_TRUE(fmi_file_identifier_name_get_f(&en_resume_file_identifier, name, sizeof name));
    EXPECT_GT(std::string(name).size(), 0u);
    // The shell answers the documents' calls for command names and enabling.
    ASSERT_NE(dc_hooks.command_name_get, nullptr);
    dc_hooks.command_name_get(11, name);
    EXPECT_STREQ(name, "Quit");
    // The menu bar is up.
    EXPECT_TRUE(pl::menu_exists(2));
    EXPECT_EQ(pl::menu_item_text(2, 22), "Quit");
}

TEST_F(Startup, InstalledStepsRunAndAreLoggedInTheirPlaces)
{
    // The hooks are lambdas without captures, so they can only reach static storage. It is cleared
    // at the start because it outlives a single run of the test.
    static std::vector<std::string> ran;
    ran.clear();
    in_hooks.view_windows_initialize = [] { ran.push_back("views"); };
    in_hooks.unit_body_initialize = [] { ran.push_back("body"); };
    // The comma expression records the call and then returns 1, which lets start-up continue. The
    // next test shows that 0 ends it.
    in_hooks.human_skeleton_get = []() -> uint8_t { return ran.push_back("skeleton"), 1; };
    in_hooks.components_register = [] { ran.push_back("components"); };
    size_t before = log_lines().size();
    // Calling the initialisation directly skips the event loop, so no quit event is needed and the
    // program must not have exited afterwards.
    in_initialize();
    EXPECT_FALSE(en_exited_f());
    EXPECT_EQ(ran, (std::vector<std::string>{"views", "body", "skeleton", "components"}));
    EXPECT_TRUE(in_order(log_lines(),
                         {"um_initialize", "vw_initialize", "bd_body_initialize", "dc_initialize",
                          "wt_wait_initialize", "hms_human_skeleton_get_f", "fm_file_kind_formats_register",
                          "kca_components_register_e"},
                         before));
}

TEST_F(Startup, MissingReferenceSkeletonEndsStartUp)
{
    in_hooks.human_skeleton_get = []() -> uint8_t { return 0; };
    static bool registered = false;
    registered = false;
    in_hooks.components_register = [] { registered = true; };
    // Registration follows the skeleton step, so an untouched flag shows that start-up stopped at
    // the failure and did not run on to its remaining steps.
    in_initialize();
    EXPECT_TRUE(en_exited_f());
    EXPECT_FALSE(registered);
}

TEST_F(Startup, FailedDragSetUpEndsStartUp)
{
    // This hook returns nothing, so a failure can only travel through the error manager. Start-up
    // has to look there after the step to notice it.
    in_hooks.drag_initialize = [] { em_error_report(-108, EM_CLASS_FILE_MGR); };
    in_initialize();
    EXPECT_TRUE(en_exited_f());
}

TEST_F(Startup, SystemVersionSetsTheDialogItemScales)
{
    struct row {
        int16_t version;
        bool runs;
        float x, y;
    };
    // The rows bracket two limits: 0x040F is refused while 0x0410 runs, and the larger scales
    // appear somewhere above 0x0FFF and no later than 0x1039.
    for (row r : {row{0x1039, true, 1.25f, 1.1f}, row{0x1058, true, 1.25f, 1.1f}, row{0x0FFF, true, 1.0f, 1.0f},
                  row{0x0410, true, 1.0f, 1.0f}, row{0x040F, false, 1.0f, 1.0f}}) {
        // Both scales are shared globals. Without this reset, the row for 0x0FFF could see the
        // 1.25 left by the row before it.
        en_dialog_item_scale_x = en_dialog_item_scale_y = 1.0f;
        EXPECT_EQ(en_system_version_apply(r.version), r.runs) << std::hex << r.version;
        EXPECT_FLOAT_EQ(en_dialog_item_scale_x, r.x) << std::hex << r.version;
        EXPECT_FLOAT_EQ(en_dialog_item_scale_y, r.y) << std::hex << r.version;
    }
    // Puts back the scales for the normal system version, so later tests do not inherit those of
    // the last row.
    en_system_version_apply(EN_SYSTEM_VERSION);
}

TEST_F(Startup, FirstOpenApplicationRequestOpensTheLaunchDocumentsOnce)
{
    function_install("fc_command_browser");
    function_install("fc_command_function_new");
    en_open_request_handle_e(pl::request_open_application, nullptr, 0);
    // Exactly one call has to exist before the next line may index it.
    ASSERT_EQ(calls_of(176, 1).size(), 1u);
    EXPECT_EQ(calls_of(176, 1)[0].parameter, 1);
    EXPECT_EQ(count_of(1, 1), 1);
    EXPECT_FALSE(em_error_occurred_f());  // no resume file: nothing left behind
    // A repeated request must add nothing, so both counts stay at 1.
    en_open_request_handle_e(pl::request_open_application, nullptr, 0);
    EXPECT_EQ(count_of(176, 1), 1);
    EXPECT_EQ(count_of(1, 1), 1);
}

TEST_F(Startup, OpenDancePreventsTheNewDance)
{
    function_install("fc_command_browser");
    function_install("fc_command_function_new");
    // With a document already present, the default opening still issues command 176 but leaves out
    // command 1.
    dc_document_allocate_f(0);
    en_enviroment_default_files_open();
    EXPECT_EQ(count_of(176, 1), 1);
    EXPECT_EQ(count_of(1, 1), 0);
}

TEST_F(Startup, QuitRequestRunsTheQuitCommand)
{
    en_open_request_handle_e(pl::request_quit, nullptr, 0);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(Startup, StandardFoldersThatThisSystemHas)
{
    FM_FILE_IDENTIFIER_TYPE file;
    EXPECT_TRUE(en_directory_documents_get_f(&file));
    EXPECT_TRUE(en_directory_find_file_identifier_f(&file, fourcc("pref")));
    // False is an ordinary answer for a folder the system lacks, so callers must test the result
    // before using the identifier.
    EXPECT_FALSE(en_directory_favorites_get_f(&file));
    EXPECT_FALSE(en_directory_recent_servers_get_f(&file));
}

TEST_F(Startup, IconResourceFromAMissingFileDoesNothing)
{
    FM_FILE_IDENTIFIER_TYPE missing;
    fmi_file_identifier_null_set(&missing);
    // Building an identifier succeeds even when nothing exists at the path, so the absence only
    // matters when the icon is read. That counts as success and leaves no error behind.
    ASSERT_TRUE(fm_file_identifier_from_path_f(&missing, (tv_test_temp_dir() + "/none.icns").c_str()));
    EXPECT_TRUE(en_icon_resource_build(&missing, 426, "Recent Items"));
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(en_command_icon_resources_build_f(281, 0, 0, 0), 1);
    EXPECT_EQ(en_command_icon_resources_build_f(281, 0, 0, 2), 255);
}

TEST_F(Quit, CancelInTheSaveQuestionKeepsEverything)
{
    int32_t id = changed_document();
    g_answers = {2};
    // The one question is answered with Cancel, which abandons the quit and leaves the document's
    // handle valid.
    cm_command_execute(EN_COMMAND_QUIT);
    EXPECT_FALSE(en_exited_f());
    EXPECT_EQ(g_asked.size(), 1u);
    EXPECT_NE(dc_document_hndl_get_f(id), nullptr);
}

TEST_F(Quit, DontSaveQuitsAndDisposesTheDocuments)
{
    int32_t id = changed_document();
    // Answer 3 discards the changes, so the sequence runs to its end and the document's handle can
    // no longer be found.
    g_answers = {3};
    cm_command_execute(EN_COMMAND_QUIT);
    EXPECT_TRUE(en_exited_f());
    EXPECT_EQ(dc_document_hndl_get_f(id), nullptr);
}

TEST_F(Quit, ExitAfterAStartUpFailureCannotBeCancelled)
{
    changed_document();
    g_answers = {2};
    // The answer is Cancel again, but this path does not come from the user's quit command, so the
    // program exits regardless.
    ex_exit(0);
    EXPECT_TRUE(en_exited_f());
}

TEST_F(Quit, QuitWithoutChangedDocumentsAsksNothing)
{
    int32_t id = -1;
    // The document is created but never marked as changed, which is why the scripted alert is not
    // reached.
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &id));
    cm_command_execute(EN_COMMAND_QUIT);
    EXPECT_TRUE(g_asked.empty());
    EXPECT_TRUE(en_exited_f());
}

TEST_F(Startup, WorkspaceShowsTheMenuBarAboveTheDesktop)
{
    mni_menus_initialize();
    pl::workspace_show();
    pl::pump();
    // Points are vertical first, so both samples share column 300: row 5 falls in the menu bar and
    // row 300 on the desktop.
    uint32_t bar = pl::test_workspace_pixel({5, 300});
    uint32_t desktop = pl::test_workspace_pixel({300, 300});
    EXPECT_NE(bar, desktop);
    // The comparison covers order as well as content. The numbers are not ascending, so sorting
    // them would break it.
    EXPECT_EQ(pl::menu_bar_menus(), (std::vector<int16_t>{1, 2, 3, 4, 7, 38, 6, 47, 54, 5, 43}));
    std::string png = tv_test_temp_dir() + "/workspace.png";
    ASSERT_TRUE(pl::workspace_save_png(png));
    std::ifstream in(png, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
    // The zeroed array makes an unreadable file fail the comparison.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
}

TEST_F(Startup, QuitLeavesTheProcessWithSuccess)
{
    // The threadsafe style runs the test again in a fresh child process, so the real exit does not
    // take the test program with it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Clearing the exit hook lets quitting really end the child process. Code 0 can then only come
    // from the quit path, because a loop that merely returned would give 3. The empty pattern
    // accepts whatever is printed to the error stream.
    EXPECT_EXIT(
        {
            en_exit_hook = nullptr;
            pl::post_event(quit_choice());
            en_main_run();
            std::_Exit(3);  // the loop must not end any other way
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
