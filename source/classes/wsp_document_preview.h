// The preview a saved document carries: a thumbnail of the first view item of the
// document's front-most window of the given kinds (a dance's stage or camera window),
// kept where file browsers look for it. No such window, no item, or no way to draw
// one now: no preview, and the save goes on.
#pragma once

#include <cstdint>

void wsp_document_preview_add(int32_t document, const int16_t* kinds, int32_t kind_count);

// A thumbnail of a view item: the item drawn afresh in its window, its bounds (the left
// edge one pixel in) framed and scaled down to at most `max_size` pixels a side, as PNG
// bytes in a handle the caller disposes; null when the item is in no window, has an
// empty area or cannot be drawn. It is what the file previews ask for.
char** wsp_view_item_thumbnail_get(void* view_item, int16_t max_size);

// Lets the file previews draw their thumbnails from view items.
void wsp_preview_hooks_install();
