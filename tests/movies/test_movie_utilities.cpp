// Movies for the program: the dance-frame to movie-time rule, movie pixmaps that copy
// once per new movie frame for all their users, the registration of importers, editing
// and saving (never in place), and the movie file object.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "movie_clips.h"
#include "obc_object.h"
#include "pix_pixmap.h"
#include "pl_media.h"
#include "qix_quicktime_pixmap.h"
#include "qmc_quicktime_movie_class.h"
#include "qtu_quicktime_utilities.h"
#include "tv_test_support.h"

namespace {

using movie_clips::clips;
using movie_clips::difference;

// The conversion works on the path alone: tests pass names such as missing.mp4 and never.mov that
// have no file behind them and still expect it to succeed. A failure is recorded with EXPECT, so
// the test goes on with a cleared identifier.
FM_FILE_IDENTIFIER_TYPE file_of(const std::string& path)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
    return file;
}

// A copy of a clip that a test may change.
std::string own_copy(const std::string& from, const std::string& dir, const std::string& name)
{
    const std::string to = dir + "/" + name;
    // Overwriting lets a copy left by an earlier run be replaced; without the option copy_file
    // throws when the destination exists.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

// Moves the movie to the time and leaves it there, so a caller that checks the movie's own time
// must do so first. The picture is returned by value, which lets two of them be compared after
// their movies have moved on; a movie with no picture gives an empty image.
pl::still_image picture_at(qtu_movie_type movie, int64_t time)
{
    EXPECT_TRUE(qtu_movie_time_set_e(movie, time));
    const pl::still_image* picture = qtu_movie_picture_get_f(movie);
    return picture ? *picture : pl::still_image{};
}

// The image's pixels as the A, R, G, B bytes a picture holds.
std::vector<uint8_t> pixmap_bytes(pix_pixmap_hndl pixmap)
{
    std::vector<uint8_t> bytes;
    const pix_pixel_component_type* pixels = pix_pixmap_image_lock_f(pixmap);
    // Rows are read as one unbroken run of width x height words, with no padding between them.
    const int32_t count = (*pixmap)->width * (*pixmap)->height;
    for (int32_t i = 0; i < count; ++i) {
        // Shifting fixes the byte order whatever the machine's own is: the word 0xFF102030 becomes
        // FF, 10, 20, 30, which can be compared directly with the bytes of a still_image.
        const uint32_t word = uint32_t(pixels[i]);
        bytes.insert(bytes.end(), {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
    }
    pix_pixmap_image_unlock(pixmap);
    return bytes;
}

// Fixture for the tests that touch movies, pixmaps or format registration. These rest on
// program-wide hooks, registries and a version number, so SetUp brings them to a known state and
// TearDown clears the ones a test may have replaced.
class Movies : public testing::Test {
protected:
    void SetUp() override
    {
        flt_test_reset();
        tv_test_reset_program_state();
        en_test_reset();
        qtu_test_reset();
        qix_hooks = {nullptr};
        pix_pixmap_types_register();
        dtm_object_dispose_hook = obc_object_dispose;
        // A version other than 0 is what tells the program that the media library is present.
        // Tests of the opposite case set it to 0 themselves after this.
        en_quick_time_version = pl::media_version();
        dir_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        flt_test_reset();
        qtu_test_reset();
        qix_hooks = {nullptr};
        en_quick_time_version = 0;
    }

    std::string dir_;

    bool clips_ready()
    {
        if (!clips().made) return false;
        return true;
    }

    // A movie image over the file, shared by `users` holders.
    pix_pixmap_hndl movie_image(const std::string& path, int users)
    {
        pix_pixmap_hndl image = pix_pixmap_create_f();
        EXPECT_NE(image, nullptr);
        // The data id is what makes this pixmap a movie image; a pixmap fresh from
        // pix_pixmap_create_f, without the id, is treated as a still one.
        dt_data_id_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image), QTU_MOVIE_FORMAT);
        const FM_FILE_IDENTIFIER_TYPE file = file_of(path);
        EXPECT_TRUE(pix_pixmap_file_path_set_f(image, &file));
        // Creation counts as the first holder, so the loop starts at 1: three users mean two added
        // references. The test must dispose the image once for each user.
        for (int i = 1; i < users; ++i)
            dt_data_reference_add_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image),
                                    DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
        return image;
    }
};

