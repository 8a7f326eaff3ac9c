/*
 * Shows a piece of static text either through a window-layer control or from a memory handle, the
 * path being picked once at initialisation. From then on control_ steers setting, reading,
 * measuring and drawing: non-zero sends the work to the control, zero to text_hndl_. The creators
 * run an init method and pass its result through txv_finish, so a caller gets an initialised view
 * or null. The number, format and resource setters build a local string and hand it to
 * string_set_e, which puts it where the current path keeps its text.
 */
#include "txv_text_view.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "clr_color.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "gm_2d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_controls.h"
#include "st_strings.h"
#include "tev_text_edit_view.h"
#include "ven_view_enclosure.h"

namespace {

constexpr int16_t kTxvTextActive = 9;
constexpr int16_t kTxvTextInactive = 19;

// Disposes of the view when init failed, and also when init reported success but an error is
// pending, so the caller has nothing to clean up after a null.
txv_text_view* txv_finish(txv_text_view* view, bool failed)
{
    if (failed || em_error_occurred_f()) {
        view->dispose();
        return nullptr;
    }
    return view;
}

} // namespace

txv_text_view* txv_text_view::text_view_create_f(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, const char* text)
{
    auto* view = new txv_text_view;
    if (!view) return nullptr;
    return txv_finish(view, view->text_view_init_e(parent, id, top, left, bottom, right, text));
}

txv_text_view* txv_text_view::text_view_create_non_control_f(ve_view_class* parent, int16_t id, int16_t top,
                                                             int16_t left, int16_t bottom, int16_t right,
                                                             const char* text)
{
    auto* view = new txv_text_view;
    if (!view) return nullptr;
    return txv_finish(view, view->text_view_init_non_control_e(parent, id, top, left, bottom, right, text));
}

txv_text_view* txv_text_view::text_view_create_from_template_f(ven_view_enclosure_class* enclosure, int16_t id)
{
    gm_2d_rect_type r;
    char title[VIC_TITLE_SIZE + 1];
    // Both lookups must succeed, because r and title are not set beforehand and would otherwise be
    // read unfilled.
    if (!enclosure->template_item_bounds_get_f(id, &r) || !enclosure->template_item_title_get_f(id, title))
        return nullptr;
    return text_view_create_f(enclosure, id, r.top, r.left, r.bottom, r.right, title);
}

txv_text_view* txv_text_view::text_view_create_with_indexed_str_title_f(ve_view_class* parent, int16_t id,
                                                                        int16_t top, int16_t left, int16_t bottom,
                                                                        int16_t right, int16_t list, int16_t index)
{
    char text[VIC_TITLE_SIZE + 1] = {};
    st_indexed_str_get_f(list, index, text);
    return text_view_create_f(parent, id, top, left, bottom, right, text);
}

txv_text_view* txv_text_view::text_view_create_with_string_resource_f(ve_view_class* parent, int16_t id,
                                                                      int16_t top, int16_t left, int16_t bottom,
                                                                      int16_t right, int16_t resource)
{
    char text[VIC_TITLE_SIZE + 1] = {};
    st_string_get_f(text, resource);
    return text_view_create_f(parent, id, top, left, bottom, right, text);
}

bool txv_text_view::plain_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                 int16_t right, const char* text)
{
    // Zero here is what marks the view as plain: the other methods test control_ before they touch
    // text_hndl_.
    control_ = 0;
    value_scale_ = 1;
    if (init_view_item_e(parent, id, CTV_VIEW_KIND, top, left, bottom, right, 0, nullptr)) return true;
    text_hndl_ = mm_handle_create_f(0);
    if (!text_hndl_) return true;
    justification_ = 0;
    if (st_str_to_text_hndl_e(text_hndl_, text ? text : "")) return true;
    return em_error_occurred_f();
}

bool txv_text_view::text_view_init_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left, int16_t bottom,
                                     int16_t right, const char* text)
{
    if (en_appearance_version <= 0) return plain_init_e(parent, id, top, left, bottom, right, text);
    if (control_init_e(parent, id, top, left, bottom, right, nullptr, pl::control_static_text, 0, 0, 0, 0))
        return true;
    // string_set_e takes a writable char*, hence the copy. Cutting at 999 bytes loses nothing
    // visible, since the control gets at most 255 of them.
    char copy[TXV_PRINTF_SIZE];
    std::snprintf(copy, sizeof copy, "%s", text ? text : "");
    return string_set_e(copy);
}

bool txv_text_view::text_view_init_non_control_e(ve_view_class* parent, int16_t id, int16_t top, int16_t left,
                                                 int16_t bottom, int16_t right, const char* text)
{
    return plain_init_e(parent, id, top, left, bottom, right, text);
}

void txv_text_view::dispose()
{
    if (char** text = text_hndl_get_f()) mm_handle_dispose(text);
    // Cleared before the base class disposes, so a text query made from there finds length 0
    // instead of a freed handle.
    text_hndl_ = nullptr;
    ctl_control_class::dispose();
}

