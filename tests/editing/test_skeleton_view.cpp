// The skeleton view: presses over synthetic events and the fake tick clock (clicks,
// double clicks, cycling through overlapped joints, Shift toggles, holds and drags,
// presses in empty space and the joint menus), the drawing-style keys, the vertical
// origin, resetting the pose; and menu 10 built and chosen from.
#include "../classes_mac/toolbox_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "jsm_joint_selection_menu.h"
#include "mn_menus.h"
#include "o3d_object_draw.h"
#include "pl_clock.h"
#include "pl_presenters.h"
#include "qt_quaternion.h"
#include "sjr_joint_ranges.h"
#include "sk_test_figure.h"
#include "ssl_skeleton_selections.h"
#include "skv_skeleton_view.h"

namespace {

using namespace sk_test;
using Joints = std::vector<int16_t>;

// A skeleton view whose hits, drags and press passes tests control: hits come from a
// table of points (or from the real drawing), drags are recorded, and each pass of a
// press loop advances the fake clock one tick and plays the script's moves and release.
class ScriptedView : public skv_skeleton_view {
public:
    // One scripted mouse event. press_wait stops at the first step that is not yet due, so a
    // script has to list its steps by rising tick.
    struct Step {
        int32_t tick;  // after the press
        bool release;
        gm_2d_point_type at;
    };
    // What the view held when a drag pass ran: the joint being dragged and a copy of the whole
    // selection, taken then because later passes may change it.
    struct Drag {
        int16_t joint;
        Joints selected;
    };
    // Keyed by y and then x, the order of the point type's own fields. Only exact points match, so
    // a press one pixel off a listed point hits nothing.
    std::map<std::pair<int16_t, int16_t>, Joints> hits;
    bool real_hits = false;
    // Steps of the current press; next indexes the first one not played yet. press() replaces the
    // script and sets next back to 0 each time.
    std::vector<Step> script;
    size_t next = 0;
    // Tick at which the current press began. Step ticks count from here, so the same script works
    // at any clock reading.
    uint32_t pressed_at = 0;
    // Id of the window whose local coordinates the script's points use; make_view sets it. A view
    // made without make_view keeps 0 and should not be pressed through a script.
    int32_t window = 0;
    uint32_t modifiers = 0;
    std::vector<Drag> drags;

    // Fills the selection with the joints under the point and answers 1, or answers 0 with the
    // selection empty. Overlapped joints are all reported at once, and choosing among them is left
    // to the click code being tested.
    uint8_t skeleton_hit_test_f(gm_2d_point_type* point, JTS_JOINTS_SELECTION_TYPE_STRUCT** out) override
    {
        // Goes to the base class by its qualified name, since an unqualified call would come back
        // to this override.
        if (real_hits) return skv_skeleton_view::skeleton_hit_test_f(point, out);
        // Cleared before the lookup, so that a miss hands back an empty selection and not what an
        // earlier call left in it.
        jts_joints_selection_set_all(out, 0);
        auto it = hits.find({point->y, point->x});
        if (it == hits.end()) return 0;
        for (int16_t j : it->second) jts_joint_selection_set(out, j, 1);
        return 1;
    }
    // Replaces the real drag by a record of it, so the pose stays as it was and a test can count
    // the passes and see which joints each would have moved.
    int32_t drag_f(gm_2d_point_type*, int32_t, int32_t) override
    {
        drags.push_back({drag_joint_get_f(), selected(joints_selection_get_f())});
        return 0;
    }
    // Runs once for each pass of the press loop and is what makes time go by there: one tick, then
    // the events due by then. With a release at tick 20, twenty passes go by before the button
    // comes up.
    void press_wait() override
    {
        pl::clock_advance(1);
        const int32_t now = int32_t(pl::ticks() - pressed_at);
        // A loop and not a single test, so that steps sharing a tick, or already overdue, are all
        // played in the same pass and in script order.
        while (next < script.size() && script[next].tick <= now) {
            const Step& s = script[next++];
            // Script points are local to the window while events carry global positions, so each
            // one is converted, with y passed first.
            const pl::Point g = pl::local_to_global(window, pl::Point{s.at.y, s.at.x});
            if (s.release)
                pl::test_release(g, modifiers);
            else
                pl::test_move(g, modifiers, true);
        }
    }
    // Lists the selected joints by rising joint number, whatever order they were selected in.
    // Expected lists must be written in that order too: hand first and elbow second still gives
    // {L_ELBOW, L_HAND}. A null selection gives an empty list.
    static Joints selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection)
    {
        Joints out;
        for (int16_t j = 0; selection && j < JOINT_COUNT; ++j)
            if (jts_joint_selection_get_f(selection, j)) out.push_back(j);
        return out;
    }
};

