// Key transforms of one dancer, and the rotation of a dance selection.
#include "kye_key_transform.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "dc_documents.h"
#include "dn_dance.h"
#include "ds_dance_selection.h"
#include "dt_data_ordered.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "jtm_joint_maps.h"
#include "ky_key_frame.h"
#include "ky_key_interp.h"
#include "ky_key_range.h"
#include "mx_matrix.h"
#include "sjm_skeleton_joint_maps.h"
#include "sjv_joints_values.h"
#include "skd_skeleton_draw.h"

namespace {

// The figure drawing measures the floor point; it lives in this library, so it is the
// default. Tests put their own measure in its place.
float kys_floor_y_meters_from_drawing(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const UQ_QUATERNION* pose,
                                      float height)
{
    // The hook's signature takes the pose as const while the drawing call wants a mutable pointer,
    // hence the cast.
    return skd_skeleton_floor_y_meters_get_f(skeleton, const_cast<UQ_QUATERNION*>(pose), height);
}

} // namespace

// Mutable global that kys_pose_floor_y reads on each measurement, so a replaced entry takes effect
// at once. A null entry is allowed and makes the measure come out as 1.
kys_hooks_type kys_hooks = {kys_floor_y_meters_from_drawing};

namespace {

// A key element is this header followed by its payload; kye_range_keys_do hands out pointers just
// past it.
constexpr int32_t kHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
// 65536 / 360, as turn angles are stored.
constexpr double kDegreesToAngle = 182.04443;

// Collects the handles before the caller's loop changes any key. A null dancer, or one that is not
// a directory, gives an empty list, so the callers' loops simply do nothing.
std::vector<DT_DATA_HEADER_TYPE_STRUCT**> kye_key_arrays(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> arrays;
    if (!dancer || !dt_data_is_directory_f(dancer)) return arrays;
    const int32_t n = dt_data_element_count_get_f(dancer);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (child && ky_key_array_check_f(child) && ac_data_active_get_f(active, (*child)->kind))
            arrays.push_back(child);
    }
    return arrays;
}

// Copies the header out, so a change to the result has no effect until kye_header_put writes it
// back. The index must be a valid one, since the element pointer is used unchecked.
DT_ELEMENT_HEADER_TYPE_STRUCT kye_header(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, dt_data_element_index_ptr_get_f(array, index), sizeof header);
    return header;
}

// Only overwrites the header bytes; nothing is sorted again. The walks here rely on ids rising
// with the index, so a caller that changes an id has to keep that order itself.
void kye_header_put(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index, const DT_ELEMENT_HEADER_TYPE_STRUCT& header)
{
    std::memcpy(dt_data_element_index_ptr_get_f(array, index), &header, sizeof header);
}

// Rounded toward zero into the 32-bit frame range.
int32_t kye_frame(double value)
{
    // The tests are negated so that NaN, which fails every comparison, ends here as INT32_MIN
    // instead of reaching the cast, which is undefined for NaN and for values out of range. In
    // range, 7.9 gives 7 and -7.9 gives -7.
    if (!(value > -2147483648.0)) return INT32_MIN;
    if (!(value < 2147483647.0)) return INT32_MAX;
    return int32_t(value);
}

// The id of the last live key before the frame in the array, 0 when there is none.
int32_t kye_previous(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame)
{
    const int32_t id = sdt_sparse_data_previous_real_element_id_get_f(array, frame);
    return id < 0 ? 0 : id;
}

// The location at a frame (interpolated); false without location keys.
bool kye_location(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float* x, float* z)
{
    // Both outputs are written in every case: without location keys they are 0, 0. The callers
    // below ignore the result and depend on that.
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, KY_DATA_KIND_LOCATIONS) : nullptr;
    float value[2] = {0.0f, 0.0f};
    if (keys) ky_key_frame_interp_get_f(keys, frame, reinterpret_cast<char*>(value), int32_t(sizeof value),
                                        ky_key_frame_interp_function_location_f, nullptr);
    *x = value[0];
    *z = value[1];
    return keys != nullptr;
}

