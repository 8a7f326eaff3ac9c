// The video capture window: without a camera (this machine has none) it opens with a
// plain "no capture device" error, every button disabled and nothing recorded; fed by
// lavfi test sources in place of the camera and the sound input it previews the
// camera's pictures, records a movie that FFmpeg decodes with pictures and sound (its
// index first), and hands the file to the texture command only after it was written.
// A device that cannot be opened is said; so is a write that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "movie_clips.h"
#include "pl_capture.h"
#include "pl_files.h"
#include "pl_presenters.h"
#include "pmc_popup_menu.h"
#include "qtu_quicktime_utilities.h"
#include "toolbox_fixture.h"
#include "ut_utilities.h"
#include "vdw_video_window.h"

namespace {

constexpr const char* kCamera = "testsrc=size=160x120:rate=30";
constexpr const char* kTone = "sine=frequency=440:sample_rate=48000";
constexpr int16_t kTexture = 180;
constexpr int16_t kCameraWindowKind = 15;

// What the texture command was given, each time it ran.
std::vector<std::string> g_textures;

uint8_t texture_recorder(int16_t, intptr_t, int32_t, char mode)
{
    if (mode != CM_MODE_EXECUTE) return 1;
    const FM_FILE_IDENTIFIER_TYPE* file = cm_command_parameter_file_get_f();
    char path[4096] = "";
    if (file) fm_file_identifier_path_get_f(file, path, int32_t(sizeof path));
    g_textures.push_back(file ? path : "(no file)");
    return 1;
}

std::string error_message()
{
    char text[256] = "";
    em_error_message_get(text, int16_t(sizeof text));
    return text;
}

class CaptureWindow : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        qtu_test_reset();
        ct_command_tables_reset();
        vdw_video_windows_install();
        ct_command_function_install_f("bc_command_function_texture_set", texture_recorder);
        pl::presenters_use_script();
        pl::capture_test_sources_set("", "");
        qvv_capture_settings() = qvv_capture_settings_type{};
        g_textures.clear();
        dir_ = tv_test_temp_dir();
        em_error_reset();
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        pl::capture_test_sources_set("", "");
        qtu_test_reset();
        ct_command_tables_reset();
        em_error_reset();
    }

    // A camera window, shown and active under the capture window: the texture command's
    // table (its control commands) then targets it.
    void texture_target_open()
    {
        auto* window = new RecordingWindow;
        gm_2d_rect_type r = {200, 300, 400, 600};
        const int32_t index =
            window->init_view_window(kCameraWindowKind, -1, &r, 0, "Camera", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        ASSERT_NE(index, -1);
        vw_view_window_select(index);
        pump_updates();
    }

    // The capture window, opened as command 263 opens it (through the window registry's
    // class of the kind); what opening said is left on the error stack (the loop would
    // show it and reset the stack).
    vdw_video_window_class* open()
    {
        return vdw_video_window_open_f();
    }

    static void press(vdw_video_window_class* window, int16_t item)
    {
        window->childs_message_f(window->child_find_f(item), 0, 0);
    }

    // Runs the program's loop for about `ms` milliseconds.
    static void run_for(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            ev_event_handle_e(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    static std::string streams_of(const std::string& path)
    {
        const std::string command = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + path + "' 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char line[128];
        while (std::fgets(line, sizeof line, pipe)) out += line;
        pclose(pipe);
        return out;
    }

    std::string dir_;
};

TEST_F(CaptureWindow, WithoutACameraItSaysNoCaptureDeviceDisablesItsButtonsAndRecordsNothing)
{
    if (!pl::capture_cameras().empty()) GTEST_SKIP() << "this machine has a camera";
    texture_target_open();
    vdw_video_window_class* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(vdw_video_window_find_f(), window);
    EXPECT_EQ(window->kind_get_f(), VDW_WINDOW_KIND);
    EXPECT_EQ(window->window_layer_get_f(), VDW_LAYER);
    char title[VWC_TITLE_SIZE] = "";
    window->title_get(title);
    EXPECT_STREQ(title, "Video Capture");

    // One plain error in the platform's class.
    ASSERT_EQ(em_error_count_get_f(), 1);
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, QVV_ERROR_NO_DEVICE);
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
    EXPECT_EQ(error_message(), "No capture device: no camera was found.");
    em_error_reset();

    qvv_quicktime_vidio_view_class* view = window->video_view_get_f();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->grabber_present_f());
    EXPECT_EQ(view->message_get_f(), "No capture device\rno camera was found");
    for (int16_t item = VDW_ITEM_PREVIEW_ON; item <= VDW_ITEM_SETTINGS; ++item) {
        ve_view_class* button = window->child_find_f(item);
        ASSERT_NE(button, nullptr) << item;
        EXPECT_EQ(button->enable_get_f(), 0) << "button " << item;
    }
    // Even when its message comes, stop recording asks for no file and runs nothing.
    for (int16_t item = VDW_ITEM_PREVIEW_ON; item <= VDW_ITEM_SETTINGS; ++item) press(window, item);
    run_for(50);
    EXPECT_EQ(view->record_stop(), 0);
    EXPECT_EQ(pl::presenters_unanswered(), 0) << "a dialog was shown";
    EXPECT_TRUE(g_textures.empty());
    EXPECT_FALSE(em_error_occurred_f());

    // The buttons' titles, and the content: 5 pixels past the buttons (165, 360).
    char text[VIC_TITLE_SIZE] = "";
    static_cast<vic_view_item_class*>(window->child_find_f(VDW_ITEM_SETTINGS))->title_get(text);
    EXPECT_STREQ(text, "Settings");
    static_cast<vic_view_item_class*>(window->child_find_f(VDW_ITEM_RECORD_STOP))->title_get(text);
    EXPECT_STREQ(text, "Stop");
    gm_2d_rect_type content;
    wm_window_bounds_rect_get(window->wm_id_get_f(), &content);
    EXPECT_EQ(content.right - content.left, 170);
    EXPECT_EQ(content.bottom - content.top, 365);

    // Asked again (as command 263 asks), the one window comes forward.
    EXPECT_EQ(open(), window);
    int windows = 0;
    for (int32_t w = vw_view_window_find_f(-1, VDW_WINDOW_KIND, VW_FIND_FROM_START, 0); w >= 0;
         w = vw_view_window_find_f(-1, VDW_WINDOW_KIND, w, 0))
        ++windows;
    EXPECT_EQ(windows, 1);
    // The window kind's class is this window's, with its own layer, frame and size box.
    EXPECT_TRUE(vw_class_function_new_installed_f(VDW_WINDOW_KIND));
    EXPECT_EQ(window->resizeable_get_f(), 1);
}

