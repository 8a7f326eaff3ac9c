/*
 * Shows the contents of one container at a time in a file list, with a path pop-up, a volume
 * pop-up and place buttons for moving elsewhere. A container is the desktop, a folder, the program
 * itself (standing for its open files) or a document that lists files. Navigation goes through
 * open_f, which finds out what it was given, brings the list and pop-ups into step and feeds the
 * history. The children's messages arrive in childs_message_f and are routed from there. A search
 * saves its matches as a palette menu document and shows it through open_f too. The panel owns the
 * kind map from initialization until dispose.
 */
#include "fbp_file_browser_panel.h"

#include <cstdio>
#include <cstring>

#include "btn_button.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dcb_directory_combo_box_class.h"
#include "em_error_mgr.h"
#include "fbn_file_button.h"
#include "fbs_file_search.h"
#include "flv_file_list_view.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "pdc_preferences_dialog.h"
#include "pf_preferences.h"
#include "mn_menus.h"
#include "pm_palette_menu_document.h"
#include "pmc_popup_menu.h"
#include "rsc_resource_ids.h"
#include "smc_small_controls.h"
#include "st_strings.h"
#include "stw_status_window.h"
#include "tev_text_edit_view.h"

namespace {

constexpr int16_t kKindsMenu = 33;   // the general Open dialog's choice of files
constexpr int16_t kDocumentKindPaletteMenu = 2;
constexpr int16_t kDocumentKindResume = 3;
constexpr int16_t kFilterKindAnimationImport = 4;
constexpr int16_t kDefaultFilesDancesMenu = 5;   // entry of list 1510
constexpr int16_t kPlaceCount = FBP_ITEM_PLACE_LAST - FBP_ITEM_PLACE_FIRST + 1;
// Choices of the general Open dialog's files that search by the program's own types; any
// other choice (movies, images, the formats of filters) searches by the formats it lists,
// whose place in the menu depends on the media layer and the filters present.
constexpr int16_t kKindProgram = 1, kKindDances = 2, kKindPalettes = 3, kKindPaletteMenus = 4;

// Shared by every panel. While it is not empty, search_f walks this folder instead of the volume
// of the shown container, and a search may then also start from the desktop or the open files.
std::string g_search_root;

// An empty string stands for a file without a path; search_f tests for that instead of looking at
// the error state.
std::string path_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096] = "";
    em_error_count_guard keep;
    if (!fm_file_identifier_path_get_f(file, path, sizeof path)) return {};
    return path;
}

// The program's own identifier is what the panel uses as the container of the open files, so
// open_f and search_f have to recognize it. With an empty program name nothing matches.
bool program_file_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    return program.file_name[0] && fmi_file_identifiers_equal_f(file, &program);
}

bool standard_folder_file_get(dir_directory_index_type index, FM_FILE_IDENTIFIER_TYPE* file)
{
    em_error_count_guard keep;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    // Cleared before the lookup, so that a failure leaves a null identifier and not the previous
    // place when the caller reuses its variable, as volume_list_build_f does.
    fmi_file_identifier_null_set(file);
    return dir_directory_find_by_index_f(&folder, index) && dir_directory_to_file_identifier_f(&folder, file);
}

// The formats of every document of the program: the file kinds' formats but the
// program's own.
std::vector<int32_t> program_formats()
{
    std::vector<int32_t> formats;
    // Counting starts at 1 to leave out kind 0, and a kind without an entry in the extension
    // directory contributes no format.
    for (int16_t kind = 1; kind < FM_FILE_KIND_COUNT; ++kind)
        if (fm_file_extention_directory[kind]) formats.push_back(fm_file_kind_format_get_f(kind));
    return formats;
}

// A divider row: a text row in the box's own rows too, so that row numbers and the rows'
// files stay in step.
void separator_add(dcb_directory_combo_box_class* box)
{
    if (!box->rows().row_append_string_f("-")) return;
    // The count is read after the append, so it is the number of the new last row: with four rows
    // before, the divider becomes menu item 5.
    mn_item_string_set(box->menu_id_get_f(), box->row_count_get_f(), "-");
    box->menu_change_handle();
}

}  // namespace

// ---------------------------------------------------------------------------------
// Creation

