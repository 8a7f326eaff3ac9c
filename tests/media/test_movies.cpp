// Movies: what opening tells of a file, exact positioning to a picture, files that are
// no movie, and writing an edited movie that FFmpeg reads back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie_clips.h"
#include "pl_media.h"
#include "tv_test_support.h"

namespace {

using movie_clips::clips;
using movie_clips::difference;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on.
#define CLIPS_OR_SKIP()                                                                   \
    do {                                                                                  \
        if (!clips().made) GTEST_SKIP() << "the ffmpeg command is needed to make clips"; \
    } while (0)

// Lets a unique_ptr close the movie on each way out of a test, including the early return of a
// failed ASSERT. A unique_ptr does not call its deleter for null.
struct MovieCloser {
    void operator()(pl::Movie* m) const { pl::movie_close(m); }
};
using MoviePtr = std::unique_ptr<pl::Movie, MovieCloser>;

// Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
// returns one. The result may therefore be null, and callers must check it before use.
MoviePtr open_or_fail(const std::string& path)
{
    std::string error;
    MoviePtr movie(pl::movie_open(path, &error));
    EXPECT_NE(movie, nullptr) << path << ": " << error;
    return movie;
}

} // namespace

TEST(Movies, OpeningTellsTimeScaleBoxFramesAndSound)
{
    CLIPS_OR_SKIP();
    // Times are in units of the file's own scale: a step of 20 at 600 and one of 3000 at 90000 are
    // both 1/30 of a second. A file with sound alone has a zero box and no frames.
    struct Case {
        std::string path;
        int32_t scale;
        int32_t width, height;
        int64_t frames, step;
        bool sound;
    };
    const Case cases[] = {
        {clips().at600, 600, 160, 120, 60, 20, true},
        {clips().at90000, 90000, 64, 48, 30, 3000, false},
        {clips().sound, 44100, 0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MoviePtr movie = open_or_fail(c.path);
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(pl::movie_time_scale(movie.get()), c.scale);
        EXPECT_EQ(pl::movie_width(movie.get()), c.width);
        EXPECT_EQ(pl::movie_height(movie.get()), c.height);
        EXPECT_EQ(pl::movie_has_sound(movie.get()), c.sound);
        // Stops the test on a wrong count, so the loop below does not ask for frames that are not
        // there.
        ASSERT_EQ(pl::movie_frame_count(movie.get()), c.frames);
        for (int64_t i = 0; i < c.frames; ++i) ASSERT_EQ(pl::movie_frame_time(movie.get(), i), i * c.step);
        if (c.frames > 0) {
            EXPECT_TRUE(pl::movie_frame_is_key(movie.get(), 0));
            // The duration includes the time the last picture stays up: 60 frames of 20 make 1200,
            // though the last one starts at 1180.
            EXPECT_EQ(pl::movie_duration(movie.get()), c.frames * c.step);
        } else {
            // One second at 44100 units, give or take 2048 samples, about 46 ms, since compressed
            // sound comes in blocks.
            EXPECT_NEAR(double(pl::movie_duration(movie.get())), 44100.0, 2048.0);
            EXPECT_EQ(pl::movie_next_interesting_time(movie.get(), 0, true), -1) << "no pictures";
            std::string error;
            // Moving within a movie that has no pictures succeeds; the picture is then simply
            // empty.
            EXPECT_TRUE(pl::movie_time_set(movie.get(), 22050, &error)) << error;
            EXPECT_TRUE(pl::movie_picture(movie.get()).pixels.empty());
        }
    }
}

TEST(Movies, NextInterestingTimeIsTheNeighbouringPicture)
{
    CLIPS_OR_SKIP();
    MoviePtr movie = open_or_fail(clips().at600);
    ASSERT_NE(movie, nullptr);
    struct Case {
        int64_t from;
        bool forward;
        int64_t expected;
    };
    // The search is strict: from 20 forward comes 40, not 20 itself, and backward comes 0. Times
    // outside the movie are allowed, so -5 forward finds 0 and 5000 backward finds the last
    // picture at 1180. With nothing left in that direction the answer is -1.
    const Case cases[] = {
        {0, true, 20}, {10, true, 20}, {20, true, 40}, {-5, true, 0}, {1180, true, -1},
        {20, false, 0}, {25, false, 20}, {0, false, -1}, {5000, false, 1180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pl::movie_next_interesting_time(movie.get(), c.from, c.forward), c.expected)
            << c.from << (c.forward ? " forward" : " backward");
    // A picture holds until the next one starts: frame 1 covers 20 to 39, and 40 already belongs
    // to frame 2.
    EXPECT_EQ(pl::movie_frame_at(movie.get(), 39), 1);
    EXPECT_EQ(pl::movie_frame_at(movie.get(), 40), 2);
    // A time before the start gives the first frame, not an error.
    EXPECT_EQ(pl::movie_frame_at(movie.get(), -1), 0);
}

TEST(Movies, SettingTheTimeShowsExactlyThatPictureInAnyOrder)
{
    CLIPS_OR_SKIP();
    MoviePtr movie = open_or_fail(clips().at600);
    ASSERT_NE(movie, nullptr);
    // Every picture decoded in order, as the reference.
    std::vector<pl::still_image> in_order;
    std::string error;
    // Going forward one picture at a time gives the reference that the jumps below are held
    // against.
    for (int64_t i = 0; i < 60; ++i) {
        ASSERT_TRUE(pl::movie_time_set(movie.get(), i * 20, &error)) << error;
        in_order.push_back(pl::movie_picture(movie.get()));
        ASSERT_EQ(in_order.back().width, 160);
        ASSERT_EQ(in_order.back().height, 120);
        ASSERT_EQ(in_order.back().pixels.size(), size_t(160 * 120 * 4));
    }
    // Guards the comparisons below: if the pictures were all alike, showing the wrong one would go
    // unnoticed.
    EXPECT_GT(difference(in_order[10], in_order[20]), 1.0) << "the pattern moves";
    // Jumps back, forward past key frames, and times between two pictures.
    const struct {
        // A time inside a picture belongs to the picture that started last: 37 * 20 + 7 = 747
        // shows frame 37, and 739, one unit before frame 37 starts, still shows 36. Past the end
        // the last picture stays.
        int64_t time;
        size_t frame;
    } jumps[] = {{59 * 20, 59}, {5 * 20, 5}, {37 * 20 + 7, 37}, {36 * 20 + 19, 36}, {0, 0}, {1199, 59}, {5000, 59}};
    for (const auto& j : jumps) {
        ASSERT_TRUE(pl::movie_time_set(movie.get(), j.time, &error)) << error;
        // The time asked for is kept as given: after 747 it reads 747, not the frame's start at
        // 740, and 5000 is not pulled back to the end.
        EXPECT_EQ(pl::movie_time_get(movie.get()), j.time);
        // Equal to the byte, with no tolerance, so the way to a picture must leave no trace in it,
        // also when a jump lands between key frames.
        EXPECT_EQ(pl::movie_picture(movie.get()).pixels, in_order[j.frame].pixels) << "time " << j.time;
    }
    // Pixels are opaque, alpha first.
    EXPECT_EQ(pl::movie_picture(movie.get()).pixels[0], 0xFF);
}

TEST(Movies, FilesThatAreNoMovieAreRefusedWithAReason)
{
    CLIPS_OR_SKIP();
    const std::string dir = tv_test_temp_dir();
    // The stream is a temporary, destroyed at the end of its statement, so the bytes are in the
    // file before its path is returned. Binary mode keeps them unchanged.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
        return dir + "/" + name;
    };
    const std::string mp4 = movie_clips::file_bytes(clips().at600);
    // The list points at a clip that does open, so an opener that followed it would succeed and be
    // caught here.
    const std::string paths[] = {
        dir + "/missing.mp4",
        write("empty.mp4", ""),
        write("notes.txt", "A text file is never a movie.\nEven with many lines.\n"),
        // A list naming another file: a movie is read from its own file only.
        write("list.ffconcat", "ffconcat version 1.0\nfile '" + clips().at600 + "'\n"),
        write("cut.mp4", mp4.substr(0, mp4.size() / 3)),
    };
    for (const std::string& path : paths) {
        std::string error;
        pl::Movie* movie = pl::movie_open(path, &error);
        // Both outcomes are fine for the cut file. If it opens, each picture is asked for and the
        // results are ignored: what counts is that a failing decode returns.
        if (movie && path.find("cut") != std::string::npos) {
            // A cut-off file may open from its index; its pictures then fail cleanly.
            for (int64_t i = 0; i < pl::movie_frame_count(movie); ++i)
                pl::movie_time_set(movie, pl::movie_frame_time(movie, i), &error);
            pl::movie_close(movie);
            continue;
        }
        EXPECT_EQ(movie, nullptr) << path;
        EXPECT_FALSE(error.empty()) << path;
        // When the test passes, movie is null here, so movie_close has to accept null.
        pl::movie_close(movie);
    }
}

TEST(Movies, WritingCutsFrameExactlyWithTheIndexFirst)
{
    CLIPS_OR_SKIP();
    const std::string source = clips().at600;
    const std::string cut = tv_test_temp_dir() + "/cut.mp4";
    // Frames 10 to 19 of 60 (20 time units each) cut out.
    std::string error;
    // A segment runs from its start up to but not including its end: 0 to 200 gives frames 0 to 9,
    // and 400 to 1200 gives frames 20 to 59, 10 + 40 = 50 in all.
    ASSERT_TRUE(pl::movie_write({{source, 0, 200}, {source, 400, 1200}}, cut, &error)) << error;
    EXPECT_EQ(movie_clips::frames_decoded(cut), 50);

    const std::string bytes = movie_clips::file_bytes(cut);
    const size_t moov = bytes.find("moov");
    const size_t mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat) << "the index comes before the data";

    MoviePtr original = open_or_fail(source);
    MoviePtr result = open_or_fail(cut);
    ASSERT_TRUE(original && result);
    ASSERT_EQ(pl::movie_frame_count(result.get()), 50);
    EXPECT_TRUE(pl::movie_has_sound(result.get()));
    // The written file may use another time scale than the source's 600, so its duration is
    // compared in seconds: 50 frames at 30 a second are about 1.67.
    const int32_t scale = pl::movie_time_scale(result.get());
    EXPECT_NEAR(double(pl::movie_duration(result.get())) / scale, 50.0 / 30.0, 0.01);
    // After frame 9 comes frame 20 (encoded again, so compared by likeness).
    const auto picture_of = [&](pl::Movie* movie, int64_t index) {
        std::string why;
        EXPECT_TRUE(pl::movie_time_set(movie, pl::movie_frame_time(movie, index), &why)) << why;
        return pl::movie_picture(movie);
    };
    // Frames 9 and 10 lie on either side of the cut, where a piece one frame too long or too short
    // would show first.
    const pl::still_image ninth = picture_of(result.get(), 9);
    const pl::still_image tenth = picture_of(result.get(), 10);
    const double to_9 = difference(ninth, picture_of(original.get(), 9));
    const double to_20 = difference(tenth, picture_of(original.get(), 20));
    const double to_10 = difference(tenth, picture_of(original.get(), 10));
    EXPECT_LT(to_9, 3.0);
    EXPECT_LT(to_20, 3.0);
    // Frame 10, the first one cut out, must be clearly less like the result than frame 20: with
    // to_20 at 2.0, to_10 has to exceed 5.0. The added 1.0 keeps the test meaningful when to_20 is
    // close to zero.
    EXPECT_GT(to_10, to_20 * 2 + 1.0);
}

