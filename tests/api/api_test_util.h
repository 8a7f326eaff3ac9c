// Shared by the host API tests: part objects read back as polygons of float corners.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "pob_part_object.h"

namespace api_test {

struct polygon {
    std::vector<COORD3> corners;
};

// The object's geometries as polygons over its float points (every geometry this API
// adds is a polygon).
inline std::vector<polygon> polygons_of(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    std::vector<polygon> out;
    const int32_t count = o3_object_geom_count_get_f(object);
    for (int32_t e = 0; e < count; ++e) {
        EXPECT_EQ(o3_object_geom_kind_get_f(object, e), O3_OBJECT_GEOM_KIND_POLYGON);
        const int32_t n = o3_object_geom_points_count_get_f(object, e);
        const coord3* first = o3_object_geom_points_get_f(object, e);
        polygon p;
        for (int32_t k = 0; first && k < n; ++k) p.corners.push_back(first[k]);
        out.push_back(p);
    }
    return out;
}

inline int32_t float_point_count(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(dt_data_element_hndl_get_f(object, O3_POSITION_POINTS));
}

inline void expect_point(const COORD3& got, COORD3 want, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

} // namespace api_test
