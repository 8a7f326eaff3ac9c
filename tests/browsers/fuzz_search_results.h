// The fuzz target of the file browser's search-results file, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens the bytes as the body of a search-results file (after its document header) as the
// browser does, finds every listed file again, checks what came of it (aborts on a broken
// rule) and releases everything; always 0.
int fuzz_search_results_one(const uint8_t* data, size_t size);
