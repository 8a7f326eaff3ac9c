/*
 * Keeps a stack of progress windows for long operations and lets the operation report to the
 * innermost one through free functions. Opening links the new window to the one before it, and
 * ending goes back along that link. The setters for texts and progress values also run a throttled
 * event pass, which is how a click on Cancel gets in while the operation works. The click becomes
 * a pending error that the setters answer with, so the operation must look at their results to
 * stop.
 */
#include "stw_status_window.h"

#include <string>

#include "clr_color.h"
#include "cm_command_mgr.h"
#include "dgt_dialog_template.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_graphic_mgr.h"
#include "veh_view_hooks.h"
#include "pl_clock.h"
#include "pl_controls.h"
#include "pl_window.h"
#include "smc_small_controls.h"
#include "vw_view_window.h"

int32_t stw_status_mode = 1;
stw_status_window_class* stw_status_window_obj = nullptr;

namespace {

// The user's cancel.
constexpr int32_t kStwUserCancel = EM_ERROR_USER_CANCELLED;
constexpr int16_t kStwWindowKind = 0;
constexpr int16_t kStwWindowDefinition = 5;  // movable modal
constexpr int16_t kStwLayer = 1;

inb_indicator_bar_class* stw_progress_bar()
{
    if (!stw_status_window_obj) return nullptr;
    return dynamic_cast<inb_indicator_bar_class*>(stw_status_window_obj->child_find_f(STW_ITEM_PROGRESS));
}

// The common start of the setters: the abort test, then whether a window takes the change.
bool stw_window_takes_change()
{
    // Tested first because it acts in mode 2, where the answer below is false: a setter that shows
    // nothing still picks up the user's cancel.
    stw_stop_on_user_events();
    return stw_status_mode == 1 && stw_status_window_obj;
}

bool stw_text_set_e(int16_t item, const char* text)
{
    if (stw_window_takes_change() && !em_error_occurred_f() && text) {
        stw_status_window_class* window = stw_status_window_obj;
        if (window->child_find_f(item)) {
            std::string copy(text);
            window->item_string_set_e(item, copy.data());
        }
        window->events_handle_e();
    }
    return em_error_occurred_f();
}

} // namespace

// ---------------------------------------------------------------------------------
// The window

bool stw_status_window_class::status_window_init_e(const char* title, uint8_t cancel_allowed)
{
    last_event_handling_ = 0;
    cancel_allowed_ = cancel_allowed;
    previous_ = nullptr;
    template_set_f(STW_TEMPLATE_ID);
    gm_2d_rect_type r = {40, 20, 100, 100};
    if (init_view_window(kStwWindowKind, -1, &r, 0, title, 0, 0, kStwWindowDefinition, kStwLayer) == -1) return true;
    // The window wraps its items with 5 pixels to spare at the right and bottom.
    gm_2d_rect_type items;
    childrens_bounds_get(&items);
    // Items reaching to 300 across and 80 down give size_set(305, 85).
    size_set(int16_t(items.right + 5), int16_t(items.bottom + 5));
    center_on_screen();
    select();
    update(1);
    if (!em_error_occurred_f()) return false;
    dispose();
    return true;
}

void stw_status_window_class::create_e()
{
    // Its texts and bar change many times between two looks at the window (a frame may
    // name itself many times before the screen is next drawn): each control is drawn
    // when the window is next shown or drawn in, with what it holds then.
    pl::controls_draw_late(window_id_find_f(), true);
    text_font_set(0);
    const int16_t count = dgt_dialog_template_item_count_get_f(template_hndl_);
    for (int16_t item = 1; item <= count; ++item) {
        item_create_f(item);
        // Only a pending error ends the loop; an item that answers 0 without one is passed over.
        if (em_error_occurred_f()) return;
    }
    if (ve_view_class* bar = child_find_f(STW_ITEM_PROGRESS))
        if (auto* item = dynamic_cast<vic_view_item_class*>(bar)) item->idle_change(1);
}

uint8_t stw_status_window_class::item_create_f(int16_t item)
{
    if (item == STW_ITEM_CANCEL) {
        // Without cancelling allowed there is no Cancel button; the item counts as made.
        if (!cancel_allowed_) return 1;
        return veh_hooks.template_button_create ? veh_hooks.template_button_create(this, item, 2) : 0;
    }
    if (item == STW_ITEM_PROGRESS) {
        gm_2d_rect_type r;
        if (!template_item_bounds_get_f(item, &r)) return 0;
        // The range stays 0 to 0 until the operation sets or extends it.
        return inb_indicator_bar_class::indicator_bar_create_f(this, item, r.top, r.left, r.bottom, r.right, 0, 0)
                   ? 1
                   : 0;
    }
    return vwc_view_window_class::item_create_f(item);
}

void stw_status_window_class::color_setup()
{
    gm_color_foreground_set(1);
    clr_window_background_set(active_get_f() ? 25 : 26);
}

int32_t stw_status_window_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    // An error already pending is kept; the cancel is not put on top of it.
    if (child && child->id_get_f() == STW_ITEM_CANCEL && !em_error_occurred_f())
        em_error_report(kStwUserCancel, EM_CLASS_ERROR_MGR);
    return 1;
}

