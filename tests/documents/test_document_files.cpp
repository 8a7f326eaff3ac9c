/*
 * Checks what saving and opening documents do to real files. The tests make documents through the
 * fixture, save them into the private folder and compare the raw bytes with a header built by
 * be_header, or damage those bytes and expect the open to be refused. Another group makes a save
 * fail midway, by way of failing_save in the kind's function table, and checks that the file on
 * disk and the document's tie to it survive. The rest cover opening a file twice, save-as through
 * scripted dialogs, and saving all changed documents.
 */
#include <sys/stat.h>

#include <string>

#include "documents_fixture.h"
#include "dt_data.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "pf_preferences.h"
#include "pl_presenters.h"

namespace {

// Builds the 10-byte file header the tests expect: the kind in bytes 2 and 3 and the stamp in
// bytes 6 to 9, high byte first, the others zero. A stamp of 0x01020304 gives 01 02 03 04, so byte
// 9 holds its lowest part. The casts to unsigned make negative kinds well defined: -7 becomes
// 0xFFF9 and is stored as FF F9.
std::string be_header(int16_t kind, int32_t stamp)
{
    std::string bytes(10, '\0');
    bytes[2] = char(uint16_t(kind) >> 8);
    bytes[3] = char(kind);
    for (int i = 0; i < 4; ++i) bytes[size_t(6 + i)] = char(uint32_t(stamp) >> (24 - 8 * i));
    return bytes;
}

using DocumentFiles = DocumentsTest;

TEST_F(DocumentFiles, ASavedGenericDocumentIsTheHeaderAndTheTreesImage)
{
    int32_t id = generic_document_make();
    // Four different bytes in the stamp, so that a wrong byte order would show in the header.
    dc_document_undo_set(id, 0x01020304);
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("walk.rec");
    ASSERT_EQ(dc_document_save_as_file_e(id, &file), 0) << error_text();

    // The header, then one tree image that ends where the file ends.
    std::string bytes = read_bytes("walk.rec");
    // Must stop the test here: with fewer than 10 bytes the unsigned subtraction below would wrap
    // to a huge length.
    ASSERT_GT(bytes.size(), 10u);
    EXPECT_EQ(bytes.substr(0, 10), be_header(DC_DOCUMENT_KIND_GENERIC, 0x01020304));
    int32_t used = 0;
    DT_DATA_HEADER_TYPE_STRUCT** image =
        dt_data_memory_read_f(bytes.data() + 10, int32_t(bytes.size() - 10), &used);
    ASSERT_NE(image, nullptr) << error_text();
    // The tree's image must use up the whole rest of the file; a smaller count would mean stray
    // bytes after it.
    EXPECT_EQ(size_t(used), bytes.size() - 10);
    dt_data_dispose(image);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"walk.rec"});   // no temporary file left
    EXPECT_TRUE((*dc_document_hndl_get_f(id))->has_file);
    EXPECT_EQ(dc_file_document_kind_get_f(&file), DC_DOCUMENT_KIND_GENERIC);

    // Read back as a new document: the stamp and the tree come back.
    dc_document_dispose(id);
    int32_t again = dc_document_open(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(again, 0);
    EXPECT_EQ(dc_document_command_stamp_last_get_f(again), 0x01020304);
    DT_DATA_HEADER_TYPE_STRUCT** read = dt_data_hndl(dc_document_data_hndl_get_f(again));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dt_data_kind_get_f(read), DT_DATA_KIND_PREFERENCES_DIRECTORY);
    // The tree carries the id of the document it now belongs to, whatever id it was saved under.
    EXPECT_EQ(dt_data_id_get_f(read), again);
    auto* general = reinterpret_cast<PF_PREFERENCES_TYPE*>(*dt_data_field_hndl_get_f(read, DT_DATA_KIND_PREFERENCES));
    EXPECT_DOUBLE_EQ(+general->units, 3.3);
    EXPECT_FALSE(em_error_occurred_f());
}

