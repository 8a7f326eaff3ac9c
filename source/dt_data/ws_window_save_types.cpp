/*
 * Describes five window placement records field by field, so that the record store can convert
 * between their stored form and the packed structs of the header. Each record table lists its
 * fields in struct order, starting with the common data header and closing with the shared end
 * entry. The tables are private here and reach the store only through
 * ws_window_save_types_register, which pairs each with its type name.
 */
#include "ws_window_save_types.h"

namespace {

// Only the count matters here: it marks where a table stops, so a table must not be left without
// it.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// A rectangle of four shorts: top, left, bottom, right.
const dtd_field_entry_type ws_rect_dtd_type[] = {
    {4, short_dtd_type, "short", "top_left_bottom_right", nullptr},
    end_entry,
};

// The struct has these fields at 84, 86, 94 and 96. The one-byte not_open is followed by a pad
// byte there, which has no entry here.
const dtd_field_entry_type WS_WINDOW_SAVE_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "window_kind", nullptr},
    {1, ws_rect_dtd_type, "GM_2D_RECT_SHORT_TYPE", "window_rect", nullptr},
    {1, boolean_dtd_type, "boolean", "not_open", nullptr},
    {1, ws_rect_dtd_type, "GM_2D_RECT_SHORT_TYPE", "user_rect", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "window_data_array", nullptr},
    end_entry,
};

const dtd_field_entry_type WS_WINDOW_SAVE_ARRAY_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "saved_windows_array", nullptr},
    end_entry,
};

const dtd_field_entry_type WS_WINDOW_SAVE_SCROLL_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "scroll_value_horizonal", nullptr},
    {1, long_dtd_type, "long", "scroll_value_vertical", nullptr},
    end_entry,
};

// The short zoom puts angle_x at 86 and ends the record at 98 bytes. The other view table has a
// long zoom and 100 bytes, so the two are not interchangeable.
const dtd_field_entry_type WS_WINDOW_SAVE_VIEW_3_0_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "zoom", nullptr},
    {1, float_dtd_type, "float", "angle_x", nullptr},
    {1, float_dtd_type, "float", "angle_y", nullptr},
    {1, long_dtd_type, "long", "frame", nullptr},
    end_entry,
};

const dtd_field_entry_type WS_WINDOW_SAVE_VIEW_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "zoom", nullptr},
    {1, float_dtd_type, "float", "angle_x", nullptr},
    {1, float_dtd_type, "float", "angle_y", nullptr},
    {1, long_dtd_type, "long", "frame", nullptr},
    end_entry,
};

} // namespace

void ws_window_save_types_register()
{
    const dtd_type_table_entry tables[] = {
        {"WS_WINDOW_SAVE_TYPE", WS_WINDOW_SAVE_TYPE_dtd_type},
        {"WS_WINDOW_SAVE_ARRAY_TYPE", WS_WINDOW_SAVE_ARRAY_TYPE_dtd_type},
        {"WS_WINDOW_SAVE_SCROLL_TYPE", WS_WINDOW_SAVE_SCROLL_TYPE_dtd_type},
        {"WS_WINDOW_SAVE_VIEW_3_0_TYPE", WS_WINDOW_SAVE_VIEW_3_0_TYPE_dtd_type},
        {"WS_WINDOW_SAVE_VIEW_TYPE", WS_WINDOW_SAVE_VIEW_TYPE_dtd_type},
    };
    // The count follows from the array, so a new row needs no other change here.
    dtd_type_tables_register(tables, int32_t(sizeof tables / sizeof tables[0]));
}