// Calls the function on the payload of every live key of the kind in the range.
template <typename Function>
void kye_range_keys_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, const DT_SELECTION_TYPE_STRUCT* range,
                       int32_t payload, Function function)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    // The payload size is checked against the array's real element size, so the function may read
    // and write that many bytes. An array with shorter elements is left alone without an error.
    if (!keys || !range || !ky_key_array_check_f(keys) || (*keys)->element_size - kHeaderSize < payload) return;
    // Starts at the first key at or after the range start; since ids rise, the first one at or
    // past the end finishes the walk. The function changes payloads in place and nothing here
    // records an undo, so the caller must have arranged it.
    for (int32_t i = dt_data_element_index_equal_or_greater_get_f(keys, range->selection_start); i >= 0;
         i = dt_data_element_next_get_f(keys, i)) {
        if (kye_header(keys, i).id >= range->selection_end) break;
        function(dt_data_element_index_ptr_get_f(keys, i) + kHeaderSize);
    }
}

} // namespace

// ---- time ----

double kye_key_frame_compress_expand_factor_get_f(int32_t old_start, int32_t old_end,
                                                  int32_t new_start, int32_t new_end)
{
    // Subtracted as doubles because the difference of two 32-bit frames can overflow an int32_t.
    const double old_length = double(old_end) - double(old_start);
    const double new_length = double(new_end) - double(new_start);
    // An empty old range cannot be divided by: it gives 1 when the new range is empty too,
    // otherwise DBL_MAX. In the plain case 10 to 20 becoming 10 to 15 gives 0.5.
    if (old_length == 0.0) return new_length == 0.0 ? 1.0 : DBL_MAX;
    return new_length / old_length;
}

bool kye_key_frame_selection_expand_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                      const DT_SELECTION_TYPE_STRUCT* range,
                                      DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, double factor)
{
    if (!range) return em_error_occurred_f();
    const double s = range->selection_start;
    const double e = range->selection_end;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kye_key_arrays(dancer, active)) {
        // The snapshot has to come before the first id is rewritten, because the stamp is not used
        // here. When it is not added the array keeps its old timing and the loop goes on with the
        // next one.
        if (!dtu_data_undo_add_f(dancer, array)) continue;
        // The last key before the range is the lower bound for the first key placed, so that a
        // moved key cannot land on or before it.
        int32_t prev = kye_previous(array, range->selection_start);
        for (int32_t i = dt_data_element_index_equal_or_greater_get_f(array, range->selection_start); i >= 0;
             i = dt_data_element_next_get_f(array, i)) {
            DT_ELEMENT_HEADER_TYPE_STRUCT key = kye_header(array, i);
            int32_t n;
            if (key.id < range->selection_end) {
                // A key on the range start is the fixed point. The formula below would move it:
                // with start 10 and factor 2 it would go to 11.
                if (key.id == range->selection_start) {
                    n = key.id;
                } else {
                    // Scaling counts from the frame before the start, so the last frame of the
                    // range lands on the last frame of the new one. With range 10 to 20 and factor
                    // 2, key 12 goes to 9 + 3 * 2 = 15 and key 19 to 9 + 10 * 2 = 29, just before
                    // the new end at 30.
                    n = kye_frame((s - 1) + (key.id - s + 1) * factor);
                    // Truncation can put two keys on one frame; the later one is pushed on by a
                    // frame, so no key is lost and the order holds.
                    if (n <= prev) n = prev + 1;
                }
                prev = n;
            } else {
                // Keys from the range end on shift together and keep their spacing: with range 10
                // to 20 and factor 2, key 25 goes to 10 + 20 + 5 = 35.
                n = kye_frame(s + (e - s) * factor + (key.id - e));
            }
            key.id = n;
            kye_header_put(array, i, key);
        }
    }
    return em_error_occurred_f();
}

