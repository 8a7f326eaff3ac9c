// Hooks of the view framework: the drag layer, the template items and the scroll
// bars it asks of the toolbox above it. A null member means "not installed"; each
// says what the views do then.
#pragma once

#include <cstdint>

struct gm_2d_rect_type;
struct gm_2d_point_type;

struct veh_hooks_type {
    // The drag layer. Whether the view (a view object) can receive the drag at a point
    // of its window; not installed: no, there is no drag to receive. Showing and hiding
    // the drag highlight around a rectangle of the current port; not installed: nothing
    // is drawn.
    uint8_t (*drag_view_acceptable)(void* drag, const gm_2d_point_type* point, void* view);
    void (*drag_hilite_show)(void* drag, const gm_2d_rect_type* rect);
    void (*drag_hilite_hide)(void* drag, const gm_2d_rect_type* rect);
    // Makes the view of dialog-template item `item` of a type whose class the enclosure
    // does not make itself (4 push button, 5 check box, 6 radio button, 8 static text,
    // 16 edit text) as a child of the enclosure (a view object); whether one was made.
    // Not installed: none is made, and the caller logs it.
    uint8_t (*template_item_create)(void* enclosure, int16_t type, int16_t item);
    // The same for a push button of a given role (0 plain, 1 default: Return and Enter,
    // 2 cancel: Escape and Ctrl+period), as dialogs make their OK and Cancel buttons.
    // Not installed: none is made, and the caller logs it.
    uint8_t (*template_button_create)(void* enclosure, int16_t item, uint8_t kind);
    // The scroll bar of one scroll axis of an item (an item object): made with the
    // bar's id and bounds for the axis record (a vic_scroll_info_type handle), given a
    // new value, and disposed with the item. Not installed: no bar is made (null), and
    // an item that asks for one reports it.
    void* (*scroll_bar_create)(void* item, int16_t bar_id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                               void* info);
    void (*scroll_bar_value_set)(void* info, int32_t value);
    void (*scroll_bar_dispose)(void* bar);
    // An item (an item object) whose vertical axis has a scroll bar scrolled by
    // (dh, dv) pixels: its drawn contents move and the uncovered part is drawn. Not
    // installed: the item is redrawn whole.
    void (*view_item_scroll)(void* item, int32_t dh, int32_t dv);
};

inline veh_hooks_type veh_hooks = {};

// Forgets every installed hook (tests).
inline void veh_hooks_reset()
{
    veh_hooks = veh_hooks_type{};
}