// A macro and not a helper function, because GTEST_SKIP returns from the function it stands in and
// must leave the test body itself. The do/while makes it one statement that takes a semicolon.
#define CLIPS_OR_SKIP()                                                                  \
    do {                                                                                 \
        if (!clips_ready()) GTEST_SKIP() << "the ffmpeg command is needed to make clips"; \
    } while (0)

} // namespace

// The rule is time = frame x 60 x scale / (frames per minute x rate), with -1 for input that has
// no answer. It is checked on plain numbers, so this test needs neither the fixture nor the clips.
TEST(MovieTime, DanceFramesMapToMovieTimeIn64Bits)
{
    struct Case {
        int64_t frame;
        int32_t frames_per_minute;
        double rate;
        int32_t scale;
        int64_t expected;
    };
    // Columns are frame, frames a minute, rate, scale and expected time. Frame 2 at 180 a minute
    // in 1/600 s is 2 x 60 x 600 / 180 = 400; at rate 2.0 the divisor is 360 and the time halves
    // to 200. In the refused rows the divisor is 0.18, 0 or negative.
    const Case cases[] = {
        {0, 180, 1.0, 600, 0},          {1, 180, 1.0, 600, 200},        {2, 180, 1.0, 600, 400},
        {0, 180, 2.0, 600, 0},          {1, 180, 2.0, 600, 100},        {2, 180, 2.0, 600, 200},
        // 10000 x 60 x 90000 does not fit 32 bits; the time is still exact.
        {10000, 1800, 1.0, 90000, 30000000},
        // Rounded to the nearest unit: 1 frame at 7 a minute in 1/600 s is 5142.86.
        {1, 7, 1.0, 600, 5143},
        // A rate that gives no steps is refused, never divided by.
        {5, 180, 0.001, 600, -1},       {5, 0, 1.0, 600, -1},           {5, 180, -1.0, 600, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtu_frame_to_time_f(c.frame, c.frames_per_minute, c.rate, c.scale), c.expected)
            << c.frame << " at " << c.frames_per_minute << " rate " << c.rate << " scale " << c.scale;
}

// qtu_movie_frame_set_f answers whether the shown time changed, not whether the call was valid.
// Callers use that answer to decide on copying a picture, so a repeated frame, a zero frame rate
// and a movie without pictures must all give false and leave the time alone.
TEST_F(Movies, FrameSetMovesOnlyToNewTimesAndNeverMovesSoundOnly)
{
    CLIPS_OR_SKIP();
    std::string error;
    qtu_movie_type movie = qtu_movie_open_f(clips().at600, &error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_FALSE(qtu_movie_frame_set_f(movie, 0, 180)) << "time 0 is already shown";
    EXPECT_TRUE(qtu_movie_frame_set_f(movie, 1, 180));
    EXPECT_EQ(qtu_movie_time_get_f(movie), 200);
    EXPECT_FALSE(qtu_movie_frame_set_f(movie, 1, 180)) << "asked again";
    EXPECT_TRUE(qtu_movie_frame_set_f(movie, 2, 180));
    EXPECT_EQ(qtu_movie_time_get_f(movie), 400);
    // The rate counts in the next frame set: frame 3 is now 3 x 60 x 600 / (180 x 2) = 300, which
    // is earlier than the 400 shown before. Moving backwards is a change like any other.
    qtu_movie_rate_set(movie, 2.0);
    EXPECT_TRUE(qtu_movie_frame_set_f(movie, 3, 180));
    EXPECT_EQ(qtu_movie_time_get_f(movie), 300);
    // Zero frames a minute has no movie time (the conversion gives -1), so the movie stays at 300.
    EXPECT_FALSE(qtu_movie_frame_set_f(movie, 3, 0)) << "no rate";
    EXPECT_EQ(qtu_movie_time_get_f(movie), 300);
    qtu_movie_dispose(movie);

    qtu_movie_type sound = qtu_movie_open_f(clips().sound, &error);
    ASSERT_NE(sound, nullptr) << error;
    EXPECT_FALSE(qtu_movie_has_pictures_f(sound));
    const gm_2d_rect_type box = qtu_movie_box_get_f(sound);
    EXPECT_EQ(box.right - box.left, 0);
    EXPECT_FALSE(qtu_movie_frame_set_f(sound, 3, 180));
    EXPECT_EQ(qtu_movie_time_get_f(sound), 0) << "left alone";
    EXPECT_EQ(qtu_movie_picture_get_f(sound), nullptr);
    qtu_movie_dispose(sound);
}

// One copy per new movie frame serves every user of a shared image: the call that moves
// the movie and the two other users get true once each, a fourth call false.
TEST_F(Movies, SharedMoviePixmapIsCopiedOnceAndEveryUserToldOnce)
{
    CLIPS_OR_SKIP();
    pix_pixmap_hndl image = movie_image(clips().at600, 3);
    ASSERT_TRUE(qix_pixmap_is_movie_f(image));
    pix_pixmap_animation_frame_start_set_e(image, 10);
    ASSERT_EQ(pix_pixmap_animation_frame_start_get_f(image), 10);
    // Frame 11 is movie frame 1 (time 200 at 180 a minute).
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 11, 180));
    EXPECT_EQ(pix_pixmap_references_to_change_decrement_f(image), 2);
    // The count can be read here only by the call that also takes one off, so it is put back to 2
    // for the two users who have yet to ask.
    pix_pixmap_references_to_change_count_set_e(image, 2);
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 11, 180));
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 11, 180));
    EXPECT_FALSE(qix_quicktime_pixmap_frame_set_f(image, 11, 180));

    // The image holds the movie's picture of that time.
    std::string error;
    // A second movie opened on the same clip supplies the expected pictures, so that looking them
    // up does not move the movie inside the image.
    qtu_movie_type reference = qtu_movie_open_f(clips().at600, &error);
    ASSERT_NE(reference, nullptr);
    const pl::still_image expected = picture_at(reference, 200);
    EXPECT_EQ((*image)->width, 160);
    EXPECT_EQ((*image)->height, 120);
    EXPECT_EQ(pixmap_bytes(image), expected.pixels);
    // A dance frame before the start shows movie time 0.
    pix_pixmap_references_to_change_count_set_e(image, 0);
    // The count of waiting users was just set to 0, so true must come from a real move: 3 - 10 is
    // 7 frames before the start, and the movie goes from time 200 back to 0.
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 3, 180));
    EXPECT_EQ(qtu_movie_time_get_f(qix_quicktime_pixmap_movie_get_f(image)), 0);
    EXPECT_EQ(pixmap_bytes(image), picture_at(reference, 0).pixels);
    qtu_movie_dispose(reference);

    // Not a movie: never asked.
    pix_pixmap_hndl still = pix_pixmap_create_f();
    EXPECT_FALSE(qix_quicktime_pixmap_frame_set_f(still, 5, 180));
    EXPECT_EQ(qix_quicktime_pixmap_movie_get_f(still), nullptr);
    // Without the media library nothing is a movie.
    en_quick_time_version = 0;
    EXPECT_FALSE(qix_quicktime_pixmap_frame_set_f(image, 40, 180));
    for (int i = 0; i < 3; ++i) pix_pixmap_dispose(image);
    pix_pixmap_dispose(still);
}

