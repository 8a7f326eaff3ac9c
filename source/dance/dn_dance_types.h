// The stored layouts of a dance: the dance info, the dancer info and the dancer's notes,
// colour map and voice, the dance selection, the key arrays and the head of typed
// per-key data. Every struct here is a record (or element) image in memory: 2-byte
// packing and the sizes the disk image expects, checked below. Their field tables go
// to the type dictionary through dn_dance_types_register.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"
#include "qt_types.h"

constexpr int32_t KY_DATA_KIND_LOCATIONS = int32_t(fourcc("KYLf"));
constexpr int32_t KY_DATA_KIND_HEIGHTS = int32_t(fourcc("KYHf"));
constexpr int32_t DR_DATA_KIND_VOICE = int32_t(fourcc("VOIC"));
constexpr int32_t DR_DATA_KIND_COLOR_TABLE = int32_t(fourcc("COLR"));
constexpr int32_t DR_DATA_KIND_JOINT_ATTRIBUTES = int32_t(fourcc("JATA"));
constexpr int32_t KFD_SIGNATURE = int32_t(fourcc("KFDH"));

#pragma pack(push, 2)

// Kind 16.
struct DN_DANCE_INFO_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int32_t number_of_frames;
    int16_t animation_type;
    int32_t frame_rate;  // frames per minute
    uint8_t previous_frame_ghost;
    uint8_t next_frame_ghost;
    uint8_t show_names;
    uint8_t talking_notes;
    float tempo;
    int32_t unused2;
    int32_t unused3;
    int32_t unused4;
};
static_assert(sizeof(DN_DANCE_INFO_TYPE_STRUCT) == 114);
static_assert(offsetof(DN_DANCE_INFO_TYPE_STRUCT, frame_rate) == 90);
static_assert(offsetof(DN_DANCE_INFO_TYPE_STRUCT, tempo) == 98);

// Kind 10.
struct DR_DANCER_INFO_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t dancer_kind;
    GM_COLOR_TYPE normal_color;
    int16_t normal_color_index;
    GM_COLOR_TYPE hilite_color;
    int16_t hilite_color_index;
    char dancer_name[60];
    char dancer_short_name[4];
    uint8_t dont_pin_to_floor;
    char locked;
    int16_t line_width_x;
    int16_t line_width_y;
    int16_t color_scheme;
    int16_t transfer_mode;
    float dancer_height;
    char joint_angles_interp_mode;
    char altitude_interp_mode;
    char path_interp_mode;
    char unused;
};
static_assert(sizeof(DR_DANCER_INFO_TYPE_STRUCT) == 188);
static_assert(offsetof(DR_DANCER_INFO_TYPE_STRUCT, dancer_name) == 106);
static_assert(offsetof(DR_DANCER_INFO_TYPE_STRUCT, dont_pin_to_floor) == 170);
static_assert(offsetof(DR_DANCER_INFO_TYPE_STRUCT, dancer_height) == 180);
static_assert(offsetof(DR_DANCER_INFO_TYPE_STRUCT, joint_angles_interp_mode) == 184);

constexpr int16_t DR_DANCER_NAME_SIZE = 60;
constexpr int16_t DR_DANCER_SHORT_NAME_SIZE = 4;

// An element of the notes (kind 33): the header's id is the frame.
struct DR_DANCER_FRAME_NOTE_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    char note_text[256];
};
static_assert(sizeof(DR_DANCER_FRAME_NOTE_TYPE) == 272);

// Kind 42.
struct BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t number_of_joints;
    uint8_t initialized;
    GM_COLOR_TYPE color_array[44];
};
static_assert(sizeof(BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT) == 440);
static_assert(offsetof(BD_BODY_JOINT_COLOR_MAP_TYPE_STRUCT, color_array) == 88);

struct TTS_VOICE_DESCRIPTION_TYPE {
    int32_t creator;
    int32_t id;
    int16_t operating_system;
    int32_t version;
    char name[63];
    int16_t gender;
    int16_t age;
    int16_t language;
    int16_t region;
    int32_t reserved[4];
};
static_assert(sizeof(TTS_VOICE_DESCRIPTION_TYPE) == 102);
static_assert(offsetof(TTS_VOICE_DESCRIPTION_TYPE, gender) == 78);