bool kye_key_frame_selection_compress_destructive_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                    int32_t stamp,
                                                    const DT_SELECTION_TYPE_STRUCT* range,
                                                    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                                    double factor)
{
    // Unlike kye_key_frame_selection_compress_f, this handles each array by itself and drops keys
    // that collide instead of failing. Keys of different kinds that shared a frame may therefore
    // survive in one array and not in another.
    if (!range) return em_error_occurred_f();
    const double s = range->selection_start;
    const double e = range->selection_end;
    const double new_end = s + (e - s) * factor;
    // A stamp of 0 marks nothing deleted: a document no command has changed yet still
    // drops the keys that no longer fit.
    const int32_t mark = stamp > 0 ? stamp : 1;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kye_key_arrays(dancer, active)) {
        if (!dtu_data_undo_add_f(dancer, array)) continue;
        int32_t prev = kye_previous(array, range->selection_start);
        for (int32_t i = dt_data_element_index_equal_or_greater_get_f(array, range->selection_start); i >= 0;
             i = dt_data_element_next_get_f(array, i)) {
            DT_ELEMENT_HEADER_TYPE_STRUCT key = kye_header(array, i);
            // The key on the range start neither moves nor drops out; it becomes the frame the
            // next key has to get past.
            if (key.id == range->selection_start) {
                prev = key.id;
                continue;
            }
            if (key.id < range->selection_end) {
                // The small addition keeps a product that comes out a hair under a whole number
                // from being truncated to the frame before.
                const double exact = (s - 1) + (key.id - s + 1) * factor + 0.0001;
                const int32_t n = kye_frame(exact);
                // With range 10 to 20, factor 0.5 and keys at 10, 11, 13 and 19, key 11 comes to
                // 10, which is taken, and is marked; key 13 goes to 11 and key 19 to 14, and both
                // stay.
                if (n <= prev || exact >= new_end) key.deleted_stamp = mark;
                prev = n;
                key.id = n;
            } else {
                // The same fraction of new_end is carried into each later key. With range 10 to 15
                // and factor 0.5 the new end is 12.5, so key 15 goes to 12 and key 17 to 14, still
                // two frames apart.
                key.id = kye_frame(new_end + (key.id - e));
            }
            kye_header_put(array, i, key);
        }
        // The dropped keys go for good; the snapshot alone restores them.
        dt_data_deletion_commit_e(array, mark + 1);
    }
    return em_error_occurred_f();
}

bool kye_key_frame_selection_compress_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                        const DT_SELECTION_TYPE_STRUCT* range,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, double factor,
                                        bool check_only)
{
    // The result says whether the keys fit, not whether an error occurred, so true is the good
    // answer here. The walk visits each frame that has a key in some active array and moves that
    // frame in all of them together, so kinds that shared a frame still share it.
    if (!dancer || !range) return false;
    const int32_t start = range->selection_start;
    const int32_t end = range->selection_end;
    const double s = start;
    const double e = end;
    const double new_end = s + (e - s) * factor;
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> arrays = kye_key_arrays(dancer, active);
    if (!check_only)
        for (DT_DATA_HEADER_TYPE_STRUCT** array : arrays) dtu_data_undo_add_f(dancer, array);
    // Moves the live key at frame c of every active array to frame n. Keys only move
    // earlier and never past the last placed key, so the walk's next frame is unaffected.
    auto move = [&](int32_t c, int32_t n) {
        // With check_only the walk does the same arithmetic and reaches the same verdict, but no
        // key is written.
        if (check_only || c == n) return;
        for (DT_DATA_HEADER_TYPE_STRUCT** array : arrays) {
            const int32_t i = dt_data_element_index_equal_get_f(array, c);
            // The frame comes from the active arrays taken together, so a single array may well
            // have no key there.
            if (i < 0) continue;
            DT_ELEMENT_HEADER_TYPE_STRUCT key = kye_header(array, i);
            key.id = n;
            kye_header_put(array, i, key);
        }
    };
    bool at_start = false;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : arrays)
        if (dt_data_element_index_equal_get_f(array, start) >= 0) at_start = true;
    // A key at the start stays put and the next one must go at least one frame later. Without one,
    // the start frame itself is free, so the bound is one frame lower.
    int32_t last = at_start ? start : start - 1;
    int32_t c = ky_key_frame_next_key_id_get_f(dancer, start, active);
    bool failed = false;
    bool checked = false;
    while (true) {
        // The first frame outside the range, or the end of the keys, is where the verdict falls,
        // once. By then the keys inside the range have been placed, so without check_only a false
        // result leaves them at their new frames, with the snapshots taken before the first move.
        if (c < 0 || c >= end) {
            if (!checked) {
                checked = true;
                // The range fits when its last placed key lies before the new end. With range 10
                // to 20 and factor 0.3 the new end is 13: keys 10, 11 and 19 go to 10, 11 and 12
                // and fit, while keys 10, 11, 12 and 19 need frame 13 and fail.
                failed = double(last) >= new_end || (c < 0 && last == start && factor == 0.0);
                if (check_only || failed) return !failed;
            }
            if (c < 0) break;
        }
        int32_t n;
        // The last frame of the range is tied to the last frame of the new one rather than scaled.
        // With range 10 to 20 and factor 0.25, key 19 goes to 12.5 - 1, truncated to 11, where
        // plain scaling would give 12.
        if (c < end) n = kye_frame(c == end - 1 ? new_end - 1 : s + (c - s) * factor);
        else n = kye_frame(new_end + (c - e));
        // A frame already taken pushes the key one past the last placed one. These pushes keep
        // every key, and they are also what can carry the last key up to the new end and make the
        // compression fail.
        if (n <= last) n = last + 1;
        last = n;
        const int32_t next = ky_key_frame_next_key_id_get_f(dancer, c, active);
        move(c, n);
        c = next;
    }
    return !failed;
}

