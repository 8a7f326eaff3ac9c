// The animation preview panel and the figure joint-selection view over the built-in
// renderer: what the panel shows for each kind of file and whose documents it lets go
// of, its placement in a dialog fitted to the screen, the host's veto on playing, and
// the joint-selection view's box, drag messages and picking.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app_animation_preview_panel.h"
#include "dc_documents.h"
#include "dn_test_figure.h"
#include "dnd_dance_document.h"
#include "fp_file_path.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "fjs_figure_joint_selection_view.h"
#include "jts_joint_selection.h"
#include "pl_resources.h"
#include "rb_rotate_bar.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "smc_small_controls.h"
#include "solid_figure.h"
#include "stage_fixture.h"
#include "sub_submitters.h"
#include "sv_stage_view.h"
#include "tv_test_support.h"
#include "txv_text_view.h"

using solid_figure::tall_figure;

namespace {

constexpr int16_t kDialogTemplate = 3980;
constexpr int16_t kPanelId = 40;

// Takes x first, while the platform mouse point in pl::test_set_mouse is written {y, x}; the tests
// below convert between the two orders by hand. Values are narrowed to 16 bits.
gm_2d_point_type xy(int32_t x, int32_t y)
{
    gm_2d_point_type p{};
    p.x = int16_t(x);
    p.y = int16_t(y);
    return p;
}

// A dialog-like host: it answers the panel's question with `reply` and records what its
// children told it.
class HostWindow : public vwc_view_window_class {
public:
    // The default of 0 is neither of the two named replies, and the panel treats it as permission
    // to play.
    int32_t reply = 0;
    std::vector<std::pair<int32_t, int32_t>> messages;  // (message, argument)
    // Every message is recorded, but just the play question gets the chosen reply; the others are
    // answered with 0. The panel and the joint-selection view both report here, as children of the
    // window.
    int32_t childs_message_f(ve_view_class*, int32_t message, int32_t argument) override
    {
        messages.emplace_back(message, argument);
        return message == APP_MESSAGE_PLAY_ASK ? reply : 0;
    }
};

class PreviewTest : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the setup would go on over a half-built fixture.
        if (HasFatalFailure()) return;
        rst_render_settings_types_register();
        jts_joint_selection_types_register();
        rnv_view_hooks_install();
        rb_zb_item_tables_install();
        // The pick ids are shared by all animation views, so they are reset to keep one test's
        // picks from affecting the next.
        amv_animation_view_class::pick_ids_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        dir_ = tv_test_temp_dir();
        const std::string path = dir_ + "/preview_dialog.json";
        // Two placeholders of the panel: one near the top of the screen, one near its
        // bottom; their own bottoms lie far below where a fitted panel ends.
        std::ofstream(path) << R"({
          "DITL": [
            {"id": 3980, "name": "preview dialog", "items": [
              {"type": 8, "rect": [40, 10, 890, 310], "text": "preview"},
              {"type": 8, "rect": [780, 10, 890, 310], "text": "preview"}
            ]}
          ]
        })";
        int16_t error = 0;
        std::string message;
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
    }
    void TearDown() override
    {
        // Windows go first, while the hooks their views may call are still installed and the base
        // fixture is still up. This also disposes the hosts the tests create with new and leave
        // open.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        rvw_view_hooks = {};
        ssb_stage_floor_hooks = {};
        // The simulated mouse is global: a test that stops in the middle of a drag would otherwise
        // leave the button down for the next one.
        pl::test_set_mouse({0, 0}, false);
        StageTest::TearDown();
    }
    HostWindow* host(int16_t width = 420, int16_t height = 340)
    {
        auto* window = new HostWindow;
        // The rectangle is ordered top, left, bottom, right, so the height goes into the third
        // value and the width into the fourth.
        gm_2d_rect_type r = {60, 60, int16_t(60 + height), int16_t(60 + width)};
        const int32_t index = window->init_view_window(2, -1, &r, 0, "Preview", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        vw_view_window_show(index);
        return window;
    }
    // The second to last argument, 0, leaves out the viewing controls; the layout test passes 1
    // there to get them. The result may be null after a failed check, so callers assert on it.
    app_animation_preview_panel_class* panel(HostWindow* window)
    {
        auto* p = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
            window, kPanelId, APP_PANEL_KIND, 0, 0, 0, 0, 0, 1);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // A panel in a new host showing the dance saved under `name`, which it opened itself.
    app_animation_preview_panel_class* panel_showing_saved_dance(const std::string& name)
    {
        app_animation_preview_panel_class* p = panel(host());
        if (!p) return nullptr;
        // The saved file is closed again before the panel opens it, so the panel has to open a
        // document of its own. That is why it must report it as both owned and native.
        const FM_FILE_IDENTIFIER_TYPE file = saved_dance(name);
        EXPECT_EQ(p->open_f(&file), 1);
        EXPECT_GE(p->document_id_get_f(), 0);
        EXPECT_EQ(p->document_owned_get_f(), 1);
        EXPECT_EQ(p->document_native_get_f(), 1);
        return p;
    }
    // A dance of one tall figure standing at (x, z) lifted by `altitude`, unpinned, keyed
    // at frames 0 and 8.
    int32_t figure_dance(float x = 0.0f, float z = 0.0f, float altitude = 0.5f)
    {
        int32_t doc = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &doc));
        EXPECT_GE(doc, 0);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(doc, tall_figure());
        EXPECT_NE(dancer, nullptr);
        dr_dancer_pin_to_floor_set(dancer, false);
        drf_dancer_frame_location_set(dancer, 0, x, z, 1);
        drf_dancer_frame_altitude_set(dancer, 0, altitude, 1);
        dn_test::put_turn(dancer, 0, 0);
        dn_test::put_turn(dancer, 8, 0x2000);
        // Called after the keys are in place. The last key is at frame 8, which makes frame 8 the
        // dance's last frame, a fact the playback-end test depends on.
        dn_dance_number_of_frames_update_f(doc);
        return doc;
    }
    // The dance saved to a file of its own, then closed; the file's identifier.
    FM_FILE_IDENTIFIER_TYPE saved_dance(const std::string& name)
    {
        const int32_t doc = figure_dance();
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        EXPECT_FALSE(dc_document_save_as_file_e(doc, &file));
        EXPECT_FALSE(em_error_occurred_f());
        // Closing the document matters to the callers: the file then belongs to no open document,
        // and documents_open counts just what the panel opens later.
        dc_document_dispose(doc);
        return file;
    }
    // Written in binary mode so the altered bytes of a dance file reach the disk unchanged.
    FM_FILE_IDENTIFIER_TYPE file_with(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/" + name).c_str()));
        return file;
    }
    // Counts the document ids that still have a handle. Comparing it with 0 or 1 shows whether the
    // panel let go of its document, which the panel's own id of -1 would not prove.
    static int32_t documents_open()
    {
        int32_t count = 0;
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) ++count;
        return count;
    }
    // Accepts null, so a view the panel did not create counts as not visible.
    static bool visible(ve_view_class* view) { return view && view->visable_f(); }

    std::string dir_;
};

} // namespace

