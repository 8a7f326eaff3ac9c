// The 3D view's camera: angles, depth limits, simple views, the view matrix, the mouse
// buttons and the wheel, the camera keys and zoom to fit.
#include <Eigen/Geometry>

#include <cmath>

#include "cm_command_mgr.h"
#include "ctv_control_view.h"
#include "gm_3d.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"
#include "views_fixture.h"

namespace {

// A 3D view that logs its change notifications and redraws.
class LoggedView3d : public v3c_view_3d_class {
public:
    // Kinds in the order they were reported, so a test can ask for the first or the last one.
    std::vector<int32_t> changes;
    int32_t updates = 0;
    // Counts the request and does not call the base class, so no redraw happens during a test.
    void update(unsigned char) override { ++updates; }
    void view_changed(ve_view_class* originator, int32_t kind) override
    {
        // Recorded before the base class runs, so anything that call reports in turn is listed
        // after its cause.
        changes.push_back(kind);
        v3c_view_3d_class::view_changed(originator, kind);
    }
};

// Contents 100 wide and 50 high at depth 5000, growing with the depth; centred
// horizontally on the origin, their top 40 pixels below the origin's vertical offset.
class ContentsView3d : public LoggedView3d {
public:
    // When false, the bounds call answers 0 and leaves the caller's rectangle untouched.
    bool has_contents = true;
    // Each mode asked for, in order, including calls that found no contents.
    std::vector<int32_t> modes;
    uint8_t contents_bounds_get_f(uint8_t mode, gm_2d_rect_type* rect) override
    {
        modes.push_back(mode);
        if (!has_contents) return 0;
        // The size grows in proportion to the depth: at 10500 the width is 100 x 10500 / 5000 =
        // 210 and the height 105. The division drops fractions, so checks on the result allow a
        // difference of one.
        const int32_t w = 100 * origin_get_f(2) / 5000;
        const int32_t h = 50 * origin_get_f(2) / 5000;
        const int32_t left = bounds_.left + origin_get_f(0) - w / 2;
        const int32_t top = bounds_.top + 40 + origin_get_f(1);
        *rect = gm_2d_rect_type{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
        return 1;
    }
};

// Adds the matrix and 3D state, which are global, to the view fixture and resets them before and
// after a test so that no camera carries over.
class View3dTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        um_test_reset();
        um_initialize();
        gm_3d_test_reset();
        // 400 wide and 300 high: the default 300 x 300 view leaves a strip at the right where the
        // zoom bar test puts its control.
        make_root(400, 300);
    }
    void TearDown() override
    {
        ViewsTest::TearDown();
        um_test_reset();
        gm_3d_test_reset();
        em_error_reset();
    }
    template <class T = LoggedView3d>
    T* make_3d(int16_t top = 0, int16_t left = 0, int16_t bottom = 300, int16_t right = 300)
    {
        auto* view = new T;
        // The call answers an error, so false means success. EXPECT is needed here because the
        // ASSERT macros return without a value and this function returns a pointer.
        EXPECT_FALSE(view->init_view_3d(root, 5, V3C_VIEW_3D_KIND, top, left, bottom, right, nullptr));
        // Drops whatever the setup reported, so a test sees only the changes it causes itself.
        view->changes.clear();
        view->updates = 0;
        return view;
    }
};

TEST_F(View3dTest, ANewViewStartsAtDepth5000UnturnedWithItsOriginInTheMiddle)
{
    auto* view = make_3d(0, 0, 200, 300);
    // Half the width of 300. The vertical origin starts at 0, not at half the height.
    EXPECT_EQ(view->origin_get_f(0), 150);
    EXPECT_EQ(view->origin_get_f(1), 0);
    EXPECT_EQ(view->origin_get_f(2), 5000);
    for (int16_t axis = 0; axis < 3; ++axis) EXPECT_EQ(view->rotate_get_f(axis), 0.0f);
    EXPECT_EQ(view->simple_view_get_f(), 0);
    EXPECT_EQ(view->min_zoom_get_f(), 5000);
    EXPECT_EQ(view->max_zoom_get_f(), 32000);
    EXPECT_FLOAT_EQ(view->zoom_to_fit_ratio_get_f(), 0.7f);
}

