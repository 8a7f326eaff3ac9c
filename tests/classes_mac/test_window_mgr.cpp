// The window manager's table and its fitting of new windows onto the screens, and the
// arrow geometry of the control drawing.
#include "ab_arrow_bar.h"
#include "clr_color.h"
#include "toolbox_fixture.h"

namespace {

// Exercises the window table through its slot ids, then the arrow shapes, colour lookups,
// current-window stack and arrow bar that go with it. A window test creates a window, gets its
// slot id, turns that id into a window pointer with wm_window_ptr_get_f and checks the pl layer's
// view of the window against the table's. Slots are a shared, limited resource: disposing a window
// empties its slot, and a later window can take it. The arrow, colour and arrow bar tests open no
// window and compare computed figures with fixed ones. Rectangles are written top, left, bottom,
// right, and points v before h.
struct FitCase {
    const char* what;
    gm_2d_rect_type asked;
    gm_2d_rect_type got;
};

TEST_F(ToolboxTest, NewWindowsAreFittedOntoTheScreens)
{
    // The expected rectangles below are worked out for this one screen, 768 high and 1024 wide;
    // another size would change them.
    pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
    // A window off the screens is moved and keeps its size: the first is 300 high and 400 wide
    // both before and after. An overhang of 30 is tolerated on the right, so 1054 stays, while
    // 1084 is cut back to 1024. The bottom is cut to 798, which is 768 + 30. The last case moves
    // down by 12, top and bottom alike, so its height stays 170.
    const FitCase cases[] = {
        {"left screen gone", {100, -900, 400, -500}, {20, 4, 320, 404}},
        {"right screen gone", {100, 1100, 300, 1300}, {20, 828, 220, 1028}},
        {"taller than the desktop", {50, 100, 1000, 500}, {50, 100, 798, 500}},
        {"30 wider keeps its width", {50, 0, 400, 1054}, {50, 0, 400, 1054}},
        {"60 wider is cut", {50, 0, 400, 1084}, {50, 0, 400, 1024}},
        {"title bar under the menu bar", {30, 10, 200, 200}, {42, 10, 212, 200}},
    };
    for (const FitCase& c : cases) {
        const int16_t id = wm_window_create_f(&c.asked, c.what, false, 0, 0, 0);
        ASSERT_GE(id, 0) << c.what;
        gm_2d_rect_type r;
        ASSERT_TRUE(wm_window_screen_rect_get(id, &r));
        EXPECT_EQ(r.top, c.got.top) << c.what;
        EXPECT_EQ(r.left, c.got.left) << c.what;
        EXPECT_EQ(r.bottom, c.got.bottom) << c.what;
        EXPECT_EQ(r.right, c.got.right) << c.what;
        wm_window_dispose(id);
        // A disposed id must stop leading to a window; the pointer 0 stands for an empty slot.
        EXPECT_EQ(wm_window_ptr_get_f(id), 0);
    }
}

// The literals 69 and 70 below are the last slot and the first id past the table, so they have to
// change together with WM_WINDOW_MAX.
TEST_F(ToolboxTest, TheSeventyFirstWindowFailsAndChangesNothing)
{
    const gm_2d_rect_type r = {100, 100, 200, 200};
    // Slots are handed out from 0 upwards, so each id equals the loop counter. The fifth argument
    // is the owner's index, which makes slot 69 belong to 1069.
    for (int16_t i = 0; i < WM_WINDOW_MAX; ++i) ASSERT_EQ(wm_window_create_f(&r, "w", false, 0, 1000 + i, 0), i);
    const size_t before = pl::windows_front_to_back().size();
    // A full table answers -1 and records an error, and the unchanged window count shows that no
    // half-made window is left behind.
    EXPECT_EQ(wm_window_create_f(&r, "w", false, 0, 0, 0), -1);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(pl::windows_front_to_back().size(), before);
    em_error_reset();
    // Each window carries its owner's index; an empty or foreign slot answers -1.
    EXPECT_EQ(wm_view_window_id_get_f(69), 1069);
    wm_window_dispose(69);
    EXPECT_EQ(wm_view_window_id_get_f(69), -1);
    EXPECT_EQ(wm_view_window_id_get_f(70), -1);
    // The one free slot is found again although it is not the next in order. This also refills the
    // table, so the loop below disposes a window in every slot.
    EXPECT_EQ(wm_window_create_f(&r, "w", false, 0, 0, 0), 69);
    for (int16_t i = 0; i < WM_WINDOW_MAX; ++i) wm_window_dispose(i);
}

TEST_F(ToolboxTest, BorderThicknessAndTitlesGoThroughTheTable)
{
    const gm_2d_rect_type r = {100, 100, 200, 300};
    const int16_t id = wm_window_create_f(&r, "Stage", true, 0, 0, 0);
    ASSERT_GE(id, 0);
    // Zeroed first, so that the check for a positive top cannot pass on leftover stack contents.
    gm_2d_rect_type t = {0, 0, 0, 0};
    wm_window_border_thickness_get(id, &t);
    EXPECT_GT(t.top, 0);
    EXPECT_EQ(pl::window_border_thickness(wm_window_ptr_get_f(id)).top, t.top);
    wm_window_title_set(id, "Stage 2");
    EXPECT_EQ(pl::window_title(wm_window_ptr_get_f(id)), "Stage 2");
    wm_window_dispose(id);
    // Ids outside the table do nothing.
    wm_window_title_set(-1, "x");
    wm_window_dispose(70);
    EXPECT_FALSE(wm_window_screen_rect_get(70, &t));
}

// The fourth argument of the create call, the window definition, decides whether a title is
// trimmed: 5 is trimmed here, 0 and 8 are not.
TEST_F(ToolboxTest, AWindowTitleDropsTheEllipsisOfTheItemThatOpenedIt)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    // Both the single ellipsis character and three full stops are dropped, along with a space
    // before them. A title that is nothing but dots stays whole, since trimming it would leave the
    // window nameless.
    const Case cases[] = {
        {"Export\xE2\x80\xA6", "Export"},
        {"Preferences...", "Preferences"},
        {"Format Options \xE2\x80\xA6", "Format Options"},
        {"Stage", "Stage"},
        {"a.b", "a.b"},
        {"...", "..."},
        {"", ""},
    };
    const gm_2d_rect_type r = {100, 100, 200, 300};
    for (const Case& c : cases) {
        const int16_t id = wm_window_create_f(&r, c.given, true, 5, 0, 0);
        ASSERT_GE(id, 0) << c.given;
        EXPECT_EQ(pl::window_title(wm_window_ptr_get_f(id)), c.shown) << "created as " << c.given;
        // The title in between makes the next check prove the retitling; without it the title left
        // from creation would already match.
        wm_window_title_set(id, "x");
        wm_window_title_set(id, c.given);
        EXPECT_EQ(pl::window_title(wm_window_ptr_get_f(id)), c.shown) << "retitled " << c.given;
        wm_window_dispose(id);
    }
    // A document window is named after its document, dots and all.
    for (const int16_t definition : {0, 8}) {
        const int16_t id = wm_window_create_f(&r, "Take 2...", true, definition, 0, 0);
        ASSERT_GE(id, 0);
        EXPECT_EQ(pl::window_title(wm_window_ptr_get_f(id)), "Take 2...");
        // Retitling has to respect the definition as creation does, so the ellipsis character
        // survives here too.
        wm_window_title_set(id, "Take 3\xE2\x80\xA6");
        EXPECT_EQ(pl::window_title(wm_window_ptr_get_f(id)), "Take 3\xE2\x80\xA6");
        wm_window_dispose(id);
    }
}

