// The edit, clipboard and snap commands over a stage window: what each enables, what
// running it does to the dance's keys, and that Undo gives back the dance's keys as they
// were (compared by the live keys' image).
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "de_dance_edit.h"
#include "dec_dance_edit_commands.h"
#include "cmc_color_menu.h"
#include "dnc_dance_commands.h"
#include "dnd_dance_document.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "sdc_skeleton_document.h"
#include "tv_test_support.h"
#include "dr_dancer.h"
#include "drc_dancer_commands.h"
#include "gm_graphic_mgr.h"
#include "pl_presenters.h"
#include "sk_skeleton.h"
#include "dt_data.h"
#include "dm_dialog_mgr.h"
#include "dtu_undo.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "psp_paste_params.h"
#include "mm_memory_mgr.h"
#include "snp_snap.h"
#include "sr_scrap.h"
#include "snpc_snap_commands.h"
#include "tkd_thin_keyframes_dialog.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "../dance/dn_test_keys.h"
#include "stage_fixture.h"

namespace {

using handler = uint8_t (*)(int16_t, intptr_t, int32_t, char);

// Fixture for the command tests. A handler takes the command number, a value that is 0 in these
// tests, a window or document, and a mode: 0 asks whether the command is enabled, 1 runs it, and
// higher modes are answered with 255. Most tests take an image of the keys, run a command, check
// the keys, undo, and compare with the image.
class EditCommands : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        dtu_test_reset();
        mni_menus_initialize();
        ASSERT_NE(preferences_create(), nullptr);
        psp_paste_params_types_register();
        snp_snap_types_register();
        psp_test_reset();
        // The hooks are emptied before the commands are installed, so nothing an earlier test
        // hooked in survives, while anything the installation sets would stay. Tests that need a
        // dialog put their own scripted one in.
        de_hooks = {};
        dnc_hooks = {};
        snpc_hooks = {};
        dec_dance_edit_commands_install();
        snpc_snap_commands_install();
    }
    // The clipboard, paste parameters, command tables, undo and error state do not belong to one
    // window or dance, so they are cleared here, ahead of the base fixture's own tear-down.
    void TearDown() override
    {
        dnc_dance_scrap_release();
        psp_test_reset();
        ct_command_tables_reset();
        dtu_test_reset();
        em_error_reset();
        StageTest::TearDown();
    }

    // Gives the window a new selection with the same range for every listed dancer. The end is not
    // included: 4 to 4 is a point with no frame in it, and 3 to 6 covers frames 3, 4 and 5. The
    // range is stored per dancer, so an empty list selects nothing whatever start and end say.
    static void select(int32_t window, std::initializer_list<int32_t> ids, int32_t start, int32_t end)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        for (int32_t id : ids) dn_dance_selection_insert_e(s, id, start, end);
        dn_dance_window_selection_set(window, s);
        dn_dance_selection_dispose(s);
    }

    static DT_DATA_HEADER_TYPE_STRUCT** dancer(int32_t document, int32_t index)
    {
        return dn_dancer_hndl_indexed_get_f(document, index);
    }

    // Joins the live keys of all dancers into one string for comparing before and after. The #
    // ends each dancer's part, so keys that moved from one dancer to the next cannot give the same
    // text. Only keys are covered: a dancer's own height or colour can change without changing the
    // image.
    static std::string image(int32_t document)
    {
        std::string all;
        for (int32_t i = 0; i < dn_dancer_count_get_f(document); ++i) all += dn_test::live_image(dancer(document, i)) + "#";
        return all;
    }

    // A dance of two 3-joint dancers with body-angle, location, height and turn keys at
    // frames 0, 4 and 8 (values differing by frame and dancer).
    int32_t keyed_dance()
    {
        const int32_t doc = dance(2);
        for (int32_t d = 0; d < 2; ++d) dr_dancer_height_set(dancer(doc, d), 1.7f);
        for (int32_t d = 0; d < 2; ++d)
            for (int32_t f : {0, 4, 8}) {
                UQ_QUATERNION q{};
                q.w = 0x4000;
                // Makes each body-angle key recognisable by its value: dancer 0 has 1, 5 and 9 at
                // frames 0, 4 and 8, and dancer 1 has 101, 105 and 109. Tests use this to tell
                // where a pasted or moved key came from.
                q.axis.x = int16_t(100 * d + f + 1);
                dn_test::put_angles(dancer(doc, d), f, {q, q, q});
                // The first floor coordinate is frame plus dancer number, so dancer 1 stands at 5
                // at frame 4; the height test scales that figure.
                dn_test::put_location(dancer(doc, d), f, float(f) + float(d), float(d));
                dn_test::put_height(dancer(doc, d), f, 1.0f + float(f) / 10.0f);
                // The turn depends on the frame alone: 0x100, 0x500 and 0x900 at frames 0, 4 and 8
                // for both dancers. A turn key therefore shows its frame of origin but not its
                // dancer.
                dn_test::put_turn(dancer(doc, d), f, uint16_t(0x100 * (f + 1)));
            }
        // The keys were put in directly and not through a command, so the dance's frame count is
        // brought up to date by hand.
        dn_dance_number_of_frames_update_f(doc);
        return doc;
    }
};

// Runs every handler in the table with a mode it does not know and with no window at all. The
// first check uses a valid window and a selection, so the 255 can only be due to the mode.
TEST_F(EditCommands, EveryHandlerAnswers255AboveMode1AndNothingWithoutADance)
{
    const struct {
        int16_t command;
        handler function;
        uint8_t without_window;  // Copy is always enabled: it can copy the window's picture
    } cases[] = {
        {12, dn_command_function_dance_undo, 0},        {16, dn_command_function_dance_clear, 0},
        {13, dn_command_function_dance_cut, 0},         {14, dn_command_function_dance_copy, 1},
        {15, dn_command_function_dance_paste, 0},       {55, de_command_function_dance_edit_retrograde, 0},
        {137, de_command_function_dance_key_frame, 0},  {59, de_dance_edit_command_function_insert, 0},
        {230, snpc_command_function_resnap_f, 0},       {231, snpc_command_function_snap_to_previous_f, 0},
        {232, snpc_command_function_snap_to_next_f, 0}, {233, snpc_command_function_snap_f, 0},
        {234, snpc_command_function_auto_snap_f, 0},    {236, snpc_command_function_options_f, 0},
        {239, snpc_command_function_snap_to_human_joint_f, 0},
    };
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 0, 4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.function(c.command, 0, w, 2), 255);
        EXPECT_EQ(c.function(c.command, 0, -1, 0), c.without_window) << "no window, no dance";
    }
}

// Command 95 clears body angles, 97 turns and 16 all four kinds. Each row lists the kinds that
// must lose their key at frame 4 and the kinds that must keep it, so a clear that takes too much
// fails as surely as one that takes too little.
TEST_F(EditCommands, ClearOneKindOrAllAndUndoGivesTheKeysBack)
{
    const struct {
        int16_t command;
        std::vector<int32_t> emptied;  // kinds with no key left at frame 4
        std::vector<int32_t> kept;
    } cases[] = {
        {95, {DT_DATA_KIND_KEY_BODY_ANGLES}, {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_TURNS}},
        {97, {DT_DATA_KIND_KEY_TURNS}, {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS}},
        {16, {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_TURNS}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int32_t doc = keyed_dance();
        const int32_t w = stage_window(doc);
        ASSERT_NE(w, -1);
        // A range of one frame is enough to enable the command. The next selection, 4 to 4, sits
        // right on a key but holds no frame, and so disables it.
        select(w, {0}, 0, 1);
        EXPECT_EQ(dn_command_function_dance_clear(c.command, 0, w, 0), 1);
        select(w, {0}, 4, 4);
        EXPECT_EQ(dn_command_function_dance_clear(c.command, 0, w, 0), 0) << "no frame selected";
        // Frames 3, 4 and 5 contain just one of the keys at 0, 4 and 8, so 0 and 8 remain.
        select(w, {0}, 3, 6);
        const std::string before = image(doc);
        ASSERT_EQ(dn_command_function_dance_clear(c.command, 0, w, 1), 1);
        for (int32_t kind : c.emptied)
            EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), kind), (std::vector<int32_t>{0, 8})) << kind;
        for (int32_t kind : c.kept)
            EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), kind), (std::vector<int32_t>{0, 4, 8})) << kind;
        EXPECT_EQ(dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 4, 8}))
            << "the other dancer is not selected";
        EXPECT_EQ(dc_document_command_get_f(doc), c.command);
        // Undo is first asked whether it is enabled and then run. Once it has run, the document's
        // undo state is redo, not none.
        ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 0), 1);
        ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
        EXPECT_EQ(image(doc), before);
        EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_REDO);
        // Each round makes its own dance and window, so a window is closed before the next one
        // opens.
        vw_view_window_dispose(w);
    }
}

