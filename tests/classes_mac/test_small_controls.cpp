// The slider, the small controls, the group box and the status window.
#include "toolbox_fixture.h"

#include "bdv_border_view.h"
#include "btn_button.h"
#include "cm_command_mgr.h"
#include "pl_clock.h"
#include "slv_slider_view.h"
#include "smc_small_controls.h"
#include "lib_host_functions.h"
#include "stw_status_window.h"

#include <Qt>

#include <algorithm>
#include <vector>

TEST_F(ToolboxTest, SliderDefinitionsFollowTicksAndPoints)
{
    struct Case {
        int16_t ticks;
        SLV_POINTS_TYPE points;
        int16_t definition;
    } cases[] = {{0, 0, 57}, {3, 3, 55}, {3, 2, 55}, {0, 1, 49}, {5, 1, 51}, {5, 0, 59}};
    for (const Case& c : cases) EXPECT_EQ(slv_slider_view_class::slider_definition_f(c.ticks, c.points), c.definition);

    RecordingWindow* window = open_window();
    slv_slider_view_class* plain = slv_slider_view_class::slider_view_create_f(window, 1, 20, 10, 40, 200, "");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pl::control_definition(plain->control_get_f()), 57);
    // The control's thumb stands above the item: a top of 20 becomes 16, one below 5 becomes 0.
    gm_2d_rect_type r;
    plain->bounds_get(&r);
    EXPECT_EQ(r.top, 16);
    slv_slider_view_class* high = slv_slider_view_class::slider_view_create_extended_f(window, 2, 3, 10, 30, 200, "", 3, 3);
    ASSERT_NE(high, nullptr);
    high->bounds_get(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(pl::control_definition(high->control_get_f()), 55);
    EXPECT_EQ(pl::control_ticks(high->control_get_f()), 3);
    EXPECT_EQ(pl::control_value(high->control_get_f()), 0);  // the tick count is not the value
}

TEST_F(ToolboxTest, ASliderClickOffTheControlSendsNothingAndOnTheTrackSendsItsValue)
{
    RecordingWindow* window = open_window();
    slv_slider_view_class* slider = slv_slider_view_class::slider_view_create_f(window, 5, 40, 20, 64, 220, "");
    ASSERT_NE(slider, nullptr);
    slider->range_change(0, 100);
    const int32_t w = window->window_id_get_f();
    pump_updates();
    pl::test_click(w, pl::Point{150, 150});  // below the slider
    pump_updates();
    EXPECT_TRUE(window->messages.empty());
    // A press on the track far right brings the thumb there; the value goes up.
    pl::test_click(w, pl::Point{50, 215});
    pump_updates();
    EXPECT_GT(slider->value_get_f(), 80);
    ASSERT_FALSE(window->messages.empty());
    EXPECT_EQ(window->messages.back(), std::make_pair(int32_t(5), slider->value_get_f()));
}

TEST_F(ToolboxTest, TheSelfDrawnSliderReadsItsThumbAlongTheTrack)
{
    en_appearance_version = 0;
    RecordingWindow* window = open_window();
    slv_slider_view_class* slider = slv_slider_view_class::slider_view_create_f(window, 1, 10, 10, 22, 122, "");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->control_get_f(), 0);
    slider->range_change(0, 100);
    // Limit 10..122, start 11, thumb 12: value 50 sits at 50 * (122 - 11 - 12) / 100 + 11 = 60.
    gm_2d_rect_type thumb;
    slider->thumb_rect_get(&thumb, 50);
    EXPECT_EQ(thumb.left, 60);
    EXPECT_EQ(thumb.right, 72);
    EXPECT_EQ(thumb.top, 10);
    EXPECT_EQ(thumb.bottom, 22);
    // Travel 112 - 12 = 100: a thumb at 60 reads 50.
    EXPECT_EQ(slider->value_from_rect_f(&thumb), 50);
    // Width equal to height: no travel, always the maximum.
    slv_slider_view_class* square = slv_slider_view_class::slider_view_create_f(window, 2, 30, 10, 50, 30, "");
    ASSERT_NE(square, nullptr);
    square->range_change(0, 7);
    EXPECT_EQ(square->value_from_rect_f(&thumb), 7);
}

