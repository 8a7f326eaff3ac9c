// The dance record (kind 2), its dance info and its dancers list.
#include "dn_dance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dc_documents.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "em_error_mgr.h"
#include "hms_human_skeleton.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton_copy.h"
#include "ky_key_frame.h"
#include "pf_preferences.h"
#include "sk_skeleton.h"
#include "st_strings.h"

namespace {

// The stage floor's own figure: never a dancer.
constexpr int32_t kStageFloorSkeletonId = int32_t(fourcc("SFSK"));
constexpr int32_t kNewDanceFrames = 100;

// Finds the info record afresh on each call and returns a pointer into it. Callers use the pointer
// at once rather than keep it across other calls. A null accessor name suppresses the debug
// message; the result is null either way.
DN_DANCE_INFO_TYPE_STRUCT* dn_info(int32_t document, const char* accessor)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dn_dance_data_hndl_get_f(document);
    if (!tree) {
        if (accessor)
            em_debug_printf("%s: NULL data handle document_id %hd", accessor, int16_t(document));
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_DANCE_INFO);
    // A record shorter than the struct counts as missing, so getters fall back to their defaults
    // instead of reading past its end.
    if (!info || (*info)->fixed_size < int32_t(sizeof(DN_DANCE_INFO_TYPE_STRUCT))) return nullptr;
    return reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(*info);
}

// Null both when the document has no tree and when the tree has no dancers array; the dancer
// functions below treat the two alike.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancers_array(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dn_dance_data_hndl_get_f(document);
    return tree ? dt_data_field_hndl_get_f(tree, DT_DATA_KIND_DANCERS_ARRAY) : nullptr;
}

// Both the stored rate and the preference pass through here, so the readers that divide by a rate
// get a positive number.
int32_t dn_rate_sound(int32_t rate)
{
    return rate > 0 ? rate : DN_DEFAULT_FRAME_RATE;
}

int32_t dn_preference_frame_rate()
{
    DT_DATA_HEADER_TYPE_STRUCT** preferences = pf_preferences_directory_hndl_get_f();
    if (!preferences) return DN_DEFAULT_FRAME_RATE;
    return dn_rate_sound(dtv_data_variable_long_get_f(preferences, DN_PREFERENCE_FRAME_RATE,
                                                      DN_DEFAULT_FRAME_RATE));
}

// A number of at most nine digits keeps every product below in range.
constexpr int32_t kTimeNumberLimit = 999999999;

// Tests before multiplying: the largest number let through is 99999999, which with a 9 appended
// gives exactly 999999999. One more digit is refused and the number stays as it was. Leading zeros
// do not use up the limit, because the test looks at the value and not at the digit count.
bool dn_digit_append(int32_t* number, char c)
{
    if (*number > kTimeNumberLimit / 10) return false;
    *number = *number * 10 + (c - '0');
    return true;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_data_hndl_get_f(int32_t document)
{
    return dt_data_hndl(dc_document_data_hndl_get_f(document));
}

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_create_f(int32_t document)
{
    // With an error already pending nothing is created, so null here does not have to mean that
    // this call failed.
    if (em_error_occurred_f()) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_create_f(DT_DATA_KIND_DANCE, document, 0);
    if (!dance) return nullptr;
    // A dance without an info record or a stage floor is still returned; only the missing part
    // goes without its defaults.
    if (DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCE_INFO)) {
        DN_DANCE_INFO_TYPE_STRUCT* fields = reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(*info);
        fields->number_of_frames = kNewDanceFrames;
        fields->frame_rate = DN_DEFAULT_FRAME_RATE;
        fields->previous_frame_ghost = 0;
        fields->next_frame_ghost = 0;
        fields->tempo = 1.0f;
        const int32_t rate = dn_preference_frame_rate();
        // The handle is followed again because the preference lookup ran in between; a pointer
        // taken before that call could be out of date if the record moved.
        fields = reinterpret_cast<DN_DANCE_INFO_TYPE_STRUCT*>(*info);
        fields->frame_rate = rate;
        // Without the hook the count is 0, so names start switched on only when exactly 2 colours
        // are reported.
        const uint32_t colors = dn_hooks.colors_available_get ? dn_hooks.colors_available_get() : 0;
        fields->show_names = colors == 2 ? 1 : 0;
    }
    if (DT_DATA_HEADER_TYPE_STRUCT** floor = dt_data_field_hndl_get_f(dance, DT_DATA_KIND_STAGE_FLOOR)) {
        // The floor's id is set before the hook runs, so the hook sees a floor that already has id
        // 0.
        dt_data_id_set(floor, 0);
        if (dn_hooks.stage_floor_initialize) dn_hooks.stage_floor_initialize(floor);
    }
    return dance;
}

