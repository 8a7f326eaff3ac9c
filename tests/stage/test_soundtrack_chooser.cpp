// The soundtrack chooser and the CD label dialog: a dance with a soundtrack shows it
// with its folders, a CD track shows the disc's labels, a new CD track asks for them,
// and the labels survive a save and a reopening, old records included.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ct_command_tables.h"
#include "dc_documents.h"
#include "dnc_dance_commands.h"
#include "dnt_dance_timer.h"
#include "dt_data.h"
#include "dt_image.h"
#include "fm_files.h"
#include "fmh_file_hooks.h"
#include "fp_file_path.h"
#include "mdc_movie_dialog.h"
#include "mm_memory_mgr.h"
#include "mn_menus.h"
#include "pl_audio_cd.h"
#include "pl_presenters.h"
#include "pmc_popup_menu.h"
#include "rm_resources.h"
#include "snd_sound.h"
#include "stage_fixture.h"
#include "tev_text_edit_view.h"
#include "tim_timer.h"
#include "tv_test_support.h"

namespace {

// Runs the soundtrack chooser and the CD label dialog against real documents and menus, with
// scripted answers and queued key events in place of a user. A test gives a dance a soundtrack,
// directly or through command 154, and then reads the result from the dialog's items, from the
// timer's parameter handle or from a saved and reopened document. Answers and keys have to be
// queued before the call that consumes them, because the dialogs run inside that call. The menu
// hooks, the disc image and the command tables are shared state outside the fixture, so TearDown
// resets them before the base class takes its stage down.
class SoundtrackChooser : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be tested here before anything builds on the stage.
        if (HasFatalFailure()) return;
        ASSERT_FALSE(rm_program_resource_files_open_e());
        mni_menus_initialize();
        fm_file_kind_formats_register();  // as the program does when it starts
        snd_sound_mute_set(false);
        dnc_dance_commands_install();
        // The copy has to be taken before the assignments below, or TearDown would put the test's
        // own hooks back.
        saved_hooks_ = fmh_hooks;
        // The file layer builds its folder menus through the program's menus.
        fmh_hooks.menu_chop = mn_menu_chop;
        fmh_hooks.menu_item_append = mn_item_append;
        fmh_hooks.menu_item_enable_set = mn_item_enable_set;
        // The dialogs' edit items are real text fields, as in the program.
        tev_template_hooks_install();
        pl::presenters_use_script();
        dir_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        pl::audio_cd_test_image_set("");
        fmh_hooks = saved_hooks_;
        ct_command_tables_reset();
        StageTest::TearDown();
    }

    // Writes a four-byte file under the test folder and returns its full path. Folders named in
    // the relative path must exist already, since fopen creates the file but no directory. A
    // failed open is recorded as a test failure, yet the path is still returned.
    std::string file(const std::string& relative)
    {
        const std::string path = dir_ + "/" + relative;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            std::fputs("RIFF", f);
            std::fclose(f);
        }
        return path;
    }

    // A disc image of two audio tracks that stands for the drive.
    void disc()
    {
        std::FILE* bin = std::fopen((dir_ + "/disc.bin").c_str(), "wb");
        // A fatal assertion here leaves only disc(); the calling test goes on unless it checks for
        // the failure itself.
        ASSERT_NE(bin, nullptr);
        // CD audio has 75 sectors a second of 2352 bytes each, so this is 176,400 bytes of
        // silence. Written four times it gives a 705,600-byte image, four seconds long.
        const std::vector<char> second(2352 * 75, 0);
        for (int s = 0; s < 4; ++s) std::fwrite(second.data(), 1, second.size(), bin);
        std::fclose(bin);
        std::FILE* cue = std::fopen((dir_ + "/disc.cue").c_str(), "w");
        ASSERT_NE(cue, nullptr);
        // INDEX times are minutes, seconds and frames, so track 2 starts at second 2 and each
        // track gets two of the four seconds. Changing the length of the image means changing this
        // time with it.
        std::fputs("FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n", cue);
        std::fclose(cue);
        pl::audio_cd_test_image_set(dir_ + "/disc.cue");
    }

    static DT_DATA_HEADER_TYPE_STRUCT** parameters_of(int32_t doc)
    {
        // A CD track is stored under the same timer kind as a movie file, so this one lookup
        // serves both sorts of soundtrack.
        return dnt_dance_timer_kind_param_hndl_get_f(doc, TIM_TIMER_KIND_QUICKTIME_MOVIE);
    }

    static void type(const char* text)
    {
        // Queues one key-down event for each character and returns without waiting, so the text
        // must be typed before the dialog that reads it is run. The cast through uint8_t keeps a
        // byte above 127 from being sign-extended: 0xE9 becomes 233, not 0xFFFFFFE9.
        for (const char* c = text; *c; ++c) {
            pl::Event e;
            e.what = pl::event_key_down;
            e.message = uint32_t(uint8_t(*c));
            pl::post_event(e);
        }
    }

    static std::vector<std::string> menu_items(int16_t menu)
    {
        std::vector<std::string> items;
        // Menu items count from 1 and the vector from 0, so menu item 1 ends up in items[0].
        for (int16_t i = 1; i <= mn_menu_item_count_get_f(menu); ++i) {
            char text[256] = "";
            mn_item_string_get(menu, i, text);
            items.emplace_back(text);
        }
        return items;
    }

    // Whether the dialog shows the item (the dialog itself opens hidden until it runs).
    static bool shown_item(ve_view_class* dialog, int16_t item)
    {
        // An item the dialog does not have counts as not shown, so a false result alone does not
        // prove that the item exists and is hidden.
        ve_view_class* child = dialog->child_find_f(item);
        return child && child->visable_get_f();
    }

    fmh_hooks_type saved_hooks_{};
    std::string dir_;
};

