// The fuzz target of resource forks and Swivel 3D models, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses what the rest is (0 a resource fork read as a model's sidecar,
// 1 a whole file that may be a container, 2 one object record's shape; with its top bit
// set, models are read without shapes). Checks what came of it (aborts on a broken rule)
// and releases everything; always 0.
int fuzz_swivel_import_one(const uint8_t* data, size_t size);
