/*
 * Answers keyboard and mouse questions from the pl layer's event queue and modifier state,
 * switches full-screen mode, and passes links on to the desktop. The available and get forms of an
 * event check share one helper, which either looks at the queue or takes from it. Full-screen
 * start and end, the menu bar calls and the reset share one flag, so the mode is ended only when
 * it was entered here. Links are matched against a list of schemes before they leave the program.
 */
#include "ut_events.h"

#include <strings.h>

#include <algorithm>
#include <vector>

#include <cstring>

#include "em_error_mgr.h"
#include "pl_window.h"
#include "st_strings.h"

namespace {

// Set while the program is in full-screen mode; the display it took.
bool ut_restore_state = false;

constexpr int32_t k_full_screen_error = -9000;  // the workspace could not take the display

// Output pointers may be null. They are filled before the command test, so with the command key
// held the result is false although the values are set, and with take the event has also left the
// queue.
bool key_event(bool take, char* character, char* key_code, int32_t* modifiers, int32_t* when)
{
    pl::Event e;
    const uint16_t mask = pl::mask_key_down | pl::mask_auto_key;
    if (!(take ? pl::event_get(mask, &e) : pl::event_available(mask, &e))) return false;
    if (character) *character = char(pl::event_char(e));
    if (key_code) *key_code = char(pl::event_key_code(e));
    if (modifiers) *modifiers = e.modifiers;
    if (when) *when = int32_t(e.when);
    return !(e.modifiers & pl::mod_command);
}

bool mouse_down(bool take, gm_2d_point_type* where)
{
    pl::Event e;
    if (!(take ? pl::event_get(pl::mask_mouse_down, &e) : pl::event_available(pl::mask_mouse_down, &e)))
        return false;
    if (where) {
        where->y = e.where.v;
        where->x = e.where.h;
    }
    return true;
}

// Only web links go to the desktop: a file or other link could start a program.
bool is_web_link(const char* url)
{
    static const char* const schemes[] = {"http://", "https://", "mailto:", "ftp://"};
    for (const char* s : schemes)
        if (strncasecmp(url, s, std::strlen(s)) == 0) return true;
    return false;
}

} // namespace

bool ut_command_key_down_f() { return pl::key_modifiers() & pl::mod_command; }
bool ut_shift_key_down_f() { return pl::key_modifiers() & pl::mod_shift; }
bool ut_option_key_down_f() { return pl::key_modifiers() & pl::mod_option; }
bool ut_control_key_down_f() { return pl::key_modifiers() & pl::mod_control; }

bool ut_user_event_available_f()
{
    return pl::event_available(pl::mask_mouse_down | pl::mask_key_down | pl::mask_auto_key, nullptr);
}

bool ut_event_mouse_or_key_available_f()
{
    return ut_user_event_available_f();
}

bool ut_event_available_f()
{
    return pl::event_available(pl::mask_every, nullptr);
}

bool ut_event_available_key_f(char* character, char* key_code, int32_t* modifiers, int32_t* when)
{
    return key_event(false, character, key_code, modifiers, when);
}

bool ut_event_get_key_f(char* character, char* key_code, int32_t* modifiers, int32_t* when)
{
    return key_event(true, character, key_code, modifiers, when);
}

bool ut_event_available_mouse_down_f(gm_2d_point_type* where)
{
    return mouse_down(false, where);
}

bool ut_event_get_mouse_down_f(gm_2d_point_type* where)
{
    return mouse_down(true, where);
}

bool ut_double_click_check_f(int32_t first_ticks, int32_t second_ticks)
{
    if (second_ticks < first_ticks) return false;
    // Widened to 64 bits because a negative first and a large second could overflow 32. The limit
    // is excluded: with a double-click time of 30, ticks 100 and 129 match, but 100 and 130 do
    // not.
    return int64_t(second_ticks) - first_ticks < int64_t(pl::double_click_ticks());
}

int8_t ut_key_char_get_f(int32_t key, int32_t)
{
    // Bit 7 falls outside both masks, so 0x0281 gives key code 1 with modifiers 0x0200.
    return int8_t(pl::key_code_char(uint8_t(key & 0x7F), uint16_t(key & 0xFF00)));
}

bool ut_full_screen_start_f(gm_2d_rect_type* area, gm_2d_rect_type* screen)
{
    if (ut_restore_state) return false;
    std::vector<pl::Rect> displays = pl::screens();
    if (displays.empty()) {
        em_error_report(k_full_screen_error, EM_CLASS_PLATFORM);
        return false;
    }
    // The display that shows most of the area; a later one only when strictly larger.
    size_t kept = 0;
    int32_t kept_area = -1;
    for (size_t i = 0; i < displays.size(); ++i) {
        const pl::Rect& d = displays[i];
        // A null area counts as an empty rectangle at the origin. It overlaps no display, so the
        // first display stays chosen, as it does for an area lying off all of them.
        int32_t top = std::max<int32_t>(d.top, area ? area->top : 0);
        int32_t left = std::max<int32_t>(d.left, area ? area->left : 0);
        int32_t bottom = std::min<int32_t>(d.bottom, area ? area->bottom : 0);
        int32_t right = std::min<int32_t>(d.right, area ? area->right : 0);
        if (bottom <= top || right <= left) continue;
        int32_t size = (bottom - top) * (right - left);
        if (size > kept_area) {
            kept_area = size;
            kept = i;
        }
    }
    // Written before the mode is entered, so the bounds can be filled in even when the call then
    // fails.
    if (screen) {
        const pl::Rect& d = displays[kept];
        *screen = gm_2d_rect_type{d.top, d.left, d.bottom, d.right};
    }
    if (!pl::full_screen_begin()) {
        em_error_report(k_full_screen_error, EM_CLASS_PLATFORM);
        return false;
    }
    ut_restore_state = true;
    return true;
}

void ut_full_screen_end()
{
    if (!ut_restore_state) return;
    pl::full_screen_end();
    ut_restore_state = false;
}

void ut_menu_bar_show() { ut_full_screen_end(); }
void ut_menu_bar_restore() { ut_full_screen_end(); }

void ut_menu_bar_hide()
{
    if (ut_restore_state) return;
    // Unlike ut_full_screen_start_f, a refusal here is not reported; the flag stays clear, so a
    // later end does nothing.
    if (pl::full_screen_begin()) ut_restore_state = true;
}

void ut_menu_bar_draw() { pl::menu_bar_draw(); }

void ut_menu_bar_print(char*) {}

int8_t ut_url_open_f(char* url)
{
    if (!url || !is_web_link(url)) return -1;
    return pl::open_url(url) ? 0 : -1;
}

int8_t ut_url_open_from_string_resource_f(int32_t id)
{
    char text[256];
    text[0] = 0;
    if (!st_string_get_f(text, id)) return -1;  // no such text
    return ut_url_open_f(text);
}

void ut_events_reset()
{
    if (ut_restore_state) pl::full_screen_end();
    ut_restore_state = false;
}
