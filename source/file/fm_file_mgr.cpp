// The file manager: open files (read, write, lines, positions, lengths, flushing and
// closing), the catalogue (exists, create, delete, copy, information, Finder type and
// creator, aliases, free space, the default folder) and the depth-first search.
#include <climits>
#include <cstdarg>
#include <cstring>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "st_strings.h"
#include "ut_utilities.h"

namespace {

// These codes stand in for a Finder type where an item has none. All of them are in the registry's
// built-in table, so such items also have a name and an icon there.
constexpr uint32_t kTypeDesktop = fourcc("DESK");
constexpr uint32_t kTypeNoAccess = fourcc("fdna");
constexpr uint32_t kTypeDisk = fourcc("hdsk");
constexpr uint32_t kTypeServer = fourcc("srvr");
constexpr uint32_t kTypeDisc = fourcc("CDRM");
constexpr uint32_t kTypeFolder = fourcc("fdrp");
constexpr uint32_t kTypeApplication = fourcc("APPL");
constexpr int16_t kDiscFileSystemId = 0x4A48;
// Also the value by which a folder's search tells its parent to go on, so a test function must not
// use 2 for an item it accepts.
constexpr int16_t kSearchNothingAccepted = 2;
constexpr int kPrintfBuffer = 1000;

// Shared by opening, writing, positions and lengths, so that each refuses at the same limit.
const pl::file_status kTooLarge{pl::FILE_ERROR_IO,
                                "the file is larger than the 2 GB that the program's file operations reach"};

// Anything outside 1 to 32767 becomes 0 instead of being cut: 65537 would turn into 1 and reach
// another open file. The -1 of a failed open ends up as 0 too.
int16_t reference_of(int32_t reference)
{
    return reference < 1 || reference > INT16_MAX ? int16_t(0) : int16_t(reference);
}

// The directory number alone marks a volume; name and volume number are not looked at.
bool is_volume(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    return identifier->directory_id == FM_VOLUME_DIRECTORY;
}

// Of the attributes just the folder bit, 0x10, is passed on; the rest are 0.
void info_fill(const pl::catalog_info& from, CInfoPBRec* info)
{
    info->result = 0;
    info->volume_ref_num = from.volume;
    info->attributes = from.folder ? 0x10 : 0;
    info->directory_id = from.folder_id;
    info->parent_id = from.parent_id;
    info->type = from.type;
    info->creator = from.creator;
    info->finder_flags = from.finder_flags;
    info->created = from.created;
    info->modified = from.modified;
    info->data_length = from.data_length;
    info->resource_length = from.resource_length;
    info->open_reference = from.open_reference;
}

// The catalogue lookup of a file (not a folder): -43 for a folder, as the platform answers.
pl::file_status file_catalog(const FM_FILE_IDENTIFIER_TYPE* identifier, pl::catalog_info& info)
{
    pl::file_status status = fm_identifier_catalog(identifier, info);
    // The information stays filled in even when a folder is refused.
    if (status.ok() && info.folder) return {pl::FILE_ERROR_NOT_FOUND, "the item is a folder"};
    return status;
}

// Depth first: an item is tested before its contents, and these before the next item. The first
// answer other than 0 ends the whole search, and that item is copied out. Without one, the
// caller's identifier is not written.
int16_t search_folder(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, fm_file_search_test_type test, intptr_t data,
                      uint8_t into_sub_folders, FM_FILE_IDENTIFIER_TYPE* found)
{
    // Each level has its own position in its folder, so a search below does not disturb the one
    // above.
    int32_t search = 0;
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    while (dir_file_next_get_f(folder, &search, nullptr, &item)) {
        int32_t type = 0, creator = 0;
        // The result is not needed: an item that cannot be read is still tested, with type 0 or
        // the no-access type.
        fm_file_type_and_creator_get_e(&item, &type, &creator);
        int16_t answer = test(&item, type, creator, data);
        if (answer != 0) {
            fmi_file_identifier_copy_e(&item, found);
            return answer;
        }
        DIR_DIRECTORY_IDENTIFIER_TYPE sub;
        if (into_sub_folders && dir_directory_file_identifier_f(&item) &&
            dir_file_to_directory_identifier_f(&item, &sub)) {
            // Any answer but "nothing accepted" comes from the test below and goes up unchanged.
            answer = search_folder(&sub, test, data, into_sub_folders, found);
            if (answer != kSearchNothingAccepted) return answer;
        }
    }
    return kSearchNothingAccepted;
}

} // namespace

