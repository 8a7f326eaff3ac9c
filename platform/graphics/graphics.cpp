// Ports, regions and the drawing model over QImage pixels.
//
// Shapes become regions of whole pixels; a region is then filled pixel by pixel with
// the pen pattern in the pen mode, inside the port's clip and visible regions. Text
// and scaled images go through QPainter with antialiasing off, so every pixel is
// either drawn or left as it was.
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>
#include <QTransform>

#include "pl_qt_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "graphics_internal.h"
#include "pl_present_now.h"

namespace pl {

// Keeps the ports and the current one in a single State and carries out the drawing calls on that
// current port. A shape call builds a region, records an op with the port's state, then goes
// through fill, which clips, changes pixels and presents the touched part of a window; a port with
// a painter branches off to the painter_ functions instead. Copies, images and text have their own
// pixel loops or painter but clip with the same drawable and end in show_drawn. Without a current
// port no pixel changes, so set_port comes first. Replay feeds recorded ops back through the same
// public calls.
struct Port {
    int32_t window = 0;   // 0: off-screen
    QImage image;         // off-screen: the surface
    Rect bounds;          // off-screen: the surface's rectangle in local coordinates
    // Starts wide enough to clip nothing a 16-bit coordinate normally reaches: from -32767, 65534
    // wide, so the last column and row are 32766.
    QRegion clip = QRegion(-32767, -32767, 65534, 65534);
    Point pen;
    int16_t pen_w = 1, pen_h = 1;
    Pattern pattern;
    int16_t mode = mode_pat_copy;
    Rgb16 fore{0, 0, 0};
    Rgb16 back{65535, 65535, 65535};
    // A size of 0 is not an error: font_of turns it into 12 pixels.
    int16_t font = 0, size = 0, face = 0, text_mode = mode_src_or;
    // Holds for one invert_rect only, which clears it before it draws.
    bool hilite = false;
    // A port that paints on a device (a printed page) instead of pixels: shapes, lines
    // and text go to the painter as vectors and text, never pixel by pixel.
    QPainter* painter = nullptr;
    std::function<void()> first_paint;  // called once, before the first thing painted
    // Set by painter_ready just before it calls first_paint, and read by painter_port_painted to
    // tell whether a page received anything.
    bool painted = false;
};

bool operator==(const Rgb16& a, const Rgb16& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

namespace detail {

using detail::from_q;
using detail::to_q;

// Adding the rectangles one at a time merges overlaps and drops duplicates, so a Region whose list
// is untidy still becomes a proper set of pixels. The cost grows with the region built so far;
// long outlines go through CoverageRows for that reason.
QRegion to_q(const Region& r)
{
    QRegion out;
    for (const Rect& rect : r.rects) out += to_q(rect);
    return out;
}

// QRegion hands out rectangles that do not overlap, ordered from top to bottom and then left to
// right, so a Region made here has that form too.
Region from_q(const QRegion& r)
{
    Region out;
    for (const QRect& rect : r) out.rects.push_back(from_q(rect));
    return out;
}

} // namespace detail

using detail::from_q;
using detail::to_q;

namespace {

// ---------------------------------------------------------------------------------
// State

struct State {
    // Ports are held by pointer in both containers, so a Port* given to a caller keeps its address
    // while others are added or removed.
    std::map<int32_t, std::unique_ptr<Port>> window_ports;
    // Owns the off-screen ports and the ports that paint on a device alike; offscreen_dispose
    // frees either kind.
    std::vector<std::unique_ptr<Port>> offscreen;
    // Not owning: it points into one of the two containers above, so whatever frees a port has to
    // check this first.
    Port* current = nullptr;
    bool logging = false;
    std::vector<DrawRecord> log;
};

State& st()
{
    static State s;
    return s;
}

constexpr Rgb16 kHilite{43690, 52428, 65535};
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Takes the high byte of each 16-bit channel and forces alpha to opaque. kHilite shows it: 43690
// is 0xAAAA, 52428 is 0xCCCC and 65535 is 0xFFFF, which gives 0xFFAACCFF. The pixel loops compare
// whole words with such values, so the alpha byte has to be the same everywhere.
uint32_t argb(const Rgb16& c)
{
    return 0xFF000000u | (uint32_t(c.red >> 8) << 16) | (uint32_t(c.green >> 8) << 8) | uint32_t(c.blue >> 8);
}

// The pixels of a port: local (left, top) is the first pixel.
struct Surface {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0, row_bytes = 0;
    int left = 0, top = 0;

    // Takes local coordinates and checks nothing: (x, y) must lie in rect(). With left at -10, x =
    // -8 is the third pixel of its row, index 2. Callers keep to this by intersecting with
    // drawable first.
    uint32_t& at(int x, int y) const
    {
        return reinterpret_cast<uint32_t*>(pixels + size_t(y - top) * size_t(row_bytes))[x - left];
    }
    QRect rect() const { return QRect(left, top, width, height); }
};

// The result borrows the pixels and is fetched anew for each drawing call, because a pointer kept
// from earlier need not match the port's present buffer. bits() gives the image its own copy when
// its data is shared, which is why the port is not const. A port with a painter has neither window
// nor image, so its pixels stay null and the pixel paths stop there.
Surface surface_of(Port& p)
{
    Surface s;
    if (p.window) {
        PixelBuffer b = window_backing(p.window);
        s.pixels = b.pixels;
        s.width = b.width;
        s.height = b.height;
        s.row_bytes = b.row_bytes;
    } else if (!p.image.isNull()) {
        s.pixels = p.image.bits();
        s.width = p.image.width();
        s.height = p.image.height();
        s.row_bytes = int(p.image.bytesPerLine());
        s.left = p.bounds.left;
        s.top = p.bounds.top;
    }
    return s;
}

Rect bounds_of(const Port& p)
{
    return p.window ? window_port_bounds(p.window) : p.bounds;
}

// For a window with pending update rectangles only those are visible, cut to the port's bounds, so
// a redraw touches nothing outside them. An off-screen port is visible throughout.
QRegion visible_of(const Port& p)
{
    QRegion all(to_q(bounds_of(p)));
    if (!p.window) return all;
    std::vector<Rect> update = window_update_rects(p.window);
    if (!update.empty()) {
        QRegion area;
        for (const Rect& r : update) area += to_q(r);
        return all & area;
    }
    // During an update with nothing to redraw, nothing is visible.
    if (!window_rect_needs_update(p.window, bounds_of(p))) return QRegion();
    return all;
}

// Where drawing into the port may change pixels.
QRegion drawable(Port& p, const Surface& s)
{
    return p.clip & visible_of(p) & QRegion(s.rect());
}

// Presents the bounding rectangle, not the exact region, so two far corners drawn in one call
// present everything between them. Off-screen ports and empty areas ask for nothing.
void show_drawn(Port& p, const QRegion& area)
{
    if (p.window && !area.isEmpty()) window_present(p.window, from_q(area.boundingRect()));
}

// Fills the shape with the pattern in the mode, inside what the port lets change.
void painter_fill(Port& p, const QRegion& shape, const Pattern& pattern, int16_t mode);

// The mode is split into a kind and an inversion of the pattern. Modes 0 to 7 are moved up to 8 to
// 15, and anything else out of range falls back to a plain copy. Mode 5, for example, becomes 13:
// 13 - 8 = 5, whose low two bits give kind 1 (or), and 13 >= 12 inverts the pattern. Empty shapes
// and fully clipped ones return before anything is presented.
void fill(Port& p, const QRegion& shape, const Pattern& pattern, int16_t mode)
{
    if (p.painter) {
        painter_fill(p, shape, pattern, mode);
        return;
    }
    Surface s = surface_of(p);
    if (!s.pixels || shape.isEmpty()) return;
    const QRegion area = shape & drawable(p, s);
    if (area.isEmpty()) return;
    const uint32_t fore = argb(p.fore), back = argb(p.back), hilite = argb(kHilite);
    int kind;      // 0 copy, 1 or, 2 xor, 3 bic, 4 highlight
    bool inverse;  // the pattern's bits are inverted first
    if (mode == mode_hilite) {
        kind = 4;
        inverse = false;
    } else {
        // Source modes share the arithmetic of the pattern modes once 8 is added, so one loop
        // serves both numberings.
        int m = (mode >= 0 && mode < 8) ? mode + 8 : mode;
        if (m < 8 || m > 15) m = mode_pat_copy;
        kind = (m - 8) & 3;
        inverse = m >= 12;
    }
    // The region's rectangles do not overlap, so each pixel is visited once. Xor and highlight
    // depend on that: a second visit would undo the first.
    for (const QRect& r : area) {
        const size_t count = size_t(r.width());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // A row of the pattern all set or all clear (solid and white patterns, the
            // erase of a whole view) is one fill or one inversion of the run.
            const uint8_t bits = inverse ? uint8_t(~pattern.rows[y & 7]) : pattern.rows[y & 7];
            // The pattern row was picked by y & 7 in local coordinates, not relative to the shape,
            // so two shapes side by side continue one pattern without a seam. The mask also works
            // for negative positions: y = -1 takes row 7.
            uint32_t* run = &s.at(r.left(), y);
            if (bits == 0xFF || bits == 0x00) {
                const bool set = bits == 0xFF;
                if (kind == 0) { std::fill_n(run, count, set ? fore : back); continue; }
                if (!set) continue;   // or, xor, bic and highlight leave clear bits alone
                if (kind == 1 || kind == 3) { std::fill_n(run, count, kind == 1 ? fore : back); continue; }
                // Flips the three colour channels and sets alpha again, so the pixel stays opaque
                // and the same call made twice restores it.
                if (kind == 2) {
                    for (size_t i = 0; i < count; ++i) run[i] = (run[i] ^ 0x00FFFFFFu) | 0xFF000000u;
                    continue;
                }
            }
            // Mixed rows come here, and so do solid rows in highlight, since there each pixel must
            // be compared before it changes. Bit 7 is the leftmost pixel: at x = 10, x & 7 is 2
            // and the bit tested is bit 5.
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool bit = (bits >> (7 - (x & 7))) & 1;
                uint32_t& px = s.at(x, y);
                switch (kind) {
                case 0: px = bit ? fore : back; break;
                case 1: if (bit) px = fore; break;
                case 2: if (bit) px = (px ^ 0x00FFFFFFu) | 0xFF000000u; break;
                case 3: if (bit) px = back; break;
                default:
                    if (bit) {
                        // Swaps the background and highlight colours and leaves any other colour
                        // alone, so text stays as it is and a second highlight takes the first one
                        // away. Alpha is forced on for the comparison only.
                        if ((px | 0xFF000000u) == back) px = hilite;
                        else if ((px | 0xFF000000u) == hilite) px = back;
                    }
                    break;
                }
            }
        }
    }
    show_drawn(p, area);
}

void fill_with_pen(Port& p, const QRegion& shape)
{
    fill(p, shape, p.pattern, p.mode);
}

// ---------------------------------------------------------------------------------
// Painting on a device

QColor q_color(const Rgb16& c)
{
    return QColor(c.red >> 8, c.green >> 8, c.blue >> 8);
}

// Whether the port paints on a device; the first paint of a page lets the device
// begin that page.
bool painter_ready(Port& p)
{
    if (!p.painter) return false;
    if (!p.painted) {
        p.painted = true;
        if (p.first_paint) p.first_paint();
    }
    return true;
}

// A device port has no surface or update area, so the clip and its own bounds are the whole limit.
QRegion painter_clip(const Port& p)
{
    return p.clip & QRegion(to_q(p.bounds));
}

// A device has no 8 by 8 patterns: a pattern paints one colour, the foreground for a
// solid pattern and a tone towards the background by the share of its clear bits (a
// half-set pattern gives a grey).
QColor pattern_tone(const Port& p, const Pattern& pattern, bool inverse)
{
    int set = 0;
    for (uint8_t row : pattern.rows) set += std::popcount(row);
    if (inverse) set = 64 - set;
    auto mix = [set](uint16_t f, uint16_t b) { return ((f >> 8) * set + (b >> 8) * (64 - set)) / 64; };
    return QColor(mix(p.fore.red, p.back.red), mix(p.fore.green, p.back.green), mix(p.fore.blue, p.back.blue));
}

bool pattern_empty(const Pattern& pattern, bool inverse)
{
    for (uint8_t row : pattern.rows)
        if ((inverse ? uint8_t(~row) : row) != 0) return false;
    return true;
}

// The colour a shape paints on a device in a mode; false when it paints nothing
// there: exclusive-or and highlighting only ever mark things on a screen.
bool painter_color(const Port& p, const Pattern& pattern, int16_t mode, QColor* colour)
{
    if (mode == mode_hilite) return false;
    int m = (mode >= 0 && mode < 8) ? mode + 8 : mode;
    if (m < 8 || m > 15) m = mode_pat_copy;
    const int kind = (m - 8) & 3;
    const bool inverse = m >= 12;
    if (kind == 2) return false;
    // Or and bic leave clear bits alone, so a pattern without a set bit paints nothing. A copy
    // still paints, since its clear bits are background.
    if (kind != 0 && pattern_empty(pattern, inverse)) return false;
    *colour = kind == 3 ? q_color(p.back) : pattern_tone(p, pattern, inverse);
    return true;
}

// The shape is intersected with the clip here, so the rectangles can be filled without setting a
// clip on the painter.
void painter_fill(Port& p, const QRegion& shape, const Pattern& pattern, int16_t mode)
{
    QColor colour;
    if (shape.isEmpty() || !painter_color(p, pattern, mode, &colour)) return;
    const QRegion area = shape & painter_clip(p);
    if (area.isEmpty() || !painter_ready(p)) return;
    for (const QRect& r : area) p.painter->fillRect(r, colour);
}

// A line of the pen's width as one stroke; the square cap makes it cover the pen
// rectangle at both ends, as the pixel line does.
void painter_line(Port& p, Point from, Point to)
{
    QColor colour;
    if (!painter_color(p, p.pattern, p.mode, &colour) || !painter_ready(p)) return;
    QPainter& painter = *p.painter;
    painter.save();
    painter.setClipRegion(painter_clip(p));
    // One stroke has a single width, so the larger side of the pen is used.
    const double w = std::max(p.pen_w, p.pen_h);
    QPen pen(colour, w);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    // The pen hangs to the right and below its position, while a stroke is centred on its path, so
    // the path moves by half the pen. A 2 by 2 pen at (10, 20) strokes from (11, 21), and the cap
    // of 1 unit reaches back to 10 and 20.
    const double dx = p.pen_w / 2.0, dy = p.pen_h / 2.0;
    painter.drawLine(QPointF(from.h + dx, from.v + dy), QPointF(to.h + dx, to.v + dy));
    painter.restore();
}

// An image scaled into the rectangle, inside the clip (and the mask).
void painter_image(Port& p, const QImage& image, const Rect& r, const Region* mask)
{
    if (image.isNull() || rect_empty(r)) return;
    QRegion area = QRegion(to_q(r)) & painter_clip(p);
    if (mask) area &= to_q(*mask);
    if (area.isEmpty() || !painter_ready(p)) return;
    QPainter& painter = *p.painter;
    painter.save();
    painter.setClipRegion(area);
    painter.drawImage(to_q(r), image);
    painter.restore();
}

// Erosion (positive) or growth (negative) by whole pixels.
QRegion inset_q(const QRegion& r, int dh, int dv)
{
    QRegion out = r;
    for (int i = 0; i < std::abs(dh); ++i) {
        if (dh > 0) out = out & out.translated(1, 0) & out.translated(-1, 0);
        else out = out | out.translated(1, 0) | out.translated(-1, 0);
    }
    for (int i = 0; i < std::abs(dv); ++i) {
        if (dv > 0) out = out & out.translated(0, 1) & out.translated(0, -1);
        else out = out | out.translated(0, 1) | out.translated(0, -1);
    }
    return out;
}

// The frame lies inside the shape: what erosion by the pen size removes is what gets drawn. A pen
// of size 0 erodes nothing and leaves an empty frame.
QRegion frame_of(const QRegion& shape, int pen_w, int pen_h)
{
    return shape - inset_q(shape, pen_w, pen_h);
}

QRegion rect_frame_q(const Rect& r, int pen_w, int pen_h)
{
    if (rect_empty(r)) return QRegion();
    QRect outer = to_q(r);
    QRect inner = outer.adjusted(pen_w, pen_h, -pen_w, -pen_h);
    // A pen too thick for the rectangle leaves no inside, and the frame is then the whole
    // rectangle. A width of 4 with a 2 wide pen gives an inner width of 0, for example.
    if (inner.isEmpty()) return QRegion(outer);
    return QRegion(outer) - QRegion(inner);
}

QRegion oval_q(const Rect& r)
{
    if (rect_empty(r)) return QRegion();
    return QRegion(to_q(r), QRegion::Ellipse);
}

QRegion oval_frame_q(const Rect& r, int pen_w, int pen_h)
{
    // When the pen uses up the rectangle the inner one is empty, oval_q gives an empty region for
    // it, and the full oval remains.
    Rect inner{int16_t(r.top + pen_h), int16_t(r.left + pen_w), int16_t(r.bottom - pen_h), int16_t(r.right - pen_w)};
    return oval_q(r) - oval_q(inner);
}

// Pixels covered by rectangles, gathered row by row and made into a region in one
// step: adding each rectangle to a region costs the size of the region so far, which
// made long outlines quadratic.
class CoverageRows {
public:
    // The rectangle from (left, top) to (right, bottom), both corners included.
    void add(int left, int top, int right, int bottom)
    {
        rects_.push_back(QRect(QPoint(left, top), QPoint(right, bottom)));
    }

