// What the renderer's stage submitter reads of the stage floor record, whose layout and
// floor figure belong to the dance windows' stage floor. The floor installs its answers
// at start-up (sf_stage_floor_figure_hooks_install); drawing tests leave the table empty
// to draw frames without a stage.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"

// Nothing installed: no floor figure (the frame is drawn
// without stage), no colour to read (the background colour is left as it is) and
// pattern 0.
struct ssb_stage_floor_hooks_type {
    // The floor figure (a dancer record kept in the floor), made when missing; null when
    // it cannot be had.
    DT_DATA_HEADER_TYPE_STRUCT** (*figure_get_or_create)(DT_DATA_HEADER_TYPE_STRUCT** floor);
    // The floor figure when it exists, else null.
    DT_DATA_HEADER_TYPE_STRUCT** (*figure_get)(DT_DATA_HEADER_TYPE_STRUCT** floor);
    // The floor's background colour (16-bit red, green, blue and matte); false when it
    // cannot be read.
    bool (*background_color_get)(DT_DATA_HEADER_TYPE_STRUCT** floor, gm_color_type* color);
    // The floor's pattern (2: the two-colour pattern).
    int8_t (*pattern_get)(DT_DATA_HEADER_TYPE_STRUCT** floor);
};
extern ssb_stage_floor_hooks_type ssb_stage_floor_hooks;
