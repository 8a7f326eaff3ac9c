/*
 * Turns JSON documents into the binary blocks the program reads, keeps the open files in memory
 * and writes changed ones back. Opening parses the text, sends each item to the converter for its
 * type or to the hexadecimal reader, and indexes the results by type and id. Look-ups walk the
 * list of open files through those indexes. An open file holds both its JSON document and its
 * converted entries, so adding or removing must change the two together, while writing uses only
 * the document. The file list, the current reference and the next reference are globals, so calls
 * need to come one at a time.
 */
#include "pl_resources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace pl {

namespace {

using json = nlohmann::json;

// Packs four characters into a word with the first in the highest byte, so 'STR ' becomes
// 0x53545220. The casts to uint8_t keep a character above 127 from spreading its sign bits over
// the others. The text must hold at least four characters.
constexpr uint32_t code_of(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Accepts a plain string or an object with "text", so a converter can pass a list element or its
// whole item. Other keys of the object are ignored, which lets a menu item carry "key" and "mark"
// beside its text. The argument kinds stay unset when "args" is absent, which differs from an
// empty list, and the kind names themselves are not checked.
bool text_of(const json& value, res_text& out, std::string& error)
{
    if (value.is_string()) {
        out.text = value.get<std::string>();
    } else if (value.is_object() && value.contains("text") && value["text"].is_string()) {
        out.text = value["text"].get<std::string>();
        if (value.contains("args")) {
            if (!value["args"].is_array()) {
                error = "\"args\" must be a list";
                return false;
            }
            std::vector<std::string> args;
            for (const auto& arg : value["args"]) {
                if (!arg.is_string()) {
                    error = "\"args\" must list kinds as texts";
                    return false;
                }
                args.push_back(arg.get<std::string>());
            }
            out.args = std::move(args);
        }
    } else {
        error = "a text must be a string or an object with \"text\"";
        return false;
    }
    // The limit counts bytes, not characters, because the blocks store a text's length in a single
    // byte. Accented letters in UTF-8 reach it sooner.
    if (out.text.size() > 255) {
        error = "a text is longer than 255 bytes";
        return false;
    }
    return true;
}

// The text may have at most 255 bytes, which text_of has checked for the callers here. "ab" is
// stored as the bytes 2, 'a', 'b'.
void append_pascal(std::vector<char>& data, const std::string& text)
{
    data.push_back(char(uint8_t(text.size())));
    data.insert(data.end(), text.begin(), text.end());
}

// 'STR ': a length-prefixed text.
bool convert_string(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("text")) {
        error = "a 'STR ' resource needs \"text\"";
        return false;
    }
    res_text text;
    if (!text_of(item, text, error)) return false;
    append_pascal(entry.data, text.text);
    entry.texts.push_back(std::move(text));
    return true;
}

// 'STR#': a 16-bit count (machine order) and that many length-prefixed texts.
bool convert_string_list(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("entries") || !item["entries"].is_array()) {
        error = "a 'STR#' resource needs a list \"entries\"";
        return false;
    }
    const json& entries = item["entries"];
    // The count is stored as a signed 16-bit number, and 32767 is the largest it can hold.
    if (entries.size() > 32767) {
        error = "too many entries";
        return false;
    }
    // The entries "ab" and "c" make a block of seven bytes: two for the count, then 2, 'a', 'b',
    // 1, 'c'. An empty list is accepted and leaves just the count.
    int16_t count = int16_t(entries.size());
    entry.data.resize(sizeof count);
    std::memcpy(entry.data.data(), &count, sizeof count);
    for (const auto& value : entries) {
        res_text text;
        if (!text_of(value, text, error)) return false;
        append_pascal(entry.data, text.text);
        entry.texts.push_back(std::move(text));
    }
    return true;
}

// Takes either case. The result -1 must be tested before digits are combined, as it would spoil
// the sum.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Any type: the block's bytes as hexadecimal digits, as the program writes the entries
// it adds.
bool convert_raw(const json& item, res_entry& entry, std::string& error)
{
    // The item must already be known to hold "hex", as parse_document makes sure: operator[] on a
    // const JSON object may not be used with a missing key.
    if (!item["hex"].is_string()) {
        error = "\"hex\" must be a text of hexadecimal digits";
        return false;
    }
    const std::string& digits = item["hex"].get_ref<const std::string&>();
    // An empty text passes and gives an entry without bytes, which is the form res_add writes for
    // a size of 0.
    if (digits.size() % 2 != 0) {
        error = "\"hex\" has an odd number of digits";
        return false;
    }
    entry.data.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hex_digit(digits[i]);
        int low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0) {
            error = "\"hex\" holds a character that is not a hexadecimal digit";
            return false;
        }
        // The first digit is the high half: "1b" gives 1 * 16 + 11 = 27.
        entry.data.push_back(char(high * 16 + low));
    }
    return true;
}

// Inverse of convert_raw, in lower case. The byte is made unsigned before the shift so that one
// with its top bit set still gives an index from 0 to 15. With a size of 0 the pointer is not read
// and may be null.
std::string hex_of(const char* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string digits;
    digits.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        uint8_t byte = uint8_t(data[i]);
        digits.push_back(kDigits[byte >> 4]);
        digits.push_back(kDigits[byte & 15]);
    }
    return digits;
}


// ---------------------------------------------------------------------------------
// Drawing resources: palettes, patterns, cursors and icons written as text. Blocks are
// in the machine's order, as the program reads them.

template <typename T>
void append_value(std::vector<char>& data, T value)
{
    // Copies the value's own bytes, so the block's layout depends on the exact type of T. Callers
    // cast to int16_t, int32_t and the like because a bare 0 would add the width of an int.
    const char* bytes = reinterpret_cast<const char*>(&value);
    data.insert(data.end(), bytes, bytes + sizeof value);
}

// The number is read as a long long before the range test, so 65536 is refused instead of wrapping
// to 0. On failure out is left as it was.
bool unsigned_16(const json& value, uint16_t& out)
{
    if (!value.is_number_integer()) return false;
    long long v = value.get<long long>();
    if (v < 0 || v > 65535) return false;
    out = uint16_t(v);
    return true;
}

