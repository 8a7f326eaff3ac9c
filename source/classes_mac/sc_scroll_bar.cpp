/*
 * Connects scroll bar controls of the window layer to the axis records of scrolled items.
 * Programmatic changes run from the record to the control, divided by the record's scale; user
 * changes run back from the control, multiplied by it, and end in a scroll of the record's owner
 * item. The bar, the setters and the tracking callback share that record through its handle, so it
 * has to outlive the bar. The install function must run before the framework can create bars
 * through its hooks or send them messages. When a maximum changes the scale, the value has to be
 * set after it.
 */
#include "sc_scroll_bar.h"

#include "clr_color.h"
#include "em_error_mgr.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "en_environment.h"
#include "veh_view_hooks.h"
#include "pl_controls.h"
#include "pl_window.h"

namespace {

constexpr int32_t kScNoControl = 2;

pl::Rect sc_pl(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

// Answers 0 while the record has no bar, which lets the setters below store their numbers before a
// bar exists and after it is gone.
int32_t sc_control(vic_scroll_info_type** record)
{
    if (!record || !(*record)->scroll_bar) return 0;
    return (*record)->scroll_bar->control_get_f();
}

// A scale of 0, as creation leaves it, counts as 1; multiplying by it directly would turn every
// control position into 0.
int32_t sc_scale(vic_scroll_info_type** record)
{
    return (*record)->bar_scale > 0 ? (*record)->bar_scale : 1;
}

void* sc_hook_create(void* item_object, int16_t bar_id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                     void* info)
{
    auto* item = static_cast<vic_view_item_class*>(item_object);
    // The bar becomes a sibling of the item it scrolls; an item without a parent holds the bar
    // itself.
    ve_view_class* parent = item->parent_get_f() ? item->parent_get_f() : item;
    return sc_scroll_bar_class::scroll_bar_create_f(parent, bar_id, top, left, bottom, right,
                                                    static_cast<vic_scroll_info_type**>(info));
}

void sc_hook_value_set(void* info, int32_t value)
{
    sc_scroll_value_set(static_cast<vic_scroll_info_type**>(info), value);
}

void sc_hook_dispose(void* bar)
{
    static_cast<sc_scroll_bar_class*>(bar)->dispose();
}

} // namespace

sc_scroll_bar_class* sc_scroll_bar_class::scroll_bar_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                              int16_t left, int16_t bottom, int16_t right,
                                                              vic_scroll_info_type** info)
{
    auto* bar = new sc_scroll_bar_class;
    // The record first: the create message makes the control from it.
    bar->info_ = info;
    if (bar->init_view_item_e(parent, id, SC_ITEM_KIND, top, left, bottom, right, 0, "") || em_error_occurred_f()) {
        // With the record dropped first, dispose() leaves the record untouched.
        bar->info_ = nullptr;
        bar->dispose();
        return nullptr;
    }
    // A window activates its items when it becomes active: a bar made in a window that is
    // active already is activated here, or it would stay hidden.
    if (parent && parent->active_get_f()) bar->activate();
    return bar;
}

void sc_scroll_bar_class::dispose()
{
    if (const int32_t control = machine_data_get_f()) pl::control_dispose(control);
    machine_data_set(0);
    // The record's pointer is cleared only if it still names this bar, so a bar that has taken its
    // place stays connected.
    if (info_ && (*info_)->scroll_bar == this) (*info_)->scroll_bar = nullptr;
    info_ = nullptr;
    vio_view_item_old_class::dispose();
}

void sc_scroll_bar_class::hide()
{
    if (!visable_get_f()) return;
    if (const int32_t control = machine_data_get_f()) pl::control_hide(control);
    vio_view_item_old_class::hide();
}

void sc_scroll_bar_class::show()
{
    if (visable_get_f()) return;
    vio_view_item_old_class::show();
    if (const int32_t control = machine_data_get_f())
        if (active_get_f()) pl::control_show(control);
}

namespace {

vic_scroll_info_type** sc_record(ve_view_class* item)
{
    // The cast gives null for an item of another class, and the callers then act as if there were
    // no record.
    auto* bar = dynamic_cast<sc_scroll_bar_class*>(item);
    return bar ? bar->info_get_f() : nullptr;
}

} // namespace

int32_t sc_function_create(ve_view_class* item, void*)
{
    auto* bar = dynamic_cast<vic_view_item_class*>(item);
    vic_scroll_info_type** info = sc_record(item);
    if (!bar || !info) return 0;
    const int32_t window = bar->window_id_find_f();
    // Outside a window the bar simply stays without a control and no error is reported.
    if (window <= 0) return 0;
    (*info)->bar_scale = 0;
    gm_2d_rect_type bounds;
    bar->bounds_get(&bounds);
    // sc_function_click() tests the same condition to choose between live and single-step thumb
    // tracking, so the two tests must stay in agreement.
    const int16_t definition = en_appearance_version > 0 ? 386 : 16;
    const int32_t control =
        pl::control_create(window, sc_pl(bounds), "", true, int16_t((*info)->value), int16_t((*info)->min),
                           int16_t((*info)->max), definition, reinterpret_cast<intptr_t>(bar));
    // The message answers 0 even here; scroll_bar_create_f() learns of the failure from the error
    // stack and disposes the bar.
    if (!control) {
        em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
        return 0;
    }
    bar->machine_data_set(control);
    return 0;
}

