// The stance edit window: its window data and view item, drawing the stances and their
// names by id, clicks (name editing, selection, double click), renaming as an undoable
// command, and command 36 that opens it.
#include "se_stance_edit_window.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dc_documents.h"
#include "de_dance_edit.h"
#include "deb_dance_enter_body.h"
#include "dr_dancer.h"
#include "dsg_dance_selection_grid.h"
#include "dw_dance_window.h"
#include "dwn_dance_window_notes.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "kyd_key_frame_draw.h"
#include "pf_preferences.h"
#include "sn_stance_palette_window.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "ut_events.h"
#include "vi_view_item.h"
#include "vio_view_item_old.h"
#include "vw_view_window.h"

namespace {

// Shows a palette's stances as a row of columns, one per stance id, and lets the user rename them
// in place. The window handlers own the selection and the set of active data kinds; the view
// item's handlers draw, take clicks and keys, and run one text field, tracked by name_edit_ and
// edited_stance_ on the window object. Typed text stays in that field until a commit goes through
// se_stance_edit_name_set_e, which makes it an undo step if the name changed. Drawing and hit
// testing both take the name boxes from se_stance_title_rect_get, so the two agree.
constexpr int16_t kTextSize = 9;
constexpr int16_t kPicture = SE_COLUMN_WIDTH - 4;
constexpr int32_t kLastDrawnId = 32000;
constexpr int16_t kHorizontalRange = 200;
constexpr int16_t kBarVertical = 1, kBarHorizontal = 2;
constexpr int32_t kNameBytes = SN_STANCE_NAME_MAX + 1;
constexpr int32_t kShiftModifier = 0x200;

// Null for a negative id, a missing window or a window of another kind, so a handler has one
// pointer to test before it touches the window's state.
se_stance_edit_window_class* window_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && w->kind_get_f() == SN_WINDOW_KIND_STANCE_EDIT ? dynamic_cast<se_stance_edit_window_class*>(w) : nullptr;
}

se_stance_edit_window_class* window_of_item(ve_view_class* item)
{
    return window_of(vi_view_item_owner_window_id_get_f(item));
}

DT_DATA_HEADER_TYPE_STRUCT** stances_of(int32_t document)
{
    return sn_stance_key_frames_get_f(sn_stance_palette_get_f(document));
}

// The height of two text lines: with ascent 9, descent 2 and leading 1 it is 2 * 11 + 1 = 23. The
// text size is set first because the measures depend on it, and it stays set for the caller.
int16_t text_height()
{
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_size_set(kTextSize);
    gm_text_info_get(&ascent, &descent, &leading);
    return int16_t(2 * (ascent + descent) + leading);
}

// The scroll position is used directly as a stance id, not as pixels, so a negative one is raised
// to 0.
int32_t first_visible_id(ve_view_class* item) { return std::max<int32_t>(0, vi_item_scroll_value_get_f(item, 0)); }

DSG_GRID_TYPE grid_of(se_stance_edit_window_class* w, const gm_2d_rect_type& bounds)
{
    return DSG_GRID_TYPE{w->column_width_, w->row_height_, bounds.left, bounds.top};
}

// Closes the name edit field, committing its name first.
void name_edit_close(se_stance_edit_window_class* w)
{
    if (!w || !w->name_edit_) return;
    const int32_t window = vw_id_get_f(w);
    // The commit reads the text through name_edit_ and its target through edited_stance_, so it
    // has to come before the field is disposed and both are reset. The handle registered with the
    // dance window is cleared too, or it would name a disposed field.
    se_stance_edit_name_set_from_text_edit_e(window);
    te_text_edit_deactivate(w->name_edit_);
    te_text_edit_dispose(w->name_edit_);
    w->name_edit_ = 0;
    w->edited_stance_ = -1;
    dw_dance_window_text_edit_hndl_set(window, 0);
}

// ---- the window (kind 5) ----

