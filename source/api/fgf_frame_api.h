// One frame of a figure for plug-ins: value channels, joint orientations and notes.
// Every setter writes key frames without undo and without marking the document changed.
#pragma once

#include <cstdint>

#include "fig_figure_api.h"

// The value channels.
enum : int32_t {
    FGF_CHANNEL_POSITION_X = 1,
    FGF_CHANNEL_HEIGHT = 2,  // altitude plus the pin-to-floor lift
    FGF_CHANNEL_POSITION_Z = 3,
    FGF_CHANNEL_NOTE = 200,
    FGF_CHANNEL_TURN = 1000000,  // degrees
    FGF_CHANNEL_ALTITUDE = 1000001,
};

// The dancer value id of a channel, -1 for none.
int32_t fgf_channel_id_to_dancer_frame_value_id(int32_t channel);
float fgf_frame_value_get_f(fig_figure_hndl figure, int32_t frame, int32_t channel);
// The channel, or -1 for a channel that holds no value.
int32_t fgf_frame_value_set_f(fig_figure_hndl figure, int32_t frame, int32_t channel, float value);
uint8_t fgf_frame_value_key_f(fig_figure_hndl figure, int32_t frame, int32_t channel);
void fgf_frame_position_get(fig_figure_hndl figure, int32_t frame, COORD3* out);
void fgf_frame_joint_orientation_get(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* out,
                                     uint8_t with_turn);
void fgf_frame_joint_orientation_set(fig_figure_hndl figure, int32_t frame, int16_t joint, QUATERNION* q);
int32_t fgf_frame_joint_orientations_set(fig_figure_hndl figure, int16_t joint, int32_t count, int32_t* frames,
                                         QUATERNION* orientations);
// One orientation per joint, in joint order.
void fgf_frame_all_joints_orientation_set(fig_figure_hndl figure, float frame, QUATERNION* orientations);
uint8_t fgf_frame_joint_orientation_key_f(fig_figure_hndl figure, int32_t frame, int16_t joint, uint8_t with_turn);
void fgf_frame_note_set(fig_figure_hndl figure, int32_t frame, char* text, int32_t value);
int32_t fgf_frame_note_get_f(fig_figure_hndl figure, int32_t frame, char* out, int32_t* value);