TEST_F(PreviewTest, ThePanelIsLaidOutWithItsViewAndHiddenButtons)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->animation_view_get_f(), nullptr) << "the built-in renderer gives an animation view";
    EXPECT_EQ(p->stage_view_get_f(), nullptr);
    EXPECT_EQ(p->main_view_get_f(), p->animation_view_get_f());
    EXPECT_EQ(p->animation_view_get_f()->disable_editing_get_f(), 1);
    EXPECT_EQ(p->document_id_get_f(), -1);
    // Without viewing controls: one rotate bar beside the buttons, the view 16 short of
    // the bottom only.
    EXPECT_EQ(p->view_control_get_f(), p->child_find_f(APP_ITEM_ROTATE_BAR));
    EXPECT_EQ(p->child_find_f(APP_ITEM_TURN_BAR), nullptr);
    gm_2d_rect_type panel_box{}, view_box{};
    p->bounds_get(&panel_box);
    p->animation_view_get_f()->bounds_get(&view_box);
    // Without viewing controls the view gives up 16 pixels at the bottom and none at the right, so
    // the right edges are equal here; the second panel below loses 16 there too.
    EXPECT_EQ(view_box.bottom, panel_box.bottom - 16);
    EXPECT_EQ(view_box.right, panel_box.right);
    // With no document there is nothing to play or show, so both buttons, the main view and the
    // message view all start hidden. The casts give the list one element type.
    for (ve_view_class* hidden : {static_cast<ve_view_class*>(p->play_button_get_f()),
                                  static_cast<ve_view_class*>(p->stop_button_get_f()), p->main_view_get_f(),
                                  static_cast<ve_view_class*>(p->message_view_get_f())})
        EXPECT_FALSE(visible(hidden));

    // With viewing controls the view leaves 16 pixels at the right as well.
    auto* q = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
        window, 80, APP_PANEL_KIND, 0, 0, 0, 0, 1, 1);
    ASSERT_NE(q, nullptr);
    q->animation_view_get_f()->bounds_get(&view_box);
    q->bounds_get(&panel_box);
    EXPECT_EQ(view_box.right, panel_box.right - 16);
    EXPECT_EQ(q->view_control_get_f(), q->child_find_f(APP_ITEM_TURN_BAR));
    for (int16_t item : {APP_ITEM_TILT_BAR, APP_ITEM_ZOOM_BAR}) EXPECT_NE(q->child_find_f(item), nullptr) << item;
}

