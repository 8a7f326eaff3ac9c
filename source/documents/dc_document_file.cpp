// Document files: the 10-byte header, reading a document, finding the kind of a
// file, and Save, Save As and save-to-file.
//
// Saving never writes over the only copy: the new image goes to a temporary file
// beside the old one, marked as a save under way, and replaces the old file only
// once it is complete and on the disk.
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "dt_data.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fmp_file_preview.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

constexpr int16_t kErrorActionSave = 1;
constexpr int16_t kErrorActionOpen = 2;
constexpr int32_t kEndOfFileError = -39;
constexpr int32_t kWritePermissionError = -61;

struct file_header {
    int16_t kind;
    int32_t stamp;
};

void header_encode(const file_header& header, unsigned char* out)
{
    std::memset(out, 0, DC_FILE_HEADER_SIZE);
    out[2] = uint8_t(uint16_t(header.kind) >> 8);
    out[3] = uint8_t(uint16_t(header.kind));
    uint32_t stamp = uint32_t(header.stamp);
    out[6] = uint8_t(stamp >> 24);
    out[7] = uint8_t(stamp >> 16);
    out[8] = uint8_t(stamp >> 8);
    out[9] = uint8_t(stamp);
}

int16_t be16(const unsigned char* in)
{
    return int16_t(uint16_t(in[0] << 8 | in[1]));
}

int32_t be32(const unsigned char* in)
{
    return int32_t(uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]));
}

// Reads exactly count bytes; a short read is an end-of-file error.
bool read_exactly(int32_t reference, unsigned char* buffer, int32_t count)
{
    int32_t got = fm_file_read_f(reference, reinterpret_cast<char*>(buffer), count);
    if (em_error_occurred_f()) return false;
    if (got != count) {
        em_error_report(kEndOfFileError, EM_CLASS_PLATFORM);
        return false;
    }
    return true;
}

bool header_write(int32_t reference, int16_t kind, int32_t stamp)
{
    unsigned char bytes[DC_FILE_HEADER_SIZE];
    header_encode({kind, stamp}, bytes);
    if (fm_file_position_set_e(reference, 0, 0)) return false;
    fm_file_write_f(reference, reinterpret_cast<const char*>(bytes), DC_FILE_HEADER_SIZE);
    return !em_error_occurred_f();
}

DC_DOCUMENT_TYPE* record_of(int32_t id)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    return handle ? *handle : nullptr;
}

void watch_cursor()
{
    if (dc_hooks.watch_cursor_show) dc_hooks.watch_cursor_show();
}

bool has_windows(int32_t id)
{
    if (!dc_hooks.document_windows_get) return false;
    int32_t index;
    int16_t kind;
    return dc_hooks.document_windows_get(id, &index, &kind, 1) > 0;
}

bool same_file(const DC_DOCUMENT_TYPE* document, const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!document->has_file) return false;
    if (fm_file_identifiers_equal(&document->file_identifier, file)) return true;
    int16_t open_reference = fm_reference_number_get_f(file);
    return open_reference > 0 && open_reference == document->file_reference;
}

// Temporary names tried beside a file; a save that holds one keeps it from the others.
constexpr int kTemporaryNames = 100;

bool temporary_name(const FM_FILE_IDENTIFIER_TYPE* file, int n, FM_FILE_IDENTIFIER_TYPE* temporary)
{
    *temporary = *file;
    char base[200];
    st_str_copy_f(base, file->file_name, sizeof base);
    char name[256];
    st_nprintf_f(name, sizeof name, ".%s.saving-%d", base, n);
    return fmi_file_identifier_name_set_f(temporary, name) == 0;
}

// A temporary file beside `file` for a save's new image, claimed for this save and open
// for writing: its reference, or -1 (reported). One that a killed save left behind is
// taken again, so leftovers never use the names up.
int32_t temporary_beside(const FM_FILE_IDENTIFIER_TYPE* file, FM_FILE_IDENTIFIER_TYPE* temporary)
{
    for (int n = 0; n < kTemporaryNames; ++n) {
        if (!temporary_name(file, n, temporary)) return -1;
        bool busy = false;
        int32_t reference = fm_file_temporary_claim_f(temporary, &busy);
        if (reference >= 0) return reference;
        if (!busy) return -1;
    }
    em_error_report(-48, EM_CLASS_PLATFORM);   // every name is held by a save under way
    return -1;
}

