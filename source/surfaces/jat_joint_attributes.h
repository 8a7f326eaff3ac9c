// Surface records: what a figure's joints look like beyond their geometry. An attribute
// array ('JATA', a directory) belongs to a dancer, to a skeleton or, for a skin mesh, is
// the data array of a layer's material directory; its element i is the attribute group
// ('JATG', a directory) of joint (or material) i, and groups are made on demand so the
// array never has holes. A group holds at most one record of each kind: the joint
// texture 'JOTT' (placement of its pixmap), the material 'JOMM', the material colours
// 'JOMC', explicit normals 'JONS' and explicit texture coordinates 'JOTC'. Putting a
// record of a kind into a group first deletes the group's record of that kind.
//
// The dancer-facing operations live in the dance library (jat_dancer_attributes.h); the
// ones here work on arrays, groups, records and skeletons.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "pix_pixmap.h"
#include "qt_types.h"

constexpr int32_t JAT_DATA_KIND_ATTRIB_ARRAY = int32_t(fourcc("JATA"));
constexpr int32_t JAT_DATA_KIND_ATTRIB_GROUP = int32_t(fourcc("JATG"));
constexpr int32_t JOT_DATA_KIND_JOINT_TEXTURE = int32_t(fourcc("JOTT"));
constexpr int32_t JOM_DATA_KIND_JOINT_MATERIAL = int32_t(fourcc("JOMM"));
constexpr int32_t JOM_DATA_KIND_JOINT_MATERIAL_COLOR = int32_t(fourcc("JOMC"));
constexpr int32_t JON_DATA_KIND_JOINT_NORMALS = int32_t(fourcc("JONS"));
constexpr int32_t JTC_DATA_KIND_JOINT_TEXTURE_COORDINATES = int32_t(fourcc("JOTC"));

typedef DT_DATA_DIRECTORY_TYPE_STRUCT** jat_joint_attrib_array_hndl_type;
typedef DT_DATA_DIRECTORY_TYPE_STRUCT** jat_joint_attrib_group_array_hndl_type;

// How texture coordinates are generated (jot_joint_mapping_type).
enum jot_joint_mapping_type : char {
    JOT_MAPPING_TYPE_NULL = -1,
    JOT_MAPPING_TYPE_CYLINDRICAL = 0,
    JOT_MAPPING_TYPE_SPHERICAL = 1,
    JOT_MAPPING_TYPE_FLAT_Y = 2,
    JOT_MAPPING_TYPE_FLAT_Z = 3,
    JOT_MAPPING_TYPE_CUSTOM = 4,   // the group's 'JOTC' coordinates
    JOT_MAPPING_TYPE_FLAT_X = 5,
    JOT_MAPPING_TYPE_BOX = 6,
    JOT_MAPPING_TYPE_FACE = 7,
    JOT_MAPPING_TYPE_ENVIRONMENT = 8,
};
enum jot_joint_mapping_style : char {
    JOT_MAPPING_STYLE_CLAMP = 0,
    JOT_MAPPING_STYLE_TILE = 1,
};
enum jot_blend_mode : char {
    JOT_BLEND_MODE_TRANSLUCENT = 0,
    JOT_BLEND_MODE_ADDITIVE = 1,
    JOT_BLEND_MODE_MODULATE = 2,
    JOT_BLEND_MODE_MODULATE2 = 3,
};
enum jon_normals_binding_type : char {
    JON_BINDING_TYPE_FACE = 0,
    JON_BINDING_TYPE_VERTEX = 1,
    JON_BINDING_TYPE_OBJECT = 2,
    JON_BINDING_TYPE_OTHER = 3,
};

