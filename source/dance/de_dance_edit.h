// The edit layer of a dance document: every change a user makes to a dance's keys goes
// through one of these operations, which apply a key operation to each selected dancer
// over its selected frames, keep what one level of undo needs and mark the document
// changed. It owns the document's dance undo record (kind 43), the transaction bracket
// that commands put around compound edits, undo and redo of the last dance command, and
// the clipboard copy of a dance.
//
// A transaction is all or nothing: a command opens it with de_dance_edit_begin_f, works,
// and closes it with de_dance_edit_end_f and its command number; an error pending at the
// end restores every snapshot, toggles back every key change of the transaction's stamp
// and leaves nothing to undo, the error staying on the stack for the command to show.
// Transactions do not nest (the snapshot bracket is one for the whole program).
//
// Every operation takes the document id of an open dance document; a dance selection
// says which dancers and which frames [start, end) of each; an active array limits an
// edit to some key kinds (none: every kind). Results ending in _e are the error flag.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "dt_data_walk.h"

typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;
typedef DT_DATA_HEADER_TYPE_STRUCT DN_DANCE_UNDO_DATA_TYPE;
typedef DT_DATA_HEADER_TYPE_STRUCT SJV_JOINTS_VALUES_TYPE_STRUCT;

// Commands whose undo is not a toggle of their stamp.
enum : int16_t {
    DE_COMMAND_DANCER_COLOR = 47,
    DE_COMMAND_RETROGRADE = 55,
    DE_COMMAND_LINE_WIDTH = 120,
    DE_COMMAND_TRANSFER_MODE = 121,
    DE_COMMAND_JOINT_COLORS = 122,
    DE_COMMAND_JOINT_COLORS_OTHER = 123,
};
// The notes a clipboard copy leaves at the first and last frame of the copied range.
constexpr int32_t DE_NOTE_FORMAT_COPY_FIRST = 17041;
constexpr int32_t DE_NOTE_FORMAT_COPY_LAST = 17042;
// The note kind of automatic notes (the note's user data).
constexpr int32_t DE_NOTE_KIND_AUTOMATIC = 2;

// ---- transactions ----
bool de_dance_edit_begin_f(int32_t document);
// True when the edit was recorded, false when it was rolled back.
bool de_dance_edit_end_f(int32_t document, int16_t command);
void de_dance_edit_rollback(int32_t document);
// A failed edit that records nothing: its stamped changes are taken back (with pending
// errors set aside so the rollback runs) and nothing is left to undo.
void de_dance_edit_failed(int32_t document);
void de_dance_deletion_commit(int32_t document);

// ---- the undo record ----
// A new undo record holding copies of the selection and, with a selection, of the second
// record; the old record goes once the new one is in place.
void de_dance_edit_undo_data_set(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                 DT_DATA_HEADER_TYPE_STRUCT** second);
DS_DANCE_SELECTION_TYPE_STRUCT** de_dance_edit_undo_selection_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_undo_data_active_array_get_f(int32_t document);
// Undo of the last command; called again, its redo.
bool de_dance_edit_undo(int32_t document);

// ---- edits ----
bool de_dance_selection_undoable_make_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// The clipboard's dance: the dance info, stage floor and selection, and each selected
// dancer with only the keys of its range (every kind); owned by the caller; null when it
// cannot be made completely.
DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_copy_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                  DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
DT_DATA_HEADER_TYPE_STRUCT** de_dance_edit_cut_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                                 DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_delete(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_clear(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_insert_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames,
                            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_retrograde_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_mirror_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, uint8_t key_start);
bool de_dance_edit_key_frame_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t kind);
bool de_dance_edit_ids_adjust_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames,
                                DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
// How far the selected keys may move: first = one after the latest key before any
// selected range (0 when none), last = the earliest key after any selected range
// (268435455 when none). Returns first; 0 with -1 and 268435455 without a dance or at a
// missing dancer.
int32_t de_dance_edit_ids_adjust_limits_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              int32_t* first, int32_t* last,
                                              DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
int32_t de_dance_edit_previous_keyframe_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                              DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
int32_t de_dance_edit_next_keyframe_get_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                          DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_compress_check_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                    double factor, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_compress_expand_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                     double factor, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active);
bool de_dance_edit_select_all_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// Rates in frames per minute; a new rate of 0 or less is refused with an error.
bool de_dance_edit_frame_rate_change_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                       int32_t rate);
bool de_dance_edit_number_of_frames_update_f(int32_t document);
bool de_dance_edit_dances_merge_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** source);
// Writes one key kind of the source dance's dancers into the dancers of the same ids over
// their selected ranges. The frame and flag are not used.
bool dn_dance_frame_set_e(int32_t document, int32_t stamp, int32_t frame,
                          DS_DANCE_SELECTION_TYPE_STRUCT** selection, uint8_t flag,
                          DT_DATA_HEADER_TYPE_STRUCT** source, int32_t kind);
// The pose at frame 0 of the clipboard dance's first dancer, owned by the caller; none
// without dancers.
SJV_JOINTS_VALUES_TYPE_STRUCT** de_dance_edit_first_body_angles_from_scrap_f(DT_DATA_HEADER_TYPE_STRUCT** clipboard);

// ---- automatic notes ----
// Notes at the first and last frame of a range of at least two frames. The flag is not
// used.
void de_dancer_range_notes_add(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text, int32_t start,
                               int32_t end, uint8_t flag);
// A note made from the format string (one "%s" taking the text) at the frame, unless the
// frame holds a note that does not start as the format does.
void de_dancer_note_add(DT_DATA_HEADER_TYPE_STRUCT** dancer, const char* text, int32_t frame, uint8_t flag,
                        int32_t format_id);

// What the edit layer asks of the dance windows above it.
struct de_hooks_type {
    // Redraws the attributes of the dancers of the selection in the document's windows.
    // Not installed: nothing is redrawn.
    void (*dance_windows_attributes_update)(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection);
    // Exchanges what a figure edit of the stamp changed with what it kept (undo, and
    // again redo). Not installed: figure edits are not undone.
    void (*figure_edit_undo)(int32_t document, int32_t stamp);
};
extern de_hooks_type de_hooks;