TEST_F(SoundtrackChooser, AMovieSoundtrackShowsTheFileAndItsFoldersAndNoCdItems)
{
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    // The folders come first because file() cannot create them.
    std::filesystem::create_directories(dir_ + "/music/waltz");
    const std::string song = file("music/waltz/song.wav");
    FM_FILE_IDENTIFIER_TYPE id{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&id, song.c_str()));
    ASSERT_TRUE(dnc_dance_timer_quicktime_set_f(doc, &id));

    // The dialog is initialised but never run, which is enough to fill its file menu and settle
    // which items are visible.
    auto* dialog = new mdc_movie_dialog_choose_class;
    ASSERT_NE(dialog->choose_dialog_init_e(parameters_of(doc), false, 0), -1);
    ASSERT_NE(dialog->file_menu_get_f(), nullptr);
    const std::vector<std::string> items = menu_items(dialog->file_menu_get_f()->menu_id_get_f());
    // Fatal, because the lines below index the first three entries. It is a lower bound since the
    // folders above the test folder may follow. The order goes outward: the file, then its folder,
    // then the folder around that.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "song.wav");
    EXPECT_EQ(items[1], "waltz");
    EXPECT_EQ(items[2], "music");
    EXPECT_EQ(dialog->file_menu_get_f()->value_get_f(), 1);
    // The loop relies on the label and caption items having consecutive numbers.
    for (int16_t item = MDC_ITEM_LABEL_1; item <= MDC_ITEM_LABEL_2_CAPTION; ++item)
        EXPECT_FALSE(shown_item(dialog, item)) << item;
    dialog->dispose();
}

