// The base view: layout, clipping, the current-view stack, states, focus, help texts
// and notifications.
#include <fstream>

#include "bdv_border_view.h"
#include "gm_2d.h"
#include "pl_resources.h"
#include "st_strings.h"
#include "tv_test_support.h"
#include "views_fixture.h"

namespace {

// Builds small trees of views under a root and checks what the view base class computes, records
// or draws for them. Results are read back as rectangles, as entries in views_log() and
// root->touched, as pixels of a platform window, or as draw records. The drawing tests work on
// global state (the current-view stack, the window stack, the clip stack and the current port), so
// a push there must be matched by a pop or the next check starts from the wrong depth. Rectangles
// are written top, left, bottom, right, and points vertical first.
struct AnchorCase {
    // A positive value counts forward from the parent's top or left edge and a negative one back
    // from its bottom or right edge. Zero is the parent's own edge on that side.
    gm_2d_rect_type anchors;
    // Given in the same coordinates as the parent's bounds, not relative to the parent's corner.
    gm_2d_rect_type expected;
};

// Takes the setup from ViewsTest and one table row from the parameter interface, so a failing row
// is reported as a test of its own.
class ViewLayoutTest : public ViewsTest, public testing::WithParamInterface<AnchorCase> {};

// The parent is a window root at {50, 40, 250, 340}: 200 high, 300 wide.
TEST_P(ViewLayoutTest, AnchorsCountFromTheEdgeTheirSignSays)
{
    gm_2d_rect_type r = {50, 40, 250, 340};
    // The root starts at 50, 40 instead of 0, 0, so a child whose bounds were left relative to its
    // parent would fail here.
    root = make_view<TestRoot>(nullptr, 0, r, "root", 2);
    auto* child = make_view<TestView>(root, 1, GetParam().anchors);
    gm_2d_rect_type b;
    child->bounds_get(&b);
    EXPECT_EQ(rect_text(b), rect_text(GetParam().expected));
}

// The second row worked through: top 50 + 10 = 60, left 340 - 100 = 240, bottom 250 - 10 = 240,
// and right stays at the parent's 340.
INSTANTIATE_TEST_SUITE_P(
    Anchors, ViewLayoutTest,
    testing::Values(AnchorCase{{0, 0, 0, 0}, {50, 40, 250, 340}},          // fills the parent
                    AnchorCase{{10, -100, -10, 0}, {60, 240, 240, 340}},   // strip along the right edge
                    AnchorCase{{-20, 0, 0, 0}, {230, 40, 250, 340}},       // the bottom 20 pixels
                    AnchorCase{{10, 10, 30, 110}, {60, 50, 80, 150}},      // fixed 20 x 100
                    AnchorCase{{0, 0, -30, -50}, {50, 40, 220, 290}}));    // insets from the bottom right

TEST_F(ViewsTest, ChildrenFollowTheirAnchorsWhenTheParentIsResized)
{
    // Width comes first, then height, so the root's rectangle is {0, 0, 200, 300}.
    make_root(300, 200);
    auto* strip = make_view<TestView>(root, 1, {10, -100, -10, 0});
    auto* fixed = make_view<TestView>(root, 2, {10, 10, 30, 110});
    gm_2d_rect_type grown = {0, 0, 400, 500};
    root->bounds_set(&grown);
    // Setting the root's bounds leaves the children's rectangles as they were; this second step
    // makes them follow their anchors again.
    root->resize_contents();
    gm_2d_rect_type b;
    strip->bounds_get(&b);
    // Left is the new width less the anchor, 500 - 100 = 400, and bottom is 400 - 10 = 390, while
    // the top is still 10.
    EXPECT_EQ(rect_text(b), "10,400,390,500");
    fixed->bounds_get(&b);
    // Four positive anchors depend on the parent's top left corner alone, and that did not move.
    EXPECT_EQ(rect_text(b), "10,10,30,110");
}

TEST_F(ViewsTest, ChildOfAScrolledItemMovesByMinusTheScroll)
{
    make_root();
    auto* item = make_view<TestEnclosure>(root, 1, {20, 20, 120, 220});
    // The scroll is set before the child is made because the test reads the bounds that creation
    // computes; no recalculation follows.
    item->scroll_h = 5;
    item->scroll_v = 8;
    auto* child = make_view<TestView>(item, 2, {10, 10, 30, 110});
    gm_2d_rect_type b;
    child->bounds_get(&b);
    // Top is 20 + 10 - 8 = 22 and left is 20 + 10 - 5 = 25. Bottom and right shift by the same
    // amounts, so the size stays 20 x 100.
    EXPECT_EQ(rect_text(b), "22,25,42,125");
}

TEST_F(ViewsTest, BoundsOriginShiftsTheComputedBounds)
{
    make_root();
    auto* child = make_view<TestView>(root, 1, {10, 10, 30, 110});
    // The horizontal shift comes first: 3 is added to left and right, -4 to top and bottom, which
    // turns {10, 10, 30, 110} into {6, 13, 26, 113}.
    child->bounds_origin_set(3, -4);
    child->bounds_calc();
    gm_2d_rect_type b;
    child->bounds_get(&b);
    EXPECT_EQ(rect_text(b), "6,13,26,113");
}

TEST_F(ViewsTest, ClipIsTheBoundsCutByEveryAncestor)
{
    make_root(300, 200);
    auto* inner = make_view<TestEnclosure>(root, 1, {150, 250, 250, 350});  // reaches past the root
    // Anchors count from the parent's full bounds, not from its clip, so this view lands at {230,
    // 330, 250, 350}, past the root's bottom and right edges.
    auto* deep = make_view<TestView>(inner, 2, {-20, -20, 0, 0});
    auto* outside = make_view<TestView>(root, 3, {-10, 0, 0, 0});
    gm_2d_rect_type r;
    inner->clip_rect_get(&r);
    EXPECT_EQ(rect_text(r), "150,250,200,300");
    deep->clip_rect_get(&r);
    // An empty intersection is reported as four zeros, never as a rectangle with its bottom above
    // its top.
    EXPECT_EQ(rect_text(r), "0,0,0,0");  // its bounds lie below the root
    outside->clip_rect_get(&r);
    EXPECT_EQ(rect_text(r), "190,0,200,300");

    // Outside its parent's clip a view has no clip, but the hit test still uses its bounds.
    gm_2d_point_type inside_bounds = {235, 335};
    EXPECT_EQ(deep->hit_test_f(&inside_bounds), 1);
    root->clip_rect_get(&r);
    EXPECT_EQ(rect_text(r), "0,0,200,300");  // a root's clip is its bounds
}

TEST_F(ViewsTest, SizeSetKeepsTheTopLeftCorner)
{
    make_root();
    auto* child = make_view<TestView>(root, 1, {10, 20, 30, 40});
    // Width comes first, then height: right becomes 20 + 50 = 70 and bottom 10 + 70 = 80.
    child->size_set(50, 70);
    gm_2d_rect_type b;
    child->bounds_get(&b);
    EXPECT_EQ(rect_text(b), "10,20,80,70");
}

// ---------------------------------------------------------------------------------
// The current-view stack

TEST_F(ViewsTest, NestedPushOfTheSameViewSetsUpOnceAndPopsBackToTheStart)
{
    make_root(300, 200, 2, true);
    auto* view = make_view<TestView>(root, 1, {10, 10, 30, 110}, "v");
    // Turned on before the first push so that the hooks of both pushes and both pops would show in
    // the log.
    view->log_hooks = true;
    pl::Port* before = pl::current_port();
    // Kept as a starting value, since the checks below compare the clip stack with this depth and
    // not with a fixed number.
    const int16_t clip_top = gm_clip_stack_top;

    view->current_view_push_set();
    EXPECT_EQ(pl::current_port(), pl::window_port(platform_window));
    view->current_view_push_set();
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 2);
    // The second push adds to the depth but not to the clip stack, because the view's clip is
    // already in force.
    EXPECT_EQ(gm_clip_stack_top, clip_top + 1);
    ve_view_class::current_view_pop();
    EXPECT_EQ(pl::current_port(), pl::window_port(platform_window));  // the outer push still holds
    ve_view_class::current_view_pop();

