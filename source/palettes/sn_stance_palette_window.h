// The stance palette functions that ask the window list: the selection seen through a
// palette window, the front palette's stance, the open palette of a skeleton, adding a
// dancer's pose as a stance, and the document kind's window functions.
#pragma once

#include <cstdint>

#include "sn_stance_palette_document.h"

// Window kinds that show a palette.
constexpr int16_t SN_WINDOW_KIND_FIGURE_EDITOR = 1;
constexpr int16_t SN_WINDOW_KIND_STANCE_PALETTE = 3;
constexpr int16_t SN_WINDOW_KIND_STANCE_EDIT = 5;
// String list 2010: 0 the palette header's label, 1 the figure editor's title at a frame
// without a stance.
constexpr int16_t SN_STRING_LIST = 2010;

// Installs document kind 1 with every function, the palette's stored kinds, the palette
// window's tables and the stance commands of the dance windows.
void sn_stance_palette_install();

// The id of the selected stance; -1 when no palette window is open at all, or no valid
// stance is selected.
int32_t sn_stance_selected_body_id_get_f(int32_t document);
// The pose of the selected stance of the front-most palette window, or null.
SJV_JOINTS_VALUES_TYPE_STRUCT** sn_current_stance_joints_values_get_f();
// The document of an open palette (front to back among the palette windows) whose
// skeleton equals the given one, -1 when none. Windows without a palette or a skeleton
// are passed over.
int32_t sn_stance_skeleton_document_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Inserts an entry for the stance record: the selected stance's id to id + 1, or 0 to 1
// without a valid selection.
void sn_stance_selection_get(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection);

// Writes the pose of the dancer named by the selection's first entry, at its start
// frame, into the palette: over the selected stance with `replace`, else as a new stance
// after the last. Nothing is written when replacing without a selected stance. Returns
// the error flag.
bool de_dance_edit_add_to_palette(int32_t dance, int32_t palette, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                  bool replace);

// Document functions 4 and 6.
void sn_stance_window_title_get(int32_t document, int32_t window, int16_t window_kind, const char* name, char* title);
uint8_t sn_stance_palette_document_function_windows_open_f(int32_t document);
