// Skin meshes to and from plain indexed face sets: storing a set in a mesh, copying a
// mesh out, the faces of one material (for drawing a mesh material by material) and the
// faces that touch a list of control points (for cutting a mesh per joint).
#include <climits>
#include <cstring>

#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "map_mapped_array.h"
#include "mm_memory_mgr.h"
#include "rsc_resource_ids.h"

namespace {

// Copies face data between a mesh, which stores faces as start, count and flat corner index
// arrays, and separately allocated face sets in which a face owns its own corner list. The copying
// functions wrap the mesh in gmt_face_arrays, test present(), lock, fetch a face's corners through
// corners() and unlock before returning. The two material functions walk the faces by the same
// material test, so their results line up corner by corner. Results handed out belong to the
// caller, and a half-built result is released before a failure is returned.
void gmt_faces_parameter_error()
{
    em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
}

// A plain pointer of `count` elements of T; null (error posted) when it cannot be had.
template <typename T>
T* gmt_plain_new(int64_t count, bool clear)
{
    // The size is worked out in 64 bits because the memory manager takes a 32-bit byte count. For
    // 4-byte elements, 536870911 give 2147483644 bytes and pass, while one more gives 2147483648
    // and is refused.
    int64_t bytes = count * int64_t(sizeof(T));
    if (count < 0 || bytes > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return nullptr;
    }
    char* block = clear ? mm_pointer_create_clear_f(int32_t(bytes)) : mm_pointer_create(int32_t(bytes));
    return reinterpret_cast<T*>(block);
}

// The three face arrays of a mesh, locked while a copy reads them.
struct gmt_face_arrays {
    GMT_INDEX_ARRAY_TYPE_STRUCT** starts = nullptr;
    GMT_COUNT_ARRAY_TYPE_STRUCT** counts = nullptr;
    GMT_INDEX_ARRAY_TYPE_STRUCT** indexes = nullptr;
    // Stays 0 when the mesh has no count array, so loops over the faces then do nothing.
    int32_t face_count = 0;

