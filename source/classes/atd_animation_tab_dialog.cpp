/*
 * Switches between document windows from the keyboard, either through a modal list with a preview
 * or by rotating the windows directly. The installed key hook sends Tab with Shift or Option to
 * do_f, which builds the dialog, feeds it the opening key, runs it while the modifier stays down
 * and hands back the selected row's window. Tab with Control goes to adt_window_tab, whose
 * next_to_front carries over between steps until the reset hook sees Control released. Ending the
 * dialog with 1 takes the selected row, ending it with 2 drops it.
 */
#include "atd_animation_tab_dialog.h"

#include "cm_command_mgr.h"
#include "em_error_mgr.h"
#include "flv_file_list_view.h"
#include "fpp_file_preview_panel.h"
#include "pl_window.h"
#include "pl_window_cycle.h"
#include "swh_switcher_hooks.h"
#include "ut_utilities.h"
#include "vw_view_window.h"
#include "wdm_window_menu.h"

int32_t next_to_front = -1;

namespace {

constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;
constexpr int32_t kEnter = 3;
constexpr int32_t kEscape = 27;
constexpr int32_t kShift = 0x200;
constexpr int32_t kOption = 0x800;
constexpr int32_t kControl = 0x1000;
constexpr int16_t kRowHeight = 18;
constexpr int32_t kRowsAtLeast = 10;
// The modifier must have been held this long before the dialog shows.
constexpr int32_t kShowDelayTicks = 15;

// The document window behind `after` (-2: the front-most), visible or not; -1 when none.
int32_t document_window_after(int32_t after)
{
    return vw_view_window_find_layer_f(-1, -1, after, 1, VW_WINDOW_LAYER_DOCUMENT);
}

// The front-most window that is its document's first window or has no document.
int32_t front_document_window()
{
    return vw_view_window_find_first_document_window_only_f(-1, -1, -2, 1, VW_WINDOW_LAYER_DOCUMENT, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Control+Tab

void adt_window_tab()
{
    const int32_t front = document_window_after(-2);
    if (front == -1) return;
    if (next_to_front == -1) next_to_front = document_window_after(front);
    if (next_to_front == -1) return;
    // Read before anything moves, since selecting changes the order. With A, B, C from front to
    // back, B is selected, A goes behind C and C is remembered, giving B, C, A; the next step
    // gives C, A, B.
    const int32_t behind = document_window_after(next_to_front);
    vw_view_window_select(next_to_front);
    vw_view_window_send_behind(front, behind);
    next_to_front = behind;
    // Until Control is released the held Ctrl is the cycle's key.
    pl::window_cycle_set(true);
}

void adt_window_tab_reset_check()
{
    // Both are tested because next_to_front can be -1 in the middle of a cycle, when the last step
    // found no window further back, while the cycle flag is still set.
    if (!pl::window_cycle_get() && next_to_front == -1) return;
    if (pl::key_modifiers() & pl::mod_control) return;
    next_to_front = -1;
    pl::window_cycle_set(false);
}

uint8_t atd_animation_tab_dialog_handle_f(int32_t character, int32_t modifiers)
{
    if (character != kTab) return 0;
    // A dialog in front takes its own keys.
    if (vw_view_window_find_layer_f(-1, -1, -2, 1, VW_WINDOW_LAYER_MODAL) != -1) return 0;
    // Shift and Option are tested before Control, so Control+Shift+Tab opens the switcher instead
    // of rotating. From here the key counts as taken even when no window is found or nothing is
    // chosen.
    if (atd_animation_tab_dialog_class::modifier_down_check_f(modifiers)) {
        int32_t window = front_document_window();
        if (window == -1) return 1;
        if (!atd_animation_tab_dialog_class::do_f(&window, character, modifiers)) return 1;
        const int32_t document = vw_view_window_document_id_get_f(window);
        if (document != -1) wdm_document_select(document);
        else if (window != -1) vw_view_window_select(window);
        return 1;
    }
    if (modifiers & kControl) {
        adt_window_tab();
        return 1;
    }
    return 0;
}

void atd_animation_tab_dialog_install()
{
    swh_hooks.key_handle = atd_animation_tab_dialog_handle_f;
    swh_hooks.reset_check = adt_window_tab_reset_check;
}

// ---------------------------------------------------------------------------------
// The switcher dialog

bool atd_animation_tab_dialog_class::modifier_down_check_f(int32_t modifiers)
{
    return (modifiers & (kOption | kShift)) != 0;
}

bool atd_animation_tab_dialog_class::is_tabbing_key_f(int32_t character, int32_t, int32_t modifiers, int32_t)
{
    return character == kTab && modifier_down_check_f(modifiers);
}

bool atd_animation_tab_dialog_class::modifier_key_down_f()
{
    return modifier_down_check_f(pl::key_modifiers());
}

uint8_t atd_animation_tab_dialog_class::do_f(int32_t* window, int32_t character, int32_t modifiers)
{
    ut_delay_if_called_too_soon(0);
    auto* dialog = new atd_animation_tab_dialog_class;
    char title[256] = {};
    cm_command_name_get_f(ATD_TITLE_COMMAND, title);
    // A failed start has disposed the dialog.
    if (dialog->dialog_dialog_from_template_init_e(VW_KIND_WINDOW_SWITCHER, ATD_WINDOW_DEFINITION, title,
                                                   ATD_TEMPLATE) == -1)
        return 0;
    if (em_error_occurred_f()) {
        dialog->dispose();
        return 0;
    }
    // The opening key goes in before the dialog is shown, so the selection has already moved on by
    // one row. The character doubles as key code: 9 is neither 50 nor 53, so it is handled as Tab
    // and not as the back key or Escape.
    dialog->key(character, character, modifiers, 0);
    int32_t result = 1;
    // With the modifier already up the modal run is skipped and result stays 1, so a quick tap
    // takes the row just selected. If it is released during the delay, idle ends the run with 1.
    if (modifier_key_down_f()) {
        ut_delay_if_called_too_soon(kShowDelayTicks);
        result = dialog->modal_handle_f();
    }
    uint8_t chosen = 0;
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    if (result == 1 && dialog->list_ && dialog->list_->file_selected_get_f(&file)) {
        *window = vw_view_window_find_file_any_f(-1, &file);
        chosen = 1;
    }
    dialog->dispose();
    return chosen;
}

uint8_t atd_animation_tab_dialog_class::item_create_f(int16_t item)
{
    if (item != ATD_ITEM_LIST) return dft_dialog_from_template_class::item_create_f(item);
    list_ = flv_file_list_view_class::file_list_view_create_from_template_f(this, ATD_ITEM_LIST);
    return list_ ? 1 : 0;
}

void atd_animation_tab_dialog_class::create_e()
{
    dft_dialog_from_template_class::create_e();
    if (em_error_occurred_f()) return;
    // These bounds are placeholders; list_setup moves the panel beside the list once the row count
    // is known.
    preview_panel_ = fpp_file_preview_panel_class::file_preview_panel_create_f(this, ATD_ITEM_PREVIEW, 0, 1000, 1000,
                                                                               2000, 2000);
    // Without a preview the list still switches.
    if (!preview_panel_) em_error_reset();
    list_setup();
    preview();
}

bool atd_animation_tab_dialog_class::windows_add_f()
{
    return list_ && list_->open_files_display_f() && list_->row_count_get_f() > 0;
}

void atd_animation_tab_dialog_class::list_setup()
{
    if (!list_) return;
    list_->idle_change(1);
    list_->cell_height_change(kRowHeight);
    windows_add_f();
    const int32_t front = front_document_window();
    vwc_view_window_class* window = vw_view_window_obj_get_f(front);
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    // Selecting the front document makes the opening Tab move on to the row after it. A window
    // without a file leaves the list's selection alone.
    if (window && window->file_identifier_get_f(&file)) list_->file_select_f(&file);

    gm_2d_rect_type r{};
    list_->bound_relative_get(&r);
    const int16_t top = r.top, right = int16_t(r.right + 40);
    const int32_t rows = list_->row_count_get_f();
    // There is room for ten rows at least: 3 rows give a height of 18 * 10 + 2 = 182, 12 rows give
    // 218. Below, top also serves as the left edge, so both margins are equal.
    const int16_t bottom = int16_t(top + kRowHeight * (rows > kRowsAtLeast ? rows : kRowsAtLeast) + 2);
    list_->bound_relative_change(top, top, bottom, right);
    // The preview starts 5 past the list and is 5 narrower than it is high, so 177 by 182 for ten
    // rows or fewer.
    if (preview_panel_)
        preview_panel_->bound_relative_change(top, int16_t(right + 5), bottom, int16_t(bottom + right - top));
    size_calc();
}

void atd_animation_tab_dialog_class::preview()
{
    FM_FILE_IDENTIFIER_TYPE file;
    fmi_file_identifier_null_set(&file);
    if (preview_panel_ && list_ && list_->file_selected_get_f(&file)) preview_panel_->preview_open_f(&file);
}

void atd_animation_tab_dialog_class::dispose()
{
    // The preview lets its document go before the window goes.
    if (preview_panel_) preview_panel_->preview_close();
    // Both pointers are cleared before the base disposes, so a hide, show or key call arriving
    // from there finds null and leaves the views alone.
    preview_panel_ = nullptr;
    list_ = nullptr;
    dft_dialog_from_template_class::dispose();
}

void atd_animation_tab_dialog_class::hide()
{
    if (preview_panel_) preview_panel_->hide();
    if (list_) list_->hide();
    dft_dialog_from_template_class::hide();
}

void atd_animation_tab_dialog_class::show()
{
    dft_dialog_from_template_class::show();
    if (list_) list_->show();
    if (preview_panel_ && preview_panel_->current_panel_get_f()) preview_panel_->show();
}

void atd_animation_tab_dialog_class::idle()
{
    // Released: choose before the preview plays on.
    if (!modifier_key_down_f()) {
        modal_end(1);
        return;
    }
    dft_dialog_from_template_class::idle();
}

uint8_t atd_animation_tab_dialog_class::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when)
{
    // The modifier is checked before the key, so even Escape chooses the row once Shift and Option
    // are up.
    if (!modifier_down_check_f(modifiers)) {
        modal_end(1);
        return 1;
    }
    if (key_code == ATD_KEY_CODE_ESCAPE || character == kEscape) modal_end(2);
    if (is_tabbing_key_f(character, key_code, modifiers, when) || key_code == ATD_KEY_CODE_BACK) {
        if (!list_) return 1;
        const int32_t rows = list_->row_count_get_f();
        if (rows > 0) {
            // Steps wrap at both ends: with 4 rows, Tab from row 3 gives 4 and then 0, and the
            // back key from row 0 gives -1 and then 3.
            int32_t row = list_->row_selected_get_f() + (key_code == ATD_KEY_CODE_BACK ? -1 : 1);
            if (row < 0) row = rows - 1;
            if (row >= rows) row = 0;
            list_->row_selected_set(row);
            preview();
        }
        return 1;
    }
    if (character == kReturn || character == kEnter) {
        modal_end(1);
        return 1;
    }
    // The held Shift or Option only keeps the switcher open, so the base is given modifiers of 0.
    return dft_dialog_from_template_class::key(character, key_code, 0, when);
}

uint8_t atd_animation_tab_dialog_class::click_f(gm_2d_point_type* point, int32_t, int32_t when)
{
    // Goes straight to the enclosure's handling with modifiers of 0, so a click made while Shift
    // or Option is held counts as a plain one.
    return ven_view_enclosure_class::click_f(point, 0, when);
}

int32_t atd_animation_tab_dialog_class::mouse_mid_down_f(gm_2d_point_type* point, int32_t, int32_t when)
{
    return ven_view_enclosure_class::mouse_mid_down_f(point, 0, when);
}

int32_t atd_animation_tab_dialog_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (dft_dialog_from_template_class::childs_message_f(child, message, argument)) return 1;
    // A double click, Return or Enter in the list chooses its row.
    if (child && child->id_get_f() == ATD_ITEM_LIST) modal_end(1);
    return 1;
}

void atd_animation_tab_dialog_class::childs_selection_changed(ve_view_class* child, ve_view_class* originator,
                                                              int32_t argument)
{
    if (child && child->id_get_f() == ATD_ITEM_LIST) {
        preview();
        return;
    }
    dft_dialog_from_template_class::childs_selection_changed(child, originator, argument);
}
