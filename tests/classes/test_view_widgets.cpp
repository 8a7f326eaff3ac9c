// The small widgets over the toolbox: the stepper beside a number item, the sphere
// control that points a direction, and the handles that move and resize a child.
#include <cmath>

#include "../classes_mac/toolbox_fixture.h"
#include "hdv_handle_view.h"
#include "pl_clock.h"
#include "sph_sphere_control.h"
#include "udc_up_down_control.h"
#include "vic_view_item_class.h"

namespace {

std::string rect_text(const gm_2d_rect_type& r)
{
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

// An item that records the messages its attached controls send it, and can let the
// mouse go after a number of steps.
class OwnerItem : public vic_view_item_class {
public:
    struct Message {
        int32_t message, argument;
        uint32_t tick;
    };
    std::vector<Message> got;
    int release_after_steps = 0;
    pl::Point release_at{};
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        got.push_back({message, argument, pl::ticks()});
        if (message == UDC_MESSAGE_STEP && --release_after_steps == 0) pl::test_release(release_at);
        return 1;
    }
};

class StepperTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        pl::clock_use_fake(true);
        window = open_window(300, 200);
    }
    void TearDown() override
    {
        pl::clock_use_fake(false);
        ToolboxTest::TearDown();
    }
    OwnerItem* owner_at(int16_t top, int16_t height)
    {
        auto* owner = new OwnerItem;
        EXPECT_FALSE(owner->init_view_item_e(window, 5, 100, top, 10, int16_t(top + height), 60, 0, ""));
        return owner;
    }
    // Holds the mouse down at a window point and clicks the stepper there; the owner
    // lets go after `steps` steps.
    uint8_t hold(udc_up_down_control_class* stepper, OwnerItem* owner, gm_2d_point_type at, int steps)
    {
        const pl::Point global = pl::local_to_global(window->window_id_get_f(), pl::Point{at.y, at.x});
        owner->release_after_steps = steps;
        owner->release_at = global;
        pl::test_set_mouse(global, true);
        if (steps == 0) pl::test_release(global);
        return stepper->click_f(&at, 0, pl::ticks());
    }
    RecordingWindow* window = nullptr;
};

TEST_F(StepperTest, AnAttachedStepperSitsBesideItsOwnerCentredOnIt)
{
    struct Case {
        int16_t owner_height, top, bottom;
    } cases[] = {{23, 40, 63}, {17, 37, 60}, {40, 48, 71}};
    for (const Case& c : cases) {
        OwnerItem* owner = owner_at(40, c.owner_height);
        auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 1);
        ASSERT_NE(stepper, nullptr);
        gm_2d_rect_type r;
        stepper->bounds_get(&r);
        EXPECT_EQ(r.top, c.top) << c.owner_height;
        EXPECT_EQ(r.bottom, c.bottom) << c.owner_height;
        EXPECT_EQ(r.left, 65);  // 5 right of the owner's right edge at 60
        EXPECT_EQ(r.right, 78);  // 13 wide
        EXPECT_EQ(owner->control_count_get_f(), 1);
        EXPECT_EQ(owner->control_get_f(0), stepper);
        EXPECT_EQ(pl::control_definition(stepper->control_get_f()), 96);
        owner->dispose();
        stepper->dispose();
    }
}

TEST_F(StepperTest, HoldingTheUpArrowStepsOncePerRepeatAndReportsToTheOwner)
{
    OwnerItem* owner = owner_at(40, 23);
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 1);
    ASSERT_NE(stepper, nullptr);
    const uint32_t start = pl::ticks();
    EXPECT_EQ(hold(stepper, owner, gm_2d_point_type{44, 70}, 3), 1);
    ASSERT_EQ(owner->got.size(), 5u);
    const int32_t expected[5][2] = {{0, 0}, {3, 1}, {3, 1}, {3, 1}, {1, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(owner->got[size_t(i)].message, expected[i][0]) << i;
        EXPECT_EQ(owner->got[size_t(i)].argument, expected[i][1]) << i;
    }
    // The first step comes at the press; each repeat only after time has passed, the
    // first repeat after a longer pause than the next.
    EXPECT_EQ(owner->got[1].tick, start);
    const uint32_t first_pause = owner->got[2].tick - owner->got[1].tick;
    const uint32_t pace = owner->got[3].tick - owner->got[2].tick;
    EXPECT_GT(pace, 0u);
    EXPECT_GT(first_pause, pace);
    // The window (the parent) heard nothing.
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(StepperTest, AQuickClickOnTheDownArrowStepsOnceByMinusOne)
{
    OwnerItem* owner = owner_at(40, 23);
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 1);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(hold(stepper, owner, gm_2d_point_type{60, 70}, 0), 1);
    ASSERT_EQ(owner->got.size(), 3u);
    EXPECT_EQ(owner->got[0].message, 0);
    EXPECT_EQ(owner->got[1].message, 3);
    EXPECT_EQ(owner->got[1].argument, -1);
    EXPECT_EQ(owner->got[2].message, 1);
}

