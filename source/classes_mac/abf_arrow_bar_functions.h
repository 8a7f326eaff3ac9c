// The arrow bar as an old item: the item functions that keep an arrow bar record for the
// item, draw it, follow the pointer and report its value. Item kinds that behave as an
// arrow bar (the stage's height and turn bars) list these in their tables.
//
// The item's user-data word holds the record's handle number. At creation the word is
// the creation block: the step at the middle of the bar in its low 16 bits, the step at
// either end in its high 16 bits (0: AB_ARROW_BAR_DEFAULT_MINIMUM and _MAXIMUM).
#pragma once

#include <cstdint>

#include "ab_arrow_bar.h"

class ve_view_class;

constexpr int32_t AB_ARROW_BAR_DEFAULT_MINIMUM = 1;
constexpr int32_t AB_ARROW_BAR_DEFAULT_MAXIMUM = 10;

// The creation block of an arrow bar item with these steps.
constexpr int32_t ab_arrow_bar_creation_block(int16_t minimum, int16_t maximum)
{
    return int32_t(uint32_t(uint16_t(maximum)) << 16 | uint16_t(minimum));
}

// The item's record; null before creation or after disposal.
AB_ARROW_BAR_TYPE* ab_arrow_bar_record_get_f(ve_view_class* item);

// Item messages 4 (block: the user-data word), 0, 3, 2, 1, 5, 10 (block: the track
// point) and 18 (answers the value).
int32_t ab_arrow_bar_function_create(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_draw(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_resize(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_deactivate(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_activate(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_dispose(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_track(ve_view_class* item, void* block);
int32_t ab_arrow_bar_function_value_get(ve_view_class* item, void* block);
