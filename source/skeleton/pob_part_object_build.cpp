// Part objects built from faces and generated primitives, and read back as face sets.
#include "pob_part_object_build.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pob_part_object_faces.h"
#include "qt_quaternion.h"
#include "rsc_resource_ids.h"
#include "sk_skeleton.h"

namespace {

// The most points one addition may make: the float and fixed-point arrays of a part
// object are indexed by 32-bit counts of 12-byte points.
constexpr int64_t POB_POINTS_MAX = INT32_MAX / int64_t(sizeof(COORD3));

// The float point array is a child of the object's directory, so a null object or a plain,
// non-directory record gives null here instead of a lookup at a position it does not have.
DT_DATA_HEADER_TYPE_STRUCT** pob_float_points(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (!object || !dt_data_is_directory_f(object)) return nullptr;
    return dt_data_element_hndl_get_f(object, O3_POSITION_POINTS);
}

// The count before an addition is also the index of the first point that addition will write,
// which is how pob_appender::begin uses it.
int32_t pob_float_point_count(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    return dt_data_element_count_get_f(pob_float_points(object));
}

// Appends faces to a part object: room is made for all points and polygons first, then
// each face writes its own copies of its corners and names its first point.
class pob_appender {
public:
    // False (with the error posted) when the room cannot be made.
    bool begin(O3_OBJECT_3D_TYPE_STRUCT** object, int64_t points, int64_t faces)
    {
        // Stored before the null test and before anything can fail, so finish and the destructor
        // refer to the same object that begin grew and locked.
        object_ = object;
        if (!object) return false;
        first_point_ = pob_float_point_count(object);
        // The sum is made in 64 bits, so a huge request cannot wrap past the test. With 12-byte
        // points the limit is 2147483647 / 12 = 178956970, and the int32_t casts below lose
        // nothing once this has passed.
        if (points < 0 || faces < 0 || points + first_point_ > POB_POINTS_MAX || faces > POB_POINTS_MAX) {
            em_error_report_with_string_resource(RSC_TEXT_API_SHAPE_TOO_LARGE);
            return false;
        }
        // Points are grown before polygons, and both to their full size at once: the pointer taken
        // below stays usable only while nothing resizes the arrays.
        if (o3_object_points_count_set_e(object, first_point_ + int32_t(points))) return false;
        first_element_ = o3_object_geom_allocate_f(object, int32_t(faces));
        if (first_element_ < 0) {
            // Takes the room for points back, so that a failed polygon allocation leaves no points
            // that belong to no face.
            o3_object_points_count_set_e(object, first_point_);
            return false;
        }
        // The fixed-point form of the new points is made when the skeleton is completed;
        // until then it reads as not made (all zero).
        o3_object_unit_points_lock(object);
        // Clears the new tail alone; unit points that earlier additions already had are left as
        // they are. With no unit array there is nothing to clear.
        if (UN_COORD3* unit = o3_object_unit_points_get_f(object))
            std::memset(unit + first_point_, 0, size_t(points) * sizeof(UN_COORD3));
        o3_object_unit_points_unlock(object);
        // This lock is held across all face calls, because points_ is a raw pointer into the
        // handle's block. It is given up in finish, or in the destructor when finish is never
        // reached.
        o3_object_points_lock(object);
        locked_ = true;
        points_ = o3_object_points_get_f(object);
        // Kept as a handle and not as a pointer: the list is not locked here, so polygon_name asks
        // for the element's address each time it writes.
        list_ = dt_data_element_hndl_get_f(object, O3_POSITION_GEOM_INFO);
        next_point_ = first_point_;
        next_element_ = first_element_;
        // An addition of no points may go on without a point array. On false the lock is already
        // held, and the destructor releases it.
        return points_ != nullptr || points == 0;
    }

    // Copies n corners behind those already written. There is no room check here: the corners and
    // faces passed in all calls together must not exceed the totals given to begin.
    void face(const COORD3* corners, int32_t n)
    {
        std::memcpy(points_ + next_point_, corners, size_t(n) * sizeof(COORD3));
        // Must come before next_point_ moves, since the polygon records next_point_ as its first
        // point. If 10 points exist, a face of 4 and then one of 3 are named 10 and 14, and
        // next_point_ ends at 17.
        polygon_name();
        next_point_ += n;
    }

