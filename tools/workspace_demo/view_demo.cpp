// Opens a window with a 3D view of the built-in body (the reference figure's 51-point
// layout, drawn as its 102 outline dots), the front/side/top strip beside it, a sphere
// control and a number with a stepper; writes a PNG of the workspace, clicks the
// strip's side cell, which turns the 3D view to the side, and writes a second PNG:
//   view_demo BEFORE.png AFTER.png      (run under a display, e.g. Xvfb, or offscreen)
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bd_body_dots.h"
#include "demo_start.h"
#include "ctl_control_class.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "mm_memory_mgr.h"
#include "orv_orthogonal_view.h"
#include "pl_window.h"
#include "rm_resources.h"
#include "sph_sphere_control.h"
#include "udc_up_down_control.h"
#include "um_matrix.h"
#include "v3c_view_3d.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

namespace {

constexpr int32_t kDots = 102;
constexpr int32_t kJoints = 51;
// The dots are drawn this many units high, which keeps the projection's depth term
// small beside the scale (nearly parallel views).
constexpr int32_t kDrawnHeight = 400;

// Scales the body's 16384-unit points down to the drawn height and turns y upward on
// the screen.
void demo_points_draw(gm_3d_point_type* points, float scale, int16_t dot)
{
    gm_3d_point_type scaled[kDots];
    for (int32_t i = 0; i < kDots; ++i) {
        scaled[i].x = int32_t(float(points[i].x) * kDrawnHeight / 16384.0f * scale);
        scaled[i].y = int32_t(-float(points[i].y) * kDrawnHeight / 16384.0f * scale);
        scaled[i].z = int32_t(float(points[i].z) * kDrawnHeight / 16384.0f * scale);
    }
    gm_2d_point_type screen[kDots];
    gm_3d_to_2d_project(screen, scaled, kDots);
    for (int32_t i = 0; i < kDots; ++i) {
        gm_2d_rect_type r = {int16_t(screen[i].y - dot / 2), int16_t(screen[i].x - dot / 2),
                             int16_t(screen[i].y - dot / 2 + dot), int16_t(screen[i].x - dot / 2 + dot)};
        gm_2d_rect_fill(&r);
    }
}

// The 3D view over the figure; it is also the strip's owner.
class FigureView : public v3c_view_3d_class, public orv_orthogonal_owner_intf {
public:
    uq_quaternion pose[kJoints];
    int32_t figure = 1;

    void* orthogonal_skeleton_get_f() override { return &figure; }
    uq_quaternion* orthogonal_pose_get_f() override { return pose; }
    int32_t orthogonal_drawing_style_get_f() override { return 0; }
    float orthogonal_fit_get_f() override { return 1.0f / 1.2f; }
    int32_t orthogonal_origin_z_get_f(int16_t pixels) override
    {
        return pixels * 16000 * 8 / 10 / kDrawnHeight;
    }
    void orthogonal_skeleton_draw(uq_quaternion* p, float scale, int32_t) override
    {
        gm_3d_point_type points[kDots];
        bd_body_dot_points_get(p, points);
        demo_points_draw(points, scale, 2);
    }

    void draw() override
    {
        current_view_push_set();
        gm_2d_rect_type r = bounds_;
        gm_2d_rect_clear(&r);
        gm_2d_rect_frame(&r);
        gm_3d_point_type saved;
        gm_3d_view_origin_point_get(&saved);
        gm_3d_scale_z_set(1);
        gm_3d_view_origin_set((bounds_.left + bounds_.right) / 2, bounds_.bottom - 70,
                              orthogonal_origin_z_get_f(int16_t((bounds_.bottom - bounds_.top) * 3 / 2)));
        int16_t m[4][4];
        view_matrix_get(m);
        um_push();
        um_load(m);
        gm_color_type blue = {8000, 20000, 50000, 0};
        gm_color_rgb_foreground_set(&blue);
        gm_3d_point_type points[kDots];
        bd_body_dot_points_get(pose, points);
        demo_points_draw(points, 1.0f, 4);
        um_pop();
        gm_3d_view_origin_point_set(&saved);
        gm_color_foreground_set(1);
        char label[64];
        std::snprintf(label, sizeof label, "turn %.0f, tilt %.0f", double(rotate_get_f(1)), double(rotate_get_f(0)));
        gm_2d_move_to(int16_t(bounds_.left + 6), int16_t(bounds_.top + 16));
        gm_2d_str_draw(label);
        current_view_pop();
    }
};

// A number that its stepper changes.
class NumberItem : public vic_view_item_class {
public:
    int32_t value = 12;
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        if (message == UDC_MESSAGE_STEP) {
            value += argument;
            update(1);
        }
        return 1;
    }
    void draw() override
    {
        current_view_push_set();
        gm_2d_rect_type r = bounds_;
        gm_2d_rect_clear(&r);
        gm_2d_rect_frame(&r);
        char text[32];
        std::snprintf(text, sizeof text, "%d", int(value));
        gm_2d_move_to(int16_t(bounds_.left + 6), int16_t(bounds_.bottom - 6));
        gm_2d_str_draw(text);
        current_view_pop();
    }
};

