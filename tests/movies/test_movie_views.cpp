// The movie view and the movie window: how a movie is laid out, the window sized to
// it, the commands' enabled states, the edits run through the window's commands (cut,
// paste, undo, save, save as), a file that cannot be read, playing by the clock, and
// the hooks the window installs for the file dispatcher and the movie pixmaps.
#include <gtest/gtest.h>

#include "alert_click.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "di_dialogs.h"
#include "dm_dialog_mgr.h"
#include "en_environment.h"
#include "fc_file_commands.h"
#include "flt_filters.h"
#include "movie_clips.h"
#include "pl_media.h"
#include "pl_presenters.h"
#include "qix_quicktime_pixmap.h"
#include "qmv_quicktime_movie_view.h"
#include "qmw_quicktime_movie_window.h"
#include "st_strings.h"
#include "toolbox_fixture.h"
#include "ut_utilities.h"

namespace {

using movie_clips::clips;

constexpr int16_t kFirst = 22, kLast = 53, kAnimate = 20, kStop = 21, kClose = 3, kCopy = 14, kUndo = 12,
                  kPaste = 15, kClear = 16, kCut = 13, kSave = 4, kSaveAs = 5, kSelectAll = 17;

std::string rect_text(const gm_2d_rect_type& r)
{
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

FM_FILE_IDENTIFIER_TYPE file_of(const std::string& path)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
    return file;
}

std::string own_copy(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

std::string big_endian32(uint32_t value)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(value >> shift));
    return out;
}

// A box of the type around the body; its size field says `size` when one is given.
std::string box(const char* type, const std::string& body, int64_t size = -1)
{
    return big_endian32(uint32_t(size >= 0 ? size : int64_t(body.size()) + 8)) + type + body;
}

// A copy of a QuickTime file with `tail` added at the end of its movie box (the movie
// box must be the file's last, as the ffmpeg command writes it). Empty when it is not.
std::string with_movie_box_tail(const std::string& from, const std::string& to, const std::string& tail)
{
    std::string bytes = movie_clips::file_bytes(from);
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
               uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
    };
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = word(at);
        if (size < 8 || at + size > bytes.size()) return {};
        if (bytes.compare(at + 4, 4, "moov") == 0 && at + size == bytes.size()) {
            bytes.replace(at, 4, big_endian32(size + uint32_t(tail.size())));
            bytes += tail;
            FILE* f = std::fopen(to.c_str(), "wb");
            if (!f) return {};
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            return to;
        }
        at += size;
    }
    return {};
}

// A copy whose movie holds 'LOOP' user data with the value.
std::string with_loop_user_data(const std::string& from, const std::string& to, uint32_t value)
{
    return with_movie_box_tail(from, to, box("udta", box("LOOP", big_endian32(value))));
}

int32_t movie_windows()
{
    int32_t count = 0;
    for (int32_t w = vw_view_window_find_f(-1, QMW_WINDOW_KIND, -2, 0); w >= 0;
         w = vw_view_window_find_f(-1, QMW_WINDOW_KIND, w, 0))
        ++count;
    return count;
}

class MovieViews : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        qtu_test_reset();
        flt_test_reset();
        en_quick_time_version = pl::media_version();
        qtu_movie_formats_register();
        ct_command_tables_reset();
        qmw_movie_windows_install();
        pl::presenters_use_script();
        dir_ = tv_test_temp_dir();
        if (!clips().made) GTEST_SKIP() << "the ffmpeg command is needed to make the clips";
    }
    void TearDown() override
    {
        ToolboxTest::TearDown();
        fc_hooks = fc_hooks_type{};
        qix_hooks = {nullptr};
        ct_command_tables_reset();
        qtu_test_reset();
        flt_test_reset();
        en_quick_time_version = 0;
        em_error_reset();
    }

    // A movie window on the file, shown and in front.
    qmw_quicktime_movie_window_class* open(const std::string& path)
    {
        const FM_FILE_IDENTIFIER_TYPE file = file_of(path);
        qmw_quicktime_movie_window_class* window = qmw_quicktime_movie_window_class::quicktime_movie_open_f(&file);
        EXPECT_NE(window, nullptr) << path;
        if (window) window->select();
        pump_updates();
        return window;
    }

    // A view filling the window that is not sized to its movie (as the movie preview has it).
    static qmv_quicktime_movie_view_class* preview(RecordingWindow* host, const std::string& path,
                                                   uint8_t controller)
    {
        const FM_FILE_IDENTIFIER_TYPE file = file_of(path);
        return qmv_quicktime_movie_view_class::quicktime_movie_view_create_f(host, 0, 0, 0, 0, 0, &file,
                                                                             controller, 0);
    }

    static uint8_t ask(int16_t command) { return cm_command_do_f(command, 0, -1, CM_MODE_ENABLE); }
    static uint8_t run(int16_t command) { return cm_command_do_f(command, 0, -1, CM_MODE_EXECUTE); }

    std::string dir_;
};

