// The window base class: numbering, redraw with the draw flag and interrupts, size
// changes and the size-box corner, closing with the document, placement records.
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dt_data.h"
#include "en_environment.h"
#include "views_fixture.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

// A window with one logged child that paints its rectangle black.
class PaintedWindow : public vwc_view_window_class {
public:
    // Null until create_e runs during window creation.
    TestView* child = nullptr;
    // Overwrites the inherited flag on a window that already exists, so one kind can be tried both
    // as resizable and as fixed without a second row in the kind tables.
    void resizable_set(bool resizable) { resizable_ = resizable; }
    void create_e() override
    {
        child = make_view<TestView>(this, 1, gm_2d_rect_type{10, 10, 30, 30}, "child");
        child->draw_paint = gm_2d_rect_type{10, 10, 30, 30};
    }
    // The log entry is written before the base class acts. A null rectangle stands for the whole
    // window and is logged as "touch all"; any other is logged with its edges in the order top,
    // left, bottom, right.
    void touch(gm_2d_rect_type* rect) override
    {
        views_log().push_back(rect ? "touch " + rect_text(*rect) : "touch all");
        vwc_view_window_class::touch(rect);
    }
};

// Matches the plain function pointer type that the registry stores per kind. The tests don't
// delete the object themselves but go through vw_view_window_dispose with its index.
vwc_view_window_class* painted_window_new()
{
    return new PaintedWindow;
}

class ViewWindowTest : public ViewsTest {
protected:
    // The reset has to come before the hooks and the class function are installed, so that it
    // can't undo them. Only kind 2 gets PaintedWindow here; a test that needs a class for another
    // kind sets it itself.
    void SetUp() override
    {
        ViewsTest::SetUp();
        reset_all();
        vw_view_window_hooks_install();
        vw_class_function_new_set(2, painted_window_new);
        en_active_set(1);
    }
    void TearDown() override
    {
        // Goes through all the indices, used or not, so a test may leave windows open or stop
        // early at a failed assertion. Windows go before the documents they refer to.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        // Disposes a document repeatedly until its handle is gone. The loop also ends when a call
        // answers zero or less, because a document that can't be disposed would otherwise keep it
        // turning forever.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 0) > 0) {
            }
        reset_all();
        ViewsTest::TearDown();
    }
    static void reset_all()
    {
        vw_view_window_test_reset();
        vwh_test_reset();
        dc_test_reset();
    }
    // A stage window (resizable) or a palette (kind 3, not resizable), shown.
    int32_t create(int16_t kind = 2, int32_t document = -1)
    {
        // The order is top, left, bottom, right, so the window is 200 high (260 - 60) and 300 wide
        // (340 - 40). Several expected values below are derived from these two sizes.
        gm_2d_rect_type r = {60, 40, 260, 340};
        const int32_t index = vw_view_window_create_f(kind, document, &r, 0, "W");
        vw_view_window_show(index);
        return index;
    }
    // The index must hold a window, since the object pointer is used without a check.
    static int32_t platform(int32_t index) { return vw_view_window_obj_get_f(index)->window_id_get_f(); }
};

TEST_F(ViewWindowTest, ABlockedDrawDrawsNothingAndLeavesTheWholeWindowInvalid)
{
    const int32_t w = create();
    // Clears what creating and showing the window left invalid. Whatever is invalid afterwards
    // must come from the blocked draw.
    vw_view_window_untouch(w, nullptr);
    ASSERT_FALSE(pl::window_has_invalid(platform(w)));
    vw_view_window_draw_set_f(w, 0);
    views_log().clear();
    vw_view_window_draw(w, 1);
    EXPECT_EQ(views_log(), (std::vector<std::string>{"touch all"}));  // no child was drawn
    // The bounds are in the window's own coordinates: they start at 0,0 and end at the content
    // height 200 and width 300.
    const pl::Rect invalid = pl::window_invalid_bounds(platform(w));
    EXPECT_EQ(invalid.top, 0);
    EXPECT_EQ(invalid.left, 0);
    EXPECT_EQ(invalid.bottom, 200);
    EXPECT_EQ(invalid.right, 300);

    // With drawing allowed again the same call draws the contents, and the invalid mark goes away.
    vw_view_window_draw_set_f(w, 1);
    vw_view_window_draw(w, 1);
    EXPECT_EQ(vw_view_window_obj_get_f(w)->invalid_get_f(), 0);
}

