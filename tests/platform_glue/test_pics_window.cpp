// The pictures window: PICS files opened through the file dispatcher, their frames
// counted and drawn, playing, the frame commands, copying a frame, the fork shared by
// windows on one file and closed with the last, a fork reopened from the file when a
// window is restored, and files without pictures or without a fork.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "../stage/dance_window_fixture.h"
#include "alert_click.h"
#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dm_dialog_mgr.h"
#include "dw_dance_window_commands.h"
#include "em_error_mgr.h"
#include "fc_file_commands.h"
#include "mm_memory_mgr.h"
#include "pi_pics_window.h"
#include "pics_fixture.h"
#include "pl_text_edit.h"
#include "tv_test_support.h"
#include "wm_window_mgr.h"
#include "ws_window_save.h"

namespace {

using pics_fixture::frames;

// Numbers handed to the command manager by run() and ask(). They have to match the commands that
// the two install calls in SetUp put in place.
constexpr int16_t kClose = 3, kCopy = 14, kAnimate = 20, kStop = 21, kFirst = 22, kNext = 23, kPrevious = 24,
                  kLast = 53;

// Opens generated PICS files in real windows and checks them by pixel colour, frame number and
// count of open forks. Each picture is filled with a colour worked out from its id, so one pixel
// tells which picture a window is showing.
class PicsWindow : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the setup would carry on with a half-built stage.
        if (HasFatalFailure()) return;
        prefs_ = preferences_create();
        ASSERT_NE(prefs_, nullptr);
        ct_command_tables_reset();
        // The formats' names, which the dispatcher's failure message takes.
        ffr_test_reset();
        fm_file_kind_formats_register();
        dw_dance_window_commands_install();
        pi_pics_windows_install();
        // pi_pics_file_open returns true on failure. That result is dropped and the hook answers
        // true either way, so a test learns of a failed open from the missing window, the error
        // stack or the last alert.
        fc_hooks.pics_file_open = [](const FM_FILE_IDENTIFIER_TYPE* file, uint8_t read_only) {
            pi_pics_file_open(file, read_only);
            return true;
        };
        // Logs the frame at each control panel update. The lambda looks the window up itself, so
        // the log follows the first pictures window found; the tests that read it keep a single
        // one open.
        pi_hooks.control_panel_update = [] { shown_.push_back(shown_window_frame()); };
        // The log is static and outlives a test, so entries from the one before are dropped here.
        shown_.clear();
        dir_ = tv_test_temp_dir();
        dm_alert_last_reset();
    }
    void TearDown() override
    {
        // The base teardown comes first because the fork count below must reach 0 once the windows
        // are gone. The count is read ahead of the reset so that a leaked fork is still reported.
        DanceWindowTest::TearDown();
        EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0) << "a fork outlived its windows";
        pi_pics_test_reset();
        ffr_test_reset();
        // Puts back default hooks, so that the lambda set in SetUp is not called from another
        // test.
        fc_hooks = fc_hooks_type{};
        ct_command_tables_reset();
        // Zero switches the forced allocation failure off, so it cannot carry over into the next
        // test.
        mm_test_fail_after(0);
        em_error_reset();
    }

    // The file opened as the user opens it (through the dispatcher); the window, -1 none.
    int32_t open(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        fc_open_e(&file, 1);
        // Lets the new window draw before a test reads its pixels.
        pump_updates();
        // With several windows open, the search from the start has to meet the front one first:
        // the test that reopens a file expects to get that file's window back while another is
        // open too.
        return vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 1);
    }
    // The same, leaving what it reported on the error stack (the loop would show it).
    static int32_t dispatch(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        fc_open_e(&file, 1);
        return vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 1);
    }
    std::string write(const std::string& name, const std::vector<pics_fixture::resource>& resources)
    {
        // Writing a name again replaces the earlier file. An empty path means that the data file
        // or its sidecar could not be written; EXPECT is used because ASSERT cannot return from a
        // function that has a result.
        const std::string path = pics_fixture::pics_file_write(dir_, name, resources);
        EXPECT_FALSE(path.empty());
        return path;
    }
    static int32_t pics_windows()
    {
        int32_t n = 0;
        // Each window found is the starting point of the next search, until -1 ends the walk.
        for (int32_t w = vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 0); w != -1;
             w = vw_view_window_find_f(-1, PI_WINDOW_KIND, w, 0))
            ++n;
        return n;
    }
    static int32_t shown_window_frame()
    {
        return pi_pics_window_current_frame_get_f(vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 1));
    }
    // run() and ask() send the same command and differ in the mode: run() carries it out, while
    // ask() changes nothing and returns 1 if the command is enabled, 0 if not.
    static uint8_t run(int16_t command) { return cm_command_do_f(command, 0, -1, CM_MODE_EXECUTE); }
    static uint8_t ask(int16_t command) { return cm_command_do_f(command, 0, -1, CM_MODE_ENABLE); }
    // The colour a window shows at (x, y) of its content, as 0xRRGGBB.
    static uint32_t rgb_at(int32_t window, int x, int y)
    {
        // The mask drops the alpha byte, so the value compares directly with rgb_of().
        return pixel(wm_window_ptr_get_f(vw_view_window_hndl_get_f(window)->wm_id_get_f()), x, y) & 0xFFFFFF;
    }
    // Uses the same colour_of() that paints the pictures, so expected and drawn colours cannot
    // drift apart. Id 128 gives red 4736 % 200 = 136, green 11648 % 200 = 48 and blue 6884 % 256 =
    // 228, which is 0x8830E4.
    static uint32_t rgb_of(int16_t id)
    {
        uint8_t r = 0, g = 0, b = 0;
        pics_fixture::colour_of(id, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    // Play started with nothing waiting in the event queue (the loop itself would give
    // the item its idle passes).
    static void play(int32_t window)
    {
        // The order matters: the queue is emptied first, because a waiting event holds play back,
        // then the window is brought to the front so that the animate command reaches it. There is
        // no pump afterwards, which leaves the first idle pass to the test.
        pump_updates();
        vw_view_window_select(window);
        run(kAnimate);
    }
    // One idle pass of the picture item.
    static void idle_once(int32_t window) { vi_view_item_idle(vi_view_item_hndl_get_f(window, PI_ITEM_ID)); }
    static bool idling(int32_t window)
    {
        // A window without the picture item counts as not idling.
        ve_view_class* item = vi_view_item_hndl_get_f(window, PI_ITEM_ID);
        return item && item->idle_flag_get_f();
    }

    // Tests change continuous_play through this pointer, and playing windows follow the change.
    PF_PREFERENCES_TYPE* prefs_ = nullptr;
    std::string dir_;
    // Static so that the hook's lambda, which captures nothing, can reach it.
    static std::vector<int32_t> shown_;
};
std::vector<int32_t> PicsWindow::shown_;

TEST_F(PicsWindow, FramesRunFromTheFirstPictureToTheHighestAndMissingOnesDrawNothing)
{
    struct row {
        const char* name;
        std::vector<int16_t> ids;
        int16_t first;
        int32_t frames;
    };
    // The count runs from the first picture's id to the highest: 137 - 128 + 1 = 10, and 5 - 1 + 1
    // = 5 although that file holds three pictures. With 128 present the count starts there, so the
    // last file has one frame.
    const row rows[] = {
        {"ten.pics", {128, 129, 130, 131, 132, 133, 134, 135, 136, 137}, 128, 10},
        {"gaps.pics", {1, 2, 5}, 1, 5},
        {"both.pics", {1, 128, 2}, 128, 1},   // pictures below 128 then count for nothing
    };
    for (const row& r : rows) {
        const int32_t window = open(write(r.name, frames(r.ids)));
        ASSERT_NE(window, -1) << r.name;
        const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(window);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->first_picture_id, r.first) << r.name;
        EXPECT_EQ(pi_pics_window_number_of_frames_get_f(window), r.frames) << r.name;
        EXPECT_EQ(pi_pics_window_current_frame_get_f(window), 0) << r.name;
        char title[256] = {};
        vw_view_window_hndl_get_f(window)->title_get(title);
        EXPECT_STREQ(title, r.name);
        // The window is the picture's frame and the grow strip.
        gm_2d_rect_type screen{};
        vw_view_window_screen_rect_get(window, &screen);
        EXPECT_EQ(screen.right - screen.left, 40 + 16) << r.name;
        EXPECT_EQ(screen.bottom - screen.top, 30 + 16) << r.name;
        EXPECT_EQ(rgb_at(window, 20, 15), rgb_of(r.first)) << r.name;
        // Closing through the command leaves one window at a time, so the lookup in open() cannot
        // return the window of an earlier row.
        run(kClose);
    }
    EXPECT_EQ(pics_windows(), 0);

    // Pictures 1, 2 and 5: frames 2 and 3 have no picture and show the window erased,
    // not the frame shown before.
    const int32_t window = open(write("gaps.pics", frames({1, 2, 5})));
    // A marker for frames without a picture, not a colour expected on screen. None of the three
    // pictures has the colour 0, so it cannot be mistaken for one of them.
    const uint32_t kBlank = 0;
    const uint32_t expected[] = {rgb_of(1), rgb_of(2), kBlank, kBlank, rgb_of(5)};
    for (int32_t f = 0; f < 5; ++f) {
        // Frame f shows picture 1 + f here, so frame 4 is picture 5, while frames 2 and 3 would be
        // the absent pictures 3 and 4.
        pi_pics_window_current_frame_set(window, f);
        pump_updates();
        // The centre and the last pixel of the 40 by 30 picture. Equal colours at both mean that
        // no part of the previous frame was left behind.
        const uint32_t centre = rgb_at(window, 20, 15), corner = rgb_at(window, 39, 29);
        EXPECT_EQ(centre, corner) << "frame " << f;
        if (expected[f] != kBlank) {
            EXPECT_EQ(centre, expected[f]) << "frame " << f;
        } else {
            for (int16_t id : {1, 2, 5}) EXPECT_NE(centre, rgb_of(id)) << "frame " << f;
            EXPECT_EQ(centre, rgb_at(window, 0, 0)) << "frame " << f;
        }
    }
}

