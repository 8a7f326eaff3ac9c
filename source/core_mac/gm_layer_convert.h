// Conversions between the program's rectangles and the drawing layer's (internal to
// the graphics manager's modules).
#pragma once

#include "gm_2d_types.h"
#include "pl_graphics.h"

inline pl::Rect gm_rect_to_layer(const gm_2d_rect_type& r)
{
    return pl::Rect{r.top, r.left, r.bottom, r.right};
}

inline gm_2d_rect_type gm_rect_from_layer(const pl::Rect& r)
{
    return gm_2d_rect_type{r.top, r.left, r.bottom, r.right};
}
