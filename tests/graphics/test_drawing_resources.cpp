// The drawing resource types as the resource layer converts them from their text.
#include <gtest/gtest.h>

#include <cstring>

#include "pl_graphics.h"
#include "pl_resources.h"

namespace {

// Turns JSON resource text into binary blocks with pl::res_parse and checks them field by field.
// Each layout test takes a block from block_of, asserts its size, then reads numbers with at, or
// single bytes where bit order matters. The size has to be asserted first, because at does not
// check its offset. When no entry has the type and id, block_of records a failure and returns an
// empty block, so the size assertion stops the test there. The last test expects res_parse to
// refuse its texts.
std::vector<char> block_of(const std::string& json, uint32_t type, int16_t id)
{
    std::vector<pl::res_entry> entries;
    std::string error;
    EXPECT_TRUE(pl::res_parse(json, entries, error)) << error;
    for (const auto& e : entries)
        if (e.type == type && e.id == id) return e.data;
    ADD_FAILURE() << "no such entry";
    return {};
}

// Copies the bytes, so the offset need not be aligned for T; the value is read in the host's byte
// order.
template <typename T>
T at(const std::vector<char>& data, size_t offset)
{
    T value{};
    std::memcpy(&value, data.data() + offset, sizeof value);
    return value;
}

// Takes exactly four characters and the terminator. The first character lands in the top byte:
// PAT# becomes 0x50415423.
constexpr uint32_t code(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
           uint32_t(uint8_t(c[3]));
}

TEST(DrawingResources, PaletteBlock)
{
    const std::vector<char> b = block_of(
        R"({"pltt": [{"id": 0, "entries": [{"rgb": [1, 2, 3], "usage": 4, "tolerance": 5}, {"color": "#ff8000"}]}]})",
        code("pltt"), 0);
    ASSERT_EQ(b.size(), size_t(16 + 2 * 16));
    EXPECT_EQ(at<int16_t>(b, 0), 2);
    // Entries start at 16 and take 16 bytes each: red, green and blue at 0, 2 and 4, usage at 6,
    // tolerance at 8. The second therefore starts at 32.
    EXPECT_EQ(at<uint16_t>(b, 16), 1);
    EXPECT_EQ(at<uint16_t>(b, 20), 3);
    EXPECT_EQ(at<uint16_t>(b, 22), 4);
    EXPECT_EQ(at<uint16_t>(b, 24), 5);
    EXPECT_EQ(at<uint16_t>(b, 32), 65535);
    // An 8-bit component is widened by repeating its byte: ff gives 65535 and 80 gives 0x8080.
    EXPECT_EQ(at<uint16_t>(b, 34), 0x8080);
    EXPECT_EQ(at<uint16_t>(b, 36), 0);
}

TEST(DrawingResources, PatternCursorAndSmallIconBits)
{
    const std::vector<char> p = block_of(R"({"PAT#": [{"id": 950, "patterns": [
        ["#.......", ".#......", "........", "........", "........", "........", "........", "#######."]]}]})",
                                         code("PAT#"), 950);
    ASSERT_EQ(p.size(), size_t(2 + 8));
    EXPECT_EQ(at<int16_t>(p, 0), 1);
    // The leftmost character is the top bit. Rows follow the 2-byte count, so the eighth is byte
    // 9.
    EXPECT_EQ(uint8_t(p[2]), 0x80);
    EXPECT_EQ(uint8_t(p[3]), 0x40);
    EXPECT_EQ(uint8_t(p[9]), 0xFE);

    std::string rows;
    for (int i = 0; i < 16; ++i) rows += std::string(i ? "," : "") + (i == 0 ? "\"#ox.............\"" : "\"................\"");
    const std::vector<char> c =
        block_of(R"({"CURS": [{"id": 4, "hot_spot": [3, 5], "rows": [)" + rows + "]}]}", code("CURS"), 4);
    ASSERT_EQ(c.size(), size_t(68));
    // From bit 15 down: # sets both image and mask, o the mask alone, x the image alone.
    EXPECT_EQ(at<uint16_t>(c, 0), 0x8000 | 0x2000);   // image: black and inverted
    EXPECT_EQ(at<uint16_t>(c, 32), 0x8000 | 0x4000);  // mask: black and white
    EXPECT_EQ(at<int16_t>(c, 64), 3);
    EXPECT_EQ(at<int16_t>(c, 66), 5);

    std::string icon;
    for (int i = 0; i < 16; ++i) icon += std::string(i ? "," : "") + (i == 1 ? "\".........#.....#\"" : "\"................\"");
    const std::vector<char> s = block_of(R"({"SICN": [{"id": 7, "icons": [[)" + icon + "]]}]}", code("SICN"), 7);
    ASSERT_EQ(s.size(), size_t(32));
    EXPECT_EQ(uint8_t(s[2]), 0x00);
    // Row 1 is bytes 2 and 3; columns 9 and 15 are bits 6 and 0 of the second, 0x40 + 0x01.
    EXPECT_EQ(uint8_t(s[3]), 0x41);
}