TEST_F(EditCommands, CopyAndPasteARangeIntoAnotherDancerAndUndoIt)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // One frame of a dancer is selected, so that the empty clipboard is the only reason left for
    // the two paste commands to be disabled.
    select(w, {1}, 0, 1);
    EXPECT_EQ(dn_command_function_dance_paste(15, 0, w, 0), 0) << "empty clipboard";
    EXPECT_EQ(dn_command_function_dance_paste(100, 0, w, 0), 0) << "empty clipboard";

    // The end is not included, so frames 0 to 4 are copied and with them the keys at 0 and 4, but
    // not the one at 8.
    select(w, {0}, 0, 5);
    ASSERT_EQ(dn_command_function_dance_copy(14, 0, w, 1), 1);
    ASSERT_NE(dnc_dance_scrap_get_f(), nullptr);
    EXPECT_TRUE(sr_scrap_available_f(int32_t(fourcc("PICT")))) << "the window's picture is on the desktop clipboard";
    EXPECT_FALSE(sr_scrap_available_f(int32_t(fourcc("DANC")))) << "the dance itself stays in the program";
    EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_NONE) << "copy changes nothing";

    // Paste into dancer 1 at frame 20: its keys there take dancer 0's body angles.
    select(w, {1}, 20, 20);
    const std::string before = image(doc);
    EXPECT_EQ(dn_command_function_dance_paste(15, 0, w, 0), 1);
    ASSERT_EQ(dn_command_function_dance_paste(15, 0, w, 1), 1);
    EXPECT_EQ(em_error_count_get_f(), 0);
    // A key keeps its distance from the start of the copied range: 0 and 4 land on 20 + 0 and 20 +
    // 4. Only their presence is checked, not that the paste added no other keys.
    const std::vector<int32_t> angles = dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_NE(std::find(angles.begin(), angles.end(), 20), angles.end());
    EXPECT_NE(std::find(angles.begin(), angles.end(), 24), angles.end());
    DT_DATA_HEADER_TYPE_STRUCT** keys = dn_test::keys_of(dancer(doc, 1), DT_DATA_KIND_KEY_BODY_ANGLES);
    UQ_QUATERNION pasted[3] = {};
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(keys, 24, pasted, int32_t(sizeof pasted)));
    // Dancer 0's key at frame 4 holds 100 x 0 + 4 + 1 = 5. Had dancer 1's own key been used, this
    // would read 105.
    EXPECT_EQ(pasted[0].axis.x, 5) << "dancer 0's key of frame 4";
    EXPECT_NE(image(doc), before);
    EXPECT_EQ(dc_document_command_get_f(doc), 15);

    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before);
}

TEST_F(EditCommands, AClearThatFailsPartWayLeavesTheDanceAsItWasAndNothingToUndo)
{
    // The failure comes at every allocation from the first to the sixtieth in turn; each
    // run either clears all four frames' keys or leaves the dance untouched.
    int32_t failures = 0, begun = 0;
    for (int32_t after = 1; after <= 60; ++after) {
        SCOPED_TRACE(after);
        const int32_t doc = keyed_dance();
        const int32_t w = stage_window(doc);
        ASSERT_NE(w, -1);
        // The range takes in the key at 4 and also the key at 3 that the next command adds for
        // both dancers, so a clear that succeeds leaves only 0 and 8.
        select(w, {0, 1}, 3, 6);
        // An earlier recorded edit, so that a wrong undo would show.
        ASSERT_EQ(de_command_function_dance_key_frame(137, 0, w, 1), 1);
        const std::string before = image(doc);
        // The failure is armed around this one call only. Passing 0 afterwards disarms it, so that
        // the checks, which allocate memory too, are not hit by it.
        mm_test_fail_after(after);
        const uint8_t done = dn_command_function_dance_clear(16, 0, w, 1);
        mm_test_fail_after(0);
        if (done) {
            for (int32_t d = 0; d < 2; ++d)
                EXPECT_EQ(dn_test::live_ids(dancer(doc, d), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 8}));
            em_error_reset();  // a redraw after the clear may have failed; the clear stands
        } else {
            ++failures;
            // A clear that answers 0 here must also have raised an error. It is reset at once, so
            // that it cannot be taken for one of the next round.
            EXPECT_TRUE(em_error_occurred_f());
            em_error_reset();
            EXPECT_EQ(image(doc), before) << "rolled back";
            // Either the clear had begun (nothing left to undo) or it failed before it
            // touched anything (the key frame stays the command to undo).
            if (dc_document_undo_state_get_f(doc) != DC_UNDO_STATE_NONE)
                EXPECT_EQ(dc_document_command_get_f(doc), 137);
            else
                ++begun;
        }
        vw_view_window_dispose(w);
    }
    EXPECT_GT(failures, 0) << "no allocation failure reached the clear";
    EXPECT_GT(begun, 0) << "no failure came after the clear had begun";
}

// Cut removes time and not only keys: the range 2 to 6 is four frames long, so whatever lies
// behind it moves up by four. The 4 in the expected list is the former key 8.
TEST_F(EditCommands, CutTakesTheFramesOutAndPutsThemOnTheClipboard)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 2, 6);
    ASSERT_EQ(dn_command_function_dance_cut(13, 0, w, 1), 1);
    ASSERT_NE(dnc_dance_scrap_get_f(), nullptr);
    EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 4}))
        << "frame 4 gone, frame 8 moved up by 4";
    EXPECT_EQ(dc_document_command_get_f(doc), 13);
}

// A point selection inserts one frame, so keys 4 and 8 move to 5 and 9. A range inserts its own
// length: 4 to 16 is 12 frames, which moves them to 16 and 20. Key 0 lies before the insertion and
// stays.
TEST_F(EditCommands, InsertAddsTheSelectionsLengthOrOneFrame)
{
    const struct {
        int32_t start, end;
        std::vector<int32_t> turns;
    } cases[] = {
        {4, 4, {0, 5, 9}},
        {4, 16, {0, 16, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end - c.start);
        const int32_t doc = keyed_dance();
        const int32_t w = stage_window(doc);
        ASSERT_NE(w, -1);
        select(w, {0}, c.start, c.end);
        const std::string before = image(doc);
        ASSERT_EQ(de_dance_edit_command_function_insert(59, 0, w, 1), 1);
        EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), DT_DATA_KIND_KEY_TURNS), c.turns);
        ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
        EXPECT_EQ(image(doc), before);
        vw_view_window_dispose(w);
    }
}

// Only the start of the selection counts: over 2 to 3 a key appears at frame 2 for each selected
// dancer. Command 137 keys all four kinds and 141 heights alone, and the kinds it leaves out must
// show no key at 2.
TEST_F(EditCommands, KeyFrameMakesKeysOfItsKindAtTheSelectionStart)
{
    const struct {
        int16_t command;
        std::vector<int32_t> keyed, not_keyed;
    } cases[] = {
        {137, {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_TURNS}, {}},
        {141, {KY_DATA_KIND_HEIGHTS}, {DT_DATA_KIND_KEY_BODY_ANGLES, KY_DATA_KIND_LOCATIONS, DT_DATA_KIND_KEY_TURNS}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int32_t doc = keyed_dance();
        const int32_t w = stage_window(doc);
        ASSERT_NE(w, -1);
        select(w, {0, 1}, 2, 3);
        ASSERT_EQ(de_command_function_dance_key_frame(c.command, 0, w, 1), 1);
        for (int32_t d = 0; d < 2; ++d) {
            for (int32_t kind : c.keyed)
                EXPECT_EQ(dn_test::live_ids(dancer(doc, d), kind), (std::vector<int32_t>{0, 2, 4, 8})) << kind;
            for (int32_t kind : c.not_keyed)
                EXPECT_EQ(dn_test::live_ids(dancer(doc, d), kind), (std::vector<int32_t>{0, 4, 8})) << kind;
        }
        vw_view_window_dispose(w);
    }
}

// Retrograde is undone by reversing the same frames a second time, so undo has to work on the
// range the command saved and not on the one selected now.
TEST_F(EditCommands, UndoAfterRetrogradeKeepsItsSavedSelection)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // Covers frames 0 to 8, so that all three keys take part: 0 and 8 change places and 4 stays
    // where it is.
    select(w, {0}, 0, 9);
    const std::string before = image(doc);
    ASSERT_EQ(de_command_function_dance_edit_retrograde(55, 0, w, 1), 1);
    EXPECT_NE(image(doc), before);
    // Moves the window's selection to another dancer and range. An undo that used it would reverse
    // dancer 1 and leave dancer 0 as it was.
    select(w, {1}, 2, 3);  // the user moves on
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before) << "reversed again over the saved range";
    int32_t start = -1, end = -1;
    // Dancer 0 with its full range must still be saved after the undo, so that the next undo,
    // which redoes the command, reverses the same frames.
    ASSERT_TRUE(dn_dance_selection_get_f(de_dance_edit_undo_selection_get_f(doc), 0, &start, &end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9) << "the saved selection is the retrograde's own";
}

