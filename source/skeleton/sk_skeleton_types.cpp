// The field tables of the skeleton's stored kinds, handed to the type dictionary so that
// skeletons convert to and from the big-endian disk image and show field by field: the
// info, the joint array, the limits, the per-joint data arrays and the joint ranges.
#include <iterator>

#include "dtd_dictionary.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "sjr_joint_ranges.h"
#include "skj_joint_data.h"

namespace {

// Describes the stored skeleton records as data: each table lists a record's fields in order, and
// the registration at the end hands the tables to the type dictionary. An entry gives a count, the
// field's type, the type's name, the field's name and optionally an enum; the type is either a
// basic one or another table, so small tables are defined first and nested in larger ones. Entries
// carry no offsets, so order and counts alone fix where a field lies. This entry closes each field
// table, which has no length of its own.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Three floats, 12 bytes, nested below wherever a float vector is stored.
const dtd_field_entry_type COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    end_entry,
};

// The 16-bit counterpart of COORD3, 6 bytes. The two are not interchangeable: a swap of the wrong
// width would scramble the values.
const dtd_field_entry_type UN_COORD3_dtd_table[] = {
    {1, short_dtd_type, "short", "x", nullptr},
    {1, short_dtd_type, "short", "y", nullptr},
    {1, short_dtd_type, "short", "z", nullptr},
    end_entry,
};

// The compact quaternion, four shorts in 8 bytes, used for a joint's default orientation.
const dtd_field_entry_type UQ_QUATERNION_dtd_table[] = {
    {1, short_dtd_type, "short", "w", nullptr},
    {1, UN_COORD3_dtd_table, "UN_COORD3", "axis", nullptr},
    end_entry,
};

// Same shape as the compact quaternion but with floats, so 16 bytes; the zero orientation array
// uses this one.
const dtd_field_entry_type QUATERNION_dtd_table[] = {
    {1, float_dtd_type, "float", "w", nullptr},
    {1, COORD3_dtd_table, "COORD3", "axis", nullptr},
    end_entry,
};

// The order follows the axis codes as the skeleton code reads them: code % 3 picks x, y or z, and
// codes from 3 up point the negative way. Code 4 is therefore the fifth item, SK_JOINT_AXIS_NEG_Y.
// New or reordered items would break that match.
const DTD_ENUM_ITEM_TYPE axis_items[] = {
    {"SK_JOINT_AXIS_POS_X", nullptr}, {"SK_JOINT_AXIS_POS_Y", nullptr},
    {"SK_JOINT_AXIS_POS_Z", nullptr}, {"SK_JOINT_AXIS_NEG_X", nullptr},
    {"SK_JOINT_AXIS_NEG_Y", nullptr}, {"SK_JOINT_AXIS_NEG_Z", nullptr},
};
// The 6 is written by hand and must equal the number of items above.
const DTD_TABLE_TYPE axis_enum = {"sk_joint_axis_enum_type", 6, axis_items};

// One fixed record, not an array. The unused fields have to stay listed, because leaving one out
// would move each field after it: without the two unused times, for instance, editing would be
// read from the bytes that follow the name. A changed record needs the same change here, in the
// same place.
const dtd_field_entry_type SK_SKELETON_INFO_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {30, char_dtd_type, "char", "name", nullptr},
    {1, long_dtd_type, "long", "unused_time_created", nullptr},
    {1, long_dtd_type, "long", "unused_time_last_updated", nullptr},
    {1, boolean_dtd_type, "boolean", "editing", nullptr},
    {1, boolean_dtd_type, "boolean", "locked", nullptr},
    {1, float_dtd_type, "float", "reset_height", nullptr},
    {1, float_dtd_type, "float", "reset_width", nullptr},
    {1, float_dtd_type, "float", "reset_depth", nullptr},
    {1, float_dtd_type, "float", "max_height", nullptr},
    {1, float_dtd_type, "float", "max_width", nullptr},
    {1, float_dtd_type, "float", "max_depth", nullptr},
    {1, long_dtd_type, "long", "model_creator", nullptr},
    {1, float_dtd_type, "float", "units_per_meter", nullptr},
    {1, short_dtd_type, "short", "version", nullptr},
    {1, float_dtd_type, "float", "unitize_scale_factor", nullptr},
    {1, float_dtd_type, "float", "rotate_y", nullptr},
    {1, COORD3_dtd_table, "COORD3", "default_location", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "root_joint_id", nullptr},
    {1, short_dtd_type, "short", "unused_s", nullptr},
    {5, long_dtd_type, "long", "unused", nullptr},
    end_entry,
};

