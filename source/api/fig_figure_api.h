// Reading and setting one figure (a dancer record) for plug-ins: its scale, name,
// colours, pin-to-floor setting and interpolation, the surface data of each joint and
// the geometric measures of its joints.
//
// Ownership: the skeleton and texture images the getters return belong to the figure.
// Coordinate and normal arrays the getters return are new blocks the caller frees with
// mm_pointer_dispose.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "pix_pixmap.h"
#include "qt_types.h"
#include "skl_skeleton_api.h"

typedef DT_DATA_HEADER_TYPE_STRUCT** fig_figure_hndl;

// The joint-angle interpolation mode stored with the figure.
enum fig_interpolation_type : int32_t {
    FIG_INTERPOLATION_LINEAR = 0,
    FIG_INTERPOLATION_NONE = 1,
    FIG_INTERPOLATION_SPLINE = 2,
    FIG_INTERPOLATION_LABAN_LINEAR = 3,
};

// ---- figure-wide ----

skl_skeleton_hndl fig_figure_get_skel(fig_figure_hndl figure);
float fig_figure_scale_get_f(fig_figure_hndl figure);
// Saves the dancer info for undo first.
void fig_figure_scale_set(fig_figure_hndl figure, float scale);
void fig_figure_name_get(fig_figure_hndl figure, char* out);
void fig_figure_name_set(fig_figure_hndl figure, char* name);
void fig_figure_color_get(fig_figure_hndl figure, rgbms* out);
void fig_figure_joint_color_get(fig_figure_hndl figure, int16_t joint, rgbms* out);
uint8_t fig_figure_pin_to_floor_get_f(fig_figure_hndl figure);
void fig_figure_pin_to_floor_set(fig_figure_hndl figure, uint8_t pinned);
void fig_figure_interpolation_set(fig_figure_hndl figure, fig_interpolation_type mode);
// The highest key frame over all key arrays, -1 without keys.
int32_t fig_figure_max_frames_get(fig_figure_hndl figure);
// Takes the pin-to-floor lift out of the altitude keys an importer wrote as heights;
// the number of frames visited.
int32_t fig_figure_altitude_fix(fig_figure_hndl figure);

// ---- joint surfaces ----

uint8_t fig_figure_joint_has_texture_f(fig_figure_hndl figure, int16_t joint);
pix_pixmap_hndl fig_figure_joint_texture_get_f(fig_figure_hndl figure, int16_t joint);
int32_t fig_figure_joint_texture_name_get_f(fig_figure_hndl figure, int16_t joint, char* out);
int32_t fig_figure_joint_texture_mapping_get_f(fig_figure_hndl figure, int16_t joint);
int32_t fig_figure_joint_texture_center_get_f(fig_figure_hndl figure, int16_t joint, COORD2* out);
int32_t fig_figure_joint_texture_transforms_get_f(fig_figure_hndl figure, int16_t joint, COORD2* scale,
                                                  COORD2* translation, float* rotation, uint8_t* wrap_s,
                                                  uint8_t* wrap_t);
// The matrix (row vectors) that places the texture's pixels by its transform: 1 and the
// matrix; 0 with the identity when the transform changes nothing; 0 and the matrix
// untouched without texture.
int32_t fig_figure_joint_texture_transform_matrix_get_f(fig_figure_hndl figure, int16_t joint, float (*matrix)[4]);
// The texture image as drawn: a new copy through the transform (or, with
// `power_of_two`, in power-of-two dimensions), else the image itself with a hold added.
// The caller releases the result with dt_data_dispose; null without image.
pix_pixmap_hndl fig_figure_joint_texture_transformed_duplicate_get_f(fig_figure_hndl figure, int16_t joint,
                                                                     uint8_t power_of_two);
int32_t fig_figure_joint_texture_coordinates_get_f(fig_figure_hndl figure, int16_t joint, int32_t* count,
                                                   COORD2** coordinates);
int32_t fig_figure_joint_normals_get_f(fig_figure_hndl figure, int16_t joint, int32_t* binding, int32_t* count,
                                       COORD3** normals);
int32_t fig_figure_joint_normals_binding_get_f(fig_figure_hndl figure, int16_t joint);
int32_t fig_figure_joint_transparency_get_f(fig_figure_hndl figure, int16_t joint, float* out);
int32_t fig_figure_joint_shininess_get_f(fig_figure_hndl figure, int16_t joint, float* out);

// ---- joint geometry (metres) ----

void fig_figure_joint_offset_get(fig_figure_hndl figure, int16_t joint, COORD3* out);
void fig_figure_joint_length_offset_get(fig_figure_hndl figure, int16_t joint, COORD3* out);
float fig_figure_joint_length_get(fig_figure_hndl figure, int16_t joint);
// 1.0 when the point moves rigidly with the joint, else 0.0.
float fig_figure_joint_point_weight_get_f(fig_figure_hndl figure, int16_t joint, COORD3* point);
