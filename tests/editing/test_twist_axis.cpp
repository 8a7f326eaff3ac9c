// The twist axis menus drawn as the window layer shows them (the axis pictures, the
// check mark, a disabled item, the twist circle, turned transforms), the control axis
// menu's items, the twist axis control on a skeleton view, and angle text.
#include "../classes_mac/toolbox_fixture.h"

#include <cmath>
#include <vector>

#include "cam_control_axis_menu.h"
#include "mn_menus.h"
#include "o3d_object_draw.h"
#include "ord_orientations_draw.h"
#include "pl_presenters.h"
#include "qt_quaternion.h"
#include "sk_test_figure.h"
#include "skv_skeleton_view.h"
#include "tac_twist_axis_control.h"
#include "tam_twist_axis_menu.h"

namespace {

using namespace sk_test;

// Renders axis menus into memory and reads single pixels back to check where lines, dots and
// circles land, then does the same kind of check on a control and on text drawn in a window. The
// menu tests run through render, which asks the installed menu hooks for a size and a picture, and
// probes, which samples one cell of that picture. A picture is a snapshot, so a test that changes
// a menu must render again to see the effect. The control tests share one figure, window and view,
// built anew for each test and torn down windows first.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
constexpr int kCell = 30;

// Pixels are stored row by row without padding, so (x, y) is at y * width + x; both must lie
// inside the picture. The alpha byte is forced to opaque on reading, so comparisons with kWhite
// and kBlack depend on colour alone, whatever alpha the drawing left.
struct Area {
    int16_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] | 0xFF000000u; }
};

// The size hook must run first because its width and height determine the allocation. A failed
// expectation is recorded but does not stop the function.
Area render(int16_t menu)
{
    Area a;
    const pl::MenuDrawHooks& hooks = pl::menu_draw_hooks();
    EXPECT_TRUE(hooks.size && hooks.size(menu, &a.width, &a.height));
    // Starting from white means a pixel the menu never touches reads as kWhite, which the "no line
    // here" checks count on.
    a.pixels.assign(size_t(a.width) * size_t(a.height), kWhite);
    // The buffer borrows the vector's memory, so the vector must not be resized until the render
    // hook has returned. A row is width * 4 bytes, 120 for a 30-pixel cell.
    const pl::PixelBuffer buffer{reinterpret_cast<uint8_t*>(a.pixels.data()), a.width, a.height,
                                 int32_t(a.width) * 4};
    EXPECT_TRUE(hooks.render(menu, 0, buffer));
    return a;
}

const quaternion kIdentity{1, {0, 0, 0}};

class TwistAxisMenu : public ToolboxTest {
protected:
    // Menus go before the base fixture is torn down. A test that creates a menu without grid has
    // to add it to made itself, or it is not disposed here.
    void TearDown() override
    {
        for (mnc_menu_class* m : made) obc_object_dispose(m);
        made.clear();
        ToolboxTest::TearDown();
    }
    // Gives a six-item menu with its transforms already set, or null after a recorded failure, so
    // callers check the result before using it.
    tam_twist_axis_menu_class* grid(const quaternion& q)
    {
        tam_twist_axis_menu_class* m = tam_twist_axis_menu_class::twist_axis_menu_create_f("Axis", kCell, kCell, 0);
        EXPECT_NE(m, nullptr);
        if (!m) return nullptr;
        // Registered before anything else is done with it, so the menu is disposed even when the
        // test stops early.
        made.push_back(m);
        quaternion copy = q;
        m->transforms_set(&copy);
        return m;
    }
    std::vector<mnc_menu_class*> made;
};

// Where each item's line goes in its 30 x 30 cell: the dot sits at (15, 14), r is 14.
struct Probes {
    bool right, up, left, down;
};
// Items count from 1 and are stacked downwards, so item 3 starts at row 60. Each probe lies 10
// pixels from the dot at (15, 14), inside the 14-pixel reach of a line; for item 3 the upward
// probe is (15, 64). The match is with exact black, so a grey pixel counts as false.
Probes probes(const Area& a, int item)
{
    const int top = (item - 1) * kCell;
    return {a.at(25, top + 14) == kBlack, a.at(15, top + 4) == kBlack, a.at(5, top + 14) == kBlack,
            a.at(15, top + 24) == kBlack};
}

