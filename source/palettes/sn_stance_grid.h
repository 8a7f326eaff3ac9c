// The stance palette window (window kind 3): a floating grid of small figures, one cell
// per stance, under a header strip whose pop-up menu (menu 9) chooses the view, the
// picture size, the drawing style and whether names are shown. A click selects a
// stance (no undoable change); a quick click applies it to the front dance (command
// 19); holding the button pops up menu 12 (assume, edit in the figure editor, replace).
//
// The grid drawing is shared with the stance view class, which file previews place to
// show a palette file's stances, and with the printed stance pages.
#pragma once

#include <cstdint>

#include "gm_2d_types.h"
#include "sn_stance_palette_document.h"
#include "vic_view_item_class.h"

// Item ids of the palette window and item kinds of its items.
constexpr int16_t SN_ITEM_GRID = 0;
constexpr int16_t SN_ITEM_HEADER = 1;
constexpr int16_t SN_GRID_ITEM_KIND = 8;
constexpr int16_t SN_HEADER_ITEM_KIND = 11;
constexpr int16_t SN_HEADER_HEIGHT = 13;
// A grid cell is this much wider and taller than its picture.
constexpr int16_t SN_CELL_MARGIN = 6;
// Menus: the view menu of the header and the hold menu of the grid.
constexpr int16_t SN_VIEW_MENU = 9;
constexpr int16_t SN_HOLD_MENU = 12;
// Small icon at the header's right end.
constexpr int16_t SN_HEADER_ICON = 2200;

// Installs the tables of window kind 3 and item kinds 8 and 11 and the view menu's
// command function.
void sn_stance_grid_install();

// ---- layout ----

// One line of text size 9: ascent + descent + leading.
int16_t sn_stance_line_height_get_f();
// The height of a grid row: a line in the names-only view, else the picture and its
// margin, plus a line when names are shown.
int16_t sn_stance_row_height_get_f(const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info);
// The cell of the stance index for a grid whose top left is (x, y). Neighbouring cells
// share their border; the last row and column reach one pixel further.
void sn_stance_rect_get(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index, int16_t x, int16_t y,
                        gm_2d_rect_type* rect);
// The index of the first cell holding the point, -1 when none does.
int32_t sn_stance_hit_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, gm_2d_point_type point);
// Columns and rows for n stances of the row height when `available` pixels of screen
// are below the grid's top. A screen with no room below the grid lays the stances out
// in one row instead of dividing by zero.
void sn_stance_grid_layout_f(int32_t n, int16_t row_height, int32_t available, int16_t* columns, int16_t* rows);
// Lays the grid out for the screen and sizes the palette window of the document to
// it; -1 when the document has no palette window.
int32_t sn_stance_palette_size_set(int32_t document);

// ---- drawing ----

// Draws every stance whose cell meets the update rectangle.
void sn_stance_draw(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, bool active, const gm_2d_rect_type* update);
// Marks the selected stance: `change` is set when the mark changes state (activation,
// deactivation) rather than being drawn as part of a whole redraw.
void sn_stance_selection_draw(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, bool active, bool change);

// ---- the view menu (menu 9) ----

// Checks and enables the items for the info; the item of the current view, 0 when the
// view has none.
int16_t sn_view_menu_setup(DT_DATA_HEADER_TYPE_STRUCT** info);
// Applies a choice of menu 9 to the palette of the document; true when anything
// changed (the window is then resized, redrawn and its view marked changed).
bool sn_view_menu_select_handle(int32_t document, int16_t item);
// Menu 9 where it hangs in the menu bar.
uint8_t sn_view_menu_command_function_f(int16_t menu, int16_t item, char mode);

// ---- the stance view class ----

// A view that fits all stances of one palette document into its bounds (file previews
// place it). It draws and picks on a fitted copy of the palette's layout, so the
// document keeps its own.
class sn_stance_view_class : public vic_view_item_class {
public:
    void draw() override;
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    virtual int32_t document_id_get_f() { return document_id_; }
    void document_id_set(int32_t document);
    // Fits the palette's n stances into the view's bounds (see the .cpp for the rule).
    void size_calc(SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info);

private:
    int32_t document_id_ = -1;
};
// A new stance view in the parent showing the document (-1: none yet); null, with the
// half-made view disposed, on failure.
sn_stance_view_class* stance_view_create_f(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, int32_t document);
// The fitting rule on its own: the cell size and columns for n stances in a view of the
// given size (names: one text line of `line` pixels below each picture).
void sn_stance_view_fit_f(int32_t n, int16_t width, int16_t height, bool names, int16_t line, int16_t* cell,
                          int16_t* columns, int16_t* rows);
