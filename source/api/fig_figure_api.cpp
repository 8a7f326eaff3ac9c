// Figures read and set through the host API.
#include "fig_figure_api.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "fgf_frame_api.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "ky_key_frame.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "sk_skeleton.h"
#include "stw_status_window.h"
#include "tvh_progress_clock.h"
#include "ut_utilities.h"
#include "sjv_joints_values.h"
#include "sk_skeleton_build.h"
#include "skj_joint_data.h"

namespace {

skl_skeleton_hndl fig_skeleton(fig_figure_hndl figure)
{
    return figure ? dr_dancer_skeleton_get_f(figure) : nullptr;
}

bool fig_joint_valid(fig_figure_hndl figure, int16_t joint)
{
    skl_skeleton_hndl skeleton = fig_skeleton(figure);
    return skeleton && joint >= 0 && joint < skj_joint_count_get_f(skeleton);
}

// A joint's surface records: the dancer's own, else those its skeleton was built with.
jot_joint_texture_hndl fig_texture(fig_figure_hndl figure, int16_t joint)
{
    if (!fig_joint_valid(figure, joint)) return nullptr;
    if (jot_joint_texture_hndl own = jot_joint_texture_get_from_dancer_f(figure, joint)) return own;
    return jot_joint_texture_get_from_skeleton_f(fig_skeleton(figure), joint);
}

jom_joint_material_hndl fig_material(fig_figure_hndl figure, int16_t joint)
{
    if (!fig_joint_valid(figure, joint)) return nullptr;
    if (jom_joint_material_hndl own = jom_joint_material_get_from_dancer_f(figure, joint)) return own;
    return jom_joint_material_get_from_skeleton_f(fig_skeleton(figure), joint);
}

jon_joint_normals_hndl fig_normals(fig_figure_hndl figure, int16_t joint)
{
    if (!fig_joint_valid(figure, joint)) return nullptr;
    if (jon_joint_normals_hndl own = jon_joint_normals_get_from_dancer_f(figure, joint)) return own;
    return jon_joint_normals_get_from_skeleton_f(fig_skeleton(figure), joint);
}

jtc_joint_texture_coordinates_hndl fig_coordinates(fig_figure_hndl figure, int16_t joint)
{
    if (!fig_joint_valid(figure, joint)) return nullptr;
    if (jtc_joint_texture_coordinates_hndl own = jtc_joint_texture_coordinates_get_from_dancer_f(figure, joint))
        return own;
    return jtc_joint_texture_coordinates_get_from_skeleton_f(fig_skeleton(figure), joint);
}

pix_pixmap_hndl fig_texture_image(jot_joint_texture_hndl texture)
{
    return texture ? pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture)) : nullptr;
}

COORD2 fig_texture_center(jot_joint_texture_hndl texture)
{
    COORD2 center;
    std::memcpy(&center, reinterpret_cast<const char*>(*texture) + offsetof(JOT_JOINT_TEXTURE_TYPE_STRUCT, center),
                sizeof center);
    return center;
}

// Copies a record's elements of type T into a new block; the count through `count`.
template <class T>
bool fig_elements_copy(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t* count, T** out)
{
    const int32_t n = (*record)->element_size == int32_t(sizeof(T)) ? dt_data_element_count_get_f(record) : 0;
    *count = 0;
    *out = nullptr;
    if (n <= 0) return true;
    T* copy = reinterpret_cast<T*>(mm_pointer_create(n * int32_t(sizeof(T))));
    if (!copy) return false;
    dt_data_elements_get_f(record, copy, 0, n, n * int32_t(sizeof(T)));
    *count = n;
    *out = copy;
    return true;
}

} // namespace

skl_skeleton_hndl fig_figure_get_skel(fig_figure_hndl figure)
{
    return fig_skeleton(figure);
}

float fig_figure_scale_get_f(fig_figure_hndl figure)
{
    return figure ? dr_dancer_scale_get_f(figure) : 1.0f;
}

void fig_figure_scale_set(fig_figure_hndl figure, float scale)
{
    skl_skeleton_hndl skeleton = fig_skeleton(figure);
    if (skeleton) dr_dancer_height_set(figure, sk_skeleton_default_height_get_f(skeleton) * scale);
}

void fig_figure_name_get(fig_figure_hndl figure, char* out)
{
    if (!out) return;
    out[0] = 0;
    if (figure) dr_dancer_name_get(figure, out);
}

void fig_figure_name_set(fig_figure_hndl figure, char* name)
{
    if (figure && name) dr_dancer_name_set(figure, name);
}

