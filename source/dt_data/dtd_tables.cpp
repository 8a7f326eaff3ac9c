// The type dictionary of the store's own types: field tables, leaf tables, enumerations
// and the declaration records through which a record's kind finds its fields. The
// kind records name every stored type; the modules that own the other types hand their
// field tables over in the same form.
#include "dtd_dictionary.h"

#include <cstring>

#include "tv_assert.h"

namespace {

// Taking the array by reference with size 5 admits only literals of four characters plus the
// terminating null. A code with fewer letters must therefore be padded, as in "JTS " and "SKQ ",
// and one of the wrong length does not compile.
constexpr int32_t dtd_code(const char (&code)[5])
{
    // Kinds are kept as signed 32-bit values in the records and in dtd_kind_record_type, so the
    // code is brought to that type here and the lookup can compare the two directly.
    return int32_t(fourcc(code));
}

// The field tables carry no length, so a walk over one ends at this entry's count of -1. The leaf
// tables have no such entry: a reader has to recognize a leaf by its null table and stop after
// that one entry.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

} // namespace

// ---- enumerations ----

namespace {
// With no value names given, an item's value is its position: DT_FIELD_KIND_NULL is 0 and
// DT_FIELD_KIND_HNDL is 5. An item added anywhere but at the end would shift the values of those
// after it.
const DTD_ENUM_ITEM_TYPE field_kind_items[] = {
    {"DT_FIELD_KIND_NULL", nullptr},
    {"DT_FIELD_KIND_GENERIC", nullptr},
    {"DT_FIELD_KIND_DATA_HNDL", nullptr},
    {"DT_FIELD_KIND_ORDERED", nullptr},
    {"DT_FIELD_KIND_FIELDS_IN_VARIABLE_PART", nullptr},
    {"DT_FIELD_KIND_HNDL", nullptr},
};
// The first four items borrow their values from the field kinds and so stand at positions 0 to 3.
// The last stands at position 4 while its value text is -100, so for that item the value name
// counts and not the position.
const DTD_ENUM_ITEM_TYPE element_kind_items[] = {
    {"DT_ELEMENT_KIND_NULL", "DT_FIELD_KIND_NULL"},
    {"DT_ELEMENT_KIND_GENERIC", "DT_FIELD_KIND_GENERIC"},
    {"DT_ELEMENT_KIND_DATA_HNDL", "DT_FIELD_KIND_DATA_HNDL"},
    {"DT_ELEMENT_KIND_ORDERED_UNDOABLE", "DT_FIELD_KIND_ORDERED"},
    {"DT_DATA_ELEMENT_KIND_REFERENCE", "-100"},
};
// Values follow position here too, from 0 for no field to 5 for DT_MEMORY_ONLY_FIELD_KIND_OBJ. The
// order has to stay as it is, since nothing else in the list gives the value.
const DTD_ENUM_ITEM_TYPE memory_only_field_kind_items[] = {
    {"DT_MEMORY_ONLY_FIELD_KIND_NULL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_LONG", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_HNDL", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_PTR", nullptr},
    {"DT_MEMORY_ONLY_FIELD_KIND_OBJ", nullptr},
};
// Position 0 stores the original data and position 1 stores references, so a header whose bytes
// are all zero reads as storing the original.
const DTD_ENUM_ITEM_TYPE ref_kind_items[] = {
    {"DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK", nullptr},
    {"DT_REF_KIND_STORE_REFERENCES_ON_DISK", nullptr},
};
} // namespace

// Expands to two initializers, the item count and the array, which fill item_count and items of a
// DTD_TABLE_TYPE in that order. For field_kind_items it gives 6 and the array. The argument must
// be a real array, because sizeof on a pointer would give a wrong count.
#define DTD_ITEMS(array) int16_t(sizeof(array) / sizeof(array[0])), array

// A const object at namespace scope is normally local to its file. The extern declaration in
// dtd_dictionary.h is what lets other files link to these four tables, so it has to be seen before
// the definitions.
const DTD_TABLE_TYPE dtd_enum_tabledt_data_field_kind_type = {
    "dt_data_field_kind_type", DTD_ITEMS(field_kind_items)};
// Its item count is 5, one more than the highest value that its positions can give, because the
// reference item is counted as well.
const DTD_TABLE_TYPE dtd_enum_tabledt_data_element_kind_type = {
    "dt_data_element_kind_type", DTD_ITEMS(element_kind_items)};
// Named by the memory_only_field_kind entry of the memory-only header, where the value takes a
// single byte.
const DTD_TABLE_TYPE dtd_enum_tabledt_memory_only_field_kind_type = {
    "dt_memory_only_field_kind_type", DTD_ITEMS(memory_only_field_kind_items)};
// Named by the store_references_on_disk entry of the memory-only header, again a single byte,
// although the list has just the two values 0 and 1.
const DTD_TABLE_TYPE dtd_enum_tabledt_ref_kind_type = {
    "dt_ref_kind_type", DTD_ITEMS(ref_kind_items)};

// ---- leaves: one entry whose count is the width in bytes ----

