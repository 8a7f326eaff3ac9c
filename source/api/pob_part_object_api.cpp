// Part objects read through the host API in the metres of a figure. The builders the
// API offers live with the part-object records (pob_part_object_build.h).
#include "pob_part_object_api.h"

#include "dr_dancer.h"
#include "sk_skeleton.h"

namespace {

// Metres per fixed-point unit of the figure's skeleton; 0 without skeleton.
float pob_figure_metres_per_unit(DT_DATA_HEADER_TYPE_STRUCT** figure)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = figure ? dr_dancer_skeleton_get_f(figure) : nullptr;
    if (!skeleton) return 0.0f;
    return sk_skeleton_unitize_scale_factor_get_f(skeleton) / 16384.0f / sk_skeleton_units_per_meter_get_f(skeleton);
}

} // namespace

int32_t pob_part_object_indexed_faces_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_HEADER_TYPE_STRUCT** figure,
                                            pob_indexed_face_set_type* set)
{
    if (!set) return 0;
    const float scale = pob_figure_metres_per_unit(figure);
    if (!object || scale == 0.0f || o3_object_geom_count_get_f(object) == 0 ||
        !pob_indexed_faces_with_scale_get_f(object, scale, set, 1)) {
        pob_delete_indexed_face_set(set);
        return 0;
    }
    return 1;
}

COORD3* pob_part_object_float_points_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_HEADER_TYPE_STRUCT** figure)
{
    const float scale = pob_figure_metres_per_unit(figure);
    if (!object || scale == 0.0f) return nullptr;
    return pob_float_points_with_scale_get_f(object, scale);
}
