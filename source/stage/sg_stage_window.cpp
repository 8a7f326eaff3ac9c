// The stage window: its items, its message table, moving to a frame, the number fields
// of the selected dancer, and starting and stopping playback on its stage.
#include "sg_stage_window.h"

#include "mbg_movie_background.h"
#include "pp_print_preview.h"
#include "ps_stance_print.h"
#include "sn_stance_palette_window.h"
#include "few_figure_editor_window.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clr_color.h"
#include "bc_body_commands.h"
#include "cm_command_mgr.h"
#include "cpw_control_panel_window.h"
#include "dc_documents.h"
#include "dec_dance_edit_commands.h"
#include "dn_dance.h"
#include "dnc_dance_commands.h"
#include "dr_dancer.h"
#include "drc_dancer_commands.h"
#include "drf_dancer_frame.h"
#include "drp_dancer_path.h"
#include "dws_dance_window_save.h"
#include "em_error_mgr.h"
#include "fnv_frame_number_view.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "hb_height_bar.h"
#include "hdv_handle_view.h"
#include "ky_key_frame.h"
#include "pf_preferences.h"
#include "rb_rotate_bar.h"
#include "sf_stage_floor.h"
#include "sg_stage_commands.h"
#include "si_stage_info.h"
#include "smc_small_controls.h"
#include "snpc_snap_commands.h"
#include "sv_stage_view.h"
#include "sve_stage_view_edit_class.h"
#include "tev_text_edit_view.h"
#include "tkd_thin_keyframes_dialog.h"
#include "tl_timeline_window.h"
#include "tv_time_view.h"
#include "ut_events.h"
#include "vi_view_item.h"
#include "vw_view_window.h"

namespace {

// Builds the stage window and keeps its items, its window data and the dance document in step.
// Window messages arrive through a table of handlers; creation makes the data and items, and the
// later handlers lay out, hide, save or restore them. An edit in a number field goes to the first
// selected dancer at the current frame, is recorded as an undoable document command and is then
// shown in the dance's other windows. The window-level functions take a window number, look the
// window up again on each call and do nothing or answer a neutral value when it is no stage
// window. Playback hides the selection's items when it starts and runs a cleanup once the view
// reports its end, so both paths must stay paired.
constexpr int16_t kTextSize = 9;
constexpr int16_t kSeparatorKind = 27;
constexpr int16_t kFrameReadoutKind = 17;
constexpr int16_t kIconLocation = 501, kIconHeight = 502, kIconTurn = 503;
constexpr int32_t kFixedLayoutHeight = 238;

// Channels of the number fields and the document commands their edits record.
struct field_row {
    // Item id of the number field; childs_message_f finds the row by comparing it with the id of
    // the child that sent the message.
    int16_t field;
    int16_t channel;
    // True for values shown in the user's units: edit_values_set then passes the preference factor
    // to the field, otherwise 1.0, as for the turn.
    bool preference_units;
    // Recorded on the document after an edit; X and Z share 69, so either one counts as the same
    // command there.
    int16_t command;
};
// The one place that ties a field to its channel. Both filling the fields and storing an edit go
// through this table, so a field left out of it would stay empty and its messages would fall
// through to the base class.
constexpr field_row kFields[] = {
    {SG_ITEM_X_FIELD, 0, true, 69},
    {SG_ITEM_Z_FIELD, 1, true, 69},
    {SG_ITEM_HEIGHT_FIELD, 3, true, 71},
    {SG_ITEM_TURN_FIELD, 4, false, 70},
};

// The field edited last, shared by every stage window: successive edits of one field
// at one frame replace each other.
ve_view_class* g_last_child = nullptr;
// The whole-screen flag of the playback that runs.
bool g_whole_screen = false;

// The gate for the window-level functions: a negative number, an unknown window or a window of
// another kind gives null, so callers need only one test.
sg_stage_window_class* stage_of(int32_t window)
{
    vwc_view_window_class* w = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    return w && w->kind_get_f() == DW_KIND_STAGE ? dynamic_cast<sg_stage_window_class*>(w) : nullptr;
}

// Null as well for a stage window whose data has not been made yet or has been disposed of, so
// callers test the data and not just the window.
DW_DANCE_WINDOW_DATA_TYPE* data_of(int32_t window)
{
    sg_stage_window_class* s = stage_of(window);
    return s ? s->data_ : nullptr;
}

int32_t index_of(vwc_view_window_class* window) { return vw_id_get_f(window); }

// An id without an item is ignored, which lets handlers run while the window is only partly built.
void item_show(vwc_view_window_class* w, int16_t id, bool show)
{
    if (ve_view_class* v = w->child_find_f(id)) {
        if (show)
            v->show();
        else
            v->hide();
    }
}

void item_touch(vwc_view_window_class* w, int16_t id)
{
    if (ve_view_class* v = w->child_find_f(id)) v->touch(nullptr);
}

// ---- the separator line (item kind 27) ----

class sgl_stage_line_class : public vic_view_item_class {
public:
    void draw() override
    {
        // The push makes this item the target of the drawing calls and must be matched by the pop
        // at the end, or later drawing would land in the wrong view.
        current_view_push_set();
        gm_color_foreground_set(1);
        gm_2d_move_to(bounds_.left, bounds_.top);
        // Stops one short of the bottom bound, because that edge lies just outside the item.
        gm_2d_line_to(bounds_.left, int16_t(bounds_.bottom - 1));
        current_view_pop();
    }
};

// ---- the number fields ----

class sgf_number_field_class : public tev_text_edit_view {
public:
    // Factor from the stored value to the shown one. With 0.5, a stored 4 shows as "2.00", and
    // typing 2 divides back to 4.
    double units_ = 1.0;
    // Wide open by default, so a field accepts practically any finite number until its creator
    // narrows these.
    float minimum_ = -1.0e30f, maximum_ = 1.0e30f;

