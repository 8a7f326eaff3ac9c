// The field walk that shows a record field by field: the same tables and alignment as
// the byte-order conversion, with a visitor called at each field's first byte, and the
// texts of the values the data browser shows.
#include <cstring>

#include "dt_data_internal.h"
#include "dtd_dictionary.h"
#include "dts_swap.h"
#include "dth_data_hooks.h"
#include "st_strings.h"

float dttr_unit_scale = 1.0f;

// The walk pushes once per table level and pops on both of its ways out, so depth returns to its
// starting value. With a start of 0, the fields of the outermost table are seen at depth 1.
int32_t dttr_data_traverse_using_table_class::push()
{
    return ++depth;
}

int32_t dttr_data_traverse_using_table_class::pop()
{
    return --depth;
}

// The walk does not look at the results of this method and of element_begin_f, so an override
// cannot end it by returning 0.
int dttr_data_traverse_using_table_class::node_do_f(const dtd_field_entry_type*, char*, int32_t)
{
    return 1;
}

int dttr_data_traverse_using_table_class::element_begin_f(const dtd_field_entry_type*, char*,
                                                          int32_t)
{
    return 1;
}

namespace {

bool dttr_named(const dtd_field_entry_type* entry, const char* name)
{
    return entry->type_name && std::strcmp(entry->type_name, name) == 0;
}

// Leaves whose repetitions are not shown one by one.
bool dttr_leaf_not_repeated(const dtd_field_entry_type* leaf)
{
    return leaf == hndl_dtd_type || leaf == ptr_dtd_type || leaf == char_dtd_type ||
           dttr_named(leaf, "hndl") || dttr_named(leaf, "ptr") || dttr_named(leaf, "char");
}

// The leaf a field's value is read as: the entry itself for a leaf, else the leaf its
// table names, through named scalars (tables of one field); null for a structure.
const dtd_field_entry_type* dttr_leaf_of(const dtd_field_entry_type* entry)
{
    // Example: a field whose table holds one named scalar, whose own table is the short leaf, ends
    // at that leaf after two steps. Testing next->table first matters: a leaf table has no second
    // entry, so next[1] may be read only when next is not a leaf.
    const dtd_field_entry_type* leaf = entry;
    while (leaf->table) {
        const dtd_field_entry_type* next = leaf->table;
        // Leaf tables hold one entry; other tables end with an end entry.
        if (next->table && next[1].count != DTD_COUNT_END) return nullptr;
        leaf = next;
    }
    return leaf;
}

// The width of a field's first value.
int32_t dttr_first_width(const dtd_field_entry_type* entry)
{
    while (entry->table) entry = entry->table;
    return entry->count;
}

int16_t dttr_short_at(const char* value)
{
    int16_t number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

// Copies the bytes because the walk aligns values to even addresses only, so a long may start at
// an address that is not a multiple of 4.
int32_t dttr_long_at(const char* value)
{
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

// A value of `width` bytes (1, 2 or 4) as a signed number.
int32_t dttr_value_at(const char* value, int width)
{
    if (width == 1) return static_cast<signed char>(*value);
    if (width == 2) return dttr_short_at(value);
    return dttr_long_at(value);
}

// A long's four bytes in reading order (its four-char code), dots for what cannot be shown.
void dttr_code_chars(int32_t value, char out[5])
{
    for (int i = 0; i < 4; ++i) {
        // Shifts by 24, 16, 8 and 0 take the high byte first on any machine: 0x44414E43 gives
        // DANC, and the number 1 gives four dots.
        auto c = static_cast<unsigned char>(uint32_t(value) >> (24 - 8 * i));
        out[i] = (c >= 32 && c < 127) ? char(c) : '.';
    }
    out[4] = 0;
}

// Text may fill its field without a closing zero, so count bounds the scan before the length is
// clipped to out_size - 1. With count 32 and out_size 4, Swan comes out as Swa. out_size must be
// at least 1.
char* dttr_bounded_text(char* out, int16_t out_size, const char* text, int32_t count)
{
    int32_t length = 0;
    while (length < count && text[length]) ++length;
    if (length > out_size - 1) length = out_size - 1;
    std::memcpy(out, text, size_t(length));
    out[length] = 0;
    return out;
}

} // namespace

// Tries the type names it knows, then the general text for the entry, and last the first entry of
// its table, which sits at the same address. Names go first because the general function would
// give a stamp, coordinate or angle just the text of its leaf.
char* dttr_data_traverse_using_table_class::field_value_string_get_f(
    const dtd_field_entry_type* entry, char* value, char* out, int16_t out_size)
{
    if (dttr_named(entry, "un_unit_type") || dttr_named(entry, "fr_fraction_type")) {
        int16_t number = dttr_short_at(value);
        return st_nprintf_f(out, out_size, "%hd, %f, %f", number, number / 16384.0,
                            number / 16384.0 * dttr_unit_scale);
    }
    if (dttr_named(entry, "sk_joint_id_type"))
        return st_nprintf_f(out, out_size, "%hd", dttr_short_at(value));
    if (dttr_named(entry, "dt_stamp_type"))
        return st_nprintf_f(out, out_size, "%ld", long(dttr_long_at(value)));
    if (dttr_named(entry, "gm_2d_coord_type")) {
        int16_t number = dttr_short_at(value);
        return st_nprintf_f(out, out_size, "%hd, %f", number, double(number));
    }
    if (dttr_named(entry, "un_unit_angle_type")) {
        // The same 16 bits are shown unsigned first and scaled as a signed number second: 49152 is
        // -16384 when signed, which gives 49152, -89.999933.
        auto number = static_cast<uint16_t>(dttr_short_at(value));
        return st_nprintf_f(out, out_size, "%hu, %f", number,
                            double(int16_t(number)) * 0.00549316);
    }
    if (char* text = dttr_field_value_string_get_f(entry, value, out, out_size, 0)) return text;
    if (!entry->table) return nullptr;
    // The repetitions of the outer entry are passed on as the character count, because the inner
    // entry does not know them.
    return dttr_field_value_string_get_f(entry->table, value, out, out_size, entry->count);
}

char* dttr_enum_string_get_f(const DTD_TABLE_TYPE* enumeration, int32_t value, char* out)
{
    // The value is used directly as an index, so the items must stand for 0, 1, 2 and so on
    // without gaps.
    if (!enumeration || value < 0 || value >= enumeration->item_count) return nullptr;
    return st_str_copy_f(out, enumeration->items[value].name, ST_STRING_SIZE);
}

char* dttr_field_value_string_get_f(const dtd_field_entry_type* entry, char* value, char* out,
                                    int16_t out_size, int32_t count)
{
    // Leaves out untouched, as there is no room even for the closing zero that the later paths
    // write.
    if (out_size <= 0) return nullptr;
    const dtd_field_entry_type* leaf = dttr_leaf_of(entry);
    // The number of characters of a character field: the count asked for, else the
    // field's own repetitions.
    int32_t characters = count > 0 ? count : (entry->table ? entry->count : 1);

    // Enumerations come before the plain number cases, which would hide the name. The leaf tests
    // also ensure that leaf is not null when its count is used as the width.
    if (entry->enum_table &&
        (leaf == short_dtd_type || leaf == char_dtd_type || leaf == long_dtd_type ||
         (leaf && dttr_named(entry, "sk_joint_axis_type")))) {
        int32_t number = dttr_value_at(value, leaf->count);
        char name[ST_STRING_SIZE];
        if (dttr_enum_string_get_f(entry->enum_table, number, name))
            return st_nprintf_f(out, out_size, "%s, %ld", name, long(number));
        return st_nprintf_f(out, out_size, "%ld", long(number));
    }
    if (dttr_named(entry, "st_str_type")) return dttr_bounded_text(out, out_size, value, characters);
    if (leaf == en_short_double_type_dtd_type) {
        double number;
        std::memcpy(&number, value, sizeof number);
        return st_nprintf_f(out, out_size, "%f", number);
    }
    // Tested by name before the short leaf. A stored 8192 shows as 0.5, and the third number is
    // that times dttr_unit_scale.
    if (dttr_named(entry, "un_unit_type") || dttr_named(entry, "fr_fraction_type")) {
        int16_t number = dttr_short_at(value);
        return st_nprintf_f(out, out_size, "%hd, %f, %f", number, number / 16384.0,
                            number / 16384.0 * dttr_unit_scale);
    }
    if (leaf == short_dtd_type) return st_nprintf_f(out, out_size, "%hd", dttr_short_at(value));
    if (leaf == long_dtd_type) {
        int32_t number = dttr_long_at(value);
        char code[5];
        dttr_code_chars(number, code);
        return st_nprintf_f(out, out_size, "%ld, %.4s", long(number), code);
    }
    if (leaf == float_dtd_type) {
        float number;
        std::memcpy(&number, value, sizeof number);
        return st_nprintf_f(out, out_size, "%f", double(number));
    }
    if (leaf == boolean_dtd_type) {
        if (*value == 1) return st_str_copy_f(out, "TRUE", out_size);
        if (*value == 0) return st_str_copy_f(out, "FALSE", out_size);
        return st_nprintf_f(out, out_size, "%c, %hd", *value, int16_t(*value));
    }
    if (leaf == char_dtd_type) {
        if (characters < 2) return st_nprintf_f(out, out_size, "%c, %hd", *value, int16_t(*value));
        return dttr_bounded_text(out, out_size, value, characters);
    }
    // Reached for structures, where leaf is null, and for leaves without a text form, such as
    // handles.
    out[0] = 0;
    return nullptr;
}

int16_t dttr_traverse_recursive_f(char** cursor, const dtd_field_entry_type* table, int32_t count,
                                  char* limit, dttr_data_traverse_using_table_class* visitor,
                                  unsigned char element_mode)
{
    visitor->push();
    int16_t result = 1;
    for (int32_t i = 0; i < count; ++i) {
        if (element_mode) visitor->element_begin_f(table, *cursor, i);
        for (const dtd_field_entry_type* entry = table; entry->count > 0; ++entry) {
            if (entry->table) {
                // The visitor sees the field at its first byte, after the alignment its
                // first value asks for.
                if (dttr_first_width(entry) > 1 && (reinterpret_cast<uintptr_t>(*cursor) & 1))
                    ++*cursor;
                visitor->node_do_f(entry, *cursor, i);
                result = dttr_traverse_recursive_f(cursor, entry->table, entry->count, limit,
                                                   visitor, 0);
                continue;
            }
            int32_t width = entry->count;
            // The padding is one byte at most: a long due at 13 starts at 14, and one due at 14
            // stays there.
            if (width > 1 && (reinterpret_cast<uintptr_t>(*cursor) & 1)) ++*cursor;
            if (width > limit - *cursor) {
                *cursor += width;
                visitor->pop();
                return 0;
            }
            // The first repetition was already reported through the enclosing field at the same
            // address, so leaves start at index 1. Three shorts at offset 10 are reported at 10 by
            // their field, then at 12 and 14 by the leaf; a 32-byte char field is reported once.
            if (i > 0 && !dttr_leaf_not_repeated(entry)) visitor->node_do_f(entry, *cursor, i);
            *cursor += width;
            // A leaf table has one entry and no end entry, so stepping on would read past it. The
            // next repetition starts again at the same leaf.
            break;
        }
    }
    visitor->pop();
    return result;
}

int dttr_data_traverse_ptr_using_table(char* data, const dtd_field_entry_type* table,
                                       int32_t count, int32_t length,
                                       dttr_data_traverse_using_table_class* visitor)
{
    char* cursor = data;
    return dttr_traverse_recursive_f(&cursor, table, count, data + length, visitor, count > 1);
}

namespace {

// The table of a record for showing it, and whether the key-frame hook gave it.
const dtd_field_entry_type* dttr_table_choose(DT_DATA_HEADER_TYPE_STRUCT** record,
                                              bool* from_hook)
{
    *from_hook = false;
    if (!record) return nullptr;
    // The choice goes from exact to general: a declared table wins, then the hook's, then the
    // plain header fields. from_hook is set just for the hook's table, since that one has to be
    // disposed of.
    if (const dtd_field_entry_type* table = dtb_kind_table_find((*record)->kind)) return table;
    if (dth_hooks.key_frame_write_table_create) {
        if (const dtd_field_entry_type* table = dth_hooks.key_frame_write_table_create(record)) {
            *from_hook = true;
            return table;
        }
    }
    if ((*record)->data_header_size == DT_DATA_HEADER_SIZE) return DT_DATA_HEADER_TYPE_dtd_type;
    if ((*record)->data_header_size == DT_DATA_SMALL_HEADER_SIZE)
        return DT_DATA_SMALL_HEADER_TYPE_dtd_type;
    return nullptr;
}

} // namespace

const dtd_field_entry_type* dttr_data_kind_table_find_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    bool from_hook;
    // The flag for the table's origin is dropped here, so the release function has to work it out
    // by comparing addresses.
    return dttr_table_choose(record, &from_hook);
}

void dttr_data_kind_table_release(const dtd_field_entry_type* table)
{
    // Only key-frame tables are handed back; the dictionary's tables are static.
    if (!table || !dth_hooks.key_frame_table_dispose) return;
    if (table == DT_DATA_HEADER_TYPE_dtd_type || table == DT_DATA_SMALL_HEADER_TYPE_dtd_type) return;
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record)
        if (dtd_kind_record_table_get_f(record) == table) return;
    dth_hooks.key_frame_table_dispose(table);
}