TEST(Movies, WritingPiecesOfTwoFilesAndSoundOnly)
{
    CLIPS_OR_SKIP();
    std::string error;
    // Half a second of the 90000 clip pasted after a second of the 600 one: the picture
    // is scaled to the first movie's box and the pasted piece's missing sound is silence.
    const std::string joined = tv_test_temp_dir() + "/joined.mov";
    // Each segment counts in its own file's scale: 600 of 600 is one second, 45000 of 90000 half a
    // second. At 30 frames a second that makes 30 + 15 = 45 pictures.
    ASSERT_TRUE(pl::movie_write({{clips().at600, 0, 600}, {clips().at90000, 0, 45000}}, joined, &error)) << error;
    MoviePtr movie = open_or_fail(joined);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(pl::movie_frame_count(movie.get()), 45);
    EXPECT_EQ(pl::movie_width(movie.get()), 160);
    EXPECT_TRUE(pl::movie_has_sound(movie.get()));

    const std::string tone = tv_test_temp_dir() + "/tone-cut.m4a";
    // Segments without pictures are counted in sound samples: 22050 of 44100 is the half second
    // checked below.
    ASSERT_TRUE(pl::movie_write({{clips().sound, 0, 22050}}, tone, &error)) << error;
    MoviePtr sound = open_or_fail(tone);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(pl::movie_frame_count(sound.get()), 0);
    EXPECT_NEAR(double(pl::movie_duration(sound.get())) / pl::movie_time_scale(sound.get()), 0.5, 0.05);
}

