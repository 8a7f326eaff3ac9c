// The script interpreter: what each line does to the dance or which error it gives, the
// words and names it takes, and scripts run whole with their errors shown.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "alert_click.h"
#include "pf_preferences.h"
#include "cm_command_mgr.h"
#include "dm_dialog_mgr.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "da_dance_animate.h"
#include "sc_scroll_bar.h"
#include "sf_stage_floor.h"
#include "sg_stage_window.h"
#include "sv_stage_view.h"
#include "fc_file_commands.h"
#include "ky_key_frame.h"
#include "pl_libraries.h"
#include "qt_euler.h"
#include "st_strings.h"
#include "vw_view_window.h"
#include "script_fixture.h"

namespace {

using ScriptLines = ScriptTest;

// Every line below runs against a dance of two chains; each gives its error id and, when
// it names a bad item, records that item.
TEST_F(ScriptLines, EachLineGivesItsErrorAndRecordsTheBadItem)
{
    const int32_t dance = named_dance(2);
    struct Case {
        const char* line;
        int32_t error;
        const char* item;
    } cases[] = {
        {"# a comment, with, items", SCP_ERROR_NONE, ""},
        {"", SCP_ERROR_NONE, ""},
        {"   ,1,2", SCP_ERROR_NONE, ""},
        {"dance wildly, 0, 1", SCP_ERROR_UNKNOWN_COMMAND, "dance wildly"},
        {"location, 0, 1, 0.5, -2", SCP_ERROR_NONE, ""},
        {"LoCaTiOn, 1, 4, 1e1, .5", SCP_ERROR_NONE, ""},
        {"location, 0, 1, 0.5", SCP_ERROR_BAD_SECOND_NUMBER, ""},
        {"location, 0, 1, 1,5", SCP_ERROR_NONE, ""},
        {"location, 0, 1, 0.5x, 2", SCP_ERROR_BAD_FIRST_NUMBER, "0.5x"},
        {"location, 0, 1, -, 2", SCP_ERROR_BAD_FIRST_NUMBER, "-"},
        {"location, 0, 1, 1e, 2", SCP_ERROR_BAD_FIRST_NUMBER, "1e"},
        {"location, nobody, 1, 0, 0", SCP_ERROR_NO_DANCER, "nobody"},
        {"location, 7, 1, 0, 0", SCP_ERROR_NO_DANCER, "7"},
        {"location, 0, +3, 0, 0", SCP_ERROR_BAD_FRAME, "+3"},
        {"location, 0, 2.5, 0, 0", SCP_ERROR_BAD_FRAME, "2.5"},
        {"location, 0, 0, 0, 0", SCP_ERROR_BAD_FRAME, "0"},
        {"location, 0, , 0, 0", SCP_ERROR_BAD_FRAME, ""},
        {"altitude, 0, 2, 0.25", SCP_ERROR_NONE, ""},
        {"altitude, 0, 2,", SCP_ERROR_BAD_FIRST_NUMBER, ""},
        {"facing, 0, 3, 90", SCP_ERROR_NONE, ""},
        {"facing, 0, 3, ninety", SCP_ERROR_BAD_ANGLE, "ninety"},
        {"orientation, 0, 5, Knee, 0, 0, 0, 1", SCP_ERROR_NONE, ""},
        {"orientation, 0, 5, knee, 0, 0, 0, 1", SCP_ERROR_NO_JOINT, "knee"},
        {"orientation, 0, 5, Knee, 0, 0, 0", SCP_ERROR_BAD_ORIENTATION, ""},
        {"orientation, 0, 5, Knee, 0, 0, 0, w", SCP_ERROR_BAD_ORIENTATION, "w"},
        {"angles, 0, 5, Knee, xyz, 10, 20, 30", SCP_ERROR_NONE, ""},
        {"angles, 0, 5, Knee, XY, 10, 20, 30", SCP_ERROR_UNKNOWN_COMMAND, ""},
        {"angles, 0, 5, Knee, XQZ, 10, 20, 30", SCP_ERROR_UNKNOWN_COMMAND, ""},
        {"angles, 0, 5, Knee, xyzx, 10, 20, 30", SCP_ERROR_UNKNOWN_COMMAND, ""},
        {"angles, 0, 5, Knee, zyx, 10, 20", SCP_ERROR_BAD_ORIENTATION, ""},
        {"select joint, 0, Ankle", SCP_ERROR_NONE, ""},
        {"select joint, 0, ankle", SCP_ERROR_NO_JOINT, "ankle"},
        {"select joint, 0, DESCENDANTS", SCP_ERROR_NONE, ""},
        {"altitude, 0, 2, inf", SCP_ERROR_BAD_FIRST_NUMBER, "inf"},
        {"location, 0, 1, 0, -NaN", SCP_ERROR_BAD_SECOND_NUMBER, "-NaN"},
        {"facing, 0, 3, 1e400", SCP_ERROR_BAD_ANGLE, "1e400"},
        {"frame rate, 0", SCP_ERROR_BAD_FRAME_RATE, ""},
        {"frame rate, -24", SCP_ERROR_BAD_FRAME_RATE, ""},
        {"frame rate, fast", SCP_ERROR_BAD_FRAME_RATE, "fast"},
        {"Frame Rate, 29.97", SCP_ERROR_NONE, ""},
        {"rotate, a lot", SCP_ERROR_BAD_ANGLE, "a lot"},
        {"new figure, No Such Figure Anywhere", SCP_ERROR_NO_FIGURE, ""},
    };
    for (const Case& c : cases) {
        scp_test_reset();
        EXPECT_EQ(scp_line_do_f(dance, c.line), c.error) << c.line;
        if (c.error != SCP_ERROR_NONE) EXPECT_STREQ(scp_error_item, c.item) << c.line;
        EXPECT_FALSE(em_error_occurred_f()) << c.line << ": " << error_message();
        em_error_reset();
    }
    // What the good lines did.
    float x = 0, z = 0, height = 0, degrees = 0;
    drf_dancer_frame_location_get(dancer_of(dance, 0), 0, &x, &z);
    EXPECT_FLOAT_EQ(x, 1.0f) << "the last location line at frame 1 (\"1,5\" reads as two items) wins";
    EXPECT_FLOAT_EQ(z, 5.0f);
    drf_dancer_frame_location_get(dancer_of(dance, 1), 3, &x, &z);
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(z, 0.5f);
    drf_dancer_frame_altitude_get(dancer_of(dance, 0), 1, &height);
    EXPECT_FLOAT_EQ(height, 0.25f);
    drf_dancer_frame_turn_get(dancer_of(dance, 0), 2, &degrees);
    EXPECT_NEAR(degrees, 90.0f, 0.01f);
    EXPECT_EQ(dn_dance_frame_rate_get_f(dance), 1798);
}

// Lines that act on a dancer need a dance; open and empty dance do not.
TEST_F(ScriptLines, DancerLinesNeedADance)
{
    for (const char* line : {"location, 0, 1, 0, 0", "frame rate, 30", "add dancer", "new figure, x", "rotate, 5",
                             "select joint, 0, all"})
        EXPECT_EQ(scp_line_do_f(-1, line), SCP_ERROR_NO_DANCE) << line;
}

// The axis order's three letters give the rotations' order; the angles stay x, y, z.
TEST_F(ScriptLines, TheAxisOrderGivesTheRotationsOrder)
{
    const int32_t dance = named_dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(dance, 0);
    struct Case {
        const char* order;
        int16_t code;
    } cases[] = {{"xyz", 12}, {"XZY", 21}, {"yxz", 102}, {"yZx", 120}, {"zxy", 201}, {"ZYX", 210}};
    for (const Case& c : cases) {
        const std::string line = std::string("angles, 0, 2, Knee, ") + c.order + ", 10, 20, 30";
        ASSERT_EQ(scp_line_do_f(dance, line.c_str()), SCP_ERROR_NONE) << line;
        coord3 angles{10, 20, 30};
        QUATERNION expected{1, {0, 0, 0}};
        qt_angles_to_quat(&expected, &angles, c.code);
        EXPECT_TRUE(same_rotation(orientation_at(dancer, 1, 1), expected, 1e-4f)) << c.order;
    }
    // The same angle about one axis repeated is no order at all: no rotation.
    ASSERT_EQ(scp_line_do_f(dance, "angles, 0, 2, Knee, XXX, 10, 20, 30"), SCP_ERROR_NONE);
    EXPECT_TRUE(same_rotation(orientation_at(dancer, 1, 1), QUATERNION{1, {0, 0, 0}}, 1e-5f));
}

// A dancer item is a name first (ignoring case), else a position.
TEST_F(ScriptLines, ADancerItemIsANameFirstThenAPosition)
{
    const int32_t dance = named_dance(3);
    dr_dancer_name_set(dancer_of(dance, 2), "1");
    dr_dancer_name_set(dancer_of(dance, 0), "Ana");
    ASSERT_EQ(scp_line_do_f(dance, "altitude, 1, 1, 0.5"), SCP_ERROR_NONE);
    ASSERT_EQ(scp_line_do_f(dance, "altitude, aNA, 1, 0.75"), SCP_ERROR_NONE);
    float height = 0;
    drf_dancer_frame_altitude_get(dancer_of(dance, 2), 0, &height);
    EXPECT_FLOAT_EQ(height, 0.5f) << "the dancer named 1, not the second dancer";
    drf_dancer_frame_altitude_get(dancer_of(dance, 0), 0, &height);
    EXPECT_FLOAT_EQ(height, 0.75f);
    EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer_of(dance, 1), 0, KY_DATA_KIND_HEIGHTS));
    dr_dancer_name_set(dancer_of(dance, 2), "Bo");
    ASSERT_EQ(scp_line_do_f(dance, "altitude, 1, 1, 0.25"), SCP_ERROR_NONE);
    drf_dancer_frame_altitude_get(dancer_of(dance, 1), 0, &height);
    EXPECT_FLOAT_EQ(height, 0.25f) << "no dancer is named 1 now: the second dancer";
}