int dttr_data_traverse_shallow_using_table_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                             dttr_data_traverse_using_table_class* visitor)
{
    bool from_hook;
    const dtd_field_entry_type* table = dttr_table_choose(record, &from_hook);
    if (!table) return 1;
    // Locked before any address is kept, so that header, start and cursor stay good through both
    // walks.
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_data_lock(record);
    char* start = dt_bytes(record);
    int64_t block = mm_handle_size_get_f(dt_data_mm_hndl(record));
    // A fixed size beyond the block is cut to the block: 200 in a block of 120 gives a limit of
    // 120 bytes.
    int64_t fixed_size = header->fixed_size < block ? header->fixed_size : block;
    char* cursor = start;
    dttr_traverse_recursive_f(&cursor, table, 1, start + fixed_size, visitor, 0);
    const dtd_field_entry_type* element = nullptr;
    for (const dtd_field_entry_type* entry = table; entry->count != DTD_COUNT_END; ++entry)
        if (entry->count == DTD_COUNT_ELEMENT_ARRAY) {
            element = entry->table;
            break;
        }
    if (element && header->element_count > 0 && header->fixed_size >= 0) {
        // The offset just past the last element, cut below to the block's size when the header
        // claims more than the block holds.
        int64_t end = dt_element_offset(header, header->element_count);
        if (end > block) end = block;
        cursor = start + header->fixed_size;
        if (cursor < start + end)
            dttr_traverse_recursive_f(&cursor, element, header->element_count, start + end,
                                      visitor, header->element_count > 1);
    }
    dt_data_unlock(record);
    // Comes after both walks, because element was taken from this table.
    if (from_hook && dth_hooks.key_frame_table_dispose) dth_hooks.key_frame_table_dispose(table);
    return 1;
}
