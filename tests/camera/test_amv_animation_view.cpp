// The animation view over a recording renderer: binding and lights, the camera table,
// fitting a box, what the view keeps of the selections it is given, switching renderer
// by the settings, still frames that fail, and headless playback into a recorder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "amv_animation_view.h"
#include "da_dance_recorder.h"
#include "dn_test_dance.h"
#include "drt_dancer_textures.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "dn_test_figure.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "jts_joint_selection.h"
#include "pl_clock.h"
#include "recording_renderer.h"
#include "rgl_renderer_opengl.h"
#include "rvw_view_hooks.h"
#include "ric_renderer_choice.h"
#include "rst_render_settings.h"
#include "views_fixture.h"

using namespace dn_test;

namespace {

// A view whose renderer is the test's.
class recorded_view : public amv_animation_view_class {
public:
    // One slot shared by every recorded_view. It must be filled before init_animation_view_e runs,
    // since that is when the view asks for its renderer; a null here makes the initialisation
    // fail.
    static llri_low_level_renderer_intf* next;
    llri_low_level_renderer_intf* renderer_choose_f(int32_t) override { return next; }
};
llri_low_level_renderer_intf* recorded_view::next = nullptr;

// The result points into r.calls, so it holds only until the recorder is cleared or records
// another call. The search includes index `from`, and a start past the end gives null.
const recording_renderer::call* first_call(const recording_renderer& r, const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < r.calls.size(); ++i)
        if (r.calls[i].name == name) return &r.calls[i];
    return nullptr;
}

// Copies the numbers in call order, so the result stays usable after r.clear(). An empty result
// means the call was not made.
std::vector<std::vector<double>> calls_named(const recording_renderer& r, const std::string& name)
{
    std::vector<std::vector<double>> found;
    for (const auto& c : r.calls)
        if (c.name == name) found.push_back(c.numbers);
    return found;
}

// A skeleton of two joints, the second 2048 above the first. Each box is 2048 high too, so the
// second stands on top of the first. Tests that count submitted objects or pick ids rely on there
// being exactly two boxes a dancer. The height is calculated last, once both boxes are in place.
DT_DATA_DIRECTORY_TYPE_STRUCT** boxes_pair()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    add_joint(skeleton, -1, {0, 0, 0});
    add_joint(skeleton, 0, {0, 2048, 0});
    sk_skeleton_hndl_edit_end_f(skeleton);
    give_box(skeleton, 0, {-1024, 0, -1024}, {1024, 2048, 1024});
    give_box(skeleton, 1, {-1024, 0, -1024}, {1024, 2048, 1024});
    sk_skeleton_height_calculate(skeleton);
    return skeleton;
}

// A recorder of the frames a playback hands over.
class frames_recorder : public da_dance_recorder_class {
public:
    // Static, so that a test can read the results after playback has ended without holding on to
    // the recorder. The values outlive a test, so the Playing fixture sets all three back before
    // each one.
    static int frames;
    static int fail_at;  // the frame whose recording fails (-1: none)
    static std::vector<gm_2d_rect_type> rects;
    void set_size(int16_t width, int16_t height)
    {
        width_ = width;
        height_ = height;
    }
    // The pixmap must not be read here: the tests hand over a pointer that leads to no real
    // pixmap. The rectangle is noted before the failure check, so a failing frame's rectangle is
    // kept as well.
    int16_t pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*, gm_2d_rect_type* rect) override
    {
        rects.push_back(*rect);
        // The frame number is compared before it is counted up, so frames are numbered from 0 and
        // the failing one is counted. With fail_at 1, frame 0 succeeds, frame 1 fails and the
        // count ends at 2. With -1 no frame matches.
        if (frames++ == fail_at) {
            em_error_report_with_string("the movie file is full");
            return 1;
        }
        return 0;
    }
};
int frames_recorder::frames = 0;
int frames_recorder::fail_at = -1;
std::vector<gm_2d_rect_type> frames_recorder::rects;

