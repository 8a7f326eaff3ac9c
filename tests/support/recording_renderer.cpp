// The recording renderer of the tests.
#include "recording_renderer.h"

#include <cstring>

#include "mm_memory_mgr.h"

// The position of a name is the slot number that the methods below pass to log, so 22 is
// rendering_start_f. A name added or moved here needs the same change in those numbers, and a list
// shorter than 78 would end in null pointers, which log cannot turn into a string.
const char* const recording_renderer::slot_names[78] = {
    "interface_ptr_get_f", "reference_add_f", "reference_release_f", "type_get_f", "id_get_f", "name_get",
    "icon_id_get_f", "version_get_f", "is_error_f", "error_get_f", "error_string_get_f", "view_set_f", "id_set",
    "id_clear", "initialize_f", "exit_f", "parameter_set_f", "parameter_get_f", "num_parameters_get_f",
    "parameter_name_get_f", "parameters_set_f", "current_renderer_name_get_f", "rendering_start_f",
    "rendering_stop_f", "resize", "moved", "click_f", "color_background_set", "color_diffuse_set",
    "color_ambient_set", "color_specular_set", "color_emission_set", "color_shininess_set", "point_submit_f",
    "point_list_submit_f", "line_submit_f", "line_list_submit_f", "polygon_submit_f", "triangle_submit_f",
    "box_submit_f", "bounding_box_submit_f", "object_3d_submit_f", "indexed_face_set_submit_f",
    "ambient_light_create_f", "spot_light_create_f", "point_light_create_f", "dir_light_create_f",
    "light_group_create_f", "light_group_dispose_f", "light_group_set_f", "group_stack_top_f", "group_begin_f",
    "group_end_f", "group_submit_f", "quaternion_transform_f", "translate_f", "scale_f", "rotate_f",
    "rotate_about_point_f", "rotate_about_axis_f", "matrix_transform_f", "camera_rotate_f", "camera_translate_f",
    "selection_end_f", "selection_start_f", "retained_objects_clear_f", "offscreen_pixmap_use",
    "offscreen_pixmap_release", "pixmap_lock_f", "pixmap_get_f", "pixmap_unlock_f", "pixmap_set_f",
    "has_modal_configure_f", "modal_configure_f", "get_configuration_data_f", "set_configuration_data_f",
    "get_configuration_data_size_f", "pixmap_release_f",
};

recording_renderer::recording_renderer() = default;
recording_renderer::~recording_renderer() = default;

void recording_renderer::log(int32_t slot, std::vector<double> numbers)
{
    // The slot is used as an index unchecked and must lie in 0 to 77. The entry gets its own copy
    // of the name and takes over the numbers.
    calls.push_back({slot, slot_names[slot], std::move(numbers)});
}

std::string recording_renderer::names() const
{
    // A space goes in front of each name but the first, so two calls give "id_set id_clear" and an
    // empty log gives an empty string.
    std::string out;
    for (const call& c : calls) out += (out.empty() ? "" : " ") + c.name;
    return out;
}

int32_t recording_renderer::count(const std::string& name) const
{
    // Whole names are compared: "rotate_f" does not count camera_rotate_f, and a misspelt name
    // gives 0 rather than an error.
    int32_t n = 0;
    for (const call& c : calls) n += c.name == name ? 1 : 0;
    return n;
}

bool recording_renderer::interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out)
{
    log(0, {double(type.code)});
    // The one object answers for the base, component and renderer interfaces. Any other type gets
    // null and false, and the reference count stays as it was.
    if (type == INTF_ID_BASE || type == INTF_ID_COMPONENT || type == INTF_ID_RENDERER) {
        // Counted directly rather than through reference_add_f, so a look-up leaves one entry in
        // the log and not two.
        ++references_;
        *out = this;
        return true;
    }
    *out = nullptr;
    return false;
}

// The test owns the object: counting never deletes it.
int32_t recording_renderer::reference_add_f()
{
    log(1);
    // The count starts at 0, so the first add answers 1.
    return ++references_;
}

int32_t recording_renderer::reference_release_f()
{
    log(2);
    // A look-up, an add and two releases go 1, 2, 1, 0. Reaching 0 has no effect on the object,
    // and the count may go below it.
    return --references_;
}