// A movie window's unsaved edits are read from the window's movie: the texture shows
// them and the user's file stays as it was.
TEST_F(Movies, MoviePixmapReadsAWindowsEditsWithoutWritingTheFile)
{
    CLIPS_OR_SKIP();
    const std::string path = own_copy(clips().at600, dir_, "edited-in-window.mp4");
    const std::string before = movie_clips::file_bytes(path);
    std::string error;
    // The hook's lambda captures nothing, and a static local can be named in it without a capture.
    // It is assigned on a line of its own because a static's initializer would run once only, even
    // if the test were repeated in the same process.
    static qtu_movie_type window_movie;
    window_movie = qtu_movie_open_f(path, &error);
    ASSERT_NE(window_movie, nullptr) << error;
    // Frames 10 to 19 cut in the window.
    ASSERT_TRUE(qtu_movie_clear_e(window_movie, 200, 200));
    // Stands in for the movie windows: it offers the window's movie only while that has unsaved
    // changes and is of the path asked for. Null sends the image to the file.
    qix_hooks.window_movie_get = [](const std::string& asked) -> qtu_movie_type {
        return qtu_movie_changed_f(window_movie) && asked == qtu_movie_path_get(window_movie) ? window_movie : nullptr;
    };
    pix_pixmap_hndl image = movie_image(path, 1);
    // Dance frame 10 at 600 a minute is movie time 600 x 10 / 10 = 600: frame 30 of the
    // file before the cut, frame 40 after it.
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 10, 600));
    qtu_movie_type original = qtu_movie_open_f(path, &error);
    ASSERT_NE(original, nullptr);
    // The cut took 200 units out at time 200, so the edited time 600 lies at 600 + 200 = 800 in
    // the file. A frame lasts 20 units, which makes that frame 40.
    EXPECT_EQ(pixmap_bytes(image), picture_at(original, 40 * 20).pixels);
    EXPECT_EQ(movie_clips::file_bytes(path), before) << "the user's file is not written";
    EXPECT_EQ(qtu_movie_time_get_f(window_movie), 0) << "the window's own movie is not moved";

    // Undone in the window: the texture follows the file again.
    ASSERT_TRUE(qtu_movie_undo_e(window_movie));
    // The hook goes by the changed flag, so the flag is cleared to make it answer null. From then
    // on the image must drop the edited movie and read the file.
    qtu_movie_changed_clear(window_movie);
    EXPECT_TRUE(qix_quicktime_pixmap_frame_set_f(image, 11, 600));
    // Dance frame 11 at 600 a minute is time 660. Dividing by 20 and multiplying again rounds down
    // to the start of a frame, here frame 33, which begins at 660 exactly.
    EXPECT_EQ(pixmap_bytes(image), picture_at(original, 660 / 20 * 20).pixels);
    pix_pixmap_dispose(image);
    qtu_movie_dispose(original);
    qtu_movie_dispose(window_movie);
}

