// Capture over FFmpeg's device layer, fed by lavfi test sources standing in for the
// camera and the sound input: the preview is the camera's picture scaled to the asked
// size, a recording is a movie FFmpeg decodes with pictures and sound, pausing drops
// what comes meanwhile, and a device that fails or ends is said. Without a camera (this
// machine has none) opening fails with the reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "movie_clips.h"
#include "pl_capture.h"
#include "pl_media.h"
#include "tv_test_support.h"

namespace {

constexpr const char* kCamera = "testsrc=size=160x120:rate=30";
constexpr const char* kTone = "sine=frequency=440:sample_rate=48000";

class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        pl::capture_test_sources_set(kCamera, kTone);
        dir_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        pl::capture_close(capture_);
        pl::capture_test_sources_set("", "");
    }

    pl::Capture* open(bool sound = true)
    {
        pl::capture_setup setup;
        setup.sound_wanted = sound;
        capture_ = pl::capture_open(setup, &camera_error_, &sound_error_);
        return capture_;
    }

    // Waits (at most two seconds) until the preview has a picture newer than `serial`.
    bool preview_wait(uint64_t* serial, std::vector<uint8_t>* pixels, pl::capture_size* size)
    {
        for (int i = 0; i < 200; ++i) {
            if (pl::capture_preview_get(capture_, serial, pixels, size)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static std::string probe(const std::string& path, const char* entries)
    {
        const std::string command = std::string("ffprobe -v error -show_entries ") + entries +
                                    " -of csv=p=0 '" + path + "' 2>/dev/null";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) out += line;
        pclose(pipe);
        return out;
    }

    pl::Capture* capture_ = nullptr;
    std::string camera_error_, sound_error_, dir_;
};

TEST_F(Capture, TheTestSourcesStandForTheOnlyCameraAndSoundInput)
{
    const std::vector<pl::capture_device> cameras = pl::capture_cameras();
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].format, "lavfi");
    EXPECT_EQ(pl::capture_sound_inputs().size(), 1u);
    pl::capture_test_sources_set(kCamera, "");
    EXPECT_TRUE(pl::capture_sound_inputs().empty());
}

TEST_F(Capture, WithoutACameraNothingOpensAndTheReasonIsSaid)
{
    pl::capture_test_sources_set("", "");
    if (!pl::capture_cameras().empty()) GTEST_SKIP() << "this machine has a camera";
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(camera_error_, "no camera was found");
}

