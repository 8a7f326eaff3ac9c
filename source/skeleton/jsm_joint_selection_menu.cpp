/*
 * Builds menus of a skeleton's joints and named selections, and turns a picked item back into a
 * joint selection. Joint items carry no id: the builder appends display names, and the handler
 * reads the item's text and looks the joint up by that name. Named selections work by position
 * instead, so their item numbers must stay in step with the list's indexes. The pop-up chooser
 * runs the whole joint path in one call: create, build, select, apply, dispose.
 */
#include "jsm_joint_selection_menu.h"

#include "dt_data.h"
#include "en_environment.h"
#include "mn_menus.h"
#include "pf_preferences.h"
#include "pff_preference_filters.h"
#include "sjr_joint_ranges.h"
#include "sk_skeleton.h"
#include "skc_skeleton_sections.h"
#include "skj_joint_data.h"
#include "ssl_skeleton_selections.h"
#include "st_strings.h"

namespace {

// The per-joint data naming the joint a deform joint follows; -1 for none.
constexpr int32_t kDeformOfKind = int32_t(fourcc("SKDO"));

// True for an empty text as well as one made of spaces; other white space counts as content.
bool blank(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ') return false;
    return true;
}

// Each test can exclude a joint by itself. A joint without the deform data, or with -1 in it,
// passes the second test.
bool joint_left_out(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, JTS_JOINTS_SELECTION_TYPE_STRUCT** filter,
                    unsigned char skip_deform, const jsm_joint_name_display_type& display)
{
    if (filter && !jts_joint_selection_get_f(filter, joint)) return true;
    if (skip_deform) {
        int16_t follows = -1;
        if (skj_skeleton_joint_data_get_f(skeleton, joint, kDeformOfKind, &follows, 2) && follows != -1) return true;
    }
    // All three axes must be locked for the joint to be hidden; one locked on axes 0 and 1 but
    // free on axis 2 stays in the menu.
    if (display.locked_hidden && skj_joint_angle_axis_lock_get_f(skeleton, joint, 0) &&
        skj_joint_angle_axis_lock_get_f(skeleton, joint, 1) && skj_joint_angle_axis_lock_get_f(skeleton, joint, 2))
        return true;
    return false;
}

} // namespace

jsm_joint_name_display_type jsm_joint_name_display_get_f()
{
    jsm_joint_name_display_type d;
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(PFF_JOINT_MENU_DISPLAY_KIND);
    // Without a stored record the type's own default values are returned.
    if (!record) return d;
    d.indented = dtv_data_variable_char_get_f(record, PFF_JOINT_NAMES_INDENTED, 1) != 0;
    d.locked_hidden = dtv_data_variable_char_get_f(record, PFF_JOINTS_LOCKED_HIDDEN, 1) != 0;
    d.coloured = dtv_data_variable_char_get_f(record, PFF_JOINT_ENTRIES_COLOURED, 1) != 0;
    return d;
}

void jsm_joint_selection_menu_build_e(int16_t menu, int16_t fixed, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** marked,
                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** filter, unsigned char separator,
                                      unsigned char skip_deform)
{
    // Cuts the menu back to its fixed items, so that a rebuild replaces the earlier joint items
    // instead of adding to them.
    mn_menu_chop(menu, fixed);
    mn_item_enable_set(menu, 0, 1);
    // Holds the number of the last item in the menu. With 3 fixed items and a separator it reaches
    // 4, and the first joint becomes item 5.
    int16_t c = fixed;
    if (separator) {
        mn_item_separator_append(menu);
        ++c;
    }
    if (!skeleton) return;
    // The caller's own filter is passed on, not a copy, and this comes before the loop because
    // joint_left_out tests each joint against it.
    if (filter) sjr_skeleton_joint_ranges_selection_gather(skeleton, filter);
    const jsm_joint_name_display_type display = jsm_joint_name_display_get_f();
    const int16_t count = skj_joint_count_get_f(skeleton);
    for (int16_t p = 0; p < count; ++p) {
        // With a filter the joints come in id order and without indentation; without one they
        // follow the display order, where a negative result is skipped.
        const int16_t joint = filter ? p : skj_joint_get_by_display_order_f(skeleton, p);
        if (joint < 0 || joint_left_out(skeleton, joint, filter, skip_deform, display)) continue;
        char name[ST_STRING_SIZE] = {};
        skj_joint_display_name_get_f(skeleton, joint, name, skip_deform, !filter && display.indented ? 1 : 0);
        // Skipped before the counter moves on, so item numbers stay in step with what was really
        // appended.
        if (blank(name)) continue;
        mn_item_append(menu, name);
        ++c;
        mn_item_enable_set(menu, c, 1);
        if (marked) mn_item_check(menu, c, jts_joint_selection_get_f(marked, joint));
        if (en_has_color && display.coloured) {
            gm_color_type colour{};
            skj_joint_color_get(skeleton, joint, &colour);
            mn_item_color_foreground_set(menu, c, &colour);
        } else {
            // Clears the item's colour explicitly when colours are off or not available.
            mn_item_color_foreground_set(menu, c, nullptr);
        }
    }
    mn_item_enable_set(menu, 0, 1);
}

