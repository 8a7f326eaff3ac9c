// The field tables of the part object and of its child arrays, handed to the type
// dictionary so that part objects convert byte order and show field by field. The
// dictionary names the part object under two kinds ('O3NL' and the older 54); both use
// the one table.
#include "dtd_dictionary.h"
#include "pob_part_object.h"

namespace {

// Describes the part object record and its child arrays as constant tables, one row per field with
// a repeat count, the field's type, the type's name and the field's name, each table closed by
// this end entry. The tables nest: a row may point to another table as its type, so the inner ones
// are defined first. The register function hands over the four outer tables by name, and the
// coordinate, mesh and element tables are reached through them.
constexpr dtd_field_entry_type pob_end_entry = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

const dtd_field_entry_type pob_COORD3_dtd_table[] = {
    {1, float_dtd_type, "float", "x", nullptr},
    {1, float_dtd_type, "float", "y", nullptr},
    {1, float_dtd_type, "float", "z", nullptr},
    pob_end_entry,
};

const dtd_field_entry_type pob_UN_COORD3_dtd_table[] = {
    {1, short_dtd_type, "short", "x", nullptr},
    {1, short_dtd_type, "short", "y", nullptr},
    {1, short_dtd_type, "short", "z", nullptr},
    pob_end_entry,
};

const dtd_field_entry_type POLY_MESH_GEOM_INFO_dtd_table[] = {
    {1, long_dtd_type, "long", "nu", nullptr},
    {1, long_dtd_type, "long", "nv", nullptr},
    {1, boolean_dtd_type, "boolean", "uclosed", nullptr},
    {1, boolean_dtd_type, "boolean", "vclosed", nullptr},
    pob_end_entry,
};

// The rows follow the field order of the record and carry no offsets, so a field added or moved
// there has to be matched here. The pad row accounts for the byte after kind, which puts
// point_index at offset 2.
const dtd_field_entry_type O3_OBJECT_GEOM_dtd_table[] = {
    {1, char_dtd_type, "O3_OBJECT_GEOM_KIND_TYPE", "kind", nullptr},
    {1, char_dtd_type, "char", "pad", nullptr},
    {1, long_dtd_type, "long", "point_index", nullptr},
    {1, long_dtd_type, "long", "point_count", nullptr},
    {1, POLY_MESH_GEOM_INFO_dtd_table, "POLY_MESH_GEOM_INFO_TYPE", "mesh_info", nullptr},
    pob_end_entry,
};

// Both bounds have a count of 2, once in float and once in fixed-point form. The data after them
// is an array of handles, so the children are described by their own tables.
const dtd_field_entry_type O3_OBJECT_3D_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {2, pob_COORD3_dtd_table, "COORD3", "bounds", nullptr},
    {2, pob_UN_COORD3_dtd_table, "UN_COORD3", "unit_bounds", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, hndl_dtd_type, "hndl", "data", nullptr},
    pob_end_entry,
};

const dtd_field_entry_type O3_OBJECT_GEOM_INFO_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, O3_OBJECT_GEOM_dtd_table, "O3_OBJECT_GEOM_TYPE", "data", nullptr},
    pob_end_entry,
};

const dtd_field_entry_type O3_OBJECT_POINTS_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, pob_COORD3_dtd_table, "COORD3", "data", nullptr},
    pob_end_entry,
};

const dtd_field_entry_type O3_OBJECT_UNIT_POINTS_dtd_table[] = {
    {1, DT_DATA_SMALL_HEADER_TYPE_dtd_type, "DT_DATA_SMALL_HEADER_TYPE", "data_header", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, pob_UN_COORD3_dtd_table, "UN_COORD3", "data", nullptr},
    pob_end_entry,
};

} // namespace

// The tables have static storage, so pointers to them remain valid after this returns.
void pob_part_object_types_register()
{
    dtd_type_table_register("O3_OBJECT_3D_TYPE", O3_OBJECT_3D_dtd_table);
    dtd_type_table_register("O3_OBJECT_GEOM_INFO_TYPE", O3_OBJECT_GEOM_INFO_dtd_table);
    dtd_type_table_register("O3_OBJECT_POINTS_TYPE", O3_OBJECT_POINTS_dtd_table);
    dtd_type_table_register("O3_OBJECT_UNIT_POINTS_TYPE", O3_OBJECT_UNIT_POINTS_dtd_table);
}