// "#rrggbb", "#aarrggbb" or "transparent" as an ARGB word.
bool color_of(const json& value, uint32_t& argb)
{
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    if (text == "transparent") {
        argb = 0;
        return true;
    }
    // The lengths include the '#': 7 means six digits and 9 means eight.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    uint32_t v = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        int digit = hex_digit(text[i]);
        if (digit < 0) return false;
        v = (v << 4) | uint32_t(digit);
    }
    // Six digits mean an opaque colour, so "#336699" becomes 0xFF336699. With eight digits the
    // first pair is the alpha.
    argb = text.size() == 7 ? (0xFF000000u | v) : v;
    return true;
}

// Rows of pixel art: exactly `height` texts of `width` characters, each from `allowed`
// (any width when width is 0; then every row as wide as the first).
bool art_rows(const json& rows, size_t width, size_t height, const std::string& allowed,
              std::vector<std::string>& out, std::string& error)
{
    // A height of 0 allows any number of rows. out has to come in empty, because its first element
    // sets the width when none is given.
    if (!rows.is_array() || rows.empty() || (height && rows.size() != height)) {
        error = height ? "\"rows\" must hold " + std::to_string(height) + " texts" : "\"rows\" must be a list of texts";
        return false;
    }
    for (const auto& row : rows) {
        if (!row.is_string()) {
            error = "a row must be a text";
            return false;
        }
        const std::string& text = row.get_ref<const std::string&>();
        // Without a fixed width the first row is compared with its own size and the later ones
        // with the first row's.
        size_t want = width ? width : (out.empty() ? text.size() : out.front().size());
        if (text.size() != want || text.empty()) {
            error = "every row must be " + std::to_string(want) + " characters wide";
            return false;
        }
        for (char c : text) {
            if (allowed.find(c) == std::string::npos) {
                error = std::string("'") + c + "' is not a pixel of this kind";
                return false;
            }
        }
        out.push_back(text);
    }
    // This matters for colour images, as the other callers fix the size at 8 or 16. It also keeps
    // both sizes within the int16 fields of the image block. out cannot be empty here, since a
    // list without rows was refused above.
    if (out.size() > 256 || out.front().size() > 256) {
        error = "at most 256 by 256 pixels";
        return false;
    }
    return true;
}

// 'pltt': a 16-byte header whose first word is the entry count, then 16-byte entries:
// red, green, blue, usage, tolerance and three private words.
// JSON: "entries": [{"rgb": [r, g, b]} or {"color": "#rrggbb"}, "usage": n, "tolerance": n]
bool convert_palette(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("entries") || !item["entries"].is_array() || item["entries"].size() > 32767) {
        error = "a 'pltt' resource needs a list \"entries\"";
        return false;
    }
    const json& entries = item["entries"];
    append_value(entry.data, int16_t(entries.size()));
    // The count has filled two bytes; the resize zeroes the rest of the header, so the first entry
    // starts at offset 16.
    entry.data.resize(16, 0);
    for (const auto& e : entries) {
        uint16_t rgb[3] = {0, 0, 0}, usage = 0, tolerance = 0;
        if (!e.is_object()) {
            error = "a palette entry must be an object";
            return false;
        }
        // When an entry gives both forms, "rgb" is used and "color" is not looked at.
        if (e.contains("rgb")) {
            const json& v = e["rgb"];
            if (!v.is_array() || v.size() != 3 || !unsigned_16(v[0], rgb[0]) || !unsigned_16(v[1], rgb[1]) ||
                !unsigned_16(v[2], rgb[2])) {
                error = "\"rgb\" must be three values from 0 to 65535";
                return false;
            }
        } else {
            uint32_t argb = 0;
            if (!e.contains("color") || !color_of(e["color"], argb)) {
                error = "a palette entry needs \"rgb\" or \"color\" (#rrggbb)";
                return false;
            }
            // Multiplying by 257 repeats the byte in both halves of the word: 0x80 becomes 0x8080
            // and 0xFF becomes 0xFFFF, so the full range is reached. The shifts of 16, 8 and 0
            // pick red, green and blue, and the alpha is dropped.
            for (int i = 0; i < 3; ++i) rgb[i] = uint16_t(((argb >> (16 - 8 * i)) & 0xFF) * 257);
        }
        if ((e.contains("usage") && !unsigned_16(e["usage"], usage)) ||
            (e.contains("tolerance") && !unsigned_16(e["tolerance"], tolerance))) {
            error = "\"usage\" and \"tolerance\" must be values from 0 to 65535";
            return false;
        }
        // Eight 16-bit words make up the 16 bytes of an entry. The order of these calls is the
        // layout, so it must not change.
        for (uint16_t v : rgb) append_value(entry.data, v);
        append_value(entry.data, usage);
        append_value(entry.data, tolerance);
        for (int i = 0; i < 3; ++i) append_value(entry.data, uint16_t(0));
    }
    return true;
}

// 'PAT#': a 16-bit count, then 8 bytes per pattern (one per row, bit 7 leftmost).
// JSON: "patterns": [ 8 rows of 8 characters, '#' set and '.' clear ]
bool convert_pattern_list(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("patterns") || !item["patterns"].is_array() || item["patterns"].size() > 32767) {
        error = "a 'PAT#' resource needs a list \"patterns\"";
        return false;
    }
    append_value(entry.data, int16_t(item["patterns"].size()));
    for (const auto& pattern : item["patterns"]) {
        std::vector<std::string> rows;
        if (!art_rows(pattern, 8, 8, "#.", rows, error)) return false;
        for (const std::string& row : rows) {
            uint8_t bits = 0;
            // Column 0 is the top bit, so the row "#......#" gives 0x80 | 0x01 = 0x81.
            for (size_t x = 0; x < 8; ++x)
                if (row[x] == '#') bits |= uint8_t(0x80 >> x);
            entry.data.push_back(char(bits));
        }
    }
    return true;
}

