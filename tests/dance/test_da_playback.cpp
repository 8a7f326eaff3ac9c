// Playing a dance: the record's speed and ticks, choosing frames from clock time, the
// key cursors and interpolation between keys, the per-frame loop with a recorder, the
// frame sink that receives every frame, and the mends (a speed below one frame a
// minute, a clock that went back, looping to the start of the played range, the last
// frame always shown and left current).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "da_dance_animate.h"
#include "da_dance_recorder.h"
#include "dn_test_dance.h"
#include "dnt_dance_timer.h"
#include "fp_file_path.h"
#include "pl_graphics.h"
#include "pl_media.h"
#include "pl_window.h"
#include "pl_speech.h"
#include "../timers/sound_files.h"
#include "tv_test_support.h"
#include "dt_data_walk.h"
#include "dc_documents.h"
#include "fm_files.h"
#include "pf_preferences.h"
#include "pl_clock.h"
#include "snd_sound.h"
#include "tim_timer.h"
#include "tts_speech.h"

using namespace dn_test;

namespace {

struct Location {
    float x, z;
};

// Counts the hooks a playback calls and the frames they come in.
class counting_recorder : public da_dance_recorder_class {
public:
    int16_t frame_start(da_animate_data_hndl_type record) override
    {
        ++starts;
        frames[int32_t(da_animate_data_get(record)->head.current_frame)]++;
        return 0;
    }
    int16_t frame_end(da_animate_data_hndl_type) override
    {
        ++ends;
        return 0;
    }
    void dispose() override
    {
        ++*disposed;
        da_dance_recorder_class::dispose();
    }
    int starts = 0;
    int ends = 0;
    std::map<int32_t, int> frames;
    int* disposed = nullptr;
};

// Writes down everything a playback hands its sink, in order: "begin F", "dancer I"
// (with the pose, place and turn it came with), "end", "shown F", "release I".
class recording_sink : public da_frame_sink_intf {
public:
    struct dancer_seen {
        int32_t frame;
        int32_t dancer_id;
        UQ_QUATERNION second_joint;  // the dancers here are chains of three joints
        float x;
        uint16_t turn;
    };
    bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT** record) override
    {
        events.push_back("begin " + std::to_string(da_animate_data_get(record)->head.current_frame));
        return true;
    }
    void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT** record, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element,
                      uint16_t turn) override
    {
        events.push_back("dancer " + std::to_string(element->dancer_id));
        dancers.push_back({da_animate_data_get(record)->head.current_frame, element->dancer_id,
                           element->orientations ? element->orientations[1] : UQ_QUATERNION{}, element->location.x,
                           turn});
    }
    da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT**) override
    {
        events.push_back("end");
        return DA_FRAME_END_DONE;
    }
    void dancer_release(DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element) override
    {
        events.push_back("release " + std::to_string(element->dancer_id));
    }
    bool input_pending() override
    {
        ++input_asked;
        return input;
    }
    bool button_held() override { return held; }
    bool frame_shown(int32_t frame) override
    {
        shown.push_back(frame);
        return true;
    }
    std::vector<std::string> events;
    std::vector<dancer_seen> dancers;
    std::vector<int32_t> shown;
    bool input = false;
    bool held = false;
    int input_asked = 0;
};

class Playback : public DanceTest {
protected:
    void SetUp() override
    {
        DanceTest::SetUp();
        pl::clock_use_fake(true);
        pl::clock_advance(5000);
        snd_sound_mute_set(false);
    }
    void TearDown() override
    {
        da_dance_animate_data_dispose(record_);
        if (windows_made_) {
            pl::window_layer_reset();
            pl::graphics_layer_reset();
        }
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        pf_test_reset();
        pl::clock_use_fake(false);
        em_error_reset();
        DanceTest::TearDown();
    }

    // A bare record (no clock, no dancers) over [first, last).
    DA_ANIMATE_DATA_TYPE_STRUCT* bare(int32_t first, int32_t last, int32_t rate = 180, float tempo = 1.0f)
    {
        record_ = da_dance_animate_data_create_f(&sink_, first, last, rate, tempo, nullptr);
        EXPECT_NE(record_, nullptr);
        return da_animate_data_get(record_);
    }

    // A dance of `dancers` dancers of three joints, playing [first, last).
    int32_t dance(int dancers)
    {
        const int32_t doc = new_dance();
        for (int i = 0; i < dancers; ++i) EXPECT_NE(dn_dancer_add_f(doc, chain_skeleton(3)), nullptr);
        return doc;
    }

