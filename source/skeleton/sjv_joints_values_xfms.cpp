// Products of a pose's orientations along the hierarchy, in float: world rotations of
// joints and ranges, bone vectors and part-object boxes in figure space, the matrix of a
// joint on the float matrix stack, and the split of a joint's rotation into twist and
// swing.
//
// A joint's matrix is wanted for every joint of every dancer in every drawn frame. It
// is the product, from the joint up to the root, of one local matrix per joint (its
// rotation, then its offset from its parent): built here in a local matrix and put on
// the stack with a single multiplication, rather than as two or three stack
// multiplications per ancestor. The stack sees the same product.
#include <cmath>

#include "mx_matrix.h"
#include "pob_part_object.h"
#include "qt_quaternion.h"
#include "sjv_joints_values_internal.h"
#include "uq_quaternion.h"

namespace {

constexpr quaternion SJV_FLOAT_IDENTITY = {1.0f, {0.0f, 0.0f, 0.0f}};

// A pose read through its skeleton: the hierarchy and the orientations, both held still.
class sjv_posed {
public:
    sjv_posed(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
        : hierarchy(skeleton), orientations(pose)
    {
    }

    // The joint's orientation in float; no turn for an id the pose has no entry for.
    // Scaling by 2^-14 is exact, so this gives the bits uq_convert_unit_to_float gives.
    quaternion at(int16_t joint) const
    {
        if (joint < 0 || joint >= orientations.count()) return SJV_FLOAT_IDENTITY;
        const uq_quaternion& unit = orientations.values()[joint];
        constexpr float scale = 1.0f / 16384.0f;
        return {float(unit.w) * scale,
                {float(unit.axis.x) * scale, float(unit.axis.y) * scale, float(unit.axis.z) * scale}};
    }

    // r = q[joint] x r
    void premultiply(quaternion* r, int16_t joint) const
    {
        quaternion q = at(joint);
        qt_multiply(r, &q, r);
    }

    sjv_hierarchy hierarchy;
    sjv_pose_lock orientations;
};

// The joint's world rotation: q[root] x ... x q[parent] x q[joint].
quaternion sjv_world_rotation(const sjv_posed& posed, int16_t joint)
{
    const sjv_hierarchy& h = posed.hierarchy;
    quaternion r = SJV_FLOAT_IDENTITY;
    for (int16_t steps = 0; steps < h.count() && h.valid(joint); ++steps) {
        posed.premultiply(&r, joint);
        if (joint == h.root()) break;
        joint = h.parent(joint);
    }
    return r;
}

// The product of the orientations strictly between the root and the joint.
quaternion sjv_parent_rotation(const sjv_posed& posed, int16_t joint)
{
    const sjv_hierarchy& h = posed.hierarchy;
    quaternion r = SJV_FLOAT_IDENTITY;
    if (joint == h.root()) return r;
    int16_t ancestor = h.parent(joint);
    for (int16_t steps = 0; steps < h.count() && h.valid(ancestor) && ancestor != h.root(); ++steps) {
        posed.premultiply(&r, ancestor);
        ancestor = h.parent(ancestor);
    }
    return r;
}

// The rotation that carries the joint's offset and part object into figure space.
quaternion sjv_bone_rotation(const sjv_posed& posed, int16_t joint)
{
    quaternion r = sjv_parent_rotation(posed, joint);
    posed.premultiply(&r, posed.hierarchy.root());
    return r;
}

quaternion sjv_range_rotation(const sjv_posed& posed, const JTR_JOINT_RANGE_TYPE& range)
{
    const sjv_hierarchy& h = posed.hierarchy;
    uq_quaternion gathered = SJV_IDENTITY;
    sjv_range_gather(h, posed.orientations.values(), posed.orientations.count(), range, &gathered);
    quaternion r;
    uq_convert_unit_to_float(&r, &gathered);
    int16_t start = range.start_joint;
    if (start == h.root()) return r;
    int16_t ancestor = h.parent(start);
    for (int16_t steps = 0; steps < h.count() && h.valid(ancestor); ++steps) {
        posed.premultiply(&r, ancestor);
        if (ancestor == h.root()) break;
        ancestor = h.parent(ancestor);
    }
    return r;
}

// The joint's local matrix as the stack would build it: a translation by the offset
// (not for the root, which stays at the origin), then the quaternion's matrix, which
// for a quaternion of squared length n is n times the rotation with n in the corner.
// The stored 16-bit orientation is scaled to unit length first, as qt_multmatrix does:
// a short one would shrink the offsets of every joint below it.
// Offsets are translations in row 3; the rotation rows carry no w part.
void sjv_local_matrix(const sjv_posed& posed, int16_t joint, float (*m)[4])
{
    quaternion q = posed.at(joint);
    float w = q.w, x = q.axis.x, y = q.axis.y, z = q.axis.z;
    qt_unit_for_matrix(w, x, y, z);
    const float n = w * w + x * x + y * y + z * z;
    m[0][0] = w * w + x * x - y * y - z * z;
    m[0][1] = 2.0f * (x * y + w * z);
    m[0][2] = 2.0f * (x * z - w * y);
    m[1][0] = 2.0f * (x * y - w * z);
    m[1][1] = w * w - x * x + y * y - z * z;
    m[1][2] = 2.0f * (y * z + w * x);
    m[2][0] = 2.0f * (x * z + w * y);
    m[2][1] = 2.0f * (y * z - w * x);
    m[2][2] = w * w - x * x - y * y + z * z;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = n;
    if (joint != posed.hierarchy.root()) {
        coord3 offset = posed.hierarchy.offset(joint);
        m[3][0] = n * offset.x;
        m[3][1] = n * offset.y;
        m[3][2] = n * offset.z;
    }
}

// c = c x l, for an l whose last column is (0, 0, 0, l[3][3]).
void sjv_matrix_post_multiply(float (*c)[4], float (*l)[4])
{
    float r[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i][j] = c[i][0] * l[0][j] + c[i][1] * l[1][j] + c[i][2] * l[2][j] + c[i][3] * l[3][j];
        r[i][3] = c[i][3] * l[3][3];
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) c[i][j] = r[i][j];
}

// q and -q are the same rotation, but the float inverse makes any quaternion whose w
// reaches -1 the identity, so that a point turned by (-1, 0, 0, 0), which is no turn at
// all, comes out negated. Turning by the w >= 0 form gives the same bits wherever the
// inverse is sound and the right point where it is not.
bool sjv_nonnegative(quaternion* q)
{
    if (q->w >= 0.0f) return false;
    *q = quaternion{-q->w, {-q->axis.x, -q->axis.y, -q->axis.z}};
    return true;
}

void sjv_points_rotate(quaternion rotation, coord3* out, int32_t n, coord3* in)
{
    sjv_nonnegative(&rotation);
    qt_xform(&rotation, out, n, in);
}

// The twist of next to no turn is exactly none, so that callers can test for it. The
// split is made of the w >= 0 form (see above), and the twist given the sign that keeps
// rotation = swing x twist.
void sjv_twist_split(quaternion* rotation, coord3* axis, quaternion* twist, quaternion* swing)
{
    quaternion turned = *rotation;
    bool negated = sjv_nonnegative(&turned);
    qt_twist(twist, swing, &turned, axis);
    if (negated) *twist = quaternion{-twist->w, {-twist->axis.x, -twist->axis.y, -twist->axis.z}};
    const float limit = 0.0001f;
    bool flat = std::fabs(twist->axis.x) <= limit && std::fabs(twist->axis.y) <= limit &&
                std::fabs(twist->axis.z) <= limit;
    if (twist->w >= 0.99999f || twist->w <= -1.00001f || flat) *twist = SJV_FLOAT_IDENTITY;
}

quaternion sjv_float_of(const uq_quaternion& unit)
{
    uq_quaternion copy = unit;
    quaternion q;
    uq_convert_unit_to_float(&q, &copy);
    return q;
}

} // namespace

