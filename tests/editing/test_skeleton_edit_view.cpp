// The skeleton edit view on the reference figure, driven by synthetic mouse paths on the
// fake clock: chain and single-joint IK drags, the trackball drag, root drags with their
// pivots, axis drags with Super held, the owner's messages, the drag track's moving
// joints, and the sphere widget's drag start.
#include "../classes_mac/toolbox_fixture.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fvt_figure_edit_view_track.h"
#include "hms_human_skeleton.h"
#include "ik_skel.h"
#include "o3d_object_draw.h"
#include "orv_orthogonal_view.h"
#include "pl_clock.h"
#include "qt_quaternion.h"
#include "sdc_skeleton_document.h"
#include "sf_stage_floor.h"
#include "sev_skeleton_edit_view.h"
#include "sjv_joints_values.h"
#include "skd_skeleton_draw.h"
#include "skq_skeleton_quick_draw.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "tv_test_support.h"
#include "um_matrix.h"

namespace {

// Joints of the reference figure.
constexpr int16_t HIPS = 0;
constexpr int16_t R_COLLAR = 9, R_SHOULDER = 10, R_ELBOW = 11, R_WRIST = 12;
constexpr int16_t L_SHOULDER = 15, L_ELBOW = 16;
constexpr int16_t R_HIP = 36, R_KNEE = 37, L_HIP = 40, L_KNEE = 41;

struct Message {
    int32_t message;
    int32_t argument;
    int16_t handle;  // the view's IK handle when the message came
};

// An edit view whose drag loop plays a mouse path, one point per tick of the fake clock,
// and which records what it tells its owner.
class PathView : public sev_skeleton_edit_view_class {
public:
    std::vector<gm_2d_point_type> path;
    size_t next = 0;
    std::vector<Message> messages;
    std::vector<SJV_JOINTS_VALUES_TYPE_STRUCT**> poses_seen;
    bool tracker_during_steps = true;

    // Platform events played while a drag runs through the window's own tracking: the
    // moves once the drag has started, the release after the last move's step.
    std::vector<pl::Point> moves;
    pl::Point release_at{0, 0};
    uint32_t event_mods = 0;
    int event_button = 1;
    size_t steps_seen = 0;

    int32_t parent_message_send_f(int32_t message, int32_t argument) override
    {
        if (!moves.empty()) {
            if (platform_wait) {
                // One move a step, as a hand gives them; the press loop made the first.
                const size_t next = message == SEV_MESSAGE_DRAG_START ? 1 : ++steps_seen + 1;
                if (message != SEV_MESSAGE_DRAG_END && next < moves.size())
                    pl::test_move(moves[next], event_mods, true);
                else if (message == SEV_MESSAGE_DRAG_STEP && next == moves.size())
                    pl::test_release(release_at, event_mods, event_button);
            } else {
                if (message == SEV_MESSAGE_DRAG_START)
                    for (const pl::Point& m : moves) pl::test_move(m, event_mods, true);
                if (message == SEV_MESSAGE_DRAG_STEP && ++steps_seen == moves.size())
                    pl::test_release(release_at, event_mods, event_button);
            }
        }
        messages.push_back({message, argument, ik_handle_get_f()});
        if (message == SEV_MESSAGE_DRAG_STEP && !joint_tracker_get_f()) tracker_during_steps = false;
        return 1;
    }

