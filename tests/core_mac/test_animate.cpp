// The frame-animation driver: what reaches the window each frame, what the recorder
// receives, how the foreground function's codes end or repeat a frame, and that every
// way out frees what the driver made.
//
// Before each call of the foreground function the scene paints the whole window red,
// so the pixels that are not red at the next call (or after the driver returns) are
// exactly those the driver copied to the window in between.
#include <algorithm>
#include <string>
#include <vector>

#include "an_animate.h"
#include "em_error_mgr.h"
#include "graphics_fixture.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_clock.h"

static bool operator==(const gm_2d_rect_type& a, const gm_2d_rect_type& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

namespace {

using pl::Rect;

constexpr int kWidth = 120, kHeight = 80;
constexpr uint32_t kRed = 0xFFFF0000u;   // "not copied" marker in the window
constexpr uint32_t kBlue = 0xFF0000FFu;  // the background
constexpr pl::Rgb16 kRedRgb{65535, 0, 0}, kBlueRgb{0, 0, 65535}, kBlackRgb{0, 0, 0};

using Rects = std::vector<gm_2d_rect_type>;

std::string text(const gm_2d_rect_type& r)
{
    return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + ")";
}

gm_2d_rect_type clip(gm_2d_rect_type r, gm_2d_rect_type within)
{
    gm_2d_rect_intersect(&r, &within, &r);
    return r;
}

bool inside(const gm_2d_rect_type& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Object A moves 4 pixels right per frame (its old and new places overlap); object B
// jumps 40 pixels (they never do) and leaves the animated rectangle at frame 3.
Rects two_objects(int frame)
{
    return {gm_2d_rect_type{20, int16_t(10 + 4 * frame), 30, int16_t(30 + 4 * frame)},
            gm_2d_rect_type{50, int16_t(10 + 40 * frame), 60, int16_t(25 + 40 * frame)}};
}

struct Scene {
    int32_t window = 0;
    pl::Port* port = nullptr;
    std::vector<int16_t> codes;        // the foreground function's answers, call by call
    Rects (*objects)(int frame) = two_objects;
    int calls = 0;
    int frame = 0;                     // the frame the next drawing call draws
    int background_calls = 0;
    std::vector<std::vector<uint32_t>> window_seen;  // the window before each call, and at the end
    std::vector<Rects> drawn;          // the rectangles of each call that drew
    std::vector<std::vector<std::string>> copies;    // draw-log copies before each call (when logging)

    std::vector<uint32_t> window_take()
    {
        int32_t w = 0, h = 0;
        std::vector<uint32_t> seen = pl::test_backing_copy(window, &w, &h);
        pl::Port* saved = pl::current_port();
        pl::set_port(port);
        pl::fore_color_set(kRedRgb);
        pl::paint_rect(Rect{0, 0, int16_t(kHeight), int16_t(kWidth)});
        pl::fore_color_set(kBlackRgb);
        pl::set_port(saved);
        return seen;
    }
};

int16_t scene_foreground(intptr_t parameter, AN_OBJECT_RECTS_TYPE** current)
{
    Scene& s = *reinterpret_cast<Scene*>(parameter);
    std::vector<std::string> copies;
    for (const pl::DrawRecord& r : pl::draw_log_take())
        if (r.op == "copy_bits")
            copies.push_back(text(gm_2d_rect_type{r.rect.top, r.rect.left, r.rect.bottom, r.rect.right}));
    s.copies.push_back(copies);
    s.window_seen.push_back(s.window_take());
    const int16_t code = s.calls < int(s.codes.size()) ? s.codes[size_t(s.calls)] : int16_t(AN_FRAME_LAST);
    ++s.calls;
    if (code == AN_FRAME_REDO) return code;
    const Rects objects = s.objects(s.frame++);
    pl::fore_color_set(kBlackRgb);
    for (size_t i = 0; i < objects.size(); ++i) {
        pl::paint_rect(Rect{objects[i].top, objects[i].left, objects[i].bottom, objects[i].right});
        an_object_rect_set(current, int32_t(i), objects[i]);
    }
    s.drawn.push_back(objects);
    return code;
}

void scene_background(intptr_t parameter, gm_2d_rect_type* rect)
{
    Scene& s = *reinterpret_cast<Scene*>(parameter);
    ++s.background_calls;
    pl::fore_color_set(kBlueRgb);
    pl::paint_rect(Rect{rect->top, rect->left, rect->bottom, rect->right});
    pl::fore_color_set(kBlackRgb);
}

// A recorder that keeps what it was handed.
class TestRecorder : public an_recorder_class {
public:
    TestRecorder(int16_t width, int16_t height, int stop_at)
        : stop_at_(stop_at)
    {
        width_ = width;
        height_ = height;
    }

    int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** current, AN_OBJECT_RECTS_TYPE** previous,
                         void* background, void* drawing, unsigned char first) override
    {
        rects.push_back(*rect);
        first_flags.push_back(first);
        had_background.push_back(background != nullptr);
        Rects now, before;
        const int32_t n = dt_data_element_count_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(current));
        for (int32_t i = 0; i < n; ++i) {
            now.push_back(an_object_rect_get_f(current, i));
            before.push_back(an_object_rect_get_f(previous, i));
        }
        current_rects.push_back(now);
        previous_rects.push_back(before);
        // The finished frame as the writers see it.
        DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip = os_off_screen_to_dip_f(drawing);
        std::vector<uint32_t> pixels;
        if (dip) {
            for (int32_t y = 0; y < dip->height; ++y) {
                const uint32_t* row =
                    reinterpret_cast<const uint32_t*>(static_cast<const char*>(dip->pixels) + y * dip->row_bytes);
                pixels.insert(pixels.end(), row, row + dip->width);
            }
            dip_device_independent_pixmap_dispose(dip);
        }
        frames.push_back(pixels);
        if (int(frames.size()) - 1 == stop_at_) {
            em_error_report_with_string("The movie file is full.");
            return 1;
        }
        return 0;
    }

    std::vector<gm_2d_rect_type> rects;
    std::vector<int> first_flags;
    std::vector<bool> had_background;
    std::vector<Rects> current_rects, previous_rects;
    std::vector<std::vector<uint32_t>> frames;

private:
    int stop_at_;
};

int error_displays = 0;
int16_t count_error_display()
{
    ++error_displays;
    em_error_reset();
    return 1;
}

class Animate : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        open_window(kWidth, kHeight);
        scene.window = window;
        scene.port = port;
        error_displays = 0;
        hk_hooks.error_display = count_error_display;
    }

    // A fresh scene in the test's window whose foreground function answers `codes`.
    void scene_start(const std::vector<int16_t>& codes)
    {
        scene = Scene{};
        scene.window = window;
        scene.port = port;
        scene.codes = codes;
    }

    int16_t run(int32_t objects, unsigned char smear = 0, an_recorder_class* recorder = nullptr,
                bool check_memory = true)
    {
        scene.window_take();
        const int64_t live = mm_test_live_bytes_get();
        const int16_t code =
            an_animate_f(&view, objects, scene_foreground, scene_background, reinterpret_cast<intptr_t>(&scene),
                         smear, recorder);
        scene.window_seen.push_back(scene.window_take());
        error_after = em_error_occurred_f();
        // Each run leaves an empty error stack behind; the tests read error_after.
        em_error_reset();
        if (check_memory) {
            EXPECT_EQ(mm_test_live_bytes_get(), live) << "the driver left memory behind";
        }
        EXPECT_EQ(os_correct_current_off_screen_get_f(), nullptr);
        EXPECT_EQ(pl::current_port(), port);
        return code;
    }

    // The window pixels that are not the marker: what was copied before call `index`.
    static std::vector<bool> copied(const std::vector<uint32_t>& seen)
    {
        std::vector<bool> out(seen.size());
        for (size_t i = 0; i < seen.size(); ++i) out[i] = seen[i] != kRed;
        return out;
    }

    static std::vector<bool> mask_of(const Rects& rects)
    {
        std::vector<bool> out(size_t(kWidth * kHeight));
        for (const gm_2d_rect_type& r : rects)
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    if (inside(r, x, y)) out[size_t(y * kWidth + x)] = true;
        return out;
    }

    // Where the copies differ from `expected`, as a count (0 when they match).
    static size_t mismatches(const std::vector<uint32_t>& seen, const std::vector<bool>& expected)
    {
        const std::vector<bool> got = copied(seen);
        size_t n = 0;
        for (size_t i = 0; i < got.size(); ++i) n += got[i] != expected[i];
        return n;
    }

    // Every copied pixel shows the frame: black on an object, blue elsewhere.
    void expect_frame_content(const std::vector<uint32_t>& seen, const Rects& objects) const
    {
        size_t wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t p = seen[size_t(y * kWidth + x)];
                if (p == kRed) continue;
                const bool on_object = std::any_of(objects.begin(), objects.end(),
                                                   [&](const gm_2d_rect_type& r) { return inside(r, x, y); });
                wrong += p != (on_object ? kBlack : kBlue);
            }
        EXPECT_EQ(wrong, 0u);
    }

    Scene scene;
    gm_2d_rect_type view{10, 5, 70, 115};
    bool error_after = false;  // an error was pending when the driver returned
};

