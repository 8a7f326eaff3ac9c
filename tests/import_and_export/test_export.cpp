// Exporting dances: the export options (defaults by frame rate, growth of older records,
// their stored byte order, the directory a dance keeps them in, what plug-ins read), the
// recorders' common base, the data export step, and the Export and Export Again commands
// with a scripted export dialog, scripted file dialogs and an output filter of the test.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "da_dance_animate.h"
#include "da_frame_sink.h"
#include "dch_document_hooks.h"
#include "dn_dance.h"
#include "os_off_screen.h"
#include "pl_window.h"
#include "dr_dancer.h"
#include "dt_data_walk.h"
#include "dw_dance_window.h"
#include "dts_swap.h"
#include "dgt_dialog_template.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "ef_export_file_recorders.h"
#include "fir_filter_image_recorder.h"
#include "ief_image_file_write.h"
#include "ime_image_export.h"
#include "pf_preferences.h"
#include "qm_quicktime_movie.h"
#include "efo_export_file_options.h"
#include "mn_menus.h"
#include "shell_commands_fixture.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"

namespace {

// Drives the export code from the options record up to finished files and judges it by return
// codes, pending errors, recorded calls and what lands on disk. The Export fixture makes dances
// and registers formats, while plain callback functions stand in for filters and dialogs. Those
// callbacks share the g_ variables with the tests: a test sets the answers first, runs a command,
// then reads the recorded calls, and SetUp puts the values back. RecordedExport adds a folder of
// its own for output and takes recorders through initialize, open, frames and dispose. Its movie
// tests ask ffprobe about the result, and its picture tests read the pixels back.
const int32_t kBvh = int32_t(fourcc("BVHx"));
// The trailing blank is part of the four-character code. This format gets no extension in SetUp,
// so the Export command has to build one from the code and drop the blank, which gives "walk.TXT".
const int32_t kText = int32_t(fourcc("TXT "));
// Registered by the tests that need it as a recorder filter, which is what makes it a frame format
// rather than a data format like kBvh.
const int32_t kPictures = int32_t(fourcc("PICs"));

// What the output filter of the test was sent, and what it answers.
struct output_call {
    int32_t selector;
    void* directory;
    // The filter gets the document id in a pointer argument, so it is kept as an integer of
    // pointer width and can be compared with the id directly.
    intptr_t document;
    std::string file_name;
    intptr_t format;
};
// One entry for each EF_SELECTOR_OUTPUT call, in order. Its size therefore counts exports, and the
// save query does not disturb the count.
std::vector<output_call> g_output_calls;
// The answer 5 makes the Export command show the save dialog. With 0 the command skips the dialog
// and calls the filter with an empty file name.
int32_t g_save_query_answer = 5;
int32_t g_output_answer = 0;
// A copy of the fixture's folder, because output_filter is a plain function and cannot reach the
// fixture's members.
std::string g_output_folder;

// Answers three ways by selector: the save query gets g_save_query_answer and leaves no trace,
// other selectors apart from the output one get FLT_NOT_HANDLED, and the output call is recorded
// before g_output_answer is returned. The recording happens whatever the answer is, so a test can
// check the arguments of an export that reports an error.
int32_t output_filter(int32_t selector, void* a1, void* a2, void* a3, void*, void*, void*, void*, void* a8)
{
    if (selector == EF_SELECTOR_SAVE_FILE_QUERY) return g_save_query_answer;
    if (selector != EF_SELECTOR_OUTPUT) return FLT_NOT_HANDLED;
    const auto* file = static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a3);
    g_output_calls.push_back({selector, a1, reinterpret_cast<intptr_t>(a2), file ? file->file_name : "<none>",
                              reinterpret_cast<intptr_t>(a8)});
    // It writes the file it is given, so that Export Again finds it.
    if (file && file->file_name[0]) std::ofstream(g_output_folder + "/" + file->file_name) << "HIERARCHY\n";
    return g_output_answer;
}

// The save dialog's answer: the file chosen, or a cancel.
pl::PresenterAnswer chosen(bool ok, const std::string& path = "")
{
    pl::PresenterAnswer answer;
    answer.ok = ok;
    // With an empty path the list of files stays empty, which is how chosen(false) describes a
    // cancelled dialog.
    if (!path.empty()) answer.files.push_back(path);
    return answer;
}

// The export dialog of the test: picks the format it is told and says whether frame
// formats were offered.
int32_t g_dialog_format = 0;
bool g_dialog_confirms = true;
// One entry for each showing of the export dialog, so the size also tells how often it was shown.
std::vector<bool> g_dialog_offers;
// Imitates the user by writing g_dialog_format into the options of the directory it is handed. The
// format is written before the answer is given, so a dialog that is then cancelled has changed the
// options too. A directory without options is left alone.
bool export_dialog(int32_t, DT_DATA_DIRECTORY_TYPE_STRUCT** directory, bool offer_frame_formats)
{
    g_dialog_offers.push_back(offer_frame_formats);
    if (efo_options_hndl options = ef_export_file_options_hndl_get_f(directory)) (*options)->file_format = g_dialog_format;
    return g_dialog_confirms;
}

// Base fixture for the export tests. It supplies dances, windows and access to their options, and
// resets the state that the callbacks share with the tests. Tests that change a g_ variable need
// not restore it, because SetUp does so before the next one.
class Export : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        // Runs first because dir_, copied into g_output_folder below, belongs to the base fixture.
        ShellCommandsTest::SetUp();
        // The rectangle is given as top, left, bottom, right, so this is one screen 1024 wide and
        // 768 high. The options tests expect exactly these numbers as screen_width and
        // screen_height.
        pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
        // window_of can create a window only of a kind that has a class function. The tests use
        // kinds 1 and 2.
        for (int16_t kind : {1, 2, 15}) vw_class_function_new_set(kind, vw_view_window_class_new_f);
        // Tests put their own functions into ef_hooks and some leave them there, while the Export
        // command test counts on starting without an export dialog. The reset is made here and
        // again in TearDown.
        ef_test_reset();
        efo_export_file_options_types_register();
        // The g_ variables outlive a single test, so recorded calls and scripted answers have to
        // be put back before the next one starts.
        g_output_calls.clear();
        g_dialog_offers.clear();
        g_save_query_answer = 5;
        g_output_answer = 0;
        g_dialog_format = kBvh;
        g_dialog_confirms = true;
        g_output_folder = dir_;
        ffr_file_format_add_f(kBvh, "Motion");
        // Only kBvh gets an extension. The difference is what the proposed names show: "walk.bvh"
        // comes from the extension and "walk.TXT" from the code of a format without one.
        ffr_file_format_extension_set_f(kBvh, "bvh");
        ffr_file_format_add_f(kText, "Text");
    }
    void TearDown() override
    {
        ef_test_reset();
        ShellCommandsTest::TearDown();
    }

    // A dance of one three-joint dancer keyed at frames 0 and `last`, at `rate` frames a
    // minute, saved as `name` (empty: never saved).
    int32_t dance(int32_t rate, int32_t last, const std::string& name = "")
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id), 0);
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        // Joint 0 gets parent -1 and is the root, joint 1 gets parent 0 and joint 2 gets parent 1,
        // so the joints form a chain. A parent exists by the time a joint names it.
        for (int16_t j = 0; j < 3; ++j) {
            skj_joint_create_f(skeleton);
            skj_joint_parent_set_e(skeleton, j, int16_t(j - 1));
        }
        // Editing of the skeleton ends before the dancer is made from it.
        sk_skeleton_hndl_edit_end_f(skeleton);
        DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_f(id, skeleton);
        EXPECT_NE(dancer, nullptr);
        drf_turn_key(dancer, 0);
        // With `last` 0 the key at frame 0 is the single key, which gives the dance of one frame
        // that the recording play test needs.
        if (last > 0) drf_turn_key(dancer, last);
        dn_dance_frame_rate_set(id, rate);
        // Saving comes after the keys and the rate, so the file holds the finished dance. The name
        // matters too: the Export command proposes it with another extension, so "walk.ova" leads
        // to "walk.bvh".
        if (!name.empty()) {
            FM_FILE_IDENTIFIER_TYPE f = file(path_of(name));
            EXPECT_EQ(dc_document_save_as_file_e(id, &f), 0);
        }
        return id;
    }
    // Returns void because ASSERT_GE leaves the function with a plain return, which a function
    // with a result does not allow. That is also why dance, which returns an id, checks with
    // EXPECT. A failure here ends this helper and not the test.
    static void drf_turn_key(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame)
    {
        // The angle itself does not matter. What counts is that a key exists at the frame, because
        // the options take their last key frame from the keys.
        const uint16_t angle = 0;
        ASSERT_GE(sdt_sparse_data_element_set_f(dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_TURNS), frame, &angle),
                  0);
    }
    static int32_t window_of(int32_t document, int16_t kind)
    {
        // Top, left, bottom, right: a window 200 high and 320 wide.
        gm_2d_rect_type r{40, 40, 240, 360};
        const int32_t index = vw_view_window_create_f(kind, document, &r, 0, "W");
        EXPECT_NE(index, -1);
        return index;
    }
    // Asking is not free of effects: the first call for a dance makes its options directory. A
    // test that checks for a missing directory must do so before calling this.
    static efo_options_hndl options_of(int32_t document)
    {
        return ef_export_file_options_hndl_get_f(ef_export_file_options_directory_get_f(document));
    }
    // Gives an empty string when no error is pending, so it can be streamed into any failure
    // message without a check first.
    static std::string pending_error()
    {
        char text[256] = "";
        if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
        return text;
    }
};