    // A press through the window: the press loop waits a tick a pass; after `press_hold`
    // passes the mouse moves to `press_move_to`, which makes the press a drag. The drag
    // then waits on the platform's events instead of `path`.
    int press_hold = -1;
    pl::Point press_move_to{0, 0};
    bool platform_wait = false;

protected:
    void press_wait() override
    {
        pl::clock_advance(1);
        if (press_hold > 0 && --press_hold == 0) pl::test_move(press_move_to, event_mods, true);
    }
    bool drag_wait(gm_2d_point_type* point) override
    {
        if (platform_wait) return sev_skeleton_edit_view_class::drag_wait(point);
        pl::clock_advance(1);
        if (next >= path.size()) return false;
        *point = path[next++];
        return true;
    }
};

bool finite(const quaternion& q)
{
    return std::isfinite(q.w) && std::isfinite(q.axis.x) && std::isfinite(q.axis.y) && std::isfinite(q.axis.z);
}

double distance(gm_2d_point_type a, gm_2d_point_type b)
{
    return std::hypot(double(a.x - b.x), double(a.y - b.y));
}

// The path from `from` to `to` in `steps` equal steps.
std::vector<gm_2d_point_type> line(gm_2d_point_type from, gm_2d_point_type to, int steps)
{
    std::vector<gm_2d_point_type> out;
    for (int i = 1; i <= steps; ++i)
        out.push_back({int16_t(from.y + (to.y - from.y) * i / steps), int16_t(from.x + (to.x - from.x) * i / steps)});
    return out;
}

class SkeletonEditView : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        pl::clock_use_fake(true);
        pl::clock_advance(1000);
        // The drawing's scratch points belong to the memory the previous test reset.
        skd_test_reset();
        skq_test_reset();
        const std::string data = tv_test_temp_dir() + "/data";
        std::filesystem::create_directories(data);
        setenv("TERVALY_FIGURES_DIR", TV_TEST_FIGURES_DIR, 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        sk_skeleton_types_register();
        sdc_skeleton_document_kind_install();
        um_initialize();
        o3d_object_draw_install();
        skv_skeleton_view::current_joint_test_reset();
        skel_handle_ids_reset(0);
        human = hms_human_skeleton_get_f();
        ASSERT_NE(human, nullptr);
        window = open_window(640, 480);
        view = new PathView;
        ASSERT_FALSE(view->init_skeleton_edit_view_e(window, 1, 0, 0, 480, 640, V3C_VIEW_3D_KIND, nullptr));
        // Sticks: the part objects' outlines keep a scratch polygon of their own that
        // outlives the memory each test starts afresh.
        view->drawing_style_set(SKV_STYLE_STICKS);
        view->skeleton_set_e(human);
        ASSERT_FALSE(em_error_occurred_f());
        ASSERT_NE(view->joints_values_get_f(), nullptr);
        ASSERT_NE(view->ik_skel_get_f()->skeleton, nullptr);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        unsetenv("TERVALY_FIGURES_DIR");
        unsetenv("XDG_DATA_HOME");
        pl::clock_use_fake(false);
        ToolboxTest::TearDown();
    }
    void select(std::initializer_list<int16_t> joints, int16_t drag_joint)
    {
        JTS_JOINTS_SELECTION_TYPE_STRUCT** s = jts_joint_selection_create_f(view->skeleton_get_f());
        for (int16_t j : joints) jts_joint_selection_set(s, j, 1);
        view->joints_selection_set_e(s);
        jts_joint_selection_dispose(s);
        view->drag_joint_set(drag_joint);
    }
    quaternion orientation(int16_t joint)
    {
        quaternion q{1, {0, 0, 0}};
        sjv_joint_orientation_float_get(view->joints_values_get_f(), joint, &q);
        return q;
    }
    gm_2d_point_type pivot(int16_t joint)
    {
        gm_2d_point_type p{};
        view->joint_pivot_point_2d_get(joint, &p);
        return p;
    }
    gm_2d_point_type extent(int16_t joint)
    {
        gm_2d_point_type p{};
        view->joint_extent_point_2d_get(joint, &p);
        return p;
    }
    int32_t drag(gm_2d_point_type press, std::vector<gm_2d_point_type> path)
    {
        view->path = std::move(path);
        view->next = 0;
        view->messages.clear();
        return view->drag_f(&press, 0, int32_t(pl::ticks()));
    }
    std::string message_kinds() const
    {
        std::string out;
        for (const Message& m : view->messages) out += std::to_string(m.message);
        return out;
    }
    bool whole_pose_finite()
    {
        for (int16_t j = 0; j < skj_joint_count_get_f(view->skeleton_get_f()); ++j)
            if (!finite(orientation(j))) return false;
        return true;
    }

    DT_DATA_HEADER_TYPE_STRUCT** human = nullptr;
    RecordingWindow* window = nullptr;
    PathView* view = nullptr;
};

TEST_F(SkeletonEditView, AChainDragPullsTheHandTowardTheMouseAndTheUnselectedRootNeverTurns)
{
    select({R_SHOULDER, R_ELBOW, R_WRIST}, R_WRIST);
    const quaternion root = orientation(HIPS);
    const gm_2d_point_type grab = extent(R_WRIST);
    const gm_2d_point_type goal{int16_t(grab.y - 60), int16_t(grab.x + 70)};
    const double before = distance(extent(R_WRIST), goal);

    EXPECT_EQ(drag(grab, line(grab, goal, 20)), 1);

    const double after = distance(extent(R_WRIST), goal);
    EXPECT_LT(after, before * 0.6) << "hand from " << before << " to " << after << " pixels of the mouse";
    const quaternion r = orientation(HIPS);
    EXPECT_EQ(r.w, root.w);
    EXPECT_EQ(r.axis.x, root.axis.x);
    EXPECT_EQ(r.axis.y, root.axis.y);
    EXPECT_EQ(r.axis.z, root.axis.z);
    // Joints outside the chain stay as they were.
    const quaternion left = orientation(L_ELBOW);
    EXPECT_TRUE(left.w == 1.0f || std::fabs(left.w) > 0.999f);
    // Start, one step per mouse position (the press's own first), end.
    EXPECT_EQ(message_kinds(), "0" + std::string(21, '1') + "2");
    EXPECT_TRUE(view->tracker_during_steps);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    EXPECT_EQ(view->ik_handle_get_f(), -1);
    EXPECT_TRUE(whole_pose_finite());
}

