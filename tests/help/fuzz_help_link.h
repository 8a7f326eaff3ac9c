// The help plug-in's web-link reader under the fuzzer, and its replay in the tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Returns 0; stops the process when the reader's answer breaks a promise.
int fuzz_help_link_one(const uint8_t* data, size_t size);
