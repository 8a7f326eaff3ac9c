// The view enclosure: mouse, key, focus and drag routing, drawing and interrupted
// updates, minimum size, templates, item accessors and group borders.
#include <cstring>
#include <fstream>

#include "bdv_border_view.h"
#include "dgt_dialog_template.h"
#include "en_environment.h"
#include "gm_2d.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "sv3_simple_view_3d.h"
#include "tv_test_support.h"
#include "views_fixture.h"

namespace {

// Takes y before x, in step with the top, left, bottom, right order of the rectangles in these
// tests: pt(150, 250) is 150 down and 250 across. Both parameters are int16_t, so swapped
// arguments still compile.
gm_2d_point_type pt(int16_t y, int16_t x)
{
    return gm_2d_point_type{y, x};
}

// ---------------------------------------------------------------------------------
// Mouse routing

TEST_F(ViewsTest, TheChildAddedLaterGetsThePressAndDrawsOnTop)
{
    // The two children overlap from 30 to 50 on both axes. Point (40, 40) lies in both and must
    // hit the one added last, (15, 15) lies in the first alone, and (100, 100) in neither. Drawing
    // runs the other way round, first added first, so the view that gets the press is also the one
    // seen on top.
    make_root();
    auto* under = make_view<TestView>(root, 1, {10, 10, 50, 50}, "under");
    auto* over = make_view<TestView>(root, 2, {30, 30, 70, 70}, "over");
    gm_2d_point_type p = pt(40, 40);
    EXPECT_EQ(root->child_hit_get_f(&p), over);
    p = pt(15, 15);
    EXPECT_EQ(root->child_hit_get_f(&p), under);
    p = pt(100, 100);
    EXPECT_EQ(root->child_hit_get_f(&p), nullptr);
    views_log().clear();
    root->draw();
    EXPECT_EQ(views_log(), (std::vector<std::string>{"under.draw", "over.draw"}));
}

// One row pairs the child's answers to a press and to a click with what the enclosure must return,
// and says whether it must remember the child for later moves.
struct PressCase {
    int32_t down;
    uint8_t click;
    int32_t expected;
    bool tracked;
};

class PressRoutingTest : public ViewsTest, public testing::WithParamInterface<PressCase> {};

// The child is asked about the press first. If it answers default or not handled, the click result
// decides: 1 becomes handled, 0 becomes not handled. Handled and track are passed on as they are,
// and track also makes the child the mouse child.
TEST_P(PressRoutingTest, APressTheChildLeavesAloneIsOfferedAsAClick)
{
    make_root();
    auto* child = make_view<TestView>(root, 1, {10, 10, 50, 50}, "c");
    child->down_result = GetParam().down;
    child->click_result = GetParam().click;
    gm_2d_point_type p = pt(20, 20);
    EXPECT_EQ(root->mouse_down_f(&p, 0, 1), GetParam().expected);
    EXPECT_EQ(root->mouse_child_get_f() == child, GetParam().tracked);
}

// In the second row the child answers the press with default and the click with 0, and the
// enclosure must turn that into not handled instead of passing the default on.
INSTANTIATE_TEST_SUITE_P(Results, PressRoutingTest,
                         testing::Values(PressCase{VE_MOUSE_DEFAULT, 1, VE_MOUSE_HANDLED, false},
                                         PressCase{VE_MOUSE_DEFAULT, 0, VE_MOUSE_NOT_HANDLED, false},
                                         PressCase{VE_MOUSE_NOT_HANDLED, 1, VE_MOUSE_HANDLED, false},
                                         PressCase{VE_MOUSE_HANDLED, 1, VE_MOUSE_HANDLED, false},
                                         PressCase{VE_MOUSE_TRACK, 1, VE_MOUSE_TRACK, true}));

// Child rectangles are relative to the parent, so the knob at {10, 10, 40, 40} in a panel at (10,
// 10) covers 20 to 50 in the window, and the press at (25, 25) hits it. Each level stores just its
// own direct child, which makes a chain from root to panel to knob that moves and the release
// follow without a new hit test.
TEST_F(ViewsTest, APressTrackedByAGrandchildReachesItThroughBothLinks)
{
    make_root(300, 200, 2, true);
    auto* panel = make_view<TestEnclosure>(root, 1, {10, 10, 100, 100}, "panel");
    auto* knob = make_view<TestView>(panel, 2, {10, 10, 40, 40}, "knob");
    knob->down_result = VE_MOUSE_TRACK;
    knob->move_result = VE_MOUSE_TRACK;
    gm_2d_point_type p = pt(25, 25);
    EXPECT_EQ(root->mouse_down_f(&p, 0, 1), VE_MOUSE_TRACK);
    EXPECT_EQ(root->mouse_child_get_f(), panel);
    EXPECT_EQ(panel->mouse_child_get_f(), knob);

    p = pt(150, 250);  // far outside the knob: moves still go to it
    EXPECT_EQ(root->mouse_move_f(&p, 0, 2), VE_MOUSE_TRACK);
    EXPECT_EQ(root->mouse_up_f(&p, 0, 3), VE_MOUSE_DEFAULT);
    // The knob logs its move before the panel and the root do, because each enclosure passes the
    // move down before it records its own. The release ends the tracking at both levels.
    EXPECT_EQ(views_log(),
              (std::vector<std::string>{"knob.down", "knob.move", "panel.move=1", "root.move=1", "knob.up"}));
    EXPECT_EQ(root->mouse_child_get_f(), nullptr);
    EXPECT_EQ(panel->mouse_child_get_f(), nullptr);
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);  // every push was popped
}