    explicit gmt_face_arrays(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
        : starts(gmt_geometry_mesh_face_start_index_array_hndl_get_f(mesh)),
          counts(gmt_geometry_mesh_face_point_count_array_hndl_get_f(mesh)),
          indexes(gmt_geometry_mesh_faces_control_point_index_hndl_get_f(mesh))
    {
        // The count array alone decides the number of faces. The start array may be shorter, which
        // is why corners() tests the face number against it.
        if (counts) face_count = (*counts)->element_count;
    }
    // Must hold before lock() or corners() is called, since corners() dereferences the handles
    // without testing them.
    bool present() const { return starts && counts && indexes; }
    // Needed for as long as a pointer from corners() is in use, because that pointer leads
    // straight into the index array's storage.
    void lock()
    {
        dt_data_lock(starts);
        dt_data_lock(counts);
        dt_data_lock(indexes);
    }
    void unlock()
    {
        dt_data_unlock(indexes);
        dt_data_unlock(counts);
        dt_data_unlock(starts);
    }
    // Face j's corners in the face index array, or null when its run lies outside it (a
    // damaged mesh: the error names the face).
    const int32_t* corners(int32_t j, int32_t* corner_count) const
    {
        int32_t start, count;
        // Only the start array is tested here. The caller keeps j below face_count, which is the
        // length of the count array.
        bool inside = j < (*starts)->element_count;
        if (inside) {
            std::memcpy(&start, dt_data_element_index_ptr_get_f(starts, j), sizeof start);
            std::memcpy(&count, dt_data_element_index_ptr_get_f(counts, j), sizeof count);
            // The sum is taken in 64 bits so that a huge start or count cannot wrap round and
            // pass. With 10 indexes, start 6 and count 4 end exactly at 10 and are inside; start 7
            // and count 4 reach 11 and are not.
            inside = start >= 0 && count >= 0 && int64_t(start) + count <= (*indexes)->element_count;
        }
        if (!inside) {
            em_error_report_with_string_resource(RSC_TEXT_SKIN_MESH_FACE_DAMAGED, long(j));
            // The caller's corner_count is left untouched here, so callers set it to 0 beforehand.
            return nullptr;
        }
        *corner_count = count;
        return reinterpret_cast<const int32_t*>(dt_data_element_index_ptr_get_f(indexes, start));
    }
};

// A new face of `count` corners copied from `corners`; false (error posted) when it
// cannot be had.
bool gmt_face_fill(pob_part_face_type* face, const int32_t* corners, int32_t count)
{
    // The face is written only after the allocation succeeds, so a failure leaves it as it was.
    // Corners the face already held are not released, so the target must be an empty entry.
    int32_t* copy = gmt_plain_new<int32_t>(count, false);
    if (!copy) return false;
    if (count > 0) std::memcpy(copy, corners, size_t(count) * sizeof(int32_t));
    face->num_indices = count;
    face->indices = copy;
    return true;
}

// Whether the value is among the list's entries.
bool gmt_index_listed(int32_t value, const int32_t* values, int32_t value_count)
{
    for (int32_t i = 0; i < value_count; ++i)
        if (values[i] == value) return true;
    return false;
}

} // namespace

// Copies all control points first and then the faces one by one. The caller owns the set and
// releases it with pob_delete_indexed_face_set. A single damaged face makes the whole call return
// null.
pob_indexed_face_set_type* gmt_geometry_mesh_index_face_set_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    gmt_face_arrays arrays(mesh);
    GMT_COORD3_ARRAY_TYPE_STRUCT** control_points = gmt_geometry_control_points_hndl_get_f(mesh);
    if (!arrays.present() || !control_points) {
        gmt_faces_parameter_error();
        return nullptr;
    }
    // Cleared, so that a set deleted early shows zero faces and null pointers instead of leftover
    // memory.
    auto* set = gmt_plain_new<pob_indexed_face_set_type>(1, true);
    if (!set) return nullptr;
    set->num_points = (*control_points)->element_count;
    set->points = reinterpret_cast<COORD3*>(gmt_geometry_array_create_from_hndl_f(control_points));
    if (!set->points) {
        pob_delete_indexed_face_set(set);
        return nullptr;
    }
    set->faces = gmt_plain_new<pob_part_face_type>(arrays.face_count, true);
    if (!set->faces) {
        pob_delete_indexed_face_set(set);
        return nullptr;
    }
    // gmt_face_fill allocates memory while it still has to read the corners pointer, so the arrays
    // stay locked across the whole loop.
    arrays.lock();
    bool complete = true;
    for (int32_t j = 0; complete && j < arrays.face_count; ++j) {
        int32_t count = 0;
        const int32_t* corners = arrays.corners(j, &count);
        complete = corners && gmt_face_fill(&set->faces[j], corners, count);
        // Only filled faces are counted, so a partial set frees exactly what it holds.
        if (complete) set->num_faces = j + 1;
    }
    // Unlocked ahead of the success test, so both ways out leave the mesh unlocked.
    arrays.unlock();
    if (!complete) {
        pob_delete_indexed_face_set(set);
        return nullptr;
    }
    return set;
}

// Replaces the mesh's points and faces with those of the set. The set is checked completely before
// the first write, so a rejected set leaves the mesh unchanged. The set is only read and stays the
// caller's.
bool gmt_geometry_mesh_index_face_set_add_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                            const pob_indexed_face_set_type* set)
{
    gmt_face_arrays arrays(mesh);
    if (!set || !arrays.present() || set->num_faces < 0 || (set->num_faces > 0 && !set->faces) ||
        set->num_points < 0 || (set->num_points > 0 && !set->points)) {
        gmt_faces_parameter_error();
        return false;
    }
    // Summed in 64 bits, since faces that are each valid can together exceed the 32-bit size of
    // the index array.
    int64_t corner_total = 0;
    for (int32_t j = 0; j < set->num_faces; ++j) {
        const pob_part_face_type& face = set->faces[j];
        if (face.num_indices < 0 || (face.num_indices > 0 && !face.indices)) {
            gmt_faces_parameter_error();
            return false;
        }
        corner_total += face.num_indices;
    }
    if (corner_total > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return false;
    }
    gmt_geometry_control_points_set_f(mesh, set->points, set->num_points);
    // All three arrays get their final size before any element pointer is taken, because resizing
    // may move the storage.
    if (!gmt_array_size_set_f(arrays.starts, set->num_faces) ||
        !gmt_array_size_set_f(arrays.counts, set->num_faces) ||
        !gmt_array_size_set_f(arrays.indexes, int32_t(corner_total)))
        return false;
    // Start of the next face in the flat index array. Faces of 3, 4 and 3 corners get the starts
    // 0, 3 and 7, and running ends at 10, the size set above.
    int32_t running = 0;
    for (int32_t j = 0; j < set->num_faces; ++j) {
        const pob_part_face_type& face = set->faces[j];
        std::memcpy(dt_data_element_index_ptr_get_f(arrays.counts, j), &face.num_indices, sizeof(int32_t));
        std::memcpy(dt_data_element_index_ptr_get_f(arrays.starts, j), &running, sizeof(int32_t));
        // An empty face gets a start and a count of 0 but copies nothing. If it is the last face,
        // its start is one past the end of the index array.
        if (face.num_indices > 0)
            std::memcpy(dt_data_element_index_ptr_get_f(arrays.indexes, running), face.indices,
                        size_t(face.num_indices) * sizeof(int32_t));
        running += face.num_indices;
    }
    return true;
}

