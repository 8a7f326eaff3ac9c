/*
 * Draws a titled frame around a group of dialog items, either through a platform control or by
 * hand. When the appearance version is above 0 and a window is found, init makes the control, and
 * showing, hiding, resizing and drawing are passed on to it; with control_ at 0, draw paints the
 * frame and title itself. The frame stays passive behind the items: it takes no hits, clears
 * nothing and repaints only where an update touches it.
 */
#include "bdv_border_view.h"

#include <cstring>

#include "em_error_mgr.h"
#include "en_environment.h"
#include "pl_controls.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "st_strings.h"
#include "ven_view_enclosure.h"

namespace {

// The title starts this far from the frame's left edge.
constexpr int16_t kBdvTitleIndent = 8;

} // namespace

bdv_border_view* bdv_border_view::create_border_view_f(ve_view_class* parent, int16_t id, int16_t top,
                                                       int16_t left, int16_t bottom, int16_t right, char* title)
{
    auto* view = new bdv_border_view;
    if (!view) return nullptr;
    // A true result means failure, also when an error is merely pending at the end of init, and
    // the half-made view is disposed here.
    if (view->border_view_init_e(parent, id, top, left, bottom, right, title)) {
        view->dispose();
        return nullptr;
    }
    return view;
}

bdv_border_view* bdv_border_view::border_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                     int16_t item)
{
    gm_2d_rect_type r;
    char title[BDV_TITLE_SIZE + 1];
    if (!enclosure->template_item_bounds_get_f(item, &r)) return nullptr;
    if (!enclosure->template_item_title_get_f(item, title)) return nullptr;
    return create_border_view_f(enclosure, item, r.top, r.left, r.bottom, r.right, title);
}

bool bdv_border_view::border_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                         int16_t bottom, int16_t right, char* title)
{
    pattern_ = 1;
    control_ = 0;
    // At most BDV_TITLE_SIZE - 1 bytes are kept, leaving room for the closing zero; a null title
    // becomes an empty one.
    const int32_t length = title ? st_utf8_prefix_length(title, BDV_TITLE_SIZE - 1) : 0;
    if (length > 0) std::memcpy(title_, title, size_t(length));
    title_[length] = 0;
    const bool appearance = en_appearance_version > 0;
    // The group box's title sits on its top line, above the items it frames.
    if (appearance && title_[0]) top = top < 7 ? int16_t(0) : int16_t(top - 11);
    gm_2d_rect_type r = {top, left, bottom, right};
    if (init_view(BDV_BORDER_VIEW_KIND, id, &r)) return true;
    if (parent) {
        if (parent->child_add_e(this)) return true;
        bounds_calc();
    }
    if (appearance && parent) {
        const int32_t window = window_id_find_f();
        if (window > 0) {
            control_ = pl::control_create(window, pl::Rect{bounds_.top, bounds_.left, bounds_.bottom, bounds_.right},
                                          title_, visable_get_f() != 0, 0, 0, 0, 168, 0);
            if (control_) pl::control_reference_set(control_, reinterpret_cast<intptr_t>(this));
        }
        // Behind the other items, and never the one a click reaches.
        parent->element_detach(this);
        // Position 0 puts the frame ahead of items added earlier, whether or not a control could
        // be made.
        parent->element_add(this, 0);
        enable_change(0);
    }
    return em_error_occurred_f();
}

void bdv_border_view::dispose()
{
    if (control_) pl::control_dispose(control_);
    // Zeroed so that a call reaching the view during the base's dispose does not use the released
    // control.
    control_ = 0;
    ve_view_class::dispose();
}

void bdv_border_view::remove()
{
    hide();
    dispose();
}

void bdv_border_view::hide()
{
    if (control_) pl::control_hide(control_);
    ve_view_class::hide();
}

void bdv_border_view::show()
{
    if (control_) pl::control_show(control_);
    ve_view_class::show();
}

// Left empty because the bounds also take in the framed items, which an erase here would wipe.
void bdv_border_view::clear(gm_2d_rect_type*)
{
}

void bdv_border_view::untouch(gm_2d_rect_type*)
{
}

// A window's update reaches its items through their updates: the frame is drawn again
// where the update needs it, before the items it stands behind.
void bdv_border_view::update(unsigned char)
{
    if (!visable_f()) return;
    gm_2d_rect_type r = bounds_;
    // The test runs with this view current; that is undone before draw, which makes the view
    // current itself when it paints by hand.
    current_view_push_set();
    const bool needed = gm_rect_needs_updating_f(&r) != 0;
    current_view_pop();
    if (needed) draw();
}

void bdv_border_view::resize()
{
    // The base goes first, since the control takes its place and size from bounds_.
    ve_view_class::resize();
    if (control_) {
        pl::control_move(control_, bounds_.left, bounds_.top);
        pl::control_size(control_, int16_t(bounds_.right - bounds_.left), int16_t(bounds_.bottom - bounds_.top));
    }
}

uint8_t bdv_border_view::hit_test_f(gm_2d_point_type*)
{
    return 0;
}

void bdv_border_view::title_get(char* title) const
{
    // The caller's buffer must hold BDV_TITLE_SIZE bytes, the longest title with its zero.
    std::strcpy(title, title_);
}

void bdv_border_view::draw()
{
    if (control_) {
        if (visable_f()) pl::control_draw(control_);
        return;
    }
    if (!visable_f() || !drawing_enabled_f()) return;
    current_view_push_set();
    color_setup();
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    // The frame's top line runs through the middle of the title.
    gm_2d_rect_type frame = bounds_;
    // With bounds_.top at 10, ascent 12 and descent 4, the line lies at 18, halfway down the
    // title's strip from 10 to 26.
    if (title_[0]) frame.top = int16_t(frame.top + (ascent + descent) / 2);
    gm_2d_rect_frame(&frame);
    if (title_[0]) {
        const int16_t width = gm_2d_str_measure_f(title_);
        gm_2d_rect_type strip = {bounds_.top, int16_t(bounds_.left + kBdvTitleIndent - 2),
                                 int16_t(bounds_.top + ascent + descent),
                                 int16_t(bounds_.left + kBdvTitleIndent + width + 2)};
        // Cleared after the frame is drawn and before the text, to break the line behind the title
        // with 2 units to spare on either side.
        gm_2d_rect_clear(&strip);
        gm_2d_move_to(int16_t(bounds_.left + kBdvTitleIndent), int16_t(bounds_.top + ascent));
        gm_2d_str_draw(title_);
    }
    current_view_pop();
}
