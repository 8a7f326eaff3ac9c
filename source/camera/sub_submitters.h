// Submitters: the small objects that turn a dance frame into renderer calls. Each knows
// one kind of content and talks to the renderer interface only, never to OpenGL:
//   sub_submitter_class            the base, holding the renderer (not counted);
//   sksb_skeleton_submit_class     one posed skeleton at a place on the stage: its skin
//                                  meshes first, then every joint's part object in its
//                                  own transform group under its pick id;
//   sgsb_skeleton_geometry_submit_class  the skin meshes of a skeleton, rebuilt per frame;
//   fsb_figure_submit_class        a dancer at a (fractional) frame, with its floor path;
//   ssb_stage_submit_class         the stage: backdrop colour, background sphere, floor;
//   asb_animation_submit_class     a whole frame of a dance, pass after pass while the
//                                  renderer asks for another.
// Every joint, layer, material and dancer first asks whether the user wants the redraw
// cut short; an interrupted pass still closes its groups.
#pragma once

#include <cstdint>
#include <vector>

#include "gm_2d_types.h"
#include "llri_low_level_renderer.h"
#include "obc_object.h"
#include "odf_object_deform.h"
#include "ssb_stage_floor_hooks.h"

typedef DT_DATA_HEADER_TYPE_STRUCT SJV_JOINTS_VALUES_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT JTS_JOINTS_SELECTION_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;
struct skg_skeleton_joint_transform_type;

// Pick ids: figure id x 32000 + joint id.
constexpr int32_t SUB_PICK_FIGURE_FACTOR = 32000;
int32_t figure_selection_encode(int32_t figure_id, int32_t joint_id);
void figure_selection_decode(int32_t pick_id, int32_t* figure_id, int32_t* joint_id);

// A figure whose model creator is this code is drawn without its model's y rotation.
constexpr int32_t SUB_MODEL_CREATOR_UNTURNED = int32_t(fourcc("MALE"));
// One fixed-point unit of part-object points (1.0 = 16384).
constexpr float SUB_UNIT_SCALE = 0.00006103515625f;
constexpr double SUB_DEGREES_TO_RADIANS = 0.01745329252133956;

class sub_submitter_class : public obc_object_class {
public:
    explicit sub_submitter_class(llri_low_level_renderer_intf* renderer) : renderer_(renderer) {}
    ~sub_submitter_class() override = default;
    llri_low_level_renderer_intf* renderer_get_f() const { return renderer_; }
    // True when the content was submitted.
    virtual bool submit_f() = 0;

protected:
    llri_low_level_renderer_intf* renderer_;
};

// ---- skin meshes ----

class sgsb_skeleton_geometry_submit_class : public sub_submitter_class {
public:
    sgsb_skeleton_geometry_submit_class(llri_low_level_renderer_intf* renderer,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    ~sgsb_skeleton_geometry_submit_class() override;

    // Not owned: the skeleton submitter keeps the pose.
    void joint_values_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose) { joint_values_ = pose; }
    void position_set(const coord3* position) { position_ = *position; }
    void turn_angle_set(float degrees) { turn_angle_ = degrees; }
    void height_set(float height) { height_ = height; }
    float height_get_f() const { return height_; }
    void pin_to_floor_set(unsigned char flag) { pin_to_floor_ = flag; }
    unsigned char pin_to_floor_get_f() const { return pin_to_floor_; }

    // Every skin mesh; false without a renderer, without skin meshes or with units per
    // metre 0.
    bool submit_f() override;
    bool geometry_list_submit_f();
    bool geometry_submit_f(int32_t mesh_index);
    bool layer_submit_f(int32_t mesh_index, DT_DATA_DIRECTORY_TYPE_STRUCT** layer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer_directory_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** mesh);
    bool geometry_submit_with_material_f(int32_t mesh_index, int32_t material,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** layer);
    // Whether the last pass handed faces of the mesh at the index to the renderer.
    bool mesh_drawn_f(int32_t mesh_index) const;

private:
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_;
    SJV_JOINTS_VALUES_TYPE_STRUCT** joint_values_ = nullptr;
    coord3 position_{0.0f, 0.0f, 0.0f};
    float turn_angle_ = 0.0f;
    unsigned char pin_to_floor_ = 1;
    float height_ = 0.0f;
    skg_skeleton_joint_transform_type* joint_transforms_ = nullptr;
    ifs_indexed_face_set_class** deformed_meshes_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** layer_attributes_ = nullptr;  // always null
    std::vector<unsigned char> meshes_drawn_;
};

