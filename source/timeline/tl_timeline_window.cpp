// The timeline window: its items, its messages, moving to a frame and its commands.
#include "tl_timeline_window.h"

#include <algorithm>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dn_dance.h"
#include "dsg_dance_selection_grid.h"
#include "dwn_dance_window_notes.h"
#include "dws_dance_window_save.h"
#include "em_error_mgr.h"
#include "fnv_frame_number_view.h"
#include "rb_rotate_bar.h"
#include "tev_text_edit_view.h"
#include "tv_time_view.h"
#include "vi_view_item.h"
#include "vw_view_window.h"

namespace {

constexpr int16_t kTextSize = 9;
constexpr int16_t kFrameReadoutKind = 17;
// These limits bound the column width in pixels that the zoom bar offers. The start value of 50
// equals kDefaultCellWidth in the time view, so bar and view agree before the first zoom.
constexpr int16_t kZoomValue = 50, kZoomMinimum = 1, kZoomMaximum = 100;

// A negative id is turned away before the lookup, and both the kind and the class have to match.
// Functions below can therefore be handed the id of a window of another kind and simply get null.
tl_timeline_window_class* timeline_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && w->kind_get_f() == DW_KIND_TIMELINE ? dynamic_cast<tl_timeline_window_class*>(w) : nullptr;
}

// Also null for a timeline window whose create has not run yet or whose dispose has.
DW_DANCE_WINDOW_DATA_TYPE* data_of(int32_t window)
{
    tl_timeline_window_class* t = timeline_of(window);
    return t ? t->data_ : nullptr;
}

void item_touch(vwc_view_window_class* w, int16_t id)
{
    if (ve_view_class* v = w ? w->child_find_f(id) : nullptr) v->touch(nullptr);
}

// Builds the window in order of dependence: data, selection, active kinds, time view, bars,
// readout. A step that fails returns at once and leaves what was made before it in place; dispose
// tests the data and the selection for null, so it copes with a half-built window.
void create(vwc_view_window_class* window, void*)
{
    auto* t = dynamic_cast<tl_timeline_window_class*>(window);
    if (!t) return;
    window->text_size_set(kTextSize);
    // The empty braces zero the members, so the selection and edit fields read as absent until
    // something is stored in them.
    t->data_ = new DW_DANCE_WINDOW_DATA_TYPE{};
    t->data_->dance_selection = dn_dance_selection_create_f();
    if (!t->data_->dance_selection) return;
    t->data_->current_frame = 0;
    if (dw_dance_window_data_active_create(t)) return;
    // The bottom and right edges stop 16 pixels short of the window. Read as top, left, bottom,
    // right, the strip below then holds the readout from 0 to 130, the zoom bar from 130 to 210
    // and the horizontal scroll bar from 209 on.
    tv_time_view_class* view = tv_time_view_class::time_view_create_f(window, TL_ITEM_TIME_VIEW, 0, 0, -16, -16);
    if (!view) return;
    // A window without a document has a negative id. It gets scroll ranges of 0 instead of a query
    // on a document that is not there.
    const int32_t document = window->document_id_get_f();
    const int32_t dancers = document >= 0 ? dn_dancer_count_get_f(document) : 0;
    const int32_t frames = document >= 0 ? dn_dance_number_of_frames_get_f(document) : 0;
    // Axis 1 scrolls by dancers and moves one cell height per step, axis 0 by frames and one cell
    // width. The scroll calls further down use the same axis numbers.
    if (view->scroll_initialize_e(TL_ITEM_SCROLL_V, 1, 0, -16, -14, 0, 0, 0, 0, view->cell_height_get_f())) return;
    if (view->scroll_initialize_e(TL_ITEM_SCROLL_H, 0, -16, 209, 0, -14, 0, 0, 0, view->cell_width_get_f())) return;
    view->scroll_max_set(1, dancers);
    view->scroll_max_set(0, frames);
    zb_zoom_bar_class* zoom = zb_zoom_bar_class::zoom_bar_create_f(window, TL_ITEM_ZOOM_BAR, -16, 130, 0, 210, kZoomValue,
                                                                   kZoomMinimum, kZoomMaximum, 1);
    if (!zoom) return;
    // Ties the zoom bar to the time view, whose item table answers VI_MESSAGE_ZOOM_CHANGED by
    // taking the bar's value as its column width.
    zoom->owner_item_id_set(TL_ITEM_TIME_VIEW);
    // The readout shows the current frame, not the selection.
    if (!fnv_frame_number_view::create_frame_number_view_f(window, TL_ITEM_FRAME_READOUT, kFrameReadoutKind, -16, 0, 0,
                                                            130, 0, 1, 1, 1))
        return;
}

