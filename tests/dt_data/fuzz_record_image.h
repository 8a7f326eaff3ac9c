// The fuzz target of the record image reader, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as a document body, checks what came of it (aborts on a broken
// rule) and releases everything; always 0.
int fuzz_record_image_one(const uint8_t* data, size_t size);
