// Grid menus as the window layer shows them: the area's size, pixels, hits and pop-up
// place come from the menu's procedure, and a click in the area of an open menu is a
// choice of that menu.
#include <QTimer>

#include <vector>

#include "cm_command_mgr.h"
#include "cmc_color_menu.h"
#include "mn_menus.h"
#include "mnc_menu_class.h"
#include "pl_presenters.h"
#include "pmc_popup_menu.h"
#include "toolbox_fixture.h"

namespace {

// Global because record_choice is a plain function with no way to reach the fixture. It outlives
// each test, so SetUp empties it.
std::vector<std::pair<int16_t, int16_t>> g_chosen;

// Keeps only the calls made in CM_MODE_EXECUTE and answers 1 in every mode. A call in another mode
// therefore leaves no trace, and one click is expected to give exactly one pair.
uint8_t record_choice(int16_t menu, int16_t item, char mode)
{
    if (mode == CM_MODE_EXECUTE) g_chosen.emplace_back(menu, item);
    return 1;
}

class DrawnMenus : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        g_chosen.clear();
    }
    void TearDown() override
    {
        // The kept menus are disposed while the base fixture is still set up, so this loop stays
        // ahead of ToolboxTest::TearDown.
        for (mnc_menu_class* m : made) obc_object_dispose(m);
        made.clear();
        ToolboxTest::TearDown();
    }
    // Registers a menu for disposal in TearDown, which also covers a test that an ASSERT leaves
    // early. Null passes straight through, so a create call can be wrapped directly and its result
    // checked afterwards.
    template <typename T>
    T* keep(T* m)
    {
        if (m) made.push_back(m);
        return m;
    }

    // The area's pixels as the window layer asks for them.
    struct Area {
        int16_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
        // Pixels lie row by row, so (3, 11) in a 128 wide area is index 11 * 128 + 3 = 1411. The
        // top byte is forced to FF so that comparisons ignore whatever alpha the drawing left.
        // There is no range check; callers stay inside width and height.
        uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u; }
    };
    // Asks the size hook first, because the buffer is allocated from its answer, then has the
    // render hook draw into it. A hilited value of 0 stands for no item under the mouse.
    static Area render(int16_t menu, int16_t hilited)
    {
        Area a;
        const pl::MenuDrawHooks& hooks = pl::menu_draw_hooks();
        EXPECT_TRUE(hooks.size && hooks.size(menu, &a.width, &a.height));
        // Starts all white, so a pixel the menu's drawing does not touch reads as white in the
        // checks.
        a.pixels.assign(size_t(a.width) * size_t(a.height), 0xFFFFFFFFu);
        const pl::PixelBuffer buffer{reinterpret_cast<uint8_t*>(a.pixels.data()), a.width, a.height,
                                     int32_t(a.width) * 4};
        EXPECT_TRUE(hooks.render(menu, hilited, buffer));
        return a;
    }

    // Menus that TearDown will dispose. A test that disposes a menu itself must take it out of
    // here first, or it would be disposed twice.
    std::vector<mnc_menu_class*> made;
};

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

TEST_F(DrawnMenus, AColourGridShowsItsSwatchesAndItem17IsTheFirstOfTheSecondRow)
{
    cmc_color_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("Colours", 0));
    ASSERT_NE(m, nullptr);
    const int16_t menu = m->menu_id_get_f();
    EXPECT_TRUE(pl::menu_drawn_by_program(menu));

    // The grid is 16 by 16 cells of 8 pixels, which gives 256 items. Item n sits in column (n - 1)
    // % 16 and row (n - 1) / 16, both counted from 0, and shows palette entry n - 1. So x 121, y 6
    // is column 15, row 0: item 16, entry 15.
    const Area plain = render(menu, 0);
    EXPECT_EQ(plain.width, 128);
    EXPECT_EQ(plain.height, 128);
    // The application palette: entry 1 black, 2 #46525e (the stage background), 15 #02abea, 16 white, 17 #dddddd.
    struct {
        int x, y;
        uint32_t rgb;
    } const samples[] = {
        {9, 1, kBlack},        {17, 1, 0xFF46525Eu}, {121, 6, 0xFF02ABEAu},
        {3, 11, kWhite},       // item 17: palette entry 16
        {9, 9, 0xFFDDDDDDu},   // item 18
        {8, 9, kWhite},        // the gap between items 17 and 18
    };
    for (const auto& s : samples) EXPECT_EQ(plain.at(s.x, s.y), s.rgb) << s.x << "," << s.y;

    // Under the mouse, item 17's cell (0..7, 8..15) is framed; its swatch and its
    // neighbours stay as they were.
    const Area lit = render(menu, 17);
    // Two opposite corners and the middle of the left edge. Item 17's swatch is itself white, so a
    // frame pixel of any other colour shows up; the exact frame colour is left open.
    EXPECT_NE(lit.at(0, 8), kWhite);
    EXPECT_NE(lit.at(7, 15), kWhite);
    EXPECT_NE(lit.at(0, 12), kWhite);
    EXPECT_EQ(lit.at(3, 11), kWhite);
    EXPECT_EQ(lit.at(9, 9), 0xFFDDDDDDu);
    EXPECT_EQ(lit.at(9, 1), kBlack);

    const pl::MenuDrawHooks& hooks = pl::menu_draw_hooks();
    struct {
        int16_t x, y, item;
    } const hits[] = {{0, 0, 1}, {3, 11, 17}, {127, 127, 256}, {8, 8, 18}, {128, 5, 0}};
    // pl::Point takes y before x, hence the swap. Hits go by whole cells: (8, 8) already belongs
    // to item 18, and (127, 127) gives 15 * 16 + 15 + 1 = 256. At x 128 the point is one past the
    // last column and the answer is 0.
    for (const auto& h : hits) EXPECT_EQ(hooks.hit(menu, pl::Point{h.y, h.x}), h.item) << h.x << "," << h.y;
}

