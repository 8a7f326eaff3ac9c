// The File commands: every file opened through one dispatcher, by its format and kind;
// New under each close preference; quitting with a changed dance; open requests with
// Shift held; the end of the program by the system.
#include <cstring>
#include <filesystem>
#include <iterator>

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
#include "mn_menus.h"
#include "wdm_window_menu.h"
#include "pl_files.h"
#include "pl_libraries.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "rsc_resource_ids.h"
#include "shell_commands_fixture.h"
#include "st_strings.h"
#include "dn_hooks.h"
#include "dnd_dance_document.h"
#include "vw_view_window.h"
#include "fmp_file_preview.h"
#include "dch_document_hooks.h"
#include "vwc_view_window.h"
#include "vwo_view_window_old.h"
#include "ws_window_save.h"
#include "wsp_document_preview.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pl_media.h"
#include "ve_view.h"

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

// The made-up motion format "XYZ motion" (".xyzm"), read by the chain filter above.
void xyz_motion_register()
{
    const int32_t format = int32_t(fourcc("XYZA"));
    mdh_model_file_hooks_install();
    ffr_file_format_add_f(format, "XYZ motion");
    ffr_file_format_extension_set_f(format, "xyzm");
    flt_filter_format_register_e(4, format, 0, 0, "XYZ", chain_animation_filter, 0, 0, nullptr);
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

TEST_F(FileCommands, AFileTakenAsAMovieDropsWhatTheReadersTriedBeforeLeft)
{
    write_text("clip.mp4", "not read by the readers");
    // An animation reader refuses the file with a reason; the movie branch then takes it.
    fc_hooks.animation_file_read = [](const FM_FILE_IDENTIFIER_TYPE*) {
        em_error_report_with_string("the file is not an FBX file");
        return int32_t(-1);
    };
    static bool taken = false;
    taken = false;
    fc_hooks.movie_file_open = [](const FM_FILE_IDENTIFIER_TYPE*) { return taken = true; };
    FM_FILE_IDENTIFIER_TYPE f = file(path_of("clip.mp4"));
    EXPECT_FALSE(fc_open_e(&f, 0));
    EXPECT_TRUE(taken);
    EXPECT_EQ(em_error_count_get_f(), 0);
    // Not taken: the open fails and says so.
    fc_hooks.movie_file_open = [](const FM_FILE_IDENTIFIER_TYPE*) { return false; };
    EXPECT_TRUE(fc_open_e(&f, 0));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
}

TEST_F(FileCommands, AFileTakenAsAModelDropsWhatTheReadersTriedBeforeLeft)
{
    write_text("Robot", "a model whose fork lies beside it");
    fc_hooks.animation_file_read = [](const FM_FILE_IDENTIFIER_TYPE*) {
        em_error_report_with_string("the file is not a BVH file");
        return int32_t(-1);
    };
    static int32_t answer = 0;
    answer = 0;
    fc_hooks.model_file_read = [](const FM_FILE_IDENTIFIER_TYPE*) { return answer; };
    FM_FILE_IDENTIFIER_TYPE f = file(path_of("Robot"));
    EXPECT_FALSE(fc_open_e(&f, 0));
    EXPECT_EQ(em_error_count_get_f(), 0);
    // Not a model either: the open fails and says so.
    answer = -1;
    EXPECT_TRUE(fc_open_e(&f, 0));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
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

TEST_F(FileCommands, TheProgramsCommandsAskBeforeClosingOpenDances)
{
    // As at start-up: confirmations are on once the application's dialogs are in place,
    // so a second New with a dance open asks the close-before-open question.
    dm_confirm_with_user_set(false);
    fc_file_commands_install();
    EXPECT_TRUE(dm_confirm_with_user_get_f());
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    dm_alert_last_reset();
    post_key(27, pl::key_escape);
    EXPECT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_CLOSE_BEFORE_OPEN);
    EXPECT_EQ(dance_count(), 1);

    // With confirmations off (a script's run) the question is not asked and both stay.
    dm_confirm_with_user_set(false);
    dm_alert_last_reset();
    EXPECT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), 0);
    EXPECT_EQ(dance_count(), 2);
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

TEST_F(FileCommands, TheOpenDialogOffersTheProgramsDocumentsFirstAndEachKindWithItsExtensions)
{
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE), 1);
    const pl::FileDialogRequest asked = pl::presenters_last_file_request();
    const char* shown[] = {
        "Tervaly Documents (*.ova *.qxa *.ovp *.qxp *.ovm *.script)",
        "Dances (*.ova *.qxa)",
        "Stance Palettes (*.ovp *.qxp)",
        "Palette Menus (*.ovm)",
        "All Known Files (*.ova *.qxa *.ovp *.qxp *.ovm *.script",   // the filters' formats follow
        "All Files (*)",
    };
    ASSERT_GE(asked.filters.size(), std::size(shown));
    for (size_t i = 0; i < std::size(shown); ++i)
        EXPECT_EQ(pl::file_type_filter_text(asked.filters[i]).rfind(shown[i], 0), 0u)
            << pl::file_type_filter_text(asked.filters[i]);
    EXPECT_EQ(asked.selected_filter, 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
}

