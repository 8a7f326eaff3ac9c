// The file list: a custom list whose rows are files (icon, name, modification date).
// It fills itself from one of four sources, its display mode: the mounted volumes and
// the desktop, one folder (with two virtual folders that stand for other lists), a
// record of remembered file paths, or the files of the open documents. It filters by a
// file-kind menu map, sorts a folder by name or date, and about every two seconds checks
// its source and rebuilds when it changed, keeping the selected file selected.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fid_file_identifier_display.h"
#include "fm_files.h"
#include "lvc_list_view.h"
#include "tv_types.h"
#include "ut_utilities.h"

class ven_view_enclosure_class;

// One row. The modification date's year and hour are -1 when it is unknown.
#pragma pack(push, 2)
struct FLV_FILE_DATA_TYPE {
    FM_FILE_IDENTIFIER_TYPE file;
    FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE display;
    ut_date_time_type creation_date;
    ut_date_time_type modification_date;
};
#pragma pack(pop)

// The display modes.
enum : int32_t {
    FLV_MODE_DESKTOP = 0,
    FLV_MODE_FOLDER = 1,
    FLV_MODE_FILE_PATHS = 2,
    FLV_MODE_OPEN_DOCUMENTS = 3,
};

// Sent to the parent (argument 0) when the folder shown in mode 1 no longer exists.
constexpr int32_t FLV_MESSAGE_FOLDER_GONE = int32_t(fourcc("FLVG"));
// The row record is a full-header record of no kind of its own.
constexpr int32_t FLV_ROW_RECORD_SIZE = 84;
// The source is checked at most this often.
constexpr uint32_t FLV_CHECK_TICKS = 120;
// Window kind of the file browser, whose windows the open-documents list leaves out.
constexpr int16_t FLV_FILE_BROWSER_WINDOW_KIND = 14;
// Width given to a row's name, icon included; the date column starts there.
constexpr int16_t FLV_NAME_COLUMN_WIDTH = 170;

class flv_file_list_view_class : public clv_custom_list_view {
public:
    ~flv_file_list_view_class() override;

    // A list with no rows in mode 0, sorted by name increasing, rows 18 high; null,
    // the half-made view disposed, when an error is pending.
    static flv_file_list_view_class* file_list_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right);
    // The same at the rectangle of the enclosure's template item; null when the item's
    // rectangle or title is missing.
    static flv_file_list_view_class* file_list_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                           int16_t item);

    // ---- overrides ----
    void dispose() override;
    void idle() override;
    uint8_t row_string_get(int32_t row, char* buffer, int32_t size) override;
    void cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected) override;

    // ---- sources ----
    bool desktop_display_f();
    bool directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
    // Keeps a counted reference to the record of file paths.
    bool file_path_array_display_f(DT_DATA_HEADER_TYPE_STRUCT** paths);
    // Every file-path record below the document's data, found files or not.
    bool document_file_paths_display_f(int32_t document_id);
    bool open_files_display_f();
    void display_non_existent_files(unsigned char flag) { display_non_existent_ = flag; }

    // ---- filter and order ----
    void kind_active_menu_map_set(void* map) { kind_active_menu_map_ = map; }
    void* kind_active_menu_map_get_f() const { return kind_active_menu_map_; }
    void current_map_item_set(int16_t item) { current_map_item_ = item; }
    int16_t current_map_item_get_f() const { return current_map_item_; }
    void current_map_item_change(int16_t item);
    void sort_by_set(int32_t value) { sort_by_ = value; }
    void sort_direction_set(int32_t value) { sort_direction_ = value; }
    int32_t sort_by_get_f() const { return sort_by_; }
    int32_t sort_direction_get_f() const { return sort_direction_; }
    bool sort_enabled_f() const { return display_mode_ == FLV_MODE_FOLDER; }
    bool sort_change_f(int32_t sort_by, int32_t direction);

    // ---- rebuilding ----
    bool sub_directory_display_f();
    bool file_list_rebuild_f();
    // Rebuilds and selects the file that was selected again (row 0 when none was).
    bool current_container_rebuild_f();

    // ---- rows ----
    bool directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder) const;
    bool current_container_file_get_f(FM_FILE_IDENTIFIER_TYPE* file) const;
    bool file_get_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t row);
    int32_t file_find_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool file_select_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* file);
    bool file_data_get_f(FLV_FILE_DATA_TYPE* out, int32_t row);
    DT_DATA_HEADER_TYPE_STRUCT** file_list_data_get_f();
    // False only when the row record is missing; a file that is not shown is skipped.
    bool file_add_f(const FM_FILE_IDENTIFIER_TYPE* file);
    bool directory_contents_add_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder);
    // Whether the kind filter shows the file; format 0 is computed.
    bool file_display_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t format);
    void empty_list();
    // The platform rows follow the row record; row 0 is selected.
    void changed();

    int32_t display_mode_get_f() const { return display_mode_; }
    // Tests: ticks of the last idle check.
    uint32_t last_check_time_get_f() const { return last_check_time_; }

    // The desktop traversal's callbacks (the view is the data).
    static unsigned char flv_desktop_traverse_function_f(FM_FILE_IDENTIFIER_TYPE* file, void* view);
    static unsigned char flv_desktop_traverse_dont_add_duplicates_function_f(FM_FILE_IDENTIFIER_TYPE* file,
                                                                             void* view);

private:
    bool file_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right);
    bool folder_rebuild_f();
    bool file_path_array_rebuild_f();
    // Action 0: whether the list no longer follows the window order; 1: adds the files
    // not yet listed, answering how many were added.
    int32_t open_files_do_f(int32_t action);
    bool open_files_rebuild_f(bool force);
    void rows_sort();
    void path_array_release();

    DIR_DIRECTORY_IDENTIFIER_TYPE folder_ = {0, 0};
    DT_DATA_HEADER_TYPE_STRUCT** file_list_ = nullptr;
    void* kind_active_menu_map_ = nullptr;
    int16_t current_map_item_ = 0;
    int32_t display_mode_ = FLV_MODE_DESKTOP;
    DT_DATA_HEADER_TYPE_STRUCT** file_path_array_ = nullptr;
    ut_date_time_type folder_modification_date_ = {};
    uint32_t last_check_time_ = 0;
    int32_t file_path_array_size_ = 0;
    uint8_t display_non_existent_ = 0;
    int32_t sort_by_ = 0;
    int32_t sort_direction_ = 0;
};

// The row order of a folder: by name (the system's string order) or by modification
// date, increasing or decreasing. Dates are compared, never subtracted, and a row whose
// date is unknown sorts after every dated row in either direction. True when a goes
// before b.
bool flv_row_order_before(const FLV_FILE_DATA_TYPE& a, const FLV_FILE_DATA_TYPE& b, int32_t sort_by,
                          int32_t direction);
