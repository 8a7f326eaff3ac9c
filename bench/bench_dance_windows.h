// Start-up and a dance shared by the benchmarks of the dance windows: the window layer
// (headless), the view-window shell, the stage's and the timeline's modules, and a dance
// of reference-figure dancers with random keys.
#pragma once

#include <cstdint>

// True once everything is ready (once per run); false when it cannot be (the benchmark
// then skips).
bool bench_dance_windows_ready();
// A new dance document of `dancers` reference-figure dancers, each keyed (body angles,
// floor place, turn) every `key_spacing` frames up to `frames`, spread over a 5 x 2 grid
// of the floor; -1 when it cannot be made.
int32_t bench_dance_make(int dancers, int32_t frames, int32_t key_spacing);