    // False when the text is no number within the field's range.
    bool number_get_f(float* value)
    {
        char text[64] = {};
        string_get(text, sizeof text);
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        // Empty text or "abc" leaves the end pointer at the start, which means nothing was read.
        // strtod also accepts "inf" and "nan", and the finite test keeps those out of the dance.
        if (end == text || !std::isfinite(v)) return false;
        while (*end == ' ') ++end;
        // Trailing spaces are accepted, anything else is not: "12 " gives 12, while "12x" is
        // refused rather than cut to 12.
        if (*end != 0) return false;
        const double value_in_units = v / units_;
        if (v < minimum_ || v > maximum_) return false;
        *value = float(value_in_units);
        return true;
    }
    void float_show(float value, int16_t digits)
    {
        char text[64];
        // Multiplies by the same factor that number_get_f divides by. The text is rounded to the
        // given digits, so reading an untouched field back can give a slightly different value
        // from the stored one.
        std::snprintf(text, sizeof text, "%.*f", int(digits), double(value) * units_);
        string_set_e(text);
    }
};

// Answers null when the field cannot be set up, after disposing of the half-made object; the
// caller has nothing to free in that case.
sgf_number_field_class* number_field_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                              int16_t bottom, int16_t right)
{
    auto* field = new sgf_number_field_class;
    if (field->text_edit_view_init_e(parent, id, top, left, bottom, right, "", 1)) {
        field->dispose();
        return nullptr;
    }
    return field;
}

// ---- the message table ----

void sg_window_function_create(vwc_view_window_class* window, void*);
// Releases what the create handler made. The active data goes first because it is reached through
// the window's data, then the selection, then the data itself; clearing the pointer makes a second
// call return early.
void sg_window_function_dispose(vwc_view_window_class* window, void*)
{
    auto* s = dynamic_cast<sg_stage_window_class*>(window);
    if (!s || !s->data_) return;
    dw_dance_window_data_active_dispose(s);
    if (s->data_->dance_selection) dn_dance_selection_dispose(s->data_->dance_selection);
    delete s->data_;
    s->data_ = nullptr;
    // The last edited field is shared by the stage windows, so it is forgotten when it belongs to
    // the closing one. Otherwise a later field could be compared with a pointer to an item that is
    // gone.
    if (g_last_child && g_last_child->root_get_f() == window) g_last_child = nullptr;
}

// The answer goes into the caller's parameter block. A window without data or selection reports 0
// instead of leaving the block as it was.
void sg_window_function_selection_size_get(vwc_view_window_class* window, void* block)
{
    auto* s = dynamic_cast<sg_stage_window_class*>(window);
    auto* b = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
    if (!b) return;
    b->selection_size.size =
        s && s->data_ && s->data_->dance_selection ? dn_dance_selection_size_get_f(s->data_->dance_selection) : 0;
}

// The table uses this for both activation and deactivation, since either one can change which
// dance window is in front.
void sg_window_function_activate(vwc_view_window_class* window, void*)
{
    // Whoever follows the front dance window follows another one now.
    dw_dance_window_front_changed(index_of(window));
}

// Only the three bars on the right are laid out here, from the window's screen height. An item
// that does not exist yet is skipped, so a resize during creation does no harm.
void sg_window_function_resize(vwc_view_window_class* window, void*)
{
    gm_2d_rect_type screen{};
    window->screen_rect_get(&screen);
    const SG_RIGHT_BARS_LAYOUT l = sg_stage_window_right_bars_layout_get(screen.bottom - screen.top);
    if (ve_view_class* v = window->child_find_f(SG_ITEM_TILT_BAR)) v->bound_relative_change(0, -16, l.tilt_bottom, 0);
    if (ve_view_class* v = window->child_find_f(SG_ITEM_ZOOM_BAR))
        v->bound_relative_change(l.zoom_top, -16, l.zoom_bottom, 0);
    if (ve_view_class* v = window->child_find_f(SG_ITEM_SCROLL_V)) v->bound_relative_change(l.scroll_top, -16, -14, 0);
}