// Returns a reference number for the other calls, or -1 with the failure reported.
int32_t fm_file_open_f(const FM_FILE_IDENTIFIER_TYPE* identifier, int16_t mode)
{
    // An open needs only the item's kind and length: the whole catalogue look-up (Finder
    // information, a container beside the file, the folder's id) took most of an open.
    // A folder takes the whole look-up, whose answer for it is the one to give.
    std::string path;
    pl::file_status status = fm_identifier_path(identifier, path);
    bool folder = false;
    int64_t length = 0;
    if (status.ok()) status = pl::item_length_get(path, folder, length);
    if (status.ok() && folder) {
        pl::catalog_info info;
        status = file_catalog(identifier, info);
    }
    // One report for all the steps above, since each runs only if the one before it went well.
    if (fm_status_report(status)) return -1;
    // Positions and lengths are 32-bit in every caller and in the plug-ins: a longer
    // file would be read wrong, so it is not opened at all.
    if (length > INT32_MAX) {
        fm_status_report(kTooLarge);
        return -1;
    }
    int16_t reference = -1;
    if (fm_status_report(pl::file_open(path, mode, reference))) return -1;
    return reference;
}

// The number of bytes read is returned even when a failure was reported, so a short count has to
// be checked together with the error stack.
int32_t fm_file_read_f(int32_t reference, char* buffer, int32_t count)
{
    if (count <= 0) return 0;
    int64_t done = 0;
    fm_status_report(pl::file_read(reference_of(reference), buffer, count, done));
    return int32_t(done);
}

int32_t fm_file_write_f(int32_t reference, const char* buffer, int32_t count)
{
    if (count <= 0) return 0;
    int16_t file = reference_of(reference);
    int64_t position = 0;
    // The position is needed for the size check, so nothing is written when it cannot be read.
    if (fm_status_report(pl::file_position_get(file, position))) return 0;
    // Added in 64 bits. At position 2147483000, 1000 more bytes would end at 2147484000, above
    // 2147483647, and the whole write is refused before any byte goes out.
    if (position + count > INT32_MAX) {
        fm_status_report(kTooLarge);
        return 0;
    }
    int64_t done = 0;
    fm_status_report(pl::file_write(file, buffer, count, done));
    return int32_t(done);
}

// The text is built in a buffer of 1000 bytes and written up to its first zero, so it suits short
// lines and not binary data. The result also reflects errors that stood before the call.
bool fm_file_printf_e(int32_t reference, const char* format, ...)
{
    char text[kPrintfBuffer];
    va_list arguments;
    va_start(arguments, format);
    st_vnprintf_f(text, int16_t(sizeof text), format, arguments);
    va_end(arguments);
    fm_file_write_f(reference, text, int32_t(std::strlen(text)));
    return em_error_occurred_f();
}

