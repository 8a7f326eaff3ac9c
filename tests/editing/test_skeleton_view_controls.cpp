// The standard controls around a skeleton view (the fixed layout and the one with the
// caller's settings and offset) and the framed joint selection view.
#include "../classes_mac/toolbox_fixture.h"

#include <string>
#include <vector>

#include "jsv_joint_selection_view.h"
#include "orv_orthogonal_view.h"
#include "rb_rotate_bar.h"
#include "sc_scroll_bar.h"
#include "skv_utils.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"

namespace {

// Item ids of the controls; -1 leaves one out.
constexpr int16_t V_SCROLL = 11, H_SCROLL = 12, X_BAR = 13, Y_BAR = 14, ZOOM = 15, ORTHO = 16;
constexpr int16_t kAll[] = {V_SCROLL, H_SCROLL, X_BAR, Y_BAR, ZOOM, ORTHO};
constexpr gm_2d_rect_type kAbsent = {-1, -1, -1, -1};

struct Ids {
    int16_t v_scroll, h_scroll, x_bar, y_bar, zoom, ortho;
};

// Expected bounds of each control in the order of kAll; kAbsent for one not made.
using Expected = std::vector<gm_2d_rect_type>;

std::string text(const gm_2d_rect_type& r)
{
    return "{" + std::to_string(r.top) + ", " + std::to_string(r.left) + ", " + std::to_string(r.bottom) + ", " +
           std::to_string(r.right) + "}";
}

class ViewControls : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        um_initialize();
        rb_zb_item_tables_install();
        sc_scroll_bar_hooks_install();
        window = open_window(500, 480);
    }
    // A 3D view at `bounds` in `parent` (the window when null).
    v3c_view_3d_class* make_view(gm_2d_rect_type bounds, ve_view_class* parent = nullptr)
    {
        auto* view = new v3c_view_3d_class;
        EXPECT_FALSE(view->init_view_3d(parent ? parent : window, 1, V3C_VIEW_3D_KIND, bounds.top, bounds.left,
                                        bounds.bottom, bounds.right, nullptr));
        return view;
    }
    // The bounds, in window coordinates, of each control the layout made in `parent`.
    void expect_controls(ve_view_class* parent, v3c_view_3d_class* view, const Expected& expected,
                         const std::string& label, int16_t dv = 0, int16_t dh = 0)
    {
        int attached = 0;
        for (size_t i = 0; i < std::size(kAll); ++i) {
            ve_view_class* control = parent->child_find_f(kAll[i]);
            const gm_2d_rect_type& want = expected[i];
            if (want.top == kAbsent.top && want.left == kAbsent.left) {
                EXPECT_EQ(control, nullptr) << label << " id " << kAll[i];
                continue;
            }
            ASSERT_NE(control, nullptr) << label << " id " << kAll[i];
            gm_2d_rect_type got;
            control->bounds_get(&got);
            const gm_2d_rect_type shifted = {int16_t(want.top + dv), int16_t(want.left + dh),
                                             int16_t(want.bottom + dv), int16_t(want.right + dh)};
            EXPECT_EQ(text(got), text(shifted)) << label << " id " << kAll[i];
            if (kAll[i] == V_SCROLL || kAll[i] == H_SCROLL) {
                // Scroll bars belong to the view's scroll information of their axis.
                vic_scroll_info_type** info = view->scroll_info_get_f(kAll[i] == V_SCROLL ? 1 : 0);
                ASSERT_NE(info, nullptr) << label;
                EXPECT_EQ(static_cast<void*>((*info)->scroll_bar), static_cast<void*>(control)) << label;
            } else {
                ++attached;
                auto* item = dynamic_cast<vic_view_item_class*>(control);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->owner_item_get_f(), view) << label << " id " << kAll[i];
            }
        }
        EXPECT_EQ(view->control_count_get_f(), attached) << label;
    }
    void clear_window()
    {
        while (window->child_count_get_f() > 0) window->child_get_f(0)->dispose();
    }
    RecordingWindow* window = nullptr;
};