// One arrow: the rectangle it is drawn in, its direction, and the three corners expected in the
// order the points are returned.
struct ArrowCase {
    const char* what;
    gm_2d_rect_type rect;
    uint8_t vertical, toward_start;
    gm_2d_point_type apex, base1, base2;  // (v, h)
};

TEST_F(ToolboxTest, ArrowsSitInTheirSquareWithTheApexWhereItBelongs)
{
    // The first four share a 16 by 16 square and mirror each other within its pixels: rows 10 to
    // 25 turn the up arrow's apex row 13 into 10 + 25 - 13 = 22 for down. In the last case the
    // offsets shrink by 12/16 and lose their fractions, so an apex 3 down and 7 across becomes 2
    // and 5.
    const ArrowCase cases[] = {
        {"up", {10, 20, 26, 36}, 1, 1, {13, 27}, {18, 32}, {18, 22}},
        {"down", {10, 20, 26, 36}, 1, 0, {22, 27}, {17, 22}, {17, 32}},
        {"left", {10, 20, 26, 36}, 0, 1, {18, 22}, {23, 27}, {13, 27}},
        {"right", {10, 20, 26, 36}, 0, 0, {18, 33}, {13, 28}, {23, 28}},
        // 20 wide and 12 high: scaled to 12, at the top-left.
        {"up in 20 x 12", {0, 0, 12, 20}, 1, 1, {2, 5}, {6, 9}, {6, 1}},
    };
    for (const ArrowCase& c : cases) {
        // Room for four points: the fourth repeats the apex and closes the outline.
        gm_2d_point_type p[4];
        ar_arrow_points_get(&c.rect, c.vertical, c.toward_start, p);
        EXPECT_EQ(p[0].y, c.apex.y) << c.what;
        EXPECT_EQ(p[0].x, c.apex.x) << c.what;
        EXPECT_EQ(p[1].y, c.base1.y) << c.what;
        EXPECT_EQ(p[1].x, c.base1.x) << c.what;
        EXPECT_EQ(p[2].y, c.base2.y) << c.what;
        EXPECT_EQ(p[2].x, c.base2.x) << c.what;
        EXPECT_EQ(p[3].y, p[0].y);
        EXPECT_EQ(p[3].x, p[0].x);
    }
}

