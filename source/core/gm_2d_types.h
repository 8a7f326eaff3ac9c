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