TEST_F(FileCommands, FiguresToImportAreAskedForWithTheirOwnChoiceOfFiles)
{
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    FM_FILE_IDENTIFIER_TYPE file{};
    uint8_t read_only = 9;
    EXPECT_FALSE(fc_file_identifier_get_import_figures_f(&file, &read_only));
    EXPECT_EQ(read_only, 0);
    const pl::FileDialogRequest asked = pl::presenters_last_file_request();
    // The importable figures come first and are the ones shown.
    const char* shown[] = {"Importable Figures (*.ova *.qxa *.ovp *.qxp", "All Files (*)", "Animations (*.ova *.qxa)",
                           "Stance Palettes (*.ovp *.qxp)"};
    for (const char* text : shown) {
        bool found = false;
        for (const auto& filter : asked.filters)
            found = found || pl::file_type_filter_text(filter).rfind(text, 0) == 0;
        EXPECT_TRUE(found) << text;
    }
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].label, "Importable Figures");
    EXPECT_EQ(asked.selected_filter, 0);

    const std::string path = ::testing::TempDir() + "figures_to_import.ova";
    std::fclose(std::fopen(path.c_str(), "w"));
    pl::PresenterAnswer chosen;
    chosen.files = {path};
    pl::presenter_answer_next(chosen);
    ASSERT_TRUE(fc_file_identifier_get_import_figures_f(&file, nullptr));
    char got[1024] = "";
    ASSERT_TRUE(fm_file_identifier_path_get_f(&file, got, sizeof got));
    EXPECT_EQ(std::string(got), path);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    std::remove(path.c_str());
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

// A print command that notes which dance it was given.
int g_prints = 0;
std::string g_printed;
uint8_t noting_print(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode != CM_MODE_EXECUTE) return mode == CM_MODE_ENABLE ? 1 : 0;
    ++g_prints;
    char name[256] = "";
    const char* named = dc_document_name_get(target, name);
    g_printed = named ? named : "";
    return 1;
}

// A print request, handed to the program while the dance is open or not: the dance is
// printed when a print command is there, the user hears it when none is, and a dance the
// user had open stays open (one opened only to be printed closes again).
TEST_F(FileCommands, APrintRequestKeepsADanceThatWasOpenAndSaysWhenItCannotPrint)
{
    const std::string dance = dance_file("Printed.ova");
    const char* files[] = {dance.c_str()};
    struct Case {
        bool open_before;
        bool printing;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.open_before ? "open before" : "not open") + (c.printing ? ", printing" : ""));
        if (c.printing) ASSERT_GT(ct_command_function_install_f("dp_command_function_print", noting_print), 0);
        g_prints = 0;
        g_printed.clear();
        int32_t before = DC_DOCUMENT_NONE;
        if (c.open_before) {
            FM_FILE_IDENTIFIER_TYPE f = file(dance);
            ASSERT_FALSE(fc_open_e(&f, 0)) << error_message();
            before = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
            ASSERT_NE(before, DC_DOCUMENT_NONE);
        }
        em_error_reset();
        EXPECT_EQ(en_open_request_handle_e(pl::request_print_documents, files, 1), !c.printing);
        EXPECT_EQ(g_prints, c.printing ? 1 : 0);
        if (c.printing) {
            EXPECT_EQ(g_printed, "Printed.ova");
        } else {
            EXPECT_NE(error_message().find("Printing is not available yet, so \"Printed.ova\" could not be printed."),
                      std::string::npos)
                << error_message();
            // Not told as a failure to open the file.
            EXPECT_EQ(em_error_action_number, 0);
        }
        ASSERT_EQ(dance_count(), c.open_before ? 1 : 0);
        if (c.open_before) {
            EXPECT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE), before);
            EXPECT_FALSE(window_titles(before).empty());
        }
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        em_error_reset();
    }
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

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

// The real program started on a file in a home of its own, ended by the system with
// SIGTERM once it is up: its exit status (-1 when it did not end, or ended by a signal).
int program_run_then_terminate(const std::string& home, const std::string& file)
{
    std::filesystem::create_directories(home + "/state");
    std::filesystem::create_directories(home + "/config");
    std::filesystem::create_directories(home + "/runtime");
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    const std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin", "HOME=" + home, "QT_QPA_PLATFORM=offscreen", "XDG_STATE_HOME=" + home + "/state",
        "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home + "/runtime"};
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::vector<char*> envp;
        for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(TV_PROGRAM), const_cast<char*>(file.c_str()), nullptr};
        execve(TV_PROGRAM, argv, envp.data());
        _exit(127);
    }
    // Started once the socket for later starts is there; then a moment for the launch.
    const std::string socket = home + "/state/tervaly/instance.socket";
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The real program, started on a dance file and ended by the system with SIGTERM: it
// quits cleanly (status 0), asks nothing, and leaves the file and its folder as they were.
TEST_F(FileCommands, SigtermEndsTheProgramCleanlyWithTheFileUntouched)
{
    const std::string dance = dance_file("Samba.ova");
    const std::string before = read_bytes(dance);
    EXPECT_EQ(program_run_then_terminate(path_of("home"), dance), 0);
    EXPECT_EQ(read_bytes(dance), before);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename() != "home" && e.path().filename() != "Resume") names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Samba.ova"});
}

// The real program as it is linked: its plug-ins bind to its host functions, so a BVH
// file named on the command line is imported by the BVH plug-in, and start-up registers
// every filter and preference page without an error.
TEST_F(FileCommands, TheProgramImportsABvhFileNamedOnItsCommandLine)
{
    const std::string bvh = path_of("Walk.bvh");
    write_text("Walk.bvh",
               "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation "
               "Xrotation Yrotation\n  End Site\n  {\n    OFFSET 0 10 0\n  }\n}\nMOTION\nFrames: 2\n"
               "Frame Time: 0.0333333\n0 0 0 0 0 0\n1 0 0 0 0 10\n");
    const std::string home = path_of("home");
    EXPECT_EQ(program_run_then_terminate(home, bvh), 0);
    std::ifstream in(home + "/state/tervaly/OV log 2");
    std::string line;
    std::vector<std::string> after_filters;
    bool filters_registered = false;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.find("could not be registered"), std::string::npos) << line;
        EXPECT_EQ(line.find("unimplemented callback"), std::string::npos) << line;
        if (line == "flr_filters_register_e") filters_registered = true;
        else if (filters_registered) after_filters.push_back(line);
    }
    EXPECT_TRUE(filters_registered);
    // The import loads the BVH plug-in once more, after start-up, for the file.
    EXPECT_NE(std::find(after_filters.begin(), after_filters.end(), "bvh_import.so"), after_filters.end());
}

} // namespace
#endif