const dtd_field_entry_type char_dtd_type[] = {{1, nullptr, "char", "char", nullptr}};
// Kept apart from char although the width is the same, so that a field can be shown as a boolean.
// One byte has no byte order to convert.
const dtd_field_entry_type boolean_dtd_type[] = {{1, nullptr, "boolean", "boolean", nullptr}};
// The width of 2 tells a byte order conversion to swap the bytes in pairs, so a field given the
// wrong leaf would be swapped wrongly and would also displace the fields after it.
const dtd_field_entry_type short_dtd_type[] = {{2, nullptr, "short", "short", nullptr}};
// The width is that of the stored field, 4 bytes, and must not be replaced by sizeof(long), which
// is 8 on many 64-bit platforms.
const dtd_field_entry_type long_dtd_type[] = {{4, nullptr, "long", "long", nullptr}};
// Same width as a long, so both convert alike; the separate leaf keeps the type name for showing
// the value.
const dtd_field_entry_type float_dtd_type[] = {{4, nullptr, "float", "float", nullptr}};
// The shorter of the two double types, 8 bytes. The stored arrays of doubles further down use this
// one.
const dtd_field_entry_type en_short_double_type_dtd_type[] = {
    {8, nullptr, "en_short_double_type", "en_short_double_type", nullptr}};
// A stored value of 10 bytes, whatever sizeof(long double) is on the machine that reads it.
const dtd_field_entry_type en_long_double_type_dtd_type[] = {
    {10, nullptr, "en_long_double_type", "en_long_double_type", nullptr}};
// References: never converted.
const dtd_field_entry_type hndl_dtd_type[] = {{4, nullptr, "hndl", "hndl", nullptr}};
// The width still matters for a field that is not converted, since the fields behind it are found
// by adding up widths. It is 4 bytes in the stored layout even where the running program has
// 8-byte pointers.
const dtd_field_entry_type ptr_dtd_type[] = {{4, nullptr, "ptr", "ptr", nullptr}};

// ---- named scalars ----

const dtd_field_entry_type dt_stamp_type_dtd_type[] = {
    {1, long_dtd_type, "long", "dt_stamp_type", nullptr}, end_entry};
// A named scalar is a table with one field, not a leaf: a reader goes from here to long_dtd_type
// and finds the width of 4 there. The extra level keeps the scalar's own name for display.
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

// The fields common to both headers, written once so that the two tables cannot drift apart. The
// widths add up to 44 bytes: 12 for the memory-only header, 4 for size, 8 for the four shorts and
// 20 for the five longs from kind to element_count. The last entry has no comma, so the table
// using the macro supplies it. The entries must keep the order of the stored fields, because a
// field's offset is just the sum of the widths before it.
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

// Describes 44 bytes, which agrees with the asserted offset 44 of index in
// DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, the field right behind a small header.
const dtd_field_entry_type DT_DATA_SMALL_HEADER_TYPE_dtd_type[] = {
    DTD_SMALL_HEADER_FIELDS,
    end_entry,
};

// Four longs, 16 bytes. The full header holds this group twice, for the selection before and
// after.
const dtd_field_entry_type DT_SELECTION_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "selection_start", nullptr},
    {1, long_dtd_type, "long", "selection_end", nullptr},
    {1, long_dtd_type, "long", "real_selection_start", nullptr},
    {1, long_dtd_type, "long", "real_selection_end", nullptr},
    end_entry,
};

// The small header's 44 bytes come first, so code that needs just those fields can read either
// header the same way. Two stamps of 4 bytes and two selections of 16 follow, which makes 84
// bytes. A record type described with the wrong one of the two headers would have its own fields
// looked for 40 bytes off.
const dtd_field_entry_type DT_DATA_HEADER_TYPE_dtd_type[] = {
    DTD_SMALL_HEADER_FIELDS,
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "stamp", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "last_action_stamp", nullptr},
    {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE", "selection_before", nullptr},
    {1, DT_SELECTION_TYPE_dtd_type, "DT_SELECTION_TYPE", "selection_after", nullptr},
    end_entry,
};

// Four 4-byte values, 16 bytes in all. The two stamps reach their width through dt_stamp_type, the
// other two directly through the long leaf.
const dtd_field_entry_type DT_ELEMENT_HEADER_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "id", nullptr},
    {1, long_dtd_type, "long", "user_data", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "inserted_stamp", nullptr},
    {1, dt_stamp_type_dtd_type, "dt_stamp_type", "deleted_stamp", nullptr},
    end_entry,
};

// The full header followed by one 4-byte handle per child: with three children the table covers 84
// + 12 = 96 bytes. The handles are references, so converting a directory changes its header and
// leaves the slots alone. Many kinds in the declaration table share this one description.
const dtd_field_entry_type DT_DATA_DIRECTORY_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    end_entry,
};

// The fields add up to 5 bytes, and there is no entry for any padding behind the boolean. Only
// kind depends on byte order.
const dtd_field_entry_type DT_DATA_ACTIVE_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "kind", nullptr},
    {1, boolean_dtd_type, "boolean", "active", nullptr},
    end_entry,
};

// The element entry points at the table of a whole structure, so a reader goes through both fields
// of DT_DATA_ACTIVE_TYPE for one element before it moves to the next.
const dtd_field_entry_type DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DT_DATA_ACTIVE_TYPE_dtd_type, "DT_DATA_ACTIVE_TYPE", "data_active_array", nullptr},
    end_entry,
};

// Must follow DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT field by field: 44 bytes of header, 4 of
// index and 44 of original header give the 92 bytes asserted in dt_shared.h. Both headers are
// small ones, so a stub has no stamps or selections. The original header is described in full and
// is therefore converted along with the stub.
const dtd_field_entry_type DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "header", nullptr},
    {1, long_dtd_type, "long", "index", nullptr},
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "original_header", nullptr},
    end_entry,
};

