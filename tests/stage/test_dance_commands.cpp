// The dance and dancer commands over a stage window: what each enables in mode 0 and
// what running it changes, with the check marks read from the program's menus.
#include <cstdio>
#include <cstring>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "de_dance_edit.h"
#include "di_dialogs.h"
#include "dm_dialog_mgr.h"
#include "dnc_dance_commands.h"
#include "dnt_dance_timer.h"
#include "dc_documents.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "mdc_movie_dialog.h"
#include "pl_audio_cd.h"
#include "pl_presenters.h"
#include "tv_test_support.h"
#include <vector>
#include "tim_timer.h"
#include "drc_dancer_commands.h"
#include "dr_dancer.h"
#include "dt_data.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "psp_paste_params.h"
#include "rm_resources.h"
#include "snd_sound.h"
#include "tts_speech.h"
#include "stage_fixture.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Each test calls its commands over this fixture: menus, preferences and both sets of commands are
// installed, while dances, windows and selections are made by the test. A handler gets the command
// number, a parameter, a target (a document or a window, depending on the command) and a mode:
// mode 0 asks whether it is enabled and brings its menu mark up to date, mode 1 runs it. The smear
// flag and the mute switch outlive a test, so SetUp and TearDown both put them off.
class DanceCommands : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        mni_menus_initialize();
        prefs = preferences_create();
        ASSERT_NE(prefs, nullptr);
        da_smear_flag = false;
        snd_sound_mute_set(false);
        dnc_dance_commands_install();
        drc_dancer_commands_install();
    }
    void TearDown() override
    {
        da_smear_flag = false;
        snd_sound_mute_set(false);
        ct_command_tables_reset();
        StageTest::TearDown();
    }

    // A command that has no menu item reads as unchecked, so a false answer alone does not show
    // that its item exists.
    static bool checked(int16_t command)
    {
        int16_t menu = 0, item = 0;
        if (!cm_command_menu_find_f(command, &menu, &item)) return false;
        return mn_item_mark_get_f(menu, item) == MN_MARK_CHECK;
    }

    // Selects the dancers over [start, end).
    static void select(int32_t window, std::initializer_list<int32_t> ids, int32_t start = 0, int32_t end = 1)
    {
        // The window is given the selection and this one is disposed at once, so a test that wants
        // to look at it asks the window. The range leaves out end: the default 0 to 1 is frame 0
        // alone. An empty list of ids leaves nothing selected.
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        for (int32_t id : ids) dn_dance_selection_insert_e(s, id, start, end);
        dn_dance_window_selection_set(window, s);
        dn_dance_selection_dispose(s);
    }

    static DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t document, int32_t index)
    {
        return dn_dancer_hndl_indexed_get_f(document, index);
    }

    // Points straight into the preferences document, so writing a field sets the option for the
    // program. It is not owned here.
    PF_PREFERENCES_TYPE* prefs = nullptr;
};

using handler = uint8_t (*)(int16_t, intptr_t, int32_t, char);

TEST_F(DanceCommands, EveryHandlerAnswers255AboveMode1)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    const struct {
        int16_t command;
        handler function;
        // Whichever of the two the command works on: a document or a window id.
        int32_t target;
    } cases[] = {
        {20, dn_command_function_dance_animate, doc},
        {21, dn_command_function_dance_animate_stop, w},
        {25, dn_command_function_continuous_play, doc},
        {82, dn_command_function_stay_at_last_frame, doc},
        {80, dn_command_function_dance_smear, doc},
        {58, dn_command_function_dance_use_whole_screen, doc},
        {157, dnc_command_function_talking_notes_f, doc},
        {153, dnc_command_function_mute, doc},
        {155, fc_command_function_no_soundtrack, doc},
        {158, fc_command_function_movie_f, doc},
        {40, dn_command_function_dance_number_of_frames_set, doc},
        {28, dn_command_function_frame_rate_set_f, doc},
        {18, dn_command_function_dancer_create, doc},
        {187, dnc_command_function_paste_defaults_f, doc},
        {41, dn_command_function_ghosts_previous, w},
        {42, dn_command_function_ghosts_next, w},
        {43, dn_command_function_show_names, w},
        {50, dr_command_function_dancer_delete, w},
        {48, dr_command_function_dancer_name_set, w},
        {117, dr_command_function_dancer_color_scheme_set, w},
        {120, dr_command_function_dancer_attributes_popup_menu_enable_handle, w},
        {181, drc_dancer_command_function_lock_f, w},
        {134, drc_dancer_command_function_pin_to_floor, w},
        {195, drc_dancer_command_function_interp_mode_set_f, w},
        {198, drc_dancer_command_human_model_enable_handle_f, w},
        {156, drc_command_function_voice, w},
    };
    // With a dancer selected the dancer commands would have something to act on, so a 255 comes
    // from the mode and not from a missing selection.
    select(w, {0});
    const bool smear = da_smear_flag;
    for (const auto& c : cases) EXPECT_EQ(c.function(c.command, 0, c.target, 2), 255) << c.command;
    EXPECT_EQ(da_smear_flag, smear) << "mode 2 changes nothing";
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(14, 4, 2), 255);
    EXPECT_EQ(dr_dancer_menu_command_function_unlock_f(48, 1, 2), 255);
    EXPECT_EQ(drc_dancer_voice_command_function_f(39, 3, 2), 255);
}

