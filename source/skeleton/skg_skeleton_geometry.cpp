// The skeleton geometry list, the joint frames of a pose, rigid skinning, skinned face
// sets and the cut of skin meshes into per-joint part objects.
#include "skg_skeleton_geometry.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "skh_skeleton_hooks.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "pob_part_object.h"
#include "qt_quaternion.h"
#include "rsc_resource_ids.h"
#include "sk_skeleton.h"
#include "uq_quaternion.h"

namespace {

// Keeps a skeleton's list of skin meshes, poses them and cuts them into part objects. For drawing,
// a depth-first walk turns a pose into one frame per joint, and each link group then carries its
// points by the inverse of its link matrix times its joint's frame. For part objects, the faces of
// each group are cut from the mesh, copied corner by corner, moved to the link's origin and
// attached to the joint. A mesh without link groups belongs to the one joint stored as its id.
// Arrays are locked while raw pointers into them are in use, and damaged data is reported through
// the shared error state.
void skg_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// The null test comes first, so a missing list element simply counts as no mesh.
bool skg_is_mesh(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record && dt_data_kind_get_f(record) == GMT_DATA_KIND_GEOMETRY && dt_data_is_directory_f(record);
}

// r = a x b for 4x4 matrices of row vectors.
void skg_matrix_product(float (*r)[4], float (*a)[4], float (*b)[4])
{
    // With row vectors the left matrix acts first: a point times r equals the point times a, then
    // times b. r must not be a or b, because its entries are written while both are still being
    // read.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
}

// A NaN or an infinity in one entry would spread to each point the matrix carries, so link
// matrices are tested before and after inversion.
bool skg_matrix_finite(float (*m)[4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j])) return false;
    return true;
}

// ---- joint frames ----

struct skg_frames_walk {
    // Output, one matrix per joint, indexed by joint id like the joint array.
    skg_skeleton_joint_transform_type* transforms;
    // Points into the skeleton's own joint array, so it holds only while the caller keeps that
    // array locked.
    const SK_JOINT_TYPE_STRUCT* joints;
    const uq_quaternion* pose;  // null: no turns
    int16_t pose_count;
    int16_t count;
    int16_t root;
    // Multiplies the offsets only; the turns stay free of scale.
    float scale;
};

