// Reading a part object's geometries as faces over its points.
#include "pob_part_object_faces.h"

#include <cstring>
#include <map>
#include <vector>

#include "dt_data.h"
#include "mm_memory_mgr.h"

namespace {

// Turns a part object's geometry elements into faces in stages: the points are copied out at the
// wanted scale, equal points may be merged with a table from object point to shared point, and the
// elements are then read into a pob_face_builder. The builder checks corners in the object's own
// point numbering and only afterwards maps them to shared points. Finished faces reach the
// caller's set in a single append, which also passes on the corner arrays allocated for them. The
// failed flag stops the loops, but faces made before the failure are still handed over.
struct pob_coord3_less {
    bool operator()(const COORD3& a, const COORD3& b) const
    {
        // The comparison is exact, so 0.0 and -0.0 count as the same value, while values one
        // rounding step apart stay separate.
        if (a.x != b.x) return a.x < b.x;
        if (a.y != b.y) return a.y < b.y;
        return a.z < b.z;
    }
};

// Collects faces as they are made; `failed` once a corner lay outside the points or
// memory ran out.
struct pob_face_builder {
    std::vector<pob_part_face_type> faces;
    // Borrowed, and indexed by object point number. It has to outlive the reading but not the
    // faces, which store the mapped numbers.
    const int32_t* index_map;
    int32_t point_count;
    bool keep_winding;
    bool failed = false;

    int32_t mapped(int32_t point) const { return index_map ? index_map[point] : point; }

    void add(const int32_t* corners, int32_t n)
    {
        // All corners are checked before anything is allocated, so a rejected face leaves no array
        // behind.
        for (int32_t k = 0; k < n; ++k)
            if (corners[k] < 0 || corners[k] >= point_count) {
                failed = true;
                return;
            }
        auto* indices = reinterpret_cast<int32_t*>(mm_pointer_create(n * int32_t(sizeof(int32_t))));
        if (!indices) {
            // The failure is recorded as a face without corners, then the reading stops.
            faces.push_back({0, nullptr});
            failed = true;
            return;
        }
        // Reversal reads the corners from the back: 4, 5, 6, 7 are taken as 7, 6, 5, 4 and then
        // mapped.
        for (int32_t k = 0; k < n; ++k) indices[k] = mapped(corners[keep_winding ? k : n - 1 - k]);
        faces.push_back({n, indices});
    }
};

// Treats the run as nu rows of nv points, row after row. With nu 3 and nv 4 the open grid gives 2
// * 3 = 6 quads; vclosed adds 3 between the first and last row, uclosed adds 2 between the last
// and first column.
void pob_mesh_faces_add(pob_face_builder& out, const O3_OBJECT_GEOM_TYPE& element)
{
    const POLY_MESH_GEOM_INFO_TYPE info = element.geom_info.mesh_info;
    const int32_t nu = info.nu, nv = info.nv, base = element.point_index;
    if (nu < 1 || nv < 1) return;
    // The sum is taken in 64 bits, as nu and nv of 65536 each could wrap to 0 in 32 bits and pass.
    // A negative base gets past this test and is caught by the corner check in add.
    if (int64_t(base) + int64_t(nu) * nv > out.point_count) {
        out.failed = true;
        return;
    }
    // With base 10 and nv 4, row 2 column 1 is point 10 + 2 * 4 + 1 = 19.
    auto at = [&](int32_t u, int32_t v) { return base + u * nv + v; };
    if (info.vclosed)
        for (int32_t v = 0; v + 1 < nv && !out.failed; ++v) {
            const int32_t quad[4] = {at(0, v), at(0, v + 1), at(nu - 1, v + 1), at(nu - 1, v)};
            out.add(quad, 4);
        }
    for (int32_t u = 0; u + 1 < nu && !out.failed; ++u) {
        for (int32_t v = 0; v + 1 < nv && !out.failed; ++v) {
            const int32_t quad[4] = {at(u, v), at(u, v + 1), at(u + 1, v + 1), at(u + 1, v)};
            out.add(quad, 4);
        }
        if (info.uclosed && !out.failed) {
            // The same corner order as an ordinary cell at v = nv - 1, with v + 1 wrapped round to
            // column 0.
            const int32_t quad[4] = {at(u, nv - 1), at(u, 0), at(u + 1, 0), at(u + 1, nv - 1)};
            out.add(quad, 4);
        }
    }
}

// Hands the collected faces to the set (appended after any it holds); false when the
// face array could not be had (the faces made are released).
bool pob_faces_hand_over(pob_face_builder& made, pob_indexed_face_set_type* set)
{
    const int32_t added = int32_t(made.faces.size());
    if (added == 0) return true;
    const int32_t total = set->num_faces + added;
    auto* faces = reinterpret_cast<pob_part_face_type*>(
        mm_pointer_realloc(reinterpret_cast<char*>(set->faces), total * int32_t(sizeof(pob_part_face_type))));
    if (!faces) {
        // The set never took these corner arrays over, so they are released here; its own fields
        // have not been changed yet.
        for (pob_part_face_type& face : made.faces) mm_pointer_dispose(reinterpret_cast<char*>(face.indices));
        return false;
    }
    std::memcpy(faces + set->num_faces, made.faces.data(), size_t(added) * sizeof(pob_part_face_type));
    set->faces = faces;
    set->num_faces = total;
    return true;
}

// Whether the fixed-point points were never made from the object's float points: the
// object holds as many float points, not all at the origin, and every unit point is 0.
bool pob_unit_points_unmade(O3_OBJECT_3D_TYPE_STRUCT** object, const UN_COORD3* unit, int32_t count)
{
    DT_DATA_HEADER_TYPE_STRUCT** floats =
        dt_data_is_directory_f(object) ? dt_data_element_hndl_get_f(object, O3_POSITION_POINTS) : nullptr;
    if (dt_data_element_count_get_f(floats) != count) return false;
    for (int32_t i = 0; i < count; ++i)
        if (unit[i].x != 0 || unit[i].y != 0 || unit[i].z != 0) return false;
    o3_object_points_lock(object);
    const coord3* source = o3_object_points_get_f(object);
    // If the float points are all at the origin too, the zero unit points are already right and
    // the answer is false.
    bool placed = false;
    for (int32_t i = 0; source && i < count && !placed; ++i)
        placed = source[i].x != 0.0f || source[i].y != 0.0f || source[i].z != 0.0f;
    o3_object_points_unlock(object);
    return placed;
}

} // namespace

