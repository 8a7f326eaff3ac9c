/*
 * Keeps a record of elements in step with the rows of a combo box, element and row sharing one
 * index, so that a selected row can be turned back into its file. An added row goes into the
 * record first and then to the box through its function table; when the box refuses it, the
 * element is taken out again. A rebuild empties both sides and walks from the current file up
 * through its folders. Listing the volumes counts them, and the idle and activation checks hold a
 * fresh walk against that count and the listed rows.
 */
#include "dcb_directory_combo_box.h"

#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "ut_utilities.h"

namespace {

// The row record: a memory-only record of kind 0 with the full header and one
// generic element per row.
constexpr int32_t kDcbRecordKind = 0;
constexpr int32_t kDcbRecordSize = 84;

// Shared by all instances, so a replacement walk affects every box until null is set again.
dcb_volumes_traverse_type g_dcb_traverse = nullptr;

bool dcb_traverse(vol_traverse_function_type function, void* data, uint8_t volumes_only)
{
    return g_dcb_traverse ? g_dcb_traverse(function, data, volumes_only)
                          : vol_desktop_traverse_f(function, data, volumes_only);
}

} // namespace

// The record is created with the constant as its element size while elements are copied in and out
// as this struct, so the two sizes must agree.
static_assert(sizeof(DCD_FILE_DATA_TYPE) == DCD_FILE_DATA_SIZE, "a row's element is 276 bytes");

void dcb_directory_rows::volumes_traverse_set(dcb_volumes_traverse_type traverse)
{
    g_dcb_traverse = traverse;
}

// Stores the function table without calling through it, so the owning box may still be under
// construction.
dcb_directory_rows::dcb_directory_rows(const dcb_combo_functions_type& box) : box_(box)
{
    fmi_file_identifier_null_set(&current_file_);
}

dcb_directory_rows::~dcb_directory_rows()
{
    dispose();
}

void dcb_directory_rows::init()
{
    volume_count_ = 0;
    last_volume_check_ = 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dcb_directory_rows::file_list_make_f()
{
    // Created on the first add. Until then, and after dispose, the pointer is null and the readers
    // treat that as no rows.
    if (!file_list_)
        file_list_ = dt_data_create_without_template_f(kDcbRecordKind, kDcbRecordSize, DCD_FILE_DATA_SIZE,
                                                       DT_ELEMENT_KIND_GENERIC);
    return file_list_;
}

int32_t dcb_directory_rows::row_count_get_f() const
{
    return file_list_ ? dt_data_element_count_get_f(file_list_) : 0;
}

// ---------------------------------------------------------------------------------
// The current file and its rows

uint8_t dcb_directory_rows::current_file_get_f(FM_FILE_IDENTIFIER_TYPE* out) const
{
    if (out) fmi_file_identifier_copy_e(&current_file_, out);
    return 1;
}

// A null file leaves the current one in place and still rebuilds the rows.
uint8_t dcb_directory_rows::current_file_change_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (file) fmi_file_identifier_copy_e(file, &current_file_);
    file_list_rebuild_f();
    if (box_.row_select) box_.row_select(box_.box, 0);
    return 1;
}

uint8_t dcb_directory_rows::directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory)
{
    // The identifier is filled in completely before anything changes, so on failure the current
    // file and the rows stay as they were.
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    if (!directory || !dir_directory_to_file_identifier_f(directory, &file)) return 0;
    return current_file_change_f(&file);
}

uint8_t dcb_directory_rows::current_directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory)
{
    return directory_change_f(directory);
}

uint8_t dcb_directory_rows::file_list_rebuild_f()
{
    empty_list();
    file_and_parents_add_f(&current_file_);
    if (box_.row_select) box_.row_select(box_.box, 0);
    return 1;
}

uint8_t dcb_directory_rows::file_add_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file_list_make_f()) return 0;
    if (!fm_file_visable_get_f(file)) return 1;

    DCD_FILE_DATA_TYPE element;
    std::memset(&element, 0, sizeof element);
    element.row_kind = DCB_ROW_FILE;
    fid_file_identifier_display_data_get_f(&element.display_data, file, ffr_file_format_get_f(file), nullptr, 0);
    fmi_file_identifier_copy_e(file, &element.file);
    // The element is appended, so its index equals the count before the insert; the same index
    // removes it again if the box refuses the row.
    const int32_t at = dt_data_element_count_get_f(file_list_);
    // The insert copies the element's bytes, display data included. From here the record's copy is
    // the one display_data_release frees; on failure nothing holds it, so it is released at once.
    if (dt_data_element_insert_e(file_list_, reinterpret_cast<const char*>(&element), at)) {
        fid_file_identifier_display_data_dispose(&element.display_data);
        return 0;
    }

    char name[257];
    name[0] = 0;
    fid_file_identifier_display_name_get_f(&element.display_data, file, name, int32_t(sizeof name));
    if (box_.row_append_string && !box_.row_append_string(box_.box, name)) {
        // The box refused the row: the element goes too, so rows and elements stay paired.
        fid_file_identifier_display_data_dispose(&element.display_data);
        dt_data_element_delete_e(file_list_, at);
        return 0;
    }
    // The count now includes the new row, which makes it the 1-based item number: with two rows
    // before, the new one sits at index 2 and the count is 3.
    if (box_.item_icon_set && element.display_data.icon)
        box_.item_icon_set(box_.box, dt_data_element_count_get_f(file_list_), element.display_data.icon);
    return 1;
}

