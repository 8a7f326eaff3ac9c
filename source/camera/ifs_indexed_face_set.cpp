// Building indexed face sets: faces, fan triangulation, normals, texture coordinates and
// the seam fix; the meshes of skin meshes; part-object keys.
#include "ifs_indexed_face_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "skh_skeleton_hooks.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pob_part_object_faces.h"

namespace {

// Turns part objects and skin meshes into vertex and face arrays that one mesh object owns, then
// adds normals, texture coordinates and triangles. A build step fills an empty mesh and sets its
// bounds, which the texture mappings read for their centre and extents. Normals are computed while
// the faces are still whole polygons, and the fan split comes last. Seams are handled by
// duplicating vertices, so the arrays that run parallel to the points must grow with them. The end
// of the code numbers part objects with keys and installs the skin-mesh hooks.
constexpr double kPi = 3.141592653589793;
// The full turn the angle mappings divide by, as the program has always used it (it
// differs from 2 pi in the eleventh digit).
constexpr double kTurn = 6.283185307169586;
// Serves two tests: the shortest normal that is scaled directly, and the smallest change in z for
// which an edge can cross the texture seam.
constexpr float kNormalTolerance = 0.0001f;

// Gives null without an error for a count of zero or less, so empty meshes fail quietly in the
// callers. A count whose byte size would not fit in int32_t is reported as memory full before the
// multiplication is narrowed. The contents are not cleared here.
template <typename T>
T* ifs_array_new(int64_t count)
{
    if (count <= 0 || count > INT32_MAX / int64_t(sizeof(T))) {
        if (count > 0) em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    return reinterpret_cast<T*>(mm_pointer_create(int32_t(count * int64_t(sizeof(T)))));
}

// Takes the pointer by reference so that the owner's field becomes null together with the release,
// and a later dispose cannot free the same block twice.
template <typename T>
void ifs_array_dispose(T*& array)
{
    mm_pointer_dispose(reinterpret_cast<char*>(array));
    array = nullptr;
}

// Normalised when longer than the tolerance; a shorter one is first made 100 times
// longer and normalised again.
void ifs_normal_normalize(coord3* n)
{
    const double length = std::sqrt(double(n->x) * n->x + double(n->y) * n->y + double(n->z) * n->z);
    if (length > kNormalTolerance) {
        n->x = float(n->x / length);
        n->y = float(n->y / length);
        n->z = float(n->z / length);
        return;
    }
    // Helps small triangles: two perpendicular edges of 0.005 give a cross product of length
    // 0.000025, which becomes 0.0025 after scaling and can then be normalised. A zero vector stays
    // zero, so callers can still get a normal that is not of unit length.
    if (length < kNormalTolerance) {
        n->x *= 100.0f;
        n->y *= 100.0f;
        n->z *= 100.0f;
        const double again = std::sqrt(double(n->x) * n->x + double(n->y) * n->y + double(n->z) * n->z);
        if (again > kNormalTolerance) {
            n->x = float(n->x / again);
            n->y = float(n->y / again);
            n->z = float(n->z / again);
        }
    }
}

// Keeps the mappings from dividing by zero on a flat box. With no extent in y, each p.y minus the
// minimum is 0, and 0 / 1 gives the coordinate 0.
float ifs_extent(float extent) { return extent == 0.0f ? 1.0f : extent; }

} // namespace

// ---- object ----

ifs_indexed_face_set_class* ifs_indexed_face_set_class::new_f()
{
    auto* mesh = new ifs_indexed_face_set_class;
    // The part readers are given this winding flag when the mesh is built, so a change to it has
    // to come before the build call.
    if (mesh) mesh->ccw_ = 1;
    return mesh;
}

// The arrays are raw pointers that the default destructor leaves alone; dispose is what releases
// them.
ifs_indexed_face_set_class::~ifs_indexed_face_set_class() = default;

void ifs_indexed_face_set_class::dispose()
{
    delete_indexed_face_set_f();
    obc_object_class::dispose();
}

// Empties the mesh for reuse: the build methods refuse a mesh that still has a face or vertex
// count. The bounds and the winding flag keep their values.
void ifs_indexed_face_set_class::delete_indexed_face_set_f()
{
    // The face count must still be valid here, since it tells how many faces have index arrays to
    // free.
    pob_free_face_type(m_face_set, m_num_faces);
    m_face_set = nullptr;
    m_num_faces = 0;
    ifs_array_dispose(vertices_);
    ifs_array_dispose(virgin_);
    ifs_array_dispose(vertex_normals_);
    ifs_array_dispose(face_normals_);
    ifs_array_dispose(uv_);
    vertex_count_ = 0;
    uv_count_ = 0;
    face_normal_count_ = 0;
    triangulated_ = 0;
}

// The untouched copy is made on the first call, from the points as they stand at that moment, and
// later calls return the same copy. A mesh without points gives null.
coord3* ifs_indexed_face_set_class::vertices_virgin_get_f()
{
    if (!virgin_ && vertices_) {
        virgin_ = ifs_array_new<coord3>(vertex_count_);
        if (virgin_) std::memcpy(virgin_, vertices_, size_t(vertex_count_) * sizeof(coord3));
    }
    return virgin_;
}

void ifs_indexed_face_set_class::bounds_get_f(float out[6]) const
{
    out[0] = bounds_[0].x;
    out[1] = bounds_[0].y;
    out[2] = bounds_[0].z;
    out[3] = bounds_[1].x;
    out[4] = bounds_[1].y;
    out[5] = bounds_[1].z;
}

// This is the middle of the bounding box, not the average of the points. The mappings and the seam
// search both use it, so they agree on where the seam lies.
void ifs_indexed_face_set_class::object_center_get(coord3* out) const
{
    out->x = (bounds_[0].x + bounds_[1].x) * 0.5f;
    out->y = (bounds_[0].y + bounds_[1].y) * 0.5f;
    out->z = (bounds_[0].z + bounds_[1].z) * 0.5f;
}

// Starting both corners from the first point avoids artificial start values. A mesh without points
// keeps its previous bounds.
void ifs_indexed_face_set_class::bounds_calc()
{
    if (!vertices_ || vertex_count_ <= 0) return;
    bounds_[0] = bounds_[1] = vertices_[0];
    for (int32_t i = 1; i < vertex_count_; ++i) {
        const coord3& p = vertices_[i];
        bounds_[0] = {std::fmin(bounds_[0].x, p.x), std::fmin(bounds_[0].y, p.y), std::fmin(bounds_[0].z, p.z)};
        bounds_[1] = {std::fmax(bounds_[1].x, p.x), std::fmax(bounds_[1].y, p.y), std::fmax(bounds_[1].z, p.z)};
    }
}

// ---- building ----

// Takes the set's points and faces (the set is freed); false when a face names a point
// the set does not have (nothing is taken then).
bool ifs_indexed_face_set_class::take_set(pob_indexed_face_set_type* set)
{
    // Indexes are checked once here, against 0 to num_points - 1, because the normal and seam code
    // uses them to address the arrays without testing them again.
    for (int32_t j = 0; j < set->num_faces; ++j)
        for (int32_t k = 0; k < set->faces[j].num_indices; ++k)
            if (set->faces[j].indices[k] < 0 || set->faces[j].indices[k] >= set->num_points) {
                pob_delete_indexed_face_set(set);
                return false;
            }
    vertices_ = set->points;
    vertex_count_ = set->num_points;
    m_face_set = set->faces;
    m_num_faces = set->num_faces;
    // Only the outer struct is released, because its point and face arrays now belong to the mesh.
    // The set is therefore gone after either result, and the caller must not touch it again.
    mm_pointer_dispose(reinterpret_cast<char*>(set));
    bounds_calc();
    return true;
}

namespace {

using ifs_part_reader = int32_t (*)(O3_OBJECT_3D_TYPE_STRUCT**, float, pob_indexed_face_set_type*, unsigned char);

pob_indexed_face_set_type* ifs_part_faces_read(O3_OBJECT_3D_TYPE_STRUCT** object, float scale, bool ccw,
                                               ifs_part_reader reader)
{
    // The struct starts cleared so that a reader that fails halfway leaves null pointers and zero
    // counts in the fields it never reached, which the delete below depends on.
    auto* set = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(sizeof(pob_indexed_face_set_type)));
    if (!set) return nullptr;
    if (!reader(object, scale, set, ccw ? 1 : 0)) {
        pob_delete_indexed_face_set(set);
        return nullptr;
    }
    return set;
}

} // namespace

