// The low-level renderer interface: every 3D picture of the program is drawn through
// it, by the submitters that walk the dance, its figures and its stage. Renderers are
// components of type 'rndr'; the operations keep their order (renderers built apart
// from the program implement the same table), slots 0 to 10 being the component
// interface's. Statuses are 0 for success and 1 for failure; rendering_stop_f may
// answer 2 to ask for another pass. rotate_f and its kin take radians,
// camera_rotate_f degrees.
#pragma once

#include <cstdint>

#include "kca_component_intf.h"
#include "qt_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT DT_DATA_DIRECTORY_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT O3_OBJECT_3D_TYPE_STRUCT;
struct DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE;
class ve_view_class;
class vwc_view_window_class;
class ifs_indexed_face_set_class;

// The material colours for joints that have none of their own.
extern const colour4f gen_default_diffuse_color;
extern const colour4f gen_default_specular_color;

enum llr_axis_type : int32_t { LLR_AXIS_X = 0, LLR_AXIS_Y = 1, LLR_AXIS_Z = 2 };
// Handed through with point and spot lights; the built-in renderer ignores them.
enum llr_attenuation_type : int32_t { LLR_ATTENUATION_NONE = 0, LLR_ATTENUATION_LINEAR, LLR_ATTENUATION_SQUARED };
enum llr_falloff_type : int32_t { LLR_FALLOFF_NONE = 0, LLR_FALLOFF_LINEAR, LLR_FALLOFF_EXPONENTIAL };

// A polygon: count points.
struct gob_polygon_type {
    int32_t count;
    coord3* points;
};

// The four-char parameter ids besides the indexed ones.
constexpr int32_t LLRI_PARAMETER_DISABLE = int32_t(fourcc("DSAB"));
constexpr int32_t LLRI_PARAMETER_ENABLE = int32_t(fourcc("ENAB"));
constexpr int32_t LLRI_PARAMETER_DEFAULT = int32_t(fourcc("DEFA"));

// Pick ids: what is drawn next; figure id x 32000 + joint id for the submitters.
constexpr int32_t LLRI_PICK_ID_NONE = -1;