TEST_F(StepperTest, LeavingTheArrowsBeforeTheReleaseStillEndsThePress)
{
    OwnerItem* owner = owner_at(40, 23);
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 1);
    ASSERT_NE(stepper, nullptr);
    // The mouse is let go far from the stepper after the first step.
    gm_2d_point_type at{44, 70};
    const pl::Point global = pl::local_to_global(window->window_id_get_f(), pl::Point{at.y, at.x});
    owner->release_after_steps = 1;
    owner->release_at = pl::Point{int16_t(global.v + 100), int16_t(global.h + 100)};
    pl::test_set_mouse(global, true);
    EXPECT_EQ(stepper->click_f(&at, 0, pl::ticks()), 0);
    ASSERT_GE(owner->got.size(), 3u);
    EXPECT_EQ(owner->got.front().message, 0);
    EXPECT_EQ(owner->got[1].message, 3);
    EXPECT_EQ(owner->got.back().message, 1);
}

TEST_F(StepperTest, WithoutSendToOwnerTheParentHearsAndWithoutAnOwnerNobodyDoes)
{
    OwnerItem* owner = owner_at(40, 23);
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 0);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(hold(stepper, owner, gm_2d_point_type{44, 70}, 0), 1);
    EXPECT_TRUE(owner->got.empty());
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1005, 0}, {1005, 3}, {1005, 1}};
    EXPECT_EQ(window->messages, expected);

    // A stepper that sends to its owner but has none sends nothing.
    auto* lone = udc_up_down_control_class::up_down_control_create_f(window, 7, 10, 200, 33, 213);
    ASSERT_NE(lone, nullptr);
    lone->send_messages_to_control_owner_set(1);
    window->messages.clear();
    EXPECT_EQ(lone->parent_message_send_f(3, 1), 0);
    EXPECT_TRUE(window->messages.empty());
}

TEST_F(StepperTest, TheSelfDrawnStepperRepeatsByPollingTheMouse)
{
    en_appearance_version = 0;
    OwnerItem* owner = owner_at(40, 23);
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1005, owner, 1);
    ASSERT_NE(stepper, nullptr);
    EXPECT_EQ(stepper->control_get_f(), 0);
    stepper->current_view_push_set();
    const uint32_t start = pl::ticks();
    EXPECT_EQ(hold(stepper, owner, gm_2d_point_type{44, 70}, 2), 1);
    ve_view_class::current_view_pop();
    ASSERT_EQ(owner->got.size(), 4u);
    EXPECT_EQ(owner->got[1].message, 3);
    EXPECT_EQ(owner->got[1].argument, 1);
    EXPECT_EQ(owner->got[2].argument, 1);
    EXPECT_EQ(owner->got[3].message, 1);
    // Ten ticks before each step.
    EXPECT_EQ(owner->got[1].tick, start + 10);
    EXPECT_EQ(owner->got[2].tick, start + 20);
}

// ---- the sphere control ----

// A window that keeps the arguments of its children's messages too.
class SphereWindow : public RecordingWindow {
public:
    std::vector<int32_t> arguments;
    int32_t childs_message_f(ve_view_class* child, int32_t message, int32_t argument) override
    {
        arguments.push_back(argument);
        return RecordingWindow::childs_message_f(child, message, argument);
    }
};

class SphereTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        window = new SphereWindow;
        gm_2d_rect_type r = {100, 100, 300, 400};
        ASSERT_NE(window->init_view_window(2, -1, &r, 0, "Spheres", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
        // 60 wide, 40 high at the window's corner: radius 20 about (40, 20).
        sphere = sph_sphere_control_class::sphere_control_create_f(window, 6, 0, 0, 40, 60, "Near", 0);
        far = sph_sphere_control_class::sphere_control_create_f(window, 5, 50, 0, 90, 60, "Far", 1);
        ASSERT_NE(sphere, nullptr);
        ASSERT_NE(far, nullptr);
    }
    SphereWindow* window = nullptr;
    sph_sphere_control_class* sphere = nullptr;
    sph_sphere_control_class* far = nullptr;
};