    // Counts the spans of each row, places them by running totals, joins them and stacks equal
    // rows into bands. Rectangles (0,0)-(3,1) and (4,0)-(6,1), corners included, give two spans in
    // each of rows 0 and 1; they touch and join to 0..6, and the equal rows become the single
    // rectangle (0,0)-(6,1). The memory grows with the height between the highest and lowest
    // rectangle.
    QRegion region() const
    {
        if (rects_.empty()) return QRegion();
        // The rows' spans in one flat list, placed row by row by counting (an outline's
        // rows are few and hold a span or two each), then each row's few spans in order
        // of their left edges: no list per row to allocate and no sort of the whole.
        int top = rects_[0].top(), bottom = rects_[0].bottom();
        for (const QRect& r : rects_) {
            top = std::min(top, r.top());
            bottom = std::max(bottom, r.bottom());
        }
        using Span = std::pair<int, int>;
        // One entry more than there are rows: counts go in one place late, so after the running
        // sum entry i is where row i starts and entry i + 1 where it ends. Counts of 2, 1 and 3
        // are stored as 0, 2, 1, 3 and become 0, 2, 3, 6.
        std::vector<size_t> row_start(size_t(bottom - top) + 2, 0);
        for (const QRect& r : rects_)
            for (int y = r.top(); y <= r.bottom(); ++y) ++row_start[size_t(y - top) + 1];
        for (size_t i = 1; i < row_start.size(); ++i) row_start[i] += row_start[i - 1];
        std::vector<Span> spans(row_start.back());
        // A second copy of the starts serves as write positions, because row_start itself is still
        // needed to delimit the rows.
        std::vector<size_t> next(row_start.begin(), row_start.end() - 1);
        for (const QRect& r : rects_)
            for (int y = r.top(); y <= r.bottom(); ++y) spans[next[size_t(y - top)]++] = {r.left(), r.right()};
        // Each row's spans joined where they overlap or touch; equal rows one after
        // another make one band, as a region keeps them.
        std::vector<QRect> bands;
        std::vector<Span> joined, previous;
        size_t band_start = 0;
        for (size_t row = 0; row + 1 < row_start.size(); ++row) {
            const auto first = spans.begin() + std::ptrdiff_t(row_start[row]);
            const auto last = spans.begin() + std::ptrdiff_t(row_start[row + 1]);
            // Insertion sort suits the span or two a row usually holds; beyond 16 its quadratic
            // cost would begin to show. Both orders go by left edge, which the joining below
            // relies on.
            if (last - first > 16) std::sort(first, last);   // a row many sides cross
            else
                for (auto i = first; i != last; ++i)
                    for (auto j = i; j != first && *j < *(j - 1); --j) std::iter_swap(j, j - 1);
            joined.clear();
            for (auto i = first; i != last; ++i) {
                // The + 1 joins spans that only touch, such as 3..5 and 6..8 into 3..8, as a
                // region may not hold two rectangles that meet side by side. The maximum keeps a
                // span lying inside an earlier one from shortening it.
                if (!joined.empty() && i->first <= joined.back().second + 1)
                    joined.back().second = std::max(joined.back().second, i->second);
                else
                    joined.push_back(*i);
            }
            const int y = top + int(row);
            // Only the row directly above counts. A row without spans leaves previous empty, so
            // the same spans after a gap start a new band instead of stretching across it.
            if (!joined.empty() && joined == previous) {
                for (size_t k = band_start; k < bands.size(); ++k) bands[k].setBottom(y);
            } else {
                band_start = bands.size();
                for (const auto& [left, right] : joined) bands.push_back(QRect(QPoint(left, y), QPoint(right, y)));
            }
            // Keeps this row for the next comparison and reuses the other vector's storage, which
            // is cleared at the start of the next row.
            std::swap(joined, previous);
        }
        QRegion out;
        // setRects takes the list as given and needs it sorted by row and then column, free of
        // overlaps, with equal heights inside a band. The steps above produce that form.
        if (!bands.empty()) out.setRects(bands.data(), int(bands.size()));
        return out;
    }

private:
    std::vector<QRect> rects_;
};

// Adds the pixels the pen covers on its way from one point to another (both included).
void line_cover(Point from, Point to, int pen_w, int pen_h, CoverageRows& out)
{
    // A pen without width or height covers nothing, and the rectangles below would have their
    // corners reversed, which CoverageRows does not expect.
    if (pen_w <= 0 || pen_h <= 0) return;
    int x0 = from.h, y0 = from.v;
    const int x1 = to.h, y1 = to.v;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // Runs of pen positions in one row or column become one rectangle.
    int run_x0 = x0, run_y0 = y0, run_x1 = x0, run_y1 = y0;
    // Minimum and maximum are needed because a run may go left or up. The pen size is added to the
    // far corner less one, since corners are included.
    auto flush = [&] {
        out.add(std::min(run_x0, run_x1), std::min(run_y0, run_y1), std::max(run_x0, run_x1) + pen_w - 1,
                std::max(run_y0, run_y1) + pen_h - 1);
    };
    while (x0 != x1 || y0 != y1) {
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
        // A run of one position can still grow either way; once it has grown along a row the
        // column test fails, and the other way round, so a run never bends.
        const bool same_row = y0 == run_y0 && y0 == run_y1;
        const bool same_column = x0 == run_x0 && x0 == run_x1;
        if (same_row || same_column) {
            run_x1 = x0;
            run_y1 = y0;
        } else {
            flush();
            run_x0 = run_x1 = x0;
            run_y0 = run_y1 = y0;
        }
    }
    // The last run is still open here. For a line whose two ends are the same this is the only
    // rectangle, so it draws one pen mark.
    flush();
}

// The pixels the pen covers on its way from one point to another (both included).
QRegion line_q(Point from, Point to, int pen_w, int pen_h)
{
    CoverageRows cover;
    line_cover(from, to, pen_w, pen_h, cover);
    return cover.region();
}

// The polygon is closed from the last point back to the first. Where it crosses itself, areas
// enclosed an even number of times stay empty.
QRegion polygon_q(const std::vector<Point>& points)
{
    QPolygon polygon;
    for (const Point& p : points) polygon << QPoint(p.h, p.v);
    return QRegion(polygon, Qt::OddEvenFill);
}

// All sides go into one cover before anything is drawn, so the corners shared by two sides count
// once; drawn one by one, xor would cancel them. The outline is not closed: the caller repeats the
// first point for that, and fewer than two points give nothing.
QRegion poly_frame_q(const std::vector<Point>& points, int pen_w, int pen_h)
{
    CoverageRows cover;
    for (size_t i = 1; i < points.size(); ++i) line_cover(points[i - 1], points[i], pen_w, pen_h, cover);
    return cover.region();
}

// Cuts the oval's ring with a wedge from its centre. Angles are degrees clockwise from straight
// up, so start 0 with arc 90 is the upper right quarter, and a negative arc runs the other way. An
// arc of 360 or more either way is the full ring.
QRegion arc_q(const Rect& r, int start, int arc, int pen_w, int pen_h)
{
    QRegion ring = oval_frame_q(r, pen_w, pen_h);
    if (arc == 0) return QRegion();
    if (std::abs(arc) >= 360) return ring;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    // Longer than the rectangle's larger side, so the wedge's outer edge, made of straight pieces
    // one degree long, lies outside the oval and never cuts into the ring.
    const double reach = 2.0 * std::max(r.right - r.left, r.bottom - r.top) + 4;
    QPolygon wedge;
    wedge << QPoint(int(std::lround(cx)), int(std::lround(cy)));
    const int step = arc > 0 ? 1 : -1;
    for (int a = start;; a += step) {
        const double rad = a * M_PI / 180.0;
        wedge << QPoint(int(std::lround(cx + reach * std::sin(rad))), int(std::lround(cy - reach * std::cos(rad))));
        if (a == start + arc) break;
    }
    return ring & QRegion(wedge, Qt::OddEvenFill);
}

// ---------------------------------------------------------------------------------
// Recording

detail::DrawOp make_op(const char* name)
{
    detail::DrawOp op;
    op.op = name;
    detail::op_state_from_port(op);
    return op;
}

void record_shape(const char* name, const Rect& r)
{
    detail::DrawOp op = make_op(name);
    op.rect = r;
    detail::record(op);
}

// ---------------------------------------------------------------------------------
// Text

struct FontFiles {
    bool loaded = false;
    QString sans, sans_condensed, mono;
};

// Loads the files on first use and keeps the family names. The flag is set first, so a failed load
// is not tried again. start comes before the font database is used, as Qt needs its application
// object for that.
FontFiles& fonts()
{
    static FontFiles f;
    if (f.loaded) return f;
    f.loaded = true;
    start(0, nullptr);
    const QString dir = QStringLiteral("/usr/share/fonts/truetype/dejavu/");
    // A file may name its family twice (typographic and legacy names); the legacy
    // one tells the condensed face apart.
    auto load = [&](const char* file, const char* prefer = nullptr) {
        const int id = QFontDatabase::addApplicationFont(dir + QLatin1String(file));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (prefer)
            for (const QString& family : families)
                if (family.contains(QLatin1String(prefer))) return family;
        return families.isEmpty() ? QString() : families.first();
    };
    f.sans = load("DejaVuSans.ttf");
    // The names returned for the bold and oblique files are not needed: loading them is enough for
    // Qt to find the real faces when font_of asks for bold or italic.
    load("DejaVuSans-Bold.ttf");
    load("DejaVuSans-Oblique.ttf");
    load("DejaVuSans-BoldOblique.ttf");
    f.sans_condensed = load("DejaVuSansCondensed.ttf", "Condensed");
    load("DejaVuSansCondensed-Bold.ttf");
    load("DejaVuSansCondensed-Oblique.ttf");
    load("DejaVuSansCondensed-BoldOblique.ttf");
    f.mono = load("DejaVuSansMono.ttf");
    load("DejaVuSansMono-Bold.ttf");
    load("DejaVuSansMono-Oblique.ttf");
    load("DejaVuSansMono-BoldOblique.ttf");
    // Without the file the family is asked for by name and the system may still have it; a missing
    // monospaced face falls back to the sans one. sans_condensed may stay empty, which font_of
    // checks.
    if (f.sans.isEmpty()) f.sans = QStringLiteral("DejaVu Sans");
    if (f.mono.isEmpty()) f.mono = f.sans;
    return f;
}

// Everything that could vary a glyph's pixels or advance is pinned: size in pixels, no kerning,
// full hinting, no antialiasing and no substitute fonts. Fonts 4 and 22 are monospaced and ignore
// the condensed bit.
QFont font_of(int16_t font, int16_t size, int16_t face)
{
    FontFiles& f = fonts();
    const bool mono = font == 4 || font == 22;
    QFont q(mono ? f.mono : f.sans);
    if (!mono && (face & face_condense)) {
        // A family equal to the plain one means no separate condensed family was found, so
        // stretching stands in for it.
        if (!f.sans_condensed.isEmpty() && f.sans_condensed != f.sans) q.setFamily(f.sans_condensed);
        else q.setStretch(QFont::SemiCondensed);
    }
    q.setPixelSize(size > 0 ? size : 12);
    q.setBold(face & face_bold);
    q.setItalic(face & face_italic);
    q.setUnderline(face & face_underline);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferFullHinting);
    q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias | QFont::NoFontMerging));
    return q;
}

