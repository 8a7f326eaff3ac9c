// The value types of the rotation and geometry math: float points and quaternions,
// their 16-bit fixed-point twins (14 fraction bits, 16384 = 1.0) and the 32-bit
// points of the 3D drawing code. The float and fixed-point forms are also fields of
// stored records: their natural layout has no padding and is the stored one (checked
// below), so they need no packing and their members may be passed by address.
#pragma once

#include <cstddef>
#include <cstdint>

struct COORD3 {
    float x;
    float y;
    float z;
};
static_assert(sizeof(COORD3) == 12);

struct COORD2 {
    float x;
    float y;
};
static_assert(sizeof(COORD2) == 8);

// A colour of four components from 0.0 to 1.0 (stored as four floats r, g, b, a).
struct colour4f {
    float r, g, b, a;
};
static_assert(sizeof(colour4f) == 16);

struct QUATERNION {
    float w;
    COORD3 axis;
};
static_assert(sizeof(QUATERNION) == 16);

typedef int16_t un_unit_type;

struct UN_COORD3 {
    un_unit_type x;
    un_unit_type y;
    un_unit_type z;
};
static_assert(sizeof(UN_COORD3) == 6);

struct UQ_QUATERNION {
    un_unit_type w;
    UN_COORD3 axis;
};
static_assert(sizeof(UQ_QUATERNION) == 8);
static_assert(offsetof(COORD3, z) == 8 && offsetof(QUATERNION, axis) == 4);
static_assert(offsetof(UN_COORD3, z) == 4 && offsetof(UQ_QUATERNION, axis) == 2);

typedef COORD2 coord2;
typedef COORD3 coord3;
typedef QUATERNION quaternion;
typedef QUATERNION UQ_FLOAT_QUATERNION;
typedef UQ_QUATERNION uq_quaternion;

// A point of the 3D drawing code: 32-bit fixed-point coordinates.
struct gm_3d_point_type {
    int32_t x;
    int32_t y;
    int32_t z;
};

// Tolerance for the tests for zero, for one and for parallel vectors.
constexpr double QT_TOLERANCE = 1e-4;
// Degrees to radians as the program has always converted them (not exactly pi/180).
constexpr double QT_DEGREES_TO_RADIANS = 0.01745329252133956;
