// The hit-point marker: a small figure that shows where a ray from the mouse meets a
// figure (a grey ball on its first joint, a red box on its second). Views draw it by
// making it a dancer of their document for the one frame they draw and deleting it
// again.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

// A new dancer of the document holding the marker, not pinned to the floor, standing at
// the point (scene coordinates) from frame 0 on; null when the document has no dance or
// the figure cannot be made (nothing is then left in the document, an error may be
// pending).
DT_DATA_HEADER_TYPE_STRUCT** sphere_figure_create_f(int32_t document, const COORD3* point);
// The same marker.
DT_DATA_HEADER_TYPE_STRUCT** hit_point_figure_create_f(int32_t document, const COORD3* point);
