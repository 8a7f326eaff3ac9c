/*
 * Pairs one file item with the prepared display data its icon is drawn from, and answers clicks,
 * drops, help and saving according to whether it holds anything. The flag empty_ governs the rest:
 * display_data_ is drawn only while it is 0, and empty() releases that data before another item is
 * prepared. Creation goes through file_set_f, which leaves fixed_ alone, while drops and restoring
 * go through file_change_f, which clears it. save_e stores a path under the button's id, and
 * restore_e looks it up by the same id.
 */
#include "fbn_file_button.h"

#include <cstring>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "st_strings.h"
#include "en_environment.h"
#include "fp_file_path.h"
#include "ven_view_enclosure.h"

namespace {

constexpr int32_t FBN_FILE_PATH_KIND = 26;

}  // namespace

fbn_file_button_class::~fbn_file_button_class() = default;

fbn_file_button_class* fbn_file_button_class::file_button_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                   int16_t left, int16_t bottom, int16_t right,
                                                                   const FM_FILE_IDENTIFIER_TYPE* file,
                                                                   unsigned char framed, unsigned char toggle_max,
                                                                   icb_title_position_type position)
{
    auto* button = new fbn_file_button_class;
    button->file_button_init_e(parent, id, top, left, bottom, right, file, framed, toggle_max, position);
    if (em_error_occurred_f()) {
        button->dispose();
        return nullptr;
    }
    return button;
}

fbn_file_button_class* fbn_file_button_class::file_button_create_from_template_f(
    ven_view_enclosure_class* parent, int16_t item, const FM_FILE_IDENTIFIER_TYPE* file, unsigned char framed,
    unsigned char toggle_max, icb_title_position_type position)
{
    if (!parent) return nullptr;
    gm_2d_rect_type r;
    char title[257];
    // The title is not passed on, but an item whose title cannot be read still gives null.
    if (!parent->template_item_bounds_get_f(item, &r) || !parent->template_item_title_get_f(item, title))
        return nullptr;
    return file_button_create_f(parent, item, r.top, r.left, r.bottom, r.right, file, framed, toggle_max, position);
}

bool fbn_file_button_class::file_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, const FM_FILE_IDENTIFIER_TYPE* file,
                                               unsigned char framed, unsigned char toggle_max,
                                               icb_title_position_type position)
{
    if (icon_button_init_e(parent, id, top, left, bottom, right, 0, framed, toggle_max, "", position, 0))
        return true;
    // An item given at creation makes the button fixed: save_e then skips it, and the help shows
    // its name instead of its path. file_set_f below keeps this flag, where file_change_f would
    // clear it.
    fixed_ = file ? 1 : 0;
    // Must be 1 before file_set_f, which starts with empty(): with 0, that would dispose display
    // data not yet prepared.
    empty_ = 1;
    max_set(toggle_max);
    display_data_.icon = nullptr;
    file_set_f(file);
    return em_error_occurred_f();
}

uint8_t fbn_file_button_class::file_get_f(FM_FILE_IDENTIFIER_TYPE* out) const
{
    if (empty_ || !out) return 0;
    fmi_file_identifier_copy_e(&file_, out);
    return 1;
}

uint8_t fbn_file_button_class::file_set_f(const FM_FILE_IDENTIFIER_TYPE* item)
{
    empty();
    if (item) {
        fmi_file_identifier_copy_e(item, &file_);
        // A non-zero answer means the icon data is ready, so empty_ becomes 0. On zero the button
        // counts as empty although file_ already has the copy, and file_get_f will not hand it
        // out.
        empty_ = fid_file_identifier_display_data_get_f(&display_data_, item, ffr_file_format_get_f(item), nullptr,
                                                        0)
                     ? 0
                     : 1;
    }
    return 1;
}

uint8_t fbn_file_button_class::file_change_f(const FM_FILE_IDENTIFIER_TYPE* item)
{
    file_set_f(item);
    clear(nullptr);
    update(1);
    fixed_ = 0;
    return 1;
}

void fbn_file_button_class::empty()
{
    // Keeps the same display data from being disposed twice, as file_set_f and dispose() may both
    // arrive here with nothing held.
    if (empty_) return;
    fid_file_identifier_display_data_dispose(&display_data_);
    empty_ = 1;
}

