// Folders and volumes: folder identifiers and the file identifiers of folders, the
// virtual folders (volume 0), the standard places found by index, walking a folder
// item by item, and the mounted volumes with their desktop folders.
#include <cstring>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "pl_user_folders.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"

namespace {

// Highest index that dir_directory_index_get_f tries, inclusive. It also bounds the virtual
// directory ids that dir_file_to_directory_identifier_f accepts, so a standard place numbered
// above it would be found by neither.
constexpr int16_t kLastIndex = 16;

// Volume 0 together with FM_NULL_DIRECTORY is an unset folder rather than a virtual one, so the id
// has to be tested as well as the volume.
bool is_virtual(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    return folder->volume_ref_num == 0 && folder->directory_id != FM_NULL_DIRECTORY;
}

// Looks the path up into locals first, so an empty path or a failed lookup returns false and
// leaves the caller's folder as it was.
bool folder_set(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, const std::string& path)
{
    if (path.empty()) return false;
    int16_t volume = 0;
    int32_t id = 0;
    if (!pl::folder_id_get(path, volume, id).ok()) return false;
    folder->volume_ref_num = volume;
    folder->directory_id = id;
    return true;
}

void virtual_set(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, int32_t number)
{
    folder->volume_ref_num = 0;
    folder->directory_id = number;
}

// Cuts the program path at its last slash: "/opt/app/run" gives "/opt/app", and "/run" gives "/"
// because cutting at position 0 would leave nothing. A path without a slash gives an empty string,
// which folder_set turns into false.
std::string application_folder()
{
    std::string program = pl::program_path();
    size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : program.substr(0, slash);
}

// The copy is bounded by the size of the file_name field. For a volume, the id passed is
// FM_VOLUME_DIRECTORY; for an item in a folder, it is the id of the containing folder.
void identifier_set(FM_FILE_IDENTIFIER_TYPE* identifier, const std::string& name, int16_t volume, int32_t id)
{
    st_str_copy_f(identifier->file_name, name.c_str(), int16_t(sizeof identifier->file_name));
    identifier->volume_ref_num = volume;
    identifier->directory_id = id;
}

} // namespace

bool dir_directory_equal_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* a, const DIR_DIRECTORY_IDENTIFIER_TYPE* b)
{
    return a->volume_ref_num == b->volume_ref_num && a->directory_id == b->directory_id;
}

// Looks at the volume alone, so unlike is_virtual it also returns true for volume 0 with
// FM_NULL_DIRECTORY.
bool dir_directory_virtual_id_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    return folder->volume_ref_num == 0;
}

bool dir_directory_virtual_file_id_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    return identifier->volume_ref_num == 0;
}

// The desktop here is the virtual computer folder. The user's real desktop folder comes from
// DIR_INDEX_DESKTOP instead.
bool dir_desktop_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    virtual_set(folder, DIR_VIRTUAL_COMPUTER);
    return true;
}

// Writes the folder only when it returns true. Real places depend on a path lookup that can fail,
// while the virtual ones cannot.
bool dir_directory_find_by_index_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder, dir_directory_index_type index)
{
    switch (index) {
    case DIR_INDEX_APPLICATION_FOLDER: return folder_set(folder, application_folder());
    case DIR_INDEX_COMPUTER:
    case DIR_INDEX_COMPUTER_VIRTUAL: virtual_set(folder, DIR_VIRTUAL_COMPUTER); return true;
    // These indexes are stored unchanged as the virtual directory id, which lets
    // dir_file_to_directory_identifier_f use such an id as an index again.
    case DIR_INDEX_NETWORK:
    case DIR_INDEX_RECENT:
    case DIR_INDEX_FURTHER: virtual_set(folder, index); return true;
    // The temporary folder is private to this run (made with mkdtemp), never a
    // predictable name in the shared temporary folder that another user could take.
    case DIR_INDEX_TEMPORARY:
        return folder_set(folder, pl::private_temp_dir(fm_string_or(RSC_TEXT_PROGRAM_FOLDER, "tervaly")));
    case DIR_INDEX_USER: return folder_set(folder, pl::home_dir());
    case DIR_INDEX_DOCUMENTS: return folder_set(folder, pl::documents_dir());
    case DIR_INDEX_DESKTOP: return folder_set(folder, pl::desktop_dir());
    case DIR_INDEX_PREFERENCES: return folder_set(folder, pl::user_config_dir());
    default: return false;
    }
}

