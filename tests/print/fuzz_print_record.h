// The fuzz target of a dance's print record as a file holds it, callable from a replay
// test.
#pragma once

#include <cstddef>
#include <cstdint>

// The first 62 bytes are the record's fields after its header, the rest its stored page
// format; the record is checked, its format read and its rectangles taken (aborts on a
// broken rule); everything is released. Always 0.
int fuzz_print_record_one(const uint8_t* data, size_t size);