// ---- dance info ----

int32_t dn_dance_number_of_frames_get_f(int32_t document)
{
    const DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, "dn_dance_number_of_frames_get_f");
    return info ? info->number_of_frames : 0;
}

void dn_dance_number_of_frames_set(int32_t document, int32_t frames)
{
    // An installed hook replaces the write below altogether: nothing is stored here, and storing
    // the count is left to the hook. dn_dance_number_of_frames_update_f takes the same route.
    if (dn_hooks.number_of_frames_set) {
        dn_hooks.number_of_frames_set(document, frames);
        return;
    }
    if (DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, "dn_dance_number_of_frames_set"))
        info->number_of_frames = frames;
}

int32_t dn_dance_frame_rate_get_f(int32_t document)
{
    // The null name keeps this getter quiet when there is no record. The fallback is 1, not the
    // default rate, and still lets callers divide by the result.
    const DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, nullptr);
    return info ? dn_rate_sound(info->frame_rate) : 1;
}

// Stores the rate unchecked. A value of 0 or less stays in the record as given and is only
// replaced by the default when it is read.
void dn_dance_frame_rate_set(int32_t document, int32_t rate)
{
    if (DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, "dn_dance_frame_rate_set"))
        info->frame_rate = rate;
}

// The fallback of 0 differs from the 1.0 a new dance starts with, so a caller can tell a missing
// record from an untouched tempo.
float dn_dance_tempo_get_f(int32_t document)
{
    const DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, "dn_dance_tempo_get_f");
    return info ? info->tempo : 0.0f;
}

void dn_dance_tempo_set(int32_t document, float tempo)
{
    if (DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, "dn_dance_tempo_set")) info->tempo = tempo;
}

