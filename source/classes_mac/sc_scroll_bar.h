// The scroll bar of an item's scroll axis: a scroll bar control of the window layer
// behind one axis record. It maps record values beyond 16 bits onto the control by a
// scale (maximum / 32767 + 1 above 32767), and a click on an arrow, a page or the thumb
// scrolls the item as the control is tracked.
#pragma once

#include <cstdint>

#include "vi_view_item.h"
#include "vio_view_item_old.h"

constexpr int16_t SC_ITEM_KIND = 0;

// An old item of kind 0: its behaviour comes from sc_item_function_table_scroll. The
// control is the item's machine data; the axis record is kept beside it (a record's
// address does not fit the item's 32-bit user data).
class sc_scroll_bar_class : public vio_view_item_old_class {
public:
    // A bar with those bounds for the record, as a child of `parent`; null (disposed)
    // when an error is pending afterwards. In a window whose control cannot be made:
    // error 2 of class 12.
    static sc_scroll_bar_class* scroll_bar_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right, vic_scroll_info_type** info);

    int32_t control_get_f() const { return machine_data_get_f(); }
    vic_scroll_info_type** info_get_f() const { return info_; }

    void dispose() override;
    // The control is the window layer's own and draws and takes presses on its own: hiding
    // the item hides it too, so that a hidden bar leaves nothing on the screen and no
    // frame is drawn for it when its window is deactivated. Shown again, the control
    // comes back only while the item is active; activation shows it otherwise.
    void hide() override;
    void show() override;

private:
    vic_scroll_info_type** info_ = nullptr;
};

// The bar's messages, in the table of item kind 0: 4 create, 3 resize, 7 click (the
// block's point), 2 deactivate, 1 activate.
//   create: in a window and with a record, the record's scale back to 0 and a scroll bar
//     control at the item's bounds with the record's value, minimum and maximum (cut to
//     16 bits), the live-scrolling kind with the program's own look; error 2 of class 12
//     when it cannot be made.
//   resize: the control hidden, moved and sized to the item's bounds (an edge on the
//     window's top or left edge one pixel further out), shown again when the item is
//     visible and active.
//   deactivate: the control hidden, the inside of its frame erased to background 25 and
//     the frame left drawn.
//   activate: a visible item's control shown; without the program's own look the item is
//     also invalidated.
//   click: nothing for an empty range; an arrow steps by one, a page by the scrolled
//     item's extent in units less one (at least 1), and the control is tracked with
//     sc_scroll_action_proc_pas; the thumb scrolls live with the program's own look, and
//     without it once, where it is let go.
// Resize and click without a control: error 2 of class 12.
extern const FN_TABLE_RECORD_TYPE sc_item_function_table_scroll[];
int32_t sc_function_create(ve_view_class* item, void* block);
int32_t sc_function_resize(ve_view_class* item, void* block);
int32_t sc_function_click(ve_view_class* item, void* block);
int32_t sc_function_deactivate(ve_view_class* item, void* block);
int32_t sc_function_activate(ve_view_class* item, void* block);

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
// own otherwise, so the bar's table does not name this).
int32_t sc_function_draw(ve_view_class* item, void* block);

// Installs the bar into the view framework's hooks and its table as item kind 0's.
void sc_scroll_bar_hooks_install();
