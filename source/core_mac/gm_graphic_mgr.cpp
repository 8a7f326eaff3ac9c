// The graphics manager's state and queries: screens, colours and the palette, text,
// pen and patterns, the cursor, the mouse, the clip stack and icons.
#include "gm_graphic_mgr.h"

#include <cstring>

#include "em_error_mgr.h"
#include "gm_layer_convert.h"
#include "mm_memory_mgr.h"
#include "os_off_screen.h"
#include "pl_clock.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "tv_types.h"
#include "wt_wait.h"

// Keeps the drawing state that outlives a single call and passes drawing requests on to the layer
// below. Colour indexes go through a palette that is loaded on first use and then kept, while
// patterns, cursors and small icons are loaded, used and disposed of within one call. Colour and
// depth queries first find the port that has a window, which may differ from the current drawing
// target. Clip rectangles are stacked here and applied to the port on each change. Missing
// resources make a request do nothing or fall back to a simpler result.
gm_2d_rect_type gm_clip_stack[GM_CLIP_STACK_SIZE];
int16_t gm_clip_stack_top = -1;
// The cursor id asked for last, used to skip repeated requests.
int16_t last_curor_id = -1;
unsigned char gm_background_pattern_changed = 0;
// These offsets are added to local mouse positions handed out and subtracted from positions handed
// in, so both directions must stay in step.
int16_t gm_mouse_adjust_x = 0;
int16_t gm_mouse_adjust_y = 0;

namespace {

// The palette as loaded, changed in memory by gm_color_map_set.
char** g_palette = nullptr;
// Remembers the attempt as well as the success, so a missing palette is not looked up again on
// each colour call.
bool g_palette_tried = false;

// Palette layout: a 16-byte header whose first word is the entry count, then 16-byte
// entries (red, green, blue, usage, tolerance, private words).
constexpr int32_t kPaletteHeader = 16;
constexpr int32_t kPaletteEntry = 16;

// A resource whose absence is not an error here.
char** resource_quiet(uint32_t type, int16_t id)
{
    // The guard is a named local, so it stays in force until the load has returned.
    em_error_count_guard keep;
    return rm_get_resource_f(type, id);
}

// Returns null when there is no usable palette, and callers must test for it.
char** palette()
{
    if (!g_palette_tried) {
        g_palette_tried = true;
        g_palette = resource_quiet(fourcc("pltt"), GM_PALETTE_ID);
        // A block shorter than the header is treated as no palette, because the entry count and
        // the room for entries are worked out from a full header.
        if (g_palette && mm_handle_size_get_f(g_palette) < kPaletteHeader) {
            mm_handle_dispose(g_palette);
            g_palette = nullptr;
        }
    }
    return g_palette;
}

// A 96-byte block has room for (96 - 16) / 16 = 5 entries, so a header that claims 8 still gives
// 5. A negative count gives 0.
int16_t palette_count()
{
    char** p = palette();
    if (!p) return 0;
    int16_t count;
    std::memcpy(&count, *p, 2);
    // Never more entries than the block holds.
    const int32_t room = (mm_handle_size_get_f(p) - kPaletteHeader) / kPaletteEntry;
    if (count < 0) return 0;
    return count > room ? int16_t(room) : count;
}

// Makes no checks: the palette must exist and the index must lie below palette_count. Entry 2
// starts at byte 16 + 2 * 16 = 48. The pointer leads into the palette block itself, so writing
// through it changes the palette.
uint16_t* palette_entry(int16_t index)
{
    return reinterpret_cast<uint16_t*>(*palette() + kPaletteHeader + int32_t(index) * kPaletteEntry);
}

pl::Rgb16 rgb_of(const gm_color_type& c)
{
    return pl::Rgb16{c.red, c.green, c.blue};
}

pl::Rgb16 palette_rgb(int16_t index)
{
    const uint16_t* e = palette_entry(index);
    return pl::Rgb16{e[0], e[1], e[2]};
}

// The port whose window the colour operations consult: the current one, or while an
// off-screen buffer is the target, its owner.
pl::Port* window_side_port()
{
    pl::Port* port = pl::current_port();
    // The buffer's owner is preferred, since the callers ask about a window or its screen, which a
    // buffer does not have by itself.
    if (pl::Port* owner = os_off_screen_parent_window_get_f(port)) return owner;
    return port;
}



// The list is a 16-bit count followed by 8-byte patterns numbered from 1. Pattern 3 takes bytes 18
// to 25, so the block must hold at least 26. On false the caller's pattern is not filled in and
// must not be used.
bool pattern_get(int16_t index, pl::Pattern* pattern)
{
    char** list = resource_quiet(fourcc("PAT#"), GM_PATTERN_LIST_ID);
    if (!list) return false;
    bool found = false;
    int16_t count = 0;
    if (mm_handle_size_get_f(list) >= 2) std::memcpy(&count, *list, 2);
    if (index >= 1 && index <= count && mm_handle_size_get_f(list) >= 2 + int32_t(index) * 8) {
        std::memcpy(pattern->rows, *list + 2 + (index - 1) * 8, 8);
        found = true;
    }
    // The rows have been copied out by now, so the list can go whether or not the pattern was
    // found.
    mm_handle_dispose(list);
    return found;
}

// Depth 8 gives 256. Depth 32 is handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t colors_for_depth(int16_t depth)
{
    return depth >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << depth);
}

} // namespace

