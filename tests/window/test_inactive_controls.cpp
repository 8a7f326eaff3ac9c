// Inactive controls look alike: the label of a check box, a radio button and a static
// text control of a window that went behind another is drawn in the same inactive grey,
// and comes back dark when the window is active again. A disabled push button or
// pop-up menu writes its text in the same grey, as the desktop draws a disabled control.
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

// Revert, Remove, Configure… and OK drawn disabled: their titles grey, not only the
// default ring, so that a button that does nothing does not look as if it would.
TEST_F(InactiveControls, DisabledButtonsAndPopUpsWriteTheirTextGrey)
{
    pl::menu_set(300, "Formats");
    pl::menu_item_append(300, "Wide Words");
    struct Case {
        const char* what;
        int16_t definition;
        bool is_default;
        int16_t minimum, maximum;  // a pop-up's menu and title room
        Rect bounds;
        Rect text;  // inside the face, clear of its frame
    };
    const Case cases[] = {
        {"push button", 0, false, 0, 1, Rect{10, 10, 34, 150}, Rect{14, 20, 30, 140}},
        {"default button", 0, true, 0, 1, Rect{40, 10, 68, 150}, Rect{48, 24, 60, 136}},
        {"pop-up menu", 1008, false, 300, 0, Rect{80, 10, 102, 200}, Rect{84, 16, 98, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t control =
            pl::control_create(window, c.bounds, "Wide Words", true, 1, c.minimum, c.maximum, c.definition, 0);
        ASSERT_NE(control, 0);
        if (c.is_default) pl::control_default_set(control, true);
        pl::control_draw(control);
        const int enabled = darkest(c.text);
        pl::control_hilite(control, pl::control_hilite_inactive);
        const int disabled = darkest(c.text);
        EXPECT_LT(enabled, 80) << "dark text while enabled";
        EXPECT_GT(disabled, enabled + 40) << "grey text while disabled";
        EXPECT_GT(disabled, 100);
        pl::control_hilite(control, pl::control_hilite_none);
        pl::control_deactivate(control);
        EXPECT_EQ(darkest(c.text), disabled) << "a deactivated control draws as a disabled one";
        pl::control_activate(control);
        EXPECT_EQ(darkest(c.text), enabled);
        pl::control_dispose(control);
    }
}

} // namespace
