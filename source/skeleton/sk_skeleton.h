// The skeleton: a record directory of kind 'SKEL' that defines a figure. Element 0 is
// the skeleton info, element 1 the joint array (one 40-byte joint per id), element 2
// the directory of part objects; every other child (limits, per-joint data, ranges,
// maps, meshes, selections, copies) is found by kind and id.
//
// This header is the whole interface of the skeleton record and its joints: the info
// accessors, creation and the editing bracket, skeleton lists, the joint accessors, the
// hierarchy edits, the depth-first walk and the hierarchy check, and the measures and
// guesses that finish a built skeleton. Joint ids index the joint array and never
// change: joints are only appended.
//
// The accessors trust their caller as the rest of the program does: a skeleton made
// here or read and checked with sk_skeleton_verify_e, and joint ids checked with
// skj_skeleton_joint_valid_f when they come from outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "qt_types.h"

typedef DT_DATA_DIRECTORY_TYPE_STRUCT SK_SKELETON_TYPE;
typedef DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_hndl_type;
typedef int16_t sk_joint_id_type;
typedef char sk_joint_axis_type;
typedef UQ_QUATERNION SK_ORIENTATION_TYPE;

enum sk_joint_axis_enum_type : char {
    SK_JOINT_AXIS_POS_X = 0,
    SK_JOINT_AXIS_POS_Y,
    SK_JOINT_AXIS_POS_Z,
    SK_JOINT_AXIS_NEG_X,
    SK_JOINT_AXIS_NEG_Y,
    SK_JOINT_AXIS_NEG_Z,
    SK_JOINT_AXIS_COUNT,
};

constexpr int32_t SK_DATA_KIND_SKELETON_LIST = int32_t(fourcc("SKSL"));
constexpr int32_t SK_MODEL_CREATOR_MALE = int32_t(fourcc("MALE"));
constexpr int16_t SK_SKELETON_VERSION_CURRENT = 3;

// Positions of the three children every skeleton is made with.
enum : int32_t {
    SK_SKELETON_INFO_INDEX = 0,
    SK_SKELETON_JOINT_ARRAY_INDEX = 1,
    SK_SKELETON_OBJECT_ARRAY_INDEX = 2,
};

#pragma pack(push, 2)

// The skeleton info's own fields; they follow the small record header.
struct SK_SKELETON_INFO_FIELDS_TYPE_STRUCT {
    char name[30];
    int32_t unused_time_created;
    int32_t unused_time_last_updated;
    uint8_t editing;
    uint8_t locked;
    float reset_height;
    float reset_width;
    float reset_depth;
    float max_height;
    float max_width;
    float max_depth;
    int32_t model_creator;
    float units_per_meter;
    int16_t version;
    float unitize_scale_factor;
    float rotate_y;
    COORD3 default_location;
    sk_joint_id_type root_joint_id;
    int16_t unused_s;
    int32_t unused[5];
};
static_assert(sizeof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT) == 118);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, editing) == 38);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, reset_height) == 40);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, max_height) == 52);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, model_creator) == 64);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, units_per_meter) == 68);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, version) == 72);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, unitize_scale_factor) == 74);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, rotate_y) == 78);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, default_location) == 82);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, root_joint_id) == 94);
static_assert(offsetof(SK_SKELETON_INFO_FIELDS_TYPE_STRUCT, unused) == 98);

// The info record (data kind 51): the small header, then the fields.
struct SK_SKELETON_INFO_TYPE_STRUCT {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT header;
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT info;
};
static_assert(sizeof(SK_SKELETON_INFO_TYPE_STRUCT) == 162);

// One joint: element `id` of the joint array (data kind 52).
struct SK_JOINT_TYPE_STRUCT {
    sk_joint_id_type id;
    sk_joint_id_type parent_id;
    sk_joint_id_type first_child_id;
    sk_joint_id_type next_sibling_id;
    SK_ORIENTATION_TYPE default_orientation;
    int16_t object_id;
    UN_COORD3 offset_units;
    COORD3 offset_float;
    sk_joint_id_type mirror;
    sk_joint_axis_type axis;
    char pad;
};
static_assert(sizeof(SK_JOINT_TYPE_STRUCT) == 40);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, default_orientation) == 8);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, object_id) == 16);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, offset_units) == 18);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, offset_float) == 24);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, mirror) == 36);
static_assert(offsetof(SK_JOINT_TYPE_STRUCT, axis) == 38);

#pragma pack(pop)

