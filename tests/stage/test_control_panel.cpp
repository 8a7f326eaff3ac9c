// The control panel over stage windows: the tempo scale, what it shows with and without
// a target, which window it follows, the frame number field (typed entries, relative
// ones waiting for Return, a refresh never overwriting what is typed), the sliders, and
// the playback's frame feedback.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>
#include <limits>
#include <string>

#include "cm_command_mgr.h"
#include "cpw_control_panel_window.h"
#include "ctv_control_view.h"
#include "dnc_dance_commands.h"
#include "ct_command_tables.h"
#include "dn_dance.h"
#include "mn_menus.h"
#include "pl_graphics.h"
#include "vi_view_item.h"
#include "vio_view_item_old.h"
#include "vwo_view_window_old.h"
#include "slv_slider_view.h"
#include "smc_small_controls.h"
#include "sg_stage_window.h"
#include "stage_fixture.h"
#include "sv_stage_view.h"
#include "dw_dance_window_listeners.h"
#include "tev_text_edit_view.h"
#include "tv_test_support.h"

namespace {

// Each test starts with the stage modules, the preferences, the dance window commands and the
// panel class installed, but with no window open. It then opens a stage window and the panel
// itself, in the order it wants to check: the panel takes its target from the playing window or
// the front one, and its field, sliders and buttons are read directly from the panel object.
class ControlPanel : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        mni_menus_initialize();
        prefs_ = preferences_create();
        // A fatal failure here ends SetUp, and the test body does not run, so the bodies use
        // prefs_ without a check.
        ASSERT_NE(prefs_, nullptr);
        dw_dance_window_commands_install();
        cp_control_panel_install();
    }
    void TearDown() override
    {
        ct_command_tables_reset();
        vw_class_function_new_set(CP_WINDOW_KIND, nullptr);
        StageTest::TearDown();
    }

    // Opens the panel without a document and with an empty rectangle, so it places itself. The
    // checks here do not stop the test, so a caller has to test the pointer before using it.
    cpw_control_panel_window_class* panel_open()
    {
        gm_2d_rect_type rect{};
        const int32_t w = vw_view_window_create_f(CP_WINDOW_KIND, -1, &rect, 0, "Control Panel");
        EXPECT_NE(w, -1);
        auto* p = dynamic_cast<cpw_control_panel_window_class*>(vw_view_window_obj_get_f(w));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // A dance of that many frames with a stage window in front.
    int32_t dance_with_stage(int32_t frames, int32_t* window)
    {
        // dance() puts the dancer's keys at frames 0 and 8 and derives the length from them; the
        // next call then replaces that length, so a 100-frame dance still has its last key at 8.
        const int32_t doc = dance(1);
        dn_dance_number_of_frames_set(doc, frames);
        *window = stage_window(doc);
        vw_view_window_select(*window);
        return doc;
    }
    // Static, so that the local sink of the playback test can call it without the fixture object.
    static std::string field_text(cpw_control_panel_window_class* p)
    {
        char text[64] = {};
        p->frame_field_->string_get(text, sizeof text);
        return text;
    }
    static void type(cpw_control_panel_window_class* p, const char* keys)
    {
        for (const char* c = keys; *c; ++c) p->key(uint8_t(*c), 0, 0, 0);
    }

    // Points into the preferences document's own block, so a write here changes what the program
    // reads. It is taken from the handle once and holds only while that block stays in place.
    PF_PREFERENCES_TYPE* prefs_ = nullptr;
};

