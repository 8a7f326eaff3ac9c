/*
 * Asks for a step in a small modal dialog and thins the key frames of a dance window's selection
 * by it, as one undoable command. The command function calls do_f, which opens the dialog, runs
 * it, takes the step out only on OK and disposes of it. Inside the dialog step_ holds the value
 * between the field's filling and its storing. The thinning then runs under a new command stamp,
 * and is either taken back whole or recorded for undo and redrawn.
 */
#include "tkd_thin_keyframes_dialog.h"

#include <cstdio>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "dm_dialog_mgr.h"
#include "ds_dance_selection.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "fte_number_fields.h"
#include "kft_keyframe_thin.h"
#include "st_strings.h"
#include "vw_view_window.h"

tkd_thin_keyframes_dialog_class::~tkd_thin_keyframes_dialog_class() = default;

int32_t tkd_thin_keyframes_dialog_class::thin_keyframes_dialog_init_e(int32_t step)
{
    step_ = step;
    // The dialog is titled with the command's own name, so a renamed command renames the dialog as
    // well.
    char title[ST_STRING_SIZE] = "";
    cm_command_name_get_f(KFT_COMMAND_KEYFRAME_THIN, title);
    return dialog_dialog_from_template_init_e(TKD_WINDOW_KIND, DIC_MOVABLE_MODAL_DEFINITION, title,
                                              TKD_DIALOG_TEMPLATE);
}

bool tkd_thin_keyframes_dialog_class::do_f(int32_t* step)
{
    if (!step) return false;
    auto* dialog = new tkd_thin_keyframes_dialog_class;
    // A dialog that could not be opened has already been taken down.
    if (dialog->thin_keyframes_dialog_init_e(*step) == -1) return false;
    // The window can be open and an error still be recorded, so this case disposes of the dialog
    // itself.
    if (em_error_occurred_f()) {
        dialog->dispose();
        return false;
    }
    const int32_t result = dialog->modal_handle_f();
    const bool ok = result == dialog->item_id_ok_get_f();
    // Read before dispose, after which the dialog must not be touched.
    if (ok) *step = dialog->step_get_f();
    dialog->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

void tkd_thin_keyframes_dialog_class::create_e()
{
    text_font_set(0);
    dft_dialog_from_template_class::create_e();
}

uint8_t tkd_thin_keyframes_dialog_class::item_create_f(int16_t item)
{
    // Only the step field is built here, as a whole-number field; the base class makes the other
    // items.
    if (item != TKD_ITEM_STEP) return dft_dialog_from_template_class::item_create_f(item);
    return lge_long_edit_view_class::long_edit_view_create_from_template_f(this, item) ? 1 : 0;
}

void tkd_thin_keyframes_dialog_class::item_values_set_e()
{
    item_long_set_e(TKD_ITEM_STEP, step_);
    // The step is the one thing to type: the field takes the keys with its text selected.
    if (ve_view_class* field = child_find_f(TKD_ITEM_STEP)) {
        field->keyboard_focus_set_f();
        field->select_default();
    }
}

bool tkd_thin_keyframes_dialog_class::item_values_validate_f()
{
    int32_t value = 0;
    if (item_long_get_f(TKD_ITEM_STEP, &value) && value >= 1) return true;
    // The alert names the field by its label and gives 1 as the smallest value. Without a label it
    // is still shown, with an empty name.
    char name[ST_STRING_SIZE] = "";
    if (!template_item_title_get_f(TKD_ITEM_STEP_LABEL, name)) name[0] = 0;
    dm_parameter_text_set(name, "1", "", "");
    dm_alert_note_do_f(DM_ALERT_TOO_SMALL);
    return false;
}

bool tkd_thin_keyframes_dialog_class::item_values_store_f()
{
    int32_t value = 0;
    // Tested again so that step_ never takes an unreadable number or one below 1, even when the
    // store runs without the validation; step_ then keeps its old value.
    if (!item_long_get_f(TKD_ITEM_STEP, &value) || value < 1) return false;
    step_ = value;
    return true;
}

int32_t tkd_thin_keyframes_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // Answers 1 whether or not the base class handled the message.
    if (!dft_dialog_from_template_class::childs_message_f(child, message, argument)) items_enable_handle();
    return 1;
}

// ---------------------------------------------------------------------------------
// The command

uint8_t kft_command_function_keyframe_thin_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    if (mode == 0) return 1;
    const int32_t document = vw_view_window_document_id_get_f(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (document < 0 || !selection) return 0;
    // The dialog does not remember the last step.
    int32_t step = 1;
    if (!tkd_thin_keyframes_dialog_class::do_f(&step)) return 0;
    // Taken before the keys change; the same stamp is recorded for undo once the thinning has
    // succeeded.
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    if (!thinKeyframes(document, selection, step) || em_error_occurred_f()) {
        // No half-thinned dance and no undo step: the stamp's changes are taken back.
        de_dance_edit_failed(document);
        return 0;
    }
    dc_document_undo_set(document, stamp);
    dc_document_command_set(document, command);
    dc_document_changed_set(document);
    de_dance_edit_undo_data_set(document, selection, nullptr);
    // The selection is passed as both the old and the new one, as thinning leaves it alone.
    dn_dance_windows_update_minimal(document, window, selection, selection, -1, nullptr);
    cm_commands_enable_handle();
    return 1;
}

void kft_keyframe_thin_commands_install()
{
    ct_command_function_install_f("kft_command_function_keyframe_thin_f", kft_command_function_keyframe_thin_f);
}
