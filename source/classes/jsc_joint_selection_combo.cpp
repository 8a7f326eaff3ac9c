/*
 * Fills a combo box with the joints of a skeleton and turns the user's choice back into a joint
 * number. rebuild() makes the rows and is run by skeleton_change(), which set-up also calls when
 * it has a skeleton. Rows carry no joint numbers: joint_selected_set() finds a joint's row by its
 * display name, and joint_selected_get_f() looks the row's text up in the skeleton. The rows
 * therefore have to be rebuilt when the skeleton or the display preferences change.
 */
#include "jsc_joint_selection_combo.h"

#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "jsm_joint_selection_menu.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "ven_view_enclosure.h"

namespace {

bool blank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

} // namespace

jsc_joint_selection_combo_box_class::~jsc_joint_selection_combo_box_class() = default;

jsc_joint_selection_combo_box_class* jsc_joint_selection_combo_box_class::joint_selection_combo_box_create_f(
    ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right,
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    auto* box = new jsc_joint_selection_combo_box_class;
    if (!box) return nullptr;
    box->joint_selection_combo_box_init_e(parent, id, top, left, bottom, right, skeleton);
    // The test is on the pending error, not on the init result, so an error left from before the
    // call also makes the creation fail.
    if (em_error_occurred_f()) {
        box->dispose();
        return nullptr;
    }
    return box;
}

jsc_joint_selection_combo_box_class* jsc_joint_selection_combo_box_class::
    joint_selection_combo_box_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t item,
                                                     DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!enclosure) return nullptr;
    gm_2d_rect_type r{};
    char title[256] = "";
    if (!enclosure->template_item_bounds_get_f(item, &r) || !enclosure->template_item_title_get_f(item, title))
        return nullptr;
    return joint_selection_combo_box_create_f(enclosure, item, r.top, r.left, r.bottom, r.right, skeleton);
}

bool jsc_joint_selection_combo_box_class::joint_selection_combo_box_init_e(ve_view_class* parent, int16_t id,
                                                                           int16_t top, int16_t left,
                                                                           int16_t bottom, int16_t right,
                                                                           DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    skeleton_ = skeleton;
    combo_box_init_e(parent, id, top, left, bottom, right);
    // Without a skeleton the list is not built, not even its no-joint row, until skeleton_change()
    // or rebuild() is called.
    if (!em_error_occurred_f() && skeleton) skeleton_change(skeleton);
    return em_error_occurred_f();
}

void jsc_joint_selection_combo_box_class::skeleton_change(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    skeleton_ = skeleton;
    rebuild();
}

void jsc_joint_selection_combo_box_class::rebuild()
{
    // Read before the list is emptied. The row number is put back at the end, not the joint, so
    // with another skeleton row 5 may name a different joint.
    const int32_t selected = row_selected_get_f();
    empty_list();
    const jsm_joint_name_display_type display = jsm_joint_name_display_get_f();
    const int16_t count = skeleton_ ? skj_joint_count_get_f(skeleton_) : 0;
    for (int16_t i = 0; i < count; ++i) {
        const int16_t joint = skj_joint_get_by_display_order_f(skeleton_, i);
        if (joint < 0) continue;
        // A joint is hidden only when axes 0, 1 and 2 are all locked; one free axis keeps it in
        // the list.
        if (display.locked_hidden && skj_joint_angle_axis_lock_get_f(skeleton_, joint, 0) &&
            skj_joint_angle_axis_lock_get_f(skeleton_, joint, 1) && skj_joint_angle_axis_lock_get_f(skeleton_, joint, 2))
            continue;
        char name[ST_STRING_SIZE] = "";
        skj_joint_display_name_get_f(skeleton_, joint, name, 1, display.indented ? 1 : 0);
        if (blank(name)) continue;
        const int16_t row = int16_t(row_append_string_f(name) - 1);
        if (display.coloured) {
            gm_color_type colour{};
            skj_joint_color_get(skeleton_, joint, &colour);
            row_color_set(row, &colour);
        } else {
            row_color_set(row, nullptr);
        }
    }
    char none[ST_STRING_SIZE] = "";
    st_string_get_f(none, JSC_STRING_NO_JOINT);
    // The index depends on how many joints were listed, so each rebuild stores it again: after 20
    // joints in rows 0 to 19 it is 20.
    no_joint_row_ = row_append_string_f(none) - 1;
    row_selected_set(int16_t(selected));
}

int32_t jsc_joint_selection_combo_box_class::joint_selected_set(int16_t joint)
{
    if (joint == -1) {
        row_selected_set(int16_t(no_joint_row_));
        return no_joint_row_;
    }
    if (!skeleton_) return -1;
    const jsm_joint_name_display_type display = jsm_joint_name_display_get_f();
    char name[ST_STRING_SIZE] = "";
    // The name has to be made with the same indent setting as in rebuild(), or the search finds no
    // matching row.
    skj_joint_display_name_get_f(skeleton_, joint, name, 1, display.indented ? 1 : 0);
    const int16_t row = string_find_f(name);
    if (row < 0) return -1;
    value_set(row);
    return row;
}

int16_t jsc_joint_selection_combo_box_class::joint_selected_get_f()
{
    const int32_t row = row_selected_get_f();
    // The last row is ruled out before its text is read, so that text is never looked up as a
    // joint name.
    if (row < 0 || row == no_joint_row_ || !skeleton_) return -1;
    char text[ST_STRING_SIZE] = "";
    if (!row_string_get(int16_t(row), text, int16_t(sizeof text))) return -1;
    return skj_joint_id_get_by_display_name_f(skeleton_, text);
}
