// The file system as the program's file manager sees it: items named by a volume
// reference, a folder id and a name; open files named by small reference numbers;
// catalogue information with Finder type, creator and flags; folders walked item by
// item. Underneath are POSIX calls on paths. Volume references stand for mounted
// file systems and folder ids for folders, both handed out per run from intern tables
// (a folder id never changes during a run, but means nothing in the next one).
//
// Every call answers with a status: 0, or the old platform's error code for the
// failure (the codes the program tests by value) together with the system's own text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// Old platform error codes that the system errors are mapped to.
enum : int16_t {
    FILE_OK = 0,
    FILE_ERROR_FOLDER_FULL = -33,
    FILE_ERROR_DISK_FULL = -34,
    FILE_ERROR_NO_VOLUME = -35,
    FILE_ERROR_IO = -36,
    FILE_ERROR_BAD_NAME = -37,
    FILE_ERROR_NOT_OPEN = -38,
    FILE_ERROR_END_OF_FILE = -39,
    FILE_ERROR_POSITION = -40,
    FILE_ERROR_MEMORY = -41,
    FILE_ERROR_TOO_MANY_OPEN = -42,
    FILE_ERROR_NOT_FOUND = -43,
    FILE_ERROR_WRITE_PROTECTED = -44,
    FILE_ERROR_LOCKED = -45,
    FILE_ERROR_BUSY = -47,
    FILE_ERROR_DUPLICATE = -48,
    FILE_ERROR_PARAMETER = -50,
    FILE_ERROR_BAD_REFERENCE = -51,
    FILE_ERROR_PERMISSION = -54,
    FILE_ERROR_FOLDER_NOT_FOUND = -120,
    FILE_ERROR_NO_RESOURCE_FORK = -193,   // the file has no resource fork
    FILE_ERROR_RESOURCE_MAP = -199,       // the resource fork's map is damaged
    FILE_ERROR_OTHER_FOLDER = -122,
    FILE_ERROR_ACCESS_DENIED = -5000,
};

// The outcome of a call: code 0, or an old platform code and the system's text.
struct file_status {
    int16_t code = FILE_OK;
    std::string text;
    bool ok() const { return code == FILE_OK; }
};

// The status for a failed system call's errno (the text is the system's own).
file_status file_status_from_errno(int error_number);

// Folder ids of a volume: 1 stands for the parent of the root folder, 2 for the root.
constexpr int32_t FOLDER_ID_VOLUME = 1;
constexpr int32_t FOLDER_ID_ROOT = 2;

// True when a name may be used as one item of a folder: not empty, not "." or "..",
// no "/", at most 255 bytes. Names never reach a shell; this keeps them inside the
// folder they are given for.
bool file_name_is_single(const char* name);

// Identity.
// The path of a folder (volume, id); -35 for an unknown volume, -120 for an unknown id.
file_status folder_path_get(int16_t volume, int32_t folder_id, std::string& path);
// The volume and id of an existing folder given by path (resolved to its canonical form).
file_status folder_id_get(const std::string& path, int16_t& volume, int32_t& folder_id);
// The place of an item given by path: its volume, the id of the folder that holds it
// and its name. The item need not exist, its folder must. A volume's root answers
// (volume, 1, the volume's name).
file_status item_place_get(const std::string& path, int16_t& volume, int32_t& parent_id,
                           std::string& name);
// The path of an item named inside a folder; a folder id of 1 names the volume's root
// (the name is then the volume's). Refuses a name that is not a single name (-37).
file_status item_path_get(int16_t volume, int32_t folder_id, const char* name, std::string& path);

// Volumes. A volume's name is the path of the folder on which it is mounted.
struct volume_info {
    int16_t reference = 0;
    std::string name;
    uint32_t block_size = 0;
    uint64_t free_blocks = 0;
    bool server = false;          // a network file system
    int16_t file_system_id = 0;   // 0x4A48 for a disc's file system
};
// The mounted volumes the user can see, in the system's mount order, the root first.
std::vector<int16_t> volumes_list();
file_status volume_info_get(int16_t volume, volume_info& info);
// Finds a mounted volume by its name (the path it is mounted on).
file_status volume_find_by_name(const std::string& name, int16_t& volume);
// Writes out what the system holds for a volume.
file_status volume_flush(int16_t volume);