void fbn_file_button_class::dispose()
{
    empty();
    icb_icon_button_class::dispose();
}

uint8_t fbn_file_button_class::drag_file_acceptable_f(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE*)
{
    return 1;
}

bool fbn_file_button_class::drag_file_receive_e(void*, gm_2d_point_type*, FM_FILE_IDENTIFIER_TYPE* file)
{
    file_change_f(file);
    return false;
}

// The caller's message and argument are dropped: a filled button sends FBN_MESSAGE_OPEN with 1, an
// empty one sends 0 with 0.
int32_t fbn_file_button_class::parent_message_send_f(int32_t, int32_t)
{
    if (empty_) return ve_view_class::parent_message_send_f(0, 0);
    return ve_view_class::parent_message_send_f(FBN_MESSAGE_OPEN, 1);
}

int32_t fbn_file_button_class::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    ve_view_class::mouse_down_f(point, modifiers, when);
    if (empty_) {
        // Calls the ve_view_class version by name, because this class's override would replace
        // FBN_MESSAGE_SET with 0 on an empty button.
        ve_view_class::parent_message_send_f(FBN_MESSAGE_SET, 0);
    } else {
        empty();
        clear(nullptr);
        update(1);
    }
    return 0;
}

uint8_t fbn_file_button_class::help_name_get_f(char* text, int16_t size)
{
    if (empty_) return icb_icon_button_class::help_name_get_f(text, size);
    char name[1024] = {};
    if (fixed_) fmi_file_identifier_name_get_f(&file_, name, int32_t(sizeof name));
    else fm_file_identifier_path_get_f(&file_, name, int32_t(sizeof name));
    st_str_copy_f(text, name, int16_t(size));
    return 1;
}

int32_t fbn_file_button_class::help_description_get_f(char* text, int16_t size, gm_2d_point_type*)
{
    if (empty_) {
        st_str_copy_f(text, "Right-click to add shortcut to the selected disk, folder or file", int16_t(size));
        return 0;
    }
    FM_FILE_IDENTIFIER_TYPE application;
    en_application_file_identifier_get(&application);
    if (fm_file_identifiers_equal(&file_, &application))
        st_str_copy_f(text, "Lists the open animations and palettes", int16_t(size));
    else
        st_str_copy_f(text, "Right-click to remove shortcut", int16_t(size));
    return 0;
}

void fbn_file_button_class::icon_draw()
{
    if (empty_) return;
    gm_2d_rect_type bounds;
    bounds_get(&bounds);
    fid_file_identifier_display_icon_draw(&display_data_, &bounds);
}

bool fbn_file_button_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // Having nothing to store is not an error: false means success here and true a failure.
    if (empty_ || fixed_ || !record) return false;
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_field_hndl_get_f(record, FBN_SAVE_KIND);
    if (!directory)
        directory = dt_data_element_add_without_template_f(record, -1, FBN_SAVE_KIND, 84, 4, DT_ELEMENT_KIND_DATA_HNDL);
    if (!directory) return true;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return true;
    auto** path_record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
    fp_file_path_set_e(path, &file_);
    if (!em_error_occurred_f()) {
        // The id is the key restore_e searches by, so it is set before the record goes into the
        // directory.
        dt_data_id_set(path_record, id_get_f());
        dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(directory), path_record, 0);
    }
    if (em_error_occurred_f()) {
        dt_data_dispose(path_record);
        return true;
    }
    return false;
}

bool fbn_file_button_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return false;
    DT_DATA_HEADER_TYPE_STRUCT** directory = dt_data_field_hndl_get_f(record, FBN_SAVE_KIND);
    if (!directory) return false;
    DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_element_hndl_find_f(directory, FBN_FILE_PATH_KIND, id_get_f());
    if (!found) return false;
    auto path = reinterpret_cast<fp_file_path_hndl>(found);
    // A missing record or a file that cannot be found again leaves the button as it was and is not
    // reported as an error.
    if (fp_file_path_update_e(path) != FP_FOUND) return false;
    FM_FILE_IDENTIFIER_TYPE item;
    fmi_file_identifier_null_set(&item);
    fp_file_identifier_set_e(path, &item);
    // file_change_f also clears fixed_, so the next save_e stores the restored item again.
    file_change_f(&item);
    return false;
}
