// What a dance window adds to its placement record (the window-save record kept in the
// document): a copy of its dance selection and of its active data kinds, and, for the
// windows with a 3D view, the view's two rotation angles, its zoom, the current frame
// and the view's scroll position. Each value is written twice: in the current records
// ('WSSV', 'WSSS') and in the older ones (kinds 32 and 31) that earlier files hold, so
// either reader finds it. Restoring prefers the current records and falls back on the
// older ones.
#pragma once

#include <cstdint>

#include "dt_data.h"

// Adds a copy of the window's selection and, when that succeeded, of its active data
// kinds, each as the record's first child. A window without a selection adds nothing.
// Whether an error is pending.
bool dw_dance_window_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record);
// Copies the record's selection and active kinds into the window's own (when both
// exist), then makes the notes kind active in the window's array.
void dw_dance_window_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record);

// Saves the dance window part, then the values of the two rotate bars and the zoom bar
// with the current frame, then (when the window has the view item) its scroll values.
// Whether an error is pending.
bool dw_dance_window_3d_save(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t view_item,
                             int16_t rotate_x_item, int16_t rotate_y_item, int16_t zoom_item);
// Turns the view item to the saved angles; when the record was saved by a window of
// the same kind, also its zoom, the window's frame and the scroll position. Only the
// view item's number is used.
void dw_dance_window_3d_restore(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t view_item,
                                int16_t rotate_x_item, int16_t rotate_y_item, int16_t zoom_item);

// Sets a 3D dance window's view: angles in degrees, the zoom and the two scroll values,
// through the window's own save record and restore.
void dw_dance_window_window_view_set(int32_t window, float angle_x, float angle_y, int16_t zoom, int32_t scroll_h,
                                     int32_t scroll_v);

// The degrees of one rotate-bar unit (65536 a turn) and the units of a degree.
constexpr float DWS_DEGREES_PER_UNIT = 0.00549316f;
constexpr float DWS_UNITS_PER_DEGREE = 182.04443f;
