/*
 * Turns open windows into window-save records and records back into open windows. Saving builds a
 * record, lets the window add its own data and hands the record to the caller, who must insert it
 * into a document's data or dispose of it. Opening takes the kind and rectangle from the record
 * and passes the record along for the window to restore itself. The pending error state is shared
 * by these steps and decides whether a record is kept and whether a series of windows goes on.
 */
#include "ws_window_save.h"

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "vw_view_window.h"

namespace {

DT_DATA_HEADER_TYPE_STRUCT** document_root(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    return data ? dt_data_hndl(data) : nullptr;
}

WS_WINDOW_SAVE_TYPE_STRUCT* fields(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // Fetched anew through the handle at each use; a pointer kept across a call that moves the
    // block would go stale.
    return reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*record);
}

bool is_window_save(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The size test keeps fields() from reading past the end of a short record; longer ones are
    // accepted.
    return record && (*record)->fixed_size >= int32_t(sizeof(WS_WINDOW_SAVE_TYPE_STRUCT));
}

// Removes every record from the array, releasing each.
void array_empty(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    // Goes from last to first so that a removal does not shift the entries still to visit: three
    // entries go as 2, 1, 0.
    for (int32_t n = dt_data_element_count_get_f(array); n > 0; --n) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(array, n - 1);
        if (child) dt_data_element_data_hndl_delete(array, child);
        else dt_data_element_deallocate_e(array, n - 1, 1);
    }
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** ws_window_save_f(int32_t window)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE, 0, 0);
    if (!record) return nullptr;
    gm_2d_rect_type rect{};
    vw_view_window_screen_rect_get(window, &rect);
    fields(record)->window_kind = vw_view_window_kind_get_f(window);
    fields(record)->window_rect = rect;
    fields(record)->not_open = 0;
    vw_view_window_save(window, record);
    // This also sees an error that was pending before the call, in which case the new record is
    // dropped too.
    if (em_error_occurred_f()) {
        dt_data_dispose(record);
        return nullptr;
    }
    return record;
}

int32_t ws_window_open_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t document)
{
    if (!is_window_save(record)) return -1;
    const int16_t kind = fields(record)->window_kind;
    if (kind < 0 || kind > WS_WINDOW_KIND_LAST) return -1;
    dt_data_lock(record);
    // A local copy, so changes made to the rectangle while opening do not reach the record. The
    // lock is held until the open call returns because that call is given the record as well.
    gm_2d_rect_type rect = fields(record)->window_rect;
    const int32_t window = vw_view_window_open_f(kind, document, &rect, record);
    dt_data_unlock(record);
    return window;
}

DT_DATA_HEADER_TYPE_STRUCT** ws_document_window_save_get_f(int32_t document, int16_t window_kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = document_root(document);
    // The window kind serves as the record's id, which ws_window_save_to_document sets before
    // inserting.
    return root ? dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE, window_kind) : nullptr;
}

int32_t ws_window_create_from_document_f(int32_t document, int16_t window_kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_document_window_save_get_f(document, window_kind);
    return record ? ws_window_open_f(record, document) : -1;
}

void ws_window_save_to_document(int32_t window, int32_t document)
{
    if (em_error_occurred_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** root = document_root(document);
    if (!root) return;
    // Built before the old record is deleted, so a window that cannot be saved leaves the earlier
    // placement in the document.
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(window);
    if (!record) return;
    const int16_t kind = fields(record)->window_kind;
    if (DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE, kind))
        dt_data_element_data_hndl_delete(root, old);
    dt_data_id_set(record, kind);
    // A nonzero answer means the root did not take the record, so it is still owned here and must
    // be released.
    if (dt_data_element_hndl_insert_e(root, record, dt_data_element_count_get_f(root))) dt_data_dispose(record);
}

void ws_window_save_to_window(int32_t source, int32_t target)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(source);
    if (!record) return;
    // The record is only a carrier between the two windows and is released right after.
    vw_view_window_restore(target, record);
    dt_data_dispose(record);
}

int32_t ws_window_save_clone_f(int32_t window)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(window);
    if (!record) return -1;
    // Moving all four edges keeps the size: left 100, right 300 become 110, 310, and top 50,
    // bottom 150 become 70, 170.
    gm_2d_rect_type& r = fields(record)->window_rect;
    r.left = int16_t(r.left + 10);
    r.right = int16_t(r.right + 10);
    r.top = int16_t(r.top + 20);
    r.bottom = int16_t(r.bottom + 20);
    const int32_t clone = ws_window_open_f(record, vw_view_window_document_id_get_f(window));
    dt_data_dispose(record);
    return clone;
}

void ws_document_windows_save(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document)
{
    if (!array) return;
    const int32_t array_id = dt_data_id_get_f(array);
    // Walking from the front and inserting at index 0 reverses the order: windows A, B, C from
    // front to back are stored as C, B, A, so reopening in array order opens A last.
    for (int32_t window = vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1); window != -1;
         window = vw_view_window_find_f(document, -1, window, 1)) {
        DT_DATA_HEADER_TYPE_STRUCT** record = ws_window_save_f(window);
        if (!record) return;
        // A placement kept only for arrays of its own id (camera windows) stays out of
        // the older array.
        if (dt_data_id_get_f(record) == WS_WINDOW_SAVE_ID_VERSION_3 && array_id == 0) {
            dt_data_dispose(record);
            continue;
        }
        if (dt_data_element_hndl_insert_e(array, record, 0) || em_error_occurred_f()) {
            // The error may have come up after the insertion succeeded. A record already in the
            // array must be removed through it, as disposing of it directly would leave the array
            // with a dead entry.
            if (dt_data_element_data_hndl_index_get_f(array, record) >= 0) dt_data_element_data_hndl_delete(array, record);
            else dt_data_dispose(record);
            return;
        }
    }
}

int32_t ws_document_windows_open_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document, uint8_t* failed)
{
    if (failed) *failed = 0;
    if (!array) return 0;
    const int32_t n = dt_data_element_count_get_f(array);
    int32_t done = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The returned index is ignored: a record that opens no window but raises no error still
        // counts as done. If an error is pending after the third of five records, the answer is 2
        // and failed is 1.
        ws_window_open_f(dt_data_element_hndl_get_f(array, i), document);
        if (em_error_occurred_f()) {
            if (failed) *failed = 1;
            return done;
        }
        ++done;
    }
    return done;
}

void ws_window_save_document_windows_save_e(int32_t document, int32_t array_id)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = document_root(document);
    if (!root) return;
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_element_hndl_find_f(root, DT_DATA_KIND_WINDOW_SAVE_ARRAY, array_id);
    if (!array) {
        array = dt_data_create_f(DT_DATA_KIND_WINDOW_SAVE_ARRAY, array_id, 0);
        // A new array joins the root before it is filled; if that fails it is released and nothing
        // is saved.
        if (array && dt_data_element_hndl_insert_e(root, array, dt_data_element_count_get_f(root))) {
            dt_data_dispose(array);
            array = nullptr;
        }
    } else if (vw_view_window_find_f(document, -1, VW_FIND_FROM_START, 1) != -1) {
        // Clears the earlier placements, since new records are added in front of existing ones and
        // each save would otherwise lengthen the array.
        array_empty(array);
    }
    if (array) ws_document_windows_save(array, document);
    // A placement that cannot be kept never makes the document's save fail.
    if (em_error_occurred_f()) em_error_reset();
}