// Tracking lasts as long as moves are answered with track. The handled answer must clear the link
// in the panel as well as in the root, or a later press could find a stale child.
TEST_F(ViewsTest, AMoveAnsweredHandledEndsTheTracking)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {10, 10, 100, 100}, "panel");
    auto* knob = make_view<TestView>(panel, 2, {10, 10, 40, 40}, "knob");
    knob->down_result = VE_MOUSE_TRACK;
    knob->move_result = VE_MOUSE_HANDLED;
    gm_2d_point_type p = pt(25, 25);
    root->mouse_down_f(&p, 0, 1);
    EXPECT_EQ(root->mouse_move_f(&p, 0, 2), VE_MOUSE_HANDLED);
    EXPECT_EQ(panel->mouse_child_get_f(), nullptr);
    EXPECT_EQ(root->mouse_child_get_f(), nullptr);
    views_log().clear();
    // The point (25, 25) is still over the knob, yet the move is not delivered: without a tracking
    // link, moves are not routed by position.
    EXPECT_EQ(root->mouse_move_f(&p, 0, 3), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(root->mouse_up_f(&p, 0, 4), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"root.move=2"}));  // nothing reached the knob
}

TEST_F(ViewsTest, AnEmptyEnclosureAnswersNotHandledToALeftPressAndDefaultToOthers)
{
    make_root();
    gm_2d_point_type p = pt(5, 5);
    EXPECT_EQ(root->mouse_down_f(&p, 0, 9), VE_MOUSE_NOT_HANDLED);
    // The press position is recorded even though no child took the press.
    gm_2d_point_type recorded;
    root->mouse_down_position_get(&recorded);
    EXPECT_EQ(recorded.x, 5);
    // An enclosure without children answers a right or middle press with default. Once it has a
    // child, a press that misses it, here (5, 5) against a child starting at (10, 10), is answered
    // with not handled.
    EXPECT_EQ(root->mouse_right_down_f(&p, 0, 9), VE_MOUSE_DEFAULT);
    EXPECT_EQ(root->mouse_mid_down_f(&p, 0, 9), VE_MOUSE_DEFAULT);
    // With a child, a press beside it is not handled.
    make_view<TestView>(root, 1, {10, 10, 20, 20});
    EXPECT_EQ(root->mouse_down_f(&p, 0, 9), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(root->mouse_right_down_f(&p, 0, 9), VE_MOUSE_NOT_HANDLED);
}

TEST_F(ViewsTest, RightPressesAreNotOfferedAsClicks)
{
    make_root();
    auto* child = make_view<TestView>(root, 1, {0, 0, 50, 50}, "c");
    // The child would accept a click, so an offered click would show up as a handled result. The
    // default answer and the single log entry show that none was offered.
    child->click_result = 1;
    gm_2d_point_type p = pt(5, 5);
    EXPECT_EQ(root->mouse_right_down_f(&p, 0, 1), VE_MOUSE_DEFAULT);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"c.right_down"}));
}

// The enclosure keeps a pointer to the tracking child between events. Disposal has to drop it, or
// the next move would be sent to a view that is gone.
TEST_F(ViewsTest, ATrackingChildThatIsDisposedIsForgotten)
{
    make_root();
    auto* knob = make_view<TestView>(root, 1, {0, 0, 50, 50}, "knob");
    knob->down_result = VE_MOUSE_TRACK;
    gm_2d_point_type p = pt(5, 5);
    root->mouse_down_f(&p, 0, 1);
    knob->dispose();
    EXPECT_EQ(root->mouse_child_get_f(), nullptr);
    EXPECT_EQ(root->mouse_move_f(&p, 0, 2), VE_MOUSE_NOT_HANDLED);
}

TEST_F(ViewsTest, ClicksGoToTheVisibleChildUnderThePoint)
{
    make_root();
    auto* child = make_view<TestView>(root, 1, {0, 0, 50, 50}, "c");
    child->click_result = 1;
    gm_2d_point_type p = pt(5, 5);
    EXPECT_EQ(root->click_f(&p, 0, 1), 1);
    // Visibility is checked at both levels. First the child alone is hidden and is passed over;
    // then the child is shown again but its enclosure is hidden, which refuses the click although
    // the child under the point would take it.
    child->visable_set(0);
    EXPECT_EQ(root->click_f(&p, 0, 1), 0);
    child->visable_set(1);
    root->visable_set(0);
    EXPECT_EQ(root->click_f(&p, 0, 1), 0);
}

class WheelView : public TestView {
public:
    int32_t mouse_wheel_move_f(gm_2d_point_type*, int32_t delta, int32_t) override
    {
        // The signed delta goes into the log, so a test can check the direction of the turn as
        // well as its arrival: -120 gives "w.wheel-120".
        views_log().push_back(name + ".wheel" + std::to_string(delta));
        return VE_MOUSE_HANDLED;
    }
};

TEST_F(ViewsTest, TheWheelGoesToTheChildUnderThePoint)
{
    make_root();
    make_view<WheelView>(root, 1, {0, 0, 50, 50}, "w");
    gm_2d_point_type p = pt(10, 10);
    EXPECT_EQ(root->mouse_wheel_move_f(&p, -120, 0), VE_MOUSE_HANDLED);
    // No child covers (100, 100), so the second turn is not handled and must add nothing to the
    // log.
    p = pt(100, 100);
    EXPECT_EQ(root->mouse_wheel_move_f(&p, 120, 0), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"w.wheel-120"}));
}

// ---------------------------------------------------------------------------------
// Keys and Tab

