// A dancer's floor path: the chain of its location keys drawn on the stage in the
// current projection (a square at each key, a line back to the key before), the stretch
// inside its selected frame range thick with filled squares; and a press on the path
// turned into a selection of keys, with press-and-hold for a drag and Shift to extend.
//
// Both work in the caller's current fixed-point matrix (the view's rotation) and 3D
// projection.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "gm_2d_types.h"
#include "skd_skeleton_draw.h"

class ve_view_class;

// What a press on a path answers.
enum : int16_t {
    DR_PATH_FAILED = 0,    // no dancer, no location keys array, no memory
    DR_PATH_NO_HIT = 1,    // no key under the point
    DR_PATH_HELD = 4,      // a key of the selected stretch was pressed and held: drag it
    DR_PATH_SELECTED = 5,  // keys were selected
};

// How long, in ticks, a still press on the selected stretch waits before it counts as
// the start of a drag.
constexpr int32_t DR_PATH_HOLD_TICKS = 25;

// Draws the path of the dancer (nothing for an unselected dancer unless the parameters'
// path flag is 2); grows the parameters' bounds by it. Answers 0.
int16_t dr_dancer_path_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                          SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters);

// Follows a press at `point` on the dancer's path while the button is down and sets the
// dancer's range in the selection to the keys chosen; `extend` is Shift. The item, when
// given, is redrawn after each change; `frame` receives the frame of the first key hit.
int16_t dr_dancer_path_select(DT_DATA_HEADER_TYPE_STRUCT** dancer, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                              gm_2d_point_type point, bool extend, ve_view_class* item, int32_t* frame);

// The screen point of a floor location at a height, through the current matrix and
// projection.
gm_2d_point_type dr_dancer_path_point_get_f(float x, float height, float z);

// Installs the path drawing into the dancer drawing.
void dr_dancer_path_install();
