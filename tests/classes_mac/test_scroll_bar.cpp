// The scroll bars of items: values beyond 16 bits through the scale, and a page click
// that scrolls by the item's extent in units less one.
#include "sc_scroll_bar.h"
#include "clr_color.h"
#include "em_error_mgr.h"
#include "pl_controls.h"
#include "vio_view_item_old.h"
#include "toolbox_fixture.h"
#include "vi_view_item.h"

namespace {

// An item that notes what a scroll asks of it.
class NotingItem : public vic_view_item_class {
public:
    void scroll_setup(int32_t h, int32_t v) override
    {
        setup_h = h;
        setup_v = v;
    }
    void update(unsigned char erase) override
    {
        ++updates;
        vic_view_item_class::update(erase);
    }
    int32_t setup_h = 0, setup_v = 0, updates = 0;
};

class ScrollBarTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        sc_scroll_bar_hooks_install();
        window = open_window(300, 200);
        list = new vic_view_item_class;
        ASSERT_FALSE(list->init_view_item_e(window, 7, 100, 10, 10, 110, 200, 0, ""));
        const bool failed = list->scroll_initialize_e(8, 1, 10, 200, 110, 216, 0, 100000, 0, 20);
        char message[512] = {};
        em_error_message_get(message, sizeof message);
        ASSERT_FALSE(failed) << message;
        record = list->scroll_info_get_f(1);
        ASSERT_NE(record, nullptr);
        ASSERT_NE((*record)->scroll_bar, nullptr);
        control = (*record)->scroll_bar->control_get_f();
        ASSERT_NE(control, 0);
    }
    RecordingWindow* window = nullptr;
    vic_view_item_class* list = nullptr;
    vic_scroll_info_type** record = nullptr;
    int32_t control = 0;
};

TEST_F(ScrollBarTest, LargeMaximaGoThroughTheScaleBothWays)
{
    struct Case {
        int32_t max, scale;
        int16_t control_max;
    } cases[] = {{32767, 1, 32767}, {32768, 2, 16384}, {100000, 4, 25000}};
    for (const Case& c : cases) {
        sc_scroll_max_set(record, c.max);
        EXPECT_EQ((*record)->bar_scale, c.scale) << c.max;
        EXPECT_EQ((*record)->max, c.max);
        EXPECT_EQ(pl::control_maximum(control), c.control_max) << c.max;
    }
    sc_scroll_value_set(record, 50000);
    EXPECT_EQ(pl::control_value(control), 12500);
    // The thumb left at 12501 scrolls the item to 12501 x 4.
    pl::control_value_set(control, 12501);
    sc_scroll_action_proc_pas(control, pl::control_part_thumb, record);
    EXPECT_EQ(list->scroll_value_get_f(1), 50004);
    // Outside every part: nothing.
    sc_scroll_action_proc_pas(control, pl::control_part_none, record);
    EXPECT_EQ(list->scroll_value_get_f(1), 50004);
}

TEST_F(ScrollBarTest, APageClickScrollsByTheItemsHeightInUnitsLessOne)
{
    sc_scroll_max_set(record, 100);
    pump_updates();
    // 100 pixels at 20 a unit: a page of 4.
    pl::test_click(window->window_id_get_f(), pl::Point{80, 208});
    pump_updates();
    EXPECT_EQ(list->scroll_value_get_f(1), 4);
    EXPECT_EQ(pl::control_value(control), 4);
}

TEST_F(ScrollBarTest, ABarWhoseRangeIsEmptyIgnoresClicks)
{
    sc_scroll_max_set(record, 0);
    (*record)->max = (*record)->min;
    (*record)->bar_tracking = 77;
    gm_2d_point_type p{80, 208};
    (*record)->scroll_bar->click_f(&p, 0, 0);
    EXPECT_EQ(list->scroll_value_get_f(1), 0);
    // Not even a step was taken.
    EXPECT_EQ((*record)->bar_tracking, 77);
}

TEST_F(ScrollBarTest, TheBarGoesWithItsItem)
{
    const int32_t bars_window = window->window_id_get_f();
    list->dispose();
    list = nullptr;
    EXPECT_FALSE(pl::control_exists(control));
    int16_t part = 0;
    EXPECT_EQ(pl::control_find(bars_window, pl::Point{80, 208}, &part), 0);
}

} // namespace