// Catalogue information of an item (a link is an item of its own: an alias file).
struct catalog_info {
    bool folder = false;
    bool alias = false;
    // Finder type and creator when the program has set them, else those the file's
    // container keeps (see resource forks below).
    uint32_t type = 0;
    uint32_t creator = 0;
    uint16_t finder_flags = 0;  // 0x8000 alias, 0x4000 invisible, 0x0800 stationery
    uint32_t created = 0;     // seconds since 1904, local wall clock
    uint32_t modified = 0;
    int64_t data_length = 0;
    int64_t data_physical_length = 0;   // the space the data takes on the disk
    int64_t resource_length = 0;  // the resource fork's, when a container holds one
    int16_t volume = 0;
    int32_t folder_id = 0;    // a folder's own id
    int32_t parent_id = 0;
    int16_t open_reference = 0;   // an open access path to the file, 0 when none
};
// An unreadable item that exists answers -5000; a missing one -43.
file_status catalog_info_get(const std::string& path, catalog_info& info);
// Whether an item is a folder and its data length, as catalog_info_get reads them (a
// link is an item of its own), with the same errors for a missing or unreadable item:
// for an open, which needs nothing of the Finder information, forks or folder ids that
// the catalogue look-up reads besides.
file_status item_length_get(const std::string& path, bool& folder, int64_t& length);
// Keeps the Finder type, creator and flags with the file. A file system that cannot
// keep them leaves the type to the file's name, which is how files there are typed.
file_status finder_info_set(const std::string& path, uint32_t type, uint32_t creator,
                            uint16_t finder_flags);
// The target of an alias (following chains): was_alias false for an item that is none.
file_status alias_resolve(const std::string& path, std::string& target, bool& was_alias);

// Items.
file_status file_create(const std::string& path);   // a new empty file; -48 when one exists
file_status file_delete(const std::string& path);   // a file or an alias, never a folder
file_status folder_create(const std::string& path);
// Copies a file to a new path, replacing a file there only once the copy is complete.
file_status file_copy(const std::string& source, const std::string& destination);
// Puts the plain file `replacement` in the place of the plain file `target` of the same
// folder in one step, carrying the target's permission bits over: at every moment one
// of the two is whole under the target's name. When nothing has the target's name yet,
// the replacement takes it with its own permissions, so a new file never appears empty.
file_status file_replace(const std::string& replacement, const std::string& target);

// A save's temporary file, claimed for one save: opened for reading and writing at path
// (made when missing, emptied when left over by a save that never finished) and held by
// an advisory lock until it is closed, so no other save takes or removes it meanwhile.
// -47 when a save elsewhere holds it or the name leads to something other than a plain
// file: the caller tries another name.
file_status temporary_claim(const std::string& path, int16_t& reference);
// Removes a save's temporary left at path by a save that never finished; one that a save
// is writing now, or a name that leads to something other than a plain file, stays
// (-47). Nothing at path is no error.
file_status temporary_remove_if_left(const std::string& path);

// Resource forks. Files from the old platform arrive with their second fork and their
// Finder information in a container: an AppleDouble sidecar "._name" beside the file,
// or the file itself made an AppleSingle or AppleDouble file or a MacBinary archive.
// catalog_info_get reports the type, creator and resource-fork length a container
// keeps (the data length stays the length of the file as it lies on the disk).
struct fork_container {
    enum kind_type : uint8_t { NONE, SIDECAR, APPLE_SINGLE, APPLE_DOUBLE, MAC_BINARY };
    kind_type kind = NONE;
    std::string path;             // the file that holds the resource fork
    bool finder_info = false;     // whether the container keeps Finder information
    uint32_t type = 0;
    uint32_t creator = 0;
    uint16_t finder_flags = 0;
    int64_t resource_offset = 0;  // where the resource fork lies in that file
    int64_t resource_length = 0;
};
// The container of a file: kind NONE (and no error) when it has none; a container
// whose entries point outside it is damaged (-199).
file_status fork_container_get(const std::string& path, fork_container& container);
// The bytes of a file's resource fork, whole; -193 when the file has none.
file_status resource_fork_read(const std::string& path, std::vector<uint8_t>& fork);