    // A face whose corners are points[indices[k] - base] (indices checked by the caller).
    void face(const COORD3* points, const int32_t* indices, int32_t n, int32_t base)
    {
        // Each use of an index makes its own copy, so a point named by three faces is stored three
        // times. With base 1, index 1 reads points[0].
        for (int32_t k = 0; k < n; ++k) points_[next_point_ + k] = points[indices[k] - base];
        polygon_name();
        next_point_ += n;
    }

    // The points added so far (valid until finish).
    coord3* added() { return points_ + first_point_; }
    // Counts what the face calls have written so far, not the room begin made, so it grows from 0
    // with each face.
    int32_t added_count() const { return next_point_ - first_point_; }

    // Counts the new polygons' points (and the one before them, whose points ended at the
    // old end) and widens the bounds by the new points; 1, or 0 when an error is pending.
    // Only what was added is looked at, so that an object built from many small shapes
    // (a joint with thousands of bones) grows in linear time.
    int32_t finish()
    {
        // With no earlier points there are no earlier bounds to widen, so the polygon counts and
        // the box are worked out over the whole object. The lock goes first, because
        // pob_part_object_bounds_calc takes its own.
        if (first_point_ == 0 || !points_) {
            if (locked_) o3_object_points_unlock(object_);
            locked_ = false;
            o3_object_geom_point_count_set(object_);
            pob_part_object_bounds_calc(object_);
            // The answer reflects the pending error state and undoes nothing: on 0 the faces
            // written above are still in the object.
            return em_error_occurred_f() ? 0 : 1;
        }
        // The bounds every add leaves cover the points before this one.
        coord3 box[2];
        // The stored box is the starting value and is only ever widened below. A caller that moves
        // points without renewing the bounds would therefore leave a box that stays wrong through
        // later additions.
        o3_object_bounds_get(object_, box);
        for (int32_t i = first_point_; i < next_point_; ++i) {
            const coord3& p = points_[i];
            box[0] = {std::min(box[0].x, p.x), std::min(box[0].y, p.y), std::min(box[0].z, p.z)};
            box[1] = {std::max(box[1].x, p.x), std::max(box[1].y, p.y), std::max(box[1].z, p.z)};
        }
        if (locked_) o3_object_points_unlock(object_);
        locked_ = false;
        o3_object_bounds_set(object_, box);
        o3_object_geom_point_count_set_from(object_, first_element_ - 1);
        return em_error_occurred_f() ? 0 : 1;
    }

    // Covers the paths that leave without finish, such as begin failing after it took the lock.
    // finish clears locked_, so the lock is not released twice.
    ~pob_appender()
    {
        if (locked_) o3_object_points_unlock(object_);
    }

private:
    // The next allocated element becomes a polygon from the next point on: written into
    // the list found once at begin, which every face looked up again before.
    void polygon_name()
    {
        // Zeroed first, so that the fields not set here, the polygon's point count among them,
        // hold zero until finish has the counts made.
        O3_OBJECT_GEOM_TYPE element {};
        element.kind = O3_OBJECT_GEOM_KIND_POLYGON;
        element.point_index = next_point_;
        // Elements are filled in the order they were allocated, one per face, starting at
        // first_element_.
        std::memcpy(dt_data_element_index_ptr_get_f(list_, next_element_++), &element, sizeof element);
    }

