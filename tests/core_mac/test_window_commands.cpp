// The Window menu's commands on the real window registry: cascading, tiling a dance's
// windows beside the floating palettes, and showing and hiding windows.
#include <algorithm>
#include <vector>

#include "shell_commands_fixture.h"
#include "wa_window_arrange.h"
#include "wc_window_commands.h"

namespace {

class WindowCommands : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
        for (int16_t kind : {1, 2, 14, 15}) vw_class_function_new_set(kind, vw_view_window_class_new_f);
        wc_test_reset();
        wc_window_commands_install();
        ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance_), 0);
        gm_screen_rect_get(&screen_);
    }
    void TearDown() override
    {
        wc_test_reset();
        ShellCommandsTest::TearDown();
    }

    // A shown window of a kind at (left, top) with the given content size.
    int32_t open(int16_t kind, int32_t document, int16_t left, int16_t top, int16_t width, int16_t height)
    {
        gm_2d_rect_type r = {top, left, int16_t(top + height), int16_t(left + width)};
        const int32_t index = vw_view_window_create_f(kind, document, &r, 0, "W");
        EXPECT_NE(index, -1);
        vw_view_window_show(index);
        vw_view_window_move_and_resize(index, left, top, width, height);
        return index;
    }
    // Brings the windows forward so that the first of the list ends in front.
    static void order_front_to_back(const std::vector<int32_t>& windows)
    {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) vw_view_window_select(*it);
    }
    static gm_2d_rect_type rect_of(int32_t index)
    {
        gm_2d_rect_type r{};
        vw_view_window_screen_rect_get(index, &r);
        return r;
    }
    static gm_2d_rect_type border_of(int32_t index)
    {
        gm_2d_rect_type b{};
        wm_window_border_thickness_get(vw_view_window_obj_get_f(index)->wm_id_get_f(), &b);
        return b;
    }
    static uint8_t run(cm_command_function_type f, int16_t command, int32_t target, char mode = 1)
    {
        return f(command, 0, target, mode);
    }

    int32_t dance_ = -1;
    gm_2d_rect_type screen_{};
};

TEST_F(WindowCommands, StackCascadesSevenWindowsFromTheBottomAndWrapsTheEighth)
{
    std::vector<int32_t> windows;
    for (int i = 0; i < 9; ++i) windows.push_back(open(2, dance_, int16_t(300 + i), int16_t(300 + i), 400, 300));
    order_front_to_back(windows);
    dc_document_changed_view_get_f(dance_);

    ASSERT_EQ(run(wc_window_command_function_arrange, 104, windows[0], 0), 1);
    ASSERT_EQ(run(wc_window_command_function_arrange, 104, windows[0]), 1);

    // The area is the screen below the menu bar, 2 in from the left and 3 from the right;
    // the front window lowest and leftmost, each one behind it 10 right and 20 up.
    const int16_t top = screen_.top, left = int16_t(screen_.left + 2);
    const int16_t offsets[9][2] = {{0, 140}, {10, 120}, {20, 100}, {30, 80}, {40, 60},
                                   {50, 40}, {60, 20},  {0, 140},  {10, 120}};
    for (int i = 0; i < 9; ++i) {
        const gm_2d_rect_type r = rect_of(windows[i]);
        EXPECT_EQ(r.left, left + offsets[i][0]) << "window " << i;
        EXPECT_EQ(r.top, top + offsets[i][1]) << "window " << i;
        EXPECT_EQ(r.right - r.left, 400) << "window " << i;
        EXPECT_EQ(r.bottom - r.top, 300) << "window " << i;
    }
    EXPECT_EQ(dc_document_changed_view_get_f(dance_), 1);
}

TEST_F(WindowCommands, ACascadeShrinksResizableWindowsToTheAreaAndLeavesCollapsedOnesAlone)
{
    const int32_t front = open(2, dance_, 100, 100, 2000, 900);
    const int32_t collapsed = open(2, dance_, 333, 444, 200, 9);
    const int32_t back = open(2, dance_, 120, 120, 300, 200);
    order_front_to_back({front, collapsed, back});

    const gm_2d_rect_type area = {50, 10, 650, 810};
    wc_windows_stack(VW_WINDOW_LAYER_DOCUMENT, &area, 7, 10, 20);

    // k = 3 windows: the front one starts 60 down and is cut to the area's bottom and right.
    gm_2d_rect_type r = rect_of(front);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 110);
    EXPECT_EQ(r.bottom, 650);
    EXPECT_EQ(r.right, 810);
    // The collapsed window keeps its place and takes none in the cascade.
    r = rect_of(collapsed);
    EXPECT_EQ(r.left, 333);
    EXPECT_EQ(r.top, 444);
    r = rect_of(back);
    EXPECT_EQ(r.left, 20);
    EXPECT_EQ(r.top, 90);

    // An empty layer: nothing happens.
    wc_windows_stack(3, &area, 7, 5, 11);
    EXPECT_EQ(rect_of(back).left, 20);
}

