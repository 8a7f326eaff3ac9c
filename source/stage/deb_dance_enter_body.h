// Enter body: opening the figure editor on a dancer at a frame, and keeping the
// editors of a dance in step with it.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"

typedef DT_DATA_HEADER_TYPE_STRUCT SJV_JOINTS_VALUES_TYPE_STRUCT;

// Whether enter body reuses a figure editor of the dance when one dancer is opened and
// no editor shows it yet (on from the start).
extern bool dn_reuse_body_window;

// Opens or reuses figure editors for the selected dancers (window: the window asking,
// or -1). With more than one dancer, `ask` shows the alert that chooses between all of
// them, only the first, or none. The error flag.
bool dn_dance_enter_body_e(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                           bool new_window, bool ask);
// A new editor on the selection's first dancer at its first start frame: the new
// window owns the selection; on failure (-1) the selection is disposed here.
int32_t dn_dancer_edit_body_create_f(int32_t document, int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// The editor's way back: the pose (its orientations normalised in place) becomes a key
// of the selection's dancer at the selection's start. The error flag.
bool dn_dance_frame_assume_from_enter_body_e(int32_t document, int32_t window, SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                             DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// The editor's dancer's pose at the start of the editor's selection, given to it.
void dn_dance_enter_body_current_frame_update(int32_t document, int32_t window);
// A pose edit in the editor at its frame; false when the dancer or its pose is missing.
bool dn_dance_enter_body_frame_edit_begin(int32_t document, int32_t window);
// Every editor of the document goes to the frame and begins an edit there.
void dn_dance_enter_body_current_frame_set(int32_t document, int32_t window, int32_t frame);

// Commands 31 and 62 (62: always a new window).
uint8_t dn_command_function_dance_enter_body(int16_t command, intptr_t parameter, int32_t window, char mode);
