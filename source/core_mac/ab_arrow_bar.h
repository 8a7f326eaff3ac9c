// The arrow bar: a bar of two arrow halves that turns the distance of the pointer from
// its middle into a signed speed: the first half (up or left) gives positive values
// growing towards the bar's start, the second half negative ones growing towards its
// end. In absolute mode each tracking step replaces the value; in relative mode it
// changes it by the step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gm_2d_types.h"

enum : int16_t {
    AB_PART_NONE = 0,
    AB_PART_BAR = 1,
    AB_PART_FIRST = 3,
    AB_PART_SECOND = 4,
};

#pragma pack(push, 2)
struct AB_ARROW_BAR_TYPE {
    int32_t value;
    int32_t minimum;        // the step at the middle of the bar
    int32_t maximum;        // the step at either far end
    int16_t pressed_part;
    uint8_t relative;
    int16_t orientation;    // 0 vertical, 1 horizontal
    gm_2d_rect_type bar;
    gm_2d_rect_type first;
    gm_2d_rect_type second;
};
#pragma pack(pop)
static_assert(sizeof(AB_ARROW_BAR_TYPE) == 42);
static_assert(offsetof(AB_ARROW_BAR_TYPE, bar) == 18);

// Orientation and the two halves from the bar's bounds; the halves share one line.
void ab_arrow_bar_rect_calculate(AB_ARROW_BAR_TYPE* record, const gm_2d_rect_type* bounds);
// Draws the whole bar (AB_PART_BAR) or one of its halves in the current port.
void ab_arrow_bar_draw(AB_ARROW_BAR_TYPE* record, int16_t part, uint8_t pressed);
// One tracking step with the pointer at `point`; redraws the halves whose pressed look
// changes when `draw` is set.
void ab_arrow_bar_track(AB_ARROW_BAR_TYPE* record, const gm_2d_point_type* point, bool draw);