TEST_F(Animate, AfterTheFirstFrameOnlyTheOldAndNewObjectRectanglesReachTheWindow)
{
    scene.codes = {0, 0, 0, 5};
    EXPECT_EQ(run(2), 5);
    ASSERT_EQ(scene.calls, 4);
    ASSERT_EQ(scene.window_seen.size(), 5u);
    EXPECT_EQ(scene.background_calls, 1) << "the background is drawn once and then restored by copies";

    // Nothing before the first frame; then the whole animated rectangle.
    EXPECT_EQ(mismatches(scene.window_seen[0], mask_of({})), 0u);
    EXPECT_EQ(mismatches(scene.window_seen[1], mask_of({view})), 0u);
    expect_frame_content(scene.window_seen[1], scene.drawn[0]);

    for (int frame = 1; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Rects expected;
        for (size_t i = 0; i < 2; ++i) {
            const gm_2d_rect_type before = clip(scene.drawn[size_t(frame - 1)][i], view);
            const gm_2d_rect_type now = clip(scene.drawn[size_t(frame)][i], view);
            gm_2d_rect_type both, overlap;
            gm_2d_rect_union(const_cast<gm_2d_rect_type*>(&before), const_cast<gm_2d_rect_type*>(&now), &both);
            if (gm_2d_rect_intersect(const_cast<gm_2d_rect_type*>(&before), const_cast<gm_2d_rect_type*>(&now),
                                     &overlap))
                expected.push_back(both);
            else
                expected.insert(expected.end(), {before, now});
        }
        const std::vector<uint32_t>& seen = scene.window_seen[size_t(frame + 1)];
        EXPECT_EQ(mismatches(seen, mask_of(expected)), 0u);
        // The old places show the background again: no trails, no holes.
        expect_frame_content(seen, scene.drawn[size_t(frame)]);
    }
}