void window_create(vwc_view_window_class* window, void*)
{
    auto* w = dynamic_cast<se_stance_edit_window_class*>(window);
    if (!w) return;
    w->data_ = new DW_DANCE_WINDOW_DATA_TYPE{};
    DT_DATA_HEADER_TYPE_STRUCT** stances = stances_of(window->document_id_get_f());
    if (!stances) return;
    w->data_->dance_selection = dn_dance_selection_create_f();
    if (!w->data_->dance_selection ||
        dn_dance_selection_set_e(w->data_->dance_selection, dr_dancer_id_get_f(stances), 0, 1))
        return;
    w->data_->data_active = ac_data_active_create_f();
    if (!w->data_->data_active) return;
    // All kinds go off before the two are switched on; the other way round the two would be lost.
    ac_data_active_set_all_e(w->data_->data_active, 0);
    // The edits of this window act on the stances and their names.
    ac_data_active_set_e(w->data_->data_active, DT_DATA_KIND_KEY_BODY_ANGLES, 1);
    ac_data_active_set_e(w->data_->data_active, DT_DATA_KIND_STANCE_NAME_ARRAY, 1);
    window->text_size_set(kTextSize);
    w->row_height_ = int16_t(text_height() + SE_COLUMN_WIDTH);
    vio_view_item_old_class* item = view_item_create_f(window, SE_ITEM_VIEW, SE_ITEM_KIND, 0, 0, -16, -16, 0, "");
    if (!item) return;
    item->scroll_initialize_e(kBarVertical, 1, 0, -16, -14, 0, 0, 0, 0, w->row_height_);
    item->scroll_initialize_e(kBarHorizontal, 0, -16, 0, 0, -14, 0, kHorizontalRange, 0, w->column_width_);
}

void window_dispose(vwc_view_window_class* window, void*)
{
    auto* w = dynamic_cast<se_stance_edit_window_class*>(window);
    if (!w || !w->data_) return;
    // The field is closed while data_ still exists: the commit can run a rename, which updates the
    // dance windows, and this window's selection is reached through data_.
    name_edit_close(w);
    if (w->data_->dance_selection) dn_dance_selection_dispose(w->data_->dance_selection);
    if (w->data_->data_active) dt_data_dispose(w->data_->data_active);
    delete w->data_;
    w->data_ = nullptr;
}

// Before a save the name being edited is stored.
void window_save_data(vwc_view_window_class* window, void*) { se_stance_edit_name_set_from_text_edit_e(vw_id_get_f(window)); }

// The casts drop the handlers' types, so the compiler cannot catch a handler whose parameters or
// result do not suit its message. Check that by hand when adding one, and keep the -1 entry last.
const FN_TABLE_RECORD_TYPE se_window_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&window_create)},
    {VW_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&window_dispose)},
    {VW_MESSAGE_SELECTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&ds_dance_selection_window_function_selection_size_get)},
    {VW_MESSAGE_SAVE_DATA, reinterpret_cast<fn_function_ptr_type>(&window_save_data)},
    {-1, nullptr},
};

vwc_view_window_class* stance_edit_class_new_f() { return new se_stance_edit_window_class; }

// ---- the view item (kind 14) ----

// The names of the name array in their columns from the first visible id.
void names_draw(ve_view_class* item, DT_DATA_HEADER_TYPE_STRUCT** palette, int32_t first, const gm_2d_rect_type& update)
{
    DT_DATA_HEADER_TYPE_STRUCT** names = sn_stance_names_get_f(palette);
    se_stance_edit_window_class* w = window_of_item(item);
    if (!names || !w) return;
    const int32_t count = dt_data_element_count_get_f(names);
    // The loop stops at the first name whose box starts right of the update area, so it relies on
    // the names being stored in ascending id order. Deleted names still take up an element, marked
    // by a nonzero stamp, and are passed over.
    for (int32_t k = 0; k < count; ++k) {
        SN_STANCE_NAME_TYPE_STRUCT element{};
        if (!dt_data_element_get_f(names, &element, k, int16_t(sizeof element))) continue;
        if (element.header.deleted_stamp != 0 || element.header.id < first) continue;
        gm_2d_rect_type box{};
        se_stance_title_rect_get(item, element.header.id, &box);
        if (box.left > update.right) break;
        // Skips columns that end left of the update area, and the name being edited: the text
        // field fills that box, and the stored name would show beneath the typed one.
        if (update.left >= box.left + w->column_width_ || element.header.id == w->edited_stance_) continue;
        element.name[SN_STANCE_NAME_MAX] = 0;
        te_text_box_draw(element.name, int32_t(strnlen(element.name, SN_STANCE_NAME_MAX)), &box, 0);
    }
}

