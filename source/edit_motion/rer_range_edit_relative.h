// The relative range edit: every key of the selected joints in the dancer's range turned
// by the rotation that the edit applied at the current frame, ramped in over the fade-in
// and out over the fade-out. See rea_range_edit_absolute.h for what both edits share.
#pragma once

#include <cstdint>

#include "qt_types.h"
#include "rea_range_edit_absolute.h"

// frame: the editor's current frame, at which the pose was edited. False when the dancer
// has no entry, its range is empty or holds no key of the selected joints, or the edit
// fails.
bool rer_range_edit_relative_joint_values(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          int32_t frame, int32_t dancer,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
bool rer_range_edit_relative_document_f(int32_t document, int32_t window,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                                        int32_t dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** pose);

// The relative edit's work on a copy of a dancer's keys.
bool addRelativeOffsetsToKeyframes(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t stamp, int32_t frame,
                                   DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                   JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                   SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// Turns the orientation in place by the offset raised to the frame's weight: rising from
// 0 at the selection's start to 1 at the dancer's fade-in, 1 up to its fade-out, falling
// to 0 at the selection's end (the fade-in ramp wins where both apply). The offset is
// normalised in place.
void calculateCurrentFrameOrientation(QUATERNION* orientation, QUATERNION* offset, int32_t frame,
                                      DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                      DT_DATA_HEADER_TYPE_STRUCT** dancer);
