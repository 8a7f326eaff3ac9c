// Byte order by the type dictionary: records live in the machine's order and are stored
// big-endian. The field table of a record's kind says how wide each stored value is, so
// one generic walk converts any record; the same walk with a visitor instead of a byte
// swap shows a record field by field (the data browser).
//
// Kinds without a declaration record may get their table from the key-frame hooks of
// dth_data_hooks.h (the dance subsystem installs them); otherwise only the header is converted.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "dtd_dictionary.h"

// ---- single values ----

int32_t dtb_swap_bytes(int32_t value);
int16_t dtb_swap_bytes(int16_t value);

// ---- conversion walks ----

// Converts `count` repetitions of `table` from *source to *target (the same place for an
// in-place conversion) and advances both cursors. A value that would pass `limit` ends
// the whole conversion and leaves its bytes as they were. Alignment follows the
// addresses, so the cursors must start at the record's parity. Returns 1 when the walk
// ran to its end, 0 when the limit stopped it.
int swap_bytes(char** source, char** target, const dtd_field_entry_type* table, int32_t count,
               char* limit);
// The same from two addresses, limit = target + length.
int dtb_swap_bytes_using_table(char* source, char* target, const dtd_field_entry_type* table,
                               int32_t count, int32_t length);

// Converts a record in place, machine order to big-endian; returns 1 when a table was
// found (the header at least), 0 when the record was left alone.
int dtb_data_byte_swap_write(DT_DATA_HEADER_TYPE_STRUCT** record);
// Converts a record in place from big-endian to machine order and leaves its element
// kind in the stored (negated) form, settled for older images. Limits never pass the
// record's block.
int dtb_data_byte_swap_read(DT_DATA_HEADER_TYPE_STRUCT** record);

// The element kind that a stored (raw, already machine-order) element kind stands for:
// negative values are this writer's, 0 or more an older writer's (a directory when the
// elements are 4 bytes); a kind whose template is ordered is always read as ordered.
int16_t dtb_stored_element_kind_settle(int16_t stored, int32_t kind, int32_t element_size);

// ---- the field walk for showing records ----

// The visitor of a field walk. Subclasses override node_do_f and element_begin_f; the
// walk calls them in field order, each field once at its first byte.
class dttr_data_traverse_using_table_class {
public:
    dttr_data_traverse_using_table_class() = default;
    virtual ~dttr_data_traverse_using_table_class() = default;

    virtual int32_t push();
    virtual int32_t pop();
    virtual int node_do_f(const dtd_field_entry_type* entry, char* value, int32_t index);
    virtual int element_begin_f(const dtd_field_entry_type* table, char* element, int32_t index);
    // The text of a value (see dttr_field_value_string_get_f); null when it has none.
    virtual char* field_value_string_get_f(const dtd_field_entry_type* entry, char* value,
                                           char* out, int16_t out_size);

    int32_t depth = 0;
};

// The factor by which value texts scale lengths (1.0 until the data browser sets it).
extern float dttr_unit_scale;

// The field table used for showing (and converting) the record: its kind's declaration,
// else a key-frame table, else the header by its size; null when none applies. A
// key-frame table must be handed back with dttr_data_kind_table_release.
const dtd_field_entry_type* dttr_data_kind_table_find_f(DT_DATA_HEADER_TYPE_STRUCT** record);
void dttr_data_kind_table_release(const dtd_field_entry_type* table);

int dttr_data_traverse_ptr_using_table(char* data, const dtd_field_entry_type* table,
                                       int32_t count, int32_t length,
                                       dttr_data_traverse_using_table_class* visitor);
int16_t dttr_traverse_recursive_f(char** cursor, const dtd_field_entry_type* table, int32_t count,
                                  char* limit, dttr_data_traverse_using_table_class* visitor,
                                  unsigned char element_mode);
// Walks one record's fixed part and element array; always 1.
int dttr_data_traverse_shallow_using_table_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                             dttr_data_traverse_using_table_class* visitor);

// The constant's name of an enumeration value ("%s" into out, at most 256 bytes), or null
// when the value is past the last item.
char* dttr_enum_string_get_f(const DTD_TABLE_TYPE* enumeration, int32_t value, char* out);
// The text of a value by its field's table; null (out emptied) when it has none.
char* dttr_field_value_string_get_f(const dtd_field_entry_type* entry, char* value, char* out,
                                    int16_t out_size, int32_t count);