// "none" empties the selection; a joint name then adds exactly that joint; words add
// to what is selected.
TEST_F(ScriptLines, SelectJointWordsAndNamesAddToTheSelection)
{
    const int32_t dance = named_dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_of(dance, 0);
    ASSERT_EQ(scp_line_do_f(dance, "select joint, 0, none"), SCP_ERROR_NONE);
    DT_DATA_HEADER_TYPE_STRUCT** selection = scp_dancer_joints_selection_get_f(dancer);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(jts_joints_selected_count_get_f(selection), 0);
    ASSERT_EQ(scp_line_do_f(dance, "select joint, 0, Knee"), SCP_ERROR_NONE);
    EXPECT_EQ(jts_joints_selected_count_get_f(selection), 1);
    EXPECT_TRUE(jts_joint_selection_get_f(selection, 1));
    ASSERT_EQ(scp_line_do_f(dance, "select joint, 0, Descendants"), SCP_ERROR_NONE);
    EXPECT_EQ(jts_joints_selected_count_get_f(selection), 2);
    EXPECT_FALSE(jts_joint_selection_get_f(selection, 0));
    EXPECT_TRUE(jts_joint_selection_get_f(selection, 2));
    ASSERT_EQ(scp_line_do_f(dance, "select joint, 0, all"), SCP_ERROR_NONE);
    EXPECT_EQ(jts_joints_selected_count_get_f(selection), 3);
}

