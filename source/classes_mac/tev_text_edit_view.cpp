#include "tev_text_edit_view.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "dgt_dialog_template.h"
#include "drg_drag.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "pl_controls.h"
#include "st_strings.h"
#include "cm_command_mgr.h"
#include "ev_event.h"
#include "mn_menus.h"
#include "pl_presenters.h"
#include "wt_wait.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "gm_layer_convert.h"
#include "veh_view_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_text_edit.h"
#include "sr_scrap.h"
#include "ven_view_enclosure.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"

namespace {

constexpr int32_t kTextFlavor = 0x54455854;  // 'TEXT'
// Not enough memory for the record.
constexpr int32_t kTeNoMemory = -108;

pl::Rect to_pl(const gm_2d_rect_type& r)
{
    pl::Rect out;
    out.top = r.top;
    out.left = r.left;
    out.bottom = r.bottom;
    out.right = r.right;
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------
// Record wrappers

int32_t te_text_edit_create_f(int32_t window, const gm_2d_rect_type* destination, const gm_2d_rect_type* view)
{
    const int32_t record = pl::text_edit_create(window, to_pl(*destination), to_pl(*view));
    if (!record) em_error_report(kTeNoMemory, 0);
    return record;
}

namespace {

// The text handles the records hand out, by record.
std::map<int32_t, char**> g_text_handles;

} // namespace

void te_text_edit_dispose(int32_t record)
{
    auto it = g_text_handles.find(record);
    if (it != g_text_handles.end()) {
        mm_handle_dispose(it->second);
        g_text_handles.erase(it);
    }
    pl::text_edit_dispose(record);
}

void te_text_edit_calculate(int32_t record)
{
    auto it = g_text_handles.find(record);
    if (it == g_text_handles.end() || !it->second || !pl::text_edit_exists(record)) return;
    const char* written = *it->second;
    const size_t length = strnlen(written, size_t(mm_handle_size_get_f(it->second)));
    if (pl::text_edit_text(record) == std::string_view(written, length)) return;
    const int32_t start = pl::text_edit_selection_start(record);
    const int32_t end = pl::text_edit_selection_end(record);
    pl::text_edit_text_set(record, written, length);
    pl::text_edit_selection_set(record, start, end);
}

char** te_text_edit_text_get_e(int32_t record)
{
    if (!pl::text_edit_exists(record)) return nullptr;
    const std::string text = pl::text_edit_text(record);
    const int32_t size = int32_t(text.size()) + 1;
    char**& handle = g_text_handles[record];
    if (!handle) handle = mm_handle_create_f(size);
    else if (mm_handle_size_set_e(handle, size), mm_handle_size_get_f(handle) != size) {
        mm_handle_dispose(handle);
        handle = nullptr;
    }
    if (!handle) {
        g_text_handles.erase(record);
        if (!em_error_occurred_f()) em_error_report(kTeNoMemory, 0);
        return nullptr;
    }
    std::memcpy(*handle, text.data(), text.size());
    (*handle)[text.size()] = 0;
    return handle;
}

void te_text_edit_caret_draw(int32_t record, int32_t offset)
{
    pl::text_edit_caret_invert(record, offset);
}
void te_text_edit_activate(int32_t record) { pl::text_edit_activate(record); }
void te_text_edit_deactivate(int32_t record) { pl::text_edit_deactivate(record); }
void te_text_edit_idle(int32_t record) { pl::text_edit_idle(record); }

bool te_text_edit_key_e(int32_t record, int32_t character)
{
    pl::text_edit_key(record, uint8_t(character), nullptr, false);
    return em_error_occurred_f();
}

bool te_text_edit_char_insert_e(int32_t record, int32_t character)
{
    return te_text_edit_key_e(record, character);
}

bool te_text_edit_insert_e(int32_t record, const char* text, int32_t length)
{
    if (text && length > 0) pl::text_edit_insert(record, text, size_t(length));
    return em_error_occurred_f();
}

bool te_text_edit_text_set_e(int32_t record, const char* text, int32_t length)
{
    pl::text_edit_text_set(record, text, size_t(length > 0 ? length : 0));
    return em_error_occurred_f();
}

int32_t te_text_edit_text_size_get_f(int32_t record)
{
    return int32_t(pl::text_edit_text(record).size());
}

int32_t te_text_edit_selection_size_get_f(int32_t record)
{
    return pl::text_edit_selection_end(record) - pl::text_edit_selection_start(record);
}

void te_text_edit_selection_set(int32_t record, int32_t start, int32_t end)
{
    pl::text_edit_selection_set(record, start, end);
}

void te_text_edit_text_cut(int32_t record) { pl::text_edit_cut(record); }
void te_text_edit_text_copy(int32_t record) { pl::text_edit_copy(record); }
void te_text_edit_text_paste(int32_t record) { pl::text_edit_paste(record); }
void te_text_edit_text_delete(int32_t record) { pl::text_edit_delete(record); }

bool te_text_edit_scrap_size_get_f()
{
    return sr_scrap_available_f(kTextFlavor);
}

int32_t te_text_edit_hit_test_f(int32_t record, const gm_2d_point_type* point)
{
    pl::Point p;
    p.h = point->x;
    p.v = point->y;
    return pl::text_edit_offset_at(record, p);
}

bool te_text_edit_rects_set_f(int32_t record, const gm_2d_rect_type* destination, const gm_2d_rect_type* view)
{
    const pl::Rect d = to_pl(*destination), v = to_pl(*view);
    const pl::Rect old_d = pl::text_edit_destination(record), old_v = pl::text_edit_view(record);
    auto same = [](const pl::Rect& a, const pl::Rect& b) {
        return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
    };
    if (same(d, old_d) && same(v, old_v)) return false;
    pl::text_edit_rects_set(record, d, v);
    return true;
}

void te_text_edit_update(int32_t record)
{
    pl::text_edit_draw(record, pl::Rgb{0, 0, 0});
}

int32_t te_text_edit_line_get_f(int32_t record, int32_t offset)
{
    if (offset >= int32_t(pl::text_edit_text(record).size())) return pl::text_edit_line_count(record);
    const int16_t height = pl::text_edit_line_height(record);
    if (height <= 0) return 0;
    const pl::Point at = pl::text_edit_point_of(record, offset);
    const int32_t line = (at.v - pl::text_edit_destination(record).top) / height;
    return line < 0 ? 0 : line;
}

namespace {

// The Edit menu's items in order: the names of commands 13 to 16.
constexpr int16_t kEditCommandFirst = 13;
constexpr int16_t kEditItemCount = 4;
constexpr int16_t kEditMenuOffset = 10;

} // namespace

bool te_text_edit_menu_do_f(int32_t record, const gm_2d_point_type* point)
{
    const int32_t window = pl::text_edit_window(record);
    if (!window) return false;
    const int16_t menu = mn_menu_create("Edit");
    if (!menu) return false;
    for (int16_t i = 0; i < kEditItemCount; ++i) {
        char name[256] = "";
        cm_command_name_get_f(int16_t(kEditCommandFirst + i), name);
        mn_item_append(menu, name);
    }
    const pl::Point where = pl::local_to_global(
        window, pl::Point{int16_t(point->y - kEditMenuOffset), int16_t(point->x - kEditMenuOffset)});
    wt_wait_off();
    // The menu opens with its top-left at the point, so item 1 lies under the pointer;
    // no item is marked.
    const int16_t chosen = pl::present_popup_menu(menu, where, 0);
    wt_wait_on();
    mn_menu_dispose(menu);
    switch (chosen) {
    case 1:
        te_text_edit_text_cut(record);
        break;
    case 2:
        te_text_edit_text_copy(record);
        break;
    case 3:
        te_text_edit_text_paste(record);
        break;
    case 4:
        te_text_edit_text_delete(record);
        break;
    default:
        return false;
    }
    return true;
}

void te_text_edit_click_e(int32_t record, const gm_2d_point_type* point, bool extend)
{
    if (pl::key_modifiers() & pl::mod_control) {
        te_text_edit_menu_do_f(record, point);
        return;
    }
    pl::Point p;
    p.h = point->x;
    p.v = point->y;
    pl::text_edit_click(record, p, extend);
}

// ---------------------------------------------------------------------------------
// Wrapped text

namespace {

bool line_end(char c) { return c == '\r' || c == '\n'; }

int16_t measure(const char* text, int32_t length)
{
    if (length <= 0) return 0;
    return gm_2d_text_measure_f(const_cast<char*>(text), int16_t(length > INT16_MAX ? INT16_MAX : length));
}

} // namespace

void te_text_box_draw(const char* text, int32_t length, const gm_2d_rect_type* box, int16_t justification)
{
    if (!text || !box || length <= 0) return;
    int16_t ascent = 0, descent = 0, leading = 0;
    gm_text_info_get(&ascent, &descent, &leading);
    const int16_t line_height = int16_t(ascent + descent + leading);
    const int32_t width = box->right - box->left;
    // The text stays inside the box and inside what the caller may draw: a note box
    // reaching below a view's content must not write over the window's strip beneath.
    // The caller's clip comes back whole afterwards.
    const pl::Region saved_clip = pl::clip_region();
    pl::clip_region_set(pl::region_intersect(saved_clip, pl::region_from_rect(gm_rect_to_layer(*box))));
    int32_t top = box->top;
    int32_t at = 0;
    while (at < length && top < box->bottom) {
        // The paragraph runs to the next return or line feed.
        int32_t paragraph_end = at;
        while (paragraph_end < length && !line_end(text[paragraph_end])) ++paragraph_end;
        // The longest run that fits, at least one character; it ends after the last
        // space in it when the paragraph goes on beyond it.
        int32_t fit = at, last_space = -1;
        while (fit < paragraph_end) {
            int32_t next = fit + 1;
            while (next < paragraph_end && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
            // Spaces may hang past the edge: a line breaks only before a character
            // that would be drawn outside.
            if (fit > at && text[fit] != ' ' && measure(text + at, next - at) > width) break;
            if (text[fit] == ' ') last_space = fit;
            fit = next;
        }
        int32_t end = fit;
        if (fit < paragraph_end && last_space > at) end = last_space;
        // Spaces that end a line take no room in its placement.
        int32_t shown = end;
        while (shown > at && text[shown - 1] == ' ') --shown;
        const int32_t used = measure(text + at, shown - at);
        int32_t x = box->left;
        if (justification == TE_JUSTIFY_RIGHT) x = box->right - used;
        else if (justification == TE_JUSTIFY_CENTER) x = box->left + (width - used) / 2;
        gm_2d_move_to(int16_t(x), int16_t(top + ascent));
        if (shown > at) gm_2d_text_draw(const_cast<char*>(text + at), int16_t(shown - at > INT16_MAX ? INT16_MAX : shown - at));
        at = end;
        if (at < paragraph_end) {
            while (at < paragraph_end && text[at] == ' ') ++at;  // the break's spaces
        } else if (at < length) {
            // One line break: a return, a line feed, or a return and a line feed.
            if (text[at] == '\r' && at + 1 < length && text[at + 1] == '\n') ++at;
            ++at;
        }
        top += line_height > 0 ? line_height : 1;
    }
    pl::clip_region_set(saved_clip);
}

// ---------------------------------------------------------------------------------
// The view

tev_text_edit_view* tev_text_edit_view::text_edit_view_create_f(ve_view_class* parent, int16_t id, int16_t top,
                                                                int16_t left, int16_t bottom, int16_t right,
                                                                const char* text, unsigned char border)
{
    auto* view = new tev_text_edit_view;
    view->text_edit_view_init_e(parent, id, top, left, bottom, right, text, border);
    if (em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

tev_text_edit_view* tev_text_edit_view::text_edit_view_create_from_template_f(ven_view_enclosure_class* enclosure,
                                                                              int16_t id)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1] = {};
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return text_edit_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title, 1);
}

bool tev_text_edit_view::text_edit_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                               int16_t bottom, int16_t right, const char* text,
                                               unsigned char border)
{
    text_edit_ = 0;
    border_ = border;
    drag_caret_ = -1;
    focus_text_[0] = 0;
    // A control needs the window it lies in; a field made outside one draws itself.
    control_variant_ = en_appearance_version > 0 && parent && parent->window_id_find_f() > 0;
    if (!control_variant_) return text_view_init_non_control_e(parent, id, top, left, bottom, right, text);
    // The field's bounds reach 6 pixels beyond the laid-out rectangle, room for the
    // frame and the focus ring, which the control draws inside its own bounds.
    if (text_view_init_non_control_e(parent, id, top, left, bottom, right, "")) return true;
    gm_2d_rect_type r;
    bounds_get(&r);
    r.top = int16_t(r.top + 1);
    control_ = pl::control_create(window_id_find_f(), to_pl(r), std::string(), visable_get_f() != 0, 0, 0, 0,
                                  pl::control_edit_text, reinterpret_cast<intptr_t>(this));
    value_scale_ = 1;
    if (!control_) {
        // No control came: the field draws itself, inside the smaller frame of that look.
        control_variant_ = false;
        bounds_calc();
        return txv_text_view::string_set_e(const_cast<char*>(text ? text : ""));
    }
    // The text it is made with shows at once, as in the self-drawn field.
    pl::control_title_set(control_, text ? text : "");
    return em_error_occurred_f();
}

void tev_text_edit_view::dispose()
{
    if (text_edit_) te_text_edit_dispose(text_edit_);
    text_edit_ = 0;
    // The record's text handle goes with it; the control disposes of the record again.
    if (control_variant_ && control_) te_text_edit_dispose(pl::control_edit_text_record(control_));
    txv_text_view::dispose();
}

int32_t tev_text_edit_view::record_f() const
{
    return control_variant_ ? pl::control_edit_text_record(control_) : text_edit_;
}

int32_t tev_text_edit_view::text_edit_hndl_get_f() const
{
    if (!control_variant_) return text_edit_;
    return pl::control_keyboard_focused(control_) ? pl::control_edit_text_record(control_) : 0;
}

void tev_text_edit_view::bounds_calc()
{
    txv_text_view::bounds_calc();
    if (!border_) return;
    // The border lies inside the item: its bounds grow by the inset on every side.
    gm_2d_rect_type b;
    bounds_get(&b);
    gm_2d_rect_inset(&b, total_inset_get_f(), total_inset_get_f());
    bounds_set(&b);
}

void tev_text_edit_view::border_rect_get(gm_2d_rect_type* rect)
{
    bounds_get(rect);
    const int16_t inset = int16_t(2 - total_inset_get_f() - border_thickness_get_f());
    gm_2d_rect_inset(rect, inset, inset);
}

void tev_text_edit_view::record_rects_get(gm_2d_rect_type* destination, gm_2d_rect_type* view)
{
    bounds_get(view);
    dest_rect_get(destination);
    if (border_) {
        gm_2d_rect_inset(destination, int16_t(-total_inset_get_f()), int16_t(-total_inset_get_f()));
        gm_2d_rect_inset(view, int16_t(-total_inset_get_f()), int16_t(-total_inset_get_f()));
    }
}

bool tev_text_edit_view::valid_key_f(int32_t character, int32_t, int32_t)
{
    return character != 3 && character != 13 && character != 27;
}

bool tev_text_edit_view::valid_f()
{
    return true;
}

bool tev_text_edit_view::keyboard_focus_get_f()
{
    ve_view_class* parent = parent_get_f();
    return parent && parent->keyboard_child_get_f() == this;
}

uint8_t tev_text_edit_view::keyboard_enabled_f()
{
    return enable_get_f() && visable_f() ? 1 : 0;
}

void tev_text_edit_view::changed()
{
    parent_message_send_f(0, 0);
}

void tev_text_edit_view::record_draw()
{
    if (control_variant_) {
        if (visable_f()) pl::control_draw(control_);
        return;
    }
    if (!text_edit_ || !visable_f()) return;
    const bool on = enable_get_f() && active_get_f();
    pl::Rgb colour{0, 0, 0};
    if (!valid_f()) colour = pl::Rgb{65535, 0, 0};  // an invalid text shows in red while edited
    else if (!on) colour = pl::Rgb{32768, 32768, 32768};
    pl::text_edit_draw(text_edit_, colour);
}

void tev_text_edit_view::draw()
{
    if (!visable_f()) return;
    if (control_variant_) {
        color_setup();
        txv_text_view::draw();
        return;
    }
    const int32_t window = window_id_find_f();
    if (border_ && window > 0) {
        gm_2d_rect_type frame;
        bounds_get(&frame);
        gm_2d_rect_inset(&frame, int16_t(-total_inset_get_f()), int16_t(-total_inset_get_f()));
        pl::window_erase(window, to_pl(frame));
        pl::text_field_frame_draw(window, to_pl(frame), text_edit_ != 0, enable_get_f() && active_get_f());
    }
    if (text_edit_ && enable_get_f()) {
        record_draw();
        return;
    }
    // Not being edited, the text sits where the edit lays it out: inside the frame, not
    // on the bounds the frame is drawn around.
    gm_2d_rect_type destination, view;
    record_rects_get(&destination, &view);
    text_draw(&destination);
}

void tev_text_edit_view::idle()
{
    if (control_variant_) {
        pl::controls_idle(window_id_find_f());
        return;
    }
    if (text_edit_ && keyboard_enabled_f()) te_text_edit_idle(text_edit_);
}

uint8_t tev_text_edit_view::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t)
{
    if (!keyboard_enabled_f() || !valid_key_f(character, key_code, modifiers)) return 0;
    if (!control_variant_ && !text_edit_) return 1;  // swallowed
    const bool extend = (modifiers & pl::mod_shift) != 0;
    // Composed input (an input method's or a dead key's text) arrives as the key event's
    // UTF-8 text; plain ASCII keys, control keys among them, go by their character.
    const char* composed = ev_key_text_get();
    bool non_ascii = false;
    for (const char* c = composed; *c; ++c)
        if (uint8_t(*c) >= 0x80) non_ascii = true;
    bool edited = false;
    if (control_variant_) {
        // A field without the focus takes no text but still swallows the key.
        edited = pl::control_edit_text_key(control_, uint8_t(character), non_ascii ? composed : nullptr, extend);
    } else {
        edited = pl::text_edit_key(text_edit_, uint8_t(character), non_ascii ? composed : nullptr, extend);
        record_draw();
    }
    if (edited) changed();
    return 1;
}

