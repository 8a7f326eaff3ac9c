// The filter registry's records and lookups.
#include "flt_filters.h"

#include <cstring>

#include "dch_document_hooks.h"
#include "em_error_mgr.h"
#include "flc_component_filters.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "lib_library.h"
#include "mdh_model_file_hooks.h"
#include "pf_preferences.h"
#include "pff_preference_filters.h"
#include "rm_resources.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "ski_skeleton_info.h"
#include "st_strings.h"

// Starts with every hook null. The code here tests each hook before calling it, so a program may
// leave out those it has no use for.
flt_hooks_type flt_hooks {};

namespace {

// The plug-ins folder's name in the list of the program's own files and folders
// (counted from 0; 4 and 5 name the default palette menus).
constexpr int16_t kListEntryPlugInsFolder = 6;

} // namespace

namespace {

// The registry has two levels: a directory holding one table for each filter kind, and in each
// table one record for each format, found by using the format as the record's data kind. It is
// made on first use.
DT_DATA_DIRECTORY_TYPE_STRUCT** g_registry = nullptr;

// The fields follow the 44-byte header, which leaves them without the alignment of
// their pointers: they are copied in and out whole.
char* fields_at(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    return reinterpret_cast<char*>(*filter) + DT_DATA_SMALL_HEADER_SIZE;
}

// Gives a copy: a change to it reaches the record only through fields_store.
FTL_FILTER_DATA_TYPE fields_of(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    FTL_FILTER_DATA_TYPE data;
    std::memcpy(&data, fields_at(filter), sizeof data);
    return data;
}

// Writes every field back, so the data should come from a recent fields_of; an older copy would
// undo what was stored in between.
void fields_store(DT_DATA_HEADER_TYPE_STRUCT** filter, const FTL_FILTER_DATA_TYPE& data)
{
    std::memcpy(fields_at(filter), &data, sizeof data);
}

// A plug-in's "main" takes its words as integers; a built-in filter takes pointers.
int32_t filter_call(const FTL_FILTER_DATA_TYPE& data, int32_t selector, void* a1, void* a2, void* a3, void* a4,
                    void* a5, void* a6, void* a7, void* a8)
{
    // A plug-in that is not loaded has no function, so calling it answers FLT_NOT_HANDLED instead
    // of jumping through null.
    if (!data.function) return FLT_NOT_HANDLED;
    if (data.external) {
        // The external flag alone chooses the signature. It must be true for functions taken from
        // a library and false for built-in ones, as the stored pointer type is the same for both.
        auto main = reinterpret_cast<lib_main_function_type>(data.function);
        return main(selector, intptr_t(a1), intptr_t(a2), intptr_t(a3), intptr_t(a4), intptr_t(a5), intptr_t(a6),
                    intptr_t(a7), intptr_t(a8));
    }
    return data.function(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

int32_t component_filters_call(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                               void* a4, void* a5, void* a6, void* a7, void* a8)
{
    // Until component filters exist there are none to ask: no component matches.
    if (!flt_hooks.component_filters_call) return FLT_NOT_REGISTERED;
    return flt_hooks.component_filters_call(kind, format, selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

}   // namespace

// Answers null when the directory cannot be made; g_registry then stays null and the next call
// tries again.
DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_kind_directory_hndl_get_f()
{
    if (!g_registry) g_registry = dt_data_directory_create_f(FLT_DATA_KIND_DIRECTORY);
    return g_registry;
}

// Makes the kind's table when it is first asked for. A mere lookup or count does this too, so
// asking about an unused kind leaves an empty table behind.
DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_table_hndl_get_f(int32_t kind)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** registry = flt_filter_kind_directory_hndl_get_f();
    if (!registry) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_field_hndl_get_f(registry, kind)) return table;
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = dt_data_directory_create_f(kind);
    if (!table) return nullptr;
    // A non-zero answer means that the table was not taken into the registry, so it is still owned
    // here and must be disposed of.
    if (dt_data_element_hndl_insert_e(registry, table, dt_data_element_count_get_f(registry))) {
        dt_data_dispose(table);
        return nullptr;
    }
    return table;
}

void flt_filter_format_register_e(int32_t kind, int32_t format, unsigned char external, int16_t icon_id,
                                  const char* name, flt_filter_function_type function, int16_t panel_template_id,
                                  int16_t second_id, const FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = flt_filter_table_hndl_get_f(kind);
    if (!table) return;
    // The record's size is the small header plus the fields, which is the layout fields_at counts
    // on. The format passed as its data kind is what later lookups search for.
    DT_DATA_HEADER_TYPE_STRUCT** filter = dt_data_element_add_without_template_f(
        table, 0, format, DT_DATA_SMALL_HEADER_SIZE + int32_t(sizeof(FTL_FILTER_DATA_TYPE)), 0, DT_ELEMENT_KIND_GENERIC);
    if (!filter) return;
    // It holds a function address, which means nothing in a file.
    dt_data_memory_only_set(filter, 1);
    // Zeroed first, so the library is null and the load count 0: a plug-in's record starts out
    // unloaded.
    FTL_FILTER_DATA_TYPE data {};
    data.external = external;
    data.icon_id = icon_id;
    // A missing name is stored as an empty one, and a long name is cut to the field.
    st_str_copy_f(data.name, name ? name : "", sizeof data.name);
    data.function = function;
    data.panel_template_id = panel_template_id;
    data.second_id = second_id;
    data.kind = kind;
    if (file)
        data.file = *file;
    else
        fmi_file_identifier_null_set(&data.file);
    fields_store(filter, data);
}

// Registers without a function: the file identifier is what counts, since
// flt_filter_load_given_hndl_e loads the library from it and fills in the function on first use.
void flt_filter_format_register_external_e(int32_t kind, int32_t format, const char* name,
                                           const FM_FILE_IDENTIFIER_TYPE* file, int16_t icon_id,
                                           int16_t panel_template_id)
{
    // A plug-in format that brings no icon of its own gets the plug-in icon.
    flt_filter_format_register_e(kind, format, 1, icon_id != 0 ? icon_id : FLT_ICON_EXTERNAL_DEFAULT, name, nullptr,
                                 panel_template_id, 1, file);
}

// Does nothing when the format is not registered. Indexes into the kind's table may shift
// afterwards, so do not carry one across this call.
void flt_filter_unregister(int32_t kind, int32_t format)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = flt_filter_table_hndl_get_f(kind);
    if (DT_DATA_HEADER_TYPE_STRUCT** filter = table ? dt_data_field_hndl_get_f(table, format) : nullptr)
        dt_data_element_data_hndl_delete(table, filter);
}

int32_t flt_filter_count_get_f(int32_t kind)
{
    return dt_data_element_count_get_f(flt_filter_table_hndl_get_f(kind));
}

// Answers 0 for an index out of range, so 0 serves as "no format". The format is read from the
// record's data kind.
int32_t flt_filter_format_get_by_index_f(int32_t kind, int32_t index)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = flt_filter_table_hndl_get_f(kind);
    if (!table || index < 0 || index >= dt_data_element_count_get_f(table)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** filter = dt_data_element_hndl_get_f(table, index);
    return filter ? dt_data_kind_get_f(filter) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** flt_filter_format_data_hndl_get_f(int32_t kind, int32_t format)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = flt_filter_table_hndl_get_f(kind);
    return table ? dt_data_field_hndl_get_f(table, format) : nullptr;
}

// Null for a missing record, and also for a plug-in that is not loaded at the moment.
flt_filter_function_type flt_filter_function_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    return filter ? fields_of(filter).function : nullptr;
}