TEST(Movies, AFailedWriteLeavesNoFileAndSaysWhy)
{
    CLIPS_OR_SKIP();
    const std::string dir = tv_test_temp_dir();
    struct Case {
        std::vector<pl::movie_segment> segments;
        std::string path;
    };
    // One cause of failure per case: a folder that does not exist, no segments at all, a source
    // that is missing, and a segment that ends before it starts.
    const Case cases[] = {
        {{{clips().at600, 0, 200}}, dir + "/no-such-folder/out.mp4"},
        {{}, dir + "/empty.mp4"},
        {{{dir + "/missing.mp4", 0, 200}}, dir + "/from-missing.mp4"},
        {{{clips().at600, 300, 200}}, dir + "/backwards.mp4"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a message found below comes from this write and not from an
        // earlier one.
        std::string error;
        EXPECT_FALSE(pl::movie_write(c.segments, c.path, &error)) << c.path;
        EXPECT_FALSE(error.empty()) << c.path;
        // Must hold also when the output path itself was fine and the fault lay in the segments.
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

// Small pictures of odd widths: the scaler's vector stores at the end of each row must
// land in the pixels of the row, never past the picture.
TEST(Movies, SmallPicturesOfOddWidthsKeepEveryPixel)
{
    // The pictures are written by the test itself, so it needs no clips and does not skip without
    // them.
    const std::string dir = tv_test_temp_dir();
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 5}, {7, 3}, {13, 1}};
    for (const auto& size : sizes) {
        const std::string path = dir + "/p" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".ppm";
        std::vector<uint8_t> rgb;
        // Gives each pixel of a picture a colour of its own, so a shifted or overwritten one is
        // noticed. Red wraps past 255 from column 7 on (290 becomes 34) but does not repeat within
        // 13 columns.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                rgb.insert(rgb.end(), {uint8_t(40 * x + 10), uint8_t(50 * y + 20), uint8_t(7 * (x + y) + 30)});
        {
            // The block ends the stream's life, which flushes the file before it is opened as a
            // movie.
            std::ofstream out(path, std::ios::binary);
            // A binary PPM: width, height and largest value as text, then plain RGB bytes with no
            // compression, so the colours can be compared exactly.
            out << "P6\n" << size.width << " " << size.height << "\n255\n";
            out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size()));
        }
        MoviePtr movie = open_or_fail(path);
        ASSERT_NE(movie, nullptr);
        std::string error;
        ASSERT_TRUE(pl::movie_time_set(movie.get(), 0, &error)) << error;
        const pl::still_image& picture = pl::movie_picture(movie.get());
        ASSERT_EQ(picture.width, size.width);
        ASSERT_EQ(picture.height, size.height);
        // Rows follow each other without padding, even at odd widths: 7 x 3 pixels take 84 bytes.
        // The loop below relies on this when it counts pixels straight through.
        ASSERT_EQ(picture.pixels.size(), size_t(size.width) * size_t(size.height) * 4);
        for (int i = 0; i < size.width * size.height; ++i) {
            SCOPED_TRACE(path + " pixel " + std::to_string(i));
            // The picture has four bytes a pixel with alpha first, the file three, so pixel 2
            // compares bytes 9 to 11 here with bytes 6 to 8 there.
            EXPECT_EQ(picture.pixels[size_t(4 * i)], 0xFF);
            EXPECT_EQ(picture.pixels[size_t(4 * i + 1)], rgb[size_t(3 * i)]);
            EXPECT_EQ(picture.pixels[size_t(4 * i + 2)], rgb[size_t(3 * i + 1)]);
            EXPECT_EQ(picture.pixels[size_t(4 * i + 3)], rgb[size_t(3 * i + 2)]);
        }
    }
}