TEST_F(ControlPanel, TheTempoScaleRunsLogarithmicallyFromATenthToTenfold)
{
    // Slider to tempo: 10^(v / 99 x 2 - 1), the middle exactly 1.
    struct { int32_t value; double tempo; } to_tempo[] = {{49, 1.0}, {99, 10.0}, {0, 0.1}, {66, 2.15443}};
    // 66 is two thirds of the scale: 10^(66 / 99 x 2 - 1) = 10^(1/3) = 2.15443. The tolerance is
    // relative, because the values span a factor of 100.
    for (const auto& c : to_tempo)
        EXPECT_NEAR(cp_control_panel_slider_to_tempo_f(c.value, 99), c.tempo, c.tempo * 1e-4) << c.value;
    // By the formula alone 49 gives 10^(-1/99), about 0.977, so the middle needs a case of its own
    // and is compared exactly.
    EXPECT_EQ(cp_control_panel_slider_to_tempo_f(49, 99), 1.0f);

    // Tempo to slider: floor((log10 t + 1) / 2 x 99); what lies off the scale (a stored
    // tempo of 0 among it) shows at the nearer end instead of going through log10.
    struct { float tempo; int32_t value; } to_slider[] = {
        {1.0f, 49}, {10.0f, 99}, {0.1f, 0}, {3.1622777f, 74}, {0.31622777f, 24},
        {0.0f, 0}, {-2.0f, 0}, {0.01f, 0}, {250.0f, 99}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 99},
    };
    // 3.1622777 has the logarithm 0.5: 1.5 / 2 x 99 = 74.25, shown at 74; 0.31622777 gives 24.75
    // and so 24. NaN fails every ordered comparison, so a plain pair of limit checks would let it
    // through to the conversion.
    for (const auto& c : to_slider) EXPECT_EQ(cp_control_panel_tempo_to_slider_f(c.tempo), c.value) << c.tempo;
}

TEST_F(ControlPanel, WithoutATargetTheFieldHidesAndBothSlidersRestAtZero)
{
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cpw_control_panel_target_window_get_f(), -1);
    EXPECT_EQ(cp_control_panel_slider_max_get_f(), 0);
    EXPECT_FALSE(vi_view_item_visable_get_f(p->frame_field_));
    for (slv_slider_view_class* slider : {p->frame_slider_, p->tempo_slider_}) {
        EXPECT_EQ(slider->value_get_f(), 0);
        EXPECT_EQ(slider->max_get_f(), 0);
        EXPECT_FALSE(slider->enable_get_f());
    }
    // No stored placement: the bottom right of the main screen, 15 pixels in.
    gm_2d_rect_type screen{}, main{};
    p->screen_rect_get(&screen);
    gm_screen_rect_get(&main);
    // Measured from the far edges: the panel's left lies 235 pixels from the screen's right edge,
    // and its top 96 above the bottom.
    EXPECT_EQ(main.right - screen.left, 220 + 15);
    EXPECT_EQ(main.bottom - screen.top, 81 + 15);

    // A dance opens: the panel shows it; the dance closes: back to nothing.
    int32_t stage = -1;
    dance_with_stage(100, &stage);
    cp_control_panel_update();
    EXPECT_TRUE(vi_view_item_visable_get_f(p->frame_field_));
    vw_view_window_dispose(stage);
    cp_control_panel_update();
    EXPECT_FALSE(vi_view_item_visable_get_f(p->frame_field_));
    EXPECT_FALSE(p->frame_slider_->enable_get_f());
}