// Hands out a snapshot that later loading or unloading does not update. Only the filter may be
// null; out must point to storage.
bool flt_filter_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter, FTL_FILTER_DATA_TYPE* out)
{
    if (!filter) return false;
    *out = fields_of(filter);
    return true;
}

// A format of 0 means that the file's format is unknown, and is answered with false before any
// lookup.
unsigned char flt_filter_kind_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind)
{
    int32_t format = ffr_file_format_get_f(file);
    return format != 0 && flt_filter_format_data_hndl_get_f(kind, format) != nullptr;
}

// The out buffer must hold ST_STRING_SIZE characters. It is left untouched when the format is not
// registered, so the caller should fill it beforehand.
void flt_filter_name_get(int32_t kind, int32_t format, char* out, unsigned char with_kind_word)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(kind, format);
    if (!filter || !out) return;
    FTL_FILTER_DATA_TYPE data = fields_of(filter);
    // Ends the name within its field whatever bytes were stored there, before it is used as a
    // string.
    data.name[sizeof data.name - 1] = 0;
    int32_t word = 0;
    if (with_kind_word) {
        // The kind decides which word follows the name: import for 2 to 5 and 7 to 9, export for 1
        // and 6. Other kinds, or a word that cannot be read, give the name alone.
        switch (kind) {
        case 2: case 3: case 4: case 5: case 7: case 8: case 9: word = RSC_TEXT_FILTER_IMPORT_WORD; break;
        case 1: case 6: word = RSC_TEXT_FILTER_EXPORT_WORD; break;
        default: break;
        }
    }
    char text[ST_STRING_SIZE] = "";
    if (word != 0 && st_string_get_f(text, word) && text[0])
        st_nprintf_f(out, ST_STRING_SIZE, "%s %s", data.name, text);
    else
        st_str_copy_f(out, data.name, ST_STRING_SIZE);
}

