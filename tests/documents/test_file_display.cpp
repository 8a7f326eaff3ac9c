// The folder chooser on scripted dialogs, file icons and display names on scripted
// icons, and file previews kept in the user's thumbnail cache.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "dvd_folder_chooser.h"
#include "em_error_mgr.h"
#include "fid_file_identifier_display.h"
#include "fmp_file_preview.h"
#include "gm_2d_types.h"
#include "fmh_file_hooks.h"
#include "dch_document_hooks.h"
#include "mm_memory_mgr.h"
#include "pl_presenters.h"

namespace {

// ---- the folder chooser ----

pl::PresenterAnswer chosen(const std::string& path)
{
    // Only files is set, so the rest of the answer keeps its defaults. The cancelled test has to
    // clear ok by hand, which shows that a default answer counts as accepted.
    pl::PresenterAnswer answer;
    answer.files = {path};
    return answer;
}

// A usable answer is queued on purpose: if the chooser did open a dialog, it would succeed and
// overwrite out. The fifth argument is the folders flag, and it is 0 here while the files flag
// after it is 1, so the files flag alone must not bring up a dialog.
TEST_F(DocumentsTest, ChooserWithoutTheFoldersFlagShowsNothing)
{
    FM_FILE_IDENTIFIER_TYPE out = file_in_dir("kept");
    const FM_FILE_IDENTIFIER_TYPE before = out;
    pl::presenter_answer_next(chosen(dir_));
    EXPECT_EQ(dvd_disk_or_directory_or_file_choose_f(&out, nullptr, "Source", 1, 0, 1, 0), 0);
    EXPECT_EQ(pl::presenters_last_request(), "") << "no dialog was shown";
    EXPECT_TRUE(fm_file_identifiers_equal(&out, &before));
}

// Each round starts from a null identifier and queues one answer, then compares the result with
// the identifier the fixture builds for the same path. The folder is accepted with the files flag
// at 0 and at 1, and the plain file is tried with the flag at 1. One text must reach the dialog as
// both title and prompt.
TEST_F(DocumentsTest, ChooserNamesTheChosenFolderOrFileWithTheTextAsTitleAndMessage)
{
    std::filesystem::create_directory(path_of("poses"));
    write_bytes("walk.ova", "x");
    struct chooser_case {
        std::string item;
        uint8_t files;
    };
    for (const chooser_case& c : {chooser_case{"poses", 0}, chooser_case{"poses", 1}, chooser_case{"walk.ova", 1}}) {
        SCOPED_TRACE(c.item);
        FM_FILE_IDENTIFIER_TYPE out;
        fmi_file_identifier_null_set(&out);
        pl::presenter_answer_next(chosen(path_of(c.item)));
        EXPECT_EQ(dvd_disk_or_directory_or_file_choose_f(&out, nullptr, "Choose the destination", 0, 1, c.files, 0), 1);
        FM_FILE_IDENTIFIER_TYPE expected = file_in_dir(c.item);
        EXPECT_TRUE(fm_file_identifiers_equal(&out, &expected)) << out.file_name;
        pl::FileDialogRequest asked = pl::presenters_last_file_request();
        EXPECT_EQ(asked.title, "Choose the destination");
        EXPECT_EQ(asked.prompt, "Choose the destination");
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
    }
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

// Cancelling returns 0 just as a failure does, so the error state is what tells the two apart:
// here none may be left. The identifier passed in must also survive, because a caller may have
// preset it.
TEST_F(DocumentsTest, ChooserCancelledGivesFalseWithoutError)
{
    FM_FILE_IDENTIFIER_TYPE out = file_in_dir("kept");
    const FM_FILE_IDENTIFIER_TYPE before = out;
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(dvd_disk_or_directory_or_file_choose_f(&out, nullptr, "Source", 0, 1, 0, 0), 0);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(fm_file_identifiers_equal(&out, &before));
}

// The parent folder is not created, so the dialog's answer is a path for which no identifier can
// be made. Unlike cancelling, this must leave an error, yet the caller's identifier still stays as
// it was.
TEST_F(DocumentsTest, ChooserReportsAnItemThatCannotBeNamed)
{
    FM_FILE_IDENTIFIER_TYPE out = file_in_dir("kept");
    const FM_FILE_IDENTIFIER_TYPE before = out;
    pl::presenter_answer_next(chosen(path_of("missing folder/inner")));
    EXPECT_EQ(dvd_disk_or_directory_or_file_choose_f(&out, nullptr, "Source", 0, 1, 0, 0), 0);
    EXPECT_EQ(last_error().second, 0) << "a platform error, class 0";
    EXPECT_TRUE(fm_file_identifiers_equal(&out, &before));
}

// ---- icons and names ----

// Icon records as the graphics layer would give them: distinct addresses by id.
void* fake_icon(int32_t id)
{
    // The id is added to a non-zero base, so even id 0 gives a non-null pointer; id 426 gives
    // 0x101AA. These pointers are only compared and must not be dereferenced.
    return reinterpret_cast<void*>(intptr_t(0x10000) + id);
}
// The hooks take plain function pointers, so their lambdas cannot capture anything. Whatever they
// count or record has to go through globals such as this one and g_drawn.
int32_t g_recent_icon_requests = 0;
std::vector<std::pair<void*, gm_2d_rect_type>>* g_drawn = nullptr;

// Runs the display calls against formats whose icons come from fake_icon. An icon can then be
// recognised by its address alone: a test asks icon_of what a file shows and compares it with
// format_icon for the expected type.
class FileDisplayTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        g_recent_icon_requests = 0;
        fmh_hooks.icon_get = [](int32_t id) {
            if (id == 426) ++g_recent_icon_requests;
            return fake_icon(id);
        };
        // The formats take their icons when they are registered.
        ffr_test_reset();
        fm_file_kind_formats_register();
    }