    O3_OBJECT_3D_TYPE_STRUCT** object_ = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list_ = nullptr;
    // Null until begin succeeds in fetching the array, and meaningful only while locked_ is true.
    coord3* points_ = nullptr;
    // The first_ pair stays fixed after begin and marks where the addition starts; the next_ pair
    // moves with each face. Their difference is what has been added.
    int32_t first_point_ = 0, first_element_ = 0, next_point_ = 0, next_element_ = 0;
    bool locked_ = false;
};

// Faces given as index lists (`base` 0 or 1) into `points`: checked, then appended.
int32_t pob_indexed_faces_append(O3_OBJECT_3D_TYPE_STRUCT** object, const COORD3* points, int32_t point_count,
                                 const pob_part_face_type* faces, int32_t face_count, int32_t base)
{
    if (!object) return 0;
    // A face_count of 0 is accepted even with null arrays and goes on as an empty addition; the
    // arrays are required once there is a face to read.
    if (face_count < 0 || (face_count > 0 && (!faces || !points))) {
        em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
        return 0;
    }
    int64_t corners = 0;
    for (int32_t f = 0; f < face_count; ++f) {
        const pob_part_face_type& face = faces[f];
        if (face.num_indices < 1 || !face.indices) {
            em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
            return 0;
        }
        for (int32_t k = 0; k < face.num_indices; ++k) {
            // Widened before the base is taken off, so the lowest 32-bit index with base 1 becomes
            // a negative number and does not wrap to a large positive one.
            const int64_t index = int64_t(face.indices[k]) - base;
            if (index < 0 || index >= point_count) {
                em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
                return 0;
            }
        }
        corners += face.num_indices;
    }
    // Reached only when all faces have been checked, so a refused list leaves the object exactly
    // as it was. The corner total from the checking pass is what begin reserves.
    pob_appender append;
    if (!append.begin(object, corners, face_count)) return 0;
    for (int32_t f = 0; f < face_count; ++f) append.face(points, faces[f].indices, faces[f].num_indices, base);
    return append.finish();
}

// Faces over a small table of points, 1-based, each face a row of `width` indices of
// which the first `counts[f]` are used.
int32_t pob_table_faces_append(O3_OBJECT_3D_TYPE_STRUCT** object, const COORD3* points, int32_t point_count,
                               const int32_t* indices, const int32_t* counts, int32_t face_count, int32_t width)
{
    // Room for eight faces, so face_count must not be above 8; the box passes 6.
    pob_part_face_type faces[8];
    for (int32_t f = 0; f < face_count; ++f)
        faces[f] = {counts[f], const_cast<int32_t*>(indices + f * width)};
    return pob_indexed_faces_append(object, points, point_count, faces, face_count, 1);
}

COORD3 pob_normalized(COORD3 p)
{
    // Squares are summed in double, where the square of a large or tiny float neither overflows
    // nor vanishes.
    const double length = std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    // A zero vector comes back unchanged instead of being divided by zero;
    // pob_part_object_bone_add relies on this to recognise a direction without length.
    if (length == 0.0) return p;
    return {float(p.x / length), float(p.y / length), float(p.z / length)};
}

COORD3 pob_sum(COORD3 a, COORD3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// Splits a triangle on the unit sphere into four by its edge midpoints, down to depth 0, where it
// is written out. The four children keep the parent's corner order, so one reverse flag suits the
// whole sphere.
void pob_sphere_triangle(pob_appender& append, COORD3 p0, COORD3 p1, COORD3 p2, int32_t depth, bool reverse)
{
    if (depth > 0) {
        // The sum of two corners points the same way as their midpoint, so normalizing it puts the
        // midpoint on the sphere without halving first.
        const COORD3 m01 = pob_normalized(pob_sum(p0, p1));
        const COORD3 m12 = pob_normalized(pob_sum(p1, p2));
        const COORD3 m20 = pob_normalized(pob_sum(p2, p0));
        pob_sphere_triangle(append, p0, m01, m20, depth - 1, reverse);
        pob_sphere_triangle(append, p1, m12, m01, depth - 1, reverse);
        pob_sphere_triangle(append, p2, m20, m12, depth - 1, reverse);
        pob_sphere_triangle(append, m01, m12, m20, depth - 1, reverse);
        return;
    }
    // The triangle over (p2, p1, p0), taken in index order 1, 2, 3 or, reversed, 3, 2, 1.
    const COORD3 corners[3] = {reverse ? p0 : p2, p1, reverse ? p2 : p0};
    append.face(corners, 3);
}

// The corners lie about 2 from the origin, for example 1.78885² + 0.894427² is about 4, so users
// normalize them before subdividing.
constexpr COORD3 POB_ICOSAHEDRON[12] = {
    {0.0f, 0.0f, 2.0f},
    {1.78885f, 0.0f, 0.894427f},
    {0.552786f, 1.7013f, 0.894427f},
    {-1.44721f, 1.05146f, 0.894427f},
    {-1.44721f, -1.05146f, 0.894427f},
    {0.552786f, -1.7013f, 0.894427f},
    {1.44721f, 1.05146f, -0.894427f},
    {-0.552786f, 1.7013f, -0.894427f},
    {-1.78885f, 0.0f, -0.894427f},
    {-0.552786f, -1.7013f, -0.894427f},
    {1.44721f, -1.05146f, -0.894427f},
    {0.0f, 0.0f, -2.0f},
};

// Indices are 0-based into the corner table, unlike the 1-based tables of the box and cylinder.
constexpr int32_t POB_ICOSAHEDRON_FACES[20][3] = {
    {2, 0, 1}, {3, 0, 2}, {4, 0, 3},  {5, 0, 4},  {1, 0, 5},   {2, 1, 6},   {7, 2, 6},
    {3, 2, 7}, {8, 3, 7}, {4, 3, 8},  {9, 4, 8},  {5, 4, 9},   {10, 5, 9},  {6, 1, 10},
    {1, 5, 10}, {6, 11, 7}, {7, 11, 8}, {8, 11, 9}, {9, 11, 10}, {10, 11, 6},
};

// The deepest subdivision whose points an addition can hold (60 x 4^10 points).
constexpr int32_t POB_SPHERE_DEPTH_MAX = 10;

// Applies `change` to every float point, then recomputes the bounds. 0 without points.
template <class F>
int32_t pob_points_change(O3_OBJECT_3D_TYPE_STRUCT** object, F change)
{
    const int32_t count = pob_float_point_count(object);
    if (count <= 0) return 0;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object);
    if (points)
        for (int32_t i = 0; i < count; ++i) change(points[i]);
    o3_object_points_unlock(object);
    // Runs after the unlock, and over all points instead of widening, because a change can also
    // shrink or move the box.
    pob_part_object_bounds_calc(object);
    return points ? 1 : 0;
}

} // namespace