TEST_F(PreviewTest, OpeningEachKindOfFile)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    const FM_FILE_IDENTIFIER_TYPE dance_file = saved_dance("walk.dnc");
    // A job file: a dance file whose header says kind 8.
    std::string job_bytes;
    {
        char path[1024] = {0};
        ASSERT_TRUE(fm_file_identifier_path_get_f(&dance_file, path, sizeof path));
        std::ifstream in(path, std::ios::binary);
        job_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Checked first because bytes 2 and 3 are overwritten next; they hold the kind as a 16-bit
        // number, high byte first, so 0 and 8 read as kind 8.
        ASSERT_GT(job_bytes.size(), 4u);
        job_bytes[2] = 0;
        job_bytes[3] = 8;
    }
    const FM_FILE_IDENTIFIER_TYPE job = file_with("render.job", job_bytes);
    const FM_FILE_IDENTIFIER_TYPE notes = file_with("notes.txt", "just some words, not a dance\n");
    FM_FILE_IDENTIFIER_TYPE folder{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&folder, dir_.c_str()));

    // What each file gives, after the panel first shows the dance file.
    struct row {
        const char* what;
        const FM_FILE_IDENTIFIER_TYPE* file;
        uint8_t result;
        bool keeps_the_dance;  // the dance shown before stays
        bool says_why;         // the message view shows the error
    };
    FM_FILE_IDENTIFIER_TYPE missing{};
    // An identifier can be made for a path with no file behind it, so the failure comes from
    // opening the file and not from this call.
    ASSERT_TRUE(fm_file_identifier_from_path_f(&missing, (dir_ + "/gone.dnc").c_str()));
    // A folder or a job file is turned down before the shown dance is touched. An unreadable text
    // file and a missing file get further: the dance is released and nothing replaces it. Only the
    // missing file returns 1, with its error as the panel's text.
    const row rows[] = {
        {"a folder", &folder, 0, true, false},
        {"a job file", &job, 0, true, false},
        {"a text file no filter reads", &notes, 0, false, false},
        // The error becomes the panel's text, so it counts as shown.
        {"a file that is not there", &missing, 1, false, true},
    };
    for (const row& r : rows) {
        // Each case starts by showing the dance again, so it does not depend on what the case
        // before left in the panel.
        ASSERT_EQ(p->open_f(&dance_file), 1);
        const int32_t shown = p->document_id_get_f();
        ASSERT_GE(shown, 0) << r.what;
        EXPECT_EQ(p->document_native_get_f(), 1);
        EXPECT_EQ(p->document_owned_get_f(), 1);
        EXPECT_TRUE(p->animation_view_get_f()->animating_f()) << "showing starts playback";
        EXPECT_TRUE(visible(p->stop_button_get_f()));
        EXPECT_FALSE(visible(p->play_button_get_f()));

        EXPECT_EQ(p->open_f(r.file), r.result) << r.what;
        // The panel has to deal with errors itself; one left pending would surface in an unrelated
        // later call.
        EXPECT_FALSE(em_error_occurred_f()) << r.what;
        EXPECT_EQ(visible(p->message_view_get_f()), r.says_why) << r.what;
        if (r.says_why) {
            EXPECT_GT(p->message_view_get_f()->text_length_get_f(), 0) << r.what;
        }
        if (r.keeps_the_dance) {
            EXPECT_EQ(p->document_id_get_f(), shown) << r.what;
            // A kept dance is still open at this point, so it is closed by hand to make the final
            // count of 0 hold for both kinds of case.
            p->close();
        } else {
            EXPECT_EQ(p->document_id_get_f(), -1) << r.what;
            EXPECT_FALSE(visible(p->main_view_get_f())) << r.what;
            EXPECT_FALSE(visible(p->play_button_get_f()) || visible(p->stop_button_get_f())) << r.what;
        }
        EXPECT_EQ(documents_open(), 0) << r.what << ": the panel's dance is released";
    }
}

TEST_F(PreviewTest, AnUnsavedDanceIsShownAsACopyAndAnUnsavedNonDanceIsNot)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    const int32_t dance = figure_dance();
    FM_FILE_IDENTIFIER_TYPE unsaved{};
    // Returns false because the dance was never saved, yet it fills in an identifier that the next
    // check recognises as not a real file. That identifier is what lets the panel find the open
    // document.
    EXPECT_FALSE(dc_document_file_identifier_get_f(dance, &unsaved)) << "it has no file";
    ASSERT_TRUE(fmi_file_identifier_not_real_file_f(&unsaved));

    EXPECT_EQ(p->open_f(&unsaved), 1);
    const int32_t copy = p->document_id_get_f();
    ASSERT_GE(copy, 0);
    EXPECT_NE(copy, dance);
    EXPECT_EQ(dn_dancer_count_get_f(copy), 1);
    EXPECT_EQ(p->document_owned_get_f(), 1);
    // The copy is owned, because the panel made it, but not native, because it was not opened from
    // a dance file. The two flags answer different questions and must not be merged.
    EXPECT_EQ(p->document_native_get_f(), 0);

    // A document of another kind without a file: nothing changes.
    int32_t other = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_JOB, &other));
    FM_FILE_IDENTIFIER_TYPE other_file{};
    EXPECT_FALSE(dc_document_file_identifier_get_f(other, &other_file));
    ASSERT_TRUE(fmi_file_identifier_not_real_file_f(&other_file));
    // Turned down with 0, and the copy stays shown: a refused request must not cost the panel its
    // current document.
    EXPECT_EQ(p->open_f(&other_file), 0);
    EXPECT_EQ(p->document_id_get_f(), copy);
    p->close();
    EXPECT_EQ(dc_document_hndl_get_f(copy), nullptr) << "the copy was the panel's";
    EXPECT_NE(dc_document_hndl_get_f(dance), nullptr) << "the user's dance stays";
}

