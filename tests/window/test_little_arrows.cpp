// The window layer's little arrows: the up arrow over the down arrow, both drawn, and
// a held arrow that repeats until the button is released.
#include <gtest/gtest.h>

#include "pl_clock.h"
#include "pl_controls.h"
#include "pl_window.h"

namespace {

using pl::Point;
using pl::Rect;

class LittleArrows : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::controls_reset();
        pl::clock_use_fake(true);
        window = pl::window_create(Rect{100, 100, 200, 300}, "Arrows", true, pl::WindowStyle{}, 0);
        ASSERT_NE(window, 0);
        arrows = pl::control_create(window, Rect{10, 20, 33, 33}, "", true, 0, -100, 100, 96, 0);
        ASSERT_NE(arrows, 0);
    }
    void TearDown() override
    {
        pl::controls_reset();
        pl::window_layer_reset();
        pl::clock_use_fake(false);
    }
    uint32_t pixel(int x, int y) const
    {
        const pl::PixelBuffer b = pl::window_backing(window);
        return reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x];
    }
    // Presses at a window point; released at once, or by the action after `steps` calls.
    int16_t press(Point local, int steps)
    {
        const Point global = pl::local_to_global(window, local);
        pl::test_set_mouse(global, true);
        if (steps == 0) {
            pl::test_release(global);
            return pl::control_track(arrows, local, nullptr, nullptr);
        }
        left = steps;
        release_at = global;
        calls.clear();
        return pl::control_track(
            arrows, local,
            [](int32_t, int16_t part, void* user) {
                auto* self = static_cast<LittleArrows*>(user);
                self->calls.push_back(part);
                if (--self->left == 0) pl::test_release(self->release_at);
            },
            this);
    }
    int32_t window = 0;
    int32_t arrows = 0;
    int left = 0;
    Point release_at{};
    std::vector<int16_t> calls;
};

TEST_F(LittleArrows, TheUpperHalfIsTheUpArrowAndTheLowerTheDownArrow)
{
    EXPECT_EQ(pl::control_definition(arrows), 96);
    // Bounds 10..33: the halves meet at 21.
    struct Case {
        int16_t v, h, part;
    } cases[] = {{11, 25, 20}, {20, 25, 20}, {21, 25, 21}, {32, 25, 21}, {40, 25, 0}, {20, 40, 0}};
    for (const Case& c : cases) EXPECT_EQ(pl::control_find_part(arrows, Point{c.v, c.h}), c.part) << c.v << "," << c.h;
    // Both arrows are drawn: each half holds pixels other than the window's background.
    const uint32_t background = pixel(150, 80);
    int upper = 0, lower = 0;
    for (int y = 10; y < 33; ++y)
        for (int x = 20; x < 33; ++x) (y < 21 ? upper : lower) += pixel(x, y) != background ? 1 : 0;
    EXPECT_GT(upper, 20);
    EXPECT_GT(lower, 20);
    // Inactive: no part answers.
    pl::control_deactivate(arrows);
    EXPECT_EQ(pl::control_find_part(arrows, Point{12, 25}), 0);
}

TEST_F(LittleArrows, AQuickClickStepsTheValueOnceUpOrDown)
{
    EXPECT_EQ(press(Point{12, 25}, 0), 20);
    EXPECT_EQ(pl::control_value(arrows), 1);
    EXPECT_EQ(press(Point{30, 25}, 0), 21);
    EXPECT_EQ(press(Point{30, 25}, 0), 21);
    EXPECT_EQ(pl::control_value(arrows), -1);
}

TEST_F(LittleArrows, AHeldArrowRepeatsTheActionAsTimePasses)
{
    const uint32_t start = pl::ticks();
    EXPECT_EQ(press(Point{30, 25}, 4), 21);
    EXPECT_EQ(calls, (std::vector<int16_t>{21, 21, 21, 21}));
    EXPECT_GT(pl::ticks(), start);
    // With an action the value is the action's business.
    EXPECT_EQ(pl::control_value(arrows), 0);
}

} // namespace
