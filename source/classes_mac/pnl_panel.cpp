/*
 * Builds a panel in a fixed order and keeps its geometry and child ids consistent afterwards.
 * Initialization joins the panel to its parent, records where the anchors put the items' corner,
 * makes the items and last fits the bounds around them. With a template, that saved corner rather
 * than the bounds is what later layouts and the items' origin rest on. Ids become absolute as
 * children are added, and lookups apply the same shift.
 */
#include "pnl_panel.h"

#include "em_error_mgr.h"
#include "gm_2d.h"
#include "wm_current_window.h"

pnl_panel_class* pnl_panel_class::panel_from_template_create_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                               int16_t top, int16_t left, int16_t bottom,
                                                               int16_t right, const char* title,
                                                               int16_t template_id)
{
    auto* panel = new pnl_panel_class;
    if (!panel) return nullptr;
    panel->panel_from_template_init_e(parent, id, kind, top, left, bottom, right, title, template_id);
    // The init's own answer is dropped: the error stack decides, so an error reported without a
    // true answer also disposes the panel.
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool pnl_panel_class::panel_from_template_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                                 int16_t left, int16_t bottom, int16_t right, const char* title,
                                                 int16_t template_id)
{
    template_set_f(template_id);
    return init_panel_e(parent, id, kind, top, left, bottom, right, title);
}

bool pnl_panel_class::init_panel_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                   int16_t bottom, int16_t right, const char*)
{
    gm_2d_rect_type anchors = {top, left, bottom, right};
    if (init_view(kind, id, &anchors)) return true;
    // Joining the parent comes before the items are made, because a parent that is itself a panel
    // changes this panel's id here. Inside panel 100, a panel with id 5 becomes 106, and its own
    // item 1 must then become 108.
    if (parent && parent->child_add_e(this)) return true;
    wm_current_window_push_set(window_id_find_f());
    if (parent) {
        text_size_set(parent->text_size_get());
        text_font_set(parent->text_font_get());
        text_style_set(parent->text_style_get());
    }
    if (em_error_occurred_f()) {
        wm_current_window_pop();
        return true;
    }
    // The items count from where the anchors put the panel in its parent, also when
    // that parent does not start at the window's corner (a panel inside a panel).
    if (parent) ve_view_class::bounds_calc();
    items_h_ = bounds_.left;
    items_v_ = bounds_.top;
    wm_current_window_pop();
    if (create_e()) return true;
    // The items exist by now, so a panel with a template can be wrapped around them.
    bounds_calc();
    return em_error_occurred_f();
}

bool pnl_panel_class::create_e()
{
    if (!template_hndl_) return false;
    return template_items_create_e();
}

int32_t pnl_panel_class::child_absolute_id_get_f(int32_t relative)
{
    return relative + id_get_f() + 1;
}

int32_t pnl_panel_class::child_relative_id_get_f(int32_t absolute)
{
    return absolute - id_get_f() - 1;
}

bool pnl_panel_class::child_add_e(trc_tree_class* child)
{
    child->id_set(child_absolute_id_get_f(child->id_get_f()));
    return ven_view_enclosure_class::child_add_e(child);
}

ve_view_class* pnl_panel_class::child_find_f(int32_t relative)
{
    return static_cast<ve_view_class*>(child_find_by_id_f(child_absolute_id_get_f(relative)));
}

int32_t pnl_panel_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    if (ve_view_class* parent = parent_get_f()) parent->childs_message_f(child, message, argument);
    return 0;
}

void pnl_panel_class::bounds_calc()
{
    if (!template_hndl_) {
        ve_view_class::bounds_calc();
        return;
    }
    // The anchors say where the items' corner is now; the items, when the panel moved,
    // follow it by the same amount once the enclosure resizes them.
    const int16_t old_h = items_h_, old_v = items_v_;
    if (parent_get_f()) {
        ve_view_class::bounds_calc();
        items_h_ = bounds_.left;
        items_v_ = bounds_.top;
    }
    // The children still lie where the old corner put them. If the corner went from 10 to 30, a
    // first item at 45 gives a wrapped left edge of 45 + 20 = 65. Without a parent the corner is
    // unchanged and the shift is 0.
    gm_2d_rect_type wrapped;
    childrens_bounds_get(&wrapped);
    if (child_count_get_f() > 0) gm_2d_rect_offset(&wrapped, int16_t(items_h_ - old_h), int16_t(items_v_ - old_v));
    bounds_set(&wrapped);
}

void pnl_panel_class::origin_get(int16_t* h, int16_t* v)
{
    if (!template_hndl_) {
        ve_view_class::origin_get(h, v);
        return;
    }
    *h = items_h_;
    *v = items_v_;
}

uint8_t pnl_panel_class::keyboard_enabled_f()
{
    const int32_t count = child_count_get_f();
    // One willing child is enough, and a nested panel answers for its own children in the same
    // way.
    for (int32_t i = 0; i < count; ++i) {
        ve_view_class* child = child_get_f(i);
        if (child && child->keyboard_enabled_f()) return 1;
    }
    return 0;
}

uint8_t pnl_panel_class::keyboard_focus_clear_f(unsigned char force)
{
    return ve_view_class::keyboard_child_clear_f(force);
}