// Gives each test a fake clock, a figure with a known standing height and one window. Views are
// made by the tests themselves, because several need more than one or a different size.
class SkeletonView : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // Set before any view exists, so that every tick a press sees comes from the tests and
        // hold times are exact.
        pl::clock_use_fake(true);
        pl::clock_advance(1000);
        sk_skeleton_types_register();
        um_initialize();
        o3d_object_draw_install();
        // The current joint belongs to the class and not to a view, so it would carry over from
        // one test to the next and change where cycling through overlapped joints begins.
        skv_skeleton_view::current_joint_test_reset();
        skeleton = make_figure(true);
        // The figure's standing height, as its skeleton information gives it.
        sk_skeleton_info_ptr_get_f(skeleton)->reset_height = 1.6f;
        // Both directions are set, as each joint stores its own twin. The knees are the only pair
        // given here, and the Mirror Twins menu item is tried on them.
        skj_joint_mirror_set_e(skeleton, L_KNEE, R_KNEE);
        skj_joint_mirror_set_e(skeleton, R_KNEE, L_KNEE);
        window = open_window(400, 360);
    }
    // Windows go before the skeleton, because the views in them were given that skeleton. The loop
    // covers every window slot, so windows opened by a single test are disposed too.
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (skeleton) sk_skeleton_hndl_dispose(skeleton);
        // The fake clock is switched off again so that it does not stay in force after this
        // fixture.
        pl::clock_use_fake(false);
        ToolboxTest::TearDown();
    }
    // Makes a 300 by 300 view in the fixture's window and gives it the shared skeleton. A caller
    // that makes several views in a loop disposes each one; otherwise the view stays in the window
    // until TearDown.
    ScriptedView* make_view()
    {
        auto* view = new ScriptedView;
        EXPECT_FALSE(view->init_skeleton_view_e(window, 1, 0, 0, 300, 300, V3C_VIEW_3D_KIND, nullptr));
        view->window = window->window_id_get_f();
        view->skeleton_set_e(skeleton);
        return view;
    }
    // Presses at a point of the view; the script moves and releases the mouse.
    void press(ScriptedView* view, gm_2d_point_type at, bool shift, std::vector<ScriptedView::Step> script)
    {
        // Events left over from an earlier press could otherwise be taken for part of this one,
        // for example an old release that ends it at once.
        pl::flush_events(0xFFFF, 0);
        const pl::Point g = pl::local_to_global(window->window_id_get_f(), pl::Point{at.y, at.x});
        // The shift state is passed twice in two forms: test_mod_shift goes with the synthetic
        // events, the later ones included, and mod_shift goes straight to click_f.
        view->modifiers = shift ? pl::test_mod_shift : 0;
        pl::test_move(g, view->modifiers, true);
        pl::pump();
        // The button has to read as down before click_f starts, or the press could look finished
        // before its first pass.
        pl::test_set_mouse(g, true);
        view->script = std::move(script);
        view->next = 0;
        // Read after the pump and just before the click, so that step tick 1 falls on the first
        // pass of the press loop.
        view->pressed_at = pl::ticks();
        // Runs the whole press: the loop inside calls press_wait, which plays the script, and the
        // selection and drags can be checked on return.
        view->click_f(&at, shift ? pl::mod_shift : 0, int32_t(pl::ticks()));
        // Puts the mouse back up without modifiers, so that the next press starts from the same
        // state whatever the script did.
        pl::test_set_mouse(g, false);
        pl::test_move(g, 0, false);
        pl::pump();
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    RecordingWindow* window = nullptr;
};

// Points of the scripted hits.
constexpr gm_2d_point_type kHand{100, 100};
// The distance is the sum of both offsets, not the straight line: 2 down and 3 across make 5,
// while 3 and 3 make 6, though the straight line there is only about 4.2.
constexpr gm_2d_point_type kHandNear{102, 103};   // 5 pixels from the hand press
constexpr gm_2d_point_type kHandApart{103, 103};  // 6 pixels
constexpr gm_2d_point_type kElbow{150, 100};
// The hits for this point list three joints, which cycling takes in rising joint number.
constexpr gm_2d_point_type kStack{200, 100};      // shoulder, elbow and hand overlap
constexpr gm_2d_point_type kEmpty{40, 40};

// The script of a press that never moves: a single release at the given tick.
std::vector<ScriptedView::Step> released_at(int32_t tick, gm_2d_point_type at)
{
    return {{tick, true, at}};
}

