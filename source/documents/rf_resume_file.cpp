// The resume file: a document (kind 3) holding a directory of remembered paths of
// the documents open at quit, and the quit sequence that writes it.
#include <cstring>

#include "dc_documents.h"
#include "dc_resume.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

int32_t dc_resume_file_document_id = DC_DOCUMENT_NONE;
int32_t rf_resume_file_document_id = DC_DOCUMENT_NONE;
FM_FILE_IDENTIFIER_TYPE rf_resume_file_identifier;

namespace {

constexpr int32_t kResumeDirectoryKind = 28;

// The log keeps each listed document that did not come back, with the reason: the
// pending error's, or that the file is no longer where it was.
void reopen_failure_log(fp_file_path_hndl path, const FM_FILE_IDENTIFIER_TYPE* file)
{
    char where[1024] = "", folder[1024] = "";
    if (!file || !fm_file_identifier_path_get_f(file, where, sizeof where)) {
        // A file no longer there has no identifier: its remembered folders are written
        // with this system's separator.
        char name[256] = "";
        if (path) {
            fp_file_path_directory_path_get(path, folder, int16_t(sizeof folder));
            fp_file_path_file_name_get(path, name, int16_t(sizeof name));
            const char separator = fp_file_path_separator_get_f(path);
            for (char* c = folder; *c; ++c)
                if (*c == separator) *c = '/';
        }
        st_nprintf_f(where, sizeof where, "%s%s%s", folder, folder[0] ? "/" : "", name);
    }
    if (em_error_occurred_f())
        em_log_printf("Could not reopen %s: %s", where, em_error_stack[0].message);
    else
        em_log_printf("Could not reopen %s: the file is no longer there", where);
}

}   // namespace

const FN_TABLE_RECORD_TYPE rf_resume_file_document_function_table[] = {
    {DC_FUNCTION_CREATE, reinterpret_cast<fn_function_ptr_type>(&rf_resume_file_document_create)},
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&rf_resume_file_document_open)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&rf_resume_file_document_dispose)},
    {-1, nullptr},
};

void rf_resume_file_document_create(int32_t id)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_create_f(kResumeDirectoryKind, id, 0);
    if (directory) dc_document_data_hndl_set(id, dt_data_mm_hndl(directory));
}

uint8_t rf_resume_file_document_open(int32_t id, int32_t file_reference)
{
    if (dc_document_data_read_e(id, file_reference)) return 1;
    // Only a directory of records is a list of documents. Any other well-formed record
    // can declare billions of empty elements in a few bytes, and walking them as entries
    // would hang the start-up: such a file is as unusable as a damaged one.
    auto tree = dt_data_hndl(dc_document_data_hndl_get_f(id));
    if (!dt_data_directory_validate_f(tree, nullptr)) {
        dc_data_document_function_dispose(id);
        em_error_report(DC_ERROR_NOT_USABLE, EM_CLASS_DOCUMENT);
        return 1;
    }
    return 0;
}

void rf_resume_file_document_dispose(int32_t id)
{
    dc_data_document_function_dispose(id);
}

uint8_t rf_resume_file_document_add_f(int32_t resume_document_id, int32_t document_id)
{
    if (resume_document_id == DC_DOCUMENT_NONE || document_id == rf_resume_file_document_id) return 0;
    DC_DOCUMENT_TYPE** document = dc_document_hndl_get_f(document_id);
    char** resume = dc_document_data_hndl_get_f(resume_document_id);
    if (!document || !resume || !(*document)->has_file) return em_error_occurred_f();

    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return em_error_occurred_f();
    mm_handle_lock(reinterpret_cast<char**>(document));
    fp_file_path_set_e(path, &(*document)->file_identifier);
    mm_handle_unlock(reinterpret_cast<char**>(document));
    auto record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    if (em_error_occurred_f() ||
        dt_data_element_hndl_insert_e(dt_data_hndl(resume), record, dt_data_element_count_get_f(dt_data_hndl(resume))))
        dt_data_dispose(record);
    return em_error_occurred_f();
}