// Reads a block, finds the end of the line in it and moves the position back to just behind that
// end. Null means the end of the file or a failure; an empty line gives an empty string.
char* fm_file_gets_f(int32_t reference, char* buffer, int16_t size)
{
    if (size <= 0) return nullptr;
    int16_t file = reference_of(reference);
    int64_t position = 0, length = 0;
    if (fm_status_report(pl::file_position_get(file, position)) || fm_status_report(pl::file_length_get(file, length)))
        return nullptr;
    int64_t left = length - position;
    // Reads up to the full size and not one byte less: with size 10, a line of 9 characters has
    // its end character in the tenth byte, which is then taken along with it. The read also stops
    // at the end of the file.
    int64_t n = left < size ? left : size;
    if (n <= 0) return nullptr;
    int64_t done = 0;
    if (fm_status_report(pl::file_read(file, buffer, n, done))) return nullptr;
    int64_t line = 0;
    while (line < done && line < size - 1 && buffer[line] != '\r' && buffer[line] != '\n') ++line;
    // False when the buffer was full or the file ended first. The rest of a long line then comes
    // with the next call.
    bool ended = line < done && (buffer[line] == '\r' || buffer[line] == '\n');
    // The line is at most size - 1 long, so the zero fits; it takes the place of the end
    // character.
    buffer[line] = 0;
    // The read went on past the line, so the position is counted from where it began.
    if (fm_status_report(pl::file_position_set(file, position + line + (ended ? 1 : 0), pl::FILE_FROM_START)))
        return nullptr;
    return buffer;
}

bool fm_file_position_set_e(int32_t reference, int32_t offset, int16_t mode)
{
    fm_status_report(pl::file_position_set(reference_of(reference), offset, mode));
    return em_error_occurred_f();
}

// 0 is the start of the file as well as a failure; the error stack tells them apart.
int32_t fm_file_position_get_f(int32_t reference)
{
    int64_t position = 0;
    if (fm_status_report(pl::file_position_get(reference_of(reference), position))) return 0;
    if (position > INT32_MAX) {
        fm_status_report(kTooLarge);
        return 0;
    }
    return int32_t(position);
}

int32_t fm_file_length_get_f(int32_t reference)
{
    int64_t length = 0;
    if (fm_status_report(pl::file_length_get(reference_of(reference), length))) return 0;
    // Checked again although opening checks it, because a file can grow while it is open.
    if (length > INT32_MAX) {
        fm_status_report(kTooLarge);
        return 0;
    }
    return int32_t(length);
}

bool fm_file_eof_set(int32_t reference, int32_t length)
{
    // Refused here, before the platform is asked.
    if (length < 0) fm_status_report({pl::FILE_ERROR_PARAMETER, "a file's length cannot be negative"});
    else fm_status_report(pl::file_length_set(reference_of(reference), length));
    return em_error_occurred_f();
}

void fm_file_flush(int32_t reference)
{
    // Writing out the file itself is what makes its bytes safe; flushing its whole
    // file system as well would wait for every other program's writes too.
    fm_status_report(pl::file_flush(reference_of(reference)));
}

// The guard takes back errors from closing. A caller that must know whether its data was written
// has to call fm_file_flush first and look at the error.
void fm_file_close(int32_t reference)
{
    em_error_count_guard keep;   // nothing that happens while closing stays on the stack
    int16_t file = reference_of(reference);
    pl::file_flush(file);
    fm_status_report(pl::file_close(file));
}

// A failure gives 0, which is no real volume.
int16_t fm_file_volume_ref_get_f(int32_t reference)
{
    int16_t volume = 0;
    if (fm_status_report(pl::file_volume_get(reference_of(reference), volume))) return 0;
    return volume;
}

void fm_volume_flush(int16_t volume)
{
    fm_status_report(pl::volume_flush(volume));
}

// False for a folder and for any failed look-up, not just for a missing file. Nothing is reported.
bool fm_file_exists_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    pl::catalog_info info;
    return file_catalog(identifier, info).ok();
}

// True means an error. An existing file is deleted and made anew, while a folder of that name is
// refused. The identifier's file kind must be set beforehand, as it decides the type that the new
// file gets.
bool fm_file_create_e(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    if (fm_status_report(fm_identifier_path(identifier, path))) return true;
    pl::catalog_info info;
    pl::file_status found = pl::catalog_info_get(path, info);
    if (found.ok() && info.folder) {
        fm_status_report({pl::FILE_ERROR_DUPLICATE, "a folder of that name exists"});
        return true;
    }
    if (found.ok()) {
        pl::file_status deleted = pl::file_delete(path);
        // "Not found" is no failure here: the file may have gone between the look-up and the
        // delete, and the way is clear.
        if (!deleted.ok() && deleted.code != pl::FILE_ERROR_NOT_FOUND) {
            fm_status_report(deleted);
            return true;
        }
    }
    if (fm_status_report(pl::file_create(path))) return true;
    fm_file_kind_set_e(identifier);
    return em_error_occurred_f();
}

