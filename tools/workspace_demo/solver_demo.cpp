// Opens a window with the reference figure in a skeleton view, its right arm bent,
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
#include "gm_graphic_mgr.h"
#include "hms_human_skeleton.h"
#include "ik_constraints.h"
#include "ik_skel.h"
#include "mm_memory_mgr.h"
#include "o3d_object_draw.h"
#include "pl_window.h"
#include "qt_quaternion.h"
#include "rm_resources.h"
#include "sdc_skeleton_document.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "skj_joint_data.h"
#include "skv_skeleton_view.h"
#include "uq_quaternion.h"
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
    // The pose the hand was locked in: where its mark is drawn from.
    SJV_JOINTS_VALUES_TYPE_STRUCT** start_pose = nullptr;
    std::unique_ptr<IK_SKEL> ik = std::make_unique<IK_SKEL>();
    int16_t hand = -1;
    int16_t elbow = -1;
    COORD3 mark{};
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
    g_arm.start_pose = sjv_joints_values_duplicate_f(g_arm.pose);
    if (!g_arm.start_pose) return false;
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

// The skeleton view shows the figure in the solver's pose; over it the held hand's
// mark (where the wrist stood when the hand was locked) as a red ring and the pushed
// elbow as a green dot. Up and Down push the elbow and hand the new pose to the view.
class HeldArmView : public skv_skeleton_view {
public:
    uint8_t key(int32_t character, int32_t key_code, int32_t modifiers, int32_t when) override
    {
        if (character == 0x1E || character == 0x1F) {
            arm_push(character == 0x1E ? 1.0f : -1.0f);
            joints_values_change_e(g_arm.pose, nullptr);
            update(1);
            return 1;
        }
        return skv_skeleton_view::key(character, key_code, modifiers, when);
    }

    void draw() override
    {
        skv_skeleton_view::draw();
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
        if (!skeleton || !g_arm.start_pose) return;
        const gm_2d_point_type mark = mark_point_2d_get();
        gm_2d_point_type elbow{0, 0};
        joint_pivot_point_2d_get(kRightElbow, &elbow);
        current_view_push_set();
        const gm_color_type red = {60000, 4000, 4000, 0};
        gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&red));
        gm_2d_circle_frame(mark.x, mark.y, 9);
        gm_2d_circle_frame(mark.x, mark.y, 10);
        const gm_color_type green = {4000, 45000, 4000, 0};
        gm_color_rgb_foreground_set(const_cast<gm_color_type*>(&green));
        gm_2d_circle_fill(elbow.x, elbow.y, 6);
        gm_color_foreground_set(1);
        char label[96];
        std::snprintf(label, sizeof label, "Up/Down push the right elbow (%+d); hand %.4f from its mark", g_arm.presses,
                      double(hand_error()));
        gm_2d_move_to(int16_t(bounds_.left + 6), int16_t(bounds_.top + 16));
        gm_2d_str_draw(label);
        current_view_pop();
    }

    // The hand's mark where this view draws it: the wrist's pivot in the pose the hand
    // was locked in, placed as the view places the figure now.
    gm_2d_point_type mark_point_2d_get()
    {
        gm_2d_point_type out{0, 0};
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = skeleton_get_f();
        if (!skeleton || !g_arm.start_pose) return out;
        coord3 origin{};
        skeleton_origin_get(&origin);
        current_view_push_set();
        skd_skeleton_joint_pivot_point_2d_get_e(skeleton, kRightWrist, g_arm.start_pose, &origin,
                                                skeleton_turn_get_f(), skeleton_height_get_f(), &out);
        current_view_pop();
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
    en_has_color = 1;
    fr_fraction_math_init_e();
    dc_initialize();
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    // The skeleton view draws the figure through the object drawing.
    o3d_object_draw_install();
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
    gm_2d_rect_type placement = {40, 60, 700, 620};
    const int32_t index = window->init_view_window(2, -1, &placement, 0, "Held Hand", 1, 0, 0,
                                                   VW_WINDOW_LAYER_DOCUMENT);
    if (index == -1) {
        std::fprintf(stderr, "solver_demo: the window could not be opened\n");
        return 1;
    }
    auto* view = new HeldArmView;
    if (view->init_skeleton_view_e(window, 1, 10, 10, 650, 550, V3C_VIEW_3D_KIND, nullptr)) return 1;
    view->joints_values_change_e(g_arm.pose, nullptr);
    view->size_to_fit();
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
    gm_2d_point_type hand_on_screen{0, 0};
    view->joint_pivot_point_2d_get(kRightWrist, &hand_on_screen);
    const gm_2d_point_type mark_on_screen = view->mark_point_2d_get();
    std::printf("on the screen: hand at %d,%d, its mark at %d,%d\n", int(hand_on_screen.x), int(hand_on_screen.y),
                int(mark_on_screen.x), int(mark_on_screen.y));
    const bool held = hand_error() < 1.0e-3f * g_arm.height;
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    ik_skel_release(g_arm.ik.get());
    if (!scripted) return 0;
    return moved > 0.05f * g_arm.height && held ? 0 : 1;
}
