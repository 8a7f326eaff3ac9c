// The FBX import plug-in: every format the FBX layer reads is an animation-import filter.
// An import loads the file into a scene, makes a dance at 30 frames per second, turns
// each top-level figure node into a figure (a skeleton built joint by joint from the
// node's subtree, with part objects, offsets, colours, materials, texture coordinates
// and a skin mesh, or a skeleton the program already has, named by the node), and then
// writes the takes' rotation and root-translation curves as key frames.
//
// File frame to ours: lengths are centimetres (x 0.01) times the file's unit
// (UnitScaleFactor, 100 for a file in metres) and Z is mirrored, so points and
// offsets are multiplied by (+1, +1, -1) and rotation angles by (-1, -1, +1).
//
// Everything read from the file is checked before it is used: a polygon corner, a
// cluster's control point, a material or UV index outside its array refuses that mesh
// (the user is told, the figure is built without it).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <unistd.h>

#include "fbc_filter_base.h"
#include "fbx_common.h"
#include "tvh_host_records.h"

const uint32_t ecb_binding_family = TVH_BIND_FBX_IMPORT;

namespace {

constexpr int32_t kFormatOwn = lbf_fourcc("fbxo");
constexpr int32_t kFormatBase = lbf_fourcc("FBX0");
constexpr int16_t kIcon = 2703;
constexpr int32_t kNoDocument = -1;

constexpr int32_t kJointDataKind = lbf_fourcc("fbij");
constexpr int32_t kMaterialMapKind = lbf_fourcc("MATM");
constexpr int32_t kTextureMapKind = lbf_fourcc("MATU");
constexpr int32_t kAttributeArrayKind = lbf_fourcc("JATA");
constexpr int32_t kShadingModelProperty = lbf_fourcc("JOMS");
// A joint texture's mapping: coordinates of its own, tiled.
constexpr char kMappingCustom = 4;
constexpr char kMappingTile = 1;

// Texts of the plug-in's resource file.
constexpr int32_t kStringFiguresFailed = 21007;
constexpr int32_t kStringVersion = 21016;
constexpr int32_t kStringSkeletonMissing = 21017;
constexpr int32_t kStringStatusTitle = 22000;
constexpr int32_t kStringJobType = 22001;
constexpr int32_t kStringReading = 22002;
constexpr int32_t kStringFigures = 22003;
constexpr int32_t kStringAnimation = 22004;
constexpr int32_t kStringNotRead = 15950;
constexpr int32_t kStringMeshRefused = 15951;

constexpr float kScale = 0.01f;
constexpr float kAxisSigns[3] = {1.0f, 1.0f, -1.0f};
constexpr double kAngleSigns[3] = {-1.0, -1.0, 1.0};
constexpr double kFramesPerSecond = 30.0;
constexpr int16_t kEulerOrder = 210;
constexpr int32_t kProgressPerNode = 50;
constexpr size_t kFileIdentifierSize = 264;

constexpr int32_t kChannelPositionX = 1;
constexpr int32_t kChannelHeight = 2;
constexpr int32_t kChannelPositionZ = 3;

// Host records the plug-in fills in, in their stored layout (tvh_host_records.h).
using quat = tvh_quaternion;
using colour4f = tvh_colour4f;
using rgbms = tvh_rgbms;
using face_type = tvh_face;
using face_set_type = tvh_part_face_set;
using link_info_fields = tvh_link_info_fields;
using material_fields = tvh_material_fields;

template <typename T>
T* fields_of(intptr_t locked)
{
    return tvh_record_fields<T>(locked);
}

bool error_pending()
{
    return em_error_occurred_f();
}

void console(const char* line)
{
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(em_debug_printf)))
        em_debug_printf(ecb_word("%s"), line);
}

void text_copy(char* buffer, const std::string& text)
{
    const size_t n = std::min(text.size(), size_t(FBC_STRING_SIZE - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// The mapping and reference modes of the layer as the host's mapped arrays know them.
int32_t fbx_mapping_mode_to_MAP_MAPPING_MODE_f(fbx::MappingMode mode)
{
    const int32_t value = int32_t(mode);
    return value >= 0 && value <= 5 ? value : 0;
}

int32_t fbx_reference_mode_to_MAP_REFERENCE_MODE_f(fbx::ReferenceMode mode)
{
    return mode == fbx::ReferenceMode::index || mode == fbx::ReferenceMode::index_to_direct ? 1 : 0;
}

bool indexed(const fbx::LayerElement& element)
{
    return element.reference == fbx::ReferenceMode::index ||
           element.reference == fbx::ReferenceMode::index_to_direct;
}

void fbi_fbi_matrix_to_ov_matrix(const double matrix[16], float values[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values[r][c] = float(matrix[r * 4 + c]);
}

// Translation, rotation (degrees, X then Y then Z) and scaling of a row-vector matrix.
void matrix_parts(const double m[16], tvh_coord3& t, tvh_coord3& r, tvh_coord3& s, float t_scale)
{
    t = {float(m[12]) * t_scale, float(m[13]) * t_scale, float(m[14]) * t_scale};
    double sx = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    double sy = std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]);
    double sz = std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]);
    s = {float(sx), float(sy), float(sz)};
    if (sx == 0 || sy == 0 || sz == 0) {
        r = {0, 0, 0};
        return;
    }
    const double r02 = m[2] / sx, r00 = m[0] / sx, r01 = m[1] / sx, r12 = m[6] / sy, r22 = m[10] / sz;
    const double k = 180.0 / 3.14159265358979323846;
    double y = std::asin(std::max(-1.0, std::min(1.0, -r02)));
    double x = std::atan2(r12, r22);
    double z = std::atan2(r01, r00);
    r = {float(x * k), float(y * k), float(z * k)};
}

} // namespace

// ---- the filter ----

class fbi_fbx_file_input_class : public fbc_filter_base_class {
public:
    fbi_fbx_file_input_class() = default;
    ~fbi_fbx_file_input_class() override { DestroySdkObjects(manager_); }

    int32_t kind_get_f() override { return FBC_KIND_ANIMATION_IMPORT; }
    int32_t format_get_f() override { return kFormatOwn; }
    int16_t icon_id_get_f() override { return kIcon; }
    void extension_get(char* buffer) override { st_str_copy_f(ecb_word(buffer), ecb_word("fbx"), FBC_STRING_SIZE); }
    int16_t dialog_template_id_get_f() override { return 0; }
    int32_t register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file) override;
    virtual int32_t file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file);
    virtual int32_t animation_import_do_f(intptr_t a1, FM_FILE_IDENTIFIER_TYPE* file, int32_t* document,
                                          uint8_t figures, uint8_t animation);

    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override
    {
        switch (selector) {
        case 1:
        case 2:
        case 4: return LBF_NOT_HANDLED;
        case LBF_SELECTOR_FREG: return register_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
        case LBF_SELECTOR_FFFG: {
            const int32_t format = file_format_get_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
            if (format == 0) return LBF_NOT_THIS_FORMAT;
            if (a2) *reinterpret_cast<int32_t*>(a2) = format;
            return LBF_DONE;
        }
        case LBF_SELECTOR_IMPA:
            return animation_import_do_f(a1, reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a2),
                                         reinterpret_cast<int32_t*>(a3), uint8_t(a4), uint8_t(a5));
        default: return fbc_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
        }
    }

    static int32_t orvanta_fbx_base_format_get_f() { return kFormatBase; }
    static int32_t fbx_to_orvanta_file_format_f(int32_t reader_index)
    {
        return int32_t(uint32_t(kFormatBase) + uint32_t(reader_index));
    }

    // The axis conversion every imported point passes through.
    void axis_map_set(int16_t x, int16_t y, int16_t z)
    {
        axis_map_[0] = x;
        axis_map_[1] = y;
        axis_map_[2] = z;
    }
    void coord3_axis_swap(tvh_coord3* point) const
    {
        const float copy[3] = {point->x, point->y, point->z};
        point->x = kAxisSigns[0] * copy[axis_map_[0]];
        point->y = kAxisSigns[1] * copy[axis_map_[1]];
        point->z = kAxisSigns[2] * copy[axis_map_[2]];
    }
    int32_t coord3_array_swap(tvh_coord3* points, int32_t count) const
    {
        if (!points || count < 1) return 0;
        for (int32_t i = 0; i < count; ++i) coord3_axis_swap(&points[i]);
        return count;
    }

