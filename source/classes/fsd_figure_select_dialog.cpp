/*
 * Runs a modal dialog around an animation view and copies what was picked there into handles the
 * caller owns. do_f stores the document and the handles in the dialog, lets the base class build
 * it, then runs the modal loop. Through the overrides the base class reaches item_create_f, which
 * puts the view in place, and item_values_store_f, which copies the selections out. Both use the
 * view pointer, which stays null when no view was made.
 */
#include "fsd_figure_select_dialog.h"

#include "amv_animation_view.h"
#include "em_error_mgr.h"
#include "skv_utils.h"
#include "vw_view_window.h"

fsd_figure_select_dialog_class::~fsd_figure_select_dialog_class() = default;

bool fsd_figure_select_dialog_class::do_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection, const char* title)
{
    if (!dance_selection) return false;
    auto* dialog = new fsd_figure_select_dialog_class;
    if (!dialog) return false;
    // Set before the base initialisation, because item_create_f reads document_ when it makes the
    // view.
    dialog->document_ = document;
    dialog->dance_selection_ = dance_selection;
    dialog->joints_selection_ = joints_selection;
    // A dialog whose window could not be opened has already been taken down.
    if (dialog->data_dialog_init_e(FSD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title, FSD_DIALOG_TEMPLATE,
                                   dance_selection) == -1)
        return false;
    if (em_error_occurred_f()) {
        dialog->dispose();
        return false;
    }
    const int32_t result = dialog->modal_handle_f();
    // The OK item's id is read from the dialog, so the comparison has to come before dispose.
    const bool ok = result == dialog->item_id_ok_get_f();
    dialog->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

int32_t fsd_figure_select_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    return dtd_data_dialog_class::childs_message_f(child, message, argument) ? 1 : 0;
}

uint8_t fsd_figure_select_dialog_class::item_create_f(int16_t item)
{
    if (item != FSD_ITEM_VIEW) return dtd_data_dialog_class::item_create_f(item);
    gm_2d_rect_type r{};
    if (!template_item_bounds_get_f(item, &r)) return 1;
    animation_view_ = create_animation_view_f(this, item, r.top, r.left, r.bottom, r.right, document_);
    if (!animation_view_) return 1;
    if (!skv_joint_select_view_controls_add_f(animation_view_, FSD_CONTROL_IDS[0], FSD_CONTROL_IDS[1],
                                              FSD_CONTROL_IDS[2], FSD_CONTROL_IDS[3], FSD_CONTROL_IDS[4], -1))
        return 0;
    animation_view_->zoom_to_fit_f(0);
    return 1;
}

bool fsd_figure_select_dialog_class::item_values_store_f()
{
    if (!animation_view_) return true;
    if (DS_DANCE_SELECTION_TYPE_STRUCT** chosen = animation_view_->dance_selection_get_f())
        if (dance_selection_) dt_data_copy_e(chosen, dance_selection_);
    // The joints handle is optional: do_f lets a null one through, and it is skipped here.
    if (JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = animation_view_->joints_selection_get_f())
        if (joints_selection_) dt_data_copy_e(joints, joints_selection_);
    return true;
}