// Once a save has put its image in place, whatever killed saves left beside the file is
// stale; it goes, so that no leftover lies about looking like a document.
void leftovers_remove(const FM_FILE_IDENTIFIER_TYPE* file)
{
    em_error_count_guard keep;
    FM_FILE_IDENTIFIER_TYPE temporary;
    for (int n = 0; n < kTemporaryNames; ++n)
        if (temporary_name(file, n, &temporary)) fm_file_temporary_remove_if_left(&temporary);
}

// Writes the document's image into a temporary beside `file` and renames it to `file`'s
// name, over the old file or as a new one: at every moment the name holds the old file
// whole, the new one whole, or (for a new name) nothing. The document's identifier
// already names `file`. The new file's open reference, or -1 when the save failed, which
// leaves nothing of the save behind.
int32_t image_save(int32_t id, const FM_FILE_IDENTIFIER_TYPE& file)
{
    watch_cursor();
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    int32_t size = dc_document_size_get_f(id);
    em_error_action_set(kErrorActionSave);
    em_error_action_object_set(file.file_name);
    FM_FILE_IDENTIFIER_TYPE temporary;
    int32_t reference = temporary_beside(&file, &temporary);
    if (reference < 0) return -1;
    // The old file stays until the new one is complete, so the new one needs its whole
    // size in free space: the check is made for the (empty) temporary file.
    bool written = !fm_file_kind_set_e(&temporary) &&
                   fm_file_disk_space_check_f(&temporary, uint32_t(size > 0 ? size : 0)) && !em_error_occurred_f();
    if (written) written = header_write(reference, DC_FILE_KIND_SAVING, (*handle)->last_command_stamp);
    if (written) {
        if (dc_hooks.document_windows_broadcast)
            dc_hooks.document_windows_broadcast(id, DC_WINDOW_MESSAGE_SAVE_DATA);
        written = !em_error_occurred_f() && !fm_file_position_set_e(reference, DC_FILE_HEADER_SIZE, 0);
    }
    if (written) {
        auto save = reinterpret_cast<dc_save_function_type>(
            dc_document_function_get_f((*handle)->kind, DC_FUNCTION_SAVE));
        if (save) save(id, reference);
        // The save function may have changed the kind the file is to be typed with.
        temporary.file_kind = (*handle)->file_identifier.file_kind;
        written = !em_error_occurred_f() && !fm_file_kind_set_e(&temporary);
    }
    if (written) {
        fm_file_eof_set(reference, fm_file_position_get_f(reference));
        written = !em_error_occurred_f() && header_write(reference, (*handle)->kind, (*handle)->last_command_stamp);
    }
    if (written) {
        fm_file_flush(reference);
        written = !em_error_occurred_f();
    }
    if (written) written = !fm_file_replace_e(&temporary, &file);
    if (!written) {
        // The old file is untouched; the partial new one goes.
        em_error_count_guard keep;
        fm_file_close(reference);
        fm_file_delete_e(&temporary);
        fmp_file_preview_waiting_drop();
        return -1;
    }
    fmp_file_preview_waiting_write();
    leftovers_remove(&file);
    return reference;
}

// The document's state once its image is in `file`, open through `reference`.
void saved_into(int32_t id, int32_t reference)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    document->file_reference = reference;
    document->has_file = 1;
    document->read_only = 0;
    dc_document_changed_clear(id);
    dc_document_changed_view_clear(id);
    if (dc_hooks.commands_enable_mark) dc_hooks.commands_enable_mark();
}

}   // namespace

int32_t dc_document_read_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode)
{
    em_error_action_set(kErrorActionOpen);
    em_error_action_object_set(file->file_name);
    int32_t reference = fm_file_open_f(file, open_mode);
    if (reference < 0 || em_error_occurred_f()) return DC_DOCUMENT_NONE;

    unsigned char bytes[DC_FILE_HEADER_SIZE];
    if (!read_exactly(reference, bytes, DC_FILE_HEADER_SIZE)) {
        fm_file_close(reference);
        return DC_DOCUMENT_NONE;
    }
    int16_t kind = be16(bytes + 2);
    int32_t stamp = be32(bytes + 6);
    if (kind == DC_FILE_KIND_SAVING || kind < 0 || kind > DC_DOCUMENT_KIND_MAX) {
        em_error_report(kind == DC_FILE_KIND_SAVING ? DC_ERROR_INTERRUPTED_SAVE : DC_ERROR_KIND_UNKNOWN,
                        EM_CLASS_DOCUMENT);
        fm_file_close(reference);
        return DC_DOCUMENT_NONE;
    }
    // A kind whose owner is not part of the program cannot read its body: refuse the
    // file instead of giving an empty document.
    auto open = reinterpret_cast<dc_open_function_type>(dc_document_function_get_f(kind, DC_FUNCTION_OPEN));
    if (!open) {
        em_error_report(DC_ERROR_KIND_UNKNOWN, EM_CLASS_DOCUMENT);
        fm_file_close(reference);
        return DC_DOCUMENT_NONE;
    }
    int32_t id = dc_document_allocate_f(kind);
    if (id < 0) {
        em_error_report(DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT);
        fm_file_close(reference);
        return DC_DOCUMENT_NONE;
    }
    DC_DOCUMENT_TYPE* document = record_of(id);
    document->has_file = 1;
    document->file_reference = reference;
    document->file_identifier = *file;
    document->file_identifier.file_kind = dc_document_file_kind_array[kind];
    document->last_command_stamp = stamp;
    document->read_only = open_mode == DC_OPEN_READ_ONLY;

    open(id, reference);
    if (em_error_occurred_f()) {
        em_error_report(DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT);
        dc_document_dispose(id);
        return DC_DOCUMENT_NONE;
    }
    return id;
}

