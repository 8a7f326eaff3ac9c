/*
 * Opens a modal dialog on a data record and keeps a field list, a tree, an elements pop-up and a
 * set of texts in step. Two positions matter: record_, the root that the tree starts from and idle
 * verifies, and the record held by display_, which the field list, texts and pop-up describe.
 * data_hndl_set moves both, displayed_set only the second, and both refill the texts through
 * item_values_set_e. Buttons, pop-up choices and tree clicks reach those setters through
 * childs_message_f. do_f hands over the record only after the dialog exists and disposes of the
 * dialog once the modal loop ends.
 */
#include "dtbw_data_browser_window.h"

#include <cstdio>
#include <cstring>

#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data.h"
#include "dtd_dictionary.h"
#include "dtdv_data_display_view.h"
#include "dts_swap.h"
#include "dn_dance.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "hms_human_skeleton.h"
#include "ky_key_frame.h"
#include "dgt_dialog_template.h"
#include "veh_view_hooks.h"
#include "mn_menus.h"
#include "pl_window.h"
#include "pmc_popup_menu.h"
#include "sk_skeleton.h"
#include "st_strings.h"
#include "vw_view_window.h"

gm_2d_rect_type dbtw_data_display_bounds = {0, 0, 0, 0};

namespace {

constexpr char kTitle[] = "Data Browser";
constexpr char kVerifier[] = "Brower";
constexpr int16_t kBarWidth = 16;
constexpr int16_t kHierarchyCellWidth = 195;
// Tall enough for the two text lines of a box label, whose baselines lie 15 and 2 units above the
// box's bottom edge. These sizes replace the ones the view was made with.
constexpr int16_t kHierarchyCellHeight = 30;

bool option_held()
{
    return (pl::key_modifiers() & pl::mod_option) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Running

bool dtbw_data_browser_window_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    auto* dialog = new dtbw_data_browser_window_class;
    // A failed start has disposed the dialog.
    if (dialog->dialog_init_e(DTBW_WINDOW_KIND, DTBW_WINDOW_DEFINITION, kTitle) == -1) return false;
    if (em_error_occurred_f()) {
        dialog->dispose();
        return false;
    }
    dialog->data_hndl_set(record);
    gm_2d_rect_type items{};
    dialog->childrens_bounds_get(&items);
    dialog->size_set(int16_t(items.right + 6), int16_t(items.bottom + 6));
    dialog->resize();
    dialog->center_on_screen();
    const bool ok = dialog->modal_handle_f() == dialog->item_id_ok_get_f();
    dialog->dispose();
    return ok;
}

// Ends the browser's hold on the records but frees only duplicate_; a record passed in is left
// alone. The pointers are nulled before the base class runs, so a call to item_values_set_e during
// its teardown would find no shown record and return at once.
void dtbw_data_browser_window_class::dispose()
{
    // The views let go of the records before a duplicate made here goes.
    if (display_) display_->data_hndl_set(nullptr);
    if (hierarchy_) hierarchy_->data_hndl_set(nullptr);
    record_ = nullptr;
    if (duplicate_) dt_data_dispose(duplicate_);
    duplicate_ = nullptr;
    display_ = nullptr;
    hierarchy_ = nullptr;
    elements_ = nullptr;
    documents_ = nullptr;
    dic_dialog_class::dispose();
}

// ---------------------------------------------------------------------------------
// Creation

uint8_t dtbw_data_browser_window_class::item_create_f(int16_t item)
{
    if (item == DTBW_ITEM_ELEMENTS) {
        elements_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        return elements_ ? 1 : 0;
    }
    if (item == DTBW_ITEM_DOCUMENTS) {
        documents_ = cmb_combo_box_class::combo_box_create_from_template_f(this, item, 0, 0, 0);
        if (!documents_) return 0;
        // One row goes in for every slot, used or not, so a row's position equals its slot number
        // and childs_message_f can take the chosen row as the slot.
        for (int32_t slot = 0; slot < DTBW_DOCUMENT_SLOTS; ++slot) {
            char row[300];
            char name[256] = {};
            if (dc_document_hndl_get_f(slot) && dc_document_name_get(slot, name))
                std::snprintf(row, sizeof row, "%ld %s", long(slot), name);
            else
                std::snprintf(row, sizeof row, "Unused");
            documents_->row_append_string_f(row);
        }
        // An error left standing from the slot lookups would look like a failed start to do_f.
        em_error_reset();
        return 1;
    }
    // The views' area is no view of its own.
    if (item == DTBW_ITEM_DISPLAY) return 1;
    if (template_item_type_get_f(item) == DGT_ITEM_BUTTON && veh_hooks.template_button_create) {
        uint8_t role = 0;
        if (item == item_id_ok_get_f()) role = 1;
        else if (item == item_id_cancel_get_f()) role = 2;
        return veh_hooks.template_button_create(this, item, role);
    }
    return dic_dialog_class::item_create_f(item);
}

void dtbw_data_browser_window_class::create_e()
{
    text_size_set(DTBW_TEXT_SIZE);
    // A failure here leaves both views null, which is why later code tests them. The general error
    // is reported only if none is pending, so it does not cover the first cause.
    if (!template_set_f(DTBW_TEMPLATE) || template_items_create_e()) {
        if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return;
    }
    char empty[1] = {};
    item_string_set_e(DTBW_ITEM_HANDLE_TEXT, empty);
    gm_2d_rect_type r{};
    template_item_bounds_get_f(DTBW_ITEM_DISPLAY, &r);
    dbtw_data_display_bounds = r;
    // The split is taken at half the right edge. With left 10 and right 610 it is 305: the field
    // list runs from 10 to 289, its bar from 289 to 305, the tree from 305 to 594 and its vertical
    // bar from 594 to 610.
    const int16_t half = int16_t(r.right / 2);
    display_ = dtdv_data_display_view_class::create_data_display_view_f(this, DTBW_ITEM_DISPLAY, r.top, r.left,
                                                                        r.bottom, int16_t(half - kBarWidth));
    if (display_)
        // The views scroll by whole rows and columns: one step is one cell.
        display_->scroll_initialize_e(DTBW_ITEM_DISPLAY_BAR, 1, r.top, int16_t(half - kBarWidth), r.bottom, half, 0,
                                      10000, 0, 1);
    hierarchy_ = dthv_data_hierarchical_view_class::create_data_hierarchical_view_f(
        this, DTBW_ITEM_HIERARCHY, r.top, half, r.bottom, int16_t(r.right - kBarWidth));
    if (hierarchy_) {
        hierarchy_->cell_width_set(kHierarchyCellWidth);
        hierarchy_->cell_height_set(kHierarchyCellHeight);
        // The upper limits given to the tree's two bars stand only until a record is set, when the
        // tree view replaces them with that tree's own size.
        hierarchy_->scroll_initialize_e(DTBW_ITEM_HIERARCHY_V_BAR, 1, r.top, int16_t(r.right - kBarWidth), r.bottom,
                                        r.right, 0, 30000, 0, 1);
        hierarchy_->scroll_initialize_e(DTBW_ITEM_HIERARCHY_H_BAR, 0, r.bottom, half, int16_t(r.bottom + kBarWidth),
                                        int16_t(r.right - kBarWidth), 0, 10000, 0, 1);
    }
    data_hndl_set(nullptr);
    dic_dialog_class::create_e();
}

// ---------------------------------------------------------------------------------
// Browsing

void dtbw_data_browser_window_class::data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // item_values_set_e has to run after the views are set, because it asks display_ which record
    // is shown. A null record leaves the views with nothing to draw and the unit scale as it was.
    record_ = record;
    if (display_) display_->data_hndl_set(record);
    if (hierarchy_) hierarchy_->data_hndl_set(record);
    if (record) {
        // Lengths in the value texts are shown in the record's own scale.
        const int32_t kind = dt_data_kind_get_f(record);
        float scale = 1.0f;
        if (kind == DT_DATA_KIND_DANCER) {
            DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(record);
            // A dancer's own scale is multiplied by its skeleton's factor, so 2.0 and 0.5 give
            // 1.0. Without a skeleton the dancer's scale stands alone, and kinds other than these
            // two stay at 1.0.
            scale = dr_dancer_scale_get_f(record) * (skeleton ? sk_skeleton_unitize_scale_factor_get_f(skeleton) : 1.0f);
        } else if (kind == DT_DATA_KIND_SKELETON) {
            scale = sk_skeleton_unitize_scale_factor_get_f(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(record));
        }
        dttr_unit_scale = scale;
        em_error_reset();
    }
    item_values_set_e();
    touch(nullptr);
}

