// The graphics manager: clip stack, palette indexes, aligned patterns, cursors,
// screens, mouse, visibility, icons and rotated text.
#include <algorithm>
#include <vector>
#include <cstring>
#include <fstream>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "graphics_fixture.h"
#include "mm_memory_mgr.h"
#include "pl_resources.h"
#include "tv_test_support.h"

namespace {

using pl::Rect;

using GraphicMgr = GraphicsTest;

// Opens a resource file written for one test; it is searched before the program's.
void open_test_resources(const std::string& json)
{
    // The file name is the same on each call, so opening a second set in one test would overwrite
    // the first on disk.
    const std::string path = tv_test_temp_dir() + "/test.json";
    std::ofstream(path) << json;
    int16_t error = 0;
    std::string message;
    // A failed ASSERT leaves only this helper. The calling test carries on and then fails on its
    // own checks.
    ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
    // The reset comes after the file is opened, so that nothing remembered from the program's own
    // resources hides the new ones.
    gm_test_reset();
}

// Builds a palette whose colours reveal their index: entry i has red i x 100, green i, blue 7 and
// usage 3. Entry 44 therefore reads 4400, 44, 7.
std::string palette_json(int entries)
{
    std::string json = R"({"pltt": [{"id": 0, "entries": [)";
    for (int i = 0; i < entries; ++i) {
        if (i) json += ",";
        json += R"({"rgb": [)" + std::to_string(i * 100) + ", " + std::to_string(i) + ", 7], \"usage\": 3}";
    }
    return json + "]}]}";
}

TEST_F(GraphicMgr, ClipStackKeepsFortyEntries)
{
    open_window();
    gm_2d_rect_type rects[41];
    for (int i = 0; i < 41; ++i) {
        // Each rectangle has its own top, so the top of the clip region tells which push is in
        // force.
        rects[i] = gm_2d_rect_type{int16_t(i), 0, int16_t(i + 10), 50};
        gm_clip_push_set(&rects[i]);
    }
    // Indexes run from 0 to 39. The forty-first push still changes the clip, as the next check
    // shows, but the stack does not grow, so one pop goes straight to entry 38.
    EXPECT_EQ(gm_clip_stack_top, 39);
    EXPECT_EQ(pl::region_bounds(pl::clip_region()).top, 40);
    gm_clip_pop();
    EXPECT_EQ(pl::region_bounds(pl::clip_region()).top, 38);  // the thirty-ninth push

    // Popping down to empty leaves the last clip in force; popping an empty stack does nothing.
    while (gm_clip_stack_top > 0) gm_clip_pop();
    EXPECT_EQ(pl::region_bounds(pl::clip_region()).top, 0);
    // This pop removes the last entry and there is nothing below it to restore, so the clip keeps
    // the first rectangle.
    gm_clip_pop();
    EXPECT_EQ(gm_clip_stack_top, -1);
    EXPECT_EQ(pl::region_bounds(pl::clip_region()).top, 0);
    gm_clip_pop();
    EXPECT_EQ(gm_clip_stack_top, -1);

    gm_2d_rect_type only{5, 5, 6, 6};
    gm_clip_set(&only);  // empty stack: clips only
    EXPECT_EQ(gm_clip_stack_top, -1);
    EXPECT_EQ(pl::region_bounds(pl::clip_region()).left, 5);
}

TEST_F(GraphicMgr, ShippedPaletteIsRead)
{
    open_window();
    // The colour menus show it as a 16 by 16 grid, one swatch per entry.
    EXPECT_EQ(gm_color_map_size_get_f(), 256);
    // Distinct starting values show which fields the call really wrote.
    gm_color_type c{1, 2, 3, 4};
    gm_color_map_get(1, &c);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.matte, 2);  // the usage word
    // The last entry is the black end of the grey ramp.
    c = gm_color_type{1, 2, 3, 4};
    gm_color_map_get(255, &c);
    EXPECT_EQ(c.red, 0);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.matte, 2);
    c = gm_color_type{1, 2, 3, 4};
    gm_color_map_get(256, &c);
    EXPECT_EQ(c.red, 1);  // past the end: left alone
    EXPECT_EQ(c.matte, 4);

    // The joint colours 204 to 221 tell the joints apart: no two are the same, and
    // none is the white of the stage window behind the figure.
    std::vector<std::vector<uint16_t>> joints;
    // Both ends are included, which makes eighteen joint colours.
    for (int16_t index = 204; index <= 221; ++index) {
        gm_color_type j{1, 1, 1, 1};
        gm_color_map_get(index, &j);
        EXPECT_EQ(j.matte, 2) << index;
        EXPECT_FALSE(j.red == 65535 && j.green == 65535 && j.blue == 65535) << index;
        std::vector<uint16_t> rgb{j.red, j.green, j.blue};
        // The colour is counted before it is added; the other way round it would always find
        // itself.
        EXPECT_EQ(std::count(joints.begin(), joints.end(), rgb), 0) << index;
        joints.push_back(rgb);
    }
}

