// Face sets handed to plug-ins through the host-function table.
#include "ifs_indexed_face_set_export.h"

#include "dr_dancer.h"
#include "jat_dancer_attributes.h"
#include "sk_skeleton.h"
#include "sk_skeleton_build.h"

// Builds one joint's mesh for a plug-in and later looks up how strongly a joint moves its
// vertices. The build goes from figure to skeleton to part object, and the struct borrows the
// mesh's own arrays, so weights can be asked for only between the build and the release.
bool ifs_indexed_face_set_export_build_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                         ifs_indexed_face_set_struct* plain, unsigned char uv_wanted,
                                         unsigned char normals_wanted)
{
    if (!plain) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr;
    // Joints count from 0: with 20 joints, 19 passes and 20 fails.
    if (!skeleton || joint < 0 || joint >= skj_joint_count_get_f(skeleton)) return false;
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return false;
    // The two factors multiply, so 2 and 0.5 give a scale of 1.
    const float scale = sk_skeleton_scale_factor_get_f(skeleton) * sk_skeleton_unitize_scale_factor_get_f(skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = jat_attrib_group_get_from_dancer_f(dancer, joint);
    ifs_indexed_face_set_class* mesh = ifs_indexed_face_set_create_f(object, group, scale, uv_wanted, normals_wanted);
    if (!mesh) return false;
    plain->num_faces = mesh->num_faces_get_f();
    plain->faces = mesh->face_set_get_f();
    plain->num_vertices = mesh->num_vertices_get_f();
    plain->vertices = mesh->vertices_get_f();
    // This equals the vertex count even when normals were not wanted.
    plain->num_normals = mesh->num_vertices_get_f();
    plain->normals = mesh->normals_get_f();
    plain->num_uv_coords = mesh->num_uv_coords_get_f();
    plain->uv_coords = mesh->uv_mapping_get_f();
    // Ownership passes to the plug-in here, as releasing the struct deletes this mesh.
    plain->set = mesh;
    return true;
}

float ifs_indexed_face_set_joint_point_weight_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int16_t joint,
                                                    ifs_indexed_face_set_struct* plain, int32_t vertex)
{
    // The index comes from a plug-in: a vertex outside the set is read nowhere.
    if (!plain || !plain->vertices || vertex < 0 || vertex >= plain->num_vertices) return 0.0f;
    // The lookup goes by position, not index, and gets a local copy.
    COORD3 point = plain->vertices[vertex];
    return skj_joint_point_weight_get_f(dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr, joint, &point);
}