// Nothing to prepare: the palette loads itself at first use and the other state has static initial
// values.
int16_t gm_initialize()
{
    return 0;
}

void gm_cleanup() {}

// ---------------------------------------------------------------------------------
// Screens and depth

void gm_screen_size_whole_get(int16_t* width, int16_t* height)
{
    // The first screen in the list counts as the main one, so the list must not be empty.
    const pl::Rect main = pl::screens().front();
    *width = int16_t(main.right - main.left);
    *height = int16_t(main.bottom - main.top);
}

void gm_screen_size_get(int16_t* width, int16_t* height)
{
    gm_screen_size_whole_get(width, height);
    *height = int16_t(*height - pl::menu_bar_height());
}

void gm_screen_rect_get(gm_2d_rect_type* rect)
{
    *rect = gm_rect_from_layer(pl::screen_available(0));
}

// Compares the overlap of rect with the available area of each screen, and out receives an
// available area, not the overlap. When rect meets no screen, out is the whole first screen and
// the answer is 1.
unsigned char gm_screen_rect_largest_get_f(gm_2d_rect_type* out, gm_2d_rect_type* rect, unsigned char unite)
{
    const std::vector<pl::Rect> screens = pl::screens();
    *out = gm_rect_from_layer(screens.front());
    int32_t largest = 0;
    int best = -1;
    bool united = false;
    gm_2d_rect_type best_rect = *out;
    for (size_t i = 0; i < screens.size(); ++i) {
        const gm_2d_rect_type available = gm_rect_from_layer(pl::screen_available(i));
        gm_2d_rect_type meet;
        const int16_t top = std::max(available.top, rect->top), left = std::max(available.left, rect->left);
        const int16_t bottom = std::min(available.bottom, rect->bottom), right = std::min(available.right, rect->right);
        // Skipping screens without overlap also keeps area above zero, which the division below
        // relies on.
        if (bottom <= top || right <= left) continue;
        meet = gm_2d_rect_type{top, left, bottom, right};
        const int32_t area = int32_t(meet.right - meet.left) * int32_t(meet.bottom - meet.top);
        // The division is whole-number: an overlap of 1100 against a largest of 3000 gives 2 and
        // joins, while 1000 gives 3 and stays out.
        if (unite && best >= 0 && largest / area <= 2) {
            best_rect = gm_2d_rect_type{std::min(best_rect.top, available.top), std::min(best_rect.left, available.left),
                                        std::max(best_rect.bottom, available.bottom),
                                        std::max(best_rect.right, available.right)};
            united = true;
        }
        if (area > largest) {
            best_rect = available;
            best = int(i);
            largest = area;
        }
    }
    if (united) *out = best_rect;
    else if (best >= 0) *out = gm_rect_from_layer(pl::screen_available(size_t(best)));
    // Index 0 is the main screen.
    return (best < 0 || best == 0 || united) ? 1 : 0;
}

int16_t gm_screen_depth_current_get_f()
{
    pl::Port* port = pl::current_port();
    // Without a port the answer is 32, the deepest case.
    return port ? pl::port_pixmap(port).pixel_size : 32;
}

uint32_t gm_colors_available_current_get_f()
{
    return colors_for_depth(gm_screen_depth_current_get_f());
}

