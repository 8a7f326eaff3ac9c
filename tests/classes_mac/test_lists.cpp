// The lists: the one-selection row list with its keys, type-ahead and double-click
// rule, the custom list's cell drawing, the data and icon lists over their row
// records, and the cell-grid view's geometry.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dlv_data_list_view.h"
#include "dt_data.h"
#include "gm_2d.h"
#include "ltv_list_view.h"
#include "lvc_list_view.h"
#include "pl_clock.h"
#include "pl_resources.h"
#include "sc_scroll_bar.h"
#include "toolbox_fixture.h"

namespace {

// A window that keeps each chosen-row message with its argument.
class ListWindow : public vwc_view_window_class {
public:
    // One message as the window received it. The id stands in for the child itself, so a test can
    // write its expectation as three plain numbers.
    struct Message {
        int32_t id;
        int32_t message;
        int32_t argument;
        // Needed by gtest's EXPECT_EQ, which compares single messages and whole vectors of them.
        bool operator==(const Message& o) const
        {
            return id == o.id && message == o.message && argument == o.argument;
        }
    };
    // Kept in order of arrival and emptied only by the tests, which clear it before a press to see
    // whether that press alone sent something.
    std::vector<Message> messages;
    // Takes the place of the base handler without calling it. A null child is recorded as id -1 so
    // that the message is still kept.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        messages.push_back({child ? child->id_get_f() : -1, message, argument});
        return 1;
    }
};

// A custom list that keeps its selection notices and the cells it was asked to draw.
class RecordingList : public clv_custom_list_view {
public:
    // What the drawing tests need of one cell_draw call. The top is copied out because the
    // rectangle belongs to the caller.
    struct Drawn {
        int32_t row;
        int16_t top;
        bool selected;
    };
    std::vector<std::vector<int32_t>> selections;  // new column, new row, old column, old row
    std::vector<Drawn> drawn;
    // Records the notice first and then passes it on, so the list goes on behaving as a plain
    // custom list. A first selection arrives with -1, -1 as its old cell.
    void cell_selected(int32_t nc, int32_t nr, int32_t oc, int32_t orow) override
    {
        selections.push_back({nc, nr, oc, orow});
        clv_custom_list_view::cell_selected(nc, nr, oc, orow);
    }
    // Paints nothing and does not call the base class. Tests that use this list read the recorded
    // calls instead of looking for text in the cells.
    void cell_draw(int32_t, int32_t row, gm_2d_rect_type* rect, unsigned char selected) override
    {
        drawn.push_back({row, rect->top, selected != 0});
    }
};

// Sets up the scroll bar hooks and provides the window and list builders that the tests below
// share.
class ListTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // Installed after the base fixture is ready and before a test makes its first list; some
        // tests below require a list's scroll_bar to be non-null.
        sc_scroll_bar_hooks_install();
    }

    // Opens a document window 300 high and 400 wide (the rectangle is top, left, bottom, right),
    // selects it and lets the pending updates run, so a test starts from a settled, drawn window.
    // A failed check is EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    ListWindow* open_list_window()
    {
        auto* window = new ListWindow;
        gm_2d_rect_type r = {100, 100, 400, 500};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Lists", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
        return window;
    }

    // A shown custom list of the given rows at (10, 10) - (110, 210) with a vertical bar.
    RecordingList* make_list(ListWindow* window, const std::vector<std::string>& rows)
    {
        auto* list = new RecordingList;
        // The list's id is 5, which is the id the expected messages below carry. Functions ending
        // in _e are checked for false, their result when nothing went wrong.
        EXPECT_FALSE(list->custom_list_view_init_e(window, 5, 10, 10, 110, 210, int32_t(rows.size()), 1, 0, 1));
        // Fills column 0, one string for each row. The row count was fixed by the call above, so
        // an empty vector gives a list without rows.
        for (size_t i = 0; i < rows.size(); ++i) list->cell_str_set(0, int32_t(i), rows[i].c_str());
        list->show();
        return list;
    }

    // Writes the JSON to a file in the test's temporary folder and opens it as a resource file, so
    // that a test can supply its own icons.
    static void open_resources(const std::string& json)
    {
        const std::string path = tv_test_temp_dir() + "/lists.json";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading below.
        std::ofstream(path) << json;
        int16_t error = 0;
        std::string message;
        // A failure here leaves only this helper, not the calling test, so the caller still has to
        // check that the resource it wants was found.
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
        gm_test_reset();
    }
};

// ---------------------------------------------------------------------------------
// Keys

