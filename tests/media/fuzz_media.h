// The fuzz targets of the media layer, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as a soundtrack file (FFmpeg's formats, or MIDI when they start as a
// MIDI file), decodes a little of what opened and closes it; aborts on a broken rule.
int fuzz_soundtrack_one(const uint8_t* data, size_t size);
// Reads the bytes as a picture file and as a thumbnail's PNG; aborts on a broken rule.
int fuzz_picture_one(const uint8_t* data, size_t size);
// Opens the bytes as a movie file and shows its first picture; aborts on a broken rule.
int fuzz_movie_one(const uint8_t* data, size_t size);
