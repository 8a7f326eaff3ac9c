// The surface records of a dancer: its attribute array, the groups of its joints and
// the records in them, and, for skin meshes, the attribute groups of the materials of
// its skeleton's geometry layers. A new dancer shares its skeleton's array; saving a
// figure copies the dancer's array over the skeleton's.
#pragma once

#include <cstdint>

#include "jat_joint_attributes.h"

// These calls take the dancer itself, which is a directory like a skeleton, so they share the
// skeleton's array code.
jat_joint_attrib_array_hndl_type jat_attributes_array_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
jat_joint_attrib_array_hndl_type jat_attributes_array_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// May change the dancer by adding an array; the plain get above is the one for callers that only
// read.
jat_joint_attrib_array_hndl_type jat_attributes_array_get_or_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
// Looks up only and creates nothing.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                          int16_t joint);
// Null for a null dancer. The array belongs to the skeleton's geometry layer, so a change made
// through it is a change to the skeleton's data and not to the dancer's own array.
jat_joint_attrib_array_hndl_type jat_geometry_attributes_array_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                     int32_t geometry_index, int32_t layer_index);
// The material index selects the group inside the layer's array, as a joint number does in the
// dancer's array.
jat_joint_attrib_group_array_hndl_type jat_geometry_attrib_group_get_from_dancer_f(
    DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t material_index, int32_t geometry_index, int32_t layer_index);

jot_joint_texture_hndl jot_joint_texture_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
jot_joint_texture_hndl jot_geometry_texture_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                              int32_t material_index, int32_t geometry_index,
                                                              int32_t layer_index);
// False for a null texture, a null dancer or a negative joint, and then nothing is created.
// Otherwise the dancer's array is made when missing. The other insert calls below keep the same
// rules.
bool jot_texture_hndl_insert_f(jot_joint_texture_hndl texture, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
// True also when the joint's group does not hold the texture. The group is made when missing, so
// even this call can add to the dancer.
bool jot_texture_hndl_delete_f(jot_joint_texture_hndl texture, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);

jom_joint_material_hndl jom_joint_material_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
jom_joint_material_hndl jom_geometry_material_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t material_index, int32_t geometry_index,
                                                                int32_t layer_index);
// Takes the handle of the whole material record, and follows the same path as the texture insert.
bool jom_material_hndl_insert_f(jom_joint_material_hndl material, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);

jon_joint_normals_hndl jon_joint_normals_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
bool jon_normals_hndl_insert_f(jon_joint_normals_hndl normals, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                                   int16_t joint);
bool jtc_texture_coordinates_hndl_insert_f(jtc_joint_texture_coordinates_hndl coordinates,
                                           DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint);
