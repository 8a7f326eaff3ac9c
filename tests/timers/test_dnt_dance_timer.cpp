// A dance's clock settings: the stored kind read by its high-byte rule, the settings
// kept through a save, and the dance's clock when its soundtrack is missing, moved or
// muted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "fr_fraction.h"
#include "um_matrix.h"
#include "dnd_dance_document.h"
#include "dnt_dance_timer.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "hk_hooks.h"
#include "pl_files.h"
#include "pl_media.h"
#include "snd_sound.h"
#include "sound_files.h"
#include "tim_timer.h"
#include "tv_test_support.h"

namespace {

// The display hook is a plain function with no fixture to reach, so what it saw is kept in
// globals: the number of calls and the text of the latest one. They outlive each test, so SetUp
// clears them.
int g_shown = 0;
std::string g_shown_text;

// Takes the place of the error display. It copies the message during the call, because the
// missing-soundtrack test expects no error to be pending once the timer has been made.
int16_t counting_error_display()
{
    ++g_shown;
    char text[256] = "";
    em_error_message_get(text, sizeof text);
    g_shown_text = text;
    return 1;
}

class DanceClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        dn_dance_types_register();
        ASSERT_FALSE(fr_fraction_math_init_e());
        um_initialize();
        dc_initialize();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        dnt_dance_timer_types_register();
        folder_ = tv_test_temp_dir();
        g_shown = 0;
        g_shown_text.clear();
        hk_hooks.error_display = counting_error_display;
    }
    void TearDown() override
    {
        // Ids are slots from 0 up to DC_DOCUMENT_COUNT, and a slot without a handle is skipped.
        // Tests can therefore leave their dances open, even when a failed ASSERT ends them early.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
        // The mute setting is not part of the fixture: a muted test that fails halfway would
        // otherwise leave the next one silent.
        snd_sound_mute_set(false);
        pl::audio_close();
        em_error_reset();
    }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (folder_ + "/" + name).c_str()));
        return file;
    }

    // A saved dance whose soundtrack is the file at `soundtrack`.
    int32_t dance_with_soundtrack(const std::string& soundtrack)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id));
        DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
        EXPECT_TRUE(tqm_timer_quicktime_movie_file_path_set_f(parameters, soundtrack.c_str()));
        EXPECT_FALSE(dnt_dance_timer_kind_param_hndl_set_e(id, parameters));
        EXPECT_FALSE(dnt_dance_timer_kind_set_e(id, TIM_TIMER_KIND_QUICKTIME_MOVIE));
        FM_FILE_IDENTIFIER_TYPE file = file_at("dance.ova");
        EXPECT_FALSE(dc_document_save_as_file_e(id, &file));
        return id;
    }

    // Disposes the dance before opening dance.ova, so whatever is read afterwards came from the
    // file and not from memory. Unsaved changes are lost and the old id must not be used again.
    // The result can be DC_DOCUMENT_NONE, which callers check.
    int32_t reopened(int32_t id)
    {
        dc_document_dispose(id);
        FM_FILE_IDENTIFIER_TYPE file = file_at("dance.ova");
        return dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    }

    // Gives the file name without its folders, or an empty string when the parameters hold no
    // path.
    std::string soundtrack_name(int32_t id)
    {
        char name[256] = "";
        DT_DATA_HEADER_TYPE_STRUCT** path = tqm_timer_quicktime_movie_file_path_get_f(
            dnt_dance_timer_kind_param_hndl_get_f(id, TIM_TIMER_KIND_QUICKTIME_MOVIE));
        if (path) fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), name, sizeof name);
        return name;
    }

    std::string folder_;
};

} // namespace

TEST_F(DanceClock, StoredKindReadsTheSameFromEitherByteOrder)
{
    int32_t id = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id));
    EXPECT_EQ(dnt_dance_timer_kind_get_f(id), 0) << "no clock settings: the tick clock";
    // Kind 0 is what the dance already reads as, but setting it gives the dance a settings record
    // whose bytes can be overwritten below.
    ASSERT_FALSE(dnt_dance_timer_kind_set_e(id, 0));
    DT_DATA_HEADER_TYPE_STRUCT** record = dnt_dance_timer_directory_get_f(id);
    ASSERT_NE(record, nullptr);
    // The value 2 with its high byte first, then with its low byte first. Read directly on a
    // little-endian machine, the first pair would be 0x0200, or 512, yet both must give 2.
    const unsigned char images[][2] = {{0x00, 0x02}, {0x02, 0x00}};
    for (const auto& image : images) {
        // The kind's two bytes lie at offset 44 of the record. Writing them there bypasses the
        // setter, which would choose the byte order itself.
        std::memcpy(reinterpret_cast<char*>(*record) + 44, image, 2);
        EXPECT_EQ(dnt_dance_timer_kind_get_f(id), 2) << int(image[0]) << " " << int(image[1]);
    }
}

