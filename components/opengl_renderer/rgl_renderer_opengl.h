// The built-in renderer: the low-level renderer interface drawn with OpenGL 1.x and GLU
// into a context of the GL layer. It is the component 'rogl' of type 'rndr', version
// 1.1, icon 2703, created directly for every 3D view that no renderer component
// replaces. This file holds the object, its identity, its fourteen toggle parameters,
// binding to a view, frames, camera and projection, colours, lights, transforms and
// primitives (rgl_renderer_opengl.cpp), picking and read-back (rgl_picking.cpp), and
// the part-object slots (rgl_geometry.cpp).
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "llri_low_level_renderer.h"
#include "ogl_wnd.h"

struct DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE;
struct PIX_PIXMAP_TYPE_STRUCT;

// The texture of a retained object; all zero when it has none.
struct rgl_retained_texture {
    uint32_t name;                    // OpenGL texture object, 0 for none
    PIX_PIXMAP_TYPE_STRUCT** pixmap;  // whose image was uploaded
    int32_t changed_stamp;            // of the joint texture at upload
    int32_t width, height;            // uploaded size, powers of two
    float scale_u, scale_v;           // never closer to 0 than 0.001
    float translation_u;              // stored negated
    float translation_v;
    float center_u, center_v;
    float rotation;                   // radians
    int32_t mapping_type, mapping_style, map_style_x, map_style_y;
};

// One part object's mesh kept between frames, with its texture. The arrays belong to
// the entry: vertices and normals 4 floats each, texture coordinates 2 (or null), faces
// 3 indices each.
struct rgl_retained_object {
    int32_t key;  // the part object's key
    rgl_retained_texture texture;
    int32_t vertex_count, uv_count, face_count;
    float* vertices;
    float* normals;
    float* uv;
    uint32_t* faces;
};

// Indexed parameters.
enum : int32_t {
    RGL_PARAMETER_SKELETON = 0,
    RGL_PARAMETER_BOUNDING_BOX,
    RGL_PARAMETER_WIREFRAME,
    RGL_PARAMETER_FLAT,
    RGL_PARAMETER_SMOOTH,
    RGL_PARAMETER_TEXTURES,
    RGL_PARAMETER_LIGHTS,
    RGL_PARAMETER_CENTERPOINTS,
    RGL_PARAMETER_FOG,
    RGL_PARAMETER_IMMEDIATE_MODE,
    RGL_PARAMETER_NORMALS,
    RGL_PARAMETER_BACKFACE_REMOVAL,
    RGL_PARAMETER_ANTI_ALIASING,
    RGL_PARAMETER_DEBUG_STRINGS,
    RGL_PARAMETER_COUNT,
};

constexpr int32_t RGL_COMPONENT_ID = int32_t(fourcc("rogl"));
constexpr int32_t RGL_ICON_ID = 2703;
constexpr int32_t RGL_NAME_STRING_ID = 1003;
constexpr int32_t RGL_SELECTION_BUFFER_SIZE = 512;
constexpr int32_t RGL_LIGHT_COUNT = 8;

extern const char* const oglParameterNames[RGL_PARAMETER_COUNT];

class rgl_renderer_opengl_class final : public llri_low_level_renderer_intf {
public:
    explicit rgl_renderer_opengl_class(kca_component_container_intf* container);
    ~rgl_renderer_opengl_class();

    // ---- component (slots 0-10) ----
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override;
    int32_t reference_add_f() override;
    int32_t reference_release_f() override;
    const kca_intf_type_type* type_get_f() override;
    int32_t id_get_f() override;
    bool name_get(char* destination) override;
    int32_t icon_id_get_f() override;
    const kca_version_class* version_get_f() override;
    bool is_error_f() override;
    int32_t error_get_f() override;
    char* error_string_get_f(char* destination) override;

