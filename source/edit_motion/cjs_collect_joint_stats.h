// How much a dancer's joints move over a frame range: the mean, over joints and
// quaternion components, of each component's sample standard deviation; and the same
// averaged over the dancers of a dance selection.
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "ds_dance_selection.h"

// False when the range holds fewer than two frames, a pose cannot be had or memory ran
// out; the result is then left alone.
bool cjs_collect_joint_statistics(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_SELECTION_TYPE_STRUCT* range,
                                  float* result);
// The mean of the dancer statistics over the document's dancers that the selection holds,
// each over its own entry's range. False when a dancer's statistics fail or the selection
// holds none of the document's dancers.
bool collectJointStatistics(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, float* result);