class TabTest : public ViewsTest {
protected:
    // Root: a (field), b (not a field), group {g1, g2} (an enclosure), c (field).
    void SetUp() override
    {
        ViewsTest::SetUp();
        make_root();
        // The order of creation is the Tab order, so moving one of these calls changes the walks
        // the tests expect. The rectangles play no part and are all the same.
        a = make_view<TestView>(root, 1, {0, 0, 10, 10}, "a");
        a->takes_focus = 1;
        b = make_view<TestView>(root, 2, {0, 0, 10, 10}, "b");
        group = make_view<TestEnclosure>(root, 3, {0, 0, 10, 10}, "group");
        group->takes_focus = 1;
        g1 = make_view<TestView>(group, 4, {0, 0, 10, 10}, "g1");
        g1->takes_focus = 1;
        g2 = make_view<TestView>(group, 5, {0, 0, 10, 10}, "g2");
        g2->takes_focus = 1;
        c = make_view<TestView>(root, 6, {0, 0, 10, 10}, "c");
        c->takes_focus = 1;
    }
    // Gives the root's direct child alone. While g1 or g2 has the focus this is the group, and the
    // tests must ask the group for its own keyboard child to tell the two apart.
    ve_view_class* focus() { return root->keyboard_child_get_f(); }
    // Sends a Tab to the root as a real key event, with 0x200 as the modifier bit for Shift. The
    // result tells whether the key was taken.
    uint8_t tab(bool shift = false) { return root->key(9, pl::key_tab, shift ? 0x200 : 0, 0); }

    TestView *a = nullptr, *b = nullptr, *g1 = nullptr, *g2 = nullptr, *c = nullptr;
    TestEnclosure* group = nullptr;
};

// No view has the focus at the start, so the first Tab lands on the first field; five Tabs visit
// a, g1, g2, c and a again. The step from g1 to g2 changes the group's keyboard child while the
// root's stays the group.
TEST_F(TabTest, TabWalksTheFieldsAndWrapsAtTheWindow)
{
    EXPECT_EQ(tab(), 1);
    EXPECT_EQ(focus(), a);
    EXPECT_EQ(tab(), 1);
    EXPECT_EQ(focus(), group);  // b takes no focus
    EXPECT_EQ(group->keyboard_child_get_f(), g1);  // entering the group focuses its first field
    EXPECT_EQ(tab(), 1);
    EXPECT_EQ(group->keyboard_child_get_f(), g2);
    EXPECT_EQ(focus(), group);
    EXPECT_EQ(tab(), 1);  // the group's last field: the focus leaves it
    EXPECT_EQ(focus(), c);
    EXPECT_EQ(tab(), 1);  // the last field: wraps to the first
    EXPECT_EQ(focus(), a);
}

// Starts on the first field, so that the first backward step has to wrap. The walk is a, c, g2,
// g1, a: the direction of travel decides at which end the group is entered.
TEST_F(TabTest, ShiftTabWalksBackwardsAndEntersAGroupAtItsLastField)
{
    a->keyboard_focus_set_f();
    EXPECT_EQ(tab(true), 1);
    EXPECT_EQ(focus(), c);  // wrapped to the last
    EXPECT_EQ(tab(true), 1);
    EXPECT_EQ(focus(), group);
    EXPECT_EQ(group->keyboard_child_get_f(), g2);
    EXPECT_EQ(tab(true), 1);
    EXPECT_EQ(group->keyboard_child_get_f(), g1);
    EXPECT_EQ(tab(true), 1);
    EXPECT_EQ(focus(), a);
}

TEST_F(TabTest, SelectDefaultRunsOnTheViewThatGotTheFocus)
{
    tab();
    EXPECT_EQ(views_log(), (std::vector<std::string>{"a.select_default"}));
}

// The focused view is asked first, then the children in order of creation, going down into the
// group. The focused view is not left out of that second round, so c sees the same key twice, and
// a handler that refuses a key must bear being asked again.
TEST_F(TabTest, AKeyTheFocusDoesNotTakeIsOfferedToEveryChildInOrder)
{
    c->keyboard_focus_set_f();
    views_log().clear();
    EXPECT_EQ(root->key('x', 0, 0, 0), 0);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"c.key120", "a.key120", "b.key120", "g1.key120",
                                                      "g2.key120", "c.key120"}));
    // The round stops at the first view that takes the key: b answers 1, and g1, g2 and c are not
    // asked a second time.
    b->handles_key = 1;
    views_log().clear();
    EXPECT_EQ(root->key('x', 0, 0, 0), 1);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"c.key120", "a.key120", "b.key120"}));
    // A hidden root refuses the key outright, although b would still take it.
    root->visable_set(0);
    EXPECT_EQ(root->key('x', 0, 0, 0), 0);
}

// ---------------------------------------------------------------------------------
// Minimum size

struct MinSizeCase {
    // Top, left, bottom, right within the parent. Negative values, and a zero bottom or right, are
    // measured from the parent's far edge, so {0, 0, 0, 0} fills the parent.
    gm_2d_rect_type anchors;
    int16_t child_width, child_height;  // the child's own minimum (through an inner child)
    int16_t width, height;
};

class MinSizeTest : public ViewsTest, public testing::WithParamInterface<MinSizeCase> {};

TEST_P(MinSizeTest, ChildrenKeepTheirFixedOffsetsAndMinimumSizes)
{
    make_root(400, 400);
    auto* child = make_view<TestEnclosure>(root, 1, GetParam().anchors);
    // The inner view sits at the origin with a fixed size, so its bottom and right edges become
    // the minimum height and width of the child. Without it the child has no minimum of its own.
    if (GetParam().child_width || GetParam().child_height)
        make_view<TestView>(child, 2, {0, 0, GetParam().child_height, GetParam().child_width});
    // Starting at -1 lets the row that expects 0 by 0 notice an output that was not written.
    int16_t w = -1, h = -1;
    root->min_size_get(&w, &h);
    EXPECT_EQ(w, GetParam().width);
    EXPECT_EQ(h, GetParam().height);
}

