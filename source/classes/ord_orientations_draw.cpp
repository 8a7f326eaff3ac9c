/*
 * Converts orientations to Euler angles and draws each as one line of formatted text at a given
 * position, singly or as an evenly spaced series.
 */
#include "ord_orientations_draw.h"

#include "gm_2d.h"
#include "qt_euler.h"
#include "st_strings.h"

namespace {
constexpr int16_t kTextSize = 256;
} // namespace

void ord_angles_draw(uq_quaternion* orientation, int16_t x, int16_t y, int16_t order, const char* format)
{
    if (!orientation || !format) return;
    coord3 angles{0, 0, 0};
    uq_to_angles(&angles, orientation, order);
    gm_2d_move_to(x, y);
    // One character more than the limit passed to the formatter, leaving room for a terminator.
    char text[kTextSize + 1] = "";
    st_nprintf_f(text, kTextSize, format, double(angles.x), double(angles.y), double(angles.z));
    gm_2d_str_draw(text);
}

void ord_orientations_angles_draw(uq_quaternion* orientations, int32_t count, int16_t x, int16_t y, int16_t dx,
                                  int16_t dy, int16_t order, const char* format)
{
    if (!orientations) return;
    for (int32_t i = 0; i < count; ++i) {
        ord_angles_draw(&orientations[i], x, y, order, format);
        // From (10, 20) with a step of (0, 12), the third text is drawn at (10, 44).
        x = int16_t(x + dx);
        y = int16_t(y + dy);
    }
}