TEST_F(ListTest, KeysMoveTheSelectionAndTypeAheadFindsRows)
{
    ListWindow* window = open_list_window();
    // The names mix upper and lower case to show that type-ahead ignores it. The last literal is
    // split after \x89 because the c of "clair" is itself a hexadecimal digit and would be read as
    // part of the escape.
    RecordingList* list = make_list(window, {"Apple", "banana", "Cabbage", "carrot", "Date", "\xC3\x89" "clair"});

    // One key press: what is passed to key(), then its expected result, the selected row
    // afterwards, and whether cell_selected was called.
    struct Step {
        const char* what;
        int32_t character;
        int32_t key_code;
        int32_t when;
        uint8_t handled;
        int32_t selected;
        bool notified;
    };
    // The steps share one list and run in order, so each expected row depends on those before it.
    // Typed characters join into a word while the gap is under 30 ticks: c at 10, a at 39 and r at
    // 68 make "car", moving from Cabbage (row 2) to carrot (row 3), while d at 98 comes exactly 30
    // ticks later and starts afresh. The x at 100 makes "dx", which matches no row, so the key is
    // not handled and row 4 stays selected.
    const Step steps[] = {
        {"up with no selection", LVC_KEY_UP, 0x7E, 1, 1, -1, false},
        {"down with no selection", LVC_KEY_DOWN, 0x7D, 2, 1, 0, true},
        {"up on row 0", LVC_KEY_UP, 0x7E, 3, 1, 0, false},
        {"end", 4, LVC_KEY_CODE_END, 4, 1, 5, true},
        {"down on the last row", LVC_KEY_DOWN, 0x7D, 5, 1, 5, false},
        {"home", 1, LVC_KEY_CODE_HOME, 6, 1, 0, true},
        {"c, the first word, early in the clock", 'c', 8, 10, 1, 2, true},
        {"ca, 29 ticks later", 'a', 0, 39, 1, 2, false},
        {"car, 29 ticks later", 'r', 15, 68, 1, 3, true},
        {"d after a 30-tick pause starts a new word", 'd', 2, 98, 1, 4, true},
        {"x matches nothing", 'x', 7, 100, 0, 4, false},
        {"a after a miss starts a new word", 'a', 0, 105, 1, 0, true},
        {"B in another case", 'B', 11, 400, 1, 1, true},
        {"first byte of e-acute", 0xC3, 0, 600, 1, 5, true},
        {"second byte folds to E-acute", 0xA9, 0, 610, 1, 5, false},
    };
    for (const Step& s : steps) {
        // The notices pile up over the steps, so growth of the vector shows whether this key
        // caused one. A key that leaves the selection on the same row must add none, as with "ca",
        // which still finds Cabbage.
        const size_t before = list->selections.size();
        EXPECT_EQ(list->key(s.character, s.key_code, 0, s.when), s.handled) << s.what;
        EXPECT_EQ(list->row_selected_get_f(), s.selected) << s.what;
        EXPECT_EQ(list->selections.size() > before, s.notified) << s.what;
    }
    // Moving the selection by keys tells the list through cell_selected but sends the window
    // nothing; that is kept for a row that is chosen.
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(ListTest, AClickedListTakesTheWindowsKeysAndComposedText)
{
    // The keys' times come from the fake clock, so that type-ahead's pauses are exact.
    pl::clock_use_fake(true);
    // The test moves the clock only here, so the characters typed later have no pause between them
    // and count as one word.
    pl::clock_advance(1000);
    ListWindow* window = open_list_window();
    // Rows 2 and 3 begin with the upper-case and the lower-case e-acute. Typing the letter finds
    // row 2 first, and only row 3 has a t after it.
    RecordingList* list = make_list(window, {"Apple", "banana", "\xC3\x89" "clair", "\xC3\xA9t\xC3\xA9"});
    gm_2d_rect_type cell;
    list->cell_rect_get(0, 0, &cell);
    // Points are given as y, then x: here 2 pixels below the top of row 0 and 10 in from its left.
    gm_2d_point_type p = {int16_t(cell.top + 2), int16_t(cell.left + 10)};
    window->mouse_down_f(&p, 0, 1);
    ASSERT_EQ(list->row_selected_get_f(), 0);
    // Posted as an event instead of being passed to list->key, so the selection moves only if the
    // window hands its keys on to the list.
    post_key(LVC_KEY_DOWN, 0x7D);
    pump_updates();
    EXPECT_EQ(list->row_selected_get_f(), 1);
    // A composed e-acute types both of its bytes: it finds the first row starting with
    // it in either case, and "t" after it narrows to the next.
    pl::test_compose("\xC3\xA9");
    pump_updates();
    EXPECT_EQ(list->row_selected_get_f(), 2);
    post_key('t', 0x11);
    pump_updates();
    EXPECT_EQ(list->row_selected_get_f(), 3);
    post_key(LVC_KEY_RETURN, 0x24);
    pump_updates();
    ASSERT_FALSE(window->messages.empty());
    // List 5 sends message 0 with the selected row, 3, as its argument.
    EXPECT_EQ(window->messages.back(), (ListWindow::Message{5, 0, 3}));
    // Puts the real clock back for the tests that run after this one.
    pl::clock_use_fake(false);
}

TEST_F(ListTest, ReturnAndEnterSendTheChosenRow)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, {"one", "two", "three"});
    // With no row selected the key is still handled, and the window gets message -1 with argument
    // -1 instead of 0 and a row.
    EXPECT_EQ(list->key(LVC_KEY_RETURN, 0x24, 0, 1), 1);
    list->row_selected_set(2);
    EXPECT_EQ(list->key(LVC_KEY_ENTER, 0x4C, 0, 2), 1);
    const std::vector<ListWindow::Message> expected = {{5, -1, -1}, {5, 0, 2}};
    EXPECT_EQ(window->messages, expected);
    // Selecting a row from code, as row_selected_set does above, gives no cell_selected notice.
    EXPECT_TRUE(list->selections.empty());
}