// A fixed child needs room up to its far edges: right 110, bottom 30. The stretching child needs
// its near offset plus its own minimum, 20 + 50 = 70 wide and 10 + 40 = 50 high. The child
// anchored to the far edges needs its distance from them, 100 by 20.
INSTANTIATE_TEST_SUITE_P(Anchors, MinSizeTest,
                         testing::Values(MinSizeCase{{10, 10, 30, 110}, 0, 0, 110, 30},  // fixed
                                         MinSizeCase{{10, 20, -10, -20}, 50, 40, 70, 50},  // stretches
                                         MinSizeCase{{-20, -100, 0, 0}, 0, 0, 100, 20},  // from the far edges
                                         MinSizeCase{{0, 0, 0, 0}, 0, 0, 0, 0}));

// ---------------------------------------------------------------------------------
// Drawing, updates, activation

TEST_F(ViewsTest, ChildViewsDrawDrawsOnlyTheLeaves)
{
    // The panel must not appear in the log: it is passed through to reach leaf1, while leaf2 hangs
    // directly on the root.
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0}, "panel");
    make_view<TestView>(panel, 2, {0, 0, 0, 0}, "leaf1");
    make_view<TestView>(root, 3, {0, 0, 0, 0}, "leaf2");
    root->child_views_draw(1);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"leaf1.draw", "leaf2.draw"}));
    // The depth is a static count shared by the views, so zero here means that what was pushed on
    // the way down was popped again.
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
}

// Asks for an interrupt as soon as anything has been logged. The log must therefore be empty when
// the update starts, or the pass would stop before its first child.
uint8_t interrupt_after_first_update()
{
    return views_log().empty() ? 0 : 1;
}

TEST_F(ViewsTest, AnInterruptedUpdateLeavesTheRemainingChildrenInvalid)
{
    make_root(300, 200, 2, true);
    auto* first = make_view<TestView>(root, 1, {0, 0, 50, 50}, "first");
    auto* second = make_view<TestView>(root, 2, {60, 60, 100, 100}, "second");
    vw_view_window_interupt_redraw_function_set(interrupt_after_first_update);
    root->invalid_set(1);
    root->update(1);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"first.update"}));
    // The child that was not reached keeps its whole rectangle invalid, so a later pass can draw
    // it completely.
    EXPECT_EQ(second->invalid_get_f(), 1);
    gm_2d_rect_type r;
    second->invalid_rect_get(&r);
    EXPECT_EQ(rect_text(r), "60,60,100,100");
    EXPECT_EQ(first->invalid_get_f(), 0);  // drawn before the interrupt

    // After the pass the registry invalidates what is left, and the flag clears.
    vw_view_window_interupt_redraw_clear();
    // The list is emptied so that it shows just what the next call reports. That call hands the
    // leftover area on for redrawing: second's rectangle alone, since first was already updated.
    root->touched.clear();
    root->invalid_children_touch();
    EXPECT_EQ(root->invalid_get_f(), 0);
    EXPECT_EQ(root->touched, (std::vector<std::string>{"60,60,100,100"}));
}

TEST_F(ViewsTest, NoInterruptOutsideAnUpdateWithoutATest)
{
    // With no interrupt function installed and no update running the answer is 0, and the update
    // below must then reach both children.
    EXPECT_EQ(vw_view_window_interupt_redraw(), 0);
    make_root();
    make_view<TestView>(root, 1, {0, 0, 10, 10}, "a");
    make_view<TestView>(root, 2, {0, 0, 10, 10}, "b");
    root->update(1);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"a.update", "b.update"}));
}

TEST_F(ViewsTest, UpdateOfAHiddenOrSuspendedEnclosureDrawsNothing)
{
    make_root();
    make_view<TestView>(root, 1, {0, 0, 10, 10}, "a");
    // Suspended and hidden enclosures both draw nothing, but they treat the request differently.
    // The suspended one passes the area on as one touched rectangle; the hidden one ends with its
    // invalid flag cleared.
    root->draw_flag_set_f(0);
    root->update(1);
    EXPECT_TRUE(views_log().empty());
    EXPECT_EQ(root->touched.size(), 1u);  // drawn later
    root->draw_flag_set_f(1);
    root->invalid_set(1);
    root->visable_set(0);
    root->update(1);
    EXPECT_TRUE(views_log().empty());
    EXPECT_EQ(root->invalid_get_f(), 0);
}

TEST_F(ViewsTest, ActivationReachesTheSubtreeOnce)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* leaf = make_view<TestView>(panel, 2, {0, 0, 0, 0});
    root->activate();
    EXPECT_EQ(panel->active_get_f(), 1);
    EXPECT_EQ(leaf->active_get_f(), 1);
    // Puts the leaf out of step with its parents on purpose. If the second activation of the root
    // were passed down again, the leaf would become active, so its 0 shows that the root stopped
    // at its own flag.
    leaf->deactivate();
    root->activate();  // already active: the children are not asked again
    EXPECT_EQ(leaf->active_get_f(), 0);
    root->deactivate();
    EXPECT_EQ(panel->active_get_f(), 0);
}

TEST_F(ViewsTest, IdleChangeFollowsTheChildrenUpToTheRoot)
{
    make_root();
    auto* panel = make_view<TestEnclosure>(root, 1, {0, 0, 0, 0});
    auto* leaf = make_view<TestView>(panel, 2, {0, 0, 0, 0});
    leaf->idle_flag_set(1);
    // The change is announced at the panel, not at the root. One call has to work out the panel's
    // flag from its children and then carry on upwards, both when the leaf starts to idle and when
    // it stops.
    panel->idle_change();
    EXPECT_EQ(panel->idle_flag_get_f(), 1);
    EXPECT_EQ(root->idle_flag_get_f(), 1);
    leaf->idle_flag_set(0);
    panel->idle_change();
    EXPECT_EQ(root->idle_flag_get_f(), 0);
}

