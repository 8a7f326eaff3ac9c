// The stage floor of a dance (record kind 17, child of the dance record): its size, its
// pattern (plain, grid lines or checkerboard) with the number of cells across and back,
// its two colours, whether it is shown, and a unit factor. Drawn in 2D in perspective
// under a view's rotation (sf_stage_floor_draw_2) and flat from above as a preview
// (sf_stage_floor_draw).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"

struct gm_2d_polygon_type;
struct JOT_JOINT_TEXTURE_TYPE_STRUCT;

#pragma pack(push, 2)
struct SF_STAGE_FLOOR_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    float stage_width;
    float stage_depth;
    int16_t visable;
    char pattern;  // 0 plain, 1 grid lines, 2 checkerboard
    uint8_t border;
    char old_units[10];
    int16_t patterns_across;
    int16_t patterns_back;
    GM_COLOR_TYPE stage_color;
    GM_COLOR_TYPE background_color;
    int16_t color_index;
    double units;
};
#pragma pack(pop)
static_assert(sizeof(SF_STAGE_FLOOR_TYPE) == 136);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, stage_width) == 84 + 0);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, visable) == 84 + 8);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, pattern) == 84 + 10);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, old_units) == 84 + 12);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, patterns_across) == 84 + 22);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, stage_color) == 84 + 26);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, background_color) == 84 + 34);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, color_index) == 84 + 42);
static_assert(offsetof(SF_STAGE_FLOOR_TYPE, units) == 84 + 44);

enum : char { SF_PATTERN_PLAIN = 0, SF_PATTERN_GRID = 1, SF_PATTERN_CHECKERBOARD = 2 };

// Registers the floor's field table with the record store.
void sf_stage_floor_types_register();
// Installs the dance model's hook that readies the floor of a new dance.
void sf_stage_floor_hooks_install();

// A new floor record, initialised; none (error pending) when it cannot be made.
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_create_f();
// The user's saved floor (a preferences record of kind 17 with the floor's id) when
// there is one, else the defaults.
void sf_stage_floor_initialize_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
void sf_stage_floor_visable_set(DT_DATA_HEADER_TYPE_STRUCT** floor, bool visable);
bool sf_stage_floor_visable_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// Sets a floor colour: which 0 or 1 the floor colour (joints 0 and 1 of the floor
// figure), 2 or 3 the background colour (joints 2 and 3); another value changes nothing.
// The record always takes the colour; false without a floor, or when the floor figure
// cannot be had or recoloured (error pending).
bool sf_stage_floor_change_color_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t which, GM_COLOR_TYPE* color);

// ---- the floor figure ----
// For 3D drawing the floor holds, as its first child, a figure (a dancer record with id
// 'STAH') whose memory-only skeleton 'SFSK' carries the floor's geometry in four joints,
// every joint after the first a child of the first. The figure is stored with the dance;
// its skeleton is rebuilt on first use after reading.

constexpr int32_t SF_FLOOR_FIGURE_ID = int32_t(fourcc("STAH"));
constexpr int32_t SF_FLOOR_SKELETON_ID = int32_t(fourcc("SFSK"));
enum : int16_t {
    SF_FLOOR_JOINT_PLANE = 0,       // the top quad and the border
    SF_FLOOR_JOINT_EVEN_CELLS = 1,  // cells with even i + j, and the border
    SF_FLOOR_JOINT_ODD_CELLS = 2,   // cells with odd i + j
    SF_FLOOR_JOINT_BACKGROUND = 3,  // the background sphere
    SF_FLOOR_JOINT_COUNT = 4,
};
// Depth of the border quads below the floor, and the background sphere's radius.
constexpr float SF_FLOOR_BORDER_DEPTH = 0.3f;
constexpr float SF_FLOOR_BACKGROUND_RADIUS = 100.0f;

