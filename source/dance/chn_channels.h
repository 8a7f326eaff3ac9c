// Joint channels: a dancer's body angles split into one key array per joint (kind
// 0x43480000 + joint, one quaternion a key), so that edits can key joints on their own,
// and united again into body-angle keys. A dancer without a body-angle array counts as
// split.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dt_data_walk.h"
#include "jts_joint_selection.h"
#include "ky_key_interp.h"

// Both take the same dancer twice.
void chn_channels_orientation_separate_e(DT_DATA_HEADER_TYPE_STRUCT** source,
                                         DT_DATA_HEADER_TYPE_STRUCT** destination);
void chn_channels_orientation_unite_e(DT_DATA_HEADER_TYPE_STRUCT** source,
                                      DT_DATA_HEADER_TYPE_STRUCT** destination);
bool chn_channels_orientation_separate_check_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);

DT_DATA_HEADER_TYPE_STRUCT** chn_channel_orientation_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int16_t joint);
DT_DATA_HEADER_TYPE_STRUCT** chn_channel_joint_orientation_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                    int16_t joint);
DT_DATA_HEADER_TYPE_STRUCT** chn_channel_body_angles_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);

// Keys the joint's channel at the frame undoably; false when the joint has no channel.
bool chn_channel_joint_orientation_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp, int32_t frame,
                                       int16_t joint, QUATERNION* orientation);
// The selected joints of the pose into their channels at the frame (toward zero), in
// joint order; false at the first selected joint without a channel.
bool chn_channel_joint_values_set(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp, double frame,
                                  DT_DATA_HEADER_TYPE_STRUCT** pose,
                                  JTS_JOINTS_SELECTION_TYPE_STRUCT** joints);
void chn_channel_joint_values_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                  DT_DATA_HEADER_TYPE_STRUCT** pose);
void chn_channel_joint_orientation_get(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame, int16_t joint,
                                       QUATERNION* out);
bool chn_channel_joint_orientation_is_key_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint);

void chn_channel_orientation_data_active_set_all_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                   DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                                   unsigned char flag);
void chn_channel_data_active_set_all_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                       DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, unsigned char flag);
// A new active array with every child kind of the dancer inactive, or null.
DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** chn_channels_data_active_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
