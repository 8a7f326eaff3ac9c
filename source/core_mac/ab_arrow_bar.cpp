/*
 * Splits a bar into two arrow halves, draws them and turns a pointer position into a signed value.
 * The halves must be calculated before the bar is drawn or tracked, since both use the stored
 * rectangles. Each tracking step hit-tests the halves, redraws the ones whose look changes and
 * stores the pressed part for the next step to compare with.
 */
#include "ab_arrow_bar.h"

#include "clr_color.h"
#include "gm_2d.h"
#include "pl_graphics.h"

namespace {

pl::Rect ab_pl(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

} // namespace

void ab_arrow_bar_rect_calculate(AB_ARROW_BAR_TYPE* record, const gm_2d_rect_type* bounds)
{
    record->bar = *bounds;
    const bool vertical = (bounds->right - bounds->left) < (bounds->bottom - bounds->top);
    record->orientation = vertical ? 0 : 1;
    gm_2d_rect_type r = *bounds;
    // A horizontal bar is flipped so that one top-to-bottom split serves both ways, then the
    // halves are flipped back; a square counts as horizontal. Bounds from 0 to 32 give 0 to 17 and
    // 16 to 32, sharing row 16.
    if (!vertical) gm_2d_rect_flip(&r);
    const int16_t half = int16_t((r.bottom - r.top) / 2);
    gm_2d_rect_type first = {r.top, r.left, int16_t(r.top + half + 1), r.right};
    gm_2d_rect_type second = {int16_t(r.top + half), r.left, r.bottom, r.right};
    if (!vertical) {
        gm_2d_rect_flip(&first);
        gm_2d_rect_flip(&second);
    }
    record->first = first;
    record->second = second;
}

void ab_arrow_bar_draw(AB_ARROW_BAR_TYPE* record, int16_t part, uint8_t pressed)
{
    const uint8_t vertical = record->orientation == 0 ? 1 : 0;
    if (part == AB_PART_BAR) {
        pl::erase_rect(ab_pl(record->bar));
        pl::frame_rect(ab_pl(record->bar));
    }
    pl::frame_rect(ab_pl(record->first));
    if (part == AB_PART_BAR || part == AB_PART_FIRST) {
        cl_arrow_rect_draw(&record->first);
        ar_arrow_draw(&record->first, vertical, 1, pressed);
    }
    pl::frame_rect(ab_pl(record->second));
    if (part == AB_PART_BAR || part == AB_PART_SECOND) {
        cl_arrow_rect_draw(&record->second);
        ar_arrow_draw(&record->second, vertical, 0, pressed);
    }
}

void ab_arrow_bar_track(AB_ARROW_BAR_TYPE* record, const gm_2d_point_type* point, bool draw)
{
    gm_2d_point_type p = *point;
    int16_t part = AB_PART_NONE;
    if (gm_2d_point_in_rect(&p, &record->first)) part = AB_PART_FIRST;
    else if (gm_2d_point_in_rect(&p, &record->second)) part = AB_PART_SECOND;
    if (draw && record->pressed_part != AB_PART_NONE && record->pressed_part != part)
        ab_arrow_bar_draw(record, record->pressed_part, 0);
    // Absolute mode falls to 0 when the pointer is off both halves; relative mode keeps its value.
    if (!record->relative) record->value = 0;
    if (part != AB_PART_NONE) {
        if (draw && part != record->pressed_part) ab_arrow_bar_draw(record, part, 1);
        gm_2d_rect_type half = part == AB_PART_FIRST ? record->first : record->second;
        int32_t along = p.y;
        if (record->orientation == 1) {
            gm_2d_rect_flip(&half);
            along = p.x;
        }
        const int32_t length = half.bottom - half.top;
        const int32_t span = record->maximum - record->minimum;
        int32_t step;
        // With minimum 1, maximum 9 and a first half from 0 to 17, y 0 gives 1 + 8 * 17 / 17 = 9
        // and y 16 gives 1 + 0 = 1.
        if (part == AB_PART_FIRST) step = record->minimum + (length ? span * (half.bottom - along) / length : 0);
        else step = record->minimum + (length ? span * (along - half.top) / length : 0);
        if (!record->relative) {
            record->value = part == AB_PART_FIRST ? step : -step;
        } else {
            // The first half adds its step, the second takes it away: each half pushes
            // the value its own way.
            record->value += part == AB_PART_FIRST ? step : -step;
        }
        ab_arrow_bar_rect_calculate(record, &record->bar);
    }
    record->pressed_part = part;
}
