// Editing a dancer's note in place in a dance window (timeline and stance edit).
//
// A click on a note cell opens a text edit over it; the edit is written back to the
// dancer's notes record, as one undoable command, when the click moves to another
// note, when the edit ends, and when the window is asked to save its data (before
// the document is saved or printed). The edit state lives in the window's dance
// window data: the text-edit record, a private copy of the clicked selection (its
// first entry names the dancer, its start the frame) and the dancer's notes record,
// which is borrowed.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"
#include "gm_2d_types.h"

class vwc_view_window_class;

// The undo command of a note edit.
constexpr int16_t DW_COMMAND_NOTE_EDIT = 77;
// The longest stored note text in bytes (the field holds one more for the terminator).
constexpr int32_t DW_NOTE_TEXT_MAX = 255;

// ---- the edit state of a window (kinds 2, 4 and 5; other windows give none) ----
// The text edit is only seen in windows of kinds 4 and 5.
void dw_dance_window_text_edit_hndl_set(int32_t window, int32_t text_edit);
int32_t dw_dance_window_text_edit_hndl_get_f(int32_t window);
void dw_dance_window_text_selection_hnld_set(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
DS_DANCE_SELECTION_TYPE_STRUCT** dw_dance_window_text_selection_hnld_get_f(int32_t window);
void dw_dance_window_text_data_hndl_set(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** notes);
DT_DATA_HEADER_TYPE_STRUCT** dw_dance_window_text_data_hndl_get_f(int32_t window);

// ---- editing ----
// A click on a note cell: the note being edited takes the click itself; any other
// note is first stored, then a new edit opens over the two rectangles (window
// coordinates), is filled from the note and gets the click.
void dw_dance_window_text_edit_click(int32_t window, const gm_2d_rect_type* view_rect,
                                     const gm_2d_rect_type* text_rect, const gm_2d_point_type* point,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     DT_DATA_HEADER_TYPE_STRUCT** notes, bool extend);
// Fills the text edit with the edited note's text (empty when the frame has none).
// Returns the error flag.
bool dw_dance_window_text_edit_read_e(int32_t window);
// Writes the text edit back to the note. Span 0 keeps the note's span (1 for a new
// note); an empty text without a span deletes the note. Storing what is already
// there takes no undo step. A failure rolls the notes back and clears the undo.
// Returns the error flag.
bool dw_dance_window_text_edit_store_e(int32_t window, int32_t span);
// Stores the open edit and ends it.
void dw_dance_window_text_edit_off(int32_t window);
// The save-data window message: stores the open edit (span 0).
void dw_dance_window_function_save_data(vwc_view_window_class* window, void* parameter);