// The joint's frame: its turn, then its offset, then its parent's frame, which the
// depth-first order has always made before.
void skg_frame_make(const skg_frames_walk& walk, int16_t joint)
{
    const SK_JOINT_TYPE_STRUCT& element = walk.joints[joint];
    float local[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // A pose shorter than the skeleton leaves the joints past its end unturned.
    if (walk.pose && joint < walk.pose_count) {
        quaternion rotation;
        uq_quaternion unit = walk.pose[joint];
        uq_convert_unit_to_float(&rotation, &unit);
        qt_to_mx(local, &rotation);
    }
    const coord3 offset = element.offset_float;
    // The translation sits in row 3 and is written after the turn, so the conversion cannot
    // overwrite it. An offset of (0, 2, 0) at scale 0.5 gives (0, 1, 0); below an unturned parent
    // at (0, 3, 0) the joint's frame then lies at (0, 4, 0).
    local[3][0] = offset.x * walk.scale;
    local[3][1] = offset.y * walk.scale;
    local[3][2] = offset.z * walk.scale;
    float (*frame)[4] = walk.transforms[joint].matrix;
    const int16_t parent = element.parent_id;
    // The root takes its local frame as it stands, and so does a joint whose parent id is out of
    // range, so no matrix outside the array is read.
    if (joint == walk.root || parent < 0 || parent >= walk.count)
        std::memcpy(frame, local, sizeof local);
    else
        skg_matrix_product(frame, local, walk.transforms[parent].matrix);
}

// Visits the joints below the root depth first, parents before children, without a
// stack: down the first child, else on to the next sibling, else back up the parents.
// Every link is checked and the walk takes a bounded number of steps, so a damaged
// hierarchy ends it rather than looping. This runs per drawn frame, so it reads the
// joint array in place.
void skg_frames_walk_all(const skg_frames_walk& walk)
{
    auto valid = [&](int16_t joint) { return joint >= 0 && joint < walk.count; };
    if (!valid(walk.root)) return;
    skg_frame_make(walk, walk.root);
    int16_t joint = walk.root;
    // Both loops count toward the limit. A sound hierarchy of N joints needs about 2N steps, one
    // visit and one look for a sibling per joint, so 4N never cuts it short, while a ring of links
    // runs out.
    for (int32_t steps = 0; steps < 4 * int32_t(walk.count); ++steps) {
        const int16_t child = walk.joints[joint].first_child_id;
        if (valid(child)) {
            skg_frame_make(walk, child);
            joint = child;
            continue;
        }
        int16_t next = -1;
        // Climbs until an ancestor has a sibling still to visit. Stopping at the root keeps the
        // walk out of the root's own siblings; an invalid parent id ends it too.
        while (joint != walk.root && valid(joint) && ++steps < 4 * int32_t(walk.count)) {
            const int16_t sibling = walk.joints[joint].next_sibling_id;
            if (valid(sibling)) {
                next = sibling;
                break;
            }
            joint = walk.joints[joint].parent_id;
        }
        // No sibling was found on the way up, so the tree is finished, the links are damaged or
        // the steps are used up.
        if (next == -1) return;
        skg_frame_make(walk, next);
        joint = next;
    }
}

// ---- skinning ----

// A link group's listed control points and its carrying matrix
// inverse(link matrix) x joint frame.
struct skg_group {
    // Points into the group's index array and holds only while that array is locked.
    const int32_t* indexes = nullptr;
    int32_t count = 0;
    // Left unset until the group has been read successfully.
    float carry[4][4];
};

// Whether the group moves points: false for a group without indexes or link info, and
// for a damaged one, which is reported.
bool skg_group_read(DT_DATA_DIRECTORY_TYPE_STRUCT** group, int16_t joint_count, int32_t point_count,
                    skg_skeleton_joint_transform_type* transforms, skg_group* out)
{
    GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_index_array_get_f(group);
    GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_f(group);
    // A group without its indexes or its link info moves nothing.
    if (!indexes || !info) return false;
    // Checked before use because the id later indexes the frames.
    const int16_t joint = gmt_geometry_joint_link_group_joint_id_get_f(group);
    if (joint < 0 || joint >= joint_count) {
        em_error_report_with_string("A skin mesh is damaged: a link group names joint %ld, which the skeleton "
                                    "does not have.",
                                    long(dt_data_id_get_f(group)));
        return false;
    }
    // An empty group is not damaged: it passes with null indexes and a count of 0, and the loops
    // over it do nothing.
    out->count = (*indexes)->element_count;
    out->indexes = out->count > 0 ? reinterpret_cast<const int32_t*>(dt_data_element_index_ptr_get_f(indexes, 0))
                                  : nullptr;
    // The whole list is checked before any point moves, so a damaged group moves none of its
    // points rather than some.
    for (int32_t n = 0; n < out->count; ++n)
        if (out->indexes[n] < 0 || out->indexes[n] >= point_count) {
            em_error_report_with_string("A skin mesh is damaged: the link group of joint %ld lists control point "
                                        "%ld; the mesh has %ld.",
                                        long(joint), long(out->indexes[n]), long(point_count));
            return false;
        }
    float link[4][4];
    // Copied out by bytes, which works whatever the field's alignment in the record is.
    std::memcpy(link, reinterpret_cast<const char*>(*info) + offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE,
                                                                        transform_link_matrix),
                sizeof link);
    float inverse[4][4];
    // The order matters: the matrix must be finite before it is inverted, and a nearly singular
    // one can still give an inverse with infinities, which the last test catches.
    if (!skg_matrix_finite(link) || !mx_invert(inverse, link) || !skg_matrix_finite(inverse)) {
        em_error_report_with_string("A skin mesh is damaged: the link matrix of joint %ld has no inverse.",
                                    long(joint));
        return false;
    }
    // Takes a point from the mesh's space into the joint's, then out to the posed place. With a
    // link at y 5 and a frame at y 7, both unturned, a point at y 6 becomes 1 and then 8.
    skg_matrix_product(out->carry, inverse, transforms[joint].matrix);
    return true;
}

