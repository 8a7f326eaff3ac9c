/*
 * Fills a list view with rows for files taken from one of four sources: the desktop, a folder, an
 * array of file paths or the documents of open windows. The display calls store the source and a
 * mode in display_mode_, and file_list_rebuild_f picks the builder for that mode. A builder
 * empties the rows, passes candidates through file_add_f, which filters them and stores a record,
 * and then calls changed to give the base list its new row count. Except for the desktop, idle
 * compares the source with what was last built and rebuilds when they differ. Records in
 * file_list_ own display data, so rows are removed through empty_list.
 */
#include "flv_file_list_view.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dc_documents.h"
#include "dt_data_walk.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "st_strings.h"
#include "ut_events.h"
#include "ven_view_enclosure.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

namespace {

// Two pixels more than the icon, so cell_draw can centre a 16 pixel icon with one pixel free above
// and below.
constexpr int16_t FLV_CELL_HEIGHT = 18;
constexpr int16_t FLV_ICON_SIZE = 16;
constexpr int16_t FLV_TEXT_STYLE_ITALIC = 2;
constexpr int32_t FLV_RECENT_PLACES_KIND = int32_t(fourcc("RPBF"));
constexpr int32_t FLV_FILE_PATH_KIND = 26;
constexpr int16_t FLV_PALETTE_MENU_DOCUMENT_KIND = 2;

// A year of -1 is the mark file_add_f leaves when a file's dates could not be read.
bool date_known(const ut_date_time_type& date)
{
    return date.year != -1;
}

// Tested apart from the year, so a date without a time can still be drawn.
bool time_known(const ut_date_time_type& date)
{
    return date.hour != -1;
}

// A name that holds only blanks, tabs and returns counts as empty.
bool name_blank(const char* name)
{
    for (const char* p = name; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

}  // namespace

// A strict "comes before" test, as std::stable_sort needs: equal rows answer false both ways
// round. sort_by 0 compares names, any other value modification dates; direction 0 is ascending.
bool flv_row_order_before(const FLV_FILE_DATA_TYPE& a, const FLV_FILE_DATA_TYPE& b, int32_t sort_by,
                          int32_t direction)
{
    if (sort_by == 0) {
        const int16_t c = st_str_compare_f(a.file.file_name, b.file.file_name);
        return direction == 0 ? c < 0 : c > 0;
    }
    const bool a_known = date_known(a.modification_date), b_known = date_known(b.modification_date);
    // Rows without a date go after the dated ones in both directions, because this test comes
    // before direction is looked at. Two undated rows count as equal and keep their order.
    if (a_known != b_known) return a_known;
    if (!a_known) return false;
    uint32_t sa = 0, sb = 0;
    ut_date_to_secs(&a.modification_date, &sa);
    ut_date_to_secs(&b.modification_date, &sb);
    // With sa = 100 and sb = 200, direction 0 puts a first; direction 1 answers false here and
    // true for the swapped pair, so b comes first.
    return direction == 0 ? sa < sb : sa > sb;
}

flv_file_list_view_class::~flv_file_list_view_class() = default;

flv_file_list_view_class* flv_file_list_view_class::file_list_view_create_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left,
                                                                            int16_t bottom, int16_t right)
{
    auto* view = new flv_file_list_view_class;
    view->file_list_view_init_e(parent, id, top, left, bottom, right);
    // The init result is not looked at; the error state decides. A view that failed halfway is
    // disposed here, so the caller gets either a working view or null.
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    // Starts the interval now, so the first idle check waits the full FLV_CHECK_TICKS.
    view->last_check_time_ = pl::ticks();
    return view;
}

// Takes the bounds from the enclosure's template item and uses the item number as the view's id.
// The title must be readable too, though its text is not used.
flv_file_list_view_class* flv_file_list_view_class::file_list_view_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t item)
{
    if (!enclosure) return nullptr;
    gm_2d_rect_type r;
    char title[257];
    if (!enclosure->template_item_bounds_get_f(item, &r) || !enclosure->template_item_title_get_f(item, title))
        return nullptr;
    return file_list_view_create_f(enclosure, item, r.top, r.left, r.bottom, r.right);
}

