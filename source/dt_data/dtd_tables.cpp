// The type dictionary of the store's own types: field tables, leaf tables, enumerations
// and the declaration records through which a record's kind finds its fields. Types
// that other modules own add their tables and kind records in the same form.
#include "dtd_dictionary.h"

namespace {

constexpr int32_t dtd_code(const char (&code)[5])
{
    return int32_t(fourcc(code));
}

constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

} // namespace

// ---- enumerations ----

namespace {
const DTD_ENUM_ITEM_TYPE field_kind_items[] = {
    {"DT_FIELD_KIND_NULL", nullptr},
    {"DT_FIELD_KIND_GENERIC", nullptr},
    {"DT_FIELD_KIND_DATA_HNDL", nullptr},
    {"DT_FIELD_KIND_ORDERED", nullptr},
    {"DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART", nullptr},
    {"DT_FIELD_KIND_HNDL", nullptr},
};
const DTD_ENUM_ITEM_TYPE element_kind_items[] = {
    {"DT_ELEMENT_KIND_NULL", "DT_FIELD_KIND_NULL"},
    {"DT_ELEMENT_KIND_GENERIC", "DT_FIELD_KIND_GENERIC"},
    {"DT_ELEMENT_KIND_DATA_HNDL", "DT_FIELD_KIND_DATA_HNDL"},
    {"DT_ELEMENT_KIND_ORDERED_UNDOABLE", "DT_FIELD_KIND_ORDERED"},
    {"DT_DATA_ELEMENT_KIND_REFERENCE", "-100"},
};
const DTD_ENUM_ITEM_TYPE memory_only_field_kind_items[] = {
    {"DT_MEMORY_ONLY_FIELD_KIND_NULL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_LONG", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_HNDL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_PTR", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_OBJ", nullptr},
};
const DTD_ENUM_ITEM_TYPE ref_kind_items[] = {
    {"DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK", nullptr},
    {"DT_REF_KIND_STORE_REFERENCES_ON_DISK", nullptr},
};
} // namespace

#define DTD_ITEMS(array) int16_t(sizeof(array) / sizeof(array[0])), array

const DTD_TABLE_TYPE dtd_enum_tabledt_data_field_kind_type = {
    "dt_data_field_kind_type", DTD_ITEMS(field_kind_items)};
const DTD_TABLE_TYPE dtd_enum_tabledt_data_element_kind_type = {
    "dt_data_element_kind_type", DTD_ITEMS(element_kind_items)};
const DTD_TABLE_TYPE dtd_enum_tabledt_memory_only_field_kind_type = {
    "dt_memory_only_field_kind_type", DTD_ITEMS(memory_only_field_kind_items)};
const DTD_TABLE_TYPE dtd_enum_tabledt_ref_kind_type = {
    "dt_ref_kind_type", DTD_ITEMS(ref_kind_items)};

// ---- leaves: one entry whose count is the width in bytes ----

const dtd_field_entry_type char_dtd_type[] = {{1, nullptr, "char", "char", nullptr}};
const dtd_field_entry_type boolean_dtd_type[] = {{1, nullptr, "boolean", "boolean", nullptr}};
const dtd_field_entry_type short_dtd_type[] = {{2, nullptr, "short", "short", nullptr}};
const dtd_field_entry_type long_dtd_type[] = {{4, nullptr, "long", "long", nullptr}};
const dtd_field_entry_type float_dtd_type[] = {{4, nullptr, "float", "float", nullptr}};
const dtd_field_entry_type en_short_double_type_dtd_type[] = {
    {8, nullptr, "en_short_double_type", "en_short_double_type", nullptr}};
const dtd_field_entry_type en_long_double_type_dtd_type[] = {
    {10, nullptr, "en_long_double_type", "en_long_double_type", nullptr}};
// References: never converted.
const dtd_field_entry_type hndl_dtd_type[] = {{4, nullptr, "hndl", "hndl", nullptr}};
const dtd_field_entry_type ptr_dtd_type[] = {{4, nullptr, "ptr", "ptr", nullptr}};

// ---- named scalars ----

const dtd_field_entry_type dt_stamp_type_dtd_type[] = {
    {1, long_dtd_type, "long", "dt_stamp_type", nullptr}, end_entry};
const dtd_field_entry_type dt_memory_only_field_type_dtd_type[] = {
    {1, long_dtd_type, "long", "dt_memory_only_field_type", nullptr}, end_entry};

// ---- the store's types ----

const dtd_field_entry_type DT_DATA_MEMORY_ONLY_HEADER_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "reference_count", nullptr},
    {1, dt_memory_only_field_type_dtd_type, "dt_memory_only_field_type", "memory_only_field", nullptr},
    {1, char_dtd_type, "char", "memory_only_field_kind", &dtd_enum_tabledt_memory_only_field_kind_type},
    {1, boolean_dtd_type, "boolean", "memory_only", nullptr},
    {1, char_dtd_type, "char", "store_references_on_disk", &dtd_enum_tabledt_ref_kind_type},
    {1, char_dtd_type, "char", "unused", nullptr},
    end_entry,
};

