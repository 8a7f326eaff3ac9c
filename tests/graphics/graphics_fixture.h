// A window to draw into, with the drawing state of every layer reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "os_off_screen.h"
#include "pl_graphics.h"
#include "pl_window.h"

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

class GraphicsTest : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        reset();
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        pl::window_layer_reset();
        pl::graphics_layer_reset();
        gm_test_reset();
        gm_3d_test_reset();
        os_test_reset();
    }

    // A visible white window whose content is `width` by `height` at (left 40, top 60),
    // its port current.
    int32_t open_window(int16_t width = 120, int16_t height = 80)
    {
        window = pl::window_create(pl::Rect{60, 40, int16_t(60 + height), int16_t(40 + width)}, "Drawing", true,
                                   pl::WindowStyle{}, 0);
        port = pl::window_port(window);
        pl::set_port(port);
        return window;
    }

    uint32_t pixel(int x, int y) const
    {
        const pl::PixelBuffer b = pl::window_backing(window);
        return reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x];
    }

    std::vector<uint32_t> snapshot() const
    {
        int32_t w = 0, h = 0;
        return pl::test_backing_copy(window, &w, &h);
    }

    // Pixels that are not white, as "x,y" texts.
    std::vector<std::string> marked(const pl::Rect& within) const
    {
        std::vector<std::string> out;
        for (int y = within.top; y < within.bottom; ++y)
            for (int x = within.left; x < within.right; ++x)
                if (pixel(x, y) != kWhite) out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }

    int32_t window = 0;
    pl::Port* port = nullptr;
};
