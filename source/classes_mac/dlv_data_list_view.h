// Lists whose rows are records: the data list keeps one fixed-size element per row in
// a record beside its list, and the icon list draws each row as an icon followed by a
// name, with a word of the caller's data (the file-format lists keep their filter
// there).
#pragma once

#include <cstdint>

#include "lvc_list_view.h"
#include "tv_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
class ven_view_enclosure_class;

// The kind of the row record a data list makes for itself (and disposes with itself).
constexpr int32_t DLV_ROW_RECORD_KIND = int32_t(fourcc("DLVD"));
// A data list's own row record is a small-header record.
constexpr int32_t DLV_ROW_RECORD_SIZE = 44;
// A row addressed that does not exist (a platform "bad parameter").
constexpr int32_t DLV_ERROR_NO_ROW = -50;

class dlv_data_list_view : public clv_custom_list_view {
public:
    ~dlv_data_list_view() override;

    // A custom list of `rows` rows and one column over `record`, or over a new
    // 'DLVD' record of `rows` elements of `element_size` bytes when none is given.
    // Whether an error is pending.
    bool data_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right, int32_t rows, unsigned char has_horizontal_scroll_bar,
                               unsigned char has_vertical_scroll_bar, DT_DATA_HEADER_TYPE_STRUCT** record,
                               int32_t element_size);

    // Disposes the row record when it is the list's own ('DLVD'); a caller's record
    // is left alone.
    void dispose() override;

    virtual DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get_f();

    // Copies element `row` when `size` is the element size; true when copied.
    uint8_t row_data_get_f(int32_t row, void* buffer, int32_t size);
    // Overwrites element `row`. Whether an error is pending.
    bool row_data_set_e(int32_t row, const void* data);
    // Appends an element and a list row; the new row, -1 when it could not be added.
    int32_t row_data_append_e(const void* data);

protected:
    DT_DATA_HEADER_TYPE_STRUCT** row_data_ = nullptr;
};

// One row of an icon list.
struct ilv_row_type {
    void* icon;            // an icon of the graphics manager, or null; not the row's
    char name[100];        // at most 99 bytes and the terminator
    intptr_t user_data;    // the caller's word (a filter's handle fits)
};

// Longest name a row keeps, in bytes.
constexpr int32_t ILV_NAME_MAX = 99;

class ilv_icon_list_view : public dlv_data_list_view {
public:
    ~ilv_icon_list_view() override;

    // A new icon list with no rows (`rows` is not used); null, the half-made view
    // disposed, when an error is pending.
    static ilv_icon_list_view* icon_list_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, int32_t rows,
                                                       unsigned char has_horizontal_scroll_bar,
                                                       unsigned char has_vertical_scroll_bar);
    // The same at the rectangle of the enclosure's template item `item`; null when
    // the item's rectangle or title is missing.
    static ilv_icon_list_view* icon_list_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t item, int32_t rows,
                                                                     unsigned char has_horizontal_scroll_bar,
                                                                     unsigned char has_vertical_scroll_bar);

    bool icon_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right, int32_t rows, unsigned char has_horizontal_scroll_bar,
                               unsigned char has_vertical_scroll_bar);

    void dispose() override;
    // The row's name, at most size - 1 bytes; false when the row does not exist.
    uint8_t row_string_get(int32_t row, char* buffer, int32_t size) override;
    // The icon (16 pixels in cells under 32 high, else 32) and the name beside it.
    void cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected) override;

    // Appends a row; the name is cut to 99 bytes on a character boundary, a null name
    // is empty. The new row, -1 when it could not be added.
    int32_t row_append_icon_and_name(void* icon, const char* name, intptr_t user_data);
    // The row's word; 0 when the row does not exist.
    intptr_t row_user_data_get_f(int32_t row);
    // The first row holding the word; -1 when none.
    int32_t user_data_row_find_f(intptr_t user_data);
    // Disposes the icons of all rows, for callers that own them.
    void icons_dispose();
};

// Copies `name` into a buffer of `size` bytes, cut so that no UTF-8 character is split.
void ilv_name_copy(char* out, int32_t size, const char* name);
