// The document table, the documents' flags, stamps and undo state, lookups,
// names and window titles.
#include "dc_documents.h"
#include "dc_resume.h"
#include "pf_preferences.h"

#include <cstring>

#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fmh_file_hooks.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "ut_utilities.h"

// Holds the table of open documents and answers everything asked about them by id. Allocation puts
// a cleared record into the first free slot and uses the slot index as id; the accessors then look
// the record up again on each call and give a neutral answer when the id has no document.
// Kind-specific work goes through function tables, where an installed table takes precedence over
// the built-in directory. Menus and windows are reached through dc_hooks, whose members are null
// until installed, so each call tests its member first. Change flags and undo state are kept in
// the record and passed on to the menus through those hooks.
DC_DOCUMENT_ENTRY_TYPE dc_document_directory[DC_DOCUMENT_COUNT];
// Indexed by document kind. Several kinds share a file kind (3, 4, 7 and 8 all give 6), so a file
// kind alone does not tell the document kind.
const int16_t dc_document_file_kind_array[DC_DOCUMENT_KIND_MAX + 1] = {1, 2, 3, 6, 6, 11, 19, 6, 6};
dc_hooks_type dc_hooks;

namespace {

constexpr int16_t kUntitledList = RSC_LIST_DOCUMENT_NAMES;
constexpr int32_t kReadOnlyTitleString = RSC_TEXT_READ_ONLY_TITLE;
constexpr int32_t kTemplatesFolderString = RSC_TEXT_TEMPLATES_FOLDER;

// Installed per-kind tables; kind 5 never has one.
const FN_TABLE_RECORD_TYPE* g_kind_tables[DC_DOCUMENT_KIND_MAX + 1];

// Record-tree documents whose functions all live here.
const FN_TABLE_RECORD_TYPE gdc_generic_document_function_table[] = {
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&dc_document_data_read_e)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {-1, nullptr},
};
// Jobs' windows come with the plug-in host, which installs the whole table.
const FN_TABLE_RECORD_TYPE job_document_function_table[] = {
    {DC_FUNCTION_OPEN, reinterpret_cast<fn_function_ptr_type>(&dc_document_data_read_e)},
    {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_save_e)},
    {DC_FUNCTION_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dc_data_document_function_dispose)},
    {-1, nullptr},
};

// The kinds this library owns; the others come from the subsystems above it.
const FN_DIRECTORY_RECORD_TYPE dc_function_directory[] = {
    {DC_DOCUMENT_KIND_RESUME, rf_resume_file_document_function_table},
    {DC_DOCUMENT_KIND_PREFERENCES, pf_preferences_document_function_table},
    {DC_DOCUMENT_KIND_GENERIC, gdc_generic_document_function_table},
    {DC_DOCUMENT_KIND_JOB, job_document_function_table},
    {-1, nullptr},
};

// The pointer leads into a movable handle, so it holds only until something moves memory. Fetch it
// again, or lock the handle, around calls that may allocate.
DC_DOCUMENT_TYPE* record_of(int32_t id)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    return handle ? *handle : nullptr;
}

void commands_enable_mark()
{
    if (dc_hooks.commands_enable_mark) dc_hooks.commands_enable_mark();
}

void command_name_get(int16_t command, char* out)
{
    out[0] = 0;
    if (dc_hooks.command_name_get) dc_hooks.command_name_get(command, out);
}

// Formats a resource text that takes one text argument.
void format_with_one_text(char* out, int16_t size, const char* format, const char* text)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format comes from a resource, not a literal, hence the silenced warning. The caller must
    // have obtained it as a format with a single text argument.
    st_nprintf_f(out, size, format, text);
#pragma GCC diagnostic pop
}

}   // namespace

// Keeps the pointer, not a copy, so the table must outlive its use. Passing null returns the kind
// to the built-in directory; a kind out of range, or 5, is ignored.
void dc_document_kind_functions_set(int16_t kind, const FN_TABLE_RECORD_TYPE* table)
{
    if (kind < 0 || kind > DC_DOCUMENT_KIND_MAX || kind == 5) return;
    g_kind_tables[kind] = table;
}

