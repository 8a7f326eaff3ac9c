// Reshaping a skeleton's part objects for the fast drawing styles and the figure
// editor's body commands: re-contouring a joint, cutting one joint's object into
// per-joint sections down a chain, splitting a joint into a chain of equal joints that
// share its geometry, and the default named joint selections of the human body layout.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "jts_joint_selection.h"

// Replaces the contours of the joint's part object by `count` sections across the axis
// (count 0 chooses the count). 0 for a joint without a part object, else the section
// operation's result.
int32_t skc_joint_recontourize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int32_t count,
                               int16_t axis_code);
// Copies the joint's contour points and list over its outline points and list, so that
// the outline shows the contours. 0 for a joint without a part object, else the error
// flag of the second copy.
int32_t skc_joint_outine_to_contour(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// Cuts the source joint's part object with one section at the target joint's position.
// The source is cut in place when it is the target; otherwise the target gets a new
// object whose geometry is that section, placed at the target's origin. Either way the
// target's outline then shows its contour. The error flag.
unsigned char skc_skeleton_convert_mesh_to_contours_for_joint_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                int16_t source, int16_t target);
// The same for the source joint itself and for every joint on the parent chain from
// the end joint up to, not including, the source joint (only the source itself when the
// end joint is not below it). The error flag.
unsigned char skc_skeleton_convert_mesh_to_contours(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t source,
                                                    int16_t end);
// Splits the joint into a chain of n further joints below it, each a 1/n share of the
// part object's length along the joint's axis and carrying a section of that object;
// the joint's former children keep their place below the last new joint, and the
// joint's object deforms over the chain. The last new joint; -1 when an insertion
// failed, 0 for any other failure (no part object, n below 1, a failed copy). Joints
// inserted before a failure stay in the skeleton.
int16_t skc_skeleton_joint_deform(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t n);
// Appends the eight default named selections of the human body layout to the skeleton's
// list; joints the skeleton does not have are left out. The last added selection, or
// null on failure.
JTS_JOINTS_SELECTION_TYPE_STRUCT** skc_add_selections(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