TEST_F(GraphicMgr, PaletteIndexesTable)
{
    open_window();
    open_test_resources(palette_json(256));
    // Colours that do not occur in the test palette, so a set that does nothing can be told from
    // one that works.
    pl::fore_color_set(pl::Rgb16{1, 1, 1});
    pl::back_color_set(pl::Rgb16{2, 2, 2});
    gm_color_foreground_set(300);  // beyond the count: nothing changes
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{1, 1, 1}));
    // Foreground and background treat large indexes differently: the foreground ignores 300, the
    // background takes 300 - 256 = 44.
    gm_color_background_set(300);  // reduced modulo 256: entry 44
    EXPECT_EQ(pl::back_color(), (pl::Rgb16{4400, 44, 7}));
    gm_color_foreground_set(3);
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{300, 3, 7}));
    // A negative index is ignored by both. For the background, -1 is not wrapped round to entry
    // 255.
    gm_color_foreground_set(-1);
    gm_color_background_set(-1);
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{300, 3, 7}));
    EXPECT_EQ(pl::back_color(), (pl::Rgb16{4400, 44, 7}));
}

TEST_F(GraphicMgr, PaletteChangesOnlyInAHighlightedWindow)
{
    open_window();
    open_test_resources(palette_json(4));
    gm_color_type c{9, 9, 9, 0};
    pl::window_hilite(window, false);
    // While the window is not highlighted the change is dropped without a sign, and entry 2 keeps
    // its red of 200.
    gm_color_map_set(2, &c);
    gm_color_type out{};
    gm_color_map_get(2, &out);
    EXPECT_EQ(out.red, 200);
    pl::window_hilite(window, true);
    gm_color_map_set(2, &c);
    gm_color_map_get(2, &out);
    EXPECT_EQ(out.red, 9);
    // Only the colour is replaced. The usage stays at the 3 from the resource although the caller
    // passed 0.
    EXPECT_EQ(out.matte, 3);
}