    // One pair of hooks for two pairs of calls: the setup belongs to the outermost push and is
    // undone by the last matching pop.
    EXPECT_EQ(views_log(), (std::vector<std::string>{"v.view_push", "v.view_pop"}));
    EXPECT_EQ(pl::current_port(), before);
    EXPECT_EQ(gm_clip_stack_top, clip_top);
    // The push also entered the window on the window stack, so that stack has to be empty again as
    // well.
    EXPECT_EQ(wm_current_window_depth_get_f(), 0);
    EXPECT_EQ(ve_view_class::current_view_get_f(), nullptr);
}

TEST_F(ViewsTest, TheThirtyFirstPushIsIgnoredAndItsPopTakesNothing)
{
    make_root(300, 200, 2, true);
    auto* a = make_view<TestView>(root, 1, {0, 0, 10, 10}, "a");
    auto* b = make_view<TestView>(root, 2, {0, 0, 10, 10}, "b");
    // Alternating the two views makes every push a change of view instead of a nested push of the
    // current one. The last index, 29, is odd, so b ends on top.
    for (int i = 0; i < 30; ++i) (i % 2 ? b : a)->current_view_push_set();
    EXPECT_EQ(ve_view_class::current_view_get_f(), b);
    a->current_view_push_set();  // the 31st
    // The stack holds 30 entries. A push beyond that changes neither the depth nor the current
    // view, but it is remembered so that its own pop can be matched.
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 30);
    EXPECT_EQ(ve_view_class::current_view_get_f(), b);
    ve_view_class::current_view_pop();  // pops the refused push
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 30);
    EXPECT_EQ(ve_view_class::current_view_get_f(), b);
    // Thirty pops for the thirty pushes that were accepted. If the refused push had cost an entry,
    // the stack would run out one pop early.
    for (int i = 0; i < 30; ++i) ve_view_class::current_view_pop();
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
    EXPECT_EQ(wm_current_window_depth_get_f(), 0);
    // The clip stack's top is an index, so -1 means it is empty.
    EXPECT_EQ(gm_clip_stack_top, -1);
    ve_view_class::current_view_pop();  // on an empty stack: nothing
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
}

