/*
 * Builds the three-cell control axis menu on the twist axis menu's initialiser and starts it at
 * sign 1, where items 1 to 3 give axes 0 to 2; any other sign gives 3 to 5.
 */
#include "cam_control_axis_menu.h"

namespace {
constexpr int16_t kControlAxes = 3;
} // namespace

cam_control_axis_menu_class* cam_control_axis_menu_class::control_axis_menu_create_f(const char* title,
                                                                                     int16_t item_width,
                                                                                     int16_t item_height, int16_t menu)
{
    auto* object = new cam_control_axis_menu_class;
    if (!object) return nullptr;
    if (!object->twist_axis_menu_init_e(title, kControlAxes, item_width, item_height, menu)) return nullptr;
    object->sign_ = 1;
    return object;
}