// Acts only for a plug-in that is loaded; otherwise the current module stays as it was. Nothing
// here sets the former module back.
void flt_filter_resource_module_current_set(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    if (!filter) return;
    FTL_FILTER_DATA_TYPE data = fields_of(filter);
    if (data.external && data.library) rm_resource_module_current_set(lib_resource_module_get_f(data.library));
}

// Answers whether an error is recorded, not whether the filter was loaded: an error pending from
// before the call also gives a non-zero answer. Each successful load needs its own unload.
uint8_t flt_filter_load_given_hndl_e(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    if (!filter) return em_error_occurred_f();
    FTL_FILTER_DATA_TYPE data = fields_of(filter);
    if (!data.external) return em_error_occurred_f();
    // Already loaded: only the count goes up, so nested users share one library.
    if (data.library) {
        ++data.load_count;
        fields_store(filter, data);
        return em_error_occurred_f();
    }
    // The plug-in may register or look up formats while it loads; the record stays where
    // it is, and is read again afterwards.
    dt_data_lock(filter);
    // The loader gets a copy of the identifier, not an address inside the record.
    FM_FILE_IDENTIFIER_TYPE file = data.file;
    void* library = lib_library_load_f(&file);
    dt_data_unlock(filter);
    if (!library) return em_error_occurred_f();
    // Read again because the record may have changed during the load; storing the earlier copy
    // would wipe out such a change.
    data = fields_of(filter);
    data.library = library;
    data.load_count = 1;
    // If "main" is not found the function stays null. The library still counts as loaded, and
    // calls to the filter answer FLT_NOT_HANDLED.
    data.function = reinterpret_cast<flt_filter_function_type>(lib_library_function_ptr_get_f(library, "main"));
    fields_store(filter, data);
    return em_error_occurred_f();
}

void flt_filter_unload_given_hndl(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    if (!filter) return;
    FTL_FILTER_DATA_TYPE data = fields_of(filter);
    // Built-in filters have no library and leave here, which keeps their function in place.
    if (!data.library) return;
    // After two loads the count is 2: the first unload stores 1 and keeps the library, the second
    // reaches 0 and lets it go.
    if (--data.load_count > 0) {
        fields_store(filter, data);
        return;
    }
    // The record is cleared before the library goes, so it never holds a function or library that
    // is already unloaded.
    void* library = data.library;
    data.load_count = 0;
    data.function = nullptr;
    data.library = nullptr;
    fields_store(filter, data);
    lib_library_unload(library);
}

// A null answer means only that the format is not registered. When the load itself fails the
// record still comes back, and the failure shows in the recorded error or the null function.
DT_DATA_HEADER_TYPE_STRUCT** flt_filter_load_f(int32_t kind, int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(kind, format);
    if (filter) flt_filter_load_given_hndl_e(filter);
    return filter;
}

void flt_filter_unload(int32_t kind, int32_t format)
{
    flt_filter_unload_given_hndl(flt_filter_format_data_hndl_get_f(kind, format));
}

int32_t flt_filter_load_and_call_f(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                                   void* a4, void* a5, void* a6, void* a7, void* a8)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_load_f(kind, format);
    if (!filter) return FLT_NOT_REGISTERED;
    int32_t answer = filter_call(fields_of(filter), selector, a1, a2, a3, a4, a5, a6, a7, a8);
    // Looks the record up again by kind and format instead of reusing the handle, so a filter that
    // unregistered itself during the call is simply not found.
    flt_filter_unload(kind, format);
    return answer;
}

