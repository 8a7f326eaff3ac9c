// Shared by the tests of part objects, mapped arrays and skin meshes: the field tables
// handed to the type dictionary before each test, and record images taken through a
// handle the way documents are written and read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "dt_data.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "map_mapped_array.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"

// Unit points compare and print as values in the tests' expectations.
inline bool operator==(const UN_COORD3& a, const UN_COORD3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline std::ostream& operator<<(std::ostream& out, const UN_COORD3& p)
{
    return out << "(" << p.x << "," << p.y << "," << p.z << ")";
}

class PartsTest : public testing::Test {
protected:
    void SetUp() override
    {
        pob_part_object_types_register();
        gmt_geometry_types_register();
    }
};

// The disk image of a tree (empty when writing failed).
inline std::vector<char> parts_image_of(DT_DATA_HEADER_TYPE_STRUCT** tree)
{
    char** handle = mm_handle_create_f(0);
    std::vector<char> bytes;
    if (!dt_data_handle_write_e(tree, handle)) bytes.assign(*handle, *handle + mm_handle_size_get_f(handle));
    mm_handle_dispose(handle);
    return bytes;
}

// Writes the tree to a handle and reads it back; null when either step failed.
inline DT_DATA_HEADER_TYPE_STRUCT** parts_round_trip(DT_DATA_HEADER_TYPE_STRUCT** tree)
{
    char** handle = mm_handle_create_f(0);
    DT_DATA_HEADER_TYPE_STRUCT** copy = nullptr;
    if (!dt_data_handle_write_e(tree, handle)) {
        int32_t offset = 0;
        copy = dt_data_handle_read_f(handle, &offset);
    }
    mm_handle_dispose(handle);
    return copy;
}

// A record read from bytes (null when they do not read).
inline DT_DATA_HEADER_TYPE_STRUCT** parts_tree_of(const std::vector<char>& bytes)
{
    return dt_data_memory_read_f(bytes.data(), int32_t(bytes.size()), nullptr);
}

// The record's bytes after its header, as a vector (fixed fields and elements).
inline std::vector<char> parts_body(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t from)
{
    const char* bytes = reinterpret_cast<const char*>(*record);
    return std::vector<char>(bytes + from, bytes + (*record)->size);
}

inline uint32_t parts_big32(const std::vector<char>& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | uint8_t(bytes.at(at + size_t(i)));
    return value;
}

inline uint16_t parts_big16(const std::vector<char>& bytes, size_t at)
{
    return uint16_t((uint8_t(bytes.at(at)) << 8) | uint8_t(bytes.at(at + 1)));
}

inline uint32_t parts_float_bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Live bytes with the memory reserve made whole again (a failure gives it up).
inline int64_t parts_live_bytes()
{
    mm_memory_check_f();
    return mm_test_live_bytes_get();
}

// A record image starts with the header less its 12 memory-only bytes.
constexpr size_t PARTS_IMAGE_OFFSET = 12;