// Brings the items in line with the selection: the drag bars work for one or more dancers, but the
// number fields and icons appear only for exactly one, because a field can show only one dancer's
// value.
void sg_window_function_selection_changed(vwc_view_window_class* window, void*)
{
    auto* s = dynamic_cast<sg_stage_window_class*>(window);
    if (!s || !s->data_) return;
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = s->data_->dance_selection;
    const int32_t count = selection ? dn_dance_selection_count_get_f(selection) : 0;
    for (int16_t id : {SG_ITEM_HEIGHT_BAR, SG_ITEM_TURN_DRAG_BAR})
        if (ve_view_class* v = window->child_find_f(id)) v->enable_change(count > 0 ? 1 : 0);
    item_touch(window, SG_ITEM_INFO_STRIP);
    // While the stage plays the fields stay hidden; the end of playback shows them again.
    const bool playing = sg_stage_animated_f(index_of(window));
    if (count == 1 && !playing) {
        // Relies on the item ids 11 to 17 being consecutive, from the height field to the location
        // icon. An item numbered in between would be shown and hidden with them.
        for (int16_t id = SG_ITEM_HEIGHT_FIELD; id <= SG_ITEM_LOCATION_ICON; ++id) item_show(window, id, true);
        s->edit_values_set();
        if (ve_view_class* view = window->child_find_f(SG_ITEM_STAGE_VIEW)) hdv_child_items_unselect(view);
    } else {
        for (int16_t id = SG_ITEM_HEIGHT_FIELD; id <= SG_ITEM_LOCATION_ICON; ++id) item_show(window, id, false);
    }
    if (sg_stage_paths_flag_get_f(index_of(window))) item_touch(window, SG_ITEM_FRAME_READOUT);
}

// Stores a duplicate of the stage view's record, so the change made for storage never touches the
// view that may be playing. The tilt, turn and zoom state follows through the shared dance window
// save.
void sg_window_function_save(vwc_view_window_class* window, void* block)
{
    auto* record = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    svc_stage_view_class* view = sg_stage_view_get_f(index_of(window));
    if (!record || !view || !view->data_record_get_f()) return;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(view->data_record_get_f());
    if (!copy) return;
    // The live playback record is never stored.
    reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*copy)->animate_data_hndl = 0;
    // A nonzero answer means the insertion failed and the copy still belongs to this function,
    // hence the dispose. After success the window record holds it and it must not be freed here.
    if (dt_data_element_hndl_insert_e(record, copy, dt_data_element_count_get_f(record))) {
        dt_data_dispose(copy);
        return;
    }
    dw_dance_window_3d_save(index_of(window), record, SG_ITEM_STAGE_VIEW, SG_ITEM_TILT_BAR, SG_ITEM_TURN_BAR,
                            SG_ITEM_ZOOM_BAR);
}

// The view's own record is put back before the shared window state and the bars, which work on
// that view. When the saved data has no stage view record, the view keeps the one it was created
// with.
void sg_window_function_restore(vwc_view_window_class* window, void* block)
{
    auto* record = static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(block);
    svc_stage_view_class* view = sg_stage_view_get_f(index_of(window));
    if (!record || !view) return;
    if (DT_DATA_HEADER_TYPE_STRUCT** saved = dt_data_field_hndl_get_f(record, DT_DATA_KIND_STAGE_VIEW))
        view->data_record_restore_f(saved);
    dw_dance_window_restore(index_of(window), record);
    dw_dance_window_3d_restore(index_of(window), record, SG_ITEM_STAGE_VIEW, SG_ITEM_TILT_BAR, SG_ITEM_TURN_BAR,
                               SG_ITEM_ZOOM_BAR);
}

// Messages are matched to handlers here. The casts hide the real signatures from the compiler, so
// a handler whose parameters differ would still build; the entry with -1 ends the table and must
// stay last.
const FN_TABLE_RECORD_TYPE _sg_window_function_table[] = {
    {VW_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_create)},
    {VW_MESSAGE_DISPOSE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_dispose)},
    {VW_MESSAGE_SELECTION_SIZE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_selection_size_get)},
    {VW_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_activate)},
    {VW_MESSAGE_DEACTIVATE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_activate)},
    {VW_MESSAGE_RESIZE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_resize)},
    {VW_MESSAGE_SELECTION_CHANGED, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_selection_changed)},
    {VW_MESSAGE_SAVE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_save)},
    {VW_MESSAGE_RESTORE, reinterpret_cast<fn_function_ptr_type>(&sg_window_function_restore)},
    {VW_MESSAGE_COLOR_MAP_SET, reinterpret_cast<fn_function_ptr_type>(&dw_dance_window_function_color_map_set)},
    {-1, nullptr},
};

