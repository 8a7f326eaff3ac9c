/*
 * Converts between simple view numbers and rotation angles through one table, and fetches a view's
 * name from the string resources. A view's number is its index in the table, so both directions
 * agree.
 */
#include "sv3_simple_view_3d.h"

#include "em_error_mgr.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

struct sv3_angles_type {
    float axis0;
    float axis1;
};

constexpr sv3_angles_type kSv3Angles[SV3_SIMPLE_VIEW_COUNT] = {
    {0.0f, 0.0f}, {0.0f, 90.0f}, {-90.0f, 0.0f}, {0.0f, 180.0f}, {0.0f, -90.0f}, {90.0f, 0.0f},
};

} // namespace

void sv3_simple_view_3d_to_degrees(int16_t view, float* axis0, float* axis1, float* axis2)
{
    const sv3_angles_type angles = (view >= 0 && view < SV3_SIMPLE_VIEW_COUNT) ? kSv3Angles[view] : kSv3Angles[0];
    *axis0 = angles.axis0;
    *axis1 = angles.axis1;
    *axis2 = 0.0f;
}

int16_t sv3_simple_view_3d_degrees_to_view(float axis0, float axis1, float)
{
    // The comparison is exact: axis 1 at -90 with axis 0 at 0 is view 4, but 270, the same
    // direction, matches nothing.
    for (int16_t view = 0; view < SV3_SIMPLE_VIEW_COUNT; ++view)
        if (kSv3Angles[view].axis0 == axis0 && kSv3Angles[view].axis1 == axis1) return view;
    return SV3_SIMPLE_VIEW_NONE;
}

bool sv3_simple_view_3d_name_get_e(int16_t view, char* name)
{
    if (view < 0 || view > SV3_SIMPLE_VIEW_NONE) view = SV3_SIMPLE_VIEW_NONE;
    name[0] = 0;
    st_string_get_f(name, RSC_TEXT_SIMPLE_VIEW_NAME_BASE + view);
    return em_error_occurred_f();
}
