// Resource forks of files from the old platform. Linux file systems keep one fork, so
// the second arrives in a container: an AppleDouble sidecar "._name", an AppleSingle
// or AppleDouble file, or a MacBinary archive. Everything here reads outside data:
// every offset and length is checked against what was read before it is followed.
#include "pl_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pl {

namespace {

constexpr uint32_t kAppleSingleMagic = 0x00051600;
constexpr uint32_t kAppleDoubleMagic = 0x00051607;
constexpr size_t kAppleHeaderSize = 26;       // magic, version, filler, entry count
constexpr size_t kAppleEntrySize = 12;        // id, offset, length
constexpr uint32_t kEntryResourceFork = 2;
constexpr uint32_t kEntryFinderInfo = 9;
constexpr size_t kFinderInfoSize = 10;        // type, creator, flags: all we read of it
constexpr size_t kMacBinaryHeaderSize = 128;
constexpr size_t kResourceHeaderSize = 16;
constexpr size_t kResourceMapFixedSize = 28;  // header copy, handle, reference, attributes, two offsets
constexpr uint16_t kNoName = 0xFFFF;

uint16_t be16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

file_status damaged(std::string text)
{
    return file_status{FILE_ERROR_RESOURCE_MAP, std::move(text)};
}

// A whole regular file, at most `limit` bytes of it from `offset`; the length of the
// whole file comes back in `size`.
file_status file_bytes_read(const std::string& path, int64_t offset, int64_t limit, std::vector<uint8_t>& bytes,
                            int64_t& size)
{
    bytes.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return file_status_from_errno(errno);
    struct stat details;
    if (::fstat(fd, &details) != 0) {
        file_status status = file_status_from_errno(errno);
        ::close(fd);
        return status;
    }
    if (!S_ISREG(details.st_mode)) {
        ::close(fd);
        return file_status{FILE_ERROR_NO_RESOURCE_FORK, "not a plain file"};
    }
    size = int64_t(details.st_size);
    int64_t wanted = std::max<int64_t>(0, std::min(limit, size - offset));
    bytes.resize(size_t(wanted));
    int64_t done = 0;
    while (done < wanted) {
        ssize_t got = ::pread(fd, bytes.data() + done, size_t(wanted - done), offset + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            file_status status = got < 0 ? file_status_from_errno(errno)
                                         : file_status{FILE_ERROR_END_OF_FILE, "the file ended early"};
            ::close(fd);
            return status;
        }
        done += got;
    }
    ::close(fd);
    return {};
}

// An AppleSingle or AppleDouble header: the resource fork's entry and the Finder
// information. Entries must lie inside the file.
file_status apple_header_read(const std::vector<uint8_t>& head, int64_t size, const std::string& path,
                              fork_container& container)
{
    uint16_t count = be16(head.data() + 24);
    if (kAppleHeaderSize + size_t(count) * kAppleEntrySize > head.size())
        return damaged("the container's entry list runs past its end");
    container.path = path;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = head.data() + kAppleHeaderSize + size_t(i) * kAppleEntrySize;
        uint32_t id = be32(entry), offset = be32(entry + 4), length = be32(entry + 8);
        if (int64_t(offset) + int64_t(length) > size)
            return damaged("an entry of the container lies outside it");
        if (id == kEntryResourceFork) {
            container.resource_offset = offset;
            container.resource_length = length;
        } else if (id == kEntryFinderInfo && length >= kFinderInfoSize) {
            std::vector<uint8_t> far;
            const uint8_t* info = nullptr;
            if (size_t(offset) + kFinderInfoSize <= head.size()) {
                info = head.data() + offset;
            } else {
                int64_t ignored = 0;
                if (!file_bytes_read(path, offset, kFinderInfoSize, far, ignored).ok() ||
                    far.size() != kFinderInfoSize)
                    return damaged("the container's Finder information cannot be read");
                info = far.data();
            }
            container.finder_info = true;
            container.type = be32(info);
            container.creator = be32(info + 4);
            container.finder_flags = be16(info + 8);
        }
    }
    return {};
}