// Makes the data first and the items after it, since item set-up and the final selection update
// need both. Each failed step returns at once and leaves what was already made in place; the
// dispose handler later frees the window data.
void sg_window_function_create(vwc_view_window_class* window, void*)
{
    auto* s = dynamic_cast<sg_stage_window_class*>(window);
    if (!s) return;
    window->text_size_set(kTextSize);
    s->data_ = new DW_DANCE_WINDOW_DATA_TYPE{};
    s->data_->dance_selection = dn_dance_selection_create_f();
    if (!s->data_->dance_selection) return;
    s->data_->current_frame = 0;
    // Nonzero means failure, as with the other functions here whose names end in _e.
    if (dw_dance_window_data_active_create(s)) return;

    auto* line = new sgl_stage_line_class;
    if (line->init_view_item_e(window, SG_ITEM_SEPARATOR, kSeparatorKind, 0, 65, -16, 66, 0, "")) {
        line->dispose();
        return;
    }
    // The stage view has to exist before the bars and scroll bars, because each of them is
    // attached to it as a control.
    sve_stage_view_edit_class* view =
        sve_stage_view_edit_class::stage_view_edit_create_f(window, SG_ITEM_STAGE_VIEW, 0, 66, -16, -16);
    if (!view) return;
    view->enable_movie_background_set(true);
    view->document_id_set(window->document_id_get_f());
    rb_rotate_bar_class* tilt = rb_rotate_bar_class::rotate_bar_create_f(window, SG_ITEM_TILT_BAR, 0, -16, 90, 0, 0, 0);
    if (!tilt || view->control_add_e(tilt)) return;
    rb_rotate_bar_class* turn = rb_rotate_bar_class::rotate_bar_create_f(window, SG_ITEM_TURN_BAR, -16, 130, 0, 220, 1, 0);
    if (!turn || view->control_add_e(turn)) return;
    // The starting value 15000 is the same depth that origin_set gives the view below, so the bar
    // and the picture agree from the start.
    zb_zoom_bar_class* zoom =
        zb_zoom_bar_class::zoom_bar_create_f(window, SG_ITEM_ZOOM_BAR, 89, -16, 174, 0, 15000, 400, 500000, 400);
    if (!zoom || view->control_add_e(zoom)) return;
    view->origin_set(15000, 2);
    // The positions of the right-hand bars (tilt ending at 90, zoom from 89 to 174, scrolling from
    // 173) repeat the tall-window layout of sg_stage_window_right_bars_layout_get. Change both
    // together, or the bars jump at the first resize.
    if (view->scroll_initialize_e(SG_ITEM_SCROLL_V, 1, 173, -16, -14, 0, -32000, 32000, 0, 1)) return;
    if (view->scroll_initialize_e(SG_ITEM_SCROLL_H, 0, -16, 219, 0, -14, -32000, 32000, 0, 1)) return;
    view->origin_changed();
    if (!hb_height_bar_create_f(window, SG_ITEM_HEIGHT_BAR, 2, 24, 45, 40)) return;
    if (!hb_height_bar_create_f(window, SG_ITEM_TURN_DRAG_BAR, 50, 2, 66, 63)) return;
    // The bars show the view's starting tilt and turn.
    tilt->float_value_set(view->rotate_get_f(0));
    turn->float_value_set(view->rotate_get_f(1));
    if (!fnv_frame_number_view::create_frame_number_view_f(window, SG_ITEM_FRAME_READOUT, kFrameReadoutKind, -16, 0,
                                                            0, 130, 1, 1, 1, 1))
        return;
    if (!si_stage_info_class::stage_info_create_f(window, SG_ITEM_INFO_STRIP, 149, 0, -16, 65)) return;
    if (em_error_occurred_f()) return;

    // An icon number of 0 marks a row as a number field; any other value makes a small icon.
    struct made { int16_t id; int16_t top, left, bottom, right; int16_t icon; };
    const made items[] = {
        {SG_ITEM_TURN_ICON, 73, 4, 86, 16, kIconTurn},     {SG_ITEM_TURN_FIELD, 71, 19, 84, 56, 0},
        {SG_ITEM_HEIGHT_ICON, 93, 4, 106, 16, kIconHeight}, {SG_ITEM_HEIGHT_FIELD, 91, 19, 104, 56, 0},
        {SG_ITEM_LOCATION_ICON, 113, 4, 126, 16, kIconLocation}, {SG_ITEM_X_FIELD, 111, 19, 124, 56, 0},
        {SG_ITEM_Z_FIELD, 131, 19, 144, 56, 0},
    };
    for (const made& m : items) {
        if (m.icon) {
            if (!siv_small_icon_view::small_icon_view_create_f(window, m.id, m.top, m.left, m.bottom, m.right, m.icon,
                                                              0, 0))
                return;
        } else {
            sgf_number_field_class* field = number_field_create_f(window, m.id, m.top, m.left, m.bottom, m.right);
            if (!field) return;
            // Height, X and Z are limited to -1000 to 1000. The turn keeps the wide default range.
            if (m.id != SG_ITEM_TURN_FIELD) {
                field->minimum_ = -1000;
                field->maximum_ = 1000;
            }
        }
    }
    if (em_error_occurred_f()) return;
    // Comes last, when every item exists: the handler sets the drag bars and fields to match the
    // selection, and with nothing selected it hides the fields just made.
    vw_view_window_selection_changed(index_of(window));
}

}   // namespace

