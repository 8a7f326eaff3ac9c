// Face sets for plug-ins: the mesh of one joint's part object of a figure, in the
// plain form, and the weight with which a joint moves one of its vertices.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "ifs_indexed_face_set.h"

// Fills `plain` with the mesh of the joint's part object, scaled by the skeleton's
// scale factor and unitize factor and dressed with the figure's surface records for
// the joint. The plug-in releases the mesh with ifs_deallocate_struct. False, with
// `plain` untouched, when the joint has no part object or the mesh cannot be built.
bool ifs_indexed_face_set_export_build_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                         ifs_indexed_face_set_struct* plain, unsigned char uv_wanted,
                                         unsigned char normals_wanted);
// The weight with which the joint moves vertex `vertex` of the face set; 0 for a
// vertex the set does not have.
float ifs_indexed_face_set_joint_point_weight_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                                    ifs_indexed_face_set_struct* plain, int32_t vertex);