TEST_F(GraphicMgr, WithoutPaletteIndexZeroIsBlackOnWhite)
{
    open_window();
    // Both resets are needed: the first takes the resources away, the second makes the graphics
    // manager forget a palette it has already read.
    pl::res_reset();
    gm_test_reset();
    EXPECT_EQ(gm_color_map_size_get_f(), 0);
    // With no palette this call sets both colours of the port, not just the background. Index 0
    // gives black on white and 7 gives the reverse.
    gm_color_background_set(0);
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{0, 0, 0}));
    EXPECT_EQ(pl::back_color(), (pl::Rgb16{65535, 65535, 65535}));
    gm_color_background_set(7);
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{65535, 65535, 65535}));
    EXPECT_EQ(pl::back_color(), (pl::Rgb16{0, 0, 0}));
    // Running without a palette is an accepted state, not an error.
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(GraphicMgr, AlignedPatternsTable)
{
    open_window();
    // Pattern 1 is a single pixel in the top left corner, which shows a shift directly. Pattern 2
    // has a different value in each row, so mixed-up rows would be noticed.
    open_test_resources(R"({"PAT#": [{"id": 950, "patterns": [
        ["#.......", "........", "........", "........", "........", "........", "........", "........"],
        ["##......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.", ".......#"]]}]})");
    // Only the remainder by 8 matters: 8 and 16 shift nothing, and 9 shifts by one. Bits pushed
    // out on the right come back on the left, so 0xC0 becomes 0x60 and the last row's 0x01 becomes
    // 0x80.
    struct Case { int16_t index, h, v; uint8_t rows[8]; } cases[] = {
        {2, 8, 16, {0xC0, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},   // unchanged
        {2, 9, 0, {0x60, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80}},    // each row right by one
        {1, 0, 3, {0, 0, 0, 0x80, 0, 0, 0, 0}},                        // first row on row 3
        {1, 5, 0, {0x04, 0, 0, 0, 0, 0, 0, 0}},                        // first column on column 5
    };
    for (const Case& c : cases) {
        gm_pattern_and_line_style_aligned_set(c.index, c.h, c.v);
        const pl::Pattern p = pl::pen_pattern();
        for (int j = 0; j < 8; ++j) EXPECT_EQ(p.rows[j], c.rows[j]) << c.h << "," << c.v << " row " << j;
    }
    // Painted, the pattern's first pixel lands on (h, v) of the window.
    gm_pattern_and_line_style_aligned_set(1, 13, 21);
    // The painted area is 16 by 16, two repeats of the pattern each way, so exactly four pixels
    // are set. They lie at x 13 and 21 on rows 21 and 29.
    pl::paint_rect(Rect{16, 8, 32, 24});
    EXPECT_EQ(pixel(13, 21), kBlack);
    EXPECT_EQ(pixel(21, 29), kBlack);
    EXPECT_EQ(marked(Rect{0, 0, 80, 120}).size(), size_t(4));
    // A missing pattern leaves the pen alone.
    gm_pattern_and_line_style_set(9);
    // Row 5 still holds the pixel from the shift by 13 and 21, both of which leave 5 when divided
    // by 8.
    EXPECT_EQ(pl::pen_pattern().rows[5], 0x80 >> 5);
}

TEST_F(GraphicMgr, CursorIsLoadedOnlyWhenItsIdChanges)
{
    open_window();
    EXPECT_EQ(last_curor_id, -1);
    gm_cursor_set(4, 0, 0);
    EXPECT_FALSE(pl::cursor_is_arrow());
    // The arrow is set directly on the platform, without the graphics manager knowing. If the next
    // call loaded cursor 4 again, the arrow would be gone.
    pl::cursor_arrow();
    gm_cursor_set(4, 0, 0);  // same id: nothing is read or set
    EXPECT_TRUE(pl::cursor_is_arrow());
    gm_cursor_set(0, 0, 0);
    EXPECT_TRUE(pl::cursor_is_arrow());
    gm_cursor_set(777, 0, 0);  // missing: unchanged, but remembered, and no error
    EXPECT_EQ(last_curor_id, 777);
    EXPECT_TRUE(pl::cursor_is_arrow());
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(GraphicMgr, DepthAndColoursOfThePort)
{
    open_window();
    EXPECT_EQ(gm_screen_depth_current_get_f(), 32);
    // A depth of 32 would give one colour more than 32 bits can hold, so the largest 32-bit value
    // is returned instead.
    EXPECT_EQ(gm_colors_available_current_get_f(), 0xFFFFFFFFu);
    EXPECT_EQ(gm_screen_depth_get_f(), 32);
    pl::set_port(nullptr);
    // With no current port the depth falls back to 8.
    EXPECT_EQ(gm_screen_depth_get_f(), 8);
}

TEST_F(GraphicMgr, LargestScreenForAWindow)
{
    // The main screen is 1024 wide and 768 high; the second, 800 by 600, stands directly to its
    // right.
    pl::test_set_screens({Rect{0, 0, 768, 1024}, Rect{0, 1024, 600, 1824}});
    gm_2d_rect_type out;
    gm_2d_rect_type on_second{100, 1200, 300, 1500};
    // The result tells whether the main screen was chosen: 0 here, 1 when it is the main screen or
    // part of the union.
    EXPECT_EQ(gm_screen_rect_largest_get_f(&out, &on_second, 0), 0);
    EXPECT_EQ(out.left, 1024);
    EXPECT_EQ(out.right, 1824);
    EXPECT_EQ(out.top, 0);

    gm_2d_rect_type on_main{100, 100, 300, 300};
    EXPECT_EQ(gm_screen_rect_largest_get_f(&out, &on_main, 0), 1);
    // Only the main screen gives up space for the menu bar. The second screen's top stayed 0
    // above.
    EXPECT_EQ(out.top, pl::menu_bar_height());
    EXPECT_EQ(out.right, 1024);

    // Across both, the main screen's share not more than twice the other's: united when asked.
    gm_2d_rect_type across{100, 880, 300, 1140};
    EXPECT_EQ(gm_screen_rect_largest_get_f(&out, &across, 1), 1);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 1824);

    // A rectangle that touches no screen falls back to the main one.
    gm_2d_rect_type nowhere{-500, -500, -400, -400};
    EXPECT_EQ(gm_screen_rect_largest_get_f(&out, &nowhere, 0), 1);
    EXPECT_EQ(out.right, 1024);
}