TEST_F(SkeletonView, PressesTurnIntoSelections)
{
    // One press of a case and the selection expected right after it. The wait runs from the end of
    // the press before, so a double click waiting 5 ticks starts at least 6 ticks after the first
    // press began, as that one took a tick itself.
    struct Press {
        int32_t wait;  // ticks before the press
        gm_2d_point_type at;
        bool shift;
        std::vector<ScriptedView::Step> script;
        Joints selected;  // afterwards
    };
    // A case plays its presses in order on one fresh view, so each press starts from the selection
    // the one before it left. The dragged flag covers the case as a whole.
    struct Case {
        const char* name;
        bool gather;
        std::vector<Press> presses;
        bool dragged;
    };
    const auto quick = [](gm_2d_point_type at) { return released_at(1, at); };
    const Joints all = {PELVIS, SPINE, CHEST, NECK, HEAD, L_SHOULDER, L_ELBOW, L_HAND,
                        R_SHOULDER, R_ELBOW, R_HAND, L_HIP, L_KNEE, R_HIP, R_KNEE};
    // The cases sit on both sides of each limit: 5 against 6 pixels for a double click and for a
    // drag, and a release at tick 3 against a move at tick 21 for a hold. A 10 pixel move at tick
    // 2 does not drag, because the press is not yet a hold. Waits of 100 ticks keep presses at the
    // same spot from pairing up as double clicks.
    const std::vector<Case> cases = {
        {"a click selects the joint", false, {{100, kHand, false, quick(kHand), {L_HAND}}}, 0},
        {"a double click within 5 pixels selects all", false,
         {{100, kHand, false, quick(kHand), {L_HAND}}, {5, kHandNear, false, quick(kHandNear), all}}, 0},
        {"6 pixels apart are two single presses", false,
         {{100, kHand, false, quick(kHand), {L_HAND}}, {5, kHandApart, false, quick(kHandApart), {L_HAND}}}, 0},
        {"pressing three overlapped joints steps through them and wraps", false,
         {{100, kStack, false, quick(kStack), {L_SHOULDER}},
          {100, kStack, false, quick(kStack), {L_ELBOW}},
          {100, kStack, false, quick(kStack), {L_HAND}},
          {100, kStack, false, quick(kStack), {L_SHOULDER}}}, 0},
        {"Shift-clicks within 20 ticks add and remove", false,
         {{100, kHand, false, quick(kHand), {L_HAND}},
          {100, kElbow, true, released_at(20, kElbow), {L_ELBOW, L_HAND}},
          {100, kHand, true, released_at(20, kHand), {L_ELBOW}}}, 0},
        {"a hold moved 6 pixels drags the whole selection", false,
         {{100, kHand, false, quick(kHand), {L_HAND}},
          {100, kElbow, true, quick(kElbow), {L_ELBOW, L_HAND}},
          {100, kHand, false, {{21, false, {100, 106}}, {25, true, {100, 106}}}, {L_ELBOW, L_HAND}}}, 1},
        {"a hold moved 5 pixels keeps the selection without a drag", false,
         {{100, kHand, false, quick(kHand), {L_HAND}},
          {100, kElbow, true, quick(kElbow), {L_ELBOW, L_HAND}},
          {100, kHand, false, {{21, false, {100, 105}}, {25, true, {100, 105}}}, {L_ELBOW, L_HAND}}}, 0},
        {"a quick press on a selected joint selects it alone", false,
         {{100, kHand, false, quick(kHand), {L_HAND}},
          {100, kElbow, true, quick(kElbow), {L_ELBOW, L_HAND}},
          {100, kHand, false, {{2, false, {100, 110}}, {3, true, {100, 110}}}, {L_HAND}}}, 0},
        {"empty space released before 40 ticks clears", false,
         {{100, kHand, false, quick(kHand), {L_HAND}}, {100, kEmpty, false, released_at(39, kEmpty), {}}}, 0},
        {"with gather on a click selects the whole range", true,
         {{100, kHand, false, quick(kHand), {L_SHOULDER, L_ELBOW, L_HAND}}}, 0},
    };
    for (const Case& c : cases) {
        // A range of the arm only where gathering is shown.
        if (c.gather) sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, L_HAND);
        ScriptedView* view = make_view();
        view->gather_ranges_set(c.gather);
        view->hits = {{{kHand.y, kHand.x}, {L_HAND}},
                      {{kHandNear.y, kHandNear.x}, {L_HAND}},
                      {{kHandApart.y, kHandApart.x}, {L_HAND}},
                      {{kElbow.y, kElbow.x}, {L_ELBOW}},
                      {{kStack.y, kStack.x}, {L_SHOULDER, L_ELBOW, L_HAND}}};
        // Needed for each case as well as in SetUp, because the case before may have ended on one
        // of the joints stacked at kStack, and the next cycle would go on from there.
        skv_skeleton_view::current_joint_test_reset();
        int n = 0;
        for (const Press& p : c.presses) {
            pl::clock_advance(p.wait);
            press(view, p.at, p.shift, p.script);
            EXPECT_EQ(ScriptedView::selected(view->joints_selection_get_f()), p.selected) << c.name << ", press " << n;
            ++n;
        }
        // Every pass of a moved hold drags; the first one is the start.
        ASSERT_EQ(!view->drags.empty(), c.dragged) << c.name;
        // The joint under the mouse leads the drag, but the elbow selected earlier with Shift
        // moves along with it.
        if (c.dragged) {
            EXPECT_EQ(view->drags[0].joint, L_HAND) << c.name;
            EXPECT_EQ(view->drags[0].selected, (Joints{L_ELBOW, L_HAND})) << c.name;
        }
        // The view goes before the range is deleted and before the next case adds its own, so no
        // two views of the table are in the window together.
        view->dispose();
        if (c.gather) sjr_skeleton_joint_range_delete_f(skeleton, L_SHOULDER);
    }
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(SkeletonView, HoldsOpenTheJointMenusAndTheChoiceBecomesTheSelection)
{
    mni_menus_initialize();
    ASSERT_TRUE(pl::menu_exists(SKV_JOINTS_MENU_ID));
    pl::presenters_use_script();
    ScriptedView* view = make_view();
    view->gather_ranges_set(0);
    // kEmpty is left out of the table, so pressing there counts as empty space.
    view->hits = {{{kStack.y, kStack.x}, {L_SHOULDER, L_ELBOW, L_HAND}}};

    // Held 40 ticks in empty space: menu 10; its first item selects every joint.
    pl::PresenterAnswer all;
    all.item = JSM_ITEM_ALL;
    // The answer is queued before the press, since the menu opens inside click_f and the test gets
    // no turn until it has closed.
    pl::presenter_answer_next(all);
    // One tick past the limit: a release at tick 39 clears the selection in the click test, while
    // 41 is long enough for the menu to open first.
    press(view, kEmpty, false, released_at(41, kEmpty));
    EXPECT_EQ(pl::presenters_last_request(), std::to_string(SKV_JOINTS_MENU_ID));
    EXPECT_EQ(view->joints_selected_count_f(), JOINT_COUNT);

    // Held still over three joints: a menu of those three from its first item; the
    // second is the elbow.
    pl::PresenterAnswer second;
    second.item = 2;
    // The item counts within the short menu of overlapped joints, shoulder, elbow, hand, so 2 is
    // the elbow and not the second item of menu 10.
    pl::presenter_answer_next(second);
    pl::clock_advance(100);
    // The first menu left every joint selected. Clearing that makes the stacked joints unselected
    // again, so the single elbow can only come from the second choice.
    view->joints_selection_change_all_e(0);
    // Held 22 ticks without moving: past the 20 ticks of a quick press, but with no movement to
    // turn it into a drag.
    press(view, kStack, false, released_at(22, kStack));
    EXPECT_EQ(ScriptedView::selected(view->joints_selection_get_f()), (Joints{L_ELBOW}));
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    EXPECT_TRUE(view->drags.empty());
}

