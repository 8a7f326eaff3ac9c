// The dance selection record (kind 6) and its entries.
#include "ds_dance_selection.h"

#include <algorithm>
#include <cstring>

#include "dn_dance.h"
#include "em_error_mgr.h"

namespace {

// Ranges of this many frames or fewer get no fade ramps inside them.
constexpr int32_t kFadeFrames = 5;

// Counts a null selection as empty, so the loops and lookups built on this do nothing for null.
int32_t ds_count(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection ? dt_data_element_count_get_f(selection) : 0;
}

// Points into the selection's own storage, so writing through it changes the entry. The index is
// not checked here, and an insertion at the front shifts every index, so look the entry up again
// after one.
DS_DANCER_SELECTION_TYPE* ds_entry(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t index)
{
    return reinterpret_cast<DS_DANCER_SELECTION_TYPE*>(
        dt_data_element_index_ptr_get_f(selection, index));
}

DS_DANCER_SELECTION_TYPE* ds_entry_of(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id)
{
    const int32_t index = dn_dance_selection_index_get_f(selection, dancer_id);
    return index < 0 ? nullptr : ds_entry(selection, index);
}

// The record is packed: its fields are read into values before std::min and std::max,
// which take references.
int32_t ds_fade_in(const DT_SELECTION_TYPE_STRUCT& s)
{
    // The stored fade-in may lie outside the range, since changing a range leaves it alone. It is
    // held between start and end - 1: a stored 15 stays 15 in 10 to 30 but reads as 12 in 10 to
    // 13. For an empty range the start wins.
    const int32_t start = s.selection_start, real_start = s.real_selection_start, end = s.selection_end;
    return std::max(start, std::min(real_start, end - 1));
}

int32_t ds_fade_out(const DT_SELECTION_TYPE_STRUCT& s)
{
    // Keeps the fade-out at least one frame after the clamped fade-in and no later than the end.
    // In the range 10 to 13 with a fade-in of 12, a stored 25 or a stored 5 both read as 13.
    const int32_t end = s.selection_end, real_end = s.real_selection_end;
    return std::min(end, std::max(real_end, ds_fade_in(s) + 1));
}

} // namespace

DS_DANCE_SELECTION_TYPE_STRUCT** dn_dance_selection_create_f()
{
    return dt_data_create_f(DT_DATA_KIND_DANCE_SELECTION, 0, 0);
}

void dn_dance_selection_dispose(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    dt_data_dispose(selection);
}

// Drops the entries but keeps the record itself, so the handle can be filled again.
void dn_dance_selection_clear(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (selection) dt_data_element_count_set_e(selection, 0);
}

int32_t dn_dance_selection_count_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return ds_count(selection);
}

int32_t dn_dance_selection_index_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id)
{
    const int32_t n = ds_count(selection);
    for (int32_t i = 0; i < n; ++i)
        if (ds_entry(selection, i)->dancer_id == dancer_id) return i;
    return -1;
}

int32_t dn_dance_selection_dancer_id_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t index)
{
    if (index < 0 || index >= ds_count(selection)) return -1;
    return ds_entry(selection, index)->dancer_id;
}

// Without an entry the outputs are left untouched, so callers must set them beforehand or check
// the answer.
bool dn_dance_selection_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                              int32_t* start, int32_t* end)
{
    const DS_DANCER_SELECTION_TYPE* entry = ds_entry_of(selection, dancer_id);
    if (!entry) return false;
    if (start) *start = entry->selection.selection_start;
    if (end) *end = entry->selection.selection_end;
    return true;
}

// Looks for entries to change first and adds one only if the dancer has none, which keeps entries
// to one per dancer. An entry that is changed keeps its place in the order and its stored fades.
bool dn_dance_selection_insert_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                 int32_t start, int32_t end)
{
    if (!selection) return em_error_occurred_f();
    const int32_t n = ds_count(selection);
    for (int32_t i = 0; i < n; ++i) {
        DS_DANCER_SELECTION_TYPE* entry = ds_entry(selection, i);
        if (dancer_id != -1 && entry->dancer_id != dancer_id) continue;
        entry->selection.selection_start = start;
        entry->selection.selection_end = end;
        // A given id matches one entry at most, so the search stops there, while id -1 goes on
        // through them all.
        if (dancer_id != -1) return em_error_occurred_f();
    }
    // Id -1 means every entry and not a dancer, so it must never be stored as one. On an empty
    // selection it adds nothing.
    if (dancer_id == -1) return em_error_occurred_f();
    DS_DANCER_SELECTION_TYPE entry = {dancer_id, 0, 32000, 32000, {start, end, start + kFadeFrames,
                                                                     end - kFadeFrames}};
    // The two fades must leave room between them. A range of 0 to 20 gets 5 and 15; 0 to 10 would
    // get 5 and 5, so the fades move out to 0 and 10; 0 to 11 just passes with 5 and 6.
    if (!(entry.selection.real_selection_start < entry.selection.real_selection_end)) {
        entry.selection.real_selection_start = start;
        entry.selection.real_selection_end = end;
    }
    char bytes[sizeof entry];
    std::memcpy(bytes, &entry, sizeof entry);
    // Index 0 puts the new entry at the front, where the functions that read only the first entry
    // will find it.
    return dt_data_element_insert_e(selection, bytes, 0);
}

bool dn_dance_selection_set_all_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t start,
                                  int32_t end)
{
    return dn_dance_selection_insert_e(selection, -1, start, end);
}

// Clearing first makes this dancer the only one selected and gives it fresh fades, as its old
// entry is gone. With id -1 the selection ends up empty.
bool dn_dance_selection_set_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                              int32_t start, int32_t end)
{
    dn_dance_selection_clear(selection);
    return dn_dance_selection_insert_e(selection, dancer_id, start, end);
}

