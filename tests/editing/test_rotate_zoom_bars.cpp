// The rotate and zoom bars: arrow steps, the wheel layout, thumb positions as angles,
// the zoom step that grows with the distance, and a bar driving its 3D view.
#include "../classes_mac/toolbox_fixture.h"
#include "pl_window.h"
#include "rb_rotate_bar.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"
#include "vi_view_item.h"

namespace {

TEST(RotateBar, ArrowStepsWrapAroundTheTurn)
{
    struct Case { uint16_t from; bool first; uint16_t to; } cases[] = {
        {0, true, 364},        // two degrees
        {0, false, 65172},     // below zero comes round from the top
        {65300, true, 128},    // past a whole turn
        {364, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(rb_rotate_bar_stepped_f(c.from, RB_STEP, c.first), c.to) << c.from;
}

TEST(RotateBar, ThumbPositionsAreQuarterTurns)
{
    // A track of 60 pixels between the arrows, a thumb 16 long: it travels 44 pixels.
    struct Case { int32_t offset; bool back; uint16_t value; } cases[] = {
        {0, false, 16384},   // front thumb at the first arrow: a quarter turn
        {22, false, 0},      // in the middle: facing
        {44, false, 49152},  // at the second arrow: three quarters
        {0, true, 49152},    // the far side mirrors it
        {22, true, 32768},   // half a turn
        {44, true, 16384},
    };
    for (const Case& c : cases) {
        uint16_t value = 1;
        int16_t sine = 0, cosine = 0;
        rb_rotate_bar_thumb_value_get(c.offset, 60, 16, c.back, &value, &sine, &cosine);
        EXPECT_NEAR(value, c.value, 1) << c.offset << (c.back ? " back" : " front");
    }
    // A thumb as long as the track stands for a quarter turn.
    uint16_t value = 0;
    int16_t sine = 0, cosine = 0;
    rb_rotate_bar_thumb_value_get(0, 16, 16, false, &value, &sine, &cosine);
    EXPECT_EQ(sine, 16384);
}

TEST(RotateBar, LayoutPicturesAWheelSeenEdgeOn)
{
    // A vertical bar 16 wide and 100 long: the thumbs travel span = 100 - 48 = 52.
    RB_ROTATE_BAR_TYPE bar{};
    bar.sine = 0;
    rb_rotate_bar_rect_calculate(&bar, gm_2d_rect_type{10, 0, 110, 16});
    EXPECT_EQ(bar.horizontal, 0);
    EXPECT_EQ(bar.first_arrow.bottom, 26);
    EXPECT_EQ(bar.second_arrow.top, 94);
    EXPECT_EQ(bar.front_thumb.top, 52);  // 10 + 26 + 16: the middle
    EXPECT_EQ(bar.back_thumb.top, 52);
    EXPECT_EQ(bar.front_thumb.right, 8);
    EXPECT_EQ(bar.back_thumb.left, 8);
    EXPECT_EQ(bar.band.top, 60);
    EXPECT_EQ(bar.band.bottom, 61);  // both centres equal: one pixel
    EXPECT_EQ(bar.track.top, 25);
    EXPECT_EQ(bar.track.bottom, 95);
    bar.sine = 16384;  // a quarter turn: the near thumb at the first arrow
    rb_rotate_bar_rect_calculate(&bar, gm_2d_rect_type{10, 0, 110, 16});
    EXPECT_EQ(bar.front_thumb.top, 26);
    EXPECT_EQ(bar.back_thumb.top, 78);
    EXPECT_EQ(bar.band.top, 34);
    EXPECT_EQ(bar.band.bottom, 86);

    // A bar wider than high lies along x, the same geometry turned.
    rb_rotate_bar_rect_calculate(&bar, gm_2d_rect_type{5, 10, 21, 110});
    EXPECT_EQ(bar.horizontal, 1);
    EXPECT_EQ(bar.first_arrow.left, 10);
    EXPECT_EQ(bar.first_arrow.right, 26);
    EXPECT_EQ(bar.front_thumb.left, 26);
    EXPECT_EQ(bar.back_thumb.left, 78);

    // A top of 0 is taken as -1.
    rb_rotate_bar_rect_calculate(&bar, gm_2d_rect_type{0, 0, 90, 16});
    EXPECT_EQ(bar.bounds.top, -1);
}

TEST(ZoomBar, StepsGrowWithTheSquareOfTheDistance)
{
    struct Case { int32_t value, minimum, maximum, step, expected; } cases[] = {
        {15000, 400, 500000, 400, 20},    // near: the floor of 5% of the step
        {100000, 400, 500000, 400, 256},  // 400 x 0.2^2 x 16
        {500000, 400, 500000, 400, 6410},
        {700, 0, 1000, 1, 1},             // a step of 1 always steps by 1
        {5000, 5000, 5000, 400, 0},       // no range: the bar stays put
        {5000, 6000, 5000, 400, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zb_zoom_bar_step_get_f(c.value, c.minimum, c.maximum, c.step), c.expected) << c.value;
}

TEST(ZoomBar, ThumbMarksTheValueAndABarWithoutRangeStaysFixed)
{
    struct Case { int32_t value, minimum, maximum; int16_t top; } cases[] = {
        {15000, 400, 500000, 117},   // 100 + 16 + 52 x 15000 / 499600
        {500000, 400, 500000, 168},
        {-100, -100, 100, 116},      // a negative minimum counts from it
        {0, -100, 100, 142},
        {100, -100, 100, 168},
        {300, 300, 300, 116},        // no range: at the start, never a division
    };
    for (const Case& c : cases) {
        ZB_ZOOM_BAR_TYPE bar{};
        bar.value = c.value;
        bar.minimum = c.minimum;
        bar.maximum = c.maximum;
        zb_zoom_bar_rect_calculate(&bar, gm_2d_rect_type{100, 0, 200, 16});
        EXPECT_EQ(bar.thumb.top, c.top) << c.value;
        EXPECT_EQ(bar.thumb.bottom, c.top + 16);
    }
}

class BarsOnAView : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        um_initialize();
        rb_zb_item_tables_install();
        window = new RecordingWindow;
        gm_2d_rect_type r = {100, 100, 400, 500};
        ASSERT_NE(window->init_view_window(0, -1, &r, 0, "Bars", 1, 1, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
        view = new v3c_view_3d_class;
        ASSERT_FALSE(view->init_view_3d(window, 0, V3C_VIEW_3D_KIND, 0, 0, 300, 300, nullptr));
    }
    // A turn bar on the bottom edge (to `turn_right`) and a zoom bar on the right edge,
    // both controls of the view.
    void bars_add(int16_t turn_right = 220)
    {
        turn = rb_rotate_bar_class::rotate_bar_create_f(window, 5, -16, 130, 0, turn_right, 1, 0);
        zoom = zb_zoom_bar_class::zoom_bar_create_f(window, 6, 89, -16, 174, 0, 15000, 400, 500000, 400);
        ASSERT_NE(turn, nullptr);
        ASSERT_NE(zoom, nullptr);
        ASSERT_FALSE(view->control_add_e(turn));
        ASSERT_FALSE(view->control_add_e(zoom));
    }
    RecordingWindow* window = nullptr;
    v3c_view_3d_class* view = nullptr;
    rb_rotate_bar_class* turn = nullptr;
    zb_zoom_bar_class* zoom = nullptr;
};

TEST_F(BarsOnAView, ArrowsTurnAndZoomTheViewAndTheBarsFollowIt)
{
    bars_add();
    ASSERT_FALSE(HasFatalFailure());

    // The zoom bar's range is the view's depth range, beyond the view's own limits.
    view->origin_set(200000, 2);
    EXPECT_EQ(view->origin_get_f(2), 200000);
    view->origin_set(15000, 2);

    turn->arrow_step(RB_PART_FIRST_ARROW);
    EXPECT_NEAR(view->rotate_get_f(1), 2.0f, 0.01f);
    zoom->arrow_step(RB_PART_SECOND_ARROW);
    EXPECT_EQ(view->origin_get_f(2), 15020);
    zoom->arrow_step(RB_PART_FIRST_ARROW);
    EXPECT_EQ(view->origin_get_f(2), 15000);

    // The view turned by other means: the bar shows it.
    view->rotate_set(90.0f, 1);
    view->view_changed(nullptr, V3C_CHANGE_ROTATION);
    EXPECT_EQ(turn->value_get16_f(), 16383);  // 90 x 182.04443, truncated
    view->origin_set(40000, 2);
    view->view_changed(nullptr, V3C_CHANGE_DEPTH);
    EXPECT_EQ(vi_view_item_value_get_f(zoom), 40000);

    // The value message stores any value; the arrows keep to the range.
    vi_view_item_value_set(zoom, 499990);
    zoom->arrow_step(RB_PART_SECOND_ARROW);
    EXPECT_EQ(zoom->value_get_f(), 500000);
}

TEST_F(BarsOnAView, AQuickClickOnAnArrowStepsOnceAndAClickBesideThemNothing)
{
    bars_add();
    ASSERT_FALSE(HasFatalFailure());
    view->origin_set(15000, 2);
    auto middle = [](const gm_2d_rect_type& r) {
        gm_2d_point_type p{};
        p.x = int16_t((r.left + r.right) / 2);
        p.y = int16_t((r.top + r.bottom) / 2);
        return p;
    };
    // The button is already up when the click is handled: one step, no more.
    pl::test_set_mouse(pl::Point{0, 0}, false);
    gm_2d_point_type at = middle(zoom->record_get_f().second_arrow);
    EXPECT_EQ(zoom->click_f(&at, 0, 0), 1);
    EXPECT_EQ(view->origin_get_f(2), 15020);
    at = middle(turn->record_get_f().first_arrow);
    EXPECT_EQ(turn->click_f(&at, 0, 0), 1);
    EXPECT_NEAR(view->rotate_get_f(1), 2.0f, 0.01f);
    // Between the arrows and off the thumb: the track takes no step.
    const gm_2d_rect_type& track = zoom->record_get_f().track;
    const gm_2d_rect_type& thumb = zoom->record_get_f().thumb;
    at.x = int16_t((track.left + track.right) / 2);
    at.y = int16_t(thumb.bottom + 1 < track.bottom ? thumb.bottom + 1 : thumb.top - 1);
    EXPECT_EQ(zoom->click_f(&at, 0, 0), 1);
    EXPECT_EQ(view->origin_get_f(2), 15020);
}

// A quick drag of a thumb: the press, a move along the bar and the release all wait in
// the queue when the press is handled, as they do from a real pointer moved quickly or
// while a view draws. The thumb still ends where the button came up.
TEST_F(BarsOnAView, AThumbDraggedAndLetGoBeforeThePressIsHandledGoesWhereTheButtonCameUp)
{
    bars_add(290);
    ASSERT_FALSE(HasFatalFailure());
    view->origin_set(15000, 2);
    pump_updates();
    const int32_t w = window->window_id_get_f();
    auto drag = [w](const gm_2d_rect_type& thumb, int16_t dh, int16_t dv) {
        const pl::Point from{int16_t((thumb.top + thumb.bottom) / 2), int16_t((thumb.left + thumb.right) / 2)};
        const pl::Point to{int16_t(from.v + dv), int16_t(from.h + dh)};
        pl::test_press(pl::local_to_global(w, from));
        pl::test_move(pl::local_to_global(w, to));
        pl::test_release(pl::local_to_global(w, to));
        pump_updates();
    };

    // 30 pixels down a bar 85 long and 16 thick: 30 / 69 of the range further.
    drag(zoom->record_get_f().thumb, 0, 30);
    const int32_t expected = 15000 + (500000 - 400) * 30 / 69;
    EXPECT_EQ(zoom->value_get_f(), expected);
    EXPECT_EQ(view->origin_get_f(2), expected);

    // The turn bar's near thumb, 20 pixels along: it is drawn 20 pixels on.
    const gm_2d_rect_type front = turn->record_get_f().front_thumb;
    const uint16_t turned_from = turn->value_get16_f();
    drag(front, 20, 0);
    EXPECT_NE(turn->value_get16_f(), turned_from);
    EXPECT_NEAR(turn->record_get_f().front_thumb.left, front.left + 20, 1);
    EXPECT_NEAR(view->rotate_get_f(1), float(turn->value_get16_f()) * 0.00549316f, 0.01f);
}

TEST_F(BarsOnAView, ABarWithAnOwnerItemSendsItMessages)
{
    static std::vector<std::vector<int32_t>> received;
    received.clear();
    static const FN_TABLE_RECORD_TYPE table[] = {
        {RB_MESSAGE_ROTATION, reinterpret_cast<fn_function_ptr_type>(+[](ve_view_class*, void* block) -> int32_t {
             auto* b = static_cast<VW_FUNCTION_PARAMETER_TYPE*>(block);
             received.push_back({b->rotation.values[0], b->rotation.values[1], b->rotation.values[2],
                                 b->rotation.values[3]});
             return 0;
         })},
        {-1, nullptr},
    };
    // An item of the time view's kind stands for an old-style owner.
    vi_function_table_set(9, table);
    auto* owner = new vic_view_item_class;
    ASSERT_FALSE(owner->init_view_item_e(window, 7, 9, 0, 0, 50, 50, 0, ""));
    rb_rotate_bar_class* tilt = rb_rotate_bar_class::rotate_bar_create_f(window, 4, 0, -16, 90, 0, 0, 0);
    ASSERT_NE(tilt, nullptr);
    vi_view_item_owner_item_set(tilt, 7);
    tilt->arrow_step(RB_PART_SECOND_ARROW);
    ASSERT_EQ(received.size(), size_t(1));
    EXPECT_EQ(received[0][0], 0);                 // the axis
    EXPECT_EQ(uint16_t(received[0][1]), 65172);   // the value
    EXPECT_NEAR(received[0][2], 16374, 2);        // cos(-2 degrees) x 16384
    EXPECT_NEAR(received[0][3], -571, 2);         // sin(-2 degrees) x 16384
    vi_view_item_test_reset();
}

}   // namespace