bool ifs_indexed_face_set_class::build_indexed_face_set_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale)
{
    // A mesh that already has content is refused, since take_set overwrites the array pointers
    // without freeing what they held.
    if (m_num_faces || vertex_count_ || !object) return false;
    pob_indexed_face_set_type* set = ifs_part_faces_read(object, scale, ccw_, pob_indexed_faces_with_scale_get_f);
    return set && take_set(set);
}

bool ifs_indexed_face_set_class::build_unindexed_face_set_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale)
{
    // Same contract as the indexed build, including the refusal of a filled mesh; the difference
    // is the reader that supplies the points and faces.
    if (m_num_faces || vertex_count_ || !object) return false;
    pob_indexed_face_set_type* set = ifs_part_faces_read(object, scale, ccw_, pob_faces_with_scale_get_f);
    return set && take_set(set);
}

// The scale argument is ignored, and neither it nor the winding flag is passed on, so the mesh
// takes the points and corner order that the geometry call supplies.
bool ifs_indexed_face_set_class::build_geometry_indexed_face_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh, float)
{
    if (m_num_faces || vertex_count_ || !skin_mesh) return false;
    pob_indexed_face_set_type* set = gmt_geometry_mesh_index_face_set_create_f(skin_mesh);
    return set && take_set(set);
}

