// The walk dialog on a dancer of the reference figure: OK keeps the walk and stands the
// selection after it, one undo takes the walk away, Cancel after a preview puts the
// dancer back as it was, a walk that cannot be made keeps the dialog open, a value
// changed in a panel refreshes the panels below it, and choosing another parameter in a
// panel reorders them all. Then the walk command in a stage window: the slow-rate
// question, and Shift with Insert.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "app_animation_preview_panel.h"
#include "smc_small_controls.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dnd_dance_document.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "fp_file_path.h"
#include "gtd_gaitor_dialog.h"
#include "gtc_gaitor.h"
#include "hms_human_skeleton.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "rb_rotate_bar.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "rnv_render_view.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "sdc_skeleton_document.h"
#include "skd_skeleton_draw.h"
#include "stage_fixture.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "tv_test_support.h"
#include "walk_test_figure.h"

namespace {

class WalkDialog : public StageTest {
protected:
    void SetUp() override
    {
        // The skeleton drawer keeps its scratch points between drawings: a handle left from
        // an earlier test's memory would fail this test's first larger drawing (a walk
        // played in the preview) with its error pending.
        skd_test_reset();
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        root_ = tv_test_temp_dir();
        walk_reference_figure_use(root_);
        ASSERT_NE(hms_human_skeleton_get_f(), nullptr);
        document = dn_test::dance_document_new(0);
        dn_dance_frame_rate_set(document, 1800);
        dancer = dn_dancer_add_from_skeleton_file_f(document, nullptr);
        ASSERT_NE(dancer, nullptr);
        selection = dn_dance_selection_create_f();
        ASSERT_FALSE(dn_dance_selection_insert_e(selection, dr_dancer_id_get_f(dancer), 100, 160));
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (walk) walk->dispose();
        gth_hooks_reset();
        ct_command_tables_reset();
        if (selection) dn_dance_selection_dispose(selection);
        rvw_view_hooks = {};
        walk_reference_figure_done();
        StageTest::TearDown();
    }

    template <class Dialog = gtd_gaitor_dialog_class>
    Dialog* open()
    {
        walk = new gdc_gaitor_dancer_class;
        EXPECT_EQ(walk->gaitor_dancer_setup_f(dancer, 100, 160, dc_document_command_stamp_next_get_f(document), 30,
                                              GDC_FIT_TIME),
                  0);
        auto* dialog = new Dialog;
        EXPECT_NE(dialog->gaitor_dialog_init_e(document, walk, selection, "Walk"), -1);
        EXPECT_FALSE(em_error_occurred_f());
        return dialog;
    }
    // A real press and release over the middle of an item, or at `across` (0 to 1) of
    // its width, queued by the window layer for the program's loop.
    static void click(gtd_gaitor_dialog_class* dialog, ve_view_class* item, float across = 0.5f)
    {
        ASSERT_NE(item, nullptr);
        gm_2d_rect_type r;
        item->bounds_get(&r);
        const int16_t h = int16_t(r.left + across * float(r.right - r.left - 1));
        pl::test_click(dialog->window_id_get_f(), pl::Point{int16_t((r.top + r.bottom) / 2), h});
        pl::pump();  // into the layer's queue, ahead of keys posted after it
    }
    static std::string text_of(gpp_gaitor_param_pnl_class* panel, int16_t item)
    {
        char text[256] = "";
        panel->item_string_get(item, text, int16_t(sizeof text));
        return text;
    }
    std::vector<int32_t> body_keys()
    {
        std::vector<int32_t> keys;
        for (int32_t f = 0; f < 400; ++f)
            if (drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) keys.push_back(f);
        return keys;
    }

    std::string root_;
    int32_t document = -1;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = nullptr;
    gdc_gaitor_dancer_class* walk = nullptr;
};

// The dialog as the program runs it, noting after each OK whether it is still shown.
class OkWatchingDialog : public gtd_gaitor_dialog_class {
public:
    std::vector<bool> shown_after_ok;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        const int32_t reply = gtd_gaitor_dialog_class::childs_message_f(child, message, argument);
        if (child && child->id_get_f() == GTD_ITEM_OK) shown_after_ok.push_back(visable_get_f() != 0);
        return reply;
    }
};

} // namespace

