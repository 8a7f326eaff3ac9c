// The joint widgets: the angle dial's limit rules and drags, the axis edit widget's
// field, stepper, lock and messages, the axis display and the reference axes view's
// geometry (from the draw log).
#include "../classes_mac/toolbox_fixture.h"

#include <algorithm>
#include <cmath>

#include "aew_axis_edit_widget.h"
#include "anw_angle_widget.h"
#include "axd_axis_display.h"
#include "fte_number_fields.h"
#include "gm_2d.h"
#include "pl_graphics.h"
#include "rav_reference_axes_view.h"
#include "smc_small_controls.h"
#include "udc_up_down_control.h"
#include "um_matrix.h"

namespace {

// Every test gets a fresh 400 by 300 RecordingWindow, whose messages vector holds (sender,
// message) pairs from the views inside it. Geometry is checked through pl's draw log: drawn()
// captures one view's drawing, and only() and has_rect() search the result.
class JointWidgets : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        um_initialize();
        // The last maximum set on a dial is shared by the whole class and decides how the next
        // limit is pinned. Without this reset, a limit test would depend on the tests that ran
        // before it.
        anw_angle_widget::shared_limits_test_reset();
        window = open_window(400, 300);
    }
    void TearDown() override
    {
        // Runs even when a test stops early at a failed ASSERT. The angle readout test also starts
        // the log itself and leaves stopping it to this call.
        pl::draw_log_stop();
        ToolboxTest::TearDown();
    }
    // A dial 106 pixels square at the window's corner: radius 50, centre (53, 53).
    anw_angle_widget* dial(int16_t id = 1)
    {
        auto* d = new anw_angle_widget(window, id, 0, 0, 106, 106);
        EXPECT_FALSE(em_error_occurred_f());
        return d;
    }
    std::vector<pl::DrawRecord> drawn(ve_view_class* view)
    {
        pl::draw_log_start();
        view->draw();
        std::vector<pl::DrawRecord> log = pl::draw_log_take();
        pl::draw_log_stop();
        return log;
    }
    // Keeps the records in the order they were drawn, so index 0 of the result is the first line
    // or text drawn. The back-to-front checks rely on this.
    static std::vector<pl::DrawRecord> only(const std::vector<pl::DrawRecord>& log, const std::string& op)
    {
        std::vector<pl::DrawRecord> out;
        for (const auto& r : log)
            if (r.op == op) out.push_back(r);
        return out;
    }
    // True when some record of this operation has exactly these four edges. It says nothing about
    // order or number, so tests that care about those index into only() as well.
    static bool has_rect(const std::vector<pl::DrawRecord>& log, const std::string& op, pl::Rect r)
    {
        return std::any_of(log.begin(), log.end(), [&](const pl::DrawRecord& d) {
            return d.op == op && d.rect.top == r.top && d.rect.left == r.left && d.rect.bottom == r.bottom &&
                   d.rect.right == r.right;
        });
    }
    RecordingWindow* window = nullptr;
};

TEST_F(JointWidgets, ANewDialSpansMinus90To90At0)
{
    anw_angle_widget* d = dial();
    EXPECT_EQ(d->float_min_get_f(), -90.0f);
    EXPECT_EQ(d->float_max_get_f(), 90.0f);
    EXPECT_EQ(d->float_value_get_f(), 0.0f);
    EXPECT_EQ(d->radius_get_f(), 50);
    EXPECT_EQ(d->centre_get().x, 53);
    // 0 points down, 90 right, +-180 up.
    EXPECT_EQ(d->angle_point_get(0).y, 103);
    EXPECT_EQ(d->angle_point_get(90).x, 103);
    EXPECT_EQ(d->angle_point_get(180).y, 3);
    // gm_2d_point_type lists y first: {53, 3} is y 53, x 3, the leftmost point of the circle,
    // hence -90. Read as x first it would be the top, which is 180.
    EXPECT_NEAR(d->point_angle_get_f(gm_2d_point_type{53, 3}), -90.0f, 1e-4);
}

