// Creating documents (empty or as copies), the save-changes question, closing, and
// freeing a document when its last reference goes.
#include "dc_documents.h"
#include "dc_resume.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// Makes, copies, closes and frees documents on top of the document table. Creation takes a slot
// with one reference and lets the kind's create function fill it. Closing first settles unsaved
// changes through the save question, then drops one reference; the record goes only when the count
// reaches zero. Cancelling the question stops a close, or a run of closes, at that document.
// Records sit in movable handles, so the code works by id and fetches a record again where it may
// have moved.
enum : int16_t { kAnswerSave = 1, kAnswerCancel = 2, kAnswerDontSave = 3, kAnswerSaveAs = 4 };

DC_DOCUMENT_TYPE* record_of(int32_t id)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    return handle ? *handle : nullptr;
}

bool has_windows(int32_t id)
{
    if (!dc_hooks.document_windows_get) return false;
    int32_t index;
    int16_t kind;
    return dc_hooks.document_windows_get(id, &index, &kind, 1) > 0;
}

}   // namespace

uint8_t dc_document_create_e(int16_t kind, int32_t* id)
{
    *id = dc_document_allocate_f(kind);
    if (*id < 0) return em_error_occurred_f();
    auto create = reinterpret_cast<dc_create_function_type>(dc_document_function_get_f(kind, DC_FUNCTION_CREATE));
    if (create) create(*id);
    if (em_error_occurred_f()) {
        dc_document_dispose(*id);
        *id = DC_DOCUMENT_NONE;
    }
    return em_error_occurred_f();
}

int32_t dc_document_duplicate_f(int32_t id)
{
    DC_DOCUMENT_TYPE* source = record_of(id);
    if (!source) return DC_DOCUMENT_NONE;
    int32_t copy = DC_DOCUMENT_NONE;
    if (dc_document_create_e(source->kind, &copy)) return DC_DOCUMENT_NONE;
    // Creating the copy allocates memory and can move the source's record, so the earlier pointer
    // is not used again.
    source = record_of(id);
    // The copy carries on the source's numbering: with a last stamp of 41, its next command gets
    // 42.
    dc_document_undo_set(copy, source->last_command_stamp);
    if (source->data) {
        DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_duplicate_f(dt_data_hndl(source->data));
        if (!tree) {
            dc_document_dispose(copy);
            return DC_DOCUMENT_NONE;
        }
        dc_document_data_hndl_set(copy, dt_data_mm_hndl(tree));
        dt_data_id_set(tree, copy);
    }
    return copy;
}

int32_t dc_document_dispose_f(int32_t id, uint8_t close_windows)
{
    DC_DOCUMENT_TYPE** handle = nullptr;
    for (const auto& entry : dc_document_directory)
        if (entry.document_id == id) {
            handle = entry.document;
            break;
        }
    if (!handle) return 0;

    if (close_windows) {
        DC_DOCUMENT_TYPE* document = *handle;
        // Unsaved edits rule out the silent save. After Don't Save the changed flag is still set,
        // so the rejected edits stay out of the file.
        if (document->has_file && document->view_changed && !document->changed) {
            // Window settings are saved silently; a failure here leaves nothing behind.
            em_error_count_guard keep;
            dc_document_save_existing_e(id);
        }
        if (dc_hooks.document_windows_dispose) dc_hooks.document_windows_dispose(id);
    }
    // With two references the first call returns 1 and keeps the record, even if its windows were
    // just disposed; the second call frees it.
    int32_t left = dc_document_reference_remove_f(id);
    if (left > 0) return left;

    auto dispose = reinterpret_cast<dc_dispose_function_type>(
        dc_document_function_get_f((*handle)->kind, DC_FUNCTION_DISPOSE));
    // Runs before the slot is freed, because the function gets only the id and needs the table to
    // find the document.
    if (dispose) dispose(id);
    if ((*handle)->has_file && (*handle)->file_reference >= 0) fm_file_close((*handle)->file_reference);
    dc_document_slot_free(id);
    return 0;
}

void dc_document_dispose(int32_t id)
{
    dc_document_dispose_f(id, 1);
}

uint8_t dc_document_save_changes_f(int32_t id, uint8_t alert_choice)
{
    // A save that leaves the document changed brings the question back, so a failed save does not
    // let the close go on.
    while (dc_document_changed_get_f(id)) {
        em_error_reset();
        char name[256];
        char kind_name[256];
        dc_document_name_get(id, name);
        dc_document_kind_name_get(id, kind_name);
        int16_t answer = dc_hooks.save_changes_alert ? dc_hooks.save_changes_alert(alert_choice, name, kind_name)
                                                     : int16_t(kAnswerCancel);
        if (answer == kAnswerCancel) return 0;
        if (answer == kAnswerSaveAs)
            dc_document_save_as_e(id);
        else if (answer == kAnswerSave)
            dc_document_save_e(id);
        if (em_error_occurred_f()) em_error_display();
        if (answer == kAnswerDontSave) break;
    }
    DC_DOCUMENT_TYPE* document = record_of(id);
    // Unchanged documents get here too. When memory is out, only palette menus are still recorded.
    if (document && document->remember_in_resume_file &&
        (!mm_out_of_memory_f() || document->kind == DC_DOCUMENT_KIND_PALETTE_MENU))
        rf_resume_file_document_add_f(dc_resume_file_document_id, id);
    return 1;
}

uint8_t dc_document_close_f(int32_t id, uint8_t alert_choice)
{
    if (!dc_document_save_changes_f(id, alert_choice)) return 0;
    dc_document_dispose(id);
    return 1;
}

uint8_t dc_document_close_all_f(int16_t kind, uint8_t alert_choice)
{
    for (int32_t slot = 0; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (!handle || (*handle)->kind != kind) continue;
        // Taken before the close, which may free the record behind the handle.
        int32_t id = (*handle)->id;
        if (!has_windows(id)) continue;
        if (!dc_document_close_f(id, alert_choice)) return 0;
    }
    return 1;
}

uint8_t dc_document_close_all_except_top_f(int16_t kind, uint8_t alert_choice)
{
    // Found once, before any close alters the windows. With no visible document of the kind it is
    // -1, and all documents of the kind are closed, with or without windows.
    int32_t top = dc_top_document_find_f(kind);
    for (int32_t slot = 0; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (!handle || (*handle)->kind != kind) continue;
        int32_t id = (*handle)->id;
        if (id == top) continue;
        if (!dc_document_close_f(id, alert_choice)) return 0;
    }
    return 1;
}