// Sends one selector to the registered filters of a kind and then to the component filters. With
// stop_at_success the first answer of 0 from a registered filter ends the round; without it every
// filter is asked and the component filters' answer counts first.
int32_t flt_filter_load_and_call_all_filters_f(int32_t kind, int32_t selector, void* a1, void* a2, void* a3,
                                               void* a4, void* a5, void* a6, void* a7, void* a8,
                                               unsigned char stop_at_success)
{
    int16_t saved = 0;
    bool registered_success = false;
    flt_filter_function_type last_builtin = nullptr;
    int32_t format = 0;
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = flt_filter_table_hndl_get_f(kind);
    // The count is read again each time: a filter may register formats while it runs.
    for (int32_t i = 0; table && i < dt_data_element_count_get_f(table); ++i) {
        format = flt_filter_format_get_by_index_f(kind, i);
        DT_DATA_HEADER_TYPE_STRUCT** filter = dt_data_element_hndl_get_f(table, i);
        if (!filter) continue;
        FTL_FILTER_DATA_TYPE data = fields_of(filter);
        if (!data.external) {
            // Formats served by the same built-in function get the call once when they follow each
            // other. Functions A, A, B, A lead to calls of A, B and A. A plug-in in between does
            // not reset last_builtin, so A, plug-in, A calls A once.
            if (data.function == last_builtin) continue;
            last_builtin = data.function;
        }
        int32_t answer = flt_filter_load_and_call_f(kind, format, selector, a1, a2, a3, a4, a5, a6, a7, a8);
        // Errors of filters tried earlier were reset on the way and are not put back, so they do
        // not spoil this success.
        if (stop_at_success && answer == 0) return 0;
        if (answer == 0) registered_success = true;
        // Each filter starts without the errors of the one before. The count of the last one that
        // failed is kept and put back at the end.
        if (em_error_occurred_f()) {
            saved = em_error_count_get_f();
            em_error_reset();
        }
    }
    // When no component filter takes the call, a registered filter's success stands.
    int32_t answer = component_filters_call(kind, format, selector, a1, a2, a3, a4, a5, a6, a7, a8);
    if (answer == FLT_NOT_REGISTERED && registered_success) answer = 0;
    em_error_count_set(saved);
    return answer;
}

// Tries the probable format first, then the kind's other formats, then the component filters, and
// stops at the first answer of 0. When another registered format succeeds, it is written back
// through probable_format; a null pointer or a value of 0 means no guess.
int32_t flt_filter_load_and_call_all_filters_with_probable_format_f(int32_t kind, int32_t* probable_format,
                                                                    int32_t selector, void* a1, void* a2,
                                                                    void* a3, void* a4, void* a5, void* a6,
                                                                    void* a7, void* a8)
{
    int32_t probable = probable_format ? *probable_format : 0;
    int32_t result = FLT_NOT_HANDLED;
    // Tells errors made by the probable format from those already pending: with 1 before and 3
    // after the call it has added its own, so its stack is worth keeping.
    const int16_t before = em_error_count_get_f();
    if (probable != 0) result = flt_filter_load_and_call_f(kind, probable, selector, a1, a2, a3, a4, a5, a6, a7, a8);
    if (result != 0) {
        // The reader of the format the file's name or contents suggest gives the reason
        // worth telling: its errors are kept while the other formats are tried, and are
        // the ones left when none of them reads the file either.
        const int16_t probable_count = em_error_count_get_f() > before ? em_error_count_get_f() : 0;
        // The whole stack is copied, not just its count, because the other formats write their own
        // errors into the same array.
        EM_ERROR_STACK_TYPE probable_errors[EM_STACK_SIZE];
        std::memcpy(probable_errors, em_error_stack, sizeof probable_errors);
        int16_t saved = 0;
        for (int32_t i = 0; i < flt_filter_count_get_f(kind); ++i) {
            if (em_error_occurred_f()) {
                saved = em_error_count_get_f();
                em_error_reset();
            }
            int32_t format = flt_filter_format_get_by_index_f(kind, i);
            // This one has already been tried above and would only fail again.
            if (format == probable) continue;
            if (flt_filter_load_and_call_f(kind, format, selector, a1, a2, a3, a4, a5, a6, a7, a8) == 0) {
                if (probable_format) *probable_format = format;
                probable = format;
                // The file has been read, so the errors of the formats that failed before this one
                // are dropped.
                saved = 0;
                result = 0;
                break;
            }
        }
        em_error_count_set(saved);
        if (result != 0 && probable_count > 0) {
            std::memcpy(em_error_stack, probable_errors, sizeof probable_errors);
            em_error_count_set(probable_count);
        }
    }
    // Reached with a result other than 0 only when no registered format took the call. Components
    // are asked for the probable format alone, not for each format tried above.
    if (result != 0) result = component_filters_call(kind, probable, selector, a1, a2, a3, a4, a5, a6, a7, a8);
    return result;
}