TEST_F(ViewWindowTest, AnInterruptedRedrawMarksTheWindowForAnotherOne)
{
    const int32_t w = create();
    // The function answers 1 whenever it is asked, so the update is interrupted as soon as it
    // looks. The lambda captures nothing, which lets it convert to a function pointer.
    vw_view_window_interupt_redraw_function_set([]() -> uint8_t { return 1; });
    vw_view_window_obj_get_f(w)->update(1);
    EXPECT_EQ(vw_view_window_obj_get_f(w)->invalid_get_f(), 1);
    EXPECT_EQ(vw_user_interupt_redraw_flag, 0);  // cleared at the end of the update
    vw_view_window_interupt_redraw_clear();
}

TEST_F(ViewWindowTest, SizeSetInvalidatesTheOldSizeBoxCornerOfResizableWindowsOnly)
{
    struct Case {
        bool resizable;
        std::vector<std::string> touched;
    };
    // The old window is 200 high and 300 wide and its corner measures 17 by 17, so the touched
    // rectangle starts at 200 - 17 = 183 and 300 - 17 = 283. The new size, 250 by 400, must not
    // show up in it. A fixed window has no such corner and touches nothing.
    for (const Case& c : {Case{true, {"touch 183,283,200,300"}}, Case{false, {}}}) {
        const int32_t w = create();
        // The cast holds because SetUp gave kind 2 the PaintedWindow factory.
        static_cast<PaintedWindow*>(vw_view_window_obj_get_f(w))->resizable_set(c.resizable);
        // Creating and showing the window may log touches too, so the log is emptied just before
        // the size change.
        views_log().clear();
        // Width comes first here, then height, unlike the rectangles, which start with the top
        // edge.
        vw_view_window_size_set(w, 400, 250);
        gm_2d_rect_type screen;
        vw_view_window_screen_rect_get(w, &screen);
        EXPECT_EQ(screen.right - screen.left, 400);
        EXPECT_EQ(screen.bottom - screen.top, 250);
        EXPECT_EQ(views_log(), c.touched);
        vw_view_window_dispose(w);
    }
}

TEST_F(ViewWindowTest, MoveAndResizeFollowThePlatformWindow)
{
    const int32_t w = create();
    // The arguments are left, top, width and height: the window lands at left 100, top 120.
    vw_view_window_move_and_resize(w, 100, 120, 320, 180);
    gm_2d_rect_type screen;
    vw_view_window_screen_rect_get(w, &screen);
    EXPECT_EQ(screen.left, 100);
    EXPECT_EQ(screen.top, 120);
    gm_2d_rect_type bounds;
    vw_view_window_obj_get_f(w)->bounds_get(&bounds);
    EXPECT_EQ(bounds.right, 321);  // bounds_get answers one more at the right and bottom
    EXPECT_EQ(bounds.bottom, 181);
    // The width comes without the extra pixel: 320 here against a right edge of 321 from
    // bounds_get.
    EXPECT_EQ(vw_view_window_obj_get_f(w)->width_get_f(), 320);
}

TEST_F(ViewWindowTest, ClosingOneOfTwoWindowsOfADocumentDisposesJustThatOne)
{
    dc_initialize();
    int32_t document = -1;
    // The index comes back through the pointer. It starts at -1 so that the check below notices a
    // creation that stored nothing.
    dc_document_create_e(7, &document);
    ASSERT_GE(document, 0);
    const int32_t a = create(2, document);
    const int32_t b = create(2, document);
    EXPECT_EQ(vw_view_window_close_f(a, 1), 1);
    EXPECT_EQ(vw_view_window_obj_get_f(a), nullptr);
    EXPECT_NE(vw_view_window_obj_get_f(b), nullptr);
    // The document has to survive because window b still shows it. Only the last window takes its
    // document along, as the next test shows.
    EXPECT_NE(dc_document_hndl_get_f(document), nullptr);
}

