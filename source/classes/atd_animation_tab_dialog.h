// The window switcher. Shift+Tab (or Option+Tab) opens a modal dialog that lists the
// open documents with the selected one playing in a preview; while the modifier is held
// Tab walks down the list and the key left of 1 walks back, and releasing it brings the
// chosen document forward. A quick press and release switches to the next document
// without the dialog ever showing. Control+Tab cycles the document windows one by one,
// keeping the others in their order, until Control is released.
#pragma once

#include <cstdint>

#include "dic_dialog.h"

class flv_file_list_view_class;
class fpp_file_preview_panel_class;

// The window that Control+Tab brings to front next; -1 when no cycle runs.
extern int32_t next_to_front;

constexpr int16_t ATD_TEMPLATE = 4200;
constexpr int16_t ATD_WINDOW_DEFINITION = 1;
// Its title is this command's name.
constexpr int16_t ATD_TITLE_COMMAND = 254;
enum : int16_t {
    ATD_ITEM_LIST = 1,
    ATD_ITEM_PREVIEW = 3,
};
// The key left of 1 on the main keyboard, and Escape.
constexpr int32_t ATD_KEY_CODE_BACK = 50;
constexpr int32_t ATD_KEY_CODE_ESCAPE = 53;

class atd_animation_tab_dialog_class : public dft_dialog_from_template_class {
public:
    // Runs the switcher for the key that opened it; `window` holds the front document
    // window and, when the run chose, the window showing the chosen document (-1 when no
    // window shows it). Whether a row was chosen.
    static uint8_t do_f(int32_t* window, int32_t character, int32_t modifiers);

    // Option or Shift in the modifiers; Tab with one of them; Option or Shift held now.
    static bool modifier_down_check_f(int32_t modifiers);
    static bool is_tabbing_key_f(int32_t character, int32_t key_code, int32_t modifiers, int32_t when);
    static bool modifier_key_down_f();

    void dispose() override;
    void hide() override;
    void show() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void childs_selection_changed(ve_view_class* child, ve_view_class* originator, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void create_e() override;
    void item_values_set_e() override {}
    bool item_values_store_f() override { return true; }

    // Adds the open documents' files to the list; whether it has rows.
    bool windows_add_f();
    // Fills the list, selects the front document and lays the items out.
    void list_setup();
    // Shows the selected row's file in the preview panel.
    void preview();

    flv_file_list_view_class* list_get_f() const { return list_; }
    fpp_file_preview_panel_class* preview_panel_get_f() const { return preview_panel_; }

private:
    flv_file_list_view_class* list_ = nullptr;
    fpp_file_preview_panel_class* preview_panel_ = nullptr;
};

// One Control+Tab step.
void adt_window_tab();
// Run after every event pass: the cycle ends once Control is up.
void adt_window_tab_reset_check();
// Called first by every window's key routing; whether the key was taken.
uint8_t atd_animation_tab_dialog_handle_f(int32_t character, int32_t modifiers);
// Installs the two calls above into the event loop and the windows (start-up).
void atd_animation_tab_dialog_install();
