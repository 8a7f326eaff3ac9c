// A combo box of one skeleton's joints by their display names, in display order, styled
// by the joint-name preferences ('jsmd'), with a last row that stands for no joint.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "pmc_popup_menu.h"

class ven_view_enclosure_class;

// The text of the last row.
constexpr int16_t JSC_STRING_NO_JOINT = 17077;

class jsc_joint_selection_combo_box_class : public cmb_combo_box_class {
public:
    ~jsc_joint_selection_combo_box_class() override;

    // Null, the half-made box disposed, when an error is pending.
    static jsc_joint_selection_combo_box_class* joint_selection_combo_box_create_f(
        ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    // Null unless the template item has a rectangle and a title (the title is not shown).
    static jsc_joint_selection_combo_box_class* joint_selection_combo_box_create_from_template_f(
        ven_view_enclosure_class* enclosure, int16_t item, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

    // Whether an error is pending.
    bool joint_selection_combo_box_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                          int16_t bottom, int16_t right, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);

    void skeleton_change(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_get_f() const { return skeleton_; }
    // The rows again from the skeleton and the preferences, keeping the selected row.
    void rebuild();
    // -1 selects the no-joint row. The row selected, or -1 (selection kept) when the
    // joint has no row.
    int32_t joint_selected_set(int16_t joint);
    // -1 for the no-joint row or a row that names no joint.
    int16_t joint_selected_get_f();
    int32_t no_joint_row_get_f() const { return no_joint_row_; }

private:
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton_ = nullptr;
    int32_t no_joint_row_ = 0;
};