    // The array reference accepts only a literal of four characters plus its terminator, so a code
    // of the wrong length does not compile.
    void* format_icon(const char (&code)[5]) { return ffr_file_format_icon_small_get_f(int32_t(fourcc(code))); }

    // Both a refused call and a null icon come back as nullptr. Tests that need to tell them apart
    // call the display function directly.
    void* icon_of(const FM_FILE_IDENTIFIER_TYPE& file, int32_t mac_type)
    {
        FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE data = {};
        if (!fid_file_identifier_display_data_get_f(&data, &file, mac_type, nullptr, 0)) return nullptr;
        return data.icon;
    }

    FM_FILE_IDENTIFIER_TYPE virtual_folder(int32_t number)
    {
        const DIR_DIRECTORY_IDENTIFIER_TYPE folder = {0, number};
        FM_FILE_IDENTIFIER_TYPE file;
        fmi_file_identifier_null_set(&file);
        // EXPECT is used because the ASSERT macros return without a value, which does not compile
        // in a function that returns one.
        EXPECT_TRUE(dir_directory_to_file_identifier_f(&folder, &file));
        return file;
    }
};

// A real folder is given a type that contradicts it. The three checks at the start matter: if the
// icons were null or the DAN2 icon equalled the folder's, the later comparisons would pass without
// proving anything.
TEST_F(FileDisplayTest, TheProgramsOwnTypesTakeItsIconsWhateverTheFileShows)
{
    ASSERT_NE(format_icon("DAN2"), nullptr);
    ASSERT_NE(format_icon("STN2"), nullptr);
    ASSERT_NE(format_icon("DAN2"), format_icon("fdrp"));
    std::filesystem::create_directory(path_of("looks like a folder"));
    FM_FILE_IDENTIFIER_TYPE folder = file_in_dir("looks like a folder");
    ASSERT_EQ(icon_of(folder, 0), format_icon("fdrp")) << "the folder's own icon";
    EXPECT_EQ(icon_of(folder, int32_t(fourcc("DAN2"))), format_icon("DAN2"));
    EXPECT_EQ(icon_of(folder, int32_t(fourcc("STN2"))), format_icon("STN2"));
}