TEST_F(View3dTest, RotateSetReducesOnlyAnglesOutsideZeroTo360)
{
    struct Case {
        float in, out;
    };
    auto* view = make_3d();
    // The sign is kept: -450 becomes -90, not 270. Exactly 360 stays as it is, while 720 is
    // reduced to 0.
    for (const Case& c : {Case{370, 10}, Case{360, 360}, Case{-450, -90}, Case{-90, -90}, Case{450, 90},
                          Case{0, 0}, Case{720, 0}, Case{123.5f, 123.5f}}) {
        view->rotate_set(c.in, 1);
        EXPECT_FLOAT_EQ(view->rotate_get_f(1), c.out) << c.in;
    }
}

TEST_F(View3dTest, TheDepthStaysWithinItsLimitsOrThoseOfAnAttachedZoomBar)
{
    auto* view = make_3d();
    // A depth outside the limits is moved to the nearest limit and not refused.
    view->origin_set(40000, 2);
    EXPECT_EQ(view->origin_get_f(2), 32000);
    view->origin_set(100, 2);
    EXPECT_EQ(view->origin_get_f(2), 5000);

    // A control with item id 10 is the zoom bar: its range is the depth range.
    auto* bar = new ctv_control_view;
    ASSERT_FALSE(bar->control_view_init_e(root, 10, 0, 310, 20, 390, nullptr, 0));
    bar->min_set(1000);
    bar->max_set(8000);
    // The bar is a child of the root, not of the 3D view, so this call is what ties the two
    // together.
    ASSERT_FALSE(view->control_add_e(bar));
    view->origin_set(40000, 2);
    EXPECT_EQ(view->origin_get_f(2), 8000);
    view->origin_set(100, 2);
    EXPECT_EQ(view->origin_get_f(2), 1000);
    EXPECT_EQ(view->min_zoom_get_f(), 1000);
    EXPECT_EQ(view->max_zoom_get_f(), 8000);
}

TEST_F(View3dTest, SimpleViewsRememberTheFreeRotationAndReturnToIt)
{
    auto* view = make_3d();
    view->rotate_set(12, 0);
    view->rotate_set(30, 1);
    view->rotate_set(7, 2);
    // 6 is the answer for this free rotation; 0, which a new view also gives, is the unturned
    // front view.
    EXPECT_EQ(view->simple_view_get_f(), 6);

    EXPECT_EQ(view->key('f', 0, 0, 0), 0);  // acted on, still answers 0
    EXPECT_EQ(view->simple_view_get_f(), 0);
    EXPECT_FLOAT_EQ(view->last_rotate_get_f(0), 12);
    EXPECT_FLOAT_EQ(view->last_rotate_get_f(1), 30);
    EXPECT_FLOAT_EQ(view->last_rotate_get_f(2), 7);

    view->key('t', 0, 0, 0);  // top view: leaves a simple view, remembers nothing new
    EXPECT_FLOAT_EQ(view->rotate_get_f(0), -90);
    EXPECT_FLOAT_EQ(view->rotate_get_f(1), 0);
    EXPECT_EQ(view->simple_view_get_f(), 2);
    EXPECT_FLOAT_EQ(view->last_rotate_get_f(1), 30);

    view->key('t', 0, 0, 0);  // the view already shown: back to the free rotation
    EXPECT_FLOAT_EQ(view->rotate_get_f(0), 12);
    EXPECT_FLOAT_EQ(view->rotate_get_f(1), 30);
    EXPECT_FLOAT_EQ(view->rotate_get_f(2), 7);

    // Leaves the free rotation that has just been restored, so the next key moves from one simple
    // view straight to another.
    view->key('l', 0, 0, 0);
    EXPECT_FLOAT_EQ(view->rotate_get_f(1), -90);
    view->key('r', 0, 0, 0);
    EXPECT_FLOAT_EQ(view->rotate_get_f(1), 90);
}

