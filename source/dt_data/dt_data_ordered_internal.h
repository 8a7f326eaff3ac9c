// Element headers of ordered records and the searches over their live elements, shared
// by the ordered arrays, the sparse data and the snapshot undo.
#pragma once

#include <cstdint>
#include <cstring>

#include "dt_data_internal.h"

// Byte offsets of the element header's fields.
constexpr int32_t DTO_ID_OFFSET = 0;
constexpr int32_t DTO_INSERTED_OFFSET = 8;
constexpr int32_t DTO_DELETED_OFFSET = 12;
constexpr int32_t DTO_ELEMENT_HEADER_SIZE = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));

inline char* dto_element(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return dt_bytes(record) + dt_element_offset(*record, index);
}

inline int32_t dto_field_get(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, int32_t offset)
{
    int32_t value;
    std::memcpy(&value, dto_element(record, index) + offset, sizeof value);
    return value;
}

inline void dto_field_set(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index, int32_t offset,
                          int32_t value)
{
    std::memcpy(dto_element(record, index) + offset, &value, sizeof value);
}

inline DT_ELEMENT_HEADER_TYPE_STRUCT dto_header_get(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t index)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, dto_element(record, index), sizeof header);
    return header;
}

inline void dto_header_put(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index,
                           const DT_ELEMENT_HEADER_TYPE_STRUCT& header)
{
    std::memcpy(dto_element(record, index), &header, sizeof header);
}

inline bool dto_header_live(const DT_ELEMENT_HEADER_TYPE_STRUCT& header)
{
    return header.deleted_stamp == 0 && header.id != -1;
}

inline bool dto_live(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return dto_field_get(record, index, DTO_DELETED_OFFSET) == 0 &&
           dto_field_get(record, index, DTO_ID_OFFSET) != -1;
}

inline int32_t dto_id(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return dto_field_get(record, index, DTO_ID_OFFSET);
}

// Whether the header holds the last action's stamp and the two selections inside the
// fixed part (a record with only the small header keeps its elements there).
inline bool dto_full_header(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->fixed_size >= DT_DATA_HEADER_SIZE;
}

// The first live element at or after `from` and before `limit`, -1 if none.
int32_t dto_live_forward(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t from, int32_t limit);
// The last live element at or before `from` and not before `limit`, -1 if none.
int32_t dto_live_backward(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t from, int32_t limit);
// The first live element whose id is at least `id` (above `id` when `strictly`), -1 if
// none. Live ids must ascend; the record must be ordered.
int32_t dto_live_first_from_id(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id, bool strictly);
// The last live element whose id is at most `id` (below `id` when `strictly`), -1 if
// none.
int32_t dto_live_last_to_id(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id, bool strictly);