TEST_F(Export, OptionsTakeTheirInBetweenFramesAndRatesFromTheDance)
{
    struct Case {
        int32_t frames_per_minute;
        // The whole-number rate is the dance's rate times the in-betweens, divided by 60 and cut
        // off. For the last case 1438 x 1 / 60 = 23.97 gives 23, and with no in-betweens the
        // product is 0. The float rate leaves the in-betweens out: 180 / 60 = 3.0 although there
        // are 3 of them.
        int16_t inbetween;
        int16_t frames_per_second;
        float frames_per_second_float;
    };
    const Case cases[] = {
        {180, 3, 9, 3.0f},      // 3 a second: 180 x 3 / 60
        {600, 2, 20, 10.0f},    // exactly 10 a second
        {900, 1, 15, 15.0f},    // exactly 15 a second
        {1800, 0, 0, 30.0f},    // 30 a second needs none
        {1438, 1, 23, 23.966667f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames_per_minute);
        const int32_t id = dance(c.frames_per_minute, 40);
        efo_options_hndl options = options_of(id);
        ASSERT_NE(options, nullptr);
        // The window is -1, so the dance is the one source of frames and rates here.
        ef_export_file_options_hndl_initialize(options, id, -1);
        // The unary plus makes a copy of the field. EXPECT_EQ takes its arguments by reference,
        // and the record is packed: start_frame lies 18 bytes into the fields, which start at byte
        // 84, so at 102, which is no multiple of four. The plus also widens small integers, so
        // they print as numbers.
        EXPECT_EQ(+(*options)->initialized, 1);
        EXPECT_EQ(+(*options)->inbetween_frames, c.inbetween);
        EXPECT_EQ(+(*options)->frames_per_second, c.frames_per_second);
        EXPECT_NEAR(+(*options)->frames_per_second_float, c.frames_per_second_float, 1e-4f);
        EXPECT_EQ(+(*options)->last_key_frame, 40);
        EXPECT_EQ(+(*options)->end_frame, 40);   // the whole dance
        EXPECT_EQ(+(*options)->start_frame, 0);
        EXPECT_EQ(+(*options)->demensions_kind, EFO_DIMENSIONS_WINDOW);
        // The cases are independent: each makes a dance at its own rate and drops it here.
        dc_document_dispose(id);
    }
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(Export, OptionsWithoutADanceUseThirtyFramesASecondAndKeepWhatTheUserChose)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(directory), EFO_DIRECTORY_KIND);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    ASSERT_NE(options, nullptr);
    // With neither dance nor window the defaults apply: 3 in-betweens, no key frame and 30 frames
    // a second. The whole-number rate is then 30 itself and is not multiplied by the in-betweens.
    ef_export_file_options_hndl_initialize(options, -1, -1);
    EXPECT_EQ(+(*options)->inbetween_frames, 3);
    EXPECT_EQ(+(*options)->last_key_frame, 0);
    EXPECT_EQ(+(*options)->frames_per_second, 30);
    EXPECT_FLOAT_EQ(+(*options)->frames_per_second_float, 30.0f);
    EXPECT_EQ(+(*options)->screen_width, 1024);
    EXPECT_EQ(+(*options)->screen_height, 768);

    // Later initialisations refresh the derived fields only: a chosen range, count of
    // in-betweens and custom size stay.
    (*options)->all_frames = 0;
    (*options)->start_frame = 5;
    (*options)->end_frame = 9;
    (*options)->inbetween_frames = 6;
    (*options)->demensions_kind = EFO_DIMENSIONS_CUSTOM;
    (*options)->width = 320;
    (*options)->height = 200;
    // At 180 frames a minute a fresh record would get 3 in-betweens. This one is already
    // initialized, so the chosen 6 has to survive, and the rate is worked out from 6.
    const int32_t id = dance(180, 12);
    ef_export_file_options_hndl_initialize(options, id, -1);
    EXPECT_EQ(+(*options)->start_frame, 5);
    EXPECT_EQ(+(*options)->end_frame, 9);
    // The last key frame follows the new dance to 12 while the end of the range stays at 9,
    // because all_frames was switched off above.
    EXPECT_EQ(+(*options)->last_key_frame, 12);
    EXPECT_EQ(+(*options)->inbetween_frames, 6);
    EXPECT_EQ(+(*options)->frames_per_second, 18);   // 180 x 6 / 60
    EXPECT_EQ(+(*options)->width, 320);
    EXPECT_EQ(+(*options)->height, 200);
    // The screen as the size source.
    (*options)->demensions_kind = EFO_DIMENSIONS_SCREEN;
    // The same 320 x 200 that survived as a custom size is now replaced by the screen's size:
    // which source is selected decides whether width and height are refreshed.
    ef_export_file_options_hndl_initialize(options, id, -1);
    EXPECT_EQ(+(*options)->width, 1024);
    EXPECT_EQ(+(*options)->height, 768);
    dt_data_dispose(directory);
}

TEST_F(Export, AShorterStoredRecordGrowsAndKeepsItsValues)
{
    // A record as an older version stored it: everything up to the file name.
    constexpr int32_t kOldSize = int32_t(offsetof(EFO_EXPORT_FILE_OPTIONS_TYPE_STRUCT, frames_per_second));
    // Made without the template because the template would give the record its present size. The
    // short size is what a stored record from before frames_per_second looks like.
    DT_DATA_HEADER_TYPE_STRUCT** old =
        dt_data_create_without_template_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS, kOldSize, 0, 0);
    ASSERT_NE(old, nullptr);
    // Both names are the same handle. Until the record has grown, only fields in front of
    // frames_per_second may be written, since the later ones lie past its end.
    auto options = reinterpret_cast<efo_options_hndl>(old);
    (*options)->initialized = 1;
    (*options)->start_frame = 2;
    (*options)->inbetween_frames = 4;
    std::strcpy((*options)->file_name, "kept.bvh");
    const int32_t id = dance(600, 20);
    // Growing may move the record in memory. The checks below stay valid because they go through
    // the handle again each time instead of keeping a pointer to the record.
    ef_export_file_options_hndl_initialize(options, id, -1);
    ASSERT_EQ(+(*old)->fixed_size, EFO_OPTIONS_SIZE);
    EXPECT_EQ(+(*options)->start_frame, 2);
    // 600 frames a minute would give a new record 2 in-betweens. The 4 stays because the stored
    // record says it is initialized.
    EXPECT_EQ(+(*options)->inbetween_frames, 4);
    EXPECT_STREQ((*options)->file_name, "kept.bvh");
    // A field that the short record did not have reads as 0 after growing, while the two rates
    // next to it are computed afresh.
    EXPECT_EQ(+(*options)->file_format, 0);
    EXPECT_EQ(+(*options)->frames_per_second, 40);   // 600 x 4 / 60
    EXPECT_FLOAT_EQ(+(*options)->frames_per_second_float, 10.0f);
    dt_data_dispose(old);
}