// Looks at where the window lies, unlike the current-depth query, which reads the pixel size of
// the drawing target. Answers 8 without a port and 1 when the visible area is on no screen.
int16_t gm_screen_depth_get_f()
{
    pl::Port* port = window_side_port();
    if (!port) return 8;
    // Every screen of the workspace shows 32-bit pixels: the deepest screen under the
    // port's visible area is 32 bits deep when there is one.
    pl::Port* saved = pl::current_port();
    // The visible region and the conversion to global coordinates both refer to the current port,
    // so the window's port is made current for them and the earlier one is put back at once.
    pl::set_port(port);
    pl::Rect visible = pl::region_bounds(pl::visible_region());
    pl::Point top_left = pl::local_to_global(pl::Point{visible.top, visible.left});
    pl::set_port(saved);
    // Only the corner is converted; the size is carried over. A visible area 300 high whose top
    // maps to 50 spans 50 to 350.
    const pl::Rect global{top_left.v, top_left.h, int16_t(top_left.v + visible.bottom - visible.top),
                          int16_t(top_left.h + visible.right - visible.left)};
    for (const pl::Rect& screen : pl::screens()) {
        // The comparisons are strict, so an area that only touches a screen's edge does not count
        // as being on it.
        if (global.top < screen.bottom && screen.top < global.bottom && global.left < screen.right &&
            screen.left < global.right)
            return 32;
    }
    return 1;
}

uint32_t gm_colors_available_get_f()
{
    return colors_for_depth(gm_screen_depth_get_f());
}

unsigned char gm_rect_needs_updating_f(gm_2d_rect_type* rect)
{
    // With no port to ask, the rectangle is reported as needing an update.
    if (!pl::current_port()) return 1;
    return pl::region_meets_rect(pl::visible_region(), gm_rect_to_layer(*rect)) ? 1 : 0;
}

unsigned char gm_rect_visable_f(gm_2d_rect_type* rect)
{
    return gm_rect_needs_updating_f(rect);
}

void gm_update_rect_get(gm_2d_rect_type* rect)
{
    if (!pl::current_port()) return;
    *rect = gm_rect_from_layer(pl::region_bounds(pl::visible_region()));
}

// ---------------------------------------------------------------------------------
// Colours

void gm_color_rgb_foreground_set(gm_color_type* color)
{
    pl::fore_color_set(rgb_of(*color));
}

void gm_color_rgb_background_set(gm_color_type* color)
{
    // The ports keep no background pattern apart from the colour: restoring the plain
    // white pattern is clearing the flag.
    gm_background_pattern_changed = 0;
    pl::back_color_set(rgb_of(*color));
}

// An index outside the palette leaves the colour unchanged, while the background setter wraps it
// round.
void gm_color_foreground_set(int16_t index)
{
    if (!window_side_port()) return;
    // The program has no application default palette: the palette resource decides.
    if (palette() && index >= 0 && index < palette_count()) pl::fore_color_set(palette_rgb(index));
}

void gm_color_background_set(int16_t index)
{
    gm_background_pattern_changed = 0;
    if (!window_side_port()) return;
    if (palette()) {
        const int16_t count = palette_count();
        // Guards the remainder below against a zero count and a negative index.
        if (count <= 0 || index < 0) return;
        // With 4 entries, index 6 selects entry 2.
        pl::back_color_set(palette_rgb(int16_t(index % count)));
        return;
    }
    const pl::Rgb16 black{0, 0, 0}, white{65535, 65535, 65535};
    // Without a palette both colours are set together so that they contrast: index 0 gives black
    // on white, any other index white on black.
    pl::fore_color_set(index == 0 ? black : white);
    pl::back_color_set(index == 0 ? white : black);
}

int16_t gm_color_map_size_get_f()
{
    return palette_count();
}

// Out of range, color is left untouched, so the caller should give it a value beforehand. Its
// matte field receives the entry's usage word.
void gm_color_map_get(int16_t index, gm_color_type* color)
{
    if (index < 0 || index >= palette_count()) return;
    const uint16_t* e = palette_entry(index);
    color->red = e[0];
    color->green = e[1];
    color->blue = e[2];
    color->matte = e[3];
}

void gm_color_map_set(int16_t index, gm_color_type* color)
{
    pl::Port* port = window_side_port();
    const int32_t window = pl::port_window(port);
    // The palette changes only while the window concerned is highlighted; otherwise the call is
    // ignored.
    if (!window || !pl::window_hilited(window)) return;
    if (index < 0 || index >= palette_count()) return;
    uint16_t* e = palette_entry(index);
    // Only the three colour words are replaced, and the usage word stays, although
    // gm_color_map_get reports it as matte. Nothing is redrawn here: the new values count from the
    // next colour set by index.
    e[0] = color->red;
    e[1] = color->green;
    e[2] = color->blue;
}