TEST_F(FileCommands, AnAnimationFileOpensAsANewDanceWithItsWindows)
{
    xyz_motion_register();
    write_text("Jump.xyzm", "jump");
    write_text("Broken.xyzm", "broken");
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    auto* general = reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES));
    general->edit_body = 1;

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
    // The preferences ask for a figure editor too, but none opens while no class can
    // show one: no empty window.
    EXPECT_EQ(vw_view_window_find_f(dance, FC_WINDOW_KIND_FIGURE_EDITOR, VW_FIND_FROM_START, 1), -1);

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

namespace {

struct placement {
    int16_t kind;
    gm_2d_rect_type rect;
};

// The document's windows front to back: their kinds and screen rectangles.
std::vector<placement> placements(int32_t document)
{
    std::vector<placement> out;
    for (int32_t w = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(document, -1, w, 1)) {
        placement p{vw_view_window_kind_get_f(w), {}};
        vw_view_window_screen_rect_get(w, &p.rect);
        out.push_back(p);
    }
    return out;
}

// Saves the dance at the path with Save As, then closes it.
void save_as_and_close(int32_t dance, const std::string& path)
{
    pl::PresenterAnswer save;
    save.files = {path};
    pl::presenter_answer_next(save);
    ASSERT_EQ(fc_command_function_save_as(FC_COMMAND_SAVE_AS, 0, dance, CM_MODE_EXECUTE), 1);
    char message[256] = "";
    ASSERT_FALSE(em_error_occurred_f()) << em_error_message_get(message, sizeof message);
    dc_document_changed_clear(dance);
    fc_command_function_close(FC_COMMAND_CLOSE, 0, dance, CM_MODE_EXECUTE);
    ASSERT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE), -1);
}

} // namespace

TEST_F(FileCommands, ADanceSavedWithItsWindowsMovedReopensThemWhereTheyWere)
{
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    // Two windows of the dance, whatever the preferences open with a new one.
    if (placements(dance).size() < 2) {
        gm_2d_rect_type rect{60, 60, 260, 360};
        ASSERT_GE(dn_hooks.window_create(DND_WINDOW_TIME_LINE, dance, &rect, "second"), 0);
    }
    int32_t first = vw_view_window_find_f(dance, -1, VW_FIND_FROM_START, 1);
    int32_t second = vw_view_window_find_f(dance, -1, first, 1);
    ASSERT_GE(second, 0);
    const std::vector<placement> opened = placements(dance);
    vw_view_window_move(first, 150, 120);
    vw_view_window_move(second, 330, 210);
    // The back window comes to the front, so the order changes too.
    vw_view_window_select(second);
    const std::vector<placement> moved = placements(dance);
    ASSERT_EQ(moved.size(), opened.size());
    EXPECT_EQ(moved[0].kind, vw_view_window_kind_get_f(second));
    for (size_t i = 0; i < moved.size(); ++i) EXPECT_FALSE(moved[i].rect.left == opened[i].rect.left &&
                                                          moved[i].rect.top == opened[i].rect.top &&
                                                          moved[i].kind == opened[i].kind) << i;

    ASSERT_NO_FATAL_FAILURE(save_as_and_close(dance, path_of("Moves.ova")));

    pl::PresenterAnswer open;
    open.files = {path_of("Moves.ova")};
    pl::presenter_answer_next(open);
    ASSERT_EQ(fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE), 1);
    ASSERT_FALSE(em_error_occurred_f()) << error_message();
    const int32_t reopened = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    ASSERT_GE(reopened, 0);
    const std::vector<placement> back = placements(reopened);
    ASSERT_EQ(back.size(), moved.size());
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].kind, moved[i].kind);
        EXPECT_EQ(back[i].rect.top, moved[i].rect.top);
        EXPECT_EQ(back[i].rect.left, moved[i].rect.left);
        EXPECT_EQ(back[i].rect.bottom, moved[i].rect.bottom);
        EXPECT_EQ(back[i].rect.right, moved[i].rect.right);
    }
    // Each reopened window carries the dance's name in its title.
    for (const std::string& title : window_titles(reopened)) EXPECT_NE(title.find("Moves"), std::string::npos) << title;
}

// A failure reported before a saved dance opens (an earlier file of the same request)
// costs the dance none of its windows, and stays pending for its own report.
TEST_F(FileCommands, AnErrorPendingWhenASavedDanceOpensCostsItNoneOfItsWindows)
{
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    for (int16_t kind : {int16_t(DND_WINDOW_TIME_LINE), int16_t(DND_WINDOW_STAGE)}) {
        gm_2d_rect_type rect{60, 60, 260, 360};
        ASSERT_GE(dn_hooks.window_create(kind, dance, &rect, "more"), 0);
    }
    const std::vector<placement> saved = placements(dance);
    ASSERT_GE(saved.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(save_as_and_close(dance, path_of("Windows.ova")));

    FM_FILE_IDENTIFIER_TYPE f = file(path_of("Windows.ova"));
    const int32_t reopened = dc_document_open_without_windows_f(&f, DC_OPEN_READ_WRITE);
    ASSERT_GE(reopened, 0) << error_message();
    em_error_report(FC_ERROR_NOTHING_ACCEPTS, EM_CLASS_DOCUMENT);
    EXPECT_EQ(dn_dance_function_windows_open_f(reopened), 1);
    const std::vector<placement> back = placements(reopened);
    ASSERT_EQ(back.size(), saved.size());
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i].kind, saved[i].kind) << i;
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(first_error(), std::make_pair(int32_t(FC_ERROR_NOTHING_ACCEPTS), int16_t(EM_CLASS_DOCUMENT)));
    em_error_reset();
}

