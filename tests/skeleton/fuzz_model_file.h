// The fuzz target of model-file reading, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first byte chooses what the rest is: 0 the body of a dance document (a figure document
// when the byte's top bit is set) read as a model file, 1 the body of a skeleton-info sidecar beside a model file, 2 an image file made a
// figure. Checks what came of it (aborts on a broken rule) and releases everything;
// always 0.
int fuzz_model_file_one(const uint8_t* data, size_t size);

// Reads the bytes as the body of a skeleton-info file (a dance document of figures):
// its figures copied onto copies of themselves and onto a figure they do not describe.
// Checks what came of it (aborts on a broken rule) and releases everything; always 0.
int fuzz_skeleton_info_one(const uint8_t* data, size_t size);