TEST_F(ViewsTest, DisposingAViewOnTheStackLeavesEntriesThatStillRestoreThePort)
{
    make_root(300, 200, 2, true);
    auto* a = make_view<TestView>(root, 1, {0, 0, 10, 10}, "a");
    auto* b = make_view<TestView>(root, 2, {0, 0, 10, 10}, "b");
    a->log_hooks = b->log_hooks = true;
    pl::Port* before = pl::current_port();
    a->current_view_push_set();
    b->current_view_push_set();
    // Drops the entries written by the two pushes, so that the emptiness check at the end speaks
    // for the disposals and the pops alone.
    views_log().clear();
    // The view lower in the stack goes first, so disposal has to find a view's entry wherever it
    // lies and not just on top.
    a->dispose();
    b->dispose();
    EXPECT_EQ(ve_view_class::current_view_get_f(), nullptr);
    // The entries outlive their views. They still hold the port, window and clip to put back, so
    // the caller owes the same number of pops as before.
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 2);
    ve_view_class::current_view_pop();
    ve_view_class::current_view_pop();
    EXPECT_TRUE(views_log().empty());  // no hook of a disposed view runs
    EXPECT_EQ(pl::current_port(), before);
    EXPECT_EQ(wm_current_window_depth_get_f(), 0);
    EXPECT_EQ(gm_clip_stack_top, -1);
}

