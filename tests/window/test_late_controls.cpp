// A window that draws its controls late shows what drawing at once shows: the same
// controls, changed in the same ways (titles, values, states, hiding, moving, the
// window's own erasing between the changes), in two windows of the same size, one of
// each kind, give the same pixels wherever the images are looked at: read, shown on the
// workspace, or drawn in.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pl_controls.h"
#include "pl_window.h"

namespace {

using pl::Rect;

// What one step does to the controls of a window: its controls in creation order.
using step = std::function<void(int32_t window, const std::vector<int32_t>& controls)>;

class LateControls : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::controls_reset();
        at_once_ = make_window(100, false);
        late_ = make_window(500, true);
    }
    void TearDown() override
    {
        pl::controls_reset();
        pl::window_layer_reset();
    }
    static int32_t make_window(int16_t left, bool late, int16_t height = 160)
    {
        const int32_t w = pl::window_create(Rect{100, left, int16_t(100 + height), int16_t(left + 360)}, "Importing",
                                            true, pl::WindowStyle{}, 0);
        EXPECT_NE(w, 0);
        if (late) pl::controls_draw_late(w, true);
        return w;
    }
    // The status window's controls and a few more: a default push button, static texts,
    // a check box, a progress bar, a group box and an edit-text field (the last two are
    // drawn at once even in a late window).
    static std::vector<int32_t> make_controls(int32_t window)
    {
        struct spec {
            Rect bounds;
            const char* title;
            int16_t value, minimum, maximum, definition;
        } specs[] = {
            {{120, 270, 140, 350}, "Cancel", 0, 0, 1, 0},
            {{10, 10, 26, 340}, "", 0, 0, 0, 296},
            {{30, 10, 46, 340}, "", 0, 0, 0, 296},
            {{50, 10, 70, 200}, "Keep keys", 0, 0, 1, 1},
            {{80, 10, 96, 340}, "", 0, 0, 100, 80},
            {{100, 10, 150, 250}, "Group", 0, 0, 0, 160},
            {{120, 20, 140, 120}, "", 0, 0, 0, 280},
        };
        std::vector<int32_t> controls;
        for (const spec& s : specs) {
            const int32_t c = pl::control_create(window, s.bounds, s.title, true, s.value, s.minimum, s.maximum,
                                                 s.definition, 0);
            EXPECT_NE(c, 0) << s.definition;
            controls.push_back(c);
        }
        pl::control_default_set(controls[0], true);
        return controls;
    }
    void expect_same_images(const std::string& what) const
    {
        int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        const std::vector<uint32_t> a = pl::test_backing_copy(at_once_, &w1, &h1);
        const std::vector<uint32_t> b = pl::test_backing_copy(late_, &w2, &h2);
        ASSERT_EQ(w1, w2) << what;
        ASSERT_EQ(h1, h2) << what;
        ASSERT_FALSE(a.empty()) << what;
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << what;
    }

    int32_t at_once_ = 0, late_ = 0;
};

} // namespace

TEST_F(LateControls, ALateWindowGivesThePixelsOfOneThatDrawsAtOnce)
{
    const std::vector<step> steps = {
        [](int32_t, const std::vector<int32_t>& c) { pl::control_title_set(c[1], "BioVision bvh"); },
        [](int32_t, const std::vector<int32_t>& c) {
            pl::control_title_set(c[2], "walk.bvh");
            pl::control_title_set(c[2], "Figure: Hips");
            for (int16_t v = 0; v <= 100; v += 7) pl::control_value_set(c[4], v);
        },
        // The window's own drawing over a control that waits: it is drawn first, then
        // erased, as it would have been at once.
        [](int32_t w, const std::vector<int32_t>& c) {
            pl::control_title_set(c[1], "Animation: ");
            pl::window_erase(w, Rect{12, 10, 20, 120});
        },
        [](int32_t, const std::vector<int32_t>& c) {
            pl::control_hilite(c[0], 1);
            pl::control_value_set(c[3], 1);
            pl::control_deactivate(c[3]);
            pl::control_title_set(c[5], "Frames");
        },
        [](int32_t, const std::vector<int32_t>& c) {
            pl::control_hide(c[2]);
            pl::control_title_set(c[2], "hidden");
            pl::control_move(c[3], 30, 54);
            pl::control_hilite(c[0], 0);
        },
        [](int32_t, const std::vector<int32_t>& c) {
            pl::control_show(c[2]);
            pl::control_size(c[4], 200, 16);
            pl::control_activate(c[3]);
            pl::control_title_set(c[1], "Frame 1311");
        },
    };
    std::vector<int32_t> controls[2] = {make_controls(at_once_), make_controls(late_)};
    expect_same_images("made");
    // Looked at after each step, then once after all of them again from the start.
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i](at_once_, controls[0]);
        steps[i](late_, controls[1]);
        expect_same_images("step " + std::to_string(i));
    }
    pl::controls_reset();
    controls[0] = make_controls(at_once_);
    controls[1] = make_controls(late_);
    for (const step& s : steps) {
        s(at_once_, controls[0]);
        s(late_, controls[1]);
    }
    expect_same_images("all steps, looked at once");
}