// The note edit is closed first, while the window data and the selection still exist. Clearing
// data_ at the end makes a second dispose return early and makes data_of answer null.
void dispose(vwc_view_window_class* window, void*)
{
    auto* t = dynamic_cast<tl_timeline_window_class*>(window);
    if (!t || !t->data_) return;
    dw_dance_window_text_edit_off(vw_id_get_f(window));
    dw_dance_window_data_active_dispose(t);
    if (t->data_->dance_selection) dn_dance_selection_dispose(t->data_->dance_selection);
    delete t->data_;
    t->data_ = nullptr;
}

// Whoever follows the front dance window follows another one now.
void activate(vwc_view_window_class* window, void*) { dw_dance_window_front_changed(vw_id_get_f(window)); }

void selection_changed(vwc_view_window_class* window, void*) { window->touch(nullptr); }

// Appends the time view's settings to the window's record and then lets the shared dance window
// code add its part. If the view, its settings or the copy is missing, nothing is written, the
// shared part included.
void save(vwc_view_window_class* window, void* block)
{
    auto* record = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    tv_time_view_class* view = tl_time_view_get_f(vw_id_get_f(window));
    if (!record || !view || !view->settings_get_f()) return;
    // The width in use lives in the view object and not in its settings record. It is written into
    // a duplicate, so saving leaves the live settings unchanged.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(view->settings_get_f());
    if (!copy) return;
    // A record from before the cell width was kept is saved as it was read.
    if ((*copy)->size >= TV_SIZE_WITHOUT_CELL_WIDTH + 2)
        reinterpret_cast<TV_TIME_VIEW_TYPE*>(*copy)->cell_width = view->cell_width_get_f();
    // Inserting at the index equal to the element count puts the copy last. On failure the copy
    // still belongs to this function and is disposed; on success it is left to the record.
    if (dt_data_element_hndl_insert_e(record, copy, dt_data_element_count_get_f(record))) {
        dt_data_dispose(copy);
        return;
    }
    dw_dance_window_save(vw_id_get_f(window), record);
}

// Reverses save. The shared part at the end runs even when the time view's record is absent or
// refused, so the rest of the window is still restored.
void restore(vwc_view_window_class* window, void* block)
{
    auto* record = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    tv_time_view_class* view = tl_time_view_get_f(vw_id_get_f(window));
    if (!record || !view) return;
    DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(record, DT_DATA_KIND_TIME_VIEW);
    // A record of another length comes from another version: the defaults stay.
    if (saved && view->settings_restore_f(saved)) {
        // A stored width below 1 is raised to 1, because the width is a divisor when columns are
        // counted. A record too short to hold the field keeps the width the view has now.
        const int16_t width = (*saved)->size >= TV_SIZE_WITHOUT_CELL_WIDTH + 2
                                  ? std::max<int16_t>(1, view->settings_f()->cell_width)
                                  : view->cell_width_get_f();
        // The view and the zoom bar are given the same width; otherwise the bar would show a value
        // that does not match the columns.
        view->cell_width_set(width);
        if (auto* zoom = dynamic_cast<zb_zoom_bar_class*>(window->child_find_f(TL_ITEM_ZOOM_BAR)))
            zoom->value_set(width);
        // Row height and margins are derived from the settings and the width, so they are worked
        // out after both are in place.
        view->calculate_f();
    }
    dw_dance_window_restore(vw_id_get_f(window), record);
}

// The casts hide the handlers' real signatures from the compiler, so a changed parameter list has
// to be checked by hand against its message. The entry with -1 ends the table.
const FN_TABLE_RECORD_TYPE _tl_window_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&create)},
    {VW_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&dispose)},
    {VW_MESSAGE_SELECTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&ds_dance_selection_window_function_selection_size_get)},
    {VW_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&activate)},
    {VW_MESSAGE_COLOR_MAP_SET, reinterpret_cast<fn_function_ptr_type>(&dw_dance_window_function_color_map_set)},
    {VW_MESSAGE_SAVE, reinterpret_cast<fn_function_ptr_type>(&save)},
    {VW_MESSAGE_RESTORE, reinterpret_cast<fn_function_ptr_type>(&restore)},
    {VW_MESSAGE_SELECTION_CHANGED, reinterpret_cast<fn_function_ptr_type>(&selection_changed)},
    {VW_MESSAGE_SAVE_DATA, reinterpret_cast<fn_function_ptr_type>(&dw_dance_window_function_save_data)},
    {-1, nullptr},
};

// Makes the bare object. data_ stays null until the create message arrives, which is why the
// methods below test it.
vwc_view_window_class* timeline_class_new_f() { return new tl_timeline_window_class; }

uint8_t answer(bool enabled) { return enabled ? 1 : 0; }

} // namespace

