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
