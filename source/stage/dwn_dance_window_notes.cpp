// Editing a dancer's note in place in a dance window.
#include "dwn_dance_window_notes.h"

#include <cstring>
#include <string>

#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dn_dance_types.h"
#include "dt_data_ordered.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "pl_text_edit.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// Carries an in-place note edit from the opening click to the stored note. A click goes to the
// open edit when its selection matches; otherwise the old edit is stored and dropped, and a new
// one is created, recorded in the window's data and filled. Storing finds the note by the start
// frame of the copied selection, changes it through the undoable data calls under one new stamp,
// and then registers the undo step or rolls back. Reading and storing return early unless the
// edit, the selection copy and the notes record are all set.
constexpr int32_t kNotesKind = 33;

bool edits_text(int32_t window)
{
    dwc_dance_window_class* w = dw_dance_window_get_f(window);
    return w && w->notes_edit_f();
}

bool notes_record_usable(DT_DATA_HEADER_TYPE_STRUCT** notes)
{
    // The element size is compared before elements are cast to the note type, so a record with
    // elements of another size is not read as notes.
    return notes && dt_data_element_size_get_f(notes) == int32_t(sizeof(DR_DANCER_FRAME_NOTE_TYPE));
}

// The frame of the edit: the start of the first entry of the selection copy.
int32_t edited_frame(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return dn_dance_selection_start_get_f(selection);
}

// Drops the text edit and the selection copy and clears the three fields.
void edit_state_clear(DW_DANCE_WINDOW_DATA_TYPE* data)
{
    // The text edit and the selection copy belong to the window's data and are disposed here; the
    // notes record is borrowed, so only its pointer is dropped. Nothing is stored, so a caller
    // that wants to keep the typed text must store first.
    if (data->text_edit) {
        te_text_edit_deactivate(data->text_edit);
        te_text_edit_dispose(data->text_edit);
    }
    if (data->text_selection) dn_dance_selection_dispose(data->text_selection);
    data->text_edit = 0;
    data->text_selection = nullptr;
    data->text_data = nullptr;
}

} // namespace

// ---- the edit state ----

void dw_dance_window_text_edit_hndl_set(int32_t window, int32_t text_edit)
{
    if (DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window)) data->text_edit = text_edit;
}

int32_t dw_dance_window_text_edit_hndl_get_f(int32_t window)
{
    // The setter does not ask whether the window edits text; this getter does, and gives 0 for a
    // window that does not, whatever the field holds.
    if (!edits_text(window)) return 0;
    const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    return data ? data->text_edit : 0;
}

void dw_dance_window_text_selection_hnld_set(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window)) data->text_selection = selection;
}

DS_DANCE_SELECTION_TYPE_STRUCT** dw_dance_window_text_selection_hnld_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    return data ? data->text_selection : nullptr;
}

void dw_dance_window_text_data_hndl_set(int32_t window, DT_DATA_HEADER_TYPE_STRUCT** notes)
{
    if (DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window)) data->text_data = notes;
}

DT_DATA_HEADER_TYPE_STRUCT** dw_dance_window_text_data_hndl_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    return data ? data->text_data : nullptr;
}

// ---- editing ----

void dw_dance_window_text_edit_click(int32_t window, const gm_2d_rect_type* view_rect,
                                     const gm_2d_rect_type* text_rect, const gm_2d_point_type* point,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     DT_DATA_HEADER_TYPE_STRUCT** notes, bool extend)
{
    DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    if (!data || !edits_text(window) || !view_rect || !text_rect || !point || !selection) return;
    // Drawing stays off until the last line, so a return added in between would have to turn it on
    // again.
    vw_view_window_draw_set_f(window, 0);

    if (data->text_edit && data->text_selection && dn_dance_selection_equal_f(data->text_selection, selection)) {
        te_text_edit_click_e(data->text_edit, point, extend);
    } else {
        // The store must come before the clear, as it reads the edit, the selection and the notes
        // record from the fields the clear empties.
        if (data->text_edit) dw_dance_window_text_edit_store_e(window, 0);
        edit_state_clear(data);
        DS_DANCE_SELECTION_TYPE_STRUCT** copy = dt_data_duplicate_f(selection);
        // The record lives in the platform window of the view window.
        vwc_view_window_class* object = vw_view_window_obj_get_f(window);
        const int32_t edit = copy && object ? te_text_edit_create_f(object->window_id_find_f(), view_rect, text_rect) : 0;
        if (copy && edit) {
            // From here the window's data owns the copy and the edit. The fields are set before
            // the read because it takes its input from them, and the click comes last so that it
            // meets the filled text.
            data->text_selection = copy;
            data->text_data = notes;
            data->text_edit = edit;
            dw_dance_window_text_edit_read_e(window);
            te_text_edit_activate(edit);
            te_text_edit_click_e(edit, point, extend);
        } else if (copy) {
            // No edit was made, so the copy has not reached the window's data and must be freed
            // here.
            dn_dance_selection_dispose(copy);
        }
    }
    vw_view_window_draw_set_f(window, 1);
}