#define DTD_SMALL_HEADER_FIELDS                                                                    \
    {1, DT_DATA_MEMORY_ONLY_HEADER_TYPE_dtd_type, "DT_DATA_MEMORY_ONLY_HEADER_TYPE",               \
     "memory_only_header", nullptr},                                                               \
        {1, long_dtd_type, "long", "size", nullptr},                                               \
        {1, short_dtd_type, "short", "version", nullptr},                                          \
        {1, short_dtd_type, "short", "data_header_size", nullptr},                                 \
        {1, short_dtd_type, "short", "locked_count", nullptr},                                     \
        {1, short_dtd_type, "short", "element_kind", &dtd_enum_tabledt_data_field_kind_type},      \
        {1, long_dtd_type, "long", "kind", nullptr}, {1, long_dtd_type, "long", "id", nullptr},    \
        {1, long_dtd_type, "long", "fixed_size", nullptr},                                         \
        {1, long_dtd_type, "long", "element_size", nullptr},                                       \
        {1, long_dtd_type, "long", "element_count", nullptr}

const dtd_field_entry_type DT_DATA_SMALL_HEADER_TYPE_dtd_type[] = {
    DTD_SMALL_HEADER_FIELDS,
    end_entry,
};

const dtd_field_entry_type DT_SELECTION_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "selection_start", nullptr},
    {1, long_dtd_type, "long", "selection_end", nullptr},
    {1, long_dtd_type, "long", "real_selection_start", nullptr},
    {1, long_dtd_type, "long", "real_selection_end", nullptr},
    end_entry,
};

const dtd_field_entry_type DT_DATA_HEADER_TYPE_dtd_type[] = {
    DTD_SMALL_HEADER_FIELDS,
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "stamp", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "last_action_stamp", nullptr},
    {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE", "selection_before", nullptr},
    {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE", "selection_after", nullptr},
    end_entry,
};

const dtd_field_entry_type DT_ELEMENT_HEADER_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "id", nullptr},
    {1, long_dtd_type, "long", "user_data", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "inserted_stamp", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "deleted_stamp", nullptr},
    end_entry,
};

const dtd_field_entry_type DT_DATA_DIRECTORY_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    end_entry,
};

const dtd_field_entry_type DT_DATA_ACTIVE_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "kind", nullptr},
    {1, boolean_dtd_type, "boolean", "active", nullptr},
    end_entry,
};

const dtd_field_entry_type DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DT_DATA_ACTIVE_TYPE_dtd_type, "DT_DATA_ACTIVE_TYPE", "data_active_array", nullptr},
    end_entry,
};

const dtd_field_entry_type DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "header", nullptr},
    {1, long_dtd_type, "long", "index", nullptr},
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "original_header", nullptr},
    end_entry,
};

const dtd_field_entry_type VR_VERSION_TYPE_dtd_type[] = {
    {1, short_dtd_type, "short", "major", nullptr},
    {1, short_dtd_type, "short", "minor", nullptr},
    {1, short_dtd_type, "short", "revision", nullptr},
    {1, short_dtd_type, "short", "build", nullptr},
    end_entry,
};

const dtd_field_entry_type DTVR_DATA_VERSION_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, VR_VERSION_TYPE_dtd_type, "VR_VERSION_TYPE", "version", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, char_dtd_type, "char", "message", nullptr},
    end_entry,
};

const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "id", nullptr},
    {1, long_dtd_type, "long", "type", nullptr},
    {1, long_dtd_type, "long", "offset", nullptr},
    {1, long_dtd_type, "long", "count", nullptr},
    end_entry,
};

const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type[] = {
    {1, char_dtd_type, "char", "id", nullptr},
    {1, char_dtd_type, "char", "type", nullptr},
    {1, char_dtd_type, "char", "offset", nullptr},
    {1, char_dtd_type, "char", "count", nullptr},
    end_entry,
};

const dtd_field_entry_type DTV_DIRECTORY_LARGE_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type,
     "DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE", "directory", nullptr},
    end_entry,
};

const dtd_field_entry_type DTV_DIRECTORY_SMALL_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type,
     "DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD", "directory", nullptr},
    end_entry,
};

