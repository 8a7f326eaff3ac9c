// Building and reading skeletons for plug-ins: joints and their links, offsets and
// default orientations, limits and locks, per-joint data, colours and the surface data
// of each joint (texture, coordinates, normals, material), and completion.
//
// Ownership: a skeleton made here is the caller's until it is given to a figure or
// inserted into a skeleton list (skl_skeleton_list_add_f); skl_skeleton_dispose frees
// one that nobody took. A part object attached to a joint, and an image set as a
// joint's texture, belong to the skeleton from then on. Arrays given to the setters stay
// the caller's. Joint ids are 16-bit: a skeleton holds at most 32,767 joints.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"
#include "pix_pixmap.h"
#include "pob_part_object.h"
#include "qt_types.h"
#include "sk_skeleton.h"

typedef DT_DATA_DIRECTORY_TYPE_STRUCT** skl_skeleton_hndl;

// Why the traversal calls back.
enum skl_traverse_reason_type : int32_t {
    SKL_TRAVERSE_REASON_JOINT = 0,
    SKL_TRAVERSE_REASON_BRANCH_BEGIN = 1,
    SKL_TRAVERSE_REASON_BRANCH_END = 2,
};
// A non-zero answer stops the walk. `arguments` is what the caller gave the walk.
typedef unsigned char (*skl_traverse_function_type)(int32_t reason, skl_skeleton_hndl skeleton, int16_t joint,
                                                    void* arguments);

// A colour as four 16-bit values: red, green, blue, matte.
struct rgbms {
    uint16_t red, green, blue, matte;
};
static_assert(sizeof(rgbms) == 8);

// ---- creation and structure ----

// An empty skeleton (the name is not stored); null on failure.
skl_skeleton_hndl skl_skeleton_skel_create_f(char* name);
void skl_skeleton_dispose(skl_skeleton_hndl skeleton);
// A new joint's id, or -1 (with the error posted) on failure or when the skeleton
// already holds 32,767 joints.
int16_t skl_skeleton_joint_create_f(skl_skeleton_hndl skeleton, char* name);
// Links the joint at the front of the parent's children (none for -1). A parent that is
// the joint or lies below it is refused with an error.
void skl_skeleton_parent_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t parent);
void skl_skeleton_root_set(skl_skeleton_hndl skeleton, int16_t joint);
int16_t skl_skeleton_root_id_get_f(skl_skeleton_hndl skeleton);
int16_t skl_skeleton_joint_count_get_f(skl_skeleton_hndl skeleton);
int16_t skl_skeleton_joint_parent_get_e(skl_skeleton_hndl skeleton, int16_t joint);
int16_t skl_skeleton_joint_first_child_get_f(skl_skeleton_hndl skeleton, int16_t joint);
int16_t skl_skeleton_joint_next_sibling_get_f(skl_skeleton_hndl skeleton, int16_t joint);
// The internal name for the reference human skeleton, else the display name (30 bytes).
void skl_skeleton_joint_name_get(skl_skeleton_hndl skeleton, int16_t joint, char* out);
int16_t skl_skeleton_joint_id_get_f(skl_skeleton_hndl skeleton, char* internal_name);
void skl_skeleton_offset_set(skl_skeleton_hndl skeleton, int16_t joint, COORD3 offset);
void skl_skeleton_joint_offset_get(skl_skeleton_hndl skeleton, int16_t joint, COORD3* out);
void skl_skeleton_joint_orientation_set(skl_skeleton_hndl skeleton, int16_t joint, QUATERNION* q);
void skl_skeleton_joint_orientation_get(skl_skeleton_hndl skeleton, int16_t joint, QUATERNION* out);
// The default orientation from the matrix's rotation (rows as given) and the offset from
// its last row times the scale. 1 when both were stored.
int32_t skl_skeleton_joint_transforms_set(skl_skeleton_hndl skeleton, int16_t joint, float (*matrix)[4],
                                          COORD3 scale);
