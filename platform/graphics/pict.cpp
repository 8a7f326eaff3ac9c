// The QuickDraw picture decoder: one walk over the opcodes, run first to check the whole
// picture and then again to draw it, so that a damaged picture draws nothing. Every read
// is checked against what is left of the data; pixel rows are decoded one at a time into
// buffers whose size the format bounds, never the picture's own counts.
#include "pl_pict.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QImage>

#include "pl_graphics.h"

namespace pl {

namespace {

struct Damaged {
    std::string why;
};

[[noreturn]] void damaged(std::string why) { throw Damaged{std::move(why)}; }

// Masks with more rectangles than this are refused: real ones have a few per row, and a
// hostile one could otherwise ask for billions.
constexpr size_t kRegionRectsMax = 16384;
constexpr uint16_t kRegionEnd = 0x7FFF;
// Row bytes have two flag bits above them; QuickDraw keeps rows below 0x4000 bytes.
constexpr int kRowBytesMax = 0x3FFF;
constexpr int kPictV1 = 1, kPictV2 = 2;
// Text beyond this size draws at it: larger glyphs only cost their rendering.
constexpr int16_t kTextSizeMax = 512;
constexpr int64_t kArcSideMax = 16383;
// What the drawing of one picture may cost, in rows of shapes built (and their like for
// lines, text and regions): dozens of shapes the height of a screen, and a bound on the
// time a hostile picture can take (a fraction of a second).
constexpr int64_t kDrawCostMax = int64_t(1) << 16;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    size_t left() const { return size - pos; }
    void need(size_t n, const char* what) const
    {
        if (n > left()) damaged(std::string(what) + " runs past the end of the picture");
    }
    uint8_t u8(const char* what)
    {
        need(1, what);
        return data[pos++];
    }
    uint16_t u16(const char* what)
    {
        need(2, what);
        const uint16_t v = uint16_t(data[pos] << 8 | data[pos + 1]);
        pos += 2;
        return v;
    }
    int16_t s16(const char* what) { return int16_t(u16(what)); }
    uint32_t u32(const char* what)
    {
        const uint32_t hi = u16(what);
        return hi << 16 | u16(what);
    }
    const uint8_t* take(size_t n, const char* what)
    {
        need(n, what);
        const uint8_t* p = data + pos;
        pos += n;
        return p;
    }
    void skip(size_t n, const char* what) { take(n, what); }
    Point point(const char* what)
    {
        Point p;
        p.v = s16(what);
        p.h = s16(what);
        return p;
    }
    Rect rect(const char* what)
    {
        Rect r;
        r.top = s16(what);
        r.left = s16(what);
        r.bottom = s16(what);
        r.right = s16(what);
        return r;
    }
};

int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Picture coordinates (after the picture's own origin moves) onto the port's.
struct Mapping {
    Rect frame, dst;
    int16_t origin_h = 0, origin_v = 0;

    int64_t fw() const { return int64_t(frame.right) - frame.left; }
    int64_t fh() const { return int64_t(frame.bottom) - frame.top; }
    int64_t dw() const { return int64_t(dst.right) - dst.left; }
    int64_t dh() const { return int64_t(dst.bottom) - dst.top; }
    int16_t h(int64_t x) const { return clamp16(dst.left + floor_div((x - origin_h - frame.left) * dw(), fw())); }
    int16_t v(int64_t y) const { return clamp16(dst.top + floor_div((y - origin_v - frame.top) * dh(), fh())); }
    Point point(Point p) const { return Point{v(p.v), h(p.h)}; }
    Rect rect(const Rect& r) const { return Rect{v(r.top), h(r.left), v(r.bottom), h(r.right)}; }
    int16_t width(int64_t w) const { return w <= 0 ? 0 : clamp16(std::max<int64_t>(1, w * dw() / fw())); }
    int16_t height(int64_t w) const { return w <= 0 ? 0 : clamp16(std::max<int64_t>(1, w * dh() / fh())); }
    Region region(const Region& r) const
    {
        Region out;
        for (const Rect& rect : r.rects) {
            const Rect m = this->rect(rect);
            if (!rect_empty(m)) out.rects.push_back(m);
        }
        return out;
    }
};

// A region: its size word (itself included), its bounds, and for a region that is no
// rectangle the rows where its outline changes, each a line number, the columns where
// inside and outside swap from the row above, and an end mark; a last end mark closes it.
Region read_region(Reader& in)
{
    const uint16_t size = in.u16("a region");
    if (size < 10) damaged("a region is shorter than its header");
    const Rect bounds = in.rect("a region");
    if (size == 10) return rect_empty(bounds) ? Region{} : region_from_rect(bounds);
    if (size % 2 != 0) damaged("a region has an odd length");
    Reader body{in.take(size - 10u, "a region"), size - 10u};
    Region out;
    std::vector<int16_t> inside;   // the columns where a row swaps, kept sorted
    std::vector<int16_t> row;
    int32_t band_top = INT32_MIN;
    for (;;) {
        const uint16_t word = body.u16("a region's rows");
        if (word == kRegionEnd) break;
        const int16_t y = int16_t(word);
        if (y <= band_top) damaged("a region's rows are out of order");
        if (band_top != INT32_MIN) {
            for (size_t i = 0; i + 1 < inside.size(); i += 2) {
                if (out.rects.size() >= kRegionRectsMax) damaged("a region is too complex");
                out.rects.push_back(Rect{int16_t(band_top), inside[i], y, inside[i + 1]});
            }
        }
        band_top = y;
        row.clear();
        for (;;) {
            const uint16_t x = body.u16("a region's row");
            if (x == kRegionEnd) break;
            if (!row.empty() && int16_t(x) <= row.back()) damaged("a region's columns are out of order");
            row.push_back(int16_t(x));
        }
        if (row.size() % 2 != 0) damaged("a region's row swaps an odd number of columns");
        std::vector<int16_t> next;
        std::set_symmetric_difference(inside.begin(), inside.end(), row.begin(), row.end(), std::back_inserter(next));
        inside.swap(next);
    }
    if (!inside.empty()) damaged("a region does not close");
    return out;
}

std::vector<Point> read_polygon(Reader& in)
{
    const uint16_t size = in.u16("a polygon");
    if (size < 10 || (size - 10) % 4 != 0) damaged("a polygon's length does not fit its points");
    in.rect("a polygon");
    std::vector<Point> points((size - 10u) / 4u);
    for (Point& p : points) p = in.point("a polygon");
    return points;
}

Rgb16 rgb(Reader& in, const char* what)
{
    Rgb16 c;
    c.red = in.u16(what);
    c.green = in.u16(what);
    c.blue = in.u16(what);
    return c;
}

// The eight colours of the old one-word colour numbers; anything else is black.
Rgb16 old_color(uint32_t number)
{
    switch (number) {
    case 30: return Rgb16{65535, 65535, 65535};
    case 69: return Rgb16{65535, 65535, 0};
    case 137: return Rgb16{65535, 0, 65535};
    case 205: return Rgb16{65535, 0, 0};
    case 273: return Rgb16{0, 65535, 65535};
    case 341: return Rgb16{0, 65535, 0};
    case 409: return Rgb16{0, 0, 65535};
    default: return Rgb16{};
    }
}

Pattern read_pattern(Reader& in)
{
    Pattern p;
    std::memcpy(p.rows, in.take(8, "a pattern"), 8);
    return p;
}

// ---------------------------------------------------------------------------------
// Pixel rows

// Unpacks one row of byte runs: a count n below 128 is n + 1 bytes as they are, above
// it 257 - n copies of the next byte (128 is nothing). With `word_runs` the copies and
// the literal counts are of 2-byte words.
void unpack_row(const uint8_t* packed, size_t packed_size, uint8_t* out, size_t out_size, bool word_runs)
{
    const size_t unit = word_runs ? 2 : 1;
    size_t in = 0, at = 0;
    while (in < packed_size) {
        const uint8_t n = packed[in++];
        if (n == 128) continue;
        const size_t count = (n < 128 ? n + 1u : 257u - n) * unit;
        if (count > out_size - at) damaged("a packed row runs past the row's length");
        if (n < 128) {
            if (count > packed_size - in) damaged("a packed row's literal runs past its data");
            std::memcpy(out + at, packed + in, count);
            in += count;
        } else {
            if (unit > packed_size - in) damaged("a packed row's run has no value");
            for (size_t i = 0; i < count; i += unit) std::memcpy(out + at + i, packed + in, unit);
            in += unit;
        }
        at += count;
    }
    if (at != out_size) damaged("a packed row is shorter than the row");
}

uint32_t opaque(uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

enum class Storage {
    plain,        // rows of row bytes as they are
    packed,       // byte runs
    packed_words, // 16-bit pixels in word runs
    rgb,          // 32-bit pixels as 3 bytes, no runs
    planes,       // 32-bit pixels as one packed plane per component
};

struct Bits {
    bool pixmap = false, direct = false;
    Rect bounds;
    int row_bytes = 0, pixel_size = 1, components = 3;
    Storage storage = Storage::plain;
    std::array<uint32_t, 256> palette{};
    int width() const { return bounds.right - bounds.left; }
    int height() const { return bounds.bottom - bounds.top; }
    size_t row_length() const
    {
        switch (storage) {
        case Storage::rgb: return size_t(width()) * 3;
        case Storage::planes: return size_t(width()) * size_t(components);
        default: return size_t(row_bytes);
        }
    }
};

// The colour table of an indexed pixel map: each entry its value and colour, or with
// the device flag its place. Values the pixel size cannot reach are passed over.
void read_color_table(Reader& in, Bits& bits)
{
    in.u32("a colour table");
    const uint16_t flags = in.u16("a colour table");
    const int16_t last = in.s16("a colour table");   // the count less one
    if (last < -1) damaged("a colour table has a negative count");
    const size_t count = size_t(last + 1);
    in.need(count * 8, "a colour table");
    const size_t reach = size_t(1) << bits.pixel_size;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t value = in.u16("a colour table");
        const Rgb16 c = rgb(in, "a colour table");
        const size_t index = (flags & 0x8000) ? i : value;
        if (index < reach) bits.palette[index] = opaque(uint8_t(c.red >> 8), uint8_t(c.green >> 8), uint8_t(c.blue >> 8));
    }
}

// The head of a bit map or pixel map as pictures store it (no base address), the colour
// table of an indexed one, checked against the row length it claims.
Bits read_bits_head(Reader& in, bool direct, bool packed)
{
    Bits bits;
    bits.direct = direct;
    const uint16_t rb = in.u16("a pixel map");
    bits.pixmap = (rb & 0x8000) != 0;
    bits.row_bytes = rb & 0x7FFF;
    if (bits.row_bytes > kRowBytesMax) damaged("a pixel map's row bytes are beyond what rows may hold");
    bits.bounds = in.rect("a pixel map");
    if (bits.width() <= 0 || bits.height() <= 0) damaged("a pixel map's bounds are empty");
    int pack_type = 0;
    if (bits.pixmap) {
        in.u16("a pixel map");                       // version
        pack_type = in.u16("a pixel map");
        in.skip(12, "a pixel map");                  // pack size, resolutions
        const uint16_t pixel_type = in.u16("a pixel map");
        bits.pixel_size = in.u16("a pixel map");
        bits.components = in.u16("a pixel map");
        in.skip(14, "a pixel map");                  // component size, plane bytes, table, reserved
        if (direct) {
            if (bits.pixel_size != 16 && bits.pixel_size != 32)
                damaged("a direct pixel map has " + std::to_string(bits.pixel_size) + " bits a pixel");
            if (bits.pixel_size == 32 && bits.components != 3 && bits.components != 4)
                damaged("a direct pixel map has " + std::to_string(bits.components) + " components");
        } else {
            if (pixel_type != pixel_type_indexed ||
                (bits.pixel_size != 1 && bits.pixel_size != 2 && bits.pixel_size != 4 && bits.pixel_size != 8))
                damaged("an indexed pixel map has " + std::to_string(bits.pixel_size) + " bits a pixel");
            read_color_table(in, bits);
        }
    } else if (direct) {
        damaged("direct pixels without a pixel map");
    }
    if (int64_t(bits.width()) * bits.pixel_size > int64_t(bits.row_bytes) * 8)
        damaged("a pixel map's rows are wider than its row bytes");
    // Rows under 8 bytes are never packed; otherwise the pack type says how.
    if (!packed || bits.row_bytes < 8) bits.storage = Storage::plain;
    else if (bits.pixel_size == 16) bits.storage = pack_type == 1 ? Storage::plain : Storage::packed_words;
    else if (bits.pixel_size == 32) {
        if (pack_type == 1) bits.storage = Storage::plain;
        else if (pack_type == 2) bits.storage = Storage::rgb;
        else if (pack_type == 0 || pack_type == 4) bits.storage = Storage::planes;
        else damaged("a direct pixel map has pack type " + std::to_string(pack_type));
    } else bits.storage = Storage::packed;
    return bits;
}

// The next row's bytes, unpacked into `row` (of the row's length).
void read_row(Reader& in, const Bits& bits, std::vector<uint8_t>& row)
{
    const size_t length = bits.row_length();
    if (bits.storage == Storage::plain || bits.storage == Storage::rgb) {
        std::memcpy(row.data(), in.take(length, "a pixel row"), length);
        return;
    }
    const size_t packed = bits.row_bytes > 250 ? in.u16("a pixel row") : in.u8("a pixel row");
    unpack_row(in.take(packed, "a pixel row"), packed, row.data(), length, bits.storage == Storage::packed_words);
}

// A row's pixels as opaque ARGB words.
void row_colors(const Bits& bits, const std::vector<uint8_t>& row, std::vector<uint32_t>& out)
{
    const int w = bits.width();
    if (!bits.direct) {
        const int n = bits.pixel_size, mask = (1 << n) - 1;
        for (int x = 0; x < w; ++x) {
            const int bit = x * n;
            out[size_t(x)] = bits.palette[size_t((row[size_t(bit / 8)] >> (8 - n - bit % 8)) & mask)];
        }
        return;
    }
    if (bits.pixel_size == 16) {
        auto five = [](int v) { return uint8_t(v << 3 | v >> 2); };
        for (int x = 0; x < w; ++x) {
            const int word = row[size_t(x) * 2] << 8 | row[size_t(x) * 2 + 1];
            out[size_t(x)] = opaque(five(word >> 10 & 31), five(word >> 5 & 31), five(word & 31));
        }
        return;
    }
    for (int x = 0; x < w; ++x) {
        const size_t i = size_t(x);
        switch (bits.storage) {
        case Storage::rgb: out[i] = opaque(row[i * 3], row[i * 3 + 1], row[i * 3 + 2]); break;
        case Storage::planes: {
            // The alpha plane, when there is one, comes first and is not drawn.
            const size_t skip = bits.components == 4 ? size_t(w) : 0;
            out[i] = opaque(row[skip + i], row[skip + size_t(w) + i], row[skip + 2 * size_t(w) + i]);
            break;
        }
        default: out[i] = opaque(row[i * 4 + 1], row[i * 4 + 2], row[i * 4 + 3]); break;
        }
    }
}

// ---------------------------------------------------------------------------------
// The walk

enum Verb { verb_frame, verb_paint, verb_erase, verb_invert, verb_fill };

// A walk checks the picture's structure alone; measures, with the structure, what drawing
// it onto a rectangle of the current port would cost; or draws it.
enum class Pass { check, measure, draw };

struct Walk {
    Reader in{nullptr, 0};
    Mapping map;
    Pass pass = Pass::check;
    bool drawing = false;
    int64_t cost = 0;
    int16_t pen_w = 1, pen_h = 1;   // the pen size in the port, mapped
    int version = 0;
    Region port_clip;
    Pattern fill_pattern;
    Point pen, text_at;
    int16_t text_size = 0;
    Rect last_rect, last_oval, last_arc_rect;
    std::vector<Point> last_poly;
    Region last_region;

    // Whether a shape with these bounds (in the port) may reach the port's pixels, the
    // pen hanging below and to the right included. Shapes wholly outside are not built.
    bool meets_port(Rect r) const
    {
        const Rect reach = port_bounds(current_port());
        const int64_t right = int64_t(std::max(r.left, r.right)) + pen_w, bottom = int64_t(std::max(r.top, r.bottom)) + pen_h;
        return std::min(r.left, r.right) < reach.right && reach.left < right &&
               std::min(r.top, r.bottom) < reach.bottom && reach.top < bottom;
    }
    static Rect bounds_of(const std::vector<Point>& points)
    {
        Rect r{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN};
        for (const Point& p : points) {
            r.top = std::min(r.top, p.v);
            r.left = std::min(r.left, p.h);
            r.bottom = std::max(r.bottom, p.v);
            r.right = std::max(r.right, p.h);
        }
        return r;
    }

    static int64_t rows_of(const Rect& r) { return std::abs(int64_t(r.bottom) - r.top) + 1; }
    // Curved and slanted outlines cost more than their rows as they grow: the layer's
    // regions of them take time that grows with the square of their height.
    // The layer covers a line pen position by pen position, each over the pen's rows.
    int64_t line_cost(Point a, Point b) const
    {
        const int64_t length = std::max(std::abs(int64_t(b.v) - a.v), std::abs(int64_t(b.h) - a.h)) + 1;
        return length * std::max<int64_t>(1, pen_h);
    }
    static int64_t outline_cost(const Rect& r) { return rows_of(r) + rows_of(r) * rows_of(r) / 4096; }
    // The layer cuts an arc out of its oval's frame with a wedge that reaches twice the
    // longer side past the centre, whatever the height: the wedge's rows and the area it
    // sweeps cost far more than the frame itself, so a flat arc of a wide rectangle is as
    // dear as a round one.
    static int64_t arc_cost(const Rect& r, int16_t angle)
    {
        const int64_t side = std::max(rows_of(r), std::abs(int64_t(r.right) - r.left) + 1);
        const int64_t swept = std::min<int64_t>(360, std::abs(int64_t(angle)));
        return outline_cost(r) + 4 * side + side * side * swept / 65536;
    }

    // Whether a shape in the port is to be drawn: it meets the port, and when measuring
    // its cost is counted instead (the layer builds a shape whole before it clips it).
    bool wanted(const Rect& bounds, int64_t shape_cost)
    {
        if (pass == Pass::check || !meets_port(bounds)) return false;
        if (pass == Pass::measure) cost += shape_cost;
        return pass == Pass::draw;
    }

    void shape(Verb verb, void (*paint)(const void*), void (*frame)(const void*), const void* what)
    {
        if (verb == verb_frame) {
            frame(what);
            return;
        }
        if (verb == verb_paint) {
            paint(what);
            return;
        }
        // Erasing, inverting and filling paint the shape with a pattern and mode of their own.
        const Pattern was_pattern = pen_pattern();
        const int16_t was_mode = pen_mode();
        Pattern p;
        if (verb == verb_erase) std::memset(p.rows, 0, sizeof p.rows);
        if (verb == verb_fill) p = fill_pattern;
        pen_pattern_set(p);
        pen_mode_set(verb == verb_invert ? int16_t(mode_pat_xor) : int16_t(mode_pat_copy));
        paint(what);
        pen_pattern_set(was_pattern);
        pen_mode_set(was_mode);
    }

    void rect_shape(Verb verb, const Rect& r)
    {
        if (pass == Pass::check) return;
        const Rect m = map.rect(r);
        if (!wanted(m, 1)) return;
        switch (verb) {
        case verb_frame: frame_rect(m); break;
        case verb_paint: paint_rect(m); break;
        case verb_erase: erase_rect(m); break;
        case verb_invert: invert_rect(m); break;
        case verb_fill: shape(verb, [](const void* p) { paint_rect(*static_cast<const Rect*>(p)); }, nullptr, &m); break;
        }
    }
    void oval_shape(Verb verb, const Rect& r)
    {
        if (pass == Pass::check) return;
        const Rect m = map.rect(r);
        if (!wanted(m, outline_cost(m) * (verb == verb_frame ? 2 : 1))) return;
        shape(verb, [](const void* p) { paint_oval(*static_cast<const Rect*>(p)); },
              [](const void* p) { frame_oval(*static_cast<const Rect*>(p)); }, &m);
    }
    void poly_shape(Verb verb, const std::vector<Point>& points)
    {
        if (pass == Pass::check || points.empty()) return;
        std::vector<Point> m(points.size());
        std::transform(points.begin(), points.end(), m.begin(), [&](Point p) { return map.point(p); });
        const Rect bounds = bounds_of(m);
        // A frame is a line per side, each costing its length times the pen's height; a
        // painted polygon is built row by row over its edges.
        int64_t work = 0;
        if (verb == verb_frame) {
            for (size_t i = 1; i < m.size(); ++i) work += line_cost(m[i - 1], m[i]);
        } else {
            work = outline_cost(bounds) * (1 + int64_t(m.size()) / 8);
        }
        if (!wanted(bounds, work)) return;
        shape(verb, [](const void* p) { paint_poly(*static_cast<const std::vector<Point>*>(p)); },
              [](const void* p) { frame_poly(*static_cast<const std::vector<Point>*>(p)); }, &m);
    }
    void region_shape(Verb verb, const Region& r)
    {
        if (pass == Pass::check) return;
        const Region m = map.region(r);
        // The layer joins a region's rectangles one by one.
        const int64_t n = int64_t(m.rects.size());
        if (m.rects.empty() || !wanted(region_bounds(m), 1 + n * n / 64 * (verb == verb_frame ? 2 : 1))) return;
        shape(verb, [](const void* p) { paint_region(*static_cast<const Region*>(p)); },
              [](const void* p) { frame_region(*static_cast<const Region*>(p)); }, &m);
    }

    void line_between(Point from, Point to)
    {
        pen = to;
        if (pass == Pass::check) return;
        const Point a = map.point(from), b = map.point(to);
        if (!wanted(bounds_of({a, b}), line_cost(a, b))) return;
        move_to(a.h, a.v);
        line_to(b.h, b.v);
    }

    void text(const uint8_t* bytes, size_t count)
    {
        if (pass == Pass::check) return;
        const int16_t size = std::min<int16_t>(map.height(text_size ? text_size : 12), kTextSizeMax);
        const Point at = map.point(text_at);
        // Glyphs are laid out whole before clipping.
        const Rect bounds{int16_t(at.v - size), at.h, int16_t(at.v + size), clamp16(int64_t(at.h) + int64_t(count) * size)};
        if (!wanted(bounds, 1 + int64_t(count) * size * size / 64)) return;
        // Pictures hold text in the old 8-bit encoding; its upper half has no stand-in
        // here and is drawn as the replacement character.
        std::string utf8;
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] < 0x80) utf8 += char(bytes[i]);
            else utf8 += "\xEF\xBF\xBD";
        }
        text_size_set(size);
        move_to(at.h, at.v);
        draw_text(utf8.data(), utf8.size());
    }

    void read_text()
    {
        const uint8_t count = in.u8("a text");
        text(in.take(count, "a text"), count);
    }

    void bits(uint16_t op);
    void pixel_pattern();
    bool step();
    void run();
};

