// The file system under the program's file manager: intern tables that give mounted
// file systems their volume references and folders their ids for this run, catalogue
// information (Finder information kept in an extended attribute), the open-file table
// and folder listings. Everything is POSIX on paths; no shell is ever involved.
#include "pl_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/statvfs.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace pl {

namespace {

// Linux lets an ordinary process set extended attributes on its files only in the "user." name
// space, so the prefix has to stay.
constexpr const char* kFinderAttribute = "user.tervaly.finder_info";
// References are int16_t and run down from -1, so 32000 volumes end at -32000, inside the type's
// range.
constexpr int kMaxVolumes = 32000;
// The folder at index 0 of g_folders gets id 3. Mount points are not entered there and answer to
// FOLDER_ID_ROOT instead.
constexpr int32_t kFirstFolderId = 3;
// The highest reference an int16_t can hold: the last slot, index 32766, is given out as 32767.
constexpr int16_t kMaxOpenFiles = 32767;
constexpr int16_t kDiscFileSystemId = 0x4A48;
constexpr int16_t kMemoryFull = -108;

// One mounted file system, recognised by its device number. Entries are only appended, since a
// reference is a position in the table; files_test_reset alone clears them.
struct volume_entry {
    dev_t device;
    std::string mount_point;
};

// A folder that has been given an id. The volume is kept beside the path so that an id used with
// another volume's reference is refused.
struct folder_entry {
    std::string path;
    int16_t volume;
};

// The sorted names of the folder listed last. They hold only while the path and the modification
// time, to the nanosecond, still match what folder_item_get finds.
struct listing_cache {
    std::string folder;
    struct timespec modified {};
    std::vector<std::string> names;
};

std::vector<volume_entry> g_volumes;          // reference = -(index + 1)
std::vector<folder_entry> g_folders;          // id = index + kFirstFolderId
// Leads from a canonical path to its newest id. When a path turns up on another volume this entry
// is overwritten, while the older id stays in g_folders.
std::unordered_map<std::string, int32_t> g_folder_ids;
std::vector<int> g_open_files;                // reference = index + 1; -1 free
// Empty until default_folder_get first fills it from the working directory.
std::string g_default_folder;
// The temporary folder of this run, empty until private_temp_dir has made one.
std::string g_private_temp;
listing_cache g_listing;
int64_t g_changes_made = 0;       // calls that changed a file, for the kill control
int64_t g_kill_after = -1;        // end the process after this many more; -1 never

// Every call that changes what a file holds or which file a name leads to passes
// here once it is done, so a test can end the process between any two of them.
void change_made()
{
    ++g_changes_made;
    // With g_kill_after at 2, two changes pass (2 to 1, 1 to 0) and the third raises SIGKILL. That
    // signal can't be caught, so no exit handler or destructor runs, as in a real kill.
    if (g_kill_after < 0) return;
    if (g_kill_after == 0) ::raise(SIGKILL);
    --g_kill_after;
}

file_status failure(int16_t code, std::string text)
{
    return file_status{code, std::move(text)};
}

// Reads errno, so it must come before any other call that could change it, such as the close of a
// descriptor.
file_status from_errno()
{
    return file_status_from_errno(errno);
}

// Works on the text alone: "/a/b" gives "/a", while "/a" and a bare name give "/". A trailing
// slash counts as a separator, "/a/b/" giving "/a/b", which is why item_place_get and
// catalog_info_get strip such slashes first.
std::string parent_of(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// The root already ends in its slash, so "/" and "etc" make "/etc" and not "//etc".
std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Resolves every link, "." and ".." in the path, all parts of which must exist. The result is
// written only on success and after the path has been read, so a caller may pass one string as
// both, as item_place_get does.
file_status canonical(const std::string& path, std::string& result)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return from_errno();
    result = resolved;
    std::free(resolved);
    return {};
}

// The folder on which the file system holding `path` (canonical) is mounted.
std::string mount_point_of(const std::string& path, dev_t device)
{
    std::string point = path;
    // Climbs while the parent is still on the same device. With a disk mounted at /mnt/disk,
    // "/mnt/disk/a/b" goes up to "/mnt/disk" and stops there, because /mnt has another device
    // number.
    while (point != "/") {
        std::string parent = parent_of(point);
        struct stat info;
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
        point = parent;
    }
    return point;
}

// Index 0 becomes -1 and index 4 becomes -5, which keeps volume references negative and apart from
// the positive references of open files.
int16_t reference_of_index(size_t index)
{
    return int16_t(-(int32_t(index) + 1));
}

// The reverse of reference_of_index: -5 leads to index 4, while zero and positive values give a
// negative index and so null. The pointer leads into g_volumes and must not be kept across a
// volume_of call, which may grow the vector.
const volume_entry* volume_entry_get(int16_t volume)
{
    int32_t index = -int32_t(volume) - 1;
    if (index < 0 || index >= int32_t(g_volumes.size())) return nullptr;
    return &g_volumes[size_t(index)];
}

// The volume reference of a file system, entered on first sight.
file_status volume_of(dev_t device, const std::string& canonical_path, int16_t& volume)
{
    // The device number alone decides. For a device already in the table the path is not looked
    // at.
    for (size_t i = 0; i < g_volumes.size(); ++i)
        if (g_volumes[i].device == device) {
            volume = reference_of_index(i);
            return {};
        }
    if (int(g_volumes.size()) >= kMaxVolumes)
        return failure(FILE_ERROR_TOO_MANY_OPEN, "too many mounted file systems");
    // The mount point is worked out once, here, and kept for the rest of the run, so the path
    // given must be canonical and lie on this device.
    g_volumes.push_back({device, mount_point_of(canonical_path, device)});
    volume = reference_of_index(g_volumes.size() - 1);
    return {};
}

// Folder id of a canonical folder path on a known volume.
int32_t folder_id_intern(const std::string& path, int16_t volume)
{
    const volume_entry* entry = volume_entry_get(volume);
    // Tested before the table, so that a mount point has one id only, FOLDER_ID_ROOT.
    if (entry && entry->mount_point == path) return FOLDER_ID_ROOT;
    auto found = g_folder_ids.find(path);
    // A path can come to lie on another volume when something is mounted over it. The old id then
    // no longer fits, and the path gets a new one below.
    if (found != g_folder_ids.end() && g_folders[size_t(found->second - kFirstFolderId)].volume == volume)
        return found->second;
    // No ids are left; folder_id_get turns the -1 into an error.
    if (g_folders.size() >= size_t(INT32_MAX - kFirstFolderId)) return -1;
    auto id = int32_t(g_folders.size()) + kFirstFolderId;
    g_folders.push_back({path, volume});
    g_folder_ids[path] = id;
    return id;
}

// Seconds since 1904 on the local wall clock, as the program's dates are kept.
uint32_t seconds_1904(int64_t unix_seconds)
{
    time_t when = time_t(unix_seconds);
    struct tm local;
    // The offset is the one in force at that moment, summer time included, so two dates in one
    // year may be shifted by different amounts.
    int64_t offset = ::localtime_r(&when, &local) ? local.tm_gmtoff : 0;
    // 2082844800 is the number of seconds from the start of 1904 to the start of 1970, so Unix
    // time 0 on a UTC clock gives exactly that value.
    int64_t seconds = unix_seconds + offset + 2082844800LL;
    // Dates outside the 32 bits are held at the nearest end instead of wrapping round: before 1904
    // gives 0, and beyond early 2040 gives the highest value.
    if (seconds < 0) return 0;
    if (seconds > int64_t(UINT32_MAX)) return UINT32_MAX;
    return uint32_t(seconds);
}

// The highest byte comes first whatever the machine's own order: 00 00 01 02 gives 258.
uint32_t read_be32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

void write_be32(unsigned char* bytes, uint32_t value)
{
    // The shifts run 24, 16, 8, 0, so the highest byte is written first and read_be32 gets the
    // same value back.
    for (int i = 0; i < 4; ++i) bytes[i] = (unsigned char)(value >> (24 - 8 * i));
}

// Reference 1 is slot 0. A reference out of range and one whose slot was freed both give -1, which
// the callers answer with not_open.
int open_file_fd(int16_t reference)
{
    if (reference < 1 || reference > int16_t(g_open_files.size())) return -1;
    return g_open_files[size_t(reference - 1)];
}

file_status not_open()
{
    return failure(FILE_ERROR_BAD_REFERENCE, "no open file has this reference");
}

// A mount is hidden either by its type or by where it is mounted; volumes_list asks this for each
// line of the mount table.
bool file_system_is_shown(const std::string& type, const std::string& point)
{
    static const char* const kHidden[] = {
        "proc",      "sysfs",   "devtmpfs", "devpts",     "tmpfs",     "cgroup",  "cgroup2",
        "mqueue",    "debugfs", "tracefs",  "securityfs", "pstore",    "bpf",     "configfs",
        "fusectl",   "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "nsfs",    "ramfs",
        "rpc_pipefs", "squashfs"};
    for (const char* hidden : kHidden)
        if (type == hidden) return false;
    // The slash is added before comparing beginnings, so "/dev/shm" is hidden with "/dev" but a
    // mount at "/devices" is not.
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (point == system || point.rfind(std::string(system) + "/", 0) == 0) return false;
    return true;
}

// A mount point as /proc/self/mountinfo writes it: blanks and the like as octal escapes.
std::string unescaped(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs three characters after the backslash. A backslash without three octal
        // digits behind it is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size()) {
            int value = 0;
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k) {
                if (i + k >= text.size() || text[i + k] < '0' || text[i + k] > '7') {
                    octal = false;
                    break;
                }
                // For "\040" the value goes 0, 4, 32, which is a blank, so "/media/My\040Disk"
                // becomes "/media/My Disk".
                value = value * 8 + (text[i + k] - '0');
            }
            if (octal) {
                result += char(value);
                // Passes the three digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

} // namespace

// Many system errors share one code, so the code is what callers branch on and the strerror text
// keeps the exact cause. Numbers not named here become FILE_ERROR_IO.
file_status file_status_from_errno(int error_number)
{
    int16_t code;
    switch (error_number) {
    case ENOENT: case EISDIR: case ELOOP: code = FILE_ERROR_NOT_FOUND; break;
    case ENOTDIR: code = FILE_ERROR_FOLDER_NOT_FOUND; break;
    case ENOSPC: case EDQUOT: case EFBIG: code = FILE_ERROR_DISK_FULL; break;
    case EEXIST: code = FILE_ERROR_DUPLICATE; break;
    case ENOTEMPTY: case EBUSY: case ETXTBSY: code = FILE_ERROR_BUSY; break;
    case EACCES: case EPERM: code = FILE_ERROR_ACCESS_DENIED; break;
    case EROFS: code = FILE_ERROR_WRITE_PROTECTED; break;
    case ENAMETOOLONG: code = FILE_ERROR_BAD_NAME; break;
    case EINVAL: code = FILE_ERROR_PARAMETER; break;
    case EMFILE: case ENFILE: code = FILE_ERROR_TOO_MANY_OPEN; break;
    case EBADF: code = FILE_ERROR_BAD_REFERENCE; break;
    case ENOMEM: code = kMemoryFull; break;
    case EXDEV: code = FILE_ERROR_OTHER_FOLDER; break;
    case ENXIO: case ENODEV: code = FILE_ERROR_NO_VOLUME; break;
    default: code = FILE_ERROR_IO; break;
    }
    return failure(code, std::strerror(error_number));
}

bool file_name_is_single(const char* name)
{
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    if (std::strchr(name, '/')) return false;
    // The limit is Linux's, counted in bytes: a UTF-8 name with accents reaches it at fewer than
    // 255 characters.
    return std::strlen(name) <= 255;
}

namespace {
// The path of a folder (volume, id) as the tables hold it, or the failure in status.
const std::string* folder_path_find(int16_t volume, int32_t folder_id, file_status& status)
{
    const volume_entry* entry = volume_entry_get(volume);
    if (!entry) {
        status = failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this reference");
        return nullptr;
    }
    if (folder_id == FOLDER_ID_ROOT) return &entry->mount_point;
    // Taken in 64 bits, so that a very low id can't overflow in the subtraction.
    int64_t index = int64_t(folder_id) - kFirstFolderId;
    // An id is good only together with its own volume; the same number with another volume's
    // reference is refused.
    if (index < 0 || index >= int64_t(g_folders.size()) || g_folders[size_t(index)].volume != volume) {
        status = failure(FILE_ERROR_FOLDER_NOT_FOUND, "no folder has this id on the volume");
        return nullptr;
    }
    return &g_folders[size_t(index)].path;
}
} // namespace

// Hands out a copy, which stays good when the tables grow. On failure the path is left as it was.
file_status folder_path_get(int16_t volume, int32_t folder_id, std::string& path)
{
    file_status status;
    const std::string* folder = folder_path_find(volume, folder_id, status);
    if (folder) path = *folder;
    return status;
}

file_status folder_id_get(const std::string& path, int16_t& volume, int32_t& folder_id)
{
    std::string real;
    // Links are resolved first, so different spellings of one folder end at the same path and get
    // the same id.
    file_status status = canonical(path, real);
    if (!status.ok()) return status;
    struct stat info;
    if (::stat(real.c_str(), &info) != 0) return from_errno();
    if (!S_ISDIR(info.st_mode)) return failure(FILE_ERROR_FOLDER_NOT_FOUND, "not a folder");
    status = volume_of(info.st_dev, real, volume);
    if (!status.ok()) return status;
    folder_id = folder_id_intern(real, volume);
    if (folder_id < 0) return failure(FILE_ERROR_TOO_MANY_OPEN, "too many folders");
    return {};
}

// Splits a path into the three parts that item_path_get joins again. The item itself need not
// exist, as for a file about to be created, but its folder must.
file_status item_place_get(const std::string& path, int16_t& volume, int32_t& parent_id,
                           std::string& name)
{
    if (path.empty()) return failure(FILE_ERROR_BAD_NAME, "the path is empty");
    std::string full = path[0] == '/' ? path : joined(default_folder_get(), path);
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    std::string last = full.substr(full.find_last_of('/') + 1);
    // "." and ".." are not names an item can have, so the whole path is resolved to find the real
    // last part: "/a/b/.." becomes "/a".
    if (last == "." || last == ".." || full == "/") {
        file_status status = canonical(full, full);
        if (!status.ok()) return status;
    }
    // A volume's root is named by the volume itself.
    struct stat info;
    // With lstat a link that leads to a volume's root is not a folder here, and so stays an item
    // of the folder it lies in.
    if (::lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::string real;
        if (canonical(full, real).ok()) {
            int16_t root_volume = 0;
            if (volume_of(info.st_dev, real, root_volume).ok() &&
                volume_entry_get(root_volume)->mount_point == real) {
                // The root has no parent folder on its own volume, so it is given as
                // FOLDER_ID_VOLUME with the mount point as its name; item_path_get understands
                // that pair.
                volume = root_volume;
                parent_id = FOLDER_ID_VOLUME;
                name = real;
                return {};
            }
        }
    }
    // "/home/x/a.txt" becomes the folder "/home/x" and the name "a.txt". Links in the folder part
    // are resolved by folder_id_get, but a link as the last part is kept as itself.
    std::string folder = parent_of(full);
    name = full.substr(full.find_last_of('/') + 1);
    if (name.size() > 255) return failure(FILE_ERROR_BAD_NAME, "the name is longer than 255 bytes");
    return folder_id_get(folder, volume, parent_id);
}

file_status item_path_get(int16_t volume, int32_t folder_id, const char* name, std::string& path)
{
    // Here the volume reference says everything, so the name is not looked at and may be null.
    if (folder_id == FOLDER_ID_VOLUME) {
        const volume_entry* entry = volume_entry_get(volume);
        if (!entry) return failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this reference");
        path = entry->mount_point;
        return {};
    }
    if (!file_name_is_single(name))
        return failure(FILE_ERROR_BAD_NAME,
                       std::string("\"") + (name ? name : "") + "\" is not a single file name");
    // Made in place: every open and look-up of a file forms its path, and the copies of
    // the folder's path and the joins cost more allocations than the rest of it.
    file_status status;
    const std::string* folder = folder_path_find(volume, folder_id, status);
    if (!folder) return status;
    const size_t length = std::strlen(name);
    std::string made;
    // Room for the folder, one slash and the name, so the steps below fit in a single allocation.
    made.reserve(folder->size() + 1 + length);
    made = *folder;
    // The root's path already ends in a slash.
    if (made != "/") made += '/';
    made.append(name, length);
    path = std::move(made);
    return {};
}

// Gives the root first, then the shown mounts in the order of the mount table. Volumes not seen
// before are entered in g_volumes on the way, so their references hold afterwards.
std::vector<int16_t> volumes_list()
{
    std::vector<int16_t> volumes;
    auto add = [&](const std::string& point) {
        struct stat info;
        // A mount that can't be reached, or a single file mounted over another, is left out
        // without failing the list.
        if (::stat(point.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
        int16_t volume = 0;
        if (!volume_of(info.st_dev, point, volume).ok()) return;
        if (volume_entry_get(volume)->mount_point != point) return;   // a bind mount
        // The mount table may name one mount point several times, the root among them, which was
        // added already.
        if (std::find(volumes.begin(), volumes.end(), volume) == volumes.end())
            volumes.push_back(volume);
    };
    add("/");
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string id, parent, numbers, root, point, field;
        fields >> id >> parent >> numbers >> root >> point;
        // The number of optional fields before the lone "-" varies, so the type can't be found by
        // counting. From "40 1 8:3 / /data rw shared:5 - ext4 /dev/sda3 rw" this takes the point
        // "/data" and the type "ext4".
        while (fields >> field && field != "-") {}
        std::string type;
        fields >> type;
        // Done only after the line is split, since an unescaped blank would cut the path in two,
        // and before the tests, which need the plain path.
        point = unescaped(point);
        if (file_system_is_shown(type, point)) add(point);
    }
    return volumes;
}

file_status volume_info_get(int16_t volume, volume_info& info)
{
    const volume_entry* entry = volume_entry_get(volume);
    if (!entry) return failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this reference");
    struct statvfs space;
    if (::statvfs(entry->mount_point.c_str(), &space) != 0) return from_errno();
    struct statfs system;
    if (::statfs(entry->mount_point.c_str(), &system) != 0) return from_errno();
    info.reference = volume;
    info.name = entry->mount_point;
    // The free count is in units of f_frsize; f_bsize serves only when a file system reports that
    // as zero.
    uint64_t block = space.f_frsize ? space.f_frsize : space.f_bsize;
    info.block_size = block > UINT32_MAX ? UINT32_MAX : uint32_t(block);
    // The blocks an ordinary user may still fill, without those reserved for root.
    info.free_blocks = space.f_bavail;
    // f_type is a signed type of varying width. The cast makes values with the top bit set, such
    // as 0xFF534D42, compare equal whether or not they were sign-extended.
    switch (uint32_t(system.f_type)) {
    case 0x6969u: case 0x517Bu: case 0xFF534D42u: case 0xFE534D42u: case 0x01021997u:
        info.server = true;   // NFS, SMB, CIFS, SMB2, 9P
        break;
    default: info.server = false; break;
    }
    info.file_system_id = (uint32_t(system.f_type) == 0x9660u || uint32_t(system.f_type) == 0x15013346u)
                              ? kDiscFileSystemId
                              : 0;
    return {};
}

// A volume's name is its mount point. Known volumes are found in the table without touching the
// disk; any other name must be the absolute, link-free path of a folder.
file_status volume_find_by_name(const std::string& name, int16_t& volume)
{
    for (size_t i = 0; i < g_volumes.size(); ++i)
        if (g_volumes[i].mount_point == name) {
            volume = reference_of_index(i);
            return {};
        }
    struct stat info;
    std::string real;
    if (name.empty() || name[0] != '/' || !canonical(name, real).ok() || real != name ||
        ::stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this name");
    // Kept apart from the result, so that volume is set only once the name has proved to be a
    // mount point.
    int16_t found = 0;
    file_status status = volume_of(info.st_dev, real, found);
    if (!status.ok()) return status;
    // An ordinary folder gets this far too: "/home/x" on the root file system finds the mount
    // point "/", which differs, and is refused.
    if (volume_entry_get(found)->mount_point != real)
        return failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this name");
    volume = found;
    return {};
}

file_status volume_flush(int16_t volume)
{
    const volume_entry* entry = volume_entry_get(volume);
    if (!entry) return failure(FILE_ERROR_NO_VOLUME, "no mounted volume has this reference");
    // syncfs takes any descriptor on the file system, and the mount point is one that is known. It
    // writes out everything pending there, other programs' data included.
    int fd = ::open(entry->mount_point.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return from_errno();
    file_status status;
    if (::syncfs(fd) != 0) status = from_errno();
    ::close(fd);
    return status;
}

file_status catalog_info_get(const std::string& path, catalog_info& info)
{
    struct statx details;
    // Not following links makes the answer describe the link itself, which is then reported as an
    // alias.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &details) != 0)
        return from_errno();
    info = catalog_info{};
    mode_t mode = details.stx_mode;
    info.folder = S_ISDIR(mode);
    info.alias = S_ISLNK(mode);
    if (info.folder && ::access(path.c_str(), R_OK | X_OK) != 0)
        return failure(FILE_ERROR_ACCESS_DENIED, "the folder may not be read");
    info.modified = seconds_1904(details.stx_mtime.tv_sec);
    // Not every file system records when a file was made; the modification date stands in for it.
    info.created = (details.stx_mask & STATX_BTIME) ? seconds_1904(details.stx_btime.tv_sec)
                                                     : info.modified;
    info.data_length = info.folder ? 0 : int64_t(details.stx_size);
    // stx_blocks counts units of 512 bytes whatever the file system's own block size is.
    info.data_physical_length = info.folder ? 0 : int64_t(details.stx_blocks) * 512;
    // Four bytes of type, four of creator and two of flags, highest byte first, as finder_info_set
    // writes them. An attribute of any other length is not taken.
    unsigned char finder[10];
    // Links are left out because getxattr follows them and would give the target's information.
    if (!info.alias && ::getxattr(path.c_str(), kFinderAttribute, finder, sizeof finder) ==
                           ssize_t(sizeof finder)) {
        info.type = read_be32(finder);
        info.creator = read_be32(finder + 4);
        info.finder_flags = uint16_t((finder[8] << 8) | finder[9]);
    } else if (!info.alias && !info.folder) {
        // A file from the old platform keeps its type and second fork in a container.
        fork_container container;
        // Asked only when the attribute is missing, so information set through finder_info_set
        // wins over what the container holds.
        if (fork_container_get(path, container).ok() && container.kind != fork_container::NONE) {
            if (container.finder_info) {
                info.type = container.type;
                info.creator = container.creator;
                info.finder_flags = container.finder_flags;
            }
            info.resource_length = container.resource_length;
        }
    }
    // Links carry the alias bit in their flags even though nothing is stored for them.
    if (info.alias) info.finder_flags |= 0x8000;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    folder = parent_of(folder);
    if (info.folder) {
        // The path may end in "." or pass through links, so a folder's parent is taken from its
        // canonical path and not from the text given.
        file_status status = folder_id_get(path, info.volume, info.folder_id);
        if (!status.ok()) return status;
        if (info.folder_id == FOLDER_ID_ROOT) {
            info.parent_id = FOLDER_ID_VOLUME;
            return {};
        }
        std::string real;
        // The status can be passed over, because the id was entered or found just above.
        folder_path_get(info.volume, info.folder_id, real);
        folder = parent_of(real);
    }
    int16_t parent_volume = 0;
    file_status status = folder_id_get(folder, parent_volume, info.parent_id);
    if (!status.ok()) return status;
    if (!info.folder) {
        info.volume = parent_volume;
        // Compares device and inode, not paths, so a file opened under another hard link is found
        // too. With several references to one file the lowest is given.
        for (size_t i = 0; i < g_open_files.size(); ++i) {
            struct stat open_info;
            if (g_open_files[i] >= 0 && ::fstat(g_open_files[i], &open_info) == 0 &&
                open_info.st_dev == makedev(details.stx_dev_major, details.stx_dev_minor) &&
                open_info.st_ino == details.stx_ino) {
                info.open_reference = int16_t(i + 1);
                break;
            }
        }
    }
    return {};
}

// Gives just the kind and length, without entering anything in the volume and folder tables as
// catalog_info_get does. A link is not followed, so its own size is given.
file_status item_length_get(const std::string& path, bool& folder, int64_t& length)
{
    struct statx details;
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &details) != 0)
        return from_errno();
    folder = S_ISDIR(details.stx_mode);
    length = folder ? 0 : int64_t(details.stx_size);
    return {};
}

file_status finder_info_set(const std::string& path, uint32_t type, uint32_t creator,
                            uint16_t finder_flags)
{
    unsigned char finder[10];
    write_be32(finder, type);
    write_be32(finder + 4, creator);
    // Flags of 0x8001 are stored as the bytes 0x80 and 0x01.
    finder[8] = (unsigned char)(finder_flags >> 8);
    finder[9] = (unsigned char)finder_flags;
    if (::setxattr(path.c_str(), kFinderAttribute, finder, sizeof finder, 0) == 0) {
        change_made();
        return {};
    }
    if (errno == ENOTSUP) return {};   // the file's name gives its type on this file system
    return from_errno();
}

file_status alias_resolve(const std::string& path, std::string& target, bool& was_alias)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return from_errno();
    was_alias = S_ISLNK(info.st_mode);
    if (!was_alias) {
        target = path;
        return {};
    }
    // Follows a whole chain of links to its end. When the end does not exist this fails, but
    // was_alias is already true, so a caller can tell a broken alias from a missing file.
    return canonical(path, target);
}

file_status file_create(const std::string& path)
{
    // O_EXCL makes the check and the creation one step: an existing name, even a link that leads
    // nowhere, gives FILE_ERROR_DUPLICATE. The umask takes its bits from 0666.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return from_errno();
    ::close(fd);
    change_made();
    return {};
}

file_status file_delete(const std::string& path)
{
    // Removes the name only: a link goes and its target stays, and a file still open keeps its
    // contents until it is closed.
    if (::unlink(path.c_str()) != 0) return from_errno();
    change_made();
    return {};
}

file_status folder_create(const std::string& path)
{
    if (::mkdir(path.c_str(), 0777) != 0) return from_errno();
    return {};
}

file_status file_copy(const std::string& source, const std::string& destination)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for ever, before the check
    // below could refuse it.
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return from_errno();
    struct stat info;
    file_status checked;
    if (::fstat(in, &info) != 0) checked = from_errno();
    else if (S_ISDIR(info.st_mode)) checked = failure(FILE_ERROR_NOT_FOUND, "the source is a folder");
    else if (!S_ISREG(info.st_mode)) checked = failure(FILE_ERROR_PARAMETER, "the source is not a plain file");
    if (!checked.ok()) {
        ::close(in);
        return checked;
    }
    struct stat target;
    // Asked beforehand so that the caller gets FILE_ERROR_DUPLICATE; the rename at the end would
    // fail with EISDIR, which maps to FILE_ERROR_NOT_FOUND.
    if (::stat(destination.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        ::close(in);
        return failure(FILE_ERROR_DUPLICATE, "a folder of that name exists");
    }
    // The copy is made beside the destination and renamed over it once complete, so
    // that a failure leaves the former destination whole.
    std::string temporary = joined(parent_of(destination), ".tervaly-copy-XXXXXX");
    // Replaces the X's in the string itself, so temporary then holds the real name. The file
    // starts out readable by its owner alone. Lying in the destination's folder, it can be renamed
    // without crossing file systems.
    int out = ::mkstemp(temporary.data());
    if (out < 0) {
        file_status status = from_errno();
        ::close(in);
        return status;
    }
    file_status status;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            status = from_errno();
            break;
        }
        if (got == 0) break;
        // A write may take only part: of 65536 bytes, 40000 may go first and the other 25536 on
        // the next turn.
        for (ssize_t put = 0; put < got && status.ok();) {
            ssize_t wrote = ::write(out, buffer.data() + put, size_t(got - put));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote < 0) status = from_errno();
            else put += wrote;
        }
        if (!status.ok()) break;
    }
    // Replaces the narrow permissions mkstemp gave with the source's; the mask drops the bits that
    // tell the file's kind.
    if (status.ok() && ::fchmod(out, info.st_mode & 07777) != 0) status = from_errno();
    unsigned char finder[10];
    // A source without the attribute is no error, nor is a destination whose file system can't
    // hold one.
    if (status.ok() && ::fgetxattr(in, kFinderAttribute, finder, sizeof finder) == ssize_t(sizeof finder) &&
        ::fsetxattr(out, kFinderAttribute, finder, sizeof finder, 0) != 0 && errno != ENOTSUP)
        status = from_errno();
    // The data goes to the disk before the rename, so that a crash can't leave the destination's
    // name on a file with missing contents.
    if (status.ok() && ::fsync(out) != 0) status = from_errno();
    // Closing can bring up a late write error, on network file systems above all. An earlier
    // failure is kept in preference to it.
    if (::close(out) != 0 && status.ok()) status = from_errno();
    ::close(in);
    if (status.ok() && ::rename(temporary.c_str(), destination.c_str()) != 0) status = from_errno();
    if (!status.ok()) ::unlink(temporary.c_str());
    return status;
}

