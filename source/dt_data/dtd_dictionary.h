// The record store's static vocabulary: the templates from which records of each main
// kind are made, and the type dictionary that describes, per kind, the stored fields in
// order with their widths (used to convert byte order and to show records field by
// field). Both are plain data; the code that reads them is generic.
#pragma once

#include <cstdint>

#include "dt_data.h"

// ---- templates ----

// A child that comes with a new record: only field kind DT_FIELD_KIND_DATA_HNDL makes one.
struct DTT_FIELD_TEMPLATE_TYPE {
    int16_t field_kind;
    int32_t kind;
    int16_t offset;  // where the child's slot goes when the template does not use slots
};

struct DTT_DATA_TEMPLATE_TYPE {
    int32_t kind;
    int16_t fixed_size;
    int32_t element_size;
    int16_t element_kind;  // 0 to 3, or DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART
    int32_t child_kind;    // the kind of every slot's child for element kind 2
    int16_t field_template_count;
    const DTT_FIELD_TEMPLATE_TYPE* field_templates;
};

// The templates in lookup order, ended by null; the first of a kind wins.
extern const DTT_DATA_TEMPLATE_TYPE* const dtt_data_template_directory[];
const DTT_DATA_TEMPLATE_TYPE* dtt_data_template_get_f(int32_t kind);

// ---- the type dictionary ----

// An enumeration: its name and its items in value order from 0.
struct DTD_ENUM_ITEM_TYPE {
    const char* name;
    const char* value_name;  // the constant or number that gives the value, or null
};
struct DTD_TABLE_TYPE {
    const char* name;
    int16_t item_count;
    const DTD_ENUM_ITEM_TYPE* items;
};

// One entry of a field table. `count` is the number of repetitions of the field, the
// width in bytes for a leaf (no table of its own), DTD_COUNT_ELEMENT_ARRAY for the
// element array (the table then describes one element) and DTD_COUNT_END at the end.
struct dtd_field_entry_type {
    int16_t count;
    const dtd_field_entry_type* table;
    const char* type_name;
    const char* field_name;
    const DTD_TABLE_TYPE* enum_table;
};
constexpr int16_t DTD_COUNT_END = -1;
constexpr int16_t DTD_COUNT_ELEMENT_ARRAY = -2;

// A kind and the type whose field table describes its records. `table` is given for the
// store's own types and null for a type that a module above the store owns: that
// module hands its table over (dtd_type_table_register), so read a kind record's table
// through dtd_kind_record_table_get_f.
struct dtd_kind_record_type {
    int32_t kind;
    const dtd_field_entry_type* table;
    const char* type_name;
    const char* kind_name;  // the kind's constant, or its code in quotes
};

// The kind records through which a record's kind finds its field table, in lookup
// order (the first record of a kind wins), ended by a record without a type name.
extern const dtd_kind_record_type dtd_data_declaration_table[];

// Hands over the field table of a type that a kind record names and that the owning
// module declares (the store never links upward to it); false for a name no kind
// record uses. A later call for the same type replaces the table.
bool dtd_type_table_register(const char* type_name, const dtd_field_entry_type* table);
// One type's field table, as its owning module lists it.
struct dtd_type_table_entry {
    const char* type_name;
    const dtd_field_entry_type* table;
};
// Hands over a module's whole list. A name in it that no kind record uses is the
// module's own mistake (its records would convert their header only and be stored in
// the machine's order), so it stops the program instead of passing unnoticed.
void dtd_type_tables_register(const dtd_type_table_entry* entries, int32_t count);
// The field table of a kind record: its own, or the one handed over for its type; null
// while the owning module has handed over none.
const dtd_field_entry_type* dtd_kind_record_table_get_f(const dtd_kind_record_type* record);
// Clean state for tests: forgets the tables handed over.
void dtd_test_reset();

// Field table of the first declaration record of the kind, or null (no record of the
// kind, or its type's table not handed over).
const dtd_field_entry_type* dtb_kind_table_find(int32_t kind);
// The first declaration record of the record's kind, or null.
const dtd_kind_record_type* dttr_data_declaration_kind_table_find_f(
    DT_DATA_HEADER_TYPE_STRUCT** record);

// Leaf tables.
extern const dtd_field_entry_type char_dtd_type[];
extern const dtd_field_entry_type boolean_dtd_type[];
extern const dtd_field_entry_type short_dtd_type[];
extern const dtd_field_entry_type long_dtd_type[];
extern const dtd_field_entry_type float_dtd_type[];
extern const dtd_field_entry_type en_short_double_type_dtd_type[];
extern const dtd_field_entry_type en_long_double_type_dtd_type[];
extern const dtd_field_entry_type hndl_dtd_type[];
extern const dtd_field_entry_type ptr_dtd_type[];

// Named scalars of the store.
extern const dtd_field_entry_type dt_stamp_type_dtd_type[];
extern const dtd_field_entry_type dt_memory_only_field_type_dtd_type[];

// The store's own types.
extern const dtd_field_entry_type DT_DATA_MEMORY_ONLY_HEADER_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_DATA_SMALL_HEADER_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_DATA_HEADER_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_SELECTION_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_ELEMENT_HEADER_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_DATA_DIRECTORY_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type[];
extern const dtd_field_entry_type DT_DATA_ACTIVE_TYPE_dtd_type[];
extern const dtd_field_entry_type DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type[];
extern const dtd_field_entry_type VR_VERSION_TYPE_dtd_type[];
extern const dtd_field_entry_type DTVR_DATA_VERSION_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type[];
extern const dtd_field_entry_type DTV_DIRECTORY_LARGE_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DIRECTORY_SMALL_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DATA_STORE_CHAR_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DATA_STORE_SHORT_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DATA_STORE_LONG_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DATA_STORE_FLOAT_TYPE_dtd_type[];
extern const dtd_field_entry_type DTV_DATA_STORE_DOUBLE_TYPE_dtd_type[];

// Enumerations of the store.
extern const DTD_TABLE_TYPE dtd_enum_tabledt_data_field_kind_type;
extern const DTD_TABLE_TYPE dtd_enum_tabledt_data_element_kind_type;
extern const DTD_TABLE_TYPE dtd_enum_tabledt_memory_only_field_kind_type;
extern const DTD_TABLE_TYPE dtd_enum_tabledt_ref_kind_type;