namespace {

TEST_F(ScrollBarTest, TheBarIsDrawnAtItsBoundsAndNowhereElse)
{
    sc_scroll_max_set(record, 100);
    pl::window_invalidate(window->window_id_get_f(), pl::Rect{0, 0, 200, 300});
    pump_updates();
    const int32_t w = window->window_id_get_f();
    const uint32_t background = pixel(w, 150, 150);
    EXPECT_EQ(pixel(w, 2, 2), background);
    EXPECT_EQ(pixel(w, 8, 5), background);
    int differing = 0;
    for (int y = 12; y < 108; y += 4) differing += pixel(w, 208, y) != background ? 1 : 0;
    EXPECT_GT(differing, 12);
}

TEST_F(ScrollBarTest, ScrollingAnItemMovesItsPixelsAndRedrawsItOnlyWhenItsParentDraws)
{
    auto* item = new NotingItem;
    ASSERT_FALSE(item->init_view_item_e(window, 9, 100, 120, 20, 180, 120, 0, ""));
    const int32_t w = window->window_id_get_f();
    pl::PixelBuffer b = pl::window_backing(w);
    ASSERT_NE(b.pixels, nullptr);
    auto px = [&](int x, int y) -> uint32_t& { return reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes)[x]; };
    px(60, 150) = 0xFFFF0000u;

    // The parent does not draw: the pixels move up by the scrolled distance, nothing is redrawn.
    const uint8_t was = window->draw_flag_set_f(0);
    sc_view_item_scroll(item, 0, 20);
    b = pl::window_backing(w);
    EXPECT_EQ(item->setup_h, 0);
    EXPECT_EQ(item->setup_v, 20);
    EXPECT_EQ(px(60, 130), 0xFFFF0000u);
    EXPECT_EQ(item->updates, 0);

    window->draw_flag_set_f(was);
    sc_view_item_scroll(item, -3, 0);
    EXPECT_EQ(item->setup_h, -3);
    EXPECT_EQ(item->updates, 1);
}

} // namespace

namespace {

TEST_F(ScrollBarTest, AnItemWithAVerticalBarScrollsItsPixelsAndOneWithoutIsRedrawnWhole)
{
    auto* item = new NotingItem;
    ASSERT_FALSE(item->init_view_item_e(window, 9, 100, 120, 20, 180, 120, 0, ""));
    ASSERT_FALSE(item->scroll_initialize_e(10, 1, 120, 120, 180, 136, 0, 50, 0, 20));
    pump_updates();
    const int32_t w = window->window_id_get_f();
    // A press on the bar's down arrow scrolls by one step of 20 pixels through the
    // scroll bar layer, which moves what was drawn.
    pl::test_click(w, pl::Point{175, 128});
    pump_updates();
    EXPECT_EQ(item->scroll_value_get_f(1), 1);
    EXPECT_EQ(item->setup_v, 20);
    EXPECT_EQ(item->setup_h, 0);

    // Scrolled by the program: two steps at once.
    item->setup_v = 0;
    ASSERT_EQ(item->scroll_value_add_f(1, 2), 1);
    pl::PixelBuffer b = pl::window_backing(w);
    auto px = [&](int x, int y) -> uint32_t& { return reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes)[x]; };
    const uint8_t was = window->draw_flag_set_f(0);
    px(60, 170) = 0xFFFF0000u;
    item->scroll();
    window->draw_flag_set_f(was);
    b = pl::window_backing(w);
    EXPECT_EQ(item->setup_v, 40);
    EXPECT_EQ(px(60, 130), 0xFFFF0000u);

    // No bar: the whole item is drawn again and nothing is moved.
    auto* plain = new NotingItem;
    ASSERT_FALSE(plain->init_view_item_e(window, 11, 100, 20, 20, 80, 60, 0, ""));
    plain->scroll();
    EXPECT_EQ(plain->updates, 1);
    EXPECT_EQ(plain->setup_v, 0);
    // Nor when the scroll bar layer is not installed.
    veh_hooks.view_item_scroll = nullptr;
    item->updates = 0;
    item->setup_v = 0;
    ASSERT_EQ(item->scroll_value_add_f(1, -1), 1);
    item->scroll();
    EXPECT_EQ(item->updates, 1);
    EXPECT_EQ(item->setup_v, 0);
}

} // namespace