// Items count from 1, and a caller walks upward until FILE_ERROR_NOT_FOUND. The folder is read
// once for such a walk, not once for each item.
file_status folder_item_get(const std::string& folder, int32_t index, std::string& name)
{
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return from_errno();
    if (!S_ISDIR(info.st_mode)) return failure(FILE_ERROR_FOLDER_NOT_FOUND, "not a folder");
    // Starting again at 1 forces a new reading even when the time stamp looks the same, since two
    // changes close together can share one stamp.
    bool fresh = index <= 1 || g_listing.folder != folder ||
                 g_listing.modified.tv_sec != info.st_mtim.tv_sec ||
                 g_listing.modified.tv_nsec != info.st_mtim.tv_nsec;
    if (fresh) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return errno == EACCES ? failure(FILE_ERROR_ACCESS_DENIED, std::strerror(errno)) : from_errno();
        // The time was taken before the names are read, so a change during the reading shows as a
        // newer stamp at the next call.
        g_listing = listing_cache{folder, info.st_mtim, {}};
        while (struct dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            g_listing.names.push_back(entry->d_name);
        }
        ::closedir(dir);
        // readdir gives no fixed order; sorting makes a position mean the same item in each
        // reading of an unchanged folder. The order is by bytes, so "B" comes before "a".
        std::sort(g_listing.names.begin(), g_listing.names.end());
    }
    if (index < 1 || index > int32_t(g_listing.names.size()))
        return failure(FILE_ERROR_NOT_FOUND, "no further item in the folder");
    name = g_listing.names[size_t(index - 1)];
    return {};
}