#pragma pack(push, 2)
// 'JOTT': the placement of a joint's texture; its pixmap is its only child (index 0).
struct JOT_JOINT_TEXTURE_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    COORD2 scale;
    COORD2 translation;
    float rotation;            // radians
    uint8_t mirror;
    uint8_t flip;
    uint8_t map_style_x;       // tiling in x
    uint8_t map_style_y;       // tiling in y
    int32_t changed_stamp;     // bumped by every edit; the renderer re-reads when it moves
    char mapping_type;         // jot_joint_mapping_type
    char mapping_style;        // jot_joint_mapping_style
    COORD2 center;             // unaligned: read and write it by value
    char fixed;                // the drive-letter path fix has been applied
    char blend_mode;           // jot_blend_mode
    char unused[4];
};
// 'JOMM'
struct JOM_JOINT_MATERIAL_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    float shininess;           // 0 to 10
    float transparency;        // 0 to 1; 1 is opaque
    int16_t surface_type;
    char unused[18];
};
// 'JOMC': full header.
struct JOM_JOINT_MATERIAL_COLOR_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    colour4f diffuse;
    colour4f ambient;
    colour4f specular;
    colour4f emission;
    colour4f unused_1;
    colour4f unused_2;
    colour4f unused_3;
    colour4f unused_4;
};
// 'JONS': elements are COORD3 normals.
struct JON_JOINT_NORMALS_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int32_t num_coords;
    char binding_type;         // jon_normals_binding_type
    char unused[20];
    char alignment;
};
// 'JOTC': elements are COORD2 coordinates.
struct JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int32_t num_coords;
    char unused[20];
};
#pragma pack(pop)
static_assert(sizeof(JOT_JOINT_TEXTURE_TYPE_STRUCT) == 88);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, scale) == 44 + 0);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, translation) == 44 + 8);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, rotation) == 44 + 16);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, mirror) == 44 + 20);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, flip) == 44 + 21);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, map_style_x) == 44 + 22);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, map_style_y) == 44 + 23);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, changed_stamp) == 44 + 24);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, mapping_type) == 44 + 28);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, mapping_style) == 44 + 29);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, center) == 44 + 30);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, fixed) == 44 + 38);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, blend_mode) == 44 + 39);
static_assert(offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, unused) == 44 + 40);
static_assert(sizeof(JOM_JOINT_MATERIAL_TYPE_STRUCT) == 72);
static_assert(offsetof(JOM_JOINT_MATERIAL_TYPE_STRUCT, shininess) == 44 + 0);
static_assert(offsetof(JOM_JOINT_MATERIAL_TYPE_STRUCT, transparency) == 44 + 4);
static_assert(offsetof(JOM_JOINT_MATERIAL_TYPE_STRUCT, surface_type) == 44 + 8);
static_assert(offsetof(JOM_JOINT_MATERIAL_TYPE_STRUCT, unused) == 44 + 10);
static_assert(sizeof(JOM_JOINT_MATERIAL_COLOR_TYPE) == 212);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, diffuse) == 84 + 0);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, ambient) == 84 + 16);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, specular) == 84 + 32);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, emission) == 84 + 48);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, unused_1) == 84 + 64);
static_assert(offsetof(JOM_JOINT_MATERIAL_COLOR_TYPE, unused_4) == 84 + 112);
static_assert(sizeof(JON_JOINT_NORMALS_TYPE_STRUCT) == 70);
static_assert(offsetof(JON_JOINT_NORMALS_TYPE_STRUCT, num_coords) == 44 + 0);
static_assert(offsetof(JON_JOINT_NORMALS_TYPE_STRUCT, binding_type) == 44 + 4);
static_assert(offsetof(JON_JOINT_NORMALS_TYPE_STRUCT, unused) == 44 + 5);
static_assert(sizeof(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT) == 68);
static_assert(offsetof(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT, num_coords) == 44 + 0);
static_assert(offsetof(JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT, unused) == 44 + 4);

typedef JOT_JOINT_TEXTURE_TYPE_STRUCT** jot_joint_texture_hndl;
typedef JOM_JOINT_MATERIAL_TYPE_STRUCT** jom_joint_material_hndl;
typedef JOM_JOINT_MATERIAL_COLOR_TYPE** jom_joint_material_color_hndl;
typedef JON_JOINT_NORMALS_TYPE_STRUCT** jon_joint_normals_hndl;
typedef JTC_JOINT_TEXTURE_COORDINATES_TYPE_STRUCT** jtc_joint_texture_coordinates_hndl;

// ---- arrays and groups ----

jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
jat_joint_attrib_array_hndl_type jat_skeleton_attributes_array_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Deletes the skeleton's array with everything in it.
void jat_skeleton_attrib_array_delete_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
jat_joint_attrib_group_array_hndl_type jat_attrib_group_create_f();
bool jat_attrib_group_add_f(jat_joint_attrib_array_hndl_type array, jat_joint_attrib_group_array_hndl_type group,
                            int32_t index);
// Appends the texture to the group without replacing one already there.
bool jat_attrib_group_add_texture_f(jat_joint_attrib_group_array_hndl_type group, jot_joint_texture_hndl texture);
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_f(jat_joint_attrib_array_hndl_type array, int32_t index);
// The group at the index, appending empty groups up to it when the array is shorter.
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_or_create_f(jat_joint_attrib_array_hndl_type array,
                                                                        int32_t index);
jat_joint_attrib_group_array_hndl_type jat_attrib_group_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                            int16_t joint);
// The attribute array of a skin-mesh layer: the data array of the layer's material
// directory, or null.
jat_joint_attrib_array_hndl_type jat_geometry_attributes_array_get_from_skeleton_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t geometry_index, int32_t layer_index);

// ---- joint textures ----

jot_joint_texture_hndl jot_joint_texture_create_f();
void jot_joint_texture_initialize(jot_joint_texture_hndl texture);
void jot_joint_texture_set_elements(jot_joint_texture_hndl texture, COORD2 scale, COORD2 translation, float rotation,
                                    COORD2 center, uint8_t mirror, uint8_t flip, char mapping_type,
                                    char mapping_style);