TEST_F(PicsWindow, PlayingFromAFrameDrawsToTheEndAndComesBackOrLoopsWithContinuousPlay)
{
    const int32_t window =
        open(write("ten.pics", frames({128, 129, 130, 131, 132, 133, 134, 135, 136, 137})));
    ASSERT_NE(window, -1);
    pi_pics_window_current_frame_set(window, 4);
    prefs_->continuous_play = 0;
    EXPECT_EQ(ask(kAnimate), 1);
    play(window);
    // Starting play may already have updated the control panel; clearing here leaves just the
    // calls made by the idle pass.
    shown_.clear();
    EXPECT_TRUE(idling(window));
    // A single idle pass plays all the remaining frames when no event is waiting, so one call runs
    // from frame 4 to frame 9 and then stops.
    idle_once(window);
    // Each frame drawn tells the control panel; the last call is the frame put back.
    EXPECT_EQ(shown_, (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 4}));
    EXPECT_EQ(pi_pics_window_current_frame_get_f(window), 4);
    EXPECT_FALSE(idling(window));
    pump_updates();
    // Frame 4 counted from picture 128 is picture 132, so the window itself was redrawn and not
    // just its frame number put back.
    EXPECT_EQ(rgb_at(window, 10, 10), rgb_of(132));

    prefs_->continuous_play = 1;
    pi_pics_window_current_frame_set(window, 7);
    play(window);
    shown_.clear();
    idle_once(window);
    // With continuous play the pass ends after frame 9 and the current frame wraps to 0 with the
    // item still idling. Frame 0 is missing from this log because it is not drawn until the next
    // pass.
    EXPECT_EQ(shown_, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(pi_pics_window_current_frame_get_f(window), 0);
    EXPECT_TRUE(idling(window));
    shown_.clear();
    idle_once(window);
    EXPECT_EQ(shown_, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    run(kStop);
    EXPECT_FALSE(idling(window));
}

TEST_F(PicsWindow, AWaitingEventPausesPlayBetweenFrames)
{
    const int32_t window = open(write("three.pics", frames({128, 129, 130})));
    ASSERT_NE(window, -1);
    play(window);
    pl::Event e;
    e.what = pl::event_key_down;
    e.message = 'x';
    // Posted after play(), whose pump would otherwise take the event off the queue before the idle
    // pass could see it.
    pl::post_event(e);
    shown_.clear();
    vi_view_item_idle(vi_view_item_hndl_get_f(window, PI_ITEM_ID));
    // The waiting event is noticed before the first frame is drawn: nothing is logged and the
    // frame stays at 0, but the item keeps idling so that play can go on later.
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(pi_pics_window_current_frame_get_f(window), 0);
    EXPECT_TRUE(idling(window));
}

TEST_F(PicsWindow, TheFrameCommandsStepThePicturesWindowInFront)
{
    const int32_t window = open(write("five.pics", frames({128, 129, 130, 131, 132})));
    ASSERT_NE(window, -1);
    struct step {
        int16_t command;
        uint8_t enabled;
        int32_t frame;
    };
    // Each row gives the command, whether it must be enabled beforehand, and the frame after
    // running it. The rows build on each other. The first and fifth run a disabled command at
    // either end of the five frames, which must leave the frame as it was.
    const step steps[] = {
        {kPrevious, 0, 0}, {kNext, 1, 1}, {kNext, 1, 2}, {kLast, 1, 4}, {kNext, 0, 4}, {kFirst, 1, 0},
    };
    for (const step& s : steps) {
        EXPECT_EQ(ask(s.command), s.enabled) << s.command;
        run(s.command);
        EXPECT_EQ(pi_pics_window_current_frame_get_f(window), s.frame) << s.command;
    }
    run(kNext);
    pump_updates();
    EXPECT_EQ(rgb_at(window, 5, 5), rgb_of(129));
    // The dance window protocol answers for it as for any window with frames.
    EXPECT_EQ(dw_dance_window_current_frame_get_f(window), 1);
    EXPECT_EQ(dw_dance_window_number_of_frames_get_f(window), 5);
    // Frames count from 0, so the last of five is 4.
    EXPECT_EQ(dw_dance_window_last_key_frame_get_f(window), 4);
    dw_dance_window_current_frame_set(window, 3);
    EXPECT_EQ(pi_pics_window_current_frame_get_f(window), 3);
}

TEST_F(PicsWindow, CopyPutsTheFrameOnTheClipboardAsAnImage)
{
    const int32_t window = open(write("two.pics", frames({128, 129})));
    ASSERT_NE(window, -1);
    run(kNext);
    pl::clipboard_clear();
    const char text[] = "left over";
    // Older content of another type, there to show that copying clears the clipboard and does not
    // merely add to it. The length leaves out the terminating zero.
    pl::clipboard_put(pics_fixture::code("TEXT"), text, sizeof text - 1);
    EXPECT_EQ(ask(kCopy), 1);
    run(kCopy);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_FALSE(pl::clipboard_has(pics_fixture::code("TEXT"))) << "copy replaces the clipboard";
    std::string png;
    // The data kept under 'PICT' is a PNG, which is why it is decoded as one below.
    ASSERT_TRUE(pl::clipboard_get(pics_fixture::code("PICT"), &png));
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    // The picture's own size, without the 16 pixel strip that the window adds on both sides.
    EXPECT_EQ(image.width(), 40);
    EXPECT_EQ(image.height(), 30);
    for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 10)})
        EXPECT_EQ(image.pixel(p) & 0xFFFFFF, rgb_of(129)) << p.x() << "," << p.y();
}