// Answers true on failure, unlike the bool methods below that answer true on success. The row data
// is created here, before a builder needs it.
bool flv_file_list_view_class::file_list_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                     int16_t bottom, int16_t right)
{
    if (custom_list_view_init_e(parent, id, top, left, bottom, right, 0, 1, 0, 1)) return true;
    if (!file_list_data_get_f()) return true;
    cell_height_change(FLV_CELL_HEIGHT);
    sort_by_ = 0;
    sort_direction_ = 0;
    return em_error_occurred_f();
}

void flv_file_list_view_class::dispose()
{
    // Rows are emptied before their container goes, since the display data they hold is released
    // row by row. This also runs before the base class is disposed, because empty_list still sets
    // the base's row count.
    if (file_list_) {
        empty_list();
        dt_data_dispose(file_list_);
        file_list_ = nullptr;
    }
    path_array_release();
    clv_custom_list_view::dispose();
}

void flv_file_list_view_class::path_array_release()
{
    if (file_path_array_) dt_data_dispose(file_path_array_);
    file_path_array_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Sources

bool flv_file_list_view_class::desktop_display_f()
{
    display_mode_ = FLV_MODE_DESKTOP;
    return file_list_rebuild_f();
}

// Keeps its own copy of the identifier, so the caller's folder need not outlive the call. Null
// leaves the current display as it was.
bool flv_file_list_view_class::directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    if (!folder) return false;
    folder_ = *folder;
    display_mode_ = FLV_MODE_FOLDER;
    return file_list_rebuild_f();
}

bool flv_file_list_view_class::file_path_array_display_f(DT_DATA_HEADER_TYPE_STRUCT** paths)
{
    // The new reference is taken before the old one is released, so passing the array that is
    // already held does not drop it in between.
    DT_DATA_HEADER_TYPE_STRUCT** held =
        paths ? dt_data_reference_add_f(paths, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK) : nullptr;
    path_array_release();
    file_path_array_ = held;
    display_mode_ = FLV_MODE_FILE_PATHS;
    return file_list_rebuild_f();
}

// Shows the path array found inside a document's data. Answers false when the document has no data
// or no such array, and the current list then stays.
bool flv_file_list_view_class::document_file_paths_display_f(int32_t document_id)
{
    auto** data = dt_data_hndl(dc_document_data_hndl_get_f(document_id));
    if (!data) return false;
    auto** found = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(dts_data_search_f(data, FLV_FILE_PATH_KIND, 1));
    if (!found) return false;
    // Lets paths whose file is not found through file_path_array_rebuild_f. The flag covers just
    // this build and goes back to 0 afterwards.
    display_non_existent_ = 1;
    const bool shown = file_path_array_display_f(found);
    display_non_existent_ = 0;
    // Drops the reference held here; the view goes on with the one it took in
    // file_path_array_display_f.
    dt_data_dispose(found);
    return shown;
}

bool flv_file_list_view_class::open_files_display_f()
{
    display_mode_ = FLV_MODE_OPEN_DOCUMENTS;
    return open_files_rebuild_f(true);
}

// ---------------------------------------------------------------------------------
// Filter and order

void flv_file_list_view_class::current_map_item_change(int16_t item)
{
    current_map_item_ = item;
    current_container_rebuild_f();
}

// Rebuilds instead of reordering the existing rows, so the selection returns to row 0. The order
// takes effect in folder_rebuild_f; the other builders keep the order of their source.
bool flv_file_list_view_class::sort_change_f(int32_t sort_by, int32_t direction)
{
    sort_by_ = sort_by;
    sort_direction_ = direction;
    return file_list_rebuild_f();
}

