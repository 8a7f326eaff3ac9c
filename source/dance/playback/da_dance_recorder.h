// The frame recorder a playback hands its frames to: the hooks the playback calls
// around each frame's dancers. The export writers derive from it.
#pragma once

#include <cstdint>

#include "an_animate.h"
#include "da_dance_animate.h"

class da_dance_recorder_class : public an_recorder_class {
public:
    // Before a frame's dancers are drawn; the base does nothing and answers 0.
    virtual int16_t frame_start(da_animate_data_hndl_type record);
    // After they are drawn; the base does nothing and answers 0.
    virtual int16_t frame_end(da_animate_data_hndl_type record);
    // Offered to writers that take each dancer's pose; playback does not call it. The
    // base answers 0.
    virtual int16_t dancer_record(da_animate_data_hndl_type record, int32_t dancer_index,
                                  uq_quaternion* orientations, COORD3* location, uint16_t turn,
                                  const DA_DRAW_PARAMS_TYPE* draw_params, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                                  da_animate_data_hndl_type playback, int32_t value);

protected:
    ~da_dance_recorder_class() override = default;
};