fbp_file_browser_panel_class* fbp_file_browser_panel_class::file_browser_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right, void* kind_map,
    int16_t current_kind_item)
{
    auto* panel = new fbp_file_browser_panel_class;
    // A panel that fails part way is disposed here, and dispose also frees the kind map. The
    // caller therefore gives the map away by calling this method and must not free it after a null
    // result.
    if (!panel->init_file_browser_panel_e(parent, id, top, left, bottom, right, kind_map, current_kind_item) ||
        em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool fbp_file_browser_panel_class::init_file_browser_panel_e(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             void* kind_map, int16_t current_kind_item)
{
    // Stored before the first step that can fail, so that dispose finds the map even in a
    // half-built panel.
    kind_map_ = kind_map;
    current_kind_item_ = current_kind_item;
    if (!pf_preferences_recent_places_directory_hndl_get_or_create_f()) {
        // The panel's title is reported as the error text only where the preferences gave no
        // reason of their own.
        if (!em_error_occurred_f()) em_error_report_with_string_resource(RSC_TEXT_FILE_BROWSER_TITLE);
        return false;
    }
    // Lost places go before the volume pop-up is filled further down, so that the first list is
    // built from places that can still be found.
    recent_places_clean();
    back_list_.clear();
    back_position_ = 0;
    recording_ = true;
    init_panel_e(parent, id, FBP_PANEL_KIND, top, left, bottom, right, "");
    if (em_error_occurred_f()) return false;
    // Comes after init_panel_e because it fills a child control; without the volume pop-up it
    // returns false and adds nothing.
    volume_list_build_f();
    items_enable_handle();
    return !em_error_occurred_f();
}

// Makes the child controls. As with other methods ending in _e, true means failure, the reverse of
// the _f methods. The first child that cannot be made ends the work, which leaves the later ones
// unmade; the other methods test the child pointers before using them.
bool fbp_file_browser_panel_class::create_e()
{
    list_ = flv_file_list_view_class::file_list_view_create_f(this, FBP_ITEM_LIST, 95, 6, -56, -2);
    if (!list_) return true;
    if (kind_map_) {
        list_->kind_active_menu_map_set(kind_map_);
        list_->current_map_item_set(current_kind_item_);
    }
    char title[256] = "";
    st_string_get_f(title, FBP_TEXT_SORT_NAME);
    sort_name_ = btn_button_class::button_create_f(this, FBP_ITEM_SORT_NAME, 81, 6, 96, 196, title, 0, 1);
    if (!sort_name_) return true;
    st_string_get_f(title, FBP_TEXT_SORT_DATE);
    sort_date_ = btn_button_class::button_create_f(this, FBP_ITEM_SORT_DATE, 81, 195, 96, -2, title, 0, 1);
    if (!sort_date_) return true;
    path_popup_ = dcb_directory_combo_box_class::directory_combo_box_create_f(this, FBP_ITEM_PATH, 53, 6, 76, 170);
    if (!path_popup_) return true;
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    if (program.file_name[0]) path_popup_->file_add_f(&program);
    volume_popup_ = dcb_directory_combo_box_class::directory_combo_box_create_f(this, FBP_ITEM_VOLUMES, 26, 6, 49,
                                                                                170);
    if (!volume_popup_) return true;
    // The pop-up of file kinds exists only together with a kind map. Without one,
    // kinds_value_get_f takes its value from the list.
    if (kind_map_) {
        kinds_popup_ = pmc_popup_menu_control::popup_menu_control_create_f(this, FBP_ITEM_KINDS, -53, 6, -30, 135,
                                                                           nullptr, kKindsMenu, current_kind_item_, 0);
        if (!kinds_popup_) return true;
        kinds_popup_->value_set(current_kind_item_);
    }
    cm_command_name_get_f(PDC_COMMAND_PREFERENCES, title);
    import_preferences_ =
        btn_button_class::button_create_f(this, FBP_ITEM_IMPORT_PREFERENCES, -51, 139, -35, 209, title, 0, 1);
    if (!import_preferences_) return true;
    search_button_ = icb_icon_button_class::icon_button_create_f(this, FBP_ITEM_SEARCH, -29, 6, -6, 29,
                                                                 FBP_ICON_SEARCH, 1, 0, "", 0, 0);
    if (!search_button_) return true;
    search_text_ = tev_text_edit_view::text_edit_view_create_f(this, FBP_ITEM_SEARCH_TEXT, -25, 35, -10, 135, "", 1);
    if (!search_text_) return true;
    searches_ = cmb_combo_box_class::combo_box_create_f(this, FBP_ITEM_SEARCHES, -25, 141, -8, 161, 0, 0, 0);
    if (!searches_) return true;
    back_ = icb_icon_button_class::icon_button_create_f(this, FBP_ITEM_BACK, 53, 180, 73, 200, FBP_ICON_BACK, 1, 0,
                                                        "", 0, 0);
    if (!back_) return true;
    forward_ = icb_icon_button_class::icon_button_create_f(this, FBP_ITEM_FORWARD, 53, 200, 73, 220,
                                                           FBP_ICON_FORWARD, 1, 0, "", 0, 0);
    if (!forward_) return true;
    // The history is still empty. back_list_container_add enables Back once there are two entries,
    // and back_forward_do_f enables Forward after a step back.
    back_->enable_change(0);
    forward_->enable_change(0);

    // The place buttons: the standard places, then empty ones the user fills.
    for (int16_t k = 0; k < kPlaceCount; ++k) {
        FM_FILE_IDENTIFIER_TYPE file;
        bool has = false;
        // The cases are item numbers, not positions in places_, so they have to move along if
        // FBP_ITEM_PLACE_FIRST changes. An item without a case, or whose place is not found,
        // becomes an empty button.
        switch (FBP_ITEM_PLACE_FIRST + k) {
        case 13: has = standard_folder_file_get(DIR_INDEX_DESKTOP, &file); break;
        case 14: has = standard_folder_file_get(DIR_INDEX_COMPUTER_VIRTUAL, &file); break;
        case 15: has = standard_folder_file_get(DIR_INDEX_RECENT, &file); break;
        case 16: has = standard_folder_file_get(DIR_INDEX_USER, &file); break;
        case 17: has = standard_folder_file_get(DIR_INDEX_DOCUMENTS, &file); break;
        case 18:
            fmi_file_identifier_current_application_get(&file);
            has = file.file_name[0] != 0;
            break;
        case 19: has = standard_folder_file_get(DIR_INDEX_APPLICATION_FOLDER, &file); break;
        case 20: {
            DIR_DIRECTORY_IDENTIFIER_TYPE folder;
            char name[256] = "";
            st_indexed_str_get_f(RSC_LIST_DEFAULT_FILES, kDefaultFilesDancesMenu, name);
            em_error_count_guard keep;
            // An identifier can be formed for a name that is not on disk, hence the separate test
            // for existence. Each step uses the result of the one before, so their order matters.
            has = name[0] && dir_directory_find_by_index_f(&folder, DIR_INDEX_APPLICATION_FOLDER) &&
                  dir_directory_child_file_identifier_get_f(&folder, name, &file) && dir_file_exists_f(&file);
            break;
        }
        default: break;
        }
        // The buttons are 16 units wide and start 21 apart: the first runs from 6 to 22, the
        // second from 27 to 43. A null file makes an empty button, which takes the selected file
        // when it is clicked (see childs_message_f).
        places_[k] = fbn_file_button_class::file_button_create_f(this, int16_t(FBP_ITEM_PLACE_FIRST + k), 5,
                                                                 int16_t(6 + 21 * k), 21, int16_t(22 + 21 * k),
                                                                 has ? &file : nullptr, 1, 0, 0);
        if (!places_[k]) return true;
    }
    return em_error_occurred_f();
}

void fbp_file_browser_panel_class::dispose()
{
    if (kind_map_) {
        // The list was given the same map pointer in create_e, so it has to let go before the map
        // is freed.
        if (list_) list_->kind_active_menu_map_set(nullptr);
        dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(kind_map_));
        kind_map_ = nullptr;
    }
    back_list_.clear();
    // The base class's dispose comes last; no member is touched after it.
    pnl_panel_class::dispose();
}

void fbp_file_browser_panel_class::show()
{
    pnl_panel_class::show();
    if (list_) list_->show();
}

// Gives the file that childs_message_f stored just before sending FBP_MESSAGE_OPEN. Reading does
// not clear it: the file stays available until the next request replaces it.
bool fbp_file_browser_panel_class::open_request_get_f(FM_FILE_IDENTIFIER_TYPE* file) const
{
    if (!has_open_request_ || !file) return false;
    *file = open_request_;
    return true;
}

// Despite its name, the argument is the item number and not a position: FBP_ITEM_PLACE_FIRST gives
// places_[0]. Numbers outside the place items give null.
fbn_file_button_class* fbp_file_browser_panel_class::place_button_get_f(int16_t relative) const
{
    if (relative < FBP_ITEM_PLACE_FIRST || relative > FBP_ITEM_PLACE_LAST) return nullptr;
    return places_[relative - FBP_ITEM_PLACE_FIRST];
}

int16_t fbp_file_browser_panel_class::kinds_value_get_f() const
{
    if (kinds_popup_) return int16_t(kinds_popup_->value_get_f());
    return list_ ? list_->current_map_item_get_f() : current_kind_item_;
}

// ---------------------------------------------------------------------------------
// Recent places

void fbp_file_browser_panel_class::recent_places_clean()
{
    DT_DATA_HEADER_TYPE_STRUCT** recent = pf_preferences_recent_places_directory_hndl_get_or_create_f();
    if (!recent) return;
    em_error_count_guard keep;
    // Runs from the end, because removing entry i shifts only the later entries, which have been
    // checked already. Counting upwards would skip the entry after each removal.
    for (int32_t i = dt_data_element_count_get_f(recent) - 1; i >= 0; --i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(recent, i));
        // Removes the entry from the stored preferences, not just from view. volume_list_build_f
        // merely passes over a place it cannot find.
        if (!path || fp_file_path_update_e(path) != FP_FOUND)
            dt_data_element_deallocate_e(recent, i, 1);
    }
}

