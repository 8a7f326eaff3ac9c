// Window placements kept in documents: an open view window becomes a window-save
// record (its kind, its screen rectangle and what the window itself saves) and a
// record becomes an open window again. A document keeps its windows' records in a
// window-save array in its root directory, so that reopening it brings its windows
// back where they were; one window's record can also be kept on its own, copied into
// another window, or opened as a clone.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "ws_window_save_types.h"

// The highest window kind a record may reopen.
constexpr int16_t WS_WINDOW_KIND_LAST = 41;

// A new record of the window's kind and screen rectangle, filled by the window's own
// save; null (nothing kept) when an error is pending afterwards.
DT_DATA_HEADER_TYPE_STRUCT** ws_window_save_f(int32_t window);
// Opens a window of the record's kind for the document at the record's rectangle
// (fitted onto today's screens) and lets it restore itself; its index, or -1 for no
// record or a kind above 41.
int32_t ws_window_open_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t document);
// The record the document keeps for one window kind, or null.
DT_DATA_HEADER_TYPE_STRUCT** ws_document_window_save_get_f(int32_t document, int16_t window_kind);
// Opens the window of that kind from the document's record; -1 when it has none.
int32_t ws_window_create_from_document_f(int32_t document, int16_t window_kind);
// Keeps the window's placement in the document, in place of the one kept for its kind.
void ws_window_save_to_document(int32_t window, int32_t document);
// Gives `target` the state of `source`.
void ws_window_save_to_window(int32_t source, int32_t target);
// Opens a copy of the window for the same document, 10 pixels right and 20 down; its
// index or -1.
int32_t ws_window_save_clone_f(int32_t window);
// Adds the placements of the document's windows to the array, the front-most first, so
// that the array lists them from the back-most to the front-most.
void ws_document_windows_save(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document);
// Opens a window from each record of the array in order, stopping at the first after
// which an error is pending. Answers how many records were done; `failed` (may be null)
// receives whether it stopped on an error, so a failure never reads as a count.
int32_t ws_document_windows_open_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document, uint8_t* failed);
// Records the document's open windows in its array of that id (made when missing).
// With no window open the placements saved last stay. Never fails the caller: errors
// of placement are dropped.
void ws_window_save_document_windows_save_e(int32_t document, int32_t array_id);