TEST_F(DanceCommands, PlaybackOptionsNeedAStageWindowAndToggleTheirSettings)
{
    const int32_t doc = dance(1);
    struct Case {
        int16_t command;
        handler function;
        uint8_t PF_PREFERENCES_TYPE::*field;  // null: the smear flag
    } cases[] = {
        {25, dn_command_function_continuous_play, &PF_PREFERENCES_TYPE::continuous_play},
        {82, dn_command_function_stay_at_last_frame, &PF_PREFERENCES_TYPE::stop_at_last_frame},
        {58, dn_command_function_dance_use_whole_screen, &PF_PREFERENCES_TYPE::use_whole_screen},
        {80, dn_command_function_dance_smear, nullptr},
    };
    // Reads the preference through its member pointer, or the global smear flag where there is
    // none, so that one loop can check both kinds of setting.
    auto value = [&](const Case& c) { return c.field ? prefs->*c.field != 0 : da_smear_flag; };
    for (const Case& c : cases) {
        const bool before = value(c);
        EXPECT_EQ(c.function(c.command, 0, doc, 0), 0) << c.command << " without a stage window";
        // Mode 1 must refuse too: the handler may not count on its caller having respected the
        // answer of mode 0.
        EXPECT_EQ(c.function(c.command, 0, doc, 1), 0) << c.command;
        EXPECT_EQ(value(c), before) << c.command << ": a disabled command changes nothing";
    }
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    for (const Case& c : cases) {
        const bool before = value(c);
        EXPECT_EQ(c.function(c.command, 0, doc, 0), 1) << c.command;
        EXPECT_EQ(checked(c.command), before) << c.command;
        EXPECT_EQ(c.function(c.command, 0, doc, 1), 1) << c.command;
        EXPECT_EQ(value(c), !before) << c.command;
        EXPECT_EQ(checked(c.command), !before) << c.command;
        // The second run restores the setting, so the cases do not depend on their order.
        EXPECT_EQ(c.function(c.command, 0, doc, 1), 1);
        EXPECT_EQ(value(c), before) << c.command << " toggles back";
    }
    EXPECT_EQ(dn_command_function_dance_use_whole_screen(58, 0, -1, 0), 0) << "58 needs a target";
}

TEST_F(DanceCommands, Command80ListedTwiceTogglesOncePerExecution)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f("dn_dance_command_table");
    ASSERT_NE(table, nullptr);
    int entries = 0;
    // The table is walked without a count; it ends at the CM_COMMAND_END entry.
    for (CM_COMMAND_FUNCTION_TYPE* e = table->entries; e->command != CM_COMMAND_END; ++e)
        if (e->command == 80) {
            ++entries;
            EXPECT_EQ(e->function, dn_command_function_dance_smear);
        }
    EXPECT_EQ(entries, 2);
    EXPECT_FALSE(da_smear_flag);
    // Run through the dispatcher, not the handler: if both entries were run, the two toggles would
    // cancel out and the flag would be off again.
    EXPECT_EQ(cm_command_do_f(80, 0, doc, 1), 1);
    EXPECT_TRUE(da_smear_flag) << "one execution, one toggle";
}

TEST_F(DanceCommands, PlayStopAndMuteFollowThePlayingWindow)
{
    const int32_t doc = dance(1, 200);
    // The checks follow one sequence: no window, a window, playing, stopped. Their order matters,
    // since each step starts from the state the one before it left.
    EXPECT_EQ(dn_command_function_dance_animate(20, 0, doc, 0), 0) << "no window to play in";
    EXPECT_EQ(dn_command_function_dance_animate_stop(21, 0, -1, 0), 0) << "nothing plays";
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    EXPECT_EQ(dn_command_function_dance_animate(20, 0, doc, 0), 1);
    EXPECT_EQ(dnc_command_function_mute(153, 0, doc, 0), 1);
    EXPECT_EQ(fc_command_function_no_soundtrack(155, 0, doc, 0), 1);

    EXPECT_EQ(dn_command_function_dance_animate(20, 0, doc, 1), 1);
    EXPECT_TRUE(sg_stage_animated_f(w));
    EXPECT_EQ(dn_command_function_dance_animate(20, 0, doc, 0), 0) << "already playing";
    EXPECT_EQ(dnc_command_function_mute(153, 0, doc, 0), 0) << "mute is disabled while playing";
    EXPECT_EQ(dnc_command_function_mute(153, 0, doc, 1), 0);
    EXPECT_FALSE(snd_sound_mute_get_f());
    EXPECT_EQ(fc_command_function_no_soundtrack(155, 0, doc, 0), 0);
    // Stop works from the stage window through the stop table too.
    EXPECT_EQ(dn_command_function_dance_animate_stop(21, 0, w, 0), 1);
    EXPECT_EQ(dn_command_function_dance_animate_stop(21, 0, w, 1), 1);
    EXPECT_FALSE(sg_stage_animated_f(w));
    EXPECT_EQ(dn_command_function_dance_animate_stop(21, 0, w, 0), 0);

    // The same call that was refused during the playback goes through now that it has stopped;
    // being muted then disables the talking notes.
    EXPECT_EQ(dnc_command_function_mute(153, 0, doc, 1), 1);
    EXPECT_TRUE(snd_sound_mute_get_f());
    EXPECT_TRUE(checked(153));
    EXPECT_EQ(dnc_command_function_talking_notes_f(157, 0, doc, 0), 0) << "no talking notes while muted";
}