// 'VOIC', with the small header.
struct DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    uint8_t voice_on;
    TTS_VOICE_DESCRIPTION_TYPE voice_descrition;
};
static_assert(sizeof(DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT) == 148);
static_assert(offsetof(DR_DANCER_VOICE_DESCRIPTION_TYPE_STRUCT, voice_descrition) == 46);

// Kind 6: the fixed part, then DS_DANCER_SELECTION_TYPE elements.
struct DS_DANCE_SELECTION_TYPE_FIXED {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t selection_kind;
};
static_assert(sizeof(DS_DANCE_SELECTION_TYPE_FIXED) == 86);

struct DS_DANCER_SELECTION_TYPE {
    int32_t dancer_id;
    int32_t last_click_time;
    int16_t last_click_point_y;
    int16_t last_click_point_x;
    DT_SELECTION_TYPE_STRUCT selection;
};
static_assert(sizeof(DS_DANCER_SELECTION_TYPE) == 28);

// The head of typed per-key data ('KFDH').
struct KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE {
    int32_t header_size;  // 20
    int32_t signature;    // 'KFDH'
    int32_t element_type_count;
    int32_t element_type;
    int32_t count;
};
static_assert(sizeof(KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE) == 20);

struct KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE header_info;
};
static_assert(sizeof(KFD_KEY_FRAME_DATA_HEADER_TYPE_STRUCT) == 104);

// 'KYLf' and 'KYHf': the head, then the stamp of the last stored 16-bit copy.
struct KY_KEY_FLOAT_ARRAY_FIXED {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    KFD_KEY_FRAME_DATA_HEADER_INFO_TYPE header_info;
    int32_t saved_change_stamp;
};
static_assert(sizeof(KY_KEY_FLOAT_ARRAY_FIXED) == 108);

typedef float ky_key_frame_coord_type;
typedef uint16_t un_unit_angle_type;
typedef int16_t gm_2d_coord_type;

struct KY_KEY_FRAME_LOCATION_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    ky_key_frame_coord_type x;
    ky_key_frame_coord_type z;
};
static_assert(sizeof(KY_KEY_FRAME_LOCATION_TYPE) == 24);

struct KY_KEY_FRAME_HEIGHT_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    ky_key_frame_coord_type y;
};
static_assert(sizeof(KY_KEY_FRAME_HEIGHT_TYPE) == 20);

struct KY_KEY_FRAME_TURN_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    un_unit_angle_type angle;
};
static_assert(sizeof(KY_KEY_FRAME_TURN_TYPE) == 18);

struct KY_KEY_FRAME_SHORT_LOCATION_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    gm_2d_coord_type x;
    gm_2d_coord_type z;
};
static_assert(sizeof(KY_KEY_FRAME_SHORT_LOCATION_TYPE) == 20);

struct KY_KEY_FRAME_SHORT_HEIGHT_TYPE {
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    gm_2d_coord_type y;
};
static_assert(sizeof(KY_KEY_FRAME_SHORT_HEIGHT_TYPE) == 18);

#pragma pack(pop)

// A body-angle key: the element header, then one UQ_QUATERNION per active joint.
constexpr int32_t KY_BODY_ANGLES_ELEMENT_SIZE(int32_t joints)
{
    return int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT)) + joints * int32_t(sizeof(UQ_QUATERNION));
}

// The exact element size of a key array kind whose layout is fixed, 0 for other kinds
// (body angles depend on the skeleton; typed data on its head).
int32_t ky_key_kind_element_size_get_f(int32_t kind);

// Hands the field tables of these layouts to the type dictionary and installs the
// key-frame table builders for body angles and typed per-key data (with the
// skeleton's tables, which dancers carry). Safe to call again.
void dn_dance_types_register();
// The dance model's start-up: its stored types (paste parameters, snap and mirror
// settings among them), the documents' dance kind and the built-in figure outline.
void dn_dance_library_install();