QFont font_of(const Port& p)
{
    return font_of(p.font, p.size, p.face);
}

Port* cur()
{
    return st().current;
}

} // namespace

// ---------------------------------------------------------------------------------
// Regions

Region region_from_rect(const Rect& r)
{
    // An empty rectangle gives a region without rectangles rather than one holding a degenerate
    // one.
    Region out;
    if (!rect_empty(r)) out.rects.push_back(r);
    return out;
}

Region region_from_polygon(const std::vector<Point>& points)
{
    return from_q(polygon_q(points));
}

Region region_union(const Region& a, const Region& b) { return from_q(to_q(a) | to_q(b)); }
Region region_intersect(const Region& a, const Region& b) { return from_q(to_q(a) & to_q(b)); }
Region region_subtract(const Region& a, const Region& b) { return from_q(to_q(a) - to_q(b)); }
Region region_offset(const Region& r, int16_t dh, int16_t dv) { return from_q(to_q(r).translated(dh, dv)); }
// Positive distances shrink the region and negative ones grow it, one pixel per step on each side.
Region region_inset(const Region& r, int16_t dh, int16_t dv) { return from_q(inset_q(to_q(r), dh, dv)); }
bool region_empty(const Region& r) { return to_q(r).isEmpty(); }
bool region_contains(const Region& r, Point p) { return to_q(r).contains(QPoint(p.h, p.v)); }
bool region_meets_rect(const Region& r, const Rect& rect) { return !rect_empty(rect) && to_q(r).intersects(to_q(rect)); }
Rect region_bounds(const Region& r) { return from_q(to_q(r).boundingRect()); }

