// Mirroring the motion of selected dancers over their selected frames: floor location and
// height reflected about chosen values, facing (turn and root orientation), body shape
// (left and right twins exchanged and reflected) and the joints the snap settings name.
// The options live in a 'MIRd' directory (the 'MIRi' record, and optionally the stored
// joint selection and the skeleton it was made on); the defaults are kept in the
// preferences. Every change is saved as a snapshot before it is made, or written without
// per-key undo after one, so the edit bracket's undo restores the dance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dn_dance_types.h"

typedef DT_DATA_HEADER_TYPE_STRUCT DS_DANCE_SELECTION_TYPE_STRUCT;
typedef DT_DATA_DIRECTORY_TYPE_STRUCT mir_mirror_directory_hndl_type;

constexpr int32_t MIR_DATA_KIND_DIRECTORY = int32_t(fourcc("MIRd"));
constexpr int32_t MIR_DATA_KIND_INFO = int32_t(fourcc("MIRi"));
// No joint group chosen.
constexpr uint8_t MIR_NO_GROUP = 255;

// How the value mirrored about is found.
enum mir_around_kind_type : char {
    MIR_AROUND_ORIGIN = 0,
    MIR_AROUND_START = 1,
    MIR_AROUND_MIDDLE = 2,  // mean of the range start and end
    MIR_AROUND_END = 3,     // the range end (exclusive)
    MIR_AROUND_CURRENT_FRAME = 4,
    MIR_AROUND_OTHER = 5,   // the entry's `around`
};

#pragma pack(push, 2)
struct MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint8_t mirror_location[3];  // x, height, z
    float around[3];
    char around_kind[3];  // mir_around_kind_type
    uint8_t adjust_following_location[3];
    uint8_t mirror_snap;
    uint8_t mirror_facing;
    uint8_t mirror_joints;
    uint8_t selected_joints_only;
    uint8_t snap_rotate_z;
    uint8_t group_selection;  // grs_group_selection_id_type, MIR_NO_GROUP for none
};
#pragma pack(pop)
typedef MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT MIR_MIRROW_INFO_ARRAY_TYPE;
static_assert(sizeof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT) == 112);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, mirror_location) == 84);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, around) == 88);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, around_kind) == 100);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, adjust_following_location) == 103);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, mirror_snap) == 106);
static_assert(offsetof(MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT, group_selection) == 111);

// Facing axis flags: x, y, z; the callers set exactly one.
struct mir_axis_flags_type {
    uint8_t x;
    uint8_t y;
    uint8_t z;
};

// ---- settings ----

// A new directory holding the default settings; owned by the caller. Null on failure.
mir_mirror_directory_hndl_type** mir_mirror_directory_create_f();
// The preferences' settings, made with the defaults and stored there when missing (or
// when the stored ones lack a whole 'MIRi'). Owned by the preferences.
mir_mirror_directory_hndl_type** mir_mirror_default_get_f();
MIR_MIRROW_INFO_ARRAY_TYPE_STRUCT** mir_mirror_info_hndl_get_f(mir_mirror_directory_hndl_type** directory);
DT_DATA_HEADER_TYPE_STRUCT** mir_mirror_joints_selected_get_f(mir_mirror_directory_hndl_type** directory);
DT_DATA_DIRECTORY_TYPE_STRUCT** mir_mirror_joints_selected_skeleton_get_f(mir_mirror_directory_hndl_type** directory);
// Replace the stored joint selection by a duplicate / the stored skeleton by a hierarchy
// copy. The error flag.
bool mir_mirror_joints_selected_set_e(mir_mirror_directory_hndl_type** directory,
                                      DT_DATA_HEADER_TYPE_STRUCT** joint_selection);
bool mir_mirror_joints_selected_skeleton_set_e(mir_mirror_directory_hndl_type** directory,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

// ---- the mirror ----

// The value one channel is mirrored about; unknown kinds give 0.
float mir_mirror_dancer_around_value_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start, int32_t end,
                                           int32_t frame, int32_t channel, char around_kind, float other);
// Mirrors every selected dancer; with force, location and height at frames that are not
// keys too, and a body-angle key at each range start. The error flag; the document is
// marked changed and the undo data set to the selection when every dancer was done.
bool mir_mirror_dance_e(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t frame,
                        mir_mirror_directory_hndl_type** settings, unsigned char force);

// The steps of one dancer over [range.selection_start, range.selection_end). `stamp`
// marks the keys a step makes under undo (the body-angle key a forced shape mirror adds).
bool mir_mirror_dancer_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range, int32_t frame,
                         mir_mirror_directory_hndl_type** settings, unsigned char force, int32_t stamp);
bool mir_mirror_dancer_location_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                  int32_t frame, mir_mirror_directory_hndl_type** settings, unsigned char force);
bool mir_mirror_dancer_facing_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                int32_t frame, mir_mirror_directory_hndl_type** settings, unsigned char force,
                                mir_axis_flags_type axis);
bool mir_mirror_frame_facing_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, mir_axis_flags_type axis,
                               unsigned char force);
bool mir_mirror_frame_value_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t channel, float around,
                              unsigned char force);
bool mir_mirror_dancer_shape_mirror_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                                      mir_mirror_directory_hndl_type** settings, unsigned char force, int32_t stamp);
bool mir_mirror_dancer_snap_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range,
                              int32_t frame, mir_mirror_directory_hndl_type** settings, unsigned char force);
// Height keys at every frame of the range whose height is a key, holding their value.
void mir_mirror_dancer_keyframe_y(DT_DATA_HEADER_TYPE_STRUCT** dancer, const DT_SELECTION_TYPE_STRUCT* range);

// Hands the field table of 'MIRi' to the type dictionary. Safe to call again.
void mir_mirror_types_register();
