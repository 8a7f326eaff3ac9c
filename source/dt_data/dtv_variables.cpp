// Typed variables kept on a directory record: the values of all variables of one type
// live in that type's value store ('DTV0' + type), appended in the order the variables
// were added; a variable directory ('DTVL' with entries of four longs, or the older
// 'DTVs' with entries of four bytes) gives each variable's type, count and first value.
#include <cstring>

#include "dt_data_internal.h"
#include "dtd_dictionary.h"
#include "em_error_mgr.h"

namespace {

#pragma pack(push, 2)
// Also the working form for both layouts: dtv_entry_read widens small entries into it, so the
// lookup and range checks deal with one struct only. The variable's values are the store elements
// from offset up to offset + count - 1; offset 3 with count 2 means elements 3 and 4.
struct DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT {
    int32_t id;
    int32_t type;
    int32_t offset;  // index of the first value in the type's store
    int32_t count;
};
// The same four numbers in the same order, as unsigned bytes, so none of them can be negative or
// above 255.
struct DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_STRUCT {
    uint8_t id;
    uint8_t type;
    uint8_t offset;
    uint8_t count;
};
#pragma pack(pop)
// Entries are copied to and from directory elements as raw bytes, and these sizes are the element
// sizes a directory is made with and checked against. Padding or an added field would stop
// existing directories from being read.
static_assert(sizeof(DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT) == 16);
static_assert(sizeof(DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_STRUCT) == 4);

constexpr int32_t kSmallEntryLimit = 255;  // what one byte of a small entry can hold

struct dtv_type_info {
    int32_t size;
    const dtd_field_entry_type* table;
};
// Indexed by the type number, which is stored in the entries and also added to the store kind.
// Reordering rows would make existing records read with the wrong size or declaration table; a new
// type can only go at the end. Type 2, for example, has stores with elements of 2 bytes.
const dtv_type_info dtv_types[] = {
    {1, char_dtd_type},  {1, boolean_dtd_type}, {2, short_dtd_type},
    {4, long_dtd_type},  {4, float_dtd_type},   {8, en_short_double_type_dtd_type},
};
constexpr int32_t kTypeCount = int32_t(sizeof dtv_types / sizeof dtv_types[0]);

bool dtv_type_valid(int32_t type)
{
    return type >= 0 && type < kTypeCount;
}

bool dtv_directory_large(DT_DATA_HEADER_TYPE_STRUCT** directory)
{
    return (*directory)->kind == DTV_DATA_KIND_DIRECTORY_LARGE;
}

int32_t dtv_entry_size(bool large)
{
    return large ? int32_t(sizeof(DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT))
                 : int32_t(sizeof(DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_STRUCT));
}

// Entry i of a variable directory in the long form; false when the directory's
// elements are not entries of its form (a damaged file).
bool dtv_entry_read(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t i,
                    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT* entry)
{
    if (dtv_directory_large(directory))
        return dt_data_element_get_f(directory, entry, i, int16_t(sizeof *entry));
    // A directory that is not of the large kind is read as small. The fields are unsigned, so a
    // stored 200 widens to 200 and not to a negative number.
    DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_STRUCT small;
    if (!dt_data_element_get_f(directory, &small, i, int16_t(sizeof small))) return false;
    *entry = {small.id, small.type, small.offset, small.count};
    return true;
}

// The first entry of the id.
bool dtv_entry_find(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT* entry)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory = dtv_data_store_directory_hndl_get_f(record);
    if (!directory || !dt_data_hndl_validate_f(directory, nullptr)) return false;
    // An unreadable entry is skipped and the search goes on. The output is overwritten by the
    // entries passed on the way, so it means something only when the result is true.
    for (int32_t i = 0; i < (*directory)->element_count; ++i)
        if (dtv_entry_read(directory, i, entry) && entry->id == id) return true;
    return false;
}

DT_DATA_HEADER_TYPE_STRUCT** dtv_store_get(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t type)
{
    return dt_data_field_hndl_get_f(record, DTV_DATA_KIND_STORE + type);
}

// The store of an entry's values, when the entry and the store agree with each other.
DT_DATA_HEADER_TYPE_STRUCT** dtv_entry_store_get(
    DT_DATA_DIRECTORY_TYPE_STRUCT** record, const DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT& entry)
{
    // The type comes from stored data, so it is checked before it indexes the table below.
    if (!dtv_type_valid(entry.type)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** store = dtv_store_get(record, entry.type);
    // The sum is taken in 64 bits so that a large offset and count cannot wrap to a small number
    // and pass. Offset 4 with count 3 needs a store of at least 7 elements; a variable without
    // values may start right at the store's end.
    if (!store || !dt_data_hndl_validate_f(store, nullptr) ||
        (*store)->element_size != dtv_types[entry.type].size || entry.offset < 0 ||
        entry.count < 0 || int64_t(entry.offset) + entry.count > (*store)->element_count)
        return nullptr;
    return store;
}

// Null values are accepted only together with a count of 0, the form dtv_data_variable_store_add_f
// uses to check just the record and the type.
bool dtv_arguments_valid(DT_DATA_DIRECTORY_TYPE_STRUCT** record, const void* values,
                         int32_t type, int32_t count)
{
    if (dt_data_is_directory_f(record) && dtv_type_valid(type) && count >= 0 &&
        (values || count == 0))
        return true;
    dt_parameter_error();
    return false;
}

// One value of the type, when the variable is exactly one value of that type.
bool dtv_scalar_get(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id, int32_t type, void* out)
{
    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT entry;
    // The caller's buffer has room for one value of the asked type, so both type and count must
    // match exactly before anything is copied. On a mismatch the buffer keeps what it held, which
    // is how the getters below return their default.
    if (!dtv_entry_find(record, id, &entry) || entry.type != type || entry.count != 1)
        return false;
    return dtv_data_variable_get_f(record, id, out, dtv_types[type].size);
}

} // namespace