TEST_F(DanceCommands, PlaySelectionPicksItsModeAndTextByTheWindow)
{
    const int32_t doc = dance(2, 40);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    EXPECT_EQ(dn_command_function_dance_animate(57, 0, doc, 0), 0) << "no selected dancers";
    char text[256] = {};
    // The text about frames needs both conditions: paths shown and more than one frame. [10, 20)
    // holds ten frames and [10, 11) only one, so the same paths flag gives two different texts.
    struct Case {
        uint8_t paths;
        int32_t end;  // the selection is frames [10, end)
        const char* text;
        uint8_t enabled;
    } cases[] = {
        {0, 11, "Play Selection", 1},
        {0, 20, "Play Selection", 1},
        {1, 20, "Play Selected Frames", 1},
        {1, 11, "Play Selection", 1},  // one frame with paths: plays the selection, mode 1
    };
    for (const Case& c : cases) {
        sg_stage_paths_flag_set(w, c.paths);
        select(w, {1}, 10, c.end);
        EXPECT_EQ(dn_command_function_dance_animate(57, 0, doc, 0), c.enabled) << c.paths << " " << c.end;
        // The text belongs to the command and is chosen while it is asked in mode 0, so it is read
        // after that call.
        cm_command_string_get_f(57, text, 0);
        EXPECT_STREQ(text, c.text) << c.paths << " " << c.end;
    }
    // Paths shown and ten frames: the range mode plays just the selected frames.
    sg_stage_paths_flag_set(w, 1);
    select(w, {1}, 10, 20);
    EXPECT_EQ(dn_command_function_dance_animate(57, 0, doc, 1), 1);
    ASSERT_TRUE(sg_stage_animated_f(w));
    EXPECT_EQ(dw_dance_window_data_hndl_get_f(w)->animate_start_frame, 10);
    dw_dance_window_animate_stop(w);
}

TEST_F(DanceCommands, PasteDefaultsSetTheirFieldsAndMarks)
{
    // The two floor axes are given different values, 2 and 0, so that the command has to bring
    // them together for them to come out equal.
    PSP_PASTE_PARAM_TYPE_STRUCT** params = psp_paste_params_get_f(psp_default_params_get_f());
    ASSERT_NE(params, nullptr);
    (*params)->scale_x_kind = 2;
    (*params)->scale_z_kind = 0;
    EXPECT_EQ(dnc_command_function_paste_defaults_f(191, 0, -1, 0), 1);
    EXPECT_FALSE(checked(191));
    // 191 switches between 0, shown checked, and 2: from the mixed start the first run gives 0 and
    // 0, the second 2 and 2.
    EXPECT_EQ(dnc_command_function_paste_defaults_f(191, 0, -1, 1), 1);
    // The parameters are looked up again after each command instead of keeping a pointer across
    // it.
    params = psp_paste_params_get_f(psp_default_params_get_f());
    EXPECT_EQ((*params)->scale_x_kind, 0);
    EXPECT_EQ((*params)->scale_z_kind, 0) << "the floor axes move together";
    EXPECT_TRUE(checked(191));
    EXPECT_EQ(dnc_command_function_paste_defaults_f(191, 0, -1, 1), 1);
    params = psp_paste_params_get_f(psp_default_params_get_f());
    EXPECT_EQ((*params)->scale_x_kind, 2);
    EXPECT_EQ((*params)->scale_z_kind, 2);

    struct Case {
        int16_t command;
        int16_t field_offset;
        int16_t value_after;
        const char* checked_also_clear;  // commands of the same group left unchecked
    };
    // Reads one byte at an offset, so one loop can check two different fields. The block is looked
    // up on each call.
    auto byte = [](int16_t offset) {
        return int(reinterpret_cast<uint8_t*>(*psp_paste_params_get_f(psp_default_params_get_f()))[offset]);
    };
    const int16_t kLocation = offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, location_absolute);
    const int16_t kFacing = offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, facing_mode);
    // 188 and 187 set the location field to 1 and 0; 190, 247 and 189 set the facing field to 1, 2
    // and 0. The order leaves facing at 0, which the check of 190 below needs.
    for (auto [command, offset, value] : {std::tuple<int16_t, int16_t, int>{188, kLocation, 1},
                                          {187, kLocation, 0},
                                          {190, kFacing, 1},
                                          {247, kFacing, 2},
                                          {189, kFacing, 0}}) {
        EXPECT_EQ(dnc_command_function_paste_defaults_f(command, 0, -1, 1), 1) << command;
        EXPECT_EQ(byte(offset), value) << command;
        EXPECT_TRUE(checked(command)) << command;
    }
    // The check marks of the other choices follow the field when asked.
    EXPECT_EQ(dnc_command_function_paste_defaults_f(190, 0, -1, 0), 1);
    EXPECT_FALSE(checked(190));
    // "Don't comment" shows its mark while comments are written.
    params = psp_paste_params_get_f(psp_default_params_get_f());
    const uint8_t comment = (*params)->don_t_comment;
    EXPECT_EQ(dnc_command_function_paste_defaults_f(248, 0, -1, 1), 1);
    // The mark is the opposite of the field: from 1 the command leaves 0 and a mark, from 0 it
    // leaves 1 and none.
    EXPECT_EQ((*psp_paste_params_get_f(psp_default_params_get_f()))->don_t_comment, comment ? 0 : 1);
    EXPECT_EQ(checked(248), comment != 0);
    EXPECT_EQ(dnc_command_function_paste_defaults_f(186, 0, -1, 0), 1) << "the submenu title";
}