// Returns true only when the place was newly added. A file that is anywhere in the volume pop-up,
// be it a volume, a standard folder or an earlier recent place, counts as present and is refused.
bool fbp_file_browser_panel_class::add_to_recent_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file || !volume_popup_) return false;
    if (volume_popup_->file_find_f(file) >= 0) return false;
    if (!pf_preferences_recent_place_add_f(file)) return false;
    FM_FILE_IDENTIFIER_TYPE selected;
    // The selection is read before the rebuild, which empties the pop-up, and is set again
    // afterwards.
    const bool had = volume_popup_->file_selected_get_f(&selected) != 0;
    volume_list_build_f();
    if (had) volume_popup_->file_select_f(&selected);
    return true;
}

bool fbp_file_browser_panel_class::current_container_add_to_recent_f()
{
    FM_FILE_IDENTIFIER_TYPE shown;
    if (!current_container_get_f(&shown)) return false;
    return add_to_recent_f(&shown);
}

// Fills the volume pop-up anew: desktop and volumes, a divider, the program and its standard
// folders, the open palette menus, the search results, a divider and the recent places. A row that
// cannot be added ends the work with false and leaves the rows so far in place.
bool fbp_file_browser_panel_class::volume_list_build_f()
{
    if (!volume_popup_) return false;
    dcb_directory_combo_box_class* box = volume_popup_;
    // The selected row goes with the list. Callers that want to keep it, such as add_to_recent_f
    // and volume_popup_message, read it first and select it again.
    box->empty_list();
    FM_FILE_IDENTIFIER_TYPE file;
    vol_desktop_indentifier_get_f(&file);
    if (!box->file_add_f(&file)) return false;
    box->volumes_add_f();
    separator_add(box);
    fmi_file_identifier_current_application_get(&file);
    if (file.file_name[0] && !box->file_add_f(&file)) return false;
    if (standard_folder_file_get(DIR_INDEX_APPLICATION_FOLDER, &file) && !box->file_add_f(&file)) return false;
    if (standard_folder_file_get(DIR_INDEX_DOCUMENTS, &file) && !box->file_add_f(&file)) return false;
    // The open palette menus with a file.
    bool separated = false;
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) {
        if (dc_document_kind_get_f(id) != kDocumentKindPaletteMenu) continue;
        FM_FILE_IDENTIFIER_TYPE menu;
        if (!dc_document_file_identifier_get_f(id, &menu)) continue;
        // The divider is added ahead of the first palette menu that has a file, so there is none
        // when no such menu is open.
        if (!separated) separator_add(box);
        separated = true;
        if (!box->file_add_f(&menu)) return false;
    }
    // The results file is itself a palette menu, so it may already have been listed by the loop
    // above; the find keeps it from appearing twice. It is also left out until a search has put it
    // on disk.
    if (search_results_file_id_get_f(&file) && dir_file_exists_f(&file) && box->file_find_f(&file) < 0 &&
        !box->file_add_f(&file))
        return false;
    separator_add(box);
    if (standard_folder_file_get(DIR_INDEX_RECENT, &file) && !box->file_add_f(&file)) return false;
    DT_DATA_HEADER_TYPE_STRUCT** recent = pf_preferences_recent_places_directory_hndl_get_or_create_f();
    const int32_t n = recent ? dt_data_element_count_get_f(recent) : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(recent, i));
        em_error_count_guard keep;
        // The path is brought up to date before its identifier is read, since the stored folder id
        // and volume reference belong to the run that last found the place.
        if (!path || fp_file_path_update_e(path) != FP_FOUND) continue;
        FM_FILE_IDENTIFIER_TYPE place;
        if (fp_file_path_indentifier_get_f(path, &place) != FP_FOUND) continue;
        // Recent places are limited to folders here, and one that is already listed, say as a
        // volume or the documents folder, gets no second row.
        if (!dir_directory_file_identifier_f(&place) || box->file_find_f(&place) >= 0) continue;
        if (!box->file_add_f(&place)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------
// Showing things

void fbp_file_browser_panel_class::selection_changed_send()
{
    selection_changed(this, 0);
}

bool fbp_file_browser_panel_class::directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    if (!folder || !path_popup_ || !list_) return false;
    // The path pop-up goes first: if it refuses the folder, the list stays where it was and the
    // two still agree. The volume pop-up follows by selecting the volume that holds the folder,
    // and a failure there does not stop the change.
    if (!path_popup_->directory_change_f(folder)) return false;
    FM_FILE_IDENTIFIER_TYPE file;
    if (volume_popup_ && dir_directory_to_file_identifier_f(folder, &file)) volume_popup_->file_volume_select_f(&file);
    return list_->directory_change_f(folder);
}