void Walk::bits(uint16_t op)
{
    const bool direct = op == 0x9A || op == 0x9B;
    const bool packed = op != 0x90 && op != 0x91;
    const bool masked = op & 1;
    if (direct) in.skip(4, "a pixel map");   // the base address, meaningless on disk
    const Bits b = read_bits_head(in, direct, packed);
    const Rect src = in.rect("a pixel copy");
    const Rect dst = in.rect("a pixel copy");
    int16_t mode = in.s16("a pixel copy");
    const Region mask = masked ? read_region(in) : Region{};
    const int height = b.height();
    // Every row takes at least its count (or its bytes): the data must hold them all
    // before a row is read.
    const size_t row_min = (b.storage == Storage::plain || b.storage == Storage::rgb) ? b.row_length()
                           : (b.row_bytes > 250 ? 2 : 1);
    if (size_t(height) * row_min > in.left()) damaged("a pixel map's rows run past the end of the picture");
    std::vector<uint8_t> row(b.row_length());
    std::vector<uint32_t> colors(size_t(b.width()));
    // Copy modes only; the dither flag and the arithmetic modes draw as a copy.
    mode &= ~int16_t(64);
    if (mode < 0 || mode > 7) mode = mode_src_copy;
    const int64_t sh = int64_t(src.bottom) - src.top, dh = int64_t(dst.bottom) - dst.top;
    const bool draws = drawing && sh > 0 && src.right > src.left;
    const Region port_mask = map.region(mask);
    const Rect dst_mapped{0, map.h(dst.left), 0, map.h(dst.right)};
    for (int i = 0; i < height; ++i) {
        read_row(in, b, row);
        const int y = b.bounds.top + i;
        if (!draws || y < src.top || y >= src.bottom) continue;
        Rect to = dst_mapped;
        to.top = map.v(dst.top + floor_div((y - src.top) * dh, sh));
        to.bottom = map.v(dst.top + floor_div((y + 1 - src.top) * dh, sh));
        if (rect_empty(to)) continue;
        const Rect from{int16_t(y), src.left, int16_t(y + 1), src.right};
        const Region* clip = masked ? &port_mask : nullptr;
        if (!b.pixmap) {
            BitMap bm;
            bm.base_address = row.data();
            bm.row_bytes = int16_t(b.row_bytes);
            bm.bounds = Rect{int16_t(y), b.bounds.left, int16_t(y + 1), b.bounds.right};
            copy_bits(bm, from, to, mode, clip);
            continue;
        }
        row_colors(b, row, colors);
        PixMap pm;
        pm.base_address = reinterpret_cast<uint8_t*>(colors.data());
        pm.row_bytes = int16_t(b.width() * 4) | row_bytes_flag;
        pm.bounds = Rect{int16_t(y), b.bounds.left, int16_t(y + 1), b.bounds.right};
        pm.pixel_format = pixel_format_bgra;
        copy_bits(pm, from, to, mode, clip);
    }
}