TEST_F(SkeletonView, AClickOnTheDrawnHandSelectsIt)
{
    ScriptedView* view = make_view();
    // Bypasses the table, so the press runs through the view's own hit testing of the figure.
    view->real_hits = true;
    view->drawing_style_set(SKV_STYLE_BOXES);
    // Fitted again now that the figure stands on the floor.
    view->size_to_fit();
    struct Case {
        int16_t joint;
    } cases[] = {{L_HAND}, {R_HAND}, {HEAD}};
    for (const Case& c : cases) {
        // Starts outside the view, so a call that leaves the point untouched fails the range check
        // below and does not press at a stray place.
        gm_2d_point_type pivot{-1, -1};
        view->joint_pivot_point_2d_get(c.joint, &pivot);
        ASSERT_TRUE(pivot.x > 0 && pivot.x < 300 && pivot.y > 0 && pivot.y < 300)
            << c.joint << " at " << pivot.x << "," << pivot.y;
        pl::clock_advance(100);
        press(view, pivot, false, released_at(1, pivot));
        EXPECT_EQ(ScriptedView::selected(view->joints_selection_get_f()), (Joints{c.joint})) << c.joint;
    }
    // Nothing of the figure far to the side.
    pl::clock_advance(100);
    // The point is y 150 and x 2: halfway down the view but at its left edge. The head is still
    // selected from the loop, so an empty selection shows that the press cleared it.
    press(view, gm_2d_point_type{150, 2}, false, released_at(1, gm_2d_point_type{150, 2}));
    EXPECT_TRUE(ScriptedView::selected(view->joints_selection_get_f()).empty());
}