uint8_t dc_document_data_read_e(int32_t id, int32_t file_reference)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_file_read_f(file_reference);
    if (!tree) {
        if (!em_error_occurred_f()) em_error_report(DC_ERROR_NOT_USABLE, EM_CLASS_DOCUMENT);
        return 1;
    }
    if (!dtvr_data_version_compatable_check_f(tree)) {
        dt_data_dispose(tree);
        return em_error_occurred_f();
    }
    dc_document_data_hndl_set(id, dt_data_mm_hndl(tree));
    dt_data_id_set(tree, id);
    return em_error_occurred_f();
}

uint8_t dc_data_document_function_save_e(int32_t id, int32_t file_reference)
{
    char** data = dc_document_data_hndl_get_f(id);
    if (!data) {
        // Nothing to write would leave a file that cannot be read back.
        em_error_report(DC_ERROR_NOT_USABLE, EM_CLASS_DOCUMENT);
        return 1;
    }
    return dt_data_file_write_e(dt_data_hndl(data), file_reference);
}

int32_t dc_data_document_function_size_get_f(int32_t id)
{
    char** data = dc_document_data_hndl_get_f(id);
    return data ? dt_data_file_size_needed_get_f(dt_data_hndl(data)) + DC_FILE_HEADER_SIZE : DC_FILE_HEADER_SIZE;
}

void dc_data_document_function_dispose(int32_t id)
{
    char** data = dc_document_data_hndl_get_f(id);
    if (!data) return;
    dc_document_data_hndl_set(id, nullptr);
    dt_data_dispose(dt_data_hndl(data));
}

int32_t dc_document_open(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode)
{
    watch_cursor();
    int32_t open_already = dc_document_find_by_file_idenitier_f(file);
    if (open_already != DC_DOCUMENT_NONE) {
        if (has_windows(open_already)) {
            if (dc_hooks.document_select) dc_hooks.document_select(open_already);
            em_error_reset();
        }
        return open_already;
    }
    int32_t id = dc_document_read_f(file, open_mode);
    if (id < 0) return DC_DOCUMENT_NONE;
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    auto windows = reinterpret_cast<dc_open_windows_function_type>(
        dc_document_function_get_f((*handle)->kind, DC_FUNCTION_OPEN_WINDOWS));
    if (windows) {
        windows(id);
        if (em_error_occurred_f()) {
            dc_document_dispose(id);
            return DC_DOCUMENT_NONE;
        }
    }
    if (!fm_file_stationery_get_f(file)) {
        if (dc_hooks.palette_menu_auto_add) dc_hooks.palette_menu_auto_add(id);
    } else {
        // Stationery opens as an untitled copy; the file itself is left alone.
        DC_DOCUMENT_TYPE* document = *handle;
        document->file_identifier.file_name[0] = 0;
        document->has_file = 0;
        fm_file_close(document->file_reference);
        document->file_reference = -1;
        dc_document_window_titles_update_f(id);
    }
    return id;
}

int32_t dc_document_open_without_windows_f(const FM_FILE_IDENTIFIER_TYPE* file, int16_t open_mode)
{
    int32_t open_already = dc_document_find_by_file_idenitier_f(file);
    if (open_already != DC_DOCUMENT_NONE) return dc_document_reference_add_f(open_already);
    int32_t id = dc_document_read_f(file, open_mode);
    if (id < 0) return DC_DOCUMENT_NONE;
    DC_DOCUMENT_TYPE* document = record_of(id);
    fm_file_close(document->file_reference);
    document->has_file = 0;
    document->read_only = 0;
    document->file_reference = -1;
    document->file_identifier.file_name[0] = 0;
    return id;
}

