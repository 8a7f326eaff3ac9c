// Remembered file paths: filling a path record from an identifier, finding its file
// again (quietly, by quick tries and a search of the volumes, or by asking the user),
// the folder menu of a path, and directories of paths kept by record id.
//
// Folder ids and volume references are handed out per run, so only a record pointed
// somewhere in this run (its stamp is the run's) may be looked up by them; a record of
// an earlier run is found again by its volume's name and its folder path.
#include "fp_file_path.h"

#include "dtd_dictionary.h"

#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "fmh_file_hooks.h"
#include "st_strings.h"
#include "tv_dates.h"

namespace {

// Bounds two walks: up the parents in folders_from_root, which ends even if the chain of parents
// does not reach the root, and down the sub-folders in search_folder, where it limits the
// recursion. A folder at that depth is still looked into, but its sub-folders are not.
constexpr int kLongestWalk = 256;   // folders between a file and its volume's root
constexpr uint32_t kFolderFormat = fourcc("fdrp");
constexpr uint32_t kDiskFormat = fourcc("hdsk");

// 0 means that no stamp has been made yet in this run; launch_stamp makes one at the first need.
uint32_t g_launch_stamp = 0;

// The names a record holds: whole volume and file names, and the folder path text.
struct path_names {
    // Volume and file may be longer than the record's fields. The folder text looks like ":A:B",
    // is empty for the root, and holds neither the volume nor the file name.
    std::string volume;
    std::string file;
    std::string folders;
};

// The data header is the first member of a path record, so one handle serves as either type.
DT_DATA_HEADER_TYPE_STRUCT** record_of(fp_file_path_hndl path)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
}

// A live record of kind 26 whose fixed part and byte elements are all there; records
// read from files are checked before their fields are trusted.
bool usable(fp_file_path_hndl path)
{
    // The order matters: the handle is validated before the header is read through it.
    if (!path || !*path) return false;
    DT_DATA_HEADER_TYPE_STRUCT** record = record_of(path);
    if (!dt_data_hndl_validate_f(record, nullptr)) return false;
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // Byte elements are required because the path text is read from them as characters. The size
    // sum is made in 64 bits, so a damaged count near the 32-bit limit cannot wrap round and pass.
    return header->kind == DT_DATA_KIND_FILE_PATH && header->data_header_size == DT_DATA_HEADER_SIZE &&
           header->fixed_size >= int32_t(sizeof(FP_FILE_PATH_TYPE)) && header->element_size == 1 &&
           header->element_count >= 0 && int64_t(header->fixed_size) + header->element_count <= header->size;
}

// Posts a parameter error and answers true, the "an error occurred" answer of the _e functions, so
// that they can return it directly.
bool refuse(fp_file_path_hndl)
{
    fm_status_report({pl::FILE_ERROR_PARAMETER, "not a remembered file path"});
    return true;
}

// Makes the stamp on demand, so a path handled before fp_file_path_initialize was called still
// gets one that is not 0.
uint32_t launch_stamp()
{
    if (g_launch_stamp == 0) fp_file_path_initialize();
    return g_launch_stamp;
}

// The field is signed and the stamp is not; the cast back lets stamps above the signed range
// compare equal.
bool from_this_run(fp_file_path_hndl path)
{
    return uint32_t((*path)->time_stamp) == launch_stamp();
}

// The length is bounded by the field, so one filled to its last byte without a terminator is not
// read beyond its end.
std::string field_text(const char (&field)[FP_NAME_SIZE])
{
    return std::string(field, strnlen(field, FP_NAME_SIZE));
}

// The stored form of a name: its first 31 bytes, never half a character.
std::string cut(const std::string& name)
{
    // Uses the same copy and size as names_store, so a whole name put through here equals the
    // field that was written from it. names_load relies on that.
    char field[FP_NAME_SIZE];
    st_str_copy_f(field, name.c_str(), FP_NAME_SIZE);
    return field;
}

// Folder names are joined by ':', so a ':' inside one is kept as '/', which no name
// on this system holds.
std::string item_of_name(std::string name)
{
    // A folder "A:B" becomes the item "A/B"; name_of_item turns it back before the name is used on
    // disk or shown.
    for (char& c : name)
        if (c == ':') c = '/';
    return name;
}

// The inverse of item_of_name. It applies to ':' paths; the callers leave items of '\\' paths as
// they are.
std::string name_of_item(std::string item)
{
    for (char& c : item)
        if (c == '/') c = ':';
    return item;
}

