// The stance palette window: its grid and header items, their drawing, the clicks, the
// view menu and the sizing of the window to its grid; and the stance view class that
// file previews place.
#include "sn_stance_grid.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "clr_color.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "deb_dance_enter_body.h"
#include "en_environment.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "ky_key_frame.h"
#include "mn_menus.h"
#include "skd_skeleton_draw.h"
#include "sn_stance_palette_window.h"
#include "st_strings.h"
#include "sv3_simple_view_3d.h"
#include "ut_utilities.h"
#include "um_matrix.h"
#include "vi_view_item.h"
#include "vio_view_item_old.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "vwo_view_window_old.h"

namespace {

// Text is measured and drawn at this one size, so the row heights worked out in text_metrics match
// the lines that the draw functions put down.
constexpr int16_t kTextSize = 9;
constexpr int16_t kCommandAssume = 19;
constexpr int16_t kCommandReplaceStance = 79;
// The hold test: the button must stay down over two waits before the menu pops up.
constexpr int32_t kHoldTicks = 5;
// The pop-up menus open 10 to the left of the pointer and 8 above it.
constexpr int16_t kMenuOffsetH = 10, kMenuOffsetV = 8;
// Room the sizing leaves below the grid on the screen.
constexpr int32_t kScreenMargin = 20;
// The figures' drawing flag: draw in the given orientations without the dancer's extras.
constexpr int16_t kFigureFlags = 0x100;
constexpr float kFigureHeight = 1.3f;
// Width kept free of the name in a cell. Under a figure the name starts 3 in from the left, which
// leaves 4 free at the right; in the names-only view it starts 2 in and leaves 5.
constexpr int16_t kNameInset = 7;
constexpr int16_t kViewNamesOnly = SN_STANCE_VIEW_NAMES_ONLY;
// Floor for a fitted square once the name line has been taken off it; the cell margin is still
// subtracted afterwards.
constexpr int16_t kFitMinimum = 10;

// Menu 9: the views of items 1 to 5, the sizes of 9 to 11, the styles of 13 to 17.
struct view_item {
    int16_t item;
    // The value stored in the palette's stance_view field when the item is chosen.
    int16_t view;
};
// Items and views are not in the same order: item 2 stores view 2 and item 3 stores view 1. Look a
// view up here rather than computing it from the item number.
constexpr view_item kViewItems[] = {{1, 0}, {2, 2}, {3, 1}, {4, 3}, {5, kViewNamesOnly}};
constexpr int16_t kShowNamesItem = 7;
// Pairs of menu item and cell size. The size goes into both the width and the height of a stance,
// so item 10 gives 35 by 35.
constexpr int16_t kSizeItems[][2] = {{9, 20}, {10, 35}, {11, 50}};
// Pairs of menu item and drawing style. Styles are compared as whole values, not tested bit by
// bit, so at most one item gets a check mark.
constexpr int16_t kStyleItems[][2] = {{13, 8}, {14, 2}, {15, 4}, {16, 16}, {17, 1}};
// Menu 12: assume, edit, replace.
constexpr int16_t kHoldAssume = 1, kHoldEdit = 3, kHoldReplace = 4;

// The result points into the record's own block, so fetch it again after a call that may resize
// the record, as sn_view_menu_select_handle does. A null record gives null, which callers test
// for.
SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields_of(DT_DATA_HEADER_TYPE_STRUCT** info)
{
    return info ? reinterpret_cast<SN_STANCE_PALETTE_INFO_TYPE_STRUCT*>(*info) : nullptr;
}

bool three_d_controls() { return en_appearance_version != 0; }

bool names_only(const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info) { return info->stance_view == kViewNamesOnly; }

// Gives -1 when the document has no palette window open; callers check for it before using the id.
int32_t palette_window_of(int32_t document)
{
    return vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
}

// The text size is set before measuring because the metrics belong to the current size. It stays
// set afterwards, and the drawing code goes on to use it.
void text_metrics(int16_t* ascent, int16_t* descent, int16_t* leading)
{
    gm_text_size_set(kTextSize);
    gm_text_info_get(ascent, descent, leading);
}

// The grid's top left: the grid item's bounds.
gm_2d_rect_type item_bounds(ve_view_class* item)
{
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    return bounds;
}

int32_t document_of_item(ve_view_class* item) { return vi_view_item_document_id_get_f(item); }

// The cell's mark for a selected stance.
void frame_mark(gm_2d_rect_type cell, int16_t width)
{
    // The pen goes back to 1 because the cell borders and the header's line are drawn without
    // setting a width of their own.
    gm_line_size_set(width, width);
    gm_2d_rect_frame(&cell);
    gm_line_size_set(1, 1);
}

// In the names-only view the mark is an inversion, so marking a cell twice removes the mark. Call
// this just for a cell that is not marked yet.
void mark_selected(const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info, gm_2d_rect_type cell)
{
    if (names_only(info)) {
        gm_2d_rect_invert(&cell);
        return;
    }
    gm_color_foreground_set(1);
    frame_mark(cell, 2);
}

// Must follow exactly one earlier mark: in the names-only view it is the same inversion again, and
// an unmatched call would turn the mark on.
void unmark(const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info, gm_2d_rect_type cell)
{
    if (names_only(info)) {
        gm_2d_rect_invert(&cell);
    } else if (three_d_controls()) {
        cl_arrow_rect_hilite(&cell, 0);
    } else {
        gm_2d_rect_inset(&cell, 1, 1);
        gm_color_foreground_set(0);
        gm_2d_rect_frame(&cell);
        gm_color_foreground_set(1);
    }
}

// Runs a command on the front dance with the palette's selected stance.
void command_run(int16_t command) { cm_command_do_f(command, 0, -1, 1); }

// The hold menu: waits two short spells while the button stays down, then pops the
// menu up next to the pointer; the chosen item, or -1 when the button came up first.
int16_t hold_menu_choice(ve_view_class* item)
{
    // The button is tested before each wait of 5 ticks and once more after the second, so the menu
    // needs 10 ticks of holding. A release seen at one of the three tests gives -1, which
    // grid_click treats as a plain click.
    for (int spell = 0; spell < 2; ++spell) {
        if (!gm_mouse_still_down_f()) return -1;
        ut_delay(kHoldTicks);
    }
    if (!gm_mouse_still_down_f()) return -1;
    gm_2d_point_type at{};
    gm_mouse_get(&at);
    (void)item;
    return mn_pop_up_menu_select(SN_HOLD_MENU, int16_t(at.x - kMenuOffsetH), int16_t(at.y - kMenuOffsetV), kHoldAssume);
}

void stance_edit_in_figure_editor(int32_t document, int32_t window)
{
    // The selection is a temporary of this function: it is filled with the palette's selected
    // stance, handed to the editor call and disposed of right after it. If it can't be created,
    // nothing is opened.
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    if (!selection) return;
    sn_stance_selection_get(document, selection);
    dn_dance_enter_body_e(document, window, selection, false, true);
    dn_dance_selection_dispose(selection);
}

// Selects the hit cell, redrawing the marks; the index hit, -1 for none.
int32_t select_at(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, gm_2d_point_type point)
{
    DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_info_get_f(palette);
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = fields_of(info);
    // An empty palette or a missing record counts as a miss, so callers run no command.
    if (!fields || sn_stance_count_get_f(palette) == 0) return -1;
    const int32_t hit = sn_stance_hit_f(palette, x, y, point);
    if (hit < 0) return -1;
    const int32_t before = sn_stance_selected_index_get_f(palette);
    // Clicking the stance that is already selected must leave its mark alone, because a second
    // inversion in the names-only view would erase it. The index is still returned, so the click
    // runs its command as usual.
    if (hit != before) {
        gm_2d_rect_type cell{};
        sn_stance_rect_get(palette, hit, x, y, &cell);
        mark_selected(fields, cell);
        // With no earlier selection the index is negative and there is no old mark to take off.
        if (before >= 0) {
            sn_stance_rect_get(palette, before, x, y, &cell);
            unmark(fields, cell);
        }
    }
    // Choosing a stance is no change of the document: nothing to undo or save.
    fields_of(info)->selected_stance = int16_t(hit);
    return hit;
}

// ---- the grid item (kind 8) ----

int32_t grid_draw(ve_view_class* item, void*)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document_of_item(item));
    gm_text_size_set(kTextSize);
    if (sn_stance_count_get_f(palette) == 0) return 0;
    const gm_2d_rect_type bounds = item_bounds(item);
    // Just the part of the item that needs redrawing is passed on; sn_stance_draw skips cells that
    // don't meet it.
    gm_2d_rect_type update = bounds;
    gm_update_rect_get(&update);
    const bool active = vi_view_item_active_get_f(item) != 0;
    sn_stance_draw(palette, bounds.left, bounds.top, active, &update);
    // The mark comes after the cells because their borders and figures would otherwise be drawn
    // over it. The last argument says this is a fresh drawing, not a change to a mark already on
    // the screen.
    sn_stance_selection_draw(palette, bounds.left, bounds.top, active, false);
    return 0;
}

