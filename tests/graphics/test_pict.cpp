// The QuickDraw picture decoder: hand-written pictures of each opcode kind drawn into a
// window and sampled, pictures written by netpbm's ppmtopict, and a table of damaged
// pictures that must each be refused with their reason and draw nothing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_pict.h"
#include "graphics_fixture.h"
#include "pict_writer.h"
#include "pl_pict.h"

namespace {

using pl::Rect;

// Builds pictures opcode by opcode with PictWriter, plays them through the decoder and compares
// window pixels with expected colours. Sound pictures mostly go through Pict::draw, which opens a
// window if none is held, reads the frame and draws onto it at its own size. Refusal tests call
// pl::pict_draw directly, so they can choose the destination, and compare a snapshot from before
// with one from after. A test that needs a second window must zero the window member and reset the
// window layer and the graphics layer before it draws again. The last test replays stored fuzz
// inputs.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

class Pict : public GraphicsTest {
protected:
    // Samples name x first, while Rect runs top, left, bottom, right and picture points give the
    // row first.
    struct Sample {
        int x, y;
        uint32_t color;
    };
    void expect_pixels(std::initializer_list<Sample> samples) const
    {
        for (const Sample& s : samples) EXPECT_EQ(pixel(s.x, s.y), s.color) << s.x << "," << s.y;
    }

    // Draws the picture onto its own frame in a fresh window; the error when refused.
    std::string draw(const std::vector<uint8_t>& pict, int16_t w = 60, int16_t h = 40)
    {
        // A window already open is kept, so w and h count only when there is none.
        if (!window) open_window(w, h);
        pl::PictInfo info;
        std::string error;
        // Either call may refuse the picture; the empty text returned at the end is what tests
        // take as success.
        if (!pl::pict_info(pict.data(), pict.size(), info, error)) return error;
        if (!pl::pict_draw(pict.data(), pict.size(), info.frame, error)) return error;
        return "";
    }
};

// 32-bit direct pixels packed by component planes, at an offset destination.
std::vector<uint8_t> direct32_picture()
{
    // The frame is 40 rows by 60 columns, the same as the default window of draw.
    PictWriter w(Rect{0, 0, 40, 60});
    const Rect bounds{0, 0, 2, 10};
    // Row bytes are 10 pixels of 4 bytes, 40, although pack type 4 with three components stores
    // only 30 bytes a row.
    w.op(0x9A).u32(0xFF).pixmap(40, bounds, 4, 16, 32, 3, 8);
    // Source, destination, transfer mode. Both rectangles are 10 by 2, so the pixels move to (20,
    // 5) without scaling.
    w.rect(bounds).rect(Rect{5, 20, 7, 30}).u16(0);
    for (int y = 0; y < 2; ++y) {
        std::vector<uint8_t> planes;
        // A row holds all its red bytes, then all green, then all blue. Component (x + y) % 3 is
        // full, so row 0 starts red, green, blue and row 1 starts green, blue, red; a mix-up of
        // planes or rows shows as a wrong colour.
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 10; ++x) planes.push_back(uint8_t(c == (x + y) % 3 ? 0xFF : 0));
        w.packed_row(planes, 40);
    }
    return w.finish();
}

TEST_F(Pict, DirectPixelsOf32BitsPackedByPlanes)
{
    ASSERT_EQ(draw(direct32_picture()), "");
    const uint32_t by_phase[3] = {kRed, kGreen, kBlue};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(pixel(20 + x, 5 + y), by_phase[(x + y) % 3]) << x << "," << y;
    // The neighbours just left, right and below: the right and bottom edges of a rectangle are
    // exclusive.
    expect_pixels({
        {19, 5, kWhite}, {30, 5, kWhite}, {20, 7, kWhite},
    });
}