void pump(int passes)
{
    for (int i = 0; i < passes; ++i) ev_event_handle_e(0);
}

} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: view_demo BEFORE.png AFTER.png\n");
        return 2;
    }
    pl::start(argc, argv);
    pl::workspace_show();
    if (!demo_view_program_start()) {
        std::fprintf(stderr, "view_demo: the program's resources could not be opened\n");
        return 1;
    }

    auto* window = new vwc_view_window_class;
    gm_2d_rect_type placement = {80, 60, 440, 560};
    const int32_t index = window->init_view_window(2, -1, &placement, 0, "Figure Views", 1, 0, 0,
                                                   VW_WINDOW_LAYER_DOCUMENT);
    if (index == -1) {
        std::fprintf(stderr, "view_demo: the window could not be opened\n");
        return 1;
    }
    auto* figure = new FigureView;
    for (uq_quaternion& q : figure->pose) q = uq_quaternion{16384, {0, 0, 0}};
    if (figure->init_view_3d(window, 1, V3C_VIEW_3D_KIND, 10, 10, 350, 280, nullptr)) return 1;
    figure->rotate_set(20, 0);
    figure->rotate_set(35, 1);
    figure->last_rotate_set(20, 0);
    figure->last_rotate_set(35, 1);
    auto* strip = orv_orthogonal_view::create_orthogonal_view_f(window, 2, ORV_VIEW_KIND, 10, 300, 100, 480, nullptr);
    if (!strip || figure->control_add_e(strip)) return 1;
    auto* sphere = sph_sphere_control_class::sphere_control_create_f(window, 3, 120, 300, 220, 400, "Aim", 0);
    if (!sphere) return 1;
    const coord3 aim = {0.6f, 0.5f, 0.62f};
    sphere->vector_set(&aim);
    const gm_color_type red = {52000, 8000, 8000, 0};
    sphere->vector_color_set(&red);
    sphere->set_as_active_sphere(1);
    auto* number = new NumberItem;
    if (number->init_view_item_e(window, 4, 100, 250, 300, 273, 360, 0, "")) return 1;
    auto* stepper = udc_up_down_control_class::up_down_control_create_and_attach_f(window, 1004, number, 1);
    if (!stepper) return 1;
    window->show();
    vw_view_window_select(index);
    pump(10);
    if (!pl::workspace_save_png(argv[1])) {
        std::fprintf(stderr, "view_demo: cannot write %s\n", argv[1]);
        return 1;
    }

    // A click on the side cell (the middle third) turns the 3D view to the side; a
    // click on the stepper's up arrow counts the number up.
    const int32_t platform_window = window->window_id_get_f();
    pl::test_click(platform_window, pl::Point{55, 390});
    pump(10);
    gm_2d_rect_type arrows;
    stepper->bounds_get(&arrows);
    pl::test_click(platform_window, pl::Point{int16_t(arrows.top + 4), int16_t(arrows.left + 6)});
    pump(10);
    if (!pl::workspace_save_png(argv[2])) {
        std::fprintf(stderr, "view_demo: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("after the click: simple view %d, turn %.0f, tilt %.0f; number %d\n", int(figure->simple_view_get_f()),
                double(figure->rotate_get_f(1)), double(figure->rotate_get_f(0)), int(number->value));
    const bool turned = figure->simple_view_get_f() == 1;
    // The window takes its views with it.
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    return turned ? 0 : 1;
}
