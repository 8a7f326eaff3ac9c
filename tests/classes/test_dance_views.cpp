// The dance window base (its selection, frame and simple view) and the frame placard
// it shows: the texts drawn for the current frame and the selection, and a click that
// asks for a frame to go to.
#include <string>

#include "../classes_mac/toolbox_fixture.h"
#include "../dance/dn_test_dance.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dwc_dance_window.h"
#include "fnv_frame_number_view.h"
#include "fr_fraction.h"
#include "ky_fast_interp.h"
#include "um_matrix.h"

namespace {

// A dance window that notes the frames it is given.
class NotingDanceWindow : public dwc_dance_window_class {
public:
    std::vector<int32_t> frames_set;
    int selection_changes = 0;
    // Notes the frame, then passes it to the base class, which still has to store it for
    // frame_get_f.
    void frame_set(int32_t frame) override
    {
        frames_set.push_back(frame);
        dwc_dance_window_class::frame_set(frame);
    }
    // Counts the notice and does not call the base version.
    void selection_changed() override { ++selection_changes; }
};

// A dance window that keeps its frame and selection outside the class's fields, as the
// stage and the timeline keep theirs in their window data.
class ElsewhereDanceWindow : public dwc_dance_window_class {
public:
    // Replaces just the two getters. Code that read the base class's fields directly would miss
    // these values, which is what the placard test with this window would show.
    int32_t current_frame_get_f() override { return kept_frame; }
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_get_f() override { return kept_selection; }
    int32_t kept_frame = 0;
    // Borrowed: the test that sets it also clears and disposes it.
    DS_DANCE_SELECTION_TYPE_STRUCT** kept_selection = nullptr;
};

// Gives each test a new dance document, a window on it and a placard inside that window. The order
// is fixed, since the window needs the document and the placard needs the window.
class DanceViewsTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        dn_test::dance_state_reset();
        // A failed ASSERT inside a called function returns from that function alone, so SetUp has
        // to check for itself before going on.
        if (HasFatalFailure()) return;
        document = dn_test::dance_document_new();
        ASSERT_NE(dc_document_data_hndl_get_f(document), nullptr);