TEST_F(ViewWindowTest, ClosingTheLastWindowOfAChangedDocumentAsksAndCancelKeepsIt)
{
    dc_initialize();
    int32_t document = -1;
    dc_document_create_e(7, &document);
    ASSERT_GE(document, 0);
    // The changed mark is what makes the close ask; the hook below then supplies the user's
    // answer.
    dc_document_changed_set(document);
    // Static, because the hook is a plain function pointer and its lambda can't capture a local
    // variable. The value can thus be changed between the two closes.
    static int16_t answer;
    dc_hooks.save_changes_alert = [](uint8_t, const char*, const char*) { return answer; };
    const int32_t w = create(2, document);

    answer = 2;  // Cancel
    // A cancelled close answers 0 and must leave both the window and the document in place, so
    // that the second close below can start from the same state.
    EXPECT_EQ(vw_view_window_close_f(w, 1), 0);
    EXPECT_NE(vw_view_window_obj_get_f(w), nullptr);
    EXPECT_NE(dc_document_hndl_get_f(document), nullptr);

    answer = 3;  // Don't Save
    EXPECT_EQ(vw_view_window_close_f(w, 1), 1);
    EXPECT_EQ(vw_view_window_obj_get_f(w), nullptr);
    // The window was the document's last one, so the document goes with it and its handle reads
    // null.
    EXPECT_EQ(dc_document_hndl_get_f(document), nullptr);
}

TEST_F(ViewWindowTest, PlacementRoundTripsThroughTheUserRectRecord)
{
    const int32_t w = create();
    // The rectangle differs from the creation rectangle on all four edges, so a value restored
    // later can't be mistaken for the default one.
    pl::window_user_rect_set(platform(w), pl::Rect{70, 50, 270, 450});
    DT_DATA_HEADER_TYPE_STRUCT** save = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(
        dt_data_directory_create_f(DT_DATA_KIND_WINDOW_SAVE));
    ASSERT_NE(save, nullptr);
    // False is the answer for success: the record is looked up and read right after it.
    EXPECT_FALSE(vw_view_window_save(w, save));
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_q_f(save, DT_DATA_KIND_WINDOW_USER_RECT);
    ASSERT_NE(child, nullptr);
    // The child is a handle, so one dereference gives the record. The rectangle is copied out and
    // doesn't depend on the handle any more.
    const gm_2d_rect_type stored = reinterpret_cast<VW_VIEW_WINDOW_USER_RECT_TYPE*>(*child)->user_rect;
    EXPECT_EQ(stored.top, 70);
    EXPECT_EQ(stored.left, 50);
    EXPECT_EQ(stored.bottom, 270);
    EXPECT_EQ(stored.right, 450);

    gm_2d_rect_type r = {60, 40, 260, 340};
    // The rectangle passed in still has top 60 and right 340. The reopened window must show 70 and
    // 450, so the saved record wins over the argument.
    const int32_t reopened = vw_view_window_open_f(2, -1, &r, save);
    ASSERT_NE(reopened, -1);
    const pl::Rect user = pl::window_user_rect(platform(reopened));
    EXPECT_EQ(user.top, 70);
    EXPECT_EQ(user.right, 450);
    // Opening also shows the window, with no separate show call as in create.
    EXPECT_EQ(vw_view_window_visable_get_f(reopened), 1);
    // The directory belongs to the test and is released only after the reopening has read it.
    dt_data_dispose(save);
}

// A window whose item 0 plays on the whole screen.
class WholeScreenWindow : public vwc_view_window_class {
public:
    // The item takes the top 100 pixels and the buttons the 20 below. View 5 stands for the parts
    // that must disappear while item 0 fills the screen.
    void create_e() override
    {
        make_view<TestView>(this, 0, gm_2d_rect_type{0, 0, 100, 150}, "item");
        make_view<TestView>(this, 5, gm_2d_rect_type{100, 0, 120, 150}, "buttons");
    }
};