// A pixel pattern: its kind, the 1-bit pattern that stands for it, and for a pixel-map
// kind the map, its colour table and its rows; for a dither kind its colour.
void Walk::pixel_pattern()
{
    const uint16_t kind = in.u16("a pixel pattern");
    in.skip(8, "a pixel pattern");
    if (kind == 1) {
        const Bits b = read_bits_head(in, false, true);
        if (!b.pixmap) damaged("a pixel pattern without a pixel map");
        const size_t row_min = b.storage == Storage::plain ? b.row_length() : (b.row_bytes > 250 ? 2 : 1);
        if (size_t(b.height()) * row_min > in.left()) damaged("a pixel pattern's rows run past the end of the picture");
        std::vector<uint8_t> row(b.row_length());
        for (int i = 0; i < b.height(); ++i) read_row(in, b, row);
    } else if (kind == 2) {
        in.skip(6, "a pixel pattern");
    } else if (kind != 0) {
        damaged("a pixel pattern of kind " + std::to_string(kind));
    }
}

// Reads (and, when drawing, draws) one opcode; false at the end of the picture.
bool Walk::step()
{
    if (version == kPictV2 && (in.pos & 1)) in.skip(1, "an opcode");
    const uint16_t op = version == kPictV2 ? in.u16("an opcode") : in.u8("an opcode");
    auto skip_word_length = [&] { in.skip(in.u16("an opcode's length"), "an opcode's data"); };
    auto skip_long_length = [&] { in.skip(in.u32("an opcode's length"), "an opcode's data"); };
    if (op >= 0x0100) {
        if (op <= 0x7FFF) in.skip(size_t(op >> 8) * 2, "an opcode's data");
        else if (op >= 0x8100) skip_long_length();
        return true;
    }
    switch (op) {
    case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E: return true;
    case 0xFF: return false;
    case 0x01: {
        const Region r = read_region(in);
        if (drawing) clip_region_set(region_intersect(map.region(r), port_clip));
        return true;
    }
    case 0x02: in.skip(8, "a pattern"); return true;   // the layer erases with the back colour
    case 0x03: { const int16_t f = in.s16("a font"); if (drawing) text_font_set(f); return true; }
    case 0x04: {
        const uint8_t face = in.u8("a text face");
        if (drawing) text_face_set(face);
        return true;
    }
    case 0x05: { const int16_t m = in.s16("a text mode"); if (drawing) text_mode_set(m); return true; }
    case 0x06: in.skip(4, "a space extra"); return true;
    case 0x07: {
        const Point size = in.point("a pen size");
        pen_w = map.width(size.h);
        pen_h = map.height(size.v);
        if (drawing) pen_size_set(pen_w, pen_h);
        return true;
    }
    case 0x08: { const int16_t m = in.s16("a pen mode"); if (drawing) pen_mode_set(m); return true; }
    case 0x09: { const Pattern p = read_pattern(in); if (drawing) pen_pattern_set(p); return true; }
    case 0x0A: fill_pattern = read_pattern(in); return true;
    case 0x0B: in.skip(4, "an oval size"); return true;
    case 0x0C: {
        map.origin_h = clamp16(int64_t(map.origin_h) + in.s16("an origin"));
        map.origin_v = clamp16(int64_t(map.origin_v) + in.s16("an origin"));
        return true;
    }
    case 0x0D: text_size = in.s16("a text size"); return true;
    case 0x0E: { const Rgb16 c = old_color(in.u32("a colour")); if (drawing) fore_color_set(c); return true; }
    case 0x0F: { const Rgb16 c = old_color(in.u32("a colour")); if (drawing) back_color_set(c); return true; }
    case 0x10: in.skip(8, "a text ratio"); return true;
    case 0x11: {
        // A second version opcode names the version it already is.
        const uint8_t v = in.u8("a version");
        if (version == kPictV2) in.u8("a version");
        if ((v == 1) != (version == kPictV1)) damaged("a version opcode changes the picture's version");
        return true;
    }
    case 0x12: case 0x13: case 0x14: pixel_pattern(); return true;
    case 0x15: case 0x16: in.skip(2, "an opcode's data"); return true;
    case 0x1A: { const Rgb16 c = rgb(in, "a colour"); if (drawing) fore_color_set(c); return true; }
    case 0x1B: { const Rgb16 c = rgb(in, "a colour"); if (drawing) back_color_set(c); return true; }
    case 0x1D: case 0x1F: in.skip(6, "a colour"); return true;
    case 0x20: {
        const Point from = in.point("a line"), to = in.point("a line");
        line_between(from, to);
        return true;
    }
    case 0x21: line_between(pen, in.point("a line")); return true;
    case 0x22: {
        const Point from = in.point("a line");
        const int8_t dh = int8_t(in.u8("a line")), dv = int8_t(in.u8("a line"));
        line_between(from, Point{clamp16(int64_t(from.v) + dv), clamp16(int64_t(from.h) + dh)});
        return true;
    }
    case 0x23: {
        const int8_t dh = int8_t(in.u8("a line")), dv = int8_t(in.u8("a line"));
        line_between(pen, Point{clamp16(int64_t(pen.v) + dv), clamp16(int64_t(pen.h) + dh)});
        return true;
    }
    case 0x28: text_at = in.point("a text"); read_text(); return true;
    case 0x29: text_at.h = clamp16(int64_t(text_at.h) + in.u8("a text")); read_text(); return true;
    case 0x2A: text_at.v = clamp16(int64_t(text_at.v) + in.u8("a text")); read_text(); return true;
    case 0x2B:
        text_at.h = clamp16(int64_t(text_at.h) + in.u8("a text"));
        text_at.v = clamp16(int64_t(text_at.v) + in.u8("a text"));
        read_text();
        return true;
    case 0x90: case 0x91: case 0x98: case 0x99: case 0x9A: case 0x9B: bits(op); return true;
    case 0xA0: in.skip(2, "a comment"); return true;
    case 0xA1: in.skip(2, "a comment"); skip_word_length(); return true;
    default: break;
    }
    // The shape families: rectangles, round rectangles, ovals, arcs, polygons, regions,
    // each with five verbs on its own shape and five on the last one, then reserved codes.
    const int verb = op & 7;
    if (op >= 0x30 && op <= 0x8F) {
        const bool same = (op & 0x08) != 0;
        const int kind = (op - 0x30) >> 4;   // 0 rect, 1 round rect, 2 oval, 3 arc, 4 poly, 5 region
        if (kind == 3) {
            if (!same) last_arc_rect = in.rect("an arc");
            const int16_t start = in.s16("an arc"), angle = in.s16("an arc");
            // Filled arcs have no call in this layer.
            const Rect m = map.rect(last_arc_rect);
            // The layer's arcs fail for rectangles over 16383 pixels across; none is
            // drawn.
            const bool fits = std::abs(int64_t(m.right) - m.left) <= kArcSideMax &&
                              std::abs(int64_t(m.bottom) - m.top) <= kArcSideMax;
            const int64_t work = arc_cost(m, angle);
            if (pass != Pass::check && verb == verb_frame && fits && wanted(m, work)) frame_arc(m, start, angle);
            return true;
        }
        if (!same) {
            switch (kind) {
            case 0: last_rect = in.rect("a rectangle"); break;
            case 1: in.skip(8, "a round rectangle"); break;
            case 2: last_oval = in.rect("an oval"); break;
            case 4: last_poly = read_polygon(in); break;
            default: last_region = read_region(in); break;
            }
        }
        if (verb > verb_fill) return true;   // reserved codes: their data is read above
        switch (kind) {
        case 0: rect_shape(Verb(verb), last_rect); break;
        case 1: break;   // round rectangles have no call in this layer
        case 2: oval_shape(Verb(verb), last_oval); break;
        case 4: poly_shape(Verb(verb), last_poly); break;
        default: region_shape(Verb(verb), last_region); break;
        }
        return true;
    }
    if (op == 0x24 || op == 0x25 || op == 0x26 || op == 0x27 || (op >= 0x2C && op <= 0x2F) ||
        (op >= 0x92 && op <= 0x97) || (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) {
        skip_word_length();
        return true;
    }
    // Reserved codes: 0xB0 to 0xCF have no data, 0xD0 to 0xFE a long length.
    if (op >= 0xD0) skip_long_length();
    return true;
}

void Walk::run()
{
    while (step()) {}
}

// The size word, the frame and the version opcode.
PictInfo read_head(Reader& in)
{
    PictInfo info;
    in.u16("the picture's size");
    info.frame = in.rect("the picture's frame");
    const uint8_t first = in.u8("the version opcode");
    if (first == 0x11) {
        if (in.u8("the version opcode") != 1) damaged("a version 1 picture with another version number");
        info.version = kPictV1;
    } else if (first == 0x00) {
        if (in.u8("the version opcode") != 0x11 || in.u16("the version opcode") != 0x02FF)
            damaged("no picture: its version opcode is missing");
        info.version = kPictV2;
    } else {
        damaged("no picture: its version opcode is missing");
    }
    return info;
}

bool walk(const uint8_t* data, size_t size, Pass pass, const Rect* r, std::string& error)
{
    try {
        Walk w;
        w.in = Reader{data, size};
        const PictInfo info = read_head(w.in);
        w.version = info.version;
        w.map.frame = info.frame;
        w.map.dst = r ? *r : info.frame;
        if (w.map.fw() <= 0 || w.map.fh() <= 0) damaged("the picture's frame is empty");
        w.pass = pass;
        w.drawing = pass == Pass::draw;
        if (w.drawing) w.port_clip = clip_region();
        w.run();
        if (w.cost > kDrawCostMax) {
            error = "the picture would take too long to draw at this size";
            return false;
        }
        return true;
    } catch (const Damaged& d) {
        error = "the picture is damaged: " + d.why;
        return false;
    }
}

// The port state a picture changes, put back afterwards.
struct PortState {
    Rgb16 fore = fore_color(), back = back_color();
    int16_t pen_w = 1, pen_h = 1;
    Pattern pattern = pen_pattern();
    int16_t mode = pen_mode();
    Point pen = pen_position();
    int16_t font = text_font(), size = text_size(), face = text_face(), mode_of_text = text_mode();
    Region clip = clip_region();
    PortState() { pen_size(&pen_w, &pen_h); }
    void restore() const
    {
        fore_color_set(fore);
        back_color_set(back);
        pen_size_set(pen_w, pen_h);
        pen_pattern_set(pattern);
        pen_mode_set(mode);
        move_to(pen.h, pen.v);
        text_font_set(font);
        text_size_set(size);
        text_face_set(face);
        text_mode_set(mode_of_text);
        clip_region_set(clip);
    }
};

} // namespace