bool kye_key_frame_element_ids_adjust_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                        const DT_SELECTION_TYPE_STRUCT* range, int32_t frames,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    if (!range) return em_error_occurred_f();
    // Unlike the expanding and compressing functions, this one adds no undo snapshot before the
    // ids change.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : kye_key_arrays(dancer, active))
        sdt_sparse_data_element_ids_adjust_f(array, 0, range, frames);
    return em_error_occurred_f();
}

void kye_key_frame_kind_destructive_compressable_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    if (!dancer || em_error_occurred_f()) return;
    // The fixed id identifies the marker among the dancer's children, so a repeated call adds no
    // second one.
    if (dt_data_element_hndl_find_f(dancer, DT_DATA_KIND_DATA_ACTIVE, KYE_DESTRUCTIVE_MARKER_ID)) return;
    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** marker = ac_data_active_create_f();
    if (!marker) return;
    // True means the insertion failed; the marker then still belongs to this function and has to
    // be disposed of here. After a successful insertion the dancer holds it.
    if (dt_data_element_hndl_insert_e(dancer, marker, -1)) {
        dt_data_dispose(marker);
        return;
    }
    dt_data_id_set(marker, KYE_DESTRUCTIVE_MARKER_ID);
    ac_data_active_set_e(marker, kind, 0);
}

// ---- path measures ----

float kye_key_frame_line_angle_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t a, int32_t b)
{
    float xa, za, xb, zb;
    kye_location(dancer, a, &xa, &za);
    kye_location(dancer, b, &xb, &zb);
    const double dx = double(xb) - xa;
    const double dz = double(zb) - za;
    // Two frames at the same place have no direction. This is also the answer for a dancer without
    // location keys, whose positions both read as 0, 0.
    if (dx == 0.0 && dz == 0.0) return KYE_NO_HEADING;
    // Movement toward negative z is 0 degrees, toward negative x 90, toward positive z 180 and
    // toward positive x 270. The sign flip yields values down to -180, which the next step brings
    // up into the positive turn.
    double degrees = -std::atan2(dx, -dz) / (M_PI / 180.0);
    if (degrees < 0.0) degrees += 360.0;
    return float(degrees);
}

float kye_key_frame_distance_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t a, int32_t b)
{
    // Measures the straight line between the two positions, not the path danced between them: a
    // step of 3 in x and 4 in z gives 5. Without location keys the result is 0.
    float xa, za, xb, zb;
    kye_location(dancer, a, &xa, &za);
    kye_location(dancer, b, &xb, &zb);
    const float dx = xb - xa;
    const float dz = zb - za;
    return std::sqrt(dx * dx + dz * dz);
}

// ---- space ----

bool kys_key_frame_selection_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, float sx, float sy,
                                     float sz, float ox, float oy, float oz)
{
    // Locations are skipped only when both horizontal factors are 1. For heights the test is
    // against zero instead: a factor within 0.0001 of it leaves them untouched, while a factor of
    // 1 still goes through and subtracts oy.
    if (sx != 1.0f || sz != 1.0f) kys_key_frame_selection_locations_scale_e(dancer, stamp, range, sx, sz, ox, oz);
    if (std::fabs(sy) > 0.0001f) kys_key_frame_selection_altitude_scale_e(dancer, stamp, range, sy, oy);
    return false;
}

bool kys_key_frame_selection_locations_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                               const DT_SELECTION_TYPE_STRUCT* range, float sx,
                                               float sz, float ox, float oz)
{
    kye_range_keys_do(dancer, KY_DATA_KIND_LOCATIONS, range, 8, [&](char* payload) {
        float xz[2];
        std::memcpy(xz, payload, sizeof xz);
        // The result is measured from the origin, which is not added back: x = 5 with ox = 1 and
        // sx = 2 becomes 8. An axis whose factor is 1 keeps its value, with no origin subtracted.
        if (sx != 1.0f) xz[0] = (xz[0] - ox) * sx;
        if (sz != 1.0f) xz[1] = (xz[1] - oz) * sz;
        std::memcpy(payload, xz, sizeof xz);
    });
    return false;
}