// The sign of the last maximum settles what a value below the minimum means. The same input of
// -200 gives 180 after a last maximum of 1, but stops at -90 after one of -10.
TEST_F(JointWidgets, TheUpperLimitIsReducedPinnedAndKeptAboveTheLower)
{
    struct Case {
        float last_max;  // the last maximum set on any dial before
        float input, expected;
    } cases[] = {
        {1, 270, 180},     // stays 270 after the reduction, above 180
        {1, 400, 40},
        {1, -200, 180},    // -180 below the minimum -90, carried past +180
        {-10, -200, -90},  // the last maximum was negative: stops at the minimum
        {1, -450, -90},    // -90 after the reduction: exactly the minimum
        {1, 60, 60},
    };
    for (const Case& c : cases) {
        anw_angle_widget* d = dial();
        anw_angle_widget* other = dial(2);
        // Set through a second dial, so that d keeps its initial limits of -90 and 90 and only the
        // shared last maximum differs between the cases.
        other->float_max_set(c.last_max);
        EXPECT_EQ(anw_angle_widget::last_max_get_f(), c.last_max);
        d->float_max_set(c.input);
        EXPECT_EQ(d->float_max_get_f(), c.expected) << c.input << " after " << c.last_max;
        // The shared value is the limit as stored, not as passed in: after an input of 270 it
        // reads 180.
        EXPECT_EQ(anw_angle_widget::last_max_get_f(), c.expected);
        d->dispose();
        other->dispose();
    }
}

TEST_F(JointWidgets, TheLowerLimitMirrorsTheUpperAndTheValueFollowsBoth)
{
    anw_angle_widget* d = dial();
    d->float_value_set(50);
    d->float_max_set(30);  // below the value: the value comes down with it
    EXPECT_EQ(d->float_value_get_f(), 30.0f);
    d->float_min_set(200);  // 180 above the maximum, carried past -180
    EXPECT_EQ(d->float_min_get_f(), -180.0f);
    // Leaves a positive last minimum behind. That is why the 40 on the next line stops at the
    // maximum of 30 instead of being carried round to -180 as the 200 was.
    d->float_min_set(20);
    d->float_min_set(40);  // above the maximum after a positive minimum: stops at it
    EXPECT_EQ(d->float_min_get_f(), 30.0f);
    // Both limits are now 30, so 30 is the one value the range still allows.
    EXPECT_EQ(d->float_value_get_f(), 30.0f);
    d->float_min_set(-60);
    d->float_value_set(-75);  // clamped into the range
    EXPECT_EQ(d->float_value_get_f(), -60.0f);
}

TEST_F(JointWidgets, DraggingAHandleAcrossTheTopPinsItAt180)
{
    anw_angle_widget* d = dial();
    d->enable_limits();
    d->float_max_set(170);
    d->drag_begin(anw_angle_widget::Drag::maximum);
    d->drag_step(anw_angle_widget::Drag::maximum, d->angle_point_get(175));
    // angle_point_get gives whole pixels. At radius 50 one pixel is about 1.15 degrees (1/50
    // radian), so an angle read back from such a point can only be compared within a tolerance of
    // 1.5.
    EXPECT_NEAR(d->float_max_get_f(), 175.0f, 1.5f);
    // From 175 to -170 is a short move across the top, but as a number it falls far below the
    // minimum of -90. The last maximum of 175 is positive, so the handle is held at 180 and does
    // not jump to the other end.
    d->drag_step(anw_angle_widget::Drag::maximum, d->angle_point_get(-170));
    EXPECT_EQ(d->float_max_get_f(), 180.0f);
    d->drag_end(anw_angle_widget::Drag::maximum);

    d->float_max_set(90);
    d->float_min_set(-170);
    d->drag_begin(anw_angle_widget::Drag::minimum);
    d->drag_step(anw_angle_widget::Drag::minimum, d->angle_point_get(-175));
    d->drag_step(anw_angle_widget::Drag::minimum, d->angle_point_get(170));
    EXPECT_EQ(d->float_min_get_f(), -180.0f);
    d->drag_end(anw_angle_widget::Drag::minimum);
    // Limits, (start, step, step, end) each, then again for the lower limit.
    ASSERT_EQ(window->messages.size(), 8u);
    // The fixed indices hold because float_max_set and float_min_set send no messages themselves.
    // If they did, the calls before and between the two drags would shift entries 3, 4 and 7.
    EXPECT_EQ(window->messages[0].second, ANW_MESSAGE_MAX_BEGIN);
    EXPECT_EQ(window->messages[3].second, ANW_MESSAGE_MAX_END);
    EXPECT_EQ(window->messages[4].second, ANW_MESSAGE_MIN_BEGIN);
    EXPECT_EQ(window->messages[7].second, ANW_MESSAGE_MIN_END);
}

