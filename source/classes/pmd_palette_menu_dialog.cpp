/*
 * Runs a modal dialog over one document's list of file paths and holds the routine that drops
 * paths whose files are not found. The static entry point hands the document's list to the dialog,
 * waits for the answer and disposes the dialog. While it runs, the file view and the button
 * handling work on the same record, data_modified_get_f. The handler therefore deletes from the
 * record first and rebuilds the view afterwards, which keeps rows and elements in step.
 */
#include "pmd_palette_menu_dialog.h"

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "flv_file_list_view.h"
#include "fp_file_path.h"
#include "st_strings.h"

bool pm_palette_menu_pallette_remove_missing_hndl_f(DT_DATA_HEADER_TYPE_STRUCT** list)
{
    if (!list) return false;
    bool removed = false;
    // Counting down lets a deletion renumber just the elements already visited; after deleting
    // element 2 of 4, the loop goes on at 1.
    for (int32_t i = dt_data_element_count_get_f(list) - 1; i >= 0; --i) {
        DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_get_f(list, i);
        if (!path) continue;
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        em_error_count_guard quiet;
        if (fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(path), &file) == FP_FOUND) continue;
        dt_data_element_data_hndl_delete(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(list), path);
        removed = true;
    }
    return removed;
}

bool pmd_palette_menu_dialog_class::do_f(int32_t document)
{
    auto** data = dt_data_hndl(dc_document_data_hndl_get_f(document));
    if (!data) return false;
    auto* dialog = new pmd_palette_menu_dialog_class;
    dialog->document_ = document;
    char title[256] = {};
    st_string_get_f(title, PMD_TEXT_TITLE);
    // A failed start leaves its error and has disposed the dialog.
    if (dialog->data_dialog_init_e(PMD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, PMD_TEMPLATE, data) == -1 ||
        em_error_occurred_f())
        return false;
    const int32_t result = dialog->modal_handle_f();
    // The id is read from the dialog, so the comparison has to come before dispose.
    const bool ok = result == dialog->item_id_ok_get_f();
    dialog->dispose();
    return ok;
}

uint8_t pmd_palette_menu_dialog_class::item_create_f(int16_t item)
{
    if (item != PMD_ITEM_LIST) return dtd_data_dialog_class::item_create_f(item);
    list_ = flv_file_list_view_class::file_list_view_create_from_template_f(this, PMD_ITEM_LIST);
    if (list_) list_->file_path_array_display_f(data_modified_get_f());
    return 1;
}

int32_t pmd_palette_menu_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    DT_DATA_HEADER_TYPE_STRUCT** data = data_modified_get_f();
    if (!data) return 0;
    // Messages the base class answers end here; the two remove buttons see what it leaves.
    if (dtd_data_dialog_class::childs_message_f(child, message, argument)) return 1;
    const int32_t id = child ? child->id_get_f() : -1;
    if (id == PMD_ITEM_REMOVE_MISSING) {
        if (pm_palette_menu_pallette_remove_missing_hndl_f(data) && list_) list_->file_list_rebuild_f();
    } else if (id == PMD_ITEM_REMOVE && list_) {
        const int32_t row = list_->row_selected_get_f();
        if (row >= 0) {
            // Rows follow the list's elements, so the row names its path record.
            DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_get_f(data, row);
            if (path)
                dt_data_element_data_hndl_delete(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(data), path);
            list_->file_list_rebuild_f();
        }
    }
    // Tested after each message that gets this far, not just after a removal, so a list that was
    // empty from the start also disables both buttons.
    if (dt_data_element_count_get_f(data) == 0) {
        if (ve_view_class* remove_missing = child_find_f(PMD_ITEM_REMOVE_MISSING)) remove_missing->enable_change(0);
        if (ve_view_class* remove = child_find_f(PMD_ITEM_REMOVE)) remove->enable_change(0);
    }
    return 1;
}