// A line naming a numbered command runs it: plainly without a comma, with the line as
// its text after one; the name is matched ignoring case.
TEST_F(ScriptLines, ACommandNameRunsTheCommand)
{
    EXPECT_EQ(dance_count(), 0);
    EXPECT_EQ(scp_line_do_f(-1, "nEw DaNcE"), SCP_ERROR_NONE);
    EXPECT_EQ(dance_count(), 1);
    EXPECT_GE(dc_top_document_find_f(0), 0) << "the new dance is the front dance for the next lines";
    EXPECT_EQ(scp_line_do_f(-1, "New Dancing"), SCP_ERROR_UNKNOWN_COMMAND);
    EXPECT_STREQ(scp_error_item, "New Dancing");
}

// "rotate" turns the keys of the dance window's selection about the vertical axis around
// each selected dancer's location at the selection's start, as one undoable command; a
// dancer outside the selection keeps its keys.
TEST_F(ScriptLines, RotateTurnsTheSelectedKeysAroundTheLocationAtTheSelectionStart)
{
    pf_preferences_types_register();
    sf_stage_floor_types_register();
    dw_dance_window_hooks_install();
    sv_stage_view_types_register();
    sf_stage_floor_hooks_install();
    da_dance_animate_hooks_install();
    sg_stage_window_install();
    sc_scroll_bar_hooks_install();
    const int32_t dance = named_dance(2);
    gm_2d_rect_type rect{60, 40, 460, 640};
    const int32_t stage = vw_view_window_create_f(DW_KIND_STAGE, dance, &rect, 0, "Stage");
    ASSERT_GE(stage, 0) << error_message();
    vw_view_window_show(stage);
    for (const char* line : {"location, 0, 1, 1, 0", "location, 0, 11, 2, 0", "facing, 0, 11, 10",
                             "location, 1, 11, 5, 5"})
        ASSERT_EQ(scp_line_do_f(dance, line), SCP_ERROR_NONE) << line;
    const int32_t window = vw_view_window_find_f(dance, -1, -2, 1);
    ASSERT_GE(window, 0);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    ASSERT_NE(selection, nullptr);
    dn_dance_selection_clear(selection);
    ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer_of(dance, 0)), 0, 20));

    ASSERT_EQ(scp_line_do_f(dance, "rotate, 90"), SCP_ERROR_NONE);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    float x = 0, z = 0, degrees = 0;
    drf_dancer_frame_location_get(dancer_of(dance, 0), 0, &x, &z);
    EXPECT_NEAR(x, 1.0f, 1e-4f) << "the pivot stays";
    EXPECT_NEAR(z, 0.0f, 1e-4f);
    drf_dancer_frame_location_get(dancer_of(dance, 0), 10, &x, &z);
    EXPECT_NEAR(x, 1.0f, 1e-4f) << "a quarter turn about (1, 0)";
    EXPECT_NEAR(std::fabs(z), 1.0f, 1e-4f);
    drf_dancer_frame_turn_get(dancer_of(dance, 0), 10, &degrees);
    EXPECT_NEAR(std::fabs(std::remainder(degrees - 10.0f, 360.0f)), 90.0f, 0.01f) << degrees;
    drf_dancer_frame_location_get(dancer_of(dance, 1), 10, &x, &z);
    EXPECT_FLOAT_EQ(x, 5.0f) << "the dancer not selected";
    EXPECT_FLOAT_EQ(z, 5.0f);
    EXPECT_TRUE(dc_document_changed_get_f(dance));

    // The turn was a command of its own: undoing its stamp alone brings the keys back.
    ky_key_frame_undo(dancer_of(dance, 0), dc_document_command_stamp_last_get_f(dance));
    drf_dancer_frame_location_get(dancer_of(dance, 0), 10, &x, &z);
    EXPECT_NEAR(x, 2.0f, 1e-4f);
    EXPECT_NEAR(z, 0.0f, 1e-4f);
    drf_dancer_frame_turn_get(dancer_of(dance, 0), 10, &degrees);
    EXPECT_NEAR(degrees, 10.0f, 0.01f);

    // With nothing selected the line changes nothing.
    dn_dance_selection_clear(selection);
    ASSERT_EQ(scp_line_do_f(dance, "rotate, 90"), SCP_ERROR_NONE);
    drf_dancer_frame_location_get(dancer_of(dance, 0), 10, &x, &z);
    EXPECT_NEAR(x, 2.0f, 1e-4f);
    EXPECT_NEAR(z, 0.0f, 1e-4f);
}