uint8_t rf_resume_file_save(int32_t resume_document_id, const FM_FILE_IDENTIFIER_TYPE* resume_file)
{
    if (rf_resume_file_document_id != DC_DOCUMENT_NONE) {
        dc_document_dispose(rf_resume_file_document_id);
        rf_resume_file_document_id = DC_DOCUMENT_NONE;
    }
    // The save starts from an empty stack, and a resume file that cannot be written
    // leaves no error behind; what was reported before it stays as it was.
    bool was_pending = em_error_occurred_f();
    {
        em_error_stack_aside aside;
        FM_FILE_IDENTIFIER_TYPE file = *resume_file;
        file.file_kind = dc_document_kind_file_kind_get_f(DC_DOCUMENT_KIND_RESUME);
        dc_document_save_as_file_e(resume_document_id, &file);
    }
    if (was_pending && em_error_occurred_f()) em_error_display();
    return em_error_occurred_f();
}

uint8_t rf_resume_file_documents_open_f(int32_t resume_document_id, int16_t count, const int16_t* kinds_not_to_reopen)
{
    char** resume = dc_document_data_hndl_get_f(resume_document_id);
    if (!resume) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_hndl(resume);
    int32_t entries = dt_data_element_count_get_f(directory);
    for (int32_t i = 0; i < entries; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(directory, i));
        const bool found = path && fp_file_path_update_e(path) == FP_FOUND;
        if (!found && path) reopen_failure_log(path, nullptr);
        if (found) {
            FM_FILE_IDENTIFIER_TYPE file;
            fp_file_identifier_set_e(path, &file);
            int16_t kind = -1;
            int32_t reference = fm_file_open_f(&file, DC_OPEN_READ_ONLY);
            if (reference >= 0 && !em_error_occurred_f()) {
                char header[DC_FILE_HEADER_SIZE];
                if (fm_file_read_f(reference, header, DC_FILE_HEADER_SIZE) == DC_FILE_HEADER_SIZE)
                    kind = int16_t(uint16_t(uint8_t(header[2]) << 8 | uint8_t(header[3])));
                fm_file_close(reference);
            }
            bool skip = false;
            for (int16_t k = 0; k < count; ++k) skip = skip || kinds_not_to_reopen[k] == kind;
            if (!skip && !em_error_occurred_f()) {
                if (dc_document_open(&file, DC_OPEN_READ_WRITE) < 0) {
                    em_error_reset();
                    dc_document_open(&file, DC_OPEN_READ_ONLY);
                }
            }
            if (em_error_occurred_f() && !em_user_cancelled_f()) reopen_failure_log(path, &file);
        }
        // One bad entry never stops the others.
        em_error_reset();
        directory = dt_data_hndl(dc_document_data_hndl_get_f(resume_document_id));
        if (!directory) break;
    }
    return em_error_occurred_f();
}

namespace {

uint8_t resume_file_open(const FM_FILE_IDENTIFIER_TYPE* resume_file, int16_t count, const int16_t* kinds_not_to_reopen)
{
    if (!fm_file_exists_f(resume_file)) return em_error_occurred_f();
    int32_t id = dc_document_open(resume_file, DC_OPEN_READ_ONLY);
    if (id < 0) {
        // A resume file that cannot be read is kept for the user and said once; the next
        // quit writes a fresh one.
        em_error_reset();
        char kept[256];
        if (dc_damaged_file_keep_f(resume_file, kept, sizeof kept)) {
            dc_start_notice(RSC_TEXT_RESUME_FILE_DAMAGED, kept);
        } else {
            em_error_reset();
            char path[1024] = "";
            fm_file_identifier_path_get_f(resume_file, path, sizeof path);
            if (char* slash = std::strrchr(path, '/')) *slash = 0;
            dc_start_notice(RSC_TEXT_SETTINGS_FOLDER_NOT_WRITABLE, path);
        }
        return em_error_occurred_f();
    }
    rf_resume_file_document_id = id;
    rf_resume_file_documents_open_f(id, count, kinds_not_to_reopen);
    dc_document_close_f(id, 0);
    rf_resume_file_document_id = DC_DOCUMENT_NONE;
    return em_error_occurred_f();
}

}   // namespace