// 'CURS': 16 rows of image bits, 16 rows of mask bits (16-bit words, bit 15 leftmost),
// then the hot spot (v, h). JSON: "rows": 16 texts of 16 characters ('#' black, 'o'
// white, 'x' inverted, '.' clear), "hot_spot": [v, h]
bool convert_cursor(const json& item, res_entry& entry, std::string& error)
{
    std::vector<std::string> rows;
    if (!item.contains("rows") || !art_rows(item["rows"], 16, 16, "#ox.", rows, error)) {
        // art_rows sets its own message, so this one is for a missing "rows", when error is still
        // empty.
        if (error.empty()) error = "a 'CURS' resource needs \"rows\"";
        return false;
    }
    // Without a "hot_spot" the point is the top left pixel.
    const json hot = item.contains("hot_spot") ? item["hot_spot"] : json::array({0, 0});
    if (!hot.is_array() || hot.size() != 2 || !hot[0].is_number_integer() || !hot[1].is_number_integer() ||
        hot[0].get<int>() < 0 || hot[0].get<int>() > 15 || hot[1].get<int>() < 0 || hot[1].get<int>() > 15) {
        error = "\"hot_spot\" must be [v, h] inside the 16 by 16 cursor";
        return false;
    }
    uint16_t data[16] = {}, mask[16] = {};
    for (size_t y = 0; y < 16; ++y) {
        for (size_t x = 0; x < 16; ++x) {
            const char c = rows[y][x];
            const uint16_t bit = uint16_t(0x8000 >> x);
            // The two bits together tell the four kinds of pixel apart: '#' sets both, 'x' only
            // the image, 'o' only the mask and '.' neither.
            if (c == '#' || c == 'x') data[y] |= bit;
            if (c == '#' || c == 'o') mask[y] |= bit;
        }
    }
    // The block comes to 68 bytes: 32 of image, 32 of mask and 4 of hot spot.
    for (uint16_t v : data) append_value(entry.data, v);
    for (uint16_t v : mask) append_value(entry.data, v);
    append_value(entry.data, int16_t(hot[0].get<int>()));
    append_value(entry.data, int16_t(hot[1].get<int>()));
    return true;
}

// 'SICN': 16 by 16 black-and-white icons, 32 bytes each (2 bytes a row, bit 7 of the
// first byte leftmost). JSON: "icons": [ 16 rows of 16 characters, '#' black ]
bool convert_small_icons(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("icons") || !item["icons"].is_array() || item["icons"].empty()) {
        error = "a 'SICN' resource needs a list \"icons\"";
        return false;
    }
    // No count is stored, so the number of icons can be had only from the block's size divided by
    // 32.
    for (const auto& icon : item["icons"]) {
        std::vector<std::string> rows;
        if (!art_rows(icon, 16, 16, "#.", rows, error)) return false;
        for (const std::string& row : rows) {
            // Each row gives two bytes, the left half first. A '#' in column 9 has half 1 and x 1,
            // so it sets 0x40 in the second byte.
            for (size_t half = 0; half < 2; ++half) {
                uint8_t bits = 0;
                for (size_t x = 0; x < 8; ++x)
                    if (row[half * 8 + x] == '#') bits |= uint8_t(0x80 >> x);
                entry.data.push_back(char(bits));
            }
        }
    }
    return true;
}

// A colour image block: int16 width, int16 height, then ARGB words (not premultiplied),
// rows top to bottom. JSON: "palette": {"k": "#000000", ".": "transparent", ...} and
// "rows": texts of palette characters, all as wide as the first.
bool color_image(const json& item, std::vector<char>& data, std::string& error)
{
    if (!item.contains("palette") || !item["palette"].is_object() || !item.contains("rows")) {
        error = "a colour image needs \"palette\" and \"rows\"";
        return false;
    }
    std::string allowed;
    uint32_t colors[256] = {};
    // The characters collected here are the only ones art_rows will let through, so each pixel
    // finds a colour that was set. The table is indexed by the key's single byte, and a character
    // that takes several bytes in UTF-8 is therefore refused as a key.
    for (auto it = item["palette"].begin(); it != item["palette"].end(); ++it) {
        if (it.key().size() != 1 || !color_of(it.value(), colors[uint8_t(it.key()[0])])) {
            error = "palette keys are single characters and values #rrggbb, #aarrggbb or transparent";
            return false;
        }
        allowed += it.key();
    }
    std::vector<std::string> rows;
    if (!art_rows(item["rows"], 0, 0, allowed, rows, error)) return false;
    // Both sizes are at most 256 after art_rows, so the casts keep their values. An image 2 wide
    // and 3 high takes 4 + 2 * 3 * 4 = 28 bytes.
    append_value(data, int16_t(rows.front().size()));
    append_value(data, int16_t(rows.size()));
    for (const std::string& row : rows)
        for (char c : row) append_value(data, colors[uint8_t(c)]);
    return true;
}

// 'cicn': a colour icon, held as a colour image block.
bool convert_color_icon(const json& item, res_entry& entry, std::string& error)
{
    return color_image(item, entry.data, error);
}

// 'PICT': a picture of the drawing layer whose contents are an image: int16 0, the
// frame (0, 0, height, width), the kind 'TVim', then the colour image block.
bool convert_picture(const json& item, res_entry& entry, std::string& error)
{
    // The image block is built on its own first, because the frame that goes before it needs the
    // width and height. They are read back from the block's first four bytes.
    std::vector<char> image;
    if (!color_image(item, image, error)) return false;
    int16_t width, height;
    std::memcpy(&width, image.data(), 2);
    std::memcpy(&height, image.data() + 2, 2);
    append_value(entry.data, int16_t(0));
    // Height comes before width here, the reverse of the image block's order.
    for (int16_t v : {int16_t(0), int16_t(0), height, width}) append_value(entry.data, v);
    // Stored as a 32-bit number, so on a little-endian machine its bytes lie in reverse and a
    // reader should compare it as a word. The image block then starts at offset 2 + 8 + 4 = 14.
    append_value(entry.data, code_of("TVim"));
    entry.data.insert(entry.data.end(), image.begin(), image.end());
    return true;
}