void sjv_joint_total_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, quaternion* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) {
        *out = SJV_FLOAT_IDENTITY;
        return;
    }
    sjv_posed posed(skeleton, pose);
    *out = sjv_world_rotation(posed, joint);
}

void sjv_joint_orientation_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                    quaternion* out)
{
    sjv_joint_total_xfms_get(pose, joint, out);
}

void sjv_joint_orientation_parent_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                           quaternion* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) {
        *out = SJV_FLOAT_IDENTITY;
        return;
    }
    sjv_posed posed(skeleton, pose);
    *out = sjv_parent_rotation(posed, joint);
}

void sjv_skeleton_joints_values_range_xfms_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                               JTR_JOINT_RANGE_TYPE* range, quaternion* out)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) {
        *out = SJV_FLOAT_IDENTITY;
        return;
    }
    sjv_posed posed(skeleton, pose);
    *out = sjv_range_rotation(posed, *range);
}

void sjv_joint_transformed_offset_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                      coord3* out)
{
    *out = coord3{0.0f, 0.0f, 0.0f};
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_posed posed(skeleton, pose);
    if (!posed.hierarchy.valid(joint)) return;
    quaternion rotation = sjv_bone_rotation(posed, joint);
    coord3 offset;
    skj_joint_offset_get_e(skeleton, joint, &offset);
    sjv_points_rotate(rotation, out, 1, &offset);
}