int32_t grid_activate(ve_view_class* item, void*)
{
    const gm_2d_rect_type b = item_bounds(item);
    // Nothing is redrawn but the mark: the last argument tells sn_stance_selection_draw that the
    // cell is on the screen in its inactive look.
    sn_stance_selection_draw(sn_stance_palette_get_f(document_of_item(item)), b.left, b.top, true, true);
    return 0;
}

int32_t grid_deactivate(ve_view_class* item, void*)
{
    const gm_2d_rect_type b = item_bounds(item);
    sn_stance_selection_draw(sn_stance_palette_get_f(document_of_item(item)), b.left, b.top, false, true);
    return 0;
}

int32_t grid_click(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    const int32_t document = document_of_item(item);
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (!p || !palette) return 0;
    const gm_2d_rect_type b = item_bounds(item);
    // The selection changes before the menu appears, so the commands below work on the stance just
    // clicked, even when that is what a hold then edits or replaces.
    const int32_t hit = select_at(palette, b.left, b.top, p->mouse.point);
    // Waiting and drawing take time, so the current pointer position is written back into the
    // message block.
    gm_mouse_get(&p->mouse.point);
    // A click beside the cells opens no menu and leaves the selection as it was.
    if (hit < 0) return 0;
    switch (hold_menu_choice(item)) {
    case -1: command_run(kCommandAssume); break;   // released before the menu
    case kHoldAssume: command_run(kCommandAssume); break;
    case kHoldEdit: stance_edit_in_figure_editor(document, vi_view_item_owner_window_id_get_f(item)); break;
    case kHoldReplace: command_run(kCommandReplaceStance); break;
    // Another answer from the menu runs no command, but the newly selected stance stays selected.
    default: break;
    }
    return 0;
}