int32_t sc_function_resize(ve_view_class* item, void*)
{
    const int32_t control = vi_view_item_machine_data_get_f(item);
    if (!control) {
        em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
        return 0;
    }
    const int32_t window = pl::control_window(control);
    // The control is hidden while it moves, and stays hidden if the item is invisible or inactive.
    pl::control_hide(control);
    gm_2d_rect_type r;
    vi_view_item_bounds_get(item, &r);
    // An edge on the window's edge moves out by one, under the window's frame.
    if (r.top == 0) r.top = -1;
    // The size is computed after this change, so the far edge stays put: left 0 and right 16
    // become left -1 and width 17.
    if (r.left == 0) r.left = -1;
    pl::control_move(control, r.left, r.top);
    pl::control_size(control, int16_t(r.right - r.left), int16_t(r.bottom - r.top));
    if (vi_view_item_visable_get_f(item) && vi_view_item_active_get_f(item)) {
        pl::control_show(control);
        const pl::Rect drawn = pl::control_bounds(control);
        pl::window_validate(window, &drawn);
    }
    return 0;
}

int32_t sc_function_deactivate(ve_view_class* item, void*)
{
    const int32_t control = vi_view_item_machine_data_get_f(item);
    if (!control) return 0;
    // The frame is taken from the control rather than the item, since resizing may have put the
    // control's edge one pixel outside the item's bounds.
    const pl::Rect b = pl::control_bounds(control);
    gm_2d_rect_type frame{b.top, b.left, b.bottom, b.right};
    gm_2d_rect_type inside = frame;
    gm_2d_rect_inset(&inside, 1, 1);
    // A control hidden already has nothing on the screen to leave behind.
    if (!pl::control_visible(control)) return 0;
    pl::control_hide(control);
    // The window layer erases the whole control; the frame is drawn back so that only
    // its inside reads as empty.
    gm_clip_push_set(&inside);
    clr_window_background_set(25);
    gm_2d_rect_clear(&inside);
    gm_clip_pop();
    gm_color_foreground_set(1);
    gm_2d_rect_frame(&frame);
    return 0;
}

int32_t sc_function_activate(ve_view_class* item, void*)
{
    const int32_t control = vi_view_item_machine_data_get_f(item);
    if (!control || !vi_view_item_visable_get_f(item)) return 0;
    // Deactivating hid the control: it comes back with or without the program's own look.
    pl::control_show(control);
    if (en_appearance_version <= 0) vi_view_item_touch(item, nullptr);
    return 0;
}

int32_t sc_function_click(ve_view_class* item, void* block)
{
    vic_scroll_info_type** info = sc_record(item);
    vic_view_item_class* scrolled = info ? (*info)->owner_item : nullptr;
    const int32_t control = vi_view_item_machine_data_get_f(item);
    if (!control) {
        em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
        return 0;
    }
    // This test comes after the one for a missing control, so a bar with an empty range still
    // reports that error.
    if (!info || !scrolled || !block || (*info)->min == (*info)->max) return 0;
    const gm_2d_point_type point = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block)->mouse.point;
    const pl::Point p{point.y, point.x};
    const int16_t part = pl::control_find_part(control, p);
    const int32_t units = (*info)->increment > 0 ? (*info)->increment : 1;
    const int32_t extent = (*info)->axis == 0 ? scrolled->width_get_f() : scrolled->height_get_f();
    // A page keeps one unit of the old view in sight: an extent of 200 with an increment of 16
    // gives 12 - 1 = 11 units. An extent of 20 gives 1 - 1 = 0, which is raised to 1 so that a
    // page click still moves.
    int32_t page = extent / units - 1;
    if (page <= 0) page = 1;
    switch (part) {
    case pl::control_part_thumb:
        (*info)->previous_value = (*info)->value;
        (*info)->bar_tracking = 0;
        if (en_appearance_version <= 0) {
            // Without live scrolling the item follows once, where the thumb is let go.
            if (pl::control_track(control, p, nullptr, nullptr) != pl::control_part_thumb) return 0;
            const int32_t value = int32_t(pl::control_value(control)) * sc_scale(info);
            if (vi_item_scroll_value_set_f(scrolled, (*info)->axis, value) == 1) vi_view_item_scroll(scrolled);
            return 0;
        }
        break;
    case pl::control_part_up: (*info)->bar_tracking = -1; break;
    case pl::control_part_down: (*info)->bar_tracking = 1; break;
    case pl::control_part_page_up: (*info)->bar_tracking = -page; break;
    case pl::control_part_page_down: (*info)->bar_tracking = page; break;
    default: return 0;
    }
    // The record goes along as the callback's user data, and the callback reads the step from it,
    // so bar_tracking must be set before tracking starts.
    pl::control_track(control, p, sc_scroll_action_proc_pas, info);
    return 0;
}

