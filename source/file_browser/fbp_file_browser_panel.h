// The file browser panel: the navigating half of the file browser. A file list with
// sort buttons, a pop-up of the shown folder and its enclosing folders, a pop-up of the
// volumes and places, a pop-up that filters by kind of file, a row of place buttons,
// back and forward buttons and a search field. Folders, volumes, the open documents,
// palette-menu and resume documents and an open dance's files are shown in the list;
// any other file goes back to the parent ('OPEN') to be opened as a document or used.
// The panel keeps the recent places in the preferences ('FBPR') and a history of what
// it showed, bounded so that a long session never grows it without end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fm_files.h"
#include "pnl_panel.h"

class btn_button_class;
class cmb_combo_box_class;
class dcb_directory_combo_box_class;
class fbn_file_button_class;
class flv_file_list_view_class;
class icb_icon_button_class;
class pmc_popup_menu_control;
class tev_text_edit_view;

constexpr int16_t FBP_PANEL_KIND = 16;
// To the parent: open the file the panel does not show (read with open_request_get_f;
// an argument word cannot carry it).
constexpr int32_t FBP_MESSAGE_OPEN = int32_t(fourcc("OPEN"));
// Relative ids of the children.
enum : int16_t {
    FBP_ITEM_LIST = 0,
    FBP_ITEM_PATH = 1,
    FBP_ITEM_VOLUMES = 2,
    FBP_ITEM_KINDS = 3,
    FBP_ITEM_IMPORT_PREFERENCES = 5,
    FBP_ITEM_SEARCH = 6,
    FBP_ITEM_SEARCH_TEXT = 7,
    FBP_ITEM_SEARCHES = 8,
    FBP_ITEM_BACK = 9,
    FBP_ITEM_FORWARD = 10,
    FBP_ITEM_SORT_NAME = 11,
    FBP_ITEM_SORT_DATE = 12,
    FBP_ITEM_PLACE_FIRST = 13,
    FBP_ITEM_PLACE_CLICKABLE_LAST = 22,
    FBP_ITEM_PLACE_LAST = 26,
};
// Texts and icons.
constexpr int16_t FBP_TEXT_SEARCH_RESULTS = 15164;   // the results file's name
constexpr int16_t FBP_TEXT_SEARCHING = 15165;        // the search field while a search runs
constexpr int16_t FBP_TEXT_SORT_NAME = 15166;
constexpr int16_t FBP_TEXT_SORT_DATE = 15167;
constexpr int16_t FBP_TEXT_SEARCH_TITLE = 15168;     // the status window of a search
constexpr int16_t FBP_ICON_SEARCH = 372;
constexpr int16_t FBP_ICON_BACK = 3900;
constexpr int16_t FBP_ICON_FORWARD = 3901;
// The history keeps this many entries; the oldest go first.
constexpr int32_t FBP_BACK_LIST_MAX = 100;
constexpr uint32_t FBP_RESULTS_TYPE = fourcc("OVSR");
constexpr uint32_t FBP_RESULTS_CREATOR = fourcc("PLVT");

class fbp_file_browser_panel_class : public pnl_panel_class {
public:
    // Null with the error on the stack (also when there are no preferences to keep the
    // recent places in). The panel owns the kind map (may be null).
    static fbp_file_browser_panel_class* file_browser_panel_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                     int16_t left, int16_t bottom, int16_t right,
                                                                     void* kind_map, int16_t current_kind_item);

    // ---- overrides ----
    void dispose() override;
    void show() override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool create_e() override;

    // ---- navigation ----
    // False when the file is nothing the panel shows (the caller opens it).
    bool open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
    bool desktop_display_f();
    bool open_files_display_f();
    bool sub_directory_display_f();
    bool file_path_array_display_f(DT_DATA_HEADER_TYPE_STRUCT** array, const FM_FILE_IDENTIFIER_TYPE* file);
    bool default_directory_display_f();
    bool file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* file);
    bool current_container_get_f(FM_FILE_IDENTIFIER_TYPE* file);
    bool file_list_rebuild_f();
    bool file_select_f(const FM_FILE_IDENTIFIER_TYPE* file);

    // ---- search ----
    // Always true; a search without a container or without a match changes nothing.
    bool search_f(char* text);
    bool search_results_file_id_get_f(FM_FILE_IDENTIFIER_TYPE* file);
    // Tests: searches start here instead of at the shown folder's mount point ("" undoes).
    static void search_root_set(const std::string& root);

    // ---- history ----
    void back_list_container_add(const FM_FILE_IDENTIFIER_TYPE* file);
    bool back_forward_do_f(int32_t step);
    bool back_list_file_get_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t index) const;
    int32_t back_list_count_get_f() const { return int32_t(back_list_.size()); }
    int32_t back_position_get_f() const { return back_position_; }

    // ---- recent places ----
    bool add_to_recent_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool current_container_add_to_recent_f();
    bool volume_list_build_f();

    // The file of the last 'OPEN' sent to the parent; false when none.
    bool open_request_get_f(FM_FILE_IDENTIFIER_TYPE* file) const;

    // The sort buttons' rule.
    void items_enable_handle();

    // ---- children ----
    flv_file_list_view_class* list_get_f() const { return list_; }
    dcb_directory_combo_box_class* path_popup_get_f() const { return path_popup_; }
    dcb_directory_combo_box_class* volume_popup_get_f() const { return volume_popup_; }
    pmc_popup_menu_control* kinds_popup_get_f() const { return kinds_popup_; }
    tev_text_edit_view* search_text_get_f() const { return search_text_; }
    cmb_combo_box_class* searches_get_f() const { return searches_; }
    icb_icon_button_class* back_button_get_f() const { return back_; }
    icb_icon_button_class* forward_button_get_f() const { return forward_; }
    btn_button_class* sort_name_get_f() const { return sort_name_; }
    btn_button_class* sort_date_get_f() const { return sort_date_; }
    icb_icon_button_class* search_button_get_f() const { return search_button_; }
    fbn_file_button_class* place_button_get_f(int16_t relative) const;
    void* kind_map_get_f() const { return kind_map_; }
    int16_t kinds_value_get_f() const;

private:
    bool init_file_browser_panel_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, void* kind_map, int16_t current_kind_item);
    void recent_places_clean();
    void selection_changed_send();
    void search_run(const char* text);
    void volume_popup_message(int32_t message, ve_view_class* sender);

    void* kind_map_ = nullptr;
    int16_t current_kind_item_ = 1;
    std::vector<FM_FILE_IDENTIFIER_TYPE> back_list_;
    int32_t back_position_ = 0;
    bool recording_ = false;
    FM_FILE_IDENTIFIER_TYPE open_request_{};
    bool has_open_request_ = false;

    flv_file_list_view_class* list_ = nullptr;
    dcb_directory_combo_box_class* path_popup_ = nullptr;
    dcb_directory_combo_box_class* volume_popup_ = nullptr;
    pmc_popup_menu_control* kinds_popup_ = nullptr;
    btn_button_class* import_preferences_ = nullptr;
    icb_icon_button_class* search_button_ = nullptr;
    tev_text_edit_view* search_text_ = nullptr;
    cmb_combo_box_class* searches_ = nullptr;
    icb_icon_button_class* back_ = nullptr;
    icb_icon_button_class* forward_ = nullptr;
    btn_button_class* sort_name_ = nullptr;
    btn_button_class* sort_date_ = nullptr;
    fbn_file_button_class* places_[FBP_ITEM_PLACE_LAST - FBP_ITEM_PLACE_FIRST + 1] = {};
};
