// A dance and its dancers drawn (or picked) at one frame in a 2D view: the drawing
// parameters taken from each dancer's settings, the dancer's colour, ghosts at the
// neighbouring location keys, the letter under the figure, picking by hit level into the
// window's dance selection, and the per-dancer figure at a frame with every channel
// interpolated.
#pragma once

#include <cstdint>

#include "dn_dance_types.h"
#include "ds_dance_selection.h"
#include "skd_skeleton_draw.h"

// Takes the dancer's pin-to-floor setting, its own attributes when the parameters ask for
// them (else transfer mode 8 and line widths 1 and 1) and its height.
void dr_dancer_drawing_parameters_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                        SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters);
// Draws (mode 1) or picks (mode 2) one dancer at the frame; the parameters' bounds grow
// by what was drawn. Returns the floor path's result when it is drawn, else 0.
int16_t dr_dancer_frame_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                           SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters,
                           DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// Every dancer of the document at the frame; the dancer count, or the interrupt's answer
// or 1 when an error stopped it (the error stays pending).
int32_t dn_dance_frame_do(int32_t document, int32_t frame, SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters,
                          DS_DANCE_SELECTION_TYPE_STRUCT** selection);
// One dancer at one frame with location, height, turn and pose interpolated: drawn, or
// in pick mode the number of joints under the hit point left in `hilite`.
void ky_key_frame_do(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                     SKD_SKELETON_DRAW_PARAMS_TYPE_STRUCT* parameters);

// The best hit level of the pick in progress (tests).
uint8_t dr_dancer_highest_select_level_get_f();
void dr_dancer_draw_test_reset();
