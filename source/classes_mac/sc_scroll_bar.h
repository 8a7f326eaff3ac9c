// The scroll bar of an item's scroll axis: a scroll bar control of the window layer
// behind one axis record. It maps record values beyond 16 bits onto the control by a
// scale (maximum / 32767 + 1 above 32767), and a click on an arrow, a page or the thumb
// scrolls the item as the control is tracked.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

constexpr int16_t SC_ITEM_KIND = 0;

class sc_scroll_bar_class : public vic_view_item_class {
public:
    // A bar with those bounds for the record, as a child of `parent`; null (disposed)
    // when an error is pending afterwards. Without a control: error 2 of class 12.
    static sc_scroll_bar_class* scroll_bar_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, vic_scroll_info_type** info);

    int32_t control_get_f() const { return control_; }
    vic_scroll_info_type** info_get_f() const { return info_; }

    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    void resize() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

private:
    int32_t control_;
    vic_scroll_info_type** info_;
};

void sc_scroll_value_set(vic_scroll_info_type** record, int32_t value);
void sc_scroll_min_set(vic_scroll_info_type** record, int32_t minimum);
// Keeps the full maximum in the record; the control gets maximum / scale.
void sc_scroll_max_set(vic_scroll_info_type** record, int32_t maximum);
// Called while the control is tracked: the record's step (0 for the thumb) moves the
// control's value, which, times the scale, scrolls the item once.
void sc_scroll_action_proc_pas(int32_t control, int16_t part, void* record);

// After a scroll value change of (dx, dy) pixels: the item's scroll_setup, its drawn
// pixels move by (-dx, -dy) inside its bounds, and, when its parent draws, the item is
// redrawn.
void sc_view_item_scroll(vic_view_item_class* item, int32_t dx, int32_t dy);

// The bar's draw message: the control is drawn again (the window layer draws it on its
// own otherwise, so no message table names this).
void sc_function_draw(sc_scroll_bar_class* item);

// Installs the bar into the view framework's hooks.
void sc_scroll_bar_hooks_install();
