// A recorded export started from a real stage window: the window's own playback hands
// every frame of the range to the recorder, a dance already playing in one of its
// windows is refused and nothing is written, and a dance clocked by a soundtrack gives a
// movie with its sound. From a camera window, the export records with the render
// settings the export dialog chose.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "acw_animation_camera_window.h"
#include "amv_animation_view.h"
#include "dnt_dance_timer.h"
#include "jts_joint_selection.h"
#include "rst_render_settings.h"
#include "rvw_view_hooks.h"
#include "ws_window_save.h"
#include "dw_dance_window.h"
#include "ef_export_file.h"
#include "ef_export_file_recorders.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "ief_image_file_write.h"
#include "qm_quicktime_movie.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "stage_fixture.h"
#include "tim_timer.h"
#include "tv_test_support.h"
#include "../timers/sound_files.h"

namespace {

constexpr int32_t kPngSequence = int32_t(fourcc("PNG "));

class ExportFromAStageWindow : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(preferences_create(), nullptr);
        flt_test_reset();
        ef_test_reset();
        efo_export_file_options_types_register();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        qtg_export_file_formats_register_f();
        ef_recorder_formats_register();
        out_ = tv_test_temp_dir() + "/out";
        std::filesystem::create_directories(out_);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        em_error_reset();
        ef_test_reset();
        flt_test_reset();
        rvw_view_hooks = {};
        StageTest::TearDown();
    }

    // The dance's own export options, set up as the export command leaves them for the
    // window, recording the format over frames [start, end].
    DT_DATA_DIRECTORY_TYPE_STRUCT** options_of(int32_t document, int32_t window, int32_t format, int32_t start,
                                               int32_t end)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(document);
        EXPECT_NE(directory, nullptr);
        efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
        ef_export_file_options_hndl_initialize(options, document, window);
        (*options)->file_format = format;
        (*options)->all_frames = 0;
        (*options)->start_frame = start;
        (*options)->end_frame = end;
        (*options)->inbetween_frames = 0;
        (*options)->open_after_export = 0;
        return directory;
    }
    FM_FILE_IDENTIFIER_TYPE file(const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE f{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&f, (out_ + "/" + name).c_str()));
        return f;
    }
    // Runs the program's loop until the window's play has ended.
    static void play_out(int32_t window)
    {
        for (int pass = 0; pass < 20000 && dw_dance_window_animate_data_get_f(window); ++pass) ev_event_handle_e(0);
        EXPECT_EQ(dw_dance_window_animate_data_get_f(window), nullptr) << "the play did not end";
    }
    std::vector<std::string> written() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string probe(const std::string& path, const std::string& what)
    {
        FILE* pipe = popen(("ffprobe -v error " + what + " -of csv=p=0 '" + path + "'").c_str(), "r");
        if (!pipe) return {};
        std::string out;
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) out += line;
        pclose(pipe);
        return out;
    }
    static std::string pending_error()
    {
        char message[256] = "";
        return em_error_occurred_f() ? em_error_message_get(message, sizeof message) : "";
    }
    std::string out_;
};

} // namespace

// Export from the stage window as the export command starts it: the window plays the
// range once, on the recording clock, and every frame reaches the file.
TEST_F(ExportFromAStageWindow, TheWindowsPlayRecordsEveryFrameOfTheRange)
{
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    const int32_t document = dance(1, 10);
    const int32_t window = stage_window(document);
    ASSERT_NE(window, -1);
    pump_updates();

    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_of(document, window, EF_FORMAT_MOVIE, 2, 8);
    FM_FILE_IDENTIFIER_TYPE movie = file("stage.mov");
    ASSERT_EQ(ef_export_image_file_f(document, window, &movie, directory), EF_RECORDING_STARTED) << pending_error();
    EXPECT_NE(dw_dance_window_animate_data_get_f(window), nullptr);
    play_out(window);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
    ASSERT_EQ(written(), std::vector<std::string>{"stage.mov"});
    EXPECT_EQ(probe(out_ + "/stage.mov", "-select_streams v:0 -count_frames -show_entries stream=nb_read_frames"),
              "7\n");

    directory = options_of(document, window, kPngSequence, 0, 3);
    FM_FILE_IDENTIFIER_TYPE frames = file("walk.png");
    ASSERT_EQ(ef_export_image_file_f(document, window, &frames, directory), EF_RECORDING_STARTED) << pending_error();
    play_out(window);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
    const std::vector<std::string> names = written();
    ASSERT_EQ(names.size(), 5u);   // the movie and four pictures
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    for (size_t k = 0; k < names.size(); ++k) {
        if (names[k] == "stage.mov") continue;
        EXPECT_EQ(probe(out_ + "/" + names[k], "-show_entries stream=width,height"),
                  std::to_string((*options)->width) + "," + std::to_string((*options)->height) + "\n")
            << names[k];
    }
}

