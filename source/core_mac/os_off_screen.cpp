// Off-screen buffers over the drawing layer's off-screen ports.
#include "os_off_screen.h"

#include "em_error_mgr.h"
#include "gm_graphic_mgr.h"
#include "gm_layer_convert.h"
#include "mm_memory_mgr.h"

// Redirects drawing from a port into an off-screen surface of the same bounds and copies pixels
// between the two. Each buffer is a handle to a record that ties the surface to the port current
// at allocation. Setting a buffer as target switches the port and the mouse offsets. Turning off
// goes back to the owner but keeps this handle, so turning on can resume, while clearing forgets
// it. The handle says which buffer is the target, the flag whether drawing goes there now.
char** os_current_off_screen_data_hndl = nullptr;
unsigned char os_off_screen_drawing_flag = 0;

namespace {

// A null buffer gives a null record, which callers test to do nothing. The pointer goes into a
// movable block, so it holds only while that block stays put.
OS_OFF_SCREEN_TYPE* record_of(void* buffer)
{
    return buffer ? reinterpret_cast<OS_OFF_SCREEN_TYPE*>(*static_cast<char**>(buffer)) : nullptr;
}


// Copies with black foreground and white background, so that pixels are not
// coloured on the way; the port's colours are restored afterwards.
void neutral_copy(const pl::PixMap& source, const gm_2d_rect_type& from, const gm_2d_rect_type& to)
{
    const pl::Rgb16 fore = pl::fore_color(), back = pl::back_color();
    pl::fore_color_set(pl::Rgb16{0, 0, 0});
    pl::back_color_set(pl::Rgb16{65535, 65535, 65535});
    pl::copy_bits(source, gm_rect_to_layer(from), gm_rect_to_layer(to), pl::mode_src_copy, nullptr);
    pl::fore_color_set(fore);
    pl::back_color_set(back);
}

} // namespace

char** os_off_screen_allocate(gm_2d_rect_type*)
{
    // Kept so that a failed attempt can put the error count back as it was on entry.
    const int16_t errors = em_error_count_get_f();
    pl::Port* owner = pl::current_port();
    if (!owner) return nullptr;
    char** buffer = mm_handle_create_clear_f(int32_t(sizeof(OS_OFF_SCREEN_TYPE)));
    if (!buffer) return nullptr;
    char** map_handle = mm_handle_create_clear_f(int32_t(sizeof(pl::PixMap)));
    // The surface takes the owner's local bounds, so one rectangle names the same pixels in both
    // ports.
    const pl::Rect bounds = pl::port_bounds(owner);
    pl::Port* world = map_handle ? pl::offscreen_create(bounds) : nullptr;
    if (!world) {
        // Not reported: callers draw into the window instead.
        if (map_handle) mm_handle_dispose(map_handle);
        mm_handle_dispose(buffer);
        pl::set_port(owner);
        em_error_count_set(errors);
        return nullptr;
    }
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    record->rect = gm_2d_rect_type{bounds.top, bounds.left, bounds.bottom, bounds.right};
    record->owner_port = owner;
    record->world = world;
    record->pixel_map = reinterpret_cast<pl::PixMap**>(map_handle);
    **record->pixel_map = pl::port_pixmap(world);

    // Read while the owner is still current, because the getters and setters act on the current
    // port.
    const int16_t font = pl::text_font(), size = pl::text_size();
    pl::set_port(world);
    pl::text_font_set(font);
    pl::text_size_set(size);
    // The correction is the surface's local (0, 0) expressed in the owner's coordinates, so each
    // conversion needs its own port current. If that point is global h 100, v 50 and the owner's
    // local zero is global h 300, v 200, the correction is h -200, v -150.
    const pl::Point global = pl::local_to_global(pl::Point{0, 0});
    pl::set_port(owner);
    const pl::Point local = pl::global_to_local(global);
    record->mouse_correction = gm_2d_point_type{local.v, local.h};
    return buffer;
}

void os_off_screen_deallocate(void* buffer)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    if (!record) return;
    // A buffer that is still the target gives the drawing back to its owner first.
    if (os_current_off_screen_data_hndl == buffer) os_off_screen_drawing_clear(buffer);
    // The record goes last, since it holds the pointers to the surface and the pixel map.
    pl::offscreen_dispose(record->world);
    if (record->pixel_map) mm_handle_dispose(reinterpret_cast<char**>(record->pixel_map));
    mm_handle_dispose(static_cast<char**>(buffer));
}

void os_off_screen_drawing_set(void* buffer)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    if (!record) return;
    // This lock outlasts the call: it is held until drawing is turned off.
    os_buffer_lock(buffer);
    pl::set_port(record->world);
    gm_mouse_adjust_y = record->mouse_correction.y;
    gm_mouse_adjust_x = record->mouse_correction.x;
    os_off_screen_drawing_flag = 1;
    os_current_off_screen_data_hndl = static_cast<char**>(buffer);
}