int32_t pob_create_indexed_list(const COORD3* points, COORD3* unique, int32_t n, int32_t* unique_count,
                                int32_t* index_map)
{
    std::map<COORD3, int32_t, pob_coord3_less> seen;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        // emplace leaves an existing entry alone, so where->second is the first index given to
        // that point. Points A, B, A, C give unique A, B, C and index_map 0, 1, 0, 2. unique needs
        // room for n points in case none coincide.
        auto [where, added] = seen.emplace(points[i], count);
        if (added) unique[count++] = points[i];
        index_map[i] = where->second;
    }
    *unique_count = count;
    return 1;
}

COORD3* pob_float_points_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale)
{
    const int32_t count = o3_object_points_count_get_f(object);
    if (count <= 0) return nullptr;
    auto* points = reinterpret_cast<COORD3*>(mm_pointer_create(count * int32_t(sizeof(COORD3))));
    if (!points) return nullptr;
    o3_object_unit_points_lock(object);
    const UN_COORD3* unit = o3_object_unit_points_get_f(object);
    // An object still being built holds float points whose fixed-point form has not
    // been made yet (all zero): its float points stand for it, 16384 units to one.
    if (unit && pob_unit_points_unmade(object, unit, count)) {
        o3_object_unit_points_unlock(object);
        o3_object_points_lock(object);
        const coord3* source = o3_object_points_get_f(object);
        // A float 0.5 at scale 2 gives 0.5 * 32768 = 16384, the same as its unit form 8192 * 2.
        const float factor = scale * 16384.0f;
        // source needs no null test: the check above is true only after a non-zero float point was
        // read.
        for (int32_t i = 0; i < count; ++i)
            points[i] = {source[i].x * factor, source[i].y * factor, source[i].z * factor};
        o3_object_points_unlock(object);
        return points;
    }
    if (unit) {
        for (int32_t i = 0; i < count; ++i)
            points[i] = {unit[i].x * scale, unit[i].y * scale, unit[i].z * scale};
    } else {
        // No fixed-point points: the float points, scaled the same way.
        o3_object_points_lock(object);
        const coord3* source = o3_object_points_get_f(object);
        for (int32_t i = 0; i < count; ++i)
            points[i] = source ? COORD3{source[i].x * scale, source[i].y * scale, source[i].z * scale}
                               : COORD3{0, 0, 0};
        o3_object_points_unlock(object);
    }
    o3_object_unit_points_unlock(object);
    return points;
}

