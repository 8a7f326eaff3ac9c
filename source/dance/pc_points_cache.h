// The body points cache: the outline points of the built-in body for the most recent
// distinct poses, so that a pose drawn again costs a comparison instead of a walk
// through the matrix stack. A fixed table with least-recently-used replacement; an
// entry is replaced only after 10 seconds without use.
//
// An entry is keyed on the pose (its 44 joint orientations, every joint the dots read),
// the current matrix of the fixed-point stack and whether the unit body computed it,
// so that every answer equals a fresh computation.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

constexpr int32_t PC_POSE_JOINTS = 44;
constexpr int32_t PC_POSE_BYTES = PC_POSE_JOINTS * 8;
constexpr int32_t PC_POINTS = 102;
constexpr int32_t PC_ENTRIES_MIN = 20;
constexpr int32_t PC_ENTRIES_MAX = 100;
// Ticks an entry must go unused before a new pose may take its place.
constexpr int32_t PC_REPLACE_AFTER_TICKS = 600;

// The counters at the start of the angles record's fixed part.
struct PC_POINT_CACHE_COUNTERS_TYPE {
    int32_t hits;
    int32_t misses;
    int32_t misses_not_stored;
};

extern DT_DATA_HEADER_TYPE_STRUCT** pc_point_cache_body_angles_hndl;
extern DT_DATA_HEADER_TYPE_STRUCT** pc_point_cache_body_points_hndl;
extern bool pc_point_cache_initialized;

// Fills `points` (102) for `pose`; 1 when they came from the cache, 0 when computed.
uint8_t pc_point_cache_body_points_get_f(uq_quaternion* pose, gm_3d_point_type* points, uint8_t unit);
// Set-up; whether an error is pending.
uint8_t pc_point_cache_initialize_e();
// Disposes the table; later lookups compute directly.
void pc_point_cache_free();
// Looks the pose up (which fills the cache); the four shorts are not used.
void pc_point_cache_body_draw_simple(uq_quaternion* pose, uint8_t unit, int16_t, int16_t, int16_t, int16_t);
int16_t pc_point_cache_check_sum_calc_f(const char* bytes, int32_t length);
uint8_t pc_point_cache_compare_f(const int16_t* a, const int16_t* b, int32_t length);
void pc_point_cache_stats_print();

// The counters (zero without a table).
PC_POINT_CACHE_COUNTERS_TYPE pc_point_cache_counters_get();
// Tests: the entry count the next set-up makes (0: from free memory), and a reset to
// the state before set-up.
void pc_point_cache_test_entries_set(int32_t count);
void pc_point_cache_test_reset();