int32_t dtv_type_size_get_f(int32_t type)
{
    return dtv_type_valid(type) ? dtv_types[type].size : 0;
}

const dtd_field_entry_type* dtv_type_declaration_table_get_f(int32_t type)
{
    return dtv_type_valid(type) ? dtv_types[type].table : nullptr;
}

// The large directory wins when a record has both kinds; entries in the small one are then not
// looked at.
DT_DATA_HEADER_TYPE_STRUCT** dtv_data_store_directory_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** record)
{
    DT_DATA_HEADER_TYPE_STRUCT** directory =
        dt_data_field_hndl_get_f(record, DTV_DATA_KIND_DIRECTORY_LARGE);
    return directory ? directory : dt_data_field_hndl_get_f(record, DTV_DATA_KIND_DIRECTORY_SMALL);
}

unsigned char dtv_data_variable_store_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t type,
                                            unsigned char large)
{
    if (!dtv_arguments_valid(record, nullptr, type, 0)) return 0;
    // A second store of a type would never be read: the first of a kind is the store.
    DT_DATA_HEADER_TYPE_STRUCT** store = dtv_store_get(record, type);
    // Remembers whether this call made the store, because only such a store may be removed again
    // if the directory cannot be added. An older one may hold the values of other variables.
    bool made = !store;
    if (made) {
        store = dt_data_element_add_without_template_f(record, -1, DTV_DATA_KIND_STORE + type,
                                                       DT_DATA_SMALL_HEADER_SIZE,
                                                       dtv_types[type].size,
                                                       DT_ELEMENT_KIND_GENERIC);
        if (!store) return 0;
    }
    int32_t directory_kind = large ? DTV_DATA_KIND_DIRECTORY_LARGE : DTV_DATA_KIND_DIRECTORY_SMALL;
    // An existing directory of this kind is kept with its entries, so calling again for the same
    // type and form changes nothing.
    if (dt_data_field_hndl_get_f(record, directory_kind)) return 1;
    if (!dt_data_element_add_without_template_f(record, -1, directory_kind,
                                                DT_DATA_SMALL_HEADER_SIZE,
                                                dtv_entry_size(large), DT_ELEMENT_KIND_GENERIC)) {
        if (made) dt_data_element_data_hndl_delete(record, store);
        return 0;
    }
    return 1;
}

// Null output pointers are skipped. The numbers are given as the entry holds them, without
// comparing them to the store, so success here does not promise that the values can be read.
unsigned char dtv_data_variable_directory_entry_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record,
                                                      int32_t id, int32_t* type, int32_t* count,
                                                      int32_t* offset, int32_t* bytes)
{
    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT entry;
    if (!dtv_entry_find(record, id, &entry)) return 0;
    if (type) *type = entry.type;
    if (count) *count = entry.count;
    if (offset) *offset = entry.offset;
    // Three values of 8 bytes give 24; an unknown type has size 0 and so gives 0 bytes.
    if (bytes) *bytes = entry.count * dtv_type_size_get_f(entry.type);
    return 1;
}

unsigned char dtv_data_variable_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      void* out, int32_t length)
{
    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT entry;
    if (!dtv_entry_find(record, id, &entry)) return 0;
    // The entry must agree with its store first, so an entry that reaches past the store's
    // elements ends in 0 and not in a copy.
    DT_DATA_HEADER_TYPE_STRUCT** store = dtv_entry_store_get(record, entry);
    if (!store) return 0;
    return dt_data_elements_get_f(store, out, entry.offset, entry.count, length);
}

