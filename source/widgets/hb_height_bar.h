// The height and turn bars of the stage window (items 7 and 8, item kind 12): arrow
// bars whose press raises and lowers (item 7) or turns (item 8) the selected dancers at
// the current frame, through the stage view's drag loop, by an amount proportional to
// the bar's value on every tick the press lasts; the release writes the change back as
// one command (71 for heights, 70 for turns, with the turned floor path's locations in
// the same command when paths are shown).
#pragma once

#include <cstdint>

#include "dn_dance_track.h"
#include "fr_fraction.h"

constexpr int16_t HB_ITEM_KIND = 12;
// The bar's steps: 1 at its middle, 10 at its ends.
constexpr int16_t HB_STEP_MINIMUM = 1;
constexpr int16_t HB_STEP_MAXIMUM = 10;

class ve_view_class;
class vic_view_item_class;

extern const FN_TABLE_RECORD_TYPE hb_height_bar_item_function_table[];

// Item message 7.
int32_t hb_height_bar_function_click(ve_view_class* bar, void* block);
// One pass of the press: reads the bar under the pointer and changes the working copy.
// 1 (accept) once the button is up, else 0.
int16_t hb_ky_action_function_height(DN_ANIMATE_PARAMETERS_STRUCT* parameters);

// Installs the item kind's table.
void hb_height_bar_install();
// Places a height (item 7) or turn (item 8) bar in the window; null on failure.
vic_view_item_class* hb_height_bar_create_f(ve_view_class* window, int16_t id, int16_t top, int16_t left,
                                            int16_t bottom, int16_t right);