uint8_t rf_resume_file_open_e(const FM_FILE_IDENTIFIER_TYPE* resume_file, int16_t count, const int16_t* kinds_not_to_reopen)
{
    // The list is read from an empty stack: an error still pending from a file opened
    // before it (one named on the command line) is not the resume file's, must never
    // make it look damaged, and is put back for its own report.
    em_error_stack_aside aside;
    return resume_file_open(resume_file, count, kinds_not_to_reopen);
}

namespace {

// Builds the resume document, asking about every changed document; false when the
// user cancelled (the resume document is then gone again).
bool resume_list_build(uint8_t interactive)
{
    em_error_reset();
    int32_t resume = DC_DOCUMENT_NONE;
    dc_document_create_e(DC_DOCUMENT_KIND_RESUME, &resume);
    dc_resume_file_document_id = resume;
    for (int32_t slot = 0; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (!handle || (*handle)->id == resume) continue;
        if (!dc_document_save_changes_f((*handle)->id, interactive) && interactive) {
            if (resume != DC_DOCUMENT_NONE) dc_document_dispose(resume);
            dc_resume_file_document_id = DC_DOCUMENT_NONE;
            return false;
        }
    }
    if (resume != DC_DOCUMENT_NONE) rf_resume_file_save(resume, &rf_resume_file_identifier);
    return true;
}

}   // namespace

uint8_t dc_cleanup_f(uint8_t interactive)
{
    if (!resume_list_build(interactive)) return 0;
    if (dc_hooks.all_windows_dispose) dc_hooks.all_windows_dispose();
    for (int32_t slot = 0; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (!handle) continue;
        int32_t id = (*handle)->id;
        // Every reference goes: the program is quitting.
        while (dc_document_hndl_get_f(id) && dc_document_dispose_f(id, 1) > 0) {
        }
    }
    dc_resume_file_document_id = DC_DOCUMENT_NONE;
    return 1;
}

uint8_t dc_state_save_f(uint8_t interactive)
{
    if (!resume_list_build(interactive)) return 0;
    if (dc_resume_file_document_id != DC_DOCUMENT_NONE) dc_document_dispose(dc_resume_file_document_id);
    dc_resume_file_document_id = DC_DOCUMENT_NONE;
    return 1;
}

uint8_t dc_document_file_path_set_f(int32_t id, fp_file_path_hndl path)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle || !(*handle)->has_file) return 0;
    mm_handle_lock(reinterpret_cast<char**>(handle));
    fp_file_path_set_e(path, &(*handle)->file_identifier);
    mm_handle_unlock(reinterpret_cast<char**>(handle));
    return 1;
}

int16_t dc_document_file_path_open_f(fp_file_path_hndl path, int16_t, uint8_t with_windows, uint8_t locate,
                                     uint8_t ask, int32_t* id, DT_DATA_HEADER_TYPE_STRUCT** directory)
{
    *id = DC_DOCUMENT_NONE;
    if (!path) return 0;
    int16_t found = fp_file_path_update_e(path);
    if (found != FP_FOUND && directory && fp_file_path_search_array_for_file_f(path, directory)) found = FP_FOUND;
    if (found != FP_FOUND && (locate || ask)) found = fp_file_path_locate_file_f(path);
    if (found == FP_FOUND) {
        FM_FILE_IDENTIFIER_TYPE file;
        fp_file_identifier_set_e(path, &file);
        auto open = with_windows ? &dc_document_open : &dc_document_open_without_windows_f;
        *id = open(&file, DC_OPEN_READ_WRITE);
        if (em_error_occurred_f()) {
            em_error_reset();
            *id = open(&file, DC_OPEN_READ_ONLY);
        }
    }
    return found;
}

void rf_test_reset()
{
    dc_resume_file_document_id = DC_DOCUMENT_NONE;
    rf_resume_file_document_id = DC_DOCUMENT_NONE;
    fmi_file_identifier_null_set(&rf_resume_file_identifier);
}