        window = new NotingDanceWindow;
        gm_2d_rect_type r = {100, 100, 300, 500};
        // init_view_window signals failure with -1.
        ASSERT_NE(window->init_view_window(2, document, &r, 0, "Dance", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
        // The last two flags choose what is drawn: 1, 0 shows frame numbers, and 0, 1, used in a
        // later test, shows times.
        placard = fnv_frame_number_view::create_frame_number_view_f(window, 9, 17, 180, 0, 200, 400, 1, 1, 1, 0);
        ASSERT_NE(placard, nullptr);
    }
    void TearDown() override
    {
        // The interpolation cache outlives a single test, so it is emptied here, ahead of the base
        // teardown.
        kyf_linear_interp_cache_reset();
        ToolboxTest::TearDown();
    }

    // Builds a selection with one range. The end is exclusive: 10 to 20 covers frames 10 to 19,
    // while an equal start and end, such as 4 and 4, names the single frame 4. The caller owns the
    // result unless it hands it to a window.
    static DS_DANCE_SELECTION_TYPE_STRUCT** selection_of(int32_t start, int32_t end)
    {
        DS_DANCE_SELECTION_TYPE_STRUCT** s = dn_dance_selection_create_f();
        EXPECT_NE(s, nullptr);
        EXPECT_FALSE(dn_dance_selection_insert_e(s, 0, start, end));
        return s;
    }
    // Every text the placard draws, one after the other.
    std::string drawn(fnv_frame_number_view* view, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame)
    {
        // Logging starts right before the draw and the records are taken right after it, so text
        // from other drawing stays out of the result.
        pl::draw_log_start();
        view->selection_draw(selection, frame);
        std::string all;
        for (const pl::DrawRecord& d : pl::draw_log_take()) {
            if (d.op == "text") all += d.text;
        }
        pl::draw_log_stop();
        return all;
    }
    // Formats with the program's own function, so the expected strings follow its numbering and
    // the tests check just how the parts are put together.
    static std::string number(int32_t frame)
    {
        char text[32];
        dn_dance_frame_number_to_string(frame, text);
        return text;
    }
    // Not static like number(), because the time text depends on the document.
    std::string time(int32_t frame)
    {
        char text[64];
        dn_dance_frame_number_to_time_string(document, frame, text, 40);
        return text;
    }

    int32_t document = -1;
    NotingDanceWindow* window = nullptr;
    fnv_frame_number_view* placard = nullptr;
};

TEST_F(DanceViewsTest, TheWindowStartsAtFrameZeroWithoutSelectionOr3DView)
{
    // Frame 0 was set during init_view_window. A virtual call made in the base constructor would
    // not have reached this override.
    ASSERT_FALSE(window->frames_set.empty());
    EXPECT_EQ(window->frames_set.front(), 0);  // through the virtual slot
    EXPECT_EQ(window->frame_get_f(), 0);
    EXPECT_EQ(window->dance_selection_get_f(), nullptr);
    EXPECT_EQ(window->selection_size_get_f(), 0);
    EXPECT_EQ(window->display_with_attributes_get_f(), 0);
    EXPECT_EQ(window->simple_view_get_f(), 6);
    window->simple_view_change(2);  // nothing to turn
    EXPECT_EQ(window->simple_view_get_f(), 6);
    EXPECT_EQ(window->view_3d_get_f(), nullptr);
    EXPECT_EQ(window->stage_floor_get_f(), nullptr);
    EXPECT_EQ(window->joints_selection_get_f(), nullptr);
}

TEST_F(DanceViewsTest, SettingTheHeldSelectionAgainKeepsIt)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** s = selection_of(10, 20);
    // From here the window owns the selection. Setting the same handle again must not dispose it
    // first, or the window would be left holding a dead handle.
    window->dance_selection_set(s);
    EXPECT_EQ(window->selection_size_get_f(), 10);
    // Again: nothing is disposed, the selection still reads.
    window->dance_selection_set(s);
    EXPECT_EQ(window->dance_selection_get_f(), s);
    EXPECT_EQ(dn_dance_selection_count_get_f(s), 1);
    EXPECT_EQ(window->selection_size_get_f(), 10);
    // Another one replaces it (the window disposes the first) and tells the window.
    window->dance_selection_change(selection_of(0, 4));
    EXPECT_EQ(window->selection_size_get_f(), 4);
    // One notice in total: the two plain sets above gave none, and only dance_selection_change
    // calls selection_changed.
    EXPECT_EQ(window->selection_changes, 1);
    window->frame_change(12);
    EXPECT_EQ(window->frame_get_f(), 12);
    // The window disposes what it holds when it goes (the leak checker watches).
}

TEST_F(DanceViewsTest, ThePlacardShowsTheCurrentFrameAndTheSelection)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** ten_to_twenty = selection_of(10, 20);
    DS_DANCE_SELECTION_TYPE_STRUCT** one_at_four = selection_of(4, 4);
    // A null selection draws the frame alone. Frame -1 leaves the frame number out but keeps the
    // space before the range.
    struct Case {
        DS_DANCE_SELECTION_TYPE_STRUCT** selection;
        int32_t frame;
        std::string expected;
    } cases[] = {
        {nullptr, 4, number(4)},
        {ten_to_twenty, 4, number(4) + " " + number(10) + "-" + number(19) + "  "},
        {ten_to_twenty, -1, " " + number(10) + "-" + number(19) + "  "},
        {one_at_four, 4, number(4)},  // the selection is the current frame: nothing more
        {one_at_four, 5, number(5) + " " + number(4)},
    };
    // With one-based numbers, frame 4 and the selection 10 to 20 draw as "5 11-20" followed by two
    // spaces.
    for (const Case& c : cases) EXPECT_EQ(drawn(placard, c.selection, c.frame), c.expected) << c.frame;
    // The drawn numbers are one-based.
    EXPECT_EQ(number(10), "11");
    // selection_draw does not take the selections over, so they are still the test's to dispose.
    dn_dance_selection_dispose(ten_to_twenty);
    dn_dance_selection_dispose(one_at_four);
}

