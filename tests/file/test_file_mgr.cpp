// The file manager in a private folder: open files, lines, the catalogue, copies,
// Finder types, aliases and the search, and how each failure is reported.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "fm_internal.h"
#include "tv_dates.h"
#include "ut_utilities.h"

namespace {

constexpr int32_t kTypeTest = fourcc("TEST");
constexpr int32_t kCreatorTest = fourcc("CRTR");

} // namespace

// Adds nothing to the fixture except a suite name of its own; SetUp and TearDown are those of
// FilesTest.
class FileMgrTest : public FilesTest {};

TEST_F(FileMgrTest, CreateWriteReadAndClose)
{
    FM_FILE_IDENTIFIER_TYPE file = in_dir("take.txt");
    // Calls ending in _e return true on failure, so EXPECT_FALSE on them means that the call
    // succeeded.
    EXPECT_FALSE(fm_file_create_e(&file));
    EXPECT_TRUE(fm_file_exists_f(&file));
    // The second argument 0 opens the file so that it can be written; tests that only read pass 1.
    int32_t reference = fm_file_open_f(&file, 0);
    ASSERT_GT(reference, 0);
    EXPECT_EQ(fm_file_write_f(reference, "hello world", 11), 11);
    // The formatted text is " 42!", 4 bytes, which after the 11 of "hello world" puts both the
    // length and the position at 15.
    EXPECT_FALSE(fm_file_printf_e(reference, " %d%s", 42, "!"));
    EXPECT_EQ(fm_file_length_get_f(reference), 15);
    EXPECT_EQ(fm_file_position_get_f(reference), 15);
    // Mode 0 counts from the start, so offset 6 lands on the "w" of "world".
    EXPECT_FALSE(fm_file_position_set_e(reference, 6, 0));
    // Zero-filled, because the read stores 5 bytes without a terminator and EXPECT_STREQ needs
    // one.
    char buffer[16] = {};
    EXPECT_EQ(fm_file_read_f(reference, buffer, 5), 5);
    EXPECT_STREQ(buffer, "world");
    // Mode 2 counts from the end: 15 - 3 = 12.
    EXPECT_FALSE(fm_file_position_set_e(reference, -3, 2));
    EXPECT_EQ(fm_file_position_get_f(reference), 12);
    // Cutting the file at 5 leaves just "hello", which the last check reads back from disk after
    // the close.
    EXPECT_FALSE(fm_file_eof_set(reference, 5));
    EXPECT_EQ(fm_file_length_get_f(reference), 5);
    fm_file_flush(reference);
    fm_file_close(reference);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(read_file("take.txt"), "hello");
}