TEST_F(SkeletonEditView, ALeftDragThroughTheWindowPullsTheSelectedChain)
{
    // The platform's own events: a press on the selected forearm, held, moved, released.
    select({R_SHOULDER, R_ELBOW, R_WRIST}, R_WRIST);
    const quaternion root = orientation(HIPS);
    const int32_t w = window->window_id_get_f();
    const gm_2d_point_type p = pivot(R_WRIST), e = pivot(R_ELBOW);
    // Halfway along the forearm: a press on the elbow's bone, a selected joint.
    const gm_2d_point_type grab{int16_t((p.y + e.y) / 2), int16_t((p.x + e.x) / 2)};
    const gm_2d_point_type goal{int16_t(grab.y - 40), int16_t(grab.x + 60)};
    const pl::Point start = pl::local_to_global(w, pl::Point{grab.y, grab.x});
    for (int i = 1; i <= 6; ++i)
        view->moves.push_back(pl::local_to_global(
            w, pl::Point{int16_t(grab.y + (goal.y - grab.y) * i / 6), int16_t(grab.x + (goal.x - grab.x) * i / 6)}));
    view->release_at = view->moves.back();
    view->press_hold = 25;
    view->press_move_to = view->moves.front();
    view->platform_wait = true;
    const double before = distance(pivot(R_WRIST), goal);
    view->messages.clear();
    pl::test_move(start, 0, false);
    pump_updates();
    pl::test_press(start, 0, 1);
    pump_updates(20);
    view->moves.clear();
    // One whole drag: start, a step at each move the loop saw, end.
    const std::string kinds = message_kinds();
    ASSERT_GE(kinds.size(), 6u) << "the press did not become a drag: " << kinds;
    EXPECT_EQ(kinds, "0" + std::string(kinds.size() - 2, '1') + "2");
    EXPECT_LT(distance(pivot(R_WRIST), goal), before);
    EXPECT_EQ(orientation(HIPS).w, root.w);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    EXPECT_TRUE(whole_pose_finite());
}

TEST_F(SkeletonEditView, WithRootDragsOffASelectedRootNeverMovesAndADragOnItDoesNothing)
{
    select({HIPS, R_ELBOW, R_WRIST}, HIPS);
    SJV_JOINTS_VALUES_TYPE_STRUCT** before = sjv_joints_values_duplicate_f(view->joints_values_get_f());
    coord3 origin{};
    view->skeleton_origin_get(&origin);
    gm_2d_point_type at = pivot(HIPS);
    // Dragged by the root: its chain is empty, the start fails and nothing is sent.
    EXPECT_EQ(drag(at, line(at, {int16_t(at.y - 30), int16_t(at.x + 30)}, 5)), 0);
    EXPECT_TRUE(view->messages.empty());
    EXPECT_TRUE(sjv_joints_values_equal_f(view->joints_values_get_f(), before, nullptr));
    EXPECT_EQ(view->ik_handle_get_f(), -1);

    // Dragged by the wrist: a chain up to (not including) the selected root.
    view->drag_joint_set(R_WRIST);
    const gm_2d_point_type grab = extent(R_WRIST);
    EXPECT_EQ(drag(grab, line(grab, {int16_t(grab.y - 50), int16_t(grab.x + 50)}, 10)), 1);
    EXPECT_FALSE(view->is_root_drag());
    EXPECT_FALSE(sjv_joints_values_equal_f(view->joints_values_get_f(), before, nullptr));
    JTS_JOINTS_SELECTION_TYPE_STRUCT** root_only = jts_joint_selection_create_f(view->skeleton_get_f());
    jts_joint_selection_set(root_only, HIPS, 1);
    EXPECT_TRUE(sjv_joints_values_equal_f(view->joints_values_get_f(), before, root_only));
    jts_joint_selection_dispose(root_only);
    coord3 after{};
    view->skeleton_origin_get(&after);
    EXPECT_EQ(after.x, origin.x);
    EXPECT_EQ(after.z, origin.z);
    sjv_joints_values_dispose(before);
}