TEST_F(CaptureWindow, FedByTestSourcesItPreviewsRecordsAMovieAndHandsItToTheTextureCommand)
{
    if (!movie_clips::ffmpeg_present()) GTEST_SKIP() << "ffprobe is needed to read the movie";
    pl::capture_test_sources_set(kCamera, kTone);
    texture_target_open();
    vdw_video_window_class* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    qvv_quicktime_vidio_view_class* view = window->video_view_get_f();
    ASSERT_TRUE(view->grabber_present_f());
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD)->enable_get_f(), 1);
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD_STOP)->enable_get_f(), 0);

    // The preview: the camera's 4:3 picture across the view's width, drawn from the
    // device's pictures (testsrc's bars are not one colour).
    run_for(300);
    const gm_2d_rect_type picture = view->picture_rect_get_f();
    gm_2d_rect_type all;
    view->bounds_get(&all);
    EXPECT_EQ(picture.right - picture.left, all.right - all.left);
    EXPECT_EQ(picture.bottom - picture.top, (all.right - all.left) * 3 / 4);
    std::vector<uint32_t> row;
    const int y = (picture.top + picture.bottom) / 2;
    for (int x = picture.left; x < picture.right; x += 10) row.push_back(pixel(window->window_id_get_f(), x, y));
    std::sort(row.begin(), row.end());
    EXPECT_GE(std::unique(row.begin(), row.end()) - row.begin(), 4) << "no picture of the camera";

    press(window, VDW_ITEM_RECORD);
    ASSERT_FALSE(view->recording_path_get_f().empty());
    const std::string recording = view->recording_path_get_f();
    EXPECT_EQ(recording.rfind(pl::private_temp_dir("tervaly") + "/", 0), 0u) << recording;
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD)->enable_get_f(), 0);
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD_STOP)->enable_get_f(), 1);
    EXPECT_EQ(window->child_find_f(VDW_ITEM_SETTINGS)->enable_get_f(), 0);
    run_for(1200);
    EXPECT_TRUE(g_textures.empty());

    const std::string saved = dir_ + "/captured.mov";
    pl::PresenterAnswer answer;
    answer.files = {saved};
    pl::presenter_answer_next(answer);
    press(window, VDW_ITEM_RECORD_STOP);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_EQ(pl::presenters_last_file_request().default_name, QVV_DEFAULT_MOVIE_NAME);
    // Self-contained, its index first, pictures and sound that FFmpeg decodes.
    const std::string bytes = movie_clips::file_bytes(saved);
    const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
    const std::string streams = streams_of(saved);
    EXPECT_NE(streams.find("video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
    EXPECT_GE(movie_clips::frames_decoded(saved), 20);
    // Then, and only then, the texture command has the file; the recording is gone.
    ASSERT_EQ(g_textures.size(), 1u);
    EXPECT_EQ(std::filesystem::weakly_canonical(g_textures[0]), std::filesystem::weakly_canonical(saved));
    EXPECT_FALSE(std::filesystem::exists(recording));
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD)->enable_get_f(), 1);
}