private:
    bool file_path_get_f(FM_FILE_IDENTIFIER_TYPE* file, char* buffer, int32_t size)
    {
        buffer[0] = 0;
        return fm_file_identifier_path_get_f(ecb_word(file), ecb_word(buffer), size);
    }
    void report_not_read(const char* path, const std::string& reason);
    void report_version(const fbx::Importer& importer);
    int32_t scene_load_f(FM_FILE_IDENTIFIER_TYPE* file);
    // The import's steps; what they have made is in `dance` and `status` when one throws.
    // Disposes the scene read from the file, its manager and the table of its nodes.
    void scene_release_f();
    int32_t import_steps_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t* document, uint8_t figures, uint8_t animation,
                           intptr_t& dance, bool& status);
    void refuse_mesh(const fbx::SceneNode* node, const char* reason);

    // Figures and skeletons.
    bool figures_create_f(intptr_t animation);
    // The file being imported, while its figures are built (its folder holds their pictures).
    FM_FILE_IDENTIFIER_TYPE* file_ = nullptr;
    intptr_t skeleton_create_f(fbx::SceneNode* node);
    int16_t joint_create_f(fbx::SceneNode* node, intptr_t skeleton, int16_t parent);
    bool child_joints_create_f(fbx::SceneNode* node, intptr_t skeleton, int16_t parent, int depth);
    bool figure_node_f(fbx::SceneNode* child);
    fbx::SceneNode* figure_geometry_node_find_f(fbx::SceneNode* node);
    bool figure_gemetry_node_f(fbx::SceneNode* node);
    int32_t node_count_f(const fbx::SceneNode* node) const;

    // Meshes.
    const char* mesh_check(const fbx::SceneNode* node, const fbx::Mesh* mesh) const;
    face_set_type* mesh_object_indexed_face_set_create_f(const fbx::Mesh* mesh);
    void object_build_f(fbx::SceneNode* node, intptr_t part_object);
    bool skeleton_geometry_add_f(intptr_t skeleton, fbx::SceneNode* figure_node, fbx::SceneNode* mesh_node,
                                 int16_t root);
    bool geometry_joint_links_add_f(intptr_t geometry, intptr_t skeleton, const fbx::Mesh* mesh);
    bool material_maps_add_f(intptr_t geometry, const fbx::Mesh* mesh);
    bool geometry_materials_add_f(intptr_t geometry, fbx::SceneNode* node, const fbx::Mesh* mesh);
    intptr_t uv_map_array_add_f(intptr_t geometry, int32_t layer, const fbx::LayerElement& uvs, int32_t kind);
    bool uv_add_f(intptr_t geometry, const fbx::Mesh* mesh);
    intptr_t material_group_create_f(fbx::SceneNode* node, int32_t index);
    bool joint_uv_build_f(fbx::SceneNode* node, intptr_t skeleton, int16_t joint);
    void figure_textures_add(intptr_t figure);
    bool texture_file_find_f(const fbx::Material* material, unsigned char* picture, char* leaf);
    bool embedded_file_write(const std::string& content, const std::string& leaf, unsigned char* picture);
    void embedded_file_remove();
    std::string embedded_file_;
    void texture_not_read_report(const char* leaf, int16_t errors);
    void material_texture_add_f(intptr_t group, const fbx::Material* material);

    // Animation.
    void takes_get(std::vector<std::string>& takes) const;
    bool animation_add_f(intptr_t animation);
    int32_t frame_count_f();
    int32_t take_animation_add_f(const std::string& take, intptr_t animation, int32_t offset);
    bool figure_animation_add_f(const std::string& take, intptr_t figure, int32_t offset, int32_t& last);
    bool joints_animation_add_f(const std::string& take, fbx::SceneNode* node, intptr_t figure, int32_t offset,
                                int32_t& last, int depth);
    void joint_rotation_keys_add(fbx::SceneNode* node, const std::string& take, intptr_t figure, int16_t joint,
                                 int32_t offset, int32_t& last);
    void position_channel_keys_add(const fbx::Curve* curve, intptr_t figure, int32_t channel, int32_t offset,
                                   int32_t& last);
    void position_keys_add(fbx::SceneNode* node, const std::string& take, intptr_t figure, int32_t offset,
                           int32_t& last);

    fbx::Scene* scene_ = nullptr;
    fbx::Manager* manager_ = nullptr;
    int16_t axis_map_[3] = {0, 1, 2};
    int32_t node_count_ = 0;
    int32_t frame_count_ = 0;
    float scale_ = kScale;
    // The nodes joints were built from: a joint's 'fbij' data is its index here plus 1.
    std::vector<fbx::SceneNode*> node_table_;
    // One joint's rotation keys on their way to the dancer, kept to reuse their memory.
    std::vector<int32_t> frames_;
    std::vector<quat> orientations_;
    char path_[FBC_STRING_SIZE] = "";
};

// ---- registration and recognition ----

int32_t fbi_fbx_file_input_class::register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file)
{
    fbx::Error error;
    std::unique_ptr<fbx::Manager> manager = fbx::Manager::create(error);
    if (!manager) return 0;
    const fbx::Registry& registry = manager->registry();
    for (int32_t i = 0; i < registry.reader_count(); ++i) {
        const int32_t code = fbx_to_orvanta_file_format_f(i);
        const char* description = registry.reader_description(i);
        flt_filter_format_register_external_e(FBC_KIND_ANIMATION_IMPORT, code, ecb_word(description), ecb_word(plug_in_file),
                                              kIcon, 0);
        ffr_file_format_add_f(code, ecb_word(description));
        ffr_file_format_extension_set_f(code, ecb_word(registry.reader_extension(i)));
    }
    return 0;
}

void fbi_fbx_file_input_class::report_not_read(const char* path, const std::string& reason)
{
    char format[FBC_STRING_SIZE] = "";
    string_get_f(format, kStringNotRead);
    char why[FBC_STRING_SIZE] = "";
    text_copy(why, reason);
    em_error_report_with_string(ecb_word(format), ecb_word(path), ecb_word(why));
}

void fbi_fbx_file_input_class::report_version(const fbx::Importer& importer)
{
    int32_t major = 0, minor = 0, revision = 0;
    importer.file_version(major, minor, revision);
    char format[FBC_STRING_SIZE] = "";
    string_get_f(format, kStringVersion);
    em_error_report_with_string(ecb_word(format), long(major), long(minor), long(revision));
}

int32_t fbi_fbx_file_input_class::file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    fbx::Error error;
    std::unique_ptr<fbx::Manager> manager = fbx::Manager::create(error);
    if (!manager) return 0;
    fbx::Importer* importer = manager->create_importer();
    if (!importer) return 0;
    char path[FBC_STRING_SIZE];
    if (!file_path_get_f(file, path, FBC_STRING_SIZE)) return 0;
    int32_t reader = manager->registry().native_reader();
    if (!manager->registry().detect_file_format(path, reader)) reader = manager->registry().native_reader();
    importer->set_file_format(reader);
    if (importer->initialize(path)) return fbx_to_orvanta_file_format_f(reader);
    const fbx::Error& failure = importer->last_error();
    if (failure.id == fbx::error_version_too_new || failure.id == fbx::error_version_too_old)
        report_version(*importer);
    else
        report_not_read(path, failure.text);
    return 0;
}