// CRC-16/XMODEM of a MacBinary II header's first 124 bytes.
uint16_t macbinary_crc(const uint8_t* bytes)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < 124; ++i) {
        crc = uint16_t(crc ^ (bytes[i] << 8));
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

int64_t round_up_128(int64_t value)
{
    return (value + 127) / 128 * 128;
}

// A MacBinary header. Many files start with a zero byte, so a header counts only with a
// matching checksum (MacBinary II and III) or, for the first version that has none,
// with its unused bytes zero and lengths that add up to the file's length.
bool macbinary_header_read(const std::vector<uint8_t>& head, int64_t size, const std::string& path,
                           fork_container& container)
{
    if (head.size() < kMacBinaryHeaderSize || size < int64_t(kMacBinaryHeaderSize)) return false;
    const uint8_t* h = head.data();
    if (h[0] != 0 || h[74] != 0 || h[82] != 0 || h[1] < 1 || h[1] > 63) return false;
    int64_t data_length = be32(h + 83), resource_length = be32(h + 87);
    int64_t secondary = 0;
    bool checked = be16(h + 124) == macbinary_crc(h) && (h[124] | h[125]) != 0;
    if (checked) {
        secondary = round_up_128(be16(h + 120));
    } else {
        for (size_t i = 99; i < kMacBinaryHeaderSize; ++i)
            if (h[i] != 0) return false;
    }
    int64_t resource_offset = int64_t(kMacBinaryHeaderSize) + secondary + round_up_128(data_length);
    if (resource_offset + resource_length > size) return false;
    if (!checked && size > resource_offset + round_up_128(resource_length)) return false;
    container.kind = fork_container::MAC_BINARY;
    container.path = path;
    container.finder_info = true;
    container.type = be32(h + 65);
    container.creator = be32(h + 69);
    container.finder_flags = uint16_t((h[73] << 8) | (checked ? h[101] : 0));
    container.resource_offset = resource_offset;
    container.resource_length = resource_length;
    return true;
}

// The container a file is itself, when it is one.
file_status own_container_get(const std::string& path, fork_container& container)
{
    std::vector<uint8_t> head;
    int64_t size = 0;
    // Enough for a MacBinary header and any AppleSingle entry list and Finder information
    // that sits at its front, as they are written.
    file_status status = file_bytes_read(path, 0, 4096, head, size);
    if (!status.ok() || head.size() < kAppleHeaderSize) return {};
    uint32_t magic = be32(head.data());
    if (magic == kAppleSingleMagic || magic == kAppleDoubleMagic) {
        container.kind = magic == kAppleSingleMagic ? fork_container::APPLE_SINGLE : fork_container::APPLE_DOUBLE;
        return apple_header_read(head, size, path, container);
    }
    macbinary_header_read(head, size, path, container);
    return {};
}

// The sidecar's path, empty for a file that is itself a sidecar.
std::string sidecar_path(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.rfind("._", 0) == 0) return {};
    return folder + "._" + name;
}

} // namespace

file_status fork_container_get(const std::string& path, fork_container& container)
{
    container = fork_container{};
    struct stat details;
    if (::lstat(path.c_str(), &details) != 0) return file_status_from_errno(errno);
    if (!S_ISREG(details.st_mode)) return {};
    std::string sidecar = sidecar_path(path);
    struct stat sidecar_details;
    if (!sidecar.empty() && ::lstat(sidecar.c_str(), &sidecar_details) == 0 && S_ISREG(sidecar_details.st_mode)) {
        std::vector<uint8_t> head;
        int64_t size = 0;
        file_status status = file_bytes_read(sidecar, 0, 4096, head, size);
        if (status.ok() && head.size() >= kAppleHeaderSize && be32(head.data()) == kAppleDoubleMagic) {
            container.kind = fork_container::SIDECAR;
            return apple_header_read(head, size, sidecar, container);
        }
    }
    file_status status = own_container_get(path, container);
    if (!status.ok()) container = fork_container{};
    return status;
}

file_status resource_fork_read(const std::string& path, std::vector<uint8_t>& fork)
{
    fork.clear();
    fork_container container;
    file_status status = fork_container_get(path, container);
    if (!status.ok()) return status;
    if (container.kind == fork_container::NONE || container.resource_length == 0)
        return file_status{FILE_ERROR_NO_RESOURCE_FORK, "the file has no resource fork"};
    int64_t size = 0;
    status = file_bytes_read(container.path, container.resource_offset, container.resource_length, fork, size);
    if (status.ok() && int64_t(fork.size()) != container.resource_length)
        status = damaged("the resource fork runs past the end of its container");
    return status;
}

