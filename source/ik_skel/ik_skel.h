// The inverse-kinematics workspace: one skeleton and one pose being posed by dragging,
// with per-joint IK bookkeeping (kept in the skeleton's memory-only 'IKNF' joint data),
// cached world matrices of every joint, the IK handles pulled toward goals and the pivots
// that hold their world place while the root moves; and the cyclic-coordinate-descent
// solver that turns the joints so the handles come closer to their goals.
//
// The workspace never changes the skeleton except the root's offset (the figure's
// location). Everything here runs on the main thread; the handle id counter, the joint
// limit switch and the convergence warning switch are shared by all workspaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "gen_bitmask.h"
#include "gen_eptr.h"
#include "qt_types.h"

#include "sjv_joints_values.h"

typedef int16_t sk_joint_id_type;

constexpr sk_joint_id_type IK_PHANTOM_JOINT = 9999;
// Per-joint arrays of the workspace: every joint a bit mask can name, and a little more.
constexpr int IK_MAX_JOINTS = 676;
constexpr int IK_MAX_HANDLES_PER_JOINT = 9;
// The ui_mask bit of a joint inside a joint range that is not the range's top joint.
constexpr int16_t IK_UI_IN_RANGE_BIT = 8;

constexpr int16_t IK_HANDLE_POINT = 0;
constexpr int16_t IK_HANDLE_ORIENTATION = 1;
constexpr int16_t IK_HANDLE_CCD = 2;

typedef float ik_matrix[4][4];

#pragma pack(push, 2)
// One joint's IK bookkeeping, stored as memory-only skeleton joint data (never on disk).
struct IK_JOINT_INFO {
    int16_t path_count;    // handles whose walk up to the phantom passes this joint
    int16_t handle_count;  // handles whose mask holds this joint
    int16_t handle_ids[10];
    int16_t constraint_count;
    float weight;
    int32_t ui_mask[BITMASK_WORDS];
};
#pragma pack(pop)
static_assert(sizeof(IK_JOINT_INFO) == 114);
static_assert(offsetof(IK_JOINT_INFO, handle_ids) == 4);
static_assert(offsetof(IK_JOINT_INFO, constraint_count) == 24);
static_assert(offsetof(IK_JOINT_INFO, weight) == 26);
static_assert(offsetof(IK_JOINT_INFO, ui_mask) == 30);

// Position and orientation data of a handle.
struct PODATA {
    COORD3 point;  // in the frame of the handle's joint
    COORD3 goal_position;
    ik_matrix goal_frame;
    COORD3 current_position;
    ik_matrix current_frame;
    float position_weight;
    float orientation_weight;
    float position_error;
    float orientation_error;
    float last_error;
};

// The goal block a CCD handle is locked to: a position, then the goal matrix.
struct SKEL_POD {
    COORD3 goal_position;
    ik_matrix goal_frame;
};

typedef QUATERNION SKELDOF;

struct SKELPIVOT {
    sk_joint_id_type joint;
    COORD3 location;         // world position of the joint's pivot when recorded
    QUATERNION orientation;  // world orientation of the joint when recorded
};

struct IK_SKEL;

struct IK_HANDLE {
    int16_t id;
    int16_t kind;
    int32_t mask[BITMASK_WORDS];
    sk_joint_id_type joint;
    void* connector;
    IK_SKEL* skel;
    PODATA pod;
    int16_t method;  // 0: pulled by the CCD solver
    IK_HANDLE* next;
};

struct IK_SKEL {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton;
    SJV_JOINTS_VALUES_TYPE_STRUCT** joints_values;
    void* physobj;
    uint8_t constraints_enabled;
    int32_t variable_mask[BITMASK_WORDS];
    int32_t solve_mask[BITMASK_WORDS];
    int16_t variable_index[IK_MAX_JOINTS];
    int16_t handle_count;
    IK_HANDLE* handles;
    ik_matrix dof_xforms[IK_MAX_JOINTS];
    uint8_t xforms_valid;
    // A build that skipped joints without handles is valid only for another such build.
    uint8_t active_xforms_valid;
    sk_joint_id_type anchor;
    eptr* pivots;
};

// ---- building ----

// Clears the workspace and builds it for the skeleton and pose: all joints solvable,
// fresh per-joint data, joints inside a range (not its top) flagged and never solved,
// the limit switch as given, no handles and an empty pivot list. Stops after storing the
// two when either is null. False when the per-joint data could not be stored.
unsigned char ik_skel_build_f(IK_SKEL* skel, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                              SJV_JOINTS_VALUES_TYPE_STRUCT** pose, unsigned char limits_on);
// Frees the handles and the pivots (the skeleton and pose stay the caller's).
void ik_skel_release(IK_SKEL* skel);

// ---- accessors ----