// Gives each test an empty set of documents, a 400 x 300 root and a recording renderer. The tests
// make dances and at most one view through the helpers, and TearDown clears up whatever they
// leave.
class AnimationView : public ViewsTest {
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        kyf_test_reset();
        dn_hooks_reset();
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        jts_joint_selection_types_register();
        rst_render_settings_types_register();
        ssb_stage_floor_hooks = {};
        em_error_reset();
        make_root(400, 300);
    }
    void TearDown() override
    {
        // The view goes first, while the dance it shows and the renderer it draws with still
        // exist.
        if (view_) view_->dispose();
        view_ = nullptr;
        // Goes through every document slot, so a test may make several dances and never has to
        // dispose of them itself.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        em_error_reset();
        kyf_linear_interp_cache_reset();
        ViewsTest::TearDown();
    }
    // Makes a dance with that many two-joint dancers and returns its document id. The dance record
    // is attached to the document before the dancers are added, because dn_dancer_add_f is given
    // only the id and has to find the dance through it.
    int32_t new_dance(int dancers = 0)
    {
        const int32_t id = dc_document_allocate_f(0);
        EXPECT_GE(id, 0);
        DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(id);
        EXPECT_NE(dance, nullptr);
        dc_document_data_hndl_set(id, dt_data_mm_hndl(dance));
        for (int i = 0; i < dancers; ++i) EXPECT_NE(dn_dancer_add_f(id, boxes_pair()), nullptr);
        return id;
    }
    // Makes a view 300 wide and 200 high. The result of the initialisation is not checked here, so
    // a test that depends on it must look at the error state. The fixture remembers only this last
    // view for TearDown, so one call a test is the limit.
    recorded_view* make_view(int32_t document, llri_low_level_renderer_intf* renderer)
    {
        recorded_view::next = renderer;
        auto* view = new recorded_view;
        view->init_animation_view_e(root, 5, 0, 0, 200, 300, document);
        view_ = view;
        return view;
    }
    recorded_view* view_ = nullptr;
    // A member of the fixture, so it outlives the view, which TearDown disposes of before members
    // are destroyed.
    recording_renderer r_;
};

} // namespace