TEST_F(WalkDialog, SixPanelsInPriorityOrderAndNothingGeneratedOnOpening)
{
    gtd_gaitor_dialog_class* dialog = open();
    const std::vector<int32_t> before = body_keys();
    int32_t ids[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(ids, 6);
    for (int32_t k = 0; k < 6; ++k) {
        gpp_gaitor_param_pnl_class* panel = dialog->panel_get_f(k);
        ASSERT_NE(panel, nullptr) << k;
        EXPECT_EQ(panel->current_parameter_get_f()->id_get_f(), ids[k]) << k;
    }
    EXPECT_EQ(ids[0], PRC_TIME);
    EXPECT_FALSE(dialog->generated_get_f());
    EXPECT_EQ(body_keys(), before);
    dialog->dispose();
}

TEST_F(WalkDialog, OkKeepsTheWalkStandsTheSelectionAfterItAndOneUndoRemovesIt)
{
    gtd_gaitor_dialog_class* dialog = open();
    dialog->show();
    pump_updates();
    click(dialog, dialog->child_find_f(GTD_ITEM_OK));
    ASSERT_EQ(dialog->modal_handle_f(), GTD_ITEM_OK);
    const int32_t frames = walk->walk_frame_count_get_f();
    EXPECT_GT(frames, 30);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end));
    EXPECT_EQ(start, 100 + frames);
    EXPECT_EQ(end, 100 + frames);
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, 100, DT_DATA_KIND_KEY_BODY_ANGLES));
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer, 100 + frames - 1, DT_DATA_KIND_KEY_BODY_ANGLES));
    dialog->dispose();

    ky_key_frame_undo(dancer, dc_document_command_stamp_next_get_f(document));
    for (int32_t f = 100; f < 100 + frames; ++f)
        EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_BODY_ANGLES)) << f;
}

TEST_F(WalkDialog, PreviewsAreUndoneByCancel)
{
    const std::vector<int32_t> before = body_keys();
    gtd_gaitor_dialog_class* dialog = open();
    ASSERT_TRUE(dialog->walk_preview());
    EXPECT_NE(body_keys(), before);
    // A change makes the walk stale; the next preview starts again from the saved dancer.
    dialog->childs_message_f(dialog->child_find_f(GTD_ITEM_START_STEP), 0, 0);
    EXPECT_TRUE(dialog->stale_get_f());
    ASSERT_TRUE(dialog->walk_preview());
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), GTD_ITEM_CANCEL);
    EXPECT_EQ(body_keys(), before);
    // The dancer keeps its figure.
    EXPECT_TRUE(ky_key_frame_skeleton_bound_f(dancer));
    dialog->dispose();
}

TEST_F(WalkDialog, ChoosingTheFifthParameterInTheSecondPanelReordersThePanels)
{
    gtd_gaitor_dialog_class* dialog = open();
    int32_t ids[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(ids, 6);
    gpp_gaitor_param_pnl_class* second = dialog->panel_get_f(1);
    ASSERT_NE(second, nullptr);
    dialog->childs_message_f(second, 1, ids[4]);
    int32_t now[6] = {};
    walk->walk_param_group_get_f()->parameter_positions_get(now, 6);
    const std::vector<int32_t> expected{ids[0], ids[4], ids[1], ids[2], ids[3], ids[5]};
    EXPECT_EQ(std::vector<int32_t>(now, now + 6), expected);
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(dialog->panel_get_f(k)->current_parameter_get_f()->id_get_f(), expected[size_t(k)]) << k;
    EXPECT_TRUE(dialog->stale_get_f());
    dialog->dispose();
}

// A walk that cannot be made (here the status window's Cancel on every try) keeps the
// dialog open on OK, however often it is pressed, and the dancer as it was.
TEST_F(WalkDialog, OkPressedTwiceAfterAFailedWalkKeepsTheDialogOpen)
{
    gth_hooks.status_progress_update = [](int32_t) {
        em_error_report_with_string("cancelled");
        return true;
    };
    const std::vector<int32_t> before = body_keys();
    auto* dialog = open<OkWatchingDialog>();
    dialog->show();
    pump_updates();
    click(dialog, dialog->child_find_f(GTD_ITEM_OK));
    click(dialog, dialog->child_find_f(GTD_ITEM_OK));
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), GTD_ITEM_CANCEL);
    EXPECT_EQ(dialog->shown_after_ok, (std::vector<bool>{true, true}));
    EXPECT_FALSE(dialog->generated_get_f());
    EXPECT_EQ(body_keys(), before);
    int32_t start = 0, end = 0;
    ASSERT_TRUE(dn_dance_selection_get_f(selection, dr_dancer_id_get_f(dancer), &start, &end));
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 160);
    dialog->dispose();
}