int32_t view_draw(ve_view_class* item, void*)
{
    se_stance_edit_window_class* w = window_of_item(item);
    const int32_t document = vi_view_item_document_id_get_f(item);
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette);
    if (!w || !stances) return 0;
    gm_text_size_set(kTextSize);
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    gm_2d_rect_type update = bounds;
    gm_update_rect_get(&update);
    const int32_t first = first_visible_id(item);
    // Figures, names, selection and text field are drawn in this order, so that the later ones lie
    // over the earlier. A figure starts 2 pixels down and is 61 high, so it ends 63 below the top,
    // just where the name box begins.
    ky_key_frame_body_draw(stances, first, kLastDrawnId, int16_t(bounds.left + 2), int16_t(bounds.top + 2), w->column_width_,
                           kPicture, kPicture, 0, w->view_, &update, 0.0f, SN_STANCE_DEFAULT_DRAWING_STYLE, false);
    gm_color_foreground_set(1);
    names_draw(item, palette, first, update);
    DSG_GRID_TYPE grid = grid_of(w, bounds);
    ds_dance_selection_draw(item, w->data_ ? w->data_->dance_selection : nullptr, &grid, &bounds, nullptr);
    // The field is placed again at each draw because its box moves with the first visible id: a
    // scroll by one stance shifts it by a whole column, 65 pixels.
    if (w->name_edit_) {
        gm_2d_rect_type box{};
        se_stance_title_rect_get(item, w->edited_stance_, &box);
        te_text_edit_rects_set_f(w->name_edit_, &box, &box);
        te_text_edit_update(w->name_edit_);
    }
    return 0;
}

// Starts editing the name of the stance id with a click at the point.
void name_edit_open(ve_view_class* item, se_stance_edit_window_class* w, int32_t id, const gm_2d_rect_type& box,
                    const gm_2d_point_type& point, bool extend)
{
    const int32_t window = vw_id_get_f(w);
    // Closing first commits the previous name under its own id, so edited_stance_ must not change
    // before this.
    name_edit_close(w);
    w->edited_stance_ = id;
    // The record lives in the platform window of the view window.
    w->name_edit_ = te_text_edit_create_f(w->window_id_find_f(), &box, &box);
    if (!w->name_edit_) {
        w->edited_stance_ = -1;
        return;
    }
    dw_dance_window_text_edit_hndl_set(window, w->name_edit_);
    char name[kNameBytes] = "";
    se_stance_edit_name_get_f(w->document_id_get_f(), id, name);
    te_text_edit_text_set_e(w->name_edit_, name, int32_t(std::strlen(name)));
    te_text_edit_activate(w->name_edit_);
    vw_view_window_keyboard_item_set(window, vi_view_item_id_get_f(item));
    // The opening click is passed on last, once the text is in the field, so that it acts on the
    // name and not on an empty field.
    te_text_edit_click_e(w->name_edit_, &point, extend);
}

