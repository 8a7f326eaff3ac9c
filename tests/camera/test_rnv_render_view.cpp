// The render view: its render pass over a recording renderer, and a whole frame of the
// built-in renderer reaching the view's place in its window through the view hooks.
#include <gtest/gtest.h>

#include <deque>

#include "recording_renderer.h"
#include "rgl_renderer_opengl.h"
#include "rnv_render_view.h"
#include "rvw_view_hooks.h"
#include "views_fixture.h"

namespace {

// A render view whose objects are one pick id; it can stop asking for more.
class CountingRenderView : public rnv_render_view_class {
public:
    int32_t submitted;
    bool more;
    bool objects_submit_f() override
    {
        // Counting comes first, so the first round submits id 1, and the count shows how many
        // rounds of objects a pass asked for.
        ++submitted;
        // The recording renderer logs this call as id_set, which marks one round of objects in the
        // expected call lists below.
        if (llri_low_level_renderer_intf* r = renderer_get_f()) r->id_set(submitted);
        return more;
    }
};

class RenderViewTest : public ViewsTest {
protected:
    CountingRenderView* make_render_view(int16_t top, int16_t left, int16_t bottom, int16_t right)
    {
        auto* view = new CountingRenderView;
        view->submitted = 0;
        view->more = true;
        EXPECT_TRUE(view->render_view_init(root, 7, top, left, bottom, right));
        return view;
    }
    void TearDown() override
    {
        // The frame test installs the global view hooks. They are emptied here, before the base
        // class tears down its views, so that they do not carry over into the next test.
        rvw_view_hooks = {};
        ViewsTest::TearDown();
    }
};

} // namespace

TEST_F(RenderViewTest, AViewWithoutARendererDrawsNothing)
{
    make_root(300, 200);
    CountingRenderView* view = make_render_view(0, 0, 100, 100);
    EXPECT_EQ(view->kind_get_f(), V3C_VIEW_3D_KIND);
    EXPECT_EQ(view->renderer_get_f(), nullptr);
    // Without a renderer the pass gives up before asking for objects, so the count stays at 0.
    EXPECT_FALSE(view->submit_f());
    EXPECT_EQ(view->submitted, 0);
}

TEST_F(RenderViewTest, ThePassRepeatsWhileTheRendererAsksAndTheObjectsGoOn)
{
    make_root(300, 200);
    CountingRenderView* view = make_render_view(0, 0, 100, 100);
    struct row {
        std::deque<int32_t> stops;
        bool more;
        int32_t start;
        bool result;
        const char* calls;
    };
    // A stop status of 2 asks for another round, 0 finishes with true and 1 fails. Statuses 2, 2,
    // 0 therefore give three id_set and stop pairs after a single start.
    const row rows[] = {
        {{0}, true, 0, true, "rendering_start_f id_set rendering_stop_f"},
        {{2, 2, 0}, true, 0, true,
         "rendering_start_f id_set rendering_stop_f id_set rendering_stop_f id_set rendering_stop_f"},
        // Objects that say stop end the pass after one stop, whatever it answered.
        {{2, 0}, false, 0, false, "rendering_start_f id_set rendering_stop_f"},
        {{1}, true, 0, false, "rendering_start_f id_set rendering_stop_f"},
        // A failed start: neither objects nor a stop.
        {{0}, true, 1, false, "rendering_start_f"},
    };
    for (const row& r : rows) {
        recording_renderer recorder;
        recorder.stop_statuses = r.stops;
        recorder.start_status = r.start;
        view->more = r.more;
        view->renderer_set(&recorder);
        EXPECT_EQ(view->submit_f(), r.result) << r.calls;
        EXPECT_EQ(recorder.names(), r.calls);
        // The recorder lives for one row only, so the view must let go of it before the iteration
        // ends or it would keep a dangling pointer.
        view->renderer_set(nullptr);
    }
    EXPECT_EQ(view->renderer_get_f(), nullptr);
}

TEST_F(RenderViewTest, AFrameOfTheBuiltInRendererLandsAtTheViewsPlaceInItsWindow)
{
    make_root(300, 200, 2, true);
    rnv_view_hooks_install();
    // Top 20, left 30, bottom 120 and right 230 make a place 200 wide and 100 high.
    CountingRenderView* view = make_render_view(20, 30, 120, 230);
    view->more = false;
    view->bounds_calc();
    rgl_renderer_opengl_class renderer(nullptr);
    ASSERT_EQ(renderer.initialize_f(), 0);
    ASSERT_EQ(renderer.view_set_f(view), 0);
    view->renderer_set(&renderer);
    // The objects set only an id, so the red found in the window comes from the background. Opaque
    // red reads back as 0xFFFF0000.
    colour4f red{1, 0, 0, 1};
    renderer.color_background_set(red);
    EXPECT_TRUE(view->submit_f());
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> backing = pl::test_backing_copy(platform_window, &width, &height);
    ASSERT_EQ(width, 300);
    auto at = [&](int x, int y) { return backing[size_t(y) * size_t(width) + size_t(x)]; };
    EXPECT_EQ(at(30, 20), 0xFFFF0000u);
    // Right and bottom are exclusive: the last pixel inside is (230 - 1, 120 - 1). The two checks
    // after it look one column left of the view and one row below it.
    EXPECT_EQ(at(229, 119), 0xFFFF0000u);
    EXPECT_NE(at(29, 20), 0xFFFF0000u);
    EXPECT_NE(at(130, 120), 0xFFFF0000u);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame = renderer.pixmap_get_f();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 200);
    EXPECT_EQ(frame->height, 100);
    renderer.exit_f();
    // The renderer is a local, so the view must drop it before the test body returns.
    view->renderer_set(nullptr);
}
