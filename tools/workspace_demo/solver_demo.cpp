// Opens a window with a 3D view of the reference figure's skeleton, its right arm bent,
// and the right hand held on its mark (the red ring) by a locked point handle that the
// constraint solver keeps. The Up and Down keys push the right elbow (the green dot)
// outward and inward through steps of the solver: the elbow swings, the hand stays.
//   solver_demo BEFORE.png AFTER.png    presses Up four times and Down once itself,
//                                       writes both pictures and checks that the hand
//                                       stayed and the elbow moved
//   solver_demo --seconds N             waits N seconds for the user's keys (under
//                                       Xvfb, say); the status goes to standard output
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "demo_start.h"
#include "dc_documents.h"
#include "difman.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "ev_event.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fr_fraction.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "hms_human_skeleton.h"
#include "ik_constraints.h"
#include "ik_skel.h"
#include "mm_memory_mgr.h"
#include "pl_window.h"
#include "qt_quaternion.h"
#include "rm_resources.h"
#include "sdc_skeleton_document.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "v3c_view_3d.h"
#include "vw_view_window.h"
#include "vwc_view_window.h"
#include "vwh_view_window_hooks.h"
#include "wm_window_mgr.h"

namespace {

// The reference layout's chest, right collar, shoulder, elbow and wrist.
constexpr int16_t kChest = 19;
constexpr int16_t kRightShoulder = 10;
constexpr int16_t kRightElbow = 11;
constexpr int16_t kRightWrist = 12;
// The figure is drawn this many units high (nearly parallel views, as the view demo).
constexpr float kDrawnHeight = 400.0f;
// One key press: this many Euler steps of this size under this push.
constexpr int kStepsPerKey = 40;
constexpr float kStepSize = 0.015f;
constexpr float kPush = 2.5f;
// The platform's key numbers of the arrow keys (those of Qt).
constexpr int kKeyUp = 0x01000013;
constexpr int kKeyDown = 0x01000015;

struct HeldArm {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::unique_ptr<IK_SKEL> ik = std::make_unique<IK_SKEL>();
    int16_t hand = -1;
    int16_t elbow = -1;
    COORD3 mark{};
    float floor = 0.0f;
    float height = 1.0f;
    int presses = 0;
};

HeldArm g_arm;

void turn_joint(int16_t j, float degrees, COORD3 axis)
{
    QUATERNION rest;
    skel_get_value(g_arm.ik.get(), j, &rest);
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float half = degrees * float(M_PI) / 360.0f;
    QUATERNION d{std::cos(half), {axis.x / length * std::sin(half), axis.y / length * std::sin(half),
                                  axis.z / length * std::sin(half)}};
    QUATERNION value;
    qt_multiply(&value, &rest, &d);
    skel_set_value(g_arm.ik.get(), j, &value);
}

COORD3 pivot_of(int16_t j)
{
    ik_matrix* m = skel_dof_xforms(g_arm.ik.get(), 0);
    return COORD3{m[j][3][0], m[j][3][1], m[j][3][2]};
}

float hand_error()
{
    COORD3 now;
    skel_eval_handle(g_arm.hand, &now);
    const float dx = now.x - g_arm.mark.x, dy = now.y - g_arm.mark.y, dz = now.z - g_arm.mark.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The figure in its rest pose with the right arm bent forward, the hand handle locked,
// the elbow handle free, both held by the solver.
bool arm_start()
{
    g_arm.skeleton = reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(hms_human_skeleton_get_f());
    if (!g_arm.skeleton) return false;
    g_arm.pose = sjv_joints_values_create_f(g_arm.skeleton);
    if (!g_arm.pose) return false;
    const int16_t joints = skj_joint_count_get_f(g_arm.skeleton);
    for (int16_t j = 0; j < joints; ++j) {
        uq_quaternion rest;
        skj_joint_orientation_default_get_e(g_arm.skeleton, j, &rest);
        sjv_joint_orientation_set(g_arm.pose, j, &rest);
    }
    if (!ik_skel_build_f(g_arm.ik.get(), g_arm.skeleton, g_arm.pose, 0)) return false;
    turn_joint(kRightShoulder, 25.0f, {-1.0f, 0.0f, 0.3f});
    turn_joint(kRightElbow, 80.0f, {-1.0f, 0.0f, 0.0f});
    // Only the arm below the chest moves: the collar, the shoulder and the elbow.
    skel_set_anchor(g_arm.ik.get(), kChest);
    COORD3 at_pivot{0.0f, 0.0f, 0.0f};
    g_arm.hand = skel_make_handle(g_arm.ik.get(), IK_HANDLE_POINT, kRightWrist, &at_pivot);
    at_pivot = COORD3{0.0f, 0.0f, 0.0f};
    g_arm.elbow = skel_make_handle(g_arm.ik.get(), IK_HANDLE_POINT, kRightElbow, &at_pivot);
    if (g_arm.hand < 0 || g_arm.elbow < 0) return false;
    skel_eval_handle(g_arm.hand, &g_arm.mark);
    skel_lock(g_arm.hand, 1.0f, 0.0f, nullptr);
    if (!skel_handle_is_constrained(g_arm.ik.get(), g_arm.hand)) return false;
    skel_enable_constraints(g_arm.ik.get(), 1);
    if (!g_arm.ik->constraints_enabled) return false;
    dfm_set_stepsize(kStepSize);
    float low = 1e30f, high = -1e30f;
    for (int16_t j = 0; j < joints; ++j) {
        const COORD3 p = pivot_of(j);
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    g_arm.floor = low;
    g_arm.height = high > low ? high - low : 1.0f;
    return true;
}

bool push_elbow(va_list args)
{
    int* left = va_arg(args, int*);
    const float direction = float(va_arg(args, double));
    // Outward is away from the body's middle: the right arm lies on the -x side.
    COORD3 force{-direction * kPush, 0.0f, 0.0f};
    dfm_apply_force(static_cast<dfm_connector*>(skel_find_handle(g_arm.elbow)->connector), &force);
    return --*left > 0;
}

void arm_push(float direction)
{
    int left = kStepsPerKey;
    dfm_solve(push_elbow, &left, double(direction));
    g_arm.presses += direction > 0 ? 1 : -1;
    const COORD3 e = pivot_of(kRightElbow);
    std::printf("pushed %s: elbow at (%.4f, %.4f, %.4f), hand %.6f from its mark\n", direction > 0 ? "out" : "in",
                double(e.x), double(e.y), double(e.z), double(hand_error()));
    std::fflush(stdout);
}

// The 3D view over the skeleton: bones as lines, joints as dots, the held hand's mark
// as a red ring and the pushed elbow as a green dot.
class SkeletonView : public v3c_view_3d_class {
public:
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override
    {
        if (character == 0x1E || character == 0x1F) {
            arm_push(character == 0x1E ? 1.0f : -1.0f);
            update(1);
            return 1;
        }
        return v3c_view_3d_class::key(character, key_code, modifiers, when);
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
        // One drawn unit to the pixel at depth 0.
        gm_3d_view_origin_set((bounds_.left + bounds_.right) / 2, bounds_.bottom - 40, GM_3D_PROJECTION_SCALE);
        int16_t m[4][4];
        view_matrix_get(m);
        um_push();
        um_load(m);
        const int16_t joints = skel_get_num_joints(g_arm.ik.get());
        gm_2d_point_type screen[IK_MAX_JOINTS + 1];
        for (int16_t j = 0; j < joints && j < IK_MAX_JOINTS; ++j) screen[j] = project(pivot_of(j));
        screen[IK_MAX_JOINTS] = project(g_arm.mark);
        gm_color_type bone = {8000, 20000, 50000, 0};
        gm_color_rgb_foreground_set(&bone);
        for (int16_t j = 0; j < joints && j < IK_MAX_JOINTS; ++j) {
            const int16_t parent = skel_get_parent(g_arm.ik.get(), j);
            if (parent < 0 || parent >= joints) continue;
            gm_2d_move_to(screen[parent].x, screen[parent].y);
            gm_2d_line_to(screen[j].x, screen[j].y);
            gm_2d_circle_fill(screen[j].x, screen[j].y, 2);
        }
        const gm_color_type red = {60000, 4000, 4000, 0};
        gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&red));
        const gm_2d_point_type& mark = screen[IK_MAX_JOINTS];
        gm_2d_circle_frame(mark.x, mark.y, 9);
        gm_2d_circle_frame(mark.x, mark.y, 10);
        const gm_color_type green = {4000, 45000, 4000, 0};
        gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&green));
        gm_2d_circle_fill(screen[kRightElbow].x, screen[kRightElbow].y, 6);
        um_pop();
        gm_3d_view_origin_point_set(&saved);
        gm_color_foreground_set(1);
        char label[96];
        std::snprintf(label, sizeof label, "Up/Down push the right elbow (%+d); hand %.4f from its mark", g_arm.presses,
                      double(hand_error()));
        gm_2d_move_to(int16_t(bounds_.left + 6), int16_t(bounds_.top + 16));
        gm_2d_str_draw(label);
        current_view_pop();
    }