// ---------------------------------------------------------------------------------
// Text, pen and cursor

void gm_text_font_set(int16_t font) { pl::text_font_set(font); }
void gm_text_size_set(int16_t size) { pl::text_size_set(size); }
void gm_text_style_set(int16_t style) { pl::text_face_set(style); }
int16_t gm_text_font_get_f() { return pl::text_font(); }
int16_t gm_text_size_get_f() { return pl::text_size(); }
int16_t gm_text_style_get_f() { return pl::text_face(); }

// Any of the three pointers may be null when the caller does not want that value.
void gm_text_info_get(int16_t* ascent, int16_t* descent, int16_t* leading)
{
    const pl::FontInfo info = pl::font_info();
    if (ascent) *ascent = info.ascent;
    if (descent) *descent = info.descent;
    if (leading) *leading = info.leading;
}

void gm_line_size_set(int16_t width, int16_t height)
{
    pl::pen_size_set(width, height);
}

void gm_pattern_and_line_style_set(int16_t index)
{
    pl::Pattern pattern;
    // When the pattern is not found, the pen keeps its present one.
    if (pattern_get(index, &pattern)) pl::pen_pattern_set(pattern);
}

// Rotates the pattern so that its first row and column fall on v and h, which keeps a fill in step
// with a shape that moves.
void gm_pattern_and_line_style_aligned_set(int16_t index, int16_t h, int16_t v)
{
    pl::Pattern pattern;
    if (!pattern_get(index, &pattern)) return;
    // 8000 is a multiple of 8 and keeps the difference from going negative for offsets up to 8000.
    // For h 3, 7997 % 8 gives a left rotation of 5, which brings the pattern's leftmost bit to
    // column 3.
    const int sh = (8000 - h) % 8, sv = (8000 - v) % 8;
    pl::Pattern aligned;
    for (int j = 0; j < 8; ++j) {
        // Row v of the window shows the pattern's first row, as column h shows its
        // first column.
        const uint8_t row = pattern.rows[(j + sv) % 8];
        // Bits pushed out on the left re-enter on the right. With sh 0 both halves are the
        // unchanged row, and the cast drops what lies above 8 bits.
        aligned.rows[j] = uint8_t((row << sh) | (row >> ((8 - sh) % 8)));
    }
    pl::pen_pattern_set(aligned);
}

void gm_mode_set(int16_t mode)
{
    pl::pen_mode_set(mode);
}

void gm_cursor_set(int16_t id, int16_t, int16_t)
{
    if (id == last_curor_id) return;
    // Remembered before loading, so an id whose resource is missing is not tried again until
    // another id has been asked for.
    last_curor_id = id;
    if (id == 0) {
        pl::cursor_arrow();
        return;
    }
    char** cursor = resource_quiet(fourcc("CURS"), id);
    if (!cursor) return;
    // The record is 32 bytes of image, 32 of mask and two 16-bit hot spot coordinates, vertical
    // first: 68 bytes in all.
    if (mm_handle_size_get_f(cursor) >= 68) {
        pl::CursorImage image;
        std::memcpy(image.data, *cursor, 32);
        std::memcpy(image.mask, *cursor + 32, 32);
        std::memcpy(&image.hot_spot.v, *cursor + 64, 2);
        std::memcpy(&image.hot_spot.h, *cursor + 66, 2);
        pl::cursor_set(image);
    }
    mm_handle_dispose(cursor);
}

void gm_cursor_obscure() { pl::cursor_obscure(); }
void gm_show_mouse() { pl::cursor_show(); }
void gm_hide_mouse() { pl::cursor_hide(); }
void gm_capture_mouse() {}
void gm_uncapture_mouse() {}

// ---------------------------------------------------------------------------------
// Mouse

void gm_mouse_get(gm_2d_point_type* point)
{
    wt_wait_reset();
    const pl::Point local = pl::global_to_local(pl::mouse_global());
    point->y = int16_t(local.v + gm_mouse_adjust_y);
    point->x = int16_t(local.h + gm_mouse_adjust_x);
}

unsigned char gm_mouse_down_f()
{
    wt_wait_reset();
    return pl::button() ? 1 : 0;
}