TEST_F(ViewControls, TheFixedLayoutPlacesEachGivenControlAroundTheView)
{
    // View {100, 60, 250, 300}: width 240 (a third 80), height 150 (bars 50).
    const gm_2d_rect_type view_bounds = {100, 60, 250, 300};
    struct Case {
        const char* label;
        Ids ids;
        Expected expected;  // v scroll, h scroll, x bar, y bar, zoom, ortho
    } cases[] = {
        {"all",
         {V_SCROLL, H_SCROLL, X_BAR, Y_BAR, ZOOM, ORTHO},
         {{200, 300, 250, 316}, {250, 140, 266, 300}, {100, 300, 150, 316}, {250, 60, 266, 140},
          {150, 300, 200, 316}, {20, 60, 100, 301}}},
        {"no x bar: the zoom bar moves up to the top",
         {V_SCROLL, H_SCROLL, -1, Y_BAR, ZOOM, -1},
         {{150, 300, 250, 316}, {250, 140, 266, 300}, kAbsent, {250, 60, 266, 140}, {100, 300, 150, 316}, kAbsent}},
        {"only the zoom bar: a third of the right edge",
         {-1, -1, -1, -1, ZOOM, -1},
         {kAbsent, kAbsent, kAbsent, kAbsent, {100, 300, 150, 316}, kAbsent}},
        {"scroll bars alone",
         {V_SCROLL, H_SCROLL, -1, -1, -1, -1},
         {{100, 300, 250, 316}, {250, 140, 266, 300}, kAbsent, kAbsent, kAbsent, kAbsent}},
    };
    for (const Case& c : cases) {
        v3c_view_3d_class* view = make_view(view_bounds);
        ASSERT_EQ(skv_joint_select_view_controls_add_f(view, c.ids.v_scroll, c.ids.h_scroll, c.ids.x_bar,
                                                       c.ids.y_bar, c.ids.zoom, c.ids.ortho),
                  1)
            << c.label;
        expect_controls(window, view, c.expected, c.label);
        clear_window();
    }
}

TEST_F(ViewControls, TheFixedLayoutsBarsAreNeverLongerThanAHundredPixels)
{
    // Height 400: a third would be 133.
    v3c_view_3d_class* view = make_view({10, 10, 410, 110});
    ASSERT_EQ(skv_joint_select_view_controls_add_f(view, V_SCROLL, -1, X_BAR, -1, ZOOM, -1), 1);
    expect_controls(window, view,
                    {{210, 110, 410, 126}, kAbsent, {10, 110, 110, 126}, kAbsent, {110, 110, 210, 126}, kAbsent},
                    "tall");
}

TEST_F(ViewControls, NoIdsMakeNothing)
{
    for (int variant = 0; variant < 2; ++variant) {
        v3c_view_3d_class* view = make_view({100, 60, 250, 300});
        const int32_t children = window->child_count_get_f();
        const uint8_t made = variant == 0 ? skv_joint_select_view_controls_add_f(view, -1, -1, -1, -1, -1, -1)
                                          : skv_view_controls_add_init_f(view, -1, -1, -1, -1, -1, -1, 5000, 400,
                                                                         40000, 400, 0, -2000, 2000, 1, 0, 0, 0, 0);
        EXPECT_EQ(made, 1) << variant;
        EXPECT_EQ(window->child_count_get_f(), children) << variant;
        EXPECT_EQ(view->control_count_get_f(), 0) << variant;
        EXPECT_EQ(view->scroll_info_get_f(0), nullptr) << variant;
        EXPECT_EQ(view->scroll_info_get_f(1), nullptr) << variant;
        clear_window();
    }
}