void skl_skeleton_joint_axis_reference_float_get(skl_skeleton_hndl skeleton, int16_t joint, COORD3* out);
// The skeleton takes the part object. 1 on success.
int32_t skl_skeleton_part_object_attach_f(skl_skeleton_hndl skeleton, int16_t joint,
                                          O3_OBJECT_3D_TYPE_STRUCT** object);
// Ends the edit, makes contours and outlines and drops the float geometry, stopping at
// the first step after which an error is pending. 1 when none is.
int32_t skl_skeleton_skel_completed_f(skl_skeleton_hndl skeleton, char* unused);
// The list takes the skeleton. 1 when no error is pending afterwards.
int32_t skl_skeleton_list_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list, skl_skeleton_hndl skeleton);
// Metres per fixed-point unit.
float skl_skeleton_scale_factor_get_f(skl_skeleton_hndl skeleton);
// Depth first from `start`; 1 when the walk was stopped (by the callback or for want of
// stack), else 0.
int32_t skl_skeleton_traverse_f(skl_skeleton_hndl skeleton, int16_t start, skl_traverse_function_type callback,
                                void* arguments);

// ---- limits and locks (axis 0 X, 1 Y, 2 Z; 3 to 5 the same) ----

void skl_skeleton_joint_limits_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis, float max, float min);
void skl_skeleton_joint_limits_get(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis, float* max, float* min);
void skl_skeleton_joint_angle_axis_lock_set(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis,
                                            uint8_t locked);
uint8_t skj_skeleton_joint_angle_axis_lock_get_f(skl_skeleton_hndl skeleton, int16_t joint, int16_t axis);

// ---- per-joint data and colours ----

void skl_skeleton_joint_data_set_e(skl_skeleton_hndl skeleton, int16_t joint, int32_t kind, void* data,
                                   int16_t size);
int32_t skl_skeleton_joint_data_get_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t kind, void* out,
                                      int16_t size);
void skl_skeleton_joint_color_set(skl_skeleton_hndl skeleton, int16_t joint, rgbms* color);
// The deform base joint, -1 when not set.
int16_t skl_skeleton_joint_mesh_joint_get_f(skl_skeleton_hndl skeleton, int16_t joint);

// ---- surfaces (1 on success, 0 when the record could not be had) ----

// The texture takes the image.
int32_t skl_skeleton_joint_texture_set_f(skl_skeleton_hndl skeleton, int16_t joint, pix_pixmap_hndl image);
// The joint's texture names the file; an image already loaded from the same file by
// another joint is shared. With `locate` the file must be found; with `load` it is read.
int32_t skl_skeleton_joint_texture_path_set_f(skl_skeleton_hndl skeleton, int16_t joint, FM_FILE_IDENTIFIER_TYPE* file,
                                              uint8_t locate, uint8_t load);
int32_t skl_skeleton_joint_texture_mapping_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t mapping);
int32_t skl_skeleton_joint_texture_wrap_set_f(skl_skeleton_hndl skeleton, int16_t joint, uint8_t wrap_s,
                                              uint8_t wrap_t);
int32_t skl_skeleton_joint_texture_transforms_set_f(skl_skeleton_hndl skeleton, int16_t joint, COORD2 scale,
                                                    COORD2 translation, float rotation, COORD2 center);
int32_t skl_skeleton_joint_texture_coordinates_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t count,
                                                     COORD2* coordinates);
int32_t skl_skeleton_joint_normals_set_f(skl_skeleton_hndl skeleton, int16_t joint, int32_t binding, int32_t count,
                                         COORD3* normals);
int32_t skl_skeleton_joint_transparency_set_f(skl_skeleton_hndl skeleton, int16_t joint, float transparency);
int32_t skl_skeleton_joint_shininess_set_f(skl_skeleton_hndl skeleton, int16_t joint, float shininess);
