// The 2D drawing layer: the old drawing model on window backing images, checked by
// sampled pixels and by the draw log.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "graphics_fixture.h"
#include "graphics_internal.h"

namespace {

using pl::Point;
using pl::Rect;

using DrawingLayer = GraphicsTest;

TEST_F(DrawingLayer, PaintedRectangleCoversExactlyItsHalfOpenArea)
{
    open_window();
    // Rect takes top, left, bottom, right, so this covers rows 10 to 29 and columns 20 to 49,
    // while pixel takes x before y.
    pl::paint_rect(Rect{10, 20, 30, 50});
    struct Sample { int x, y; uint32_t expected; } samples[] = {
        {20, 10, kBlack}, {49, 10, kBlack}, {20, 29, kBlack}, {49, 29, kBlack},  // corners inside
        {19, 10, kWhite}, {50, 10, kWhite}, {20, 9, kWhite}, {20, 30, kWhite},   // just outside
        {50, 29, kWhite}, {49, 30, kWhite},
    };
    for (const Sample& s : samples) EXPECT_EQ(pixel(s.x, s.y), s.expected) << s.x << "," << s.y;
}

TEST_F(DrawingLayer, PenHangsBelowAndRightOfItsPosition)
{
    open_window();
    pl::pen_size_set(3, 2);
    pl::move_to(10, 5);
    pl::line_to(14, 5);
    // Positions 10..14 with a 3-pixel pen reach x 16; the 2-pixel height reaches y 6.
    EXPECT_EQ(marked(Rect{0, 0, 20, 30}).size(), size_t(7 * 2));
    EXPECT_EQ(pixel(16, 6), kBlack);
    EXPECT_EQ(pixel(17, 5), kWhite);
    EXPECT_EQ(pixel(10, 7), kWhite);
    // The pen position is the end point given to line_to, not the far edge of the ink at x 16.
    EXPECT_EQ(pl::pen_position().h, 14);
}

TEST_F(DrawingLayer, FrameLiesInsideTheRectangleWithThePenSize)
{
    open_window();
    pl::pen_size_set(2, 3);
    // The bands lie inside the rectangle: columns 10 and 11 on the left, 38 and 39 on the right,
    // rows 10 to 12 at the top and 27 to 29 at the bottom.
    pl::frame_rect(Rect{10, 10, 30, 40});
    EXPECT_EQ(pixel(10, 10), kBlack);
    EXPECT_EQ(pixel(11, 20), kBlack);   // left band two wide
    EXPECT_EQ(pixel(12, 20), kWhite);
    EXPECT_EQ(pixel(20, 12), kBlack);   // top band three high
    EXPECT_EQ(pixel(20, 13), kWhite);
    EXPECT_EQ(pixel(39, 29), kBlack);
    EXPECT_EQ(pixel(40, 29), kWhite);
    EXPECT_EQ(pixel(37, 20), kWhite);
    EXPECT_EQ(pixel(38, 20), kBlack);
}

TEST_F(DrawingLayer, ExclusiveOrDrawnTwiceRestoresTheImage)
{
    open_window();
    pl::paint_rect(Rect{5, 5, 40, 60});
    pl::move_to(10, 70);
    const char text[] = "Xor";
    pl::draw_text(text, 3);
    // Taken after black shapes and text are in place, so the exclusive-or has to restore both
    // black and white pixels.
    const std::vector<uint32_t> before = snapshot();

    pl::pen_mode_set(pl::mode_pat_xor);
    pl::pen_size_set(2, 2);
    // The shapes overlap, which does no harm: the order of exclusive-ors does not matter, so a
    // pixel returns to its first colour if each shape touches the same pixels in both passes.
    for (int pass = 0; pass < 2; ++pass) {
        pl::frame_oval(Rect{0, 0, 50, 70});
        pl::paint_poly({Point{10, 10}, Point{60, 30}, Point{20, 100}, Point{10, 10}});
        pl::move_to(0, 79);
        pl::line_to(119, 0);
        pl::frame_arc(Rect{20, 20, 70, 90}, 30, 200);
    }
    EXPECT_EQ(snapshot(), before);
    // One more drawing has to change the image; otherwise the equality above would also hold for
    // shapes that draw nothing.
    pl::frame_oval(Rect{0, 0, 50, 70});
    EXPECT_NE(snapshot(), before);
}

TEST_F(DrawingLayer, PatternsLineUpWithLocalCoordinates)
{
    open_window();
    pl::Pattern checker;
    // The highest bit is the leftmost pixel. 0xAA sets the even columns in even rows and 0x55 the
    // odd columns in odd rows, so a pixel is black when x + y is even.
    for (int i = 0; i < 8; ++i) checker.rows[i] = (i % 2) ? 0x55 : 0xAA;
    pl::pen_pattern_set(checker);
    pl::paint_rect(Rect{3, 5, 13, 17});
    for (int y = 3; y < 13; ++y)
        for (int x = 5; x < 17; ++x)
            EXPECT_EQ(pixel(x, y), ((x + y) % 2 == 0) ? kBlack : kWhite) << x << "," << y;
}

TEST_F(DrawingLayer, ModesTable)
{
    open_window();
    // Left half black, then a pattern with its left four pixels set drawn over both halves.
    pl::paint_rect(Rect{0, 0, 8, 8});
    pl::Pattern left;
    for (uint8_t& row : left.rows) row = 0xF0;
    pl::pen_pattern_set(left);
    struct Case { int16_t mode; uint32_t set_on_white, set_on_black, clear_on_white, clear_on_black; } cases[] = {
        {pl::mode_pat_copy, kBlack, kBlack, kWhite, kWhite},
        {pl::mode_pat_or, kBlack, kBlack, kWhite, kBlack},
        {pl::mode_pat_xor, kBlack, kWhite, kWhite, kBlack},
        {pl::mode_pat_bic, kWhite, kWhite, kWhite, kBlack},
        {pl::mode_not_pat_copy, kWhite, kWhite, kBlack, kBlack},
    };
    for (const Case& c : cases) {
        // Each case needs the same ground: columns 0 to 7 black, 8 to 15 white. The mode and
        // pattern of the case before must be undone first, or this painting would itself be
        // combined with them.
        pl::pen_mode_set(pl::mode_pat_copy);
        pl::pen_pattern_set(pl::Pattern{});
        pl::erase_rect(Rect{0, 0, 8, 16});
        pl::paint_rect(Rect{0, 0, 8, 8});
        pl::pen_pattern_set(left);
        pl::pen_mode_set(c.mode);
        pl::paint_rect(Rect{0, 0, 8, 16});
        // The pattern repeats every eight columns with the first four set. Columns 9 and 1
        // therefore meet a set bit, on white and on black, and columns 13 and 5 a clear one.
        EXPECT_EQ(pixel(9, 0), c.set_on_white) << c.mode;
        EXPECT_EQ(pixel(1, 0), c.set_on_black) << c.mode;
        EXPECT_EQ(pixel(13, 0), c.clear_on_white) << c.mode;
        EXPECT_EQ(pixel(5, 0), c.clear_on_black) << c.mode;
    }
}

// A pattern of all-set, all-clear and mixed rows painted in every pattern mode over
// black and white, at an offset that is not a multiple of eight: each pixel as its
// pattern bit and the mode make it, whole rows and single pixels alike.
TEST_F(DrawingLayer, PatternFillsMatchEachPixelsBitInEveryMode)
{
    const pl::Pattern mixed{{0xFF, 0x00, 0xA5, 0xFF, 0x00, 0x0F, 0xFF, 0x81}};
    const Rect area{3, 5, 61, 101};
    // The loop and the sums below rely on the order of the mode constants: copy, or, exclusive-or
    // and clear, followed by the same four with the pattern inverted.
    for (int16_t mode = pl::mode_pat_copy; mode <= pl::mode_not_pat_bic; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // A new window and default pen state for each mode, so that the black ground is painted in
        // the plain copy mode.
        reset();
        open_window();
        pl::paint_rect(Rect{0, 0, 80, 50});   // left part black, the rest white
        // The expected image starts as what is already there, so a pixel changed outside the area
        // fails the comparison too.
        std::vector<uint32_t> expected = snapshot();
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                // At x 5, y 10 the row is 10 & 7 = 2, 0xA5, and the shift is 7 - 5 = 2, which
                // gives a set bit. The comparison with the mode flips the bit for the inverted
                // modes.
                const bool bit = ((mixed.rows[y & 7] >> (7 - (x & 7))) & 1) != (mode >= pl::mode_not_pat_copy);
                // 120 is the default window width of the fixture, and so the number of pixels in a
                // snapshot row.
                uint32_t& px = expected[size_t(y * 120 + x)];
                // Copy writes both set and clear bits; the other three leave a pixel alone where
                // the bit is clear.
                switch ((mode - pl::mode_pat_copy) & 3) {
                case 0: px = bit ? kBlack : kWhite; break;
                case 1: if (bit) px = kBlack; break;
                case 2: if (bit) px = px == kBlack ? kWhite : kBlack; break;
                default: if (bit) px = kWhite; break;
                }
            }
        }
        pl::pen_pattern_set(mixed);
        pl::pen_mode_set(mode);
        pl::paint_rect(area);
        EXPECT_EQ(snapshot(), expected);
    }
}

