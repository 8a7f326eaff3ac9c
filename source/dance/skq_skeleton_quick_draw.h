// The quick-draw cache of a skeleton ('SKQ '): the joints flattened into traversal
// order with push and pop marks, their fixed-point offsets, per-style point counts and
// start indexes, box corners and stick ends. Every per-frame walk over a posed figure
// (points for a drawing style, the quick 2D drawing, the lowest point for pinning a
// figure to the floor) runs over this list with a matrix stack instead of recursing
// through the hierarchy. The record is memory-only and rebuilt when missing.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"
#include "jts_joint_selection.h"
#include "odf_object_deform.h"
#include "qt_types.h"

constexpr int16_t SKQ_VERSION = 7;
constexpr int32_t SKQ_STYLE_COUNT = 6;
// Quick styles.
enum : int16_t {
    SKQ_STYLE_STICKS = 0,
    SKQ_STYLE_BOXES = 1,
    SKQ_STYLE_OUTLINE = 2,
    SKQ_STYLE_CONTOURS = 3,
    SKQ_STYLE_GEOMETRY = 4,
    SKQ_STYLE_PIVOTS = 5,
};

#pragma pack(push, 2)
struct SKQ_SKELETON_QUICK_DRAW_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t version;
    int32_t number_of_points[SKQ_STYLE_COUNT];
    SKQ_JOINT_INFO_TYPE_STRUCT joint_info_array[1];  // the one entry of the fixed part stays empty
};
#pragma pack(pop)
static_assert(sizeof(DT_DATA_HEADER_TYPE_STRUCT) == 84);
static_assert(offsetof(SKQ_SKELETON_QUICK_DRAW_TYPE, version) == 84);
static_assert(offsetof(SKQ_SKELETON_QUICK_DRAW_TYPE, number_of_points) == 86);
static_assert(offsetof(SKQ_SKELETON_QUICK_DRAW_TYPE, joint_info_array) == 110);
static_assert(sizeof(SKQ_SKELETON_QUICK_DRAW_TYPE) == 236);
typedef SKQ_SKELETON_QUICK_DRAW_TYPE SKQ_SKELETON_QUICK_DRAW_TYPE_STRUCT;

// ---- the cache ----
DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_quick_draw_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Rebuilt when missing or of another version; null when it cannot be built.
DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_quick_draw_hndl_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Replaces the record by one built from the skeleton as it is now; null on failure (no
// record is left then).
DT_DATA_HEADER_TYPE_STRUCT** skq_skeleton_info_gather_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The traversal callback of the rebuild (phase 0 visit, 1 push, 2 pop); always 0.
unsigned char skq_skeleton_joint_info_gather_f(int16_t step, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, char* data);
// Entries of the existing record, 0 without one (none is built).
int32_t skq_skeleton_quick_draw_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The style's total point count after get-or-create; 0 outside styles 0 to 5.
int32_t skq_skeleton_number_of_points_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t style);

// ---- points of a posed skeleton ----
// pose: one quaternion per joint, by joint id. turn: 65536 a full turn about y.
// selection: the joints that contribute points, null for all. Points are made on top of
// whatever the fixed-point matrix stack holds. The number of points written.
int32_t skq_skeleton_quick_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                         int32_t count, int16_t style, uq_quaternion* pose,
                                         gm_3d_point_type* points, float turn,
                                         JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int32_t skq_skeleton_quick_sticks_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                                int32_t count, int16_t style, uq_quaternion* pose,
                                                gm_3d_point_type* points,
                                                JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int32_t skq_skeleton_quick_bounding_boxes_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        int32_t first, int32_t count, int16_t style,
                                                        uq_quaternion* pose, gm_3d_point_type* points,
                                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
int32_t skq_skeleton_quick_pivot_points_calc_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                               int32_t count, int16_t style, uq_quaternion* pose,
                                               gm_3d_point_type* points,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
// The lowest y (fixed point) of the posed skeleton's points in the style, and the joint
// holding it; 0 and joint -1 for styles without a point source (0, 1, 5), without a
// record or without memory; 16384 when no joint has points.
int16_t skq_skeleton_pin_to_floor_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                                          int16_t style, int16_t* joint);
// The lowest y of up to SKQ_FLOOR_LANES poses at once, lowest[i] for poses[i], each as
// skq_skeleton_pin_to_floor_y_get_f gives it; false, with nothing written, where that
// one would answer without a search or take its general path, or memory is short: the
// caller then asks pose by pose.
constexpr int32_t SKQ_FLOOR_LANES = 8;
bool skq_skeleton_pin_to_floor_y_lanes_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* const* poses,
                                             int32_t count, int16_t style, int16_t* lowest);
// The same through the whole fixed-point matrix stack, joint by joint: the general path
// the search above keeps to a matrix column, and takes where the stack would fail.
int16_t skq_skeleton_pin_to_floor_y_through_stack_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        uq_quaternion* pose, int16_t style, int16_t* joint);

// ---- quick 2D drawing ----
// Draws the posed skeleton into the current drawing. location in metres; height the
// figure's height; bounds (may be null) receives the drawn area. True when drawn.
bool skq_skeleton_quick_draw_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion* pose,
                               coord3* location, float turn, float height, int16_t style,
                               gm_2d_rect_type* bounds, unsigned char pattern, int16_t line_size,
                               int16_t color_mode, DT_DATA_HEADER_TYPE_STRUCT** color_table,
                               unsigned char pin_to_floor, JTS_JOINTS_SELECTION_TYPE_STRUCT** selection);
void skq_skeleton_quick_points_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first, int32_t count,
                                    int16_t style, gm_3d_point_type* points, int32_t point_count,
                                    gm_2d_rect_type* bounds, int16_t color_mode,
                                    DT_DATA_HEADER_TYPE_STRUCT** color_table,
                                    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t line_size);
void skq_skeleton_quick_sticks_points_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t first,
                                           int32_t count, gm_3d_point_type* points, int32_t point_count,
                                           gm_2d_rect_type* bounds, int16_t color_mode,
                                           DT_DATA_HEADER_TYPE_STRUCT** color_table,
                                           gm_2d_point_type** points_2d,
                                           JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t line_size);
// Mode 2: the joint range's start joint sets its indexed colour; mode 1: the table's RGB.
void skq_joint_color_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t color_mode,
                         DT_DATA_HEADER_TYPE_STRUCT** color_table);

// The fixed-point divisor from skeleton points to drawing units at the height; at least
// 1. A height of 0 or less (or one too small to give a finite divisor) gives 1.
int16_t skd_body_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float height);
// x / divisor + ox, -y / divisor - oy, -z / divisor - oz for each point; the count.
int32_t skd_scale_and_transform(gm_3d_point_type* points, int32_t count, int16_t divisor,
                                gm_3d_point_type* origin);

// The deform range set-up lives with the skeleton (skq_skeleton_deform_setup.h).

// Forgets the module's buffers (tests).
void skq_test_reset();

// The root joint's orientation turned by `turn` (65536 a whole turn) and, for a figure
// not made here, by the skeleton's own turn about y.
uq_quaternion skq_root_turned(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, uq_quaternion root, float turn);