int16_t dc_file_document_kind_get_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    for (const auto& entry : dc_document_directory)
        if (entry.document && same_file(*entry.document, file)) return (*entry.document)->kind;

    int32_t reference = fm_file_open_f(file, DC_OPEN_READ_ONLY);
    if (reference < 0 || em_error_occurred_f()) return -2;
    constexpr int32_t kMinimumLength = 94;
    constexpr int32_t kProbe = DC_FILE_HEADER_SIZE + 72;
    unsigned char bytes[kProbe];
    bool read = fm_file_length_get_f(reference) >= kMinimumLength &&
                fm_file_read_f(reference, reinterpret_cast<char*>(bytes), kProbe) == kProbe;
    fm_file_close(reference);
    if (!read || em_error_occurred_f()) return -2;

    int16_t kind = be16(bytes + 2);
    const unsigned char* record = bytes + DC_FILE_HEADER_SIZE;
    // Sizes as stored lack the 12-byte memory-only part of a record header.
    int64_t size = int64_t(be32(record + 0)) + 12;
    int32_t header_size = int32_t(be16(record + 6)) + 12;
    int64_t fixed_size = int64_t(be32(record + 20)) + 12;
    int64_t element_size = be32(record + 24);
    int64_t element_count = be32(record + 28);
    if (kind < 0 || kind > DC_DOCUMENT_KIND_MAX) return -2;
    if (header_size != DT_DATA_SMALL_HEADER_SIZE && header_size != DT_DATA_HEADER_SIZE) return -2;
    if (size != fixed_size + element_size * element_count) return -2;
    return kind;
}

uint8_t dc_document_save_existing_e(int32_t id)
{
    watch_cursor();
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle || !(*handle)->has_file) {
        // Saving what is not there must not read as a success.
        em_error_report(DC_ERROR_NOT_OPEN, EM_CLASS_DOCUMENT);
        return 1;
    }
    if ((*handle)->read_only) {
        // A file opened read only is not written, as its open path could not be.
        em_error_action_set(kErrorActionSave);
        em_error_action_object_set((*handle)->file_identifier.file_name);
        em_error_report(kWritePermissionError, EM_CLASS_PLATFORM);
        return 1;
    }
    FM_FILE_IDENTIFIER_TYPE file = (*handle)->file_identifier;
    int32_t reference = image_save(id, file);
    if (reference < 0) return 1;
    // The document keeps the new file open in place of the old one.
    fm_file_close((*handle)->file_reference);
    saved_into(id, reference);
    return 0;
}

uint8_t dc_document_save_as_file_e(int32_t id, const FM_FILE_IDENTIFIER_TYPE* file)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle) {
        em_error_report(DC_ERROR_NOT_OPEN, EM_CLASS_DOCUMENT);
        return 1;
    }
    // The file appears under its name only once the save is complete; a save that fails
    // leaves the document as it was.
    DC_DOCUMENT_TYPE* document = *handle;
    const FM_FILE_IDENTIFIER_TYPE old_identifier = document->file_identifier;
    const uint8_t had_file = document->has_file;
    // While it is written the document already names the file, as its save function
    // and the preview it leaves expect.
    document->file_identifier = *file;
    document->has_file = 1;
    int32_t reference = image_save(id, *file);
    if (reference < 0) {
        (*handle)->file_identifier = old_identifier;
        (*handle)->has_file = had_file;
        return 1;
    }
    saved_into(id, reference);
    return 0;
}

namespace {

// Saves into another file than the document's own (steps shared by Save As and
// save-to-file); the document goes back to its old file when anything fails.
uint8_t save_into_new_file(int32_t id, const FM_FILE_IDENTIFIER_TYPE* chosen, bool offer_to_palettes)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    DC_DOCUMENT_TYPE* document = *handle;
    const uint8_t had_file = document->has_file;
    const uint8_t was_read_only = document->read_only;
    const FM_FILE_IDENTIFIER_TYPE old_identifier = document->file_identifier;
    const int32_t old_reference = document->file_reference;
    auto restore = [&] {
        DC_DOCUMENT_TYPE* d = *handle;
        d->file_identifier = old_identifier;
        d->file_reference = old_reference;
        d->has_file = had_file;
        d->read_only = was_read_only;
    };

    em_error_action_set(kErrorActionSave);
    em_error_action_object_set(chosen->file_name);
    FM_FILE_IDENTIFIER_TYPE target = *chosen;
    target.file_kind = old_identifier.file_kind;
    document->file_identifier = target;

