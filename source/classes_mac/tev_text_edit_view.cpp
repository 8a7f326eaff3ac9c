#include "tev_text_edit_view.h"

#include <cstring>
#include <string>

#include "dgt_dialog_template.h"
#include "drg_drag.h"
#include "em_error_mgr.h"
#include "cm_command_mgr.h"
#include "ev_event.h"
#include "mn_menus.h"
#include "pl_presenters.h"
#include "wt_wait.h"
#include "gm_2d.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_text_edit.h"
#include "sr_scrap.h"
#include "ven_view_enclosure.h"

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

void te_text_edit_dispose(int32_t record) { pl::text_edit_dispose(record); }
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
    return text_view_init_non_control_e(parent, id, top, left, bottom, right, text);
}

void tev_text_edit_view::dispose()
{
    if (text_edit_) te_text_edit_dispose(text_edit_);
    text_edit_ = 0;
    txv_text_view::dispose();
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
    txv_text_view::draw();
}

void tev_text_edit_view::idle()
{
    if (text_edit_ && keyboard_enabled_f()) te_text_edit_idle(text_edit_);
}

uint8_t tev_text_edit_view::key(int32_t character, int32_t key_code, int32_t modifiers, int32_t)
{
    if (!keyboard_enabled_f() || !valid_key_f(character, key_code, modifiers)) return 0;
    if (!text_edit_) return 1;  // swallowed
    const bool extend = (modifiers & pl::mod_shift) != 0;
    // Composed input (an input method's or a dead key's text) arrives as the key event's
    // UTF-8 text; plain ASCII keys, control keys among them, go by their character.
    const char* composed = ev_key_text_get();
    bool non_ascii = false;
    for (const char* c = composed; *c; ++c)
        if (uint8_t(*c) >= 0x80) non_ascii = true;
    const bool edited = pl::text_edit_key(text_edit_, uint8_t(character), non_ascii ? composed : nullptr, extend);
    record_draw();
    if (edited) changed();
    return 1;
}

uint8_t tev_text_edit_view::keyboard_focus_set_f()
{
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
    if (!text_edit_) return;
    gm_2d_rect_type destination, view;
    record_rects_get(&destination, &view);
    pl::text_edit_rects_set(text_edit_, to_pl(destination), to_pl(view));
}

void tev_text_edit_view::select_default()
{
    if (text_edit_) {
        te_text_edit_selection_set(text_edit_, 0, 100000);
        record_draw();
    }
}

void tev_text_edit_view::string_get(char* text, int16_t size)
{
    if (!text || size <= 0) return;
    if (!text_edit_) {
        txv_text_view::string_get(text, size);
        return;
    }
    const std::string s = pl::text_edit_text(text_edit_);
    const size_t n = s.size() < size_t(size - 1) ? s.size() : size_t(size - 1);
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

bool tev_text_edit_view::string_set_e(char* text)
{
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
    if (!text_edit_) return;
    const int32_t offset = te_text_edit_hit_test_f(text_edit_, point);
    if (offset == drag_caret_) return;
    // The insertion point shows where the text would land.
    te_text_edit_selection_set(text_edit_, offset, offset);
    drag_caret_ = offset;
    record_draw();
}

void tev_text_edit_view::drag_tracking_leave(void*)
{
    if (drag_caret_ == -1) return;
    deactivate();
    drag_caret_ = -1;
}

bool tev_text_edit_view::drag_data_receive_kind_e(void*, gm_2d_point_type* point, int32_t kind, void* data,
                                                  int32_t size)
{
    if (uint32_t(kind) != DRG_FLAVOR_TEXT || !data || size <= 0) return false;
    if (!click_f(point, 0, 0)) return false;
    text_insert_e(static_cast<const char*>(data), size);
    drag_caret_ = -1;
    return em_error_occurred_f();
}

bool tev_text_edit_view::text_insert_e(const char* text, int32_t length)
{
    if (!text_edit_) return false;
    te_text_edit_insert_e(text_edit_, text, length);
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
    if (!text_edit_) return;
    switch (item) {
    case 1: te_text_edit_text_cut(text_edit_); break;
    case 2: te_text_edit_text_copy(text_edit_); break;
    case 3: te_text_edit_text_paste(text_edit_); break;
    case 4: te_text_edit_text_delete(text_edit_); break;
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
    if (hk_hooks.template_item_create == tev_template_item_create) return;
    g_tev_next_item_create = hk_hooks.template_item_create;
    hk_hooks.template_item_create = tev_template_item_create;
}