O3_OBJECT_3D_TYPE_STRUCT** pob_part_object_obj_create_f(int16_t)
{
    return o3_object_create_f();
}

void pob_part_object_obj_free(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    if (object) dt_data_dispose(object);
}

void pob_part_object_bounds_calc(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    const int32_t count = pob_float_point_count(object);
    // With no points the stored bounds are left as they were, not reset.
    if (count <= 0) return;
    o3_object_points_lock(object);
    const coord3* points = o3_object_points_get_f(object);
    if (points) {
        // Starts from the first point and not from zero, so the box does not take in the origin by
        // accident. Points (1, 2, 3) and (4, 0, 5) give (1, 0, 3) to (4, 2, 5).
        coord3 box[2] = {points[0], points[0]};
        for (int32_t i = 1; i < count; ++i) {
            box[0] = {std::min(box[0].x, points[i].x), std::min(box[0].y, points[i].y),
                      std::min(box[0].z, points[i].z)};
            box[1] = {std::max(box[1].x, points[i].x), std::max(box[1].y, points[i].y),
                      std::max(box[1].z, points[i].z)};
        }
        o3_object_bounds_set(object, box);
    }
    o3_object_points_unlock(object);
}

int32_t pob_part_object_indexed_face_set_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, pob_indexed_face_set_type* set)
{
    if (!object) return 0;
    if (!set) {
        em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
        return 0;
    }
    // The last argument makes the indices 0-based; the vertices-and-faces form below passes 1
    // instead.
    return pob_indexed_faces_append(object, set->points, set->num_points, set->faces, set->num_faces, 0);
}

int32_t pob_part_object_vertices_faces_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points, int32_t point_count,
                                             pob_part_face_type* faces, int32_t face_count)
{
    return pob_indexed_faces_append(object, points, point_count, faces, face_count, 1);
}

int32_t pob_part_object_polygon_add(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points, int32_t n)
{
    if (!object) return 0;
    // One or two corners are accepted as a polygon; only an empty one is refused. There are no
    // indices to check, so this goes straight to the appender.
    if (n < 1 || !points) {
        em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
        return 0;
    }
    pob_appender append;
    if (!append.begin(object, n, 1)) return 0;
    append.face(points, n);
    return append.finish();
}

int32_t pob_part_object_triangle_add(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3* points, int32_t* indices)
{
    if (!object) return 0;
    if (!indices) {
        em_error_report_with_string_resource(RSC_TEXT_API_FACES_REFUSED);
        return 0;
    }
    // The index array must hold three values. Each has to be 1, 2 or 3, since the point count
    // passed below is 3, and a null point array is refused there too.
    pob_part_face_type face = {3, indices};
    return pob_indexed_faces_append(object, points, 3, &face, 1, 1);
}

