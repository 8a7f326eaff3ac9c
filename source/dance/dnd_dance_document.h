// The dance document (document kind 0): its function table in the document layer, what
// happens to a dance tree read from a file (old record kinds removed, damaged key arrays
// dropped, 16-bit floor locations and heights turned back into floats, repairs) and what
// a saved tree holds (version records, 16-bit copies of the location and height keys,
// the file kind that tells older versions whether they can read it).
//
// A dance file comes from outside: open checks every dancer's figure and key arrays
// before anything trusts them, refuses a tree that is not a dance with a clear error,
// and never changes a document that is already open.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"

// File kinds of dance files: 1 ('DAN2') and 13 ('DANC', readable by older versions).
constexpr int16_t DND_FILE_KIND_DANCE = 1;
constexpr int16_t DND_FILE_KIND_DANCE_VERSION_1 = 13;
constexpr int16_t DND_FILE_KIND_STANCE_VERSION_1 = 14;
// The fixed size of the stage floor record; older files hold 128 bytes without `units`.
constexpr int32_t DND_STAGE_FLOOR_SIZE = 136;
constexpr int32_t DND_STAGE_FLOOR_OLD_SIZE = 128;
// Version record ids.
constexpr int32_t DND_VERSION_CREATED = 0;
constexpr int32_t DND_VERSION_SAVED = 1;
constexpr int32_t DND_VERSION_OLDEST_READER = 3;
constexpr int32_t DND_VERSION_SYSTEM = int32_t(fourcc("OSED"));
// The window-save array (kind 30) read first when the windows are reopened; the one
// with id 0 holds the same placements for older readers.
constexpr int32_t DND_WINDOW_SAVE_ID = int32_t(fourcc("WS30"));

// Installs the dance kind's function table and the figure files' view of dancers.
void dnd_dance_document_kind_install();

// The kind's functions.
void dn_dance_function_create(int32_t document);
// The error flag; a refused file leaves its error pending and the document layer then
// disposes the document.
uint8_t dn_dance_function_open(int32_t document, int32_t file_reference);
uint8_t dnd_dance_document_save_e(int32_t document, int32_t file_reference);
void dn_dance_document_function_dispose(int32_t document);

// Window kinds a dance is shown in.
enum : int16_t {
    DND_WINDOW_FIGURE_EDITOR = 1,
    DND_WINDOW_STAGE = 2,
    DND_WINDOW_STANCE_PALETTE = 3,
    DND_WINDOW_TIME_LINE = 4,
    DND_WINDOW_CAMERA = 15,
};
// The title of one of the document's windows (at most 256 characters with the end).
void dn_dance_window_title_get(int32_t document, int32_t window, int16_t window_kind, const char* document_name,
                               char* title);
// Reopens the dance's saved windows, or opens a new stage or time-line window when it
// has none; asks first when the file carries a version warning (declining is a user
// cancel). 0 when the dance has no record tree, the user declined or the new window
// could not be made.
uint8_t dn_dance_function_windows_open_f(int32_t document);

// Repairs, callable on their own. Fix: drops key elements that break the frame order;
// true when nothing had to go (with `report_only` nothing is dropped). Quaternions: an
// all-zero body-angle quaternion becomes the identity.
bool dnd_dance_document_fix_f(int32_t document, bool report_only);
void dnd_dance_quaternions_fix_f(int32_t document);

// 16-bit copies of the float location and height keys (value x 100, truncated) and back.
void dcv_dance_locations_and_altitude_to_short(int32_t document);
void dcv_dance_locations_and_altitude_to_float(int32_t document);
bool dcv_dancer_locations_to_short_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool dcv_dancer_altitudes_to_short_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool dcv_dancer_convert_locations_to_float_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
bool dcv_dancer_convert_altitude_to_float_e(DT_DATA_HEADER_TYPE_STRUCT** dancer);