TEST_F(Export, TheOptionsRecordIsStoredBigEndianFieldByField)
{
    // The 298 bytes after the header as they are on disk, written out by hand.
    const unsigned char image[298 - 256] = {
        0x01, 0x00, 0x01, 0x01,               // initialized, all_frames, only_record_changes, open_after_export
        0x00, 0x02,                           // demensions_kind
        0x01, 0xE0, 0x02, 0x80,               // height 480, width 640
        0x00, 0xC8, 0x01, 0x40,               // window 200 x 320
        0x03, 0x00, 0x04, 0x00,               // screen 768 x 1024
        0x00, 0x00, 0x00, 0x05,               // start_frame 5
        0x00, 0x01, 0x00, 0x00,               // end_frame 65536
        0xFF, 0xFF, 0xFF, 0xFE,               // last_key_frame -2
        0x00, 0x03,                           // inbetween_frames
        // file_name follows here (256 bytes), then:
        0x00, 0x2D,                           // frames_per_second 45
        'B', 'V', 'H', 'x',                   // file_format
        0x40, 0x70, 0x00, 0x00,               // 3.75f
    };
    // The size comes from the registered type, not from the call. The test does not set
    // all_frames, and the image expects 0 in its second byte, so a new record must start out
    // cleared.
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS, 0, 0);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(+(*record)->fixed_size, EFO_OPTIONS_SIZE);
    auto options = reinterpret_cast<efo_options_hndl>(record);
    (*options)->initialized = 1;
    (*options)->only_record_changes = 1;
    (*options)->open_after_export = 1;
    (*options)->demensions_kind = 2;
    (*options)->height = 480;
    (*options)->width = 640;
    (*options)->window_height = 200;
    (*options)->window_width = 320;
    (*options)->screen_height = 768;
    (*options)->screen_width = 1024;
    (*options)->start_frame = 5;
    (*options)->end_frame = 65536;
    (*options)->last_key_frame = -2;
    (*options)->inbetween_frames = 3;
    std::strcpy((*options)->file_name, "walk.bvh");
    (*options)->frames_per_second = 45;
    (*options)->file_format = kBvh;
    (*options)->frames_per_second_float = 3.75f;

    // The swap works in place. From here until the read swap the numbers in the record are in
    // stored order, so they are compared as bytes and not through `options`.
    ASSERT_EQ(dtb_data_byte_swap_write(record), 1);
    // The fields start 84 bytes into the record, after its header. They are 32 bytes in front of
    // the file name, 256 bytes of name and 10 bytes after it, which makes 298. The image leaves
    // the name out, so its byte 32 corresponds to byte 288 of the fields.
    const char* fields = reinterpret_cast<const char*>(*record) + 84;
    // Values such as 65536 and -2 show the order across all four bytes: 65536 has to be 00 01 00
    // 00, and swapping in pairs or not at all would give something else.
    EXPECT_EQ(std::memcmp(fields, image, 32), 0);
    EXPECT_STREQ(fields + 32, "walk.bvh");
    EXPECT_EQ(std::memcmp(fields + 288, image + 32, 10), 0);

    // The hand-written image read back gives the values.
    char* writable = reinterpret_cast<char*>(*record) + 84;
    std::memcpy(writable, image, 32);
    // Clears the whole name area first, so that nothing of "walk.bvh" is left behind the
    // shorter-lived terminator of the next name.
    std::memset(writable + 32, 0, 256);
    std::strcpy(writable + 32, "again.bvh");
    std::memcpy(writable + 288, image + 32, 10);
    // This direction starts from bytes written by hand, so an error that the writing and reading
    // swaps share could not cancel itself out.
    ASSERT_EQ(dtb_data_byte_swap_read(record), 1);
    EXPECT_EQ(+(*options)->demensions_kind, 2);
    EXPECT_EQ(+(*options)->width, 640);
    EXPECT_EQ(+(*options)->screen_width, 1024);
    EXPECT_EQ(+(*options)->end_frame, 65536);
    EXPECT_EQ(+(*options)->last_key_frame, -2);
    EXPECT_EQ(+(*options)->inbetween_frames, 3);
    EXPECT_STREQ((*options)->file_name, "again.bvh");
    EXPECT_EQ(+(*options)->frames_per_second, 45);
    EXPECT_EQ(+(*options)->file_format, kBvh);
    EXPECT_FLOAT_EQ(+(*options)->frames_per_second_float, 3.75f);
    // Written out again it is the same bytes.
    ASSERT_EQ(dtb_data_byte_swap_write(record), 1);
    // `fields` was taken before the swaps and is used again here, which relies on swapping leaving
    // the record where it is.
    EXPECT_EQ(std::memcmp(fields, image, 32), 0);
    EXPECT_EQ(std::memcmp(fields + 288, image + 32, 10), 0);
    dt_data_dispose(record);
}

TEST_F(Export, ADanceKeepsOneOptionsDirectoryMadeOnFirstUse)
{
    const int32_t id = dance(180, 10);
    DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(id));
    // Has to come before the first call that asks for the directory, because that call creates it.
    EXPECT_EQ(dt_data_field_hndl_get_f(root, EFO_DIRECTORY_KIND), nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(id);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(dt_data_field_hndl_get_f(root, EFO_DIRECTORY_KIND), directory);
    // A second request must give the same handle, otherwise a dance would collect several
    // directories and lose track of the user's choices.
    EXPECT_EQ(ef_export_file_options_directory_get_f(id), directory);
    EXPECT_NE(ef_export_file_options_hndl_get_f(directory), nullptr);

    // A dance whose root holds options of its own gets a copy of them.
    const int32_t other = dance(180, 10);
    // This record goes straight into the root and not into an options directory. The value 7
    // matches no default, so finding it later proves that it came from here.
    DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_create_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS, 0, 0);
    reinterpret_cast<efo_options_hndl>(own)[0][0].inbetween_frames = 7;
    reinterpret_cast<efo_options_hndl>(own)[0][0].initialized = 1;
    // Functions ending in _e answer with an error, so false means success.
    ASSERT_FALSE(dt_data_element_hndl_insert_e(dt_data_hndl(dc_document_data_hndl_get_f(other)), own, -1));
    efo_options_hndl copied = options_of(other);
    ASSERT_NE(copied, nullptr);
    // The handles must differ: the directory holds a record of its own, and the root keeps the one
    // it had.
    EXPECT_NE(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(copied), own);
    EXPECT_EQ(+(*copied)->inbetween_frames, 7);
    // No document, no directory.
    EXPECT_EQ(ef_export_file_options_directory_get_f(DC_DOCUMENT_NONE), nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(Export, PlugInsReadTheOptionsAndTheRememberedFileThroughTheDirectory)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    (*options)->start_frame = 3;
    (*options)->end_frame = 17;
    (*options)->inbetween_frames = 2;
    EXPECT_EQ(efo_export_file_options_start_frame_get_f(directory), 3);
    EXPECT_EQ(efo_export_file_options_end_frame_get_f(directory), 17);
    EXPECT_EQ(efo_export_file_options_inbetween_frames_get_f(directory), 2);
    efo_export_file_options_open_after_export_set(directory, 1);
    EXPECT_EQ(efo_export_file_options_open_after_export_get_f(directory), 1);

    FM_FILE_IDENTIFIER_TYPE found;
    EXPECT_FALSE(efo_export_file_options_file_get_f(directory, &found));   // none remembered
    // The remembered file is reported only while it exists on disk, so both files are made before
    // they are remembered.
    write_text("first.bvh", "x");
    write_text("second.bvh", "x");
    FM_FILE_IDENTIFIER_TYPE first = file(path_of("first.bvh"));
    ASSERT_FALSE(efo_export_file_options_file_set_e(directory, &first));
    ASSERT_TRUE(efo_export_file_options_file_get_f(directory, &found));
    EXPECT_STREQ(found.file_name, "first.bvh");
    FM_FILE_IDENTIFIER_TYPE second = file(path_of("second.bvh"));
    // Remembering a second file has to overwrite the path record of the first. The loop below
    // counts the path records to show that just one is left.
    ASSERT_FALSE(efo_export_file_options_file_set_e(directory, &second));   // replaces, adds no record
    ASSERT_TRUE(efo_export_file_options_file_get_f(directory, &found));
    EXPECT_STREQ(found.file_name, "second.bvh");
    int paths = 0;
    for (int32_t i = 0; i < dt_data_element_count_get_f(directory); ++i)
        if (dt_data_kind_get_f(dt_data_element_hndl_get_f(directory, i)) == DT_DATA_KIND_FILE_PATH) ++paths;
    EXPECT_EQ(paths, 1);
    // The path record is still in the directory after this. The getter answers false because the
    // file itself is gone, and it raises no error for that.
    std::filesystem::remove(path_of("second.bvh"));
    EXPECT_FALSE(efo_export_file_options_file_get_f(directory, &found));
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
    dt_data_dispose(directory);

    // A directory without options: the getters answer 0 and say why.
    DT_DATA_DIRECTORY_TYPE_STRUCT** empty = dt_data_directory_create_f(EFO_DIRECTORY_KIND);
    // The answer 0 is also a valid frame number, so the pending error is what tells a missing
    // record from a range that ends at frame 0.
    EXPECT_EQ(efo_export_file_options_end_frame_get_f(empty), 0);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    dt_data_dispose(empty);
}

TEST_F(Export, RecordersCountTheFramesOfTheRangeWithTheirInBetweens)
{
    struct Case {
        int32_t start, end;
        int16_t inbetween;
        // The count is (end - start) x (in-betweens + 1) + 1, since nothing follows the last
        // frame. For 5 to 9 with 2 in-betweens that is 4 x 3 + 1 = 13, and a single frame stays 1
        // whatever the in-betweens.
        int32_t frames;
        // This is 3600 / (in-betweens + 1), cut off. For 6 in-betweens 3600 / 7 gives 514, and
        // dividing back, 3600 / 514 still gives 7, so the cut does not change the ticks for a
        // frame.
        int32_t recording_rate;   // frames per minute
    };
    const Case cases[] = {
        {0, 0, 0, 1, 3600}, {0, 0, 5, 1, 600}, {5, 9, 2, 13, 1200}, {0, 10, 3, 41, 900}, {0, 10, 6, 71, 514},
    };
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    // Recorders are made with new and let go with dispose, not delete.
    auto* recorder = new ef_export_file_pixel_map_class;
    ASSERT_NE(recorder, nullptr);
    FM_FILE_IDENTIFIER_TYPE destination = file(path_of("frames"));
    ASSERT_EQ(recorder->initialize(&destination, directory), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        (*options)->start_frame = c.start;
        (*options)->end_frame = c.end;
        (*options)->inbetween_frames = c.inbetween;
        // Read at each call.
        EXPECT_EQ(recorder->total_frames_get_f(), c.frames);
        EXPECT_EQ(ef_export_recording_frame_rate_get_f(c.inbetween), c.recording_rate);
        // At one tick a recorded frame, each dance frame lasts in-betweens + 1 ticks.
        EXPECT_EQ(3600 / ef_export_recording_frame_rate_get_f(c.inbetween), c.inbetween + 1);
    }
    recorder->dispose();
    dt_data_dispose(directory);
}

