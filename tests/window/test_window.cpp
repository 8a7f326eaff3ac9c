// The windows-and-events layer, driven headless through real Qt events where the
// behaviour is a translation of Qt's input.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <map>

#include <QCoreApplication>
#include <QMetaObject>
#include <Qt>

#include "pl_clock.h"
#include "pl_present_now.h"
#include "pl_window.h"

namespace {

using pl::Event;
using pl::Point;
using pl::Rect;

// Every test begins and ends with a reset layer, so windows, menus and queued events of one do not
// reach the next. Tests feed input through the pl::test_ calls and then read what the layer made
// of it through the event calls.
class WindowLayer : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
    }
    void TearDown() override { pl::window_layer_reset(); }

    // Waits briefly for the next event of the mask.
    static bool next(uint16_t mask, Event* e, int32_t ticks = 6)
    {
        // The default wait of 6 ticks leaves Qt time to deliver. Checks that nothing comes call
        // wait_next_event directly with 0 ticks instead, so they cost no time.
        return pl::wait_next_event(mask, e, ticks, nullptr);
    }

    // Takes every waiting event, answering updates as the program does.
    static void drain()
    {
        Event e;
        while (pl::wait_next_event(pl::mask_every, &e, 0, nullptr)) {
            // An update stands for an invalid area rather than a single posted event. The begin
            // and end pair settles that area, which lets the loop run dry.
            if (e.what == pl::event_update) {
                pl::window_begin_update(e.window);
                pl::window_end_update(e.window);
            }
        }
    }

    // A Rect is given as top, left, bottom, right and a Point as v, h, so Rect{100, 100, 300, 400}
    // is a window 200 high and 300 wide.
    static int32_t document(Rect r, bool zoom = true, bool grow = true)
    {
        pl::WindowStyle s;
        s.zoom_box = zoom;
        s.grow_box = grow;
        return pl::window_create(r, "Doc", true, s, 7);
    }
};

TEST_F(WindowLayer, QueueGivesQueuedEventsFirstAndHonoursTheMask)
{
    // The key event is posted before the mouse event, so a call that ignored its mask would return
    // the key first.
    Event a;
    a.what = pl::event_key_down;
    a.message = 'x';
    Event b;
    b.what = pl::event_mouse_down;
    pl::post_event(a);
    pl::post_event(b);

    Event e;
    EXPECT_TRUE(pl::event_available(pl::mask_mouse_down, &e));
    EXPECT_EQ(e.what, pl::event_mouse_down);
    // Peeking leaves it queued; a masked wait skips the key event.
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    EXPECT_EQ(e.what, pl::event_mouse_down);
    ASSERT_TRUE(next(pl::mask_every, &e));
    EXPECT_EQ(e.what, pl::event_key_down);
    EXPECT_EQ(e.message, uint32_t('x'));
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
    // A wait that finds nothing also overwrites the event: the key event taken before is replaced
    // by a null event.
    EXPECT_EQ(e.what, pl::event_null);
}

TEST_F(WindowLayer, FlushStopsAtTheStopMask)
{
    for (uint16_t what : {pl::event_key_down, pl::event_mouse_down, pl::event_key_down}) {
        Event e;
        e.what = what;
        pl::post_event(e);
    }
    // The first mask says what to remove, the second where to stop. The first key goes, the mouse
    // event ends the flush and stays, and so does the key behind it, although it matches the first
    // mask.
    pl::flush_events(pl::mask_key_down, pl::mask_mouse_down);
    Event e;
    ASSERT_TRUE(next(pl::mask_every, &e));
    EXPECT_EQ(e.what, pl::event_mouse_down);
    ASSERT_TRUE(next(pl::mask_every, &e));
    EXPECT_EQ(e.what, pl::event_key_down);
}

TEST_F(WindowLayer, WaitSleepsForItsTimeWhenNothingComes)
{
    // The real clock is needed because the test measures time that truly passes.
    pl::clock_use_fake(false);
    uint32_t before = pl::ticks();
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 12, nullptr));
    uint32_t waited = pl::ticks() - before;
    // One tick less than asked is accepted, since the tick in which before was read may have been
    // nearly over. The upper limit is wide, to allow for a busy machine.
    EXPECT_GE(waited, 11u);
    EXPECT_LT(waited, 120u);
}

TEST_F(WindowLayer, MouseLeavingTheRegionGivesMouseMoved)
{
    pl::test_set_mouse(Point{100, 100}, false);
    // The region's bottom and right are exclusive, so it holds the single point 100, 100, where
    // the mouse already is. The first wait therefore reports nothing.
    Rect here{100, 100, 101, 101};
    Event e;
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, &here));
    // A real move through Qt.
    pl::test_move(Point{120, 130}, 0, false);
    ASSERT_TRUE(pl::wait_next_event(pl::mask_every, &e, 6, &here));
    EXPECT_EQ(e.what, pl::event_os);
    // An event_os event keeps its kind in the top byte of the message; the position is in where,
    // in global coordinates.
    EXPECT_EQ(e.message >> 24, pl::os_mouse_moved);
    EXPECT_EQ(e.where.v, 120);
    EXPECT_EQ(e.where.h, 130);
}

TEST_F(WindowLayer, OneUpdateEventPerInvalidationAndNoneAfterTheUpdate)
{
    int32_t w = document(Rect{100, 100, 300, 400});
    Event e;
    // Showing a window makes all of it invalid: one update.
    ASSERT_TRUE(next(pl::mask_update, &e));
    EXPECT_EQ(e.what, pl::event_update);
    EXPECT_EQ(e.window, w);
    // The area comes back in the window's own coordinates: 300 - 100 = 200 for the bottom and 400
    // - 100 = 300 for the right.
    Rect area = pl::window_begin_update(w);
    EXPECT_EQ(area.bottom, 200);
    EXPECT_EQ(area.right, 300);
    pl::window_end_update(w);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));

    // Two separate areas are reported by one event, but they are not merged into one box: the gap
    // at 30 to 40 between them needs no drawing, and the list keeps two rectangles.
    pl::window_invalidate(w, Rect{10, 10, 20, 20});
    pl::window_invalidate(w, Rect{50, 50, 60, 70});
    ASSERT_TRUE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
    EXPECT_EQ(e.what, pl::event_update);
    pl::window_begin_update(w);
    EXPECT_TRUE(pl::window_rect_needs_update(w, Rect{15, 15, 16, 16}));
    EXPECT_FALSE(pl::window_rect_needs_update(w, Rect{30, 30, 40, 40}));
    EXPECT_EQ(pl::window_update_rects(w).size(), 2u);
    pl::window_end_update(w);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));

    // Validated areas need no update; hidden windows get none.
    pl::window_invalidate(w, Rect{0, 0, 10, 10});
    // A null rectangle validates the whole window, which also withdraws the update that was due.
    pl::window_validate(w, nullptr);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
    pl::window_hide(w);
    pl::window_invalidate(w, Rect{0, 0, 10, 10});
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
}

