// The stored records of window placements: one window's placement (its kind, its
// screen rectangle and the child records the window itself writes), the array of a
// document's placements, and the view and scroll records dance windows keep inside a
// placement. Big-endian on disk through the field tables declared here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "dtd_dictionary.h"
#include "gm_2d_types.h"

#pragma pack(push, 2)
// Kind 29 (and the file browser's 'FBWS'); its elements are the child records.
struct WS_WINDOW_SAVE_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t window_kind;
    gm_2d_rect_type window_rect;
    uint8_t not_open;
    gm_2d_rect_type user_rect;
};
static_assert(sizeof(WS_WINDOW_SAVE_TYPE_STRUCT) == 104);
static_assert(offsetof(WS_WINDOW_SAVE_TYPE_STRUCT, window_kind) == 84);
static_assert(offsetof(WS_WINDOW_SAVE_TYPE_STRUCT, window_rect) == 86);
static_assert(offsetof(WS_WINDOW_SAVE_TYPE_STRUCT, not_open) == 94);
static_assert(offsetof(WS_WINDOW_SAVE_TYPE_STRUCT, user_rect) == 96);

// Kind 30: a header only; its elements are window-save records.
struct WS_WINDOW_SAVE_ARRAY_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
};
static_assert(sizeof(WS_WINDOW_SAVE_ARRAY_TYPE_STRUCT) == 84);

// Kinds 31 and 'WSSS'.
struct WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int32_t scroll_value_horizonal;
    int32_t scroll_value_vertical;
};
static_assert(sizeof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT) == 92);
static_assert(offsetof(WS_WINDOW_SAVE_SCROLL_TYPE_STRUCT, scroll_value_vertical) == 88);

// Kind 32, the older view record (its template makes 2 bytes more, never used).
struct WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t zoom;
    float angle_x;
    float angle_y;
    int32_t frame;
};
static_assert(sizeof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT) == 98);
static_assert(offsetof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, angle_x) == 86);
static_assert(offsetof(WS_WINDOW_SAVE_VIEW_3_0_TYPE_STRUCT, frame) == 94);

// Kind 'WSSV'.
struct WS_WINDOW_SAVE_VIEW_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int32_t zoom;
    float angle_x;
    float angle_y;
    int32_t frame;
};
static_assert(sizeof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT) == 100);
static_assert(offsetof(WS_WINDOW_SAVE_VIEW_TYPE_STRUCT, frame) == 96);
#pragma pack(pop)

constexpr int32_t WS_DATA_KIND_WINDOW_SAVE_SCROLL_VERSION_3_5 = int32_t(fourcc("WSSS"));
constexpr int32_t WS_DATA_KIND_WINDOW_SAVE_VIEW = int32_t(fourcc("WSSV"));
// The id of a placement that only an array of the same id keeps (camera windows).
constexpr int32_t WS_WINDOW_SAVE_ID_VERSION_3 = int32_t(fourcc("WS30"));

// Hands the records' field tables to the record store, which converts them by these
// from then on (without, only their headers convert). Called by whoever wires window
// placements up.
void ws_window_save_types_register();
