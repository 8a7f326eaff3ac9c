// Small helpers for the record store's tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

// The whole block of a record, for before-and-after comparisons.
inline std::vector<char> record_bytes(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const char* start = reinterpret_cast<const char*>(*record);
    return std::vector<char>(start, start + mm_handle_size_get_f(dt_data_mm_hndl(record)));
}

// A generic record of `count` elements of `size` bytes whose element i is filled with
// the byte 'a' + i.
inline DT_DATA_HEADER_TYPE_STRUCT** lettered_record(int32_t count, int32_t size)
{
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_create_without_template_f(0, DT_DATA_HEADER_SIZE, size, DT_ELEMENT_KIND_GENERIC);
    for (int32_t i = 0; i < count; ++i) {
        std::vector<char> element(size_t(size), char('a' + i));
        dt_data_elements_insert_e(record, element.data(), -1, 1);
    }
    return record;
}

// The first byte of each element, as a string ("abc" for three lettered elements).
inline std::string element_letters(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string letters;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i)
        letters += *dt_data_element_index_ptr_get_f(record, i);
    return letters;
}

// Bytes held by live handles and pointers, with the memory reserve made whole again
// (a refused request gives it up before it fails).
inline int64_t live_bytes()
{
    mm_memory_check_f();
    return mm_test_live_bytes_get();
}

// The start-up log, where the store writes its diagnostics; emptied by log_clear.
inline std::string log_path()
{
    return std::string(em_log_folder_get()) + "/OV log 2";
}
inline void log_clear()
{
    std::remove(log_path().c_str());
}
inline std::string log_text()
{
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
