/*
 * Lets callers drive view items through plain functions, by item pointer or by window index and
 * item id. Requests take one of three routes: to the view's own method, to the same item seen as
 * vic_view_item_class after a checked cast, or to a handler looked up by item kind. The handlers
 * come from the directory below, the state shared by the lookups, whose tables must be installed
 * before a message other than draw can reach one. No function here dereferences a null item, so
 * the result of vi_view_item_hndl_get_f can be passed straight on.
 */
#include "vi_view_item.h"

#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "vio_view_item_old.h"
#include "vic_view_item_class.h"

#include "ve_view.h"
#include "ven_view_enclosure.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"

// Each search stops at the row with -1, so a new kind has to go before it. The tables start null
// and are filled in by vi_function_table_set; the set of kinds itself does not change at run time.
FN_DIRECTORY_RECORD_TYPE vit_function_directory[] = {
    {0, nullptr},   // scroll bar
    {3, nullptr},   // rotate bar
    {6, nullptr},   // stage view
    {7, nullptr},   // stage frame number
    {8, nullptr},   // stance palette view
    {9, nullptr},   // time view
    {10, nullptr},  // zoom bar
    {11, nullptr},  // stance view menu
    {12, nullptr},  // height bar
    {14, nullptr},  // stance edit view
    {18, nullptr},  // print preview view
    {22, nullptr},  // stage info
    {24, nullptr},  // control panel tempo
    {25, nullptr},  // picture window view
    {26, nullptr},  // continuous play view
    {27, nullptr},  // stage line
    {-1, nullptr},
};

// Walks the rows for the kind: 8 stops at the fifth row and answers true, while 13 has no row and
// runs on to the end marker for false. Installing again replaces the earlier table.
bool vi_function_table_set(int16_t item_kind, const FN_TABLE_RECORD_TYPE* table)
{
    for (FN_DIRECTORY_RECORD_TYPE* row = vit_function_directory; row->table_id != -1; ++row) {
        if (row->table_id != item_kind) continue;
        // Just the pointer is kept, so the table has to outlive its use here; a null pointer takes
        // the table out again.
        row->table = table;
        return true;
    }
    return false;
}

vi_item_function_type vi_item_function_get_f(int16_t item_kind, int16_t message)
{
    // -1 is both the kind answered for a null item and the end marker of the directory, so it is
    // turned away before the lookup.
    if (item_kind == -1) return nullptr;
    // The cast is right only if the functions installed for an item kind really have the
    // vi_item_function_type signature.
    return reinterpret_cast<vi_item_function_type>(fn_function_ptr_get_f(vit_function_directory, item_kind, message));
}

bool vi_item_kind_listed_f(int16_t item_kind)
{
    if (item_kind == -1) return false;
    // Looks at the row alone: a listed kind whose table is still null also answers true, so this
    // does not promise a handler.
    for (const FN_DIRECTORY_RECORD_TYPE* row = vit_function_directory; row->table_id != -1; ++row)
        if (row->table_id == item_kind) return true;
    return false;
}

ve_view_class* vi_view_item_hndl_get_f(int32_t window_index, int16_t item_id)
{
    vwc_view_window_class* window = vw_view_window_obj_get_f(window_index);
    if (!window) return nullptr;
    return static_cast<ve_view_class*>(window->child_find_by_id_f(item_id));
}

void vi_view_item_send(int32_t window_index, int16_t item_id, int16_t message, void* block)
{
    ve_view_class* item = vi_view_item_hndl_get_f(window_index, item_id);
    if (!item) return;
    // Drawing bypasses the handler tables, so an entry for this message in a kind's table is not
    // called from here. Without a block the draw flag counts as 0.
    if (message == VI_MESSAGE_DRAW) {
        const uint8_t all = block ? static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->draw.all : 0;
        vi_view_item_draw(item, all);
        return;
    }
    vi_item_function_type handler = vi_item_function_get_f(item->kind_get_f(), message);
    // The push comes before the test for a handler and the pop is unconditional, so the stack of
    // current views is level again on either path. The pop is static and does not touch the item
    // after its handler has run.
    item->current_view_push_set();
    if (handler) handler(item, block);
    ve_view_class::current_view_pop();
}