// Four shorts, 8 bytes. They are converted one by one, so the group must not be treated as a
// single 8-byte number.
const dtd_field_entry_type VR_VERSION_TYPE_dtd_type[] = {
    {1, short_dtd_type, "short", "major", nullptr},
    {1, short_dtd_type, "short", "minor", nullptr},
    {1, short_dtd_type, "short", "revision", nullptr},
    {1, short_dtd_type, "short", "build", nullptr},
    end_entry,
};

// The version follows the small header at offset 44, and the message begins at 44 + 8 = 52. The
// message is an array of single characters, so its length comes from the record and its bytes keep
// their order.
const dtd_field_entry_type DTVR_DATA_VERSION_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, VR_VERSION_TYPE_dtd_type, "VR_VERSION_TYPE", "version", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, char_dtd_type, "char", "message", nullptr},
    end_entry,
};

// A Swivel 3D command string: characters only, so nothing in it changes with byte order.
const dtd_field_entry_type S3_SWIVEL_COMMAND_STR_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, char_dtd_type, "char", "command", nullptr},
    end_entry,
};

// Four longs, 16 bytes an entry, all of which depend on byte order.
const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type[] = {
    {1, long_dtd_type, "long", "id", nullptr},
    {1, long_dtd_type, "long", "type", nullptr},
    {1, long_dtd_type, "long", "offset", nullptr},
    {1, long_dtd_type, "long", "count", nullptr},
    end_entry,
};

// The same four fields as the large entry in one byte apiece, so an entry takes 4 bytes and needs
// no conversion. The price is that a field can hold just 256 different values.
const dtd_field_entry_type DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type[] = {
    {1, char_dtd_type, "char", "id", nullptr},
    {1, char_dtd_type, "char", "type", nullptr},
    {1, char_dtd_type, "char", "offset", nullptr},
    {1, char_dtd_type, "char", "count", nullptr},
    end_entry,
};

// For three entries this covers 44 + 3 * 16 = 92 bytes. The kind 'DTVL' leads here.
const dtd_field_entry_type DTV_DIRECTORY_LARGE_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE_dtd_type,
     "DTV_VARIABLE_DIRECTORY_ENTRY_LARGE_TYPE", "directory", nullptr},
    end_entry,
};

// Differs from the large directory in its element table alone: three entries take 44 + 3 * 4 = 56
// bytes. The kind, 'DTVs' here, is what tells the two forms apart, so a record stored under the
// other kind would have its entries read at the wrong width.
const dtd_field_entry_type DTV_DIRECTORY_SMALL_TYPE_dtd_type[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD_dtd_type,
     "DTV_VARIABLE_DIRECTORY_ENTRY_SMALL_TYPE_FOR_DTD", "directory", nullptr},
    end_entry,
};

// Defines the table of a record that is a small header followed by a plain array of one leaf type.
// The leaf decides the conversion and leaf_name is just the text shown for it; nothing checks that
// the two agree. The closing semicolon is left to the line that uses the macro.
#define DTD_DATA_STORE(name, leaf, leaf_name)                                                     \
    const dtd_field_entry_type name[] = {                                                          \
        {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header",        \
         nullptr},                                                                                 \
        {DTD_COUNT_ELEMENT_ARRAY, leaf, leaf_name, "elements", nullptr},                           \
        end_entry,                                                                                 \
    }

// Found through the kind 'DTV0'. Elements of one byte, so just the header changes with byte order.
DTD_DATA_STORE(DTV_DATA_STORE_CHAR_TYPE_dtd_type, char_dtd_type, "char");
// Found through 'DTV2'; the elements are converted 2 bytes at a time.
DTD_DATA_STORE(DTV_DATA_STORE_SHORT_TYPE_dtd_type, short_dtd_type, "short");
// Found through 'DTV3'; the elements are 4 bytes wide.
DTD_DATA_STORE(DTV_DATA_STORE_LONG_TYPE_dtd_type, long_dtd_type, "long");
// Found through 'DTV4'. The width equals that of the long store, so the difference between the two
// shows in the type name and not in the conversion.
DTD_DATA_STORE(DTV_DATA_STORE_FLOAT_TYPE_dtd_type, float_dtd_type, "float");
// Found through 'DTV5'. The elements are the 8-byte doubles; the 10-byte leaf here would put every
// element after the first at the wrong place.
DTD_DATA_STORE(DTV_DATA_STORE_DOUBLE_TYPE_dtd_type, en_short_double_type_dtd_type,
               "en_short_double_type");

// ---- movie export settings ----
// The compression choice and the movie options of a movie export, kept in a dance's
// export-options directory and in the preferences.

const dtd_field_entry_type qm_SCParams_dtd_type[] = {
    {1, long_dtd_type, "long", "flags", nullptr},
    {1, long_dtd_type, "long", "theCodecType", nullptr},
    {1, long_dtd_type, "long", "theCodec", nullptr},
    {1, long_dtd_type, "long", "spatialQuality", nullptr},
    {1, long_dtd_type, "long", "temporalQuality", nullptr},
    {1, short_dtd_type, "short", "depth", nullptr},
    {1, long_dtd_type, "long", "frameRate", nullptr},
    {1, long_dtd_type, "long", "keyFrameRate", nullptr},
    {1, long_dtd_type, "long", "reserved1", nullptr},
    {1, long_dtd_type, "long", "reserved2", nullptr},
    end_entry,
};

// The parameters take 38 bytes: five longs, one short and four longs. Because of the short,
// frameRate lies at offset 22 within them, with no padding before it. The whole record is 84 + 38
// + 4 = 126 bytes. The header does not declare this table, so it is local to this file and is
// reached through the 'QMCp' kind record.
const dtd_field_entry_type QM_COMPRESSION_PARAMS_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, qm_SCParams_dtd_type, "qm_SCParams", "params", nullptr},
    {1, long_dtd_type, "long", "old_calculated_frame_rate", nullptr},
    end_entry,
};