TEST_F(PreviewTest, AnOpenDanceIsShownItselfAndOnlyThePanelsReferenceIsDropped)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    const FM_FILE_IDENTIFIER_TYPE file = saved_dance("open.dnc");
    const int32_t open = dc_document_open(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(open, 0);
    // The starting count is remembered because the test itself holds the document open; what
    // matters is the panel's difference from it, one more while shown and none after close.
    const int32_t references = dc_document_reference_count_get_f(open);

    EXPECT_EQ(p->open_f(&file), 1);
    EXPECT_EQ(p->document_id_get_f(), open);
    EXPECT_EQ(dc_document_reference_count_get_f(open), references + 1);
    // Asked again for the same file, the panel still holds one reference only.
    EXPECT_EQ(p->open_f(&file), 1);
    // A second open that added a reference without dropping the first would show references + 2
    // here, and one close would then leave the document held.
    EXPECT_EQ(dc_document_reference_count_get_f(open), references + 1);
    p->close();
    EXPECT_EQ(p->document_id_get_f(), -1);
    ASSERT_NE(dc_document_hndl_get_f(open), nullptr);
    EXPECT_EQ(dc_document_reference_count_get_f(open), references);
}

// Takes a host's document through close, a change to none and the disposal of the window. After
// each, the document must still exist, and its reference count must be what it was before the
// panel saw it.
TEST_F(PreviewTest, AHostsDocumentIsNeverReleasedByThePanel)
{
    app_animation_preview_panel_class* p = panel_showing_saved_dance("mine.dnc");
    ASSERT_NE(p, nullptr);
    const int32_t made = p->document_id_get_f();

    // A dialog hands in its own document, with unsaved changes and no extra reference.
    const int32_t hosts = figure_dance(0.25f);
    // Marked as changed so that a panel which saved or reset the document would be noticed by the
    // later check of the flag.
    dc_document_changed_set(hosts);
    const int32_t references = dc_document_reference_count_get_f(hosts);
    EXPECT_EQ(p->document_change_f(hosts), 1);
    EXPECT_EQ(dc_document_hndl_get_f(made), nullptr) << "what the panel made went with the change";
    EXPECT_EQ(p->document_owned_get_f(), 0);

    // Whatever takes it away from the panel leaves the host's document as it was.
    p->close();
    // Calling close does not even remove a host's document from the panel; document_change_f with
    // -1 does. For a document the panel opened itself, close is enough to bring the id to -1.
    EXPECT_EQ(p->document_id_get_f(), hosts);
    EXPECT_EQ(p->document_change_f(-1), 1);
    ASSERT_NE(dc_document_hndl_get_f(hosts), nullptr);
    EXPECT_EQ(dc_document_reference_count_get_f(hosts), references);
    EXPECT_EQ(dc_document_changed_get_f(hosts), 1);
    EXPECT_EQ(p->document_change_f(hosts), 1);
    vw_view_window_dispose(p->window_id_find_f());
    ASSERT_NE(dc_document_hndl_get_f(hosts), nullptr) << "disposing the panel keeps it too";
    EXPECT_EQ(dc_document_reference_count_get_f(hosts), references);
}

TEST_F(PreviewTest, AroundTheProgramsOwnOpeningOnlyADanceFileIsLetGoAndReopened)
{
    app_animation_preview_panel_class* p = panel_showing_saved_dance("bracket.dnc");
    ASSERT_NE(p, nullptr);
    p->file_open_begin();
    EXPECT_EQ(p->document_id_get_f(), -1);
    EXPECT_EQ(documents_open(), 0) << "the file is free for the program";
    p->file_open_end();
    // Just checked to be a valid id: the file is opened anew, so the document need not get its
    // former id.
    EXPECT_GE(p->document_id_get_f(), 0) << "shown again";
    EXPECT_EQ(documents_open(), 1);

    // A document handed in by a host is neither let go nor reopened.
    const int32_t hosts = figure_dance();
    // This change also releases the reopened dance, which is why one open document remains, the
    // host's.
    ASSERT_EQ(p->document_change_f(hosts), 1);
    EXPECT_EQ(documents_open(), 1);
    p->file_open_begin();
    p->file_open_end();
    EXPECT_EQ(p->document_id_get_f(), hosts);
    EXPECT_EQ(documents_open(), 1);
}

