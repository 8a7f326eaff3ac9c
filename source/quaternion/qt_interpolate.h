// Float quaternion interpolation: the quaternion calculus (logarithm, exponential,
// relative rotation, tangent, hemisphere choice), slerp in two forms, squad, a spline
// through a run of keys with per-segment frame counts and an arc-length bias, the
// per-track spline state that the fixed-point interpolation arrays step through, and
// an interpolation that moves the twist about a bone axis apart from the swing.
//
// qt_squad and qt_interpolate share one program-wide workspace (the slerp paths
// between two keys and between their control quaternions), grown on demand and kept
// until the program ends; only the main thread interpolates.
#pragma once

#include <cstdint>

#include "qt_types.h"

// The spline state of one quaternion track across one key segment: the element of the
// fixed-point spline interpolation arrays. It lives in memory only and owns `path`.
// Packed without gaps, as record elements are laid out with 2-byte alignment (so its
// members are copied, never addressed).
#pragma pack(push, 2)
struct QTS_INTERP_DATA_TYPE {
    quaternion* path;          // 2 x capacity quaternions; the first `steps` are start -> end
                               // (made as steps ask for them when `spare` is 1)
    quaternion* control_path;  // second half: the slerp between the control quaternions
    float blend;               // weight of control_path in the final slerp
    uint8_t constant;          // 1: the segment does not turn
    uint8_t spare;             // 1: the paths are made step by step as they are asked for
    int32_t capacity;          // quaternions per half of the block
    int32_t steps;             // steps of the segment; step `steps` is the end key
    quaternion start;
    quaternion end;            // on start's hemisphere
};
#pragma pack(pop)
static_assert(sizeof(QTS_INTERP_DATA_TYPE) == 2 * sizeof(void*) + 46);

quaternion* qt_exp(quaternion* r, quaternion* v);
quaternion* qt_log(quaternion* r, quaternion* q);
// Puts b on a's hemisphere: 1 when b was left, 0 when it was negated.
char qt_neighbour(quaternion* a, quaternion* b);
void qt_diff(quaternion* r, quaternion* a, quaternion* b);
// The rotation that takes `from` to `to` when applied after it: r = to × from⁻¹, the
// inverse being from's conjugate made unit length, so that to = r × from.
void qt_diff2(quaternion* r, quaternion* from, quaternion* to);
quaternion* qt_tangent(quaternion* r, quaternion* a, quaternion* b);
// n quaternions of the arc from a to b at t0, t0 + dt, ... (a first when t0 is 0), with
// no hemisphere choice and no normalisation. Opposite a and b have no arc of their own:
// they follow the half circle from a through the perpendicular (a.z, -a.y, a.x, -a.w)
// to -a, drawn onto b as t goes to 1, so every output is (nearly) a unit quaternion,
// t = 0 gives a and t = 1 gives b. Writes nothing for n below 1. Returns the number
// written.
int32_t qt_slerp(quaternion* r, quaternion* a, quaternion* b, float t0, float dt, int32_t n);
// One shortest-arc slerp at t; the output is the last argument.
void qt_slerp1(quaternion* a, quaternion* b, float t, quaternion* r);
// n + 1 quaternions of the squad from key p to key q with controls a and b; returns
// &r[n]. Grows the workspace to n when it is smaller; null, with nothing written, when
// that fails or n is below 1.
quaternion* qt_squad(quaternion* r, quaternion* p, quaternion* a, quaternion* b, quaternion* q,
                     float dt, int32_t n);
// Makes the workspace hold at least n quaternions per half: 1 ready, 0 out of memory
// (the old workspace stays).
char qt_interp_init(int32_t n);
// The spline through keys[1] .. keys[nkeys - 2]; keys[0] and keys[nkeys - 1] only shape
// the tangents. counts[i] (nkeys - 1 entries) is the number of in-between frames of
// the segment from keys[i]; Σ(counts[i] + 1) + 1 quaternions are written over the
// segments. Keys flipped onto their predecessor's hemisphere are changed in place.
// The tangents see every neighbour on its key's hemisphere, since q and -q are one
// orientation. Grows the workspace first; writes nothing when nkeys is below 4, a count
// is negative or the workspace cannot grow (error posted).
void qt_interpolate(quaternion* out, quaternion* keys, int32_t nkeys, int32_t* counts);

