// The preference pages: the preferences dialog is the filter-options dialog opened on
// the preferences directory, and each of its built-in pages is a filter of the
// preference kind whose entry function fills the page's items from the preferences
// and writes the user's clicks back.
#pragma once

#include <cstdint>

#include "tv_types.h"

constexpr int32_t PFF_FILTER_KIND_PREFERENCES = 10;
constexpr int32_t PFF_JOINT_MENU_DISPLAY_KIND = int32_t(fourcc("jsmd"));

// Selectors the pages answer; every other selector is not handled.
enum : int32_t {
    PFF_SELECTOR_ITEMS_SET = 1,   // set the page's items from the data
    PFF_SELECTOR_ITEM_HIT = 4,    // the user hit the item whose id the fourth word points at
};
// Results of an entry function.
enum : int32_t {
    PFF_HANDLED = 1,
    PFF_NOT_HANDLED = 5,          // the dialog's own handling runs
};

// The char variables of the joint-menu display record ('jsmd'), 1 when unset.
enum : int32_t {
    PFF_JOINT_NAMES_INDENTED = 1,      // names indented by their depth in the hierarchy
    PFF_JOINTS_LOCKED_HIDDEN = 2,      // joints with all three axes locked left out
    PFF_JOINT_ENTRIES_COLOURED = 3,    // entries in the joint's colour
};

// Registers the four built-in pages, in order: general, units, windows, joint names.
void pff_preference_filters_register();

// The pages' entry functions: (selector, options directory (the preferences
// directory; 0: the program's), panel, first item id (a short in the word), pointer to
// the hit item id (a short), four words not used) -> 1 handled, 5 not handled.
int32_t pff_preference_filter_general_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                        intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t);
int32_t pff_preference_filter_units_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                      intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t);
int32_t pff_preference_filter_windows_f(int32_t selector, intptr_t options, intptr_t panel, intptr_t first_item,
                                        intptr_t hit_item, intptr_t, intptr_t, intptr_t, intptr_t);
int32_t pff_preference_filter_joint_names_f(int32_t selector, intptr_t options, intptr_t panel,
                                            intptr_t first_item, intptr_t hit_item, intptr_t, intptr_t, intptr_t,
                                            intptr_t);