TEST_F(GraphicMgr, VisibilityFollowsTheUpdateArea)
{
    open_window();
    gm_2d_rect_type r{10, 10, 20, 20};
    EXPECT_EQ(gm_rect_needs_updating_f(&r), 1);
    // Validating everything first leaves only the small area added next, so the update covers
    // nothing else.
    pl::window_validate(window, nullptr);
    pl::window_invalidate(window, Rect{50, 50, 60, 60});
    // Between begin and end, drawing is limited to the update area, and the visibility answers
    // follow it. The two calls must be paired.
    pl::window_begin_update(window);
    EXPECT_EQ(gm_rect_needs_updating_f(&r), 0);
    gm_2d_rect_type meets{55, 55, 70, 70};
    // Touching the update area is enough; the rectangle need not lie inside it.
    EXPECT_EQ(gm_rect_visable_f(&meets), 1);
    gm_2d_rect_type update{};
    gm_update_rect_get(&update);
    EXPECT_EQ(update.top, 50);
    EXPECT_EQ(update.right, 60);
    pl::window_end_update(window);
}

TEST_F(GraphicMgr, MouseWaitAnswersFalseOnlyOnRelease)
{
    open_window();
    const pl::Point start = pl::local_to_global(window, pl::Point{10, 10});
    pl::test_set_mouse(start, true);
    gm_2d_point_type at{10, 10}, out{};
    pl::test_set_mouse(pl::Point{int16_t(start.v + 3), int16_t(start.h + 4)}, true);
    EXPECT_EQ(gm_mouse_change_wait(&at, &out), 1);
    // The mouse was moved in global coordinates, but the answer is in the window's: 10 + 3 down
    // and 10 + 4 across.
    EXPECT_EQ(out.y, 13);
    EXPECT_EQ(out.x, 14);

    pl::Event up;
    up.what = pl::event_mouse_up;
    up.where = pl::Point{int16_t(start.v + 5), int16_t(start.h + 5)};
    pl::post_event(up);
    // Equals the mouse's current place, so movement cannot end the wait and only the release can.
    gm_2d_point_type moved{13, 14};
    EXPECT_EQ(gm_mouse_change_wait(&moved, &out), 0);
    // The mouse itself was never moved to 15, 15, so this position can only come from the release
    // event.
    EXPECT_EQ(out.y, 15);
    EXPECT_EQ(out.x, 15);

    // Nothing happens: the time runs out.
    pl::test_set_mouse(start, true);
    // The mouse is back at the reference point with the button held, so neither movement nor a
    // release can end the wait. Running out of time answers 1, the same as still being down.
    EXPECT_EQ(gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(&at, &out, 2, 2, 3), 1);
}

