// Joint geometry: pivots, scales, zero orientation, sticks, twist axes and the
// whole-skeleton passes over part objects.
#include "sk_joint_geometry.h"

#include <cmath>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "pob_part_object_contours.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skj_joint_data.h"

namespace {

// Stores a float offset together with its fixed-point form.
void sk_joint_offset_store(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3 offset)
{
    // The float offset is stored first and its fixed-point form is derived from the same value, so
    // the two agree after each store. Code here that moves a joint goes through this function;
    // setting one form alone would leave readers of the other with the old position.
    skj_joint_offset_set_e(skeleton, joint, &offset);
    UN_COORD3 units = {sk_offset_float_to_units_f(offset.x), sk_offset_float_to_units_f(offset.y),
                       sk_offset_float_to_units_f(offset.z)};
    skj_joint_offset_units_set_e(skeleton, joint, &units);
}

// Calls `fn` with each child of the joint. A sibling chain is never longer than the
// joint count; a longer one loops (links from a damaged file) and is cut there.
template <typename Fn>
void sk_children_each(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, Fn fn)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    int16_t steps = 0;
    // The next sibling is read only after `fn` has returned, so `fn` may change a child's data but
    // must not change its sibling link. An invalid first child means no calls at all.
    for (int16_t child = skj_first_child_get_f(skeleton, joint);
         skj_skeleton_joint_valid_f(skeleton, child) && steps < count;
         child = skj_next_sibling_get_f(skeleton, child), ++steps)
        fn(child);
}

// Axis codes outside 0 to 5 (from a file) are read as +Y, like everywhere in the skeleton.
int sk_axis_component(char code)
{
    // Codes three apart share a component: 1 and 4 both give 1, which is y. The result is always
    // 0, 1 or 2, as the two component helpers below expect.
    return code >= 0 && code < SK_JOINT_AXIS_COUNT ? code % 3 : 1;
}

un_unit_type sk_unit_component(const UN_COORD3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

void sk_unit_component_set(UN_COORD3* p, int axis, un_unit_type value)
{
    if (axis == 0) p->x = value;
    if (axis == 1) p->y = value;
    if (axis == 2) p->z = value;
}

void sk_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

} // namespace

// The pivot is the centre of the part object's bounding box: x bounds of -2 and 4 give 1. A joint
// without an object gets the origin, and the result is 1 in that case too, so it doesn't tell a
// caller whether there was a shape.
unsigned char skj_pivot_point_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return 1;
    coord3 box[2];
    o3_object_bounds_get(object, box);
    *out = {(box[0].x + box[1].x) / 2.0f, (box[0].y + box[1].y) / 2.0f,
            (box[0].z + box[1].z) / 2.0f};
    return 1;
}

// Shifts the part object so that its box centre lands on `point`. With `move` set, the joint takes
// the opposite shift and its children the same one, so with no turn at the joint everything stays
// where it was in the figure. For example, pivot x 3 and point x 0 give d = -3: a joint offset of
// 10 becomes 13 and a child's 5 becomes 2, and the child still ends at 15. Without an object
// nothing changes, offsets included.
void skj_joint_pivot_point_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               coord3* point, unsigned char move)
{
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    coord3 pivot;
    skj_pivot_point_get_f(skeleton, joint, &pivot);
    coord3 d = {point->x - pivot.x, point->y - pivot.y, point->z - pivot.z};
    o3_part_object_translate(object, &d);
    if (!move) return;
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    sk_joint_offset_store(skeleton, joint, {offset.x - d.x, offset.y - d.y, offset.z - d.z});
    sk_children_each(skeleton, joint, [&](int16_t child) {
        coord3 o;
        skj_joint_offset_get_e(skeleton, child, &o);
        sk_joint_offset_store(skeleton, child, {o.x + d.x, o.y + d.y, o.z + d.z});
    });
}

// Puts a further turn on top of the stored zero orientation. The part object already carries the
// earlier turns, so it is rotated by `rotation` alone and not by the combined `zero`. With
// `children` set, the child offsets turn with it, which keeps the children attached at the same
// places on the shape.
unsigned char skj_joint_zero_orientation_change_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, quaternion* rotation,
                                                  unsigned char children)
{
    quaternion stored;
    quaternion zero = *rotation;
    if (skj_joint_zero_orientation_get_f(skeleton, joint, &stored))
        qt_multiply(&zero, rotation, &stored);
    skj_joint_zero_orientation_set_e(skeleton, joint, &zero);
    // Stopping here leaves the shape and the child offsets unturned when the orientation could not
    // be stored.
    if (em_error_occurred_f()) return 1;
    if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint))
        o3_part_object_rotate(object, rotation);
    if (children)
        sk_children_each(skeleton, joint, [&](int16_t child) {
            coord3 offset;
            coord3 turned;
            skj_joint_offset_get_e(skeleton, child, &offset);
            qt_xform(rotation, &turned, 1, &offset);
            sk_joint_offset_store(skeleton, child, turned);
        });
    return em_error_occurred_f();
}

