// A dancer read and written at one frame: one joint's orientation, the whole pose (with
// or without the dancer's facing folded into the root), floor location, height and turn,
// numbered value channels, notes, whether a frame is a key, joint positions, bounding
// boxes and the lift that pins a figure to the floor. Values between keys are
// interpolated; a dancer split into joint channels is read and written through them.
// Frame -1 stands for the figure's default state.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

// Value channels.
enum : int32_t {
    DRF_CHANNEL_X = 0,
    DRF_CHANNEL_Z = 1,
    DRF_CHANNEL_VERTICAL = 2,  // height key plus the floor lift
    DRF_CHANNEL_HEIGHT = 3,
    DRF_CHANNEL_TURN = 4,  // degrees
};

void drf_dancer_frame_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                            QUATERNION* out, uint8_t include_facing);
void drf_dance_frame_joints_values_retrieve_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                              DT_DATA_HEADER_TYPE_STRUCT** pose);
// New poses, or null; the caller disposes them.
DT_DATA_HEADER_TYPE_STRUCT** drf_dance_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame);
DT_DATA_HEADER_TYPE_STRUCT** drf_dance_frame_joints_values_get_include_facing_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                                double frame);
bool drf_dancer_frame_joint_total_xfms_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                             QUATERNION* out);
void drf_dancer_frame_joint_coord_transform(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                            coord3* in, coord3* out, int32_t count);
// Keys one joint undoably; returns the error flag.
bool drf_dancer_frame_joint_orientation_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                              QUATERNION* orientation, int32_t stamp);
bool drf_dancer_frame_joint_orientation_set_without_undo_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame,
                                                           int16_t joint, QUATERNION* orientation,
                                                           int32_t stamp);

void drf_dancer_frame_location_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* x, float* z);
void drf_dancer_frame_altitude_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* height);
void drf_dancer_frame_turn_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, float* degrees);
void drf_dancer_frame_location_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float x, float z,
                                   int32_t stamp);
void drf_dancer_frame_altitude_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float height,
                                   int32_t stamp);
void drf_dancer_frame_turn_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, float degrees, int32_t stamp);

float drf_dancer_frame_value_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int32_t channel);
void drf_dancer_frame_value_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel, float value,
                                int32_t stamp);
// Returns the error flag.
bool drf_dancer_frame_value_set_without_undo_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                               int32_t channel, float value);
bool drf_dancer_frame_value_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel);
bool drf_dancer_frame_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t kind);
void drf_dancer_frame_key_frame(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel);

// text: 256 characters.
bool drf_dancer_frame_note_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, char* text, int32_t* value);
void drf_dancer_frame_note_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, const char* text,
                                 int32_t value, int32_t stamp);

// The lift (metres) that puts a pinned dancer's lowest point on the floor; 0 unpinned.
float drf_dancer_frame_floor_y_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame);
// The same with a pose of the dancer's skeleton that the caller made (and disposes),
// filled here for the frame: a walk over many frames makes one pose, not one a frame.
float drf_dancer_frame_floor_y_with_pose_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame,
                                               DT_DATA_HEADER_TYPE_STRUCT** pose);
// The same at a whole frame: where the frame holds a body key, the pose is that key read
// directly (ky_key_frame_angles_key_copy_f, with its `hint`), the same lift without the
// interpolation's set-up.
float drf_dancer_frame_floor_y_at_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                            DT_DATA_HEADER_TYPE_STRUCT** pose, int32_t* hint);
// The same at up to DRF_FLOOR_FRAMES whole frames at once, lifts[i] for frames[i], each
// pose filled for its frame: the keys' lowest points are searched side by side.
constexpr int32_t DRF_FLOOR_FRAMES = 8;
void drf_dancer_frame_floor_y_at_keys_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, const int32_t* frames, int32_t count,
                                            DT_DATA_HEADER_TYPE_STRUCT** const* poses, int32_t* hint, float* lifts);
bool drf_dancer_frame_joint_bounding_box_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                               coord3* box);
bool drf_dancer_frame_bounding_box_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, coord3* box);
void drf_dancer_frame_joint_position_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, float frame, int16_t joint,
                                         coord3* offset, coord3* out);