// A missing file or a folder is passed over silently, and the delete reports nothing itself. The
// result tells whether an error stands, not whether a file was removed.
bool fm_file_delete_e(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    pl::catalog_info info;
    if (fm_identifier_path(identifier, path).ok() && pl::catalog_info_get(path, info).ok() && !info.folder)
        pl::file_delete(path);
    return em_error_occurred_f();
}

// Both paths are worked out before the platform is called, so a bad target is reported while both
// files are still untouched.
bool fm_file_replace_e(const FM_FILE_IDENTIFIER_TYPE* replacement, const FM_FILE_IDENTIFIER_TYPE* target)
{
    std::string from, to;
    if (fm_status_report(fm_identifier_path(replacement, from))) return true;
    if (fm_status_report(fm_identifier_path(target, to))) return true;
    fm_status_report(pl::file_replace(from, to));
    return em_error_occurred_f();
}

// There are three outcomes: a reference number, -1 with busy set and nothing reported, or -1 with
// busy clear and the failure reported.
int32_t fm_file_temporary_claim_f(const FM_FILE_IDENTIFIER_TYPE* identifier, bool* busy)
{
    *busy = false;
    std::string path;
    if (fm_status_report(fm_identifier_path(identifier, path))) return -1;
    int16_t reference = -1;
    pl::file_status status = pl::temporary_claim(path, reference);
    if (status.code == pl::FILE_ERROR_BUSY) {
        *busy = true;
        return -1;
    }
    if (fm_status_report(status)) return -1;
    return reference;
}

void fm_file_temporary_remove_if_left(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    if (fm_identifier_path(identifier, path).ok()) pl::temporary_remove_if_left(path);
}

bool fm_file_copy_e(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* destination)
{
    // Copying a file onto itself is nothing to do and not an error.
    if (fmi_file_identifiers_equal_f(source, destination)) return em_error_occurred_f();
    // Both ends are checked before anything is touched, and the copy replaces the
    // destination only once it is complete: the destination is never lost to a copy
    // that does not happen, and a copy that does not happen is always reported.
    std::string from, to;
    if (fm_status_report(fm_identifier_path(source, from))) return true;
    if (fm_status_report(fm_identifier_path(destination, to))) return true;
    pl::catalog_info info;
    pl::file_status status = pl::catalog_info_get(from, info);
    if (status.ok() && info.folder) status = {pl::FILE_ERROR_NOT_FOUND, "the source is a folder"};
    if (fm_status_report(status)) return true;
    fm_status_report(pl::file_copy(from, to));
    return em_error_occurred_f();
}

// The failure comes back as a code and in the record's result field, not on the error stack. The
// other fields are then left as they were.
int16_t fm_file_info_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, CInfoPBRec* info)
{
    pl::catalog_info found;
    pl::file_status status = fm_identifier_catalog(identifier, found);
    if (!status.ok()) {
        info->result = status.code;
        return status.code;
    }
    info_fill(found, info);
    return 0;
}

// Either date may be null when it is not wanted.
bool fm_file_dates_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, ut_date_time_type* created,
                         ut_date_time_type* modified)
{
    pl::catalog_info info;
    if (!fm_identifier_catalog(identifier, info).ok()) return false;
    if (created) ut_secs_to_date(info.created, created);
    if (modified) ut_secs_to_date(info.modified, modified);
    return true;
}

bool fm_file_is_alias_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    // The desktop and volumes are answered before the catalogue is asked.
    if (vol_desktop_indentifier_check_f(identifier) || is_volume(identifier)) return false;
    pl::catalog_info info;
    if (!fm_identifier_catalog(identifier, info).ok()) return false;
    return (info.finder_flags & FM_FLAG_ALIAS) != 0;
}

