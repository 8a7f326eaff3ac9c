// The open and save dialogs over the platform's file-dialog presenter, and the
// kind-active menu map.
#include "fmd_file_dialogs.h"

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fmh_file_hooks.h"
#include "dch_document_hooks.h"
#include "pf_preferences.h"
#include "pl_files.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "st_strings.h"
#include "ut_utilities.h"

namespace {

// Remembered between open dialogs: the menu of the previous call and the entry
// chosen then, reset when the menu changes.
int16_t g_last_kind_active_menu_id = 0;
// Zero-based position in the dialog's filter list, so map entry 3 is held here as 2.
int32_t g_last_item_index = 0;
// The folder each dialog kind (menu id) was left in, as the platform would keep it.
std::map<int32_t, std::string> g_last_folders;
// The location the next dialog starts in; used once.
bool g_default_location_set = false;
// Holds a meaningful value only while g_default_location_set is true, so test the flag before
// reading it.
FM_FILE_IDENTIFIER_TYPE g_default_location;

// Key of the save dialogs in g_last_folders, where open dialogs use their menu id. Save dialogs
// therefore share one remembered folder, whatever format they save.
constexpr int32_t kSaveDialogKey = -1;

DT_DATA_HEADER_TYPE_STRUCT** map_record(void* map)
{
    return static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map);
}

// The menu id travels as the map's own data id, stored when the map is created. Changing that id
// would detach the map from its menu.
int16_t menu_of(void* map)
{
    return int16_t(dt_data_id_get_f(map_record(map)));
}

// A null map counts as having no entries, which lets the open dialog run without a map and offer
// no filters.
int32_t entry_count(void* map)
{
    return map ? dt_data_element_count_get_f(map_record(map)) : 0;
}

// The list of a 1-based entry, null beyond the count.
DT_DATA_HEADER_TYPE_STRUCT** entry_list(void* map, int32_t entry)
{
    if (!map || entry < 1 || entry > entry_count(map)) return nullptr;
    return dt_data_element_hndl_get_f(map_record(map), entry - 1);
}

// Found by the id that marks the list, not by position; null until an entry has been marked as the
// all-known one.
DT_DATA_HEADER_TYPE_STRUCT** all_known_list(void* map)
{
    if (!map) return nullptr;
    return dt_data_element_hndl_find_f(map_record(map), FMD_LIST_KIND, FMD_ALL_KNOWN_ID);
}

bool list_holds(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t format)
{
    int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        int32_t held = 0;
        if (dt_data_element_get_f(list, &held, i, sizeof held) && held == format) return true;
    }
    return false;
}

// Appends without looking for an equal format, so a format given twice is stored and counted
// twice.
void list_append(DT_DATA_HEADER_TYPE_STRUCT** list, int32_t format)
{
    dt_data_element_insert_e(list, reinterpret_cast<const char*>(&format), dt_data_element_count_get_f(list));
}

DT_DATA_HEADER_TYPE_STRUCT** list_add(void* map)
{
    return dt_data_element_add_without_template_f(map_record(map), -1, FMD_LIST_KIND, DT_DATA_SMALL_HEADER_SIZE,
                                                  sizeof(int32_t), DT_ELEMENT_KIND_GENERIC);
}

int16_t menu_item_count(int16_t menu)
{
    if (dch_hooks.menu_item_count_get) return dch_hooks.menu_item_count_get(menu);
    return pl::menu_item_count(menu);
}

int16_t menu_item_find(int16_t menu, const char* text)
{
    if (dch_hooks.menu_item_find) return dch_hooks.menu_item_find(menu, text);
    int16_t count = pl::menu_item_count(menu);
    // Menu items are numbered from 1, which leaves 0 free to mean that no item has this text.
    for (int16_t item = 1; item <= count; ++item)
        if (pl::menu_item_text(menu, item) == text) return item;
    return 0;
}

void menu_item_append(int16_t menu, const char* text)
{
    if (fmh_hooks.menu_item_append)
        fmh_hooks.menu_item_append(menu, text);
    else
        pl::menu_item_append(menu, text);
}

