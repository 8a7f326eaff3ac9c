// The frame both range edits share: the dancer found by its id, a copy of its keys in
// its range edited, pasted back under the document's next command stamp, and the
// command recorded. Internal to the range edits.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"

// Edits the working copy; false on failure.
typedef bool (*rea_copy_edit_type)(void* context, DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                   DT_DATA_HEADER_TYPE_STRUCT** copy, int32_t stamp,
                                   const DT_SELECTION_TYPE_STRUCT& range);

bool rea_range_edit_run_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          int32_t dancer_id, int16_t command, rea_copy_edit_type edit, void* context);
