/*
 * Routes window operations to handlers kept in one message table per window kind. A lookup goes
 * from the window's kind to a directory row and from that row's table to the handler, which gets
 * the window and a parameter block. The old window class does this from its overrides and, except
 * for creation and selection size, pairs the handler with the base class operation; which of the
 * two runs first differs by operation. The directory is shared, changeable state, so a kind's
 * table must be installed before its messages reach a handler.
 */
#include "vwo_view_window_old.h"

#include "dc_documents.h"
#include "vw_view_window.h"

const FN_TABLE_RECORD_TYPE vw_test_table[] = {{-1, nullptr}};

// The -1 row must stay last, because the loops over this array stop on it and not on a count.
FN_DIRECTORY_RECORD_TYPE vwt_function_directory[] = {
    {2, nullptr},   // stage windows
    {3, nullptr},   // stance palette
    {4, nullptr},   // timeline
    {5, nullptr},   // stance edit
    {6, nullptr},   // print preview
    {9, nullptr},   // picture windows
    {-1, vw_test_table},
};

bool vw_function_table_set(int16_t kind, const FN_TABLE_RECORD_TYPE* table)
{
    for (FN_DIRECTORY_RECORD_TYPE* row = vwt_function_directory; row->table_id != -1; ++row) {
        if (row->table_id != kind) continue;
        // Only the pointer is stored, so the table must outlive its use here. A second call for
        // the same kind replaces the first, and null takes the table out again. Kind 9 reaches the
        // sixth row; kind 7 runs into the -1 row and answers false.
        row->table = table;
        return true;
    }
    return false;
}

vw_window_function_type vw_window_function_get_f(int16_t kind, int16_t message)
{
    // Kind -1 ends the directory and so finds nothing.
    if (kind == -1) return nullptr;
    // The cast checks nothing: an installed function must really have the handler signature, since
    // calling it through another type is undefined.
    return reinterpret_cast<vw_window_function_type>(fn_function_ptr_get_f(vwt_function_directory, kind, message));
}

uint8_t vw_view_window_send(int32_t index, int16_t message, void* block)
{
    vwc_view_window_class* window = vw_view_window_obj_get_f(index);
    if (!window) return 0;
    vw_window_function_type handler = vw_window_function_get_f(window->kind_get_f(), message);
    if (!handler) return 0;
    // The window is not touched after this call, so the handler may close it. The 1 below says
    // only that a handler ran; its results come back through the block.
    handler(window, block);
    return 1;
}

void vw_view_window_broadcast(int32_t document_id, int16_t kind, uint8_t front_to_back, int16_t message,
                              void* block)
{
    // Collected first: a handler may close windows; each index is looked up again.
    int32_t indices[VW_LAYER_WALK_MAX];
    // Each search continues from the index found last. The walk also ends when the array is full,
    // so windows past VW_LAYER_WALK_MAX do not get the message. All receivers share one block and
    // see what earlier handlers wrote into it.
    int32_t count = 0;
    for (int32_t i = vw_view_window_find_f(document_id, kind, VW_FIND_FROM_START, front_to_back);
         i != -1 && count < VW_LAYER_WALK_MAX; i = vw_view_window_find_f(document_id, kind, i, front_to_back))
        indices[count++] = i;
    for (int32_t n = 0; n < count; ++n) vw_view_window_send(indices[n], message, block);
}

int32_t vw_view_window_open_message_f(int16_t kind, int32_t document_id, gm_2d_rect_type* rect,
                                      DT_DATA_HEADER_TYPE_STRUCT** window_save)
{
    vw_window_function_type handler = vw_window_function_get_f(kind, VW_MESSAGE_OPEN);
    if (!handler) return -2;
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.open.document_id = int16_t(document_id);
    block.open.rect = rect;
    block.open.window_save = window_save;
    // Preset so that a handler which opens nothing and leaves the field alone yields -1, distinct
    // from the -2 for a missing handler.
    block.open.window_index = -1;
    handler(nullptr, &block);
    return block.open.window_index;
}

// ---------------------------------------------------------------------------------
// The old window class

bool vwo_view_window_old_class::message_send(int16_t message, void* block)
{
    vw_window_function_type handler = vw_window_function_get_f(kind_get_f(), message);
    if (!handler) return false;
    handler(this, block);
    return true;
}

void vwo_view_window_old_class::update(unsigned char all)
{
    // A hidden window, or one with its draw flag off, gets neither message, but the base update
    // below still runs.
    if (draw_flag_ && visable_) {
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.draw.all = all;
        message_send(VW_MESSAGE_DRAW, &block);
        // A separate zeroed block, because the block is a union: the draw flag and the rectangle
        // share storage.
        VW_FUNCTION_PARAMETER_TYPE clear_block{};
        bounds_get(&clear_block.clear.rect);
        // The pop after the handler must balance this push, so no return may come between them.
        current_view_push_set();
        message_send(VW_MESSAGE_CLEAR, &clear_block);
        current_view_pop();
    }
    vwc_view_window_class::update(all);
}

void vwo_view_window_old_class::clear(gm_2d_rect_type* rect)
{
    VW_FUNCTION_PARAMETER_TYPE block{};
    // The handler gets a copy, or the full bounds when no rectangle was given. The base class
    // still receives the caller's own pointer, null included.
    if (rect) block.clear.rect = *rect;
    else bounds_get(&block.clear.rect);
    current_view_push_set();
    message_send(VW_MESSAGE_CLEAR, &block);
    current_view_pop();
    vwc_view_window_class::clear(rect);
}