int16_t vi_view_item_id_get_f(ve_view_class* item)
{
    // The id is cut to 16 bits, so only ids from -32768 to 32767 come back unchanged.
    return item ? int16_t(item->id_get_f()) : int16_t(-1);
}

int16_t vi_view_item_kind_get_f(ve_view_class* item)
{
    return item ? item->kind_get_f() : int16_t(-1);
}

int32_t vi_view_item_index_get_f(ve_view_class* item)
{
    return item ? item->index_get_f() : -1;
}

void vi_view_item_draw(ve_view_class* item, uint8_t all)
{
    if (item) item->update(all);
}

void vi_view_item_value_set(ve_view_class* item, int32_t value)
{
    if (!item) return;
    // The handler is called directly, without pushing the item as current view as
    // vi_view_item_send does; a value handler that needs the current view has to push it itself.
    vi_item_function_type handler = vi_item_function_get_f(item->kind_get_f(), VI_MESSAGE_VALUE_SET);
    if (!handler) return;
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.value.value = value;
    handler(item, &block);
}

int32_t vi_view_item_value_get_f(ve_view_class* item)
{
    if (!item) return 0;
    vi_item_function_type handler = vi_item_function_get_f(item->kind_get_f(), VI_MESSAGE_VALUE_GET);
    if (!handler) return 0;
    VW_FUNCTION_PARAMETER_TYPE block{};
    // The handler answers by writing into the block, which is why the block goes by address and is
    // read after the call.
    handler(item, &block);
    return block.value.value;
}

uint8_t vi_view_item_visable_get_f(ve_view_class* item) { return item ? item->visable_get_f() : 0; }
uint8_t vi_view_item_enabled_get_f(ve_view_class* item) { return item ? item->enable_get_f() : 0; }
uint8_t vi_view_item_active_get_f(ve_view_class* item) { return item ? item->active_get_f() : 0; }

void vi_view_item_active_set(ve_view_class* item, uint8_t active)
{
    if (item) item->active_set(active);
}

void vi_view_item_user_data_set(ve_view_class* item, int32_t data)
{
    if (item) item->user_data_set(data);
}

int32_t vi_view_item_user_data_get_f(ve_view_class* item) { return item ? item->user_data_get_f() : 0; }

int32_t vi_view_item_owner_window_id_get_f(ve_view_class* item)
{
    ve_view_class* parent = item ? item->parent_get_f() : nullptr;
    return parent ? parent->id_get_f() : -1;
}

int32_t vi_view_item_document_id_get_f(ve_view_class* item)
{
    // Relies on the item sitting directly in a window, because the parent's id is used as the
    // window index. Without an item or a parent, -1 goes to the window lookup.
    return vw_view_window_document_id_get_f(vi_view_item_owner_window_id_get_f(item));
}

void vi_view_item_bounds_get(ve_view_class* item, gm_2d_rect_type* rect)
{
    // A null item leaves the rectangle unwritten, so a caller that may hold null has to fill it
    // first.
    if (item) item->bounds_get(rect);
}

void vi_view_item_origin_get(ve_view_class* item, int16_t* h, int16_t* v)
{
    if (item) item->origin_get(h, v);
}

void vi_view_item_activate(ve_view_class* item)
{
    if (item) item->activate();
}

void vi_view_item_deactivate(ve_view_class* item)
{
    if (item) item->deactivate();
}

void vi_view_item_bounds_calc(ve_view_class* item)
{
    if (item) item->bounds_calc();
}

void vi_view_item_clear(ve_view_class* item, gm_2d_rect_type* rect)
{
    if (item) item->clear(rect);
}

void vi_view_item_click(ve_view_class* item, gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // The answer of click_f is dropped, so callers of this form cannot learn what the click led
    // to.
    if (item) item->click_f(point, modifiers, when);
}

void vi_view_item_color_set(ve_view_class* item)
{
    if (item) item->color_setup();
}

void vi_view_item_cursor_set(ve_view_class* item, gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (item) item->cursor_set(point, modifiers, when);
}

void vi_view_item_dispose(ve_view_class* item)
{
    if (item) item->dispose();
}

void vi_view_item_enable_set(ve_view_class* item, uint8_t enable)
{
    if (item) item->enable_change(enable);
}