// Resolves each standard place in turn and compares it with the folder, so the lowest matching
// index wins. Both computer indexes resolve to the same virtual folder, so only the lower of the
// two is ever returned. Indexes without a place fail the lookup and are passed over; -1 means no
// match.
int16_t dir_directory_index_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    for (int16_t index = 0; index <= kLastIndex; ++index) {
        DIR_DIRECTORY_IDENTIFIER_TYPE standard;
        if (dir_directory_find_by_index_f(&standard, index) && dir_directory_equal_f(&standard, folder))
            return index;
    }
    return -1;
}

bool dir_file_identifier_directory_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier,
                                         DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    folder->volume_ref_num = identifier->volume_ref_num;
    folder->directory_id = identifier->directory_id;
    return true;
}

// A virtual folder becomes an identifier on volume 0 whose directory id is the virtual number,
// except the application, which gets the identifier of the running program. A real folder goes
// through its path.
bool dir_directory_to_file_identifier_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder,
                                        FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (is_virtual(folder)) {
        int32_t number = folder->directory_id;
        switch (number) {
        case DIR_VIRTUAL_APPLICATION: fmi_file_identifier_current_application_get(identifier); return true;
        case DIR_VIRTUAL_COMPUTER:
            identifier_set(identifier, fm_string_or(RSC_TEXT_COMPUTER, ""), 0, number);
            return true;
        case DIR_VIRTUAL_NETWORK: identifier_set(identifier, "Network", 0, number); return true;
        case DIR_VIRTUAL_RECENT:
            identifier_set(identifier, fm_string_or(RSC_TEXT_RECENT_PLACES, ""), 0, number);
            return true;
        case DIR_VIRTUAL_FURTHER:
            identifier_set(identifier, fm_string_or(RSC_TEXT_FURTHER_PLACE, ""), 0, number);
            return true;
        default: return false;
        }
    }
    std::string path;
    if (!pl::folder_path_get(folder->volume_ref_num, folder->directory_id, path).ok()) return false;
    // Working on a copy keeps the caller's identifier unchanged when the path cannot be placed.
    FM_FILE_IDENTIFIER_TYPE own = *identifier;
    if (!fm_identifier_place(path, &own).ok()) return false;
    *identifier = own;
    return true;
}

// The return value and the filled folder have to be read together: false can still come with a
// usable folder when the identifier names an alias of one. A plain file gives directory id 0.
bool dir_file_to_directory_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier,
                                        DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    if (identifier->volume_ref_num == 0 && identifier->directory_id != FM_NULL_DIRECTORY) {
        int32_t index = identifier->directory_id;
        // The id is about to serve as a standard place index, so anything outside 0 to 16 is
        // refused first.
        if (index < 0 || index > kLastIndex) return false;
        return dir_directory_find_by_index_f(folder, dir_directory_index_type(index));
    }
    // The alias is resolved in a copy because the final test must still see the identifier as it
    // was passed in.
    FM_FILE_IDENTIFIER_TYPE copy = *identifier;
    if (fm_file_exists_f(&copy)) fm_alias_file_resolve_f(&copy);
    pl::catalog_info info;
    if (!fm_identifier_catalog(&copy, info).ok()) return false;
    // An identifier of a whole volume supplies its own volume number; for other items the number
    // comes from the catalog.
    folder->volume_ref_num = copy.directory_id == FM_VOLUME_DIRECTORY ? copy.volume_ref_num : info.volume;
    folder->directory_id = info.folder ? info.folder_id : 0;
    // An alias of a folder gives the target folder and false, so that a walk along a
    // path passes through aliases.
    return dir_directory_file_identifier_f(identifier);
}