// Reads the file into the object's scene: LBF_DONE, LBF_FAILED with the reason on the
// error stack, or LBF_NOT_THIS_FORMAT when the file has no path to read. Recognising the
// file and loading it are one read of it, as recognition reads the whole tree anyway. A
// file that needs a password is refused by the layer with its own message; nothing is
// ever asked on a console.
int32_t fbi_fbx_file_input_class::scene_load_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file_path_get_f(file, path_, FBC_STRING_SIZE)) return LBF_NOT_THIS_FORMAT;
    fbx::Importer* importer = manager_->create_importer();
    if (!importer) return LBF_NOT_THIS_FORMAT;
    // The importer reads the file in the format its bytes have; it looks at them itself.
    bool loaded = false;
    if (!importer->initialize(path_)) {
        const fbx::Error& failure = importer->last_error();
        if (failure.id == fbx::error_version_too_new || failure.id == fbx::error_version_too_old)
            report_version(*importer);
        else
            report_not_read(path_, failure.text);
    } else {
        fbx::StreamOptions options;
        for (const char* option : {"MATERIAL", "TEXTURE", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"})
            options.set(option, true);
        loaded = importer->import_scene(*scene_, &options);
        if (!loaded) report_not_read(path_, importer->last_error().text);
    }
    manager_->destroy(importer);
    return loaded ? LBF_DONE : LBF_FAILED;
}

// A mesh that cannot be used: the user is told why, and the import goes on without it
// (the message is shown now and taken off the stack, so that it does not end the import).
void fbi_fbx_file_input_class::refuse_mesh(const fbx::SceneNode* node, const char* reason)
{
    const int16_t count = em_error_count_get_f();
    char format[FBC_STRING_SIZE] = "";
    string_get_f(format, kStringMeshRefused);
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, node ? node->name : std::string());
    em_error_report_with_string(ecb_word(format), ecb_word(name), ecb_word(reason));
    em_error_display();
    em_error_count_set(count);
}

// ---- figures and skeletons ----

namespace {

bool skeleton_node_f(const fbx::SceneNode* node, int depth = 0)
{
    if (!node || depth > fbx::max_depth) return false;
    if (node->attribute && node->attribute->type() == fbx::AttributeType::skeleton) return true;
    for (const fbx::SceneNode* child : node->children)
        if (skeleton_node_f(child, depth + 1)) return true;
    return false;
}

bool node_find_in_tree_f(const fbx::SceneNode* node, const fbx::SceneNode* tree)
{
    // Walking up from the node is the same test and is bounded by the node's depth.
    for (int depth = 0; node && depth <= fbx::max_depth + 1; node = node->parent, ++depth)
        if (node == tree) return true;
    return false;
}

const fbx::Mesh* mesh_of(const fbx::SceneNode* node)
{
    if (!node || !node->attribute || node->attribute->type() != fbx::AttributeType::mesh) return nullptr;
    return static_cast<const fbx::Mesh*>(node->attribute);
}

} // namespace

fbx::SceneNode* fbi_fbx_file_input_class::figure_geometry_node_find_f(fbx::SceneNode* node)
{
    for (fbx::SceneNode* child : scene_->root()->children) {
        const fbx::Mesh* mesh = mesh_of(child);
        if (!mesh) continue;
        for (const fbx::Skin* skin : mesh->skins)
            for (const fbx::Cluster* cluster : skin->clusters)
                if (cluster->link && node_find_in_tree_f(cluster->link, node)) return child;
    }
    return nullptr;
}

bool fbi_fbx_file_input_class::figure_gemetry_node_f(fbx::SceneNode* node)
{
    for (fbx::SceneNode* child : scene_->root()->children)
        if (figure_geometry_node_find_f(child) == node) return true;
    return false;
}

bool fbi_fbx_file_input_class::figure_node_f(fbx::SceneNode* child)
{
    return skeleton_node_f(child) || !figure_gemetry_node_f(child);
}

int32_t fbi_fbx_file_input_class::node_count_f(const fbx::SceneNode* node) const
{
    if (!node) node = scene_->root();
    std::vector<const fbx::SceneNode*> stack(node->children.begin(), node->children.end());
    int32_t count = 0;
    while (!stack.empty()) {
        const fbx::SceneNode* n = stack.back();
        stack.pop_back();
        ++count;
        stack.insert(stack.end(), n->children.begin(), n->children.end());
    }
    return count;
}

bool fbi_fbx_file_input_class::figures_create_f(intptr_t animation)
{
    for (fbx::SceneNode* child : scene_->root()->children) {
        if (!figure_node_f(child)) continue;
        char name[FBC_FBX_PROPERTY_STRING_SIZE] = "";
        if (fbc_fbx_node_property_string_get(child, FBC_FBX_SKELETON_NAME_PROPERTY, name)) {
            const int16_t errors = em_error_count_get_f();
            if (!anm_animation_figure_add_by_name_f(animation, ecb_word(name), 1)) {
                // The host's reason (a file not found) says less than the name does.
                em_error_count_set(errors);
                char format[FBC_STRING_SIZE] = "";
                string_get_f(format, kStringSkeletonMissing);
                em_error_report_with_string(ecb_word(format), ecb_word(name), ecb_word(""));
                return false;
            }
            continue;
        }
        intptr_t skeleton = skeleton_create_f(child);
        if (!skeleton) return false;
        const intptr_t figure = anm_animation_figure_add_f(animation, skeleton, 1);
        if (!figure) return false;
        figure_textures_add(figure);
        if (error_pending()) return false;
    }
    return true;
}

// The file a material's first texture names, as an identifier beside the FBX file. Only
// the file's leaf name is used, looked for beside the FBX file: where the file's writer
// put it, and no name inside a file can make the import open anything elsewhere. False
// when the material names no usable file or that file does not exist; leaf holds the
// name to show (empty when there is none to show).
bool fbi_fbx_file_input_class::texture_file_find_f(const fbx::Material* material, unsigned char* picture,
                                                    char* leaf)
{
    leaf[0] = 0;
    embedded_file_remove();
    if (!file_ || !material || material->textures.empty() || !material->textures[0]) return false;
    const fbx::Texture* texture = material->textures[0];
    std::string name = texture->relative_file_name.empty() ? texture->file_name : texture->relative_file_name;
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos ||
        name.size() >= size_t(FBC_STRING_SIZE) - 64)
        return false;
    if (!texture->content.empty()) {
        text_copy(leaf, name);
        return embedded_file_write(texture->content, name, picture);
    }
    fmi_file_identifier_copy_e(ecb_word(file_), ecb_word(picture));
    text_copy(leaf, name);
    return fmi_file_identifier_name_set_f(ecb_word(picture), ecb_word(leaf)) == 0 && !error_pending() &&
           fm_file_exists_f(ecb_word(picture));
}

// A picture the file embeds, written to a file of its own in the temporary folder for
// the picture readers, which read files; removed once read (embedded_file_remove).
bool fbi_fbx_file_input_class::embedded_file_write(const std::string& content, const std::string& leaf,
                                                   unsigned char* picture)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return false;
    static int serial = 0;
    const std::filesystem::path path =
        folder / ("tervaly-fbx-" + std::to_string(long(getpid())) + "-" + std::to_string(++serial) + "-" + leaf);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), std::streamsize(content.size()));
        if (!out.good()) {
            out.close();
            std::filesystem::remove(path, error);
            return false;
        }
    }
    embedded_file_ = path.string();
    return fm_file_identifier_path_set_f(ecb_word(picture), ecb_word(embedded_file_.c_str())) && !error_pending();
}

void fbi_fbx_file_input_class::embedded_file_remove()
{
    if (embedded_file_.empty()) return;
    std::error_code error;
    std::filesystem::remove(embedded_file_, error);
    embedded_file_.clear();
}