TEST_F(ToolboxTest, ColourIndexesGiveTheirGreysAndDialogsTheirBrushes)
{
    struct Case {
        int16_t index;
        bool has;
        uint16_t grey;
    } cases[] = {{5, true, 52438}, {9, true, 0}, {11, true, 26214}, {13, false, 0},
                 {19, true, 26214}, {26, true, 52438}, {29, false, 0}, {42, false, 0}};
    for (const Case& c : cases) {
        // Starts at 1 rather than 0, so an index without a colour passes only if the call itself
        // writes black. Index 9 is a real black, which the return value alone tells apart from a
        // missing colour.
        gm_color_type colour{1, 1, 1, 0};
        EXPECT_EQ(clr_color_get_f(c.index, &colour), c.has) << c.index;
        EXPECT_EQ(colour.red, c.grey) << c.index;
        EXPECT_EQ(colour.blue, c.grey) << c.index;
    }
    // Browser and stage windows take the dialogs' brushes.
    gm_color_type a, b;
    // Index 27 has to match 25, and 28 has to match 26.
    clr_window_background_get_f(27, &a);
    clr_window_background_get_f(25, &b);
    EXPECT_EQ(a.red, b.red);
    clr_window_background_get_f(28, &a);
    clr_window_background_get_f(26, &b);
    EXPECT_EQ(a.green, b.green);
    gm_color_type light, dark;
    EXPECT_TRUE(cl_control_color_tinge_get_f(&light, &dark));
    EXPECT_EQ(light.red, 0xCCCC);
    EXPECT_EQ(dark.red, 0x4444);
}

} // namespace

namespace {

TEST_F(ToolboxTest, SettingTheCurrentWindowMakesTheNextPopComeBackToIt)
{
    const gm_2d_rect_type r = {100, 100, 200, 300};
    const int32_t a = wm_window_ptr_get_f(wm_window_create_f(&r, "a", true, 0, 0, 0));
    const int32_t b = wm_window_ptr_get_f(wm_window_create_f(&r, "b", true, 0, 0, 0));
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // With no current port, the push below saves null. A pop that merely restored the saved port
    // would then leave no window current, which is what tells the two behaviours apart.
    pl::set_port(nullptr);
    wm_current_window_push_set(a);
    EXPECT_TRUE(wm_current_window_verify_f(a));
    // Changes the current window without a push of its own, so the single pop below brings the
    // depth back to 0.
    wm_current_window_set(b);
    EXPECT_TRUE(wm_current_window_verify_f(b));
    EXPECT_FALSE(wm_current_window_verify_f(a));
    wm_current_window_pop();
    // The level held the caller's (no) port; now it holds b.
    EXPECT_TRUE(wm_current_window_verify_f(b));
    EXPECT_EQ(wm_current_window_depth_get_f(), 0);
    pl::set_port(nullptr);
    // A number that belongs to no window is answered with false.
    EXPECT_FALSE(wm_current_window_verify_f(70000));
}

} // namespace

