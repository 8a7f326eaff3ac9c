// The most memory the test program held through operator new since the last reset,
// counted by the program's own replacement of the global operator new and delete
// (in every build, the sanitized one too: the sanitizers see our malloc and free), and
// a limit above which operator new fails as it does when memory runs out.
#pragma once

#include <cstddef>

// Starts a new measure from what is held now.
void fbx_memory_peak_reset();
// The most held above the start since the reset, in bytes.
size_t fbx_memory_peak_growth();
// What is held now above the start of the last reset, in bytes (0 when less is held).
size_t fbx_memory_held_growth();

// From now on operator new fails (throws, or answers null) when it would hold more than
// `bytes` above what is held now; fbx_memory_limit_clear lifts the limit.
void fbx_memory_limit_set(size_t bytes);
void fbx_memory_limit_clear();
