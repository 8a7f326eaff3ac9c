// The host's records as plug-ins read and write them: the value records that cross by
// address (quaternions, colours, face sets, file identifiers) and the fields of the
// stored records a plug-in fills in after their 44-byte small header (link info,
// material). Every plug-in takes these layouts from here, and the host checks its own
// records against them where it builds its table of host functions, so that a change
// on either side fails the build instead of a plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvh_host_api.h"

// A stored record's fields start after its small header.
constexpr size_t TVH_RECORD_HEADER_SIZE = 44;

// The fields of a locked record (a pointer word from the host) as a T.
template <typename T>
T* tvh_record_fields(intptr_t locked)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(locked) + TVH_RECORD_HEADER_SIZE);
}

// A rotation: w, then the axis part.
struct tvh_quaternion {
    float w, x, y, z;
};
static_assert(sizeof(tvh_quaternion) == 16);

// A colour of four floats (material colours).
struct tvh_colour4f {
    float r, g, b, a;
};
static_assert(sizeof(tvh_colour4f) == 16);

// A colour of four 16-bit values: red, green, blue, matte.
struct tvh_rgbms {
    uint16_t red, green, blue, matte;
};
static_assert(sizeof(tvh_rgbms) == 8);

// A point in the 16-bit fixed-point units of a skeleton.
struct tvh_un_coord3 {
    int16_t x, y, z;
};
static_assert(sizeof(tvh_un_coord3) == 6);

// One face of a face set: its corners as indexes into the set's points.
struct tvh_face {
    int32_t num_indices;
    int32_t* indices;
};

// A part object's faces over shared points, as the part-object readers and adders take
// them (pob_indexed_face_set_type).
struct tvh_part_face_set {
    int32_t num_faces;
    tvh_face* faces;
    int32_t num_points;
    tvh_coord3* points;
};

// A joint's mesh handed to export plug-ins (ifs_indexed_face_set_struct); `set` is the
// host's mesh, released with ifs_deallocate_struct.
struct tvh_mesh_face_set {
    void* set;
    int32_t num_vertices;
    tvh_coord3* vertices;
    int32_t num_uv_coords;
    float (*uv_coords)[2];
    int32_t num_normals;
    tvh_coord3* normals;
    int32_t num_faces;
    tvh_face* faces;
};

#pragma pack(push, 2)

// A file as the host names it.
struct tvh_file_identifier {
    char file_name[256];
    int16_t volume_ref_num;
    int32_t directory_id;
    int16_t file_kind;
};

// A joint map's entry: a range of source joints onto a range of destination joints.
struct tvh_joint_range {
    int16_t start_joint;
    int16_t end_joint;
};
struct tvh_joint_map_entry {
    tvh_joint_range source;
    tvh_joint_range dest;
    uint8_t mirror;
    uint8_t pad;
    tvh_quaternion xform;
    tvh_quaternion offset;
};

// The fields of a joint link group's bind transforms ('gefl' and its kin). Matrices are
// 16 floats, row by row, for row vectors.
struct tvh_link_info_fields {
    int32_t mode;
    char name[256];
    float transform_matrix[4][4];
    tvh_coord3 transform_translation;
    tvh_coord3 transform_rotation;
    tvh_coord3 transform_scaling;
    float transform_link_matrix[4][4];
    tvh_coord3 transform_link_translation;
    tvh_coord3 transform_link_rotation;
    tvh_coord3 transform_link_scaling;
    char associate_model_name[256];
    float associate_model_matrix[4][4];
    tvh_coord3 associate_model_translation;
    tvh_coord3 associate_model_rotation;
    tvh_coord3 associate_model_scaling;
};

// The fields of a joint material record ('JOMM').
struct tvh_material_fields {
    float shininess;
    float transparency;
    int16_t surface_type;
    char unused[18];
};

#pragma pack(pop)

static_assert(sizeof(tvh_file_identifier) == 264);
static_assert(offsetof(tvh_file_identifier, directory_id) == 258);
static_assert(sizeof(tvh_joint_map_entry) == 42);
static_assert(offsetof(tvh_joint_map_entry, dest) == 4 && offsetof(tvh_joint_map_entry, xform) == 10);
static_assert(offsetof(tvh_joint_map_entry, offset) == 26);
static_assert(sizeof(tvh_link_info_fields) == 816);
static_assert(offsetof(tvh_link_info_fields, transform_link_matrix) == 360);
static_assert(offsetof(tvh_link_info_fields, associate_model_name) == 460);
static_assert(offsetof(tvh_link_info_fields, associate_model_scaling) == 804);
static_assert(sizeof(tvh_material_fields) == 28);
static_assert(offsetof(tvh_material_fields, surface_type) == 8);