// Generates a getter and setter pair for one flag of the info record. The function's own name,
// turned into a string, goes to dn_info for its debug message. Any non-zero field reads as true, a
// missing record reads as false, and the setter stores only 0 or 1.
#define DN_FLAG_ACCESSORS(get, set, field)                                                         \
    bool get(int32_t document)                                                                     \
    {                                                                                              \
        const DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, #get);                           \
        return info ? info->field != 0 : false;                                                    \
    }                                                                                              \
    void set(int32_t document, bool flag)                                                          \
    {                                                                                              \
        if (DN_DANCE_INFO_TYPE_STRUCT* info = dn_info(document, #set)) info->field = flag ? 1 : 0; \
    }

DN_FLAG_ACCESSORS(dn_dance_ghost_previous_get_f, dn_dance_ghost_previous_set, previous_frame_ghost)
DN_FLAG_ACCESSORS(dn_dance_ghost_next_get_f, dn_dance_ghost_next_set, next_frame_ghost)
DN_FLAG_ACCESSORS(dn_dance_show_names_get_f, dn_dance_show_names_set, show_names)
DN_FLAG_ACCESSORS(dn_dance_talking_notes_get_f, dn_dance_talking_notes_set, talking_notes)
#undef DN_FLAG_ACCESSORS

DT_DATA_HEADER_TYPE_STRUCT** dn_dance_stage_floor_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** tree = dn_dance_data_hndl_get_f(document);
    if (!tree) {
        em_debug_printf("dn_dance_stage_floor_get_f: NULL data handle document_id %hd",
                        int16_t(document));
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** floor = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_STAGE_FLOOR);
    // The id is put back to 0 on every look-up, so callers can count on it even when the floor's
    // record arrived with another id.
    if (floor) dt_data_id_set(floor, 0);
    return floor;
}

// ---- frames and times ----

void dn_dance_frame_number_to_string(int32_t frame, char* text)
{
    // Frames count from 0 inside and from 1 on screen, so frame 0 prints as "1". The caller's
    // buffer must hold 16 bytes.
    std::snprintf(text, 16, "%ld", long(frame) + 1);
}

// Writes minutes, seconds and the leftover frames within the second. At rate 180 there are 3
// frames a second: frame 200 gives 666 tenths, so 1 minute, 6 seconds and 200 % 3 = 2, printed as
// "1:06.2".
void dn_dance_frame_number_to_time_string(int32_t document, int32_t frame, char* text,
                                          int16_t size)
{
    const uint32_t rate = uint32_t(dn_dance_frame_rate_get_f(document));
    const uint32_t fps = rate / 60;
    // The product is taken in 64 bits because frame times 600 leaves 32 bits above frame 7158278.
    // The rate is at least 1, so the division is defined.
    const uint32_t tenths = uint32_t(uint64_t(uint32_t(frame)) * 600 / rate);
    const unsigned long minutes = tenths / 600;
    const unsigned long seconds = (tenths / 10) % 60;
    // Below 60 frames a minute there is less than one whole frame a second. The frame part is left
    // out, which also avoids a remainder by zero in the other branch.
    if (fps == 0) {
        st_nprintf_f(text, size, "%lu:%02lu", minutes, seconds);
    } else {
        const unsigned long part = uint32_t(frame) % fps;
        // With up to 9 frames a second the leftover is at most 8 and needs one digit. Above that
        // it is padded to two, so at 24 a second the fifth leftover frame prints as "05".
        if (fps <= 9)
            st_nprintf_f(text, size, "%lu:%02lu.%1lu", minutes, seconds, part);
        else
            st_nprintf_f(text, size, "%lu:%02lu.%02lu", minutes, seconds, part);
    }
}

// Reads the text in one pass, collecting digits in `current` and moving them up a place at each
// colon. "1:06.2" gives minutes 1, seconds 6, frames 2 and kind ':'; "6.2" gives seconds 6, frames
// 2 and kind '.'; "45" gives frames 45 and kind 1. Null or empty text is the plain number 0, not
// an error. On a 0 return neither output is written.
int16_t st_string_to_time_f(const char* text, DT_TIME_RECORD_TYPE* time, int32_t* frames)
{
    int16_t kind = 1;
    int32_t hours = 0, minutes = 0, current = 0, part = 0;
    for (const char* c = text; c && *c; ++c) {
        if (*c >= '0' && *c <= '9') {
            if (!dn_digit_append(&current, *c)) return 0;
        } else if (*c == ':') {
            hours = minutes;
            minutes = current;
            current = 0;
            kind = ':';
        } else if (*c == '.') {
            // A point after a colon does not change the kind, so '.' is returned only for seconds
            // and frames without minutes.
            if (kind != ':') kind = '.';
            // After the point only digits may follow up to the end; a second point or a later
            // colon makes the whole text invalid.
            for (++c; *c; ++c)
                if (*c < '0' || *c > '9' || !dn_digit_append(&part, *c)) return 0;
            // The inner loop has already reached the terminator. Going round the outer loop again
            // would step past it and read beyond the text.
            break;
        } else {
            return 0;
        }
    }
    // A plain number is handed over through `frames` with the seconds at 0; for a time, `frames`
    // gets only the digits after the point. Either output pointer may be null.
    if (time) *time = DT_TIME_RECORD_TYPE{hours, minutes, kind == 1 ? 0 : current, 0, 0};
    if (frames) *frames = kind == 1 ? current : part;
    return kind;
}

// Turns typed text into a zero-based frame. A leading sign makes it an offset from current_frame;
// without one, a time is a position and a plain number is a frame as shown to the user. The three
// flag pointers may each be null.
int32_t dn_dance_time_string_to_frame_number_f(int32_t document, const char* text,
                                               int32_t current_frame, bool* valid,
                                               bool* relative, bool* is_time)
{
    bool rel = false;
    int32_t sign = 1;
    const char* c = text ? text : "";
    if (*c == '-') {
        rel = true;
        sign = -1;
        ++c;
    }
    if (*c == '+') {
        rel = true;
        sign = 1;
        ++c;
    }
    // Written before the text is parsed, so it is also set for text that turns out to be invalid.
    if (relative) *relative = rel;
    DT_TIME_RECORD_TYPE time{};
    int32_t frames = 0;
    const int16_t kind = st_string_to_time_f(c, &time, &frames);
    if (kind == 0) {
        if (valid) *valid = false;
        if (is_time) *is_time = false;
        return -1;
    }
    const bool timed = kind == '.' || kind == ':';
    if (is_time) *is_time = timed;
    // Frames per second, kept as a fraction so that a rate of 90 counts as 1.5 and not 1.
    const float rate = float(dn_dance_frame_rate_get_f(document)) / 60.0f;
    const float seconds = float(time.minutes) * 60.0f + float(time.seconds);
    // At rate 180, "1:06.2" becomes 66 * 3 + 2 = 200, the frame that
    // dn_dance_frame_number_to_time_string prints that way.
    int64_t value = int64_t(seconds * rate + float(frames));
    int64_t result;
    // Only an unsigned plain number is shifted by one, undoing the +1 of
    // dn_dance_frame_number_to_string: "1" is frame 0. Times already count from 0, and an offset
    // such as "+5" moves by exactly 5.
    if (rel)
        result = int64_t(current_frame) + sign * value;
    else
        result = timed ? value : value - 1;
    // A result past the end is pulled back to the frame count and stays valid. One below 0 is
    // returned as it is but marked invalid; that covers "0" and empty text, which both come out as
    // -1.
    result = std::min<int64_t>(result, dn_dance_number_of_frames_get_f(document));
    if (valid) *valid = result >= 0;
    // The sum is kept in 64 bits until here; the lower bound keeps a large negative offset within
    // the returned type.
    return int32_t(std::max<int64_t>(result, INT32_MIN));
}

// ---- dancers ----

int32_t dn_dancer_count_get_f(int32_t document)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dn_dancers_array(document);
    return array ? dt_data_element_count_get_f(array) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_indexed_get_f(int32_t document, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dn_dancers_array(document);
    // Callers may pass any index: one outside the array gives null, as does a missing array.
    if (!array || index < 0 || index >= dt_data_element_count_get_f(array)) return nullptr;
    return dt_data_element_hndl_get_f(array, index);
}

DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_get_f(int32_t document, int32_t dancer_id)
{
    // Compares the stored ids instead of using the id as an index, so it also works on a list
    // whose ids are not in order yet. If two dancers share an id, the first one is returned.
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (dancer && dt_data_id_get_f(dancer) == dancer_id) return dancer;
    }
    return nullptr;
}