TEST_F(AnimationView, BindingLightsTheViewWithTheDefaultRig)
{
    const int32_t doc = new_dance();
    make_view(doc, &r_);
    ASSERT_FALSE(em_error_occurred_f());
    EXPECT_EQ(view_->renderer_get_f(), &r_);
    EXPECT_EQ(view_->kind_get_f(), V3C_VIEW_3D_KIND);
    // The first two calls are fixed by position: the renderer is initialised before it is given
    // the view, and nothing comes before either.
    EXPECT_EQ(r_.calls[0].name, "initialize_f");
    EXPECT_EQ(r_.calls[1].name, "view_set_f");
    EXPECT_EQ(calls_named(r_, "ambient_light_create_f"), (std::vector<std::vector<double>>{{0.5}}));
    const auto dir = calls_named(r_, "dir_light_create_f");
    ASSERT_EQ(dir.size(), 1u);
    // 0.8, 0.7 and 0.3 have no exact binary form, so they are compared within a tolerance, while
    // 0.5, 0 and 1 are exact and can be compared for equality.
    EXPECT_NEAR(dir[0][0], 0.8, 1e-6);
    EXPECT_EQ(std::vector<double>(dir[0].begin() + 1, dir[0].end()), (std::vector<double>{0, 1, 0}));
    const auto points = calls_named(r_, "point_light_create_f");
    ASSERT_EQ(points.size(), 3u);
    const double expected[3][4] = {{0.7, 0, 10, 20}, {0.3, 0, 10, 0}, {0.3, 20, 10, 0}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(points[size_t(i)][size_t(k)], expected[i][k], 1e-6) << i;
    const auto* anti_aliasing = first_call(r_, "parameter_set_f");
    ASSERT_NE(anti_aliasing, nullptr);
    EXPECT_EQ(anti_aliasing->numbers, (std::vector<double>{12, 1}));
    // The lights come in the rig's order, after the renderer was bound.
    std::string order;
    // Keeps the first three letters of each light call, so ambient_light_create_f adds "amb " and
    // point_light_create_f adds "poi ". The string then shows both the order and the number of
    // lights.
    for (const auto& c : r_.calls)
        if (c.name.find("light_create") != std::string::npos) order += c.name.substr(0, 3) + " ";
    EXPECT_EQ(order, "amb dir poi poi poi ");
}

TEST_F(AnimationView, WithoutARendererNoViewIsMadeAndTheReasonStays)
{
    const int32_t doc = new_dance();
    // Made by hand and not stored in view_, so this test has to dispose of it. A view whose
    // initialisation failed still needs its dispose call.
    auto* view = new recorded_view;
    recorded_view::next = nullptr;
    EXPECT_FALSE(view->init_animation_view_e(root, 5, 0, 0, 200, 300, doc));
    ASSERT_TRUE(em_error_occurred_f());
    char text[256] = {0};
    em_error_message_get(text, 256);
    EXPECT_NE(std::string(text).find("No renderer"), std::string::npos) << text;
    view->dispose();
}

TEST_F(AnimationView, TheEyeFollowsTheDepthAndThePanFollowsTheScrollValues)
{
    const int32_t doc = new_dance();
    make_view(doc, &r_);
    struct row {
        int32_t origin;
        double eye_z;
    };
    // The depth becomes an eye position as origin / 2000 - 10: 5000 gives 2.5 - 10 = -7.5, 20000
    // gives 0 and 24000 gives 2. The rows lie on both sides of zero to catch a lost sign.
    for (const row& w : {row{5000, -7.5}, row{20000, 0.0}, row{24000, 2.0}, row{10000, -5.0}}) {
        r_.clear();
        view_->origin_set(w.origin, 2);
        view_->view_changed(nullptr, 0);
        const auto cams = calls_named(r_, "camera_translate_f");
        // Each recorded move is an axis and a distance. The first three are checked in order:
        // depth on axis 2, then the pans on axes 0 and 1. Further moves after them are allowed.
        ASSERT_GE(cams.size(), 3u);
        EXPECT_EQ(cams[0][0], 2);
        EXPECT_NEAR(cams[0][1], w.eye_z, 1e-6) << w.origin;
        // Fresh pans: (0, -1).
        EXPECT_EQ(cams[1], (std::vector<double>{0, 0}));
        EXPECT_EQ(cams[2], (std::vector<double>{1, -1}));
    }
    // Turns go in as minus the view's angles, about x then y; z is not sent.
    r_.clear();
    view_->rotate_set(30.0f, 0);
    view_->rotate_set(45.0f, 1);
    view_->rotate_set(60.0f, 2);
    view_->view_changed(nullptr, 0);
    EXPECT_EQ(calls_named(r_, "camera_rotate_f"), (std::vector<std::vector<double>>{{0, -30}, {1, -45}}));
    // After a scroll the pans come from the scroll values: -0.01 and 0.01 a step.
    ASSERT_FALSE(view_->scroll_initialize_e(-1, 0, 0, 0, 0, 0, -100000, 100000, 0, 1));
    ASSERT_FALSE(view_->scroll_initialize_e(-1, 1, 0, 0, 0, 0, -100000, 100000, 0, 1));
    // The two axes have opposite signs: 150 steps across give 150 x -0.01 = -1.5, and -40 steps on
    // the other axis give -40 x 0.01 = -0.4. The range set above is wide enough that neither value
    // is cut off.
    view_->scroll_value_set_f(0, 150);
    view_->scroll_value_set_f(1, -40);
    r_.clear();
    view_->scroll();
    EXPECT_NEAR(view_->pan_x_get_f(), -1.5, 1e-6);
    EXPECT_NEAR(view_->pan_y_get_f(), -0.4, 1e-6);
    const auto cams = calls_named(r_, "camera_translate_f");
    ASSERT_GE(cams.size(), 3u);
    EXPECT_NEAR(cams[1][1], -1.5, 1e-6);
    EXPECT_NEAR(cams[2][1], -0.4, 1e-6);
}

TEST_F(AnimationView, ZoomToBoxUsesTheWholeAngleAndStretchesTallBoxes)
{
    const int32_t doc = new_dance();
    make_view(doc, &r_);
    ASSERT_FALSE(view_->scroll_initialize_e(-1, 0, 0, 0, 0, 0, -100000, 100000, 0, 1));
    ASSERT_FALSE(view_->scroll_initialize_e(-1, 1, 0, 0, 0, 0, -100000, 100000, 0, 1));
    // cot(1 rad) = 0.6420926159...
    struct row {
        coord3 min, max;
        int32_t origin;  // (centre z - (depth / 2 + distance) + 9.8) x 2000, truncated
        float pan_x, pan_y;
    };
    // The first row worked through: the near face is 1 in front of the centre, so (0 - (1 +
    // 1.28419) + 9.8) x 2000 = 15031.6, cut to 15031. The pans are minus the box's centre, here
    // (0, -1). The second row is stretched because 3 is more than 1.5 times 1; the third is not,
    // since 4 is less than 4.5.
    const row rows[] = {
        // Square 2 x 2 x 2 about (0, 1, 0): distance 2 cot 1 = 1.28419.
        {{-1, 0, -1}, {1, 2, 1}, 15031, 0.0f, -1.0f},
        // 1 wide, 3 high: the height is taken 1.3 times, distance 3.9 cot 1 = 2.50416.
        {{0, 0, 0}, {1, 3, 0}, 14591, -0.5f, -1.5f},
        // 3 wide, 4 high (not 1.5 times as high): the height, unchanged.
        {{0, 0, 0}, {3, 4, 0}, 14463, -1.5f, -2.0f},
    };
    for (const row& w : rows) {
        SCOPED_TRACE(&w - rows);
        // Turned away from zero before each fit, so that the angles read as 0 afterwards prove
        // that fitting resets them.
        view_->rotate_set(20.0f, 0);
        view_->rotate_set(70.0f, 1);
        view_->zoom_to_box(&w.min, &w.max);
        EXPECT_NEAR(view_->origin_get_f(2), w.origin, 1);
        for (int16_t axis = 0; axis < 3; ++axis) EXPECT_EQ(view_->rotate_get_f(axis), 0.0f);
        // The tolerance is slightly more than one scroll step of 0.01, since the pan is held in
        // whole scroll steps.
        EXPECT_NEAR(view_->pan_x_get_f(), w.pan_x, 0.011);
        EXPECT_NEAR(view_->pan_y_get_f(), w.pan_y, 0.011);
    }
}

TEST_F(AnimationView, BoundsOfNoDancerAreEmptyAndFittingThemChangesNothing)
{
    const int32_t doc = new_dance(2);
    make_view(doc, &r_);
    // An empty selection and a null one mean opposite things to the bounding box: empty takes no
    // dancer, null takes them all.
    DS_DANCE_SELECTION_TYPE_STRUCT** none = dn_dance_selection_create_f();
    float box[6];
    EXPECT_FALSE(dn_dance_frame_bounding_box_get_f(doc, 0, none, box));
    for (int i = 0; i < 3; ++i) {
        // The box starts inside out, with its minimum at 1e8 and its maximum at -1e8, so that the
        // first point added would replace both. With no dancer it stays that way, and the false
        // result tells the caller not to use it.
        EXPECT_EQ(box[i], 1e8f);
        EXPECT_EQ(box[i + 3], -1e8f);
    }
    // Every dancer: a real box that holds both dancers' boxes.
    EXPECT_TRUE(dn_dance_frame_bounding_box_get_f(doc, 0, nullptr, box));
    EXPECT_LT(box[1], box[4]);
    dn_dance_selection_dispose(none);
    // The stage figure is not there: fitting to it leaves the camera alone, and says done.
    const int32_t before = view_->origin_get_f(2);
    // A fit that took place would set this angle to 0, as the box test above shows, so finding 33
    // afterwards proves that the camera was not touched.
    view_->rotate_set(33.0f, 1);
    EXPECT_EQ(view_->zoom_to_fit_f(2), 1);
    EXPECT_EQ(view_->origin_get_f(2), before);
    EXPECT_EQ(view_->rotate_get_f(1), 33.0f);
    // The view's own selection is empty too.
    EXPECT_EQ(view_->zoom_to_fit_f(1), 1);
    EXPECT_EQ(view_->rotate_get_f(1), 33.0f);
}

TEST_F(AnimationView, TheDisplayIsKeptAsGivenWhileSelectionsAreCopied)
{
    const int32_t doc = new_dance(2);
    make_view(doc, &r_);
    DS_DANCE_SELECTION_TYPE_STRUCT** display = dn_dance_selection_create_f();
    view_->dance_display_hndl_set(display);
    // The same handle comes back, so the caller must not dispose of this selection while the view
    // still displays it. The selection set next is copied and may be disposed of at once.
    EXPECT_EQ(view_->dance_display_hndl_get_f(), display);
    DS_DANCE_SELECTION_TYPE_STRUCT** selection = dn_dance_selection_create_f();
    // Selects dancer 1 for frame 0 only. It is not the first dancer, so a view that fell back on
    // dancer 0 would fail the checks below.
    ASSERT_FALSE(dn_dance_selection_set_e(selection, 1, 0, 0));
    view_->dance_selection_set(selection);
    EXPECT_NE(view_->dance_selection_get_f(), selection);
    EXPECT_EQ(view_->dancer_get_f(), dn_dancer_hndl_indexed_get_f(doc, 1));
    dn_dance_selection_dispose(selection);
    EXPECT_EQ(view_->dancer_get_f(), dn_dancer_hndl_indexed_get_f(doc, 1)) << "the copy outlives the caller's";
    JTS_JOINTS_SELECTION_TYPE_STRUCT** joints =
        jts_joint_selection_create_f(dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(doc, 1)));
    jts_joint_selection_set(joints, 1, 1);
    // Null is a valid argument here and means no joint selection; for the joints display further
    // down, null changes nothing.
    EXPECT_EQ(view_->joints_selection_set_e(nullptr), nullptr);
    EXPECT_EQ(view_->joints_selection_get_f(), nullptr);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** kept = view_->joints_selection_set_e(joints);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, joints);
    // Handing the view its own selection returns the same handle. Disposing of the old one before
    // copying the new would destroy the argument in this case.
    EXPECT_EQ(view_->joints_selection_set_e(kept), kept);
    EXPECT_EQ(view_->joint_selected_get_f(), 1);
    // Unlike the dance display, the joints display is copied, which is why the caller's selection
    // can be disposed of below.
    view_->joints_display_hndl_set(joints);
    EXPECT_NE(view_->joints_display_hndl_get_f(), joints);
    JTS_JOINTS_SELECTION_TYPE_STRUCT** shown = view_->joints_display_hndl_get_f();
    view_->joints_display_hndl_set(nullptr);
    EXPECT_EQ(view_->joints_display_hndl_get_f(), shown) << "null leaves the display";
    jts_joint_selection_dispose(joints);
    // Showing one joint also selects it: both the display and the selection move from joint 1 to
    // joint 0.
    view_->joint_display(0);
    EXPECT_EQ(jts_joint_selected_get_f(view_->joints_display_hndl_get_f()), 0);
    EXPECT_EQ(view_->joint_selected_get_f(), 0);
}