fn_function_ptr_type dc_document_function_get_f(int16_t kind, int16_t function_id)
{
    if (kind < 0 || kind > DC_DOCUMENT_KIND_MAX || kind == 5) return nullptr;
    // An installed table replaces the built-in one as a whole: a function it lacks is not looked
    // for in the directory below.
    if (g_kind_tables[kind]) return fn_function_ptr_get_from_function_table_f(g_kind_tables[kind], function_id);
    return fn_function_ptr_get_f(dc_function_directory, kind, function_id);
}

void dc_documents_install()
{
    fmh_hooks.any_file_choose = fmd_any_file_choose_f;
}

void dc_initialize()
{
    // Only empties the slots. Records still in them would not be freed, so this belongs before the
    // first document is made.
    for (auto& entry : dc_document_directory) entry.document = nullptr;
    pf_preferences_types_register();
}

// Returns the new id, or DC_DOCUMENT_NONE with an error reported. The lowest free slot is taken,
// so ids are reused: with slots 0, 1 and 3 in use the next document gets id 2.
int32_t dc_document_allocate_f(int16_t kind)
{
    int32_t slot = 0;
    while (slot < DC_DOCUMENT_COUNT && dc_document_directory[slot].document) ++slot;
    if (slot == DC_DOCUMENT_COUNT) {
        em_error_report(DC_ERROR_TABLE_FULL, EM_CLASS_DOCUMENT);
        return DC_DOCUMENT_NONE;
    }
    // The cleared record already means unchanged, no file, no data, no undo data and writable;
    // only fields with another starting value are set below.
    auto handle = reinterpret_cast<DC_DOCUMENT_TYPE**>(mm_handle_create_clear_f(sizeof(DC_DOCUMENT_TYPE)));
    if (!handle) {
        em_error_report(DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT);
        return DC_DOCUMENT_NONE;
    }
    dc_document_directory[slot].document = handle;
    dc_document_directory[slot].document_id = int16_t(slot);
    DC_DOCUMENT_TYPE* document = *handle;
    document->kind = kind;
    document->id = slot;
    fmi_file_identifier_null_set(&document->file_identifier);
    document->file_identifier.file_name[0] = 0;
    document->file_identifier.file_kind =
        (kind >= 0 && kind <= DC_DOCUMENT_KIND_MAX) ? dc_document_file_kind_array[kind] : int16_t(-1);
    document->file_reference = -1;
    // Stamps start at 1, so the first command gets 2, and 0 is left as the answer for an unknown
    // document.
    document->last_command_stamp = 1;
    document->undo_state = DC_UNDO_STATE_NONE;
    document->remember_in_resume_file = 1;
    // This first reference belongs to the caller and is given up through dc_document_dispose_f.
    document->reference_count = 1;
    return slot;
}

// The entry keeps its document_id, so an old id finds an empty slot until the slot is used again,
// and after that it finds the new document.
void dc_document_slot_free(int32_t id)
{
    for (auto& entry : dc_document_directory) {
        if (entry.document_id == id && entry.document) {
            mm_handle_dispose(reinterpret_cast<char**>(entry.document));
            entry.document = nullptr;
            return;
        }
    }
}

// Slots that were never used also carry id 0, but slot 0 is scanned first, so id 0 still reaches
// the right entry.
DC_DOCUMENT_TYPE** dc_document_hndl_get_f(int32_t id)
{
    // The first entry whose stored id matches answers, even when its slot is free.
    for (const auto& entry : dc_document_directory)
        if (entry.document_id == id) return entry.document;
    return nullptr;
}

int16_t dc_document_kind_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    // Unknown ids give -2 because -1 stands for any kind in the searches below.
    return document ? document->kind : int16_t(-2);
}

