#include "sc_scroll_bar.h"

#include "em_error_mgr.h"
#include "en_environment.h"
#include "veh_view_hooks.h"
#include "pl_controls.h"
#include "pl_window.h"
#include "vi_view_item.h"

namespace {

constexpr int32_t kScNoControl = 2;

pl::Rect sc_pl(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

int32_t sc_control(vic_scroll_info_type** record)
{
    if (!record || !(*record)->scroll_bar) return 0;
    return (*record)->scroll_bar->control_get_f();
}

int32_t sc_scale(vic_scroll_info_type** record)
{
    return (*record)->bar_scale > 0 ? (*record)->bar_scale : 1;
}

void* sc_hook_create(void* item_object, int16_t bar_id, int16_t top, int16_t left, int16_t bottom, int16_t right,
                     void* info)
{
    auto* item = static_cast<vic_view_item_class*>(item_object);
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
    if (!bar) return nullptr;
    if (bar->init_view_item_e(parent, id, SC_ITEM_KIND, top, left, bottom, right, 0, "")) {
        bar->dispose();
        return nullptr;
    }
    bar->info_ = info;
    const int32_t window = bar->window_id_find_f();
    if (window > 0 && info) {
        (*info)->bar_scale = 0;
        const int16_t definition = en_appearance_version > 0 ? 386 : 16;
        bar->control_ = pl::control_create(window, sc_pl(bar->bounds_), "", bar->visable_get_f() != 0,
                                           int16_t((*info)->value), int16_t((*info)->min), int16_t((*info)->max),
                                           definition, reinterpret_cast<intptr_t>(bar));
        if (!bar->control_) em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
    }
    if (em_error_occurred_f()) {
        bar->info_ = nullptr;
        bar->dispose();
        return nullptr;
    }
    return bar;
}

void sc_scroll_bar_class::dispose()
{
    if (control_) pl::control_dispose(control_);
    control_ = 0;
    if (info_ && (*info_)->scroll_bar == this) (*info_)->scroll_bar = nullptr;
    info_ = nullptr;
    vic_view_item_class::dispose();
}

void sc_scroll_bar_class::update(unsigned char)
{
    vic_view_item_class::update(0);
}

void sc_scroll_bar_class::draw()
{
    if (control_ && visable_f()) pl::control_draw(control_);
}

void sc_scroll_bar_class::resize()
{
    vic_view_item_class::resize();
    if (!control_) {
        // While the bar is being made its control does not exist yet.
        if (info_) em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
        return;
    }
    pl::control_hide(control_);
    gm_2d_rect_type r = bounds_;
    // An edge on the window's edge moves out by one, under the window's frame.
    if (r.top == 0) r.top = -1;
    if (r.left == 0) r.left = -1;
    pl::control_move(control_, r.left, r.top);
    pl::control_size(control_, int16_t(r.right - r.left), int16_t(r.bottom - r.top));
    if (visable_f() && active_get_f()) pl::control_show(control_);
}

void sc_scroll_bar_class::activate()
{
    vic_view_item_class::activate();
    if (control_ && visable_f()) {
        pl::control_activate(control_);
        pl::control_show(control_);
    }
}

void sc_scroll_bar_class::deactivate()
{
    vic_view_item_class::deactivate();
    if (control_) pl::control_deactivate(control_);
}

uint8_t sc_scroll_bar_class::click_f(gm_2d_point_type* point, int32_t, int32_t)
{
    if (!control_) {
        em_error_report(kScNoControl, EM_CLASS_VIEW_ITEM);
        return 0;
    }
    if (!info_ || (*info_)->min == (*info_)->max) return 0;
    vic_view_item_class* item = (*info_)->owner_item;
    if (!item) return 0;
    const pl::Point p{point->y, point->x};
    const int16_t part = pl::control_find_part(control_, p);
    const int32_t units = (*info_)->increment > 0 ? (*info_)->increment : 1;
    const int32_t extent = (*info_)->axis == 0 ? item->width_get_f() : item->height_get_f();
    int32_t page = extent / units - 1;
    if (page <= 0) page = 1;
    switch (part) {
    case pl::control_part_thumb: (*info_)->previous_value = (*info_)->value; (*info_)->bar_tracking = 0; break;
    case pl::control_part_up: (*info_)->bar_tracking = -1; break;
    case pl::control_part_down: (*info_)->bar_tracking = 1; break;
    case pl::control_part_page_up: (*info_)->bar_tracking = -page; break;
    case pl::control_part_page_down: (*info_)->bar_tracking = page; break;
    default: return 0;
    }
    pl::control_track(control_, p, sc_scroll_action_proc_pas, info_);
    return 1;
}

void sc_scroll_value_set(vic_scroll_info_type** record, int32_t value)
{
    if (!record) return;
    (*record)->value = value;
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
    if (part == pl::control_part_none) return;
    auto** record = static_cast<vic_scroll_info_type**>(user);
    if (!record) return;
    const int32_t step = part == pl::control_part_thumb ? 0 : (*record)->bar_tracking;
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
    if (window > 0) pl::window_scroll_rect(window, sc_pl(bounds), int16_t(-dx), int16_t(-dy));
    ve_view_class* parent = item->parent_get_f();
    if (parent && parent->draw_flag_get_f()) item->update(0);
    ve_view_class::current_view_pop();
}

void sc_function_draw(sc_scroll_bar_class* item)
{
    if (item) item->draw();
}

void sc_scroll_bar_hooks_install()
{
    veh_hooks.scroll_bar_create = sc_hook_create;
    veh_hooks.scroll_bar_value_set = sc_hook_value_set;
    veh_hooks.scroll_bar_dispose = sc_hook_dispose;
    veh_hooks.view_item_scroll = [](void* item, int32_t dh, int32_t dv) {
        sc_view_item_scroll(static_cast<vic_view_item_class*>(item), dh, dv);
    };
}