file_status file_open(const std::string& path, int16_t mode, int16_t& reference)
{
    int flags;
    switch (mode) {
    case FILE_READ_WRITE: flags = O_RDWR; break;
    case FILE_READ: flags = O_RDONLY; break;
    case FILE_WRITE: flags = O_WRONLY; break;
    default: return failure(FILE_ERROR_PARAMETER, "unknown access mode");
    }
    // The lowest free slot is taken, so the reference of a closed file is soon given to another
    // one.
    size_t slot = 0;
    while (slot < g_open_files.size() && g_open_files[slot] >= 0) ++slot;
    if (slot >= size_t(kMaxOpenFiles)) return failure(FILE_ERROR_TOO_MANY_OPEN, "too many files are open");
    // Not blocking while opening: a pipe or device under a file's name must not hold
    // the program; only plain files are kept open.
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return from_errno();
    struct stat info;
    file_status checked;
    // Opening a folder for writing already fails above with EISDIR, and opening it for reading is
    // caught here; both give FILE_ERROR_NOT_FOUND.
    if (::fstat(fd, &info) != 0) checked = from_errno();
    else if (S_ISDIR(info.st_mode)) checked = failure(FILE_ERROR_NOT_FOUND, "the item is a folder");
    else if (!S_ISREG(info.st_mode)) checked = failure(FILE_ERROR_PARAMETER, "not a plain file");
    // The flag was wanted for the opening only, so it is taken off before the descriptor goes into
    // the table.
    if (checked.ok() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) checked = from_errno();
    if (!checked.ok()) {
        ::close(fd);
        return checked;
    }
    if (slot == g_open_files.size()) g_open_files.push_back(fd);
    else g_open_files[slot] = fd;
    reference = int16_t(slot + 1);
    return {};
}