// For commands other than retrograde, undo exchanges the two selections. The window gets back
// dancer 0 with frames 3 to 6, and the selection it showed until then, dancer 1 with 1 to 2, is
// saved for the next undo.
TEST_F(EditCommands, UndoAfterAnotherCommandSavesTheFormerSelection)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 3, 6);
    ASSERT_EQ(dn_command_function_dance_clear(95, 0, w, 1), 1);
    select(w, {1}, 1, 2);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    int32_t start = -1, end = -1;
    EXPECT_TRUE(dn_dance_selection_get_f(dn_dance_window_selection_get(w), 0, &start, &end))
        << "the window takes the command's selection back";
    EXPECT_EQ(start, 3);
    EXPECT_TRUE(dn_dance_selection_get_f(de_dance_edit_undo_selection_get_f(doc), 1, &start, &end))
        << "the next undo will restore the selection this one replaced";
    EXPECT_EQ(start, 1);
}

// Checks how the paste parameters are corrected before a paste. The verify call returns true when
// the paste may go on and can rewrite adjust_timing and adjust_clipboard; its last argument says
// whether it may ask the user.
TEST_F(EditCommands, TimingCheckOfAPaste)
{
    const int32_t target = keyed_dance();
    const int32_t source = keyed_dance();
    psp_paste_param_dir_type** parameters = create_paste_params_dir();
    ASSERT_NE(parameters, nullptr);
    // A reference into the parameter data itself, so that what the verify call writes is seen
    // through p without fetching it again.
    PSP_PASTE_PARAM_TYPE_STRUCT& p = **psp_paste_params_get_f(parameters);
    DS_DANCE_SELECTION_TYPE_STRUCT** to = dn_dance_selection_create_f();
    DS_DANCE_SELECTION_TYPE_STRUCT** from = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(to, 0, 0, 10);
    dn_dance_selection_insert_e(from, 0, 0, 5);

    // Selected joints only: timing forced on, whatever was set.
    p.selected_joints_only = 1;
    p.adjust_timing = 0;
    p.adjust_clipboard = 0;
    EXPECT_TRUE(dnc_paste_params_verify_f(target, to, source, from, parameters, true));
    EXPECT_EQ(p.adjust_timing, 1);
    EXPECT_EQ(p.adjust_clipboard, 1);
    p.selected_joints_only = 0;

    // A source at rate 1 passes untouched.
    dn_dance_frame_rate_set(source, 1);
    dn_dance_frame_rate_set(target, 180);
    // The two flags are set differently on purpose: if the call rewrote either of them, or copied
    // one to the other, it would show below.
    p.adjust_timing = 1;
    p.adjust_clipboard = 0;
    EXPECT_TRUE(dnc_paste_params_verify_f(target, to, source, from, parameters, true));
    EXPECT_EQ(p.adjust_timing, 1);
    EXPECT_EQ(p.adjust_clipboard, 0);

    // 360 into 180 where halving would merge keys: without asking, timing goes off.
    dn_dance_frame_rate_set(source, 360);
    DT_DATA_HEADER_TYPE_STRUCT** d0 = dn_dancer_hndl_indexed_get_f(source, 0);
    // With these the source has keys on every frame from 0 to 4. At half the rate they have only
    // frames 0, 1 and 2 to go to, so some must fall on the same frame whichever way the halves are
    // rounded.
    for (int32_t f : {1, 2, 3}) dn_test::put_turn(d0, f, uint16_t(7 * f));  // halved, two of them meet
    dn_dance_selection_insert_e(from, 0, 0, 9);
    p.adjust_timing = 1;
    p.adjust_clipboard = 1;
    // With asking not allowed, the call settles the matter itself: it returns true, and both flags
    // go off so that the paste runs without changing the timing.
    EXPECT_TRUE(dnc_paste_params_verify_f(target, to, source, from, parameters, false));
    EXPECT_EQ(p.adjust_timing, 0);
    EXPECT_EQ(p.adjust_clipboard, 0);

    // Asking, Cancel (button 2 of alert 1260) stops the paste and leaves both dances as
    // they were.
    const std::string target_before = image(target), source_before = image(source);
    p.adjust_timing = 1;
    p.adjust_clipboard = 1;
    // Alerts are answered for real from here on. The last alert number is cleared first, so the
    // 1260 found afterwards must come from this call, and Escape is queued beforehand because the
    // alert waits inside the call.
    dm_confirm_with_user_set(true);
    dm_alert_last_reset();
    post_key(27, pl::key_escape);
    EXPECT_FALSE(dnc_paste_params_verify_f(target, to, source, from, parameters, true));
    EXPECT_EQ(dm_alert_last_id_get_f(), 1260);
    // Switched off again at once, so that no later alert waits for a key that nobody posts.
    dm_confirm_with_user_set(false);
    EXPECT_EQ(image(target), target_before);
    EXPECT_EQ(image(source), source_before);

    dn_dance_selection_dispose(from);
    dn_dance_selection_dispose(to);
    dt_data_dispose(parameters);
}

// Applying a pose to a point selection makes room for it: one frame is inserted at 4, which pushes
// the keys at 4 and 8 to 5 and 9, the pose is keyed at 4, and the selection moves on to 5 so that
// the next pose would follow this one.
TEST_F(EditCommands, PoseAssumeOnAPointInsertsAFrameAndMovesOn)
{
    const int32_t doc = keyed_dance();
    DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
    dn_dance_selection_insert_e(s, 0, 4, 4);
    dn_dance_selection_insert_e(s, 1, 4, 4);
    // The pose is taken out before the insertion, while dancer 0's last key is still at frame 8.
    // The test owns it and disposes of it at the end.
    DT_DATA_HEADER_TYPE_STRUCT** pose = dr_dancer_frame_joints_values_get_f(dancer(doc, 0), 8);
    ASSERT_NE(pose, nullptr);
    ASSERT_FALSE(dn_dance_frame_assume_e(doc, 0, s, true, pose, nullptr, nullptr));
    for (int32_t d = 0; d < 2; ++d) {
        EXPECT_EQ(dn_test::live_ids(dancer(doc, d), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 5, 9}))
            << "one frame inserted at 4";
        const std::vector<int32_t> angles = dn_test::live_ids(dancer(doc, d), DT_DATA_KIND_KEY_BODY_ANGLES);
        EXPECT_NE(std::find(angles.begin(), angles.end(), 4), angles.end()) << "the pose keyed at 4";
        UQ_QUATERNION q[3] = {};
        ASSERT_TRUE(sdt_sparse_data_element_data_get_f(dn_test::keys_of(dancer(doc, d), DT_DATA_KIND_KEY_BODY_ANGLES),
                                                       4, q, int32_t(sizeof q)));
        // 9 is dancer 0's value at frame 8. Dancer 1 must show it too, and not its own 109,
        // because one pose goes to all selected dancers.
        EXPECT_EQ(q[0].axis.x, 9) << "dancer 0's pose of frame 8";
    }
    // The selection object passed in is itself changed: it now starts one frame later and is still
    // a point.
    EXPECT_EQ(dn_dance_selection_start_get_f(s), 5);
    EXPECT_EQ(dn_dance_selection_size_get_f(s), 0);
    dt_data_dispose(pose);
    dn_dance_selection_dispose(s);
}

