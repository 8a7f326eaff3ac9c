// The joint selection menu: the joints of a skeleton as menu items, to select joints
// by name or by relation. Menu 10 has a fixed head of eight items (all, none,
// ancestors, descendants, parents, first children, next siblings, mirror twins), a
// separator, then one item per joint; the joints-under-the-mouse pop-up lists the
// candidates alone. The preference record 'jsmd' says whether names are indented by
// depth (variable 1), joints with all three axes locked are left out (2) and items are
// coloured with their joint's colour (3); an absent record or variable reads 1.
#pragma once

#include <cstdint>

#include "jts_joint_selection.h"

// Items of menu 10's fixed head.
enum : int16_t {
    JSM_ITEM_ALL = 1,
    JSM_ITEM_NONE = 2,
    JSM_ITEM_ANCESTORS = 3,
    JSM_ITEM_DESCENDANTS = 4,
    JSM_ITEM_PARENTS = 5,
    JSM_ITEM_FIRST_CHILDREN = 6,
    JSM_ITEM_NEXT_SIBLINGS = 7,
    JSM_ITEM_MIRROR_TWINS = 8,
    JSM_FIXED_ITEMS = 8,
};

// The three 'jsmd' preferences as every list of joint names reads them.
struct jsm_joint_name_display_type {
    bool indented = true;
    bool locked_hidden = true;
    bool coloured = true;
};
jsm_joint_name_display_type jsm_joint_name_display_get_f();

// Rebuilds the menu's items after its first `fixed`: an optional disabled separator,
// then the joints (those of `filter` only, widened to whole ranges, when given), with
// check marks from `marked`.
void jsm_joint_selection_menu_build_e(int16_t menu, int16_t fixed, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** marked,
                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** filter, unsigned char separator,
                                      unsigned char skip_deform);
// Applies item `item` of menu 10 to `target`, relations taken from `current`; 0 for
// item 0, else 1.
uint8_t jsm_joint_selection_menu_selection_do(int16_t menu, int16_t item, JTS_JOINTS_SELECTION_TYPE_STRUCT** current,
                                              JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Selects in `target` the joint the item names (with its range when one starts
// there); 0 when item < first, else 1 whether or not a joint was found.
uint8_t jsm_joint_selection_menu_joint_selection_do_f(int16_t menu, int16_t first, int16_t item,
                                                      JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                                      DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
// Pops up a "Select Joint" menu of the candidates at the view-local point (h, v) and
// selects the chosen joint in `target`; whether one was chosen.
uint8_t jsm_choose_from_selected_joints_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** candidates,
                                          JTS_JOINTS_SELECTION_TYPE_STRUCT** target, int16_t h, int16_t v);
// The skeleton's named selections as items (the built-in ones added first when it has
// none); item index + 4 is enabled and, with `marked`, checked when the selection lies
// within it. The number of selections.
int16_t jsm_menu_skeleton_selection_list_add_f(int16_t menu, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               JTS_JOINTS_SELECTION_TYPE_STRUCT** marked);
// Copies the named selection of item `item` (index item - first - 2) into `target` and
// answers 0; `first` when the skeleton has no list, first + count + 2 past its end.
int16_t jsm_multiple_joint_selection_do(int16_t menu, int16_t item, int16_t first,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** current,
                                        JTS_JOINTS_SELECTION_TYPE_STRUCT** target,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton);
