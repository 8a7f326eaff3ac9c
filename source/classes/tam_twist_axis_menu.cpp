// Drawing the axis pictures of the twist axis menu.
#include "tam_twist_axis_menu.h"

#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"

namespace {

constexpr int16_t kAxes = 6;
constexpr uint16_t kGrey = 40000;
constexpr int16_t kGreyPattern = 4, kSolidPattern = 1;
constexpr int16_t kPlanePoints = 17;
constexpr int16_t kItemTextSize = 256;

// Toward zero; a transform that gives no direction (the zero-filled one a menu starts
// with) draws no line.
int16_t truncated(float value)
{
    return std::isfinite(value) ? int16_t(std::trunc(value)) : int16_t(0);
}

// Half away from zero.
int16_t rounded(float value)
{
    return std::isfinite(value) ? int16_t(std::round(value)) : int16_t(0);
}

// Equal levels in the three parts give a grey; 0 is the black that item_draw goes back to.
void foreground_set(uint16_t level)
{
    gm_color_type color{level, level, level, 0};
    gm_color_rgb_foreground_set(&color);
}

} // namespace

tam_twist_axis_menu_class* tam_twist_axis_menu_class::twist_axis_menu_create_f(const char* title, int16_t item_width,
                                                                               int16_t item_height, int16_t menu)
{
    auto* object = new tam_twist_axis_menu_class;
    if (!object) return nullptr;
    // After a failed init the object has already disposed of itself, so it must not be touched or
    // released here.
    if (!object->twist_axis_menu_init_e(title, kAxes, item_width, item_height, menu)) return nullptr;
    return object;
}

bool tam_twist_axis_menu_class::twist_axis_menu_init_e(const char* title, int16_t count, int16_t item_width,
                                                       int16_t item_height, int16_t menu)
{
    // The grid appends its own items: those a given menu already has make way, and
    // their texts go to the grid's items in order.
    char texts[kAxes][kItemTextSize] = {};
    // The texts are read before the chop, which removes the items holding them. For a new menu the
    // count is 0 and both text loops are skipped.
    const int16_t given = menu != 0 ? mn_menu_item_count_get_f(menu) : int16_t(0);
    for (int16_t item = 1; item <= given && item <= count && item <= kAxes; ++item)
        mn_item_string_get(menu, item, texts[item - 1]);
    if (given > 0) mn_menu_chop(menu, 0);
    show_plane_ = 0;
    menu_class_init_e(title, count, 1, item_width, item_height, menu);
    if (em_error_occurred_f() || menu_id_get_f() == 0) {
        // The object ends here; the caller learns of it from the false result alone.
        obc_object_dispose(this);
        return false;
    }
    for (int16_t item = 1; item <= given && item <= count && item <= kAxes; ++item)
        if (texts[item - 1][0]) mn_item_string_set(menu_id_get_f(), item, texts[item - 1]);
    return true;
}

void tam_twist_axis_menu_class::transforms_set(const quaternion* q)
{
    // Both are set together, so the inverse cannot lag behind the rotation.
    transforms_ = *q;
    qt_invert(&inverse_transforms_, &transforms_);
}

// Paints one cell from back to front: cleared background, dot, axis line, circle, then text. Line
// size and the grey are changed for the cell and set back before returning, so the next cell does
// not inherit them.
void tam_twist_axis_menu_class::item_draw(gm_2d_rect_type* cell, int16_t item)
{
    const bool checked = mn_item_mark_get_f(menu_id_get_f(), item) != 0;
    if (checked) gm_line_size_set(2, 2);
    gm_2d_rect_clear(cell);
    const bool enabled = item_enabled_get_f(item);
    // Kept in a variable because the end of the method must undo the same kind of grey, colour or
    // pattern, that is chosen here.
    const bool grey_by_colour = gm_colors_available_current_get_f() > 4;
    if (!enabled) {
        if (grey_by_colour)
            foreground_set(kGrey);
        else
            gm_pattern_and_line_style_set(kGreyPattern);
    }

    const char axis = char(item_axis_get_f(item));
    coord3 unit{0, 0, 0}, v{0, 0, 0};
    skj_reference_axis_get(axis, &unit);
    qt_xform(&transforms_, &v, 1, &unit);

    const int16_t height = item_height_get_f(item);
    // The picture fills a square as wide as the cell is high. A height of 21 gives r = 9 and puts
    // the dot 10 right of and 9 below the cell's corner.
    int16_t r = int16_t(height / 2 - 1);
    gm_2d_circle_fill(int16_t(cell->left + r + 1), int16_t(cell->top + r), 2);

    if (enabled) {
        gm_2d_move_to(int16_t(cell->left + r + 1), int16_t(cell->top + r));
        // Screen y grows downward, so the y part is negated: r = 9 and v.y = 0.5 give 4 pixels up.
        // The z part is dropped, so an axis pointing straight at the viewer shrinks to the dot.
        gm_2d_line(truncated(float(r) * v.x), int16_t(-truncated(float(r) * v.y)));
        if (show_plane_) {
            r = int16_t(r - 2);
            const int16_t cx = int16_t(cell->left + r + 2), cy = int16_t(cell->top + r + 2);
            coord3 p0{0, 0, 0};
            skj_axis_twist_get(axis, &p0);
            float m[4][4];
            quaternion q = transforms_;
            qt_to_mx(m, &q);
            // The outer push keeps the caller's matrix; the inner one in the loop gives each point
            // a fresh copy of the menu's rotation, so the turns do not add up.
            mx_push();
            mx_load(m);
            for (int16_t i = 0; i < kPlanePoints; ++i) {
                coord3 p{0, 0, 0};
                mx_push();
                // Steps are 22.5 degrees, and point 16 at 360 degrees falls on point 0 and closes
                // the circle. The remainder folds an opposite axis onto its partner: code 4 (-Y)
                // turns about axis 1.
                mx_rotate(360.0f / 16.0f * float(i), int16_t(int(axis) % 3));
                mx_xform(&p, 1, &p0);
                mx_pop();
                const int16_t x = int16_t(cx + rounded(p.x * float(r)));
                const int16_t y = int16_t(cy - rounded(p.y * float(r)));
                if (i == 0)
                    gm_2d_move_to(x, y);
                else
                    gm_2d_line_to(x, y);
            }
            mx_pop();
        }
    }
    gm_line_size_set(1, 1);

    const int16_t width = item_width_get_f(item);
    // Text needs room to the right of the square picture, so a cell no wider than high shows none.
    if (height < width) {
        char text[kItemTextSize] = "";
        item_string_get(item, text);
        if (text[0]) {
            int16_t ascent = 0, descent = 0, leading = 0;
            gm_text_info_get(&ascent, &descent, &leading);
            // Centres the text by its ascent: height 20 and ascent 10 put the baseline 15 below
            // the top.
            gm_2d_move_to(int16_t(cell->left + height + 1), int16_t(cell->top + ascent + (height - ascent) / 2));
            gm_2d_str_draw(text);
        }
    }

    if (!enabled) {
        if (grey_by_colour)
            foreground_set(0);
        else
            gm_pattern_and_line_style_set(kSolidPattern);
    }
}