TEST_F(ViewsTest, CurrentViewDrawsInsideItsClipWithItsTextSettings)
{
    make_root(120, 80, 2, true);
    auto* panel = make_view<TestEnclosure>(root, 1, {10, 10, 40, 60});
    // In window coordinates the view is {30, 30, 70, 110}. Cut by the panel's {10, 10, 40, 60},
    // that leaves {30, 30, 40, 60}.
    auto* view = make_view<TestView>(panel, 2, {20, 20, 60, 100}, "v");  // reaches past the panel
    view->draw_paint = {0, 0, 80, 120};                                  // paints everything it may
    view->text_size_set(18);
    view->text_font_set(4);

    view->current_view_push_set();
    // Size and font are global text settings, so they can be read directly while the view is
    // current.
    EXPECT_EQ(gm_text_size_get_f(), 18);
    EXPECT_EQ(gm_text_font_get_f(), 4);
    view->draw();
    ve_view_class::current_view_pop();

    // Only the part inside the panel's clip changed: {30, 30, 40, 60}.
    const uint32_t white = 0xFFFFFFFFu;
    // pixel() takes the horizontal position first, the reverse of the rectangles. Right and bottom
    // edges are excluded, so 59, 39 is the last painted corner, and 60 across or 40 down is
    // already outside.
    EXPECT_NE(pixel(30, 30), white);
    EXPECT_NE(pixel(59, 39), white);
    EXPECT_EQ(pixel(29, 30), white);
    EXPECT_EQ(pixel(30, 29), white);
    EXPECT_EQ(pixel(60, 35), white);
    EXPECT_EQ(pixel(35, 40), white);
}

TEST_F(ViewsTest, WhileTheWindowDrawsOffScreenTheViewDrawsIntoTheBuffer)
{
    make_root(120, 80, 2, true);
    auto* view = make_view<TestView>(root, 1, {0, 0, 0, 0});
    pl::Port* window_port = pl::window_port(platform_window);
    pl::set_port(window_port);
    char** buffer = os_off_screen_allocate(nullptr);
    ASSERT_NE(buffer, nullptr);
    os_off_screen_drawing_set(buffer);
    pl::Port* world = os_off_screen_port_get_f(window_port);
    ASSERT_NE(world, nullptr);
    // With no port current before the push, the null expected after the pop shows that the earlier
    // port comes back and the buffer's does not linger.
    pl::set_port(nullptr);

    view->current_view_push_set();
    // The push takes its port from the window's drawing state: while a buffer is set for the
    // window, the view gets the buffer's port without knowing about it.
    EXPECT_EQ(pl::current_port(), world);
    ve_view_class::current_view_pop();
    EXPECT_EQ(pl::current_port(), nullptr);

    // Ends the redirection but keeps the buffer, so the next push must choose the window's port
    // although the buffer still exists.
    os_off_screen_drawing_clear(buffer);
    view->current_view_push_set();
    EXPECT_EQ(pl::current_port(), window_port);
    ve_view_class::current_view_pop();
    os_off_screen_deallocate(buffer);
}

TEST_F(ViewsTest, ABorderDrawsItsFrameAndTitleInsideItsBounds)
{
    make_root(200, 120, 2, true);
    char title[] = "Options";
    // After the id come top, left, bottom and right, which are the edges compared below.
    bdv_border_view* border = bdv_border_view::create_border_view_f(root, 7, 10, 10, 90, 150, title);
    ASSERT_NE(border, nullptr);
    pl::draw_log_start();
    // Called without a push of its own; the depth check at the end shows that drawing leaves no
    // entry behind on the current-view stack.
    border->draw();
    const std::vector<pl::DrawRecord> records = pl::draw_log_take();
    pl::draw_log_stop();
    // Without these flags the loop would pass on an empty record list, since its checks run only
    // for records that exist.
    bool framed = false, titled = false;
    for (const pl::DrawRecord& r : records) {
        if (r.op == "frame_rect") {
            framed = true;
            EXPECT_EQ(r.rect.left, 10);
            EXPECT_EQ(r.rect.right, 150);
            EXPECT_EQ(r.rect.bottom, 90);
            EXPECT_GT(r.rect.top, 10);  // the top line runs through the title
        }
        if (r.op == "text") {
            titled = true;
            EXPECT_EQ(r.text, "Options");
            EXPECT_GE(r.rect.left, 10);
            EXPECT_GE(r.rect.top, 10);
        }
    }
    EXPECT_TRUE(framed);
    EXPECT_TRUE(titled);
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
}