// ---------------------------------------------------------------------------------
// Drags

uint8_t hilite_count = 0;
// Writes the rectangle into the same log the views use, so a highlight is checked like any other
// view call. The drag pointer is ignored.
void hilite_show(void*, const gm_2d_rect_type* r)
{
    ++hilite_count;
    views_log().push_back("show " + rect_text(*r));
}

// The children stand side by side: left covers x 0 to 50, refuser 60 to 110, right 120 to 170. The
// first step over an accepting child enters it, and tracking begins with the next step, which is
// why two steps over left log one enter and one track, and the single step over right logs just
// its enter.
TEST_F(ViewsTest, ADragEntersAcceptingChildrenAndLeavesThemAsItMoves)
{
    make_root();
    auto* left = make_view<TestView>(root, 1, {0, 0, 50, 50}, "left");
    left->accepts_drag = 1;
    auto* refuser = make_view<TestView>(root, 2, {0, 60, 50, 110}, "refuser");
    auto* right = make_view<TestView>(root, 3, {0, 120, 50, 170}, "right");
    right->accepts_drag = 1;
    // The views get the address of this local as an opaque drag reference; what it points to has
    // no meaning.
    int drag_token = 0;
    void* drag = &drag_token;
    root->drag_tracking_enter(drag);
    gm_2d_point_type p = pt(10, 10);
    root->drag_track(drag, &p);
    root->drag_track(drag, &p);
    EXPECT_EQ(root->drag_child_get_f(), left);
    p = pt(10, 70);
    // Moving onto a view that refuses the drag still leaves the previous one. The refuser gets no
    // enter, and no drag child is kept.
    root->drag_track(drag, &p);
    EXPECT_EQ(root->drag_child_get_f(), nullptr);
    p = pt(10, 130);
    root->drag_track(drag, &p);
    EXPECT_EQ(root->drag_child_get_f(), right);
    root->drag_tracking_leave(drag);
    EXPECT_EQ(root->drag_child_get_f(), nullptr);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"left.drag_enter", "left.drag_track", "left.drag_leave",
                                                      "right.drag_enter", "right.drag_leave"}));
    // The drop's questions go to the child under the point; beside every child: no.
    p = pt(10, 130);
    // The drag has already left, so no drag child is set. The answer must come from looking up the
    // child under the point.
    EXPECT_EQ(root->drag_file_acceptable_f(drag, &p, nullptr), 1);
    p = pt(100, 100);
    EXPECT_EQ(root->drag_file_acceptable_f(drag, &p, nullptr), 0);
    (void)refuser;
}

TEST_F(ViewsTest, APlainViewShowsItsHighlightThroughTheDragLayer)
{
    make_root();
    // A plain base view: it asks the drag layer, which is not installed (no).
    auto* plain = make_view<TestEnclosure>(root, 1, {5, 5, 25, 45});
    gm_2d_point_type p = pt(10, 10);
    // The qualified name bypasses the overrides of the test class and runs the base view's own
    // code, first without a highlight hook and then with one.
    EXPECT_EQ(plain->ve_view_class::drag_acceptable_f(nullptr, &p), 0);
    veh_hooks.drag_hilite_show = hilite_show;
    plain->ve_view_class::drag_tracking_enter(nullptr);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"show 5,5,25,45"}));
}

// ---------------------------------------------------------------------------------
// Item accessors and groups

TEST_F(ViewsTest, ItemAccessorsReachControlsByIdAndIgnoreEverythingElse)
{
    make_root();
    auto* control = make_view<TestControl>(root, 4, {0, 0, 10, 10});
    make_view<TestView>(root, 5, {0, 0, 10, 10});  // not a control
    root->item_value_set_e(4, 17);
    EXPECT_EQ(root->item_value_get_f(4), 17);
    // A view that is not a control and an id that does not exist both read as 0, so the result
    // cannot be told from a control whose value is 0.
    EXPECT_EQ(root->item_value_get_f(5), 0);
    EXPECT_EQ(root->item_value_get_f(99), 0);
    char text[] = "hello";
    root->item_string_set_e(4, text);
    char out[16] = "untouched";
    root->item_string_get(4, out, sizeof out);
    EXPECT_STREQ(out, "hello");
    // Puts a known text back, so that the two failed reads below can be seen to leave the buffer
    // as it was.
    std::strcpy(out, "untouched");
    root->item_string_get(5, out, sizeof out);
    root->item_string_get(99, out, sizeof out);
    EXPECT_STREQ(out, "untouched");
    root->item_long_set_e(4, -7);
    int32_t number = 123;
    EXPECT_EQ(root->item_long_get_f(4, &number), 1);
    EXPECT_EQ(number, -7);
    number = 123;
    // Failed reads of numbers return 0 and leave the output alone, so a caller can preset a
    // fallback: number stays 123 and decimal stays 1.5.
    EXPECT_EQ(root->item_long_get_f(5, &number), 0);
    float decimal = 1.5f;
    EXPECT_EQ(root->item_float_get_f(4, &decimal), 0);
    EXPECT_EQ(decimal, 1.5f);
    EXPECT_EQ(number, 123);
    // The number set through item_long_set_e is kept apart from the value: storing -7 did not
    // disturb the 17.
    EXPECT_EQ(control->value, 17);
}