using ScriptRuns = ScriptTest;

// A script of comments and empty lines, with every line end, runs to its end and changes
// nothing.
TEST_F(ScriptRuns, CommentsAndEmptyLinesDoNothing)
{
    EXPECT_EQ(scp_script_do_f("# one\r\n\r\n#two\n\n\r   \t\r#three"), SCP_ERROR_NONE);
    EXPECT_EQ(dance_count(), 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), 0);
}

// A line over 255 characters is refused with its own message, never cut and run; the
// user's Continue goes on with the next line, Stop ends the script.
TEST_F(ScriptRuns, ALongLineIsRefusedAndTheUserChoosesToGoOn)
{
    ASSERT_EQ(scp_line_do_f(-1, "New Dance"), SCP_ERROR_NONE);
    const int32_t front = dc_top_document_find_f(0);
    ASSERT_GE(front, 0);
    // Cut at 255 characters, the long line would set 12 frames a second.
    const std::string long_line = "frame rate, 12" + std::string(250, ' ') + "0";
    const std::string script = "frame rate, 10\r" + long_line + "\rframe rate, 20\r";
    dm_alert_last_reset();
    alert_button_click_post(SCP_ALERT_ERROR, 108, 330);  // Continue
    EXPECT_EQ(scp_script_do_f(script.c_str()), SCP_ERROR_NONE);
    EXPECT_EQ(dm_alert_last_id_get_f(), SCP_ALERT_ERROR);
    char expected[256] = "";
    st_indexed_str_get_f(SCP_LIST_ERRORS, SCP_ERROR_LINE_TOO_LONG, expected);
    EXPECT_EQ(dm_alert_last_text_get_f().rfind(expected, 0), 0u) << dm_alert_last_text_get_f();
    EXPECT_NE(dm_alert_last_text_get_f().find("In line:frame rate, 12"), std::string::npos);
    EXPECT_EQ(dn_dance_frame_rate_get_f(front), 1200) << "the line after the refused one ran";

    dm_alert_last_reset();
    alert_button_click_post(SCP_ALERT_ERROR, 108, 245);  // Stop
    EXPECT_EQ(scp_script_do_f(("frame rate, 30\r" + long_line + "\rframe rate, 40").c_str()),
              SCP_ERROR_LINE_TOO_LONG);
    EXPECT_EQ(dn_dance_frame_rate_get_f(front), 1800) << "the script stopped at the refused line";
    EXPECT_TRUE(dm_confirm_with_user_get_f()) << "the confirmations are back on after the run";
}

