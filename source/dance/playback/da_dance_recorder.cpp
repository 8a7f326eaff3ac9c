// The base recorder of a playback.
#include "da_dance_recorder.h"

// Do-nothing hooks for a recorder: they ignore their arguments and answer 0, so a derived writer
// overrides just those it needs. The frame loop ignores what frame_start and frame_end answer.
int16_t da_dance_recorder_class::frame_start(da_animate_data_hndl_type)
{
    return 0;
}

int16_t da_dance_recorder_class::frame_end(da_animate_data_hndl_type)
{
    return 0;
}

int16_t da_dance_recorder_class::dancer_record(da_animate_data_hndl_type, int32_t, uq_quaternion*, COORD3*,
                                               uint16_t, const DA_DRAW_PARAMS_TYPE*,
                                               DA_DANCER_ANIMATE_DATA_TYPE_STRUCT*, da_animate_data_hndl_type,
                                               int32_t)
{
    return 0;
}