// The items of a folder path ("" before its leading separator is no item).
std::vector<std::string> folder_items(const std::string& folders, char separator)
{
    // ":A:B" and "A:B" both give A and B, while "" and ":" give nothing. Other empty parts are
    // kept: ":A:" gives A and an empty item.
    std::vector<std::string> items;
    size_t start = 0;
    if (!folders.empty() && folders[0] == separator) start = 1;
    if (start >= folders.size()) return items;
    for (;;) {
        size_t end = folders.find(separator, start);
        items.push_back(folders.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

std::string folders_from_root(int16_t volume, int32_t folder_id);

// Needs a record that passed usable. The cut names of the fields are the starting answer, and they
// stay the answer unless the elements hold a well-formed pair of whole names.
path_names names_load(fp_file_path_hndl path)
{
    path_names names;
    names.volume = field_text((*path)->volume_name);
    names.file = field_text((*path)->file_name);
    DT_DATA_HEADER_TYPE_STRUCT** record = record_of(path);
    int32_t count = dt_data_element_count_get_f(record);
    if (count <= 0) return names;
    const char* bytes = dt_data_element_index_ptr_get_f(record, 0);
    std::string elements(bytes, size_t(count));
    size_t end = elements.find('\0');
    // Without a terminator the end is npos, and all the bytes are taken as the folder path.
    names.folders = elements.substr(0, end);
    if (end == std::string::npos) return names;
    // The whole names: exactly two terminated texts after the folder path, each of
    // which must still agree with its stored field (a writer that knows only the
    // fields may have changed them).
    size_t volume_end = elements.find('\0', end + 1);
    if (volume_end == std::string::npos) return names;
    size_t file_end = elements.find('\0', volume_end + 1);
    if (file_end == std::string::npos || file_end + 1 != elements.size()) return names;
    std::string volume = elements.substr(end + 1, volume_end - end - 1);
    std::string file = elements.substr(volume_end + 1, file_end - volume_end - 1);
    // Say a volume name of 40 bytes is stored whole and its first 31 bytes are in the field. If
    // another writer then puts "Disk" in the field, the cut no longer matches and both names are
    // taken from the fields.
    if (cut(volume) == names.volume && cut(file) == names.file) {
        names.volume = volume;
        names.file = file;
    }
    return names;
}

// Writes the names into the fields and the elements; false when the record could not
// be resized (reported), which leaves it as it was.
bool names_store(fp_file_path_hndl path, const path_names& names)
{
    // The elements are the folder path and its zero, followed by both whole names, each with a
    // zero, when either is too long for its field. With folders ":A" and short names that is 3
    // bytes; with volume "HD" and a file name of 40 bytes it is 3 + 3 + 41 = 47.
    std::string elements = names.folders;
    elements.push_back('\0');
    if (names.volume.size() >= FP_NAME_SIZE || names.file.size() >= FP_NAME_SIZE) {
        elements += names.volume;
        elements.push_back('\0');
        elements += names.file;
        elements.push_back('\0');
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = record_of(path);
    auto count = int32_t(elements.size());
    dt_data_element_count_set_e(record, count);
    // The count is read back to learn whether the resize worked. This comes before any name is
    // written, so a failure leaves fields and elements in agreement.
    if (dt_data_element_count_get_f(record) != count) return false;
    dt_data_elements_set(record, elements.data(), 0, count);
    // The handle is dereferenced afresh here, after the resize, so the fields are written in the
    // right place even if the record has moved.
    st_str_copy_f((*path)->volume_name, names.volume.c_str(), FP_NAME_SIZE);
    st_str_copy_f((*path)->file_name, names.file.c_str(), FP_NAME_SIZE);
    return true;
}

// Points the record at a folder of a mounted volume; false when it could not be
// written (reported).
bool path_change(fp_file_path_hndl path, int16_t volume, int32_t folder_id)
{
    // The file name is carried over from the record; only its place changes. When the volume
    // cannot be read, the old volume name and reference stay and the folder text becomes empty,
    // yet the folder id and the stamp are still set.
    path_names names = names_load(path);
    names.folders.clear();
    pl::volume_info info;
    bool volume_read = pl::volume_info_get(volume, info).ok();
    if (volume_read) {
        names.volume = info.name;
        if (folder_id != FM_ROOT_DIRECTORY) names.folders = folders_from_root(volume, folder_id);
    }
    // Stamp and ids are written after the names are in, so a record that could not be resized does
    // not pass for one pointed somewhere in this run.
    if (!names_store(path, names)) return false;
    (*path)->time_stamp = int32_t(launch_stamp());
    (*path)->directory_id = folder_id;
    if (volume_read) (*path)->volume_ref_num = info.reference;
    return true;
}

// Sets the name, cut to the identifier's field, and the place; other members keep what the caller
// put there.
void identifier_make(FM_FILE_IDENTIFIER_TYPE* identifier, const std::string& name, int16_t volume, int32_t folder)
{
    st_str_copy_f(identifier->file_name, name.c_str(), int16_t(sizeof identifier->file_name));
    identifier->volume_ref_num = volume;
    identifier->directory_id = folder;
}

// The catalogue lookup of a name in a folder.
pl::file_status item_lookup(int16_t volume, int32_t folder, const std::string& name)
{
    // Succeeds for a folder as well as for a file, since just the status of the lookup is passed
    // on. A failure to build the path is returned as it is, without asking the catalogue.
    std::string item;
    pl::file_status status = pl::item_path_get(volume, folder, name.c_str(), item);
    if (!status.ok()) return status;
    pl::catalog_info info;
    return pl::catalog_info_get(item, info);
}

// Failures that only say the file is not where the record says.
bool only_not_there(const pl::file_status& status)
{
    // fp_file_path_update_e goes on to look elsewhere after these codes. After another failure it
    // stops, because the file may still be where the record says.
    return status.code == pl::FILE_ERROR_NO_VOLUME || status.code == pl::FILE_ERROR_NOT_FOUND ||
           status.code == pl::FILE_ERROR_FOLDER_NOT_FOUND;
}

// The folder text of a folder from its volume's root: ":A:B", "" for the root or when
// the folders cannot be named.
std::string folders_from_root(int16_t volume, int32_t folder_id)
{
    // Works from the innermost folder outwards. For B inside A at the root, the text grows from
    // "B" to "A:B", and the leading ':' is added at the end. The root itself does not enter the
    // loop and gives "".
    std::string text;
    DIR_DIRECTORY_IDENTIFIER_TYPE current{volume, folder_id};
    for (int depth = 0; depth < kLongestWalk && current.directory_id != FM_ROOT_DIRECTORY; ++depth) {
        FM_FILE_IDENTIFIER_TYPE own;
        fmi_file_identifier_null_set(&own);
        DIR_DIRECTORY_IDENTIFIER_TYPE parent;
        if (!dir_directory_to_file_identifier_f(&current, &own) || !dir_directory_parent_get_f(&current, &parent))
            break;
        // Tested before the name is added, so a folder whose parent lies on another volume does
        // not enter the text.
        if (parent.volume_ref_num != volume) break;   // the walk left the volume
        text = item_of_name(own.file_name) + (text.empty() ? "" : ":" + text);
        current = parent;
    }
    return text.empty() ? text : ":" + text;
}

// The folder a colon folder text names below a starting folder; false when an item is
// no single name or no folder.
bool folder_resolve(const std::string& start, const std::string& folders, std::string& folder)
{
    // From "/X", the text ":A:B/C" gives "/X/A/B:C". Empty folders give the start itself, which
    // must then be a folder. The result is written even when the answer is false, so callers use
    // it after true alone.
    folder = start;
    for (const std::string& item : folder_items(folders, ':')) {
        std::string name = name_of_item(item);
        // Stops an item that is more than a single name from leading the joined path out of the
        // starting folder.
        if (!pl::file_name_is_single(name.c_str())) return false;
        folder = folder == "/" ? "/" + name : folder + "/" + name;
    }
    // One lookup of the finished path is enough: it fails if a folder on the way is missing.
    pl::catalog_info info;
    return pl::catalog_info_get(folder, info).ok() && info.folder;
}

// True when a file (not a folder) of that name lies in the folder.
bool file_in_folder(const std::string& folder, const std::string& name)
{
    // The name is checked before joining, so a stored text that is no single name does not reach
    // the catalogue as a path.
    if (!pl::file_name_is_single(name.c_str())) return false;
    pl::catalog_info info;
    return pl::catalog_info_get(folder == "/" ? "/" + name : folder + "/" + name, info).ok() && !info.folder;
}

bool folder_place(const std::string& folder, int16_t& volume, int32_t& folder_id)
{
    return pl::folder_id_get(folder, volume, folder_id).ok();
}

// "/A/B" gives "/A"; "/A", "/" and a text without a slash give "/".
std::string parent_path(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The quick tries of a missing file around the default folder; the first hit points
// the record there.
bool quick_tries(fp_file_path_hndl path, const path_names& names)
{
    // With default folder "/U/Docs", volume root "/" and folders ":A:B", the file is looked for in
    // "/U/Docs", "/", "/U/Docs/A/B", "/U/Docs/B" and "/U/B", in that order.
    std::string base = pl::default_folder_get();
    int16_t base_volume = 0;
    int32_t base_id = 0;
    if (!folder_place(base, base_volume, base_id)) return false;
    std::vector<std::string> folders{base};
    std::string root;
    if (pl::folder_path_get(base_volume, FM_ROOT_DIRECTORY, root).ok()) folders.push_back(root);
    std::vector<std::string> items = folder_items(names.folders, ':');
    std::string named;
    // Without items the resolved folder would be the default folder again, which is already in the
    // list.
    if (!items.empty() && folder_resolve(base, names.folders, named)) folders.push_back(named);
    if (!items.empty()) {
        std::string last = name_of_item(items.back());
        if (pl::file_name_is_single(last.c_str())) {
            folders.push_back(base == "/" ? "/" + last : base + "/" + last);
            std::string above = parent_path(base);
            folders.push_back(above == "/" ? "/" + last : above + "/" + last);
        }
    }
    for (const std::string& folder : folders) {
        int16_t volume = 0;
        int32_t folder_id = 0;
        if (file_in_folder(folder, names.file) && folder_place(folder, volume, folder_id)) {
            // The first hit decides: if the record cannot be written, the answer is false and the
            // remaining folders are not tried.
            return path_change(path, volume, folder_id);
        }
    }
    return false;
}

// Shared by all levels of one search: the name and the polling flag go in, and the place comes out
// when the answer is FP_FOUND.
struct search_state {
    std::string name;
    bool polled = false;       // a dialog is shown whose clicks end the search
    int16_t volume = 0;        // where the file was found
    int32_t folder_id = 0;
};

// FP_NOT_FOUND here means "go on searching"; item 1 of the dialog ends the search with FP_LOCATE
// and item 2 with FP_CANCELLED.
int16_t search_poll(const search_state& state)
{
    if (!state.polled || !fmh_hooks.modeless_dialog_poll) return FP_NOT_FOUND;
    switch (fmh_hooks.modeless_dialog_poll(FP_SEARCH_DIALOG)) {
    case 1: return FP_LOCATE;
    case 2: return FP_CANCELLED;
    default: return FP_NOT_FOUND;
    }
}

// Depth first: the name in the folder itself, then each sub-folder of the same volume
// in name order (other volumes are searched from their own roots).
int16_t search_folder(search_state& state, const std::string& folder, int16_t volume, int depth)
{
    // Polled on entry, so the dialog is served once for each folder. An answer other than
    // FP_NOT_FOUND, from here or from a deeper level, is passed straight up and ends the whole
    // search.
    int16_t answer = search_poll(state);
    if (answer != FP_NOT_FOUND) return answer;
    if (file_in_folder(folder, state.name)) {
        // A hit whose folder has no volume and id to record counts as not found, and the
        // sub-folders of that folder are then not searched.
        if (!folder_place(folder, state.volume, state.folder_id)) return FP_NOT_FOUND;
        return FP_FOUND;
    }
    if (depth >= kLongestWalk) return FP_NOT_FOUND;
    std::vector<std::string> items;
    std::string item;
    // Items are numbered from 1 and the first failing index ends the list. All names are gathered
    // before the descent, so the numbering is not in use while sub-folders are being searched.
    for (int32_t index = 1; pl::folder_item_get(folder, index, item).ok(); ++index) items.push_back(item);
    for (const std::string& name : items) {
        std::string child = folder == "/" ? "/" + name : folder + "/" + name;
        pl::catalog_info info;
        // Items that cannot be read are passed over. The volume test keeps a volume mounted inside
        // this one from being searched twice, here and from its own root.
        if (!pl::catalog_info_get(child, info).ok() || !info.folder || info.volume != volume) continue;
        answer = search_folder(state, child, volume, depth + 1);
        if (answer != FP_NOT_FOUND) return answer;
    }
    return FP_NOT_FOUND;
}

// Polls once before the first volume, so a click can end the search even if no root can be opened.
// A volume whose root has no path is skipped.
int16_t search_volumes(search_state& state)
{
    int16_t answer = search_poll(state);
    if (answer != FP_NOT_FOUND) return answer;
    for (int16_t volume : pl::volumes_list()) {
        std::string root;
        if (!pl::folder_path_get(volume, FM_ROOT_DIRECTORY, root).ok()) continue;
        answer = search_folder(state, root, volume, 0);
        if (answer != FP_NOT_FOUND) return answer;
    }
    return FP_NOT_FOUND;
}

} // namespace

// The volume of the starting folder limits the descent and is left in `volume` when nothing is
// found; `folder_id` is written on FP_FOUND alone.
int16_t fp_path_folder_search(const std::string& folder, const std::string& name, bool polled, int16_t& volume,
                              int32_t& folder_id)
{
    search_state state;
    state.name = name;
    state.polled = polled;
    int32_t own_id = 0;
    if (!folder_place(folder, volume, own_id)) return FP_NOT_FOUND;
    int16_t answer = search_folder(state, folder, volume, 0);
    if (answer == FP_FOUND) {
        volume = state.volume;
        folder_id = state.folder_id;
    }
    return answer;
}

namespace {

// Null for something that is not a directory, for an id it does not hold and for a record that
// fails usable, so callers need a single test.
DT_DATA_HEADER_TYPE_STRUCT** path_by_id(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_hndl_find_f(directory, DT_DATA_KIND_FILE_PATH, id);
    return usable(reinterpret_cast<fp_file_path_hndl>(record)) ? record : nullptr;
}

// The string copy takes a 16-bit size, so larger buffers are clamped: 40000 is passed as 32767
// instead of wrapping to a negative number. A size of 0 or less leaves the buffer untouched.
void copy_out(const std::string& text, char* out, int32_t size)
{
    if (size <= 0) return;
    st_str_copy_f(out, text.c_str(), int16_t(size > INT16_MAX ? INT16_MAX : size));
}

} // namespace

// Volume "HD", folders ":A:B" and file "x:y" give "HD:A:B:x/y"; a file at the root gives "HD:x".
// The record must have passed usable, as it is not checked here.
std::string fp_path_colon_text(fp_file_path_hndl path)
{
    path_names names = names_load(path);
    if (names.file.empty() && names.volume.empty()) return {};
    return names.volume + names.folders + ":" + item_of_name(names.file);
}

namespace {

// The stored path record as the disk image converts it; the whole names after the
// folder path are characters, which need no conversion.
const dtd_field_entry_type FP_FILE_PATH_TYPE_dtd_type[] = {
    {1, DT_DATA_HEADER_TYPE_dtd_type, "DT_DATA_HEADER_TYPE", "data_header", nullptr},
    {1, short_dtd_type, "short", "file_kind", nullptr},
    {1, long_dtd_type, "long", "directory_id", nullptr},
    {1, short_dtd_type, "short", "volume_ref_num", nullptr},
    {1, long_dtd_type, "long", "time_stamp", nullptr},
    {FP_NAME_SIZE, char_dtd_type, "char", "volume_name", nullptr},
    {FP_NAME_SIZE, char_dtd_type, "char", "file_name", nullptr},
    {DTD_COUNT_ELEMENT_ARRAY, char_dtd_type, "char", "directory_path", nullptr},
    {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr},
};

}   // namespace

// Each call begins a new run as far as the records are concerned: those stamped earlier no longer
// match and are found again by their names.
void fp_file_path_initialize()
{
    dtd_type_table_register("FP_FILE_PATH_TYPE", FP_FILE_PATH_TYPE_dtd_type);
    uint32_t now = tv_seconds_now();
    // If the clock has not moved past the last stamp, one more than that stamp is taken, so two
    // calls within the same second still differ.
    g_launch_stamp = now > g_launch_stamp ? now : g_launch_stamp + 1;
    // The increment can wrap to 0, which is kept for "not set".
    if (g_launch_stamp == 0) g_launch_stamp = 1;
}

fp_file_path_hndl fp_file_path_create_f()
{
    // One element: the zero that ends the empty folder path.
    return reinterpret_cast<fp_file_path_hndl>(dt_data_create_f(DT_DATA_KIND_FILE_PATH, 0, 1));
}

// The new file name is stored first, because path_change reads the names back from the record and
// keeps the file name it finds there.
bool fp_file_path_set_e(fp_file_path_hndl path, const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!usable(path)) return refuse(path);
    path_names names = names_load(path);
    names.file = identifier->file_name;
    if (names_store(path, names)) {
        (*path)->directory_id = identifier->directory_id;
        (*path)->volume_ref_num = identifier->volume_ref_num;
        // Rewrites volume name, folder text and stamp for the new place. The reference and folder
        // id were set just before, so they hold even when the volume cannot be read.
        path_change(path, identifier->volume_ref_num, identifier->directory_id);
    }
    return em_error_occurred_f();
}

// Moves the record to another folder under the same file name. True means an error occurred.
bool fp_file_path_change_e(fp_file_path_hndl path, int16_t volume, int32_t folder_id)
{
    if (!usable(path)) return refuse(path);
    path_change(path, volume, folder_id);
    return em_error_occurred_f();
}

// Copies the stored place without checking that the file is there. After an earlier run those ids
// may mean something else, which is why fp_file_path_indentifier_get_f updates the record first.
bool fp_file_identifier_set_e(fp_file_path_hndl path, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!usable(path)) return refuse(path);
    identifier_make(identifier, names_load(path).file, (*path)->volume_ref_num, (*path)->directory_id);
    return em_error_occurred_f();
}

// Tries from the most exact to the least: the stored reference and folder id, the same folder id
// on the volume found by its name, then the folder path from that volume's root. The first two
// need a record of this run.
int16_t fp_file_path_update_e(fp_file_path_hndl path)
{
    if (!usable(path)) return FP_NOT_FOUND;
    em_error_count_guard quiet;   // finding again never reports
    path_names names = names_load(path);
    int32_t folder_id = (*path)->directory_id;
    bool this_run = from_this_run(path);
    if (this_run) {
        pl::file_status status = item_lookup((*path)->volume_ref_num, folder_id, names.file);
        // Found where the record says, so nothing is rewritten.
        if (status.ok()) return FP_FOUND;
        if (!only_not_there(status)) return FP_NOT_FOUND;
    }
    int16_t volume = 0;
    // The reference may have changed since the record was made, so the volume is looked up by
    // name; without a name there is nothing more to go by.
    if (names.volume.empty() || !pl::volume_find_by_name(names.volume, volume).ok()) return FP_NOT_FOUND;
    if (this_run) {
        pl::file_status status = item_lookup(volume, folder_id, names.file);
        if (status.ok()) return path_change(path, volume, folder_id) ? FP_FOUND : FP_NOT_FOUND;
        if (!only_not_there(status)) return FP_NOT_FOUND;
    }
    // Reached when the ids did not lead to the file or belong to an earlier run. With an empty
    // folder text, folder_resolve gives the root itself.
    std::string root, folder;
    if (!pl::folder_path_get(volume, FM_ROOT_DIRECTORY, root).ok() || !folder_resolve(root, names.folders, folder))
        return FP_NOT_FOUND;
    int16_t found_volume = 0;
    int32_t found_id = 0;
    if (!folder_place(folder, found_volume, found_id) || !item_lookup(found_volume, found_id, names.file).ok())
        return FP_NOT_FOUND;
    // Writes the fresh ids and this run's stamp, so the next update can succeed at its first
    // lookup.
    return path_change(path, found_volume, found_id) ? FP_FOUND : FP_NOT_FOUND;
}

// On a failure the identifier names no place but still carries the file name, so the caller can
// tell the user which file is meant.
int16_t fp_file_path_indentifier_get_f(fp_file_path_hndl path, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    int16_t status = fp_file_path_update_e(path);
    if (status == FP_FOUND) {
        fp_file_identifier_set_e(path, identifier);
        return status;
    }
    // Must come before the name is copied in, since it clears the identifier.
    fmi_file_identifier_null_set(identifier);
    if (usable(path)) copy_out(names_load(path).file, identifier->file_name, int32_t(sizeof identifier->file_name));
    return status;
}

// Goes from quiet to intrusive: the quick tries, the search of the volumes under a dialog, an
// alert, and then the open dialog. The search's own answers are settled here, so the caller gets
// FP_FOUND or FP_CANCELLED.
int16_t fp_file_path_locate_file_f(fp_file_path_hndl path)
{
    if (!usable(path)) return FP_CANCELLED;
    path_names names = names_load(path);
    if (quick_tries(path, names)) return FP_FOUND;
    search_state state;
    state.name = names.file;
    // Polling depends on the dialog having been shown; otherwise the search runs to its end
    // without asking.
    state.polled = fmh_hooks.modeless_dialog_show && fmh_hooks.modeless_dialog_show(FP_SEARCH_DIALOG, names.file.c_str());
    int16_t answer = search_volumes(state);
    // Taken down whatever the answer was, and before the alert or the open dialog can appear.
    if (state.polled && fmh_hooks.modeless_dialog_dispose) fmh_hooks.modeless_dialog_dispose(FP_SEARCH_DIALOG);
    if (answer == FP_NOT_FOUND) {
        int16_t button = 0;
        if (fmh_hooks.caution_alert)
            button = fmh_hooks.caution_alert(FP_NOT_FOUND_ALERT, names.file.c_str());
        else
            em_log_printf("No alerts are installed: \"%s\" was not found", names.file.c_str());
        // Button 1 asks to locate the file by hand. Any other button, and the 0 that stands for no
        // alert, cancels.
        answer = button == 1 ? FP_LOCATE : FP_CANCELLED;
    }
    if (answer == FP_FOUND) {
        fp_file_path_change_e(path, state.volume, state.folder_id);
        return FP_FOUND;
    }
    if (answer == FP_LOCATE) return fp_file_path_manual_locate_f(path) ? FP_FOUND : FP_CANCELLED;
    return FP_CANCELLED;
}

// True means that a file was chosen. The record takes over the chosen file's name as well as its
// place, so it may name a different file afterwards.
bool fp_file_path_manual_locate_f(fp_file_path_hndl path)
{
    if (!usable(path)) return false;
    if (!fmh_hooks.any_file_choose) {
        em_log_printf("No open dialog is installed: \"%s\" cannot be located by hand", names_load(path).file.c_str());
        return false;
    }
    FM_FILE_IDENTIFIER_TYPE chosen;
    fmi_file_identifier_null_set(&chosen);
    if (!fmh_hooks.any_file_choose(&chosen)) return false;
    fp_file_path_set_e(path, &chosen);
    return true;
}

// Looks for the file beside the other files of the directory, which helps when a group of files
// has moved together: if another record now leads to folder X, this file's name is tried in X.
bool fp_file_path_search_array_for_file_f(fp_file_path_hndl path, DT_DATA_HEADER_TYPE_STRUCT** directory)
{
    if (!usable(path) || !directory || !dt_data_is_directory_f(directory)) return false;
    std::string name = names_load(path).file;
    int32_t count = dt_data_element_count_get_f(directory);
    for (int32_t i = 0; i < count; ++i) {
        auto other = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(directory, i));
        // The record's own place tells nothing new, and unusable elements are skipped.
        if (other == path || !usable(other)) continue;
        // Refreshes the other record, possibly rewriting it, so that its folder can serve as the
        // place to try.
        fp_file_path_update_e(other);
        int16_t volume = (*other)->volume_ref_num;
        int32_t folder_id = (*other)->directory_id;
        if (item_lookup(volume, folder_id, name).ok()) {
            fp_file_path_change_e(path, volume, folder_id);
            return true;
        }
    }
    return false;
}

// When the record's own update finds the file, the answer is true and `found` is not written; it
// is filled when one of the identifiers led to the file.
bool fp_file_path_file_find_f(fp_file_path_hndl path, const FM_FILE_IDENTIFIER_TYPE* identifiers, int32_t count,
                              FM_FILE_IDENTIFIER_TYPE* found)
{
    if (!usable(path)) return false;
    if (fp_file_path_update_e(path) == FP_FOUND) return true;
    std::string name = names_load(path).file;
    // The name of the folder that last held the file, empty when it lay at the root; used for the
    // second try below.
    char former[ST_STRING_SIZE];
    fp_file_path_parent_directory_name_get_f(path, former, sizeof former);
    FM_FILE_IDENTIFIER_TYPE application;
    fmi_file_identifier_null_set(&application);
    fmi_file_identifier_current_application_get(&application);
    for (int32_t i = 0; identifiers && i < count; ++i) {
        // Aliases are resolved in a copy, so the caller's list stays as it was.
        FM_FILE_IDENTIFIER_TYPE copy = identifiers[i];
        fm_alias_file_resolve_f(&copy);
        FM_FILE_IDENTIFIER_TYPE candidate = copy;
        // The application stands for the folder that holds it.
        if (dir_directory_file_identifier_f(&copy) && !fm_file_identifiers_equal(&copy, &application) &&
            copy.file_name[0]) {
            DIR_DIRECTORY_IDENTIFIER_TYPE folder;
            // A folder is searched inside, so its own directory id is needed rather than that of
            // the folder holding it. One that cannot be converted is passed over.
            if (!dir_file_to_directory_identifier_f(&copy, &folder)) continue;
            identifier_make(&candidate, name, folder.volume_ref_num, folder.directory_id);
        } else {
            // For a file, the place to look is the folder it lies in.
            identifier_make(&candidate, name, copy.volume_ref_num, copy.directory_id);
        }
        bool exists = fm_file_exists_f(&candidate);
        // The second try goes one level down, into a sub-folder named like the former parent. For
        // file "pic" that was in "Art", an identifier in folder P leads to P/pic and then
        // P/Art/pic.
        if (!exists && former[0]) {
            FM_FILE_IDENTIFIER_TYPE folder_item = candidate;
            identifier_make(&folder_item, former, candidate.volume_ref_num, candidate.directory_id);
            DIR_DIRECTORY_IDENTIFIER_TYPE folder;
            if (dir_directory_file_identifier_f(&folder_item) && dir_file_to_directory_identifier_f(&folder_item, &folder)) {
                identifier_make(&candidate, name, folder.volume_ref_num, folder.directory_id);
                exists = fm_file_exists_f(&candidate);
            }
        }
        if (!exists) continue;
        // The record is pointed at the first candidate that exists, so the order of the
        // identifiers decides between several.
        fp_file_path_set_e(path, &candidate);
        if (found) fmi_file_identifier_copy_e(&candidate, found);
        return true;
    }
    return false;
}

// With volume "HD" and folders ":A:B" the items added are the file, B, A and HD, each with its
// icon; the file alone is enabled.
void fp_file_path_menu_build(fp_file_path_hndl path, int16_t menu, int16_t items_to_keep)
{
    if (!usable(path)) return;
    path_names names = names_load(path);
    if (!fmh_hooks.menu_item_append) {
        em_log_printf("No menus are installed: the folder menu of \"%s\" is not built", names.file.c_str());
        return;
    }
    auto item_add = [&](const std::string& text, bool enabled, void* icon) {
        fmh_hooks.menu_item_append(menu, text.c_str());
        // The parameter doubles as the number of the last item: with 1 item kept, the file name
        // becomes item 2, and that number is used for its state and icon.
        ++items_to_keep;
        if (fmh_hooks.menu_item_enable_set) fmh_hooks.menu_item_enable_set(menu, items_to_keep, enabled ? 1 : 0);
        if (fmh_hooks.menu_item_icon_set) fmh_hooks.menu_item_icon_set(menu, items_to_keep, icon);
    };
    // Earlier path items are removed before the first is appended; otherwise the counted numbers
    // would not match the menu.
    if (fmh_hooks.menu_chop) fmh_hooks.menu_chop(menu, items_to_keep);
    if (fmh_hooks.menu_item_enable_set) fmh_hooks.menu_item_enable_set(menu, 0, 1);
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    // Needed for nothing but the file's format, which selects its icon.
    fp_file_identifier_set_e(path, &file);
    item_add(names.file, true, ffr_file_format_icon_small_get_f(ffr_file_format_get_f(&file)));
    // Paths with '\\' are split at that character and their items shown unchanged, since '/'
    // stands for ':' in ':' paths alone.
    char separator = fp_file_path_separator_get_f(path);
    std::vector<std::string> items = folder_items(names.folders, separator);
    for (auto item = items.rbegin(); item != items.rend(); ++item)
        item_add(separator == ':' ? name_of_item(*item) : *item, false,
                 ffr_file_format_icon_small_get_f(int32_t(kFolderFormat)));
    item_add(names.volume, false, ffr_file_format_icon_small_get_f(int32_t(kDiskFormat)));
}

// An unusable record gives an empty text, here and in the two getters that follow.
void fp_file_path_file_name_get(fp_file_path_hndl path, char* out, int16_t size)
{
    copy_out(usable(path) ? names_load(path).file : std::string(), out, size);
}

void fp_file_path_volume_name_get(fp_file_path_hndl path, char* out, int16_t size)
{
    copy_out(usable(path) ? names_load(path).volume : std::string(), out, size);
}

// Gives the text as stored, so in a ':' path a ':' within a folder name still shows as '/'.
void fp_file_path_directory_path_get(fp_file_path_hndl path, char* out, int16_t size)
{
    copy_out(usable(path) ? names_load(path).folders : std::string(), out, size);
}

// 1 when the path begins with a drive, judged by a ':' as second character: volume "C:" gives 1,
// "HD" and a single character give 0. Without a volume name the folder text is judged the same
// way, so "C:\\A" gives 1 and ":A" gives 0.
int16_t fp_file_path_os_get_f(fp_file_path_hndl path)
{
    if (!usable(path)) return 0;
    std::string volume = field_text((*path)->volume_name);
    if (volume.size() >= 2) return volume[1] == ':' ? 1 : 0;
    if (!volume.empty()) return 0;
    std::string folders = names_load(path).folders;
    return folders.size() >= 2 && folders[1] == ':' ? 1 : 0;
}

char fp_file_path_separator_get_f(fp_file_path_hndl path)
{
    return fp_file_path_os_get_f(path) == 1 ? '\\' : ':';
}

// ":A:B" with ':' gives "B"; a text without the separator is given whole, one that ends in it
// gives "", and so does null.
void fp_file_path_parent_directory_name_get_from_string_f(const char* text, char separator, char* out, int32_t size)
{
    const char* last = text ? std::strrchr(text, separator) : nullptr;
    copy_out(last ? last + 1 : (text ? text : ""), out, size);
}

// Unlike the string form above, this turns '/' in an item of a ':' path back into ':', giving the
// folder's real name. A file at the root gives "".
void fp_file_path_parent_directory_name_get_f(fp_file_path_hndl path, char* out, int32_t size)
{
    if (!usable(path)) {
        copy_out("", out, size);
        return;
    }
    char separator = fp_file_path_separator_get_f(path);
    std::vector<std::string> items = folder_items(names_load(path).folders, separator);
    std::string name = items.empty() ? std::string() : items.back();
    copy_out(separator == ':' ? name_of_item(name) : name, out, size);
}

// The new record is completed before the directory is touched, so a failure to fill it leaves the
// directory as it was.
void fpd_file_path_directory_file_id_set(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                         const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!directory || !dt_data_is_directory_f(directory)) return;
    fp_file_path_hndl made = fp_file_path_create_f();
    if (!made) return;
    // The id is what path_by_id searches for later, so it is set before the record goes in.
    dt_data_id_set(record_of(made), id);
    if (fp_file_path_set_e(made, identifier)) {
        dt_data_dispose(record_of(made));
        return;
    }
    DT_DATA_HEADER_TYPE_STRUCT** existing = path_by_id(directory, id);
    if (existing) {
        // The existing record takes the new contents and keeps its place in the directory; the new
        // one is then disposed of.
        dt_data_copy_e(record_of(made), existing);
        dt_data_dispose(record_of(made));
    } else if (dt_data_element_hndl_insert_e(directory, record_of(made), -1)) {
        dt_data_dispose(record_of(made));
    }
}

