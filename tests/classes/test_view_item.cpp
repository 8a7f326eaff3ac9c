// The view item: title, command binding, attached controls, scroll information and
// the buffered update.
#include <cstring>

#include "cm_command_mgr.h"
#include "vi_view_item.h"
#include "vic_view_item_class.h"
#include "views_fixture.h"

namespace {

// An item that logs what reaches it and paints black wherever it may when drawn.
class TestItem : public vic_view_item_class {
public:
    // Prefixes the entries this item writes to the shared log, so that a test with several items
    // can tell from the log alone which one was reached and in what order.
    std::string name;
    bool paint = false;
    bool error_on_draw = false;

    // The error is only reported and does not end the call, so an item with both flags set fails
    // and still paints. The rectangle is far larger than the items in these tests, so where black
    // ends up depends on clipping and not on the numbers given here.
    void draw() override
    {
        views_log().push_back(name + ".draw");
        if (error_on_draw) em_error_report(1, EM_CLASS_VIEW_ITEM);
        if (!paint) return;
        pl::fore_color_set(pl::Rgb16{0, 0, 0});
        pl::paint_rect(pl::Rect{0, 0, 1000, 1000});
    }
    bool fail_create = false;
    // The answer is the pending-error state and not fail_create itself, so an error left over from
    // earlier work would also make creation fail.
    bool create_e() override
    {
        views_log().push_back(name + ".create");
        if (fail_create) em_error_report(1, EM_CLASS_VIEW_ITEM);
        return em_error_occurred_f();
    }
    // The argument is appended without a separator: an item named "bar" told 2 logs
    // "bar.owner_view2".
    void owner_items_view_changed(int32_t a) override { views_log().push_back(name + ".owner_view" + std::to_string(a)); }
    void owner_items_contents_changed(int32_t a) override
    {
        views_log().push_back(name + ".owner_contents" + std::to_string(a));
    }
    void owner_items_selection_changed(int32_t a) override
    {
        views_log().push_back(name + ".owner_selection" + std::to_string(a));
    }
};

class ViewItemTest : public ViewsTest {
protected:
    // Tests here write straight into the global command table, so the command state is reset after
    // the base set-up and once more after the base tear-down.
    void SetUp() override
    {
        ViewsTest::SetUp();
        cm_test_reset();
    }
    void TearDown() override
    {
        ViewsTest::TearDown();
        cm_test_reset();
    }

