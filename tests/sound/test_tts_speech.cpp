// Speech channels over espeak-ng: the voices and their descriptions, rates in 16.16
// fixed point, synthesis that takes longer at a slower rate, and speaking without
// waiting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pl_media.h"
#include "pl_speech.h"
#include "snd_sound.h"
#include "tts_speech.h"

namespace {

// Fixture of the tests that need real synthesis. It opens nothing itself: it only decides whether
// the body can run, and afterwards closes whatever speech and audio the test brought up.
class Speech : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, so a machine without voice data reports
        // skipped tests, not failures; TearDown still runs.
        if (!tts_text_to_speech_present_f()) GTEST_SKIP() << "no speech here (espeak-ng-data)";
    }
    void TearDown() override
    {
        // Speech plays through the audio mix, so it is shut down while the audio is still open.
        pl::speech_shutdown();
        pl::audio_close();
    }
};

// Renders to memory and returns the number of samples. The counts of two calls compare as lengths
// of time only while both come out at the same sample rate, which is checked to be positive but
// not returned.
size_t samples_at(int32_t rate, const std::string& text)
{
    std::vector<int16_t> samples;
    int32_t sample_rate = 0;
    std::string error;
    EXPECT_TRUE(pl::speech_render("", rate, text, &samples, &sample_rate, &error)) << error;
    EXPECT_GT(sample_rate, 0);
    return samples.size();
}

} // namespace

TEST(SoundMute, StartsOffAndFollowsTheSwitch)
{
    EXPECT_FALSE(snd_sound_mute_get_f());
    snd_sound_mute_set(true);
    EXPECT_TRUE(snd_sound_mute_get_f());
    snd_sound_mute_set(false);
    EXPECT_FALSE(snd_sound_mute_get_f());
    // Functions ending in _e answer true for an error, so a false here is success.
    EXPECT_FALSE(snd_sound_formats_register_e());
}

// A plain TEST, outside the fixture, so it also runs where no speech is installed. With a null
// channel the getters answer 0 or false and the _e calls report no error.
TEST(SpeechChannel, EveryOperationAcceptsNoChannel)
{
    tts_speech_rate_set(nullptr, 100.0f);
    EXPECT_EQ(tts_speech_rate_get_f(nullptr), 0.0f);
    EXPECT_FALSE(tts_string_setup_e(nullptr, "a"));
    EXPECT_FALSE(tts_speech_continue_e(nullptr));
    EXPECT_FALSE(tts_string_speak_e(nullptr, "a"));
    EXPECT_FALSE(tts_speech_busy_f(nullptr));
    tts_speech_channel_dispose(nullptr);
}

TEST(VoiceDescription, NameIsCutTo62BytesWithoutSplittingACharacter)
{
    struct Case {
        std::string name;
        std::string kept;
    };
    // The limit of 62 bytes covers indexes 0 to 61. After 61 letters only index 61 is left, room
    // for one byte of the two-byte character.
    const std::string sixty_one(61, 'a');
    const Case cases[] = {
        {"Anna", "Anna"},
        {std::string(62, 'b'), std::string(62, 'b')},
        {std::string(70, 'c'), std::string(62, 'c')},
        // A two-byte character at bytes 61 and 62 would be cut in half: it goes whole.
        {sixty_one + "\xC3\xA9" + "xyz", sixty_one},
    };
    for (const Case& c : cases) {
        TTS_VOICE_DESCRIPTION_TYPE description;
        // The 0x55 fill makes a missing terminator show: without it, a zero left over in memory
        // could end the name by luck.
        std::memset(&description, 0x55, sizeof description);
        tts_voice_description_name_set(&description, c.name.c_str());
        EXPECT_EQ(std::string(description.name), c.kept);
        EXPECT_EQ(description.name[62], 0);
    }
}