const kca_intf_type_type* recording_renderer::type_get_f()
{
    log(3);
    // Points into this object, so it is valid only as long as the renderer is.
    return &type_;
}

int32_t recording_renderer::id_get_f()
{
    log(4);
    return int32_t(fourcc("trec"));
}

bool recording_renderer::name_get(char* destination)
{
    log(5);
    // The destination must hold 19 bytes: 18 characters and the terminator.
    std::strcpy(destination, "Recording Renderer");
    return true;
}

int32_t recording_renderer::icon_id_get_f()
{
    log(6);
    return -1;
}

const kca_version_class* recording_renderer::version_get_f()
{
    log(7);
    return &version_;
}

bool recording_renderer::is_error_f()
{
    log(8);
    // Stays false even when a scripted status reports a failure; the scripts act only through the
    // return values of the calls they belong to.
    return false;
}

int32_t recording_renderer::error_get_f()
{
    log(9);
    return 0;
}

char* recording_renderer::error_string_get_f(char* destination)
{
    log(10);
    // The buffer is handed back unwritten, so it holds whatever the caller had in it.
    return destination;
}

int32_t recording_renderer::view_set_f(ve_view_class*)
{
    log(11);
    // The view is neither kept nor logged; a test sees only that the call was made.
    return 0;
}

// A double holds every 32-bit integer exactly, so ids can be compared for equality.
void recording_renderer::id_set(int32_t pick_id) { log(12, {double(pick_id)}); }
void recording_renderer::id_clear() { log(13); }

int32_t recording_renderer::initialize_f()
{
    log(14);
    return 0;
}

int32_t recording_renderer::exit_f()
{
    log(15);
    return 0;
}

int32_t recording_renderer::parameter_set_f(int32_t id, int16_t value)
{
    log(16, {double(id), double(value)});
    // Answers 1, yet the value is not stored: parameter_get_f does not give it back.
    return 1;
}

int32_t recording_renderer::parameter_get_f(int32_t id, int16_t*)
{
    log(17, {double(id)});
    // The output value is left untouched; only the id is logged.
    return 0;
}

int32_t recording_renderer::num_parameters_get_f()
{
    log(18);
    return 0;
}

int32_t recording_renderer::parameter_name_get_f(int32_t index, char* destination)
{
    log(19, {double(index)});
    // Terminates the buffer, which needs at least one byte, so a caller can read the name as a
    // string for any index.
    destination[0] = 0;
    return 0;
}

int32_t recording_renderer::parameters_set_f(DT_DATA_DIRECTORY_TYPE_STRUCT**)
{
    log(20);
    return 1;
}

char* recording_renderer::current_renderer_name_get_f(char* destination)
{
    log(21);
    // Needs the same 19 bytes as name_get.
    std::strcpy(destination, "Recording Renderer");
    return destination;
}

int32_t recording_renderer::rendering_start_f()
{
    log(22);
    // The same answer is given at each start until the test changes it, unlike the stop's queue.
    // The call is in the log whatever the answer.
    return start_status;
}

int32_t recording_renderer::rendering_stop_f()
{
    log(23);
    // With {3, 0, 7} queued, three stops answer 3, 0 and 7, and the fourth finds the queue empty
    // and answers 0.
    if (stop_statuses.empty()) return 0;
    const int32_t status = stop_statuses.front();
    stop_statuses.pop_front();
    return status;
}

int32_t recording_renderer::resize()
{
    log(24);
    return 0;
}

int32_t recording_renderer::moved()
{
    log(25);
    return 1;
}

int32_t recording_renderer::click_f(int16_t x, int16_t y, uint16_t, uint16_t)
{
    // Only the position is logged; the two event words are dropped.
    log(26, {double(x), double(y)});
    return 0;
}

// Components are widened from float, so a red of 0.1f is logged as the float's value and not as
// the double 0.1. Tests should compare with the float constant or allow a tolerance.
void recording_renderer::color_background_set(colour4f& c) { log(27, {c.r, c.g, c.b, c.a}); }
void recording_renderer::color_diffuse_set(colour4f& c) { log(28, {c.r, c.g, c.b, c.a}); }
void recording_renderer::color_ambient_set(colour4f& c) { log(29, {c.r, c.g, c.b, c.a}); }
void recording_renderer::color_specular_set(colour4f& c) { log(30, {c.r, c.g, c.b, c.a}); }
void recording_renderer::color_emission_set(colour4f& c) { log(31, {c.r, c.g, c.b, c.a}); }
void recording_renderer::color_shininess_set(float shininess) { log(32, {shininess}); }

