// The animation task: the rectangles each step copies to the screen (the whole area
// first, the union of the old and the new place of an object that moved a little, the
// old place then the new one for a far jump, nothing for a step done again, clipping to
// the bounds), what reaches the window, and a start without buffers.
#include <string>
#include <vector>

#include "ant_animation_task.h"
#include "em_error_mgr.h"
#include "vic_view_item_class.h"
#include "views_fixture.h"

namespace {

using Rect = gm_2d_rect_type;

bool same(const Rect& a, const Rect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

std::string text(const Rect& r)
{
    return "{" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + "}";
}

std::string text(const std::vector<Rect>& rs)
{
    std::string out;
    for (const Rect& r : rs) out += text(r);
    return out;
}

class PlainItem : public vic_view_item_class {
public:
    std::string name;
};

// One moving object: the foreground paints it black where the script says and reports
// that rectangle (or the step result the script gives); copies to the screen are logged.
class ScriptedTask : public ant_animation_task {
public:
    Rect place{0, 0, 0, 0};
    int16_t answer = 0;
    int background_draws = 0;
    std::vector<Rect> copies;

    int16_t draw_background_f(Rect* rect) override
    {
        ++background_draws;
        pl::fore_color_set(pl::Rgb16{0xFFFF, 0xFFFF, 0xFFFF});
        pl::paint_rect(pl::Rect{rect->top, rect->left, rect->bottom, rect->right});
        return 0;
    }
    int16_t draw_foreground_f(arc_array_class* rectangles) override
    {
        pl::fore_color_set(pl::Rgb16{0, 0, 0});
        pl::paint_rect(pl::Rect{place.top, place.left, place.bottom, place.right});
        *reinterpret_cast<Rect*>(rectangles->element_ptr_get_f(0)) = place;
        return answer;
    }

protected:
    void frame_copy_to_screen(Rect* rect) override
    {
        copies.push_back(*rect);
        ant_animation_task::frame_copy_to_screen(rect);
    }
};

class AnimationTask : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        make_root(300, 200, 2, true);
        item = new PlainItem;
        ASSERT_FALSE(item->init_view_item_e(root, 1, 100, bounds.top, bounds.left, bounds.bottom, bounds.right, 0,
                                            nullptr));
    }
    void TearDown() override
    {
        if (task) task->dispose();
        ViewsTest::TearDown();
    }
    ScriptedTask* start()
    {
        task = new ScriptedTask;
        Rect b = bounds;
        EXPECT_FALSE(task->animation_task_init_e(item, 1, &b));
        return task;
    }
    // Paints the window grey over the item, so a later step shows what it copied.
    uint32_t mark_screen()
    {
        item->current_view_push_set();
        pl::fore_color_set(pl::Rgb16{0x8000, 0x8000, 0x8000});
        pl::paint_rect(pl::Rect{bounds.top, bounds.left, bounds.bottom, bounds.right});
        ve_view_class::current_view_pop();
        return pixel(bounds.left + 1, bounds.top + 1);
    }

    Rect bounds{20, 30, 120, 230};
    PlainItem* item = nullptr;
    ScriptedTask* task = nullptr;
};