// Collects copies of the faces whose material entry equals material_id, in mesh order. True means
// at least one face was found, and the caller then owns the array and each face's corner list. A
// material without faces gives false with no error of its own.
bool gmt_geometry_mesh_material_faces_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** layer,
                                               int32_t material_id, pob_indexed_face_type** faces,
                                               int32_t* count)
{
    *faces = nullptr;
    *count = 0;
    gmt_face_arrays arrays(mesh);
    em_log_printf("gmt_geometry_mesh_material_faces_create_f num_faces %ld material_id  %ld",
                  long(arrays.face_count), long(material_id));
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = gmt_layer_material_directory_get_f(layer);
    if (!map || !arrays.present()) return false;
    // Sized for the case that every face matches; entries past the returned count stay zero.
    auto* found = gmt_plain_new<pob_part_face_type>(arrays.face_count, true);
    if (!found) return false;
    arrays.lock();
    int32_t map_count = map_mapped_array_index_count_get_f(map);
    const int32_t* materials = map_mapped_array_index_lock_f(map);
    em_log_printf("gmt_geometry_mesh_material_faces_create_f face_material_count %ld "
                  "face_material_indexes  %ld",
                  long(map_count), long(reinterpret_cast<intptr_t>(materials)));
    // One entry for the whole mesh names the material of every face.
    const bool all_same = map_mapped_array_mapping_mode_get_f(map) == MAP_MAPPING_MODE_ALL_SAME && map_count > 0;
    int32_t number = 0;
    // Unless one entry serves all, faces beyond the end of the material entries belong to no
    // material and are passed over.
    for (int32_t j = 0; j < arrays.face_count && (all_same || j < map_count); ++j) {
        // With the entries 0, 2, 0, 2 and material 2, faces 1 and 3 land in found[0] and found[1].
        if (materials[all_same ? 0 : j] != material_id) continue;
        int32_t corner_count = 0;
        const int32_t* corners = arrays.corners(j, &corner_count);
        // A damaged face or a failed copy ends the search; the faces found so far stay.
        if (!corners || !gmt_face_fill(&found[number], corners, corner_count)) break;
        ++number;
    }
    em_log_printf("gmt_geometry_mesh_material_faces_create_f number_of_material_faces %ld ",
                  long(number));
    map_mapped_array_index_unlock_f(map);
    arrays.unlock();
    // No face was filled, so the array itself is all there is to free.
    if (number == 0) {
        mm_pointer_dispose(reinterpret_cast<char*>(found));
        return false;
    }
    *faces = found;
    *count = number;
    return true;
}