int32_t view_click(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    se_stance_edit_window_class* w = window_of_item(item);
    if (!p || !w || !w->data_) return 0;
    gm_text_size_set(kTextSize);
    gm_color_foreground_set(1);
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    const bool extend = (p->mouse.modifiers & kShiftModifier) != 0;
    // Walks the columns until a box starts past the right edge. In bounds from 0 to 400 the boxes
    // start at 2, 67 and so on up to 392; the next, at 457, ends the loop and closes an open
    // field, since the click hit no name.
    for (int32_t id = first_visible_id(item);; ++id) {
        gm_2d_rect_type box{};
        se_stance_title_rect_get(item, id, &box);
        if (box.left > bounds.right) {
            name_edit_close(w);
            break;
        }
        if (!gm_2d_point_in_rect(&p->mouse.point, &box)) continue;
        // A click in the field that is already open goes straight to it; opening it afresh would
        // commit the text typed so far.
        if (w->edited_stance_ == id && w->name_edit_)
            te_text_edit_click_e(w->name_edit_, &p->mouse.point, extend);
        else
            name_edit_open(item, w, id, box, p->mouse.point, extend);
        cm_commands_enable_handle();
        break;
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = w->data_->dance_selection;
    // A field is open here only if the click hit a name box. If the field could not be created,
    // the click goes on as an ordinary click on the stance.
    if (w->name_edit_) {
        // Typing goes to the name: the stances are not selected meanwhile.
        dn_dance_selection_clear(selection);
        item->touch(nullptr);
        cm_commands_enable_handle();
        return 0;
    }
    // The stored time is read before this click is handled, since the double-click test needs the
    // previous one. The new time is stored only if the click changed the selection and left
    // something selected.
    const int32_t before = dn_dance_selection_last_click_get_f(selection);
    DSG_GRID_TYPE grid = grid_of(w, bounds);
    const bool changed = ds_dance_selection_click_f(item, selection, &p->mouse.point, &grid, &bounds, extend, nullptr);
    if (changed && dn_dance_selection_count_get_f(selection) > 0) {
        if (ut_double_click_check_f(before, p->mouse.time)) {
            dn_dance_enter_body_e(w->document_id_get_f(), vw_id_get_f(w), selection, false, true);
            selection = w->data_ ? w->data_->dance_selection : nullptr;
        }
        dn_dance_selection_last_click_set(selection, p->mouse.time);
    }
    cm_commands_enable_handle();
    if (selection && dn_dance_selection_count_get_f(selection) > 0) {
        // The document's other windows follow a selection that is not empty. Its start, a stance
        // id, is passed as their current frame, because stance ids stand where a dance has frame
        // numbers.
        dw_dance_windows_selection_synchonize(w->document_id_get_f(), vw_id_get_f(w), selection, -1);
        dw_dance_window_current_frame_set_all_except(vw_id_get_f(w), dn_dance_selection_start_get_f(selection));
    }
    return 0;
}

int32_t view_key(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    se_stance_edit_window_class* w = window_of_item(item);
    if (!p) return 0;
    if (!w || !w->name_edit_) {
        // Only an open name field takes keys; 0 reports this one as not used.
        p->key.handled = 0;
        return 0;
    }
    te_text_edit_key_e(w->name_edit_, p->key.character);
    p->key.handled = 1;
    // The text reaches the palette only at the commit, so the document is marked changed at each
    // key; otherwise an unfinished name would not count as a change.
    dc_document_changed_set(w->document_id_get_f());
    return 0;
}

int32_t view_idle(ve_view_class* item, void*)
{
    se_stance_edit_window_class* w = window_of_item(item);
    if (w && w->name_edit_) te_text_edit_idle(w->name_edit_);
    return 0;
}

int32_t view_activate(ve_view_class* item, void*)
{
    se_stance_edit_window_class* w = window_of_item(item);
    if (!w || !w->name_edit_) return 0;
    vi_view_item_idle_set(item, 1);
    te_text_edit_activate(w->name_edit_);
    return 0;
}

int32_t view_deactivate(ve_view_class* item, void*)
{
    se_stance_edit_window_class* w = window_of_item(item);
    if (!w || !w->name_edit_) return 0;
    vi_view_item_idle_clear(item);
    // The name is stored on leaving, but the field and edited_stance_ are kept, so that
    // view_activate can resume the same edit.
    se_stance_edit_name_set_from_text_edit_e(vw_id_get_f(w));
    te_text_edit_deactivate(w->name_edit_);
    return 0;
}

int32_t view_dispose(ve_view_class* item, void*)
{
    name_edit_close(window_of_item(item));
    return 0;
}

int32_t view_clear(ve_view_class* item, void* block)
{
    auto* p = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    gm_2d_rect_type r{};
    if (p)
        r = p->clear.rect;
    else
        item->bounds_get(&r);
    gm_color_background_set(0);
    gm_2d_rect_clear(&r);
    return 0;
}

int32_t view_create(ve_view_class* item, void*)
{
    if (se_stance_edit_window_class* w = window_of_item(item)) {
        w->column_width_ = SE_COLUMN_WIDTH;
        // The row height is worked out in the same way in window_create and in the fallback of
        // se_stance_title_rect_get; a change to one has to be made in all three, or boxes and
        // columns drift apart.
        w->row_height_ = int16_t(text_height() + SE_COLUMN_WIDTH);
        w->view_ = 0;
        w->name_edit_ = 0;
        w->edited_stance_ = -1;
        dw_dance_window_text_edit_hndl_set(vw_id_get_f(w), 0);
    }
    return 0;
}

const FN_TABLE_RECORD_TYPE se_stance_edit_view_item_function_table[] = {
    {VI_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&view_create)},
    {VI_MESSAGE_DRAW, reinterpret_cast<fn_function_ptr_type>(&view_draw)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&view_click)},
    {VI_MESSAGE_KEY, reinterpret_cast<fn_function_ptr_type>(&view_key)},
    {VI_MESSAGE_IDLE, reinterpret_cast<fn_function_ptr_type>(&view_idle)},
    {VI_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&view_activate)},
    {VI_MESSAGE_DEACTIVATE, reinterpret_cast<fn_function_ptr_type>(&view_deactivate)},
    {VI_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&view_dispose)},
    {VI_MESSAGE_CLEAR, reinterpret_cast<fn_function_ptr_type>(&view_clear)},
    {-1, nullptr},
};

} // namespace