int32_t recording_renderer::point_submit_f(const coord3& p)
{
    log(33, {p.x, p.y, p.z});
    return 0;
}

int32_t recording_renderer::point_list_submit_f(const coord3*, int32_t count)
{
    // The points are not read, so a test can check how many were submitted but not where they lie.
    log(34, {double(count)});
    return 0;
}

int32_t recording_renderer::line_submit_f(const coord3& a, const coord3& b)
{
    // Six numbers, the first end before the second.
    log(35, {a.x, a.y, a.z, b.x, b.y, b.z});
    return 0;
}

int32_t recording_renderer::line_list_submit_f(const coord3*, int32_t count)
{
    log(36, {double(count)});
    return 0;
}

int32_t recording_renderer::polygon_submit_f(const gob_polygon_type& polygon)
{
    // Just the vertex count is kept from the polygon.
    log(37, {double(polygon.count)});
    return 0;
}

int32_t recording_renderer::triangle_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**, float size)
{
    // The object and surface handles are not opened or logged; the size is the one argument a test
    // can check.
    log(38, {size});
    return 0;
}

int32_t recording_renderer::box_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**)
{
    log(39);
    return 0;
}

int32_t recording_renderer::bounding_box_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                                  float size)
{
    log(40, {size});
    return 0;
}

int32_t recording_renderer::object_3d_submit_f(O3_OBJECT_3D_TYPE_STRUCT**, DT_DATA_DIRECTORY_TYPE_STRUCT**, float size)
{
    log(41, {size});
    return 0;
}

int32_t recording_renderer::indexed_face_set_submit_f(ifs_indexed_face_set_class*, O3_OBJECT_3D_TYPE_STRUCT**,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT**)
{
    // No argument is numeric, so the entry's list of numbers is empty.
    log(42);
    return 0;
}

int32_t recording_renderer::ambient_light_create_f(float intensity, colour4f*)
{
    log(43, {intensity});
    return 0;
}

int32_t recording_renderer::spot_light_create_f(float intensity, colour4f*, float angle_1, float angle_2, coord3*,
                                                coord3*, llr_attenuation_type, llr_falloff_type, unsigned char)
{
    // Position, direction and colour are left out of the entry, unlike the point and directional
    // lights, which log their vector.
    log(44, {intensity, angle_1, angle_2});
    return 0;
}

int32_t recording_renderer::point_light_create_f(float intensity, colour4f*, coord3* p, llr_attenuation_type,
                                                 unsigned char)
{
    // The position is read here and must not be null; the colour is ignored and may be.
    log(45, {intensity, p->x, p->y, p->z});
    return 0;
}

int32_t recording_renderer::dir_light_create_f(float intensity, colour4f*, coord3* d, unsigned char)
{
    // The direction is read, so it must not be null.
    log(46, {intensity, d->x, d->y, d->z});
    return 0;
}

int32_t recording_renderer::light_group_create_f()
{
    log(47);
    return 0;
}

int32_t recording_renderer::light_group_dispose_f()
{
    log(48);
    return 0;
}

int32_t recording_renderer::light_group_set_f()
{
    log(49);
    return 0;
}

bool recording_renderer::group_stack_top_f()
{
    log(50);
    // True only at depth 0: after two begins and one end the depth is 1 and the answer is false.
    return group_depth_ == 0;
}

int32_t recording_renderer::group_begin_f()
{
    log(51);
    ++group_depth_;
    return 0;
}

int32_t recording_renderer::group_end_f()
{
    log(52);
    // Not clamped. An end without a begin takes the depth to -1, and group_stack_top_f then
    // answers false until a begin brings it back to 0.
    --group_depth_;
    return 0;
}

int32_t recording_renderer::group_submit_f()
{
    log(53);
    return 0;
}

int32_t recording_renderer::quaternion_transform_f(quaternion* q)
{
    // The scalar part comes first, then the axis.
    log(54, {q->w, q->axis.x, q->axis.y, q->axis.z});
    return 0;
}

