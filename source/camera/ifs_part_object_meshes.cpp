// Meshes of part objects with the joint's surface records: the build, its cache kept as
// memory-only records beside the texture (or the part object), and the plain form.
#include <cstring>

#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "mm_memory_mgr.h"
#include "pix_pixmap.h"

namespace {

// Builds a drawable mesh from a part object and the joint's surface records: faces first, then
// normals, then triangles, then texture coordinates, each step run only while the steps before it
// succeeded. Given normals and coordinates are copied out of their data records into blocks of
// their own before the mesh gets them. The cached form looks for a finished mesh under the texture
// record, or under the object when there is no texture, and builds anew when the stored stamp
// differs from the texture's.
template <typename T, typename R>
T* ifs_copy_elements(R** given, int32_t* count)
{
    auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(given);
    // Elements of another size (a damaged record) count as none given.
    *count = (*record)->element_size == int32_t(sizeof(T)) ? dt_data_element_count_get_f(record) : 0;
    if (*count <= 0) {
        *count = 0;
        return nullptr;
    }
    // A failed allocation leaves count above 0 beside the null result, which is how the caller
    // tells it from an empty record, where count is 0.
    auto* copy = reinterpret_cast<T*>(mm_pointer_create(*count * int32_t(sizeof(T))));
    // The length asked for is the whole run: one element per entry.
    if (copy && !dt_data_elements_get_f(record, copy, 0, *count, *count * int32_t(sizeof(T)))) {
        // A failed read also zeroes count, so the caller goes on as if no elements had been given.
        mm_pointer_dispose(reinterpret_cast<char*>(copy));
        *count = 0;
        return nullptr;
    }
    return copy;
}

} // namespace

ifs_indexed_face_set_class* ifs_indexed_face_set_create_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                          DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale,
                                                          unsigned char uv_wanted, unsigned char normals_wanted)
{
    const bool textured = group && jot_joint_texture_pixmap_get_f(group) != nullptr;
    jot_joint_texture_hndl texture = textured ? jot_joint_texture_get_f(group) : nullptr;
    jon_joint_normals_hndl given_normals = group ? jon_joint_normals_get_f(group) : nullptr;
    // A texture record without a pixmap counts as no texture: the mapping is then NULL and no
    // coordinates are made.
    const char mapping = texture ? (*texture)->mapping_type : char(JOT_MAPPING_TYPE_NULL);

    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_class::new_f();
    if (!mesh) return nullptr;
    // The mapping alone decides the form, before uv_wanted is looked at, so a custom-mapped part
    // is built unindexed even when no coordinates are asked for.
    const bool built = mapping == JOT_MAPPING_TYPE_CUSTOM ? mesh->build_unindexed_face_set_f(object, scale)
                                                          : mesh->build_indexed_face_set_f(object, scale);
    bool sound = built && mesh->num_faces_get_f() > 0 && mesh->num_vertices_get_f() > 0;
    if (sound && normals_wanted) {
        if (given_normals) {
            int32_t count = 0;
            coord3* normals = ifs_copy_elements<coord3>(given_normals, &count);
            // Null with count 0 goes on as an empty list; null with count 5 means the copy could
            // not be allocated, and the mesh is given up.
            sound = (normals || count <= 0) &&
                    mesh->normals_set_f(count, normals, int32_t((*given_normals)->binding_type));
        } else {
            sound = mesh->normals_calc_f();
        }
    }
    // Normals are set or calculated while the faces are still as built; only then are they split
    // into triangles.
    if (sound) sound = mesh->fan_triangulate_f();
    if (sound && texture && uv_wanted) {
        switch (mapping) {
        case JOT_MAPPING_TYPE_CYLINDRICAL: sound = mesh->cylindrical_yaxis_uv_calc_f(); break;
        case JOT_MAPPING_TYPE_SPHERICAL: sound = mesh->spherical_uv_calc_f(); break;
        case JOT_MAPPING_TYPE_FLAT_Y: sound = mesh->decal_yaxis_uv_calc_f(); break;
        case JOT_MAPPING_TYPE_FLAT_Z: sound = mesh->decal_zaxis_uv_calc_f(); break;
        case JOT_MAPPING_TYPE_CUSTOM:
            if (jtc_joint_texture_coordinates_hndl given = jtc_joint_texture_coordinates_get_f(group)) {
                int32_t count = 0;
                coord2* coordinates = ifs_copy_elements<coord2>(given, &count);
                if (!coordinates && count > 0) sound = false;
                else mesh->uv_mapping_set_f(count, coordinates);
            } else {
                // Later builds of this texture skip the mapping.
                (*texture)->mapping_type = char(JOT_MAPPING_TYPE_NULL);
            }
            break;
        default: break;
        }
    }
    if (!sound) {
        obc_object_dispose(mesh);
        return nullptr;
    }
    return mesh;
}

ifs_indexed_face_set_class* ifs_object_indexed_face_cache_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale)
{
    const int32_t key = ifs_part_object_key_get_f(object);
    if (!key) return nullptr;
    jot_joint_texture_hndl texture = group ? jot_joint_texture_get_f(group) : nullptr;
    // The texture record itself serves as the directory that holds the cache record, so the cached
    // mesh lives with the texture it was mapped for.
    DT_DATA_DIRECTORY_TYPE_STRUCT** holder = texture ? reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(texture)
                                                     : object;
    const int32_t stamp = texture ? (*texture)->changed_stamp : 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** cached = dt_data_element_hndl_find_f(holder, IFS_DATA_KIND_CACHE, key)) {
        auto* mesh = dynamic_cast<ifs_indexed_face_set_class*>(dtm_data_memory_only_field_obj_get_f(cached));
        // A mesh stored at stamp 3 is dropped once the texture's changed_stamp reads 4. A record
        // whose object is missing or of another class goes the same way, and a fresh one is made
        // below.
        if ((*cached)->stamp == stamp && mesh) return mesh;
        dt_data_element_data_hndl_delete(holder, cached);
    }
    // Coordinates and normals are both asked for, so the cached mesh has what the joint's records
    // allow.
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_create_f(object, group, scale, 1, 1);
    if (!mesh) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
        holder, -1, IFS_DATA_KIND_CACHE, IFS_CACHE_FIXED_SIZE, 0, DT_ELEMENT_KIND_NULL);
    // Without a record the mesh is still handed out, uncached, and stays for the run.
    if (!record) return mesh;
    dt_data_memory_only_set(record, 1);
    dt_data_id_set(record, key);
    (*record)->stamp = stamp;
    // A record that could not take the mesh is removed again, so that a later lookup does not find
    // it empty; the mesh is still returned.
    if (!dtm_data_memory_only_field_obj_set_f(record, mesh)) dt_data_element_data_hndl_delete(holder, record);
    return mesh;
}