TEST_F(JointWidgets, ABarDragFarFromTheDialRestoresTheValueUntilTheMouseComesBack)
{
    anw_angle_widget* d = dial();
    d->float_value_set(30);
    d->drag_begin(anw_angle_widget::Drag::bar);
    d->drag_step(anw_angle_widget::Drag::bar, d->angle_point_get(60));
    EXPECT_NEAR(d->float_value_get_f(), 60.0f, 1.5f);
    // Three radii are 150 pixels. This point is 151 to the right of the centre, so the step drops
    // the 60 reached so far and returns to 30, the value from before the drag. The drag itself
    // goes on, as the next step shows.
    d->drag_step(anw_angle_widget::Drag::bar, gm_2d_point_type{53, 53 + 151});  // beyond three radii
    EXPECT_EQ(d->float_value_get_f(), 30.0f);
    d->drag_step(anw_angle_widget::Drag::bar, gm_2d_point_type{53, 53 + 150});  // at three radii: followed
    EXPECT_NEAR(d->float_value_get_f(), 90.0f, 1e-4);
    // The centre gives no direction to measure an angle from; the dial takes 0 there.
    d->drag_step(anw_angle_widget::Drag::bar, gm_2d_point_type{53, 53});  // the centre
    EXPECT_EQ(d->float_value_get_f(), 0.0f);
}

TEST_F(JointWidgets, APressPicksTheUpperHandleFirstThenTheLowerThenTheBar)
{
    anw_angle_widget* d = dial();
    d->float_min_set(-90);
    d->float_max_set(-80);  // the value follows to -80: the bar ends at the upper handle
    gm_2d_point_type upper = d->angle_point_get(-80);
    gm_2d_point_type lower = d->angle_point_get(-90);
    gm_2d_point_type bar = d->angle_point_get(-80);
    // Halfway between the centre and the bar's end, about 25 pixels from the rim, so neither
    // handle reaches it and only the bar can be hit.
    bar.x = int16_t((bar.x + 53) / 2);
    bar.y = int16_t((bar.y + 53) / 2);
    // Handles only count when enabled; the bar's end is there.
    EXPECT_EQ(d->drag_kind_at(&upper), anw_angle_widget::Drag::bar);
    EXPECT_EQ(d->drag_kind_at(&lower), anw_angle_widget::Drag::none);
    d->enable_limits();
    EXPECT_EQ(d->drag_kind_at(&upper), anw_angle_widget::Drag::maximum);
    // Ten degrees at radius 50 put the handles about 8.7 pixels apart, far enough for the lower
    // one to be picked alone. At -89 and -90, further down, they are less than a pixel apart and
    // overlap.
    EXPECT_EQ(d->drag_kind_at(&lower), anw_angle_widget::Drag::minimum);
    EXPECT_EQ(d->drag_kind_at(&bar), anw_angle_widget::Drag::bar);
    // Where both handles reach, the upper one wins.
    d->float_max_set(-89);
    EXPECT_EQ(d->drag_kind_at(&lower), anw_angle_widget::Drag::maximum);
    // A press released at once: start and end of an upper-limit drag reach the parent.
    const pl::Point global = pl::local_to_global(window->window_id_get_f(), pl::Point{lower.y, lower.x});
    // The press and its release are both arranged before click_f runs, so its tracking finds the
    // button already up. The drag then has a begin and an end but no step, which makes two
    // messages instead of three.
    pl::test_set_mouse(global, true);
    pl::test_release(global);
    window->messages.clear();
    EXPECT_EQ(d->click_f(&lower, 0, 0), 1);
    ASSERT_EQ(window->messages.size(), 2u);
    EXPECT_EQ(window->messages[0].second, ANW_MESSAGE_MAX_BEGIN);
    EXPECT_EQ(window->messages[1].second, ANW_MESSAGE_MAX_END);
}

