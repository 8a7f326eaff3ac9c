// The texture dialog's 3D view over the built-in renderer: where its eye starts, what a
// left-button drag reports to the dialog and what the mouse override gives the camera
// instead, the joint it shows and fits, and the frame its movie textures show.
#include <algorithm>
#include <string>
#include <vector>

#include "drt_dancer_textures.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "pix_pixmap.h"
#include "pl_presenters.h"
#include "rm_resources.h"
#include "tv_test_support.h"
#include "sf_stage_floor_figure.h"
#include "tdv_texture_dialog_view.h"
#include "texture_dialog_fixture.h"

namespace {

// One record of what the view told the dialog. The tests drive the view through its own mouse,
// cursor and draw calls, then read these records in sending order to see which calls reached the
// dialog, and with what packed argument.
struct message {
    int32_t what;
    int32_t argument;
};

// The view with its messages to the dialog written down instead of sent.
class probed_view : public tdv_texture_dialog_view_class {
public:
    int32_t parent_message_send_f(int32_t what, int32_t argument) override
    {
        // Nothing is passed on to a parent, so the view needs no real dialog, and the 0 returned
        // below is its answer to all messages.
        sent.push_back({what, argument});
        return 0;
    }
    std::vector<message> sent;
};

gm_2d_point_type at(int32_t x, int32_t y)
{
    gm_2d_point_type p{};
    p.x = int16_t(x);
    p.y = int16_t(y);
    return p;
}

class TextureDialogView : public TextureDialogBase {
protected:
    // The view goes before the base teardown, which disposes the windows and the dance it was
    // opened on. The hook is global, so leaving it set would let a later test call into this one's
    // lambda.
    void TearDown() override
    {
        if (view) view->dispose();
        view = nullptr;
        drt_pixmap_frame_set_hook = nullptr;
        TextureDialogBase::TearDown();
    }
    // A view in the camera window over the joint of the figure (or of the stage figure).
    probed_view* open(int32_t doc, int32_t w, bool stage, int16_t joint)
    {
        DT_DATA_HEADER_TYPE_STRUCT** figure =
            stage ? sf_stage_floor_figure_get_or_create_f(dn_dance_stage_floor_get_f(doc)) : dancer(doc);
        EXPECT_NE(figure, nullptr);
        if (!figure) return nullptr;
        // The joint is chosen in the skeleton of the figure picked above, so the same index works
        // for the dancer and the stage figure.
        JTS_JOINTS_SELECTION_TYPE_STRUCT** joints = only_joint(dr_dancer_skeleton_get_f(figure), joint);
        view = new probed_view;
        const bool made = view->texture_dialog_view_init_f(
            camera(w), 900, 20, 20, 220, 220, doc, only_dancer(stage ? TDV_STAGE_FIGURE_ID : dr_dancer_id_get_f(figure)),
            joints);
        // The joint selection is gone as soon as the view is set up, so what the tests see
        // afterwards cannot depend on this handle.
        jts_joint_selection_dispose(joints);
        // A failed setup is recorded but the view is still returned: a caller's null check stops
        // the test only when there was no figure.
        EXPECT_TRUE(made);
        EXPECT_FALSE(em_error_occurred_f());
        return view;
    }
    // Disposed by TearDown. A test that disposes it earlier must set it back to null, and must do
    // so before calling open() again, which overwrites the pointer.
    probed_view* view = nullptr;
};

TEST_F(TextureDialogView, TheEyeStandsFartherFromTheStageFigureThanFromAJoint)
{
    // Depth and eye go together: from the first row to the second the depth grows by 14000 and the
    // eye's z by 7, which is 2000 to the unit.
    struct Case {
        bool stage;
        int32_t depth;
        float eye_z;
    } cases[] = {{true, 10000, -5.0f}, {false, 24000, 2.0f}};
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage ? "stage figure" : "dancer");
        ASSERT_NE(open(doc, w, c.stage, 0), nullptr);
        EXPECT_EQ(view->origin_get_f(2), c.depth);
        coord3 eye{};
        view->camera_vectors_get(nullptr, nullptr, nullptr, &eye);
        EXPECT_FLOAT_EQ(eye.z, c.eye_z);
        EXPECT_FLOAT_EQ(eye.x, 0.0f);
        EXPECT_FLOAT_EQ(eye.y, 0.0f) << "the joint sits at the middle of the view";
        EXPECT_EQ(view->disable_editing_get_f(), 1);
        EXPECT_EQ(view->frame_get_f(), 0);
        view->dispose();
        view = nullptr;
    }
}

