// The fuzz target of the FBX readers, callable from a replay test.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as an FBX file (binary or ASCII) into the tree and the scene, checks
// what came of it (aborts on a broken rule); always 0.
int fuzz_fbx_scene_one(const uint8_t* data, size_t size);