void menu_item_string_get(int16_t menu, int16_t item, char* out)
{
    // Emptied first, so the caller gets a valid string even if the hook writes nothing. The buffer
    // must hold 256 bytes.
    out[0] = 0;
    if (dch_hooks.menu_item_string_get)
        dch_hooks.menu_item_string_get(menu, item, out);
    else
        st_str_copy_f(out, pl::menu_item_text(menu, item).c_str(), 256);
}

// The extensions (without dots) of the formats an entry accepts; "*" for every file.
std::vector<std::string> entry_extensions(void* map, int32_t entry)
{
    std::vector<std::string> extensions;
    DT_DATA_HEADER_TYPE_STRUCT** list = entry_list(map, entry);
    if (!list) return extensions;
    int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        int32_t format = 0;
        if (!dt_data_element_get_f(list, &format, i, sizeof format)) continue;
        // One any-file format overrides the rest of the list: extensions gathered so far are
        // dropped and the wildcard is returned alone.
        if (format == FMD_ANY_FORMAT) return {"*"};
        int32_t known = ffr_file_format_extension_count_get_f(format);
        for (int32_t e = 0; e < known; ++e) {
            char extension[16];
            if (ffr_file_format_extension_get_f(format, e, extension) && extension[0]) {
                bool seen = false;
                // Formats may share extensions, and each is offered once: a format with jpg and
                // jpeg followed by one with jpg and png gives jpg, jpeg, png.
                for (const auto& have : extensions) seen = seen || have == extension;
                if (!seen) extensions.emplace_back(extension);
            }
        }
    }
    // Formats known only by their type, which files here do not carry in their
    // names: the entry lists every file rather than none.
    if (extensions.empty()) extensions.emplace_back("*");
    return extensions;
}

// The folder any file dialog was last left in.
std::string g_last_folder_used;

// A location that names a file starts the dialog in the file's folder.
std::string folder_of_location()
{
    // Reads the pending location but leaves the flag set; both dialogs clear it themselves after
    // calling this.
    if (!g_default_location_set) return {};
    char path[4096];
    std::string folder;
    if (fm_file_identifier_path_get_f(&g_default_location, path, sizeof path)) folder = path;
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing. Such a path counts
    // as not being a directory, so its last component is cut off like a file name.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash == 0 ? 1 : slash);
    }
    return folder;
}

// Chosen files and their folders go to the recent places (when there are preferences).
void remember_chosen(const FM_FILE_IDENTIFIER_TYPE* file)
{
    pf_preferences_recent_file_and_parent_add_f(file);
}

// Cuts at the last slash but keeps the root: "/home/a/b.png" gives "/home/a", and "/b.png" gives
// "/" instead of an empty string. A path without a slash gives an empty string.
std::string parent_path(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}   // namespace

// Builds one empty list for each item the menu already has, so that entry n of the map and item n
// of the menu belong together. The other functions rely on this pairing, so items must not be
// added to or removed from the menu behind the map's back. The caller disposes the map.
void* fmd_kind_active_menu_map_create_f(int16_t menu_id, int16_t)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = dt_data_directory_create_f(FMD_MAP_KIND);
    if (!map) return nullptr;
    dt_data_id_set(map, menu_id);
    int16_t items = menu_item_count(menu_id);
    for (int16_t i = 0; i < items; ++i) {
        // A map with fewer lists than menu items would break the pairing, so a partly built one is
        // disposed and null returned.
        if (!list_add(map)) {
            dt_data_dispose(map);
            return nullptr;
        }
    }
    return map;
}

int16_t fmd_kind_active_menu_map_item_add_f(void* map, const char* name)
{
    if (!map) return 0;
    int16_t menu = menu_of(map);
    int16_t found = menu_item_find(menu, name);
    // An item with the same text is reused, so formats added under one name collect in one entry.
    if (found > 0) return found;
    // The list comes before the menu item: if it cannot be made, the menu is still unchanged and
    // the two stay the same length.
    if (!list_add(map)) return 0;
    menu_item_append(menu, name);
    // The new item was appended last, so the item count is also its number.
    return menu_item_count(menu);
}

