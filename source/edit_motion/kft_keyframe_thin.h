// Key-frame thinning: over the frame range that the dance selection gives each selected
// dancer, every N-th key frame counted from the range start stays and the keys in
// between go, in every key kind alike. Keys outside a dancer's range are never touched.
#pragma once

#include <cstdint>

#include "ds_dance_selection.h"
#include "dt_data.h"

constexpr int16_t KFT_COMMAND_KEYFRAME_THIN = 173;

// Marks as deleted (stamp 1) the keys of `keys` between the kept ones within the range
// (end exclusive). A step below 1 is refused: nothing is changed and false is answered.
bool thinKeyframesForDancer(DT_DATA_HEADER_TYPE_STRUCT** keys, DT_SELECTION_TYPE_STRUCT* range, int32_t step);
// Thins every dancer of the document that the selection holds, under the document's next
// command stamp. False when the step is below 1 or an error stopped the work; the caller
// then takes the stamp's changes back (some dancers may already be thinned).
bool thinKeyframes(int32_t document, DS_DANCE_SELECTION_TYPE_STRUCT** selection, int32_t step);