// Each listed point is written outright, without weights, so a point listed in two groups ends
// where the later group puts it. Points that are not listed are left alone.
void skg_points_carry(const coord3* source, coord3* destination, skg_group& group)
{
    float (*m)[4] = group.carry;
    for (int32_t n = 0; n < group.count; ++n) {
        const int32_t i = group.indexes[n];
        // All three coordinates are read before the first is written, so source and destination
        // may be the same array.
        const float x = source[i].x, y = source[i].y, z = source[i].z;
        destination[i].x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
        destination[i].y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
        destination[i].z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    }
}

// ---- part objects ----

// Appends one float point per face corner and one polygon element per face to the part
// object, then its float box and element point counts; false (reported) for a face whose
// corner lies outside the set's points or when memory ran out.
bool skg_part_object_faces_add(O3_OBJECT_3D_TYPE_STRUCT** object, const pob_indexed_face_set_type* set)
{
    // Summed in 64 bits so that the size test below sees the true total. This pass also checks
    // each corner before the object is changed.
    int64_t corners = 0;
    for (int32_t j = 0; j < set->num_faces; ++j) {
        const pob_part_face_type& face = set->faces[j];
        for (int32_t k = 0; k < face.num_indices; ++k)
            if (face.indices[k] < 0 || face.indices[k] >= set->num_points) {
                em_error_report_with_string_resource(RSC_TEXT_SKIN_MESH_FACE_DAMAGED, long(j));
                return false;
            }
        corners += face.num_indices;
    }
    const int32_t first = o3_object_points_count_get_f(object);
    // Bounds the byte size, not just the number of points: the count times the point size must
    // still fit 32 bits.
    if (corners + first > INT32_MAX / int32_t(sizeof(coord3))) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return false;
    }
    if (o3_object_points_count_set_e(object, first + int32_t(corners))) return false;
    // Where each face's points begin, kept for the elements that are added after the points are
    // unlocked.
    std::vector<int32_t> starts;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object);
    int32_t at = first;
    for (int32_t j = 0; j < set->num_faces; ++j) {
        const pob_part_face_type& face = set->faces[j];
        starts.push_back(at);
        // Corners are copied, not shared between faces. In an empty object a face of four corners
        // followed by one of three gives 7 points and the starts 0 and 4.
        for (int32_t k = 0; k < face.num_indices; ++k) points[at++] = set->points[face.indices[k]];
    }
    coord3 box[2] = {{0, 0, 0}, {0, 0, 0}};
    const int32_t total = o3_object_points_count_get_f(object);
    // Runs over all points, including those the object held before, so the box covers the whole
    // object.
    for (int32_t i = 0; i < total; ++i) {
        const coord3& p = points[i];
        // The first point seeds the box; otherwise the zeros above would stretch it to the origin.
        // An object without points keeps the zero box.
        if (i == 0) box[0] = box[1] = p;
        box[0] = {std::fmin(box[0].x, p.x), std::fmin(box[0].y, p.y), std::fmin(box[0].z, p.z)};
        box[1] = {std::fmax(box[1].x, p.x), std::fmax(box[1].y, p.y), std::fmax(box[1].z, p.z)};
    }
    o3_object_points_unlock(object);
    o3_object_bounds_set(object, box);
    for (int32_t start : starts)
        if (o3_object_geom_add_e(object, start, O3_OBJECT_GEOM_KIND_POLYGON)) return false;
    // The elements were added with their starts alone, so their point counts are set once all of
    // them are in place.
    o3_object_geom_point_count_set(object);
    return true;
}