DT_DATA_HEADER_TYPE_STRUCT** dtbw_data_browser_window_class::displayed_get_f() const
{
    return display_ ? display_->data_hndl_get_f() : record_;
}

void dtbw_data_browser_window_class::displayed_set(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // Moves only the field list, texts and elements pop-up. record_, the tree and the unit scale
    // stay as they are, and idle goes on verifying the browsed record.
    if (display_) display_->data_hndl_set(record);
    item_values_set_e();
}

void dtbw_data_browser_window_class::text_set(int16_t item, const char* text)
{
    char copy[300];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    item_string_set_e(item, copy);
}

void dtbw_data_browser_window_class::item_values_set_e()
{
    DT_DATA_HEADER_TYPE_STRUCT** shown = displayed_get_f();
    if (!shown) return;
    const dtd_kind_record_type* declaration = dttr_data_declaration_kind_table_find_f(shown);
    const int32_t kind = dt_data_kind_get_f(shown);
    char text[300];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(shown));
    text_set(DTBW_ITEM_HANDLE, text);
    text_set(DTBW_ITEM_HANDLE_TEXT, text);
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(*shown));
    text_set(DTBW_ITEM_MASTER_POINTER, text);
    std::snprintf(text, sizeof text, "%ld", long(kind));
    text_set(DTBW_ITEM_KIND_NUMBER, text);
    // The kind is split into bytes from the highest down, so 0x41424344 reads ABCD whatever the
    // machine's byte order.
    const char four[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
    std::snprintf(text, sizeof text, "%.4s", four);
    text_set(DTBW_ITEM_KIND_CHARS, text);
    text_set(DTBW_ITEM_TYPE_NAME, declaration ? declaration->type_name : "");
    text_set(DTBW_ITEM_KIND_NAME, declaration ? declaration->kind_name : "");
    // The handle type and header path are not part of this store's declarations.
    text_set(DTBW_ITEM_HANDLE_TYPE_NAME, "");
    text_set(DTBW_ITEM_HEADER_PATH, "");

    if (!elements_) return;
    // Emptied before the element kind is tested, so rows of the previous record do not stay when
    // this one's elements are not records.
    elements_->empty_list();
    if (dt_data_element_kind_get_f(shown) != DT_FIELD_KIND_DATA_HNDL) return;
    const int32_t count = dt_data_element_count_get_f(shown);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(shown, i);
        // A null element still gets a row, with an id of -1, because childs_message_f uses the row
        // number as the element index. Leaving it out would shift the rows after it onto the wrong
        // elements.
        const long id = child ? long(dt_data_id_get_f(child)) : -1L;
        const dtd_kind_record_type* child_declaration = child ? dttr_data_declaration_kind_table_find_f(child) : nullptr;
        if (child_declaration)
            std::snprintf(text, sizeof text, "%ld %s Id-%ld", long(i), child_declaration->kind_name, id);
        else
            std::snprintf(text, sizeof text, "%ld Id-%ld", long(i), id);
        elements_->row_append_string_f(text);
    }
    em_error_reset();
}