void txv_text_view::update(unsigned char)
{
    // The caller's flag is dropped and 1 passed on, so update(0) and update(1) act alike.
    ctl_control_class::update(1);
}

bool txv_text_view::string_set_e(char* text)
{
    const char* t = text ? text : "";
    if (control_) {
        // The control holds at most 255 bytes, cut at a whole character.
        const int32_t length = st_utf8_prefix_length(t, TXV_CONTROL_TEXT_MAX);
        // Setting the title happens with this view made current and its colours set up; the pop
        // below must stay paired with this push.
        current_view_push_set();
        color_setup();
        pl::control_title_set(control_, std::string(t, size_t(length)));
        current_view_pop();
        return em_error_occurred_f();
    }
    if (!text_hndl_) text_hndl_ = mm_handle_create_f(0);
    if (!text_hndl_ || st_str_to_text_hndl_e(text_hndl_, t)) return true;
    update(1);
    return em_error_occurred_f();
}

void txv_text_view::string_get(char* text, int16_t size)
{
    if (size <= 0) return;
    if (control_) {
        ctl_control_class::string_get(text, size);
        return;
    }
    // Terminated first, so a view without a handle answers an empty string.
    text[0] = 0;
    if (text_hndl_) st_text_hndl_to_str_f(text_hndl_, text, size);
}

bool txv_text_view::text_set_e(const char* text, int32_t length)
{
    // With a control the bytes are ignored and the answer reports only the error state, so false
    // does not mean the text was taken.
    if (control_) return em_error_occurred_f();
    if (!text_hndl_) text_hndl_ = mm_handle_create_f(0);
    if (!text_hndl_ || mm_handle_size_set_e(text_hndl_, length)) return true;
    // No terminator is added: the handle size alone carries the length. With length 0 text is not
    // read and may be null.
    if (length > 0) std::memcpy(*text_hndl_, text, size_t(length));
    update(1);
    return em_error_occurred_f();
}

bool txv_text_view::printf_e(const char* format, ...)
{
    char text[TXV_PRINTF_SIZE];
    va_list arguments;
    va_start(arguments, format);
    // Output is limited to the TXV_PRINTF_SIZE buffer; with a control string_set_e shortens it
    // further.
    st_vnprintf_f(text, TXV_PRINTF_SIZE, format, arguments);
    va_end(arguments);
    return string_set_e(text);
}

void txv_text_view::float_set(float value, int16_t digits)
{
    char text[VIC_TITLE_SIZE];
    const double v = value;
    st_double_to_str_f(&v, 1, digits, text);
    string_set_e(text);
}

void txv_text_view::long_set(int32_t value)
{
    // The longest value, -2147483648, needs 11 characters and a terminator, so 16 bytes suffice.
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(value));
    string_set_e(text);
}

bool txv_text_view::string_resource_set_e(int16_t id)
{
    char text[VIC_TITLE_SIZE + 1] = {};
    st_string_get_f(text, id);
    return string_set_e(text);
}

bool txv_text_view::indexed_string_set_e(int16_t list, int16_t index)
{
    char text[VIC_TITLE_SIZE + 1] = {};
    st_indexed_str_get_f(list, index, text);
    return string_set_e(text);
}

int32_t txv_text_view::text_length_get_f()
{
    if (control_) {
        // A control's text is measured through this buffer, so its size limits the answer. The
        // handle path answers the stored byte count, trailing zeros included.
        char text[VIC_TITLE_SIZE];
        string_get(text, VIC_TITLE_SIZE);
        return int32_t(std::strlen(text));
    }
    return text_hndl_ ? mm_handle_size_get_f(text_hndl_) : 0;
}

char** txv_text_view::text_hndl_get_f()
{
    return text_hndl_;
}

// Virtual, so a derived class can move or inset the area draw() uses without replacing the
// drawing.
void txv_text_view::dest_rect_get(gm_2d_rect_type* rect)
{
    bounds_get(rect);
}

void txv_text_view::draw()
{
    if (control_) {
        ctl_control_class::draw();
        return;
    }
    gm_2d_rect_type box;
    dest_rect_get(&box);
    text_draw(&box);
}

void txv_text_view::text_draw(const gm_2d_rect_type* box)
{
    if (!text_hndl_ || !visable_f()) return;
    current_view_push_set();
    // The active colour needs both states: a view that is enabled but inactive, or active but
    // disabled, gets the inactive one.
    clr_text_color_set(enable_get_f() && active_get_f() ? kTxvTextActive : kTxvTextInactive);
    // The raw pointer taken from the handle must stay put while the text is drawn, so the lock
    // lasts until after the draw call.
    mm_handle_lock(text_hndl_);
    // Trailing zero bytes count in the handle size but are not drawn: 'a', 'b', 0, 0 has length 4
    // and draws 2 characters.
    int32_t length = text_length_get_f();
    const char* text = *text_hndl_;
    while (length > 0 && text[length - 1] == 0) --length;
    te_text_box_draw(text, length, box, justification_);
    mm_handle_unlock(text_hndl_);
    current_view_pop();
}