typedef SK_JOINT_TYPE_STRUCT SK_JOINT_TYPE;
typedef SK_SKELETON_INFO_TYPE_STRUCT SK_SKELETON_INFO_TYPE;

// Hands the field tables of the skeleton's stored kinds (info, joints, limits, per-joint
// data, ranges) to the type dictionary, so that they convert to and from big-endian.
// Start-up calls it once; calling it again changes nothing.
void sk_skeleton_types_register();

// ---- the skeleton and its info ----

// A new empty skeleton (info, empty joint array, empty object array, empty limits), or
// null with the error posted.
DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_hndl_create_f();
// A placeholder skeleton of `count` joints for a stored pose whose skeleton is unknown.
DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_unlinked_create_f(int16_t count);
void sk_skeleton_hndl_dispose(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// True for a record of kind 'SKEL'; anything else writes a debug line.
unsigned char sk_skeleton_validate_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Sets the editing flag; its previous value.
unsigned char sk_skeleton_hndl_edit_begin_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Finishes a newly built skeleton (hierarchy check, sizes, twins, unitizing, axes); the
// previous editing flag, false when an error is pending.
unsigned char sk_skeleton_hndl_edit_end_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

int16_t sk_skeleton_version_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_version_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t version);
// A stored value within 1e-4 of 0 reads as 1.0.
float sk_skeleton_units_per_meter_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_units_per_meter_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float units);
float sk_skeleton_max_height_depth_width_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A stored 0 (not yet unitized) reads as 1.0.
float sk_skeleton_unitize_scale_factor_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
float sk_skeleton_rotate_y_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_rotate_y_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float degrees);
int16_t sk_skeleton_root_joint_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_root_joint_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
void sk_skeleton_default_location_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3 location);
// Kept with the argument list plug-ins bind: the point comes by value, so the stored
// point read into it never reaches the caller. Nothing in the program calls it.
void sk_skeleton_default_location_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, coord3 location);
float sk_skeleton_default_height_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
float sk_skeleton_default_width_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
float sk_skeleton_default_depth_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
int32_t sk_skeleton_model_creator_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_model_creator_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t creator);
unsigned char sk_skeleton_lock_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_lock_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, unsigned char locked);
// The root joint's display name into `out` (30 bytes), empty when it has none.
void sk_skeleton_name_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, char* out);
// True when the skeleton has more than one joint and its root has neither a child nor a
// sibling (a placeholder whose joints were never linked).
unsigned char sk_skeleton_unlinked_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The orientation of a placed figure: the turn by `degrees` about y, the skeleton's own
// default turn unless it is a built-in-body skeleton, then the orientation; `out` may be
// `orientation`.
void sk_skeleton_root_orientation_calc(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                       uq_quaternion* orientation, float degrees,
                                       uq_quaternion* out);

// Skeleton lists: directories of skeleton handles (owned or counted references).
DT_DATA_HEADER_TYPE_STRUCT** sk_skeleton_list_create_f();
// The list takes the caller's hold of the skeleton; the error flag.
unsigned char sk_skeleton_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
int32_t sk_skeleton_list_skeleton_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list);
DT_DATA_DIRECTORY_TYPE_STRUCT** sk_skeleton_list_skeleton_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                int32_t index);

// ---- joints ----

int16_t skj_joint_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
int16_t skj_joints_orientation_active_count_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
unsigned char skj_skeleton_joint_valid_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
unsigned char skj_joint_valid_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
unsigned char skj_joint_parent_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t* parent);
int16_t skj_first_child_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
void skj_first_child_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, int16_t child);
int16_t skj_next_sibling_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
int16_t skj_joint_num_children_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
unsigned char skj_joint_orientation_default_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, uq_quaternion* orientation);
unsigned char skj_joint_orientation_default_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                  int16_t joint, uq_quaternion* orientation);
unsigned char skj_joint_offset_units_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           UN_COORD3* offset);
unsigned char skj_joint_offset_units_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           UN_COORD3* offset);
unsigned char skj_joint_offset_get_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     coord3* offset);
unsigned char skj_joint_offset_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     coord3* offset);
float skj_joint_offset_length_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
DT_DATA_HEADER_TYPE_STRUCT** skj_joint_object_3d_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       int16_t joint);
// The object array takes the caller's hold of the part object; the joint's previous
// part object loses the array's hold.
unsigned char skj_joint_object_3d_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        DT_DATA_HEADER_TYPE_STRUCT** object);
int16_t skj_joint_mirror_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// Makes the two joints each other's twin.
unsigned char skj_joint_mirror_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t twin);
char skj_joint_axis_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
unsigned char skj_joint_axis_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   char axis);
unsigned char skj_joint_axis_equal_f(int16_t a, int16_t b, DT_DATA_DIRECTORY_TYPE_STRUCT** p,
                                     DT_DATA_DIRECTORY_TYPE_STRUCT** q);