TEST_F(AnimationView, SettingsWithoutANameTakeTheRenderersAndKeepIt)
{
    const int32_t doc = new_dance();
    make_view(doc, &r_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
    ASSERT_NE(settings, nullptr);
    r_.clear();
    EXPECT_TRUE(view_->render_settings_hndl_set(settings));
    EXPECT_EQ(view_->renderer_get_f(), &r_);
    // The renderer was kept and not let go and bound again, and the settings reached it through a
    // single parameters_set_f call.
    EXPECT_EQ(r_.count("exit_f"), 0);
    EXPECT_EQ(r_.count("parameters_set_f"), 1);
    // The view filled in the name in the caller's own settings, so it is read from there. From
    // then on these settings name a renderer, and later use compares against that name.
    auto* name = reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*rst_render_name_get_f(settings));
    EXPECT_STREQ(name->name, "Recording Renderer");
    EXPECT_EQ(view_->render_settings_hndl_get_f(), settings);
}

TEST_F(AnimationView, AStillFrameErrorIsShownInTheViewAndCleared)
{
    const int32_t doc = new_dance(1);
    make_view(doc, &r_);
    root->visable_set(1);
    view_->visable_set(1);
    // A dancer's drawing posts an error half-way through the frame.
    vw_view_window_interupt_redraw_function_set([]() -> uint8_t {
        em_error_report_with_string("the figure is damaged");
        return 0;
    });
    r_.clear();
    view_->current_view_push_set();
    view_->draw();
    ve_view_class::current_view_pop();
    vw_view_window_interupt_redraw_clear();
    EXPECT_FALSE(em_error_occurred_f());
    // The frame that was started is still stopped exactly once in spite of the error, so the
    // renderer is not left inside an open frame.
    EXPECT_EQ(r_.count("rendering_stop_f"), 1);
    EXPECT_EQ(r_.count("parameters_set_f"), 1);
}