int32_t grid_clear(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    // Without a message block the item's whole bounds are cleared.
    gm_2d_rect_type r = p ? p->clear.rect : item_bounds(item);
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = fields_of(sn_stance_palette_info_hndl_get_f(document_of_item(item)));
    // The picture views take their ground from the raised-edge drawing when the 3D look is on; the
    // names-only view is plainly cleared there, so that its inverted marks lie on an even ground.
    // The header item shares this handler and follows the same choice.
    if (three_d_controls() && fields && !names_only(fields))
        cl_arrow_rect_hilite(&r, 0);
    else
        gm_2d_rect_clear(&r);
    gm_color_background_set(0);
    return 0;
}

// Answers messages that need no work here with 0; the grid keeps no data of its own, as its
// contents come from the palette document on each draw.
int32_t nothing(ve_view_class*, void*) { return 0; }

// The row with -1 and a null function ends the table, so new messages go above it.
const FN_TABLE_RECORD_TYPE sn_stance_palette_view_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&grid_draw)},
    {VI_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&grid_activate)},
    {VI_MESSAGE_DEACTIVATE, reinterpret_cast<fn_function_ptr_type>(&grid_deactivate)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&grid_click)},
    {VI_MESSAGE_CLEAR, reinterpret_cast<fn_function_ptr_type>(&grid_clear)},
    {VI_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&nothing)},
    {VI_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&nothing)},
    {VI_MESSAGE_COLOR_SETUP, reinterpret_cast<fn_function_ptr_type>(&nothing)},
    {-1, nullptr},
};

// ---- the header item (kind 11) ----

int32_t header_draw(ve_view_class* item, void*)
{
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* fields = fields_of(sn_stance_palette_info_hndl_get_f(document_of_item(item)));
    if (!fields) return 0;
    gm_text_size_set(kTextSize);
    const gm_2d_rect_type b = item_bounds(item);
    // The name is taken from the view menu's own item text, so header and menu use the same words.
    // It stays empty if the stored view is not in kViewItems.
    char view_name[256] = "";
    for (const view_item& v : kViewItems)
        if (v.view == fields->stance_view) mn_item_string_get(SN_VIEW_MENU, v.item, view_name);
    char label[256] = "";
    char format[256] = "";
    // If the format can't be read the label stays empty, and the test below falls back to the bare
    // view name.
    if (st_format_indexed_str_get_f(SN_STRING_LIST, 0, format, "string"))
        std::snprintf(label, sizeof label, format, view_name);
    const int16_t width = int16_t(b.right - b.left);
    // A label wider than the item is replaced by the view name alone; that shorter text is not
    // measured again for fit, only for the icon.
    if (!label[0] || gm_2d_str_measure_f(label) > width) std::snprintf(label, sizeof label, "%s", view_name);
    gm_2d_move_to(int16_t(b.left + 2), int16_t(b.bottom - 4));
    gm_2d_str_draw(label);
    gm_2d_move_to(b.left, int16_t(b.bottom - 1));
    gm_2d_line_to(b.right, int16_t(b.bottom - 1));
    // The icon takes the last 16 of the width, so it is left out when the text would reach it. In
    // a header 80 wide, a label of 63 still gets the icon and one of 64 does not.
    if (gm_2d_str_measure_f(label) < width - 16) {
        gm_2d_rect_type icon{int16_t(b.top - 3), int16_t(b.right - 16), int16_t(b.top + 13), b.right};
        gm_small_icon_plot(SN_HEADER_ICON, &icon);
    }
    return 0;
}

int32_t header_click(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    const int32_t document = document_of_item(item);
    DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_palette_info_hndl_get_f(document);
    if (!p || !info) return 0;
    // The check marks are refreshed before the menu opens, and the item of the current view is
    // passed on as the one to start from.
    const int16_t current = sn_view_menu_setup(info);
    const int16_t chosen = mn_pop_up_menu_select(SN_VIEW_MENU, int16_t(p->mouse.point.x - kMenuOffsetH),
                                                 int16_t(p->mouse.point.y - kMenuOffsetV), current);
    // An answer of 0, meaning no item, is ignored by the handler, so it needs no test here.
    sn_view_menu_select_handle(document, chosen);
    cm_commands_enable_handle();
    return 0;
}

