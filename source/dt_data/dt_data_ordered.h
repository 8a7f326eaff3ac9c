// Ordered undoable element arrays: records of element kind 3 whose elements start with
// an element header (id, user data, inserted and deleted stamps). Key frames live in
// them, keyed by frame.
//
// Commands never remove or shift data outright: they mark elements inserted or deleted
// with the command's stamp, shift the ids behind, and keep the selection before and
// after the command in the record's header. Undo and redo of the last command are a
// toggle of that stamp's marks; the next command's stamp commits (removes) what older
// commands deleted. Each ordered record thus carries one level of undo for free.
//
// An element is live when it is not deleted and its id is not -1; live ids ascend.
// Every operation here does nothing (or gives -1, 0 or null) on a record that is not
// ordered. The stamped edits also need the full header, where the last action's stamp
// and the selections are kept: a record whose fixed part is shorter than 84 bytes gets
// a parameter error and is left alone.
//
// The lookups by id are binary searches that step over the non-live elements they land
// on: they cost the logarithm of the element count plus, at worst, one look at each
// element deleted by the last command (which the next command commits away).
#pragma once

#include <cstdint>
#include <cstring>

#include "dt_data.h"

// ---- lookups (index results are -1 when nothing fits) ----

// Element kind 3 with elements of at least 16 bytes (two names for one test).
unsigned char dt_data_ordered_undoable_check_f(DT_DATA_HEADER_TYPE_STRUCT** record);
unsigned char dt_data_ordered_undoable_valid_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The number of live elements.
int32_t dt_data_element_count_real_get_f(DT_DATA_HEADER_TYPE_STRUCT** record);
// The first live element with exactly that id.
int32_t dt_data_element_index_equal_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id);
// The last live element whose id is at most `id`.
int32_t dt_data_element_index_equal_or_less_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                  int32_t id);
// The first live element whose id is at least `id`.
int32_t dt_data_element_index_equal_or_greater_get_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                     int32_t id);
// The last live element whose id is at most `id`; else the first live element; 0 when
// no element is live.
int32_t dt_data_element_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id);
// The n-th live element, counted from 0.
int32_t dt_data_element_indexed_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t n);
// The next live element after `index` / the previous one before it.
int32_t dt_data_element_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
int32_t dt_data_element_previous_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
// Whether `index` is a live element of the ordered record: what
// dt_data_element_previous_get_f(record, index + 1) == index tells, read in place.
inline bool dt_data_element_live_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    if (!record || index < 0 || index >= (*record)->element_count || !dt_data_ordered_f(record)) return false;
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header,
                     reinterpret_cast<const char*>(*record) + (*record)->fixed_size +
                         int64_t(index) * (*record)->element_size,
                     sizeof header);
    return header.deleted_stamp == 0 && header.id != -1;
}
// The address of the next live element after `index`, or null.
char* dt_data_element_next_ptr_get_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index);
// The address of the last element that is not deleted before the first live element
// whose id is above `id` (an invalid element with id -1 counts); element 0's address
// when there is none; null when the record is not ordered. Valid while the record is
// locked or not resized.
char* dt_data_element_ptr_get_by_id_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t id);
// Sets the selection's real bounds: the ids of dt_data_element_index_get_f at its start
// and at its end (both 0 when the record has no elements).
void dt_data_real_selection_get(DT_DATA_HEADER_TYPE_STRUCT** record,
                                DT_SELECTION_TYPE_STRUCT* selection);
// Copies the payload of the n-th live element when `length` is the payload size;
// returns its index, -1 otherwise.
int32_t dt_data_undoable_element_data_get_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t n,
                                            void* out, int32_t length);

// ---- stamped edits (each returns the error flag) ----

// Removes for good what commands before `stamp` deleted, invalid elements and live
// duplicates of an id (the first is kept); sorts the live elements when they are out
// of order. What `stamp` or a later stamp deleted stays.
bool dt_data_deletion_commit_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp);
// Marks the live elements of the selection deleted and shifts the ids behind it down by
// its length. The caller's selection gets its real bounds.
bool dt_data_undoable_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                               DT_SELECTION_TYPE_STRUCT* selection);
// Marks the live elements of the selection deleted without shifting anything.
bool dt_data_undoable_clear_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                              DT_SELECTION_TYPE_STRUCT* selection);
// Inserts n elements at the start of `at`: whole elements (headers included) whose ids
// count from source.selection_start, or n fresh elements when `elements` is null. The
// live elements behind are shifted up by the source range's length.
bool dt_data_undoable_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                               DT_SELECTION_TYPE_STRUCT* at, const char* elements,
                               DT_SELECTION_TYPE_STRUCT* source, int32_t n);
bool dt_data_undoable_element_delete_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                       int32_t id);
// Inserts one whole element (or a fresh one when null) with that id; a given element's
// own id is set to 0 first.
bool dt_data_undoable_element_insert_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                       DT_ELEMENT_HEADER_TYPE_STRUCT* element, int32_t id);
// Deletes the element of that id and inserts a fresh one with the payload, under one
// stamp, so that one undo brings the old element back.
bool dt_data_undoable_element_replace_data_e(DT_DATA_HEADER_TYPE_STRUCT** record,
                                             int32_t stamp, const char* payload, int32_t id);
bool dt_data_undoable_element_replace_e(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp,
                                        DT_ELEMENT_HEADER_TYPE_STRUCT* element, int32_t id);
// Undo, or redo when called again: when `stamp` is the record's last action, toggles
// the marks of exactly that stamp and shifts the ids back; whatever the stamp, exchanges
// the selections before and after.
void dt_data_undo(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp);
// Drops the marks of `stamp` from the live elements (and the record's last action when it
// is that stamp): an edit made and taken back under a stamp that the next edit reuses
// would otherwise be toggled again by that edit's undo.
void dt_data_stamp_forget(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stamp);

// ---- copies of a selection ----

// Appends to the handle the record's fixed part and the selected elements, as a record
// image in memory order (count and both selections set for the part).
bool dt_data_selection_to_hndl_copy_e(DT_DATA_HEADER_TYPE_STRUCT** record,
                                      DT_SELECTION_TYPE_STRUCT* selection, char** handle);
// A new record of the same kind and id, made from the kind's template, holding the
// elements between the selection's real bounds (both included); null when the kind has
// no template of the same element size or on failure.
DT_DATA_HEADER_TYPE_STRUCT** dt_data_selection_duplicate(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                         DT_SELECTION_TYPE_STRUCT* selection);