// Shown now and taken off the stack: a missing picture does not end the import.
void fbi_fbx_file_input_class::texture_not_read_report(const char* leaf, int16_t errors)
{
    em_error_count_set(errors);
    char format[FBC_STRING_SIZE] = "";
    string_get_f(format, kStringNotRead);
    em_error_report_with_string(ecb_word(format), ecb_word(leaf),
                                ecb_word("it is missing beside the FBX file or is no picture"));
    em_error_display();
    em_error_count_set(errors);
}

// The picture of each joint's texture, read from the file the joint's first material
// names. A texture that cannot be read is reported and the joint stays untextured.
void fbi_fbx_file_input_class::figure_textures_add(intptr_t figure)
{
    if (!file_) return;
    intptr_t skeleton = fig_figure_get_skel(figure);
    const int16_t count = skl_skeleton_joint_count_get_f(skeleton);
    for (int16_t j = 0; j < count; ++j) {
        int32_t index = 0;
        if (!skj_skeleton_joint_data_get_f(skeleton, j, kJointDataKind, ecb_word(&index), int16_t(sizeof index)))
            continue;
        if (index < 1 || size_t(index) > node_table_.size()) continue;
        const fbx::SceneNode* node = node_table_[size_t(index - 1)];
        if (node->materials.empty() || !node->materials[0]) continue;
        // A file identifier as the host keeps it, copied by value.
        alignas(8) unsigned char picture[kFileIdentifierSize] = {};
        char leaf[FBC_STRING_SIZE] = "";
        const int16_t errors = em_error_count_get_f();
        bool read = texture_file_find_f(node->materials[0], picture, leaf);
        if (!read && !leaf[0]) {
            em_error_count_set(errors);
            continue;
        }
        if (read) read = jot_joint_texture_set_from_file_f(figure, j, ecb_word(picture)) != 0;
        embedded_file_remove();
        if (!read) texture_not_read_report(leaf, errors);
    }
}

// A skin mesh material's texture: the picture its first texture names, read from beside
// the FBX file into the material's attribute group, drawn with the mesh's own texture
// coordinates. A picture that cannot be read is reported and the material stays
// untextured.
void fbi_fbx_file_input_class::material_texture_add_f(intptr_t group, const fbx::Material* material)
{
    alignas(8) unsigned char picture[kFileIdentifierSize] = {};
    char leaf[FBC_STRING_SIZE] = "";
    const int16_t errors = em_error_count_get_f();
    bool read = texture_file_find_f(material, picture, leaf);
    if (!read && !leaf[0]) {
        em_error_count_set(errors);
        return;
    }
    intptr_t pixmap = read ? iif_image_file_read_f(ecb_word(picture)) : 0;
    embedded_file_remove();
    read = pixmap != 0 && !error_pending();
    intptr_t texture = read ? jot_joint_texture_create_f() : 0;
    if (texture) {
        const tvh_coord2 one {1.0f, 1.0f}, zero {0.0f, 0.0f}, centre {0.5f, 0.5f};
        jot_joint_texture_set_elements(texture, one, zero, 0.0f, centre, 0, 0, kMappingCustom, kMappingTile);
        if (!jot_joint_texture_set_pixmap(texture, pixmap)) {
            jot_joint_texture_dispose_f(texture);
            texture = 0;
        } else {
            pixmap = 0;  // the texture holds it now
            if (!jat_attrib_group_add_texture_f(group, texture)) {
                jot_joint_texture_dispose_f(texture);
                texture = 0;
            }
        }
    }
    if (pixmap) pix_pixmap_dispose(pixmap);
    if (!texture || error_pending()) texture_not_read_report(leaf, errors);
}

intptr_t fbi_fbx_file_input_class::skeleton_create_f(fbx::SceneNode* node)
{
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, node->name);
    intptr_t skeleton = skl_skeleton_skel_create_f(ecb_word(name));
    if (!skeleton) return 0;
    const int16_t root = joint_create_f(node, skeleton, -1);
    bool built = root >= 0 && !error_pending();
    if (built) {
        skl_skeleton_root_set(skeleton, root);
        built = child_joints_create_f(node, skeleton, root, 1) && !error_pending();
    }
    if (!built) {
        skl_skeleton_dispose(skeleton);
        return 0;
    }
    if (fbx::SceneNode* geometry = figure_geometry_node_find_f(node))
        skeleton_geometry_add_f(skeleton, node, geometry, root);
    skl_skeleton_skel_completed_f(skeleton, 0);
    return skeleton;
}

bool fbi_fbx_file_input_class::child_joints_create_f(fbx::SceneNode* node, intptr_t skeleton, int16_t parent,
                                                     int depth)
{
    if (depth > fbx::max_depth) return false;
    // Joints are made depth first in the file's order. The host links a joint in front
    // of its parent's children, so the siblings are linked last to first to keep that
    // order among them too.
    std::vector<int16_t> joints;
    for (fbx::SceneNode* child : node->children) {
        const int16_t joint = joint_create_f(child, skeleton, parent);
        // A cancel in the status window is an error on the stack: stop at once.
        if (joint < 0 || error_pending()) return false;
        joints.push_back(joint);
        if (!child_joints_create_f(child, skeleton, joint, depth + 1)) return false;
    }
    for (size_t i = joints.size(); i-- > 0;) skl_skeleton_parent_set(skeleton, joints[i], parent);
    return !error_pending();
}

namespace {

// A node's place at rest among the scene's axes: its local transforms and those of its
// ancestors, each with its pivots, offsets, pre- and post-rotation and scaling, but
// without the rotation the keys animate.
void rest_transform(const fbx::SceneNode* node, double out[16])
{
    static const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const double no_rotation[3] = {0, 0, 0};
    std::copy(identity, identity + 16, out);
    for (int depth = 0; node && node->parent && depth <= fbx::max_depth; node = node->parent, ++depth) {
        double local[16];
        node->local_transform(local, no_rotation);
        fbx::matrix_multiply(local, out, out);
    }
}

// The joint's offset from its parent joint in the scene's axes (file units). A joint
// keeps the host's default orientation, so the rest rotations of the nodes above it
// are turned into where it lies.
void joint_offset(const fbx::SceneNode* node, double out[3])
{
    double own[16];
    rest_transform(node, own);
    out[0] = own[12];
    out[1] = own[13];
    out[2] = own[14];
    if (node->parent && node->parent->parent) {
        double parent[16];
        rest_transform(node->parent, parent);
        out[0] -= parent[12];
        out[1] -= parent[13];
        out[2] -= parent[14];
    }
}

} // namespace

int16_t fbi_fbx_file_input_class::joint_create_f(fbx::SceneNode* node, intptr_t skeleton, int16_t parent)
{
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, node->name);
    const int16_t joint = skl_skeleton_joint_create_f(skeleton, ecb_word(name));
    stw_status_action_object_name_set_e(ecb_word(name));
    if (joint < 0) return -1;
    // Linked to its parent by the caller (see child_joints_create_f).
    (void)parent;
    node_table_.push_back(node);
    const int32_t index = int32_t(node_table_.size());
    skj_skeleton_joint_data_set_e(skeleton, joint, kJointDataKind, int16_t(sizeof index), ecb_word(&index));

    intptr_t part_object = pob_part_object_obj_create_f(0);
    if (part_object) {
        object_build_f(node, part_object);
        if (!skl_skeleton_part_object_attach_f(skeleton, joint, part_object)) pob_part_object_obj_free(part_object);
        double t[3];
        joint_offset(node, t);
        tvh_coord3 offset {float(t[0]) * scale_, float(t[1]) * scale_, float(t[2]) * scale_};
        coord3_axis_swap(&offset);
        skl_skeleton_offset_set(skeleton, joint, offset);
        if (intptr_t group = material_group_create_f(node, 0)) {
            colour4f diffuse {};
            if (jom_joint_material_colors_get_f(group, ecb_word(&diffuse), 0, 0, 0)) {
                rgbms colour {uint16_t(65535.0f * std::min(1.0f, std::max(0.0f, diffuse.r))),
                              uint16_t(65535.0f * std::min(1.0f, std::max(0.0f, diffuse.g))),
                              uint16_t(65535.0f * std::min(1.0f, std::max(0.0f, diffuse.b))),
                              uint16_t(65535.0f * std::min(1.0f, std::max(0.0f, diffuse.a)))};
                skl_skeleton_joint_color_set(skeleton, joint, ecb_word(&colour));
            }
            // The array holds one group per joint: joints before this one without a
            // material get empty groups, so that the group lands at the joint's index.
            intptr_t array = jat_skeleton_attributes_array_get_or_create_f(skeleton);
            if (array && joint > 0) jat_attrib_group_get_or_create_f(array, joint - 1);
            if (!array || !jat_attrib_group_add_f(array, group, joint)) dt_data_dispose(group);
            joint_uv_build_f(node, skeleton, joint);
        }
    }
    stw_status_progress_increment_e(kProgressPerNode);
    return joint;
}

