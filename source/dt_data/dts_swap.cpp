// Byte-order conversion driven by the field tables of the type dictionary: one walk
// converts any record, field by field, with 2-byte alignment counted from the record's
// start. Every limit is checked before a value is touched, so a table that does not
// fit its record never reaches outside it.
#include <cstring>

#include "dt_data_internal.h"
#include "dtd_dictionary.h"
#include "dts_internal.h"
#include "dts_swap.h"
#include "dth_data_hooks.h"

int32_t dtb_swap_bytes(int32_t value)
{
    return int32_t(__builtin_bswap32(uint32_t(value)));
}

int16_t dtb_swap_bytes(int16_t value)
{
    return int16_t(__builtin_bswap16(uint16_t(value)));
}

namespace {

// References are kept as they are: they mean nothing in another byte order. Leaf
// tables of the same names declared elsewhere count too.
bool dts_reference_named(const char* name)
{
    return std::strcmp(name, "hndl") == 0 || std::strcmp(name, "ptr") == 0;
}

inline bool dts_reference_leaf(const dtd_field_entry_type* leaf)
{
    if (leaf == hndl_dtd_type || leaf == ptr_dtd_type) return true;
    const char* name = leaf->type_name;
    return name && (name[0] == 'h' || name[0] == 'p') && dts_reference_named(name);
}

// One conversion walk. Positions are offsets from the record's start; `source` and
// `target` hold the bytes from offset `origin` on, and bytes below `lower` are not there
// (the memory-only part of an image) and are skipped.
struct dts_walk {
    const char* source;
    char* target;
    int64_t origin;
    int64_t lower;
    int64_t position;
    int64_t limit;

    // Converts one leaf; false when its value would pass the limit, which ends the walk.
    bool leaf(const dtd_field_entry_type* entry)
    {
        int64_t width = entry->count;
        if (width > 1 && (position & 1)) ++position;
        if (position + width > limit) {
            position += width;
            return false;
        }
        if (position >= lower && !dts_reference_leaf(entry)) {
            const char* from = source + (position - origin);
            char* to = target + (position - origin);
            switch (width) {
            case 1:
                if (from != to) *to = *from;
                break;
            case 2: {
                uint16_t value;
                std::memcpy(&value, from, 2);
                value = __builtin_bswap16(value);
                std::memcpy(to, &value, 2);
                break;
            }
            case 4: {
                uint32_t value;
                std::memcpy(&value, from, 4);
                value = __builtin_bswap32(value);
                std::memcpy(to, &value, 4);
                break;
            }
            case 8: {
                uint64_t value;
                std::memcpy(&value, from, 8);
                value = __builtin_bswap64(value);
                std::memcpy(to, &value, 8);
                break;
            }
            case 10: {
                char value[10];
                std::memcpy(value, from, 10);
                for (int i = 0; i < 10; ++i) to[i] = value[9 - i];
                break;
            }
            default:
                break;
            }
        }
        position += width;
        return true;
    }

    // Converts `count` repetitions of a table; false when the limit ended the walk.
    bool table(const dtd_field_entry_type* table, int64_t count)
    {
        // A run of single bytes converted in place is only a move of the position.
        if (table->table == nullptr && table->count == 1 && source == target &&
            !dts_reference_leaf(table) && position + count <= limit) {
            position += count;
            return true;
        }
        for (int64_t repetition = 0; repetition < count; ++repetition) {
            for (const dtd_field_entry_type* entry = table; entry->count > 0; ++entry) {
                const dtd_field_entry_type* field = entry->table;
                // A field whose table is a leaf: its repetitions are that leaf's values.
                if (field && !field->table && field->count > 1) {
                    for (int64_t value = 0; value < entry->count; ++value)
                        if (!leaf(field)) return false;
                    continue;
                }
                if (field) {
                    if (!this->table(field, entry->count)) return false;
                    continue;
                }
                if (!leaf(entry)) return false;
                break;  // a leaf table has one entry
            }
        }
        return true;
    }
};

// The element table of a record's table: the one of its -2 entry, or null.
const dtd_field_entry_type* dts_element_table(const dtd_field_entry_type* table)
{
    for (const dtd_field_entry_type* entry = table; entry->count != DTD_COUNT_END; ++entry)
        if (entry->count == DTD_COUNT_ELEMENT_ARRAY) return entry->table;
    return nullptr;
}

bool dts_elements_converted(int16_t element_kind)
{
    return element_kind == 1 || element_kind == 3 || element_kind == -1 || element_kind == -3;
}

// Converts the element array, each element from its own start: an element table that
// does not match the element size then never shifts the elements after it.
void dts_elements_convert(dts_walk walk, const dtd_field_entry_type* table, int64_t fixed_size,
                          int64_t element_size, int64_t element_count)
{
    const dtd_field_entry_type* element = dts_element_table(table);
    if (!element || element_size <= 0 || element_count <= 0) return;
    int64_t end = walk.limit;
    for (int64_t i = 0; i < element_count; ++i) {
        int64_t start = fixed_size + i * element_size;
        if (start >= end) return;
        walk.position = start;
        walk.limit = start + element_size < end ? start + element_size : end;
        walk.table(element, 1);
    }
}

// The table of a record: its kind's declaration, else the key-frame table of the
// installed hooks, else its header alone by its size.
const dtd_field_entry_type* dts_table_choose(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t kind,
                                             int16_t header_size, bool big_endian,
                                             bool* from_hook)
{
    *from_hook = false;
    if (const dtd_field_entry_type* table = dtb_kind_table_find(kind)) return table;
    auto create = big_endian ? dth_hooks.key_frame_read_table_create
                             : dth_hooks.key_frame_write_table_create;
    if (create) {
        if (const dtd_field_entry_type* table = create(record)) {
            *from_hook = true;
            return table;
        }
    }
    if (header_size == DT_DATA_HEADER_SIZE) return DT_DATA_HEADER_TYPE_dtd_type;
    if (header_size == DT_DATA_SMALL_HEADER_SIZE) return DT_DATA_SMALL_HEADER_TYPE_dtd_type;
    return nullptr;
}

void dts_table_release(const dtd_field_entry_type* table, bool from_hook)
{
    if (from_hook && dth_hooks.key_frame_table_dispose) dth_hooks.key_frame_table_dispose(table);
}

int64_t dts_min(int64_t a, int64_t b)
{
    return a < b ? a : b;
}

} // namespace