// Axis codes 0 to 5: the unit vector, the twist reference, and the two axes a 2D editor
// maps to its horizontal and vertical.
void skj_reference_axis_get(char axis, coord3* out);
void skj_axis_twist_get(char axis, coord3* out);
void skj_joint_axis_reference_float_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        coord3* out);
void skj_joint_axis_reference_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                  UN_COORD3* out);
void skj_joint_axes_h_and_v_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, char* h,
                                char* v);
// The sum of the float offsets from the root down to the joint, both included.
void skj_joint_total_offset_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                coord3* out);
void skj_total_offset_between_joints_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t a,
                                         int16_t b, coord3* out);
// Parent steps from the joint up to the ancestor; 0 when it is not above the joint.
int16_t skj_joint_ancestor_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                   int16_t ancestor);

// Appends a joint (identity, zero offsets, its own twin, axis +Y, limits, empty name);
// its id, or -1 with the error pending.
int16_t skj_joint_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// A new joint between the joint and its children; its id, or -1.
int16_t skj_joint_insert_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// Links a joint that is not linked yet as the parent's first child.
unsigned char skj_joint_parent_set_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                     int16_t parent);
// Moves a joint under another parent (-1: none) keeping its rest position. The new parent
// must not be the joint or below it.
unsigned char skj_joint_parent_change_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        int16_t parent);
// Cuts a joint that has a parent out of the hierarchy; its children take its place and
// absorb its offset. The joint keeps its element.
unsigned char skj_joint_remove_from_hierarchy_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                int16_t joint);

// ---- walks and the hierarchy check ----

// A walk's callback: phase 0 visits the joint; phases 1 and 2 come before and after a
// child of a joint with several children (push and pop of a transform). True stops.
// For the variadic walks `data` points at a va_list of the extra arguments, fresh for
// every call, so a callback reads them in order with va_arg(*(va_list*)data, ...).
typedef unsigned char (*sk_traverse_function_type)(int16_t phase,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                   int16_t joint, char* data);

// 0 when every joint is reached exactly once from the root through valid links and the
// skeleton's records have their stored sizes; -1 otherwise. Posts nothing.
int16_t sk_skeleton_verify_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
unsigned char sk_skeleton_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                   sk_traverse_function_type fn, ...);
unsigned char sk_node_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                               sk_traverse_function_type fn, ...);
unsigned char sk_skeleton_joint_traverse_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                           sk_traverse_function_type fn, ...);
// The walk of one joint and its descendants. A link outside the joint array, a sibling
// chain that loops, or a descent deeper than the joint count stops it (true).
unsigned char node_traverse(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                            sk_traverse_function_type fn, char* data);

// ---- measures and guesses ----

// The rest-pose box (reset sizes) and then the branch size (max sizes).
void sk_skeleton_height_calculate(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_skeleton_max_height_calculate(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Divides every offset and part object by the branch size, once per built skeleton.
void sk_skeleton_unitize(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_joints_mirror_guess(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
void sk_joints_axis_guess(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Recomputes the stored point counts of every part object's geometries.
void sk_skeleton_geom_point_count_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// The far end of the joint's part object along its axis (zero without a part object),
// and its length: the length of a joint without children.
void skj_joint_offset_from_geometry_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                                        coord3* out);
float skj_joint_length_from_geometry_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
char skj_joint_axis_guess_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
int16_t skj_joint_start_of_main_branch_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                             int16_t joint);
// -1, 0 (central) or 1.
int16_t skj_joint_side_guess_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);

// ---- inside the skeleton module ----

// The info fields and the joint element of a skeleton, for the module's own files.
SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* sk_skeleton_info_ptr_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
DT_DATA_HEADER_TYPE_STRUCT** skj_joint_array_hndl_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
SK_JOINT_TYPE_STRUCT* skj_joint_ptr_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint);
// A float offset component in fixed point: x 16384, truncated toward zero and kept to its
// low 16 bits (offsets are expected within +-2.0). A value beyond any integer (model
// units of a huge import, or not a number) is taken at the nearest 32-bit bound, 0 for
// not a number, rather than converted with undefined results.
un_unit_type sk_offset_float_to_units_f(float value);