TEST_F(PreviewTest, WithoutRenderingTheStageViewShowsAndPlaysTheFile)
{
    HostWindow* window = host();
    // This creation function gives a panel without the renderer, so a stage view takes the place
    // of the animation view. The two exclude each other, and main_view_get_f returns whichever
    // exists.
    auto* p = app_animation_preview_panel_class::animation_preview_panel_create_f(window, kPanelId, APP_PANEL_KIND, 0,
                                                                                  0, 0, 0);
    ASSERT_NE(p, nullptr);
    svc_stage_view_class* stage = p->stage_view_get_f();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(p->animation_view_get_f(), nullptr);
    EXPECT_EQ(p->main_view_get_f(), stage);
    EXPECT_EQ(svc_stage_view_paths_flag_get_f(stage), 2);
    const FM_FILE_IDENTIFIER_TYPE file = saved_dance("staged.dnc");
    ASSERT_EQ(p->open_f(&file), 1);
    const int32_t shown = p->document_id_get_f();
    ASSERT_GE(shown, 0);
    EXPECT_EQ(stage->document_id_get_f(), shown);
    EXPECT_TRUE(stage->playing_f());
    EXPECT_TRUE(visible(stage));
    EXPECT_TRUE(visible(p->stop_button_get_f()));
    // The playback data's handle serves as an identity mark: restarting would create new data, so
    // an unchanged handle shows that playback simply went on.
    const da_animate_data_hndl_type playing = stage->animate_data_get_f();
    EXPECT_EQ(p->document_change_f(shown), 1);
    EXPECT_EQ(stage->animate_data_get_f(), playing) << "the same document changes nothing";
    p->close();
    EXPECT_FALSE(stage->playing_f());
    EXPECT_EQ(p->document_id_get_f(), -1);
    EXPECT_EQ(documents_open(), 0);
}

TEST_F(PreviewTest, TheSameDocumentDoesNotRestartPlayback)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    const int32_t doc = figure_dance();
    ASSERT_EQ(p->document_change_f(doc), 1);
    amv_animation_view_class* view = p->animation_view_get_f();
    const da_animate_data_hndl_type playing = view->animate_data_get_f();
    // Must not be null, or the later comparison could pass on two null handles.
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(p->document_change_f(doc), 1);
    EXPECT_EQ(view->animate_data_get_f(), playing);
    // Takes the test's document away from the panel before the fixture is torn down; as a host's
    // document it stays open.
    p->document_change_f(-1);
}

// Drives the panel through childs_message_f, as its buttons and view do. Each way of starting must
// ask the host first, and a denial has to leave the view stopped with the play button still in
// place.
TEST_F(PreviewTest, TheHostMayForbidPlaying)
{
    HostWindow* window = host();
    app_animation_preview_panel_class* p = panel(window);
    ASSERT_NE(p, nullptr);
    const int32_t doc = figure_dance();
    ASSERT_EQ(p->document_change_f(doc), 1);
    amv_animation_view_class* view = p->animation_view_get_f();
    ve_view_class* play = p->play_button_get_f();
    ve_view_class* stop = p->stop_button_get_f();
    // The stop button stops and brings back the play button.
    p->childs_message_f(stop, 0, 0);
    EXPECT_FALSE(view->animating_f());
    EXPECT_TRUE(visible(play));
    EXPECT_FALSE(visible(stop));

    struct row {
        int32_t reply;
        bool plays;
    };
    // The reply of 0 stands for a host that does not handle the question; it must not block
    // playing.
    for (const row& r : {row{APP_REPLY_PLAY_DENIED, false}, row{APP_REPLY_PLAY_ALLOWED, true}, row{0, true}}) {
        window->reply = r.reply;
        // Cleared per reply so that the count of two questions below covers this round's two
        // attempts and nothing earlier.
        window->messages.clear();
        // The play button, then the view's own request (a double-click on nothing).
        for (ve_view_class* asker : {play, static_cast<ve_view_class*>(view)}) {
            if (asker == view)
                p->childs_message_f(view, AMV_MESSAGE_PLAYBACK_START, 0);
            else
                p->childs_message_f(play, 0, 0);
            EXPECT_EQ(view->animating_f(), r.plays) << r.reply;
            EXPECT_EQ(visible(stop), r.plays) << r.reply;
            EXPECT_EQ(visible(play), !r.plays) << r.reply;
            // Stops after each attempt so the second one also starts from rest. Without it, the
            // view's request would find playback already running and prove nothing.
            p->animate_stop();
        }
        int asked = 0;
        // Other messages from children may be recorded too, so just the play questions are
        // counted.
        for (const auto& m : window->messages) asked += m.first == APP_MESSAGE_PLAY_ASK;
        EXPECT_EQ(asked, 2) << "the host is asked before each play";
    }
    // Playback that ends by itself shows the play button again.
    ASSERT_TRUE(p->childs_message_f(play, 0, 0) == 0 && view->animating_f());
    // Stops the view directly, past the panel's stop button, so the buttons can be right only if
    // the view tells the panel about it.
    view->animate_stop();
    EXPECT_TRUE(visible(play));
    EXPECT_FALSE(visible(stop));
    p->document_change_f(-1);
}

// The dark pixels of the square the play and stop buttons share, in the window's image.
int dark_pixels_in_button_square(HostWindow* window, app_animation_preview_panel_class* p)
{
    gm_2d_rect_type square{};
    p->play_button_get_f()->bounds_get(&square);
    const pl::PixelBuffer b = pl::window_backing(window->window_number_get_f());
    int dark = 0;
    for (int32_t y = square.top; y < square.bottom && y < b.height; ++y)
        for (int32_t x = square.left; x < square.right && x < b.width; ++x) {
            const uint8_t* px = b.pixels + y * b.row_bytes + x * 4;
            if (int(px[0]) + int(px[1]) + int(px[2]) < 150) ++dark;
        }
    return dark;
}