TEST_F(Export, ARecorderKeepsItsFirstNameAndTheDataRecorderOpensAndClosesItsFile)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    (*options)->only_record_changes = 1;
    (*options)->frames_per_second = 24;
    auto* recorder = new ef_export_file_data_class;
    FM_FILE_IDENTIFIER_TYPE destination = file(path_of("take1.txt"));
    ASSERT_EQ(recorder->initialize(&destination, directory), 0);
    // 7 is just a number here. The recorder stores and returns it, and no such document is needed.
    recorder->document_set(7);
    EXPECT_EQ(recorder->document_get_f(), 7);
    // The recorder answers with the opposite of the option: only_record_changes is 1, so it does
    // not record every frame.
    EXPECT_FALSE(recorder->record_every_frame_get_f());
    EXPECT_EQ(recorder->frames_per_second_get_f(), 24);
    EXPECT_FALSE(recorder->open_get_f());
    EXPECT_EQ(recorder->close(), 0);   // closing before opening does nothing

    ASSERT_EQ(recorder->open(), 0);
    EXPECT_TRUE(recorder->open_get_f());
    EXPECT_TRUE(std::filesystem::exists(path_of("take1.txt")));
    const char line[] = "frame\n";
    // Writes 6 bytes, the text without its terminating zero, so the file can be compared with
    // "frame\n" below.
    EXPECT_EQ(fm_file_write_f(recorder->file_reference_get_f(), line, 6), 6);

    // Reopening closes the current file and starts another in the same folder under the new name.
    // The base name stays that of the first file, so later names can still be built from it.
    recorder->reopen("take2.txt");
    EXPECT_TRUE(recorder->open_get_f());
    EXPECT_STREQ(recorder->file_get_f().file_name, "take2.txt");
    char base[256];
    recorder->base_file_name_get(base, sizeof base);
    EXPECT_STREQ(base, "take1.txt");
    // The size includes the terminating zero, so 5 leaves room for the four letters of "take".
    recorder->base_file_name_get(base, 5);
    EXPECT_STREQ(base, "take");
    EXPECT_TRUE(std::filesystem::exists(path_of("take2.txt")));
    // The first file was closed with what was written into it.
    EXPECT_EQ(read_bytes(path_of("take1.txt")), "frame\n");
    // Taken before dispose, because the recorder cannot be asked afterwards. The failed write
    // through it shows that the file was closed.
    const int32_t reference = recorder->file_reference_get_f();
    // Disposing closes the file first: its reference writes nothing any more.
    recorder->dispose();
    EXPECT_LE(fm_file_write_f(reference, line, 6), 0);
    EXPECT_EQ(read_bytes(path_of("take2.txt")), "");
    // The write to the closed reference may have left an error, and the next part checks for one
    // of its own.
    em_error_reset();

    // A destination that cannot be made (a folder has its name): the error names it.
    std::filesystem::create_directory(path_of("take.txt"));
    auto* failing = new ef_export_file_data_class;
    FM_FILE_IDENTIFIER_TYPE nowhere = file(path_of("take.txt"));
    failing->initialize(&nowhere, directory);
    // A failed open must leave the recorder closed and still disposable, as the lines below check.
    EXPECT_EQ(failing->open(), 1);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(em_error_action_number, 2);
    EXPECT_STREQ(em_error_action_object_str, "take.txt");
    EXPECT_FALSE(failing->open_get_f());
    em_error_reset();
    failing->dispose();
    dt_data_dispose(directory);
}

TEST_F(Export, DataGoesToTheOutputFilterOfTheFormatWithItsWords)
{
    const int32_t id = dance(180, 10, "walk.ova");
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(id);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    (*options)->file_format = kBvh;
    FM_FILE_IDENTIFIER_TYPE destination = file(path_of("out.bvh"));
    // No output filter of that format.
    EXPECT_EQ(ef_export_file_f(id, -1, &destination, directory), 1);
    EXPECT_TRUE(g_output_calls.empty());

    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kBvh, 0, 0, "Motion", output_filter, 0, 0, nullptr);
    // 0x304 is 772. Only 0x04 may come back, so the export answers 4 and the bits above the low
    // byte are dropped.
    g_output_answer = 0x304;   // the low byte is the answer
    EXPECT_EQ(ef_export_file_f(id, -1, &destination, directory), 4);
    ASSERT_EQ(g_output_calls.size(), 1u);
    // The filter has to receive the very directory of the call, not a copy, because plug-ins read
    // their options and the remembered file through it.
    EXPECT_EQ(+g_output_calls[0].directory, static_cast<void*>(directory));
    EXPECT_EQ(+g_output_calls[0].document, id);
    EXPECT_EQ(g_output_calls[0].file_name, "out.bvh");
    EXPECT_EQ(+g_output_calls[0].format, kBvh);
    // Frames are recorded by no format yet: every one goes to the data step.
    EXPECT_EQ(ef_export_image_file_f(id, -1, &destination, directory), EF_NOT_A_FRAME_FORMAT);
}

TEST_F(Export, TheExportCommandProposesANameAsksForTheFileAndExportsIt)
{
    mni_menus_initialize();
    ef_export_commands_install();
    const int32_t id = dance(180, 10, "walk.ova");
    // A dance needs a window to be exported, as the last part of this test shows with one that has
    // none. Kind 1 is enough for that but offers no frame formats.
    window_of(id, 1);
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kBvh, 0, 0, "Motion", output_filter, 0, 0, nullptr);
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kText, 0, 0, "Text", output_filter, 0, 0, nullptr);

    // Without the export dialog the command stays disabled and does nothing.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 0), 0);
    // The last argument says what is wanted: 0 asks whether the command is enabled, 1 carries it
    // out, and a value it does not know, such as 2, gets 255.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 0);
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 2), 255);
    ef_hooks.export_dialog_do = export_dialog;
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 0), 1);

    // The proposed name is the dance's with the format's extension; the user types
    // another, which is kept for this format.
    pl::presenter_answer_next(chosen(true, path_of("moves.bvh")));
    // The answer to the save dialog was queued just before. It has to be, because the command asks
    // for the file while it runs.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "walk.bvh");
    ASSERT_EQ(g_output_calls.size(), 1u);
    EXPECT_EQ(g_output_calls[0].file_name, "moves.bvh");
    EXPECT_EQ(+g_output_calls[0].document, id);
    EXPECT_EQ(+g_output_calls[0].format, kBvh);
    ASSERT_EQ(g_dialog_offers.size(), 1u);
    EXPECT_FALSE(g_dialog_offers[0]);   // no stage or camera window: no frame formats
    EXPECT_STREQ((*options_of(id))->file_name, "moves.bvh");
    // The chosen name and format are stored in the dance itself, so an export leaves it with
    // unsaved changes.
    EXPECT_TRUE(dc_document_changed_get_f(id));

    // The next export in the same format proposes it again; accepting it changes nothing.
    pl::presenter_answer_next(chosen(true, path_of("moves.bvh")));
    // The proposed name is now the one the user typed last and no longer the dance's, because the
    // format is the same as before.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "moves.bvh");
    EXPECT_STREQ((*options_of(id))->file_name, "moves.bvh");

    // Another format: the dance's name again, with the format's code when it has no
    // extension (trailing blanks dropped).
    g_dialog_format = kText;
    pl::presenter_answer_next(chosen(true, path_of("walk.TXT")));
    // The stored "moves.bvh" belongs to the other format, so the proposal starts again from "walk"
    // instead of reusing it.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "walk.TXT");
    EXPECT_EQ(g_output_calls.back().format, kText);

    // Cancelling the file dialog exports nothing but counts as done.
    const size_t calls = g_output_calls.size();
    pl::presenter_answer_next(chosen(false));
    // The two cancels answer differently: 1 after the file dialog, because the command ran, and 0
    // after the export dialog. In both cases the filter must not be called.
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);
    EXPECT_EQ(g_output_calls.size(), calls);
    // Cancelling the export dialog answers 0.
    g_dialog_confirms = false;
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 0);
    EXPECT_EQ(g_output_calls.size(), calls);

    // A filter that chooses its own destination (its answer to 'FLTQ' is not 5) is
    // given no file and no dialog is shown.
    g_dialog_confirms = true;
    g_save_query_answer = 0;
    // No answer is queued for this run. A dialog shown anyway would go unanswered and raise this
    // count, so an equal count means that none appeared.
    const int32_t unanswered = pl::presenters_unanswered();
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);
    EXPECT_EQ(pl::presenters_unanswered(), unanswered);
    EXPECT_EQ(g_output_calls.back().file_name, "");

    // A dance without any window cannot be exported.
    const int32_t hidden = dance(180, 10);
    EXPECT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, hidden, 1), 0);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(Export, ExportAgainNamesTheLastFileRepeatsTheExportAndDisablesWhenItIsGone)
{
    mni_menus_initialize();
    ef_export_commands_install();
    const int32_t id = dance(180, 10, "walk.ova");
    window_of(id, 1);
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kBvh, 0, 0, "Motion", output_filter, 0, 0, nullptr);
    char initial[256];
    // The first text is kept for the end of the test, because an export changes it and deleting
    // the file must bring it back.
    cm_command_string_get_f(EF_COMMAND_EXPORT_AGAIN, initial, 0);
    ASSERT_STRNE(initial, "");

    // Nothing exported yet: disabled.
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 0), 0);
    ef_hooks.export_dialog_do = export_dialog;
    pl::presenter_answer_next(chosen(true, path_of("moves.bvh")));
    ASSERT_EQ(ef_export_file_command_function(EF_COMMAND_EXPORT, 0, id, 1), 1);

    // Asking for the state does more than answer: it also puts the name of the remembered file
    // into the command's text, so this call has to come before the text is read.
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 0), 1);
    char text[256];
    cm_command_string_get_f(EF_COMMAND_EXPORT_AGAIN, text, 0);
    EXPECT_NE(std::string(text).find("moves.bvh"), std::string::npos) << text;

    const int32_t unanswered = pl::presenters_unanswered();
    // Relies on output_filter having really written "moves.bvh" into the folder, because the
    // command is enabled only while that file exists.
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 1), 1);
    EXPECT_EQ(pl::presenters_unanswered(), unanswered);   // no dialog
    ASSERT_EQ(g_output_calls.size(), 2u);
    EXPECT_EQ(g_output_calls[1].file_name, "moves.bvh");
    EXPECT_EQ(+g_output_calls[1].format, kBvh);
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 3), 255);

    // Once the file is deleted the command is disabled and its first text is back.
    std::filesystem::remove(path_of("moves.bvh"));
    // Nothing tells the command about the deletion. It finds out when its state is asked for, and
    // the same call restores the text.
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 0), 0);
    cm_command_string_get_f(EF_COMMAND_EXPORT_AGAIN, text, 0);
    EXPECT_STREQ(text, initial);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(Export, ExportAgainOfAPictureFormatWithoutAStageOrCameraWindowSaysItNeedsOne)
{
    const int32_t id = dance(180, 10, "walk.ova");
    // Registering under the recorder kind is what makes kPictures a frame format. The filter
    // should not be called at all, and the empty list at the end checks that.
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, kPictures, 0, 0, "Pictures", output_filter, 0, 0, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(id);
    // The target must exist, or the command would have no file to repeat and could not get as far
    // as looking for a window.
    write_text("walk.pics", "x");
    FM_FILE_IDENTIFIER_TYPE target = file(path_of("walk.pics"));
    ASSERT_FALSE(efo_export_file_options_file_set_e(directory, &target));
    (*ef_export_file_options_hndl_get_f(directory))->initialized = 1;
    (*ef_export_file_options_hndl_get_f(directory))->file_format = kPictures;
    EXPECT_TRUE(ef_export_format_is_frame_format_f(kPictures));
    // The movie format counts as a frame format although this test registers a recorder for
    // kPictures alone.
    EXPECT_TRUE(ef_export_format_is_frame_format_f(EF_FORMAT_MOVIE));
    EXPECT_FALSE(ef_export_format_is_frame_format_f(kBvh));

    // The command answers 1 because it dealt with the request. That nothing was exported shows in
    // the pending error, not in the answer.
    EXPECT_EQ(ef_export_file_command_function_export_again(EF_COMMAND_EXPORT_AGAIN, 0, id, 1), 1);
    ASSERT_TRUE(em_error_occurred_f());
    const std::string message = pending_error();
    EXPECT_NE(message.find("Pictures"), std::string::npos) << message;
    EXPECT_NE(message.find("stage or camera"), std::string::npos) << message;
    EXPECT_TRUE(g_output_calls.empty());
    em_error_reset();
}

