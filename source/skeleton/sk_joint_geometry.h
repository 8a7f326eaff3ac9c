// Joint geometry: the edits the figure editor makes to a joint without touching the
// hierarchy (moving the pivot inside the part object, scaling the part object from its
// as-built shape, turning its zero orientation), the geometry drawing and IK derive
// from a joint (stick ends, twist axis, offset in model units, the ancestors' object
// scales), and passes that apply a part-object operation to every joint.
//
// A joint's pivot is the centre of its part object's float box, in the joint's own
// coordinates; (0, 0, 0) without a part object. Float offsets written here are stored
// with their fixed-point form (x 16384, truncated toward zero). The offset and length of
// a joint taken from its geometry, and the pass that recomputes point counts, are
// declared with the measures in sk_skeleton.h.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

// The pivot point into `out`; true.
unsigned char skj_pivot_point_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out);
// Moves the part object so that its pivot becomes `point`. With `move` set the joint's
// offset loses the move and each child's offset gains it, so the part object and the
// children stay where they were relative to the joint's parent. Nothing happens to a
// joint without a part object.
void skj_joint_pivot_point_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               coord3* point, unsigned char move);
// Turns the joint's zero orientation by `rotation` (applied after the stored one) and its
// part object with it; with `children` set the children's offsets turn too. The error flag.
unsigned char skj_joint_zero_orientation_change_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, quaternion* rotation,
                                                  unsigned char children);
// Stores the joint's uniform and per-axis scales and rebuilds its part object from the
// as-built copy (made when missing) at that scale around the same pivot; with `children`
// set the children's offsets follow the change of scale. A scale of 0 on any axis is
// refused with a parameter error and changes nothing. The error flag.
unsigned char skj_joint_scale_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                float uniform, coord3* scale, unsigned char children);
// The product, axis by axis, of the source-object scales ('OBJS') of the joint's
// ancestors that have one (the joint itself excluded); (1, 1, 1) when none.
void skj_joint_absolute_scale_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                  coord3* out);
// The joint's float offset in model units (times the skeleton's unitize factor).
unsigned char skj_joint_offset_model_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           coord3* out);
// The two ends of the joint's stick (out[0], out[1]): to its only child, else through the
// centre of its part object's unit box along its axis. Left as it was for a joint with
// neither.
void skj_joint_sticks_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, UN_COORD3* out);
// The axis the joint twists about: the direction to its first child when that child's
// offset is not about zero, else the unit vector of its axis code.
void skj_joint_twist_axis_float_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out);
void skj_joint_twist_axis_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                              UN_COORD3* out);

// Empties the float points of every joint's part object.
void sk_skeleton_floating_point_objects_remove(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

// Builds every part object's outline, and every part object's contours across its
// joint's axis, from the skeleton's rest-pose width, height and depth over its branch
// size. Each stops at the first pending error; the caller reads the error stack.
void sk_skeleton_outlines_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_contours_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