bool ifs_indexed_face_set_class::build_material_indexed_face_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh,
                                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** layer,
                                                                   int32_t material,
                                                                   ifs_indexed_face_set_class* source)
{
    if (m_num_faces || vertex_count_ || !source || !source->vertices_) return false;
    pob_part_face_type* faces = nullptr;
    int32_t count = 0;
    if (!gmt_geometry_mesh_material_faces_create_f(skin_mesh, layer, material, &faces, &count)) return false;
    em_log_printf(" build_material_indexed_face_set_f m_num_faces %ld m_face_set %ld ", long(count),
                  long(reinterpret_cast<intptr_t>(faces) & 0x7fffffff));
    // The material's faces number their points as in the source mesh, so they are checked against
    // the source's vertex count before anything is stored. The faces are still local at this stage
    // and have to be freed on each failure path.
    for (int32_t j = 0; j < count; ++j)
        for (int32_t k = 0; k < faces[j].num_indices; ++k)
            if (faces[j].indices[k] < 0 || faces[j].indices[k] >= source->vertex_count_) {
                pob_free_face_type(faces, count);
                return false;
            }
    vertices_ = ifs_array_new<coord3>(source->vertex_count_);
    if (!vertices_) {
        pob_free_face_type(faces, count);
        return false;
    }
    // All of the source's points are copied, even those this material never uses, so that the face
    // indexes remain valid without renumbering. The mesh does not depend on the source afterwards.
    std::memcpy(vertices_, source->vertices_, size_t(source->vertex_count_) * sizeof(coord3));
    vertex_count_ = source->vertex_count_;
    m_face_set = faces;
    m_num_faces = count;
    // This may add vertices, so it has to come before normals are computed; the normal array is
    // then sized for the copies as well. The bounds do not change, as a copy has the same position
    // as its original.
    material_uv_set_f(skin_mesh, layer, material);
    bounds_calc();
    return true;
}

// The material's texture coordinates, where its layer has them. They belong to face
// corners: a point whose corners carry different coordinates (a seam) becomes one vertex
// per coordinate, so each corner shows its own part of the picture. Without coordinates
// (or when they cannot be had) the set stays as it is and is drawn untextured.
void ifs_indexed_face_set_class::material_uv_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material)
{
    COORD2* corner_uv = nullptr;
    int32_t corner_count = 0;
    if (!gmt_geometry_mesh_material_uv_create_f(skin_mesh, layer, material, &corner_uv, &corner_count)) return;
    int64_t corners = 0;
    for (int32_t j = 0; j < m_num_faces; ++j) corners += m_face_set[j].num_indices;
    // Coordinates are matched to corners purely by running number, face after face. If the totals
    // differ, the numbering would slip, so the coordinates are dropped and the set stays
    // untextured.
    if (corners != corner_count) {
        mm_pointer_dispose(reinterpret_cast<char*>(corner_uv));
        return;
    }
    // Each corner's vertex: the point itself the first time it is met, a copy of it for
    // every other coordinate it is met with.
    struct vertex_uv {
        int32_t point;
        COORD2 uv;
    };
    std::vector<vertex_uv> made;  // the copies, numbered from vertex_count_ on
    std::vector<int32_t> first(size_t(vertex_count_), -1);  // corner that first met the point
    std::vector<int32_t> vertex_of(static_cast<size_t>(corner_count));
    // The comparison is exact, so even a tiny difference between two coordinates produces a
    // separate vertex.
    const auto same = [](const COORD2& a, const COORD2& b) { return a.x == b.x && a.y == b.y; };
    int32_t n = 0;
    for (int32_t j = 0; j < m_num_faces; ++j)
        for (int32_t k = 0; k < m_face_set[j].num_indices; ++k, ++n) {
            const int32_t v = m_face_set[j].indices[k];
            const COORD2& uv = corner_uv[n];
            // Example with 8 points: corner 2 meets point 3 with (0.1, 0.5) and keeps vertex 3.
            // Corner 7 meets it with (0.9, 0.5) and gets the first copy, vertex 8. Corner 11 with
            // (0.9, 0.5) again finds that copy and reuses vertex 8.
            if (first[size_t(v)] < 0 || same(corner_uv[first[size_t(v)]], uv)) {
                if (first[size_t(v)] < 0) first[size_t(v)] = n;
                vertex_of[size_t(n)] = v;
                continue;
            }
            int32_t copy = -1;
            // The search runs through all copies made so far, so its cost grows with the number of
            // seam corners times the number of copies.
            for (size_t m = 0; m < made.size() && copy < 0; ++m)
                if (made[m].point == v && same(made[m].uv, uv)) copy = vertex_count_ + int32_t(m);
            if (copy < 0) {
                copy = vertex_count_ + int32_t(made.size());
                made.push_back({v, uv});
            }
            vertex_of[size_t(n)] = copy;
        }
    const int64_t total = int64_t(vertex_count_) + int64_t(made.size());
    // The total is tested before it is narrowed to int32_t. Both new arrays are obtained before
    // the mesh is changed, so a failure leaves points and faces as they were.
    coord3* vertices = total <= INT32_MAX / int64_t(sizeof(coord3)) ? ifs_array_new<coord3>(int32_t(total)) : nullptr;
    coord2* uv = vertices ? ifs_array_new<coord2>(int32_t(total)) : nullptr;
    if (!vertices || !uv) {
        ifs_array_dispose(vertices);
        ifs_array_dispose(uv);
        mm_pointer_dispose(reinterpret_cast<char*>(corner_uv));
        return;
    }
    std::memcpy(vertices, vertices_, size_t(vertex_count_) * sizeof(coord3));
    // A point that no corner uses still needs an entry, because the coordinate array runs parallel
    // to the vertices; it gets (0, 0).
    for (int32_t v = 0; v < vertex_count_; ++v)
        uv[v] = first[size_t(v)] < 0 ? coord2{0.0f, 0.0f} : corner_uv[first[size_t(v)]];
    for (size_t m = 0; m < made.size(); ++m) {
        vertices[size_t(vertex_count_) + m] = vertices_[made[m].point];
        uv[size_t(vertex_count_) + m] = made[m].uv;
    }
    // The faces must be walked in the same order as in the first pass, since n is the only link
    // between a corner and its chosen vertex.
    n = 0;
    for (int32_t j = 0; j < m_num_faces; ++j)
        for (int32_t k = 0; k < m_face_set[j].num_indices; ++k, ++n) m_face_set[j].indices[k] = vertex_of[size_t(n)];
    ifs_array_dispose(vertices_);
    vertices_ = vertices;
    vertex_count_ = int32_t(total);
    // The mesh takes over the uv array here, so only the corner list remains to be released.
    uv_mapping_set_f(int32_t(total), uv);
    mm_pointer_dispose(reinterpret_cast<char*>(corner_uv));
}