TEST_F(EditCommands, SnapToNextNeedsOneDancerAndSnapToPreviousAFrameBefore)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    SNP_SNAP_INFO_TYPE_STRUCT settings{};
    snp_snap_info_initialize(&settings);
    // A joint other than the initial one, so that settings carried over to another frame can be
    // recognised by it.
    settings.joint_id = 2;
    for (int32_t d = 0; d < 2; ++d) {
        ASSERT_TRUE(snp_snap_info_set_f(dancer(doc, d), 0, &settings, 0));
        ASSERT_TRUE(snp_snap_info_set_f(dancer(doc, d), 8, &settings, 0));
    }
    // Frames 3 to 5 have settings on both sides, at 0 and at 8. The first query for the next
    // settings therefore fails only because two dancers are selected, and the same range with one
    // dancer is accepted further down.
    select(w, {0, 1}, 3, 5);
    EXPECT_EQ(snpc_command_function_snap_to_next_f(232, 0, w, 0), 0) << "two dancers";
    EXPECT_EQ(snpc_command_function_snap_to_previous_f(231, 0, w, 0), 1);
    select(w, {0}, 3, 5);
    EXPECT_EQ(snpc_command_function_snap_to_next_f(232, 0, w, 0), 1);
    select(w, {0}, 0, 5);
    EXPECT_EQ(snpc_command_function_snap_to_previous_f(231, 0, w, 0), 0) << "no settings before frame 0";
    // This range takes in frame 8, where the last settings are, so nothing remains behind its end.
    select(w, {0}, 3, 9);
    EXPECT_EQ(snpc_command_function_snap_to_next_f(232, 0, w, 0), 0) << "none after frame 8";

    // Running it continues frame 0's settings over 3..5.
    select(w, {0}, 3, 5);
    ASSERT_EQ(snpc_command_function_snap_to_previous_f(231, 0, w, 1), 1);
    SNP_SNAP_INFO_TYPE_STRUCT read{};
    EXPECT_TRUE(snp_snap_info_get_f(dancer(doc, 0), 3, &read));
    EXPECT_EQ(read.joint_id, 2);
    EXPECT_EQ(dc_document_command_get_f(doc), 231);
    EXPECT_EQ(snpc_command_function_snap_f(233, 0, w, 0), 0) << "no figure editor";
}

TEST_F(EditCommands, SnapOptionTicksFollowTheRangeOrThePreference)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // Looks the command up in the menus and reads its item's mark. A command that is in no menu
    // counts as not ticked, so an expected false proves little unless another check shows the same
    // command ticked.
    auto ticked = [](int16_t command) {
        int16_t menu = 0, item = 0;
        return cm_command_menu_find_f(command, &menu, &item) && mn_item_mark_get_f(menu, item) == MN_MARK_CHECK;
    };
    select(w, {0}, 0, 4);
    // No settings, no preference: the initial settings (x and z snapped and followed).
    EXPECT_EQ(snpc_command_function_options_f(249, 0, w, 0), 1);
    EXPECT_TRUE(ticked(249));
    // A query with mode 0 also brings the item's tick up to date, which is why the ticks are read
    // only after such a call.
    EXPECT_EQ(snpc_command_function_options_f(236, 0, w, 0), 1);
    EXPECT_FALSE(ticked(236));

    // A preference with height on and location off.
    SNP_SNAP_INFO_TYPE_STRUCT stored{};
    snp_snap_info_initialize(&stored);
    // Both floor axes go off and the height goes on, the reverse of the initial settings, so both
    // ticks must change over.
    stored.snap_location_x = stored.snap_location_z = 0;
    stored.snap_location_y = 1;
    stored.joint_id = 7;  // not remembered
    ASSERT_TRUE(snpc_snap_info_default_set_f(&stored));
    snpc_command_function_options_f(249, 0, w, 0);
    snpc_command_function_options_f(236, 0, w, 0);
    EXPECT_FALSE(ticked(249));
    EXPECT_TRUE(ticked(236));
    SNP_SNAP_INFO_TYPE_STRUCT read{};
    snpc_snap_info_default_get_f(&read);
    EXPECT_EQ(read.joint_id, -1);

    // Settings at the range start win over the preference.
    SNP_SNAP_INFO_TYPE_STRUCT at_start{};
    snp_snap_info_initialize(&at_start);
    // These settings start out with x and z snapped. Command 249 must be ticked again although the
    // stored preference still has both off.
    at_start.joint_id = 1;
    // The two axes start out different. Flipping each on its own gives 0 and 1; writing one common
    // value would make them equal.
    at_start.adjust_following_location_x = 1;
    at_start.adjust_following_location_z = 0;
    ASSERT_TRUE(snp_snap_info_set_f(dancer(doc, 0), 0, &at_start, 0));
    snpc_command_function_options_f(249, 0, w, 0);
    EXPECT_TRUE(ticked(249));

    // Adjust following flips x and z each on its own.
    ASSERT_EQ(snpc_command_function_options_f(238, 0, w, 1), 1);
    SNP_SNAP_INFO_TYPE_STRUCT pref{};
    // Running the option does more than change the range: the flipped settings are also stored as
    // the preference, which is read back here directly.
    ASSERT_EQ(pf_preferences_data_get_f(SNPC_PREFERENCE_SNAP, &pref, int32_t(sizeof pref)), int32_t(sizeof pref));
    EXPECT_EQ(pref.adjust_following_location_x, 0);
    EXPECT_EQ(pref.adjust_following_location_z, 1);
    EXPECT_FALSE(ticked(238));
    EXPECT_EQ(dc_document_command_get_f(doc), 238);
}

// A scripted paste-special dialog: it keeps what it was given, may turn the body angles
// off in the parameters, and answers as told.
struct ScriptedPasteSpecial {
    // The command calls run without an object, so what it records and how it should answer have to
    // be static. These values outlive a test, and the test that uses them must put them back.
    static inline int calls = 0;
    static inline bool answer = false;
    static inline bool shape_off = false;
    static inline psp_paste_param_dir_type** parameters = nullptr;
    static inline int32_t destination = -1, source = -1;
    static bool run(int32_t destination_dance, DS_DANCE_SELECTION_TYPE_STRUCT**, int32_t source_document,
                    DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, psp_paste_param_dir_type** directory,
                    DT_DATA_HEADER_TYPE_STRUCT** source_dance)
    {
        ++calls;
        parameters = directory;
        destination = destination_dance;
        source = source_document;
        EXPECT_NE(source_selection, nullptr);
        EXPECT_NE(source_dance, nullptr);
        // Writes straight into the parameters it was given, switching the body angles off both in
        // the shape flag and in the list of active kinds. The change is made before the answer is
        // known, so it stays even when the dialog is cancelled.
        if (shape_off && directory) {
            (*psp_paste_params_get_f(directory))->shape = 0;
            EXPECT_FALSE(ac_data_active_set_e(psp_data_active_array_get_f(directory), DT_DATA_KIND_KEY_BODY_ANGLES, 0));
        }
        return answer;
    }
};

