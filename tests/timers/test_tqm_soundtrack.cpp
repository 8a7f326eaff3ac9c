// The soundtrack clock over real files played through SDL's dummy driver, which takes
// the sound in real time: the clock counts about 60 ticks a second, moves when set,
// and counts on with its tick clock once the sound has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "pl_media.h"
#include "sound_files.h"
#include "tim_timer.h"
#include "tv_test_support.h"

namespace {

using namespace std::chrono;

// Reads the clock every few milliseconds (as playback reads it once a frame) for the
// given time; the last reading.
int32_t read_for(TIM_TIMER_STRUCT* timer, milliseconds span)
{
    const auto until = steady_clock::now() + span;
    int32_t reading = timer->ticks_get(timer);
    while (steady_clock::now() < until) {
        std::this_thread::sleep_for(milliseconds(5));
        reading = timer->ticks_get(timer);
    }
    return reading;
}

class SoundtrackClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        fp_file_path_initialize();
        folder_ = tv_test_temp_dir();
        directory_ = dt_data_directory_create_f(int32_t(fourcc("DNTD")));
        ASSERT_NE(directory_, nullptr);
    }
    void TearDown() override
    {
        tim_timer_dispose(timer_);
        dt_data_dispose(directory_);
        pl::soundfont_candidates_set({});
        pl::audio_close();
        em_error_reset();
    }

    // A clock of kind 2 for the file; its kind says whether the soundtrack was taken.
    TIM_TIMER_STRUCT* clock_for(const std::string& file)
    {
        DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
        EXPECT_NE(parameters, nullptr);
        EXPECT_TRUE(tqm_timer_quicktime_movie_file_path_set_f(parameters, file.c_str()));
        EXPECT_FALSE(dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(directory_),
                                                   parameters, 0));
        timer_ = tim_timer_create_f(directory_, TIM_TIMER_KIND_QUICKTIME_MOVIE, false);
        return timer_;
    }

    void plays_in_step_with_its_sound(const std::string& file)
    {
        TIM_TIMER_STRUCT* timer = clock_for(file);
        ASSERT_NE(timer, nullptr);
        ASSERT_EQ(timer->kind, TIM_TIMER_KIND_QUICKTIME_MOVIE);
        EXPECT_FALSE(em_error_occurred_f());
        ASSERT_FALSE(timer->ticks_set(timer, 0));
        EXPECT_EQ(timer->ticks_get(timer), 0);
        std::this_thread::sleep_for(milliseconds(200));
        EXPECT_EQ(timer->ticks_get(timer), 0) << "not started: the sound does not move";
        timer->start(timer);
        const int32_t second = read_for(timer, milliseconds(1000));
        EXPECT_NEAR(second, 60, 9);
        // Jump to 2.0 s: the reading follows at once.
        ASSERT_FALSE(timer->ticks_set(timer, 120));
        EXPECT_NEAR(timer->ticks_get(timer), 120, 3);
        EXPECT_FALSE(tqm_timer_quicktime_movie_done_f(timer));
        // The sound ends (a MIDI note's release rings on past its last event); the
        // clock keeps the pace through the end and counts on with its tick clock.
        const auto jumped = steady_clock::now();
        int32_t at_end = timer->ticks_get(timer);
        while (!tqm_timer_quicktime_movie_done_f(timer) && steady_clock::now() - jumped < seconds(8)) {
            std::this_thread::sleep_for(milliseconds(5));
            at_end = timer->ticks_get(timer);
        }
        ASSERT_TRUE(tqm_timer_quicktime_movie_done_f(timer));
        const double elapsed = duration<double>(steady_clock::now() - jumped).count();
        // The output takes the sound in its own blocks, so on a busy machine a reading
        // can run a block or two ahead of the wall clock.
        EXPECT_NEAR(at_end, 120 + elapsed * 60, 20);
        const int32_t later = read_for(timer, milliseconds(500));
        EXPECT_NEAR(later - at_end, 30, 6);
        // Stopped, it stands still.
        timer->stop(timer);
        const int32_t stopped = timer->ticks_get(timer);
        std::this_thread::sleep_for(milliseconds(150));
        EXPECT_EQ(timer->ticks_get(timer), stopped);
    }

    std::string folder_;
    DT_DATA_HEADER_TYPE_STRUCT** directory_ = nullptr;
    TIM_TIMER_STRUCT* timer_ = nullptr;
};

} // namespace

TEST_F(SoundtrackClock, WavSoundtrackTimesPlaybackAndTheTickClockCarriesOnAfterIt)
{
    const std::string file = folder_ + "/tone.wav";
    sound_files::wav_write(file, 2.5);
    plays_in_step_with_its_sound(file);
}

TEST_F(SoundtrackClock, MidiSoundtrackIsRenderedWithTheSoundFont)
{
    if (pl::soundfont_path().empty()) GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    const std::string file = folder_ + "/note.mid";
    sound_files::midi_write(file, 2.5);
    plays_in_step_with_its_sound(file);
}

TEST_F(SoundtrackClock, SoundThatCannotBePlayedGivesATickClockWithTheReason)
{
    struct Case {
        const char* what;
        const char* file;
        const char* reason;
    };
    sound_files::midi_write(folder_ + "/note.mid", 1.0);
    sound_files::write(folder_ + "/noise.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    const Case cases[] = {
        {"a MIDI file without a SoundFont", "/note.mid", "SoundFont"},
        {"a file that is no sound", "/noise.wav", ""},
    };
    pl::soundfont_candidates_set({folder_ + "/none.sf2"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tim_timer_dispose(timer_);
        timer_ = nullptr;
        dt_data_dispose(directory_);
        directory_ = dt_data_directory_create_f(int32_t(fourcc("DNTD")));
        TIM_TIMER_STRUCT* timer = clock_for(folder_ + c.file);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->kind, TIM_TIMER_KIND_TICKS);
        ASSERT_TRUE(em_error_occurred_f());
        char message[256];
        em_error_message_get(message, sizeof message);
        EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
        em_error_reset();
    }
}

TEST(SoundtrackTime, TicksAndSoundTimeConvertAtTheTimeScaleAndRate)
{
    struct Case {
        int64_t time;
        int32_t scale;
        float rate;
        int32_t ticks;
    };
    const Case cases[] = {
        {1200, 600, 1.0f, 120},
        {1200, 600, 2.0f, 240},
        {88200, 44100, 1.0f, 120},
        {599, 600, 1.0f, 59},  // whole ticks, cut toward zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " at " << c.scale << " x" << c.rate);
        EXPECT_EQ(tqm_timer_movie_time_to_ticks_f(c.time, c.scale, c.rate), c.ticks);
    }
    EXPECT_EQ(tqm_timer_ticks_to_movie_time_f(120, 600, 1.0f), 1200);
    EXPECT_EQ(tqm_timer_ticks_to_movie_time_f(120, 44100, 1.0f), 88200);
    EXPECT_EQ(tqm_timer_ticks_to_movie_time_f(120, 600, 2.0f), 600);
}