// Like the other display methods, this one only brings the list and pop-ups into step. Recording
// history and telling the parent are left to open_f or whoever else calls it.
bool fbp_file_browser_panel_class::desktop_display_f()
{
    if (!path_popup_ || !list_) return false;
    FM_FILE_IDENTIFIER_TYPE desktop;
    vol_desktop_indentifier_get_f(&desktop);
    path_popup_->current_file_change_f(&desktop);
    const bool shown = list_->desktop_display_f();
    if (volume_popup_) volume_popup_->file_select_f(&desktop);
    return shown;
}

bool fbp_file_browser_panel_class::open_files_display_f()
{
    if (!path_popup_ || !list_) return false;
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    // The program's identifier becomes the current container, which is how current_container_get_f
    // and search_f can later tell that the open files are showing.
    path_popup_->current_file_change_f(&program);
    const bool shown = list_->open_files_display_f();
    if (volume_popup_) volume_popup_->file_select_f(&program);
    return shown;
}

bool fbp_file_browser_panel_class::sub_directory_display_f()
{
    // Here the list moves first, the reverse of directory_change_f, because the folder to enter
    // comes from the list. The pop-ups then follow the container it reports.
    if (!list_ || !list_->sub_directory_display_f()) return false;
    FM_FILE_IDENTIFIER_TYPE shown;
    if (list_->current_container_file_get_f(&shown)) {
        if (path_popup_) path_popup_->current_file_change_f(&shown);
        if (volume_popup_) volume_popup_->file_volume_select_f(&shown);
    }
    return true;
}

// Shows the files named by an array of stored paths. The file argument is the document they came
// from and becomes the container named by the path pop-up.
bool fbp_file_browser_panel_class::file_path_array_display_f(DT_DATA_HEADER_TYPE_STRUCT** array,
                                                             const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!path_popup_ || !list_) return false;
    path_popup_->current_file_change_f(file);
    return list_->file_path_array_display_f(array);
}

bool fbp_file_browser_panel_class::default_directory_display_f()
{
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    // A program run from its build folder shows the computer rather than the build.
    if (!program.file_name[0] || std::strcmp(program.file_name, "Release") == 0 ||
        std::strcmp(program.file_name, "Debug") == 0)
        return desktop_display_f();
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    {
        em_error_count_guard keep;
        if (!dir_directory_find_by_index_f(&folder, DIR_INDEX_APPLICATION_FOLDER)) return desktop_display_f();
    }
    FM_FILE_IDENTIFIER_TYPE file;
    if (!dir_directory_to_file_identifier_f(&folder, &file)) return desktop_display_f();
    // Opening the folder through open_f makes it the first entry of the history. The desktop
    // fallbacks above bypass open_f and record nothing.
    return open_f(&file);
}

bool fbp_file_browser_panel_class::file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    return list_ && list_->file_selected_get_f(file);
}

bool fbp_file_browser_panel_class::current_container_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    // The path pop-up, not the list, decides what counts as the current container. An empty name
    // means there is none, so the search and the recent places do nothing then.
    return path_popup_ && path_popup_->current_file_get_f(file) && file->file_name[0];
}

