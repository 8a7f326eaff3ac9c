// A renderer for tests of what drives renderers (submitters, views, picking): it
// implements every slot of the renderer interface, draws nothing and logs each call
// with its slot, its name and its numeric arguments. Answers can be scripted.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "llri_low_level_renderer.h"

// Stands in for a real renderer: a test creates it, sets the scripted fields, passes it to the
// code under test and then reads the log. Every override logs itself before it answers, so a call
// that reports failure is recorded too. Answers come from the scripted fields or are fixed, apart
// from the reference count and group depth, which follow the calls made.
class recording_renderer final : public llri_low_level_renderer_intf {
public:
    // One logged call. `slot` is the index into slot_names and `name` the text found there;
    // `numbers` holds the logged arguments in the order the method chose, and is empty when there
    // are none. Pointers and handles are not kept, so an entry stays valid after the scene is
    // gone.
    struct call {
        int32_t slot;
        std::string name;
        std::vector<double> numbers;
    };

    recording_renderer();
    ~recording_renderer();

    // ---- what the test reads and scripts ----
    std::vector<call> calls;
    // rendering_start_f's answer; rendering_stop_f answers these in turn, then 0.
    int32_t start_status = 0;
    // Used up from the front, one for each stop, so a test that reuses the object starts with
    // whatever is left.
    std::deque<int32_t> stop_statuses;
    // What selection_end_f reports: no hit when pick_hit is false.
    bool pick_hit = false;
    // Read only when pick_hit is true. A test that sets pick_hit alone gets one hit that carries
    // LLRI_PICK_ID_NONE.
    int32_t pick_name = LLRI_PICK_ID_NONE;
    // Any value but 0 is returned as it is and suppresses the hit, even when pick_hit is true.
    int32_t selection_end_status = 0;
    // The pixmap pixmap_get_f hands out (null: none).
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = nullptr;

    // The names of the calls, in order, joined by spaces.
    std::string names() const;
    // How many logged calls have exactly this name; 0 when there is none.
    int32_t count(const std::string& name) const;
    // Empties the log only. Scripted answers, the reference count and the group depth carry on, so
    // clearing in the middle of a group is harmless to the depth.
    void clear() { calls.clear(); }
    // The interface's slot names, in slot order.
    static const char* const slot_names[78];

