// 2D drawing: ports on window backing images and off-screen surfaces, regions, the
// old drawing model (half-open rectangles, a pen that hangs below and to the right of
// its position, 8 by 8 patterns, transfer modes, clipping), text in one font family at
// fixed pixel sizes, copying pixels between ports, icons, recorded pictures, and a draw
// log for tests.
//
// Coordinates are a port's local ones. A window port's local (0,0) is the top-left
// corner of the window's content; an off-screen port's local coordinates are also its
// global ones (its origin is (0,0)). Patterns line up with local (0,0): the pixel at
// (h, v) takes bit h mod 8 (from the left) of row v mod 8.
//
// Every pixel is set or left as the mode says; nothing is antialiased, so drawing the
// same shape twice in exclusive-or mode gives back the pixels that were there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pl_window.h"

namespace pl {

// ---------------------------------------------------------------------------------
// Regions: a set of pixels as non-overlapping rectangles.

struct Region {
    std::vector<Rect> rects;
};

Region region_from_rect(const Rect& r);
// The pixels inside a closed outline through the points (even-odd rule); the outline
// is closed from the last point back to the first.
Region region_from_polygon(const std::vector<Point>& points);
Region region_union(const Region& a, const Region& b);
Region region_intersect(const Region& a, const Region& b);
Region region_subtract(const Region& a, const Region& b);
Region region_offset(const Region& r, int16_t dh, int16_t dv);
// Shrinks (positive) or grows (negative) the region by dh, dv on every side.
Region region_inset(const Region& r, int16_t dh, int16_t dv);
bool region_empty(const Region& r);
bool region_contains(const Region& r, Point p);
bool region_meets_rect(const Region& r, const Rect& rect);
// The smallest rectangle holding the region; all zeros when it is empty.
Rect region_bounds(const Region& r);

// ---------------------------------------------------------------------------------
// Pixel maps and bit maps: descriptions of pixels the layer does not own.

// A pixel map. The layer's own surfaces are direct 32-bit maps of premultiplied ARGB
// words in the machine's order (bytes B, G, R, A: the 'BGRA' format).
struct PixMap {
    uint8_t* base_address = nullptr;
    int16_t row_bytes = 0;        // with the flag bit 0x8000 set for a pixel map
    Rect bounds;
    int16_t pixel_type = 16;      // 16 direct, 0 indexed
    int16_t pixel_size = 32;
    int16_t component_count = 4;
    int16_t component_size = 8;
    uint32_t pixel_format = 0;    // a four-char code or a small number; 0 none
};

constexpr int16_t row_bytes_flag = int16_t(0x8000);
constexpr int16_t pixel_type_direct = 16;
constexpr int16_t pixel_type_indexed = 0;
constexpr uint32_t pixel_format_bgra = 0x42475241;  // 'BGRA'
constexpr uint32_t pixel_format_l565 = 0x4C353635;  // 'L565'
constexpr uint32_t pixel_format_24bg = 0x32344247;  // '24BG'
constexpr uint32_t pixel_format_16be555 = 16;       // big-endian 5-5-5

// A 1-bit map, as the small icons hold it: bit 7 of a byte is its leftmost pixel;
// 1 is black.
struct BitMap {
    const uint8_t* base_address = nullptr;
    int16_t row_bytes = 0;
    Rect bounds;
};

// ---------------------------------------------------------------------------------
// Ports

struct Rgb16 {
    uint16_t red = 0, green = 0, blue = 0;
};

bool operator==(const Rgb16& a, const Rgb16& b);

struct Pattern {
    uint8_t rows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
};

// Transfer modes, numbered as the program numbers them. For shapes and lines a source
// mode acts as the pattern mode of the same kind.
enum TransferMode : int16_t {
    mode_src_copy = 0, mode_src_or = 1, mode_src_xor = 2, mode_src_bic = 3,
    mode_not_src_copy = 4, mode_not_src_or = 5, mode_not_src_xor = 6, mode_not_src_bic = 7,
    mode_pat_copy = 8, mode_pat_or = 9, mode_pat_xor = 10, mode_pat_bic = 11,
    mode_not_pat_copy = 12, mode_not_pat_or = 13, mode_not_pat_xor = 14, mode_not_pat_bic = 15,
    mode_hilite = 50,
};

// Text face bits.
enum : int16_t {
    face_plain = 0, face_bold = 1, face_italic = 2, face_underline = 4, face_condense = 32,
};

struct Port;  // owned by the layer

// The port of a window's content (made on first use); null when there is no such
// window. A port whose window is gone is forgotten.
Port* window_port(int32_t window);
// An off-screen port with its own surface of the rectangle's size, cleared to white;
// null when the surface cannot be made. Its bounds are the rectangle.
Port* offscreen_create(const Rect& bounds);
void offscreen_dispose(Port* port);

bool port_is_offscreen(const Port* port);
// The window of a window port; 0 for an off-screen port.
int32_t port_window(const Port* port);
Rect port_bounds(const Port* port);
// The port's pixels; a null base address when it has none (a hidden window).
PixMap port_pixmap(const Port* port);

// The current port: every drawing call below draws into it. Null when none is set,
// and then drawing does nothing.
Port* current_port();
void set_port(Port* port);

// Local and global coordinates of the current port.
Point local_to_global(Point local);
Point global_to_local(Point global);

// The pixels drawing may reach: the clip region meets the visible region (for a
// window during an update, the update area; otherwise the port's bounds). Regions are
// in local coordinates. A new port's clip is wide open.
void clip_rect_set(const Rect& r);
void clip_region_set(const Region& r);
Region clip_region();
Region visible_region();

void fore_color_set(const Rgb16& c);
void back_color_set(const Rgb16& c);
Rgb16 fore_color();
Rgb16 back_color();
void pen_size_set(int16_t width, int16_t height);
void pen_size(int16_t* width, int16_t* height);
void pen_pattern_set(const Pattern& p);
Pattern pen_pattern();
void pen_mode_set(int16_t mode);
int16_t pen_mode();
// Pen 1 by 1, solid pattern, copy mode.
void pen_normal();
Point pen_position();
// The next invert draws in the highlight colour instead (cleared by that invert).
void hilite_mode_set();
// The colour the highlight mode swaps with the background colour.
Rgb16 hilite_color();

// ---------------------------------------------------------------------------------
// Drawing in the current port with its pen, pattern, mode, colours and clip.

void move_to(int16_t h, int16_t v);
void move(int16_t dh, int16_t dv);
// A line covers every position of the pen rectangle along the way from the pen to
// the end point; the pen ends there.
void line_to(int16_t h, int16_t v);
void line(int16_t dh, int16_t dv);

// Frames lie inside the shape: the pen's width on the sides, its height at top and bottom.
void frame_rect(const Rect& r);
void paint_rect(const Rect& r);
void erase_rect(const Rect& r);
void invert_rect(const Rect& r);
void frame_oval(const Rect& r);
void paint_oval(const Rect& r);
// Angles in degrees clockwise from 12 o'clock; a negative arc angle runs anticlockwise.
void frame_arc(const Rect& r, int16_t start_angle, int16_t arc_angle);
// The outline is the pen's lines from point to point (not closed by itself).
void frame_poly(const std::vector<Point>& points);
void paint_poly(const std::vector<Point>& points);
void frame_region(const Region& region);
void paint_region(const Region& region);

// Copies pixels of `source` in src_rect into the current port at dst_rect (scaled when
// the sizes differ) with a source mode, only where `mask` holds (null: everywhere) and
// within the port's clip. A 1-bit source draws its set bits in the foreground colour
// and, in copy mode, its clear bits in the background colour. The source may be the
// current port's own pixels.
void copy_bits(const PixMap& source, const Rect& src_rect, const Rect& dst_rect, int16_t mode,
               const Region* mask);
void copy_bits(const BitMap& source, const Rect& src_rect, const Rect& dst_rect, int16_t mode,
               const Region* mask);

// A colour image block, as colour icons and image pictures hold it: int16 width, int16
// height, then width x height 32-bit ARGB words (not premultiplied), rows top to bottom.
// Draws it scaled into the rectangle over what is there; false when the block is too
// short for its size.
bool draw_color_image(const char* block, size_t size, const Rect& r);

// Shows a window port's drawn area on the screen (nothing for an off-screen port).
// Null: the whole port.
void flush_port(Port* port, const Rect* local);

// ---------------------------------------------------------------------------------
// Text: DejaVu Sans, loaded from its file, at a pixel size; every font number maps to
// it, except the old monospaced numbers (4 and 22), which map to DejaVu Sans Mono.

void text_font_set(int16_t font);
void text_size_set(int16_t size);   // 0 means the default size, 12
void text_face_set(int16_t face);
// The mode of text drawing (a source mode; or-mode by default).
void text_mode_set(int16_t mode);
int16_t text_font();
int16_t text_size();
int16_t text_face();
int16_t text_mode();

struct FontInfo {
    int16_t ascent = 0, descent = 0, width_max = 0, leading = 0;
};
FontInfo font_info();
// Width in pixels of UTF-8 text in the current port's text style.
int16_t text_width(const char* text, size_t length);
// Draws UTF-8 text with its baseline at the pen and moves the pen past it.
void draw_text(const char* text, size_t length);
// The same turned clockwise by `degrees` about `centre` (local coordinates); the pen
// moves past the text as if it were not turned. Only the glyphs are drawn.
void draw_text_rotated(const char* text, size_t length, int16_t degrees, Point centre);

// ---------------------------------------------------------------------------------
// Pictures: drawing recorded on the current port and drawn again later, scaled.
//
// A picture is a block: int16 0, the frame (Rect, 8 bytes), a 32-bit kind and its
// contents: 'TVop' the recorded calls, 'TVim' a colour image block.

constexpr uint32_t picture_kind_recorded = 0x54566F70;  // 'TVop'
constexpr uint32_t picture_kind_image = 0x5456696D;     // 'TVim'
constexpr size_t picture_header_size = 14;

// Starts recording the current port's drawing (it is drawn as usual too); false when
// there is no port or a recording is running.
bool picture_open(const Rect& frame);
// Ends the recording and answers the picture block (empty when none was running).
std::vector<char> picture_close();
bool picture_recording();
// Puts a comment into the recording (nothing when none is running).
void picture_comment(int16_t kind, const char* data, size_t size);
// Draws a picture block scaled from its frame into the rectangle; false when the
// block is not a picture.
bool draw_picture(const char* block, size_t size, const Rect& r);

// ---------------------------------------------------------------------------------
// Cursor

struct CursorImage {
    uint16_t data[16] = {};
    uint16_t mask[16] = {};
    Point hot_spot;
};
void cursor_arrow();
void cursor_set(const CursorImage& image);
// Counted hiding, as the system does: shown while the level is 0.
void cursor_show();
void cursor_hide();
// Hidden until the mouse moves.
void cursor_obscure();
int32_t cursor_level();
bool cursor_obscured();
// True while the arrow is the cursor.
bool cursor_is_arrow();

// ---------------------------------------------------------------------------------
// The draw log: a record of every drawing call, for tests that check geometry
// without comparing pixels.

struct DrawRecord {
    std::string op;     // "frame_rect", "paint_oval", "line", "text", "copy_bits", ...
    Rect rect;          // the shape's rectangle in local coordinates (the pixels a line
                        // or a text covers)
    int16_t mode = 0;   // pen mode (text mode for text, the given mode for copies, the
                        // kind for picture comments)
    std::string text;   // the text drawn; a comment's data
};
void draw_log_start();
std::vector<DrawRecord> draw_log_take();
void draw_log_stop();

// Back to a clean state: no current port, off-screen ports freed, window ports
// forgotten, no recording, the draw log off, the cursor the arrow.
void graphics_layer_reset();

} // namespace pl
