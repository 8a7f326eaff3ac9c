// Deformation set-up of a part object over a chain of joints.
#include "skq_skeleton_deform_setup.h"

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "odf_object_deform.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"

namespace {

bool skq_deform_base_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t base)
{
    return skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                         int16_t(sizeof base), &base);
}

// One slab of the start joint's object, given to `joint`; false when none was built.
bool skq_slab_build(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, O3_OBJECT_3D_TYPE_STRUCT** object,
                    int16_t start, int16_t joint, UN_COORD3 a, UN_COORD3 b)
{
    ODF_OBJECT_3D_DEFORM_TYPE_STRUCT** list = odf_object_deform_index_list_build_f(object, &a, &b);
    if (!list) return false;
    // The list is marked with its joint's id, while the joint records the start joint, whose
    // object was used, as its deform base.
    dt_data_id_set(list, joint);
    skq_deform_base_set(skeleton, joint, start);
    return true;
}

un_unit_type skq_unit_sum(int32_t a, int32_t b)
{
    // The sum wraps to 16 bits: 20000 + 20000 is 40000 and gives -25536.
    return un_unit_type(int16_t(a + b));
}

} // namespace

// Builds slabs of the start joint's object along the chain, measured from the start joint: one
// from a far corner to the origin, one for each joint below up to its summed offset, and one on to
// the opposite far corner. With x offsets 100 and 50 the points are 0, 100 and 150. Returns 1 when
// no error is pending, also when start has no object.
unsigned char skq_skeleton_draw_transform_setup(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t start,
                                                int16_t end)
{
    if (!skj_skeleton_joint_valid_f(skeleton, start) || !skj_skeleton_joint_valid_f(skeleton, end)) {
        em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
        return 0;
    }
    const char axis = skj_joint_axis_get_f(skeleton, start);
    // Codes 0 to 2 make far 16384 and the rest make it -16384, which decides the corner the first
    // slab starts from.
    const int16_t s = (axis >= 0 && axis <= 2) ? 1 : -1;

    // Joints without a deform base get -1 (ascending, so the array never grows with
    // zeros, which would name joint 0 as a base).
    const int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t joint = 0; joint < count; ++joint) {
        int16_t base = -1;
        if (!skj_skeleton_joint_data_get_f(skeleton, joint, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, &base,
                                           sizeof base) &&
            !skq_deform_base_set(skeleton, joint, -1))
            return !em_error_occurred_f();
    }

    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, start);
    if (!object) return !em_error_occurred_f();
    const un_unit_type far = un_unit_type(s * 16384);
    UN_COORD3 a = {un_unit_type(-far), un_unit_type(-far), un_unit_type(-far)};
    UN_COORD3 b = {0, 0, 0};
    if (!skq_slab_build(skeleton, object, start, start, a, b)) return !em_error_occurred_f();

    int16_t joint = start;
    // Follows first children alone. The loop ends early when the chain runs out before end, and
    // the joint count bounds the steps if the links loop.
    for (int16_t steps = 0; joint != end && steps < count; ++steps) {
        joint = skj_first_child_get_f(skeleton, joint);
        if (joint < 0) break;
        UN_COORD3 offset;
        if (skj_joint_offset_units_get_e(skeleton, joint, &offset)) break;
        a = b;
        b = {skq_unit_sum(a.x, offset.x), skq_unit_sum(a.y, offset.y), skq_unit_sum(a.z, offset.z)};
        skq_slab_build(skeleton, object, start, joint, a, b);
        if (em_error_occurred_f()) return 0;
    }
    a = b;
    b = {far, far, far};
    skq_slab_build(skeleton, object, start, end, a, b);
    return !em_error_occurred_f();
}

// A null skeleton, one that is no directory and one without a cached entry are each left alone.
void skq_skeleton_quick_draw_forget(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || !dt_data_is_directory_f(skeleton)) return;
    if (DT_DATA_HEADER_TYPE_STRUCT** cache = dt_data_field_hndl_get_f(skeleton, SK_DATA_KIND_QUICK_DRAW))
        dt_data_element_data_hndl_delete(skeleton, cache);
}