// 'DITL': a dialog item list. A 16-bit count less one, then per item a reserved 32-bit
// word (0), its rectangle (top, left, bottom, right), its type byte (bit 7: disabled),
// the length of its data and the data (a text, or a 16-bit resource id), padded to an
// even length. Numbers in the machine's order. JSON: "items": [{"type": n, "rect":
// [top, left, bottom, right], "text": "..." or "resource": id, "disabled": bool}]
bool convert_dialog_items(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("items") || !item["items"].is_array() || item["items"].empty() ||
        item["items"].size() > 32767) {
        error = "a 'DITL' resource needs a list \"items\" of at least one";
        return false;
    }
    // Three items are stored as 2. The list is known to hold at least one, so the value is not
    // negative.
    append_value(entry.data, int16_t(item["items"].size() - 1));
    for (const auto& ditem : item["items"]) {
        if (!ditem.is_object() || !ditem.contains("type") || !ditem["type"].is_number_integer() ||
            ditem["type"].get<int>() < 0 || ditem["type"].get<int>() > 127) {
            error = "a dialog item needs a \"type\" from 0 to 127";
            return false;
        }
        // The conditional yields a temporary copy, or null when "rect" is missing, and the
        // reference keeps it alive to the end of the loop body. Null is not an array, so the check
        // below covers a missing rectangle as well.
        const json& r = ditem.contains("rect") ? ditem["rect"] : json();
        if (!r.is_array() || r.size() != 4) {
            error = "a dialog item needs \"rect\": [top, left, bottom, right]";
            return false;
        }
        int16_t rect[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!r[i].is_number_integer() || r[i].get<int>() < -32768 || r[i].get<int>() > 32767) {
                error = "\"rect\" values must be 16-bit numbers";
                return false;
            }
            rect[i] = int16_t(r[i].get<int>());
        }
        uint8_t type = uint8_t(ditem["type"].get<int>());
        if (ditem.contains("disabled")) {
            if (!ditem["disabled"].is_boolean()) {
                error = "\"disabled\" must be true or false";
                return false;
            }
            // Types stop at 127 so that the top bit is free for this flag: a disabled item of type
            // 8 is stored as 0x88.
            if (ditem["disabled"].get<bool>()) type |= 0x80;
        }
        // An item with neither "text" nor "resource" is accepted and keeps this empty, giving a
        // data length of 0.
        std::vector<char> data;
        if (ditem.contains("text") && ditem.contains("resource")) {
            error = "a dialog item holds a \"text\" or a \"resource\", not both";
            return false;
        }
        if (ditem.contains("text")) {
            res_text text;
            if (!text_of(ditem["text"], text, error)) return false;
            data.assign(text.text.begin(), text.text.end());
            // Moved only after its bytes have been copied to data.
            entry.texts.push_back(std::move(text));
        } else if (ditem.contains("resource")) {
            const json& id = ditem["resource"];
            if (!id.is_number_integer() || id.get<int>() < -32768 || id.get<int>() > 32767) {
                error = "\"resource\" must be a 16-bit id";
                return false;
            }
            append_value(data, int16_t(id.get<int>()));
        }
        append_value(entry.data, int32_t(0));
        for (int16_t v : rect) append_value(entry.data, v);
        entry.data.push_back(char(type));
        // One byte is enough, as text_of allows at most 255 bytes and a resource id takes 2.
        entry.data.push_back(char(uint8_t(data.size())));
        entry.data.insert(entry.data.end(), data.begin(), data.end());
        // The length byte does not count the padding, so a reader has to round it up. The fields
        // before the data take 14 bytes, so a text of 3 bytes makes an item of 14 + 3 + 1 = 18 and
        // the next one again starts at an even distance from the first.
        if (data.size() % 2) entry.data.push_back(0);
    }
    return true;
}


// The rectangle of a dialog or alert: "rect": [top, left, bottom, right].
bool template_rect(const json& item, int16_t rect[4], std::string& error)
{
    // A missing "rect" becomes null and fails the array test. On failure rect may be partly filled
    // or not at all, so callers must return without using it.
    const json& r = item.contains("rect") ? item["rect"] : json();
    if (!r.is_array() || r.size() != 4) {
        error = "a dialog or alert needs \"rect\": [top, left, bottom, right]";
        return false;
    }
    for (size_t i = 0; i < 4; ++i) {
        if (!r[i].is_number_integer() || r[i].get<int>() < -32768 || r[i].get<int>() > 32767) {
            error = "\"rect\" values must be 16-bit numbers";
            return false;
        }
        rect[i] = int16_t(r[i].get<int>());
    }
    return true;
}

// Reads an optional 16-bit field. A missing key gives the fallback and counts as success, while a
// key whose value is, say, a text is an error and does not fall back.
bool template_short(const json& item, const char* key, int16_t fallback, int16_t& out, std::string& error)
{
    if (!item.contains(key)) {
        out = fallback;
        return true;
    }
    const json& v = item[key];
    if (!v.is_number_integer() || v.get<int>() < -32768 || v.get<int>() > 32767) {
        error = std::string("\"") + key + "\" must be a 16-bit number";
        return false;
    }
    out = int16_t(v.get<int>());
    return true;
}

// 'DLOG': a dialog template. Its rectangle, the window definition (int16), visible and
// close box (a byte each), a reference value (int32), the item list's id (int16) and
// the title (a length byte and the text). JSON: "rect", "definition" (default 5),
// "items" (the 'DITL' id, default the dialog's own id), "title".
bool convert_dialog(const json& item, res_entry& entry, std::string& error)
{
    int16_t rect[4], definition, items;
    if (!template_rect(item, rect, error)) return false;
    if (!template_short(item, "definition", 5, definition, error)) return false;
    // parse_document has already checked that "id" is an integer within 16 bits, so the cast keeps
    // its value. A dialog 130 without "items" uses the item list 130.
    if (!template_short(item, "items", int16_t(item.value("id", 0)), items, error)) return false;
    res_text title;
    if (item.contains("title") && !text_of(item["title"], title, error)) return false;
    if (title.text.size() > 255) {
        error = "a dialog title holds at most 255 bytes";
        return false;
    }
    for (int16_t v : rect) append_value(entry.data, v);
    append_value(entry.data, definition);
    entry.data.push_back(char(0));  // not visible: the program shows it
    entry.data.push_back(char(0));  // no close box
    append_value(entry.data, int32_t(0));
    append_value(entry.data, items);
    // A dialog without a title still gets this byte, as 0, so the block has the same fields either
    // way.
    entry.data.push_back(char(uint8_t(title.text.size())));
    entry.data.insert(entry.data.end(), title.text.begin(), title.text.end());
    // An empty title is left out of the texts to check. The move has to come after the copy into
    // the block.
    if (!title.text.empty()) entry.texts.push_back(std::move(title));
    return true;
}

