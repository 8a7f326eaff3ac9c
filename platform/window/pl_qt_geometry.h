// Rectangles of the layers (half-open, bottom-right exclusive) to and from Qt's
// (inclusive) rectangles; shared by the window and the drawing layers.
#pragma once

#include <QRect>

#include "pl_window.h"

namespace pl::detail {

inline QRect to_q(const Rect& r)
{
    if (r.right <= r.left || r.bottom <= r.top) return QRect();
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

inline Rect from_q(const QRect& r)
{
    Rect out;
    if (r.isEmpty()) return out;
    out.top = int16_t(r.top());
    out.left = int16_t(r.left());
    out.bottom = int16_t(r.top() + r.height());
    out.right = int16_t(r.left() + r.width());
    return out;
}

} // namespace pl::detail
