// The colour grid and the line-width column.
#include "cmc_color_menu.h"

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "pl_graphics.h"

namespace {

// 256 items in 16 columns make 16 rows, so with cells of 8 pixels the grid is 128 by 128 pixels.
constexpr int16_t kColorItems = 256, kColorColumns = 16, kColorCell = 8;
constexpr int16_t kLineItems = 15;
constexpr int16_t kModeCopy = 8, kModeXor = 10;
constexpr int16_t kGreyPattern = 4;
constexpr uint16_t kGrey = 40000;

gm_color_type black()
{
    return gm_color_type{0, 0, 0, 0};
}

// A menu given with items keeps its first one; the grid's items follow it.
void given_menu_chop(int16_t menu)
{
    if (menu != 0 && mn_menu_item_count_get_f(menu) > 0) mn_menu_chop(menu, 1);
}

// Init results are not looked at by the create functions; failure shows here as a waiting error or
// a menu id of 0. The object is then disposed, so a caller never holds one without a menu.
template <typename Menu>
Menu* grid_finish(Menu* object)
{
    if (!object) return nullptr;
    if (em_error_occurred_f() || object->menu_id_get_f() == 0) {
        obc_object_dispose(object);
        return nullptr;
    }
    return object;
}

} // namespace

cmc_color_menu_class* cmc_color_menu_class::color_menu_create_f(const char* title, int16_t menu)
{
    given_menu_chop(menu);
    auto* object = new cmc_color_menu_class;
    if (object) object->menu_class_init_e(title, kColorItems, kColorColumns, kColorCell, kColorCell, menu);
    return grid_finish(object);
}

bool cmc_color_menu_class::menu_item_color_get_f(int16_t menu, int16_t item, gm_color_type* color)
{
    // The cast gives null both for a menu without an object and for one of another class, such as
    // the line column.
    auto* object = dynamic_cast<cmc_color_menu_class*>(mnc_menu_class::menu_object_get_f(menu));
    if (!object) return false;
    return object->item_color_get_f(item, color);
}

bool cmc_color_menu_class::item_color_get_f(int16_t item, gm_color_type* color)
{
    const int16_t depth = gm_screen_depth_current_get_f();
    if (depth == 1) {
        const uint16_t level = item == 1 ? 65535 : 0;
        *color = gm_color_type{level, level, level, 0};
        return true;
    }
    // The screens of this platform have no colour table of their own: every depth
    // above one bit shows the palette.
    gm_color_map_get(int16_t(item - 1), color);
    return true;
}

void cmc_color_menu_class::item_draw(gm_2d_rect_type* cell, int16_t item)
{
    gm_color_type color{};
    item_color_get_f(item, &color);
    gm_color_rgb_foreground_set(&color);
    gm_2d_rect_type swatch = *cell;
    // In an 8-pixel cell this leaves a swatch of 6 by 6. The pixel around it is where
    // item_hilite_f draws its frame.
    gm_2d_rect_inset(&swatch, 1, 1);
    gm_2d_rect_fill(&swatch);
    // Back to black, so the swatch colour does not leak into whatever is drawn next.
    gm_color_type ink = black();
    gm_color_rgb_foreground_set(&ink);
}

void cmc_color_menu_class::item_hilite_f(gm_2d_rect_type* cell, int16_t)
{
    gm_mode_set(kModeXor);
    gm_2d_rect_frame(cell);
    gm_mode_set(kModeCopy);
}

lmc_line_menu_class* lmc_line_menu_class::line_menu_create_f(const char* title, int16_t width, int16_t height,
                                                             int16_t menu)
{
    given_menu_chop(menu);
    auto* object = new lmc_line_menu_class;
    if (object) object->menu_class_init_e(title, kLineItems, 1, width, height, menu);
    return grid_finish(object);
}

void lmc_line_menu_class::item_draw(gm_2d_rect_type* cell, int16_t item)
{
    pl::pen_normal();
    gm_color_type ink = black();
    if (!item_enabled_get_f(item)) {
        // With few colours a disabled line stays black and is thinned out by a pattern instead of
        // being drawn in grey.
        if (gm_colors_available_current_get_f() > 4) {
            ink = gm_color_type{kGrey, kGrey, kGrey, 0};
        } else {
            gm_pattern_and_line_style_set(kGreyPattern);
        }
    }
    gm_color_rgb_foreground_set(&ink);
    gm_2d_rect_clear(cell);
    gm_line_size_set(1, item);
    // The bar starts at v and grows downwards. For a cell 20 pixels high and item 6, v is 7 below
    // the top, leaving 7 pixels on each side; for item 5 the division rounds down, leaving 7 above
    // and 8 below.
    const int16_t v = int16_t(cell->top + (cell->bottom - cell->top - item) / 2);
    gm_2d_move_to(int16_t(cell->left + 15), v);
    gm_2d_line_to(int16_t(cell->right - 3), v);
    item_check_draw(cell, item);
    // Undoes the thickness and the pattern; the colour is not part of the pen state and is put
    // back separately.
    pl::pen_normal();
    gm_color_type back_to_black = black();
    gm_color_rgb_foreground_set(&back_to_black);
}

// The hooks only answer whether the menu was made. The object itself is found again through its
// menu number, as menu_item_color_get_f does.
void cmc_grid_menu_hooks_install()
{
    mni_hooks.color_menu_create = [](int16_t menu) {
        return cmc_color_menu_class::color_menu_create_f("", menu) != nullptr;
    };
    mni_hooks.line_menu_create = [](const char* title, int16_t width, int16_t height, int16_t menu) {
        return lmc_line_menu_class::line_menu_create_f(title, width, height, menu) != nullptr;
    };
}