TEST_F(FileMgrTest, ReadingPastTheEndGivesWhatIsThereAndEndOfFile)
{
    write_file("short", "abc");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("short");
    int32_t reference = fm_file_open_f(&file, 1);
    ASSERT_GT(reference, 0);
    char buffer[10];
    // A short read does two things at once: it returns the 3 bytes that were there and records an
    // end-of-file error. A caller that treats any error as "nothing read" would lose those bytes.
    EXPECT_EQ(fm_file_read_f(reference, buffer, 10), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_EQ(last_code(), FM_ERROR_END_OF_FILE);
    // The unary plus makes a plain value of the field, so the macro does not bind a reference to
    // the field itself.
    EXPECT_EQ(+em_error_stack[0].error_class, EM_CLASS_PLATFORM);
    fm_file_close(reference);
}

TEST_F(FileMgrTest, LinesAsTheyAreRead)
{
    // The size includes the terminator, so with 5 a line holds at most 4 characters and
    // "0123456789" comes back as "0123", "4567", "89". A carriage return and a line feed each end
    // a line on their own, which is why "\r\n" gives an extra empty line. A line end at the very
    // end of the file adds no empty line after it, and an empty file gives no lines at all.
    struct Case {
        const char* bytes;
        int16_t size;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb", 256, {"a", "", "b"}},
        {"one\ntwo\n", 256, {"one", "two"}},
        {"0123456789", 5, {"0123", "4567", "89"}},
        {"last line without end", 256, {"last line without end"}},
        {"\r\r", 256, {"", ""}},
        {"", 256, {}},
    };
    for (const Case& c : cases) {
        write_file("lines", c.bytes);
        FM_FILE_IDENTIFIER_TYPE file = in_dir("lines");
        int32_t reference = fm_file_open_f(&file, 1);
        ASSERT_GT(reference, 0);
        std::vector<std::string> lines;
        // Must be at least as large as the largest size in the table, 256.
        char buffer[256];
        while (char* line = fm_file_gets_f(reference, buffer, c.size)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        fm_file_close(reference);
        // Reaching the end through fm_file_gets_f is the normal way out of the loop and records
        // nothing, unlike a short fm_file_read_f.
        EXPECT_FALSE(em_error_occurred_f()) << c.bytes;
    }
}

TEST_F(FileMgrTest, OpeningFailuresAreReportedWithTheSystemsText)
{
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.ova");
    EXPECT_EQ(fm_file_open_f(&missing, 0), -1);
    EXPECT_EQ(last_code(), FM_ERROR_NOT_FOUND);
    EXPECT_EQ(+em_error_stack[0].error_class, EM_CLASS_PLATFORM);
    EXPECT_NE(last_message().find("No such file or directory"), std::string::npos) << last_message();

    // Starts the second half with an empty stack, so that last_code() cannot be answered by the
    // error of the missing file.
    em_error_reset();
    make_dir("folder");
    FM_FILE_IDENTIFIER_TYPE folder = in_dir("folder");
    EXPECT_EQ(fm_file_open_f(&folder, 1), -1);
    // A folder under the name counts as no file: opening reports not found, and fm_file_exists_f
    // says false although the entry is there.
    EXPECT_EQ(last_code(), FM_ERROR_NOT_FOUND);
    EXPECT_FALSE(fm_file_exists_f(&folder));
}

TEST_F(FileMgrTest, FilesBeyondThirtyTwoBitsAreRefused)
{
    // A sparse file of 2 GB: its length does not fit the 32-bit positions.
    int fd = ::open((dir_ + "/huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The cast comes before the addition, so INT32_MAX + 1 = 2147483648 is computed in off_t and
    // does not overflow an int. That is one byte more than the largest signed 32-bit length.
    ASSERT_EQ(::ftruncate(fd, off_t(INT32_MAX) + 1), 0);
    ::close(fd);
    FM_FILE_IDENTIFIER_TYPE huge = in_dir("huge");
    EXPECT_EQ(fm_file_open_f(&huge, 1), -1);
    EXPECT_EQ(last_code(), -36);
    EXPECT_NE(last_message().find("2 GB"), std::string::npos);

    em_error_reset();
    write_file("edge", "");
    FM_FILE_IDENTIFIER_TYPE edge = in_dir("edge");
    int32_t reference = fm_file_open_f(&edge, 0);
    ASSERT_GT(reference, 0);
    // Moving far beyond the end of an empty file is allowed; only the write that follows is
    // refused. From 2147483645, 4 bytes would end at 2147483649, past INT32_MAX = 2147483647. The
    // result 0 shows that the write is refused whole, not cut down to the 2 bytes that would still
    // fit.
    EXPECT_FALSE(fm_file_position_set_e(reference, INT32_MAX - 2, 0));
    EXPECT_EQ(fm_file_write_f(reference, "abcd", 4), 0);
    EXPECT_EQ(last_code(), -36);
    fm_file_close(reference);
}

TEST_F(FileMgrTest, CreateReplacesAFileAndRefusesAFolder)
{
    write_file("walk.ova", "old contents");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("walk.ova");
    file.file_kind = 1;
    EXPECT_FALSE(fm_file_create_e(&file));
    // Creating over an existing file succeeds and empties it, so a caller that wants to keep the
    // old contents has to check first.
    EXPECT_EQ(read_file("walk.ova"), "");
    // Without the kind's type resource a new file is typed as text.
    int32_t type = 0, creator = 0;
    EXPECT_FALSE(fm_file_type_and_creator_get_e(&file, &type, &creator));
    EXPECT_EQ(type, int32_t(fourcc("TEXT")));
    EXPECT_EQ(creator, int32_t(fourcc("????")));

    make_dir("taken");
    FM_FILE_IDENTIFIER_TYPE taken = in_dir("taken");
    // A folder is not replaced: the call fails with the duplicate code and the folder stays.
    EXPECT_TRUE(fm_file_create_e(&taken));
    EXPECT_EQ(+em_error_stack[0].code, FM_ERROR_DUPLICATE);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/taken"));
}

TEST_F(FileMgrTest, UnsafeNamesAreRefused)
{
    make_dir("inner");
    write_file("secret", "keep");
    // From inside "inner", "../secret" would reach the file written above and ".." the test's own
    // folder, so the checks after the loop would notice if one of these names were followed.
    const char* names[] = {".", "..", "../secret", "a/b", ""};
    for (const char* name : names) {
        // Drops the errors of the previous name, so the code checked below must come from this
        // one's create call.
        em_error_reset();
        // in_dir copies the name as it is, which leaves the refusal to the file manager.
        FM_FILE_IDENTIFIER_TYPE file = in_dir(name, "inner");
        EXPECT_TRUE(fm_file_create_e(&file)) << name;
        EXPECT_EQ(last_code(), FM_ERROR_BAD_NAME) << name;
        EXPECT_EQ(fm_file_open_f(&file, 1), -1) << name;
        EXPECT_FALSE(fm_file_exists_f(&file)) << name;
        // The result is not checked here; what matters is that "secret" and "inner" are still
        // there after the loop.
        fm_file_delete_e(&file);
    }
    EXPECT_EQ(read_file("secret"), "keep");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/inner"));
}

TEST_F(FileMgrTest, DeleteIsSilent)
{
    write_file("gone", "x");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("gone");
    EXPECT_FALSE(fm_file_delete_e(&file));
    EXPECT_FALSE(fm_file_exists_f(&file));
    // The second delete finds no file and still counts as success, with nothing on the error
    // stack.
    EXPECT_FALSE(fm_file_delete_e(&file));
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FileMgrTest, CopyMakesAndReplacesFiles)
{
    write_file("source.ova", "dance data");
    FM_FILE_IDENTIFIER_TYPE source = in_dir("source.ova");
    EXPECT_FALSE(fm_file_type_and_creator_set_e(&source, kTypeTest, kCreatorTest));
    make_dir("sub");
    // The destination need not exist, but its folder must, because in_dir looks up the folder's
    // id.
    FM_FILE_IDENTIFIER_TYPE fresh = in_dir("copy.ova", "sub");
    EXPECT_FALSE(fm_file_copy_e(&source, &fresh));
    EXPECT_EQ(read_file("sub/copy.ova"), "dance data");
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(&fresh, &type, &creator);
    // The copy carries the type and creator of the source as well as its bytes.
    EXPECT_EQ(type, kTypeTest);
    EXPECT_EQ(creator, kCreatorTest);

    // Longer than the 10 bytes of the source on purpose: if the copy wrote over the old file
    // without shortening it, the tail of this text would remain.
    write_file("old.ova", "older and longer contents");
    FM_FILE_IDENTIFIER_TYPE old = in_dir("old.ova");
    EXPECT_FALSE(fm_file_copy_e(&source, &old));
    EXPECT_EQ(read_file("old.ova"), "dance data");

    // Onto itself nothing happens.
    EXPECT_FALSE(fm_file_copy_e(&source, &source));
    EXPECT_EQ(read_file("source.ova"), "dance data");
    // No temporary file is left behind.
    int entries = 0;
    // Adds 1 for each name that starts with a dot. Only the test's folder itself is looked at, not
    // "sub".
    for (auto& entry : std::filesystem::directory_iterator(dir_)) entries += entry.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0);
}

TEST_F(FileMgrTest, CopyThatCannotHappenIsReportedAndKeepsTheDestination)
{
    write_file("keep.ova", "precious");
    FM_FILE_IDENTIFIER_TYPE destination = in_dir("keep.ova");
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing.ova");
    // The source is missing, so the copy must fail before the existing destination is touched.
    EXPECT_TRUE(fm_file_copy_e(&missing, &destination));
    EXPECT_EQ(last_code(), FM_ERROR_NOT_FOUND);
    EXPECT_EQ(read_file("keep.ova"), "precious");

    em_error_reset();
    write_file("source.ova", "data");
    FM_FILE_IDENTIFIER_TYPE source = in_dir("source.ova");
    FM_FILE_IDENTIFIER_TYPE unsafe = in_dir("../escape.ova");
    EXPECT_TRUE(fm_file_copy_e(&source, &unsafe));
    EXPECT_EQ(last_code(), FM_ERROR_BAD_NAME);

    em_error_reset();
    make_dir("folder");
    FM_FILE_IDENTIFIER_TYPE folder = in_dir("folder");
    // As with fm_file_create_e, a folder in the destination's place is reported as a duplicate and
    // left alone.
    EXPECT_TRUE(fm_file_copy_e(&source, &folder));
    EXPECT_EQ(last_code(), FM_ERROR_DUPLICATE);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/folder"));
}

TEST_F(FileMgrTest, TypesOfFoldersVolumesAndTheComputer)
{
    make_dir("Tool");
    FM_FILE_IDENTIFIER_TYPE folder = in_dir("Tool");
    // Starting from 1 shows that the call really stores the 0 expected for the creator.
    int32_t type = 1, creator = 1;
    EXPECT_FALSE(fm_file_type_and_creator_get_e(&folder, &type, &creator));
    EXPECT_EQ(type, int32_t(fourcc("fdrp")));
    EXPECT_EQ(creator, 0);

    FM_FILE_IDENTIFIER_TYPE volume;
    fmi_file_identifier_null_set(&volume);
    vol_file_volume_indentifier_get_f(&folder, &volume);
    // A whole volume is told from a folder on it by directory id 1.
    EXPECT_EQ(+volume.directory_id, 1);
    fm_file_type_and_creator_get_e(&volume, &type, &creator);
    EXPECT_EQ(type, int32_t(fourcc("hdsk")));

    FM_FILE_IDENTIFIER_TYPE computer;
    vol_desktop_indentifier_get_f(&computer);
    fm_file_type_and_creator_get_e(&computer, &type, &creator);
    EXPECT_EQ(type, int32_t(fourcc("DESK")));

    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing");
    fm_file_type_and_creator_get_e(&missing, &type, &creator);
    // A missing item gives type 0 and no error, so callers have to test the type to notice it.
    EXPECT_EQ(type, 0);
    EXPECT_FALSE(em_error_occurred_f());

    if (::geteuid() != 0) {   // the superuser reads every folder
        // With mode 0 the folder cannot be listed, which gives it a type of its own, yet it still
        // exists, since finding it only needs access to its parent. The mode is restored at the
        // end of the block so that remove_all in TearDown can open the folder; a failure there
        // would go unseen because its error is ignored.
        make_dir("closed");
        ::chmod((dir_ + "/closed").c_str(), 0);
        FM_FILE_IDENTIFIER_TYPE closed = in_dir("closed");
        fm_file_type_and_creator_get_e(&closed, &type, &creator);
        EXPECT_EQ(type, int32_t(fourcc("fdna")));
        EXPECT_TRUE(dir_file_exists_f(&closed));
        ::chmod((dir_ + "/closed").c_str(), 0700);
    }
}

TEST_F(FileMgrTest, InformationFlagsAndAliases)
{
    write_file("target.ova", "x");
    make_dir("folder");
    std::filesystem::create_symlink(dir_ + "/target.ova", dir_ + "/alias");
    std::filesystem::create_symlink(dir_ + "/folder", dir_ + "/folder alias");
    FM_FILE_IDENTIFIER_TYPE target = in_dir("target.ova"), alias = in_dir("alias");
    // No file named ".hidden" is created, so the visibility check below gets a dotted name with
    // nothing behind it.
    FM_FILE_IDENTIFIER_TYPE folder_alias = in_dir("folder alias"), hidden = in_dir(".hidden");

    EXPECT_FALSE(fm_file_is_alias_get_f(&target));
    EXPECT_TRUE(fm_file_is_alias_get_f(&alias));
    EXPECT_TRUE(fm_file_visable_get_f(&target));
    EXPECT_FALSE(fm_file_visable_get_f(&hidden));
    EXPECT_FALSE(fm_file_stationery_get_f(&target));

    // Resolving rewrites the identifier it is given, so a copy is passed and alias itself stays
    // unchanged.
    FM_FILE_IDENTIFIER_TYPE resolved = alias;
    EXPECT_TRUE(fm_alias_file_resolve_f(&resolved));
    EXPECT_TRUE(fm_file_identifiers_equal(&resolved, &target));
    FM_FILE_IDENTIFIER_TYPE not_alias = target;
    // False here means that there was nothing to resolve.
    EXPECT_FALSE(fm_alias_file_resolve_f(&not_alias));

    // An alias of a folder is a file that leads to the folder.
    EXPECT_TRUE(fm_file_exists_f(&folder_alias));
    EXPECT_FALSE(dir_directory_file_identifier_f(&folder_alias));
    DIR_DIRECTORY_IDENTIFIER_TYPE through;
    EXPECT_FALSE(dir_file_to_directory_identifier_f(&folder_alias, &through));
    int32_t folder_id = 0;
    // Looks up the id of the real folder by name in its parent; the id reached through the alias
    // must be the same one.
    EXPECT_TRUE(fm_directory_id_get_f(+target.volume_ref_num, +target.directory_id, "folder", &folder_id));
    EXPECT_EQ(+through.directory_id, folder_id);

    CInfoPBRec info;
    EXPECT_EQ(fm_file_info_get_f(&target, &info), 0);
    // Bit 0x10 is clear for this plain file, and its length is the 1 byte written above.
    EXPECT_EQ(info.attributes & 0x10, 0);
    EXPECT_EQ(info.data_length, 1);
    EXPECT_EQ(info.parent_id, +target.directory_id);
    FM_FILE_IDENTIFIER_TYPE missing = in_dir("missing");
    // The failure comes back as the return value and is not put on the error stack, as the last
    // check confirms.
    EXPECT_EQ(fm_file_info_get_f(&missing, &info), FM_ERROR_NOT_FOUND);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(FileMgrTest, ReferenceNumberOfAnOpenFile)
{
    write_file("open.ova", "x");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("open.ova"), missing = in_dir("missing");
    // The answer has three cases: 0 for a file that exists but is not open, its reference while it
    // is open, and -1 for a file that does not exist.
    EXPECT_EQ(fm_reference_number_get_f(&file), 0);
    int32_t reference = fm_file_open_f(&file, 1);
    EXPECT_EQ(fm_reference_number_get_f(&file), reference);
    EXPECT_EQ(fm_file_volume_ref_get_f(reference), +file.volume_ref_num);
    fm_file_close(reference);
    EXPECT_EQ(fm_reference_number_get_f(&file), 0);
    EXPECT_EQ(fm_reference_number_get_f(&missing), -1);
}

TEST_F(FileMgrTest, ClosingLeavesNoErrorButOtherUsesOfABadReferenceReport)
{
    // Closing a reference that was never opened is ignored, so clean-up code may close without
    // checking first.
    fm_file_close(999);
    fm_file_close(-1);
    EXPECT_FALSE(em_error_occurred_f());
    // The null buffer is harmless only because the reference is refused before any byte is stored.
    EXPECT_EQ(fm_file_read_f(999, nullptr, 4), 0);
    EXPECT_EQ(last_code(), -51);
}

TEST_F(FileMgrTest, DiskSpaceForAFileThatExists)
{
    write_file("doc.ova", std::string(100, 'x'));
    FM_FILE_IDENTIFIER_TYPE file = in_dir("doc.ova");
    // Asks for as many bytes as the file already holds, then for none; both must be granted.
    EXPECT_TRUE(fm_file_disk_space_check_f(&file, 100));
    EXPECT_TRUE(fm_file_disk_space_check_f(&file, 0));
    FM_FILE_IDENTIFIER_TYPE nowhere;
    // A null identifier names no place to measure, so the answer is false, and this time an error
    // is recorded.
    fmi_file_identifier_null_set(&nowhere);
    EXPECT_FALSE(fm_file_disk_space_check_f(&nowhere, 1));
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(FileMgrTest, DefaultFolder)
{
    make_dir("work");
    // No file "x" is created; only the volume and directory of the identifier matter to
    // fm_default_set_e.
    FM_FILE_IDENTIFIER_TYPE work = in_dir("x", "work");
    EXPECT_FALSE(fm_default_set_e(&work));
    FM_FILE_IDENTIFIER_TYPE got;
    fmi_file_identifier_null_set(&got);
    // Filled beforehand to show that fm_default_get_e sets the volume and directory but leaves the
    // file name alone.
    std::strcpy(got.file_name, "untouched");
    EXPECT_FALSE(fm_default_get_e(&got));
    EXPECT_EQ(+got.volume_ref_num, +work.volume_ref_num);
    EXPECT_EQ(+got.directory_id, +work.directory_id);
    EXPECT_STREQ(got.file_name, "untouched");
}

namespace {

// Shared between a search and its callback: seen collects the names in the order they are offered,
// and wanted is the name at which the callback stops the search.
struct SearchLog {
    std::vector<std::string> seen;
    std::string wanted;
};

// Called by fm_file_search_f for each item it offers. The last argument is the caller's SearchLog
// pointer carried as an integer, so the log must outlive the search. Returning 0 goes on; 7 ends
// the search and becomes its result. Folders are logged with a trailing slash to tell them from
// files.
int16_t search_test(FM_FILE_IDENTIFIER_TYPE* item, int32_t type, int32_t, intptr_t data)
{
    auto* log = reinterpret_cast<SearchLog*>(data);
    log->seen.push_back(std::string(item->file_name) + (type == int32_t(fourcc("fdrp")) ? "/" : ""));
    return log->wanted == item->file_name ? 7 : 0;
}

} // namespace

TEST_F(FileMgrTest, SearchGoesDepthFirstAndSeesFoldersFirst)
{
    make_dir("b/inner");
    write_file("a.txt", "");
    write_file("b/inner/deep.ova", "");
    write_file("c.txt", "");
    DIR_DIRECTORY_IDENTIFIER_TYPE root;
    // The name "x" is a placeholder; only the folder part is used to build root.
    FM_FILE_IDENTIFIER_TYPE root_id = in_dir("x");
    dir_file_identifier_directory_get_f(&root_id, &root);

    SearchLog log{{}, "deep.ova"};
    FM_FILE_IDENTIFIER_TYPE found;
    fmi_file_identifier_null_set(&found);
    // With 1 as the fourth argument the search enters folders. It offers "b/" before what is
    // inside it and finishes "b" before moving on, so it stops at "deep.ova" and never reaches
    // "c.txt". The matching item is stored in found.
    EXPECT_EQ(fm_file_search_f(&root, search_test, reinterpret_cast<intptr_t>(&log), 1, &found), 7);
    EXPECT_STREQ(found.file_name, "deep.ova");
    EXPECT_EQ(log.seen, (std::vector<std::string>{"a.txt", "b/", "inner/", "deep.ova"}));

    SearchLog flat{{}, "deep.ova"};
    // With 0 it stays in the root folder: "b/" is offered but not entered, nothing matches, and
    // the result is 2 once the entries run out.
    EXPECT_EQ(fm_file_search_f(&root, search_test, reinterpret_cast<intptr_t>(&flat), 0, &found), 2);
    EXPECT_EQ(flat.seen, (std::vector<std::string>{"a.txt", "b/", "c.txt"}));
}

TEST_F(FileMgrTest, Dates)
{
    write_file("dated", "x");
    FM_FILE_IDENTIFIER_TYPE file = in_dir("dated"), missing = in_dir("missing");
    ut_date_time_type created{}, modified{};
    ASSERT_TRUE(fm_file_dates_get_f(&file, &created, &modified));
    uint32_t now = tv_seconds_now();
    ut_date_time_type today{};
    ut_secs_to_date(now, &today);
    EXPECT_EQ(modified.year, today.year);
    EXPECT_GE(created.year, 1970);
    // Either date may be passed as null when the caller does not need it.
    EXPECT_TRUE(fm_file_dates_get_f(&file, nullptr, &modified));
    // A missing file is told by the false result alone; no error is recorded.
    EXPECT_FALSE(fm_file_dates_get_f(&missing, &created, nullptr));
    EXPECT_FALSE(em_error_occurred_f());
}

// A plain TEST, since the mapping needs no folder or files and so skips the work of
// FilesTest::SetUp.
TEST(FileErrors, SystemErrorsMapToThePlatformCodes)
{
    // Several system errors share one code: ENOSPC and EDQUOT both give -34, ENOENT and EISDIR
    // both give -43. The text stays that of the system, so it still tells them apart.
    const struct {
        int error_number;
        int16_t code;
    } cases[] = {
        {ENOENT, -43}, {ENOSPC, -34}, {EDQUOT, -34}, {EEXIST, -48}, {ENAMETOOLONG, -37},
        {EACCES, -5000}, {EPERM, -5000}, {EROFS, -44}, {ENOTDIR, -120}, {EMFILE, -42},
        {EISDIR, -43}, {EBUSY, -47}, {EIO, -36},
    };
    for (const auto& c : cases) {
        pl::file_status status = pl::file_status_from_errno(c.error_number);
        EXPECT_EQ(status.code, c.code) << c.error_number;
        EXPECT_EQ(status.text, std::strerror(c.error_number));
    }
}

TEST(FileErrors, ReportsCarryTheSystemsText)
{
    // A default-made status means success: the report returns false and adds nothing to the stack.
    EXPECT_FALSE(fm_status_report(pl::file_status{}));
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_TRUE(fm_status_report(pl::file_status_from_errno(ENOSPC)));
    // The count of 1 holds only if the stack was empty when the test began.
    ASSERT_EQ(em_number_of_errors, 1);
    EXPECT_EQ(+em_error_stack[0].code, -34);
    EXPECT_EQ(+em_error_stack[0].error_class, EM_CLASS_PLATFORM);
    std::string message = em_error_stack[0].message;
    // The message joins two parts: the manager's own sentence and, in brackets, the system's text.
    EXPECT_NE(message.find("The disk is full."), std::string::npos) << message;
    EXPECT_NE(message.find("(No space left on device)"), std::string::npos) << message;

    // With the stack full, the newest record still gets its own text.
    for (int i = 0; i < 12; ++i) fm_status_report(pl::file_status_from_errno(i % 2 ? ENOENT : EEXIST));
    // With the ENOSPC above, 1 + 12 = 13 reports are made, but the count stops at EM_STACK_SIZE.
    // The first record stays at the bottom, while the last report, i = 11, is odd and so ENOENT,
    // and is found in the top slot.
    EXPECT_EQ(em_number_of_errors, EM_STACK_SIZE);
    EXPECT_NE(std::string(em_error_stack[0].message).find("No space left"), std::string::npos);
    EXPECT_NE(std::string(em_error_stack[EM_STACK_SIZE - 1].message).find("No such file"), std::string::npos);
}

TEST_F(FileMgrTest, APipeUnderAFilesNameIsNotOpened)
{
    // Opening a pipe for reading normally waits for a writer, so a manager that opened it like a
    // file would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ + "/pipe.ova").c_str(), 0600), 0);
    FM_FILE_IDENTIFIER_TYPE pipe = in_dir("pipe.ova");
    EXPECT_EQ(fm_file_open_f(&pipe, 1), -1);   // returns at once, no writer needed
    EXPECT_EQ(last_code(), -50);
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE copy = in_dir("copy.ova");
    EXPECT_TRUE(fm_file_copy_e(&pipe, &copy));
    // The refused copy must not leave an empty destination behind.
    EXPECT_FALSE(fm_file_exists_f(&copy));
}