unsigned char gm_mouse_still_down_f()
{
    wt_wait_reset();
    return pl::still_down() ? 1 : 0;
}

int16_t gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(gm_2d_point_type* point, gm_2d_point_type* out,
                                                                  int16_t dh, int16_t dv, int32_t ticks)
{
    wt_wait_reset();
    // Points are in the owner window's coordinates even while a buffer is the target.
    const pl::Point global = pl::local_to_global(
        pl::Point{int16_t(point->y - gm_mouse_adjust_y), int16_t(point->x - gm_mouse_adjust_x)});
    // The box is in global coordinates, as the event layer's mouse position is, and reaches dh and
    // dv to either side of the starting point.
    pl::Rect box{int16_t(global.v - dv), int16_t(global.h - dh), int16_t(global.v + dv), int16_t(global.h + dh)};
    // A box without area would count every position as a move and make the wait a
    // busy loop: it holds at least the point itself.
    if (pl::rect_empty(box)) box = pl::Rect{global.v, global.h, int16_t(global.v + 1), int16_t(global.h + 1)};
    const uint32_t start = pl::ticks();
    pl::Event event;
    int16_t result = 1;
    pl::Point where = pl::mouse_global();
    for (;;) {
        // The time left is counted afresh from the start, so events that end nothing do not
        // lengthen the wait: of 60 ticks, 20 gone leave 40. The unsigned subtraction stays right
        // when the tick counter wraps.
        const int32_t left = ticks - int32_t(pl::ticks() - start);
        if (left <= 0) break;
        if (pl::wait_next_event(pl::mask_mouse_up | pl::mask_os, &event, left, &box)) {
            where = event.where;
            if (event.what == pl::event_mouse_up) {
                result = 2;
                break;
            }
            // The kind of system event sits in the top byte of the message. Other system events
            // fall through and the wait goes on.
            if (event.what == pl::event_os && (event.message >> 24) == pl::os_mouse_moved) {
                result = 0;
                break;
            }
        }
    }
    // After a timeout, where may date from the start or from an earlier event, so the position is
    // read again.
    if (result == 1) where = pl::mouse_global();
    const pl::Point local = pl::global_to_local(where);
    out->y = int16_t(local.v + gm_mouse_adjust_y);
    out->x = int16_t(local.h + gm_mouse_adjust_x);
    return result;
}

// Zero distances make the box a single pixel, so any movement ends the wait. Only a release
// answers 0; a move and the end of the 10000 ticks both answer 1.
unsigned char gm_mouse_change_wait(gm_2d_point_type* point, gm_2d_point_type* out)
{
    return gm_mouse_still_down_and_not_moved_and_not_too_much_time_f(point, out, 0, 0, 10000) != 2 ? 1 : 0;
}

// ---------------------------------------------------------------------------------
// Clip stack

void gm_clip_push_set(gm_2d_rect_type* rect)
{
    // When all 40 entries are in use the index stays at 39 and the top entry is overwritten, which
    // keeps the write inside the array.
    if (gm_clip_stack_top < GM_CLIP_STACK_SIZE - 1) ++gm_clip_stack_top;
    gm_clip_stack[gm_clip_stack_top] = *rect;
    pl::clip_rect_set(gm_rect_to_layer(*rect));
}

void gm_clip_pop()
{
    if (gm_clip_stack_top > -1) --gm_clip_stack_top;
    // When the last entry goes, there is no rectangle to return to and the port's clip is left as
    // it is.
    if (gm_clip_stack_top >= 0) pl::clip_rect_set(gm_rect_to_layer(gm_clip_stack[gm_clip_stack_top]));
}

void gm_clip_set(gm_2d_rect_type* rect)
{
    // Replaces the top entry so that a later pop back to this level restores the new rectangle.
    // With an empty stack only the port's clip changes.
    if (gm_clip_stack_top >= 0) gm_clip_stack[gm_clip_stack_top] = *rect;
    pl::clip_rect_set(gm_rect_to_layer(*rect));
}

// ---------------------------------------------------------------------------------
// Icons