void fig_figure_color_get(fig_figure_hndl figure, rgbms* out)
{
    if (!out) return;
    GM_COLOR_TYPE color = {0, 0, 0, 0};
    if (figure) dr_dancer_color_get(figure, &color);
    *out = {color.red, color.green, color.blue, color.matte};
}

void fig_figure_joint_color_get(fig_figure_hndl figure, int16_t joint, rgbms* out)
{
    if (!out) return;
    GM_COLOR_TYPE color = {0, 0, 0, 0};
    if (figure) dr_dancer_color_get(figure, &color);
    DT_DATA_HEADER_TYPE_STRUCT** table = fig_joint_valid(figure, joint) ? dr_dancer_joints_color_table_get_f(figure)
                                                                         : nullptr;
    if (table) skj_joint_color_table_entry_get(fig_skeleton(figure), joint, table, &color);
    *out = {color.red, color.green, color.blue, color.matte};
}

uint8_t fig_figure_pin_to_floor_get_f(fig_figure_hndl figure)
{
    return !figure || dr_dancer_pin_to_floor_get_f(figure) ? 1 : 0;
}

void fig_figure_pin_to_floor_set(fig_figure_hndl figure, uint8_t pinned)
{
    if (figure) dr_dancer_pin_to_floor_set(figure, pinned != 0);
}

void fig_figure_interpolation_set(fig_figure_hndl figure, fig_interpolation_type mode)
{
    if (figure) dr_dancer_joint_angles_interp_mode_set(figure, char(mode));
}

int32_t fig_figure_max_frames_get(fig_figure_hndl figure)
{
    return figure ? ky_key_frame_last_key_get_f(figure) : -1;
}

namespace {

// A fix after a long import (a motion capture of a few hundred thousand frames takes a
// second or more) keeps the import's open progress window alive: the frame being
// pinned shows as its action object, at most 30 times a second, and the window handles
// its events then. A Cancel is left pending for the importer to answer; the fix itself
// goes to the end, so no figure is left half pinned. Without a window nothing is shown.
class altitude_fix_progress {
public:
    void frame_reached(int32_t frame)
    {
        if (shown_ && !clock_.read_due()) return;
        const int32_t now = ut_ticks_get_f();
        clock_.read(now);
        if (shown_ && now - last_ < kRepaintTicks) return;
        shown_ = true;
        last_ = now;
        char object[128];
        std::snprintf(object, sizeof object, "Frame %ld", long(frame));
        stw_status_action_object_name_set_e(object);
    }

private:
    static constexpr int32_t kRepaintTicks = 2;
    tvh_progress_clock clock_;
    bool shown_ = false;
    int32_t last_ = 0;
};

// Frames a float holds exactly: the channel reads a frame through a float, so only these
// name the same key there and in the array.
constexpr int32_t kExactFrames = 1 << 24;

// The id of the element at index, live or not.
int32_t element_id(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, dt_data_element_index_ptr_get_f(array, index), sizeof header);
    return header.id;
}

// Whether the live elements' ids ascend strictly: then the live key after a key is the
// next live element, and the walk steps there instead of searching the array twice a key.
bool live_ids_ascend(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    int32_t previous = 0;
    bool first = true;
    for (int32_t i = dt_data_element_next_get_f(array, -1); i >= 0; i = dt_data_element_next_get_f(array, i)) {
        const int32_t id = element_id(array, i);
        if (!first && id <= previous) return false;
        previous = id;
        first = false;
    }
    return true;
}

// Altitude keys held back until a batch of frames has its lowest points searched side
// by side. Each frame's lift depends on its own body key alone, and each key is written
// where it stands, so the order of the writes changes nothing.
class altitude_batch {
public:
    altitude_batch(fig_figure_hndl figure, DT_DATA_HEADER_TYPE_STRUCT** altitudes, int32_t payload)
        : figure_(figure), altitudes_(altitudes), payload_(payload)
    {
        for (DT_DATA_HEADER_TYPE_STRUCT**& pose : poses_) pose = ky_key_frame_joints_values_create_f(figure);
    }
    ~altitude_batch()
    {
        for (DT_DATA_HEADER_TYPE_STRUCT** pose : poses_)
            if (pose) sjv_joints_values_dispose(pose);
    }
    altitude_batch(const altitude_batch&) = delete;
    altitude_batch& operator=(const altitude_batch&) = delete;