bool stw_status_window_class::events_handle_e()
{
    const uint32_t now = pl::ticks();
    // 0 stands for no pass yet and lets one through at once. After a pass at tick 100, tick 120 is
    // too early and 121 runs the next. The unsigned difference stays right when the tick count
    // wraps.
    if (last_event_handling_ == 0 || now - last_event_handling_ > STW_EVENT_TICKS) {
        // Stamped before the pass, so that a setter called while events are handled does not at
        // once start another pass inside it.
        last_event_handling_ = now;
        if (!em_error_occurred_f()) ev_event_handle_no_wait_e(0);
    }
    return em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// The interface

void stw_status_mode_set(int16_t mode)
{
    // Leaving mode 1 with a window open does not close it: the setters and stw_status_end pass it
    // by until the mode is 1 again.
    stw_status_mode = mode;
}

void stw_status_mode_reset()
{
    stw_status_mode = 1;
}

uint8_t stw_status_initialize_e(const char* title, uint8_t cancel_allowed)
{
    // The silent modes answer 1 as well. Call stw_status_end only after a 0: with an outer window
    // open it would end that one instead.
    if (stw_status_mode != 1 || em_error_occurred_f()) return 1;
    auto* window = new stw_status_window_class;
    if (!window) return 1;
    // A window that could not be made is disposed already.
    if (window->status_window_init_e(title ? title : "", cancel_allowed)) return 1;
    // Paused only once the window exists, so the failures above have nothing to undo;
    // stw_status_end resumes once for each window it ends.
    vw_view_window_idle_pause();
    if (stw_status_window_obj) {
        stw_status_window_obj->hide();
        window->select();
    }
    window->previous_set(stw_status_window_obj);
    stw_status_window_obj = window;
    return 0;
}

void stw_status_end()
{
    if (stw_status_mode != 1 || !stw_status_window_obj) return;
    vw_view_window_idle_resume();
    // Read before dispose, after which the window must not be touched.
    stw_status_window_class* previous = stw_status_window_obj->previous_get_f();
    stw_status_window_obj->dispose();
    stw_status_window_obj = previous;
    if (!previous) return;
    previous->select();
    // Redrawn, and what waited handled, at once.
    for (int i = 0; i < 3; ++i) {
        // Zeroing the stamp lifts the tick limit; without it a pass that follows within 20 ticks
        // of the last would be skipped.
        previous->last_event_handling_set(0);
        previous->events_handle_e();
    }
}

bool stw_status_job_type_name_set_e(const char* text)
{
    return stw_text_set_e(STW_ITEM_JOB_TYPE_NAME, text);
}

bool stw_status_job_object_name_set_e(const char* text)
{
    return stw_text_set_e(STW_ITEM_JOB_OBJECT_NAME, text);
}

bool stw_status_action_name_set_e(const char* text)
{
    return stw_text_set_e(STW_ITEM_ACTION_NAME, text);
}

bool stw_status_action_object_name_set_e(const char* text)
{
    return stw_text_set_e(STW_ITEM_ACTION_OBJECT_NAME, text);
}

bool stw_status_range_change_e(int32_t minimum, int32_t maximum)
{
    if (stw_window_takes_change())
        if (inb_indicator_bar_class* bar = stw_progress_bar()) bar->range_change(minimum, maximum);
    return em_error_occurred_f();
}

bool stw_status_max_increment_e(int32_t amount)
{
    if (stw_window_takes_change())
        if (inb_indicator_bar_class* bar = stw_progress_bar()) bar->max_increment(amount);
    return em_error_occurred_f();
}

bool stw_status_progress_update_e(int32_t value)
{
    if (stw_window_takes_change()) {
        if (inb_indicator_bar_class* bar = stw_progress_bar()) bar->value_change(value);
        // Runs even without a bar; a cancel clicked in this pass is in the answer below.
        stw_status_window_obj->events_handle_e();
    }
    return em_error_occurred_f();
}

bool stw_status_progress_increment_e(int32_t amount)
{
    if (stw_window_takes_change()) {
        if (inb_indicator_bar_class* bar = stw_progress_bar()) bar->value_increment(amount);
        stw_status_window_obj->events_handle_e();
    }
    return em_error_occurred_f();
}

namespace {

uint8_t stw_window_command_run(int16_t command, const char* command_line)
{
    // Held here because the command may open or end status windows of its own, which moves the
    // global. This window must still exist when the command returns, as its layer is put back.
    stw_status_window_class* window = stw_status_window_obj;
    const bool was_active = en_active_get_f();
    en_active_set(1);
    const int16_t layer = window->window_layer_get_f();
    window->window_layer_set(0);
    vw_view_window_layer_maintain();
    const uint8_t result = cm_command_do_typed_f(command, cm_parameter_text(command_line), -1, 1);
    window->window_layer_set(layer);
    en_active_set(was_active ? 1 : 0);
    return result;
}

} // namespace

bool stw_status_command_execute_e(int16_t command)
{
    if (!stw_status_window_obj) cm_command_execute(command);
    else stw_window_command_run(command, nullptr);
    return em_error_occurred_f();
}

int32_t stw_status_command_execute_with_command_line_e(int16_t command, const char* command_line)
{
    // The command's own answer is returned only without a status window; with one open the answer
    // is 0 whatever the command gave.
    if (!stw_status_window_obj)
        return cm_command_do_typed_f(command, cm_parameter_text(command_line), -1, 1);
    stw_window_command_run(command, command_line);
    return 0;
}

void stw_stop_on_user_events()
{
    // The event stays queued, so once the error is cleared the next test reports the cancel again
    // unless something has taken the event.
    if (stw_status_mode != 2 || em_error_occurred_f()) return;
    pl::Event e;
    if (pl::event_available(pl::mask_mouse_down | pl::mask_key_down | pl::mask_auto_key, &e))
        em_error_report(kStwUserCancel, EM_CLASS_ERROR_MGR);
}

void stw_test_reset()
{
    stw_status_window_obj = nullptr;
    stw_status_mode = 1;
}