void vwo_view_window_old_class::activate()
{
    // Read before the base call, which may change it. Activating a window that is already active
    // therefore sends no message.
    const bool was_active = active_ != 0;
    vwc_view_window_class::activate();
    if (!was_active) message_send(VW_MESSAGE_ACTIVATE, nullptr);
}

void vwo_view_window_old_class::deactivate()
{
    // The mirror of activate: only a window that was active hears that it stops being so.
    const bool was_active = active_ != 0;
    vwc_view_window_class::deactivate();
    if (was_active) message_send(VW_MESSAGE_DEACTIVATE, nullptr);
}

void vwo_view_window_old_class::resize_contents()
{
    // The handler runs before the base class here, whereas moved and selection_changed call the
    // base first.
    message_send(VW_MESSAGE_RESIZE, nullptr);
    vwc_view_window_class::resize_contents();
}

void vwo_view_window_old_class::create_e()
{
    message_send(VW_MESSAGE_CREATE, nullptr);
}

void vwo_view_window_old_class::dispose()
{
    // Only a window that got as far as its platform window and slot was announced to
    // its handlers, so only such a window is told it goes away.
    if (registered_ && window_id_ != 0) message_send(VW_MESSAGE_DISPOSE, nullptr);
    // Runs whether or not the message was sent, and after it, so the handler sees the window
    // before the base class takes it down.
    vwc_view_window_class::dispose();
}

uint8_t vwo_view_window_old_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    // Taken while the object surely exists. After the handler, only this local and the pointer
    // value are used until the lookup confirms that the window is still there.
    const int32_t index = id_get_f();
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.mouse.modifiers = modifiers;
    if (point) block.mouse.point = *point;
    block.mouse.time = when;
    const bool handled = message_send(VW_MESSAGE_CLICK, &block);
    // The handler may have closed the window.
    if (vw_view_window_obj_get_f(index) != this) return handled ? 1 : 0;
    // The base class gets the click even when a handler took it. With a handler the answer is 1
    // whatever the base says; without one it is the base's answer.
    const uint8_t base = vwc_view_window_class::click_f(point, modifiers, when);
    return (handled || base) ? 1 : 0;
}

int32_t vwo_view_window_old_class::mouse_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    const int32_t index = id_get_f();
    const int32_t result = vwc_view_window_class::mouse_down_f(point, modifiers, when);
    // Any other result is final, and the click handler is then not called.
    if (result != VE_MOUSE_NOT_HANDLED && result != VE_MOUSE_DEFAULT) return result;
    if (vw_view_window_obj_get_f(index) != this) return result;
    return click_f(point, modifiers, when) ? VE_MOUSE_HANDLED : VE_MOUSE_NOT_HANDLED;
}

int32_t vwo_view_window_old_class::selection_size_get_f()
{
    VW_FUNCTION_PARAMETER_TYPE block{};
    // The block starts zeroed, so a handler that writes no size gives 0, the same as having no
    // handler.
    return message_send(VW_MESSAGE_SELECTION_SIZE, &block) ? block.selection_size.size : 0;
}

void vwo_view_window_old_class::moved()
{
    vwc_view_window_class::moved();
    message_send(VW_MESSAGE_MOVED, nullptr);
}

void vwo_view_window_old_class::selection_changed()
{
    vwc_view_window_class::selection_changed();
    message_send(VW_MESSAGE_SELECTION_CHANGED, nullptr);
}

bool vwo_view_window_old_class::save_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const bool ok = vwc_view_window_class::save_e(record);
    // The record handle itself is the block here, not a parameter union. The handler runs even
    // when the base save answers false, and the returned value is the base's alone.
    message_send(VW_MESSAGE_SAVE, record);
    return ok;
}

bool vwo_view_window_old_class::restore_e(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    const bool ok = vwc_view_window_class::restore_e(record);
    message_send(VW_MESSAGE_RESTORE, record);
    return ok;
}

void vwo_view_window_old_class::cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.mouse.modifiers = modifiers;
    if (point) block.mouse.point = *point;
    block.mouse.time = when;
    message_send(VW_MESSAGE_CURSOR, &block);
    vwc_view_window_class::cursor_set(point, modifiers, when);
}

void vwo_view_window_old_class::size_limits_get_f(int16_t* min_width, int16_t* min_height, int16_t* max_width,
                                                  int16_t* max_height)
{
    VW_FUNCTION_PARAMETER_TYPE block{};
    // The base limits go in first as defaults, so a handler needs to write only the ones it
    // changes. If it sets just max_height, the other three come back as the base gave them.
    // Callers may pass null for limits they do not want.
    vwc_view_window_class::size_limits_get_f(&block.size_limits.min_width, &block.size_limits.min_height,
                                             &block.size_limits.max_width, &block.size_limits.max_height);
    message_send(VW_MESSAGE_SIZE_LIMITS, &block);
    if (min_width) *min_width = block.size_limits.min_width;
    if (min_height) *min_height = block.size_limits.min_height;
    if (max_width) *max_width = block.size_limits.max_width;
    if (max_height) *max_height = block.size_limits.max_height;
}

// ---------------------------------------------------------------------------------

namespace {

void hook_document_windows_broadcast(int32_t document_id, int16_t message)
{
    // Kind -1 takes in windows of every kind, 0 asks for slot order, and the handlers get a null
    // block.
    vw_view_window_broadcast(document_id, -1, 0, message, nullptr);
}

} // namespace

void vwo_view_window_old_hooks_install()
{
    dc_hooks.document_windows_broadcast = hook_document_windows_broadcast;
}

void vwo_view_window_old_test_reset()
{
    // The loop stops before the -1 row, so that row keeps vw_test_table.
    for (FN_DIRECTORY_RECORD_TYPE* row = vwt_function_directory; row->table_id != -1; ++row) row->table = nullptr;
}