TEST_F(DrawingLayer, DrawingStaysInsideClipAndUpdateArea)
{
    open_window();
    pl::clip_rect_set(Rect{0, 0, 20, 20});
    pl::paint_rect(Rect{10, 10, 40, 40});
    EXPECT_EQ(pixel(19, 19), kBlack);
    EXPECT_EQ(pixel(20, 19), kWhite);
    EXPECT_EQ(pixel(19, 20), kWhite);

    // The clip is opened wide again, so that the update area is the one limit in the second half.
    pl::clip_rect_set(Rect{-32767, -32767, 32767, 32767});
    // Validating the whole window first removes any area still waiting for an update, which leaves
    // the square from 50 to 60 as the whole update area.
    pl::window_validate(window, nullptr);
    pl::window_invalidate(window, Rect{50, 50, 60, 60});
    pl::window_begin_update(window);
    // The whole window is painted, but between begin and end of the update the ink stays in the
    // invalid square.
    pl::paint_rect(Rect{0, 0, 80, 120});
    pl::window_end_update(window);
    EXPECT_EQ(pixel(55, 55), kBlack);
    EXPECT_EQ(pixel(45, 55), kWhite);
    EXPECT_EQ(pixel(60, 55), kWhite);
}

TEST_F(DrawingLayer, HighlightSwapsBackgroundWithTheHighlightColour)
{
    open_window();
    // Columns 0 to 4 become black and 5 to 9 stay white, so the inverted square holds both
    // background and other pixels.
    pl::paint_rect(Rect{0, 0, 10, 5});
    pl::hilite_mode_set();
    pl::invert_rect(Rect{0, 0, 10, 10});
    const pl::Rgb16 h = pl::hilite_color();
    // The colour has 16 bits a channel and the image 8, so the high byte of each channel is kept,
    // under an opaque alpha.
    const uint32_t hilite = 0xFF000000u | uint32_t(h.red >> 8) << 16 | uint32_t(h.green >> 8) << 8 | (h.blue >> 8);
    EXPECT_EQ(pixel(7, 5), hilite);
    EXPECT_EQ(pixel(2, 5), kBlack);  // not the background: left alone
    // The mode holds for one invert only.
    pl::invert_rect(Rect{0, 0, 10, 10});
    // This second invert is a plain one, so the black pixel that highlighting skipped now turns
    // white.
    EXPECT_EQ(pixel(2, 5), kWhite);
}