TEST_F(SoundtrackChooser, TheChoosersCancelKeepsTheSoundtrackAndItsChooseButtonReplacesIt)
{
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    const std::string first = file("first.wav"), second = file("second.wav");
    FM_FILE_IDENTIFIER_TYPE id{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&id, first.c_str()));
    ASSERT_TRUE(dnc_dance_timer_quicktime_set_f(doc, &id));
    DT_DATA_HEADER_TYPE_STRUCT** parameters = parameters_of(doc);
    char path[4096] = "";

    // Choose a second file in the chooser, then Cancel: the first stays.
    auto* dialog = new mdc_movie_dialog_choose_class;
    ASSERT_NE(dialog->choose_dialog_init_e(parameters, false, 0), -1);
    ASSERT_NE(dialog->file_menu_get_f(), nullptr);
    pl::PresenterAnswer answer;
    // The answer must be waiting before the Choose button gets its message, because the file
    // presenter takes it within that call.
    answer.files = {second};
    pl::presenter_answer_next(answer);
    dialog->childs_message_f(dialog->child_find_f(MDC_ITEM_CHOOSE), 0, 0);
    char shown[256] = "";
    // The menu already names the second file while the dialog is open, so the path check after
    // Cancel shows that a choice alone does not reach the parameters.
    mn_item_string_get(dialog->file_menu_get_f()->menu_id_get_f(), 1, shown);
    EXPECT_STREQ(shown, "second.wav");
    // Queued first, since modal_handle_f runs the dialog until a key or click ends it.
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), dialog->item_id_cancel_get_f());
    dialog->dispose();
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_string_get_f(parameters, path, int32_t(sizeof path)));
    EXPECT_EQ(std::string(path), first);

    // Through the command: OK keeps the file shown.
    dc_document_changed_clear(doc);
    // This time the command creates and runs the chooser itself, and the waiting Return presses
    // OK.
    post_key(13, pl::key_return);
    EXPECT_EQ(fc_command_function_movie_f(158, 0, doc, 1), 1);
    ASSERT_TRUE(tqm_timer_quicktime_movie_file_path_string_get_f(parameters_of(doc), path, int32_t(sizeof path)));
    EXPECT_EQ(std::string(path), first);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(SoundtrackChooser, ACdTrackForAMovieSoundtrackIsAskedAtOnceItsLabelsStoredShownAndKeptOnDisk)
{
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    FM_FILE_IDENTIFIER_TYPE id{};
    const std::string movie = file("movie.wav");
    ASSERT_TRUE(fm_file_identifier_from_path_f(&id, movie.c_str()));
    ASSERT_TRUE(dnc_dance_timer_quicktime_set_f(doc, &id));
    disc();

    // No chooser: the track pop-up at once, then the label dialog, typed into.
    pl::PresenterAnswer track;
    track.item = 2;
    pl::presenter_answer_next(track);
    // The pop-up is answered by the script, so these keys are left for the label dialog: the first
    // text fills label 1, Tab moves on to label 2 and Return accepts both.
    type("Side A");
    post_key(9, pl::key_tab);
    type("Live 1999");
    post_key(13, pl::key_return);
    EXPECT_EQ(fc_command_function_movie_f(154, 0, doc, 1), 1);
    EXPECT_EQ(pl::presenters_unanswered(), 0);
    DT_DATA_HEADER_TYPE_STRUCT** parameters = parameters_of(doc);
    ASSERT_TRUE(mdc_cd_track_is_f(tqm_timer_quicktime_movie_file_path_get_f(parameters)));
    // The extra byte leaves room for a terminator after a label of full length.
    char one[MDC_CD_LABEL_SIZE + 1], two[MDC_CD_LABEL_SIZE + 1];
    ASSERT_TRUE(mdc_cd_labels_read_f(mdc_cd_labels_get_f(parameters), one, two));
    EXPECT_STREQ(one, "Side A");
    EXPECT_STREQ(two, "Live 1999");
    // Both labels lie after the record header.
    DT_DATA_HEADER_TYPE_STRUCT** labels = mdc_cd_labels_get_f(parameters);
    EXPECT_GE((*labels)->fixed_size, DT_DATA_HEADER_SIZE + 2 * MDC_CD_LABEL_SIZE);
    // Seven bytes are compared, the six characters of the label and its terminating zero.
    EXPECT_EQ(std::memcmp(reinterpret_cast<char*>(*labels) + DT_DATA_HEADER_SIZE, "Side A", 7), 0);

    // Saved and opened again, the chooser shows them.
    const std::string saved = dir_ + "/cd.ova";
    FM_FILE_IDENTIFIER_TYPE where{};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&where, saved.c_str()));
    ASSERT_FALSE(dc_document_save_as_file_e(doc, &where));
    const int32_t reopened = dc_document_open_without_windows_f(&where, DC_OPEN_READ_WRITE);
    ASSERT_GE(reopened, 0);
    auto* dialog = new mdc_movie_dialog_choose_class;
    // The parameters come from the reopened document, so the labels shown have been through the
    // file and are not the ones still held by the first document.
    ASSERT_NE(dialog->choose_dialog_init_e(parameters_of(reopened), true, MDC_FORMAT_CD_VOLUME), -1);
    char shown[256] = "";
    dialog->item_string_get(MDC_ITEM_LABEL_1, shown, int16_t(sizeof shown));
    EXPECT_STREQ(shown, "Side A");
    dialog->item_string_get(MDC_ITEM_LABEL_2, shown, int16_t(sizeof shown));
    EXPECT_STREQ(shown, "Live 1999");
    for (int16_t item = MDC_ITEM_LABEL_1; item <= MDC_ITEM_LABEL_2_CAPTION; ++item)
        EXPECT_TRUE(shown_item(dialog, item)) << item;
    dialog->dispose();
}

TEST_F(SoundtrackChooser, CancellingTheLabelsOfANewCdTrackChangesNothing)
{
    const int32_t doc = dance(1);
    ASSERT_NE(stage_window(doc), -1);
    disc();
    // Clears any change mark left by the setup, so that the last check sees only what the command
    // did.
    dc_document_changed_clear(doc);
    pl::PresenterAnswer track;
    track.item = 1;
    pl::presenter_answer_next(track);
    // The track has been picked by the time Escape arrives, so the command must hold back its
    // changes until the labels are accepted too.
    post_key(27, pl::key_escape);
    EXPECT_EQ(fc_command_function_movie_f(154, 0, doc, 1), 0);
    EXPECT_EQ(dnt_dance_timer_kind_get_f(doc), 0);
    EXPECT_EQ(dc_document_changed_get_f(doc), 0);
}