    DA_ANIMATE_DATA_TYPE_STRUCT* play(int32_t doc, int32_t first, int32_t last)
    {
        record_ = dn_dance_animate_initialize_f(doc, &sink_, nullptr, first, last, nullptr, false);
        EXPECT_NE(record_, nullptr);
        return record_ ? da_animate_data_get(record_) : nullptr;
    }

    // A window to play into through the frame driver, and the dance model's way to run
    // playback; the window layers are reset at the end of the test.
    void driver_window()
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::graphics_layer_reset();
        const int32_t window = pl::window_create(pl::Rect{60, 40, 140, 160}, "Stage", true, pl::WindowStyle{}, 0);
        pl::set_port(pl::window_port(window));
        da_dance_animate_hooks_install();
        windows_made_ = true;
    }

    // Continuous play for the record, as the playing view sets it.
    void continuous_play_set(bool on) { da_animate_data_get(record_)->continuous_play = on ? 1 : 0; }

    recording_sink sink_;
    da_animate_data_hndl_type record_ = nullptr;
    bool windows_made_ = false;
};

UQ_QUATERNION about_x(int16_t w, int16_t x)
{
    return UQ_QUATERNION{w, {x, 0, 0}};
}

} // namespace

TEST_F(Playback, SpeedGivesTheTicksOfAFrame)
{
    struct Case {
        int32_t rate;
        float tempo;
        int32_t product;
        int32_t ticks;
    };
    const Case cases[] = {
        {180, 1.0f, 180, 20},
        {180, 0.5f, 90, 40},
        {2000, 2.0f, 4000, 1},  // 3600 / 4000 is 0: raised to 1
        {1, 0.5f, 1, 3600},     // below one frame a minute: held at one
        {0, 1.0f, 1, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " x " << c.tempo);
        DA_ANIMATE_DATA_TYPE_STRUCT* fields = bare(0, 10, c.rate, c.tempo);
        EXPECT_EQ(int32_t(fields->head.rate_x_tempo), c.product);
        EXPECT_EQ(int32_t(fields->head.ticks_per_frame), c.ticks);
        EXPECT_EQ(int32_t(fields->head.restart), 1);
        EXPECT_EQ(int32_t(fields->head.time_origin), -1);
        da_dance_animate_data_dispose(record_);
        record_ = nullptr;
    }
}

TEST_F(Playback, LateFramesAreSkipped)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = bare(0, 100);
    fields->head.time_origin = 1000;
    struct Step {
        int32_t time;
        int32_t frame;
    };
    const Step steps[] = {{1000, 0}, {1010, 0}, {1020, 0}, {1021, 1}, {1065, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(daf_current_frame_set_f(record_, s.time), DA_CHOOSE_DRAW);
        EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), s.frame) << "time " << s.time;
    }
}

TEST_F(Playback, ChangingTheTempoKeepsTheFrameShown)
{
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = bare(0, 100);
    fields->timer = tim_timer_create_f(nullptr, TIM_TIMER_KIND_TICKS, false);
    ASSERT_NE(fields->timer, nullptr);
    fields->timer->ticks_set(fields->timer, 1010);
    fields->head.time_origin = 1000;
    da_dance_animate_frame_rate_set(record_, 180, 2.0f);
    fields = da_animate_data_get(record_);
    EXPECT_EQ(fields->timer->ticks_get(fields->timer), 1005);
    EXPECT_EQ(int32_t(fields->head.rate_x_tempo), 360);
    EXPECT_EQ(int32_t(fields->head.ticks_per_frame), 10);
    EXPECT_EQ(int32_t(fields->head.restart), 1);
    da_dance_animate_frame_rate_set(nullptr, 180, 1.0f);
}

TEST_F(Playback, FractionBetweenKeysFromThePlaybackTime)
{
    bare(10, 100);
    da_animate_data_get(record_)->head.time_origin = 0;
    DA_KEY_DATA_TYPE_STRUCT cursor{};
    cursor.previous_frame = 10;
    cursor.next_frame = 20;
    cursor.previous_time = 0;
    EXPECT_FLOAT_EQ(da_interp_time_float_get_f(100, &cursor, record_), 0.5f);
    EXPECT_EQ(da_interp_time_get_f(100, &cursor, record_), 8192);
    EXPECT_EQ(daf_spline_interp_tween_get_f(100, &cursor, record_, 100), 50);
    // Late past the next key: the fraction stops at 1, the spline position does not.
    EXPECT_FLOAT_EQ(da_interp_time_float_get_f(300, &cursor, record_), 1.0f);
    EXPECT_EQ(daf_spline_interp_tween_get_f(300, &cursor, record_, 100), 150);
}