// ---- meshes ----

// Why the mesh cannot be used, or null when every index it holds is in range.
const char* fbi_fbx_file_input_class::mesh_check(const fbx::SceneNode* node, const fbx::Mesh* mesh) const
{
    const int64_t points = int64_t(mesh->control_point_count());
    const size_t corners = mesh->polygon_vertices.size();
    for (size_t p = 0; p < mesh->polygon_count(); ++p) {
        const int64_t start = mesh->polygon_starts[p];
        const int64_t end = p + 1 < mesh->polygon_count() ? mesh->polygon_starts[p + 1] : int64_t(corners);
        if (start < 0 || end <= start || end > int64_t(corners)) return "a polygon has no corners in the list";
    }
    for (int32_t v : mesh->polygon_vertices)
        if (v < 0 || v >= points) return "a polygon corner names a point that does not exist";
    for (const fbx::Skin* skin : mesh->skins)
        for (const fbx::Cluster* cluster : skin->clusters)
            for (int32_t v : cluster->indices)
                if (v < 0 || v >= points) return "a skin cluster names a point that does not exist";
    const int64_t materials = node ? int64_t(node->materials.size()) : 0;
    for (const fbx::Layer& layer : mesh->layers) {
        if (layer.materials && indexed(*layer.materials))
            for (int32_t v : layer.materials->index)
                if (v < 0 || (materials > 0 && v >= materials)) return "a material index is out of range";
        if (layer.uvs && indexed(*layer.uvs)) {
            const int64_t pairs = int64_t(layer.uvs->direct.size() / 2);
            for (int32_t v : layer.uvs->index)
                if (v < 0 || v >= pairs) return "a texture-coordinate index is out of range";
        }
    }
    return nullptr;
}

face_set_type* fbi_fbx_file_input_class::mesh_object_indexed_face_set_create_f(const fbx::Mesh* mesh)
{
    const size_t points = mesh->control_point_count();
    const size_t polygons = mesh->polygon_count();
    if (points > size_t(INT32_MAX / sizeof(tvh_coord3)) || polygons > size_t(INT32_MAX / sizeof(face_type)))
        return nullptr;
    auto* set = reinterpret_cast<face_set_type*>(mm_pointer_create(int32_t(sizeof(face_set_type))));
    if (!set) return nullptr;
    set->num_faces = 0;
    set->faces = nullptr;
    set->num_points = 0;
    set->points = nullptr;
    set->points = reinterpret_cast<tvh_coord3*>(mm_pointer_create(int32_t(std::max<size_t>(1, points) * sizeof(tvh_coord3))));
    set->faces = reinterpret_cast<face_type*>(mm_pointer_create(int32_t(std::max<size_t>(1, polygons) * sizeof(face_type))));
    if (!set->points || !set->faces) {
        pob_delete_indexed_face_set(ecb_word(set));
        return nullptr;
    }
    set->num_points = int32_t(points);
    for (size_t i = 0; i < points; ++i)
        set->points[i] = {float(mesh->control_points[i * 3]) * scale_, float(mesh->control_points[i * 3 + 1]) * scale_,
                          float(mesh->control_points[i * 3 + 2]) * scale_};
    coord3_array_swap(set->points, set->num_points);
    for (size_t p = 0; p < polygons; ++p) {
        const int32_t size = mesh->polygon_size(p);
        face_type& face = set->faces[p];
        face.num_indices = 0;
        face.indices = reinterpret_cast<int32_t*>(mm_pointer_create(int32_t(std::max(1, size) * sizeof(int32_t))));
        set->num_faces = int32_t(p + 1);
        if (!face.indices) {
            pob_delete_indexed_face_set(ecb_word(set));
            return nullptr;
        }
        for (int32_t c = 0; c < size; ++c) face.indices[c] = mesh->polygon_vertex(p, size_t(c));
        face.num_indices = size;
    }
    return set;
}

void fbi_fbx_file_input_class::object_build_f(fbx::SceneNode* node, intptr_t part_object)
{
    if (!node->attribute || node->attribute->type() == fbx::AttributeType::null) {
        if (!node->attribute) console("NULL Node Attribute\n\n");
        return;
    }
    const fbx::Mesh* mesh = mesh_of(node);
    if (!mesh) return;
    if (const char* reason = mesh_check(node, mesh)) {
        refuse_mesh(node, reason);
        return;
    }
    face_set_type* set = mesh_object_indexed_face_set_create_f(mesh);
    if (!set) return;
    // The part object copies the faces; the set stays ours, added or not.
    pob_part_object_indexed_face_set_add_f(part_object, ecb_word(set));
    pob_delete_indexed_face_set(ecb_word(set));
}

bool fbi_fbx_file_input_class::skeleton_geometry_add_f(intptr_t skeleton, fbx::SceneNode* /*figure_node*/,
                                                       fbx::SceneNode* mesh_node, int16_t root)
{
    const fbx::Mesh* mesh = mesh_of(mesh_node);
    if (!mesh) return false;
    if (const char* reason = mesh_check(mesh_node, mesh)) {
        refuse_mesh(mesh_node, reason);
        return false;
    }
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, mesh_node->name);
    intptr_t geometry = gmt_geometry_mesh_create_f(ecb_word(name));
    if (!geometry) return false;
    face_set_type* set = mesh_object_indexed_face_set_create_f(mesh);
    if (!set) {
        gmt_geometry_dispose(geometry);
        return false;
    }
    const bool faces = gmt_geometry_mesh_index_face_set_add_f(geometry, ecb_word(set));
    pob_delete_indexed_face_set(ecb_word(set));
    bool ok = faces && !error_pending() && geometry_joint_links_add_f(geometry, skeleton, mesh) &&
              material_maps_add_f(geometry, mesh) && geometry_materials_add_f(geometry, mesh_node, mesh) &&
              uv_add_f(geometry, mesh) && !error_pending();
    if (!ok) {
        gmt_geometry_dispose(geometry);
        if (!error_pending()) refuse_mesh(mesh_node, "its skin could not be built");
        return false;
    }
    if (!skg_skeleton_geometry_add_f(skeleton, root, geometry)) {
        gmt_geometry_dispose(geometry);
        return false;
    }
    return true;
}