TEST(DrawingResources, ColourIconAndImagePicture)
{
    const std::string art = R"("palette": {"a": "#80ff0000", "b": "#0000ff", ".": "transparent"}, "rows": ["ab.", "..b"])";
    const std::vector<char> icon = block_of(R"({"cicn": [{"id": 1, )" + art + "}]}", code("cicn"), 1);
    ASSERT_EQ(icon.size(), size_t(4 + 6 * 4));
    EXPECT_EQ(at<int16_t>(icon, 0), 3);
    EXPECT_EQ(at<int16_t>(icon, 2), 2);
    EXPECT_EQ(at<uint32_t>(icon, 4), 0x80FF0000u);
    // Six digits carry no alpha and come out opaque; eight digits start with it.
    EXPECT_EQ(at<uint32_t>(icon, 8), 0xFF0000FFu);
    EXPECT_EQ(at<uint32_t>(icon, 12), 0u);

    const std::vector<char> picture = block_of(R"({"PICT": [{"id": 2, )" + art + "}]}", code("PICT"), 2);
    ASSERT_EQ(picture.size(), pl::picture_header_size + icon.size());
    EXPECT_EQ(at<int16_t>(picture, 6), 2);  // frame bottom: the height
    EXPECT_EQ(at<int16_t>(picture, 8), 3);  // frame right: the width
    EXPECT_EQ(at<uint32_t>(picture, 10), pl::picture_kind_image);
    EXPECT_EQ(std::memcmp(picture.data() + pl::picture_header_size, icon.data(), icon.size()), 0);
}

TEST(DrawingResources, BadTextIsRefusedWithItsReason)
{
    struct Case { const char* json; const char* says; } cases[] = {
        {R"({"PAT#": [{"id": 1, "patterns": [["#"]]}]})", "8 texts"},
        {R"({"PAT#": [{"id": 1, "patterns": [["#......", "", "", "", "", "", "", ""]]}]})", "8 characters"},
        {R"({"pltt": [{"id": 0, "entries": [{"rgb": [70000, 0, 0]}]}]})", "65535"},
        {R"({"pltt": [{"id": 0, "entries": [{"color": "red"}]}]})", "#rrggbb"},
        {R"({"cicn": [{"id": 1, "palette": {"a": "#000000"}, "rows": ["ab"]}]})", "'b'"},
        {R"({"cicn": [{"id": 1, "palette": {"a": "#000000"}, "rows": ["aa", "a"]}]})", "2 characters"},
        {R"({"CURS": [{"id": 1, "rows": ["#"]}]})", "16 texts"},
        {R"({"SICN": [{"id": 1}]})", "icons"},
        {R"({"PICT": []})", "at least one"},
    };
    for (const Case& c : cases) {
        std::vector<pl::res_entry> entries;
        std::string error;
        EXPECT_FALSE(pl::res_parse(c.json, entries, error)) << c.json;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // Raw bytes still go for any of these types.
    std::vector<pl::res_entry> entries;
    std::string error;
    // Two bytes are less than the width and height of an icon, so hex data is not held to the
    // layout here.
    EXPECT_TRUE(pl::res_parse(R"({"cicn": [{"id": 5, "hex": "0001"}]})", entries, error)) << error;
}

} // namespace