TEST_F(SkeletonEditView, WithLimitsOnOneJointIsDraggedByIKAndWithLimitsOffByTheTrackball)
{
    struct Case {
        bool limits;
        bool by_ik;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.limits ? "limits on" : "limits off");
        view->enable_joint_limits(c.limits);
        select({R_ELBOW}, R_ELBOW);
        const quaternion before = orientation(R_ELBOW);
        const gm_2d_point_type grab = extent(R_ELBOW);
        EXPECT_EQ(drag(grab, line(grab, {int16_t(grab.y - 40), int16_t(grab.x + 40)}, 8)), 1);
        ASSERT_GE(view->messages.size(), 3u);
        const Message& step = view->messages[1];
        EXPECT_EQ(step.message, SEV_MESSAGE_DRAG_STEP);
        EXPECT_EQ(step.handle > 0, c.by_ik) << "IK steps pull a handle; trackball steps have none";
        const quaternion after = orientation(R_ELBOW);
        EXPECT_GT(std::fabs(after.w - before.w) + std::fabs(after.axis.x - before.axis.x) +
                      std::fabs(after.axis.y - before.axis.y) + std::fabs(after.axis.z - before.axis.z),
                  1e-3f);
        EXPECT_TRUE(whole_pose_finite());
    }
}

TEST_F(SkeletonEditView, APressOnThePivotGivesAFinitePose)
{
    for (const bool limits : {false, true}) {
        SCOPED_TRACE(limits ? "single-joint IK" : "trackball");
        view->enable_joint_limits(limits);
        select({R_ELBOW}, R_ELBOW);
        const gm_2d_point_type at = pivot(R_ELBOW);
        // Pressed exactly on the pivot, held there, then one pixel away and back.
        EXPECT_EQ(drag(at, {at, {at.y, int16_t(at.x + 1)}, at}), 1);
        EXPECT_GE(view->sphere_radius_get_f(), SEV_MIN_SPHERE_RADIUS);
        EXPECT_TRUE(std::isfinite(view->sphere_radius_get_f()));
        EXPECT_TRUE(whole_pose_finite());
    }
}

TEST_F(SkeletonEditView, TheTrackballDirectionAndRadiusTable)
{
    struct Case {
        coord2 c;
        coord3 expected;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, -1}},             // the centre: straight back
        {{0.6f, 0}, {0.6f, 0, -0.8f}},    // inside: on the back half
        {{3, 4}, {0.6f, 0.8f, 0}},        // outside the disc: on the rim
        {{1, 0}, {1, 0, 0}},              // on the rim itself
    };
    for (const Case& c : cases) {
        coord3 d{};
        sev_skeleton_edit_view_class::sphere_from_screen(&d, c.c, 0);
        EXPECT_NEAR(d.x, c.expected.x, 1e-6);
        EXPECT_NEAR(d.y, c.expected.y, 1e-6);
        EXPECT_NEAR(d.z, c.expected.z, 1e-6);
    }
    // The radius: a press on the pivot is the floor; a press away grows it.
    select({R_ELBOW}, R_ELBOW);
    gm_2d_point_type at = pivot(R_ELBOW);
    EXPECT_EQ(view->ik_compute_sphere_radius(&at), SEV_MIN_SPHERE_RADIUS);
    gm_2d_point_type away{at.y, int16_t(at.x + 50)};
    EXPECT_GE(view->ik_compute_sphere_radius(&away), 50.0f);
}

TEST_F(SkeletonEditView, ARootDragKeepsItsPivotsAndWithSixSelectedDoesNotStart)
{
    view->enable_root_drag(1);
    // Six selected: refused, nothing sent, nothing left behind.
    select({HIPS, R_WRIST, L_ELBOW, R_KNEE, L_KNEE, R_ELBOW}, HIPS);
    coord3 origin_before{};
    view->skeleton_origin_get(&origin_before);
    gm_2d_point_type at = pivot(HIPS);
    EXPECT_EQ(drag(at, line(at, {int16_t(at.y), int16_t(at.x + 50)}, 5)), 0);
    EXPECT_TRUE(view->messages.empty());
    EXPECT_EQ(skel_num_pivots(view->ik_skel_get_f()), 0);
    EXPECT_EQ(view->root_drag_handle_count_get_f(), 0);
    coord3 origin{};
    view->skeleton_origin_get(&origin);
    EXPECT_EQ(origin.x, origin_before.x);

    // Three: the figure moves, the two pivots (the knees, held by their bone tips) stay
    // where they were on the screen.
    select({HIPS, R_KNEE, L_KNEE}, HIPS);
    const gm_2d_point_type ankle = extent(R_KNEE);
    const gm_2d_point_type hips = pivot(HIPS);
    EXPECT_EQ(drag(at, line(at, {int16_t(at.y), int16_t(at.x + 40)}, 10)), 1);
    EXPECT_EQ(message_kinds(), "0" + std::string(11, '1') + "2");
    EXPECT_TRUE(view->is_root_drag());
    coord3 delta{};
    view->skeleton_delta_origin_get(&delta);
    EXPECT_NE(delta.x, 0.0f);
    EXPECT_LE(distance(extent(R_KNEE), ankle), 4.0);
    EXPECT_GE(distance(pivot(HIPS), hips), 8.0) << "the figure follows the mouse as far as its pivots let it";
    EXPECT_EQ(skel_num_pivots(view->ik_skel_get_f()), 0) << "the pivots go with the drag";
    EXPECT_EQ(view->root_drag_handle_count_get_f(), 0);
    EXPECT_TRUE(whole_pose_finite());
}