TEST_F(JointWidgets, ADisabledDialDrawsAGreyCircleWithADotAndIgnoresClicks)
{
    anw_angle_widget* d = dial();
    std::vector<pl::DrawRecord> enabled = drawn(d);
    EXPECT_EQ(only(enabled, "line").size(), 1u);  // the bar
    d->enable_change(0);
    std::vector<pl::DrawRecord> disabled = drawn(d);
    EXPECT_TRUE(only(disabled, "line").empty());
    EXPECT_TRUE(has_rect(disabled, "frame_oval", pl::Rect{3, 3, 103, 103}));
    // A dot 6 pixels across around angle_point_get(180), which is y 3, x 53: 3 - 3 to 3 + 3 down
    // and 53 - 3 to 53 + 3 across.
    EXPECT_TRUE(has_rect(disabled, "paint_oval", pl::Rect{0, 50, 6, 56}));  // at the top
    gm_2d_point_type bar = d->angle_point_get(0);
    window->messages.clear();
    // The point is the end of the bar at value 0, where an enabled dial would start a drag. The
    // disabled dial still returns 1 for the click but starts nothing.
    EXPECT_EQ(d->click_f(&bar, 0, 0), 1);
    EXPECT_TRUE(window->messages.empty());
}

// Adds an axis edit widget with id 10 and limits of -90 to 90 to the joint fixture. Tests play the
// part of its children by calling childs_message_f directly, then compare the value, the field's
// text and the messages that reached the window.
class AxisEditWidget : public JointWidgets {
protected:
    void SetUp() override
    {
        JointWidgets::SetUp();
        widget = aew_axis_edit_widget::aew_axis_edit_widget_create_f(window, 10, 10, 10, 150, 130, "X",
                                                                     gm_color_type{65535, 0, 0, 0}, 0);
        ASSERT_NE(widget, nullptr);
        widget->float_min_set(-90);
        widget->float_max_set(90);
        // Drops whatever creation and the limits may have sent, so each test counts only its own
        // messages.
        window->messages.clear();
    }
    std::string field_text()
    {
        char text[256] = {};
        widget->field_get_f()->string_get(text, sizeof text);
        return text;
    }
    // Stands in for the keyboard: it puts the text in the field, then hands the widget the field's
    // message, since the widget takes up the new text on that message. Text beyond 63 characters
    // is cut off.
    void type_into_field(const char* text)
    {
        char copy[64];
        std::snprintf(copy, sizeof copy, "%s", text);
        widget->field_get_f()->string_set_e(copy);
        widget->childs_message_f(widget->field_get_f(), 0, 0);
    }
    // Returns the message numbers since the last call and empties the window's list, so a second
    // call in a row gives nothing. The senders are lost; a test that needs them must copy
    // window->messages first.
    std::vector<int32_t> messages()
    {
        std::vector<int32_t> out;
        for (const auto& m : window->messages) out.push_back(m.second);
        window->messages.clear();
        return out;
    }
    aew_axis_edit_widget* widget = nullptr;
};

TEST_F(AxisEditWidget, TypingPastALimitShowsTheLimitAndMovesTheDial)
{
    struct Case {
        const char* typed;
        float value;
        std::string shown;
    } cases[] = {{"120", 90, "90.0"}, {"-400", -90, "-90.0"}, {"45", 45, "45"}};
    // The field is rewritten only when the number was changed by a limit: 120 becomes "90.0",
    // while 45 stays as typed without a decimal. Each entry sends the same 6, 7, 8 as a stepper
    // press, one step and release.
    for (const Case& c : cases) {
        type_into_field(c.typed);
        EXPECT_EQ(widget->float_value_get_f(), c.value) << c.typed;
        EXPECT_EQ(field_text(), c.shown) << c.typed;
        EXPECT_EQ(messages(), (std::vector<int32_t>{6, 7, 8})) << c.typed;
    }
}

