// Writes PICS files for the pictures window's tests, byte by byte from the formats'
// own descriptions: an empty data file with an AppleDouble sidecar ("._name") holding
// the Finder information (type 'PICS') and a resource fork of 'PICT' resources, each a
// version 2 picture that paints its frame in one colour. A few hundred bytes each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../graphics/pict_writer.h"

namespace pics_fixture {

struct resource {
    uint32_t type;
    int16_t id;
    std::vector<uint8_t> data;
};

inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}
constexpr uint32_t code(const char (&c)[5])
{
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}

// The colour frame `id` paints: distinct for every id, never white.
inline void colour_of(int16_t id, uint8_t* r, uint8_t* g, uint8_t* b)
{
    *r = uint8_t((id * 37) % 200);
    *g = uint8_t((id * 91) % 200);
    *b = uint8_t((id * 53 + 100) % 256);
}

// A version 2 picture of the frame (0, 0, height, width) painted in frame `id`'s colour.
inline std::vector<uint8_t> frame_picture(int16_t id, int16_t width = 40, int16_t height = 30)
{
    uint8_t r = 0, g = 0, b = 0;
    colour_of(id, &r, &g, &b);
    PictWriter w(pl::Rect{0, 0, height, width});
    w.op(0x001A).rgb(uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257));   // foreground colour
    w.op(0x0031).rect(pl::Rect{0, 0, height, width});                             // paint rectangle
    return w.finish();
}

// A resource fork: the 16-byte header, the resources' data (each after its length),
// then the map with one type list and a reference list per type.
inline std::vector<uint8_t> fork_of(const std::vector<resource>& resources)
{
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (const resource& r : resources) {
        offsets.push_back(uint32_t(data.size()));
        put32(data, uint32_t(r.data.size()));
        data.insert(data.end(), r.data.begin(), r.data.end());
    }
    std::vector<uint32_t> types;
    for (const resource& r : resources) {
        bool known = false;
        for (uint32_t t : types) known = known || t == r.type;
        if (!known) types.push_back(r.type);
    }
    std::vector<uint8_t> map(16 + 4 + 2 + 2, 0);   // header copy, next map, file, attributes
    put16(map, 28);                                 // the type list's offset
    const size_t name_list_at = map.size();
    put16(map, 0);                                  // the name list's offset, set below
    put16(map, uint32_t(types.size() - 1));
    size_t reference_list = 2 + types.size() * 8;
    for (uint32_t t : types) {
        uint32_t count = 0;
        for (const resource& r : resources) count += r.type == t ? 1 : 0;
        put32(map, t);
        put16(map, count - 1);
        put16(map, uint32_t(reference_list));
        reference_list += count * 12;
    }
    for (uint32_t t : types)
        for (size_t i = 0; i < resources.size(); ++i) {
            if (resources[i].type != t) continue;
            put16(map, uint16_t(resources[i].id));
            put16(map, 0xFFFF);                     // no name
            map.push_back(0);                       // attributes
            map.push_back(uint8_t(offsets[i] >> 16));
            map.push_back(uint8_t(offsets[i] >> 8));
            map.push_back(uint8_t(offsets[i]));
            put32(map, 0);
        }
    const size_t names = map.size();
    map[name_list_at] = uint8_t(names >> 8);
    map[name_list_at + 1] = uint8_t(names);
    std::vector<uint8_t> fork;
    put32(fork, 16);
    put32(fork, uint32_t(16 + data.size()));
    put32(fork, uint32_t(data.size()));
    put32(fork, uint32_t(map.size()));
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}

// The AppleDouble sidecar: Finder information (entry 9) and the resource fork (entry 2),
// which an empty fork leaves out.
inline std::vector<uint8_t> apple_double(const std::vector<uint8_t>& fork, uint32_t type = code("PICS"))
{
    const uint32_t entries = fork.empty() ? 1 : 2;
    std::vector<uint8_t> out;
    put32(out, 0x00051607);
    put32(out, 0x00020000);
    out.insert(out.end(), 16, 0);
    put16(out, entries);
    const uint32_t entries_end = 26 + entries * 12;
    put32(out, 9);
    put32(out, entries_end);
    put32(out, 32);
    if (!fork.empty()) {
        put32(out, 2);
        put32(out, entries_end + 32);
        put32(out, uint32_t(fork.size()));
    }
    put32(out, type);
    put32(out, code("ttxt"));
    out.insert(out.end(), 24, 0);
    out.insert(out.end(), fork.begin(), fork.end());
    return out;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A PICS file at folder/name: an empty data file and its sidecar with these resources.
inline std::string pics_file_write(const std::string& folder, const std::string& name,
                                   const std::vector<resource>& resources)
{
    const std::string path = folder + "/" + name;
    if (!write_file(path, {}) || !write_file(folder + "/._" + name, apple_double(fork_of(resources)))) return {};
    return path;
}

// The frames of these picture ids, each painted in its own colour.
inline std::vector<resource> frames(const std::vector<int16_t>& ids, int16_t width = 40, int16_t height = 30)
{
    std::vector<resource> out;
    for (int16_t id : ids) out.push_back({code("PICT"), id, frame_picture(id, width, height)});
    return out;
}

} // namespace pics_fixture