// Copies the records out, sorts them and writes them back over the same rows. The display data
// moves along with its record, so nothing is released or duplicated. If the records cannot be
// read, the order stays as it was.
void flv_file_list_view_class::rows_sort()
{
    const int32_t count = dt_data_element_count_get_f(file_list_);
    if (count < 2) return;
    std::vector<FLV_FILE_DATA_TYPE> rows(static_cast<size_t>(count));
    if (!dt_data_elements_get_f(file_list_, rows.data(), 0, count, count * int32_t(sizeof(FLV_FILE_DATA_TYPE))))
        return;
    const int32_t by = sort_by_ != 0 ? 1 : 0, direction = sort_direction_ != 0 ? 1 : 0;
    std::stable_sort(rows.begin(), rows.end(), [by, direction](const FLV_FILE_DATA_TYPE& a,
                                                               const FLV_FILE_DATA_TYPE& b) {
        return flv_row_order_before(a, b, by, direction);
    });
    dt_data_elements_set(file_list_, rows.data(), 0, count);
}

// ---------------------------------------------------------------------------------
// Rebuilding

bool flv_file_list_view_class::file_list_rebuild_f()
{
    idle_change(1);
    switch (display_mode_) {
    case FLV_MODE_DESKTOP: {
        empty_list();
        const bool ok = vol_desktop_traverse_f(flv_desktop_traverse_function_f, this, 0);
        changed();
        return ok;
    }
    case FLV_MODE_FOLDER:
        return folder_rebuild_f();
    case FLV_MODE_FILE_PATHS:
        return file_path_array_rebuild_f();
    case FLV_MODE_OPEN_DOCUMENTS:
        return open_files_rebuild_f(true);
    default:
        return true;
    }
}

// Two special folder indexes are served from elsewhere: the open palette menus and the recent
// places. Other folders are read from the directory, sorted and dated.
bool flv_file_list_view_class::folder_rebuild_f()
{
    if (!file_list_) return false;
    empty_list();
    const int16_t index = dir_directory_index_get_f(&folder_);
    if (index == DIR_INDEX_FURTHER) {
        // The open palette menus, in document order.
        for (int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, FLV_PALETTE_MENU_DOCUMENT_KIND); id != DC_DOCUMENT_NONE;
             id = dc_document_find_f(id, FLV_PALETTE_MENU_DOCUMENT_KIND)) {
            FM_FILE_IDENTIFIER_TYPE file;
            if (dc_document_file_identifier_get_f(id, &file)) file_add_f(&file);
        }
        changed();
        return true;
    }
    if (index == DIR_INDEX_RECENT) {
        // This switches display_mode_ to the path array, so from here on idle watches the array
        // and not the folder. The answer is true even when there are no recent places.
        file_path_array_display_f(pf_preferences_hndl_get_f(FLV_RECENT_PLACES_KIND));
        return true;
    }
    directory_contents_add_f(&folder_);
    rows_sort();
    changed();
    // Records the folder's modification date as the mark that idle compares with later. The
    // creation date is read along with it but not kept.
    FM_FILE_IDENTIFIER_TYPE folder_file;
    ut_date_time_type created = {};
    if (dir_directory_to_file_identifier_f(&folder_, &folder_file))
        fm_file_dates_get_f(&folder_file, &created, &folder_modification_date_);
    return true;
}

bool flv_file_list_view_class::file_path_array_rebuild_f()
{
    if (!file_path_array_) return false;
    empty_list();
    const int32_t count = dt_data_element_count_get_f(file_path_array_);
    for (int32_t i = 0; i < count; ++i) {
        auto path = reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(file_path_array_, i));
        if (!path) continue;
        // Cleared first, so that a path that is not found does not carry over the identifier of
        // the previous one.
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        const bool found = fp_file_path_indentifier_get_f(path, &file) == FP_FOUND;
        if (!found && !display_non_existent_) continue;
        // A file named by several paths gets one row, at the place of its first path.
        if (file_find_f(&file) != -1) continue;
        if (!file_add_f(&file)) return false;
    }
    changed();
    // The size at build time is the mark by which idle notices a changed array.
    file_path_array_size_ = dt_data_file_size_needed_get_f(file_path_array_);
    return true;
}

