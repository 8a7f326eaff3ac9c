// The stage info strip: drawing the dancers' rows and selecting by a click.
#include "si_stage_info.h"

#include <cstring>

#include "cm_command_mgr.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "ds_dance_selection.h"
#include "dt_data_ordered.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "sg_stage_window.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "vwo_view_window_old.h"

namespace {

// Paints one row per dancer and maps a click back to a row; both derive the row height from the
// font's ascent, descent and leading at the same text size. Each starts from the owner window,
// which yields the document, the current frame and the stage's selection. A click edits that
// selection in place, then passes the change on to the commands, the window, the stage view and
// the dance windows. Messages reach the class through a function table, which has to be installed
// for the item kind first.
constexpr int16_t kTextSize = 9;
constexpr int16_t kPatternSolid = 1;

struct key_column {
    int32_t kind;
    int16_t icon;
    int16_t left;
};
const key_column kColumns[] = {
    {DT_DATA_KIND_KEY_BODY_ANGLES, SI_ICON_BODY_ANGLES, 14},
    {int32_t(fourcc("KYLf")), SI_ICON_LOCATION, 27},
    {int32_t(fourcc("KYHf")), SI_ICON_HEIGHT, 41},
    {DT_DATA_KIND_KEY_TURNS, SI_ICON_TURN, 54},
};
// Offsets of the vertical rules from the strip's left side. Each lies 3 or 4 units left of the
// matching icon in kColumns (11 before 14, 37 before 41), so the two tables have to be changed
// together.
constexpr int16_t kColumnLines[] = {11, 24, 37, 50};

int32_t window_of(ve_view_class* item) { return vi_view_item_owner_window_id_get_f(item); }

}   // namespace

// Rounds down rather than toward zero. With a row height of 12, offsets 0 to 11 give row 0, -1 to
// -12 give -1 and -13 gives -2, where a plain division would put -1 to -11 in row 0.
int32_t si_stage_info_row_at_f(int16_t y, int16_t top, int16_t row_height)
{
    if (row_height <= 0) return -1;
    const int32_t d = y - top;
    // Integer division toward zero, so a click just above the strip falls in no row.
    return d < 0 ? -1 - (-d - 1) / row_height : d / row_height;
}

bool si_key_at_frame_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dancer ? dt_data_field_hndl_get_f(dancer, kind) : nullptr;
    return keys && dt_data_element_index_equal_get_f(keys, frame) >= 0;
}

void si_key_small_icons_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame, int16_t icon,
                             const gm_2d_rect_type* rect)
{
    if (!rect || !si_key_at_frame_f(dancer, kind, frame)) return;
    // The plot call takes a non-const rectangle, so it gets a copy and the caller's stays
    // untouched.
    gm_2d_rect_type at = *rect;
    gm_small_icon_plot(icon, &at);
}

void si_key_letters_draw(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind, int32_t frame, int16_t entry,
                         int16_t h, int16_t v)
{
    if (!si_key_at_frame_f(dancer, kind, frame)) return;
    char letters[256] = {};
    if (!st_indexed_str_get_f(SI_STRING_LIST_KEY_LETTERS, entry, letters) || !letters[0]) return;
    gm_2d_move_to(h, v);
    gm_2d_str_draw(letters);
}

// Only the left and top of the rectangle are read. With an ascent of 9 and a top of 100 the
// baselines are 109, 116, 123; a carriage return is skipped before v moves, so it leaves no gap.
void si_draw_title(const char* text, const gm_2d_rect_type* rect)
{
    if (!text || !rect) return;
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);
    int16_t v = int16_t(rect->top + a);
    for (const char* c = text; *c; ++c) {
        if (*c == '\r') continue;
        char one[2] = {*c, 0};
        gm_2d_move_to(rect->left, v);
        gm_2d_str_draw(one);
        v = int16_t(v + a - 2);
    }
}

si_stage_info_class* si_stage_info_class::stage_info_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                              int16_t left, int16_t bottom, int16_t right)
{
    auto* strip = new si_stage_info_class;
    // Either a nonzero result or a reported error counts as failure; the strip is then disposed
    // and the caller gets null.
    if (strip->init_view_item_e(parent, id, SI_ITEM_KIND, top, left, bottom, right, 0, "") || em_error_occurred_f()) {
        strip->dispose();
        return nullptr;
    }
    return strip;
}