TEST_F(Animate, AnObjectThatMovedFarIsCopiedOldPlaceFirstThenNewPlace)
{
    scene.objects = [](int frame) -> Rects {
        return {gm_2d_rect_type{20, int16_t(10 + 50 * frame), 30, int16_t(20 + 50 * frame)}};
    };
    scene.codes = {0, 5};
    pl::draw_log_start();
    EXPECT_EQ(run(1), 5);
    const std::vector<pl::DrawRecord> after = pl::draw_log_take();
    pl::draw_log_stop();
    std::vector<std::string> copies;
    for (const pl::DrawRecord& r : after)
        if (r.op == "copy_bits")
            copies.push_back(text(gm_2d_rect_type{r.rect.top, r.rect.left, r.rect.bottom, r.rect.right}));
    // Window: old place, new place; then the drawing buffer gets its background back
    // under the new place.
    EXPECT_EQ(copies, (std::vector<std::string>{"(20,10,30,20)", "(20,60,30,70)", "(20,60,30,70)"}));
}

struct CodeCase {
    const char* name;
    std::vector<int16_t> codes;
    int16_t result;
    int recorded;
    std::vector<bool> shown;  // per call and at the end: did anything reach the window before it
};

TEST_F(Animate, ForegroundCodesDecideWhatIsRecordedShownAndReturned)
{
    const CodeCase cases[] = {
        {"last frame first", {5}, 5, 1, {false, true}},
        {"stop at once", {2}, 2, 0, {false, false}},
        {"redo twice, then two frames", {4, 4, 0, 5}, 5, 2, {false, false, false, true, true}},
        {"stop after a frame", {0, 1}, 1, 1, {false, true, false}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene_start(c.codes);
        TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(run(2, 0, recorder), c.result);
        EXPECT_EQ(scene.calls, int(c.codes.size()));
        EXPECT_EQ(int(recorder->frames.size()), c.recorded);
        std::vector<bool> shown;
        for (const std::vector<uint32_t>& seen : scene.window_seen)
            shown.push_back(std::find(seen.begin(), seen.end(), kBlue) != seen.end());
        EXPECT_EQ(shown, c.shown);
        if (!recorder->first_flags.empty()) {
        EXPECT_EQ(recorder->first_flags[0], 1);
    }
        obc_object_dispose(recorder);
    }
}

TEST_F(Animate, RedoCallsAgainWithTheSameRecordAndShowsNothingInBetween)
{
    scene.codes = {0, 4, 4, 5};
    TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
    EXPECT_EQ(run(2, 0, recorder), 5);
    // Frame 1 reached the recorder with frame 0 as its previous rectangles, although the
    // foreground function was asked twice more in between.
    ASSERT_EQ(recorder->frames.size(), 2u);
    EXPECT_EQ(recorder->current_rects[1], two_objects(1));
    EXPECT_EQ(recorder->previous_rects[1][0], two_objects(0)[0]);
    EXPECT_EQ(mismatches(scene.window_seen[2], mask_of({})), 0u);
    EXPECT_EQ(mismatches(scene.window_seen[3], mask_of({})), 0u);
    obc_object_dispose(recorder);
}

TEST_F(Animate, NoObjectsOnTheFirstFrameDropsTheCachedBackgroundAndCopiesWholeFrames)
{
    scene.objects = [](int) -> Rects { return {}; };
    scene.codes = {0, 0, 5};
    TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
    EXPECT_EQ(run(0, 0, recorder), 5);
    // Once into the cached buffer, then a redraw after each of the three frames.
    EXPECT_EQ(scene.background_calls, 4);
    EXPECT_EQ(recorder->had_background, (std::vector<bool>{true, false, false}));
    for (size_t i = 1; i < scene.window_seen.size(); ++i) EXPECT_EQ(mismatches(scene.window_seen[i], mask_of({view})), 0u);
    obc_object_dispose(recorder);
}

TEST_F(Animate, SmearDrawsTheBackgroundOnceAndPilesFramesUp)
{
    scene.codes = {0, 0, 5};
    TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
    EXPECT_EQ(run(2, 1, recorder), 5);
    EXPECT_EQ(scene.background_calls, 1);
    ASSERT_EQ(recorder->frames.size(), 3u);
    EXPECT_FALSE(recorder->had_background[0]);
    // Object B of frame 0 is still in the last frame, and every frame reaches the window whole.
    const std::vector<uint32_t>& last = recorder->frames[2];
    EXPECT_EQ(last[size_t(55 * kWidth + 15)], kBlack);
    for (size_t i = 1; i < scene.window_seen.size(); ++i) EXPECT_EQ(mismatches(scene.window_seen[i], mask_of({view})), 0u);
    EXPECT_EQ(scene.window_seen[3][size_t(55 * kWidth + 15)], kBlack);
    obc_object_dispose(recorder);
}

TEST_F(Animate, TheRecorderSizesTheRectangleAndReceivesEveryFinishedFrameInOrder)
{
    view = gm_2d_rect_type{10, 20, 30, 30};  // a small view: the recorder's size wins
    scene.codes = {0, 0, 5};
    TestRecorder* recorder = new TestRecorder(320, 240, -1);
    EXPECT_EQ(run(2, 0, recorder), 5);
    ASSERT_EQ(recorder->frames.size(), 3u);
    for (const gm_2d_rect_type& r : recorder->rects) EXPECT_EQ(text(r), "(10,20,250,340)");
    EXPECT_EQ(view.bottom, 30) << "the caller's rectangle is left alone";
    EXPECT_EQ(recorder->first_flags, (std::vector<int>{1, 0, 0}));
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(recorder->current_rects[size_t(frame)], two_objects(frame));
        // Shown rectangles are clipped to the animated one in place (the first frame
        // is shown whole, unclipped).
        if (frame > 0) {
            const gm_2d_rect_type before = two_objects(frame - 1)[0];
            EXPECT_EQ(recorder->previous_rects[size_t(frame)][0], frame == 1 ? before : clip(before, recorder->rects[0]));
        }
        // The whole frame is in the drawing buffer: this frame's objects on the
        // background, the last frame's jumping object gone.
        const std::vector<uint32_t>& pixels = recorder->frames[size_t(frame)];
        ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
        const gm_2d_rect_type b = two_objects(frame)[1];
        if (b.right <= kWidth) {
            EXPECT_EQ(pixels[size_t(55 * kWidth + b.left + 2)], kBlack);
        }
        if (frame == 2) {
            const gm_2d_rect_type old = two_objects(frame - 1)[1];
            EXPECT_EQ(pixels[size_t(55 * kWidth + old.left + 2)], kBlue);
        }
    }
    obc_object_dispose(recorder);
}