// ---- triangulation ----

bool ifs_indexed_face_set_class::fan_triangulate_f()
{
    // Counts the triangles first: a face with n corners yields n - 2, so a triangle, a quad and a
    // pentagon need 1 + 2 + 3 = 6. A face with fewer than three corners fails the whole call and
    // leaves the faces as they are.
    int64_t target = 0;
    for (int32_t j = 0; j < m_num_faces; ++j) {
        const int32_t n = m_face_set[j].num_indices;
        if (n <= 2) {
            triangulated_ = 0;
            return false;
        }
        target += n == 3 ? 1 : n - 2;
    }
    // Each face yields at least one triangle, so equal totals mean that all faces are triangles
    // already. A mesh without faces also ends here, with success.
    if (target == m_num_faces) {
        triangulated_ = 1;
        return true;
    }
    auto* faces = reinterpret_cast<pob_part_face_type*>(
        target <= INT32_MAX / int64_t(sizeof(pob_part_face_type))
            ? mm_pointer_create_clear_f(int32_t(target * int64_t(sizeof(pob_part_face_type))))
            : nullptr);
    if (!faces) {
        triangulated_ = 0;
        return false;
    }
    int32_t made = 0;
    for (int32_t j = 0; j < m_num_faces; ++j) {
        const pob_part_face_type& face = m_face_set[j];
        // The fan starts at corner 0: a quad 0 1 2 3 becomes (0, 1, 2) and (0, 2, 3). The corner
        // order, and with it the facing side, is kept. The shape is covered correctly when the
        // polygon is convex.
        for (int32_t k = 1; k + 1 < face.num_indices; ++k) {
            auto* indices = ifs_array_new<int32_t>(3);
            if (!indices) {
                // Only the triangles completed so far own index arrays, hence the count made. The
                // old faces have not been touched yet and stay in use.
                pob_free_face_type(faces, made);
                triangulated_ = 0;
                return false;
            }
            indices[0] = face.indices[0];
            indices[1] = face.indices[k];
            indices[2] = face.indices[k + 1];
            faces[made++] = {3, indices};
        }
    }
    // Face normals are not split along with the faces. They keep the numbering of the polygons, so
    // anything that pairs them with faces has to run before this point.
    pob_free_face_type(m_face_set, m_num_faces);
    m_face_set = faces;
    m_num_faces = int32_t(target);
    triangulated_ = 1;
    return true;
}

// ---- normals ----