// Each case spoils one thing in a good file and expects its own error code, no document left in
// the table, and -2 when the file is asked for its kind. The body is kept as good.substr(10) where
// just the header is at fault, so the refusal can come from nothing else.
TEST_F(DocumentFiles, DamagedFilesAreRefusedWithTheirReason)
{
    int32_t id = generic_document_saved("good.rec");
    dc_document_dispose(id);
    std::string good = read_bytes("good.rec");
    struct Case {
        const char* name;
        std::string bytes;
        int32_t code;
        int16_t error_class;
    } cases[] = {
        {"interrupted", be_header(DC_FILE_KIND_SAVING, 5) + good.substr(10), DC_ERROR_INTERRUPTED_SAVE, EM_CLASS_DOCUMENT},
        {"kind nine", be_header(9, 5) + good.substr(10), DC_ERROR_KIND_UNKNOWN, EM_CLASS_DOCUMENT},
        {"negative kind", be_header(-7, 5) + good.substr(10), DC_ERROR_KIND_UNKNOWN, EM_CLASS_DOCUMENT},
        {"no owner yet", be_header(DC_DOCUMENT_KIND_DANCE, 5) + good.substr(10), DC_ERROR_KIND_UNKNOWN,
         EM_CLASS_DOCUMENT},
        {"short header", good.substr(0, 6), -39, EM_CLASS_PLATFORM},
        {"truncated body", good.substr(0, good.size() - 3), DC_ERROR_NOT_MADE, EM_CLASS_DOCUMENT},
    };
    for (const Case& c : cases) {
        write_bytes(c.name, c.bytes);
        FM_FILE_IDENTIFIER_TYPE file = file_in_dir(c.name);
        // Clears the errors of the case before, so that last_error reports this one's.
        em_error_reset();
        EXPECT_EQ(dc_document_open(&file, DC_OPEN_READ_WRITE), -1) << c.name;
        EXPECT_EQ(last_error(), std::make_pair(c.code, c.error_class)) << c.name;
        EXPECT_EQ(dc_document_find_f(DC_DOCUMENT_FIND_FROM_START, -1), -1) << c.name << ": a document was left";
        EXPECT_EQ(dc_file_document_kind_get_f(&file), -2) << c.name;
    }
}

// Asking for a file's kind looks past the header into the record behind it. The "job" case keeps a
// generic body under a job header and still passes, so the answer comes from the header, while the
// body only has to be well formed. The damaged bytes 13 and 17 are the record's fourth and eighth,
// counting from the end of the 10-byte header.
TEST_F(DocumentFiles, KindOfAFileChecksTheFirstRecord)
{
    int32_t id = generic_document_saved("good.rec");
    dc_document_dispose(id);
    std::string good = read_bytes("good.rec");
    std::string bad_size = good;
    bad_size[13] = char(bad_size[13] + 1);   // the record's size no longer adds up
    std::string bad_header = good;
    bad_header[17] = 50;   // a header size that is neither form
    struct Case {
        const char* name;
        std::string bytes;
        int16_t kind;
    } cases[] = {
        {"whole", good, DC_DOCUMENT_KIND_GENERIC},
        {"job", be_header(DC_DOCUMENT_KIND_JOB, 1) + good.substr(10), DC_DOCUMENT_KIND_JOB},
        {"short", good.substr(0, 93), -2},
        {"size", bad_size, -2},
        {"header", bad_header, -2},
        {"saving", be_header(DC_FILE_KIND_SAVING, 1) + good.substr(10), -2},
    };
    for (const Case& c : cases) {
        write_bytes(c.name, c.bytes);
        FM_FILE_IDENTIFIER_TYPE file = file_in_dir(c.name);
        EXPECT_EQ(dc_file_document_kind_get_f(&file), c.kind) << c.name;
    }
    FM_FILE_IDENTIFIER_TYPE missing = file_in_dir("missing");
    EXPECT_EQ(dc_file_document_kind_get_f(&missing), -2);
}

// Stands in for the save function of a kind. The table stores it through a cast, so the compiler
// can't check its parameters; they have to be kept in step by hand with how the save calls it. A
// result other than 0 means failure, and the error it reports is the one the caller is expected to
// find on the stack.
uint8_t failing_save(int32_t id, int32_t file_reference)
{
    // Half a body, then a failure, as a full disk would give.
    fm_file_write_f(file_reference, "partial", 7);
    em_error_report(-34, EM_CLASS_PLATFORM);
    return 1;
}