TEST_F(SphereTest, TheSphereSitsInTheTopRightSquare)
{
    int16_t h, v, radius;
    sphere->sphere_dimensions_get(&h, &v, &radius);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(radius, 20);
}

TEST_F(SphereTest, MousePointsAreLiftedOntoTheUnitSphere)
{
    struct Case {
        int16_t dx, dy;  // pixels from the centre, y down
        bool far;
        float x, y, z;
    } cases[] = {
        {0, 0, false, 0, 0, 1},
        {0, 0, true, 0, 0, -1},
        {30, 0, false, 1, 0, 0},         // beyond the rim: onto it
        {0, -30, true, 0, 1, 0},          // the rim has no far side
        {10, -10, false, 0.5f, 0.5f, 0.70710678f},
        {10, -10, true, 0.5f, 0.5f, -0.70710678f},
        {-12, 16, false, -0.6f, -0.8f, 0},  // on the rim exactly
        {40, 40, false, 0.70710678f, -0.70710678f, 0},
    };
    for (const Case& c : cases) {
        const gm_2d_point_type p{int16_t(20 + c.dy), int16_t(40 + c.dx)};
        coord3 out{};
        ASSERT_EQ(sphere->sphere_from_mouse_position_f(&out, &p, c.far), 1);
        EXPECT_NEAR(out.x, c.x, 1e-5) << c.dx << "," << c.dy;
        EXPECT_NEAR(out.y, c.y, 1e-5) << c.dx << "," << c.dy;
        EXPECT_NEAR(out.z, c.z, 1e-5) << c.dx << "," << c.dy;
    }
    // A sphere without size lifts nothing.
    auto* flat = sph_sphere_control_class::sphere_control_create_f(window, 7, 100, 0, 101, 60, "", 0);
    ASSERT_NE(flat, nullptr);
    coord3 out{9, 9, 9};
    const gm_2d_point_type p{100, 59};
    EXPECT_EQ(flat->sphere_from_mouse_position_f(&out, &p, 0), 0);
    EXPECT_EQ(out.x, 9);
}

TEST_F(SphereTest, APressAMoveAndAReleaseReportAndSetTheVector)
{
    // The far sphere's centre is (40, 70): a press there points away from the viewer.
    gm_2d_point_type centre{70, 40};
    EXPECT_EQ(far->mouse_down_f(&centre, 0, 0), VE_MOUSE_TRACK);
    coord3 v;
    far->vector_get(&v);
    EXPECT_NEAR(v.z, -1.0f, 1e-6);
    gm_2d_point_type p{20, 40};
    window->messages.clear();
    window->arguments.clear();

    EXPECT_EQ(sphere->mouse_down_f(&p, 0, 0), VE_MOUSE_TRACK);
    sphere->vector_get(&v);
    EXPECT_NEAR(v.z, 1.0f, 1e-6);
    gm_2d_point_type q{10, 50};
    EXPECT_EQ(sphere->mouse_move_f(&q, 0, 0), VE_MOUSE_TRACK);
    sphere->vector_get(&v);
    EXPECT_NEAR(v.x, 0.5f, 1e-6);
    EXPECT_NEAR(v.y, 0.5f, 1e-6);
    gm_2d_point_type r{20, 70};
    EXPECT_EQ(sphere->mouse_up_f(&r, 0, 0), VE_MOUSE_HANDLED);
    // The release reports where it was but leaves the vector as the move set it.
    sphere->vector_get(&v);
    EXPECT_NEAR(v.x, 0.5f, 1e-6);
    gm_2d_point_type at;
    sphere->message_point_get(&at);
    EXPECT_EQ(at.x, 70);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{6, 0}, {6, 3}, {6, 1}};
    EXPECT_EQ(window->messages, expected);
    EXPECT_EQ(window->arguments, (std::vector<int32_t>{1, 1, 1}));
    // The press kept the vector it replaced.
    coord3 before;
    sphere->previous_vector_get(&before);
    EXPECT_EQ(before.z, 0.0f);
}

TEST_F(SphereTest, ADisabledSphereAnswersAPressWithNotHandledAndSendsNothing)
{
    sphere->enable_set(0);
    window->messages.clear();
    gm_2d_point_type p{20, 40};
    EXPECT_EQ(sphere->mouse_down_f(&p, 0, 0), VE_MOUSE_NOT_HANDLED);
    EXPECT_TRUE(window->messages.empty());
    coord3 v;
    sphere->vector_get(&v);
    EXPECT_EQ(v.z, 0.0f);
}

