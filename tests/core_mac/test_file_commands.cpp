// The File commands: every file opened through one dispatcher, by its format and kind;
// New under each close preference; quitting with a changed dance; open requests with
// Shift held; the end of the program by the system.
#include <cstring>
#include <filesystem>

#include "cm_command_mgr.h"
#include "dm_dialog_mgr.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fm_files.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "pl_libraries.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "rsc_resource_ids.h"
#include "shell_commands_fixture.h"
#include "st_strings.h"

namespace {

using FileCommands = ShellCommandsTest;

// A model-import filter of a made-up format: a three-joint chain, or an error.
bool g_model_fails = false;
int32_t chain_model_filter(int32_t selector, void* a1, void*, void*, void*, void*, void*, void*, void*)
{
    if (selector != MDF_SELECTOR_IMPORT_MODEL) return 5;
    if (g_model_fails) {
        em_error_report_with_string("the model cannot be read");
        return 2;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < 3; ++j) {
        const int16_t joint = skj_joint_create_f(skeleton);
        skj_joint_parent_set_e(skeleton, joint, int16_t(j - 1));
        coord3 offset{0.0f, 0.2f, 0.0f};
        skj_joint_offset_set_e(skeleton, joint, &offset);
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    sk_skeleton_list_add_e(static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(a1), skeleton);
    return 0;
}

// An animation-import filter of a made-up format: a dance of one three-joint dancer keyed
// at frame 150, or an error.
bool g_animation_fails = false;
int32_t chain_animation_filter(int32_t selector, void*, void*, void* a3, void*, void*, void*, void*, void*)
{
    if (selector != int32_t(fourcc("IMPA"))) return 5;
    if (g_animation_fails) {
        em_error_report_with_string("the motion cannot be read");
        return 2;
    }
    int32_t id = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id)) return 2;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    for (int16_t j = 0; j < 3; ++j) skj_joint_parent_set_e(skeleton, skj_joint_create_f(skeleton), int16_t(j - 1));
    sk_skeleton_hndl_edit_end_f(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(id, skeleton);
    const uint16_t turn = 16384;
    if (!dancer || sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), 150,
                                                 &turn) < 0)
        return 2;
    *static_cast<int32_t*>(a3) = id;
    return 0;
}

// Shift held (or let go) as the program sees it at launch.
void shift_hold(bool down)
{
    pl::test_move(pl::Point{300, 300}, down ? pl::test_mod_shift : 0, false);
    pl::pump();
    ASSERT_EQ((pl::key_modifiers() & pl::mod_shift) != 0, down);
}

TEST_F(FileCommands, EveryFileGoesThroughOneDispatcherWhichDecidesByFormatAndKind)
{
    const std::string dance = dance_file("Waltz.ova");
    write_text("run.scp", "New Dance\n");
    write_text("notes.txt", "a plain text nobody reads\n");
    write_text("library.so", "\x7f" "ELF not really");
    const std::string plugins = path_of("plug-ins");
    std::filesystem::create_directory(plugins);
    write_text("plug-ins/filter.so", "\x7f" "ELF not really");
    pl::plugins_dir_set_for_tests(plugins);

    char refusal[256] = "";
    st_string_get_f(refusal, RSC_TEXT_PLUGIN_OUTSIDE_FOLDER);
    const std::string refusal_start(refusal, std::strchr(refusal, '%'));

    struct Case {
        std::string path;
        int dances_after;
        int32_t code;          // 0: no error
        int16_t error_class;
        std::string message;   // the start of the message, when it matters
    } cases[] = {
        {dance, 1, 0, -1, ""},
        // Scripts run only through the script reader, which this build does not have.
        {path_of("run.scp"), 1, FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT, ""},
        // Anything else that nothing takes is never run as a script.
        {path_of("notes.txt"), 1, FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT, ""},
        // A program library outside the plug-ins folder is refused, never loaded.
        {path_of("library.so"), 1, -1, -1, refusal_start},
        // Inside it, only the plug-in loader may take it; without one nothing accepts it.
        {plugins + "/filter.so", 1, FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT, ""},
        {path_of("missing.ova"), 1, 0, -1, ""},
    };
    for (const Case& c : cases) {
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE f = file(c.path);
        const bool pending = fc_open_e(&f, 0);
        EXPECT_EQ(dance_count(), c.dances_after) << c.path;
        if (c.code == 0 && c.message.empty()) {
            EXPECT_FALSE(pending) << c.path << ": " << error_message();
            continue;
        }
        EXPECT_TRUE(pending) << c.path;
        if (c.code != -1) {
            EXPECT_EQ(first_error(), std::make_pair(c.code, c.error_class)) << c.path;
        }
        if (!c.message.empty()) {
            EXPECT_EQ(error_message().rfind(c.message, 0), 0u) << error_message();
        }
    }
    // The dance kept no window placements, so it opened with its stage window, titled
    // with the document's name.
    const int32_t opened = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    const auto titles = window_titles(opened);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].find("Waltz"), std::string::npos) << titles[0];
    pl::plugins_dir_set_for_tests("");
}