bool ifs_indexed_face_set_class::vertex_normals_from_faces()
{
    ifs_array_dispose(vertex_normals_);
    vertex_normals_ = ifs_array_new<coord3>(vertex_count_);
    if (!vertex_normals_) return false;
    // The loop below adds into these entries, so they must start from zero. A point that belongs
    // to no face keeps a zero normal.
    std::memset(vertex_normals_, 0, size_t(vertex_count_) * sizeof(coord3));
    const int32_t faces = std::min(m_num_faces, face_normal_count_);
    for (int32_t j = 0; j < faces; ++j)
        for (int32_t k = 0; k < m_face_set[j].num_indices; ++k) {
            // Each face counts equally, whatever its area: normals (1, 0, 0) and (0, 1, 0) add up
            // to (1, 1, 0), which normalises to about (0.707, 0.707, 0). Opposite normals cancel
            // to zero.
            coord3& n = vertex_normals_[m_face_set[j].indices[k]];
            n.x += face_normals_[j].x;
            n.y += face_normals_[j].y;
            n.z += face_normals_[j].z;
        }
    for (int32_t i = 0; i < vertex_count_; ++i) ifs_normal_normalize(&vertex_normals_[i]);
    return true;
}

// Computes one normal per face, then averages them at the vertices. An empty mesh gives false,
// because a zero count yields no array. On failure neither kind of normal is left behind.
bool ifs_indexed_face_set_class::normals_calc_f()
{
    ifs_array_dispose(face_normals_);
    ifs_array_dispose(vertex_normals_);
    face_normal_count_ = 0;
    face_normals_ = ifs_array_new<coord3>(m_num_faces);
    if (!face_normals_ || vertex_count_ <= 0) {
        ifs_array_dispose(face_normals_);
        return false;
    }
    face_normal_count_ = m_num_faces;
    for (int32_t j = 0; j < m_num_faces; ++j) {
        const pob_part_face_type& face = m_face_set[j];
        coord3 n = {0, 0, 0};
        if (face.num_indices >= 3) {
            const coord3 &v0 = vertices_[face.indices[0]], &v1 = vertices_[face.indices[1]],
                         &v2 = vertices_[face.indices[2]];
            // The product of these edges points to the side from which the corners run clockwise
            // in right-handed axes: (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, -1). Swapping the
            // operands would flip the lighting. Only the first three corners count, so a polygon
            // that starts with three points in line gets a zero normal.
            const coord3 a = {v1.x - v2.x, v1.y - v2.y, v1.z - v2.z};
            const coord3 b = {v0.x - v1.x, v0.y - v1.y, v0.z - v1.z};
            n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
            ifs_normal_normalize(&n);
        }
        face_normals_[j] = n;
    }
    if (!vertex_normals_from_faces()) {
        ifs_array_dispose(face_normals_);
        face_normal_count_ = 0;
        return false;
    }
    return true;
}

// Takes ownership of the normals in each case: they are either stored or freed, so the caller must
// not free them. Existing normals are dropped first, whatever the outcome.
bool ifs_indexed_face_set_class::normals_set_f(int32_t count, coord3* normals, int32_t binding)
{
    ifs_array_dispose(face_normals_);
    ifs_array_dispose(vertex_normals_);
    face_normal_count_ = 0;
    switch (binding) {
    // One normal per face, so this has to be called while the faces still have the numbering the
    // normals were made for, that is before the fan split.
    case JON_BINDING_TYPE_FACE:
        if (count != m_num_faces) break;
        face_normals_ = normals;
        face_normal_count_ = count;
        return vertex_normals_from_faces();
    case JON_BINDING_TYPE_VERTEX:
        if (count != vertex_count_) break;
        vertex_normals_ = normals;
        return true;
    case JON_BINDING_TYPE_OBJECT: {
        if (count != 1) break;
        // The value is copied out before its array is freed, then repeated for each vertex.
        const coord3 one = normals[0];
        ifs_array_dispose(normals);
        vertex_normals_ = ifs_array_new<coord3>(vertex_count_);
        if (!vertex_normals_) return false;
        for (int32_t i = 0; i < vertex_count_; ++i) vertex_normals_[i] = one;
        return true;
    }
    // An unknown binding counts as success but leaves the mesh without normals.
    default:
        ifs_array_dispose(normals);
        return true;
    }
    // A count that does not fit its binding: the normals are computed instead.
    ifs_array_dispose(normals);
    return normals_calc_f();
}

// ---- texture coordinates ----

void ifs_indexed_face_set_class::uv_mapping_set_f(int32_t count, coord2* coordinates)
{
    // Replaces the old coordinates and owns the new array; null removes the mapping. The count is
    // not compared with the vertex count here, and the seam fix skips a mesh where the two differ.
    ifs_array_dispose(uv_);
    uv_ = coordinates;
    uv_count_ = coordinates ? count : 0;
}