TEST_F(TwistAxisMenu, EachItemDrawsItsAxisFromTheDotWithIdentityTransforms)
{
    tam_twist_axis_menu_class* m = grid(kIdentity);
    ASSERT_NE(m, nullptr);
    const Area a = render(m->menu_id_get_f());
    ASSERT_EQ(a.width, kCell);
    // The six cells form a single column, 30 wide and 180 high.
    ASSERT_EQ(a.height, 6 * kCell);
    struct {
        int item;
        Probes expected;
        const char* what;
    } const cases[] = {
        {1, {true, false, false, false}, "+X to the right"}, {2, {false, true, false, false}, "+Y upward"},
        {3, {false, false, false, false}, "+Z a dot only"},  {4, {false, false, true, false}, "-X to the left"},
        {5, {false, false, false, true}, "-Y downward"},     {6, {false, false, false, false}, "-Z a dot only"},
    };
    for (const auto& c : cases) {
        const int top = (c.item - 1) * kCell;
        const Probes p = probes(a, c.item);
        EXPECT_EQ(p.right, c.expected.right) << c.what;
        EXPECT_EQ(p.up, c.expected.up) << c.what;
        EXPECT_EQ(p.left, c.expected.left) << c.what;
        EXPECT_EQ(p.down, c.expected.down) << c.what;
        EXPECT_EQ(a.at(15, top + 14), kBlack) << c.what << ": the dot at (left + 15, top + 14)";
        // Five pixels right of and below the dot's position is off all four axis lines, so ink
        // here could come only from an oversized dot.
        EXPECT_EQ(a.at(20, top + 19), kWhite) << c.what << ": the dot is small";
    }
    // The +X line runs r = 14 pixels right of the dot, one pixel thick.
    EXPECT_EQ(a.at(27, 14), kBlack);
    EXPECT_EQ(a.at(25, 13), kWhite);
    EXPECT_EQ(a.at(25, 15), kWhite);
}

TEST_F(TwistAxisMenu, ACheckedItemDrawsItsLineTwoPixelsWide)
{
    tam_twist_axis_menu_class* m = grid(kIdentity);
    ASSERT_NE(m, nullptr);
    // The wider pen grows downwards from the line's row: rows 14 and 15 turn black while 13 and 16
    // stay white.
    mn_item_check(m->menu_id_get_f(), 1, 1);
    const Area a = render(m->menu_id_get_f());
    EXPECT_EQ(a.at(25, 14), kBlack);
    EXPECT_EQ(a.at(25, 15), kBlack) << "the pen is 2 x 2";
    EXPECT_EQ(a.at(25, 16), kWhite);
    EXPECT_EQ(a.at(25, 13), kWhite);
    // The unchecked +Y item below keeps a one-pixel line.
    EXPECT_EQ(a.at(15, kCell + 6), kBlack);
    EXPECT_EQ(a.at(17, kCell + 6), kWhite);
}

TEST_F(TwistAxisMenu, ADisabledItemDrawsOnlyAGreyDot)
{
    tam_twist_axis_menu_class* m = grid(kIdentity);
    ASSERT_NE(m, nullptr);
    mn_item_enable_set(m->menu_id_get_f(), 2, 0);
    const Area a = render(m->menu_id_get_f());
    // Item 2 starts at row 30, which puts its dot at row 44.
    const int top = kCell;
    EXPECT_FALSE(probes(a, 2).up) << "no line";
    const uint32_t dot = a.at(15, top + 14);
    EXPECT_NE(dot, kWhite);
    EXPECT_NE(dot, kBlack);
    EXPECT_EQ(dot & 0xFFu, (dot >> 8) & 0xFFu) << "grey";
    // The next item is drawn in black again.
    EXPECT_EQ(a.at(15, 2 * kCell + 14), kBlack);
}

