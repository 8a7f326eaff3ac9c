// Drawing helpers for code that renders into a buffer: they draw into whatever port
// is current.
#include "os_off_screen.h"

#include "pl_graphics.h"

void od_off_screen_draw_setup() {}

void od_off_screen_line_size_set(int16_t size)
{
    pl::pen_size_set(size, size);
}

void od_off_screen_line_draw(gm_2d_point_type from, gm_2d_point_type to)
{
    pl::move_to(from.x, from.y);
    pl::line_to(to.x, to.y);
}

void od_off_screen_line_to(int16_t h, int16_t v)
{
    pl::line_to(h, v);
}

void od_off_screen_rect_frame(gm_2d_rect_type* rect)
{
    gm_2d_rect_frame(rect);
}

void od_off_screen_polygon_frame(gm_2d_polygon_type** polygon)
{
    gm_2d_polygon_frame(polygon);
}