    // The rectangle is relative to the parent's top-left corner and is passed on in the order top,
    // left, bottom, right. A failed initialisation is only recorded as a test failure; the item is
    // returned all the same. The user data is fixed at 77. The kind, not the id, is what
    // control_find_f searches for.
    TestItem* make_item(ve_view_class* parent, int16_t id, gm_2d_rect_type a, const char* title,
                        const std::string& name = "item", int16_t kind = 100)
    {
        auto* item = new TestItem;
        item->name = name;
        EXPECT_FALSE(item->init_view_item_e(parent, id, kind, a.top, a.left, a.bottom, a.right, 77, title));
        return item;
    }
};

TEST_F(ViewItemTest, InitialisationSetsTheDefaultsTakesTheParentsTextAndCopiesTheTitle)
{
    make_root();
    // The size and font must be set on the root before the item is made, because the item takes
    // them over during its initialisation.
    root->text_size_set(14);
    root->text_font_set(3);
    char title[] = "Camera";
    TestItem* item = make_item(root, 5, {10, 20, 50, 120}, title);
    title[0] = 'X';  // the item holds its own copy

    EXPECT_EQ(item->parent_get_f(), root);
    EXPECT_EQ(item->user_data_get_f(), 77);
    EXPECT_EQ(item->text_size_get(), 14);
    EXPECT_EQ(item->text_font_get(), 3);
    gm_2d_rect_type b;
    item->bounds_get(&b);
    EXPECT_EQ(rect_text(b), "10,20,50,120");
    // Here -1 stands for "none": no command is bound, and in the next check no owner item is
    // named.
    EXPECT_EQ(item->command_number_get_f(), -1);
    EXPECT_EQ(item->owner_item_id_get_f(), -1);
    EXPECT_EQ(item->owner_item_get_f(), nullptr);
    EXPECT_EQ(item->control_count_get_f(), 0);
    EXPECT_EQ(item->control_get_f(0), nullptr);
    int16_t mh = 0, mv = 0;
    item->max_get(&mh, &mv);
    EXPECT_EQ(mh, 32000);
    EXPECT_EQ(mv, 32000);
    // Axes 0 and 1 have no scroll information yet and 7 is no axis at all. They get the same
    // answers, so callers may ask without checking first; the increment falls back to 1 and not to
    // 0.
    for (int16_t axis : {0, 1, 7}) {
        EXPECT_EQ(item->scroll_value_get_f(axis), 0);
        EXPECT_EQ(item->scroll_min_get_f(axis), 0);
        EXPECT_EQ(item->scroll_max_get_f(axis), 0);
        EXPECT_EQ(item->scroll_increment_get_f(axis), 1);
    }

    // title_get is given no length, so the buffer has to be VIC_TITLE_SIZE long whatever the title
    // is.
    char out[VIC_TITLE_SIZE];
    item->title_get(out);
    EXPECT_STREQ(out, "Camera");
}

TEST_F(ViewItemTest, TitleSetReplacesTheTitleAndRedrawsButNotWithoutATitle)
{
    make_root();
    TestItem* titled = make_item(root, 1, {0, 0, 20, 100}, "Old", "titled");
    TestItem* untitled = make_item(root, 2, {30, 0, 50, 100}, nullptr, "untitled");

    // Making the items has already logged their creation; without clearing, the exact comparison
    // below would fail.
    views_log().clear();
    // The new text has 31 characters against the old 3, so it cannot simply be written over the
    // space the old one needed.
    titled->title_set("A much longer title than before");
    char out[VIC_TITLE_SIZE];
    titled->title_get(out);
    EXPECT_STREQ(out, "A much longer title than before");
    EXPECT_EQ(views_log(), std::vector<std::string>{"titled.draw"});

    views_log().clear();
    titled->title_set("A much longer title than before");  // same text: nothing
    // An item initialised with a null title does not gain one here: the call neither stores the
    // text nor draws, and title_get then gives an empty string.
    untitled->title_set("New");
    EXPECT_TRUE(views_log().empty());
    untitled->title_get(out);
    EXPECT_STREQ(out, "");
}

TEST_F(ViewItemTest, AnItemBoundToACommandIsEnabledExactlyWhenTheCommandIs)
{
    make_root();
    TestItem* item = make_item(root, 1, {10, 10, 30, 110}, nullptr);
    item->command_number_set(40);
    EXPECT_EQ(item->command_number_get_f(), 40);

    // Changing the table alone does not reach the item. It picks up the new state when
    // enable_handle runs.
    cm_command_enabled_table[40] = 0;
    root->touched.clear();
    item->enable_handle();
    EXPECT_EQ(item->enable_get_f(), 0);
    EXPECT_FALSE(root->touched.empty());  // invalidated

    cm_command_enabled_table[40] = 1;
    item->enable_handle();
    EXPECT_EQ(item->enable_get_f(), 1);

    // Without a command the item leaves its state alone.
    item->command_number_set(-1);
    // The command is switched off while the item is still enabled, so an item that went on
    // consulting entry 40 would drop to 0 here.
    cm_command_enabled_table[40] = 0;
    item->enable_handle();
    EXPECT_EQ(item->enable_get_f(), 1);
}

TEST_F(ViewItemTest, ChangesReachTheAttachedControlsExceptTheOriginatorAndThenTheParent)
{
    make_root();
    root->name = "root";
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr, "item");
    // The last argument is the kind. The lookups below use 10 and 12, while the ids of these two
    // items are 2 and 3.
    TestItem* bar = make_item(root, 2, {0, 100, 100, 116}, nullptr, "bar", 10);
    TestItem* axis = make_item(root, 3, {100, 0, 116, 100}, nullptr, "axis", 12);
    ASSERT_FALSE(item->control_add_e(bar));
    ASSERT_FALSE(item->control_add_e(axis));
    EXPECT_EQ(bar->owner_item_get_f(), item);
    EXPECT_EQ(item->control_count_get_f(), 2);
    EXPECT_EQ(item->control_find_f(10), bar);
    EXPECT_EQ(item->control_find_f(12), axis);
    EXPECT_EQ(item->control_find_f(11), nullptr);

    views_log().clear();
    // The first argument names the originator, which is left out. The remaining controls are told
    // in the order they were attached, and the parent comes last.
    item->contents_changed(bar, 4);  // the bar moved: it is not told again
    EXPECT_EQ(views_log(), (std::vector<std::string>{"axis.owner_contents4", "root.contents_changed4"}));