namespace {

// The bar is an old item of kind 0: its five messages come from its table.
TEST_F(ScrollBarTest, KindZerosTableRoutesTheBarsFiveMessagesAndNotItsDrawing)
{
    struct Row {
        int16_t message;
        vi_item_function_type handler;
    } rows[] = {
        {VI_MESSAGE_CREATE, &sc_function_create},         {VI_MESSAGE_RESIZE, &sc_function_resize},
        {VI_MESSAGE_CLICK, &sc_function_click},           {VI_MESSAGE_DEACTIVATE, &sc_function_deactivate},
        {VI_MESSAGE_ACTIVATE, &sc_function_activate},     {VI_MESSAGE_DRAW, nullptr},
        {VI_MESSAGE_DISPOSE, nullptr},                    {VI_MESSAGE_KEY, nullptr},
    };
    for (const Row& row : rows)
        EXPECT_EQ(vi_item_function_get_f(SC_ITEM_KIND, row.message), row.handler) << row.message;
    const int16_t order[] = {VI_MESSAGE_CREATE, VI_MESSAGE_RESIZE, VI_MESSAGE_CLICK, VI_MESSAGE_DEACTIVATE,
                             VI_MESSAGE_ACTIVATE, -1};
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
        EXPECT_EQ(sc_item_function_table_scroll[i].function_id, order[i]) << i;
    EXPECT_NE(dynamic_cast<vio_view_item_old_class*>((*record)->scroll_bar), nullptr);
    EXPECT_EQ((*record)->scroll_bar->machine_data_get_f(), control);
    EXPECT_EQ(pl::control_reference(control), reinterpret_cast<intptr_t>((*record)->scroll_bar));
    EXPECT_EQ(pl::control_definition(control), 386);
}

// The messages that need the control report its absence as error 2 of class 12; the
// ones that only show or hide it do nothing.
TEST_F(ScrollBarTest, WithoutItsControlResizeAndClickReportTheLossActivationsDoNothing)
{
    sc_scroll_bar_class* bar = (*record)->scroll_bar;
    struct Case {
        vi_item_function_type message;
        bool reports;
    } cases[] = {{&sc_function_resize, true},
                 {&sc_function_click, true},
                 {&sc_function_activate, false},
                 {&sc_function_deactivate, false}};
    bar->machine_data_set(0);
    for (const Case& c : cases) {
        em_error_reset();
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.mouse.point = gm_2d_point_type{80, 208};
        c.message(bar, &block);
        int32_t code = 0;
        int16_t error_class = 0, level = 0;
        EXPECT_EQ(em_error_get(&code, &error_class, &level), c.reports);
        if (c.reports) {
            EXPECT_EQ(code, 2);
            EXPECT_EQ(error_class, EM_CLASS_VIEW_ITEM);
        }
    }
    em_error_reset();
    bar->machine_data_set(control);
    EXPECT_TRUE(pl::control_visible(control));

    // An old item of kind 0 made without a scroll record gets no control, and its first
    // resize reports that.
    EXPECT_EQ(view_item_create_f(window, 30, SC_ITEM_KIND, 150, 10, 166, 100, 0, ""), nullptr);
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_get(&code, &error_class, &level));
    EXPECT_EQ(code, 2);
    EXPECT_EQ(error_class, EM_CLASS_VIEW_ITEM);
    em_error_reset();
}

// Deactivating hides the control and leaves an empty frame; activating a visible bar
// shows it again, with or without the program's own look.
TEST_F(ScrollBarTest, DeactivationLeavesAnEmptyFrameAndActivationShowsTheControl)
{
    sc_scroll_bar_class* bar = (*record)->scroll_bar;
    const int32_t w = window->window_id_get_f();
    const pl::Rect at = pl::control_bounds(control);
    struct Case {
        int16_t appearance;
        bool visible;
        bool shown;
    } cases[] = {{0x0110, true, true}, {0, true, true}, {0x0110, false, false}};
    for (const Case& c : cases) {
        en_appearance_version = c.appearance;
        gm_color_type grey{};
        ASSERT_TRUE(clr_window_background_get_f(25, &grey));
        pump_updates();
        ASSERT_TRUE(bar->active_get_f());
        ASSERT_TRUE(pl::control_visible(control));
        bar->deactivate();
        EXPECT_FALSE(pl::control_visible(control));
        // The frame stays black; inside it, background 25.
        EXPECT_EQ(pixel(w, at.left, (at.top + at.bottom) / 2) & 0xFFFFFFu, 0u);
        EXPECT_EQ(pixel(w, (at.left + at.right) / 2, at.top) & 0xFFFFFFu, 0u);
        const uint32_t inside = pixel(w, (at.left + at.right) / 2, (at.top + at.bottom) / 2);
        EXPECT_NEAR(double((inside >> 16) & 0xFF), double(grey.red >> 8), 1.0);
        EXPECT_NEAR(double((inside >> 8) & 0xFF), double(grey.green >> 8), 1.0);
        EXPECT_NEAR(double(inside & 0xFF), double(grey.blue >> 8), 1.0);

        pl::window_validate(w, nullptr);
        if (!c.visible) bar->visable_set(0);
        bar->activate();
        EXPECT_TRUE(bar->active_get_f());
        EXPECT_EQ(pl::control_visible(control), c.shown) << c.appearance;
        // Shown again, the control is drawn: nothing of it waits for an update.
        if (c.shown) EXPECT_NE(pixel(w, at.left, (at.top + at.bottom) / 2) & 0xFFFFFFu, 0u);
        if (!c.visible) {
            bar->visable_set(1);
            pl::control_show(control);
        }
    }
    // A control hidden already leaves no frame behind.
    ASSERT_TRUE(bar->active_get_f());
    pl::control_hide(control);
    const uint32_t erased = pixel(w, at.left, (at.top + at.bottom) / 2);
    bar->deactivate();
    EXPECT_EQ(pixel(w, at.left, (at.top + at.bottom) / 2), erased);
    EXPECT_NE(erased & 0xFFFFFFu, 0u);
}

