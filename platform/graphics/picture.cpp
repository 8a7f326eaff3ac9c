// Pictures: the drawing calls made on a port while it records, kept as a block and
// drawn again later, scaled from the picture's frame into any rectangle.
#include <cstring>

#include "graphics_internal.h"

namespace pl {

namespace {

// Captures drawing calls as bytes and plays them back. One Recording, held by rec(), is shared by
// all the functions: picture_open fills it, picture_append adds an encoded op for each call on the
// recorded port, and picture_close wraps the bytes in a header and clears it. draw_picture goes
// the other way, decoding with Reader and get_op, moving coordinates through Mapping and passing
// each op to detail::replay. put_op and get_op must agree field for field, as the block carries no
// field tags.
struct Recording {
    bool on = false;
    Port* port = nullptr;
    Rect frame;
    std::vector<char> ops;
};

Recording& rec()
{
    static Recording r;
    return r;
}

// Copies the value's raw bytes, so a block holds numbers in the machine's own byte order and the
// width of each field is that of the type passed in.
template <typename T>
void put(std::vector<char>& out, T value)
{
    const char* bytes = reinterpret_cast<const char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void put_rect(std::vector<char>& out, const Rect& r)
{
    put(out, r.top);
    put(out, r.left);
    put(out, r.bottom);
    put(out, r.right);
}

void put_color(std::vector<char>& out, const Rgb16& c)
{
    put(out, c.red);
    put(out, c.green);
    put(out, c.blue);
}

void put_op(std::vector<char>& out, const detail::DrawOp& op)
{
    // The name's length takes one byte, so an op name must stay within 255 characters.
    put(out, uint8_t(op.op.size()));
    out.insert(out.end(), op.op.begin(), op.op.end());
    put_rect(out, op.rect);
    put(out, op.a);
    put(out, op.b);
    put(out, op.pen_w);
    put(out, op.pen_h);
    put(out, op.mode);
    out.insert(out.end(), op.pattern.rows, op.pattern.rows + 8);
    put_color(out, op.fore);
    put_color(out, op.back);
    put(out, op.font);
    put(out, op.size);
    put(out, op.face);
    put(out, op.text_mode);
    put(out, uint32_t(op.points.size()));
    for (const Point& p : op.points) {
        put(out, p.v);
        put(out, p.h);
    }
    put(out, uint32_t(op.data.size()));
    out.insert(out.end(), op.data.begin(), op.data.end());
}

// Reads a block with every length checked against what is left.
struct Reader {
    const char* at;
    const char* end;
    bool ok = true;

    // On a short read this answers zero, leaves `at` where it is and clears `ok`. Nothing sets
    // `ok` again, so a caller may read several fields and test it once.
    template <typename T>
    T get()
    {
        T value{};
        if (size_t(end - at) < sizeof value) {
            ok = false;
            return value;
        }
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    // A null `into` skips the bytes. Success here says nothing of earlier reads, whose failure
    // shows only in `ok`.
    bool bytes(size_t count, std::string* into)
    {
        if (size_t(end - at) < count) return ok = false;
        if (into) into->assign(at, count);
        at += count;
        return true;
    }
    Rect rect()
    {
        Rect r;
        r.top = get<int16_t>();
        r.left = get<int16_t>();
        r.bottom = get<int16_t>();
        r.right = get<int16_t>();
        return r;
    }
    Rgb16 color()
    {
        Rgb16 c;
        c.red = get<uint16_t>();
        c.green = get<uint16_t>();
        c.blue = get<uint16_t>();
        return c;
    }
};

bool get_op(Reader& in, detail::DrawOp& op)
{
    const uint8_t name = in.get<uint8_t>();
    if (!in.bytes(name, &op.op)) return false;
    op.rect = in.rect();
    op.a = in.get<int16_t>();
    op.b = in.get<int16_t>();
    op.pen_w = in.get<int16_t>();
    op.pen_h = in.get<int16_t>();
    op.mode = in.get<int16_t>();
    std::string rows;
    if (!in.bytes(8, &rows)) return false;
    std::memcpy(op.pattern.rows, rows.data(), 8);
    op.fore = in.color();
    op.back = in.color();
    op.font = in.get<int16_t>();
    op.size = in.get<int16_t>();
    op.face = in.get<int16_t>();
    op.text_mode = in.get<int16_t>();
    const uint32_t points = in.get<uint32_t>();
    // A point takes 4 bytes, so with 20 bytes left a count above 5 is refused before resize can
    // allocate for it.
    if (!in.ok || points > size_t(in.end - in.at) / 4) return false;
    op.points.resize(points);
    for (Point& p : op.points) {
        p.v = in.get<int16_t>();
        p.h = in.get<int16_t>();
    }
    const uint32_t data = in.get<uint32_t>();
    if (!in.ok) return false;
    return in.bytes(data, &op.data);
}

struct Mapping {
    Rect from, to;
    int16_t h(int16_t x) const { return axis(x, from.left, from.right, to.left, to.right); }
    int16_t v(int16_t y) const { return axis(y, from.top, from.bottom, to.top, to.bottom); }
    // Maps linearly, multiplying in 64 bits before dividing: x = 25 from 0..100 to 50..250 gives
    // 50 + 25 * 200 / 100 = 100. f0 and f1 must differ.
    static int16_t axis(int x, int f0, int f1, int t0, int t1)
    {
        return int16_t(t0 + int64_t(x - f0) * (t1 - t0) / (f1 - f0));
    }
    Point point(Point p) const { return Point{v(p.v), h(p.h)}; }
    // Edges are mapped rather than sizes, so rectangles that share an edge still share it after
    // scaling.
    Rect rect(const Rect& r) const { return Rect{v(r.top), h(r.left), v(r.bottom), h(r.right)}; }
};

} // namespace

namespace detail {

void picture_append(const DrawOp& op)
{
    Recording& r = rec();
    // Drawing on another port while recording is left out of the picture.
    if (r.on && r.port == current_port()) put_op(r.ops, op);
}

void picture_reset()
{
    rec() = Recording{};
}

} // namespace detail

bool picture_open(const Rect& frame)
{
    Recording& r = rec();
    if (r.on || !current_port()) return false;
    r = Recording{};
    r.on = true;
    r.port = current_port();
    r.frame = frame;
    return true;
}

std::vector<char> picture_close()
{
    Recording& r = rec();
    std::vector<char> block;
    if (!r.on) return block;
    // The header is 2 + 8 + 4 = 14 bytes, matching picture_header_size. A recording without ops
    // still yields these, so an empty block means only that none was running.
    put(block, int16_t(0));
    put_rect(block, r.frame);
    put(block, picture_kind_recorded);
    block.insert(block.end(), r.ops.begin(), r.ops.end());
    r = Recording{};
    return block;
}

bool picture_recording()
{
    return rec().on;
}

void picture_comment(int16_t kind, const char* data, size_t size)
{
    if (!rec().on || !current_port()) return;
    detail::DrawOp op;
    op.op = "comment";
    op.a = kind;
    if (data && size) op.data.assign(data, size);
    detail::op_state_from_port(op);
    detail::record(op);
}

bool draw_picture(const char* block, size_t size, const Rect& r)
{
    if (!block || size < picture_header_size) return false;
    Reader in{block, block + size};
    in.get<int16_t>();
    const Rect frame = in.rect();
    const uint32_t kind = in.get<uint32_t>();
    // An image is scaled straight into `r`; its frame plays no part.
    if (kind == picture_kind_image)
        return draw_color_image(block + picture_header_size, size - picture_header_size, r);
    if (kind != picture_kind_recorded) return false;
    // The whole picture is read before anything is drawn: a damaged one draws nothing.
    std::vector<detail::DrawOp> ops;
    while (in.at < in.end) {
        detail::DrawOp op;
        if (!get_op(in, op)) return false;
        ops.push_back(std::move(op));
    }
    // The block has proved valid by now, so an empty rectangle counts as success. Mapping needs a
    // frame with width and height to divide by.
    if (rect_empty(frame) || rect_empty(r)) return true;
    const Mapping map{frame, r};
    const int frame_height = frame.bottom - frame.top, height = r.bottom - r.top;
    for (detail::DrawOp& op : ops) {
        op.rect = map.rect(op.rect);
        for (Point& p : op.points) p = map.point(p);
        // Text follows the height alone: size 0 counts as 12, so a frame 100 high drawn 50 high
        // gives 12 * 50 / 100 = 6, and never less than 1. Pen sizes are replayed as recorded.
        if (frame_height != height) {
            const int size_now = op.size > 0 ? op.size : 12;
            op.size = int16_t(std::max(1, size_now * height / frame_height));
        }
        detail::replay(op);
    }
    return true;
}

} // namespace pl