TEST_F(WindowLayer, ScrollingARectangleMovesItsPixelsAndLeavesTheUncoveredStripToRedraw)
{
    int32_t w = document(Rect{100, 100, 150, 160});
    drain();
    // Starts with no invalid area, so that what is found after the scroll was made by the scroll.
    pl::window_validate(w, nullptr);
    pl::PixelBuffer b = pl::window_backing(w);
    ASSERT_NE(b.pixels, nullptr);
    // Each row carries its own number, so a moved row is recognisable.
    auto px = [&](int x, int y) -> uint32_t& { return reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes)[x]; };
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) px(x, y) = 0xFF000000u | uint32_t(y);

    // Rows 10..39, columns 20..39, move up by 5: row 15 lands on row 10, the last 5
    // rows of the area are uncovered, and nothing outside the area changes.
    pl::window_scroll_rect(w, Rect{10, 20, 40, 40}, 0, -5);
    b = pl::window_backing(w);
    // The first two cases are the first and last rows moved: row 10 shows 15 and row 34 shows 39.
    // The other four lie one pixel outside the left, right, top and bottom edges and keep their
    // own numbers.
    const struct { int x, y; uint32_t row; } cases[] = {
        {20, 10, 15}, {39, 34, 39}, {19, 10, 10}, {40, 20, 20}, {25, 9, 9}, {25, 40, 40},
    };
    for (const auto& c : cases) EXPECT_EQ(px(c.x, c.y), 0xFF000000u | c.row) << c.x << "," << c.y;
    // The area ends at 40 and moved up by 5, so rows 35 to 39 have no source and are left invalid.
    const Rect invalid = pl::window_invalid_bounds(w);
    EXPECT_EQ(invalid.top, 35);
    EXPECT_EQ(invalid.left, 20);
    EXPECT_EQ(invalid.bottom, 40);
    EXPECT_EQ(invalid.right, 40);

    // A pending area inside moves with the pixels; a distance beyond the area
    // uncovers all of it.
    pl::window_validate(w, nullptr);
    pl::window_invalidate(w, Rect{20, 20, 22, 40});
    pl::window_scroll_rect(w, Rect{10, 20, 40, 40}, 0, 4);
    // The pending rows 20 to 22 moved down by 4 to 24 to 26, and the scroll uncovered rows 10 to
    // 14. The bounds enclose both, hence 10 to 26.
    const Rect moved = pl::window_invalid_bounds(w);
    EXPECT_EQ(moved.top, 10);
    EXPECT_EQ(moved.bottom, 26);
    pl::window_validate(w, nullptr);
    // The area is 20 columns wide, so a distance of 100 leaves none of its pixels inside it.
    pl::window_scroll_rect(w, Rect{10, 20, 40, 40}, 100, 0);
    const Rect all = pl::window_invalid_bounds(w);
    EXPECT_EQ(all.top, 10);
    EXPECT_EQ(all.left, 20);
    EXPECT_EQ(all.bottom, 40);
    EXPECT_EQ(all.right, 40);
}

// A playback loop draws frame after frame and looks at the events only now and then:
// each frame it presents must be painted before the call returns, with no event run
// in between.
TEST_F(WindowLayer, PresentNowPaintsEachFrameBeforeItReturnsAndRunsNoEvent)
{
    int32_t w = document(Rect{100, 100, 150, 160});
    drain();
    bool event_ran = false;
    // A queued call runs when Qt handles its events. The flag therefore stays false as long as
    // window_present_now does not run them, and the drain at the end proves that the call was
    // really waiting.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&event_ran] { event_ran = true; }, Qt::QueuedConnection);

    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (uint32_t colour : colours) {
        // The backing is asked for anew for each frame instead of keeping the pointer across a
        // present.
        pl::PixelBuffer b = pl::window_backing(w);
        ASSERT_NE(b.pixels, nullptr);
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x) reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes)[x] = colour;
        const uint32_t before = pl::test_workspace_paint_count();
        pl::window_present_now(w, Rect{0, 0, 50, 60});
        // Exactly one more paint: none would mean the frame was put off, two that it was drawn
        // twice.
        EXPECT_EQ(pl::test_workspace_paint_count(), before + 1) << std::hex << colour;
    }
    EXPECT_FALSE(event_ran);

    // Nothing to paint: an empty area, an area outside the content, a hidden window.
    const uint32_t before = pl::test_workspace_paint_count();
    // The content is 50 high and 60 wide. The first area has equal top and bottom, the second
    // begins at row 60 and column 70, and the last call names a window that does not exist. None
    // of them may paint, or fail.
    pl::window_present_now(w, Rect{10, 10, 10, 30});
    pl::window_present_now(w, Rect{60, 70, 90, 100});
    pl::window_hide(w);
    pl::window_present_now(w, Rect{0, 0, 50, 60});
    pl::window_present_now(w + 1000, Rect{0, 0, 50, 60});
    EXPECT_EQ(pl::test_workspace_paint_count(), before);

    drain();
    EXPECT_TRUE(event_ran);
}