// Moving the first panel's slider changes the time; the panels below show what that
// leaves of their parameters (each shows what a fresh refresh would), and the first
// panel keeps its range labels.
TEST_F(WalkDialog, AValueChangedInTheFirstPanelRefreshesThePanelsBelowIt)
{
    gtd_gaitor_dialog_class* dialog = open();
    dialog->show();
    pump_updates();
    gpp_gaitor_param_pnl_class* first = dialog->panel_get_f(0);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->current_parameter_get_f()->id_get_f(), PRC_TIME);
    const float time_before = first->current_parameter_get_f()->valid_value_get_f();
    const std::string low = text_of(first, GPP_ITEM_MIN), high = text_of(first, GPP_ITEM_MAX);
    std::vector<std::string> shown_before;
    for (int32_t k = 1; k < 6; ++k) shown_before.push_back(text_of(dialog->panel_get_f(k), GPP_ITEM_VALUE));

    click(dialog, first->child_find_f(GPP_ITEM_SLIDER), 0.9f);
    pump_updates();
    EXPECT_GT(first->current_parameter_get_f()->valid_value_get_f(), time_before);
    EXPECT_TRUE(dialog->stale_get_f());
    int32_t changed = 0;
    for (int32_t k = 1; k < 6; ++k) {
        gpp_gaitor_param_pnl_class* panel = dialog->panel_get_f(k);
        const std::string shown = text_of(panel, GPP_ITEM_VALUE);
        changed += shown != shown_before[size_t(k - 1)] ? 1 : 0;
        panel->item_values_set_e();
        EXPECT_EQ(shown, text_of(panel, GPP_ITEM_VALUE)) << "panel " << k + 1 << " was not refreshed";
    }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(text_of(first, GPP_ITEM_MIN), low);
    EXPECT_EQ(text_of(first, GPP_ITEM_MAX), high);
    dialog->dispose();
}

namespace {

// The walk command in a stage window over the dance with the walking dancer.
class WalkCommand : public WalkDialog {
protected:
    void SetUp() override
    {
        WalkDialog::SetUp();
        if (HasFatalFailure()) return;
        dec_dance_edit_commands_install();
        gtd_walk_dialog_install();
        window = stage_window(document);
        ASSERT_NE(window, -1);
    }
    void TearDown() override
    {
        pl::test_move(pl::Point{300, 300}, 0, false);
        pl::pump();
        pl::flush_events(0xFFFF, 0);
        dm_alert_last_reset();
        WalkDialog::TearDown();
    }
    void select(int32_t start, int32_t end, int32_t in = -1)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        dn_dance_selection_insert_e(s, dr_dancer_id_get_f(dancer), start, end);
        dn_dance_window_selection_set(in == -1 ? window : in, s);
        dn_dance_selection_dispose(s);
    }
    std::vector<int32_t> turn_keys()
    {
        std::vector<int32_t> keys;
        for (int32_t f = 0; f < 200; ++f)
            if (drf_dancer_frame_is_key_f(dancer, f, DT_DATA_KIND_KEY_TURNS)) keys.push_back(f);
        return keys;
    }
    int32_t window = -1;
};

} // namespace

// At 180 frames a minute the walk first offers 30 frames a second; taking it stretches
// the keys by 10 (the end of each key's frame moves to ten times its place), and the new
// rate stays when the walk dialog is then cancelled.
TEST_F(WalkCommand, AtASlowRateUseThirtyFramesASecondScalesTheKeysAndStays)
{
    dn_dance_frame_rate_set(document, 180);
    for (int32_t f : {0, 3, 8}) drf_dancer_frame_turn_set(dancer, f, float(10 * f), 0);
    dn_dance_number_of_frames_update_f(document);
    select(3, 8);
    dm_alert_last_reset();
    post_key(13, pl::key_return);  // the alert's first button
    post_key(27, pl::key_escape);  // the walk dialog's Cancel
    cm_command_do_f(GTD_COMMAND_WALK, 0, window, 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), GTD_ALERT_FRAME_RATE);
    EXPECT_EQ(dn_dance_frame_rate_get_f(document), 1800);
    EXPECT_EQ(turn_keys(), (std::vector<int32_t>{0, 39, 89}));
    pl::Event left;
    EXPECT_FALSE(pl::event_available(pl::mask_key_down, &left)) << "the walk dialog did not take its Escape";
}