TEST_F(DrawingLayer, DrawLogRecordsShapesAndTextBoxes)
{
    open_window();
    pl::draw_log_start();
    pl::frame_rect(Rect{1, 2, 3, 4});
    pl::paint_oval(Rect{10, 10, 20, 30});
    pl::move_to(5, 40);
    pl::text_size_set(12);
    const char text[] = "Text box";
    pl::draw_text(text, std::strlen(text));
    // The font metrics and the width depend on the current text settings, so they are read while
    // size 12 is still set.
    const pl::FontInfo info = pl::font_info();
    const int16_t width = pl::text_width(text, std::strlen(text));
    std::vector<pl::DrawRecord> log = pl::draw_log_take();
    ASSERT_EQ(log.size(), size_t(3));
    EXPECT_EQ(log[0].op, "frame_rect");
    EXPECT_EQ(log[1].op, "paint_oval");
    EXPECT_EQ(log[1].rect.right, 30);
    EXPECT_EQ(log[2].op, "text");
    EXPECT_EQ(log[2].text, "Text box");
    // The pen's v of 40 is the baseline: the box reaches the ascent above it and the descent below
    // it.
    EXPECT_EQ(log[2].rect.top, 40 - info.ascent);
    EXPECT_EQ(log[2].rect.bottom, 40 + info.descent);
    EXPECT_EQ(log[2].rect.left, 5);
    EXPECT_EQ(log[2].rect.right, 5 + width);
    // Drawing text moves the pen right by the measured width, so a following text would continue
    // on the same line.
    EXPECT_EQ(pl::pen_position().h, 5 + width);
    // Glyph pixels lie inside the text box (the box of the font, not of the glyphs).
    const std::vector<std::string> ink = marked(Rect{0, 0, 80, 120});
    EXPECT_FALSE(ink.empty());
    for (const std::string& p : ink) {
        // Each mark is an "x,y" text; it is split at the comma to get the numbers back.
        const int x = std::stoi(p.substr(0, p.find(','))), y = std::stoi(p.substr(p.find(',') + 1));
        // The oval ends at row 19 and the frame above that, so rows below 25 are not text.
        if (y < 25) continue;  // the shapes above
        EXPECT_GE(x, log[2].rect.left);
        // One extra column is allowed on the right, for a glyph edge that reaches just past the
        // rounded width.
        EXPECT_LT(x, log[2].rect.right + 1);
        EXPECT_GE(y, log[2].rect.top);
        EXPECT_LT(y, log[2].rect.bottom);
    }
}

TEST_F(DrawingLayer, TextIsMeasuredInDejaVuAtFixedPixelSizes)
{
    open_window();
    const char text[] = "Tervaly";
    pl::text_size_set(12);
    const int16_t plain = pl::text_width(text, 7);
    pl::text_face_set(pl::face_bold);
    const int16_t bold = pl::text_width(text, 7);
    pl::text_face_set(pl::face_condense);
    const int16_t condensed = pl::text_width(text, 7);
    // Back to plain before the larger size is measured, so that large and the size 0 check below
    // differ from plain by size alone.
    pl::text_face_set(pl::face_plain);
    pl::text_size_set(24);
    const int16_t large = pl::text_width(text, 7);
    EXPECT_GT(plain, 30);
    EXPECT_GT(bold, plain);
    EXPECT_LT(condensed, plain);
    // Doubling the size need not double the width exactly, as glyph widths may be rounded; four
    // pixels are allowed over the seven letters.
    EXPECT_NEAR(large, 2 * plain, 4);
    // Size 0 is the default size 12.
    pl::text_size_set(0);
    EXPECT_EQ(pl::text_width(text, 7), plain);
}