TEST_F(SkeletonEditView, ARootDragWhosePivotHandleCannotBeMadeLeavesNoPivotsOrHandles)
{
    view->enable_root_drag(1);
    IK_SKEL* ik = view->ik_skel_get_f();
    // The right knee's chain already carries nine handles: the pivot's cannot be made.
    std::vector<int16_t> full;
    for (int i = 0; i < IK_MAX_HANDLES_PER_JOINT; ++i) {
        coord3 p{0, 0, 0};
        const int16_t id = skel_make_handle(ik, IK_HANDLE_CCD, R_KNEE, &p);
        ASSERT_GT(id, 0);
        full.push_back(id);
    }
    select({HIPS, L_KNEE, R_KNEE}, HIPS);
    gm_2d_point_type at = pivot(HIPS);
    EXPECT_EQ(drag(at, line(at, {at.y, int16_t(at.x + 30)}, 3)), 0);
    EXPECT_TRUE(view->messages.empty());
    EXPECT_EQ(skel_num_pivots(ik), 0);
    EXPECT_EQ(view->root_drag_handle_count_get_f(), 0);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    for (int16_t id : full) skel_delete_handle(id);
    // The next root drag starts cleanly with both pivots.
    EXPECT_EQ(drag(at, line(at, {at.y, int16_t(at.x + 30)}, 3)), 1);
    EXPECT_EQ(skel_num_pivots(ik), 0);
}

// Axis drags: a Super press, vertical moves, the release.
class AxisDrag : public SkeletonEditView {
protected:
    void axis_drag(int button, int32_t dy, int steps = 4)
    {
        gm_2d_point_type at{200, 300};
        const int32_t super = SEV_AXIS_DRAG_MODIFIER;
        const int32_t t = int32_t(pl::ticks());
        auto down = [&](gm_2d_point_type* p) {
            return button == 0 ? view->mouse_down_f(p, super, t)
                   : button == 1 ? view->mouse_mid_down_f(p, super, t)
                                 : view->mouse_right_down_f(p, super, t);
        };
        auto move = [&](gm_2d_point_type* p) {
            return button == 0 ? view->mouse_move_f(p, super, t)
                   : button == 1 ? view->mouse_mid_move_f(p, super, t)
                                 : view->mouse_right_move_f(p, super, t);
        };
        auto up = [&](gm_2d_point_type* p) {
            return button == 0 ? view->mouse_up_f(p, super, t)
                   : button == 1 ? view->mouse_mid_up_f(p, super, t)
                                 : view->mouse_right_up_f(p, super, t);
        };
        view->messages.clear();
        ASSERT_EQ(down(&at), 1);
        const int16_t y0 = at.y;
        for (int i = 1; i <= steps; ++i) {
            gm_2d_point_type p{int16_t(y0 + dy * i / steps), at.x};
            EXPECT_EQ(move(&p), 1);
        }
        gm_2d_point_type end{int16_t(y0 + dy), at.x};
        EXPECT_EQ(up(&end), 0);
    }
    // The turn from `a` to `b` about the unit axis, in degrees (-180, 180].
    static double turn(const quaternion& a, const quaternion& b, int axis)
    {
        quaternion ai{}, d{};
        quaternion aa = a, bb = b;
        qt_invert(&ai, &aa);
        qt_multiply(&d, &ai, &bb);
        const float c = axis == 0 ? d.axis.x : axis == 1 ? d.axis.y : d.axis.z;
        double deg = 2.0 * std::atan2(double(c), double(d.w)) * 180.0 / M_PI;
        if (deg > 180.0) deg -= 360.0;
        if (deg <= -180.0) deg += 360.0;
        return deg;
    }
};

