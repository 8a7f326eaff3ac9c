/*
 * Remembers the body points computed for recent poses so that a repeated pose is copied instead of
 * recalculated. An entry is spread over three parallel stores, the angles record, the points
 * record and g_pc_key_rest, and index i must mean the same entry in all of them. A lookup builds
 * the table on first use, scans it for an equal pose, matrix and body, and on a miss computes the
 * points and may overwrite the least recently used entry. The hit and miss counters live inside
 * the angles record, so they vanish with it.
 */
#include "pc_points_cache.h"

#include <climits>
#include <cstring>

#include "bd_body_dots.h"
#include "em_error_mgr.h"
#include "um_matrix.h"
#include "ut_utilities.h"

static_assert(PC_POSE_JOINTS >= BD_POSE_JOINTS_READ, "the key must cover every joint the dots read");

DT_DATA_HEADER_TYPE_STRUCT** pc_point_cache_body_angles_hndl = nullptr;
DT_DATA_HEADER_TYPE_STRUCT** pc_point_cache_body_points_hndl = nullptr;
// Means that creation was tried, not that it worked; the handles tell whether there is a table.
bool pc_point_cache_initialized = false;

namespace {

constexpr int32_t kPcEntryBytes = 1582;
constexpr int32_t kPcMemoryPerEntry = 10 * kPcEntryBytes;

#pragma pack(push, 2)
// An element of the angles record.
struct pc_angles_element_type {
    // Two-byte packing leaves no gap before last_use: 2 + 4 + 352 pose bytes make the 358 asserted
    // below.
    int16_t check_sum;
    int32_t last_use;
    char pose[PC_POSE_BYTES];
};
static_assert(sizeof(pc_angles_element_type) == 358);
#pragma pack(pop)

// The rest of an entry's key: the matrix the points were computed under and the body
// that computed them. Memory only, beside the angles record's elements.
struct pc_key_rest_type {
    // Matrix and unit are compared separately, so padding after `unit` cannot cause a false
    // mismatch.
    int16_t matrix[4][4];
    uint8_t unit;
};

pc_key_rest_type g_pc_key_rest[PC_ENTRIES_MAX];
int32_t g_pc_test_entries = 0;

void pc_points_compute(uq_quaternion* pose, gm_3d_point_type* points, uint8_t unit)
{
    if (unit) bd_unit_body_dot_points_get(pose, points);
    else bd_body_dot_points_get(pose, points);
}

int32_t pc_entries_count()
{
    if (g_pc_test_entries > 0) return g_pc_test_entries;
    // Free memory figures are clamped to 32 bits; a machine with that much to spare
    // gets the largest table.
    const int64_t free_memory = INT32_MAX;
    // Works out to 2147483647 / 15820 = 135744 entries before the limits below are applied.
    int64_t n = free_memory / kPcMemoryPerEntry;
    if (n > PC_ENTRIES_MAX) n = PC_ENTRIES_MAX;
    if (n < PC_ENTRIES_MIN) n = PC_ENTRIES_MIN;
    return int32_t(n);
}

PC_POINT_CACHE_COUNTERS_TYPE* pc_counters()
{
    // The counters sit directly after the common data header. The handle must not be null, and it
    // is dereferenced afresh on each call.
    return reinterpret_cast<PC_POINT_CACHE_COUNTERS_TYPE*>(reinterpret_cast<char*>(*pc_point_cache_body_angles_hndl) +
                                                           DT_DATA_HEADER_SIZE);
}

} // namespace

int16_t pc_point_cache_check_sum_calc_f(const char* bytes, int32_t length)
{
    // Unsigned so that overflow wraps: words 40000 and 30000 add up to 70000, kept as 4464. An odd
    // last byte is ignored. Different poses can share a sum, so it can only rule a match out.
    uint16_t sum = 0;
    for (int32_t i = 0; i + 1 < length; i += 2) {
        int16_t value;
        std::memcpy(&value, bytes + i, 2);
        sum = uint16_t(sum + uint16_t(value));
    }
    return int16_t(sum);
}