// One element of the joint array. The entries add up to 40 bytes: four ids (8), the compact
// orientation (8), object_id (2), the short offset (6), the float offset (12), mirror (2), axis
// and pad (1 each). The pad byte keeps the size even, so the shorts of the next joint do not start
// on an odd byte.
const dtd_field_entry_type SK_JOINT_dtd_table[] = {
    {1, short_dtd_type, "sk_joint_id_type", "id", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "parent_id", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "first_child_id", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "next_sibling_id", nullptr},
    {1, UQ_QUATERNION_dtd_table, "SK_ORIENTATION_TYPE", "default_orientation", nullptr},
    {1, short_dtd_type, "short", "object_id", nullptr},
    {1, UN_COORD3_dtd_table, "UN_COORD3", "offset_units", nullptr},
    {1, COORD3_dtd_table, "COORD3", "offset_float", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "mirror", nullptr},
    {1, char_dtd_type, "sk_joint_axis_type", "axis", &axis_enum},
    {1, char_dtd_type, "char", "pad", nullptr},
    end_entry,
};

// An array of one element type after the small header.
#define SK_ARRAY_TABLE(name, element, element_name, field)                                       \
    const dtd_field_entry_type name[] = {                                                         \
        {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header",       \
         nullptr},                                                                                \
        {DTD_COUNT_ELEMENT_ARRAY, element, element_name, field, nullptr},                         \
        end_entry,                                                                                \
    }

// The macro supplies the whole definition up to the closing brace. The number of joints is left
// open in the table, since it differs from skeleton to skeleton.
SK_ARRAY_TABLE(SK_JOINT_ARRAY_dtd_table, SK_JOINT_dtd_table, "SK_JOINT_TYPE", "joint_array");

// A pair of floats, 8 bytes, that serves angles and positions alike.
const dtd_field_entry_type SJK_ANGLE_RANGE_dtd_table[] = {
    {1, float_dtd_type, "float", "min", nullptr},
    {1, float_dtd_type, "float", "max", nullptr},
    end_entry,
};

// Two single bytes, then six ranges of two floats each, 48 bytes. The position ranges borrow the
// angle range's table under their own type name, as both are a min and a max; if either ever gains
// a field, they need separate tables.
const dtd_field_entry_type SJK_JOINT_LIMITS_dtd_table[] = {
    {1, char_dtd_type, "char", "lock_flags", nullptr},
    {1, boolean_dtd_type, "boolean", "pad", nullptr},
    {3, SJK_ANGLE_RANGE_dtd_table, "SJK_ANGLE_RANGE", "angle_ranges", nullptr},
    {3, SJK_ANGLE_RANGE_dtd_table, "SJK_POSITION_RANGE", "position_ranges", nullptr},
    end_entry,
};
SK_ARRAY_TABLE(SJK_JOINT_LIMITS_ARRAY_dtd_table, SJK_JOINT_LIMITS_dtd_table,
               "SJK_JOINT_LIMITS_TYPE", "limits");

// The 30 characters get a table of their own because an array entry's count is already taken by
// the open-ended marker and cannot also give the length of one element.
const dtd_field_entry_type joint_name_dtd_table[] = {
    {30, char_dtd_type, "char", "name", nullptr},
    end_entry,
};
// Registered twice below, for the joint names and for the internal names.
SK_ARRAY_TABLE(SKJ_JOINT_NAME_dtd_table, joint_name_dtd_table, "skj_joint_name_type", "names");

// Four 16-bit channels, the eight bytes a joint colour is stored as. The channels are unsigned but
// go through the short type; swapping two bytes is the same for both.
const dtd_field_entry_type GM_COLOR_dtd_table[] = {
    {1, short_dtd_type, "unsigned short", "red", nullptr},
    {1, short_dtd_type, "unsigned short", "green", nullptr},
    {1, short_dtd_type, "unsigned short", "blue", nullptr},
    {1, short_dtd_type, "unsigned short", "matte", nullptr},
    end_entry,
};
SK_ARRAY_TABLE(SKJ_COLOR_dtd_table, GM_COLOR_dtd_table, "GM_COLOR_TYPE", "colors");
// Serves both the deform base joints and the joint order, each one joint id per element.
SK_ARRAY_TABLE(SKJ_JOINT_ID_ARRAY_dtd_table, short_dtd_type, "sk_joint_id_type", "joints");
SK_ARRAY_TABLE(SKJ_FLOAT_ARRAY_dtd_table, float_dtd_type, "float", "values");
SK_ARRAY_TABLE(SKJ_LONG_ARRAY_dtd_table, long_dtd_type, "long", "values");
// Shared by the joint scale and the object scale, which both hold three floats per element.
SK_ARRAY_TABLE(SKJ_COORD3_ARRAY_dtd_table, COORD3_dtd_table, "COORD3", "values");
// The zero orientation holds a whole float quaternion per joint, so every one of its
// four floats is stored big-endian.
SK_ARRAY_TABLE(SKJ_QUATERNION_ARRAY_dtd_table, QUATERNION_dtd_table, "QUATERNION", "values");

// Two joint ids, 4 bytes per range.
const dtd_field_entry_type JTR_JOINT_RANGE_dtd_table[] = {
    {1, short_dtd_type, "sk_joint_id_type", "start_joint", nullptr},
    {1, short_dtd_type, "sk_joint_id_type", "end_joint", nullptr},
    end_entry,
};
SK_ARRAY_TABLE(SJR_SKELETON_JOINT_RANGES_dtd_table, JTR_JOINT_RANGE_dtd_table,
               "JTR_JOINT_RANGE_TYPE", "ranges");
// Laid out like the joint id array above, but kept apart so that its field shows as start_joints.
SK_ARRAY_TABLE(SJR_START_JOINT_TABLE_dtd_table, short_dtd_type, "sk_joint_id_type",
               "start_joints");

// A deformation list: the slab's bounds, then the point indexes.
const dtd_field_entry_type ODF_OBJECT_3D_DEFORM_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, UN_COORD3_dtd_table, "UN_COORD3", "offset_1", nullptr},
    {1, UN_COORD3_dtd_table, "UN_COORD3", "offset_2", nullptr},
    {1, COORD3_dtd_table, "COORD3", "float_offset_1", nullptr},
    {1, COORD3_dtd_table, "COORD3", "float_offset_2", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, long_dtd_type, "long", "index", nullptr},
    end_entry,
};