TEST_F(ViewWindowTest, WholeScreenModeStartsOnceAndEndsWhereTheWindowWas)
{
    // Fixes a single screen, 600 high and 800 wide, so the sizes expected below don't depend on
    // the machine.
    pl::test_set_screens({pl::Rect{0, 0, 600, 800}});
    // The cast gives the lambda the base pointer as its return type, which the stored function
    // pointer type requires.
    vw_class_function_new_set(15, [] { return static_cast<vwc_view_window_class*>(new WholeScreenWindow); });
    gm_2d_rect_type r = {60, 40, 260, 340};
    const int32_t w = vw_view_window_create_f(15, -1, &r, 0, "Camera");
    vw_view_window_show(w);
    // Shown so that the mode has another window to hide at the start and bring back at the end.
    const int32_t palette = create(3);
    vwc_view_window_class* window = vw_view_window_obj_get_f(w);
    gm_2d_rect_type before;
    window->screen_rect_get(&before);

    window->whole_screen_end();  // not started: nothing
    window->screen_rect_get(&r);
    EXPECT_EQ(r.left, before.left);

    ASSERT_EQ(window->whole_screen_start_f(), 1);
    // A second start answers 0 but leaves the running mode on. If it began again it would
    // overwrite the remembered placement with the whole-screen one.
    EXPECT_EQ(window->whole_screen_start_f(), 0);
    EXPECT_EQ(window->whole_screen_get_f(), 1);
    window->screen_rect_get(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // The window reaches 16 beyond the screen on both sides: 800 + 16 = 816 and 600 + 16 = 616.
    EXPECT_EQ(r.right, 816);
    EXPECT_EQ(r.bottom, 616);
    // The item covers the screen (the window's bounds reach one pixel beyond its content).
    EXPECT_GE(window->child_find_f(0)->width_get_f(), 800);
    EXPECT_LE(window->child_find_f(0)->width_get_f(), 801);
    EXPECT_EQ(window->child_find_f(5)->visable_get_f(), 0);
    EXPECT_EQ(vw_view_window_visable_get_f(palette), 0);

    window->whole_screen_end();
    EXPECT_EQ(window->whole_screen_get_f(), 0);
    window->screen_rect_get(&r);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.top, before.top);
    EXPECT_EQ(r.right, before.right);
    EXPECT_EQ(r.bottom, before.bottom);
    EXPECT_EQ(window->window_layer_get_f(), VW_WINDOW_LAYER_DOCUMENT);
    EXPECT_EQ(window->child_find_f(5)->visable_get_f(), 1);
    EXPECT_EQ(vw_view_window_visable_get_f(palette), 1);
    EXPECT_FALSE(pl::full_screen_active());

    // A screen taken by someone else: the window stays as it is.
    ASSERT_TRUE(pl::full_screen_begin());
    EXPECT_EQ(window->whole_screen_start_f(), 0);
    EXPECT_EQ(window->whole_screen_get_f(), 0);
    window->screen_rect_get(&r);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.right, before.right);
    EXPECT_EQ(window->child_find_f(5)->visable_get_f(), 1);
    EXPECT_EQ(vw_view_window_visable_get_f(palette), 1);
    // Gives the screen back, so that later tests can use it.
    pl::full_screen_end();
}

// A dialog that ends its modal run from its third idle call.
class CountingDialog : public vwc_view_window_class {
public:
    int idles = 0;
    // Asks for idle calls; the count that ends the run depends on them.
    void create_e() override { idle_flag_set(1); }
    void idle() override
    {
        // Counts first and compares after, so the third call hands over 42. The test for equality
        // keeps any later call from ending the run again.
        if (++idles == 3) modal_end(42);
    }
};

TEST_F(ViewWindowTest, AModalRunTurnsTheLoopUntilModalEndAndGivesItsResult)
{
    CountingDialog* dialog = new CountingDialog;
    gm_2d_rect_type r = {80, 80, 180, 280};
    // The object is built and initialised by hand instead of through the kind tables, because the
    // test needs the CountingDialog pointer for its counter.
    const int32_t index = dialog->init_view_window(21, -1, &r, 0, "Dialog", 0, 0, 5, VW_WINDOW_LAYER_MODAL);
    ASSERT_NE(index, -1);
    em_error_report(-108, EM_CLASS_MEMORY_MGR);  // shown and cleared after the first pass
    // Doesn't return until modal_end is called from idle, and gives back the value passed there.
    EXPECT_EQ(dialog->modal_handle_f(), 42);
    // Exactly three: the loop makes no further idle call once the run has ended. The object still
    // exists at this point, and TearDown disposes it by its index.
    EXPECT_EQ(dialog->idles, 3);
    EXPECT_EQ(dialog->visable_get_f(), 0);
    EXPECT_FALSE(em_error_occurred_f());
    // The depth is back at zero, so the modal run left no view entered.
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
}

} // namespace