// One movie goes through the whole editing path, and each step starts from the state the last one
// left: 1200 units, 1000 after the cut, saved, 1200 after the paste, back and forth by undo, then
// saved under a new name.
TEST_F(Movies, CutSavePasteUndoAndSaveAs)
{
    CLIPS_OR_SKIP();
    const std::string path = own_copy(clips().at600, dir_, "cut.mp4");
    std::string error;
    // The source movie stays unedited on the shared clip and gives the pictures to compare with;
    // the other works on a copy that the save will replace.
    qtu_movie_type source = qtu_movie_open_f(clips().at600, &error);
    qtu_movie_type movie = qtu_movie_open_f(path, &error);
    ASSERT_TRUE(source && movie) << error;
    ASSERT_EQ(qtu_movie_duration_get_f(movie), 1200);

    // Cut frames 10 to 19: copy (into a scrap movie of their own), then clear.
    const std::vector<qtu_edit_type> pieces = qtu_movie_edits_of_f(movie, 200, 200);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].in, 200);
    EXPECT_EQ(pieces[0].out, 400);
    qtu_edit_type scrap;
    // The pieces are ranges of times in a file, here 200 to 400. The save below replaces that file
    // with one of 50 frames, where the same range would show other pictures. The scrap keeps the
    // cut frames apart, so they can still be pasted afterwards.
    ASSERT_TRUE(qtu_edits_scrap_make_e(pieces, &scrap));
    const std::vector<qtu_edit_type> cut = {scrap};
    ASSERT_TRUE(qtu_movie_clear_e(movie, 200, 200));
    EXPECT_TRUE(qtu_movie_changed_f(movie));
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1000);
    // Frames start every 20 units, so the next one after 180 is at 200, the place where the two
    // ends of the cut meet.
    EXPECT_EQ(qtu_movie_next_interesting_time_f(movie, QTU_NEXT_TIME_STEP, QTU_CHARACTERISTIC_VISUAL, 180, 1.0), 200);
    // Nothing has been written yet and both movies read the same picture data, so the bytes must
    // match exactly. Time 400 in the source is frame 20.
    EXPECT_EQ(picture_at(movie, 200).pixels, picture_at(source, 400).pixels) << "frame 20 follows frame 9";

    ASSERT_TRUE(qtu_movie_save_e(movie));
    EXPECT_FALSE(qtu_movie_changed_f(movie));
    // Saving ends the undo: the cut can no longer be taken back, only pasted from the scrap. The
    // 1000 units left are the 50 frames counted next.
    EXPECT_FALSE(qtu_movie_undo_available_f(movie));
    EXPECT_EQ(movie_clips::frames_decoded(path), 50);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/.cut.mp4.saving.mp4")) << "no temporary left";
    // From here on the pictures come from a newly written file, so they are compared within a
    // tolerance instead of byte by byte. The two checks lie on either side of the join: frame 9
    // stays in place and frame 10 is the old frame 20.
    EXPECT_LT(difference(picture_at(movie, 9 * 20), picture_at(source, 9 * 20)), 3.0);
    EXPECT_LT(difference(picture_at(movie, 10 * 20), picture_at(source, 20 * 20)), 3.0);

    // Paste the cut frames back where they were, undo, and undo the undo.
    ASSERT_TRUE(qtu_movie_paste_e(movie, 200, 0, cut));
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1200);
    EXPECT_LT(difference(picture_at(movie, 200), picture_at(source, 200)), 3.0) << "frame 10 is back";
    EXPECT_LT(difference(picture_at(movie, 400), picture_at(source, 400)), 3.0);
    ASSERT_TRUE(qtu_movie_undo_e(movie));
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1000);
    // Undo swaps with the state before it, so a second call brings the paste back. The save as
    // below depends on this: it expects 60 frames, not 50.
    ASSERT_TRUE(qtu_movie_undo_e(movie));
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1200);

    // Save as: a new self-contained file, its index first, the movie now read from it.
    const std::string copy = dir_ + "/saved-as.mov";
    qmc_quicktime_movie_class* object = qmc_quicktime_movie_class::create_f();
    ASSERT_NE(object, nullptr);
    // The object takes the movie over and disposes of it with itself, which is why the test ends
    // by disposing of the object and the source but not of this movie.
    object->movie_change(movie, 0, 0);
    const FM_FILE_IDENTIFIER_TYPE destination = file_of(copy);
    ASSERT_TRUE(object->save_as_f(&destination));
    EXPECT_EQ(object->movie_file_reference_get_f(), 0);
    EXPECT_EQ(qtu_movie_path_get(object->movie_get_f()), copy);
    const std::string bytes = movie_clips::file_bytes(copy);
    ASSERT_NE(bytes.find("moov"), std::string::npos);
    // The moov atom is the index and mdat holds the media data. With the index in front, a reader
    // can start before it has the whole file.
    EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
    EXPECT_EQ(movie_clips::frames_decoded(copy), 60);
    object->dispose();
    qtu_movie_dispose(source);
}

