// The tick clock: 1/60 s ticks from a monotonic clock since start-up. Tests switch it
// to a fake clock that only moves when they advance it (or when the program delays).
#pragma once

#include <cstdint>

namespace pl {

// Ticks since the clock started.
uint32_t ticks();
// Waits the given number of ticks (the fake clock just advances).
void delay(int32_t ticks);

// Test controls.
void clock_use_fake(bool fake);
void clock_advance(int32_t ticks);

} // namespace pl