// ---------------------------------------------------------------------------------
// Ports

Port* window_port(int32_t window)
{
    State& s = st();
    if (!window_exists(window)) {
        // A port whose window is gone is forgotten, but never freed while it may
        // still be current.
        auto found = s.window_ports.find(window);
        // The entry of a closed window that is still current stays until a later call for that
        // window finds another port current.
        if (found != s.window_ports.end() && found->second.get() != s.current) s.window_ports.erase(found);
        return nullptr;
    }
    auto& slot = s.window_ports[window];
    if (!slot) {
        slot = std::make_unique<Port>();
        slot->window = window;
    }
    return slot.get();
}

Port* offscreen_create(const Rect& bounds)
{
    if (rect_empty(bounds)) return nullptr;
    // Right and bottom are exclusive, so bounds from 10 to 14 make 4 pixels. The format has the
    // same 32-bit layout that Surface::at and argb assume.
    QImage image(bounds.right - bounds.left, bounds.bottom - bounds.top, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(kWhite);
    auto port = std::make_unique<Port>();
    port->image = std::move(image);
    port->bounds = bounds;
    st().offscreen.push_back(std::move(port));
    return st().offscreen.back().get();
}

// Clears the current port if it is the one going, so later drawing calls do nothing instead of
// using freed memory. A pointer that is not in the list, null included, is ignored.
void offscreen_dispose(Port* port)
{
    State& s = st();
    for (auto it = s.offscreen.begin(); it != s.offscreen.end(); ++it) {
        if (it->get() == port) {
            if (s.current == port) s.current = nullptr;
            s.offscreen.erase(it);
            return;
        }
    }
}

// The painter is borrowed and has to outlive the port. With window 0 and no image, the port counts
// as off-screen but has no pixels. It is owned by the same list and freed with offscreen_dispose.
Port* painter_port_create(QPainter* painter, const Rect& bounds, std::function<void()> first_paint)
{
    if (!painter || rect_empty(bounds)) return nullptr;
    auto port = std::make_unique<Port>();
    port->bounds = bounds;
    port->painter = painter;
    port->first_paint = std::move(first_paint);
    st().offscreen.push_back(std::move(port));
    return st().offscreen.back().get();
}

bool painter_port_painted(const Port* port)
{
    return port && port->painted;
}

bool port_is_offscreen(const Port* port) { return port && !port->window; }
int32_t port_window(const Port* port) { return port ? port->window : 0; }
Rect port_bounds(const Port* port) { return port ? bounds_of(*port) : Rect{}; }

// The map points at the port's own pixels and copies nothing, so it is good only while that buffer
// stays where it is. A device port gives a null base address, which copy_bits refuses as a source.
PixMap port_pixmap(const Port* port)
{
    PixMap map;
    if (!port) return map;
    Surface s = surface_of(const_cast<Port&>(*port));
    map.bounds = bounds_of(*port);
    map.pixel_format = pixel_format_bgra;
    if (!s.pixels) return map;
    map.base_address = s.pixels;
    // A flag is stored together with the row length, so a reader has to mask it off; copy_bits
    // keeps the low 15 bits.
    map.row_bytes = int16_t(uint16_t(s.row_bytes) | uint16_t(row_bytes_flag));
    return map;
}

Port* current_port() { return st().current; }
// Keeps the pointer without checking or owning it. Null is allowed and makes the drawing calls do
// nothing.
void set_port(Port* port) { st().current = port; }

Point local_to_global(Point local)
{
    Port* p = cur();
    if (!p || !p->window) return local;
    return pl::local_to_global(p->window, local);
}

Point global_to_local(Point global)
{
    Port* p = cur();
    if (!p || !p->window) return global;
    return pl::global_to_local(p->window, global);
}

void clip_rect_set(const Rect& r) { if (Port* p = cur()) p->clip = QRegion(to_q(r)); }
void clip_region_set(const Region& r) { if (Port* p = cur()) p->clip = to_q(r); }
Region clip_region() { Port* p = cur(); return p ? from_q(p->clip) : Region{}; }
Region visible_region() { Port* p = cur(); return p ? from_q(visible_of(*p)) : Region{}; }

void fore_color_set(const Rgb16& c) { if (Port* p = cur()) p->fore = c; }
void back_color_set(const Rgb16& c) { if (Port* p = cur()) p->back = c; }
Rgb16 fore_color() { Port* p = cur(); return p ? p->fore : Rgb16{}; }
Rgb16 back_color() { Port* p = cur(); return p ? p->back : Rgb16{65535, 65535, 65535}; }

void pen_size_set(int16_t width, int16_t height)
{
    if (Port* p = cur()) {
        // A negative size counts as 0, and a pen of 0 in either direction draws no lines.
        p->pen_w = std::max<int16_t>(width, 0);
        p->pen_h = std::max<int16_t>(height, 0);
    }
}

void pen_size(int16_t* width, int16_t* height)
{
    Port* p = cur();
    if (width) *width = p ? p->pen_w : 1;
    if (height) *height = p ? p->pen_h : 1;
}

void pen_pattern_set(const Pattern& pattern) { if (Port* p = cur()) p->pattern = pattern; }
Pattern pen_pattern() { Port* p = cur(); return p ? p->pattern : Pattern{}; }
void pen_mode_set(int16_t mode) { if (Port* p = cur()) p->mode = mode; }
int16_t pen_mode() { Port* p = cur(); return p ? p->mode : int16_t(mode_pat_copy); }

void pen_normal()
{
    if (Port* p = cur()) {
        p->pen_w = p->pen_h = 1;
        p->pattern = Pattern{};
        p->mode = mode_pat_copy;
    }
}

Point pen_position() { Port* p = cur(); return p ? p->pen : Point{}; }
void hilite_mode_set() { if (Port* p = cur()) p->hilite = true; }
Rgb16 hilite_color() { return kHilite; }

// ---------------------------------------------------------------------------------
// Drawing

void move_to(int16_t h, int16_t v) { if (Port* p = cur()) p->pen = Point{v, h}; }
void move(int16_t dh, int16_t dv) { if (Port* p = cur()) p->pen = Point{int16_t(p->pen.v + dv), int16_t(p->pen.h + dh)}; }

void line_to(int16_t h, int16_t v)
{
    Port* p = cur();
    if (!p) return;
    const Point from = p->pen, to{v, h};
    // The covered region is computed for a device port too, since its bounds go into the record.
    QRegion shape = line_q(from, to, p->pen_w, p->pen_h);
    detail::DrawOp op = make_op("line");
    op.points = {from, to};
    op.rect = from_q(shape.boundingRect());
    detail::record(op);
    if (p->painter) painter_line(*p, from, to);
    else fill_with_pen(*p, shape);
    // The pen moves last, as the record and both ways of drawing need the start point, and it
    // moves even when clipping left nothing to see.
    p->pen = to;
}

void line(int16_t dh, int16_t dv)
{
    if (Port* p = cur()) line_to(int16_t(p->pen.h + dh), int16_t(p->pen.v + dv));
}

void frame_rect(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("frame_rect", r);
    fill_with_pen(*p, rect_frame_q(r, p->pen_w, p->pen_h));
}

void paint_rect(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("paint_rect", r);
    fill_with_pen(*p, QRegion(to_q(r)));
}

void erase_rect(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("erase_rect", r);
    // A cleared pattern in copy mode turns every pixel to the background colour, whatever the
    // pen's pattern and mode are, so both are left untouched.
    Pattern none;
    std::memset(none.rows, 0, sizeof none.rows);
    fill(*p, QRegion(to_q(r)), none, mode_pat_copy);
}

void invert_rect(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("invert_rect", r);
    // The flag is taken and cleared before drawing, so it serves exactly one call; the next
    // invert_rect is a plain inversion again.
    const bool hilite = p->hilite;
    p->hilite = false;
    fill(*p, QRegion(to_q(r)), Pattern{}, hilite ? int16_t(mode_hilite) : int16_t(mode_pat_xor));
}

void frame_oval(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("frame_oval", r);
    fill_with_pen(*p, oval_frame_q(r, p->pen_w, p->pen_h));
}

void paint_oval(const Rect& r)
{
    Port* p = cur();
    if (!p) return;
    record_shape("paint_oval", r);
    fill_with_pen(*p, oval_q(r));
}

void frame_arc(const Rect& r, int16_t start_angle, int16_t arc_angle)
{
    Port* p = cur();
    if (!p) return;
    // The angles travel in a and b, where replay looks for them.
    detail::DrawOp op = make_op("frame_arc");
    op.rect = r;
    op.a = start_angle;
    op.b = arc_angle;
    detail::record(op);
    fill_with_pen(*p, arc_q(r, start_angle, arc_angle, p->pen_w, p->pen_h));
}

void frame_poly(const std::vector<Point>& points)
{
    Port* p = cur();
    if (!p) return;
    QRegion shape = poly_frame_q(points, p->pen_w, p->pen_h);
    detail::DrawOp op = make_op("frame_poly");
    op.points = points;
    op.rect = from_q(shape.boundingRect());
    detail::record(op);
    fill_with_pen(*p, shape);
}

void paint_poly(const std::vector<Point>& points)
{
    Port* p = cur();
    if (!p) return;
    QRegion shape = polygon_q(points);
    detail::DrawOp op = make_op("paint_poly");
    op.points = points;
    op.rect = from_q(shape.boundingRect());
    detail::record(op);
    fill_with_pen(*p, shape);
}

namespace {

// Flattens each rectangle into two points, top left and then bottom right, so a region of 3
// rectangles records 6 points. replay reads them back in the same pairs.
void region_op(const char* name, const Region& region)
{
    detail::DrawOp op = make_op(name);
    for (const Rect& r : region.rects) {
        op.points.push_back(Point{r.top, r.left});
        op.points.push_back(Point{r.bottom, r.right});
    }
    op.rect = region_bounds(region);
    detail::record(op);
}

} // namespace

void frame_region(const Region& region)
{
    Port* p = cur();
    if (!p) return;
    region_op("frame_region", region);
    fill_with_pen(*p, frame_of(to_q(region), p->pen_w, p->pen_h));
}

void paint_region(const Region& region)
{
    Port* p = cur();
    if (!p) return;
    region_op("paint_region", region);
    fill_with_pen(*p, to_q(region));
}

namespace {

// Source pixels as one mode combines them into the destination.
void combine(uint32_t& px, uint32_t source, int16_t mode, uint32_t back)
{
    const int m = mode & 7;
    if (m >= 4) source = (source ^ 0x00FFFFFFu) | 0xFF000000u;
    switch (m & 3) {
    case 0: px = source; break;
    case 1: if ((source | 0xFF000000u) != kWhite) px = source; break;
    case 2: px = (px ^ (source & 0x00FFFFFFu)) | 0xFF000000u; break;
    default: if ((source | 0xFF000000u) != kWhite) px = back; break;
    }
}

struct CopyTarget {
    Port* port = nullptr;
    Surface surface;
    QRegion area;
};

// Fills in the target and says whether any pixel could change. The area lies within the surface,
// the clip and the mask, so callers loop over it without further checks on the destination; the
// source still needs its own.
bool copy_target(const Rect& dst_rect, const Region* mask, CopyTarget& t)
{
    t.port = cur();
    if (!t.port || rect_empty(dst_rect)) return false;
    t.surface = surface_of(*t.port);
    if (!t.surface.pixels) return false;
    t.area = QRegion(to_q(dst_rect)) & drawable(*t.port, t.surface);
    if (mask) t.area &= to_q(*mask);
    return !t.area.isEmpty();
}

// Off only in tests, which hold the row copies against the scaling path.
bool g_copy_rows = true;

// The source position of a destination position, nearest pixel.
inline int map_axis(int d, int dst_start, int dst_size, int src_start, int src_size)
{
    return src_start + int((int64_t(d - dst_start) * src_size) / dst_size);
}

} // namespace

void copy_bits(const PixMap& source, const Rect& src_rect, const Rect& dst_rect, int16_t mode,
               const Region* mask)
{
    // Written straight to the log and not through detail::record, so a copy is not handed to
    // picture_append. It comes before the checks, so a copy that draws nothing is logged as well.
    if (st().logging) {
        DrawRecord r;
        r.op = "copy_bits";
        r.rect = dst_rect;
        r.mode = mode;
        st().log.push_back(r);
    }
    if (!source.base_address || source.pixel_size != 32 || rect_empty(src_rect)) return;
    if (Port* p = cur(); p && p->painter) {
        const QRect have = to_q(src_rect) & to_q(source.bounds);
        if (have.isEmpty()) return;
        const int rb = uint16_t(source.row_bytes) & 0x7FFF;
        // Wraps the caller's memory without copying; the copy() below then takes out the wanted
        // part with its origin moved to the bounds' corner.
        const QImage all(source.base_address, source.bounds.right - source.bounds.left,
                         source.bounds.bottom - source.bounds.top, rb, QImage::Format_ARGB32_Premultiplied);
        painter_image(*p, all.copy(have.translated(-source.bounds.left, -source.bounds.top)), dst_rect, mask);
        return;
    }
    CopyTarget t;
    if (!copy_target(dst_rect, mask, t)) return;
    // Only source pixels inside the map's bounds exist. Destination pixels that map outside this
    // stay as they were.
    const QRect have = to_q(src_rect) & to_q(source.bounds);
    if (have.isEmpty()) return;
    const int rb = uint16_t(source.row_bytes) & 0x7FFF;
    // When source and destination share pixels (scrolling) the source rectangle is
    // copied out first; otherwise it is read where it lies.
    const uintptr_t source_start = reinterpret_cast<uintptr_t>(source.base_address);
    const uintptr_t source_end = source_start + size_t(source.bounds.bottom - source.bounds.top) * size_t(rb);
    const uintptr_t target_start = reinterpret_cast<uintptr_t>(t.surface.pixels);
    const uintptr_t target_end = target_start + size_t(t.surface.height) * size_t(t.surface.row_bytes);
    // Two half-open ranges overlap when each starts before the other ends. Without the copy,
    // scrolling down by one row would read row 1 after row 0 had been written over it, and the
    // first row would repeat all the way down.
    const bool shared = source_start < target_end && target_start < source_end;
    std::vector<uint32_t> copy;
    if (shared) {
        copy.resize(size_t(have.width()) * size_t(have.height()));
        for (int y = 0; y < have.height(); ++y) {
            const uint8_t* row = source.base_address + size_t(have.top() + y - source.bounds.top) * size_t(rb);
            std::memcpy(&copy[size_t(y) * size_t(have.width())], row + size_t(have.left() - source.bounds.left) * 4,
                        size_t(have.width()) * 4);
        }
    }
    // The source pixel at (sx, sy), a point of `have`.
    auto source_at = [&](int sx, int sy) -> const uint32_t* {
        if (shared) return &copy[size_t(sy - have.top()) * size_t(have.width()) + size_t(sx - have.left())];
        return reinterpret_cast<const uint32_t*>(source.base_address + size_t(sy - source.bounds.top) * size_t(rb)) +
               (sx - source.bounds.left);
    };
    const int sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
    const int dw = dst_rect.right - dst_rect.left, dh = dst_rect.bottom - dst_rect.top;
    const uint32_t back = argb(t.port->back);
    if (sw == dw && sh == dh && g_copy_rows) {
        // Same size: each destination row takes one run of source pixels, so a copy is
        // a row copy and the other modes need no scaling per pixel.
        const int dx = src_rect.left - dst_rect.left, dy = src_rect.top - dst_rect.top;
        const bool plain_copy = (mode & 7) == 0;
        for (const QRect& r : t.area) {
            // Narrows the run to columns whose source exists. With dx = 5 and source columns 0 to
            // 9, destination columns -5 to 4 qualify; the rows below are limited the same way.
            const int x0 = std::max(r.left(), have.left() - dx), x1 = std::min(r.right(), have.right() - dx);
            if (x0 > x1) continue;
            const size_t count = size_t(x1 - x0 + 1);
            for (int y = std::max(r.top(), have.top() - dy); y <= std::min(r.bottom(), have.bottom() - dy); ++y) {
                const uint32_t* from = source_at(x0 + dx, y + dy);
                uint32_t* to = &t.surface.at(x0, y);
                // Source and target cannot overlap here, as shared pixels were copied out above,
                // which memcpy requires.
                if (plain_copy) std::memcpy(to, from, count * 4);
                else for (size_t i = 0; i < count; ++i) combine(to[i], from[i], mode, back);
            }
        }
        show_drawn(*t.port, t.area);
        return;
    }
    for (const QRect& r : t.area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int sy = map_axis(y, dst_rect.top, dh, src_rect.top, sh);
            if (sy < have.top() || sy > have.bottom()) continue;
            for (int x = r.left(); x <= r.right(); ++x) {
                const int sx = map_axis(x, dst_rect.left, dw, src_rect.left, sw);
                if (sx < have.left() || sx > have.right()) continue;
                combine(t.surface.at(x, y), *source_at(sx, sy), mode, back);
            }
        }
    }
    show_drawn(*t.port, t.area);
}