void si_stage_info_class::draw()
{
    const int32_t window = window_of(this);
    const int32_t document = vw_view_window_document_id_get_f(window);
    // Leaving here, before the view is pushed, keeps push and pop paired.
    if (document < 0) return;
    current_view_push_set();
    const int16_t t = bounds_.top, x = bounds_.left, r = bounds_.right;
    gm_pattern_and_line_style_set(kPatternSolid);
    gm_color_foreground_set(1);
    gm_2d_move_to(x, t);
    gm_2d_line_to(r, t);
    gm_text_size_set(kTextSize);
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);
    const int16_t l = int16_t(a + d + g);
    const int32_t frame = sg_stage_current_frame_get_f(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(window);
    const bool two_colours = gm_colors_available_current_get_f() == 2;
    const int32_t count = dn_dancer_count_get_f(document);
    // Starts at the top edge, so with no dancers the column rules have no length and the closing
    // line falls on the top one.
    int16_t last_line = t;
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, i);
        // The row stays blank but keeps its place, because positions come from i; click_f counts
        // rows by the same index.
        if (!dancer) continue;
        const bool selected = selection && dr_dancer_selection_get_f(selection, dr_dancer_id_get_f(dancer));
        int16_t colour = 1;
        if (!two_colours) {
            gm_color_type c{};
            dr_dancer_color_get(dancer, &c);
            // Entries 0 and 1 stay free for the background and for the plain text and lines; a
            // dancer with colour index 3 gets entry 5, loaded with its colour just before use.
            colour = int16_t(dr_dancer_color_index_get_f(dancer) + 2);
            gm_color_map_set(colour, &c);
        }
        const int16_t baseline = int16_t(t + a + d - 2 + i * l);
        if (selected) {
            gm_color_foreground_set(0);
            // Clearing fills with the background colour, so the dancer's colour goes there and the
            // name is written over it in colour 0.
            gm_color_background_set(colour);
            gm_2d_rect_type block{int16_t(t + 1 + i * l), x, int16_t(t + i * l + l), int16_t(x + 12)};
            gm_2d_rect_clear(&block);
        } else {
            gm_color_foreground_set(colour);
            gm_color_background_set(0);
        }
        char name[8] = {};
        dr_dancer_short_name_get(dancer, name);
        name[4] = 0;
        gm_text_style_set(1);
        gm_2d_move_to(int16_t(x + 2), baseline);
        gm_2d_str_draw(name);
        gm_text_style_set(0);
        // Puts the plain colours back, or the row line would take the dancer's.
        gm_color_foreground_set(1);
        gm_color_background_set(0);
        for (const key_column& c : kColumns) {
            gm_2d_rect_type icon{int16_t(baseline - a + 2), int16_t(x + c.left), int16_t(baseline - a + 18),
                                 int16_t(x + c.left + 16)};
            si_key_small_icons_draw(dancer, c.kind, frame, c.icon, &icon);
        }
        last_line = int16_t(baseline + 2);
        gm_2d_move_to(x, last_line);
        gm_2d_line_to(r, last_line);
    }
    for (int16_t column : kColumnLines) {
        gm_2d_move_to(int16_t(x + column), t);
        gm_2d_line_to(int16_t(x + column), last_line);
    }
    gm_pattern_and_line_style_set(kPatternSolid);
    gm_2d_move_to(x, last_line);
    gm_2d_line_to(r, last_line);
    gm_text_size_set(kTextSize);
    current_view_pop();
}

uint8_t si_stage_info_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t)
{
    const int32_t window = window_of(this);
    const int32_t document = vw_view_window_document_id_get_f(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = sg_stage_selection_get_f(window);
    if (document < 0 || !selection) return 1;
    current_view_push_set();
    // The row height has to be measured at the text size draw uses, or clicks would land on other
    // rows than those shown; the view is pushed only for this measurement.
    gm_text_size_set(kTextSize);
    int16_t a = 0, d = 0, g = 0;
    gm_text_info_get(&a, &d, &g);
    current_view_pop();
    const int32_t row = si_stage_info_row_at_f(point->y, bounds_.top, int16_t(a + d + g));
    if (row < 0 || row >= dn_dancer_count_get_f(document)) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(document, row);
    if (!dancer) return 1;
    const int32_t id = dr_dancer_id_get_f(dancer);
    const int32_t frame = sg_stage_current_frame_get_f(window);
    if (ut_shift_key_down_check_f(modifiers)) {
        if (dr_dancer_selection_get_f(selection, id))
            dn_dance_selection_delete(selection, id);
        else
            dn_dance_selection_insert_e(selection, id, frame, frame + 1);
    } else {
        dn_dance_selection_clear(selection);
        // The range is half-open: at frame 20 it runs from 20 to 21 and covers one frame.
        dn_dance_selection_insert_e(selection, id, frame, frame + 1);
    }
    // These calls follow the finished change, for the plain and the Shift click alike, so whatever
    // reads the selection now sees its new content.
    cm_command_selection_change_handle();
    vw_view_window_selection_changed(window);
    if (ve_view_class* view = vi_view_item_hndl_get_f(window, SG_ITEM_STAGE_VIEW)) view->touch(nullptr);
    dw_dance_windows_selection_synchonize(document, window, selection, -1);
    return 1;
}

namespace {

int32_t si_stage_info_function_draw(ve_view_class* item, void*)
{
    if (auto* strip = dynamic_cast<si_stage_info_class*>(item)) strip->draw();
    return 0;
}

// The untyped block is read as a VW_FUNCTION_PARAMETER_TYPE, so the sender of a click message has
// to pass one; click_f's own result is dropped.
int32_t si_stage_info_function_click(ve_view_class* item, void* block)
{
    auto* strip = dynamic_cast<si_stage_info_class*>(item);
    auto* b = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    if (strip && b) strip->click_f(&b->mouse.point, b->mouse.modifiers, b->mouse.time);
    return 0;
}

// The -1 record ends the table, so new messages go in before it.
const FN_TABLE_RECORD_TYPE _si_stage_info_item_function_table[] = {
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&si_stage_info_function_draw)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&si_stage_info_function_click)},
    {-1, nullptr},
};

}   // namespace

void si_stage_info_install()
{
    vi_function_table_set(SI_ITEM_KIND, _si_stage_info_item_function_table);
}
