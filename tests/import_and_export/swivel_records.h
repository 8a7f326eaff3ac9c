// Swivel 3D object records made from their field table, for tests and the fuzz corpus:
// every field at its offset, big-endian, and the shape data after offset 1008.
#pragma once

#include <string>
#include <vector>

#include "resource_fork_builder.h"

namespace tv_test {

struct swivel_object {
    int16_t id = 3;
    int16_t parent = 2;
    std::string name = "Object";
    int16_t version = 131;
    int32_t scale = 1024;
    int32_t position[3] = {0, 0, 0};
    int32_t origin[3] = {0, 0, 0};
    int32_t sin_cos_y[2] = {0, 65536};
    int32_t sin_cos_x[2] = {0, 65536};
    int32_t sin_cos_z[2] = {0, 65536};
    uint16_t color[4] = {0, 0, 0, 0};
    uint16_t path_flags = 0;
    int16_t form = 0;
    bytes shape;
};

inline bytes swivel_record(const swivel_object& object)
{
    bytes record(1008, 0);
    put16(record, 4, uint16_t(object.version));
    for (size_t i = 0; i < object.name.size() && i < 22; ++i) record[10 + i] = uint8_t(object.name[i]);
    for (int i = 0; i < 4; ++i) put16(record, 36 + 2 * size_t(i), object.color[i]);
    for (int i = 0; i < 3; ++i) {
        put32(record, 704 + 4 * size_t(i), uint32_t(object.position[i]));
        put32(record, 716 + 4 * size_t(i), uint32_t(object.origin[i]));
    }
    for (int i = 0; i < 2; ++i) {
        put32(record, 824 + 4 * size_t(i), uint32_t(object.sin_cos_y[i]));
        put32(record, 832 + 4 * size_t(i), uint32_t(object.sin_cos_x[i]));
        put32(record, 840 + 4 * size_t(i), uint32_t(object.sin_cos_z[i]));
    }
    put32(record, 894, uint32_t(object.scale));
    put16(record, 898, uint16_t(object.parent));
    put16(record, 1002, object.path_flags);
    put16(record, 1006, uint16_t(object.form));
    record.insert(record.end(), object.shape.begin(), object.shape.end());
    return record;
}

// A resource fork holding one 'SWIV' resource per object, in the order given.
inline bytes swivel_fork(const std::vector<swivel_object>& objects)
{
    std::vector<fork_resource> resources;
    for (const swivel_object& object : objects)
        resources.push_back({code("SWIV"), object.id, swivel_record(object), ""});
    return resource_fork_build(resources);
}

// Shape data builders.
inline void shape_put16(bytes& shape, int32_t value)
{
    shape.resize(shape.size() + 2);
    put16(shape, shape.size() - 2, uint16_t(value));
}

inline void shape_put32(bytes& shape, int32_t value)
{
    shape.resize(shape.size() + 4);
    put32(shape, shape.size() - 4, uint32_t(value));
}

} // namespace tv_test