TEST_F(DrawingLayer, CopyBitsScrollsWithinOnePort)
{
    open_window();
    pl::paint_rect(Rect{0, 0, 4, 4});
    const pl::PixMap self = pl::port_pixmap(port);
    // Overlapping source and destination: the source is read before it is written.
    pl::copy_bits(self, Rect{0, 0, 10, 10}, Rect{2, 2, 12, 12}, pl::mode_src_copy, nullptr);
    EXPECT_EQ(pixel(2, 2), kBlack);
    EXPECT_EQ(pixel(5, 5), kBlack);
    // This pixel comes from (4, 4), which was white. Copying in place from the top left would
    // first overwrite (4, 4) with the black of (2, 2) and then carry it on to here.
    EXPECT_EQ(pixel(6, 6), kWhite);
    // The corner lies outside the destination, so a scroll leaves it as it was; clearing the
    // uncovered strip is up to the caller.
    EXPECT_EQ(pixel(0, 0), kBlack);
}

TEST_F(DrawingLayer, OneBitMapsDrawForegroundAndBackground)
{
    open_window();
    // One byte a row, highest bit leftmost: the first row has its left four pixels set, the second
    // its right four.
    const uint8_t bits[2] = {0xF0, 0x0F};  // 8 by 2
    pl::BitMap map;
    map.base_address = bits;
    map.row_bytes = 1;
    map.bounds = Rect{0, 0, 2, 8};
    pl::paint_rect(Rect{10, 0, 12, 8});
    pl::copy_bits(map, map.bounds, Rect{10, 0, 12, 8}, pl::mode_src_or, nullptr);
    EXPECT_EQ(pixel(7, 10), kBlack);  // clear bits leave the black under them
    // In copy mode the clear bits are drawn too, in the background colour, so (4, 0) is white
    // because it was written.
    pl::copy_bits(map, map.bounds, Rect{0, 0, 2, 8}, pl::mode_src_copy, nullptr);
    EXPECT_EQ(pixel(0, 0), kBlack);
    EXPECT_EQ(pixel(4, 0), kWhite);
    EXPECT_EQ(pixel(4, 1), kBlack);
    // Scaled to twice its size, each bit covers two by two pixels.
    pl::copy_bits(map, map.bounds, Rect{20, 0, 24, 16}, pl::mode_src_copy, nullptr);
    // Halving the offset gives the source bit: (7, 21) comes from column 3 of row 0, which is set,
    // (8, 21) from column 4 of row 0, which is clear, and (8, 22) from column 4 of row 1, which is
    // set.
    EXPECT_EQ(pixel(7, 21), kBlack);
    EXPECT_EQ(pixel(8, 21), kWhite);
    EXPECT_EQ(pixel(8, 22), kBlack);
}

TEST_F(DrawingLayer, RecordedPictureDrawsScaledIntoAnyRectangle)
{
    open_window();
    ASSERT_TRUE(pl::picture_open(Rect{0, 0, 10, 10}));
    pl::paint_rect(Rect{0, 0, 5, 5});
    // A comment adds data to the picture but no ink, so playback has to step over it.
    pl::picture_comment(150, "ab", 2);
    std::vector<char> picture = pl::picture_close();
    ASSERT_GE(picture.size(), pl::picture_header_size);
    pl::erase_rect(Rect{0, 0, 80, 120});

    // The 10 by 10 frame goes into a 20 by 20 rectangle, so the 5 by 5 square becomes 10 by 10, at
    // columns 40 to 49 and rows 20 to 29.
    ASSERT_TRUE(pl::draw_picture(picture.data(), picture.size(), Rect{20, 40, 40, 60}));
    EXPECT_EQ(pixel(40, 20), kBlack);
    EXPECT_EQ(pixel(49, 29), kBlack);
    EXPECT_EQ(pixel(50, 29), kWhite);
    EXPECT_EQ(pixel(49, 30), kWhite);
    // A cut picture draws nothing and says so.
    pl::erase_rect(Rect{0, 0, 80, 120});
    // The square was recorded before the end that is cut off, yet it must not appear: the picture
    // has to be found whole before anything is drawn.
    EXPECT_FALSE(pl::draw_picture(picture.data(), picture.size() - 3, Rect{20, 40, 40, 60}));
    EXPECT_TRUE(marked(Rect{0, 0, 80, 120}).empty());
}

TEST_F(DrawingLayer, RegionsInsetAndPolygons)
{
    const pl::Region square = pl::region_from_rect(Rect{0, 0, 10, 10});
    // A negative inset grows the region by 2 on each side, so top 0 becomes -2 and right 10
    // becomes 12.
    const pl::Region grown = pl::region_inset(square, -2, -2);
    EXPECT_EQ(pl::region_bounds(grown).top, -2);
    EXPECT_EQ(pl::region_bounds(grown).right, 12);
    // Insetting a 10 by 10 square by 5 on each side leaves no width or height, which must count as
    // empty.
    EXPECT_TRUE(pl::region_empty(pl::region_inset(square, 5, 5)));
    // The list does not repeat its first point; the region is closed all the same. The long side
    // runs where h + v is 20, so (2, 2) is inside and (15, 15) outside.
    const pl::Region triangle = pl::region_from_polygon({Point{0, 0}, Point{0, 20}, Point{20, 0}});
    EXPECT_TRUE(pl::region_contains(triangle, Point{2, 2}));
    EXPECT_FALSE(pl::region_contains(triangle, Point{15, 15}));
}