TEST_F(AxisDrag, EachButtonTurnsItsAxisAndAViewHeightIsOneFullTurn)
{
    view->enable_joint_limits(0);
    select({R_ELBOW}, R_ELBOW);
    const int32_t height = view->height_get_f();
    struct Case {
        int button;
        int32_t dy;
        double degrees;
    };
    const Case cases[] = {
        {0, height / 4, 90.0}, {1, height / 4, 90.0}, {2, -height / 4, -90.0},
        {0, height / 2, 180.0}, {1, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("button " + std::to_string(c.button) + " dy " + std::to_string(c.dy));
        const quaternion before = orientation(R_ELBOW);
        axis_drag(c.button, c.dy);
        const quaternion after = orientation(R_ELBOW);
        EXPECT_NEAR(std::fabs(turn(before, after, c.button)), std::fabs(c.degrees), 0.5);
        if (c.degrees != 180.0 && c.degrees != 0.0) {
            EXPECT_NEAR(turn(before, after, c.button), c.degrees, 0.5);
        }
        // Start, one step per move, end.
        EXPECT_EQ(message_kinds(), "01111" "2");
        EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    }
    EXPECT_NEAR(view->axis_drag_scale_get_f(), 6.2831855f / float(height), 1e-7f);
    // A whole view height: one full turn, the joint back where it was.
    const quaternion before = orientation(R_ELBOW);
    axis_drag(0, height, 8);
    EXPECT_NEAR(turn(before, orientation(R_ELBOW), 0), 0.0, 0.5);
}

TEST_F(AxisDrag, ASuperMiddleDragThroughTheWindowTurnsTheJointAboutY)
{
    // The platform's own events: Super held, the middle button pressed, moved down a
    // quarter of the view's height in four moves, released.
    view->enable_joint_limits(0);
    select({R_ELBOW}, R_ELBOW);
    const quaternion before = orientation(R_ELBOW);
    const int32_t w = window->window_id_get_f();
    const int16_t quarter = int16_t(view->height_get_f() / 4);
    const pl::Point start = pl::local_to_global(w, pl::Point{100, 300});
    view->messages.clear();
    for (int i = 1; i <= 4; ++i) view->moves.push_back(pl::Point{int16_t(start.v + quarter * i / 4), start.h});
    view->release_at = view->moves.back();
    view->event_mods = pl::test_mod_super;
    view->event_button = 3;
    pl::test_move(start, pl::test_mod_super, false);
    pump_updates();
    pl::test_press(start, pl::test_mod_super, 3);
    pump_updates(20);
    view->moves.clear();
    EXPECT_NEAR(turn(before, orientation(R_ELBOW), 1), 90.0, 2.0);
    EXPECT_EQ(message_kinds(), "011112");
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
}

TEST_F(AxisDrag, ALockedAxisTurnsNothing)
{
    view->enable_joint_limits(0);
    select({R_ELBOW}, R_ELBOW);
    view->angle_axis_lock_set(1, 1);
    ASSERT_TRUE(view->angle_axis_lock_get_f(1));
    const quaternion before = orientation(R_ELBOW);
    axis_drag(1, 120);
    const quaternion after = orientation(R_ELBOW);
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.axis.y, before.axis.y);
    // The other axes still turn.
    axis_drag(0, 120);
    EXPECT_GT(std::fabs(turn(before, orientation(R_ELBOW), 0)), 10.0);
    view->angle_axis_lock_set(1, 0);
}

TEST_F(AxisDrag, WithoutSuperOrWithTwoJointsSelectedThePressIsNoAxisDrag)
{
    select({R_ELBOW, R_WRIST}, R_ELBOW);
    gm_2d_point_type at{200, 300};
    view->messages.clear();
    view->mouse_mid_down_f(&at, SEV_AXIS_DRAG_MODIFIER, 0);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    select({R_ELBOW}, R_ELBOW);
    view->mouse_mid_down_f(&at, 0, 0);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    EXPECT_TRUE(view->messages.empty());
}

TEST_F(SkeletonEditView, TheDragTrackMovesOnlyTheSelectedSubtrees)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    const int16_t count = skj_joint_count_get_f(skeleton);
    IK_SKEL* ik = view->ik_skel_get_f();
    const int16_t root = skel_get_root(ik);
    auto below = [&](int16_t joint, int16_t top) {
        for (int16_t j = joint, guard = 0; j >= 0 && guard < count; ++guard) {
            if (j == top) return true;
            if (j == root) return false;
            j = skel_get_parent(ik, j);
        }
        return false;
    };
    select({R_ELBOW, L_HIP}, R_ELBOW);
    gm_2d_rect_type bounds{0, 0, 480, 640};
    fvt_figure_edit_view_track* track =
        fvt_figure_edit_view_track::figure_edit_view_track_create_f(view, 1, &bounds, view->joints_selection_get_f());
    ASSERT_NE(track, nullptr);
    int16_t moving = 0;
    for (int16_t j = 0; j < count; ++j) {
        const bool expected = below(j, R_ELBOW) || below(j, L_HIP);
        EXPECT_EQ(jts_joint_selection_get_f(track->moving_joints_get_f(), j) != 0, expected) << "joint " << j;
        moving = int16_t(moving + (expected ? 1 : 0));
    }
    EXPECT_GT(moving, 4);
    EXPECT_FALSE(jts_joint_selection_get_f(track->moving_joints_get_f(), HIPS));
    EXPECT_FALSE(jts_joint_selection_get_f(track->moving_joints_get_f(), R_SHOULDER));
    track->dispose();

    // With the geometry style, a joint drawn on another joint's mesh moves that subtree.
    int16_t base = R_HIP;
    ASSERT_TRUE(skj_skeleton_joint_data_set_e(skeleton, R_COLLAR, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT,
                                              int16_t(sizeof base), &base));
    select({R_COLLAR}, R_COLLAR);
    view->drawing_style_set(SKV_STYLE_GEOMETRY);
    track = fvt_figure_edit_view_track::figure_edit_view_track_create_f(view, 1, &bounds,
                                                                         view->joints_selection_get_f());
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(jts_joint_selection_get_f(track->moving_joints_get_f(), R_KNEE));
    EXPECT_TRUE(jts_joint_selection_get_f(track->moving_joints_get_f(), R_WRIST));
    EXPECT_FALSE(jts_joint_selection_get_f(track->moving_joints_get_f(), L_KNEE));
    track->dispose();
    view->drawing_style_set(SKV_STYLE_STICKS);
    track = fvt_figure_edit_view_track::figure_edit_view_track_create_f(view, 1, &bounds,
                                                                         view->joints_selection_get_f());
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(jts_joint_selection_get_f(track->moving_joints_get_f(), R_KNEE));
    track->dispose();
}