// Has to run before a timeline window is opened, since the kind's factory and message table are
// set here. The commands are registered under text names, so renaming a function does not rename
// its command.
void tl_timeline_window_install()
{
    vw_class_function_new_set(DW_KIND_TIMELINE, timeline_class_new_f);
    vw_function_table_set(DW_KIND_TIMELINE, _tl_window_function_table);
    tv_time_view_install();
    rb_zb_item_tables_install();
    ct_command_function_install_f("tl_command_function_view", tl_command_function_view);
    ct_command_function_install_f("tl_command_function_show_jumps_and_turns", tl_command_function_show_jumps_and_turns);
    ct_command_function_install_f("tl_command_function_command_function_drawing_style_f",
                                  tl_command_function_command_function_drawing_style_f);
}

void tl_timeline_window_class::update(unsigned char erase)
{
    dwc_dance_window_class::update(erase);
    // The time view's own update ends the same way, which covers the case where that item is
    // updated by itself.
    if (data_ && data_->text_edit) te_text_edit_update(data_->text_edit);
}

// ---- the dance window protocol's operations ----

DS_DANCE_SELECTION_TYPE_STRUCT** tl_timeline_window_class::dance_selection_get_f()
{
    return data_ ? data_->dance_selection : nullptr;
}

// Without window data the answer is 0, the same as for the first frame.
int32_t tl_timeline_window_class::current_frame_get_f() { return data_ ? data_->current_frame : 0; }

void tl_timeline_window_class::current_frame_set(int32_t frame)
{
    // An equal frame stops here and so does not scroll. Calling tl_time_line_current_frame_set
    // directly with the same frame still brings its column into view.
    if (current_frame_get_f() != frame) tl_time_line_current_frame_set(vw_id_get_f(this), frame);
}

void tl_timeline_window_class::number_of_frames_changed(int32_t count)
{
    if (ve_view_class* view = child_find_f(TL_ITEM_TIME_VIEW)) vi_item_scroll_max_set(view, 0, count);
}

void tl_timeline_window_class::dancer_count_changed()
{
    // The count is read from the document again, so the dancer must already be added or removed
    // when this is called.
    if (ve_view_class* view = child_find_f(TL_ITEM_TIME_VIEW))
        vi_item_scroll_max_set(view, 1, dn_dancer_count_get_f(document_id_get_f()));
}

void tl_timeline_window_class::dancer_delete(int32_t dancer_id)
{
    // The open edit refers to its note by dancer row and by notes record, and both can go stale
    // once a dancer is gone.
    dw_dance_window_text_edit_off(vw_id_get_f(this));
    dwc_dance_window_class::dancer_delete(dancer_id);
}

void tl_timeline_window_class::selection_show() { tl_time_line_selection_show(vw_id_get_f(this)); }

// With origin true the window keeps its selection as it is; otherwise it takes a copy, so the two
// selections stay separate.
void tl_timeline_window_class::selection_synchronize(DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool origin)
{
    if (origin) return;
    dance_selection_copy(selection);
    selection_show();
}

void tl_timeline_window_class::dance_update(bool, DS_DANCE_SELECTION_TYPE_STRUCT** changed,
                                            DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                                            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The choice rests on the changed selection alone, and the first argument is not read. Without
    // that selection there is nothing to narrow the drawing to, so the whole time view is redrawn.
    if (changed)
        tl_time_line_update_minimal(vw_id_get_f(this), changed, selection, active);
    else if (ve_view_class* view = child_find_f(TL_ITEM_TIME_VIEW))
        view->touch(nullptr);
}

tv_time_view_class* tl_time_view_get_f(int32_t window)
{
    tl_timeline_window_class* t = timeline_of(window);
    return t ? tv_time_view_of(t->child_find_f(TL_ITEM_TIME_VIEW)) : nullptr;
}

DS_DANCE_SELECTION_TYPE_STRUCT** tl_time_line_selection_get_f(int32_t window)
{
    DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->dance_selection : nullptr;
}

DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** tl_time_line_data_active_get_f(int32_t window)
{
    DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->data_active : nullptr;
}

// Answers 0 for a window that is no timeline as well, so 0 does not prove that the window exists.
int32_t tl_time_line_current_frame_get_f(int32_t window)
{
    DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->current_frame : 0;
}

// Stores the frame and then makes sure its whole column can be seen. The second part runs for an
// unchanged frame too, which brings back a column that was scrolled away.
void tl_time_line_current_frame_set(int32_t window, int32_t frame)
{
    tl_timeline_window_class* t = timeline_of(window);
    tv_time_view_class* view = tl_time_view_get_f(window);
    if (!t || !t->data_ || !view) return;
    if (frame != t->data_->current_frame) {
        t->data_->current_frame = frame;
        view->touch(nullptr);
        item_touch(t, TL_ITEM_FRAME_READOUT);
    }
    gm_2d_rect_type b{};
    view->bounds_get(&b);
    const int32_t content_left = b.left + view->margin_left_get_f();
    const int16_t cw = view->cell_width_get_f();
    if (cw <= 0) return;
    const int32_t left = content_left + (frame - view->scroll_value_get_f(0)) * cw;
    // A column cut off at either side counts as hidden. The scroll then puts the frame near the
    // middle: with 500 pixels of content and columns of 50 there are 10 columns, so frame 40 gives
    // a scroll value of 35. Near the start the value is held at 0.
    if (left + cw > b.right || left < content_left) {
        const int32_t columns = (b.right - content_left) / cw;
        if (view->scroll_value_set_f(0, std::max<int32_t>(0, frame - columns / 2)) == 1) vi_view_item_scroll(view);
        view->touch(nullptr);
        item_touch(t, TL_ITEM_FRAME_READOUT);
    }
}

