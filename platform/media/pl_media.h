// The media layer: still images read through Qt's image I/O (PNG, JPEG, BMP, GIF and
// TIFF where their plug-ins are present), handed over as the program's 32-bit pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// A still image: 4 bytes a pixel in the order alpha, red, green, blue, rows top down,
// `row_bytes` = 4 x width.
struct still_image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
    std::vector<uint8_t> pixels;
};

// The largest image read, in pixels; a bigger one is refused before it is decoded.
constexpr int64_t still_image_pixels_max = int64_t(1) << 26;

// Reads the first image of the file; false with a reason in `error` when the file cannot
// be read, is no image of a known format, or is larger than still_image_pixels_max.
bool still_image_read(const std::string& path, still_image& out, std::string& error);

} // namespace pl