TEST_F(TextureDialogView, ADragIsReportedToTheDialogUntilTheMouseOverrideGivesItToTheCamera)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(open(doc, w, false, 1), nullptr);
    gm_2d_point_type p = at(100, 100);
    EXPECT_EQ(view->mouse_down_f(&p, 0, 1), VE_MOUSE_TRACK);
    // Steps count from the previous point, not from the press. From (100, 100) to (105, 93) is 5
    // across and -7 down; the next move, to (102, 93), is -3 and 0, where counting from the press
    // would give 2 and -7.
    p = at(105, 93);
    view->mouse_move_f(&p, 0, 2);
    p = at(102, 93);
    view->mouse_move_f(&p, 0, 3);
    view->mouse_up_f(&p, 0, 4);
    // One begin, two steps and one end: the release at the last move's point adds no step of its
    // own. The assertion also guards the indexing below.
    ASSERT_EQ(view->sent.size(), 4u);
    EXPECT_EQ(view->sent[0].what, TDV_MESSAGE_TRACK_BEGIN);
    EXPECT_EQ(view->sent[1].what, TDV_MESSAGE_DRAG_STEP);
    const tdv_drag_step_type first = tdv_drag_step_unpack(view->sent[1].argument);
    EXPECT_EQ(first.v, -7) << "upwards";
    EXPECT_EQ(first.h, 5);
    const tdv_drag_step_type second = tdv_drag_step_unpack(view->sent[2].argument);
    EXPECT_EQ(second.v, 0);
    EXPECT_EQ(second.h, -3);
    EXPECT_EQ(view->sent[3].what, TDV_MESSAGE_TRACK_END);

    // A cursor request goes to the dialog, which knows the mode.
    view->sent.clear();
    view->cursor_set(&p, 0, 5);
    ASSERT_EQ(view->sent.size(), 1u);
    EXPECT_EQ(view->sent[0].what, TDV_MESSAGE_CURSOR);

    view->mouse_override_set(1);
    EXPECT_EQ(view->mouse_override_get_f(), 1);
    // Drops the cursor message, so that anything found after the drag was sent during it.
    view->sent.clear();
    coord3 before{};
    view->camera_vectors_get(nullptr, nullptr, nullptr, &before);
    const int32_t origin_before[2] = {view->origin_get_f(0), view->origin_get_f(1)};
    p = at(100, 100);
    view->mouse_down_f(&p, 0, 10);
    p = at(140, 130);
    view->mouse_move_f(&p, 0, 11);
    view->mouse_up_f(&p, 0, 12);
    EXPECT_TRUE(view->sent.empty()) << "the dialog hears nothing of the camera's drag";
    coord3 after{};
    view->camera_vectors_get(nullptr, nullptr, nullptr, &after);
    // Either the eye or the view's origin may have changed; the check does not pin down which of
    // them a drag of 40 across and 30 down moves.
    EXPECT_TRUE(after.x != before.x || after.y != before.y || view->origin_get_f(0) != origin_before[0] ||
                view->origin_get_f(1) != origin_before[1])
        << "the drag moved the camera";
}

TEST_F(TextureDialogView, ADragStepPacksBothDirectionsWithTheirSigns)
{
    // Mixed signs show that a negative half does not spill into the other. The last row shows
    // clamping to 16 bits: -40000 becomes -32768, where plain truncation would give 25536.
    struct Case {
        int32_t v, h;
        int16_t want_v, want_h;
    } cases[] = {{0, 0, 0, 0}, {-1, 1, -1, 1}, {300, -400, 300, -400}, {-40000, 40000, -32768, 32767}};
    for (const Case& c : cases) {
        const tdv_drag_step_type step = tdv_drag_step_unpack(tdv_drag_step_pack(c.v, c.h));
        EXPECT_EQ(step.v, c.want_v) << c.v;
        EXPECT_EQ(step.h, c.want_h) << c.h;
    }
}

