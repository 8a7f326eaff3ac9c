/*
 * Puts a pop-up on a menu of its own and keeps that menu turned to match the skeleton view that
 * owns the control. Creation makes the menu, then the pop-up on its id, and last joins the
 * skeleton view. Changes then come in through the owner_items methods to owner_changed, which
 * fetches the joint transform and touches the control. A choice goes the other way, to the owner's
 * axis_change. The owner and the menu are looked up on each use, so a missing one has to be
 * expected there.
 */
#include "tac_twist_axis_control.h"

#include "em_error_mgr.h"
#include "skv_skeleton_view.h"
#include "tam_twist_axis_menu.h"
#include "ven_view_enclosure.h"
#include "vic_view_item_class.h"

namespace {

constexpr int16_t kCellMargin = 3;
// A control hardly wider than high leaves no room for its title: smallest text.
constexpr int16_t kNarrowControl = 9;

skv_skeleton_view* owner_view(tac_twist_axis_control* control)
{
    // Gives null when there is no owner or the owner is no skeleton view, so callers test the
    // result.
    return dynamic_cast<skv_skeleton_view*>(control->owner_item_get_f());
}

} // namespace

tac_twist_axis_control* tac_twist_axis_control::twist_axis_control_create_from_template_f(
    ven_view_enclosure_class* enclosure, int16_t id, const char* menu_title, skv_skeleton_view* skeleton_view)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1] = "";
    if (!enclosure || !enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return twist_axis_control_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, menu_title,
                                       skeleton_view);
}

tac_twist_axis_control* tac_twist_axis_control::twist_axis_control_create_f(ve_view_class* parent, int16_t id,
                                                                            int16_t top, int16_t left,
                                                                            int16_t bottom, int16_t right,
                                                                            const char* title, const char* menu_title,
                                                                            skv_skeleton_view* skeleton_view)
{
    auto* control = new tac_twist_axis_control;
    if (!control) return nullptr;
    if (control->twist_axis_control_init_e(parent, id, top, left, bottom, right, title, menu_title, skeleton_view) ||
        em_error_occurred_f()) {
        control->dispose();
        return nullptr;
    }
    return control;
}

bool tac_twist_axis_control::twist_axis_control_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                       int16_t bottom, int16_t right, const char* title,
                                                       const char* menu_title, skv_skeleton_view* skeleton_view)
{
    // The menu comes first because the pop-up is built on its id. A control 40 wide and 20 high
    // gets cells of 37 by 17.
    tam_twist_axis_menu_class* menu = tam_twist_axis_menu_class::twist_axis_menu_create_f(
        menu_title, int16_t(right - left - kCellMargin), int16_t(bottom - top - kCellMargin), 0);
    if (!menu) {
        // A true result promises a pending error, so a general one is reported, but not on top of
        // one the menu's creation left.
        if (!em_error_occurred_f()) em_error_report(EM_ERROR_INTERNAL, EM_CLASS_ERROR_MGR);
        return true;
    }
    if (popup_menu_view_init_e(parent, id, top, left, bottom, right, title, menu->menu_id_get_f(), 1)) return true;
    // A control of 29 by 20 differs by 9 and gets text size 1; one of 30 by 20 keeps its size.
    if ((right - left) - (bottom - top) <= kNarrowControl) text_size_set(1);
    // Joining comes last, so a control whose pop-up failed is not attached. A null skeleton_view
    // is accepted and leaves the control unattached here.
    if (!em_error_occurred_f() && skeleton_view) skeleton_view->control_add_e(this);
    return em_error_occurred_f();
}

void tac_twist_axis_control::dispose()
{
    // The control made its menu: the menu's object (and with it the menu) goes too.
    menu_object_dispose();
    pmv_popup_menu_view::dispose();
}

tam_twist_axis_menu_class* tac_twist_axis_control::twist_axis_menu_get_f()
{
    return dynamic_cast<tam_twist_axis_menu_class*>(mnc_menu_class::menu_object_get_f(menu_id_get_f()));
}

void tac_twist_axis_control::transforms_fetch()
{
    skv_skeleton_view* owner = owner_view(this);
    tam_twist_axis_menu_class* menu = twist_axis_menu_get_f();
    if (!owner || !menu) return;
    // Starts as the identity, a valid rotation that turns nothing.
    quaternion q{1, {0, 0, 0}};
    owner->total_joint_xfms_get(&q);
    menu->transforms_set(&q);
}

void tac_twist_axis_control::owner_changed(int32_t)
{
    transforms_fetch();
    touch(nullptr);
}

void tac_twist_axis_control::owner_items_view_changed(int32_t what)
{
    // Other kinds of view change leave the menu's transforms as they are.
    if (what == 0) owner_changed(what);
}

void tac_twist_axis_control::owner_items_contents_changed(int32_t what)
{
    owner_changed(what);
}

void tac_twist_axis_control::owner_items_selection_changed(int32_t what)
{
    owner_changed(what);
}

void tac_twist_axis_control::item_choosen_handle(int16_t item)
{
    // Menu items count from 1 and axis codes from 0: item 4 sets axis 3, which is -X.
    if (skv_skeleton_view* owner = owner_view(this)) owner->axis_change(this, char(item - 1));
}
