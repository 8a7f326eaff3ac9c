// The small widgets over the toolbox: the stepper beside a number item, the sphere
// control that points a direction, and the handles that move and resize a child.
#include <cmath>

#include "../classes_mac/toolbox_fixture.h"
#include "pl_clock.h"
#include "udc_up_down_control.h"
#include "vic_view_item_class.h"

namespace {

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

} // namespace
