// 2D drawing in the current port, polygons, the region-based hit tests and the
// outline tracking loops.
#include <cstring>
#include <string>
#include <vector>

#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "gm_layer_convert.h"
#include "mm_memory_mgr.h"
#include "pl_graphics.h"

namespace {


// Copies the points out of the handle block in the drawing layer's v, h order, so drawing no
// longer depends on where the block lies. No closing point is added.
std::vector<pl::Point> outline_of(gm_2d_polygon_type** polygon)
{
    std::vector<pl::Point> points;
    const int16_t count = gm_2d_polygon_count_f(polygon);
    const gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
    points.reserve(size_t(count));
    for (int16_t i = 0; i < count; ++i) points.push_back(pl::Point{p[i].y, p[i].x});
    return points;
}

// Half-open test: with left 0 and right 10, x = 9 is inside and x = 10 is outside.
bool in_rect(const gm_2d_point_type& p, const gm_2d_rect_type& r)
{
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The UTF-8 characters of a text, one string each.
std::vector<std::string> characters_of(const char* text, size_t length)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < length) {
        // A character is its first byte plus the continuation bytes (10xxxxxx) after it. Starting
        // at 1 guarantees progress even on a stray continuation byte.
        size_t n = 1;
        while (i + n < length && (uint8_t(text[i + n]) & 0xC0) == 0x80) ++n;
        out.emplace_back(text + i, n);
        i += n;
    }
    return out;
}

std::string joined(const std::vector<std::string>& characters)
{
    std::string out;
    for (const std::string& c : characters) out += c;
    return out;
}

int16_t width_of(const std::string& text)
{
    return pl::text_width(text.data(), text.size());
}

} // namespace

// ---------------------------------------------------------------------------------
// Coordinates

void gm_2d_point_local_to_global(gm_2d_point_type* point)
{
    const pl::Point g = pl::local_to_global(pl::Point{point->y, point->x});
    point->y = g.v;
    point->x = g.h;
}

void gm_2d_point_global_to_local(gm_2d_point_type* point)
{
    const pl::Point l = pl::global_to_local(pl::Point{point->y, point->x});
    point->y = l.v;
    point->x = l.h;
}

void gm_2d_rect_local_to_global(gm_2d_rect_type* rect)
{
    gm_2d_point_type top_left{rect->top, rect->left}, bottom_right{rect->bottom, rect->right};
    gm_2d_point_local_to_global(&top_left);
    gm_2d_point_local_to_global(&bottom_right);
    *rect = gm_2d_rect_type{top_left.y, top_left.x, bottom_right.y, bottom_right.x};
}

// ---------------------------------------------------------------------------------
// Shapes, lines and text

void gm_2d_rect_frame(gm_2d_rect_type* rect) { pl::frame_rect(gm_rect_to_layer(*rect)); }
void gm_2d_rect_fill(gm_2d_rect_type* rect) { pl::paint_rect(gm_rect_to_layer(*rect)); }
void gm_2d_rect_clear(gm_2d_rect_type* rect) { pl::erase_rect(gm_rect_to_layer(*rect)); }
void gm_2d_rect_invert(gm_2d_rect_type* rect) { pl::invert_rect(gm_rect_to_layer(*rect)); }

void gm_2d_rect_hilite(gm_2d_rect_type* rect)
{
    pl::hilite_mode_set();
    pl::invert_rect(gm_rect_to_layer(*rect));
}

void gm_2d_circle_frame(int16_t h, int16_t v, int16_t radius)
{
    gm_2d_oval_frame(h, v, radius, radius);
}

void gm_2d_circle_fill(int16_t h, int16_t v, int16_t radius)
{
    gm_2d_oval_fill(h, v, radius, radius);
}

// Centre and radii become a bounding rectangle: h = 50 with rh = 10 spans 40 to 60.
void gm_2d_oval_frame(int16_t h, int16_t v, int16_t rh, int16_t rv)
{
    pl::frame_oval(pl::Rect{int16_t(v - rv), int16_t(h - rh), int16_t(v + rv), int16_t(h + rh)});
}

