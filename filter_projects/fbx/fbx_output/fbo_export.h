// The library object of the fbx_export plug-in: it registers one export format per
// writer of the FBX layer and turns a dance into an FBX scene. Each figure becomes a
// tree of skeleton nodes (under a group node named after the figure when asked), each
// joint with a part object carries its mesh, material, texture and skin clusters, and
// the motion goes into takes of Euler-angle rotation keys and root translation keys.
// Positions leave in centimetres (100 × the option's scale) with Z mirrored.
#pragma once

#include <string>
#include <vector>

#include "fbx.h"
#include "fob_fbx_output_base.h"
#include "tvh_host_records.h"

// The plug-in's own texts.
constexpr int32_t FBO_STRING_JOB = 22001;
constexpr int32_t FBO_STRING_BUILDING = 22002;
constexpr int32_t FBO_STRING_MESH = 22003;
constexpr int32_t FBO_STRING_ANIMATION = 22004;
constexpr int32_t FBO_STRING_MERGE_UNREADABLE = 16650;
constexpr int32_t FBO_STRING_SAVE_FAILED = 16651;
constexpr int32_t FBO_STRING_TOO_MANY_JOINTS = 16652;

// The per-joint data that names a joint's node: a 4-byte index into the export's node
// table.
constexpr int32_t FBO_JOINT_NODE_DATA = lbf_fourcc("fbxn");
// The most joints one export writes.
constexpr int32_t FBO_JOINT_TOTAL_MAX = 32767;

// The answers of the export step.
constexpr int32_t FBO_DONE = 0;
constexpr int32_t FBO_TOO_MANY_JOINTS = 3;
constexpr int32_t FBO_FAILED = 4;

// A point as the host hands it over (tvh_host_api.h).
using fbo_coord3 = tvh_coord3;

class fbo_export_class : public fob_fbx_output_base_class {
public:
    fbo_export_class();
    ~fbo_export_class() override;

    int32_t register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file) override;
    int32_t export_do_f(intptr_t options_directory, intptr_t document, FM_FILE_IDENTIFIER_TYPE* file) override;
    int32_t export_steps_f(intptr_t options_directory, intptr_t document, FM_FILE_IDENTIFIER_TYPE* file);
    void export_state_release();

    // ---- scene and skeleton nodes
    int32_t scene_create_f();
    bool geometry_export_f();
    bool traverse_and_export_geometry_f(int16_t joint, fbx::SceneNode* parent);
    void mangled_joint_name_get(int16_t joint, char* name);
    float total_scale_get_f();
    static void orvanta_joint_id_set(fbx::SceneNode* node, int16_t joint);
    static int32_t orvanta_joint_id_get_f(const fbx::SceneNode* node);
    bool fbe_fbx_error_handle_f() { return true; }
    // The node the joint's 'fbxn' data names; null without one.
    fbx::SceneNode* joint_node_get_f(intptr_t skeleton, int16_t joint);

    // ---- animation keys
    bool animation_export_f();
    bool traverse_and_animate_f(fbx::SceneNode* node);
    bool joint_animation_export_f(int16_t joint, fbx::SceneNode* node);
    bool rotation_keyframes_add_f(int16_t joint, fbx::SceneNode* node);
    bool position_keyframes_add_f(int16_t joint, fbx::SceneNode* node);
    bool rotation_key_check_f(int16_t joint, int32_t frame);
    bool position_key_check_f(int16_t joint, int32_t frame);

    // ---- geometry, skin, materials and textures
    bool joint_geometry_export_f(int16_t joint, fbx::SceneNode* node);
    bool texture_file_write_f(int16_t joint, FM_FILE_IDENTIFIER_TYPE* file);
    void joint_name_get_e(int16_t joint, char* name);
    bool joint_material_create_f(int16_t joint, fbx::SceneNode* node);
    void skeleton_clusters_add(intptr_t skeleton);
    bool joint_mesh_clusters_add(intptr_t skeleton, int16_t mesh_joint);
    // The figure's skin meshes (an imported figure's skin): each a mesh node under the
    // scene's root, skinned to the joints' nodes by its joint links, with a bind pose.
    void skin_meshes_export_f();
    bool skin_mesh_export_f(intptr_t geometry, int32_t index);
    // A joint's place at rest in the file's axes and units.
    void joint_rest_position_get(int16_t joint, double out[3]);
    fbx::Cluster* joint_cluster_create_f(intptr_t skeleton, int16_t joint, fbx::Mesh* mesh, fbx::SceneNode* link,
                                         const double bound_a[3], const double bound_b[3], const double origin[3]);

    // ---- driver, axes and merge
    void axis_map_set(int16_t x, int16_t y, int16_t z);
    int16_t axis_x_map_get_f() const { return axis_map_[0]; }
    int16_t axis_y_map_get_f() const { return axis_map_[1]; }
    int16_t axis_z_map_get_f() const { return axis_map_[2]; }
    static int16_t axis_x_sign_get_f() { return 1; }
    static int16_t axis_y_sign_get_f() { return 1; }
    static int16_t axis_z_sign_get_f() { return -1; }
    void coord3_axis_swap(fbo_coord3* c) const;
    bool file_path_get_f(FM_FILE_IDENTIFIER_TYPE* file, char* path, int32_t size);
    int32_t merge_f(const char* path);

    // The scene of the running export (tests look at it through the saved file).
    fbx::Scene* scene_get_f() const { return scene_; }

private:
    void texture_create(int16_t joint, intptr_t texture, fbx::Mesh* mesh, fbx::SceneNode* node);
    void take_spans_set();
    bool take_start(fbx::SceneNode* node, const std::string& take, bool rotation, fbx::Curve* curves[3]);

    fbx::Scene* scene_ = nullptr;
    fbx::Manager* manager_ = nullptr;
    std::string take_name_;
    int32_t take_mode_ = 0;
    fbx::MetaData* meta_data_ = nullptr;
    intptr_t options_directory_handle_ = 0;
    intptr_t options_record_ = 0;
    intptr_t document_ = -1;
    float export_scale_ = 100.0f;
    int16_t figure_index_ = 0;
    int32_t joint_total_ = 0;
    int32_t frame_count_ = 0;
    int32_t figure_count_ = 0;
    float frame_rate_ = 30.0f;
    uint8_t note_takes_ = 0;
    int16_t axis_map_[3] = {0, 1, 2};
    intptr_t figure_ = 0;
    intptr_t skeleton_ = 0;
    uint8_t group_nodes_ = 0;
    uint8_t keys_only_ = 1;
    uint8_t merge_ = 0;
    uint8_t channels_[3] = {1, 1, 1};

    // The export's node table, which the joints' 'fbxn' data index.
    std::vector<fbx::SceneNode*> nodes_;
    // The texture files written by this export, by full path, with their images.
    std::vector<std::pair<std::string, intptr_t>> textures_written_;
    // Each mesh node's texture, attached to its material.
    std::vector<std::pair<fbx::SceneNode*, fbx::Texture*>> node_textures_;
    // The file's own top nodes of a merge, which come before ours under the root.
    size_t merged_top_nodes_ = 0;
    bool merge_unreadable_ = false;
};