TEST_F(DrawingLayer, NoPortMeansNoDrawing)
{
    open_window();
    // The window stays open and can still be read by its number; it is the missing current port
    // that stops the drawing.
    pl::set_port(nullptr);
    pl::paint_rect(Rect{0, 0, 10, 10});
    EXPECT_TRUE(marked(Rect{0, 0, 80, 120}).empty());
}

// Same-size copies in every mode, with the source reaching past its image and the
// destination past the window: each destination pixel takes the one source pixel at
// its offset, combined by the mode, and nothing else changes.
TEST_F(DrawingLayer, SameSizeCopiesCombineEachPixelWithTheOneAtItsOffset)
{
    constexpr int kRows = 20, kColumns = 30;
    std::vector<uint32_t> pixels(size_t(kRows * kColumns));
    // Every fifth diagonal is white, because or and clear treat a white source pixel as nothing to
    // draw. The largest sum for the others stays below 0xFFFFFF, so none of them turns white by
    // accident.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            pixels[size_t(y * kColumns + x)] = (x + y) % 5 == 0 ? kWhite : 0xFF000000u | uint32_t(x * 0x0801F3 + y * 0x10A07);
    pl::PixMap source;
    source.base_address = reinterpret_cast<uint8_t*>(pixels.data());
    // The row length is 120 bytes; the flag shares the field with it and marks the record as a
    // pixel map instead of a bit map.
    source.row_bytes = int16_t(kColumns * 4) | pl::row_bytes_flag;
    // The bounds start at row 5, column 7 instead of at 0, so a copy that forgets to subtract the
    // origin reads the wrong pixels.
    source.bounds = Rect{5, 7, int16_t(5 + kRows), int16_t(7 + kColumns)};
    struct Case { int16_t mode; Rect from, to; };
    const Case cases[] = {
        {pl::mode_src_copy, source.bounds, Rect{10, 10, 30, 40}},
        {pl::mode_src_copy, Rect{0, 0, 20, 30}, Rect{40, 50, 60, 80}},     // source starts outside its image
        {pl::mode_src_copy, source.bounds, Rect{70, 100, 90, 130}},        // destination past the window
        {pl::mode_src_or, source.bounds, Rect{3, 2, 23, 32}},
        {pl::mode_src_xor, Rect{10, 20, 40, 50}, Rect{30, 60, 60, 90}},
        {pl::mode_src_bic, source.bounds, Rect{0, 0, 20, 30}},
        {pl::mode_not_src_copy, source.bounds, Rect{50, 80, 70, 110}},
        {pl::mode_not_src_xor, source.bounds, Rect{1, 1, 21, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " to " << c.to.left << "," << c.to.top);
        open_window();
        pl::paint_rect(Rect{0, 0, 40, 60});   // something under the copy for the modes to combine with
        int32_t width = 0, height = 0;
        std::vector<uint32_t> expected = pl::test_backing_copy(window, &width, &height);
        // Destination pixels beyond the window are left out of the expected image. The cases have
        // no negative destination, so a lower limit is not needed.
        for (int y = c.to.top; y < c.to.bottom && y < height; ++y) {
            for (int x = c.to.left; x < c.to.right && x < width; ++x) {
                // For the copy to row 40, column 50 from a source at 0, 0, the pixel at x 57, y 45
                // maps to column 7, row 5, the first one inside the image.
                const int sx = x - c.to.left + c.from.left, sy = y - c.to.top + c.from.top;
                // Where the source rectangle reaches past its image there is nothing to copy, and
                // the destination keeps its pixel.
                if (sx < source.bounds.left || sx >= source.bounds.right || sy < source.bounds.top ||
                    sy >= source.bounds.bottom)
                    continue;
                uint32_t from = pixels[size_t((sy - source.bounds.top) * kColumns + sx - source.bounds.left)];
                // Modes from 4 up take the source inverted. The colour bits flip and the alpha
                // stays opaque, so white becomes black.
                if (c.mode >= 4) from = (from ^ 0x00FFFFFFu) | 0xFF000000u;
                uint32_t& px = expected[size_t(y * width + x)];
                // The low two bits pick the operation. Or draws source pixels that are not white,
                // exclusive-or combines the colour bits under an opaque alpha, and clear turns the
                // destination white wherever the source is not.
                switch (c.mode & 3) {
                case 0: px = from; break;
                case 1: if (from != kWhite) px = from; break;
                case 2: px = (px ^ (from & 0x00FFFFFFu)) | 0xFF000000u; break;
                default: if (from != kWhite) px = kWhite; break;
                }
            }
        }
        pl::copy_bits(source, c.from, c.to, c.mode, nullptr);
        EXPECT_EQ(snapshot(), expected);
        reset();
    }
}

// A polygon's outline is every pen position along its sides, each pixel drawn once:
// drawn in exclusive-or, a corner where two sides meet is still black.
TEST_F(DrawingLayer, PolygonOutlinesCoverEveryPenPositionOnce)
{
    open_window();
    pl::pen_size_set(2, 3);
    // In exclusive-or a pixel drawn twice would be white again, so the comparison below catches an
    // overlap between pen positions as well as a gap.
    pl::pen_mode_set(pl::mode_pat_xor);
    const std::vector<Point> points = {Point{5, 5}, Point{5, 100}, Point{60, 70}, Point{30, 50}, Point{70, 8}, Point{5, 5}};
    pl::frame_poly(points);
    // One flag for each window pixel, by row and then column. With the pen added, the points reach
    // at most row 72 and column 101, so the indexes stay inside.
    std::vector<std::vector<bool>> covered(80, std::vector<bool>(120, false));
    for (size_t i = 1; i < points.size(); ++i) {
        int x = points[i - 1].h, y = points[i - 1].v;
        const int x1 = points[i].h, y1 = points[i].v;
        // dy is kept negative, so a single error sum can decide both the sideways and the downward
        // step.
        const int dx = std::abs(x1 - x), dy = -std::abs(y1 - y);
        const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            for (int py = y; py < y + 3; ++py)
                for (int px = x; px < x + 2; ++px) covered[size_t(py)][size_t(px)] = true;
            // Tested after the pen is marked, so the end point of each side is covered too.
            if (x == x1 && y == y1) break;
            // Both tests use the value from before the step, so x and y can move together. From
            // (70, 60) to (50, 30), dx is 20, dy -30 and err -10: e2 is -20, and both coordinates
            // move.
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x += sx; }
            if (e2 <= dx) { err += dx; y += sy; }
        }
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(pixel(x, y), covered[size_t(y)][size_t(x)] ? kBlack : kWhite) << x << "," << y;
}