// Adds the offset to every float point and to the float box.
void skg_part_object_offset(O3_OBJECT_3D_TYPE_STRUCT** object, coord3 offset)
{
    const int32_t count = o3_object_points_count_get_f(object);
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object);
    for (int32_t i = 0; points && i < count; ++i) {
        points[i].x += offset.x;
        points[i].y += offset.y;
        points[i].z += offset.z;
    }
    o3_object_points_unlock(object);
    coord3 box[2];
    o3_object_bounds_get(object, box);
    // Moving both corners keeps the box exact for a pure shift, so the points need not be scanned
    // again.
    for (coord3& corner : box) {
        corner.x += offset.x;
        corner.y += offset.y;
        corner.z += offset.z;
    }
    o3_object_bounds_set(object, box);
}

// A new part object of the set's faces, made the joint's part object; false when it
// could not be made or attached.
bool skg_part_object_attach(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                            const pob_indexed_face_set_type* set, const coord3* origin)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) {
        em_error_report_with_string("A skin mesh is damaged: its part object would go to joint %ld, which the "
                                    "skeleton does not have.",
                                    long(joint));
        return false;
    }
    // Owned here until the joint takes it over; each failure before that must dispose of it.
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    if (!object) return false;
    if (!skg_part_object_faces_add(object, set)) {
        dt_data_dispose(object);
        return false;
    }
    // Makes the given origin the object's zero point: with an origin at y 5, a point at y 6 moves
    // to y 1. It is done before attaching, while nothing else refers to the object.
    if (origin) skg_part_object_offset(object, {-origin->x, -origin->y, -origin->z});
    if (skj_joint_object_3d_set_e(skeleton, joint, object)) {
        // The setter may fail after the joint has taken the object, so it is freed only when the
        // joint does not hold it.
        if (skj_joint_object_3d_get_f(skeleton, joint) != object) dt_data_dispose(object);
        return false;
    }
    return true;
}

} // namespace

// ---- the list ----

DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton || !dt_data_is_directory_f(skeleton)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_field_hndl_get_f(skeleton, SKG_DATA_KIND_GEOMETRY_LIST);
    // A field of the right kind that is no directory counts as no list, so callers can treat a
    // result as a directory without a further test.
    return dt_data_is_directory_f(list) ? list : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_directory_get_or_add_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** list = skg_skeleton_geometry_directory_get_f(skeleton)) return list;
    // The getter returns null both for a missing list and for an unusable skeleton; this repeated
    // test tells them apart, so that a list is only added to a real skeleton.
    if (!skeleton || !dt_data_is_directory_f(skeleton)) {
        skg_parameter_error();
        return nullptr;
    }
    return dt_data_element_add_without_template_f(skeleton, -1, SKG_DATA_KIND_GEOMETRY_LIST, DT_DATA_HEADER_SIZE,
                                                  DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
}

unsigned char skg_skeleton_geometry_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    if (!skg_is_mesh(mesh)) {
        skg_parameter_error();
        return 0;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = skg_skeleton_geometry_directory_get_or_add_f(skeleton);
    if (!list) return 0;
    const int32_t before = dt_data_id_get_f(mesh);
    // The mesh's id is where its joint is stored. The old id is put back when the insertion fails,
    // so the caller's mesh comes back unchanged.
    dt_data_id_set(mesh, joint);
    if (dt_data_element_hndl_insert_e(list, mesh, -1)) dt_data_id_set(mesh, before);
    return em_error_occurred_f() ? 0 : 1;
}

int32_t skg_skeleton_geometry_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return dt_data_element_count_get_f(skg_skeleton_geometry_directory_get_f(skeleton));
}