bool dw_dance_window_text_edit_read_e(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    if (!data || !data->text_edit || !data->text_selection || !data->text_data) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** notes = data->text_data;
    const int32_t index =
        notes_record_usable(notes) ? dt_data_element_index_equal_get_f(notes, edited_frame(data->text_selection)) : -1;
    if (index < 0) return te_text_edit_text_set_e(data->text_edit, "", 0);
    const auto* note = reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index));
    // The length is bounded by the field, so a text filling it without a terminator is not read
    // past its end.
    const auto length = int32_t(strnlen(note->note_text, sizeof note->note_text));
    return te_text_edit_text_set_e(data->text_edit, note->note_text, length);
}

bool dw_dance_window_text_edit_store_e(int32_t window, int32_t span)
{
    const DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    if (!data || !data->text_edit || !data->text_selection || !data->text_data) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** notes = data->text_data;
    if (!notes_record_usable(notes)) {
        em_error_report_with_string("dw_dance_window_text_edit_store_e - not a notes record");
        return true;
    }
    const int32_t document = vw_view_window_document_id_get_f(window);
    const int32_t frame = edited_frame(data->text_selection);

    // The edited text, cut to what a note holds without splitting a character.
    char text[DW_NOTE_TEXT_MAX + 1] = {};
    {
        const std::string typed = pl::text_edit_text(data->text_edit);
        // With 254 one-byte characters and then a two-byte one, the limit of 255 falls inside the
        // last character, so 254 bytes are kept. The buffer starts zeroed and has one byte more,
        // which leaves the text terminated.
        const int32_t n = st_utf8_prefix_length(typed.c_str(), DW_NOTE_TEXT_MAX);
        std::memcpy(text, typed.data(), size_t(n));
    }
    const auto n = int32_t(std::strlen(text));

    const int32_t index = dt_data_element_index_equal_get_f(notes, frame);
    const auto* stored =
        index >= 0 ? reinterpret_cast<const DR_DANCER_FRAME_NOTE_TYPE*>(dt_data_element_index_ptr_get_f(notes, index))
                   : nullptr;
    // A stored note with span 4 and the same text ends here for span 0 or 4; span 6 goes on,
    // because the span changes.
    if (stored && n > 0 && int32_t(strnlen(stored->note_text, sizeof stored->note_text)) == n &&
        std::memcmp(stored->note_text, text, size_t(n)) == 0 && (span == 0 || span == stored->header.user_data))
        return em_error_occurred_f();
    if (n == 0 && span == 0 && !stored) return em_error_occurred_f();

    // The old span is read before the record is changed, since `stored` points into it and is not
    // used afterwards.
    const int32_t kept_span = stored ? stored->header.user_data : 1;
    const dt_stamp_type stamp = dc_document_command_stamp_next_get_f(document);
    bool failed = false;
    if (n > 0 || span != 0) {
        // The payload is as long as the whole field and zero filled, so nothing of a longer
        // earlier text stays behind the new one.
        char payload[sizeof(DR_DANCER_FRAME_NOTE_TYPE::note_text)] = {};
        std::memcpy(payload, text, size_t(n));
        failed = dt_data_undoable_element_replace_data_e(notes, stamp, payload, frame);
        if (!failed) {
            // The element is looked up again because the replace may just have added it. The span
            // lives in the element's header, outside the payload, and is therefore set separately.
            const int32_t made = dt_data_element_index_equal_get_f(notes, frame);
            if (made >= 0)
                reinterpret_cast<DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(notes, made))
                    ->user_data = span != 0 ? span : kept_span;
        }
    } else {
        // The range covers one frame: for frame 12 it runs from 12 to 13.
        DT_SELECTION_TYPE_STRUCT range = {frame, frame + 1, 0, 0};
        failed = dt_data_undoable_clear_e(notes, stamp, &range);
    }

    if (failed || em_error_occurred_f()) {
        de_dance_edit_failed(document);
    } else {
        // The undo step gets the same stamp as the data change above, which ties the two together.
        dc_document_undo_set(document, stamp);
        dc_document_changed_set(document);
        dc_document_command_set(document, DW_COMMAND_NOTE_EDIT);
        dc_document_undo_command_name_set(int16_t(document));
    }
    // This runs after a failure too, so the windows also follow a rolled-back record.
    dn_dance_windows_update_minimal_data_kind(document, window, data->text_selection, data->text_selection, DW_KIND_TIMELINE,
                                              kNotesKind);
    return em_error_occurred_f();
}

void dw_dance_window_text_edit_off(int32_t window)
{
    DW_DANCE_WINDOW_DATA_TYPE* data = dw_dance_window_data_hndl_get_f(window);
    if (!data || !data->text_edit) return;
    dw_dance_window_text_edit_store_e(window, 0);
    edit_state_clear(data);
}

void dw_dance_window_function_save_data(vwc_view_window_class* window, void*)
{
    // Unlike ending the edit, this leaves it open, so typing can go on after a save.
    if (window) dw_dance_window_text_edit_store_e(vw_id_get_f(window), 0);
}