TEST_F(ToolboxTest, SmallControlsAreTheirKindsWithTheLookAndDrawThemselvesWithout)
{
    RecordingWindow* window = open_window();
    inb_indicator_bar_class* bar = inb_indicator_bar_class::indicator_bar_create_f(window, 1, 10, 10, 22, 210, 0, 100000);
    sep_separator_view_class* sep = sep_separator_view_class::separator_view_create_f(window, 2, 30, 10, 31, 210);
    icb_icon_button_class* tall = icb_icon_button_class::icon_button_create_f(window, 3, 40, 10, 64, 40, 2200, 1, 1, "", 0, 1);
    icb_icon_button_class* small = icb_icon_button_class::icon_button_create_f(window, 4, 70, 10, 86, 40, 2200, 1, 0, "", 0, 1);
    ASSERT_TRUE(bar && sep && tall && small);
    EXPECT_EQ(pl::control_definition(bar->control_get_f()), 80);
    EXPECT_EQ(pl::control_definition(sep->control_get_f()), 144);
    EXPECT_EQ(pl::control_definition(tall->control_get_f()), 34);
    EXPECT_EQ(pl::control_definition(small->control_get_f()), 32);
    EXPECT_EQ(pl::control_minimum(tall->control_get_f()), 258);
    EXPECT_EQ(pl::control_maximum(tall->control_get_f()), 2200);
    // A range past 16 bits goes through the value scale: 100000 / 32767 + 1 = 4.
    bar->value_change(50000);
    EXPECT_EQ(pl::control_value(bar->control_get_f()), 12500);
    EXPECT_EQ(bar->value_get_f(), 50000);
    // A toggling bevel button alternates 0, 1, 0 and reports (0, value).
    const int32_t w = window->window_id_get_f();
    pump_updates();
    for (int i = 0; i < 3; ++i) {
        pl::test_click(w, pl::Point{50, 20});
        pump_updates();
    }
    const std::vector<std::pair<int32_t, int32_t>> toggled = {{3, 0}, {3, 0}, {3, 0}};
    EXPECT_EQ(window->messages, toggled);  // the message word is 0; the value rides as argument
    EXPECT_EQ(tall->value_get_f(), 1);
}

TEST_F(ToolboxTest, SelfDrawnSmallControls)
{
    en_appearance_version = 0;
    RecordingWindow* window = open_window();
    icb_icon_button_class* toggle = icb_icon_button_class::icon_button_create_f(window, 3, 40, 10, 64, 40, 2200, 1, 1, "", 0, 1);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->control_get_f(), 0);
    gm_2d_point_type p = {50, 20};
    std::vector<int32_t> values;
    for (int i = 0; i < 3; ++i) {
        toggle->click_f(&p, 0, 0);
        values.push_back(toggle->value_get_f());
    }
    EXPECT_EQ(values, (std::vector<int32_t>{1, 0, 1}));

    // An indicator bar with an empty range draws nothing, not even its frame.
    inb_indicator_bar_class* bar = inb_indicator_bar_class::indicator_bar_create_f(window, 1, 10, 10, 22, 210, 0, 0);
    ASSERT_NE(bar, nullptr);
    pl::draw_log_start();
    bar->draw();
    EXPECT_TRUE(pl::draw_log_take().empty());
    pl::draw_log_stop();

    // Separators: a line on the only row of a 1-pixel-high one, the right column of a tall one.
    sep_separator_view_class* across = sep_separator_view_class::separator_view_create_f(window, 5, 100, 10, 101, 110);
    sep_separator_view_class* down = sep_separator_view_class::separator_view_create_f(window, 6, 110, 150, 170, 154);
    ASSERT_TRUE(across && down);
    const int32_t w = window->window_id_get_f();
    across->draw();
    down->draw();
    // Colour 10 (black) while active, 11 (grey 26214) while not.
    const uint32_t line = pixel(w, 50, 100);
    EXPECT_TRUE(line == 0xFF000000u || line == 0xFF666666u) << std::hex << line;
    EXPECT_EQ(pixel(w, 153, 140), line);
    EXPECT_NE(pixel(w, 152, 140), line);
    EXPECT_NE(pixel(w, 50, 99), line);
}