TEST_F(ViewsTest, APortWhoseWindowClosedMeanwhileIsNotMadeCurrentAgain)
{
    make_root(120, 80, 2, true);
    const int32_t other = pl::window_create(pl::Rect{200, 200, 260, 300}, "Other", true, pl::WindowStyle{}, 0);
    wm_current_window_push_set(other);
    wm_current_window_push_set(platform_window);  // remembers the other window's port
    EXPECT_EQ(pl::current_port(), pl::window_port(platform_window));
    // Closes the window while the second stack entry still remembers its port.
    pl::window_dispose(other);
    wm_current_window_pop();
    // The remembered port no longer exists, so the pop leaves no port current instead of bringing
    // back a dangling one.
    EXPECT_EQ(pl::current_port(), nullptr);
    wm_current_window_pop();
    EXPECT_EQ(wm_current_window_depth_get_f(), 0);
    // An id without a window changes no port but still takes one pop.
    pl::set_port(pl::window_port(platform_window));
    wm_current_window_push_set(-1);
    EXPECT_EQ(pl::current_port(), pl::window_port(platform_window));
    EXPECT_EQ(wm_current_window_depth_get_f(), 1);
    wm_current_window_pop();
    EXPECT_EQ(pl::current_port(), pl::window_port(platform_window));
}

TEST_F(ViewsTest, PopRestoresTheTextSettingsOfTheViewBelow)
{
    make_root(120, 80, 2, true);
    auto* outer = make_view<TestView>(root, 1, {0, 0, 0, 0}, "outer");
    auto* inner = make_view<TestView>(root, 2, {0, 0, 0, 0}, "inner");
    outer->text_size_set(10);
    inner->text_size_set(24);
    outer->current_view_push_set();
    inner->current_view_push_set();
    EXPECT_EQ(gm_text_size_get_f(), 24);
    ve_view_class::current_view_pop();
    // The text size is global, so the pop has to install the outer view's 10 again or the outer
    // view would go on drawing at 24.
    EXPECT_EQ(gm_text_size_get_f(), 10);
    ve_view_class::current_view_pop();
}

// ---------------------------------------------------------------------------------
// States, erasing, invalidation

TEST_F(ViewsTest, EnableChangeInvalidatesOnlyOnAChange)
{
    make_root();
    auto* view = make_view<TestView>(root, 1, {10, 10, 30, 110});
    // A new view is already enabled, so this asks for the state it has and must not cause a
    // redraw.
    view->enable_change(1);
    EXPECT_TRUE(root->touched.empty());
    view->enable_change(0);
    // The invalidation is passed to the parent, where the test root keeps the rectangle as text.
    EXPECT_EQ(root->touched, (std::vector<std::string>{"10,10,30,110"}));
    EXPECT_EQ(view->enable_get_f(), 0);
}

TEST_F(ViewsTest, NullColoursAreBlackAndWhiteKeepingTheMatte)
{
    make_root();
    auto* view = make_view<TestView>(root, 1, {0, 0, 0, 0});
    // Neither black nor white, so the null calls below have something to replace. The fourth value
    // is the matte, which they must leave at 7.
    gm_color_type c = {100, 200, 300, 7};
    view->fore_color_set(&c);
    view->back_color_set(&c);
    view->fore_color_set(nullptr);
    view->back_color_set(nullptr);
    gm_color_type fore, back;
    view->fore_color_get(&fore);
    view->back_color_get(&back);
    EXPECT_EQ(fore.red + fore.green + fore.blue, 0);
    EXPECT_EQ(back.red, 65535);
    EXPECT_EQ(back.green, 65535);
    EXPECT_EQ(back.blue, 65535);
    EXPECT_EQ(fore.matte, 7);
    EXPECT_EQ(back.matte, 7);
}

