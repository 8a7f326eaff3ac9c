// The panel: a reusable group of items laid out by its own dialog-item template and
// placed inside a window, a dialog or another panel. Inside the panel its children
// are addressed by their template item numbers (relative ids); in the view tree they
// carry absolute ids, relative + the panel's id + 1, so that several panels whose
// items are all numbered from 1 can sit in one dialog without their ids colliding.
#pragma once

#include <cstdint>

#include "ven_view_enclosure.h"

class pnl_panel_class : public ven_view_enclosure_class {
public:
    // A panel from template `template_id` (a template id that names none gives a panel
    // without items); null, the panel disposed, when an error is pending afterwards.
    static pnl_panel_class* panel_from_template_create_f(ve_view_class* parent, int16_t id, int16_t kind,
                                                         int16_t top, int16_t left, int16_t bottom, int16_t right,
                                                         const char* title, int16_t template_id);
    bool panel_from_template_init_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left,
                                    int16_t bottom, int16_t right, const char* title, int16_t template_id);
    // Placed by its anchors in the parent, its items made; a panel with a template
    // then wraps its items exactly. Whether an error is pending. Panels have no title.
    bool init_panel_e(ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom,
                      int16_t right, const char* title);

    int32_t child_absolute_id_get_f(int32_t relative);
    int32_t child_relative_id_get_f(int32_t absolute);

    // The child arrives with its relative id and is stored under the absolute one.
    bool child_add_e(trc_tree_class* child) override;
    // The direct child with template item number `relative`.
    ve_view_class* child_find_f(int32_t relative) override;
    // Passed unchanged to the parent, with the child as sender; the panel answers 0.
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override;
    void bounds_calc() override;
    // The corner the items' template rectangles count from.
    void origin_get(int16_t* h, int16_t* v) override;
    uint8_t keyboard_enabled_f() override;
    uint8_t keyboard_focus_clear_f(unsigned char force) override;

    // Makes the template's items; without a template nothing and no error. Derived
    // panels add their own items here.
    virtual bool create_e();

private:
    // Where the anchors place the panel's top-left corner, from which the items count;
    // the wrapped bounds start at the first item instead.
    int16_t items_h_;
    int16_t items_v_;
};