// Rows run from the inside out: a file in folder A inside folder B on a volume gives file, A, B,
// volume, Computer. The result is 1 even if a single add failed.
uint8_t dcb_directory_rows::file_and_parents_add_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    file_add_f(file);
    // The desktop is added as a single row without a climb through its parent folders.
    if (!vol_desktop_indentifier_check_f(file)) {
        DIR_DIRECTORY_IDENTIFIER_TYPE folder;
        if (dir_file_identifier_directory_get_f(file, &folder)) {
            // A volume's root has no parent: the volume is the last folder added.
            for (;;) {
                FM_FILE_IDENTIFIER_TYPE named;
                fmi_file_identifier_null_set(&named);
                if (!dir_directory_to_file_identifier_f(&folder, &named)) break;
                file_add_f(&named);
                DIR_DIRECTORY_IDENTIFIER_TYPE parent;
                if (!dir_directory_parent_get_f(&folder, &parent)) break;
                folder = parent;
            }
        }
    }
    DIR_DIRECTORY_IDENTIFIER_TYPE computer;
    FM_FILE_IDENTIFIER_TYPE computer_file;
    fmi_file_identifier_null_set(&computer_file);
    // The Computer closes the list unless it is the starting file itself, which already has its
    // row.
    if (dir_directory_find_by_index_f(&computer, DIR_INDEX_COMPUTER_VIRTUAL) &&
        dir_directory_to_file_identifier_f(&computer, &computer_file) &&
        !fm_file_identifiers_equal(&computer_file, file))
        file_add_f(&computer_file);
    return 1;
}

uint8_t dcb_directory_rows::directory_files_add_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* directory, int32_t format)
{
    uint8_t result = 1;
    int32_t search = 0;
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    // The search reference carries the position from call to call, so it must stay the same
    // variable through the loop. It is disposed after the loop, which also covers the early stop.
    while (dir_file_next_get_f(directory, &search, nullptr, &item)) {
        if (item.file_name[0] == '.') continue;
        if (format != 0 && ffr_file_format_get_f(&item) != format) continue;
        result = file_add_f(&item);
        if (!result) break;
    }
    dir_directory_search_ref_dispose(search);
    return result;
}

// A text row needs an element too, or the indexes of later rows would no longer match the record.
// Its row kind makes file_get_f return 0 for it.
uint8_t dcb_directory_rows::row_append_string_f(const char* text)
{
    if (!file_list_make_f()) return 0;
    DCD_FILE_DATA_TYPE element;
    std::memset(&element, 0, sizeof element);
    element.row_kind = DCB_ROW_TEXT;
    fmi_file_identifier_null_set(&element.file);
    element.file.file_name[0] = 0;
    const int32_t at = dt_data_element_count_get_f(file_list_);
    if (dt_data_element_insert_e(file_list_, reinterpret_cast<const char*>(&element), at)) return 0;
    // Without an append function the record alone holds the row, and that counts as success.
    if (!box_.row_append_string) return 1;
    const uint8_t appended = box_.row_append_string(box_.box, text ? text : "");
    if (!appended) dt_data_element_delete_e(file_list_, at);
    return appended;
}

void dcb_directory_rows::display_data_release()
{
    if (!file_list_) return;
    const int32_t count = dt_data_element_count_get_f(file_list_);
    for (int32_t row = 0; row < count; ++row) {
        DCD_FILE_DATA_TYPE element;
        if (!dt_data_element_get_f(file_list_, &element, row, int16_t(sizeof element))) continue;
        // The element is a copy of the record's, so it is written back after the release;
        // otherwise the record would keep the display data as it was before.
        fid_file_identifier_display_data_dispose(&element.display_data);
        dt_data_element_set(file_list_, reinterpret_cast<const char*>(&element), row);
    }
}

// The display data must be released while the record still has its count, since the release walks
// the elements by it. The record itself stays for reuse.
void dcb_directory_rows::empty_list()
{
    display_data_release();
    if (box_.rows_empty) box_.rows_empty(box_.box);
    if (file_list_) dt_data_element_count_set_e(file_list_, 0);
}

// May run twice, as the destructor calls it after an explicit dispose: the null pointer makes the
// second call do nothing.
void dcb_directory_rows::dispose()
{
    display_data_release();
    if (file_list_) dt_data_dispose(file_list_);
    file_list_ = nullptr;
}

