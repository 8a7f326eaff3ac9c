/*
 * Drives the start-up code for settings and for the resume file against real files in a test
 * folder, then checks memory, disk and the messages shown. Most settings tests follow one path:
 * initialize opens or creates a preferences document, the test changes its record in memory,
 * disposing or saving writes the file, and a further initialize reads it back. Helpers that
 * prepare an old or damaged file close their document first, so that the next initialize has to go
 * to the disk. Tests about messages share g_shown, which a replaced display hook fills and each
 * set-up empties. The fuzz replay feeds saved files, shortened copies of them and the corpus
 * folders to the readers.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "dc_resume.h"
#include "documents_fixture.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "fuzz_settings.h"
#include "fmd_file_dialogs.h"
#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "pf_preferences.h"
#include "pl_presenters.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tv_test_support.h"

namespace {

using Preferences = DocumentsTest;

// What the error stack showed the user, in order.
std::vector<std::string> g_shown;

// Adds a record of the user's messages to the common fixture. The hook is a plain function
// pointer, so the lambda put there can capture nothing, and the texts have to go to a variable at
// namespace scope.
class StartNotices : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        g_shown.clear();
        // The old hook is kept before it is replaced, because TearDown must put the same one back
        // for tests that do not use this class.
        saved_ = hk_hooks.error_display;
        hk_hooks.error_display = []() -> int16_t {
            char text[256];
            // The text is fetched while the hook runs and is copied into a string, so it outlives
            // the local buffer. One call adds one entry, which lets the tests count notices by the
            // size of g_shown.
            g_shown.push_back(em_error_message_get(text, sizeof text));
            return 1;
        };
    }
    void TearDown() override
    {
        // The hook goes back before the base class tears down, so an error raised during that
        // clean-up is no longer recorded here.
        hk_hooks.error_display = saved_;
        DocumentsTest::TearDown();
    }
    int16_t (*saved_)() = nullptr;
};

// Looks the general settings record up afresh on each call and gives null when there is none. The
// result points straight into the handle's block, so writing through it changes the open document,
// and it is good only while the handle still points to that block.
PF_PREFERENCES_TYPE* general()
{
    DT_DATA_HEADER_TYPE_STRUCT** record = pf_preferences_hndl_get_f(DT_DATA_KIND_PREFERENCES);
    return record ? reinterpret_cast<PF_PREFERENCES_TYPE*>(*record) : nullptr;
}

TEST_F(Preferences, AFreshStartMakesTheDefaultsAndSavesThem)
{
    EXPECT_EQ(pf_preferences_directory_hndl_get_f(), nullptr);
    // The units have a usable value even before initialize has run, so callers can convert lengths
    // without a null check.
    EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);   // nothing open yet
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    PF_PREFERENCES_TYPE* p = general();
    ASSERT_NE(p, nullptr);
    // The unary plus makes a plain value of the field. The check macros bind their arguments by
    // reference, and the packed record does not align its fields: the eight bytes of units start
    // at offset 114, which also gives the full size of 122.
    EXPECT_EQ(+p->data_header.size, 122);
    EXPECT_EQ(+p->close_animations_on_open_and_create, 2);
    // The flags are gathered into one array so that a single memcmp covers all twelve. The order
    // here must match the expected values below: the first six are on, the last six off.
    const uint8_t flags[] = {p->stage, p->timeline, p->edit_body, p->edit_palette, p->palette_edit_body,
                             p->palettes_on_second_screen, p->palettes_on_left_of_screen,
                             p->dont_sychronize_windows, p->stop_at_last_frame, p->continuous_play, p->smear,
                             p->use_whole_screen};
    const uint8_t expected[] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(flags, expected, sizeof flags), 0);
    EXPECT_EQ(+p->frame_rate, 0);
    EXPECT_DOUBLE_EQ(+p->units, 1.0);

    // Nothing has been disposed or saved by the test at this point, so a file of the right kind on
    // disk shows that initialize itself wrote the defaults.
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("Tervaly Preferences");
    EXPECT_EQ(dc_file_document_kind_get_f(&file), DC_DOCUMENT_KIND_PREFERENCES);
    int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    EXPECT_TRUE(dc_document_changed_view_get_f(id));
    // The preferences document is not one to list in the resume file, since initialize opens it at
    // each start anyway.
    EXPECT_FALSE(dc_document_remember_resume_file_get_f(id));
    char units[64];
    // The name is worked out from the number: 1.0 gives metres here, and 3.3 gives feet in the
    // next test.
    EXPECT_STREQ(pf_preferences_units_name_get_f(units), "metres");
}

TEST_F(Preferences, ChangesAreWrittenBackAtDisposeAndReadAtTheNextStart)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    // This changes the record in memory only; the file still holds 1.0 until the document is
    // disposed below.
    general()->units = 3.3;
    uint8_t block[64];
    // The largest value is 63 * 3 = 189, so no byte wraps and all 64 differ, which makes a shifted
    // or shortened copy show up in the comparison.
    for (int i = 0; i < 64; ++i) block[i] = uint8_t(i * 3);
    EXPECT_GT(pf_preferences_data_set_f(int32_t(fourcc("SNPF")), block, 64), 0);
    EXPECT_EQ(pf_preferences_data_set_f(int32_t(fourcc("SNPF")), block, 64), 64);   // the length stored before
    int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    dc_document_dispose(id);   // saved in place: its view flag is set

    // The document was closed above, so this start has to read the file; the values checked from
    // here on have been through the disk.
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 3.3);
    char units[64];
    EXPECT_STREQ(pf_preferences_units_name_get_f(units), "feet");
    uint8_t back[80] = {};
    EXPECT_EQ(pf_preferences_data_get_f(int32_t(fourcc("SNPF")), back, 64), 64);
    EXPECT_EQ(std::memcmp(back, block, 64), 0);
    // A tag that was never stored gives length 0, which is how a caller tells missing data from
    // the 64 bytes found above.
    EXPECT_EQ(pf_preferences_data_get_f(int32_t(fourcc("NONE")), back, 64), 0);
}

// Writes a preferences file whose general record has an older size.
void older_preferences_write(const FM_FILE_IDENTIFIER_TYPE& preferences_file, int32_t size, double units)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks after the call still run.
    int32_t id = -1;
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_PREFERENCES, &id), 0);
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_hndl(dc_document_data_hndl_get_f(id));
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_PREFERENCES);
    // The units are set while the record still has its full size. Once it is shrunk to 114 bytes
    // the field lies outside the record and must not be written.
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*record)->units = units;
    // Sizes 115 to 121 keep some of the eight bytes of units. They are stored highest byte first,
    // so 121 loses just the lowest: 3.3 is 40 0A 66 66 66 66 66 66, and without the last 66 it is
    // off by less than 1e-13.
    if (size > 114 && size < 122) {
        // A record cut inside the units is written as it is, so put them in the order
        // an old file holds them.
        unsigned char bytes[8];
        std::memcpy(bytes, &units, 8);
        char* at = reinterpret_cast<char*>(*record) + 114;
        for (int i = 0; i < 8; ++i) at[i] = char(bytes[7 - i]);
    }
    // The shrink comes after the units are in place, and size 122 skips it because a new record
    // already has that length. The call gives a true value on failure.
    if (size < 122) {
        ASSERT_FALSE(dt_data_fixed_size_change_e(record, size)) << size;
    }
    // The identifier is copied because the parameter is const and the file kind has to be set
    // before saving.
    FM_FILE_IDENTIFIER_TYPE file = preferences_file;
    file.file_kind = 18;
    ASSERT_EQ(dc_document_save_as_file_e(id, &file), 0);
    // The document is closed so that the following initialize reads the file rather than meeting a
    // preferences document that is already open.
    dc_document_dispose_f(id, 0);
}

TEST_F(Preferences, OlderRecordsAreBroughtUpToDate)
{
    // Each case gives the record's size in the file, the units written there and the units
    // expected after the start. The pair 0.00005 and -0.0002 shows that it is the distance from
    // zero that counts, not the sign: the first is replaced by 1.0, the second is kept.
    struct Case {
        int32_t size;
        double stored;
        double units;
    } cases[] = {
        {114, 3.3, 1.0},      // too old to hold units
        {121, 3.3, 3.3},      // cut short after them: kept
        {122, 0.00005, 1.0},  // next to nothing reads as 1.0
        {122, -0.0002, -0.0002},
        // Units that are no number would turn every length shown into one.
        {122, std::nan(""), 1.0},
        {122, HUGE_VAL, 1.0},
        {122, -HUGE_VAL, 1.0},
    };
    for (const Case& c : cases) {
        older_preferences_write(file_in_dir("Tervaly Preferences"), c.size, c.stored);
        ASSERT_EQ(pf_preferences_initialize_e(), 0) << c.size;
        ASSERT_NE(general(), nullptr) << c.size;
        // Whatever the size on disk, the record in memory is grown to 122 bytes, so code that
        // reads its last fields stays within it.
        EXPECT_EQ(+general()->data_header.size, 122) << c.size;
        EXPECT_NEAR(pf_preferences_units_get_f(), c.units, 1e-9) << c.size << " " << c.stored;   // a cut record loses its last byte
        int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
        // Without this the document would stay open, and the next round would not depend on the
        // file it has just written.
        dc_document_dispose_f(id, 0);
    }
}

TEST_F(Preferences, RecentPlacesKeepTheNewestTwentySix)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    // Four more places are added than the list holds. The newest goes to the front, so after f29
    // the entries run from f29 at index 0 to f4 at index 25, and f0 to f3 have dropped out.
    for (int i = 0; i < 30; ++i) {
        write_bytes("f" + std::to_string(i), "x");
        FM_FILE_IDENTIFIER_TYPE file = file_in_dir("f" + std::to_string(i));
        ASSERT_NE(pf_preferences_recent_place_add_f(&file), nullptr) << i;
    }
    DT_DATA_HEADER_TYPE_STRUCT** places = pf_preferences_recent_places_directory_hndl_get_or_create_f();
    ASSERT_EQ(dt_data_element_count_get_f(places), 26);
    // The name is read from the list on each call, so the same lambda serves after the list has
    // been reordered.
    auto name_at = [&](int32_t index) {
        char name[256];
        fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(places, index)),
                                   name, sizeof name);
        return std::string(name);
    };
    EXPECT_EQ(name_at(0), "f29");
    EXPECT_EQ(name_at(25), "f4");

    // One already listed moves to the front, and nothing else goes.
    FM_FILE_IDENTIFIER_TYPE again = file_in_dir("f10");
    // f10 stood at index 19. Moving it to the front shifts f29 to f11 down by one and leaves f4
    // last; had it been added as a new entry, f4 would have been pushed out.
    ASSERT_NE(pf_preferences_recent_place_add_f(&again), nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(places), 26);
    EXPECT_EQ(name_at(0), "f10");
    EXPECT_EQ(name_at(25), "f4");

    // A file and its folder: the file first.
    ASSERT_NE(pf_preferences_recent_file_and_parent_add_f(&again), nullptr);
    EXPECT_EQ(name_at(0), "f10");
    // The folder's name is what follows the last slash of its path, so dir_ must not end in a
    // slash.
    EXPECT_EQ(name_at(1), dir_.substr(dir_.rfind('/') + 1));
}

TEST_F(StartNotices, ADamagedTreeGivesDefaultsForThisRun)
{
    // A preferences document already open whose tree no longer verifies.
    int32_t id = -1;
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_PREFERENCES, &id), 0);
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_hndl(dc_document_data_hndl_get_f(id));
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_PREFERENCES);
    // A value other than the default is stored first, so that reading 1.0 later proves the damaged
    // record is not the one in use.
    reinterpret_cast<PF_PREFERENCES_TYPE*>(*record)->units = 3.3;
    (*record)->data_header_size = 50;   // neither header form

    // A damaged tree does not make the start fail: the result is still 0, and the user is told
    // once.
    EXPECT_EQ(pf_preferences_initialize_e(), 0);
    EXPECT_EQ(g_shown.size(), 1u);
    EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);
    int32_t fresh = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    ASSERT_GE(fresh, 0);
    // The replacement has no file behind it, so these defaults live in memory for this run.
    EXPECT_FALSE((*dc_document_hndl_get_f(fresh))->has_file);
    // The search continues after the document just found and meets no other, so the damaged one is
    // not left open beside the new one.
    EXPECT_EQ(dc_document_find_f(fresh, DC_DOCUMENT_KIND_PREFERENCES), -1);
}

TEST_F(StartNotices, AnUnreadablePreferencesFileIsKeptBesideTheDefaults)
{
    struct Case {
        const char* what;
        // The contents may include zero bytes, so such cases pass an explicit length; built from a
        // bare literal, the string would end at its first zero.
        std::string bytes;
    } cases[] = {
        {"not a record tree", "these are not the settings\n"},
        {"cut off inside the header", std::string("\0\x04\0", 3)},
        {"an empty file", ""},
        {"an interrupted save", std::string("\0\x04\xff\xfe\0\0\0\0\0\0", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once and will call TearDown once at the end.
        // Calling them in this order keeps the pairs matched and starts each case with no notices
        // and the hook freshly set.
        TearDown();
        SetUp();
        // An older damaged copy is put in the way on purpose, to show that the rename replaces it
        // instead of failing or choosing another name.
        write_bytes("Tervaly Preferences.damaged", "an older damaged copy");
        write_bytes("Tervaly Preferences", c.bytes);
        ASSERT_EQ(pf_preferences_initialize_e(), 0);

        // The newest damaged file is kept, byte for byte; the defaults are saved in its place.
        EXPECT_EQ(read_bytes("Tervaly Preferences.damaged"), c.bytes);
        FM_FILE_IDENTIFIER_TYPE file = file_in_dir("Tervaly Preferences");
        EXPECT_EQ(dc_file_document_kind_get_f(&file), DC_DOCUMENT_KIND_PREFERENCES);
        EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);
        // This stops the test when nothing was shown, as g_shown[0] is read next.
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_NE(g_shown[0].find("“Tervaly Preferences.damaged”"), std::string::npos) << g_shown[0];
        EXPECT_FALSE(em_error_occurred_f());
    }
}

TEST_F(StartNotices, AFreshStartAndAGoodFileSayNothing)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    dc_document_dispose(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES));
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    EXPECT_TRUE(g_shown.empty());
    // Just one name is left in the folder, so neither a damaged copy nor a leftover from saving
    // stays behind after two good starts.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"Tervaly Preferences"});
}

TEST_F(StartNotices, ASettingsFolderThatCannotBeWrittenIsSaidOnce)
{
    // The folder of the settings is gone by the time they are written.
    std::filesystem::create_directory(path_of("settings"));
    FM_FILE_IDENTIFIER_TYPE resume = file_in_dir("settings/Resume");
    // This identifier is what leads the start-up code to the missing folder: the settings go
    // beside the resume file, as the notice naming that folder confirms.
    rf_resume_file_identifier = resume;
    std::filesystem::remove(path_of("settings"));

    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);   // the defaults, in memory
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_NE(g_shown[0].find("“" + path_of("settings") + "”"), std::string::npos) << g_shown[0];
    // The failed save must not create the folder again.
    EXPECT_FALSE(std::filesystem::exists(path_of("settings")));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(StartNotices, AnUnreadableResumeFileIsKeptAndSaidOnce)
{
    write_bytes("Resume", "not a list of documents");
    // An unreadable resume file still gives 0, so start-up goes on with nothing to reopen, and the
    // notice is the sign that something was wrong.
    EXPECT_EQ(rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr), 0);
    EXPECT_EQ(read_bytes("Resume.damaged"), "not a list of documents");
    // The file is moved, not copied, so the next start does not meet the same damage and repeat
    // the notice.
    EXPECT_FALSE(std::filesystem::exists(path_of("Resume")));
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_NE(g_shown[0].find("“Resume.damaged”"), std::string::npos) << g_shown[0];

    // No resume file at all is the ordinary first start: nothing to say.
    g_shown.clear();
    std::filesystem::remove(path_of("Resume.damaged"));
    EXPECT_EQ(rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr), 0);
    EXPECT_TRUE(g_shown.empty());
}

// Small hostile resume files, made from one this program wrote: each is kept aside as
// damaged with its one notice, within a memory ceiling tied to its size (a reader that
// asked for more would fail for memory instead), reopens nothing and leaves no memory.
TEST_F(StartNotices, HostileResumeFilesAreKeptAsideWithinAMemoryCeiling)
{
    const int32_t first = generic_document_saved("first.rec");
    const int32_t second = generic_document_saved("second.rec");
    // The state is saved while both documents are open, so that the resume file lists them. They
    // are disposed afterwards, which makes any generic document found open later one that a
    // damaged file brought back.
    ASSERT_EQ(dc_state_save_f(0), 1) << error_text();
    dc_document_dispose(first);
    dc_document_dispose(second);
    const std::string good = read_bytes("Resume");
    // The furthest word changed below starts 28 bytes after the header and takes four, so the good
    // file must reach at least 32 bytes past it.
    ASSERT_GT(good.size(), size_t(DC_FILE_HEADER_SIZE + 32));
    // The string is taken by value, so the good image stays as it was for the other cases. The
    // word is written highest byte first: 0x7f000000 becomes 7f 00 00 00.
    auto with_word = [](std::string bytes, size_t at, uint32_t value) {
        for (int k = 0; k < 4; ++k) bytes[at + size_t(k)] = char(uint8_t(value >> (24 - 8 * k)));
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut inside its header", good.substr(0, 6)},
        {"nothing after its header", good.substr(0, DC_FILE_HEADER_SIZE)},
        {"an absurd element count in the root", with_word(good, DC_FILE_HEADER_SIZE + 28, 0x7f000000)},
        {"a root of two gigabytes", with_word(good, DC_FILE_HEADER_SIZE, 0x7ffffff0)},
        {"a document kind no table reads", with_word(good, 0, 5)},
        {"a list of a billion empty entries that is no directory",
         [&good] {
             // The fuzz input is what follows the document header.
             std::ifstream in(std::string(TV_TEST_DOCUMENTS_FUZZ_DATA) + "/fuzz_resume/found-timeout-3af0b72d9cce",
                              std::ios::binary);
             return good.substr(0, DC_FILE_HEADER_SIZE) + std::string(std::istreambuf_iterator<char>(in), {});
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_shown.clear();
        // The copy from the last round is removed, so the one compared below can only come from
        // this case.
        std::filesystem::remove(path_of("Resume.damaged"));
        write_bytes("Resume", c.bytes);
        em_error_reset();
        const int64_t live = mm_test_live_bytes_get();
        // The ceiling is counted from what is in use already. The file cut to 6 bytes may add 16 *
        // 6 + 262144 = 262240 bytes, far less than the two gigabytes another case claims for its
        // root.
        mm_test_byte_limit_set(live + 16 * int64_t(c.bytes.size()) + 256 * 1024);
        EXPECT_EQ(rf_resume_file_open_e(&rf_resume_file_identifier, 0, nullptr), 0);
        // The limit is lifted before the checks, so that it binds the reader alone and does not
        // carry over into the next round.
        mm_test_byte_limit_set(-1);
        EXPECT_EQ(read_bytes("Resume.damaged"), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(path_of("Resume")));
        ASSERT_EQ(g_shown.size(), 1u);
        EXPECT_NE(g_shown[0].find("“Resume.damaged”"), std::string::npos) << g_shown[0];
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
        // Slots may be empty or hold documents of other kinds; just a generic one would mean that
        // an entry of the damaged list was opened.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            EXPECT_TRUE(!dc_document_hndl_get_f(id) || dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_GENERIC)
                << "document " << id << " was reopened";
        EXPECT_EQ(mm_test_live_bytes_get(), live);
    }
}

TEST_F(Preferences, ChosenFilesGoToTheRecentPlaces)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    write_bytes("walk.ova", "x");
    pl::PresenterAnswer pick;
    pick.files = {path_of("walk.ova")};
    // The answer is queued before the dialog is asked for, since the chooser takes it from there
    // instead of waiting for a user.
    pl::presenter_answer_next(pick);
    FM_FILE_IDENTIFIER_TYPE chosen;
    ASSERT_EQ(fmd_any_file_choose_f(&chosen), 1);
    EXPECT_STREQ(chosen.file_name, "walk.ova");
    EXPECT_EQ(pl::presenters_last_file_request().filters.size(), 1u);
    EXPECT_EQ(pl::presenters_last_file_request().filters[0].extensions, std::vector<std::string>{"*"});

    DT_DATA_HEADER_TYPE_STRUCT** places = pf_preferences_recent_places_directory_hndl_get_or_create_f();
    // One choice makes two entries, the file and its folder, with the file first.
    ASSERT_EQ(dt_data_element_count_get_f(places), 2);
    char name[256];
    fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(places, 0)), name,
                               sizeof name);
    EXPECT_STREQ(name, "walk.ova");
}

TEST_F(Preferences, TheFileHoldsTheSettingsBigEndian)
{
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    general()->units = 3.3;
    // The bytes of these two values all differ, so the comparison shows a wrong byte order as well
    // as a wrong place.
    general()->frame_rate = 0x01020304;
    general()->close_animations_on_open_and_create = 0x0506;
    int32_t id = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    ASSERT_EQ(dc_document_save_existing_e(id), 0);
    std::string bytes = read_bytes("Tervaly Preferences");
    double units = 3.3;
    unsigned char be_units[8];
    std::memcpy(be_units, &units, 8);
    std::string units_be;
    // memcpy gave the bytes in the machine's own order. Walking from index 7 down to 0 puts the
    // highest first on a little-endian machine, as the file holds them.
    for (int i = 7; i >= 0; --i) units_be += char(be_units[i]);
    // The general record's fixed part: close choice, twelve flags, frame rate, tempo, units.
    size_t close_choice = bytes.find(std::string("\x05\x06", 2));
    ASSERT_NE(close_choice, std::string::npos);
    // Two bytes of close choice and twelve flags make the step of 14. The 16 bytes compared are
    // four of frame rate, four zeros and the eight of units.
    EXPECT_EQ(bytes.substr(close_choice + 14, 16),
              std::string("\x01\x02\x03\x04", 4) + std::string(4, '\0') + units_be);
}

}   // namespace

namespace {

// A settings file's body (after the document header); with TV_FUZZ_SEEDS_WRITE set it
// is kept in the corpus folder as a seed of the real shape.
std::string seed_made(const std::string& bytes, const std::string& folder, const std::string& name)
{
    EXPECT_GT(bytes.size(), size_t(DC_FILE_HEADER_SIZE));
    // substr throws when its start lies past the end, so a file shorter than its header gives an
    // empty body here and the failure is left to the check above.
    std::string body = bytes.size() > DC_FILE_HEADER_SIZE ? bytes.substr(DC_FILE_HEADER_SIZE) : std::string();
    // The stream is a temporary and closes at the end of the statement, so the seed is complete on
    // disk before the replay lists the folder.
    if (getenv("TV_FUZZ_SEEDS_WRITE")) std::ofstream(folder + "/" + name, std::ios::binary) << body;
    return body;
}

void replay(int (*one)(const uint8_t*, size_t), const std::string& bytes)
{
    // The result is dropped, so a replay can fail only from within the target itself.
    one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

// The preferences and resume-file fuzz targets replay their corpora, and files this
// program writes (with settings, recent places and documents to reopen), whole and cut
// short at many places.
TEST_F(Preferences, SettingsFuzzCorporaAndSeedsReplay)
{
    const std::string data = TV_TEST_DOCUMENTS_FUZZ_DATA;
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    general()->units = 0.3048;
    write_bytes("place", "x");
    FM_FILE_IDENTIFIER_TYPE place = file_in_dir("place");
    ASSERT_NE(pf_preferences_recent_place_add_f(&place), nullptr);
    int32_t preferences = dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, DC_DOCUMENT_KIND_PREFERENCES);
    // Disposing comes before the file is read, as the new units and the recent place reach the
    // disk only with this save.
    dc_document_dispose(preferences);   // saved in place
    const std::string preferences_seed =
        seed_made(read_bytes("Tervaly Preferences"), data + "/fuzz_preferences", "settings.bin");

    generic_document_saved("first.rec");
    generic_document_saved("second.rec");
    ASSERT_EQ(dc_state_save_f(0), 1) << error_text();
    const std::string resume_seed = seed_made(read_bytes("Resume"), data + "/fuzz_resume", "two_documents.bin");

    // Both tuples must have the same type to share one list, which holds because the two targets
    // have the same signature.
    for (const auto& [one, seed, folder] :
         {std::tuple{&fuzz_preferences_one, preferences_seed, data + "/fuzz_preferences"},
          std::tuple{&fuzz_resume_file_one, resume_seed, data + "/fuzz_resume"}}) {
        SCOPED_TRACE(folder);
        // The cuts go down in steps of 23: a seed of 60 bytes is replayed at 60, 37 and 14. The
        // size is unsigned, so it is set to 0 once it is 23 or less instead of wrapping round to a
        // huge number.
        for (size_t size = seed.size(); size > 0; size = size > 23 ? size - 23 : 0) replay(one, seed.substr(0, size));
        // The loop stops before size 0, so the empty input is replayed here.
        replay(one, std::string());
        for (const auto& file : tv_test_folder_files(folder)) {
            SCOPED_TRACE(file);
            std::ifstream in(file, std::ios::binary);
            replay(one, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
}

namespace {

// Saves a preferences file whose tree was changed by `damage` before the save.
void preferences_saved_with(const FM_FILE_IDENTIFIER_TYPE& preferences_file,
                            void (*damage)(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** tree))
{
    int32_t id = -1;
    ASSERT_EQ(dc_document_create_e(DC_DOCUMENT_KIND_PREFERENCES, &id), 0);
    // The callback gets the document as well as its tree, because a change that swaps the whole
    // tree has to hand the new one to the document.
    damage(id, dt_data_hndl(dc_document_data_hndl_get_f(id)));
    FM_FILE_IDENTIFIER_TYPE file = preferences_file;
    file.file_kind = 18;
    ASSERT_EQ(dc_document_save_as_file_e(id, &file), 0);
    dc_document_dispose_f(id, 0);
}

} // namespace

// Settings files that read as record trees but do not hold settings: one without its
// general record starts with the defaults and says nothing; a tree of another kind is
// kept aside as damaged, with its notice.
// A file whose directory lists a general record it does not hold (found by the fuzzer)
// is damaged: it is kept aside and the defaults take its place.
TEST_F(StartNotices, SettingsThatListAGeneralRecordTheyDoNotHoldAreKeptAside)
{
    const std::string found = std::string(TV_TEST_DOCUMENTS_FUZZ_DATA) + "/fuzz_preferences/general_record_listed_not_held";
    std::filesystem::copy_file(found, path_of("Tervaly Preferences"));
    ASSERT_EQ(pf_preferences_initialize_e(), 0);
    PF_PREFERENCES_TYPE* p = general();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(+p->data_header.size, 122);
    EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);
    EXPECT_EQ(g_shown.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(path_of("Tervaly Preferences.damaged")));
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

TEST_F(StartNotices, SettingsWithoutTheirRecordsStartWithTheDefaults)
{
    const struct {
        const char* what;
        void (*damage)(int32_t, DT_DATA_HEADER_TYPE_STRUCT**);
        size_t notices;
    } cases[] = {
        {"no general record",
         [](int32_t, DT_DATA_HEADER_TYPE_STRUCT** tree) {
             // The entry goes together with its record, so the directory stays consistent; this is
             // why the file counts as incomplete and not as damaged.
             dt_data_element_data_hndl_delete(tree, dt_data_field_hndl_get_f(tree, DT_DATA_KIND_PREFERENCES));
         },
         0},
        {"a tree of another kind",
         [](int32_t id, DT_DATA_HEADER_TYPE_STRUCT** tree) {
             // The old tree is released before its replacement is set. After this the handle
             // passed in is dead, and the helper saves through the document's id instead of using
             // it again.
             dt_data_dispose(tree);
             dc_document_data_hndl_set(id, dt_data_mm_hndl(dt_data_create_f(DT_DATA_KIND_FILE_PATH, 0, 0)));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        preferences_saved_with(file_in_dir("Tervaly Preferences"), c.damage);
        ASSERT_EQ(pf_preferences_initialize_e(), 0);
        PF_PREFERENCES_TYPE* p = general();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(+p->data_header.size, 122);
        EXPECT_EQ(+p->close_animations_on_open_and_create, 2);
        EXPECT_DOUBLE_EQ(pf_preferences_units_get_f(), 1.0);
        EXPECT_EQ(g_shown.size(), c.notices);
        // A damaged copy must exist exactly when a notice is due, so the silent case also proves
        // that its file was not moved aside.
        EXPECT_EQ(std::filesystem::exists(path_of("Tervaly Preferences.damaged")), c.notices > 0);
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
    }
}