// Adds a format to an entry and mirrors it into the all-known list. Mark the all-known entry
// before filling the others, because formats added earlier are not copied into it afterwards.
void fmd_kind_active_menu_map_item_format_active_set(void* map, int16_t entry, int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = entry_list(map, entry);
    if (!list) return;
    list_append(list, format);
    if (format == FMD_ANY_FORMAT) return;
    DT_DATA_HEADER_TYPE_STRUCT** all = all_known_list(map);
    // When the entry is itself the all-known one, the format is already in it and a second append
    // would store it twice.
    if (all && all != list) list_append(all, format);
}

void fmd_kind_active_menu_map_item_kind_active_set(void* map, int16_t entry, int16_t file_kind)
{
    int32_t type = fm_file_type_get_f(file_kind);
    // Files here carry no type of their own, and a kind without a registered type
    // would offer nothing: the kind's format, which holds its extensions, stands in.
    if (type == 0) type = fm_file_kind_format_get_f(file_kind);
    // A kind with no format at all, or with the plain text type, leaves the entry as it was.
    if (type == 0 || type == int32_t(fourcc("TEXT"))) return;
    fmd_kind_active_menu_map_item_format_active_set(map, entry, type);
}

int32_t fmd_kind_active_menu_map_item_filters_add(void* map, int16_t entry, int32_t filter_kind)
{
    // The count hook guards the loop alone, so the hook that gives the formats has to be installed
    // along with it.
    int32_t count = dch_hooks.filter_count_get ? dch_hooks.filter_count_get(filter_kind) : 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t format = dch_hooks.filter_format_get_by_index(filter_kind, i);
        // A zero format ends the work with 0, but formats added before it stay in the entry.
        if (format == 0) return 0;
        fmd_kind_active_menu_map_item_format_active_set(map, entry, format);
    }
    return count;
}

// Uses the format's registered name as the item text, so a format without a name gets no entry and
// 0 is returned. Two formats of the same name share an entry, which then shows the icon of the one
// added last.
int16_t fmd_kind_active_menu_map_format_add_f(void* map, int32_t format)
{
    char name[256];
    if (!ffr_file_format_name_get_f(format, name, sizeof name) || !name[0]) return 0;
    int16_t entry = fmd_kind_active_menu_map_item_add_f(map, name);
    if (entry == 0) return 0;
    fmd_kind_active_menu_map_item_format_active_set(map, entry, format);
    if (fmh_hooks.menu_item_icon_set)
        fmh_hooks.menu_item_icon_set(menu_of(map), entry, ffr_file_format_icon_small_get_f(format));
    return entry;
}

void fmd_kind_active_menu_map_filters_add(void* map, int32_t filter_kind)
{
    int32_t count = dch_hooks.filter_count_get ? dch_hooks.filter_count_get(filter_kind) : 0;
    for (int32_t i = 0; i < count; ++i) {
        int32_t format = dch_hooks.filter_format_get_by_index(filter_kind, i);
        if (format == 0) return;
        // Stops at the first format that cannot be added; entries made before it remain in both
        // menu and map.
        if (fmd_kind_active_menu_map_format_add_f(map, format) == 0) return;
    }
}

void fmd_kind_active_menu_map_all_known_item_set_e(void* map, int16_t entry)
{
    // The mark is the list's data id, which all_known_list searches for. An entry outside the map
    // is ignored.
    if (DT_DATA_HEADER_TYPE_STRUCT** list = entry_list(map, entry)) dt_data_id_set(list, FMD_ALL_KNOWN_ID);
}

void fmd_kind_active_menu_map_item_name_get_f(void* map, int16_t entry, char* out)
{
    out[0] = 0;
    if (!entry_list(map, entry)) return;
    menu_item_string_get(menu_of(map), entry, out);
}

// An entry holding the any-file format accepts whatever format is asked about, including one it
// does not list.
uint8_t fmd_kind_active_menu_map_item_format_active_get_f(void* map, int16_t entry, int32_t format)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = entry_list(map, entry);
    if (!list) return 0;
    return list_holds(list, FMD_ANY_FORMAT) || list_holds(list, format);
}