TEST_F(DanceClock, ClockSettingsAreSavedWithTheDanceInTheWritersByteOrder)
{
    const std::string soundtrack = folder_ + "/tone.wav";
    sound_files::wav_write(soundtrack, 0.5);
    const int32_t id = reopened(dance_with_soundtrack(soundtrack));
    ASSERT_NE(id, DC_DOCUMENT_NONE);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(id), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    EXPECT_EQ(soundtrack_name(id), "tone.wav");
    DT_DATA_HEADER_TYPE_STRUCT** record = dnt_dance_timer_directory_get_f(id);
    ASSERT_NE(record, nullptr);
    int16_t held;
    // Copies the raw bytes instead of calling the getter, which accepts either order and so could
    // not tell 2 from a swapped 512.
    std::memcpy(&held, reinterpret_cast<char*>(*record) + 44, 2);
    EXPECT_EQ(held, 2) << "the kind is stored as this machine holds it";
}

TEST_F(DanceClock, MissingSoundtrackPlaysOnTicksOnceWarnedAndTheDanceKeepsIt)
{
    const std::string soundtrack = folder_ + "/gone.wav";
    sound_files::wav_write(soundtrack, 0.5);
    const int32_t id = dance_with_soundtrack(soundtrack);
    std::filesystem::remove(soundtrack);
    // Clears the changed flag left by the setup, so the check further down shows whether making
    // the timer alone marks the dance as changed.
    dc_document_changed_clear(id);

    TIM_TIMER_STRUCT* timer = dnt_dance_timer_create_f(id, false);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, TIM_TIMER_KIND_TICKS);
    EXPECT_EQ(g_shown, 1);
    EXPECT_NE(g_shown_text.find("gone.wav"), std::string::npos) << g_shown_text;
    EXPECT_FALSE(em_error_occurred_f()) << "the warning was shown, not left for the caller";
    tim_timer_dispose(timer);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(id), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    EXPECT_FALSE(dc_document_changed_get_f(id));

    // Saving after the fallback shows that the tick clock stayed with the timer and did not
    // replace the soundtrack kind or path in the file.
    ASSERT_FALSE(dc_document_save_existing_e(id));
    const int32_t back = reopened(id);
    ASSERT_NE(back, DC_DOCUMENT_NONE);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(back), TIM_TIMER_KIND_QUICKTIME_MOVIE);
    EXPECT_EQ(soundtrack_name(back), "gone.wav");
}

TEST_F(DanceClock, MutedSoundPlaysOnTicksWithoutAWarning)
{
    const std::string soundtrack = folder_ + "/tone.wav";
    sound_files::wav_write(soundtrack, 0.5);
    const int32_t id = dance_with_soundtrack(soundtrack);
    // The soundtrack exists here, so muting alone accounts for the tick clock.
    snd_sound_mute_set(true);
    TIM_TIMER_STRUCT* timer = dnt_dance_timer_create_f(id, false);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, TIM_TIMER_KIND_TICKS);
    EXPECT_EQ(g_shown, 0);
    tim_timer_dispose(timer);
    snd_sound_mute_set(false);
    // The same dance gets its soundtrack clock once sound is back: the choice is made as each
    // timer is created and leaves the settings alone.
    timer = dnt_dance_timer_create_f(id, false);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    tim_timer_dispose(timer);
}

TEST_F(DanceClock, MovedSoundtrackIsFoundInTheSoundtracksFolderBesideTheProgram)
{
    // The Soundtracks folder is shared by every run of this program, unlike the temporary folder,
    // so the process id keeps parallel runs from finding each other's files.
    const std::string name = "moved-" + std::to_string(::getpid()) + ".wav";
    const std::string first = folder_ + "/" + name;
    sound_files::wav_write(first, 0.2);
    DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_set_f(parameters, first.c_str()));
    std::filesystem::remove(first);

    const std::filesystem::path soundtracks = std::filesystem::path(pl::program_path()).parent_path() / "Soundtracks";
    const std::filesystem::path deep = soundtracks / ("set-" + std::to_string(::getpid()));
    std::filesystem::create_directories(deep);
    std::string upper = name;
    // The copy differs from the stored name in case and sits one folder down, so the search must
    // ignore case and look into subfolders. The cast is needed because toupper is undefined for
    // negative char values.
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    sound_files::wav_write((deep / upper).string(), 0.2);

    EXPECT_TRUE(tqm_timer_quicktime_movie_file_path_update_f(parameters, false));
    char path[1000] = "";
    EXPECT_TRUE(tqm_timer_quicktime_movie_file_path_string_get_f(parameters, path, sizeof path));
    // The updated path carries the spelling found on disk, not the one stored before.
    EXPECT_EQ(std::string(path), (deep / upper).string());
    // Removes only this run's subfolder, as another run may be using Soundtracks itself.
    std::filesystem::remove_all(deep);
    // These parameters were never handed to a dance, so the test disposes them itself.
    dt_data_dispose(parameters);
}
