// Figures drawn flat with the 2D graphics layer: a posed skeleton walked joint by joint
// in one of six styles (polygons, boxes, contours, sticks, outline, pivots), hit tests
// against a screen point, the projected points of chosen joints, the figure's lowest
// point for pinning it to the floor, and the viewing distance at which a figure shows a
// given number of pixels high. Whole figures go through the quick-draw cache first.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"
#include "jts_joint_selection.h"
#include "qt_types.h"
#include "sjv_joints_values.h"

typedef int16_t skd_drawing_style_type;
enum : int16_t {
    SKD_STYLE_POLYGONS = 1,
    SKD_STYLE_BOXES = 2,
    SKD_STYLE_CONTOURS = 4,
    SKD_STYLE_STICKS = 8,
    SKD_STYLE_OUTLINE = 16,
    SKD_STYLE_PIVOTS = 32,
    SKD_OPTION_PIN_TO_FLOOR = 0x100,
    SKD_OPTION_BODY_OUTLINE = 0x200,
};
// Walk modes (bits).
enum : int16_t {
    SKD_MODE_DRAW = 1,
    SKD_MODE_HIT_TEST = 2,
    SKD_MODE_COMPUTE = 4,
    SKD_MODE_POINTS_2D = 8,
};

// The block one walk works on.
struct SKD_PARAMS_TYPE_STRUCT {
    int16_t mode;
    float height;
    int16_t style;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted;
    gm_2d_point_type hit_point;
    gm_2d_rect_type bounds;  // top -32000: empty
    int16_t color_mode;
    int16_t line_size;
    DT_DATA_HEADER_TYPE_STRUCT** color_table;
    int16_t floor_y;
    char** points_2d_hndl;
    gm_2d_point_type* points_2d;
    int32_t points_2d_count;
};

// How a dance or one dancer is drawn or picked at one frame in a 2D view.
struct SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT {
    uint8_t hilite;
    gm_2d_point_type hit_point;
    uint8_t names;
    uint8_t path;
    uint8_t key_step;
    int16_t style;
    float height;
    uint8_t own_attributes;
    int16_t color_scheme;
    int16_t transfer_mode;
    int16_t line_width_x;
    int16_t line_width_y;
    DT_DATA_HEADER_TYPE_STRUCT** joint_color_table;
    gm_2d_rect_type bounds;
    int16_t mode;  // 1 draw, 2 pick
};

// The part-object drawing of one joint in a style (box, stick, geometry, contours,
// outline): draws or hit-tests the object from its already transformed points as the
// walk's mode says and extends the walk's bounds; true for a hit. The module that owns
// part-object drawing installs its functions; a style whose function is not installed
// draws nothing and hits nothing (the whole-figure sticks of the quick path and the
// pivots are drawn here and need none).
typedef unsigned char (*skd_part_draw_function_type)(DT_DATA_HEADER_TYPE_STRUCT** object,
                                                     gm_3d_point_type* points,
                                                     SKD_PARAMS_TYPE_STRUCT* parameters);
struct skd_part_draw_functions_type {
    skd_part_draw_function_type extents;   // 8 corners
    skd_part_draw_function_type sticks;    // 2 points
    skd_part_draw_function_type geometry;
    skd_part_draw_function_type contours;
    skd_part_draw_function_type outline;
};
extern skd_part_draw_functions_type skd_part_draw_functions;
// The built-in body drawn as one outline (style 16 with option 0x200 on a built-in-body
// skeleton) with the current pen; installed by the body drawing. Its rectangle goes to
// bounds; answers whether it drew. Not installed, or nothing drawn without an error (the
// body tables were never made): the figure is walked in its style instead.
typedef unsigned char (*skd_body_outline_draw_function_type)(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                    uq_quaternion* pose, coord3* location,
                                                    uint16_t turn, float height, int16_t line_size,
                                                    unsigned char pin, gm_2d_rect_type* bounds);
extern skd_body_outline_draw_function_type skd_body_outline_draw_function;

// The quick style of a drawing style (1 -> 4, 2 -> 1, 4 -> 3, 8 -> 0, 16 -> 2, 32 -> 5),
// -1 for anything else; option bits are ignored.
int16_t skd_drawing_style_to_drawing_quick_style_f(skd_drawing_style_type style);
// The style the skeleton can draw in place of the one asked (options kept); -1 when the
// root joint has no part object and the cache has no points for it.
skd_drawing_style_type skd_skeleton_drawing_style_available_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                              skd_drawing_style_type style);

void skd_skeleton_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location,
                       uint16_t turn, float height, skd_drawing_style_type style,
                       JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                       JTS_JOINTS_SELECTION_TYPE_STRUCT** highlighted, gm_2d_rect_type* bounds,
                       unsigned char pattern, int16_t line_size, int16_t color_mode,
                       DT_DATA_HEADER_TYPE_STRUCT** color_table);
void skd_skeleton_hit_test(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose, coord3* location,
                           uint16_t turn, float height, skd_drawing_style_type style,
                           gm_2d_point_type* point, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
// A new handle of the projected 2D points of the joints in walk order (caller disposes).
char** skd_skeleton_points_2d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                    SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                    uint16_t turn, float height, skd_drawing_style_type style,
                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
char** skd_skeleton_joint_points_2d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                          uint16_t turn, float height, skd_drawing_style_type style);
void skd_skeleton_joint_pivot_point_2d_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                             SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                             uint16_t turn, float height, gm_2d_point_type* out);
void skd_skeleton_joint_extent_point_2d_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                              SJV_JOINTS_VALUES_TYPE_STRUCT** pose, coord3* location,
                                              uint16_t turn, float height, gm_2d_point_type* out);
// The figure's lowest y in fixed point (see the cache's lowest-point search).
int16_t skd_skeleton_floor_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                   coord3* location, uint16_t turn, float height,
                                   skd_drawing_style_type style);
// The same for several poses at once where it is the quick lowest-point search (see
// skq_skeleton_pin_to_floor_y_lanes_get_f); false where it is not.
bool skd_skeleton_floor_y_lanes_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* const* poses,
                                      int32_t count, skd_drawing_style_type style, int16_t* lowest);
float skd_skeleton_floor_y_meters_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                        float height);
// The viewing distance at which the figure shows `pixels` high, clamped to 1 ... 16000.
int16_t skd_skeleton_screen_height_to_origin_z_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                     int16_t pixels, float height);
void skd_skeleton_joint_names_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t x, int16_t y,
                                   int16_t dx, int16_t dy);
int32_t skd_skeleton_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skd_drawing_style_type style,
                                   uq_quaternion* pose, uint16_t turn,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
bool skd_allocate_points_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skd_drawing_style_type style);

// ---- the module's point buffers (3D points, 12 bytes each), kept for the run ----
char** skd_transformed_points_hndl_get_f(int32_t count);
char** skd_temp_transformed_points_hndl_get_f(int32_t main_count, int32_t fallback_count);
void skd_transformed_points_hndl_release();
void skd_temp_points_hndl_release();
// Points in the main buffer's record (its size in points).
int32_t skd_transformed_points_size_get_f();

float skd_skeleton_draw_fit_to_view_height_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* skd_body_draw_params_default_set(SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* p);

// Forgets the buffers and installed functions (tests).
void skd_test_reset();