// ---- the window class ----

vwc_view_window_class* sg_stage_window_class_new_f() { return new sg_stage_window_class; }

// Registers the maker and the message table for this window kind, then the item kinds that the
// create handler places, so it has to run before the first stage window is opened.
void sg_stage_window_install()
{
    vw_class_function_new_set(DW_KIND_STAGE, sg_stage_window_class_new_f);
    vw_function_table_set(DW_KIND_STAGE, _sg_window_function_table);
    rb_zb_item_tables_install();
    hb_height_bar_install();
    si_stage_info_install();
}

// Windows taller than 238 get fixed bar positions. Lower ones split the height less 16 into three
// parts: for 238, (238 - 16) / 3 = 74, so tilt ends at 74, zoom runs from 74 to 148 and the scroll
// bar starts at 148.
SG_RIGHT_BARS_LAYOUT sg_stage_window_right_bars_layout_get(int32_t height)
{
    if (height > kFixedLayoutHeight) return {90, 89, 174, 173};
    const int16_t third = int16_t((height - 16) / 3);
    return {third, third, int16_t(2 * third), int16_t(2 * third)};
}

void sg_stage_window_class::color_setup()
{
    gm_color_foreground_set(1);
    clr_window_background_set(active_get_f() ? 27 : 28);
}

svc_stage_view_class* sg_stage_window_class::stage_view_get_f()
{
    return dynamic_cast<svc_stage_view_class*>(child_find_f(SG_ITEM_STAGE_VIEW));
}

// Sets the factor before showing the value, because float_show uses it and a later edit is
// converted back with it. A missing field is skipped.
void sg_stage_window_class::edit_view_setup(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t field,
                                            int16_t channel, int16_t digits, double units)
{
    auto* f = dynamic_cast<sgf_number_field_class*>(child_find_f(field));
    if (!f) return;
    f->units_ = units;
    f->float_show(drf_dancer_frame_value_get_f(dancer, float(frame), channel), digits);
    f->touch(nullptr);
}

// Does nothing without a selected dancer, leaving the old texts in place. With several dancers
// selected the values are those of the first.
void sg_stage_window_class::edit_values_set()
{
    if (!data_ || !data_->dance_selection || dn_dance_selection_count_get_f(data_->dance_selection) == 0) return;
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        dn_dancer_hndl_get_f(document_id_, dn_dance_selection_dancer_id_get_f(data_->dance_selection, 0));
    if (!dancer) return;
    // Refilling the fields ends a run of edits: the next edit must not undo the previous one,
    // which may belong to another dancer or frame.
    edit_stamp_ = 0;
    for (const field_row& row : kFields)
        edit_view_setup(dancer, data_->current_frame, row.field, row.channel, 2,
                        row.preference_units ? pf_preferences_units_get_f() : 1.0);
}

// Handles two senders: the stage view when its playback ends, and the number fields when they are
// edited. Other children, or an edit with nothing selected, go to the base class.
int32_t sg_stage_window_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (message == SV_MESSAGE_PLAYBACK_STOPPED && child == child_find_f(SG_ITEM_STAGE_VIEW)) {
        sg_stage_animate_cleanup(index_of(this));
        return 0;
    }
    const int16_t id = child ? child->id_get_f() : int16_t(-1);
    const field_row* row = nullptr;
    for (const field_row& r : kFields)
        if (r.field == id) row = &r;
    auto* field = dynamic_cast<sgf_number_field_class*>(child);
    if (!row || !field || !data_ || !data_->dance_selection ||
        dn_dance_selection_count_get_f(data_->dance_selection) == 0)
        return dwc_dance_window_class::childs_message_f(child, message, argument);
    const int32_t document = document_id_;
    DT_DATA_HEADER_TYPE_STRUCT** dancer =
        dn_dancer_hndl_get_f(document, dn_dance_selection_dancer_id_get_f(data_->dance_selection, 0));
    if (!dancer) return 0;
    float value = 0;
    // Text that is no acceptable number changes nothing in the dance and is left in the field for
    // the user to finish.
    if (!field->number_get_f(&value)) return 0;
    const int32_t frame = data_->current_frame;
    // Successive edits of one field at one frame make one undo step.
    if (edit_stamp_ != 0 && g_last_child == child) ky_key_frame_undo(dancer, edit_stamp_);
    edit_stamp_ = dc_document_command_stamp_next_get_f(document);
    g_last_child = child;
    drf_dancer_frame_value_set(dancer, frame, row->channel, value, edit_stamp_);
    // This window is left out of the update on purpose: a refill of its fields would reset the
    // edit stamp and overwrite the text being typed. Its stage view and info strip are therefore
    // redrawn separately.
    dn_dance_windows_update_minimal_except_one(document, index_of(this), nullptr, nullptr, -1, nullptr);
    item_touch(this, SG_ITEM_STAGE_VIEW);
    item_touch(this, SG_ITEM_INFO_STRIP);
    dc_document_command_set(document, row->command);
    dc_document_undo_set(document, edit_stamp_);
    dc_document_changed_set(document);
    return 0;
}