    // ---- renderer (slots 11-77) ----
    int32_t view_set_f(ve_view_class* view) override;
    void id_set(int32_t pick_id) override;
    void id_clear() override;
    int32_t initialize_f() override;
    int32_t exit_f() override;
    int32_t parameter_set_f(int32_t id, int16_t value) override;
    int32_t parameter_get_f(int32_t id, int16_t* value) override;
    int32_t num_parameters_get_f() override;
    int32_t parameter_name_get_f(int32_t index, char* destination) override;
    int32_t parameters_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** settings) override;
    char* current_renderer_name_get_f(char* destination) override;
    int32_t rendering_start_f() override;
    int32_t rendering_stop_f() override;
    int32_t resize() override;
    int32_t moved() override;
    int32_t click_f(int16_t x, int16_t y, uint16_t event_word_1, uint16_t event_word_2) override;
    void color_background_set(colour4f& colour) override;
    void color_diffuse_set(colour4f& colour) override;
    void color_ambient_set(colour4f& colour) override;
    void color_specular_set(colour4f& colour) override;
    void color_emission_set(colour4f& colour) override;
    void color_shininess_set(float shininess) override;
    int32_t point_submit_f(const coord3& point) override;
    int32_t point_list_submit_f(const coord3* points, int32_t count) override;
    int32_t line_submit_f(const coord3& a, const coord3& b) override;
    int32_t line_list_submit_f(const coord3* points, int32_t count) override;
    int32_t polygon_submit_f(const gob_polygon_type& polygon) override;
    int32_t triangle_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces,
                              float size) override;
    int32_t box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces) override;
    int32_t bounding_box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces,
                                  float size) override;
    int32_t object_3d_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces,
                               float size) override;
    int32_t indexed_face_set_submit_f(ifs_indexed_face_set_class* mesh, O3_OBJECT_3D_TYPE_STRUCT** object,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces) override;
    int32_t ambient_light_create_f(float intensity, colour4f* colour) override;
    int32_t spot_light_create_f(float intensity, colour4f* colour, float angle_1, float angle_2, coord3* position,
                                coord3* direction, llr_attenuation_type attenuation, llr_falloff_type falloff,
                                unsigned char flag) override;
    int32_t point_light_create_f(float intensity, colour4f* colour, coord3* position,
                                 llr_attenuation_type attenuation, unsigned char flag) override;
    int32_t dir_light_create_f(float intensity, colour4f* colour, coord3* direction, unsigned char flag) override;
    int32_t light_group_create_f() override;
    int32_t light_group_dispose_f() override;
    int32_t light_group_set_f() override;
    bool group_stack_top_f() override;
    int32_t group_begin_f() override;
    int32_t group_end_f() override;
    int32_t group_submit_f() override;
    int32_t quaternion_transform_f(quaternion* rotation) override;
    int32_t translate_f(coord3* offset) override;
    int32_t scale_f(coord3* factors) override;
    int32_t rotate_f(llr_axis_type axis, float radians) override;
    int32_t rotate_about_point_f(llr_axis_type axis, float radians, coord3* point) override;
    int32_t rotate_about_axis_f(coord3* point, coord3* axis, float radians) override;
    int32_t matrix_transform_f(float matrix[4][4]) override;
    void camera_rotate_f(llr_axis_type axis, float degrees) override;
    void camera_translate_f(llr_axis_type axis, float distance) override;
    int32_t selection_end_f(int32_t* count, int32_t** names) override;
    int32_t selection_start_f() override;
    int32_t retained_objects_clear_f() override;
    void offscreen_pixmap_use() override;
    void offscreen_pixmap_release() override;
    int32_t pixmap_lock_f() override;
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap_get_f() override;
    int32_t pixmap_unlock_f() override;
    int32_t pixmap_set_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) override;
    bool has_modal_configure_f() override;
    bool modal_configure_f(vwc_view_window_class* parent) override;
    bool get_configuration_data_f(uint8_t* buffer, int32_t size) override;
    bool set_configuration_data_f(const uint8_t* buffer, int32_t size) override;
    int32_t get_configuration_data_size_f() override;
    int32_t pixmap_release_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) override;

    // ---- the renderer's own, after the interface ----
    virtual int32_t double_buffering_enable_f(bool enable);
    virtual int32_t retained_object_store_f(int32_t key, rgl_retained_object* object);
    virtual rgl_retained_object* retained_object_get_f(int32_t key, int32_t* index);
    // Uploads a pixmap into the texture (powers of two not above its sides, at most the
    // largest texture size); 1 when it gives no texture.
    int32_t texture_submit_f(rgl_retained_texture* texture, PIX_PIXMAP_TYPE_STRUCT** pixmap);
    // Takes the placement and picture of the surface directory's joint texture.
    int32_t texture_submit_f(rgl_retained_texture* texture, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces);

    // ---- state the tests read ----
    bool parameter_flag(int32_t id) const { return parameters_[id]; }
    bool transparency_get() const { return transparency_; }
    int32_t pick_id_get() const { return pick_id_; }
    bool selecting_get() const { return selecting_; }
    const float* light_position_get(int32_t light) const { return light_pos_[light]; }
    OglWnd& window_context() { return wnd_; }
    int32_t retained_count_get() const { return retained_count_; }
    int32_t retained_capacity_get() const { return retained_capacity_; }
    const rgl_retained_object* retained_entry_get(int32_t index) const
    {
        return index >= 0 && index < retained_count_ ? &retained_[index] : nullptr;
    }
    // Lowers the largest texture side below what the context allows (0: no lower limit).
    void texture_size_limit_set(int32_t limit) { texture_size_limit_ = limit; }
    // The shared index of the last entry found, -1 before any.
    static int32_t retained_last_index_get();