TEST_F(ToolboxTest, ATitledGroupBoxStandsAboveItsItemsBehindThemAndTakesNoClick)
{
    RecordingWindow* window = open_window();
    char title[] = "Playback";
    bdv_border_view* low = bdv_border_view::create_border_view_f(window, 1, 5, 10, 80, 200, title);
    bdv_border_view* high = bdv_border_view::create_border_view_f(window, 2, 20, 10, 80, 200, title);
    ASSERT_TRUE(low && high);
    gm_2d_rect_type r;
    low->bounds_get(&r);
    EXPECT_EQ(r.top, 0);
    high->bounds_get(&r);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(pl::control_definition(high->control_get_f()), 168);
    EXPECT_EQ(window->child_get_f(0), high);  // the latest border is first among the children
    gm_2d_point_type p = {40, 40};
    EXPECT_EQ(high->hit_test_f(&p), 0);
    EXPECT_EQ(high->enable_get_f(), 0);
}

// A window's update draws its group boxes again: their frames were never drawn after the
// first, so a dialog redrawn on screen showed its items without the boxes around them.
TEST_F(ToolboxTest, AWindowsUpdateDrawsItsGroupBoxesAgain)
{
    RecordingWindow* window = open_window();
    char title[] = "Size";
    bdv_border_view* box = bdv_border_view::create_border_view_f(window, 1, 30, 10, 120, 200, title);
    ASSERT_NE(box, nullptr);
    const int32_t w = window->window_id_get_f();
    gm_2d_rect_type r;
    box->bounds_get(&r);
    const int left_x = r.left, middle_y = (r.top + r.bottom) / 2;
    const uint32_t inside = pixel(w, left_x + 20, middle_y);
    box->draw();
    const uint32_t line = pixel(w, left_x, middle_y);
    ASSERT_NE(line, inside) << "the frame's left line";
    // The window's content is erased, as an update event does before drawing.
    pl::window_erase(w, pl::Rect{0, 0, 300, 300});
    ASSERT_NE(pixel(w, left_x, middle_y), line);
    window->update(1);
    EXPECT_EQ(pixel(w, left_x, middle_y), line);
}

// An update that reaches only part of a group box (the area a closed file chooser
// uncovered) draws the box there and leaves the controls in it that it does not reach
// as they were; a whole-window update draws them all again over the box.
TEST_F(ToolboxTest, AnUpdateOfAGroupBoxKeepsTheControlsInIt)
{
    RecordingWindow* window = open_window();
    char title[] = "Source";
    bdv_border_view* box = bdv_border_view::create_border_view_f(window, 1, 30, 10, 170, 280, title);
    btn_button_class* button = btn_button_class::button_create_f(window, 2, 50, 30, 74, 130, "Choose", 0, 0);
    ASSERT_TRUE(box && button);
    const int32_t w = window->window_id_get_f();
    window->touch(nullptr);
    pump_updates();
    const pl::Rect face{52, 32, 72, 128};
    auto image = [&] {
        std::vector<uint32_t> pixels;
        for (int y = face.top; y < face.bottom; ++y)
            for (int x = face.left; x < face.right; ++x) pixels.push_back(pixel(w, x, y));
        return pixels;
    };
    const std::vector<uint32_t> drawn = image();
    const uint32_t inside = pixel(w, 200, 140);
    ASSERT_NE(std::count(drawn.begin(), drawn.end(), inside), std::ptrdiff_t(drawn.size())) << "the button is drawn";
    struct Case {
        const char* what;
        pl::Rect invalid;
    } cases[] = {
        {"part of the box beside the button", pl::Rect{100, 150, 160, 270}},
        {"part of the box and of the button", pl::Rect{60, 100, 160, 270}},
        {"the whole window", pl::Rect{0, 0, 200, 300}},
    };
    for (const Case& c : cases) {
        pl::window_invalidate(w, c.invalid);
        pump_updates();
        EXPECT_EQ(image(), drawn) << c.what;
        EXPECT_EQ(pixel(w, 200, 140), inside) << c.what;
    }
}

// ---------------------------------------------------------------------------------
// The status window

class StatusWindowTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        stw_test_reset();
        pl::clock_use_fake(true);
        em_error_reset();
    }
    void TearDown() override
    {
        while (stw_status_window_obj) stw_status_end();
        stw_test_reset();
        pl::clock_use_fake(false);
        em_error_reset();
        ToolboxTest::TearDown();
    }
    static void post_click_far_away()
    {
        pl::Event e;
        e.what = pl::event_mouse_down;
        e.where = pl::Point{5000, 5000};
        pl::post_event(e);
    }
};