void os_off_screen_drawing_turn_off()
{
    OS_OFF_SCREEN_TYPE* record = record_of(os_current_off_screen_data_hndl);
    // The flag test makes a second call harmless: without it the buffer would be unlocked twice
    // and the port switched again.
    if (!os_off_screen_drawing_flag || !record) return;
    pl::set_port(record->owner_port);
    os_off_screen_drawing_flag = 0;
    gm_mouse_adjust_y = 0;
    gm_mouse_adjust_x = 0;
    os_buffer_unlock(os_current_off_screen_data_hndl);
}

void os_off_screen_drawing_turn_on()
{
    if (os_current_off_screen_data_hndl) os_off_screen_drawing_set(os_current_off_screen_data_hndl);
}

void os_off_screen_drawing_clear(void* buffer)
{
    if (!buffer) return;
    // Must come before the handle is cleared, because turning off finds the owner port and the
    // lock through it.
    os_off_screen_drawing_turn_off();
    os_current_off_screen_data_hndl = nullptr;
}

char** os_correct_current_off_screen_get_f()
{
    return os_current_off_screen_data_hndl;
}

pl::Port* os_off_screen_parent_window_get_f(pl::Port* port)
{
    OS_OFF_SCREEN_TYPE* record = record_of(os_current_off_screen_data_hndl);
    // Also answers while drawing is turned off, since only the handle is consulted.
    return (record && port && port == record->world) ? record->owner_port : nullptr;
}

pl::Port* os_off_screen_port_get_f(pl::Port* port)
{
    OS_OFF_SCREEN_TYPE* record = record_of(os_current_off_screen_data_hndl);
    return (record && port && port == record->owner_port) ? record->world : nullptr;
}

pl::PixMap** os_off_screen_pixel_map_hndl_get_f(void* buffer)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    return record ? record->pixel_map : nullptr;
}

// The surfaces never move: locking only pins the record.
unsigned char os_buffer_lock(void* buffer)
{
    if (!buffer) return 0;
    mm_handle_lock(static_cast<char**>(buffer));
    return 1;
}

void os_buffer_unlock(void* buffer)
{
    if (buffer) mm_handle_unlock(static_cast<char**>(buffer));
}

void os_off_screen_copy_move(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    if (!record) return;
    os_buffer_lock(buffer);
    neutral_copy(**record->pixel_map, *from, *to);
    pl::Port* port = pl::current_port();
    // A window needs the flush to show the new pixels; an off-screen port has nothing to show.
    if (port && !pl::port_is_offscreen(port)) pl::flush_port(port, nullptr);
    os_buffer_unlock(buffer);
}

void os_off_screen_copy(void* buffer, gm_2d_rect_type* rect)
{
    os_off_screen_copy_move(buffer, rect, rect);
}

void os_screen_copy(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    pl::Port* port = pl::current_port();
    if (!record || !port) return;
    os_buffer_lock(buffer);
    // Taken before the switch, because the copy draws into whatever port is current.
    const pl::PixMap source = pl::port_pixmap(port);
    pl::set_port(record->world);
    neutral_copy(source, *from, *to);
    pl::set_port(port);
    os_buffer_unlock(buffer);
}

void os_screen_copy_to_current_offscreen()
{
    OS_OFF_SCREEN_TYPE* record = record_of(os_current_off_screen_data_hndl);
    if (!record) return;
    pl::Port* saved = pl::current_port();
    // The screen copy reads from the current port, which may be the surface itself at this point,
    // so the owner is made current first.
    pl::set_port(record->owner_port);
    // These are the bounds from allocation; a later resize of the owner does not change them.
    gm_2d_rect_type whole = record->rect;
    os_screen_copy(os_current_off_screen_data_hndl, &whole, &whole);
    pl::set_port(saved);
}

void os_off_screen_copy_from_bitmap(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to, pl::BitMap* source,
                                    int16_t mode, pl::Region* mask)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    if (!record || !source) return;
    pl::set_port(record->world);
    // Unlike the neutral copy, this one runs with the surface's own foreground and background
    // colours, and with the caller's mode and mask.
    pl::copy_bits(*source, gm_rect_to_layer(*from), gm_rect_to_layer(*to), mode, mask);
}

DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* os_off_screen_to_dip_f(void* buffer)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    return record ? dip_mac_pixmap_hndl_to_dip_f(record->pixel_map) : nullptr;
}

bool os_off_screen_bounds_get(void* buffer, gm_2d_rect_type* bounds)
{
    OS_OFF_SCREEN_TYPE* record = record_of(buffer);
    // On failure the caller's rectangle is left untouched.
    if (!record) return false;
    *bounds = record->rect;
    return true;
}

void os_test_reset()
{
    // The handle is dropped without being followed, so this works even when its block is already
    // gone.
    os_current_off_screen_data_hndl = nullptr;
    os_off_screen_drawing_flag = 0;
}