TEST_F(WindowLayer, HiddenWindowsDropTheirBackingAndAreRedrawnWhenShown)
{
    int32_t w = document(Rect{100, 100, 150, 160});
    pl::PixelBuffer b = pl::window_backing(w);
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.width, 60);
    EXPECT_EQ(b.height, 50);
    // A row may be longer than its pixels need, so the stride has to be taken from row_bytes and
    // not from the width.
    EXPECT_GE(b.row_bytes, 60 * 4);
    // Drawing goes straight into the backing image and is composed on the workspace.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            reinterpret_cast<uint32_t*>(b.pixels + y * b.row_bytes)[x] = 0xFFFF0000;
    pl::window_present(w, Rect{0, 0, 50, 60});
    // The window's content begins at 100, 100, so the global point 110, 110 is its local point 10,
    // 10.
    EXPECT_EQ(pl::test_workspace_pixel(Point{110, 110}), 0xFFFF0000u);

    pl::window_hide(w);
    // A hidden window has no pixels to draw into, so code that draws must check the pointer and
    // not keep an old one across a hide.
    EXPECT_EQ(pl::window_backing(w).pixels, nullptr);
    EXPECT_NE(pl::test_workspace_pixel(Point{110, 110}), 0xFFFF0000u);
    Event e;
    // Clears what hiding the window left in the queue, so that the update found next comes from
    // showing it again.
    drain();
    pl::window_show(w);
    ASSERT_TRUE(next(pl::mask_update, &e));
    EXPECT_EQ(e.window, w);
    int32_t width, height;
    std::vector<uint32_t> pixels = pl::test_backing_copy(w, &width, &height);
    ASSERT_EQ(pixels.size(), 60u * 50u);
    // The red drawn before the hide is gone: the content does not survive, and the program has to
    // draw it again.
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);  // white background again
}

TEST_F(WindowLayer, ClickOnEachFramePartGivesItsPartCode)
{
    int32_t w = document(Rect{200, 300, 400, 600});
    Rect s = pl::window_structure_global(w);
    Rect border = pl::window_border_thickness(w);
    EXPECT_EQ(s.top, 200 - border.top);

    // Find each box along the title bar's middle row.
    int16_t title_v = int16_t(s.top + border.top / 2);
    std::map<int16_t, Point> found;
    for (int16_t h = s.left; h < s.right; ++h) {
        pl::FoundWindow f = pl::find_window(Point{title_v, h});
        EXPECT_EQ(f.window, w);
        // emplace keeps the first point found for a part and ignores later ones, so each box is
        // clicked at its leftmost column on this row.
        found.emplace(f.part, Point{title_v, h});
    }
    ASSERT_TRUE(found.count(pl::part_close));
    ASSERT_TRUE(found.count(pl::part_drag));
    ASSERT_TRUE(found.count(pl::part_zoom_out));  // at its user state the zoom box zooms out
    EXPECT_FALSE(found.count(pl::part_collapse));
    // These points are not on the title row and are set by hand. The grow point lies two pixels
    // inside the bottom right corner at 400, 600.
    found[pl::part_content] = Point{300, 450};
    found[pl::part_grow] = Point{398, 598};
    found[pl::part_desk] = Point{100, 100};
    found[pl::part_menu_bar] = Point{5, 100};  // clicks there belong to the menu bar

    Event e;
    drain();
    for (auto [part, where] : found) {
        // The menu bar is checked by lookup alone, since a click there would not come back as a
        // mouse-down for the program.
        if (part == pl::part_menu_bar) {
            EXPECT_EQ(pl::find_window(where).part, pl::part_menu_bar);
            continue;
        }
        pl::test_press(where);
        pl::test_release(where);
        ASSERT_TRUE(next(pl::mask_mouse_down, &e)) << part;
        EXPECT_EQ(e.where.v, where.v);
        EXPECT_EQ(e.where.h, where.h);
        EXPECT_EQ(pl::find_window(e.where).part, part);
        // A click on the desk belongs to no window and carries 0.
        EXPECT_EQ(e.window, part == pl::part_desk ? 0 : w);
        // The release is taken as well, so the next round begins with its own press.
        ASSERT_TRUE(next(pl::mask_mouse_up, &e));
    }

    // Away from its user state the zoom box zooms back in.
    pl::window_size(w, 200, 100);
    Rect s2 = pl::window_structure_global(w);
    bool zoom_in = false;
    for (int16_t h = s2.left; h < s2.right; ++h)
        zoom_in |= pl::find_window(Point{title_v, h}).part == pl::part_zoom_in;
    EXPECT_TRUE(zoom_in);
}

TEST_F(WindowLayer, FramesWithoutTitleBarHaveNoDragPart)
{
    struct Case {
        int16_t definition;
        pl::FrameKind frame;
        bool title;
    } cases[] = {{0, pl::frame_document, true},   {1, pl::frame_modal, false},
                 {2, pl::frame_plain, false},      {5, pl::frame_movable_modal, true},
                 {1042, pl::frame_modal, false},   {1059, pl::frame_floating, true}};
    for (const Case& c : cases) {
        // The definition number alone decides the frame, and the frame decides whether there is a
        // title bar.
        pl::WindowStyle style = pl::style_from_definition(c.definition);
        EXPECT_EQ(style.frame, c.frame) << c.definition;
        int32_t w = pl::window_create(Rect{100, 100, 200, 200}, "x", true, style, 0);
        Rect s = pl::window_structure_global(w);
        // Looks at the top row of the frame, 50 columns in. Without a title bar even the border
        // there counts as content, so a click on it cannot start a drag.
        pl::FoundWindow f = pl::find_window(Point{s.top, int16_t(s.left + 50)});
        EXPECT_EQ(f.window, w);
        EXPECT_EQ(f.part, c.title ? pl::part_drag : pl::part_content) << c.definition;
        // New windows go behind the others, so a window left here would cover the next one, which
        // has the same bounds, and would be found in its place.
        pl::window_dispose(w);
    }
}

