// The float matrix stack: 100 levels of 4×4 matrices used with row vectors (a point
// p maps to p × M, translation in row 3). Every multiplication pre-multiplies the
// top, so a newly multiplied matrix acts before what the top already holds. Also
// the single-matrix inverse, copy and axis alignment, and 3×3 matrices for 2D
// affine transforms, which post-multiply (the new transform acts last).
// The stack is a program-wide object, used from the main thread only.
#pragma once

#include <cstdint>

#include "qt_types.h"

constexpr int16_t MX_STACK_LEVELS = 100;

extern float mx_stack[MX_STACK_LEVELS][4][4];
extern int16_t mx_topofstack;

void mx_push();
void mx_pop();
int16_t mx_top_of_stack_get_f();
void mx_top_of_stack_set(int16_t level);
void mx_load(float (*m)[4]);
void mx_get(float (*m)[4]);
void mx_identity();
void mx_multiply(float (*m)[4]);
void mx_translate(float x, float y, float z);
void mx_scale(float x, float y, float z);
void mx_rotate(float degrees, int16_t axis);
void mx_arbitrary_rotate(float radians, coord3* axis);
void mx_rotate_triple(coord3 const* angles, int16_t code);
// The upper 3×3 of the matrix mx_rotate_triple makes of an identity, bit for bit,
// without the stack. False, with `out` untouched, for a code outside the table or an
// angle that is not finite; those take the stack.
bool mx_rotation_triple_get(float (*out)[3], coord3 const* angles, int16_t code);
int32_t mx_xform(coord3* out, int32_t n, coord3* in);
char mx_invert(float (*out)[4], float (*in)[4]);
void mx_copy(float (*dst)[4], float (*src)[4]);
float (*mx_print(float (*m)[4]))[4];
void mx_align(float (*m)[4], coord3* dir, int axis);

void mx3_copy(float const (*src)[3], float (*dst)[3]);
void mx3_multiply(float (*r)[3], float const (*a)[3], float const (*b)[3]);
void mx3_translate(float (*m)[3], float tx, float ty);
void mx3_scale(float (*m)[3], float sx, float sy);
void mx3_scale_about_point(float (*m)[3], float sx, float sy, float px, float py);
void mx3_rotate(float (*m)[3], float radians);
void mx3_rotate_about_point(float (*m)[3], float radians, float px, float py);

// Clean program state for tests: level 0 holding the identity, other levels zero.
void mx_test_reset();