uint8_t fmd_kind_active_menu_map_item_extension_active_get_f(void* map, int16_t entry, const char* extension)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = entry_list(map, entry);
    if (!list || !extension || !extension[0]) return 0;
    // An extension the registry has no format for is refused before the entry's list is looked at.
    if (ffr_file_extension_format_get_f(extension) == 0) return 0;
    int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        int32_t format = 0;
        if (dt_data_element_get_f(list, &format, i, sizeof format) &&
            ffr_file_extension_and_format_equal_f(extension, format))
            return 1;
    }
    return 0;
}

uint8_t fmd_kind_active_menu_map_item_file_active_get_f(void* map, int16_t entry, const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!entry_list(map, entry)) return 0;
    int32_t format = ffr_file_format_get_f(file);
    // A file whose format is unknown is refused here, even by an entry that accepts every format.
    if (format == 0) return 0;
    if (fmd_kind_active_menu_map_item_format_active_get_f(map, entry, format)) return 1;
    char extension[16];
    // Second chance by name: the registry gives the file one format, while the entry may list a
    // different format that uses the same extension.
    if (!fme_file_extension_get_f(file->file_name, extension)) return 0;
    return fmd_kind_active_menu_map_item_extension_active_get_f(map, entry, extension);
}

int32_t fmd_kind_active_menu_map_format_count_get_f(void* map)
{
    DT_DATA_HEADER_TYPE_STRUCT** all = all_known_list(map);
    return all ? dt_data_element_count_get_f(all) : 0;
}

// The index counts from 0, unlike entry numbers. 0 is returned when there is no all-known list or
// the index cannot be read.
int32_t fmd_kind_active_menu_map_format_get_by_index_f(void* map, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** all = all_known_list(map);
    int32_t format = 0;
    if (!all || !dt_data_element_get_f(all, &format, index, sizeof format)) return 0;
    return format;
}

// Turns each map entry into a dialog filter in the same order, so filter index i stands for entry
// i + 1. The output is written only when a chosen path could be turned into an identifier.
uint8_t fmd_open_file_name_get_f(FM_FILE_IDENTIFIER_TYPE* out, const char*, unsigned char*, int16_t menu_id,
                                 void* map)
{
    if (menu_id != g_last_kind_active_menu_id) g_last_item_index = 0;
    g_last_kind_active_menu_id = menu_id;

    pl::FileDialogRequest request;
    char name[256];
    ut_application_name_get(name);
    request.title = name;
    int32_t count = entry_count(map);
    for (int32_t entry = 1; entry <= count; ++entry) {
        pl::FileDialogRequest::TypeFilter filter;
        char label[256];
        fmd_kind_active_menu_map_item_name_get_f(map, int16_t(entry), label);
        filter.label = label;
        filter.extensions = entry_extensions(map, entry);
        request.filters.push_back(filter);
    }
    // The same menu may come back with a shorter map: a remembered index of 4 with 2 entries falls
    // back to 0, the first filter.
    request.selected_filter = (g_last_item_index >= 0 && g_last_item_index < count) ? g_last_item_index : 0;
    request.folder = folder_of_location();
    if (request.folder.empty()) {
        auto known = g_last_folders.find(menu_id);
        if (known != g_last_folders.end()) request.folder = known->second;
    }
    // Cleared before the dialog is shown, so a cancelled dialog uses the location up as well.
    g_default_location_set = false;

    std::vector<std::string> chosen;
    int32_t chosen_filter = request.selected_filter;
    bool confirmed = pl::present_open_files(request, &chosen, &chosen_filter);
    // Kept before the cancel check, so the filter the dialog reports is remembered even when no
    // file was chosen.
    g_last_item_index = chosen_filter;
    if (!confirmed) return 0;

    bool made = false;
    for (const std::string& path : chosen) {   // one is allowed; the last wins
        FM_FILE_IDENTIFIER_TYPE file;
        if (!fm_file_identifier_from_path_f(&file, path.c_str())) continue;
        *out = file;
        made = true;
        g_last_folders[menu_id] = parent_path(path);
        g_last_folder_used = parent_path(path);
        remember_chosen(&file);
    }
    // An error present at this point turns the answer into 0, although the output and the
    // remembered folders may already have been updated.
    return made && !em_error_occurred_f();
}