    // The key at `index` of the altitude array, frame `frame`.
    void add(int32_t frame, int32_t index)
    {
        frames_[count_] = frame;
        indices_[count_] = index;
        if (++count_ == DRF_FLOOR_FRAMES) flush();
    }

    // Each key drops by the lift that puts its frame's lowest point on the floor, written
    // over it as the channel's setter does (the value, then zeros).
    void flush()
    {
        if (count_ == 0) return;
        float lifts[DRF_FLOOR_FRAMES];
        drf_dancer_frame_floor_y_at_keys_get_f(figure_, frames_, count_, poses_, &body_key_, lifts);
        for (int32_t i = 0; i < count_; ++i) {
            char* key = dt_data_element_index_ptr_get_f(altitudes_, indices_[i]) + 16;
            float altitude;
            std::memcpy(&altitude, key, sizeof altitude);
            const float height = altitude + lifts[i];
            const float fixed = altitude - (height - altitude);
            std::memset(key, 0, size_t(payload_));
            std::memcpy(key, &fixed, sizeof fixed);
        }
        count_ = 0;
    }

    // A frame the array cannot take in place, through the channel, which reads at the
    // frame as one; the keys held back go first.
    void through_channel(int32_t frame)
    {
        flush();
        if (!fgf_frame_value_key_f(figure_, frame, FGF_CHANNEL_ALTITUDE)) return;
        const float altitude = fgf_frame_value_get_f(figure_, frame, FGF_CHANNEL_ALTITUDE);
        // The height over the floor, as the height channel reads it.
        const float height = altitude + drf_dancer_frame_floor_y_at_key_get_f(figure_, frame, poses_[0], &body_key_);
        fgf_frame_value_set_f(figure_, frame, FGF_CHANNEL_ALTITUDE, altitude - (height - altitude));
    }

private:
    fig_figure_hndl figure_;
    DT_DATA_HEADER_TYPE_STRUCT** altitudes_;
    int32_t payload_;
    DT_DATA_HEADER_TYPE_STRUCT** poses_[DRF_FLOOR_FRAMES] = {};
    int32_t frames_[DRF_FLOOR_FRAMES] = {};
    int32_t indices_[DRF_FLOOR_FRAMES] = {};
    int32_t count_ = 0;
    int32_t body_key_ = -1;
};

} // namespace

int32_t fig_figure_altitude_fix(fig_figure_hndl figure)
{
    const int32_t last = fig_figure_max_frames_get(figure);
    if (last < 0) return 0;
    // Every frame from 0 to the last key is visited; only altitude keys change, so the
    // walk goes from key to key of the altitude array rather than frame by frame.
    // Each key drops by the lift that puts the frame's lowest point on the floor. A figure
    // off the floor has no lift, and every key would be written back as it is.
    DT_DATA_HEADER_TYPE_STRUCT** altitudes = dt_data_field_hndl_get_f(figure, KY_DATA_KIND_HEIGHTS);
    if (!altitudes || !dr_dancer_pin_to_floor_get_f(figure)) return last + 1;
    const int32_t payload = dt_data_element_size_get_f(altitudes) - 16;
    const bool in_place = dt_data_ordered_f(altitudes) && payload >= int32_t(sizeof(float));
    bool stepping = in_place && live_ids_ascend(altitudes);
    altitude_batch batch(figure, altitudes, payload);
    altitude_fix_progress progress;
    // The walk stands on a live altitude key: its value is what the channel reads there.
    // `index` is its element where the walk stepped there, -1 where it is to be found.
    int32_t index = -1;
    for (int32_t frame = sdt_sparse_data_equal_or_greater_real_element_id_get_f(altitudes, 0);
         frame >= 0 && frame <= last;) {
        progress.frame_reached(frame);
        if (index < 0 && in_place && frame < kExactFrames) index = dt_data_element_index_equal_get_f(altitudes, frame);
        if (index < 0 || frame >= kExactFrames) {
            batch.through_channel(frame);
            // A key set through the channel may have moved the elements: from here on
            // every next key is searched for.
            stepping = false;
            index = -1;
            frame = sdt_sparse_data_next_real_element_id_get_f(altitudes, frame);
            continue;
        }
        batch.add(frame, index);
        const int32_t next = stepping ? dt_data_element_next_get_f(altitudes, index) : -1;
        if (next >= 0) {
            index = next;
            frame = element_id(altitudes, next);
        } else {
            index = -1;
            frame = sdt_sparse_data_next_real_element_id_get_f(altitudes, frame);
        }
    }
    batch.flush();
    return last + 1;
}