TEST_F(View3dTest, TheViewMatrixIsTheTurnThenTheTiltInFixedPoint)
{
    auto* view = make_3d();
    struct Angles {
        float tilt, turn;
    };
    // Mixes zero, negative and steep angles and one turn past 180, so a wrong sign or a swapped
    // factor shows up in at least one case.
    for (const Angles& a : {Angles{0, 0}, Angles{30, 45}, Angles{-90, 0}, Angles{12.5f, 200}, Angles{-33, -71},
                            Angles{89, 179}}) {
        view->rotate_set(a.tilt, 0);
        view->rotate_set(a.turn, 1);
        int16_t m[4][4];
        view->view_matrix_get(m);
        // Row vectors: v' = v * Ry(turn)^T * Rx(tilt)^T = v * (Rx * Ry)^T.
        const double pi = 3.14159265358979323846;
        const Eigen::Matrix3d rx = Eigen::AngleAxisd(a.tilt * pi / 180, Eigen::Vector3d::UnitX()).toRotationMatrix();
        const Eigen::Matrix3d ry = Eigen::AngleAxisd(a.turn * pi / 180, Eigen::Vector3d::UnitY()).toRotationMatrix();
        // Entries are fixed point with 16384 for 1.0, so without any turn or tilt the diagonal
        // holds 16384 and the rest 0.
        const Eigen::Matrix3d expected = (rx * ry).transpose() * 16384.0;
        // Entries of one factor are within one unit; entries that multiply two truncated
        // factors and shift carry the truncation of both (under two units).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                // In the transposed product, rows 0 and 2 multiply the turn by the tilt in columns
                // 1 and 2. The other entries come from a single sine or cosine, or are zero.
                const bool product = (r == 0 && c > 0) || (r == 2 && c > 0);
                EXPECT_NEAR(m[r][c], expected(r, c), product ? 2.0 : 1.0) << a.tilt << "," << a.turn;
            }
        EXPECT_EQ(m[3][3], 16384);
        EXPECT_EQ(m[0][3], 0);
        EXPECT_EQ(m[3][0], 0);
    }
}

TEST_F(View3dTest, BecomingCurrentInstallsTheOriginAndTheRotation)
{
    auto* view = make_3d(20, 10, 220, 310);
    view->rotate_set(90, 1);
    view->origin_set(6000, 2);
    // Copies the view's camera into the global 3D state that the checks below read; the setters
    // before it changed the view's own values.
    view->view_set();
    // The global origin is in window coordinates: the view's left edge 10 plus its own origin of
    // 150, half its width.
    EXPECT_EQ(gm_3d_origin_x, 10 + 150);
    EXPECT_EQ(gm_3d_origin_y, 20);
    EXPECT_EQ(gm_3d_origin_z, 6000);
    // A turn of 90 degrees about Y takes the X axis to -Z (or +Z): x goes to 0.
    UN_COORD3 in{1000, 0, 0}, out{};
    // Transforms with the matrix just installed. The tolerance of one unit covers the rounding of
    // the fixed-point entries.
    um_xform(&out, 1, &in);
    EXPECT_NEAR(out.x, 0, 1);
    EXPECT_NEAR(std::abs(out.z), 1000, 1);
}