bool fm_file_visable_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    // A leading dot hides an item whatever its flags say, so this comes before the other tests.
    if (identifier->file_name[0] == '.') return false;
    if (vol_desktop_indentifier_check_f(identifier) || is_volume(identifier)) return true;
    pl::catalog_info info;
    // An item that cannot be looked up counts as visible.
    if (!fm_identifier_catalog(identifier, info).ok()) return true;
    return (info.finder_flags & FM_FLAG_INVISIBLE) == 0;
}

// False for folders too, since the look-up refuses them.
bool fm_file_stationery_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    pl::catalog_info info;
    if (!file_catalog(identifier, info).ok()) return false;
    return (info.finder_flags & FM_FLAG_STATIONERY) != 0;
}

// -1 stands for a folder or a failed look-up; otherwise the number is the one that the catalogue
// gives.
int16_t fm_reference_number_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    pl::catalog_info info;
    if (!file_catalog(identifier, info).ok()) return -1;
    return info.open_reference;
}

// False means that the identifier is unchanged, whether the item is no alias or its target could
// not be found.
bool fm_alias_file_resolve_f(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path, target;
    bool was_alias = false;
    if (!fm_identifier_path(identifier, path).ok()) return false;
    if (!pl::alias_resolve(path, target, was_alias).ok() || !was_alias) return false;
    // Starts as a copy so that the file kind, which placing does not set, carries over.
    FM_FILE_IDENTIFIER_TYPE resolved = *identifier;
    if (!fm_identifier_place(target, &resolved).ok()) return false;
    *identifier = resolved;
    return true;
}

// Finds the number of the folder called name inside the given folder. A file of that name gives
// false, and the output is then not written.
bool fm_directory_id_get_f(int16_t volume, int32_t folder_id, const char* name, int32_t* id)
{
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    // A cut name could name another folder, so a long one is refused.
    if (std::strlen(name) >= sizeof item.file_name) return false;
    st_str_copy_f(item.file_name, name, int16_t(sizeof item.file_name));
    item.volume_ref_num = volume;
    item.directory_id = folder_id;
    pl::catalog_info info;
    if (!fm_identifier_catalog(&item, info).ok() || !info.folder) return false;
    *id = info.folder_id;
    return true;
}

// A failed look-up is not reported and shows as type 0, or as the no-access type when access is
// denied. The result tells only whether an error stands.
bool fm_file_type_and_creator_get_e(const FM_FILE_IDENTIFIER_TYPE* identifier, int32_t* type, int32_t* creator)
{
    *type = 0;
    *creator = 0;
    if (vol_desktop_indentifier_check_f(identifier)) {
        *type = int32_t(kTypeDesktop);
        return em_error_occurred_f();
    }
    pl::catalog_info info;
    // A volume skips the catalogue and has an empty record from here on, so the code below has to
    // ask for a volume before it reads the record.
    pl::file_status status = is_volume(identifier) ? pl::file_status{} : fm_identifier_catalog(identifier, info);
    if (!status.ok()) {
        if (status.code == FM_ERROR_ACCESS_DENIED) *type = int32_t(kTypeNoAccess);
        return em_error_occurred_f();
    }
    if (!is_volume(identifier) && !info.folder) {
        *type = int32_t(info.type);
        *creator = int32_t(info.creator);
        return em_error_occurred_f();
    }
    if (is_volume(identifier)) {
        *type = int32_t(kTypeDisk);
        pl::volume_info volume;
        // Without an answer the volume stays an ordinary disk. A server is recognised before the
        // file system is looked at.
        if (pl::volume_info_get(identifier->volume_ref_num, volume).ok()) {
            if (volume.server) *type = int32_t(kTypeServer);
            else if (volume.file_system_id == kDiscFileSystemId) *type = int32_t(kTypeDisc);
        }
        return em_error_occurred_f();
    }
    // A folder; an application bundle is a folder whose extension the registry gives to
    // applications.
    *type = int32_t(kTypeFolder);
    char extension[FM_EXTENSION_SIZE];
    if (fme_file_extension_get_f(identifier->file_name, extension)) {
        em_error_count_guard keep;   // a registry that cannot be made reports nothing here
        // "app" is registered for "APPL", so a folder named "Walk.app" is an application, while
        // one named "Walk.old" stays a folder unless a format claims "old" for applications.
        if (ffr_file_extension_format_get_f(extension) == int32_t(kTypeApplication)) *type = int32_t(kTypeApplication);
    }
    return em_error_occurred_f();
}

