// The view item: the base of the working views inside windows (controls, text views,
// lists, 3D views, bars, pictures). An enclosure, so it may hold views of its own,
// with a title, a numbered command that enables it, attached controls that follow its
// changes, per-axis scroll information that shifts its contents, and an update that
// draws it off screen and copies it to the window in one step.
#pragma once

#include <cstdint>

#include "ven_view_enclosure.h"

class clc_control_list_class;
class vic_view_item_class;
class sc_scroll_bar_class;

// One axis of an item's scroll information; a movable record owned by the item.
struct vic_scroll_info_type {
    int32_t min;
    int32_t max;
    int32_t value;
    int32_t previous_value;  // the value at the last scroll
    int32_t bar_scale;       // kept by the scroll bar
    int32_t bar_tracking;    // used by the scroll bar while it is tracked
    int32_t increment;       // pixels per value step
    int32_t reserved_1;
    int32_t reserved_2;      // 0 at creation
    int16_t axis;            // 0 horizontal, 1 vertical
    vic_view_item_class* owner_item;
    sc_scroll_bar_class* scroll_bar;  // null when the axis has none
};

// Errors of the view-item class: an item (its title, a scroll bar) could not be made;
// a view addressed as an item is not one.
enum : int32_t {
    VIC_ERROR_NOT_MADE = 1,
    VIC_ERROR_UNKNOWN_ITEM = 2,
};

constexpr int16_t VIC_TITLE_SIZE = 256;

class vic_view_item_class : public ven_view_enclosure_class {
public:
    using vic_action_function_type = int32_t (*)(vic_view_item_class* item);

    // The initialisation every item runs after construction. Whether an error is
    // pending; the caller then disposes the item.
    bool init_view_item_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                          int16_t bottom, int16_t right, int32_t user_data, const char* title);

    void dispose() override;

    // ---- overrides ----
    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void touch(gm_2d_rect_type* rect) override;
    void enable_handle() override;
    void origin_get(int16_t* h, int16_t* v) override;
    void contents_changed(ve_view_class* originator, int32_t argument) override;
    void selection_changed(ve_view_class* originator, int32_t argument) override;
    void resize() override;
    void min_size_get(int16_t* width, int16_t* height) override;
    uint8_t keyboard_enabled_f() override;
    uint8_t keyboard_focus_set_f() override;
    uint8_t keyboard_focus_clear_f(unsigned char force) override;
    void select_default() override;
    // A child under the point takes the wheel first; otherwise an item with a vertical
    // scroll axis scrolls by about 40 pixels a notch (away from the user is up).
    int32_t mouse_wheel_move_f(gm_2d_point_type* point, int32_t notches, int32_t unused) override;

    // ---- operations the item adds ----
    virtual bool control_add_e(vic_view_item_class* control);
    virtual bool create_e();
    virtual void frame();
    using ven_view_enclosure_class::idle_change;
    virtual void idle_change(unsigned char flag);
    virtual void owner_items_view_changed(int32_t argument);
    virtual void owner_items_contents_changed(int32_t argument);
    virtual void owner_items_selection_changed(int32_t argument);
    virtual void scroll();
    virtual bool scroll_initialize_e(int16_t bar_id, int16_t axis, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, int32_t min, int32_t max, int32_t value, int32_t increment);
    virtual void scroll_setup(int32_t h, int32_t v);
    // 2 without information for the axis, 0 when the value stays, 1 when it changed.
    virtual uint8_t scroll_value_add_f(int16_t axis, int32_t delta);
    virtual uint8_t scroll_value_set_f(int16_t axis, int32_t value);
    virtual void title_set(const char* title);
    virtual void title_set_indexed_string(int16_t list, int16_t index);
    virtual void track(gm_2d_point_type* point);
    virtual uint8_t updatable_f();
    virtual void view_changed(ve_view_class* originator, int32_t argument);

    // ---- non-virtual operations ----
    clc_control_list_class* control_list_get_f() const { return control_list_; }
    int32_t control_count_get_f() const;
    vic_view_item_class* control_get_f(int32_t index) const;
    vic_view_item_class* control_find_f(int32_t kind) const;
    vic_view_item_class* owner_item_get_f() const { return owner_item_; }
    int16_t command_number_get_f() const { return command_number_; }
    void command_number_set(int16_t command) { command_number_ = command; }
    void max_set(int16_t h, int16_t v);
    void max_get(int16_t* h, int16_t* v) const;
    // Copies the title (at most VIC_TITLE_SIZE with the terminator); empty without one.
    void title_get(char* title) const;
    int32_t scroll_value_get_f(int16_t axis) const;
    int32_t scroll_min_get_f(int16_t axis) const;
    int32_t scroll_max_get_f(int16_t axis) const;
    int32_t scroll_increment_get_f(int16_t axis) const;
    void scroll_increment_set(int16_t axis, int32_t increment);
    void scroll_min_set(int16_t axis, int32_t min);
    // `count` positions: the maximum becomes count - 1 (count itself when not positive).
    void scroll_max_set(int16_t axis, int32_t count);
    vic_scroll_info_type** scroll_info_get_f(int16_t axis) const { return axis == 1 ? scroll_v_ : scroll_h_; }

    // Words of the message-number layer.
    vic_action_function_type action_function_get_f() const { return action_function_; }
    void action_function_set(vic_action_function_type function) { action_function_ = function; }
    int32_t item_data_get_f() const { return item_data_; }
    void item_data_set(int32_t data) { item_data_ = data; }
    int16_t owner_item_id_get_f() const { return owner_item_id_; }
    void owner_item_id_set(int16_t id) { owner_item_id_ = id; }
    // A word for the platform's own use with the item; nothing here reads it.
    int32_t machine_data_get_f() const { return machine_data_; }
    void machine_data_set(int32_t data) { machine_data_ = data; }

protected:
    int16_t max_h_ = 32000;
    int16_t max_v_ = 32000;
    char** title_hndl_ = nullptr;
    clc_control_list_class* control_list_ = nullptr;
    vic_view_item_class* owner_item_ = nullptr;
    vic_action_function_type action_function_ = nullptr;
    int16_t command_number_ = -1;
    int32_t item_data_ = 0;
    int16_t owner_item_id_ = -1;
    int32_t machine_data_ = 0;
    vic_scroll_info_type** scroll_h_ = nullptr;
    vic_scroll_info_type** scroll_v_ = nullptr;

private:
    // Frees an axis record and its bar.
    void scroll_info_dispose(vic_scroll_info_type** info);
    void changed_pass_on(int16_t which, ve_view_class* originator, int32_t argument);
};