const FN_TABLE_RECORD_TYPE sn_stance_view_menu_view_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&header_draw)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&header_click)},
    {VI_MESSAGE_CLEAR, reinterpret_cast<fn_function_ptr_type>(&grid_clear)},
    {-1, nullptr},
};

// ---- the window (kind 3) ----

void window_create(vwc_view_window_class* window, void*)
{
    window->text_size_set(kTextSize);
    // The grid is not created if the header fails. Its top is the header's height, which
    // sn_stance_palette_size_set later reads back through the grid's bounds.
    if (!view_item_create_f(window, SN_ITEM_HEADER, SN_HEADER_ITEM_KIND, 0, 0, SN_HEADER_HEIGHT, 0, 0, "")) return;
    view_item_create_f(window, SN_ITEM_GRID, SN_GRID_ITEM_KIND, SN_HEADER_HEIGHT, 0, 0, 0, 0, "");
}

void window_resize(vwc_view_window_class* window, void*)
{
    // Sizing the window resizes it again; the second pass finds nothing to change.
    static bool sizing = false;
    // The flag is shared by the palette windows, not kept per window: while one is being sized, a
    // resize message for another is ignored too.
    if (sizing) return;
    sizing = true;
    sn_stance_palette_size_set(window->document_id_get_f());
    sizing = false;
}

// A palette's window position is part of what is saved with it.
void window_moved(vwc_view_window_class* window, void*) { dc_document_changed_view_set(window->document_id_get_f()); }

const FN_TABLE_RECORD_TYPE sn_stance_pallete_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&window_create)},
    {VW_MESSAGE_RESIZE, reinterpret_cast<fn_function_ptr_type>(&window_resize)},
    {VW_MESSAGE_MOVED, reinterpret_cast<fn_function_ptr_type>(&window_moved)},
    {-1, nullptr},
};