TEST_F(DanceCommands, GhostsAndNamesToggleTheDanceOfTheWindow)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    struct Case {
        int16_t command;
        handler function;
        bool (*get)(int32_t);
    } cases[] = {
        {41, dn_command_function_ghosts_previous, dn_dance_ghost_previous_get_f},
        {42, dn_command_function_ghosts_next, dn_dance_ghost_next_get_f},
        {43, dn_command_function_show_names, dn_dance_show_names_get_f},
    };
    for (const Case& c : cases) {
        // Compared with the value before, so the test holds whatever a new dance starts with.
        const bool before = c.get(doc);
        // The target is the window, but the setting belongs to its dance: it is read back through
        // the document.
        EXPECT_EQ(c.function(c.command, 0, -1, 0), 0) << c.command << " needs a window";
        EXPECT_EQ(c.function(c.command, 0, w, 1), 1);
        EXPECT_EQ(c.get(doc), !before) << c.command;
        EXPECT_EQ(checked(c.command), !before) << c.command;
    }
}

TEST_F(DanceCommands, RowsOfMissingDialogsAnswerDisabledAndTheSoundtrackCommandsEnabled)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0});
    // The soundtrack commands have their chooser.
    for (int16_t command : {154, 158, 279}) EXPECT_EQ(fc_command_function_movie_f(command, 0, doc, 0), 1);
    // Colour and height have their dialogs.
    EXPECT_EQ(cm_command_do_f(47, 0, w, 0), 1);
    // Only mode 0 is asked, so no dialog opens. The call goes through the command dispatcher,
    // which also shows that 47 and 49 are known there.
    EXPECT_EQ(cm_command_do_f(49, 0, w, 0), 1);
}

TEST_F(DanceCommands, SkeletonInfoComesFromTheClosestSkeletonOfTheChosenFile)
{
    fm_file_kind_formats_register();  // as the program does when it starts
    // File dialogs are now answered from a queue filled by the test instead of being shown.
    pl::presenters_use_script();
    // A dance whose figure carries joint limits and a mirror pair, saved as a file.
    const int32_t source = dance(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** carrier = dr_dancer_skeleton_get_f(dancer(source, 0));
    ASSERT_NE(carrier, nullptr);
    // Joint 1 gets the limits 45 and -30 and joint 2 as its mirror; these two settings are what
    // the cases later look for in the dancers.
    skj_joint_limits_set(carrier, 1, 0, 45.0f, -30.0f);
    skj_joint_mirror_set_e(carrier, 1, 2);
    auto save = [](int32_t document, const std::string& path) {
        std::fclose(std::fopen(path.c_str(), "w"));
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
        EXPECT_FALSE(dc_document_save_as_file_e(document, &file));
    };
    const std::string matching = ::testing::TempDir() + "skeleton_info_matching.dnc";
    save(source, matching);
    // A figure of another joint count matches nothing.
    const int32_t unlike = dn_test::dance_document_new(0);
    ASSERT_FALSE(dn_dancer_add_e(unlike, dn_test::chain_skeleton(6)));
    const std::string other = ::testing::TempDir() + "skeleton_info_other.dnc";
    save(unlike, other);
    ASSERT_FALSE(em_error_occurred_f());

    // Maximum first, then minimum, as one pair, so that both have to match.
    auto limits_of = [](DT_DATA_HEADER_TYPE_STRUCT** d) {
        float max = 0.0f, min = 0.0f;
        skj_joint_limits_get_f(dr_dancer_skeleton_get_f(d), 1, 0, &max, &min);
        return std::pair<float, float>(max, min);
    };
    struct Case {
        int16_t command;
        std::string file;  // empty: the dialog is cancelled
        bool copied;
        bool alert;
        bool lock_second;  // the second dancer's figure is locked
    } cases[] = {
        {165, matching, true, false, false},  // limits only
        {163, matching, true, false, true},   // mirrors only, the locked figure left alone
        {159, matching, true, false, false},  // everything
        {165, "", false, false, false},
        {159, other, false, true, false},
    };
    for (const Case& c : cases) {
        // A new dance for each case, so nothing copied by an earlier one can pass for a result.
        const int32_t doc = dance(2);
        const int32_t w = stage_window(doc);
        ASSERT_NE(w, -1);
        select(w, {0, 1});
        if (c.lock_second) sk_skeleton_lock_set(dr_dancer_skeleton_get_f(dancer(doc, 1)), 1);
        EXPECT_EQ(cm_command_do_f(c.command, 0, w, 0), 1) << c.command;
        pl::PresenterAnswer answer;
        answer.ok = !c.file.empty();
        if (answer.ok) answer.files = {c.file};
        // The answer is queued before the command runs, because the command asks for the file
        // inside the call; ok false is a cancelled dialog.
        pl::presenter_answer_next(answer);
        dm_alert_last_reset();
        // The alert waits for its key inside the command, so the Return that closes it is posted
        // beforehand.
        if (c.alert) post_key(13, pl::key_return);
        // Asking and running differ: the command is enabled in all these cases, yet it answers 1
        // only when something was copied. A cancel and a file without a match both give 0, and
        // only the second raises the alert.
        EXPECT_EQ(cm_command_do_f(c.command, 0, w, 1), c.copied ? 1 : 0) << c.command << " " << c.file;
        EXPECT_EQ(dm_alert_last_id_get_f(), c.alert ? DI_ALERT_ERROR : 0) << c.command << " " << c.file;
        if (c.alert) {
            char expected[256] = "";
            st_indexed_str_get_f(3360, 0, expected);
            // Keeps a string that was not found from matching an empty alert text.
            EXPECT_NE(expected[0], 0);
            EXPECT_EQ(dm_alert_last_text_get_f(), expected);
        }
        // 159 copies both kinds, 165 the limits alone and 163 the mirrors alone; so a copying case
        // brings limits unless it is 163, and mirrors unless it is 165.
        const bool limits = c.copied && c.command != 163, mirrors = c.copied && c.command != 165;
        for (int32_t d = 0; d < 2; ++d) {
            const bool changed = !(c.lock_second && d == 1);
            // The comparison is itself compared with the expectation, so a figure that changed
            // when it should not have fails too. 45 and -30 are exact as floats.
            EXPECT_EQ(limits_of(dancer(doc, d)) == std::make_pair(45.0f, -30.0f), limits && changed)
                << c.command << " dancer " << d;
            EXPECT_EQ(skj_joint_mirror_get_f(dr_dancer_skeleton_get_f(dancer(doc, d)), 1) == 2, mirrors && changed)
                << c.command << " dancer " << d;
        }
    }
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    std::remove(matching.c_str());
    std::remove(other.c_str());
}

TEST_F(DanceCommands, SkeletonInfoNeedsASelectedUnlockedFigure)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // An empty list leaves nothing selected, so there is no figure to copy to.
    select(w, {});
    EXPECT_EQ(cm_command_do_f(159, 0, w, 0), 0) << "nothing selected";
    select(w, {0, 1});
    sk_skeleton_lock_set(dr_dancer_skeleton_get_f(dancer(doc, 0)), 1);
    EXPECT_EQ(cm_command_do_f(162, 0, w, 0), 1) << "one unlocked figure is enough";
    sk_skeleton_lock_set(dr_dancer_skeleton_get_f(dancer(doc, 1)), 1);
    EXPECT_EQ(cm_command_do_f(162, 0, w, 0), 0) << "every figure locked";
}

