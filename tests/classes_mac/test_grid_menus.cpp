// Grid menus: the cell geometry, hits and pop-up placement of the base class, its menu
// procedure's messages, and the pixels of the colour swatches and the line widths.
#include <vector>

#include "cmc_color_menu.h"
#include "gm_2d.h"
#include "mn_menus.h"
#include "mnc_menu_class.h"
#include "toolbox_fixture.h"

namespace {

class GridMenus : public ToolboxTest {
protected:
    void TearDown() override
    {
        for (mnc_menu_class* m : made) obc_object_dispose(m);
        made.clear();
        ToolboxTest::TearDown();
    }

    mnc_menu_class* grid(int16_t count, int16_t columns, int16_t width, int16_t height, int16_t menu = 0)
    {
        auto* m = new mnc_menu_class;
        m->menu_class_init_e("Grid", count, columns, width, height, menu);
        made.push_back(m);
        return m;
    }
    template <typename T>
    T* keep(T* m)
    {
        if (m) made.push_back(m);
        return m;
    }

    // A white window with its port current, to draw a menu into.
    void canvas(int16_t width, int16_t height)
    {
        window_ = pl::window_create(pl::Rect{60, 40, int16_t(60 + height), int16_t(40 + width)}, "Menu", true,
                                    pl::WindowStyle{}, 0);
        pl::set_port(pl::window_port(window_));
    }
    uint32_t at(int x, int y) const { return pixel(window_, x, y) | 0xFF000000u; }

    std::vector<mnc_menu_class*> made;
    int32_t window_ = 0;
};

constexpr uint32_t kWhitePixel = 0xFFFFFFFFu, kBlackPixel = 0xFF000000u;

TEST_F(GridMenus, CellsAreLaidOutRowByRowAndTheMenuIsFoundByItsNumber)
{
    mnc_menu_class* colours = grid(256, 16, 8, 8);
    const int16_t menu = colours->menu_id_get_f();
    ASSERT_GT(menu, 0);
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(menu), colours);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 256);
    EXPECT_EQ(colours->width_get_f(), 128);
    EXPECT_EQ(colours->height_get_f(), 128);

    gm_2d_rect_type menu_rect = {100, 50, 228, 178};
    struct {
        int16_t item;
        gm_2d_rect_type cell;
    } const cells[] = {
        {1, {100, 50, 108, 58}},
        {16, {100, 170, 108, 178}},
        {17, {108, 50, 116, 58}},  // row 1, column 0
        {256, {220, 170, 228, 178}},
    };
    for (const auto& c : cells) {
        gm_2d_rect_type cell;
        colours->item_rect_get(&menu_rect, &cell, c.item);
        EXPECT_EQ(cell.top, c.cell.top) << c.item;
        EXPECT_EQ(cell.left, c.cell.left) << c.item;
        EXPECT_EQ(cell.bottom, c.cell.bottom) << c.item;
        EXPECT_EQ(cell.right, c.cell.right) << c.item;
    }

    mnc_menu_class* lines = grid(15, 1, 90, 19);
    EXPECT_EQ(lines->rows_get_f(), 15);
    EXPECT_EQ(lines->width_get_f(), 90);
    EXPECT_EQ(lines->height_get_f(), 15 * 19);
    EXPECT_NE(lines->menu_id_get_f(), menu);
}