// The group's texture, after the one-time drive-letter path fix.
jot_joint_texture_hndl jot_joint_texture_get_f(jat_joint_attrib_group_array_hndl_type group);
jot_joint_texture_hndl jot_joint_texture_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
pix_pixmap_hndl jot_joint_texture_pixmap_get_f(jat_joint_attrib_group_array_hndl_type group);
bool jot_joint_texture_set_pixmap(jot_joint_texture_hndl texture, pix_pixmap_hndl pixmap);
pix_pixmap_hndl jot_joint_texture_pixmap_hndl_get_or_create_f(jot_joint_texture_hndl texture);
jot_joint_texture_hndl jot_joint_texture_hndl_duplicate(jot_joint_texture_hndl texture);
// Equal when both are null, or both hold the same pixmap record and the same placement.
bool jot_textures_compare(jot_joint_texture_hndl a, jot_joint_texture_hndl b);
bool jot_skeleton_texture_hndl_insert_f(jot_joint_texture_hndl texture, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        int16_t joint);
bool jot_joint_texture_dispose_from_group_f(jat_joint_attrib_group_array_hndl_type group,
                                            jot_joint_texture_hndl texture);
bool jot_joint_texture_dispose_f(jot_joint_texture_hndl texture);
jot_joint_texture_hndl jot_skeleton_joint_texture_get_or_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                  int16_t joint);
// Sets how the joint's texture coordinates are generated (jot_joint_mapping_type) in
// its texture record of the skeleton, made when missing, and marks the texture
// changed; false for a joint outside the skeleton or when no record can be had.
bool jot_skeleton_joint_texture_mapping_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                              int32_t mapping);
// A new texture holding the pixmap, replacing the joint's texture in the array.
bool jot_texture_create_and_add_f(jat_joint_attrib_array_hndl_type array, pix_pixmap_hndl pixmap, int16_t joint);
// Replaces the group's texture (used by every texture insert).
bool jot_texture_hndl_insert_into_array_f(jot_joint_texture_hndl texture, jat_joint_attrib_array_hndl_type array,
                                          int16_t joint);

// ---- materials ----

jom_joint_material_hndl jom_joint_material_create_f();
void jom_joint_material_initialize(jom_joint_material_hndl material);
void jom_joint_material_hndl_lock(jom_joint_material_hndl material);
void jom_joint_material_hndl_unlock(jom_joint_material_hndl material);
jom_joint_material_hndl jom_joint_material_get_f(jat_joint_attrib_group_array_hndl_type group);
jom_joint_material_hndl jom_joint_material_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                               int16_t joint);
bool jom_skeleton_material_hndl_insert_f(jom_joint_material_hndl material, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         int16_t joint);
jom_joint_material_hndl jom_skeleton_material_hndl_get_or_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                   int16_t joint);
// Each colour may be null. False, nothing written, when the group has no colours.
bool jom_joint_material_colors_get_f(jat_joint_attrib_group_array_hndl_type group, colour4f* diffuse,
                                     colour4f* ambient, colour4f* specular, colour4f* emission);
// Makes the colours with their defaults when missing, then stores the given ones.
bool jom_joint_material_colors_set_f(jat_joint_attrib_group_array_hndl_type group, const colour4f* diffuse,
                                     const colour4f* ambient, const colour4f* specular, const colour4f* emission);
bool jom_joint_material_dispose_f(jom_joint_material_hndl material);

// ---- normals ----

jon_joint_normals_hndl jon_joint_normals_create_f();
void jon_joint_normals_initialize(jon_joint_normals_hndl normals);
void jon_joint_normals_dispose_f(jon_joint_normals_hndl normals);
jon_joint_normals_hndl jon_joint_normals_get_f(jat_joint_attrib_group_array_hndl_type group);
jon_joint_normals_hndl jon_joint_normals_get_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
bool jon_skeleton_normals_hndl_insert_f(jon_joint_normals_hndl normals, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        int16_t joint);
// The joint's normals record of the skeleton (made and inserted when missing) set to
// `count` normals and the binding; false for a joint outside the skeleton, a negative
// count, missing normals or a record-store failure.
bool jon_skeleton_joint_normals_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t binding,
                                      int32_t count, const COORD3* normals);

// ---- texture coordinates ----

jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_create_f();
void jtc_joint_texture_coordinates_initialize(jtc_joint_texture_coordinates_hndl coordinates);
void jtc_joint_texture_coordinates_dispose_f(jtc_joint_texture_coordinates_hndl coordinates);
jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_f(jat_joint_attrib_group_array_hndl_type group);
jtc_joint_texture_coordinates_hndl jtc_joint_texture_coordinates_get_from_skeleton_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
bool jtc_skeleton_texture_coordinates_hndl_insert_f(jtc_joint_texture_coordinates_hndl coordinates,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);

// ---- shared by the owners' insert operations ----

// Gets or makes the joint's group in the array, deletes its record of the record's kind
// and appends the record. True when no error is pending afterwards.
bool jat_attrib_record_replace_f(jat_joint_attrib_array_hndl_type array, int16_t joint,
                                 DT_DATA_HEADER_TYPE_STRUCT** record);

// Hands the field tables of the surface records to the type dictionary. Safe to call again.
void jat_joint_attributes_types_register();