TEST_F(DanceViewsTest, TimesWithoutNumbersAndTheShareDuringADrag)
{
    // The flags are swapped against the fixture's placard: no numbers, but times. A space still
    // precedes the current frame's time.
    auto* timed = fnv_frame_number_view::create_frame_number_view_f(window, 14, 17, 150, 0, 170, 400, 1, 1, 0, 1);
    ASSERT_NE(timed, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** s = selection_of(10, 20);
    EXPECT_EQ(drawn(timed, s, 3), " " + time(3) + " " + time(10) + "-" + time(19));
    dn_dance_selection_dispose(s);

    // A drag of 25 frames over a window range of 100: " 25" and "%".
    window->dance_selection_set(selection_of(0, 100));
    // 55 - 30 = 25 frames out of the window's 100 gives 25%. The drag is passed with frame -2, so
    // no current frame is drawn, and the exclusive end makes 54 the last frame shown.
    DS_DANCE_SELECTION_TYPE_STRUCT** dragged = selection_of(30, 55);
    EXPECT_EQ(drawn(placard, dragged, -2), " " + number(30) + "-" + number(54) + "  " + " 25%");
    // A drag as long as the range shows no share.
    DS_DANCE_SELECTION_TYPE_STRUCT** whole = selection_of(0, 100);
    EXPECT_EQ(drawn(placard, whole, -2), " " + number(0) + "-" + number(99) + "  ");
    dn_dance_selection_dispose(dragged);
    dn_dance_selection_dispose(whole);
}

TEST_F(DanceViewsTest, DrawingReadsTheWindowsFrameAndSelection)
{
    window->dance_selection_set(selection_of(10, 20));
    // draw() gets no arguments and must ask the window, so both values are set before logging
    // starts.
    window->frame_set(7);
    pl::draw_log_start();
    placard->draw();
    std::string all;
    bool top_line = false;
    for (const pl::DrawRecord& d : pl::draw_log_take()) {
        if (d.op == "text") all += d.text;
        // The placard's top edge is at 180 and it spans 0 to 400, so this picks out the line along
        // its top.
        if (d.op == "line" && d.rect.top == 180 && d.rect.left == 0 && d.rect.right >= 400) top_line = true;
    }
    pl::draw_log_stop();
    EXPECT_EQ(all, number(7) + " " + number(10) + "-" + number(19) + "  ");
    EXPECT_TRUE(top_line);
}

TEST_F(DanceViewsTest, APlacardReadsTheFrameAndSelectionWhereverItsWindowKeepsThem)
{
    auto* elsewhere = new ElsewhereDanceWindow;
    gm_2d_rect_type r = {100, 100, 300, 500};
    ASSERT_NE(elsewhere->init_view_window(4, document, &r, 0, "Elsewhere", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
    fnv_frame_number_view* shown = fnv_frame_number_view::create_frame_number_view_f(elsewhere, 9, 17, 180, 0, 200,
                                                                                    400, 1, 1, 1, 0);
    ASSERT_NE(shown, nullptr);
    DS_DANCE_SELECTION_TYPE_STRUCT** kept = selection_of(3, 6);
    elsewhere->kept_selection = kept;
    elsewhere->kept_frame = 5;
    // The placard returns the very handle that the window's virtual getter gives, not a copy.
    EXPECT_EQ(shown->selection_hndl_get_f(), kept);
    pl::draw_log_start();
    shown->draw();
    std::string all;
    for (const pl::DrawRecord& d : pl::draw_log_take())
        if (d.op == "text") all += d.text;
    pl::draw_log_stop();
    EXPECT_EQ(all, number(5) + " " + number(3) + "-" + number(5) + "  ");
    // The pointer is cleared before the selection is disposed, so the window is not left pointing
    // at a dead handle.
    elsewhere->kept_selection = nullptr;
    dn_dance_selection_dispose(kept);
}

TEST_F(DanceViewsTest, AClickAsksForAFrameToGoTo)
{
    // Static so that the lambda can count without a capture. It keeps its value if the test is
    // repeated in one process, hence the reset below.
    static int runs = 0;
    runs = 0;
    ASSERT_EQ(cm_command_register_f(39, "go to frame", [](int16_t, intptr_t, int32_t, char mode) -> uint8_t {
                  // The handler can be called in other modes too; those return 1 without counting
                  // as a run.
                  if (mode == 1) ++runs;
                  return 1;
              }, nullptr, 1, 0),
              39);
    // Read as vertical then horizontal, the point falls inside the placard's 180 to 200 and 0 to
    // 400.
    gm_2d_point_type p{190, 20};
    EXPECT_EQ(placard->click_f(&p, 0, 0), 1);
    EXPECT_EQ(runs, 1);
}

} // namespace