TEST_F(SkeletonView, ContentsBoundsAreMeasuredWithoutDrawing)
{
    ScriptedView* view = make_view();
    view->size_to_fit();
    pump_updates();
    // Four different values, so that a rectangle changed although nothing is selected would show
    // up in the two checks after the call.
    gm_2d_rect_type rect{1, 2, 3, 4};
    EXPECT_FALSE(view->contents_bounds_get_f(1, &rect));  // nothing selected
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 4);
    view->joint_selected_set(L_HAND);
    // The selected hand is drawn first, so the copy taken next already contains any change the
    // selection makes to the picture.
    pump_updates();
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> before = pl::test_backing_copy(window->window_id_get_f(), &w, &h);
    // Another style, not yet shown: drawn, it would change the picture.
    view->drawing_style_set(SKV_STYLE_STICKS | SKV_STYLE_PIVOTS);
    gm_2d_rect_type hand{}, all{};
    // The first argument picks what is measured: 1 the selected joints, 0 the whole figure.
    ASSERT_TRUE(view->contents_bounds_get_f(1, &hand));
    ASSERT_TRUE(view->contents_bounds_get_f(0, &all));
    // No updates are pumped between the two copies, so a difference could only come from the
    // measuring itself.
    EXPECT_EQ(pl::test_backing_copy(window->window_id_get_f(), &w, &h), before);
    // The hand lies inside the figure, which is much larger.
    EXPECT_LT(hand.top, hand.bottom);
    EXPECT_GE(hand.top, all.top);
    EXPECT_LE(hand.bottom, all.bottom);
    EXPECT_GE(hand.left, all.left);
    EXPECT_LE(hand.right, all.right);
    EXPECT_GT(all.bottom - all.top, 4 * (hand.bottom - hand.top));
}

// A window that counts the change notices of its children.
class CountingWindow : public RecordingWindow {
public:
    int contents = 0;
    // Counts the notice and still passes it on, so the window behaves as a RecordingWindow
    // otherwise.
    void childs_contents_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override
    {
        ++contents;
        RecordingWindow::childs_contents_changed(child, originator, argument);
    }
};

