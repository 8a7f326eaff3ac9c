// The fuzz target of the stance palette open, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as the body of a palette file (after a palette document's header),
// checks what came of it (aborts on a broken rule) and releases everything; always 0.
int fuzz_stance_palette_one(const uint8_t* data, size_t size);