// The output is read as well as written: its file kind must be set by the caller beforehand, and
// it survives the call.
uint8_t fmd_save_file_name_get_f(FM_FILE_IDENTIFIER_TYPE* out, const char*, const char* default_name, int32_t format)
{
    pl::FileDialogRequest request;
    char name[256];
    ut_application_name_get(name);
    request.title = name;
    if (default_name && default_name[0]) {
        request.default_name = default_name;
    } else {
        // An empty name: just the extension, so the user types the name in front of it.
        char extension[16];
        // The registry's extension is accepted with or without its dot; "png" and ".png" both
        // become the default name ".png".
        if (ffr_file_format_extension_default_get_f(format, extension) && extension[0])
            request.default_name = extension[0] == '.' ? std::string(extension) : "." + std::string(extension);
    }
    // The caller's place (the document's own folder), else where the last save went,
    // else the last folder any dialog was left in, else the user's documents.
    request.folder = folder_of_location();
    if (request.folder.empty()) {
        auto known = g_last_folders.find(kSaveDialogKey);
        if (known != g_last_folders.end()) request.folder = known->second;
    }
    if (request.folder.empty()) request.folder = g_last_folder_used;
    if (request.folder.empty()) request.folder = pl::documents_dir();
    g_default_location_set = false;

    std::string chosen;
    if (!pl::present_save_file(request, &chosen)) return 0;
    FM_FILE_IDENTIFIER_TYPE file;
    // Leaves before anything is stored, so a path that cannot be named changes neither the output
    // nor the remembered folders.
    if (!fm_file_identifier_from_path_f(&file, chosen.c_str())) return 0;
    int16_t kind = out->file_kind;   // the caller decides the kind
    *out = file;
    out->file_kind = kind;
    g_last_folders[kSaveDialogKey] = parent_path(chosen);
    g_last_folder_used = parent_path(chosen);
    // Passes the output instead of the local identifier, so the recent files receive the caller's
    // kind.
    remember_chosen(out);
    return !em_error_occurred_f();
}

// Null withdraws a pending location. One whose path cannot be obtained leaves none pending, and
// the result is still 1.
uint8_t fmd_default_location_set_f(const FM_FILE_IDENTIFIER_TYPE* location)
{
    g_default_location_set = false;
    if (location) {
        g_default_location = *location;
        char path[4096];
        g_default_location_set = fm_file_identifier_path_get_f(location, path, sizeof path);
    }
    return 1;
}

void fmd_test_reset()
{
    g_last_kind_active_menu_id = 0;
    g_last_item_index = 0;
    g_last_folders.clear();
    g_last_folder_used.clear();
    // The stored location itself may stay, since it is not read while the flag is clear.
    g_default_location_set = false;
}

// Shows the open dialog with a single entry for every file. The fixed menu id also keys the
// remembered folder, so this chooser returns to where it was last left. If the any-file format has
// no registered name, no entry is made and 0 is returned without a dialog.
uint8_t fmd_any_file_choose_f(FM_FILE_IDENTIFIER_TYPE* chosen)
{
    // A menu of its own for the dialog's one entry, gone with the dialog.
    constexpr int16_t kAnyFileMenu = 32100;
    pl::menu_set(kAnyFileMenu, " ");
    void* map = fmd_kind_active_menu_map_create_f(kAnyFileMenu, 0);
    uint8_t done = 0;
    if (map && fmd_kind_active_menu_map_format_add_f(map, FMD_ANY_FORMAT) > 0)
        done = fmd_open_file_name_get_f(chosen, "", nullptr, kAnyFileMenu, map);
    // Map and menu are released on every path, including a cancel or a failed entry, so the next
    // call can set up the same menu id again.
    if (map) dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    pl::menu_delete(kAnyFileMenu);
    return done;
}
