// What every dance window adds to its placement record (the window-save record kept in
// the document): a copy of its dance selection and of its set of active data kinds,
// and reading them back when the window reopens.
#pragma once

#include "dt_data.h"

// Adds copies of the selection and, when that worked, of the active kinds, each as the
// record's first child. A window without a selection adds nothing. The error flag.
bool dw_dance_window_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record);
// Takes back the saved selection and active kinds where both sides have them; the
// notes are active afterwards in any case, so that they always show.
void dw_dance_window_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record);