TEST_F(DrawnMenus, TheLineOfItem15LiesTwoPixelsBelowItsCellsTop)
{
    lmc_line_menu_class* m = keep(lmc_line_menu_class::line_menu_create_f("Line Width", 90, 19, 0));
    ASSERT_NE(m, nullptr);
    const Area a = render(m->menu_id_get_f(), 0);
    EXPECT_EQ(a.width, 90);
    EXPECT_EQ(a.height, 15 * 19);
    // Item 15's cell starts at y 266. Its line is 15 pixels thick and centred in 19, leaving (19 -
    // 15) / 2 = 2 white rows on either side, so black runs from top + 2 to top + 16. Item 1 leaves
    // 9 rows on either side of its single row.
    const int top = 14 * 19;  // item 15's cell
    EXPECT_EQ(a.at(20, top + 1), kWhite);
    EXPECT_EQ(a.at(20, top + 2), kBlack);
    EXPECT_EQ(a.at(20, top + 16), kBlack);
    EXPECT_EQ(a.at(20, top + 17), kWhite);
    // Item 1: one pixel thick in the middle of the first cell.
    EXPECT_EQ(a.at(40, 9), kBlack);
    EXPECT_EQ(a.at(40, 8), kWhite);
    EXPECT_EQ(a.at(40, 10), kWhite);
}

TEST_F(DrawnMenus, APopUpIsPlacedTenPixelsInsideTheAvailableArea)
{
    cmc_color_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("Colours", 0));
    ASSERT_NE(m, nullptr);
    gm_2d_rect_type screen;
    gm_screen_rect_get(&screen);
    const pl::MenuDrawHooks& hooks = pl::menu_draw_hooks();
    pl::Rect area;
    // Asked at the bottom-right corner: pushed up and left to 10 pixels inside; the
    // area is one pixel shorter at each end than the grid.
    ASSERT_TRUE(hooks.place(m->menu_id_get_f(), pl::Point{int16_t(screen.bottom - 2), int16_t(screen.right - 2)}, 0,
                            &area));
    EXPECT_EQ(area.left, screen.right - 10 - 128);
    EXPECT_EQ(area.right, screen.right - 10);
    EXPECT_EQ(area.top, screen.bottom - 10 - 128 + 1);
    EXPECT_EQ(area.bottom, screen.bottom - 10 - 1);
    // With room, item 35's row (the third) comes level with the point.
    ASSERT_TRUE(hooks.place(m->menu_id_get_f(), pl::Point{int16_t(screen.top + 200), int16_t(screen.left + 50)}, 35,
                            &area));
    // Item 35 is in row (35 - 1) / 16 = 2, which starts 16 pixels down the grid. The grid's top
    // therefore goes 16 above the point, and the extra 1 is the area's shortened end. The item's
    // column does not shift the left edge.
    EXPECT_EQ(area.top, screen.top + 200 - 16 + 1);
    EXPECT_EQ(area.left, screen.left + 50);
}

