// The sound output: without a device the mix is still taken at the pace it would be
// heard, a soundtrack is positioned to the frame, and clips end by themselves.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_media.h"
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

namespace {

// A Standard MIDI File of the header's six bytes and the given tracks.
std::vector<uint8_t> midi_bytes(uint16_t format, uint16_t tracks_declared, uint16_t division,
                                const std::vector<std::vector<uint8_t>>& tracks)
{
    std::vector<uint8_t> bytes = {'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format),
                                  uint8_t(tracks_declared >> 8), uint8_t(tracks_declared), uint8_t(division >> 8),
                                  uint8_t(division)};
    for (const auto& track : tracks) {
        bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
        sound_files::put32_be(bytes, uint32_t(track.size()));
        bytes.insert(bytes.end(), track.begin(), track.end());
    }
    return bytes;
}

long peak_kilobytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

// Damaged and hostile MIDI files are refused with the reason before anything plays,
// whatever FluidSynth would have made of them, and within a small memory ceiling.
TEST(MidiFiles, DamagedFilesAreRefusedWithTheReason)
{
    const std::vector<uint8_t> note = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t((i * 2654435761u) >> 13);
    std::vector<uint8_t> header_then_garbage = midi_bytes(0, 1, 480, {});
    header_then_garbage.insert(header_then_garbage.end(), garbage.begin(), garbage.end());
    std::vector<uint8_t> track_too_long = midi_bytes(0, 1, 480, {note});
    track_too_long[18] = 0x7F;   // the track's length, far beyond the file
    std::vector<uint8_t> cut = midi_bytes(0, 1, 480, {note});
    cut.resize(cut.size() - 5);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;   // empty: the file is whole
    } cases[] = {
        {"a whole file", midi_bytes(0, 1, 480, {note}), ""},
        {"running status and a skipped chunk",
         [&] {
             auto bytes = midi_bytes(1, 2, 480, {note, {0x00, 0x90, 64, 90, 0x10, 64, 0, 0x00, 0xFF, 0x2F, 0x00}});
             bytes.insert(bytes.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
             return bytes;
         }(),
         ""},
        {"a valid header and garbage", header_then_garbage, "damaged"},
        {"only the header", midi_bytes(0, 1, 480, {}), "fewer tracks than its header says"},
        {"a track longer than the file", track_too_long, "longer than the file"},
        {"a file cut inside a track", cut, "longer than the file"},
        {"a header that is too short", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0}, "header is missing"},
        {"format 7", midi_bytes(7, 1, 480, {note}), "format or track count"},
        {"65,535 tracks declared, one present", midi_bytes(1, 65535, 480, {note}), "fewer tracks"},
        {"no time division", midi_bytes(0, 1, 0, {note}), "time division"},
        {"data bytes with no status", midi_bytes(0, 1, 480, {{0x00, 60, 100}}), "starts with data bytes"},
        {"a meta event longer than its track", midi_bytes(0, 1, 480, {{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}}),
         "longer than its track"},
        {"a time step of five bytes", midi_bytes(0, 1, 480, {{0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 1}}),
         "time step"},
        {"a note cut short", midi_bytes(0, 1, 480, {{0x00, 0x90, 60}}), "inside an event"},
        {"a data byte out of range", midi_bytes(0, 1, 480, {{0x00, 0x90, 60, 0xC8}}), "data byte"},
        {"a real-time message in a track", midi_bytes(0, 1, 480, {{0x00, 0xF8}}), "may not hold"},
        {"two headers", [&] {
             auto bytes = midi_bytes(0, 1, 480, {note});
             auto again = midi_bytes(0, 1, 480, {});
             bytes.insert(bytes.end(), again.begin(), again.end());
             return bytes;
         }(),
         "second header"},
    };
    const long before = peak_kilobytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        const bool whole = pl::midi_bytes_check(c.bytes.data(), c.bytes.size(), &error);
        EXPECT_EQ(whole, *c.reason == 0) << error;
        if (*c.reason) {
            EXPECT_EQ(error.rfind("the MIDI file is damaged: ", 0), 0u) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            // Opening it as a soundtrack says the same, with or without a SoundFont.
            const std::string path = tv_test_temp_dir() + "/damaged.mid";
            sound_files::write(path, c.bytes);
            std::string opened;
            EXPECT_EQ(pl::soundtrack_open(path, &opened), nullptr);
            EXPECT_EQ(opened, error);
        }
    }
    EXPECT_LT(peak_kilobytes() - before, 64 * 1024) << "kilobytes taken by the hostile files";
}