// ---- layout ----

TEST(MovieViewLayout, ScalesDownToFitAboveTheBarKeepsSmallMoviesAndStretchesSound)
{
    struct row {
        const char* what;
        gm_2d_rect_type natural;
        bool scale_larger, centre;
        gm_2d_rect_type expected;
    };
    const gm_2d_rect_type view = {0, 0, 260, 320};
    const row rows[] = {
        // min(320 / 640, (260 - 20) / 480) = 0.5
        {"640 x 480 halved", {0, 0, 480, 640}, false, false, {0, 0, 240, 320}},
        {"100 x 80 kept", {0, 0, 80, 100}, false, false, {0, 0, 80, 100}},
        {"100 x 80 kept, centred", {0, 0, 80, 100}, false, true, {0, 110, 80, 210}},
        // min(320 / 100, 240 / 80) = 3
        {"100 x 80 scaled up when asked", {0, 0, 80, 100}, true, false, {0, 0, 240, 300}},
        {"sound only: a strip as wide as the view", {0, 0, 0, 0}, false, false, {0, 0, 16, 320}},
        {"a tiny movie is at least 16 each way", {0, 0, 8, 10}, false, false, {0, 0, 16, 16}},
        {"taller than the room for it", {0, 0, 400, 100}, false, false, {0, 0, 240, 60}},
    };
    for (const row& r : rows) {
        const gm_2d_rect_type got = qmv_movie_rect_calc_f(view, r.natural, r.scale_larger, r.centre);
        EXPECT_EQ(rect_text(got), rect_text(r.expected)) << r.what;
    }
}

TEST_F(MovieViews, APreviewViewShrinksToItsMovieAndTheWindowIsSizedToTheMovieAndItsBar)
{
    // A view that is not sized to its movie lays the 160 x 120 clip out in 100 x 100:
    // min(100 / 160, 80 / 120) = 0.625.
    // (A parent's bounds reach one pixel past its port: the view is laid out in 100 x 100.)
    qmv_quicktime_movie_view_class* view = preview(open_window(99, 99), clips().at600, 1);
    ASSERT_NE(view, nullptr);
    gm_2d_rect_type r;
    view->movie_rect_get(&r);
    EXPECT_EQ(rect_text(r), "0,0,75,100");
    gm_2d_rect_type bounds;
    view->bounds_get(&bounds);
    EXPECT_EQ(rect_text(bounds), "0,0,75,100");

    // In its window the movie keeps its size and the bar goes under it; sound alone is
    // a bar 200 wide.
    struct row {
        std::string path;
        const char* size;
        const char* picture;
    };
    const row rows[] = {{clips().at600, "0,0,136,160", "0,0,120,160"}, {clips().sound, "0,0,16,200", "0,0,0,200"}};
    for (const row& w : rows) {
        qmw_quicktime_movie_window_class* window = open(w.path);
        ASSERT_NE(window, nullptr);
        gm_2d_rect_type size;
        wm_window_bounds_rect_get(window->wm_id_get_f(), &size);
        EXPECT_EQ(rect_text(size), w.size) << w.path;
        qmv_controller_type controller = window->movie_controller_get_f();
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->visible);
        EXPECT_EQ(rect_text(qmv_controller_picture_rect_f(controller)), w.picture) << w.path;
        EXPECT_EQ(rect_text(qmv_controller_bar_rect_f(controller)),
                  "" + std::to_string(size.bottom - 16) + ",0," + std::to_string(size.bottom) + "," +
                      std::to_string(size.right));
    }
}

// ---- the commands' enabled states ----

TEST_F(MovieViews, CommandsAreEnabledAsTheWindowsStateSays)
{
    const std::string path = own_copy(clips().at600, dir_ + "/enabled.mp4");
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    struct row {
        int16_t command;
        uint8_t idle, playing, edited;
    };
    // Stop only while playing, animate only while not; save only with unsaved edits;
    // the others whenever a movie window is in front.
    const row rows[] = {
        {kFirst, 1, 1, 1},      {kLast, 1, 1, 1},  {kAnimate, 1, 0, 1}, {kStop, 0, 1, 0}, {kClose, 1, 1, 1},
        {kCopy, 1, 1, 1},       {kUndo, 1, 1, 1},  {kPaste, 1, 1, 1},   {kClear, 1, 1, 1}, {kCut, 1, 1, 1},
        {kSave, 0, 0, 1},       {kSaveAs, 1, 1, 1}, {kSelectAll, 1, 1, 1},
    };
    for (const row& r : rows) EXPECT_EQ(ask(r.command), r.idle) << "idle, command " << r.command;
    ASSERT_EQ(run(kAnimate), 1);
    ASSERT_TRUE(window->playing_f());
    for (const row& r : rows) EXPECT_EQ(ask(r.command), r.playing) << "playing, command " << r.command;
    ASSERT_EQ(run(kStop), 1);
    EXPECT_FALSE(window->playing_f());
    qmv_controller_selection_set(window->movie_controller_get_f(), 0, 100);
    ASSERT_EQ(run(kClear), 1);
    for (const row& r : rows) EXPECT_EQ(ask(r.command), r.edited) << "edited, command " << r.command;
    // Other modes are refused.
    EXPECT_EQ(qmw_quicktime_movie_window_command_function_cut(kCut, 0, -1, 2), CM_MODE_NOT_SUPPORTED);
    // No movie window in front: the window's own answers say no.
    EXPECT_EQ(qmw_quicktime_movie_window_command_function_animate(kAnimate, 0, -1, CM_MODE_ENABLE), 0);
    EXPECT_EQ(qmw_quicktime_movie_window_command_function_stop(kStop, 0, -1, CM_MODE_ENABLE), 0);
}