bool fbi_fbx_file_input_class::geometry_joint_links_add_f(intptr_t geometry, intptr_t skeleton,
                                                          const fbx::Mesh* mesh)
{
    for (const fbx::Skin* skin : mesh->skins)
        for (const fbx::Cluster* cluster : skin->clusters) {
            if (!cluster->link) continue;
            char link_name[FBC_STRING_SIZE] = "";
            text_copy(link_name, cluster->link->name);
            const int16_t joint = skl_skeleton_joint_id_get_f(skeleton, ecb_word(link_name));
            if (joint < 0) continue;
            // An empty cluster binds nothing.
            if (cluster->indices.empty() && cluster->weights.empty()) continue;
            if (cluster->indices.empty() || cluster->weights.empty()) return false;
            intptr_t group = gmt_geometry_joint_link_group_get_or_add_f(geometry, 0, joint, ecb_word(link_name));
            if (!group) return false;
            intptr_t info = gmt_geometry_joint_link_group_info_get_or_add_f(group);
            if (!info) return false;
            intptr_t locked = dt_data_lock(info);
            auto* fields = fields_of<link_info_fields>(locked);
            text_copy(fields->name, cluster->link->name);
            fbi_fbi_matrix_to_ov_matrix(cluster->transform, fields->transform_matrix);
            matrix_parts(cluster->transform, fields->transform_translation, fields->transform_rotation,
                         fields->transform_scaling, 1.0f);
            fbi_fbi_matrix_to_ov_matrix(cluster->transform_link, fields->transform_link_matrix);
            matrix_parts(cluster->transform_link, fields->transform_link_translation, fields->transform_link_rotation,
                         fields->transform_link_scaling, scale_);
            if (cluster->associate_model) {
                text_copy(fields->associate_model_name, cluster->associate_model->name);
                fbi_fbi_matrix_to_ov_matrix(cluster->transform_associate_model, fields->associate_model_matrix);
                matrix_parts(cluster->transform_associate_model, fields->associate_model_translation,
                             fields->associate_model_rotation, fields->associate_model_scaling, 1.0f);
            } else {
                fields->associate_model_name[0] = 0;
            }
            dt_data_unlock(info);

            intptr_t indices = gmt_geometry_joint_link_control_point_index_array_add_f(geometry, 0, joint,
                                                                                       ecb_word(link_name));
            if (!indices) return false;
            if (dt_data_element_count_set_e(indices, int32_t(cluster->indices.size())) || error_pending())
                return false;
            dt_data_elements_set(indices, ecb_word(cluster->indices.data()), 0, int32_t(cluster->indices.size()));
            if (error_pending()) return false;
        }
    return true;
}

bool fbi_fbx_file_input_class::material_maps_add_f(intptr_t geometry, const fbx::Mesh* mesh)
{
    for (size_t i = 0; i < mesh->layers.size(); ++i) {
        const fbx::LayerElement* element = mesh->layers[i].materials.get();
        if (!element) continue;
        intptr_t map = map_mapped_array_hnld_create_f(kMaterialMapKind,
                                                      fbx_mapping_mode_to_MAP_MAPPING_MODE_f(element->mapping),
                                                      fbx_reference_mode_to_MAP_REFERENCE_MODE_f(element->reference));
        if (!map) return false;
        bool ok = true;
        if (indexed(*element))
            for (int32_t index : element->index)
                if (!(ok = map_mapped_array_index_append_f(map, index))) break;
        if (!ok || !gmt_geometry_data_add_to_layer_f(geometry, int32_t(i), map)) {
            dt_data_dispose(map);
            return false;
        }
    }
    return true;
}

bool fbi_fbx_file_input_class::geometry_materials_add_f(intptr_t geometry, fbx::SceneNode* node,
                                                        const fbx::Mesh* mesh)
{
    const int32_t count = node ? int32_t(node->materials.size()) : 0;
    for (size_t i = 0; i < mesh->layers.size(); ++i) {
        const fbx::LayerElement* element = mesh->layers[i].materials.get();
        if (!element || element->reference == fbx::ReferenceMode::index || count < 1) continue;
        intptr_t map = gmt_geometry_layer_data_find_f(geometry, int32_t(i), kMaterialMapKind);
        if (!map) return false;
        intptr_t directory = dt_data_directory_create_f(kAttributeArrayKind);
        if (!directory) return false;
        if (!map_mapped_array_data_array_set_f(map, directory)) {
            dt_data_dispose(directory);
            return false;
        }
        for (int32_t j = 0; j < count; ++j) {
            intptr_t group = material_group_create_f(node, j);
            if (!group) break;
            if (!jat_attrib_group_add_f(directory, group, j)) {
                dt_data_dispose(group);
                break;
            }
            material_texture_add_f(group, node->materials[size_t(j)]);
            if (error_pending()) return false;
        }
    }
    return true;
}

intptr_t fbi_fbx_file_input_class::uv_map_array_add_f(intptr_t geometry, int32_t layer,
                                                      const fbx::LayerElement& uvs, int32_t kind)
{
    intptr_t map = map_mapped_array_hnld_create_f(kind, fbx_mapping_mode_to_MAP_MAPPING_MODE_f(uvs.mapping),
                                                  fbx_reference_mode_to_MAP_REFERENCE_MODE_f(uvs.reference));
    if (!map) return 0;
    bool ok = true;
    if (indexed(uvs))
        for (int32_t index : uvs.index)
            if (!(ok = map_mapped_array_index_append_f(map, index))) break;
    if (!ok || !gmt_geometry_data_add_to_layer_f(geometry, layer, map)) {
        dt_data_dispose(map);
        return 0;
    }
    return map;
}

bool fbi_fbx_file_input_class::uv_add_f(intptr_t geometry, const fbx::Mesh* mesh)
{
    for (size_t i = 0; i < mesh->layers.size(); ++i) {
        const fbx::LayerElement* uvs = mesh->layers[i].uvs.get();
        if (!uvs) continue;
        intptr_t map = uv_map_array_add_f(geometry, int32_t(i), *uvs, kTextureMapKind);
        if (!map) return false;
        intptr_t coordinates = jtc_joint_texture_coordinates_create_f();
        if (!coordinates) return false;
        if (!map_mapped_array_data_array_set_f(map, coordinates)) {
            jtc_joint_texture_coordinates_dispose_f(coordinates);
            return false;
        }
        for (size_t k = 0; k + 1 < uvs->direct.size(); k += 2) {
            tvh_coord2 pair {float(uvs->direct[k]), float(uvs->direct[k + 1])};
            dt_data_element_insert_e(coordinates, ecb_word(&pair), int32_t(k / 2));
            if (error_pending()) return false;
        }
    }
    return true;
}

intptr_t fbi_fbx_file_input_class::material_group_create_f(fbx::SceneNode* node, int32_t index)
{
    if (index < 0 || size_t(index) >= node->materials.size() || !node->materials[size_t(index)]) return 0;
    const fbx::Material* material = node->materials[size_t(index)];
    intptr_t group = jat_attrib_group_create_f();
    intptr_t record = group ? jom_joint_material_create_f() : 0;
    if (!group || !record) {
        if (group) dt_data_dispose(group);
        return 0;
    }
    dt_data_element_hndl_insert_e(group, record, 0);
    if (error_pending()) {
        dt_data_dispose(record);
        dt_data_dispose(group);
        return 0;
    }
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, material->name);
    dtp_data_name_set_f(group, ecb_word(name));

    auto colour = [&](const char* property) {
        double v[3];
        material->vector(property, v, 0.0);
        return colour4f {float(v[0]), float(v[1]), float(v[2]), 1.0f};
    };
    const colour4f ambient = colour("AmbientColor");
    const colour4f diffuse = colour("DiffuseColor");
    const colour4f emissive = colour("EmissiveColor");
    intptr_t locked = dt_data_lock(record);
    auto* fields = fields_of<material_fields>(locked);
    fields->transparency = float(1.0 - material->number("TransparencyFactor", 0.0) / 100.0);
    if (material->is_phong()) {
        fields->surface_type = 0;
        fields->shininess = float(10.0 * material->number("Shininess", 0.0));
    } else {
        fields->surface_type = 1;
    }
    dt_data_unlock(record);
    if (material->is_phong()) {
        const colour4f specular = colour("SpecularColor");
        jom_joint_material_colors_set_f(group, ecb_word(&diffuse), ecb_word(&ambient), ecb_word(&specular), ecb_word(&emissive));
    } else {
        jom_joint_material_colors_set_f(group, ecb_word(&diffuse), ecb_word(&ambient), 0, ecb_word(&emissive));
    }
    char model[FBC_STRING_SIZE] = "";
    text_copy(model, material->shading_model);
    dtp_data_property_name_add_f(group, ecb_word(model), kShadingModelProperty);
    return group;
}