// Follows the two paste-special commands through every stage: no dialog hooked in, the two ways of
// being enabled, a cancelled dialog and an accepted one. Both runs use the shared previous
// parameters, not fresh ones.
TEST_F(EditCommands, PasteSpecialRunsItsDialogOnThePreviousParameters)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 0, 5);
    ASSERT_EQ(dn_command_function_dance_copy(14, 0, w, 1), 1);
    select(w, {1}, 20, 20);
    // Without its dialog, paste special cannot run.
    dnc_hooks = {};
    // The clipboard is filled and a dancer is selected at this point, so the missing dialog is all
    // that disables the two commands.
    EXPECT_EQ(dn_command_function_dance_paste(100, 0, w, 0), 0);
    EXPECT_EQ(dn_command_function_dance_paste(184, 0, w, 0), 0);
    dnc_hooks.paste_special_dialog_do = ScriptedPasteSpecial::run;
    struct Case {
        std::vector<int32_t> dancers;
        // Command 100 needs a selected dancer, while 184 stays enabled without one.
        uint8_t enabled_100, enabled_184;
    } cases[] = {{{1}, 1, 1}, {{}, 0, 1}};
    for (const Case& c : cases) {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        // The selection is built by hand because the fixture's helper takes a braced list, which a
        // vector cannot be turned into.
        for (int32_t id : c.dancers) dn_dance_selection_insert_e(s, id, 20, 20);
        dn_dance_window_selection_set(w, s);
        dn_dance_selection_dispose(s);
        EXPECT_EQ(dn_command_function_dance_paste(100, 0, w, 0), c.enabled_100) << c.dancers.size() << " dancers";
        EXPECT_EQ(dn_command_function_dance_paste(184, 0, w, 0), c.enabled_184) << c.dancers.size() << " dancers";
    }
    select(w, {1}, 20, 20);

    // Cancelled: nothing is pasted.
    const std::string before = image(doc);
    ScriptedPasteSpecial::answer = false;
    ScriptedPasteSpecial::shape_off = true;
    EXPECT_EQ(dn_command_function_dance_paste(100, 0, w, 1), 0);
    EXPECT_EQ(ScriptedPasteSpecial::calls, 1);
    // The dialog must be handed the very object that holds the previous parameters; a copy would
    // lose the changes that the accepted run depends on.
    EXPECT_EQ(ScriptedPasteSpecial::parameters, psp_previous_params_get_f());
    EXPECT_EQ(ScriptedPasteSpecial::destination, doc);
    EXPECT_NE(ScriptedPasteSpecial::source, doc) << "the clipboard comes in a document of its own";
    EXPECT_EQ(image(doc), before);
    EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_NONE);

    // Accepted: the paste uses what the dialog left in the previous parameters.
    ScriptedPasteSpecial::answer = true;
    ASSERT_EQ(dn_command_function_dance_paste(100, 0, w, 1), 1);
    EXPECT_EQ(ScriptedPasteSpecial::calls, 2);
    // The copied key of frame 4 would land on 24. For body angles it must be missing, as the
    // dialog switched them off, while the location key of the same frame must arrive, so the paste
    // itself did run.
    const std::vector<int32_t> angles = dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_EQ(std::find(angles.begin(), angles.end(), 24), angles.end()) << "body angles were turned off";
    const std::vector<int32_t> locations = dn_test::live_ids(dancer(doc, 1), KY_DATA_KIND_LOCATIONS);
    EXPECT_NE(std::find(locations.begin(), locations.end(), 24), locations.end());
    EXPECT_EQ(dc_document_command_get_f(doc), 100);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before);
    dnc_hooks = {};
    // SetUp empties the hooks but does not touch the scripted dialog, so its counter and switch
    // are put back here for a later run.
    ScriptedPasteSpecial::calls = 0;
    ScriptedPasteSpecial::shape_off = false;
}

// A scripted snap-to-figure dialog: it snaps the dancer's joint 2 to dancer 1's root on
// the floor, or is cancelled.
struct ScriptedSnapToFigure {
    static inline int calls = 0;
    static inline bool answer = false;
    static inline DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    static bool run(int32_t, DT_DATA_HEADER_TYPE_STRUCT** snapped, DS_DANCE_SELECTION_TYPE_STRUCT**,
                    SNP_SNAP_INFO_TYPE_STRUCT* settings)
    {
        ++calls;
        dancer = snapped;
        // Fills in the caller's settings whatever the answer will be. A cancelled run therefore
        // also shows that the command ignores what the dialog left there.
        snp_snap_info_initialize(settings);
        settings->snap_location_x = settings->snap_location_z = 1;
        settings->joint_id = 2;
        settings->anchor_figure_id = 1;
        settings->anchor_joint_id = 0;
        return answer;
    }
};

// Checks when the command is enabled, then a cancelled run, which must leave neither a change nor
// an undo step, and then an accepted one, whose settings one undo takes away completely.
TEST_F(EditCommands, SnapToFigureRunsItsDialogAndSnapsTheSelectionAsOneEdit)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 2, 7);
    snpc_hooks = {};
    EXPECT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 0), 0) << "no dialog to run";
    snpc_hooks.snap_to_figure_dialog_do = ScriptedSnapToFigure::run;
    EXPECT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 0), 1);
    EXPECT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 2), 255);
    // No dancer is listed, so nothing is selected at all, although a range is given.
    select(w, {}, 2, 7);
    EXPECT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 0), 0) << "no dancer selected";

    select(w, {0}, 2, 7);
    // Settings at frame 0 outside the range: the dancer already has its snap keys, which
    // undo must give back as they were.
    SNP_SNAP_INFO_TYPE_STRUCT earlier{};
    snp_snap_info_initialize(&earlier);
    ASSERT_TRUE(snp_snap_info_set_f(dancer(doc, 0), 0, &earlier, 0));
    const std::string before = image(doc);
    ScriptedSnapToFigure::answer = false;
    EXPECT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 1), 0);
    EXPECT_EQ(ScriptedSnapToFigure::calls, 1);
    EXPECT_EQ(ScriptedSnapToFigure::dancer, dancer(doc, 0)) << "the first selected dancer";
    EXPECT_EQ(image(doc), before) << "cancelled";
    EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_NONE);

    ScriptedSnapToFigure::answer = true;
    ASSERT_EQ(snpc_command_function_snap_to_figure_f(261, 0, w, 1), 1);
    // The first and the last frame of the range 2 to 7, whose end is not included. Both must carry
    // the settings the dialog filled in, and frame 7 must carry none.
    for (int32_t frame : {2, 6}) {
        SNP_SNAP_INFO_TYPE_STRUCT read{};
        ASSERT_TRUE(snp_snap_info_get_f(dancer(doc, 0), frame, &read)) << frame;
        EXPECT_EQ(read.joint_id, 2) << frame;
        EXPECT_EQ(+read.anchor_figure_id, 1) << frame;  // a packed field: compared by value
    }
    SNP_SNAP_INFO_TYPE_STRUCT outside{};
    EXPECT_FALSE(snp_snap_info_get_f(dancer(doc, 0), 7, &outside)) << "the range end is not included";
    EXPECT_NE(image(doc), before);
    EXPECT_EQ(dc_document_command_get_f(doc), 261);
    // The dancer had snap settings at frame 0 before the command, so undo may not simply remove
    // the snap keys: it must bring that earlier one back.
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before);
    snpc_hooks = {};
    ScriptedSnapToFigure::calls = 0;
}

TEST_F(EditCommands, RowsWaitingForTheirDialogsAnswerDisabled)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {0}, 0, 4);
    // SetUp left the dialog hooks empty. These commands are called by number through the command
    // tables and must answer 0 instead of reaching for a dialog that is not there.
    for (int16_t command : {35, 172, 100, 184, 261}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(cm_command_do_f(command, 0, w, 0), 0);
    }
}

} // namespace

namespace {

// Adds the dancer commands to the edit fixture and lets system dialogs be answered from a script:
// a test queues its answers in advance, and each dialog then takes the next one without waiting
// for a user.
class DancerCommands : public EditCommands {
protected:
    void SetUp() override
    {
        EditCommands::SetUp();
        drc_dancer_commands_install();
        pl::presenters_use_script();
    }

    static void type(const char* text)
    {
        for (const char* c = text; *c; ++c) post_key(uint8_t(*c), 0);
    }
};

TEST_F(DancerCommands, HeightOfTwoDancersScalesTheirKeysOrWithShiftOnlyTheHeights)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    for (int32_t d = 0; d < 2; ++d) {
        // Fixes the figure's own height at 1.7 as well as the dancer's, so that the scale factors
        // are plain: 1.87 / 1.7 = 1.1 and 1.53 / 1.7 = 0.9.
        sk_skeleton_info_ptr_get_f(dr_dancer_skeleton_get_f(dancer(doc, d)))->reset_height = 1.7f;
        dr_dancer_height_set(dancer(doc, d), 1.7f);
    }
    select(w, {0, 1}, 0, 1);
    EXPECT_EQ(dr_command_function_dancer_height_set(49, 0, w, 0), 1);
    EXPECT_EQ(dr_command_function_dancer_height_set(49, 0, w, 2), 255);