// Calls without loading, so a plug-in must have been loaded by flt_filter_load_f or
// flt_filter_load_given_hndl_e and stay so during the call. Use this for a series of calls that
// should share one load.
int32_t flt_filter_call_f(DT_DATA_HEADER_TYPE_STRUCT** filter, int32_t selector, void* a1, void* a2, void* a3,
                          void* a4, void* a5, void* a6, void* a7, void* a8)
{
    if (!filter) return FLT_NOT_HANDLED;
    return filter_call(fields_of(filter), selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

// Calls a bare function with pointer words, as built-in filters take them. There is no record here
// to tell a plug-in's integer signature apart.
int32_t exc_external_function_call_f(flt_filter_function_type function, int32_t selector, void* a1, void* a2,
                                     void* a3, void* a4, void* a5, void* a6, void* a7, void* a8)
{
    if (!function) return FLT_NOT_HANDLED;
    return function(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

namespace {

constexpr int32_t kSelectorSaveFileQuery = int32_t(fourcc("FLTQ"));

// Sends a message to the record's function, the record's format in word 8 when asked.
int32_t record_call(DT_DATA_HEADER_TYPE_STRUCT** filter, int32_t selector, void* a1, void* a2 = nullptr,
                    void* a3 = nullptr, void* a4 = nullptr, void* a5 = nullptr, void* a6 = nullptr,
                    bool with_format = false)
{
    if (!filter) return FLT_NOT_HANDLED;
    // A function that serves several formats can tell from this word which record it was called
    // for; without with_format it receives null.
    void* format = with_format ? reinterpret_cast<void*>(intptr_t(dt_data_kind_get_f(filter))) : nullptr;
    return filter_call(fields_of(filter), selector, a1, a2, a3, a4, a5, a6, nullptr, format);
}

// Packs a number into a pointer word. The value is widened with its sign, so a negative item
// number comes out unchanged when the receiver cuts the word back to 16 bits.
void* word_of(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

} // namespace

// The cfl functions each send one fixed selector to a filter that is already loaded. The answer is
// cut to the return type, here the low 8 bits, so an answer of 256 would read as 0.
uint8_t cfl_call_filter_dialog_initialize_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                            int16_t first_item, int32_t document, FM_FILE_IDENTIFIER_TYPE* file,
                                            int32_t value)
{
    return uint8_t(record_call(filter, 1, options, panel, word_of(first_item), word_of(document), file,
                               word_of(value), true));
}

void cfl_call_filter_dialog_cleanup(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                    int16_t first_item)
{
    // The answer is dropped, as there is nothing left to decide once the panel is being taken
    // down.
    if (filter) record_call(filter, 2, options, panel, word_of(first_item));
}

uint8_t cfl_call_filter_dialog_item_hit_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, void* panel,
                                          int16_t first_item, int16_t* item)
{
    // The item is passed by address, so the filter can put another item number in its place for
    // the caller.
    return uint8_t(record_call(filter, 4, options, panel, word_of(first_item), item, nullptr, nullptr, true));
}

uint8_t cfl_call_filter_dimensions_visable_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options)
{
    return uint8_t(record_call(filter, 5, options));
}

int16_t cfl_call_filter_output_do_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options, int16_t document,
                                    FM_FILE_IDENTIFIER_TYPE* file)
{
    return int16_t(record_call(filter, 6, options, word_of(document), file, nullptr, nullptr, nullptr, true));
}

uint8_t cfl_call_filter_inbetween_frames_not_visable_f(DT_DATA_HEADER_TYPE_STRUCT** filter, void* options)
{
    return uint8_t(record_call(filter, 7, options));
}

uint8_t cfl_call_filter_display_save_file_dialog_query_f(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    int32_t answer = record_call(filter, kSelectorSaveFileQuery, nullptr);
    // A filter that does not know the question, has no function or is null counts as a yes: the
    // save dialog is shown unless the filter answers 0.
    return answer == FLT_NOT_HANDLED ? 1 : uint8_t(answer);
}

// Loads the library once, has its "main" register its formats, and unloads it again. The answer is
// the low byte of what "main" returned, or 0 when the file is hidden, could not be loaded or has
// no "main".
unsigned char flt_filter_file_register_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file || !fm_file_visable_get_f(file)) return 0;
    FM_FILE_IDENTIFIER_TYPE identifier = *file;
    void* library = lib_library_load_f(&identifier);
    if (!library) {
        // Neither a library nor an error: the file is passed over without a record.
        if (!em_error_occurred_f()) return 0;
        char message[ST_STRING_SIZE] = "";
        // The message has to be fetched before the reset, which clears the error it is made from.
        em_error_message_get(message, sizeof message);
        em_error_reset();
        char name[ST_STRING_SIZE];
        st_nprintf_f(name, sizeof name, "%s :%s", file->file_name, message);
        // The number of failures so far serves as the format, so failed files are numbered 0, 1, 2
        // and so on. The record's name carries the file name and the reason, which lets a failure
        // be listed like a filter.
        int32_t format = flt_filter_count_get_f(FLT_FILTER_KIND_LOAD_FAILED);
        flt_filter_format_register_e(FLT_FILTER_KIND_LOAD_FAILED, format, 0, FLT_ICON_LOAD_FAILED, name, nullptr,
                                     FLT_ICON_LOAD_FAILED, 0, file);
        return 0;
    }
    // Errors left over from a load that did give a library are cleared before the plug-in runs.
    em_error_reset();
    em_log_printf("flt_filter_file_register_f");
    em_log_printf("%s", file->file_name);
    int32_t answer = 0;
    if (auto main = reinterpret_cast<lib_main_function_type>(lib_library_function_ptr_get_f(library, "main")))
        answer = main(FLT_SELECTOR_REGISTER, intptr_t(&identifier), 0, 0, 0, 0, 0, 0, 0);
    // Unloaded straight after registering: a record must not rely on code or data inside the
    // library, which is loaded again from its file when the filter is used.
    lib_library_unload(library);
    return static_cast<unsigned char>(answer & 0xFF);
}

