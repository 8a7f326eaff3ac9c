// The surface records reached through a dancer: its attribute array is its child of
// kind 'JATA'; skin-mesh materials are found through its skeleton.
#include "jat_dancer_attributes.h"

#include "dr_dancer.h"
#include "em_error_mgr.h"

namespace {

// Views a typed record handle as a plain data header handle. Nothing is converted or checked, so T
// has to be a record that begins with the data header; a null handle stays null.
template <typename T>
DT_DATA_HEADER_TYPE_STRUCT** rec(T** handle)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(handle);
}

// The common way from a dancer and a joint to the joint's group, used by the joint getters below.
// It only looks things up: a negative joint ends here with null, and a dancer without an array
// does not get one made.
jat_joint_attrib_group_array_hndl_type group_of(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    if (joint < 0) return nullptr;
    return jat_attrib_group_get_from_dancer_f(dancer, joint);
}

// The shared body of the four insert calls. The dancer's array is made when it is missing, then
// the record goes into the group of the joint.
bool replace(DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    // Tested before the array is asked for, so a call with a null record or a negative joint does
    // not leave a new array in the dancer.
    if (!record || !dancer || joint < 0) return false;
    return jat_attrib_record_replace_f(jat_attributes_array_get_or_create_f(dancer), joint, record);
}

} // namespace

jat_joint_attrib_array_hndl_type jat_attributes_array_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // A dancer is a directory like a skeleton: the array is appended to it the same way.
    return jat_skeleton_attributes_array_create_f(dancer);
}

jat_joint_attrib_array_hndl_type jat_attributes_array_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return jat_skeleton_attributes_array_get_f(dancer);
}

jat_joint_attrib_array_hndl_type jat_attributes_array_get_or_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return jat_skeleton_attributes_array_get_or_create_f(dancer);
}

// Chains the two lookups, dancer to array and array to group. The joint is passed on as it is;
// group_of above is the variant that turns negative joints away first.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                          int16_t joint)
{
    return jat_attrib_group_get_f(jat_attributes_array_get_f(dancer), joint);
}

// Skin-mesh materials are reached through the dancer's skeleton, so the dancer's own array plays
// no part here, unlike in the joint calls.
jat_joint_attrib_array_hndl_type jat_geometry_attributes_array_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                     int32_t geometry_index, int32_t layer_index)
{
    if (!dancer) return nullptr;
    return jat_geometry_attributes_array_get_from_skeleton_f(dr_dancer_skeleton_get_f(dancer), geometry_index,
                                                             layer_index);
}

// The material index takes the place of the joint number: a geometry layer's array holds one group
// per material, read with the same group lookup.
jat_joint_attrib_group_array_hndl_type jat_geometry_attrib_group_get_from_dancer_f(
    DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t material_index, int32_t geometry_index, int32_t layer_index)
{
    return jat_attrib_group_get_f(jat_geometry_attributes_array_get_f(dancer, geometry_index, layer_index),
                                  material_index);
}

jot_joint_texture_hndl jot_joint_texture_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return jot_joint_texture_get_f(group_of(dancer, joint));
}

jot_joint_texture_hndl jot_geometry_texture_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                              int32_t material_index, int32_t geometry_index,
                                                              int32_t layer_index)
{
    return jot_joint_texture_get_f(
        jat_geometry_attrib_group_get_from_dancer_f(dancer, material_index, geometry_index, layer_index));
}

// True when the record was placed. The type of the handle is dropped by rec, so the record itself
// has to tell the replace call what it is.
bool jot_texture_hndl_insert_f(jot_joint_texture_hndl texture, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return replace(rec(texture), dancer, joint);
}

// Takes one texture out of a joint's group. A texture that is not in the group is no failure: the
// deletion is skipped and the result depends on the error state alone.
bool jot_texture_hndl_delete_f(jot_joint_texture_hndl texture, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    if (!texture || !dancer || joint < 0) return false;
    // Both steps may create, so deleting from a joint that had no group can leave a new one
    // behind.
    jat_joint_attrib_group_array_hndl_type group =
        jat_attrib_group_get_or_create_f(jat_attributes_array_get_or_create_f(dancer), joint);
    if (!group) return false;
    // The index is looked up first, and a negative one means the group does not hold this handle,
    // so there is nothing to delete.
    if (dt_data_element_data_hndl_index_get_f(group, rec(texture)) >= 0)
        dt_data_element_data_hndl_delete(group, rec(texture));
    // Success is read from the error manager, because the result of the deletion call is not
    // looked at.
    return !em_error_occurred_f();
}

jom_joint_material_hndl jom_joint_material_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return jom_joint_material_get_f(group_of(dancer, joint));
}

jom_joint_material_hndl jom_geometry_material_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t material_index, int32_t geometry_index,
                                                                int32_t layer_index)
{
    return jom_joint_material_get_f(
        jat_geometry_attrib_group_get_from_dancer_f(dancer, material_index, geometry_index, layer_index));
}

bool jom_material_hndl_insert_f(jom_joint_material_hndl material, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return replace(rec(material), dancer, joint);
}

jon_joint_normals_hndl jon_joint_normals_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return jon_joint_normals_get_f(group_of(dancer, joint));
}

bool jon_normals_hndl_insert_f(jon_joint_normals_hndl normals, DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return replace(rec(normals), dancer, joint);
}

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                                   int16_t joint)
{
    return jtc_joint_texture_coordinates_get_f(group_of(dancer, joint));
}

bool jtc_texture_coordinates_hndl_insert_f(jtc_joint_texture_coordinates_hndl coordinates,
                                           DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint)
{
    return replace(rec(coordinates), dancer, joint);
}