// A MIDI file beyond the budget is refused by its size, before its bytes are read.
TEST(MidiFiles, AFileLargerThanTheBudgetIsRefusedUnread)
{
    const std::string path = tv_test_temp_dir() + "/huge.mid";
    sound_files::write(path, midi_bytes(0, 1, 480, {}));
    ASSERT_EQ(truncate(path.c_str(), off_t(pl::midi_file_bytes_max + 1)), 0);
    const long before = peak_kilobytes();
    std::string error;
    EXPECT_EQ(pl::soundtrack_open(path, &error), nullptr);
    EXPECT_EQ(error, "the MIDI file is too large");
    EXPECT_LT(peak_kilobytes() - before, 8 * 1024);
}

namespace {

std::vector<std::filesystem::path> corpus_files(const std::string& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Seeds the tests make: kept in the corpus folder when TV_FUZZ_SEEDS_WRITE is set, so
// that the fuzzers start from files of the real shapes.
void seed_keep(const std::string& folder, const std::string& name, const std::string& from)
{
    if (!getenv("TV_FUZZ_SEEDS_WRITE")) return;
    std::filesystem::copy_file(from, std::filesystem::path(folder) / name,
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// The media fuzz targets' corpora replay, with seeds of every shape the tests make: a
// sound file, MIDI files, and a picture in each format the plug-ins write.
TEST(MediaFuzz, CorporaAndSeedsReplay)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string made = tv_test_temp_dir();
    const std::string sound = std::string(TV_TEST_MEDIA_FUZZ_DATA) + "/fuzz_sound";
    const std::string midi = std::string(TV_TEST_MEDIA_FUZZ_DATA) + "/fuzz_midi";
    const std::string picture = std::string(TV_TEST_MEDIA_FUZZ_DATA) + "/fuzz_picture";
    std::vector<std::string> sounds, pictures;
    sound_files::wav_write(made + "/tone.wav", 0.05);
    seed_keep(sound, "tone.wav", made + "/tone.wav");
    sounds.push_back(made + "/tone.wav");
    sound_files::midi_write(made + "/note.mid", 0.25);
    seed_keep(midi, "note.mid", made + "/note.mid");
    sounds.push_back(made + "/note.mid");
    pl::still_image image;
    image.width = 5;
    image.height = 3;
    image.row_bytes = 20;
    for (int i = 0; i < 15; ++i) image.pixels.insert(image.pixels.end(), {255, uint8_t(i * 17), 40, uint8_t(200 - i)});
    for (const std::string format : {"png", "jpeg", "bmp", "gif"}) {
        const auto writable = pl::still_image_write_formats();
        if (std::find(writable.begin(), writable.end(), format) == writable.end()) continue;
        const std::string path = made + "/seed." + format;
        std::string error;
        ASSERT_TRUE(pl::still_image_write(path, image, format, error)) << error;
        seed_keep(picture, "seed." + format, path);
        pictures.push_back(path);
    }
    for (const auto& folder : {sound, midi})
        for (const auto& file : corpus_files(folder)) sounds.push_back(file.string());
    for (const auto& file : corpus_files(picture)) pictures.push_back(file.string());
    for (const auto& path : sounds) {
        SCOPED_TRACE(path);
        const std::string bytes = file_text(path);
        fuzz_soundtrack_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    for (const auto& path : pictures) {
        SCOPED_TRACE(path);
        const std::string bytes = file_text(path);
        fuzz_picture_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    EXPECT_GE(pictures.size(), 2u);
    pl::audio_close();
}