TEST_F(AnimationTask, EachStepCopiesOnlyWhatChanged)
{
    struct Step {
        const char* what;
        Rect place;
        int16_t answer;
        std::vector<Rect> copies;
    };
    // One drag, step by step; the bounds are {20, 30, 120, 230}.
    const std::vector<Step> steps = {
        {"the first step copies the whole bounds, whatever it reports", {40, 40, 50, 50}, 0, {{20, 30, 120, 230}}},
        {"an object that did not move is copied once", {40, 40, 50, 50}, 0, {{40, 40, 50, 50}}},
        {"a small move copies the union of the two places", {45, 44, 55, 54}, 0, {{40, 40, 55, 54}}},
        {"a far jump copies the old place first, then the new", {90, 150, 100, 160}, 0,
         {{45, 44, 55, 54}, {90, 150, 100, 160}}},
        {"a step answering 4 presents nothing", {60, 60, 70, 70}, ANT_STEP_AGAIN, {}},
        {"after it the previous place is still the one shown", {95, 155, 105, 165}, 0, {{90, 150, 105, 165}}},
        {"a rectangle partly outside is clipped to the bounds", {110, 220, 130, 240}, 0,
         {{95, 155, 105, 165}, {110, 220, 120, 230}}},
        {"a rectangle wholly outside copies only the old place", {150, 300, 160, 310}, 0, {{110, 220, 120, 230}}},
        {"the last step is presented like any other", {30, 40, 40, 50}, ANT_STEP_LAST, {{30, 40, 40, 50}}},
        {"any other answer presents nothing", {60, 60, 70, 70}, 7, {}},
    };
    start();
    ASSERT_EQ(task->begin_f(), 0);
    EXPECT_TRUE(task->whole_frame_pending_f());
    EXPECT_TRUE(task->has_background_buffer_f());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        task->copies.clear();
        task->place = s.place;
        task->answer = s.answer;
        EXPECT_EQ(task->do_f(), s.answer);
        EXPECT_EQ(text(task->copies), text(s.copies));
        EXPECT_FALSE(task->whole_frame_pending_f());
    }
    // The background was drawn once, into its own buffer, for the whole drag.
    EXPECT_EQ(task->background_draws, 1);
}

TEST_F(AnimationTask, ARepeatedStepLeavesTheArraysAsTheyWere)
{
    start();
    ASSERT_EQ(task->begin_f(), 0);
    task->place = {40, 40, 50, 50};
    ASSERT_EQ(task->do_f(), 0);
    const Rect before = task->rectangle_get(false, 0);
    EXPECT_TRUE(same(before, Rect{40, 40, 50, 50}));
    task->place = {60, 60, 70, 70};
    task->answer = ANT_STEP_AGAIN;
    task->copies.clear();
    EXPECT_EQ(task->do_f(), ANT_STEP_AGAIN);
    EXPECT_TRUE(task->copies.empty());
    EXPECT_TRUE(same(task->rectangle_get(false, 0), before));
    // Still pending as the whole frame: a step answering 4 right after the start does
    // not use up the first full copy.
    task->dispose();
    task = nullptr;
    start();
    ASSERT_EQ(task->begin_f(), 0);
    task->answer = ANT_STEP_AGAIN;
    task->do_f();
    EXPECT_TRUE(task->whole_frame_pending_f());
}

TEST_F(AnimationTask, TheWindowShowsTheObjectOverTheBackgroundAndOnlyCopiedAreasChange)
{
    start();
    ASSERT_EQ(task->begin_f(), 0);
    const uint32_t grey = mark_screen();
    task->place = {40, 40, 50, 50};
    ASSERT_EQ(task->do_f(), 0);
    const uint32_t black = pixel(45, 45);
    const uint32_t white = pixel(100, 100);
    EXPECT_NE(black, grey);
    EXPECT_NE(white, grey);
    EXPECT_NE(black, white);
    // The whole bounds were copied: the grey is gone everywhere inside them.
    EXPECT_EQ(pixel(bounds.left, bounds.top), white);
    EXPECT_EQ(pixel(bounds.right - 1, bounds.bottom - 1), white);

    // A far jump: both places are copied, nothing between them.
    mark_screen();
    task->place = {90, 150, 100, 160};
    ASSERT_EQ(task->do_f(), 0);
    EXPECT_EQ(pixel(45, 45), white) << "the old place shows the background again";
    EXPECT_EQ(pixel(155, 95), black) << "the new place shows the object";
    EXPECT_EQ(pixel(100, 70), grey) << "between the two places nothing was copied";
    EXPECT_EQ(pixel(bounds.left + 1, bounds.top + 1), grey);
}

TEST_F(AnimationTask, AStartWithoutAPortFailsWithTheErrorPendingAndDisposeAcceptsNoBuffers)
{
    // No window behind the item: no buffer can be made.
    root->window_id_set(-1);
    pl::window_layer_reset();
    start();
    em_error_reset();
    EXPECT_EQ(task->begin_f(), ANT_STEP_NOT_STARTED);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(ve_view_class::current_view_depth_get_f(), 0);
    em_error_reset();
}

}  // namespace
