// Shared between the parts of the 2D drawing layer (not for the program).
#pragma once

#include <QImage>
#include <QPainter>

#include <functional>
#include <QRegion>

#include "pl_graphics.h"

namespace pl::detail {

QRect to_q(const Rect& r);
Rect from_q(const QRect& r);
QRegion to_q(const Region& r);
Region from_q(const QRegion& r);

// One recorded drawing call with the port state it used: what the draw log keeps and
// what a picture holds.
struct DrawOp {
    std::string op;
    Rect rect;
    int16_t a = 0, b = 0;          // arc angles
    std::vector<Point> points;     // lines: from and to; polygons: their points;
                                   // regions: top-left and bottom-right of each rectangle
    std::string data;              // text, comment data, image block
    // State
    int16_t pen_w = 1, pen_h = 1, mode = mode_pat_copy;
    Pattern pattern;
    Rgb16 fore, back;
    int16_t font = 0, size = 0, face = 0, text_mode = mode_src_or;
};

// Draws an image into the current port's rectangle (clipped as every drawing is) and
// records it in the draw log as an "image" call; nothing without a port.
void image_draw_current(const QImage& image, const Rect& r);

// Fills `op`'s state from the current port.
void op_state_from_port(DrawOp& op);
// Hands a call to the draw log and to a running picture recording.
void record(const DrawOp& op);

// Draws a recorded call into the current port with the state it carries (the port's
// own state is restored afterwards); geometry is already mapped.
void replay(const DrawOp& op);

// Tests only: with row copies off, a same-size copy of a 32-bit image takes the
// scaling path, pixel by pixel, as a copy of another size does. On again at reset.
void copy_rows_set(bool on);

void picture_reset();
void cursor_reset();

} // namespace pl::detail

namespace pl {

// A port whose drawing goes to the painter as vectors and text (a printed page); its
// local coordinates are the painter's. `first_paint` runs once, before the first thing
// is painted. Freed with offscreen_dispose.
Port* painter_port_create(QPainter* painter, const Rect& bounds, std::function<void()> first_paint);
// Whether anything was painted through the port.
bool painter_port_painted(const Port* port);

} // namespace pl