// 'ALRT': an alert template. Its rectangle, the item list's id (int16) and the stages
// word (int16). JSON: "rect", "items" (default the alert's own id), "stages".
bool convert_alert(const json& item, res_entry& entry, std::string& error)
{
    int16_t rect[4], items, stages;
    if (!template_rect(item, rect, error)) return false;
    if (!template_short(item, "items", int16_t(item.value("id", 0)), items, error)) return false;
    if (!template_short(item, "stages", int16_t(0x5555), stages, error)) return false;
    // The block has a fixed size of 12 bytes: 8 for the rectangle, 2 for the item list's id and 2
    // for the stages.
    for (int16_t v : rect) append_value(entry.data, v);
    append_value(entry.data, items);
    append_value(entry.data, stages);
    return true;
}

// 'MENU': a menu. Machine order: the id, width, height, definition id and a filler
// (int16 each), the enable flags (int32: bit 0 the menu, bit n item n), the title, then
// per item its text, icon, key character, mark and style bytes; a zero byte ends it.
// JSON: "title", "items": each a text ("-" a separator) or {"text", "key", "mark"}, or
// {"text", "submenu": n} for an item that opens menu n (key 0x1B, the mark its number).
bool convert_menu(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("title") || !item.contains("items") || !item["items"].is_array()) {
        error = "a 'MENU' resource needs \"title\" and a list \"items\"";
        return false;
    }
    res_text title;
    if (!text_of(item["title"], title, error)) return false;
    const json& items = item["items"];
    if (items.size() > 255) {
        error = "a menu holds at most 255 items";
        return false;
    }
    append_value(entry.data, int16_t(item.value("id", 0)));
    for (int i = 0; i < 4; ++i) append_value(entry.data, int16_t(0));
    uint32_t flags = 1;
    // Three items give 1 | 2 | 4 | 8 = 15. The word has bits for the first 31 items, and stopping
    // there also keeps the shift below 32, where it would be undefined. Later items have no bit of
    // their own.
    for (size_t i = 0; i < items.size() && i < 31; ++i) flags |= uint32_t(1) << (i + 1);
    append_value(entry.data, int32_t(flags));
    append_pascal(entry.data, title.text);
    entry.texts.push_back(std::move(title));
    for (const auto& value : items) {
        res_text text;
        uint8_t key = 0, mark = 0;
        // An item that is a plain string passes by these three tests and keeps key and mark at 0.
        if (value.is_object() && value.contains("key")) {
            if (!value["key"].is_string() || value["key"].get<std::string>().size() != 1) {
                error = "an item's \"key\" must be one character";
                return false;
            }
            key = uint8_t(value["key"].get<std::string>()[0]);
        }
        if (value.is_object() && value.contains("mark")) {
            if (!value["mark"].is_number_integer() || value["mark"].get<int>() < 0 || value["mark"].get<int>() > 255) {
                error = "an item's \"mark\" must be a number from 0 to 255";
                return false;
            }
            mark = uint8_t(value["mark"].get<int>());
        }
        if (value.is_object() && value.contains("submenu")) {
            // A submenu takes over the key and mark bytes, so an item may not give those as well.
            // With "submenu": 5 the item is stored with key 0x1B and mark 5.
            if (!value["submenu"].is_number_integer() || value["submenu"].get<int>() < 1 ||
                value["submenu"].get<int>() > 255 || value.contains("key") || value.contains("mark")) {
                error = "an item's \"submenu\" is a menu number from 1 to 255, without \"key\" or \"mark\"";
                return false;
            }
            key = 0x1B;
            mark = uint8_t(value["submenu"].get<int>());
        }
        if (!text_of(value, text, error)) return false;
        // An empty text would start the item with a length byte of 0, which a reader would take
        // for the byte that ends the menu.
        if (text.text.empty()) {
            error = "a menu item needs a text";
            return false;
        }
        append_pascal(entry.data, text.text);
        entry.data.push_back(0);  // icon
        entry.data.push_back(char(key));
        entry.data.push_back(char(mark));
        entry.data.push_back(0);  // style
        entry.texts.push_back(std::move(text));
    }
    entry.data.push_back(0);
    return true;
}

// 'xmnu': a menu's extended items. Machine order: a version and a count (int16), then
// per item either type 0 (2 bytes: nothing extended) or type 1 (30 bytes: the type,
// a command id (int32), the modifier byte at offset 6 (1 Shift, 2 Option, 4 Control,
// 8 no Command) and zeros). JSON: "entries", each null or {"modifiers": [names]}.
bool convert_extended_menu(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("entries") || !item["entries"].is_array() || item["entries"].size() > 255) {
        error = "an 'xmnu' resource needs a list \"entries\" of at most 255";
        return false;
    }
    const json& entries = item["entries"];
    append_value(entry.data, int16_t(0));
    append_value(entry.data, int16_t(entries.size()));
    // An entry holds no item number, so its position is all that ties it to a menu item. A null
    // keeps the place of an item that has nothing extended.
    for (const auto& value : entries) {
        if (value.is_null()) {
            append_value(entry.data, int16_t(0));
            continue;
        }
        if (!value.is_object() || !value.contains("modifiers") || !value["modifiers"].is_array()) {
            error = "an 'xmnu' entry is null or has a list \"modifiers\"";
            return false;
        }
        uint8_t modifiers = 0;
        // The names combine as bits: shift and control give 1 | 4 = 5. A repeated name changes
        // nothing, and an empty list gives a type 1 entry with the byte at 0. A value that is not
        // a text turns into an empty string and is refused like an unknown name.
        for (const auto& name : value["modifiers"]) {
            const std::string text = name.is_string() ? name.get<std::string>() : std::string();
            if (text == "shift") modifiers |= 1;
            else if (text == "option") modifiers |= 2;
            else if (text == "control") modifiers |= 4;
            else if (text == "no-command") modifiers |= 8;
            else {
                error = "an 'xmnu' modifier is one of shift, option, control, no-command";
                return false;
            }
        }
        // Kept as an offset and not a pointer, because the resize may move the buffer. The resize
        // also zeroes the 30 bytes, so only the type and the modifier byte are written and the
        // command id stays 0.
        const size_t start = entry.data.size();
        const int16_t type = 1;
        entry.data.resize(start + 30, 0);
        std::memcpy(entry.data.data() + start, &type, sizeof type);
        entry.data[start + 6] = char(modifiers);
    }
    return true;
}

