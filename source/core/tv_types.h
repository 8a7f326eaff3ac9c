// Basic types shared by every module: four-char codes and the fixed widths
// that stand for the design's 16-bit short and 32-bit long.
#pragma once

#include <cstdint>

// A four-char code as the big-endian 32-bit value of its characters.
constexpr uint32_t fourcc(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Printf-style checking for our own formatting functions.
#define TV_PRINTF(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
