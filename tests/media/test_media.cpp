// The sound output: without a device the mix is still taken at the pace it would be
// heard, a soundtrack is positioned to the frame, and clips end by themselves.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pl_media.h"
#include "sound_files.h"
#include "tv_test_support.h"

namespace {

using namespace std::chrono;

int64_t played_after(pl::Soundtrack* track, milliseconds span)
{
    const auto until = steady_clock::now() + span;
    while (steady_clock::now() < until) {
        pl::soundtrack_top_up(track, 1500);
        std::this_thread::sleep_for(milliseconds(5));
    }
    return pl::soundtrack_time_get(track);
}

} // namespace

TEST(AudioOutput, WithoutADeviceSoundIsTakenSilentlyInRealTime)
{
    pl::audio_close();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string warning;
    EXPECT_FALSE(pl::audio_open(&warning));
    EXPECT_EQ(warning, "no audio output device");
    warning.clear();
    EXPECT_FALSE(pl::audio_open(&warning));
    EXPECT_TRUE(warning.empty()) << "said once";
    EXPECT_FALSE(pl::audio_device_present());

    const std::string file = tv_test_temp_dir() + "/tone.wav";
    sound_files::wav_write(file, 2.0);
    std::string error;
    pl::Soundtrack* track = pl::soundtrack_open(file, &error);
    ASSERT_NE(track, nullptr) << error;
    pl::soundtrack_start(track);
    const int64_t played = played_after(track, milliseconds(500));
    EXPECT_NEAR(double(played), 22050.0, 4000.0);
    pl::soundtrack_close(track);
    pl::audio_close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(AudioOutput, SoundtrackIsPositionedToTheFrameAndEndsAtItsEnd)
{
    const std::string file = tv_test_temp_dir() + "/tone.wav";
    sound_files::wav_write(file, 1.5);
    std::string error;
    pl::Soundtrack* track = pl::soundtrack_open(file, &error);
    ASSERT_NE(track, nullptr) << error;
    EXPECT_EQ(pl::soundtrack_time_scale(track), 44100);
    EXPECT_FALSE(pl::soundtrack_is_midi(track));
    EXPECT_EQ(pl::soundtrack_time_get(track), 0);
    ASSERT_TRUE(pl::soundtrack_time_set(track, 44100, &error)) << error;
    EXPECT_EQ(pl::soundtrack_time_get(track), 44100);
    EXPECT_FALSE(pl::soundtrack_done(track));
    pl::soundtrack_start(track);
    const int64_t played = played_after(track, milliseconds(900));
    EXPECT_TRUE(pl::soundtrack_done(track));
    EXPECT_NEAR(double(played), 1.5 * 44100, 300.0) << "all of the rest was heard, and no more";
    pl::soundtrack_close(track);
    pl::audio_close();
}

TEST(AudioOutput, FilesWithoutSoundAreRefusedWithTheReason)
{
    const std::string folder = tv_test_temp_dir();
    sound_files::write(folder + "/empty.wav", {});
    std::string error;
    EXPECT_EQ(pl::soundtrack_open(folder + "/empty.wav", &error), nullptr);
    EXPECT_FALSE(error.empty());
    error.clear();
    EXPECT_EQ(pl::soundtrack_open(folder + "/missing.wav", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(AudioOutput, ClipPlaysToItsEnd)
{
    std::vector<int16_t> samples(2205, 1000);  // 0.1 s at 22,050 a second
    const uint32_t clip = pl::audio_clip_play(samples.data(), samples.size(), 22050);
    ASSERT_NE(clip, 0u);
    EXPECT_TRUE(pl::audio_clip_playing(clip));
    const auto until = steady_clock::now() + seconds(2);
    while (pl::audio_clip_playing(clip) && steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_FALSE(pl::audio_clip_playing(clip));
    EXPECT_EQ(pl::audio_clip_play(nullptr, 0, 22050), 0u);
    pl::audio_close();
}