// The front palette window's document, -1 when none.
int32_t front_palette_document()
{
    // A document of -1 puts no limit on whose palette window is found.
    const int32_t window = vw_view_window_find_f(-1, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
    return window == -1 ? -1 : vw_view_window_document_id_get_f(window);
}

// Draws one stance's figure into its cell.
void figure_draw(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, DT_DATA_HEADER_TYPE_STRUCT** keys, int32_t element,
                 const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info, const gm_2d_rect_type& cell, int16_t distance,
                 int16_t style)
{
    // In view 2 the origin lies at half the figure's height, in the others at its lower edge. With
    // a stance width of 35 that is 17 or 35 below the cell's top, plus the margin. The figure is
    // drawn at location zero, so this point places it.
    const int16_t y = info->stance_view == 2 ? int16_t(cell.top + info->stance_width / 2 + SN_CELL_MARGIN)
                                             : int16_t(cell.top + info->stance_width + SN_CELL_MARGIN);
    gm_3d_view_origin_set(cell.left + (cell.right - cell.left) / 2, y, distance);
    // The joint orientations follow directly after the element's header. The pointer leads into
    // the record block, which is why sn_stance_draw keeps the keys locked while it calls this.
    auto* pose = reinterpret_cast<uq_quaternion*>(dt_data_element_index_ptr_get_f(keys, element) +
                                                  sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
    coord3 location{0.0f, 0.0f, 0.0f};
    gm_color_foreground_set(1);
    skd_skeleton_draw(skeleton, pose, &location, 0, kFigureHeight, skd_drawing_style_type(style | kFigureFlags), nullptr,
                      nullptr, nullptr, 0, 1, 0, nullptr);
}

void name_draw(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t id, const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info,
               const gm_2d_rect_type& cell, int16_t descent, int16_t leading)
{
    char name[40];
    // A stance without a name leaves its line blank; the cell is still drawn.
    if (!sn_stance_name_get_f(palette, id, name)) return;
    if (names_only(info))
        gm_2d_move_to(int16_t(cell.left + 2), int16_t(cell.bottom - descent - leading));
    else
        gm_2d_move_to(int16_t(cell.left + 3), int16_t(cell.bottom - descent - 3));
    gm_2d_str_draw_to_fit(name, int16_t(cell.right - cell.left - kNameInset), 1);
}

} // namespace

void sn_stance_grid_install()
{
    // The window's create handler makes items of the two kinds below, so the three tables belong
    // together and should be installed before a palette window is opened.
    vw_function_table_set(SN_WINDOW_KIND_STANCE_PALETTE, sn_stance_pallete_function_table);
    vi_function_table_set(SN_GRID_ITEM_KIND, sn_stance_palette_view_item_function_table);
    vi_function_table_set(SN_HEADER_ITEM_KIND, sn_stance_view_menu_view_item_function_table);
    mni_hooks.stance_view = sn_view_menu_command_function_f;
}

// ---- layout ----

int16_t sn_stance_line_height_get_f()
{
    int16_t ascent = 0, descent = 0, leading = 0;
    text_metrics(&ascent, &descent, &leading);
    return int16_t(ascent + descent + leading);
}

// Cell rectangles and hit tests depend on this height. In the names-only view a row is one text
// line whatever show_names says; otherwise a line of 12 adds 12 below a figure if names are shown.
int16_t sn_stance_row_height_get_f(const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info)
{
    const int16_t line = sn_stance_line_height_get_f();
    if (names_only(info)) return line;
    return int16_t(info->stance_height + SN_CELL_MARGIN + (info->show_names ? line : 0));
}

void sn_stance_rect_get(DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t index, int16_t x, int16_t y, gm_2d_rect_type* rect)
{
    *rect = {0, 0, 0, 0};
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(sn_stance_info_get_f(palette));
    if (!info || index < 0) return;
    // Counts of 0, as in a record not laid out yet, are raised to 1 to keep the division below
    // valid.
    const int32_t columns = std::max<int32_t>(1, info->number_of_columns);
    const int32_t rows = std::max<int32_t>(1, info->number_of_rows);
    // Cells fill row by row: with 3 columns, index 7 is column 1 of row 2.
    const int32_t column = index % columns, row = index / columns;
    const int32_t row_height = sn_stance_row_height_get_f(info);
    const int32_t cell_width = info->stance_width + SN_CELL_MARGIN;
    int32_t left = x + column * cell_width, top = y + row * row_height;
    int32_t right = left + cell_width, bottom = top + row_height;
    // Moving the left and top edges out by one makes neighbours share a border line. With x at 0
    // and cells 40 wide in 3 columns, the cells run from -1 to 40, 39 to 80 and 79 to 121.
    --left;
    --top;
    if (row == rows - 1) ++bottom;
    // The last column, like the last row, is one larger, which puts its outer border just beyond
    // the grid's size and out of sight, as the shift above does at the left and top.
    if (column == columns - 1) ++right;
    *rect = {int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

int32_t sn_stance_hit_f(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, gm_2d_point_type point)
{
    const int32_t count = sn_stance_count_get_f(palette);
    // Neighbouring cells overlap by their shared line, and the first match wins, so a click on
    // that line goes to the lower index. Using the same rectangles as the drawing keeps hits and
    // picture in step.
    for (int32_t index = 0; index < count; ++index) {
        gm_2d_rect_type cell{};
        sn_stance_rect_get(palette, index, x, y, &cell);
        if (gm_2d_point_in_rect(&point, &cell)) return index;
    }
    return -1;
}

void sn_stance_grid_layout_f(int32_t n, int16_t row_height, int32_t available, int16_t* columns, int16_t* rows)
{
    const int32_t room = available - kScreenMargin;
    if (room <= 0) {
        // No room below the grid: one row of every stance rather than a division by zero.
        *columns = int16_t(std::clamp<int32_t>(n, 2, SHRT_MAX));
        *rows = 1;
        return;
    }
    // Counts how many times the stances, stacked in one column, fill the room; one more column
    // than that is used. 20 rows of 50 in a room of 700 give 1000 / 700 = 1, so 2 columns and 10
    // rows. The product is taken in 64 bits so that it can't overflow.
    const int64_t k = int64_t(row_height) * n / room;
    // At least 2 columns are used when one would do, so an empty palette is laid out as 2 columns
    // and 1 row.
    int64_t c = k == 0 ? 2 : k + 1;
    int64_t r = 1;
    // Here k + 1 would be 0, and the division for the rows would fail.
    if (k == -1) {
        c = 2;
    } else {
        // Rounds up so that a partly filled last row counts: 5 stances in 2 columns need 3 rows.
        r = std::max<int64_t>(1, (n + c - 1) / c);
    }
    *columns = int16_t(std::clamp<int64_t>(c, 1, SHRT_MAX));
    *rows = int16_t(std::clamp<int64_t>(r, 1, SHRT_MAX));
}

int32_t sn_stance_palette_size_set(int32_t document)
{
    // Writes the new column and row counts into the palette's record, where sn_stance_rect_get
    // reads them, and then fits the window to them. Without an open window or a record it changes
    // nothing and returns -1.
    const int32_t window = palette_window_of(document);
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(sn_stance_info_get_f(palette));
    ve_view_class* grid = window == -1 ? nullptr : vi_view_item_hndl_get_f(window, SN_ITEM_GRID);
    if (!grid || !info) return -1;
    const gm_2d_rect_type bounds = item_bounds(grid);
    gm_2d_rect_type screen{};
    gm_screen_rect_get(&screen);
    // Just the height below the grid's top counts. With a screen 768 high, a grid top of 16 and
    // the margin of 20, 732 is passed to the layout.
    const int32_t available = screen.bottom - screen.top - (bounds.top + kScreenMargin);
    const int16_t line = sn_stance_line_height_get_f();
    // The layout uses the picture row height in the names-only view as well, so switching to that
    // view keeps the column count and shrinks just the window's height below.
    const int16_t row_height = int16_t(info->stance_height + SN_CELL_MARGIN + (info->show_names ? line : 0));
    sn_stance_grid_layout_f(sn_stance_count_get_f(palette), row_height, available, &info->number_of_columns,
                            &info->number_of_rows);
    const int32_t width = info->number_of_columns * (info->stance_width + SN_CELL_MARGIN);
    // The grid's top is added because the window also holds the header above it.
    const int32_t height = bounds.top + info->number_of_rows * (names_only(info) ? line : row_height);
    // Window sizes are 16-bit, so larger results are cut to the greatest value instead of wrapping
    // to a negative one.
    vw_view_window_size_set(window, int16_t(std::min<int32_t>(width, SHRT_MAX)), int16_t(std::min<int32_t>(height, SHRT_MAX)));
    return 0;
}

// ---- drawing ----

void sn_stance_draw(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, bool, const gm_2d_rect_type* update)
{
    DT_DATA_HEADER_TYPE_STRUCT** info_record = sn_stance_info_get_f(palette);
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(info_record);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sn_stance_skeleton_get_f(palette);
    DT_DATA_HEADER_TYPE_STRUCT** keys = sn_stance_body_keys_get_f(palette);
    if (!info || !skeleton || !keys || !sn_stance_names_get_f(palette) || !update) return;
    // The loop holds raw pointers into the keys, so the block must not move until the unlock at
    // the end. Leave the loop with break, not return, or the lock, the matrix and the view origin
    // would not be restored.
    dt_data_lock(keys);
    int16_t ascent = 0, descent = 0, leading = 0;
    text_metrics(&ascent, &descent, &leading);
    float angles[3] = {0, 0, 0};
    sv3_simple_view_3d_to_degrees(info->stance_view, &angles[0], &angles[1], &angles[2]);
    gm_3d_point_type saved_origin{};
    // figure_draw moves the view origin for each cell it draws; the caller's origin is kept here
    // and put back after the loop.
    gm_3d_view_origin_point_get(&saved_origin);
    um_push();
    um_identity();
    // The figures share one view, so its rotation is set up once, on a pushed matrix that the pop
    // below removes.
    um_rotate(angles[0], 0);
    um_rotate(angles[1], 1);
    const int16_t style = sn_stance_drawing_style_get_f(info_record);
    // The distance that gives the figure its cell's height is worked out once from the skeleton
    // and the stance width, so the stances appear at one scale.
    const int16_t distance = skd_skeleton_screen_height_to_origin_z_get_f(skeleton, info->stance_width, 1.0f);
    const int32_t count = dt_data_element_count_get_f(keys);
    gm_2d_rect_type clip = *update;
    // k walks the stored elements, index the cells. Deleted elements get no cell: with the second
    // of three deleted, the third element is k 2 but index 1.
    for (int32_t k = 0, index = 0; k < count; ++k) {
        const auto* header = reinterpret_cast<const DT_ELEMENT_HEADER_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(keys, k));
        if (header->deleted_stamp != 0 || header->id == -1) continue;
        // Lets the drawing stop early between cells; the cleanup after the loop still runs.
        if (vw_view_window_interupt_redraw()) break;
        gm_2d_rect_type cell{};
        // The index advances before the clip test, so a cell that is skipped still keeps its place
        // in the grid.
        sn_stance_rect_get(palette, index++, x, y, &cell);
        gm_2d_rect_type meet{};
        if (!gm_2d_rect_intersect(&cell, &clip, &meet)) continue;
        if (!names_only(info)) figure_draw(skeleton, keys, k, info, cell, distance, style);
        // In the names-only view the names are the whole content, so they are drawn even with
        // show_names off.
        if (info->show_names || names_only(info)) {
            gm_color_foreground_set(1);
            name_draw(palette, header->id, info, cell, descent, leading);
        }
        if (!names_only(info)) {
            gm_color_foreground_set(1);
            // The border comes after the figure and the name, so that strokes reaching the edge
            // don't cover it.
            gm_2d_rect_frame(&cell);
            if (three_d_controls()) cl_arrow_rect_hilite(&cell, 0);
        }
    }
    um_pop();
    gm_3d_view_origin_point_set(&saved_origin);
    dt_data_unlock(keys);
}

// With change false the cell was just drawn and has no mark yet; with change true it still shows
// the mark of the opposite state.
void sn_stance_selection_draw(DT_DATA_HEADER_TYPE_STRUCT** palette, int16_t x, int16_t y, bool active, bool change)
{
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(sn_stance_info_get_f(palette));
    const int32_t selected = sn_stance_selected_index_get_f(palette);
    if (!info || selected < 0) return;
    gm_2d_rect_type cell{};
    sn_stance_rect_get(palette, selected, x, y, &cell);
    if (names_only(info)) {
        // An active palette has its row inverted, an inactive one has not. A fresh inactive
        // drawing needs no inversion; activating and deactivating each need one, which turns the
        // mark on or off.
        if (active || change) gm_2d_rect_invert(&cell);
        return;
    }
    if (active) {
        gm_color_foreground_set(1);
        frame_mark(cell, 2);
    } else if (!change) {
        // An inactive palette drawn afresh shows its selection through the raised-edge drawing
        // alone; without the 3D look it shows none.
        if (three_d_controls()) cl_arrow_rect_hilite(&cell, 1);
    } else if (three_d_controls()) {
        cl_arrow_rect_hilite(&cell, 0);
    } else {
        // The inset keeps the cell's own border out of the erasing.
        gm_2d_rect_inset(&cell, 1, 1);
        gm_color_foreground_set(0);
        frame_mark(cell, 2);
        gm_color_foreground_set(1);
    }
}

// ---- the view menu ----

int16_t sn_view_menu_setup(DT_DATA_HEADER_TYPE_STRUCT** info_record)
{
    // Returns the item of the current view for the pop-up to start from, or 0 when the record is
    // missing or its view has no item.
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(info_record);
    if (!info) return 0;
    int16_t current = 0;
    for (const view_item& v : kViewItems) {
        mn_item_check(SN_VIEW_MENU, v.item, v.view == info->stance_view ? 1 : 0);
        if (v.view == info->stance_view) current = v.item;
    }
    // Names and drawing styles have no effect on a names-only grid, so their items are disabled
    // there and no style is checked. The names item keeps its check mark, as the setting is still
    // stored.
    const bool pictures = !names_only(info);
    mn_item_check(SN_VIEW_MENU, kShowNamesItem, info->show_names ? 1 : 0);
    mn_item_enable_set(SN_VIEW_MENU, kShowNamesItem, pictures ? 1 : 0);
    // No size is checked when the width is not one of the three offered.
    for (const auto& s : kSizeItems) mn_item_check(SN_VIEW_MENU, s[0], info->stance_width == s[1] ? 1 : 0);
    // The style is read through the getter because a shorter, older record has no such field to
    // read directly.
    const int16_t style = sn_stance_drawing_style_get_f(info_record);
    for (const auto& s : kStyleItems) {
        mn_item_enable_set(SN_VIEW_MENU, s[0], pictures ? 1 : 0);
        mn_item_check(SN_VIEW_MENU, s[0], pictures && style == s[1] ? 1 : 0);
    }
    return current;
}

bool sn_view_menu_select_handle(int32_t document, int16_t item)
{
    DT_DATA_HEADER_TYPE_STRUCT** info_record = sn_stance_palette_info_hndl_get_f(document);
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(info_record);
    // Item 0 means nothing was chosen.
    if (!info || item == 0) return false;
    bool changed = false;
    for (const view_item& v : kViewItems)
        if (v.item == item && info->stance_view != v.view) {
            // Choosing the view already shown is no change, so the window is not resized and the
            // document is not marked as changed.
            info->stance_view = uint8_t(v.view);
            changed = true;
        }
    if (item == kShowNamesItem) {
        // This item is a switch, so unlike the others it makes a change each time it is chosen.
        info->show_names = info->show_names ? 0 : 1;
        changed = true;
    }
    for (const auto& s : kSizeItems)
        if (s[0] == item && info->stance_width != s[1]) {
            // Width and height are set together because the menu offers square cells.
            info->stance_width = s[1];
            info->stance_height = s[1];
            changed = true;
        }
    for (const auto& s : kStyleItems)
        if (s[0] == item && sn_stance_drawing_style_get_f(info_record) != s[1]) {
            // A record from before styles existed gets the field first.
            dt_data_fixed_size_expand_if_needed_f(info_record, int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT)));
            // If the record could not be enlarged, the style field would lie beyond its end, so
            // nothing is written.
            if ((*info_record)->fixed_size < int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT))) return false;
            // The record may have moved while growing, so its address is fetched again instead of
            // using info.
            fields_of(info_record)->drawing_style = s[1];
            changed = true;
        }
    if (!changed) return false;
    const int32_t window = palette_window_of(document);
    if (window != -1) {
        // A new view, size or names setting changes the grid's measure, so the window is resized
        // first, which has window_resize lay the grid out again, and is then redrawn in full.
        vw_view_window_resize(window);
        vw_view_window_touch(window, nullptr);
    }
    dc_document_changed_view_set(document);
    return true;
}