TEST_F(FileCommands, PlacementRecordsOfUnknownKindsOpenNothingAndFailuresAreNotCounts)
{
    int32_t dance = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE_ARRAY, 0, 0);
    ASSERT_NE(array, nullptr);
    // Kinds 42 and -1 open nothing; a null record neither.
    for (int16_t kind : {int16_t(42), int16_t(-1)}) {
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
        ASSERT_NE(record, nullptr);
        reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*record)->window_kind = kind;
        reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*record)->window_rect = {100, 100, 300, 400};
        EXPECT_EQ(ws_window_open_f(record, dance), -1) << kind;
        ASSERT_FALSE(dt_data_element_hndl_insert_e(array, record, 0));
    }
    EXPECT_EQ(ws_window_open_f(nullptr, dance), -1);
    uint8_t failed = 1;
    EXPECT_EQ(ws_document_windows_open_f(array, dance, &failed), 2);
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(placements(dance).empty());
    // An error pending after a record stops the walk there and is told apart from a count.
    em_error_report(1, EM_CLASS_DOCUMENT);
    EXPECT_EQ(ws_document_windows_open_f(array, dance, &failed), 0);
    EXPECT_EQ(failed, 1);
    em_error_reset();
    dt_data_dispose(array);
    dc_document_dispose(dance);
}

TEST_F(FileCommands, SavingWithNoWindowOpenKeepsThePlacementsSavedLast)
{
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    const size_t windows = placements(dance).size();
    ASSERT_GE(windows, 1u);
    ws_window_save_document_windows_save_e(dance, DND_WINDOW_SAVE_ID);
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(dance));
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE_ARRAY, DND_WINDOW_SAVE_ID);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(size_t(dt_data_element_count_get_f(array)), windows);
    // Saved again with the same windows: the array is rewritten, not added to.
    ws_window_save_document_windows_save_e(dance, DND_WINDOW_SAVE_ID);
    EXPECT_EQ(size_t(dt_data_element_count_get_f(array)), windows);
    // With every window gone the array keeps what it had.
    for (int32_t w = vw_view_window_find_f(dance, -1, VW_FIND_FROM_START, 1); w != -1;
         w = vw_view_window_find_f(dance, -1, VW_FIND_FROM_START, 1))
        vw_view_window_dispose(w);
    ws_window_save_document_windows_save_e(dance, DND_WINDOW_SAVE_ID);
    EXPECT_EQ(size_t(dt_data_element_count_get_f(array)), windows);
    EXPECT_FALSE(em_error_occurred_f());
    // A window's record kept alone replaces the one kept for its kind.
    const int16_t kind = reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*dt_data_element_hndl_get_f(array, 0))->window_kind;
    const int32_t window = ws_window_open_f(dt_data_element_hndl_get_f(array, 0), dance);
    ASSERT_GE(window, 0);
    ws_window_save_to_document(window, dance);
    ws_window_save_to_document(window, dance);
    int kept = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(root); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(root, i);
        if (child && dt_data_kind_get_f(child) == DT_DATA_KIND_WINDOW_SAVE && dt_data_id_get_f(child) == kind) ++kept;
    }
    EXPECT_EQ(kept, 1);
    // A clone opens 10 pixels right and 20 below the window it copies.
    gm_2d_rect_type from{}, to{};
    vw_view_window_screen_rect_get(window, &from);
    const int32_t clone = ws_window_save_clone_f(window);
    ASSERT_GE(clone, 0);
    vw_view_window_screen_rect_get(clone, &to);
    EXPECT_EQ(to.left, from.left + 10);
    EXPECT_EQ(to.top, from.top + 20);
    dc_document_changed_clear(dance);
}

namespace {

// A window that marks its placement as one only arrays of the same mark keep, as the
// animation camera window does.
class marked_window_class : public vwo_view_window_old_class {
public:
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override
    {
        dt_data_id_set(record, WS_WINDOW_SAVE_ID_VERSION_3);
        return vwo_view_window_old_class::save_e(record);
    }
};

} // namespace

TEST_F(FileCommands, AMarkedPlacementStaysOutOfTheOlderArrayAndTheArrayListsBackToFront)
{
    ASSERT_TRUE(vw_class_function_new_set(DND_WINDOW_CAMERA, []() -> vwc_view_window_class* {
        return new marked_window_class;
    }));
    int32_t dance = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
    gm_2d_rect_type stage_rect{80, 40, 280, 340};
    gm_2d_rect_type camera_rect{120, 400, 320, 700};
    const int32_t stage = dn_hooks.window_create(DND_WINDOW_STAGE, dance, &stage_rect, "stage");
    const int32_t camera = dn_hooks.window_create(DND_WINDOW_CAMERA, dance, &camera_rect, "camera");
    ASSERT_GE(stage, 0);
    ASSERT_GE(camera, 0);
    vw_view_window_select(camera);  // the camera window in front
    ws_window_save_document_windows_save_e(dance, 0);
    ws_window_save_document_windows_save_e(dance, DND_WINDOW_SAVE_ID);
    EXPECT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(dance));
    auto kinds = [&](int32_t id) {
        std::vector<int16_t> out;
        DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE_ARRAY, id);
        for (int32_t i = 0; array && i < dt_data_element_count_get_f(array); ++i)
            out.push_back(reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*dt_data_element_hndl_get_f(array, i))->window_kind);
        return out;
    };
    EXPECT_EQ(kinds(0), std::vector<int16_t>({DND_WINDOW_STAGE}));
    // Back-most first, so that opening in order rebuilds the same stacking.
    EXPECT_EQ(kinds(DND_WINDOW_SAVE_ID), std::vector<int16_t>({DND_WINDOW_STAGE, DND_WINDOW_CAMERA}));
    vw_class_function_new_set(DND_WINDOW_CAMERA, nullptr);
    dc_document_dispose(dance);
}