// ---------------------------------------------------------------------------------
// Rows and files

uint8_t dcb_directory_rows::file_data_get_f(DCD_FILE_DATA_TYPE* out, int32_t row) const
{
    if (!file_list_ || !out || row < 0 || row >= dt_data_element_count_get_f(file_list_)) return 0;
    return dt_data_element_get_f(file_list_, out, row, int16_t(sizeof *out)) ? 1 : 0;
}

int32_t dcb_directory_rows::row_kind_get_f(int32_t row) const
{
    DCD_FILE_DATA_TYPE element;
    return file_data_get_f(&element, row) ? element.row_kind : -1;
}

uint8_t dcb_directory_rows::file_get_f(FM_FILE_IDENTIFIER_TYPE* out, int32_t row) const
{
    DCD_FILE_DATA_TYPE element;
    if (!file_data_get_f(&element, row) || element.row_kind != DCB_ROW_FILE || !element.file.file_name[0]) return 0;
    if (out) fmi_file_identifier_copy_e(&element.file, out);
    return 1;
}

// Compares row by row from the top, so with duplicates the uppermost wins.
int32_t dcb_directory_rows::file_find_f(const FM_FILE_IDENTIFIER_TYPE* file) const
{
    if (!file) return -1;
    const int32_t count = row_count_get_f();
    for (int32_t row = 0; row < count; ++row) {
        DCD_FILE_DATA_TYPE element;
        if (file_data_get_f(&element, row) && fm_file_identifiers_equal(&element.file, file)) return row;
    }
    return -1;
}

uint8_t dcb_directory_rows::file_select_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    const int32_t row = file_find_f(file);
    if (box_.row_select) box_.row_select(box_.box, row >= 0 ? row : 0);
    return row >= 0 ? 1 : 0;
}

uint8_t dcb_directory_rows::file_volume_select_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    FM_FILE_IDENTIFIER_TYPE volume;
    fmi_file_identifier_null_set(&volume);
    // With a null file the search runs on the null identifier set above.
    if (file) vol_file_volume_indentifier_get_f(file, &volume);
    return file_select_f(&volume);
}

uint8_t dcb_directory_rows::file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* out) const
{
    // A box without a selection function counts as having no selection.
    const int32_t row = box_.row_selected_get ? box_.row_selected_get(box_.box) : -1;
    if (row < 0) return 0;
    return file_get_f(out, row);
}

// ---------------------------------------------------------------------------------
// Volumes

unsigned char dcb_directory_rows::volume_add_visit(FM_FILE_IDENTIFIER_TYPE* item, void* data)
{
    auto* rows = static_cast<dcb_directory_rows*>(data);
    ++rows->volume_count_;
    return rows->file_add_f(item);
}

uint8_t dcb_directory_rows::volumes_add_f()
{
    // This count is the baseline for later checks. A check does not update it, so a change is
    // reported again at the next check until the volumes are listed anew.
    volume_count_ = 0;
    const bool result = dcb_traverse(volume_add_visit, this, 1);
    if (box_.idle_change) box_.idle_change(box_.box, 1);
    return result ? 1 : 0;
}

// Called for a volume met on the walk: an unlisted one is announced, a listed one is ticked off
// volumes_left_. The identifier is handed on by pointer, so the receiver must copy it to keep it.
unsigned char dcb_directory_rows::volume_check_visit(FM_FILE_IDENTIFIER_TYPE* item, void* data)
{
    auto* rows = static_cast<dcb_directory_rows*>(data);
    if (rows->file_find_f(item) == -1) {
        if (rows->box_.parent_message_send)
            rows->box_.parent_message_send(rows->box_.box, DCB_MESSAGE_VOLUME_NEW, reinterpret_cast<intptr_t>(item));
    } else {
        --rows->volumes_left_;
    }
    return 1;
}

void dcb_directory_rows::mounted_volumes_change_check()
{
    // Starts from the listed count and ends with the volumes not met again. With three listed, one
    // unmounted and one new, the walk announces the new one, ticks off two and leaves 1, so the
    // gone message follows.
    volumes_left_ = volume_count_;
    if (volumes_left_ <= 0) return;
    dcb_traverse(volume_check_visit, this, 1);
    if (volumes_left_ > 0 && box_.parent_message_send)
        box_.parent_message_send(box_.box, DCB_MESSAGE_VOLUME_GONE, 0);
}

void dcb_directory_rows::idle()
{
    const int32_t now = ut_ticks_get_f();
    if (now - last_volume_check_ > DCB_VOLUME_CHECK_TICKS) {
        mounted_volumes_change_check();
        // Set here and not in the check itself, so a check made on activation does not postpone
        // the next idle one.
        last_volume_check_ = now;
    }
}

void dcb_directory_rows::activate()
{
    mounted_volumes_change_check();
}