int32_t dn_dancer_index_get_f(int32_t document, int32_t dancer_id)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (dancer && dt_data_id_get_f(dancer) == dancer_id) return i;
    }
    return 0;
}

// Walks the list in index order, so when several dancers carry the same name the one with the
// lowest index is returned.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_hndl_get_by_name_f(int32_t document, const char* name)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        char text[256];
        dr_dancer_name_get(dancer, text);
        if (dancer && st_str_equal_f(text, name)) return dancer;
    }
    return nullptr;
}

// Appends a dancer whose id and letter follow on from the last one in the list; an empty list
// starts with id 0 and 'A'. A null skeleton is allowed and is what
// dn_dancer_add_from_skeleton_file_f passes for the reference figure. Nothing is added while an
// error is pending.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_f(int32_t document,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dn_dancers_array(document);
    if (!array || em_error_occurred_f()) return nullptr;
    const int32_t n = dt_data_element_count_get_f(array);
    int32_t id = 0;
    uint32_t letter = 'A';
    if (n > 0) {
        DT_DATA_HEADER_TYPE_STRUCT** last = dt_data_element_hndl_get_f(array, n - 1);
        char short_name[DR_DANCER_SHORT_NAME_SIZE];
        dr_dancer_short_name_get(last, short_name);
        id = dt_data_id_get_f(last) + 1;
        letter = dr_dancer_letter_after(short_name);
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dr_dancer_create_f(id, letter, skeleton);
    if (!dancer) return nullptr;
    // True means the insert failed. The new dancer then belongs to no list, so it has to be
    // disposed here.
    if (dt_data_element_hndl_insert_e(array, dancer, n)) {
        dt_data_dispose(dancer);
        return nullptr;
    }
    // Every change to the list leaves ids and colours in index order, so an appended
    // dancer is the only one to set; a list whose last id is out of order is set whole.
    // Setting them all on every add made a file of many figures quadratic to import.
    dr_dancer_ids_adjust_from(document, id == n ? n : 0);
    return dancer;
}