bool fbp_file_browser_panel_class::file_list_rebuild_f()
{
    return list_ && list_->file_list_rebuild_f();
}

bool fbp_file_browser_panel_class::file_select_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    return list_ && list_->file_select_f(file);
}

// Shows the given item as the new container. True means the panel has dealt with it, even if the
// display itself failed; false means the item is not something the panel can show, and
// childs_message_f then asks the parent to open it. The parent is told of a changed selection in
// both cases.
bool fbp_file_browser_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* given)
{
    if (!given || !list_) return false;
    // Working on a copy lets an alias be resolved without changing the caller's identifier.
    // Recording follows the resolving, so that the history gets the alias's target.
    FM_FILE_IDENTIFIER_TYPE file = *given;
    if (fm_file_is_alias_get_f(&file)) {
        em_error_count_guard keep;
        fm_alias_file_resolve_f(&file);
    }
    back_list_container_add(&file);
    bool result = false;
    FM_FILE_IDENTIFIER_TYPE desktop;
    vol_desktop_indentifier_get_f(&desktop);
    // The program and the desktop are tested ahead of folders and documents because they stand for
    // special displays: the open files and the volumes.
    if (program_file_f(&file)) {
        open_files_display_f();
        result = true;
    } else if (fmi_file_identifiers_equal_f(&file, &desktop) || vol_desktop_indentifier_check_f(&file)) {
        desktop_display_f();
        result = true;
    } else if (dir_directory_file_identifier_f(&file)) {
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        if (dir_file_to_directory_identifier_f(&file, &folder)) {
            FM_FILE_IDENTIFIER_TYPE volume;
            vol_file_volume_indentifier_get_f(&file, &volume);
            // A volume that is not yet in the pop-up, for example one mounted since the last
            // build, needs its row before directory_change_f can select it.
            if (volume_popup_ && volume.file_name[0] && volume_popup_->file_find_f(&volume) < 0) volume_list_build_f();
            directory_change_f(&folder);
        }
        // True even for a folder that could not be entered, so that it is not passed on to the
        // parent as a file to open.
        result = true;
    } else {
        const int32_t open = dc_document_find_by_file_idenitier_f(&file);
        // An open document's kind comes from the document itself; otherwise the kind is worked out
        // from the file. Errors from this probing are dropped, since being no document of the
        // program is a normal answer here.
        const int16_t kind = open >= 0 ? dc_document_kind_get_f(open) : dc_file_document_kind_get_f(&file);
        em_error_reset();
        if (kind == kDocumentKindPaletteMenu || kind == kDocumentKindResume) {
            const int32_t document = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
            if (document >= 0) {
                char** data = dc_document_data_hndl_get_f(document);
                // The path array belongs to the document, so the list has to be filled before the
                // document is disposed below.
                file_path_array_display_f(data ? dt_data_hndl(data) : nullptr, &file);
                if (volume_popup_ && volume_popup_->file_find_f(&file) < 0) add_to_recent_f(&file);
                if (volume_popup_) volume_popup_->file_select_f(&file);
                dc_document_dispose_f(document, 0);
            }
            // A document that cannot be read shows nothing; its error stays for the caller.
            result = true;
        } else if (kind == DC_DOCUMENT_KIND_DANCE && open >= 0) {
            em_error_reset();
            if (list_->document_file_paths_display_f(open)) {
                if (path_popup_) path_popup_->current_file_change_f(&file);
                if (volume_popup_) {
                    if (volume_popup_->file_find_f(&file) < 0) volume_popup_->file_add_f(&file);
                    volume_popup_->file_select_f(&file);
                }
                result = true;
            }
        }
    }
    items_enable_handle();
    selection_changed_send();
    return result;
}

// ---------------------------------------------------------------------------------
// The history

void fbp_file_browser_panel_class::back_list_container_add(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!recording_ || !file) return;
    if (back_position_ > 0) {
        back_list_.erase(back_list_.begin(), back_list_.begin() + std::min<size_t>(back_position_, back_list_.size()));
        back_position_ = 0;
    }
    // Opening the container that is already at the front, for instance to refresh it, does not add
    // a second entry that Back would seem to ignore.
    if (back_list_.empty() || !fmi_file_identifiers_equal_f(&back_list_.front(), file)) {
        back_list_.insert(back_list_.begin(), *file);
        // The oldest entries go once the history is full.
        if (int32_t(back_list_.size()) > FBP_BACK_LIST_MAX) back_list_.resize(FBP_BACK_LIST_MAX);
    }
    // The new entry is at position 0, so Back needs at least one older entry and there is nothing
    // to go forward to.
    if (back_) back_->enable_change(back_list_.size() >= 2 ? 1 : 0);
    if (forward_) forward_->enable_change(0);
}

bool fbp_file_browser_panel_class::back_list_file_get_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t index) const
{
    if (!file || index < 0 || index >= int32_t(back_list_.size())) return false;
    *file = back_list_[size_t(index)];
    return true;
}