TEST_F(SkeletonEditView, ASphereStartThatFailsEndsTheTracker)
{
    // An end point has no length: no IK handle can be made on it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = view->skeleton_get_f();
    int16_t leaf = -1;
    for (int16_t j = 0; j < skj_joint_count_get_f(skeleton) && leaf < 0; ++j)
        if (skel_get_length(view->ik_skel_get_f(), j) == 0.0f) leaf = j;
    ASSERT_GE(leaf, 0);
    select({leaf}, leaf);
    view->messages.clear();
    EXPECT_EQ(view->sphere_drag_begin_f(), 0);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    EXPECT_TRUE(view->messages.empty());

    // No drag joint at all (-1): nothing to start either.
    select({R_ELBOW}, -1);
    EXPECT_EQ(view->sphere_drag_begin_f(), 0);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    EXPECT_TRUE(view->messages.empty());

    select({R_ELBOW}, R_ELBOW);
    ASSERT_EQ(view->sphere_drag_begin_f(), 1);
    EXPECT_NE(view->joint_tracker_get_f(), nullptr);
    coord3 d{0.5f, 0.5f, -0.7071f};
    view->ik_do_sphere_drag(&d);
    EXPECT_EQ(view->sphere_drag_finish_f(), 1);
    EXPECT_EQ(view->joint_tracker_get_f(), nullptr);
    ASSERT_EQ(view->messages.size(), 3u);
    EXPECT_EQ(view->messages[1].argument, SEV_STEP_WITHOUT_POINT);
    EXPECT_TRUE(whole_pose_finite());
}

TEST_F(SkeletonEditView, TheReferenceAxesWidgetGetsADefinedAxis)
{
    coord3 axis{99, 99, 99};
    select({}, 0);
    view->widget_reference_axis_get(&axis);
    EXPECT_EQ(axis.x, 0.0f);
    EXPECT_EQ(axis.y, 1.0f);
    EXPECT_EQ(axis.z, 0.0f);
    select({R_ELBOW, R_WRIST}, R_ELBOW);
    axis = coord3{99, 99, 99};
    view->widget_reference_axis_get(&axis);
    EXPECT_EQ(axis.y, 1.0f);
    select({R_ELBOW}, R_ELBOW);
    view->widget_reference_axis_get(&axis);
    coord3 own{};
    view->reference_axis_float_get(&own);
    EXPECT_EQ(axis.x, own.x);
    EXPECT_EQ(axis.y, own.y);
    EXPECT_EQ(axis.z, own.z);
}