// Mouse operations reach the view through its parent's routing, as the window's
// event code delivers them: the right button as a Command-click, the middle one as an
// Option-click.
TEST_F(View3dTest, APlainDragPansTheRightButtonZoomsTheMiddleButtonTurns)
{
    auto* view = make_3d();
    gm_2d_point_type p{100, 100};
    EXPECT_EQ(root->mouse_down_f(&p, 0, 1), VE_MOUSE_TRACK);
    p = gm_2d_point_type{110, 130};  // 30 right, 10 down
    root->mouse_move_f(&p, 0, 2);
    root->mouse_up_f(&p, 0, 3);
    // The drag moves the origin by the same number of pixels as the pointer: 130 - 100 across and
    // 110 - 100 down.
    EXPECT_EQ(view->origin_get_f(0), 150 + 30);
    EXPECT_EQ(view->origin_get_f(1), 10);

    // Down the full height: from the maximum through the whole range to the minimum.
    view->origin_set(32000, 2);
    p = gm_2d_point_type{0, 50};
    EXPECT_EQ(root->mouse_right_down_f(&p, 0x100, 4), VE_MOUSE_TRACK);
    // The rate is the depth range over the view's height, (32000 - 5000) / 300, so a drag over the
    // full height covers the whole range.
    EXPECT_FLOAT_EQ(view->zoom_per_pixel_get_f(), 90.0f);  // 27000 / 300
    for (int16_t v = 10; v <= 300; v += 10) {
        p = gm_2d_point_type{v, 50};
        root->mouse_right_move_f(&p, 0x100, 5);
        // Half way down, 150 pixels at 90 each take 13500 off, which leaves 18500.
        if (v == 150) {
            EXPECT_EQ(view->origin_get_f(2), 32000 - 150 * 90);
        }
    }
    root->mouse_right_up_f(&p, 0x100, 6);
    EXPECT_EQ(view->origin_get_f(2), 5000);

    // Across half the width: -180 degrees; across the whole width a full turn back.
    p = gm_2d_point_type{100, 0};
    EXPECT_EQ(root->mouse_mid_down_f(&p, 0x800, 7), VE_MOUSE_TRACK);
    p = gm_2d_point_type{100, 150};
    root->mouse_mid_move_f(&p, 0x800, 8);
    // A full turn is spread over the width of 300, so a pixel is worth 1.2 degrees and 150 pixels
    // to the right give -180.
    EXPECT_NEAR(view->rotate_get_f(1), -180.0f, 1e-3);
    EXPECT_FLOAT_EQ(view->rotate_get_f(0), 0.0f);  // no vertical motion, no tilt
    p = gm_2d_point_type{100, 300};
    root->mouse_mid_move_f(&p, 0x800, 9);
    root->mouse_mid_up_f(&p, 0x800, 10);
    // The full drag can end on -360 or on 0, as both show the same view; the remainder accepts
    // either.
    EXPECT_NEAR(std::fmod(view->rotate_get_f(1), 360.0f), 0.0f, 1e-3);
    EXPECT_EQ(view->changes.back(), V3C_CHANGE_ROTATION);
}

TEST_F(View3dTest, TheWheelZoomsOneRightButtonPixelPerUnit)
{
    auto* view = make_3d();
    view->origin_set(10000, 2);
    gm_2d_point_type p{100, 100};
    EXPECT_EQ(root->mouse_wheel_move_f(&p, 1, 0), VE_MOUSE_TRACK);
    // One wheel unit is worth the 90 of a right button pixel. A positive amount lowers the depth
    // and a negative one raises it.
    EXPECT_EQ(view->origin_get_f(2), 10000 - 90);
    root->mouse_wheel_move_f(&p, -3, 0);
    EXPECT_EQ(view->origin_get_f(2), 10000 - 90 + 270);
    EXPECT_EQ(view->changes.back(), V3C_CHANGE_DEPTH);
}