void flt_directory_filter_files_register(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    if (!folder) return;
    int32_t search = 0;
    // Holding the option key ends the scan before the next file is fetched; files already
    // registered stay. One file's failure does not stop the scan, as its answer is ignored.
    FM_FILE_IDENTIFIER_TYPE file {};
    while (!(flt_hooks.option_key_down && flt_hooks.option_key_down()) &&
           dir_file_next_get_f(folder, &search, nullptr, &file))
        flt_filter_file_register_f(&file);
    // The search is given back whether the folder ran out or the key ended the scan.
    dir_directory_search_ref_dispose(search);
}

void skf_skeleton_file_filters_register()
{
    char name[256] = "";
    // The name comes from the file-format table, so the figure format has to be in it already;
    // otherwise both filters may be registered with an empty name.
    ffr_file_format_name_get_f(SDC_FIGURE_FILE_FORMAT, name, sizeof name);
    flt_filter_format_register_e(SKF_FILTER_KIND_EXPORT, SDC_FIGURE_FILE_FORMAT, 0, SKF_FILTER_ICON, name,
                                 skf_skeleton_file_output_filter_f, 0, 0, nullptr);
    flt_filter_format_register_e(SKF_FILTER_KIND_IMPORT, SDC_FIGURE_FILE_FORMAT, 0, SKF_FILTER_ICON, name,
                                 skf_skeleton_file_input_filter_f, 0, 0, nullptr);
}

void flr_filter_register_external_files_e()
{
    char name[ST_STRING_SIZE] = "";
    st_indexed_str_get_f(RSC_LIST_DEFAULT_FILES, kListEntryPlugInsFolder, name);
    FM_FILE_IDENTIFIER_TYPE folder_file;
    // The folder is looked for beside the program: the program's own identifier has its name
    // replaced by the folder's.
    fmi_file_identifier_current_application_get(&folder_file);
    if (!name[0] || fmi_file_identifier_name_set_f(&folder_file, name) != 0) return;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    bool found = false;
    {
        // A program without its plug-ins folder has no plug-ins; that is no error.
        em_error_count_guard quiet;
        found = dir_file_to_directory_identifier_f(&folder_file, &folder);
    }
    // Stands outside the block on purpose: the guard covers only the folder lookup, and errors
    // from registering the plug-ins are not hidden by it.
    if (found) flt_directory_filter_files_register(&folder);
}