TEST_F(GridMenus, HitsFindEnabledCellsOnlyAndItemsAbove30AreAlwaysEnabled)
{
    // 40 items in 16 columns: a last row of 8 and 8 empty cells.
    mnc_menu_class* m = grid(40, 16, 10, 10);
    const int16_t menu = m->menu_id_get_f();
    mn_item_enable_set(menu, 5, 0);
    mn_item_enable_set(menu, 31, 0);
    mn_item_enable_set(menu, 40, 0);
    EXPECT_FALSE(m->item_enabled_get_f(5));
    EXPECT_TRUE(m->item_enabled_get_f(31));
    gm_2d_rect_type menu_rect = {0, 0, 30, 160};
    struct {
        int16_t x, y, hit;
    } const cases[] = {
        {0, 0, 1},     {9, 9, 1},    {10, 0, 2},  {45, 5, 0},   // item 5 is disabled
        {5, 15, 17},   {5, 25, 33},  {105, 15, 27},
        {5 + 14 * 10, 5 + 10, 31},                            // enabled whatever the menu says
        {75, 25, 40},  {85, 25, 0},  {155, 25, 0},            // the empty cells of the last row
        {165, 5, 0},   {5, 35, 0},
    };
    for (const auto& c : cases) {
        gm_2d_point_type p = {c.y, c.x};
        EXPECT_EQ(m->item_hit_test_f(&menu_rect, &p), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(GridMenus, DisposingRemovesOnlyAMenuTheObjectMade)
{
    auto* own = new mnc_menu_class;
    own->menu_class_init_e("Own", 4, 2, 8, 8, 0);
    const int16_t own_menu = own->menu_id_get_f();
    ASSERT_TRUE(pl::menu_exists(own_menu));
    obc_object_dispose(own);
    EXPECT_FALSE(pl::menu_exists(own_menu));
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(own_menu), nullptr);

    pl::menu_set(70, "Given");
    auto* given = new mnc_menu_class;
    given->menu_class_init_e("", 4, 2, 8, 8, 70);
    EXPECT_EQ(mnm_menu_proc_get_f(70), &mnc_menu_def);
    obc_object_dispose(given);
    EXPECT_TRUE(pl::menu_exists(70));
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(70), nullptr);
    EXPECT_EQ(mnm_menu_proc_get_f(70), nullptr) << "the system draws the menu again";
}

TEST_F(GridMenus, APopUpStaysTenPixelsInsideTheScreen)
{
    gm_2d_rect_type screen;
    gm_screen_rect_get(&screen);
    mnc_menu_class* m = grid(256, 16, 8, 8);
    struct {
        int16_t x, y, item;
        int16_t top, left;
    } const cases[] = {
        // Room enough: the corner at the point, or the item's row at the point's height.
        {int16_t(screen.left + 100), int16_t(screen.top + 100), 0, int16_t(screen.top + 100),
         int16_t(screen.left + 100)},
        {int16_t(screen.left + 100), int16_t(screen.top + 100), 35, int16_t(screen.top + 100 - 16),
         int16_t(screen.left + 100)},
        // Near the bottom-right corner: pushed up and left.
        {int16_t(screen.right - 5), int16_t(screen.bottom - 5), 0, int16_t(screen.bottom - 10 - 128),
         int16_t(screen.right - 10 - 128)},
        // Left of and above the screen: pushed right and down.
        {int16_t(screen.left - 50), int16_t(screen.top - 50), 0, int16_t(screen.top + 10),
         int16_t(screen.left + 10)},
    };
    for (const auto& c : cases) {
        gm_2d_rect_type r = {};
        gm_2d_point_type p = {c.y, c.x};
        m->popup_place(&r, &p, c.item);
        EXPECT_EQ(r.top, c.top) << c.x << "," << c.y << " item " << c.item;
        EXPECT_EQ(r.left, c.left) << c.x << "," << c.y << " item " << c.item;
        EXPECT_EQ(r.bottom - r.top, 128);
        EXPECT_EQ(r.right - r.left, 128);
    }

    // Taller than the screen: its top stays 10 pixels below the screen's top.
    mnc_menu_class* tall = grid(4, 1, 50, int16_t((screen.bottom - screen.top) / 2));
    gm_2d_rect_type r = {};
    gm_2d_point_type p = {int16_t(screen.top + 40), int16_t(screen.left + 40)};
    tall->popup_place(&r, &p, 0);
    EXPECT_EQ(r.top, screen.top + 10);
    EXPECT_GT(r.bottom, screen.bottom);
}

TEST_F(GridMenus, TheMenuProcedureAnswersFromTheObject)
{
    mnc_menu_class* m = grid(20, 4, 10, 6);
    const int16_t menu = m->menu_id_get_f();
    gm_2d_point_type nowhere = {0, 0};

    // The item rectangle as a size.
    gm_2d_rect_type r = {50, 50, 80, 90};
    int16_t word = 7;
    mnc_menu_def(MNM_MESSAGE_ITEM_RECT, menu, &r, nowhere, &word);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 6);
    EXPECT_EQ(r.right, 10);

    // Messages above 127.
    struct {
        int16_t message, answer;
    } const answers[] = {{200, -100}, {201, -101}, {202, -101}, {128 + MNM_MESSAGE_SIZE, -100}, {203, 5}};
    for (const auto& a : answers) {
        gm_2d_rect_type rect = {1, 2, 3, 4};
        int16_t w = 5;
        mnc_menu_def(a.message, menu, &rect, nowhere, &w);
        EXPECT_EQ(w, a.answer) << a.message;
        EXPECT_EQ(rect.top + rect.left + rect.bottom + rect.right, 10) << a.message;
    }

    // Find item: the tracking record gets the item and its cell.
    mnc_menu_tracking_type tracking = {};
    gm_2d_rect_type menu_rect = {100, 200, 130, 240};
    mnc_menu_def(MNC_MESSAGE_FIND_ITEM, menu, &menu_rect, gm_2d_point_type{113, 225},
                 reinterpret_cast<int16_t*>(&tracking));
    EXPECT_EQ(tracking.item_selected, 11);  // row 2, column 2
    EXPECT_EQ(tracking.item_under_mouse, 11);
    EXPECT_EQ(tracking.item_rect.top, 112);
    EXPECT_EQ(tracking.item_rect.left, 220);
    mnc_menu_def(MNC_MESSAGE_FIND_ITEM, menu, &menu_rect, gm_2d_point_type{300, 300},
                 reinterpret_cast<int16_t*>(&tracking));
    EXPECT_EQ(tracking.item_selected, 0);

    // A menu without an object: nothing.
    pl::menu_set(71, "Plain");
    gm_2d_rect_type plain = {1, 2, 3, 4};
    int16_t w = 9;
    mnc_menu_def(MNM_MESSAGE_ITEM_RECT, 71, &plain, nowhere, &w);
    mnc_menu_def(200, 71, &plain, nowhere, &w);
    EXPECT_EQ(w, 9);
    EXPECT_EQ(plain.bottom, 3);
}