TEST_F(PicsWindow, OpeningAFileAgainBringsItsWindowForward)
{
    const std::string a = write("a.pics", frames({128, 129}));
    const std::string b = write("b.pics", frames({1, 2, 3}));
    const int32_t first = open(a);
    const int32_t second = open(b);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, first);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 2);
    EXPECT_EQ(open(a), first);
    EXPECT_EQ(pics_windows(), 2);
    // Still two: opening the file again must not open a second fork for it.
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 2);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PicsWindow, TwoWindowsShareOneForkWhichClosesWithTheLast)
{
    const int32_t first = open(write("ten.pics", frames({128, 129, 130, 131, 132, 133, 134, 135, 136, 137})));
    ASSERT_NE(first, -1);
    pi_pics_window_current_frame_set(first, 6);
    const int32_t clone = ws_window_save_clone_f(first);
    ASSERT_NE(clone, -1);
    pump_updates();
    const PI_PICS_WINDOW_DATA_TYPE* a = pi_pics_window_data_get_f(first);
    const PI_PICS_WINDOW_DATA_TYPE* b = pi_pics_window_data_get_f(clone);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->resource_file, b->resource_file);
    EXPECT_EQ(b->current_frame, 6);
    EXPECT_EQ(b->number_of_frames, 10);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 1);
    // The search leaves out the window given first: both windows use this fork, yet the answer is
    // the clone.
    EXPECT_EQ(pi_pics_window_find(first, a->resource_file), clone);
    vw_view_window_dispose(first);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 1) << "the clone still shows the file";
    pi_pics_window_current_frame_set(clone, 2);
    pump_updates();
    // Drawing frame 2, which is picture 130, proves that the fork can still be read after the
    // first window has gone, beyond the count being right.
    EXPECT_EQ(rgb_at(clone, 10, 10), rgb_of(130));
    vw_view_window_dispose(clone);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0);
}