// A dance playing in one of its windows is not recorded: the refusal says so and no
// file is made.
TEST_F(ExportFromAStageWindow, ADanceAlreadyPlayingIsRefusedAndNothingIsWritten)
{
    const int32_t document = dance(1, 40);
    const int32_t window = stage_window(document);
    ASSERT_NE(window, -1);
    pump_updates();
    ASSERT_TRUE(dw_dance_window_animate_start_f(window, 0, nullptr, false));
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_of(document, window, EF_FORMAT_MOVIE, 0, 10);
    FM_FILE_IDENTIFIER_TYPE movie = file("playing.mov");
    EXPECT_EQ(ef_export_image_file_f(document, window, &movie, directory), EF_RECORDING_FAILED);
    ASSERT_TRUE(em_error_occurred_f());
    char refusal[256] = "";
    st_string_get_f(refusal, RSC_TEXT_DANCE_PLAYING_NOT_RECORDED);
    ASSERT_NE(refusal[0], '\0');
    EXPECT_EQ(pending_error(), std::string(refusal));
    EXPECT_TRUE(written().empty());
    em_error_reset();
    dw_dance_window_animate_stop(window);
}

// A dance clocked by its soundtrack: the movie recorded from the window carries the
// sound for as long as its pictures last; a dance on ticks gives pictures only.
TEST_F(ExportFromAStageWindow, ASoundtrackPlaysIntoTheMovie)
{
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    const std::string sound = tv_test_temp_dir() + "/beat.wav";
    sound_files::wav_write(sound, 3.0);
    const struct {
        bool soundtrack;
        const char* streams;
    } cases[] = {{true, "video\naudio\n"}, {false, "video\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soundtrack ? "soundtrack" : "ticks");
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        const int32_t document = dance(1, 30);
        dn_dance_frame_rate_set(document, 1800);
        if (c.soundtrack) {
            DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
            ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_set_f(parameters, sound.c_str()));
            ASSERT_FALSE(dnt_dance_timer_kind_param_hndl_set_e(document, parameters));
            ASSERT_FALSE(dnt_dance_timer_kind_set_e(document, TIM_TIMER_KIND_QUICKTIME_MOVIE));
        }
        const int32_t window = stage_window(document);
        ASSERT_NE(window, -1);
        pump_updates();
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_of(document, window, EF_FORMAT_MOVIE, 15, 30);
        FM_FILE_IDENTIFIER_TYPE movie = file("sound.mov");
        ASSERT_EQ(ef_export_image_file_f(document, window, &movie, directory), EF_RECORDING_STARTED) << pending_error();
        play_out(window);
        EXPECT_FALSE(em_error_occurred_f()) << pending_error();
        ASSERT_EQ(written(), std::vector<std::string>{"sound.mov"});
        EXPECT_EQ(probe(out_ + "/sound.mov", "-show_entries stream=codec_type"), c.streams);
        if (c.soundtrack) {
            // Sixteen frames at 30 a second take as much of the sound (the encoder's
            // last packet may run a little over).
            const double audio = std::atof(
                probe(out_ + "/sound.mov", "-select_streams a:0 -show_entries stream=duration").c_str());
            EXPECT_NEAR(audio, 16.0 / 30, 0.05);
        }
        vw_view_window_dispose(window);
        dc_document_dispose(document);
    }
}

// The export options hold the render settings the export dialog chose: a camera window
// records with them; without them it keeps its own.
TEST_F(ExportFromAStageWindow, ACameraWindowRecordsWithTheChosenRenderSettings)
{
    rst_render_settings_types_register();
    jts_joint_selection_types_register();
    ws_window_save_types_register();
    rnv_view_hooks_install();
    acw_animation_camera_window_install();
    ef_hooks.camera_render_settings_set = acw_animation_camera_window_render_settings_set;
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "export settings chosen" : "none chosen");
        std::filesystem::remove_all(out_);
        std::filesystem::create_directories(out_);
        const int32_t document = dance(1, 4);
        gm_2d_rect_type rect = {60, 40, 300, 360};
        const int32_t window = vw_view_window_create_f(DW_KIND_CAMERA, document, &rect, 0, "Camera View");
        ASSERT_NE(window, -1);
        vw_view_window_show(window);
        pump_updates();
        amv_animation_view_class* view = acw_animation_camera_window_get_f(window)->animation_view_get_f();
        ASSERT_NE(view, nullptr);
        DT_DATA_DIRECTORY_TYPE_STRUCT** own = rst_render_settings_dir_get_with_elements_f(document, 0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** for_export = rst_render_settings_dir_get_with_elements_f(document, 1);
        ASSERT_NE(for_export, nullptr);
        ASSERT_EQ(view->render_settings_hndl_get_f(), own);

        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_of(document, window, EF_FORMAT_MOVIE, 0, 4);
        if (chosen)
            dt_data_element_reference_insert_f(directory, for_export, -1, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
        FM_FILE_IDENTIFIER_TYPE movie = file("camera.mov");
        ASSERT_EQ(ef_export_image_file_f(document, window, &movie, directory), EF_RECORDING_STARTED) << pending_error();
        EXPECT_EQ(view->render_settings_hndl_get_f(), chosen ? for_export : own);
        play_out(window);
        EXPECT_FALSE(em_error_occurred_f()) << pending_error();
        EXPECT_EQ(written(), std::vector<std::string>{"camera.mov"});
        vw_view_window_dispose(window);
        dc_document_dispose(document);
    }
}
