// FBX export: the library object, format registration, the export driver with its
// merge, and the scene's skeleton nodes.
#include "fbo_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "fbx_common.h"

const uint32_t ecb_binding_family = TVH_BIND_FBX_EXPORT;

namespace {

constexpr int32_t kNameSize = 256;
constexpr int32_t kPathSize = 1024;
constexpr int32_t kFilePathKind = 26;
// The host's text naming the reference figure's file.
constexpr int32_t kReferenceFigureFileString = 15031;

void text_copy(char* to, const std::string& from, size_t size)
{
    const size_t n = std::min(from.size(), size - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

} // namespace

fbo_export_class::fbo_export_class() = default;

fbo_export_class::~fbo_export_class() = default;

lbc_library_base_class* new_library_object_f()
{
    return new fbo_export_class;
}

int32_t fbo_export_class::register_f(FM_FILE_IDENTIFIER_TYPE* plug_in_file)
{
    fbx::Manager* manager = nullptr;
    fbx::Scene* scene = nullptr;
    if (!InitializeSdkObjects(manager, scene)) return 0;
    const fbx::Registry& registry = manager->registry();
    for (int32_t i = 0; i < registry.writer_count(); ++i) {
        const char* description = registry.writer_description(i);
        const int32_t format = format_from_fbx_format(i);
        flt_filter_format_register_external_e(kind_get_f(), format, ecb_word(description), ecb_word(plug_in_file),
                                              icon_id_get_f(), dialog_template_id_get_f());
        ffr_file_format_add_f(format, ecb_word(description));
        ffr_file_format_extension_set_f(format, ecb_word(registry.writer_extension(i)));
    }
    DestroySdkObjects(manager);
    return 0;
}

// ---- driver

void fbo_export_class::axis_map_set(int16_t x, int16_t y, int16_t z)
{
    axis_map_[0] = x;
    axis_map_[1] = y;
    axis_map_[2] = z;
}

void fbo_export_class::coord3_axis_swap(fbo_coord3* c) const
{
    const float source[3] = {c->x, c->y, c->z};
    c->x = source[axis_map_[0]] * float(axis_x_sign_get_f());
    c->y = source[axis_map_[1]] * float(axis_y_sign_get_f());
    c->z = source[axis_map_[2]] * float(axis_z_sign_get_f());
}

bool fbo_export_class::file_path_get_f(FM_FILE_IDENTIFIER_TYPE* file, char* path, int32_t size)
{
    path[0] = 0;
    return fm_file_identifier_path_get_f(ecb_word(file), ecb_word(path), size) && path[0];
}

// An export that runs out of memory part way writes nothing: the scene is only in
// memory until it is saved whole, so the file on disk stays as it was.
int32_t fbo_export_class::export_do_f(intptr_t options_directory, intptr_t document, FM_FILE_IDENTIFIER_TYPE* file)
{
    try {
        return export_steps_f(options_directory, document, file);
    } catch (const std::bad_alloc&) {
        export_state_release();
        MemoryFullReport();
        return FBO_FAILED;
    }
}

// The scene and what an export keeps while it runs go with the export.
void fbo_export_class::export_state_release()
{
    DestroySdkObjects(manager_);
    manager_ = nullptr;
    scene_ = nullptr;
    meta_data_ = nullptr;
    nodes_.clear();
    node_textures_.clear();
    textures_written_.clear();
    frame_count_ = 0;
    figure_count_ = 0;
    figure_index_ = 0;
    joint_total_ = 0;
    figure_ = 0;
    skeleton_ = 0;
}

int32_t fbo_export_class::export_steps_f(intptr_t options_directory, intptr_t document, FM_FILE_IDENTIFIER_TYPE* file)
{
    options_record_ = options_hndl_get_f(options_directory);
    // Options are read with their defaults when there is no record: clear what the
    // lookup may have posted.
    if (!options_record_) em_error_reset();
    const intptr_t record = options_record_;
    auto char_option = [record](int32_t id, char fallback) {
        return record ? dtv_data_variable_char_get_f(record, id, fallback) : fallback;
    };
    if (!InitializeSdkObjects(manager_, scene_)) return FBO_FAILED;
    document_ = document;
    options_directory_handle_ = options_directory;
    keys_only_ = char_option(FOB_OPTION_KEYS_ONLY, 1) ? 1 : 0;
    export_scale_ = 100.0f * (record ? dtv_data_variable_float_get_f(record, FOB_OPTION_SCALE, 1.0f) : 1.0f);
    channels_[0] = char_option(FOB_OPTION_CHANNEL_X, 1) ? 1 : 0;
    channels_[1] = char_option(FOB_OPTION_CHANNEL_Y, 1) ? 1 : 0;
    channels_[2] = char_option(FOB_OPTION_CHANNEL_Z, 1) ? 1 : 0;
    group_nodes_ = char_option(FOB_OPTION_GROUP_NODES, 0) ? 1 : 0;
    merge_ = char_option(FOB_OPTION_MERGE, 0) ? 1 : 0;
    frame_count_ = end_frame_get_f() - start_frame_get_f() + 1;
    figure_count_ = anm_animation_figure_count_get_f(document);
    frame_rate_ = anm_animation_frame_rate_get_f(document);
    note_takes_ = 0;
    axis_map_set(0, 1, 2);
    nodes_.clear();
    textures_written_.clear();
    node_textures_.clear();
    merged_top_nodes_ = 0;

    // Joint ids are 16-bit: a scene of more joints than that cannot be told apart.
    joint_total_ = 0;
    for (int32_t i = 0; i < figure_count_; ++i)
        joint_total_ += skl_skeleton_joint_count_get_f(fig_figure_get_skel(anm_animation_figure_get_by_index_f(document, i)));
    int32_t result = FBO_DONE;
    char path[kPathSize] = "";
    const bool have_path = file_path_get_f(file, path, kPathSize);
    bool save = have_path;
    if (joint_total_ > FBO_JOINT_TOTAL_MAX) {
        char text[kNameSize] = "";
        string_get_f(text, FBO_STRING_TOO_MANY_JOINTS);
        em_error_report_with_string(ecb_word(text), long(joint_total_), long(FBO_JOINT_TOTAL_MAX));
        result = FBO_TOO_MANY_JOINTS;
        save = false;
    } else if (merge_) {
        merge_unreadable_ = false;
        result = merge_f(have_path ? path : nullptr);
        // A file that could not be read is left as it was.
        if (merge_unreadable_) save = false;
    } else {
        result = scene_create_f();
    }
    if (save) {
        const int32_t writer =
            char_option(FOB_OPTION_SECOND_WRITER, 0) ? 1 : fbx_format_get_f();
        const bool embed = char_option(FOB_OPTION_EMBED_MEDIA, 1) != 0;
        if (!SaveScene(manager_, scene_, path, writer, embed)) {
            char name[kNameSize] = "";
            fmi_file_identifier_name_get_f(ecb_word(file), ecb_word(name), kNameSize);
            char text[kNameSize] = "";
            string_get_f(text, FBO_STRING_SAVE_FAILED);
            em_error_report_with_string(ecb_word(text), ecb_word(name));
            result = FBO_FAILED;
        }
    }
    export_state_release();
    return result;
}

int32_t fbo_export_class::merge_f(const char* path)
{
    // The file merged into is read first, whatever it holds kept, so that the save
    // adds our figures and takes to it instead of writing an empty scene over it.
    if (path && fm_file_exists_f(ecb_word(file_identifier_get_f()))) {
        if (!LoadScene(manager_, scene_, path)) {
            char name[kNameSize] = "";
            fmi_file_identifier_name_get_f(ecb_word(file_identifier_get_f()), ecb_word(name), kNameSize);
            char text[kNameSize] = "";
            string_get_f(text, FBO_STRING_MERGE_UNREADABLE);
            em_error_report_with_string(ecb_word(text), ecb_word(name));
            merge_unreadable_ = true;
            return FBO_FAILED;
        }
        merged_top_nodes_ = scene_->root()->child_count();
    }
    return scene_create_f();
}

// ---- scene

float fbo_export_class::total_scale_get_f()
{
    float scale = fig_figure_scale_get_f(figure_);
    if (scale == 0.0f) scale = 1.0f;
    return export_scale_ * scale;
}

void fbo_export_class::mangled_joint_name_get(int16_t joint, char* name)
{
    char joint_name[kNameSize] = "";
    skl_skeleton_joint_name_get(skeleton_, joint, ecb_word(joint_name));
    if (joint_name[0] && figure_count_ == 1) {
        text_copy(name, joint_name, kNameSize);
        return;
    }
    // The figure's index is set off by its own separator, so that joint 1 of figure 12
    // and joint 11 of figure 2 get different names.
    std::snprintf(name, kNameSize, "j_%s_%i_%i", joint_name, int(joint), int(figure_index_));
}

void fbo_export_class::orvanta_joint_id_set(fbx::SceneNode* node, int16_t joint)
{
    fbc_fbx_node_property_long_set(node, FBC_FBX_JOINT_ID_PROPERTY, joint);
}

int32_t fbo_export_class::orvanta_joint_id_get_f(const fbx::SceneNode* node)
{
    int32_t joint = -1;
    if (!fbc_fbx_node_property_long_get_f(node, FBC_FBX_JOINT_ID_PROPERTY, &joint)) return -1;
    return joint;
}

fbx::SceneNode* fbo_export_class::joint_node_get_f(intptr_t skeleton, int16_t joint)
{
    int32_t index = -1;
    if (!skj_skeleton_joint_data_get_f(skeleton, joint, FBO_JOINT_NODE_DATA, ecb_word(&index), 4)) return nullptr;
    if (index < 0 || size_t(index) >= nodes_.size()) return nullptr;
    return nodes_[size_t(index)];
}

int32_t fbo_export_class::scene_create_f()
{
    status_dialog_begin(1);
    // The status window closes however the building ends, running out of memory too.
    struct status_closer {
        ~status_closer() { stw_status_end(); }
    } closer;
    char text[kNameSize] = "";
    string_get_f(text, FBO_STRING_JOB);
    stw_status_job_type_name_set_e(ecb_word(text));
    char file_name[kNameSize] = "";
    fmi_file_identifier_name_get_f(ecb_word(file_identifier_get_f()), ecb_word(file_name), kNameSize);
    stw_status_job_object_name_set_e(ecb_word(file_name));
    string_get_f(text, FBO_STRING_BUILDING);
    stw_status_action_name_set_e(ecb_word(text));
    stw_status_range_change_e(0, 2 * joint_total_);

    fbx::DocumentInfo& info = scene_->info;
    info.title = file_name;
    info.subject = "Exported from Orvanta.";
    char filter_name[kNameSize] = "";
    filter_name_get(filter_name, 0);
    info.author = filter_name;
    info.revision = "rev. 1.0";
    info.keywords.clear();
    info.comment.clear();

    meta_data_ = scene_->create_meta_data("Orvanta");
    fbx::Property& version = meta_data_->create_property("Version", "int", true);
    version.label = "Version";
    version.set_integer(int64_t(4.1));

    const bool ok = geometry_export_f() && animation_export_f() && fbe_fbx_error_handle_f();
    return ok ? FBO_DONE : FBO_FAILED;
}

bool fbo_export_class::geometry_export_f()
{
    for (int32_t i = 0; i < figure_count_; ++i) {
        figure_index_ = int16_t(i);
        figure_ = anm_animation_figure_get_by_index_f(document_, i);
        skeleton_ = fig_figure_get_skel(figure_);
        mx_push();
        mx_identity();
        mx_rotate(sk_skeleton_rotate_y_get_f(skeleton_), 1);
        const float scale = total_scale_get_f();
        mx_scale(scale, scale, scale);
        fbx::SceneNode* parent = scene_->root();
        if (group_nodes_) {
            char name[kNameSize] = "";
            fig_figure_name_get(figure_, ecb_word(name));
            fbx::SceneNode* group = scene_->create_node(name);
            parent->add_child(group);
            parent = group;
        }
        const bool walked = traverse_and_export_geometry_f(skl_skeleton_root_id_get_f(skeleton_), parent);
        if (walked) skin_meshes_export_f();
        mx_pop();
        if (!walked) return false;
        skeleton_clusters_add(skeleton_);
    }
    return true;
}

bool fbo_export_class::traverse_and_export_geometry_f(int16_t joint, fbx::SceneNode* parent)
{
    char name[kNameSize] = "";
    mangled_joint_name_get(joint, name);
    fbx::SceneNode* node = scene_->create_node(name);
    fbx::Skeleton* attribute = scene_->create_skeleton("");
    int16_t parent_joint = -1;
    skj_joint_parent_get_e(skeleton_, joint, ecb_word(&parent_joint));
    const int32_t index = int32_t(nodes_.size());
    nodes_.push_back(node);
    skj_skeleton_joint_data_set_e(skeleton_, joint, FBO_JOINT_NODE_DATA, 4, ecb_word(&index));

    if (parent_joint == -1) {
        char figure_name[kNameSize] = "";
        fig_figure_name_get(figure_, ecb_word(figure_name));
        fbc_fbx_node_property_string_set(node, FBC_FBX_FIGURE_NAME_PROPERTY, figure_name);
        intptr_t path = dt_data_field_hndl_get_f(figure_, kFilePathKind);
        if (path) {
            unsigned char file[EXB_FILE_IDENTIFIER_SIZE] = {};
            fp_file_path_update_e(path);
            fp_file_identifier_set_e(path, ecb_word(file));
            em_error_reset();
            char skeleton_name[kNameSize] = "";
            if (hms_human_skeleton_name_get_from_file_id_f(ecb_word(file), ecb_word(skeleton_name)))
                fbc_fbx_node_property_string_set(node, FBC_FBX_SKELETON_NAME_PROPERTY, skeleton_name);
        } else if (hms_human_skeleton_check_f(skeleton_)) {
            // A dancer on the reference figure holds no file of its own: it goes by the
            // name of the reference figure's file, by which the import finds the figure
            // again ("Male" only where the program names no such file).
            char reference[kNameSize] = "";
            st_string_get_f(ecb_word(reference), kReferenceFigureFileString);
            char skeleton_name[kNameSize] = "";
            if (reference[0]) fme_file_extension_remove(ecb_word(reference), ecb_word(skeleton_name), kNameSize);
            fbc_fbx_node_property_string_set(node, FBC_FBX_SKELETON_NAME_PROPERTY,
                                             skeleton_name[0] ? skeleton_name : "Male");
        }
        attribute->skeleton_type = fbx::SkeletonType::root;
    } else {
        attribute->skeleton_type = fbx::SkeletonType::limb_node;
    }
    node->attribute = attribute;
    orvanta_joint_id_set(node, joint);

    if (parent_joint != -1) {
        fbo_coord3 offset {};
        fig_figure_joint_offset_get(figure_, joint, ecb_word(&offset));
        float figure_scale = fig_figure_scale_get_f(figure_);
        if (figure_scale == 0.0f) figure_scale = 1.0f;
        offset.x /= figure_scale;
        offset.y /= figure_scale;
        offset.z /= figure_scale;
        mx_xform(ecb_word(&offset), 1, ecb_word(&offset));
        coord3_axis_swap(&offset);
        node->set_default_translation(offset.x, offset.y, offset.z);
    }
    node->set_default_rotation(0, 0, 0);
    node->set_default_scaling(1, 1, 1);
    parent->add_child(node);

    joint_geometry_export_f(joint, node);
    // The children in the figure's order, which is the order of their ids: the skeleton
    // links each new child in front of its siblings, so its sibling chain runs the other
    // way, and an import makes the joints in the order the file gives them.
    std::vector<int16_t> children;
    const int16_t count = skl_skeleton_joint_count_get_f(skeleton_);
    for (int16_t child = skj_first_child_get_f(skeleton_, joint);
         child != -1 && int16_t(children.size()) < count; child = skj_next_sibling_get_f(skeleton_, child))
        children.push_back(child);
    std::sort(children.begin(), children.end());
    for (int16_t child : children) {
        mx_push();
        const bool walked = traverse_and_export_geometry_f(child, node);
        mx_pop();
        if (!walked || em_error_occurred_f()) return false;
    }
    return true;
}
