// Recording movies: pictures handed one by one come back from FFmpeg as as many frames,
// at the exact rate asked for, with the soundtrack's sound from the start time on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "movie_clips.h"
#include "pl_media.h"
#include "tv_test_support.h"

namespace {

// What ffprobe says of the file's first stream of the kind ("v" or "a"): the entries
// asked for, comma separated; empty when there is no such stream.
std::string probe(const std::string& path, const char* stream, const char* entries)
{
    // The path is wrapped in single quotes, so it may hold spaces but no single quote. ffprobe's
    // own messages are thrown away, so a file it cannot read and a stream that is not there both
    // come back as "".
    const std::string command = std::string("ffprobe -v error -select_streams ") + stream + ":0 -show_entries stream=" +
                                entries + " -of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "";
    std::string out;
    // A line longer than 255 characters arrives in several pieces, which the appending joins
    // again.
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    // Commas at the end are gone by now but those inside stay, so "64,48" still compares as a
    // pair.
    return out;
}

// One colour all over, four bytes a pixel with alpha first and no padding between rows: a picture
// 33 wide has rows of 132 bytes.
pl::still_image solid(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    pl::still_image picture;
    picture.width = width;
    picture.height = height;
    picture.row_bytes = 4 * width;
    // Widening to size_t before multiplying keeps the byte count from overflowing 32 bits.
    picture.pixels.resize(size_t(picture.row_bytes) * size_t(height));
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        // Alpha is 0, yet the colour is expected back in full below, so the recorder must not
        // blend or darken by alpha.
        picture.pixels[i] = 0;
        picture.pixels[i + 1] = r;
        picture.pixels[i + 2] = g;
        picture.pixels[i + 3] = b;
    }
    return picture;
}

// Opens, hands over the pictures and closes. The recorder is ended exactly once on each path:
// cancelled when a picture is refused, closed otherwise, and nothing is left to end when opening
// failed.
bool record(const std::string& path, int32_t width, int32_t height, const pl::movie_recording_settings& settings,
            int frames, std::string* error)
{
    pl::MovieRecorder* movie = pl::movie_recording_open(path, width, height, settings, error);
    if (!movie) return false;
    for (int i = 0; i < frames; ++i) {
        // Blue grows by 20 a picture, so neighbours always differ. It wraps past 255: picture 12
        // has 240, picture 13 has 260 - 256 = 4.
        const pl::still_image picture = solid(width, height, uint8_t(200), uint8_t(100), uint8_t(i * 20));
        if (!pl::movie_recording_frame(movie, picture, error)) {
            pl::movie_recording_cancel(movie);
            return false;
        }
    }
    // A failure while finishing the file counts as a failed recording too.
    return pl::movie_recording_close(movie, error);
}

} // namespace

TEST(MovieRecording, RatesAreExactRatios)
{
    // 29.97 must turn into 30000/1001 (29.97003), not 2997/100, and 12.5 is reduced to 25/2. Zero
    // and negative rates give 0/0, which marks them as no rate.
    const struct {
        double fps;
        int64_t numerator, denominator;
    } cases[] = {{30, 30, 1}, {24, 24, 1}, {29.97, 30000, 1001}, {59.94, 60000, 1001}, {0.5, 1, 2}, {12.5, 25, 2},
                 {0, 0, 0}, {-3, 0, 0}};
    for (const auto& c : cases) {
        const pl::movie_rate rate = pl::movie_rate_exact(c.fps);
        EXPECT_EQ(rate.numerator, c.numerator) << c.fps;
        EXPECT_EQ(rate.denominator, c.denominator) << c.fps;
    }
}