TEST_F(WindowLayer, SelectOrdersAndActivates)
{
    int32_t a = document(Rect{100, 100, 200, 200});
    int32_t b = document(Rect{120, 120, 220, 220});
    int32_t c = document(Rect{140, 140, 240, 240});
    // New windows go behind all others.
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{a, b, c}));
    Event e;
    drain();

    // Selecting moves one window to the front and leaves the others in their order: a, b, c
    // becomes c, a, b. The first activate event is already the one for c; no deactivation precedes
    // it.
    pl::window_select(c);
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{c, a, b}));
    EXPECT_TRUE(pl::window_hilited(c));
    ASSERT_TRUE(next(pl::mask_activate, &e));
    EXPECT_EQ(e.window, c);
    EXPECT_TRUE(e.modifiers & pl::mod_active);

    // Now c had been selected, so two events follow, and their order matters: c is told that it is
    // inactive before b is told that it is active.
    pl::window_select(b);
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{b, c, a}));
    EXPECT_FALSE(pl::window_hilited(c));
    ASSERT_TRUE(next(pl::mask_activate, &e));
    EXPECT_EQ(e.window, c);
    EXPECT_FALSE(e.modifiers & pl::mod_active);
    ASSERT_TRUE(next(pl::mask_activate, &e));
    EXPECT_EQ(e.window, b);
    EXPECT_TRUE(e.modifiers & pl::mod_active);

    // A 0 as the second window means behind all others; otherwise the window is placed directly
    // behind the one named, as the next call shows.
    pl::window_send_behind(b, 0);
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{c, a, b}));
    pl::window_send_behind(c, a);
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{a, c, b}));
    pl::window_bring_in_front_of(b, c);
    EXPECT_EQ(pl::windows_front_to_back(), (std::vector<int32_t>{a, b, c}));
    // window_next(0) gives the front window, and the last window gives 0, so a loop can start and
    // end with 0.
    EXPECT_EQ(pl::window_next(0), a);
    EXPECT_EQ(pl::window_next(b), c);
    EXPECT_EQ(pl::window_next(c), 0);

    // The front window takes the click where windows overlap.
    EXPECT_EQ(pl::find_window(Point{150, 150}).window, a);
    pl::window_dispose(a);
    EXPECT_EQ(pl::find_window(Point{150, 150}).window, b);
}

TEST_F(WindowLayer, WindowIsDraggedByItsTitleBar)
{
    int32_t w = document(Rect{200, 300, 300, 500});
    Rect s = pl::window_structure_global(w);
    // A point 5 rows down and 60 columns in is on the title bar and clear of the close box; the
    // check below makes sure of it.
    Point start{int16_t(s.top + 5), int16_t(s.left + 60)};
    ASSERT_EQ(pl::find_window(start).part, pl::part_drag);
    Event e;
    drain();

    // The whole gesture is fed in before tracking begins. The mouse-down is then taken as the
    // program would take it, and window_track_drag follows the rest up to the release.
    pl::test_press(start);
    pl::test_move(Point{int16_t(start.v + 10), int16_t(start.h + 20)});
    pl::test_move(Point{int16_t(start.v + 40), int16_t(start.h + 70)});
    pl::test_release(Point{int16_t(start.v + 50), int16_t(start.h + 80)});
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    EXPECT_TRUE(pl::window_track_drag(w, e.where));
    Rect c = pl::window_content_global(w);
    // The release point decides, not the last move: it is 50 down and 80 right of the press, so
    // the top goes from 200 to 250, the left from 300 to 380, and the bottom from 300 to 350.
    EXPECT_EQ(c.top, 250);
    EXPECT_EQ(c.left, 380);
    EXPECT_EQ(c.bottom, 350);
    EXPECT_FALSE(pl::event_available(pl::mask_mouse_up, nullptr));  // the drag took the release

    // The title bar cannot leave the screen: dragging into the menu bar stops below it.
    pl::test_press(Point{int16_t(c.top - 5), int16_t(c.left + 60)});
    pl::test_release(Point{0, int16_t(c.left + 60)});
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    pl::window_track_drag(w, e.where);
    EXPECT_GE(pl::window_structure_global(w).top, pl::menu_bar_height());
}

TEST_F(WindowLayer, WindowIsGrownWithinItsLimits)
{
    int32_t w = document(Rect{200, 300, 300, 500});
    Point start{298, 498};
    ASSERT_EQ(pl::find_window(start).part, pl::part_grow);
    Event e;
    drain();
    pl::test_press(start);
    pl::test_move(Point{350, 560});
    pl::test_release(Point{400, 600});
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    int16_t width = 0, height = 0;
    // The release is 102 rows and 102 columns from the press, so 200 by 100 would become 302 by
    // 202. The width is cut to its limit of 250; the height is below its limit of 500 and stays.
    ASSERT_TRUE(pl::window_track_grow(w, e.where, 100, 80, 250, 500, &width, &height));
    EXPECT_EQ(width, 250);   // 302 wanted, 250 allowed
    EXPECT_EQ(height, 202);
    // Tracking just reports the size that was chosen; the caller applies it.
    pl::window_size(w, width, height);
    Rect c = pl::window_content_global(w);
    EXPECT_EQ(c.right - c.left, 250);
    EXPECT_EQ(c.bottom - c.top, 202);
    // Only the new area needs drawing.
    EXPECT_TRUE(pl::window_has_invalid(w));

    // Back where it started: no new size.
    drain();
    // The corner is computed from the new content, since the grow box moved with it.
    Point corner{int16_t(c.bottom - 2), int16_t(c.right - 2)};
    pl::test_press(corner);
    pl::test_move(Point{500, 700});
    pl::test_release(corner);
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    // The release is back at the press, so the long move in between counts for nothing. The result
    // is false and the width is set to 0, so the 250 from before cannot be taken for a new size.
    EXPECT_FALSE(pl::window_track_grow(w, e.where, 100, 80, 250, 500, &width, &height));
    EXPECT_EQ(width, 0);
}

TEST_F(WindowLayer, CloseBoxCountsOnlyWhenReleasedInside)
{
    int32_t w = document(Rect{200, 300, 300, 500});
    Rect s = pl::window_structure_global(w);
    // A column of 0 marks "not found". It cannot be a real hit, because the window's content
    // starts at column 300 and its frame lies close around it.
    Point box{};
    for (int16_t h = s.left; h < s.right; ++h)
        if (pl::find_window(Point{int16_t(s.top + 10), h}).part == pl::part_close) box = Point{int16_t(s.top + 10), h};
    ASSERT_NE(box.h, 0);
    Event e;
    drain();
    pl::test_press(box);
    pl::test_release(box);
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    // The press and its release are fed in first, and tracking then decides by where the release
    // fell: on the box it counts, in the content it does not.
    EXPECT_TRUE(pl::window_track_box(w, e.where, pl::part_close));
    pl::test_press(box);
    pl::test_release(Point{250, 400});
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    EXPECT_FALSE(pl::window_track_box(w, e.where, pl::part_close));
}