uint8_t tev_text_edit_view::keyboard_focus_set_f()
{
    if (control_variant_) {
        // Already focused: asking the parent again would first clear this very field.
        if (keyboard_focus_get_f() && pl::control_keyboard_focused(control_)) return 1;
        if (!keyboard_focus_get_f() && !txv_text_view::keyboard_focus_set_f()) return 0;
        string_get(focus_text_, int16_t(sizeof focus_text_));
        pl::control_keyboard_focus_set(control_, true);
        idle_flag_set(1);
        return 1;
    }
    // Already focused: asking the parent again would first clear this very field and
    // drop its record, and with it the keys typed next.
    if (text_edit_ && keyboard_focus_get_f()) return 1;
    if (text_edit_) return txv_text_view::keyboard_focus_set_f();
    if (!txv_text_view::keyboard_focus_set_f()) return 0;
    gm_2d_rect_type destination, view;
    record_rects_get(&destination, &view);
    text_edit_ = te_text_edit_create_f(window_id_find_f(), &destination, &view);
    if (!text_edit_) return 0;
    text_to_edit_text_e();
    te_text_edit_activate(text_edit_);
    idle_flag_set(1);
    draw();
    return 1;
}

uint8_t tev_text_edit_view::keyboard_focus_clear_f(unsigned char)
{
    ve_view_class* parent = parent_get_f();
    if (parent && parent->keyboard_child_get_f() == this) parent->keyboard_child_set(nullptr);
    if (control_variant_) {
        pl::control_keyboard_focus_set(control_, false);
        if (!valid_f()) {
            // The text from when the field took the focus comes back; the owner is told.
            pl::control_title_set(control_, focus_text_);
            changed();
        }
    }
    if (text_edit_) {
        if (keyboard_enabled_f()) te_text_edit_deactivate(text_edit_);
        if (valid_f()) {
            text_from_edit_text_e();
            te_text_edit_dispose(text_edit_);
            text_edit_ = 0;
        } else {
            // The text from before the edit comes back; the owner is told.
            te_text_edit_dispose(text_edit_);
            text_edit_ = 0;
            changed();
        }
        draw();
    }
    idle_flag_set(0);
    return 1;
}