TEST_F(TwistAxisMenu, ThePlaneCircleHasRadius12AroundTheCellsCentre)
{
    tam_twist_axis_menu_class* m = grid(kIdentity);
    ASSERT_NE(m, nullptr);
    m->show_plane_set(1);
    const Area a = render(m->menu_id_get_f());
    // +Z twists in the screen's plane: a full circle about (left + 14, top + 14).
    const int top = 2 * kCell;
    // The circle's centre is (14, 14), one pixel left of the dot, so its extremes in the cell are
    // (14, 2), (26, 14), (14, 26) and (2, 14).
    for (auto [x, y] : {std::pair{14, top + 2}, {26, top + 14}, {14, top + 26}, {2, top + 14}})
        EXPECT_EQ(a.at(x, y), kBlack) << x << "," << y - top;
    EXPECT_EQ(a.at(20, top + 14), kWhite) << "inside the circle";
    // Row 0 is 14 pixels above the centre, two beyond the radius.
    EXPECT_EQ(a.at(14, top + 0), kWhite) << "not beyond radius 12";
    // +Y twists in the floor's plane, seen edge on: a horizontal line through the centre
    // row, beside the axis line going up.
    EXPECT_EQ(a.at(4, kCell + 14), kBlack);
    EXPECT_TRUE(probes(a, 2).up);
    // Without the plane the +Z item is a dot only.
    m->show_plane_set(0);
    const Area plain = render(m->menu_id_get_f());
    EXPECT_EQ(plain.at(26, top + 14), kWhite);
}

TEST_F(TwistAxisMenu, TheTransformsTurnThePicturesAndKeepTheirInverse)
{
    quaternion quarter{};
    // A quarter turn about Z takes +X to +Y and +Y to -X, so item 1 should point up and item 2
    // left.
    qt_rotatez(&quarter, float(M_PI / 2));
    tam_twist_axis_menu_class* m = grid(quarter);
    ASSERT_NE(m, nullptr);
    const Area a = render(m->menu_id_get_f());
    EXPECT_TRUE(probes(a, 1).up) << "+X turned a quarter about Z points up";
    EXPECT_FALSE(probes(a, 1).right);
    EXPECT_TRUE(probes(a, 2).left) << "+Y turned points left";
    quaternion q{}, qi{}, product{};
    m->transforms_get(&q);
    m->inverse_transforms_get(&qi);
    qt_multiply(&product, &q, &qi);
    // A rotation times its inverse is the identity, whose w may be 1 or -1 because a quaternion
    // and its negative describe the same turn; hence the absolute value.
    EXPECT_NEAR(std::fabs(product.w), 1.0f, 1e-5f);
    EXPECT_NEAR(q.w, quarter.w, 1e-6f);
}

TEST_F(TwistAxisMenu, AFreshMenuWithNoTransformsDrawsDotsOnly)
{
    // Created directly because grid would set transforms, and their absence is what is being
    // tested.
    tam_twist_axis_menu_class* m = tam_twist_axis_menu_class::twist_axis_menu_create_f("Axis", kCell, kCell, 0);
    ASSERT_NE(m, nullptr);
    made.push_back(m);
    EXPECT_EQ(m->show_plane_get_f(), 0);
    const Area a = render(m->menu_id_get_f());
    for (int item = 1; item <= 6; ++item) {
        const Probes p = probes(a, item);
        EXPECT_FALSE(p.right || p.up || p.left || p.down) << item;
        EXPECT_EQ(a.at(15, (item - 1) * kCell + 14), kBlack) << item;
    }
}

TEST_F(TwistAxisMenu, AGivenMenuKeepsSixItemsWithTheirTexts)
{
    pl::menu_set(29, "Joint Axis");
    for (const char* t : {"X Axis", "Y Axis", "Z Axis", "Reversed X Axis", "Reversed Y Axis", "Reversed Z Axis"})
        pl::menu_item_append(29, t);
    // Passing 29 as the last argument ties the object to the menu set up above, where the other
    // tests pass 0. That menu must therefore exist, with its items, before this call.
    tam_twist_axis_menu_class* m = tam_twist_axis_menu_class::twist_axis_menu_create_f("", kCell, kCell, 29);
    ASSERT_NE(m, nullptr);
    made.push_back(m);
    EXPECT_EQ(m->menu_id_get_f(), 29);
    // Six, not twelve: the items already present must not be joined by a second set.
    EXPECT_EQ(mn_menu_item_count_get_f(29), 6);
    char text[256] = "";
    mn_item_string_get(29, 1, text);
    EXPECT_STREQ(text, "X Axis");
    mn_item_string_get(29, 6, text);
    EXPECT_STREQ(text, "Reversed Z Axis");
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(29), m);
    EXPECT_TRUE(pl::menu_drawn_by_program(29));
}