TEST_F(PreviewTest, WhenPlaybackEndsThePlayButtonIsDrawnWhereTheStopButtonWas)
{
    HostWindow* window = host();
    auto* p = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_f(
        window, kPanelId, APP_PANEL_KIND, 0, 0, 0, 0, 1, 1);
    ASSERT_NE(p, nullptr);
    const int32_t doc = figure_dance();
    DS_DANCE_SELECTION_TYPE_STRUCT** last = dn_dance_selection_create_f();
    // Selects frames from 8 up to 9, the dance's last frame alone, so playback is over after one
    // step instead of running through the dance.
    ASSERT_FALSE(dn_dance_selection_set_e(last, 0, 8, 9));
    // Set before the document, because showing a document starts playback at once; set afterwards,
    // the selection would come too late for that first play.
    p->animation_selection_set(last);
    ASSERT_EQ(p->document_change_f(doc), 1);
    ASSERT_TRUE(p->animation_view_get_f()->animating_f());
    // The program's loop plays the dance's last frame (in the redraw of the view the
    // play left to be drawn) and the view tells the panel it stopped. The stop icon is a
    // filled square of 100 dark pixels, the play icon a triangle of 42: the play icon is
    // drawn there now.
    p->animation_view_get_f()->touch(nullptr);
    pump_updates();
    ASSERT_FALSE(p->animation_view_get_f()->animating_f());
    const int after_end = dark_pixels_in_button_square(window, p);
    // The limits lie between the possible results: 0 if nothing was drawn, 42 for the play
    // triangle and 100 for the stop square. An icon drawn over the other without erasing it would
    // also exceed 80.
    EXPECT_GE(after_end, 30) << "the play icon is drawn";
    EXPECT_LE(after_end, 80) << "and not the stop icon";
    // Repeats the change by way of the buttons. Both ways of stopping must leave the same picture,
    // so the counts are compared exactly.
    p->childs_message_f(p->play_button_get_f(), 0, 0);
    p->childs_message_f(p->stop_button_get_f(), 0, 0);
    pump_updates();
    EXPECT_EQ(dark_pixels_in_button_square(window, p), after_end) << "stopped by the stop button";
    p->document_change_f(-1);
    // The panel was given this handle, so it has to let go of it before the selection is disposed
    // on the next line.
    p->animation_selection_set(nullptr);
    dn_dance_selection_dispose(last);
}

TEST_F(PreviewTest, FittedToTheScreenThePanelEndsAboveItsBottom)
{
    // A screen 900 high and 1280 wide, in the order top, left, bottom, right. Fitting works with
    // 860 as the lowest usable line, which is 40 above the screen's bottom.
    pl::test_set_screens({pl::Rect{0, 0, 900, 1280}});
    HostWindow* window = host();
    ASSERT_TRUE(window->template_set_f(kDialogTemplate));
    struct row {
        int16_t item;
        uint8_t fit;
        bool made;
        int16_t top, bottom;
    };
    // Item 1 starts at 40, so 860 - 40 = 820 would be free, and the cap of 400 puts its bottom at
    // 440. Unfitted, it keeps the 890 of the template. The two items that give no panel must not
    // raise an error either.
    const row rows[] = {
        {1, 1, true, 40, 440},    // capped at 400 high
        {2, 1, false, 0, 0},      // 860 - 780 = 80 is too little
        {1, 0, true, 40, 890},    // unfitted: the item's own rectangle
        {3, 1, false, 0, 0},      // no such item
    };
    for (const row& r : rows) {
        auto* p = app_animation_preview_panel_class::animation_preview_panel_create_with_viewing_controls_from_template_f(
            window, r.item, APP_PANEL_KIND, 1, 1, r.fit);
        EXPECT_EQ(p != nullptr, r.made) << r.item << " " << int(r.fit);
        EXPECT_FALSE(em_error_occurred_f());
        if (!p) continue;
        EXPECT_EQ(p->id_get_f(), r.item);
        gm_2d_rect_type anchors{};
        p->bound_relative_get(&anchors);
        EXPECT_EQ(anchors.top, r.top);
        EXPECT_EQ(anchors.bottom, r.bottom);
        // Disposed at once because a later row makes a panel for item 1 again in the same window.
        p->dispose();
    }
    // The screen list is global, so the simulated one is taken away again for the tests that
    // follow.
    pl::test_set_screens({});
}

// ---- the joint-selection view ----

