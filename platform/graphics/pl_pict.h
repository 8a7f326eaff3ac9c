// QuickDraw pictures as the old platform stored them ('PICT' resources, and PICT files
// once their 512-byte file header is taken off): version 1 and version 2 pictures, read
// by our own decoder and drawn through this layer's own drawing calls.
//
// What is drawn: lines, rectangles, ovals, arcs (framed), polygons and regions with the
// pen, pattern, colour and clip opcodes; text; 1-bit bit maps, indexed pixel maps with
// their colour tables (1, 2, 4 and 8 bits, packed or not) and direct pixel maps of 16 and
// 32 bits (packed or not), with their mask regions. Round rectangles, filled arcs, and
// the colours of pixel patterns (their 1-bit pattern stands for them) have no drawing
// call in this layer and are passed over. Comments and opcodes the decoder does not
// draw are skipped by their lengths.
//
// A picture is checked whole before anything is drawn: a truncated or malformed one
// draws nothing and answers the reason, and so does one whose shapes would take too long
// to build at the size it is drawn (the layer builds a shape whole before clipping it).
// Nothing is allocated from a size the data does not back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pl_window.h"

namespace pl {

struct PictInfo {
    int16_t version = 0;   // 1 or 2
    Rect frame;            // the picture's frame in its own coordinates
};

// The picture's version and frame; false with the reason when the data is no picture.
bool pict_info(const uint8_t* data, size_t size, PictInfo& info, std::string& error);

// Checks the whole picture without drawing; false with the reason when it is damaged.
bool pict_check(const uint8_t* data, size_t size, std::string& error);

// Draws the picture into the current port, its frame mapped onto `r` (scaled when the
// sizes differ), inside the port's clip; the port's pen, colours, text style and clip
// are as they were afterwards. False with the reason, and nothing drawn, when the
// picture is damaged, its frame is empty, or it would take too long to draw onto `r`.
bool pict_draw(const uint8_t* data, size_t size, const Rect& r, std::string& error);

// The picture drawn at its own frame's size on white, as PNG bytes (the image the
// clipboard carries for it); false with the reason when it is damaged, too costly, or
// larger than pict_image_side_max on a side.
constexpr int32_t pict_image_side_max = 4096;
bool pict_png(const uint8_t* data, size_t size, std::string* png, std::string& error);

} // namespace pl
