// The program's window point and rectangle: signed 16-bit, vertical first; a rectangle
// is half-open (left <= x < right, top <= y < bottom).
#pragma once

#include <cstdint>

#ifndef GM_2D_TYPES_DEFINED
#define GM_2D_TYPES_DEFINED
struct gm_2d_point_type {
    int16_t y;
    int16_t x;
};

struct gm_2d_rect_type {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
#endif

// A colour: red, green, blue and matte, 16 bits each; also a stored field of records.
#pragma pack(push, 2)
struct gm_color_type {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
    uint16_t matte;
};
#pragma pack(pop)
static_assert(sizeof(gm_color_type) == 8, "gm_color_type is four 16-bit values");
typedef gm_color_type GM_COLOR_TYPE;