TEST_F(ViewsTest, HideErasesAndInvalidatesShowOnlyInvalidates)
{
    make_root(120, 80, 2, true);
    auto* view = make_view<TestView>(root, 1, {10, 10, 30, 50}, "v");
    pl::set_port(pl::window_port(platform_window));
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    // Fills the window with black first, since erased pixels could not be told from untouched ones
    // on a fresh background.
    pl::paint_rect(pl::Rect{0, 0, 80, 120});
    pl::set_port(nullptr);

    view->hide();
    EXPECT_EQ(view->visable_get_f(), 0);
    EXPECT_EQ(root->touched, (std::vector<std::string>{"10,10,30,50"}));
    EXPECT_NE(pixel(10, 10), 0xFF000000u);  // erased in the window background
    // The last pixel inside {10, 10, 30, 50}: 49 across and 29 down. One further across is
    // outside.
    EXPECT_NE(pixel(49, 29), 0xFF000000u);
    EXPECT_EQ(pixel(50, 29), 0xFF000000u);  // outside the bounds: untouched
    gm_2d_point_type p = {15, 15};
    // The point lies inside the bounds, so the answer 0 comes from the view being hidden.
    EXPECT_EQ(view->hit_test_f(&p), 0);

    view->hide();  // already hidden: nothing
    EXPECT_EQ(root->touched.size(), 1u);
    view->show();
    EXPECT_EQ(view->visable_get_f(), 1);
    EXPECT_EQ(root->touched.size(), 2u);
}

TEST_F(ViewsTest, ResizeInvalidatesOldAndNewAreasInEveryAncestor)
{
    make_root(300, 200);
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* view = make_view<TestView>(panel, 2, {-20, 0, 0, 0});
    gm_2d_rect_type smaller = {0, 0, 100, 300};
    // Changes the panel alone. The view keeps its old rectangle until resize() runs, and that is
    // how the old area is still known for invalidation.
    panel->bounds_set(&smaller);
    view->resize();
    // The panel passes its invalidations up to the root; then the root's own.
    EXPECT_EQ(root->touched, (std::vector<std::string>{"180,0,200,300", "80,0,100,300", "180,0,200,300",
                                                       "80,0,100,300"}));

    // A hidden view only takes its new bounds.
    root->touched.clear();
    // Sets the flag without invalidating, unlike hide(); the list was cleared just before this and
    // is expected to stay empty.
    view->visable_set(0);
    gm_2d_rect_type back = {0, 0, 200, 300};
    panel->bounds_set(&back);
    view->resize();
    EXPECT_TRUE(root->touched.empty());
    gm_2d_rect_type b;
    view->bounds_get(&b);
    EXPECT_EQ(rect_text(b), "180,0,200,300");
}

TEST_F(ViewsTest, VisibilityAndDrawingCountAlongTheChain)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* view = make_view<TestView>(panel, 2, {0, 0, 0, 0});
    EXPECT_EQ(view->visable_f(), 1);
    panel->visable_set(0);
    // visable_f combines the view's own flag with those of its ancestors, while visable_get_f
    // reads the view's own flag, which hiding the panel does not touch.
    EXPECT_EQ(view->visable_f(), 0);
    EXPECT_EQ(view->visable_get_f(), 1);
    // Drawing is a switch separate from visibility: it is still on under a hidden panel, and
    // turning it off at the root reaches the grandchild.
    EXPECT_EQ(view->drawing_enabled_f(), 1);
    EXPECT_EQ(root->draw_flag_set_f(0), 1);
    EXPECT_EQ(view->drawing_enabled_f(), 0);
}

TEST_F(ViewsTest, WindowIdIsFoundUpTheChain)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* view = make_view<TestView>(panel, 2, {0, 0, 0, 0});
    // -1 is the answer when no view on the way up has a window id.
    EXPECT_EQ(view->window_id_find_f(), -1);
    root->window_id_set(7);
    EXPECT_EQ(view->window_id_find_f(), 7);
}

