// Range edits over all key arrays of one dancer: opening a gap, deleting or clearing
// frames, replacing one kind's keys, pasting another dancer's keys (body angles carried
// through a joint map between skeletons), copying a range out, making a range undoable
// before an in-place change, reversing a range in time and mirroring its body angles.
//
// Ranges are [selection_start, selection_end) of frames. What an edit inserts or deletes
// is marked with the command stamp, so that one ky_key_frame_undo of that stamp reverses
// the whole edit and a second one redoes it. Reversal and mirroring change keys in place:
// reversing again undoes a reversal; a mirror is undone by the edit layer. An active array
// limits an edit to some key kinds; none means every kind. Functions ending in _e return
// the error flag; each walk stops at the first error and leaves what it already changed
// marked with the stamp, so that the edit layer can roll it back.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dt_data_walk.h"

typedef DT_DATA_HEADER_TYPE_STRUCT JTM_JOINTS_MAPS_TYPE_STRUCT;

// A gap of `frames` empty frames at the range start in every active key array; keys at
// or after the start move later.
bool ky_key_frame_selection_insert_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, int32_t frames,
                                     DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Removes the range's frames (later keys move earlier by its length).
bool ky_key_frame_selection_delete(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                   const DT_SELECTION_TYPE_STRUCT* range,
                                   DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Removes the range's keys; nothing moves.
bool ky_key_frame_selection_clear(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                  const DT_SELECTION_TYPE_STRUCT* range,
                                  DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Replaces the keys of one kind in the destination range by the source dancer's live
// keys of that kind in the source range. Arrays of different element sizes are refused.
bool ky_key_frame_selection_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                  DT_DATA_HEADER_TYPE_STRUCT** source_dancer, int32_t kind,
                                  const DT_SELECTION_TYPE_STRUCT* source_range,
                                  const DT_SELECTION_TYPE_STRUCT* destination_range);
// Inserts the source array's keys of the source range at the insertion range's start of
// one key array (none: a gap of the source length). Body angles go through the map when
// one is given, from a pose of the source skeleton to a default pose of the destination
// skeleton; otherwise the elements are copied whole and must be of the array's size.
bool ky_key_frame_undoable_insert_e(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t stamp,
                                    const DT_SELECTION_TYPE_STRUCT* insertion,
                                    DT_DATA_HEADER_TYPE_STRUCT** source,
                                    const DT_SELECTION_TYPE_STRUCT* source_range,
                                    JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton,
                                    DT_DATA_DIRECTORY_TYPE_STRUCT** destination_skeleton);
// Pastes the source dancer's keys of the source range into the destination range. With
// an active array, inactive kinds keep their keys; when the source is longer than the
// range they get a gap at the range end so that later keys stay in step with the
// active kinds. One undo of the stamp puts every key back where it was.
bool ky_key_frame_selection_paste_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                    const DT_SELECTION_TYPE_STRUCT* destination_range,
                                    DT_DATA_HEADER_TYPE_STRUCT** source_dancer,
                                    const DT_SELECTION_TYPE_STRUCT* source_range,
                                    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active,
                                    JTM_JOINTS_MAPS_TYPE_STRUCT** map);
// A copy of the dancer whose key arrays hold only their live keys of the range, ids
// unchanged; its skeleton and joint attributes shared, other children copied. Owned by
// the caller; null on failure. The stamp is not used.
DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_selection_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t stamp,
                                                                const DT_SELECTION_TYPE_STRUCT* range);
// Replaces the range's keys by identical copies stamped with the stamp, so that an
// in-place change that follows touches only the copies and one undo brings the old keys
// back.
bool kye_key_frame_selection_undoable_make_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                             const DT_SELECTION_TYPE_STRUCT* range,
                                             DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Reverses the range's keys in time, in place: a key at id moves to start + end - 1 - id.
bool ky_key_frame_selection_retrograde_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                         const DT_SELECTION_TYPE_STRUCT* range,
                                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// Mirrors the range's body-angle keys left to right in place; with `key_start`, first
// makes a key at the range start from the pose there when none is.
bool ky_key_frame_selection_mirror_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp,
                                     const DT_SELECTION_TYPE_STRUCT* range, bool key_start);