TEST_F(AxisEditWidget, TheStepperStopsAtTheLimitAndShowsTwoDecimals)
{
    widget->float_value_set(89.9f);
    udc_up_down_control_class* stepper = widget->stepper_get_f();
    widget->childs_message_f(stepper, UDC_MESSAGE_PRESS, 0);
    // A step is 0.25. The first takes 89.9 to 90.15, which is held at 90; the other two change
    // nothing, yet each still sends its 7.
    for (int i = 0; i < 3; ++i) widget->childs_message_f(stepper, UDC_MESSAGE_STEP, 1);
    widget->childs_message_f(stepper, UDC_MESSAGE_RELEASE, 0);
    EXPECT_EQ(widget->float_value_get_f(), 90.0f);
    EXPECT_EQ(field_text(), "90.00");
    EXPECT_EQ(messages(), (std::vector<int32_t>{6, 7, 7, 7, 8}));
    widget->childs_message_f(stepper, UDC_MESSAGE_STEP, -1);
    EXPECT_EQ(widget->float_value_get_f(), 89.75f);
}

TEST_F(AxisEditWidget, LockingSilencesTheWidgetAndUnlockingRestoresIt)
{
    // A lower limit above 0 makes the order of the lock's three settings visible. If the minimum
    // went to 0 first, value and maximum would both end at 0 instead of 10.
    widget->float_min_set(10);  // a lower limit above 0
    widget->float_value_set(40);
    window->messages.clear();
    siv_small_icon_view* lock = widget->lock_icon_get_f();
    gm_2d_point_type at{0, 0};
    lock->click_f(&at, 0, 0);
    EXPECT_TRUE(widget->locked_get_f());
    EXPECT_EQ(lock->value_get_f(), 1);
    // Value 0 (held at the minimum 10), then maximum 0 (raised to the minimum 10), then
    // minimum 0; the widget is disabled but for the lock, its field blank.
    EXPECT_EQ(widget->float_value_get_f(), 10.0f);
    EXPECT_EQ(widget->float_max_get_f(), 10.0f);
    EXPECT_EQ(widget->float_min_get_f(), 0.0f);
    EXPECT_EQ(field_text(), " ");
    EXPECT_TRUE(lock->enable_get_f());
    EXPECT_FALSE(widget->dial_get_f()->enable_get_f());
    EXPECT_EQ(messages(), (std::vector<int32_t>{AEW_MESSAGE_LOCK}));
    EXPECT_EQ(window->messages.size(), 0u);

    // Dial, field and stepper send nothing while locked.
    widget->childs_message_f(widget->dial_get_f(), ANW_MESSAGE_VALUE_STEP, 0);
    type_into_field("20");
    widget->childs_message_f(widget->stepper_get_f(), UDC_MESSAGE_STEP, 1);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(widget->float_value_get_f(), 10.0f);

    lock->click_f(&at, 0, 0);
    EXPECT_FALSE(widget->locked_get_f());
    EXPECT_EQ(messages(), (std::vector<int32_t>{AEW_MESSAGE_LOCK}));
    EXPECT_EQ(widget->float_value_get_f(), 10.0f);  // 40 clamped by the limits then in force
    EXPECT_EQ(widget->float_max_get_f(), 90.0f);
    EXPECT_EQ(widget->float_min_get_f(), 10.0f);
}

TEST_F(AxisEditWidget, ADisabledWidgetShowsABlankFieldAndNoAxisDisplay)
{
    widget->float_value_set(12.5f);
    widget->enable_change(0);
    // Blank means a single space, not an empty string. The value is kept meanwhile, and enabling
    // the widget writes it back as "12.5".
    EXPECT_EQ(field_text(), " ");
    EXPECT_FALSE(widget->axis_display_get_f()->visable_get_f());
    widget->enable_change(1);
    EXPECT_EQ(field_text(), "12.5");
    EXPECT_TRUE(widget->axis_display_get_f()->visable_get_f());
}