// Gives one uninitialised entry per vertex, which the calling mapping must fill completely. A mesh
// without vertices gives false.
bool ifs_indexed_face_set_class::uv_array_new()
{
    ifs_array_dispose(uv_);
    uv_count_ = 0;
    uv_ = ifs_array_new<coord2>(vertex_count_);
    if (!uv_) return false;
    uv_count_ = vertex_count_;
    return true;
}

bool ifs_indexed_face_set_class::decal_yaxis_uv_calc_f()
{
    if (!uv_array_new()) return false;
    coord3 c;
    object_center_get(&c);
    const float ex = ifs_extent(bounds_[1].x - bounds_[0].x), ez = ifs_extent(bounds_[1].z - bounds_[0].z);
    for (int32_t i = 0; i < vertex_count_; ++i) {
        const coord3& p = vertices_[i];
        // The picture is projected along y, with x and z scaled to 0 to 1 across the box. In a box
        // from x = 0 to 2, x = 0.5 gives u = 0.25.
        float u = (p.x - bounds_[0].x) / ex, v = (p.z - bounds_[0].z) / ez;
        // Points above the centre height get the negated coordinates, so 0.25 becomes -0.25, which
        // a repeating texture shows as 0.75. A point exactly at centre height keeps the positive
        // values.
        if (p.y - c.y > 0) {
            u = -u;
            v = -v;
        }
        uv_[i] = {u, v};
    }
    return true;
}

bool ifs_indexed_face_set_class::decal_zaxis_uv_calc_f()
{
    if (!uv_array_new()) return false;
    coord3 c;
    object_center_get(&c);
    const float ex = ifs_extent(bounds_[1].x - bounds_[0].x), ey = ifs_extent(bounds_[1].y - bounds_[0].y);
    for (int32_t i = 0; i < vertex_count_; ++i) {
        const coord3& p = vertices_[i];
        // Same projection as the y-axis decal, but along z: x and y give the coordinates, and
        // points beyond the centre in z are negated.
        float u = (p.x - bounds_[0].x) / ex, v = (p.y - bounds_[0].y) / ey;
        if (p.z - c.z > 0) {
            u = -u;
            v = -v;
        }
        uv_[i] = {u, v};
    }
    return true;
}

bool ifs_indexed_face_set_class::cylindrical_yaxis_uv_calc_f()
{
    if (!uv_array_new()) return false;
    coord3 c;
    object_center_get(&c);
    const float ey = ifs_extent(bounds_[1].y - bounds_[0].y);
    for (int32_t i = 0; i < vertex_count_; ++i) {
        const coord3& p = vertices_[i];
        const double angle = std::atan2(double(p.z - c.z), double(p.x - c.x));
        // The angle runs from -pi to pi around the y axis, so u runs from 0 to 1. Seen from the
        // centre, -z gives 0.25, +x gives 0.5 and +z gives 0.75. At -x the value jumps between 1
        // and 0, which is the seam the call below repairs.
        uv_[i] = {float((angle + kPi) / kTurn), (p.y - bounds_[0].y) / ey};
    }
    return eliminate_texture_wrap_f();
}

bool ifs_indexed_face_set_class::spherical_uv_calc_f()
{
    if (!uv_array_new()) return false;
    coord3 c;
    object_center_get(&c);
    for (int32_t i = 0; i < vertex_count_; ++i) {
        const coord3 d = {vertices_[i].x - c.x, vertices_[i].y - c.y, vertices_[i].z - c.z};
        double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        // A point at the centre has no direction. A length of 1 avoids the division by zero and
        // places it at u = 0.5, v = 0.5.
        if (length == 0) length = 1;
        const double angle = std::atan2(double(d.z), double(d.x));
        // The height angle gives v = 0 at the lowest direction, 0.5 level with the centre and 1 at
        // the top; u is found as in the cylindrical mapping.
        uv_[i] = {float((angle + kPi) / kTurn), float(std::asin(d.y / length) / kPi + 0.5)};
    }
    return eliminate_texture_wrap_f();
}

namespace {

// Whether the edge between A and B (relative to the centre) crosses the seam: the
// half-plane z = 0, x < 0.
bool ifs_edge_crosses_seam(const coord3& a, const coord3& b)
{
    const float dz = b.z - a.z;
    if (std::fabs(dz) <= kNormalTolerance) return false;
    // Finds where the edge's line meets z = 0. From (-1, 0, 1) to (-1, 0, -1), dz is -2, t is 0.5
    // and x is -1, so it crosses. With x = 1 at both ends it meets the plane on the far side from
    // the seam and does not count.
    const float t = -a.z / dz;
    const float x = a.x + t * (b.x - a.x);
    const float z = a.z + t * dz;
    // The range test rejects lines that reach z = 0 outside the edge: z values 1 and 3 give t =
    // -0.5 and z = 0, which is not between them.
    return z >= std::fmin(a.z, b.z) && z <= std::fmax(a.z, b.z) && x < 0;
}

} // namespace