// Appends without looking for the id. Searches take the first entry of an id, so a second one
// added here would stay hidden; dtv_data_variable_set_f looks first and is the call for replacing
// values.
unsigned char dtv_data_variable_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      const void* values, int32_t type, int32_t count)
{
    if (!dtv_arguments_valid(record, values, type, count)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** store = dtv_store_get(record, type);
    DT_DATA_HEADER_TYPE_STRUCT** directory = dtv_data_store_directory_hndl_get_f(record);
    if (!store || !directory) {
        // A record that keeps its variables in the small form keeps doing so: a new
        // large directory would hide the variables it already has.
        unsigned char large = directory ? dtv_directory_large(directory) : 1;
        if (!dtv_data_variable_store_add_f(record, type, large)) return 0;
        // The call above reports only success, so both handles are looked up again, whichever of
        // the two was missing.
        store = dtv_store_get(record, type);
        directory = dtv_data_store_directory_hndl_get_f(record);
        if (!store || !directory) return 0;
    }
    bool large = dtv_directory_large(directory);
    // The insert calls below are given no element size, so the elements must already be as large
    // as the entry and the value handed over.
    if ((*directory)->element_size != dtv_entry_size(large) ||
        (*store)->element_size != dtv_types[type].size) {
        dt_parameter_error();  // a damaged directory or store
        return 0;
    }
    // Taken before the values are appended, when the element count is the index the first new
    // value will get. With 5 elements in the store, 3 new values get offset 5, and the next
    // variable of the type starts at 8.
    int32_t offset = (*store)->element_count;
    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT entry = {id, type, offset, count};
    bool inserted;
    if (large) {
        inserted = !dt_data_element_insert_e(directory, reinterpret_cast<const char*>(&entry), -1);
    } else {
        // An entry of the small form keeps each number in one byte: one that does not
        // fit would find another variable's values.
        if (id < 0 || id > kSmallEntryLimit || offset > kSmallEntryLimit ||
            count > kSmallEntryLimit) {
            dt_parameter_error();
            return 0;
        }
        DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_STRUCT small = {
            uint8_t(id), uint8_t(type), uint8_t(offset), uint8_t(count)};
        inserted = !dt_data_element_insert_e(directory, reinterpret_cast<const char*>(&small), -1);
    }
    if (!inserted) return 0;
    // A nonzero result means failure. The entry just appended is then taken off the end again, so
    // that no entry is left describing values the store does not have.
    if (dt_data_elements_insert_e(store, values, -1, count)) {
        dt_data_element_delete_e(directory, -1);
        return 0;
    }
    return 1;
}

// Adds the variable when the id is new, otherwise overwrites its values in place. Type and count
// are therefore fixed by the first set.
unsigned char dtv_data_variable_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      const void* values, int32_t type, int32_t count)
{
    if (!dtv_arguments_valid(record, values, type, count)) return 0;
    DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_STRUCT entry;
    if (!dtv_entry_find(record, id, &entry))
        return dtv_data_variable_add_f(record, id, values, type, count);
    // Values of one type lie back to back. If a variable has 2 values at offset 0 and the next
    // starts at offset 2, writing 3 would change the neighbour's first value.
    if (entry.type != type || entry.count != count) {
        em_log_printf("dtv_data_variable_set_f:type %ld!=%ld or count %ld!=%ld", long(entry.type),
                      long(type), long(entry.count), long(count));
        return 0;
    }
    // Checks the stored range against the store before the write, as reading does.
    DT_DATA_HEADER_TYPE_STRUCT** store = dtv_entry_store_get(record, entry);
    if (!store) return 0;
    dt_data_elements_set(store, values, entry.offset, count);
    return 1;
}

// The parameter is both the default and the buffer: it is overwritten only when the id names
// exactly one char. The other typed getters work the same way.
char dtv_data_variable_char_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id, char value)
{
    dtv_scalar_get(record, id, DTV_TYPE_CHAR, &value);
    return value;
}

int16_t dtv_data_variable_short_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      int16_t value)
{
    dtv_scalar_get(record, id, DTV_TYPE_SHORT, &value);
    return value;
}

// No conversion takes place: a variable stored as a short gives back the default here, not its
// widened value.
int32_t dtv_data_variable_long_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                     int32_t value)
{
    dtv_scalar_get(record, id, DTV_TYPE_LONG, &value);
    return value;
}

float dtv_data_variable_float_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                    float value)
{
    dtv_scalar_get(record, id, DTV_TYPE_FLOAT, &value);
    return value;
}

double dtv_data_variable_double_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                      double value)
{
    dtv_scalar_get(record, id, DTV_TYPE_DOUBLE, &value);
    return value;
}

// Stores a count of 1, the only count the matching getter accepts. This and the setters below
// return 0 when the id already exists with another type or count.
unsigned char dtv_data_variable_char_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                           char value)
{
    return dtv_data_variable_set_f(record, id, &value, DTV_TYPE_CHAR, 1);
}

unsigned char dtv_data_variable_short_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                            int16_t value)
{
    return dtv_data_variable_set_f(record, id, &value, DTV_TYPE_SHORT, 1);
}

unsigned char dtv_data_variable_long_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                           int32_t value)
{
    return dtv_data_variable_set_f(record, id, &value, DTV_TYPE_LONG, 1);
}

unsigned char dtv_data_variable_float_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                            float value)
{
    return dtv_data_variable_set_f(record, id, &value, DTV_TYPE_FLOAT, 1);
}

unsigned char dtv_data_variable_double_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** record, int32_t id,
                                             double value)
{
    return dtv_data_variable_set_f(record, id, &value, DTV_TYPE_DOUBLE, 1);
}