void vi_view_item_hide(ve_view_class* item)
{
    if (item) item->hide();
}

void vi_view_item_show(ve_view_class* item)
{
    if (item) item->show();
}

void vi_view_item_idle(ve_view_class* item)
{
    if (item) item->idle();
}

void vi_view_item_resize(ve_view_class* item)
{
    if (item) item->resize();
}

void vi_view_item_touch(ve_view_class* item, gm_2d_rect_type* rect)
{
    if (item) item->touch(rect);
}

void vi_view_item_untouch(ve_view_class* item, gm_2d_rect_type* rect)
{
    if (item) item->untouch(rect);
}

uint8_t vi_view_item_key(ve_view_class* item, int32_t character, int32_t modifiers, int32_t when)
{
    return item ? item->key(character, character, modifiers, when) : 0;
}

void vi_view_item_idle_set(ve_view_class* item, int32_t time)
{
    if (!item) return;
    // Flag and time are stored before the parent is told, so that its recomputation works from the
    // new values. A parent that is no enclosure, or none at all, is simply not told.
    item->idle_flag_set(1);
    item->idle_time_set(time);
    if (auto* parent = dynamic_cast<ven_view_enclosure_class*>(item->parent_get_f())) parent->idle_change();
}

void vi_view_item_idle_clear(ve_view_class* item)
{
    if (!item) return;
    item->idle_flag_set(0);
    // Here the window at the root is told, not the parent as in vi_view_item_idle_set; if the root
    // is no window, only the flag changes.
    if (auto* window = dynamic_cast<vwc_view_window_class*>(item->root_get_f())) vw_view_window_idle_set(window->id_get_f());
}

void vi_current_item_push_set(ve_view_class* item)
{
    // A null item pushes nothing, yet vi_current_item_pop still pops, so a caller must leave out
    // the pop when the item was null.
    if (item) item->current_view_push_set();
}

void vi_current_item_pop()
{
    ve_view_class::current_view_pop();
}

ve_view_class* vi_current_item_get_f()
{
    return ve_view_class::current_view_get_f();
}

void vi_view_item_test_reset()
{
    // Just the table pointers go; the rows stay, so vi_item_kind_listed_f answers as before while
    // the tables have to be installed again.
    for (FN_DIRECTORY_RECORD_TYPE* row = vit_function_directory; row->table_id != -1; ++row) row->table = nullptr;
}

// ---------------------------------------------------------------------------------
// The item class seen from the older code

namespace {

vic_view_item_class* vi_item_class_get_f(ve_view_class* item)
{
    // A null pointer stays null through dynamic_cast, so null and a view of another class become
    // one case for the callers below. A static cast would let them read item fields that a plain
    // view does not have.
    return dynamic_cast<vic_view_item_class*>(item);
}

}  // namespace

void vi_view_item_machine_data_set(ve_view_class* item, int32_t data)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->machine_data_set(data);
}

int32_t vi_view_item_machine_data_get_f(ve_view_class* item)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->machine_data_get_f() : 0;
}

void vi_view_item_action_set(ve_view_class* item, vic_view_item_class::vic_action_function_type function)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->action_function_set(function);
}

int32_t vi_view_item_action_do(ve_view_class* item)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    vic_view_item_class::vic_action_function_type action = i ? i->action_function_get_f() : nullptr;
    // An answer of 0 can come from the action itself as well as from having no action, so it does
    // not tell whether one is set.
    return action ? action(i) : 0;
}

void vi_view_item_bounds_set(ve_view_class* item, int16_t top, int16_t left, int16_t bottom, int16_t right,
                             int16_t max_h, int16_t max_v)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    if (!i) return;
    // The maxima are stored first, so that anything the change of bounds sets off already finds
    // the new ones.
    i->max_set(max_h, max_v);
    i->bound_relative_change(top, left, bottom, right);
}

ve_view_class* vi_view_item_create_f(int32_t window_index, int16_t item_id, int16_t item_kind, int16_t top,
                                     int16_t left, int16_t bottom, int16_t right, int16_t, int16_t, uint8_t,
                                     uint8_t, uint8_t, int32_t user_data, const char* title)
{
    vwc_view_window_class* window = vw_view_window_obj_get_f(window_index);
    if (!window) return nullptr;
    // The window itself is the parent, which lets vi_view_item_hndl_get_f find the item by its id
    // later. That search stops at the first match, so ids need to be unique within a window.
    return view_item_create_f(window, item_id, item_kind, top, left, bottom, right, user_data, title);
}

