// Hostile FBX files built the way a writer lays them out: a 7.4 header, one top-level
// record holding the values, its closing record.
#include "fbx_hostile_files.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace {

template <typename T> void put(std::string& out, T v)
{
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    out.append(b, sizeof v);
}

// A 7.4 file of one record "A" declaring `count` values in the value bytes given.
std::string binary_file(const std::string& values, uint32_t count)
{
    std::string out("Kaydara FBX Binary  \0\x1a\0", 23);
    put<uint32_t>(out, 7400);
    put<uint32_t>(out, uint32_t(out.size() + 13 + 1 + values.size()));
    put<uint32_t>(out, count);
    put<uint32_t>(out, uint32_t(values.size()));
    out += '\1';
    out += 'A';
    out += values;
    out.append(13, '\0');
    return out;
}

std::string compressed_array(char type, uint32_t count, const std::string& stream)
{
    std::string out(1, type);
    put<uint32_t>(out, count);
    put<uint32_t>(out, 1);
    put<uint32_t>(out, uint32_t(stream.size()));
    return out + stream;
}

// `count` values of type 'C', two bytes each.
std::string one_byte_values(uint32_t count)
{
    const size_t size = size_t(count) * 2;
    std::string values = "Cx";
    values.reserve(size);
    while (values.size() < size) values.append(values, 0, std::min(values.size(), size - values.size()));
    return values;
}

constexpr uint32_t kThirtyOneMillion = 31000000;

std::string bytes_inflating_to_two_gibibytes()
{
    return binary_file(compressed_array('b', uint32_t(1) << 31, fbx_zeros_zlib(2048)), 1);
}

std::string values_declared_beyond_their_bytes()
{
    return binary_file(one_byte_values(kThirtyOneMillion / 2), kThirtyOneMillion);
}

std::string thirty_one_million_values()
{
    return binary_file(one_byte_values(kThirtyOneMillion), kThirtyOneMillion);
}

std::string three_two_gibibyte_arrays()
{
    const std::string array = compressed_array('d', uint32_t(1) << 28, fbx_zeros_zlib(2048));
    return binary_file(array + array + array, 3);
}

std::string text_array_beyond_the_file()
{
    return "; FBX 7.4.0 project file\nObjects:  {\n\tGeometry: 1, \"Geometry::\", \"Mesh\" {\n"
           "\t\tVertices: *2000000000 {\n\t\t\ta: 0,0,0\n\t\t}\n\t}\n}\n";
}

} // namespace

std::string fbx_zeros_zlib(uint32_t mebibytes)
{
    // After a full flush deflate starts afresh, so every further MiB of zeros deflates
    // to the same bytes as the first: one MiB is deflated and its bytes repeated.
    const std::string zeros(size_t(1) << 20, '\0');
    std::string block(compressBound(uLong(zeros.size())) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = uInt(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - z.avail_out);
    deflateEnd(&z);
    std::string out("\x78\xda", 2);
    out.reserve(out.size() + block.size() * mebibytes + 8);
    for (uint32_t i = 0; i < mebibytes; ++i) out += block;
    out.append("\x03\x00", 2);  // the last block: empty, fixed codes
    // Adler-32 of n zero bytes: the low sum stays 1, the high one adds 1 a byte.
    const uint32_t adler = uint32_t(((uint64_t(mebibytes) << 20) % 65521) << 16) | 1u;
    for (int shift = 24; shift >= 0; shift -= 8) out += char(uint8_t(adler >> shift));
    return out;
}

const std::vector<FbxHostileFile>& fbx_hostile_files()
{
    static const std::vector<FbxHostileFile> files = {
        {"2 MB of 1-byte elements inflating to 2^31 bytes", bytes_inflating_to_two_gibibytes,
         "a compressed array declares an impossible size"},
        {"a node declaring 31 million values in 31 MB", values_declared_beyond_their_bytes,
         "a node has more values than bytes"},
        {"a node of 31 million 1-byte values", thirty_one_million_values,
         "it declares more data than a file of its size can hold"},
        {"three 2 GiB arrays in 6 MB", three_two_gibibyte_arrays, "a compressed array declares an impossible size"},
        {"a text array declaring two billion values", text_array_beyond_the_file,
         "an array's count does not match its values"},
    };
    return files;
}