namespace {

TEST_F(ToolboxTest, AnArrowBarSplitsIntoHalvesThatShareALine)
{
    AB_ARROW_BAR_TYPE bar{};
    const gm_2d_rect_type vertical = {20, 5, 120, 21};
    // The orientation follows from the rectangle's shape: this one is 100 high and 16 wide and
    // gives 0, the wide one below gives 1. The middle is (20 + 120) / 2 = 70, and the first half
    // ends at 71 because bottom and right edges are exclusive, so row 70 lies in both halves.
    ab_arrow_bar_rect_calculate(&bar, &vertical);
    EXPECT_EQ(bar.orientation, 0);
    EXPECT_EQ(bar.first.top, 20);
    EXPECT_EQ(bar.first.bottom, 71);
    EXPECT_EQ(bar.second.top, 70);
    EXPECT_EQ(bar.second.bottom, 120);
    EXPECT_EQ(bar.first.left, 5);
    EXPECT_EQ(bar.second.right, 21);
    const gm_2d_rect_type horizontal = {5, 20, 21, 120};
    ab_arrow_bar_rect_calculate(&bar, &horizontal);
    EXPECT_EQ(bar.orientation, 1);
    EXPECT_EQ(bar.first.left, 20);
    EXPECT_EQ(bar.first.right, 71);
    EXPECT_EQ(bar.second.left, 70);
    EXPECT_EQ(bar.first.top, 5);
}

// A pointer row with the speed and the pressed half it should give.
struct TrackCase {
    int16_t v;
    int32_t value;
    int16_t part;
};

TEST_F(ToolboxTest, TheArrowBarTurnsTheDistanceFromItsMiddleIntoASpeed)
{
    AB_ARROW_BAR_TYPE bar{};
    // The limits bound the size of a step; the half that is hit supplies the sign.
    bar.minimum = 1;
    bar.maximum = 10;
    const gm_2d_rect_type bounds = {0, 0, 100, 16};
    ab_arrow_bar_rect_calculate(&bar, &bounds);
    // The middle is row 50, and the figures fit minimum + distance * (maximum - minimum) / 50 with
    // the fraction dropped. Row 99 is 49 away, giving 1 + 441 / 50 = 9, negative in the second
    // half.
    const TrackCase cases[] = {
        {0, 10, AB_PART_FIRST},    // the top: the full step
        {50, 1, AB_PART_FIRST},    // the shared middle line belongs to the first half
        {51, -1, AB_PART_SECOND},  // just below the middle
        {99, -9, AB_PART_SECOND},  // the last row
        {150, 0, AB_PART_NONE},    // outside both: absolute mode lets go
    };
    for (const TrackCase& c : cases) {
        gm_2d_point_type p{c.v, 8};
        ab_arrow_bar_track(&bar, &p, false);
        EXPECT_EQ(bar.value, c.value) << c.v;
        EXPECT_EQ(bar.pressed_part, c.part) << c.v;
    }
    // Relative mode: each half pushes the value its own way.
    bar.relative = 1;
    bar.value = 0;
    gm_2d_point_type top{0, 8}, bottom{99, 8};
    // Two tracks at the top add 10 each and reach 20, past the maximum, which limits one step and
    // not the running total. Row 99 then takes 9 away and leaves 11.
    ab_arrow_bar_track(&bar, &top, false);
    ab_arrow_bar_track(&bar, &top, false);
    EXPECT_EQ(bar.value, 20);
    ab_arrow_bar_track(&bar, &bottom, false);
    EXPECT_EQ(bar.value, 11);
}

} // namespace

namespace {

TEST_F(ToolboxTest, ACollapsedWindowKeepsItsHeightForExpandingAndSelectingExpandsIt)
{
    pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
    const gm_2d_rect_type asked = {100, 100, 300, 400};
    const int16_t id = wm_window_create_f(&asked, "Stage", true, 0, 0, 0);
    ASSERT_GE(id, 0);
    const int32_t w = wm_window_ptr_get_f(id);
    // Measured afresh at each call, so the same lambda serves before and after every change. It
    // needs a live window and must not be called once the window is disposed.
    auto height = [&] {
        const pl::Rect r = pl::window_content_global(w);
        return r.bottom - r.top;
    };
    auto width = [&] { return pl::window_port_bounds(w).right; };
    ASSERT_EQ(height(), 200);
    EXPECT_FALSE(wm_window_collapsed_f(id));
    wm_window_collapse(id, true);
    EXPECT_TRUE(wm_window_collapsed_f(id));
    EXPECT_EQ(height(), 0);
    EXPECT_EQ(width(), 300);
    // Collapsing it again must not forget the height it had.
    wm_window_collapse(id, true);
    // The height is 0 by now, so if the second collapse had stored the current height, expanding
    // would bring back 0 instead of 200.
    wm_window_collapse(id, false);
    EXPECT_FALSE(wm_window_collapsed_f(id));
    EXPECT_EQ(height(), 200);
    EXPECT_EQ(width(), 300);
    // Expanding an expanded window changes nothing.
    wm_window_collapse(id, false);
    EXPECT_EQ(height(), 200);
    // Brought to the front, a collapsed window opens again.
    wm_window_collapse(id, true);
    // Selecting expands without a separate call, and to the remembered height.
    wm_window_select(id, -1);
    EXPECT_FALSE(wm_window_collapsed_f(id));
    EXPECT_EQ(height(), 200);
    // A window made in the slot of a collapsed one is not collapsed; no window, no state.
    wm_window_collapse(id, true);
    wm_window_dispose(id);
    EXPECT_FALSE(wm_window_collapsed_f(id));
    const int16_t again = wm_window_create_f(&asked, "Stage", true, 0, 0, 0);
    // The check that follows means something only if the same slot is reused, because a leftover
    // collapsed state would be kept under that id.
    ASSERT_EQ(again, id);
    EXPECT_FALSE(wm_window_collapsed_f(again));
    // Ids past the table and below 0 are ignored when collapsing or asking, so no state is kept
    // for them.
    wm_window_collapse(int16_t(WM_WINDOW_MAX + 3), true);
    EXPECT_FALSE(wm_window_collapsed_f(int16_t(WM_WINDOW_MAX + 3)));
    EXPECT_FALSE(wm_window_collapsed_f(-1));
    wm_window_dispose(again);
}

} // namespace