TEST_F(WindowCommands, CountAndWidestSeeOnlyVisibleWindowsOfTheLayer)
{
    const int32_t narrow = open(14, -1, 900, 100, 100, 200);
    const int32_t wide = open(14, -1, 700, 400, 250, 100);
    const int32_t hidden = open(14, -1, 0, 100, 400, 100);
    vw_view_window_hide(hidden);
    open(2, dance_, 0, 100, 600, 400);
    EXPECT_EQ(wc_view_window_count(-1, -1, VW_FIND_FROM_START, 4), 2);
    EXPECT_EQ(wc_view_window_count(-1, -1, VW_FIND_FROM_START, VW_WINDOW_LAYER_DOCUMENT), 1);
    EXPECT_EQ(wc_view_window_find_widest(-1, -1, VW_FIND_FROM_START, 4), wide);
    vw_view_window_hide(wide);
    EXPECT_EQ(wc_view_window_find_widest(-1, -1, VW_FIND_FROM_START, 4), narrow);
    EXPECT_EQ(wc_view_window_find_widest(-1, 9, VW_FIND_FROM_START, 4), -1);
}

TEST_F(WindowCommands, TileGivesALoneStageTheScreenLeftOfThePalettes)
{
    const int32_t palette = open(14, -1, 700, 200, 200, 300);
    const int32_t stage = open(2, dance_, 10, 100, 300, 200);
    ASSERT_EQ(run(wc_window_command_function_arrange, 103, stage), 1);

    // The palette moves into a column at the right edge: its width plus 5, less 8.
    const gm_2d_rect_type p = rect_of(palette);
    EXPECT_EQ(p.right - p.left, 200);
    EXPECT_EQ(p.left, screen_.right - 8 - 200 - 5);
    // Its frame 4 pixels below the top of the free area, under the menu bar.
    EXPECT_EQ(p.top - border_of(palette).top, screen_.top + 4);

    // The stage fills what is left of the palette, inside its frame.
    const gm_2d_rect_type s = rect_of(stage), b = border_of(stage);
    EXPECT_EQ(s.left, screen_.left + b.left);
    EXPECT_EQ(s.right + b.right, p.left);
    EXPECT_EQ(s.top, screen_.top + b.top);
    EXPECT_EQ(s.bottom + b.bottom, screen_.bottom);
}

TEST_F(WindowCommands, PalettesCascadeDownFromUnderTheMenuBarTheFrontOneLowest)
{
    // Two palettes near the left edge; the wider one decides the column.
    const int32_t back = open(14, -1, 40, 300, 180, 200);
    const int32_t front = open(14, -1, 60, 400, 150, 200);
    order_front_to_back({front, back});
    const int32_t stage = open(2, dance_, 400, 100, 300, 200);
    ASSERT_EQ(run(wc_window_command_function_arrange, 104, stage), 1);
    const gm_2d_rect_type f = rect_of(front), b = rect_of(back);
    // The back-most frame 4 pixels under the free area's top; the front one 11 lower
    // and 5 further left.
    EXPECT_EQ(b.top - border_of(back).top, screen_.top + 4);
    EXPECT_EQ(f.top, b.top + 11);
    EXPECT_EQ(f.left, screen_.left);
    EXPECT_EQ(b.left, screen_.left + 5);
    // Nothing of either reaches above the free area, where the menu bar is.
    EXPECT_GE(f.top - border_of(front).top, screen_.top);
}

TEST_F(WindowCommands, TileLaysOutADancesStageTimeLineAndFigureEditor)
{
    // Wide screens put the stage and the figure editor side by side; 550 pixels or less
    // overlaps them by half their width. The time line takes the bottom third.
    struct Case {
        int16_t width;
        bool overlap;
    };
    for (const Case& c : {Case{1024, false}, Case{540, true}}) {
        SCOPED_TRACE(c.width);
        pl::test_set_screens({pl::Rect{0, 0, 768, c.width}});
        gm_screen_rect_get(&screen_);
        const int32_t time_line = open(4, dance_, 30, 300, 200, 100);
        const int32_t editor = open(1, dance_, 20, 200, 200, 100);
        const int32_t stage = open(2, dance_, 10, 100, 200, 100);
        order_front_to_back({stage, time_line, editor});
        ASSERT_EQ(run(wc_window_command_function_arrange, 103, stage), 1);

        const gm_2d_rect_type a = rect_of(stage), f = rect_of(editor), t = rect_of(time_line);
        const int32_t height = screen_.bottom - screen_.top;
        EXPECT_EQ(t.bottom - t.top, height / 3);
        EXPECT_EQ(t.bottom + border_of(time_line).bottom, screen_.bottom);
        EXPECT_EQ(a.top, f.top);
        EXPECT_EQ(a.bottom, f.bottom);
        EXPECT_LT(a.bottom, t.top);
        EXPECT_EQ(a.right - a.left, f.right - f.left);
        EXPECT_LT(a.left, f.left);
        const int32_t w = a.right - a.left;
        if (c.overlap)
            EXPECT_NEAR(f.left - a.left, w / 2, 10);
        else
            EXPECT_GE(f.left, a.right);
        for (int32_t i : {stage, editor, time_line}) vw_view_window_dispose(i);
    }
}