void gm_2d_oval_fill(int16_t h, int16_t v, int16_t rh, int16_t rv)
{
    pl::paint_oval(pl::Rect{int16_t(v - rv), int16_t(h - rh), int16_t(v + rv), int16_t(h + rh)});
}

void gm_2d_arc_frame(int16_t h, int16_t v, int16_t radius, float start, float end)
{
    // The platform counts clockwise from the top, so the start is turned by half a circle and both
    // angles change sign. An arc from 90 to 180 becomes start -270, sweep -90: from the right-hand
    // side counter-clockwise to the top. The casts drop fractions of a degree.
    const int16_t platform_start = int16_t(-(start + 180.0f));
    const int16_t platform_arc = int16_t(-(end - start));
    pl::frame_arc(pl::Rect{int16_t(v - radius), int16_t(h - radius), int16_t(v + radius), int16_t(h + radius)},
                  platform_start, platform_arc);
}

void gm_2d_move_to(int16_t h, int16_t v) { pl::move_to(h, v); }
void gm_2d_move(int16_t dh, int16_t dv) { pl::move(dh, dv); }
void gm_2d_line_to(int16_t h, int16_t v) { pl::line_to(h, v); }
void gm_2d_line(int16_t dh, int16_t dv) { pl::line(dh, dv); }

void gm_2d_polygon_frame(gm_2d_polygon_type** polygon)
{
    if (!polygon) return;
    char** handle = reinterpret_cast<char**>(polygon);
    // The state is saved and put back rather than simply unlocked, so a polygon the caller had
    // locked stays locked.
    int16_t state = 0;
    mm_handle_state_get(handle, &state);
    mm_handle_lock(handle);
    pl::frame_poly(outline_of(polygon));
    mm_handle_state_set(handle, state);
}

void gm_2d_polygon_fill(gm_2d_polygon_type** polygon)
{
    if (!polygon) return;
    // Filling also refreshes the stored bounds, so unlike framing it writes to the polygon.
    gm_2d_polygon_rect_calc(polygon);
    pl::paint_poly(outline_of(polygon));
}

void gm_2d_str_draw(char* text)
{
    if (text) pl::draw_text(text, std::strlen(text));
}

void gm_2d_text_draw(char* text, int16_t length)
{
    if (text && length > 0) pl::draw_text(text, size_t(length));
}

int16_t gm_2d_str_measure_f(char* text)
{
    return text ? pl::text_width(text, std::strlen(text)) : 0;
}

int16_t gm_2d_text_measure_f(char* text, int16_t length)
{
    return (text && length > 0) ? pl::text_width(text, size_t(length)) : 0;
}

void gm_2d_str_draw_to_fit(char* text, int16_t width, unsigned char shorten)
{
    if (!text) return;
    const std::string whole(text);
    // Fitting means strictly narrower than `width`. The next measurement is made in the condensed
    // face, so shortening starts only when condensing was not enough.
    if (width_of(whole) >= width) pl::text_face_set(GM_STYLE_CONDENSED);
    if (width_of(whole) < width) {
        pl::draw_text(whole.data(), whole.size());
        pl::text_face_set(GM_STYLE_PLAIN);
        return;
    }
    std::vector<std::string> copy = characters_of(whole.data(), whole.size());
    // This cap applies even when `shorten` is 0; the text is then drawn condensed although it is
    // too wide.
    if (copy.size() > 256) copy.resize(256);
    static const std::string kEllipsis = "\xE2\x80\xA6";
    while (shorten && !copy.empty() && width_of(joined(copy)) >= width) {
        // Not even a single character fits, so nothing is drawn, but the plain face is still
        // restored.
        if (copy.size() == 1) {
            pl::text_face_set(GM_STYLE_PLAIN);
            return;
        }
        // Dropping one character and overwriting the new last one makes room for the ellipsis:
        // abcd becomes ab plus ellipsis, then a plus ellipsis, then the ellipsis alone.
        copy.pop_back();
        copy.back() = kEllipsis;
    }
    const std::string shown = joined(copy);
    pl::draw_text(shown.data(), shown.size());
    pl::text_face_set(GM_STYLE_PLAIN);
}