    // 110 % of the figure: both dancers 1.87 high, their floor positions and heights
    // scaled by 1.1 (dancer 1 stood at x = 5 at frame 4).
    const std::string before = image(doc);
    ASSERT_TRUE(drc_dancer_heights_change_f(doc, dn_dance_window_selection_get(w), 1.87f, false, 49));
    for (int32_t d = 0; d < 2; ++d) EXPECT_NEAR(dr_dancer_height_get_f(dancer(doc, d)), 1.87f, 1e-4);
    // Filled from dancer 1's key at frame 4, whose first coordinate was 4 + 1 = 5 and must now be
    // 5 x 1.1 = 5.5.
    float location[2] = {};
    ASSERT_TRUE(sdt_sparse_data_element_data_get_f(dn_test::keys_of(dancer(doc, 1), KY_DATA_KIND_LOCATIONS), 4,
                                                   location, int32_t(sizeof location)));
    EXPECT_NEAR(location[0], 5.5f, 1e-4);
    EXPECT_EQ(dc_document_command_get_f(doc), 49);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before) << "undo puts the keys back";

    // Heights only (Shift): the keys stay where they are.
    const std::string keys = image(doc);
    // The fourth argument asks for heights only: both dancers shrink to 1.53, while the positions
    // and height keys in the image stay unscaled.
    ASSERT_TRUE(drc_dancer_heights_change_f(doc, dn_dance_window_selection_get(w), 1.53f, true, 49));
    for (int32_t d = 0; d < 2; ++d) EXPECT_NEAR(dr_dancer_height_get_f(dancer(doc, d)), 1.53f, 1e-4);
    EXPECT_EQ(image(doc), keys);

    // A height of 0 is refused with an error and changes nothing.
    EXPECT_FALSE(drc_dancer_heights_change_f(doc, dn_dance_window_selection_get(w), 0.0f, false, 49));
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    // Still the height from the step before, so the refusal came before anything was written.
    EXPECT_NEAR(dr_dancer_height_get_f(dancer(doc, 0)), 1.53f, 1e-4);
}

// Answers the colour dialog twice, first with Cancel and then with red, and checks that only the
// selected dancer 1 is changed, and only by the second answer.
TEST_F(DancerCommands, ColourTakesTheScriptedColourAndCancelKeepsTheOld)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    select(w, {1}, 0, 1);
    GM_COLOR_TYPE old{}, first{};
    dr_dancer_color_get(dancer(doc, 1), &old);
    dr_dancer_color_get(dancer(doc, 0), &first);

    pl::PresenterAnswer cancel;
    cancel.ok = false;
    // Answers are queued before the command runs, because the dialog opens and closes within the
    // call.
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(dr_command_function_dancer_color_set(47, 0, w, 1), 0);
    GM_COLOR_TYPE now{};
    dr_dancer_color_get(dancer(doc, 1), &now);
    EXPECT_EQ(now.red, old.red);
    EXPECT_EQ(now.green, old.green);

    pl::PresenterAnswer red;
    // Colour channels run to 65535, so this is full red with no green or blue.
    red.color = pl::Rgb{65535, 0, 0};
    pl::presenter_answer_next(red);
    ASSERT_EQ(dr_command_function_dancer_color_set(47, 0, w, 1), 1);
    dr_dancer_color_get(dancer(doc, 1), &now);
    EXPECT_EQ(now.red, 65535);
    EXPECT_EQ(now.green, 0);
    EXPECT_EQ(pl::presenters_last_request(), "Colour of the dancer or of its selected joints:")
        << "its own prompt, not the default dancer name";
    GM_COLOR_TYPE other{};
    dr_dancer_color_get(dancer(doc, 0), &other);
    EXPECT_EQ(other.red, first.red) << "only the selected dancer";
    EXPECT_EQ(other.green, first.green) << "only the selected dancer";
    EXPECT_EQ(other.blue, first.blue) << "only the selected dancer";
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(DancerCommands, TheColourMenuColoursEverySelectedDancerWithUndo)
{
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    // The menu function is told a menu, an item and a mode but no window, so the window to be
    // coloured has to be the one in front.
    vw_view_window_select(w);
    pump_updates();
    cmc_grid_menu_hooks_install();
    // The menus are started a second time, now with the colour grid's hooks in place. The check
    // below makes sure that this did not drop the function behind menu 16.
    mni_menus_initialize();
    select(w, {0, 1}, 0, 1);
    GM_COLOR_TYPE before[2]{};
    for (int32_t d = 0; d < 2; ++d) dr_dancer_color_get(dancer(doc, d), &before[d]);
    ASSERT_EQ(cm_menu_command_function_get_f(16), dr_dancer_menu_command_function_attributes_f)
        << "the menus' start-up keeps the dancer menus' functions";
    EXPECT_EQ(dr_dancer_menu_command_function_attributes_f(16, 0, 0), 1);
    // Item 4 is palette entry 3.
    ASSERT_EQ(dr_dancer_menu_command_function_attributes_f(16, 4, 1), 1);
    gm_color_type entry{};
    gm_color_map_get(3, &entry);
    for (int32_t d = 0; d < 2; ++d) {
        GM_COLOR_TYPE now{};
        dr_dancer_color_get(dancer(doc, d), &now);
        EXPECT_EQ(now.red, entry.red);
        EXPECT_EQ(now.blue, entry.blue);
    }
    // A colour picked from the menu is recorded under the same number, 47, as one chosen in the
    // colour dialog.
    EXPECT_EQ(dc_document_command_get_f(doc), 47);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    // Colours are compared one by one, since the image of the keys does not contain them and could
    // not show whether undo worked.
    for (int32_t d = 0; d < 2; ++d) {
        GM_COLOR_TYPE now{};
        dr_dancer_color_get(dancer(doc, d), &now);
        EXPECT_EQ(now.red, before[d].red);
        EXPECT_EQ(now.blue, before[d].blue);
    }
}

} // namespace

namespace {

TEST_F(EditCommands, ImportingADanceFileAddsItsDancersAsOneUndoableCommand)
{
    // The file formats and both document kinds are needed here because the test writes a real
    // dance file, closes it and has the command read it back.
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sdc_skeleton_document_kind_install();
    dnd_dance_document_kind_install();
    dnc_dance_commands_install();
    const std::string root = tv_test_temp_dir();
    // A dance file of one four-joint dancer, saved and closed.
    int32_t source = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &source));
    // Four joints, where the dancers of the receiving dance have three, so the imported figure can
    // be told apart by its joint count.
    ASSERT_NE(dn_dancer_add_f(source, dn_test::chain_skeleton(4)), nullptr);
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root + "/Duet.ova").c_str()));
    ASSERT_FALSE(dc_document_save_as_file_e(source, &file));
    // Closed before the import, so the added dancer must come from the file and not from a
    // document that is still open.
    dc_document_dispose(source);

    const int32_t doc = keyed_dance();
    const std::string before = image(doc);
    // This handler is given the document as its third argument, where the edit commands above are
    // given a window. No window is open in this test.
    EXPECT_EQ(dn_command_function_dancer_create(170, 0, doc, 0), 1);
    // The file is chosen in the open dialog.
    pl::presenters_use_script();
    pl::PresenterAnswer chosen;
    chosen.files = {root + "/Duet.ova"};
    pl::presenter_answer_next(chosen);
    ASSERT_EQ(dn_command_function_dancer_create(170, 0, doc, 1), 1);
    // It asked with the choice of files of figures to import.
    const pl::FileDialogRequest asked = pl::presenters_last_file_request();
    ASSERT_FALSE(asked.filters.empty());
    EXPECT_EQ(asked.filters[0].label, "Importable Figures");
    // The dance had two dancers, so the imported one is the third, at index 2.
    ASSERT_EQ(dn_dancer_count_get_f(doc), 3);
    EXPECT_EQ(skj_joint_count_get_f(dr_dancer_skeleton_get_f(dancer(doc, 2))), 4);
    EXPECT_EQ(dc_document_command_get_f(doc), 170);
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (id != doc && dc_document_hndl_get_f(id)) EXPECT_NE(dc_document_kind_get_f(id), DC_DOCUMENT_KIND_DANCE)
                                                         << "the file's dance was closed again";
    ASSERT_FALSE(de_dance_edit_undo(doc));
    EXPECT_EQ(dn_dancer_count_get_f(doc), 2) << "undo takes the added dancers away";
    EXPECT_EQ(image(doc), before);

    // A file that is neither a dance nor an image adds nothing and says so.
    { std::ofstream(root + "/junk.txt") << "not a dance"; }
    // The stream that wrote the file was a temporary and closed at the end of its statement, so
    // the text is on disk before the import opens it. Only the file name changes in the answer;
    // the rest is used again.
    chosen.files = {root + "/junk.txt"};
    pl::presenter_answer_next(chosen);
    EXPECT_EQ(dn_command_function_dancer_create(170, 0, doc, 1), 0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    EXPECT_EQ(dn_dancer_count_get_f(doc), 2);
}

} // namespace