bool ifs_indexed_face_set_class::eliminate_texture_wrap_f()
{
    // Works on one coordinate per vertex; without coordinates, or with a different count, there is
    // nothing to repair and the call succeeds.
    if (!uv_ || uv_count_ != vertex_count_) return true;
    coord3 c;
    object_center_get(&c);
    std::vector<uint8_t> marked(size_t(m_num_faces), 0);
    int64_t room = vertex_count_;
    for (int32_t j = 0; j < m_num_faces; ++j) {
        const pob_part_face_type& face = m_face_set[j];
        const int32_t n = face.num_indices;
        for (int32_t k = 0; k < n && !marked[size_t(j)]; ++k) {
            const coord3& va = vertices_[face.indices[k]];
            const coord3& vb = vertices_[face.indices[(k + 1) % n]];
            if (ifs_edge_crosses_seam({va.x - c.x, va.y - c.y, va.z - c.z}, {vb.x - c.x, vb.y - c.y, vb.z - c.z}))
                marked[size_t(j)] = 1;
        }
        // Reserves the worst case, a copy for each corner of a marked face: 100 vertices and two
        // marked quads give room for 108.
        if (marked[size_t(j)]) room += n;
    }
    if (room == vertex_count_) return true;
    if (room > INT32_MAX / int64_t(sizeof(coord3))) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return false;
    }
    auto* vertices = reinterpret_cast<coord3*>(
        mm_pointer_realloc(reinterpret_cast<char*>(vertices_), int32_t(room * int64_t(sizeof(coord3)))));
    if (!vertices) return false;
    // Each resized block is stored at once, since the old address may no longer be valid if a
    // later resize fails. The counts change only at the end, so until then they describe the
    // original vertices.
    vertices_ = vertices;
    if (vertex_normals_) {
        auto* normals = reinterpret_cast<coord3*>(
            mm_pointer_realloc(reinterpret_cast<char*>(vertex_normals_), int32_t(room * int64_t(sizeof(coord3)))));
        if (!normals) return false;
        vertex_normals_ = normals;
    }
    auto* uv = reinterpret_cast<coord2*>(
        mm_pointer_realloc(reinterpret_cast<char*>(uv_), int32_t(room * int64_t(sizeof(coord2)))));
    if (!uv) return false;
    uv_ = uv;
    int32_t used = vertex_count_;
    for (int32_t j = 0; j < m_num_faces; ++j) {
        if (!marked[size_t(j)]) continue;
        pob_part_face_type& face = m_face_set[j];
        for (int32_t k = 0; k < face.num_indices; ++k) {
            const int32_t v = face.indices[k];
            // Corners just past the seam are moved one turn on. A face with u values 0.95 and 0.05
            // would stretch 0.9 of the picture backwards across itself; with 1.05 instead of 0.05
            // it spans 0.1. Corners from 0.5 upwards already lie on the right side.
            if (uv_[v].x >= 0.5f) continue;
            vertices_[used] = vertices_[v];
            // The copy takes the same normal, so shading stays continuous across the seam.
            if (vertex_normals_) vertex_normals_[used] = vertex_normals_[v];
            uv_[used] = {uv_[v].x + 1.0f, uv_[v].y};
            // Only this face is redirected to the copy. Neighbours that do not cross the seam go
            // on using the original vertex with its lower u.
            face.indices[k] = used++;
        }
    }
    // Only the copies actually made are counted; the unused part of the reserved room stays at the
    // end of the arrays.
    vertex_count_ = used;
    uv_count_ = used;
    return true;
}

// ---- skin meshes ----

ifs_indexed_face_set_class* ifs_indexed_face_set_create_from_geometry_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh,
                                                                        DT_DATA_DIRECTORY_TYPE_STRUCT**, float scale,
                                                                        unsigned char, unsigned char normals_wanted)
{
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_class::new_f();
    if (!mesh) return nullptr;
    // The order matters: normals are computed before the fan split so that a quad adds its normal
    // once at each corner. Split first, corners 0 and 2 would count it twice. An empty mesh or any
    // failed step disposes the mesh and gives null.
    if (!mesh->build_geometry_indexed_face_set_f(skin_mesh, scale) || mesh->num_faces_get_f() == 0 ||
        mesh->num_vertices_get_f() == 0 || (normals_wanted && !mesh->normals_calc_f()) ||
        !mesh->fan_triangulate_f()) {
        obc_object_dispose(mesh);
        return nullptr;
    }
    return mesh;
}