void tl_time_line_selection_show(int32_t window)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** s = tl_time_line_selection_get_f(window);
    // An empty selection has no place to scroll to.
    if (!s || dn_dance_selection_count_get_f(s) == 0) return;
    vi_view_item_send(window, TL_ITEM_TIME_VIEW, VI_MESSAGE_SELECTION_SHOW, nullptr);
}

void tl_time_line_update_minimal(int32_t window, DS_DANCE_SELECTION_TYPE_STRUCT** old_selection,
                                 DS_DANCE_SELECTION_TYPE_STRUCT** new_selection, DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    tl_timeline_window_class* t = timeline_of(window);
    tv_time_view_class* view = tl_time_view_get_f(window);
    if (!t || !view) return;
    view->update_minimal(old_selection, new_selection, active);
    item_touch(t, TL_ITEM_FRAME_READOUT);
}

// ---- commands ----

uint8_t tl_command_function_view(int16_t command, intptr_t, int32_t window, char mode)
{
    // Mode 1 carries the command out, lower modes just set its check mark, and higher ones are
    // answered with 255. The other commands here follow the same scheme.
    if (mode > 1) return 255;
    // The position in this table is the view code, so the order matters: command 44 is view 0, 46
    // is view 1, 45 is view 2, and 143 is view 5. An unlisted command leaves the code at -1.
    static const int16_t kCommands[6] = {44, 46, 45, 83, 144, 143};
    int16_t code = -1;
    for (int16_t i = 0; i < 6; ++i)
        if (kCommands[i] == command) code = i;
    tv_time_view_class* view = tl_time_view_get_f(window);
    if (!view || code < 0) return 0;
    if (mode == 1) {
        tv_time_view_view_set(view, code);
        // The six views exclude one another, so a change concerns the check marks of the other
        // five commands as well.
        cm_commands_enable_handle();
    } else {
        cm_command_check_set(command, view->view_code_get_f() == code ? 1 : 0);
    }
    return answer(true);
}

uint8_t tl_command_function_show_jumps_and_turns(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    tv_time_view_class* view = tl_time_view_get_f(window);
    if (!view || !view->settings_f()) return 0;
    if (mode == 1) {
        TV_TIME_VIEW_TYPE* s = view->settings_f();
        s->show_jumps_and_turns = s->show_jumps_and_turns ? 0 : 1;
        // Jumps can add to the row height, so the layout is recalculated before the vertical
        // scroll step takes the new height.
        view->calculate_f();
        view->scroll_increment_set(1, view->cell_height_get_f());
        view->touch(nullptr);
    }
    // Set in both modes, so the mark is right directly after the toggle.
    cm_command_check_set(command, view->settings_f()->show_jumps_and_turns ? 1 : 0);
    return answer(true);
}

uint8_t tl_command_function_command_function_drawing_style_f(int16_t command, intptr_t, int32_t window, char mode)
{
    if (mode > 1) return 255;
    // Indexed by the command less 126: command 126 gives style 8, 127 gives 2 and 130 gives 1. The
    // range test on the next line keeps the index within the five entries.
    static const int16_t kStyles[5] = {8, 2, 16, 4, 1};
    if (command < 126 || command > 130) return 0;
    const int16_t style = kStyles[command - 126];
    tv_time_view_class* view = tl_time_view_get_f(window);
    if (!view || !view->settings_get_f()) return 0;
    if (mode == 1) {
        if (style != view->drawing_style_get_f()) {
            DT_DATA_HEADER_TYPE_STRUCT** data = view->settings_get_f();
            const int32_t needed = TV_SIZE_WITHOUT_STYLE + 2;
            // A record from before the style was kept is lengthened first, and the style is stored
            // just when the record has room for it. settings_f is asked again after the resize,
            // because resizing can move the record.
            if ((*data)->size >= needed || !dt_data_size_change_e(data, needed))
                view->settings_f()->drawing_style = style;
            view->touch(nullptr);
            cm_commands_enable_handle();
        }
    } else {
        cm_command_check_set(command, view->drawing_style_get_f() == style ? 1 : 0);
    }
    return answer(true);
}