TEST_F(SkeletonView, AnEqualPoseIsOnlyRedrawnAndAChangedOneIsAnnounced)
{
    auto* counting = new CountingWindow;
    gm_2d_rect_type r = {100, 100, 400, 400};
    ASSERT_NE(counting->init_view_window(2, -1, &r, 0, "Pose", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
    auto* view = new ScriptedView;
    ASSERT_FALSE(view->init_skeleton_view_e(counting, 1, 0, 0, 300, 300, V3C_VIEW_3D_KIND, nullptr));
    view->skeleton_set_e(skeleton);
    EXPECT_GT(counting->contents, 0);

    // Setting the skeleton has already sent notices, so the count starts again before the calls
    // that are being measured.
    counting->contents = 0;
    // A duplicate equal to the view's own pose. It belongs to the test, which changes it and
    // disposes it at the end.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = view->joints_values_get_duplicate_f();
    ASSERT_NE(pose, nullptr);
    // Nothing differs from the pose the view has, so no content change may be announced.
    view->joints_values_change_e(pose, nullptr);
    EXPECT_EQ(counting->contents, 0);
    EXPECT_NE(view->joints_values_get_f(), pose);  // the view keeps its own copy

    // Fixed point with 16384 as one: 11585 / 16384 is about 0.7071, the cosine and sine of 45
    // degrees, which makes a turn of 90 degrees about x.
    const uq_quaternion bent{11585, {11585, 0, 0}};
    sjv_joint_orientation_set(pose, L_KNEE, &bent);
    view->joints_values_change_e(pose, nullptr);
    EXPECT_EQ(counting->contents, 1);
    uq_quaternion knee{};
    view->joint_orientation_get(L_KNEE, &knee);
    EXPECT_EQ(knee.w, 11585);
    sjv_joints_values_dispose(pose);
}

TEST_F(SkeletonView, TheRotationsFollowTheSelectionAndTheView)
{
    ScriptedView* view = make_view();
    // A quaternion holds the cosine and sine of half the angle, hence a quarter of pi for 90
    // degrees.
    const double half = M_PI / 4;  // 90 degrees about x
    const quaternion bent{float(std::cos(half)), {float(std::sin(half)), 0, 0}};
    view->joint_orientation_float_set(L_SHOULDER, &bent);
    // Compares by the four-part dot product, which is 1 or -1 for unit quaternions of the same
    // rotation.
    const auto near = [](const quaternion& a, const quaternion& b) {
        // q and -q are the same rotation.
        const float d = a.w * b.w + a.axis.x * b.axis.x + a.axis.y * b.axis.y + a.axis.z * b.axis.z;
        return std::fabs(std::fabs(d) - 1.0f) < 1e-3f;
    };
    struct Case {
        float tilt;
    } cases[] = {{0}, {30}, {-45}};
    for (const Case& c : cases) {
        view->rotate_set(c.tilt, 0);
        // Tells the view that its rotation changed before the selection is set and the combined
        // rotations are read.
        view->view_changed(nullptr, V3C_CHANGE_ROTATION);
        view->joint_selected_set(L_ELBOW);
        view->joints_selection_changed();
        quaternion v{}, body{}, parent{}, all{}, total{}, expected{};
        view->view_xfms_get(&v);
        view->body_xfms_get(&body);
        view->parent_xfms_get(&parent);
        view->all_xfms_get(&all);
        view->total_joint_xfms_get(&total);
        EXPECT_TRUE(near(body, v)) << c.tilt;      // the root is not turned
        EXPECT_TRUE(near(parent, bent)) << c.tilt;  // spine, chest and shoulder
        // The view's rotation is the left factor and the parents' the right. Quaternion products
        // depend on order, so swapping them would describe another rotation in general.
        qt_multiply(&expected, &v, &parent);
        EXPECT_TRUE(near(all, expected)) << c.tilt;
        EXPECT_TRUE(near(total, expected)) << c.tilt;  // the elbow itself is straight
        quaternion inverse{}, product{};
        view->all_inverse_get(&inverse);
        qt_multiply(&product, &all, &inverse);
        EXPECT_TRUE(near(product, quaternion{1, {0, 0, 0}})) << c.tilt;
    }
    // The view's tilt turns the view rotation by as much.
    view->rotate_set(30, 0);
    quaternion v{};
    view->view_xfms_get(&v);
    EXPECT_NEAR(std::fabs(v.w), std::cos(M_PI / 12), 2e-3);
}

TEST_F(SkeletonView, StyleKeysKeepThePivotsBit)
{
    // The low five bits each stand for a drawing style and 32 for the pivots. Pressing Y at 16 |
    // 32, which is 48, gives 8 | 32, which is 40: the style is replaced and the pivots stay.
    // Capital and small letters are mixed because both must work.
    struct Case {
        char key;
        int16_t before, after;
    } cases[] = {
        {'Y', 16, 8}, {'u', 16, 2}, {'I', 16, 4}, {'o', 8, 16}, {'P', 16, 1},
        {'Y', 16 | 32, 8 | 32}, {'u', 8 | 32, 2 | 32}, {'p', 2 | 32, 1 | 32},
    };
    ScriptedView* view = make_view();
    for (const Case& c : cases) {
        view->drawing_style_set(0);  // clears the pivots bit
        // The style goes in without the pivots bit first, and the whole value follows only where
        // the case has that bit: 48 & 31 is 16, then 48.
        view->drawing_style_set(int16_t(c.before & 31));
        if (c.before & 32) view->drawing_style_set(int16_t(c.before));
        ASSERT_EQ(view->drawing_style_get_f(), c.before);
        view->key(c.key, 0, 0, 0);
        EXPECT_EQ(view->drawing_style_get_f(), c.after) << c.key << " from " << c.before;
    }
}

TEST_F(SkeletonView, TheFigureIsLoweredByNineTenthsOfTheHeightSeenStraightOn)
{
    // The numbers agree with nine tenths of the height less one, scaled by (1 + cos tilt) / 2 and
    // cut to a whole number. For 200 at 0 degrees, 0.9 * 199 = 179.1 gives 179; at 90 degrees half
    // of that, 89.55, gives 89; at 180 degrees nothing is left.
    struct Case {
        float tilt;
        int16_t height;
        int32_t added;
    } cases[] = {{0, 200, 179}, {180, 200, 0}, {90, 200, 89}, {0, 100, 89}};
    for (const Case& c : cases) {
        auto* view = new ScriptedView;
        ASSERT_FALSE(view->init_skeleton_view_e(window, 2, 0, 0, c.height, 100, V3C_VIEW_3D_KIND, nullptr));
        view->rotate_set(c.tilt, 0);
        // The qualified call reads the plain 3D view's origin, so the difference is just what the
        // skeleton view adds. Index 1 is vertical, and index 0 must come out equal in both.
        EXPECT_EQ(view->origin_get_f(1) - view->v3c_view_3d_class::origin_get_f(1), c.added)
            << c.tilt << " degrees, " << c.height << " high";
        EXPECT_EQ(view->origin_get_f(0), view->v3c_view_3d_class::origin_get_f(0));
        view->dispose();
    }
}

TEST_F(SkeletonView, ResettingSelectedJointsMovesTheFigureOnlyWithTheRoot)
{
    ScriptedView* view = make_view();
    const uq_quaternion bent{11585, {11585, 0, 0}};
    // The hand is an ordinary joint and the pelvis is the root. Resetting the root also puts x and
    // z of the origin back to 0.
    struct Case {
        int16_t joint;
        bool origin_kept;
    } cases[] = {{L_HAND, true}, {PELVIS, false}};
    for (const Case& c : cases) {
        view->joint_orientation_set(c.joint, &bent);
        coord3 origin{0.5f, 0.25f, 0.75f};
        view->skeleton_origin_set(&origin);
        view->joint_selected_set(c.joint);
        view->joints_values_reset_e(1);
        uq_quaternion now{};
        view->joint_orientation_get(c.joint, &now);
        // 16384 is one in the fixed-point format, so w alone shows that the joint has no rotation
        // left.
        EXPECT_EQ(now.w, 16384) << c.joint;
        view->skeleton_origin_get(&origin);
        if (c.origin_kept) {
            EXPECT_EQ(origin.x, 0.5f);
            EXPECT_EQ(origin.z, 0.75f);
        } else {
            EXPECT_EQ(origin.x, 0.0f);
            EXPECT_EQ(origin.z, 0.0f);
        }
        // Standing on the floor either way.
        SJV_JOINTS_VALUES_TYPE_STRUCT** pose = view->joints_values_get_f();
        // The height is worked out again from the pose even where x and z are kept: y is the
        // negative of the floor level for the new orientations, which replaces the 0.25 set above.
        EXPECT_FLOAT_EQ(origin.y, -skd_skeleton_floor_y_meters_get_f(
                                      skeleton, sjv_joints_values_orientation_ptr_get_f(pose),
                                      view->skeleton_height_get_f()));
    }
}

// Starts each test with the joint menu already built for the shared figure. The last argument of
// joints_selection_menu_do_f decides what happens: 0 fills the menu, 1 carries out the item. After
// a change to the skeleton the menu must be filled again before its items are read.
class JointMenu : public SkeletonView {
protected:
    void SetUp() override
    {
        SkeletonView::SetUp();
        mni_menus_initialize();
        view = make_view();
        view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, 1, 0);
    }
    // Reads the menu back as text. Menu items count from 1 but the result from 0, so item 9 is at
    // index 8.
    std::vector<std::string> items()
    {
        std::vector<std::string> out;
        const int16_t n = mn_menu_item_count_get_f(SKV_JOINTS_MENU_ID);
        for (int16_t i = 1; i <= n; ++i) {
            char text[256];
            mn_item_string_get(SKV_JOINTS_MENU_ID, i, text);
            out.push_back(text);
        }
        return out;
    }
    // The item number of the first exact match, indentation included, or 0 if there is none. Item
    // numbers start at 1, so 0 cannot be mistaken for an item.
    int16_t item_of(const std::string& text)
    {
        const std::vector<std::string> all = items();
        auto it = std::find(all.begin(), all.end(), text);
        return it == all.end() ? 0 : int16_t(it - all.begin() + 1);
    }
    ScriptedView* view = nullptr;
};

TEST_F(JointMenu, JointsFollowTheFixedItemsIndentedByDepth)
{
    const std::vector<std::string> all = items();
    // The fixed items, one separator and one item for each joint. Item 9 is the separator and
    // index 9, item 10, the first joint, so there are eight fixed items.
    ASSERT_EQ(all.size(), size_t(JSM_FIXED_ITEMS + 1 + JOINT_COUNT));
    EXPECT_EQ(all[0], "All");
    EXPECT_EQ(all[7], "Mirror Twins");
    EXPECT_FALSE(mn_item_enable_get_f(SKV_JOINTS_MENU_ID, 9));  // the separator
    // Depth first from the root, children by name, two spaces a level.
    EXPECT_EQ(all[9], "Pelvis");
    EXPECT_EQ(all[10], "  Left Hip");
    EXPECT_EQ(all[11], "    Left Knee");
    // Six spaces are three levels below the pelvis, by way of spine and chest; the hand is two
    // levels further down, with ten.
    EXPECT_NE(item_of("      Left Shoulder"), 0);
    EXPECT_NE(item_of("          Left Hand"), 0);
}

TEST_F(JointMenu, JointsWithAllThreeAxesLockedAreLeftOut)
{
    for (char axis = 0; axis < 3; ++axis) skj_joint_angle_axis_lock_set(skeleton, L_HAND, axis, 1);
    skj_joint_angle_axis_lock_set(skeleton, R_HAND, 0, 1);  // one axis is not enough
    view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, 1, 0);
    EXPECT_EQ(items().size(), size_t(JSM_FIXED_ITEMS + 1 + JOINT_COUNT - 1));
    EXPECT_EQ(item_of("          Left Hand"), 0);
    EXPECT_NE(item_of("          Right Hand"), 0);
}

