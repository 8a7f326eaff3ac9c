// What the document fuzz targets share: one file in a private folder, rewritten for
// every input behind a document header of the kind under test, and the check that
// opening and closing it gives back every byte it takes.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dc_documents.h"
#include "mm_memory_mgr.h"
#include "tv_assert.h"

// The file `leaf` in a folder made once under /tmp with the given stem.
inline std::string fuzz_document_private_path(const char* stem, const char* leaf)
{
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    const char* folder = mkdtemp(pattern.data());
    return std::string(folder ? folder : "/tmp") + "/" + leaf;
}

// Writes a document header (reserved, the kind, reserved, stamp) and then the bytes.
inline bool fuzz_document_write(const std::string& path, uint8_t kind, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    unsigned char header[DC_FILE_HEADER_SIZE] = {};
    header[3] = kind;
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                   (size == 0 || std::fwrite(data, 1, size, file) == size);
    return std::fclose(file) == 0 && written;
}

// Runs one open, walk and close, and asserts it left no memory behind. What a first use
// builds once and keeps (the reference skeleton's tables, say) is not counted: when the
// first pass leaves bytes, the same file is read again and must give back everything.
template <class OpenWalkClose>
void fuzz_document_open_checked(OpenWalkClose&& open_walk_close)
{
    int64_t live = mm_test_live_bytes_get();
    open_walk_close();
    if (mm_test_live_bytes_get() != live) {
        live = mm_test_live_bytes_get();
        open_walk_close();
    }
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
}