TEST_F(SkeletonEditView, RevertGivesBackTheEditedPoseAndDefaultResetsOnlyTheSelectedJoints)
{
    view->enable_joint_limits(0);
    select({R_ELBOW, R_WRIST}, R_WRIST);
    view->edit_begin_e(view->joints_values_get_f(), nullptr);
    ASSERT_NE(view->revert_joints_values_get_f(), nullptr);
    const gm_2d_point_type grab = extent(R_WRIST);
    ASSERT_EQ(drag(grab, line(grab, {int16_t(grab.y + 50), int16_t(grab.x - 40)}, 10)), 1);
    ASSERT_FALSE(sjv_joints_values_equal_f(view->joints_values_get_f(), view->revert_joints_values_get_f(), nullptr));
    view->revert_e();
    EXPECT_TRUE(sjv_joints_values_equal_f(view->joints_values_get_f(), view->revert_joints_values_get_f(), nullptr));

    // Turn the elbow and the left shoulder, then reset the elbow alone.
    ASSERT_EQ(drag(grab, line(grab, {int16_t(grab.y + 50), int16_t(grab.x - 40)}, 10)), 1);
    select({L_SHOULDER}, L_SHOULDER);
    const gm_2d_point_type left = extent(L_SHOULDER);
    ASSERT_EQ(drag(left, line(left, {int16_t(left.y - 30), int16_t(left.x + 30)}, 6)), 1);
    const quaternion shoulder = orientation(L_SHOULDER);
    select({R_ELBOW}, R_ELBOW);
    view->skeleton_joints_default_set();
    uq_quaternion rest{};
    ASSERT_FALSE(skj_joint_orientation_default_get_e(view->skeleton_get_f(), R_ELBOW, &rest));
    uq_quaternion now{};
    sjv_joint_orientation_get(view->joints_values_get_f(), R_ELBOW, &now);
    EXPECT_EQ(now.w, rest.w);
    EXPECT_EQ(now.axis.x, rest.axis.x);
    EXPECT_EQ(now.axis.y, rest.axis.y);
    EXPECT_EQ(now.axis.z, rest.axis.z);
    EXPECT_EQ(orientation(L_SHOULDER).w, shoulder.w);

    // Mirror without a selection changes nothing.
    SJV_JOINTS_VALUES_TYPE_STRUCT** before = sjv_joints_values_duplicate_f(view->joints_values_get_f());
    select({}, 0);
    view->mirror_e();
    EXPECT_TRUE(sjv_joints_values_equal_f(view->joints_values_get_f(), before, nullptr));
    sjv_joints_values_dispose(before);
}

TEST_F(SkeletonEditView, TheViewDrawsItsStageFloor)
{
    const int32_t w = window->window_id_get_f();
    // Seen from a little above: straight on, the floor is a line.
    view->rotate_set(25.0f, 0);
    auto snapshot = [&] {
        view->touch(nullptr);
        view->update(1);
        std::vector<uint32_t> out;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4) out.push_back(pixel(w, x, y));
        return out;
    };
    const std::vector<uint32_t> without = snapshot();
    sf_stage_floor_types_register();
    ASSERT_FALSE(em_error_occurred_f());
    DT_DATA_HEADER_TYPE_STRUCT** floor = sf_stage_floor_create_f();
    ASSERT_NE(floor, nullptr);
    view->stage_floor_set(floor);
    EXPECT_EQ(view->stage_floor_get_f(), floor);
    const std::vector<uint32_t> with = snapshot();
    size_t changed = 0;
    for (size_t i = 0; i < with.size(); ++i) changed += with[i] != without[i] ? 1 : 0;
    EXPECT_GT(changed, with.size() / 50) << "the floor covers part of the view";
    // The view owns the floor: disposing the view disposes it (checked by the leak
    // checker of the sanitizer build).
}

}  // namespace

// An orthogonal strip attached to the view draws the view's figure, in its pose, in each
// of its three cells (front, side, top): below each cell's label there are pixels other
// than the cleared background, in either orientation of the strip.
TEST_F(SkeletonEditView, AnOrthogonalStripDrawsTheFigureInEachOfItsCells)
{
    struct Case {
        int16_t top, left, bottom, right;
    };
    for (const Case& c : {Case{0, 0, 90, 270}, Case{100, 500, 400, 600}}) {
        orv_orthogonal_view* strip =
            orv_orthogonal_view::create_orthogonal_view_f(window, 7, ORV_VIEW_KIND, c.top, c.left, c.bottom, c.right,
                                                          nullptr);
        ASSERT_NE(strip, nullptr);
        ASSERT_FALSE(view->control_add_e(strip));
        strip->draw();
        const int16_t cell = strip->cell_get_f();
        const bool horizontal = strip->horizontal_get_f();
        ASSERT_GE(cell, 80);
        const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(window));
        ASSERT_NE(b.pixels, nullptr);
        const uint32_t background = pixel(vw_window_id_get_f(window), c.left + 2, c.bottom - 2);
        for (int k = 0; k < 3; ++k) {
            // Inside the cell's frame, below its label.
            const int top = (horizontal ? c.top : c.top + k * cell) + 18;
            const int bottom = horizontal ? c.bottom - 2 : c.top + (k + 1) * cell - 2;
            const int left = (horizontal ? c.left + k * cell : c.left) + 2;
            const int right = horizontal ? c.left + (k + 1) * cell - 2 : c.right - 2;
            int drawn = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    drawn += reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] !=
                             background;
            EXPECT_GT(drawn, 30) << "cell " << k << (horizontal ? " of the horizontal strip" : " of the vertical strip");
        }
        strip->dispose();
    }
}