TEST_F(SphereTest, OnlyTheActiveEnabledSphereDrawsItsGridAndVector)
{
    const coord3 right = {1, 0, 0};
    sphere->vector_set(&right);
    sphere->set_as_active_sphere(1);
    auto ops = [&](sph_sphere_control_class* s) {
        pl::draw_log_start();
        s->current_view_push_set();
        s->draw();
        ve_view_class::current_view_pop();
        std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        return log;
    };
    sphere->active_set(1);
    sphere->enable_set(1);
    std::vector<pl::DrawRecord> log = ops(sphere);
    int ovals = 0, lines = 0, texts = 0;
    for (const pl::DrawRecord& d : log) {
        ovals += d.op == "frame_oval";
        lines += d.op == "line";
        texts += d.op == "text";
    }
    EXPECT_EQ(ovals, 5);  // the circle and four ellipses
    EXPECT_EQ(lines, 3);  // two axes and the vector
    EXPECT_EQ(texts, 1);
    // The vector runs from the centre 20 pixels right along the horizontal axis.
    ASSERT_FALSE(log.empty());
    const pl::DrawRecord& vector = log.back();
    EXPECT_EQ(vector.op, "line");
    EXPECT_EQ(vector.rect.left, 40);
    EXPECT_GE(vector.rect.right, 60);

    // Inactive: only the circle and the title.
    sphere->active_set(0);
    log = ops(sphere);
    ovals = lines = texts = 0;
    for (const pl::DrawRecord& d : log) {
        ovals += d.op == "frame_oval";
        lines += d.op == "line";
        texts += d.op == "text";
    }
    EXPECT_EQ(ovals, 1);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(lines, 1);  // the active sphere's vector still shows while enabled
}

// ---- the selection handles ----

class HandlesTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        window = open_window(300, 200);
        container = new vic_view_item_class;
        ASSERT_FALSE(container->init_view_item_e(window, 2, 100, 10, 10, 190, 290, 0, ""));
        first = child_at(3, 0);
        second = child_at(4, 150);
    }
    // A plain child anchored at the container's top-left (x offset `left`), 100 by 60,
    // with hidden handles of size 8 and middles.
    vic_view_item_class* child_at(int16_t id, int16_t left)
    {
        auto* child = new vic_view_item_class;
        EXPECT_FALSE(child->init_view_item_e(container, id, 100, 0, left, 60, int16_t(left + 100), 0, ""));
        auto* handles = hdv_handle_enclosure_view_class::handles_add_f(child, 40, child, container, 1, 0, 0, 8, 0, 0);
        EXPECT_NE(handles, nullptr);
        if (handles) handles->hide();
        return child;
    }
    static hdv_handle_view_class* handle(ve_view_class* child, int32_t x, int32_t y)
    {
        ve_view_class* handles = child->child_find_f(HDV_HANDLE_ENCLOSURE_ID);
        for (int32_t i = 0; handles && i < handles->child_count_get_f(); ++i) {
            auto* h = static_cast<hdv_handle_view_class*>(handles->child_get_f(i));
            if (h->position_x_get_f() == x && h->position_y_get_f() == y) return h;
        }
        return nullptr;
    }
    // Drags a handle by (dx, dy) from its centre.
    static void drag(hdv_handle_view_class* h, int16_t dx, int16_t dy)
    {
        gm_2d_rect_type r;
        h->bounds_get(&r);
        gm_2d_point_type p{int16_t((r.top + r.bottom) / 2), int16_t((r.left + r.right) / 2)};
        h->mouse_down_f(&p, 0, 0);
        gm_2d_point_type q{int16_t(p.y + dy), int16_t(p.x + dx)};
        h->mouse_move_f(&q, 0, 0);
    }
    RecordingWindow* window = nullptr;
    vic_view_item_class* container = nullptr;
    vic_view_item_class* first = nullptr;
    vic_view_item_class* second = nullptr;
};