namespace {

// The same commands reached through the timeline's two tables, and the commands that
// open a dance's stage and timeline windows.
class TimelineCommands : public EditCommands {
protected:
    // Whether the menus show the command enabled, after the event loop's upkeep: the
    // front window active and an enabling pass over the tables.
    static bool enabled(int16_t command)
    {
        // This must come before the enabling pass, which goes by the active window: a window that
        // was just opened or brought forward would otherwise be left out of account.
        vw_view_window_layer_maintain_do();  // the front window becomes the active one
        cm_commands_enable_handle();
        cm_commands_enable_handle_do();
        return cm_command_enable_get_f(command) != 0;
    }

    void SetUp() override
    {
        // The edit fixture goes first because it resets shared state; the timeline's types, its
        // window kind and the dance commands are added on top of that.
        EditCommands::SetUp();
        tv_time_view_types_register();
        tl_timeline_window_install();
        dnc_dance_commands_install();
    }

    int32_t timeline(int32_t document, gm_2d_rect_type rect = {60, 40, 560, 840})
    {
        const int32_t w = vw_view_window_create_f(DW_KIND_TIMELINE, document, &rect, 0, "Timeline");
        EXPECT_NE(w, -1);
        // Shown at once, so that it can be the front window when a test asks what the menus
        // enable.
        if (w != -1) vw_view_window_show(w);
        return w;
    }

    static uint16_t turn_at(DT_DATA_HEADER_TYPE_STRUCT** d, int32_t frame)
    {
        return dn_test::payload_at<uint16_t>(dn_test::keys_of(d, DT_DATA_KIND_KEY_TURNS), frame);
    }

    static std::vector<int32_t> windows_of(int32_t document, int16_t kind)
    {
        std::vector<int32_t> found;
        // Each search goes on from the window found last and ends at -1. A kind of -1 matches
        // windows of every kind, which one test uses to show that nothing was opened.
        for (int32_t i = vw_view_window_find_f(document, kind, VW_FIND_FROM_START, 0); i != -1;
             i = vw_view_window_find_f(document, kind, i, 0))
            found.push_back(i);
        return found;
    }

    static bool checked(int16_t command)
    {
        int16_t menu = 0, item = 0;
        // A command that is in no menu is reported as not checked.
        if (!cm_command_menu_find_f(command, &menu, &item)) return false;
        return mn_item_mark_get_f(menu, item) == MN_MARK_CHECK;
    }
};

// Repeats copy, paste, clear and undo by command number through the command tables with a timeline
// window, where the stage tests call the handlers themselves. Each edit is undone before the next,
// so one image serves for both comparisons.
TEST_F(TimelineCommands, ClipboardClearAndUndoRunFromATimeline)
{
    const int32_t doc = keyed_dance();
    const int32_t t = timeline(doc);
    ASSERT_NE(t, -1);
    select(t, {0}, 0, 5);
    EXPECT_TRUE(enabled(14));
    ASSERT_EQ(cm_command_do_f(14, 0, t, 1), 1);
    ASSERT_NE(dnc_dance_scrap_get_f(), nullptr);

    // Paste into dancer 1 at frame 20: dancer 0's keys of frames 0 and 4 land at 20 and 24.
    select(t, {1}, 20, 20);
    const std::string before = image(doc);
    EXPECT_TRUE(enabled(15));
    ASSERT_EQ(cm_command_do_f(15, 0, t, 1), 1);
    const std::vector<int32_t> angles = dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_BODY_ANGLES);
    EXPECT_NE(std::find(angles.begin(), angles.end(), 20), angles.end());
    EXPECT_NE(std::find(angles.begin(), angles.end(), 24), angles.end());
    // Turn values carry their frame: 0x100 x (4 + 1) = 0x500, so the key found at 24 is the one
    // copied from frame 4.
    EXPECT_EQ(turn_at(dancer(doc, 1), 24), 0x500) << "dancer 0's turn of frame 4";
    ASSERT_EQ(cm_command_do_f(12, 0, t, 1), 1);
    EXPECT_EQ(image(doc), before);

    // Clear the frames 3..6 of dancer 0: its key of frame 4 goes, Undo brings it back.
    select(t, {0}, 3, 6);
    EXPECT_TRUE(enabled(16));
    ASSERT_EQ(cm_command_do_f(16, 0, t, 1), 1);
    EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 8}));
    EXPECT_EQ(dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(dc_document_command_get_f(doc), 16);
    ASSERT_EQ(cm_command_do_f(12, 0, t, 1), 1);
    EXPECT_EQ(image(doc), before);
}

TEST_F(TimelineCommands, KeyFrameInsertAndRetrogradeRunFromATimeline)
{
    const struct {
        int16_t command;
        std::vector<int32_t> dancers;
        int32_t start, end;
        std::vector<int32_t> turns;  // dancer 0's turn keys afterwards
    } cases[] = {
        {137, {0, 1}, 2, 3, {0, 2, 4, 8}},  // a key of every kind at the selection's start
        {141, {0}, 2, 3, {0, 4, 8}},        // heights only
        {59, {0}, 4, 4, {0, 5, 9}},         // one frame inserted at 4
        {59, {0}, 4, 16, {0, 16, 20}},      // the selection's length inserted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const int32_t doc = keyed_dance();
        const int32_t t = timeline(doc);
        ASSERT_NE(t, -1);
        // Built by hand, since the dancers of a case are in a vector and the fixture's helper
        // accepts only a braced list.
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        for (int32_t id : c.dancers) dn_dance_selection_insert_e(s, id, c.start, c.end);
        dn_dance_window_selection_set(t, s);
        dn_dance_selection_dispose(s);
        const std::string before = image(doc);
        ASSERT_EQ(cm_command_do_f(c.command, 0, t, 1), 1);
        EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), DT_DATA_KIND_KEY_TURNS), c.turns);
        // Command 141 leaves the turn keys alone, so the list above cannot show that it did
        // anything; its new key at frame 2 is found among the heights.
        if (c.command == 141) {
            EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), KY_DATA_KIND_HEIGHTS), (std::vector<int32_t>{0, 2, 4, 8}));
        }
        EXPECT_EQ(dc_document_command_get_f(doc), c.command);
        ASSERT_EQ(cm_command_do_f(12, 0, t, 1), 1);
        EXPECT_EQ(image(doc), before);
        vw_view_window_dispose(t);
    }

    // Retrograde over frames 0..8 swaps the turns of frames 0 and 8.
    const int32_t doc = keyed_dance();
    const int32_t t = timeline(doc);
    ASSERT_NE(t, -1);
    // Frames 0 to 8 are reversed, so frame f changes places with 8 - f: 0x900 arrives at 0, 0x100
    // at 8, and the key at 4 stays in the middle.
    select(t, {0}, 0, 9);
    const std::string before = image(doc);
    ASSERT_EQ(cm_command_do_f(55, 0, t, 1), 1);
    EXPECT_EQ(turn_at(dancer(doc, 0), 0), 0x900);
    EXPECT_EQ(turn_at(dancer(doc, 0), 8), 0x100);
    EXPECT_EQ(turn_at(dancer(doc, 1), 0), 0x100) << "dancer 1 is not selected";
    ASSERT_EQ(cm_command_do_f(12, 0, t, 1), 1);
    EXPECT_EQ(image(doc), before);
}

TEST_F(TimelineCommands, SnapToThePreviousSettingsRunsFromATimeline)
{
    const int32_t doc = keyed_dance();
    const int32_t t = timeline(doc);
    ASSERT_NE(t, -1);
    SNP_SNAP_INFO_TYPE_STRUCT settings{};
    snp_snap_info_initialize(&settings);
    settings.joint_id = 2;
    // These are the dancer's only settings. From the range 3 to 5 there is something to continue
    // from before it and nothing behind it, which enables 231 and disables 232.
    ASSERT_TRUE(snp_snap_info_set_f(dancer(doc, 0), 0, &settings, 0));
    select(t, {0}, 3, 5);
    EXPECT_TRUE(enabled(231));
    EXPECT_FALSE(enabled(232)) << "no settings after frame 5";
    ASSERT_EQ(cm_command_do_f(231, 0, t, 1), 1);
    SNP_SNAP_INFO_TYPE_STRUCT read{};
    EXPECT_TRUE(snp_snap_info_get_f(dancer(doc, 0), 3, &read));
    EXPECT_EQ(read.joint_id, 2);
    EXPECT_EQ(dc_document_command_get_f(doc), 231);
}