TEST_F(WindowCommands, ALoneStanceWindowGetsABandAtTheBottom)
{
    const int32_t stance = open(5, dance_, 10, 100, 300, 200);
    const gm_2d_rect_type area = {40, 0, 740, 900};
    wa_windows_arrange(-1, -1, -1, stance, &area);
    const gm_2d_rect_type r = rect_of(stance);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_EQ(r.bottom, 740);
}

TEST_F(WindowCommands, TileAndStackAreDisabledWithNothingToArrange)
{
    EXPECT_EQ(run(wc_window_command_function_arrange, 103, -1, 0), 0);
    EXPECT_EQ(run(wc_window_command_function_arrange, 104, -1, 0), 0);
    const int32_t palette = open(14, -1, 700, 200, 200, 300);
    EXPECT_EQ(run(wc_window_command_function_arrange, 103, palette, 0), 1);
    vw_view_window_hide(palette);
    EXPECT_EQ(run(wc_window_command_function_arrange, 104, -1, 0), 0);
}

TEST_F(WindowCommands, HideAndShowCommands)
{
    const int32_t palette = open(3, -1, 800, 100, 100, 100);
    const int32_t back = open(2, dance_, 10, 100, 300, 200);
    const int32_t middle = open(4, dance_, 20, 120, 300, 200);
    const int32_t front = open(2, dance_, 30, 140, 300, 200);
    order_front_to_back({front, middle, back});
    auto visible = [](int32_t i) { return vw_view_window_visable_get_f(i) != 0; };

    // Hide all but the front document window; palettes stay.
    ASSERT_EQ(run(wc_window_command_function_hide_all_but_top, 106, front), 1);
    EXPECT_TRUE(visible(front));
    EXPECT_FALSE(visible(middle));
    EXPECT_FALSE(visible(back));
    EXPECT_TRUE(visible(palette));
    EXPECT_EQ(run(wc_window_command_function_show_all, 108, -1, 0), 1);

    // Show all brings everything back, keeping the front window in front.
    ASSERT_EQ(run(wc_window_command_function_show_all, 108, -1), 1);
    for (int32_t i : {front, middle, back, palette}) EXPECT_TRUE(visible(i));
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), front);
    EXPECT_EQ(run(wc_window_command_function_show_all, 108, -1, 0), 0);

    // Hide the front window: the next document window comes forward.
    ASSERT_EQ(run(wc_window_command_function_hide_top, 105, front), 1);
    EXPECT_FALSE(visible(front));
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), middle);

    // Hide all hides the palettes as a kind, so showing them again clears the mark.
    EXPECT_EQ(run(wc_window_command_function_hide_all, 107, -1, 0), 1);
    ASSERT_EQ(run(wc_window_command_function_hide_all, 107, -1), 1);
    for (int32_t i : {front, middle, back, palette}) EXPECT_FALSE(visible(i));
    EXPECT_EQ(vw_view_window_kind_hidden(palette), 1);
    EXPECT_EQ(run(wc_window_command_function_hide_all, 107, -1, 0), 0);
    ASSERT_EQ(run(wc_window_command_function_show_all, 108, -1), 1);
    EXPECT_TRUE(visible(palette));
    EXPECT_EQ(vw_view_window_kind_hidden(palette), 0);

    // Every command answers 255 to a mode above 1.
    for (cm_command_function_type f :
         {wc_window_command_function_show_all, wc_window_command_function_hide_all,
          wc_window_command_function_hide_all_but_top, wc_window_command_function_hide_top,
          wc_window_command_function_clone, wc_window_command_function_arrange})
        EXPECT_EQ(f(0, 0, front, 2), 255);
}

int32_t g_cloned = -2;
int32_t g_clone_answer = -1;

TEST_F(WindowCommands, CloneNeedsADocumentWindowAndSelectsTheClone)
{
    const int32_t loose = open(2, -1, 10, 100, 300, 200);
    const int32_t stage = open(2, dance_, 30, 140, 300, 200);
    const int32_t clone = open(2, dance_, 50, 160, 300, 200);
    order_front_to_back({stage, clone, loose});
    // Nothing installed can clone: the command is off.
    EXPECT_EQ(run(wc_window_command_function_clone, 101, stage, 0), 0);

    g_cloned = -2;
    g_clone_answer = clone;
    wc_hooks.window_clone = [](int32_t window) {
        g_cloned = window;
        return g_clone_answer;
    };
    EXPECT_EQ(run(wc_window_command_function_clone, 101, loose, 0), 0);
    EXPECT_EQ(run(wc_window_command_function_clone, 101, stage, 0), 1);
    EXPECT_EQ(g_cloned, -2);
    ASSERT_EQ(run(wc_window_command_function_clone, 101, stage), 1);
    EXPECT_EQ(g_cloned, stage);
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT), clone);
}

} // namespace