TEST_F(Export, ConvertWaitsForItsDialogAndKeepsItsSettingsInThePreferences)
{
    // Without preferences there is nowhere to keep the settings.
    ef_hooks.convert_dialog_do = [](const FM_FILE_IDENTIFIER_TYPE*, DT_DATA_DIRECTORY_TYPE_STRUCT**) { return true; };
    // Answers 0 although a dialog is installed and would confirm, so the missing preferences alone
    // stop it.
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 1), 0);
    ef_hooks.convert_dialog_do = nullptr;
    ASSERT_EQ(pf_preferences_initialize_e(), 0);

    // Now the preferences are there and the dialog is missing, the reverse of the check above. The
    // command needs both.
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 0), 0);
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 4), 255);
    // Static because the hooks are plain function pointers: a lambda that captures cannot become
    // one, but it may use static variables without capturing them.
    static DT_DATA_DIRECTORY_TYPE_STRUCT** seen = nullptr;
    static int engine_calls = 0;
    static int32_t seen_source_format = 0;
    ef_hooks.convert_dialog_do = [](const FM_FILE_IDENTIFIER_TYPE*, DT_DATA_DIRECTORY_TYPE_STRUCT** settings) {
        seen = settings;
        return true;
    };
    ef_hooks.convert_directory_files = [](const FM_FILE_IDENTIFIER_TYPE*, int32_t source_format,
                                          const FM_FILE_IDENTIFIER_TYPE*, int32_t, DT_DATA_DIRECTORY_TYPE_STRUCT**,
                                          bool, const FM_FILE_IDENTIFIER_TYPE* log, const FM_FILE_IDENTIFIER_TYPE*) {
        ++engine_calls;
        seen_source_format = source_format;
        // No log file is asked for, so the engine has to get a null pointer in its place.
        EXPECT_EQ(log, nullptr);
        return int32_t(0);
    };
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 0), 1);
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 1), 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(seen), EFO_CONVERT_DIRECTORY_KIND);
    // The dialog edits the very record held by the preferences, so what it changes is kept without
    // being copied back.
    EXPECT_EQ(seen, pf_preferences_hndl_get_f(EFO_CONVERT_DIRECTORY_KIND));
    EXPECT_NE(ef_export_file_options_hndl_get_f(seen), nullptr);
    EXPECT_NE(dt_data_field_hndl_get_f(seen, int32_t(fourcc("PSPd"))), nullptr);
    EXPECT_EQ(engine_calls, 1);
    EXPECT_EQ(seen_source_format, EF_FORMAT_NATIVE);
    // The same record the next time.
    DT_DATA_DIRECTORY_TYPE_STRUCT** first = seen;
    EXPECT_EQ(ef_export_file_convert_command_function(EF_COMMAND_CONVERT, 0, 0, 1), 1);
    EXPECT_EQ(seen, first);
}

} // namespace

namespace {

// What a recorder filter of the test was sent, in order.
std::vector<int32_t> g_recorder_calls;
// What the recorder filter answers to its setup call. 0 accepts, and the test uses 3 as a refusal.
int32_t g_recorder_setup_answer = 0;
// Records each selector before acting on it, so even calls it does not handle show up in the
// order. Setup stores a value through a3 and gives the scripted answer, the next two selectors
// succeed, and anything else is not handled.
int32_t recorder_filter(int32_t selector, void*, void*, void* a3, void*, void*, void*, void*, void*)
{
    g_recorder_calls.push_back(selector);
    if (selector == int32_t(fourcc("IRCI"))) {
        *static_cast<intptr_t*>(a3) = 77;
        return g_recorder_setup_answer;
    }
    return selector == int32_t(fourcc("IRCR")) || selector == int32_t(fourcc("IRCC")) ? 0 : FLT_NOT_HANDLED;
}

} // namespace

TEST_F(Export, ARecordedExportThatCannotStartLetsItsRecorderGoAndPlaysNothing)
{
    const int32_t id = dance(1800, 10, "walk.ova");
    const int32_t window = window_of(id, 2);
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, kPictures, 0, 0, "Pictures", recorder_filter, 0, 0, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_get_f(id);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    ef_export_file_options_hndl_initialize(options, id, window);
    FM_FILE_IDENTIFIER_TYPE target = file(path_of("walk.pics"));

    // Data formats are not recorded: the caller exports them.
    (*options)->file_format = kBvh;
    EXPECT_EQ(ef_export_image_file_f(id, window, &target, directory), EF_NOT_A_FRAME_FORMAT);
    EXPECT_TRUE(g_recorder_calls.empty());

    // Both cases expect the same calls. After setup comes 'IRCC' and no 'IRCR', which would show
    // that a frame had reached the filter. They differ in where the recording stops.
    const struct {
        int32_t setup_answer;
        std::vector<int32_t> calls;
    } cases[] = {
        // The filter refuses to set up: the recorder goes at once.
        {3, {int32_t(fourcc("IRCI")), int32_t(fourcc("IRCC"))}},
        // Set up, but a plain window cannot play: the recorder goes, nothing plays.
        {0, {int32_t(fourcc("IRCI")), int32_t(fourcc("IRCC"))}},
    };
    for (const auto& c : cases) {
        g_recorder_calls.clear();
        g_recorder_setup_answer = c.setup_answer;
        (*ef_export_file_options_hndl_get_f(directory))->file_format = kPictures;
        EXPECT_EQ(ef_export_image_file_f(id, window, &target, directory), EF_RECORDING_FAILED) << c.setup_answer;
        EXPECT_EQ(g_recorder_calls, c.calls) << c.setup_answer;
        // -1 means that no play of this dance is left running in a window.
        EXPECT_EQ(dn_dance_animate_view_window_find_f(id), -1);
        DT_DATA_HEADER_TYPE_STRUCT** filter = flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, kPictures);
        ASSERT_NE(filter, nullptr);
        FTL_FILTER_DATA_TYPE data{};
        ASSERT_TRUE(flt_filter_data_get_f(filter, &data));
        // The recorder loads the filter while it exists. A count of 0 shows that the load was
        // undone on both ways out, so the filter can be unloaded or used again.
        EXPECT_EQ(data.load_count, 0) << c.setup_answer;
        // Each failure leaves an error, and the next case must not start with it.
        em_error_reset();
    }
}

