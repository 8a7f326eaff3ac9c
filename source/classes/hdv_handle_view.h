// Selection handles: small square handles at the corners (and, when asked, at the
// middles of the sides) and thin bars along the sides of a selected child view, with
// which the user moves and resizes that child inside its container. Each selectable
// child holds a hidden handle enclosure (item id 18500) that fills it; showing the
// enclosure selects the child.
#pragma once

#include <cstdint>

#include "vic_view_item_class.h"

// Where a handle lies along one axis: 0 spans the axis, 1 at the start (left, top),
// 2 centred, 3 at the end (right, bottom).
typedef int32_t hdv_handle_position_x_type;
typedef int32_t hdv_handle_position_y_type;

constexpr int32_t HDV_HANDLE_ENCLOSURE_ID = 18500;
constexpr int16_t HDV_HANDLE_ENCLOSURE_KIND = 1002;
constexpr int16_t HDV_HANDLE_KIND = 1000;

class hdv_handle_enclosure_view_class : public vic_view_item_class {
public:
    // The enclosure (in `parent`, normally the selectable view) with its handles: four
    // side bars half `size` thick that move `target`, four corners and, with `middle`,
    // four side middles `size` square that resize it; `other` is redrawn after each
    // change. Null (nothing left behind) when an error is pending at the end. Callers
    // hide the enclosure right after.
    static hdv_handle_enclosure_view_class* handles_add_f(ve_view_class* parent, int16_t id, ve_view_class* target,
                                                          ve_view_class* other, unsigned char middle, unsigned char,
                                                          unsigned char, int16_t size, unsigned char clip,
                                                          unsigned char flag);
};

class hdv_handle_view_class : public vic_view_item_class {
public:
    static hdv_handle_view_class* handle_view_create_f(ve_view_class* parent, int16_t id, ve_view_class* target,
                                                       ve_view_class* other, hdv_handle_position_x_type x,
                                                       hdv_handle_position_y_type y, int16_t size, unsigned char clip,
                                                       unsigned char flag);
    // With explicit anchors, which a centred axis uses before its layout centres it.
    static hdv_handle_view_class* handle_view_create_more_power_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                  int16_t left, int16_t bottom, int16_t right,
                                                                  ve_view_class* target, ve_view_class* other,
                                                                  hdv_handle_position_x_type x,
                                                                  hdv_handle_position_y_type y, int16_t size,
                                                                  unsigned char clip, unsigned char flag);
    bool handle_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right, ve_view_class* target, ve_view_class* other,
                            hdv_handle_position_x_type x, hdv_handle_position_y_type y, int16_t size,
                            unsigned char clip, unsigned char flag);

    hdv_handle_position_x_type position_x_get_f() const { return position_x_; }
    hdv_handle_position_y_type position_y_get_f() const { return position_y_; }
    int16_t size_get_f() const { return size_; }

    void draw() override;
    void bounds_calc() override;
    uint8_t parent_bounds_get_f(gm_2d_rect_type* rect) override;
    void activate() override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

private:
    hdv_handle_position_x_type position_x_;
    hdv_handle_position_y_type position_y_;
    int16_t size_;
    uint8_t layout_against_clip_;
    uint8_t flag_;  // kept as given; nothing reads it
    ve_view_class* target_;
    ve_view_class* other_;
};

// Hides the handles of every child of the container.
void hdv_child_items_unselect(ve_view_class* container);
// The first child whose handles show; null when none.
ve_view_class* hdv_child_item_selected_get_f(ve_view_class* container);
// 1 when the press lies on the selected child and the container's children take it (a
// handle or the selected child is dragged); otherwise every child is deselected and 0.
uint8_t hdv_child_item_mouse_down_f(vic_view_item_class* container, gm_2d_point_type* point, int32_t modifiers,
                                    int32_t when);
// Selects the child under the point (its handles show, every other child's hide); the
// child, or null when the point is on none.
ve_view_class* hdv_child_item_select_f(ven_view_enclosure_class* container, gm_2d_point_type* point,
                                       int32_t modifiers, int32_t when);