TEST_F(LateControls, TheWorkspaceShowsALateControlsChangeWithoutAnotherLook)
{
    std::vector<int32_t> controls[2] = {make_controls(at_once_), make_controls(late_)};
    pl::pump();
    for (int32_t* window : {&at_once_, &late_}) {
        const size_t k = window == &at_once_ ? 0 : 1;
        pl::control_title_set(controls[k][1], "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
        pl::control_value_set(controls[k][4], 100);
    }
    // The workspace composes both windows; each point of the late one's texts and bar is
    // the point of the other one's.
    pl::pump();
    int differing = 0, dark = 0;
    for (int16_t y : {114, 118, 122, 188})
        for (int16_t x = 10; x < 340; x += 4) {
            const uint32_t a = pl::test_workspace_pixel(pl::Point{y, int16_t(100 + x)});
            const uint32_t b = pl::test_workspace_pixel(pl::Point{y, int16_t(500 + x)});
            differing += a != b;
            dark += (a & 0xFF) < 64;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(dark, 10);
}

// Push buttons, static texts and progress bars drawn again take the pixels kept from the
// first one of the same look: the same as painting them, wherever they stand, in
// whatever state, and in a window of another colour.
TEST_F(LateControls, ControlsOfALookSeenBeforeHaveThePixelsOfPaintedOnes)
{
    struct control {
        int16_t definition;
        const char* title;
        int16_t width, value, maximum;
        bool is_default;
        uint8_t hilite;
        bool active;
    } controls[] = {
        {0, "Cancel", 80, 0, 1, false, 0, true},
        {0, "OK", 70, 0, 1, true, 0, true},
        {0, "Cancel", 80, 0, 1, false, 1, true},
        {0, "Stop", 64, 0, 1, false, 0, false},
        {0, "OK", 70, 0, 1, true, 0, false},
        {296, "BioVision bvh", 200, 0, 0, false, 0, true},
        {296, "Frame 1311 of a file whose name is far too long for one line of the window", 180, 0, 0, false, 0, true},
        {296, "Animation: ", 120, 0, 0, false, 0, false},
        {80, "", 250, 0, 1312, false, 0, true},
        {80, "", 250, 700, 1312, false, 0, true},
        {80, "", 250, 1312, 1312, false, 0, false},
    };
    // Each window shows every control, at places of its own, changed into its state after
    // it is shown; or painted only once in that state, with nothing kept before.
    auto show = [&](int32_t window, int16_t shift, bool painted_alone) {
        for (size_t i = 0; i < std::size(controls); ++i) {
            const control& k = controls[i];
            const int16_t top = int16_t(4 + 26 * int16_t(i)), left = int16_t(7 + shift + 3 * int16_t(i));
            if (painted_alone) pl::controls_reset();
            const int32_t c = pl::control_create(window, Rect{top, left, int16_t(top + 22), int16_t(left + k.width)},
                                                 k.title, !painted_alone, 0, 0, k.maximum, k.definition, 0);
            ASSERT_NE(c, 0);
            pl::control_value_set(c, k.value);
            pl::control_default_set(c, k.is_default);
            pl::control_hilite(c, k.hilite);
            if (!k.active) pl::control_deactivate(c);
            if (painted_alone) pl::control_show(c);
        }
    };
    auto expect_same = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        ASSERT_FALSE(a.empty()) << what;
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << what;
    };
    const int16_t shifts[] = {61, 1};
    const pl::Rgb grey {52000, 52000, 52000};
    for (int16_t shift : shifts) {
        SCOPED_TRACE(shift);
        pl::controls_reset();
        const int32_t first = make_window(100, false, 300), again = make_window(500, true, 300);
        const int32_t grey_window = make_window(100, false, 300);
        pl::window_background_set(grey_window, grey);
        pl::window_erase(grey_window, Rect{0, 0, 300, 360});
        show(first, 0, false);        // painted, their looks kept
        show(again, shift, false);    // every look seen before, drawn late
        show(grey_window, shift, false);  // the same looks on another colour
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> copied = pl::test_backing_copy(again, &w, &h);
        const std::vector<uint32_t> on_grey = pl::test_backing_copy(grey_window, &w, &h);
        const int32_t fresh = make_window(900, false, 300), fresh_grey = make_window(900, false, 300);
        pl::window_background_set(fresh_grey, grey);
        pl::window_erase(fresh_grey, Rect{0, 0, 300, 360});
        show(fresh, shift, true);
        show(fresh_grey, shift, true);
        expect_same(copied, pl::test_backing_copy(fresh, &w, &h), "on white");
        expect_same(on_grey, pl::test_backing_copy(fresh_grey, &w, &h), "on grey");
    }
}
