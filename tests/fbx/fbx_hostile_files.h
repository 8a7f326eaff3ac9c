// Hostile FBX files, made in memory by the tests (some are tens of megabytes, so none is
// kept in the tree): small files whose counts and sizes would ask for gigabytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FbxHostileFile {
    const char* what;
    std::string (*make)();
    const char* reason;  // a part of the reader's message
};

// The table every FBX reader test runs: each file is refused with the reason.
const std::vector<FbxHostileFile>& fbx_hostile_files();

// A zlib stream of `mebibytes` MiB of zero bytes.
std::string fbx_zeros_zlib(uint32_t mebibytes);