// Insert (a timeline's command) with Shift held runs the walk command (OK keeps the
// walk) instead of inserting.
TEST_F(WalkCommand, ShiftWithInsertWalksInsteadOfInserting)
{
    tv_time_view_types_register();
    tl_timeline_window_install();
    gm_2d_rect_type rect = {60, 40, 560, 840};
    const int32_t timeline = vw_view_window_create_f(DW_KIND_TIMELINE, document, &rect, 0, "Timeline");
    ASSERT_NE(timeline, -1);
    vw_view_window_show(timeline);
    const struct {
        bool shift;
        int16_t last_command;
        bool walked;
    } cases[] = {{false, 59, false}, {true, GTD_COMMAND_WALK, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift ? "Shift" : "no Shift");
        select(10, 40, timeline);
        pl::test_move(pl::Point{300, 300}, c.shift ? uint32_t(pl::test_mod_shift) : 0u, false);
        pl::pump();
        ASSERT_EQ((pl::key_modifiers() & pl::mod_shift) != 0, c.shift);
        if (c.walked) post_key(13, pl::key_return);  // the walk dialog's OK
        const std::vector<int32_t> before = body_keys();
        cm_command_do_f(59, 0, timeline, 1);
        EXPECT_EQ(dc_document_command_get_f(document), c.last_command);
        EXPECT_EQ(drf_dancer_frame_is_key_f(dancer, 10, DT_DATA_KIND_KEY_BODY_ANGLES), c.walked);
        if (!c.walked) {
            EXPECT_EQ(body_keys(), before);
        }
    }
}

// The preview plays as often as Play is pressed: after a play has ended, and again after
// a value changed, Play starts the walk from its first frames and plays it to its end.
// Each new walk shows the status window in front of the dialog, so the play button,
// hidden while the walk plays, was hidden when the dialog came back to the front.
TEST_F(WalkDialog, ThePreviewPlaysAgainAfterAPlayAndAfterAChange)
{
    ASSERT_NE(preferences_create(), nullptr);
    gtd_walk_dialog_install();
    pl::flush_events(0xFFFF, 0);
    gtd_gaitor_dialog_class* dialog = open();
    dialog->show();
    pump_updates();
    app_animation_preview_panel_class* preview = dialog->preview_get_f();
    ASSERT_NE(preview, nullptr);
    svc_stage_view_class* stage = preview->stage_view_get_f();
    ASSERT_NE(stage, nullptr);
    // Plays on the real clock, as the program does, until the stage view stops (at most
    // ten seconds). A key waiting in the queue makes playback hand back to the loop every
    // few frames, so the frames it passes through can be seen.
    auto play_to_end = [&](double* seconds) {
        std::vector<int32_t> frames;
        post_key('a', 0);
        const auto started = std::chrono::steady_clock::now();
        const auto until = started + std::chrono::seconds(10);
        while (stage->playing_f() && std::chrono::steady_clock::now() < until) {
            vw_view_window_idle();
            if (frames.empty() || frames.back() != stage->current_frame_get_f())
                frames.push_back(stage->current_frame_get_f());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        pl::flush_events(pl::mask_key_down, 0);
        pump_updates();
        return frames;
    };
    const struct {
        const char* what;
        bool change;
    } plays[] = {{"the first play", false}, {"a second play", false}, {"a play after a change", true}};
    for (const auto& p : plays) {
        SCOPED_TRACE(p.what);
        if (p.change) {
            click(dialog, dialog->panel_get_f(1)->child_find_f(GPP_ITEM_SLIDER), 0.2f);
            pump_updates();
            ASSERT_TRUE(dialog->stale_get_f());
        }
        click(dialog, preview->play_button_get_f());
        pump_updates(1);
        ASSERT_TRUE(stage->playing_f()) << "Play does not play";
        EXPECT_FALSE(dialog->stale_get_f());
        double seconds = 0;
        const std::vector<int32_t> frames = play_to_end(&seconds);
        EXPECT_FALSE(stage->playing_f());
        // From the walk's first frames on, forwards, for as long as the walk lasts at 30
        // frames a second (the frames are seen every sixth of a second or so, fewer on a
        // busy machine).
        const int32_t first = walk->selection_start_get_f();
        const int32_t count = walk->walk_frame_count_get_f();
        ASSERT_GT(frames.size(), 4u);
        EXPECT_LE(frames[0], first + count / 4);
        EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));
        EXPECT_GT(frames.back(), first + count / 2);
        EXPECT_GE(seconds, 0.8 * count / 30.0);
    }
    dialog->dispose();
}