DT_DATA_DIRECTORY_TYPE_STRUCT** skg_skeleton_geometry_get_by_index_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                     int32_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = skg_skeleton_geometry_directory_get_f(skeleton);
    if (!list || n < 0 || n >= (*list)->element_count) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** mesh = dt_data_element_hndl_get_f(list, n);
    // An element of another kind gives null although the index is in range, so loops over the
    // count must still test each mesh.
    return skg_is_mesh(mesh) ? mesh : nullptr;
}

// ---- skinning ----

skg_skeleton_joint_transform_type* skg_skeleton_geometry_joint_transforms_create_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, SJV_JOINTS_VALUES_TYPE_STRUCT** pose, float /*unused*/)
{
    if (!skeleton || !sk_skeleton_validate_f(skeleton)) {
        skg_parameter_error();
        return nullptr;
    }
    const int16_t count = skj_joint_count_get_f(skeleton);
    // At least one element is allocated, so a skeleton without joints still gets an array and null
    // means failure alone. The memory is cleared, so a joint the walk never reaches has an
    // all-zero matrix.
    auto* transforms = reinterpret_cast<skg_skeleton_joint_transform_type*>(
        mm_pointer_create_clear_f(int32_t(count > 0 ? count : 1) * int32_t(sizeof(skg_skeleton_joint_transform_type))));
    if (!transforms) return nullptr;
    if (count == 0) return transforms;
    DT_DATA_HEADER_TYPE_STRUCT** joints = skj_joint_array_hndl_get_f(skeleton);
    DT_DATA_HEADER_TYPE_STRUCT** orientations = pose ? sjv_joints_values_orientation_hndl_get_f(pose) : nullptr;
    // The walk reads both arrays through raw pointers, so they stay locked until it is done.
    dt_data_lock(joints);
    if (orientations) dt_data_lock(orientations);
    skg_frames_walk walk;
    walk.transforms = transforms;
    walk.joints = skj_joint_ptr_get_f(skeleton, 0);
    walk.pose = orientations ? reinterpret_cast<const uq_quaternion*>(dt_data_element_index_ptr_get_f(orientations, 0))
                             : nullptr;
    // May differ from the joint count; the frame maker compares against it before it reads a turn.
    walk.pose_count = orientations ? int16_t(dt_data_element_count_get_f(orientations)) : int16_t(0);
    walk.count = count;
    walk.root = sk_skeleton_root_joint_get_f(skeleton);
    walk.scale = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    skg_frames_walk_all(walk);
    if (orientations) dt_data_unlock(orientations);
    dt_data_unlock(joints);
    return transforms;
}

int32_t skg_skeleton_geometry_deform__points_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3* source,
                                               coord3* destination,
                                               skg_skeleton_joint_transform_type* transforms, float /*unused*/)
{
    const int32_t groups = gmt_geometry_joint_link_count_get_f(mesh);
    // Without link groups nothing is written, not even a copy of the source into the destination.
    if (groups == 0) return 1;
    if (!skeleton || !source || !destination || !transforms) {
        skg_parameter_error();
        return 1;
    }
    const int16_t joint_count = skj_joint_count_get_f(skeleton);
    const int32_t point_count = gmt_geometry_control_points_count_get_f(mesh);
    // In place, a point listed in two groups must still be carried from where it was,
    // not from where the first group put it.
    coord3* from = source;
    coord3* copy = nullptr;
    // The copy is needed only here: with separate arrays the source is never written, so each
    // group reads the original points anyway.
    if (source == destination && groups > 1 && point_count > 0) {
        copy = reinterpret_cast<coord3*>(mm_pointer_create(point_count * int32_t(sizeof(coord3))));
        if (!copy) return 1;
        std::memcpy(copy, source, size_t(point_count) * sizeof(coord3));
        from = copy;
    }
    for (int32_t n = 0; n < groups; ++n) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_index_f(mesh, n);
        if (!group) continue;
        GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_index_array_get_f(group);
        // Locked before the group is read, because the group keeps a pointer into this array until
        // its points are carried.
        if (indexes) dt_data_lock(indexes);
        skg_group carried;
        // A damaged group is reported and passed over; the remaining groups still move their
        // points.
        if (skg_group_read(group, joint_count, point_count, transforms, &carried))
            skg_points_carry(from, destination, carried);
        if (indexes) dt_data_unlock(indexes);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(copy));
    return 1;
}

