// Values between keys: the drivers that find the keys around a frame in one key array
// and hand them to a per-kind callback, the callbacks (location, height, turn, whole
// pose, one joint), the body-angle entry points, the playback work data per dancer and
// the Laban linear interpolation, which turns each joint about its own twist axis apart
// from the swing and moves joint ranges as one joint.
//
// Every driver takes the size of its output: a key whose payload is larger than the
// output is copied only as far as the output reaches.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "sjr_joint_ranges.h"

// Driver results.
enum : int16_t {
    KY_INTERP_NO_KEY = 0,
    KY_INTERP_BETWEEN = 1,
    KY_INTERP_AT_KEY = 2,
};
// Callback results.
enum : int16_t {
    KY_INTERP_DEFAULT_WRITTEN = 0,
    KY_INTERP_VALUE_WRITTEN = 1,
    KY_INTERP_COPY_FIRST = 2,
};

typedef int16_t (*ky_interp_function_type)(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                           char* c2, char* out, void* user);
typedef int16_t (*ky_interp_between_function_type)(double frame, int32_t k1, int32_t k2, char* c1,
                                                   char* c2, char* out, void* user1,
                                                   intptr_t user2);
typedef int16_t (*ky_interp_spline_function_type)(int32_t frame, int32_t k0, int32_t k1, int32_t k2,
                                                  int32_t k3, char* c0, char* c1, char* c2,
                                                  char* c3, char* out, void* user);

// The Q14 fraction of a frame between two keys: (frame - k1) / (k2 - k1) x 16384 in single
// precision, rounded toward zero; 0 when the keys coincide.
int16_t ky_interp_fraction_get_f(double frame, int32_t k1, int32_t k2);

// ---- drivers ----
int16_t ky_key_frame_interp_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame, char* out,
                                  int32_t out_size, ky_interp_function_type callback, void* user);
int16_t ky_key_frame_interp_between_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                              char* out, int32_t out_size,
                                              ky_interp_between_function_type callback,
                                              void* user1, intptr_t user2);
int16_t ky_key_frame_interp_spline_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame,
                                         char* out, int32_t out_size,
                                         ky_interp_spline_function_type callback, void* user);

// ---- callbacks ----
// Values: location two floats (x, z), height one float, turn one 16-bit angle. Pose
// callbacks write the orientation array of the pose whose skeleton is `user` (one
// quaternion per active joint). Single-joint callbacks take the joint in user2 as a
// signed 16-bit value (j reads quaternion j of a body-angle key, -j quaternion 0 of a
// per-joint channel key of joint j) and write one quaternion.
int16_t ky_key_frame_interp_function_location_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                                char* c2, char* out, void* user);
int16_t ky_key_frame_interp_function_height_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                              char* c2, char* out, void* user);
int16_t ky_key_frame_interp_function_turn_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                            char* c2, char* out, void* user);
int16_t ky_key_frame_interp_function_angles_none_f(int32_t frame, int32_t k1, int32_t k2, char* c1,
                                                   char* c2, char* out, void* user);
int16_t ky_key_frame_interp_function_angles_spline_f(int32_t frame, int32_t k0, int32_t k1,
                                                     int32_t k2, int32_t k3, char* c0, char* c1,
                                                     char* c2, char* c3, char* out, void* user);
int16_t ky_key_frame_interp_between_function_location_f(double frame, int32_t k1, int32_t k2,
                                                        char* c1, char* c2, char* out, void* user1,
                                                        intptr_t user2);
int16_t ky_key_frame_interp_between_function_height_f(double frame, int32_t k1, int32_t k2,
                                                      char* c1, char* c2, char* out, void* user1,
                                                      intptr_t user2);
int16_t ky_key_frame_interp_between_function_turn_f(double frame, int32_t k1, int32_t k2, char* c1,
                                                    char* c2, char* out, void* user1,
                                                    intptr_t user2);
int16_t ky_key_frame_interp_between_key_function_angles_f(double frame, int32_t k1, int32_t k2,
                                                          char* c1, char* c2, char* out,
                                                          void* user1, intptr_t user2);
int16_t lli_laban_linear_interp_between_key_function_angles_f(double frame, int32_t k1, int32_t k2,
                                                              char* c1, char* c2, char* out,
                                                              void* user1, intptr_t user2);
int16_t ky_key_frame_interp_between_key_function_single_angle_f(double frame, int32_t k1,
                                                                int32_t k2, char* c1, char* c2,
                                                                char* out, void* user1,
                                                                intptr_t user2);
int16_t lli_laban_linear_interp_function_single_angle_f(double frame, int32_t k1, int32_t k2,
                                                        char* c1, char* c2, char* out,
                                                        void* user1, intptr_t user2);

// ---- entry points ----
// The dancer's body angles at the frame into the pose, by the dancer's mode; 0 without
// a body-angle array (the pose is left as it was).
int16_t ky_key_frame_interp_angles_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                         DT_DATA_HEADER_TYPE_STRUCT** pose);
// When the body-angle key array has a key at `frame` that holds every orientation of
// the pose, copies it into the pose and answers true: what ky_key_frame_interp_angles_get_f
// writes there in every mode, without its search and set-up. Else false, the pose left as
// it was. `hint` (-1 at first) keeps the index of the key read, and the key after it is
// tried first: a walk over ascending frames finds each key without a search.
bool ky_key_frame_angles_key_copy_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                    DT_DATA_HEADER_TYPE_STRUCT** pose, int32_t* hint);
// The same into a plain array of `count` quaternions for the skeleton's active joints,
// for writers that make many keys and keep no pose record per key.
int16_t ky_key_frame_interp_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, UQ_QUATERNION* out,
                                                int16_t count);
// The same from the dancer's body-angle key array, already looked up by a caller that
// reads many frames.
int16_t ky_key_frame_interp_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                                DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, UQ_QUATERNION* out,
                                                int16_t count);
// One joint from the body-angle keys, linear between keys in every mode.
void itm_frame_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                     int16_t joint, QUATERNION* out);
// One joint from its own channel (kind 0x43480000 + joint): Laban in mode 3, else linear.
int16_t chn_channel_joint_unit_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                               int16_t joint, UQ_QUATERNION* out);
constexpr int32_t CHN_CHANNEL_KIND_BASE = 0x43480000;

// Playback work data for the dancer's mode, sized by its skeleton's active joints:
// none for mode 1 (null, no error), the spline array for mode 2, the Laban record for
// mode 3, the linear array otherwise. Null with the error pending on failure.
DT_DATA_HEADER_TYPE_STRUCT** itm_dancer_interpolation_data_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);

// ---- Laban linear interpolation ----
constexpr int32_t LLI_INTERP_DATA_KIND = int32_t(fourcc("llid"));

struct LLI_INTERP_DATA_TYPE {
    UQ_QUATERNION held;
    QUATERNION start;
    QUATERNION end;
    uint8_t keys_equal;
    uint8_t in_range;
    uint8_t range_start;
    uint8_t unused;
    JTR_JOINT_RANGE_TYPE range;
};

DT_DATA_HEADER_TYPE_STRUCT** lli_laban_linear_interp_data_create_f(int32_t joints);
void lli_laban_linear_interp_initialize(DT_DATA_HEADER_TYPE_STRUCT** work, UQ_QUATERNION* start,
                                        UQ_QUATERNION* end, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// `out` holds one quaternion per joint of the skeleton (ranges spread into it).
void lli_laban_linear_interp(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                             DT_DATA_HEADER_TYPE_STRUCT** work, UQ_QUATERNION* out,
                             int16_t fraction);