TEST_F(Movies, AFailedSaveLeavesTheOldFileByteIdentical)
{
    CLIPS_OR_SKIP();
    const std::string path = own_copy(clips().at600, dir_, "kept.mp4");
    const std::string before = movie_clips::file_bytes(path);
    std::string error;
    qtu_movie_type movie = qtu_movie_open_f(path, &error);
    ASSERT_NE(movie, nullptr);
    // Cuts the first half, 1200 - 600 = 600 units, so there is an unsaved edit that the failed
    // save could lose.
    ASSERT_TRUE(qtu_movie_clear_e(movie, 0, 600));
    // The writer gets half way, then the disk is full.
    qtu_hooks.movie_write = [](const std::vector<qtu_edit_type>&, const std::string& to, std::string* why) {
        std::FILE* file = std::fopen(to.c_str(), "wb");
        if (file) {
            std::fputs("half a movie", file);
            std::fclose(file);
        }
        *why = "No space left on device";
        return false;
    };
    EXPECT_FALSE(qtu_movie_save_e(movie));
    EXPECT_TRUE(em_error_occurred_f());
    char message[256] = {};
    em_error_message_get(message, int16_t(sizeof message));
    EXPECT_NE(std::string(message).find("No space left on device"), std::string::npos) << message;
    em_error_reset();
    EXPECT_EQ(movie_clips::file_bytes(path), before);
    EXPECT_TRUE(qtu_movie_changed_f(movie)) << "the edit is still there to save";
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 600);

    // The movie file object's save as fails the same way and keeps its movie.
    qmc_quicktime_movie_class* object = qmc_quicktime_movie_class::create_f();
    // The failing writer is still in place for this second save, and the object now owns the
    // movie.
    object->movie_change(movie, 0, 0);
    const FM_FILE_IDENTIFIER_TYPE destination = file_of(dir_ + "/never.mov");
    EXPECT_FALSE(object->save_as_f(&destination));
    // The same pointer must come back: a failed save as neither lets go of the movie nor opens the
    // half-written file in its stead.
    EXPECT_EQ(object->movie_get_f(), movie);
    // The action number and object name go with the error; the name is the file's last path part,
    // without its directory.
    EXPECT_EQ(em_error_action_number, 1);
    EXPECT_STREQ(em_error_action_object_str, "never.mov");
    object->dispose();
}

