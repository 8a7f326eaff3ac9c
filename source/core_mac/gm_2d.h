// The program's 2D vocabulary: rectangles, points, circles and polygons in window
// coordinates, the hit tests (point on a segment, point on or in a polygon, rectangle
// meeting a polygon), drawing of shapes, lines and text in the current port with the
// graphics manager's pen state, local and global coordinates, and the two tracking
// loops that drag an outline with the mouse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gm_2d_types.h"

#pragma pack(push, 2)
// A circle: centre (y, x) and radius.
struct gm_2d_circle_type {
    int16_t y;
    int16_t x;
    int16_t radius;
};

// A polygon, always held by handle: its size in bytes (10 + 4 x points), its bounds,
// then its points. A closed outline repeats its first point at the end.
struct gm_2d_polygon_type {
    int16_t size;
    gm_2d_rect_type bounds;
    gm_2d_point_type points[1];
};
#pragma pack(pop)
static_assert(sizeof(gm_2d_circle_type) == 6, "circle: centre and radius");
static_assert(offsetof(gm_2d_polygon_type, bounds) == 2, "polygon bounds follow the size");
static_assert(offsetof(gm_2d_polygon_type, points) == 10, "polygon points follow the 10-byte head");

constexpr int16_t GM_2D_POLYGON_HEAD_SIZE = 10;

// The polygon's point count from its size field, and its points.
int16_t gm_2d_polygon_count_f(gm_2d_polygon_type** polygon);
gm_2d_point_type* gm_2d_polygon_points_f(gm_2d_polygon_type** polygon);

// Rectangles and points.
unsigned char gm_2d_rect_empty(gm_2d_rect_type* rect);
void gm_2d_rect_offset(gm_2d_rect_type* rect, int16_t dh, int16_t dv);
void gm_2d_rect_inset(gm_2d_rect_type* rect, int16_t dh, int16_t dv);
void gm_2d_rect_flip(gm_2d_rect_type* rect);
unsigned char gm_2d_rect_intersect(gm_2d_rect_type* a, gm_2d_rect_type* b, gm_2d_rect_type* out);
void gm_2d_rect_union(gm_2d_rect_type* a, gm_2d_rect_type* b, gm_2d_rect_type* out);
unsigned char gm_2d_rect_equal_f(gm_2d_rect_type* a, gm_2d_rect_type* b);
unsigned char gm_2d_point_in_rect(gm_2d_point_type* point, gm_2d_rect_type* rect);
unsigned char gm_2d_point_in_circle(gm_2d_point_type* point, gm_2d_circle_type* circle);
int16_t gm_2d_index_min_x_get_f(gm_2d_point_type* points, int16_t count);
int16_t gm_2d_index_min_y_get_f(gm_2d_point_type* points, int16_t count);
int16_t gm_2d_index_max_x_get_f(gm_2d_point_type* points, int16_t count);
int16_t gm_2d_index_max_y_get_f(gm_2d_point_type* points, int16_t count);
void gm_2d_points_rect_calc(gm_2d_point_type* points, int16_t count, gm_2d_rect_type* rect);
void gm_2d_point_local_to_global(gm_2d_point_type* point);
void gm_2d_point_global_to_local(gm_2d_point_type* point);
void gm_2d_rect_local_to_global(gm_2d_rect_type* rect);

// Drawing in the current port.
void gm_2d_rect_frame(gm_2d_rect_type* rect);
void gm_2d_rect_fill(gm_2d_rect_type* rect);
void gm_2d_rect_clear(gm_2d_rect_type* rect);
void gm_2d_rect_invert(gm_2d_rect_type* rect);
void gm_2d_rect_hilite(gm_2d_rect_type* rect);
void gm_2d_circle_frame(int16_t h, int16_t v, int16_t radius);
void gm_2d_circle_fill(int16_t h, int16_t v, int16_t radius);
void gm_2d_oval_frame(int16_t h, int16_t v, int16_t rh, int16_t rv);
void gm_2d_oval_fill(int16_t h, int16_t v, int16_t rh, int16_t rv);
// Angles in degrees as the program measures them: 0 at the bottom of the circle,
// growing counter-clockwise.
void gm_2d_arc_frame(int16_t h, int16_t v, int16_t radius, float start, float end);
void gm_2d_move_to(int16_t h, int16_t v);
void gm_2d_move(int16_t dh, int16_t dv);
void gm_2d_line_to(int16_t h, int16_t v);
void gm_2d_line(int16_t dh, int16_t dv);
void gm_2d_polygon_frame(gm_2d_polygon_type** polygon);
void gm_2d_polygon_fill(gm_2d_polygon_type** polygon);
void gm_2d_str_draw(char* text);
void gm_2d_text_draw(char* text, int16_t length);
int16_t gm_2d_str_measure_f(char* text);
int16_t gm_2d_text_measure_f(char* text, int16_t length);
// Draws the text at the pen within `width`: condensed when it is too wide and, with
// `shorten`, cut with an ellipsis until it fits. The style is plain afterwards.
void gm_2d_str_draw_to_fit(char* text, int16_t width, unsigned char shorten);

// Polygons.
gm_2d_polygon_type** gm_2d_polygon_create_f(int16_t count);
void gm_2d_polygon_dispose(gm_2d_polygon_type** polygon);
void gm_2d_polygon_size_set(gm_2d_polygon_type** polygon, int16_t count);
void gm_2d_polygon_offset(gm_2d_polygon_type** polygon, int16_t dh, int16_t dv);
void gm_2d_polygon_rect_calc(gm_2d_polygon_type** polygon);
void gm_2d_polygon_compress(gm_2d_polygon_type** polygon);
void gm_2d_polygon_dump(gm_2d_polygon_type** polygon);

// Hit tests. None of them draws.
unsigned char gm_2d_point_on_line_f(gm_2d_point_type* a, gm_2d_point_type* b, gm_2d_point_type* p, int16_t half_width);
unsigned char gm_2d_point_on_polygon_f(gm_2d_point_type* p, gm_2d_polygon_type** polygon, int16_t tolerance);
unsigned char gm_2d_point_in_polygon_f(gm_2d_point_type* p, gm_2d_polygon_type** polygon);
unsigned char gm_2d_rect_in_polygon_f(gm_2d_rect_type* rect, gm_2d_polygon_type** polygon);

// Tracking: the outline follows the mouse, kept inside `limit` (none: anywhere), until
// the button is released; true when released inside `valid`, and then the rectangle
// or polygon is the moved one. The feedback function gets the outline as it stands,
// whether the mouse is inside `valid`, and the caller's parameter.
typedef void (*gm_2d_rect_feedback_type)(gm_2d_rect_type* rect, unsigned char inside, intptr_t parameter);
typedef void (*gm_2d_polygon_feedback_type)(gm_2d_polygon_type** polygon, unsigned char inside, intptr_t parameter);
unsigned char gm_2d_rect_track_f(gm_2d_rect_type* rect, gm_2d_rect_type* limit, gm_2d_rect_type* valid,
                                 gm_2d_point_type* start, gm_2d_rect_feedback_type feedback, intptr_t parameter);
unsigned char gm_2d_polygon_track_f(gm_2d_polygon_type** polygon, gm_2d_rect_type* limit, gm_2d_rect_type* valid,
                                    gm_2d_point_type* start, gm_2d_polygon_feedback_type feedback,
                                    intptr_t parameter);