// A resize follows the item's bounds; an edge on the window's top or left edge goes one
// pixel further out, and the control is shown only for a visible, active item.
TEST_F(ScrollBarTest, AResizeMovesTheControlToTheItemAndShowsItOnlyWhenActive)
{
    vic_view_item_class* strip = new vic_view_item_class;
    ASSERT_FALSE(strip->init_view_item_e(window, 20, 100, 0, 0, 60, 150, 0, ""));
    ASSERT_FALSE(strip->scroll_initialize_e(21, 0, 0, 0, 16, 150, 0, 10, 0, 5));
    vic_scroll_info_type** across = strip->scroll_info_get_f(0);
    ASSERT_NE(across, nullptr);
    sc_scroll_bar_class* bar = (*across)->scroll_bar;
    ASSERT_NE(bar, nullptr);
    const int32_t strip_control = bar->control_get_f();
    const pl::Rect r = pl::control_bounds(strip_control);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_EQ(r.right, 150);
    // Away from the edges the bounds stand as they are.
    const pl::Rect away = pl::control_bounds(control);
    EXPECT_EQ(away.top, 10);
    EXPECT_EQ(away.left, 200);
    EXPECT_EQ(away.bottom, 110);
    EXPECT_EQ(away.right, 216);

    struct Case {
        bool active, visible, shown;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        vi_view_item_active_set(bar, c.active ? 1 : 0);
        bar->visable_set(c.visible ? 1 : 0);
        EXPECT_FALSE(em_error_occurred_f());
        bar->resize();
        EXPECT_EQ(pl::control_visible(strip_control), c.shown) << c.active << c.visible;
    }
}

// A press on each part of the bar: arrows step by one, pages by the page of 4 (100
// pixels at 20 a unit, less one), the thumb scrolls to where it is let go.
TEST_F(ScrollBarTest, EachPartOfTheBarStepsTheItemByItsOwnAmount)
{
    sc_scroll_max_set(record, 100);
    pump_updates();
    const int32_t w = window->window_id_get_f();
    // The first point of each part down the bar's middle, as the control lays them out.
    auto first_point_of = [&](int16_t part) {
        for (int16_t y = 10; y < 110; ++y)
            if (pl::control_find_part(control, pl::Point{y, 208}) == part) return y;
        return int16_t(-1);
    };
    struct Case {
        int16_t part;
        int32_t step;
    } cases[] = {{pl::control_part_up, -1},
                 {pl::control_part_down, 1},
                 {pl::control_part_page_up, -4},
                 {pl::control_part_page_down, 4}};
    for (const Case& c : cases) {
        ASSERT_EQ(list->scroll_value_set_f(1, 50), 1);
        sc_scroll_value_set(record, 50);
        const int16_t y = first_point_of(c.part);
        ASSERT_GE(y, 0) << c.part;
        pl::test_click(w, pl::Point{y, 208});
        pump_updates();
        EXPECT_EQ((*record)->bar_tracking, c.step) << c.part;
        EXPECT_EQ(list->scroll_value_get_f(1), 50 + c.step) << c.part;
    }
}

// The thumb dragged 20 pixels down: the item ends where the control's value, times the
// scale, puts it; live with the program's own look, and without it once, where the
// thumb is let go.
TEST_F(ScrollBarTest, TheThumbScrollsTheItemToWhereItIsLetGo)
{
    sc_scroll_bar_class* bar = (*record)->scroll_bar;
    const int32_t w = window->window_id_get_f();
    sc_scroll_max_set(record, 100000);
    for (int16_t appearance : {int16_t(0x0110), int16_t(0)}) {
        SCOPED_TRACE(appearance);
        en_appearance_version = appearance;
        list->scroll_value_set_f(1, 0);
        sc_scroll_value_set(record, 0);
        ASSERT_EQ(list->scroll_value_get_f(1), 0);
        int16_t y = -1;
        for (int16_t at = 10; at < 110 && y < 0; ++at)
            if (pl::control_find_part(control, pl::Point{at, 208}) == pl::control_part_thumb) y = at;
        ASSERT_GE(y, 0);
        const pl::Point release = pl::local_to_global(w, pl::Point{int16_t(y + 20), 208});
        pl::test_move(release, true);
        pl::test_release(release);
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.mouse.point = gm_2d_point_type{y, 208};
        sc_function_click(bar, &block);
        pump_updates();
        EXPECT_GT(pl::control_value(control), 0);
        EXPECT_EQ(list->scroll_value_get_f(1), int32_t(pl::control_value(control)) * 4);
    }
}

} // namespace
