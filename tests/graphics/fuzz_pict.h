// The fuzz target of the QuickDraw picture decoder, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Checks the bytes as a picture and draws them into a small off-screen port, checking
// that a refusal has its reason and draws nothing; always 0.
int fuzz_pict_one(const uint8_t* data, size_t size);