uint8_t sn_view_menu_command_function_f(int16_t, int16_t item, char mode)
{
    if (mode >= 2) return 255;
    const int32_t document = front_palette_document();
    // Set before the early return, so that the menu is also turned off when no palette window is
    // found.
    mn_item_enable_set(SN_VIEW_MENU, 0, document != -1 ? 1 : 0);
    DT_DATA_HEADER_TYPE_STRUCT** info = document == -1 ? nullptr : sn_stance_palette_info_hndl_get_f(document);
    if (!info) return 0;
    if (mode == 1) {
        sn_view_menu_select_handle(document, item);
        cm_commands_enable_handle();
    } else {
        // When just asked whether it is enabled, the command brings the check marks up to date
        // with the front palette.
        sn_view_menu_setup(info);
    }
    return 1;
}

// ---- the stance view class ----

void sn_stance_view_fit_f(int32_t n, int16_t width, int16_t height, bool names, int16_t line, int16_t* cell,
                          int16_t* columns, int16_t* rows)
{
    // Tries column counts and keeps the one with the largest square cell; on a tie the fewer
    // columns stay. For 5 stances in 200 by 100, 1 to 4 columns give 20, 33, 50 and 50, so 3
    // columns and 2 rows are used.
    int32_t best = -1, best_columns = 1;
    if (n == 1) {
        best = std::min(width, height);
    } else {
        // Column counts from 1 to n - 1: two stances stack in one column.
        for (int32_t c = 1; c < n; ++c) {
            const int32_t r = std::max<int32_t>(1, (n + c - 1) / c);
            const int32_t size = std::min<int32_t>(width / c, height / r);
            if (size > best) {
                best = size;
                best_columns = c;
            }
        }
    }
    // With no stances the loop does not run, and the shorter side is taken as the cell.
    if (best < 0) best = std::min(width, height);
    // The name line is taken from the square itself, so the cell gets narrower as well as lower:
    // 50 with a line of 12 becomes 38, less the margin.
    if (names) best = std::max<int32_t>(best - line, kFitMinimum);
    *columns = int16_t(best_columns);
    *rows = int16_t(std::max<int32_t>(1, n <= 0 ? 1 : (n + best_columns - 1) / best_columns));
    *cell = int16_t(std::max<int32_t>(1, best - SN_CELL_MARGIN));
}