uint8_t tev_text_edit_view::click_f(gm_2d_point_type* point, int32_t modifiers, int32_t)
{
    if (!keyboard_enabled_f()) return 0;
    if (control_variant_) {
        // A right-click (which arrives as a Command-click) or a Super-click opens the
        // Edit menu on the control's text; whatever it does, the owner is told.
        if (modifiers & (pl::mod_command | pl::mod_control)) {
            te_text_edit_menu_do_f(record_f(), point);
            record_draw();
            changed();
            return 1;
        }
        if (!keyboard_focus_get_f() || !pl::control_keyboard_focused(control_))
            if (!keyboard_focus_set_f()) return 0;
        pl::Point p;
        p.h = point->x;
        p.v = point->y;
        pl::control_edit_text_click(control_, p, (modifiers & pl::mod_shift) != 0);
        return 1;
    }
    if (!keyboard_focus_get_f() && !keyboard_focus_set_f()) return 0;
    if (!text_edit_) return 1;
    // A right-click (which arrives as a Command-click) or a Super-click opens the Edit
    // menu; whatever it does, the owner is told.
    if (modifiers & (pl::mod_command | pl::mod_control)) {
        te_text_edit_menu_do_f(text_edit_, point);
        record_draw();
        changed();
        return 1;
    }
    te_text_edit_click_e(text_edit_, point, (modifiers & pl::mod_shift) != 0);
    record_draw();
    return 1;
}