// One row of the table that parse_document searches. A converter appends to the entry's data and
// texts, or returns false with a message; the message needs no type or id, as parse_document puts
// those in front.
struct type_converter {
    const char* type;
    bool (*convert)(const json& item, res_entry& entry, std::string& error);
    bool needs_entries = false;  // an empty list of the type is refused, as for raw-only types
};

// The names must be exactly four characters long, since code_of reads four. Rows without a third
// value accept an empty list.
const type_converter kConverters[] = {
    {"STR ", convert_string},
    {"STR#", convert_string_list},
    {"pltt", convert_palette, true},
    {"PAT#", convert_pattern_list, true},
    {"CURS", convert_cursor, true},
    {"SICN", convert_small_icons, true},
    {"cicn", convert_color_icon, true},
    {"PICT", convert_picture, true},
    {"DITL", convert_dialog_items, true},
    {"DLOG", convert_dialog, true},
    {"ALRT", convert_alert, true},
    {"MENU", convert_menu, true},
    {"xmnu", convert_extended_menu, true},
};

// The id is made unsigned first, so that a negative one does not fill the type's bits with ones:
// 'STR ' with id -1 gives 0x53545220FFFF. Type and id take separate bits, so two different pairs
// cannot share a key.
uint64_t key_of(uint32_t type, int16_t id)
{
    return (uint64_t(type) << 16) | uint16_t(id);
}

struct open_file {
    int16_t reference;
    bool program = false;   // one of the program's own files
    std::string path;
    json document;  // the file as read, kept so that a write-back keeps what it holds
    std::vector<res_entry> entries;
    // Holds positions in entries, not pointers, and is out of date as soon as entries changes;
    // index_entries must run after each change.
    std::unordered_map<uint64_t, size_t> index;  // (type, id) to entry
};

std::vector<open_file> g_files;  // in the order they were opened
// Either the reference of a file in g_files or -1 when the list is empty. Opening, closing and
// res_reset keep it so.
int16_t g_current = -1;
// The next reference to try, not a promise: res_file_open picks another when this one is still in
// use.
int16_t g_next_reference = 2;

// Gives the position in g_files, or -1. Closing a file moves the later ones down, so a position
// should not be kept across calls.
int find_file(int16_t reference)
{
    for (size_t i = 0; i < g_files.size(); ++i)
        if (g_files[i].reference == reference) return int(i);
    return -1;
}

// Rebuilds the whole index, because erasing one entry shifts the positions of those after it.
// emplace would keep the first of two equal keys, but parse_document and res_add refuse duplicates
// before they get here.
void index_entries(open_file& file)
{
    file.index.clear();
    for (size_t i = 0; i < file.entries.size(); ++i)
        file.index.emplace(key_of(file.entries[i].type, file.entries[i].id), i);
}

// Inverse of code_of: 0x53545220 gives "STR ", the key under which the document lists that type.
std::string type_text(uint32_t type)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[size_t(i)] = char(uint8_t(type >> (24 - 8 * i)));
    return text;
}

// Appends to entries without clearing it, and the test for duplicates covers what was there
// before. When an item fails, those converted earlier remain in the list, so a caller should use
// it only on success.
bool parse_document(const json& document, std::vector<res_entry>& entries, std::string& error)
{
    if (document.is_discarded() || !document.is_object()) {
        error = "not a JSON object";
        return false;
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        if (!key.empty() && key[0] == '_') continue;  // comments
        const type_converter* converter = nullptr;
        for (const auto& candidate : kConverters)
            if (key == candidate.type) converter = &candidate;
        // A type without a converter is known only by raw entries.
        bool raw_only = !converter;
        bool needs_entries = raw_only || converter->needs_entries;
        // code_of reads four characters of the key further down, so a key of another length has to
        // stop here. A key that matched a converter has four already.
        if (raw_only && key.size() != 4) {
            error = "unknown resource type '" + key + "'";
            return false;
        }
        if (needs_entries && (!it.value().is_array() || it.value().empty())) {
            error = raw_only ? "unknown resource type '" + key + "'"
                             : "resources of type '" + key + "' must be a list of at least one";
            return false;
        }
        if (!it.value().is_array()) {
            error = "resources of type '" + key + "' must be a list";
            return false;
        }
        for (const auto& item : it.value()) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) {
                error = "a resource of type '" + key + "' has no integer \"id\"";
                return false;
            }
            // Read as a long long so that the range test sees 40000 itself and not a value already
            // cut to 16 bits.
            long long id = item["id"].get<long long>();
            if (id < -32768 || id > 32767) {
                error = "id " + std::to_string(id) + " is outside 16 bits";
                return false;
            }
            // "hex" comes before the type's converter, so one list can mix raw and readable items,
            // as it does after res_add has added to a type that has a converter.
            bool raw = item.contains("hex");
            if (raw_only && !raw) {
                error = "unknown resource type '" + key + "'";
                return false;
            }
            res_entry entry;
            entry.type = code_of(key.c_str());
            entry.id = int16_t(id);
            if (item.contains("name") && item["name"].is_string()) entry.name = item["name"];
            std::string item_error;
            // converter is null only for a raw-only type, and an item of such a type without "hex"
            // was refused above, so the second branch has a converter to call.
            bool converted = raw ? convert_raw(item, entry, item_error)
                                 : converter->convert(item, entry, item_error);
            if (!converted) {
                error = "'" + key + "' " + std::to_string(id) + ": " + item_error;
                return false;
            }
            // Each pair of type and id must be unique, because the index has room for just one
            // position per pair.
            for (const auto& existing : entries) {
                if (existing.type == entry.type && existing.id == entry.id) {
                    error = "'" + key + "' " + std::to_string(id) + " is defined twice";
                    return false;
                }
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

} // namespace

bool res_parse(const std::string& json_text, std::vector<res_entry>& entries, std::string& error)
{
    // With exceptions turned off, broken JSON gives a discarded value, which parse_document
    // reports as not being a JSON object.
    return parse_document(json::parse(json_text, nullptr, false), entries, error);
}

int16_t res_file_open(const std::string& path, int16_t* error_code, std::string* message)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error_code) *error_code = RES_FILE_NOT_FOUND;
        if (message) *message = "cannot open " + path;
        return -1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    open_file file;
    std::string error;
    file.document = json::parse(buffer.str(), nullptr, false);
    // No global has changed up to here, so a file that cannot be read or parsed leaves the open
    // files and the current one as they were.
    if (!parse_document(file.document, file.entries, error)) {
        if (error_code) *error_code = RES_MAP_READ_ERROR;
        if (message) *message = path + ": " + error;
        return -1;
    }
    index_entries(file);
    // References go up and wrap around to the lowest free one, so that a long run
    // that opens and closes many files never runs out of them.
    if (g_next_reference <= 1 || find_file(g_next_reference) >= 0) {
        // The search starts at 2, the lowest reference given out. With 2, 3 and 5 open it stops at
        // 4.
        int16_t free_reference = 2;
        while (find_file(free_reference) >= 0) ++free_reference;
        g_next_reference = free_reference;
    }
    file.reference = g_next_reference;
    // After 32767 the next one tried is 2, since adding one would leave the range of int16_t.
    g_next_reference = g_next_reference == INT16_MAX ? int16_t(2) : int16_t(g_next_reference + 1);
    file.path = path;
    g_files.push_back(std::move(file));
    g_current = g_files.back().reference;
    // message is not touched on success, so a caller should go by the returned reference and not
    // by the text.
    if (error_code) *error_code = RES_OK;
    return g_current;
}