TEST_F(GridMenus, ColourSwatchesShowThePaletteWithAOnePixelGap)
{
    canvas(140, 140);
    cmc_color_menu_class* m = keep(cmc_color_menu_class::color_menu_create_f("Colours", 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->width_get_f(), 128);
    gm_2d_rect_type menu_rect = {0, 0, 128, 128};
    gm_2d_point_type nowhere = {0, 0};
    mnc_menu_def(MNM_MESSAGE_DRAW, m->menu_id_get_f(), &menu_rect, nowhere, nullptr);
    // The palette of the program's resources: entry 1 black, 2 #46525e, 15 #02abea,
    // 17 #dddddd.
    struct {
        int x, y;
        uint32_t rgb;
    } const samples[] = {
        {9, 1, kBlackPixel},      // item 2
        {14, 6, kBlackPixel},
        {8, 1, kWhitePixel},      // the gap between items 1 and 2
        {15, 1, kWhitePixel},
        {17, 1, 0xFF46525Eu},     // item 3
        {121, 6, 0xFF02ABEAu},    // item 16, the last of the first row
        {9, 9, 0xFFDDDDDDu},      // item 18, the second of the second row
        {9, 8, kWhitePixel},
    };
    for (const auto& s : samples) EXPECT_EQ(at(s.x, s.y), s.rgb) << s.x << "," << s.y;

    // Highlighting frames the cell by exclusive-or: twice leaves it as it was.
    gm_2d_rect_type cell = {0, 8, 8, 16};
    m->item_hilite_f(&cell, 2);
    EXPECT_NE(at(8, 0), kWhitePixel);
    m->item_hilite_f(&cell, 2);
    EXPECT_EQ(at(8, 0), kWhitePixel);
    EXPECT_EQ(at(9, 1), kBlackPixel);
}

TEST_F(GridMenus, ALineItemIsABarItsWidthThickCentredInTheCellGreyWhenDisabled)
{
    canvas(100, 60);
    lmc_line_menu_class* m = keep(lmc_line_menu_class::line_menu_create_f("Line Width", 90, 19, 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(mn_menu_item_count_get_f(m->menu_id_get_f()), 15);
    gm_2d_rect_type cell = {0, 0, 19, 90};
    m->item_draw(&cell, 15);
    // 15 pixels thick from 2 below the top, from 15 in from the left to 3 before the right.
    EXPECT_EQ(at(20, 1), kWhitePixel);
    EXPECT_EQ(at(20, 2), kBlackPixel);
    EXPECT_EQ(at(20, 16), kBlackPixel);
    EXPECT_EQ(at(20, 17), kWhitePixel);
    EXPECT_EQ(at(14, 8), kWhitePixel);
    EXPECT_EQ(at(15, 8), kBlackPixel);

    // A disabled item is grey; the next enabled one black again.
    mn_item_enable_set(m->menu_id_get_f(), 3, 0);
    gm_2d_rect_type second = {20, 0, 39, 90};
    m->item_draw(&second, 3);
    const uint32_t grey = at(40, 28);
    const uint32_t red = (grey >> 16) & 0xFF, green = (grey >> 8) & 0xFF, blue = grey & 0xFF;
    EXPECT_EQ(red, green);
    EXPECT_EQ(green, blue);
    EXPECT_NEAR(double(red), 40000.0 / 65535.0 * 255.0, 1.0);
    gm_2d_rect_type third = {40, 0, 59, 90};
    m->item_draw(&third, 4);
    EXPECT_EQ(at(40, 48), kBlackPixel);
}

TEST_F(GridMenus, StartUpMakesTheGridsOnTheMenusItIsGiven)
{
    cmc_grid_menu_hooks_install();
    pl::menu_set(16, "Dancer Colour");
    for (const char* t : {"Default", "Red", "Blue"}) pl::menu_item_append(16, t);
    ASSERT_TRUE(mni_hooks.color_menu_create(16));
    keep(mnc_menu_class::menu_object_get_f(16));
    // The first item stays; the swatches follow it.
    EXPECT_EQ(mn_menu_item_count_get_f(16), 1 + 256);
    EXPECT_EQ(pl::menu_item_text(16, 1), "Default");
    gm_color_type colour = {1, 2, 3, 4};
    ASSERT_TRUE(cmc_color_menu_class::menu_item_color_get_f(16, 3, &colour));
    // Item 3 is palette entry 2, the stage background of a new dance: #46525e.
    EXPECT_EQ(colour.red >> 8, 0x46);
    EXPECT_EQ(colour.green >> 8, 0x52);
    EXPECT_EQ(colour.blue >> 8, 0x5E);

    pl::menu_set(14, "Line Width");
    ASSERT_TRUE(mni_hooks.line_menu_create("Line Width", 90, 19, 14));
    mnc_menu_class* lines = keep(mnc_menu_class::menu_object_get_f(14));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->height_get_f(), 15 * 19);
    // The line menu has no colours; a menu without a grid leaves the colour alone.
    colour = gm_color_type{1, 2, 3, 4};
    EXPECT_FALSE(cmc_color_menu_class::menu_item_color_get_f(14, 3, &colour));
    pl::menu_set(17, "Stage Colour");
    EXPECT_FALSE(cmc_color_menu_class::menu_item_color_get_f(17, 3, &colour));
    EXPECT_EQ(colour.red, 1);
    mni_hooks = mni_hooks_type{};
}

} // namespace
