// The walk dialog: a modal data dialog on one dancer with one panel per walk parameter
// in priority order, the walk's options and an animation preview of the walk pasted
// into the dancer. Every preview starts again from the dancer as it was when the dialog
// opened; OK keeps the last walk, Cancel puts the dancer back. Also the dance's walk
// command that opens it for each selected dancer.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "dn_dance_types.h"
#include "ds_dance_selection.h"
#include "gdc_gaitor_dancer.h"
#include "pnl_panel.h"

class app_animation_preview_panel_class;
class cmb_combo_box_class;
class fte_float_edit_view_class;
class slv_slider_view_class;

// Dialog items (template 3401).
enum : int16_t {
    GTD_ITEM_OK = 1,
    GTD_ITEM_CANCEL = 2,
    GTD_ITEM_START_STEP = 3,
    GTD_ITEM_END_STEP = 4,
    GTD_ITEM_START_LEG = 5,
    GTD_ITEM_FIRST_STEP_TURN = 6,
    GTD_ITEM_IMPORTANT_FRAMES = 7,
    GTD_ITEM_PANEL_PLACE = 8,
    GTD_ITEM_PREVIEW = 9,
    GTD_ITEM_FIRST_PANEL = 1000,
};
// Panel items (template 3403), relative to the panel.
enum : int16_t {
    GPP_ITEM_MENU = 1,
    GPP_ITEM_VALUE = 2,
    GPP_ITEM_SLIDER = 3,
    GPP_ITEM_UNITS = 4,
    GPP_ITEM_MIN = 5,
    GPP_ITEM_MAX = 6,
    GPP_ITEM_FIXED_UNITS = 7,
};
constexpr int16_t GTD_TEMPLATE = 3401;
constexpr int16_t GPP_TEMPLATE = 3403;
constexpr int16_t GTD_ALERT_FRAME_RATE = 3410;
constexpr int16_t GTD_LIST_TEXTS = 3410;   // entry 0: the title, a format with the dancer's name
constexpr int16_t GTD_WINDOW_KIND = 26;
constexpr int16_t GTD_COMMAND_WALK = 172;
constexpr int32_t GTD_LOWEST_FRAME_RATE = 1800;   // frames per minute

class gtd_gaitor_dialog_class;

class gpp_gaitor_param_pnl_class : public pnl_panel_class {
public:
    static gpp_gaitor_param_pnl_class* param_panel_create_f(gtd_gaitor_dialog_class* dialog, int16_t id,
                                                            int16_t top, int16_t left, int16_t bottom,
                                                            int16_t right, prc_parameter_class* parameter);
    uint8_t item_create_f(int16_t item) override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    virtual void item_values_set_e();

    prc_parameter_class* current_parameter_get_f() const { return current_; }
    void current_parameter_set(prc_parameter_class* parameter);
    void menu_set_up();

private:
    gtd_gaitor_dialog_class* dialog_ = nullptr;
    prc_parameter_class* current_ = nullptr;
    cmb_combo_box_class* menu_ = nullptr;
    fte_float_edit_view_class* field_ = nullptr;
    slv_slider_view_class* slider_ = nullptr;
};

class gtd_gaitor_dialog_class : public dtd_data_dialog_class {
public:
    // Walks one dancer over its range of the selection; true when the dialog ended with
    // OK (the walk is then in the dancer and the selection stands after it).
    static bool do_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                     bool from_timeline);
    // Opens the dialog (the window index, -1 on failure) without running it.
    int32_t gaitor_dialog_init_e(int32_t document, gdc_gaitor_dancer_class* walk,
                                 DS_DANCE_SELECTION_TYPE_STRUCT** selection, const char* title);

    void dispose() override;
    void create_e() override;
    uint8_t item_create_f(int16_t item) override;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void item_values_set_e() override;
    bool item_values_store_f() override;
    bool item_values_validate_f() override { return true; }
    // The base run; the dancer keeps its figure after Cancel puts its record back.
    int32_t modal_handle_f() override;

    // Generates and pastes the walk when it is stale; whether a walk is in the dancer.
    bool walk_generate_f();
    bool walk_preview() { return walk_generate_f(); }
    gdc_gaitor_dancer_class* gaitor_dancer_obj_get_f() const { return walk_; }
    wpg_walk_param_group_class* group_get_f() const { return walk_ ? walk_->walk_param_group_get_f() : nullptr; }
    app_animation_preview_panel_class* preview_get_f() const { return preview_; }
    gpp_gaitor_param_pnl_class* panel_get_f(int32_t position);
    bool stale_get_f() const { return stale_; }
    bool generated_get_f() const { return generated_; }

private:
    void panels_create();
    void parameter_move_to(int32_t position, int32_t id);
    void preview_stop();
    // The dancer back as it was when the dialog opened.
    void dancer_restore();
    void figure_rebind();

    gdc_gaitor_dancer_class* walk_ = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection_ = nullptr;
    DS_DANCE_SELECTION_TYPE_STRUCT** preview_selection_ = nullptr;
    app_animation_preview_panel_class* preview_ = nullptr;
    bool generated_ = false;
    bool stale_ = true;
    int32_t document_ = -1;
};

// The walk over every selected dancer of a dance; the error flag.
bool de_dance_edit_walk(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool from_timeline);
// Binds the walk command and the walk's status window and error alert.
void gtd_walk_dialog_install();