TEST_F(FileCommands, APluginFileInThePluginsFolderGoesToTheLoader)
{
    const std::string plugins = path_of("plug-ins");
    std::filesystem::create_directory(plugins);
    write_text("plug-ins/filter.so", "\x7f" "ELF not really");
    pl::plugins_dir_set_for_tests(plugins);
    static int registered = 0;
    registered = 0;
    fc_hooks.plugin_file_register = [](const FM_FILE_IDENTIFIER_TYPE*) {
        ++registered;
        return true;
    };
    FM_FILE_IDENTIFIER_TYPE f = file(plugins + "/filter.so");
    EXPECT_FALSE(fc_open_e(&f, 0));
    EXPECT_EQ(registered, 1);
    // A link in another folder that points into the plug-ins folder is still outside it.
    std::filesystem::create_symlink(plugins + "/filter.so", path_of("link.so"));
    FM_FILE_IDENTIFIER_TYPE link = file(path_of("link.so"));
    EXPECT_FALSE(fc_open_e(&link, 0));
    EXPECT_EQ(registered, 2);   // its real place is inside: that is what counts
    pl::plugins_dir_set_for_tests("");
}

TEST_F(FileCommands, NewFollowsTheClosePreference)
{
    struct Case {
        int16_t preference;  // -1: no preferences
        uint8_t key;         // the answer to the close-before-open alert, 0 none expected
        uint8_t key_code;
        int dances_after;
        uint8_t answer;
    } cases[] = {
        {1, 0, 0, 2, 1},                       // never close: the old dance stays
        {0, 0, 0, 1, 1},                       // always close: only the new one
        {2, 13, pl::key_return, 1, 1},         // ask, "Close Them"
        {2, 27, pl::key_escape, 1, 0},         // ask, Cancel: nothing new
        {-1, 13, pl::key_return, 1, 1},        // no preferences: asked as well
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        pf_test_reset();
        if (c.preference >= 0) {
            ASSERT_EQ(pf_preferences_initialize_e(), 0);
            auto* p = reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES));
            p->close_animations_on_open_and_create = c.preference;
        }
        ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
        const int32_t first = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
        ASSERT_GE(first, 0);
        EXPECT_EQ(dc_document_changed_get_f(first), 0) << "a new dance starts unchanged";
        dm_alert_last_reset();
        if (c.key) post_key(c.key, c.key_code);
        EXPECT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), c.answer) << c.preference;
        EXPECT_EQ(dance_count(), c.dances_after) << c.preference;
        EXPECT_EQ(dm_alert_last_id_get_f(), c.key ? DI_ALERT_CLOSE_BEFORE_OPEN : 0) << c.preference;
    }
}

TEST_F(FileCommands, QuitWithAChangedDanceAndCancelKeepsTheProgramRunning)
{
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    dc_document_changed_set(dance);
    post_key(27, pl::key_escape);  // Cancel in the save question
    EXPECT_EQ(fc_command_function_quit(11, 0, 0, CM_MODE_EXECUTE), 0);
    EXPECT_FALSE(en_exited_f());
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES_QUITTING);
    EXPECT_NE(dm_alert_last_text_get_f().find("quitting"), std::string::npos);
    EXPECT_TRUE(dc_document_hndl_get_f(dance));
    EXPECT_EQ(dc_document_changed_get_f(dance), 1);
}

