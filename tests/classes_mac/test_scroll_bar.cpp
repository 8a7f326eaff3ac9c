// The scroll bars of items: values beyond 16 bits through the scale, and a page click
// that scrolls by the item's extent in units less one.
#include "sc_scroll_bar.h"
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
    gm_2d_point_type p{80, 208};
    EXPECT_EQ((*record)->scroll_bar->click_f(&p, 0, 0), 0);
    EXPECT_EQ(list->scroll_value_get_f(1), 0);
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
