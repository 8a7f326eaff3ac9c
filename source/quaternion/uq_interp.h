// Fixed-point interpolation arrays: one entry per joint, prepared once per key segment
// and then evaluated for every played frame. The linear array slerps entirely in fixed
// point through the sine and arccosine tables (built at start-up); the spline array
// holds the float spline state of each track and steps through it. Both are records
// of the record store made without a template and kept in memory only.
//
// The start, end, prev, next and out arrays hold one quaternion per entry, in entry
// order, as many as the record has elements.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qt_interpolate.h"
#include "qt_types.h"
#include "tv_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

constexpr int32_t UQ_INTERP_DATA_ARRAY_KIND = 9;
constexpr int32_t UQ_SPLINE_INTERP_DATA_ARRAY_KIND = int32_t(fourcc("uqsd"));

// One track of the linear array, everything uq_linear_interp needs per frame.
struct UQ_INTERP_DATA_TYPE {
    int16_t cosine;      // of the arc start -> end, made non-negative
    uint8_t linear;      // 1: blend linearly (short arcs); 0: spherically
    uint8_t constant;    // 1: the track does not move; every fraction gives start
    uint16_t angle;      // the arc, pi = 32768
    uq_quaternion start;
    uq_quaternion end;   // negated when that gives the shorter arc
    int16_t sine;        // of angle
};
static_assert(sizeof(UQ_INTERP_DATA_TYPE) == 24);
static_assert(offsetof(UQ_INTERP_DATA_TYPE, start) == 6 &&
              offsetof(UQ_INTERP_DATA_TYPE, end) == 14 &&
              offsetof(UQ_INTERP_DATA_TYPE, sine) == 22);

// Both arrays are records: a header followed by the entries.
typedef DT_DATA_HEADER_TYPE_STRUCT UQ_INTERP_DATA_ARRAY_TYPE;
typedef DT_DATA_HEADER_TYPE_STRUCT UQ_SPLINE_INTERP_DATA_ARRAY_TYPE;

// A linear array of n entries, not yet prepared; null (error posted) when it cannot be
// made. Disposed with dt_data_dispose.
UQ_INTERP_DATA_ARRAY_TYPE** uq_linear_interp_data_create_f(int32_t n);
// Prepares every entry for the arc start[i] -> end[i].
void uq_linear_interp_initialize(UQ_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* start,
                                 uq_quaternion* end);
// One entry prepared for the arc start -> end, as uq_linear_interp_initialize prepares
// each of its entries.
void uq_linear_interp_entry_prepare(UQ_INTERP_DATA_TYPE* entry, const uq_quaternion& start,
                                    const uq_quaternion& end);
// out[i] = entry i at the fraction t (0 gives start, 16384 gives end). Integer
// arithmetic only, two table reads per moving entry.
void uq_linear_interp(UQ_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* out, int16_t t);

// A spline array of n entries with empty state; null (error posted) when it cannot be
// made. Disposed with uq_spline_interp_data_dispose, which frees the entries' blocks.
UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** uq_spline_interp_data_create_f(int32_t n);
// Prepares every entry for the segment start[i] -> end[i] between prev[i] and next[i];
// counts[0..2] are the steps of the previous, this and the next segment, the same for
// every entry. An entry whose block cannot be had is left as it was (error posted).
// memos, when given, holds one tangent memo per entry (qts_interp_init_memo), kept by the
// caller from one segment to the next.
void uq_spline_interp_initialize(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* prev,
                                 uq_quaternion* start, uq_quaternion* end, uq_quaternion* next,
                                 int32_t* counts, qts_tangent_memo* memos = nullptr);
// out[i] = entry i at the step (0 gives start, counts[1] gives end), normalised.
void uq_spline_interp(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, uq_quaternion* out, int16_t step);
// Lanes kept for the array's entries as they are just after uq_spline_interp_initialize
// (qts_track_lanes_make); null (error posted) when they cannot be had.
qts_track_lanes* uq_spline_interp_lanes_make_f(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h);
// The same, in the block of `lanes` where it fits (qts_track_lanes_remake).
qts_track_lanes* uq_spline_interp_lanes_remake_f(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, qts_track_lanes* lanes);
// uq_spline_interp through the lanes made for the array since its last initialisation:
// the same units, bit for bit.
void uq_spline_interp_lanes(UQ_SPLINE_INTERP_DATA_ARRAY_TYPE** h, qts_track_lanes* lanes,
                            uq_quaternion* out, int16_t step);
// Drops the caller's hold; the last hold frees every entry's block, then the record.
void uq_spline_interp_data_dispose(DT_DATA_HEADER_TYPE_STRUCT** h);
