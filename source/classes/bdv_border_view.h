// The border view: a titled frame drawn around a group of items.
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

    void draw() override;

private:
    char title_[BDV_TITLE_SIZE];
};