// First a save that breaks off after 7 bytes, then a good one on the same document. After the
// failure the old bytes must be untouched, no second file may remain in the folder, and the
// document must still count as changed, or the user's work could be dropped at closing without a
// question.
TEST_F(DocumentFiles, ASaveThatFailsMidwayLeavesTheOldFileWhole)
{
    int32_t id = generic_document_saved("walk.rec");
    std::string before = read_bytes("walk.rec");
    ::chmod(path_of("walk.rec").c_str(), 0640);
    // The entry with -1 ends the table. Being static, the table outlives the call that registers
    // it.
    static const FN_TABLE_RECORD_TYPE failing[] = {
        {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&failing_save)}, {-1, nullptr}};
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_GENERIC, failing);
    dc_document_changed_set(id);
    EXPECT_EQ(dc_document_save_existing_e(id), 1);
    EXPECT_EQ(last_error(), std::make_pair(int32_t(-34), int16_t(EM_CLASS_PLATFORM)));
    EXPECT_EQ(read_bytes("walk.rec"), before);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"walk.rec"});
    EXPECT_TRUE(dc_document_changed_get_f(id));

    // The document still works on its old file: a later good save replaces it and
    // keeps its permissions.
    em_error_reset();
    // Passing nullptr takes the failing table away, so the next save goes through the ordinary
    // function again.
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_GENERIC, nullptr);
    dc_document_undo_set(id, 77);
    EXPECT_EQ(dc_document_save_e(id), 0);
    EXPECT_FALSE(dc_document_changed_get_f(id));
    std::string after = read_bytes("walk.rec");
    EXPECT_EQ(after.substr(0, 10), be_header(DC_DOCUMENT_KIND_GENERIC, 77));
    struct stat info;
    ASSERT_EQ(::stat(path_of("walk.rec").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions set by chmod above.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The document's open file is the new one.
    char check[10];
    // Read after the save, not before, because the document may by then hold another open file.
    // Reading the new stamp of 77 through it shows that it doesn't still point at the replaced
    // one.
    int32_t reference = (*dc_document_hndl_get_f(id))->file_reference;
    ASSERT_FALSE(fm_file_position_set_e(reference, 0, 0));
    ASSERT_EQ(fm_file_read_f(reference, check, 10), 10);
    EXPECT_EQ(std::string(check, 10), be_header(DC_DOCUMENT_KIND_GENERIC, 77));
}

// Deleting the general record makes the tree smaller, so the second save writes fewer bytes than
// walk.rec already holds. If the old tail stayed behind, the file would keep its former length and
// differ from a fresh save of the same tree.
TEST_F(DocumentFiles, ASaveShorterThanTheFileTruncatesIt)
{
    int32_t id = generic_document_saved("walk.rec");
    size_t long_size = read_bytes("walk.rec").size();
    DT_DATA_HEADER_TYPE_STRUCT** tree = dt_data_hndl(dc_document_data_hndl_get_f(id));
    DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_field_hndl_get_f(tree, DT_DATA_KIND_PREFERENCES);
    dt_data_element_data_hndl_delete(tree, general);
    EXPECT_EQ(dc_document_save_existing_e(id), 0);
    // As long as the same tree saved into a new file.
    FM_FILE_IDENTIFIER_TYPE fresh = file_in_dir("fresh.rec");
    // Taken before the save-as, which moves the document on to fresh.rec; the test closes this old
    // reference itself at the end.
    int32_t reference = (*dc_document_hndl_get_f(id))->file_reference;
    FM_FILE_IDENTIFIER_TYPE own = (*dc_document_hndl_get_f(id))->file_identifier;
    ASSERT_EQ(dc_document_save_as_file_e(id, &fresh), 0);
    EXPECT_EQ(read_bytes("walk.rec").size(), read_bytes("fresh.rec").size());
    EXPECT_LT(read_bytes("walk.rec").size(), long_size);
    fm_file_close(reference);
    (void)own;
}

// An ordinary open of a file whose document has a window returns that document and leaves its
// count at 1. The open without windows returns it too but adds a reference, making 2, which the
// caller has to give back with a dispose of its own.
TEST_F(DocumentFiles, OpeningAnOpenFileGivesTheSameDocument)
{
    int32_t id = generic_document_saved("walk.rec");
    FM_FILE_IDENTIFIER_TYPE file = file_in_dir("walk.rec");
    windows_of_ = {id};
    EXPECT_EQ(dc_document_open(&file, DC_OPEN_READ_WRITE), id);
    EXPECT_EQ(dc_document_reference_count_get_f(id), 1);
    EXPECT_EQ(dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE), id);
    EXPECT_EQ(dc_document_reference_count_get_f(id), 2);
    dc_document_dispose_f(id, 0);

    // Without windows, a file not open yet gives a copy that no longer refers to it.
    dc_document_dispose(id);
    int32_t copy = dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE);
    ASSERT_GE(copy, 0);
    EXPECT_FALSE((*dc_document_hndl_get_f(copy))->has_file);
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&file), -1);
    // The first copy has let go of the file, so a second open can't find it and must make another
    // document.
    EXPECT_NE(dc_document_open_without_windows_f(&file, DC_OPEN_READ_WRITE), copy);
}