// ---- the dance window protocol's operations ----

DS_DANCE_SELECTION_TYPE_STRUCT** sg_stage_window_class::dance_selection_get_f()
{
    return data_ ? data_->dance_selection : nullptr;
}

int32_t sg_stage_window_class::current_frame_get_f() { return data_ ? data_->current_frame : 0; }

void sg_stage_window_class::current_frame_set(int32_t frame)
{
    if (current_frame_get_f() != frame) sg_stage_current_frame_set(index_of(this), frame);
}

// Pulls the window back when the dance becomes shorter than its current frame: at frame 120 with a
// new count of 100 it moves to 100, while frame 80 stays.
void sg_stage_window_class::number_of_frames_changed(int32_t count)
{
    if (current_frame_get_f() > count) sg_stage_current_frame_set(index_of(this), count);
}

DT_DATA_HEADER_TYPE_STRUCT** sg_stage_window_class::stage_floor_get_f()
{
    return dn_dance_stage_floor_get_f(document_id_get_f());
}

uint8_t sg_stage_window_class::display_with_attributes_get_f()
{
    return sg_stage_display_with_attributes_get_f(index_of(this)) ? 1 : 0;
}

void sg_stage_window_class::display_with_attributes_set(uint8_t flag)
{
    sg_stage_display_with_attributes_set(index_of(this), flag != 0);
}

DT_DATA_HEADER_TYPE_STRUCT** sg_stage_window_class::animate_data_get_f()
{
    return sv_stage_view_animate_data_get_f(stage_view_get_f());
}

int16_t sg_stage_window_class::body_type_get_f() { return sv_stage_view_body_type_get_f(stage_view_get_f()); }

void sg_stage_window_class::selection_show() { sg_stage_selection_show(index_of(this)); }

// Copies into the window's own selection, so the caller keeps ownership of the one passed in.
// Without a selection of its own the window ignores the call.
void sg_stage_window_class::dance_selection_copy(DS_DANCE_SELECTION_TYPE_STRUCT** selection)
{
    DS_DANCE_SELECTION_TYPE_STRUCT** own = dance_selection_get_f();
    if (!own) return;
    dwc_dance_selection_copy_into(own, selection);
    selection_changed();
    item_touch(this, SG_ITEM_STAGE_VIEW);
    dw_dance_window_current_frame_set(index_of(this), dn_dance_selection_start_get_f(selection));
    // Moving the stage to a frame rewrote the selection's ranges: take it again.
    dwc_dance_selection_copy_into(own, selection);
}

// The arguments describing what changed are not used: the stage, the strip and the fields are
// refreshed whole on each call.
void sg_stage_window_class::dance_update(bool, DS_DANCE_SELECTION_TYPE_STRUCT**, DS_DANCE_SELECTION_TYPE_STRUCT**,
                                         DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT**)
{
    item_touch(this, SG_ITEM_STAGE_VIEW);
    item_touch(this, SG_ITEM_INFO_STRIP);
    edit_values_set();
    if (sg_stage_paths_flag_get_f(index_of(this))) item_touch(this, SG_ITEM_FRAME_READOUT);
}

void sg_stage_window_class::attributes_update(DS_DANCE_SELECTION_TYPE_STRUCT**) { item_touch(this, SG_ITEM_STAGE_VIEW); }

// True says only that the request was handed on, not that playback runs.
bool sg_stage_window_class::animate_start_f(int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection, bool whole_screen)
{
    sg_stage_animate_start(index_of(this), mode, selection, whole_screen);
    return true;
}

void sg_stage_window_class::animate_stop() { sg_stage_animation_stop(index_of(this)); }

// ---- window-level operations ----

DS_DANCE_SELECTION_TYPE_STRUCT** sg_stage_selection_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->dance_selection : nullptr;
}

int32_t sg_stage_current_frame_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->current_frame : 0;
}

svc_stage_view_class* sg_stage_view_get_f(int32_t window)
{
    sg_stage_window_class* s = stage_of(window);
    return s ? s->stage_view_get_f() : nullptr;
}

bool sg_stage_animated_f(int32_t window)
{
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    return view && view->playing_f();
}