// A rebuild that keeps the selection by file and not by row number, since rows may have moved. The
// file is read first because the rebuild empties the list. If it is gone, file_select_f falls back
// to row 0.
bool flv_file_list_view_class::current_container_rebuild_f()
{
    FM_FILE_IDENTIFIER_TYPE selected;
    const bool had = file_selected_get_f(&selected);
    if (!file_list_rebuild_f()) return false;
    if (had) file_select_f(&selected);
    else row_selected_set(0);
    return true;
}

bool flv_file_list_view_class::sub_directory_display_f()
{
    FM_FILE_IDENTIFIER_TYPE file;
    if (!file_selected_get_f(&file)) return false;
    // Resolved before the folder test, so an alias that leads to a folder opens that folder.
    fm_alias_file_resolve_f(&file);
    if (!dir_directory_file_identifier_f(&file)) return false;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    if (!dir_file_to_directory_identifier_f(&file, &folder)) return false;
    return directory_change_f(&folder);
}

// ---------------------------------------------------------------------------------
// Open documents

int32_t flv_file_list_view_class::open_files_do_f(int32_t action)
{
    em_error_reset();
    int32_t matched = 0, added = 0;
    for (int32_t w = vw_view_window_find_f(-1, -1, -2, 1); w != -1; w = vw_view_window_find_f(-1, -1, w, 1)) {
        if (vw_view_window_kind_get_f(w) == FLV_FILE_BROWSER_WINDOW_KIND) continue;
        vwc_view_window_class* window = vw_view_window_obj_get_f(w);
        if (!window) continue;
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        // A document never saved is listed by its name too.
        if (!window->file_identifier_any_get_f(&file)) continue;
        // Format 0 makes the display check look the format up itself.
        if (!file.file_name[0] || !file_display_check_f(&file, 0)) continue;
        const int32_t row = file_find_f(&file);
        if (action == 1) {
            if (row == -1) {
                file_add_f(&file);
                // A file that could not be added must not leave an error behind; the walk goes on
                // with the next window.
                em_error_reset();
                ++added;
            }
            continue;
        }
        // matched counts the leading rows already met in window order. For rows A, B and windows
        // A, B, A it goes 1, 2, 2 and the lists agree. For windows B, A the first file has row 1
        // while matched is 0, so the answer is 1.
        if (row == -1 || row > matched) return 1;
        if (row == matched) ++matched;
    }
    if (action == 1) return added;
    // Catches rows left over at the end: with rows A, B and just a window for A, matched is 1
    // against 2 rows.
    return row_count_get_f() != matched ? 1 : 0;
}