TEST_F(Pict, DirectPixelsOf32BitsUnpackedAndAsThreeBytes)
{
    // Pack type 1 keeps 4-byte pixels (the first byte unused); pack type 2 drops it.
    PictWriter w(Rect{0, 0, 10, 20});
    w.op(0x9A).u32(0xFF).pixmap(32, Rect{0, 0, 1, 8}, 1, 16, 32, 3, 8);
    w.rect(Rect{0, 0, 1, 8}).rect(Rect{0, 0, 1, 8}).u16(0);
    for (int x = 0; x < 8; ++x) w.u8(0).u8(x < 4 ? 0xFF : 0).u8(0).u8(x < 4 ? 0 : 0xFF);
    // Row bytes still say 32, but with the first byte dropped the row holds 8 times 3, 24 bytes.
    // Reading 32 would run into what follows.
    w.op(0x9A).u32(0xFF).pixmap(32, Rect{0, 0, 1, 8}, 2, 16, 32, 3, 8);
    // The same source row goes to row 2, leaving row 1 white between the two images.
    w.rect(Rect{0, 0, 1, 8}).rect(Rect{2, 0, 3, 8}).u16(0);
    for (int x = 0; x < 8; ++x) w.u8(0).u8(0xFF).u8(0);
    ASSERT_EQ(draw(w.finish()), "");
    expect_pixels({
        {0, 0, kRed}, {3, 0, kRed}, {4, 0, kBlue}, {7, 0, kBlue},
        {0, 2, kGreen}, {7, 2, kGreen}, {0, 1, kWhite},
    });
}

TEST_F(Pict, DirectPixelsOf16BitsInWordRunsWithAMask)
{
    // 5-5-5 pixels: a red run and literal green and blue words; the mask keeps the
    // first six columns.
    PictWriter w(Rect{0, 0, 10, 20});
    const Rect bounds{0, 0, 2, 8};
    w.op(0x9B).u32(0xFF).pixmap(16, bounds, 3, 16, 16, 3, 5);
    // Opcode 0x9B differs from 0x9A by the mask region that follows the mode, before the pixel
    // data.
    w.rect(bounds).rect(bounds).u16(0).rect_region(Rect{0, 0, 2, 6});
    std::vector<uint8_t> row;
    for (int x = 0; x < 8; ++x) {
        // Red is bits 14 to 10, green 9 to 5 and blue 4 to 0. A full five bits, 31, must come out
        // as 0xFF for the samples to match.
        const uint16_t word = x < 5 ? 0x7C00 : (x == 5 ? 0x03E0 : 0x001F);
        row.push_back(uint8_t(word >> 8));
        row.push_back(uint8_t(word));
    }
    // The 2 makes the run unit a word. The red word 0x7C00 has two different bytes, so five of
    // them form a run only when counted in words.
    w.packed_row(row, 16, 2).packed_row(row, 16, 2);
    ASSERT_EQ(draw(w.finish()), "");
    expect_pixels({
        {0, 0, kRed}, {4, 1, kRed}, {5, 1, kGreen}, {6, 0, kWhite}, // blue, but outside the mask
    });
}