int32_t tev_text_edit_view::mouse_right_down_f(gm_2d_point_type* point, int32_t modifiers, int32_t when)
{
    return click_f(point, modifiers | pl::mod_command, when) ? VE_MOUSE_HANDLED : VE_MOUSE_NOT_HANDLED;
}

void tev_text_edit_view::activate()
{
    txv_text_view::activate();
    if (keyboard_enabled_f() && text_edit_) {
        te_text_edit_activate(text_edit_);
        draw();
    }
}

void tev_text_edit_view::deactivate()
{
    txv_text_view::deactivate();
    if (keyboard_enabled_f() && text_edit_) {
        te_text_edit_deactivate(text_edit_);
        draw();
    }
}

void tev_text_edit_view::hide()
{
    if (keyboard_focus_get_f()) keyboard_focus_clear_f(1);
    deactivate();
    txv_text_view::hide();
}

void tev_text_edit_view::show()
{
    txv_text_view::show();
    activate();
}

void tev_text_edit_view::resize()
{
    txv_text_view::resize();
    if (control_variant_) {
        record_draw();
        return;
    }
    if (!text_edit_) return;
    gm_2d_rect_type destination, view;
    record_rects_get(&destination, &view);
    pl::text_edit_rects_set(text_edit_, to_pl(destination), to_pl(view));
}