bool flv_file_list_view_class::open_files_rebuild_f(bool force)
{
    FM_FILE_IDENTIFIER_TYPE selected;
    const bool had = file_selected_get_f(&selected);
    const int32_t selected_row = row_selected_get_f();
    // Without force, a list that still matches is left alone, which spares the idle check a
    // rebuild and redraw.
    if (!force && !open_files_do_f(0)) return true;
    empty_list();
    open_files_do_f(1);
    changed();
    if (had) {
        const int32_t row = file_find_f(&selected);
        if (row != -1) {
            row_selected_set(row);
        } else {
            // The selected file's window is gone, so the selection stays at the same position,
            // limited to the last row. With row 4 selected and 3 rows left, row 2 is taken. The
            // selection now stands for another file, hence the call to selection_changed.
            const int32_t last = row_count_get_f() - 1;
            row_selected_set(selected_row > last ? last : selected_row);
            selection_changed(nullptr, 0);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The idle check

void flv_file_list_view_class::idle()
{
    const uint32_t now = pl::ticks();
    if (now - last_check_time_ <= FLV_CHECK_TICKS) return;
    if (display_mode_ == FLV_MODE_OPEN_DOCUMENTS) open_files_rebuild_f(false);
    // Set before the checks below, so the early return for a vanished folder also waits a full
    // interval before the next message.
    last_check_time_ = now;
    if (display_mode_ == FLV_MODE_FILE_PATHS) {
        if (file_path_array_) {
            const int32_t size = dt_data_file_size_needed_get_f(file_path_array_);
            if (size != file_path_array_size_) {
                current_container_rebuild_f();
                // The builder stores the size as well, but only when it succeeds. Setting it here
                // keeps a failed rebuild from being tried again at each check.
                file_path_array_size_ = size;
            }
        }
    } else if (display_mode_ == FLV_MODE_FOLDER) {
        FM_FILE_IDENTIFIER_TYPE folder_file;
        if (!dir_directory_to_file_identifier_f(&folder_, &folder_file) || !dir_file_exists_f(&folder_file)) {
            // A missing folder is reported to the parent by message, not as an error. The rows
            // stay until the parent chooses another source.
            em_error_reset();
            parent_message_send_f(FLV_MESSAGE_FOLDER_GONE, 0);
            return;
        }
        ut_date_time_type created = {}, modified = {};
        if (fm_file_dates_get_f(&folder_file, &created, &modified) &&
            !ut_date_equal(&modified, &folder_modification_date_)) {
            current_container_rebuild_f();
            // Goes back to the date read before the rebuild. If the folder changed while it was
            // being read, the next check sees a difference and rebuilds once more.
            folder_modification_date_ = modified;
        }
    }
}

// ---------------------------------------------------------------------------------
// Rows

bool flv_file_list_view_class::directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder) const
{
    if (folder) *folder = folder_;
    return true;
}

bool flv_file_list_view_class::current_container_file_get_f(FM_FILE_IDENTIFIER_TYPE* file) const
{
    return file && dir_directory_to_file_identifier_f(&folder_, file);
}

bool flv_file_list_view_class::file_get_f(FM_FILE_IDENTIFIER_TYPE* file, int32_t row)
{
    FLV_FILE_DATA_TYPE data;
    if (!file || !file_data_get_f(&data, row)) return false;
    *file = data.file;
    return true;
}

// A linear search that compares whole identifiers, not just names. Answers the first matching row,
// or -1 for a null file, no row data or no match.
int32_t flv_file_list_view_class::file_find_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file || !file_list_) return -1;
    const int32_t count = dt_data_element_count_get_f(file_list_);
    for (int32_t row = 0; row < count; ++row) {
        FLV_FILE_DATA_TYPE data;
        if (file_data_get_f(&data, row) && fm_file_identifiers_equal(&data.file, file)) return row;
    }
    return -1;
}

// When the file is not listed, row 0 is selected and the answer is false.
bool flv_file_list_view_class::file_select_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t row = file_find_f(file);
    row_selected_set(row == -1 ? 0 : row);
    return row != -1;
}

bool flv_file_list_view_class::file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t row = row_selected_get_f();
    return row >= 0 && file_get_f(file, row);
}

// Gives a copy of the row's record. The display data in it still belongs to the row, so a caller
// must not dispose it; empty_list does that once per row. Rows out of range answer false.
bool flv_file_list_view_class::file_data_get_f(FLV_FILE_DATA_TYPE* out, int32_t row)
{
    if (!out || !file_list_ || row < 0 || row >= dt_data_element_count_get_f(file_list_)) return false;
    return dt_data_element_get_f(file_list_, out, row, int16_t(sizeof(FLV_FILE_DATA_TYPE))) != 0;
}

// Creates the row data on first use and answers null if that fails.
DT_DATA_HEADER_TYPE_STRUCT** flv_file_list_view_class::file_list_data_get_f()
{
    if (!file_list_)
        file_list_ = dt_data_create_without_template_f(0, FLV_ROW_RECORD_SIZE, int32_t(sizeof(FLV_FILE_DATA_TYPE)),
                                                       DT_ELEMENT_KIND_GENERIC);
    return file_list_;
}