TEST_F(Playback, KeysAreFollowedBetweenFrames)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    put_turn(dancer, 10, 0xF000);
    put_turn(dancer, 20, 0x1000);
    Location first{0.0f, 1.0f}, second{2.0f, 3.0f};
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 10, &first), 0);
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_LOCATIONS), 20, &second), 0);
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = play(doc, 10, 40);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(da_dance_animate_dancer_count_get_f(record_), 1);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_DRAWN);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 100), DA_FRAME_DRAWN);
    DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record_, 0);
    EXPECT_EQ(daf_turn_get_f(element), 0) << "halfway from 0xF000 to 0x1000 the short way is 0, not 0x8000";
    EXPECT_FLOAT_EQ(element->location.x, 1.0f);
    EXPECT_FLOAT_EQ(element->location.z, 2.0f);
    EXPECT_FLOAT_EQ(element->location.y, 0.0f) << "no height keys: on the floor";
    const DA_KEY_DATA_TYPE_STRUCT& turns = element->key_data[DA_KEY_TURNS];
    EXPECT_EQ(turns.previous_frame, 10);
    EXPECT_EQ(turns.next_frame, 20);
}

TEST_F(Playback, OneHeightKeyHoldsEverywhereAndAJumpBeforeTheFirstKeyHasOnlyANext)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const float height = 0.25f;
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, KY_DATA_KIND_HEIGHTS), 30, &height), 0);
    put_turn(dancer, 30, 0x4000);
    ASSERT_NE(play(doc, 0, 60), nullptr);
    for (int32_t frame : {0, 45}) {
        SCOPED_TRACE(frame);
        ASSERT_FALSE(da_dance_animate_frame_set(record_, frame));
        ASSERT_NE(daf_dance_animate_frame_f(record_, nullptr, frame * 20), DA_FRAME_END);
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record_, 0);
        EXPECT_FLOAT_EQ(element->location.y, 0.25f);
        EXPECT_EQ(daf_turn_get_f(element), 0x4000);
        const DA_KEY_DATA_TYPE_STRUCT& heights = element->key_data[DA_KEY_HEIGHTS];
        if (frame == 0) {
            EXPECT_EQ(heights.previous_index, -1);
            EXPECT_EQ(heights.next_frame, 30);
        } else {
            EXPECT_EQ(heights.previous_frame, 30);
            EXPECT_EQ(heights.next_index, -1);
        }
        da_dance_animate_pause(record_);
    }
}

TEST_F(Playback, PoseFollowsTheDancersInterpolationMode)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const UQ_QUATERNION straight = about_x(16384, 0), bent = about_x(11585, 11585);
    put_angles(dancer, 0, {straight, straight, straight});
    put_angles(dancer, 10, {straight, bent, straight});
    struct Case {
        char mode;
        int32_t time;        // 20 ticks a frame
        int16_t joint1_w;    // of the pose shown
    };
    const Case cases[] = {
        {1, 10 * 20, 16384},      // none: frame 9 (its slot ends at 200) shows the first key
        {1, 10 * 20 + 1, 11585},  // and frame 10 the second
        {0, 0, 16384},        // linear: at the first key
        {0, 10 * 20, 11585},  // at the second
        {2, 0, 16384},        // spline: at the first key
        {2, 10 * 20, 11585},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " time " << c.time);
        dr_dancer_joint_angles_interp_mode_set(dancer, c.mode);
        ASSERT_NE(play(doc, 0, 20), nullptr);
        ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_DRAWN);
        if (c.time) ASSERT_NE(daf_dance_animate_frame_f(record_, nullptr, c.time), DA_FRAME_END);
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record_, 0);
        EXPECT_NEAR(element->orientations[1].w, c.joint1_w, 2);
        da_dance_animate_data_dispose(record_);
        record_ = nullptr;
    }
}

TEST_F(Playback, LinearPoseHalfwayIsBetweenTheKeys)
{
    const int32_t doc = dance(1);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    const UQ_QUATERNION straight = about_x(16384, 0), turned = about_x(0, 16384);
    put_angles(dancer, 0, {straight, straight, straight});
    put_angles(dancer, 10, {straight, turned, straight});
    for (char mode : {char(0), char(2)}) {
        SCOPED_TRACE(int(mode));
        dr_dancer_joint_angles_interp_mode_set(dancer, mode);
        ASSERT_NE(play(doc, 0, 20), nullptr);
        ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_DRAWN);
        ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 100), DA_FRAME_DRAWN);
        // Halfway through a half turn about x: a quarter turn, cos 45 deg x 16384.
        const UQ_QUATERNION q = da_dance_animate_dancer_get(record_, 0)->orientations[1];
        EXPECT_NEAR(q.w, 11585, 40);
        EXPECT_NEAR(q.axis.x, 11585, 40);
        da_dance_animate_data_dispose(record_);
        record_ = nullptr;
    }
}