TEST_F(DanceCommands, AFileGivenWithTheCommandBecomesTheDancesSoundtrack)
{
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    const std::string path = ::testing::TempDir() + "dance_commands_soundtrack.wav";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Four bytes are enough: the test follows the path of the file, not its sound.
    std::fputs("RIFF", f);
    std::fclose(f);
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_path_set_f(&file, path.c_str()));

    snd_sound_mute_set(true);
    // The typed call carries the file with it, so no dialog is needed to choose one.
    EXPECT_EQ(cm_command_do_typed_f(158, cm_parameter_file(&file), doc, 0), 0) << "muted";
    snd_sound_mute_set(false);
    EXPECT_EQ(cm_command_do_typed_f(158, cm_parameter_file(&file), doc, 0), 1);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), 0) << "asking changes nothing";
    EXPECT_EQ(cm_command_do_typed_f(158, cm_parameter_file(&file), doc, 1), 1);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    char stored[4096] = "";
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_string_get_f(
        dnt_dance_timer_kind_param_hndl_get_f(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE), stored, int32_t(sizeof stored)));
    EXPECT_EQ(std::string(stored), path);
    EXPECT_NE(dc_document_changed_get_f(doc), 0);

    // A second file replaces the first in the same parameters.
    const std::string other = ::testing::TempDir() + "dance_commands_soundtrack_2.wav";
    f = std::fopen(other.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF", f);
    std::fclose(f);
    FM_FILE_IDENTIFIER_TYPE second{};
    ASSERT_TRUE(fm_file_identifier_path_set_f(&second, other.c_str()));
    EXPECT_TRUE(dnc_dance_timer_quicktime_set_f(doc, &second));
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_string_get_f(
        dnt_dance_timer_kind_param_hndl_get_f(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE), stored, int32_t(sizeof stored)));
    EXPECT_EQ(std::string(stored), other);
    EXPECT_FALSE(dnc_dance_timer_quicktime_set_f(-1, &second)) << "no dance";
    EXPECT_FALSE(dnc_dance_timer_quicktime_set_f(doc, nullptr));
    std::remove(path.c_str());
    std::remove(other.c_str());
}

// ---- dancer commands ----