TEST_F(JointMenu, NamesAreUtf8AndEmptyNamesAreLeftOut)
{
    // The last two bytes are a single character in UTF-8. The item is looked up byte for byte, so
    // the name has to pass through the menu unchanged.
    char utf8[] = "Rechte Hand \xC3\xA4";
    char empty[] = "";
    skj_joint_name_store_e(skeleton, R_HAND, utf8);
    skj_joint_name_store_e(skeleton, L_HAND, empty);
    view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, 1, 0);
    EXPECT_EQ(items().size(), size_t(JSM_FIXED_ITEMS + 1 + JOINT_COUNT - 1));
    const int16_t item = item_of(std::string("          ") + utf8);
    ASSERT_NE(item, 0);
    // The left hand is missing from the menu, so items after its place move up by one. Getting the
    // right hand shows that the choice allows for joints left out.
    EXPECT_TRUE(view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, item, 1));
    EXPECT_EQ(ScriptedView::selected(view->joints_selection_get_f()), (Joints{R_HAND}));
}

TEST_F(JointMenu, ChoosingAnItemReplacesTheSelection)
{
    sjr_skeleton_joint_range_add_e(skeleton, L_SHOULDER, L_HAND);
    struct Case {
        Joints before;
        std::string item;  // a joint's (indented) name, or a fixed item
        Joints after;
    } cases[] = {
        {{HEAD}, "      Left Shoulder", {L_SHOULDER, L_ELBOW, L_HAND}},  // a range starts there
        {{HEAD}, "  Left Hip", {L_HIP}},
        {{L_KNEE}, "Parents", {L_HIP}},
        {{NECK}, "Descendants", {NECK, HEAD}},
        {{CHEST}, "None", {}},
        {{R_KNEE}, "Mirror Twins", {L_KNEE}},
    };
    // The menu is built again after each selection is set and before the item is looked up. The
    // starting selection differs from the expected one in every case, so a choice that does
    // nothing would fail.
    for (const Case& c : cases) {
        view->joints_selection_change_all_e(0);
        for (int16_t j : c.before) view->joint_selected_set(j);
        view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, 1, 0);
        const int16_t item = item_of(c.item);
        ASSERT_NE(item, 0) << c.item;
        EXPECT_TRUE(view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, item, 1)) << c.item;
        EXPECT_EQ(ScriptedView::selected(view->joints_selection_get_f()), c.after) << c.item;
    }
    // The separator names no joint: nothing is selected.
    view->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, JSM_FIXED_ITEMS + 1, 1);
    EXPECT_TRUE(ScriptedView::selected(view->joints_selection_get_f()).empty());
}