TEST_F(ListTest, SelectingClampsAndAppendingAddsAtTheEnd)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, std::vector<std::string>(10, "row"));
    // Past the end of ten rows, 99 becomes the last row, 9. The value -1 is not clamped to 0
    // further down but clears the selection.
    list->row_selected_set(99);
    EXPECT_EQ(list->row_selected_get_f(), 9);
    EXPECT_EQ(list->column_selected_get_f(), 0);
    list->row_selected_set(-1);
    EXPECT_EQ(list->row_selected_get_f(), -1);
    // The result is the new row's index, 10, which equals the count before the call.
    EXPECT_EQ(list->row_append_f(), 10);
    EXPECT_EQ(list->row_count_get_f(), 11);
    // An inserted row moves the selected one down with it.
    list->row_selected_set(3);
    // Inserting at row 1 pushes old row 3 to row 4. The selection stays with the same content, and
    // again no notice is given.
    EXPECT_EQ(list->row_insert_f(1), 1);
    EXPECT_EQ(list->row_selected_get_f(), 4);
    EXPECT_TRUE(list->selections.empty());

    // With no rows the last row would be 0 - 1 = -1, so asking for row 2 ends as no selection.
    RecordingList* empty = make_list(window, {});
    empty->row_selected_set(2);
    EXPECT_EQ(empty->row_selected_get_f(), -1);
    EXPECT_EQ(empty->row_count_get_f(), 0);
}

// ---------------------------------------------------------------------------------
// Clicks

TEST_F(ListTest, ADoubleClickNeedsTheSamePointWithinTheTime)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, {"one", "two", "three"});
    const int16_t h = list->cell_height_get_f();
    ASSERT_GT(h, 0);
    gm_2d_rect_type cell;
    list->cell_rect_get(0, 1, &cell);
    gm_2d_point_type p = {int16_t(cell.top + h / 2), int16_t(cell.left + 20)};
    gm_2d_point_type q = {p.y, int16_t(p.x + 30)};  // the same cell, another point
    // One tick more than the double-click time, so the last press in the table falls just outside
    // it.
    const int32_t slow = int32_t(pl::double_click_ticks()) + 1;

    // The first press selects row 1 and sends no message. It is also the press that the one at
    // tick 12 is measured against.
    window->mouse_down_f(&p, 0, 10);
    EXPECT_EQ(list->row_selected_get_f(), 1);
    ASSERT_EQ(list->selections.size(), size_t(1));
    // New column 0 and row 1, old column and row -1 because nothing was selected before.
    EXPECT_EQ(list->selections[0], (std::vector<int32_t>{0, 1, -1, -1}));
    EXPECT_TRUE(window->messages.empty());

    // A press and whether it must send the chosen-row message. The times are ticks, continuing
    // from the press at 10.
    struct Click {
        const char* what;
        gm_2d_point_type point;
        int32_t when;
        bool chosen;
    };
    // Each press is compared with the one directly before it, in place as well as in time. The
    // third press is at p only 4 ticks after an earlier one there, but the press between them was
    // at q, so it does not count as a double-click.
    const Click clicks[] = {
        {"same point, quickly", p, 12, true},
        {"another point of the cell", q, 14, false},
        {"back at the first point, but the previous press was elsewhere", p, 16, false},
        {"same point again", p, 18, true},
        {"same point, too late", p, 18 + slow, false},
    };
    for (const Click& c : clicks) {
        // Emptied for each press, so a message found afterwards came from that press.
        window->messages.clear();
        // mouse_down_f takes a pointer it could write through, so it gets a copy and the const
        // table stays untouched.
        gm_2d_point_type point = c.point;
        window->mouse_down_f(&point, 0, c.when);
        EXPECT_EQ(!window->messages.empty(), c.chosen) << c.what;
        if (c.chosen) {
            EXPECT_EQ(window->messages.back(), (ListWindow::Message{5, 0, 1})) << c.what;
        }
    }
    // All the presses fell in row 1, which was already selected, so the first notice is still the
    // only one.
    EXPECT_EQ(list->selections.size(), size_t(1));

    // A press below the last row clears the selection and is no double-click.
    window->messages.clear();
    // The cell measured above is row 1, so three heights further down is where row 4 would begin,
    // beyond the last row, 2.
    gm_2d_point_type below = {int16_t(cell.top + 3 * h), p.x};
    window->mouse_down_f(&below, 0, 500);
    window->mouse_down_f(&below, 0, 501);
    EXPECT_EQ(list->row_selected_get_f(), -1);
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(ListTest, PressesOnTheScrollBarAreNeverDoubleClicks)
{
    ListWindow* window = open_list_window();
    // Forty rows are more than a list of this height can show, so the bar has something to scroll.
    RecordingList* list = make_list(window, std::vector<std::string>(40, "row"));
    list->row_selected_set(0);
    // Index 1 is the vertical direction, the one make_list asked a bar for. The result is a
    // handle, so it is followed twice to reach the bar.
    vic_scroll_info_type** info = list->scroll_info_get_f(1);
    ASSERT_NE(info, nullptr);
    ASSERT_NE((*info)->scroll_bar, nullptr);
    gm_2d_rect_type bar;
    (*info)->scroll_bar->bounds_get(&bar);
    // Centred across the bar and 25 pixels above its lower end.
    gm_2d_point_type p = {int16_t(bar.bottom - 25), int16_t((bar.left + bar.right) / 2)};
    // Two presses one tick apart at the same point would choose a row if they fell on a cell. On
    // the bar they must neither send a message nor change the selected row.
    list->click_f(&p, 0, 10);
    list->click_f(&p, 0, 11);
    EXPECT_TRUE(window->messages.empty());
    EXPECT_EQ(list->row_selected_get_f(), 0);
}