// The confirmations are off while a script runs, but the question that guards unsaved
// changes does not hang on them: "Close All" over a changed dance still asks.
TEST_F(ScriptRuns, CloseAllOverAChangedDanceStillAsks)
{
    static int asked = 0;
    asked = 0;
    dc_hooks.save_changes_alert = [](uint8_t, const char*, const char*) -> int16_t {
        ++asked;
        return 2;  // Cancel
    };
    ASSERT_EQ(scp_line_do_f(-1, "New Dance"), SCP_ERROR_NONE);
    const int32_t front = dc_top_document_find_f(0);
    ASSERT_GE(front, 0);
    ASSERT_EQ(scp_line_do_f(front, "frame rate, 12"), SCP_ERROR_NONE);
    dc_document_changed_set(front);
    dm_confirm_with_user_set(true);
    // The Close All dialog itself is the user's choice of what to close: Return takes its
    // proposal, every dance.
    pl::Event ok;
    ok.what = pl::event_key_down;
    ok.message = uint32_t(0x24) << 8 | '\r';
    pl::post_event(ok);
    EXPECT_EQ(scp_script_do_f("Close All\r"), SCP_ERROR_NONE);
    EXPECT_EQ(asked, 1) << "the user was asked whether to save";
    EXPECT_EQ(dance_count(), 1) << "Cancel kept the dance";
    EXPECT_TRUE(dm_confirm_with_user_get_f());
}

