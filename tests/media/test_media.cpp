// The sound output: without a device the mix is still taken at the pace it would be
// heard, a soundtrack is positioned to the frame, and clips end by themselves.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <utility>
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

namespace {

// A PNG of the given size, every pixel the given colour (alpha, red, green, blue).
std::string solid_png(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    pl::still_image image;
    image.width = width;
    image.height = height;
    image.row_bytes = width * 4;
    image.pixels.resize(size_t(image.row_bytes) * size_t(height));
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 255;
        image.pixels[i + 1] = red;
        image.pixels[i + 2] = green;
        image.pixels[i + 3] = blue;
    }
    const std::string path = tv_test_temp_dir() + "/solid.png";
    std::string error;
    EXPECT_TRUE(pl::still_image_write(path, image, "png", error)) << error;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

pl::still_image png_read(const std::string& png)
{
    const std::string path = tv_test_temp_dir() + "/read.png";
    std::ofstream(path, std::ios::binary) << png;
    pl::still_image image;
    std::string error;
    EXPECT_TRUE(pl::still_image_read(path, image, error)) << error;
    return image;
}

// Alpha, red, green, blue of a pixel.
std::vector<int> pixel(const pl::still_image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixels.data() + size_t(y) * size_t(image.row_bytes) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(Thumbnails, ALargeImageIsFramedAndScaledDownKeepingItsProportions)
{
    std::string thumbnail;
    ASSERT_TRUE(pl::png_thumbnail(solid_png(400, 200, 255, 0, 0), 128, &thumbnail));
    const pl::still_image image = png_read(thumbnail);
    EXPECT_EQ(image.width, 128);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(pixel(image, 64, 32), (std::vector<int>{255, 255, 0, 0})) << "the inside keeps its colour";
    // The one-pixel black frame, thinned by the scaling, still darkens the edges.
    for (auto [x, y] : {std::pair{0, 32}, std::pair{127, 32}, std::pair{64, 0}, std::pair{64, 63}})
        EXPECT_LT(pixel(image, x, y)[1], 200) << x << "," << y;
}

TEST(Thumbnails, ASmallImageKeepsItsSizeAndGetsItsFrame)
{
    std::string thumbnail;
    ASSERT_TRUE(pl::png_thumbnail(solid_png(20, 10, 0, 0, 255), 128, &thumbnail));
    const pl::still_image image = png_read(thumbnail);
    EXPECT_EQ(image.width, 20);
    EXPECT_EQ(image.height, 10);
    EXPECT_EQ(pixel(image, 10, 5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(image, 0, 0), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(pixel(image, 19, 9), (std::vector<int>{255, 0, 0, 0}));
}

TEST(Thumbnails, WhatIsNoImageOrAskedForNoSizeGivesNone)
{
    std::string thumbnail = "untouched";
    const std::string png = solid_png(8, 8, 0, 255, 0);
    EXPECT_FALSE(pl::png_thumbnail("not an image at all", 128, &thumbnail));
    EXPECT_FALSE(pl::png_thumbnail(png.substr(0, 40), 128, &thumbnail)) << "a cut-off PNG";
    EXPECT_FALSE(pl::png_thumbnail(png, 0, &thumbnail));
    EXPECT_FALSE(pl::png_thumbnail(std::string(), 128, &thumbnail));
    EXPECT_EQ(thumbnail, "untouched");
}
