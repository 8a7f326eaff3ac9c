// FBX export: each joint's part object as a mesh with its material, texture and texture
// coordinates, the texture image written beside the FBX file, and the skin clusters
// that bind a mesh shared by a chain of joints to those joints, slab by slab along the
// mesh joint's axis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fbo_export.h"

namespace {

// Builds FBX meshes from host geometry and binds them to the skeleton's nodes. A joint's part
// object is fetched, transformed and copied into a mesh, then its texture is made and then its
// material, in that order because the material collects the texture from a shared list. Once the
// nodes and meshes exist, chains of joints sharing one mesh are bound slab by slab, while imported
// skins become separate meshes bound through their joint links. Both kinds of points pass through
// the host's current matrix before the axis swap, and a list of written images is kept across
// joints so that files are shared or renamed.
constexpr int32_t kNameSize = 256;
constexpr int32_t kPathSize = 1024;
constexpr int32_t kFilePathKind = 26;
// Stands for infinity at the open ends of the first and last slab, so it has to exceed any mesh
// coordinate.
constexpr double kFar = 100000000.0;
constexpr int32_t kJpegType = lbf_fourcc("JPEG");
constexpr int32_t kJpegCreator = lbf_fourcc("ogle");
// Raw buffers of this size are handed over as file identifiers, so it must not be smaller than
// what the host writes into one.
constexpr size_t kFileIdentifierSize = 264;

// The host's face set as it hands it over (tvh_host_records.h).
using face_type = tvh_face;
using face_set_type = tvh_mesh_face_set;

// Where the fields we read lie in a joint texture record ('JOTT').
constexpr size_t kTextureScale = 44;
// Two floats lie here, the second four bytes further on; the scale is laid out the same way.
constexpr size_t kTextureTranslation = 52;
constexpr size_t kTextureRotation = 60;
constexpr size_t kTextureFlip = 65;
constexpr size_t kTextureMapStyleX = 66;
constexpr size_t kTextureMapStyleY = 67;
constexpr size_t kTextureMappingType = 72;
constexpr size_t kTextureRecordSize = 88;
constexpr uint8_t kMappingStyleTile = 1;

// The handle points to a pointer to the record, hence the double step. The chosen type decides how
// many bytes are read, so it must match the field's width; copying the bytes avoids any demand on
// alignment.
template <typename T>
T texture_field(intptr_t texture, size_t offset)
{
    T value {};
    const char* record = *reinterpret_cast<char**>(texture);
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Each map names the source axis for one target axis, and the sign applies to the target. With
// maps 0, 2, 1 and signs 1, 1, -1, the point (1, 2, 3) becomes (1, 3, -2).
void coord3_array_swap(fbo_coord3* points, int32_t count, int16_t x_map, int16_t y_map, int16_t z_map,
                       int16_t x_sign, int16_t y_sign, int16_t z_sign)
{
    if (!points || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        // All three values are copied first, since writing x in place would destroy a value that y
        // or z may still need.
        const float source[3] = {points[i].x, points[i].y, points[i].z};
        points[i].x = x_sign < 0 ? -source[x_map] : source[x_map];
        points[i].y = y_sign < 0 ? -source[y_map] : source[y_map];
        points[i].z = z_sign < 0 ? -source[z_map] : source[z_map];
    }
}

// Normals take the same swap as the vertices, or they would no longer fit the mirrored surface.
void ifs_axes_swap(face_set_type* set, int16_t x_map, int16_t y_map, int16_t z_map, int16_t x_sign, int16_t y_sign,
                   int16_t z_sign)
{
    coord3_array_swap(set->vertices, set->num_vertices, x_map, y_map, z_map, x_sign, y_sign, z_sign);
    coord3_array_swap(set->normals, set->num_normals, x_map, y_map, z_map, x_sign, y_sign, z_sign);
}

// The mapping type of the layer and, for the flat ones, the plane's normal axis.
void mapping_of(int32_t mapping_type, int32_t& kind, int32_t& normal)
{
    // Stays -1 for every kind but the flat ones, which tells the caller to write no plane normal.
    normal = -1;
    switch (mapping_type) {
    case 0: kind = 3; break;                 // cylindrical
    case 1: kind = 2; break;                 // spherical
    case 2: kind = 1; normal = 1; break;     // flat Y
    case 3: kind = 1; normal = 2; break;     // flat Z
    case 4: kind = 6; break;                 // custom: UV
    case 5: kind = 1; normal = 0; break;     // flat X
    case 6: kind = 4; break;                 // box
    case 7: kind = 5; break;                 // face
    case 8: kind = 7; break;                 // environment
    default: kind = 0; break;                // none
    }
}

void enum_property(fbx::Object* object, const char* name, int64_t value)
{
    object->create_property(name, "enum", false).set_integer(value);
}

} // namespace

bool fbo_export_class::joint_geometry_export_f(int16_t joint, fbx::SceneNode* node)
{
    char text[kNameSize] = "";
    string_get_f(text, FBO_STRING_MESH);
    stw_status_action_name_set_e(ecb_word(text));
    stw_status_action_object_name_set_e(ecb_word(node->name.c_str()));
    stw_status_progress_increment_e(1);

    face_set_type set {};
    // A joint without a face set counts as success; its node keeps no mesh, material or texture.
    if (!ifs_indexed_face_set_export_build_f(figure_, joint, ecb_word(&set), 1, 1)) return true;
    char name[kNameSize] = "";
    mangled_joint_name_get(joint, name);
    fbx::Mesh* mesh = scene_->create_mesh(name);
    // A negative count is raised to zero first, because converted to size_t it would become
    // enormous.
    mesh->init_control_points(size_t(std::max(set.num_vertices, 0)));
    stw_status_action_object_name_set_e(ecb_word(name));

    // The matrix works on the host's axes, so it has to run before the swap. Both steps change the
    // vertices in place.
    mx_xform(ecb_word(set.vertices), set.num_vertices, ecb_word(set.vertices));
    ifs_axes_swap(&set, axis_x_map_get_f(), axis_y_map_get_f(), axis_z_map_get_f(), axis_x_sign_get_f(),
                  axis_y_sign_get_f(), axis_z_sign_get_f());
    for (int32_t i = 0; i < set.num_vertices; ++i) {
        mesh->control_points[size_t(i) * 3 + 0] = set.vertices[i].x;
        mesh->control_points[size_t(i) * 3 + 1] = set.vertices[i].y;
        mesh->control_points[size_t(i) * 3 + 2] = set.vertices[i].z;
    }

    fbx::Layer* layer = mesh->layer(0);
    if (!layer) layer = &mesh->create_layer();
    layer->materials = std::make_unique<fbx::LayerElement>();
    // One index for the whole mesh points every polygon at the node's first material, which
    // joint_material_create_f adds below.
    layer->materials->mapping = fbx::MappingMode::all_same;
    layer->materials->reference = fbx::ReferenceMode::index_to_direct;
    layer->materials->index = {0};

    for (int32_t f = 0; f < set.num_faces; ++f) {
        mesh->begin_polygon();
        for (int32_t k = 0; k < set.faces[f].num_indices; ++k) mesh->add_polygon_vertex(set.faces[f].indices[k]);
    }
    if (set.num_normals > 0 && set.normals) {
        layer->normals = std::make_unique<fbx::LayerElement>();
        layer->normals->name = name;
        // Normals carry no index, so normal i belongs to control point i and the two arrays must
        // run in the same order.
        layer->normals->mapping = fbx::MappingMode::by_control_point;
        layer->normals->reference = fbx::ReferenceMode::direct;
        for (int32_t i = 0; i < set.num_normals; ++i)
            layer->normals->direct.insert(layer->normals->direct.end(),
                                          {set.normals[i].x, set.normals[i].y, set.normals[i].z});
    }
    // joint_mesh_clusters_add later finds the mesh through this attribute and skips a node without
    // one.
    node->attribute = mesh;

    if (fig_figure_joint_has_texture_f(figure_, joint)) {
        const intptr_t texture = jot_joint_texture_get_from_dancer_f(figure_, joint);
        if (texture) {
            layer->textures = std::make_unique<fbx::LayerElement>();
            layer->textures->name = "Diffuse Texture";
            layer->textures->mapping = fbx::MappingMode::all_same;
            layer->textures->reference = fbx::ReferenceMode::index_to_direct;
            layer->textures->tuple = 1;
            layer->textures->index = {0};
            layer->uvs = std::make_unique<fbx::LayerElement>();
            layer->uvs->name = "DiffuseUV";
            layer->uvs->mapping = fbx::MappingMode::by_control_point;
            layer->uvs->reference = fbx::ReferenceMode::direct;
            layer->uvs->tuple = 2;
            // The texture's translation is taken out of the coordinates here, since texture_create
            // writes scale and rotation but no translation. With a shift of 0.25, u = 0.75 leaves
            // as 0.5.
            const float tx = texture_field<float>(texture, kTextureTranslation);
            const float ty = texture_field<float>(texture, kTextureTranslation + 4);
            for (int32_t i = 0; i < set.num_uv_coords && set.uv_coords; ++i)
                layer->uvs->direct.insert(layer->uvs->direct.end(),
                                          {set.uv_coords[i][0] - tx, set.uv_coords[i][1] - ty});
            texture_create(joint, texture, mesh, node);
        }
    }
    // Must follow texture_create, which records the texture that the material attaches.
    joint_material_create_f(joint, node);
    fbe_fbx_error_handle_f();
    // Everything needed has been copied into the mesh by now, so the host's arrays can go.
    ifs_deallocate_struct(ecb_word(&set));
    return true;
}

// The texture object is made and recorded even when its image cannot be written; it then carries
// no file name but still holds the mapping settings.
void fbo_export_class::texture_create(int16_t joint, intptr_t texture, fbx::Mesh* mesh, fbx::SceneNode* node)
{
    fbx::Texture* made = scene_->create_texture(mesh->name);
    unsigned char file[kFileIdentifierSize] = {};
    if (texture_file_write_f(joint, reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(file))) {
        char path[kPathSize] = "";
        if (fm_file_identifier_path_get_f(ecb_word(file), ecb_word(path), kPathSize)) {
            made->file_name = path;
            // The relative name is the last part of the path, so an image at /a/b/wood.jpg is
            // looked for as wood.jpg beside the FBX file.
            const char* slash = std::strrchr(path, '/');
            made->relative_file_name = slash ? slash + 1 : path;
        }
    }
    int32_t mapping = 0, normal = -1;
    mapping_of(texture_field<char>(texture, kTextureMappingType), mapping, normal);
    enum_property(made, "TextureTypeUse", 0);
    enum_property(made, "CurrentMappingType", mapping);
    if (normal >= 0) enum_property(made, "PlanarMappingNormal", normal);
    // In FBX, wrap mode 0 repeats the image and 1 clamps it, so any style other than tile is
    // written as clamped.
    enum_property(made, "WrapModeU", texture_field<uint8_t>(texture, kTextureMapStyleX) == kMappingStyleTile ? 0 : 1);
    enum_property(made, "WrapModeV", texture_field<uint8_t>(texture, kTextureMapStyleY) == kMappingStyleTile ? 0 : 1);
    made->create_property("UseMaterial", "bool", false).set_integer(0);
    made->create_property("UVSwap", "bool", false).set_integer(texture_field<uint8_t>(texture, kTextureFlip) != 0);
    made->create_property("Scaling", "Vector", false)
        .set_vector(texture_field<float>(texture, kTextureScale), texture_field<float>(texture, kTextureScale + 4), 1.0);
    made->create_property("Rotation", "Vector", false).set_vector(texture_field<float>(texture, kTextureRotation), 0, 0);
    // The pairing with the node is what lets joint_material_create_f find this texture.
    node_textures_.emplace_back(node, made);
}

// Writes 30 characters and a terminator, so the caller's buffer needs at least 31 bytes.
void fbo_export_class::joint_name_get_e(int16_t joint, char* name)
{
    char field[32] = {};
    if (hms_human_skeleton_check_f(skeleton_))
        skj_joint_internal_name_get_e(skeleton_, joint, ecb_word(field));
    else
        skj_joint_name_get_e(skeleton_, joint, ecb_word(field));
    // Trailing padding is cleared before blanks become underscores; in the other order "left arm"
    // padded with spaces would end in a row of underscores instead of leaving as left_arm.
    for (int i = 29; i >= 0 && (field[i] == ' ' || field[i] == 0); --i) field[i] = 0;
    for (int i = 0; i < 30; ++i)
        if (field[i] == ' ' || field[i] == '\'' || field[i] == '"') field[i] = '_';
    std::memcpy(name, field, 30);
    name[30] = 0;
}

bool fbo_export_class::texture_file_write_f(int16_t joint, FM_FILE_IDENTIFIER_TYPE* file)
{
    // Earlier errors are dropped so that the checks below react only to what happens in this
    // method.
    em_error_reset();
    const intptr_t image = fig_figure_joint_texture_get_f(figure_, joint);
    // Having no image is not a failure; the caller's identifier stays as it was passed in.
    if (!image) return true;
    char base[kNameSize] = "";
    char source_name[kNameSize] = "";
    // The image's own file name is preferred, without its extension because the file is written as
    // JPEG: wood.png becomes wood.jpg.
    if (pix_pixmap_file_name_get_f(image, ecb_word(source_name)) && source_name[0])
        fme_file_extension_remove(ecb_word(source_name), ecb_word(base), kNameSize);
    else
        joint_name_get_e(joint, base);
    // A blank name still names the image after its joint.
    if (!base[0]) std::snprintf(base, sizeof base, "joint%d", int(joint));
    base[252] = 0;
    char name[kNameSize] = "";
    std::snprintf(name, sizeof name, "%s%s", base, ".jpg");

    const intptr_t pixels = pix_pixmap_image_hndl_get_f(image);
    if (pixels && pix_pixmap_image_size_get_f(image) > 0) {
        unsigned char target[kFileIdentifierSize] = {};
        // The target starts as a copy of the export's own file identifier and only its name is
        // changed, which puts the image in the same folder.
        fmi_file_identifier_copy_e(ecb_word(file_identifier_get_f()), ecb_word(target));
        fmi_file_identifier_name_set_f(ecb_word(target), ecb_word(name));
        if (em_error_occurred_f()) return false;
        char path[kPathSize] = "";
        fm_file_identifier_path_get_f(ecb_word(target), ecb_word(path), kPathSize);
        // Each export writes its own images; a second image of the same name in this
        // export gets a name of its own instead of overwriting the first.
        for (int32_t n = 2; ; ++n) {
            // If two different images are both called wood, the first takes wood.jpg. The second
            // finds that path taken, is renamed wood_2.jpg and is tested again; a third goes on to
            // wood_3.jpg. The path is fetched anew after each renaming because the comparison uses
            // it.
            bool taken = false;
            for (const auto& [written, written_image] : textures_written_)
                if (written == path) {
                    // An image shared by several joints is written once; later joints get the
                    // identifier of the existing file.
                    if (written_image == image) {
                        fmi_file_identifier_copy_e(ecb_word(target), ecb_word(file));
                        return true;
                    }
                    taken = true;
                }
            if (!taken) break;
            char numbered[kNameSize] = "";
            std::snprintf(numbered, sizeof numbered, "%s_%d%s", base, int(n), ".jpg");
            fmi_file_identifier_name_set_f(ecb_word(target), ecb_word(numbered));
            fm_file_identifier_path_get_f(ecb_word(target), ecb_word(path), kPathSize);
        }
        // A file left on disk by an earlier export is reused under the same name, since only names
        // written in this export count as taken.
        if (!fm_file_exists_f(ecb_word(target))) fm_file_create_e(ecb_word(target));
        fm_file_type_and_creator_set_e(ecb_word(target), kJpegType, kJpegCreator);
        if (em_error_occurred_f()) return false;
        const intptr_t copy = pix_pixmap_duplicate_greater_or_equal_power_of_2_f(image);
        if (!copy) return false;
        const bool written = ief_image_file_write_f(ecb_word(target), copy, kJpegType);
        // The copy is released before the result is examined, so a failed write does not leak it.
        pix_pixmap_dispose(copy);
        if (!written || em_error_occurred_f()) return false;
        // Recorded only after a successful write, so a later joint with the same image does not
        // pick up a file that failed.
        textures_written_.emplace_back(path, image);
        fmi_file_identifier_copy_e(ecb_word(target), ecb_word(file));
        return true;
    }
    // An image without pixels in memory writes nothing; the texture refers to the file path stored
    // with the image, and fails when there is none.
    const intptr_t path = dt_data_field_hndl_get_f(image, kFilePathKind);
    if (!path) return false;
    fp_file_identifier_set_e(path, ecb_word(file));
    return true;
}

bool fbo_export_class::joint_material_create_f(int16_t joint, fbx::SceneNode* node)
{
    char name[kNameSize] = "";
    mangled_joint_name_get(joint, name);
    std::strncat(name, "_Material", sizeof name - std::strlen(name) - 1);
    fbx::Material* material = scene_->create_material(name, false);
    struct {
        uint16_t red, green, blue, matte;
    } colour {};
    fig_figure_joint_color_get(figure_, joint, ecb_word(&colour));
    // Colour channels are 16 bits wide and leave as fractions: 65535 becomes 1.0 and 13107 becomes
    // 0.2.
    material->create_property("DiffuseColor", "Color", false)
        .set_vector(colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
    material->create_property("AmbientColor", "Color", false).set_vector(0, 0, 0);
    float transparency = 0.0f;
    fig_figure_joint_transparency_get_f(figure_, joint, ecb_word(&transparency));
    // The host's fraction is written as a percentage, so 0.25 becomes 25.
    material->create_property("TransparencyFactor", "Number", false).set_double(double(transparency) * 100.0);
    material->shading_model = "Lambert";
    for (const auto& [textured, texture] : node_textures_)
        if (textured == node) material->textures.push_back(texture);
    node->materials.push_back(material);
    return true;
}

// ---- skin

void fbo_export_class::skeleton_clusters_add(intptr_t skeleton)
{
    const int16_t count = skl_skeleton_joint_count_get_f(skeleton);
    // A joint that is its own mesh joint owns the mesh. The other joints of a chain are reached
    // from their owner, so starting from them as well would bind the mesh twice.
    for (int16_t j = 0; j < count; ++j)
        if (skl_skeleton_joint_mesh_joint_get_f(skeleton, j) == j) joint_mesh_clusters_add(skeleton, j);
}

// Cuts the mesh at the chain's joints and gives each slab to one joint. If the owner's chain lies
// along a positive axis with offsets of 10 and 15 before its last joint, the slabs end at 0, 10
// and 25, and the last joint takes everything beyond 25.
bool fbo_export_class::joint_mesh_clusters_add(intptr_t skeleton, int16_t mesh_joint)
{
    fbx::SceneNode* mesh_node = joint_node_get_f(skeleton, mesh_joint);
    if (!mesh_node || !mesh_node->attribute || mesh_node->attribute->kind() != fbx::ObjectKind::mesh) return false;
    auto* mesh = static_cast<fbx::Mesh*>(mesh_node->attribute);
    fbx::Skin* skin = scene_->create_skin("");
    // Axis values above 2 mean the negative direction, so the far bounds change sign and the slabs
    // run from positive to negative.
    const double s = skj_joint_axis_get_f(skeleton, mesh_joint) > 2 ? -1.0 : 1.0;
    double lo[3] = {-kFar * s, -kFar * s, -kFar * s};
    double hi[3] = {0, 0, 0};
    double t[3];
    mesh_node->default_translation(t);
    skin->clusters.push_back(joint_cluster_create_f(skeleton, mesh_joint, mesh, mesh_node, lo, hi, t));
    // A joint without children skips the loop and gets two clusters, one on each side of its
    // origin, both linked to its own node.
    int16_t c = mesh_joint;
    const int16_t first_child = skl_skeleton_joint_first_child_get_f(skeleton, mesh_joint);
    if (first_child != -1) c = first_child;
    std::memcpy(lo, hi, sizeof lo);
    fbx::SceneNode* c_node = joint_node_get_f(skeleton, c);
    for (;;) {
        if (c == mesh_joint) break;
        const int16_t n = skl_skeleton_joint_first_child_get_f(skeleton, c);
        // The chain ends when the next joint is absent or belongs to another mesh; the current
        // joint then takes the open-ended slab after the loop.
        if (n == -1 || skl_skeleton_joint_mesh_joint_get_f(skeleton, n) != mesh_joint || !c_node) break;
        c_node->default_translation(t);
        // Each translation is relative to the parent, so the cut positions are running sums along
        // the chain.
        for (int k = 0; k < 3; ++k) hi[k] = lo[k] + t[k];
        skin->clusters.push_back(joint_cluster_create_f(skeleton, c, mesh, c_node, lo, hi, hi));
        std::memcpy(lo, hi, sizeof lo);
        c = n;
        c_node = joint_node_get_f(skeleton, c);
    }
    // When the last joint has no node, the owner's node takes the remaining points so that they
    // are still bound.
    if (!c_node) c_node = mesh_node;
    for (int k = 0; k < 3; ++k) hi[k] = kFar * s;
    skin->clusters.push_back(joint_cluster_create_f(skeleton, c, mesh, c_node, lo, hi, lo));
    mesh->skins.push_back(skin);
    return true;
}

fbx::Cluster* fbo_export_class::joint_cluster_create_f(intptr_t skeleton, int16_t joint, fbx::Mesh* mesh,
                                                       fbx::SceneNode* link, const double bound_a[3],
                                                       const double bound_b[3], const double origin[3])
{
    fbx::Cluster* cluster = scene_->create_cluster("");
    cluster->link = link;
    cluster->link_mode = fbx::LinkMode::total_one;
    // The remainder turns a signed axis into a coordinate index: axis 4 gives 1, the Y coordinate.
    const int k = skj_joint_axis_get_f(skeleton, skl_skeleton_joint_mesh_joint_get_f(skeleton, joint)) % 3;
    const double* low = bound_a;
    const double* high = bound_b;
    // On a negative axis the bounds arrive reversed, and without the swap the test below would
    // match no points.
    if (bound_a[k] > bound_b[k]) std::swap(low, high);
    // Elements 12 to 14 hold the translation; the negated origin shifts mesh points into the
    // joint's own space.
    cluster->transform[12] = -origin[0];
    cluster->transform[13] = -origin[1];
    cluster->transform[14] = -origin[2];
    for (size_t i = 0; i < mesh->control_point_count(); ++i) {
        const double p = mesh->control_points[i * 3 + size_t(k)];
        // The lower bound is excluded and the upper included, so a point exactly on a cut at 10
        // falls into the slab ending there and not also into the next one. Each bound point
        // therefore has a total weight of 1.
        if (low[k] < p && p <= high[k]) cluster->add_control_point(int32_t(i), 1.0);
    }
    return cluster;
}

// ---- skin meshes

void fbo_export_class::joint_rest_position_get(int16_t joint, double out[3])
{
    float figure_scale = fig_figure_scale_get_f(figure_);
    // A zero scale would divide the offsets by zero, so it is treated as 1.
    if (figure_scale == 0.0f) figure_scale = 1.0f;
    fbo_coord3 sum {};
    const int16_t count = skl_skeleton_joint_count_get_f(skeleton_);
    // Offsets are summed from the joint up to the root. The step limit ends the walk even if the
    // parent links form a loop.
    for (int16_t j = joint, steps = 0; j != -1 && steps <= count; ++steps) {
        fbo_coord3 offset {};
        fig_figure_joint_offset_get(figure_, j, ecb_word(&offset));
        sum.x += offset.x / figure_scale;
        sum.y += offset.y / figure_scale;
        sum.z += offset.z / figure_scale;
        int16_t parent = -1;
        skj_joint_parent_get_e(skeleton_, j, ecb_word(&parent));
        j = parent;
    }
    // The sum takes the same path as the skin's points, matrix first and then axes, so joints and
    // skin end up in one space.
    mx_xform(ecb_word(&sum), 1, ecb_word(&sum));
    coord3_axis_swap(&sum);
    out[0] = sum.x;
    out[1] = sum.y;
    out[2] = sum.z;
}

void fbo_export_class::skin_meshes_export_f()
{
    const int32_t count = skg_skeleton_geometry_count_get_f(skeleton_);
    // An absent geometry is skipped and a failed one does not stop the rest. The index still
    // advances, so fallback names follow the place in the list.
    for (int32_t i = 0; i < count; ++i)
        if (const intptr_t geometry = skg_skeleton_geometry_get_by_index_f(skeleton_, i))
            skin_mesh_export_f(geometry, i);
}

bool fbo_export_class::skin_mesh_export_f(intptr_t geometry, int32_t index)
{
    auto* set = reinterpret_cast<tvh_part_face_set*>(gmt_geometry_mesh_index_face_set_create_f(geometry));
    // From here on the face set belongs to this method and is released once its points and faces
    // are copied.
    if (!set) return false;
    char name[kNameSize] = "";
    if (!dtp_data_name_get_f(geometry, ecb_word(name), kNameSize) || !name[0]) {
        char figure_name[kNameSize] = "";
        fig_figure_name_get(figure_, ecb_word(figure_name));
        std::snprintf(name, sizeof name, "%s_Skin%d", figure_name, int(index));
    }
    fbx::SceneNode* node = scene_->create_node(name);
    fbx::Mesh* mesh = scene_->create_mesh(name);
    node->attribute = mesh;
    // The node stays at the origin with no turn and unit scale because its points are already in
    // the file's space; any other placement would be applied on top.
    node->set_default_translation(0, 0, 0);
    node->set_default_rotation(0, 0, 0);
    node->set_default_scaling(1, 1, 1);
    scene_->root()->add_child(node);

    // The points as the joints' meshes go: through the figure's matrix, then the axes.
    const int32_t points = std::max(set->num_points, 0);
    mesh->init_control_points(size_t(points));
    if (points > 0 && set->points) {
        mx_xform(ecb_word(set->points), points, ecb_word(set->points));
        for (int32_t i = 0; i < points; ++i) {
            fbo_coord3 p {set->points[i].x, set->points[i].y, set->points[i].z};
            coord3_axis_swap(&p);
            mesh->control_points[size_t(i) * 3 + 0] = p.x;
            mesh->control_points[size_t(i) * 3 + 1] = p.y;
            mesh->control_points[size_t(i) * 3 + 2] = p.z;
        }
    }
    for (int32_t f = 0; f < set->num_faces && set->faces; ++f) {
        mesh->begin_polygon();
        for (int32_t k = 0; k < set->faces[f].num_indices; ++k) mesh->add_polygon_vertex(set->faces[f].indices[k]);
    }
    pob_delete_indexed_face_set(ecb_word(set));

    // One cluster per joint link. The links hold no weights: a point bound to n joints
    // gets 1 / n from each, so that its weights come to one.
    struct link {
        int16_t joint;
        fbx::SceneNode* node;
        std::vector<int32_t> indices;
    };
    std::vector<link> links;
    // Counts how often the links name each point. All links must be read before weights are given,
    // since a share depends on the final count. A point in two links gets 0.5 from each, and one
    // repeated inside a link still totals 1.
    std::vector<int32_t> bound(size_t(points), 0);
    const int32_t groups = gmt_geometry_joint_link_count_get_f(geometry);
    for (int32_t g = 0; g < groups; ++g) {
        const intptr_t group = gmt_geometry_joint_link_group_get_by_index_f(geometry, g);
        if (!group) continue;
        const int16_t joint = gmt_geometry_joint_link_group_joint_id_get_f(group);
        fbx::SceneNode* joint_node = joint_node_get_f(skeleton_, joint);
        const intptr_t array = gmt_geometry_joint_link_index_array_get_f(group);
        // A link without a node is dropped before its points are counted, so the remaining links
        // share the full weight among themselves.
        if (!joint_node || !array) continue;
        const int32_t n = dt_data_element_count_get_f(array);
        if (n <= 0) continue;
        std::vector<int32_t> indices(static_cast<size_t>(n));
        if (!dt_data_elements_get_f(array, ecb_word(indices.data()), 0, n, n * int32_t(sizeof(int32_t)))) continue;
        // Indices outside the mesh are removed before they are used to address the counts.
        indices.erase(std::remove_if(indices.begin(), indices.end(), [&](int32_t i) { return i < 0 || i >= points; }),
                      indices.end());
        for (int32_t i : indices) ++bound[size_t(i)];
        links.push_back({joint, joint_node, std::move(indices)});
    }
    // Without usable links the mesh is still exported, just unskinned and without a bind pose.
    if (links.empty()) return true;
    fbx::Skin* skin = scene_->create_skin("");
    // The bind pose: every node of the skin where it stands at rest, the mesh at the origin.
    fbx::Node pose("Pose");
    // FBX separates an object's name from its class with the bytes 0 and 1. The explicit length of
    // 6 is needed because a plain string would end at the leading zero.
    pose.values = {fbx::Value::of_long(scene_->new_id()),
                   fbx::Value::of_string(std::string(name) + std::string("\0\1Pose", 6)),
                   fbx::Value::of_string("BindPose")};
    pose.add("Type").values = {fbx::Value::of_string("BindPose")};
    pose.add("Version").values = {fbx::Value::of_int(100)};
    // The count is filled in once the pose nodes are added; those additions move the
    // pose's children, so it is found again by its place, not held by reference.
    const size_t node_count_at = pose.children.size();
    pose.add("NbPoseNodes");
    int32_t posed = 0;
    auto pose_node = [&](const fbx::SceneNode* n, const double matrix[16]) {
        fbx::Node& entry = pose.add("PoseNode");
        entry.add("Node").values = {fbx::Value::of_long(n->id)};
        entry.add("Matrix").values = {fbx::Value::of_doubles(std::vector<double>(matrix, matrix + 16))};
        ++posed;
    };
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    pose_node(node, identity);
    for (link& l : links) {
        fbx::Cluster* cluster = scene_->create_cluster("");
        cluster->link = l.node;
        cluster->link_mode = fbx::LinkMode::total_one;
        double at[3];
        // The link matrix is a pure translation to the rest position, and the same matrix goes
        // into the pose, so cluster and bind pose agree.
        joint_rest_position_get(l.joint, at);
        cluster->transform_link[12] = at[0];
        cluster->transform_link[13] = at[1];
        cluster->transform_link[14] = at[2];
        // The count is at least 1 here, because the same filtered indices were counted in the
        // first pass.
        for (int32_t i : l.indices) cluster->add_control_point(i, 1.0 / bound[size_t(i)]);
        skin->clusters.push_back(cluster);
        pose_node(l.node, cluster->transform_link);
    }
    // The mesh counts as well as the links, so three links give 4 pose nodes.
    pose.children[node_count_at].values = {fbx::Value::of_int(posed)};
    mesh->skins.push_back(skin);
    // The pose is moved into the scene, so its count has to be filled in before this and it must
    // not be used afterwards.
    scene_->kept_objects.push_back(std::move(pose));
    return true;
}
