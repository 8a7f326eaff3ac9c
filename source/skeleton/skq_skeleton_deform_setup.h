// Setting up the deformation of one part object over a chain of joints: the object hung
// on the chain's first joint is cut into slabs, one per joint of the chain, and each
// joint records the first joint as its deform base ('SKDO'), so that drawing moves each
// slab with its own joint.
#pragma once

#include <cstdint>

#include "dt_data.h"

// Cuts the start joint's part object into deformation lists along the first-child chain
// from the start joint to the end joint: the part behind the start joint, one slab per
// chain joint below it (between the running sums of the chain's fixed-point offsets),
// and the part beyond the end joint, which belongs to the end joint. Joints that have
// no deform base get -1; the chain's joints get the start joint. True when no error is
// pending. The skeleton's quick-draw cache must be rebuilt afterwards.
unsigned char skq_skeleton_draw_transform_setup(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t start,
                                                int16_t end);
// Drops the skeleton's quick-draw cache, so that the next drawing builds it from the
// skeleton as it is now.
void skq_skeleton_quick_draw_forget(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