TEST_F(DanceCommands, DeleteAsksOnlyForADancerWithKeys)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // Dancer 1 loses all its keys.
    {
        // The range leaves out its end, so one more than the number of frames is used to reach
        // every key; the check for a last key of -1 confirms that none is left.
        DS_DANCE_SELECTION_TYPE_STRUCT** all = dn_dance_selection_create_f();
        dn_dance_selection_insert_e(all, 1, 0, dn_dance_number_of_frames_get_f(doc) + 1);
        ASSERT_TRUE(de_dance_edit_begin_f(doc));
        ASSERT_FALSE(de_dance_edit_clear(doc, all, nullptr)) << "false: no error";
        de_dance_edit_end_f(doc, 16);
        dn_dance_selection_dispose(all);
        ASSERT_EQ(ky_key_frame_last_key_get_f(dancer(doc, 1)), -1);
    }
    // Turns the question on; the last line of the test turns it off again.
    dm_confirm_with_user_set(true);

    select(w, {0, 1});
    EXPECT_EQ(dr_command_function_dancer_delete(50, 0, w, 0), 0) << "two selected";

    // The keyed dancer asks; cancel keeps it.
    select(w, {0});
    EXPECT_EQ(dr_command_function_dancer_delete(50, 0, w, 0), 1);
    dm_alert_last_reset();
    post_key(13, pl::key_return);  // the default button, Cancel
    EXPECT_EQ(dr_command_function_dancer_delete(50, 0, w, 1), 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_DANCER_DELETE);
    EXPECT_EQ(dn_dancer_count_get_f(doc), 2);

    // The dancer without keys goes without a question.
    select(w, {1});
    // Reset, so that an id of 0 after the call shows that no alert came up.
    dm_alert_last_reset();
    EXPECT_EQ(dr_command_function_dancer_delete(50, 0, w, 1), 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), 0) << "no keys, no question";
    EXPECT_EQ(dn_dancer_count_get_f(doc), 1);
    EXPECT_EQ(dc_document_undo_state_get_f(doc), 2) << "nothing to undo";
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 0) << "gone from the selection";

    // While the dance plays nothing is deleted.
    select(w, {0});
    // The remaining dancer is selected and could be deleted, so it is the playback alone that
    // disables the command.
    ASSERT_TRUE(dw_dance_window_animate_start_f(w, 0, nullptr, false));
    EXPECT_EQ(dr_command_function_dancer_delete(50, 0, w, 0), 0);
    dw_dance_window_animate_stop(w);
    dm_confirm_with_user_set(false);
}

TEST_F(DanceCommands, LockTwoLeavesTheSelectionAndFillsTheUnlockMenu)
{
    const int32_t doc = dance(2);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // The unlock menu's function is given no window and has to find one itself, so the stage
    // window is put in front first.
    vw_view_window_select(w);
    pump_updates();
    dr_dancer_name_set(dancer(doc, 0), "Ann");
    dr_dancer_name_set(dancer(doc, 1), "Bo");
    select(w, {0, 1});
    EXPECT_EQ(drc_dancer_command_function_lock_f(181, 0, w, 0), 1);
    EXPECT_FALSE(checked(181));
    EXPECT_EQ(drc_dancer_command_function_lock_f(181, 0, w, 1), 1);
    EXPECT_TRUE(dr_dancer_lock_get_f(dancer(doc, 0)));
    EXPECT_TRUE(dr_dancer_lock_get_f(dancer(doc, 1)));
    // Locking takes the dancers out of the selection, which is why asking again answers disabled.
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(w)), 0);
    EXPECT_EQ(drc_dancer_command_function_lock_f(181, 0, w, 0), 0) << "nothing selected";

    // With nothing selected the unlock menu is still the way back to both dancers.
    ASSERT_EQ(vw_view_window_find_layer_visable_f(-1, -1, -2, 1, 32000), w);
    // Item 0 in mode 0 asks for the menu as a whole and fills it with the names of the locked
    // dancers, numbered from 1.
    EXPECT_EQ(dr_dancer_menu_command_function_unlock_f(48, 0, 0), 1);
    ASSERT_EQ(mn_menu_item_count_get_f(48), 2);
    char text[256] = {};
    mn_item_string_get(48, 1, text);
    EXPECT_STREQ(text, "Ann");
    mn_item_string_get(48, 2, text);
    EXPECT_STREQ(text, "Bo");
    EXPECT_EQ(mn_item_enable_get_f(7, 12), 1);
    // The item counts locked dancers, not all dancers; here both are locked, so item 2 is also the
    // dancer of index 1.
    EXPECT_EQ(dr_dancer_menu_command_function_unlock_f(48, 2, 1), 1);
    EXPECT_TRUE(dr_dancer_lock_get_f(dancer(doc, 0)));
    EXPECT_FALSE(dr_dancer_lock_get_f(dancer(doc, 1))) << "item 2 is the second locked dancer";
}