int16_t dc_document_kind_file_kind_get_f(int16_t kind)
{
    if (kind < 0 || kind > DC_DOCUMENT_KIND_MAX) return -1;
    return dc_document_file_kind_array[kind];
}

int16_t dc_document_file_kind_get_f(int32_t id)
{
    // The answer follows from the document's kind alone; a file kind stored by
    // dc_document_file_kind_set_e does not change it. An unknown id passes through as kind -2 and
    // comes out as -1.
    return dc_document_kind_file_kind_get_f(dc_document_kind_get_f(id));
}

int32_t dc_document_file_format_get_f(int32_t id)
{
    return fm_file_kind_format_get_f(dc_document_file_kind_get_f(id));
}

void dc_document_file_kind_set_e(int32_t id, int16_t file_kind)
{
    // The handle is kept rather than a record pointer, so each access below follows the record if
    // it has moved.
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    if (!handle) return;
    (*handle)->file_identifier.file_kind = file_kind;
    if (!(*handle)->has_file) return;
    // A save into a new name writes the file beside it first and types it from the
    // identifier; until then there is nothing under the name to type.
    if (!fm_file_exists_f(&(*handle)->file_identifier)) return;
    // The identifier is read through the record while the file manager works.
    mm_handle_lock(reinterpret_cast<char**>(handle));
    fm_file_kind_set_e(&(*handle)->file_identifier);
    mm_handle_unlock(reinterpret_cast<char**>(handle));
}

void dc_document_kind_name_get(int32_t id, char* out)
{
    out[0] = 0;
    if (!record_of(id)) return;
    fm_file_kind_name_get_f(dc_document_file_kind_get_f(id), out);
}

char** dc_document_data_hndl_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->data : nullptr;
}

// Only stores the handle. A tree that was there before is not freed, so the caller must deal with
// it first.
void dc_document_data_hndl_set(int32_t id, char** data)
{
    if (DC_DOCUMENT_TYPE* document = record_of(id)) document->data = data;
}

char** dc_document_undo_data_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->undo_data : nullptr;
}

void dc_document_undo_data_set(int32_t id, char** data)
{
    if (DC_DOCUMENT_TYPE* document = record_of(id)) document->undo_data = data;
}

int32_t dc_document_reference_add_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    // Returning the id or DC_DOCUMENT_NONE lets a caller take a reference and learn in one step
    // whether the document exists.
    if (!document) return DC_DOCUMENT_NONE;
    ++document->reference_count;
    return id;
}

// Only counts down and never frees. dc_document_dispose_f acts on the result; calling this
// directly on the last reference would leave a record with count 0 in its slot.
int32_t dc_document_reference_remove_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return -1;
    return --document->reference_count;
}

int32_t dc_document_reference_count_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->reference_count : 0;
}

void dc_document_remember_resume_file_set(int32_t id, uint8_t remember)
{
    if (DC_DOCUMENT_TYPE* document = record_of(id)) document->remember_in_resume_file = remember;
}

uint8_t dc_document_remember_resume_file_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->remember_in_resume_file : 0;
}

uint32_t dc_document_time_opened_get_f(int32_t)
{
    // The record keeps no opening time; callers take "now".
    return ut_date_time_get_f();
}

uint8_t dc_document_changed_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->changed : 0;
}

void dc_document_changed_set(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    // Only a real change of the flag marks the commands for recomputation, so repeated edits do
    // not cause repeated menu work.
    if (!document || document->changed) return;
    document->changed = 1;
    commands_enable_mark();
}

void dc_document_changed_clear(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document || !document->changed) return;
    document->changed = 0;
    commands_enable_mark();
}

uint8_t dc_document_changed_view_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->view_changed : 0;
}

// Returns the earlier flag, so a caller can tell whether the view was already marked as changed.
// An unknown id gives 0 as well.
uint8_t dc_document_changed_view_set(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return 0;
    uint8_t before = document->view_changed;
    if (!before) {
        document->view_changed = 1;
        commands_enable_mark();
    }
    return before;
}