// The joint's texture coordinates, one pair per polygon corner, read by the UV set's
// mapping and reference modes.
bool fbi_fbx_file_input_class::joint_uv_build_f(fbx::SceneNode* node, intptr_t skeleton, int16_t joint)
{
    const fbx::Mesh* mesh = mesh_of(node);
    if (!mesh || mesh->layers.empty() || !mesh->layers[0].uvs) return false;
    if (mesh_check(node, mesh)) return false;  // refused already with the mesh
    const fbx::LayerElement& uvs = *mesh->layers[0].uvs;
    const size_t n = mesh->polygon_vertices.size();
    const size_t pairs = uvs.direct.size() / 2;
    std::vector<tvh_coord2> coordinates(n);
    // Entry k of the element: itself (direct) or the one its index names.
    auto entry = [&](size_t k, tvh_coord2& out) {
        size_t at = k;
        if (indexed(uvs)) {
            if (k >= uvs.index.size()) return false;
            at = size_t(uvs.index[k]);
        }
        if (at >= pairs) return false;
        out = {float(uvs.direct[at * 2]), float(uvs.direct[at * 2 + 1])};
        return true;
    };
    if (uvs.mapping == fbx::MappingMode::by_polygon_vertex) {
        if (!indexed(uvs) && pairs != n) return false;
        for (size_t k = 0; k < n; ++k)
            if (!entry(k, coordinates[k])) return false;
    } else if (uvs.mapping == fbx::MappingMode::by_control_point) {
        for (size_t k = 0; k < n; ++k)
            if (!entry(size_t(mesh->polygon_vertices[k]), coordinates[k])) return false;
    } else {
        return true;  // other mappings give a joint no coordinates
    }
    return skl_skeleton_joint_texture_coordinates_set_f(skeleton, joint, int32_t(n), ecb_word(coordinates.data())) != 0;
}

// ---- animation ----

void fbi_fbx_file_input_class::takes_get(std::vector<std::string>& takes) const
{
    std::vector<std::string> names;
    scene_->take_names(names);
    takes.clear();
    for (const std::string& name : names)
        if (name != "Default") takes.push_back(name);
}

int32_t fbi_fbx_file_input_class::frame_count_f()
{
    std::vector<std::string> takes;
    takes_get(takes);
    int64_t count = 0;
    const std::vector<fbx::SceneNode*> nodes = scene_->nodes();
    for (const std::string& take : takes)
        for (const fbx::SceneNode* node : nodes) {
            fbx::CurveNode room;
            const fbx::CurveNode* rotation = node->blended_curves(take, fbx::Channel::rotation, room);
            if (const fbx::Curve* x = rotation ? rotation->curve("X") : nullptr) count += int64_t(x->keys.size());
        }
    return int32_t(std::min<int64_t>(count, INT32_MAX / 2));
}

namespace {

// Far below a frame: a key written at a whole frame's time whose product comes out just
// under the whole number (123 / 30 s gives 122.99999…) keeps its frame.
constexpr double kFrameTolerance = 1e-6;

// A key's frame: 30 frames per second from the take's start, moved by the take's place.
int32_t key_frame(int64_t time, int32_t offset)
{
    const double frame = std::trunc(kFramesPerSecond * fbx::ticks_to_seconds(time) + kFrameTolerance);
    if (!(frame >= 0) || frame > double(INT32_MAX / 2)) return -1;
    return int32_t(frame) + offset;
}


} // namespace

void fbi_fbx_file_input_class::joint_rotation_keys_add(fbx::SceneNode* node, const std::string& take,
                                                       intptr_t figure, int16_t joint, int32_t offset, int32_t& last)
{
    char name[FBC_STRING_SIZE] = "";
    text_copy(name, node->name);
    stw_status_action_object_name_set_e(ecb_word(name));
    // Every layer of the take counts; `room` holds the curves when several do.
    fbx::CurveNode room;
    const fbx::CurveNode* curves = node->blended_curves(take, fbx::Channel::rotation, room);
    if (!curves) return;
    const fbx::Curve* axis[3] = {curves->curve("X"), curves->curve("Y"), curves->curve("Z")};
    if (!axis[0] || !axis[1] || !axis[2]) return;
    // Keys come in time order. Where a file has more keys than frames, a frame keeps the
    // first of its keys, the one at (or nearest after) the frame's own time. The joint's
    // keys are written together, so that the dancer's key arrays are looked up once a
    // joint rather than once a key.
    int32_t previous = -1;
    frames_.clear();
    orientations_.clear();
    auto write = [&](int64_t time, const double angles[3]) {
        const int32_t frame = key_frame(time, offset);
        if (frame < 0 || frame == previous) return;
        previous = frame;
        tvh_coord3 a {float(angles[0] * kAngleSigns[0]), float(angles[1] * kAngleSigns[1]),
                      float(angles[2] * kAngleSigns[2])};
        quat q {1, 0, 0, 0};
        qt_angles_to_quat(ecb_word(&q), ecb_word(&a), kEulerOrder);
        qt_normalize(ecb_word(&q));
        frames_.push_back(frame);
        orientations_.push_back(q);
        last = std::max(last, frame);
    };
    const size_t count = axis[0]->keys.size();
    if (axis[1]->keys.size() == count && axis[2]->keys.size() == count) {
        for (size_t i = 0; i < count; ++i) {
            const double angles[3] = {axis[0]->keys[i].value, axis[1]->keys[i].value, axis[2]->keys[i].value};
            write(axis[0]->keys[i].time, angles);
        }
    } else {
        // Every key of each curve, with the other two curves' values at its time. A time
        // where several curves have keys gives the same rotation for each of them, so
        // it is written once.
        std::vector<int64_t> times;
        for (const fbx::Curve* c : axis)
            for (const fbx::Key& key : c->keys) times.push_back(key.time);
        std::sort(times.begin(), times.end());
        times.erase(std::unique(times.begin(), times.end()), times.end());
        for (int64_t time : times) {
            const double angles[3] = {axis[0]->evaluate(time), axis[1]->evaluate(time), axis[2]->evaluate(time)};
            write(time, angles);
        }
    }
    if (!frames_.empty())
        fgf_frame_joint_orientations_set(figure, joint, int32_t(frames_.size()), ecb_word(frames_.data()),
                                         ecb_word(orientations_.data()));
    stw_status_progress_increment_e(1);
}

void fbi_fbx_file_input_class::position_channel_keys_add(const fbx::Curve* curve, intptr_t figure, int32_t channel,
                                                         int32_t offset, int32_t& last)
{
    if (!curve) return;
    const float sign = kAxisSigns[channel - 1];
    int32_t previous = -1;
    for (const fbx::Key& key : curve->keys) {
        const int32_t frame = key_frame(key.time, offset);
        // A frame keeps the first of its keys, as the rotations do.
        if (frame < 0 || frame == previous) continue;
        previous = frame;
        fgf_frame_value_set_f(figure, frame, channel, float(key.value) * scale_ * sign);
        last = std::max(last, frame);
    }
}

void fbi_fbx_file_input_class::position_keys_add(fbx::SceneNode* node, const std::string& take, intptr_t figure,
                                                 int32_t offset, int32_t& last)
{
    fbx::CurveNode room;
    const fbx::CurveNode* curves = node->blended_curves(take, fbx::Channel::translation, room);
    if (!curves) return;
    position_channel_keys_add(curves->curve("X"), figure, kChannelPositionX, offset, last);
    position_channel_keys_add(curves->curve("Y"), figure, kChannelHeight, offset, last);
    position_channel_keys_add(curves->curve("Z"), figure, kChannelPositionZ, offset, last);
}