ifs_indexed_face_set_class** skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, skg_skeleton_joint_transform_type* transforms,
    DT_DATA_DIRECTORY_TYPE_STRUCT** attributes, unsigned char texture_coordinates, unsigned char normals,
    float scale)
{
    const int32_t count = skg_skeleton_geometry_count_get_f(skeleton);
    // Cleared, so that a build that stops halfway leaves null slots, which the disposal skips.
    auto** sets = reinterpret_cast<ifs_indexed_face_set_class**>(
        mm_pointer_create_clear_f(count * int32_t(sizeof(ifs_indexed_face_set_class*))));
    if (!sets) return nullptr;
    // Logged once here rather than once per mesh; the first mesh then fails and ends the build.
    // With no meshes the array comes back without any set.
    if (count > 0 && !skh_hooks.skin_face_set_create)
        em_log_printf("skinned face sets: the renderer's face sets are not installed");
    for (int32_t j = 0; j < count; ++j) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton, j);
        DT_DATA_DIRECTORY_TYPE_STRUCT** layers =
            attributes ? dt_data_element_hndl_find_f(attributes, GMT_DATA_KIND_LAYER_DIRECTORY, j) : nullptr;
        ifs_indexed_face_set_class* set =
            mesh && skh_hooks.skin_face_set_create
                ? skh_hooks.skin_face_set_create(mesh, layers, scale, texture_coordinates, normals)
                : nullptr;
        // One mesh that cannot be built gives up the whole result, including the sets already
        // made.
        if (!set) {
            skg_indexed_face_set_array_dispose(skeleton, sets);
            return nullptr;
        }
        // Stored before the vertices are checked, so that the disposal below frees this set as
        // well.
        sets[j] = set;
        int32_t vertex_count = 0;
        coord3* vertices = skh_hooks.skin_face_set_vertices_get ? skh_hooks.skin_face_set_vertices_get(set, &vertex_count)
                                                               : nullptr;
        // The skinning indexes the vertices by control point: a set with fewer cannot take it.
        if (!vertices || vertex_count < gmt_geometry_control_points_count_get_f(mesh)) {
            skg_parameter_error();
            skg_indexed_face_set_array_dispose(skeleton, sets);
            return nullptr;
        }
        // Source and destination are the same array, so the set's vertices are posed where they
        // lie.
        skg_skeleton_geometry_deform__points_f(mesh, skeleton, vertices, vertices, transforms, 0.0f);
    }
    return sets;
}

void skg_indexed_face_set_array_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                        ifs_indexed_face_set_class** sets)
{
    if (!sets) return;
    // The array carries no length of its own: the count comes from the skeleton, so its geometry
    // list must not gain or lose meshes between creating the sets and disposing of them.
    const int32_t count = skg_skeleton_geometry_count_get_f(skeleton);
    for (int32_t j = 0; j < count; ++j)
        if (sets[j] && skh_hooks.skin_face_set_delete) skh_hooks.skin_face_set_delete(sets[j]);
    mm_pointer_dispose(reinterpret_cast<char*>(sets));
}

// ---- part objects from skin meshes ----