// Answers true also for a file that is left out, so a walk goes on past it. False means that the
// row data could not be created or the row not inserted, and callers stop there.
bool flv_file_list_view_class::file_add_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return true;
    // Holding the shift key while the list is built also lists files that are normally hidden.
    if (!ut_shift_key_down_f() && !fm_file_visable_get_f(file)) return true;
    if (name_blank(file->file_name)) return true;
    if (!file_list_data_get_f()) return false;

    FLV_FILE_DATA_TYPE row;
    // The record goes into the list as raw bytes, so fields not set below must be zero.
    std::memset(&row, 0, sizeof row);
    row.file = *file;
    const int32_t format = ffr_file_format_get_f(file);
    if (!file_display_check_f(file, format)) return true;
    fid_file_identifier_display_data_get_f(&row.display, file, format, nullptr, 0);
    // Marks the dates as unknown until they have been read, for the sort and for cell_draw.
    row.modification_date.year = -1;
    row.modification_date.hour = -1;
    row.creation_date.year = -1;
    row.creation_date.hour = -1;
    ut_date_time_type created = {}, modified = {};
    if (fm_file_dates_get_f(file, &created, &modified)) {
        row.creation_date = created;
        row.modification_date = modified;
    } else {
        // Unreadable dates do not keep the file out, so the error is cleared and the row goes in
        // undated.
        em_error_reset();
    }
    if (dt_data_element_insert_e(file_list_, reinterpret_cast<const char*>(&row),
                                 dt_data_element_count_get_f(file_list_))) {
        // No row took over the display data, so it is released here; empty_list would never reach
        // it.
        fid_file_identifier_display_data_dispose(&row.display);
        return false;
    }
    return true;
}

bool flv_file_list_view_class::directory_contents_add_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    int32_t search = 0;
    FM_FILE_IDENTIFIER_TYPE file;
    bool ok = true;
    while (dir_file_next_get_f(folder, &search, nullptr, &file)) {
        if (!file_add_f(&file)) {
            ok = false;
            break;
        }
    }
    // Reached after a failed add as well, so the search is released on both ways out. Rows added
    // before the failure stay.
    dir_directory_search_ref_dispose(search);
    return ok;
}

bool flv_file_list_view_class::file_display_check_f(const FM_FILE_IDENTIFIER_TYPE* file, int32_t format)
{
    if (!file) return false;
    if (!kind_active_menu_map_) return true;
    // Folders, virtual folders and aliases pass whatever the chosen item is, so the user can still
    // move through them.
    if (dir_directory_file_identifier_f(file) || dir_directory_virtual_file_id_f(file) ||
        fm_file_is_alias_get_f(file))
        return true;
    if (format == 0) format = ffr_file_format_get_f(file);
    return fmd_kind_active_menu_map_item_format_active_get_f(kind_active_menu_map_, current_map_item_, format) != 0;
}

void flv_file_list_view_class::empty_list()
{
    if (file_list_) {
        const int32_t count = dt_data_element_count_get_f(file_list_);
        for (int32_t row = 0; row < count; ++row) {
            FLV_FILE_DATA_TYPE data;
            if (!file_data_get_f(&data, row)) continue;
            // Must come before the count is set to 0, after which the records can no longer be
            // reached.
            fid_file_identifier_display_data_dispose(&data.display);
        }
        dt_data_element_count_set_e(file_list_, 0);
    }
    row_count_set_e(0);
}

// Called once a builder is done. It selects row 0, so callers that keep a selection set it again
// afterwards.
void flv_file_list_view_class::changed()
{
    row_count_set_e(dt_data_element_count_get_f(file_list_));
    row_selected_set(0);
}

uint8_t flv_file_list_view_class::row_string_get(int32_t row, char* buffer, int32_t size)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    FLV_FILE_DATA_TYPE data;
    if (!file_data_get_f(&data, row)) return 0;
    // Ends the name inside the local copy, so the copy below cannot run past the field; the stored
    // row is not touched.
    data.file.file_name[sizeof data.file.file_name - 1] = 0;
    // The copy takes a 16-bit size, so a buffer size of 40000 is passed as 32767.
    st_str_copy_f(buffer, data.file.file_name, int16_t(size > INT16_MAX ? INT16_MAX : size));
    return 1;
}