TEST_F(Playback, TheRecordOwnsItsRecorderAndDisposesOneItReplaces)
{
    const int32_t doc = dance(1);
    ASSERT_NE(play(doc, 0, 4), nullptr);
    int first_disposed = 0, second_disposed = 0;
    auto* first = new counting_recorder;
    first->disposed = &first_disposed;
    auto* second = new counting_recorder;
    second->disposed = &second_disposed;
    da_dance_animate_recorder_obj_set(record_, first);
    da_dance_animate_recorder_obj_set(record_, first);
    EXPECT_EQ(first_disposed, 0) << "setting the recorder it holds keeps it";
    da_dance_animate_recorder_obj_set(record_, second);
    EXPECT_EQ(first_disposed, 1);
    EXPECT_EQ(da_dance_animate_recorder_obj_get_f(record_), second);
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;
    EXPECT_EQ(second_disposed, 1);
}

TEST_F(Playback, RecorderSeesEveryFrameOnceAndPlaybackEndsInsteadOfLooping)
{
    const int32_t doc = dance(2);
    for (int d = 0; d < 2; ++d) put_turn(dn_dancer_hndl_indexed_get_f(doc, d), 30, 0x1000);
    const int32_t k = 2;  // in-between images a frame
    const int32_t frames = 6;
    dn_dance_frame_rate_set(doc, 3600 / (k + 1));
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = play(doc, 0, frames);
    ASSERT_NE(fields, nullptr);
    continuous_play_set(true);
    auto* recorder = new counting_recorder;
    int disposed = 0;
    recorder->disposed = &disposed;
    da_dance_animate_recorder_obj_set(record_, recorder);
    fields->head.use_timer = 0;
    int calls = 0;
    int16_t result;
    do {
        result = daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_));
        ++calls;
    } while (result == DA_FRAME_DRAWN && calls < 1000);
    EXPECT_EQ(result, DA_FRAME_END) << "a recorder stops at the end frame even with continuous play on";
    EXPECT_EQ(recorder->starts, recorder->ends);
    EXPECT_EQ(recorder->starts, calls - 1) << "every call but the last drew one frame";
    ASSERT_EQ(int(recorder->frames.size()), frames);
    // The first frame also takes the call at its origin; every other takes k + 1.
    EXPECT_EQ(recorder->frames[0], k + 2);
    for (int32_t f = 1; f < frames; ++f) EXPECT_EQ(recorder->frames[f], k + 1) << "frame " << f;
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;
    EXPECT_EQ(disposed, 1) << "the record owns its recorder";
}

TEST_F(Playback, EmptyRangeDrawsNothingAndEmptySelectionEndsAtOnce)
{
    bare(5, 5);
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_END);
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;

    const int32_t doc = dance(2);
    DT_DATA_HEADER_TYPE_STRUCT** selection = dt_data_create_f(DT_DATA_KIND_DANCE_SELECTION, 0, 0);
    record_ = dn_dance_animate_initialize_f(doc, &sink_, nullptr, 0, 10, selection, false);
    dt_data_dispose(selection);
    ASSERT_NE(record_, nullptr);
    EXPECT_EQ(da_dance_animate_dancer_count_get_f(record_), 0);
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_LAST);
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;

    // With continuous play an empty range has no start to go back to: it ends too,
    // rather than wrapping without ever drawing.
    bare(5, 5);
    continuous_play_set(true);
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_END);
}

TEST_F(Playback, ContinuousPlayStartsAgainAtTheStartOfTheRange)
{
    const int32_t doc = dance(0);
    ASSERT_NE(play(doc, 0, 10), nullptr);
    continuous_play_set(true);
    ASSERT_FALSE(da_dance_animate_frame_set(record_, 5));
    // Nothing has keys: the frame drawn is final, and play goes on from frame 0, the
    // start of the range, not from frame 5 where it was last set going.
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, 100), DA_FRAME_DRAWN);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 0);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.restart), 1);
}