// Item 0 means nothing was picked and leaves the target alone; other items start from an emptied
// target and return 1.
uint8_t jsm_joint_selection_menu_selection_do(int16_t menu, int16_t item, JTS_JOINTS_SELECTION_TYPE_STRUCT** current,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (item == 0) return 0;
    // Clearing comes before current is read, so current and target must be different selections;
    // with one handle for both, the relatives would be sought from an empty selection.
    jts_joints_selection_set_all(target, 0);
    switch (item) {
    case JSM_ITEM_ALL: jts_joints_selection_set_all(target, 1); break;
    case JSM_ITEM_NONE: break;
    case JSM_ITEM_ANCESTORS: jts_joints_ancestors_select_f(skeleton, current, target); break;
    case JSM_ITEM_DESCENDANTS: jts_selection_decendents_set_f(skeleton, current, target, 1); break;
    case JSM_ITEM_PARENTS: jts_joints_parents_select_f(skeleton, current, target); break;
    case JSM_ITEM_FIRST_CHILDREN: jts_joints_first_child_select_f(skeleton, current, target); break;
    case JSM_ITEM_NEXT_SIBLINGS: jts_joints_next_sibling_select_f(skeleton, current, target); break;
    case JSM_ITEM_MIRROR_TWINS: jts_joints_mirror_select_f(skeleton, current, target); break;
    // Beyond the fixed commands the item is a joint name. Its result is not used: a separator or
    // unknown name leaves the target empty and still returns 1.
    default: jsm_joint_selection_menu_joint_selection_do_f(menu, JSM_FIXED_ITEMS, item, target, skeleton); break;
    }
    return 1;
}

// Returns 0 just for an item below first. An item whose text matches no joint returns 1 with the
// target unchanged, so the result does not prove that a joint was selected.
uint8_t jsm_joint_selection_menu_joint_selection_do_f(int16_t menu, int16_t first, int16_t item,
                                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (item < first) return 0;
    char text[ST_STRING_SIZE] = {};
    mn_item_string_get(menu, item, text);
    // A text without a name (the separator) must not match a joint whose name is empty.
    if (blank(text)) return 1;
    const int16_t joint = skj_joint_id_get_by_display_name_f(skeleton, text);
    if (joint >= 0) {
        jts_joints_selection_set_all(target, 0);
        // Selects by the joint's range, so one picked name can select several joints.
        sjr_skeleton_joint_range_select_f(skeleton, joint, target, 1);
    }
    return 1;
}

uint8_t jsm_choose_from_selected_joints_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** candidates,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** target, int16_t h, int16_t v)
{
    const int16_t menu = mn_menu_create("Select Joint");
    if (menu == 0) return 0;
    // The target supplies the check marks and the candidates act as the filter. With no fixed
    // items and no separator the joints start at item 1, which is the first passed to the handler
    // below.
    jsm_joint_selection_menu_build_e(menu, 0, skeleton, target, candidates, 0, 0);
    const int16_t item = mn_pop_up_menu_select(menu, h, v, 1);
    const uint8_t chosen = item > 0 ? jsm_joint_selection_menu_joint_selection_do_f(menu, 1, item, target, skeleton) : 0;
    // Disposed of after the handler has run, because the handler reads the chosen text from the
    // menu.
    mn_menu_dispose(menu);
    return chosen;
}

int16_t jsm_menu_skeleton_selection_list_add_f(int16_t menu, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** marked)
{
    if (!skeleton) return 0;
    ssl_skeleton_selection_list_hndl_type list = ssl_skeleton_selection_list_get_f(skeleton);
    // A missing or empty list is filled once and then fetched again, since the handle read before
    // may be null.
    if (!list || dt_data_element_count_get_f(list) == 0) {
        skc_add_selections(skeleton);
        list = ssl_skeleton_selection_list_get_f(skeleton);
    }
    if (!list) return 0;
    const int16_t count = int16_t(dt_data_element_count_get_f(list));
    for (int16_t index = 0; index < count; ++index) {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = dt_data_element_hndl_get_f(list, index);
        char name[ST_STRING_SIZE] = {};
        if (selection) jts_joint_selection_name_get(selection, name);
        // An entry without a selection still gets an item, with an empty name, so that positions
        // keep matching list indexes.
        mn_item_append(menu, name);
        // The numbering expects three items ahead of the list: index 0 is item 4, index 1 is item
        // 5.
        mn_item_enable_set(menu, int16_t(index + 4), 1);
        if (marked && selection) mn_item_check(menu, int16_t(index + 4), jts_joint_selection_subset_f(marked, selection));
    }
    return count;
}

// Returns 0 when the item falls within the list, otherwise an item number for the caller to go on
// from: first itself without a list, or the number just past the list's items.
int16_t jsm_multiple_joint_selection_do(int16_t, int16_t item, int16_t first, JTS_JOINTS_SELECTION_TYPE_STRUCT**,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    ssl_skeleton_selection_list_hndl_type list = skeleton ? ssl_skeleton_selection_list_get_f(skeleton) : nullptr;
    if (!list) return first;
    const int32_t count = dt_data_element_count_get_f(list);
    // The list begins two items after first. With first 2, item 4 gives index 0, matching the
    // numbering used when the list was added; with 5 selections the items run from 4 to 8 and the
    // value returned for others is 9.
    const int32_t index = int32_t(item) - first - 2;
    // An item before the list names no selection either.
    if (index < 0 || index >= count) return int16_t(first + count + 2);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** selection = dt_data_element_hndl_get_f(list, index);
    if (selection && target) dt_data_copy_e(selection, target);
    return 0;
}
