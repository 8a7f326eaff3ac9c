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

// An MP3 may switch from stereo to mono between frames: the mono part is converted as
// mono (it was once read as two planes, the second one missing) and the whole is heard.
TEST(AudioOutput, AStreamThatChangesItsChannelsPlaysToItsEnd)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // 0.26 s of stereo then 0.26 s of mono at 22,050 Hz.
    const std::string file = std::string(TV_TEST_MEDIA_FUZZ_DATA) + "/fuzz_sound/stereo_then_mono.mp3";
    std::string error;
    pl::Soundtrack* track = pl::soundtrack_open(file, &error);
    ASSERT_NE(track, nullptr) << error;
    pl::soundtrack_start(track);
    const int64_t played = played_after(track, milliseconds(900));
    EXPECT_TRUE(pl::soundtrack_done(track));
    EXPECT_NEAR(double(played), 2 * 5760 * 2, 1500.0) << "both parts were heard";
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

// A soundtrack is read from its own file only: lists that name other files (which
// could as well name a server) are refused, even when what they name is a good sound.
TEST(AudioOutput, ListsOfOtherFilesAreNoSoundtrack)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string folder = tv_test_temp_dir();
    const std::string tone = folder + "/tone.wav";
    sound_files::wav_write(tone, 0.5);
    std::string error;
    pl::Soundtrack* good = pl::soundtrack_open(tone, &error);
    ASSERT_NE(good, nullptr) << error;
    pl::soundtrack_close(good);
    const std::pair<const char*, std::string> lists[] = {
        {"list.ffconcat", "ffconcat version 1.0\nfile 'tone.wav'\n"},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.5,\ntone.wav\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& [name, text] : lists) {
        std::ofstream(folder + "/" + name) << text;
        error.clear();
        EXPECT_EQ(pl::soundtrack_open(folder + "/" + name, &error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    pl::audio_close();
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
// sound file, MIDI files, and a picture in each format the plug-ins write; and the movie
// corpus (small movies of the common containers and codecs).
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
        for (const auto& file : tv_test_folder_files(folder)) sounds.push_back(file);
    for (const auto& file : tv_test_folder_files(picture)) pictures.push_back(file);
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
    const auto movies = tv_test_folder_files(std::string(TV_TEST_MEDIA_FUZZ_DATA) + "/fuzz_movie");
    EXPECT_GE(movies.size(), 4u);
    for (const auto& path : movies) {
        SCOPED_TRACE(path);
        const std::string bytes = file_text(path);
        fuzz_movie_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    pl::audio_close();
}

namespace {

uint32_t crc32_of(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_be32(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

void put_le(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i)));
}

// A PNG of a header declaring the size and a few bytes of pixel data.
std::string png_declaring(uint32_t width, uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string chunk = "IHDR";
    put_be32(chunk, width);
    put_be32(chunk, height);
    chunk += std::string("\x08\x06\x00\x00\x00", 5);   // 8 bits, RGBA, no interlace
    put_be32(png, 13);
    png += chunk;
    put_be32(png, crc32_of(chunk));
    const std::string data = std::string("IDAT") + std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    put_be32(png, 9);
    png += data;
    put_be32(png, crc32_of(data));
    png += std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

// A 32-bit BMP whose header declares the size and holds one pixel.
std::string bmp_declaring(int32_t width, int32_t height)
{
    std::string bmp = "BM";
    put_le(bmp, 58, 4);
    put_le(bmp, 0, 4);
    put_le(bmp, 54, 4);
    put_le(bmp, 40, 4);
    put_le(bmp, uint32_t(width), 4);
    put_le(bmp, uint32_t(height), 4);
    put_le(bmp, 1, 2);
    put_le(bmp, 32, 2);
    put_le(bmp, 0, 4);
    put_le(bmp, 4, 4);
    put_le(bmp, 2835, 4);
    put_le(bmp, 2835, 4);
    put_le(bmp, 0, 4);
    put_le(bmp, 0, 4);
    put_le(bmp, 0xFF00FF00u, 4);
    return bmp;
}

// A GIF whose screen and image declare the size, with one code of data.
std::string gif_declaring(uint16_t width, uint16_t height)
{
    std::string gif = "GIF89a";
    put_le(gif, width, 2);
    put_le(gif, height, 2);
    gif += std::string("\x80\x00\x00", 3);
    gif += std::string("\x00\x00\x00\xff\xff\xff", 6);
    gif += ",";
    put_le(gif, 0, 2);
    put_le(gif, 0, 2);
    put_le(gif, width, 2);
    put_le(gif, height, 2);
    gif += std::string("\x00\x02\x02\x44\x01\x00;", 7);
    return gif;
}

} // namespace

// Hostile pictures are refused with a reason, a size beyond the limit before anything is
// decoded, and within a small memory ceiling; a picture of the same kind and a sound
// size still reads.
TEST(StillImages, HostilePicturesAreRefusedWithTheReasonWithinACeiling)
{
    const std::string folder = tv_test_temp_dir();
    std::string cut = png_declaring(4, 4);
    cut.resize(30);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;   // nullptr: reads; "" any reason
    } cases[] = {
        {"a small PNG", solid_png(3, 2, 10, 20, 30), nullptr},
        {"a PNG declaring a billion pixels", png_declaring(40000, 40000), "the image is too large"},
        // Within the pixel limit, but 144 MB of pixels from a hundred bytes.
        {"a PNG declaring 36 million pixels", png_declaring(6000, 6000), "the image is too large"},
        {"a BMP of 104 bytes declaring 524,293 by 3 pixels", bmp_declaring(524293, 3), "the image is too large"},
        // Stored top down, its height negative: refused before decoding all the same.
        {"a top-down BMP declaring 5 by 786,429 pixels", bmp_declaring(5, -786429), "the image is too large"},
        {"a top-down BMP of one pixel", bmp_declaring(1, -1), nullptr},
        {"a PNG declaring the largest size", png_declaring(0x7FFFFFFF, 0x7FFFFFFF), ""},
        {"a PNG cut inside its header", cut, ""},
        {"a BMP declaring 3.6 billion pixels", bmp_declaring(60000, 60000), ""},
        {"a BMP declaring a negative width", bmp_declaring(-5, 5), ""},
        {"a GIF declaring four billion pixels", gif_declaring(65535, 65535), "too large"},
        {"an empty file", "", ""},
        {"text", "these are not pixels\n", ""},
    };
    const long before = peak_kilobytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/hostile";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        pl::still_image image;
        std::string error;
        const bool read = pl::still_image_read(path, image, error);
        if (!c.reason) {
            EXPECT_TRUE(read) << error;
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(image.pixels.empty());
        std::string thumbnail;
        EXPECT_FALSE(pl::png_thumbnail(c.bytes, 32, &thumbnail));
    }
    EXPECT_LT(peak_kilobytes() - before, 64 * 1024) << "kilobytes taken by the hostile pictures";
}

namespace {

// A PCM WAV of the header's fields and `data_bytes` bytes of silence, its data chunk
// declaring `declared` bytes.
std::vector<uint8_t> wav_bytes(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data_bytes, uint32_t declared)
{
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    sound_files::put32(bytes, 36 + declared);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    sound_files::put32(bytes, 16);
    sound_files::put16(bytes, 1);
    sound_files::put16(bytes, channels);
    sound_files::put32(bytes, rate);
    sound_files::put32(bytes, uint32_t(uint64_t(rate) * channels * bits / 8));
    sound_files::put16(bytes, uint16_t(channels * bits / 8));
    sound_files::put16(bytes, bits);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    sound_files::put32(bytes, declared);
    bytes.resize(bytes.size() + data_bytes, 0);
    return bytes;
}

} // namespace

// Sound files whose headers declare what no sound can be are refused with a reason and
// within a small memory ceiling; a header that overstates its data plays what is there.
TEST(SoundHeaders, HostileHeadersAreRefusedWithTheReasonWithinACeiling)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool opens;
    } cases[] = {
        {"a sound header", wav_bytes(1, 22050, 16, 4410, 4410), true},
        {"data declared far beyond the file", wav_bytes(1, 22050, 16, 4410, 0x7FFFFFF0u), true},
        {"no channels", wav_bytes(0, 22050, 16, 4410, 4410), false},
        {"65,535 channels", wav_bytes(65535, 22050, 16, 4410, 4410), false},
        {"a rate of nothing", wav_bytes(1, 0, 16, 4410, 4410), false},
        {"a rate of one hertz", wav_bytes(1, 1, 16, 4410, 4410), false},
        {"a rate of 999 hertz", wav_bytes(1, 999, 16, 4410, 4410), false},
        {"a rate of 8,000 hertz", wav_bytes(1, 8000, 16, 4410, 4410), true},
        {"a rate of four billion", wav_bytes(1, 0xFFFFFFF0u, 16, 4410, 4410), false},
        {"samples of no bits", wav_bytes(1, 22050, 0, 4410, 4410), false},
        {"only the RIFF header", {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E'}, false},
    };
    const long before = peak_kilobytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tv_test_temp_dir() + "/hostile.wav";
        sound_files::write(path, c.bytes);
        std::string error;
        pl::Soundtrack* track = pl::soundtrack_open(path, &error);
        EXPECT_EQ(track != nullptr, c.opens) << error;
        if (!track) {
            EXPECT_FALSE(error.empty());
        } else {
            pl::soundtrack_top_up(track, 20000);
            pl::soundtrack_close(track);
        }
    }
    pl::audio_close();
    EXPECT_LT(peak_kilobytes() - before, 64 * 1024) << "kilobytes taken by the hostile headers";
}
