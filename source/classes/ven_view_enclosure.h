// The view enclosure: the view that holds other views and routes to them. Windows,
// items and panels derive from it. It finds the child under a point, forwards presses
// and keeps the child that tracks the mouse, forwards drags and keeps the child the
// drag is over, moves the keyboard focus with Tab, draws, updates, activates, enables,
// hides, shows, resizes, saves and restores its children, gathers their minimum size
// and idle needs, creates items from a dialog-item template, and reads and writes its
// items' values and texts by item id.
//
// Mouse operations, drawing, activation, hiding and showing that it forwards to a
// child run with that child pushed as the current view; keys, cursor requests, idle
// calls, enabling, resizing, saving and restoring are forwarded without a push.
#pragma once

#include <cstdint>

#include "ve_view.h"

class bdv_border_view;

class ven_view_enclosure_class : public ve_view_class {
public:
    void dispose() override;

    // ---- overrides of the base view ----
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void draw() override;
    void idle() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    void color_setup() override;
    void activate() override;
    void deactivate() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void enable_handle() override;
    uint8_t drag_acceptable_f(void* drag, gm_2d_point_type* point) override;
    uint8_t drag_data_acceptable_f(void* drag, gm_2d_point_type* point, int32_t kind) override;
    bool drag_receive_begin_e(void* drag, gm_2d_point_type* point) override;
    bool drag_receive_end_e(void* drag, gm_2d_point_type* point) override;
    bool drag_data_receive_kind_e(void* drag, gm_2d_point_type* point, int32_t kind, void* data,
                                  int32_t size) override;
    uint8_t drag_file_acceptable_f(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    bool drag_file_receive_e(void* drag, gm_2d_point_type* point, FM_FILE_IDENTIFIER_TYPE* file) override;
    int32_t drag_data_preferred_kind_f(void* drag, gm_2d_point_type* point) override;
    void drag_tracking_enter(void* drag) override;
    void drag_track(void* drag, gm_2d_point_type* point) override;
    void drag_tracking_leave(void* drag) override;
    void resize() override;
    void min_size_get(int16_t* width, int16_t* height) override;
    uint8_t keyboard_child_clear_f(unsigned char force) override;
    int32_t mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_right_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_move_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_mid_up_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    int32_t mouse_wheel_move_f(gm_2d_point_type* point, int32_t delta, int32_t unused) override;
    bool restore_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;
    bool save_e(DT_DATA_HEADER_TYPE_STRUCT** record) override;

    // ---- operations the enclosure adds ----
    // The child under the point, last child first; null when none answers.
    virtual ve_view_class* child_hit_get_f(gm_2d_point_type* point);
    virtual void children_hide();
    virtual void children_show();
    virtual void childs_view_changed(ve_view_class* child, ve_view_class* originator, int32_t argument);
    virtual void children_move(int16_t h, int16_t v);
    // Invalidates what the children left undrawn after an interrupted update.
    virtual void invalid_children_touch();
    // The child with item id 0.
    virtual ve_view_class* main_child_get_f();
    virtual void resize_contents();
    // Makes the view of template item `item` by its type; 1 when a view was made.
    virtual uint8_t item_create_f(int16_t item);
    virtual uint8_t template_item_bounds_get_f(int32_t item, gm_2d_rect_type* rect);
    // Makes the views of all template items in order, stopping at the first that
    // leaves an error pending. Whether an error is pending.
    virtual bool template_items_create_e();
    virtual uint8_t template_item_bounds_fit_to_screen_get_f(int32_t item, gm_2d_rect_type* rect,
                                                             int16_t min_height, int16_t max_height);
    // Draws the leaves of the subtree; with `push` each enclosure and child is made
    // current around it, otherwise the caller has set the drawing context up.
    virtual void child_views_draw(unsigned char push);

    // ---- value and text operations of the control views ----
    // Control views (and the text views over them) override these; any other view
    // answers neutrally, so that an item accessor aimed at an item that is not a
    // control reads 0 and changes nothing.
    virtual int32_t value_get_f();
    virtual void value_set(int32_t value);
    virtual void string_get(char* text, int16_t size);
    virtual bool string_set_e(char* text);
    virtual void float_set(float value, int16_t digits);
    virtual void long_set(int32_t value);
    // The number typed in a number or decimal edit field: true when it is a number
    // inside the field's range. False for any other view, `value` untouched.
    virtual uint8_t long_get_f(int32_t* value);
    virtual uint8_t float_get_f(float* value);

    // ---- item accessors by item id ----
    int32_t item_value_get_f(int32_t id);
    bool item_value_set_e(int32_t id, int32_t value);
    void item_string_get(int32_t id, char* text, int16_t size);
    bool item_string_set_e(int32_t id, char* text);
    bool item_float_set_e(int32_t id, float value, int16_t digits);
    bool item_long_set_e(int32_t id, int32_t value);
    uint8_t item_long_get_f(int32_t id, int32_t* value);
    uint8_t item_float_get_f(int32_t id, float* value);
    void item_hide(int16_t id);
    void item_show(int16_t id);
    void item_disable(int16_t id);
    void item_enable(int16_t id);
    void item_enable_change(int16_t id, unsigned char enable);
    uint8_t item_is_visible_f(int16_t id);
    uint8_t item_is_enabled_f(int16_t id);
    void item_group_hide(int16_t first, int16_t last);
    void item_group_show(int16_t first, int16_t last);
    void item_group_disable(int16_t first, int16_t last);
    void item_group_enable(int16_t first, int16_t last);
    void item_group_enable_change(int16_t first, int16_t last, unsigned char enable);
    // The union of the bounds of the children with ids first .. last (all zero when
    // none has such an id).
    void item_group_bounds_get(int16_t first, int16_t last, gm_2d_rect_type* rect);
    // The union of all children's bounds; the own bounds without children.
    void childrens_bounds_get(gm_2d_rect_type* rect);
    // A titled border 7 pixels around the items first .. last (8 above them), growing
    // the enclosure when it does not hold it; null (error posted) on failure.
    bdv_border_view* item_group_border_create_f(int16_t id, int16_t first, int16_t last, char* title);
    bdv_border_view* item_group_border_create_f(int16_t id, int16_t first, int16_t last, int16_t list,
                                                int16_t index);

    // ---- the template ----
    // Loads template `id` (unloading any earlier one); whether it loaded.
    uint8_t template_set_f(int32_t id);
    void template_unload();
    int32_t template_id_get_f() const { return template_id_; }
    char** template_hndl_get_f() const { return template_hndl_; }
    uint8_t template_item_title_get_f(int32_t item, char* title);
    int16_t template_item_type_get_f(int32_t item);
    void template_bounds_get(gm_2d_rect_type* rect);

    // ---- drags, idle ----
    ve_view_class* drag_child_get_f(void* drag, gm_2d_point_type* point);
    uint8_t children_idle_get_f();
    // Sets the idle flag to whether any child wants idle time, then the parent's, up
    // to the window root.
    void idle_change();

    ve_view_class* mouse_child_get_f() const { return mouse_child_; }
    ve_view_class* drag_child_get_f() const { return drag_child_; }

protected:
    void child_forget(ve_view_class* child) override;

    ve_view_class* mouse_child_;
    ve_view_class* drag_child_;
    int32_t template_id_;
    char** template_hndl_;

private:
    // The child as an enclosure, which holds the value operations; null otherwise.
    ven_view_enclosure_class* item_enclosure_get_f(int32_t id);
    int32_t mouse_press_route_f(int16_t button, gm_2d_point_type* point, int32_t modifiers, int32_t when);
    int32_t mouse_follow_route_f(int16_t button, int16_t phase, gm_2d_point_type* point, int32_t modifiers,
                                 int32_t when);
    uint8_t key_tab_f(int32_t character, int32_t key_code, int32_t modifiers, int32_t when);
};
