// Off-screen buffers, their copies to and from the window, and pixmap records.
#include "dip_device_independent_pxmp.h"
#include "graphics_fixture.h"
#include "mm_memory_mgr.h"

namespace {

using pl::Rect;

using OffScreen = GraphicsTest;

// The rectangle handed to the allocator does not set the buffer's size: a 10 by 10 request still
// yields 120 by 80, the size of the window that was current. Rectangles here read top, left,
// bottom, right, while pixel() takes x before y.
TEST_F(OffScreen, BufferCoversTheWholeWindowAndCopiesExactlyTheGivenPixels)
{
    open_window(120, 80);
    gm_2d_rect_type small{10, 10, 20, 20};
    char** buffer = os_off_screen_allocate(&small);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(pl::port_bounds(pl::current_port()).right, 120);  // the window is current again
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip = os_off_screen_to_dip_f(buffer);
    ASSERT_NE(dip, nullptr);
    EXPECT_EQ(dip->width, 120);
    EXPECT_EQ(dip->height, 80);
    dip_device_independent_pixmap_dispose(dip);

    os_off_screen_drawing_set(buffer);
    pl::paint_rect(Rect{0, 0, 80, 120});  // the whole buffer black
    // Drawing has to go back to the window before the marks are read. Otherwise the check below
    // would not show whether the black paint stayed in the buffer.
    os_off_screen_drawing_clear(buffer);
    EXPECT_TRUE(marked(Rect{0, 0, 80, 120}).empty());  // nothing reached the window

    // Source and destination are both 5 rows by 12 columns, so the copy moves pixels without
    // scaling. The destination covers rows 50 to 54 and columns 100 to 111.
    gm_2d_rect_type from{30, 40, 35, 52}, to{50, 100, 55, 112};
    os_off_screen_copy_move(buffer, &from, &to);
    const std::vector<std::string> changed = marked(Rect{0, 0, 80, 120});
    EXPECT_EQ(changed.size(), size_t(5 * 12));
    EXPECT_EQ(pixel(100, 50), kBlack);
    EXPECT_EQ(pixel(111, 54), kBlack);
    // Right and bottom edges are exclusive. Column 112 and row 55 stay white although the
    // rectangle names them, and column 99 guards the left side against a copy that starts one
    // pixel early.
    EXPECT_EQ(pixel(112, 54), kWhite);
    EXPECT_EQ(pixel(111, 55), kWhite);
    EXPECT_EQ(pixel(99, 50), kWhite);
    // The copy is neutral: the port's colours are kept.
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{0, 0, 0}));
    os_off_screen_deallocate(buffer);
}

TEST_F(OffScreen, WindowPixelsCopyIntoTheBufferAndBack)
{
    open_window(60, 40);
    pl::paint_rect(Rect{0, 0, 10, 10});
    gm_2d_rect_type r{0, 0, 40, 60};
    char** buffer = os_off_screen_allocate(&r);
    ASSERT_NE(buffer, nullptr);
    os_off_screen_drawing_set(buffer);
    // This call takes no buffer argument and fills whichever buffer is the current target, so it
    // has to stand between drawing_set and drawing_clear.
    os_screen_copy_to_current_offscreen();
    os_off_screen_drawing_clear(buffer);
    // Wiping the window first means that black seen after the next copy can only have come from
    // the buffer.
    pl::erase_rect(Rect{0, 0, 40, 60});
    // The 12 by 12 corner reaches two pixels beyond the 10 by 10 black square, so the copy brings
    // white pixels across too, (10, 9) among them.
    gm_2d_rect_type corner{0, 0, 12, 12};
    os_off_screen_copy(buffer, &corner);
    EXPECT_EQ(pixel(9, 9), kBlack);
    EXPECT_EQ(pixel(10, 9), kWhite);

    gm_2d_rect_type from{0, 0, 5, 5}, to{20, 20, 25, 25};
    // The window's top left is black again after the copy above, so this puts a 5 by 5 black patch
    // into the buffer at row 20, column 20.
    os_screen_copy(buffer, &from, &to);
    gm_2d_rect_type back{20, 20, 25, 25};
    pl::erase_rect(Rect{0, 0, 40, 60});
    os_off_screen_copy(buffer, &back);
    EXPECT_EQ(pixel(20, 20), kBlack);
    // The buffer still holds the first 10 by 10 square as well. Exactly 25 marked pixels show that
    // only the requested rectangle came back, not the rest of the buffer.
    EXPECT_EQ(marked(Rect{0, 0, 40, 60}).size(), size_t(25));
    os_off_screen_deallocate(buffer);
}