// A name without a colon is simply placed in the folder. A name with colons is walked part by
// part: for "a:b:c", "a" and "b" each move the current folder on, and "c" is left in the
// identifier together with the folder reached. The last part is not looked up, so it need not
// exist.
bool dir_directory_child_file_identifier_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, const char* name,
                                               FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!std::strchr(name, ':')) {
        identifier->volume_ref_num = folder->volume_ref_num;
        identifier->directory_id = folder->directory_id;
        return fmi_file_identifier_name_set_f(identifier, name) == 0;
    }
    DIR_DIRECTORY_IDENTIFIER_TYPE current = *folder;
    int16_t last = str_str_item_count_get_f(name, ':');
    for (int16_t index = 0; index <= last; ++index) {
        char item[ST_STRING_SIZE];
        str_str_item_get(name, index, item, ':');
        st_str_copy_f(identifier->file_name, item, int16_t(sizeof identifier->file_name));
        identifier->volume_ref_num = current.volume_ref_num;
        identifier->directory_id = current.directory_id;
        if (index < last) {
            // Starting from the current folder means that a lookup which fails before writing
            // anything leaves the walk where it is. Directory id 0 marks a plain file, which is
            // not entered.
            DIR_DIRECTORY_IDENTIFIER_TYPE next = current;
            if (dir_file_to_directory_identifier_f(identifier, &next) || next.directory_id != 0) current = next;
        }
    }
    return true;
}

// The search reference counts the items already passed, so a walk must start with it at 0 and hand
// the same variable to each call. False ends the walk, whether the items ran out or the folder
// could not be read.
bool dir_file_next_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, int32_t* search_reference,
                         const char* extension, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    if (is_virtual(folder) || !pl::folder_path_get(folder->volume_ref_num, folder->directory_id, path).ok())
        return false;
    for (;;) {
        std::string name;
        if (!pl::folder_item_get(path, *search_reference + 1, name).ok()) return false;
        // Advancing before the extension test keeps a rejected item from being read again. From 0,
        // with items 1 and 2 rejected and item 3 accepted, the reference ends at 3 and the next
        // call asks for item 4.
        ++*search_reference;
        if (extension && !fme_file_extension_equal_f(name.c_str(), extension)) continue;
        identifier_set(identifier, name, folder->volume_ref_num, folder->directory_id);
        return true;
    }
}

// The search reference is a plain count that owns nothing, so there is nothing to release.
void dir_directory_search_ref_dispose(int32_t)
{
}

bool dir_file_exists_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (identifier->directory_id == FM_VOLUME_DIRECTORY) return true;
    pl::catalog_info info;
    pl::file_status status = fm_identifier_catalog(identifier, info);
    // Denied access counts as existing, because the item is there even though its details cannot
    // be read.
    return status.ok() || status.code == FM_ERROR_ACCESS_DENIED;
}

bool dir_directory_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (identifier->volume_ref_num == 0 && identifier->directory_id != FM_NULL_DIRECTORY) return true;
    if (identifier->directory_id == FM_VOLUME_DIRECTORY) return true;
    pl::catalog_info info;
    pl::file_status status = fm_identifier_catalog(identifier, info);
    // An item whose details are denied is treated as a folder, since the catalog cannot tell which
    // it is.
    if (status.code == FM_ERROR_ACCESS_DENIED) return true;
    return status.ok() && info.folder;
}

bool dir_directory_create_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    pl::file_status status = fm_identifier_path(identifier, path);
    if (status.ok()) status = pl::folder_create(path);
    // Has to come before the report: an item already present under that name counts as success and
    // must not raise an error.
    if (status.code == FM_ERROR_DUPLICATE) return true;
    fm_status_report(status);
    return status.ok();
}