namespace {

// Adds a fake clock and a recorder to the view tests, so that playback does not depend on the
// speed of the machine.
class Playing : public AnimationView {
protected:
    void SetUp() override
    {
        AnimationView::SetUp();
        pl::clock_use_fake(true);
        pl::clock_advance(5000);
        frames_recorder::frames = 0;
        frames_recorder::fail_at = -1;
        frames_recorder::rects.clear();
    }
    void TearDown() override
    {
        // The base goes first so that the view, and any playback it still has, is taken down
        // before the real clock returns.
        AnimationView::TearDown();
        pl::clock_use_fake(false);
    }
    // A dance of two dancers turning and walking over frames 0 to 4, played by the view
    // into a recorder of 320 x 240.
    void start(int fail_at)
    {
        const int32_t doc = new_dance(2);
        dn_dance_frame_rate_set(doc, 3600);
        for (int d = 0; d < 2; ++d) {
            DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, d);
            drf_dancer_frame_location_set(dancer, 0, float(d), 0.0f, 1);
            drf_dancer_frame_location_set(dancer, 4, float(d) + 1.0f, 2.0f, 1);
        }
        make_view(doc, &r_);
        // Playback needs a pixmap that is not null, but nothing in these tests reads it. The
        // static gives an address that stays valid after start returns.
        static int dummy_pixels;
        r_.pixmap = reinterpret_cast<DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE*>(&dummy_pixels);
        ASSERT_TRUE(view_->animate_start_f(0, 4, nullptr, false));
        da_animate_data_hndl_type state = view_->animate_data_get_f();
        ASSERT_NE(state, nullptr);
        // With the timer off, one animate_step_f call runs through the range although the test
        // does not move the fake clock.
        da_animate_data_get(state)->head.use_timer = 0;
        auto* recorder = new frames_recorder;
        recorder->set_size(320, 240);
        frames_recorder::fail_at = fail_at;
        da_dance_animate_recorder_obj_set(state, recorder);
        // Drops the calls made by binding and starting, so the counts in the tests cover playback
        // alone.
        r_.clear();
    }
};

} // namespace

