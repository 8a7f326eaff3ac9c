// What the disk image and the byte-order walk share beyond their public operations.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "dt_image.h"

// Converts one record's image to big-endian. `image` holds the record's bytes from
// offset 12 on (`length` of them) with the stored header values already in place; the
// fields that lay out the record are passed in machine order, and the table is chosen
// from the record itself (still in machine order). Nothing outside the image is read or
// written.
void dts_image_to_big_endian(DT_DATA_HEADER_TYPE_STRUCT** record, char* image, int32_t length,
                             int32_t fixed_size, int16_t element_kind, int32_t element_size,
                             int32_t element_count);

// Writes the whole tree into `buffer`, which holds exactly its measured image size;
// returns the error flag of the write alone.
bool dt_data_buffer_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, char* buffer, int32_t length);

// Reads one tree through the function; `available` is what the source holds (-1 when
// not known), so that no size beyond it is ever allocated.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_read_bounded_f(dt_data_read_function_type read,
                                                    intptr_t user, int64_t available);
