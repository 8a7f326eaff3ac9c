// Old items: each virtual operation becomes the numbered message of the item's kind.
#include "vio_view_item_old.h"

#include "em_error_mgr.h"
#include "vi_view_item.h"
#include "vwo_view_window_old.h"

// The item is pushed and popped even when the kind has no handler, so the pair stays balanced on
// both paths and `result` then receives 0. The return value tells only whether a handler was
// found; color_setup and cursor_set use it to decide whether the inherited behaviour has to step
// in.
bool vio_view_item_old_class::send_pushed_f(int16_t message, void* block, int32_t* result)
{
    vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), message);
    current_view_push_set();
    const int32_t answer = handler ? handler(this, block) : 0;
    current_view_pop();
    if (result) *result = answer;
    return handler != nullptr;
}

// The kind's handler is told first, while the item is still whole. The inherited dispose comes
// last, and nothing here touches the item after it.
void vio_view_item_old_class::dispose()
{
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_DISPOSE))
        handler(this, nullptr);
    vic_view_item_class::dispose();
}

void vio_view_item_old_class::clear(gm_2d_rect_type* rect)
{
    if (!visable_get_f()) return;
    // A null `rect` stands for the whole item. The handler finds the bounds in its block in that
    // case, while the inherited clear gets the caller's pointer as it came, null included.
    VW_FUNCTION_PARAMETER_TYPE block{};
    if (rect)
        block.clear.rect = *rect;
    else
        bounds_get(&block.clear.rect);
    current_view_push_set();
    // color_setup may push and pop the item once more by itself; the push around it keeps the item
    // current for the clearing that follows.
    color_setup();
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_CLEAR))
        handler(this, &block);
    else
        vic_view_item_class::clear(rect);
    current_view_pop();
}

// A kind without a draw handler draws nothing here; the inherited draw is not called in its place.
void vio_view_item_old_class::draw()
{
    // The caller has pushed the item already.
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_DRAW)) handler(this, nullptr);
}

void vio_view_item_old_class::idle()
{
    if (idle_flag_get_f()) send_pushed_f(VI_MESSAGE_IDLE, nullptr);
}

uint8_t vio_view_item_old_class::key(int32_t character, int32_t, int32_t modifiers, int32_t when)
{
    if (!enable_get_f() || !visable_f() || !vi_item_function_get_f(kind_get_f(), VI_MESSAGE_KEY)) return 0;
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.key.modifiers = modifiers;
    // Only the low byte is passed on, which undoes a sign extension such as the one in
    // vw_view_window_key: -23 becomes 233 again.
    block.key.character = uint8_t(character);
    block.key.time = when;
    // The key counts as taken unless the handler writes 0 here, so a handler that ignores the
    // field swallows the key.
    block.key.handled = 1;
    send_pushed_f(VI_MESSAGE_KEY, &block);
    return block.key.handled;
}

void vio_view_item_old_class::color_setup()
{
    if (!send_pushed_f(VI_MESSAGE_COLOR_SETUP, nullptr)) vic_view_item_class::color_setup();
}

void vio_view_item_old_class::activate()
{
    // This test limits the message to real changes: activating an active item sends nothing. The
    // inherited activation runs before the message, so the handler meets an item that has already
    // been through it.
    if (active_get_f()) return;
    vic_view_item_class::activate();
    send_pushed_f(VI_MESSAGE_ACTIVATE, nullptr);
}

void vio_view_item_old_class::deactivate()
{
    if (!active_get_f()) return;
    vic_view_item_class::deactivate();
    send_pushed_f(VI_MESSAGE_DEACTIVATE, nullptr);
}

uint8_t vio_view_item_old_class::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (!enable_get_f() || !visable_get_f()) return 0;
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.mouse.modifiers = modifiers;
    if (point) block.mouse.point = *point;
    block.mouse.time = when;
    // The push is made here and not left to send_pushed_f, because the colours must be set up and
    // the handler run under the same current view.
    current_view_push_set();
    color_setup();
    vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_CLICK);
    if (handler) handler(this, &block);
    current_view_pop();
    // The answer means that the kind has a click handler; what the handler itself returned is
    // dropped.
    return handler ? 1 : 0;
}

void vio_view_item_old_class::cursor_set(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    if (enable_get_f() && visable_get_f()) {
        VW_FUNCTION_PARAMETER_TYPE block{};
        block.mouse.modifiers = modifiers;
        if (point) block.mouse.point = *point;
        block.mouse.time = when;
        if (send_pushed_f(VI_MESSAGE_CURSOR, &block)) return;
        // A kind without a cursor handler falls back to the inherited cursor, run with the item
        // pushed as the handler would have been.
        current_view_push_set();
        vic_view_item_class::cursor_set(point, modifiers, when);
        current_view_pop();
        return;
    }
    vic_view_item_class::cursor_set(point, modifiers, when);
}

void vio_view_item_old_class::resize()
{
    vic_view_item_class::resize();
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_RESIZE))
        handler(this, nullptr);
}

bool vio_view_item_old_class::create_e()
{
    // The handler gets the address of a local copy, so anything it writes there is lost on return.
    // It reports failure by posting an error, since its answer is not looked at.
    int32_t user_data = user_data_get_f();
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_CREATE))
        handler(this, &user_data);
    return em_error_occurred_f();
}

void vio_view_item_old_class::scroll_setup(int32_t h, int32_t v)
{
    VW_FUNCTION_PARAMETER_TYPE block{};
    block.scroll_setup.a = h;
    block.scroll_setup.b = v;
    // Cleared before the call, so that an answer from an earlier setup cannot be read as this
    // one's.
    scroll_setup_result_ = 0;
    if (vi_item_function_type handler = vi_item_function_get_f(kind_get_f(), VI_MESSAGE_SCROLL_SETUP))
        scroll_setup_result_ = handler(this, &block);
}

void vio_view_item_old_class::track(gm_2d_point_type* point)
{
    if (!enable_get_f() || !visable_f()) return;
    VW_FUNCTION_PARAMETER_TYPE block{};
    if (point) block.track.point = *point;
    send_pushed_f(VI_MESSAGE_TRACK, &block);
}

uint8_t vio_view_item_old_class::updatable_f()
{
    if (!vi_item_kind_listed_f(kind_get_f())) return 1;
    return vi_item_function_get_f(kind_get_f(), VI_MESSAGE_DRAW) ? 1 : 0;
}

vio_view_item_old_class* view_item_create_f(ve_view_class* parent, int16_t item_id, int16_t item_kind, int16_t top,
                                            int16_t left, int16_t bottom, int16_t right, int32_t user_data,
                                            const char* title)
{
    auto* item = new vio_view_item_old_class;
    if (!item) return nullptr;   // the memory manager has posted its error
    // The second test catches an error left pending although the initialisation answered success.
    // Either way the item goes through dispose, which sends the kind's dispose message, so that
    // handler can meet an item that was only partly set up.
    if (item->init_view_item_e(parent, item_id, item_kind, top, left, bottom, right, user_data, title ? title : "") ||
        em_error_occurred_f()) {
        item->dispose();
        return nullptr;
    }
    return item;
}