TEST_F(ViewsTest, GroupOperationsSkipMissingIds)
{
    make_root();
    auto* v3 = make_view<TestView>(root, 3, {0, 0, 10, 10});
    auto* v5 = make_view<TestView>(root, 5, {0, 0, 10, 10});
    // Ids 2, 4 and 6 do not exist and are stepped over without stopping the range.
    root->item_group_disable(2, 6);
    EXPECT_EQ(root->item_is_enabled_f(3), 0);
    EXPECT_EQ(root->item_is_enabled_f(5), 0);
    root->item_group_hide(3, 4);
    EXPECT_EQ(root->item_is_visible_f(3), 0);
    EXPECT_EQ(root->item_is_visible_f(5), 1);
    EXPECT_EQ(root->item_is_visible_f(4), 0);  // no such item
    // The end of the range is included, since 5 is enabled again by a range that ends at 5.
    // Enabling does not show a view: nothing here makes item 3 visible again.
    root->item_group_enable_change(1, 5, 1);
    EXPECT_EQ(v3->enable_get_f(), 1);
    EXPECT_EQ(v5->enable_get_f(), 1);
}

TEST_F(ViewsTest, AGroupBorderLiesSevenPixelsOutsideAndElevenAbove)
{
    make_root(300, 200);
    make_view<TestView>(root, 3, {40, 30, 60, 90});
    make_view<TestView>(root, 4, {70, 30, 90, 90});
    make_view<TestView>(root, 5, {70, 100, 90, 140});
    char title[] = "Options";
    bdv_border_view* border = root->item_group_border_create_f(20, 3, 5, title);
    ASSERT_NE(border, nullptr);
    gm_2d_rect_type b;
    border->bounds_get(&b);
    // The union grows by 7 at the left, bottom and right and by 11 at the top: 40 - 11 = 29, 30 -
    // 7 = 23, 90 + 7 = 97, 140 + 7 = 147.
    EXPECT_EQ(rect_text(b), "29,23,97,147");  // union {40, 30, 90, 140}
    EXPECT_EQ(border->id_get_f(), 20);
    // title_get takes no length, so the buffer must have the full title size.
    char got[BDV_TITLE_SIZE];
    border->title_get(got);
    EXPECT_STREQ(got, "Options");
    root->bounds_get(&b);
    EXPECT_EQ(rect_text(b), "0,0,200,300");  // it fitted: the enclosure did not change
}

TEST_F(ViewsTest, AGroupBorderGrowsTheEnclosureWhenItDoesNotFit)
{
    make_root(300, 200);
    auto* panel = make_view<TestEnclosure>(root, 1, {50, 50, 150, 150});
    make_view<TestView>(panel, 3, {2, 2, 20, 20});  // bounds {52, 52, 70, 70}
    char title[] = "";
    // The first and last id are the same, so one item is enough for a group. Its bounds give the
    // border's left 52 - 7 = 45 and its right and bottom 70 + 7 = 77.
    bdv_border_view* border = panel->item_group_border_create_f(9, 3, 3, title);
    ASSERT_NE(border, nullptr);
    gm_2d_rect_type b;
    panel->bounds_get(&b);
    // The panel moves its top and left edges outwards to hold the border, while its bottom and
    // right stay at 150.
    EXPECT_EQ(rect_text(b), "44,45,150,150");
    border->bounds_get(&b);
    EXPECT_EQ(b.left, 45);
    EXPECT_EQ(b.right, 77);
    EXPECT_EQ(b.bottom, 77);
    EXPECT_EQ(b.top, 44);  // at the top edge, not counted from the bottom
}

TEST_F(ViewsTest, ChildrensBoundsAreTheirUnionOrTheOwnBounds)
{
    make_root(300, 200);
    gm_2d_rect_type b;
    // With no children there is nothing to join, so the enclosure's own bounds are the result.
    root->childrens_bounds_get(&b);
    EXPECT_EQ(rect_text(b), "0,0,200,300");
    make_view<TestView>(root, 1, {10, 20, 30, 40});
    make_view<TestView>(root, 2, {50, 5, 60, 25});
    root->childrens_bounds_get(&b);
    // Each edge is taken by itself: top 10, left 5, bottom 60, right 40. Left comes from the
    // second child and right from the first.
    EXPECT_EQ(rect_text(b), "10,5,60,40");
}

// ---------------------------------------------------------------------------------
// Templates

class TemplateTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        const std::string path = tv_test_temp_dir() + "/templates.json";
        // The stream is a temporary that is closed at the end of this statement, so the text is
        // completely on disk before the file is opened as a resource below.
        std::ofstream(path) << R"({"DITL": [
          {"id": 3900, "name": "test items", "items": [
            {"type": 4, "rect": [10, 20, 30, 100], "text": "OK"},
            {"type": 8, "rect": [40, 20, 56, 200], "text": "Label", "disabled": true},
            {"type": 67, "rect": [60, 10, 120, 210], "text": "Group"},
            {"type": 0, "rect": [130, 10, 150, 50]},
            {"type": 7, "rect": [150, 10, 170, 50], "resource": 1234}
          ]}]})";
        int16_t error = 0;
        std::string message;
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // template that was not loaded.
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
    }
    void TearDown() override
    {
        // The scales and the creation hook are globals. Resetting them here, not in the tests,
        // also covers a test that stops early at a failed assertion; otherwise the next one would
        // read stretched rectangles.
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
        veh_hooks.template_item_create = nullptr;
        ViewsTest::TearDown();
    }
};