void dc_document_changed_view_clear(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document || !document->view_changed) return;
    document->view_changed = 0;
    commands_enable_mark();
}

dt_stamp_type dc_document_command_stamp_last_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->last_command_stamp : 0;
}

dt_stamp_type dc_document_command_stamp_next_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    // Computes the stamp without storing it: after 41 each call gives 42 until
    // dc_document_undo_set records a new last stamp.
    return document ? document->last_command_stamp + 1 : 0;
}

// Records a command as done: its stamp becomes the last one and the state turns to undo, whatever
// it was before. The menu text is not touched; dc_document_command_set refreshes that.
void dc_document_undo_set(int32_t id, dt_stamp_type stamp)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return;
    document->last_command_stamp = stamp;
    document->undo_state = DC_UNDO_STATE_UNDO;
    if (dc_hooks.command_enable_set) dc_hooks.command_enable_set(DC_COMMAND_UNDO, 1);
}

void dc_document_undo_clear(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return;
    // The last stamp and the undo data stay as they are; only the state and the menu item change.
    document->undo_state = DC_UNDO_STATE_NONE;
    if (dc_hooks.command_enable_set) dc_hooks.command_enable_set(DC_COMMAND_UNDO, 0);
}

// Changes the state alone. Neither the enabling nor the text of the menu item follows, so a caller
// switching between undo and redo must refresh the text itself.
void dc_document_undo_state_set(int32_t id, int16_t state)
{
    if (DC_DOCUMENT_TYPE* document = record_of(id)) document->undo_state = state;
}

int16_t dc_document_undo_state_get_f(int32_t id)
{
    // An unknown document has nothing to undo (the pending-error flag would read
    // as "undo available" whenever no error is pending).
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->undo_state : int16_t(DC_UNDO_STATE_NONE);
}

int16_t dc_document_command_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    return document ? document->last_command : 0;
}

void dc_document_command_set(int32_t id, int16_t command)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return;
    document->last_command = command;
    // The text is built from the undo state as it is now, so that state has to be set before the
    // command. The narrowing cast is harmless for ids below 80.
    dc_document_undo_command_name_set(int16_t(id));
}

void dc_document_undo_command_name_set(int16_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return;
    char text[256];
    if (document->undo_state == DC_UNDO_STATE_NONE) {
        command_name_get(DC_COMMAND_CANT_UNDO, text);
    } else {
        char action[256];
        char command[256];
        // One menu item serves both directions: it is always addressed as DC_COMMAND_UNDO, and
        // only its text changes. If the names were "Redo" and "Move", the item would read "Redo
        // Move".
        command_name_get(document->undo_state == DC_UNDO_STATE_REDO ? DC_COMMAND_REDO : DC_COMMAND_UNDO,
                         action);
        command_name_get(document->last_command, command);
        st_nprintf_f(text, sizeof text, "%s %s", action, command);
    }
    if (dc_hooks.command_menu_text_set) dc_hooks.command_menu_text_set(DC_COMMAND_UNDO, text);
}

// Steps through the documents of a kind, or of all kinds for -1, in slot order. With documents in
// slots 0, 2 and 5, starting from DC_DOCUMENT_FIND_FROM_START gives 0, then 2, 5 and finally
// DC_DOCUMENT_NONE as each result is passed back in.
int32_t dc_document_find_f(int32_t after_id, int16_t kind)
{
    int32_t slot = 0;
    // The search goes by the stored id, which a freed slot keeps, so a loop may dispose of the
    // document it just found and still continue from its id.
    if (after_id != DC_DOCUMENT_FIND_FROM_START) {
        while (slot < DC_DOCUMENT_COUNT && dc_document_directory[slot].document_id != after_id) ++slot;
        if (slot == DC_DOCUMENT_COUNT) return DC_DOCUMENT_NONE;
        ++slot;
    }
    for (; slot < DC_DOCUMENT_COUNT; ++slot) {
        DC_DOCUMENT_TYPE** handle = dc_document_directory[slot].document;
        if (handle && (kind == -1 || (*handle)->kind == kind)) return (*handle)->id;
    }
    return DC_DOCUMENT_NONE;
}