// Gives one texture coordinate for each corner of the material's faces, ordered by face and then
// by corner. Entry n therefore belongs to the nth corner of the list from
// gmt_geometry_mesh_material_faces_create_f. Unlike that list it is all or nothing: one corner
// without a valid coordinate fails the call.
bool gmt_geometry_mesh_material_uv_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material_id,
                                            COORD2** uv, int32_t* count)
{
    *uv = nullptr;
    *count = 0;
    gmt_face_arrays arrays(mesh);
    DT_DATA_DIRECTORY_TYPE_STRUCT** materials_map = gmt_layer_material_directory_get_f(layer);
    DT_DATA_HEADER_TYPE_STRUCT** field =
        dt_data_is_directory_f(layer) ? dt_data_field_hndl_get_f(layer, GMT_DATA_KIND_TEXTURE_MAP) : nullptr;
    auto** uv_map = dt_data_is_directory_f(field) ? reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(field) : nullptr;
    if (!materials_map || !uv_map || !arrays.present()) return false;
    DT_DATA_HEADER_TYPE_STRUCT** data = map_mapped_array_data_array_get_f(uv_map);
    if (!data) return false;
    const int32_t pairs = dt_data_element_count_get_f(data);
    const map_mapping_mode_type mapping = map_mapped_array_mapping_mode_get_f(uv_map);
    // In direct mode the computed item picks the coordinate pair itself; in other modes it picks
    // an index entry that names the pair.
    const bool indexed = map_mapped_array_reference_mode_get_f(uv_map) != MAP_REFERENCE_MODE_DIRECT;
    // Other mappings are turned away before anything is locked or allocated.
    if (mapping != MAP_MAPPING_MODE_BY_CONTROL_POINT && mapping != MAP_MAPPING_MODE_BY_POLYGON_VERTEX &&
        mapping != MAP_MAPPING_MODE_BY_POLYGON && mapping != MAP_MAPPING_MODE_ALL_SAME)
        return false;
    // Same faces, same order as the material's face list.
    const int32_t map_count = map_mapped_array_index_count_get_f(materials_map);
    const bool all_same =
        map_mapped_array_mapping_mode_get_f(materials_map) == MAP_MAPPING_MODE_ALL_SAME && map_count > 0;
    int64_t corner_total = 0;
    arrays.lock();
    const int32_t* materials = map_mapped_array_index_lock_f(materials_map);
    const int32_t uv_index_count = indexed ? map_mapped_array_index_count_get_f(uv_map) : 0;
    const int32_t* uv_indexes = indexed ? map_mapped_array_index_lock_f(uv_map) : nullptr;
    // Direct mode has no index list, so a null one counts as a failure only when the map is
    // indexed.
    bool complete = materials && (!indexed || uv_indexes);
    // The first pass only adds up corners to size the result, and it stops at a damaged face.
    for (int32_t j = 0; complete && j < arrays.face_count && (all_same || j < map_count); ++j) {
        if (materials[all_same ? 0 : j] != material_id) continue;
        int32_t corner_count = 0;
        complete = arrays.corners(j, &corner_count) != nullptr;
        corner_total += corner_count;
    }
    // A material without corners leaves made null, which the next line turns into a failure.
    COORD2* made = complete && corner_total > 0 ? gmt_plain_new<COORD2>(corner_total, false) : nullptr;
    complete = made != nullptr;
    dt_data_lock(data);
    int32_t n = 0;
    // The loop and material tests must stay the same as in the first pass, since the block holds
    // exactly the corners counted there.
    for (int32_t j = 0; complete && j < arrays.face_count && (all_same || j < map_count); ++j) {
        if (materials[all_same ? 0 : j] != material_id) continue;
        int32_t corner_count = 0;
        const int32_t* corners = arrays.corners(j, &corner_count);
        int32_t start = 0;
        std::memcpy(&start, dt_data_element_index_ptr_get_f(arrays.starts, j), sizeof start);
        for (int32_t c = 0; complete && c < corner_count; ++c) {
            // For corner 1 of face 2 with start 6, the item is that corner's control point number,
            // 7 by polygon vertex, 2 by polygon, and 0 when all share one entry.
            int64_t item = 0;
            if (mapping == MAP_MAPPING_MODE_BY_CONTROL_POINT) item = corners[c];
            else if (mapping == MAP_MAPPING_MODE_BY_POLYGON_VERTEX) item = int64_t(start) + c;
            else if (mapping == MAP_MAPPING_MODE_BY_POLYGON) item = j;
            if (indexed) {
                // The index list is bounds-checked before it is read; the index it yields is
                // checked against the number of pairs afterwards.
                complete = item >= 0 && item < uv_index_count;
                if (complete) item = uv_indexes[item];
            }
            complete = complete && item >= 0 && item < pairs;
            if (complete) std::memcpy(&made[n++], dt_data_element_index_ptr_get_f(data, int32_t(item)), sizeof(COORD2));
        }
    }
    dt_data_unlock(data);
    // Only lists that were really locked are unlocked; in direct mode uv_indexes is null.
    if (uv_indexes) map_mapped_array_index_unlock_f(uv_map);
    if (materials) map_mapped_array_index_unlock_f(materials_map);
    arrays.unlock();
    if (!complete) {
        if (made) mm_pointer_dispose(reinterpret_cast<char*>(made));
        return false;
    }
    *uv = made;
    *count = n;
    return true;
}