void res_file_close(int16_t reference)
{
    int index = find_file(reference);
    if (index < 0) return;
    g_files.erase(g_files.begin() + index);
    // Closing a file that is not current leaves the choice of the current file alone.
    if (g_current == reference) g_current = index > 0 ? g_files[size_t(index) - 1].reference : -1;
    // Needed when the current file was the first one opened, as nothing lies before it; the newest
    // file then takes over. With 2, 3 and 4 open and 2 current, closing 2 makes 4 current.
    if (g_current == -1 && !g_files.empty()) g_current = g_files.back().reference;
}

int16_t res_current_get()
{
    return g_current;
}

void res_current_set(int16_t reference)
{
    if (find_file(reference) >= 0) g_current = reference;
}

// Files opened after the current one are not searched. With no file open, find_file gives -1 and
// the loop does not run. The result points into the file's own entries, so it must not be used
// after that file is closed.
const res_entry* res_find(uint32_t type, int16_t id)
{
    for (int index = find_file(g_current); index >= 0; --index) {
        const open_file& file = g_files[size_t(index)];
        auto found = file.index.find(key_of(type, id));
        if (found != file.index.end()) return &file.entries[found->second];
    }
    return nullptr;
}

// Follows the same path as res_find, so both settle on the same file as long as the current file
// stays the same.
int16_t res_file_of(uint32_t type, int16_t id)
{
    for (int index = find_file(g_current); index >= 0; --index) {
        const open_file& file = g_files[size_t(index)];
        if (file.index.count(key_of(type, id))) return file.reference;
    }
    return -1;
}

void res_file_mark_program(int16_t reference)
{
    int index = find_file(reference);
    // The mark lasts for as long as the file is open, and an unknown reference is ignored.
    if (index >= 0) g_files[size_t(index)].program = true;
}

const res_entry* res_find_program(uint32_t type, int16_t id)
{
    // Goes from the newest file to the oldest, so when two program files hold the same type and id
    // the later one wins. The test compares before it decrements, so the unsigned index runs down
    // to 0 in the body without wrapping.
    for (size_t index = g_files.size(); index-- > 0;) {
        const open_file& file = g_files[index];
        if (!file.program) continue;
        auto found = file.index.find(key_of(type, id));
        if (found != file.index.end()) return &file.entries[found->second];
    }
    return nullptr;
}

// Walks each conversion in printf's order: flags, width, precision, length, then the conversion
// character. A '*' takes an argument of its own and adds an "int" ahead of the conversion's kind,
// so "%-*.*f" gives int, int, double. On failure kinds holds what was found up to that point.
bool res_format_kinds(const std::string& format, std::vector<std::string>& kinds, std::string& why)
{
    kinds.clear();
    // strchr also matches the zero that ends the set, so a zero byte in the format has to be ruled
    // out first. The size test lets the callers ask about a position past the end.
    auto in = [&](size_t i, const char* set) {
        return i < format.size() && format[i] != 0 && std::strchr(set, format[i]) != nullptr;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        // "%%" takes no argument. The loop's own increment steps over the second sign.
        if (in(i, "%")) continue;
        while (in(i, "-+ #0")) ++i;
        if (in(i, "*")) {
            kinds.push_back("int");
            ++i;
        }
        while (in(i, "0123456789")) ++i;
        if (in(i, ".")) {
            ++i;
            if (in(i, "*")) {
                kinds.push_back("int");
                ++i;
            }
            while (in(i, "0123456789")) ++i;
        }
        std::string length;
        while (in(i, "hlLqjzt")) length += format[i++];
        // Reached by a format that ends inside a conversion, such as "50%" or "%-5".
        if (i >= format.size()) {
            why = "a conversion is cut off";
            return false;
        }
        const char conversion = format[i];
        if (conversion != 0 && std::strchr("diuxXoc", conversion)) {
            // "h" and "hh" count as int because short and char are promoted when passed as
            // variable arguments. A plain 'c' is in this group since it takes an int too. Here
            // "ll" and the other lengths are refused.
            if (length == "l") kinds.push_back("long");
            else if (length.empty() || length == "h" || length == "hh") kinds.push_back("int");
            else {
                why = "length modifier '" + length + "' is not used by the program";
                return false;
            }
        } else if (conversion != 0 && std::strchr("fFeEgG", conversion)) {
            kinds.push_back("double");
        } else if (conversion == 's') {
            kinds.push_back("string");
        } else {
            why = std::string("conversion '%") + conversion + "' is not allowed";
            return false;
        }
    }
    return true;
}