// Reads until count bytes are in or the file ends. With 30 bytes left and 100 asked for, done is
// 30 and the status FILE_ERROR_END_OF_FILE, so done counts on failure too. A count of 0 succeeds
// even at the end.
file_status file_read(int16_t reference, void* buffer, int64_t count, int64_t& done)
{
    done = 0;
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    while (done < count) {
        ssize_t got = ::read(fd, static_cast<char*>(buffer) + done, size_t(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return from_errno();
        if (got == 0) return failure(FILE_ERROR_END_OF_FILE, "end of file");
        done += got;
    }
    return {};
}

// Goes on until all bytes are taken. On failure done tells how many were written before it, and
// the mark has moved by as many.
file_status file_write(int16_t reference, const void* buffer, int64_t count, int64_t& done)
{
    done = 0;
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    while (done < count) {
        ssize_t wrote = ::write(fd, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return from_errno();
        done += wrote;
        // Counted for each part written, so a test can also end the process in the middle of one
        // long write.
        change_made();
    }
    return {};
}

file_status file_position_set(int16_t reference, int64_t offset, int16_t from)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    // The SEEK values are not negative, which leaves -1 free to mean an unknown mode.
    int whence = from == FILE_FROM_START ? SEEK_SET : from == FILE_FROM_MARK ? SEEK_CUR
               : from == FILE_FROM_END   ? SEEK_END : -1;
    if (whence < 0) return failure(FILE_ERROR_PARAMETER, "unknown position mode");
    // A place beyond the end is accepted and the file grows only when something is written there.
    // After a failure the mark is where it was.
    if (::lseek(fd, off_t(offset), whence) < 0)
        return errno == EINVAL ? failure(FILE_ERROR_POSITION, "position before the start of the file")
                               : from_errno();
    return {};
}

file_status file_position_get(int16_t reference, int64_t& position)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    // Moving by 0 from the mark changes nothing and returns where it is.
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return from_errno();
    position = at;
    return {};
}

file_status file_length_get(int16_t reference, int64_t& length)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    struct stat info;
    if (::fstat(fd, &info) != 0) return from_errno();
    length = info.st_size;
    return {};
}

