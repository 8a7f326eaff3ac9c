// The fixed-point matrix stack: 100 levels of 4×4 16-bit matrices (16384 = 1.0 in the
// rotation and scale part, point units in the translation row 3), used with row
// vectors and pre-multiplied like the float stack. The point transforms are the hot
// path of drawing figures: integer multiplies and shifts only, column by column.
// The stack is allocated by um_initialize at start-up and used from the main thread.
#pragma once

#include <cstdint>

#include "qt_types.h"

constexpr int16_t UM_STACK_LEVELS = 100;
// The most points um_xform_short takes; um_xform works in chunks of this size.
constexpr int32_t UM_XFORM_CHUNK = 32000;

extern const int16_t um_id_matrix[4][4];
extern int16_t (*um_stack_ptr)[4][4];
extern int16_t um_topofstack;

void um_initialize();
void um_cleanup();
void um_push();
void um_pop();
int16_t um_top_of_stack_get_f();
void um_top_of_stack_set(int16_t level);
void um_load(int16_t (*m)[4]);
void um_get(int16_t (*m)[4]);
void um_identity();
void um_copy(int16_t (*dst)[4], int16_t (*src)[4]);
void um_multiply(int16_t (*m)[4]);
void um_translate(int16_t x, int16_t y, int16_t z);
void um_rotate(float degrees, int16_t axis);
// The array transforms work column by column; an output that is the input is
// transformed point by point instead, so it too comes out right.
void um_xform(UN_COORD3* out, int32_t n, UN_COORD3* in);
void um_xform_short(UN_COORD3* out, int16_t n, UN_COORD3* in);
void um_xform(gm_3d_point_type* out, int32_t n, UN_COORD3* in);
void um_xform(gm_3d_point_type* out, int32_t n, gm_3d_point_type* in);
UN_COORD3* um_xform_one(UN_COORD3* out, UN_COORD3* in);
coord3* um_xform_one_float(coord3* out, coord3* in);
void um_xform_y(UN_COORD3* out, int32_t n, UN_COORD3* in);
void um_xform_y(gm_3d_point_type* out, int32_t n, UN_COORD3* in);
int16_t um_xform_find_min_y(UN_COORD3* in, int32_t n);
int16_t um_xform_find_max_y(UN_COORD3* in, int32_t n);
// Both of the above from one transform of each point.
void um_xform_find_min_max_y(UN_COORD3* in, int32_t n, int16_t* least, int16_t* most);
void um_print(int16_t (*m)[4]);

// Clean program state for tests: frees the stack (the memory manager is reset after).
void um_test_reset();