int32_t recording_renderer::translate_f(coord3* v)
{
    log(55, {v->x, v->y, v->z});
    return 0;
}

int32_t recording_renderer::scale_f(coord3* v)
{
    log(56, {v->x, v->y, v->z});
    return 0;
}

int32_t recording_renderer::rotate_f(llr_axis_type axis, float radians)
{
    // The axis is logged as its enumerator's number, ahead of the angle.
    log(57, {double(axis), radians});
    return 0;
}

int32_t recording_renderer::rotate_about_point_f(llr_axis_type axis, float radians, coord3* p)
{
    log(58, {double(axis), radians, p->x, p->y, p->z});
    return 0;
}

int32_t recording_renderer::rotate_about_axis_f(coord3* p, coord3* a, float radians)
{
    // Seven numbers: the point, the axis, and the angle last.
    log(59, {p->x, p->y, p->z, a->x, a->y, a->z, radians});
    return 0;
}

int32_t recording_renderer::matrix_transform_f(float m[4][4])
{
    std::vector<double> numbers;
    // Flattened row by row, so m[i][j] lands at 4 * i + j; m[3][0] is number 12.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) numbers.push_back(m[i][j]);
    log(60, numbers);
    return 0;
}

// Here the angle is in degrees, while rotate_f takes radians; both are logged as given.
void recording_renderer::camera_rotate_f(llr_axis_type axis, float degrees) { log(61, {double(axis), degrees}); }
void recording_renderer::camera_translate_f(llr_axis_type axis, float distance) { log(62, {double(axis), distance}); }

int32_t recording_renderer::selection_end_f(int32_t* count, int32_t** names)
{
    log(63);
    *count = 0;
    *names = nullptr;
    // The outputs were cleared above, so a scripted failure or a miss leaves a count of 0 and a
    // null list. A hit needs both a zero status and pick_hit.
    if (selection_end_status == 0 && pick_hit) {
        *names = reinterpret_cast<int32_t*>(mm_pointer_create(int32_t(sizeof(int32_t))));
        // The list is a fresh block from the memory manager that this object does not keep, so
        // releasing it falls to the caller. If the allocation fails the call still returns 0, but
        // with no hit.
        if (*names) {
            **names = pick_name;
            *count = 1;
        }
    }
    return selection_end_status;
}

int32_t recording_renderer::selection_start_f()
{
    // Changes nothing in the scripted pick, so the same hit is reported for each selection until
    // the test alters it.
    log(64);
    return 0;
}

int32_t recording_renderer::retained_objects_clear_f()
{
    log(65);
    return 0;
}

void recording_renderer::offscreen_pixmap_use() { log(66); }
void recording_renderer::offscreen_pixmap_release() { log(67); }

int32_t recording_renderer::pixmap_lock_f()
{
    log(68);
    return 0;
}

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* recording_renderer::pixmap_get_f()
{
    log(69);
    // The same pointer is handed out at each call, without a lock being required first.
    return pixmap;
}

int32_t recording_renderer::pixmap_unlock_f()
{
    log(70);
    return 0;
}

int32_t recording_renderer::pixmap_set_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*)
{
    log(71);
    // The argument does not replace `pixmap`, so a later pixmap_get_f still gives what the test
    // put there.
    return 1;
}

bool recording_renderer::has_modal_configure_f()
{
    log(72);
    return false;
}

bool recording_renderer::modal_configure_f(vwc_view_window_class*)
{
    log(73);
    return false;
}

bool recording_renderer::get_configuration_data_f(uint8_t*, int32_t size)
{
    log(74, {double(size)});
    // Answers true without writing to the buffer. This fits the size of 0 reported by
    // get_configuration_data_size_f, with which a caller has no bytes to read.
    return true;
}

bool recording_renderer::set_configuration_data_f(const uint8_t*, int32_t size)
{
    log(75, {double(size)});
    // The bytes are accepted but not kept; only their size is logged.
    return true;
}

int32_t recording_renderer::get_configuration_data_size_f()
{
    log(76);
    return 0;
}

int32_t recording_renderer::pixmap_release_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*)
{
    log(77);
    // Frees nothing: the pixmap stays with the test that supplied it.
    return 0;
}