private:
    gm_2d_point_type project(const COORD3& p)
    {
        const float k = kDrawnHeight / g_arm.height;
        gm_3d_point_type point{int32_t(p.x * k), int32_t(-(p.y - g_arm.floor) * k), int32_t(p.z * k)};
        gm_3d_point_type turned;
        um_xform(&turned, 1, &point);
        gm_2d_point_type out;
        gm_3d_to_2d_project(&out, &turned, 1);
        return out;
    }
};

void pump(int passes)
{
    for (int i = 0; i < passes; ++i) ev_event_handle_e(0);
}

bool program_start()
{
    if (!demo_view_program_start()) return false;
    setenv("TERVALY_FIGURES_DIR", TV_DEMO_FIGURES_DIR, 0);
    fr_fraction_math_init_e();
    dc_initialize();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    dfm_init();
    return true;
}

}  // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    const bool scripted = argc >= 3 && std::strcmp(argv[1], "--seconds") != 0;
    const int seconds = argc >= 3 && !scripted ? std::atoi(argv[2]) : 0;
    if (!scripted && seconds <= 0) {
        std::fprintf(stderr, "usage: solver_demo BEFORE.png AFTER.png | solver_demo --seconds N\n");
        return 2;
    }
    pl::start(argc, argv);
    pl::workspace_show();
    if (!program_start()) {
        std::fprintf(stderr, "solver_demo: the program's resources could not be opened\n");
        return 1;
    }
    if (!arm_start()) {
        std::fprintf(stderr, "solver_demo: the figure's arm could not be held\n");
        return 1;
    }

    auto* window = new vwc_view_window_class;
    gm_2d_rect_type placement = {60, 60, 560, 620};
    const int32_t index = window->init_view_window(2, -1, &placement, 0, "Held Hand", 1, 0, 0,
                                                   VW_WINDOW_LAYER_DOCUMENT);
    if (index == -1) {
        std::fprintf(stderr, "solver_demo: the window could not be opened\n");
        return 1;
    }
    auto* view = new SkeletonView;
    if (view->init_view_3d(window, 1, V3C_VIEW_3D_KIND, 10, 10, 490, 550, nullptr)) return 1;
    view->rotate_set(10, 0);
    view->rotate_set(-8, 1);
    view->last_rotate_set(10, 0);
    view->last_rotate_set(-8, 1);
    window->show();
    vw_view_window_select(index);
    pump(10);
    const COORD3 elbow_before = pivot_of(kRightElbow);

    if (!scripted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } else {
        if (!pl::workspace_save_png(argv[1])) {
            std::fprintf(stderr, "solver_demo: cannot write %s\n", argv[1]);
            return 1;
        }
        for (int key : {kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyDown}) {
            pl::test_key(key);
            pump(5);
        }
        if (!pl::workspace_save_png(argv[2])) {
            std::fprintf(stderr, "solver_demo: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    const COORD3 elbow_after = pivot_of(kRightElbow);
    const float moved = std::sqrt((elbow_after.x - elbow_before.x) * (elbow_after.x - elbow_before.x) +
                                  (elbow_after.y - elbow_before.y) * (elbow_after.y - elbow_before.y) +
                                  (elbow_after.z - elbow_before.z) * (elbow_after.z - elbow_before.z));
    std::printf("elbow moved %.4f (figure height %.4f); hand %.6f from its mark after %d presses\n", double(moved),
                double(g_arm.height), double(hand_error()), g_arm.presses);
    const bool held = hand_error() < 1.0e-3f * g_arm.height;
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    ik_skel_release(g_arm.ik.get());
    if (!scripted) return 0;
    return moved > 0.05f * g_arm.height && held ? 0 : 1;
}
