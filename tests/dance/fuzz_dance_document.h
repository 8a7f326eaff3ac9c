// The fuzz target of the dance-file open, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as the body of a dance file (after a dance document's header), checks
// what came of it (aborts on a broken rule) and releases everything; always 0.
int fuzz_dance_document_one(const uint8_t* data, size_t size);