// ---------------------------------------------------------------------------------
// Polygons

gm_2d_polygon_type** gm_2d_polygon_create_f(int16_t count)
{
    // A negative count is treated as 0. Three points need 10 + 4 x 3 = 22 bytes; the 16-bit size
    // field holds at most 8189 points. Only that field is filled in here, not the bounds or
    // points.
    if (count < 0) count = 0;
    const int32_t size = GM_2D_POLYGON_HEAD_SIZE + 4 * int32_t(count);
    char** handle = mm_handle_create_f(size);
    if (!handle) return nullptr;
    auto** polygon = reinterpret_cast<gm_2d_polygon_type**>(handle);
    (*polygon)->size = int16_t(size);
    return polygon;
}

void gm_2d_polygon_dispose(gm_2d_polygon_type** polygon)
{
    if (polygon) mm_handle_dispose(reinterpret_cast<char**>(polygon));
}

// Rewrites the size field only. The block is not resized, so the count must fit what was
// allocated, and the bounds keep their old value.
void gm_2d_polygon_size_set(gm_2d_polygon_type** polygon, int16_t count)
{
    (*polygon)->size = int16_t(GM_2D_POLYGON_HEAD_SIZE + 4 * count);
}

// The stored bounds move with the points, so bounds that were right stay right without a new
// calculation.
void gm_2d_polygon_offset(gm_2d_polygon_type** polygon, int16_t dh, int16_t dv)
{
    gm_2d_rect_type bounds = (*polygon)->bounds;
    gm_2d_rect_offset(&bounds, dh, dv);
    (*polygon)->bounds = bounds;
    const int16_t count = gm_2d_polygon_count_f(polygon);
    gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
    for (int16_t i = 0; i < count; ++i) {
        p[i].y = int16_t(p[i].y + dv);
        p[i].x = int16_t(p[i].x + dh);
    }
}

void gm_2d_polygon_rect_calc(gm_2d_polygon_type** polygon)
{
    const int16_t count = gm_2d_polygon_count_f(polygon);
    if (count == 0) return;
    gm_2d_rect_type bounds = (*polygon)->bounds;
    gm_2d_points_rect_calc(gm_2d_polygon_points_f(polygon), count, &bounds);
    (*polygon)->bounds = bounds;
}

// Drops consecutive repeats in place, comparing each point with the last one kept: A A B B A
// becomes A B A, so a closing point survives when other points lie between.
void gm_2d_polygon_compress(gm_2d_polygon_type** polygon)
{
    const int16_t count = gm_2d_polygon_count_f(polygon);
    if (count < 2) return;
    gm_2d_point_type* p = gm_2d_polygon_points_f(polygon);
    int16_t kept = 1;
    for (int16_t i = 1; i < count; ++i) {
        if (p[i].y == p[kept - 1].y && p[i].x == p[kept - 1].x) continue;
        p[kept++] = p[i];
    }
    gm_2d_polygon_size_set(polygon, kept);
}

void gm_2d_polygon_dump(gm_2d_polygon_type**) {}

// ---------------------------------------------------------------------------------
// Hit tests over the polygon's outline region. They answer only: nothing is drawn,
// so hit testing leaves no marks in the window.

unsigned char gm_2d_rect_in_polygon_f(gm_2d_rect_type* rect, gm_2d_polygon_type** polygon)
{
    const pl::Region outline = pl::region_from_polygon(outline_of(polygon));
    if (pl::region_empty(outline)) return 0;
    return pl::region_meets_rect(outline, gm_rect_to_layer(*rect)) ? 1 : 0;
}