// Kind 0: what the null template makes, a full header and no fields of its own.
const dtd_field_entry_type SK_JOINT_GROUP_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    end_entry,
};

// Pairs each stored type's name with its table. The name strings are what the dictionary receives,
// so they have to be kept letter for letter. Several names may point to one table where the
// layouts agree, and a new kind needs a row here as well as a table.
const dtd_type_table_entry sk_type_tables[] = {
    {"SK_JOINT_GROUP_TYPE", SK_JOINT_GROUP_dtd_table},
    {"SK_SKELETON_INFO_TYPE", SK_SKELETON_INFO_dtd_table},
    {"SK_JOINT_ARRAY_TYPE", SK_JOINT_ARRAY_dtd_table},
    {"SJK_JOINT_LIMITS_ARRAY_TYPE", SJK_JOINT_LIMITS_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_JOINT_NAME_TYPE", SKJ_JOINT_NAME_dtd_table},
    {"SKJ_DATA_KIND_JOINT_INTERNAL_NAME_TYPE", SKJ_JOINT_NAME_dtd_table},
    {"SKJ_DATA_KIND_COLOR_TYPE", SKJ_COLOR_dtd_table},
    {"SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT_TYPE", SKJ_JOINT_ID_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_UNIFORM_SCALE_TYPE", SKJ_FLOAT_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_SCALE_TYPE", SKJ_COORD3_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_ZERO_ORIENATION_TYPE", SKJ_QUATERNION_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_JOINT_ORDER_TYPE", SKJ_JOINT_ID_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_OBJECT_SCALE_TYPE", SKJ_COORD3_ARRAY_dtd_table},
    {"SKJ_DATA_KIND_OBJECT_INDEX_TYPE", SKJ_LONG_ARRAY_dtd_table},
    {"SJR_SKELETON_JOINT_RANGES_TYPE", SJR_SKELETON_JOINT_RANGES_dtd_table},
    {"SJR_START_JOINT_TABLE_TYPE", SJR_START_JOINT_TABLE_dtd_table},
    {"ODF_OBJECT_3D_DEFORM_TYPE", ODF_OBJECT_3D_DEFORM_dtd_table},
};

} // namespace

void sk_skeleton_types_register()
{
    // The count comes from the array itself, 17 rows at present, so adding a row needs no change
    // here.
    dtd_type_tables_register(sk_type_tables, int32_t(std::size(sk_type_tables)));
    // A skeleton's part objects are written and read with it.
    pob_part_object_types_register();
    // Joint maps travel with the skeletons they connect.
    jtm_joint_maps_types_register();
    // Named joint selections are kept with their skeleton.
    jts_joint_selection_types_register();
}