// Adds the dancer first and dresses it afterwards, because the name needs the letter that
// dn_dancer_add_f gives out. Without a file the dancer keeps the name and figure it was created
// with, and the steps on the copy and the file are passed over.
DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_from_skeleton_file_f(int32_t document,
                                                                const FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = nullptr;
    if (file) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** figure = sdc_skeleton_get_by_file_identifier_f(file);
        if (!figure) return nullptr;
        // A dancer on the reference figure keeps no skeleton of its own.
        if (!hms_human_skeleton_check_f(figure)) {
            // The dancer gets a duplicate, so the figure found for the file is not itself put into
            // the dance.
            copy = sk_skeleton_bounding_box_duplicate_f(figure);
            if (!copy) return nullptr;
        }
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(document, copy);
    if (!dancer) return nullptr;
    if (copy) {
        // The copy is stored as a reference to its figure file; the dancer's slot keeps the
        // only hold.
        dt_data_reference_add_f(copy, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
        dt_data_dispose(copy);
        if (DT_DATA_HEADER_TYPE_STRUCT** attributes = dt_data_field_hndl_get_f(dancer, DR_DATA_KIND_JOINT_ATTRIBUTES))
            dt_data_element_data_hndl_delete(dancer, attributes);
        // What the figure lent to the attributes just dropped is lent again.
        ky_key_frame_skeleton_bind_and_tell_e(dancer);
    }
    if (file) {
        dr_dancer_skeleton_file_set_f(dancer, file);
        char base[256], letter[DR_DANCER_SHORT_NAME_SIZE], name[256];
        hms_human_skeleton_name_get_from_file_id_f(file, base);
        dr_dancer_short_name_get(dancer, letter);
        // A file name "Figure" and the letter B give the name "Figure B".
        st_nprintf_f(name, sizeof name, "%s %s", base, letter);
        dr_dancer_name_set(dancer, name);
    }
    return dancer;
}

DT_DATA_HEADER_TYPE_STRUCT** dn_dancer_add_by_name_f(int32_t document, const char* name)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!name || !hms_human_skeleton_file_identifier_get_given_name_f(&file, name)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_from_skeleton_file_f(document, &file);
    // Replaces the name built from file and letter, so the dancer can later be found under exactly
    // the name asked for.
    if (dancer) dr_dancer_name_set(dancer, name);
    return dancer;
}

bool dn_dancer_add_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // True means failure, as with the other functions ending in _e. It is also true when the
    // dancer was added but an error is pending afterwards.
    return !dn_dancer_add_f(document, skeleton) || em_error_occurred_f();
}

// Takes the skeletons from the front of the list one at a time and makes a dancer of each,
// stopping at the first error. Dancers added before the error stay in the dance.
bool dn_dancers_add_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** list)
{
    const int32_t count = list ? sk_skeleton_list_skeleton_count_get_f(list) : 0;
    for (int32_t i = 0; i < count && !em_error_occurred_f(); ++i) {
        // Index 0 is right on every pass: each pass that goes on has removed the front entry, so
        // the next skeleton has moved up. The count was taken before the loop for the same reason.
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_list_skeleton_get_f(list, 0);
        if (!skeleton) {
            em_error_report_with_string("dn_dancers_add_e - skeleton_hndl == NULL");
            break;
        }
        if (dt_data_id_get_f(skeleton) == kStageFloorSkeletonId) {
            dt_data_element_data_hndl_delete(list, skeleton);
            continue;
        }
        // The dancer takes over the list's hold of the skeleton.
        dt_data_element_delete_e(list, 0);
        if (dn_dancer_add_e(document, skeleton)) break;
    }
    // Reached from every way out of the loop, so skeletons not yet handed over after an error go
    // with the list.
    dt_data_dispose(list);
    return em_error_occurred_f();
}