// Gives s a block of 2n quaternions, reusing one that is large enough.
char qts_mem_init(QTS_INTERP_DATA_TYPE* s, int32_t n);
// What preparing one segment of a track keeps for the track's next segment: the tangent
// at the segment's end key toward the key after it with its length, and the two
// quaternions (each on the hemisphere the preparation chose) it was made from. A memo
// that was never filled has kept 0.
struct qts_tangent_memo {
    quaternion from;
    quaternion to;
    quaternion tangent;
    double length;  // of the tangent
    uint8_t kept;
};
// Prepares the segment q1 -> q2 (neighbours q0 and q3) in counts[1] steps, counts[0]
// and counts[2] being the neighbouring segments' steps; the keys are taken by value and
// the caller's are not changed. 0 when s is null, nkeys is below 4, counts[1] is below
// 1 or the block cannot be had (s is then as it was).
char qts_interp_init(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                     quaternion q3, int32_t* counts, int32_t nkeys);
// qts_interp_init with a memo (never null): the segment takes the tangent the memo
// holds where it was made from the same quaternions (playback moving on to the next
// segment: q1 and q2 are the last segment's q2 and q3), which saves making it again; the
// state is the same bit for bit. The memo is then filled for the next segment.
char qts_interp_init_memo(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                          quaternion q3, int32_t* counts, int32_t nkeys, qts_tangent_memo* memo);
// qts_interp_init_memo for the n tracks of one segment: track i from keys[0][i] ..
// keys[3][i], with memos[i]. The keys are read in place, which saves passing each by
// value. Answers the tracks prepared, from the first: fewer than n only where a block
// could not be had (the rest are as they were).
int32_t qts_interp_init_tracks(QTS_INTERP_DATA_TYPE* tracks, int32_t n, const quaternion* const keys[4],
                               int32_t* counts, qts_tangent_memo* memos);
// The quaternion of one step of a prepared segment; steps outside 0 .. steps give the
// nearer key. Every in-between step blends the key arc with the control arc by the
// same weight, the squad weight of the first step: exact at the first and last
// in-between steps, a little flatter in the middle.
void qts_interpolate(QTS_INTERP_DATA_TYPE* s, quaternion* out, int32_t step);
// The same step of n tracks prepared by qts_interp_init or qts_interp_init_plain: out[i]
// is what qts_interpolate gives for tracks[i], bit for bit, several tracks at a time.
void qts_interpolate_tracks(QTS_INTERP_DATA_TYPE* tracks, int32_t n, quaternion* out, int32_t step);
// The step state of a run of tracks kept side by side across the steps of one segment:
// made from tracks just prepared by qts_interp_init (before any step of them), it holds
// each track's two path arcs and blend weight as parallel arrays and the path angles of
// the last step asked for, so a step of every track runs eight lanes at a time without
// gathering anything. Null (error posted) when its memory cannot be had.
struct qts_track_lanes;
qts_track_lanes* qts_track_lanes_make(const QTS_INTERP_DATA_TYPE* tracks, int32_t n);
// The lanes of the next segment's tracks, kept in the block of `lanes` when it was made for
// as many tracks (no allocation and no clearing of the whole block: a segment of keys
// every so many frames makes one per segment); else `lanes` is disposed of and new ones
// made. Steps exactly as qts_track_lanes_make(tracks, n) would. Null (error posted) when
// new memory cannot be had.
qts_track_lanes* qts_track_lanes_remake(qts_track_lanes* lanes, const QTS_INTERP_DATA_TYPE* tracks, int32_t n);
// out[i] = what qts_interpolate gives for tracks[i] at the step, bit for bit; tracks are
// those the lanes were made from, unchanged since.
void qts_track_lanes_step(qts_track_lanes* lanes, QTS_INTERP_DATA_TYPE* tracks, quaternion* out,
                          int32_t step);
// The same step normalised and in units: out[i] is what qt_normalize and then
// uq_convert_float_to_unit make of it.
void qts_track_lanes_step_units(qts_track_lanes* lanes, QTS_INTERP_DATA_TYPE* tracks, uq_quaternion* out,
                                int32_t step);
void qts_track_lanes_dispose(qts_track_lanes* lanes);
// qts_interp_init makes a path entry only when a step first asks for it, and both take
// their sines and arccosines from a table and short series. The two below do the same
// with every path made at once and every sine and arccosine from the maths library: the
// general path the fast one is checked against. Their results agree but for a float
// rounding where a double value lies within a few units of its last place of a float tie;
// in 16-bit units, a component differs by at most one, only where the general result lies
// within a thousandth of a unit of a whole unit.
char qts_interp_init_plain(QTS_INTERP_DATA_TYPE* s, quaternion q0, quaternion q1, quaternion q2,
                           quaternion q3, int32_t* counts, int32_t nkeys);
void qts_interpolate_plain(QTS_INTERP_DATA_TYPE* s, quaternion* out, int32_t step);

// a turned toward b by the fraction t of the swing of the axis and t of the twist about
// it, each on its own shortest arc; t = 0 gives a and t = 1 gives b.
void qt_twist_independant_interp(quaternion* a, quaternion* b, coord3* axis, float t,
                                 quaternion* out);

// Clean program state for tests: frees the shared workspace.
void qt_interp_test_reset();
