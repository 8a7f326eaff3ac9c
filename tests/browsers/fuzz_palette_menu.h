// The fuzz target of the palette-menu file reader, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as the body of a palette-menu file (after its document header), checks
// what came of it (aborts on a broken rule) and releases everything; always 0.
int fuzz_palette_menu_one(const uint8_t* data, size_t size);
