// Helpers for the tests of record images: fixtures written by hand as commented hex
// text, and images taken through a handle.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dt_data.h"
#include "dt_image.h"
#include "fm_files.h"
#include "mm_memory_mgr.h"
#include "tv_test_support.h"

// The bytes of a fixture in tests/dt_data/data: hex digits in pairs, blanks ignored,
// '#' starts a comment that runs to the end of the line.
inline std::vector<char> hex_fixture(const std::string& name)
{
    std::ifstream in(tv_test_source_dir() + "/dt_data/data/" + name);
    if (!in) throw std::runtime_error("fixture missing: " + name);
    std::string digits, line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        for (char c : line)
            if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    }
    if (digits.size() % 2) throw std::runtime_error("odd number of hex digits in " + name);
    std::vector<char> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(char(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The image of a tree as dt_data_handle_write_e gives it.
inline std::vector<char> image_of(DT_DATA_HEADER_TYPE_STRUCT** tree)
{
    char** handle = mm_handle_create_f(0);
    std::vector<char> bytes;
    if (!dt_data_handle_write_e(tree, handle))
        bytes.assign(*handle, *handle + mm_handle_size_get_f(handle));
    mm_handle_dispose(handle);
    return bytes;
}

// A tree read back from bytes (null when they do not read).
inline DT_DATA_HEADER_TYPE_STRUCT** tree_of(const std::vector<char>& bytes)
{
    return dt_data_memory_read_f(bytes.data(), int32_t(bytes.size()), nullptr);
}

inline void put_big32(std::vector<char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (24 - 8 * i));
}

inline void put_big16(std::vector<char>& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value);
}

// A new empty file at the path, open for reading and writing; its reference or -1.
inline int32_t open_new_file(const std::string& path)
{
    std::ofstream(path, std::ios::binary).flush();
    FM_FILE_IDENTIFIER_TYPE identifier{};
    if (!fm_file_identifier_path_set_f(&identifier, path.c_str())) return -1;
    return fm_file_open_f(&identifier, 0);
}
