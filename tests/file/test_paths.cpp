// Path texts: identifiers to and from file-system paths and colon path texts.
#include <cstring>
#include <filesystem>
#include <string>

#include "files_fixture.h"
#include "mm_memory_mgr.h"

namespace {

// The colon path text of a folder path on the root volume: "/:a:b".
std::string colon_text(const std::string& path)
{
    // The first slash of the path becomes the colon after the volume name "/", so "/tmp/x" gives
    // "/:tmp:x". The path must therefore be absolute.
    std::string text = "/";
    for (char c : path) text += c == '/' ? ':' : c;
    return text;
}

} // namespace

// An empty fixture class, so that the path tests form their own suite with the set-up of
// FilesTest.
class PathsTest : public FilesTest {};

TEST_F(PathsTest, IdentifierToPathAndBack)
{
    make_dir("Models");
    write_file("Models/walk.ova", "x");
    // A file, a folder, and a name that does not exist inside a folder that does; the last one
    // takes the failing branch below.
    const char* relative[] = {"Models/walk.ova", "Models", "Models/not yet.ova"};
    for (const char* name : relative) {
        std::string path = dir_ + "/" + name;
        FM_FILE_IDENTIFIER_TYPE identifier;
        fmi_file_identifier_null_set(&identifier);
        // What the disk says is the expected result of the call: a path is taken as an identifier
        // only if the item exists.
        bool exists = std::filesystem::exists(path);
        EXPECT_EQ(fm_file_identifier_path_set_f(&identifier, path.c_str()), exists) << name;
        if (!exists) {
            // Not an item: the whole text, and volume 0.
            EXPECT_EQ(std::string(identifier.file_name), path);
            EXPECT_EQ(+identifier.volume_ref_num, 0);
            // The failed call left no usable folder, so the identifier is built again from its
            // parts. The check after it then shows that a path can be made for a file that does
            // not exist yet.
            identifier = in_dir("not yet.ova", "Models");
        }
        char out[1024];
        ASSERT_TRUE(fm_file_identifier_path_get_f(&identifier, out, sizeof out)) << name;
        EXPECT_EQ(std::string(out), path);
    }
    EXPECT_FALSE(em_error_occurred_f());

    FM_FILE_IDENTIFIER_TYPE walk = in_dir("walk.ova", "Models");
    // Eight bytes cannot hold the full path. The call must fail with the empty text and an error,
    // not hand out the beginning of a path that could name something else.
    char small[8];
    EXPECT_FALSE(fm_file_identifier_path_get_f(&walk, small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(last_code(), FM_ERROR_BAD_NAME);

    // A relative path starts from the default folder.
    FM_FILE_IDENTIFIER_TYPE relative_walk;
    fmi_file_identifier_null_set(&relative_walk);
    EXPECT_TRUE(fm_file_identifier_path_set_f(&relative_walk, "Models/walk.ova"));
    // The relative form must give the same volume, folder and name as the identifier built
    // directly.
    EXPECT_TRUE(fm_file_identifiers_equal(&relative_walk, &walk));

    // Clears the error that the small buffer caused above.
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE root;
    fmi_file_identifier_null_set(&root);
    EXPECT_TRUE(fm_file_identifier_path_set_f(&root, "/"));
    // The root has no parent folder to be named in, so it is known by directory id 1, and its path
    // must come back as a single slash.
    EXPECT_EQ(+root.directory_id, 1);
    char out[16];
    EXPECT_TRUE(fm_file_identifier_path_get_f(&root, out, sizeof out));
    EXPECT_STREQ(out, "/");
}

TEST_F(PathsTest, ColonPathTexts)
{
    make_dir("Models/Deep");
    write_file("Models/walk.ova", "x");
    std::string folder = colon_text(dir_);
    // The last part may be a new name as long as its folders exist. Blanks around the parts are
    // dropped. A text that begins with a colon, or has no colon at all, starts from the default
    // folder instead of a volume.
    struct Case {
        std::string text;
        FM_FILE_IDENTIFIER_TYPE expected;
    } cases[] = {
        {folder + ":Models:walk.ova", in_dir("walk.ova", "Models")},
        {folder + ":Models:new.ova", in_dir("new.ova", "Models")},
        {folder + ":Models:Deep:new.ova", in_dir("new.ova", "Models/Deep")},
        {folder + " : Models : walk.ova ", in_dir("walk.ova", "Models")},
        {":Models:walk.ova", in_dir("walk.ova", "Models")},
        {"walk.ova", in_dir("walk.ova")},
    };
    for (const Case& c : cases) {
        FM_FILE_IDENTIFIER_TYPE identifier;
        fmi_file_identifier_null_set(&identifier);
        // This call returns an error code, 0 for success, while fm_path_name_to_file_id_f below
        // answers the same question with true or false.
        EXPECT_EQ(fm_file_path_to_identifier_f(c.text.c_str(), &identifier), 0) << c.text;
        EXPECT_TRUE(fm_file_identifiers_equal(&identifier, &c.expected)) << c.text << " gave " << identifier.file_name;
        EXPECT_TRUE(fm_path_name_to_file_id_f(c.text.c_str(), &identifier)) << c.text;
    }
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(PathsTest, ColonPathTextFailures)
{
    make_dir("Models");
    std::string folder = colon_text(dir_);
    // Only the last part may be missing: an unknown folder before it gives -43, and an unknown
    // volume gives -35. Texts that cannot be names give -37: the empty text, ".." in the middle or
    // at the end, a part with a slash in it, and a name of 300 bytes.
    struct Case {
        std::string text;
        int16_t code;
    } cases[] = {
        {"", -37},
        {folder + ":Missing:walk.ova", -43},
        {folder + ":..:walk.ova", -37},
        {folder + ":Models:..", -37},
        {folder + ":Models:a/b", -37},
        {"No Such Volume:walk.ova", -35},
        {std::string(300, 'n'), -37},
    };
    for (const Case& c : cases) {
        // Without the reset, entry 0 of the stack would still belong to an earlier case.
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE identifier;
        fmi_file_identifier_null_set(&identifier);
        EXPECT_EQ(fm_file_path_to_identifier_f(c.text.c_str(), &identifier), c.code) << c.text;
        EXPECT_EQ(last_code(), c.code) << c.text;
        EXPECT_EQ(+em_error_stack[0].error_class, EM_CLASS_PLATFORM);
        // Comes after the checks of the error stack, since this second failing call may record
        // errors of its own.
        EXPECT_FALSE(fm_path_name_to_file_id_f(c.text.c_str(), &identifier)) << c.text;
    }
}

TEST_F(PathsTest, FileRecordKeepsSixtyThreeBytes)
{
    // The name has 70 bytes, seven more than the record can hold, so the trip there and back
    // cannot restore it.
    FM_FILE_IDENTIFIER_TYPE identifier = in_dir(std::string(70, 'w'));
    identifier.file_kind = 5;
    FSSpec record;
    fsm_file_identifier_to_FSSpec(&identifier, &record);
    // The record's name is a Pascal string: byte 0 holds the length and the text starts at byte 1.
    EXPECT_EQ(record.name[0], 63);
    EXPECT_EQ(+record.vRefNum, +identifier.volume_ref_num);
    EXPECT_EQ(+record.parID, +identifier.directory_id);
    FM_FILE_IDENTIFIER_TYPE back;
    fmi_file_identifier_null_set(&back);
    fsm_FSSpec_to_file_identifier(&record, &back);
    EXPECT_EQ(std::string(back.file_name), std::string(63, 'w'));
    EXPECT_EQ(+back.directory_id, +identifier.directory_id);
    // The record has no place for the kind, so the 5 set above is lost and comes back as -1.
    EXPECT_EQ(+back.file_kind, -1);

    // A cut never splits a character: 31 two-byte letters and a third byte would not fit.
    std::string accents;
    // Each letter takes two bytes in UTF-8, so 35 of them make 70. A cut at 63 would fall inside
    // letter 32, which leaves 31 letters, or 62 bytes.
    for (int i = 0; i < 35; ++i) accents += "\xC3\xA9";
    identifier = in_dir(accents);
    fsm_file_identifier_to_FSSpec(&identifier, &record);
    EXPECT_EQ(record.name[0], 62);
}

TEST(PathTexts, NativeSeparators)
{
    // Only the backslashes change; the colon after the drive letter stays.
    char path[] = "C:\\Dances\\walk.ova";
    EXPECT_STREQ(fm_file_path_native_make(path), "C:/Dances/walk.ova");
}

TEST_F(PathsTest, ReferencesAndFileUrls)
{
    make_dir("Two Words");
    // The names contain blanks and a percent sign so that the URL checks below need escapes in
    // both the folder and the file name.
    write_file("Two Words/walk 100%.ova", "x");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("walk 100%.ova", "Two Words");
    FSRef reference;
    ASSERT_TRUE(frf_file_identifier_to_FSRef_f(&file, &reference));
    EXPECT_EQ(std::string(reference.path), dir_ + "/Two Words/walk 100%.ova");
    FM_FILE_IDENTIFIER_TYPE back;
    ASSERT_TRUE(frf_FSRef_to_file_identifier_f(&reference, &back));
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &file));
    // A reference and a URL need an existing file, unlike a path text, which can be made for a
    // name that is not there yet.
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.ova");
    EXPECT_FALSE(frf_file_identifier_to_FSRef_f(&missing, &reference));
    EXPECT_EQ(fiu_file_identifier_url_create_f(&missing), nullptr);

    char* url = fiu_file_identifier_url_create_f(&file);
    ASSERT_NE(url, nullptr);
    // A blank becomes %20 and the percent sign itself %25, while the slashes stay as separators.
    EXPECT_EQ(std::string(url), "file://" + dir_ + "/Two%20Words/walk%20100%25.ova");
    ASSERT_TRUE(fiu_url_to_file_identifier_f(url, &back));
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &file));
    // The caller owns the URL text and must give it back with mm_pointer_dispose, after its last
    // use.
    mm_pointer_dispose(url);

    // The host may be left out or be localhost; another host or another scheme is refused. So are
    // an escape cut short, one with digits that are not hexadecimal, and an escaped zero byte,
    // which would end a C string early.
    struct Case {
        std::string url;
        bool taken;
    } cases[] = {
        {"file://localhost" + dir_ + "/Two%20Words/walk%20100%25.ova", true},
        {"http://example.com/walk.ova", false},
        {"file://elsewhere/walk.ova", false},
        {"file:///bad%2", false},
        {"file:///bad%zz", false},
        {"file:///nul%00byte", false},
    };
    for (const Case& c : cases) {
        FM_FILE_IDENTIFIER_TYPE out;
        EXPECT_EQ(fiu_url_to_file_identifier_f(c.url.c_str(), &out), c.taken) << c.url;
        // out is not initialized, so it may be compared only when the URL was taken.
        if (c.taken) {
            EXPECT_TRUE(fm_file_identifiers_equal(&out, &file)) << c.url;
        }
    }
}