TEST_F(Animate, ARecorderThatStopsEndsTheAnimationShowsTheErrorsAndHidesThatFrame)
{
    scene.codes = {0, 0, 0, 5};
    TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, 1);
    EXPECT_EQ(run(2, 0, recorder), 0) << "the foreground function's code of the stopped frame";
    EXPECT_EQ(scene.calls, 2);
    EXPECT_EQ(recorder->frames.size(), 2u);
    EXPECT_EQ(error_displays, 1);
    EXPECT_FALSE(error_after) << "shown, and so cleared";
    EXPECT_EQ(mismatches(scene.window_seen.back(), mask_of({})), 0u) << "the stopped frame is not shown";
    obc_object_dispose(recorder);
}

TEST_F(Animate, TheBaseRecordersRecordNothingAndReportTheirSize)
{
    an_recorder_class* base = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
    EXPECT_EQ(base->an_recorder_class::record_frame(&view, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(base->pmr_pixmap_record_class::pixmap_frame_record_f(nullptr, &view), 1);
    EXPECT_EQ(base->pixmap_handle_frame_record_f(&view, nullptr), 0);
    EXPECT_EQ(base->width_get_f(), 110);
    EXPECT_EQ(base->height_get_f(), 60);
    obc_object_dispose(base);
    obc_object_dispose(nullptr);
}

// The foreground function of a playback: it picks the frame from the tick clock
// (ticks per frame = 3600 / (rate x tempo), at least 1), skips frames that are late,
// asks to be called again while the next frame is not due, and says which frame is
// the last. Drawing a frame costs the ticks in `cost`.
struct Playback {
    Scene* scene = nullptr;
    int32_t rate = 1200;  // frames per minute: 3 ticks per frame
    int32_t tempo = 1;
    int32_t last_frame = 8;
    uint32_t start = 0;
    int shown = -1;
    std::vector<int32_t> cost;
    std::vector<int> frames;
    int waits = 0;
};

int16_t playback_foreground(intptr_t parameter, AN_OBJECT_RECTS_TYPE** current)
{
    Playback& p = *reinterpret_cast<Playback*>(parameter);
    const int32_t per_frame = std::max<int32_t>(1, 3600 / (p.rate * p.tempo));
    int frame = int((pl::ticks() - p.start) / uint32_t(per_frame));
    if (frame == p.shown) {
        ++p.waits;
        pl::clock_advance(1);
        return AN_FRAME_REDO;
    }
    frame = std::min(frame, int(p.last_frame));
    p.shown = frame;
    p.frames.push_back(frame);
    an_object_rect_set(current, 0, two_objects(frame)[0]);
    const size_t n = p.frames.size() - 1;
    pl::clock_advance(n < p.cost.size() ? p.cost[n] : 1);
    return frame == p.last_frame ? AN_FRAME_LAST : AN_FRAME_SHOW;
}

void playback_background(intptr_t, gm_2d_rect_type*) {}

TEST_F(Animate, APlaybackPacedByTheTickClockSkipsLateFramesAndWaitsForEarlyOnes)
{
    pl::clock_use_fake(true);
    Playback p;
    p.scene = &scene;
    p.start = pl::ticks();
    p.cost = {1, 1, 10, 1, 1, 1};  // frame 2 takes 10 ticks: frames 3 and 4 are late
    TestRecorder* recorder = new TestRecorder(view.right - view.left, view.bottom - view.top, -1);
    EXPECT_EQ(an_animate_f(&view, 1, playback_foreground, playback_background, reinterpret_cast<intptr_t>(&p), 0,
                           recorder),
              5);
    EXPECT_EQ(p.frames, (std::vector<int>{0, 1, 2, 5, 6, 7, 8}));
    // Every shown frame reached the recorder once, in order, and no wait did.
    ASSERT_EQ(recorder->current_rects.size(), p.frames.size());
    for (size_t i = 0; i < p.frames.size(); ++i)
        EXPECT_EQ(recorder->current_rects[i][0], two_objects(p.frames[i])[0]);
    EXPECT_EQ(p.waits, 2 + 2 + 0 + 1 + 2 + 2);
    obc_object_dispose(recorder);
}

TEST_F(Animate, ObjectRecordsThatCannotBeMadeEndBeforeAnythingIsDrawn)
{
    const int64_t live = mm_test_live_bytes_get();
    mm_test_byte_limit_set(live + 64 * 1024);
    scene.codes = {5};
    EXPECT_EQ(run(10'000'000, 0, nullptr, false), 3);  // 80 MB of rectangles
    mm_test_byte_limit_set(-1);
    EXPECT_TRUE(error_after);
    EXPECT_EQ(scene.calls, 0);
    EXPECT_EQ(scene.background_calls, 0);
    EXPECT_EQ(mismatches(scene.window_seen.back(), mask_of({})), 0u);

    EXPECT_EQ(run(-1, 0, nullptr, false), 3);
    EXPECT_TRUE(error_after);
    EXPECT_EQ(scene.calls, 0);

    // The memory manager gave up its emergency reserve on the way; once it is whole
    // again, nothing of the two animations is left.
    mm_handle_dispose(mm_handle_create_clear_f(16));
    EXPECT_EQ(mm_test_live_bytes_get(), live);
}

TEST_F(Animate, AnErrorInTheForegroundFunctionEndsTheAnimationAndStaysOnTheStack)
{
    scene.codes = {0, 0, 3};
    scene.objects = [](int frame) -> Rects {
        if (frame == 2) em_error_report_with_string("The dancer has no skeleton.");
        return two_objects(frame);
    };
    EXPECT_EQ(run(2), 3);
    EXPECT_EQ(scene.calls, 3);
    EXPECT_TRUE(error_after);
    EXPECT_EQ(error_displays, 0) << "the caller shows it";
    EXPECT_EQ(mismatches(scene.window_seen.back(), mask_of({})), 0u) << "the failed frame is not shown";
}

TEST_F(Animate, MoreObjectsThanAShortCountsAreAllShown)
{
    constexpr int32_t kObjects = 40000;
    scene.objects = [](int frame) -> Rects {
        Rects r(size_t(kObjects), gm_2d_rect_type{0, 0, 0, 0});
        r.back() = gm_2d_rect_type{40, int16_t(20 + 30 * frame), 45, int16_t(25 + 30 * frame)};
        return r;
    };
    scene.codes = {0, 5};
    EXPECT_EQ(run(kObjects), 5);
    EXPECT_EQ(mismatches(scene.window_seen.back(), mask_of({{40, 20, 45, 25}, {40, 50, 45, 55}})), 0u);
}

} // namespace

// A caller that shows its frames itself runs the same loop without buffers: the codes
// end or repeat frames as they do buffered, the background is never drawn, and the
// driver leaves nothing behind.
TEST_F(Animate, UnbufferedFramesRunTheSameCodesWithoutBuffersOrBackground)
{
    const CodeCase cases[] = {
        {"last frame first", {5}, 5, 0, {}},
        {"stop at once", {2}, 2, 0, {}},
        {"redo twice, then two frames", {4, 4, 0, 5}, 5, 0, {}},
        {"stop after a frame", {0, 1}, 1, 0, {}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        scene_start(c.codes);
        scene.window_take();
        const int64_t live = mm_test_live_bytes_get();
        EXPECT_EQ(an_animate_unbuffered_f(2, scene_foreground, reinterpret_cast<intptr_t>(&scene)), c.result);
        EXPECT_EQ(mm_test_live_bytes_get(), live) << "the driver left memory behind";
        EXPECT_EQ(scene.calls, int(c.codes.size()));
        EXPECT_EQ(scene.background_calls, 0);
        EXPECT_EQ(os_correct_current_off_screen_get_f(), nullptr);
        EXPECT_EQ(pl::current_port(), port);
        em_error_reset();
    }
}