// The row copies of same-size images against the scaling path, which maps every
// destination pixel to its source pixel one at a time: in every mode, clipped by the
// port and by a mask, with source rectangles on and past the image's edges, into a
// window edge, and scrolling within one port both ways. Each case must change pixels,
// and both paths must leave the same window.
TEST_F(DrawingLayer, SameSizeRowCopiesMatchTheScalingPathPixelForPixel)
{
    constexpr int kRows = 20, kColumns = 30;
    std::vector<uint32_t> pixels(size_t(kRows * kColumns));
    // The image mixes white with many colours, so that a pixel taken from a neighbouring row or
    // column shows up as a difference.
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x)
            pixels[size_t(y * kColumns + x)] = (x * 3 + y) % 7 == 0 ? kWhite : 0xFF000000u | uint32_t(x * 0x0903F1 + y * 0x11A05);
    pl::PixMap image;
    image.base_address = reinterpret_cast<uint8_t*>(pixels.data());
    image.row_bytes = int16_t(kColumns * 4) | pl::row_bytes_flag;
    image.bounds = Rect{5, 7, int16_t(5 + kRows), int16_t(7 + kColumns)};   // 7..37 by 5..25
    enum Clip { kNone, kPortClip, kMask };
    struct Case {
        const char* name;
        int16_t mode;
        Rect from, to;
        Clip clip;
        bool scroll;   // the window's own pixels are the source
    };
    const Case cases[] = {
        {"copy", pl::mode_src_copy, image.bounds, Rect{10, 10, 30, 40}, kNone, false},
        {"or", pl::mode_src_or, image.bounds, Rect{3, 2, 23, 32}, kNone, false},
        {"xor", pl::mode_src_xor, image.bounds, Rect{30, 20, 50, 50}, kNone, false},
        {"bic", pl::mode_src_bic, image.bounds, Rect{0, 0, 20, 30}, kNone, false},
        {"not copy", pl::mode_not_src_copy, image.bounds, Rect{50, 80, 70, 110}, kNone, false},
        {"not or", pl::mode_not_src_or, image.bounds, Rect{20, 30, 40, 60}, kNone, false},
        {"not xor", pl::mode_not_src_xor, image.bounds, Rect{1, 1, 21, 31}, kNone, false},
        {"not bic", pl::mode_not_src_bic, image.bounds, Rect{15, 5, 35, 35}, kNone, false},
        {"source at the image's bottom right", pl::mode_src_copy, Rect{17, 29, 25, 37}, Rect{40, 40, 48, 48}, kNone, false},
        {"source at the image's top left", pl::mode_src_xor, Rect{5, 7, 12, 19}, Rect{2, 60, 9, 72}, kNone, false},
        {"source past every edge", pl::mode_src_copy, Rect{0, 0, 30, 45}, Rect{30, 50, 60, 95}, kNone, false},
        {"source past every edge, or", pl::mode_not_src_or, Rect{0, 0, 30, 45}, Rect{0, 0, 30, 45}, kNone, false},
        {"past the window's corner", pl::mode_src_copy, image.bounds, Rect{70, 100, 90, 130}, kNone, false},
        {"above and left of the window", pl::mode_src_bic, image.bounds, Rect{-8, -12, 12, 18}, kNone, false},
        {"port clip", pl::mode_src_copy, image.bounds, Rect{10, 10, 30, 40}, kPortClip, false},
        {"port clip, xor", pl::mode_src_xor, image.bounds, Rect{10, 10, 30, 40}, kPortClip, false},
        {"mask", pl::mode_src_copy, image.bounds, Rect{10, 10, 30, 40}, kMask, false},
        {"mask, not copy", pl::mode_not_src_copy, Rect{8, 9, 20, 30}, Rect{12, 14, 24, 35}, kMask, false},
        {"scroll down and right", pl::mode_src_copy, Rect{0, 0, 50, 70}, Rect{3, 5, 53, 75}, kNone, true},
        {"scroll up and left", pl::mode_src_copy, Rect{3, 5, 53, 75}, Rect{0, 0, 50, 70}, kNone, true},
        {"scroll in xor, clipped", pl::mode_src_xor, Rect{0, 0, 40, 60}, Rect{6, 2, 46, 62}, kPortClip, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> results[2], before;
        // Two runs on the same ground: results[0] comes from the scaling path and results[1] from
        // the row copies. The row copies are switched on in the last run and so stay on
        // afterwards.
        for (int rows = 0; rows < 2; ++rows) {
            reset();
            open_window();
            // Something under the copy for the modes to combine with, and for a scroll.
            pl::paint_rect(Rect{0, 0, 40, 60});
            pl::pen_pattern_set(pl::Pattern{{0xAA, 0x55, 0xAA, 0x55, 0xF0, 0x0F, 0x81, 0x18}});
            pl::paint_rect(Rect{30, 50, 70, 110});
            before = snapshot();
            // A triangle joined with a bar: the rows of the mask differ in start and width, so a
            // row copy has to work out its span for each row.
            pl::Region mask = pl::region_union(pl::region_from_polygon({Point{10, 10}, Point{40, 25}, Point{10, 40}}),
                                               pl::region_from_rect(Rect{28, 30, 34, 70}));
            // Set after the ground is painted, or the clip would cut the ground as well.
            if (c.clip == kPortClip) pl::clip_rect_set(Rect{14, 18, 44, 70});
            // Asked for inside the loop because each run opens a new window, and a pixel map of
            // the one before would no longer be valid.
            const pl::PixMap source = c.scroll ? pl::port_pixmap(port) : image;
            pl::detail::copy_rows_set(rows == 1);
            pl::copy_bits(source, c.from, c.to, c.mode, c.clip == kMask ? &mask : nullptr);
            results[rows] = snapshot();
        }
        // Two paths that both draw nothing would agree, so the copy must first be shown to have an
        // effect.
        EXPECT_NE(results[1], before) << "the copy changed nothing";
        EXPECT_EQ(results[1], results[0]);
    }
}