TEST_F(GraphicMgr, RotatedTextIsDrawnBetweenItsComments)
{
    open_window();
    gm_2d_rect_type frame{0, 0, 80, 120};
    char** picture = pic_picture_open_f(&frame);
    ASSERT_NE(picture, nullptr);
    pl::draw_log_start();
    gm_2d_move_to(10, 30);
    char text[] = "Up";
    // The centre is passed as y, then x, the same order in which it is stored in the comment
    // checked below.
    gm_rotated_str_draw(text, 90, 1, 30, 10);
    pic_picture_close(picture);
    const std::vector<pl::DrawRecord> log = pl::draw_log_take();
    // The order matters: the comments for begin and centre must come before the text they
    // describe, and the end comment after it.
    ASSERT_EQ(log.size(), size_t(4));
    EXPECT_EQ(log[0].op, "comment");
    EXPECT_EQ(log[0].mode, GM_COMMENT_TEXT_BEGIN);
    // Justification 1, no flip, 90 degrees, one line.
    ASSERT_EQ(log[0].text.size(), size_t(6));
    EXPECT_EQ(log[0].text[0], 1);
    EXPECT_EQ(log[0].text[1], 0);
    int16_t angle = 0;
    // The bytes are copied out because character data need not be aligned for a 16-bit read.
    std::memcpy(&angle, log[0].text.data() + 2, 2);
    EXPECT_EQ(angle, 90);
    EXPECT_EQ(log[0].text[4], 1);
    EXPECT_EQ(log[1].op, "comment");
    EXPECT_EQ(log[1].mode, GM_COMMENT_TEXT_CENTER);
    ASSERT_EQ(log[1].text.size(), size_t(8));
    int32_t centre[2] = {};
    std::memcpy(centre, log[1].text.data(), 8);
    // The upper 16 bits hold the whole part, so 30 is stored as 30 x 65536 = 1966080.
    EXPECT_EQ(centre[0], 30 << 16);  // y first, 16.16
    EXPECT_EQ(centre[1], 10 << 16);
    EXPECT_EQ(log[2].op, "text");
    EXPECT_EQ(log[2].text, "Up");
    EXPECT_EQ(log[3].op, "comment");
    EXPECT_EQ(log[3].mode, GM_COMMENT_TEXT_END);
    EXPECT_TRUE(log[3].text.empty());
    EXPECT_FALSE(marked(Rect{0, 0, 80, 120}).empty());  // drawn unrotated on screen

    // The picture keeps the drawing: replayed elsewhere it draws the text again.
    pl::erase_rect(Rect{0, 0, 80, 120});
    gm_2d_rect_type there{0, 0, 80, 120};
    // The screen was erased first, so the marks found afterwards can only come from the replay.
    pic_picture_draw(picture, &there);
    EXPECT_FALSE(marked(Rect{0, 0, 80, 120}).empty());
    pic_picture_dispose(picture);

    // An empty picture has its frame and draws nothing.
    char** empty = pic_picture_create_f(&frame);
    ASSERT_NE(empty, nullptr);
    // An empty picture is its header and nothing more, with no drawing commands after it.
    EXPECT_EQ(mm_handle_size_get_f(empty), int32_t(pl::picture_header_size));
    pic_picture_dispose(empty);
}

