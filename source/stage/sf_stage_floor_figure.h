// The floor figure of the stage floor built from part objects: its memory-only skeleton
// 'SFSK' with the floor's plane, its two sets of checkerboard cells and a background
// sphere, coloured from the floor record; and the floor's answers to the renderer's
// stage submitter.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "pob_part_object.h"

#include "gm_2d_types.h"

// The floor's background colour (16-bit red, green, blue and matte); false for no floor
// or no colour to write to.
bool sf_stage_floor_background_color_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_color_type* color);
// The floor's pattern (SF_PATTERN_...); 0 for no floor.
int8_t sf_stage_floor_pattern_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// Installs the floor's answers for the renderer's stage submitter (ssb_stage_floor_hooks).
void sf_stage_floor_figure_hooks_install();

// The floor figure, made when missing; when the floor holds one without a skeleton (as
// after reading a dance) the skeleton is rebuilt. Null for no floor or on failure (error
// pending); a figure whose skeleton could not be rebuilt stays in the floor.
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_get_or_create_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// The floor figure of the document's dance; null without a dance or floor, or on failure.
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_get_f(int32_t document);
// Rebuilds the figure's geometry from the floor's size and cell counts and raises the
// floor's stamp; false (figure unchanged) when the figure or its geometry cannot be had.
bool sf_stage_floor_create_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// Creates the four joints in an empty skeleton and completes it; true when complete.
bool sf_stage_floor_add_geometry_to_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               DT_DATA_HEADER_TYPE_STRUCT** floor);
// The part objects of joints 0 (top quad and border), 1 (cells with even i + j, and the
// border) and 2 (cells with odd i + j); null (nothing left behind) on failure.
O3_OBJECT_3D_TYPE_STRUCT** sf_create_plane_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
O3_OBJECT_3D_TYPE_STRUCT** sf_create_fg_floor_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
O3_OBJECT_3D_TYPE_STRUCT** sf_create_bg_floor_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
