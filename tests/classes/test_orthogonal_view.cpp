// The orthogonal view's strip: its cells, which cell a click picks, and the owner it
// turns; drawing stops before a cell when a user event waits.
#include "gm_3d.h"
#include "orv_orthogonal_view.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"
#include "views_fixture.h"

namespace {

// An owner 3D view over a stand-in figure whose drawing is logged.
class OwnerView : public v3c_view_3d_class, public orv_orthogonal_owner_intf {
public:
    uq_quaternion pose[51];
    int32_t skeleton = 1;
    std::vector<std::string> drawn;
    void update(unsigned char) override {}
    void* orthogonal_skeleton_get_f() override { return skeleton ? &skeleton : nullptr; }
    uq_quaternion* orthogonal_pose_get_f() override { return pose; }
    int32_t orthogonal_drawing_style_get_f() override { return 16; }
    float orthogonal_fit_get_f() override { return 1.0f; }
    int32_t orthogonal_origin_z_get_f(int16_t pixels) override { return pixels * 10; }
    void orthogonal_skeleton_draw(uq_quaternion*, float scale, int32_t style) override
    {
        drawn.push_back(std::to_string(gm_3d_origin_x) + "," + std::to_string(gm_3d_origin_y) + "," +
                        std::to_string(gm_3d_origin_z) + " style " + std::to_string(style));
    }
};

class OrthogonalViewTest : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        um_test_reset();
        um_initialize();
        make_root(400, 300);
        owner = new OwnerView;
        ASSERT_FALSE(owner->init_view_3d(root, 5, V3C_VIEW_3D_KIND, 100, 0, 300, 300, nullptr));
    }
    void TearDown() override
    {
        ViewsTest::TearDown();
        um_test_reset();
        em_error_reset();
    }
    orv_orthogonal_view* strip(int16_t top, int16_t left, int16_t bottom, int16_t right)
    {
        auto* view = orv_orthogonal_view::create_orthogonal_view_f(root, 6, ORV_VIEW_KIND, top, left, bottom, right,
                                                                   nullptr);
        EXPECT_NE(view, nullptr);
        EXPECT_FALSE(owner->control_add_e(view));
        return view;
    }
    OwnerView* owner = nullptr;
};

TEST_F(OrthogonalViewTest, TheStripLiesAlongItsLongSideInThirds)
{
    struct Case {
        int16_t width, height;
        bool horizontal;
        int16_t cell;
    };
    for (const Case& c : {Case{90, 30, true, 30}, Case{30, 90, false, 30}, Case{60, 60, false, 20},
                          Case{2, 1, true, 0}, Case{1, 2, false, 0}}) {
        orv_orthogonal_view* view = strip(10, 10, int16_t(10 + c.height), int16_t(10 + c.width));
        EXPECT_EQ(view->horizontal_get_f(), c.horizontal) << c.width << "x" << c.height;
        EXPECT_EQ(view->cell_get_f(), c.cell) << c.width << "x" << c.height;
        view->dispose();
    }
}

TEST_F(OrthogonalViewTest, AClickPicksTheCellUnderItAndTurnsTheOwner)
{
    orv_orthogonal_view* view = strip(10, 10, 40, 100);  // 90 x 30: cells of 30
    struct Case {
        int16_t h;
        int16_t cell;
    };
    for (const Case& c : {Case{10, 0}, Case{39, 0}, Case{40, 1}, Case{69, 1}, Case{70, 2}, Case{99, 2}}) {
        gm_2d_point_type p{20, c.h};
        EXPECT_EQ(view->cell_index_get_f(&p), c.cell) << c.h;
    }
    gm_2d_point_type side{20, 40};  // exactly on the boundary of cells 0 and 1
    EXPECT_EQ(view->click_f(&side, 0, 0), 1);
    EXPECT_EQ(owner->simple_view_get_f(), 1);
    EXPECT_FLOAT_EQ(owner->rotate_get_f(1), 90.0f);
    gm_2d_point_type top{20, 75};
    view->click_f(&top, 0, 0);
    EXPECT_FLOAT_EQ(owner->rotate_get_f(0), -90.0f);
}

TEST_F(OrthogonalViewTest, TheCellOfTheViewShownDrawsTheFreeRotationAndClickingItReturnsThere)
{
    orv_orthogonal_view* view = strip(10, 10, 40, 100);
    owner->rotate_set(12, 0);
    owner->rotate_set(30, 1);
    gm_2d_point_type side{20, 55};
    view->click_f(&side, 0, 0);  // from a free rotation to the side: (12, 30) remembered
    EXPECT_EQ(owner->simple_view_get_f(), 1);
    view->draw();
    ASSERT_EQ(owner->drawn.size(), 3u);
    // Front and free cells stand 3 pixels above the bottom unless tilted: the free cell's
    // tilt of 12 degrees puts the figure's origin at top + (cos 12 + 1) / 2 x 30 - 3.
    EXPECT_EQ(owner->drawn[0], "25,37,300 style 272");
    EXPECT_EQ(owner->drawn[1], "55,36,300 style 272");
    // Top view: cos(-90 degrees) through the radian constant is a hair below 0, so the
    // middle (25) less 3 truncates to 21.
    EXPECT_EQ(owner->drawn[2], "85,21,300 style 272");
    view->click_f(&side, 0, 0);
    EXPECT_FLOAT_EQ(owner->rotate_get_f(0), 12.0f);
    EXPECT_FLOAT_EQ(owner->rotate_get_f(1), 30.0f);
}

TEST_F(OrthogonalViewTest, NothingIsDrawnOrClickedWithoutRoomOrFigure)
{
    orv_orthogonal_view* narrow = strip(10, 10, 12, 12);
    gm_2d_point_type p{10, 10};
    EXPECT_EQ(narrow->click_f(&p, 0, 0), 0);
    narrow->draw();
    EXPECT_TRUE(owner->drawn.empty());
    orv_orthogonal_view* view = strip(10, 10, 40, 100);
    owner->skeleton = 0;
    view->draw();
    EXPECT_TRUE(owner->drawn.empty());
}

TEST_F(OrthogonalViewTest, DrawingStopsBeforeACellWhenAUserEventWaits)
{
    orv_orthogonal_view* view = strip(10, 10, 40, 100);
    static int calls;
    calls = 0;
    vw_view_window_interupt_redraw_function_set([]() -> uint8_t { return ++calls > 1; });
    view->draw();
    EXPECT_EQ(owner->drawn.size(), 1u);
}

} // namespace