// True does not always mean the dancer stayed out. A refused insert leaves it with the caller, but
// a failed bind is reported after the insert, when the dancer is already in the list.
bool dn_dancer_insert_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dn_dancers_array(document);
    if (!array || !dancer) return true;
    if (dt_data_element_hndl_insert_e(array, dancer, -1)) return true;
    // The record arrives with an id from elsewhere, so the whole list is numbered again, not just
    // the new dancer.
    dr_dancer_ids_adjust(document);
    // A copied record comes without its figure.
    if (!ky_key_frame_skeleton_bound_f(dancer) && ky_key_frame_skeleton_bind_and_tell_e(dancer)) return true;
    return em_error_occurred_f();
}

bool dn_dance_figures_bind_e(DT_DATA_HEADER_TYPE_STRUCT** dance, bool tell)
{
    if (!dance || !dt_data_is_directory_f(dance)) return em_error_occurred_f();
    // Remembers how many errors were there before, so that the ones added by binding can be told
    // apart and removed at the end.
    const int16_t before = em_error_count_get_f();
    bool unbound = false;
    // Both parents hold dancers among their children. Children of another kind and dancers already
    // bound are skipped, so calling this again on a bound dance changes nothing.
    auto bind_children = [&](DT_DATA_HEADER_TYPE_STRUCT** parent, bool floor) {
        if (!parent || !dt_data_is_directory_f(parent)) return;
        for (int32_t i = 0; i < dt_data_element_count_get_f(parent); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dt_data_element_hndl_get_f(parent, i);
            if (!dancer || dt_data_kind_get_f(dancer) != DT_DATA_KIND_DANCER || ky_key_frame_skeleton_bound_f(dancer))
                continue;
            // The floor's figure is stored without its skeleton: the floor builds it from
            // its own data when the figure is first asked for. Bound here it would find no
            // figure that fits and tell the user so at every open of a saved dance.
            if (floor && !dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON) &&
                !dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_FILE_PATH))
                continue;
            // The return value is not used; whether the dancer ended up bound decides. A bind may
            // report problems and still give the dancer a figure, and such reports are only shown
            // and dropped below.
            ky_key_frame_skeleton_bind_e(dancer);
            unbound = unbound || !ky_key_frame_skeleton_bound_f(dancer);
        }
    };
    bind_children(dt_data_field_hndl_get_f(dance, DT_DATA_KIND_DANCERS_ARRAY), false);
    bind_children(dt_data_field_hndl_get_f(dance, DT_DATA_KIND_STAGE_FLOOR), true);
    // Leaves before the errors are cut back, so the reason for the failure is still on the stack
    // for the caller.
    if (unbound) return true;
    if (em_error_count_get_f() > before) {
        // Only a stack of our own is shown: an earlier failure stays the caller's.
        if (tell && before == 0) em_error_display();
        // Cuts the stack back to its earlier height: with 2 errors before and 5 now, the 3 added
        // here go and the first 2 stay.
        em_error_count_set(before);
    }
    return em_error_occurred_f();
}

// Removing a dancer moves the later ones down, and their ids with them: of 0, 1, 2, deleting 1
// turns 2 into 1. Ids a caller kept from before may then name another dancer. An unknown id
// removes nothing and is not an error.
bool dr_dancer_delete_e(int32_t document, int32_t dancer_id)
{
    DT_DATA_HEADER_TYPE_STRUCT** array = dn_dancers_array(document);
    if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_get_f(document, dancer_id))
        dt_data_element_data_hndl_delete(array, dancer);
    dr_dancer_ids_adjust(document);
    sdc_skeleton_documents_unused_purge();
    return em_error_occurred_f();
}

int32_t dr_dancer_ids_adjust(int32_t document)
{
    return dr_dancer_ids_adjust_from(document, 0);
}

// Restores the rule that a dancer's id is its index, and sets its colour index to the index plus
// 5, so dancer 0 gets 5 and dancer 3 gets 8. A negative `first` starts at 0; one at or past the
// count changes nothing.
int32_t dr_dancer_ids_adjust_from(int32_t document, int32_t first)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = std::max(first, 0); i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        dt_data_id_set(dancer, i);
        if (DT_DATA_HEADER_TYPE_STRUCT** info = dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_INFO))
            reinterpret_cast<DR_DANCER_INFO_TYPE_STRUCT*>(*info)->normal_color_index = int16_t(i + 5);
    }
    return n;
}