// The count of 30 on the last field means 30 repetitions of a char, since the entry has a table of
// its own; without a table it would mean one leaf 30 bytes wide. The unused bytes have to be
// described too, so that the record comes to 84 + 1 + 1 + 30 = 116 bytes. Like the compression
// parameters, it is local to this file and reached through its kind record, 'QMOP'.
const dtd_field_entry_type QM_QUICKTIME_MOVIE_OPTIONS_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, boolean_dtd_type, "boolean", "flatten", nullptr},
    {1, boolean_dtd_type, "boolean", "merge_sound_track", nullptr},
    {30, char_dtd_type, "char", "unused", nullptr},
    end_entry,
};

// ---- the declaration table ----
// Every kind record of the dictionary, in lookup order: the first record of a kind wins
// (kind 0 finds the joint group, and of the two kind-35 records the export options).
// The store's own types carry their tables here; the types that modules above the store
// own are named here and get their tables when the owning module hands them over.

const dtd_kind_record_type dtd_data_declaration_table[] = {
    {DT_DATA_KIND_DATA_ACTIVE, DT_DATA_ACTIVE_ARRAY_TYPE_dtd_type, "DT_DATA_ACTIVE_ARRAY_TYPE", "DT_DATA_KIND_DATA_ACTIVE"},
    {dtd_code("03PM"), nullptr, "O3_OBJECT_GEOM_INFO_TYPE", "'03PM'"},
    {dtd_code("O3CI"), nullptr, "O3_OBJECT_GEOM_INFO_TYPE", "'O3CI'"},
    {dtd_code("O3OI"), nullptr, "O3_OBJECT_GEOM_INFO_TYPE", "'O3OI'"},
    {dtd_code("03MP"), nullptr, "O3_OBJECT_POINTS_TYPE", "'03MP'"},
    {dtd_code("O3UP"), nullptr, "O3_OBJECT_UNIT_POINTS_TYPE", "'O3UP'"},
    {dtd_code("O3CP"), nullptr, "O3_OBJECT_UNIT_POINTS_TYPE", "'O3CP'"},
    {dtd_code("O3OP"), nullptr, "O3_OBJECT_UNIT_POINTS_TYPE", "'O3OP'"},
    {DT_DATA_KIND_OBJECT_3D_ARRAY, DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "DT_DATA_KIND_OBJECT_3D_ARRAY"},
    {DT_DATA_KIND_OBJECT_3D, nullptr, "O3_OBJECT_3D_TYPE", "DT_DATA_KIND_OBJECT_3D"},
    {dtd_code("O3NL"), nullptr, "O3_OBJECT_3D_TYPE", "'O3NL'"},
    {dtd_code("SKEL"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "DT_DATA_KIND_SKELETON"},
    {DT_DATA_KIND_NULL, nullptr, "SK_JOINT_GROUP_TYPE", "DT_DATA_KIND_NULL"},
    {DT_DATA_KIND_JOINT_ARRAY, nullptr, "SK_JOINT_ARRAY_TYPE", "DT_DATA_KIND_JOINT_ARRAY"},
    {DT_DATA_KIND_SKELETON_INFO, nullptr, "SK_SKELETON_INFO_TYPE", "DT_DATA_KIND_SKELETON_INFO"},
    {dtd_code("JTDT"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'JTDT'"},
    {dtd_code("SKJL"), nullptr, "SJK_JOINT_LIMITS_ARRAY_TYPE", "'SKJL'"},
    {dtd_code("NAME"), nullptr, "SKJ_DATA_KIND_JOINT_NAME_TYPE", "'NAME'"},
    {dtd_code("INAM"), nullptr, "SKJ_DATA_KIND_JOINT_INTERNAL_NAME_TYPE", "'INAM'"},
    {dtd_code("OBJI"), nullptr, "SKJ_DATA_KIND_OBJECT_INDEX_TYPE", "'OBJI'"},
    {dtd_code("OBJS"), nullptr, "SKJ_DATA_KIND_OBJECT_SCALE_TYPE", "'OBJS'"},
    {dtd_code("COLR"), nullptr, "SKJ_DATA_KIND_COLOR_TYPE", "'COLR'"},
    {dtd_code("SKDO"), nullptr, "SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT_TYPE", "'SKDO'"},
    {dtd_code("SKJU"), nullptr, "SKJ_DATA_KIND_UNIFORM_SCALE_TYPE", "'SKJU'"},
    {dtd_code("SKJS"), nullptr, "SKJ_DATA_KIND_SCALE_TYPE", "'SKJS'"},
    {dtd_code("SKJZ"), nullptr, "SKJ_DATA_KIND_ZERO_ORIENATION_TYPE", "'SKJZ'"},
    {dtd_code("SKJo"), nullptr, "SKJ_DATA_KIND_JOINT_ORDER_TYPE", "'SKJo'"},
    {dtd_code("JTS "), nullptr, "JTS_JOINTS_SELECTION_TYPE", "'JTS '"},
    {dtd_code("JMPT"), nullptr, "JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE", "'JMPT'"},
    {dtd_code("JTMT"), nullptr, "JTM_JOINT_MAP_TABLE_OLD_TYPE", "'JTMT'"},
    {dtd_code("JMP1"), nullptr, "JTM_JOINT_MAP_TABLE_TYPE", "'JMP1'"},
    {dtd_code("JTM "), nullptr, "JTM_JOINTS_MAPS_TYPE", "'JTM '"},
    {dtd_code("SKDM"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'SKDM'"},
    {DT_DATA_KIND_DANCE_SELECTION, nullptr, "DS_DANCE_SELECTION_TYPE", "DT_DATA_KIND_DANCE_SELECTION"},
    {dtd_code("KFDH"), nullptr, "KFD_KEY_FRAME_DATA_HEADER_TYPE", "'KFDH'"},
    {DT_DATA_KIND_OBJECT_RECTS, nullptr, "AN_OBJECT_RECTS_TYPE", "DT_DATA_KIND_OBJECT_RECTS"},
    {DT_DATA_KIND_JOINT_COLOR, nullptr, "BD_BODY_JOINT_COLOR_MAP_TYPE", "DT_DATA_KIND_JOINT_COLOR"},
    {41, nullptr, "BV_BODY_VIEW_ITEM_DATA_TYPE", "41"},
    {40, nullptr, "BV_BODY_VIEW_TYPE", "40"},
    {DT_DATA_KIND_PREFERENCES, nullptr, "PF_PREFERENCES_TYPE", "DT_DATA_KIND_PREFERENCES"},
    {DT_DATA_KIND_PREFERENCES_DIRECTORY, nullptr, "PF_PREFERENCES_DIRECTORY_TYPE", "DT_DATA_KIND_PREFERENCES_DIRECTORY"},
    {dtd_code("SJR "), nullptr, "SJR_SKELETON_JOINT_RANGES_TYPE", "'SJR '"},
    {dtd_code("SJRT"), nullptr, "SJR_START_JOINT_TABLE_TYPE", "'SJRT'"},
    {dtd_code("SSL "), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'SSL '"},
    {DT_DATA_KIND_DANCE_INFO, nullptr, "DN_DANCE_INFO_TYPE", "DT_DATA_KIND_DANCE_INFO"},
    {DT_DATA_KIND_DANCE, nullptr, "DN_DANCE_TYPE", "DT_DATA_KIND_DANCE"},
    {DT_DATA_KIND_DANCERS_ARRAY, nullptr, "DN_DANCERS_ARRAY_TYPE", "DT_DATA_KIND_DANCERS_ARRAY"},
    {DT_DATA_KIND_DANCER, nullptr, "DR_DANCER_TYPE", "DT_DATA_KIND_DANCER"},
    {DT_DATA_KIND_DANCER_NOTES, nullptr, "DR_DANCER_NOTES_TYPE", "DT_DATA_KIND_DANCER_NOTES"},
    {DT_DATA_KIND_DANCER_INFO, nullptr, "DR_DANCER_INFO_TYPE", "DT_DATA_KIND_DANCER_INFO"},
    {dtd_code("VOIC"), nullptr, "DR_DANCER_VOICE_DESCRIPTION_TYPE", "'VOIC'"},
    {dtd_code("DNTD"), nullptr, "DNT_DANCE_TIMER_DIRECTORY_TYPE", "'DNTD'"},
    {dtd_code("KYLf"), nullptr, "KY_KEY_LOCATIONS_TYPE", "'KYLf'"},
    {dtd_code("KYHf"), nullptr, "KY_KEY_HEIGHTS_TYPE", "'KYHf'"},
    {DT_DATA_KIND_KEY_TURNS, nullptr, "KY_KEY_TURNS_TYPE", "DT_DATA_KIND_KEY_TURNS"},
    {DT_DATA_KIND_KEY_SHORT_LOCATIONS, nullptr, "KY_KEY_SHORT_LOCATIONS_TYPE", "DT_DATA_KIND_KEY_SHORT_LOCATIONS"},
    {DT_DATA_KIND_KEY_SHORT_HEIGHTS, nullptr, "KY_KEY_SHORT_HEIGHTS_TYPE", "DT_DATA_KIND_KEY_SHORT_HEIGHTS"},
    {DT_DATA_KIND_WINDOW_SAVE, nullptr, "WS_WINDOW_SAVE_TYPE", "DT_DATA_KIND_WINDOW_SAVE"},
    {DT_DATA_KIND_WINDOW_SAVE_ARRAY, nullptr, "WS_WINDOW_SAVE_ARRAY_TYPE", "DT_DATA_KIND_WINDOW_SAVE_ARRAY"},
    {DT_DATA_KIND_WINDOW_SAVE_SCROLL, nullptr, "WS_WINDOW_SAVE_SCROLL_TYPE", "DT_DATA_KIND_WINDOW_SAVE_SCROLL"},
    {dtd_code("WSSV"), nullptr, "WS_WINDOW_SAVE_VIEW_TYPE", "'WSSV'"},
    {dtd_code("WSSS"), nullptr, "WS_WINDOW_SAVE_SCROLL_TYPE", "'WSSS'"},
    {DT_DATA_KIND_WINDOW_SAVE_VIEW, nullptr, "WS_WINDOW_SAVE_VIEW_3_0_TYPE", "DT_DATA_KIND_WINDOW_SAVE_VIEW"},
    {DT_DATA_KIND_DANCE_PRINT, nullptr, "DP_DANCE_PRINT_TYPE", "DT_DATA_KIND_DANCE_PRINT"},
    {DT_DATA_KIND_WINDOW_USER_RECT, nullptr, "VW_VIEW_WINDOW_USER_RECT_TYPE", "DT_DATA_KIND_WINDOW_USER_RECT"},
    {DT_DATA_KIND_EXPORT_FILE_OPTIONS, nullptr, "EFO_EXPORT_FILE_OPTIONS_TYPE", "DT_DATA_KIND_EXPORT_FILE_OPTIONS"},
    {DT_DATA_KIND_EXPORT_FILE_OPTIONS, nullptr, "EFO_EXPORT_FILE_DATA_DIRECTORY_TYPE", "DT_DATA_KIND_EXPORT_FILE_OPTIONS"},
    {DT_DATA_KIND_TIME_VIEW, nullptr, "TV_TIME_VIEW_TYPE", "DT_DATA_KIND_TIME_VIEW"},
    {DT_DATA_KIND_FILE_PATH, nullptr, "FP_FILE_PATH_TYPE", "DT_DATA_KIND_FILE_PATH"},
    {DT_DATA_KIND_STAGE_VIEW, nullptr, "SV_STAGE_VIEW_TYPE", "DT_DATA_KIND_STAGE_VIEW"},
    {DT_DATA_KIND_STAGE_FLOOR, nullptr, "SF_STAGE_FLOOR_TYPE", "DT_DATA_KIND_STAGE_FLOOR"},
    {dtd_code("S3DI"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'S3DI'"},
    {dtd_code("S3ST"), S3_SWIVEL_COMMAND_STR_TYPE_dtd_type, "S3_SWIVEL_COMMAND_STR_TYPE", "'S3ST'"},
    {DT_DATA_KIND_STANCE_PALETTE_INFO, nullptr, "SN_STANCE_PALETTE_INFO_TYPE", "DT_DATA_KIND_STANCE_PALETTE_INFO"},
    {DT_DATA_KIND_STANCE_NAME_ARRAY, nullptr, "SN_STANCE_NAME_ARRAY_TYPE", "DT_DATA_KIND_STANCE_NAME_ARRAY"},
    {DT_DATA_KIND_STANCE_KEY_FRAMES, nullptr, "SN_STANCE_KEY_FRAMES_TYPE", "DT_DATA_KIND_STANCE_KEY_FRAMES"},
    {DT_DATA_KIND_STANCE_PALETTE, nullptr, "SN_STANCE_PALLETE_TYPE", "DT_DATA_KIND_STANCE_PALETTE"},
    {dtd_code("PIXI"), nullptr, "PIX_PIXMAP_IMAGE_TYPE", "'PIXI'"},
    {dtd_code("PIXM"), nullptr, "PIX_PIXMAP_TYPE", "'PIXM'"},
    {dtd_code("JOTT"), nullptr, "JOT_JOINT_TEXTURE_TYPE", "'JOTT'"},
    {dtd_code("JOMM"), nullptr, "JOM_JOINT_MATERIAL_TYPE", "'JOMM'"},
    {dtd_code("JOMC"), nullptr, "JOM_JOINT_MATERIAL_COLOR_TYPE", "'JOMC'"},
    {dtd_code("JONS"), nullptr, "JON_JOINT_NORMALS_TYPE", "'JONS'"},
    {dtd_code("JOTC"), nullptr, "JTC_JOINT_TEXTURE_COORDINATES_TYPE", "'JOTC'"},
    {dtd_code("odfl"), nullptr, "ODF_OBJECT_3D_DEFORM_TYPE", "'odfl'"},
    {dtd_code("odfd"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'odfd'"},
    {dtd_code("odfD"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'odfD'"},
    {dtd_code("RSTS"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'RSTS'"},
    {dtd_code("RSTn"), nullptr, "RST_RENDER_SETTINGS_NAME_TYPE", "'RSTn'"},
    {dtd_code("RSTA"), nullptr, "RST_RENDER_ATTRIBUTES_TYPE", "'RSTA'"},
    {dtd_code("RSTP"), nullptr, "RST_RENDER_PROPS_TYPE", "'RSTP'"},
    {dtd_code("DTRD"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'DTRD'"},
    {dtd_code("DTRS"), DTR_DATA_REFERENCE_STORAGE_TYPE_dtd_type, "DTR_DATA_REFERENCE_STORAGE_TYPE", "'DTRS'"},
    {dtd_code("SKQ "), nullptr, "SKQ_SKELETON_QUICK_DRAW_TYPE", "'SKQ '"},
    {dtd_code("QMCp"), QM_COMPRESSION_PARAMS_dtd_type, "QM_COMPRESSION_PARAMS", "'QMCp'"},
    {dtd_code("SNap"), nullptr, "SNP_SNAP_INFO_ARRAY_TYPE", "'SNap'"},
    {dtd_code("DTVr"), DTVR_DATA_VERSION_TYPE_dtd_type, "DTVR_DATA_VERSION_TYPE", "'DTVr'"},
    {dtd_code("MCHI"), nullptr, "MCH_MOVIE_CHANNEL_INFO_TYPE", "'MCHI'"},
    {dtd_code("MCHA"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHA'"},
    // Each movie channel of a figure keeps its placements under 'MCHA' + its index.
    {dtd_code("MCHB"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHB'"},
    {dtd_code("MCHC"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHC'"},
    {dtd_code("MCHD"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHD'"},
    {dtd_code("MCHE"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHE'"},
    {dtd_code("MCHF"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHF'"},
    {dtd_code("MCHG"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHG'"},
    {dtd_code("MCHH"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHH'"},
    {dtd_code("MCHI"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHI'"},
    {dtd_code("MCHJ"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHJ'"},
    {dtd_code("MCHK"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHK'"},
    {dtd_code("MCHL"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHL'"},
    {dtd_code("MCHM"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHM'"},
    {dtd_code("MCHN"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHN'"},
    {dtd_code("MCHO"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHO'"},
    {dtd_code("MCHP"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHP'"},
    {dtd_code("MCHQ"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHQ'"},
    {dtd_code("MCHR"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHR'"},
    {dtd_code("MCHS"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHS'"},
    {dtd_code("MCHT"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHT'"},
    {dtd_code("MCHU"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHU'"},
    {dtd_code("MCHV"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHV'"},
    {dtd_code("MCHW"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHW'"},
    {dtd_code("MCHX"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHX'"},
    {dtd_code("MCHY"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHY'"},
    {dtd_code("MCHZ"), nullptr, "MCH_MOVIE_CHANNE_INFO_ARRAY_TYPE", "'MCHZ'"},
    {dtd_code("MIRi"), nullptr, "MIR_MIRROW_INFO_ARRAY_TYPE", "'MIRi'"},
    {dtd_code("MIRd"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'MIRd'"},
    {dtd_code("PSPd"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'PSPd'"},
    {dtd_code("PSPp"), nullptr, "PSP_PASTE_PARAM_TYPE", "'PSPp'"},
    {dtd_code("JATA"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'JATA'"},
    {dtd_code("JATG"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'JATG'"},
    {dtd_code("GEOC"), nullptr, "GMT_COORD3_ARRAY_TYPE", "'GEOC'"},
    {dtd_code("GEOI"), nullptr, "GMT_INDEX_ARRAY_TYPE", "'GEOI'"},
    {dtd_code("GEO#"), nullptr, "GMT_COUNT_ARRAY_TYPE", "'GEO#'"},
    {dtd_code("GEOF"), nullptr, "GMT_FLOAT_ARRAY_TYPE", "'GEOF'"},
    {dtd_code("GEOM"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'GEOM'"},
    {dtd_code("gegi"), nullptr, "GMT_GEOMETRY_JOINT_LINK_INFO_TYPE", "'gegi'"},
    {dtd_code("MAPI"), nullptr, "MAP_MAPPED_ARRAY_INFO_TYPE", "'MAPI'"},
    {dtd_code("MAPA"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'MAPA'"},
    {dtd_code("DTVL"), DTV_DIRECTORY_LARGE_TYPE_dtd_type, "DTV_DIRECTORY_LARGE_TYPE", "'DTVL'"},
    {dtd_code("DTVs"), DTV_DIRECTORY_SMALL_TYPE_dtd_type, "DTV_DIRECTORY_SMALL_TYPE", "'DTVs'"},
    // Kinds stored by later modules that the dictionary once lacked: directories, and
    // records whose owners hand their tables over.
    {dtd_code("MCHd"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'MCHd'"},
    {dtd_code("MCHN"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'MCHN'"},
    {dtd_code("CNVF"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'CNVF'"},
    {dtd_code("EFDI"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'EFDI'"},
    {dtd_code("SKGD"), DT_DATA_DIRECTORY_TYPE_dtd_type, "DT_DATA_DIRECTORY_TYPE", "'SKGD'"},
    {dtd_code("QMOP"), QM_QUICKTIME_MOVIE_OPTIONS_TYPE_dtd_type, "QM_QUICKTIME_MOVIE_OPTIONS_TYPE", "'QMOP'"},
    {dtd_code("SNPF"), nullptr, "SNP_SNAP_PREFERENCES_TYPE", "'SNPF'"},
    {dtd_code("SNPC"), nullptr, "SNP_SNAP_PREFERENCES_TYPE", "'SNPC'"},
    {dtd_code("DTV0"), DTV_DATA_STORE_CHAR_TYPE_dtd_type, "DTV_DATA_STORE_CHAR_TYPE", "'DTV0'"},
    {dtd_code("DTV2"), DTV_DATA_STORE_SHORT_TYPE_dtd_type, "DTV_DATA_STORE_SHORT_TYPE", "'DTV2'"},
    {dtd_code("DTV3"), DTV_DATA_STORE_LONG_TYPE_dtd_type, "DTV_DATA_STORE_LONG_TYPE", "'DTV3'"},
    {dtd_code("DTV4"), DTV_DATA_STORE_FLOAT_TYPE_dtd_type, "DTV_DATA_STORE_FLOAT_TYPE", "'DTV4'"},
    {dtd_code("DTV5"), DTV_DATA_STORE_DOUBLE_TYPE_dtd_type, "DTV_DATA_STORE_DOUBLE_TYPE", "'DTV5'"},
    {dtd_code("FBWS"), nullptr, "WS_WINDOW_SAVE_TYPE", "'FBWS'"},
    {0, nullptr, nullptr, nullptr},
};

namespace {

// The tables handed over by the modules that own the types, by type name.
constexpr int kMaxOwnedTypes = int(sizeof dtd_data_declaration_table / sizeof dtd_data_declaration_table[0]);
// Holds at most one entry per type name. The size is the number of kind records including the end
// record, and a name is accepted only if a kind record uses it, so there is room for all of them.
// The entries keep the pointers they were given, so the names and field tables must stay valid as
// long as they are registered. Nothing here locks, so registration must not run at the same time
// as lookups on another thread.
dtd_type_table_entry g_owned_tables[kMaxOwnedTypes];
// Entries below this count are valid; what lies at or above it is never read.
int g_owned_table_count = 0;

// Compares the text and not the pointers, because the owning modules pass string literals of their
// own.
bool dtd_type_named(const char* type_name)
{
    // The walk ends at the null type name and not at kind 0, since DT_DATA_KIND_NULL is the kind
    // of a real record in the middle of the table.
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record)
        if (std::strcmp(record->type_name, type_name) == 0) return true;
    // The end record was reached without a match, so the name is not part of the dictionary.
    return false;
}

// Where a kind has several records, the later ones are never returned from here, so the position
// of a new record matters if its kind is already in the table. The result may have a null table;
// dtd_kind_record_table_get_f resolves that.
const dtd_kind_record_type* dtd_kind_record_find(int32_t kind)
{
    // Stops at the null type name for the same reason as the search by name: testing for kind 0
    // would cut off the records behind the joint group.
    for (const dtd_kind_record_type* record = dtd_data_declaration_table; record->type_name; ++record)
        if (record->kind == kind) return record;
    // An unknown kind is an ordinary result, and both public lookups pass it on to their callers
    // as null.
    return nullptr;
}

} // namespace

// Tables are kept per type and not per kind, so one call serves all kinds that share the type:
// handing over O3_OBJECT_GEOM_INFO_TYPE gives '03PM', 'O3CI' and 'O3OI' their fields at once.
bool dtd_type_table_register(const char* type_name, const dtd_field_entry_type* table)
{
    // The null tests come first because the name search hands the pointer to strcmp. Refusing a
    // null table also means that a registered entry always has a table, so a null from the lookup
    // can only mean that none was handed over.
    if (!type_name || !table || !dtd_type_named(type_name)) return false;
    // An existing entry is looked for before one is added, which keeps the names unique. With a
    // second entry of the same name, the lookup would stop at the older one and the new table
    // would have no effect.
    for (int i = 0; i < g_owned_table_count; ++i) {
        if (std::strcmp(g_owned_tables[i].type_name, type_name) == 0) {
            // Later lookups get the new table, while a caller that already fetched the old pointer
            // goes on using the old one.
            g_owned_tables[i].table = table;
            return true;
        }
    }
    // The names in the array are distinct and all occur in the declaration table, whose end record
    // adds one to the size. The check keeps the write below inside the array should either of
    // these ever change.
    if (g_owned_table_count == kMaxOwnedTypes) return false;
    // Fills the first free slot and then raises the count, so the new entry becomes visible to the
    // lookup.
    g_owned_tables[g_owned_table_count++] = {type_name, table};
    return true;
}

// The list itself is read only during the call, but the names and tables it points to are kept. A
// count of zero does nothing, and handing the same list over twice leaves the same entries.
void dtd_type_tables_register(const dtd_type_table_entry* entries, int32_t count)
{
    // The registration is itself the asserted condition, so it takes place only where TV_ASSERT
    // evaluates its argument. Entries ahead of a failing one have already been registered.
    for (int32_t i = 0; i < count; ++i)
        TV_ASSERT(dtd_type_table_register(entries[i].type_name, entries[i].table),
                  "a field table is handed over for a type no kind record names");
}

// Must not be given the end record: its type name is null, and the comparison below needs a
// string. The answer can change from null to a table once the owning module registers, so a null
// should not be remembered from before that.
const dtd_field_entry_type* dtd_kind_record_table_get_f(const dtd_kind_record_type* record)
{
    // Lets dtb_kind_table_find pass on the result of its search without testing it first.
    if (!record) return nullptr;
    // The store's own table comes first, so a table handed over for a type such as
    // DT_DATA_DIRECTORY_TYPE is accepted by the registration but does not change how those records
    // are read.
    if (record->table) return record->table;
    // The type name is the link between the two lists. A record for 'FBWS' and one for
    // DT_DATA_KIND_WINDOW_SAVE both name WS_WINDOW_SAVE_TYPE and so find the same entry.
    for (int i = 0; i < g_owned_table_count; ++i)
        if (std::strcmp(g_owned_tables[i].type_name, record->type_name) == 0)
            return g_owned_tables[i].table;
    // The kind is known but its fields are not yet, which a caller can tell from an unknown kind
    // by looking up the kind record itself.
    return nullptr;
}

// The store's own tables are constants in the declaration table and stay available; types owned by
// other modules have to be registered again before their records can be described.
void dtd_test_reset()
{
    // Lowering the count is enough: the old pointers remain in the array but are not read, and the
    // next registration overwrites them from slot 0 on.
    g_owned_table_count = 0;
}

// Takes the bare kind, so it can be used before there is a record in memory.
const dtd_field_entry_type* dtb_kind_table_find(int32_t kind)
{
    // Both ways to fail come back as the same null: the search finds no kind record, or the record
    // found has neither a table of its own nor one handed over.
    return dtd_kind_record_table_get_f(dtd_kind_record_find(kind));
}

// Returns the kind record and not the field table, so the caller also gets the names for display.
// Its table member can be null for a type owned by another module.
const dtd_kind_record_type* dttr_data_declaration_kind_table_find_f(
    DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // Covers a null handle only; the pointer that the handle leads to must be valid, as it is
    // followed next.
    if (!record) return nullptr;
    // Reads the kind as it stands in memory, so it has to be in the machine's byte order by now; a
    // kind with its bytes still swapped would match no record or the wrong one.
    return dtd_kind_record_find((*record)->kind);
}