TEST_F(ControlPanel, AHundredFrameDanceGivesSliderZeroToNinetyNineAndFieldOneToAHundred)
{
    int32_t stage = -1;
    const int32_t doc = dance_with_stage(100, &stage);
    dn_dance_tempo_set(doc, 10.0f);
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cpw_control_panel_target_window_get_f(), stage);
    EXPECT_EQ(cp_control_panel_slider_max_get_f(), 99);
    EXPECT_EQ(p->frame_slider_->max_get_f(), 99);
    EXPECT_EQ(p->frame_slider_->value_get_f(), 0);
    EXPECT_TRUE(p->frame_slider_->enable_get_f());
    // The field counts frames from 1 and the slider from 0, so the two always differ by one for
    // the same frame.
    EXPECT_EQ(field_text(p), "1");
    EXPECT_EQ(p->tempo_slider_->max_get_f(), 99);
    EXPECT_EQ(p->tempo_slider_->value_get_f(), 99);

    // The last frame: "100" in the field.
    dw_dance_window_current_frame_set_all(stage, 99);
    // No update is asked for: changing the frame reaches the open panel by itself.
    EXPECT_EQ(field_text(p), "100");
    EXPECT_EQ(p->frame_slider_->value_get_f(), 99);

    // A square thumb of the item's height along the item: a 200 by 20 control running
    // to 100 has its thumb's left at 10 + 180 x value / 100.
    auto* control = new ctv_control_view;
    ASSERT_FALSE(control->control_view_init_e(p, 50, 100, 10, 120, 210, "", 0));
    struct { int32_t value; gm_2d_rect_type rect; } thumbs[] = {{0, {100, 10, 120, 30}}, {50, {100, 100, 120, 120}},
                                                               {100, {100, 190, 120, 210}}};
    gm_2d_rect_type r{};
    // No maximum has been set yet, so there is no range to place a thumb in and the call answers
    // false.
    EXPECT_FALSE(cp_control_panel_slider_thumb_rect_value_get(control, &r, 0));
    control->max_set(100);
    // The square thumb takes 20 of the 200 pixels, which leaves 180 to travel: value 50 puts its
    // left at 10 + 90 = 100, and value 100 at 190, where its right meets the control's edge at
    // 210.
    for (const auto& t : thumbs) {
        ASSERT_TRUE(cp_control_panel_slider_thumb_rect_value_get(control, &r, t.value));
        EXPECT_EQ(r.top, t.rect.top);
        EXPECT_EQ(r.left, t.rect.left) << t.value;
        EXPECT_EQ(r.bottom, t.rect.bottom);
        EXPECT_EQ(r.right, t.rect.right) << t.value;
    }

    // A stored tempo of 0 shows at the slow end.
    dn_dance_tempo_set(doc, 0.0f);
    cp_control_panel_update();
    EXPECT_EQ(p->tempo_slider_->value_get_f(), 0);
}

TEST_F(ControlPanel, TheSlidersSetTheTempoAndTheFrameOfEveryWindowOfTheDance)
{
    int32_t stage = -1;
    const int32_t doc = dance_with_stage(100, &stage);
    const int32_t second = stage_window(doc);
    // The first window is put in front as the target; the second must still follow, since both
    // show one dance.
    vw_view_window_select(stage);
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    struct { int32_t value; float tempo; } tempos[] = {{49, 1.0f}, {99, 10.0f}, {0, 0.1f}};
    for (const auto& c : tempos) {
        p->tempo_slider_->value_set(c.value);
        // Setting the value only places the slider. The message is what tells the panel that the
        // slider was moved, so the test sends both.
        p->childs_message_f(p->tempo_slider_, 0, c.value);
        EXPECT_NEAR(dn_dance_tempo_get_f(doc), c.tempo, c.tempo * 1e-5) << c.value;
    }
    p->frame_slider_->value_set(42);
    p->childs_message_f(p->frame_slider_, 0, 42);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), 42);
    EXPECT_EQ(dw_dance_window_current_frame_get_f(second), 42);
    EXPECT_EQ(field_text(p), "43");
}

