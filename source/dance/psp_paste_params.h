// The parameters of a paste: which channels are pasted, how the pasted motion is placed,
// turned and scaled against the destination, how timing and frame rates are matched and
// which joints take part. They make up one small directory of kind 'PSPd': the 'PSPp'
// record, a data-active array (kind 19) of the pasted data kinds, and optionally the
// 'JTS ' joints to paste. Two such directories exist: the previous parameters, held in
// memory until the program quits, and the defaults, kept in the preferences.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

constexpr int32_t PSP_DATA_KIND_PARAM_DIR = int32_t(fourcc("PSPd"));
constexpr int32_t PSP_DATA_KIND_PARAMS = int32_t(fourcc("PSPp"));
constexpr int32_t PSP_DATA_KIND_JOINTS_SELECTION = int32_t(fourcc("JTS "));
constexpr int32_t PSP_DATA_KIND_SNAP = int32_t(fourcc("SNap"));
// No joint group chosen.
constexpr uint8_t PSP_NO_GROUP = 255;

typedef DT_DATA_DIRECTORY_TYPE_STRUCT psp_paste_param_dir_type;

enum psp_facing_mode_type : char {
    PSP_FACING_MODE_RELATIVE = 0,
    PSP_FACING_MODE_ABSOLUTE = 1,
    PSP_FACING_MODE_USE_PATH_DIRECTION = 2,
};

// How pasted x, y or z values are scaled.
enum : int16_t {
    PSP_SCALE_BY_SIZE = 0,
    PSP_SCALE_BY_FACTOR = 1,
    PSP_SCALE_NONE = 2,
};

#pragma pack(push, 2)
struct PSP_PASTE_PARAM_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    uint8_t shape;                  // body angles
    uint8_t location;               // floor locations
    uint8_t altitude;               // heights
    uint8_t facing;                 // turns
    uint8_t notes;
    char facing_mode;               // psp_facing_mode_type
    uint8_t location_absolute;
    uint8_t selected_joints_only;
    uint8_t adjust_timing;
    uint8_t adjust_clipboard;
    int16_t scale_x_kind;
    int16_t scale_y_kind;
    int16_t scale_z_kind;
    float scale_x;
    float scale_y;
    float scale_z;
    float scale_min;
    float scale_max;
    uint8_t group_selection;        // grs_group_selection_id_type, PSP_NO_GROUP for none
    uint8_t always_show_joint_maps;
    uint8_t don_t_comment;
    uint8_t unused_boolean[2];
    char alignment;
    int32_t unused[9];
};
#pragma pack(pop)
static_assert(sizeof(PSP_PASTE_PARAM_TYPE_STRUCT) == 122);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, shape) == 44);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, facing_mode) == 44 + 5);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, scale_x_kind) == 44 + 10);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, scale_x) == 44 + 16);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, scale_max) == 44 + 32);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, group_selection) == 44 + 36);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, don_t_comment) == 44 + 38);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, unused_boolean) == 44 + 39);
static_assert(offsetof(PSP_PASTE_PARAM_TYPE_STRUCT, unused) == 44 + 42);

// A new directory with the default parameters and the data-active array (all five
// channels and snap data on); owned by the caller. Null when it cannot be made.
psp_paste_param_dir_type** create_paste_params_dir();
// The directory's parts, or null.
PSP_PASTE_PARAM_TYPE_STRUCT** psp_paste_params_get_f(psp_paste_param_dir_type** directory);
DT_DATA_HEADER_TYPE_STRUCT** psp_data_active_array_get_f(psp_paste_param_dir_type** directory);
DT_DATA_HEADER_TYPE_STRUCT** psp_joints_selection_get_f(psp_paste_param_dir_type** directory);
// The previous parameters, made on first use and held until the program quits; the
// group choice reads 255 after every call. Callers do not dispose it.
psp_paste_param_dir_type** psp_previous_params_get_f();
// The defaults held by the preferences; one that lacks its parameters or its data-active
// array (or whose parameters are not of their size) is replaced by a fresh default
// directory. The group choice reads 255 after every call. Owned by the preferences.
psp_paste_param_dir_type** psp_default_params_get_f();
// Whether only some joints are pasted: selected joints only, or a group.
bool psp_paste_selected_joints_only_check_f(psp_paste_param_dir_type** directory);

// Hands the field table of 'PSPp' to the type dictionary. Safe to call again.
void psp_paste_params_types_register();
// Drops the previous parameters (tests).
void psp_test_reset();