namespace {

// A frame of the renderer's kind: 32-bit words 0x00RRGGBB, rows top down.
struct test_frame {
    // Declared before `dip`, which is created over this storage, so the words exist when the
    // pixmap is made and outlive it until the destructor has disposed of it.
    std::vector<uint32_t> words;
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* dip = nullptr;
    test_frame(int32_t width, int32_t height, uint32_t word) : words(size_t(width) * size_t(height), word)
    {
        // A row is 4 x width bytes, so rows follow each other without padding and match the
        // vector's layout.
        dip = dip_device_independent_pixmap_create_f(width, height, 4 * width, 32, DIP_FORMAT_32_RGB, 0, 0,
                                                     words.data());
    }
    ~test_frame() { dip_device_independent_pixmap_dispose(dip); }
};

// Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> folder_names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // The order of a directory listing is not defined. The tests compare whole lists and take the
    // first and last name, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Fixture for recordings. Each test gets an empty "out" folder, so a listing of it shows exactly
// what a recorder left behind, stray temporary files included. The directories made by options_for
// belong to the fixture, so tests must not dispose of them.
class RecordedExport : public Export {
protected:
    void SetUp() override
    {
        Export::SetUp();
        qtg_export_file_formats_register_f();
        ef_recorder_formats_register();
        out_ = path_of("out");
        std::filesystem::create_directory(out_);
    }
    // Options of a new directory for a recording of the range at the rate.
    DT_DATA_DIRECTORY_TYPE_STRUCT** options_for(int32_t format, int32_t start, int32_t end, int16_t inbetweens,
                                                float fps, int16_t width = 32, int16_t height = 24)
    {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = ef_export_file_options_directory_create_f();
        EXPECT_NE(directory, nullptr);
        directories_.push_back(directory);
        efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
        // Fills in the defaults first: 3 in-betweens, 30 frames a second and the screen's size.
        // The values of the test have to be written after this call or they would be replaced.
        ef_export_file_options_hndl_initialize(options, -1, -1);
        (*options)->file_format = format;
        (*options)->start_frame = start;
        (*options)->end_frame = end;
        (*options)->inbetween_frames = inbetweens;
        (*options)->frames_per_second_float = fps;
        (*options)->width = width;
        (*options)->height = height;
        (*options)->open_after_export = 0;
        return directory;
    }
    void TearDown() override
    {
        for (auto* directory : directories_) dt_data_dispose(directory);
        Export::TearDown();
    }
    // Records every frame of the range (or `frames` of them) into a new recorder of the
    // format, then lets it go as the playback does; the recorder's answers.
    std::vector<int16_t> record(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, const std::string& name,
                                int32_t frames = -1)
    {
        std::vector<int16_t> answers;
        // The format comes from the options, so the recorder that is made and the options it reads
        // cannot disagree.
        const int32_t format = (*ef_export_file_options_hndl_get_f(directory))->file_format;
        ef_export_file_class* recorder = ef_export_recorder_create_f(format);
        EXPECT_NE(recorder, nullptr);
        if (!recorder) return answers;
        FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/" + name);
        EXPECT_EQ(recorder->initialize(&target, directory), 0) << pending_error();
        EXPECT_EQ(recorder->open(), 0) << pending_error();
        // A negative count means the whole range as the recorder counts it. A smaller number
        // imitates a recording that is stopped early.
        const int32_t count = frames >= 0 ? frames : recorder->total_frames_get_f();
        efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
        for (int32_t i = 0; i < count; ++i) {
            test_frame frame((*options)->width, (*options)->height, 0x00C86432);
            // Top, left, bottom, right, so the height comes before the width.
            gm_2d_rect_type rect{0, 0, (*options)->height, (*options)->width};
            answers.push_back(recorder->pixmap_frame_record_f(frame.dip, &rect));
        }
        // There is no close here on purpose: letting the recorder go has to finish or abandon the
        // file by itself. A test that wants the answer of close must drive the recorder itself.
        recorder->dispose();
        return answers;
    }
    std::string out_;
    std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**> directories_;
};

TEST_F(RecordedExport, FormatsAreChosenByWhatRecordsThem)
{
    const int32_t png = int32_t(fourcc("PNG ")), jpeg = int32_t(fourcc("JPEG"));
    for (const int32_t format : {png, jpeg, int32_t(fourcc("BMP "))}) {
        EXPECT_TRUE(ef_export_format_is_frame_format_f(format)) << format;
        EXPECT_TRUE(ime_image_export_format_is_built_in_f(format)) << format;
    }
    EXPECT_NE(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE), nullptr);
    char name[256] = "";
    flt_filter_name_get(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE, name, 0);
    EXPECT_STREQ(name, "Movie");
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, kPictures, 0, 0, "Pictures", recorder_filter, 0, 0, nullptr);
    // Being registered as a recorder does not make a format built in. This one is served by a
    // filter, which the table below confirms by the class of its recorder.
    EXPECT_FALSE(ime_image_export_format_is_built_in_f(kPictures));
    const struct {
        int32_t format;
        const char* recorder;
    } cases[] = {{EF_FORMAT_MOVIE, "movie"}, {png, "sequence"}, {kPictures, "filter"}, {kBvh, "none"}};
    for (const auto& c : cases) {
        ef_export_file_class* made = ef_export_recorder_create_f(c.format);
        // The casts look at the real class of the recorder. A null recorder is checked first,
        // because a data format such as kBvh has none.
        const char* kind = !made                                               ? "none"
                           : dynamic_cast<qm_quicktime_movie_class*>(made)       ? "movie"
                           : dynamic_cast<ime_image_export_class*>(made)         ? "sequence"
                           : dynamic_cast<fir_filter_image_recorder_class*>(made) ? "filter"
                                                                                  : "other";
        EXPECT_STREQ(kind, c.recorder) << c.format;
        if (made) made->dispose();
    }
    // Without a media layer there is no movie format; the image formats stay.
    flt_filter_unregister(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE);
    // Called with 0, the registration must not bring back the movie format that was just removed.
    qm_movie_format_register(0);
    EXPECT_EQ(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE), nullptr);
    EXPECT_FALSE(ef_export_format_is_frame_format_f(EF_FORMAT_MOVIE) &&
                 flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE));
    EXPECT_TRUE(ime_image_export_format_is_built_in_f(png));
}

// The Export dialog builds the chosen format's option panel from its template: a panel
// id the program has no template for fails the whole dialog.
TEST_F(RecordedExport, EveryRecorderFormatsOptionPanelIsATemplateTheProgramHas)
{
    ASSERT_NE(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE), nullptr);
    const int32_t count = flt_filter_count_get_f(EF_FILTER_KIND_RECORDER);
    // More than one format must be registered, so that the loop has image formats to look at
    // besides the movie.
    ASSERT_GT(count, 1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t format = flt_filter_format_get_by_index_f(EF_FILTER_KIND_RECORDER, i);
        FTL_FILTER_DATA_TYPE data{};
        ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, format), &data));
        // External filters and formats with panel 0 name no template of the program, so there is
        // nothing to load.
        if (data.external || data.panel_template_id == 0) continue;
        char** made = dgt_dialog_template_load_f(data.panel_template_id);
        EXPECT_NE(made, nullptr) << data.name << " names panel " << data.panel_template_id;
        // A template that was loaded is unloaded at once. The test only asks whether it can be
        // found.
        if (made) dgt_dialog_template_unload_f(made);
        em_error_reset();
    }
}

TEST_F(RecordedExport, ImageSequencesNumberEveryRecordedFrameFromTheStartFrame)
{
    const int32_t jpeg = int32_t(fourcc("JPEG")), png = int32_t(fourcc("PNG "));
    const struct {
        int32_t format;
        int32_t start, end;
        int16_t inbetweens;
        const char* name;
        size_t files;
        const char* first;
        const char* last;
    } cases[] = {
        // Frames shown as 10 to 40 are stored 9 to 39.
        {jpeg, 9, 39, 0, "walk.jpg", 31, "walk0009.jpg", "walk0039.jpg"},
        // In-betweens get numbers of their own.
        {png, 9, 11, 1, "step.png", 5, "step0009.png", "step0013.png"},
        {png, 5, 5, 3, "one.png", 1, "one.png", "one.png"},
        {png, 12345, 12346, 0, "late.png", 2, "late12345.png", "late12346.png"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, because the number of files and the first and last name are taken
        // from the whole folder.
        std::filesystem::remove_all(out_);
        std::filesystem::create_directory(out_);
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(c.format, c.start, c.end, c.inbetweens, 15.0f);
        const std::vector<int16_t> answers = record(directory, c.name);
        // One 0 for each expected file. For 9 to 11 with 1 in-between that is 2 x 2 + 1 = 5,
        // numbered 0009 to 0013: the numbers count recorded frames from the start frame and so run
        // past the end frame.
        EXPECT_EQ(answers, std::vector<int16_t>(c.files, 0)) << c.name << ": " << pending_error();
        const std::vector<std::string> names = folder_names(out_);
        ASSERT_EQ(names.size(), c.files) << c.name;
        // Numbers are padded to four digits and grow when they need more, as 12345 does. A
        // recording of a single frame keeps its plain name.
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        pl::still_image image;
        std::string reason;
        ASSERT_TRUE(pl::still_image_read(out_ + "/" + names.front(), image, reason)) << reason;
        EXPECT_EQ(image.width, 32);
        EXPECT_EQ(image.height, 24);
        // A pixel takes 4 bytes with red, green and blue at offsets 1, 2 and 3. The frame's word
        // 0x00C86432 has red C8 and blue 32. The tolerance of 6 is needed for JPEG, which does not
        // keep colours exactly.
        EXPECT_NEAR(image.pixels[4 * 40 + 1], 0xC8, 6) << c.name;
        EXPECT_NEAR(image.pixels[4 * 40 + 3], 0x32, 6) << c.name;
    }
}

TEST_F(RecordedExport, AnImageTypeWithoutAWriterSaysSoAndWritesNothing)
{
    const int32_t none = int32_t(fourcc("XQZ "));
    // Registered with the program's own image output function, so the format gets the image
    // sequence recorder although no writer exists for its type.
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, none, 0, 409, "Nothing", ime_image_export_output_filter_f, 0,
                                 0, nullptr);
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(none, 0, 2, 0, 30.0f);
    ef_export_file_class* recorder = ef_export_recorder_create_f(none);
    ASSERT_NE(dynamic_cast<ime_image_export_class*>(recorder), nullptr);
    FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/nothing.xqz");
    ASSERT_EQ(recorder->initialize(&target, directory), 0);
    test_frame frame(32, 24, 0);
    gm_2d_rect_type rect{0, 0, 24, 32};
    // The missing writer shows at the first frame and not in initialize, which still answers 0.
    EXPECT_EQ(recorder->pixmap_frame_record_f(frame.dip, &rect), 3);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_reset();
    recorder->dispose();
    EXPECT_TRUE(folder_names(out_).empty());
}