TEST_F(ControlPanel, ARelativeEntryWaitsForReturnAndARefreshLeavesTypingAlone)
{
    int32_t stage = -1;
    dance_with_stage(100, &stage);
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    dw_dance_window_current_frame_set_all(stage, 10);
    ASSERT_EQ(field_text(p), "11");

    // before_end is the frame after the typing alone, after_end the frame after the ending key.
    // Typed numbers count from 1, so "31" is frame 30; a time counts from the start, so one second
    // at 180 frames a minute is 3 frames on, frame 3.
    struct Case { const char* what; const char* typed; char end; int32_t before_end; int32_t after_end; } cases[] = {
        {"+5 with Return", "+5", 13, 10, 15},
        {"-3 with Enter", "-3", 3, 10, 7},
        {"an absolute frame moves at once", "31", 13, 30, 30},
        {"a time (a second at 180 frames a minute) moves at once", "0:01", 13, 3, 3},
        {"text that names no frame", "x", 13, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dw_dance_window_current_frame_set_all(stage, 10);
        // The focus is what marks the field as being typed in; while it is held, a refresh must
        // leave the text alone.
        ASSERT_TRUE(p->frame_field_->keyboard_focus_set_f());
        // Emptied first, or the keys would join the "11" already shown.
        p->frame_field_->string_set_e(const_cast<char*>(""));
        type(p, c.typed);
        EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), c.before_end);
        // Whatever refreshes the panel meanwhile, the typed text stays.
        cp_control_panel_update();
        EXPECT_EQ(field_text(p), c.typed);
        p->key(uint8_t(c.end), 0, 0, 0);
        EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), c.after_end);
        p->frame_field_->keyboard_focus_clear_f(1);
    }
    // Without the focus a refresh shows the frame again.
    cp_control_panel_update();
    // The last case named no frame, so the dance is still at 10 and the left-over "x" gives way to
    // "11".
    EXPECT_EQ(field_text(p), "11");
}

TEST_F(ControlPanel, FrameKeysInTheFieldRunTheFrameCommandsInsteadOfTyping)
{
    int32_t stage = -1;
    dance_with_stage(100, &stage);
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    dw_dance_window_current_frame_set_all(stage, 10);
    ASSERT_TRUE(p->frame_field_->keyboard_focus_set_f());
    // The dancer's keys are at frames 0 and 8: the last frame command goes to 8.
    struct { char key; int32_t frame; } keys[] = {{'>', 11}, {'=', 12}, {'<', 11}, {'[', 0}, {'}', 8}, {'{', 0}, {']', 8}};
    // Each key starts from the frame the one before it reached: 10 to 11 and 12, back to 11, then
    // to one end and the other. Both forward keys and both keys for each end are covered.
    for (const auto& k : keys) {
        EXPECT_EQ(p->key(uint8_t(k.key), 0, 0, 0), 1) << k.key;
        EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), k.frame) << k.key;
        EXPECT_EQ(field_text(p).find(k.key), std::string::npos) << k.key;
    }
}

TEST_F(ControlPanel, ThePlayingWindowIsTheTargetBeforeTheFrontWindow)
{
    int32_t first = -1, second = -1;
    const int32_t a = dance_with_stage(100, &first);
    // The 50-frame window is opened and selected last, so it is in front while the other one
    // plays; the slider maxima 49 and 99 tell the two apart.
    dance_with_stage(50, &second);
    ASSERT_EQ(cpw_control_panel_target_window_get_f(), second);
    EXPECT_EQ(cp_control_panel_slider_max_get_f(), 49);
    ASSERT_TRUE(dw_dance_window_animate_start_f(first, 0, nullptr, false));
    ASSERT_EQ(dn_dance_animate_view_window_find_f(-1), first);
    EXPECT_EQ(cpw_control_panel_target_window_get_f(), first);
    EXPECT_EQ(cp_control_panel_slider_max_get_f(), 99);
    dw_dance_window_animate_stop(first);
    EXPECT_EQ(cpw_control_panel_target_window_get_f(), second);
    (void)a;
}

TEST_F(ControlPanel, PlaybackFeedbackMovesOnlyTheFieldAndTheFrameSlider)
{
    int32_t stage = -1;
    dance_with_stage(100, &stage);
    // Without a panel the playback hears that there is none.
    EXPECT_FALSE(dw_dance_listeners_playback_frame_shown(5));
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(dw_dance_listeners_playback_frame_shown(41));
    EXPECT_EQ(field_text(p), "42");
    EXPECT_EQ(p->frame_slider_->value_get_f(), 41);
    // The dance windows keep their own frame.
    EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), 0);
    EXPECT_TRUE(cpw_control_panel_frame_number_change(vw_id_get_f(p), 7));
    EXPECT_EQ(field_text(p), "8");
    EXPECT_FALSE(cpw_control_panel_frame_number_change(stage, 7));
}