// Draws the whole row, icon, name and date, into one cell. The cell is cleared and highlighted
// first, so a row without a record still leaves a clean background.
void flv_file_list_view_class::cell_draw(int32_t column, int32_t row, gm_2d_rect_type* rect, unsigned char selected)
{
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    gm_2d_rect_clear(rect);
    if (selected) cell_hilite(column, row, rect, selected);

    FLV_FILE_DATA_TYPE data;
    if (!file_data_get_f(&data, row)) return;

    const int16_t h = int16_t(rect->bottom - rect->top);
    gm_2d_rect_type icon;
    if (h > FLV_ICON_SIZE) {
        // For a cell 18 high this gives top + 1 to top + 17. A cell of 16 or less takes the other
        // branch, and the icon shrinks: height 16 gives 15 pixels, and the width follows.
        icon.top = int16_t(rect->top + (h - FLV_ICON_SIZE) / 2);
        icon.bottom = int16_t(icon.top + FLV_ICON_SIZE);
    } else {
        icon.top = int16_t(rect->top + 1);
        icon.bottom = rect->bottom;
    }
    icon.left = int16_t(rect->left + 2);
    icon.right = int16_t(icon.left + (icon.bottom - icon.top));
    fid_file_identifier_display_icon_draw(&data.display, &icon);

    // Splits the space left over by the ascent: with height 18 and ascent 12 the baseline lies 15
    // below the top.
    const int16_t baseline = int16_t(rect->top + ascent + (h - ascent) / 2);
    const bool alias = fm_file_is_alias_get_f(&data.file);
    if (alias) gm_text_style_set(FLV_TEXT_STYLE_ITALIC);
    char name[257] = {};
    fid_file_identifier_display_name_get_f(&data.display, &data.file, name, int32_t(sizeof name));
    gm_2d_move_to(int16_t(icon.right + 2), baseline);
    // The name starts 2 pixels after the icon and is narrowed by the icon's width. With a 16 pixel
    // icon it ends 14 pixels before the date column.
    gm_2d_str_draw_to_fit(name, int16_t(FLV_NAME_COLUMN_WIDTH - (icon.right - icon.left)), 1);
    // Back to plain before the date is drawn, so only the name of an alias is in italics.
    if (alias) gm_text_style_set(0);

    if (date_known(data.modification_date)) {
        char text[256] = {};  // the date and time writers fill 256 bytes
        ut_date2string(&data.modification_date, text);
        if (time_known(data.modification_date)) {
            char time[256] = {};
            ut_time2string(&data.modification_date, time);
            std::strncat(text, ", ", sizeof text - std::strlen(text) - 1);
            std::strncat(text, time, sizeof text - std::strlen(text) - 1);
        }
        gm_2d_move_to(int16_t(icon.right + FLV_NAME_COLUMN_WIDTH), baseline);
        gm_2d_str_draw_to_fit(text, int16_t(rect->right - icon.right - FLV_NAME_COLUMN_WIDTH), 0);
    }
}

unsigned char flv_file_list_view_class::flv_desktop_traverse_function_f(FM_FILE_IDENTIFIER_TYPE* file, void* view)
{
    return static_cast<flv_file_list_view_class*>(view)->file_add_f(file) ? 1 : 0;
}

unsigned char flv_file_list_view_class::flv_desktop_traverse_dont_add_duplicates_function_f(
    FM_FILE_IDENTIFIER_TYPE* file, void* view)
{
    auto* list = static_cast<flv_file_list_view_class*>(view);
    // A file already listed answers 1, the same as an added one, so a duplicate does not count as
    // a failure.
    if (list->file_find_f(file) != -1) return 1;
    return list->file_add_f(file) ? 1 : 0;
}