TEST_F(ViewsTest, ChildFindSeesOnlyDirectChildrenAndTheFirstOfEqualIds)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    make_view<TestView>(panel, 5, {0, 0, 0, 0});
    auto* first = make_view<TestView>(root, 3, {0, 0, 0, 0});
    make_view<TestView>(root, 3, {0, 0, 0, 0});
    // The view with id 5 is a grandchild, and the search does not go down into the panel.
    EXPECT_EQ(root->child_find_f(5), nullptr);
    // Two children share id 3, and the one created earlier is found. The later one cannot be
    // reached by its id.
    EXPECT_EQ(root->child_find_f(3), first);
}

// ---------------------------------------------------------------------------------
// Keyboard focus

TEST_F(ViewsTest, FocusRecordsTheNextViewAtEveryLevelOfThePath)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* field = make_view<TestView>(panel, 2, {0, 0, 0, 0});
    auto* edit = make_view<TestView>(root, 3, {0, 0, 0, 0});
    auto* other = make_view<TestView>(root, 4, {0, 0, 0, 0});
    EXPECT_EQ(field->keyboard_focus_set_f(), 1);
    EXPECT_EQ(panel->keyboard_child_get_f(), field);
    // Each level records the next view on the way down, so the root points at the panel and not at
    // the field; keys follow these links.
    EXPECT_EQ(root->keyboard_child_get_f(), panel);
    EXPECT_EQ(edit->keyboard_focus_set_f(), 1);
    EXPECT_EQ(root->keyboard_child_get_f(), edit);

    // The focused field refuses to give the focus up: nothing changes.
    edit->gives_up_focus = 0;
    EXPECT_EQ(other->keyboard_focus_set_f(), 0);
    EXPECT_EQ(root->keyboard_child_get_f(), edit);

    // Forced, it lets go.
    EXPECT_EQ(root->keyboard_child_clear_f(1), 1);
    EXPECT_EQ(root->keyboard_child_get_f(), nullptr);
}

TEST_F(ViewsTest, ADisposedChildIsNoLongerTheFocusChild)
{
    make_root();
    auto* field = make_view<TestView>(root, 2, {0, 0, 0, 0});
    field->keyboard_focus_set_f();
    field->dispose();
    // Disposal has to clear the parent's link, because the key sent next would otherwise be routed
    // to a view that is gone.
    EXPECT_EQ(root->keyboard_child_get_f(), nullptr);
    EXPECT_EQ(root->key('a', 0, 0, 0), 0);
}

// ---------------------------------------------------------------------------------
// Notifications and messages

TEST_F(ViewsTest, ChangesReachTheParentUnlessItCausedThem)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0}, "panel");
    auto* view = make_view<TestView>(panel, 2, {0, 0, 0, 0}, "v");
    view->contents_changed(view, 4);
    // The panel is named as the originator, so it is not told about its own change. That stops a
    // parent and child from notifying each other in a circle.
    view->contents_changed(panel, 5);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"panel.contents_changed4"}));
}

TEST_F(ViewsTest, MessagesClimbToTheFirstViewThatAnswers)
{
    make_root();
    auto* handler = make_view<TestView>(root, 1, {0, 0, 0, 0}, "handler");
    handler->message_answer = 42;
    auto* panel = make_view<TestEnclosure>(root, 2, {0, 0, 0, 0});
    auto* sender = make_view<TestView>(panel, 3, {0, 0, 0, 0});
    // The climb runs through the panel to the root. The handler is a sibling of the panel, so its
    // 42 is never asked for.
    EXPECT_EQ(sender->parent_message_send_f(1, 2), 0);  // nobody on its path answers: the root's 0
    // A child of the handler has it on its path.
    auto* inner = make_view<TestView>(handler, 4, {0, 0, 0, 0});
    EXPECT_EQ(inner->parent_message_send_f(1, 2), 42);
    EXPECT_EQ(root->parent_message_send_f(1, 2), 0);
}

// ---------------------------------------------------------------------------------
// Help texts