int32_t sg_new_stage()
{
    int32_t id = DC_DOCUMENT_NONE;
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id) || id < 0) return DC_DOCUMENT_NONE;
    return id;
}

void sg_stage_window_current_frame_store(int32_t window, int32_t frame)
{
    if (DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window)) d->current_frame = frame;
}

int32_t sg_stage_animate_start_frame_get_f(int32_t window)
{
    const DW_DANCE_WINDOW_DATA_TYPE* d = data_of(window);
    return d ? d->animate_start_frame : 0;
}

void sg_stage_window_edit_values_set(int32_t window)
{
    if (sg_stage_window_class* s = stage_of(window)) s->edit_values_set();
}

// The central way to move the stage: it stores the frame, moves the view or the running playback,
// rewrites the selection's range and refreshes the readouts. It does not compare with the old
// frame, so calling it for the same frame still rewrites the selection.
void sg_stage_current_frame_set(int32_t window, int32_t frame)
{
    sg_stage_window_class* s = stage_of(window);
    if (!s || !s->data_) return;
    s->data_->current_frame = frame;
    svc_stage_view_class* view = s->stage_view_get_f();
    // During playback the frame goes to the playback data, and the number fields, which are hidden
    // then, are not refilled.
    if (view && view->playing_f()) {
        da_dance_animate_frame_set(view->animate_data_get_f(), frame);
    } else {
        if (view) {
            view->current_frame_set(frame);
            view->touch(nullptr);
        }
        s->edit_values_set();
    }
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = s->data_->dance_selection;
    const bool paths = sg_stage_paths_flag_get_f(window) != 0;
    if (selection) {
        // With paths shown and Shift held, each selected dancer's range grows to reach the frame:
        // 10 to 20 becomes 5 to 20 when moving to frame 5. Otherwise the ranges shrink to the
        // single frame, stored as frame to frame + 1.
        if (paths && ut_shift_key_down_f()) {
            for (int32_t i = 0; i < dn_dance_selection_count_get_f(selection); ++i) {
                const int32_t id = dn_dance_selection_dancer_id_get_f(selection, i);
                int32_t start = 0, end = 0;
                dn_dance_selection_get_f(selection, id, &start, &end);
                if (frame < start) start = frame;
                if (frame > end) end = frame;
                dn_dance_selection_set_e(selection, id, start, end);
            }
        } else {
            dn_dance_selection_set_all_e(selection, frame, frame + 1);
        }
    }
    item_touch(s, SG_ITEM_FRAME_READOUT);
    item_touch(s, SG_ITEM_INFO_STRIP);
    // Whether a command is enabled can depend on the frame and selection, so the menus are brought
    // up to date after both have changed.
    cm_commands_enable_handle();
}

// Moves to the start of the selection without going through sg_stage_current_frame_set, which
// would shrink the selected ranges to one frame.
void sg_stage_selection_show(int32_t window)
{
    sg_stage_window_class* s = stage_of(window);
    if (!s || !s->data_) return;
    const int32_t start = dn_dance_selection_start_get_f(s->data_->dance_selection);
    if (start != s->data_->current_frame) {
        s->data_->current_frame = start;
        if (svc_stage_view_class* view = s->stage_view_get_f()) view->current_frame_set(start);
        s->touch(nullptr);
    }
    vw_view_window_selection_changed(window);
}

void sg_stage_paths_flag_set(int32_t window, uint8_t flag) { svc_stage_view_paths_flag_set(sg_stage_view_get_f(window), flag); }
uint8_t sg_stage_paths_flag_get_f(int32_t window) { return svc_stage_view_paths_flag_get_f(sg_stage_view_get_f(window)); }

// The flag lives in the view's data record, which the save handler duplicates, so it is stored
// with the window. The call itself redraws nothing.
void sg_stage_display_with_attributes_set(int32_t window, bool flag)
{
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    if (view && view->data_record_get_f())
        reinterpret_cast<SV_STAGE_VIEW_TYPE*>(*view->data_record_get_f())->display_with_attributes = flag ? 1 : 0;
}

bool sg_stage_display_with_attributes_get_f(int32_t window)
{
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    return view && view->display_with_attributes_get_f() != 0;
}

