// Presses an alert's button from a test: a mouse click is posted at the button's place
// before the alert opens, so the alert's own loop takes it. (v, h) is a point inside
// the button in the alert template's units, scaled here as the dialog items are.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "dm_dialog_mgr.h"
#include "en_environment.h"
#include "pl_window.h"

// A press and a release at the global point, queued for the program's loop.
inline void mouse_click_post(pl::Point at)
{
    pl::Event down;
    down.what = pl::event_mouse_down;
    down.where = at;
    pl::post_event(down);
    pl::Event up = down;
    up.what = pl::event_mouse_up;
    pl::post_event(up);
}

inline void alert_button_click_post(int16_t alert, int16_t v, int16_t h)
{
    dm_confirm_with_user_set(true);
    int16_t left = 0, top = 0;
    ASSERT_TRUE(dm_alert_template_center_f(alert, &left, &top));
    const pl::Point at{int16_t(top + int16_t(v * en_dialog_item_scale_y)),
                       int16_t(left + int16_t(h * en_dialog_item_scale_x))};
    mouse_click_post(at);
}