// The recent, further and application virtual folders have the application folder as parent; the
// other virtual folders and the root of a volume have none.
bool dir_directory_parent_get_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder, DIR_DIRECTORY_IDENTIFIER_TYPE* parent)
{
    if (is_virtual(folder)) {
        int32_t number = folder->directory_id;
        if (number == DIR_VIRTUAL_RECENT || number == DIR_VIRTUAL_FURTHER || number == DIR_VIRTUAL_APPLICATION)
            return dir_directory_find_by_index_f(parent, DIR_INDEX_APPLICATION_FOLDER);
        return false;
    }
    if (folder->directory_id == FM_ROOT_DIRECTORY) return false;
    std::string path;
    if (!pl::folder_path_get(folder->volume_ref_num, folder->directory_id, path).ok()) return false;
    size_t slash = path.find_last_of('/');
    // "/a/b" gives "/a", while "/a" has its slash at position 0 and needs the explicit "/" because
    // the cut would be empty.
    return folder_set(parent, slash == 0 ? std::string("/") : path.substr(0, slash));
}

// Volumes.

bool vol_volumes_traverse_f(vol_traverse_function_type function, void* data)
{
    for (int16_t volume : pl::volumes_list()) {
        pl::volume_info info;
        if (!pl::volume_info_get(volume, info).ok()) continue;
        FM_FILE_IDENTIFIER_TYPE identifier;
        fmi_file_identifier_null_set(&identifier);
        identifier_set(&identifier, info.name, volume, FM_VOLUME_DIRECTORY);
        if (!function(&identifier, data)) return false;
    }
    return true;
}

bool vol_desktop_traverse_f(vol_traverse_function_type function, void* data, uint8_t volumes_only)
{
    if (!vol_volumes_traverse_f(function, data)) return false;
    if (volumes_only) return true;
    DIR_DIRECTORY_IDENTIFIER_TYPE desktop;
    // The folder stays unset when this lookup fails, so the flag must be tested before its volume
    // number is read.
    bool has_desktop = dir_directory_find_by_index_f(&desktop, DIR_INDEX_DESKTOP);
    for (int16_t volume : pl::volumes_list()) {
        // Only the volume that holds the user's desktop folder has one.
        if (!has_desktop || desktop.volume_ref_num != volume) continue;
        int32_t search = 0;
        FM_FILE_IDENTIFIER_TYPE item;
        fmi_file_identifier_null_set(&item);
        while (dir_file_next_get_f(&desktop, &search, nullptr, &item))
            if (!function(&item, data)) break;
    }
    return true;
}

bool vol_volume_label_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size)
{
    return fmi_file_identifier_name_get_f(identifier, out, size);
}

// Leaves the output untouched when the volume cannot be read and gives no sign of it, so the
// caller should set it to a known value beforehand.
void vol_file_volume_indentifier_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, FM_FILE_IDENTIFIER_TYPE* out)
{
    pl::volume_info info;
    if (!pl::volume_info_get(identifier->volume_ref_num, info).ok()) return;
    identifier_set(out, info.name, identifier->volume_ref_num, FM_VOLUME_DIRECTORY);
}

void vol_desktop_indentifier_get_f(FM_FILE_IDENTIFIER_TYPE* identifier)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE computer;
    dir_desktop_directory_get_f(&computer);
    dir_directory_to_file_identifier_f(&computer, identifier);
}

bool vol_desktop_indentifier_check_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    // Cleared before it is filled, so that the comparison does not meet uninitialised fields.
    FM_FILE_IDENTIFIER_TYPE computer;
    fmi_file_identifier_null_set(&computer);
    vol_desktop_indentifier_get_f(&computer);
    return fm_file_identifiers_equal(identifier, &computer);
}