// Fills the registry, one source after another. The three sources reached through hooks are
// skipped when their hook is not installed, so hooks must be in place before this runs.
void flr_filters_register_e()
{
    if (flt_hooks.swivel_import_register) flt_hooks.swivel_import_register();
    flr_filter_register_external_files_e();
    if (flt_hooks.movie_formats_register) flt_hooks.movie_formats_register();
    // Components that import or export add their formats; the registry asks them last.
    flc_filter_component_filters_register_e();
    ski_skeleton_info_format_register();
    skf_skeleton_file_filters_register();
    iif_image_import_filters_register();
    // The preference pages are filters too: the preferences dialog lists them first.
    pff_preference_filters_register();
    qtg_export_file_formats_register_f();
    if (flt_hooks.recorder_formats_register) flt_hooks.recorder_formats_register();
}

// The options word is itself the directory. This is a plain cast without any check, so it must be
// given only words that hold one.
DT_DATA_DIRECTORY_TYPE_STRUCT** fdt_filter_export_file_directory_get_f(void* options)
{
    return static_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(options);
}

// The size counts the record's own bytes without the header, which is added here: a size of 20
// makes a record of DT_DATA_HEADER_SIZE + 20. Null when there is no directory or the record cannot
// be made.
DT_DATA_HEADER_TYPE_STRUCT** fdt_filter_data_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t record_kind,
                                                   int32_t id, int32_t size, int32_t element_size)
{
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
        directory, -1, record_kind, DT_DATA_HEADER_SIZE + size, element_size, DT_ELEMENT_KIND_GENERIC);
    if (record) dt_data_id_set(record, id);
    return record;
}

// Looks in the directory first and then in the preferences. A record found in the preferences is
// duplicated into the directory, so later calls find the copy and changes to it leave the kept
// preference alone. Null when neither has it.
DT_DATA_HEADER_TYPE_STRUCT** fdt_filter_data_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t record_kind,
                                                   int32_t id)
{
    if (!directory) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_element_hndl_find_f(directory, record_kind, id)) return found;
    DT_DATA_HEADER_TYPE_STRUCT** kept = pf_preferences_hndl_find_f(record_kind, id);
    return kept ? dt_data_element_insert_duplicate_e(directory, kept, 0) : nullptr;
}

namespace {

void* hook_filter_format_register(int32_t kind, int32_t format, uint8_t in_plugin, int16_t icon_id, const char* name,
                                  dch_filter_entry_type entry, int16_t panel_id, int16_t second_id,
                                  const FM_FILE_IDENTIFIER_TYPE* plugin_file)
{
    // Success is judged by whether the count grew, since errors from before the call may still be
    // pending and must not make this registration look failed.
    int16_t errors = em_error_count_get_f();
    // The entry takes its words as integers, the registry's function type as pointers:
    // one word each, passed alike.
    flt_filter_format_register_e(kind, format, in_plugin, icon_id, name,
                                 reinterpret_cast<flt_filter_function_type>(entry), panel_id, second_id, plugin_file);
    if (em_error_count_get_f() > errors) return nullptr;
    return flt_filter_format_data_hndl_get_f(kind, format);
}

} // namespace

// Lets code that knows only the dch_hooks table register and list filters without calling the
// registry directly.
void flt_filter_hooks_install()
{
    dch_hooks.filter_format_register = hook_filter_format_register;
    dch_hooks.filter_count_get = flt_filter_count_get_f;
    dch_hooks.filter_format_get_by_index = flt_filter_format_get_by_index_f;
}

// Frees the registry with its tables, after which any filter handle obtained earlier is invalid.
// Clearing the pointer makes the next lookup build an empty registry.
void flt_test_reset()
{
    dt_data_dispose(g_registry);
    g_registry = nullptr;
}

// Sets up the connections between the registry and its neighbours; the formats themselves are
// added by flr_filters_register_e.
void flt_plugin_host_install()
{
    mdh_model_file_hooks_install();
    iif_image_file_hooks_install();
    flt_filter_hooks_install();
    flc_component_filters_install();
}