TEST_F(DanceCommands, InterpolationSetsAllThreeModesOfEverySelectedDancer)
{
    const int32_t doc = dance(3);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    EXPECT_EQ(drc_dancer_command_function_interp_mode_set_f(195, 0, w, 0), 0) << "nothing selected";
    // Dancer 1 is left out of the middle, so a change made to all dancers or to a first-to-last
    // range would show.
    select(w, {0, 2});
    const struct {
        // The value expected in all three settings. 195 comes twice so that 196 has a mode other
        // than 0 to clear.
        int16_t command;
        char mode;
    } cases[] = {{195, 1}, {197, 2}, {267, 3}, {194, 0}, {195, 1}, {196, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(drc_dancer_command_function_interp_mode_set_f(c.command, 0, w, 1), 1);
        for (int32_t i : {0, 2}) {
            EXPECT_EQ(dr_dancer_joint_angles_interp_mode_get_f(dancer(doc, i)), c.mode) << c.command;
            EXPECT_EQ(dr_dancer_altitude_interp_mode_get_f(dancer(doc, i)), c.mode) << c.command;
            EXPECT_EQ(dr_dancer_path_interp_mode_get_f(dancer(doc, i)), c.mode) << c.command;
        }
        // Only the marks of modes 1 and 2 are read: after 267, which sets mode 3, both have to be
        // clear.
        EXPECT_EQ(checked(195), c.mode == 1) << c.command;
        EXPECT_EQ(checked(197), c.mode == 2) << c.command;
    }
    EXPECT_EQ(dr_dancer_joint_angles_interp_mode_get_f(dancer(doc, 1)), 0) << "unselected dancer untouched";
}

TEST_F(DanceCommands, LineWidthItem4SetsEverySelectedDancerAndUndoRestores)
{
    const int32_t doc = dance(3);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    vw_view_window_select(w);
    pump_updates();
    dw_dance_window_display_with_attributes_set(w, true);
    // Three different pairs, so that undo has to bring back each dancer's own widths and not one
    // common value.
    dr_dancer_line_width_set(dancer(doc, 0), 1, 2);
    dr_dancer_line_width_set(dancer(doc, 1), 3, 3);
    dr_dancer_line_width_set(dancer(doc, 2), 2, 1);
    // The line widths as the menu's items 1 to 15 (the program's menu shows them as a grid).
    mn_menu_chop(14, 0);
    for (int i = 1; i <= 15; ++i) mn_item_append(14, std::to_string(i).c_str());
    // Selected newest first: dancer 2, then 0.
    select(w, {0, 2});
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(14, 0, 0), 1);
    // Item 0 above asks for the whole menu; item 4 in mode 1 sets both widths to 4.
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(14, 4, 1), 1);
    int16_t x = 0, y = 0;
    for (int32_t i : {0, 2}) {
        dr_dancer_line_width_get(dancer(doc, i), &x, &y);
        EXPECT_EQ(x, 4);
        EXPECT_EQ(y, 4);
    }
    EXPECT_EQ(mn_item_mark_get_f(14, 4), MN_MARK_CHECK);
    ASSERT_FALSE(de_dance_edit_undo(doc)) << "false: no error";
    const int16_t before[3][2] = {{1, 2}, {3, 3}, {2, 1}};
    // Dancer 1 was not selected and is compared as well: it must still be 3 by 3.
    for (int32_t i = 0; i < 3; ++i) {
        dr_dancer_line_width_get(dancer(doc, i), &x, &y);
        EXPECT_EQ(x, before[i][0]) << i;
        EXPECT_EQ(y, before[i][1]) << i;
    }
    // The drawing-mode menu: item 6 is mode 37.
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(15, 6, 1), 1);
    EXPECT_EQ(dr_dancer_transfer_mode_get_f(dancer(doc, 0)), 37);
    // Without the attributes shown the menus are disabled.
    dw_dance_window_display_with_attributes_set(w, false);
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(14, 0, 0), 0);
}

TEST_F(DanceCommands, VoiceMenuRefusesItemsThatAreNoVoice)
{
    const int32_t doc = dance(1);
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    vw_view_window_select(w);
    pump_updates();
    select(w, {0});
    dn_dance_talking_notes_set(doc, true);
    if (!tts_text_to_speech_present_f()) {
        // Checked before the skip, so a machine without speech still tests that the menu is
        // refused.
        EXPECT_EQ(drc_dancer_voice_command_function_f(39, 3, 0), 0) << "no speech, no voices";
        GTEST_SKIP() << "speech synthesis is not present here";
    }
    const int16_t voices = tts_voices_count_get_f();
    // Voices begin at item 3, so the last is item voices + 2: with 10 voices they are items 3 to
    // 12, and 13 is the first beyond them. Items 1 and 2 come before.
    for (int16_t item : {int16_t(1), int16_t(2), int16_t(voices + 3)})
        EXPECT_EQ(drc_dancer_voice_command_function_f(39, item, 1), 0) << item;
    TTS_VOICE_DESCRIPTION_TYPE none{};
    // No description at all and one with an empty name both count as no voice.
    EXPECT_FALSE(dr_dancer_voice_descrition_get_f(dancer(doc, 0), &none) && none.name[0]);
}

// A file of a few bytes at the path.
void little_file(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("RIFF", f);
    std::fclose(f);
}