int swap_bytes(char** source, char** target, const dtd_field_entry_type* table, int32_t count,
               char* limit)
{
    // Alignment goes by the target's address: records start at even addresses.
    int64_t start = int64_t(reinterpret_cast<uintptr_t>(*target) & 1);
    dts_walk walk{*source, *target, start, start, start, start + (limit - *target)};
    bool complete = walk.table(table, count);
    *source += walk.position - start;
    *target += walk.position - start;
    return complete ? 1 : 0;
}

int dtb_swap_bytes_using_table(char* source, char* target, const dtd_field_entry_type* table,
                               int32_t count, int32_t length)
{
    return swap_bytes(&source, &target, table, count, target + length);
}

int16_t dtb_stored_element_kind_settle(int16_t stored, int32_t kind, int32_t element_size)
{
    int32_t settled = stored;
    if (settled < 0)
        settled = -settled;
    else if (element_size == DT_DATA_SLOT_SIZE)
        settled = DT_ELEMENT_KIND_DATA_HNDL;
    const DTT_DATA_TEMPLATE_TYPE* source = dtt_data_template_get_f(kind);
    if (!source) source = dtt_data_template_get_f(DT_DATA_KIND_NULL);
    if (source && source->element_kind == DT_ELEMENT_KIND_ORDERED_UNDOABLE)
        settled = DT_ELEMENT_KIND_ORDERED_UNDOABLE;
    return int16_t(settled);
}

int dtb_data_byte_swap_write(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = dt_live(record);
    bool from_hook = false;
    const dtd_field_entry_type* table =
        dts_table_choose(record, header->kind, header->data_header_size, false, &from_hook);
    if (!table) return 0;
    header = *record;
    int64_t block = mm_handle_size_get_f(dt_data_mm_hndl(record));
    char* bytes = dt_bytes(record);
    dts_walk walk{bytes, bytes, 0, 0, 0, 0};
    // The elements go first: their count and size are read from the header while it is
    // still in machine order.
    if (dts_elements_converted(header->element_kind) && header->fixed_size >= 0) {
        walk.limit = dts_min(dt_element_offset(header, header->element_count), block);
        dts_elements_convert(walk, table, header->fixed_size, header->element_size,
                             header->element_count);
    }
    walk.position = 0;
    walk.limit = dts_min(header->fixed_size, block);
    walk.table(table, 1);
    dts_table_release(table, from_hook);
    return 1;
}

int dtb_data_byte_swap_read(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    int32_t kind = dtb_swap_bytes(header->kind);
    int16_t header_size = dtb_swap_bytes(header->data_header_size);
    int64_t fixed_size = dtb_swap_bytes(header->fixed_size);
    bool from_hook = false;
    const dtd_field_entry_type* table =
        dts_table_choose(record, kind, header_size, true, &from_hook);
    if (!table) return 0;
    header = *record;
    int64_t block = mm_handle_size_get_f(dt_data_mm_hndl(record));
    char* bytes = dt_bytes(record);
    dts_walk walk{bytes, bytes, 0, 0, 0, dts_min(fixed_size, block)};
    walk.table(table, 1);
    // The header is in machine order now (as far as the fixed part holds it).
    int16_t settled = dtb_stored_element_kind_settle(header->element_kind, header->kind,
                                                     header->element_size);
    header->element_kind = int16_t(-settled);
    if (dts_elements_converted(settled) && header->fixed_size >= 0 && header->element_size > 0 &&
        header->element_count > 0) {
        walk.limit = dts_min(dt_element_offset(header, header->element_count), block);
        dts_elements_convert(walk, table, header->fixed_size, header->element_size,
                             header->element_count);
    }
    dts_table_release(table, from_hook);
    return 1;
}

void dts_image_to_big_endian(DT_DATA_HEADER_TYPE_STRUCT** record, char* image, int32_t length,
                             int32_t fixed_size, int16_t element_kind, int32_t element_size,
                             int32_t element_count)
{
    constexpr int64_t kImageStart = 12;
    bool from_hook = false;
    const dtd_field_entry_type* table =
        dts_table_choose(record, (*record)->kind, (*record)->data_header_size, false, &from_hook);
    if (!table) return;
    int64_t end = kImageStart + length;
    dts_walk walk{image, image, kImageStart, kImageStart, 0, 0};
    if (dts_elements_converted(element_kind)) {
        walk.limit = dts_min(int64_t(fixed_size) + int64_t(element_count) * element_size, end);
        dts_elements_convert(walk, table, fixed_size, element_size, element_count);
    }
    walk.position = 0;
    walk.limit = dts_min(fixed_size, end);
    walk.table(table, 1);
    dts_table_release(table, from_hook);
}