// A script's "Save As…" still puts the save dialog, where the user agrees to replace a
// file, in front of the user with the confirmations off: cancelled there, the existing
// file keeps its bytes and the dance stays unsaved; only the user's choice replaces it.
TEST_F(ScriptRuns, SaveAsOverAnExistingFileStillAsksAndCancelKeepsTheFile)
{
    const int32_t kept = named_dance(1);
    FM_FILE_IDENTIFIER_TYPE file_kept = file(path_of("kept.ova"));
    ASSERT_EQ(dc_document_save_as_file_e(kept, &file_kept), 0) << error_message();
    dc_document_dispose(kept);
    const std::string before = read_bytes(path_of("kept.ova"));
    ASSERT_FALSE(before.empty());
    char save_as[256] = "";
    cm_command_name_get_f(5, save_as);
    ASSERT_TRUE(save_as[0]);

    dm_confirm_with_user_set(false);
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);  // Cancel
    const int32_t unanswered = pl::presenters_unanswered();
    EXPECT_EQ(scp_script_do_f((std::string("New Dance\rframe rate, 12\r") + save_as + "\r").c_str()), SCP_ERROR_NONE);
    EXPECT_EQ(pl::presenters_unanswered(), unanswered) << "the save dialog took the answer";
    EXPECT_FALSE(pl::presenters_last_file_request().default_name.empty()) << "the save dialog was asked";
    EXPECT_TRUE(read_bytes(path_of("kept.ova")) == before) << "the kept file changed";
    const int32_t front = dc_top_document_find_f(0);
    ASSERT_GE(front, 0);
    FM_FILE_IDENTIFIER_TYPE saved;
    EXPECT_FALSE(dc_document_file_identifier_get_f(front, &saved)) << "the dance has no file";
    EXPECT_FALSE(dm_confirm_with_user_get_f()) << "the flag is as it was before the run";

    pl::PresenterAnswer replace;
    replace.files = {path_of("kept.ova")};
    pl::presenter_answer_next(replace);
    EXPECT_EQ(scp_script_do_f((std::string(save_as) + "\r").c_str()), SCP_ERROR_NONE);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_FALSE(read_bytes(path_of("kept.ova")) == before) << "the user's choice replaced it";
    dm_confirm_with_user_set(true);
}

