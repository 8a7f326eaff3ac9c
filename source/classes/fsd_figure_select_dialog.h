// The figure select dialog: a dance in a 3D animation view, in which the user picks
// dancers (and joints). OK hands the view's selections to the caller; Cancel leaves the
// caller's selections as they were.
#pragma once

#include <cstdint>

#include "dic_dialog.h"
#include "ds_dance_selection.h"
#include "jts_joint_selection.h"

class amv_animation_view_class;

constexpr int16_t FSD_DIALOG_TEMPLATE = 4450;
constexpr int16_t FSD_WINDOW_KIND = 28;
constexpr int16_t FSD_ITEM_VIEW = 3;
// The view's controls: vertical and horizontal scroll bars, x and y rotate bars, zoom bar.
constexpr int16_t FSD_CONTROL_IDS[5] = {9, 10, 11, 12, 13};

class fsd_figure_select_dialog_class : public dtd_data_dialog_class {
public:
    ~fsd_figure_select_dialog_class() override;

    // True only when OK ended the dialog (the selections then hold the user's choice).
    static bool do_f(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection,
                     JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection, const char* title);

    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    uint8_t item_create_f(int16_t item) override;
    void item_values_set_e() override {}
    bool item_values_store_f() override;
    void items_enabled_handle() {}

    amv_animation_view_class* animation_view_get_f() const { return animation_view_; }

private:
    int32_t document_ = -1;
    DS_DANCE_SELECTION_TYPE_STRUCT** dance_selection_ = nullptr;
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_selection_ = nullptr;
    amv_animation_view_class* animation_view_ = nullptr;
};
