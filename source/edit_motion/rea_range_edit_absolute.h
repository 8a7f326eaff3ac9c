// Range edits: a pose change made in the figure editor spread over the frames that the
// dance selection gives the edited dancer. The absolute edit sets the selected joints to
// the new pose between the entry's fade-in and fade-out frames, easing in from and out to
// the unchanged motion at the range ends; the relative edit (rer_range_edit_relative.h)
// turns the selected joints' existing keys by the edit's rotation, ramped over the fades.
//
// Both work on a copy of the dancer's keys in its range and paste it back only when the
// edit succeeded, under one command stamp, so that one undo restores every key. A failed
// edit leaves the keys as they were, records nothing and answers false.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "jts_joint_selection.h"
#include "sjv_joints_values.h"

constexpr int16_t REA_COMMAND_RANGE_EDIT_ABSOLUTE = 174;
constexpr int16_t RER_COMMAND_RANGE_EDIT_RELATIVE = 175;

// What the range edits ask of the dance windows above them.
struct rea_hooks_type {
    // Redraws what changed in the document's dance windows between the two selections.
    // Not installed: nothing is redrawn.
    void (*dance_windows_update_minimal)(int32_t document, int32_t window,
                                         DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                         DS_DANCE_SELECTION_TYPE_STRUCT** new_selection);
};
extern rea_hooks_type rea_hooks;

// window: the figure editor's window, which gives the document; dancer: the edited
// dancer's id. A selection of size 0 is given size 1 first (the caller sees that). False
// when the dancer has no entry in the selection, its range is empty, or the edit fails.
bool rea_range_edit_absolute_joint_values(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          int32_t dancer, JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                          SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
// The same on the document given (window only for the redraw).
bool rea_range_edit_absolute_document_f(int32_t document, int32_t window,
                                        DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints,
                                        SJV_JOINTS_VALUES_TYPE_STRUCT** pose);

// The absolute edit's work on a copy of a dancer's keys (its orientation channels split
// and united again): the selected joints' keys strictly inside the selection's range are
// cleared, and the pose's selected joints keyed at the fade-in frame and the frame before
// the fade-out.
bool setJointChannelsForDancer(DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t stamp,
                               DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                               JTS_JOINTS_SELECTION_TYPE_STRUCT** joints, SJV_JOINTS_VALUES_TYPE_STRUCT** pose);
