// Builds resource forks in their classic layout and wraps them in the containers that
// carry them to Linux (an AppleDouble sidecar or file, AppleSingle, MacBinary II), so
// tests and fuzz corpora can make files from the old platform out of a table.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tv_test {

using bytes = std::vector<uint8_t>;

// Stores the low 16 bits with the high byte first. The buffer must already reach at + 1, since
// nothing here grows it. Higher bits drop out, so 0x12345 is stored as 0x2345.
inline void put16(bytes& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value >> 8);
    out[at + 1] = uint8_t(value);
}

// Same byte order and same precondition as put16: the shifts run 24, 16, 8, 0, so the highest byte
// lands at `at`.
inline void put32(bytes& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

inline void append32(bytes& out, uint32_t value)
{
    out.resize(out.size() + 4);
    put32(out, out.size() - 4, value);
}

// The array of five takes a literal of four characters and its closing null, so a literal of
// another length does not compile. Going through uint8_t keeps a character above 0x7F from being
// sign-extended over its neighbours. "PIXM" gives 0x5049584D.
inline constexpr uint32_t code(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

struct fork_resource {
    uint32_t type;
    int16_t id;
    bytes data;
    std::string name;   // none when empty
};

// A resource fork holding the resources, each type's references in the order given.
inline bytes resource_fork_build(const std::vector<fork_resource>& resources)
{
    bytes data;
    std::map<uint32_t, std::vector<size_t>> by_type;
    std::vector<uint32_t> type_order;
    std::vector<uint32_t> data_offsets;
    for (size_t i = 0; i < resources.size(); ++i) {
        // The count has to be asked before the next line, which creates the key. type_order keeps
        // the order of first appearance; walking the map itself would sort the types by value.
        if (!by_type.count(resources[i].type)) type_order.push_back(resources[i].type);
        by_type[resources[i].type].push_back(i);
        // The offset is taken before the length word is appended, so it points at that word and
        // not at the first data byte.
        data_offsets.push_back(uint32_t(data.size()));
        append32(data, uint32_t(resources[i].data.size()));
        data.insert(data.end(), resources[i].data.begin(), resources[i].data.end());
    }
    // Offsets within the map: the type list is a 2-byte count and 8 bytes per type, followed by 12
    // bytes per reference, then the names. Two types and three resources put the references at 28
    // + 2 + 16 = 46 and the names at 46 + 36 = 82.
    const size_t type_list = 28;
    const size_t references_start = type_list + 2 + 8 * type_order.size();
    const size_t name_list = references_start + 12 * resources.size();
    bytes names;
    bytes map(name_list, 0);
    put16(map, 24, uint32_t(type_list));
    put16(map, 26, uint32_t(name_list));
    // Counts are stored less one, here and in each type entry. An empty table therefore stores
    // 0xFFFF.
    put16(map, type_list, uint32_t(type_order.size() - 1));
    size_t reference = references_start;
    for (size_t t = 0; t < type_order.size(); ++t) {
        const std::vector<size_t>& members = by_type[type_order[t]];
        size_t entry = type_list + 2 + 8 * t;
        put32(map, entry, type_order[t]);
        put16(map, entry + 4, uint32_t(members.size() - 1));
        // Counted from the type list, not from the start of the map: references starting at 46 are
        // stored as 18.
        put16(map, entry + 6, uint32_t(reference - type_list));
        for (size_t i : members) {
            put16(map, reference, uint16_t(resources[i].id));
            if (resources[i].name.empty()) {
                // 0xFFFF marks a resource without a name. Otherwise the field is an offset into
                // the name list, where a length byte comes before the characters.
                put16(map, reference + 2, 0xFFFF);
            } else {
                put16(map, reference + 2, uint32_t(names.size()));
                names.push_back(uint8_t(resources[i].name.size()));
                names.insert(names.end(), resources[i].name.begin(), resources[i].name.end());
            }
            // The data offset has three bytes, so it reaches just below 16 MB. The byte before it
            // and the four after it stay zero.
            map[reference + 5] = uint8_t(data_offsets[i] >> 16);
            map[reference + 6] = uint8_t(data_offsets[i] >> 8);
            map[reference + 7] = uint8_t(data_offsets[i]);
            reference += 12;
        }
    }
    // The map was sized to exactly name_list bytes, so the names land where the map's header says
    // they start.
    map.insert(map.end(), names.begin(), names.end());
    bytes fork(256, 0);   // header, then the space the old platform left for the system
    const uint32_t data_offset = 256, map_offset = uint32_t(256 + data.size());
    put32(fork, 0, data_offset);
    put32(fork, 4, map_offset);
    put32(fork, 8, uint32_t(data.size()));
    put32(fork, 12, uint32_t(map.size()));
    // The map begins with a copy of the fork's header, so this must follow the four writes above.
    // The map has at least 30 bytes even without resources.
    for (int i = 0; i < 16; ++i) map[size_t(i)] = fork[size_t(i)];
    // The data must go in before the map to match map_offset: one resource of 10 bytes takes 14
    // with its length word, which puts the map at 270.
    fork.insert(fork.end(), data.begin(), data.end());
    fork.insert(fork.end(), map.begin(), map.end());
    return fork;
}

// An AppleSingle (magic 0x00051600) or AppleDouble (0x00051607) file: Finder
// information, the resource fork and, for AppleSingle, the data fork.
inline bytes apple_container_build(bool single, uint32_t type, uint32_t creator, const bytes& fork,
                                   const bytes& data_fork = {})
{
    const uint16_t entries = single ? 3 : 2;
    // The entry table starts at byte 26 with 12 bytes per entry (id, offset, length), so the
    // header is 50 bytes for two entries and 62 for three. The Finder information follows it
    // directly.
    const size_t header = 26 + 12 * size_t(entries);
    bytes out(header + 32, 0);
    put32(out, 0, single ? 0x00051600 : 0x00051607);
    put32(out, 4, 0x00020000);
    put16(out, 24, entries);
    put32(out, 26, 9);
    put32(out, 30, uint32_t(header));
    put32(out, 34, 32);
    put32(out, header, type);
    put32(out, header + 4, creator);
    put32(out, 38, 2);
    // The size is read before the fork is appended and so is the fork's offset: 82 for
    // AppleDouble, 94 for AppleSingle. The data fork below relies on the same order.
    put32(out, 42, uint32_t(out.size()));
    put32(out, 46, uint32_t(fork.size()));
    out.insert(out.end(), fork.begin(), fork.end());
    if (single) {
        // Bytes 50 to 61 belong to the table only when there are three entries; in an AppleDouble
        // file they already hold Finder information. The data_fork argument is ignored there.
        put32(out, 50, 1);
        put32(out, 54, uint32_t(out.size()));
        put32(out, 58, uint32_t(data_fork.size()));
        out.insert(out.end(), data_fork.begin(), data_fork.end());
    }
    return out;
}

// A MacBinary II archive of a file named `name` (1 to 63 bytes) with both forks.
inline bytes macbinary_build(const std::string& name, uint32_t type, uint32_t creator, const bytes& fork,
                             const bytes& data_fork = {})
{
    bytes out(128, 0);
    out[1] = uint8_t(name.size());
    for (size_t i = 0; i < name.size() && i < 63; ++i) out[2 + i] = uint8_t(name[i]);
    put32(out, 65, type);
    put32(out, 69, creator);
    put32(out, 83, uint32_t(data_fork.size()));
    put32(out, 87, uint32_t(fork.size()));
    out[122] = 129;
    out[123] = 129;
    // The checksum covers bytes 0 to 123, so the header fields must be complete by now. It starts
    // from zero and takes each byte from its highest bit with polynomial 0x1021; the casts cut the
    // shifted value back to 16 bits.
    uint16_t crc = 0;
    for (size_t i = 0; i < 124; ++i) {
        crc = uint16_t(crc ^ (out[i] << 8));
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    put16(out, 124, crc);
    out.insert(out.end(), data_fork.begin(), data_fork.end());
    // Rounds up to a multiple of 128 with zeros, so the resource fork starts on a block: 130 bytes
    // become 256, while a bare 128-byte header stays as it is.
    out.resize((out.size() + 127) / 128 * 128, 0);
    out.insert(out.end(), fork.begin(), fork.end());
    out.resize((out.size() + 127) / 128 * 128, 0);
    return out;
}

} // namespace tv_test