// Step 1 goes to the next older entry and -1 to the next newer one. The result says only whether
// such an entry exists: one whose file has disappeared is not opened and leaves the position
// unchanged, but still gives true.
bool fbp_file_browser_panel_class::back_forward_do_f(int32_t step)
{
    const int32_t position = back_position_ + step;
    if (position < 0 || position >= int32_t(back_list_.size())) return false;
    const FM_FILE_IDENTIFIER_TYPE entry = back_list_[size_t(position)];
    // The program, the desktop and virtual folders are accepted without being found on disk,
    // because they need not exist there as files.
    if (dir_file_exists_f(&entry) || program_file_f(&entry) || vol_desktop_indentifier_check_f(&entry) ||
        dir_directory_virtual_file_id_f(&entry)) {
        // With recording on, open_f would cut off the newer entries and put this one at the front,
        // leaving nothing for Forward. The position is set afterwards and the buttons are worked
        // out from it, replacing whatever state they had.
        recording_ = false;
        open_f(&entry);
        recording_ = true;
        back_position_ = position;
    }
    em_error_reset();
    if (forward_) forward_->enable_change(back_position_ > 0 ? 1 : 0);
    if (back_) back_->enable_change(back_position_ < int32_t(back_list_.size()) - 1 ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------------------------
// Search

void fbp_file_browser_panel_class::search_root_set(const std::string& root)
{
    g_search_root = root;
}

// Tells where the results file belongs, in the preferences folder under a name from the string
// resources, not whether it exists; volume_list_build_f tests that for itself. The name is fixed,
// so each search saves to the same place.
bool fbp_file_browser_panel_class::search_results_file_id_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    em_error_count_guard keep;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    if (!dir_directory_find_by_index_f(&folder, DIR_INDEX_PREFERENCES)) return false;
    char name[256] = "";
    st_string_get_f(name, FBP_TEXT_SEARCH_RESULTS);
    if (!name[0]) return false;
    return dir_directory_child_file_identifier_get_f(&folder, name, file);
}

// Searches by name when there is text, otherwise by the chosen kind of file, and shows the matches
// as a new container. Every path returns true, so the result does not tell whether anything was
// found; when nothing is found the panel keeps showing what it did before.
bool fbp_file_browser_panel_class::search_f(char* text)
{
    FM_FILE_IDENTIFIER_TYPE shown;
    if (!current_container_get_f(&shown)) return true;
    // Where the shown item is a list rather than a folder, its own folder's file system.
    std::string start = path_of(&shown);
    // For example /a/b/list becomes /a/b. An item directly under the root leaves an empty string,
    // which the next test treats like the desktop.
    if (!dir_directory_file_identifier_f(&shown)) start = start.substr(0, start.find_last_of('/'));
    // The open files and the desktop belong to no single volume, so there is nowhere to start
    // unless a search root has been set.
    if (start.empty() || program_file_f(&shown) || vol_desktop_indentifier_check_f(&shown)) {
        if (g_search_root.empty()) return true;
    }
    // The walk covers the whole volume that holds the shown container, not just the folder on
    // show.
    const std::string root = g_search_root.empty() ? fbs_mount_root_get_f(start) : g_search_root;

    fbs_search_request request;
    // The two ways of searching exclude each other: a typed text ignores the chosen kind, and
    // formats are collected only for an empty text.
    if (text[0] == 0) {
        switch (kinds_value_get_f()) {
        case kKindProgram: request.formats = program_formats(); break;
        case kKindDances: request.formats = {int32_t(fourcc("DAN2"))}; break;
        case kKindPalettes: request.formats = {int32_t(fourcc("STN2"))}; break;
        case kKindPaletteMenus: request.formats = {int32_t(fourcc("STMN"))}; break;
        default: {
            // Any other choice of files searches by the formats that choice lists.
            const int16_t item = kinds_value_get_f();
            // Without a kind map no format is collected, and the test for an empty request below
            // ends the search.
            for (int32_t i = 0, n = ffr_file_format_count_get_f(); kind_map_ && i < n; ++i) {
                const int32_t format = ffr_file_format_get_by_index_f(0, i);
                if (fmd_kind_active_menu_map_item_format_active_get_f(kind_map_, item, format))
                    request.formats.push_back(format);
            }
            break;
        }
        }
    } else {
        request.name_part = text;
    }
    if (request.name_part.empty() && request.formats.empty()) return true;

    char title[256] = "";
    st_string_get_f(title, FBP_TEXT_SEARCH_TITLE);
    const uint8_t no_window = stw_status_initialize_e(title, 1);
    stw_status_action_object_name_set_e(root.c_str());
    stw_status_range_change_e(0, FBS_SEARCH_MATCHES_MAX);
    // The status window handles the user's events; a cancel comes back as an error, which
    // ends the walk and keeps what was found so far.
    const int16_t errors_before = em_error_count_get_f();
    std::vector<std::string> found = fbs_file_search_f(root, request, [&](int64_t) {
        stw_status_progress_update_e(0);
        // Compared with the count from before the walk, so that an error already pending does not
        // stop the search at its first step.
        return em_error_count_get_f() <= errors_before;
    });
    // The status window is ended only if the initialization opened one.
    if (!no_window) stw_status_end();
    // Takes back the errors raised during the walk, a cancel among them, while those from before
    // stay posted. The matches found until then are still used.
    em_error_count_set(errors_before);
    if (found.empty()) return true;

    // The results become the results file, a palette menu of folder kind, which the
    // list then shows. The scratch document goes whatever happens.
    FM_FILE_IDENTIFIER_TYPE results;
    if (!search_results_file_id_get_f(&results)) return true;
    int32_t document = -1;
    // Without a document the matches cannot be kept; the error stays for the user.
    if (dc_document_create_e(kDocumentKindPaletteMenu, &document) || document < 0) return true;
    pm_palette_menu_document_kind_set(document, PM_KIND_FOLDER);
    for (const std::string& path : found) {
        FM_FILE_IDENTIFIER_TYPE match;
        // A match for which no identifier can be made is left out, and the rest are still added.
        em_error_count_guard keep;
        if (fm_file_identifier_from_path_f(&match, path.c_str())) pm_palette_menu_file_add_f(document, &match);
    }
    // Saving is tried only if at least one match made it into the document. The save method
    // returns true on failure, hence the negation.
    const bool saved = pm_palette_menu_file_count_get_f(document) > 0 && !dc_document_save_as_file_e(document, &results);
    dc_document_dispose_f(document, 0);
    if (!saved) return true;
    // Type and creator are set on the saved file, so this has to follow the save. Trouble in doing
    // so is dropped, since the results can be shown anyway.
    fm_file_type_and_creator_set_e(&results, int32_t(FBP_RESULTS_TYPE), int32_t(FBP_RESULTS_CREATOR));
    em_error_reset();
    // The rebuild gives the results file its row in the volume pop-up before open_f tries to
    // select that row.
    volume_list_build_f();
    open_f(&results);
    return true;
}

void fbp_file_browser_panel_class::search_run(const char* given)
{
    char text[256] = "";
    // Works on a copy cut to 255 characters, which is also what goes back into the text field once
    // the search is over.
    std::snprintf(text, sizeof text, "%s", given);
    char searching[256] = "";
    st_string_get_f(searching, FBP_TEXT_SEARCHING);
    if (search_text_) {
        search_text_->string_set_e(searching);
        // Drawn at once, because search_f does not return until the search is finished.
        search_text_->update(1);
    }
    // An empty text searches by the chosen kind of file.
    search_f(text);
    if (search_text_) search_text_->string_set_e(text);
    // Releases the search button, which childs_message_f presses when a search is started from the
    // pop-up of earlier texts.
    if (search_button_) search_button_->value_set(0);
}

// ---------------------------------------------------------------------------------
// Messages

void fbp_file_browser_panel_class::volume_popup_message(int32_t message, ve_view_class* sender)
{
    if (!volume_popup_ || !path_popup_) return;
    FM_FILE_IDENTIFIER_TYPE selected{}, shown{};
    const bool had_selected = volume_popup_->file_selected_get_f(&selected) != 0;
    path_popup_->current_file_get_f(&shown);
    if (message == DCB_MESSAGE_VOLUME_NEW) {
        volume_list_build_f();
        // The desktop lists the volumes, so it has to be shown again when one is added. Any other
        // display stays, and only the selection lost in the rebuild is restored.
        if (vol_desktop_indentifier_check_f(&shown)) desktop_display_f();
        else if (had_selected) volume_popup_->file_select_f(&selected);
    } else if (message == DCB_MESSAGE_VOLUME_GONE) {
        volume_list_build_f();
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        const bool shows_folder = list_ && list_->directory_get_f(&folder);
        if (list_ && list_->display_mode_get_f() == FLV_MODE_DESKTOP) {
            desktop_display_f();
        } else if (shows_folder && dir_directory_index_get_f(&folder) == -1 && !dir_file_exists_f(&shown)) {
            desktop_display_f();
            selection_changed_send();
            return;
        } else if (had_selected) {
            volume_popup_->file_select_f(&selected);
        }
    } else {
        // A chosen row: the item left is selected in what the row shows.
        auto* box = static_cast<dcb_directory_combo_box_class*>(sender);
        FM_FILE_IDENTIFIER_TYPE left{}, chosen{};
        // Read before open_f replaces the current container. For example, choosing /a in the path
        // pop-up while /a/b is showing opens /a with b selected. The volume pop-up's own current
        // file is not what the list showed, so the path pop-up's is used in that case.
        box->current_file_get_f(&left);
        if (box == volume_popup_) left = shown;
        if (box->file_get_f(&chosen, message) && open_f(&chosen) && list_) list_->file_select_f(&left);
    }
    selection_changed_send();
}

int32_t fbp_file_browser_panel_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // The excluded children send numbers of their own, such as the row chosen in a pop-up, and one
    // of those could equal FBN_MESSAGE_OPEN.
    if (message == FBN_MESSAGE_OPEN && child != list_ && child != path_popup_ && child != volume_popup_ &&
        child != kinds_popup_ && child != searches_) {
        auto* button = dynamic_cast<fbn_file_button_class*>(child);
        FM_FILE_IDENTIFIER_TYPE file;
        if (button && button->file_get_f(&file) && !open_f(&file)) {
            // The request has to be in place before the message goes out, since the parent fetches
            // it with open_request_get_f.
            open_request_ = file;
            has_open_request_ = true;
            parent_message_send_f(FBP_MESSAGE_OPEN, 1);
        }
        items_enable_handle();
        return 0;
    }
    if (message == FBN_MESSAGE_SET) {
        auto* button = dynamic_cast<fbn_file_button_class*>(child);
        FM_FILE_IDENTIFIER_TYPE file;
        if (button && file_selected_get_f(&file)) button->file_change_f(&file);
        items_enable_handle();
        return 0;
    }
    if (child == list_) {
        if (message == FLV_MESSAGE_FOLDER_GONE) {
            desktop_display_f();
            items_enable_handle();
            return 0;
        }
        // Apart from a vanished folder, the list's messages are for the parent, which gets them
        // unchanged along with its answer being returned.
        return parent_message_send_f(message, argument);
    }
    if (child == path_popup_ || child == volume_popup_) {
        volume_popup_message(message, child);
    } else if (child == kinds_popup_) {
        if (list_) list_->current_map_item_change(int16_t(kinds_popup_->value_get_f()));
        selection_changed_send();
        return 0;
    } else if (child == import_preferences_) {
        FM_FILE_IDENTIFIER_TYPE file;
        const bool has = file_selected_get_f(&file);
        char title[256] = "";
        cm_command_name_get_f(PDC_COMMAND_PREFERENCES, title);
        pdc_preferences_dialog_class::do_f(pf_preferences_directory_hndl_get_f(), kFilterKindAnimationImport, 0, 0, 0,
                                           -1, has ? &file : nullptr, 0, title, 0);
        em_error_reset();
        return 0;
    } else if (child == search_button_) {
        char text[256] = "";
        if (search_text_) search_text_->string_get(text, sizeof text);
        // A typed text joins the earlier searches once; an empty text, which means a search by
        // kind, is not kept.
        if (text[0] && searches_ && searches_->string_find_f(text) < 0) searches_->row_append_string_f(text);
        search_run(text);
    } else if (child == searches_) {
        char text[256] = "";
        // The message is the number of the chosen row, and a number without a row starts nothing.
        if (searches_->row_string_get(int16_t(message), text, sizeof text)) {
            if (search_button_) search_button_->value_set(1);
            search_run(text);
        }
    } else if (child == back_) {
        // Back is a step of +1 because the history starts with the newest entry.
        back_forward_do_f(1);
    } else if (child == forward_) {
        back_forward_do_f(-1);
    } else if (child == sort_name_ || child == sort_date_) {
        if (list_ && list_->sort_enabled_f()) {
            const int32_t by = child == sort_name_ ? 0 : 1;
            int32_t direction = by == 0 ? 0 : 1;   // a new key: names increasing, dates newest first
            // Clicking the key already in use turns the order round. From names increasing (0), a
            // click on the name button gives 1; a click on the date button then starts at 1,
            // newest first, and a second one gives 0.
            if (list_->sort_by_get_f() == by) direction = list_->sort_direction_get_f() ? 0 : 1;
            list_->sort_change_f(by, direction);
        }
    } else if (auto* button = dynamic_cast<fbn_file_button_class*>(child)) {
        // A click on an empty place button takes the selected file.
        FM_FILE_IDENTIFIER_TYPE file;
        if (button->empty_get_f() && file_selected_get_f(&file)) button->file_change_f(&file);
    }
    items_enable_handle();
    return 0;
}