// A resource fork's classic layout: a header naming the data and the map, the map's
// type list, one reference list per type, the names. Parsing checks every offset and
// length against the fork, so a resource's bytes can be taken without further checks.
struct resource_entry {
    uint32_t type = 0;
    int16_t id = 0;
    uint8_t attributes = 0;
    std::string name;             // as stored (old Mac text), empty when it has none
    uint32_t offset = 0;          // of the resource's bytes in the fork
    uint32_t length = 0;
};
struct resource_map {
    std::vector<uint8_t> fork;
    std::vector<resource_entry> entries;   // type by type, each in its reference order
    // How many resources of a type; the n-th (from 1) in reference order, or null.
    int32_t count(uint32_t type) const;
    const resource_entry* indexed(uint32_t type, int32_t index) const;
    const resource_entry* find(uint32_t type, int16_t id) const;
    const uint8_t* data(const resource_entry& entry) const { return fork.data() + entry.offset; }
};
// Parses a fork's bytes (taken over by the map); -199 with the reason when damaged.
file_status resource_map_parse(std::vector<uint8_t> fork, resource_map& map);
// The resource fork of a file, read and parsed.
file_status resource_map_read(const std::string& path, resource_map& map);

// The n-th item (from 1) of a folder, in name order; -43 after the last.
file_status folder_item_get(const std::string& folder, int32_t index, std::string& name);

// Open files, named by references from 1 to 32767.
enum : int16_t { FILE_READ_WRITE = 0, FILE_READ = 1, FILE_WRITE = 2 };
enum : int16_t { FILE_FROM_START = 0, FILE_FROM_MARK = 1, FILE_FROM_END = 2 };
file_status file_open(const std::string& path, int16_t mode, int16_t& reference);
// Reads up to count bytes; done is what was read; the end of the file answers -39.
file_status file_read(int16_t reference, void* buffer, int64_t count, int64_t& done);
file_status file_write(int16_t reference, const void* buffer, int64_t count, int64_t& done);
file_status file_position_set(int16_t reference, int64_t offset, int16_t from);
file_status file_position_get(int16_t reference, int64_t& position);
file_status file_length_get(int16_t reference, int64_t& length);
file_status file_length_set(int16_t reference, int64_t length);
file_status file_flush(int16_t reference);
file_status file_volume_get(int16_t reference, int16_t& volume);
file_status file_close(int16_t reference);

// The default folder, which relative names start from (the working folder at start).
std::string default_folder_get();
void default_folder_set(const std::string& path);

// Standard places; an empty text when there is none.
std::string home_dir();
std::string documents_dir();
std::string desktop_dir();
std::string program_path();
// The program's private temporary folder for this run (made with mkdtemp inside
// $TMPDIR or /tmp, its name starting with prefix, removed with what it holds when the
// program ends); empty when it cannot be made.
std::string private_temp_dir(const std::string& prefix);

// Forgets the intern tables and the default folder and closes every open file (tests).
void files_test_reset();
// Tests of interrupted saves: every call that changes a file (made, written, emptied,
// resized, flushed, renamed, removed, its Finder information set) counts as one change.
// After `count` more changes the process kills itself (SIGKILL), as a user's kill or a
// power cut would end it there; a negative count never does (the reset restores that).
void files_test_kill_after(int64_t count);
// The changes counted since the process started.
int64_t files_test_changes_made();

} // namespace pl
