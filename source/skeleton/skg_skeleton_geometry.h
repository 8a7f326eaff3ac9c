// The skeleton geometry list: the skin meshes a skeleton carries besides its per-joint
// part objects, kept in an 'SKGD' directory of the skeleton that owns them, each mesh's
// id the joint it belongs to. Also here: the per-joint frames of a pose, the rigid
// skinning that carries each listed control point with one joint, the skinned face
// sets the renderer draws per frame, and the cut of skin meshes into per-joint part
// objects that finishes a skeleton built by a plug-in.
//
// Skinning runs once per mesh per drawn frame: transforms are built once per frame for
// all meshes, and each link group costs one matrix inversion and one product before its
// points are moved, each point read and written once.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"
#include "sjv_joints_values.h"

class ifs_indexed_face_set_class;

constexpr int32_t SKG_DATA_KIND_GEOMETRY_LIST = int32_t(fourcc("SKGD"));

// One joint's frame in the figure's coordinates for a pose, for row vectors.
struct skg_skeleton_joint_transform_type {
    float matrix[4][4];
    coord3 unused;  // not filled, not read
};

// ---- the list ----

DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Gives the mesh to the list with the joint as its id; true when no error is pending.
// A record that is not a skin mesh is refused; on failure the caller keeps the mesh.
unsigned char skg_skeleton_geometry_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
int32_t skg_skeleton_geometry_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_get_by_index_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                     int32_t n);

// ---- skinning ----

// A new array of one frame per joint for the pose (null: the rest orientations are not
// applied, every joint unturned), offsets in model units; null on failure. The caller
// frees it with mm_pointer_dispose. Joints the hierarchy does not reach keep a zero matrix.
skg_skeleton_joint_transform_type* skg_skeleton_geometry_joint_transforms_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, SJV_JOINTS_VALUES_TYPE_STRUCT** pose, float unused);
// Carries each control point listed in a link group of the mesh's first link set to
// destination = source x inverse(link matrix) x joint frame. Points in no group keep what
// the destination held; a point listed in several groups ends with the last group's
// result computed from its source position, also when source and destination are one
// array. A group naming a joint outside the skeleton, a control point outside the mesh or
// a link matrix without an inverse is left alone and reported. Returns 1.
int32_t skg_skeleton_geometry_deform__points_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3* source,
                                               coord3* destination,
                                               skg_skeleton_joint_transform_type* transforms, float unused);
// A new array of one skinned renderer face set per mesh (the mesh's layers are the
// attributes' 'GMLD' child whose id is the mesh's position), or null; free it with
// skg_indexed_face_set_array_dispose.
ifs_indexed_face_set_class** skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skg_skeleton_joint_transform_type* transforms,
    DT_DATA_DIRECTORY_TYPE_STRUCT** attributes, unsigned char texture_coordinates, unsigned char normals,
    float scale);
// Deletes every face set of the array (empty slots skipped) and frees the array.
void skg_indexed_face_set_array_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        ifs_indexed_face_set_class** sets);

// ---- part objects from skin meshes ----

// Cuts the mesh into part objects: per link group, the faces touching the group's control
// points, moved so that the joint's bind position is their origin, become the joint's part
// object; a mesh without groups becomes the part object of its own joint. False when
// nothing could be built.
unsigned char skg_seleton_geometry_part_objects_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
// The same for every mesh in order; false at the first pending error.
unsigned char skg_seleton_geometry_list_part_objects_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Sets marks[joint] to 1 for each joint the skin mesh at the index is bound to, as the cut
// above sees it (a link group with points and link info, or the own joint of a mesh
// without groups), for joints 0 to count - 1; other entries are left alone. Returns how
// many it marked.
int32_t skg_skeleton_geometry_cut_joints_mark_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t mesh_index,
                                                unsigned char* marks, int32_t count);
