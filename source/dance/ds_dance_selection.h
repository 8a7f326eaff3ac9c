// The dance selection of a window: which dancers are selected and, for each, a range of
// frames [start, end) with a fade-in and a fade-out frame inside it. Entries are kept
// newest first, at most one per dancer; commands that act on one dancer take the first.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;

DS_DANCE_SELECTION_TYPE_STRUCT** dn_dance_selection_create_f();
void dn_dance_selection_dispose(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dn_dance_selection_clear(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
int32_t dn_dance_selection_count_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// -1 when the dancer has no entry.
int32_t dn_dance_selection_index_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id);
// -1 for a null selection or an index outside the entries.
int32_t dn_dance_selection_dancer_id_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t index);
// True with the entry's range (either output may be null) when the dancer has an entry.
bool dn_dance_selection_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                              int32_t* start, int32_t* end);
// Sets the range of the dancer's entry (of every entry for id -1), keeping its fades;
// else a new entry at the front with fades 5 frames inside the range (the range's ends
// for ranges of 10 frames or fewer). Returns the error flag.
bool dn_dance_selection_insert_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                 int32_t start, int32_t end);
bool dn_dance_selection_set_all_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t start,
                                  int32_t end);
bool dn_dance_selection_set_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                              int32_t start, int32_t end);
void dn_dance_select_all_frames_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t document);
bool dn_dance_select_all_dancers_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t document,
                                   int32_t start, int32_t end);
bool dn_dance_selection_delete(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id);
// Of the first entry: start (0 when empty), end (-1 when empty), end - start (0).
int32_t dn_dance_selection_start_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
int32_t dn_dance_selection_end_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
int32_t dn_dance_selection_size_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dn_dance_selection_size_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t size);
void dn_dance_selection_move(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames);
bool dn_dance_selection_fade_in_out_active_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// The fades clamped into the entry's current range; -1 when the dancer has no entry.
int32_t dn_dance_selection_fade_in_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id);
int32_t dn_dance_selection_fade_out_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id);
// Stored as given; false when the dancer has no entry.
bool dn_dance_selection_fade_in_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                    int32_t frame);
bool dn_dance_selection_fade_out_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                     int32_t frame);
// Same entries with the same ranges, in any order (fades and clicks not compared).
bool dn_dance_selection_equal_f(DS_DANCE_SELECTION_TYPE_STRUCT** a, DS_DANCE_SELECTION_TYPE_STRUCT** b);
// The time of the last click on the selection, kept in its first entry (0 when empty);
// setting it on an empty selection does nothing.
int32_t dn_dance_selection_last_click_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection);
void dn_dance_selection_last_click_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t when);