void fbp_file_browser_panel_class::childs_selection_changed(ve_view_class* child, ve_view_class* originator,
                                                            int32_t argument)
{
    if (child == list_ && list_ && volume_popup_ && path_popup_) {
        FM_FILE_IDENTIFIER_TYPE row{}, file{};
        const bool row_is_folder = volume_popup_->file_selected_get_f(&row) && dir_directory_file_identifier_f(&row);
        // A list of files (a palette menu, search results, a dance's files): the path
        // pop-up names the folder of the selected file.
        if (!row_is_folder && list_->display_mode_get_f() == FLV_MODE_FILE_PATHS && list_->file_selected_get_f(&file)) {
            DIR_DIRECTORY_IDENTIFIER_TYPE folder;
            // Only the path pop-up is changed. The panel's own directory_change_f would also move
            // the list and so lose the files on show. From here on, current_container_get_f gives
            // this folder.
            if (dir_file_identifier_directory_get_f(&file, &folder)) path_popup_->directory_change_f(&folder);
        }
    }
    items_enable_handle();
    ve_view_class* parent = parent_get_f();
    // The panel puts itself in as the child but passes the originator on, so the parent can still
    // tell where the change began.
    if (parent) parent->childs_selection_changed(this, originator, argument);
}

// Brings the two sort buttons into step with the list: the one for the current key is pressed, and
// both are disabled and released where the display cannot be sorted.
void fbp_file_browser_panel_class::items_enable_handle()
{
    if (!list_) return;
    const bool sortable = list_->sort_enabled_f();
    for (btn_button_class* button : {sort_name_, sort_date_}) {
        if (!button) continue;
        button->enable_change(sortable ? 1 : 0);
        const int32_t key = button == sort_name_ ? 0 : 1;
        button->value_set(sortable && list_->sort_by_get_f() == key ? 1 : 0);
    }
}

