// Vector and ray geometry on float points: distances, cross products, normalisation,
// lines against planes and polygons (picking).
#pragma once

#include "qt_types.h"

float coord_distance(coord3* a, coord3* b);
coord3* vector_cross(coord3* r, coord3* a, coord3* b);
float vector_length(coord3* v);
float vector_normalize(coord3* v);
coord3* pt_to_line(coord3* r, coord3* p, coord3* q, coord3* dir);
char ray_intersect_plane(coord3* out, coord3* p0, coord3* p1, coord3* pp, coord3* n);
char geo_ray_polygon_intersect_f(coord3* p0, coord3* p1, coord3* verts, coord3* n, int32_t count,
                                 coord3* out);