// One scripted answer serves one dialog. The first two save-as calls get an answer each; the third
// finds none left and counts as cancelled, which returns 0 just as a success does.
TEST_F(DocumentFiles, SaveAsMovesTheDocumentToTheChosenFile)
{
    int32_t id = generic_document_saved("walk.rec");
    pl::PresenterAnswer answer;
    answer.files = {path_of("copy.rec")};
    pl::presenter_answer_next(answer);
    EXPECT_EQ(dc_document_save_as_e(id), 0);
    char name[256];
    EXPECT_STREQ(dc_document_name_get(id, name), "copy.rec");
    FM_FILE_IDENTIFIER_TYPE copy = file_in_dir("copy.rec");
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&copy), id);
    EXPECT_EQ(dc_file_document_kind_get_f(&copy), DC_DOCUMENT_KIND_GENERIC);
    // The original walk.rec is still there with the same content size; save-as doesn't rename it.
    EXPECT_EQ(read_bytes("copy.rec").size(), read_bytes("walk.rec").size());

    // Onto its own file: saved in place, same open file.
    int32_t reference = (*dc_document_hndl_get_f(id))->file_reference;
    answer.files = {path_of("copy.rec")};
    pl::presenter_answer_next(answer);
    EXPECT_EQ(dc_document_save_as_e(id), 0);
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&copy), id);
    EXPECT_NE(reference, -1);

    // A cancelled dialog changes nothing and reports nothing.
    EXPECT_EQ(dc_document_save_as_e(id), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

// Tries two targets that can't be completed, a folder that doesn't exist and a file whose save
// breaks off. Both times the document must still be found by its old file. The return value isn't
// looked at; the error stack tells of the failure.
TEST_F(DocumentFiles, AFailedSaveToAnotherFileKeepsTheOldOne)
{
    int32_t id = generic_document_saved("walk.rec");
    FM_FILE_IDENTIFIER_TYPE old_file = file_in_dir("walk.rec");
    FM_FILE_IDENTIFIER_TYPE nowhere = old_file;
    nowhere.directory_id = 987654;   // a folder that does not exist
    fmi_file_identifier_name_set_f(&nowhere, "lost.rec");
    dc_document_save_to_file_e(id, &nowhere);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&old_file), id);
    // Without this the check after the second save would pass on the first save's error.
    em_error_reset();

    // An existing file that the save cannot complete stays as it was.
    write_bytes("other.rec", "keep me");
    static const FN_TABLE_RECORD_TYPE failing[] = {
        {DC_FUNCTION_SAVE, reinterpret_cast<fn_function_ptr_type>(&failing_save)}, {-1, nullptr}};
    dc_document_kind_functions_set(DC_DOCUMENT_KIND_GENERIC, failing);
    FM_FILE_IDENTIFIER_TYPE other = file_in_dir("other.rec");
    dc_document_save_to_file_e(id, &other);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(read_bytes("other.rec"), "keep me");
    EXPECT_EQ(dc_document_find_by_file_idenitier_f(&old_file), id);
    // Neither lost.rec nor a half-written file may show up here.
    EXPECT_EQ(folder_names(), (std::vector<std::string>{"other.rec", "walk.rec"}));
}

// Saving to the existing file needs an open document that has a file. Id 42 was not created, and
// the untitled document has no file, so both calls return 1. dc_document_save_e takes the same
// untitled document to the dialog instead, and a cancelled dialog returns 0.
TEST_F(DocumentFiles, SavingWhatIsNotThereIsAnError)
{
    EXPECT_EQ(dc_document_save_existing_e(42), 1);
    EXPECT_EQ(last_error(), std::make_pair(int32_t(DC_ERROR_NOT_OPEN), int16_t(EM_CLASS_DOCUMENT)));
    em_error_reset();
    int32_t untitled = generic_document_make();
    EXPECT_EQ(dc_document_save_existing_e(untitled), 1);
    em_error_reset();
    // Save of an untitled read-only document tells the user first, then asks for a name.
    (*dc_document_hndl_get_f(untitled))->read_only = 1;
    EXPECT_EQ(dc_document_save_e(untitled), 0);   // the dialog was cancelled
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("untitled-0"), std::string::npos);
}

// With argument 1 the call saves nothing and just tells whether something needs saving: 0 while
// all three are unchanged, 1 after two are marked. With 0 it does the saving and clears the marks.
TEST_F(DocumentFiles, SaveAllSavesEveryChangedDocument)
{
    int32_t first = generic_document_saved("a.rec");
    int32_t second = generic_document_saved("b.rec");
    int32_t unchanged = generic_document_saved("c.rec");
    EXPECT_EQ(dc_document_save_all_f(1), 0);
    dc_document_changed_set(first);
    dc_document_changed_set(second);
    EXPECT_EQ(dc_document_save_all_f(1), 1);
    EXPECT_TRUE(dc_document_changed_get_f(first));
    EXPECT_EQ(dc_document_save_all_f(0), 0);
    EXPECT_FALSE(dc_document_changed_get_f(first));
    EXPECT_FALSE(dc_document_changed_get_f(second));
    EXPECT_FALSE(dc_document_changed_get_f(unchanged));
}

}   // namespace
