// The page setup of a dance.
#include "dp_dance_print_dialogs.h"

#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "pl_presenters.h"
#include "pt_print.h"

#include <string>

namespace {

// Edits the print options and page format kept in a dance's print record. The command takes an
// image of the record, runs the dialog and compares images afterwards to decide whether the
// document counts as changed. While the dialog is open, edits live only in its controls and in a
// local page format; OK writes the options first and then the format. The dialog function answers
// 1 in every case, so g_last_accepted is what tells the command how it ended.
constexpr int16_t kOk = 1;
constexpr int16_t kCancel = 2;
constexpr int16_t kViews = 4;

DP_DANCE_PRINT_TYPE* print_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
}

void notes_items_show(dm_dialog_ref dialog, int16_t first, bool on)
{
    if (on) {
        dm_item_group_show(dialog, int16_t(first + 1), int16_t(first + 2));
        // The range 0 to 32000 takes in the whole number, so that typing replaces it.
        dm_item_select_set(dialog, int16_t(first + 2), 0, 32000);
    } else {
        dm_item_group_hide(dialog, int16_t(first + 1), int16_t(first + 2));
    }
}

void items_set(dm_dialog_ref dialog, const DP_DANCE_PRINT_TYPE& p, int16_t first)
{
    dm_item_value_set(dialog, first, p.show_notes ? 1 : 0);
    dm_item_long_set(dialog, int16_t(first + 2), p.note_lines);
    notes_items_show(dialog, first, p.show_notes != 0);
    for (int16_t i = 0; i < kViews; ++i) {
        // Bit i of view belongs to item first + 4 + i: with first = 4, a view of 5 turns on items
        // 8 and 10.
        const bool on = (p.view & (1 << i)) != 0 || (p.view == 0 && i == 0);
        dm_item_value_set(dialog, int16_t(first + 4 + i), on ? 1 : 0);
    }
}

// Whether the last page setup ended with OK.
bool g_last_accepted = false;

} // namespace

void dp_items_set(dm_dialog_ref dialog, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t first)
{
    items_set(dialog, *print_of(record), first);
}

void dp_items_get(dm_dialog_ref dialog, DT_DATA_HEADER_TYPE_STRUCT** record, int16_t first)
{
    DP_DANCE_PRINT_TYPE* p = print_of(record);
    p->show_notes = dm_item_value_get_f(dialog, first) ? 1 : 0;
    int32_t lines = 0;
    // Text that is not a number, or a number outside 0 to 127, leaves the stored line count as it
    // was. The upper limit is the largest value a signed char holds.
    if (dm_item_long_get_f(dialog, int16_t(first + 2), &lines) == 1 && lines >= 0 && lines <= 127)
        p->note_lines = char(lines);
    char view = 0;
    for (int16_t i = 0; i < kViews; ++i)
        if (dm_item_value_get_f(dialog, int16_t(first + 4 + i))) view = char(view | (1 << i));
    p->view = view;
}

uint8_t dp_dance_print_dialog_page_set_up_f(int32_t document)
{
    // Cleared before the early returns below, so that a dialog that never opened cannot pass for
    // an earlier accepted one.
    g_last_accepted = false;
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(document);
    if (!record) return 1;
    pl::PageFormat format;
    if (pt_mac_print_record_create_f(nullptr, record, &format) != 0) return 1;
    dm_dialog_ref dialog = dm_centered_dialog_get_f(DP_DIALOG_PAGE_SETUP);
    if (!dialog) return 1;
    const int16_t first = DP_ITEM_FIRST_OPTION;
    dp_items_set(dialog, record, first);
    int16_t item = 0;
    for (;;) {
        dm_modal_dialog(dialog, &item);
        // An item of 0 or less also ends the loop, and then counts as a cancel because only kOk
        // stores anything.
        if (item <= 0 || item == kCancel || item == kOk) break;
        if (item == DP_ITEM_PAPER) {
            // The desktop's own page setup: paper, orientation and margins.
            pl::PageFormat chosen = format;
            // An accepted format replaces only the local copy, so cancelling the outer dialog
            // afterwards still discards it.
            if (pl::present_page_setup(&chosen)) format = chosen;
        } else if (item == first) {
            // A check box turns itself over when clicked: the dialog only follows it.
            notes_items_show(dialog, first, dm_item_value_get_f(dialog, first) != 0);
        }
    }
    if (item == kOk) {
        // Only an accepted dialog changes the record: Cancel leaves it as it was.
        dp_items_get(dialog, record, first);
        pt_print_data_from_mac_e(nullptr, record, &format);
        g_last_accepted = true;
    }
    dm_dialog_dispose(dialog);
    return 1;
}

uint8_t dp_command_function_page_setup(int16_t, intptr_t, int32_t target, char mode)
{
    if (mode > CM_MODE_EXECUTE) return CM_MODE_NOT_SUPPORTED;
    if (target < 0 || !dc_document_hndl_get_f(target)) return 0;
    if (mode == CM_MODE_ENABLE) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(target);
    pl::PageFormat format;
    if (record) pt_mac_print_record_create_f(nullptr, record, &format);
    const std::string before = pt_print_record_image_get(record);
    dp_dance_print_dialog_page_set_up_f(target);
    // Changed exactly when what the dance stores changed: OK with nothing changed, or
    // Cancel, leaves the dance as it was.
    if (g_last_accepted && pt_print_record_image_get(dp_print_data_get_f(target)) != before)
        dc_document_changed_set(target);
    return 1;
}