TEST_F(WindowLayer, MenuPickArrivesAsMenuChoice)
{
    pl::menu_set(2, "File");
    pl::menu_item_append(2, "New & Open");
    // The separator is an item and takes a number, so "Quit" is item 3.
    pl::menu_item_append(2, "-");
    pl::menu_item_append(2, "Quit");
    pl::menu_item_shortcut_set(2, 3, 'q', pl::mod_command);
    pl::menu_bar_insert(2, 0);
    pl::menu_bar_draw();
    Event e;
    pl::test_menu_pick(2, 3);
    ASSERT_TRUE(next(pl::mask_menu_choice, &e));
    EXPECT_EQ(e.what, pl::event_menu_choice);
    // The menu's number is in the high 16 bits of the message, the item's in the low 16, counted
    // from 1.
    EXPECT_EQ(e.message >> 16, 2u);
    EXPECT_EQ(e.message & 0xFFFF, 3u);
    // A disabled item gives nothing; the model says what is enabled.
    pl::menu_item_enable(2, 1, false);
    pl::test_menu_pick(2, 1);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
    pl::menu_item_enable(2, 1, true);
    pl::test_menu_pick(2, 1);
    ASSERT_TRUE(next(pl::mask_menu_choice, &e));
    EXPECT_EQ(e.message & 0xFFFF, 1u);
    // A disabled menu gives nothing from any of its items.
    pl::menu_item_enable(2, 0, false);
    pl::test_menu_pick(2, 3);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_every, &e, 0, nullptr));
    pl::menu_item_enable(2, 0, true);
    // A pick in a submenu names the submenu.
    pl::menu_set(40, "Recent");
    pl::menu_item_append(40, "a.ova");
    pl::menu_item_append(40, "b.ova");
    // Appending returns the new item's number, so the submenu can be attached without counting
    // items.
    int16_t recent = pl::menu_item_append(2, "Open Recent");
    pl::menu_item_submenu_set(2, recent, 40);
    pl::menu_bar_draw();
    pl::test_menu_pick(40, 2);
    ASSERT_TRUE(next(pl::mask_menu_choice, &e));
    // The choice carries 40, the submenu's number, and the item within it; the "File" menu that
    // leads to it does not appear.
    EXPECT_EQ(e.message, (40u << 16) | 2u);
    // The shortcut is shown only: a Ctrl+Q reaches the program as a key.
    pl::test_key(Qt::Key_Q, pl::test_mod_ctrl, "\x11");
    ASSERT_TRUE(next(pl::mask_every, &e));
    EXPECT_EQ(e.what, pl::event_key_down);
    EXPECT_EQ(pl::event_char(e), 'q');
    EXPECT_EQ(e.modifiers & 0xFF00, pl::mod_command);
}

TEST_F(WindowLayer, AfterAMenuChoiceTheNextClickOnATitleOpensItsMenu)
{
    pl::menu_set(2, "File");
    pl::menu_item_append(2, "New");
    pl::menu_item_append(2, "Open");
    pl::menu_set(3, "Edit");
    pl::menu_item_append(3, "Undo");
    pl::menu_bar_insert(2, 0);
    pl::menu_bar_insert(3, 0);
    pl::menu_bar_draw();
    Point file, edit, open_item;
    ASSERT_TRUE(pl::test_menu_title_point(2, &file));
    ASSERT_TRUE(pl::test_menu_title_point(3, &edit));
    const Point desktop{400, 400};
    // A click is fed as a real mouse makes it: a move to the point, the press and the release. The
    // move matters, because the bar also reacts to a pointer that merely passes over it.
    auto click = [](Point at) {
        pl::test_pointer(0, at, false);
        pl::test_pointer(1, at, true);
        pl::test_pointer(2, at, false);
        pl::pump();
    };
    // How the menu was left before the next title is clicked: by choosing an item (and
    // the program changing the bar's menus in answer, or not), or by a click beside it.
    enum Close { choose, click_desktop, escape };
    struct Case {
        const char* how;
        Close close;
        bool rebuild;
    } cases[] = {
        {"an item chosen", choose, false},
        {"an item chosen, the bar rebuilt", choose, true},
        {"closed by a click on the desktop", click_desktop, false},
        {"closed by Escape", escape, false},
    };
    for (const Case& c : cases) {
        drain();
        click(file);
        ASSERT_EQ(pl::menu_bar_open_menu(), 2) << c.how;
        if (c.close == choose) {
            // The item's point is asked for after the menu has been opened, and stored in the
            // variable shared by all the cases.
            ASSERT_TRUE(pl::test_menu_item_point(2, 2, &open_item)) << c.how;
            pl::test_pointer(0, open_item, false);
            pl::test_pointer(1, open_item, true);
            pl::test_pointer(2, open_item, false);
            pl::pump();
            Event e;
            ASSERT_TRUE(next(pl::mask_menu_choice, &e)) << c.how;
            EXPECT_EQ(e.message, (2u << 16) | 2u) << c.how;
        } else if (c.close == click_desktop) {
            click(desktop);
        } else {
            pl::test_key(Qt::Key_Escape, 0, "\x1b");
            pl::pump();
            pl::pump();
        }
        // Changes "Edit", the menu that is clicked next, so the click must also work on a bar that
        // was just rebuilt.
        if (c.rebuild) {
            pl::menu_item_append(3, "Redo");
            pl::menu_bar_draw();
        }
        pl::pump();
        ASSERT_EQ(pl::menu_bar_open_menu(), 0) << c.how;
        // Passing over a title with no button held opens nothing...
        pl::test_pointer(0, edit, false);
        pl::pump();
        EXPECT_EQ(pl::menu_bar_open_menu(), 0) << c.how << ": a title opened its menu under a passing mouse";
        // ...and one click on it opens its menu and leaves it open.
        click(edit);
        pl::pump();
        EXPECT_EQ(pl::menu_bar_open_menu(), 3) << c.how << ": the first click did not leave the menu open";
        // Closes the menu again and moves the pointer away from the bar, so the next case starts
        // with no menu open and no title under the mouse.
        pl::test_key(Qt::Key_Escape, 0, "\x1b");
        pl::pump();
        pl::pump();
        ASSERT_EQ(pl::menu_bar_open_menu(), 0) << c.how;
        pl::test_pointer(0, desktop, false);
        pl::pump();
    }
}