TEST_F(StatusWindowTest, ModeZeroOpensNothingAndSettersOnlyAnswerTheErrorFlag)
{
    stw_status_mode_set(0);
    EXPECT_EQ(stw_status_initialize_e("Export", 1), 1);
    EXPECT_EQ(stw_status_window_obj, nullptr);
    EXPECT_FALSE(stw_status_progress_update_e(5));
    EXPECT_FALSE(stw_status_action_name_set_e("Frames"));
    stw_status_end();
    EXPECT_EQ(em_error_count_get_f(), 0);
}

TEST_F(StatusWindowTest, ModeTwoStopsOnAWaitingKeyAndLeavesItQueued)
{
    stw_status_mode_set(2);
    post_key('a', 0);
    EXPECT_TRUE(stw_status_progress_increment_e(1));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_TRUE(em_user_cancelled_f());
    pl::Event e;
    EXPECT_TRUE(pl::event_available(pl::mask_key_down, &e));
    EXPECT_EQ(pl::event_char(e), 'a');
}

TEST_F(StatusWindowTest, NestedWindowsHideAndShowTheOuterOne)
{
    ASSERT_EQ(stw_status_initialize_e("Outer", 1), 0);
    stw_status_window_class* outer = stw_status_window_obj;
    EXPECT_NE(outer->child_find_f(STW_ITEM_CANCEL), nullptr);
    ASSERT_EQ(stw_status_initialize_e("Inner", 0), 0);
    stw_status_window_class* inner = stw_status_window_obj;
    EXPECT_NE(inner, outer);
    EXPECT_EQ(inner->child_find_f(STW_ITEM_CANCEL), nullptr);  // no cancelling, no Cancel
    EXPECT_EQ(inner->previous_get_f(), outer);
    EXPECT_FALSE(outer->visable_get_f());
    EXPECT_TRUE(inner->visable_get_f());
    stw_status_end();
    EXPECT_EQ(stw_status_window_obj, outer);
    EXPECT_TRUE(outer->visable_get_f());
    stw_status_end();
    EXPECT_EQ(stw_status_window_obj, nullptr);
}

TEST_F(StatusWindowTest, TextsAndProgressReachTheItemsAndANullNameChangesNothing)
{
    ASSERT_EQ(stw_status_initialize_e("Import", 1), 0);
    stw_status_window_class* window = stw_status_window_obj;
    EXPECT_FALSE(stw_status_action_object_name_set_e("walk.ova"));
    EXPECT_FALSE(stw_status_action_object_name_set_e(nullptr));
    char text[256] = {};
    window->item_string_get(STW_ITEM_ACTION_OBJECT_NAME, text, sizeof text);
    EXPECT_STREQ(text, "walk.ova");
    EXPECT_FALSE(stw_status_range_change_e(0, 200));
    EXPECT_FALSE(stw_status_progress_update_e(50));
    EXPECT_FALSE(stw_status_progress_increment_e(25));
    EXPECT_FALSE(stw_status_max_increment_e(100));
    auto* bar = dynamic_cast<inb_indicator_bar_class*>(window->child_find_f(STW_ITEM_PROGRESS));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value_get_f(), 75);
    EXPECT_EQ(bar->max_get_f(), 300);
}

TEST_F(StatusWindowTest, TheLoopRunsOnlyAfterMoreThanTwentyTicks)
{
    pl::clock_advance(100);
    ASSERT_EQ(stw_status_initialize_e("Walk", 1), 0);
    stw_status_progress_update_e(1);  // a pass now: the clock starts counting from here
    // A waiting event is taken by the next pass of the loop, not before.
    auto queued = [] {
        pl::Event e;
        return pl::event_available(pl::mask_key_down, &e);
    };
    pl::clock_advance(20);
    post_key('z', 0);
    stw_status_progress_update_e(2);
    EXPECT_TRUE(queued());
    pl::clock_advance(1);
    stw_status_progress_update_e(3);
    EXPECT_FALSE(queued());
}