void tev_text_edit_view::select_default()
{
    if (control_variant_) {
        te_text_edit_selection_set(record_f(), 0, 10000);
        record_draw();
        return;
    }
    if (text_edit_) {
        te_text_edit_selection_set(text_edit_, 0, 100000);
        record_draw();
    }
}

void tev_text_edit_view::string_get(char* text, int16_t size)
{
    if (!text || size <= 0) return;
    if (control_variant_) {
        // At most size - 1 bytes, never half a character.
        const std::string s = pl::control_title(control_);
        const int32_t n = st_utf8_prefix_length(s.c_str(), size - 1);
        std::memcpy(text, s.data(), size_t(n));
        text[n] = 0;
        return;
    }
    if (!text_edit_) {
        txv_text_view::string_get(text, size);
        return;
    }
    const std::string s = pl::text_edit_text(text_edit_);
    const size_t n = s.size() < size_t(size - 1) ? s.size() : size_t(size - 1);
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

char** tev_text_edit_view::text_hndl_get_f()
{
    if (const int32_t record = record_f()) return te_text_edit_text_get_e(record);
    return txv_text_view::text_hndl_get_f();
}

bool tev_text_edit_view::string_set_e(char* text)
{
    if (control_variant_) {
        pl::control_title_set(control_, text ? text : "");
        return em_error_occurred_f();
    }
    if (!text_edit_) return txv_text_view::string_set_e(text);
    te_text_edit_text_set_e(text_edit_, text, int32_t(std::strlen(text)));
    te_text_edit_selection_set(text_edit_, 0, 100000);
    draw();
    return em_error_occurred_f();
}

// ---------------------------------------------------------------------------------
// Drops

uint8_t tev_text_edit_view::drag_acceptable_f(void* drag, gm_2d_point_type*)
{
    return drg_drag_kind_available_f(drag, DRG_FLAVOR_TEXT) ? 1 : 0;
}

uint8_t tev_text_edit_view::drag_data_acceptable_f(void*, gm_2d_point_type*, int32_t kind)
{
    return uint32_t(kind) == DRG_FLAVOR_TEXT ? 1 : 0;
}

int32_t tev_text_edit_view::drag_data_preferred_kind_f(void*, gm_2d_point_type*)
{
    return int32_t(DRG_FLAVOR_TEXT);
}

void tev_text_edit_view::drag_tracking_enter(void*)
{
    drag_caret_ = -1;
}

void tev_text_edit_view::drag_track(void*, gm_2d_point_type* point)
{
    if (!keyboard_enabled_f()) return;
    if (!keyboard_focus_get_f() && !keyboard_focus_set_f()) return;
    const int32_t record = text_edit_hndl_get_f();
    if (!record) return;
    const int32_t offset = te_text_edit_hit_test_f(record, point);
    if (offset == drag_caret_) return;
    if (drag_caret_ == -1) {
        // The drop caret alone shows where the text would land: the field's own caret
        // and selection go while the drag is over it.
        te_text_edit_deactivate(record);
    }
    // Redrawing the field hides the old caret, whatever drew over the field since.
    record_draw();
    te_text_edit_caret_draw(record, offset);
    drag_caret_ = offset;
}

void tev_text_edit_view::drag_tracking_leave(void*)
{
    if (drag_caret_ == -1) return;
    drag_caret_ = -1;
    const int32_t record = text_edit_hndl_get_f();
    if (!record) return;
    // The drop caret goes; a field that keeps the focus gets its own caret back.
    if (active_get_f()) te_text_edit_activate(record);
    record_draw();
}

bool tev_text_edit_view::drag_data_receive_kind_e(void*, gm_2d_point_type* point, int32_t kind, void* data,
                                                  int32_t size)
{
    if (uint32_t(kind) != DRG_FLAVOR_TEXT || !data || size <= 0) return false;
    drag_caret_ = -1;
    if (!click_f(point, 0, 0)) return false;
    if (const int32_t record = text_edit_hndl_get_f()) te_text_edit_activate(record);
    text_insert_e(static_cast<const char*>(data), size);
    return em_error_occurred_f();
}

bool tev_text_edit_view::text_insert_e(const char* text, int32_t length)
{
    // Both variants take the text: a drop on a control field lands as on the other.
    const int32_t record = text_edit_hndl_get_f();
    if (!record) return false;
    te_text_edit_insert_e(record, text, length);
    record_draw();
    changed();
    return em_error_occurred_f();
}

void tev_text_edit_view::text_to_edit_text_e()
{
    if (!text_edit_) return;
    char** h = txv_text_view::text_hndl_get_f();
    // The handle may hold a terminator; the record takes the text before it.
    const int32_t size = text_length_get_f();
    const int32_t length = h ? int32_t(strnlen(*h, size_t(size > 0 ? size : 0))) : 0;
    te_text_edit_text_set_e(text_edit_, h ? *h : "", length);
}

void tev_text_edit_view::text_from_edit_text_e()
{
    if (!text_edit_) return;
    const std::string s = pl::text_edit_text(text_edit_);
    text_set_e(s.data(), int32_t(s.size()));
}

void tev_text_edit_view::edit_command_do(int16_t item)
{
    const int32_t record = text_edit_hndl_get_f();
    if (!record) return;
    switch (item) {
    case 1: te_text_edit_text_cut(record); break;
    case 2: te_text_edit_text_copy(record); break;
    case 3: te_text_edit_text_paste(record); break;
    case 4: te_text_edit_text_delete(record); break;
    default: break;
    }
    record_draw();
    changed();
}

// ---------------------------------------------------------------------------------
// Template items

namespace {

uint8_t (*g_tev_next_item_create)(void*, int16_t, int16_t) = nullptr;

uint8_t tev_template_item_create(void* enclosure_object, int16_t type, int16_t item)
{
    if (type == DGT_ITEM_EDIT_TEXT) {
        auto* enclosure = static_cast<ven_view_enclosure_class*>(enclosure_object);
        return tev_text_edit_view::text_edit_view_create_from_template_f(enclosure, item) ? 1 : 0;
    }
    return g_tev_next_item_create ? g_tev_next_item_create(enclosure_object, type, item) : 0;
}

} // namespace

void tev_template_hooks_install()
{
    if (veh_hooks.template_item_create == tev_template_item_create) return;
    g_tev_next_item_create = veh_hooks.template_item_create;
    veh_hooks.template_item_create = tev_template_item_create;
}

// ---------------------------------------------------------------------------------
// The Edit commands on the focused field

namespace {

constexpr int16_t kCommandCut = 13;
constexpr int16_t kCommandClear = 16;

int32_t key_window_find()
{
    if (!vwh_hooks.front_window_find) return -1;
    int32_t window = vwh_hooks.front_window_find(-1, VW_LAYER_MODAL, 1);
    if (window < 0 && focus_view_window_id >= 0 && vwh_hooks.exists && vwh_hooks.exists(focus_view_window_id))
        window = focus_view_window_id;
    if (window < 0) window = vwh_hooks.front_window_find(-1, VW_LAYER_DOCUMENT, 1);
    return window;
}

bool focus_edit_command(int16_t command, char mode, uint8_t* answer)
{
    if (command < kCommandCut || command > kCommandClear) return false;
    tev_text_edit_view* field = tev_focused_field_get_f();
    if (!field) return false;
    const int32_t record = field->text_edit_hndl_get_f();
    if (mode == 0) {
        // The field's Clear clears its selection: the dance's clear kinds do not apply.
        if (command == kCommandClear) cm_command_submenu_set(command, 0);
        const bool enabled = command == kCommandCut + 2 ? te_text_edit_scrap_size_get_f()
                                                        : te_text_edit_selection_size_get_f(record) > 0;
        *answer = enabled ? 1 : 0;
        return true;
    }
    if (mode != 1) {
        *answer = 255;
        return true;
    }
    field->edit_command_do(int16_t(command - kCommandCut + 1));
    cm_commands_enable_handle();
    *answer = 1;
    return true;
}

} // namespace

tev_text_edit_view* tev_focused_field_get_f()
{
    const int32_t window = key_window_find();
    ve_view_class* view = window >= 0 ? vw_view_window_obj_get_f(window) : nullptr;
    // The focus may sit in an enclosure inside the window: follow the keyboard children.
    for (int depth = 0; view && depth < 64; ++depth) {
        ve_view_class* child = view->keyboard_child_get_f();
        if (!child || child == view) break;
        view = child;
    }
    auto* field = dynamic_cast<tev_text_edit_view*>(view);
    if (!field || !field->text_edit_hndl_get_f() || !field->keyboard_enabled_f()) return nullptr;
    return field;
}

void tev_edit_command_hooks_install()
{
    cm_focus_command_function_set(focus_edit_command);
    ev_text_field_editing_hook = [] { return tev_focused_field_get_f() != nullptr; };
}