uint8_t pc_point_cache_compare_f(const int16_t* a, const int16_t* b, int32_t length)
{
    return std::memcmp(a, b, size_t(length / 2) * 2) == 0;
}

uint8_t pc_point_cache_initialize_e()
{
    const int32_t n = pc_entries_count();
    pc_point_cache_body_angles_hndl = dt_data_create_f(24, 0, n);
    if (pc_point_cache_body_angles_hndl) {
        pc_point_cache_body_points_hndl = dt_data_create_f(25, 0, n);
        if (!pc_point_cache_body_points_hndl) {
            // Both records or neither: without its points an angles entry is useless, and the
            // lookup needs the two together.
            dt_data_dispose(pc_point_cache_body_angles_hndl);
            pc_point_cache_body_angles_hndl = nullptr;
        }
    }
    if (pc_point_cache_body_angles_hndl) {
        *pc_counters() = PC_POINT_CACHE_COUNTERS_TYPE{0, 0, 0};
        uq_quaternion identity[PC_POSE_JOINTS + 7];
        for (auto& q : identity) q = uq_quaternion{16384, {0, 0, 0}};
        gm_3d_point_type points[PC_POINTS];
        // The points are computed under the identity matrix, and that same matrix is read into the
        // key before the pop restores the caller's. With unit left at 0, each prefilled entry is
        // therefore a genuine result that a lookup may return.
        um_push();
        um_identity();
        bd_body_dot_points_get(identity, points);
        pc_key_rest_type rest{};
        um_get(rest.matrix);
        um_pop();
        pc_angles_element_type element{};
        std::memcpy(element.pose, identity, PC_POSE_BYTES);
        element.check_sum = pc_point_cache_check_sum_calc_f(element.pose, PC_POSE_BYTES);
        // Zero makes the prefilled entries the oldest, so they are the first to be replaced.
        element.last_use = 0;
        for (int32_t i = 0; i < n; ++i) {
            std::memcpy(dt_data_element_index_ptr_get_f(pc_point_cache_body_angles_hndl, i), &element,
                        sizeof element);
            std::memcpy(dt_data_element_index_ptr_get_f(pc_point_cache_body_points_hndl, i), points, sizeof points);
            g_pc_key_rest[i] = rest;
        }
    }
    // Set even when creation failed, so later lookups compute directly instead of retrying the
    // allocation each time.
    pc_point_cache_initialized = true;
    return em_error_occurred_f();
}

// Leaves pc_point_cache_initialized alone, so lookups after this compute directly and do not
// rebuild the table.
void pc_point_cache_free()
{
    if (pc_point_cache_body_angles_hndl) dt_data_dispose(pc_point_cache_body_angles_hndl);
    if (pc_point_cache_body_points_hndl) dt_data_dispose(pc_point_cache_body_points_hndl);
    pc_point_cache_body_angles_hndl = nullptr;
    pc_point_cache_body_points_hndl = nullptr;
}