    int32_t size = dc_document_size_get_f(id);
    if (!fm_file_disk_space_check_f(&target, uint32_t(size > 0 ? size : 0)) || em_error_occurred_f()) {
        restore();
        return 1;
    }
    // Made by rename once complete, the chosen file never exists half-written or empty.
    (*handle)->has_file = 1;
    int32_t reference = image_save(id, target);
    if (reference < 0) {
        restore();
        return 1;
    }
    saved_into(id, reference);
    dc_document_window_titles_update_f(id);
    if (offer_to_palettes && dc_hooks.palette_menu_auto_add) dc_hooks.palette_menu_auto_add(id);
    if (had_file) fm_file_close(old_reference);
    return 0;
}

}   // namespace

void dc_document_save_to_file_e(int32_t id, const FM_FILE_IDENTIFIER_TYPE* file)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle) {
        em_error_report(DC_ERROR_NOT_OPEN, EM_CLASS_DOCUMENT);
        return;
    }
    if (same_file(*handle, file)) {
        dc_document_save_existing_e(id);
        dc_document_window_titles_update_f(id);
        return;
    }
    save_into_new_file(id, file, true);
}

uint8_t dc_document_save_as_e(int32_t id)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle) {
        em_error_report(DC_ERROR_NOT_OPEN, EM_CLASS_DOCUMENT);
        return 1;
    }
    char name[256];
    dc_document_name_get(id, name);
    char format_text[256];
    st_format_indexed_str_get_f(RSC_LIST_DOCUMENT_NAMES, 1, format_text, "string");
    char prompt[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    st_nprintf_f(prompt, sizeof prompt, format_text, name);   // checked above to take one text
#pragma GCC diagnostic pop

    int32_t format = dc_document_file_format_get_f(id);
    char suggested[256];
    st_str_copy_f(suggested, (*handle)->file_identifier.file_name, sizeof suggested);
    if (!suggested[0]) {
        char extension[16];
        if (ffr_file_format_extension_default_get_f(format, extension) && extension[0])
            fme_file_extension_add(suggested, sizeof suggested, name, extension);
    }
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    // A document with a file is saved anew from its own folder.
    if ((*handle)->has_file) fmd_default_location_set_f(&(*handle)->file_identifier);
    if (!fmd_save_file_name_get_f(&chosen, prompt, suggested, format)) return em_error_occurred_f();

    if (same_file(*handle, &chosen)) {
        em_error_reset();
        dc_document_save_existing_e(id);
        dc_document_window_titles_update_f(id);
        return em_error_occurred_f();
    }
    return save_into_new_file(id, &chosen, true);
}

uint8_t dc_document_save_e(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) {
        em_error_report(DC_ERROR_NOT_OPEN, EM_CLASS_DOCUMENT);
        return 1;
    }
    if (document->has_file) return dc_document_save_existing_e(id);
    if (document->read_only) {
        char name[256];
        dc_document_name_get(id, name);
        char format_text[256];
        st_format_string_get_f(format_text, RSC_TEXT_READ_ONLY_SAVE, "string");
        char notice[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        st_nprintf_f(notice, sizeof notice, format_text, name);   // checked above to take one text
#pragma GCC diagnostic pop
        if (dc_hooks.alert_error_message)
            dc_hooks.alert_error_message(notice);
        else
            em_log_printf("%s", notice);
    }
    return dc_document_save_as_e(id);
}

uint8_t dc_document_save_all_f(uint8_t only_check)
{
    for (int32_t slot = 0; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (!handle || !(*handle)->changed) continue;
        if (only_check) return 1;
        dc_document_save_e((*handle)->id);
        if (em_error_occurred_f()) {
            em_error_display();
            em_error_reset();
        }
    }
    return 0;
}

bool dc_damaged_file_keep_f(const FM_FILE_IDENTIFIER_TYPE* file, char* kept_name, int32_t size)
{
    char name[256];
    if (!fmi_file_identifier_name_get_f(file, name, sizeof name)) return false;
    std::string kept = std::string(name) + ".damaged";
    FM_FILE_IDENTIFIER_TYPE target = *file;
    if (fmi_file_identifier_name_set_f(&target, kept.c_str()) != 0) return false;
    // One rename: at every moment the damaged file is whole under one of its two names,
    // and no empty "….damaged" appears before it.
    if (fm_file_replace_e(file, &target)) return false;
    st_str_copy_f(kept_name, kept.c_str(), int16_t(size));
    return true;
}

void dc_start_notice(int32_t text_id, const char* argument)
{
    em_error_stack_aside aside;
    if (argument)
        em_error_report_with_string_resource(text_id, argument);
    else
        em_error_report_with_string_resource(text_id);
    em_error_display();
}