// Sets the joint's scale to the given values instead of multiplying the current one. The shape is
// rebuilt from a duplicate of the as-built object, so repeated calls don't pile scale upon scale.
// Child offsets have no such source and are corrected by the ratio of new to old scale. A nonzero
// result means failure.
unsigned char skj_joint_scale_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                float uniform, coord3* scale, unsigned char children)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** built = sk_skeleton_unmodified_get_or_create_f(skeleton);
    if (!built) return em_error_occurred_f();
    // A zero is refused before the joint is touched: the stored total becomes the divisor for the
    // pivot and the child offsets on the next call.
    if (uniform == 0.0f || scale->x == 0.0f || scale->y == 0.0f || scale->z == 0.0f) {
        sk_parameter_error();
        return 1;
    }
    // A joint added after the skeleton was built has no shape in the as-built copy.
    DT_DATA_HEADER_TYPE_STRUCT** shape = nullptr;
    if (skj_skeleton_joint_valid_f(built, joint))
        if (DT_DATA_HEADER_TYPE_STRUCT** original = skj_joint_object_3d_get_f(built, joint))
            if (!(shape = dt_data_duplicate_f(original))) return 1;
    coord3 s0;
    float u0;
    coord3 pivot;
    // The old scales and the old pivot must be read before the setters below run and before the
    // new shape replaces the one the pivot is measured on.
    skj_joint_scale_get_f(skeleton, joint, &s0);
    skj_joint_uniform_scale_get_f(skeleton, joint, &u0);
    skj_pivot_point_get_f(skeleton, joint, &pivot);
    const coord3 old_total = {s0.x * u0, s0.y * u0, s0.z * u0};
    skj_joint_scale_set_e(skeleton, joint, scale);
    skj_joint_uniform_scale_set_e(skeleton, joint, uniform);
    const coord3 total = {scale->x * uniform, scale->y * uniform, scale->z * uniform};
    // The duplicate is not yet in the joint's slot, so it is still this function's to dispose of.
    if (em_error_occurred_f()) {
        dt_data_dispose(shape);
        return 1;
    }
    if (shape) {
        quaternion zero;
        // The as-built shape lacks the turns made since, so it takes the whole stored zero
        // orientation at once, before any scaling.
        if (skj_joint_zero_orientation_get_f(skeleton, joint, &zero)) o3_part_object_rotate(shape, &zero);
        if (skj_joint_object_3d_set_e(skeleton, joint, shape)) {
            // Once in its slot the shape belongs to the object array.
            if (skj_joint_object_3d_get_f(skeleton, joint) != shape) dt_data_dispose(shape);
            return 1;
        }
        // Dividing by the old total gives the pivot's place at scale 1: a pivot at 6 under a total
        // of 2 goes to 3. The call below finds the object through the joint's slot, so the new
        // shape has to be set first. Passing 0 leaves the offsets alone, and scaling comes last
        // because the position is an unscaled one.
        coord3 unscaled = {pivot.x / old_total.x, pivot.y / old_total.y, pivot.z / old_total.z};
        skj_joint_pivot_point_set(skeleton, joint, &unscaled, 0);
        o3_part_object_scale(shape, &total);
    }
    if (children) {
        // Child offsets already contain the old scale, so only the change is applied: going from a
        // total of 2 to 3 gives 1.5, and an offset of 4 becomes 6.
        const coord3 change = {total.x / old_total.x, total.y / old_total.y, total.z / old_total.z};
        sk_children_each(skeleton, joint, [&](int16_t child) {
            coord3 o;
            skj_joint_offset_get_e(skeleton, child, &o);
            sk_joint_offset_store(skeleton, child, {o.x * change.x, o.y * change.y, o.z * change.z});
        });
    }
    return em_error_occurred_f();
}

// Multiplies the object scales of the joint's ancestors, component by component. The walk starts
// at the parent, so the joint's own scale is not included, and a joint without a valid parent gets
// 1 on each axis.
void skj_joint_absolute_scale_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                  coord3* out)
{
    *out = {1.0f, 1.0f, 1.0f};
    int16_t count = skj_joint_count_get_f(skeleton);
    int16_t ancestor = -1;
    skj_joint_parent_get_e(skeleton, joint, &ancestor);
    // No chain of parents is longer than the joint count; a longer one loops.
    for (int16_t steps = 0; skj_skeleton_joint_valid_f(skeleton, ancestor) && steps < count; ++steps) {
        // Storing one joint's scale fills the elements below it with zeros: those joints
        // have no scale, and multiplying by their zeros would flatten the whole figure.
        coord3 scale;
        if (skj_skeleton_joint_data_get_f(skeleton, ancestor, SKJ_DATA_KIND_OBJECT_SCALE, &scale,
                                          int16_t(sizeof scale)) &&
            (scale.x != 0.0f || scale.y != 0.0f || scale.z != 0.0f))
            *out = {out->x * scale.x, out->y * scale.y, out->z * scale.z};
        skj_joint_parent_get_e(skeleton, ancestor, &ancestor);
    }
}