int32_t dc_top_document_find_layer_f(int16_t kind, int16_t layer)
{
    if (!dc_hooks.visible_window_documents_get) return DC_DOCUMENT_NONE;
    int32_t ids[256];
    int32_t count = dc_hooks.visible_window_documents_get(layer, ids, 256);
    for (int32_t i = 0; i < count; ++i) {
        int16_t found = dc_document_kind_get_f(ids[i]);
        // Ids without a document are passed over even when any kind will do.
        if (found == -2) continue;
        if (kind == -1 || found == kind) return ids[i];
    }
    return DC_DOCUMENT_NONE;
}

int32_t dc_top_document_find_f(int16_t kind)
{
    return dc_top_document_find_layer_f(kind, -1);
}

int32_t dc_document_find_by_file_idenitier_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    for (const auto& entry : dc_document_directory) {
        if (!entry.document) continue;
        const DC_DOCUMENT_TYPE* document = *entry.document;
        // Only documents with a file can match here; dc_document_find_any_by_file_identifier_f
        // also compares the stand-alone names of unsaved ones.
        if (document->has_file && fm_file_identifiers_equal(&document->file_identifier, identifier))
            return document->id;
    }
    return DC_DOCUMENT_NONE;
}

int32_t dc_document_find_any_by_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    for (const auto& entry : dc_document_directory) {
        if (!entry.document) continue;
        FM_FILE_IDENTIFIER_TYPE own;
        int32_t id = (*entry.document)->id;
        dc_document_file_identifier_get_f(id, &own);
        if (fm_file_identifiers_equal(&own, identifier)) return id;
    }
    return DC_DOCUMENT_NONE;
}

// Returns 1 only when the document has a file. For an unsaved document it returns 0 but still
// fills out with a null identifier carrying the name and file kind; for an unknown id out is left
// untouched, so 0 alone does not say whether out is usable.
uint8_t dc_document_file_identifier_get_f(int32_t id, FM_FILE_IDENTIFIER_TYPE* out)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return 0;
    if (document->has_file) {
        *out = document->file_identifier;
        return 1;
    }
    // Read before the calls below, so the record pointer is not needed after them.
    int16_t file_kind = document->file_identifier.file_kind;
    fmi_file_identifier_null_set(out);
    dc_document_name_get(id, out->file_name);
    out->file_kind = file_kind;
    return 0;
}

uint8_t dc_document_file_is_template_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    // The templates folder lies in the program's own folder.
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    char name[256];
    st_string_get_f(name, kTemplatesFolderString);
    em_error_count_guard keep;   // a folder that cannot be found is only a "no"
    DIR_DIRECTORY_IDENTIFIER_TYPE program_folder;
    DIR_DIRECTORY_IDENTIFIER_TYPE templates;
    FM_FILE_IDENTIFIER_TYPE templates_file;
    // Each step needs the result of the one before, and the first failure ends the chain.
    bool found = dir_file_identifier_directory_get_f(&program, &program_folder) &&
                 dir_directory_child_file_identifier_get_f(&program_folder, name, &templates_file) &&
                 dir_file_to_directory_identifier_f(&templates_file, &templates);
    if (!found) return 0;
    // Compares the directly enclosing folder, so a file in a subfolder of the templates folder
    // does not count.
    return identifier->volume_ref_num == templates.volume_ref_num &&
           identifier->directory_id == templates.directory_id;
}