TEST_F(OffScreen, TargetProtocolAndNullBuffers)
{
    open_window();
    gm_2d_rect_type r{0, 0, 1, 1};
    char** a = os_off_screen_allocate(&r);
    char** b = os_off_screen_allocate(&r);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    os_off_screen_drawing_set(a);
    EXPECT_EQ(os_correct_current_off_screen_get_f(), a);
    // The link between buffer and window can be followed both ways while the buffer is the target.
    // The window itself has no parent, so asking for one gives null.
    EXPECT_EQ(os_off_screen_parent_window_get_f(pl::current_port()), port);
    EXPECT_EQ(os_off_screen_port_get_f(port), pl::current_port());
    EXPECT_EQ(os_off_screen_parent_window_get_f(port), nullptr);

    os_off_screen_drawing_clear(nullptr);  // does nothing, even with a buffer current
    EXPECT_EQ(os_correct_current_off_screen_get_f(), a);
    EXPECT_EQ(os_off_screen_drawing_flag, 1);

    // Turning drawing off only switches the port back to the window. The buffer stays registered
    // as the target, which is how turn_on can resume without being told which buffer to use.
    os_off_screen_drawing_turn_off();
    EXPECT_EQ(pl::current_port(), port);
    EXPECT_EQ(os_correct_current_off_screen_get_f(), a);
    os_off_screen_drawing_turn_on();
    EXPECT_NE(pl::current_port(), port);
    os_off_screen_drawing_clear(b);  // any buffer clears whichever is current
    EXPECT_EQ(os_correct_current_off_screen_get_f(), nullptr);
    EXPECT_EQ(pl::current_port(), port);

    // Null buffers are accepted everywhere.
    os_off_screen_drawing_set(nullptr);
    os_off_screen_copy(nullptr, &r);
    os_off_screen_deallocate(nullptr);
    EXPECT_EQ(os_off_screen_pixel_map_hndl_get_f(nullptr), nullptr);
    EXPECT_EQ(os_off_screen_to_dip_f(nullptr), nullptr);

    // Disposing the target hands drawing back to the window.
    os_off_screen_drawing_set(a);
    os_off_screen_deallocate(a);
    EXPECT_EQ(os_correct_current_off_screen_get_f(), nullptr);
    EXPECT_EQ(pl::current_port(), port);
    os_off_screen_deallocate(b);

    // The allocator takes its dimensions from the current port's window, so with no current port
    // it returns null instead of a buffer.
    pl::set_port(nullptr);
    EXPECT_EQ(os_off_screen_allocate(&r), nullptr);
}

TEST_F(OffScreen, MouseReadInTheBufferEqualsTheWindowReading)
{
    open_window();
    // Points are written vertical first: 33 is y and 44 is x. The position is converted to global
    // coordinates because the mouse is placed on the screen, not in the window.
    pl::test_set_mouse(pl::local_to_global(window, pl::Point{33, 44}), false);
    gm_2d_point_type in_window{};
    gm_mouse_get(&in_window);
    EXPECT_EQ(in_window.y, 33);
    EXPECT_EQ(in_window.x, 44);
    gm_2d_rect_type r{0, 0, 1, 1};
    char** buffer = os_off_screen_allocate(&r);
    os_off_screen_drawing_set(buffer);
    gm_2d_point_type in_buffer{};
    // The same physical position must read the same with a buffer as the target, so callers can
    // track the mouse without knowing where drawing goes.
    gm_mouse_get(&in_buffer);
    EXPECT_EQ(in_buffer.y, 33);
    EXPECT_EQ(in_buffer.x, 44);
    os_off_screen_drawing_clear(buffer);
    EXPECT_EQ(gm_mouse_adjust_x, 0);
    os_off_screen_deallocate(buffer);
}