bool kys_key_frame_selection_altitude_scale_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                              const DT_SELECTION_TYPE_STRUCT* range, float sy,
                                              float oy)
{
    kye_range_keys_do(dancer, KY_DATA_KIND_HEIGHTS, range, 4, [&](char* payload) {
        float y;
        std::memcpy(&y, payload, sizeof y);
        // As with the locations, the height comes out relative to oy: 3 with oy = 1 and sy = 2
        // becomes 4.
        y = (y - oy) * sy;
        std::memcpy(payload, &y, sizeof y);
    });
    return false;
}

namespace {

float kys_pose_floor_y(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, float height)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    // 1 is the neutral answer when nothing can be measured.
    if (!kys_hooks.floor_y_meters_get || !skeleton) return 1.0f;
    // The orientation pointer reaches into the pose's own data, so it is fetched and used between
    // the lock and the unlock.
    sjv_joints_values_lock(pose);
    const float y = kys_hooks.floor_y_meters_get(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), height);
    sjv_joints_values_unlock(pose);
    return y;
}

} // namespace

float kys_key_frame_floor_y_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float height)
{
    // The pose is made for this call and must be disposed of here; only the measured number leaves
    // the function.
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = ky_key_frame_joints_values_get_f(dancer, frame);
    if (!pose) return 1.0f;
    const float y = kys_pose_floor_y(pose, height);
    sjv_joints_values_dispose(pose);
    return y;
}

float kys_key_frame_scale_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                DT_DATA_HEADER_TYPE_STRUCT** reference,
                                const DT_SELECTION_TYPE_STRUCT* range,
                                const DT_SELECTION_TYPE_STRUCT*, float height,
                                float reference_height)
{
    if (!dancer || !range) return 1.0f;
    DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    // Both figures are measured in one pose, that of the first body-angle key at or after the
    // range start, so that a difference in posture does not pass for one in size.
    const int32_t k = angles ? sdt_sparse_data_equal_or_greater_real_element_id_get_f(angles, range->selection_start) : -1;
    const float a = kys_key_frame_floor_y_get_f(dancer, k, height);
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = ky_key_frame_joints_values_get_f(dancer, k);
    if (!pose) return 1.0f;
    float b = 1.0f;
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = ky_key_frame_skeleton_get_f(dancer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** other = reference ? ky_key_frame_skeleton_get_f(reference) : nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = own && other ? sjm_skeleton_joint_map_best_duplicate_get_f(own, other) : nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** mapped = map ? sjv_joints_values_create_f(other) : nullptr;
    if (mapped) {
        // The default pose goes in first, so that joints the map does not reach have defined
        // angles when the floor is measured.
        sjv_joints_values_default_set(mapped, nullptr);
        jtm_joints_values_map(map, pose, mapped, nullptr);
        b = kys_pose_floor_y(mapped, reference_height);
    }
    sjv_joints_values_dispose(mapped);
    dt_data_dispose(map);
    sjv_joints_values_dispose(pose);
    // A figure whose floor point lies at its root has no floor height to compare: its
    // scale stays 1 rather than an infinite or undefined factor.
    if (!(std::fabs(a) >= 1e-6f)) return 1.0f;
    // Two floor heights of the same sign give a usable ratio: -0.5 for the reference against -1.0
    // for this figure means a scale of 0.5.
    const float factor = b / a;
    if (factor > 0.0f && std::isfinite(factor)) return factor;
    // The floor heights lie on opposite sides of the two origins (a figure read from a
    // motion file often has its origin on the floor, the reference figure at its hips),
    // so their ratio says nothing of size: the figures' own heights do.
    const float heights = reference_height / height;
    // With a reference height of 1.8 and a height of 1.5 the scale is 1.2. A zero height gives no
    // finite positive ratio and falls back to 1.
    return heights > 0.0f && std::isfinite(heights) ? heights : 1.0f;
}

bool kyt_key_frame_selection_translate_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t,
                                         const DT_SELECTION_TYPE_STRUCT* range, float dx, float dy,
                                         float dz)
{
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f) return em_error_occurred_f();
    // Position is split over two key kinds: x and z lie in the location keys, y in the height
    // keys. Both are changed in place without a snapshot, so the caller provides for undo
    // beforehand.
    kye_range_keys_do(dancer, KY_DATA_KIND_LOCATIONS, range, 8, [&](char* payload) {
        float xz[2];
        std::memcpy(xz, payload, sizeof xz);
        xz[0] += dx;
        xz[1] += dz;
        std::memcpy(payload, xz, sizeof xz);
    });
    kye_range_keys_do(dancer, KY_DATA_KIND_HEIGHTS, range, 4, [&](char* payload) {
        float y;
        std::memcpy(&y, payload, sizeof y);
        y += dy;
        std::memcpy(payload, &y, sizeof y);
    });
    return em_error_occurred_f();
}