TEST_F(DrawnMenus, AMenuBackToTheSystemShowsItsItemsAgain)
{
    pl::menu_set(70, "Given");
    pl::menu_item_append(70, "First");
    // Given the number 70 instead of 0, the colour menu takes over the menu that already exists
    // under that number.
    mnc_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("", 70));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(pl::menu_drawn_by_program(70));
    // Emptied before the dispose below, so that TearDown does not dispose the same menu again.
    made.clear();
    obc_object_dispose(m);
    EXPECT_FALSE(pl::menu_drawn_by_program(70));
    // Started at 1 so that the zeros checked below must have been written by the call.
    int16_t width = 1, height = 1;
    mn_menu_dimensions_get(70, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(DrawnMenus, AClickOnASwatchOfTheOpenMenuRunsTheMenusFunction)
{
    cmc_color_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("Colours", 0));
    ASSERT_NE(m, nullptr);
    const int16_t menu = m->menu_id_get_f();
    cm_menu_command_function_set(menu, record_choice);
    mn_menu_insert(menu, 0);
    pl::menu_bar_draw();
    ASSERT_TRUE(pl::menu_bar_open(menu));
    pl::pump();
    int16_t width = 0, height = 0;
    pl::test_drawn_menu_size(&width, &height);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
    // A release over the gap between cells is no choice and leaves the menu open.
    ASSERT_TRUE(pl::test_drawn_menu_click(pl::Point{200, 200}));
    pl::pump();
    EXPECT_EQ(pl::menu_bar_open_menu(), menu);
    // Item 17: row 2, column 1.
    ASSERT_TRUE(pl::test_drawn_menu_click(pl::Point{11, 3}));
    pl::pump();
    EXPECT_EQ(pl::menu_bar_open_menu(), 0) << "the choice closes the menu";
    // g_chosen is read only after the updates have been pumped, which gives the command time to
    // reach record_choice.
    pump_updates();
    const std::vector<std::pair<int16_t, int16_t>> expected = {{menu, 17}};
    EXPECT_EQ(g_chosen, expected);
    cm_menu_command_function_set(menu, nullptr);
}

TEST_F(DrawnMenus, APopUpGridAnswersTheSwatchClicked)
{
    cmc_color_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("Colours", 0));
    ASSERT_NE(m, nullptr);
    int16_t width = 0, height = 0;
    // present_popup_menu_choice does not return until the menu closes, so the click has to come
    // from a timer that fires while it waits. The size is read before the click, since the click
    // ends the menu. Point (20, 30) is row 20 / 8 = 2, column 30 / 8 = 3, counted from 0: 2 * 16 +
    // 3 + 1 = item 36.
    QTimer::singleShot(50, [&] {
        pl::test_drawn_menu_size(&width, &height);
        pl::test_drawn_menu_click(pl::Point{20, 30});  // row 2, column 3
    });
    int16_t chosen_menu = 0;
    EXPECT_EQ(pl::present_popup_menu_choice(m->menu_id_get_f(), pl::Point{100, 100}, 0, &chosen_menu), 36);
    EXPECT_EQ(chosen_menu, m->menu_id_get_f());
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 128);
}

TEST_F(DrawnMenus, ADrawnPopUpViewChecksItsCurrentItemOnlyWhileItsMenuIsUp)
{
    RecordingWindow* window = open_window();
    pl::menu_set(31, "Axis");
    for (const char* t : {"X", "Y", "Z"}) pl::menu_item_append(31, t);
    // 0 is a view with no current item, so no mark is expected at all; 2 should check "Y" alone.
    for (int16_t current : {int16_t(0), int16_t(2)}) {
        pmv_popup_menu_view* view =
            pmv_popup_menu_view::popup_menu_view_create_f(window, 6, 20, 20, 40, 80, nullptr, 31, current, 0);
        ASSERT_NE(view, nullptr);
        std::vector<int16_t> marks;
        // click_f blocks while the menu is up, so the marks are collected from inside that wait.
        // Escape then closes the menu; without it click_f would not come back.
        QTimer::singleShot(50, [&] {
            for (int16_t item = 1; item <= 3; ++item) marks.push_back(mn_item_mark_get_f(31, item));
            pl::test_key(Qt::Key_Escape, 0, "\x1b");
        });
        gm_2d_point_type p = {25, 25};
        EXPECT_EQ(view->click_f(&p, 0, 0), 0) << "closed without a choice";
        const std::vector<int16_t> expected =
            current == 0 ? std::vector<int16_t>{0, 0, 0} : std::vector<int16_t>{0, int16_t(MN_MARK_CHECK), 0};
        EXPECT_EQ(marks, expected) << current;
        EXPECT_EQ(mn_item_mark_get_f(31, 2), 0) << "no check once the menu is down";
        // Closing without a choice must leave the view's value as it was created.
        EXPECT_EQ(view->value_get_f(), current);
        view->dispose();
    }
}

} // namespace
