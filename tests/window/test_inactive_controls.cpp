// Inactive controls look alike: the label of a check box, a radio button and a static
// text control of a window that went behind another is drawn in the same inactive grey,
// and comes back dark when the window is active again.
#include <gtest/gtest.h>

#include <algorithm>

#include "pl_controls.h"
#include "pl_window.h"

namespace {

using pl::Rect;

class InactiveControls : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::controls_reset();
        window = pl::window_create(Rect{100, 100, 260, 400}, "Options", true, pl::WindowStyle{}, 0);
        ASSERT_NE(window, 0);
    }
    void TearDown() override
    {
        pl::controls_reset();
        pl::window_layer_reset();
    }
    // The darkest grey level (0 black .. 255 white) inside a window rectangle.
    int darkest(const Rect& r) const
    {
        const pl::PixelBuffer b = pl::window_backing(window);
        int level = 255;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x];
                const int g = (int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF)) / 3;
                level = std::min(level, g);
            }
        return level;
    }
    int32_t window = 0;
};

TEST_F(InactiveControls, TheLabelsOfInactiveControlsTurnGreyTogether)
{
    struct Case {
        const char* what;
        int16_t definition;
        Rect bounds;  // the control; its label lies right of the box
        Rect label;
    };
    const Case cases[] = {
        {"check box", 1, Rect{10, 10, 30, 200}, Rect{12, 40, 28, 200}},
        {"radio button", 2, Rect{40, 10, 60, 200}, Rect{42, 40, 58, 200}},
        {"static text", 296, Rect{70, 10, 90, 200}, Rect{72, 10, 88, 200}},
    };
    int32_t controls[3] = {};
    for (size_t i = 0; i < 3; ++i) {
        controls[i] = pl::control_create(window, cases[i].bounds, "Wide Words", true, 0, 0, 1, cases[i].definition, 0);
        ASSERT_NE(controls[i], 0) << cases[i].what;
    }
    int active[3] = {}, inactive[3] = {};
    for (size_t i = 0; i < 3; ++i) active[i] = darkest(cases[i].label);
    for (int32_t c : controls) pl::control_hilite(c, pl::control_hilite_inactive);
    for (size_t i = 0; i < 3; ++i) inactive[i] = darkest(cases[i].label);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_LT(active[i], 80) << cases[i].what << ": dark text while active";
        EXPECT_GT(inactive[i], active[i] + 40) << cases[i].what << ": lighter while inactive";
        EXPECT_NEAR(inactive[i], inactive[2], 24) << cases[i].what << ": the same grey as the static text";
    }
    for (int32_t c : controls) pl::control_hilite(c, pl::control_hilite_none);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(darkest(cases[i].label), active[i]) << cases[i].what;
}

} // namespace