// Script files run through the open dispatcher, scripts they open run inside them, and an
// open that finds no file reports it and stops the script.
TEST_F(ScriptRuns, ScriptFilesRunWhenOpenedAndMayOpenScripts)
{
    write_text("inner.script", "frame rate, 25\r");
    write_text("outer.scp", "New Dance\ropen, " + path_of("inner.script") + "\rfacing, 0, 1, 45\r");
    FM_FILE_IDENTIFIER_TYPE outer = file(path_of("outer.scp"));
    dm_alert_last_reset();
    alert_button_click_post(SCP_ALERT_ERROR, 108, 245);  // Stop, for the facing line's error
    fc_open_e(&outer, 0);
    const int32_t front = dc_top_document_find_f(0);
    ASSERT_GE(front, 0);
    EXPECT_EQ(dn_dance_frame_rate_get_f(front), 1500);
    EXPECT_EQ(dm_alert_last_id_get_f(), SCP_ALERT_ERROR) << "the dance has no dancer 0";
    EXPECT_EQ(dance_count(), 1) << "the script ran once";
    // Its failing line was shown: the file was taken, not reported as one nothing opens.
    EXPECT_FALSE(em_error_occurred_f()) << error_message();

    // An old colon path still names the file: the root volume's "/", then the folders.
    std::string colon = "/";
    for (char c : path_of("inner.script")) colon += c == '/' ? ':' : c;
    write_text("colon.scp", "frame rate, 12\ropen, " + colon + "\r");
    FM_FILE_IDENTIFIER_TYPE by_colon = file(path_of("colon.scp"));
    EXPECT_EQ(scp_script_file_do(&by_colon), SCP_ERROR_NONE);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_EQ(dn_dance_frame_rate_get_f(front), 1500) << "the inner script ran after the colon path's open";

    write_text("missing.scp", "open, /no such folder anywhere/x.ova\rframe rate, 50\r");
    FM_FILE_IDENTIFIER_TYPE missing = file(path_of("missing.scp"));
    dm_alert_last_reset();
    pl::Event ok;
    ok.what = pl::event_key_down;
    ok.message = uint32_t(0x24) << 8 | '\r';
    pl::post_event(ok);
    // The failure was shown and taken off the stack: the run itself ended without one.
    EXPECT_EQ(scp_script_file_do(&missing), 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_ERROR_DETAIL) << "the path that names no file was shown";
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(dn_dance_frame_rate_get_f(front), 1500) << "the script stopped at the failed open";
}

// An open line never loads code: a plug-in of the plug-ins folder, which the user's own
// open registers, is refused by name and never reaches the plug-in loader.
TEST_F(ScriptRuns, AnOpenLineNeverLoadsAPlugIn)
{
    static int registered = 0;
    registered = 0;
    fc_hooks.plugin_file_register = [](const FM_FILE_IDENTIFIER_TYPE*) {
        ++registered;
        return true;
    };
    const std::string plugins = path_of("plug-ins");
    std::filesystem::create_directories(plugins + "/Bundle.plugin");
    pl::plugins_dir_set_for_tests(plugins);
    std::ofstream(plugins + "/Filter.so") << "not really code";
    for (const std::string& name : {std::string("Filter.so"), std::string("Bundle.plugin")}) {
        SCOPED_TRACE(name);
        em_error_reset();
        EXPECT_EQ(scp_line_do_f(-1, ("open, " + plugins + "/" + name).c_str()), SCP_ERROR_NONE);
        ASSERT_TRUE(em_error_occurred_f());
        EXPECT_NE(error_message().find("scripts never load code"), std::string::npos) << error_message();
        EXPECT_NE(error_message().find(name), std::string::npos) << error_message();
    }
    EXPECT_EQ(registered, 0);
    // The user's own open of the same file registers it.
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE plugin = file(plugins + "/Filter.so");
    fc_open_e(&plugin, 0);
    EXPECT_EQ(registered, 1);
    em_error_reset();
}

// A script that opens itself is stopped by the stack check with its own message, and
// every level then ends in order.
TEST_F(ScriptRuns, AScriptOpeningItselfIsStoppedByTheStackCheck)
{
    write_text("self.scp", "open, " + path_of("self.scp") + "\r");
    FM_FILE_IDENTIFIER_TYPE self = file(path_of("self.scp"));
    dm_alert_last_reset();
    alert_button_click_post(SCP_ALERT_ERROR, 108, 245);  // Stop
    EXPECT_EQ(scp_script_file_do(&self), SCP_ERROR_NONE) << "the outer levels' opens all ran";
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    ASSERT_EQ(dm_alert_last_id_get_f(), SCP_ALERT_ERROR);
    char expected[256] = "";
    st_indexed_str_get_f(SCP_LIST_ERRORS, SCP_ERROR_STACK_LOW, expected);
    EXPECT_EQ(dm_alert_last_text_get_f().rfind(expected, 0), 0u) << dm_alert_last_text_get_f();
    EXPECT_TRUE(dm_confirm_with_user_get_f());
}

} // namespace