TEST_F(RecordedExport, AMovieTakesItsPlaceWhenWholeAndLeavesTheOldFileOtherwise)
{
    // Without ffprobe the finished movie cannot be examined, so the test is skipped and does not
    // fail.
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    std::ofstream(out_ + "/walk.mov") << "the old movie";
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(EF_FORMAT_MOVIE, 0, 10, 0, 30.0f);
    // Stopped after 3 of 11 frames: the old file stays whole and nothing else is left.
    EXPECT_EQ(record(directory, "walk.mov", 3), std::vector<int16_t>(3, 0));
    // The old file must be alone in the folder: the unfinished movie, wherever it was being
    // written, is gone.
    EXPECT_EQ(folder_names(out_), std::vector<std::string>{"walk.mov"});
    EXPECT_EQ(file_text(out_ + "/walk.mov"), "the old movie");
    // Stopping early counts as the user's choice, so it leaves no error.
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();

    // The whole range: 11 frames at 30 a second replace it, and the close says so.
    {
        // Driven by hand because the helper ends with dispose and would not show what close
        // answers.
        ef_export_file_class* recorder = ef_export_recorder_create_f(EF_FORMAT_MOVIE);
        ASSERT_NE(recorder, nullptr);
        FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/walk.mov");
        ASSERT_EQ(recorder->initialize(&target, directory), 0);
        ASSERT_EQ(recorder->open(), 0);
        for (int32_t i = 0; i < 11; ++i) {
            test_frame frame(32, 24, 0x00C86432);
            gm_2d_rect_type rect{0, 0, 24, 32};
            EXPECT_EQ(recorder->pixmap_frame_record_f(frame.dip, &rect), 0);
        }
        EXPECT_EQ(recorder->close(), 0);
        recorder->dispose();
    }
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
    EXPECT_EQ(folder_names(out_), std::vector<std::string>{"walk.mov"});
    // ffprobe decodes the stream to count its frames instead of trusting the number in the header.
    // It prints the fields in its own order, codec, rate and count, whatever the order of the
    // request.
    FILE* pipe = popen(("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                        "stream=nb_read_frames,r_frame_rate,codec_name -of csv=p=0 '" + out_ + "/walk.mov'").c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = "";
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_EQ(std::string(line), "h264,30/1,11\n");
}

namespace {

// Hands every frame a play draws to the play's recorder, as the stage view does, and
// counts the frames handed.
class recording_play_sink : public da_frame_sink_intf {
public:
    bool frame_begin(DT_DATA_HEADER_TYPE_STRUCT**) override { return true; }
    void dancer_frame(DT_DATA_HEADER_TYPE_STRUCT**, DA_DANCER_ANIMATE_DATA_TYPE_STRUCT*, uint16_t) override {}
    da_frame_end_type frame_end(DT_DATA_HEADER_TYPE_STRUCT** record) override
    {
        // A play without a recorder is simply shown. Its frames are not counted, so `frames` tells
        // how many were offered for recording.
        da_dance_recorder_class* recorder = da_dance_animate_recorder_obj_get_f(record);
        if (!recorder) return DA_FRAME_END_DONE;
        ++frames;
        test_frame frame(32, 24, 0x00C86432);
        gm_2d_rect_type rect{0, 0, 24, 32};
        // A frame that cannot be recorded stops the play, so the rest of the range is not drawn
        // for nothing.
        return recorder->pixmap_frame_record_f(frame.dip, &rect) == 0 ? DA_FRAME_END_DONE : DA_FRAME_END_STOP;
    }
    // Reports no waiting input, so nothing can interrupt the play before its last frame.
    bool input_pending() override { return false; }
    bool frame_shown(int32_t) override { return true; }
    bool frames_buffered() const override { return false; }
    int frames = 0;
};

} // namespace

TEST_F(RecordedExport, ARecordingPlayHandsOverEveryFrameOfItsRangeOnce)
{
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffprobe is not installed";
    const struct {
        int32_t last_key;  // the dance's keys are at 0 and here
        int32_t start, end;
        int16_t inbetweens;
        // Again (end - start) x (in-betweens + 1) + 1: frames 0 to 10 with 1 in-between give 10 x
        // 2 + 1 = 21, and a range of one frame gives 1 even with 2 in-betweens.
        int frames;
    } cases[] = {
        // A new dance of one frame: its one frame, in-betweens or not.
        {0, 0, 0, 0, 1},
        {0, 0, 0, 2, 1},
        {10, 4, 4, 0, 1},
        {10, 0, 10, 0, 11},
        {10, 0, 10, 1, 21},
        {10, 3, 5, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + " +" + std::to_string(c.inbetweens));
        std::filesystem::remove_all(out_);
        std::filesystem::create_directory(out_);
        const int32_t id = dance(3600, c.last_key);
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(EF_FORMAT_MOVIE, c.start, c.end, c.inbetweens, 30.0f);
        recording_play_sink sink;
        DT_DATA_HEADER_TYPE_STRUCT** record =
            dn_dance_animate_initialize_f(id, &sink, nullptr, c.start, c.end, nullptr, false);
        ASSERT_NE(record, nullptr);
        ef_export_file_class* recorder = ef_export_recorder_create_f(EF_FORMAT_MOVIE);
        ASSERT_NE(recorder, nullptr);
        FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/x.mov");
        ASSERT_EQ(recorder->initialize(&target, directory), 0) << pending_error();
        ASSERT_EQ(recorder->open(), 0) << pending_error();
        // From here the play owns the recorder. The test does not dispose of it; letting the play
        // go below does.
        da_dance_animate_recorder_obj_set(record, recorder);
        // Has to be set before the run, because it tells the play which frames to draw and how
        // many in-betweens to put between them.
        ef_export_recording_range_set(record, c.start, c.end, c.inbetweens);
        const DA_DRAW_PARAMS_TYPE params{gm_2d_rect_type{0, 0, 24, 32}, gm_2d_rect_type{}, nullptr};
        da_dance_animate_run_f(record, &params);
        // Letting the play go closes the movie.
        da_dance_animate_data_dispose(record);
        // Checks what the play handed over, and ffprobe then checks what arrived in the movie.
        // Together they catch a frame that is lost or doubled on either side.
        EXPECT_EQ(sink.frames, c.frames);
        EXPECT_FALSE(em_error_occurred_f()) << pending_error();
        ASSERT_EQ(folder_names(out_), std::vector<std::string>{"x.mov"});
        FILE* pipe = popen(("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=nb_read_frames -of csv=p=0 '" + out_ + "/x.mov'").c_str(),
                           "r");
        ASSERT_NE(pipe, nullptr);
        char line[64] = "";
        EXPECT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        pclose(pipe);
        EXPECT_EQ(std::string(line), std::to_string(c.frames) + "\n");
        dc_document_dispose(id);
        em_error_reset();
    }
}

TEST_F(RecordedExport, AMovieOfNoFrameSaysSoAndLeavesNoFile)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(EF_FORMAT_MOVIE, 0, 0, 0, 30.0f);
    ef_export_file_class* recorder = ef_export_recorder_create_f(EF_FORMAT_MOVIE);
    ASSERT_NE(recorder, nullptr);
    FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/x.mov");
    ASSERT_EQ(recorder->initialize(&target, directory), 0) << pending_error();
    ASSERT_EQ(recorder->open(), 0) << pending_error();
    // Opening succeeded, but closing without a single frame must fail, since there is no movie to
    // put in place.
    EXPECT_NE(recorder->close(), 0);
    recorder->dispose();
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_NE(pending_error().find("no frame"), std::string::npos) << pending_error();
    EXPECT_TRUE(folder_names(out_).empty());
    em_error_reset();
}

TEST_F(RecordedExport, AFramedViewsPictureIsRecordedFromItsOwnTopLeft)
{
    // A window 100 x 40 whose view starts 66 pixels in and 10 down, as the stage view
    // does; the strip left of and above it is white, the view's picture blue.
    pl::Rect content;
    content.top = 60;
    content.left = 60;
    content.bottom = 100;
    content.right = 160;
    const int32_t window = pl::window_create(content, "Stage", false, pl::WindowStyle{}, 0);
    ASSERT_GT(window, 0);
    pl::set_port(pl::window_port(window));
    gm_2d_rect_type all{0, 0, 40, 100};
    char** buffer = os_off_screen_allocate(&all);
    ASSERT_NE(buffer, nullptr);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* whole = os_off_screen_to_dip_f(buffer);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->pixel_size, 32);
    // 24 high and 32 wide, the size given to the options below, so the picture is recorded without
    // scaling.
    const gm_2d_rect_type view{10, 66, 34, 98};
    for (int32_t y = 0; y < whole->height; ++y)
        for (int32_t x = 0; x < whole->width; ++x) {
            // Blue also fills the area right of and below the view. White lies above and to the
            // left, so a picture taken from the window's corner instead of the view's would show
            // white, for example at its pixel 0,0.
            const bool inside = y >= view.top && x >= view.left;
            const uint32_t word = inside ? 0x002040E0 : 0x00FFFFFF;
            // Rows are found by row_bytes, which may be larger than 4 x width, and the word is
            // copied as bytes, so no alignment is assumed.
            std::memcpy(static_cast<uint8_t*>(whole->pixels) + size_t(y) * size_t(whole->row_bytes) + 4 * size_t(x),
                        &word, 4);
        }
    // Gives up the pixmap description and not the pixels: the buffer painted through it is
    // recorded further down.
    dip_device_independent_pixmap_dispose(whole);

    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(int32_t(fourcc("PNG ")), 0, 0, 0, 30.0f, 32, 24);
    ef_export_file_class* recorder = ef_export_recorder_create_f(int32_t(fourcc("PNG ")));
    ASSERT_NE(recorder, nullptr);
    FM_FILE_IDENTIFIER_TYPE target = file(out_ + "/view.png");
    ASSERT_EQ(recorder->initialize(&target, directory), 0) << pending_error();
    ASSERT_EQ(recorder->open(), 0) << pending_error();
    gm_2d_rect_type rect = view;
    // The recorder gets the whole buffer together with the view's rectangle and has to cut the
    // view out itself.
    EXPECT_EQ(recorder->record_frame(&rect, nullptr, nullptr, nullptr, buffer, 0), 0) << pending_error();
    recorder->dispose();
    os_off_screen_deallocate(buffer);
    pl::window_dispose(window);

    pl::still_image image;
    std::string reason;
    ASSERT_TRUE(pl::still_image_read(out_ + "/view.png", image, reason)) << reason;
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 24);
    // The corners of the picture are the view's, the left edge first of all.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {0, 23}, {31, 0}, {31, 23}}) {
        // The bytes after this offset are again red, green and blue. 0x002040E0 expects 20, 40 and
        // E0, while the white strip would read FF in each of them.
        const size_t at = size_t(y) * size_t(image.row_bytes) + 4 * size_t(x);
        EXPECT_NEAR(image.pixels[at + 1], 0x20, 6) << x << "," << y;
        EXPECT_NEAR(image.pixels[at + 2], 0x40, 6) << x << "," << y;
        EXPECT_NEAR(image.pixels[at + 3], 0xE0, 6) << x << "," << y;
    }
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(RecordedExport, AFinishedMovieLeavesItsFirstFrameAsTheFilesThumbnail)
{
    const std::string cache = std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails/normal";
    // Finds thumbnails by content: the name of a cache file does not show which file it belongs
    // to, but the picture carries the address of its original as text. A cache folder that does
    // not exist yet counts as no thumbnails.
    auto thumbnails_naming = [&](const std::string& name) {
        std::vector<std::string> found;
        if (!std::filesystem::exists(cache)) return found;
        for (const auto& entry : std::filesystem::directory_iterator(cache))
            if (file_text(entry.path()).find("/out/" + name) != std::string::npos) found.push_back(entry.path());
        return found;
    };
    dch_hooks.media_available = []() -> uint8_t { return 1; };
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(EF_FORMAT_MOVIE, 0, 2, 0, 30.0f, 64, 48);
    // Stopped early: no movie, so no thumbnail.
    record(directory, "short.mov", 1);
    EXPECT_TRUE(thumbnails_naming("short.mov").empty());
    EXPECT_EQ(record(directory, "thumb.mov"), std::vector<int16_t>(3, 0));
    // Taken back before the first ASSERT that could leave the test, so the hook does not stay
    // behind for other tests.
    dch_hooks.media_available = nullptr;
    const std::vector<std::string> found = thumbnails_naming("thumb.mov");
    // Exactly one, so the early stop left nothing and the finished movie was entered once.
    ASSERT_EQ(found.size(), 1u);
    pl::still_image image;
    std::string reason;
    ASSERT_TRUE(pl::still_image_read(found.front(), image, reason)) << reason;
    // The movie's own size: 64 x 48 is small enough for a thumbnail to be kept unscaled, so pixels
    // can be checked at the frame's positions.
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // Inside the frame the thumbnail draws, the first frame's colour.
    const size_t middle = size_t(24 * image.row_bytes + 32 * 4);
    // Row 24 and column 32 are the middle of the 64 x 48 picture, well away from the border drawn
    // around the thumbnail.
    EXPECT_NEAR(image.pixels[middle + 1], 0xC8, 8);
    EXPECT_NEAR(image.pixels[middle + 2], 0x64, 8);
    EXPECT_NEAR(image.pixels[middle + 3], 0x32, 8);
    EXPECT_FALSE(em_error_occurred_f()) << pending_error();
}