// The buffer must hold 256 bytes. An unknown id gives an empty text and a null result.
char* dc_document_name_get(int32_t id, char* out)
{
    out[0] = 0;
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return nullptr;
    // A name set by dc_document_default_name_set counts even without a file. Otherwise the name is
    // made from the list's first text and the id, so document 7 ends in "-7" and unsaved documents
    // differ from each other.
    if (document->has_file || document->file_identifier.file_name[0]) {
        st_str_copy_f(out, document->file_identifier.file_name, 256);
    } else {
        char base[256];
        st_indexed_str_get_f(kUntitledList, 0, base);
        st_nprintf_f(out, 256, "%s-%ld", base, long(id));
    }
    return out;
}

void dc_document_default_name_set(int32_t id, const char* name, uint8_t replace_extension)
{
    DC_DOCUMENT_TYPE** handle = dc_document_hndl_get_f(id);
    // Once a document has a file, its name is the file's name and must not be overwritten here.
    if (!handle || (*handle)->has_file) return;
    if (!replace_extension) {
        st_str_copy_f((*handle)->file_identifier.file_name, name, 256);
        return;
    }
    // The dot stays in front and the format's extension is copied behind it, with one byte less
    // room. With "abc" as the default, "Waltz.txt" becomes "Waltz.abc"; with no default extension
    // the dot is dropped too.
    char extension[16] = ".";
    char default_extension[16];
    if (ffr_file_format_extension_default_get_f(dc_document_file_format_get_f(id), default_extension) &&
        default_extension[0])
        st_str_copy_f(extension + 1, default_extension, sizeof extension - 1);
    else
        extension[0] = 0;
    char base[256];
    fme_file_extension_remove(name, base, sizeof base);
    // The name is written straight into the record, which must not move while it is being
    // formatted.
    mm_handle_lock(reinterpret_cast<char**>(handle));
    st_nprintf_f((*handle)->file_identifier.file_name, 256, "%s%s", base, extension);
    mm_handle_unlock(reinterpret_cast<char**>(handle));
}

void dc_document_window_titles_update_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return;
    char name[256];
    dc_document_name_get(id, name);
    char default_title[256];
    if (document->read_only) {
        char format[256];
        // If the read-only format cannot be had, the plain name serves as title.
        if (st_format_string_get_f(format, kReadOnlyTitleString, "string"))
            format_with_one_text(default_title, sizeof default_title, format, name);
        else
            st_str_copy_f(default_title, name, sizeof default_title);
    } else {
        st_str_copy_f(default_title, name, sizeof default_title);
    }
    if (!dc_hooks.document_windows_get) return;
    int32_t indexes[256];
    int16_t kinds[256];
    int32_t count = dc_hooks.document_windows_get(id, indexes, kinds, 256);
    auto title_function = reinterpret_cast<dc_window_title_function_type>(
        dc_document_function_get_f(document->kind, DC_FUNCTION_WINDOW_TITLE));
    for (int32_t i = 0; i < count; ++i) {
        char title[256];
        // Filled in beforehand, so a kind's function that leaves the title alone, or a kind
        // without one, ends up with the default title.
        st_str_copy_f(title, default_title, sizeof title);
        if (title_function) title_function(id, indexes[i], kinds[i], default_title, title);
        if (dc_hooks.window_title_set) dc_hooks.window_title_set(indexes[i], title);
    }
}

int32_t dc_document_size_get_f(int32_t id)
{
    DC_DOCUMENT_TYPE* document = record_of(id);
    if (!document) return 0;
    auto size = reinterpret_cast<dc_size_function_type>(dc_document_function_get_f(document->kind, DC_FUNCTION_SIZE));
    // A kind without a size function reports 0, the same as an unknown id.
    return size ? size(id) : 0;
}

void dc_test_reset()
{
    for (auto& entry : dc_document_directory) {
        entry.document = nullptr;
        // Back to the start-up state, where unused entries all carry id 0; dc_initialize leaves
        // the ids alone.
        entry.document_id = 0;
    }
    for (auto& table : g_kind_tables) table = nullptr;
    dc_hooks = dc_hooks_type{};
}