TEST_F(FileCommands, SavingADanceHandsTheFirstViewOfItsStageWindowToThePreview)
{
    static void* drawn = nullptr;
    static int16_t drawn_size = 0;
    drawn = nullptr;
    dch_hooks.media_available = []() -> uint8_t { return 1; };
    // The views' thumbnail drawing comes with the stage; here it only tells what it was
    // asked to draw, and draws nothing, so no preview is kept and the save goes on.
    dch_hooks.view_item_thumbnail_get = [](void* item, int16_t size) -> char** {
        drawn = item;
        drawn_size = size;
        return nullptr;
    };
    int32_t dance = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
    gm_2d_rect_type time_rect{80, 40, 280, 340};
    gm_2d_rect_type stage_rect{120, 400, 320, 700};
    ASSERT_GE(dn_hooks.window_create(DND_WINDOW_TIME_LINE, dance, &time_rect, "time"), 0);
    const int32_t stage = dn_hooks.window_create(DND_WINDOW_STAGE, dance, &stage_rect, "stage");
    ASSERT_GE(stage, 0);
    vwc_view_window_class* window = vw_view_window_obj_get_f(stage);
    auto* view = new ve_view_class;
    gm_2d_rect_type inside{0, 0, 100, 100};
    ASSERT_FALSE(view->init_view(0, 1, &inside));
    ASSERT_FALSE(window->child_add_e(view));

    FM_FILE_IDENTIFIER_TYPE f = file(path_of("Preview.ova"));
    ASSERT_EQ(dc_document_save_as_file_e(dance, &f), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_EQ(drawn, static_cast<void*>(view));
    EXPECT_EQ(drawn_size, FMP_THUMBNAIL_SIZE);
    dch_hooks.media_available = nullptr;
    dch_hooks.view_item_thumbnail_get = nullptr;
    dc_document_changed_clear(dance);
}

namespace {

// A view that paints its whole area red when drawn.
class RedView : public ve_view_class {
public:
    void update(unsigned char) override
    {
        current_view_push_set();
        gm_color_type red{65535, 0, 0, 0};
        gm_color_rgb_foreground_set(&red);
        gm_2d_rect_type area;
        bounds_get(&area);
        gm_2d_rect_fill(&area);
        current_view_pop();
    }
};

} // namespace

TEST_F(FileCommands, SavingADanceKeepsAFramedThumbnailOfItsStageViewInTheDesktopsCache)
{
    wsp_preview_hooks_install();
    const std::string cache = std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails/normal";
    std::filesystem::remove_all(cache);
    int32_t dance = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
    gm_2d_rect_type stage_rect{120, 400, 420, 800};
    const int32_t stage = dn_hooks.window_create(DND_WINDOW_STAGE, dance, &stage_rect, "stage");
    ASSERT_GE(stage, 0);
    vwc_view_window_class* window = vw_view_window_obj_get_f(stage);
    // The first view: 300 wide, 150 tall, drawn red.
    auto* view = new RedView;
    gm_2d_rect_type inside{10, 10, 160, 310};
    ASSERT_FALSE(view->init_view(0, 1, &inside));
    ASSERT_FALSE(window->child_add_e(view));

    // Added by hand, the view works out its clip as laid-out children do.
    view->clip_calc();
    FM_FILE_IDENTIFIER_TYPE f = file(path_of("Thumb.ova"));
    ASSERT_EQ(dc_document_save_as_file_e(dance, &f), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();

    std::vector<std::filesystem::path> kept;
    for (const auto& entry : std::filesystem::directory_iterator(cache)) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].extension(), ".png");
    pl::still_image image;
    std::string reason;
    ASSERT_TRUE(pl::still_image_read(kept[0].string(), image, reason)) << reason;
    // 299 x 150 (the left edge one pixel in) scaled to 128 wide keeps its proportions.
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 64);
    const uint8_t* middle = image.pixels.data() + size_t(32) * size_t(image.row_bytes) + 64 * 4;
    EXPECT_EQ(middle[1], 255);
    EXPECT_EQ(middle[2], 0);
    EXPECT_EQ(middle[3], 0);
    const uint8_t* corner = image.pixels.data();
    EXPECT_LT(corner[1], 200) << "the frame darkens the edge";
    dch_hooks.media_available = nullptr;
    dch_hooks.view_item_thumbnail_get = nullptr;
    dc_document_changed_clear(dance);
}

namespace {

// The file names the resume file lists, in order.
std::vector<std::string> resume_names()
{
    std::vector<std::string> names;
    FM_FILE_IDENTIFIER_TYPE resume = rf_resume_file_identifier;
    const int32_t id = dc_document_open_without_windows_f(&resume, DC_OPEN_READ_ONLY);
    if (id < 0) {
        em_error_reset();
        return names;
    }
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_hndl(dc_document_data_hndl_get_f(id));
    for (int32_t i = 0; list && i < dt_data_element_count_get_f(list); ++i) {
        char name[256] = "";
        fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(list, i)), name,
                                   sizeof name);
        names.push_back(name);
    }
    dc_document_dispose(id);
    return names;
}

