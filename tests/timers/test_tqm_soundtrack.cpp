// The soundtrack clock over real files played through SDL's dummy driver: the clock
// reads the sound heard, 60 ticks to a second of sound, moves when set, and counts on
// with its tick clock once the sound has ended. How fast the driver takes the sound
// depends on the machine's load, so the checks lean on the sound, never on the wall.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "pl_clock.h"
#include "pl_media.h"
#include "sound_files.h"
#include "tim_timer.h"
#include "tv_test_support.h"

namespace {

using namespace std::chrono;

// The output takes sound in blocks of 1024 frames at 44.1 kHz: about 1.4 ticks, so a
// reading can run up to two ticks ahead of what was queued when it was taken.
constexpr int32_t kOutputBlockTicks = 2;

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

    // The clock's reading, with the tick clock read just before and just after it, so
    // that a reading of the tick clock inside can be checked to the tick on any machine.
    struct Bracketed {
        uint32_t before;
        int32_t reading;
        uint32_t after;
    };
    static Bracketed bracketed(TIM_TIMER_STRUCT* timer)
    {
        Bracketed b;
        b.before = pl::ticks();
        b.reading = timer->ticks_get(timer);
        b.after = pl::ticks();
        return b;
    }

    // The sound is the clock: how fast it is heard depends on how busy the machine is,
    // so nothing here is timed against the wall clock. The sound's own length bounds
    // what the clock may read, and `sound_ticks_at_most` is that length in ticks.
    void plays_in_step_with_its_sound(const std::string& file, int32_t sound_ticks_at_most)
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
        // It moves, forward only, until half a second of sound was heard.
        int32_t reading = 0;
        bool went_back = false;
        const auto started = steady_clock::now();
        while (reading < 30 && steady_clock::now() - started < seconds(20)) {
            std::this_thread::sleep_for(milliseconds(5));
            const int32_t next = timer->ticks_get(timer);
            went_back |= next < reading;
            reading = next;
        }
        EXPECT_GE(reading, 30) << "the started sound moves the clock";
        EXPECT_LE(reading, sound_ticks_at_most);
        EXPECT_FALSE(went_back);
        // Jump to 2.0 s: the reading follows at once. Sound is only queued again by the
        // reading itself, so it can be ahead by what the output took in between: at
        // most a couple of its blocks.
        ASSERT_FALSE(timer->ticks_set(timer, 120));
        const int32_t jumped = timer->ticks_get(timer);
        EXPECT_GE(jumped, 120);
        EXPECT_LE(jumped, 120 + 2 * kOutputBlockTicks + 1);
        EXPECT_FALSE(tqm_timer_quicktime_movie_done_f(timer));
        // The sound plays to its end (a MIDI note's release rings on past its last
        // event); until then the clock reads the sound, within its length.
        int32_t last_heard = jumped;
        const auto from = steady_clock::now();
        while (steady_clock::now() - from < seconds(30)) {
            const int32_t heard = timer->ticks_get(timer);
            if (tqm_timer_quicktime_movie_done_f(timer)) break;
            EXPECT_GE(heard, last_heard) << "the sound clock never goes back";
            last_heard = heard;
            std::this_thread::sleep_for(milliseconds(5));
        }
        ASSERT_TRUE(tqm_timer_quicktime_movie_done_f(timer));
        EXPECT_LE(last_heard, sound_ticks_at_most) << "the clock never reads past the sound";
        // After the end the tick clock beside it counts on from the jump, tick for tick.
        const Bracketed at_end = bracketed(timer);
        EXPECT_GE(at_end.reading, 120);
        std::this_thread::sleep_for(milliseconds(500));
        const Bracketed later = bracketed(timer);
        EXPECT_GE(later.reading - at_end.reading, int32_t(later.before - at_end.after));
        EXPECT_LE(later.reading - at_end.reading, int32_t(later.after - at_end.before));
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
    plays_in_step_with_its_sound(file, 150);
}

TEST_F(SoundtrackClock, MidiSoundtrackIsRenderedWithTheSoundFont)
{
    if (pl::soundfont_path().empty()) GTEST_SKIP() << "no SoundFont installed (timgm6mb-soundfont)";
    const std::string file = folder_ + "/note.mid";
    sound_files::midi_write(file, 2.5);
    // The note's release rings on for at most a few seconds more.
    plays_in_step_with_its_sound(file, 150 + 5 * 60);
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