TEST_F(AxisEditWidget, DialDragsReachTheParentAsTheWidgetsOwnMessages)
{
    anw_angle_widget* d = widget->dial_get_f();
    d->drag_begin(anw_angle_widget::Drag::bar);
    d->drag_step(anw_angle_widget::Drag::bar, d->angle_point_get(30));
    d->drag_end(anw_angle_widget::Drag::bar);
    // Copied before messages() empties the list, because the sender is checked too. It must be the
    // widget's id 10, not the dial.
    std::vector<std::pair<int32_t, int32_t>> got = window->messages;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, 10);  // the widget is the sender
    EXPECT_EQ(messages(), (std::vector<int32_t>{6, 7, 8}));
    EXPECT_NEAR(widget->float_value_get_f(), 30.0f, 1.5f);
}

TEST_F(JointWidgets, TheAxisDisplayDrawsItsAxisThroughTheTransform)
{
    struct Case {
        coord3 axis;
        pl::Rect line;
    } cases[] = {
        {{1, 0, 0}, {59, 50, 60, 60}},  // right by r = 9 from (50, 59)
        {{0, 1, 0}, {50, 50, 60, 51}},  // up
    };
    axd_axis_display_class* display =
        axd_axis_display_class::axis_display_create_f(window, 3, 50, 40, 68, 58, 0, 0);
    ASSERT_NE(display, nullptr);
    for (const Case& c : cases) {
        display->axis_set(c.axis);
        std::vector<pl::DrawRecord> lines = only(drawn(display), "line");
        ASSERT_EQ(lines.size(), 1u);
        // The recorded rectangle includes the one-pixel pen. The line to the right runs from x 50
        // to 59, so its right edge is 60; the upward one runs from y 59 to 50, so its bottom edge
        // is 60.
        EXPECT_EQ(lines[0].rect.top, c.line.top);
        EXPECT_EQ(lines[0].rect.left, c.line.left);
        EXPECT_EQ(lines[0].rect.bottom, c.line.bottom);
        EXPECT_EQ(lines[0].rect.right, c.line.right);
    }
    // The plane of axis index 2 seen straight on is a circle of radius r - 2 = 7.
    display->show_plane_set(1);
    display->dispose();
    display = axd_axis_display_class::axis_display_create_f(window, 4, 50, 40, 68, 58, 1, 2);
    ASSERT_NE(display, nullptr);
    std::vector<pl::DrawRecord> plane = only(drawn(display), "line");
    ASSERT_EQ(plane.size(), 25u);  // the axis and 24 segments
    // Starting values far outside the view, so the first segment replaces all four.
    int16_t top = 1000, bottom = -1000, left = 1000, right = -1000;
    // Starts at 1 to leave out the axis, which is drawn before the circle's segments.
    for (size_t i = 1; i < plane.size(); ++i) {
        top = std::min(top, plane[i].rect.top);
        bottom = std::max(bottom, plane[i].rect.bottom);
        left = std::min(left, plane[i].rect.left);
        right = std::max(right, plane[i].rect.right);
    }
    EXPECT_EQ(top, 59 - 7);
    EXPECT_EQ(bottom, 59 + 7 + 1);
    EXPECT_EQ(left, 49 - 7);
    EXPECT_EQ(right, 49 + 7 + 1);
}

TEST_F(JointWidgets, TheAngleReadoutWritesThreeDegreeLines)
{
    anv_angle_view* view = anv_angle_view::create_angle_view_f(window, 5, 1001, 0, 200, 60, 300, nullptr);
    ASSERT_NE(view, nullptr);
    // 90 degrees about y.
    const uq_quaternion q{11585, {0, 11585, 0}};
    pl::draw_log_start();
    // draw_angles is called here outside the view's own draw(), so the view has to be made current
    // by hand and popped again afterwards.
    view->current_view_push_set();
    int16_t v = 10;
    view->draw_angles(q, &v, 205, 12, 12);
    ve_view_class::current_view_pop();
    std::vector<pl::DrawRecord> texts = only(pl::draw_log_take(), "text");
    ASSERT_EQ(texts.size(), 3u);
    // x and z are zero, signed as the conversion gives them.
    EXPECT_EQ(texts[0].text.substr(0, 2), "x ");
    EXPECT_NE(texts[0].text.find("0.0°"), std::string::npos);
    // A zero may come out as "0.0" or "-0.0". Both fill the same width, so the length is compared
    // instead of the whole text.
    EXPECT_EQ(texts[0].text.size(), std::string("x    0.0°").size());
    EXPECT_EQ(texts[1].text, "y   90.0°");
    EXPECT_EQ(texts[2].text.substr(0, 2), "z ");
    // The position is moved on by 12 for each line: 10 + 3 x 12 = 46.
    EXPECT_EQ(v, 46);
}