private:
    bool view_bounds_get(gm_2d_rect_type* bounds);
    void initial_state_set();
    int32_t viewport_projection_set(const gm_2d_rect_type& bounds);
    void camera_transform_load();
    int32_t light_take();
    void light_store(int32_t light, const float position[4]);
    void material_apply(uint32_t face_property, const float value[4]);
    bool immediate() const { return parameters_[RGL_PARAMETER_IMMEDIATE_MODE]; }
    int32_t object_create_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size,
                            rgl_retained_object* entry);
    int32_t retained_object_refresh_f(rgl_retained_object* entry, O3_OBJECT_3D_TYPE_STRUCT** object,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size);
    bool replace_retained_object_f(rgl_retained_object* stored, const rgl_retained_object& entry);
    bool texture_parameters_compare_f(rgl_retained_texture* texture, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces);
    void texture_wrap_set(const rgl_retained_texture& texture);
    int32_t texture_set_f(const rgl_retained_texture& texture);
    void render_retained_object(const rgl_retained_object& entry);
    void retained_object_positions_draw(const rgl_retained_object& entry);
    void retained_object_forget(int32_t key);
    static void retained_objects_forget(int32_t key);
    void retained_registry_join();
    void retained_registry_leave();
    void compiled_arrays_setup();

    OglWnd wnd_;
    bool double_buffering_ = true;
    uint32_t primitive_mode_;
    float camera_angle_[3] = {0, 0, 0};
    float camera_offset_[3] = {0, 0, 0};
    colour4f background_{0, 0, 0, 0};
    colour4f diffuse_{0, 0, 0, 0};
    colour4f ambient_{0, 0, 0, 0};
    colour4f specular_{0, 0, 0, 0};
    colour4f emission_{0, 0, 0, 0};
    float shininess_ = 0;
    double field_of_view_ = 57.29578;
    double aspect_ = 1.0;
    double near_ = 0.1;
    double far_ = 200.0;
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap_ = nullptr;
    uint8_t* pixels_ = nullptr;
    int32_t pixels_size_ = 0;
    kca_component_container_intf* container_;
    ve_view_class* view_ = nullptr;
    int32_t pick_id_ = LLRI_PICK_ID_NONE;
    int32_t reference_count_ = 0;
    kca_intf_type_type type_ = INTF_ID_RENDERER;
    kca_version_class version_{1, 1};
    bool parameters_[RGL_PARAMETER_COUNT];
    bool transparency_ = true;
    uint32_t selection_buffer_[RGL_SELECTION_BUFFER_SIZE];
    bool selecting_ = false;
    bool texture_filtering_ = false;
    bool compiled_vertex_arrays_ = false;
    void (*lock_arrays_)(int32_t first, int32_t count) = nullptr;
    void (*unlock_arrays_)() = nullptr;
    int32_t texture_size_limit_ = 0;
    int32_t retained_count_ = 0;
    int32_t retained_capacity_ = 0;
    rgl_retained_object* retained_ = nullptr;
    bool immediate_group_open_ = false;
    // Each renderer keeps its own lights' positions: its lights live in its own context.
    float light_pos_[RGL_LIGHT_COUNT][4] = {};
};