bool pict_info(const uint8_t* data, size_t size, PictInfo& info, std::string& error)
{
    try {
        Reader in{data, size};
        info = read_head(in);
        return true;
    } catch (const Damaged& d) {
        error = "the picture is damaged: " + d.why;
        return false;
    }
}

bool pict_check(const uint8_t* data, size_t size, std::string& error)
{
    return walk(data, size, Pass::check, nullptr, error);
}

bool pict_draw(const uint8_t* data, size_t size, const Rect& r, std::string& error)
{
    if (!current_port() || rect_empty(r)) return walk(data, size, Pass::check, nullptr, error);
    if (!walk(data, size, Pass::measure, &r, error)) return false;
    const PortState was;
    // A picture starts from the plain drawing state.
    pen_normal();
    fore_color_set(Rgb16{});
    back_color_set(Rgb16{65535, 65535, 65535});
    text_font_set(0);
    text_size_set(0);
    text_face_set(face_plain);
    text_mode_set(mode_src_or);
    std::string unexpected;
    const bool drawn = walk(data, size, Pass::draw, &r, unexpected);
    was.restore();
    if (!drawn) error = unexpected;
    return drawn;
}

bool pict_png(const uint8_t* data, size_t size, std::string* png, std::string& error)
{
    PictInfo info;
    if (!pict_info(data, size, info, error)) return false;
    const int32_t w = int32_t(info.frame.right) - info.frame.left, h = int32_t(info.frame.bottom) - info.frame.top;
    if (w <= 0 || h <= 0) {
        error = "the picture is damaged: its frame is empty";
        return false;
    }
    if (w > pict_image_side_max || h > pict_image_side_max) {
        error = "the picture is too large to be made an image";
        return false;
    }
    Port* port = offscreen_create(Rect{0, 0, int16_t(h), int16_t(w)});
    if (!port) {
        error = "no memory for the picture's image";
        return false;
    }
    Port* was = current_port();
    set_port(port);
    const bool drawn = pict_draw(data, size, Rect{0, 0, int16_t(h), int16_t(w)}, error);
    set_port(was);
    bool written = false;
    if (drawn) {
        const PixMap pm = port_pixmap(port);
        const QImage image(pm.base_address, w, h, pm.row_bytes & 0x7FFF, QImage::Format_ARGB32_Premultiplied);
        QByteArray bytes;
        QBuffer out(&bytes);
        written = out.open(QIODevice::WriteOnly) && image.convertToFormat(QImage::Format_RGB32).save(&out, "PNG");
        if (written) png->assign(bytes.constData(), size_t(bytes.size()));
        else error = "the picture's image could not be written";
    }
    offscreen_dispose(port);
    return written;
}

} // namespace pl