TEST_F(View3dTest, AViewWithoutHeightOrWidthLeavesTheCameraAlone)
{
    // Top equals bottom and left equals right. The drag rates divide by height or width, so they
    // have no value here and the movement must be ignored.
    auto* view = make_3d(10, 10, 10, 10);
    view->origin_set(10000, 2);
    gm_2d_point_type p{10, 10};
    // Sent to the view itself and not through the root, because an empty rectangle contains no
    // point that could be routed to it.
    view->mouse_right_down_f(&p, 0x100, 1);
    p = gm_2d_point_type{40, 10};
    view->mouse_right_move_f(&p, 0x100, 2);
    view->mouse_wheel_move_f(&p, 5, 0);
    EXPECT_EQ(view->origin_get_f(2), 10000);
    p = gm_2d_point_type{10, 10};
    view->mouse_mid_down_f(&p, 0x800, 3);
    p = gm_2d_point_type{30, 40};
    view->mouse_mid_move_f(&p, 0x800, 4);
    EXPECT_EQ(view->rotate_get_f(0), 0.0f);
    EXPECT_EQ(view->rotate_get_f(1), 0.0f);
    auto* fit = make_3d<ContentsView3d>(10, 10, 10, 10);
    fit->origin_set(10000, 2);
    // The fit has no size to scale the contents to, so it answers 0 and keeps the depth.
    EXPECT_EQ(fit->zoom_to_fit_f(1), 0);
    EXPECT_EQ(fit->origin_get_f(2), 10000);
}

TEST_F(View3dTest, CameraKeysActAndStillAnswerZero)
{
    // The expected differences from the starting camera, followed by the kind of change: 2 for an
    // offset, 1 for depth, 0 for rotation.
    struct Case {
        char key;
        int32_t dx, dy, ddepth;
        float dtilt, dturn;
        int32_t kind;
    };
    for (const Case& c : {Case{',', -5, 0, 0, 0, 0, 2}, Case{'>', 5, 0, 0, 0, 0, 2}, Case{'m', 0, -5, 0, 0, 0, 2},
                          Case{'?', 0, 5, 0, 0, 0, 2}, Case{'z', 0, 0, 100, 0, 0, 1}, Case{'X', 0, 0, -100, 0, 0, 1},
                          Case{'c', 0, 0, 0, 1, 0, 0}, Case{'V', 0, 0, 0, -1, 0, 0}, Case{'b', 0, 0, 0, 0, 1, 0},
                          Case{'n', 0, 0, 0, 0, -1, 0}}) {
        // A new view for each key, disposed at the end of the pass, so the steps do not add up
        // from one case to the next.
        auto* view = make_3d();
        // Far enough from both limits for a step of 100 either way; at the minimum of 5000 the
        // step down would be cut off.
        view->origin_set(10000, 2);
        view->rotate_set(20, 0);
        view->rotate_set(20, 1);
        // Cleared so that the check after the key shows it was this key that set it.
        cm_commands_enable_handle_flag = 0;
        EXPECT_EQ(view->key(c.key, 0, 0, 0), 0) << c.key;
        EXPECT_EQ(view->origin_get_f(0), 150 + c.dx) << c.key;
        EXPECT_EQ(view->origin_get_f(1), c.dy) << c.key;
        EXPECT_EQ(view->origin_get_f(2), 10000 + c.ddepth) << c.key;
        EXPECT_FLOAT_EQ(view->rotate_get_f(0), 20 + c.dtilt) << c.key;
        EXPECT_FLOAT_EQ(view->rotate_get_f(1), 20 + c.dturn) << c.key;
        ASSERT_FALSE(view->changes.empty()) << c.key;
        EXPECT_EQ(view->changes.back(), c.kind) << c.key;
        EXPECT_TRUE(cm_commands_enable_handle_flag) << c.key;
        view->dispose();
    }
    auto* view = make_3d();
    EXPECT_EQ(view->key('q', 0, 0, 0), 0);
    EXPECT_TRUE(view->changes.empty());
}