#define DTD_DATA_STORE(name, leaf, leaf_name)                                                     \
    const dtd_field_entry_type name[] = {                                                          \
        {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header",        \
         nullptr},                                                                                 \
        {DTD_COUNT_ELEMENT_ARRAY, leaf, leaf_name, "elements", nullptr},                           \
        end_entry,                                                                                 \
    }

DTD_DATA_STORE(DTV_DATA_STORE_CHAR_TYPE_dtd_type, char_dtd_type, "char");
DTD_DATA_STORE(DTV_DATA_STORE_SHORT_TYPE_dtd_type, short_dtd_type, "short");
DTD_DATA_STORE(DTV_DATA_STORE_LONG_TYPE_dtd_type, long_dtd_type, "long");
DTD_DATA_STORE(DTV_DATA_STORE_FLOAT_TYPE_dtd_type, float_dtd_type, "float");
DTD_DATA_STORE(DTV_DATA_STORE_DOUBLE_TYPE_dtd_type, en_short_double_type_dtd_type,
               "en_short_double_type");

// ---- the declaration table ----
// The store's kind records, in the dictionary's lookup order. Kind records of types
// owned by other modules take their places in this order when those modules add them.

#define DTD_DIRECTORY(kind, kind_name)                                                             \
    {kind, DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", kind_name}

const dtd_kind_record_type dtd_data_declaration_table[] = {
    {DT_DATA_KIND_DATA_ACTIVE, DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type, "DT_DATA_ACTIVE_ARRAY_TYPE",
     "DT_DATA_KIND_DATA_ACTIVE"},
    DTD_DIRECTORY(DT_DATA_KIND_OBJECT_3D_ARRAY, "DT_DATA_KIND_OBJECT_3D_ARRAY"),
    DTD_DIRECTORY(DT_DATA_KIND_SKELETON, "DT_DATA_KIND_SKELETON"),
    DTD_DIRECTORY(dtd_code("JTDT"), "'JTDT'"),
    DTD_DIRECTORY(dtd_code("SKDM"), "'SKDM'"),
    DTD_DIRECTORY(dtd_code("SSL "), "'SSL '"),
    DTD_DIRECTORY(dtd_code("S3DI"), "'S3DI'"),
    DTD_DIRECTORY(dtd_code("odfd"), "'odfd'"),
    DTD_DIRECTORY(dtd_code("odfD"), "'odfD'"),
    DTD_DIRECTORY(dtd_code("RSTS"), "'RSTS'"),
    DTD_DIRECTORY(dtd_code("DTRD"), "'DTRD'"),
    {dtd_code("DTRS"), DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type, "DTR_DATA_REFERENCE_STORAGE_TYPE", "'DTRS'"},
    {dtd_code("DTVr"), DTVR_DATA_VERSION_TYPE_dtd_type, "DTVR_DATA_VERSION_TYPE", "'DTVr'"},
    DTD_DIRECTORY(dtd_code("MIRd"), "'MIRd'"),
    DTD_DIRECTORY(dtd_code("PSPd"), "'PSPd'"),
    DTD_DIRECTORY(dtd_code("JATA"), "'JATA'"),
    DTD_DIRECTORY(dtd_code("JATG"), "'JATG'"),
    DTD_DIRECTORY(dtd_code("GEOM"), "'GEOM'"),
    DTD_DIRECTORY(dtd_code("MAPA"), "'MAPA'"),
    {dtd_code("DTVL"), DTV_DIRECTORY_LARGE_TYPE_dtd_type, "DTV_DIRECTORY_LARGE_TYPE", "'DTVL'"},
    {dtd_code("DTVs"), DTV_DIRECTORY_SMALL_TYPE_dtd_type, "DTV_DIRECTORY_SMALL_TYPE", "'DTVs'"},
    {dtd_code("DTV0"), DTV_DATA_STORE_CHAR_TYPE_dtd_type, "DTV_DATA_STORE_CHAR_TYPE", "'DTV0'"},
    {dtd_code("DTV2"), DTV_DATA_STORE_SHORT_TYPE_dtd_type, "DTV_DATA_STORE_SHORT_TYPE", "'DTV2'"},
    {dtd_code("DTV3"), DTV_DATA_STORE_LONG_TYPE_dtd_type, "DTV_DATA_STORE_LONG_TYPE", "'DTV3'"},
    {dtd_code("DTV4"), DTV_DATA_STORE_FLOAT_TYPE_dtd_type, "DTV_DATA_STORE_FLOAT_TYPE", "'DTV4'"},
    {dtd_code("DTV5"), DTV_DATA_STORE_DOUBLE_TYPE_dtd_type, "DTV_DATA_STORE_DOUBLE_TYPE", "'DTV5'"},
    {0, nullptr, nullptr, nullptr},
};

namespace {

const dtd_kind_record_type* dtd_kind_record_find(int32_t kind)
{
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->table; ++record)
        if (record->kind == kind) return record;
    return nullptr;
}

} // namespace

const dtd_field_entry_type* dtb_kind_table_find(int32_t kind)
{
    const dtd_kind_record_type* record = dtd_kind_record_find(kind);
    return record ? record->table : nullptr;
}

const dtd_kind_record_type* dttr_data_declaration_kind_table_find_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    return dtd_kind_record_find((*record)->kind);
}
