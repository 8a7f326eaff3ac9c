// The field tables of the surface records. The attribute array and groups are plain
// directories and use the store's own directory table.
#include <iterator>

#include "dtd_dictionary.h"
#include "jat_joint_attributes.h"

namespace {

// Describes, field by field, the layout of five kinds of stored surface record. Each row gives a
// count, a type, the type's name and the field's name; the count is 1 for a single field, larger
// for a run of them, or a marker constant. The small coordinate and colour tables come first
// because the record tables point to them as field types. The registration function at the end
// hands the five record tables, each under its type name, to the type dictionary.
constexpr dtd_field_entry_type end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// Serves both as the type of single fields, such as a texture's scale, and as the element type of
// the texture coordinates, so a change here alters both records.
const dtd_field_entry_type jat_COORD2_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    end_entry,
};
const dtd_field_entry_type jat_COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    end_entry,
};
const dtd_field_entry_type jat_COLOUR4_dtd_table[] = {
    {1, float_dtd_type, "float", "r", nullptr},
    {1, float_dtd_type, "float", "g", nullptr},
    {1, float_dtd_type, "float", "b", nullptr},
    {1, float_dtd_type, "float", "a", nullptr},
    end_entry,
};

// The mapping type, mapping style and blend mode are described as single chars; only the type-name
// column carries their own names.
const dtd_field_entry_type JOT_JOINT_TEXTURE_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, jat_COORD2_dtd_table, "COORD2", "scale", nullptr},
    {1, jat_COORD2_dtd_table, "COORD2", "translation", nullptr},
    {1, float_dtd_type, "float", "rotation", nullptr},
    {1, boolean_dtd_type, "boolean", "mirror", nullptr},
    {1, boolean_dtd_type, "boolean", "flip", nullptr},
    {1, boolean_dtd_type, "boolean", "map_style_x", nullptr},
    {1, boolean_dtd_type, "boolean", "map_style_y", nullptr},
    {1, long_dtd_type, "long", "changed_stamp", nullptr},
    {1, char_dtd_type, "jot_joint_mapping_type", "mapping_type", nullptr},
    {1, char_dtd_type, "jot_joint_mapping_style", "mapping_style", nullptr},
    {1, jat_COORD2_dtd_table, "COORD2", "center", nullptr},
    {1, char_dtd_type, "char", "fixed", nullptr},
    {1, char_dtd_type, "jot_blend_mode", "blend_mode", nullptr},
    {4, char_dtd_type, "char", "unused", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data_hndl_array", nullptr},
    end_entry,
};

// After the header come two floats and a short, 10 bytes, and the 18 unused chars bring that to
// 28.
const dtd_field_entry_type JOM_JOINT_MATERIAL_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, float_dtd_type, "float", "shininess", nullptr},
    {1, float_dtd_type, "float", "transparency", nullptr},
    {1, short_dtd_type, "short", "surface_type", nullptr},
    {18, char_dtd_type, "char", "unused", nullptr},
    end_entry,
};

// This record starts with DT_DATA_HEADER_TYPE, while the other four start with the small header,
// so the first row can't be copied from a neighbour.
const dtd_field_entry_type JOM_JOINT_MATERIAL_COLOR_dtd_table[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "diffuse", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "ambient", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "specular", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "emission", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "unused_1", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "unused_2", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "unused_3", nullptr},
    {1, jat_COLOUR4_dtd_table, "COLOUR4", "unused_4", nullptr},
    end_entry,
};

// The table gives no number of normals: DTD_COUNT_ELEMENT_ARRAY marks them as a run of open
// length, which is why that row stands last before the end entry.
const dtd_field_entry_type JON_JOINT_NORMALS_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "num_coords", nullptr},
    {1, char_dtd_type, "jon_normals_binding_type", "binding_type", nullptr},
    {20, char_dtd_type, "char", "unused", nullptr},
    {1, char_dtd_type, "char", "alignment", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, jat_COORD3_dtd_table, "COORD3", "normals", nullptr},
    end_entry,
};

const dtd_field_entry_type JTC_JOINT_TEXTURE_COORDINATES_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {1, long_dtd_type, "long", "num_coords", nullptr},
    {20, char_dtd_type, "char", "unused", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, jat_COORD2_dtd_table, "COORD2", "coordinates", nullptr},
    end_entry,
};

// The coordinate and colour tables are not listed, as they are reached through the rows that point
// to them.
const dtd_type_table_entry jat_type_tables[] = {
    {"JOT_JOINT_TEXTURE_TYPE", JOT_JOINT_TEXTURE_dtd_table},
    {"JOM_JOINT_MATERIAL_TYPE", JOM_JOINT_MATERIAL_dtd_table},
    {"JOM_JOINT_MATERIAL_COLOR_TYPE", JOM_JOINT_MATERIAL_COLOR_dtd_table},
    {"JON_JOINT_NORMALS_TYPE", JON_JOINT_NORMALS_dtd_table},
    {"JTC_JOINT_TEXTURE_COORDINATES_TYPE", JTC_JOINT_TEXTURE_COORDINATES_dtd_table},
};

} // namespace

// The count is taken from the array, so a row added there is registered without a change here.
void jat_joint_attributes_types_register()
{
    dtd_type_tables_register(jat_type_tables, int32_t(std::size(jat_type_tables)));
}