// The casts hide a wrong signature from the compiler, so each function named here must keep the
// same parameters and result. The -1 entry closes the table and has to stay last.
const FN_TABLE_RECORD_TYPE sc_item_function_table_scroll[] = {
    {VI_MESSAGE_CREATE, reinterpret_cast<fn_function_ptr_type>(&sc_function_create)},
    {VI_MESSAGE_RESIZE, reinterpret_cast<fn_function_ptr_type>(&sc_function_resize)},
    {VI_MESSAGE_CLICK, reinterpret_cast<fn_function_ptr_type>(&sc_function_click)},
    {VI_MESSAGE_DEACTIVATE, reinterpret_cast<fn_function_ptr_type>(&sc_function_deactivate)},
    {VI_MESSAGE_ACTIVATE, reinterpret_cast<fn_function_ptr_type>(&sc_function_activate)},
    {-1, nullptr},
};

void sc_scroll_value_set(vic_scroll_info_type** record, int32_t value)
{
    if (!record) return;
    (*record)->value = value;
    // The division rounds down: at scale 4 the values 50000 to 50003 all put the control at 12500,
    // while the record keeps the exact number.
    if (const int32_t control = sc_control(record))
        pl::control_value_set(control, int16_t((*record)->bar_scale > 0 ? value / (*record)->bar_scale : value));
}

void sc_scroll_min_set(vic_scroll_info_type** record, int32_t minimum)
{
    if (!record) return;
    (*record)->min = minimum;
    if (const int32_t control = sc_control(record)) pl::control_minimum_set(control, int16_t(minimum));
}

void sc_scroll_max_set(vic_scroll_info_type** record, int32_t maximum)
{
    if (!record) return;
    (*record)->max = maximum;
    (*record)->bar_scale = maximum <= 32767 ? 1 : maximum / 32767 + 1;
    if (const int32_t control = sc_control(record))
        pl::control_maximum_set(control, int16_t(maximum / (*record)->bar_scale));
}

void sc_scroll_action_proc_pas(int32_t control, int16_t part, void* user)
{
    // No part means the pointer has left the pressed part while the button is held, so scrolling
    // pauses.
    if (part == pl::control_part_none) return;
    auto** record = static_cast<vic_scroll_info_type**>(user);
    if (!record) return;
    // During a thumb drag the control already holds the new position, so nothing is added.
    const int32_t step = part == pl::control_part_thumb ? 0 : (*record)->bar_tracking;
    // The step is added before scaling: from 12500 at scale 4 an arrow gives 12501 * 4 = 50004.
    // Nothing is limited here, so a page of 11 up from 7 at scale 1 hands -4 to the item's value
    // setter.
    const int32_t value = (int32_t(pl::control_value(control)) + step) * sc_scale(record);
    vic_view_item_class* item = (*record)->owner_item;
    if (!item) return;
    if (vi_item_scroll_value_set_f(item, (*record)->axis, value) == 1) vi_view_item_scroll(item);
}

void sc_view_item_scroll(vic_view_item_class* item, int32_t dx, int32_t dy)
{
    if (!item) return;
    item->current_view_push_set();
    item->scroll_setup(dx, dy);
    const int32_t window = item->window_id_find_f();
    gm_2d_rect_type bounds;
    item->bounds_get(&bounds);
    // The pixels move against the scroll: a value that grows by 10 shifts the picture by -10.
    // Without a window this step is skipped, but the setup before it and the redraw after it still
    // apply.
    if (window > 0) pl::window_scroll_rect(window, sc_pl(bounds), int16_t(-dx), int16_t(-dy));
    ve_view_class* parent = item->parent_get_f();
    if (parent && parent->draw_flag_get_f()) item->update(0);
    ve_view_class::current_view_pop();
}

int32_t sc_function_draw(ve_view_class* item, void*)
{
    const int32_t control = vi_view_item_machine_data_get_f(item);
    if (control && vi_view_item_visable_get_f(item)) pl::control_draw(control);
    return 0;
}

void sc_scroll_bar_hooks_install()
{
    // The hooks carry untyped pointers that the adapters cast back without a check, so a caller
    // must pass exactly the type each adapter names.
    veh_hooks.scroll_bar_create = sc_hook_create;
    veh_hooks.scroll_bar_value_set = sc_hook_value_set;
    veh_hooks.scroll_bar_dispose = sc_hook_dispose;
    veh_hooks.view_item_scroll = [](void* item, int32_t dh, int32_t dv) {
        sc_view_item_scroll(static_cast<vic_view_item_class*>(item), dh, dv);
    };
    vi_function_table_set(SC_ITEM_KIND, sc_item_function_table_scroll);
}