// The pixels of a polygon's outline as the layer used to make them: a region grown by
// a union for every run of pen positions in one row or column along each side.
pl::Region outline_by_unions(const std::vector<Point>& points, int pen_w, int pen_h)
{
    pl::Region out;
    for (size_t i = 1; i < points.size(); ++i) {
        int x0 = points[i - 1].h, y0 = points[i - 1].v;
        const int x1 = points[i].h, y1 = points[i].v;
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        // The run holds the pen positions not yet added, from its first to its latest; it lies in
        // one row or in one column.
        int run_x0 = x0, run_y0 = y0, run_x1 = x0, run_y1 = y0;
        auto add_run = [&] {
            // A side may run left or up, so the ends are sorted first. The pen size added to the
            // larger end gives the exclusive bottom and right.
            const Rect run{int16_t(std::min(run_y0, run_y1)), int16_t(std::min(run_x0, run_x1)),
                           int16_t(std::max(run_y0, run_y1) + pen_h), int16_t(std::max(run_x0, run_x1) + pen_w)};
            out = pl::region_union(out, pl::region_from_rect(run));
        };
        while (x0 != x1 || y0 != y1) {
            const int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
            // From (0, 0) to (4, 1) the steps are (1, 0), (2, 1), (3, 1), (4, 1). The second
            // leaves both the row and the column of the run, so columns 0 to 1 of row 0 are added
            // and a new run starts at (2, 1).
            if ((y0 == run_y0 && y0 == run_y1) || (x0 == run_x0 && x0 == run_x1)) {
                run_x1 = x0;
                run_y1 = y0;
            } else {
                add_run();
                run_x0 = run_x1 = x0;
                run_y0 = run_y1 = y0;
            }
        }
        // The last run is still open when the loop ends. For a side between two equal points the
        // loop does not run at all, and this adds the single pen position.
        add_run();
    }
    return out;
}