sk_joint_id_type skel_get_root(IK_SKEL* skel);
sk_joint_id_type skel_get_phantom(IK_SKEL* skel);
sk_joint_id_type skel_get_parent(IK_SKEL* skel, sk_joint_id_type j);
int16_t skel_get_num_joints(IK_SKEL* skel);
// The joint's internal name in a static buffer that the next call overwrites.
const char* skel_joint_name(IK_SKEL* skel, sk_joint_id_type j);
void skel_get_offset(IK_SKEL* skel, sk_joint_id_type j, COORD3* out);
void skel_set_offset(IK_SKEL* skel, sk_joint_id_type j, COORD3* in);
void skel_get_location(IK_SKEL* skel, COORD3* out);
void skel_set_location(IK_SKEL* skel, COORD3* in);
float skel_get_length(IK_SKEL* skel, sk_joint_id_type j);
// Unit vector of the joint's axis code (0 +X ... 5 -Z), zero for any other code; the code.
int16_t skel_get_twist_axis(IK_SKEL* skel, sk_joint_id_type j, COORD3* out);
// The joint's orientation, gathered over its range when it is a range's top joint.
void skel_get_value(IK_SKEL* skel, sk_joint_id_type j, SKELDOF* out);
// Normalises and writes the value, spread over the joint's range when it tops one.
void skel_set_value(IK_SKEL* skel, sk_joint_id_type j, SKELDOF* in);
// 0 when the joint has no IK data.
unsigned char skel_get_joint(IK_SKEL* skel, sk_joint_id_type j, IK_JOINT_INFO* info);
// 0, with the store's error left on the stack, when it could not be stored.
unsigned char skel_set_joint(IK_SKEL* skel, sk_joint_id_type j, IK_JOINT_INFO* info);
void skel_get_ui(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask);
void skel_set_ui(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask);
// The joint's free axes (X, Y, Z order, the twist axis last when all three are free) with
// their limits in degrees; their number, 0 to 3.
int16_t skel_get_dofs(IK_SKEL* skel, sk_joint_id_type j, int16_t* ids, float* mins, float* maxs);
sk_joint_id_type skel_get_anchor(IK_SKEL* skel);
void skel_set_anchor(IK_SKEL* skel, sk_joint_id_type j);
unsigned char skel_is_limited();
void skel_limits(IK_SKEL* skel, unsigned char on);
unsigned char skel_is_constrained(IK_SKEL* skel, sk_joint_id_type j);
// World orientation: the product of the values from the root down to the joint.
void skel_orientation(IK_SKEL* skel, sk_joint_id_type j, QUATERNION* out);
// The joint and its ancestors up to the root, leaving out joints whose ui_mask holds
// flag_bit when flag_bit is non-zero.
void skel_get_ancestors(IK_SKEL* skel, sk_joint_id_type j, int32_t* mask, int16_t flag_bit);
void skel_accumulate_rots(IK_SKEL* skel, sk_joint_id_type j, QUATERNION* out);
void skel_accumulate_xforms(IK_SKEL* skel, sk_joint_id_type j, ik_matrix out);
// The world matrices, rebuilt first when stale. With only_active set, joints (other than
// the root) that no handle depends on are left out.
ik_matrix* skel_dof_xforms(IK_SKEL* skel, int16_t only_active);
// Turns a point in the joint's frame into world coordinates, in place.
void skel_locate(IK_SKEL* skel, sk_joint_id_type j, COORD3* point);

// handler(message, skel, joint, data): message 0 visit, 1 push, 2 pop; data is the
// address of the walk's va_list. A true result stops nothing: every joint is walked.
typedef void (*skel_traverse_handler)(int16_t message, IK_SKEL* skel, sk_joint_id_type joint,
                                      void* data);
void skel_traverse(IK_SKEL* skel, skel_traverse_handler handler, int16_t post_order, ...);

// ---- handles ----

// A new handle on the joint (kinds 0 and 2 take a COORD3* point in its frame); its id, or
// -1 when memory ran out or a joint of its chain already carries nine handles.
int16_t skel_make_handle(IK_SKEL* skel, int16_t kind, sk_joint_id_type joint, ...);
IK_HANDLE* skel_find_handle(int16_t id);
unsigned char skel_delete_handle(int16_t id);
void skel_handle_method(int16_t id, int16_t method);
void skel_get_handle_mask(int16_t id, int32_t* mask);
void skel_set_handle_mask(int16_t id, int32_t* mask);
void skel_set_drag_mask(IK_SKEL* skel, sk_joint_id_type anchor, sk_joint_id_type joint,
                        int32_t* mask);
void skel_dependencies(IK_SKEL* skel, int32_t* mask);
void skel_set_handle_goal(int16_t id, COORD3* position, float* position_weight,
                          QUATERNION* orientation, float* orientation_weight);
// Kind 2: a COORD3 then a 4x4 matrix; kind 0: a COORD3; kind 1: a rotation vector.
void skel_eval_handle(int16_t id, void* out);
void skel_sync_handles(IK_SKEL* skel);
// A CCD handle takes the goal (its current place when null) and the weights; a point or
// orientation handle is held where it is now by the constraint solver (ik_constraints.h).
void skel_lock(int16_t id, float position_weight, float orientation_weight, SKEL_POD* goal);
void skel_pull_handle(int16_t id, COORD3* displacement);
const char* skel_handle_name(int16_t id);
// Resets the id counter (tests start from a known id).
void skel_handle_ids_reset(int16_t last_id);

// ---- pivots ----

unsigned char skel_init_pivots(IK_SKEL* skel);
void skel_free_pivots(IK_SKEL* skel);
int32_t skel_num_pivots(IK_SKEL* skel);
sk_joint_id_type skel_pivot_joint(IK_SKEL* skel, int32_t index);
void skel_get_pivot_data(IK_SKEL* skel, int32_t index, SKELPIVOT* out);
unsigned char skel_joint_is_pivot(IK_SKEL* skel, sk_joint_id_type j);
void skel_toggle_pivot(IK_SKEL* skel, sk_joint_id_type j);
void skel_update_pivots(IK_SKEL* skel);
// Moves the root so that the pivots return to their recorded places (the last one
// exactly); with rotate set, first turns the root so each pivot regains its recorded
// world orientation.
void skel_align_pivots(IK_SKEL* skel, int16_t rotate);

// ---- the CCD solver ----

// One pass: every CCD-solvable joint that carries handles turns, leaves first.
void skel_ccd_solve(IK_SKEL* skel);
float skel_ccd_error(IK_SKEL* skel, int16_t id);
void skel_ccd_converge(unsigned char on);