TEST_F(ViewsTest, HelpStringIdsComeFromTheParentsKindAndTheChildsIndex)
{
    make_root(300, 200, 2);
    make_view<TestView>(root, 1, {0, 0, 0, 0});
    make_view<TestView>(root, 2, {0, 0, 0, 0});
    auto* third = make_view<TestView>(root, 3, {0, 0, 0, 0});
    const int32_t expected_root[] = {20400, 20401, 20402, 20403};
    // Four ids belong to one view, and the third child starts 3 x 4 = 12 above the root's own
    // group: 20400 + 12 + which.
    const int32_t expected_child[] = {20412, 20413, 20414, 20415};
    for (int16_t which = 0; which < 4; ++which) {
        EXPECT_EQ(root->help_string_resource_id_get_f(which), expected_root[which]);
        EXPECT_EQ(third->help_string_resource_id_get_f(which), expected_child[which]);
    }
}

TEST_F(ViewsTest, HelpTextsAreReadFromStringResources)
{
    const std::string folder = tv_test_temp_dir();
    const std::string path = folder + "/help.json";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is opened as a resource file.
    std::ofstream(path) << R"({"STR ": [{"id": 20412, "text": "Frame rate"},
                                        {"id": 20413, "text": "Frames per minute of the dance"}]})";
    int16_t error = 0;
    std::string message;
    ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;

    make_root(300, 200, 2);
    // These two put the next view third among its siblings, which gives it the ids 20412 and 20413
    // used in the file.
    make_view<TestView>(root, 1, {0, 0, 0, 0});
    make_view<TestView>(root, 2, {0, 0, 0, 0});
    auto* third = make_view<TestView>(root, 3, {0, 0, 0, 0});
    char text[256] = "unchanged";
    EXPECT_EQ(third->help_name_get_f(text, sizeof text), 1);
    EXPECT_STREQ(text, "Frame rate");
    // The return values differ: the name call answers 1 when it finds a text, while the
    // description call answers 0 for success and -1 for a root.
    EXPECT_EQ(third->help_description_get_f(text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "Frames per minute of the dance");
    // Room for five characters and the terminator, so the text is cut and still ends properly.
    char small[6];
    EXPECT_EQ(third->help_name_get_f(small, sizeof small), 1);
    EXPECT_STREQ(small, "Frame");  // cut to the caller's buffer
    EXPECT_EQ(third->help_topic_get_f(text, sizeof text), 0);
    EXPECT_EQ(third->help_disabled_reason_get_f(text, sizeof text), 0);
    EXPECT_EQ(root->help_description_get_f(text, sizeof text, nullptr), -1);  // a root asks nobody
    EXPECT_EQ(root->help_name_get_f(text, sizeof text), 0);
}

// ---------------------------------------------------------------------------------
// Mouse bookkeeping

TEST_F(ViewsTest, BaseMouseOperationsRecordPressesAndMovesAndAnswerDefault)
{
    make_root();
    auto* view = make_view<TestView>(root, 1, {0, 0, 0, 0});
    gm_2d_point_type down = {5, 6}, moved = {7, 8};
    // The qualified name calls the base class version directly and bypasses any override in the
    // test view.
    EXPECT_EQ(view->ve_view_class::mouse_mid_down_f(&down, 0, 100), VE_MOUSE_DEFAULT);
    EXPECT_EQ(view->ve_view_class::mouse_right_move_f(&moved, 0, 110), VE_MOUSE_DEFAULT);
    gm_2d_point_type p;
    view->mouse_down_position_get(&p);
    EXPECT_EQ(p.y, 5);
    EXPECT_EQ(p.x, 6);
    view->mouse_previous_position_get(&p);
    // A move updates the previous position and time but leaves the press position and time alone,
    // so both pairs can be read afterwards.
    EXPECT_EQ(p.y, 7);
    EXPECT_EQ(view->mouse_down_time_get_f(), 100);
    EXPECT_EQ(view->mouse_previous_time_get_f(), 110);
    EXPECT_EQ(view->ve_view_class::mouse_wheel_move_f(&p, 120, 0), VE_MOUSE_DEFAULT);
}

} // namespace