TEST_F(PicsWindow, ARestoredWindowOpensItsFileAgainAndNeverTakesTheSavedForkReference)
{
    const int32_t a = open(write("a.pics", frames({128, 129, 130})));
    const int32_t b = open(write("b.pics", frames({1, 2})));
    ASSERT_TRUE(a != -1 && b != -1);
    const int16_t b_fork = pi_pics_window_data_get_f(b)->resource_file;
    DT_DATA_HEADER_TYPE_STRUCT** saved = ws_window_save_f(a);
    ASSERT_NE(saved, nullptr);
    // The saved record names another file's fork, as it would after the forks were
    // opened again in another order.
    DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_field_hndl_get_q_f(saved, PI_DATA_KIND);
    ASSERT_NE(kept, nullptr);
    // The record begins with its data header, so the header's address can be cast to the whole
    // record.
    reinterpret_cast<PI_PICS_WINDOW_DATA_TYPE*>(*kept)->resource_file = b_fork;
    // Closing the window closes its fork, leaving b's as the one open. The restore below therefore
    // has to open a.pics again.
    vw_view_window_dispose(a);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 1);
    const int32_t restored = ws_window_open_f(saved, -1);
    // The saved data goes before the checks, so the restored window has to stand on its own data.
    dt_data_dispose(saved);
    ASSERT_NE(restored, -1);
    const PI_PICS_WINDOW_DATA_TYPE* data = pi_pics_window_data_get_f(restored);
    EXPECT_NE(data->resource_file, b_fork);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 2);
    EXPECT_STREQ(data->file.file_name, "a.pics");
    vw_view_window_select(restored);
    pump_updates();
    // Picture 128 exists in a.pics alone; a window reading b's fork could not show this colour.
    EXPECT_EQ(rgb_at(restored, 10, 10), rgb_of(128));
    // Closing b leaves the restored window's fork open.
    vw_view_window_dispose(b);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 1);
}

