// The device-independent pixmap: a description of a pixel buffer (size, row bytes,
// pixel size, format code, two producer marks, pixel pointer) that never owns its
// pixels, passed between off-screen buffers, stored images, the renderer and the
// recorders; and its conversions to and from the drawing layer's pixel maps.
#pragma once

#include <cstdint>

#include "pl_graphics.h"

// Memory only: it holds a pointer, so it has the machine's pointer size.
struct DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE {
    int32_t width;
    int32_t height;
    int32_t row_bytes;
    int32_t pixel_size;
    char format;
    char mark_1;
    char mark_2;
    void* pixels;
};

// Format codes.
enum : char {
    DIP_FORMAT_32_RGB = 0,      // 32-bit direct, 3 components of 8 bits
    DIP_FORMAT_32_ARGB = 1,     // 32-bit direct with alpha
    DIP_FORMAT_16_555 = 2,      // 16-bit 5-5-5 (big-endian)
    DIP_FORMAT_16_565 = 3,
    DIP_FORMAT_16_565_B = 4,
    DIP_FORMAT_24 = 5,
    DIP_FORMAT_INDEXED_1 = 10,
    DIP_FORMAT_INDEXED_2 = 11,
    DIP_FORMAT_INDEXED_4 = 12,
    DIP_FORMAT_INDEXED_8 = 13,
};

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip_device_independent_pixmap_create_f(int32_t width, int32_t height,
                                                                            int32_t row_bytes, int32_t pixel_size,
                                                                            char format, char mark_1, char mark_2,
                                                                            void* pixels);
// height x row_bytes (0 for null or a negative size; at most INT32_MAX).
int32_t dip_device_independent_pixmap_size_get_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record);
// Frees the record, never the pixels.
void dip_device_independent_pixmap_dispose(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record);

// A record over the pixel map's pixels (no copy): the pixel map must outlive it.
DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip_mac_pixmap_hndl_to_dip_f(pl::PixMap** pixel_map);
// A new pixel-map handle over the record's pixels; the caller disposes it.
pl::PixMap** dip_dip_to_mac_pixmap_hndl_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* record);
