// The field tables of the joint maps' stored kinds, handed to the type dictionary so that
// maps convert to and from the big-endian disk image inside skeletons and skeleton-info
// files: the map record 'JTM ', its current and 3.9 tables and its oldest table.
#include "dtd_dictionary.h"
#include "jtm_joint_maps.h"

namespace {

// Describes the stored map structs field by field and registers the four record layouts under
// their type names. Small tables for vectors, quaternions and joint ranges are nested by pointer
// in the entry tables, which the record tables in turn repeat for as many elements as a record
// holds. Order, counts and types must follow the packed structs in the header exactly, since one
// wrong count shifts every field after it. Each table ends with the shared end entry.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

const dtd_field_entry_type jtm_COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    end_entry,
};

// Four floats, 16 bytes, with w first; this is the step from xform at offset 10 to offset at 26 in
// an entry.
const dtd_field_entry_type jtm_QUATERNION_dtd_table[] = {
    {1, float_dtd_type, "float", "w", nullptr},
    {1, jtm_COORD3_dtd_table, "COORD3", "axis", nullptr},
    end_entry,
};

const dtd_field_entry_type jtm_JTR_JOINT_RANGE_dtd_table[] = {
    {1, short_dtd_type, "sk_joint_id_type", "start_joint", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "end_joint", nullptr},
    end_entry,
};

// The fields after the small header add up to 4 + 1 + 1 + 1 + 7 = 14 bytes, so the unused ones
// must be listed too, or the child slots would be looked for too early.
const dtd_field_entry_type JTM_JOINTS_MAPS_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, hndl_dtd_type, "hndl", "dest_skeleton_hndl_unused", nullptr},
    {1, boolean_dtd_type, "boolean", "dont_always_show_editor", nullptr},
    {1, boolean_dtd_type, "boolean", "dont_auto_map_mirrors", nullptr},
    {1, boolean_dtd_type, "boolean", "xforms_are_valid", nullptr},
    {7, char_dtd_type, "char", "unused", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    end_entry,
};

// 4 + 4 + 1 + 1 + 16 + 16 = 42 bytes. Without the pad byte xform would be read from offset 9
// instead of 10.
const dtd_field_entry_type JTM_JOINT_MAP_dtd_table[] = {
    {1, jtm_JTR_JOINT_RANGE_dtd_table, "JTR_JOINT_RANGE_TYPE", "source", nullptr},
    {1, jtm_JTR_JOINT_RANGE_dtd_table, "JTR_JOINT_RANGE_TYPE", "dest", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror", nullptr},
    {1, char_dtd_type, "char", "pad", nullptr},
    {1, jtm_QUATERNION_dtd_table, "QUATERNION", "xform", nullptr},
    {1, jtm_QUATERNION_dtd_table, "QUATERNION", "offset", nullptr},
    end_entry,
};

// 4 + 4 + 1 + 1 + 12 + 3 + 1 = 26 bytes. Fields that are no longer used still count towards the
// distance from one entry to the next.
const dtd_field_entry_type JTM_JOINT_MAP_OLD_dtd_table[] = {
    {1, jtm_JTR_JOINT_RANGE_dtd_table, "JTR_JOINT_RANGE_TYPE", "source", nullptr},
    {1, jtm_JTR_JOINT_RANGE_dtd_table, "JTR_JOINT_RANGE_TYPE", "dest", nullptr},
    {1, char_dtd_type, "char", "map_kind", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror", nullptr},
    {3, float_dtd_type, "float", "angles", nullptr},
    {3, char_dtd_type, "char", "signs", nullptr},
    {1, char_dtd_type, "char", "guessed", nullptr},
    end_entry,
};

const dtd_field_entry_type JTM_JOINT_MAP_TABLE_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, JTM_JOINT_MAP_dtd_table, "JTM_JOINT_MAP_TYPE", "joint_map_table", nullptr},
    end_entry,
};

const dtd_field_entry_type JTM_JOINT_MAP_OLD_3_9_TABLE_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, JTM_JOINT_MAP_dtd_table, "JTM_JOINT_MAP_OLD_3_9_TYPE", "joint_map_table",
     nullptr},
    end_entry,
};

const dtd_field_entry_type JTM_JOINT_MAP_TABLE_OLD_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, JTM_JOINT_MAP_OLD_dtd_table, "JTM_JOINT_MAP_OLD_TYPE", "joint_map_table",
     nullptr},
    end_entry,
};

} // namespace

void jtm_joint_maps_types_register()
{
    // Only whole records are registered by name; the nested tables are reached through the
    // pointers in these four.
    dtd_type_table_register("JTM_JOINTS_MAPS_TYPE", JTM_JOINTS_MAPS_dtd_table);
    dtd_type_table_register("JTM_JOINT_MAP_TABLE_TYPE", JTM_JOINT_MAP_TABLE_dtd_table);
    dtd_type_table_register("JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE", JTM_JOINT_MAP_OLD_3_9_TABLE_dtd_table);
    dtd_type_table_register("JTM_JOINT_MAP_TABLE_OLD_TYPE", JTM_JOINT_MAP_TABLE_OLD_dtd_table);
}