bool fm_file_type_and_creator_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier, int32_t type, int32_t creator)
{
    std::string path;
    pl::catalog_info info;
    pl::file_status status = fm_identifier_path(identifier, path);
    if (status.ok()) status = pl::catalog_info_get(path, info);
    if (fm_status_report(status)) return true;
    // The other Finder flags are kept, but the alias flag is cleared.
    fm_status_report(pl::finder_info_set(path, uint32_t(type), uint32_t(creator), info.finder_flags & ~FM_FLAG_ALIAS));
    return em_error_occurred_f();
}

bool fm_file_disk_space_check_f(const FM_FILE_IDENTIFIER_TYPE* identifier, uint32_t bytes)
{
    pl::volume_info volume;
    if (fm_status_report(pl::volume_info_get(identifier->volume_ref_num, volume))) return false;
    // Signed and 64 bits wide, because the subtraction below can go below zero.
    int64_t needed = bytes;
    pl::catalog_info info;
    pl::file_status status = file_catalog(identifier, info);
    if (status.ok()) {
        needed -= info.data_physical_length;   // a save rewrites the data only; a resource fork stays
        // A file that already takes more than the new size needs no further space.
        if (needed < 0) needed = 0;
    } else if (status.code != pl::FILE_ERROR_NOT_FOUND) {
        fm_status_report(status);
        return false;
    }
    // Keeps the division below from dividing by zero.
    uint64_t block = volume.block_size ? volume.block_size : 1;
    // The division rounds down, and asking for more than its result makes up for that. For 5000
    // bytes in blocks of 4096 it gives 1, so 2 free blocks are needed; an exact 8192 gives 2 and
    // asks for 3.
    if (volume.free_blocks > uint64_t(needed) / block) return true;
    fm_status_report({pl::FILE_ERROR_DISK_FULL, "the volume has too little free space"});
    return false;
}

// Sets the volume and the folder; name and kind keep what the caller had in them.
bool fm_default_get_e(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int16_t volume = 0;
    int32_t folder = 0;
    if (fm_status_report(pl::folder_id_get(pl::default_folder_get(), volume, folder))) return true;
    identifier->volume_ref_num = volume;
    identifier->directory_id = folder;
    return em_error_occurred_f();
}

// Uses the volume and the directory number alone, so for a file's identifier the folder that holds
// the file becomes the default.
bool fm_default_set_e(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    pl::file_status status = identifier->volume_ref_num == 0
                                 ? pl::file_status{pl::FILE_ERROR_NO_VOLUME, "a virtual folder cannot be the default"}
                                 : pl::folder_path_get(identifier->volume_ref_num, identifier->directory_id, path);
    if (fm_status_report(status)) return true;
    pl::default_folder_set(path);
    return em_error_occurred_f();
}

// Returns the test's own answer for the first item it accepts, or 2 when there is none. The data
// value goes to the test unchanged.
int16_t fm_file_search_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, fm_file_search_test_type test, intptr_t data,
                         uint8_t into_sub_folders, FM_FILE_IDENTIFIER_TYPE* found)
{
    return search_folder(folder, test, data, into_sub_folders, found);
}

bool fm_file_identifier_set_e(FM_FILE_IDENTIFIER_TYPE*, const char*, int16_t)
{
    return em_error_occurred_f();
}