DS_DANCE_SELECTION_TYPE_STRUCT** se_stance_edit_window_class::dance_selection_get_f()
{
    return data_ ? data_->dance_selection : nullptr;
}

void se_stance_edit_window_class::update(unsigned char erase)
{
    dwc_dance_window_class::update(erase);
    if (name_edit_) te_text_edit_update(name_edit_);
}

void se_stance_edit_window_install()
{
    vw_class_function_new_set(SN_WINDOW_KIND_STANCE_EDIT, stance_edit_class_new_f);
    vw_function_table_set(SN_WINDOW_KIND_STANCE_EDIT, se_window_function_table);
    vi_function_table_set(SE_ITEM_KIND, se_stance_edit_view_item_function_table);
    ct_command_function_install_f("sn_command_function_edit_stance", sn_command_function_edit_stance);
}

// The box follows from the id alone, whether or not the stance exists or is in view. With first
// visible id 3 and bounds starting at 0, id 5 gets left 65 * 2 + 2 = 132 and right 132 + 61 = 193.
void se_stance_title_rect_get(ve_view_class* item, int32_t id, gm_2d_rect_type* rect)
{
    se_stance_edit_window_class* w = window_of_item(item);
    gm_2d_rect_type bounds{};
    item->bounds_get(&bounds);
    const int16_t column = w ? w->column_width_ : SE_COLUMN_WIDTH;
    const int16_t row = w ? w->row_height_ : int16_t(text_height() + SE_COLUMN_WIDTH);
    const int16_t t = text_height();
    // Worked out in 32 bits and clamped when narrowed. Column 1000 starts at 65002, which would
    // wrap to -534 in 16 bits and seem to lie left of the view; the loops that stop at the right
    // edge need positions that do not fall back.
    const int32_t left = bounds.left + column * (id - first_visible_id(item)) + 2;
    const int32_t top = bounds.top + row - t - 2;
    *rect = {int16_t(top), int16_t(std::clamp<int32_t>(left, SHRT_MIN, SHRT_MAX)), int16_t(top + t),
             int16_t(std::clamp<int32_t>(left + column - 4, SHRT_MIN, SHRT_MAX))};
}

