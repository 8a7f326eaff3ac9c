/*
 * Keeps the rows of a list in a record of fixed-size elements, so that element n of the record
 * belongs to row n of the list. Reading checks the row and the element size before copying;
 * writing and appending change the record first and the list view after it, which keeps the two in
 * step. The icon list builds on this with one struct per row, holding an icon, a name and the
 * caller's word, and fetches a copy of that struct whenever it draws, searches or answers a
 * question about a row. The kind of the record decides whether it goes away with the view.
 */
#include "dlv_data_list_view.h"

#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "ven_view_enclosure.h"

// ---------------------------------------------------------------------------------
// The data list

dlv_data_list_view::~dlv_data_list_view() = default;

bool dlv_data_list_view::data_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, int32_t rows,
                                               unsigned char has_horizontal_scroll_bar,
                                               unsigned char has_vertical_scroll_bar,
                                               DT_DATA_HEADER_TYPE_STRUCT** record, int32_t element_size)
{
    // The list is made with one column. On failure the row record is not set up at all, and
    // row_data_ stays null.
    if (custom_list_view_init_e(parent, id, top, left, bottom, right, rows, 1, has_horizontal_scroll_bar,
                                has_vertical_scroll_bar))
        return true;
    // A caller's record is taken as it is: `rows` and `element_size` are not compared with it, so
    // the caller must pass a row count that matches its elements.
    if (record) {
        row_data_ = record;
        return false;
    }
    row_data_ = dt_data_create_without_template_f(DLV_ROW_RECORD_KIND, DLV_ROW_RECORD_SIZE, element_size,
                                                  DT_ELEMENT_KIND_GENERIC);
    if (!row_data_) return true;
    // The list above already has `rows` rows, so the new record gets as many elements. With 0 rows
    // the record starts empty and grows through row_data_append_e.
    if (rows > 0 && dt_data_element_count_set_e(row_data_, rows)) return true;
    return em_error_occurred_f();
}

void dlv_data_list_view::dispose()
{
    // Ownership is read from the record's kind, not from a flag. A caller's record must therefore
    // be of another kind than DLV_ROW_RECORD_KIND, or it is disposed here too.
    if (row_data_ && dt_data_kind_get_f(row_data_) == DLV_ROW_RECORD_KIND) dt_data_dispose(row_data_);
    // Cleared before the base class is disposed, so a row read during or after that finds no
    // record and returns 0.
    row_data_ = nullptr;
    clv_custom_list_view::dispose();
}

DT_DATA_HEADER_TYPE_STRUCT** dlv_data_list_view::data_hndl_get_f()
{
    return row_data_;
}

uint8_t dlv_data_list_view::row_data_get_f(int32_t row, void* buffer, int32_t size)
{
    // The size must match exactly. A caller with another struct gets 0 and an untouched buffer,
    // not part of an element.
    if (!row_data_ || !buffer || size != dt_data_element_size_get_f(row_data_)) return 0;
    if (row < 0 || row >= dt_data_element_count_get_f(row_data_)) return 0;
    return dt_data_element_get_f(row_data_, buffer, row, int16_t(size)) ? 1 : 0;
}

bool dlv_data_list_view::row_data_set_e(int32_t row, const void* data)
{
    if (!row_data_ || !data || row < 0 || row >= dt_data_element_count_get_f(row_data_)) {
        em_error_report(DLV_ERROR_NO_ROW, EM_CLASS_PLATFORM);
        return true;
    }
    dt_data_element_set(row_data_, static_cast<const char*>(data), row);
    // Column 0 is the list's one column, so this refreshes the whole row from the element just
    // stored.
    cell_update(0, row);
    return em_error_occurred_f();
}

int32_t dlv_data_list_view::row_data_append_e(const void* data)
{
    if (!row_data_ || !data) {
        em_error_report(DLV_ERROR_NO_ROW, EM_CLASS_PLATFORM);
        return -1;
    }
    // Inserting at the element count means appending: with 3 elements the new one becomes element
    // 3. The list row is added after the insertion has succeeded, so a failed insertion leaves no
    // row without data.
    const int32_t at = dt_data_element_count_get_f(row_data_);
    if (dt_data_element_insert_e(row_data_, static_cast<const char*>(data), at)) return -1;
    return row_append_f();
}

// ---------------------------------------------------------------------------------
// The icon list

void ilv_name_copy(char* out, int32_t size, const char* name)
{
    if (!out || size <= 0) return;
    out[0] = 0;
    if (!name) return;
    size_t n = std::strlen(name);
    // One byte is kept for the terminator. With size 4 and a name of "ab" plus a two-byte
    // character, n starts at 3, where name[3] is the character's second byte; n drops to 2 and the
    // result is "ab".
    if (n > size_t(size - 1)) {
        n = size_t(size - 1);
        // Back up over continuation bytes, so the cut falls before a whole character.
        while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(out, name, n);
    out[n] = 0;
}

ilv_icon_list_view::~ilv_icon_list_view() = default;

ilv_icon_list_view* ilv_icon_list_view::icon_list_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                int16_t left, int16_t bottom, int16_t right,
                                                                int32_t rows, unsigned char has_horizontal_scroll_bar,
                                                                unsigned char has_vertical_scroll_bar)
{
    auto* view = new ilv_icon_list_view;
    if (!view) return nullptr;
    view->icon_list_view_init_e(parent, id, top, left, bottom, right, rows, has_horizontal_scroll_bar,
                                has_vertical_scroll_bar);
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

ilv_icon_list_view* ilv_icon_list_view::icon_list_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                              int16_t item, int32_t rows,
                                                                              unsigned char has_horizontal_scroll_bar,
                                                                              unsigned char has_vertical_scroll_bar)
{
    if (!enclosure) return nullptr;
    gm_2d_rect_type r;
    char title[257];
    if (!enclosure->template_item_bounds_get_f(item, &r) || !enclosure->template_item_title_get_f(item, title))
        return nullptr;
    return icon_list_view_create_f(enclosure, item, r.top, r.left, r.bottom, r.right, rows,
                                   has_horizontal_scroll_bar, has_vertical_scroll_bar);
}

