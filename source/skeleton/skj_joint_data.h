// Per-joint data of a skeleton: open-ended arrays with one element per joint id, kept in
// the skeleton's 'JTDT' directory (names, colours, scales, zero orientation, display
// order, ...), and the joint limits array 'SKJL' with its axis locks. An array may be
// shorter than the joint count: a joint past its end has no stored value and reads as
// the kind's default.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

// The graphics manager's colour (red, green, blue, matte: four unsigned 16-bit values),
// stored as 8 bytes per joint in 'COLR' arrays.
struct gm_color_type;
constexpr int16_t SKJ_COLOR_SIZE = 8;

constexpr int32_t SKJ_DATA_KIND_JOINT_DATA = int32_t(fourcc("JTDT"));
// The per-joint data directory: a directory of one array per kind, stored with the skeleton.
typedef DT_DATA_DIRECTORY_TYPE_STRUCT** skj_joint_data_hndl_type;
constexpr int32_t SKJ_DATA_KIND_JOINT_NAME = int32_t(fourcc("NAME"));
constexpr int32_t SKJ_DATA_KIND_JOINT_INTERNAL_NAME = int32_t(fourcc("INAM"));
constexpr int32_t SKJ_DATA_KIND_COLOR = int32_t(fourcc("COLR"));
constexpr int32_t SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT = int32_t(fourcc("SKDO"));
constexpr int32_t SKJ_DATA_KIND_UNIFORM_SCALE = int32_t(fourcc("SKJU"));
constexpr int32_t SKJ_DATA_KIND_SCALE = int32_t(fourcc("SKJS"));
constexpr int32_t SKJ_DATA_KIND_ZERO_ORIENATION = int32_t(fourcc("SKJZ"));
constexpr int32_t SKJ_DATA_KIND_JOINT_ORDER = int32_t(fourcc("SKJo"));
constexpr int32_t SKJ_DATA_KIND_OBJECT_SCALE = int32_t(fourcc("OBJS"));
constexpr int32_t SKJ_DATA_KIND_OBJECT_INDEX = int32_t(fourcc("OBJI"));
constexpr int32_t SKJ_DATA_KIND_IK_INFO = int32_t(fourcc("IKNF"));
constexpr int32_t SJK_DATA_KIND_JOINT_LIMITS = int32_t(fourcc("SKJL"));

// A name: at most 29 characters and the terminator.
constexpr int16_t SKJ_JOINT_NAME_SIZE = 30;
typedef char skj_joint_name_type[SKJ_JOINT_NAME_SIZE];

// Joint colours cycle through these entries of the program's colour map.
constexpr int16_t SKJ_JOINT_COLOR_FIRST_INDEX = 204;
constexpr int16_t SKJ_JOINT_COLOR_COUNT = 18;

// Lock bits of a limits record: bit 0, 1, 2 for rotation about x, y, z.
constexpr char SJK_LOCK_X = 1;
constexpr char SJK_LOCK_Y = 2;
constexpr char SJK_LOCK_Z = 4;

#pragma pack(push, 2)

struct SJK_ANGLE_RANGE {
    float min;
    float max;
};
struct SJK_POSITION_RANGE {
    float min;
    float max;
};
// One joint's limits: angle limits in degrees, position limits always 0.
struct SJK_JOINT_LIMITS_TYPE {
    char lock_flags;
    uint8_t pad;
    SJK_ANGLE_RANGE angle_ranges[3];
    SJK_POSITION_RANGE position_ranges[3];
};
static_assert(sizeof(SJK_JOINT_LIMITS_TYPE) == 50);
static_assert(offsetof(SJK_JOINT_LIMITS_TYPE, angle_ranges) == 2);
static_assert(offsetof(SJK_JOINT_LIMITS_TYPE, position_ranges) == 26);

#pragma pack(pop)

