// The twist axis control: a pop-up attached to a skeleton view that shows the twist
// axis menu turned for the view's selected joint and sets that joint's twist axis to
// the picture chosen. It follows every change of its skeleton view.
#pragma once

#include <cstdint>

#include "pmc_popup_menu.h"

class skv_skeleton_view;
class tam_twist_axis_menu_class;
class ven_view_enclosure_class;

class tac_twist_axis_control : public pmv_popup_menu_view {
public:
    // Bounds and title from the enclosure's template item `id`; null when either is
    // missing.
    static tac_twist_axis_control* twist_axis_control_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                             int16_t id, const char* menu_title,
                                                                             skv_skeleton_view* skeleton_view);
    // Null when the control or its menu cannot be made.
    static tac_twist_axis_control* twist_axis_control_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                               int16_t left, int16_t bottom, int16_t right,
                                                               const char* title, const char* menu_title,
                                                               skv_skeleton_view* skeleton_view);

    // A twist axis menu of cells 3 pixels smaller than the control, the pop-up on it,
    // then the control joins the skeleton view's controls. Whether an error is pending.
    bool twist_axis_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                   int16_t right, const char* title, const char* menu_title,
                                   skv_skeleton_view* skeleton_view);

    // The menu goes with the control.
    void dispose() override;
    void owner_items_view_changed(int32_t what) override;
    void owner_items_contents_changed(int32_t what) override;
    void owner_items_selection_changed(int32_t what) override;
    // The owner's selected joint takes axis item - 1.
    void item_choosen_handle(int16_t item) override;

    virtual void owner_changed(int32_t what);

    tam_twist_axis_menu_class* twist_axis_menu_get_f();
    // The menu's transforms become the owner's total transform of its selected joint.
    void transforms_fetch();
};