// ---------------------------------------------------------------------------------
// Drawing and scrolling

TEST_F(ListTest, TheCustomListDrawsEveryVisibleCellThroughCellDraw)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, std::vector<std::string>(30, "row"));
    const int16_t h = list->cell_height_get_f();
    const int32_t shown = list->visible_rows_get_f();
    // The checks below need row 1 in view and row 20 out of view, so the test stops here if the
    // font makes the rows too tall or too short for that.
    ASSERT_GT(shown, 2);
    ASSERT_LT(shown, 30);
    list->row_selected_set(1);
    // Drops the cells recorded while the window was opened and the row selected, leaving only
    // those of the update that follows.
    list->drawn.clear();
    list->update(1);
    ASSERT_FALSE(list->drawn.empty());
    EXPECT_EQ(list->drawn.front().row, 0);
    // Row 0's cell starts inside the frame, one pixel in.
    EXPECT_EQ(list->drawn.front().top, 11);
    // The view is not scrolled yet, so row n starts n cell heights below row 0, and only row 1 may
    // be drawn as selected.
    for (const RecordingList::Drawn& d : list->drawn) {
        EXPECT_EQ(d.selected, d.row == 1) << d.row;
        EXPECT_EQ(d.top, 11 + d.row * h) << d.row;
    }

    // Selecting a row past the view scrolls it to the bottom of the view.
    list->row_selected_set(20);
    // The selected row becomes the last of the rows shown. If six fit, the top row is 20 - 6 + 1 =
    // 15 and rows 15 to 20 are in view.
    EXPECT_EQ(list->top_row_get_f(), 20 - shown + 1);
    list->drawn.clear();
    list->update(1);
    ASSERT_FALSE(list->drawn.empty());
    // After scrolling, drawing begins at the new top row, and that row takes the place at 11 that
    // row 0 had.
    EXPECT_EQ(list->drawn.front().row, 20 - shown + 1);
    EXPECT_EQ(list->drawn.front().top, 11);
    // Home brings the first row back.
    list->key(1, LVC_KEY_CODE_HOME, 0, 5);
    EXPECT_EQ(list->top_row_get_f(), 0);
}

TEST_F(ListTest, AHiddenListDrawsNothing)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, {"a", "b"});
    // While hidden, neither an explicit update nor a change to a cell's text may reach cell_draw.
    list->hide();
    list->drawn.clear();
    list->update(1);
    list->cell_str_set(0, 1, "c");
    EXPECT_TRUE(list->drawn.empty());
    list->show();
    // Showing may itself draw, so the record is emptied again and the count of 2 belongs to the
    // update alone: one call for each row.
    list->drawn.clear();
    list->update(1);
    EXPECT_EQ(list->drawn.size(), size_t(2));
}