// A record image as the first layout stored it: a 160-byte kind-1 record, its header
// big-endian and without its 12-byte memory-only part, label 1 at record bytes 59 to
// 108 (in the header's selection fields) and label 2 at 109 to 158.
std::vector<char> old_labels_image(const char* one, const char* two)
{
    constexpr int kUnstored = 12;
    // Offsets passed to the helpers are record offsets, and the unstored 12 bytes are taken off
    // when writing. Record byte 12 is therefore image byte 0, label 1 at 59 lands at 47, and the
    // whole image is 148 bytes. An offset below 12 would fall before the buffer.
    std::vector<char> image(160 - kUnstored, 0);
    auto put32 = [&](int at, uint32_t v) {
        // The shifts run 24, 16, 8, 0, putting the high byte first: 148 is written as 0, 0, 0,
        // 0x94.
        for (int k = 0; k < 4; ++k) image[size_t(at - kUnstored + k)] = char(v >> (24 - 8 * k));
    };
    auto put16 = [&](int at, uint16_t v) {
        image[size_t(at - kUnstored)] = char(v >> 8);
        image[size_t(at - kUnstored + 1)] = char(v);
    };
    // The stored sizes leave out the unstored part as well: 148 for the record and 72 for its
    // header.
    put32(12, 160 - kUnstored);  // size
    put16(16, 1);                // version
    put16(18, 84 - kUnstored);   // header size
    put32(24, 1);                // kind
    put32(32, 160 - kUnstored);  // fixed size
    // No terminator is copied; the zero-filled image supplies it. Each field has 50 bytes, so a
    // label may have at most 49 characters if a zero is to follow it inside its field.
    std::memcpy(image.data() + 59 - kUnstored, one, std::strlen(one));
    std::memcpy(image.data() + 109 - kUnstored, two, std::strlen(two));
    return image;
}

TEST_F(SoundtrackChooser, AnOldLabelsRecordIsReadFromItsStoredBytesAndMovesItsLabelsOutOfTheHeaderWhenEdited)
{
    const std::vector<char> image = old_labels_image("Abbey Road, side one", "Remastered");
    DT_DATA_HEADER_TYPE_STRUCT** old = dt_data_memory_read_f(image.data(), int32_t(image.size()), nullptr);
    ASSERT_NE(old, nullptr);
    char one[MDC_CD_LABEL_SIZE + 1], two[MDC_CD_LABEL_SIZE + 1];
    ASSERT_TRUE(mdc_cd_labels_read_f(old, one, two));
    EXPECT_STREQ(one, "Abbey Road, side one");
    EXPECT_STREQ(two, "Remastered");

    // In soundtrack parameters, the label dialog rewrites it in the present layout.
    DT_DATA_HEADER_TYPE_STRUCT** parameters = tqm_timer_quicktime_movie_param_hndl_create_f();
    ASSERT_NE(parameters, nullptr);
    ASSERT_FALSE(dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(parameters), old, 0));
    auto* dialog = new mdc_movie_dialog_label_class;
    ASSERT_NE(dialog->label_dialog_init_e(parameters), -1);
    char text[64] = "Abbey Road, side two";
    ASSERT_FALSE(dialog->item_string_set_e(MDC_LABEL_ITEM_1, text));
    char second[64] = "Remastered";
    ASSERT_FALSE(dialog->item_string_set_e(MDC_LABEL_ITEM_2, second));
    // The dialog is not run here, so the result is cleared by hand; the check below then proves
    // that the OK message set it.
    dialog->modal_result_set(0);
    dialog->childs_message_f(dialog->child_find_f(dialog->item_id_ok_get_f()), 0, 0);
    EXPECT_EQ(dialog->modal_result_get_f(), dialog->item_id_ok_get_f());
    dialog->dispose();
    DT_DATA_HEADER_TYPE_STRUCT** labels = mdc_cd_labels_get_f(parameters);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ((*labels)->fixed_size, DT_DATA_HEADER_SIZE + 2 * MDC_CD_LABEL_SIZE);
    ASSERT_TRUE(mdc_cd_labels_read_f(labels, one, two));
    EXPECT_STREQ(one, "Abbey Road, side two");
    EXPECT_STREQ(two, "Remastered");

    // Stored and read back, the labels are whole.
    char** handle = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(parameters, handle));
    // Reading starts at this offset, which is passed by address and so must be set beforehand.
    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_handle_read_f(handle, &offset);
    // The handle goes before the labels are read, so the copy has to stand on its own.
    mm_handle_dispose(handle);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(mdc_cd_labels_read_f(mdc_cd_labels_get_f(copy), one, two));
    EXPECT_STREQ(one, "Abbey Road, side two");
    EXPECT_STREQ(two, "Remastered");
    dt_data_dispose(copy);
    dt_data_dispose(parameters);
}

} // namespace
