// The preview a saved document carries: a thumbnail of the first view item of the
// document's front-most window of the given kinds (a dance's stage or camera window),
// kept where file browsers look for it. No such window, no item, or no way to draw
// one now: no preview, and the save goes on.
#pragma once

#include <cstdint>

void wsp_document_preview_add(int32_t document, const int16_t* kinds, int32_t kind_count);