TEST_F(FileDisplayTest, VirtualFoldersTakeTheirOwnIcons)
{
    EXPECT_EQ(icon_of(virtual_folder(DIR_VIRTUAL_COMPUTER), 0), format_icon("DESK"));
    EXPECT_EQ(icon_of(virtual_folder(DIR_VIRTUAL_NETWORK), 0), format_icon("srvr"));
    EXPECT_EQ(icon_of(virtual_folder(DIR_VIRTUAL_RECENT), 0), fake_icon(426));
    // A virtual folder keeps its own icon even when a type is given. This second query for the
    // recent places must also be served from the kept icon, which is why the count below is 1 and
    // not 2.
    EXPECT_EQ(icon_of(virtual_folder(DIR_VIRTUAL_RECENT), int32_t(fourcc("TEXT"))), fake_icon(426));
    EXPECT_EQ(g_recent_icon_requests, 1) << "the recent places' icon is made once and kept";
}

// For an ordinary type such as STNC the order is the reverse of that for DAN2 and STN2: the file's
// own icon comes first and the type is only a fallback. A missing file with no type has neither,
// and that gives no icon but also no error.
TEST_F(FileDisplayTest, OtherFilesShowTheirOwnIconElseTheGivenTypesIcon)
{
    std::filesystem::create_directory(path_of("poses"));
    FM_FILE_IDENTIFIER_TYPE folder = file_in_dir("poses");
    FM_FILE_IDENTIFIER_TYPE missing = file_in_dir("gone.bin");
    EXPECT_EQ(icon_of(folder, int32_t(fourcc("STNC"))), format_icon("fdrp")) << "the file's own icon wins";
    EXPECT_EQ(icon_of(missing, int32_t(fourcc("STNC"))), format_icon("STNC")) << "nothing to show of its own";
    EXPECT_EQ(icon_of(missing, 0), nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

TEST_F(FileDisplayTest, NoIconFoundLeavesTheDataAsItWas)
{
    // SetUp has already registered the formats with working icons, so removing the hook is not
    // enough. The registry is reset and filled again so that the formats are registered with no
    // icon source.
    fmh_hooks.icon_get = nullptr;
    ffr_test_reset();
    fm_file_kind_formats_register();
    // The data starts with a recognisable icon, so the test can tell a call that leaves it alone
    // from one that clears it on failure.
    FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE data = {fake_icon(1)};
    FM_FILE_IDENTIFIER_TYPE recent = virtual_folder(DIR_VIRTUAL_RECENT);
    EXPECT_EQ(fid_file_identifier_display_data_get_f(&data, &recent, 0, nullptr, 0), 0);
    EXPECT_EQ(data.icon, fake_icon(1));
}

TEST_F(FileDisplayTest, DrawingDrawsTheHeldIconIntoTheRectangleUntilItIsDisposed)
{
    std::vector<std::pair<void*, gm_2d_rect_type>> drawn;
    g_drawn = &drawn;
    // The rectangle is copied while the hook runs, so the later checks do not depend on the
    // caller's pointer staying valid.
    dch_hooks.icon_draw = [](void* icon, const gm_2d_rect_type* rect) { g_drawn->push_back({icon, *rect}); };
    FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE data = {};
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("walk.ova");
    ASSERT_EQ(fid_file_identifier_display_data_get_f(&data, &file, int32_t(fourcc("DAN2")), nullptr, 0), 1);
    // The fields are top, left, bottom and right. All four numbers differ, so two swapped edges
    // would show up in the checks below.
    gm_2d_rect_type rect = {10, 20, 26, 36};
    fid_file_identifier_display_icon_draw(&data, &rect);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, format_icon("DAN2"));
    EXPECT_EQ(drawn[0].second.top, 10);
    EXPECT_EQ(drawn[0].second.left, 20);
    EXPECT_EQ(drawn[0].second.bottom, 26);
    EXPECT_EQ(drawn[0].second.right, 36);
    fid_file_identifier_display_data_dispose(&data);
    EXPECT_EQ(data.icon, nullptr);
    // Disposing sets the icon to null, and drawing with a null icon must not reach the hook. The
    // count therefore stays at 1 from the first draw.
    fid_file_identifier_display_icon_draw(&data, &rect);
    EXPECT_EQ(drawn.size(), 1u) << "nothing without an icon";
    g_drawn = nullptr;
}

TEST_F(FileDisplayTest, TheProgramsOwnFileIsShownWithTheApplicationsName)
{
    dch_hooks.application_name_get = [](char* out) { std::snprintf(out, 256, "Tervaly"); };
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    ASSERT_FALSE(fmi_file_identifier_not_real_file_f(&program));
    // The executable's real name must differ from the scripted one, otherwise the match below
    // could come from the file name and not from the hook.
    ASSERT_STRNE(program.file_name, "Tervaly");
    char name[256];
    ASSERT_EQ(fid_file_identifier_display_name_get_f(nullptr, &program, name, sizeof name), 1);
    EXPECT_STREQ(name, "Tervaly");
    FM_FILE_IDENTIFIER_TYPE other = file_in_dir("walk.ova");
    ASSERT_EQ(fid_file_identifier_display_name_get_f(nullptr, &other, name, sizeof name), 1);
    EXPECT_STREQ(name, "walk.ova");
}

// The size counts bytes and includes the terminator. With size 3 there is room for two bytes, but
// the second would be the first half of the "ä", so only "T" is given. Size 4 holds "T", both
// bytes of "ä" and the terminator.
TEST_F(FileDisplayTest, DisplayNamesAreCutOnACharacterBoundary)
{
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("Tänzerin.ova");   // "ä" is two bytes
    struct name_case {
        int32_t size;
        const char* shown;
    };
    for (const name_case& c : {name_case{1, ""}, name_case{2, "T"}, name_case{3, "T"}, name_case{4, "Tä"},
                               name_case{100000, "Tänzerin.ova"}}) {
        SCOPED_TRACE(c.size);
        // The buffer is exactly as long as the size passed and is filled with 'z', so the
        // terminator has to come from the call itself.
        std::vector<char> out(size_t(c.size), 'z');
        ASSERT_EQ(fid_file_identifier_display_name_get_f(nullptr, &file, out.data(), c.size), 1);
        EXPECT_STREQ(out.data(), c.shown);
    }
    char untouched[4] = "abc";
    // Size 0 leaves no room even for a terminator, so the call must fail and write nothing.
    EXPECT_EQ(fid_file_identifier_display_name_get_f(nullptr, &file, untouched, 0), 0);
    EXPECT_STREQ(untouched, "abc");
}

// ---- previews ----

const char kPng[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x02\x00\x00\x05\x00\x01\x7a\x5e"
    "\xab\x3f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
// The picture contains zero bytes, so its length cannot be found with strlen, and sizeof would
// count the literal's terminator as well.
constexpr int32_t kPngSize = 68;
// A PNG opens with an 8-byte signature followed by the IHDR chunk of 4 + 4 + 13 + 4 = 25 bytes.
// Offset 33 is thus the first place where another chunk may stand, and the test expects the text
// chunks there.
constexpr int32_t kPngHeaderEnd = 33;

// The first three fields decide what the hooks answer; the last three record how they were called.
// Assigning a fresh preview_script resets both halves at once, while g_preview keeps pointing at
// the same object.
struct preview_script {
    uint8_t media = 1;
    const char* picture = kPng;   // null: the views could not make one
    int32_t picture_size = kPngSize;
    int32_t asked = 0;
    void* item = nullptr;
    int16_t max_size = 0;
};
preview_script* g_preview = nullptr;

// Each test saves a small file, calls fmp_file_preview_add and then looks at two things: what the
// scripted view was asked for, and what lies in the thumbnail folder. The hooks reach the script
// through g_preview, which points into the fixture and so must be cleared before the fixture goes
// away.
class FilePreviewTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        g_preview = &script_;
        dch_hooks.media_available = [] { return g_preview->media; };
        dch_hooks.view_item_thumbnail_get = [](void* item, int16_t max_size) -> char** {
            ++g_preview->asked;
            g_preview->item = item;
            g_preview->max_size = max_size;
            // A null picture is passed on as a null handle, which is how the view says it could
            // not draw the item.
            return g_preview->picture ? mm_handle_from_ptr_f(g_preview->picture, g_preview->picture_size) : nullptr;
        };
        write_bytes("walk.ova", "a saved dance");
        file_ = file_in_dir("walk.ova");
        char* url = fiu_file_identifier_url_create_f(&file_);
        ASSERT_NE(url, nullptr);
        url_ = url;
        // The URL is allocated by the document code and belongs to the caller, so it is copied
        // into a string and then released with the matching call.
        mm_pointer_dispose(url);
        cache_ = std::string(std::getenv("XDG_CACHE_HOME")) + "/thumbnails/normal";
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The cache folder lies outside the file being previewed, so it is removed here; otherwise
        // a preview from one test would spoil another's check for an empty cache. The error code
        // form keeps a folder that was never made from throwing.
        std::filesystem::remove_all(cache_, ignored);
        // Lifts the memory limit that one test sets, so it cannot reach the base teardown or later
        // tests.
        mm_test_byte_limit_set(-1);
        g_preview = nullptr;
        DocumentsTest::TearDown();
    }

    std::vector<std::string> cached() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // With the error code form, a missing folder yields an empty range. Tests can therefore
        // expect an empty list whether or not the folder was ever made.
        for (const auto& entry : std::filesystem::directory_iterator(cache_, ignored))
            names.push_back(entry.path().filename());
        return names;
    }

    // The MD5 of the file's URL, from a tool of the system's own.
    std::string md5_of_url() const
    {
        // The URL is an argument to '%s' and not the format itself, so percent escapes in it stay
        // untouched. No newline is added either, since that would change the digest.
        std::string command = "printf '%s' '" + url_ + "' | md5sum";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        char digest[33] = {};
        // md5sum prints the digest first and then a file name, so only the 32 hex digits are read.
        // If the tool fails, the result is shorter and the caller's length check catches it.
        size_t n = std::fread(digest, 1, 32, pipe);
        pclose(pipe);
        return std::string(digest, n);
    }

    preview_script script_;
    FM_FILE_IDENTIFIER_TYPE file_;
    std::string url_;
    std::string cache_;
    int item_ = 0;
};