TEST_F(Playback, ClockThatWentBackJumpsToTheFrameItNames)
{
    const int32_t doc = dance(1);
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 90, 0x1000);
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = play(doc, 0, 100);
    ASSERT_NE(fields, nullptr);
    ASSERT_FALSE(da_dance_animate_frame_set(record_, 10));
    fields = da_animate_data_get(record_);
    EXPECT_EQ(fields->timer->ticks_get(fields->timer), 200);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_DRAWN);
    fields = da_animate_data_get(record_);
    pl::clock_advance(60);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_DRAWN);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 12) << "60 ticks on: frame 10's slot ends at 220";
    // The soundtrack was moved back to 150 ticks: frame 7 (150 / 20), counted from the
    // frame drawn at the time origin.
    fields = da_animate_data_get(record_);
    fields->timer->ticks_set(fields->timer, 150);
    daf_current_time_get_f(record_);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 7);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.base_frame), 7);
}

TEST_F(Playback, DeletedDancerIsNoLongerDrawnButKeepsItsElement)
{
    const int32_t doc = dance(2);
    for (int d = 0; d < 2; ++d) put_turn(dn_dancer_hndl_indexed_get_f(doc, d), 30, 0x1000);
    ASSERT_NE(play(doc, 0, 60), nullptr);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_DRAWN);
    EXPECT_EQ(sink_.dancers.size(), 2u);
    ASSERT_FALSE(dr_dancer_delete_e(doc, 1));
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 20), DA_FRAME_DRAWN);
    EXPECT_EQ(sink_.dancers.size(), 3u);
    EXPECT_EQ(sink_.events.back(), "end");
    EXPECT_EQ(std::count(sink_.events.begin(), sink_.events.end(), "release 1"), 1) << "the sink lets go of it";
    EXPECT_EQ(da_dance_animate_dancer_count_get_f(record_), 2);
    EXPECT_EQ(da_dance_animate_dancer_get(record_, 1)->dancer, nullptr);
}

TEST_F(Playback, DepthsLessThanAUnitApartCompareEqual)
{
    struct Case {
        float a, b;
        int order;
    };
    const Case cases[] = {{5.0f, 5.4f, 0}, {5.4f, 5.0f, 0}, {2.0f, 5.0f, 1}, {5.0f, 2.0f, -1}};
    for (const Case& c : cases) {
        DA_DANCER_DEPTH_TABLE_TYPE a{0, c.a}, b{1, c.b};
        EXPECT_EQ(da_depth_table_qsort_compare(&a, &b), c.order) << c.a << " " << c.b;
    }
}

TEST_F(Playback, MutedSoundMakesNoSpeechChannels)
{
    const int32_t doc = dance(2);
    dn_dance_talking_notes_set(doc, true);
    snd_sound_mute_set(true);
    ASSERT_NE(play(doc, 0, 10), nullptr);
    for (int d = 0; d < 2; ++d) EXPECT_EQ(da_dance_animate_dancer_get(record_, d)->speech_channel, nullptr);
    EXPECT_EQ(da_animate_data_get(record_)->timer->kind, TIM_TIMER_KIND_TICKS);
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;
    snd_sound_mute_set(false);
    if (!tts_text_to_speech_present_f()) GTEST_SKIP() << "no speech here (espeak-ng-data)";
    ASSERT_NE(play(doc, 0, 10), nullptr);
    for (int d = 0; d < 2; ++d) {
        DA_DANCER_ANIMATE_DATA_TYPE_STRUCT* element = da_dance_animate_dancer_get(record_, d);
        EXPECT_NE(element->speech_channel, nullptr);
        EXPECT_EQ(element->note_frame, -1);
        EXPECT_GT(element->speech_rate, 0.0f);
    }
}

TEST_F(Playback, TalkingNoteIsHandedOverAtItsFrameAndSpoken)
{
    if (!tts_text_to_speech_present_f()) GTEST_SKIP() << "no speech here (espeak-ng-data)";
    const int32_t doc = dance(1);
    dn_dance_talking_notes_set(doc, true);
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(doc, 0);
    put_turn(dancer, 50, 0x1000);
    DT_DATA_HEADER_TYPE_STRUCT** notes = dr_dancer_info_get_f(dancer, DT_DATA_KIND_DANCER_NOTES);
    ASSERT_NE(notes, nullptr);
    char text[256] = {};
    std::strcpy(text, "Turn.");
    ASSERT_GE(sdt_sparse_data_element_set_f(notes, 2, text), 0);
    ASSERT_NE(play(doc, 0, 60), nullptr);
    auto* channel = static_cast<tts_speech_channel_type>(da_dance_animate_dancer_get(record_, 0)->speech_channel);
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 0), DA_FRAME_DRAWN);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 21), DA_FRAME_DRAWN);
    EXPECT_FALSE(tts_speech_busy_f(channel)) << "frame 1: nothing to say yet";
    EXPECT_EQ(da_dance_animate_dancer_get(record_, 0)->note_frame, -1);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, 41), DA_FRAME_DRAWN);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 2);
    EXPECT_TRUE(tts_speech_busy_f(channel)) << "the note of frame 2 is being spoken";
    EXPECT_EQ(da_dance_animate_dancer_get(record_, 0)->note_frame, -1);
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;
    pl::speech_shutdown();
    pl::audio_close();
}

