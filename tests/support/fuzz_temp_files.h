// What the file-reading fuzz targets share: a private folder made once under /tmp, and
// writing an input into a file there for the reader to open.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A folder of its own for the target, made under /tmp with the given stem on the first
// call: one folder for the whole program, whatever later calls name.
inline const std::string& fuzz_private_folder(const char* stem)
{
    static const std::string folder = [stem] {
        std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

// Writes the bytes as the whole file; false when the file cannot be written.
inline bool fuzz_file_write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
