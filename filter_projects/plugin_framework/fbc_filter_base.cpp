// Filter and import base classes.
#include "fbc_filter_base.h"

namespace {

constexpr int32_t kDocumentAny = -3;
constexpr int16_t kPreferencesDocumentKind = 4;
// Element kind of a record whose elements are child records, and their slot size.
constexpr int16_t kElementKindDataHandle = 2;
constexpr int32_t kDataHandleSlotSize = 4;
// Where the element kind sits in a record's header (a 16-bit field).
constexpr size_t kHeaderElementKindOffset = 22;

intptr_t word(const void* pointer)
{
    return reinterpret_cast<intptr_t>(pointer);
}

void text_copy(char* to, const char* from, int32_t size)
{
    int32_t i = 0;
    for (; i < size - 1 && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

// The directory the options operations use: the one given, else the preferences'.
intptr_t directory_or_preferences(intptr_t directory)
{
    return directory ? directory : preferences_directory_hndl_get_f();
}

} // namespace

intptr_t preferences_directory_hndl_get_f()
{
    int32_t document = dc_document_find_f(kDocumentAny, kPreferencesDocumentKind);
    if (document == -1) return 0;
    return dc_document_data_hndl_get_f(document);
}

void fbc_filter_base_class::kind_name_get(char* buffer)
{
    buffer[0] = 0;
}

int16_t fbc_filter_base_class::icon_id_get_f()
{
    return 0;
}

void fbc_filter_base_class::filter_name_get(char* buffer, unsigned char with_kind)
{
    auto host_name_get = reinterpret_cast<tvh_flt_filter_name_get_type>(
        ecb_external_callback_function_ptr_get_f("flt_filter_name_get"));
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(host_name_get))) {
        host_name_get(kind_get_f(), format_get_f(), word(buffer), with_kind);
        return;
    }
    if (with_kind) {
        char name[FBC_STRING_SIZE] = "";
        char kind_word[FBC_STRING_SIZE] = "";
        ffr_file_format_name_get_f(format_get_f(), word(name), FBC_STRING_SIZE);
        kind_name_get(kind_word);
        st_nprintf_f(word(buffer), FBC_STRING_SIZE, word("%s %s"), word(name), word(kind_word));
        return;
    }
    ffr_file_format_name_get_f(format_get_f(), word(buffer), FBC_STRING_SIZE);
}

void fbc_filter_base_class::name_get(FM_FILE_IDENTIFIER_TYPE* plug_in_file, char* buffer)
{
    char name[FBC_STRING_SIZE] = "";
    char once[FBC_STRING_SIZE] = "";
    fmi_file_identifier_name_get_f(word(plug_in_file), word(name), FBC_STRING_SIZE);
    fme_file_extension_remove(word(name), word(once), FBC_STRING_SIZE);
    fme_file_extension_remove(word(once), word(buffer), FBC_STRING_SIZE);
}

int32_t fbc_filter_base_class::options_size_get_f()
{
    return 84;
}

intptr_t fbc_filter_base_class::options_hndl_create_f(intptr_t directory)
{
    directory = directory_or_preferences(directory);
    if (!directory) return 0;
    return fdt_filter_data_add_f(directory, format_get_f(), kind_get_f(), options_size_get_f(), 0);
}

intptr_t fbc_filter_base_class::options_hndl_get_f(intptr_t directory)
{
    directory = directory_or_preferences(directory);
    if (!directory) return 0;
    intptr_t record = fdt_filter_data_get_f(directory, format_get_f(), kind_get_f());
    if (record) {
        // A layout that grew drops the old values.
        if (dt_data_fixed_size_data_get_f(record, 0, 0) >= options_size_get_f()) return record;
        dt_data_element_data_hndl_delete(directory, record);
    }
    return options_hndl_create_f(directory);
}

int32_t fbc_filter_base_class::register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file)
{
    int32_t count = object_count_get_f();
    if (count < 2) {
        char name[FBC_STRING_SIZE] = "";
        name_get(plug_in_file, name);
        flt_filter_format_register_external_e(kind_get_f(), format_get_f(), word(name), word(plug_in_file),
                                              icon_id_get_f(), dialog_template_id_get_f());
        ffr_file_format_add_f(format_get_f(), word(name));
        char extension[FBC_STRING_SIZE] = "";
        extension_get(extension);
        if (extension[0]) ffr_file_format_extension_set_f(format_get_f(), word(extension));
        return 0;
    }
    for (int32_t index = 0; index < count; ++index) {
        lbc_library_base_class* object = object_create_by_index_f(index);
        if (!object) continue;
        instance_variables_copy(object);
        if (auto* filter = dynamic_cast<fbc_filter_base_class*>(object)) filter->register_f(plug_in_file);
        delete object;
    }
    return 0;
}

int16_t fbc_filter_base_class::dialog_template_id_get_f()
{
    return 0;
}

bool fbc_filter_base_class::dialog_initialize_f(intptr_t, intptr_t, int16_t, int32_t, FM_FILE_IDENTIFIER_TYPE*,
                                                int32_t)
{
    return true;
}

bool fbc_filter_base_class::dialog_cleanup_f(intptr_t, intptr_t)
{
    return true;
}

bool fbc_filter_base_class::dialog_item_hit_f(intptr_t, intptr_t, int16_t, int16_t*)
{
    return true;
}