TEST_F(TextureDialogView, TheViewShowsTheSelectedJointAloneAndFitsItsPartObject)
{
    const int32_t doc = figure_dance();
    const int32_t w = camera_window(doc);
    ASSERT_NE(open(doc, w, false, 2), nullptr);
    EXPECT_EQ(view->dancer_get_f(), dancer(doc));
    coord3 low{}, high{};
    ASSERT_TRUE(view->contents_bounds_3d_get_f(0, &low, &high));
    // The box is 1/4 wide and 1/2 high; the figure's scale is the dancer's.
    const float s = view->dancer_scale_get_f();
    EXPECT_NEAR(high.x - low.x, 0.25f * s, 1e-3f);
    EXPECT_NEAR(high.y - low.y, 0.5f * s, 1e-3f);
    float m[4][4];
    ASSERT_TRUE(view->selected_joint_matrix_get_f(m));
    // The scale sits on the diagonal and the translation in row 3, so a posed joint would show up
    // as a nonzero m[3][1].
    EXPECT_FLOAT_EQ(m[0][0], s);
    EXPECT_FLOAT_EQ(m[3][1], 0.0f) << "in the joint's own frame, not where the pose puts it";

    // The joint alone is drawn: its box fills the fitted view's middle.
    view->zoom_to_fit_f(0);
    const std::vector<gm_2d_point_type> covered = solid_figure::drawn_figure_pixels(view);
    // A lower bound rather than an exact count, so small changes in how edges are filled do not
    // matter, while an empty or tiny picture fails.
    EXPECT_GT(covered.size(), 200u);
}

TEST_F(TextureDialogView, MovieTexturesShowFrameZeroInTheViewAndTheWindowsFrameInTheCamera)
{
    pix_pixmap_types_register();
    jat_joint_attributes_types_register();
    const int32_t doc = figure_dance();
    ASSERT_TRUE(jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(dancer(doc)), pix_pixmap_create_f(), 1));
    const int32_t w = camera_window(doc);
    // Static so that the lambda below can use it without a capture. It outlives the test body,
    // hence the clear before use.
    static std::vector<int32_t> frames;
    frames.clear();
    drt_pixmap_frame_set_hook = [](pix_pixmap_hndl, int32_t frame, int32_t) {
        frames.push_back(frame);
        // True reports a changed picture, which the stamp check at the end relies on.
        return true;
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** settings = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
    ASSERT_TRUE(rst_render_attributes_set_f(nullptr, doc, 0, 1, 1, 1, 0, 2));
    for (int32_t frame : {3, 6}) {
        frames.clear();
        dw_dance_window_current_frame_set(w, frame);
        camera(w)->animation_view_get_f()->draw();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back(), frame) << "the camera's texture steps with the frame";
    }
    // Read after the camera's draws, so their changes to the stamp do not count towards the final
    // check.
    const int32_t stamp = (*jot_joint_texture_get_from_dancer_f(dancer(doc), 1))->changed_stamp;
    ASSERT_NE(open(doc, w, false, 1), nullptr);
    // The view gets the same settings record that was changed for the camera above.
    ASSERT_TRUE(view->render_settings_hndl_set(settings));
    view->show();
    frames.clear();
    // The window was left at frame 6, so a 0 here cannot have come from it. Clearing after show()
    // keeps out any frames set while showing.
    view->draw();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), 0) << "the dialog's view always shows frame 0";
    EXPECT_GT((*jot_joint_texture_get_from_dancer_f(dancer(doc), 1))->changed_stamp, stamp)
        << "a changed picture makes the renderer read the texture again";
}

TEST_F(TextureDialogView, ThePicturePromptOffersPicturesAndMoviesThenAnyFile)
{
    ASSERT_FALSE(rm_program_resource_files_open_e());
    pl::presenters_use_script();
    const std::string path = tv_test_temp_dir() + "/wall.png";
    // A refusal sits between two acceptances. The third round repeats the filter check: a list
    // built again on top of the old one would no longer count 2.
    for (bool ok : {true, false, true}) {
        pl::PresenterAnswer answer;
        answer.ok = ok;
        answer.files = {path};
        pl::presenter_answer_next(answer);
        FM_FILE_IDENTIFIER_TYPE file{};
        fmi_file_identifier_null_set(&file);
        EXPECT_EQ(cui_prompt_for_image_f(&file), ok);
        if (!ok) continue;
        char chosen[4096] = "";
        ASSERT_TRUE(fm_file_identifier_path_get_f(&file, chosen, int32_t(sizeof chosen)));
        EXPECT_EQ(std::string(chosen), path);
        const pl::FileDialogRequest request = pl::presenters_last_file_request();
        ASSERT_EQ(request.filters.size(), 2u) << "the map is made once and kept";
        EXPECT_EQ(request.filters[0].label, "Pictures and Movies");
        EXPECT_FALSE(request.filters[0].extensions.empty());
        EXPECT_EQ(request.filters[1].extensions, std::vector<std::string>{"*"});
    }
    // A prompt that never asked for a file would leave its queued answer behind.
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

} // namespace