TEST_F(HandlesTest, TheHandleSetHasBarsCornersAndAskedForMiddles)
{
    ve_view_class* handles = first->child_find_f(HDV_HANDLE_ENCLOSURE_ID);
    ASSERT_NE(handles, nullptr);
    EXPECT_EQ(handles->child_count_get_f(), 12);
    gm_2d_rect_type r;
    // The child lies at (10, 10) to (110, 70) in the window.
    struct Case {
        int32_t x, y;
        int16_t top, left, bottom, right;
    } cases[] = {
        {0, 1, 10, 10, 14, 110},   // top bar, 4 thick
        {0, 3, 66, 10, 70, 110},   // bottom bar
        {1, 0, 10, 10, 70, 14},    // left bar
        {3, 0, 10, 106, 70, 110},  // right bar
        {1, 1, 10, 10, 18, 18},    // corners 8 square
        {3, 3, 62, 102, 70, 110},
        {2, 1, 10, 56, 18, 64},    // side middles centred
        {3, 2, 36, 102, 44, 110},
    };
    for (const Case& c : cases) {
        hdv_handle_view_class* h = handle(first, c.x, c.y);
        ASSERT_NE(h, nullptr) << c.x << "," << c.y;
        h->bounds_get(&r);
        EXPECT_EQ(rect_text(r), rect_text(gm_2d_rect_type{c.top, c.left, c.bottom, c.right})) << c.x << "," << c.y;
    }
    // Without middles: eight.
    auto* plain = new vic_view_item_class;
    ASSERT_FALSE(plain->init_view_item_e(container, 9, 100, 100, 0, 160, 100, 0, ""));
    auto* set = hdv_handle_enclosure_view_class::handles_add_f(plain, 40, plain, container, 0, 0, 0, 8, 0, 0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->child_count_get_f(), 8);
    EXPECT_EQ(set->id_get_f(), HDV_HANDLE_ENCLOSURE_ID);
}

TEST_F(HandlesTest, DraggingHandlesMovesAndResizesTheTarget)
{
    struct Case {
        int32_t x, y;
        int16_t dx, dy;
        int16_t bottom, right, origin_h, origin_v;
    } cases[] = {
        {3, 3, 10, 5, 65, 110, 0, 0},        // bottom-right corner grows it
        {1, 1, 10, 5, 55, 90, 10, 5},        // top-left corner shrinks it and moves its origin
        {3, 3, -200, -200, 16, 16, 0, 0},    // never below twice the handle size
        {0, 1, 7, -3, 60, 100, 7, -3},       // the top bar moves it
        {3, 2, 10, 5, 60, 110, 0, 0},        // a side middle changes one axis only
    };
    for (const Case& c : cases) {
        // Back to the start.
        first->bounds_origin_set(0, 0);
        first->bound_relative_set(0, 0, 60, 100);
        first->resize();
        hdv_handle_view_class* h = handle(first, c.x, c.y);
        ASSERT_NE(h, nullptr);
        drag(h, c.dx, c.dy);
        gm_2d_rect_type a;
        first->bound_relative_get(&a);
        int16_t oh, ov;
        first->bounds_origin_get(&oh, &ov);
        const std::string label = std::to_string(c.x) + "," + std::to_string(c.y);
        EXPECT_EQ(a.top, 0) << label;
        EXPECT_EQ(a.left, 0) << label;
        EXPECT_EQ(a.bottom, c.bottom) << label;
        EXPECT_EQ(a.right, c.right) << label;
        EXPECT_EQ(oh, c.origin_h) << label;
        EXPECT_EQ(ov, c.origin_v) << label;
        // The bounds follow: the container's corner, the origin, the anchors.
        gm_2d_rect_type b;
        first->bounds_get(&b);
        EXPECT_EQ(b.left, 10 + c.origin_h) << label;
        EXPECT_EQ(b.bottom - b.top, c.bottom) << label;
    }
}

TEST_F(HandlesTest, SelectingAChildShowsOnlyItsHandlesAndEmptySpaceDeselects)
{
    EXPECT_EQ(hdv_child_item_selected_get_f(container), nullptr);
    gm_2d_point_type on_first{40, 50};
    gm_2d_point_type on_second{40, 200};
    EXPECT_EQ(hdv_child_item_select_f(container, &on_first, 0, 0), first);
    EXPECT_EQ(hdv_child_item_selected_get_f(container), first);
    EXPECT_EQ(hdv_child_item_select_f(container, &on_second, 0, 0), second);
    EXPECT_EQ(hdv_child_item_selected_get_f(container), second);
    EXPECT_FALSE(first->child_find_f(HDV_HANDLE_ENCLOSURE_ID)->visable_get_f());

    // A press on the selected child's corner handle drags it.
    gm_2d_point_type corner{66, 256};
    EXPECT_EQ(hdv_child_item_mouse_down_f(container, &corner, 0, 0), 1);
    EXPECT_EQ(hdv_child_item_selected_get_f(container), second);
    // A press on empty space deselects every child.
    gm_2d_point_type empty{150, 50};
    EXPECT_EQ(hdv_child_item_mouse_down_f(container, &empty, 0, 0), 0);
    EXPECT_EQ(hdv_child_item_selected_get_f(container), nullptr);
    EXPECT_EQ(hdv_child_item_select_f(container, &empty, 0, 0), nullptr);
}

} // namespace