namespace {

// The icon record: four 32-bit words in the original; the colour icon is a handle.
struct GM_ICON_RECORD_TYPE {
    int32_t id;
    intptr_t reference;   // icon-services reference; never registered here
    uint32_t type;        // the type it would be registered under ('TEMP' + id)
    // Owned by the record and disposed of together with it.
    char** color_icon;
};

// Gives null for a null icon. The result points into the handle's block, so it must not be used
// after the icon is disposed of.
GM_ICON_RECORD_TYPE* icon_record(void* icon)
{
    return icon ? reinterpret_cast<GM_ICON_RECORD_TYPE*>(*static_cast<char**>(icon)) : nullptr;
}

void plot_color_icon(char** color_icon, const gm_2d_rect_type& rect)
{
    // Drawing gets a raw pointer into the block, so the block is locked to keep it in place until
    // the call returns.
    mm_handle_lock(color_icon);
    pl::draw_color_image(*color_icon, size_t(mm_handle_size_get_f(color_icon)), gm_rect_to_layer(rect));
    mm_handle_unlock(color_icon);
}

} // namespace

// Returns null when the colour icon is missing or memory runs out. The caller owns the result and
// releases it with gm_icon_dispose. The lookup uses the low 16 bits of the id, but the record
// keeps all of it.
char** gm_icon_get_f(int32_t id)
{
    char** color_icon = resource_quiet(fourcc("cicn"), int16_t(id));
    if (!color_icon) return nullptr;
    char** icon = mm_handle_create_clear_f(int32_t(sizeof(GM_ICON_RECORD_TYPE)));
    if (!icon) {
        // No record exists yet to own the colour icon, so it has to be released here.
        mm_handle_dispose(color_icon);
        return nullptr;
    }
    GM_ICON_RECORD_TYPE* record = icon_record(icon);
    record->id = id;
    record->reference = 0;
    record->type = 0;
    record->color_icon = color_icon;
    return icon;
}

void gm_icon_draw(void* icon, gm_2d_rect_type* rect)
{
    GM_ICON_RECORD_TYPE* record = icon_record(icon);
    if (record && record->color_icon) plot_color_icon(record->color_icon, *rect);
}

void gm_icon_dispose(void* icon)
{
    GM_ICON_RECORD_TYPE* record = icon_record(icon);
    if (!record) return;
    // The colour icon goes first, because its handle is stored in the block that the next call
    // frees.
    if (record->color_icon) mm_handle_dispose(record->color_icon);
    mm_handle_dispose(static_cast<char**>(icon));
}

int32_t gm_icon_id_get_f(void* icon)
{
    GM_ICON_RECORD_TYPE* record = icon_record(icon);
    return record ? record->id : 0;
}

// Hands out the record's own handle, not a copy: the caller must not dispose of it, and it ends
// with the icon.
char** gm_icon_data_hndle_get_f(void* icon)
{
    GM_ICON_RECORD_TYPE* record = icon_record(icon);
    return record ? record->color_icon : nullptr;
}

// Draws by id without keeping a record, preferring a colour icon and falling back to a
// black-and-white one. The resource is loaded and released on each call, so gm_icon_get_f suits an
// icon that is drawn often.
void gm_small_icon_plot(int16_t id, gm_2d_rect_type* rect)
{
    if (char** color_icon = resource_quiet(fourcc("cicn"), id)) {
        plot_color_icon(color_icon, *rect);
        mm_handle_dispose(color_icon);
        return;
    }
    char** small = resource_quiet(fourcc("SICN"), id);
    if (!small) return;
    // One small icon is 16 rows of 2 bytes, 32 in all. Only the first in the resource is drawn.
    if (mm_handle_size_get_f(small) >= 32) {
        pl::BitMap map;
        map.base_address = reinterpret_cast<const uint8_t*>(*small);
        map.row_bytes = 2;
        map.bounds = pl::Rect{0, 0, 16, 16};
        // The map borrows the resource's bytes, so the handle is disposed of only after this copy.
        // The or mode leaves the background showing where the icon has no bits set.
        pl::copy_bits(map, map.bounds, gm_rect_to_layer(*rect), pl::mode_src_or, nullptr);
    }
    mm_handle_dispose(small);
}

unsigned char gm_points_equal_f(gm_2d_point_type* a, gm_2d_point_type* b)
{
    return (a->y == b->y && a->x == b->x) ? 1 : 0;
}

void gm_test_reset()
{
    gm_clip_stack_top = -1;
    last_curor_id = -1;
    gm_background_pattern_changed = 0;
    gm_mouse_adjust_x = 0;
    gm_mouse_adjust_y = 0;
    // The memory manager's own reset frees the handles of a test.
    g_palette = nullptr;
    // Must be cleared along with the pointer, or the palette would count as missing and not be
    // loaded again.
    g_palette_tried = false;
}