uint8_t pc_point_cache_body_points_get_f(uq_quaternion* pose, gm_3d_point_type* points, uint8_t unit)
{
    if (!pc_point_cache_initialized) pc_point_cache_initialize_e();
    if (!pc_point_cache_body_angles_hndl || !pc_point_cache_body_points_hndl) {
        pc_points_compute(pose, points, unit);
        return 0;
    }
    pc_key_rest_type key{};
    // The points depend on the current matrix, so the same pose under another matrix has to miss.
    um_get(key.matrix);
    key.unit = unit ? 1 : 0;

    // Held until the end because pointers into both records are used throughout the scan and the
    // store.
    dt_data_lock(pc_point_cache_body_angles_hndl);
    dt_data_lock(pc_point_cache_body_points_hndl);
    const int32_t now = ut_ticks_get_f();
    const char* pose_bytes = reinterpret_cast<const char*>(pose);
    const int16_t sum = pc_point_cache_check_sum_calc_f(pose_bytes, PC_POSE_BYTES);
    // Starting one tick ahead lets even an entry used in this very tick qualify as oldest; 64 bits
    // keep the addition from overflowing. On equal times the lower index wins.
    int64_t oldest_time = int64_t(now) + 1;
    int32_t oldest = 0;
    const int32_t n = dt_data_element_count_get_f(pc_point_cache_body_angles_hndl);
    uint8_t hit = 0;
    for (int32_t i = 0; i < n; ++i) {
        auto* element =
            reinterpret_cast<pc_angles_element_type*>(dt_data_element_index_ptr_get_f(pc_point_cache_body_angles_hndl, i));
        // The sum is compared first, which spares most entries the full pose comparison.
        if (element->check_sum == sum && std::memcmp(element->pose, pose_bytes, PC_POSE_BYTES) == 0 &&
            std::memcmp(&g_pc_key_rest[i].matrix, &key.matrix, sizeof key.matrix) == 0 &&
            g_pc_key_rest[i].unit == key.unit) {
            std::memcpy(points, dt_data_element_index_ptr_get_f(pc_point_cache_body_points_hndl, i),
                        sizeof(gm_3d_point_type) * PC_POINTS);
            element->last_use = now;
            ++pc_counters()->hits;
            hit = 1;
            break;
        }
        if (element->last_use < oldest_time) {
            oldest_time = element->last_use;
            oldest = i;
        }
    }
    if (!hit) {
        ++pc_counters()->misses;
        pc_points_compute(pose, points, unit);
        // Entries used recently are kept, so a run of new poses cannot flush those still in use.
        // With now = 1000 and an oldest use at 400, the age is 600, and the new points are stored
        // only if that reaches the limit.
        if (int64_t(now) - oldest_time >= PC_REPLACE_AFTER_TICKS) {
            auto* element = reinterpret_cast<pc_angles_element_type*>(
                dt_data_element_index_ptr_get_f(pc_point_cache_body_angles_hndl, oldest));
            std::memcpy(element->pose, pose_bytes, PC_POSE_BYTES);
            element->check_sum = sum;
            element->last_use = now;
            std::memcpy(dt_data_element_index_ptr_get_f(pc_point_cache_body_points_hndl, oldest), points,
                        sizeof(gm_3d_point_type) * PC_POINTS);
            // Completes the entry: pose, points and this part of the key must change together, or
            // a later hit would return points of another matrix or body.
            g_pc_key_rest[oldest] = key;
        } else {
            // Counted in addition to `misses`, so misses minus misses_not_stored is the number of
            // entries written.
            ++pc_counters()->misses_not_stored;
        }
    }
    dt_data_unlock(pc_point_cache_body_points_hndl);
    dt_data_unlock(pc_point_cache_body_angles_hndl);
    return hit;
}

void pc_point_cache_body_draw_simple(uq_quaternion* pose, uint8_t unit, int16_t, int16_t, int16_t, int16_t)
{
    gm_3d_point_type points[PC_POINTS];
    pc_point_cache_body_points_get_f(pose, points, unit);
}

void pc_point_cache_stats_print() {}

PC_POINT_CACHE_COUNTERS_TYPE pc_point_cache_counters_get()
{
    // Without a table there is nowhere to read counters from, so zeros are returned.
    if (!pc_point_cache_body_angles_hndl) return PC_POINT_CACHE_COUNTERS_TYPE{0, 0, 0};
    return *pc_counters();
}

void pc_point_cache_test_entries_set(int32_t count)
{
    // Read only when the table is created, so it has no effect on an existing one. Zero or less
    // restores the computed size.
    g_pc_test_entries = count;
}

void pc_point_cache_test_reset()
{
    pc_point_cache_free();
    // Clearing the flag makes the next lookup build a new table. The test count is dropped as
    // well, so it must be set after this call and before that lookup.
    pc_point_cache_initialized = false;
    g_pc_test_entries = 0;
}