TEST_F(RecordedExport, CompressionChoicesComeFromTheDanceThenThePreferences)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options_for(EF_FORMAT_MOVIE, 0, 10, 1, 12.0f);
    // No choice stored: H.264 at normal quality, 24 (12 x 2) frames a second.
    qm_SCParams params = qm_compression_params_get_f(directory);
    EXPECT_EQ(+params.theCodecType, int32_t(fourcc("avc1")));
    EXPECT_EQ(+params.spatialQuality, 512);
    // The rate is a fixed-point number with 16 bits of fraction, so 24 frames a second are written
    // as 24 << 16.
    EXPECT_EQ(+params.frameRate, 24 << 16);

    // The preferences' choice gives codec, quality and depth, never its rate or key frames.
    DT_DATA_DIRECTORY_TYPE_STRUCT** scratch = dt_data_directory_create_f(int32_t(fourcc("TSTd")));
    // Handed to the fixture, which disposes of it in TearDown.
    directories_.push_back(scratch);
    auto add_params = [](DT_DATA_DIRECTORY_TYPE_STRUCT** parent, int32_t codec, int32_t quality, int16_t depth,
                         int32_t rate, int32_t key_frames, int32_t old_rate) {
        // Made without a template, so the size is given here. The record carries the settings and,
        // next to them, the frame rate that was computed when they were chosen.
        DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_element_add_without_template_f(
            parent, -1, QM_COMPRESSION_PARAMS_KIND, int32_t(sizeof(QM_COMPRESSION_PARAMS)), 0, DT_ELEMENT_KIND_GENERIC);
        EXPECT_NE(record, nullptr);
        auto* fields = reinterpret_cast<QM_COMPRESSION_PARAMS*>(*record);
        fields->params.theCodecType = codec;
        fields->params.spatialQuality = quality;
        fields->params.depth = depth;
        fields->params.frameRate = rate;
        fields->params.keyFrameRate = key_frames;
        fields->old_calculated_frame_rate = old_rate;
        return record;
    };
    // The rate of 5 and the key frame setting of 9 are there to be ignored. The result must show
    // the computed 24 and a 0 in their place.
    DT_DATA_HEADER_TYPE_STRUCT** preferred = add_params(scratch, int32_t(fourcc("png ")), 700, 32, 5 << 16, 9, 0);
    // The preferences are set up only now, so the first check above really ran without a stored
    // choice.
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    ASSERT_NE(pf_preferences_hndl_set_e(preferred), nullptr);
    params = qm_compression_params_get_f(directory);
    EXPECT_EQ(+params.theCodecType, int32_t(fourcc("png ")));
    EXPECT_EQ(+params.spatialQuality, 700);
    EXPECT_EQ(+params.depth, 32);
    EXPECT_EQ(+params.frameRate, 24 << 16);
    EXPECT_EQ(+params.keyFrameRate, 0);

    // The dance's own choice: a rate typed at 24 computed stays while 24 is computed.
    add_params(directory, int32_t(fourcc("jpeg")), 300, 24, 10 << 16, 5, 24 << 16);
    params = qm_compression_params_get_f(directory);
    EXPECT_EQ(+params.theCodecType, int32_t(fourcc("jpeg")));
    // The record says that 24 was the computed rate when the user typed 10. 12 x (1 + 1) is still
    // 24, so the typed rate holds.
    EXPECT_EQ(+params.frameRate, 10 << 16);
    EXPECT_EQ(+params.keyFrameRate, 5);
    (*ef_export_file_options_hndl_get_f(directory))->inbetween_frames = 2;
    // With 2 in-betweens the computed rate becomes 12 x 3 = 36. It no longer matches the 24 stored
    // with the choice, so the typed 10 is dropped in favour of 36.
    EXPECT_EQ(+qm_compression_params_get_f(directory).frameRate, 36 << 16);
}