TEST_F(Playing, EveryFrameGoesToTheRecorderAtItsSizeAndPlaybackEnds)
{
    start(-1);
    const int16_t result = view_->animate_step_f();
    EXPECT_EQ(result, AMV_PLAY_RANGE_ENDED);
    EXPECT_FALSE(view_->animating_f());
    // The range 0 to 4 holds five frames; the check asks for at least four, and the counts below
    // are measured against the number really recorded.
    EXPECT_GE(frames_recorder::frames, 4);
    for (const gm_2d_rect_type& rect : frames_recorder::rects) {
        EXPECT_EQ(rect.right - rect.left, 320);
        EXPECT_EQ(rect.bottom - rect.top, 240);
    }
    // Each recorded frame was drawn in its own bracket through the off-screen pixmap, with
    // both dancers and their joints under their pick ids.
    EXPECT_EQ(r_.count("offscreen_pixmap_use"), 1);
    EXPECT_EQ(r_.count("offscreen_pixmap_release"), 1);
    EXPECT_EQ(r_.count("pixmap_lock_f"), frames_recorder::frames);
    EXPECT_GE(r_.count("rendering_start_f"), frames_recorder::frames);
    // Two dancers of two joints each give four objects a frame.
    EXPECT_EQ(r_.count("object_3d_submit_f"), 4 * frames_recorder::frames);
    EXPECT_EQ(r_.count("group_begin_f"), r_.count("group_end_f"));
    // Stopping never gives the renderer back.
    EXPECT_EQ(r_.count("exit_f"), 0);
    EXPECT_EQ(view_->renderer_get_f(), &r_);
    // The dancers moved: dancer 1's place goes from x 1 towards x 2.
    std::vector<double> xs;
    // Dancer 1 walks from x 1 to x 2, while dancer 0 walks from 0 to 1 and can meet this range
    // only at its end. The first place is therefore expected to be smaller than the last.
    for (const auto& c : r_.calls)
        if (c.name == "translate_f" && c.numbers[2] >= 0.0 && c.numbers[0] >= 1.0 && c.numbers[0] <= 2.0)
            xs.push_back(c.numbers[0]);
    ASSERT_GE(xs.size(), 2u);
    EXPECT_LT(xs.front(), xs.back());
}

TEST_F(Playing, AFailingRecorderStopsPlaybackWithItsErrorShown)
{
    start(1);
    // Static because the hook is a plain function pointer, and a lambda turned into one cannot
    // capture a local. It is cleared by hand since it would keep its text if the test were run
    // again.
    static std::string shown;
    shown.clear();
    hk_hooks.error_display = []() -> int16_t {
        char text[256] = {0};
        em_error_message_get(text, 256);
        shown = text;
        return 1;
    };
    const int16_t result = view_->animate_step_f();
    hk_hooks.error_display = nullptr;
    EXPECT_NE(shown.find("the movie file is full"), std::string::npos) << shown;
    EXPECT_EQ(result, AMV_PLAY_FAILED);
    EXPECT_FALSE(view_->animating_f());
    // Frames 0 and 1 reached the recorder, and none was tried after the failure.
    EXPECT_EQ(frames_recorder::frames, 2);
    EXPECT_FALSE(em_error_occurred_f()) << "shown, then cleared";
    // The off-screen pixmap is released on the failing path too, just as when the range ends
    // normally.
    EXPECT_EQ(r_.count("offscreen_pixmap_release"), 1);
    EXPECT_EQ(r_.count("exit_f"), 0);
}