// Whether the Window menu, as the loop leaves it after a pass, has an enabled item for
// the document that brings its windows to the front when chosen.
bool reachable_from_window_menu(int32_t document)
{
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    wdm_window_menu_build();
    wdm_window_menu_build_do();
    char name[256] = "";
    dc_document_name_get(document, name);
    std::vector<std::string> titles;
    for (int32_t w = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 0); w != -1;
         w = vw_view_window_find_f(document, -1, w, 0)) {
        char title[256] = "";
        vw_view_window_obj_get_f(w)->title_get(title);
        titles.push_back(title);
    }
    if (!pl::menu_item_enabled(MN_MENU_ID_WINDOW, 0)) return false;
    for (int16_t item = WDM_FIRST_WINDOW_ITEM; item <= pl::menu_item_count(MN_MENU_ID_WINDOW); ++item) {
        const std::string text = pl::menu_item_text(MN_MENU_ID_WINDOW, item);
        const bool ours = titles.size() > 1 ? text == name : (titles.size() == 1 && text == titles[0]);
        if (!ours) continue;
        const int16_t submenu = pl::menu_item_submenu(MN_MENU_ID_WINDOW, item);
        if (!pl::menu_item_enabled(MN_MENU_ID_WINDOW, item) || (submenu && !pl::menu_item_enabled(submenu, 0)))
            return false;
        wdm_window_command_function_f(MN_MENU_ID_WINDOW, item, CM_MODE_EXECUTE);
        const int32_t front = vw_view_window_find_layer_visable_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT);
        return front >= 0 && vw_view_window_document_id_get_f(front) == document;
    }
    return false;
}

} // namespace

// Opening a file while a dance is open, under each answer of the close preference, with
// and without unsaved work in the open dance, for a file that reads and one that does
// not, chosen in File > Open or sent by the desktop (a drop, a later start of the
// program): which dances are open afterwards, each reachable from the Window menu, and
// what a quit then lists in the resume file.
TEST_F(FileCommands, OpeningAFileFollowsTheClosePreferenceAndKeepsEveryOpenDanceReachable)
{
    mni_menus_initialize();
    xyz_motion_register();
    write_text("Jump.xyzm", "jump");
    dance_file("Old.ova");
    dance_file("Other.ova");
    static int questions = 0;
    static int16_t save_answer = 3;
    dc_hooks.save_changes_alert = [](uint8_t, const char*, const char*) {
        ++questions;
        return save_answer;
    };

    enum File { kMotion, kBadMotion, kDance };
    enum Ask : uint8_t { kNoAlert = 0, kCloseThem = 13, kCancel = 27 };
    struct Case {
        int16_t preference;
        Ask answer;          // the close-before-open alert, when the preference asks
        bool unsaved;        // the open dance has changes
        int16_t save;        // the answer to its save question: 3 Don't Save, 2 Cancel
        File file;
        bool old_open;       // Old.ova is still open afterwards
        bool new_open;       // the file became a dance
        int save_questions;
        std::vector<std::string> resume;
    } cases[] = {
        // Always close: the old dance goes once the new one is there, asked about its
        // changes; a file that does not read closes nothing.
        {0, kNoAlert, false, 3, kMotion, false, true, 0, {}},
        {0, kNoAlert, true, 3, kMotion, false, true, 1, {}},
        {0, kNoAlert, true, 2, kMotion, true, true, 1, {"Old.ova"}},
        {0, kNoAlert, true, 3, kBadMotion, true, false, 0, {"Old.ova"}},
        {0, kNoAlert, true, 3, kDance, false, true, 1, {"Other.ova"}},
        // Never close: both stay.
        {1, kNoAlert, false, 3, kMotion, true, true, 0, {"Old.ova"}},
        {1, kNoAlert, true, 3, kDance, true, true, 0, {"Old.ova", "Other.ova"}},
        {1, kNoAlert, true, 3, kBadMotion, true, false, 0, {"Old.ova"}},
        // Ask: "Close Them" as always closing, Cancel opens nothing.
        {2, kCloseThem, false, 3, kMotion, false, true, 0, {}},
        {2, kCloseThem, true, 3, kDance, false, true, 1, {"Other.ova"}},
        {2, kCloseThem, true, 3, kBadMotion, true, false, 0, {"Old.ova"}},
        {2, kCancel, true, 3, kMotion, true, false, 0, {"Old.ova"}},
        {2, kCancel, false, 3, kDance, true, false, 0, {"Old.ova"}},
    };
    // The launch's own request has come: later requests only open their files.
    en_open_request_handle_e(pl::request_open_application, nullptr, 0);
    enum Way { kOpenCommand, kDesktopRequest };
    for (const Way way : {kOpenCommand, kDesktopRequest})
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (way == kOpenCommand ? "File > Open" : "desktop request") << " preference "
                                        << c.preference << " answer " << int(c.answer) << " unsaved " << c.unsaved
                                        << " save " << c.save << " file " << c.file);
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        std::filesystem::remove(path_of("Resume"));
        pf_test_reset();
        ASSERT_EQ(pf_preferences_initialize_e(), 0);
        reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES))
            ->close_animations_on_open_and_create = c.preference;
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE old_file = file(path_of("Old.ova"));
        ASSERT_FALSE(fc_open_e(&old_file, 0)) << error_message();
        const int32_t old = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
        ASSERT_GE(old, 0);
        if (c.unsaved) dc_document_changed_set(old);

        g_animation_fails = c.file == kBadMotion;
        const std::string chosen = path_of(c.file == kDance ? "Other.ova" : "Jump.xyzm");
        dm_alert_last_reset();
        if (c.answer) post_key(c.answer, c.answer == kCloseThem ? pl::key_return : pl::key_escape);
        questions = 0;
        save_answer = c.save;
        if (way == kOpenCommand) {
            pl::PresenterAnswer open;
            open.files = {chosen};
            pl::presenter_answer_next(open);
            fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE);
        } else {
            const char* files[] = {chosen.c_str()};
            en_open_request_handle_e(pl::request_open_documents, files, 1);
        }
        EXPECT_EQ(dm_alert_last_id_get_f(), c.answer ? DI_ALERT_CLOSE_BEFORE_OPEN : 0);
        EXPECT_EQ(questions, c.save_questions);
        EXPECT_EQ(bool(dc_document_hndl_get_f(old)), c.old_open);
        EXPECT_EQ(dance_count(), int(c.old_open) + int(c.new_open));
        for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE); id >= 0;
             id = dc_document_find_f(id, DC_DOCUMENT_KIND_DANCE))
            EXPECT_TRUE(reachable_from_window_menu(id)) << "dance " << id;

        em_error_reset();
        save_answer = 3;
        ASSERT_EQ(dc_state_save_f(1), 1);
        EXPECT_EQ(resume_names(), c.resume);
    }
    g_animation_fails = false;
    mdf_hooks = mdf_hooks_type{};
}

