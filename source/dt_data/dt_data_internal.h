// Helpers shared by the record store's own files.
#pragma once

#include <cstdint>
#include <cstring>

#include "dt_data.h"
#include "mm_memory_mgr.h"
#include "tv_assert.h"

// A live record's header; a null or disposed record given to an operation that changes
// it would write through freed or read-only memory, so that stops the program.
inline DT_DATA_HEADER_TYPE_STRUCT* dt_live(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    TV_ASSERT(record != nullptr, "null record");
    TV_ASSERT((*record)->kind != DT_DATA_KIND_DEAD, "disposed record");
    return *record;
}

inline char* dt_bytes(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<char*>(*record);
}

// Byte offset of element `index` (64-bit so that no product wraps).
inline int64_t dt_element_offset(const DT_DATA_HEADER_TYPE_STRUCT* header, int64_t index)
{
    return int64_t(header->fixed_size) + index * int64_t(header->element_size);
}

// The child in slot `index` of a record whose elements are at least 4 bytes; the caller
// has checked the index.
inline DT_DATA_HEADER_TYPE_STRUCT** dt_slot_get(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                int32_t index)
{
    uint32_t number;
    std::memcpy(&number, reinterpret_cast<char*>(*record) + dt_element_offset(*record, index),
                sizeof number);
    return dt_data_hndl(mm_handle_from_number_f(number));
}

inline void dt_slot_put(DT_DATA_HEADER_TYPE_STRUCT** record, int64_t offset,
                        DT_DATA_HEADER_TYPE_STRUCT** child)
{
    uint32_t number = mm_handle_number_get_f(dt_data_mm_hndl(child));
    std::memcpy(reinterpret_cast<char*>(*record) + offset, &number, sizeof number);
}

// Whether slots of the record can be read: at least 4 bytes per element.
inline bool dt_has_slots(const DT_DATA_HEADER_TYPE_STRUCT* header)
{
    return header->element_size >= DT_DATA_SLOT_SIZE;
}

// Posts the parameter error for an index, count or size outside the record.
void dt_parameter_error();

// Releases the memory-only field's content without touching the record's other fields.
void dtm_memory_only_field_release(DT_DATA_HEADER_TYPE_STRUCT** record);

// The element array of a record of one-byte elements read as a zero-ended text (names,
// messages). A text read from a file may lack its terminator: no read goes past the
// elements, and a record that is not valid holds no text.
int32_t dt_element_text_length(DT_DATA_HEADER_TYPE_STRUCT** record);
// Copies the text into `out`, cut on a character boundary to fit `size` bytes.
void dt_element_text_copy(DT_DATA_HEADER_TYPE_STRUCT** record, char* out, int32_t size);
// Makes the elements the text and its terminator. Nothing changes when it fails or an
// error is already pending (no element is opened then).
bool dt_element_text_set(DT_DATA_HEADER_TYPE_STRUCT** record, const char* text);