TEST(MovieRecording, EveryPictureIsOneFrameAtTheRateAskedFor)
{
    if (!movie_clips::ffmpeg_present()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = tv_test_temp_dir();
    const struct {
        double fps;
        int frames;
        int32_t width, height;
        // As ffprobe prints it, a fraction in text. The probe returns a std::string, so the
        // comparison is of the text and not of pointers.
        const char* rate;
        const char* size;  // what FFmpeg decodes: an odd size is padded to even for 4:2:0
    } cases[] = {
        {30, 11, 64, 48, "30/1", "64,48"},
        {24, 21, 64, 48, "24/1", "64,48"},
        {29.97, 5, 64, 48, "30000/1001", "64,48"},
        {0.5, 3, 64, 48, "1/2", "64,48"},
        {30, 4, 33, 25, "30/1", "34,26"},
    };
    for (const auto& c : cases) {
        // The width is part of the name because two cases share 30 frames a second and would
        // otherwise write the same file.
        const std::string path = dir + "/rate" + std::to_string(c.fps) + "_" + std::to_string(c.width) + ".mov";
        // No encoder is named here, so the h264 expected below also pins down the default one.
        pl::movie_recording_settings settings;
        settings.rate = pl::movie_rate_exact(c.fps);
        std::string error;
        ASSERT_TRUE(record(path, c.width, c.height, settings, c.frames, &error)) << c.fps << ": " << error;
        // The count must match exactly: a picture dropped or doubled to fit the rate would show
        // here, most plainly at 0.5 frames a second.
        EXPECT_EQ(movie_clips::frames_decoded(path), c.frames) << c.fps;
        EXPECT_EQ(probe(path, "v", "codec_name"), "h264") << c.fps;
        EXPECT_EQ(probe(path, "v", "r_frame_rate"), c.rate) << c.fps;
        EXPECT_EQ(probe(path, "v", "width,height"), c.size) << c.fps;
        // No sound path was set, so there must be no sound stream at all, not a silent one.
        EXPECT_EQ(probe(path, "a", "codec_name"), "") << c.fps;
    }
}

TEST(MovieRecording, TheChosenEncoderWritesAndThePictureComesBackWithinTolerance)
{
    if (!movie_clips::ffmpeg_present()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = tv_test_temp_dir();
    bool has_h264 = false;
    for (const pl::movie_encoder_choice& choice : pl::movie_encoders()) {
        has_h264 = has_h264 || choice.codec_type == 0x61766331u;
        // Looking up the codec type must lead back to the same name, so two differently named
        // encoders in the list cannot share a codec type.
        EXPECT_EQ(pl::movie_encoder_for_codec_type(choice.codec_type), choice.name);
    }
    EXPECT_TRUE(has_h264);
    const struct {
        const char* encoder;
        const char* codec;
        // The largest difference allowed per colour byte: none for the lossless qtrle and png, a
        // little for the lossy codecs.
        int tolerance;
    } cases[] = {{"libx264", "h264", 8}, {"qtrle", "qtrle", 0}, {"png", "png", 0}, {"mjpeg", "mjpeg", 10}};
    for (const auto& c : cases) {
        const std::string path = dir + "/pixel_" + c.encoder + ".mov";
        pl::movie_recording_settings settings;
        settings.encoder = c.encoder;
        settings.rate = pl::movie_rate_exact(30);
        std::string error;
        ASSERT_TRUE(record(path, 32, 16, settings, 2, &error)) << c.encoder << ": " << error;
        EXPECT_EQ(probe(path, "v", "codec_name"), c.codec);
        // The first frame, decoded to RGB: every byte near (200, 100, 0).
        const std::string raw = dir + "/pixel_" + c.encoder + ".rgb";
        ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                               raw + "'").c_str()),
                  0);
        const std::string bytes = movie_clips::file_bytes(raw);
        // 32 x 16 pixels of 3 bytes make 1536. This has to hold before the bytes are indexed
        // below.
        ASSERT_EQ(bytes.size(), size_t(32 * 16 * 3)) << c.encoder;
        // Row 8, column 16: pixel 272, byte 816. A pixel away from the edges stands for the whole
        // picture.
        const size_t middle = (8 * 32 + 16) * 3;
        // Plain char may be signed, and 200 would then read as -56, hence the cast.
        EXPECT_NEAR(uint8_t(bytes[middle]), 200, c.tolerance) << c.encoder;
        EXPECT_NEAR(uint8_t(bytes[middle + 1]), 100, c.tolerance) << c.encoder;
        EXPECT_NEAR(uint8_t(bytes[middle + 2]), 0, c.tolerance) << c.encoder;
    }
    pl::movie_recording_settings missing;
    missing.encoder = "no-such-encoder";
    missing.rate = pl::movie_rate_exact(30);
    std::string error;
    // An unknown encoder must be refused when opening, before a file is created, and the message
    // must say it is not installed.
    EXPECT_EQ(pl::movie_recording_open(dir + "/none.mov", 32, 16, missing, &error), nullptr);
    EXPECT_NE(error.find("not installed"), std::string::npos) << error;
    FILE* none = std::fopen((dir + "/none.mov").c_str(), "rb");
    EXPECT_EQ(none, nullptr);
    if (none) std::fclose(none);
}

TEST(MovieRecording, IndexFirstAndTheSoundtrackFromTheStartTime)
{
    if (!movie_clips::ffmpeg_present()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string dir = tv_test_temp_dir();
    const std::string wav = dir + "/tone.wav";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=8000:duration=4 "
                           "-c:a pcm_s16le '" + wav + "'").c_str()),
              0);
    // Vorbis sound, which a QuickTime movie cannot hold as it is.
    const std::string ogg = dir + "/tone.ogg";
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=4 "
                           "-c:a libvorbis '" + ogg + "'").c_str()),
              0);
    const struct {
        bool index_first;
        std::string sound;
        int64_t start_microseconds;
        // The codec expected in the movie: PCM is kept as it is, Vorbis becomes AAC. Empty means
        // no sound stream, and that includes a sound file that is missing: the recording still
        // succeeds, without sound.
        const char* audio;
    } cases[] = {
        {true, wav, 1000000, "pcm_s16le"},
        {false, wav, 0, "pcm_s16le"},
        {false, ogg, 1000000, "aac"},
        {false, "", 0, ""},
        {false, dir + "/missing.wav", 0, ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path = dir + "/sound" + std::to_string(index++) + ".mov";
        pl::movie_recording_settings settings;
        // With the ten pictures recorded below, the movie lasts one second.
        settings.rate = pl::movie_rate_exact(10);
        settings.index_first = c.index_first;
        settings.sound_path = c.sound;
        settings.sound_start_microseconds = c.start_microseconds;
        std::string error;
        ASSERT_TRUE(record(path, 32, 16, settings, 10, &error)) << error;
        EXPECT_EQ(probe(path, "a", "codec_name"), c.audio) << path;
        const std::string bytes = movie_clips::file_bytes(path);
        const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
        // Both must be found before they are compared: npos is the largest size_t, so a missing
        // moov would pass as "index last".
        ASSERT_NE(moov, std::string::npos);
        ASSERT_NE(mdat, std::string::npos);
        EXPECT_EQ(moov < mdat, c.index_first) << path;
        // Without a sound stream the probe gives "", which atof would turn into a duration of 0.
        if (!c.audio[0]) continue;
        // A second of pictures takes a second of sound: from 1 s on, 3 s remain.
        const double seconds = std::atof(probe(path, "a", "duration").c_str());
        // The slack leaves room for whole AAC frames, 1024 samples or about 23 ms at 44100 Hz.
        // Sound not cut to the pictures would last 3 or 4 seconds and fail.
        EXPECT_NEAR(seconds, 1.0, 0.1) << path;
    }
}