// A launch on a file that cannot be opened, with a good resume file: the file reports its
// own error, the resume file stays where it was (never set aside as damaged) and reopens
// what it lists, and the windows of the launch close again cleanly.
TEST_F(FileCommands, ALaunchOnABadFileStillReopensTheResumeList)
{
    dance_file("Kept.ova");
    FM_FILE_IDENTIFIER_TYPE kept = file(path_of("Kept.ova"));
    ASSERT_FALSE(fc_open_e(&kept, 0));
    ASSERT_EQ(dc_state_save_f(0), 1);
    ASSERT_EQ(resume_names(), std::vector<std::string>{"Kept.ova"});
    const std::string resume_before = read_bytes(path_of("Resume"));

    xyz_motion_register();
    std::string noise(3000, '\0');
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    write_text("x.fbx", noise);
    write_text("x.xyzm", noise);
    write_text("x.ova", noise);
    g_animation_fails = true;
    // Each file's own error: nothing takes the first and the last; the motion reader
    // refuses the second with its reason.
    const struct {
        const char* name;
        std::string reason;
    } files_of_cases[] = {{"x.fbx", ""}, {"x.xyzm", "motion cannot be read"}, {"x.ova", ""}};
    for (const auto& c : files_of_cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        // A launch of its own: the default files open again at its first request.
        en_test_reset();
        en_exit_hook = [] {};
        fc_file_commands_install();
        em_error_reset();
        const std::string bad = path_of(name);
        const char* files[] = {bad.c_str()};
        EXPECT_TRUE(en_open_request_handle_e(pl::request_open_documents, files, 1));
        if (c.reason.empty())
            EXPECT_EQ(first_error(), std::make_pair(int32_t(FC_ERROR_NOTHING_ACCEPTS), int16_t(EM_CLASS_DOCUMENT)))
                << error_message();
        else
            EXPECT_NE(error_message().find(c.reason), std::string::npos) << error_message();
        EXPECT_FALSE(std::filesystem::exists(path_of("Resume.damaged")));
        EXPECT_EQ(read_bytes(path_of("Resume")), resume_before);
        ASSERT_EQ(dance_count(), 1) << "the listed dance reopened, and no new dance beside it";
        const int32_t dance = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
        char opened[256] = "";
        EXPECT_STREQ(dc_document_name_get(dance, opened), "Kept.ova");
        EXPECT_FALSE(window_titles(dance).empty());
    }
    g_animation_fails = false;
    mdf_hooks = mdf_hooks_type{};
}