int32_t pob_part_object_cube_add(O3_OBJECT_3D_TYPE_STRUCT** object, float a, float b, float c, int32_t)
{
    if (!object) return 0;
    // Written as a positive test, so a NaN also becomes 1. Extents 2, 0 and 3 give a box from (-2,
    // -1, -3) to (2, 1, 3).
    a = a > 0.0f ? a : 1.0f;
    b = b > 0.0f ? b : 1.0f;
    c = c > 0.0f ? c : 1.0f;
    const COORD3 points[8] = {{-a, b, c}, {-a, b, -c}, {-a, -b, -c}, {-a, -b, c},
                              {a, b, c},  {a, -b, c},  {a, -b, -c},  {a, b, -c}};
    static const int32_t faces[6][4] = {{6, 4, 1, 5}, {2, 3, 7, 8}, {4, 3, 2, 1},
                                        {8, 7, 6, 5}, {8, 5, 1, 2}, {4, 6, 7, 3}};
    static const int32_t counts[6] = {4, 4, 4, 4, 4, 4};
    return pob_table_faces_append(object, points, 8, &faces[0][0], counts, 6, 4);
}

int32_t pob_part_object_sphere_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, int32_t depth,
                                     uint8_t reverse)
{
    if (!object) return 0;
    // A negative depth gives the undivided icosahedron, the same as 0.
    if (depth < 1) depth = 0;
    if (depth > POB_SPHERE_DEPTH_MAX) {
        em_error_report_with_string_resource(RSC_TEXT_API_SHAPE_TOO_LARGE);
        return 0;
    }
    // Each level multiplies the 20 faces by 4, which is a shift by two bits. Depth 2 gives 20 << 4
    // = 320 triangles and 960 points. The depth test above has to come first to keep the shift in
    // range.
    const int64_t triangles = int64_t(20) << (2 * depth);
    pob_appender append;
    if (!append.begin(object, triangles * 3, triangles)) return 0;
    for (const auto& t : POB_ICOSAHEDRON_FACES)
        pob_sphere_triangle(append, pob_normalized(POB_ICOSAHEDRON[t[0]]), pob_normalized(POB_ICOSAHEDRON[t[1]]),
                            pob_normalized(POB_ICOSAHEDRON[t[2]]), depth, reverse != 0);
    // Only the sphere's own points take the radius; geometry already in the object
    // keeps its size.
    coord3* added = append.added();
    for (int32_t i = 0; i < append.added_count(); ++i)
        added[i] = {added[i].x * radius, added[i].y * radius, added[i].z * radius};
    return append.finish();
}

int32_t pob_part_object_sphere_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, int32_t depth)
{
    return pob_part_object_sphere_add_f(object, radius, depth, 0);
}