// True means that the directory has a record of this id, not that the file was found: the result
// of the update is not looked at, and the identifier is filled from whatever place the record then
// holds.
bool fpd_file_path_directory_file_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                           FM_FILE_IDENTIFIER_TYPE* identifier)
{
    auto path = reinterpret_cast<fp_file_path_hndl>(path_by_id(directory, id));
    if (!path) return false;
    fp_file_path_update_e(path);
    fp_file_identifier_set_e(path, identifier);
    return true;
}

// Records whose file cannot be found are skipped, so a match is a file that exists now. The
// updates may rewrite records on the way, and the handle returned is the directory's own record.
fp_file_path_hndl fpd_file_path_directory_file_identifier_find_f(DT_DATA_HEADER_TYPE_STRUCT** directory,
                                                                 const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    int32_t count = dt_data_element_count_get_f(directory);
    for (int32_t i = 0; i < count; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(directory, i));
        if (!usable(path) || fp_file_path_update_e(path) != FP_FOUND) continue;
        FM_FILE_IDENTIFIER_TYPE own;
        fmi_file_identifier_null_set(&own);
        fp_file_identifier_set_e(path, &own);
        if (fmi_file_identifiers_equal_f(&own, identifier)) return path;
    }
    return nullptr;
}

// `out` must have room for ST_STRING_SIZE bytes and is empty whenever the answer is false. The
// text comes from the stored names, without looking for the file.
bool fpd_file_path_directory_file_path_string_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory, int32_t id,
                                                    char* out)
{
    out[0] = 0;
    auto path = reinterpret_cast<fp_file_path_hndl>(path_by_id(directory, id));
    if (!path) return false;
    std::string text = fp_path_colon_text(path);
    // A cut text would name another item.
    if (text.empty() || text.size() >= size_t(ST_STRING_SIZE)) return false;
    copy_out(text, out, ST_STRING_SIZE);
    return true;
}

// The next use makes a stamp from the clock alone, with no regard to the former one.
void fp_file_path_test_reset()
{
    g_launch_stamp = 0;
}