TEST_F(OffScreen, PixmapRecordsConvertBothWays)
{
    open_window(640, 480);
    gm_2d_rect_type r{0, 0, 480, 640};
    char** buffer = os_off_screen_allocate(&r);
    ASSERT_NE(buffer, nullptr);
    pl::PixMap** map = os_off_screen_pixel_map_hndl_get_f(buffer);
    ASSERT_NE(map, nullptr);
    // The flag bit shares the row_bytes field with the stride. Code that needs the stride must
    // mask it off, as the comparison with 0x7FFF does below.
    EXPECT_NE((*map)->row_bytes & pl::row_bytes_flag, 0);

    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip = os_off_screen_to_dip_f(buffer);
    ASSERT_NE(dip, nullptr);
    EXPECT_EQ(dip->format, DIP_FORMAT_32_ARGB);
    EXPECT_EQ(dip->row_bytes, int32_t(uint16_t((*map)->row_bytes) & 0x7FFF));
    // A row may be longer than its pixels need, here at least 640 * 4 = 2560 bytes. The total size
    // is therefore height times row_bytes, not height times width times four.
    EXPECT_GE(dip->row_bytes, 640 * 4);
    EXPECT_EQ(dip_device_independent_pixmap_size_get_f(dip), 480 * dip->row_bytes);
    EXPECT_EQ(dip->mark_1, 0);
    EXPECT_EQ(dip->pixels, (*map)->base_address);

    pl::PixMap** back = dip_dip_to_mac_pixmap_hndl_f(dip);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((*back)->bounds.bottom, 480);
    EXPECT_EQ((*back)->bounds.right, 640);
    EXPECT_EQ((*back)->component_count, 4);
    EXPECT_EQ((*back)->pixel_format, pl::pixel_format_bgra);
    EXPECT_EQ((*back)->base_address, (*map)->base_address);
    // Only the new map record is released here. Its base address is the buffer's own pixel memory,
    // which is read again further down.
    mm_handle_dispose(reinterpret_cast<char**>(back));

    // The record never owns the pixels.
    os_off_screen_drawing_set(buffer);
    pl::paint_rect(Rect{0, 0, 1, 1});
    os_off_screen_drawing_clear(buffer);
    dip_device_independent_pixmap_dispose(dip);
    EXPECT_EQ(reinterpret_cast<uint32_t*>((*map)->base_address)[0], kBlack);
    os_off_screen_deallocate(buffer);
}

// No window or buffer is involved: the records are built with null pixels, since converting them
// only carries the description across.
TEST(PixmapRecords, FormatTable)
{
    // Each row gives a format and the map fields it must turn into. Both 565 formats report a
    // component size of 5 and share one pixel format, and the indexed formats use their bit depth,
    // 8 or 1, as the pixel format.
    struct Case { char format; int32_t size; int16_t type, count, component; uint32_t pixel_format; } cases[] = {
        {DIP_FORMAT_32_RGB, 32, pl::pixel_type_direct, 3, 8, pl::pixel_format_bgra},
        {DIP_FORMAT_16_555, 16, pl::pixel_type_direct, 3, 5, pl::pixel_format_16be555},
        {DIP_FORMAT_16_565, 16, pl::pixel_type_direct, 3, 5, pl::pixel_format_l565},
        {DIP_FORMAT_16_565_B, 16, pl::pixel_type_direct, 3, 5, pl::pixel_format_l565},
        {DIP_FORMAT_24, 24, pl::pixel_type_direct, 3, 8, pl::pixel_format_24bg},
        {DIP_FORMAT_INDEXED_8, 8, pl::pixel_type_indexed, 1, 8, 8},
        {DIP_FORMAT_INDEXED_1, 1, pl::pixel_type_indexed, 1, 1, 1},
    };
    for (const Case& c : cases) {
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip =
            dip_device_independent_pixmap_create_f(10, 4, 40, c.size, c.format, 1, 1, nullptr);
        ASSERT_NE(dip, nullptr);
        pl::PixMap** map = dip_dip_to_mac_pixmap_hndl_f(dip);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ((*map)->pixel_type, c.type) << int(c.format);
        EXPECT_EQ((*map)->component_count, c.count) << int(c.format);
        EXPECT_EQ((*map)->component_size, c.component) << int(c.format);
        EXPECT_EQ((*map)->pixel_format, c.pixel_format) << int(c.format);
        // The stride gains the flag bit on the way out, so 40 is stored as 0x8028, and the return
        // trip has to strip it to give 40 again.
        EXPECT_EQ(uint16_t((*map)->row_bytes), 0x8000 | 40);
        // And back to a record of the same format, marks cleared.
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* again = dip_mac_pixmap_hndl_to_dip_f(map);
        // Three of the seven formats do not survive the round trip: 32-bit RGB returns as ARGB,
        // and both 565 formats return as 555. Code that needs the exact original format must keep
        // it separately.
        char expected = c.format;
        if (c.format == DIP_FORMAT_32_RGB) expected = DIP_FORMAT_32_ARGB;
        if (c.format == DIP_FORMAT_16_565 || c.format == DIP_FORMAT_16_565_B) expected = DIP_FORMAT_16_555;
        EXPECT_EQ(again->format, expected) << int(c.format);
        EXPECT_EQ(again->mark_1, 0);
        EXPECT_EQ(again->row_bytes, 40);
        // The two records and the map between them are separate allocations, so each is released
        // on its own.
        dip_device_independent_pixmap_dispose(again);
        mm_handle_dispose(reinterpret_cast<char**>(map));
        dip_device_independent_pixmap_dispose(dip);
    }
    EXPECT_EQ(dip_device_independent_pixmap_size_get_f(nullptr), 0);
}

} // namespace