void sn_stance_view_class::size_calc(SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info)
{
    // Overwrites the record's size, columns, rows and style with values fitted to the view's
    // bounds. The record must have its full length, since the style is written too; draw and
    // click_f test that first.
    gm_2d_rect_type b{};
    bounds_get(&b);
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document_id_);
    int16_t cell = 0;
    sn_stance_view_fit_f(sn_stance_count_get_f(palette), int16_t(b.right - b.left), int16_t(b.bottom - b.top),
                         info->show_names != 0, sn_stance_line_height_get_f(), &cell, &info->number_of_columns,
                         &info->number_of_rows);
    info->stance_width = cell;
    info->stance_height = cell;
    info->drawing_style = SN_STANCE_OUTLINE_DRAWING_STYLE;
}

void sn_stance_view_class::document_id_set(int32_t document) { document_id_ = document; }

void sn_stance_view_class::draw()
{
    if (!visable_get_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document_id_);
    DT_DATA_HEADER_TYPE_STRUCT** info = sn_stance_info_get_f(palette);
    // A record too short for the whole structure is not drawn: copying and restoring it would
    // reach past its end.
    if (!info || (*info)->fixed_size < int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT))) return;
    // The document keeps its own layout: the view draws on a fitted copy.
    const SN_STANCE_PALETTE_INFO_TYPE_STRUCT saved = *fields_of(info);
    // The layout functions read sizes and counts from the record itself, so the fitted values have
    // to stand in it while the view draws.
    size_calc(fields_of(info));
    gm_2d_rect_type b{};
    bounds_get(&b);
    if (sn_stance_count_get_f(palette) > 0) {
        gm_2d_rect_type update = b;
        sn_stance_draw(palette, b.left, b.top, true, &update);
        sn_stance_selection_draw(palette, b.left, b.top, true, false);
    }
    *fields_of(info) = saved;
}