TEST_F(JointWidgets, ReferenceAxesHaveTheirRadiusAndCentreFromTheBounds)
{
    struct Case {
        int16_t top, left, bottom, right, radius, centre_y, centre_x;
    } cases[] = {{0, 0, 60, 100, 27, 30, 50}, {10, 20, 110, 120, 45, 60, 70}, {5, 5, 20, 9, 1, 12, 7}};
    // The radius is 0.9 of half the shorter side, cut to a whole number: 60 high gives 27, and 4
    // wide gives 1.8, so 1. Centres are cut too: (5 + 20) / 2 becomes 12.
    for (const Case& c : cases) {
        auto* view = new rav_reference_axes_view(window, 6, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(view->radius_get_f(), c.radius);
        EXPECT_EQ(view->centre_get().y, c.centre_y);
        EXPECT_EQ(view->centre_get().x, c.centre_x);
        view->dispose();
    }
}

TEST_F(JointWidgets, ReferenceAxesDrawBackToFrontWithTheGlyphAroundTheAxis)
{
    auto* view = new rav_reference_axes_view(window, 6, 0, 0, 60, 100);
    ASSERT_FALSE(em_error_occurred_f());
    view->reference_axis_set(coord3{0, 1, 0});
    const std::vector<pl::DrawRecord> log = drawn(view);
    const std::vector<pl::DrawRecord> lines = only(log, "line");
    ASSERT_GE(lines.size(), 3u);
    // z points away: drawn first, no length, its white dot at the centre before it.
    EXPECT_TRUE(has_rect(lines, "line", pl::Rect{30, 50, 32, 52}));
    EXPECT_EQ(lines[0].rect.top, 30);
    EXPECT_EQ(lines[0].rect.right, 52);
    // Looked up in the full log, because lists split by operation no longer tell whether the dot
    // or the line came first.
    const auto first_dot = std::find_if(log.begin(), log.end(), [](const pl::DrawRecord& d) { return d.op == "paint_oval"; });
    const auto first_line = std::find_if(log.begin(), log.end(), [](const pl::DrawRecord& d) { return d.op == "line"; });
    ASSERT_NE(first_dot, log.end());
    EXPECT_LT(first_dot - log.begin(), first_line - log.begin());
    // The sum of two opposite edges is twice the centre, so this checks the position without
    // fixing the dot's size.
    EXPECT_EQ(first_dot->rect.top + first_dot->rect.bottom, 60);  // centred on y 30
    EXPECT_EQ(first_dot->rect.left + first_dot->rect.right, 100);  // and x 50
    // Then x to the right and y upward, radius 27, pen 2.
    EXPECT_EQ(lines[1].rect.left, 50);
    EXPECT_EQ(lines[1].rect.right, 50 + 27 + 2);
    EXPECT_EQ(lines[1].rect.top, 30);
    EXPECT_EQ(lines[2].rect.top, 30 - 27);
    EXPECT_EQ(lines[2].rect.left, 50);
    EXPECT_EQ(lines[2].rect.right, 52);
    // The +y glyph: corners 0.1 x 27 to either side at half the length (x 52 and 47,
    // y 16), joined to the centre and to the tip, pen 1.
    EXPECT_TRUE(has_rect(lines, "line", pl::Rect{16, 50, 31, 53}));
    EXPECT_TRUE(has_rect(lines, "line", pl::Rect{16, 47, 31, 51}));
    EXPECT_TRUE(has_rect(lines, "line", pl::Rect{3, 50, 17, 53}));
    EXPECT_TRUE(has_rect(lines, "line", pl::Rect{3, 47, 17, 51}));
    // Without a reference axis only the three cardinal axes are drawn.
    view->reference_axis_set(coord3{0, 0, 0});
    EXPECT_EQ(only(drawn(view), "line").size(), 3u);
    view->dispose();
}

} // namespace