// ---- the per-joint data directory and its arrays ----

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_directory_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_hndl_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t kind);
// The array of the kind, made (with 'JTDT') when missing; null on failure.
DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joint_data_hndl_add_if_not_found_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t kind, int32_t element_size);
// Copies the joint's element when the array holds one of exactly `size` bytes.
unsigned char skj_skeleton_joint_data_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            int32_t kind, void* out, int16_t size);
// Stores the joint's element, growing the array with zero elements up to it. True when
// it was stored (an array of another element size stores nothing).
unsigned char skj_skeleton_joint_data_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            int32_t kind, int16_t size, void* data);

// ---- names ----

unsigned char skj_joint_name_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char* out);
// 0 stored as given, 1 cut to 29 characters (the caller's string is cut too), 2 a joint
// already bore the name; the name is stored in every case.
int16_t skj_joint_name_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* name);
// The same without the search for another joint of that name, for a caller that does
// not ask (the search reads every name, so naming joint after joint that way is
// quadratic). 1 when the name was cut to fit.
unsigned char skj_joint_name_store_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* name);
unsigned char skj_joint_internal_name_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            int16_t joint, char* out);
unsigned char skj_joint_internal_name_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            int16_t joint, char* name);
int16_t skj_joint_id_get_by_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name);
int16_t skj_joint_id_get_by_display_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                           const char* name);
int16_t skj_joint_id_get_by_internal_name_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                            const char* name);
unsigned char skj_joint_name_unique_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const char* name);
// A name no joint bears, from the base and numbers from `first`: 0, 1 (base cut) or 2
// (gave up after 5000).
int16_t skj_joint_name_unique_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t first,
                                    char* base, char* out, int16_t out_size);
int16_t skj_joint_depth_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                              unsigned char skip_deform);
// The name as joint lists show it, indented two blanks per named ancestor (out: 256 bytes).
unsigned char skj_joint_display_name_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           char* out, unsigned char skip_deform,
                                           unsigned char indent);
// Stores the display order of the joint's sub-tree from *position on (pre-order,
// siblings by name).
unsigned char skj_joint_display_order_initialize_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                   int16_t joint, int16_t* position);
int16_t skj_joint_get_by_display_order_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t position);
int skj_display_order_qsort_compare_function_f(const void* a, const void* b);

// ---- scales and zero orientation ----

unsigned char skj_joint_zero_orientation_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, quaternion* out);
unsigned char skj_joint_zero_orientation_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               int16_t joint, quaternion* orientation);
unsigned char skj_joint_uniform_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            float* out);
unsigned char skj_joint_uniform_scale_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                            float scale);
unsigned char skj_joint_scale_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* out);
unsigned char skj_joint_scale_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                    coord3* scale);

// ---- colours (the skeleton argument of the table functions is not used) ----

DT_DATA_HEADER_TYPE_STRUCT** skj_skeleton_joints_color_table_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
int16_t skj_joint_color_index_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
void skj_joint_color_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                         gm_color_type* out);
unsigned char skj_joint_color_table_entry_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                              DT_DATA_HEADER_TYPE_STRUCT** table,
                                              gm_color_type* out);
void skj_joint_color_table_entry_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     DT_DATA_HEADER_TYPE_STRUCT** table, gm_color_type* color);

// ---- limits and locks (axis codes 3 to 5 mean the same axes as 0 to 2) ----

DT_DATA_HEADER_TYPE_STRUCT** skj_joint_limits_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Appends a default record at the array's end (the joint is not used); nothing without
// a limits array.
unsigned char skj_joint_limits_create_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// The axis's upper limit into `max` and its lower limit into `min`; 0 without limits.
unsigned char skj_joint_limits_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     char axis, float* max, float* min);
void skj_joint_limits_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char axis,
                          float max, float min);
unsigned char skj_joint_angle_axis_lock_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                              int16_t joint, char axis);
void skj_joint_angle_axis_lock_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char axis, unsigned char locked);

// ---- plug-ins ----