    views_log().clear();
    item->selection_changed(root, 6);  // from the parent: the parent is not told back
    // With the item itself as originator no control is skipped, so both appear in the log.
    item->view_changed(item, 2);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"bar.owner_selection6", "axis.owner_selection6",
                                                     "bar.owner_view2", "axis.owner_view2"}));
}

TEST_F(ViewItemTest, DisposalUnlinksControlsAndOwnersButLeavesTheControls)
{
    make_root();
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, "Title");
    TestItem* bar = make_item(root, 2, {0, 100, 100, 116}, nullptr, "bar", 10);
    TestItem* axis = make_item(root, 3, {100, 0, 116, 100}, nullptr, "axis", 12);
    ASSERT_FALSE(item->control_add_e(bar));
    ASSERT_FALSE(item->control_add_e(axis));
    // The last four arguments are minimum, maximum, value and increment. The leading -1 asks for
    // no scroll bar, so the item still has just the two controls attached above.
    ASSERT_FALSE(item->scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, 100, 0, 1));

    // The list closes up after the removal: axis was second and is now found at index 0. Code that
    // walks the controls by index must allow for this when one is disposed.
    bar->dispose();  // a control that goes leaves its owner's list
    EXPECT_EQ(item->control_count_get_f(), 1);
    EXPECT_EQ(item->control_get_f(0), axis);

    item->dispose();  // the owner goes: the control stays, unlinked
    EXPECT_EQ(root->child_count_get_f(), 1);
    EXPECT_EQ(root->child_get_f(0), axis);
    EXPECT_EQ(axis->owner_item_get_f(), nullptr);
}

// A notch is worth 40 pixels divided by the increment, rounded down but at least 1. For an
// increment of 16 that is 40 / 16 = 2 values, and for 64 it is 0, raised to 1. Negative notches
// raise the value. Twenty notches up from 500 would give -300, which is clamped to 0.
TEST_F(ViewItemTest, TheWheelScrollsAnItemWithAVerticalAxisAboutFortyPixelsANotch)
{
    struct Case {
        const char* what;
        int32_t increment;  // pixels per value
        int32_t notches;
        int32_t value_after;
    };
    const Case cases[] = {
        {"pixel steps, toward the user scrolls down", 1, -1, 500 + 40},
        {"pixel steps, away from the user scrolls up", 1, 2, 500 - 80},
        {"row steps of 16 pixels", 16, -1, 500 + 2},
        {"rows taller than a notch still move one", 64, -1, 501},
        {"clamped at the top", 1, 20, 0},
    };
    for (const Case& c : cases) {
        make_root();
        TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr);
        ASSERT_FALSE(item->scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, 1000, 500, c.increment));
        gm_2d_point_type at = {20, 20};
        EXPECT_EQ(root->mouse_wheel_move_f(&at, c.notches, 0), VE_MOUSE_HANDLED) << c.what;
        EXPECT_EQ(item->scroll_value_get_f(1), c.value_after) << c.what;
        // The window is disposed within the loop so that the next case starts with a fresh item
        // and scroll state. Clearing root keeps it from pointing at a disposed window.
        root->dispose();
        root = nullptr;
    }
    // Without a vertical axis the item leaves the wheel alone.
    make_root();
    TestItem* flat = make_item(root, 1, {0, 0, 100, 100}, nullptr);
    // This item does have scroll information, but for axis 0 only. Its value of 50 must survive
    // the wheel.
    ASSERT_FALSE(flat->scroll_initialize_e(-1, 0, 0, 0, 0, 0, 0, 1000, 50, 1));
    gm_2d_point_type at = {20, 20};
    flat->mouse_wheel_move_f(&at, -1, 0);
    EXPECT_EQ(flat->scroll_value_get_f(0), 50);
}