TEST_F(Capture, ThePreviewIsTheCamerasPictureScaledToTheAskedSize)
{
    ASSERT_NE(open(), nullptr) << camera_error_;
    EXPECT_EQ(pl::capture_picture_size(capture_).width, 160);
    EXPECT_EQ(pl::capture_picture_size(capture_).height, 120);
    EXPECT_TRUE(pl::capture_has_sound(capture_)) << sound_error_;
    uint64_t serial = 0;
    std::vector<uint8_t> pixels;
    pl::capture_size size;
    EXPECT_FALSE(pl::capture_preview_get(capture_, &serial, &pixels, &size)) << "no size asked, no preview";
    pl::capture_preview_size_set(capture_, 80, 60);
    ASSERT_TRUE(preview_wait(&serial, &pixels, &size));
    EXPECT_EQ(size.width, 80);
    EXPECT_EQ(size.height, 60);
    ASSERT_EQ(pixels.size(), size_t(80 * 60 * 4));
    // testsrc's colour bars: the top left is not one flat colour, and every pixel is opaque.
    bool varied = false;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
        if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) varied = true;
        if (pixels[i + 3] != 255) break;
    }
    EXPECT_TRUE(varied);
    // A new picture comes a frame later; paused, none comes.
    const uint64_t before = serial;
    ASSERT_TRUE(preview_wait(&serial, &pixels, &size));
    EXPECT_GT(serial, before);
    pl::capture_pause(capture_, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pl::capture_preview_get(capture_, &serial, nullptr, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(pl::capture_preview_get(capture_, &serial, nullptr, nullptr));
    pl::capture_pause(capture_, false);
    EXPECT_TRUE(preview_wait(&serial, &pixels, &size));
}

TEST_F(Capture, ARecordingIsAMovieFFmpegDecodesWithPicturesAndSound)
{
    if (!movie_clips::ffmpeg_present()) GTEST_SKIP() << "ffprobe is needed to read the recording";
    ASSERT_NE(open(), nullptr) << camera_error_;
    const std::string path = dir_ + "/recorded.mov";
    std::string error;
    ASSERT_TRUE(pl::capture_record_start(capture_, path, &error)) << error;
    EXPECT_TRUE(pl::capture_recording(capture_));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // Half a second paused is not in the recording.
    pl::capture_pause(capture_, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pl::capture_pause(capture_, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_GT(pl::capture_recorded_samples(capture_), 0);
    ASSERT_TRUE(pl::capture_record_stop(capture_, &error)) << error;
    EXPECT_FALSE(pl::capture_recording(capture_));

    const std::string streams = probe(path, "stream=codec_type,codec_name");
    EXPECT_NE(streams.find("h264,video"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac,audio"), std::string::npos) << streams;
    const int pictures = movie_clips::frames_decoded(path);
    // 1.4 s of a 30 pictures a second camera, paced in real time.
    EXPECT_GE(pictures, 25) << streams;
    EXPECT_LE(pictures, 55) << streams;
    const double seconds = std::atof(probe(path, "format=duration").c_str());
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 1.75) << "the paused half second was recorded";
    // The program's own reader opens it too.
    std::string reason;
    pl::Movie* movie = pl::movie_open(path, &reason);
    ASSERT_NE(movie, nullptr) << reason;
    EXPECT_TRUE(pl::movie_has_sound(movie));
    EXPECT_EQ(pl::movie_width(movie), 160);
    pl::movie_close(movie);
}

TEST_F(Capture, StoppingWhatWasNeverStartedOrRecordedNothingFails)
{
    ASSERT_NE(open(), nullptr) << camera_error_;
    std::string error;
    EXPECT_FALSE(pl::capture_record_stop(capture_, &error));
    EXPECT_EQ(error, "nothing is being recorded");
    // Paused from the start, no picture comes: the file is refused and removed.
    const std::string path = dir_ + "/empty.mov";
    pl::capture_pause(capture_, true);
    ASSERT_TRUE(pl::capture_record_start(capture_, path, &error)) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(pl::capture_record_stop(capture_, &error));
    EXPECT_EQ(error, "no picture was recorded");
    EXPECT_FALSE(std::ifstream(path).good());
    // A file that cannot be made.
    pl::capture_pause(capture_, false);
    EXPECT_FALSE(pl::capture_record_start(capture_, dir_ + "/no/such/folder/x.mov", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(Capture, AFailingSoundInputLeavesPicturesAndIsSaid)
{
    pl::capture_test_sources_set(kCamera, "no_such_source");
    ASSERT_NE(open(), nullptr) << camera_error_;
    EXPECT_FALSE(pl::capture_has_sound(capture_));
    EXPECT_EQ(sound_error_.rfind("the sound input \u201CTest tone\u201D cannot be opened: ", 0), 0u) << sound_error_;
    uint64_t serial = 0;
    pl::capture_preview_size_set(capture_, 16, 12);
    EXPECT_TRUE(preview_wait(&serial, nullptr, nullptr));
}

TEST_F(Capture, ADeviceThatStopsIsSaidOnceAndWhatCameBeforeIsKept)
{
    // The camera sends for a second, then ends.
    pl::capture_test_sources_set("testsrc=size=64x48:rate=30:duration=1", kTone);
    ASSERT_NE(open(), nullptr) << camera_error_;
    const std::string path = dir_ + "/short.mov";
    std::string error;
    ASSERT_TRUE(pl::capture_record_start(capture_, path, &error)) << error;
    std::string failure;
    for (int i = 0; i < 300 && failure.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        failure = pl::capture_failure_take(capture_);
    }
    EXPECT_EQ(failure, "the camera \u201CTest pictures\u201D stopped: it sends nothing more");
    EXPECT_EQ(pl::capture_failure_take(capture_), "");
    EXPECT_TRUE(pl::capture_record_stop(capture_, &error)) << error;
    if (movie_clips::ffmpeg_present()) EXPECT_GT(movie_clips::frames_decoded(path), 3);
}

} // namespace