class JointSelectionTest : public PreviewTest {
protected:
    // Gives a view on one dancer at frames 0 to 1. The order counts: zoom_to_fit_f comes last
    // because it can fit only what the document and the shown selection already define.
    fjs_figure_joint_selection_view_class* joint_view(HostWindow* window, int32_t doc, int32_t dancer_id = 0)
    {
        auto* view = fjs_figure_joint_selection_view_class::joint_selection_create_f(window, 7, 0, 0, 300, 300, doc);
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        view->animation_set(doc);
        DS_DANCE_SELECTION_TYPE_STRUCT** shown = dn_dance_selection_create_f();
        EXPECT_FALSE(dn_dance_selection_set_e(shown, dancer_id, 0, 1));
        view->dance_display_hndl_set(shown);
        view->zoom_to_fit_f(0);
        return view;
    }
};

TEST_F(JointSelectionTest, TheBoxIsTheFiguresAsItStandsAtTheOrigin)
{
    HostWindow* window = host();
    // Placed far from the origin and lifted, so that an offset left out on any axis shows up as an
    // error of 120, 30 or 5, far above the tolerance of 1e-3.
    const int32_t doc = figure_dance(120.0f, 30.0f, 5.0f);
    fjs_figure_joint_selection_view_class* view = joint_view(window, doc);
    ASSERT_NE(view, nullptr);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    EXPECT_EQ(view->dancer_get_f(), dancer);
    // The animation view's box of the dancer where it stands.
    float box[6];
    // The six numbers are the smallest x, y, z followed by the largest, so y is found at 1 and 4
    // and z at 2 and 5.
    ASSERT_TRUE(dn_dance_frame_bounding_box_get_f(doc, 0, view->dance_display_hndl_get_f(), box));
    // The height is read from the dancer's own vertical channel instead of taking the 5 passed in,
    // so the test does not depend on how an altitude is stored.
    const float lift = drf_dancer_frame_value_get_f(dancer, 0.0f, DRF_CHANNEL_VERTICAL);
    ASSERT_NEAR(box[0], 120.0f - 0.125f, 1e-3);
    coord3 minimum{}, maximum{};
    ASSERT_TRUE(view->contents_bounds_3d_get_f(0, &minimum, &maximum));
    // x 119.875 .. 120.125 where it stands is -0.125 .. 0.125 at the origin.
    EXPECT_NEAR(minimum.x, -0.125f, 1e-3);
    EXPECT_NEAR(maximum.x, 0.125f, 1e-3);
    // The view's box is the standing box moved back by the dancer's position: the lift comes off y
    // here, and 30 comes off z below.
    EXPECT_NEAR(minimum.y, box[1] - lift, 1e-3);
    EXPECT_NEAR(maximum.y, box[4] - lift, 1e-3);
    EXPECT_NEAR(minimum.z, box[2] - 30.0f, 1e-3);
    EXPECT_NEAR(maximum.z, box[5] - 30.0f, 1e-3);

    // Without a dancer shown: no box, no dancer.
    view->dance_display_hndl_set(nullptr);
    EXPECT_EQ(view->dancer_get_f(), nullptr);
    // Filled with 7 so that the check after the failing call can tell whether the output was left
    // alone.
    coord3 untouched{7, 7, 7};
    EXPECT_FALSE(view->contents_bounds_3d_get_f(0, &untouched, &untouched));
    EXPECT_FLOAT_EQ(untouched.x, 7.0f);
    // An empty one is the same.
    view->dance_display_hndl_set(dn_dance_selection_create_f());
    EXPECT_EQ(view->dancer_get_f(), nullptr);
    EXPECT_TRUE(solid_figure::drawn_figure_pixels(view).empty()) << "only the background is drawn";
}

TEST_F(JointSelectionTest, DragsTellTheParentEachMoveAndTheRelease)
{
    HostWindow* window = host();
    const int32_t doc = figure_dance();
    fjs_figure_joint_selection_view_class* view = joint_view(window, doc);
    ASSERT_NE(view, nullptr);
    gm_2d_point_type at = xy(5, 5);
    pl::test_set_mouse({at.y, at.x}, true);
    EXPECT_EQ(view->mouse_down_f(&at, 0, 100), VE_MOUSE_TRACK) << "a click on nothing still tracks";
    // Drops whatever the press itself sent, so the messages below come from the moves and the
    // release.
    window->messages.clear();
    struct row {
        int32_t dx, dy;
    };
    // The negative values check that signs survive being packed into one 32-bit argument. The last
    // row does not move at all, and still the parent must get a message for it.
    for (const row& r : {row{4, -2}, row{-3, 7}, row{0, 0}}) {
        gm_2d_point_type next = xy(at.x + r.dx, at.y + r.dy);
        EXPECT_EQ(view->mouse_move_f(&next, 0, 101), VE_MOUSE_TRACK);
        ASSERT_FALSE(window->messages.empty());
        EXPECT_EQ(window->messages.back().first, FJS_MESSAGE_MOVED);
        const gm_2d_point_type moved = fjs_movement_get(window->messages.back().second);
        EXPECT_EQ(moved.y, r.dy) << r.dx << "," << r.dy;
        EXPECT_EQ(moved.x, r.dx) << r.dx << "," << r.dy;
        // Movement is measured from the previous point, not from the press. The first row goes
        // from (5, 5) to (9, 3) and the second on to (6, 10), which must be reported as (-3, 7)
        // and not as the total of (1, 5).
        at = next;
    }
    pl::test_set_mouse({at.y, at.x}, false);
    EXPECT_EQ(view->mouse_up_f(&at, 0, 102), VE_MOUSE_HANDLED);
    EXPECT_EQ(window->messages.back(), std::make_pair(FJS_MESSAGE_RELEASED, 0));
}