// ---- one skeleton ----

class sksb_skeleton_submit_class : public sub_submitter_class {
public:
    sksb_skeleton_submit_class(llri_low_level_renderer_intf* renderer, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    ~sksb_skeleton_submit_class() override;

    // Takes ownership: the submitter disposes the pose.
    void joint_values_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
    SJV_JOINTS_VALUES_TYPE_STRUCT** joint_values_get_f() const { return joint_values_; }
    void position_set(const coord3* position) { position_ = *position; }
    const coord3& position_get_f() const { return position_; }
    void turn_angle_set(float degrees) { turn_angle_ = degrees; }
    float turn_angle_get_f() const { return turn_angle_; }
    void height_set(float height) { height_ = height; }
    float height_get_f() const { return height_; }
    void pin_to_floor_set(unsigned char flag) { pin_to_floor_ = flag; }
    unsigned char pin_to_floor_get_f() const { return pin_to_floor_; }
    void color_table_set(DT_DATA_HEADER_TYPE_STRUCT** table) { color_table_ = table; }
    void attributes_hndl_set(DT_DATA_DIRECTORY_TYPE_STRUCT** attributes) { attributes_ = attributes; }
    void selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection) { selection_ = selection; }
    void joints_display_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** display) { joints_display_ = display; }
    void id_set(int32_t figure_id) { figure_id_ = figure_id; }
    int32_t id_get_f() const { return figure_id_; }
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_get_f() const { return skeleton_; }
    // A pick pass draws every joint's own part object under its pick id and no skin. A
    // frame draws the skin and leaves out the part objects cut from it: they lie where
    // the skin is and would show through it untextured.
    void pick_pass_set(bool picking) { pick_pass_ = picking; }

    // The whole skeleton; false without a renderer, without a quick-draw cache or with
    // units per metre 0.
    bool submit_f() override;
    // One joint's object under the current transform; false when the renderer failed it
    // or the redraw was interrupted.
    bool joint_submit_f(SKQ_JOINT_INFO_TYPE_STRUCT* entry, uq_quaternion* pose, float scale);
    // One joint's object alone, at the skeleton's origin (stage floor parts, previews).
    bool joint_submit_f(int16_t joint);
    bool deformed_object_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, SKQ_JOINT_INFO_TYPE_STRUCT* entry,
                                  uq_quaternion* pose, DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale);

protected:
    // unitize scale factor x height / default height.
    float figure_scale_get_f() const;

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_;
    SJV_JOINTS_VALUES_TYPE_STRUCT** joint_values_ = nullptr;
    coord3 position_{0.0f, 0.0f, 0.0f};
    float turn_angle_ = 0.0f;
    unsigned char pin_to_floor_ = 1;
    float height_ = 0.0f;
    DT_DATA_HEADER_TYPE_STRUCT** color_table_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** attributes_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display_ = nullptr;
    int32_t figure_id_ = 0;
    double current_frame_ = 0.0;
    bool pick_pass_ = false;
    // While a pass that drew the skin runs: 1 for each joint the skin is bound to.
    const unsigned char* skin_joints_ = nullptr;
    int32_t skin_joint_count_ = 0;
};

// The part object's deform lists ('odfD'), kept beside its mesh cache and rebuilt when the
// joint's texture changed; null when they cannot be built.
DT_DATA_DIRECTORY_TYPE_STRUCT** sksb_object_deform_directory_cache_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                         O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                         SKQ_JOINT_INFO_TYPE_STRUCT* entry,
                                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** group,
                                                                         float scale,
                                                                         ifs_indexed_face_set_class* mesh);