TEST_F(ControlPanel, PlayPressedInThePanelPlaysTheDanceAndTheFieldFollowsIt)
{
    dnc_dance_commands_install();
    // With both options off the playback ends by itself and returns to the start, which the last
    // checks rely on.
    prefs_->stop_at_last_frame = 0;
    prefs_->continuous_play = 0;
    const int32_t doc = dance(1, 40);
    dn_dance_frame_rate_set(doc, 3600);  // one frame a tick
    const int32_t stage = stage_window(doc);
    vw_view_window_select(stage);
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(field_text(p), "1");

    // Every frame the playback sends to the panel, with what the field shows after it:
    // the stage view's own sink, watched.
    struct watching_sink : sv_stage_playback_sink_class {
        using sv_stage_playback_sink_class::sv_stage_playback_sink_class;
        // The original handling runs first, because the field is read for the frame it has just
        // been given; its answer is passed on so the playback behaves as it would without the
        // watcher.
        bool frame_shown(int32_t frame) override
        {
            const bool answer = sv_stage_playback_sink_class::frame_shown(frame);
            shown.emplace_back(frame, field_text(panel));
            return answer;
        }
        cpw_control_panel_window_class* panel = nullptr;
        std::vector<std::pair<int32_t, std::string>> shown;
    };

    // What the play button tells its window when it is released over it.
    p->childs_message_f(p->play_button_, 0, 0);
    ASSERT_TRUE(sg_stage_animated_f(stage));
    svc_stage_view_class* view = sg_stage_view_get_f(stage);
    ASSERT_NE(view, nullptr);
    watching_sink watcher(view);
    watcher.panel = p;
    // The sink is replaced once the playback has begun, so frames shown before this are not
    // recorded. The playback keeps a plain pointer, so watcher has to stay alive for as long as it
    // plays.
    da_animate_data_get(view->animate_data_get_f())->sink = &watcher;
    const auto& shown = watcher.shown;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (sg_stage_animated_f(stage) && std::chrono::steady_clock::now() < until) {
        // The playback advances in the idle call. At 3600 frames a minute a frame lasts 1/60 s, so
        // the 2 ms pause keeps the loop from running hot and still gives several calls per frame.
        vw_view_window_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(sg_stage_animated_f(stage));
    // The field followed the playback forward through several frames, each shown as
    // its number from 1.
    ASSERT_GE(shown.size(), 3u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].second, std::to_string(shown[i].first + 1));
        // Slow idling may skip frames but may not repeat one or go back, hence strictly greater
        // rather than exactly one more.
        if (i > 0) EXPECT_GT(shown[i].first, shown[i - 1].first);
    }
    EXPECT_GT(shown.back().first, 20);
    // ...and when it ended the windows went back to the start, and the panel with them.
    EXPECT_EQ(dw_dance_window_current_frame_get_f(stage), 0);
    EXPECT_EQ(field_text(p), "1");
    EXPECT_EQ(p->frame_slider_->value_get_f(), 0);
}

TEST_F(ControlPanel, TheContinuousPlayButtonFollowsThePreference)
{
    prefs_->continuous_play = 1;
    cpw_control_panel_window_class* p = panel_open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->continuous_button_->value_get_f(), 1);
    prefs_->continuous_play = 0;
    cp_control_panel_continuous_play_draw();
    EXPECT_EQ(p->continuous_button_->value_get_f(), 0);
    // The buttons carry the frame and playback commands.
    struct { icb_icon_button_class* button; int16_t command; uint8_t repeat; } buttons[] = {
        {p->first_button_, 22, 0}, {p->previous_button_, 24, 1}, {p->stop_button_, 21, 0},
        {p->next_button_, 23, 1},  {p->play_button_, 20, 0},     {p->last_button_, 53, 0},
        {p->continuous_button_, 25, 0},
    };
    for (const auto& b : buttons) {
        ASSERT_NE(b.button, nullptr);
        EXPECT_EQ(b.button->command_number_get_f(), b.command);
        EXPECT_EQ(b.button->repeat_get_f(), b.repeat) << b.command;
    }
}

} // namespace