TEST_F(Movies, MovieFileObjectOpensSwitchesTracksAndCopies)
{
    CLIPS_OR_SKIP();
    const FM_FILE_IDENTIFIER_TYPE missing = file_of(dir_ + "/missing.mp4");
    EXPECT_EQ(qmc_quicktime_movie_class::create_and_open_f(&missing), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();

    const FM_FILE_IDENTIFIER_TYPE clip = file_of(clips().at600);
    qmc_quicktime_movie_class* object = qmc_quicktime_movie_class::create_and_open_f(&clip);
    ASSERT_NE(object, nullptr);
    const int16_t reference = object->movie_file_reference_get_f();
    EXPECT_NE(reference, 0);
    // The reference number leads back to the path for as long as the file is open. Disposing of
    // the object closes it, after which the same number gives an empty path.
    EXPECT_EQ(qtu_movie_file_path_get(reference), clips().at600);
    object->audio_enable_set(false);
    EXPECT_FALSE(qtu_movie_track_enabled_f(object->movie_get_f(), QTU_CHARACTERISTIC_AUDIBLE));
    object->vidio_enable_set(true);
    gm_2d_rect_type box = qtu_movie_box_get_f(object->movie_get_f());
    EXPECT_EQ(box.bottom, 120);
    EXPECT_EQ(box.right, 160);
    // With pictures off all four sides of the box are -1, so its width and height still work out
    // as 0. The box was 160 x 120 with only the sound switched off.
    object->vidio_enable_set(false);
    box = qtu_movie_box_get_f(object->movie_get_f());
    EXPECT_EQ(box.top, -1);
    EXPECT_EQ(box.left, -1);
    EXPECT_EQ(box.bottom, -1);
    EXPECT_EQ(box.right, -1);
    EXPECT_EQ(qtu_movie_picture_get_f(object->movie_get_f()), nullptr) << "pictures off";
    object->dispose();
    EXPECT_EQ(qtu_movie_file_path_get(reference), "") << "closed with the object";

    const FM_FILE_IDENTIFIER_TYPE copy = file_of(dir_ + "/copied.mov");
    // The lambda is called on the spot to fetch the error text. GoogleTest evaluates streamed
    // values only when the check fails, so it does not run on success.
    EXPECT_TRUE(qmc_quicktime_movie_class::movie_file_copy_f(&clip, &copy)) << [] {
        char message[256] = {};
        return std::string(em_error_message_get(message, int16_t(sizeof message)));
    }();
    EXPECT_EQ(movie_clips::frames_decoded(dir_ + "/copied.mov"), 60);
    EXPECT_FALSE(qmc_quicktime_movie_class::movie_file_copy_f(&missing, &copy));
    em_error_reset();
}

TEST_F(Movies, ImportFilterGivesTheFirstPictureAsAMovieImage)
{
    CLIPS_OR_SKIP();
    struct Case {
        int32_t selector;
        std::string path;
        int32_t answer;
        bool image;
    };
    // The answers tell four outcomes apart: a picture, a readable file without pictures, a file
    // that cannot be opened, and a selector the filter does not serve. The last is refused even
    // though its file is a good one.
    const Case cases[] = {
        {QTU_SELECTOR_IMPORT_IMAGE, clips().at600, QTU_FILTER_DONE, true},
        {QTU_SELECTOR_IMPORT_IMAGE, clips().sound, QTU_FILTER_NO_IMAGE, false},
        {QTU_SELECTOR_IMPORT_IMAGE, dir_ + "/missing.mp4", QTU_FILTER_ERROR, false},
        {int32_t(fourcc("IMPA")), clips().at600, QTU_FILTER_NOT_HANDLED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file{};
        fm_file_identifier_from_path_f(&file, c.path.c_str());
        pix_pixmap_hndl image = nullptr;
        EXPECT_EQ(qtu_quicktime_movie_import_filter_f(c.selector, nullptr, &file, &image, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr),
                  c.answer);
        EXPECT_EQ(image != nullptr, c.image);
        // Without an image there is nothing to inspect or dispose of. When there is one, it
        // belongs to the caller.
        if (!image) continue;
        EXPECT_TRUE(qix_pixmap_is_movie_f(image));
        EXPECT_EQ((*image)->width, 160);
        EXPECT_EQ((*image)->height, 120);
        pix_pixmap_dispose(image);
    }
    em_error_reset();
}

namespace {

// Packs four characters with the first in the highest byte: "MooV" gives 0x4D6F6F56. The text must
// have at least four characters, so shorter codes are padded with spaces, as in "ext ". Going
// through uint8_t keeps characters above 127 from spreading their sign into the other bytes.
int32_t code(const char* text)
{
    return int32_t((uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
                   (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3])));
}

qtu_atom_container_type mime_list(const char* mime, const char* description, const char* extensions)
{
    qtu_atom_container_type list = qtu_atom_container_new_f();
    const auto add = [&](const char* type, const char* text) {
        // A null text leaves its atom out, which is how an importer without a description or
        // extensions is made. The length does not count the closing zero, so a reader must go by
        // the atom's size.
        if (text) qtu_atom_add_f(list, QTU_ATOM_ROOT, code(type), 1, text, int32_t(std::strlen(text)));
    };
    add("mime", mime);
    add("desc", description);
    add("ext ", extensions);
    return list;
}

// Takes the place of the media library's component list. It answers by the type asked for: two
// converters for 'conv', and for other types a set of importers in which each entry tries one case
// of the registration.
std::vector<qtu_component_type> fake_components(int32_t type)
{
    const auto make = [&](const char* format, const char* name, qtu_atom_container_type list, bool opens = true) {
        qtu_component_type c;
        c.type = type;
        c.subtype = code(format);
        c.name = name;
        c.mime_list = list;
        c.opens = opens;
        return c;
    };
    if (type == int32_t(fourcc("conv")))
        return {make("CNV1", "Converter", nullptr), make("PLUG", "Converter of a plug-in's format", nullptr)};
    // The cases are a major type with a capital letter, a picture type, an extension list with an
    // empty entry, a code used twice, an empty name, an importer that will not open and one with
    // no MIME list.
    return {
        make("AUD1", "Sound importer", mime_list("Audio/x-sound", nullptr, "snd")),
        make("IMG1", "Picture importer", mime_list("image/x-picture", nullptr, "pic")),
        make("OTH1", "Other importer", mime_list("video/x-other", "Other movie", "oth,,ot2")),
        make("AUD1", "Second sound importer", mime_list("audio/x-second", nullptr, nullptr)),
        make("NONM", "", mime_list("video/x-nameless", nullptr, nullptr)),
        make("SHUT", "Importer that does not open", mime_list("video/x-shut", nullptr, "sht"), false),
        make("NOMI", "Importer without a MIME list", nullptr),
    };
}

} // namespace

// Registers sounds first and movies second, then looks each code up under four kinds. One importer
// may land under several kinds, depending on the major type in its MIME list.
TEST_F(Movies, ImporterRegistrationByMimeMajorType)
{
    qtu_components_get = fake_components;
    // A plug-in registered this format as a movie before the media library.
    flt_filter_format_register_e(QTU_KIND_MOVIE, code("PLUG"), 0, 0, "Plug-in format", nullptr, 0, 0, nullptr);
    ASSERT_TRUE(qtu_sound_formats_register_f());
    ASSERT_TRUE(qtu_import_movie_formats_register_f());
    const auto registered = [](int32_t kind, const char* format) {
        return flt_filter_format_data_hndl_get_f(kind, code(format)) != nullptr;
    };
    struct Case {
        const char* format;
        bool movie, sound, other, image;
    };
    // CNV1 becomes a sound as a converter, but PLUG does not, being a movie format already. An
    // audio type is listed as movie and sound, a video type as movie, other media and image
    // import, and a picture type as movie alone. NONM has no name and is left out. SHUT and NOMI
    // give no MIME type to go by and become movies only.
    const Case cases[] = {
        {"CNV1", false, true, false, false}, {"PLUG", true, false, false, false},
        {"AUD1", true, true, false, false},  {"IMG1", true, false, false, false},
        {"OTH1", true, false, true, true},   {"NONM", false, false, false, false},
        {"SHUT", true, false, false, false}, {"NOMI", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(registered(QTU_KIND_MOVIE, c.format), c.movie);
        EXPECT_EQ(registered(QTU_KIND_SOUND, c.format), c.sound);
        EXPECT_EQ(registered(QTU_KIND_OTHER_MEDIA, c.format), c.other);
        EXPECT_EQ(registered(QTU_KIND_IMAGE_IMPORT, c.format), c.image);
    }
    char name[256] = {};
    flt_filter_name_get(QTU_KIND_MOVIE, code("AUD1"), name, 0);
    EXPECT_STREQ(name, "Sound importer") << "the first of two with one code";
    ASSERT_TRUE(ffr_file_format_name_get_f(code("OTH1"), name, 256));
    EXPECT_STREQ(name, "Other movie") << "the description names the format";
    // The list "oth,,ot2" gives two extensions: the empty entry between the commas is dropped and
    // does not take up an index.
    ASSERT_EQ(ffr_file_format_extension_count_get_f(code("OTH1")), 2);
    ffr_file_format_extension_get_f(code("OTH1"), 0, name);
    EXPECT_STREQ(name, "oth");
    ffr_file_format_extension_get_f(code("OTH1"), 1, name);
    EXPECT_STREQ(name, "ot2");
    // The MIME list of an importer that does not open is not used, so its "sht" is missing
    // although the format itself is registered.
    EXPECT_EQ(ffr_file_format_extension_count_get_f(code("SHUT")), 0);
    // The shared filter serves them all.
    FTL_FILTER_DATA_TYPE data{};
    ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(QTU_KIND_OTHER_MEDIA, code("OTH1")), &data));
    EXPECT_EQ(data.function, &qtu_quicktime_movie_import_filter_f);
}