TEST_F(TwistAxisMenu, AControlAxisMenuShowsThePositiveOrTheNegativeAxes)
{
    cam_control_axis_menu_class* m = cam_control_axis_menu_class::control_axis_menu_create_f("Axis", kCell, kCell, 0);
    ASSERT_NE(m, nullptr);
    made.push_back(m);
    EXPECT_EQ(m->item_count_get_f(), 3);
    EXPECT_EQ(m->sign_get_f(), 1);
    struct {
        int16_t sign;
        int8_t axes[3];
    } const cases[] = {{1, {0, 1, 2}}, {-1, {3, 4, 5}}};
    // Axes 0 to 2 are the positive ones and 3 to 5 their negatives, so item 1 gives 0 with sign 1
    // and 3 with sign -1. The negative case has to stay last, since the picture rendered below
    // uses the sign this loop leaves behind.
    for (const auto& c : cases) {
        m->sign_set(c.sign);
        for (int16_t item = 1; item <= 3; ++item)
            EXPECT_EQ(m->item_axis_get_f(item), c.axes[item - 1]) << c.sign << " item " << item;
    }
    // With sign -1 the first item draws -X, to the left.
    quaternion q = kIdentity;
    m->transforms_set(&q);
    const Area a = render(m->menu_id_get_f());
    EXPECT_EQ(a.height, 3 * kCell);
    EXPECT_TRUE(probes(a, 1).left);
    EXPECT_FALSE(probes(a, 1).right);
}

// The twist axis control over a skeleton view of the test figure.
class TwistAxisControl : public ToolboxTest {
protected:
    // The skeleton types are registered before the figure is built, and the view is initialised in
    // its window before it receives the skeleton.
    void SetUp() override
    {
        ToolboxTest::SetUp();
        sk_skeleton_types_register();
        um_initialize();
        o3d_object_draw_install();
        skeleton = make_figure(true);
        window = open_window(400, 400);
        view = new skv_skeleton_view;
        EXPECT_FALSE(view->init_skeleton_view_e(window, 1, 0, 0, 300, 300, V3C_VIEW_3D_KIND, nullptr));
        view->skeleton_set_e(skeleton);
    }
    // The windows go first, so the view showing the skeleton is gone before the skeleton is freed.
    // The null check covers a setup that stopped before the figure was made.
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        if (skeleton) sk_skeleton_hndl_dispose(skeleton);
        ToolboxTest::TearDown();
    }
    // Owned by the fixture, which disposes it itself; the view merely shows it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    RecordingWindow* window = nullptr;
    skv_skeleton_view* view = nullptr;
};

TEST_F(TwistAxisControl, ItsMenuFollowsTheSelectedJointAndAChoiceSetsItsAxis)
{
    tac_twist_axis_control* control =
        tac_twist_axis_control::twist_axis_control_create_f(window, 2, 310, 0, 342, 60, "Axis", "Axis", view);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->owner_item_get_f(), view);
    tam_twist_axis_menu_class* menu = control->twist_axis_menu_get_f();
    ASSERT_NE(menu, nullptr);
    // The bounds are top, left, bottom, right, so the control is 60 wide and 32 high. An item is 3
    // less each way: 57 by 29.
    EXPECT_EQ(menu->item_width_get_f(1), 57);
    EXPECT_EQ(menu->item_height_get_f(1), 29);

    // A quaternion holds half the turn's angle, so pi / 4 here bends the elbow by a quarter turn
    // about Z, with w and z both about 0.707.
    const double half = M_PI / 4;
    const quaternion bent{float(std::cos(half)), {0, 0, float(std::sin(half))}};
    view->joint_orientation_float_set(L_ELBOW, &bent);
    view->joint_selected_set(L_ELBOW);
    // Setting the selection is followed by this explicit notice, and the menu's transforms are
    // compared after it.
    view->joints_selection_changed();
    quaternion total{}, shown{};
    view->total_joint_xfms_get(&total);
    menu->transforms_get(&shown);
    EXPECT_NEAR(shown.w, total.w, 1e-6f);
    EXPECT_NEAR(shown.axis.z, total.axis.z, 1e-6f);
    // Without this, the two comparisons above would also pass if both transforms had stayed at the
    // identity.
    EXPECT_GT(std::fabs(shown.axis.z), 0.1f) << "the elbow's own bend is in it";

    // Item n selects axis n - 1, so these give 2, 5 and 0. Each differs from the one before, so a
    // choice that had no effect would show up.
    for (int16_t item : {int16_t(3), int16_t(6), int16_t(1)}) {
        control->item_choosen_handle(item);
        EXPECT_EQ(skj_joint_axis_get_f(skeleton, L_ELBOW), item - 1) << item;
        EXPECT_EQ(view->axis_get_f(), item - 1) << item;
    }
    // Read while the menu still exists, since disposing the control takes the menu with it and the
    // lookup below needs the id.
    const int16_t menu_id = menu->menu_id_get_f();
    control->dispose();
    EXPECT_EQ(mnc_menu_class::menu_object_get_f(menu_id), nullptr) << "the menu goes with its control";
}