namespace {

// A second motion format whose reader refuses every file, with its own reason.
int32_t refusing_motion_filter(int32_t selector, void*, void*, void*, void*, void*, void*, void*, void*)
{
    if (selector != int32_t(fourcc("IMPA"))) return 5;
    em_error_report_with_string("not an ABC motion file");
    return 2;
}

// A reader whose reason starts by naming the file with its whole path.
int32_t path_naming_motion_filter(int32_t selector, void*, void* a2, void*, void*, void*, void*, void*, void*)
{
    if (selector != int32_t(fourcc("IMPA"))) return 5;
    char path[1024] = "";
    fm_file_identifier_path_get_f(static_cast<FM_FILE_IDENTIFIER_TYPE*>(a2), path, sizeof path);
    em_error_report_with_string("%s could not be read: the file is not a DEF motion file", path);
    return 2;
}

std::string log_text()
{
    std::ifstream in(std::string(em_log_folder_get()) + "/OV log 2", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A file no reader takes is told by its name, the format its name suggests and the
// reason that format's reader gave (not the last reader tried); the log keeps each
// failed open with the same words.
TEST_F(FileCommands, AFileNoReaderTakesIsToldByNameFormatAndItsReadersReason)
{
    mdh_model_file_hooks_install();
    const int32_t xyz = int32_t(fourcc("XYZA")), abc = int32_t(fourcc("ABCA"));
    ffr_file_format_add_f(xyz, "XYZ motion");
    ffr_file_format_extension_set_f(xyz, "xyzm");
    ffr_file_format_add_f(abc, "ABC motion");
    ffr_file_format_extension_set_f(abc, "abcm");
    flt_filter_format_register_e(4, xyz, 0, 0, "XYZ", chain_animation_filter, 0, 0, nullptr);
    flt_filter_format_register_e(4, abc, 0, 0, "ABC", refusing_motion_filter, 0, 0, nullptr);
    const int32_t def = int32_t(fourcc("DEFA"));
    ffr_file_format_add_f(def, "DEF motion");
    ffr_file_format_extension_set_f(def, "defm");
    flt_filter_format_register_e(4, def, 0, 0, "DEF", path_naming_motion_filter, 0, 0, nullptr);
    write_text("Named.defm", "named");
    write_text("Broken.xyzm", "broken");
    write_text("Other.abcm", "other");
    write_text("mystery.qqq", "what is this");
    g_animation_fails = true;
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        // The XYZ reader's reason, though the ABC reader was tried after it.
        {"Broken.xyzm", "“Broken.xyzm” could not be opened as XYZ motion. The motion cannot be read"},
        {"Other.abcm", "“Other.abcm” could not be opened as ABC motion. Not an ABC motion file"},
        // The reader named the file too: the message names it once.
        {"Named.defm", "“Named.defm” could not be opened as DEF motion. The file is not a DEF motion file"},
        {"mystery.qqq",
         "“mystery.qqq” could not be opened: its format is not known. The file is not a kind of document this "
         "program knows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE f = file(path_of(c.name));
        EXPECT_TRUE(fc_open_e(&f, 0));
        EXPECT_EQ(error_message(), c.message);
        EXPECT_NE(log_text().find("Could not open " + path_of(c.name) + ": " + c.message), std::string::npos)
            << log_text();
    }
    EXPECT_EQ(dance_count(), 0);
    g_animation_fails = false;
    mdf_hooks = mdf_hooks_type{};
}

// A file named at launch is tried writable, then read-only; when both tries fail alike
// the log tells the failure once.
TEST_F(FileCommands, AFileThatFailsAtLaunchIsLoggedOnce)
{
    xyz_motion_register();
    write_text("Broken.xyzm", "broken");
    g_animation_fails = true;
    const std::string bad = path_of("Broken.xyzm");
    const char* files[] = {bad.c_str()};
    const size_t logged_before = log_text().size();
    em_error_reset();
    EXPECT_TRUE(en_open_request_handle_e(pl::request_open_documents, files, 1));
    const std::string logged = log_text().substr(logged_before);
    const std::string line = "Could not open " + bad + ": ";
    size_t told = 0;
    for (size_t at = logged.find(line); at != std::string::npos; at = logged.find(line, at + 1)) ++told;
    EXPECT_EQ(told, 1u) << logged;
    g_animation_fails = false;
    mdf_hooks = mdf_hooks_type{};
}

// The resume list reopens what it can; each listed document that does not come back is
// logged with its reason, and the others open all the same.
TEST_F(FileCommands, EachResumeEntryThatFailsToReopenIsLoggedWithItsReason)
{
    for (const char* name : {"Kept.ova", "Broken.ova", "Gone.ova"}) {
        dance_file(name);
        FM_FILE_IDENTIFIER_TYPE f = file(path_of(name));
        ASSERT_FALSE(fc_open_e(&f, 0)) << error_message();
    }
    ASSERT_EQ(dc_state_save_f(0), 1);
    ASSERT_EQ(resume_names(), (std::vector<std::string>{"Kept.ova", "Broken.ova", "Gone.ova"}));
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
        }
    std::string header = read_bytes(path_of("Broken.ova")).substr(0, 40);
    write_text("Broken.ova", header + std::string(200, '\x7f'));
    std::filesystem::remove(path_of("Gone.ova"));
    const size_t logged_before = log_text().size();

    em_error_reset();
    EXPECT_FALSE(rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr));
    ASSERT_EQ(dance_count(), 1);
    char opened[256] = "";
    EXPECT_STREQ(dc_document_name_get(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE), opened),
                 "Kept.ova");
    const std::string logged = log_text().substr(logged_before);
    const size_t broken = logged.find("Could not reopen " + path_of("Broken.ova") + ": ");
    ASSERT_NE(broken, std::string::npos) << logged;
    const std::string reason = logged.substr(broken, logged.find('\n', broken) - broken);
    EXPECT_GT(reason.size(), ("Could not reopen " + path_of("Broken.ova") + ": ").size() + 3) << reason;
    EXPECT_NE(logged.find("Could not reopen " + path_of("Gone.ova") + ": the file is no longer there"),
              std::string::npos)
        << logged;
    EXPECT_EQ(logged.find("Kept.ova"), std::string::npos) << logged;
}

// Save As starts in the dance's own folder; a new dance's starts where the last file
// dialog was left, and on a fresh start in the user's documents folder.
TEST_F(FileCommands, SaveAsStartsInTheDancesOwnFolderElseTheLastUsedElseTheDocuments)
{
    std::filesystem::create_directories(path_of("own"));
    std::filesystem::create_directories(path_of("elsewhere"));
    dance_file("own/Tango.ova");
    dance_file("elsewhere/Polka.ova");
    const auto save_as_folder = [&](int32_t dance) {
        pl::PresenterAnswer cancel;
        cancel.ok = false;
        pl::presenter_answer_next(cancel);
        fc_command_function_save_as(FC_COMMAND_SAVE_AS, 0, dance, CM_MODE_EXECUTE);
        return pl::presenters_last_file_request().folder;
    };
    // The dances stay open side by side.
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES))
        ->close_animations_on_open_and_create = 1;
    ASSERT_EQ(fc_command_function_new(FC_COMMAND_NEW, 0, 0, CM_MODE_EXECUTE), 1);
    const int32_t untitled = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_DANCE);
    EXPECT_EQ(save_as_folder(untitled), pl::documents_dir());

    // The Open dialog left in another folder: a new dance's Save As starts there, a saved
    // dance's in its own.
    pl::PresenterAnswer open;
    open.files = {path_of("own/Tango.ova")};
    pl::presenter_answer_next(open);
    ASSERT_EQ(fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE), 1);
    open.files = {path_of("elsewhere/Polka.ova")};
    pl::presenter_answer_next(open);
    ASSERT_EQ(fc_command_function_open(FC_COMMAND_OPEN, 0, 0, CM_MODE_EXECUTE), 1);
    FM_FILE_IDENTIFIER_TYPE tango_file = file(path_of("own/Tango.ova"));
    const int32_t tango = dc_document_find_by_file_idenitier_f(&tango_file);
    ASSERT_GE(tango, 0);
    EXPECT_EQ(save_as_folder(untitled), path_of("elsewhere"));
    EXPECT_EQ(save_as_folder(tango), path_of("own"));
    dc_document_changed_clear(untitled);
}
