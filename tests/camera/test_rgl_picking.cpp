// Picking: one frame drawn in selection mode about the clicked point, the nearest hit's
// pick id handed back.
#include <gtest/gtest.h>

#include <functional>

#include "mm_memory_mgr.h"
#include "render_test_util.h"

namespace {

// Draws small box scenes in selection mode and checks which pick id comes back for a clicked
// point. Every test passes pick() a callback that submits boxes. pick() wraps it in a fixed order:
// selection start, click, frame start, draw, frame stop, selection end. It then copies the answer
// into this struct and frees the returned block. The -1 defaults keep a value that was not written
// apart from a real zero.
struct pick_result {
    int32_t status = -1;
    int32_t count = -1;
    bool block = false;
    int32_t name = 0;
};

// One pick pass at (x, y) of the port over what `draw` submits.
pick_result pick(bound_renderer& b, int16_t x, int16_t y, const std::function<void(rgl_renderer_opengl_class&)>& draw)
{
    rgl_renderer_opengl_class& r = *b.r;
    EXPECT_EQ(r.selection_start_f(), 0);
    EXPECT_TRUE(r.selecting_get());
    EXPECT_EQ(r.click_f(x, y, 0, 0), 0);
    EXPECT_EQ(r.rendering_start_f(), 0);
    draw(r);
    EXPECT_EQ(r.rendering_stop_f(), 0);
    pick_result out;
    // Starts null because a miss hands back no block; whether it is still null afterwards is what
    // the block flag records.
    int32_t* names = nullptr;
    out.status = r.selection_end_f(&out.count, &names);
    // Ending the selection must also leave selection mode, or the next ordinary frame would still
    // be a pick pass.
    EXPECT_FALSE(r.selecting_get());
    out.block = names != nullptr;
    if (names) {
        out.name = names[0];
        // The block belongs to the caller, so the id is copied out before the block is disposed
        // of.
        mm_pointer_dispose(reinterpret_cast<char*>(names));
    }
    return out;
}

} // namespace

class Picking : public testing::Test {
protected:
    // A 200 x 200 view; a box in front of the camera covers its centre.
    bound_renderer b{200, 200};
    box_object centre{-0.5f, -0.5f, 4.5f, 0.5f, 0.5f, 5.5f};
    // Has the same corners as centre, so the two front faces tie exactly at depth 4.5.
    box_object same{-0.5f, -0.5f, 4.5f, 0.5f, 0.5f, 5.5f};
};

TEST_F(Picking, TheBoxUnderThePointGivesItsPickId)
{
    ASSERT_EQ(b.bind_status, 0);
    const pick_result hit = pick(b, 100, 100, [&](rgl_renderer_opengl_class& r) {
        r.id_set(64003);
        r.box_submit_f(centre.object, nullptr);
        r.id_clear();
    });
    EXPECT_EQ(hit.status, 0);
    EXPECT_EQ(hit.count, 1);
    ASSERT_TRUE(hit.block);
    EXPECT_EQ(hit.name, 64003);
}

TEST_F(Picking, AtEqualDepthTheLaterDrawnWins)
{
    ASSERT_EQ(b.bind_status, 0);
    const pick_result hit = pick(b, 100, 100, [&](rgl_renderer_opengl_class& r) {
        r.id_set(32001);
        r.box_submit_f(centre.object, nullptr);
        r.id_set(32002);
        r.box_submit_f(same.object, nullptr);
        r.id_clear();
    });
    // Two boxes lie under the point, yet one hit is reported: the count covers the winner alone.
    EXPECT_EQ(hit.count, 1);
    EXPECT_EQ(hit.name, 32002);
}

TEST_F(Picking, TheNearerBoxWinsWhateverTheOrder)
{
    ASSERT_EQ(b.bind_status, 0);
    box_object behind(-1.0f, -1.0f, 8.0f, 1.0f, 1.0f, 9.0f);
    const pick_result hit = pick(b, 100, 100, [&](rgl_renderer_opengl_class& r) {
        r.id_set(5);
        r.box_submit_f(centre.object, nullptr);
        // The farther box, its front at depth 8 against 4.5, goes last, so a rule that simply took
        // the last one drawn would answer 6.
        r.id_set(6);
        r.box_submit_f(behind.object, nullptr);
    });
    EXPECT_EQ(hit.name, 5);
}

TEST_F(Picking, AnObjectDrawnWithoutAPickIdReportsMinusOne)
{
    ASSERT_EQ(b.bind_status, 0);
    const pick_result hit = pick(b, 100, 100, [&](rgl_renderer_opengl_class& r) {
        r.id_clear();
        r.box_submit_f(centre.object, nullptr);
    });
    EXPECT_EQ(hit.count, 1);
    // A count of 1 with name -1 means something unnamed was hit; a miss has count 0 and no block.
    EXPECT_EQ(hit.name, -1);
}

TEST_F(Picking, EmptySpaceGivesNoHitAndNoBlock)
{
    ASSERT_EQ(b.bind_status, 0);
    // The box reaches about 20 pixels from the centre, roughly 80 to 120 both ways, so (10, 10) is
    // clear of it.
    const pick_result miss = pick(b, 10, 10, [&](rgl_renderer_opengl_class& r) {
        r.id_set(64003);
        r.box_submit_f(centre.object, nullptr);
    });
    EXPECT_EQ(miss.status, 0);
    EXPECT_EQ(miss.count, 0);
    EXPECT_FALSE(miss.block);
}

TEST_F(Picking, AViewOffTheOriginPicksInPortCoordinates)
{
    // The same scene in a view at (top 50, left 30): its centre is (130, 150) in the port.
    bound_renderer moved(200, 200, 0, 50, 30);
    ASSERT_EQ(moved.bind_status, 0);
    const pick_result hit = pick(moved, 130, 150, [&](rgl_renderer_opengl_class& r) {
        r.id_set(7);
        r.box_submit_f(centre.object, nullptr);
    });
    EXPECT_EQ(hit.name, 7);
    // Less the view's origin, (40, 60) is (10, 10) inside the view, which is empty background.
    const pick_result miss = pick(moved, 40, 60, [&](rgl_renderer_opengl_class& r) {
        r.id_set(7);
        r.box_submit_f(centre.object, nullptr);
    });
    EXPECT_EQ(miss.count, 0);
}

TEST_F(Picking, AFrameAfterAPickDrawsAgain)
{
    ASSERT_EQ(b.bind_status, 0);
    pick(b, 100, 100, [&](rgl_renderer_opengl_class& r) { r.box_submit_f(centre.object, nullptr); });
    colour4f blue{0, 0, 1, 1};
    b.r->color_background_set(blue);
    // The call flips the lights off whatever value is passed, so the box shows its plain white.
    ASSERT_EQ(b.r->parameter_set_f(RGL_PARAMETER_LIGHTS, 0), 1);
    ASSERT_EQ(b.r->rendering_start_f(), 0);
    b.r->box_submit_f(centre.object, nullptr);
    ASSERT_EQ(b.r->rendering_stop_f(), 0);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap = b.r->pixmap_get_f();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixel_at(pixmap, 100, 100).r, 255) << "the white box, projected as before the pick";
    EXPECT_EQ(pixel_at(pixmap, 5, 5).b, 255);
}