TEST_F(Playing, ARedrawWhilePlayingDrawsOneFrameAndKeepsPlaying)
{
    start(-1);
    da_dance_animate_recorder_obj_set(view_->animate_data_get_f(), nullptr);
    root->visable_set(1);
    view_->visable_set(1);
    view_->current_view_push_set();
    view_->draw();
    ve_view_class::current_view_pop();
    EXPECT_TRUE(view_->animating_f());
    // A redraw gives one frame and returns, unlike animate_step_f, which goes on until the range
    // ends, an event waits or something fails.
    EXPECT_EQ(r_.count("rendering_start_f"), 1);
    view_->animate_stop();
    EXPECT_FALSE(view_->animating_f());
    EXPECT_EQ(view_->renderer_get_f(), &r_);
}

namespace {
// At file level because the texture hook is a plain function pointer and its lambda cannot capture
// a counter.
int g_movie_steps = 0;
}

TEST_F(AnimationView, WithTexturesOffNoMovingPictureAdvances)
{
    const int32_t doc = new_dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    ASSERT_TRUE(jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(dancer), pix_pixmap_create_f(), 1));
    make_view(doc, &r_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(view_->render_settings_hndl_set(settings));
    g_movie_steps = 0;
    drt_pixmap_frame_set_hook = [](pix_pixmap_hndl, int32_t, int32_t) {
        ++g_movie_steps;
        return false;
    };
    // The same view and settings are used for both passes. The second, with textures on, shows
    // that the hook is reached at all, without which the zero of the first would prove nothing.
    for (bool textures : {false, true}) {
        ASSERT_TRUE(rst_render_attributes_set_f(nullptr, doc, 0, textures, 1, 1, 0, 2));
        // Set to 0 after the settings change, so that only the steps made by textures_update are
        // counted.
        g_movie_steps = 0;
        view_->textures_update(3, true, false);
        EXPECT_EQ(g_movie_steps, textures ? 1 : 0);
    }
    drt_pixmap_frame_set_hook = nullptr;
}

TEST_F(AnimationView, SettingsNamingAnotherRendererReplaceTheViewsRenderer)
{
    // The built-in renderer that takes over here learns about its view through these hooks, which
    // the recording renderer does not need. They are global and are emptied at the end of the
    // test.
    rnv_view_hooks_install();
    const int32_t doc = new_dance(1);
    make_view(doc, &r_);
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
    ASSERT_NE(settings, nullptr);
    auto* name = reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*rst_render_name_get_f(settings));
    std::strcpy(name->name, "Another Renderer");
    r_.clear();
    EXPECT_TRUE(view_->render_settings_hndl_set(settings));
    // The old one is let go; with no component of that name, the built-in one draws.
    EXPECT_EQ(r_.count("exit_f"), 1);
    // recorded_view::next still holds the recorder, so getting any other renderer shows that the
    // name in the settings decided, not the view's renderer_choose_f.
    llri_low_level_renderer_intf* now = view_->renderer_get_f();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, &r_);
    EXPECT_NE(dynamic_cast<rgl_renderer_opengl_class*>(now), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    // A still frame draws through it.
    view_->frame_set(0);
    EXPECT_TRUE(view_->submit_f());
    rvw_view_hooks = {};
}

TEST_F(Playing, AWaitingEventHandsControlBackWithPlaybackKept)
{
    start(-1);
    da_dance_animate_recorder_obj_set(view_->animate_data_get_f(), nullptr);
    pl::Event key{};
    key.what = pl::event_key_down;
    pl::post_event(key);
    pl::clock_advance(20);
    EXPECT_EQ(view_->animate_step_f(), AMV_PLAY_EVENT_PENDING);
    EXPECT_TRUE(view_->animating_f()) << "the next idle pass goes on from here";
    // The waiting key is noticed before a frame is begun, so nothing is left half drawn when
    // control goes back.
    EXPECT_EQ(r_.count("rendering_start_f"), 0);
    EXPECT_EQ(r_.count("exit_f"), 0);
    pl::window_layer_reset();
}