// ---- a dancer ----

typedef int32_t fsb_show_paths_type;

class fsb_figure_submit_class : public sksb_skeleton_submit_class {
public:
    fsb_figure_submit_class(llri_low_level_renderer_intf* renderer, DT_DATA_HEADER_TYPE_STRUCT** dancer);
    ~fsb_figure_submit_class() override = default;

    // Loads the dancer's pose, place and turn at the frame.
    void current_frame_change_e(double frame);
    double current_frame_get_f() const { return current_frame_; }
    bool submit_f() override;
    bool figure_path_submit_f();
    void show_paths_flag_set(fsb_show_paths_type value) { show_paths_ = value; }
    DT_DATA_HEADER_TYPE_STRUCT** figure_get_f() const { return dancer_; }

protected:
    DT_DATA_HEADER_TYPE_STRUCT** dancer_;
    fsb_show_paths_type show_paths_ = 0;
};

// ---- the stage ----

// What the stage submitter reads of the stage floor: ssb_stage_floor_hooks.h.

// Joints of the floor figure.
enum : int16_t {
    SSB_FLOOR_PLANE_JOINT = 0,
    SSB_FLOOR_PATTERN_1_JOINT = 1,
    SSB_FLOOR_PATTERN_2_JOINT = 2,
    SSB_BACKGROUND_JOINT = 3,
};
constexpr int8_t SSB_PATTERN_TWO_COLOURS = 2;

class ssb_stage_submit_class : public fsb_figure_submit_class {
public:
    // floor_figure: the stage floor's floor figure (see ssb_stage_floor_hooks).
    ssb_stage_submit_class(llri_low_level_renderer_intf* renderer, DT_DATA_HEADER_TYPE_STRUCT** stage_floor,
                           DT_DATA_HEADER_TYPE_STRUCT** floor_figure, DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings);
    ~ssb_stage_submit_class() override = default;

    bool submit_background_f();
    bool submit_stage_f();
    bool submit_f() override;

private:
    DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings_;
    DT_DATA_HEADER_TYPE_STRUCT** stage_floor_;
};

// ---- a frame of a dance ----

class asb_animation_submit_class : public sub_submitter_class {
public:
    asb_animation_submit_class(llri_low_level_renderer_intf* renderer, int32_t animation);
    asb_animation_submit_class(llri_low_level_renderer_intf* renderer, int32_t animation,
                               DS_DANCE_SELECTION_TYPE_STRUCT** displayed_dancers,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display);
    ~asb_animation_submit_class() override = default;

    void current_frame_set(double frame) { current_frame_ = frame; }
    double current_frame_get_f() const { return current_frame_; }
    void selection_set(DS_DANCE_SELECTION_TYPE_STRUCT** dancers, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints)
    {
        selected_dancers_ = dancers;
        selected_joints_ = joints;
    }
    void render_settings_hndl_set(DT_DATA_DIRECTORY_TYPE_STRUCT** settings) { render_settings_ = settings; }
    void show_paths_flag_set(fsb_show_paths_type value) { show_paths_ = value; }
    // Handed to every figure (see sksb_skeleton_submit_class::pick_pass_set).
    void pick_pass_set(bool picking) { pick_pass_ = picking; }
    int32_t animation_get_f() const { return animation_; }
    int32_t figure_count_get_f() const;

    // The frame; true when the renderer's last status was 0.
    bool submit_f() override;
    bool figure_submit_f(int32_t index);

private:
    int32_t animation_;
    double current_frame_ = 0.0;
    DS_DANCE_SELECTION_TYPE_STRUCT** selected_dancers_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selected_joints_ = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** displayed_dancers_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings_ = nullptr;
    fsb_show_paths_type show_paths_ = 0;
    bool pick_pass_ = false;
};
