// The rows of the folder pop-up: places in the file system shown by their display
// name and icon, either the path of a file (the file, its folders up to the volume,
// then the Computer) or the mounted volumes. Behind the visible rows a record keeps
// one element per row with the row's file and display data, so that a chosen row is
// turned back into a file. A box that lists volumes watches them and tells its parent
// when one is mounted ('DCBN') or gone ('DCBG').
//
// The rows themselves are the combo box's: this part reaches them, the parent and the
// idle switch through the box's functions, so that any combo box control can carry it.
#pragma once

#include <cstdint>

#include "fid_file_identifier_display.h"
#include "fm_files.h"
#include "tv_types.h"

struct DT_DATA_HEADER_TYPE_STRUCT;

// Messages to the parent.
constexpr int32_t DCB_MESSAGE_VOLUME_NEW = int32_t(fourcc("DCBN"));   // argument: the volume's identifier
constexpr int32_t DCB_MESSAGE_VOLUME_GONE = int32_t(fourcc("DCBG"));  // argument: 0
// Ticks between two volume checks of the idle pass (10 seconds).
constexpr int32_t DCB_VOLUME_CHECK_TICKS = 600;
// Row kinds.
enum : int32_t {
    DCB_ROW_FILE = 0,
    DCB_ROW_TEXT = 1,
};

#pragma pack(push, 2)
// One row's element.
struct DCD_FILE_DATA_TYPE {
    int32_t row_kind;
    FM_FILE_IDENTIFIER_TYPE file;  // a text row's has an empty name
    FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE display_data;
};
#pragma pack(pop)
static_assert(sizeof(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE) <= 8, "display data fits its 8 bytes");
static_assert(offsetof(DCD_FILE_DATA_TYPE, file) == 4, "the file follows the row kind");
static_assert(offsetof(DCD_FILE_DATA_TYPE, display_data) == 268, "the display data follows the file");
constexpr int32_t DCD_FILE_DATA_SIZE = 276;

// What the box offers this part: its own rows, its parent and its idle switch.
struct dcb_combo_functions_type {
    void* box = nullptr;
    // Appends a row of text to the box's own rows; 0 when it could not.
    uint8_t (*row_append_string)(void* box, const char* text) = nullptr;
    void (*rows_empty)(void* box) = nullptr;
    void (*row_select)(void* box, int32_t row) = nullptr;
    int32_t (*row_selected_get)(void* box) = nullptr;  // -1 when none
    // Gives menu item `item` (1-based) the icon.
    void (*item_icon_set)(void* box, int32_t item, void* icon) = nullptr;
    int32_t (*parent_message_send)(void* box, int32_t message, intptr_t argument) = nullptr;
    void (*idle_change)(void* box, uint8_t flag) = nullptr;
};

// How the mounted volumes are walked (the desktop traversal; tests give their own).
typedef bool (*dcb_volumes_traverse_type)(vol_traverse_function_type function, void* data, uint8_t volumes_only);

class dcb_directory_rows {
public:
    explicit dcb_directory_rows(const dcb_combo_functions_type& box);
    ~dcb_directory_rows();
    dcb_directory_rows(const dcb_directory_rows&) = delete;
    dcb_directory_rows& operator=(const dcb_directory_rows&) = delete;

    // Sets the volume count and the last check to 0 (the box's initialisation).
    void init();

    uint8_t current_file_get_f(FM_FILE_IDENTIFIER_TYPE* out) const;
    // The file becomes current, the rows are rebuilt and row 0 selected; 1.
    uint8_t current_file_change_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // The folder as a file made current; 0 when it cannot be named as a file.
    uint8_t directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory);
    uint8_t current_directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory);
    // Empties the rows, adds the current file and its parents, selects row 0; 1.
    uint8_t file_list_rebuild_f();
    // Adds every mounted volume and turns idle calls on; the traversal's result.
    uint8_t volumes_add_f();
    // Adds a row for a visible file (an invisible one is skipped with 1); 0 only when
    // the row record cannot be made.
    uint8_t file_add_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // Adds the file, its folders up to its volume, then the Computer.
    uint8_t file_and_parents_add_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // Adds the folder's files of `format` (all with 0) whose names do not begin with
    // '.'; stops at the first failing add. The last add's result, 1 when none.
    uint8_t directory_files_add_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory, int32_t format);
    // Appends a text row; 0 when the row record cannot be made.
    uint8_t row_append_string_f(const char* text);
    // Releases the rows' display data and empties the rows and the record.
    void empty_list();

    uint8_t file_data_get_f(DCD_FILE_DATA_TYPE* out, int32_t row) const;
    // The row's kind; -1 when there is no such row.
    int32_t row_kind_get_f(int32_t row) const;
    // 1 when the row is a file row with a named file, copied to `out`.
    uint8_t file_get_f(FM_FILE_IDENTIFIER_TYPE* out, int32_t row) const;
    // The first row holding the file; -1 when none.
    int32_t file_find_f(const FM_FILE_IDENTIFIER_TYPE* file) const;
    // Selects the file's row, or row 0 when it is not listed; whether it was found.
    uint8_t file_select_f(const FM_FILE_IDENTIFIER_TYPE* file);
    uint8_t file_volume_select_f(const FM_FILE_IDENTIFIER_TYPE* file);
    uint8_t file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* out) const;
    int32_t row_count_get_f() const;

    // The idle pass: a volume check when more than 600 ticks passed since the last.
    void idle();
    // The box was activated: a volume check.
    void activate();
    // Tells the parent about volumes mounted since and volumes gone; nothing for a
    // box that lists no volumes.
    void mounted_volumes_change_check();
    // Releases the rows' display data and the row record.
    void dispose();

    int32_t volume_count_get_f() const { return volume_count_; }
    int32_t last_volume_check_get_f() const { return last_volume_check_; }
    DT_DATA_HEADER_TYPE_STRUCT** file_list_get_f() const { return file_list_; }

    // Tests replace the walk over the mounted volumes; null restores the desktop's.
    static void volumes_traverse_set(dcb_volumes_traverse_type traverse);

private:
    DT_DATA_HEADER_TYPE_STRUCT** file_list_make_f();
    void display_data_release();
    static unsigned char volume_add_visit(FM_FILE_IDENTIFIER_TYPE* item, void* data);
    static unsigned char volume_check_visit(FM_FILE_IDENTIFIER_TYPE* item, void* data);

    dcb_combo_functions_type box_;
    FM_FILE_IDENTIFIER_TYPE current_file_;
    DT_DATA_HEADER_TYPE_STRUCT** file_list_ = nullptr;
    int32_t last_volume_check_ = 0;
    int32_t volume_count_ = 0;
    int32_t volumes_left_ = 0;
};