// Builds a PNG text chunk independently of the code under test: length, type, key, zero byte,
// value and checksum. For the key "Thumb::MTime" and a ten-digit time the data is 12 + 1 + 10 = 23
// bytes, and the whole chunk is 12 bytes longer, 35.
std::string text_chunk(const std::string& key, const std::string& value)
{
    std::string body = "tEXt" + key + std::string(1, '\0') + value;
    std::string chunk;
    auto put = [&](uint32_t v) {
        // PNG numbers are stored with the highest byte first, so the shift runs from 24 down to 0.
        for (int i = 3; i >= 0; --i) chunk.push_back(char(v >> (8 * i)));
    };
    // The length leaves out the four type letters, while the checksum below covers them.
    put(uint32_t(body.size() - 4));
    chunk += body;
    put(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return chunk;
}

TEST_F(FilePreviewTest, APreviewIsKeptInTheThumbnailCacheTaggedWithTheFilesUrlAndTime)
{
    fmp_file_preview_add(&file_, &item_);
    EXPECT_EQ(script_.asked, 1);
    EXPECT_EQ(script_.item, &item_);
    EXPECT_EQ(script_.max_size, 128);
    EXPECT_FALSE(em_error_occurred_f()) << error_text();

    std::string name = md5_of_url() + ".png";
    // 32 hex digits plus ".png". A failed md5sum run stops the test here and does not turn up as a
    // puzzling mismatch further on.
    ASSERT_EQ(name.size(), 36u);
    EXPECT_EQ(cached(), std::vector<std::string>{name}) << "one whole file, no temporary left";
    struct stat info;
    ASSERT_EQ(::stat((cache_ + "/" + name).c_str(), &info), 0);
    // The cache names files by their URL and tags them with it, so the preview must be readable by
    // its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    struct stat dance;
    ASSERT_EQ(::stat(path_of("walk.ova").c_str(), &dance), 0);

    std::ifstream in(cache_ + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The explicit size is needed because building a string from the bare pointer would stop at
    // the first zero byte.
    const std::string png(kPng, size_t(kPngSize));
    // The tags go between the header and the rest of the picture, URL first and time second, and
    // no other byte may change. The time is the saved file's own modification time in whole
    // seconds.
    std::string expected = png.substr(0, kPngHeaderEnd) + text_chunk("Thumb::URI", url_) +
                           text_chunk("Thumb::MTime", std::to_string(int64_t(dance.st_mtime))) +
                           png.substr(kPngHeaderEnd);
    EXPECT_EQ(bytes.str(), expected);
    EXPECT_EQ(url_.rfind("file:///", 0), 0u) << url_;
}

TEST_F(FilePreviewTest, APreviewThatCannotBeMadeIsSkippedSilently)
{
    struct skip_case {
        const char* why;
        void (*arrange)(preview_script&);
        int32_t asked;
    };
    // The last number in each case tells how far the call should get. The first three must stop
    // before the view is asked at all; the last two ask once and then drop the result.
    const skip_case cases[] = {
        {"no media framework", [](preview_script& s) { s.media = 0; }, 0},
        {"no media hook", [](preview_script&) { dch_hooks.media_available = nullptr; }, 0},
        {"less than 250,000 bytes to be had",
         [](preview_script&) { mm_test_byte_limit_set(mm_test_live_bytes_get() + 200000); }, 0},
        {"the views could not draw it", [](preview_script& s) { s.picture = nullptr; }, 1},
        {"what the views gave is no PNG",
         [](preview_script& s) {
             s.picture = "GIF89a and so on, nothing a PNG reader would take for a PNG at all";
             // The size is shorter than the text, so the handle is made from bytes that all exist.
             s.picture_size = 60;
         },
         1},
    };
    for (const skip_case& c : cases) {
        SCOPED_TRACE(c.why);
        script_ = preview_script{};
        // One case clears this hook, so it is set again before each arrangement; otherwise the
        // cases after it would stop at the missing hook and not at their own cause.
        dch_hooks.media_available = [] { return g_preview->media; };
        c.arrange(script_);
        fmp_file_preview_add(&file_, &item_);
        // The limit is lifted before the checks, which may need memory themselves.
        mm_test_byte_limit_set(-1);
        EXPECT_EQ(script_.asked, c.asked);
        EXPECT_TRUE(cached().empty());
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
        EXPECT_EQ(read_bytes("walk.ova"), "a saved dance");
    }
}

// Compares the error count before and after, since a count that stays the same shows the call
// neither cleared the pending error nor added another.
TEST_F(FilePreviewTest, NoPreviewWhileAnErrorIsPendingAndTheErrorStays)
{
    em_error_report(-43, 0);
    int16_t count = em_error_count_get_f();
    fmp_file_preview_add(&file_, &item_);
    EXPECT_EQ(script_.asked, 0);
    EXPECT_EQ(em_error_count_get_f(), count);
    EXPECT_TRUE(cached().empty());
}

// The file must be found missing before the view is asked for a picture, hence the expected count
// of 0.
TEST_F(FilePreviewTest, AFileThatIsNotThereGetsNoPreviewAndLeavesNoError)
{
    FM_FILE_IDENTIFIER_TYPE missing = file_in_dir("never saved.ova");
    fmp_file_preview_add(&missing, &item_);
    EXPECT_EQ(script_.asked, 0);
    EXPECT_TRUE(cached().empty());
    EXPECT_FALSE(em_error_occurred_f()) << error_text();
}

} // namespace