int32_t pob_part_object_faces_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, pob_indexed_face_set_type* set,
                                    const COORD3* points, const int32_t* index_map, unsigned char keep_winding)
{
    (void)points;
    if (!set) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** list =
        dt_data_is_directory_f(object) ? dt_data_element_hndl_get_f(object, O3_POSITION_GEOM_INFO) : nullptr;
    pob_face_builder made{{}, index_map, o3_object_points_count_get_f(object), keep_winding != 0};
    const int32_t elements = o3_object_geom_count_get_f(object);
    for (int32_t e = 0; e < elements && !made.failed; ++e) {
        O3_OBJECT_GEOM_TYPE element;
        if (!dt_data_element_get_f(list, &element, e, int16_t(sizeof element))) {
            made.failed = true;
            break;
        }
        if (element.kind == O3_OBJECT_GEOM_KIND_POLYGON) {
            const int32_t n = o3_object_geom_points_count_get_f(object, e);
            if (n <= 0) continue;
            std::vector<int32_t> corners(static_cast<size_t>(n));
            // A polygon's corners are consecutive points: point_index 12 with 3 points gives 12,
            // 13, 14. add rejects the face if the run leaves the points.
            for (int32_t k = 0; k < n; ++k) corners[size_t(k)] = element.point_index + k;
            made.add(corners.data(), n);
        } else if (element.kind == O3_OBJECT_GEOM_KIND_POLY_MESH ||
                   element.kind == O3_OBJECT_GEOM_KIND_POLY_MESH_OLD) {
            pob_mesh_faces_add(made, element);
        }
    }
    // Runs after a failure as well, so that the faces already made, with their corner arrays, end
    // up in the set for the caller.
    const bool handed = pob_faces_hand_over(made, set);
    return handed && !made.failed ? 1 : 0;
}

int32_t pob_indexed_faces_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale,
                                           pob_indexed_face_set_type* set, unsigned char keep_winding)
{
    if (!set) return 0;
    if (o3_object_geom_count_get_f(object) == 0) return 1;
    const int32_t count = o3_object_points_count_get_f(object);
    COORD3* points = pob_float_points_with_scale_get_f(object, scale);
    if (!points) return 0;
    auto* map = reinterpret_cast<int32_t*>(mm_pointer_create(count * int32_t(sizeof(int32_t))));
    auto* unique = reinterpret_cast<COORD3*>(mm_pointer_create(count * int32_t(sizeof(COORD3))));
    int32_t unique_count = 0;
    if (!map || !unique) {
        mm_pointer_dispose(reinterpret_cast<char*>(map));
        mm_pointer_dispose(reinterpret_cast<char*>(unique));
        mm_pointer_dispose(reinterpret_cast<char*>(points));
        return 0;
    }
    pob_create_indexed_list(points, unique, count, &unique_count, map);
    mm_pointer_dispose(reinterpret_cast<char*>(points));
    // Shrinking only saves memory: if it gives null, the larger block stays in use.
    if (unique_count < count)
        if (char* shrunk = mm_pointer_realloc(reinterpret_cast<char*>(unique), unique_count * int32_t(sizeof(COORD3))))
            unique = reinterpret_cast<COORD3*>(shrunk);
    // Stored before the faces are read, so the points stay reachable through the set if that
    // fails.
    set->points = unique;
    set->num_points = unique_count;
    const int32_t result = pob_part_object_faces_get_f(object, set, unique, map, keep_winding);
    mm_pointer_dispose(reinterpret_cast<char*>(map));
    return result;
}

int32_t pob_faces_with_scale_get_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale, pob_indexed_face_set_type* set,
                                   unsigned char keep_winding)
{
    if (!set) return 0;
    if (o3_object_geom_count_get_f(object) == 0) return 1;
    COORD3* points = pob_float_points_with_scale_get_f(object, scale);
    if (!points) return 0;
    // The scaled array itself becomes the set's, and the null map below keeps corner numbers equal
    // to object point numbers.
    set->points = points;
    set->num_points = o3_object_points_count_get_f(object);
    return pob_part_object_faces_get_f(object, set, points, nullptr, keep_winding);
}