bool kyr_key_frame_selection_rotate_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                      const DT_SELECTION_TYPE_STRUCT* range, float degrees,
                                      float cx, float, float cz)
{
    if (!dancer || !range || degrees == 0.0f) return em_error_occurred_f();
    const int32_t s = range->selection_start;
    const int32_t e = range->selection_end;
    DT_DATA_HEADER_TYPE_STRUCT** turns = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS);
    if (turns) {
        // Asks for turn keys on the first and last frame before any angle changes. Otherwise
        // frames between a border and the nearest key inside would still take part of their turn
        // from a key outside the range. An error leaves here before the matrix is pushed.
        if (ky_key_frame_key_frame_element_e(dancer, turns, turns, s, stamp)) return true;
        if (s < e && ky_key_frame_key_frame_element_e(dancer, turns, turns, e - 1, stamp)) return true;
    }
    // Degrees become whole steps of the stored angle: 10 degrees give 1820.4443, truncated to
    // 1820, and -10 give -1820.
    const int32_t turn = kye_frame(double(degrees) * kDegreesToAngle);
    kye_range_keys_do(dancer, DT_DATA_KIND_KEY_TURNS, range, 2, [&](char* payload) {
        uint16_t angle;
        std::memcpy(&angle, payload, sizeof angle);
        // Unsigned arithmetic makes the turn wrap at a full circle in both directions: 65000 +
        // 1820 comes to 1284, and 1000 - 1820 to 64716.
        angle = uint16_t(uint32_t(angle) + uint32_t(turn));
        std::memcpy(payload, &angle, sizeof angle);
    });
    mx_push();
    // The push keeps the caller's matrix for the pop below, and the identity makes sure that only
    // this rotation acts on the points.
    mx_identity();
    mx_rotate(degrees, 1);
    kye_range_keys_do(dancer, KY_DATA_KIND_LOCATIONS, range, 8, [&](char* payload) {
        float xz[2];
        std::memcpy(xz, payload, sizeof xz);
        // The point is taken relative to the centre, rotated and moved back, so a key lying on the
        // centre stays where it is.
        coord3 in{xz[0] - cx, 0.0f, xz[1] - cz};
        coord3 out{};
        mx_xform(&out, 1, &in);
        xz[0] = cx + out.x;
        xz[1] = cz + out.z;
        std::memcpy(payload, xz, sizeof xz);
    });
    mx_pop();
    return em_error_occurred_f();
}

bool der_dance_edit_rotate_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                             float degrees, int32_t frame)
{
    if (!dn_dance_data_hndl_get_f(document)) return em_error_occurred_f();
    // One stamp serves all the dancers, so a single undo takes the whole rotation back.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    const int32_t count = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        int32_t start = 0;
        int32_t end = 0;
        if (!dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &start, &end)) continue;
        DT_SELECTION_TYPE_STRUCT range = {start, end, 0, 0};
        float cx, cz;
        // Each dancer turns about its own position at the given frame, not about a common centre.
        // It is read before the keys change, since turning them could move that very point.
        kye_location(dancer, frame, &cx, &cz);
        // The keys are turned in place: copies stamped with this command take the
        // change, so that undoing the command brings the old keys back.
        if (kye_key_frame_selection_undoable_make_e(dancer, stamp, &range, nullptr)) break;
        // An error leaves the loop instead of the function, so the stamp is still registered below
        // and the dancers already turned can be undone.
        if (kyr_key_frame_selection_rotate_e(dancer, stamp, &range, degrees, cx, 0.0f, cz)) break;
    }
    dc_document_undo_set(document, stamp);
    dc_document_changed_set(document);
    return em_error_occurred_f();
}