TEST_F(Speech, VoicesAreListedWithTheirDescriptions)
{
    const int16_t count = tts_voices_count_get_f();
    ASSERT_GT(count, 0);
    TTS_VOICE_SPEC_TYPE spec{};
    EXPECT_FALSE(tts_voice_get_by_index_f(0, &spec));
    // Indexes run from 1 to count, so both neighbours of that range are refused.
    EXPECT_FALSE(tts_voice_get_by_index_f(int16_t(count + 1), &spec));
    bool english = false;
    for (int16_t i = 1; i <= count; ++i) {
        ASSERT_TRUE(tts_voice_get_by_index_f(i, &spec));
        EXPECT_EQ(spec.creator, TTS_VOICE_CREATOR);
        TTS_VOICE_DESCRIPTION_TYPE description{};
        ASSERT_TRUE(tts_voice_description_get_f(&spec, &description));
        EXPECT_EQ(description.creator, spec.creator);
        EXPECT_EQ(description.id, spec.id);
        EXPECT_EQ(description.operating_system, 0);
        EXPECT_GT(std::strlen(description.name), 0u);
        if (description.language == 0) english = true;
    }
    EXPECT_TRUE(english) << "an English voice (language 0) is installed with espeak-ng";
    const TTS_VOICE_SPEC_TYPE elsewhere{TTS_VOICE_CREATOR, 12345};
    TTS_VOICE_DESCRIPTION_TYPE description{};
    EXPECT_FALSE(tts_voice_description_get_f(&elsewhere, &description));
}

TEST_F(Speech, RateIsKeptAs16Dot16FixedPoint)
{
    tts_speech_channel_type channel = tts_speech_channel_create_f(nullptr);
    ASSERT_NE(channel, nullptr);
    tts_speech_rate_set(channel, 180.5f);
    // 180.5 has an exact binary form: 180.5 x 65536 = 11829248, so the fixed and the float reading
    // can both be checked without rounding.
    EXPECT_EQ(tts_speech_rate_fixed_get_f(channel), int32_t(180.5 * 65536));
    EXPECT_FLOAT_EQ(tts_speech_rate_get_f(channel), 180.5f);
    tts_speech_channel_dispose(channel);
}

TEST_F(Speech, AVoiceNotInstalledHereFallsBackToTheDefault)
{
    const TTS_VOICE_SPEC_TYPE stored{TTS_VOICE_CREATOR, 987654};
    const int32_t before = tts_speech_channel_count_get_f();
    tts_speech_channel_type channel = tts_speech_channel_create_f(&stored);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(tts_speech_channel_count_get_f(), before + 1);
    EXPECT_FALSE(tts_string_speak_e(channel, "hello"));
    tts_speech_channel_dispose(channel);
    EXPECT_EQ(tts_speech_channel_count_get_f(), before);
}

TEST_F(Speech, ASlowerRateMakesALongerNote)
{
    const std::string note = "Step forward and turn to the left.";
    const size_t slow = samples_at(90, note);
    const size_t fast = samples_at(180, note);
    EXPECT_GT(fast, 0u);
    // At half the rate the note would last twice as long if all of it stretched; 1.4 leaves room
    // for parts that do not. 10000 samples at 180 need more than 14000 at 90.
    EXPECT_GT(double(slow), 1.4 * double(fast));
}

TEST_F(Speech, ContinuedTextIsSpokenWithoutWaiting)
{
    tts_speech_channel_type channel = tts_speech_channel_create_f(nullptr);
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(tts_string_setup_e(channel, "Now."));
    EXPECT_FALSE(tts_speech_busy_f(channel)) << "handed over, not yet spoken";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tts_speech_continue_e(channel));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50)) << "the caller does not wait";
    EXPECT_TRUE(tts_speech_busy_f(channel));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The deadline keeps a stuck channel from hanging the test; the loop ends for either reason,
    // and the check after it tells which.
    while (tts_speech_busy_f(channel) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(tts_speech_busy_f(channel)) << "it was made, played through the mix and ended";
    tts_speech_channel_dispose(channel);
}