std::string soundtrack_of(int32_t doc)
{
    char stored[4096] = "";
    DT_DATA_HEADER_TYPE_STRUCT** p = dnt_dance_timer_kind_param_hndl_get_f(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    // No parameters and no readable path both come back as the empty text, which the cases use for
    // a dance without a soundtrack.
    if (!p || !tqm_timer_quicktime_movie_file_path_string_get_f(p, stored, int32_t(sizeof stored))) return "";
    return stored;
}

TEST_F(DanceCommands, TheSoundtrackIsChosenAsAMovieOrAMidiFileAndACancelChangesNothing)
{
    fm_file_kind_formats_register();  // as the program does when it starts
    pl::presenters_use_script();
    const std::string movie = ::testing::TempDir() + "soundtrack_choice.wav";
    const std::string midi = ::testing::TempDir() + "soundtrack_choice.mid";
    little_file(movie);
    little_file(midi);

    struct Case {
        int16_t command;
        std::string file;       // empty: the dialog is cancelled
        std::string extension;  // one the dialog offers; empty: not checked
    } cases[] = {{158, "", ""}, {158, movie, ""}, {279, "", "mid"}, {279, midi, "kar"}};
    for (const Case& c : cases) {
        // A dance without a soundtrack asks for the file at once.
        const int32_t doc = dance(1);
        ASSERT_NE(stage_window(doc), -1);
        // Building the dance may have marked the document as changed, so the flag is cleared; a 1
        // later then comes from the command.
        dc_document_changed_clear(doc);
        pl::PresenterAnswer answer;
        answer.ok = !c.file.empty();
        if (answer.ok) answer.files = {c.file};
        pl::presenter_answer_next(answer);
        EXPECT_EQ(fc_command_function_movie_f(c.command, 0, doc, 1), answer.ok ? 1 : 0) << c.command;
        // MIDI files are chosen with a filter of their own.
        bool offered = false, midi_filter = false;
        // The filters of the last request can still be read after the dialog is answered, so a
        // cancelled case checks them too. The label tells the MIDI filter, the extension what is
        // offered.
        for (const auto& filter : pl::presenters_last_file_request().filters) {
            midi_filter = midi_filter || filter.label == "MIDI";
            for (const std::string& e : filter.extensions) offered = offered || e == c.extension;
        }
        EXPECT_EQ(midi_filter, c.command == 279) << c.command;
        if (!c.extension.empty()) EXPECT_TRUE(offered) << c.command << " offers ." << c.extension;
        // A cancelled case has an empty file name, so the same line checks that no soundtrack was
        // set.
        EXPECT_EQ(soundtrack_of(doc), c.file) << c.command;
        EXPECT_EQ(dc_document_changed_get_f(doc), answer.ok ? 1 : 0) << c.command;
        if (answer.ok) EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    }
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(DanceCommands, AnAudioCdTrackComesFromThePopUpOfTheDiscsTracks)
{
    fm_file_kind_formats_register();  // as the program does when it starts
    ASSERT_FALSE(rm_program_resource_files_open_e());  // the label dialog's
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    pl::presenters_use_script();

    // No drive here: said, and nothing changes.
    pl::AudioCdDisc disc;
    // Only a machine without a drive can check this branch; elsewhere it is passed over and the
    // disc image below does the rest.
    if (pl::audio_cd_find(&disc) == pl::AudioCdStatus::no_drive) {
        // Cleared first so that the message read below is this command's, and cleared again
        // afterwards so that the error does not reach the disc steps.
        em_error_reset();
        EXPECT_EQ(fc_command_function_movie_f(154, 0, doc, 1), 0);
        ASSERT_TRUE(em_error_occurred_f());
        char message[256] = "";
        EXPECT_EQ(std::string(em_error_message_get(message, sizeof message)), "No audio CD drive found");
        EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), 0);
        EXPECT_EQ(dc_document_changed_get_f(doc), 0);
        em_error_reset();
    }

    // A disc image of two audio tracks stands for the drive: track 2 is chosen.
    const std::string dir = tv_test_temp_dir();
    {
        std::FILE* bin = std::fopen((dir + "/disc.bin").c_str(), "wb");
        ASSERT_NE(bin, nullptr);
        // One second of CD audio: 75 sectors of 2352 bytes, all zero. Four of them make two tracks
        // of two seconds each.
        const std::vector<char> second(2352 * 75, 0);
        for (int s = 0; s < 4; ++s) std::fwrite(second.data(), 1, second.size(), bin);
        std::fclose(bin);
        std::FILE* cue = std::fopen((dir + "/disc.cue").c_str(), "w");
        ASSERT_NE(cue, nullptr);
        std::fputs("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n", cue);
        std::fclose(cue);
    }
    pl::audio_cd_test_image_set(dir + "/disc.cue");
    ASSERT_EQ(pl::audio_cd_find(&disc), pl::AudioCdStatus::found);
    ASSERT_EQ(disc.tracks.size(), 2u);
    EXPECT_EQ(disc.tracks[1].number, 2);
    // Times in the cue sheet are minutes, seconds and sectors: 00:02:00 is 2 x 75 = sector 150.
    EXPECT_EQ(disc.tracks[1].first_sector, 150);

    pl::PresenterAnswer cancel;
    // Item 0 is no choice at all; the tracks count from 1, so item 2 below is track 2.
    cancel.item = 0;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(fc_command_function_movie_f(154, 0, doc, 1), 0) << "no track chosen";
    EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), 0);
    pl::PresenterAnswer second;
    second.item = 2;
    pl::presenter_answer_next(second);
    post_key(13, pl::key_return);  // the disc's labels, left empty
    EXPECT_EQ(fc_command_function_movie_f(154, 0, doc, 1), 1);
    // The image is withdrawn as soon as the command is done: the checks after it read what the
    // dance has stored.
    pl::audio_cd_test_image_set("");
    EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    DT_DATA_HEADER_TYPE_STRUCT** p = dnt_dance_timer_kind_param_hndl_get_f(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    ASSERT_NE(p, nullptr);
    // The track is stored under the same timer kind as a movie file, so it is the path that tells
    // it is a CD track.
    EXPECT_TRUE(mdc_cd_track_is_f(tqm_timer_quicktime_movie_file_path_get_f(p)));
    char name[256] = "";
    fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(tqm_timer_quicktime_movie_file_path_get_f(p)), name,
                               int16_t(sizeof name));
    // The name is made from the cue sheet's file name and the two-digit track number.
    EXPECT_EQ(std::string(name), "disc.cue - Track 02.cdda");
}

} // namespace