// Polygon outlines gathered row by row against the old outline region, pixel for
// pixel and in the draw log's bounds: thin, degenerate, self-crossing and off-window
// polygons, with pens of 1, 3 and 3 by 1.
TEST_F(DrawingLayer, PolygonOutlinesDrawTheOldRegionsPixels)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
    };
    std::vector<Case> cases = {
        {"closed shape", {Point{5, 5}, Point{5, 100}, Point{60, 70}, Point{30, 50}, Point{70, 8}, Point{5, 5}}},
        {"one point", {Point{20, 30}}},
        {"a point twice", {Point{20, 30}, Point{20, 30}}},
        {"horizontal", {Point{10, 4}, Point{10, 110}}},
        {"vertical", {Point{2, 50}, Point{75, 50}}},
        {"there and back", {Point{10, 10}, Point{40, 90}, Point{10, 10}}},
        {"shallow sliver", {Point{30, 2}, Point{33, 115}, Point{31, 2}, Point{30, 2}}},
        {"steep sliver", {Point{2, 40}, Point{78, 42}, Point{2, 41}}},
        {"bow tie", {Point{10, 10}, Point{60, 100}, Point{60, 10}, Point{10, 100}, Point{10, 10}}},
        {"star", {Point{5, 60}, Point{70, 25}, Point{25, 110}, Point{25, 10}, Point{70, 95}, Point{5, 60}}},
        {"square steps", {Point{10, 10}, Point{10, 20}, Point{30, 20}, Point{30, 10}, Point{50, 10}, Point{50, 40}}},
        {"off the window", {Point{-20, -30}, Point{40, 60}, Point{100, 200}, Point{-5, 150}, Point{-20, -30}}},
    };
    std::vector<Point> zigzag;   // two dozen sides across every row between, from the right
    // The step of 5 makes x alternate between odd and even, so the points jump between rows 8 and
    // 72, 24 of them from column 117 down to 2.
    for (int16_t x = 117; x > 0; x -= 5) zigzag.push_back(Point{int16_t(x % 2 ? 8 : 72), x});
    cases.push_back({"zigzag", zigzag});
    const std::pair<int16_t, int16_t> pens[] = {{1, 1}, {3, 3}, {3, 1}};
    for (const Case& c : cases) {
        for (const auto& [pen_w, pen_h] : pens) {
            SCOPED_TRACE(testing::Message() << c.name << ", pen " << pen_w << " by " << pen_h);
            reset();
            open_window();
            std::vector<uint32_t> expected = snapshot();
            const pl::Region old = outline_by_unions(c.points, pen_w, pen_h);
            // The region may reach beyond the window, so it is asked pixel by pixel for the
            // window's own area.
            for (int y = 0; y < 80; ++y)
                for (int x = 0; x < 120; ++x)
                    if (pl::region_contains(old, Point{int16_t(y), int16_t(x)})) expected[size_t(y * 120 + x)] = kBlack;
            pl::pen_size_set(pen_w, pen_h);
            // Started just before the outline, so the log holds its record and nothing from the
            // setup.
            pl::draw_log_start();
            pl::frame_poly(c.points);
            const std::vector<pl::DrawRecord> log = pl::draw_log_take();
            pl::draw_log_stop();
            EXPECT_EQ(snapshot(), expected);
            // One record for the whole outline, however many sides it has, and even for a single
            // point, which draws no pixel.
            ASSERT_EQ(log.size(), 1u);
            const Rect bounds = pl::region_bounds(old);
            // The logged rectangle is not cut to the window: the polygon that leaves it must
            // report top -20 and left -30.
            EXPECT_EQ(log[0].rect.top, bounds.top);
            EXPECT_EQ(log[0].rect.left, bounds.left);
            EXPECT_EQ(log[0].rect.bottom, bounds.bottom);
            EXPECT_EQ(log[0].rect.right, bounds.right);
        }
    }
}

} // namespace

namespace {

// The extent of the pixels that are not white: width and height.
std::pair<int, int> extent_of(const std::vector<std::string>& marked)
{
    // The limits start beyond any pixel on the wrong side, so the first mark replaces all four.
    // right still at -1 means there was no mark.
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    for (const std::string& at : marked) {
        // stoi stops at the comma, so the whole text gives x: "12,7" gives 12, and the part after
        // the comma 7.
        const int x = std::stoi(at), y = std::stoi(at.substr(at.find(',') + 1));
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return right < 0 ? std::pair{0, 0} : std::pair{right - left + 1, bottom - top + 1};
}

} // namespace

TEST_F(DrawingLayer, RotatedTextIsTurnedAboutItsCentre)
{
    // A wide word turned a quarter either way is tall; a half turn keeps it wide.
    open_window(200, 200);
    pl::text_size_set(12);
    const char word[] = "MMMMMMMM";
    const int16_t w = pl::text_width(word, 8);
    struct Case {
        int16_t degrees;
        bool tall;
    } cases[] = {{0, false}, {90, true}, {180, false}, {270, true}, {-90, true}};
    for (const Case& c : cases) {
        pl::erase_rect(Rect{0, 0, 200, 200});
        // Half the width to the left of column 100, with the baseline a little below row 100, so
        // the word lies about the point it is turned around.
        pl::move_to(int16_t(100 - w / 2), 104);
        pl::draw_log_start();
        pl::draw_text_rotated(word, 8, c.degrees, pl::Point{100, 100});
        const std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        ASSERT_EQ(log.size(), 1u);
        // The log keeps the text as one record whatever the angle, so code that searches the log
        // finds rotated labels too.
        EXPECT_EQ(log[0].text, word);
        const auto [width, height] = extent_of(marked(Rect{0, 0, 200, 200}));
        if (c.tall) {
            // Three quarters of the measured width leaves room for the blank space at the sides of
            // the letters, and 20 pixels is more than a line of size 12 needs across.
            EXPECT_GT(height, w * 3 / 4) << c.degrees;
            EXPECT_LT(width, 20) << c.degrees;
        } else {
            EXPECT_GT(width, w * 3 / 4) << c.degrees;
            EXPECT_LT(height, 20) << c.degrees;
        }
        EXPECT_EQ(pl::pen_position().h, int16_t(100 - w / 2 + w)) << "the pen moves as for upright text";
    }
}