// The floor figure the floor holds (its kind-3 child 'STAH'), never made here; null
// without one. Makes the floor a directory of child records first.
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_figure_find_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// The figure's own skeleton (null when it has none, as after reading).
DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_figure_skeleton_find_f(DT_DATA_HEADER_TYPE_STRUCT** figure);
// The floor figure's skeleton, the figure made when missing.
DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// The part object of a joint of the floor figure; null when there is none.
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_floor_get_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t joint);
DT_DATA_HEADER_TYPE_STRUCT** sf_stage_background_get_geometry_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// Attribute group 0 (the floor) or 3 (the background) of the figure's attribute array,
// made when missing.
DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_floor_group_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
DT_DATA_DIRECTORY_TYPE_STRUCT** sf_stage_background_group_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor);
// Gives joint 0 (the floor) or joint 3 (the background) the texture and raises the
// floor's stamp; false (nothing changed) on failure.
bool sf_stage_floor_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, JOT_JOINT_TEXTURE_TYPE_STRUCT** texture);
bool sf_stage_background_add_texture_f(DT_DATA_HEADER_TYPE_STRUCT** floor, JOT_JOINT_TEXTURE_TYPE_STRUCT** texture);

// ---- 2D drawing ----

// The view rotation of the perspective drawing (16384 = 1.0), kept between calls.
struct SF_VIEW_ROTATION_TYPE {
    int16_t cos_x, sin_x, cos_y, sin_y;
    int16_t sin_x_sin_y, sin_x_cos_y, cos_x_sin_y, cos_x_cos_y;
};
extern SF_VIEW_ROTATION_TYPE sf_view_rotation;
// Sets sf_view_rotation from the cosine and sine of the tilt (x) and turn (y).
void sf_view_rotation_set(int16_t cos_x, int16_t sin_x, int16_t cos_y, int16_t sin_y);

// Floor units of the perspective drawing: cell size and the outermost grid positions.
struct SF_FLOOR_GRID_TYPE {
    int32_t cell_width, cell_depth;
    int32_t origin_x, origin_z;  // -cell / 2 for an odd count, else 0
    int32_t first_i, last_i, first_j, last_j;
    int32_t x(int32_t i) const { return origin_x + i * cell_width; }
    int32_t z(int32_t j) const { return origin_z + j * cell_depth; }
};
// The grid with cells of cw by cd.
SF_FLOOR_GRID_TYPE sf_floor_grid_get(const SF_STAGE_FLOOR_TYPE* floor, int32_t cw, int32_t cd);

void sf_stage_floor_point_transform(int16_t x, int16_t z, gm_2d_point_type* out);
void sf_stage_floor_polygon_transform(int16_t x1, int16_t z1, int16_t x2, int16_t z2,
                                      gm_2d_polygon_type** polygon);
void sf_stage_floor_draw_2(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x, int16_t sin_x, int16_t cos_y,
                           int16_t sin_y, int16_t unused_1, int16_t unused_2, int16_t unused_3);
gm_2d_polygon_type** sf_stage_floor_screen_polygon_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x,
                                                         int16_t sin_x, int16_t cos_y, int16_t sin_y,
                                                         int32_t unused_1, int32_t unused_2, int32_t unused_3);
bool sf_stage_floor_screen_rect_get_f(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect, int16_t cos_x,
                                      int16_t sin_x, int16_t cos_y, int16_t sin_y);
void sf_stage_floor_screen_dimensions_get(DT_DATA_HEADER_TYPE_STRUCT** floor, int16_t cos_x, int16_t sin_x,
                                          int16_t cos_y, int16_t sin_y, int32_t unused, int32_t* width,
                                          int32_t* height);
// Flat from above, centred in the rectangle, in drawing units: the floor's larger side
// spans 4000 of them.
void sf_stage_floor_draw(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect);
// The same scaled so that the larger side spans the rectangle's smaller one: the whole
// floor with all its cells (the stage maker's preview).
void sf_stage_floor_draw_fitted(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_2d_rect_type* rect);