namespace {

// Looks for op as a part of a recorded operation's name, so one word covers each variant of that
// operation. An empty log answers false.
bool drew(const std::vector<pl::DrawRecord>& log, const std::string& op)
{
    for (const pl::DrawRecord& d : log)
        if (d.op.find(op) != std::string::npos) return true;
    return false;
}

TEST_F(ControlPanel, TheOlderContinuousPlayItemShowsThePreferenceAndRunsItsCommand)
{
    dnc_dance_commands_install();
    int32_t w = -1;
    dance_with_stage(10, &w);
    vio_view_item_old_class* item =
        view_item_create_f(vw_view_window_obj_get_f(w), 90, CN_ITEM_KIND, 10, 10, 40, 40, 0, "");
    ASSERT_NE(item, nullptr);
    for (uint8_t on : {uint8_t(0), uint8_t(1)}) {
        prefs_->continuous_play = on;
        // The item is made the current view for the draw and popped after it; the two calls have
        // to stay paired. The log starts after the push, so it holds the item's drawing only.
        item->current_view_push_set();
        pl::draw_log_start();
        item->draw();
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        ve_view_class::current_view_pop();
        EXPECT_TRUE(drew(log, "frame")) << int(on);
        // The frame is drawn in both states; the inversion is what shows the option as on.
        EXPECT_EQ(drew(log, "invert"), on != 0) << int(on);
    }
    prefs_->continuous_play = 0;
    // Its command is the continuous-play toggle (25).
    vi_view_item_command_set(item, 25);
    cm_commands_enable_handle_do();
    vi_item_function_type click = vi_item_function_get_f(CN_ITEM_KIND, VI_MESSAGE_CLICK);
    ASSERT_NE(click, nullptr);
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.mouse.point = {20, 20};
    click(item, &block);
    EXPECT_EQ(prefs_->continuous_play, 1) << "the click ran the toggle";
}

TEST_F(ControlPanel, TheOlderTempoItemSetsTheFrontDancesTempoWhereItIsClicked)
{
    int32_t w = -1;
    const int32_t doc = dance_with_stage(10, &w);
    // 242 wide and 20 high: a thumb of 15 each side, a track of 180 pixels.
    vio_view_item_old_class* item =
        view_item_create_f(vw_view_window_obj_get_f(w), 91, TP_ITEM_KIND, 0, 0, 20, 242, 0, "");
    ASSERT_NE(item, nullptr);
    gm_2d_rect_type b{};
    item->bounds_get(&b);
    // The track starts 31 pixels in (31 + 180 + 31 = 242). A click at 121 is (121 - 31) / 180 =
    // 1/2 of it, tempo 10^0 = 1; at 91 it is 1/3, tempo 10^(-1/3) = 0.46415888. The item's edges
    // lie outside the track and give its ends.
    struct Case {
        int16_t x;
        double tempo;
    } cases[] = {{int16_t(b.left + 121), 1.0}, {b.left, 0.1}, {b.right, 10.0}, {int16_t(b.left + 31 + 60), 0.46415888}};
    for (const Case& c : cases) {
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.mouse.point = {10, c.x};
        vi_item_function_type click = vi_item_function_get_f(TP_ITEM_KIND, VI_MESSAGE_CLICK);
        ASSERT_NE(click, nullptr);
        item->current_view_push_set();
        click(item, &block);
        ve_view_class::current_view_pop();
        EXPECT_NEAR(dn_dance_tempo_get_f(doc), c.tempo, c.tempo * 1e-4) << c.x;
    }
    // Drawn, it shows the thumb of that tempo.
    item->current_view_push_set();
    pl::draw_log_start();
    item->draw();
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    ve_view_class::current_view_pop();
    EXPECT_TRUE(drew(log, "poly")) << "the thumb";
}

} // namespace