TEST_F(Movies, WithoutTheMediaLibraryNothingRegisters)
{
    // The fake importers are on offer, so the empty registries below are due to the version being
    // 0 and not to an empty component list.
    qtu_components_get = fake_components;
    en_quick_time_version = 0;
    EXPECT_FALSE(qtu_sound_formats_register_f());
    EXPECT_FALSE(qtu_import_movie_formats_register_f());
    for (int32_t kind : {QTU_KIND_MOVIE, QTU_KIND_SOUND, QTU_KIND_OTHER_MEDIA, QTU_KIND_IMAGE_IMPORT})
        EXPECT_EQ(flt_filter_count_get_f(kind), 0);
}

// The media library's own list: QuickTime and MP4 under 'MooV' with their extensions,
// and no text or subtitle format among the movies.
TEST_F(Movies, MediaLibraryImportersRegisterTheCommonFormats)
{
    // No fake list is set here. Only the movie registration is run, yet it must also file the
    // audio importer WAVE under sounds.
    ASSERT_TRUE(qtu_import_movie_formats_register_f());
    EXPECT_NE(flt_filter_format_data_hndl_get_f(QTU_KIND_MOVIE, code("MooV")), nullptr);
    EXPECT_NE(flt_filter_format_data_hndl_get_f(QTU_KIND_OTHER_MEDIA, code("MooV")), nullptr);
    EXPECT_NE(flt_filter_format_data_hndl_get_f(QTU_KIND_SOUND, code("WAVE")), nullptr);
    EXPECT_EQ(ffr_file_extension_format_get_f("mp4"), code("MooV"));
    EXPECT_EQ(ffr_file_extension_format_get_f("mov"), code("MooV"));
    for (const char* refused : {"tty ", "srt ", "conc", "webv", "ass "})
        EXPECT_EQ(flt_filter_format_data_hndl_get_f(QTU_KIND_MOVIE, code(refused)), nullptr) << refused;
    struct Case {
        const char* demuxer;
        const char* expected;
    };
    // The left side holds FFmpeg's demuxer names, some of them comma-separated lists. "matr" is
    // the first four letters of its name and "ogg " a short name filled up with a space, while the
    // mov, avi and mp3 names map to codes that are not simply cut from them.
    const Case codes[] = {{"mov,mp4,m4a,3gp,3g2,mj2", "MooV"}, {"avi", "VfW "}, {"matroska,webm", "matr"},
                          {"ogg", "ogg "}, {"mp3", "MP3 "}};
    for (const Case& c : codes) EXPECT_EQ(qtu_demuxer_format_code_f(c.demuxer), code(c.expected)) << c.demuxer;
}
