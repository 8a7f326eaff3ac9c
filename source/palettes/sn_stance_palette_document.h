// Stance palettes: a document (document kind 1) holding named whole-body poses of one
// figure. It is built like a dance of exactly one dancer: the stance record stands in
// the dancer's place, its body-angle keys are the stances (one key per stance) and a
// parallel name array names them.
//
// Two numberings are kept apart everywhere. The stance index is a live stance's
// position among the live stances in frame order (the grid, `selected_stance` and the
// pose getters use it); the stance id is the key's frame number (names, the stance
// edit window, the figure editor and new stances use it). They coincide until stances
// are deleted or moved.
//
// The reading half (sn_stance_palette_document.cpp) needs no window: a file preview
// opens a palette and reads its stances with it. The functions that ask the window
// list (selection through the palette window, the front palette, the palette of a
// skeleton, adding a dancer's pose) are in sn_stance_palette.cpp.
//
// Every function returns its neutral result (0, -1 or null) when the document has no
// data or the palette lacks its info, stance record, key array or name array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dn_dance_types.h"
#include "ds_dance_selection.h"
#include "sjv_joints_values.h"

#pragma pack(push, 2)

// Kind 22: how the palette window lays the stances out.
struct SN_STANCE_PALETTE_INFO_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t selected_stance;    // stance index, -1 none
    int16_t stance_width;       // a grid cell is 6 pixels wider
    int16_t stance_height;      // kept equal to stance_width
    uint8_t stance_view;        // simple-view code 0..5, or SN_STANCE_VIEW_NAMES_ONLY
    uint8_t show_names;
    int16_t number_of_columns;
    int16_t number_of_rows;
    int16_t drawing_style;      // absent in records written before styles existed
};
static_assert(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT) == 98);
static_assert(offsetof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT, selected_stance) == 84);
static_assert(offsetof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT, stance_view) == 90);
static_assert(offsetof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT, number_of_columns) == 92);
static_assert(offsetof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT, drawing_style) == 96);

// An element of the name array (kind 20): the header's id is the id of the stance it
// names.
struct SN_STANCE_NAME_TYPE_STRUCT {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    char name[40];
};
static_assert(sizeof(SN_STANCE_NAME_TYPE_STRUCT) == 56);

#pragma pack(pop)

typedef DT_DATA_HEADER_TYPE_STRUCT SN_STANCE_PALLETE_TYPE_STRUCT;

// The info record without its last field, as older versions wrote it.
constexpr int32_t SN_STANCE_PALETTE_INFO_OLD_SIZE = int32_t(offsetof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT, drawing_style));
constexpr uint8_t SN_STANCE_VIEW_NAMES_ONLY = 255;
constexpr int16_t SN_STANCE_DEFAULT_SIZE = 50;
constexpr int16_t SN_STANCE_DEFAULT_DRAWING_STYLE = 2;
// The style of palettes made on the built-in body.
constexpr int16_t SN_STANCE_OUTLINE_DRAWING_STYLE = 16;
// The longest stance name in bytes, without its end.
constexpr int32_t SN_STANCE_NAME_MAX = 39;
// Stance ids above this are not counted when the next free id is sought.
constexpr int32_t SN_STANCE_LAST_ID_LIMIT = 10000000;
// File kinds: 2 ('STN2', ".ovp") and the older 14 ('STNC').
constexpr int16_t SN_FILE_KIND_STANCE_PALETTE = 2;

// ---- the stored kinds and the document kind ----

// Hands the palette's field tables to the type dictionary.
void sn_stance_palette_types_register();
// Installs document kind 1 with the functions that need no window (create, open, save,
// dispose): enough to read a palette file, as a file preview does. The program installs
// the whole kind through sn_stance_palette_install (sn_stance_palette_window.h).
void sn_stance_palette_document_reading_install();

// The document functions.
void sn_stance_palette_document_create(int32_t document);
// Reads the file's tree and refuses (error pending, true) one that is not a palette
// every reader here may walk.
uint8_t sn_stance_palette_document_open(int32_t document, int32_t file_reference);

// ---- access ----

DT_DATA_HEADER_TYPE_STRUCT** sn_stance_palette_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** sn_stance_palette_info_hndl_get_f(int32_t document);
DT_DATA_HEADER_TYPE_STRUCT** sn_stance_info_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
// The stance record (the only element of the dancers array), its keys and its names.
DT_DATA_HEADER_TYPE_STRUCT** sn_stance_key_frames_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
DT_DATA_HEADER_TYPE_STRUCT** sn_stance_body_keys_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
DT_DATA_HEADER_TYPE_STRUCT** sn_stance_names_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);

int32_t sn_stance_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
// The id of the stance at the index, -1 when there is none.
int32_t sn_stance_index_to_id_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index);
// The index of the live stance of that id, -1 when there is none.
int32_t sn_stance_id_to_index_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id);

DT_DATA_DIRECTORY_TYPE_STRUCT** sn_stance_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
// Binds the skeleton to the stance record (null: the reference human skeleton); the
// error flag, 0 without data.
bool sn_stance_skeleton_set_e(int32_t document, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The stored style when the record holds one that is not 0, else 2.
int16_t sn_stance_drawing_style_get_f(DT_DATA_HEADER_TYPE_STRUCT** info);

// A new pose (the caller disposes it) of the stance at the index; null when the index,
// the key array or the skeleton is missing.
SJV_JOINTS_VALUES_TYPE_STRUCT** sn_stance_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index);
// The pose of the palette's selected stance, or null; needs no window.
SJV_JOINTS_VALUES_TYPE_STRUCT** sn_stance_joints_values_get_from_document_f(int32_t document);
// The selected index when it names a live stance, else -1.
int32_t sn_stance_selected_index_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette);
// One past the highest live stance id not above 10,000,000; 0 for an empty palette.
int32_t sn_stance_last_body_id_get_f(int32_t document);

// Copies the stance's name (at most 39 bytes and the end) into `text` (40 bytes) and
// returns it; without a name the text becomes empty and the result is null.
char* sn_stance_name_get_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id, char* text);
// Replaces or adds the name of the stance id undoably under the stamp. The name is cut
// to 39 bytes on a character boundary and the rest zero-filled, whatever its length.
// Returns the error flag.
bool sn_stance_name_set_e(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id, const char* name, int32_t stamp);
// The id of the first live name equal to the text ignoring case, -1 when none.
int32_t sn_stance_name_search_f(DT_DATA_HEADER_TYPE_STRUCT** palette, const char* text);

// A new palette bound to the skeleton (a copy is made; the built-in body is drawn in
// outlines), or -1.
int32_t sn_stance_create_from_skeleton_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A new palette on the dancer's figure (the dancer may be null), or -1; a half-made
// palette is disposed.
int32_t sn_stance_create_from_dancer_f(DT_DATA_HEADER_TYPE_STRUCT** dancer);