bool fbi_fbx_file_input_class::figure_animation_add_f(const std::string& take, intptr_t figure, int32_t offset,
                                                      int32_t& last)
{
    intptr_t skeleton = fig_figure_get_skel(figure);
    const int16_t count = skl_skeleton_joint_count_get_f(skeleton);
    const int16_t root = skl_skeleton_root_id_get_f(skeleton);
    for (int16_t j = 0; j < count; ++j) {
        if (j % 4 == 0) stw_status_progress_increment_e(4);
        if (error_pending()) return false;
        int32_t index = 0;
        if (!skj_skeleton_joint_data_get_f(skeleton, j, kJointDataKind, ecb_word(&index), int16_t(sizeof index)))
            continue;
        if (index < 1 || size_t(index) > node_table_.size()) continue;
        fbx::SceneNode* node = node_table_[size_t(index - 1)];
        joint_rotation_keys_add(node, take, figure, j, offset, last);
        if (j == root) position_keys_add(node, take, figure, offset, last);
        if (error_pending()) return false;
    }
    return true;
}

bool fbi_fbx_file_input_class::joints_animation_add_f(const std::string& take, fbx::SceneNode* node,
                                                      intptr_t figure, int32_t offset, int32_t& last, int depth)
{
    if (depth > fbx::max_depth) return false;
    int32_t joint = -1;
    if (fbc_fbx_node_property_long_get_f(node, FBC_FBX_JOINT_ID_PROPERTY, &joint)) {
        intptr_t skeleton = fig_figure_get_skel(figure);
        if (joint >= 0 && joint < skl_skeleton_joint_count_get_f(skeleton)) {
            joint_rotation_keys_add(node, take, figure, int16_t(joint), offset, last);
            if (joint == skl_skeleton_root_id_get_f(skeleton)) position_keys_add(node, take, figure, offset, last);
        }
        if (error_pending()) return false;
    }
    for (fbx::SceneNode* child : node->children)
        if (!joints_animation_add_f(take, child, figure, offset, last, depth + 1)) return false;
    return true;
}

// One take's keys from `offset` on; answers the last frame written (-1 for none).
int32_t fbi_fbx_file_input_class::take_animation_add_f(const std::string& take, intptr_t animation, int32_t offset)
{
    int32_t last = -1;
    int32_t n = 0;
    for (fbx::SceneNode* child : scene_->root()->children) {
        if (!figure_node_f(child)) continue;
        intptr_t figure = anm_animation_figure_get_by_index_f(animation, n++);
        if (!figure) continue;
        char name[FBC_FBX_PROPERTY_STRING_SIZE] = "";
        const bool ok = fbc_fbx_node_property_string_get(child, FBC_FBX_SKELETON_NAME_PROPERTY, name)
                            ? joints_animation_add_f(take, child, figure, offset, last, 0)
                            : figure_animation_add_f(take, figure, offset, last);
        if (!ok) break;
    }
    return last;
}

// Each take after the one before: the second starts on the frame after the first's last
// key, so two motions in one file play one after the other instead of over each other.
bool fbi_fbx_file_input_class::animation_add_f(intptr_t animation)
{
    std::vector<std::string> takes;
    takes_get(takes);
    int32_t offset = 0;
    for (const std::string& take : takes) {
        scene_->set_current_take(take);
        const int32_t last = take_animation_add_f(take, animation, offset);
        if (error_pending()) break;
        if (last >= offset) offset = last + 1;
    }
    return true;
}

// ---- the import ----

// An import that runs out of memory part way gives up whole: what it made so far goes,
// the status window closes and the memory error is on the stack.
int32_t fbi_fbx_file_input_class::animation_import_do_f(intptr_t, FM_FILE_IDENTIFIER_TYPE* file, int32_t* document,
                                                        uint8_t figures, uint8_t animation)
{
    if (document) *document = kNoDocument;
    intptr_t dance = -1;
    bool status = false;
    int32_t answer = LBF_FAILED;
    try {
        answer = import_steps_f(file, document, figures, animation, dance, status);
    } catch (const std::bad_alloc&) {
        if (status) stw_status_end();
        if (dance != -1) anm_animation_dispose(dance);
        if (document) *document = kNoDocument;
        file_ = nullptr;
        MemoryFullReport();
    }
    // The dance holds all it needs of the file: the scene goes now rather than at the
    // next import or when the plug-in is let go, which could be much later.
    scene_release_f();
    return answer;
}

void fbi_fbx_file_input_class::scene_release_f()
{
    std::vector<fbx::SceneNode*>().swap(node_table_);
    DestroySdkObjects(manager_);
    manager_ = nullptr;
    scene_ = nullptr;
}

int32_t fbi_fbx_file_input_class::import_steps_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t* document, uint8_t figures,
                                                 uint8_t animation, intptr_t& dance, bool& status)
{
    axis_map_set(0, 1, 2);
    scene_release_f();
    if (!InitializeSdkObjects(manager_, scene_)) return LBF_FAILED;
    if (const int32_t loaded = scene_load_f(file); loaded != LBF_DONE) {
        return loaded == LBF_NOT_THIS_FORMAT && !error_pending() ? LBF_NOT_THIS_FORMAT : LBF_FAILED;
    }
    // Lengths in the file's own unit: centimetres unless the file says otherwise.
    scale_ = kScale * float(scene_->unit_scale_factor());

    char text[FBC_STRING_SIZE] = "";
    string_get_f(text, kStringStatusTitle);
    stw_status_initialize_e(ecb_word(text), 1);
    status = true;
    string_get_f(text, kStringJobType);
    stw_status_job_type_name_set_e(ecb_word(text));
    char file_name[FBC_STRING_SIZE] = "";
    fmi_file_identifier_name_get_f(ecb_word(file), ecb_word(file_name), FBC_STRING_SIZE);
    stw_status_job_object_name_set_e(ecb_word(file_name));
    string_get_f(text, kStringReading);
    stw_status_action_name_set_e(ecb_word(text));
    if (error_pending()) {
        status = false;
        stw_status_end();
        return LBF_FAILED;
    }
    node_count_ = node_count_f(nullptr);
    frame_count_ = frame_count_f();
    const int64_t range = int64_t(node_count_) * kProgressPerNode + frame_count_;
    stw_status_range_change_e(0, int32_t(std::min<int64_t>(range, INT32_MAX)));

    dance = anm_animation_create_f();
    if (dance == -1 || error_pending()) {
        if (dance != -1) anm_animation_dispose(dance);
        dance = -1;
        status = false;
        stw_status_end();
        return LBF_FAILED;
    }
    anm_animation_frame_rate_set(dance, float(kFramesPerSecond));
    if (figures) {
        string_get_f(text, kStringFigures);
        stw_status_action_name_set_e(ecb_word(text));
        file_ = file;
        const bool built = figures_create_f(dance);
        file_ = nullptr;
        if (!built && !error_pending()) {
            string_get_f(text, kStringFiguresFailed);
            em_error_report_with_string(ecb_word(text));
        }
    }
    if (!error_pending() && animation) {
        string_get_f(text, kStringAnimation);
        stw_status_action_name_set_e(ecb_word(text));
        animation_add_f(dance);
        if (!error_pending()) anm_animation_altitudes_fix(dance);
    }
    status = false;
    stw_status_end();
    if (error_pending()) {
        anm_animation_dispose(dance);
        dance = -1;
        return LBF_FAILED;
    }
    if (document) *document = int32_t(dance);
    return LBF_DONE;
}

lbc_library_base_class* new_library_object_f()
{
    return new fbi_fbx_file_input_class;
}