TEST_F(StatusWindowTest, TheCancelButtonAndEscapeBothReportTheUsersCancel)
{
    // Each route as the user takes it: a real press on the button, a real Escape key.
    enum Route { click, escape };
    for (Route route : {click, escape}) {
        SCOPED_TRACE(route == click ? "click" : "escape");
        em_error_reset();
        pl::clock_advance(100);
        ASSERT_EQ(stw_status_initialize_e("Export", 1), 0);
        stw_status_window_class* window = stw_status_window_obj;
        EXPECT_FALSE(stw_status_progress_update_e(1));
        ve_view_class* cancel = window->child_find_f(STW_ITEM_CANCEL);
        ASSERT_NE(cancel, nullptr);
        if (route == click) {
            gm_2d_rect_type r;
            cancel->bounds_get(&r);
            pl::test_click(window->window_id_get_f(),
                           pl::Point{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)});
        } else {
            pl::test_key(Qt::Key_Escape, 0, "\x1b");
        }
        // Within 20 ticks of the last pass nothing is looked at yet.
        pl::clock_advance(5);
        EXPECT_FALSE(stw_status_progress_increment_e(1));
        pl::clock_advance(20);
        EXPECT_TRUE(stw_status_progress_increment_e(1));
        EXPECT_TRUE(em_user_cancelled_f());
        // The setters never close the window; the operation does.
        EXPECT_EQ(stw_status_window_obj, window);
        stw_status_end();
        EXPECT_EQ(stw_status_window_obj, nullptr);
    }
    // Without cancelling allowed there is nothing to press: Escape stops nothing.
    em_error_reset();
    pl::clock_advance(100);
    ASSERT_EQ(stw_status_initialize_e("Export", 0), 0);
    pl::test_key(Qt::Key_Escape, 0, "\x1b");
    EXPECT_FALSE(stw_status_progress_increment_e(1));
    EXPECT_FALSE(em_error_occurred_f());
}

namespace {

cm_parameter_kind g_command_line_kind = CM_PARAMETER_NONE;
const void* g_command_line_file = nullptr;
const char* g_command_line_text = nullptr;

uint8_t command_line_reader(int16_t, intptr_t, int32_t, char)
{
    g_command_line_kind = cm_command_parameter_get_f().kind;
    g_command_line_file = cm_command_parameter_file_get_f();
    g_command_line_text = cm_command_parameter_text_get_f();
    return 1;
}

} // namespace

TEST_F(StatusWindowTest, ACommandLineReachesTheCommandAsTextNeverAsAFile)
{
    cm_test_reset();
    ASSERT_EQ(cm_command_register_f(283, "reader", command_line_reader, nullptr, 1, 0), 283);
    const char line[] = "dance.dan";
    // Without a status window the command manager's answer comes back.
    EXPECT_EQ(stw_status_command_execute_with_command_line_e(283, line), 1);
    EXPECT_EQ(g_command_line_kind, CM_PARAMETER_TEXT);
    EXPECT_EQ(g_command_line_file, nullptr);
    EXPECT_EQ(g_command_line_text, line);
    // With one the window runs it and answers 0.
    g_command_line_kind = CM_PARAMETER_NONE;
    ASSERT_EQ(stw_status_initialize_e("Script", 1), 0);
    EXPECT_EQ(stw_status_command_execute_with_command_line_e(283, line), 0);
    EXPECT_EQ(g_command_line_kind, CM_PARAMETER_TEXT);
    EXPECT_EQ(g_command_line_file, nullptr);
    EXPECT_EQ(g_command_line_text, line);
    stw_status_end();
    cm_test_reset();
}

// A window that moves the mouse on to the next point each time the slider reports,
// as a hand dragging the thumb would, and lets go after the last.
class DraggingWindow : public RecordingWindow {
public:
    std::vector<pl::Point> path;  // global points still to move through
    pl::Point last{0, 0};
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        RecordingWindow::childs_message_f(child, message, argument);
        if (!path.empty()) {
            last = path.front();
            path.erase(path.begin());
            pl::test_move(last);
        } else if (last.h != 0) {
            pl::test_release(last);
            last = pl::Point{0, 0};
        }
        return 1;
    }
};