TEST_F(Playback, DanceFollowsItsSoundtrack)
{
    pl::clock_use_fake(false);
    fm_file_kind_formats_register();
    fp_file_path_initialize();
    const std::string file = tv_test_temp_dir() + "/beat.wav";
    sound_files::wav_write(file, 3.0);
    const int32_t doc = dance(1);
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 90, 0x1000);
    DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_set_f(parameters, file.c_str()));
    ASSERT_FALSE(dnt_dance_timer_kind_param_hndl_set_e(doc, parameters));
    ASSERT_FALSE(dnt_dance_timer_kind_set_e(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE));
    ASSERT_NE(play(doc, 0, 100), nullptr);
    ASSERT_EQ(da_animate_data_get(record_)->timer->kind, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    // The sound is heard as fast as the machine lets it: play until a second of it was
    // heard (60 ticks), however long that takes, drawing the frame of each reading.
    int32_t time = 0;
    int32_t last_drawn = -1;
    bool in_order = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (time < 60 && std::chrono::steady_clock::now() < until) {
        time = daf_current_time_get_f(record_);
        if (daf_dance_animate_frame_f(record_, nullptr, time) == DA_FRAME_DRAWN) {
            const int32_t frame = int32_t(da_animate_data_get(record_)->head.current_frame);
            in_order &= frame >= last_drawn;
            last_drawn = frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(time, 60) << "the soundtrack's clock moves";
    // At 180 frames a minute a frame is 20 ticks: frame n shows from tick 20n + 1 after
    // the time the play started at.
    const int32_t since_start = time - da_animate_data_get(record_)->head.time_origin;
    const int32_t frame_of_time = since_start > 0 ? (since_start - 1) / 20 : 0;
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), frame_of_time);
    EXPECT_EQ(last_drawn, frame_of_time);
    EXPECT_TRUE(in_order) << "frames follow the sound forward";
    da_dance_animate_data_dispose(record_);
    record_ = nullptr;
    pl::audio_close();
}

TEST_F(Playback, WaitingInputPausesWithinTenTicksAndStopsTheClock)
{
    const int32_t doc = dance(1);
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 90, 0x1000);
    ASSERT_NE(play(doc, 0, 100), nullptr);
    EXPECT_EQ(da_dance_animate_foreground_function(reinterpret_cast<intptr_t>(record_), nullptr), DA_FRAME_DRAWN);
    // The sink says a key press waits.
    sink_.input = true;
    pl::clock_advance(5);
    EXPECT_EQ(da_dance_animate_foreground_function(reinterpret_cast<intptr_t>(record_), nullptr), DA_FRAME_DRAWN)
        << "events are looked for at most every 10 ticks";
    pl::clock_advance(6);
    EXPECT_EQ(da_dance_animate_foreground_function(reinterpret_cast<intptr_t>(record_), nullptr), DA_FRAME_PAUSED);
    TIM_TIMER_STRUCT* timer = da_animate_data_get(record_)->timer;
    const int32_t stopped = timer->ticks_get(timer);
    pl::clock_advance(120);
    EXPECT_EQ(timer->ticks_get(timer), stopped) << "the time until the next run does not count";
}