// Opens stages and timelines from an existing timeline. Command 60 brings an open stage forward
// and makes one only when there is none, while 29 and 30 open a further window each time.
TEST_F(TimelineCommands, NewStageFromATimelineTakesItsSelectionAndIsReusedBy60ButNotBy29)
{
    const int32_t doc = keyed_dance();
    const int32_t t = timeline(doc);
    ASSERT_NE(t, -1);
    select(t, {1}, 2, 6);
    // Asked from the timeline: 61's item is checked, 60's not.
    EXPECT_TRUE(enabled(61));
    EXPECT_TRUE(checked(61));
    EXPECT_TRUE(enabled(60));
    EXPECT_FALSE(checked(60));

    ASSERT_EQ(cm_command_do_f(60, 0, t, 1), 1);
    const std::vector<int32_t> stages = windows_of(doc, DW_KIND_STAGE);
    ASSERT_EQ(stages.size(), 1u);
    const int32_t stage = stages[0];
    // With kind -1 and the last argument 1 the search gives the dance's front window, whatever its
    // kind.
    EXPECT_EQ(vw_view_window_find_f(doc, -1, VW_FIND_FROM_START, 1), stage) << "the new window is in front";
    DS_DANCE_SELECTION_TYPE_STRUCT** copied = dn_dance_window_selection_get(stage);
    ASSERT_EQ(dn_dance_selection_count_get_f(copied), 1);
    int32_t start = 0, end = 0;
    // Dancer 1 and its range must have come over from the timeline, the window the command was
    // called from.
    ASSERT_TRUE(dn_dance_selection_get_f(copied, 1, &start, &end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 6);
    // The two share the background area: the timeline along the bottom, the stage above.
    gm_2d_rect_type a{}, b{};
    vw_view_window_screen_rect_get(stage, &a);
    vw_view_window_screen_rect_get(t, &b);
    EXPECT_LE(a.bottom, b.top);
    EXPECT_EQ(a.left, b.left);

    // 60 again brings that stage forward; 29 opens another one each time.
    vw_view_window_select(t);
    ASSERT_EQ(cm_command_do_f(60, 0, t, 1), 1);
    EXPECT_EQ(windows_of(doc, DW_KIND_STAGE).size(), 1u);
    EXPECT_EQ(vw_view_window_find_f(doc, -1, VW_FIND_FROM_START, 1), stage);
    // Commands 29 and 30 are given the document here, where 60 and 61 are given the window they
    // were asked from.
    ASSERT_EQ(dn_command_function_dance_window_new(29, 0, doc, 1), 1);
    EXPECT_EQ(windows_of(doc, DW_KIND_STAGE).size(), 2u);
    ASSERT_EQ(dn_command_function_dance_window_new(30, 0, doc, 1), 1);
    // The timeline the test opened at the start and the one just made.
    EXPECT_EQ(windows_of(doc, DW_KIND_TIMELINE).size(), 2u);
}

TEST_F(TimelineCommands, ANewTimelineTakesTheFrontWindowsFrameWhenNothingIsSelected)
{
    const int32_t doc = keyed_dance();
    const int32_t stage = stage_window(doc);
    ASSERT_NE(stage, -1);
    // The empty list leaves the stage with no selected dancer, so the new timeline has no range to
    // go by and must take over the current frame 7 instead.
    select(stage, {}, 0, 0);
    dw_dance_window_current_frame_set(stage, 7);
    ASSERT_EQ(cm_command_do_f(61, 0, stage, 1), 1);
    const std::vector<int32_t> timelines = windows_of(doc, DW_KIND_TIMELINE);
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(timelines[0]), 7);
    EXPECT_EQ(dn_dance_selection_count_get_f(dn_dance_window_selection_get(timelines[0])), 0);

    // Not a dance: disabled, and nothing opens; any other mode answers 255.
    const int32_t other = dc_document_allocate_f(DC_DOCUMENT_KIND_STANCE_PALETTE);
    // A document of another kind with no window. Besides the 0 that both modes answer, the search
    // below checks that no window of any kind was opened for it.
    ASSERT_GE(other, 0);
    EXPECT_EQ(dn_command_function_dance_window_new(29, 0, other, 0), 0);
    EXPECT_EQ(dn_command_function_dance_window_new(29, 0, other, 1), 0);
    EXPECT_EQ(windows_of(other, -1).size(), 0u);
    EXPECT_EQ(dn_command_function_dance_window_new(60, 0, stage, 2), 255);
}

} // namespace

// ---------------------------------------------------------------------------------
// Key-frame thinning (command 173)

TEST_F(EditCommands, ThinningAsksForTheStepAndOneUndoBringsTheKeysBack)
{
    // Thinning is not among the commands the fixture installs, so the test adds it itself.
    kft_keyframe_thin_commands_install();
    const int32_t doc = keyed_dance();
    const int32_t w = stage_window(doc);
    ASSERT_NE(w, -1);
    EXPECT_EQ(kft_command_function_keyframe_thin_f(173, 0, w, 0), 1) << "always available";
    EXPECT_EQ(kft_command_function_keyframe_thin_f(173, 0, w, 2), 255);
    select(w, {0}, 0, 8);
    const std::string before = image(doc);

    // Cancel: nothing changes and no undo step is added.
    post_key(27, pl::key_escape);
    // The Escape queued before the call closes the step dialog, and the cancelled command answers
    // 0.
    EXPECT_EQ(kft_command_function_keyframe_thin_f(173, 0, w, 1), 0);
    EXPECT_EQ(image(doc), before);
    EXPECT_EQ(dc_document_undo_state_get_f(doc), DC_UNDO_STATE_NONE);

    // Step 4 typed over the proposed 1: over 0..8 the key at 4 stays, the key at 8 lies
    // outside the range, and the other dancer is not selected.
    post_key('4', 0);
    post_key(13, pl::key_return);
    // The command answers 1 although no key had to go: accepting the dialog counts as a run even
    // when the keys stay the same.
    ASSERT_EQ(kft_command_function_keyframe_thin_f(173, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before) << "keys 0, 4 and 8 all lie on the step";
    select(w, {0}, 0, 8);
    // With step 3 over frames 0 to 7 the key at 0 lies on the step and stays, and the key at 4
    // does not and goes. Frame 8 is off the step as well but survives because the range ends
    // before it.
    post_key('3', 0);
    post_key(13, pl::key_return);
    ASSERT_EQ(kft_command_function_keyframe_thin_f(173, 0, w, 1), 1);
    EXPECT_EQ(dn_test::live_ids(dancer(doc, 0), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 8}));
    EXPECT_EQ(dn_test::live_ids(dancer(doc, 1), DT_DATA_KIND_KEY_TURNS), (std::vector<int32_t>{0, 4, 8}));
    EXPECT_EQ(dc_document_command_get_f(doc), 173);
    ASSERT_EQ(dn_command_function_dance_undo(12, 0, w, 1), 1);
    EXPECT_EQ(image(doc), before);
    EXPECT_FALSE(em_error_occurred_f());
}

// Works on the dialog object directly, without the command: a value that fails validation must not
// be stored either, and the step must keep the value the dialog was opened with.
TEST_F(EditCommands, TheThinningDialogRefusesAStepBelowOne)
{
    auto* dialog = new tkd_thin_keyframes_dialog_class;
    ASSERT_NE(dialog->thin_keyframes_dialog_init_e(1), -1);
    int32_t shown = 0;
    EXPECT_TRUE(dialog->item_long_get_f(TKD_ITEM_STEP, &shown));
    EXPECT_EQ(shown, 1);
    // 0 is refused with the too-small alert (Return closes it), 7 is taken.
    dialog->item_long_set_e(TKD_ITEM_STEP, 0);
    // Queued before the validation, because the alert opens inside that call and waits there for a
    // key.
    post_key(13, pl::key_return);
    EXPECT_FALSE(dialog->item_values_validate_f());
    EXPECT_EQ(dm_alert_last_id_get_f(), DM_ALERT_TOO_SMALL);
    EXPECT_FALSE(dialog->item_values_store_f());
    // Still 1 from the start: the 0 in the item never reached the stored step.
    EXPECT_EQ(dialog->step_get_f(), 1);
    dialog->item_long_set_e(TKD_ITEM_STEP, 7);
    EXPECT_TRUE(dialog->item_values_validate_f());
    EXPECT_TRUE(dialog->item_values_store_f());
    EXPECT_EQ(dialog->step_get_f(), 7);
    dialog->dispose();
}