TEST_F(AnimationView, HidingShowingAndShowingOneDancer)
{
    const int32_t doc = new_dance(3);
    make_view(doc, &r_);
    r_.clear();
    view_->hide();
    const auto hidden = calls_named(r_, "parameter_set_f");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0][0], double(LLRI_PARAMETER_DISABLE));
    EXPECT_EQ(calls_named(r_, "color_background_set"), (std::vector<std::vector<double>>{{1, 1, 1, 1}}));
    r_.clear();
    view_->show();
    EXPECT_EQ(first_call(r_, "parameter_set_f")->numbers[0], double(LLRI_PARAMETER_ENABLE));
    EXPECT_EQ(r_.count("resize"), 1);
    // One dancer at the shown frame: selected and displayed alone, every joint drawn.
    view_->frame_set(7);
    view_->dancer_display(dn_dancer_hndl_indexed_get_f(doc, 2));
    EXPECT_EQ(view_->dancer_get_f(), dn_dancer_hndl_indexed_get_f(doc, 2));
    DS_DANCE_SELECTION_TYPE_STRUCT** shown = view_->dance_display_hndl_get_f();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(dn_dance_selection_count_get_f(shown), 1);
    int32_t start = -1, end = -1;
    EXPECT_TRUE(dn_dance_selection_get_f(shown, 2, &start, &end));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 7);
    // A null joints display means that every joint is drawn, whereas the joints selection exists
    // but is empty, which reads as joint -1.
    EXPECT_EQ(view_->joints_display_hndl_get_f(), nullptr);
    ASSERT_NE(view_->joints_selection_get_f(), nullptr);
    EXPECT_EQ(view_->joint_selected_get_f(), -1);
    r_.clear();
    EXPECT_TRUE(view_->submit_f());
    std::vector<double> figures;
    // Each dancer has a block of 32000 pick ids, so dividing and rounding down gives the dancer's
    // index: ids from 64000 up to 95999 belong to dancer 2. Its two joints give the two entries,
    // and no other dancer appears.
    for (const auto& c : r_.calls)
        if (c.name == "id_set") figures.push_back(std::floor(c.numbers[0] / 32000));
    EXPECT_EQ(figures, (std::vector<double>{2, 2}));
    // Another dance: the renderer forgets what it kept of this one.
    r_.clear();
    view_->animation_set(new_dance(1));
    EXPECT_EQ(r_.count("retained_objects_clear_f"), 1);
}

namespace {

TEST_F(AnimationView, ThePickRayThroughAPixelFollowsTheViewsAspect)
{
    const int32_t doc = new_dance(1);
    // make_view is not used because its view is 300 x 200; this test needs a width of exactly
    // twice the height.
    recorded_view::next = &r_;
    auto* view = new recorded_view;
    view->init_animation_view_e(root, 5, 0, 0, 200, 400, doc);
    view_ = view;
    gm_2d_rect_type b{};
    view->bounds_get(&b);
    ASSERT_EQ(b.right - b.left, 400);
    ASSERT_EQ(b.bottom - b.top, 200);
    // Pixel (300, 50) of a 400 x 200 view under a vertical field of one radian: a point
    // 5 ahead of the eye that shows there lies 5 tan(0.5) right and 2.5 tan(0.5) up.
    coord3 start{}, end{};
    view->point_ray_get(300.0f, 50.0f, &start, &end);
    // Half the field is 0.5 radian, so 5 ahead the view reaches 5 tan(0.5) up and, being twice as
    // wide, 10 tan(0.5) right. The pixel lies halfway out from the centre in both directions,
    // which gives 2.5 and 5 times tan(0.5). Pixel rows count downwards, so row 50 is above the
    // middle.
    const double t = std::tan(0.5);
    ASSERT_GT(end.z - start.z, 0.0f);
    // Scales the ray to a depth of 5, so the check holds whatever length the view gives its rays.
    // The assertion before it keeps the divisor from being zero.
    const double along = 5.0 / (end.z - start.z);
    EXPECT_NEAR((end.x - start.x) * along, 5.0 * t, 1e-4);
    EXPECT_NEAR((end.y - start.y) * along, 2.5 * t, 1e-4);
    // The middle pixel looks straight ahead.
    view->point_ray_get(200.0f, 100.0f, &start, &end);
    EXPECT_NEAR(end.x - start.x, 0.0, 1e-6);
    EXPECT_NEAR(end.y - start.y, 0.0, 1e-6);
}

TEST_F(AnimationView, AClickWithoutARendererIsLeftToTheBase)
{
    const int32_t doc = new_dance(1);
    make_view(doc, &r_);
    view_->renderer_set(nullptr);
    gm_2d_point_type at{};
    at.x = 100;
    at.y = 100;
    EXPECT_EQ(view_->on_mouse_down(&at, 0, 10), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(view_->drag_mode_get_f(), 0);
    EXPECT_EQ(dn_dance_selection_count_get_f(view_->dance_selection_get_f()), 0);
    // A dance without dancers leaves the click to the base too.
    const int32_t empty = new_dance(0);
    view_->animation_set(empty);
    // The renderer is put back so that the missing dancers are the only reason left for refusing
    // the click.
    view_->renderer_set(&r_);
    r_.clear();
    EXPECT_EQ(view_->on_mouse_down(&at, 0, 20), VE_MOUSE_NOT_HANDLED);
    EXPECT_EQ(r_.count("selection_start_f"), 0) << "no pick pass";
}

} // namespace