// ---------------------------------------------------------------------------------
// Dropped files

uint8_t fbp_file_browser_panel_class::drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*)
{
    return 1;
}

// A drop on a place button goes to that button if it accepts the file; elsewhere the panel opens
// the folder, or the file's folder with the file selected. True means an error occurred.
bool fbp_file_browser_panel_class::drag_file_receive_e(void* drag, gm_2d_point_type* point,
                                                       FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    for (fbn_file_button_class* button : places_) {
        if (!button || !point) continue;
        gm_2d_rect_type r;
        button->bounds_get(&r);
        // Top and left edges count as inside, bottom and right ones do not: the first button takes
        // x from 6 to 21. The point must be in the same coordinates as the buttons' bounds.
        if (point->y >= r.top && point->y < r.bottom && point->x >= r.left && point->x < r.right &&
            button->drag_file_acceptable_f(drag, point, file))
            return button->drag_file_receive_e(drag, point, file);
    }
    if (dir_directory_file_identifier_f(file)) {
        open_f(file);
    } else {
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        if (dir_file_identifier_directory_get_f(file, &folder)) {
            FM_FILE_IDENTIFIER_TYPE holder;
            // The folder is opened before the file is selected, since the file can be selected
            // only in a list that shows it.
            if (dir_directory_to_file_identifier_f(&folder, &holder)) open_f(&holder);
        }
        if (list_) {
            list_->file_select_f(file);
            list_->selection_changed(list_, 0);
        }
    }
    return em_error_occurred_f();
}
