// Records that gain a few elements at a time: a part object gaining one bone after
// another would otherwise move its whole block once per bone.
#pragma once

#include <cstdint>

#include "dt_data.h"

// Like dt_data_element_count_set_e, but a count that rises leaves the block room for half
// as much again, so that appends are amortised. The error flag.
bool dt_data_element_count_grow_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t count);

// Appends one element at the end, leaving room as dt_data_element_count_grow_e does: a
// skeleton gaining one joint after another. The error flag; on failure nothing is added.
bool dt_data_element_append_grow_e(DT_DATA_HEADER_TYPE_STRUCT** record, const char* in);
