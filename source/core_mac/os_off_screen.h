// Off-screen buffers: a buffer is a surface the size of the port that was current when
// it was made (a window, normally), into which drawing can be redirected and whose
// pixels are copied back to the window, rectangle by rectangle. At most one buffer is
// the drawing target at a time; while it is, the graphics manager corrects mouse
// positions by its offset and uses its owner window wherever it needs a window.
// Every operation takes a null buffer and then does nothing, so callers whose buffer
// could not be made draw straight into the window.
//
// Also the off-screen drawing helpers (od_): lines, rectangles and polygons drawn
// into whatever port is current.
#pragma once

#include <cstdint>

#include "dip_device_independent_pxmp.h"
#include "gm_2d.h"
#include "gm_2d_types.h"
#include "pl_graphics.h"

// The buffer record, kept in a zero-filled movable block that no other module reads.
struct OS_OFF_SCREEN_TYPE {
    gm_2d_rect_type rect;         // the owner port's bounds, in its local coordinates
    pl::PixMap** pixel_map;       // the surface's pixel map
    pl::Port* world;              // the off-screen port
    pl::Port* owner_port;         // the port that was current when it was made
    gm_2d_point_type mouse_correction;  // added to mouse positions read while it is the target
};

extern char** os_current_off_screen_data_hndl;
extern unsigned char os_off_screen_drawing_flag;

// A buffer covering the whole current port, whatever `rect` says; null (nothing
// reported) when no surface can be made or no port is current.
char** os_off_screen_allocate(gm_2d_rect_type* rect);
void os_off_screen_deallocate(void* buffer);
void os_off_screen_drawing_set(void* buffer);
void os_off_screen_drawing_turn_off();
void os_off_screen_drawing_turn_on();
void os_off_screen_drawing_clear(void* buffer);
char** os_correct_current_off_screen_get_f();
pl::Port* os_off_screen_parent_window_get_f(pl::Port* port);
pl::Port* os_off_screen_port_get_f(pl::Port* port);
pl::PixMap** os_off_screen_pixel_map_hndl_get_f(void* buffer);
unsigned char os_buffer_lock(void* buffer);
void os_buffer_unlock(void* buffer);
// Copies the buffer's pixels in `from` to `to` in the current port (a window is shown
// at once).
void os_off_screen_copy_move(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to);
void os_off_screen_copy(void* buffer, gm_2d_rect_type* rect);
// The current port's pixels in `from` into the buffer at `to`.
void os_screen_copy(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to);
void os_screen_copy_to_current_offscreen();
// Makes the buffer's port current (it stays current) and copies the bit map into it.
void os_off_screen_copy_from_bitmap(void* buffer, gm_2d_rect_type* from, gm_2d_rect_type* to, pl::BitMap* source,
                                    int16_t mode, pl::Region* mask);
DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* os_off_screen_to_dip_f(void* buffer);
// The port bounds the buffer covers, in the port's local coordinates: the pixel at (0, 0)
// of its picture is their top left. False for a null buffer.
bool os_off_screen_bounds_get(void* buffer, gm_2d_rect_type* bounds);

void od_off_screen_draw_setup();
void od_off_screen_line_size_set(int16_t size);
void od_off_screen_line_draw(gm_2d_point_type from, gm_2d_point_type to);
void od_off_screen_line_to(int16_t h, int16_t v);
void od_off_screen_rect_frame(gm_2d_rect_type* rect);
void od_off_screen_polygon_frame(gm_2d_polygon_type** polygon);

// Forgets the current buffer (tests; the buffers themselves go with the memory reset).
void os_test_reset();
