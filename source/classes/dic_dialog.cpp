/*
 * Runs windows as modal dialogs in three layers: the plain dialog, one that builds its items from
 * a template, and one that edits a record with undo on Cancel. Opening creates the items, sizes
 * the window to them, centres it and then fills in the values. A click on a button arrives as a
 * child's message, which ends the modal run with that button's item id; the id is the run's
 * result, and the later steps compare it with the OK or Cancel id.
 */
#include "dic_dialog.h"

#include "clr_color.h"
#include "dgt_dialog_template.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "veh_view_hooks.h"
#include "vw_view_window.h"

namespace {

constexpr int16_t kDicMargin = 6;
constexpr int16_t kDicBackgroundActive = 25;
constexpr int16_t kDicBackgroundInactive = 26;

} // namespace

// ---------------------------------------------------------------------------------
// Modal dialog

int32_t dic_dialog_class::dialog_init_e(int16_t kind, int16_t window_definition, const char* title)
{
    // Only a provisional size: create_e replaces it once the items' extent is known.
    gm_2d_rect_type placeholder = {40, 20, 100, 100};
    const int32_t index = init_view_window(kind, -1, &placeholder, 0, title, 0, 0, window_definition,
                                           VW_WINDOW_LAYER_MODAL);
    if (index != -1) {
        center_on_screen();
        // Comes after the window has opened, so an override finds the items it fills in already
        // made.
        item_values_set_e();
    }
    return index;
}

int32_t dic_dialog_class::dialog_init_noshow_e(int16_t, int16_t window_definition, const char* title)
{
    return dialog_init_e(DIC_NOSHOW_WINDOW_KIND, window_definition, title);
}

void dic_dialog_class::color_setup()
{
    gm_color_foreground_set(1);
    clr_window_background_set(active_get_f() ? kDicBackgroundActive : kDicBackgroundInactive);
}

int32_t dic_dialog_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    // A message without a child gets -1, which matches neither button under the default ids 1 and
    // 2.
    const int32_t id = child ? child->id_get_f() : -1;
    if (id == item_id_ok_get_f()) {
        // Validation runs before storing, so refused values never reach item_values_store_f. When
        // either step says no, modal_end is not called and the dialog stays open for correction.
        if (!item_values_validate_f()) return 0;
        if (!item_values_store_f()) return 0;
        modal_end(item_id_ok_get_f());
        return 1;
    }
    if (id == item_id_cancel_get_f()) {
        modal_end(item_id_cancel_get_f());
        return 1;
    }
    return 0;
}

void dic_dialog_class::create_e()
{
    size_calc();
    text_font_set(0);
}

void dic_dialog_class::item_values_set_e() {}

bool dic_dialog_class::item_values_store_f()
{
    return true;
}

bool dic_dialog_class::item_values_validate_f()
{
    return true;
}

int16_t dic_dialog_class::item_id_cancel_get_f()
{
    return 2;
}

int16_t dic_dialog_class::item_id_default_get_f()
{
    return 1;
}

int16_t dic_dialog_class::item_id_ok_get_f()
{
    return 1;
}

void dic_dialog_class::size_calc()
{
    // The union's top and left edges are not subtracted, as the size is measured from the window's
    // origin: items reaching 200 across and 90 down give 206 by 96.
    gm_2d_rect_type items;
    childrens_bounds_get(&items);
    size_set(int16_t(items.right + kDicMargin), int16_t(items.bottom + kDicMargin));
}

// ---------------------------------------------------------------------------------
// Dialog from a template

int32_t dft_dialog_from_template_class::dialog_dialog_from_template_init_e(int16_t kind, int16_t window_definition,
                                                                           const char* title, int16_t template_id)
{
    // The template must be set before the window opens, because create_e takes its items from
    // template_hndl_.
    template_set_f(template_id);
    return dialog_init_e(kind, window_definition, title);
}

int32_t dft_dialog_from_template_class::dialog_dialog_from_template_noshow_init_e(int16_t kind,
                                                                                  int16_t window_definition,
                                                                                  const char* title,
                                                                                  int16_t template_id)
{
    template_set_f(template_id);
    return dialog_init_noshow_e(kind, window_definition, title);
}

uint8_t dft_dialog_from_template_class::item_create_f(int16_t item)
{
    if (template_item_type_get_f(item) != DGT_ITEM_BUTTON) return ven_view_enclosure_class::item_create_f(item);
    // Roles: 1 default, 2 cancel, 3 both (a default button that Escape also presses).
    uint8_t role = 0;
    // With the default ids, button 1 gets role 1, button 2 gets role 2 and other buttons get 0.
    // Role 3 arises only when a subclass returns the same id for both.
    if (item == item_id_default_get_f()) role = item == item_id_cancel_get_f() ? 3 : 1;
    else if (item == item_id_cancel_get_f()) role = 2;
    if (veh_hooks.template_button_create) return veh_hooks.template_button_create(this, item, role);
    em_log_printf("Template %d item %d: no button class is installed\n", int(template_id_), int(item));
    return 0;
}

void dft_dialog_from_template_class::create_e()
{
    text_font_set(0);
    const int16_t count = dgt_dialog_template_item_count_get_f(template_hndl_);
    for (int16_t item = 1; item <= count; ++item) {
        // The result is ignored: only a pending error stops the loop, so an item that merely
        // answers 0 is passed over and the rest are still made.
        item_create_f(item);
        if (em_error_occurred_f()) return;
    }
    // The base comes last because it sizes the window from the children, which must exist by then.
    dic_dialog_class::create_e();
}

// ---------------------------------------------------------------------------------
// Data dialog

int32_t dtd_data_dialog_class::data_dialog_init_e(int16_t kind, int16_t window_definition, const char* title,
                                                  int16_t template_id, DT_DATA_HEADER_TYPE_STRUCT** data)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = data ? dt_data_duplicate_f(data) : nullptr;
    if (!copy || em_error_occurred_f()) {
        if (copy) dt_data_dispose(copy);
        // A null record, or a copy that failed silently, has left no error yet; one is posted so
        // that -1 comes with a reason.
        if (!em_error_occurred_f()) em_error_report(VW_ERROR_CONTENTS_FAILED, EM_CLASS_VIEW_WINDOW);
        return -1;
    }
    data_original_ = copy;
    // The caller's own record is edited directly, so OK has nothing to copy; only the duplicate
    // belongs to the dialog.
    data_modified_ = data;
    return dialog_dialog_from_template_init_e(kind, window_definition, title, template_id);
}

void dtd_data_dialog_class::dispose()
{
    if (data_original_) dt_data_dispose(data_original_);
    data_original_ = nullptr;
    dft_dialog_from_template_class::dispose();
}

int32_t dtd_data_dialog_class::modal_handle_f()
{
    const int32_t result = dft_dialog_from_template_class::modal_handle_f();
    // The restore has to happen here, before dispose frees the kept copy. Any result other than
    // the Cancel id leaves the edits in place.
    if (result == item_id_cancel_get_f() && data_original_ && data_modified_)
        dt_data_copy_e(data_original_, data_modified_);
    return result;
}

bool dic_dialog_class::modal_ok_run_f()
{
    if (em_error_occurred_f()) {
        dispose();
        return false;
    }
    const int32_t result = modal_handle_f();
    // Fetched before dispose, after which no member of the object is used.
    const int32_t ok = item_id_ok_get_f();
    dispose();
    vw_view_window_layer_maintain_do();
    return result == ok;
}