// Keeps the source's order and its repeats: source 4, 7, 4, 9 with values 4, 9 gives 4, 4, 9.
// Empty input and no match return false without an error, whereas a failed allocation posts one.
// On success the caller owns the list.
bool gmt_index_array_intersection_get_f(const int32_t* source, int32_t source_count,
                                        const int32_t* values, int32_t value_count, int32_t** out,
                                        int32_t* out_count)
{
    *out = nullptr;
    *out_count = 0;
    if (!source || !values || source_count <= 0 || value_count <= 0) return false;
    // The matches are counted first so that the block has the exact size; the second pass repeats
    // the same test to fill it.
    int32_t found = 0;
    for (int32_t i = 0; i < source_count; ++i)
        if (gmt_index_listed(source[i], values, value_count)) ++found;
    if (found == 0) return false;
    int32_t* common = gmt_plain_new<int32_t>(found, false);
    if (!common) return false;
    int32_t n = 0;
    for (int32_t i = 0; i < source_count; ++i)
        if (gmt_index_listed(source[i], values, value_count)) common[n++] = source[i];
    *out = common;
    *out_count = found;
    return true;
}

// With whole_faces set, a face is kept with all its corners if at least one is listed; otherwise
// it is kept only if all are. For face 1, 2, 3 and the list 2, 3, it is kept in the first case and
// dropped in the second. The caller owns the result, which is null without an error when no face
// is kept.
pob_indexed_face_set_type* gmt_index_face_set_intersection_f(const pob_indexed_face_set_type* set,
                                                             const int32_t* indexes, int32_t count,
                                                             unsigned char whole_faces)
{
    if (!set || set->num_faces < 0 || (set->num_faces > 0 && !set->faces) || set->num_points < 0 ||
        (set->num_points > 0 && !set->points)) {
        gmt_faces_parameter_error();
        return nullptr;
    }
    auto* result = gmt_plain_new<pob_indexed_face_set_type>(1, true);
    if (!result) return nullptr;
    result->points = gmt_plain_new<COORD3>(set->num_points, false);
    result->faces = gmt_plain_new<pob_part_face_type>(set->num_faces, true);
    if (!result->points || !result->faces) {
        pob_delete_indexed_face_set(result);
        return nullptr;
    }
    // All points are copied, used or not, so the corner indexes stay valid without renumbering.
    result->num_points = set->num_points;
    if (set->num_points > 0)
        std::memcpy(result->points, set->points, size_t(set->num_points) * sizeof(COORD3));
    for (int32_t j = 0; j < set->num_faces; ++j) {
        const pob_part_face_type& face = set->faces[j];
        int32_t* common = nullptr;
        int32_t common_count = 0;
        // The intersection returns false both for no match and for a failed allocation. Comparing
        // the error count before and after tells them apart.
        int16_t errors_before = em_error_count_get_f();
        bool touches = face.num_indices > 0 && face.indices &&
                       gmt_index_array_intersection_get_f(face.indices, face.num_indices, indexes,
                                                          count, &common, &common_count);
        if (em_error_count_get_f() != errors_before) {
            pob_delete_indexed_face_set(result);
            return nullptr;
        }
        // The intersection keeps repeated corners, so equal counts mean that every corner is
        // listed.
        bool kept = touches && (whole_faces || common_count == face.num_indices);
        bool stored = true;
        if (kept) {
            pob_part_face_type& target = result->faces[result->num_faces];
            if (whole_faces) {
                stored = gmt_face_fill(&target, face.indices, face.num_indices);
            } else {
                // Here the common list equals the face's own corners in the same order, so it is
                // handed to the result instead of being copied. Clearing common keeps the dispose
                // below from freeing it.
                target.num_indices = common_count;
                target.indices = common;
                common = nullptr;
            }
            // Counted only once filled, so deleting the result after a failure covers the finished
            // faces.
            if (stored) ++result->num_faces;
        }
        mm_pointer_dispose(reinterpret_cast<char*>(common));
        if (!stored) {
            pob_delete_indexed_face_set(result);
            return nullptr;
        }
    }
    if (result->num_faces == 0) {
        pob_delete_indexed_face_set(result);
        return nullptr;
    }
    return result;
}