// ---- edits through the window ----

TEST_F(MovieViews, CutSavePasteUndoAndSaveAsThroughTheWindowsCommands)
{
    const std::string path = own_copy(clips().at600, dir_ + "/edited.mp4");
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    qtu_movie_type movie = window->movie_get_f();
    qmv_controller_type controller = window->movie_controller_get_f();
    ASSERT_EQ(qtu_movie_duration_get_f(movie), 1200);  // 60 pictures of 20 units

    // Frames 10 to 19 go, and the file is saved over: 50 pictures, the 20th after the 9th.
    qmv_controller_selection_set(controller, 200, 200);
    ASSERT_EQ(run(kCut), 1);
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1000);
    EXPECT_EQ(controller->selection_duration, 0);
    EXPECT_EQ(qmw_window_movie_get_f(path), movie) << "a movie pixmap of the file reads the window's edits";
    ASSERT_EQ(run(kSave), 1);
    EXPECT_EQ(movie_clips::frames_decoded(path), 50);
    EXPECT_EQ(ask(kSave), 0);
    EXPECT_EQ(qmw_window_movie_get_f(path), nullptr) << "nothing unsaved";

    // The cut second is on the clipboard: pasting puts it back at the time shown.
    qtu_movie_time_set_e(movie, 200);
    ASSERT_EQ(run(kPaste), 1);
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1200);
    EXPECT_EQ(controller->selection_start, 200);
    EXPECT_EQ(controller->selection_duration, 200);
    ASSERT_EQ(run(kUndo), 1);
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1000);

    // A file given as the paste's parameter is pasted whole (the 30 pictures of the other clip).
    const FM_FILE_IDENTIFIER_TYPE other = file_of(clips().at90000);
    qmv_controller_selection_set(controller, 0, 0);
    qtu_movie_time_set_e(movie, 0);
    ASSERT_EQ(cm_command_do_typed_f(kPaste, cm_parameter_file(&other), -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(qtu_movie_duration_get_f(movie), 1000 + 600);

    // Save as writes a new file, index first, and the window gives way to one on it.
    const std::string saved = dir_ + "/saved as.mov";
    std::filesystem::remove(saved);
    pl::PresenterAnswer answer;
    answer.files = {saved};
    pl::presenter_answer_next(answer);
    ASSERT_EQ(run(kSaveAs), 1);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "edited.mov");
    const std::string bytes = movie_clips::file_bytes(saved);
    ASSERT_FALSE(bytes.empty());
    const size_t moov = bytes.find("moov"), mdat = bytes.find("mdat");
    ASSERT_NE(moov, std::string::npos);
    ASSERT_NE(mdat, std::string::npos);
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(movie_clips::frames_decoded(saved), 80);
    EXPECT_EQ(movie_windows(), 1);
    const FM_FILE_IDENTIFIER_TYPE saved_file = file_of(saved);
    qmw_quicktime_movie_window_class* reopened = qmw_quicktime_movie_window_class::movie_window_find_f(&saved_file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(qtu_movie_changed_f(reopened->movie_get_f()));
    // 1600 units of 1/600 s, in the time scale of its first piece.
    EXPECT_EQ(qtu_movie_duration_get_f(reopened->movie_get_f()) * 600,
              1600 * int64_t(qtu_movie_time_scale_get_f(reopened->movie_get_f())));
    // The file the old window showed kept its saved 50 pictures.
    EXPECT_EQ(movie_clips::frames_decoded(path), 50);
}

TEST_F(MovieViews, ClosingAWindowWithUnsavedEditsAsksAndCancelKeepsIt)
{
    const std::string path = own_copy(clips().at600, dir_ + "/asked.mp4");
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    const std::string before = movie_clips::file_bytes(path);
    qmv_controller_selection_set(window->movie_controller_get_f(), 0, 600);
    ASSERT_EQ(run(kClear), 1);
    // Cancel: the window stays, the file as it was.
    post_key(27, pl::key_escape);
    EXPECT_EQ(run(kClose), 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES);
    EXPECT_EQ(movie_windows(), 1);
    EXPECT_EQ(movie_clips::file_bytes(path), before);
    // Return answers Save: the edit is written and the window closes.
    dm_alert_last_reset();
    post_key(13, pl::key_return);
    EXPECT_EQ(run(kClose), 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES);
    EXPECT_EQ(movie_windows(), 0);
    EXPECT_EQ(movie_clips::frames_decoded(path), 30);
}

// Presses "Save As…" (item 4 at 78, 112, 98, 210) of the close alert by a click into
// its place, before the alert opens.
void save_as_in_close_alert_click()
{
    alert_button_click_post(DI_ALERT_SAVE_CHANGES, 88, 161);
}

TEST_F(MovieViews, SaveAsChosenWhenClosingWritesTheNewFileAndLeavesTheOldOne)
{
    const std::string path = own_copy(clips().at600, dir_ + "/closing.mp4");
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    const std::string before = movie_clips::file_bytes(path);
    qmv_controller_selection_set(window->movie_controller_get_f(), 0, 600);
    ASSERT_EQ(run(kClear), 1);
    const std::string saved = dir_ + "/closing saved.mov";
    std::filesystem::remove(saved);
    pl::PresenterAnswer answer;
    answer.files = {saved};
    pl::presenter_answer_next(answer);
    save_as_in_close_alert_click();
    EXPECT_EQ(run(kClose), 1);
    EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "closing.mov");
    EXPECT_EQ(movie_windows(), 0);
    EXPECT_EQ(movie_clips::frames_decoded(saved), 30) << "the 30 pictures left";
    EXPECT_EQ(movie_clips::file_bytes(path), before) << "the movie's own file is not touched";
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(MovieViews, AFailedSaveWhenClosingKeepsTheWindowAndTheFile)
{
    // The writer gets half way, then the disk is full.
    qtu_hooks.movie_write = [](const std::vector<qtu_edit_type>&, const std::string& to, std::string* why) {
        if (std::FILE* file = std::fopen(to.c_str(), "wb")) {
            std::fputs("half a movie", file);
            std::fclose(file);
        }
        *why = "No space left on device";
        return false;
    };
    struct row {
        const char* what;
        bool save_as;
    };
    for (const row& r : {row{"Save", false}, row{"Save As", true}}) {
        const std::string path = own_copy(clips().at600, dir_ + "/kept.mp4");
        qmw_quicktime_movie_window_class* window = open(path);
        ASSERT_NE(window, nullptr) << r.what;
        const std::string before = movie_clips::file_bytes(path);
        qmv_controller_selection_set(window->movie_controller_get_f(), 0, 600);
        ASSERT_EQ(run(kClear), 1) << r.what;
        dm_alert_last_reset();
        if (r.save_as) {
            pl::PresenterAnswer answer;
            answer.files = {dir_ + "/kept elsewhere.mov"};
            pl::presenter_answer_next(answer);
            save_as_in_close_alert_click();
        } else {
            post_key(13, pl::key_return);
        }
        EXPECT_EQ(run(kClose), 0) << r.what;
        EXPECT_EQ(dm_alert_last_id_get_f(), DI_ALERT_SAVE_CHANGES) << r.what;
        EXPECT_EQ(movie_windows(), 1) << r.what;
        EXPECT_TRUE(em_error_occurred_f()) << r.what << ": the failure is reported";
        em_error_reset();
        EXPECT_EQ(movie_clips::file_bytes(path), before) << r.what;
        EXPECT_TRUE(qtu_movie_changed_f(window->movie_get_f())) << r.what << ": the edit is kept";
        EXPECT_EQ(qtu_movie_duration_get_f(window->movie_get_f()), 600) << r.what;
        window->close_f(0);
        EXPECT_EQ(movie_windows(), 0) << r.what;
    }
}

TEST_F(MovieViews, ClearingEveryPictureLeavesTheBarAlongTheWindowsBottomAndUndoBringsThemBack)
{
    const std::string path = own_copy(clips().at600, dir_ + "/cleared.mp4");
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    qmv_controller_type controller = window->movie_controller_get_f();
    ASSERT_EQ(run(kSelectAll), 1);
    EXPECT_EQ(controller->selection_duration, 1200);
    ASSERT_EQ(run(kClear), 1);
    EXPECT_EQ(qtu_movie_duration_get_f(window->movie_get_f()), 0);
    EXPECT_FALSE(controller->attached);
    EXPECT_EQ(rect_text(qmv_controller_bar_rect_f(controller)), "120,0,136,160");
    EXPECT_EQ(rect_text(qmv_controller_picture_rect_f(controller)), "0,0,0,0");
    pump_updates();
    ASSERT_EQ(run(kUndo), 1);
    EXPECT_TRUE(controller->attached);
    EXPECT_EQ(qtu_movie_duration_get_f(window->movie_get_f()), 1200);
    gm_2d_rect_type size;
    wm_window_bounds_rect_get(window->wm_id_get_f(), &size);
    EXPECT_EQ(rect_text(size), "0,0,136,160");
}

// ---- a file that cannot be read ----

TEST_F(MovieViews, AnUnreadableFileShowsWhyInItsWindowAndNothingChanges)
{
    const std::string path = dir_ + "/not a movie.mp4";
    const std::string text = "this is a text file, not a movie\n";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const int16_t errors = em_error_count_get_f();
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(em_error_count_get_f(), errors) << "the failure stays in the window";
    qmv_quicktime_movie_view_class* view = window->movie_view_get_f();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->movie_get_f(), nullptr);
    char format[256] = "";
    ASSERT_NE(st_format_string_get_f(format, QMV_STRING_OPEN_FAILED, "string,string"), nullptr);
    const std::string message = view->message_get_f();
    const std::string lead(format, std::strstr(format, "%s") - format);
    EXPECT_EQ(message.rfind(lead, 0), 0u) << message;
    EXPECT_NE(message.find("not a movie.mp4"), std::string::npos) << message;
    EXPECT_GT(message.size(), lead.size() + std::strlen("not a movie.mp4") + 8) << "the reason follows: " << message;
    FM_FILE_IDENTIFIER_TYPE out{};
    EXPECT_EQ(window->file_identifier_get_f(&out), 0);
    // Every command on it does nothing and says so.
    for (int16_t command : {kCut, kCopy, kClear, kUndo, kSelectAll, kFirst, kLast, kAnimate})
        EXPECT_EQ(run(command), 0) << command;
    EXPECT_EQ(ask(kSave), 0);
    pump_updates();
    EXPECT_EQ(movie_clips::file_bytes(path), text);
    // Named as a movie, the file is taken for one by its format: opening it again
    // brings the window that explains it forward.
    const FM_FILE_IDENTIFIER_TYPE file = file_of(path);
    EXPECT_EQ(qmv_file_is_movie_f(&file), 1);
    EXPECT_TRUE(fc_hooks.movie_file_open(&file));
    EXPECT_EQ(movie_windows(), 1);
    EXPECT_EQ(movie_clips::file_bytes(path), text);
}