void copy_bits(const BitMap& source, const Rect& src_rect, const Rect& dst_rect, int16_t mode,
               const Region* mask)
{
    if (st().logging) {
        DrawRecord r;
        r.op = "copy_bits";
        r.rect = dst_rect;
        r.mode = mode;
        st().log.push_back(r);
    }
    if (!source.base_address || rect_empty(src_rect)) return;
    if (Port* p = cur(); p && p->painter) {
        // Set bits in the foreground colour; clear bits in the background colour when
        // copying, left alone otherwise.
        const QRect have = to_q(src_rect) & to_q(source.bounds);
        if (have.isEmpty()) return;
        QImage image(have.size(), QImage::Format_ARGB32);
        const int m = mode & 7;
        const QRgb fore = q_color(p->fore).rgb(), back = q_color(p->back).rgb();
        for (int y = 0; y < have.height(); ++y) {
            const uint8_t* row =
                source.base_address + size_t(have.top() + y - source.bounds.top) * size_t(source.row_bytes);
            for (int x = 0; x < have.width(); ++x) {
                const int bx = have.left() + x - source.bounds.left;
                // Bits are packed eight to a byte with the leftmost in bit 7. bx = 10 is byte 1,
                // bit 5.
                bool bit = (row[bx >> 3] >> (7 - (bx & 7))) & 1;
                if (m >= 4) bit = !bit;
                // Zero is fully transparent in this format, so pixels that no case sets leave the
                // page showing through.
                QRgb px = 0;
                if ((m & 3) == 0) px = bit ? fore : back;
                else if ((m & 3) == 1 && bit) px = fore;
                else if ((m & 3) == 3 && bit) px = back;
                image.setPixel(x, y, px);
            }
        }
        painter_image(*p, image, dst_rect, mask);
        return;
    }
    CopyTarget t;
    if (!copy_target(dst_rect, mask, t)) return;
    const QRect have = to_q(src_rect) & to_q(source.bounds);
    if (have.isEmpty()) return;
    const int sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
    const int dw = dst_rect.right - dst_rect.left, dh = dst_rect.bottom - dst_rect.top;
    const uint32_t fore = argb(t.port->fore), back = argb(t.port->back);
    const int m = mode & 7;
    for (const QRect& r : t.area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int sy = map_axis(y, dst_rect.top, dh, src_rect.top, sh);
            if (sy < have.top() || sy > have.bottom()) continue;
            const uint8_t* row = source.base_address + size_t(sy - source.bounds.top) * size_t(source.row_bytes);
            for (int x = r.left(); x <= r.right(); ++x) {
                const int sx = map_axis(x, dst_rect.left, dw, src_rect.left, sw);
                if (sx < have.left() || sx > have.right()) continue;
                const int bx = sx - source.bounds.left;
                bool bit = (row[bx >> 3] >> (7 - (bx & 7))) & 1;
                // The upper four modes use the inverse of the source, so after this flip two bits
                // of the mode are enough to choose.
                if (m >= 4) bit = !bit;
                uint32_t& px = t.surface.at(x, y);
                switch (m & 3) {
                case 0: px = bit ? fore : back; break;
                case 1: if (bit) px = fore; break;
                case 2: if (bit) px = (px ^ 0x00FFFFFFu) | 0xFF000000u; break;
                default: if (bit) px = back; break;
                }
            }
        }
    }
    show_drawn(*t.port, t.area);
}