bool se_stance_edit_name_get_f(int32_t document, int32_t id, char* text)
{
    // Emptied first, because callers here ignore the result and use the text as it stands.
    text[0] = 0;
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    return palette && sn_stance_name_get_f(palette, id, text) != nullptr;
}

bool se_stance_edit_name_set_e(int32_t document, int32_t window, int32_t id, const char* name)
{
    DT_DATA_HEADER_TYPE_STRUCT** palette = sn_stance_palette_get_f(document);
    if (!palette || !name) return false;
    const int32_t stamp = dc_document_command_stamp_next_get_f(document);
    char current[kNameBytes] = "";
    se_stance_edit_name_get_f(document, id, current);
    char cut[kNameBytes] = "";
    // Cuts a long name to the limit without splitting a UTF-8 character; the zero-filled buffer
    // supplies the terminator. The cut form is compared and stored, so a name that differs only
    // beyond the limit counts as unchanged.
    std::memcpy(cut, name, size_t(st_utf8_prefix_length(name, SN_STANCE_NAME_MAX)));
    bool failed = false;
    // An unchanged name is no command: nothing to undo.
    if (std::strcmp(cut, current) != 0) {
        // A failure shows in the result or in the error manager's flag. Either one clears the undo
        // and rolls the document back, so no undo step remains for a rename that did not happen.
        failed = sn_stance_name_set_e(palette, id, cut, stamp) || em_error_occurred_f();
        if (failed) {
            dc_document_undo_clear(document);
            de_dance_edit_rollback(document);
        } else {
            dc_document_undo_set(document, stamp);
            dc_document_changed_set(document);
            dc_document_command_set(document, SE_COMMAND_RENAME);
        }
    }
    dn_dance_windows_update(document, window, nullptr, nullptr, -1);
    return failed;
}

// False means only that no error arose: it is also the answer when there is no window, field or
// stance. The field stays open, which lets a save commit a name in the middle of editing.
bool se_stance_edit_name_set_from_text_edit_e(int32_t window)
{
    se_stance_edit_window_class* w = window_of(window);
    if (!w || !w->name_edit_ || w->edited_stance_ < 0) return false;
    char** text = te_text_edit_text_get_e(w->name_edit_);
    char name[kNameBytes] = "";
    if (text) st_text_hndl_to_str_f(text, name, int16_t(sizeof name));
    return se_stance_edit_name_set_e(w->document_id_get_f(), window, w->edited_stance_, name);
}

uint8_t sn_command_function_edit_stance(int16_t command, intptr_t, int32_t document, char mode)
{
    if (mode >= 2) return 255;
    int32_t window = vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_EDIT, VW_FIND_FROM_START, 1);
    // Mode 0 only asks: it sets the check mark when the edit window is the active one and reports
    // the command as available, without opening anything.
    if (mode == 0) {
        cm_command_check_set(command, window != -1 && vw_view_window_active_get_f(window) ? 1 : 0);
        return 1;
    }
    if (window == -1) {
        DT_DATA_HEADER_TYPE_STRUCT** general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
        const bool figure_editor = general && reinterpret_cast<PF_PREFERENCES_TYPE*>(*general)->palette_edit_body;
        fc_file_command_windows_create(document, false, false, figure_editor, true);
        // The creating call gives no window id here, so the window is looked up again; -1 now
        // means that none was made.
        window = vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_EDIT, VW_FIND_FROM_START, 1);
    } else {
        vw_view_window_select(window);
    }
    if (window == -1) return 0;
    vw_view_window_show(window);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_window_selection_get(window);
    if (selection && vw_view_window_find_f(document, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1) != -1)
        sn_stance_selection_get(document, selection);
    return selection && dn_dance_selection_count_get_f(selection) > 0 ? 1 : 0;
}