TEST_F(Playback, DanceRunsThroughTheFrameDriverToItsLastFrame)
{
    driver_window();
    static int background_calls;
    background_calls = 0;
    const int32_t doc = dance(2);
    for (int d = 0; d < 2; ++d) put_turn(dn_dancer_hndl_indexed_get_f(doc, d), 4, 0x1000);
    record_ = dn_dance_animate_initialize_f(
        doc, nullptr, [](da_animate_data_hndl_type, gm_2d_rect_type*) { ++background_calls; }, 0, 10, nullptr, false);
    ASSERT_NE(record_, nullptr);
    auto* recorder = new counting_recorder;
    int disposed = 0;
    recorder->disposed = &disposed;
    da_dance_animate_recorder_obj_set(record_, recorder);
    da_animate_data_get(record_)->head.use_timer = 0;
    dn_dance_frame_rate_set(doc, 3600);
    da_dance_animate_frame_rate_set(record_, 3600, 1.0f);
    const DA_DRAW_PARAMS_TYPE params{gm_2d_rect_type{0, 0, 80, 120}, gm_2d_rect_type{}, nullptr};
    // The last keys are at frame 4: that frame is the last one shown.
    EXPECT_EQ(dn_dance_animate_f(doc, record_, &params), DA_FRAME_LAST);
    EXPECT_EQ(recorder->frames.rbegin()->first, 4);
    EXPECT_EQ(recorder->starts, recorder->ends);
    EXPECT_GT(background_calls, 0) << "the driver drew the view's background";
    const DA_ANIMATE_DATA_TYPE_STRUCT* fields = da_animate_data_get(record_);
    EXPECT_EQ(fields->record_locked, 0) << "paused when the driver returned";
    EXPECT_EQ(fields->keys_locked, 0);
    EXPECT_EQ(int32_t(fields->head.restart), 1);
    EXPECT_EQ(fields->draw_params.view_rect.right, 120);
}

// ---- the frame sink ----

// Every frame reaches the sink as: begin, each dancer with its pose and turn, end; the
// frame becomes current after it is drawn, and the pose and turn come from the keys.
TEST_F(Playback, FramesDancersAndPosesReachTheSinkInOrder)
{
    const int32_t doc = dance(2);
    const UQ_QUATERNION straight = about_x(16384, 0), turned = about_x(0, 16384);
    for (int d = 0; d < 2; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT* *dancer = dn_dancer_hndl_indexed_get_f(doc, d);
        put_angles(dancer, 0, {straight, straight, straight});
        put_angles(dancer, 4, {straight, turned, straight});
        put_turn(dancer, 0, 0);
        put_turn(dancer, 4, uint16_t(0x2000 * (d + 1)));
    }
    dn_dance_frame_rate_set(doc, 3600);  // one frame a tick
    DA_ANIMATE_DATA_TYPE_STRUCT* fields = play(doc, 0, 10);
    ASSERT_NE(fields, nullptr);
    fields->head.use_timer = 0;
    int16_t result = DA_FRAME_DRAWN;
    for (int calls = 0; result == DA_FRAME_DRAWN && calls < 50; ++calls)
        result = daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_));
    EXPECT_EQ(result, DA_FRAME_LAST) << "the keys end at frame 4";

    // Frame 0 takes the call at the origin and its own; then one frame a call, each
    // begin, two dancers, end.
    const std::vector<int32_t> drawn{0, 0, 1, 2, 3, 4};
    ASSERT_EQ(sink_.events.size(), drawn.size() * 4);
    for (size_t k = 0; k < drawn.size(); ++k) {
        SCOPED_TRACE(k);
        const size_t at = k * 4;
        EXPECT_EQ(sink_.events[at], "begin " + std::to_string(drawn[k]));
        // Dancers at the same depth come in either order.
        std::vector<std::string> both{sink_.events[at + 1], sink_.events[at + 2]};
        std::sort(both.begin(), both.end());
        EXPECT_EQ(both, (std::vector<std::string>{"dancer 0", "dancer 1"}));
        EXPECT_EQ(sink_.events[at + 3], "end");
    }
    ASSERT_EQ(sink_.dancers.size(), drawn.size() * 2);
    // Each dancer's turn and second joint go from the keys of frame 0 to those of
    // frame 4, never back.
    for (int32_t d = 0; d < 2; ++d) {
        SCOPED_TRACE(d);
        std::vector<recording_sink::dancer_seen> mine;
        for (const recording_sink::dancer_seen& seen : sink_.dancers)
            if (seen.dancer_id == d) mine.push_back(seen);
        ASSERT_EQ(mine.size(), drawn.size());
        EXPECT_EQ(mine.front().turn, 0);
        EXPECT_EQ(mine.front().second_joint.w, straight.w);
        EXPECT_EQ(mine.back().turn, 0x2000 * (d + 1));
        EXPECT_NEAR(mine.back().second_joint.w, turned.w, 2);
        EXPECT_NEAR(mine.back().second_joint.axis.x, turned.axis.x, 2);
        for (size_t k = 1; k < mine.size(); ++k) {
            EXPECT_GE(mine[k].turn, mine[k - 1].turn) << k;
            EXPECT_LE(mine[k].second_joint.w, mine[k - 1].second_joint.w) << k;
        }
    }
    // Frames 1 to 3 follow within five ticks of frame 0 and are not told; frame 4 ends
    // the play and is.
    EXPECT_EQ(sink_.shown, (std::vector<int32_t>{0, 4}));
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 4);
}