// Changes the range of the dancers already selected and adds none. The stored fades stay and are
// clamped when read.
void dn_dance_select_all_frames_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t document)
{
    const int32_t last = dn_dance_last_key_frame_get_f(document);
    const int32_t n = ds_count(selection);
    for (int32_t i = 0; i < n; ++i) {
        ds_entry(selection, i)->selection.selection_start = 0;
        ds_entry(selection, i)->selection.selection_end = last;
    }
}

// Each dancer goes in at the front, so the entries end up in reverse order and the document's last
// dancer becomes the first entry. A failed insertion stops the loop and leaves the dancers added
// so far selected.
bool dn_dance_select_all_dancers_e(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t document,
                                   int32_t start, int32_t end)
{
    dn_dance_selection_clear(selection);
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (dancer && dn_dance_selection_insert_e(selection, dt_data_id_get_f(dancer), start, end))
            return true;
    }
    return em_error_occurred_f();
}

bool dn_dance_selection_delete(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id)
{
    const int32_t index = dn_dance_selection_index_get_f(selection, dancer_id);
    // A dancer that is not selected is no error in itself; the answer is just the current error
    // flag.
    if (index < 0) return em_error_occurred_f();
    return dt_data_element_delete_e(selection, index);
}

int32_t dn_dance_selection_start_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return ds_count(selection) > 0 ? ds_entry(selection, 0)->selection.selection_start : 0;
}

int32_t dn_dance_selection_end_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return ds_count(selection) > 0 ? ds_entry(selection, 0)->selection.selection_end : -1;
}

// The end is exclusive, so the difference is the number of frames: 10 to 30 gives 20.
int32_t dn_dance_selection_size_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    if (ds_count(selection) == 0) return 0;
    const DT_SELECTION_TYPE_STRUCT& s = ds_entry(selection, 0)->selection;
    return s.selection_end - s.selection_start;
}

// Keeps each entry's start and moves its end. The stored fades are not touched, so a shorter range
// relies on the clamping in the fade getters.
void dn_dance_selection_size_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t size)
{
    const int32_t n = ds_count(selection);
    for (int32_t i = 0; i < n; ++i) {
        DT_SELECTION_TYPE_STRUCT& s = ds_entry(selection, i)->selection;
        s.selection_end = s.selection_start + size;
    }
}

// Shifts the fades along with the range, so the ramps keep their place in it: 10 to 30 with fades
// 15 and 25, moved by 5, becomes 15 to 35 with fades 20 and 30. Nothing stops a negative move from
// going below frame 0.
void dn_dance_selection_move(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frames)
{
    const int32_t n = ds_count(selection);
    for (int32_t i = 0; i < n; ++i) {
        DT_SELECTION_TYPE_STRUCT& s = ds_entry(selection, i)->selection;
        s.selection_start += frames;
        s.selection_end += frames;
        s.real_selection_start += frames;
        s.real_selection_end += frames;
    }
}

// Judges by the first entry alone: 5 frames answer false, 6 answer true.
bool dn_dance_selection_fade_in_out_active_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return dn_dance_selection_size_get_f(selection) > kFadeFrames;
}

int32_t dn_dance_selection_fade_in_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id)
{
    const DS_DANCER_SELECTION_TYPE* entry = ds_entry_of(selection, dancer_id);
    return entry ? ds_fade_in(entry->selection) : -1;
}

int32_t dn_dance_selection_fade_out_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id)
{
    const DS_DANCER_SELECTION_TYPE* entry = ds_entry_of(selection, dancer_id);
    return entry ? ds_fade_out(entry->selection) : -1;
}

// The frame is not checked against the range, so the getter may answer another one: 50 set on a
// range of 10 to 30 reads back as 29.
bool dn_dance_selection_fade_in_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                    int32_t frame)
{
    DS_DANCER_SELECTION_TYPE* entry = ds_entry_of(selection, dancer_id);
    if (!entry) return false;
    entry->selection.real_selection_start = frame;
    return true;
}

bool dn_dance_selection_fade_out_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t dancer_id,
                                     int32_t frame)
{
    DS_DANCER_SELECTION_TYPE* entry = ds_entry_of(selection, dancer_id);
    if (!entry) return false;
    entry->selection.real_selection_end = frame;
    return true;
}

// With equal counts and one entry per dancer, finding each entry of a in b is enough, and the
// reverse search is not needed. A null selection equals an empty one.
bool dn_dance_selection_equal_f(DS_DANCE_SELECTION_TYPE_STRUCT** a, DS_DANCE_SELECTION_TYPE_STRUCT** b)
{
    const int32_t n = ds_count(a);
    if (n != ds_count(b)) return false;
    for (int32_t i = 0; i < n; ++i) {
        const DS_DANCER_SELECTION_TYPE* entry = ds_entry(a, i);
        const DS_DANCER_SELECTION_TYPE* other = ds_entry_of(b, entry->dancer_id);
        if (!other || other->selection.selection_start != entry->selection.selection_start ||
            other->selection.selection_end != entry->selection.selection_end)
            return false;
    }
    return true;
}

int32_t dn_dance_selection_last_click_get_f(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    return selection && ds_count(selection) > 0 ? ds_entry(selection, 0)->last_click_time : 0;
}

// The time belongs to whichever entry is first, so a newly inserted dancer or a clear puts it out
// of reach of the getter.
void dn_dance_selection_last_click_set(DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t when)
{
    if (selection && ds_count(selection) > 0) ds_entry(selection, 0)->last_click_time = when;
}