TEST_F(TemplateTest, ItemsReadWithTypeScaledRectangleAndText)
{
    char** items = dgt_dialog_template_load_f(3900);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(dgt_dialog_template_item_count_get_f(items), 5);
    en_dialog_item_scale_x = 1.25f;
    en_dialog_item_scale_y = 1.1f;
    gm_2d_rect_type r;
    char text[256];
    int16_t type = 0;
    ASSERT_EQ(dgt_dialog_template_item_get_f(items, 2, &r, text, &type), 1);
    EXPECT_EQ(type, 8);  // without the disabled bit
    // Vertical edges use the y scale and horizontal ones the x scale, with fractions cut off: 40 *
    // 1.1 = 44, 20 * 1.25 = 25, 56 * 1.1 = 61.6 becomes 61, 200 * 1.25 = 250.
    EXPECT_EQ(rect_text(r), "44,25,61,250");
    EXPECT_STREQ(text, "Label");
    ASSERT_EQ(dgt_dialog_template_item_get_f(items, 5, &r, text, &type), 1);
    int16_t id;
    // An item that names a resource returns the id in the first two bytes of the text buffer, not
    // as readable text. It is copied out because a char buffer need not be aligned for an int16_t.
    std::memcpy(&id, text, 2);
    EXPECT_EQ(id, 1234);
    // Items are numbered from 1, so 0 and 6 are both outside this list of five, and a null handle
    // is refused in the same way.
    EXPECT_EQ(dgt_dialog_template_item_get_f(items, 0, &r, text, &type), 0);
    EXPECT_EQ(dgt_dialog_template_item_get_f(items, 6, &r, text, &type), 0);
    EXPECT_EQ(dgt_dialog_template_item_get_f(nullptr, 1, &r, text, &type), 0);
    dgt_dialog_template_unload_f(items);
}

TEST_F(TemplateTest, DamagedTemplatesHaveNoItems)
{
    // A count of 5 items over a block that holds one; and one whose text runs past the end.
    const char five_claimed[] = {4, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 4, 0};
    char** handle = mm_handle_create_f(int32_t(sizeof five_claimed));
    std::memcpy(*handle, five_claimed, sizeof five_claimed);
    // A block that fails the check counts as having no items at all, so a loop over the count does
    // not read past its end.
    EXPECT_EQ(dgt_dialog_template_item_count_get_f(handle), 0);
    gm_2d_rect_type r;
    EXPECT_EQ(dgt_dialog_template_item_get_f(handle, 1, &r, nullptr, nullptr), 0);
    (*handle)[0] = 0;                  // one item
    (*handle)[15] = char(200);          // whose text would be 200 bytes long
    EXPECT_EQ(dgt_dialog_template_item_count_get_f(handle), 0);
    mm_handle_dispose(handle);
}

// Refused are an empty list, an item without a rectangle, one with both text and resource, and one
// with type 400. The accepted list at the end differs from the third just by the missing resource,
// which pins that refusal on the pair.
TEST_F(TemplateTest, TheResourceCheckerRefusesBadItemLists)
{
    std::vector<pl::res_entry> entries;
    std::string error;
    EXPECT_FALSE(pl::res_parse(R"({"DITL": [{"id": 1, "items": []}]})", entries, error));
    EXPECT_FALSE(pl::res_parse(R"({"DITL": [{"id": 1, "items": [{"type": 4}]}]})", entries, error));
    EXPECT_FALSE(pl::res_parse(R"({"DITL": [{"id": 1, "items": [{"type": 4, "rect": [0, 0, 1, 1],
                                   "text": "a", "resource": 2}]}]})", entries, error));
    EXPECT_FALSE(pl::res_parse(R"({"DITL": [{"id": 1, "items": [{"type": 400, "rect": [0, 0, 1, 1]}]}]})",
                               entries, error));
    EXPECT_TRUE(pl::res_parse(R"({"DITL": [{"id": 1, "items": [{"type": 4, "rect": [0, 0, 1, 1], "text": "a"}]}]})",
                              entries, error))
        << error;
}

// Makes a control for every item the enclosure hands up.
uint8_t make_template_control(void* enclosure, int16_t type, int16_t item)
{
    // The hook passes the enclosure as void*, so this cast is right only as long as the caller
    // hands over a ven_view_enclosure_class pointer.
    auto* parent = static_cast<ven_view_enclosure_class*>(enclosure);
    gm_2d_rect_type r;
    // Gives up before anything is made, so a failed lookup leaves no half-built child behind.
    if (!parent->template_item_bounds_get_f(item, &r)) return 0;
    auto* control = make_view<TestControl>(parent, item, r, "item" + std::to_string(item), type);
    char title[256];
    // A missing title is not a failure: the control is still made and keeps the text it had.
    if (parent->template_item_title_get_f(item, title)) control->text = title;
    return 1;
}

TEST_F(TemplateTest, TemplateItemsBecomeChildrenWithTheItemNumberAsId)
{
    make_root(300, 200);
    ASSERT_EQ(root->template_set_f(3900), 1);
    EXPECT_EQ(root->template_id_get_f(), 3900);
    // The hook must be in place before the items are created. It supplies the controls for items 1
    // and 2, while the border for item 3 is made without it.
    veh_hooks.template_item_create = make_template_control;
    EXPECT_FALSE(root->template_items_create_e());
    EXPECT_EQ(root->child_count_get_f(), 3);  // button, text, border; types 0 and 7 make nothing
    char text[32];
    root->item_string_get(1, text, sizeof text);
    EXPECT_STREQ(text, "OK");
    root->item_string_get(2, text, sizeof text);
    EXPECT_STREQ(text, "Label");
    auto* border = dynamic_cast<bdv_border_view*>(root->child_find_f(3));
    ASSERT_NE(border, nullptr);
    gm_2d_rect_type b;
    border->bounds_get(&b);
    // The border takes the template's rectangle as it is, without the margins that a border around
    // a group of items gets.
    EXPECT_EQ(rect_text(b), "60,10,120,210");
    EXPECT_EQ(root->template_item_type_get_f(5), 7);
    // A type of 0 is ambiguous: it is the answer for item 6, which does not exist, and also the
    // stored type of item 4.
    EXPECT_EQ(root->template_item_type_get_f(6), 0);
    root->template_bounds_get(&b);
    // Items that become no view still count: the bottom edge of 170 comes from item 5.
    EXPECT_EQ(rect_text(b), "10,10,170,210");
    char title[256];
    EXPECT_EQ(root->template_item_title_get_f(4, title), 0);
}

