// The folder pop-up as a control: a combo box whose rows are places in the file
// system (see dcb_directory_combo_box.h for the rows, their record and the volume
// watch). The box hands its own rows, its parent and its idle switch to the rows.
//
// A 'DCBN' message carries a 32-bit argument, too small for the volume's address: it
// is the volume's index among the volumes the box announced since its last volume
// check began, and `announced_volume_get_f(argument, out)` gives the volume back. The
// index stays valid until the box's next volume check.
#pragma once

#include <cstdint>
#include <vector>

#include "dcb_directory_combo_box.h"
#include "pmc_popup_menu.h"

class dcb_directory_combo_box_class : public cmb_combo_box_class {
public:
    dcb_directory_combo_box_class();
    ~dcb_directory_combo_box_class() override;

    // Null with the error on the stack when the box cannot be made.
    static dcb_directory_combo_box_class* directory_combo_box_create_f(ve_view_class* parent, int16_t id,
                                                                       int16_t top, int16_t left, int16_t bottom,
                                                                       int16_t right);
    // Null when the enclosure's template has no such item (bounds and title).
    static dcb_directory_combo_box_class* directory_combo_box_create_from_template_f(
        ven_view_enclosure_class* enclosure, int16_t id);

    // Whether an error is pending.
    bool directory_combo_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                    int16_t right);

    void dispose() override;
    void idle() override;
    void activate() override;
    // A text row: a row of kind text in the record, then the combo box's row; the row
    // count, 0 when the row could not be made.
    int16_t row_append_string_f(const char* text) override;
    void empty_list() override;

    // The volume a 'DCBN' argument names; false for an argument that names none.
    bool announced_volume_get_f(int32_t argument, FM_FILE_IDENTIFIER_TYPE* out) const;

    dcb_directory_rows& rows() { return rows_; }
    const dcb_directory_rows& rows() const { return rows_; }

    // The rows' operations, on the box.
    uint8_t current_file_get_f(FM_FILE_IDENTIFIER_TYPE* out) const { return rows_.current_file_get_f(out); }
    uint8_t current_file_change_f(const FM_FILE_IDENTIFIER_TYPE* file) { return rows_.current_file_change_f(file); }
    uint8_t directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* d) { return rows_.directory_change_f(d); }
    uint8_t current_directory_change_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* d)
    {
        return rows_.current_directory_change_f(d);
    }
    uint8_t file_list_rebuild_f() { return rows_.file_list_rebuild_f(); }
    uint8_t volumes_add_f() { return rows_.volumes_add_f(); }
    uint8_t file_add_f(const FM_FILE_IDENTIFIER_TYPE* file) { return rows_.file_add_f(file); }
    uint8_t directory_files_add_f(const DIR_DIRECTORY_IDENTIFIER_TYPE* d, int32_t format)
    {
        return rows_.directory_files_add_f(d, format);
    }
    uint8_t file_data_get_f(DCD_FILE_DATA_TYPE* out, int32_t row) const { return rows_.file_data_get_f(out, row); }
    int32_t row_kind_get_f(int32_t row) const { return rows_.row_kind_get_f(row); }
    uint8_t file_get_f(FM_FILE_IDENTIFIER_TYPE* out, int32_t row) const { return rows_.file_get_f(out, row); }
    int32_t file_find_f(const FM_FILE_IDENTIFIER_TYPE* file) const { return rows_.file_find_f(file); }
    uint8_t file_select_f(const FM_FILE_IDENTIFIER_TYPE* file) { return rows_.file_select_f(file); }
    uint8_t file_volume_select_f(const FM_FILE_IDENTIFIER_TYPE* file) { return rows_.file_volume_select_f(file); }
    uint8_t file_selected_get_f(FM_FILE_IDENTIFIER_TYPE* out) const { return rows_.file_selected_get_f(out); }
    void mounted_volumes_change_check();

private:
    static dcb_combo_functions_type functions_for(dcb_directory_combo_box_class* box);

    dcb_directory_rows rows_;
    std::vector<FM_FILE_IDENTIFIER_TYPE> announced_;
};