TEST_F(ViewItemTest, ScrollValuesClampAndAnswerWhetherTheyChanged)
{
    make_root();
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr);
    // The setters give three answers: 2 when the axis has no scroll information, 1 when the value
    // changed and 0 when it stayed the same after clamping.
    EXPECT_EQ(item->scroll_value_set_f(1, 3), 2);  // no information yet
    EXPECT_EQ(item->scroll_value_add_f(0, 3), 2);
    ASSERT_FALSE(item->scroll_initialize_e(-1, 1, 128, -16, -14, 0, -8000, 8000, 0, 1));
    EXPECT_EQ(item->scroll_min_get_f(1), -8000);
    EXPECT_EQ(item->scroll_max_get_f(1), 8000);
    EXPECT_EQ(item->scroll_value_get_f(0), 0);  // the other axis has none
    EXPECT_EQ(item->scroll_value_add_f(0, 3), 2);

    EXPECT_EQ(item->scroll_value_add_f(1, 9000), 1);
    EXPECT_EQ(item->scroll_value_get_f(1), 8000);
    EXPECT_EQ(item->scroll_value_add_f(1, 1), 0);  // at the limit
    EXPECT_EQ(item->scroll_value_set_f(1, -9000), 1);
    EXPECT_EQ(item->scroll_value_get_f(1), -8000);
    // The sum of -8000 and INT32_MIN does not fit in 32 bits. Wrapped, it would become 2147475648
    // and be clamped to 8000, the wrong end of the range.
    EXPECT_EQ(item->scroll_value_add_f(1, INT32_MIN), 0);  // cannot wrap past the minimum
    EXPECT_EQ(item->scroll_value_get_f(1), -8000);

    item->scroll_increment_set(1, 8);
    EXPECT_EQ(item->scroll_increment_get_f(1), 8);
}

TEST_F(ViewItemTest, ScrollMaxSetCountsPositionsAndPullsTheValueDownWithoutDisplacement)
{
    struct Case {
        int32_t value, count, max, value_after;
        bool touched;
    };
    // The setter takes a number of positions, so 10 gives a maximum of 9, while 0 and -4 are used
    // as they are. A value of 12 is pulled down to 9 and the item is touched; a value of 3 already
    // fits, so nothing is touched. The minimum of -100 leaves room for the negative maximum.
    for (const Case c : {Case{12, 10, 9, 9, true}, Case{0, 0, 0, 0, false}, Case{3, 10, 9, 3, false},
                         Case{5, -4, -4, -4, true}}) {
        SCOPED_TRACE(c.count);
        make_root();
        TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr);
        ASSERT_FALSE(item->scroll_initialize_e(-1, 0, 0, 0, 0, 0, -100, 100, c.value, 1));
        root->touched.clear();
        item->scroll_max_set(0, c.count);
        EXPECT_EQ(item->scroll_max_get_f(0), c.max);
        EXPECT_EQ(item->scroll_value_get_f(0), c.value_after);
        // scroll_info_get_f returns a pointer to a pointer, hence the extra dereference. With
        // previous_value equal to the value, no movement is left over for a later scroll.
        EXPECT_EQ((*item->scroll_info_get_f(0))->previous_value, c.value_after);
        EXPECT_EQ(!root->touched.empty(), c.touched);
        root->dispose();
        root = nullptr;
    }
}

TEST_F(ViewItemTest, ScrollMinSetPullsTheValueUpAndScrolls)
{
    make_root();
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr);
    ASSERT_FALSE(item->scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, 100, 2, 4));
    item->scroll_min_set(1, 5);
    EXPECT_EQ(item->scroll_min_get_f(1), 5);
    EXPECT_EQ(item->scroll_value_get_f(1), 5);
    EXPECT_EQ((*item->scroll_info_get_f(1))->previous_value, 5);  // scrolled
    int16_t h = 0, v = 0;
    item->origin_get(&h, &v);
    // The origin is minus the value times the increment, 5 * 4 = 20. It counts the whole value and
    // not just the 3 steps gained from 2.
    EXPECT_EQ(v, -20);
}

TEST_F(ViewItemTest, ChildrenOfAScrolledItemMoveWithTheScroll)
{
    make_root(300, 200);
    TestItem* item = make_item(root, 1, {0, 0, 200, 300}, nullptr);
    ASSERT_FALSE(item->scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, 100, 0, 8));
    auto* child = make_view<TestView>(item, 4, {10, 10, 30, 110}, "child");
    gm_2d_rect_type before;
    child->bounds_get(&before);

    // Adding to the value does not move the children by itself; scroll() does, here by 5 values of
    // 8 pixels, 40 upward.
    EXPECT_EQ(item->scroll_value_add_f(1, 5), 1);
    item->scroll();
    gm_2d_rect_type after;
    child->bounds_get(&after);
    EXPECT_EQ(after.top, before.top - 40);
    EXPECT_EQ(after.bottom, before.bottom - 40);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(item->draw_flag_get_f(), 1);  // drawing restored
}

TEST_F(ViewItemTest, AScrollBarThatCannotBeMadeLeavesNoScrollInformation)
{
    make_root();
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, nullptr);
    // Here 11 asks for a real scroll bar, where other tests pass -1. When that fails, the axis
    // ends up as if it had never been initialised, and the error stays pending for the caller.
    EXPECT_TRUE(item->scroll_initialize_e(11, 1, 128, -16, -14, 0, -8000, 8000, 0, 1));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(item->scroll_info_get_f(1), nullptr);
    EXPECT_EQ(item->scroll_value_set_f(1, 1), 2);
}