int32_t pob_part_object_cylinder_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height,
                                       uint8_t bottom_cap, uint8_t top_cap, int32_t segments, uint8_t reverse)
{
    if (!object) return 0;
    if (segments < 1) segments = 8;
    // Six corners per segment is the worst case: four for its side and one for each cap. The same
    // limit keeps the byte sizes of the tables below within 32 bits.
    if (int64_t(segments) * 2 * 3 > POB_POINTS_MAX) {
        em_error_report_with_string_resource(RSC_TEXT_API_SHAPE_TOO_LARGE);
        return 0;
    }
    const int64_t faces = int64_t(segments) + (bottom_cap ? 1 : 0) + (top_cap ? 1 : 0);
    const int64_t corners = int64_t(segments) * 4 + (bottom_cap ? segments : 0) + (top_cap ? segments : 0);
    COORD3* ring = reinterpret_cast<COORD3*>(mm_pointer_create(segments * 2 * int32_t(sizeof(COORD3))));
    COORD3* face = reinterpret_cast<COORD3*>(mm_pointer_create(segments * int32_t(sizeof(COORD3))));
    int32_t* cap = reinterpret_cast<int32_t*>(mm_pointer_create(segments * int32_t(sizeof(int32_t))));
    pob_appender append;
    // The tests run left to right, so begin changes the object only when all three work tables
    // were made.
    if (!ring || !face || !cap || !append.begin(object, corners, faces)) {
        mm_pointer_dispose(reinterpret_cast<char*>(ring));
        mm_pointer_dispose(reinterpret_cast<char*>(face));
        mm_pointer_dispose(reinterpret_cast<char*>(cap));
        return 0;
    }
    for (int32_t j = 0; j < segments; ++j) {
        // The last j stops one step short of a full turn, so no ring point is repeated; the
        // closing face joins the last point to the first. The first half of the ring table is the
        // lower rim and the second half the upper.
        const float angle = (6.2831855f / float(segments)) * float(j);
        ring[j] = {std::cos(angle) * radius, -height / 2.0f, std::sin(angle) * radius};
        ring[segments + j] = {ring[j].x, height / 2.0f, ring[j].z};
    }
    // 1-based point p of the table is ring[p - 1]; each face lists its points in the
    // order given, or backwards when reversed.
    auto put = [&](const int32_t* ids, int32_t n) {
        for (int32_t k = 0; k < n; ++k) face[k] = ring[ids[reverse ? n - 1 - k : k] - 1];
        append.face(face, n);
    };
    for (int32_t j = 0; j + 1 < segments; ++j) {
        // Two points of the upper rim, then the two below them in return order. With 8 segments, j
        // = 0 gives 9, 10, 2, 1, or 1, 2, 10, 9 when reversed.
        const int32_t quad[4] = {segments + j + 1, segments + j + 2, j + 2, j + 1};
        put(quad, 4);
    }
    // The side that wraps around, which the loop cannot form because j + 2 would run past the rim.
    // With 8 segments it is 16, 9, 1, 8.
    const int32_t closing[4] = {2 * segments, segments + 1, 1, segments};
    put(closing, 4);
    if (bottom_cap) {
        for (int32_t k = 0; k < segments; ++k) cap[k] = k + 1;
        put(cap, segments);
    }
    if (top_cap) {
        // Runs the upper rim backwards, 16 down to 9 for 8 segments, so that the two caps wind in
        // opposite directions and both agree with the sides.
        for (int32_t k = 0; k < segments; ++k) cap[k] = 2 * segments - k;
        put(cap, segments);
    }
    mm_pointer_dispose(reinterpret_cast<char*>(cap));
    mm_pointer_dispose(reinterpret_cast<char*>(ring));
    mm_pointer_dispose(reinterpret_cast<char*>(face));
    return append.finish();
}

int32_t pob_part_object_cylinder_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height, int32_t segments)
{
    return pob_part_object_cylinder_add_f(object, radius, height, 1, 1, segments, 0);
}

int32_t pob_part_object_cone_add_f(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height, uint8_t base_cap,
                                   int32_t segments)
{
    if (!object) return 0;
    if (segments <= 0) segments = 8;
    // Three corners per segment for the side and one for the base cap.
    if (int64_t(segments) * 4 > POB_POINTS_MAX) {
        em_error_report_with_string_resource(RSC_TEXT_API_SHAPE_TOO_LARGE);
        return 0;
    }
    const COORD3 apex = {0.0f, height / 2.0f, 0.0f};
    COORD3* base = reinterpret_cast<COORD3*>(mm_pointer_create(segments * int32_t(sizeof(COORD3))));
    pob_appender append;
    if (!base || !append.begin(object, int64_t(segments) * 3 + (base_cap ? segments : 0),
                               int64_t(segments) + (base_cap ? 1 : 0))) {
        mm_pointer_dispose(reinterpret_cast<char*>(base));
        return 0;
    }
    for (int32_t j = 0; j < segments; ++j) {
        const float angle = (6.2831855f / float(segments)) * float(j);
        base[j] = {std::cos(angle) * radius, -height / 2.0f, std::sin(angle) * radius};
    }
    for (int32_t j = 0; j + 1 < segments; ++j) {
        // The apex is copied into each side triangle, and the rim is taken from the later point to
        // the earlier one.
        const COORD3 triangle[3] = {apex, base[j + 1], base[j]};
        append.face(triangle, 3);
    }
    const COORD3 closing[3] = {apex, base[0], base[segments - 1]};
    append.face(closing, 3);
    // The rim in its stored order is already the cap polygon, so the table must live until this
    // copy is made.
    if (base_cap) append.face(base, segments);
    mm_pointer_dispose(reinterpret_cast<char*>(base));
    return append.finish();
}

int32_t pob_part_object_cone_add(O3_OBJECT_3D_TYPE_STRUCT** object, float radius, float height, int32_t segments)
{
    return pob_part_object_cone_add_f(object, radius, height, 1, segments);
}