TEST_F(Pict, IndexedPixelsTakeTheirColoursFromTheTable)
{
    PictWriter w(Rect{0, 0, 20, 20});
    // 8 bits, packed (rows of 10 bytes), entries out of order and one unused index.
    const Rect bounds{0, 0, 2, 10};
    // Pixels are matched with the index stored in each entry, not its place: the first entry is
    // index 2, so pixel value 2 is blue and 0 is red.
    w.op(0x98).pixmap(10, bounds, 0, 0, 8, 1, 8).color_table({{2, 0, 0, 0xFFFF}, {0, 0xFFFF, 0, 0}, {1, 0, 0xFFFF, 0}});
    w.rect(bounds).rect(bounds).u16(0);
    w.packed_row({0, 0, 0, 0, 0, 1, 2, 1, 2, 1}, 10).packed_row({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, 10);
    // 4 bits, unpacked (rows under 8 bytes), device table: index = place.
    const Rect small{5, 0, 6, 4};
    // With the 0x8000 flag the stored index, 9 in both entries, is ignored: the first entry is 0,
    // red, and the second 1, blue.
    w.op(0x90).pixmap(2, small, 0, 0, 4, 1, 4).color_table({{9, 0xFFFF, 0, 0}, {9, 0, 0, 0xFFFF}}, 0x8000);
    // Two pixels a byte, high half first: 0x01 0x10 reads 0, 1, 1, 0, which is red, blue, blue,
    // red.
    w.rect(small).rect(small).u16(0).u8(0x01).u8(0x10);
    ASSERT_EQ(draw(w.finish()), "");
    expect_pixels({
        {0, 0, kRed}, {4, 0, kRed}, {5, 0, kGreen}, {6, 0, kBlue},
        {9, 1, kBlue}, {0, 5, kRed}, {1, 5, kBlue}, {2, 5, kBlue},
        {3, 5, kRed},
    });
}

TEST_F(Pict, Version1BitMapsAndShapes)
{
    // The second argument asks for version 1, whose opcodes are one byte instead of two.
    PictWriter w(Rect{0, 0, 20, 30}, 1);
    // Row bytes of 2 have the top bit clear, which marks a one-bit bit map rather than a pixel
    // map. Rows under 8 bytes are stored unpacked.
    w.op(0x90).u16(2).rect(Rect{0, 0, 2, 16}).rect(Rect{0, 0, 2, 16}).rect(Rect{0, 0, 2, 16}).u16(0);
    // A set bit is black: row 0 has columns 0 to 3 and 12 to 15, row 1 has columns 8 to 15.
    w.u8(0xF0).u8(0x0F).u8(0x00).u8(0xFF);
    w.op(0x31).rect(Rect{10, 0, 12, 4});          // paint a rectangle
    // Both points are on row 15. The pen hangs to the right of its path, so column 9 is painted
    // and column 10 is not.
    w.op(0x20).point(15, 0).point(15, 9);          // a line
    ASSERT_EQ(draw(w.finish()), "");
    expect_pixels({
        {0, 0, kBlack}, {4, 0, kWhite}, {12, 0, kBlack}, {7, 1, kWhite},
        {8, 1, kBlack}, {3, 11, kBlack}, {4, 11, kWhite}, {9, 15, kBlack},
        {10, 15, kWhite},
    });
}

TEST_F(Pict, DrawingOpcodesWithColoursClipAndSkippedOpcodes)
{
    PictWriter w(Rect{0, 0, 40, 60});
    // Each skipped opcode must consume exactly its own data, or the drawing after it is read from
    // the wrong place. Three bytes after a 4-byte length end on an odd offset, and version 2
    // opcodes start on even ones, so the pad byte has to be skipped too.
    w.op(0x8100).u32(3).u8(1).u8(2).u8(3);               // reserved, long length
    w.op(0x00D0).u32(2).u16(0xABCD);                    // reserved, long length
    // In this range the high byte of the opcode gives the data length in words: 2 words, 4 bytes.
    w.op(0x0200).u32(0);                                // reserved, 4 bytes
    w.op(0x00A1).u16(100).u16(3).u8('a').u8('b').u8('c');   // a long comment
    // The length 5 covers the font number, the count byte and the two letters.
    w.op(0x002C).u16(5).u16(3).u8(2).u8('x').u8('y');   // a font name
    w.op(0x00B5);                                       // reserved, no data
    w.op(0x001A).rgb(0xFFFF, 0, 0).op(0x0031).rect(Rect{0, 0, 10, 10});     // red paint
    // This opcode carries no rectangle and reuses the last one, so only the outline of the red
    // square turns blue.
    w.op(0x001A).rgb(0, 0, 0xFFFF).op(0x0038);                                // frame the same
    w.op(0x0033).rect(Rect{0, 20, 10, 30});                                   // invert white
    // The clip keeps columns 0 to 4, so the 10-column paint below leaves column 7 white. The
    // colour is still the blue set earlier.
    w.op(0x0001).rect_region(Rect{20, 0, 30, 5});                             // clip
    w.op(0x0031).rect(Rect{20, 0, 30, 10});
    ASSERT_EQ(draw(w.finish()), "");
    expect_pixels({
        {0, 0, kBlue}, // the frame over the red
        {5, 5, kRed}, {25, 5, kBlack}, {2, 25, kBlue}, {7, 25, kWhite}, // clipped away
    });
}

TEST_F(Pict, PictureScalesFromItsFrameAndLeavesThePortAsItWas)
{
    open_window(60, 40);
    // Colour, pen and clip get values that are not the defaults, so that a port merely reset after
    // drawing would be told from one restored.
    pl::fore_color_set(pl::Rgb16{0, 65535, 0});
    pl::pen_size_set(3, 3);
    pl::clip_rect_set(Rect{0, 0, 40, 60});
    const std::vector<uint8_t> pict = direct32_picture();
    std::string error;
    // The 60 by 40 frame onto 30 by 20: the 10 by 2 pixels at (20, 5) land 5 by 1 at (10, 2).
    ASSERT_TRUE(pl::pict_draw(pict.data(), pict.size(), Rect{0, 0, 20, 30}, error)) << error;
    EXPECT_EQ(pixel(10, 2), kRed);
    // Ten source columns shrink to five, so this column is only required to be painted, not to
    // have one given colour.
    EXPECT_NE(pixel(14, 2), kWhite);
    EXPECT_EQ(pixel(15, 2), kWhite);
    EXPECT_EQ(pixel(10, 3), kWhite);
    EXPECT_EQ(pl::fore_color(), (pl::Rgb16{0, 65535, 0}));
    int16_t pw = 0, ph = 0;
    pl::pen_size(&pw, &ph);
    EXPECT_EQ(pw, 3);
}

// --- ppmtopict -------------------------------------------------------------------

bool tool_found(const char* name)
{
    // The shell's command -v exits with 0 only when it finds the name; its output is thrown away.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(Pict, PicturesWrittenByPpmtopictDecodeToTheirPixels)
{
    if (!tool_found("ppmtopict")) GTEST_SKIP() << "ppmtopict (Debian's netpbm) is not installed";
    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/tervaly-pict-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string ppm = std::string(folder) + "/in.ppm", pict_path = std::string(folder) + "/out.pict";
    // Widths on both sides of the 250-byte row that switches the count to a word, with
    // runs and literals in every row.
    for (const int width : {8, 300}) {
        const int height = 5;
        auto color = [](int x, int y) -> uint32_t {
            // Nine of every 17 columns share one colour per row and form runs; the other eight
            // change with x and form literals. At width 300 that is at most 138 column colours and
            // 5 row colours.
            if (x % 17 < 9) return 0xFF000000u | uint32_t(((y * 40) & 0xFF) << 16) | 0x00FF00u;
            return 0xFF000000u | uint32_t((x * 7) & 0xFF) | 0x330000u;
        };
        {
            // The stream lives in its own block so that it is flushed and closed before ppmtopict
            // reads the file.
            std::ofstream out(ppm, std::ios::binary);
            out << "P6\n" << width << " " << height << "\n255\n";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t c = color(x, y);
                    out.put(char(c >> 16 & 0xFF)).put(char(c >> 8 & 0xFF)).put(char(c & 0xFF));
                }
        }
        // The colours fit in ppmtopict's 256, so it keeps them exactly; it takes no picture under 8 pixels wide.
        ASSERT_EQ(std::system(("ppmtopict " + ppm + " > " + pict_path + " 2>/dev/null").c_str()), 0);
        std::ifstream in(pict_path, std::ios::binary);
        std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Guards the iterator below, which skips 512 bytes, and leaves at least one byte of
        // picture.
        ASSERT_GT(file.size(), 512u);
        const std::vector<uint8_t> pict(file.begin() + 512, file.end());   // the file header
        // Without this, draw would keep the window of the previous width.
        window = 0;
        pl::window_layer_reset();
        pl::graphics_layer_reset();
        // Four spare pixels each way leave white beside the picture, which the check after the
        // loop samples.
        ASSERT_EQ(draw(pict, int16_t(width + 4), int16_t(height + 4)), "") << width;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(pixel(x, y), color(x, y)) << width << ": " << x << "," << y;
        EXPECT_EQ(pixel(width, 0), kWhite);
    }
    std::system((std::string("rm -rf ") + folder).c_str());
}

// --- damaged pictures -------------------------------------------------------------

// A picture with one opcode of each decoded kind, for cutting short.
std::vector<uint8_t> every_kind_picture()
{
    PictWriter w(Rect{0, 0, 30, 30});
    w.op(0x0001).rect_region(Rect{0, 0, 30, 30});
    w.op(0x0009).bytes({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    w.op(0x001A).rgb(0, 0, 0xFFFF);
    w.op(0x0030).rect(Rect{1, 1, 5, 5}).op(0x0050).rect(Rect{1, 1, 5, 5});
    w.op(0x0060).rect(Rect{1, 1, 9, 9}).u16(0).u16(90);
    // The size counts itself: 2, plus 8 of bounds, plus three points of 4 bytes, makes 22.
    w.op(0x0070).u16(22).rect(Rect{0, 0, 9, 9}).point(0, 0).point(9, 0).point(9, 9);
    // The size is 2 + 8 + 9 words, 28. Row 0 opens columns 0 to 4, row 4 names the same columns
    // again and so closes them; 0x7FFF ends each row and then the region.
    w.op(0x0081).u16(28).rect(Rect{0, 0, 4, 4}).u16(0).u16(0).u16(4).u16(0x7FFF).u16(4).u16(0).u16(4).u16(0x7FFF).u16(0x7FFF);
    w.op(0x0028).point(20, 2).u8(2).u8('h').u8('i');
    w.op(0x00A1).u16(1).u16(2).u16(0);
    const Rect b{0, 0, 1, 8};
    w.op(0x0099).pixmap(8, b, 0, 0, 8, 1, 8).color_table({{0, 0, 0, 0}}).rect(b).rect(b).u16(0).rect_region(b);
    w.packed_row({0, 0, 0, 0, 0, 0, 0, 0}, 8);
    return w.finish();
}

TEST_F(Pict, CutShortAnywhereIsRefusedAndDrawsNothing)
{
    const std::vector<uint8_t> whole = every_kind_picture();
    // The whole picture has to draw first, or the refusals below could come from something other
    // than the cut.
    ASSERT_EQ(draw(whole), "");
    window = 0;
    pl::window_layer_reset();
    pl::graphics_layer_reset();
    open_window(40, 40);
    const std::vector<uint32_t> blank = snapshot();
    // Stops one byte short of the whole, so even a picture lacking just part of its end opcode
    // must be refused.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        std::string error;
        // Later cuts leave many complete drawing opcodes ahead of the damage, and none of them may
        // reach the window.
        EXPECT_FALSE(pl::pict_draw(whole.data(), cut, Rect{0, 0, 30, 30}, error)) << cut;
        EXPECT_NE(error.find("past the end of the picture"), std::string::npos) << cut << ": " << error;
    }
    EXPECT_EQ(snapshot(), blank);
}

struct Damage {
    const char* name;
    std::vector<uint8_t> pict;
    // A part of the expected message, not all of it.
    const char* reason;
};

std::vector<Damage> damages()
{
    std::vector<Damage> out;
    // Returns the writer unfinished, so a case can append row data before it calls finish.
    auto direct = [](Rect bounds, uint16_t row_bytes, uint16_t pack, uint16_t size, uint16_t components) {
        PictWriter w(Rect{0, 0, 10, 10});
        w.op(0x9A).u32(0xFF).pixmap(row_bytes, bounds, pack, 16, size, components, 8).rect(bounds).rect(bounds).u16(0);
        return w;
    };
    // 30000 pixels of 4 bytes need 120000 bytes a row, and 0x3FFF is 16383.
    out.push_back({"huge bounds", direct(Rect{0, 0, 30000, 30000}, 0x3FFF, 4, 32, 3).finish(), "wider than its row bytes"});
    // The width fits exactly, 100 pixels in 400 bytes, so it is the missing rows that must be
    // noticed.
    out.push_back({"rows beyond the data", direct(Rect{0, 0, 30000, 100}, 400, 4, 32, 3).finish(), "rows run past the end"});
    // One pixel fits easily, so the refusal is about the row bytes value itself.
    out.push_back({"row bytes beyond rows", direct(Rect{0, 0, 1, 1}, 0x7F00, 4, 32, 3).finish(), "beyond what rows may hold"});
    out.push_back({"empty bounds", direct(Rect{5, 0, 5, 4}, 16, 4, 32, 3).finish(), "bounds are empty"});
    out.push_back({"24-bit direct pixels", direct(Rect{0, 0, 1, 1}, 16, 4, 24, 3).finish(), "24 bits a pixel"});
    out.push_back({"two components", direct(Rect{0, 0, 1, 1}, 16, 4, 32, 2).finish(), "2 components"});
    out.push_back({"pack type 7", direct(Rect{0, 0, 1, 4}, 16, 7, 32, 3).finish(), "pack type 7"});
    {
        // The base of this case and the next three: four pixels of three components, a row that
        // must unpack to 12 bytes. The first byte appended is the packed length of that row.
        PictWriter w = direct(Rect{0, 0, 1, 4}, 16, 4, 32, 3);
        w.u8(4).u8(10).u8(1).u8(2).u8(3);   // a literal of 11 bytes from 3
        out.push_back({"literal past its data", w.finish(), "literal runs past its data"});
    }
    {
        PictWriter w = direct(Rect{0, 0, 1, 4}, 16, 4, 32, 3);
        // A flag byte above 0x80 means 257 minus it copies: 257 - 129 is 128.
        w.u8(2).u8(0x81).u8(7);             // 128 copies into a 12-byte row
        out.push_back({"run past the row", w.finish(), "runs past the row's length"});
    }
    {
        PictWriter w = direct(Rect{0, 0, 1, 4}, 16, 4, 32, 3);
        w.u8(2).u8(0xFE).u8(7);             // 3 of 12 bytes
        out.push_back({"short row", w.finish(), "shorter than the row"});
    }
    {
        PictWriter w = direct(Rect{0, 0, 1, 4}, 16, 4, 32, 3);
        w.u8(1).u8(0xFE);                   // a run with no value
        out.push_back({"run without its value", w.finish(), "run has no value"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        const Rect b{0, 0, 1, 8};
        w.op(0x98).pixmap(8, b, 0, 0, 3, 1, 3).color_table({{0, 0, 0, 0}}).rect(b).rect(b).u16(0);
        out.push_back({"3-bit indexed pixels", w.finish(), "3 bits a pixel"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // The last word is the entry count less one: 0x4000 promises 16385 entries of 8 bytes.
        w.op(0x98).pixmap(8, Rect{0, 0, 1, 8}, 0, 0, 8, 1, 8).u32(0).u16(0).u16(0x4000);
        out.push_back({"colour table beyond the data", w.finish(), "colour table runs past the end"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // Four rows of 2 bytes need 8, but only 4 zero bytes and the end opcode follow.
        w.op(0x90).u16(2).rect(Rect{0, 0, 4, 16}).rect(Rect{0, 0, 4, 16}).rect(Rect{0, 0, 4, 16}).u16(0).u32(0);
        out.push_back({"bit map rows beyond the data", w.finish(), "rows run past the end"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // 0xFFFE is -2 as a signed word, which makes -1 entries; -1 would be an empty table.
        w.op(0x98).pixmap(8, Rect{0, 0, 1, 8}, 0, 0, 8, 1, 8).u32(0).u16(0).u16(0xFFFE);
        out.push_back({"colour table of a negative count", w.finish(), "negative count"});
    }
    auto region = [](std::vector<uint16_t> words) {
        PictWriter w(Rect{0, 0, 10, 10});
        // The size is computed from the words given, so these cases are damaged in their rows and
        // not in their length.
        w.op(0x0001).u16(uint16_t(10 + 2 * words.size())).rect(Rect{0, 0, 10, 10});
        for (uint16_t word : words) w.u16(word);
        return w.finish();
    };
    // Row 4 is followed by row 2, while rows must go down the picture.
    out.push_back({"region rows out of order", region({4, 0, 2, 0x7FFF, 2, 0, 2, 0x7FFF, 0x7FFF}), "rows are out of order"});
    {
        // 200 columns open 100 spans on the first row; each later row swaps two more far
        // to the right, so every band repeats the hundred: 20000 rectangles.
        std::vector<uint16_t> words{0};
        for (uint16_t x = 0; x < 200; ++x) words.push_back(x * 2);
        words.push_back(0x7FFF);
        for (uint16_t y = 1; y <= 200; ++y) {
            // Row 1 adds the span from 1002 to 1003, row 2 the one from 1004 to 1005, and so on.
            // The whole region is only 1003 words. Its spans are never closed either, yet
            // complexity is the reason expected, so the limit must apply while rows are read.
            words.insert(words.end(), {y, uint16_t(1000 + y * 2), uint16_t(1001 + y * 2), 0x7FFF});
        }
        words.push_back(0x7FFF);
        out.push_back({"region too complex", region(words), "too complex"});
    }
    out.push_back({"region left open", region({0, 0, 2, 0x7FFF, 0x7FFF}), "does not close"});
    // Columns come in pairs of start and end; 0, 2, 4 leaves the last one without a partner.
    out.push_back({"region odd row", region({0, 0, 2, 4, 0x7FFF, 0x7FFF}), "odd number of columns"});
    out.push_back({"region without its end", region({0, 0, 2, 0x7FFF}), "rows runs past the end"});
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // A region needs at least 10 bytes, its size word and its bounds.
        w.op(0x0001).u16(7);
        out.push_back({"region shorter than its head", w.finish(), "shorter than its header"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // 13 less the 10 bytes of size and bounds leaves 3, which is not a multiple of the 4 bytes
        // of a point.
        w.op(0x0070).u16(13).rect(Rect{0, 0, 1, 1}).u8(0).u8(0).u8(0);
        out.push_back({"polygon of part points", w.finish(), "does not fit its points"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // So near the top of 32 bits that adding it to a position in 32-bit arithmetic would wrap
        // round to a small offset.
        w.op(0x8100).u32(0xFFFFFFF0u);
        out.push_back({"long length beyond the data", w.finish(), "data runs past the end"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        // 0x01FF names version 1 inside a version 2 picture, where the opcodes have another width.
        w.op(0x0011).u16(0x01FF);
        out.push_back({"version changed", w.finish(), "changes the picture's version"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        w.op(0x0012).u16(5).u32(0).u32(0);
        out.push_back({"pixel pattern kind 5", w.finish(), "kind 5"});
    }
    {
        PictWriter w(Rect{0, 0, 10, 10});
        w.op(0x0031).rect(Rect{0, 0, 2, 2});
        std::vector<uint8_t> p = w.finish();
        // Takes off the two bytes of the end opcode that finish has added.
        p.pop_back();
        p.pop_back();
        out.push_back({"no end opcode", p, "an opcode runs past the end"});
    }
    // Written as raw bytes: the size word, a frame of 10 by 10, then 0x1234 where the version
    // opcode belongs.
    out.push_back({"no version opcode", {0, 20, 0, 0, 0, 0, 0, 10, 0, 10, 0x12, 0x34}, "version opcode is missing"});
    out.push_back({"empty frame", PictWriter(Rect{0, 0, 0, 10}).finish(), "frame is empty"});
    return out;
}

TEST_F(Pict, DamagedPicturesAreRefusedWithTheirReason)
{
    open_window(20, 20);
    const std::vector<uint32_t> blank = snapshot();
    for (const Damage& d : damages()) {
        std::string error;
        EXPECT_FALSE(pl::pict_draw(d.pict.data(), d.pict.size(), Rect{0, 0, 10, 10}, error)) << d.name;
        EXPECT_NE(error.find(d.reason), std::string::npos) << d.name << ": " << error;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(error.rfind("the picture is damaged: ", 0), 0u) << d.name << ": " << error;
        std::string check;
        // The check that draws nothing must give the same verdict as drawing.
        EXPECT_FALSE(pl::pict_check(d.pict.data(), d.pict.size(), check)) << d.name;
    }
    EXPECT_EQ(snapshot(), blank);
}

TEST_F(Pict, PictureTooCostlyAtItsSizeIsRefusedAndDrawsAtASmallerOne)
{
    // An oval painted again and again: a few rows each on its own frame, many scaled up.
    PictWriter w(Rect{0, 0, 10, 10});
    w.op(0x0051).rect(Rect{0, 0, 10, 10});
    // This opcode repeats the last oval, giving 2001 in all: about 20000 rows at 10 high, about
    // 400000 at 200 high.
    for (int i = 0; i < 2000; ++i) w.op(0x0059);
    const std::vector<uint8_t> pict = w.finish();
    open_window(200, 200);
    const std::vector<uint32_t> blank = snapshot();
    std::string error;
    EXPECT_FALSE(pl::pict_draw(pict.data(), pict.size(), Rect{0, 0, 200, 200}, error));
    // Compared whole: a picture that costs too much is not called damaged.
    EXPECT_EQ(error, "the picture would take too long to draw at this size");
    EXPECT_EQ(snapshot(), blank);
    // No destination is passed here, so a cost that depends on the size cannot count against the
    // picture.
    EXPECT_TRUE(pl::pict_check(pict.data(), pict.size(), error)) << error;
    ASSERT_TRUE(pl::pict_draw(pict.data(), pict.size(), Rect{0, 0, 10, 10}, error)) << error;
    EXPECT_EQ(pixel(5, 5), kBlack);
    EXPECT_EQ(pixel(20, 5), kWhite);
}

TEST_F(Pict, AFlatArcOfAWideRectangleCostsAsMuchAsARoundOne)
{
    // Two rows high and 15000 pixels wide, swept 256 degrees: the wedge the arc is cut
    // with spans the width whatever the height. A small arc of the same picture draws.
    PictWriter wide(Rect{0, 0, 10, 10});
    // The sweep of -256 is written as its two's complement word, 0xFF00. The start, 1151, is three
    // full turns and 71 degrees.
    wide.op(0x0060).rect(Rect{1, 0, 0, 15000}).u16(uint16_t(int16_t(1151))).u16(uint16_t(int16_t(-256)));
    const std::vector<uint8_t> flat = wide.finish();
    PictWriter small(Rect{0, 0, 10, 10});
    small.op(0x0060).rect(Rect{0, 0, 10, 10}).u16(0).u16(180);
    const std::vector<uint8_t> round = small.finish();
    open_window(40, 40);
    const std::vector<uint32_t> blank = snapshot();
    std::string error;
    // The destination equals the frame, so nothing is scaled up and the cost comes from the arc
    // itself.
    EXPECT_FALSE(pl::pict_draw(flat.data(), flat.size(), Rect{0, 0, 10, 10}, error));
    EXPECT_EQ(error, "the picture would take too long to draw at this size");
    EXPECT_EQ(snapshot(), blank);
    ASSERT_TRUE(pl::pict_draw(round.data(), round.size(), Rect{0, 0, 10, 10}, error)) << error;
    EXPECT_EQ(pixel(9, 5), kBlack);   // the right half of the frame: 0 to 180 degrees
    EXPECT_EQ(pixel(0, 5), kWhite);
}

// --- the fuzz corpus ------------------------------------------------------------

TEST_F(Pict, FuzzCorpusReplays)
{
    const std::string folder = TV_TEST_PICT_FUZZ_CORPUS;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Runs on each file whatever its verdict; for the found ones, getting through this call is
        // all that is asked.
        fuzz_pict_one(bytes.data(), bytes.size());
        // The seeds are sound pictures; what the fuzzer found is kept as found-*.
        std::string error;
        if (entry.path().filename().string().rfind("found-", 0) != 0) {
            EXPECT_TRUE(pl::pict_check(bytes.data(), bytes.size(), error)) << entry.path() << ": " << error;
        }
        ++replayed;
    }
    // An empty folder would otherwise pass without having replayed anything.
    EXPECT_GT(replayed, 0) << "no corpus in " << folder;
}

} // namespace