void dtbw_data_browser_window_class::idle()
{
    dic_dialog_class::idle();
    if (!verifying_ || !record_) return;
    if (dt_data_verify_f(record_, kVerifier)) {
        text_set(DTBW_ITEM_VERDICT, "good");
        return;
    }
    em_error_reset();
    text_set(DTBW_ITEM_VERDICT, "bad");
    // Once: the check stops until Verify turns it on again.
    verifying_ = 0;
    em_error_report_with_string("Data bad");
}

int32_t dtbw_data_browser_window_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    const int32_t id = child ? child->id_get_f() : -1;
    switch (id) {
    case DTBW_ITEM_TOP_DOCUMENT: {
        const int32_t document = dc_top_document_find_layer_f(-1, VW_WINDOW_LAYER_DOCUMENT);
        if (char** data = document >= 0 ? dc_document_data_hndl_get_f(document) : nullptr)
            data_hndl_set(dt_data_hndl(data));
        return 1;
    }
    case DTBW_ITEM_FIRST_DANCER: {
        const int32_t document = dc_top_document_find_layer_f(-1, VW_WINDOW_LAYER_DOCUMENT);
        // The way to the dancer goes from the front document to its window, the window's selection
        // and the first selected id. Where a link is missing the browser stays on its present
        // record.
        if (document < 0) return 1;
        const int32_t window = vw_view_window_find_layer_f(document, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT);
        DS_DANCE_SELECTION_TYPE_STRUCT** selection = window != -1 ? dn_dance_window_selection_get(window) : nullptr;
        if (!selection) return 1;
        const int32_t dancer_id = dn_dance_selection_dancer_id_get_f(selection, 0);
        if (DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_id >= 0 ? dn_dancer_hndl_get_f(document, dancer_id) : nullptr)
            data_hndl_set(dancer);
        em_error_reset();
        return 1;
    }
    case DTBW_ITEM_SKELETON:
        data_hndl_set(hms_human_skeleton_get_f());
        return 1;
    case DTBW_ITEM_DUPLICATE:
        if (record_) {
            DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(record_);
            if (copy) {
                // The views move to the copy before the older duplicate is freed, since they may
                // still be holding that one.
                data_hndl_set(copy);
                // Only the newest duplicate is browsed; an older one goes now.
                if (duplicate_) dt_data_dispose(duplicate_);
                duplicate_ = copy;
            }
        }
        return 1;
    case DTBW_ITEM_NESTED:
        do_f(displayed_get_f());
        return 1;
    case DTBW_ITEM_HANDLE_BROWSE: {
        char text[300] = {};
        item_string_get(DTBW_ITEM_HANDLE_TEXT, text, sizeof text);
        // A value that names no live record is refused before anything reads it.
        if (DT_DATA_HEADER_TYPE_STRUCT** record = dtbw_live_record_get_f(dtbw_handle_value_parse_f(text)))
            data_hndl_set(record);
        return 1;
    }
    case DTBW_ITEM_DOCUMENTS: {
        const int32_t slot = documents_ ? documents_->value_get_f() : -1;
        char** data = slot >= 0 ? dc_document_data_hndl_get_f(slot) : nullptr;
        data_hndl_set(data ? dt_data_hndl(data) : nullptr);
        item_values_set_e();
        return 1;
    }
    case DTBW_ITEM_ELEMENTS: {
        // The pop-up lists the displayed record's elements, so its rows index that one.
        DT_DATA_HEADER_TYPE_STRUCT** shown = displayed_get_f();
        const int32_t row = elements_ ? elements_->value_get_f() : -1;
        DT_DATA_HEADER_TYPE_STRUCT** element = shown && row >= 0 ? dt_data_element_hndl_get_f(shown, row) : nullptr;
        if (!element) return 1;
        // With Option held the element becomes the new root for both views. Otherwise only the
        // field list moves, and displayed_set refills this same pop-up, so repeated choices go
        // down one level at a time.
        if (option_held())
            data_hndl_set(element);
        else
            displayed_set(element);
        return 1;
    }
    case DTBW_ITEM_FILTERS:
        data_hndl_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(flt_filter_kind_directory_hndl_get_f()));
        return 1;
    case DTBW_ITEM_VERIFY:
        if (record_) {
            // Gives a verdict at once, then flips the idle check. As verifying_ starts at 1, the
            // first press stops the repeated checks, unless damage already stopped them, and the
            // next resumes them.
            const bool good = dt_data_verify_f(record_, kVerifier) != 0;
            em_error_reset();
            text_set(DTBW_ITEM_VERDICT, good ? "good" : "bad");
        }
        verifying_ = verifying_ ? 0 : 1;
        return 1;
    case DTBW_ITEM_HIERARCHY:
        if (message == DTHV_MESSAGE_CLICKED && hierarchy_ && hierarchy_->clicked_get_f())
            displayed_set(hierarchy_->clicked_get_f());
        return 1;
    default:
        return dic_dialog_class::childs_message_f(child, message, argument);
    }
}

// ---------------------------------------------------------------------------------
// Command 213 and the debug menu

uint8_t fc_command_function_data_browser(int16_t, intptr_t, int32_t, char mode)
{
    // Modes of 2 and up are answered with 255, and mode 0 answers without opening anything. After
    // a run the 1 returned does not tell whether OK or Cancel ended the dialog.
    if (mode >= 2) return 255;
    // Always enabled.
    if (mode == 0) return 1;
    dtbw_data_browser_window_class::do_f(hms_human_skeleton_get_f());
    return 1;
}

void dtbw_data_browser_install()
{
    ct_command_function_install_f("fc_command_function_data_browser", fc_command_function_data_browser);
    // The figure is fetched each time the menu item is chosen, not once at start-up.
    mni_hooks.debug_data_browser_open = [] { dtbw_data_browser_window_class::do_f(hms_human_skeleton_get_f()); };
}