uint8_t fig_figure_joint_has_texture_f(fig_figure_hndl figure, int16_t joint)
{
    return fig_texture_image(fig_texture(figure, joint)) ? 1 : 0;
}

pix_pixmap_hndl fig_figure_joint_texture_get_f(fig_figure_hndl figure, int16_t joint)
{
    return fig_texture_image(fig_texture(figure, joint));
}

int32_t fig_figure_joint_texture_name_get_f(fig_figure_hndl figure, int16_t joint, char* out)
{
    pix_pixmap_hndl image = fig_texture_image(fig_texture(figure, joint));
    if (!image || !out) return 0;
    return pix_pixmap_file_name_get_f(image, out) ? 1 : 0;
}

int32_t fig_figure_joint_texture_mapping_get_f(fig_figure_hndl figure, int16_t joint)
{
    jot_joint_texture_hndl texture = fig_texture(figure, joint);
    return texture ? int32_t((*texture)->mapping_type) : int32_t(JOT_MAPPING_TYPE_NULL);
}

int32_t fig_figure_joint_texture_center_get_f(fig_figure_hndl figure, int16_t joint, COORD2* out)
{
    jot_joint_texture_hndl texture = fig_texture(figure, joint);
    if (!texture || !out) return 0;
    *out = fig_texture_center(texture);
    return 1;
}

int32_t fig_figure_joint_texture_transforms_get_f(fig_figure_hndl figure, int16_t joint, COORD2* scale,
                                                  COORD2* translation, float* rotation, uint8_t* wrap_s,
                                                  uint8_t* wrap_t)
{
    jot_joint_texture_hndl texture = fig_texture(figure, joint);
    if (!texture) return 0;
    const JOT_JOINT_TEXTURE_TYPE_STRUCT& t = **texture;
    // A stored scale of 0 reads as 1.
    if (scale) *scale = {t.scale.x == 0.0f ? 1.0f : t.scale.x, t.scale.y == 0.0f ? 1.0f : t.scale.y};
    if (translation) *translation = t.translation;
    if (rotation) *rotation = t.rotation;
    const bool tiled = t.mapping_style == JOT_MAPPING_STYLE_TILE;
    if (wrap_s) *wrap_s = tiled ? t.map_style_x : 0;
    if (wrap_t) *wrap_t = tiled ? t.map_style_y : 0;
    return 1;
}

int32_t fig_figure_joint_texture_transform_matrix_get_f(fig_figure_hndl figure, int16_t joint, float (*matrix)[4])
{
    COORD2 scale, translation, center;
    float rotation = 0.0f;
    if (!matrix || !fig_figure_joint_texture_transforms_get_f(figure, joint, &scale, &translation, &rotation, nullptr,
                                                              nullptr) ||
        !fig_figure_joint_texture_center_get_f(figure, joint, &center))
        return 0;
    static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    std::memcpy(matrix, identity, sizeof identity);
    if (translation.x == 0.0f && translation.y == 0.0f && scale.x == 1.0f && scale.y == 1.0f && rotation == 0.0f)
        return 0;
    pix_pixmap_hndl image = fig_texture_image(fig_texture(figure, joint));
    if (image) {
        const float w = float((*image)->width), h = float((*image)->height);
        // Each transform put on the stack acts before those already there: a point is
        // moved to the centre's origin, shifted (Y flipped), turned, scaled, moved back.
        mx_push();
        mx_identity();
        mx_translate(center.x * w, center.y * h, 0.0f);
        mx_scale(scale.x, scale.y, 1.0f);
        mx_rotate(-(rotation / 0.01745329252133956f), 2);
        mx_translate(translation.x * w, -translation.y * h, 0.0f);
        mx_translate(-center.x * w, -center.y * h, 0.0f);
        mx_get(matrix);
        mx_pop();
    }
    return 1;
}

pix_pixmap_hndl fig_figure_joint_texture_transformed_duplicate_get_f(fig_figure_hndl figure, int16_t joint,
                                                                     uint8_t power_of_two)
{
    pix_pixmap_hndl image = fig_texture_image(fig_texture(figure, joint));
    if (!image) return nullptr;
    float matrix[4][4];
    if (fig_figure_joint_texture_transform_matrix_get_f(figure, joint, matrix))
        return pix_pixmap_duplicate_and_transform_f(image, matrix, power_of_two);
    if (power_of_two) return pix_pixmap_duplicate_greater_or_equal_power_of_2_f(image);
    auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image);
    return reinterpret_cast<pix_pixmap_hndl>(dt_data_reference_add_f(record, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK));
}