TEST_F(ViewControls, TheSetLayoutSharesTheEdgesAmongTheGivenControls)
{
    struct Case {
        const char* label;
        gm_2d_rect_type view;
        Ids ids;
        Expected expected;  // v scroll, h scroll, x bar, y bar, zoom, ortho
    } cases[] = {
        // Width 240, height 150; the strip (80 high) lifts the top to 20, so the right
        // edge is 229 long, a third each; the bottom edge 240, half each.
        {"all",
         {100, 60, 250, 300},
         {V_SCROLL, H_SCROLL, X_BAR, Y_BAR, ZOOM, ORTHO},
         {{172, 299, 249, 315}, {249, 180, 265, 299}, {20, 299, 96, 315}, {249, 60, 265, 180},
          {96, 299, 172, 315}, {20, 60, 100, 300}}},
        {"the strip stops at the parent's top",
         {30, 60, 180, 300},
         {-1, -1, X_BAR, -1, -1, ORTHO},
         {kAbsent, kAbsent, {0, 299, 180, 315}, kAbsent, kAbsent, {0, 60, 30, 300}}},
        {"only the zoom bar: the whole right edge",
         {100, 60, 250, 300},
         {-1, -1, -1, -1, ZOOM, -1},
         {kAbsent, kAbsent, kAbsent, kAbsent, {100, 299, 250, 315}, kAbsent}},
        {"the horizontal scroll bar alone takes the whole bottom edge",
         {100, 60, 250, 300},
         {V_SCROLL, H_SCROLL, -1, -1, -1, -1},
         {{100, 299, 249, 315}, {249, 60, 265, 299}, kAbsent, kAbsent, kAbsent, kAbsent}},
    };
    for (const Case& c : cases) {
        v3c_view_3d_class* view = make_view(c.view);
        ASSERT_EQ(skv_view_controls_add_init_f(view, c.ids.v_scroll, c.ids.h_scroll, c.ids.x_bar, c.ids.y_bar,
                                               c.ids.zoom, c.ids.ortho, 7000, 500, 30000, 250, 3, -100, 100, 2,
                                               45.0f, 30.0f, 0, 0),
                  1)
            << c.label;
        expect_controls(window, view, c.expected, c.label);
        if (auto* x = dynamic_cast<rb_rotate_bar_class*>(window->child_find_f(X_BAR)))
            EXPECT_EQ(x->axis_get_f(), 0) << c.label;
        if (auto* zoom = dynamic_cast<zb_zoom_bar_class*>(window->child_find_f(ZOOM))) {
            EXPECT_EQ(zoom->value_get_f(), 7000);
            EXPECT_EQ(zoom->min_get_f(), 500);
            EXPECT_EQ(zoom->max_get_f(), 30000);
        }
        if (vic_scroll_info_type** info = view->scroll_info_get_f(1)) {
            EXPECT_EQ((*info)->min, -100);
            EXPECT_EQ((*info)->max, 100);
            EXPECT_EQ((*info)->value, 3);
            EXPECT_EQ((*info)->increment, 2);
        }
        clear_window();
    }
}

TEST_F(ViewControls, TheSetLayoutWorksInTheParentsCoordinatesAndMovesByTheOffset)
{
    // A view inside an enclosure that itself sits at (40, 50) in the window; the layout is
    // moved 7 down and 9 right. The controls land where the plain case puts them, shifted
    // by the enclosure's corner and the offset.
    auto* box = new vic_view_item_class;
    ASSERT_FALSE(box->init_view_item_e(window, 30, 0, 40, 50, 460, 490, 0, nullptr));
    v3c_view_3d_class* view = make_view({100, 60, 250, 300}, box);
    ASSERT_EQ(skv_view_controls_add_init_f(view, V_SCROLL, H_SCROLL, X_BAR, Y_BAR, ZOOM, ORTHO, 7000, 500, 30000, 250,
                                           3, -100, 100, 2, 0.0f, 0.0f, 7, 9),
              1);
    expect_controls(box, view,
                    {{179, 308, 256, 324}, {256, 189, 272, 308}, {27, 308, 103, 324}, {256, 69, 272, 189},
                     {103, 308, 179, 324}, {27, 69, 107, 309}},
                    "offset", 40, 50);
}

TEST_F(ViewControls, TheJointSelectionViewIsAFramedEditViewWithoutScrollBars)
{
    jsv_joint_selection_view* view =
        jsv_joint_selection_view::create_joint_selection_view_f(window, 5, JSV_VIEW_KIND, 10, 10, 210, 210, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->kind_get_f(), JSV_VIEW_KIND);
    const int32_t children = window->child_count_get_f();
    view->scroll_setup(0, 0);
    EXPECT_EQ(window->child_count_get_f(), children);
    // The style the twist axes were drawn in is not left behind.
    view->drawing_style_set(16);
    view->twist_axis_draw();
    EXPECT_EQ(view->drawing_style_get_f(), 16);
    // Drawn: the frame's one-pixel border is in the foreground colour all round.
    window->update(1);
    pump_updates();
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = pl::test_backing_copy(window->window_id_get_f(), &w, &h);
    ASSERT_GT(w, 210);
    ASSERT_GT(h, 210);
    // The frame differs from the window just outside it and from the view just inside it.
    const auto at = [&](int32_t v, int32_t hpos) { return pixels[size_t(v) * size_t(w) + size_t(hpos)]; };
    for (int32_t i = 20; i < 200; i += 37) {
        EXPECT_NE(at(10, i), at(8, i)) << "top " << i;
        EXPECT_NE(at(10, i), at(12, i)) << "top inside " << i;
        EXPECT_NE(at(i, 209), at(i, 207)) << "right inside " << i;
        EXPECT_NE(at(209, i), at(211, i)) << "bottom " << i;
        EXPECT_NE(at(i, 10), at(i, 8)) << "left " << i;
        EXPECT_NE(at(i, 209), at(i, 211)) << "right " << i;
    }
}

}  // namespace