TEST_F(WindowLayer, BarMenusOpenFromTheKeyboardAndEscapeGivesTheKeysBack)
{
    // Each menu takes the first letter or digit of its title that no menu before it took.
    struct Case {
        // The titles are inserted in this order and claim their characters in turn. "Figure" finds
        // f taken and gets i, "Format" gets o, and "3D View" gets its digit. "Fief" has just f, i
        // and e, which are all gone, so it gets 0.
        int16_t menu;
        const char* title;
        char mnemonic;
    } cases[] = {
        {2, "File", 'f'}, {3, "Edit", 'e'}, {4, "Figure", 'i'}, {5, "Format", 'o'},
        {6, "3D View", '3'}, {7, "Fief", 0},  // every letter already taken
    };
    for (const Case& c : cases) {
        pl::menu_set(c.menu, c.title);
        pl::menu_item_append(c.menu, "Item");
        pl::menu_bar_insert(c.menu, 0);
    }
    pl::menu_bar_draw();
    for (const Case& c : cases) {
        EXPECT_EQ(pl::menu_bar_mnemonic(c.menu), c.mnemonic) << c.title;
        if (c.mnemonic) {
            // The lookup works in both directions and accepts capitals too. Menus without a
            // mnemonic are left out, as there is no character to look them up by.
            EXPECT_EQ(pl::menu_bar_mnemonic_menu(c.mnemonic), c.menu) << c.title;
            EXPECT_EQ(pl::menu_bar_mnemonic_menu(char(std::toupper(c.mnemonic))), c.menu) << c.title;
        }
    }
    EXPECT_EQ(pl::menu_bar_mnemonic_menu('z'), 0);

    // Alt+letter is never taken by Qt on its way: the program decides what it does.
    Event e;
    drain();
    // "e" is the mnemonic of the "Edit" menu, so this is the key that a menu bar would be expected
    // to take for itself.
    pl::test_key(Qt::Key_E, pl::test_mod_alt, "e");
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_EQ(pl::event_char(e), 'e');
    EXPECT_EQ(e.modifiers & 0xFF00, pl::mod_option);
    drain();

    // Opened (0: the first menu), a menu takes the keys; Escape closes it and the next
    // key reaches the program again.
    for (int16_t menu : {int16_t(0), int16_t(4)}) {
        ASSERT_TRUE(pl::menu_bar_open(menu));
        pl::pump();
        // Opening menu 0 must open menu 2, the first one inserted.
        EXPECT_EQ(pl::menu_bar_open_menu(), menu == 0 ? 2 : menu);
        pl::test_key(Qt::Key_Escape, 0, "\x1b");
        pl::pump();
        pl::pump();
        EXPECT_EQ(pl::menu_bar_open_menu(), 0);
        // The queue is emptied before the test key, so a key-down found next can only be that key
        // and not the Escape.
        drain();
        pl::test_key(Qt::Key_A, 0, "a");
        ASSERT_TRUE(next(pl::mask_key_down, &e)) << "keys go back to the program";
        EXPECT_EQ(pl::event_char(e), 'a');
        drain();
    }
    // A disabled menu does not open.
    pl::menu_item_enable(3, 0, false);
    pl::menu_bar_draw();
    EXPECT_FALSE(pl::menu_bar_open(3));
    // A number that belongs to no menu is answered with false, like a disabled menu.
    EXPECT_FALSE(pl::menu_bar_open(99));
}

TEST_F(WindowLayer, TheWorkspaceComesBackWhereItWasAndNeverLargerThanTheScreen)
{
    // The test display has one screen of 800 by 800 pixels, all of it available, and puts
    // a frame of 2 pixels around the workspace, which must fit on the screen too.
    const std::string path = pl::workspace_geometry_path();
    auto write = [&](const std::string& text) { std::ofstream(path, std::ios::trunc) << text; };
    // The file holds x, y, width, height and a maximised flag of 0 or 1. With the frame of 2, the
    // largest workspace is 800 - 2 * 2 = 796 each way, placed at 2, 2.
    struct Case {
        const char* what;
        const char* file;  // null: no file
        pl::WorkspaceGeometry expected;
    } cases[] = {
        {"a place on the screen", "100 50 640 400 0\n", {100, 50, 640, 400, false}},
        {"maximised, with its normal place", "10 20 500 300 1\n", {10, 20, 500, 300, true}},
        {"larger than the screen", "0 0 5000 4000 0\n", {2, 2, 796, 796, false}},
        {"beyond the screen's corner", "700 650 300 200 0\n", {498, 598, 300, 200, false}},
        {"left of and above the screen", "-400 -300 300 200 0\n", {2, 2, 300, 200, false}},
        {"no file: the standard size, fitted", nullptr, {2, 2, 796, 796, false}},
        {"a damaged file: the same", "wide and tall\n", {2, 2, 796, 796, false}},
        {"a negative size: the same", "0 0 -5 -5 0\n", {2, 2, 796, 796, false}},
    };
    // A place too far out is moved, not shrunk: a width of 300 must end at 798, so x becomes 498,
    // and a height of 200 puts y at 598. A place too far left or above goes to 2, 2 with its size
    // kept.
    for (const Case& c : cases) {
        // Removes the file of the case before, so the case without a file really has none.
        std::remove(path.c_str());
        if (c.file) write(c.file);
        pl::workspace_geometry_restore();
        // The geometry is read after a pump, when Qt has had the chance to apply the change.
        pl::pump();
        const pl::WorkspaceGeometry g = pl::workspace_geometry();
        EXPECT_EQ(g.maximised, c.expected.maximised) << c.what;
        EXPECT_EQ((std::vector<int>{g.x, g.y, g.width, g.height}),
                  (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}))
            << c.what;
    }
    // What is saved comes back.
    write("120 60 420 300 0\n");
    pl::workspace_geometry_restore();
    pl::pump();
    ASSERT_TRUE(pl::workspace_geometry_save());
    std::ifstream in(path);
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, "120 60 420 300 0\n");
    // The file is removed so that a later test or start does not pick up this place.
    std::remove(path.c_str());
}