// ---- which files are movies ----

TEST_F(MovieViews, WhichFilesAreShownAsMoviesAndWhichHoldSoundOnly)
{
    const std::string text = dir_ + "/words.txt";
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a movie at all\n", f);
    std::fclose(f);
    struct row {
        std::string path;
        uint8_t movie, sound_only;
    };
    const row rows[] = {
        {clips().at600, 1, 0},
        {clips().sound, 1, 1},
        // A script or a web page is never a movie, whatever it holds.
        {own_copy(clips().at600, dir_ + "/movie inside.scp"), 0, 0},
        {own_copy(clips().at600, dir_ + "/movie inside.html"), 0, 0},
        // No known extension: what the media library makes of it decides.
        {own_copy(clips().at600, dir_ + "/movie without extension"), 1, 0},
        {text, 0, 0},
    };
    for (const row& r : rows) {
        const FM_FILE_IDENTIFIER_TYPE file = file_of(r.path);
        EXPECT_EQ(qmv_file_is_movie_f(&file), r.movie) << r.path;
        EXPECT_EQ(em_error_count_get_f(), 0) << "asking leaves no error: " << r.path;
        if (!r.movie) continue;
        EXPECT_EQ(qmv_file_audio_only_f(&file), r.sound_only) << r.path;
    }
    // A file that is no movie answers no and leaves the reason for its caller.
    const FM_FILE_IDENTIFIER_TYPE file = file_of(text);
    EXPECT_EQ(qmv_file_audio_only_f(&file), 0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
}

// ---- stepping to dance frames ----

TEST_F(MovieViews, FrameSetCountsFromTheStartFrameAndLeavesTheMovieAloneForTheSameFrame)
{
    qmv_quicktime_movie_view_class* view = preview(open_window(200, 200), clips().at600, 0);
    ASSERT_NE(view, nullptr);
    view->cashe_image_set(1);
    view->start_frame_set(10);
    EXPECT_EQ(view->current_frame_get_f(), -1);
    qtu_movie_type movie = view->movie_get_f();
    // At 1800 frames a minute (30 a second) a dance frame is 20 units of 1/600 s.
    struct row {
        int32_t frame;
        int64_t time;
        int32_t current;
    };
    for (const row& r : {row{5, 0, 0}, row{15, 100, 5}, row{40, 600, 30}, row{10, 0, 0}}) {
        view->frame_set(r.frame, 1800);
        EXPECT_EQ(qtu_movie_time_get_f(movie), r.time) << r.frame;
        EXPECT_EQ(view->current_frame_get_f(), r.current) << r.frame;
    }
    // The same frame again does not touch the movie.
    qtu_movie_time_set_e(movie, 300);
    EXPECT_EQ(view->frame_set(10, 1800), 1);
    EXPECT_EQ(qtu_movie_time_get_f(movie), 300);
    pump_updates();
}

// ---- opening through the dispatcher's hook ----

TEST_F(MovieViews, OpeningAFileWhoseWindowExistsBringsThatWindowForward)
{
    ASSERT_NE(fc_hooks.movie_file_open, nullptr);
    const FM_FILE_IDENTIFIER_TYPE a = file_of(clips().at600), b = file_of(clips().at90000);
    // A reader that tried the file before left its complaint: the window opens all the same.
    em_error_report_with_string("the file is not an FBX file");
    ASSERT_TRUE(fc_hooks.movie_file_open(&a));
    EXPECT_EQ(em_error_count_get_f(), 1) << "the complaint is the dispatcher's to drop";
    em_error_reset();
    ASSERT_NE(qmw_quicktime_movie_window_class::movie_window_find_f(&a), nullptr);
    EXPECT_NE(qmw_quicktime_movie_window_class::movie_window_find_f(&a)->movie_get_f(), nullptr);
    ASSERT_TRUE(fc_hooks.movie_file_open(&b));
    EXPECT_EQ(movie_windows(), 2);
    ASSERT_TRUE(fc_hooks.movie_file_open(&a));
    pump_updates();
    EXPECT_EQ(movie_windows(), 2);
    qmw_quicktime_movie_window_class* front = qmw_quicktime_movie_window_class::movie_window_find_f(&a);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(vw_view_window_find_layer_visable_f(-1, QMW_WINDOW_KIND, -2, 1, QMW_LAYER),
              vw_id_get_f(front));
    // A text file is no movie: the dispatcher goes on to its next branch.
    const std::string text = dir_ + "/notes.txt";
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("hello\n", f);
    std::fclose(f);
    const FM_FILE_IDENTIFIER_TYPE t = file_of(text);
    EXPECT_FALSE(fc_hooks.movie_file_open(&t));
    EXPECT_EQ(movie_windows(), 2);
}

// ---- playing ----

TEST_F(MovieViews, PlayingFollowsTheSoundClockAndStopsAtTheEnd)
{
    qmw_quicktime_movie_window_class* window = open(clips().at600);
    ASSERT_NE(window, nullptr);
    qtu_movie_type movie = window->movie_get_f();
    qmv_controller_type controller = window->movie_controller_get_f();
    ASSERT_EQ(run(kAnimate), 1);
    EXPECT_NE(controller->sound, nullptr) << "a movie with sound plays by its sound";
    // The clock moves with the sound that is played: after about half a second of idle
    // passes the movie is past its start and not yet at its end.
    const int32_t start = ut_ticks_get_f();
    while (ut_ticks_get_f() - start < 30) pump_updates(1);
    const int64_t t = qtu_movie_time_get_f(movie);
    EXPECT_GT(t, 60);
    EXPECT_LT(t, 1200);
    // Played to its end, it stops there.
    while (window->playing_f() && ut_ticks_get_f() - start < 60 * 10) pump_updates(1);
    EXPECT_FALSE(window->playing_f());
    EXPECT_EQ(qtu_movie_time_get_f(movie), 1200);
    EXPECT_EQ(controller->sound, nullptr);
    // Animate from the end starts again from the beginning.
    ASSERT_EQ(run(kAnimate), 1);
    EXPECT_LT(qtu_movie_time_get_f(movie), 1200);
    ASSERT_EQ(run(kStop), 1);
    ASSERT_EQ(run(kLast), 1);
    EXPECT_EQ(qtu_movie_time_get_f(movie), 1200);
    ASSERT_EQ(run(kFirst), 1);
    EXPECT_EQ(qtu_movie_time_get_f(movie), 0);
}

TEST_F(MovieViews, LoopUserDataPlaysTheMovieAgainFromItsStart)
{
    const std::string plain = dir_ + "/plain.mov";
    ASSERT_TRUE(movie_clips::movie_make(plain, 64, 48, 30, 1.0, 600, false));
    const std::string looping = with_loop_user_data(plain, dir_ + "/looping.mov", 0);
    const std::string both_ways = with_loop_user_data(plain, dir_ + "/both ways.mov", 1);
    ASSERT_FALSE(both_ways.empty());
    ASSERT_FALSE(looping.empty());
    struct row {
        std::string path;
        bool loops, back_and_forth;
    };
    for (const row& r : {row{plain, false, false}, row{looping, true, false}, row{both_ways, true, true}}) {
        qmw_quicktime_movie_window_class* window = open(r.path);
        ASSERT_NE(window, nullptr);
        qmv_controller_type controller = window->movie_controller_get_f();
        EXPECT_EQ(controller->looping, r.loops) << r.path;
        EXPECT_EQ(controller->palindrome, r.back_and_forth) << r.path;
        // Started a tenth of a second before its end, it ends there or wraps round.
        qtu_movie_time_set_e(window->movie_get_f(), 540);
        ASSERT_EQ(run(kAnimate), 1);
        const int32_t start = ut_ticks_get_f();
        while (ut_ticks_get_f() - start < 30) pump_updates(1);
        EXPECT_EQ(window->playing_f() != 0, r.loops) << r.path;
        if (r.loops) {
            EXPECT_LT(qtu_movie_time_get_f(window->movie_get_f()), 540) << "it went round";
        }
        run(kStop);
        window->close_f(0);
    }
}

TEST_F(MovieViews, LoopUserDataIsReadFromTheMovieBoxAndDamagedBoxesCountAsNone)
{
    const std::string plain = dir_ + "/plain.mov";
    ASSERT_TRUE(movie_clips::movie_make(plain, 64, 48, 30, 1.0, 600, false));
    using pl::MovieLoop;
    const std::string one = big_endian32(1);
    struct row {
        const char* what;
        std::string tail;
        MovieLoop expected;
    };
    const row rows[] = {
        {"value 0", box("udta", box("LOOP", big_endian32(0))), MovieLoop::loop},
        {"value 1", box("udta", box("LOOP", one)), MovieLoop::back_and_forth},
        {"value 2", box("udta", box("LOOP", big_endian32(2))), MovieLoop::loop},
        {"no data", box("udta", box("LOOP", "")), MovieLoop::loop},
        {"after another item, the list ended by a 0",
         box("udta", box("name", "clip") + box("LOOP", one) + big_endian32(0)), MovieLoop::back_and_forth},
        {"a 64-bit size", box("udta", big_endian32(1) + "LOOP" + std::string(4, '\0') + big_endian32(20) + one),
         MovieLoop::back_and_forth},
        {"other user data only", box("udta", box("name", "clip")), MovieLoop::none},
        {"the item past its user data", box("udta", box("LOOP", one, 400)), MovieLoop::none},
        {"the item shorter than its header", box("udta", box("LOOP", one, 4)), MovieLoop::none},
        {"a 0 size inside the user data", box("udta", box("LOOP", one, 0)), MovieLoop::none},
        {"the user data past the file's end", box("udta", box("LOOP", one), 4000), MovieLoop::none},
        {"a 64-bit size past the file's end",
         box("udta", big_endian32(1) + "LOOP" + big_endian32(1) + big_endian32(0) + one), MovieLoop::none},
        {"three stray bytes before the item", box("udta", std::string(3, '\x7f') + box("LOOP", one)),
         MovieLoop::none},
    };
    for (const row& r : rows) {
        const std::string path = with_movie_box_tail(plain, dir_ + "/user data.mov", r.tail);
        ASSERT_FALSE(path.empty()) << r.what;
        EXPECT_EQ(pl::movie_file_loop_mode(path), r.expected) << r.what;
    }
    // Files cut anywhere in their movie box, and files that are no movie box at all.
    const std::string whole = movie_clips::file_bytes(with_loop_user_data(plain, dir_ + "/whole.mov", 1));
    ASSERT_EQ(pl::movie_file_loop_mode(dir_ + "/whole.mov"), MovieLoop::back_and_forth);
    for (size_t cut : {whole.size() - 1, whole.size() - 4, whole.size() - 12, whole.size() - 20, size_t(3)}) {
        const std::string path = dir_ + "/cut.mov";
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(whole.data(), 1, cut, f);
        std::fclose(f);
        EXPECT_EQ(pl::movie_file_loop_mode(path), MovieLoop::none) << "cut at " << cut;
    }
    EXPECT_EQ(pl::movie_file_loop_mode(dir_ + "/no such file.mov"), MovieLoop::none);
    // The value reaches the movie opened from the file.
    std::string error;
    pl::Movie* movie = pl::movie_open(dir_ + "/whole.mov", &error);
    ASSERT_NE(movie, nullptr) << error;
    EXPECT_EQ(pl::movie_loop_mode(movie), MovieLoop::back_and_forth);
    pl::movie_close(movie);
}

TEST_F(MovieViews, BackAndForthPlaysBackwardWithoutSoundAfterTheEndThenForwardWithSound)
{
    const std::string plain = dir_ + "/sounding.mov";
    ASSERT_TRUE(movie_clips::movie_make(plain, 64, 48, 30, 1.0, 600, true));
    const std::string path = with_loop_user_data(plain, dir_ + "/back and forth.mov", 1);
    ASSERT_FALSE(path.empty());
    qmw_quicktime_movie_window_class* window = open(path);
    ASSERT_NE(window, nullptr);
    qtu_movie_type movie = window->movie_get_f();
    qmv_controller_type controller = window->movie_controller_get_f();
    ASSERT_TRUE(controller->palindrome);
    const int64_t duration = qtu_movie_duration_get_f(movie);
    ASSERT_EQ(duration, 600);
    qtu_movie_time_set_e(movie, 540);
    ASSERT_EQ(run(kAnimate), 1);
    EXPECT_NE(controller->sound, nullptr);
    bool at_end = false, went_down = false, forward_again = false, was_backward = false;
    int64_t last = 540;
    const int32_t start = ut_ticks_get_f();
    while (!forward_again && ut_ticks_get_f() - start < 60 * 5) {
        pump_updates(1);
        const int64_t t = qtu_movie_time_get_f(movie);
        ASSERT_TRUE(window->playing_f()) << "at " << t;
        if (t == duration) at_end = true;
        if (controller->backward) {
            EXPECT_EQ(controller->sound, nullptr) << "no sound on the way back";
            EXPECT_LT(qtu_movie_rate_get_f(movie), 0);
            if (was_backward) {
                EXPECT_LE(t, last) << "only down on the way back";
            }
            if (at_end && t < last) went_down = true;
        } else if (went_down) {
            forward_again = true;
            EXPECT_GE(qtu_movie_rate_get_f(movie), 0);
            EXPECT_NE(controller->sound, nullptr) << "the sound is back going forward";
        }
        last = t;
        was_backward = controller->backward;
    }
    EXPECT_TRUE(at_end);
    EXPECT_TRUE(went_down);
    EXPECT_TRUE(forward_again);
    // Stopping ends the way back.
    ASSERT_EQ(run(kStop), 1);
    EXPECT_FALSE(controller->backward);
    window->close_f(0);
}

TEST_F(MovieViews, TheBarsPartsAndTheSlidersTimes)
{
    qmw_quicktime_movie_window_class* window = open(clips().at600);
    ASSERT_NE(window, nullptr);
    qmv_controller_type controller = window->movie_controller_get_f();
    // The bar of the 160-wide window: play 0..21, slider, step back 128..143, on 144..159.
    struct row {
        int16_t x;
        int16_t part;
    };
    for (const row& r : {row{0, QMV_PART_PLAY}, row{21, QMV_PART_PLAY}, row{22, QMV_PART_SLIDER},
                         row{127, QMV_PART_SLIDER}, row{128, QMV_PART_STEP_BACK}, row{143, QMV_PART_STEP_BACK},
                         row{144, QMV_PART_STEP_ON}, row{159, QMV_PART_STEP_ON}})
        EXPECT_EQ(qmv_controller_part_at_f(controller, gm_2d_point_type{128, r.x}), r.part) << r.x;
    EXPECT_EQ(qmv_controller_part_at_f(controller, gm_2d_point_type{60, 60}), QMV_PART_NONE) << "the picture";
    int16_t left, right;
    qmv_controller_slider_track_get(controller, &left, &right);
    EXPECT_EQ(left, 28);
    EXPECT_EQ(right, 122);
    EXPECT_EQ(qmv_controller_slider_time_f(controller, 0), 0);
    EXPECT_EQ(qmv_controller_slider_time_f(controller, left), 0);
    EXPECT_EQ(qmv_controller_slider_time_f(controller, int16_t((left + right) / 2)), 600);
    EXPECT_EQ(qmv_controller_slider_time_f(controller, right), 1200);
    EXPECT_EQ(qmv_controller_slider_time_f(controller, 500), 1200);
    // A step moves one picture; a step back from the start stays.
    ASSERT_TRUE(qmv_controller_step_e(controller, 1));
    EXPECT_EQ(qtu_movie_time_get_f(window->movie_get_f()), 20);
    ASSERT_TRUE(qmv_controller_step_e(controller, -1));
    EXPECT_EQ(qtu_movie_time_get_f(window->movie_get_f()), 0);
    EXPECT_FALSE(qmv_controller_step_e(controller, -1));

    // A click on the slider goes to its time; a Shift-click selects from there, and a
    // second Shift-click moves the selection's nearer end.
    qmv_quicktime_movie_view_class* view = window->movie_view_get_f();
    pl::test_set_mouse({0, 0}, false);
    gm_2d_point_type at{128, int16_t((left + right) / 2)};
    ASSERT_EQ(view->click_f(&at, 0, 0), 1);
    EXPECT_EQ(qtu_movie_time_get_f(window->movie_get_f()), 600);
    EXPECT_EQ(controller->selection_duration, 0);
    at.x = right;
    ASSERT_EQ(view->click_f(&at, 0x200, 0), 1);
    EXPECT_EQ(controller->selection_start, 600);
    EXPECT_EQ(controller->selection_duration, 600);
    at.x = left;
    ASSERT_EQ(view->click_f(&at, 0x200, 0), 1);
    EXPECT_EQ(controller->selection_start, 0);
    EXPECT_EQ(controller->selection_duration, 1200);
    // The play part starts and stops the movie.
    at.x = 4;
    ASSERT_EQ(view->click_f(&at, 0, 0), 1);
    EXPECT_TRUE(controller->playing);
    ASSERT_EQ(view->click_f(&at, 0, 0), 1);
    EXPECT_FALSE(controller->playing);
}

} // namespace
