// Skeleton copies: the nested as-built and bounding-box copies, the hierarchy duplicate
// and the copies of single joint properties.
#include "sk_skeleton_copy.h"

#include "em_error_mgr.h"
#include "pob_part_object.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "skj_joint_data.h"

namespace {

// What the as-built copy leaves out: drawing caches, joint maps and nested copies.
constexpr int32_t kUnmodifiedExcluded[] = {
    SK_DATA_KIND_JOINT_ATTRIBUTES, SK_DATA_KIND_QUICK_DRAW, SK_DATA_KIND_JOINT_MAPS,
    SK_DATA_KIND_SKSM,             DT_DATA_KIND_SKELETON,
};

// What the bounding-box copy leaves out: caches, deformation lists, per-joint data of the
// deformers and the IK, and joint maps. 'odfd' is listed twice as it always was.
constexpr int32_t kBoundingBoxExcluded[] = {
    SK_DATA_KIND_JOINT_ATTRIBUTES,
    SK_DATA_KIND_QUICK_DRAW,
    SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY,
    SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY_FLOAT,
    SK_DATA_KIND_OBJECT_DEFORM_DIRECTORY,
    SK_DATA_KIND_OBJECT_DEFORM_LIST,
    SK_DATA_KIND_FACE_SET_CACHE,
    SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
    SKJ_DATA_KIND_IK_INFO,
    SK_DATA_KIND_JOINT_MAPS,
    SK_DATA_KIND_SKSM,
};

// What the hierarchy duplicate leaves out: the geometry and what describes it.
constexpr int32_t kHierarchyExcluded[] = {
    DT_DATA_KIND_OBJECT_3D_ARRAY, SKJ_DATA_KIND_JOINT_NAME, SKJ_DATA_KIND_OBJECT_SCALE,
    SKJ_DATA_KIND_OBJECT_INDEX,   SKJ_DATA_KIND_COLOR,      SK_DATA_KIND_JOINT_MAPS,
    SK_DATA_KIND_JOINT_ATTRIBUTES,
};

template <size_t N>
constexpr int16_t sk_count(const int32_t (&)[N])
{
    return int16_t(N);
}

// The six faces of a box, four corners each: bit 0 takes x from the maximum, bit 1 y,
// bit 2 z. Each face starts at the corner it shares with the faces on its side.
constexpr unsigned char kBoxCorners[6][4] = {
    {0, 4, 6, 2},  // x = min
    {0, 2, 3, 1},  // z = min
    {0, 1, 5, 4},  // y = min
    {7, 3, 1, 5},  // x = max
    {7, 5, 4, 6},  // z = max
    {7, 6, 2, 3},  // y = max
};

// Replaces the part object's geometry by the box over its unit bounds; the float points
// stay as they were.
void sk_part_object_box_set(DT_DATA_HEADER_TYPE_STRUCT** object)
{
    for (int32_t position = O3_POSITION_CONTOUR_POINTS; position <= O3_POSITION_OUTLINE_GEOM_INFO;
         ++position)
        if (DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(object, position))
            dt_data_element_count_set_e(child, 0);
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_hndl_get_f(object, O3_POSITION_GEOM_INFO);
    DT_DATA_HEADER_TYPE_STRUCT** units = dt_data_element_hndl_get_f(object, O3_POSITION_UNIT_POINTS);
    if (!list || !units) return;
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    O3_OBJECT_GEOM_TYPE faces[6] = {};
    UN_COORD3 points[24];
    for (int f = 0; f < 6; ++f) {
        faces[f].kind = O3_OBJECT_GEOM_KIND_POLYGON;
        faces[f].point_index = 4 * f;
        faces[f].point_count = 4;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = kBoxCorners[f][k];
            points[4 * f + k] = {box[c & 1 ? 1 : 0].x, box[c & 2 ? 1 : 0].y, box[c & 4 ? 1 : 0].z};
        }
    }
    if (dt_data_element_count_set_e(list, 6) || dt_data_element_count_set_e(units, 24)) return;
    dt_data_elements_set(list, faces, 0, 6);
    dt_data_elements_set(units, points, 0, 24);
}

