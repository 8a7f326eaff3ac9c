// The stage info strip: item 9 of the stage window, a narrow column with one row per
// dancer: the dancer's short name (on a block of its colour when selected) and an icon
// for each kind of key it has at the window's current frame (body angles, floor
// location, height, turn). A click on a row selects that dancer; Shift toggles it.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "vic_view_item_class.h"

constexpr int16_t SI_ITEM_KIND = 22;
// Small icons of the key kinds, in column order.
constexpr int16_t SI_ICON_BODY_ANGLES = 500, SI_ICON_LOCATION = 501, SI_ICON_HEIGHT = 502, SI_ICON_TURN = 503;

// The rows of a strip whose top is `top`, in a font of ascent a, descent d, leading g.
struct SI_ROW_LAYOUT {
    int16_t height;  // a + d + g
    int16_t top_of(int32_t row, int16_t top) const { return int16_t(top + 1 + row * height); }
    int16_t bottom_of(int32_t row, int16_t top) const { return int16_t(top + row * height + height); }
};
// The row a click at y falls in (may be negative or past the last row).
int32_t si_stage_info_row_at_f(int16_t y, int16_t top, int16_t row_height);
// Whether the dancer has a key of the kind exactly at the frame.
bool si_key_at_frame_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame);
// When the dancer has a key of the kind exactly at the frame: plots small icon `icon`
// in the rectangle, respectively draws entry `entry` of the channel labels at (h, v).
void si_key_small_icons_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame, int16_t icon,
                             const gm_2d_rect_type* rect);
void si_key_letters_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame, int16_t entry,
                         int16_t h, int16_t v);
constexpr int16_t SI_STRING_LIST_KEY_LETTERS = 1310;
// Draws a text down the rectangle in the current font, one character a line (carriage
// returns skipped): the first at the top plus the ascent, each next ascent - 2 lower.
void si_draw_title(const char* text, const gm_2d_rect_type* rect);

class si_stage_info_class : public vic_view_item_class {
public:
    static si_stage_info_class* stage_info_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                    int16_t bottom, int16_t right);
    void draw() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
};

// Installs the strip's item table (messages 0 draw and 7 click).
void si_stage_info_install();