void sjv_joint_transformed_bounds_get(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                      coord3* out)
{
    out[0] = out[1] = coord3{0.0f, 0.0f, 0.0f};
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_posed posed(skeleton, pose);
    if (!posed.hierarchy.valid(joint)) return;
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    coord3 box[2];
    o3_object_bounds_get(object, box);
    quaternion rotation = sjv_bone_rotation(posed, joint);
    sjv_points_rotate(rotation, out, 2, box);
}

void sjv_joint_transform_matrix_setup(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return;
    sjv_posed posed(skeleton, pose);
    const sjv_hierarchy& h = posed.hierarchy;
    if (!h.valid(joint)) return;
    // The joint's local matrix first, its parent's after it, the root's last: the
    // product a point meets from its own joint outwards.
    float chain[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int16_t steps = 0; steps < h.count() && h.valid(joint); ++steps) {
        float local[4][4];
        sjv_local_matrix(posed, joint, local);
        sjv_matrix_post_multiply(chain, local);
        joint = h.parent(joint);
    }
    mx_multiply(chain);
}

void sjv_joint_coord_transform(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, coord3* in,
                               coord3* out, int32_t count)
{
    mx_push();
    mx_identity();
    sjv_joint_transform_matrix_setup(pose, joint);
    mx_xform(out, count, in);
    mx_pop();
}

void sjv_joint_orientation_decompose(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                     quaternion* twist, quaternion* swing)
{
    uq_quaternion gathered;
    sjv_skeleton_joints_values_orientations_gather(pose, joint, &gathered);
    quaternion rotation = sjv_float_of(gathered);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) {
        // Without a skeleton the joint has no axis to twist about.
        *twist = SJV_FLOAT_IDENTITY;
        *swing = rotation;
        return;
    }
    coord3 axis;
    skj_joint_axis_reference_float_get(skeleton, joint, &axis);
    sjv_twist_split(&rotation, &axis, twist, swing);
}

void sjv_joint_orientation_decompose_axis(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint,
                                          quaternion* twist, quaternion* swing, char axis)
{
    quaternion rotation;
    sjv_joint_orientation_float_get(pose, joint, &rotation);
    coord3 reference;
    skj_reference_axis_get(axis, &reference);
    sjv_twist_split(&rotation, &reference, twist, swing);
}

void sjv_joint_range_orientation_gather_decompose_axis(SJV_JOINTS_VALUES_TYPE_STRUCT** pose,
                                                       int16_t joint, quaternion* twist,
                                                       quaternion* swing, char axis)
{
    uq_quaternion gathered;
    sjv_skeleton_joints_values_orientations_gather(pose, joint, &gathered);
    quaternion rotation = sjv_float_of(gathered);
    coord3 reference;
    skj_reference_axis_get(axis, &reference);
    sjv_twist_split(&rotation, &reference, twist, swing);
}