TEST_F(FileCommands, CloseAsksAboutAChangedDanceAndSaveAsWritesTheFileNamed)
{
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    pl::PresenterAnswer save;
    save.files = {path_of("Tango.ova")};
    pl::presenter_answer_next(save);
    ASSERT_EQ(fc_command_function_save_as(FC_COMMAND_SAVE_AS, 0, dance, CM_MODE_EXECUTE), 1);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    ASSERT_TRUE(std::filesystem::exists(path_of("Tango.ova")));
    const std::string saved = read_bytes(path_of("Tango.ova"));

    dc_document_changed_set(dance);
    post_key(27, pl::key_escape);  // Cancel: the dance stays open
    fc_command_function_close(FC_COMMAND_CLOSE, 0, dance, CM_MODE_EXECUTE);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES);
    EXPECT_TRUE(dc_document_hndl_get_f(dance));

    dm_alert_last_reset();
    post_key('d', 0, 0);  // nothing: only buttons end an alert
    dc_document_changed_clear(dance);
    fc_command_function_close(FC_COMMAND_CLOSE, 0, dance, CM_MODE_EXECUTE);
    EXPECT_EQ(dm_alert_last_id_get_f(), 0) << "an unchanged dance closes without a question";
    EXPECT_FALSE(dc_document_hndl_get_f(dance));
    EXPECT_EQ(read_bytes(path_of("Tango.ova")), saved);

    // The Open dialog brings it back; a dance file does not ask about open dances.
    pl::PresenterAnswer open;
    open.files = {path_of("Tango.ova")};
    pl::presenter_answer_next(open);
    ASSERT_EQ(fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(dance_count(), 1);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    const pl::FileDialogRequest asked = pl::presenters_last_file_request();
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].label, "Tervaly Documents");
}

TEST_F(FileCommands, ShiftAtLaunchSkipsTheDefaultFilesAndALaterOpenApplicationToo)
{
    const std::string dance = dance_file("Polka.ova");
    shift_hold(true);
    const char* files[] = {dance.c_str()};
    EXPECT_FALSE(en_open_request_handle_e(pl::request_open_documents, files, 1));
    EXPECT_EQ(dance_count(), 1);
    // The default files would have opened the file browser (command 176).
    EXPECT_LT(vw_view_window_find_f(-1, FC_WINDOW_KIND_BROWSER, -2, 1), 0);
    shift_hold(false);
    EXPECT_FALSE(en_open_request_handle_e(pl::request_open_application, nullptr, 0));
    EXPECT_LT(vw_view_window_find_f(-1, FC_WINDOW_KIND_BROWSER, -2, 1), 0);
    EXPECT_EQ(dance_count(), 1);
}

TEST_F(FileCommands, WithoutShiftTheFirstRequestOpensTheBrowserAndAnOpenRequestNoNewDance)
{
    const std::string dance = dance_file("Rumba.ova");
    const char* files[] = {dance.c_str()};
    EXPECT_FALSE(en_open_request_handle_e(pl::request_open_documents, files, 1));
    EXPECT_EQ(dance_count(), 1);
    EXPECT_GE(vw_view_window_find_f(-1, FC_WINDOW_KIND_BROWSER, -2, 1), 0);
}

TEST_F(FileCommands, AnOpenRequestForADamagedFileStopsThereAndLeavesTheErrorForTheLoop)
{
    write_text("Broken.ova", std::string(200, '\x01'));
    const std::string good = dance_file("Good.ova");
    const std::string broken = path_of("Broken.ova");
    const char* files[] = {broken.c_str(), good.c_str()};
    shift_hold(true);
    EXPECT_TRUE(en_open_request_handle_e(pl::request_open_documents, files, 2));
    EXPECT_EQ(dance_count(), 0) << "the request ends at the file that opened neither way";
    shift_hold(false);
}

TEST_F(FileCommands, TheSystemsEndQuitsWithoutAQuestionAndWritesNothing)
{
    const std::string path = dance_file("Mambo.ova");
    const std::string before = read_bytes(path);
    FM_FILE_IDENTIFIER_TYPE f = file(path);
    ASSERT_FALSE(fc_open_e(&f, 0));
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    dc_document_changed_set(dance);
    dm_alert_last_reset();
    en_open_request_handle_e(pl::request_terminate, nullptr, 0);
    EXPECT_TRUE(en_exited_f());
    EXPECT_EQ(dm_alert_last_id_get_f(), 0);
    EXPECT_EQ(read_bytes(path), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename() != "Resume") names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Mambo.ova"}) << "no temporary file is left";
}

} // namespace