namespace {

// The block holds width and height as 16-bit numbers, then rows of 4-byte pixels without padding.
// A 2 by 3 image therefore needs 4 + 24 = 28 bytes; a shorter block, or a size of 0 or less, gives
// a null image. The numbers are copied out byte by byte, as the block need not be aligned.
QImage image_of_block(const char* block, size_t size)
{
    if (!block || size < 4) return QImage();
    int16_t width, height;
    std::memcpy(&width, block, 2);
    std::memcpy(&height, block + 2, 2);
    if (width <= 0 || height <= 0 || size < 4 + size_t(width) * size_t(height) * 4) return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), block + 4 + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    return image;
}

// Draws an image scaled into the rectangle over the port's pixels, inside its clip.
void draw_image(Port& p, const QImage& image, const Rect& r)
{
    if (p.painter) {
        painter_image(p, image, r, nullptr);
        return;
    }
    Surface s = surface_of(p);
    if (!s.pixels || rect_empty(r)) return;
    const QRegion area = QRegion(to_q(r)) & drawable(p, s);
    if (area.isEmpty()) return;
    // This image is a view onto the port's pixels, so the painter writes straight into them.
    // Painting ends before show_drawn, so the finished pixels are what is presented.
    QImage view(s.pixels, s.width, s.height, s.row_bytes, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&view);
    // Moves the origin so that clip and target can stay in local coordinates, even when the
    // surface does not start at (0, 0).
    painter.translate(-s.left, -s.top);
    painter.setClipRegion(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(to_q(r), image);
    painter.end();
    show_drawn(p, area);
}

} // namespace