unsigned char skg_seleton_geometry_part_objects_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    if (!skg_is_mesh(mesh)) {
        skg_parameter_error();
        return 0;
    }
    // Owned here and freed at the end on both routes; each group's cut is taken from it.
    pob_indexed_face_set_type* whole = gmt_geometry_mesh_index_face_set_create_f(mesh);
    if (!whole) return 0;
    unsigned char built = 0;
    const int32_t groups = gmt_geometry_joint_link_count_get_f(mesh);
    if (groups > 0) {
        // Comparing counts stops the loop at the first new error, while an error that was pending
        // before the call does not keep it from starting.
        const int16_t errors_before = em_error_count_get_f();
        for (int32_t n = 0; n < groups && em_error_count_get_f() == errors_before; ++n) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_index_f(mesh, n);
            GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_index_array_get_f(group);
            GMT_GEOMETRY_JOINT_LINK_INFO_TYPE_STRUCT** info = gmt_geometry_joint_link_group_info_get_f(group);
            if (!indexes || !info) continue;
            const int32_t count = (*indexes)->element_count;
            if (count == 0) continue;
            dt_data_lock(indexes);
            // The cut reads the indexes through a raw pointer, hence the lock around this call
            // alone. When no cut comes back, the group gets no part object.
            pob_indexed_face_set_type* cut = gmt_index_face_set_intersection_f(
                whole, reinterpret_cast<const int32_t*>(dt_data_element_index_ptr_get_f(indexes, 0)), count, 1);
            dt_data_unlock(indexes);
            if (cut) {
                // The link's translation serves as the part's origin, so the cut points end up
                // relative to the joint rather than to the mesh.
                coord3 origin;
                std::memcpy(&origin, reinterpret_cast<const char*>(*info) +
                                         offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, transform_link_translation),
                            sizeof origin);
                // The result is not needed: a failure that reports an error ends the loop through
                // the error count.
                skg_part_object_attach(skeleton, gmt_geometry_joint_link_group_joint_id_get_f(group), cut, &origin);
                pob_delete_indexed_face_set(cut);
            }
        }
        built = 1;
    } else {
        const int32_t id = dt_data_id_get_f(mesh);
        // Narrowing an id such as 70000 directly would give 4464, possibly a real joint. An id out
        // of range becomes -1 instead, which names no joint.
        const int16_t joint = id >= INT16_MIN && id <= INT16_MAX ? int16_t(id) : int16_t(-1);
        // Without a link there is no origin to subtract, so the points keep their coordinates.
        built = skg_part_object_attach(skeleton, joint, whole, nullptr) ? 1 : 0;
    }
    pob_delete_indexed_face_set(whole);
    return built;
}

unsigned char skg_seleton_geometry_list_part_objects_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    const int32_t count = skg_skeleton_geometry_count_get_f(skeleton);
    for (int32_t j = 0; j < count; ++j) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton, j);
        if (mesh) skg_seleton_geometry_part_objects_add_f(skeleton, mesh);
        // Tests the pending error state, so the loop ends after the first mesh that leaves an
        // error; part objects attached before that stay on their joints.
        if (em_error_occurred_f()) return 0;
    }
    return 1;
}

// Foretells which joints the part object cut would serve, without building anything: it applies
// the same tests to the groups and falls back to the mesh's id in the same way.
int32_t skg_skeleton_geometry_cut_joints_mark_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t mesh_index,
                                                unsigned char* marks, int32_t count)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton, mesh_index);
    if (!marks || count <= 0 || !skg_is_mesh(mesh)) return 0;
    int32_t marked = 0;
    auto mark = [&](int32_t joint) {
        // Marks already set are not counted again. With clear marks, groups for joints 3, 3 and 7
        // give a result of 2. Callers can therefore pass the same marks for several meshes and add
        // up the results.
        if (joint < 0 || joint >= count || marks[joint]) return;
        marks[joint] = 1;
        ++marked;
    };
    const int32_t groups = gmt_geometry_joint_link_count_get_f(mesh);
    if (groups <= 0) mark(dt_data_id_get_f(mesh));
    for (int32_t n = 0; n < groups; ++n) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_index_f(mesh, n);
        GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = gmt_geometry_joint_link_index_array_get_f(group);
        // These must stay the same conditions as in the cut, or joints would be marked that get no
        // part object from their group.
        if (!indexes || !gmt_geometry_joint_link_group_info_get_f(group) || (*indexes)->element_count == 0) continue;
        mark(gmt_geometry_joint_link_group_joint_id_get_f(group));
    }
    return marked;
}