#ifdef TV_PROGRAM
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// The real program, started on a dance file and ended by the system with SIGTERM: it
// quits cleanly (status 0), asks nothing, and leaves the file and its folder as they were.
TEST_F(FileCommands, SigtermEndsTheProgramCleanlyWithTheFileUntouched)
{
    const std::string dance = dance_file("Samba.ova");
    const std::string before = read_bytes(dance);
    const std::string home = path_of("home");
    std::filesystem::create_directories(home + "/state");
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + home, "QT_QPA_PLATFORM=offscreen", "XDG_STATE_HOME=" + home + "/state",
        "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home + "/runtime"};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::vector<char*> envp;
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(TV_PROGRAM), const_cast<char*>(dance.c_str()), nullptr};
        execve(TV_PROGRAM, argv, envp.data());
        _exit(127);
    }
    // Started once the socket for later starts is there; then a moment for the launch.
    const std::string socket = home + "/state/tervaly/instance.socket";
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(std::filesystem::exists(socket));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(child, SIGTERM);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 300 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program did not end on SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(dance), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename() != "home" && e.path().filename() != "Resume") names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Samba.ova"});
}

} // namespace
#endif

TEST_F(FileCommands, AnAnimationFileOpensAsANewDanceWithItsWindows)
{
    const int32_t format = int32_t(fourcc("XYZA"));
    mdh_model_file_hooks_install();
    ffr_file_format_add_f(format, "XYZ motion");
    ffr_file_format_extension_set_f(format, "xyzm");
    flt_filter_format_register_e(4, format, 0, 0, "XYZ", chain_animation_filter, 0, 0, nullptr);
    write_text("Jump.xyzm", "jump");
    write_text("Broken.xyzm", "broken");

    g_animation_fails = false;
    FM_FILE_IDENTIFIER_TYPE jump = file(path_of("Jump.xyzm"));
    EXPECT_FALSE(fc_open_e(&jump, 0)) << error_message();
    ASSERT_EQ(dance_count(), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    EXPECT_EQ(dn_dancer_count_get_f(dance), 1);
    EXPECT_GT(dn_dance_number_of_frames_get_f(dance), 150);   // long enough for its key
    char name[256] = "";
    dc_document_name_get(dance, name);
    EXPECT_STREQ(name, "Jump.ova");
    EXPECT_FALSE(window_titles(dance).empty());

    // A motion the filter refuses leaves no dance; nothing else takes the file either.
    g_animation_fails = true;
    FM_FILE_IDENTIFIER_TYPE broken = file(path_of("Broken.xyzm"));
    em_error_reset();
    EXPECT_TRUE(fc_open_e(&broken, 0));
    EXPECT_EQ(dance_count(), 1);
    mdf_hooks = mdf_hooks_type{};
}

TEST_F(FileCommands, AModelFileOpensAsANewDanceOfItsFiguresNamedAfterTheFile)
{
    const int32_t format = int32_t(fourcc("XYZM"));
    mdh_model_file_hooks_install();
    ffr_file_format_add_f(format, "XYZ model");
    ffr_file_format_extension_set_f(format, "xyz");
    flt_filter_format_register_e(MDF_FILTER_KIND_MODEL_IMPORT, format, 0, 0, "XYZ", chain_model_filter, 0, 0,
                                 nullptr);
    write_text("Robot.xyz", "robot");
    write_text("Broken.xyz", "broken");

    g_model_fails = false;
    FM_FILE_IDENTIFIER_TYPE robot = file(path_of("Robot.xyz"));
    EXPECT_FALSE(fc_open_e(&robot, 0)) << error_message();
    ASSERT_EQ(dance_count(), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    ASSERT_EQ(dn_dancer_count_get_f(dance), 1);
    EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0))), 3);
    char name[256] = "";
    dc_document_name_get(dance, name);
    EXPECT_STREQ(name, "Robot.ova");
    EXPECT_EQ(window_titles(dance).size(), 2u);

    // A model the reader refuses leaves no dance, and its reader's error gives way to the
    // dispatcher's own.
    g_model_fails = true;
    FM_FILE_IDENTIFIER_TYPE broken = file(path_of("Broken.xyz"));
    em_error_reset();
    EXPECT_TRUE(fc_open_e(&broken, 0));
    EXPECT_EQ(dance_count(), 1);
    EXPECT_EQ(first_error(), std::make_pair(int32_t(FC_ERROR_NOTHING_ACCEPTS), int16_t(EM_CLASS_DOCUMENT)));
    mdf_hooks = mdf_hooks_type{};
}
