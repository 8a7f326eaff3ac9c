// Part objects read through the host API in the metres of a figure. The builders and the
// unscaled readers the API also offers are the part-object module's own
// (pob_part_object_build.h): a plug-in and the program build part objects alike.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "pob_part_object_build.h"

// The faces over shared points in metres of the figure (a dancer record). 1; on failure
// and for an object without geometries 0 with the set freed.
int32_t pob_part_object_indexed_faces_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                            DT_DATA_HEADER_TYPE_STRUCT** figure,
                                            pob_indexed_face_set_type* set);
// A new array of the points in metres of the figure; null without points or skeleton.
COORD3* pob_part_object_float_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                           DT_DATA_HEADER_TYPE_STRUCT** figure);