bool ilv_icon_list_view::icon_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, int32_t,
                                               unsigned char has_horizontal_scroll_bar,
                                               unsigned char has_vertical_scroll_bar)
{
    // The row count is fixed at 0 and no record is passed, so the list makes its own record with
    // elements of ilv_row_type, the size the row reads below ask for.
    return data_list_view_init_e(parent, id, top, left, bottom, right, 0, has_horizontal_scroll_bar,
                                 has_vertical_scroll_bar, nullptr, int32_t(sizeof(ilv_row_type)));
}

void ilv_icon_list_view::dispose()
{
    dlv_data_list_view::dispose();
}

uint8_t ilv_icon_list_view::row_string_get(int32_t row, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    ilv_row_type data;
    if (!row_data_get_f(row, &data, int32_t(sizeof data))) return 0;
    // Ends the name inside its array before strlen runs over it, whatever bytes the element holds.
    data.name[ILV_NAME_MAX] = 0;
    size_t n = std::strlen(data.name);
    if (n > size_t(size - 1)) n = size_t(size - 1);
    std::memcpy(buffer, data.name, n);
    buffer[n] = 0;
    return 1;
}

void ilv_icon_list_view::cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected)
{
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    // The order matters: the cell is cleared, then highlighted, and the icon and name go on top. A
    // row without data still gets its background.
    gm_2d_rect_clear(rect);
    if (selected) cell_hilite(column, row, rect, selected);

    ilv_row_type data;
    if (!row_data_get_f(row, &data, int32_t(sizeof data))) return;
    data.name[ILV_NAME_MAX] = 0;
    const int16_t height = int16_t(rect->bottom - rect->top);
    // A cell 31 pixels high gets the 16-pixel icon, one of 32 pixels the 32-pixel icon.
    const int16_t size = height < 32 ? 16 : 32;
    if (data.icon) {
        gm_2d_rect_type square = {int16_t(rect->top + 1), int16_t(rect->left + 2), int16_t(rect->top + 1 + size),
                                  int16_t(rect->left + 2 + size)};
        gm_icon_draw(data.icon, &square);
    }
    if (data.name[0]) {
        // Sets the text baseline. Beside a small icon it is ascent + 1 below the top of the cell;
        // beside a large one it is near the middle: height 40 and ascent 12 give 6 + 14 + 1 = 21.
        if (size == 16) gm_2d_move_to(int16_t(rect->left + 16 + 5), int16_t(rect->top + ascent + 1));
        else gm_2d_move_to(int16_t(rect->left + 32 + 5), int16_t(rect->top + ascent / 2 + (height - ascent) / 2 + 1));
        gm_2d_str_draw_to_fit(data.name, int16_t(rect->right - rect->left - size - 3), 1);
    }
}

int32_t ilv_icon_list_view::row_append_icon_and_name(void* icon, const char* name, intptr_t user_data)
{
    ilv_row_type data;
    // Zeroes the whole struct, so the unused end of the name and any padding go into the record as
    // zeros.
    std::memset(&data, 0, sizeof data);
    data.icon = icon;
    ilv_name_copy(data.name, ILV_NAME_MAX + 1, name);
    data.user_data = user_data;
    return row_data_append_e(&data);
}

intptr_t ilv_icon_list_view::row_user_data_get_f(int32_t row)
{
    ilv_row_type data;
    // A stored word of 0 gives the same answer as a missing row, so callers that need to tell them
    // apart must check the row themselves.
    if (!row_data_get_f(row, &data, int32_t(sizeof data))) return 0;
    return data.user_data;
}

int32_t ilv_icon_list_view::user_data_row_find_f(intptr_t user_data)
{
    if (!row_data_) return -1;
    const int32_t count = dt_data_element_count_get_f(row_data_);
    for (int32_t row = 0; row < count; ++row) {
        ilv_row_type data;
        if (row_data_get_f(row, &data, int32_t(sizeof data)) && data.user_data == user_data) return row;
    }
    return -1;
}

void ilv_icon_list_view::icons_dispose()
{
    if (!row_data_) return;
    const int32_t count = dt_data_element_count_get_f(row_data_);
    for (int32_t row = 0; row < count; ++row) {
        ilv_row_type data;
        if (!row_data_get_f(row, &data, int32_t(sizeof data)) || !data.icon) continue;
        gm_icon_dispose(data.icon);
        // The row no longer points at a freed icon.
        data.icon = nullptr;
        // Written straight into the record, not through row_data_set_e, so no cell is redrawn for
        // it.
        dt_data_element_set(row_data_, reinterpret_cast<const char*>(&data), row);
    }
}