class llri_low_level_renderer_intf : public kca_component_intf {
public:
    // 11: binds the renderer to the view's window and creates its drawing context.
    virtual int32_t view_set_f(ve_view_class* view) = 0;
    // 12, 13: the pick id of what follows; back to -1.
    virtual void id_set(int32_t pick_id) = 0;
    virtual void id_clear() = 0;
    // 14: once before view_set_f; whether the view can draw. 15: lets go of the
    // retained objects and the drawing context.
    virtual int32_t initialize_f() = 0;
    virtual int32_t exit_f() = 0;
    // 16-19: parameters by index or four-char id; 1 when handled or known.
    virtual int32_t parameter_set_f(int32_t id, int16_t value) = 0;
    virtual int32_t parameter_get_f(int32_t id, int16_t* value) = 0;
    virtual int32_t num_parameters_get_f() = 0;
    virtual int32_t parameter_name_get_f(int32_t index, char* destination) = 0;
    // 20: applies a document's render settings directory 'RSTS'.
    virtual int32_t parameters_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** settings) = 0;
    // 21: the display name; returns the destination.
    virtual char* current_renderer_name_get_f(char* destination) = 0;
    // 22-25: a frame, and the view's size and window position.
    virtual int32_t rendering_start_f() = 0;
    virtual int32_t rendering_stop_f() = 0;
    virtual int32_t resize() = 0;
    virtual int32_t moved() = 0;
    // 26: limits the next pass to a pick region about (x, y) in port coordinates.
    virtual int32_t click_f(int16_t x, int16_t y, uint16_t event_word_1, uint16_t event_word_2) = 0;
    // 27-32: background and material colours; shininess 0.0 to 10.0.
    virtual void color_background_set(colour4f& colour) = 0;
    virtual void color_diffuse_set(colour4f& colour) = 0;
    virtual void color_ambient_set(colour4f& colour) = 0;
    virtual void color_specular_set(colour4f& colour) = 0;
    virtual void color_emission_set(colour4f& colour) = 0;
    virtual void color_shininess_set(float shininess) = 0;
    // 33-37: primitives.
    virtual int32_t point_submit_f(const coord3& point) = 0;
    virtual int32_t point_list_submit_f(const coord3* points, int32_t count) = 0;
    virtual int32_t line_submit_f(const coord3& a, const coord3& b) = 0;
    virtual int32_t line_list_submit_f(const coord3* points, int32_t count) = 0;
    virtual int32_t polygon_submit_f(const gob_polygon_type& polygon) = 0;
    // 38-42: part objects and meshes with their surface directory (null: none).
    virtual int32_t triangle_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces,
                                      float size) = 0;
    virtual int32_t box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces) = 0;
    virtual int32_t bounding_box_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces, float size) = 0;
    virtual int32_t object_3d_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object, DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces,
                                       float size) = 0;
    virtual int32_t indexed_face_set_submit_f(ifs_indexed_face_set_class* mesh, O3_OBJECT_3D_TYPE_STRUCT** object,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** surfaces) = 0;
    // 43-49: lights and light groups.
    virtual int32_t ambient_light_create_f(float intensity, colour4f* colour) = 0;
    virtual int32_t spot_light_create_f(float intensity, colour4f* colour, float angle_1, float angle_2,
                                        coord3* position, coord3* direction, llr_attenuation_type attenuation,
                                        llr_falloff_type falloff, unsigned char flag) = 0;
    virtual int32_t point_light_create_f(float intensity, colour4f* colour, coord3* position,
                                         llr_attenuation_type attenuation, unsigned char flag) = 0;
    virtual int32_t dir_light_create_f(float intensity, colour4f* colour, coord3* direction,
                                       unsigned char flag) = 0;
    virtual int32_t light_group_create_f() = 0;
    virtual int32_t light_group_dispose_f() = 0;
    virtual int32_t light_group_set_f() = 0;
    // 50-53: groups save and restore the transform.
    virtual bool group_stack_top_f() = 0;
    virtual int32_t group_begin_f() = 0;
    virtual int32_t group_end_f() = 0;
    virtual int32_t group_submit_f() = 0;
    // 54-60: transforms multiply the current one.
    virtual int32_t quaternion_transform_f(quaternion* rotation) = 0;
    virtual int32_t translate_f(coord3* offset) = 0;
    virtual int32_t scale_f(coord3* factors) = 0;
    virtual int32_t rotate_f(llr_axis_type axis, float radians) = 0;
    virtual int32_t rotate_about_point_f(llr_axis_type axis, float radians, coord3* point) = 0;
    virtual int32_t rotate_about_axis_f(coord3* point, coord3* axis, float radians) = 0;
    // Row-vector form, translation in the last row.
    virtual int32_t matrix_transform_f(float matrix[4][4]) = 0;
    // 61, 62: one camera angle (degrees) or offset, taking effect at the next frame.
    virtual void camera_rotate_f(llr_axis_type axis, float degrees) = 0;
    virtual void camera_translate_f(llr_axis_type axis, float distance) = 0;
    // 63, 64: a pick pass. count 0 or 1; names a new block of one long (the caller's,
    // freed with mm_pointer_dispose) holding the nearest hit's pick id.
    virtual int32_t selection_end_f(int32_t* count, int32_t** names) = 0;
    virtual int32_t selection_start_f() = 0;
    // 65: drops every retained object.
    virtual int32_t retained_objects_clear_f() = 0;
    // 66-71, 77: reading frames back.
    virtual void offscreen_pixmap_use() = 0;
    virtual void offscreen_pixmap_release() = 0;
    virtual int32_t pixmap_lock_f() = 0;
    // The last frame, owned by the renderer until the next call; null when its pixels
    // cannot be had.
    virtual DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap_get_f() = 0;
    virtual int32_t pixmap_unlock_f() = 0;
    virtual int32_t pixmap_set_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) = 0;
    // 72-76: the renderer's own configuration.
    virtual bool has_modal_configure_f() = 0;
    virtual bool modal_configure_f(vwc_view_window_class* parent) = 0;
    virtual bool get_configuration_data_f(uint8_t* buffer, int32_t size) = 0;
    virtual bool set_configuration_data_f(const uint8_t* buffer, int32_t size) = 0;
    virtual int32_t get_configuration_data_size_f() = 0;
    virtual int32_t pixmap_release_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) = 0;

protected:
    ~llri_low_level_renderer_intf() = default;
};