TEST_F(PicsWindow, AWindowThatCannotBeMadeLeavesNoForkOpen)
{
    const std::string path = write("ten.pics", frames({128, 129, 130}));
    FM_FILE_IDENTIFIER_TYPE file{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    // Every allocation the window needs fails in turn: either the window opens with its
    // fork, or the open fails and no fork stays behind.
    int failures = 0;
    for (int32_t n = 1; n <= 40; ++n) {
        em_error_reset();
        // Makes the n-th allocation from here fail. It is armed around the open alone and switched
        // off straight after, so that the lookup and the checks cannot hit the failure. Once n
        // exceeds the allocations an open makes, the window opens normally.
        mm_test_fail_after(n);
        const bool failed = pi_pics_file_open(&file, 1);
        mm_test_fail_after(0);
        const int32_t window = vw_view_window_find_f(-1, PI_WINDOW_KIND, VW_FIND_FROM_START, 1);
        if (failed && window == -1) {
            ++failures;
            EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0) << "allocation " << n;
        } else {
            EXPECT_EQ(pi_pics_resource_files_open_count_f(), 1) << "allocation " << n;
        }
        if (window != -1) vw_view_window_dispose(window);
        EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0);
    }
    // Without this the test would pass even if the forced failure never took effect.
    EXPECT_GT(failures, 0) << "no allocation of the window failed";
}

TEST_F(PicsWindow, AFileWithoutPicturesOrWithoutAForkOpensNoWindow)
{
    // Pictures 5 and 6 only, and a text: alert 2600 (its OK pressed), then the user's
    // cancel.
    std::vector<pics_fixture::resource> none = frames({5, 6});
    // Has the id 128 but another type, so an id match by itself must not count as a picture.
    none.push_back({pics_fixture::code("TEXT"), 128, {'h', 'i'}});
    const std::string path = write("none.pics", none);
    // The click is queued beforehand because the alert comes up and waits for its button inside
    // the dispatch call.
    alert_button_click_post(PI_ALERT_NO_PICTURE, 78, 289);
    EXPECT_EQ(dispatch(path), -1);
    EXPECT_EQ(dm_alert_last_id_get_f(), PI_ALERT_NO_PICTURE);
    EXPECT_TRUE(em_user_cancelled_f());
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0);
    // Clears the cancel and the alert number, so that the second half sees only what the bare file
    // causes.
    em_error_reset();
    dm_alert_last_reset();

    // A file typed 'PICS' whose sidecar holds no fork: the fork's error, no alert.
    const std::string bare = dir_ + "/bare.pics";
    ASSERT_TRUE(pics_fixture::write_file(bare, {}));
    // An empty fork makes apple_double() write the Finder information alone. The type is still
    // 'PICS', so the dispatcher picks the pictures opener and the failure comes from opening the
    // fork.
    std::vector<uint8_t> sidecar = pics_fixture::apple_double({});
    ASSERT_TRUE(pics_fixture::write_file(dir_ + "/._bare.pics", sidecar));
    EXPECT_EQ(dispatch(bare), -1);
    int32_t code = 0;
    int16_t error_class = -1, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(error_class, EM_CLASS_PLATFORM);
    EXPECT_LT(code, 0);
    EXPECT_EQ(dm_alert_last_id_get_f(), 0);
    EXPECT_EQ(pi_pics_resource_files_open_count_f(), 0);
}

} // namespace
