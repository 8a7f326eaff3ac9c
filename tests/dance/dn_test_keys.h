// Helpers of the key-edit tests: writing location, height and turn keys, reading a key
// array's live ids, and the live keys of a dancer as one comparable image.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dn_test_dance.h"

namespace dn_test {

inline void put_location(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float x, float z)
{
    float value[2] = {x, z};
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), frame, value), 0);
}

inline void put_height(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float y)
{
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), frame, &y), 0);
}

// The live ids of a key array in element order.
inline std::vector<int32_t> live_ids(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    std::vector<int32_t> ids;
    for (int32_t i = dt_data_element_next_get_f(array, -1); i >= 0; i = dt_data_element_next_get_f(array, i)) {
        int32_t id;
        std::memcpy(&id, dt_data_element_index_ptr_get_f(array, i), sizeof id);
        ids.push_back(id);
    }
    return ids;
}

inline std::vector<int32_t> live_ids(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    return live_ids(keys_of(dancer, kind));
}

// Every key array of the dancer in child order: its kind, then each live key's id and
// payload bytes. Two dancers with equal images hold the same keys at the same frames.
inline std::string live_image(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    std::string image;
    for (int32_t c = 0; c < dt_data_element_count_get_f(dancer); ++c) {
        DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_get_f(dancer, c);
        if (!array || !ky_key_array_check_f(array)) continue;
        image.append(reinterpret_cast<const char*>(&(*array)->kind), 4);
        const int32_t size = (*array)->element_size;
        for (int32_t i = dt_data_element_next_get_f(array, -1); i >= 0; i = dt_data_element_next_get_f(array, i)) {
            const char* element = dt_data_element_index_ptr_get_f(array, i);
            image.append(element, 4);
            image.append(element + 16, size_t(size - 16));
        }
        image.push_back('|');
    }
    return image;
}

inline DT_SELECTION_TYPE_STRUCT range(int32_t start, int32_t end)
{
    return DT_SELECTION_TYPE_STRUCT{start, end, 0, 0};
}

template <typename T>
T payload_at(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t id)
{
    T value{};
    EXPECT_TRUE(sdt_sparse_data_element_data_get_f(array, id, &value, int32_t(sizeof value))) << "no key at " << id;
    return value;
}

inline std::array<float, 2> location_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t id)
{
    return payload_at<std::array<float, 2>>(keys_of(dancer, KY_DATA_KIND_LOCATIONS), id);
}

} // namespace dn_test