unsigned char skj_joint_offset_model_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           coord3* out)
{
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    float factor = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    *out = {offset.x * factor, offset.y * factor, offset.z * factor};
    return em_error_occurred_f();
}

// Gives the two end points of a line standing for the joint. With exactly one child it runs from
// the joint's origin to that child's offset. Otherwise it passes through the centre of the part
// object's box, along the joint's axis. With neither one child nor an object, `out` is left as the
// caller had it.
void skj_joint_sticks_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, UN_COORD3* out)
{
    if (skj_joint_num_children_get_f(skeleton, joint) == 1) {
        out[0] = {0, 0, 0};
        skj_joint_offset_units_get_e(skeleton, skj_first_child_get_f(skeleton, joint), &out[1]);
        return;
    }
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    UN_COORD3 box[2];
    o3_object_unit_bounds_get(object, box);
    UN_COORD3 centre = {un_unit_type((int32_t(box[0].x) + box[1].x) / 2),
                        un_unit_type((int32_t(box[0].y) + box[1].y) / 2),
                        un_unit_type((int32_t(box[0].z) + box[1].z) / 2)};
    int axis = sk_axis_component(skj_joint_axis_get_f(skeleton, joint));
    out[0] = centre;
    out[1] = centre;
    // Only the axis component leaves the centre. With axis y, x bounds of -6 and 10 and y bounds
    // of 0 and 40, the line runs from (2, 0) to (2, 40) in x and y.
    sk_unit_component_set(&out[0], axis, sk_unit_component(box[0], axis));
    sk_unit_component_set(&out[1], axis, sk_unit_component(box[1], axis));
}

// The reference axis is written first and stands as the answer unless the first child gives a
// direction. Later siblings are not considered.
void skj_joint_twist_axis_float_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out)
{
    skj_joint_axis_reference_float_get(skeleton, joint, out);
    int16_t child = skj_first_child_get_f(skeleton, joint);
    if (!skj_skeleton_joint_valid_f(skeleton, child)) return;
    coord3 offset;
    skj_joint_offset_get_e(skeleton, child, &offset);
    // An offset this close to zero has no usable direction, and dividing by its length could
    // divide by zero.
    if (std::fabs(offset.x) <= QT_TOLERANCE && std::fabs(offset.y) <= QT_TOLERANCE &&
        std::fabs(offset.z) <= QT_TOLERANCE)
        return;
    float length = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    *out = {offset.x / length, offset.y / length, offset.z / length};
}

// The same axis in 16384ths. The conversion cuts towards zero: 0.6 becomes 9830 and -0.6 becomes
// -9830.
void skj_joint_twist_axis_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                              UN_COORD3* out)
{
    coord3 axis;
    skj_joint_twist_axis_float_get(skeleton, joint, &axis);
    *out = {un_unit_type(int32_t(axis.x * 16384.0f)), un_unit_type(int32_t(axis.y * 16384.0f)),
            un_unit_type(int32_t(axis.z * 16384.0f))};
}

void sk_skeleton_floating_point_objects_remove(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t joint = 0; joint < count; ++joint)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint))
            o3_object_floating_point_geometry_remove(object);
}

namespace {

// A relative size in 16384ths. A skeleton not yet measured (branch size 0) has none.
int16_t sk_relative_size(float size, float branch)
{
    double value = double(size) / double(branch) * 16384.0;
    // Written as a negated test so that the NaN from 0 / 0 also ends here; `value <= 0.0` would
    // let it through to the integer conversion. As for the range, half the branch size gives 8192,
    // and sizes near twice the branch or more are held at 32767.
    if (!(value > 0.0)) return 0;
    return value >= 32767.0 ? int16_t(32767) : int16_t(value);
}

// The rest-pose width, height and depth over the branch size, in that order.
void sk_relative_sizes_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t sizes[3])
{
    const SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    const float branch = info->max_height;
    sizes[0] = sk_relative_size(info->reset_width, branch);
    sizes[1] = sk_relative_size(info->reset_height, branch);
    sizes[2] = sk_relative_size(info->reset_depth, branch);
}

} // namespace

void sk_skeleton_outlines_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t sizes[3];
    sk_relative_sizes_get(skeleton, sizes);
    int16_t count = skj_joint_count_get_f(skeleton);
    // The sizes belong to the whole skeleton and are worked out once. The first error ends the
    // pass, and joints already done keep their outlines.
    for (int16_t joint = 0; joint < count && !em_error_occurred_f(); ++joint)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint))
            o3_object_geom_to_outline(sizes[0], sizes[1], sizes[2], object);
}

void sk_skeleton_contours_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    int16_t sizes[3];
    sk_relative_sizes_get(skeleton, sizes);
    int16_t count = skj_joint_count_get_f(skeleton);
    // Works like the outline pass, but each joint's axis code goes along with the sizes.
    for (int16_t joint = 0; joint < count && !em_error_occurred_f(); ++joint)
        if (DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint))
            o3_object_geom_to_contours(sizes[0], sizes[1], sizes[2],
                                       skj_joint_axis_get_f(skeleton, joint), object);
}