TEST_F(ViewItemTest, ABufferedUpdateDrawsExactlyTheItemsAreaAndDropsDrawingErrors)
{
    make_root(120, 80, 2, true);
    TestItem* item = make_item(root, 1, {20, 30, 50, 70}, nullptr);
    item->paint = true;
    item->error_on_draw = true;

    pl::draw_log_start();
    item->update(1);
    const std::vector<pl::DrawRecord> records = pl::draw_log_take();
    pl::draw_log_stop();

    EXPECT_FALSE(em_error_occurred_f());  // the draw's error was dropped
    int copies = 0;
    for (const pl::DrawRecord& r : records) {
        if (r.op != "copy_bits") continue;
        ++copies;
        // The item paints 1000 by 1000, but the copy covers only its own bounds.
        EXPECT_EQ(r.rect.top, 20);
        EXPECT_EQ(r.rect.left, 30);
        EXPECT_EQ(r.rect.bottom, 50);
        EXPECT_EQ(r.rect.right, 70);
    }
    EXPECT_EQ(copies, 1);  // copied to the window in one step

    const uint32_t white = 0xFFFFFFFFu;
    // The right and bottom edges are exclusive: x runs from 30 to 69 and y from 20 to 49. The four
    // white probes below each lie one pixel outside a different edge.
    EXPECT_NE(pixel(30, 20), white);
    EXPECT_NE(pixel(69, 49), white);
    EXPECT_EQ(pixel(29, 20), white);
    EXPECT_EQ(pixel(30, 19), white);
    EXPECT_EQ(pixel(70, 49), white);
    EXPECT_EQ(pixel(69, 50), white);
}

TEST_F(ViewItemTest, UpdateDoesNothingWhileTheWindowSuspendsDrawingButTouches)
{
    make_root();
    TestItem* item = make_item(root, 1, {20, 30, 50, 70}, nullptr);
    root->draw_flag_set_f(0);
    root->touched.clear();
    views_log().clear();
    item->update(1);
    EXPECT_TRUE(views_log().empty());
    // The touch keeps the skipped update from being lost: the bounds are marked as needing a
    // redraw although nothing was drawn.
    EXPECT_EQ(root->touched, std::vector<std::string>{"20,30,50,70"});
}

TEST_F(ViewItemTest, AnInvalidItemTouchesItsWholeBoundsWhateverRectangleIsGiven)
{
    make_root();
    TestItem* item = make_item(root, 1, {20, 30, 50, 70}, nullptr);
    item->invalid_set(1);
    root->touched.clear();
    gm_2d_rect_type part = {25, 35, 30, 40};
    // The first touch uses up the invalid flag and widens to the full bounds. The second,
    // identical call finds the flag cleared and passes only the given part.
    item->touch(&part);
    item->touch(&part);
    EXPECT_EQ(root->touched, (std::vector<std::string>{"20,30,50,70", "25,35,30,40"}));
    EXPECT_EQ(item->invalid_get_f(), 0);
}

