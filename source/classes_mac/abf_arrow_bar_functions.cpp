// The arrow bar's item functions over its record.
#include "abf_arrow_bar_functions.h"

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "ve_view.h"
#include "vwo_view_window_old.h"

namespace {

// The 32-bit user-data word holds a handle number, not a pointer. The handle found for it is not
// checked here, so callers test it with mm_handle_valid_f.
char** record_handle(ve_view_class* item)
{
    return item ? mm_handle_from_number_f(uint32_t(item->user_data_get_f())) : nullptr;
}

// Draws outside a draw message, so it makes the item's view current itself. The test for a record
// comes before the push, which keeps push and pop paired.
void redraw(ve_view_class* item)
{
    AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(item);
    if (!r) return;
    item->current_view_push_set();
    ab_arrow_bar_draw(r, AB_PART_BAR, 0);
    if (r->pressed_part != AB_PART_NONE) ab_arrow_bar_draw(r, r->pressed_part, 1);
    ve_view_class::current_view_pop();
}

} // namespace

// The pointer leads straight into the handle's block, so it must not be kept past the item's
// disposal.
AB_ARROW_BAR_TYPE* ab_arrow_bar_record_get_f(ve_view_class* item)
{
    char** h = record_handle(item);
    return h && mm_handle_valid_f(h) ? reinterpret_cast<AB_ARROW_BAR_TYPE*>(*h) : nullptr;
}

// Answers 0 whether or not a record was made; ab_arrow_bar_record_get_f tells the two apart.
int32_t ab_arrow_bar_function_create(ve_view_class* item, void* block)
{
    if (!item) return 0;
    const int32_t creation = block ? *static_cast<int32_t*>(block) : 0;
    char** h = mm_handle_create_clear_f(int32_t(sizeof(AB_ARROW_BAR_TYPE)));
    if (!h) return 0;
    auto* r = reinterpret_cast<AB_ARROW_BAR_TYPE*>(*h);
    // A block of 0x00140002 gives minimum 2 and maximum 20. A half that is 0 takes its own
    // default, whatever the other half holds.
    const int16_t minimum = int16_t(creation & 0xFFFF), maximum = int16_t(uint32_t(creation) >> 16);
    r->minimum = minimum ? minimum : AB_ARROW_BAR_DEFAULT_MINIMUM;
    r->maximum = maximum ? maximum : AB_ARROW_BAR_DEFAULT_MAXIMUM;
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    ab_arrow_bar_rect_calculate(r, &bounds);
    // From here on the word is the handle number, and the creation steps live only in the record.
    item->user_data_set(int32_t(mm_handle_number_get_f(h)));
    return 0;
}

int32_t ab_arrow_bar_function_draw(ve_view_class* item, void*)
{
    if (AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(item)) {
        ab_arrow_bar_draw(r, AB_PART_BAR, 0);
        if (r->pressed_part != AB_PART_NONE) ab_arrow_bar_draw(r, r->pressed_part, 1);
    }
    return 0;
}

int32_t ab_arrow_bar_function_resize(ve_view_class* item, void*)
{
    if (AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(item)) {
        gm_2d_rect_type bounds{};
        item->bounds_get(&bounds);
        ab_arrow_bar_rect_calculate(r, &bounds);
    }
    return 0;
}

int32_t ab_arrow_bar_function_deactivate(ve_view_class* item, void*)
{
    redraw(item);
    return 0;
}

int32_t ab_arrow_bar_function_activate(ve_view_class* item, void*)
{
    redraw(item);
    return 0;
}

// The word is zeroed after the handle goes, so a later message does not look up a number that is
// no longer the item's.
int32_t ab_arrow_bar_function_dispose(ve_view_class* item, void*)
{
    if (char** h = record_handle(item)) {
        if (mm_handle_valid_f(h)) mm_handle_dispose(h);
    }
    if (item) item->user_data_set(0);
    return 0;
}

// The result of tracking stays in the record; the value message reads it from there.
int32_t ab_arrow_bar_function_track(ve_view_class* item, void* block)
{
    AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(item);
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    if (r && p) ab_arrow_bar_track(r, &p->track.point, true);
    return 0;
}

int32_t ab_arrow_bar_function_value_get(ve_view_class* item, void*)
{
    const AB_ARROW_BAR_TYPE* r = ab_arrow_bar_record_get_f(item);
    return r ? r->value : 0;
}