// Gives a child record of this kind to each dancer that lacks one and leaves existing ones alone.
// It stops at the first failure without undoing, so earlier dancers keep their new record; a
// repeated call carries on from there.
bool dn_dance_data_add_e(int32_t document, int32_t kind)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer || dt_data_field_hndl_get_f(dancer, kind)) continue;
        if (!dt_data_element_add_if_not_found_f(dancer, kind) || em_error_occurred_f()) return true;
    }
    return em_error_occurred_f();
}

void dn_dance_data_delete_e(int32_t document, int32_t kind)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        if (DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_field_hndl_get_f(dancer, kind))
            dt_data_element_data_hndl_delete(dancer, child);
    }
}

// ---- whole dance ----

int32_t dn_dance_last_key_frame_get_f(int32_t document)
{
    int32_t last = 0;
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i)
        last = std::max(last, ky_key_frame_last_get_f(dn_dancer_hndl_indexed_get_f(document, i)));
    return last + 1;
}

bool dn_dance_number_of_frames_update_f(int32_t document)
{
    // One more again, so a last key at 99 asks for 101 frames. The count is only ever raised here,
    // never cut down to the keys.
    const int32_t wanted = dn_dance_last_key_frame_get_f(document) + 1;
    if (dn_dance_number_of_frames_get_f(document) >= wanted) return false;
    dn_dance_number_of_frames_set(document, wanted);
    return true;
}

int32_t dn_dance_last_frame_get_f(int32_t document)
{
    // Keys may lie beyond the frame count: with a last key at 120 and 100 frames the result is
    // 100, not 121.
    return std::min(dn_dance_last_key_frame_get_f(document), dn_dance_number_of_frames_get_f(document));
}

int16_t dn_dance_height_max_get_f(int32_t document)
{
    // Starting from 0 means the result is never negative, and is 0 without dancers.
    int16_t highest = 0;
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i)
        highest = std::max(highest, ky_key_frame_height_max_get_f(dn_dancer_hndl_indexed_get_f(document, i)));
    return highest;
}

// True when no dancer holds a skeleton record of its own, which includes a dance without dancers.
// One such record is enough for false.
bool dn_dance_version_1_check_f(int32_t document)
{
    const int32_t n = dn_dancer_count_get_f(document);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (dancer && dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON)) return false;
    }
    return true;
}

// Builds the new dance dancer by dancer and gives up as a whole: if one dancer fails, the partly
// filled copy is disposed and null returned. The source dance is only read.
DT_DATA_HEADER_TYPE_STRUCT** dn_dance_frame_get_f(int32_t document, int32_t frame,
                                                  DT_DATA_HEADER_TYPE_STRUCT** selection,
                                                  bool selected_only, bool range)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_create_f(DT_DATA_KIND_DANCE, 0, 0);
    if (!copy) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** array = dt_data_field_hndl_get_f(copy, DT_DATA_KIND_DANCERS_ARRAY);
    const int32_t n = dn_dancer_count_get_f(document);
    bool failed = array == nullptr;
    for (int32_t i = 0; i < n && !failed; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        if (!dancer) continue;
        int32_t start = 0, end = 0;
        // The selection is looked up by dancer id and also supplies the start and end used for a
        // range; without `range` only `frame` counts.
        const bool selected = dn_dance_selection_get_f(selection, dt_data_id_get_f(dancer), &start, &end);
        if (selected_only && !selected) continue;
        DT_DATA_HEADER_TYPE_STRUCT** one =
            range ? ky_key_frame_duplicate_selection_f(dancer, start, end, frame)
                  : ky_key_frame_duplicate_f(dancer, frame);
        if (!one) {
            failed = true;
            break;
        }
        // A dancer the array refused is not part of the copy yet, so disposing the copy below
        // would miss it; it is disposed here.
        if (dt_data_element_hndl_insert_e(array, one, -1)) {
            dt_data_dispose(one);
            failed = true;
        }
        failed = failed || em_error_occurred_f();
    }
    if (failed) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

int16_t dn_dance_animate_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** playback,
                           const void* draw_parameters)
{
    // Playback marks its own record to re-align the clock before the first frame.
    if (!playback || !dn_hooks.dance_animate) return 0;
    return dn_hooks.dance_animate(document, playback, draw_parameters);
}
