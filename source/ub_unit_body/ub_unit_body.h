// The built-in unit body: the program's own model of a human body one unit tall, a tree
// of 51 points (44 joints, then 7 end points) and an ordered list of 114 outline dots
// living in the joints' frames. Only the tables live here for now; the reference figure
// is generated from them and the body drawing walks them.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int16_t UB_JOINT_COUNT = 51;
constexpr int16_t UB_JOINTS_WITH_ANGLES = 44;
constexpr int16_t UB_DOT_COUNT = 114;
constexpr int16_t UB_DOTS_SHOWN = 102;
// One body height in the tables' fixed point.
constexpr int32_t UB_UNITS_PER_HEIGHT = 16384;

// Dot steps: enter the joint's frame before the dot, leave it after, or neither.
enum : uint8_t {
    UB_DOT_STEP_LEAVE = 1,
    UB_DOT_STEP_ENTER = 2,
    UB_DOT_STEP_NONE = 255,
};

struct UB_COORD3_TYPE {
    int16_t x, y, z;
};

#pragma pack(push, 2)
// A point as handed to callers.
struct ub_body_joint {
    int16_t axis;
    int32_t reserved;
    UB_COORD3_TYPE offset;
    int16_t parent;
    int16_t part;
    uint8_t is_joint;
};
static_assert(sizeof(ub_body_joint) == 18);
static_assert(offsetof(ub_body_joint, offset) == 6);
static_assert(offsetof(ub_body_joint, is_joint) == 16);

struct ub_body_dot {
    int16_t joint;
    uint8_t step;
    uint8_t shown;
    UB_COORD3_TYPE offset;
};
static_assert(sizeof(ub_body_dot) == 10);
#pragma pack(pop)

// A row of the static point table.
struct UB_UNIT_BODY_JOINT_ROW_TYPE {
    const char* name;
    uint8_t is_joint;
    int16_t parent;   // -1 for the root
    int16_t part;     // index into the parts container, -1 for none
    int16_t axis;     // the axis code as the table gives it
    UB_COORD3_TYPE offset;
};

extern const UB_UNIT_BODY_JOINT_ROW_TYPE ub_joints[UB_JOINT_COUNT];
extern const ub_body_dot ub_parts_dot[UB_DOT_COUNT];

// ---- the module's operations ----

// The 44 joint angles handed to the body drawing: a count, then the angles.
struct UB_QUATERNION_TYPE {
    int16_t w, x, y, z;
};
#pragma pack(push, 2)
struct UB_UNIT_BODY_JOINT_ANGLES_TYPE {
    int16_t count;
    UB_QUATERNION_TYPE angles[UB_JOINTS_WITH_ANGLES];
};
#pragma pack(pop)
static_assert(sizeof(UB_UNIT_BODY_JOINT_ANGLES_TYPE) == 354);

// The parts container ('BODY' 1000): 45 parts, each a head of a contour count and a
// joint (-1 unused), then 8 contours of a count and 12 points; big-endian shorts.
constexpr int16_t UB_PART_COUNT = 45;
constexpr int16_t UB_PART_CONTOURS = 8;
constexpr int16_t UB_CONTOUR_POINTS = 12;
constexpr int32_t UB_PART_BYTES = 4 + UB_PART_CONTOURS * (2 + UB_CONTOUR_POINTS * 6);
constexpr int32_t UB_PARTS_CONTAINER_BYTES = UB_PART_COUNT * UB_PART_BYTES;
static_assert(UB_PARTS_CONTAINER_BYTES == 26820);

// One part's contours as handed out by ub_unit_body_cntr_geometry, in native order.
struct UB_CONTOUR_TYPE {
    int16_t count;
    UB_COORD3_TYPE points[UB_CONTOUR_POINTS];
};
struct UB_PART_CONTOURS_TYPE {
    int16_t count;  // contours in use
    int16_t joint;  // -1 for an unused part
    UB_CONTOUR_TYPE contours[UB_PART_CONTOURS];
};

extern bool ub_initialized;
extern char** ub_parts_cntr_hndl;

// Loads 'BODY' 1000 when it is not loaded yet; without it the module stays uninitialised
// (the resource error is on the stack). Returns whether an error is pending.
bool ub_unit_body_init();
void ub_unit_body_close();
// 51 points; false, nothing written, before a successful init.
bool ub_unit_body_joint_geometry(ub_body_joint* joints);
// 114 dots; nothing written before a successful init.
void ub_unit_body_dot_geometry(ub_body_dot* dots);
char** ub_unit_body_get_parts_cntl_resource();
char** ub_unit_body_joint_angles_hndl_create_f(int16_t count);
void ub_unit_body_joint_angles_ptr_to_hndl_copy_e(const UB_QUATERNION_TYPE* angles, char** handle);
// Adds the container as 'BODY' 1000 "Contour Body" to the current resource file; whether
// an error is pending.
bool ub_convert_parts_cntr_to_resource(char** container);
// The 45 parts of the loaded container as contours: each contour starts at its point of
// smallest x (then smallest z), runs counter-clockwise seen from above (+y), and the
// contours of a part are resampled along their length to the largest count among them.
// False, nothing written, before a successful init or with a container of another size.
bool ub_unit_body_cntr_geometry(UB_PART_CONTOURS_TYPE* parts);
void ub_unit_body_dump_joints();
void ub_unit_body_dump_parts_cntr();

// Forgets the loaded container (tests).
void ub_unit_body_test_reset();