bool draw_color_image(const char* block, size_t size, const Rect& r)
{
    QImage image = image_of_block(block, size);
    if (image.isNull()) return false;
    detail::DrawOp op = make_op("image");
    op.rect = r;
    // Keeps just the header and pixels the image needs, leaving out trailing bytes, so replay can
    // decode the same block again.
    op.data.assign(block, 4 + size_t(image.width()) * size_t(image.height()) * 4);
    detail::record(op);
    if (Port* p = cur()) draw_image(*p, image, r);
    // True means the block could be decoded, also when there is no current port to draw on.
    return true;
}

void detail::image_draw_current(const QImage& image, const Rect& r)
{
    detail::DrawOp op = make_op("image");
    op.rect = r;
    detail::record(op);
    if (Port* p = cur()) draw_image(*p, image, r);
}

void flush_port(Port* port, const Rect* local)
{
    if (!port || !port->window) return;
    // A flush is seen at once, also in a loop that draws frame after frame between its
    // looks at the events.
    window_present_now(port->window, local ? *local : window_port_bounds(port->window));
}

// ---------------------------------------------------------------------------------
// Text

void text_font_set(int16_t font) { if (Port* p = cur()) p->font = font; }
void text_size_set(int16_t size) { if (Port* p = cur()) p->size = size; }
void text_face_set(int16_t face) { if (Port* p = cur()) p->face = face; }
void text_mode_set(int16_t mode) { if (Port* p = cur()) p->text_mode = mode; }
int16_t text_font() { Port* p = cur(); return p ? p->font : 0; }
int16_t text_size() { Port* p = cur(); return p ? p->size : 0; }
int16_t text_face() { Port* p = cur(); return p ? p->face : 0; }
int16_t text_mode() { Port* p = cur(); return p ? p->text_mode : int16_t(mode_src_or); }

FontInfo font_info()
{
    Port* p = cur();
    QFontMetrics m(p ? font_of(*p) : font_of(0, 0, 0));
    FontInfo info;
    info.ascent = int16_t(m.ascent());
    info.descent = int16_t(m.descent());
    info.width_max = int16_t(m.maxWidth());
    info.leading = int16_t(std::max(0, m.leading()));
    return info;
}

int16_t text_width(const char* text, size_t length)
{
    if (!text || length == 0) return 0;
    Port* p = cur();
    QFontMetrics m(p ? font_of(*p) : font_of(0, 0, 0));
    // Limited to the largest 16-bit value, so a very long text does not come out negative.
    return int16_t(std::min(32767, m.horizontalAdvance(QString::fromUtf8(text, qsizetype(length)))));
}

void draw_text(const char* text, size_t length)
{
    draw_text_rotated(text, length, 0, Point{});
}

