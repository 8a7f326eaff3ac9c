// The border view: a titled frame around a group of items. With the program's own look
// it is a group box control of the window layer that lies behind the other items and
// takes no clicks; without it the view draws the frame and title itself.
#pragma once

#include <cstdint>

#include "ve_view.h"

class ven_view_enclosure_class;

constexpr int16_t BDV_BORDER_VIEW_KIND = 67;
constexpr int32_t BDV_TITLE_SIZE = 256;

class bdv_border_view : public ve_view_class {
public:
    // A border with those anchors and title (null: none) as a child of `parent`; null
    // with the error posted when it cannot be made.
    static bdv_border_view* create_border_view_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, char* title);
    // The same from the rectangle and text of template item `item`, whose number
    // becomes the item id; null when the item has no rectangle or text.
    static bdv_border_view* border_view_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t item);

    bool border_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                            int16_t right, char* title);
    void title_get(char* title) const;
    // The frame's line style (1 after creation).
    void pattern_set(int16_t pattern) { pattern_ = pattern; }
    int16_t pattern_get_f() const { return pattern_; }
    // Hides the border and disposes it.
    void remove();
    // The group box control, 0 without one.
    int32_t control_get_f() const { return control_; }

    void dispose() override;
    void draw() override;
    void hide() override;
    void show() override;
    void clear(gm_2d_rect_type* rect) override;
    void untouch(gm_2d_rect_type* rect) override;
    void update(unsigned char erase) override;
    void resize() override;
    uint8_t hit_test_f(gm_2d_point_type* point) override;

private:
    char title_[BDV_TITLE_SIZE];
    int16_t pattern_ = 1;
    int32_t control_ = 0;
};
