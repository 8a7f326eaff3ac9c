// Indexed face sets: the triangle meshes the renderer draws and plug-ins receive. A mesh
// is built from a joint's part object with the joint's surface records (given normals,
// texture placement, given texture coordinates) or from a skin mesh, triangulated as a
// fan per face, given normals and, for part objects, texture coordinates by one of the
// mapping types, with faces that straddle the texture seam given their own vertices.
//
// Part objects are known to the meshes' caches and to the renderer's retained objects by
// a key: a 32-bit serial that is never given twice in a run. Addresses and handle numbers
// are recycled, so they would let a new object inherit an old object's mesh.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "obc_object.h"
#include "pob_indexed_face_set.h"
#include "pob_part_object.h"
#include "qt_types.h"

constexpr int32_t IFS_DATA_KIND_CACHE = int32_t(fourcc("IFSC"));
constexpr int32_t IFS_CACHE_FIXED_SIZE = 84;

class ifs_indexed_face_set_class : public obc_object_class {
public:
    // A new empty mesh that keeps the faces' vertex order; null (error posted) without memory.
    static ifs_indexed_face_set_class* new_f();

    void dispose() override;

    // ---- reading ----
    pob_part_face_type* face_set_get_f() const { return m_face_set; }
    int32_t num_faces_get_f() const { return m_num_faces; }
    coord3* vertices_get_f() const { return vertices_; }
    // The rest shape: a copy of the vertices taken on the first request (null without memory).
    coord3* vertices_virgin_get_f();
    int32_t num_vertices_get_f() const { return vertex_count_; }
    coord3* normals_get_f() const { return vertex_normals_; }
    coord3* face_normals_get_f() const { return face_normals_; }
    coord2* uv_mapping_get_f() const { return uv_; }
    int32_t num_uv_coords_get_f() const { return uv_count_; }
    // Minimum corner, then maximum corner.
    void bounds_get_f(float out[6]) const;
    void object_center_get(coord3* out) const;
    bool triangulated_get_f() const { return triangulated_ != 0; }
    bool vertex_order_ccw_get_f() const { return ccw_ != 0; }
    void vertex_order_set_ccw(bool ccw) { ccw_ = ccw ? 1 : 0; }

    // ---- building (each false when it fails) ----
    bool build_indexed_face_set_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale);
    bool build_unindexed_face_set_f(O3_OBJECT_3D_TYPE_STRUCT** object, float scale);
    // A skin mesh's faces over its points; the scale is not used. (Skin meshes and part
    // objects are both record handles, so this build has a name of its own.)
    bool build_geometry_indexed_face_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh, float scale);
    bool build_material_indexed_face_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh,
                                           DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material,
                                           ifs_indexed_face_set_class* source);
    bool normals_calc_f();
    // Takes the array (memory-manager pointer) whatever the outcome; the binding is a
    // given-normals record's (face, vertex, object, other).
    bool normals_set_f(int32_t count, coord3* normals, int32_t binding);
    bool fan_triangulate_f();
    bool cylindrical_yaxis_uv_calc_f();
    bool spherical_uv_calc_f();
    bool decal_yaxis_uv_calc_f();
    bool decal_zaxis_uv_calc_f();
    // Takes the array, releasing the previous one.
    void uv_mapping_set_f(int32_t count, coord2* coordinates);
    bool eliminate_texture_wrap_f();
    void delete_indexed_face_set_f();
    void bounds_calc();

protected:
    ~ifs_indexed_face_set_class() override;

private:
    bool take_set(pob_indexed_face_set_type* set);
    void material_uv_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh, DT_DATA_DIRECTORY_TYPE_STRUCT** layer,
                           int32_t material);
    bool uv_array_new();
    bool vertex_normals_from_faces();

    uint8_t ccw_;
    uint8_t triangulated_;
    int32_t vertex_count_;
    coord3* vertices_;
    coord3* virgin_;
    coord3* vertex_normals_;
    coord2* uv_;
    int32_t uv_count_;
    int32_t m_num_faces;
    pob_part_face_type* m_face_set;
    coord3* face_normals_;
    int32_t face_normal_count_;
    coord3 bounds_[2];
};

// The plain form handed to plug-ins: the arrays are the mesh's own.
struct ifs_indexed_face_set_struct {
    ifs_indexed_face_set_class* set;
    int32_t num_vertices;
    coord3* vertices;
    int32_t num_uv_coords;
    coord2* uv_coords;
    int32_t num_normals;
    coord3* normals;
    int32_t num_faces;
    pob_part_face_type* faces;
};

// ---- creation (each a new mesh or null; the caller disposes it) ----

ifs_indexed_face_set_class* ifs_indexed_face_set_create_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                          DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale,
                                                          unsigned char uv_wanted, unsigned char normals_wanted);
ifs_indexed_face_set_class* ifs_indexed_face_set_create_from_geometry_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh,
                                                                        DT_DATA_DIRECTORY_TYPE_STRUCT** layers,
                                                                        float scale, unsigned char uv_wanted,
                                                                        unsigned char normals_wanted);
ifs_indexed_face_set_class* ifs_indexed_face_set_create_for_material_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skin_mesh, DT_DATA_DIRECTORY_TYPE_STRUCT** layer, int32_t material,
    ifs_indexed_face_set_class* source, float scale, unsigned char uv_wanted, unsigned char normals_wanted);
// The cached mesh of a part object with its surface records; the cache keeps it.
ifs_indexed_face_set_class* ifs_object_indexed_face_cache_get_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale);
// Deletes the mesh named in the struct, with every array the struct points to; true.
bool ifs_deallocate_struct(ifs_indexed_face_set_struct* plain);

// ---- part-object keys ----

// The object's key (never 0), given on first request and kept with the object while it
// lives; 0 for a null object or when the key could not be attached.
int32_t ifs_part_object_key_get_f(O3_OBJECT_3D_TYPE_STRUCT** object);
// Told the key of every part object that is disposed after its key was taken.
// Not installed: nobody keeps anything by key.
extern void (*ifs_part_object_forget_hook)(int32_t key);

// Installs the skin-mesh hooks of the skeleton layer with these face sets.
void ifs_skin_hooks_install();