ifs_indexed_face_set_class* ifs_indexed_face_set_create_for_material_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh, DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material,
    ifs_indexed_face_set_class* source, float, unsigned char, unsigned char normals_wanted)
{
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_class::new_f();
    if (!mesh) return nullptr;
    // The source must still hold its vertices at this call, because the material's mesh copies
    // them.
    if (!mesh->build_material_indexed_face_set_f(skin_mesh, layer, material, source)) {
        obc_object_dispose(mesh);
        return nullptr;
    }
    em_log_printf("build_material_indexed_face_set_f - after num_faces_get_f %ld num_vertices_get_f %ld ",
                  long(mesh->num_faces_get_f()), long(mesh->num_vertices_get_f()));
    // A material that has no faces in this skin mesh gives null, just like a failure, so the
    // caller cannot tell the two apart from the result.
    if (mesh->num_faces_get_f() == 0 || mesh->num_vertices_get_f() == 0 ||
        (normals_wanted && !mesh->normals_calc_f())) {
        obc_object_dispose(mesh);
        return nullptr;
    }
    if (!mesh->fan_triangulate_f()) {
        em_log_printf("fan_triangulate_f  failed");
        obc_object_dispose(mesh);
        return nullptr;
    }
    // Only the low 31 bits of the address are logged, enough to match log entries but not to serve
    // as a pointer.
    em_log_printf("indexed_face_set_ptr return %ld ", long(reinterpret_cast<intptr_t>(mesh) & 0x7fffffff));
    return mesh;
}

// Disposes the held mesh but not the struct itself. Clearing the field makes a second call
// harmless, and null is accepted; the result is true in each case.
bool ifs_deallocate_struct(ifs_indexed_face_set_struct* plain)
{
    if (plain && plain->set) {
        obc_object_dispose(plain->set);
        plain->set = nullptr;
    }
    return true;
}

// ---- part-object keys ----

void (*ifs_part_object_forget_hook)(int32_t key) = nullptr;

namespace {

// The last number handed out. Zero is never used as a key, because it is the answer for no key.
int32_t g_last_key = 0;

// Rides in the part object's memory-only field: the record store ends it with the
// object, which tells whoever keeps things by the key.
class ifs_part_object_key_class : public obc_object_class {
public:
    int32_t key;
    void dispose() override
    {
        // The listener is told while the key is still readable, before the base class finishes the
        // disposal.
        if (ifs_part_object_forget_hook) ifs_part_object_forget_hook(key);
        obc_object_class::dispose();
    }
};

} // namespace

// Gives a part object a number that stays the same for as long as the object carries its key
// holder. Null, a record of another kind, or a failure to attach the holder gives 0.
int32_t ifs_part_object_key_get_f(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!object || dt_data_kind_get_f(object) != O3_DATA_KIND_OBJECT) return 0;
    if (dtm_data_memory_only_field_kind_get_f(object) == DT_MEMORY_ONLY_FIELD_KIND_OBJ)
        if (auto* held = dynamic_cast<ifs_part_object_key_class*>(dtm_data_memory_only_field_obj_get_f(object)))
            return held->key;
    auto* held = new ifs_part_object_key_class;
    if (!held) return 0;
    // After the largest value the numbering restarts at 1, which avoids signed overflow and keeps
    // keys positive. A number could then repeat one that is still in use.
    if (g_last_key == INT32_MAX) g_last_key = 0;
    held->key = ++g_last_key;
    if (!dtm_data_memory_only_field_obj_set_f(object, held)) {
        // The field did not take the holder, so it still belongs to this function and has to be
        // disposed here.
        obc_object_dispose(held);
        return 0;
    }
    return held->key;
}

// ---- skin-mesh hooks ----

namespace {

ifs_indexed_face_set_class* ifs_skin_face_set_create(DT_DATA_HEADER_TYPE_STRUCT** mesh,
                                                     DT_DATA_HEADER_TYPE_STRUCT** layers, float scale,
                                                     uint8_t texture_coordinates, uint8_t normals)
{
    return ifs_indexed_face_set_create_from_geometry_f(mesh, layers, scale, texture_coordinates, normals);
}

COORD3* ifs_skin_face_set_vertices_get(ifs_indexed_face_set_class* set, int32_t* count)
{
    *count = set ? set->num_vertices_get_f() : 0;
    // The array stays the property of the set and ends with it. For a null set the result is null
    // with a count of 0.
    return set ? set->vertices_get_f() : nullptr;
}

void ifs_skin_face_set_delete(ifs_indexed_face_set_class* set) { obc_object_dispose(set); }

} // namespace

// Connects the skin-mesh code to the functions above through plain pointers. Running it again only
// stores the same pointers.
void ifs_skin_hooks_install()
{
    skh_hooks.skin_face_set_create = ifs_skin_face_set_create;
    skh_hooks.skin_face_set_vertices_get = ifs_skin_face_set_vertices_get;
    skh_hooks.skin_face_set_delete = ifs_skin_face_set_delete;
}