int32_t pob_part_object_bone_add(O3_OBJECT_3D_TYPE_STRUCT** object, float length, COORD3* direction)
{
    if (!object) return 0;
    COORD3 points[6] = {{0.0f, 0.0f, 0.0f},  {0.1f, -0.1f, 0.1f}, {0.1f, 0.1f, 0.1f},
                        {-0.1f, 0.1f, 0.1f}, {-0.1f, -0.1f, 0.1f}, {0.0f, 0.0f, 1.0f}};
    // The shape is laid out for length 1 along Z and scaled evenly, so the width follows the
    // length: a length of 20 puts the four middle corners at ±2 with z = 2 and the tip at z = 20.
    for (COORD3& p : points) p = {p.x * length, p.y * length, p.z * length};
    // Only the direction's heading counts; its length is dropped. A null direction means Z.
    COORD3 to = direction ? pob_normalized(*direction) : COORD3{0.0f, 0.0f, 1.0f};
    const bool along_z = std::fabs(to.x) <= 0.0001f && std::fabs(to.y) <= 0.0001f && std::fabs(to.z - 1.0f) <= 0.0001f;
    // A direction of no length cannot be aimed at: the bone stays along Z.
    const bool zero = to.x == 0.0f && to.y == 0.0f && to.z == 0.0f;
    // The turn is skipped when the bone already points within 0.0001 of Z on each component, or
    // when there is no heading to turn to.
    if (!along_z && !zero) {
        COORD3 z_axis = {0.0f, 0.0f, 1.0f};
        QUATERNION q;
        qt_align(&q, &z_axis, &to);
        COORD3 turned[6];
        qt_xform(&q, turned, 6, points);
        std::memcpy(points, turned, sizeof points);
    }
    // Four triangles meet at the origin, point 0, and four at the tip, point 5, both over the ring
    // of points 1 to 4. Indices are 0-based, as the face set form expects.
    static const int32_t triangles[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1},
                                            {5, 1, 4}, {5, 4, 3}, {5, 3, 2}, {5, 2, 1}};
    pob_part_face_type faces[8];
    for (int32_t f = 0; f < 8; ++f) faces[f] = {3, const_cast<int32_t*>(triangles[f])};
    // The set and its arrays live on the stack. That works because the add copies what it reads;
    // this set must never be given to pob_delete_indexed_face_set.
    pob_indexed_face_set_type set = {8, faces, 6, points};
    return pob_part_object_indexed_face_set_add_f(object, &set);
}

int32_t pob_part_object_scale(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 scale)
{
    // Scales about the origin, not the object's centre. A negative factor mirrors: x from 2 to 5
    // scaled by -1 becomes -5 to -2, with the recomputed box still in order.
    return pob_points_change(object, [&](coord3& p) { p = {p.x * scale.x, p.y * scale.y, p.z * scale.z}; });
}

int32_t pob_part_object_offset(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 offset)
{
    return pob_points_change(object, [&](coord3& p) { p = {p.x + offset.x, p.y + offset.y, p.z + offset.z}; });
}

int32_t pob_part_object_scale_center_orientation(O3_OBJECT_3D_TYPE_STRUCT** object, COORD3 scale, COORD3 center,
                                                 QUATERNION* orientation)
{
    QUATERNION q = orientation ? *orientation : QUATERNION{1.0f, 0.0f, 0.0f, 0.0f};
    return pob_points_change(object, [&](coord3& p) {
        // Scaling comes before the turn, so the factors apply along the object's own axes, and the
        // centre is added last, unscaled and unturned.
        COORD3 scaled = {p.x * scale.x, p.y * scale.y, p.z * scale.z}, turned;
        qt_xform(&q, &turned, 1, &scaled);
        p = {turned.x + center.x, turned.y + center.y, turned.z + center.z};
    });
}