// The bar is the window layer's control beside the list: hidden with the list, it leaves
// nothing where it was, not even the empty frame that deactivation draws for a shown bar,
// and it is not found there by a press; shown again it comes back.
TEST_F(ListTest, AHiddenListsScrollBarNeitherDrawsNorTakesPresses)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, std::vector<std::string>(40, "row"));
    // The bar's pixels are read below, so its drawing has to be finished first.
    pump_updates();
    vic_scroll_info_type** info = list->scroll_info_get_f(1);
    ASSERT_NE(info, nullptr);
    ASSERT_NE((*info)->scroll_bar, nullptr);
    const int32_t control = (*info)->scroll_bar->control_get_f();
    ASSERT_NE(control, 0);
    ASSERT_TRUE(pl::control_visible(control));
    const int32_t w = window->window_id_get_f();
    const pl::Rect at = pl::control_bounds(control);
    const int mid_y = (at.top + at.bottom) / 2;
    // Where nothing is drawn: the window's own background.
    const uint32_t background = pixel(w, 300, 250);
    // Makes sure that the bar differs from the background at the spot sampled; without this the
    // comparisons after hiding would prove nothing. The mask drops the alpha byte.
    ASSERT_NE(pixel(w, at.left, mid_y) & 0xFFFFFFu, background & 0xFFFFFFu);

    list->hide();
    EXPECT_FALSE(pl::control_visible(control));
    // The point is the centre of the bar's old place, given as y, then x. A result of 0 means that
    // no control was found there.
    EXPECT_EQ(pl::control_find(w, pl::Point{int16_t(mid_y), int16_t((at.left + at.right) / 2)}, nullptr), 0);
    // Another window comes forward and this one back: deactivated and activated again.
    open_list_window();
    // Opening the second window took the activation away from this one, which is the state in
    // which a shown bar is drawn as an empty frame.
    EXPECT_FALSE(window->active_get_f());
    vw_view_window_select(vw_id_get_f(window));
    pump_updates();
    EXPECT_FALSE(pl::control_visible(control));
    // The erased bar and the window's background may differ by a grey level.
    auto near_background = [background](uint32_t p) {
        // Goes through the three colour bytes of the pixel, each of which may be off by at most 2.
        for (const int shift : {0, 8, 16})
            if (std::abs(int((p >> shift) & 0xFF) - int((background >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    // Samples the corners, the edge middles and the centre of the old place, nine points in all.
    // The right and bottom bounds lie just outside the bar, hence the - 1.
    for (const int x : {int(at.left), (at.left + at.right) / 2, at.right - 1})
        for (const int y : {int(at.top), mid_y, at.bottom - 1})
            EXPECT_TRUE(near_background(pixel(w, x, y))) << x << "," << y << ": " << std::hex << pixel(w, x, y);

    // The same control must come back, and updates have to run before its pixels can be compared.
    list->show();
    pump_updates();
    EXPECT_TRUE(pl::control_visible(control));
    EXPECT_NE(pixel(w, at.left, mid_y) & 0xFFFFFFu, background & 0xFFFFFFu);
}

TEST_F(ListTest, TheFocusRingIsDrawnAndErasedOutsideTheItem)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, {"a", "b"});
    pump_updates();
    // The window's own focus (its first list) is drawn with the list; this checks the
    // ring's own drawing and erasing, with no child holding the focus.
    window->keyboard_child_clear_f(1);
    // Redraws the window now that no child has the focus, so the background sampled below holds no
    // ring from before.
    window->update(1);
    pump_updates();
    ASSERT_EQ(window->keyboard_child_get_f(), nullptr);
    const int32_t w = window->window_id_get_f();
    // Two pixels above the item's top edge, in the middle: where the ring goes.
    const int x = 110, y = 8;
    const uint32_t background = pixel(w, x, y);
    // The argument 1 draws the ring and 0 erases it. The test reads the same pixel before, between
    // and after the two calls.
    list->focus_rect_draw(1);
    const uint32_t ring = pixel(w, x, y);
    EXPECT_NE(ring, background);
    list->focus_rect_draw(0);
    // Erased in the window's background grey.
    const uint32_t erased = pixel(w, x, y);
    EXPECT_NE(erased, ring);
    // Each colour byte may differ by 2, because the erasing grey need not match the window's
    // background exactly.
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((erased >> shift) & 0xFF), int((background >> shift) & 0xFF), 2);
}

TEST_F(ListTest, RowsFollowTheFontsLineHeight)
{
    ListWindow* window = open_list_window();
    RecordingList* list = make_list(window, std::vector<std::string>(20, "row"));
    const int16_t small = list->cell_height_get_f();
    const int32_t small_rows = list->visible_rows_get_f();
    // The new size is followed by text_attributes_changed before the cell height and the visible
    // rows are read again.
    list->text_size_set(24);
    list->text_attributes_changed();
    EXPECT_GT(list->cell_height_get_f(), small);
    EXPECT_LT(list->visible_rows_get_f(), small_rows);
    // The scroll range follows: the last row can still be brought into view.
    list->row_selected_set(19);
    // With row 19 at the bottom, the top row is 20 less the rows that now fit. A range left over
    // from the smaller font would stop the scrolling too early.
    EXPECT_EQ(list->top_row_get_f(), 20 - list->visible_rows_get_f());
    gm_2d_rect_type last;
    list->cell_rect_get(0, 19, &last);
    // 110 is the list's bottom edge, so the last row is shown whole.
    EXPECT_LE(last.bottom, 110);
}

TEST_F(ListTest, AnIconListFromAMissingTemplateItemIsNotMade)
{
    ListWindow* window = open_list_window();
    // Neither a missing item nor a null window counts as an error: both give null and leave no
    // error recorded.
    EXPECT_EQ(ilv_icon_list_view::icon_list_view_create_from_template_f(window, 3, 0, 0, 1), nullptr);
    EXPECT_EQ(ilv_icon_list_view::icon_list_view_create_from_template_f(nullptr, 3, 0, 0, 1), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

// ---------------------------------------------------------------------------------
// Data and icon lists

TEST_F(ListTest, IconListRowsKeepNamesWordsAndRecords)
{
    ListWindow* window = open_list_window();
    ilv_icon_list_view* list = ilv_icon_list_view::icon_list_view_create_f(window, 6, 10, 10, 110, 210, 7, 0, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->row_count_get_f(), 0);

    // Longer than a row's name can hold; the table below expects its first 99 bytes.
    const std::string long_name(150, 'n');
    // The string has 98 + 2 + 1 = 101 bytes. A plain cut at 99 would keep the first byte of the
    // e-acute without its second, so the name has to end after the 98 letters.
    const std::string accented = std::string(98, 'a') + "\xC3\xA9" + "z";  // the cut falls inside the e-acute
    EXPECT_EQ(list->row_append_icon_and_name(nullptr, long_name.c_str(), 11), 0);
    EXPECT_EQ(list->row_append_icon_and_name(nullptr, accented.c_str(), 22), 1);
    // A null name is stored as an empty one. The word 11 repeats row 0's, for the search below.
    EXPECT_EQ(list->row_append_icon_and_name(nullptr, nullptr, 11), 2);
    EXPECT_EQ(list->row_count_get_f(), 3);
    // The record behind the list grows with it, one element for each row appended.
    EXPECT_EQ(dt_data_element_count_get_f(list->data_hndl_get_f()), 3);
    EXPECT_EQ(dt_data_kind_get_f(list->data_hndl_get_f()), DLV_ROW_RECORD_KIND);

    // What reading a row must give: the result of row_string_get, the name it writes and the row's
    // word. Rows 3 and -1 do not exist.
    struct Row {
        int32_t row;
        uint8_t exists;
        std::string name;
        intptr_t word;
    };
    const Row rows[] = {
        {0, 1, std::string(99, 'n'), 11},
        {1, 1, std::string(98, 'a'), 22},
        {2, 1, "", 11},
        {3, 0, "", 0},
        {-1, 0, "", 0},
    };
    for (const Row& r : rows) {
        // Left uninitialised on purpose of the check: for a missing row the call returns 0 but
        // still has to write an empty string, since the buffer is read either way.
        char name[200];
        EXPECT_EQ(list->row_string_get(r.row, name, int32_t(sizeof name)), r.exists) << r.row;
        EXPECT_EQ(std::string(name), r.name) << r.row;
        EXPECT_EQ(list->row_user_data_get_f(r.row), r.word) << r.row;
    }
    // Rows 0 and 2 both hold 11 and the first one is returned; a word that no row holds gives -1.
    EXPECT_EQ(list->user_data_row_find_f(11), 0);
    EXPECT_EQ(list->user_data_row_find_f(22), 1);
    EXPECT_EQ(list->user_data_row_find_f(33), -1);

    // Type-ahead reads the names.
    EXPECT_EQ(list->key('A', 0, 0, 100), 1);
    // Row 1 is the only name that starts with an a, found although a capital was typed. The empty
    // name of row 2 is not a match.
    EXPECT_EQ(list->row_selected_get_f(), 1);

    // A buffer of the wrong size is refused.
    ilv_row_type data;
    // The size must equal that of a row record exactly. One byte less gives 0 and, as checked
    // below, records no error.
    EXPECT_EQ(list->row_data_get_f(0, &data, int32_t(sizeof data) - 1), 0);
    EXPECT_EQ(list->row_data_get_f(0, &data, int32_t(sizeof data)), 1);
    EXPECT_FALSE(em_error_occurred_f());
    // Writing to row 7 of three does report an error, which is cleared on the next line so that it
    // does not linger.
    EXPECT_TRUE(list->row_data_set_e(7, &data));
    em_error_reset();
}

TEST_F(ListTest, ACallersRecordOutlivesTheList)
{
    ListWindow* window = open_list_window();
    // The element size of 8 has to agree with the size given to the list below and with the array
    // that is appended.
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(int32_t(fourcc("MINE")), 44, 8, DT_ELEMENT_KIND_GENERIC);
    ASSERT_NE(record, nullptr);
    auto* list = new dlv_data_list_view;
    // Given a record, the list stores its rows there but does not own it: the caller must keep it
    // while the list is in use and dispose of it afterwards.
    ASSERT_FALSE(list->data_list_view_init_e(window, 7, 10, 10, 110, 210, 0, 0, 1, record, 8));
    // Seven letters and a zero byte fill the 8-byte element, so what is read back can be compared
    // as a string.
    const char element[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0};
    EXPECT_EQ(list->row_data_append_e(element), 0);
    // Only the list goes. The kind and the element are then read from the record itself to show
    // that it is still whole.
    list->dispose();
    ASSERT_EQ(dt_data_kind_get_f(record), int32_t(fourcc("MINE")));
    char back[8] = {};
    ASSERT_TRUE(dt_data_element_get_f(record, back, 0, 8));
    EXPECT_EQ(std::string(back), "abcdefg");
    dt_data_dispose(record);

    // Its own record has as many elements as rows from the start.
    auto* own = new dlv_data_list_view;
    // With a null record the list makes its own, here with 4 elements of 12 bytes to match its 4
    // rows.
    ASSERT_FALSE(own->data_list_view_init_e(window, 8, 10, 10, 110, 210, 4, 0, 1, nullptr, 12));
    EXPECT_EQ(own->row_count_get_f(), 4);
    EXPECT_EQ(dt_data_element_count_get_f(own->data_hndl_get_f()), 4);
    EXPECT_EQ(dt_data_element_size_get_f(own->data_hndl_get_f()), 12);
}

TEST_F(ListTest, IconRowsDrawTheIconAndTheNameBySize)
{
    // The icon is a single red pixel, so the red squares checked below show that it is scaled to
    // the size the cell allows.
    open_resources(R"({"cicn": [{"id": 300, "palette": {"r": "#ff0000"}, "rows": ["r"]}]})");
    ListWindow* window = open_list_window();
    ilv_icon_list_view* list = ilv_icon_list_view::icon_list_view_create_f(window, 6, 10, 10, 210, 310, 0, 0, 1);
    ASSERT_NE(list, nullptr);
    char** icon = gm_icon_get_f(300);
    ASSERT_NE(icon, nullptr);
    list->row_append_icon_and_name(icon, "Dancer", 1);
    const int32_t w = window->window_id_get_f();
    int16_t ascent = 0, descent = 0, leading = 0;
    {
        // The metrics are read with the list as the current view, so that they are those of the
        // font its rows are drawn in. The pop restores the view that was current before.
        list->current_view_push_set();
        gm_text_info_get(&ascent, &descent, &leading);
        ve_view_class::current_view_pop();
    }

    // A cell height with the icon size and text baseline it must lead to.
    struct Case {
        int16_t cell_height;
        int16_t icon_size;
        int16_t baseline;  // below the cell's top
    };
    // Low cells take the 16-pixel icon and tall ones the 32-pixel icon. With an ascent of 12, say,
    // the baselines are 12 + 1 = 13 and 12 / 2 + (40 - 12) / 2 + 1 = 21 below the cell's top, the
    // second one centring the text in the cell.
    const Case cases[] = {
        {20, 16, int16_t(ascent + 1)},
        {40, 32, int16_t(ascent / 2 + (40 - ascent) / 2 + 1)},
    };
    for (const Case& c : cases) {
        list->cell_height_change(c.cell_height);
        gm_2d_rect_type cell;
        list->cell_rect_get(0, 0, &cell);
        // Logging covers just this update, so the text found in it was drawn at the current cell
        // height.
        pl::draw_log_start();
        list->update(1);
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        // The icon sits 2 pixels in from the cell's left and 1 below its top.
        const int x = cell.left + 2, y = cell.top + 1;
        // The first and last pixels of the icon's diagonal must be red, and the pixels just past
        // its right and bottom edges must not be. Together they fix its place and its size.
        EXPECT_EQ(pixel(w, x, y), 0xFFFF0000u) << c.cell_height;
        EXPECT_EQ(pixel(w, x + c.icon_size - 1, y + c.icon_size - 1), 0xFFFF0000u) << c.cell_height;
        EXPECT_NE(pixel(w, x + c.icon_size, y), 0xFFFF0000u) << c.cell_height;
        EXPECT_NE(pixel(w, x, y + c.icon_size), 0xFFFF0000u) << c.cell_height;
        bool found = false;
        for (const pl::DrawRecord& r : log) {
            if (r.op != "text" || r.text.find("Dancer") == std::string::npos) continue;
            found = true;
            // The name starts 3 pixels after the icon: 2 + 16 + 3 = 21 from the cell's left for
            // the small icon and 37 for the large one.
            EXPECT_EQ(r.rect.left, cell.left + c.icon_size + 5) << c.cell_height;
            // The logged rectangle starts at the top of the text, so the ascent is added to get
            // the baseline.
            EXPECT_EQ(r.rect.top + ascent, cell.top + c.baseline) << c.cell_height;
        }
        EXPECT_TRUE(found) << c.cell_height;
    }
    // The rows outlive their icons: row 0 is still there and can be read, but its icon pointer
    // must now be null.
    list->icons_dispose();
    ilv_row_type data;
    ASSERT_EQ(list->row_data_get_f(0, &data, int32_t(sizeof data)), 1);
    EXPECT_EQ(data.icon, nullptr);
}

// ---------------------------------------------------------------------------------
// The cell grid

class GridView : public ltv_list_view_class {};

TEST_F(ListTest, CellGridPositionsAndHits)
{
    ListWindow* window = open_list_window();
    auto* grid = new GridView;
    ASSERT_FALSE(grid->init_view_item_e(window, 9, 30, 20, 30, 220, 330, 0, nullptr));
    // Index 0 scrolls by columns and index 1 by rows. The values are counted in cells, not pixels.
    ASSERT_FALSE(grid->scroll_initialize_e(-1, 0, 0, 0, 0, 0, 0, 200000, 0, 1));
    ASSERT_FALSE(grid->scroll_initialize_e(-1, 1, 0, 0, 0, 0, 0, 100, 0, 1));
    grid->cell_width_set(20);
    grid->cell_height_set(10);
    grid->margin_left_set(100);
    grid->margin_top_set(16);
    // Makes column 5 and row 2 the first visible ones, which all the positions below are measured
    // from.
    grid->scroll_value_set_f(0, 5);
    grid->scroll_value_set_f(1, 2);
    gm_2d_rect_type b;
    grid->bounds_get(&b);

    // A column's left edge is the margin plus its distance from the first visible column: 100 + (7
    // - 5) * 20 = 140. Rows work the same way, so row 4 ends at 16 + (4 - 2 + 1) * 10 = 46.
    EXPECT_EQ(grid->column_left_get_f(5), 100);
    EXPECT_EQ(grid->column_left_get_f(7), 140);
    EXPECT_EQ(grid->column_right_get_f(7), 160);
    EXPECT_EQ(grid->row_top_get_f(2), 16);
    EXPECT_EQ(grid->row_bottom_get_f(4), 46);

    struct Hit {
        int16_t dx, dy;  // from the bounds' top left
        int32_t column, row;
    };
    // At 139 the point is 39 past the margin, still in the second column, 6; at 140 column 7
    // begins. In the same way 25 is the last pixel of row 2 and 26 the first of row 3.
    const Hit hits[] = {
        {139, 16, 6, 2},
        {140, 25, 7, 2},
        {100, 26, 5, 3},
        {95, 11, 5, 2},  // inside both margins by less than a cell: the first visible cell
        {81, 7, 5, 2},
    };
    for (const Hit& h : hits) {
        gm_2d_point_type p = {int16_t(b.top + h.dy), int16_t(b.left + h.dx)};
        EXPECT_EQ(grid->column_hit_f(&p), h.column) << h.dx;
        EXPECT_EQ(grid->row_hit_f(&p), h.row) << h.dy;
    }

    gm_2d_rect_type r;
    // The arguments are top row, left column, bottom row, right column. The bottom row is
    // included, so row 3 gives 36, but the right column is not: 160 is the left edge of column 8.
    grid->cell_range_rect_get(2, 6, 3, 8, &r);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.bottom, 36);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.right, 160);
    // Both points have y = 20, within the rows. With x = 130 the first lies between 120 and 160,
    // and with x = 165 the second is past the right edge.
    gm_2d_point_type inside = {20, 130}, outside = {20, 165};
    EXPECT_EQ(grid->cell_selection_hit_test_f(2, 6, 3, 8, &inside), 1);
    EXPECT_EQ(grid->cell_selection_hit_test_f(2, 6, 3, 8, &outside), 0);
    // Far columns clamp to the coordinate range on both sides.
    grid->cell_range_rect_get(2, 100005, 2, 100010, &r);
    // Unclamped, column 100005 would start at 100 + 100000 * 20 = 2000100. Both edges end on the
    // same limit, so the rectangle is empty.
    EXPECT_EQ(r.left, 32000);
    EXPECT_EQ(r.right, 32000);
    grid->cell_range_rect_get(2, -100000, 2, 6, &r);
    EXPECT_EQ(r.left, -32000);
    // Only the edge that is out of range is clamped; column 6 keeps its true position.
    EXPECT_EQ(r.right, 120);

    int16_t mw = 0, mh = 0;
    grid->min_size_get(&mw, &mh);
    // The smallest size is the margins plus one cell: 100 + 20 by 16 + 10.
    EXPECT_EQ(mw, 120);
    EXPECT_EQ(mh, 26);
    gm_2d_rect_type content, left_strip, top_strip, hilite;
    grid->content_rect_get(&content);
    grid->margin_rect_left_get(&left_strip);
    grid->margin_rect_top_get(&top_strip);
    grid->drag_hilite_rect_get(&hilite);
    // The content is the bounds less both margins. Each strip runs along the full side of the
    // bounds, so the two overlap in the top left corner.
    EXPECT_EQ(content.left, b.left + 100);
    EXPECT_EQ(content.top, b.top + 16);
    EXPECT_EQ(content.right, b.right);
    EXPECT_EQ(left_strip.right, b.left + 100);
    EXPECT_EQ(left_strip.bottom, b.bottom);
    EXPECT_EQ(top_strip.bottom, b.top + 16);
    EXPECT_EQ(top_strip.right, b.right);
    EXPECT_TRUE(gm_2d_rect_equal_f(&hilite, &content));

    // A cell size of 0 hits nothing but 0.
    grid->cell_width_set(0);
    grid->cell_height_set(0);
    gm_2d_point_type p = {int16_t(b.top + 50), int16_t(b.left + 139)};
    // The point is 39 past the left margin and 34 past the top one, so dividing by the cell size
    // to find the cell would be a division by zero here.
    EXPECT_EQ(grid->column_hit_f(&p), 0);
    EXPECT_EQ(grid->row_hit_f(&p), 0);
    EXPECT_EQ(clip_coord(-50000), -32000);
    EXPECT_EQ(clip_coord(31999), 31999);
}

TEST_F(ListTest, CellGridSelectionFrameAndInsertionLine)
{
    ListWindow* window = open_list_window();
    auto* grid = new GridView;
    ASSERT_FALSE(grid->init_view_item_e(window, 9, 30, 20, 30, 220, 330, 0, nullptr));
    grid->cell_width_set(20);
    grid->cell_height_set(10);
    grid->margin_left_set(40);
    grid->margin_top_set(10);

    // A cell width and activation state with the frame width they must give when 3 was asked for.
    struct Width {
        int16_t cell_width;
        bool active;
        int16_t expected;
    };
    grid->selection_rect_frame_width_set(3);
    // The full width of 3 needs an active grid and cells wider than the frame. An inactive grid,
    // or a cell only 3 wide, falls back to 1.
    const Width widths[] = {{20, true, 3}, {20, false, 1}, {3, true, 1}, {4, true, 3}};
    for (const Width& w : widths) {
        grid->cell_width_set(w.cell_width);
        grid->active_set(w.active ? 1 : 0);
        EXPECT_EQ(grid->selection_rect_frame_width_get_f(), w.expected) << w.cell_width << w.active;
    }
    // The loop left the cells 4 wide; the positions below are worked out for 20.
    grid->cell_width_set(20);

    grid->current_view_push_set();
    pl::draw_log_start();
    // Equal left and right columns enclose no cells, so this draws the insertion line. The next
    // call covers columns 2 and 3 and draws a frame.
    grid->cell_selection_draw(1, 12, 2, 12);
    grid->cell_selection_draw(1, 2, 2, 4);
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    pl::draw_log_stop();
    ve_view_class::current_view_pop();
    // Each call must make exactly one drawing record, which lets the checks below go by index.
    ASSERT_EQ(log.size(), size_t(2));
    // Column 12's left edge is 12 * 20 + 40; rows 1 and 2 span 20 .. 40.
    EXPECT_EQ(log[0].op, "line");
    EXPECT_EQ(log[0].rect.left, 280);
    EXPECT_EQ(log[0].rect.top, 20);
    EXPECT_EQ(log[0].rect.bottom, 41);
    EXPECT_EQ(log[1].op, "frame_rect");
    // Column 2 starts at 2 * 20 + 40 = 80 and column 4, the excluded end, at 4 * 20 + 40 = 120.
    EXPECT_EQ(log[1].rect.left, 80);
    EXPECT_EQ(log[1].rect.right, 120);
    EXPECT_EQ(log[1].rect.top, 20);
    EXPECT_EQ(log[1].rect.bottom, 40);
}

} // namespace