// Records the text, moves the pen, then draws either as text on a device or through a glyph mask
// on pixels. The pen advances by the text's width along the unturned line even when turned, and
// also when nothing can be drawn, so successive runs line up the same everywhere.
void draw_text_rotated(const char* text, size_t length, int16_t degrees, Point centre)
{
    Port* p = cur();
    if (!p || !text || length == 0) return;
    const QFont font = font_of(*p);
    const QFontMetrics m(font);
    const QString string = QString::fromUtf8(text, qsizetype(length));
    const int width = m.horizontalAdvance(string);
    const Point at = p->pen;
    // Whole turns drop out: 360 becomes 0 and takes the upright path, and 370 becomes 10.
    degrees = int16_t(degrees % 360);
    const bool turned = degrees != 0;

    detail::DrawOp op = make_op("text");
    op.rect = Rect{int16_t(at.v - m.ascent()), at.h, int16_t(at.v + m.descent()), int16_t(at.h + width)};
    op.points = {at};
    if (turned) {
        op.a = degrees;
        op.points.push_back(centre);
    }
    op.data.assign(text, length);
    detail::record(op);
    p->pen.h = int16_t(at.h + width);
    // Turned clockwise about the centre, as the screen's y axis points down.
    QTransform turn;
    // Applied to a point, these run from right to left: move the centre to the origin, turn, move
    // back. About (0, 0), 90 degrees takes (10, 0) to (0, 10), which is downwards on the screen.
    if (turned) turn.translate(centre.h, centre.v).rotate(degrees).translate(-centre.h, -centre.v);

    if (p->painter) {
        // Text stays text on a device.
        const int mode = p->text_mode & 7;
        // Exclusive-or marks nothing on a device, so it returns before a page is begun for it.
        if ((mode & 3) == 2 || !painter_ready(*p)) return;
        QPainter& painter = *p->painter;
        painter.save();
        painter.setClipRegion(painter_clip(*p));
        if (mode == 0 && !turned)
            painter.fillRect(QRect(at.h, at.v - m.ascent(), width, m.height()), q_color(p->back));
        // Unhinted on paper, so that the glyphs sit where their outlines put them.
        QFont outline = font;
        outline.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(outline);
        painter.setPen(q_color((mode & 3) == 3 ? p->back : p->fore));
        if (turned) painter.setTransform(turn, true);
        painter.drawText(QPointF(at.h, at.v), string);
        painter.restore();
        return;
    }

    Surface s = surface_of(*p);
    if (!s.pixels) return;
    // The glyphs are drawn into a mask first; the mode then decides what each of
    // their pixels does.
    const int pad = std::max(4, m.height() / 2);
    // The padding leaves room for glyph parts that reach past their advance or line height, such
    // as a slanted last letter; without it the mask would cut them off.
    const QRect upright(at.h - pad, at.v - m.ascent() - pad, width + 2 * pad, m.height() + 2 * pad);
    const QRect box = turned ? turn.mapRect(upright) : upright;
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull()) return;
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.translate(-box.left(), -box.top());
        // Combined with the move above instead of replacing it, so the turn happens in port
        // coordinates and the result still lands inside the mask.
        if (turned) painter.setTransform(turn, true);
        painter.drawText(QPoint(at.h, at.v), string);
    }
    // A turned text has no background cell: only its glyphs are drawn.
    const QRect cell = turned ? QRect() : QRect(at.h, at.v - m.ascent(), width, m.height());
    const int mode = p->text_mode & 7;
    QRegion area = QRegion(box) & drawable(*p, s);
    const uint32_t fore = argb(p->fore), back = argb(p->back);
    for (const QRect& r : area) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(mask.constScanLine(y - box.top()));
            for (int x = r.left(); x <= r.right(); ++x) {
                // The mask began fully transparent, so its alpha alone tells glyph from
                // background.
                bool bit = (row[x - box.left()] >> 24) >= 0x80;
                const bool in_cell = cell.contains(x, y);
                // Inverted modes swap glyph and background inside the cell only; without the cell
                // test the padding around the text would be painted too.
                if (mode >= 4) bit = !bit && in_cell;
                uint32_t& px = s.at(x, y);
                switch (mode & 3) {
                case 0: if (bit) px = fore; else if (in_cell) px = back; break;
                case 1: if (bit) px = fore; break;
                case 2: if (bit) px = (px ^ 0x00FFFFFFu) | 0xFF000000u; break;
                default: if (bit) px = back; break;
                }
            }
        }
    }
    show_drawn(*p, area);
}

// ---------------------------------------------------------------------------------
// Recording and replay

namespace detail {

// Without a current port the op keeps its default state, so an image or region can still be
// recorded.
void op_state_from_port(DrawOp& op)
{
    Port* p = cur();
    if (!p) return;
    op.pen_w = p->pen_w;
    op.pen_h = p->pen_h;
    op.mode = p->mode;
    op.pattern = p->pattern;
    op.fore = p->fore;
    op.back = p->back;
    op.font = p->font;
    op.size = p->size;
    op.face = p->face;
    op.text_mode = p->text_mode;
}

void picture_append(const DrawOp& op);

void record(const DrawOp& op)
{
    if (st().logging) {
        DrawRecord r;
        r.op = op.op;
        r.rect = op.rect;
        // The mode logged is the one that governs the op: the text mode for text, the number in a
        // for a comment, and the pen mode for the rest.
        r.mode = op.op == "text" ? op.text_mode : op.op == "comment" ? op.a : op.mode;
        if (op.op == "text" || op.op == "comment") r.text = op.data;
        st().log.push_back(std::move(r));
    }
    // Runs whether or not the log is on; the log and the picture are fed independently.
    picture_append(op);
}

// Puts the op's state on the current port and calls the public function that made it. That
// function records again, so a replay shows up in the log and reaches picture_append like fresh
// drawing. Names it does not know, and a line without exactly two points, draw nothing.
void replay(const DrawOp& op)
{
    Port* p = cur();
    if (!p) return;
    const Port saved = *p;
    p->pen_w = op.pen_w;
    p->pen_h = op.pen_h;
    p->mode = op.mode;
    p->pattern = op.pattern;
    p->fore = op.fore;
    p->back = op.back;
    p->font = op.font;
    p->size = op.size;
    p->face = op.face;
    p->text_mode = op.text_mode;
    const std::string& o = op.op;
    if (o == "line" && op.points.size() == 2) {
        p->pen = op.points[0];
        line_to(op.points[1].h, op.points[1].v);
    } else if (o == "frame_rect") frame_rect(op.rect);
    else if (o == "paint_rect") paint_rect(op.rect);
    else if (o == "erase_rect") erase_rect(op.rect);
    else if (o == "invert_rect") invert_rect(op.rect);
    else if (o == "frame_oval") frame_oval(op.rect);
    else if (o == "paint_oval") paint_oval(op.rect);
    else if (o == "frame_arc") frame_arc(op.rect, op.a, op.b);
    else if (o == "frame_poly") frame_poly(op.points);
    else if (o == "paint_poly") paint_poly(op.points);
    else if (o == "frame_region" || o == "paint_region") {
        Region region;
        // Takes the points two at a time, as region_op wrote them; a last one without a partner is
        // ignored.
        for (size_t i = 0; i + 1 < op.points.size(); i += 2)
            region.rects.push_back(Rect{op.points[i].v, op.points[i].h, op.points[i + 1].v, op.points[i + 1].h});
        region = from_q(to_q(region));
        if (o == "frame_region") frame_region(region);
        else paint_region(region);
    } else if (o == "text" && !op.points.empty()) {
        p->pen = op.points[0];
        // The angle and the second point are recorded only for turned text, so their presence
        // picks the call.
        if (op.a != 0 && op.points.size() > 1) draw_text_rotated(op.data.data(), op.data.size(), op.a, op.points[1]);
        else draw_text(op.data.data(), op.data.size());
    } else if (o == "image") {
        draw_color_image(op.data.data(), op.data.size(), op.rect);
    }
    // Comments draw nothing on screen.
    const Point pen = p->pen;
    *p = saved;
    if (o == "line" || o == "text") p->pen = pen;
}

} // namespace detail

// ---------------------------------------------------------------------------------
// The draw log and reset

void draw_log_start()
{
    st().logging = true;
    st().log.clear();
}

std::vector<DrawRecord> draw_log_take()
{
    // Hands over what was logged and leaves the log empty but running, so successive calls return
    // successive stretches of drawing.
    std::vector<DrawRecord> out;
    out.swap(st().log);
    return out;
}

void draw_log_stop()
{
    st().logging = false;
    st().log.clear();
}

void detail::copy_rows_set(bool on)
{
    g_copy_rows = on;
}

// Frees every port, so Port pointers held by callers are no longer usable afterwards. The current
// pointer is cleared before its owner goes, and recording and the cursor return to their starting
// state along with it.
void graphics_layer_reset()
{
    g_copy_rows = true;
    State& s = st();
    s.current = nullptr;
    s.window_ports.clear();
    s.offscreen.clear();
    s.logging = false;
    s.log.clear();
    detail::picture_reset();
    detail::cursor_reset();
}

} // namespace pl