int32_t fig_figure_joint_texture_coordinates_get_f(fig_figure_hndl figure, int16_t joint, int32_t* count,
                                                   COORD2** coordinates)
{
    int32_t n = 0;
    COORD2* made = nullptr;
    jtc_joint_texture_coordinates_hndl record = fig_coordinates(figure, joint);
    const bool done = record && fig_elements_copy(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record), &n, &made);
    if (count) *count = n;
    if (coordinates) *coordinates = made;
    else mm_pointer_dispose(reinterpret_cast<char*>(made));
    return done ? 1 : 0;
}

int32_t fig_figure_joint_normals_get_f(fig_figure_hndl figure, int16_t joint, int32_t* binding, int32_t* count,
                                       COORD3** normals)
{
    int32_t n = 0;
    COORD3* made = nullptr;
    jon_joint_normals_hndl record = fig_normals(figure, joint);
    const bool done = record && fig_elements_copy(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record), &n, &made);
    if (binding) *binding = record ? int32_t((*record)->binding_type) : int32_t(JON_BINDING_TYPE_OTHER);
    if (count) *count = n;
    if (normals) *normals = made;
    else mm_pointer_dispose(reinterpret_cast<char*>(made));
    return done ? 1 : 0;
}

int32_t fig_figure_joint_normals_binding_get_f(fig_figure_hndl figure, int16_t joint)
{
    jon_joint_normals_hndl record = fig_normals(figure, joint);
    return record ? int32_t((*record)->binding_type) : int32_t(JON_BINDING_TYPE_OTHER);
}

int32_t fig_figure_joint_transparency_get_f(fig_figure_hndl figure, int16_t joint, float* out)
{
    jom_joint_material_hndl material = fig_material(figure, joint);
    // The record keeps the opacity.
    if (out) *out = material ? 1.0f - (*material)->transparency : 0.0f;
    return 1;
}

int32_t fig_figure_joint_shininess_get_f(fig_figure_hndl figure, int16_t joint, float* out)
{
    jom_joint_material_hndl material = fig_material(figure, joint);
    if (out) *out = material ? (*material)->shininess : 0.0f;
    return 1;
}

void fig_figure_joint_offset_get(fig_figure_hndl figure, int16_t joint, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!fig_joint_valid(figure, joint)) return;
    skl_skeleton_hndl skeleton = fig_skeleton(figure);
    COORD3 offset;
    if (skj_joint_offset_get_e(skeleton, joint, &offset)) return;
    const float f = fig_figure_scale_get_f(figure) * sk_skeleton_unitize_scale_factor_get_f(skeleton);
    *out = {offset.x * f, offset.y * f, offset.z * f};
}

void fig_figure_joint_length_offset_get(fig_figure_hndl figure, int16_t joint, COORD3* out)
{
    if (!out) return;
    *out = {0.0f, 0.0f, 0.0f};
    if (!fig_joint_valid(figure, joint)) return;
    skl_skeleton_hndl skeleton = fig_skeleton(figure);
    DT_DATA_HEADER_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton, joint);
    if (!object) return;
    UN_COORD3 bounds[2];
    o3_object_unit_bounds_get(object, bounds);
    const float f = sk_skeleton_unitize_scale_factor_get_f(skeleton) / 16384.0f * fig_figure_scale_get_f(figure) /
                    sk_skeleton_units_per_meter_get_f(skeleton);
    const int code = skj_joint_axis_get_f(skeleton, joint);
    if (code < 0 || code > 5) return;
    auto pick = [&](int16_t a, int16_t b) { return float(code < 3 ? std::max(a, b) : std::min(a, b)) * f; };
    if (code % 3 == 0) out->x = pick(bounds[0].x, bounds[1].x);
    if (code % 3 == 1) out->y = pick(bounds[0].y, bounds[1].y);
    if (code % 3 == 2) out->z = pick(bounds[0].z, bounds[1].z);
}

float fig_figure_joint_length_get(fig_figure_hndl figure, int16_t joint)
{
    if (!fig_joint_valid(figure, joint)) return 0.0f;
    COORD3 v;
    const int16_t child = skj_first_child_get_f(fig_skeleton(figure), joint);
    if (child >= 0) fig_figure_joint_offset_get(figure, child, &v);
    else fig_figure_joint_length_offset_get(figure, joint, &v);
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float fig_figure_joint_point_weight_get_f(fig_figure_hndl figure, int16_t joint, COORD3* point)
{
    return skj_joint_point_weight_get_f(fig_skeleton(figure), joint, point);
}