// Prepares the window, chooses the frames to play, starts the view and hides the items that follow
// the selection. The choice starts from the current frame up to the last key and may be replaced
// by the selection's range.
void sg_stage_animate_start(int32_t window, int16_t mode, DS_DANCE_SELECTION_TYPE_STRUCT** selection,
                            bool whole_screen)
{
    sg_stage_window_class* s = stage_of(window);
    svc_stage_view_class* view = s ? s->stage_view_get_f() : nullptr;
    if (!s || !s->data_ || !view) return;
    g_whole_screen = whole_screen;
    if (whole_screen) {
        gm_color_type background{};
        gm_color_map_get(2, &background);
        s->back_color_set(&background);
        s->whole_screen_start_f();
    } else {
        gm_2d_rect_type middle{};
        view->bounds_get(&middle);
        // Cuts a quarter off each side, leaving the middle: a view of 400 by 300 is tested on its
        // central 200 by 150. The window is brought forward only when that part is covered, so a
        // slightly overlapped stage stays where it is.
        gm_2d_rect_inset(&middle, int16_t((middle.right - middle.left) / 4), int16_t((middle.bottom - middle.top) / 4));
        s->current_view_push_set();
        const bool visible = gm_rect_visable_f(&middle) != 0;
        ve_view_class::current_view_pop();
        if (!visible) vw_view_window_select(window);
    }
    // Remembered before the current frame can be set to 0 below, so
    // sg_stage_animate_start_frame_get_f still tells where the user was.
    s->data_->animate_start_frame = s->data_->current_frame;
    const int32_t document = s->document_id_get_f();
    const int32_t last = dn_dance_last_key_frame_get_f(document);
    int32_t first = s->data_->current_frame;
    int32_t end = last;
    // With the last key at 100, starting from frame 99 or later plays from 0, while frame 98 plays
    // on from there.
    if (first >= last - 1) {
        // On or after the last key there is nothing ahead: play from the start.
        first = 0;
        s->data_->current_frame = 0;
    }
    // A selection of one frame does not count as a range to play. Moving the stage leaves just
    // such a selection, so without the size test mode 2 would usually play a single frame.
    if (mode == 2 && selection && dn_dance_selection_count_get_f(selection) > 0 &&
        dn_dance_selection_size_get_f(selection) > 1) {
        first = dn_dance_selection_start_get_f(selection);
        // The range [start, start + size) ends on its last frame, which is played too.
        end = first + dn_dance_selection_size_get_f(selection);
    }
    view->animate_start(first, end, selection, whole_screen);
    for (int16_t id : {SG_ITEM_HEIGHT_BAR, SG_ITEM_TURN_DRAG_BAR, SG_ITEM_INFO_STRIP}) item_show(s, id, false);
    for (int16_t id = SG_ITEM_HEIGHT_FIELD; id <= SG_ITEM_LOCATION_ICON; ++id) item_show(s, id, false);
    // When playback failed to start, the window is put back here instead of waiting for a stop
    // message from the view.
    if (em_error_occurred_f() && !view->playing_f()) sg_stage_animate_cleanup(window);
}

void sg_stage_animation_stop(int32_t window)
{
    svc_stage_view_class* view = sg_stage_view_get_f(window);
    if (!view || !view->playing_f()) return;
    // Read before the view stops, while the playback data is still there to ask; the stage and the
    // dance's other windows are then set to this frame.
    const int32_t frame = da_animate_data_get(view->animate_data_get_f())->head.current_frame;
    view->animation_stop();
    view->current_frame_set(frame);
    const int32_t document = vw_view_window_document_id_get_f(window);
    const int32_t front = vw_view_window_find_f(document, -1, -2, 1);
    // The move begins at the window found for the document, or at this one when the search answers
    // -1.
    dw_dance_window_current_frame_set_all(front != -1 ? front : window, frame);
    if (sg_stage_window_class* s = stage_of(window)) item_touch(s, SG_ITEM_FRAME_READOUT);
}

// Reached when the view reports the end of playback and when a start fails. A window that is not
// in whole-screen mode gets its drag bars and info strip back here.
void sg_stage_animate_cleanup(int32_t window)
{
    sg_stage_window_class* s = stage_of(window);
    if (!s) return;
    if (g_whole_screen && s->whole_screen_get_f()) {
        s->back_color_set(nullptr);
        s->whole_screen_end();
    } else {
        for (int16_t id : {SG_ITEM_HEIGHT_BAR, SG_ITEM_TURN_DRAG_BAR, SG_ITEM_INFO_STRIP}) item_show(s, id, true);
    }
    g_whole_screen = false;
    dc_document_window_titles_update_f(s->document_id_get_f());
    // Brings the number fields back when one dancer is selected. That handler keeps them hidden
    // while the view is playing, so this must run after playback has ended.
    vw_view_window_selection_changed(window);
    cm_commands_enable_handle();
}

// Run once at start-up, before any stage window is made. The order matters: the view types come
// first and the stage window is installed before the timeline.
void sg_stage_install()
{
    sv_stage_view_types_register();
    dr_dancer_path_install();
    tv_time_view_types_register();
    sg_stage_window_install();
    tl_timeline_window_install();
    cp_control_panel_install();
    dnc_dance_commands_install();
    pp_print_preview_install();
    ps_stance_print_install();
    drc_dancer_commands_install();
    dec_dance_edit_commands_install();
    kft_keyframe_thin_commands_install();
    few_figure_editor_install();
    bc_body_commands_install();
    snpc_snap_commands_install();
    sg_stage_commands_install();
    sn_stance_palette_install();
    mbg_movie_backgrounds_install();
}