TEST_F(JointSelectionTest, AClickPicksAJointThroughTheRendererAndPlacesTheHitPoint)
{
    HostWindow* window = host();
    // Far from the middle of the floor: the view draws the figure at its origin anyway.
    const int32_t doc = figure_dance(3.0f, -2.0f);
    fjs_figure_joint_selection_view_class* view = joint_view(window, doc);
    ASSERT_NE(view, nullptr);
    std::vector<gm_2d_point_type> pixels = solid_figure::drawn_figure_pixels(view);
    ASSERT_FALSE(pixels.empty()) << "the figure is drawn in the view";
    int64_t sx = 0;
    int16_t top = 32767, bottom = -32768;
    for (const auto& p : pixels) sx += p.x;
    // The average column of the drawn pixels, used as the figure's middle. The sum is kept in 64
    // bits and narrowed after the division.
    const int16_t middle = int16_t(sx / int64_t(pixels.size()));
    for (const auto& p : pixels)
        if (p.x == middle) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
    // Kept to show later that picking is not an edit: neither the undo state nor the changed flag
    // may move.
    const int16_t undo_before = (*dc_document_hndl_get_f(doc))->undo_state;

    // The view looks at the origin: the figure's feet stand in its middle row, its upper
    // joints reach towards the top. A click low on the figure and one high on it pick
    // through the renderer the joint whose box, drawn at the origin, holds the hit point.
    std::vector<int16_t> picked;
    // Each click goes 3 pixels inside the figure's lowest or highest pixel in that column, so it
    // lands on the figure and not on its edge.
    for (const gm_2d_point_type& click : {xy(middle, bottom - 3), xy(middle, top + 3)}) {
        gm_2d_point_type at = click;
        pl::test_set_mouse({at.y, at.x}, true);
        // The presses come at times 1000 and 2000, each released one tick later, which keeps the
        // two clicks apart in time.
        EXPECT_EQ(view->mouse_down_f(&at, 0, 1000 * int32_t(picked.size() + 1)), VE_MOUSE_TRACK);
        pl::test_set_mouse({at.y, at.x}, false);
        view->mouse_up_f(&at, 0, 1000 * int32_t(picked.size() + 1) + 1);
        const int16_t selected = view->joint_selected_get_f();
        int32_t figure = -1, joint = -1;
        // The last pick id is shared by the animation view class. Decoding it shows that the
        // view's selected joint came from the renderer's pick.
        figure_selection_decode(amv_animation_view_class::last_pick_id_get_f(), &figure, &joint);
        EXPECT_EQ(figure, 0);
        EXPECT_EQ(joint, selected);
        coord3 hit{};
        view->hit_point_get(&hit);
        EXPECT_EQ(view->hit_point_enable_get_f(), 1);
        // The figure reaches 0.125 to either side of its middle, so 0.13 allows for a hit anywhere
        // across it. A hit point where the dancer stands would have x near 3.
        EXPECT_NEAR(hit.x, 0.0f, 0.13f) << "at the origin, not where the dancer stands";
        EXPECT_NEAR(hit.z, -0.125f, 0.02f) << "on the near face";
        // Each joint's box is 0.5 high and stacked on the one below: joint 0 covers y 0 to 0.5,
        // joint 2 covers 1.0 to 1.5. The extra 0.01 at both ends allows for rounding at the
        // borders between boxes.
        EXPECT_GE(hit.y, 0.5f * float(selected) - 0.01f);
        EXPECT_LE(hit.y, 0.5f * float(selected) + 0.51f);
        picked.push_back(selected);
    }
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[0], 0) << "the feet are the root's box";
    EXPECT_GT(picked[1], 0) << "higher up, a joint above the root";
    EXPECT_EQ(view->drag_mode_get_f(), 0) << "nothing dragged";
    EXPECT_EQ((*dc_document_hndl_get_f(doc))->undo_state, undo_before);
    EXPECT_EQ(dc_document_changed_get_f(doc), 0);

    // A click on empty space leaves the hit point where it was.
    coord3 kept{};
    view->hit_point_get(&kept);
    gm_2d_point_type empty = xy(2, 2);
    EXPECT_EQ(view->mouse_down_f(&empty, 0, 50000), VE_MOUSE_TRACK);
    view->mouse_up_f(&empty, 0, 50001);
    coord3 after{};
    view->hit_point_get(&after);
    // Compared exactly with the values from before the click: a miss must not move the hit point,
    // not even to the spot where the empty space was clicked.
    EXPECT_FLOAT_EQ(after.x, kept.x);
    EXPECT_FLOAT_EQ(after.y, kept.y);
    EXPECT_FLOAT_EQ(after.z, kept.z);
}
