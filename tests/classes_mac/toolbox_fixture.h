// A clean program state with the window registry answering the shell, for tests of
// the toolbox layer's items, dialogs and alerts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl_control_class.h"
#include "dm_dialog_mgr.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_graphic_mgr.h"
#include "hk_hooks.h"
#include "obc_object.h"
#include "veh_view_hooks.h"
#include "os_off_screen.h"
#include "pl_controls.h"
#include "pl_graphics.h"
#include "pl_window.h"
#include "tv_test_support.h"
#include "ve_view.h"
#include "vw_redraw_interrupt.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_current_window.h"
#include "wm_window_mgr.h"

// A window that records the messages its children send.
class RecordingWindow : public vwc_view_window_class {
public:
    std::vector<std::pair<int32_t, int32_t>> messages;  // (item id, message)
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t) override
    {
        messages.emplace_back(child ? child->id_get_f() : -1, message);
        return 1;
    }
};

class ToolboxTest : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        reset();
        tv_test_reset_program_state();
        vw_view_window_hooks_install();
        ctl_template_hooks_install();
        // Records end the objects they hold (the renderer's part-object keys among them)
        // through the class library, as the shell wires it at start-up.
        dtm_object_dispose_hook = obc_object_dispose;
        // A window that wants idle time keeps each pass of the loop short.
        vwh_hooks.idle_count = [] { return int32_t(1); };
        en_active_set(1);
        en_appearance_version = 0x0110;
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        reset();
        en_appearance_version = 0;
        en_dialog_item_scale_x = 1.0f;
        en_dialog_item_scale_y = 1.0f;
    }
    static void reset()
    {
        pl::window_layer_reset();
        pl::graphics_layer_reset();
        gm_test_reset();
        os_test_reset();
        ev_test_reset();
        ve_view_class::current_view_test_reset();
        wm_current_window_test_reset();
        vw_redraw_interrupt_test_reset();
        vw_view_window_test_reset();
        vwh_test_reset();
        dm_test_reset();
    }

    // A shown document window whose children report to it.
    RecordingWindow* open_window(int16_t width = 300, int16_t height = 200)
    {
        auto* window = new RecordingWindow;
        gm_2d_rect_type r = {100, 100, int16_t(100 + height), int16_t(100 + width)};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Items", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
        return window;
    }

    // Runs the program's loop until nothing more comes.
    static void pump_updates(int passes = 6)
    {
        for (int i = 0; i < passes; ++i) ev_event_handle_e(0);
    }

    static void post_key(uint8_t character, uint8_t key_code, uint16_t modifiers = 0)
    {
        pl::Event e;
        e.what = pl::event_key_down;
        e.message = uint32_t(character) | (uint32_t(key_code) << 8);
        e.modifiers = modifiers;
        pl::post_event(e);
    }

    static uint32_t pixel(int32_t window, int x, int y)
    {
        const pl::PixelBuffer b = pl::window_backing(window);
        return reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x];
    }
};