uint8_t sn_stance_view_class::key(int32_t character, int32_t, int32_t, int32_t)
{
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(sn_stance_palette_info_hndl_get_f(document_id_));
    int16_t view = -1;
    switch (character) {
    case 'F': case 'f': view = 0; break;
    case 'R': case 'r': view = 4; break;
    case 'T': case 't': view = 2; break;
    // Other keys are answered with 0, as not used by this view.
    default: return 0;
    }
    // The view is stored in the palette's record, where the next draw finds it; the document is
    // not marked as changed.
    if (info) info->stance_view = uint8_t(view);
    touch(nullptr);
    return 1;
}

uint8_t sn_stance_view_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document_id_);
    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info = fields_of(sn_stance_info_get_f(palette));
    if (!info || info->data_header.fixed_size < int32_t(sizeof(SN_STANCE_PALETTE_INFO_TYPE_STRUCT))) return 0;
    // Cells are fitted as in draw, so that the hit test works on the cells the user sees.
    size_calc(info);
    gm_2d_rect_type b{};
    bounds_get(&b);
    const int32_t hit = select_at(palette, b.left, b.top, *point);
    gm_mouse_get(point);
    // The document is passed along so that this palette's stance is applied rather than that of
    // the front palette window, which a preview need not have.
    if (hit >= 0) cm_command_do_f(kCommandAssume, document_id_, -1, 1);
    // The click was the view's whether or not it hit a stance.
    return 1;
}

sn_stance_view_class* stance_view_create_f(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                           int16_t bottom, int16_t right, int32_t document)
{
    auto* view = new sn_stance_view_class;
    view->document_id_set(document);
    // A nonzero result means the view could not be set up; it is then disposed of here, and the
    // caller gets null with nothing to release.
    if (view->init_view_item_e(parent, id, kind, top, left, bottom, right, 0, "")) {
        view->dispose();
        return nullptr;
    }
    return view;
}