file_status file_length_set(int16_t reference, int64_t length)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    // A shorter length cuts the end off and a longer one adds zero bytes; the mark does not move.
    // A reference opened only for reading gives EINVAL, and so FILE_ERROR_PARAMETER.
    if (::ftruncate(fd, off_t(length)) != 0) return from_errno();
    change_made();
    return {};
}

file_status file_flush(int16_t reference)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    // A reference opened only for reading wrote nothing to make safe. Syncing it would
    // still wait for whatever another writer left unwritten in the same file (and for
    // its access time), which made every close of a file just read cost a disk write.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) return {};
    // EINVAL means that the file can't be synced at all, which is not held against the caller.
    if (::fsync(fd) != 0 && errno != EINVAL) return from_errno();
    change_made();
    return {};
}

file_status file_volume_get(int16_t reference, int16_t& volume)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    struct stat info;
    if (::fstat(fd, &info) != 0) return from_errno();
    char link[64];
    // The kernel keeps this link pointing at the file's present path, so a rename since the
    // opening does no harm. The path matters only when the device is new to volume_of.
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string real;
    if (!canonical(link, real).ok()) real = "/";
    return volume_of(info.st_dev, real, volume);
}

file_status file_close(int16_t reference)
{
    int fd = open_file_fd(reference);
    if (fd < 0) return not_open();
    // The slot is freed before the close and whatever its outcome: on Linux the descriptor is gone
    // even when close reports an error, and a second try could hit another file.
    g_open_files[size_t(reference - 1)] = -1;
    if (::close(fd) != 0) return from_errno();
    return {};
}