int32_t resource_map::count(uint32_t type) const
{
    return int32_t(std::count_if(entries.begin(), entries.end(),
                                 [type](const resource_entry& entry) { return entry.type == type; }));
}

const resource_entry* resource_map::indexed(uint32_t type, int32_t index) const
{
    if (index < 1) return nullptr;
    for (const resource_entry& entry : entries)
        if (entry.type == type && --index == 0) return &entry;
    return nullptr;
}

const resource_entry* resource_map::find(uint32_t type, int16_t id) const
{
    for (const resource_entry& entry : entries)
        if (entry.type == type && entry.id == id) return &entry;
    return nullptr;
}

file_status resource_map_parse(std::vector<uint8_t> fork, resource_map& map)
{
    map = resource_map{};
    const int64_t size = int64_t(fork.size());
    if (size < int64_t(kResourceHeaderSize)) return damaged("the resource fork is shorter than its header");
    const uint8_t* bytes = fork.data();
    const int64_t data_offset = be32(bytes), map_offset = be32(bytes + 4);
    const int64_t data_length = be32(bytes + 8), map_length = be32(bytes + 12);
    if (data_offset + data_length > size || map_offset + map_length > size)
        return damaged("the resource fork's header points past its end");
    if (map_length < int64_t(kResourceMapFixedSize)) return damaged("the resource map is too short");
    const uint8_t* rmap = bytes + map_offset;
    const int64_t type_list = be16(rmap + 24), name_list = be16(rmap + 26);
    if (type_list + 2 > map_length) return damaged("the resource map's type list lies outside it");
    const int64_t type_count = int64_t(uint16_t(be16(rmap + type_list) + 1));   // stored as count - 1
    if (type_list + 2 + type_count * 8 > map_length) return damaged("the resource type list runs past the map");
    // Every reference takes 12 bytes of the map of its own. Type entries may point at the
    // same list, so the references are counted as well: a small map must not name
    // billions of resources.
    int64_t references_total = 0;
    // The entries reach the map only once the whole map is read: a damaged map leaves
    // the map empty, not half filled.
    std::vector<resource_entry> entries;
    for (int64_t t = 0; t < type_count; ++t) {
        const uint8_t* type_entry = rmap + type_list + 2 + t * 8;
        const uint32_t type = be32(type_entry);
        const int64_t references = int64_t(be16(type_entry + 4)) + 1;
        const int64_t reference_list = type_list + be16(type_entry + 6);
        if (reference_list + references * 12 > map_length)
            return damaged("a resource reference list runs past the map");
        references_total += references;
        if (references_total * 12 > map_length) return damaged("the resource map names more resources than it holds");
        for (int64_t r = 0; r < references; ++r) {
            const uint8_t* reference = rmap + reference_list + r * 12;
            resource_entry entry;
            entry.type = type;
            entry.id = int16_t(be16(reference));
            entry.attributes = reference[4];
            const int64_t at = (int64_t(reference[5]) << 16) | (int64_t(reference[6]) << 8) | reference[7];
            if (at + 4 > data_length) return damaged("a resource's data lies outside the fork's data");
            const int64_t length = be32(bytes + data_offset + at);
            if (at + 4 + length > data_length) return damaged("a resource's data runs past the fork's data");
            entry.offset = uint32_t(data_offset + at + 4);
            entry.length = uint32_t(length);
            const uint16_t name_at = be16(reference + 2);
            if (name_at != kNoName) {
                const int64_t name_offset = name_list + name_at;
                if (name_offset + 1 > map_length || name_offset + 1 + rmap[name_offset] > map_length)
                    return damaged("a resource's name lies outside the map");
                entry.name.assign(reinterpret_cast<const char*>(rmap + name_offset + 1), rmap[name_offset]);
            }
            entries.push_back(std::move(entry));
        }
    }
    map.entries = std::move(entries);
    map.fork = std::move(fork);
    return {};
}

file_status resource_map_read(const std::string& path, resource_map& map)
{
    map = resource_map{};
    std::vector<uint8_t> fork;
    file_status status = resource_fork_read(path, fork);
    if (!status.ok()) return status;
    return resource_map_parse(std::move(fork), map);
}

} // namespace pl