// A writer that fails, in place of the movie writer.
bool failing_writer(const std::vector<qtu_edit_type>&, const std::string&, std::string* error)
{
    if (error) *error = "the disk is full";
    return false;
}

TEST_F(CaptureWindow, AWriteThatFailsOrACancelledSaveRunsNoTextureCommand)
{
    pl::capture_test_sources_set(kCamera, "");
    texture_target_open();
    vdw_video_window_class* window = open();
    ASSERT_NE(window, nullptr);
    qvv_quicktime_vidio_view_class* view = window->video_view_get_f();
    ASSERT_TRUE(view->grabber_present_f());
    EXPECT_EQ(error_message(), "Capture failed: no sound input was found.");
    em_error_reset();

    // The write fails: said, no file, no texture command.
    qtu_hooks.movie_write = failing_writer;
    press(window, VDW_ITEM_RECORD);
    run_for(300);
    const std::string saved = dir_ + "/never.mov";
    pl::PresenterAnswer answer;
    answer.files = {saved};
    pl::presenter_answer_next(answer);
    EXPECT_EQ(view->record_stop(), 0);
    EXPECT_NE(error_message().find("the disk is full"), std::string::npos) << error_message();
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_TRUE(g_textures.empty());
    em_error_reset();

    // Cancelled: nothing written, no texture command, the recording let go.
    qtu_test_reset();
    press(window, VDW_ITEM_RECORD);
    run_for(300);
    const std::string recording = view->recording_path_get_f();
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(view->record_stop(), 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_TRUE(g_textures.empty());
    EXPECT_FALSE(std::filesystem::exists(recording));
}

TEST_F(CaptureWindow, ASoundInputThatCannotBeOpenedIsSaidAndPicturesAreStillRecorded)
{
    pl::capture_test_sources_set(kCamera, "no_such_source");
    vdw_video_window_class* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(em_error_count_get_f(), 1);
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    em_error_first_get(&code, &error_class, &level);
    EXPECT_EQ(code, QVV_ERROR_CHANNEL);
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
    EXPECT_EQ(error_message().rfind("Capture failed: the sound input \u201CTest tone\u201D cannot be opened: ", 0), 0u)
        << error_message();
    em_error_reset();
    EXPECT_EQ(window->child_find_f(VDW_ITEM_RECORD)->enable_get_f(), 1);

    // A camera that stops while the window is open is said in the idle pass.
    window->close_f(0);
    pl::capture_test_sources_set("testsrc=size=64x48:rate=30:duration=0.2", "");
    window = open();
    ASSERT_NE(window, nullptr);
    em_error_reset();  // no sound input: said at opening
    // (The loop would show the error and reset the stack: the idle pass is run here.)
    for (int i = 0; i < 300 && !em_error_occurred_f(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        window->video_view_get_f()->idle();
    }
    ASSERT_TRUE(em_error_occurred_f());
    em_error_first_get(&code, &error_class, &level);
    EXPECT_EQ(code, QVV_ERROR_CHANNEL);
    EXPECT_EQ(error_message(), "Capture failed: the camera \u201CTest pictures\u201D stopped: it sends nothing more.");
}

TEST_F(CaptureWindow, TheSettingsDialogListsTheDevicesAndOKOpensThemAgain)
{
    pl::capture_test_sources_set(kCamera, kTone);
    vdw_video_window_class* window = open();
    ASSERT_NE(window, nullptr);
    qvv_quicktime_vidio_view_class* view = window->video_view_get_f();
    ASSERT_TRUE(view->grabber_present_f());

    auto* dialog = new qvv_capture_settings_dialog_class;
    ASSERT_NE(dialog->settings_dialog_init_e(qvv_capture_settings()), -1);
    auto combo = [&](int16_t item) { return dynamic_cast<cmb_combo_box_class*>(dialog->child_find_f(item)); };
    auto rows = [&](int16_t item) {
        std::vector<std::string> out;
        char text[256];
        for (int16_t row = 0; combo(item) && combo(item)->row_string_get(row, text, int16_t(sizeof text)); ++row)
            out.push_back(text);
        return out;
    };
    EXPECT_EQ(rows(QVV_SETTINGS_ITEM_CAMERA), std::vector<std::string>{"Test pictures"});
    EXPECT_EQ(rows(QVV_SETTINGS_ITEM_SOUND), (std::vector<std::string>{"No sound", "Test tone"}));
    EXPECT_EQ(rows(QVV_SETTINGS_ITEM_SIZE),
              (std::vector<std::string>{"320 \u00D7 240", "640 \u00D7 480", "1280 \u00D7 720"}));
    EXPECT_EQ(combo(QVV_SETTINGS_ITEM_SOUND)->value_get_f(), 1);
    EXPECT_EQ(combo(QVV_SETTINGS_ITEM_SIZE)->value_get_f(), 1);
    combo(QVV_SETTINGS_ITEM_SOUND)->value_set(0);
    combo(QVV_SETTINGS_ITEM_SIZE)->value_set(0);
    EXPECT_TRUE(dialog->item_values_store_f());
    EXPECT_FALSE(dialog->settings_get_f().sound_wanted);
    EXPECT_EQ(dialog->settings_get_f().size.width, 320);
    EXPECT_EQ(dialog->settings_get_f().camera.name, "Test pictures");
    dialog->dispose();

    // Left with OK (Return), the devices are opened again on the settings.
    ASSERT_TRUE(pl::capture_has_sound(view->grabber_get_f()));
    qvv_capture_settings().sound_wanted = false;
    post_key(13, 0x24);
    press(window, VDW_ITEM_SETTINGS);
    ASSERT_TRUE(view->grabber_present_f());
    EXPECT_FALSE(pl::capture_has_sound(view->grabber_get_f()));
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
}

TEST(CaptureWindowCommands, TheTableBindsTheWindowKindInTheDocumentLayerAndEveryRowAnswersAsTheWindowSays)
{
    ct_command_tables_reset();
    vdw_video_windows_install();
    CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f("vdw_video_window_command_table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->target, CM_TARGET_WINDOW);
    EXPECT_EQ(table->window_kind, VDW_WINDOW_KIND);
    EXPECT_EQ(table->layer, 32000);
    struct row {
        int16_t command;
        const char* function;
        uint8_t ask;
    };
    const row rows[] = {
        {22, "vdw_video_window_command_function_rewind", 1}, {53, "vdw_video_window_command_function_last", 1},
        {20, "vdw_video_window_command_function_animate", 1}, {21, "vdw_video_window_command_function_stop", 1},
        {3, "vdw_video_window_command_function_close", 1},   {14, "vdw_video_window_command_function_copy", 0},
        {12, "vdw_video_window_command_function_undo", 0},   {15, "vdw_video_window_command_function_paste", 0},
        {16, "vdw_video_window_command_function_clear", 0},  {13, "vdw_video_window_command_function_cut", 0},
        {4, "vdw_video_window_command_function_save", 1},
    };
    int entries = 0;
    for (const CM_COMMAND_FUNCTION_TYPE* e = table->entries; e->command != CM_COMMAND_END; ++e) ++entries;
    EXPECT_EQ(entries, int(std::size(rows)));
    for (const row& r : rows) {
        const CM_COMMAND_FUNCTION_TYPE* found = nullptr;
        for (const CM_COMMAND_FUNCTION_TYPE* e = table->entries; e->command != CM_COMMAND_END; ++e)
            if (e->command == r.command) found = e;
        ASSERT_NE(found, nullptr) << r.command;
        EXPECT_STREQ(found->name, r.function);
        EXPECT_EQ(found->ask, r.ask) << r.function;
        ASSERT_NE(found->function, nullptr) << r.function << " is not installed";
        EXPECT_EQ(found->function(r.command, 0, -1, CM_MODE_ENABLE), 1) << r.function;
        EXPECT_EQ(found->function(r.command, 0, -1, 2), CM_MODE_NOT_SUPPORTED) << r.function;
    }
    ct_command_tables_reset();
}

} // namespace