TEST_F(GraphicMgr, IconsFromColourAndSmallIcons)
{
    // Ids the program's own resources, which stay open beside these, leave free.
    open_window();
    open_test_resources(R"({
        "cicn": [{"id": 9300, "palette": {"r": "#ff0000", ".": "transparent"}, "rows": ["r.", ".r"]}],
        "SICN": [{"id": 9301, "icons": [[
            "#...............", "................", "................", "................",
            "................", "................", "................", "................",
            "................", "................", "................", "................",
            "................", "................", "................", "...............#"]]}]})");
    // Asking for an icon that does not exist gives null without raising an error, so callers must
    // check the result.
    EXPECT_EQ(gm_icon_get_f(999), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    char** icon = gm_icon_get_f(9300);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(gm_icon_id_get_f(icon), 9300);
    EXPECT_NE(gm_icon_data_hndle_get_f(icon), nullptr);
    // The icon is 2 by 2 and this frame 4 by 4, so each icon pixel becomes a block of two by two.
    // That is why 0, 0 and 1, 1 are both red and 2, 0 shows the background.
    gm_2d_rect_type r{0, 0, 4, 4};
    gm_icon_draw(icon, &r);
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(2, 0), kWhite);  // transparent
    EXPECT_EQ(pixel(3, 3), 0xFFFF0000u);
    gm_icon_dispose(icon);
    gm_icon_dispose(nullptr);

    // A frame of 16 by 16 matches the icon's own size, so its two corner pixels land unscaled at
    // 10, 10 and 25, 25.
    gm_2d_rect_type small{10, 10, 26, 26};
    gm_small_icon_plot(9301, &small);
    EXPECT_EQ(pixel(10, 10), kBlack);
    EXPECT_EQ(pixel(25, 25), kBlack);
    EXPECT_EQ(marked(Rect{10, 10, 26, 26}).size(), size_t(2));
    gm_small_icon_plot(9302, &small);  // neither form: nothing
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(GraphicMgr, PointsEqual)
{
    // The third point has the same two numbers swapped, so comparing them without regard to the
    // axis would fail.
    gm_2d_point_type a{1, 2}, b{1, 2}, c{2, 1};
    EXPECT_EQ(gm_points_equal_f(&a, &b), 1);
    EXPECT_EQ(gm_points_equal_f(&a, &c), 0);
    EXPECT_EQ(gm_initialize(), 0);
}

} // namespace

namespace {

TEST_F(GraphicMgr, ScreenSizesAndCursorLevels)
{
    pl::test_set_screens({Rect{0, 0, 600, 800}, Rect{0, 800, 500, 1400}});
    int16_t w = 0, h = 0;
    // Only the main screen is measured, not the second one beside it. This size includes the menu
    // bar; the next call leaves it out of the height.
    gm_screen_size_whole_get(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    gm_screen_size_get(&w, &h);
    EXPECT_EQ(h, 600 - pl::menu_bar_height());
    gm_2d_rect_type r{};
    gm_screen_rect_get(&r);
    EXPECT_EQ(r.top, pl::menu_bar_height());
    EXPECT_EQ(r.right, 800);

    // Hiding nests: two calls need two shows before the cursor is visible again. The third show is
    // one too many and must not be saved up against a later hide.
    gm_hide_mouse();
    gm_hide_mouse();
    EXPECT_EQ(pl::cursor_level(), -2);
    gm_show_mouse();
    gm_show_mouse();
    gm_show_mouse();  // never above shown
    EXPECT_EQ(pl::cursor_level(), 0);
    gm_cursor_obscure();
    EXPECT_TRUE(pl::cursor_obscured());
}

TEST_F(GraphicMgr, OffScreenDrawingHelpersDrawIntoTheCurrentPort)
{
    open_window();
    od_off_screen_draw_setup();
    od_off_screen_line_size_set(2);
    // The pen hangs to the right of and below its position, so a size of 2 adds column 10 and row
    // 6 to the line.
    od_off_screen_line_draw(gm_2d_point_type{5, 5}, gm_2d_point_type{5, 9});
    EXPECT_EQ(pixel(10, 6), kBlack);  // x 5..9 plus the pen's width, y 5..6
    EXPECT_EQ(pixel(11, 6), kWhite);
    EXPECT_EQ(pixel(5, 7), kWhite);
    od_off_screen_line_to(9, 20);
    // The line ends at x 9, y 20, and the pen's size carries it on to 10, 21.
    EXPECT_EQ(pixel(10, 21), kBlack);
    gm_2d_rect_type frame{30, 30, 40, 40};
    od_off_screen_rect_frame(&frame);
    // The frame grows inwards from the rectangle's edge: with a pen of 2 the left side fills
    // columns 30 and 31 and leaves 32 untouched.
    EXPECT_EQ(pixel(31, 35), kBlack);
    EXPECT_EQ(pixel(32, 35), kWhite);
}

} // namespace