int32_t fbc_filter_base_class::dialog_do_f(intptr_t options, int32_t a2, FM_FILE_IDENTIFIER_TYPE* file, int32_t a4)
{
    typedef int32_t (*dialog_do_type)(intptr_t, int32_t, int32_t, int32_t, intptr_t, int32_t);
    ecb_function_type found = ecb_external_callback_function_ptr_get_f("fdg_filter_dialog_do_f");
    // A host without the dialog answers 0 quietly.
    if (!ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(found))) return 0;
    return reinterpret_cast<dialog_do_type>(found)(options, kind_get_f(), format_get_f(), a2, word(file), a4);
}

int32_t fbc_filter_base_class::dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3,
                                                   intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7, intptr_t a8)
{
    switch (selector) {
    case 1:
        return dialog_initialize_f(a1, a2, int16_t(a3), int32_t(a4), reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a5),
                                   int32_t(a6)) ? 1 : 0;
    case 2:
        return dialog_cleanup_f(a1, a2) ? 1 : 0;
    case 4:
        return dialog_item_hit_f(a1, a2, int16_t(a3), reinterpret_cast<int16_t*>(a4)) ? 1 : 0;
    case LBF_SELECTOR_FREG:
        return register_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
    default:
        return lbc_library_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    }
}

intptr_t fbc_filter_base_class::options_element_hndl_get_f(intptr_t directory, int32_t kind, int32_t id)
{
    intptr_t record = options_hndl_get_f(directory);
    return record ? dt_data_element_hndl_find_f(record, kind, id) : 0;
}

intptr_t fbc_filter_base_class::options_element_hndl_set(intptr_t directory, intptr_t element)
{
    intptr_t record = options_hndl_get_f(directory);
    if (!record || !element) return 0;
    if (dt_data_element_kind_get_f(record) != kElementKindDataHandle && dt_data_element_size_get_f(record) == 0) {
        // The store has no setter for a record's element kind; the header's layout is
        // fixed, so the field is written in place.
        char* header = *reinterpret_cast<char**>(record);
        int16_t kind = kElementKindDataHandle;
        __builtin_memcpy(header + kHeaderElementKindOffset, &kind, sizeof kind);
        dt_data_element_size_set(record, kDataHandleSlotSize);
    }
    intptr_t found = dt_data_element_hndl_find_f(record, dt_data_kind_get_f(element), dt_data_id_get_f(element));
    if (!found) return dt_data_element_insert_duplicate_e(record, element, -1);
    dt_data_copy_e(element, found);
    return found;
}

intptr_t fbc_filter_base_class::options_file_path_get_f(intptr_t directory, int32_t id)
{
    return options_element_hndl_get_f(directory, FBC_FILE_PATH_KIND, id);
}

bool fbc_filter_base_class::options_file_path_string_get_f(intptr_t directory, int32_t id, char* buffer)
{
    intptr_t path = options_file_path_get_f(directory, id);
    if (!path) return false;
    char file_name[FBC_STRING_SIZE] = "", volume[FBC_STRING_SIZE] = "", folder[FBC_STRING_SIZE] = "";
    fp_file_path_file_name_get(path, word(file_name), FBC_STRING_SIZE);
    fp_file_path_volume_name_get(path, word(volume), FBC_STRING_SIZE);
    fp_file_path_directory_path_get(path, word(folder), FBC_STRING_SIZE);
    if (!file_name[0] && !volume[0]) {
        buffer[0] = 0;
        return false;
    }
    st_nprintf_f(word(buffer), FBC_STRING_SIZE, word("%s%s%s%s"), word(volume), word(folder), word(":"),
                 word(file_name));
    return true;
}

bool fbc_filter_base_class::options_file_id_get_f(intptr_t directory, int32_t id, FM_FILE_IDENTIFIER_TYPE* file)
{
    intptr_t path = options_file_path_get_f(directory, id);
    if (!path) return false;
    fp_file_path_update_e(path);
    fp_file_identifier_set_e(path, word(file));
    return true;
}

void fbc_filter_base_class::options_file_id_set(intptr_t directory, int32_t id, FM_FILE_IDENTIFIER_TYPE* file)
{
    intptr_t path = fp_file_path_create_f();
    if (!path) return;
    fp_file_path_set_e(path, word(file));
    dt_data_id_set(path, id);
    options_element_hndl_set(directory, path);
    dt_data_dispose(path);
}

void fbc_filter_base_class::status_dialog_begin(unsigned char with_kind)
{
    char title[FBC_STRING_SIZE] = "";
    filter_name_get(title, with_kind);
    stw_status_initialize_e(word(title), 1);
    char job[FBC_STRING_SIZE] = "";
    filter_name_get(job, 0);
    stw_status_job_type_name_set_e(word(job));
}

void fbc_filter_base_class::status_dialog_end()
{
    stw_status_end();
}

void imb_import_filter_base_class::kind_name_get(char* buffer)
{
    text_copy(buffer, "Import", FBC_STRING_SIZE);
}

int32_t imb_import_filter_base_class::dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3,
                                                          intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                                          intptr_t a8)
{
    if (selector != LBF_SELECTOR_FFFG)
        return fbc_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    int32_t format = file_format_get_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
    if (format == 0) return LBF_NOT_THIS_FORMAT;
    if (a2) *reinterpret_cast<int32_t*>(a2) = format;
    return LBF_DONE;
}