TEST_F(JointMenu, NamedSelectionsBecomeItemsAndAreCopiedFromThem)
{
    const int16_t menu = mn_menu_create("Selections");
    ASSERT_NE(menu, 0);
    // An item of the test's own, so that the added ones do not begin at item 1.
    mn_item_append(menu, "Head");
    // The skeleton has none: the built-in ones are added first.
    EXPECT_EQ(ssl_skeleton_selection_list_get_f(skeleton), nullptr);
    const int16_t count = jsm_menu_skeleton_selection_list_add_f(menu, skeleton, nullptr);
    ASSERT_GT(count, 0);
    EXPECT_EQ(mn_menu_item_count_get_f(menu), 1 + count);
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(skeleton);
    ASSERT_NE(list, nullptr);
    char name[256] = {};
    jts_joint_selection_name_get(dt_data_element_hndl_get_f(list, 1), name);
    char item[256] = {};
    // Item 1 is Head and the first named selection is read from item 3, so one added item comes
    // before the names and is part of count.
    mn_item_string_get(menu, 3, item);
    EXPECT_STREQ(item, name);

    const int16_t first = 1;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** target = jts_joint_selection_create_f(skeleton);
    // The target starts with the head selected, so it is not empty before the copy.
    jts_joint_selection_set(target, HEAD, 1);
    // The first case is item 4, which answers 0 once a selection has been copied. The second, 3 +
    // count, is past the list and comes back as its own number.
    struct Case {
        int16_t item, answer;
    } cases[] = {{int16_t(first + 2 + 1), 0}, {int16_t(first + 2 + count), int16_t(first + count + 2)}};
    for (const Case& c : cases) EXPECT_EQ(jsm_multiple_joint_selection_do(menu, c.item, first, nullptr, target, skeleton), c.answer);
    // Checked after both calls, so it also shows that the item past the list left the copied
    // selection alone.
    EXPECT_TRUE(jts_joint_selections_equal_f(target, dt_data_element_hndl_get_f(list, 1)));
    // A skeleton without a list answers `first`.
    DT_DATA_DIRECTORY_TYPE_STRUCT** bare = make_figure(false);
    EXPECT_EQ(jsm_multiple_joint_selection_do(menu, 4, first, nullptr, target, bare), first);
    sk_skeleton_hndl_dispose(bare);
    jts_joint_selection_dispose(target);
    mn_menu_dispose(menu);
}

TEST_F(JointMenu, ACopyThatCannotBeMadeIsReportedAsAFailure)
{
    // This view is never given a skeleton, unlike those from make_view. The failure has to come
    // back as a 0 result, with a count of 0 and -1 for the selected joint.
    auto* empty = new ScriptedView;
    ASSERT_FALSE(empty->init_skeleton_view_e(window, 3, 0, 0, 100, 100, V3C_VIEW_3D_KIND, nullptr));
    // No pose, so no selection to copy.
    EXPECT_FALSE(empty->joints_selection_menu_do_f(SKV_JOINTS_MENU_ID, JSM_ITEM_ALL, 1));
    EXPECT_EQ(empty->joints_selected_count_f(), 0);
    EXPECT_EQ(empty->joint_selected_get_f(), -1);
}

} // namespace