// The sink's waiting input ends a run through the driver at once; a held button after
// one more frame. Without input the run goes on to the last frame.
TEST_F(Playback, InputPendingStopsAPlayThroughTheDriver)
{
    driver_window();
    const int32_t doc = dance(1);
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 6, 0x1000);
    dn_dance_frame_rate_set(doc, 3600);
    const DA_DRAW_PARAMS_TYPE params{gm_2d_rect_type{0, 0, 80, 120}, gm_2d_rect_type{}, nullptr};
    const struct {
        bool input, held;
        int16_t result;
        size_t frames;
    } cases[] = {
        {true, false, DA_FRAME_PAUSED, 0},
        {false, true, DA_FRAME_PAUSED, 2},
        {false, false, DA_FRAME_LAST, 8},  // frame 0 twice (the origin call), then 1 to 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.input) + std::to_string(c.held));
        sink_ = recording_sink{};
        sink_.input = c.input;
        sink_.held = c.held;
        ASSERT_NE(play(doc, 0, 20), nullptr);
        da_animate_data_get(record_)->head.use_timer = 0;
        EXPECT_EQ(dn_dance_animate_f(doc, record_, &params), c.result);
        EXPECT_EQ(std::count(sink_.events.begin(), sink_.events.end(), "end"), long(c.frames));
        EXPECT_GE(sink_.input_asked, 1) << "the engine asks the sink, not the mouse";
        da_dance_animate_data_dispose(record_);
        record_ = nullptr;
    }
}

// A frame that comes late is skipped, but the range's last frame is always drawn, told
// and left current, however late it comes; the play ends on it.
TEST_F(Playback, TheLastFrameIsShownAndLeftCurrentEvenWhenLate)
{
    const int32_t doc = dance(1);
    // Keys beyond the played range: only the range says where the play ends.
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 30, 0x1000);
    ASSERT_NE(play(doc, 0, 5), nullptr);
    ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_DRAWN);
    // Far past the end (20 ticks a frame).
    pl::clock_advance(400);
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_DRAWN);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 4);
    EXPECT_EQ(sink_.events[sink_.events.size() - 3], "begin 4");
    EXPECT_EQ(sink_.shown.back(), 4);
    pl::clock_advance(20);
    EXPECT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_END);
    EXPECT_EQ(int32_t(da_animate_data_get(record_)->head.current_frame), 4) << "not the end frame past it";
}

// Continuous play is the record's own: it loops whatever the stored preference says,
// and the preferences stay as they were.
TEST_F(Playback, ContinuousPlayLoopsWithoutTouchingThePreferences)
{
    pf_preferences_types_register();
    const int32_t id = dc_document_allocate_f(DC_DOCUMENT_KIND_PREFERENCES);
    ASSERT_GE(id, 0);
    pf_preferences_document_create(id);
    DT_DATA_HEADER_TYPE_STRUCT** general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    ASSERT_NE(general, nullptr);
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*general)->continuous_play = 0;
    const std::string before(reinterpret_cast<const char*>(*general), size_t((*general)->size));

    const int32_t doc = dance(1);
    put_turn(dn_dancer_hndl_indexed_get_f(doc, 0), 2, 0x1000);
    dn_dance_frame_rate_set(doc, 3600);
    ASSERT_NE(play(doc, 1, 10), nullptr);
    continuous_play_set(true);
    da_animate_data_get(record_)->head.use_timer = 0;
    for (int calls = 0; calls < 12; ++calls)
        ASSERT_EQ(daf_dance_animate_frame_f(record_, nullptr, daf_current_time_get_f(record_)), DA_FRAME_DRAWN)
            << "continuous play never ends";
    // Frames 1 and 2 (the last key), again and again from the start of the range.
    std::vector<std::string> begins;
    for (const std::string& e : sink_.events)
        if (e.rfind("begin", 0) == 0) begins.push_back(e);
    EXPECT_GE(std::count(begins.begin(), begins.end(), "begin 2"), 3);
    EXPECT_EQ(std::count(begins.begin(), begins.end(), "begin 1") + std::count(begins.begin(), begins.end(), "begin 2"),
              long(begins.size()));
    general = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(*general), size_t((*general)->size)), before);
}