// Needs up-to-date stored bounds, since a point outside them by more than 2 is turned away at
// once. Then come the edge test, the region, a small rectangle around the point and the region
// grown by 2; the first match answers 1.
unsigned char gm_2d_point_in_polygon_f(gm_2d_point_type* p, gm_2d_polygon_type** polygon)
{
    gm_2d_rect_type near = (*polygon)->bounds;
    gm_2d_rect_inset(&near, -2, -2);
    if (!in_rect(*p, near)) return 0;
    if (gm_2d_point_on_polygon_f(p, polygon, 2)) return 1;
    const pl::Region outline = pl::region_from_polygon(outline_of(polygon));
    // The point is already close to the bounds here, so an outline too thin to have a region
    // counts as hit.
    if (pl::region_empty(outline)) return 1;
    const pl::Point point{p->y, p->x};
    if (pl::region_contains(outline, point)) return 1;
    gm_2d_rect_type around{int16_t(p->y - 1), int16_t(p->x - 1), int16_t(p->y + 1), int16_t(p->x + 1)};
    if (gm_2d_rect_in_polygon_f(&around, polygon)) return 1;
    return pl::region_contains(pl::region_inset(outline, -2, -2), point) ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// Tracking

namespace {

// Drawing the same outline twice in XOR mode restores what was beneath it, which is how the
// tracking erases.
void xor_pen()
{
    gm_pattern_and_line_style_set(4);
    gm_mode_set(GM_MODE_PAT_XOR);
}

void feedback_pen()
{
    gm_pattern_and_line_style_set(1);
    gm_mode_set(GM_MODE_PAT_COPY);
}

} // namespace

// Each pass places the original rectangle by the whole distance from `start`, so corrections never
// add up. `limit` and `feedback` may be null, `valid` may not.
unsigned char gm_2d_rect_track_f(gm_2d_rect_type* rect, gm_2d_rect_type* limit, gm_2d_rect_type* valid,
                                 gm_2d_point_type* start, gm_2d_rect_feedback_type feedback, intptr_t parameter)
{
    const int16_t w = int16_t(rect->right - rect->left), h = int16_t(rect->bottom - rect->top);
    const gm_2d_point_type anchor = *start;
    gm_2d_point_type previous = *start, current = *start;
    xor_pen();
    gm_2d_rect_frame(rect);
    gm_2d_rect_type last = *rect;
    for (;;) {
        const gm_2d_rect_type old = last;
        gm_2d_rect_type next = *rect;
        gm_2d_rect_offset(&next, int16_t(current.x - anchor.x), int16_t(current.y - anchor.y));
        if (limit) {
            // The opposite edge is rebuilt from the saved size, so the rectangle slides without
            // shrinking: 30 wide at left -10 against a limit of 0 becomes 0 to 30. If it is larger
            // than the limit, the right and bottom checks come last and win.
            if (next.left < limit->left) { next.left = limit->left; next.right = int16_t(next.left + w); }
            if (next.right > limit->right) { next.right = limit->right; next.left = int16_t(next.right - w); }
            if (next.top < limit->top) { next.top = limit->top; next.bottom = int16_t(next.top + h); }
            if (next.bottom > limit->bottom) { next.bottom = limit->bottom; next.top = int16_t(next.bottom - h); }
        }
        unsigned char inside = 0;
        // Drawing and erasing each depend on whether their own mouse position was inside `valid`,
        // so the two pair up. With the start inside, the first pass completes three XOR drawings,
        // the initial frame included, and the outline stays visible.
        if (in_rect(current, *valid)) {
            gm_2d_rect_frame(&next);
            inside = 1;
        }
        if (in_rect(previous, *valid)) {
            gm_2d_rect_type erase = old;
            gm_2d_rect_frame(&erase);
        }
        if (feedback) {
            feedback_pen();
            feedback(&next, inside, parameter);
            xor_pen();
        }
        // Recorded after the feedback call, so a feedback function must leave the rectangle as it
        // is, or the next erase would not match what was drawn.
        last = next;
        previous = current;
        const bool moved = gm_mouse_change_wait(&previous, &current);
        if (!moved || !gm_mouse_down_f()) break;
    }
    // Takes the visible outline off the screen. If it was already hidden outside `valid`, this
    // draws it and the second call below removes it again.
    gm_2d_rect_frame(&last);
    unsigned char kept = 0;
    if (in_rect(current, *valid)) {
        *rect = last;
        kept = 1;
    } else {
        gm_2d_rect_frame(&last);
    }
    gm_mode_set(GM_MODE_PAT_COPY);
    gm_pattern_and_line_style_set(1);
    return kept;
}

unsigned char gm_2d_polygon_track_f(gm_2d_polygon_type** polygon, gm_2d_rect_type* limit, gm_2d_rect_type* valid,
                                    gm_2d_point_type* start, gm_2d_polygon_feedback_type feedback,
                                    intptr_t parameter)
{
    char** source = reinterpret_cast<char**>(polygon);
    char** work_handle = mm_handle_duplicate_f(source);
    char** drawn_handle = work_handle ? mm_handle_duplicate_f(source) : nullptr;
    // `work` holds the position being computed, `drawn` the one on screen. Without both, the call
    // answers 0 before anything is drawn or changed.
    if (!work_handle || !drawn_handle) {
        if (work_handle) mm_handle_dispose(work_handle);
        return 0;
    }
    auto** work = reinterpret_cast<gm_2d_polygon_type**>(work_handle);
    auto** drawn = reinterpret_cast<gm_2d_polygon_type**>(drawn_handle);
    const int32_t size = mm_handle_size_get_f(source);
    const gm_2d_point_type anchor = *start;
    gm_2d_point_type previous = *start, current = *start;
    gm_mode_set(GM_MODE_PAT_XOR);
    gm_2d_polygon_frame(polygon);
    for (;;) {
        // Starting again from the untouched original keeps offsets and limit corrections from
        // adding up between passes.
        std::memcpy(*work_handle, *source, size_t(size));
        gm_2d_polygon_offset(work, int16_t(current.x - anchor.x), int16_t(current.y - anchor.y));
        gm_2d_polygon_rect_calc(work);
        if (limit) {
            const gm_2d_rect_type b = (*work)->bounds;
            int16_t dv = 0, dh = 0;
            // The overshoot becomes a shift: a left edge at -10 against a limit of 0 gives dh =
            // 10. If both sides overshoot, the bottom and right values replace the earlier ones.
            if (b.top < limit->top) dv = int16_t(limit->top - b.top);
            if (b.bottom > limit->bottom) dv = int16_t(limit->bottom - b.bottom);
            if (b.left < limit->left) dh = int16_t(limit->left - b.left);
            if (b.right > limit->right) dh = int16_t(limit->right - b.right);
            gm_2d_polygon_offset(work, dh, dv);
        }
        unsigned char inside = 0;
        if (in_rect(current, *valid)) {
            gm_2d_polygon_frame(work);
            inside = 1;
        }
        // `drawn` still holds the previous pass, so this second XOR removes the old outline; only
        // afterwards may it be overwritten.
        if (in_rect(previous, *valid)) gm_2d_polygon_frame(drawn);
        if (feedback) {
            feedback_pen();
            feedback(work, inside, parameter);
            gm_mode_set(GM_MODE_PAT_XOR);
        }
        std::memcpy(*drawn_handle, *work_handle, size_t(size));
        previous = current;
        const bool moved = gm_mouse_change_wait(&previous, &current);
        if (!moved || !gm_mouse_down_f()) break;
    }
    gm_2d_polygon_frame(drawn);
    unsigned char kept = 0;
    if (in_rect(current, *valid)) {
        // The moved size, bounds and points go back through the caller's own handle. The length
        // was taken at the start, so a feedback function must not resize the polygon.
        std::memcpy(*source, *work_handle, size_t(size));
        kept = 1;
    } else {
        gm_2d_polygon_frame(drawn);
    }
    gm_mode_set(GM_MODE_PAT_COPY);
    gm_pattern_and_line_style_set(1);
    mm_handle_dispose(work_handle);
    mm_handle_dispose(drawn_handle);
    return kept;
}