TEST_F(WindowLayer, ModifiersAndButtonsFollowOneTable)
{
    // Ctrl acts as command, Alt as option and Super as control. The right and middle buttons add
    // command and option, and a modifier held at the same time is combined with them.
    struct Case {
        uint32_t mods;
        int button;
        uint16_t expected;
    } cases[] = {
        {0, 1, 0},
        {pl::test_mod_ctrl, 1, pl::mod_command},
        {pl::test_mod_shift, 1, pl::mod_shift},
        {pl::test_mod_alt, 1, pl::mod_option},
        {pl::test_mod_super, 1, pl::mod_control},
        {pl::test_mod_ctrl | pl::test_mod_shift | pl::test_mod_alt, 1,
         pl::mod_command | pl::mod_shift | pl::mod_option},
        {0, 2, pl::mod_command},                      // right button: command-click
        {0, 3, pl::mod_option},                       // middle button: option-click
        {pl::test_mod_shift, 2, pl::mod_command | pl::mod_shift},
    };
    for (const Case& c : cases) {
        pl::test_press(Point{300, 300}, c.mods, c.button);
        pl::test_release(Point{300, 300}, c.mods, c.button);
        Event e;
        ASSERT_TRUE(next(pl::mask_mouse_down, &e));
        // Just the high byte is compared, as it holds the modifier keys; the button's state is a
        // separate flag, clear on the press and set on the release.
        EXPECT_EQ(e.modifiers & 0xFF00, c.expected) << c.mods << " " << c.button;
        EXPECT_FALSE(e.modifiers & pl::mod_button_up);
        ASSERT_TRUE(next(pl::mask_mouse_up, &e));
        EXPECT_TRUE(e.modifiers & pl::mod_button_up);
    }
}

TEST_F(WindowLayer, DoubleClickIsTwoPlainMouseDowns)
{
    int32_t w = document(Rect{100, 100, 200, 200});
    Event e;
    drain();
    // The last argument asks for a double click. Qt reports the second press as an event of
    // another kind, and the layer has to turn it into an ordinary mouse-down.
    pl::test_click(w, Point{10, 10}, 0, 1, true);
    int downs = 0, ups = 0;
    // Takes everything that is queued and counts presses and releases, so an extra or a lost event
    // shows up in the totals.
    while (pl::wait_next_event(pl::mask_every, &e, 0, nullptr)) {
        downs += e.what == pl::event_mouse_down;
        ups += e.what == pl::event_mouse_up;
        if (e.what == pl::event_mouse_down) {
            EXPECT_EQ(e.window, w);
        }
    }
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
}

TEST_F(WindowLayer, KeysGiveTheOldKeyCodesAndCharacters)
{
    // The code tells the key and ch the character. The five function keys share 0x10 and differ in
    // code alone; Return and Enter bring the same text but differ in both. With Ctrl held, S gives
    // 's' and not the control character.
    struct Case {
        int qt_key;
        uint32_t mods;
        const char* text;
        uint8_t code;
        uint8_t ch;
    } cases[] = {
        {Qt::Key_F1, 0, "", pl::key_f1, 0x10},      {Qt::Key_F2, 0, "", pl::key_f2, 0x10},
        {Qt::Key_F3, 0, "", pl::key_f3, 0x10},      {Qt::Key_F4, 0, "", pl::key_f4, 0x10},
        {Qt::Key_F5, 0, "", pl::key_f5, 0x10},      {Qt::Key_Home, 0, "", pl::key_home, 0x01},
        {Qt::Key_End, 0, "", pl::key_end, 0x04},    {Qt::Key_Insert, 0, "", pl::key_help, 0x05},
        {Qt::Key_Help, 0, "", pl::key_help, 0x05},  {Qt::Key_Clear, 0, "", pl::key_keypad_clear, 0x1B},
        {Qt::Key_Delete, 0, "\x7f", pl::key_forward_delete, 0x7F},
        {Qt::Key_Left, 0, "", pl::key_left, 0x1C},  {Qt::Key_Right, 0, "", pl::key_right, 0x1D},
        {Qt::Key_Up, 0, "", pl::key_up, 0x1E},      {Qt::Key_Down, 0, "", pl::key_down, 0x1F},
        {Qt::Key_Tab, 0, "\t", pl::key_tab, 0x09},  {Qt::Key_Return, 0, "\r", pl::key_return, 0x0D},
        {Qt::Key_Enter, 0, "\r", pl::key_enter, 0x03}, {Qt::Key_Escape, 0, "\x1b", pl::key_escape, 0x1B},
        {Qt::Key_Backspace, 0, "\b", pl::key_backspace, 0x08},
        {Qt::Key_A, 0, "a", 0x00, 'a'},             {Qt::Key_A, pl::test_mod_shift, "A", 0x00, 'A'},
        {Qt::Key_S, pl::test_mod_ctrl, "\x13", 0x01, 's'},
        {Qt::Key_QuoteLeft, 0, "`", 0x32, '`'},     {Qt::Key_AsciiTilde, pl::test_mod_shift, "~", 0x32, '~'},
        {Qt::Key_1, 0, "1", 0x12, '1'},
        {Qt::Key_A, 0, "A", 0x00, 'A'},  // Caps Lock: what the layout typed
    };
    for (const Case& c : cases) {
        pl::test_key(c.qt_key, c.mods, c.text);
        Event e;
        ASSERT_TRUE(next(pl::mask_key_down, &e)) << c.qt_key;
        EXPECT_EQ(pl::event_key_code(e), c.code) << std::hex << c.qt_key;
        EXPECT_EQ(pl::event_char(e), c.ch) << std::hex << c.qt_key;
        // The release carries the same code as the press, so a held key can be followed by its
        // code.
        ASSERT_TRUE(next(pl::mask_key_up, &e));
        EXPECT_EQ(pl::event_key_code(e), c.code);
    }
    // Ctrl+Tab is the window switcher's control+Tab.
    pl::test_key(Qt::Key_Tab, pl::test_mod_ctrl, "\t");
    Event e;
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_EQ(e.modifiers & 0xFF00, pl::mod_control);
    // Modifier keys alone are not key events.
    pl::flush_events(pl::mask_every, 0);
    pl::test_key(Qt::Key_Shift, pl::test_mod_shift);
    EXPECT_FALSE(pl::wait_next_event(pl::mask_key_down | pl::mask_key_up, &e, 0, nullptr));
}