TEST_F(TwistAxisControl, ANarrowControlUsesTheSmallestText)
{
    struct {
        int16_t width, height;
        bool smallest;
    } const cases[] = {{40, 32, true}, {41, 32, true}, {42, 32, false}, {80, 20, false}};
    // The switch lies between widths 41 and 42, and the 80 x 20 case shows that a low height alone
    // does not bring the smallest text.
    for (const auto& c : cases) {
        tac_twist_axis_control* control = tac_twist_axis_control::twist_axis_control_create_f(
            window, 3, 310, 0, int16_t(310 + c.height), c.width, "Axis", "Axis", view);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text_size_get() == 1, c.smallest) << c.width << " x " << c.height;
        // Disposed on each pass because the next control takes the same item id and place.
        control->dispose();
    }
}

TEST_F(TwistAxisControl, FromATemplateItNeedsTheItem)
{
    EXPECT_EQ(tac_twist_axis_control::twist_axis_control_create_from_template_f(nullptr, 4, "Axis", view), nullptr);
    EXPECT_EQ(tac_twist_axis_control::twist_axis_control_create_from_template_f(window, 4, "Axis", view), nullptr)
        << "a window without a template has no item 4";
}

// Angle text: the format filled with the three angles at the pen, then the next one
// (dx, dy) further.
TEST_F(TwistAxisControl, AnglesAreWrittenWhereThePenIsAndAdvance)
{
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(window));
    ASSERT_NE(b.pixels, nullptr);
    // Copies the top left 200 x 200 pixels, because the backing is live memory that later drawing
    // changes. Rows are stepped by row_bytes, which may be more than the visible width.
    auto snapshot = [&] {
        std::vector<uint32_t> rows;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                rows.push_back(reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x]);
        return rows;
    };
    // Ink is found by comparing with this earlier picture, so the test needs no knowledge of the
    // background colour.
    const std::vector<uint32_t> before = snapshot();
    uq_quaternion q[2] = {{16384, {0, 0, 0}}, {16384, {0, 0, 0}}};
    // Drawing goes to the current view, so the view is pushed before the text is drawn and popped
    // afterwards to restore the previous one.
    view->current_view_push_set();
    // The first baseline is at row 60 and the step is (0, 80), which puts the second at row 140.
    // The bands checked below end just past those rows, at 61 and 141.
    ord_orientations_angles_draw(q, 2, 10, 60, 0, 80, 210, "%.0f %.0f %.0f");
    view->current_view_pop();
    const std::vector<uint32_t> after = snapshot();
    // True when any pixel changed in rows top up to but not including bottom; both must stay
    // within the 200 rows copied.
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 200; ++x)
                if (after[size_t(y) * 200 + size_t(x)] != before[size_t(y) * 200 + size_t(x)]) return true;
        return false;
    };
    EXPECT_TRUE(inked(45, 61)) << "the first line of text, above its baseline";
    EXPECT_TRUE(inked(125, 141)) << "the second, 80 pixels lower";
    EXPECT_FALSE(inked(64, 120)) << "nothing between";
    EXPECT_FALSE(inked(0, 40));
}

} // namespace