// Items that nobody can make are skipped without an error, so creation goes on to item 3.
TEST_F(TemplateTest, WithoutAnInstalledControlClassOnlyTheBorderIsMade)
{
    make_root(300, 200);
    root->template_set_f(3900);
    EXPECT_FALSE(root->template_items_create_e());
    EXPECT_EQ(root->child_count_get_f(), 1);
    EXPECT_NE(dynamic_cast<bdv_border_view*>(root->child_find_f(3)), nullptr);
}

uint8_t fail_on_second_item(void* enclosure, int16_t type, int16_t item)
{
    // Item 2 reports an error before it returns 0; the others go to the normal maker. Had creation
    // carried on, the border for item 3 would have raised the child count.
    if (item == 2) {
        em_error_report(1, 12);
        return 0;
    }
    return make_template_control(enclosure, type, item);
}

TEST_F(TemplateTest, CreationStopsAtTheFirstItemThatLeavesAnError)
{
    make_root(300, 200);
    root->template_set_f(3900);
    veh_hooks.template_item_create = fail_on_second_item;
    EXPECT_TRUE(root->template_items_create_e());
    // Nothing is rolled back: after an error the caller is left with a partly filled enclosure.
    EXPECT_EQ(root->child_count_get_f(), 1);  // item 1 stays
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(TemplateTest, WithoutATemplateNothingIsMadeOrRead)
{
    make_root(300, 200);
    EXPECT_FALSE(root->template_items_create_e());
    // Four different values make an overwritten edge visible; both calls must leave the rectangle
    // as it was.
    gm_2d_rect_type r = {1, 2, 3, 4};
    EXPECT_EQ(root->template_item_bounds_get_f(1, &r), 0);
    root->template_bounds_get(&r);
    EXPECT_EQ(rect_text(r), "1,2,3,4");
    EXPECT_EQ(root->template_set_f(3999), 0);  // no such resource
    EXPECT_EQ(root->template_hndl_get_f(), nullptr);
    // Clears the error state before the test ends, so that the failed lookup cannot affect what
    // runs next.
    em_error_reset();
}

TEST_F(TemplateTest, FitToScreenStretchesAListToTheScreenWithinItsLimits)
{
    make_root(300, 200);
    root->template_set_f(3900);
    const std::vector<pl::Rect> screens = {pl::Rect{0, 0, 800, 1000}};
    pl::test_set_screens(screens);
    gm_2d_rect_type screen;
    gm_screen_rect_get(&screen);
    // The height is read back through the same call views can use, instead of being taken from the
    // literal above.
    const int16_t screen_height = int16_t(screen.bottom - screen.top);
    gm_2d_rect_type r;
    EXPECT_EQ(root->template_item_bounds_fit_to_screen_get_f(1, &r, 100, 600), 1);
    EXPECT_EQ(r.top, 10);
    // The bottom is the nearer of two limits: the top plus the largest height, 10 + 600 = 610, or
    // 60 above the bottom of the screen. On a screen 800 high that second limit would be 740, so
    // 610 wins.
    EXPECT_EQ(r.bottom, std::min<int>(10 + 600, screen_height - 60));
    // With a largest height of 50 the list ends at 10 + 50 = 60, which is below the wanted minimum
    // of 100. The result is 0, but the rectangle is filled in all the same.
    EXPECT_EQ(root->template_item_bounds_fit_to_screen_get_f(1, &r, 100, 50), 0);  // cut to 50: too small
    EXPECT_EQ(r.bottom, 60);
    EXPECT_EQ(root->template_item_bounds_fit_to_screen_get_f(9, &r, 100, 600), 0);
}

} // namespace

namespace {

// ---------------------------------------------------------------------------------
// Simple 3D views

struct SimpleViewCase {
    int16_t view;
    float axis0, axis1;
};

TEST(SimpleViews, AnglesAndViewsConvertBothWays)
{
    const SimpleViewCase cases[] = {{0, 0, 0}, {1, 0, 90}, {2, -90, 0}, {3, 0, 180}, {4, 0, -90}, {5, 90, 0}};
    for (const SimpleViewCase& c : cases) {
        float a0 = -1, a1 = -1, a2 = -1;
        sv3_simple_view_3d_to_degrees(c.view, &a0, &a1, &a2);
        EXPECT_EQ(a0, c.axis0) << c.view;
        EXPECT_EQ(a1, c.axis1) << c.view;
        EXPECT_EQ(a2, 0.0f);
        // The third angle goes in as 33 although the forward conversion gives 0, which shows that
        // it has no part in finding the view.
        EXPECT_EQ(sv3_simple_view_3d_degrees_to_view(c.axis0, c.axis1, 33.0f), c.view);
    }
    float a0 = -1, a1 = -1, a2 = -1;
    // Numbers outside 0 to 5 give the angles of view 0 and no error, so the result does not show
    // that the view was unknown.
    sv3_simple_view_3d_to_degrees(6, &a0, &a1, &a2);
    EXPECT_EQ(a0, 0.0f);
    EXPECT_EQ(a1, 0.0f);
    sv3_simple_view_3d_to_degrees(-1, &a0, &a1, &a2);
    EXPECT_EQ(a1, 0.0f);
    // Angles are not rounded to the nearest view: 90.5 matches nothing. Two angles that each occur
    // in the table, 90 and 90, still give no view when the pair is not in it.
    EXPECT_EQ(sv3_simple_view_3d_degrees_to_view(0, 90.5f, 0), SV3_SIMPLE_VIEW_NONE);
    EXPECT_EQ(sv3_simple_view_3d_degrees_to_view(90, 90, 0), SV3_SIMPLE_VIEW_NONE);
}

} // namespace