TEST_F(WindowLayer, KeyEventsCarryTheirTextAndAutoRepeat)
{
    // Typing produces a press and a release for each character; the mask passes over the releases.
    pl::test_type("hé€");
    Event e;
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_STREQ(e.text, "h");
    EXPECT_EQ(pl::event_char(e), 'h');
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_STREQ(e.text, "é");   // composed characters reach edit fields as text
    // A character outside ASCII has no single-byte form here, so event_char gives 0 and an edit
    // field has to use the text.
    EXPECT_EQ(pl::event_char(e), 0);
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_STREQ(e.text, "€");

    // Text that an input method composes arrives as one key event carrying it.
    pl::test_compose("ñü");
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_STREQ(e.text, "ñü");
    // A single plain letter from the input method is treated like a typed key: it gets its
    // character and also the key code of q.
    pl::test_compose("q");
    ASSERT_TRUE(next(pl::mask_key_down, &e));
    EXPECT_EQ(pl::event_char(e), 'q');
    EXPECT_EQ(pl::event_key_code(e), 0x0C);

    // Empties the queue of any releases left from typing, as the next checks look at keys in
    // strict order.
    pl::flush_events(pl::mask_every, 0);
    pl::test_key(Qt::Key_Right, 0, "", false, false);
    // The fourth argument marks a repeat, and the last one keeps the release from being sent, so
    // the key counts as held between the two calls.
    pl::test_key(Qt::Key_Right, 0, "", true, false);
    ASSERT_TRUE(next(pl::mask_key_down | pl::mask_auto_key, &e));
    EXPECT_EQ(e.what, pl::event_key_down);
    ASSERT_TRUE(next(pl::mask_key_down | pl::mask_auto_key, &e));
    EXPECT_EQ(e.what, pl::event_auto_key);
    EXPECT_EQ(pl::event_key_code(e), pl::key_right);
}

TEST_F(WindowLayer, WheelArrivesAsWheelEvents)
{
    int32_t w = document(Rect{100, 100, 200, 200});
    pl::test_wheel(Point{150, 150}, 120, -240, pl::test_mod_ctrl);
    Event e;
    ASSERT_TRUE(next(pl::mask_wheel, &e));
    EXPECT_EQ(e.what, pl::event_wheel);
    // Two signed amounts share the message, the first in the high half and the second in the low
    // half. The cast restores the sign: -240 is stored as 0xFF10, which would read 65296 without
    // it.
    EXPECT_EQ(int16_t(e.message >> 16), 120);
    EXPECT_EQ(int16_t(e.message & 0xFFFF), -240);
    // The window is the one under the pointer: 150, 150 lies inside its bounds of 100 to 200.
    EXPECT_EQ(e.window, w);
    EXPECT_EQ(e.modifiers & 0xFF00, pl::mod_command);
}

TEST_F(WindowLayer, ScreensAndFullScreen)
{
    ASSERT_EQ(pl::screens().size(), 1u);
    EXPECT_EQ(pl::screen_available(0).top, pl::menu_bar_height_fixed);
    // The second screen stands to the right of the first, from column 1024, and is less high. Its
    // available area starts at 0, while the first loses the 22 rows of the menu bar.
    pl::test_set_screens({Rect{0, 0, 768, 1024}, Rect{0, 1024, 600, 1824}});
    EXPECT_EQ(pl::screens().size(), 2u);
    EXPECT_EQ(pl::screen_available(1).top, 0);  // only the main screen holds the menu bar
    EXPECT_EQ(pl::screen_available(0).top, 22);

    EXPECT_TRUE(pl::full_screen_begin());
    // Full screen does not nest: a second begin is refused, and a single end leaves it.
    EXPECT_FALSE(pl::full_screen_begin());
    EXPECT_EQ(pl::menu_bar_height(), 0);
    // With the bar's height at 0, a point that would otherwise be in the menu bar belongs to the
    // desk.
    EXPECT_EQ(pl::find_window(Point{5, 5}).part, pl::part_desk);
    pl::full_screen_end();
    EXPECT_EQ(pl::menu_bar_height(), 22);
}

TEST_F(WindowLayer, DroppedFilesAndTheCloseRequestBecomeOpenRequests)
{
    pl::test_drop_files({"/tmp/a dance.ova", "/tmp/b.ovs"}, Point{300, 300});
    Event e;
    ASSERT_TRUE(next(pl::mask_high_level, &e));
    EXPECT_EQ(e.message, pl::request_open_documents);
    pl::OpenRequest r;
    ASSERT_TRUE(pl::open_request_take(e, &r));
    EXPECT_EQ(r.files, (std::vector<std::string>{"/tmp/a dance.ova", "/tmp/b.ovs"}));
    // Taking a request removes it, so the files of one drop cannot be opened twice through the
    // same event.
    EXPECT_FALSE(pl::open_request_take(e, &r));  // taken once

    pl::test_close_workspace();
    ASSERT_TRUE(next(pl::mask_high_level, &e));
    // Closing the workspace arrives as a quit request through the same high-level events as the
    // files.
    EXPECT_EQ(e.message, pl::request_quit);
    // The workspace stays: the program decides whether it quits.
    EXPECT_GE(pl::screens()[0].right, 100);
}

TEST_F(WindowLayer, KeyCodeCharacterTable)
{
    // The table maps a key code and the shift state straight to a character, without a key event.
    // A code with no character gives 0, as the last check shows.
    EXPECT_EQ(pl::key_code_char(0x00, 0), 'a');
    EXPECT_EQ(pl::key_code_char(0x00, pl::mod_shift), 'A');
    EXPECT_EQ(pl::key_code_char(0x12, pl::mod_shift), '!');
    EXPECT_EQ(pl::key_code_char(pl::key_return, 0), 0x0D);
    EXPECT_EQ(pl::key_code_char(0x7F, 0), 0);
}

TEST_F(WindowLayer, EventsAreStampedWithTheTickClock)
{
    // The fake clock starts from 0 and stands still until it is advanced, so the stamp can be
    // checked as an exact number: 1234 ticks on, the press carries 1234.
    pl::clock_use_fake(true);
    pl::clock_advance(1234);
    pl::test_press(Point{300, 300});
    Event e;
    ASSERT_TRUE(next(pl::mask_mouse_down, &e));
    EXPECT_EQ(e.when, 1234u);
    // Gives the real clock back for the tests that follow.
    pl::clock_use_fake(false);
}

} // namespace