    // ---- the interface ----
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override;
    int32_t reference_add_f() override;
    // Lowers the count and returns it. The object may live on the stack, since no release deletes
    // it.
    int32_t reference_release_f() override;
    const kca_intf_type_type* type_get_f() override;
    int32_t id_get_f() override;
    // The caller supplies the buffer; no size is passed, so it must be large enough for the fixed
    // name.
    bool name_get(char* destination) override;
    int32_t icon_id_get_f() override;
    const kca_version_class* version_get_f() override;
    bool is_error_f() override;
    int32_t error_get_f() override;
    char* error_string_get_f(char* destination) override;
    // The view is not remembered between calls.
    int32_t view_set_f(ve_view_class* view) override;
    void id_set(int32_t pick_id) override;
    void id_clear() override;
    int32_t initialize_f() override;
    int32_t exit_f() override;
    // Logs the id and the value, in that order.
    int32_t parameter_set_f(int32_t id, int16_t value) override;
    int32_t parameter_get_f(int32_t id, int16_t* value) override;
    int32_t num_parameters_get_f() override;
    int32_t parameter_name_get_f(int32_t index, char* destination) override;
    int32_t parameters_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT** settings) override;
    char* current_renderer_name_get_f(char* destination) override;
    int32_t rendering_start_f() override;
    // Takes the next scripted status, if any is left.
    int32_t rendering_stop_f() override;
    int32_t resize() override;
    int32_t moved() override;
    // Logs x and y only.
    int32_t click_f(int16_t x, int16_t y, uint16_t event_word_1, uint16_t event_word_2) override;
    void color_background_set(colour4f& colour) override;
    void color_diffuse_set(colour4f& colour) override;
    void color_ambient_set(colour4f& colour) override;
    void color_specular_set(colour4f& colour) override;
    void color_emission_set(colour4f& colour) override;
    void color_shininess_set(float shininess) override;
    int32_t point_submit_f(const coord3& point) override;
    // Logs the count and not the points.
    int32_t point_list_submit_f(const coord3* points, int32_t count) override;
    int32_t line_submit_f(const coord3& a, const coord3& b) override;
    int32_t line_list_submit_f(const coord3* points, int32_t count) override;
    int32_t polygon_submit_f(const gob_polygon_type& polygon) override;
    // Of the arguments only `size` reaches the log, as with the bounding box and the whole object
    // below.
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
    // Logs the intensity and the two angles.
    int32_t spot_light_create_f(float intensity, colour4f* colour, float angle_1, float angle_2, coord3* position,
                                coord3* direction, llr_attenuation_type attenuation, llr_falloff_type falloff,
                                unsigned char flag) override;
    // Logs the intensity and then the position, four numbers in all.
    int32_t point_light_create_f(float intensity, colour4f* colour, coord3* position,
                                 llr_attenuation_type attenuation, unsigned char flag) override;
    int32_t dir_light_create_f(float intensity, colour4f* colour, coord3* direction, unsigned char flag) override;
    int32_t light_group_create_f() override;
    int32_t light_group_dispose_f() override;
    int32_t light_group_set_f() override;
    // Answers from the running depth of group_begin_f and group_end_f, so a test can check that
    // groups are balanced.
    bool group_stack_top_f() override;
    int32_t group_begin_f() override;
    int32_t group_end_f() override;
    int32_t group_submit_f() override;
    int32_t quaternion_transform_f(quaternion* rotation) override;
    int32_t translate_f(coord3* offset) override;
    int32_t scale_f(coord3* factors) override;
    int32_t rotate_f(llr_axis_type axis, float radians) override;
    // Logs the axis, the angle and then the point; rotate_about_axis_f puts its angle last
    // instead.
    int32_t rotate_about_point_f(llr_axis_type axis, float radians, coord3* point) override;
    int32_t rotate_about_axis_f(coord3* point, coord3* axis, float radians) override;
    // Logs sixteen numbers, row after row.
    int32_t matrix_transform_f(float matrix[4][4]) override;
    void camera_rotate_f(llr_axis_type axis, float degrees) override;
    void camera_translate_f(llr_axis_type axis, float distance) override;
    // Both outputs are written on every call, so neither pointer may be null.
    int32_t selection_end_f(int32_t* count, int32_t** names) override;
    int32_t selection_start_f() override;
    int32_t retained_objects_clear_f() override;
    void offscreen_pixmap_use() override;
    void offscreen_pixmap_release() override;
    int32_t pixmap_lock_f() override;
    // Ownership stays with the test; the renderer neither copies nor frees it.
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap_get_f() override;
    int32_t pixmap_unlock_f() override;
    int32_t pixmap_set_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) override;
    bool has_modal_configure_f() override;
    bool modal_configure_f(vwc_view_window_class* parent) override;
    // Leaves the buffer as it is and answers true.
    bool get_configuration_data_f(uint8_t* buffer, int32_t size) override;
    bool set_configuration_data_f(const uint8_t* buffer, int32_t size) override;
    int32_t get_configuration_data_size_f() override;
    int32_t pixmap_release_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap) override;

private:
    // The one place where `calls` grows. The default argument serves the slots that have no
    // numbers to record.
    void log(int32_t slot, std::vector<double> numbers = {});

    // Raised by adds and successful interface look-ups, lowered by releases; its value is visible
    // only through what those two methods return.
    int32_t references_ = 0;
    // Begins minus ends since construction; 0 means outside any group.
    int32_t group_depth_ = 0;
    // A member rather than a temporary because type_get_f returns its address; the same holds for
    // the version below.
    kca_intf_type_type type_ = INTF_ID_RENDERER;
    kca_version_class version_{1, 0};
};