TEST_F(ToolboxTest, DraggingTheSliderReportsEveryValueAndOnceMoreAtTheRelease)
{
    auto* window = new DraggingWindow;
    gm_2d_rect_type frame = {100, 100, 300, 400};
    ASSERT_NE(window->init_view_window(2, -1, &frame, 0, "Items", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
    vw_view_window_select(window->window_id_get_f());
    pump_updates();
    slv_slider_view_class* slider = slv_slider_view_class::slider_view_create_f(window, 5, 40, 20, 64, 220, "");
    ASSERT_NE(slider, nullptr);
    slider->range_change(0, 100);
    pump_updates();
    const int32_t w = window->window_id_get_f();
    // Pressed on the thumb at the left end, then through five points to the right.
    for (int16_t x : {90, 120, 150, 180}) window->path.push_back(pl::local_to_global(w, pl::Point{52, x}));
    pl::test_press(pl::local_to_global(w, pl::Point{52, 23}));
    window->last = pl::local_to_global(w, pl::Point{52, 60});
    pl::test_move(window->last);
    pump_updates();
    ASSERT_EQ(window->messages.size(), 6u);
    std::vector<int32_t> values;
    for (const auto& m : window->messages) {
        EXPECT_EQ(m.first, 5);
        values.push_back(m.second);
    }
    for (size_t i = 1; i < 5; ++i) EXPECT_GT(values[i], values[i - 1]) << i;
    EXPECT_GT(values[0], 0);
    EXPECT_EQ(values[5], values[4]);  // released where the last move left it
    EXPECT_EQ(slider->value_get_f(), values[5]);
    EXPECT_GT(values[5], 70);
    EXPECT_LT(values[5], 100);
}

// A disabled self-drawn icon button (the file browser's kind) dims its icon as the desktop
// style dims disabled icons: lighter and grey, yet still seen on its face. A black-and-white
// small icon and a colour one, each drawn enabled beside disabled.
TEST_F(ToolboxTest, ADisabledIconButtonDrawsItsIconDimmed)
{
    RecordingWindow* window = open_window(300, 200);
    const int32_t w = window->window_id_get_f();
    struct Look {
        int darkest = 255;     // the lowest grey level
        int most_colour = 0;   // the largest spread between a pixel's channels
    };
    auto look_of = [w](const gm_2d_rect_type& r) {
        Look look;
        for (int y = r.top + 2; y < r.bottom - 2; ++y)
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                const uint32_t p = pixel(w, x, y);
                const int c[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
                look.darkest = std::min(look.darkest, (c[0] + c[1] + c[2]) / 3);
                look.most_colour = std::max(look.most_colour, *std::max_element(c, c + 3) - *std::min_element(c, c + 3));
            }
        return look;
    };
    struct Case {
        int16_t icon;
        bool coloured;
    } cases[] = {{2200, false}, {350, true}};  // a small icon; the folder of the place buttons
    int16_t id = 1;
    for (const Case& c : cases) {
        const int16_t top = int16_t(20 + 40 * (id / 2));
        icb_icon_button_class* enabled =
            icb_icon_button_class::icon_button_create_f(window, id++, top, 20, int16_t(top + 20), 40, c.icon, 1, 0, "", 0, 0);
        icb_icon_button_class* disabled =
            icb_icon_button_class::icon_button_create_f(window, id++, top, 60, int16_t(top + 20), 80, c.icon, 1, 0, "", 0, 0);
        ASSERT_TRUE(enabled && disabled) << c.icon;
        disabled->enable_change(0);
        pump_updates();
        enabled->draw();
        disabled->draw();
        gm_2d_rect_type a, b;
        enabled->bounds_get(&a);
        disabled->bounds_get(&b);
        const Look on = look_of(a), off = look_of(b);
        const uint32_t face = pixel(w, b.left + 3, b.bottom - 3);
        const int face_grey = int(((face >> 16) & 0xFF) + ((face >> 8) & 0xFF) + (face & 0xFF)) / 3;
        ASSERT_LT(on.darkest, 100) << c.icon << ": the enabled icon is drawn dark";
        EXPECT_GT(off.darkest, on.darkest + 40) << c.icon;
        EXPECT_LT(off.darkest, face_grey - 20) << c.icon << ": still seen";
        if (c.coloured) {
            ASSERT_GT(on.most_colour, 60) << c.icon;
            EXPECT_LT(off.most_colour, on.most_colour / 3) << c.icon;
        }
    }
}
