// The most memory the test program held through operator new since the last reset,
// counted by the program's own replacement of the global operator new and delete
// (in every build, the sanitized one too: the sanitizers see our malloc and free).
#pragma once

#include <cstddef>

// Starts a new measure from what is held now.
void fbx_memory_peak_reset();
// The most held above the start since the reset, in bytes.
size_t fbx_memory_peak_growth();