// The source and destination of a property copy: distinct, of one joint count.
bool sk_copy_pair_ok(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                     DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    return source != destination &&
           skj_joint_count_get_f(source) == skj_joint_count_get_f(destination);
}

} // namespace

DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_unmodified_get_or_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy =
        dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_UNMODIFIED);
    if (copy) return copy;
    copy = dt_data_duplicate_partial_f(skeleton, sk_count(kUnmodifiedExcluded), kUnmodifiedExcluded);
    if (!copy) return nullptr;
    dt_data_id_set(copy, SK_SKELETON_ID_UNMODIFIED);
    if (dt_data_element_hndl_insert_e(skeleton, copy, -1)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_bounding_box_duplicate_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy =
        dt_data_element_hndl_find_f(skeleton, DT_DATA_KIND_SKELETON, SK_SKELETON_ID_BOUNDING_BOX);
    if (copy) return dt_data_reference_add_f(copy, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
    copy = dt_data_duplicate_partial_f(skeleton, sk_count(kBoundingBoxExcluded),
                                       kBoundingBoxExcluded);
    if (!copy) return nullptr;
    dt_data_id_set(copy, SK_SKELETON_ID_BOUNDING_BOX);
    // The as-built copy came along; a light copy has no use for it.
    if (DT_DATA_HEADER_TYPE_STRUCT** nested = dt_data_field_hndl_get_f(copy, DT_DATA_KIND_SKELETON))
        dt_data_element_data_hndl_delete(copy, nested);
    int16_t count = skj_joint_count_get_f(copy);
    for (int16_t joint = 0; joint < count && !em_error_occurred_f(); ++joint)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(copy, joint))
            sk_part_object_box_set(object);
    if (em_error_occurred_f() ||
        !dt_data_element_reference_insert_f(skeleton, copy, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_hierarchy_duplicate_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return dt_data_duplicate_partial_f(skeleton, sk_count(kHierarchyExcluded), kHierarchyExcluded);
}

unsigned char sk_skeleton_joint_limits_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (!sk_copy_pair_ok(source, destination)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** from = skj_joint_limits_hndl_get_f(source);
    DT_DATA_HEADER_TYPE_STRUCT** to = skj_joint_limits_hndl_get_f(destination);
    if (!from || !to) return 0;
    return dt_data_copy_e(from, to) ? 0 : 1;
}

unsigned char sk_skeleton_joint_orientation_default_copy_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (!sk_copy_pair_ok(source, destination)) return 0;
    int16_t count = skj_joint_count_get_f(source);
    for (int16_t joint = 0; joint < count; ++joint) {
        uq_quaternion orientation;
        skj_joint_orientation_default_get_e(source, joint, &orientation);
        skj_joint_orientation_default_set_e(destination, joint, &orientation);
    }
    return 1;
}

unsigned char sk_skeleton_joint_mirror_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (!sk_copy_pair_ok(source, destination)) return 0;
    int16_t count = skj_joint_count_get_f(source);
    for (int16_t joint = 0; joint < count; ++joint)
        skj_joint_mirror_set_e(destination, joint, skj_joint_mirror_get_f(source, joint));
    return 1;
}

unsigned char sk_skeleton_joint_axis_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (!sk_copy_pair_ok(source, destination)) return 0;
    int16_t count = skj_joint_count_get_f(source);
    for (int16_t joint = 0; joint < count; ++joint)
        skj_joint_axis_set_e(destination, joint, skj_joint_axis_get_f(source, joint));
    return 1;
}

unsigned char sk_skeleton_joint_axis_equal_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    if (!skc_skeletons_equal_f(a, b)) return 0;
    // Two built-in bodies count as equal whatever their joints: joints one of them lacks
    // cannot be compared, and reading them would run past its joint array.
    int16_t count = skj_joint_count_get_f(a);
    if (count != skj_joint_count_get_f(b)) return 0;
    for (int16_t joint = 0; joint < count; ++joint)
        if (skj_joint_axis_get_f(a, joint) != skj_joint_axis_get_f(b, joint)) return 0;
    return 1;
}