void vi_current_item_pattern_set(int16_t pattern)
{
    ve_view_class* current = ve_view_class::current_view_get_f();
    if (!current) return;
    int16_t h = 0, v = 0;
    current->origin_get(&h, &v);
    // Tying the pattern to the view's origin keeps its phase the same relative to the view's
    // contents wherever the view lies.
    gm_pattern_and_line_style_aligned_set(pattern, h, v);
}

void vi_view_item_data_set(ve_view_class* item, int32_t data)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->item_data_set(data);
}

int32_t vi_view_item_data_get_f(ve_view_class* item)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->item_data_get_f() : 0;
}

void vi_view_item_owner_item_set(ve_view_class* item, int16_t owner_item_id)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->owner_item_id_set(owner_item_id);
}

int16_t vi_view_item_owner_item_get_f(ve_view_class* item)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->owner_item_id_get_f() : int16_t(-1);
}

void vi_view_item_command_set(ve_view_class* item, int16_t command)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->command_number_set(command);
}

int16_t vi_view_item_command_get_f(ve_view_class* item)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->command_number_get_f() : int16_t(-1);
}

void vi_view_item_title_get(ve_view_class* item, char* title)
{
    // Emptied first so that a view without the item class gives an empty string. The buffer must
    // hold VIC_TITLE_SIZE bytes even for a short title, since title_get pads with zeros up to that
    // size.
    title[0] = 0;
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->title_get(title);
}

void vi_view_item_scroll(ve_view_class* item)
{
    // Carries out a change made by vi_item_scroll_value_set_f or vi_item_scroll_value_add_f, which
    // store the new value and tell the bar but do not move the contents.
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->scroll();
}

void vi_view_item_track(ve_view_class* item, gm_2d_point_type* point)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->track(point);
}

int32_t vi_item_scroll_value_get_f(ve_view_class* item, int16_t axis)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->scroll_value_get_f(axis) : 0;
}

uint8_t vi_item_scroll_value_set_f(ve_view_class* item, int16_t axis, int32_t value)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    // 1 means the stored value changed and vi_view_item_scroll is due; 0 means the clamped value
    // was already the current one.
    return i ? i->scroll_value_set_f(axis, value) : uint8_t(2);
}

uint8_t vi_item_scroll_value_add_f(ve_view_class* item, int16_t axis, int32_t delta)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    return i ? i->scroll_value_add_f(axis, delta) : uint8_t(2);
}

void vi_item_scroll_min_set(ve_view_class* item, int16_t axis, int32_t min)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->scroll_min_set(axis, min);
}

void vi_item_scroll_max_set(ve_view_class* item, int16_t axis, int32_t count)
{
    // Takes a count, while vi_view_item_scroll_initialize_e takes the largest value itself: ten
    // positions from 0 are count 10 here and max 9 there.
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->scroll_max_set(axis, count);
}

void vi_item_scroll_increment_set(ve_view_class* item, int16_t axis, int32_t increment)
{
    if (vic_view_item_class* i = vi_item_class_get_f(item)) i->scroll_increment_set(axis, increment);
}

uint8_t vi_view_item_scroll_initialize_e(ve_view_class* item, int16_t bar_id, int16_t axis, int16_t top,
                                         int16_t left, int16_t bottom, int16_t right, int16_t, int16_t,
                                         int32_t min, int32_t max, int32_t value, int32_t increment, int32_t)
{
    vic_view_item_class* i = vi_item_class_get_f(item);
    if (!i) {
        em_error_report(VIC_ERROR_UNKNOWN_ITEM, EM_CLASS_VIEW_ITEM);
        return 1;
    }
    // The answer comes from the pending error state and not from the call's own result, so an
    // error raised earlier and still pending also gives 1.
    i->scroll_initialize_e(bar_id, axis, top, left, bottom, right, min, max, value, increment);
    return em_error_occurred_f() ? 1 : 0;
}
