// Small items of dialogs and windows: the icon button, the separator line and the
// progress (indicator) bar, each a control of the window layer with the program's own
// look and self-drawn without it; and the small icon that cycles through its states,
// the picture and the placard behind other items, which always draw themselves.
#pragma once

#include <cstdint>

#include "ctl_control_class.h"

class ven_view_enclosure_class;

typedef int16_t icb_title_position_type;

class icb_icon_button_class : public ctl_control_class {
public:
    static icb_icon_button_class* icon_button_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                       int16_t left, int16_t bottom, int16_t right,
                                                       int16_t icon_id, uint8_t frame, uint8_t toggle,
                                                       const char* title, icb_title_position_type position,
                                                       uint8_t platform);
    static icb_icon_button_class* icon_button_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t item, int16_t icon_id, uint8_t frame,
                                                                     uint8_t toggle, const char* unused,
                                                                     icb_title_position_type position);
    bool icon_button_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right, int16_t icon_id, uint8_t frame, uint8_t toggle, const char* title,
                            icb_title_position_type position, uint8_t platform);

    void draw() override;
    void hide() override;
    void show() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    // The small icon in the 16 by 16 square at the top-left.
    virtual void icon_draw();

    int16_t icon_id_get_f() const { return icon_id_; }

private:
    uint8_t frame_;
    int16_t icon_id_;
    icb_title_position_type title_position_;
};

class sep_separator_view_class : public ctl_control_class {
public:
    static sep_separator_view_class* separator_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right);
    static sep_separator_view_class* separator_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                           int16_t item);
    bool separator_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                               int16_t right);
    void draw() override;
    uint8_t hit_test_f(gm_2d_point_type* point) override;
};

class inb_indicator_bar_class : public ctl_control_class {
public:
    static inb_indicator_bar_class* indicator_bar_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                           int16_t left, int16_t bottom, int16_t right,
                                                           int32_t minimum, int32_t maximum);
    bool indicator_bar_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                              int16_t right, int32_t minimum, int32_t maximum);
    void draw() override;
};

// An icon that steps through the states 0 to its maximum, one click at a time, and
// shows small icon `base + state`.
class siv_small_icon_view : public ctv_control_view {
public:
    static siv_small_icon_view* small_icon_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         int16_t base_icon_id, int32_t maximum, int32_t message);
    bool small_icon_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                int16_t right, int16_t base_icon_id, int32_t maximum, int32_t message);

    void update(unsigned char erase) override;
    void draw() override;
    void activate() override;
    void deactivate() override;
    // The next state, wrapping to 0 past the maximum; the parent hears (message, state).
    // Not handled when the maximum is 0.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void value_change(int32_t value) override;

private:
    int16_t base_icon_id_;
    int32_t message_;
};

// A picture resource drawn scaled into the item's bounds; a picture that is not there
// leaves the item empty.
class ptv_picture_view_class : public vic_view_item_class {
public:
    static ptv_picture_view_class* picture_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         int16_t picture_id);
    static ptv_picture_view_class* picture_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                       int16_t item, int16_t picture_id);
    bool picture_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                             int16_t right, int16_t picture_id);

    void dispose() override;
    void update(unsigned char erase) override;
    void draw() override;
    // Tells the parent (0, 0); never handled, so what lies under it still gets the click.
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;

    char** picture_get_f() const { return picture_; }

private:
    char** picture_;
};

// The raised background panel under a group of items.
class pcv_placard_view_class : public vic_view_item_class {
public:
    static pcv_placard_view_class* placard_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right);
    bool placard_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                             int16_t right);

    void clear(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void draw() override;
    uint8_t hit_test_f(gm_2d_point_type* point) override;
};

// Kind of the self-drawn plain items.
constexpr int16_t SMC_PLAIN_ITEM_KIND = 1000;