// The working directory is read once and remembered, so a later chdir is not noticed.
std::string default_folder_get()
{
    if (g_default_folder.empty()) {
        char* here = ::getcwd(nullptr, 0);
        g_default_folder = here ? here : "/";
        std::free(here);
    }
    return g_default_folder;
}

// The path is taken as given. An empty one makes the next default_folder_get go back to the
// working directory.
void default_folder_set(const std::string& path)
{
    g_default_folder = path;
}

// HOME counts only when absolute; next comes the user's entry in the password database, and "/" as
// the last resort.
std::string home_dir()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    if (struct passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
    return "/";
}

namespace {

// $variable when it is an absolute folder, else the folder under the home folder,
// else (when home_fallback) the home folder itself.
std::string user_dir(const char* variable, const char* under_home, bool home_fallback)
{
    struct stat info;
    if (const char* dir = std::getenv(variable);
        dir && dir[0] == '/' && ::stat(dir, &info) == 0 && S_ISDIR(info.st_mode))
        return dir;
    std::string candidate = joined(home_dir(), under_home);
    if (::stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return candidate;
    return home_fallback ? home_dir() : std::string();
}

} // namespace

std::string documents_dir()
{
    return user_dir("XDG_DOCUMENTS_DIR", "Documents", true);
}

// Unlike documents_dir this does not fall back to the home folder: the result is empty when there
// is no desktop folder.
std::string desktop_dir()
{
    return user_dir("XDG_DESKTOP_DIR", "Desktop", false);
}

std::string program_path()
{
    // The kernel's link to the running program, resolved to a path; the result is empty when that
    // file has since been removed.
    std::string real;
    if (!canonical("/proc/self/exe", real).ok()) return {};
    return real;
}

// Gives the same folder on each call, so the prefix matters only when one has to be made. An empty
// result means that the prefix was no single name or that the folder could not be made.
std::string private_temp_dir(const std::string& prefix)
{
    struct stat info;
    // The remembered folder is used again only while it is a real folder of this user. lstat does
    // not follow a link put in its place, and a folder that was removed is made anew.
    if (!g_private_temp.empty() && ::lstat(g_private_temp.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        return g_private_temp;
    if (!file_name_is_single(prefix.c_str())) return {};
    const char* base = std::getenv("TMPDIR");
    std::string pattern = joined(base && base[0] == '/' ? base : "/tmp", prefix + "-XXXXXX");
    // mkdtemp picks an unused name, writes it into the pattern and makes the folder open to its
    // owner alone.
    if (!::mkdtemp(pattern.data())) return {};
    g_private_temp = pattern;
    // The folder lives as long as the run: what is left in it goes when the program ends.
    static std::vector<std::string>* made = nullptr;
    // The exit handler is registered once and goes through all folders made in this run. The list
    // is never deleted, so it is still there when the handler runs, whatever statics are already
    // gone.
    if (!made) {
        made = new std::vector<std::string>;
        std::atexit([] {
            for (const std::string& folder : *made) {
                std::error_code ignored;
                // With the error code given, a folder that can't be removed does not throw during
                // the exit.
                std::filesystem::remove_all(folder, ignored);
            }
        });
    }
    made->push_back(pattern);
    return g_private_temp;
}

// Makes every volume reference, folder id and file reference given out so far invalid. The count
// of changes is not reset, and temporary folders already made are still removed at exit.
void files_test_reset()
{
    for (int fd : g_open_files)
        if (fd >= 0) ::close(fd);
    g_open_files.clear();
    g_volumes.clear();
    g_folders.clear();
    g_folder_ids.clear();
    g_default_folder.clear();
    g_private_temp.clear();
    g_listing = listing_cache{};
    g_kill_after = -1;
}

// With 0 the very next change ends the process; a negative count turns the control off.
void files_test_kill_after(int64_t count)
{
    g_kill_after = count;
}

// Counts over the whole run, so a test takes the difference of two readings to learn how many
// stopping points an operation has.
int64_t files_test_changes_made()
{
    return g_changes_made;
}

// Puts a finished file in the place of another by a rename, so the name leads to either the old
// file or the new one, whole. The target may be missing; then nothing is carried over.
file_status file_replace(const std::string& replacement, const std::string& target)
{
    struct stat old_info;
    const bool replacing = ::stat(target.c_str(), &old_info) == 0;
    // errno is looked at only when stat failed. Any reason other than a missing file stops here,
    // since the target may well exist.
    if (!replacing && errno != ENOENT) return from_errno();
    if (replacing && !S_ISREG(old_info.st_mode))
        return failure(FILE_ERROR_PARAMETER, "the file to replace is not a plain file");
    // Compares the text, so two spellings of one folder are refused as well. Within one folder the
    // rename can't cross file systems, and one folder sync covers both names.
    if (parent_of(replacement) != parent_of(target))
        return failure(FILE_ERROR_PARAMETER, "a replacement must lie in the folder of the file it replaces");
    if (replacing) {
        // The new file takes the old one's permissions while it still has its own name, so it does
        // not appear under the target's name with others.
        if (::chmod(replacement.c_str(), old_info.st_mode & 07777) != 0) return from_errno();
        change_made();
    }
    if (::rename(replacement.c_str(), target.c_str()) != 0) return from_errno();
    change_made();
    // The rename is only durable once the folder itself is on the disk.
    int folder = ::open(parent_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that can't be opened is no failure: the rename has already happened and can't be
    // reported as undone.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
        change_made();
    }
    return {};
}

namespace {

// Opens path without following a link or waiting on a pipe, and takes the claim of a
// save's temporary on it: an exclusive advisory lock, held until the descriptor is
// closed. -47 when another descriptor holds the claim, when the name leads to anything
// but a plain file, or when the name no longer leads to the file that was locked (it
// was renamed or removed in between). The descriptor through fd.
file_status temporary_lock(const std::string& path, int flags, int& fd)
{
    // O_NOFOLLOW makes a link fail with ELOOP, a folder opened for writing gives EISDIR and a
    // socket ENXIO. All three mean that something else has the name.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        if (errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return failure(FILE_ERROR_BUSY, "the name is taken by something that is not a plain file");
        return from_errno();
    }
    if (flags & O_CREAT) change_made();
    struct stat held, named;
    file_status status;
    // The order matters. The name is compared with the descriptor only after the lock is held,
    // since before that another save could still rename or remove the file between the comparison
    // and the lock.
    if (::fstat(fd, &held) != 0) status = from_errno();
    else if (!S_ISREG(held.st_mode))
        status = failure(FILE_ERROR_BUSY, "the name is taken by something that is not a plain file");
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        status = errno == EWOULDBLOCK ? failure(FILE_ERROR_BUSY, "another save is writing the file") : from_errno();
    else if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        status = failure(FILE_ERROR_BUSY, "the file was renamed or removed while it was claimed");
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        status = from_errno();
    // Closing the descriptor also gives up the lock if it was taken, so a failure leaves no claim
    // behind, and fd is -1.
    if (!status.ok()) {
        ::close(fd);
        fd = -1;
    }
    return status;
}

} // namespace

// The claimed file goes into the open-file table like any other, and file_close on its reference
// ends the claim.
file_status temporary_claim(const std::string& path, int16_t& reference)
{
    // Found before the file is opened, so a full table creates no file.
    size_t slot = 0;
    while (slot < g_open_files.size() && g_open_files[slot] >= 0) ++slot;
    if (slot >= size_t(kMaxOpenFiles)) return failure(FILE_ERROR_TOO_MANY_OPEN, "too many files are open");
    int fd = -1;
    file_status status = temporary_lock(path, O_RDWR | O_CREAT, fd);
    // The removal opens the leftover for reading, which may be allowed where writing is not. It
    // takes the lock too, so a file that another save still holds is not removed, and the first
    // failure is returned.
    if (status.code == FILE_ERROR_PERMISSION || status.code == FILE_ERROR_LOCKED ||
        status.code == FILE_ERROR_WRITE_PROTECTED || status.code == FILE_ERROR_ACCESS_DENIED) {
        // A leftover that lost its write permission (it had taken the old file's
        // permissions just before the save was killed) is removed and made afresh.
        if (!temporary_remove_if_left(path).ok()) return status;
        // Tried once more only. Should another save get in between, its lock makes this one fail
        // as busy.
        status = temporary_lock(path, O_RDWR | O_CREAT, fd);
    }
    if (!status.ok()) return status;
    // A leftover's bytes belong to a save that never finished.
    if (::ftruncate(fd, 0) != 0) {
        // Taken before the close, which could overwrite errno.
        status = from_errno();
        ::close(fd);
        return status;
    }
    change_made();
    if (slot == g_open_files.size()) g_open_files.push_back(fd);
    else g_open_files[slot] = fd;
    reference = int16_t(slot + 1);
    return {};
}

// A missing file counts as done. A file that another save has claimed stays, and the busy failure
// is returned.
file_status temporary_remove_if_left(const std::string& path)
{
    int fd = -1;
    file_status status = temporary_lock(path, O_RDONLY, fd);
    if (status.code == FILE_ERROR_NOT_FOUND) return {};
    if (!status.ok()) return status;
    // Removed while the lock is still held. A save that opened the same file meanwhile either
    // finds it locked or sees that the name no longer leads to it.
    if (::unlink(path.c_str()) != 0) status = from_errno();
    else change_made();
    ::close(fd);
    return status;
}

} // namespace pl