TEST_F(ViewItemTest, TheProceduralItemFunctionsAnswerThroughTheItemClass)
{
    make_root();
    TestItem* item = make_item(root, 1, {0, 0, 100, 100}, "Depth");
    auto* plain = make_view<TestView>(root, 2, {0, 0, 10, 10}, "plain");

    vi_view_item_data_set(item, 99);
    vi_view_item_owner_item_set(item, 7);
    vi_view_item_command_set(item, 55);
    EXPECT_EQ(vi_view_item_data_get_f(item), 99);
    EXPECT_EQ(vi_view_item_owner_item_get_f(item), 7);
    EXPECT_EQ(vi_view_item_command_get_f(item), 55);
    EXPECT_EQ(item->command_number_get_f(), 55);
    char out[VIC_TITLE_SIZE];
    vi_view_item_title_get(item, out);
    EXPECT_STREQ(out, "Depth");

    EXPECT_EQ(vi_view_item_scroll_initialize_e(item, -1, 0, 0, 0, 0, 0, 0, 0, 0, 50, 10, 2, 0), 0);
    EXPECT_EQ(vi_item_scroll_value_get_f(item, 0), 10);
    EXPECT_EQ(vi_item_scroll_value_add_f(item, 0, 100), 1);
    EXPECT_EQ(vi_item_scroll_value_get_f(item, 0), 50);
    // A count of 20 makes the maximum 19 and pulls the value down from 50. Raising the minimum to
    // 19 then leaves a single legal value, which is why setting 0 below changes nothing.
    vi_item_scroll_max_set(item, 0, 20);
    EXPECT_EQ(vi_item_scroll_value_get_f(item, 0), 19);
    vi_item_scroll_min_set(item, 0, 19);
    vi_item_scroll_increment_set(item, 0, 3);
    EXPECT_EQ(item->scroll_increment_get_f(0), 3);
    EXPECT_EQ(vi_item_scroll_value_set_f(item, 0, 0), 0);  // clamped to the new minimum
    EXPECT_EQ(vi_item_scroll_value_get_f(item, 0), 19);
    vi_view_item_scroll(item);
    int16_t h = 0, v = 0;
    vi_view_item_origin_get(item, &h, &v);
    // Value 19 times the new increment 3, moved to the left.
    EXPECT_EQ(h, -57);

    // A view that is not an item answers neutrally.
    vi_view_item_command_set(plain, 9);
    EXPECT_EQ(vi_view_item_command_get_f(plain), -1);
    EXPECT_EQ(vi_view_item_data_get_f(plain), 0);
    // The same answer an item gives for an axis without scroll information, so callers need no
    // separate case.
    EXPECT_EQ(vi_item_scroll_value_set_f(plain, 0, 1), 2);
    EXPECT_EQ(vi_item_scroll_value_get_f(nullptr, 0), 0);
    vi_view_item_title_get(plain, out);
    EXPECT_STREQ(out, "");
    // Unlike the getters and setters above, initialisation does not pass over a wrong kind of view
    // quietly: it returns 1 and leaves an error pending.
    EXPECT_EQ(vi_view_item_scroll_initialize_e(plain, -1, 0, 0, 0, 0, 0, 0, 0, 0, 50, 10, 2, 0), 1);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(ViewItemTest, AFailedCreateStopsTheInitialisationWithTheErrorPending)
{
    make_root();
    // Built by hand because make_item expects success and offers no chance to set fail_create
    // before initialisation.
    auto* item = new TestItem;
    item->name = "item";
    item->fail_create = true;
    EXPECT_TRUE(item->init_view_item_e(root, 1, 100, 0, 0, 20, 20, 0, "T"));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(views_log(), std::vector<std::string>{"item.create"});
    // The creator disposes the item: it leaves its parent.
    item->dispose();
    EXPECT_EQ(root->child_count_get_f(), 0);
}

TEST_F(ViewItemTest, ErasingAnItemRedrawsItsChildren)
{
    make_root(120, 80, 2, true);
    TestItem* item = make_item(root, 1, {10, 10, 70, 110}, nullptr);
    TestItem* inner = make_item(item, 2, {10, 10, 30, 50}, nullptr, "inner");
    inner->paint = true;
    views_log().clear();
    item->clear(nullptr);
    EXPECT_EQ(views_log(), std::vector<std::string>{"inner.draw"});
    // The inner item starts 10 pixels inside one that itself starts at 10, so it covers x 20 to 59
    // and y 20 to 39, and this pixel lies within it.
    EXPECT_NE(pixel(25, 25), 0xFFFFFFFFu);  // the child's area is not left blank

    // Erasing a hidden item must not bring its children back onto the screen, so no draw may
    // follow.
    item->visable_set(0);
    views_log().clear();
    item->clear(nullptr);
    EXPECT_TRUE(views_log().empty());
}

TEST_F(ViewItemTest, IdleChangeSetsTheFlagAndLetsTheAncestorsRecompute)
{
    make_root();
    TestItem* outer = make_item(root, 1, {0, 0, 100, 100}, nullptr, "outer");
    TestItem* item = make_item(outer, 2, {0, 0, 50, 50}, nullptr, "item");
    item->idle_change(1);
    EXPECT_EQ(item->idle_flag_get_f(), 1);
    EXPECT_EQ(outer->idle_flag_get_f(), 1);
    EXPECT_EQ(root->idle_flag_get_f(), 1);
    // Nothing else below outer or root was given the flag, so when item drops it theirs fall to 0
    // as well, through both levels.
    item->idle_change(0);
    EXPECT_EQ(outer->idle_flag_get_f(), 0);
    EXPECT_EQ(root->idle_flag_get_f(), 0);
}

}  // namespace
