// The filter registry's records and lookups.
#include "flt_filters.h"

#include <cstring>

#include "em_error_mgr.h"
#include "sdc_skeleton_document.h"
#include "st_strings.h"

namespace {

DT_DATA_DIRECTORY_TYPE_STRUCT** g_registry = nullptr;

// The fields follow the 44-byte header, which leaves them without the alignment of
// their pointers: they are copied in and out whole.
char* fields_at(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    return reinterpret_cast<char*>(*filter) + DT_DATA_SMALL_HEADER_SIZE;
}

FTL_FILTER_DATA_TYPE fields_of(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    FTL_FILTER_DATA_TYPE data;
    std::memcpy(&data, fields_at(filter), sizeof data);
    return data;
}

}   // namespace

DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_kind_directory_hndl_get_f()
{
    if (!g_registry) g_registry = dt_data_directory_create_f(FLT_DATA_KIND_DIRECTORY);
    return g_registry;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** flt_filter_table_hndl_get_f(int32_t kind)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** registry = flt_filter_kind_directory_hndl_get_f();
    if (!registry) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_field_hndl_get_f(registry, kind)) return table;
    DT_DATA_DIRECTORY_TYPE_STRUCT** table = dt_data_directory_create_f(kind);
    if (!table) return nullptr;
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
    DT_DATA_HEADER_TYPE_STRUCT** filter = dt_data_element_add_without_template_f(
        table, 0, format, DT_DATA_SMALL_HEADER_SIZE + int32_t(sizeof(FTL_FILTER_DATA_TYPE)), 0, DT_ELEMENT_KIND_GENERIC);
    if (!filter) return;
    // It holds a function address, which means nothing in a file.
    dt_data_memory_only_set(filter, 1);
    FTL_FILTER_DATA_TYPE data {};
    data.external = external;
    data.icon_id = icon_id;
    st_str_copy_f(data.name, name ? name : "", sizeof data.name);
    data.function = function;
    data.panel_template_id = panel_template_id;
    data.second_id = second_id;
    data.kind = kind;
    if (file)
        data.file = *file;
    else
        fmi_file_identifier_null_set(&data.file);
    std::memcpy(fields_at(filter), &data, sizeof data);
}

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

flt_filter_function_type flt_filter_function_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter)
{
    return filter ? fields_of(filter).function : nullptr;
}

bool flt_filter_data_get_f(DT_DATA_HEADER_TYPE_STRUCT** filter, FTL_FILTER_DATA_TYPE* out)
{
    if (!filter) return false;
    *out = fields_of(filter);
    return true;
}

unsigned char flt_filter_kind_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t kind)
{
    int32_t format = ffr_file_format_get_f(file);
    return format != 0 && flt_filter_format_data_hndl_get_f(kind, format) != nullptr;
}

int32_t flt_filter_load_and_call_f(int32_t kind, int32_t format, int32_t selector, void* a1, void* a2, void* a3,
                                   void* a4, void* a5, void* a6, void* a7, void* a8)
{
    DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(kind, format);
    if (!filter) return FLT_NOT_REGISTERED;
    flt_filter_function_type function = flt_filter_function_get_f(filter);
    if (!function) return FLT_NOT_HANDLED;
    return function(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

void skf_skeleton_file_filters_register()
{
    char name[256] = "";
    ffr_file_format_name_get_f(SDC_FIGURE_FILE_FORMAT, name, sizeof name);
    flt_filter_format_register_e(SKF_FILTER_KIND_EXPORT, SDC_FIGURE_FILE_FORMAT, 0, SKF_FILTER_ICON, name,
                                 skf_skeleton_file_output_filter_f, 0, 0, nullptr);
    flt_filter_format_register_e(SKF_FILTER_KIND_IMPORT, SDC_FIGURE_FILE_FORMAT, 0, SKF_FILTER_ICON, name,
                                 skf_skeleton_file_input_filter_f, 0, 0, nullptr);
}

void flr_filters_register_e()
{
    skf_skeleton_file_filters_register();
}

void flt_test_reset()
{
    dt_data_dispose(g_registry);
    g_registry = nullptr;
}
