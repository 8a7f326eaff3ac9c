// Paste of key frames: the source dancers' keys of a source dance selection (the
// clipboard's scratch dance) written into the selected dancers of a destination dance,
// under the paste parameters ('PSPd'). The timing is fitted first (frame rates and, for
// a paste of some joints only, the length of the destination range); then, dancer by
// dancer, the source motion is scaled to the destination figure, placed and turned to
// continue from where the destination dancer stands, pasted whole or joint by joint
// (through a joint map between different skeletons), and the destination keys after
// the pasted stretch are moved and turned to continue from where the pasted motion ends.
// The destination selection ends as an insertion point behind the pasted frames.
//
// The paste runs inside the caller's dance edit bracket (de_dance_edit_begin_f ...
// de_dance_edit_end_f): every change carries the destination document's next command
// stamp, and an error left pending rolls the whole command back. The source document is
// a scratch copy that the paste changes freely.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data_walk.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "psp_paste_params.h"

// Pastes the source selection's keys into the destination selection. False when the
// parameters, their record or active array, or the source selection is missing, when
// the timing cannot be fitted, or when a paste of some joints finds no joint selection;
// also false when the destination selection holds no dancer and the timing could not be
// fitted (with a fit, the source dancers are added to the destination dance). True
// otherwise, also when an error stopped the walk over the dancers: that error stays
// pending for the caller's bracket.
bool dep_dance_edit_paste_f(int32_t destination_document, DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                            int32_t source_document, DS_DANCE_SELECTION_TYPE_STRUCT** source_selection,
                            psp_paste_param_dir_type** parameters);

// Without shape: every joint (no group, not only the selected joints); without location:
// the source keeps its own floor positions; without facing: no turning.
void dep_paste_params_fix(psp_paste_param_dir_type** parameters);

// Undo snapshots of the location, height, body-angle, turn, note and snap keys of every
// dancer of the document that the selection holds, then marks its snaps as destructively
// compressible. False at the first pending error. The parameters are not read.
bool dep_paste_undo_setup_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                            psp_paste_param_dir_type** parameters);

// The frames a paste would fill: the source selection moved by (destination start -
// source start), cut to the smaller entry count, with the destination's dancer ids.
void dep_frames_pasted_selection_get(DS_DANCE_SELECTION_TYPE_STRUCT** destination,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** source,
                                     DS_DANCE_SELECTION_TYPE_STRUCT** result);

// ---- the steps; each answers true to go on ----

// Frame rates reconciled (the clipboard's or the destination's rate changed), and for a
// paste of some joints the source stretched to the destination range. A source rate of
// 0 or less is refused.
bool adjust_timing_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters, int32_t destination_document,
                     DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection, int32_t source_document,
                     DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// The source's floor locations and heights over its range scaled by the per-axis factors
// (figure heights, given factors or none). False when a figure height is 0.
bool selection_scale_to_match_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters,
                                DT_DATA_HEADER_TYPE_STRUCT** destination,
                                const DT_SELECTION_TYPE_STRUCT* destination_range,
                                DT_DATA_HEADER_TYPE_STRUCT** source, const DT_SELECTION_TYPE_STRUCT* source_range,
                                bool mapped);
// The moved dancer's floor locations over the range shifted so that its range start
// stands where the reference stands at the frame.
bool selection_translate_to_match_f(int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** reference, int32_t frame,
                                    DT_DATA_HEADER_TYPE_STRUCT** moved, const DT_SELECTION_TYPE_STRUCT* range);
// The moved dancer's keys over the range turned about the reference's place at frame f
// so that its heading at the range start becomes the reference's heading at f (frame e
// bounds the reference's path segment in facing mode 2).
bool selection_rotate_to_match_f(int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** reference, int32_t f, int32_t e,
                                 DT_DATA_HEADER_TYPE_STRUCT** moved, const DT_SELECTION_TYPE_STRUCT* range,
                                 char facing_mode);
// Whole-key paste of one dancer pair.
bool keyframes_paste_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters, int32_t source_document,
                       DS_DANCE_SELECTION_TYPE_STRUCT** source_selection, int32_t destination_document,
                       DS_DANCE_SELECTION_TYPE_STRUCT** destination_selection,
                       DT_DATA_HEADER_TYPE_STRUCT** destination, const DT_SELECTION_TYPE_STRUCT* destination_range,
                       DT_DATA_HEADER_TYPE_STRUCT** source, const DT_SELECTION_TYPE_STRUCT* source_range,
                       DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active, JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                       bool mapping_needed);
// Paste of the chosen joints (a joint selection on the source skeleton) of one pair.
bool selected_joints_paste_f(int32_t stamp, const PSP_PASTE_PARAM_TYPE_STRUCT* parameters,
                             DT_DATA_HEADER_TYPE_STRUCT** destination,
                             const DT_SELECTION_TYPE_STRUCT* destination_range, DT_DATA_HEADER_TYPE_STRUCT** source,
                             const DT_SELECTION_TYPE_STRUCT* source_range, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                             JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, JTM_JOINTS_MAPS_TYPE_STRUCT** map);