std::string res_file_path(int16_t reference)
{
    int index = find_file(reference);
    return index < 0 ? std::string() : g_files[size_t(index)].path;
}

int16_t res_add(int16_t reference, uint32_t type, int16_t id, const std::string& name,
                const char* data, size_t size)
{
    int index = find_file(reference);
    if (index < 0) return RES_FILE_NOT_FOUND;
    open_file& file = g_files[size_t(index)];
    // The refusals come before the first change, so a failed call leaves the document and the
    // entries as they were. Null data is accepted only with a size of 0.
    if (file.index.count(key_of(type, id))) return RES_ADD_FAILED;
    if (!data && size > 0) return RES_ADD_FAILED;

    json item = json::object();
    item["id"] = id;
    if (!name.empty()) item["name"] = name;
    // Written as raw bytes even for a type that has a converter, as the block cannot be turned
    // back into the readable form here.
    item["hex"] = hex_of(data, size);
    std::string key = type_text(type);
    // A type that is new to the file gets its list here.
    if (!file.document.contains(key) || !file.document[key].is_array()) file.document[key] = json::array();
    file.document[key].push_back(std::move(item));

    // The entry is built straight from the bytes, without parsing the new item again. Its texts
    // stay empty, so the entry carries no declared argument kinds.
    res_entry entry;
    entry.type = type;
    entry.id = id;
    entry.name = name;
    if (size > 0) entry.data.assign(data, data + size);
    file.entries.push_back(std::move(entry));
    index_entries(file);
    return RES_OK;
}

int16_t res_remove(int16_t reference, uint32_t type, int16_t id)
{
    int index = find_file(reference);
    if (index < 0) return RES_FILE_NOT_FOUND;
    open_file& file = g_files[size_t(index)];
    auto found = file.index.find(key_of(type, id));
    if (found == file.index.end()) return RES_NOT_FOUND;
    // The position is read from the index before it is rebuilt; found is not valid after
    // index_entries has cleared the map.
    file.entries.erase(file.entries.begin() + ptrdiff_t(found->second));
    index_entries(file);

    std::string key = type_text(type);
    if (file.document.contains(key) && file.document[key].is_array()) {
        json& items = file.document[key];
        // The document must lose the item as well, or the next write would bring the resource
        // back. One match is enough, since a type and id occur once in a file.
        for (size_t i = 0; i < items.size(); ++i) {
            const json& item = items[i];
            if (item.is_object() && item.contains("id") && item["id"].is_number_integer() &&
                item["id"].get<long long>() == id) {
                items.erase(i);
                break;
            }
        }
        // A list left empty goes too: a type known only by raw entries needs one.
        if (items.empty()) file.document.erase(key);
    }
    return RES_OK;
}

int16_t res_file_write(int16_t reference, std::string* message)
{
    int index = find_file(reference);
    if (index < 0) {
        if (message) *message = "the resource file is not open";
        return RES_FILE_NOT_FOUND;
    }
    // The text comes from the document alone. Items that were not changed keep their readable
    // form, and the keys that start with '_' are kept too, but the JSON library sorts the keys and
    // the spacing is made anew.
    const open_file& file = g_files[size_t(index)];
    // Names may come from anywhere; bytes that are not UTF-8 are replaced, not refused.
    std::string text = file.document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    // Takes the error number as an argument because close and unlink may overwrite errno. It does
    // not close the descriptor, so a caller that still has it open closes it first. An empty name
    // means there is no new copy to remove.
    auto fail = [&](const char* step, int error, const std::string& temporary) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        if (message) *message = file.path + ": " + step + ": " + std::strerror(error);
        if (error == ENOSPC || error == EDQUOT) return int16_t(RES_DISK_FULL);
        if (error == EACCES || error == EPERM || error == EROFS) return int16_t(RES_PERMISSION);
        return int16_t(RES_IO_ERROR);
    };

    struct stat old_status {};
    // When no file is at the path any more there is no mode to copy, and the new file keeps the
    // one mkstemp gave it.
    bool had_old = ::stat(file.path.c_str(), &old_status) == 0;
    std::string temporary = file.path + ".XXXXXX";
    // mkstemp replaces the six X in place, so temporary then holds the real name. The copy is made
    // in the same directory because rename cannot move a file to another file system.
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return fail("creating the new copy", errno, std::string());
    size_t written = 0;
    // write may take fewer bytes than it was given, so the loop continues from what has been
    // written. EINTR means that a signal came before a byte was written, and the same call is
    // simply repeated.
    while (written < text.size()) {
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(descriptor);
            return fail("writing", error, temporary);
        }
        written += size_t(count);
    }
    // mkstemp creates a file that only its owner can read and write, so the old mode is set while
    // the copy still has its temporary name. The mask 07777 drops the bits that tell the kind of
    // file.
    if (had_old) ::fchmod(descriptor, old_status.st_mode & 07777);
    // The flush has to come before the rename; otherwise the old file could be replaced by a copy
    // whose contents have not reached the disk.
    if (::fsync(descriptor) != 0) {
        int error = errno;
        ::close(descriptor);
        return fail("flushing", error, temporary);
    }
    // On failure the descriptor is not closed again, as its number may already belong to another
    // file.
    if (::close(descriptor) != 0) return fail("closing", errno, temporary);
    if (::rename(temporary.c_str(), file.path.c_str()) != 0)
        return fail("replacing the old file", errno, temporary);
    return RES_OK;
}

void res_reset()
{
    // g_next_reference is left as it is, so files opened afterwards go on with higher references
    // and do not at once reuse those of the closed ones.
    g_files.clear();
    g_current = -1;
}

} // namespace pl