TEST_F(View3dTest, ZoomToFitScalesTheContentsToSevenTenthsAndCentresThem)
{
    auto* view = make_3d<ContentsView3d>(0, 0, 200, 300);
    EXPECT_EQ(view->zoom_to_fit_f(1), 1);
    gm_2d_rect_type c;
    ASSERT_TRUE(view->contents_bounds_get_f(1, &c));
    // 100 x 50 at depth 5000 in a 300 x 200 view: the width decides, 0.7 x 300 = 210.
    EXPECT_NEAR(view->origin_get_f(2), 10500, 1);
    EXPECT_NEAR(c.right - c.left, 210, 1);
    // The two edges add up to twice the centre, so 300 means centred at 150 across and, in the
    // next check, 200 means centred at 100 down.
    EXPECT_NEAR(c.left + c.right, 300, 1);
    EXPECT_NEAR(c.top + c.bottom, 200, 1);
    EXPECT_EQ(view->changes.front(), V3C_CHANGE_DEPTH);
}

TEST_F(View3dTest, ZoomToFitWithoutContentsFallsBackFromModeZeroToTwoOnly)
{
    auto* view = make_3d<ContentsView3d>();
    view->has_contents = false;
    EXPECT_EQ(view->zoom_to_fit_f(0), 0);
    // Mode 0 is tried again as mode 2 when it finds nothing; mode 1 is asked once and then given
    // up.
    EXPECT_EQ(view->modes, (std::vector<int32_t>{0, 2}));
    view->modes.clear();
    EXPECT_EQ(view->zoom_to_fit_f(1), 0);
    EXPECT_EQ(view->modes, (std::vector<int32_t>{1}));
    EXPECT_EQ(view->origin_get_f(2), 5000);
}

TEST_F(View3dTest, TheFirstDepthChangeSavesTheScrollRangesAndTheMinimumDepthEmptiesThem)
{
    auto* view = make_3d();
    ASSERT_FALSE(view->scroll_initialize_e(-1, 0, 0, 0, 0, 0, 0, 100, 0, 1));
    ASSERT_FALSE(view->scroll_initialize_e(-1, 1, 0, 0, 0, 0, -50, 100, 0, 1));
    // Read back instead of assuming the 100 passed in, so the last check compares with what the
    // view really stored.
    const int32_t v_max = view->scroll_max_get_f(1);
    view->origin_set(5000, 2);
    // The scroll ranges are adjusted here, after the new depth is set. The first such call must
    // save them before emptying them, or there would be nothing to bring back.
    view->origin_changed();
    EXPECT_EQ(view->scroll_min_get_f(1), 0);
    EXPECT_EQ(view->scroll_max_get_f(1), 0);
    EXPECT_EQ(view->scroll_max_get_f(0), 0);
    EXPECT_EQ(view->changes.back(), V3C_CHANGE_DEPTH);
    // At the maximum the saved ranges apply again (not the emptied ones).
    view->origin_set(32000, 2);
    view->origin_changed();
    EXPECT_EQ(view->scroll_min_get_f(1), -50);
    // Allows the restored maximum to be one lower through rounding.
    EXPECT_GE(view->scroll_max_get_f(1), v_max - 1);
}

TEST_F(View3dTest, PanningWithoutScrollBarsMovesTheOriginAndRedraws)
{
    auto* view = make_3d();
    view->pan(5, 0);
    // The origin moves against the pan, 150 - 5 = 145.
    EXPECT_EQ(view->origin_get_f(0), 145);
    EXPECT_EQ(view->updates, 1);
    ASSERT_FALSE(view->scroll_initialize_e(-1, 0, 0, 0, 0, 0, 0, 100, 10, 1));
    // With a horizontal scroll range in place the pan goes into the scroll value, 10 + 5 = 15, and
    // the origin stays where the first pan left it.
    view->pan(5, 0);
    EXPECT_EQ(view->origin_get_f(0), 145);
    EXPECT_EQ(view->scroll_value_get_f(0), 15);
}

} // namespace