void pob_part_object_axis_map(O3_OBJECT_3D_TYPE_STRUCT** object, int16_t ax, int16_t ay, int16_t az, int16_t sx,
                              int16_t sy, int16_t sz)
{
    // All three axes are tested before a point is changed. Only the range is tested, so the same
    // axis may be named twice, which flattens the object onto a plane.
    for (int16_t axis : {ax, ay, az})
        if (axis < 0 || axis > 2) {
            em_error_report_with_string_resource(RSC_TEXT_API_AXIS_REFUSED, int32_t(axis));
            return;
        }
    pob_points_change(object, [&](coord3& p) {
        // The point is copied to an array so its components can be picked by number. Axes 0, 2, 1
        // with a negative sz turn (1, 2, 3) into (1, 3, -2); a sign of 0 counts as positive.
        const float in[3] = {p.x, p.y, p.z};
        p = {sx < 0 ? -in[ax] : in[ax], sy < 0 ? -in[ay] : in[ay], sz < 0 ? -in[az] : in[az]};
    });
}

int32_t pob_indexed_faces_not_scaled_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, pob_indexed_face_set_type* set)
{
    if (!set) return 0;
    // A null object, an empty one and a failed read all end the same way: the set is freed,
    // whatever the reader had put in it.
    if (!object || o3_object_points_count_get_f(object) == 0 || o3_object_geom_count_get_f(object) == 0 ||
        !pob_indexed_faces_with_scale_get_f(object, 1.0f / 16384.0f, set, 1)) {
        pob_delete_indexed_face_set(set);
        return 0;
    }
    return 1;
}

int32_t pob_face_set_triangulate_f(pob_indexed_face_set_type* in, pob_indexed_face_set_type** out)
{
    if (!in || !out) return 0;
    int64_t triangles = 0;
    for (int32_t f = 0; f < in->num_faces; ++f) {
        // Gives up before anything is allocated, and without posting an error; the input stays
        // with the caller.
        if (in->faces[f].num_indices < 3) return 0;
        triangles += in->faces[f].num_indices - 2;
    }
    // Each face counts for at least one triangle by now, so the totals are equal only when all
    // faces are triangles, or there are none. Faces of 3, 4 and 5 corners give 1 + 2 + 3 = 6
    // against 3 and go on.
    if (triangles == in->num_faces) {
        *out = in;
        return 1;
    }
    if (triangles > POB_POINTS_MAX) {
        em_error_report_with_string_resource(RSC_TEXT_API_SHAPE_TOO_LARGE);
        return 0;
    }
    // Cleared, so that a failure further down can hand the half-built set to
    // pob_delete_indexed_face_set with null arrays and a zero face count.
    auto* made = reinterpret_cast<pob_indexed_face_set_type*>(mm_pointer_create_clear_f(int32_t(sizeof(pob_indexed_face_set_type))));
    if (!made) return 0;
    made->points = reinterpret_cast<COORD3*>(mm_pointer_create(in->num_points * int32_t(sizeof(COORD3))));
    made->faces = reinterpret_cast<pob_part_face_type*>(
        mm_pointer_create_clear_f(int32_t(triangles) * int32_t(sizeof(pob_part_face_type))));
    if ((!made->points && in->num_points > 0) || !made->faces) {
        pob_delete_indexed_face_set(made);
        return 0;
    }
    // The points keep their order, so the input's indices can be used unchanged in the new faces.
    if (in->num_points > 0) std::memcpy(made->points, in->points, size_t(in->num_points) * sizeof(COORD3));
    made->num_points = in->num_points;
    for (int32_t f = 0; f < in->num_faces; ++f) {
        const pob_part_face_type& face = in->faces[f];
        for (int32_t k = 0; k + 2 < face.num_indices; ++k) {
            // Each triangle gets an allocation of its own, because a face set owns and frees its
            // index arrays one by one.
            auto* corners = reinterpret_cast<int32_t*>(mm_pointer_create(3 * int32_t(sizeof(int32_t))));
            if (!corners) {
                pob_delete_indexed_face_set(made);
                return 0;
            }
            // Corners 0, 1, 2, 3 give (0, 1, 2) and (0, 2, 3): the first corner is in every
            // triangle and the winding is kept.
            corners[0] = face.indices[0];
            corners[1] = face.indices[k + 1];
            corners[2] = face.indices[k + 2];
            // The count goes up only as a finished triangle is stored, so a cleanup after a later
            // failure sees no face without its indices.
            made->faces[made->num_faces++] = {3, corners};
        }
    }
    // Freed only when the new set is complete, since the failures above leave the input to the
    // caller. Nothing may read it after this.
    pob_delete_indexed_face_set(in);
    *out = made;
    return 1;
}
