// Palette menus: the stored record byte by byte and through a real file, both byte orders
// of the document kind, the sorted list and its Add rule, automatic adding, the folder
// menus of a temporary tree and the Shift choice that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../stage/dance_window_fixture.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "fuzz_palette_menu.h"
#include "mn_menus.h"
#include "pm_palette_menu.h"
#include "tv_test_support.h"

namespace {

// Reads the whole file. A path that cannot be opened gives an empty vector rather than a failure,
// so a caller that indexes the bytes has to check the size first.
std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's whole contents: truncating means that no tail of a longer earlier file stays
// behind the new bytes.
void file_bytes_write(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Where the fixed fields of the menu record lie in its file: the document header, then the
// root record's stored header.
constexpr size_t kFixedInFile = DC_FILE_HEADER_SIZE + 72;

// Fixture for palette menu documents on top of the dance window fixture. The helpers below make
// files, menus and dances under one temporary folder, and tear-down removes what the tests leave
// open, so a test may end without disposing its own documents.
class PaletteMenus : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        // A fatal assertion in the base set-up returns from that function alone, so without this
        // check the lines below would run on a half-started program.
        if (HasFatalFailure()) return;
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        pm_palette_menus_install();
        dir_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        // Menu documents go before the menus they were shown in, and both go before the base class
        // takes down the program state they were made under.
        for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
            if (dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_PALETTE_MENU) dc_document_dispose(id);
        for (int16_t menu = MN_MENU_CREATE_FIRST; menu <= MN_MENU_LAST; ++menu) mn_menu_dispose(menu);
        // Some tests provoke an error on purpose, such as the damaged file. Clearing it here keeps
        // it from being seen by the next test that expects none.
        em_error_reset();
        DanceWindowTest::TearDown();
    }

    // Writes a small file below the test's folder, making the folders in between, and returns its
    // identifier. An existing file at that path is overwritten.
    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& relative, const char* text = "x")
    {
        const std::string path = dir_ + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before its identifier is taken.
        std::ofstream(path) << text;
        return identifier(path);
    }

    // Also of a file about to be saved.
    static FM_FILE_IDENTIFIER_TYPE identifier(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file {};
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. On failure the test is marked failed and the caller still gets an
        // identifier.
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        return file;
    }

    // Makes an empty menu document of the given kind, with automatic adding off unless asked for.
    // The create call answers zero on success, hence EXPECT_FALSE.
    int32_t menu_new(int16_t kind, uint8_t auto_add = 0)
    {
        int32_t id = -1;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &id));
        pm_palette_menu_document_kind_set(id, kind);
        pm_palette_menu_auto_add_set(id, auto_add);
        return id;
    }

    // A dance document that has the file (the file's contents are not read).
    int32_t dance_with_file(const std::string& relative)
    {
        const int32_t id = dn_test::dance_document_new();
        const FM_FILE_IDENTIFIER_TYPE file = file_at(relative);
        // The file is attached by writing straight into the document's record, without a save or
        // an open. Both fields are needed: has_file is what tells this dance from one that has no
        // file.
        DC_DOCUMENT_TYPE** document = dc_document_hndl_get_f(id);
        (*document)->file_identifier = file;
        (*document)->has_file = 1;
        return id;
    }

    // File names, extension included, in the order the menu document stores them, so that a
    // comparison checks the sorting as well as the contents.
    static std::vector<std::string> listed_names(int32_t menu)
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < pm_palette_menu_file_count_get_f(menu); ++i) {
            char name[256] = "";
            fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(pm_palette_menu_file_path_get_f(menu, i)),
                                       name, sizeof name);
            names.emplace_back(name);
        }
        return names;
    }

    static std::vector<std::string> item_texts(int16_t menu)
    {
        std::vector<std::string> texts;
        // Menu items count from 1 while the vector counts from 0: the text of item n is at index n
        // - 1, which is why the tests subtract 1 from the PM_ITEM constants.
        for (int16_t item = 1; item <= mn_menu_item_count_get_f(menu); ++item) {
            char text[256] = "";
            mn_item_string_get(menu, item, text);
            texts.emplace_back(text);
        }
        return texts;
    }

    // The test's temporary folder, set in SetUp. Paths are formed by adding "/" and a relative
    // name.
    std::string dir_;
};

// Saves a menu with known values, compares the fixed fields in the file byte by byte, then opens
// the file again and reads the values through the getters. The two halves together catch a writer
// and a reader that agree with each other on a wrong layout.
TEST_F(PaletteMenus, StoredImageKeepsTheFixedFieldsLittleEndianAndReadsBack)
{
    const int32_t menu = menu_new(PM_KIND_DANCES, 1);
    const FM_FILE_IDENTIFIER_TYPE first = file_at("moves/Alpha.ova"), second = file_at("moves/Beta.ova");
    ASSERT_TRUE(pm_palette_menu_file_add_f(menu, &first));
    ASSERT_TRUE(pm_palette_menu_file_add_f(menu, &second));
    // Both bytes of each value differ, so the byte order shows in the file: 0x0102 has to appear
    // as 02 01, and 0x0304 below as 04 03.
    pm_palette_menu_menu_id_set(menu, 0x0102);
    pm_palette_menu_first_item_set_f(menu, 0x0304);
    const std::string path = dir_ + "/Moves.ovm";
    const FM_FILE_IDENTIFIER_TYPE file = identifier(path);
    ASSERT_FALSE(dc_document_save_as_file_e(menu, &file)) << "saved";
    ASSERT_FALSE(em_error_occurred_f());

    const std::vector<unsigned char> bytes = file_bytes(path);
    // Fatal on purpose: the iterator range taken below would run past the end of a shorter file.
    ASSERT_GT(bytes.size(), kFixedInFile + PM_FIXED_SIZE);
    EXPECT_EQ(bytes[3], DC_DOCUMENT_KIND_PALETTE_MENU) << "document kind in the file header";
    const std::vector<unsigned char> fixed(bytes.begin() + kFixedInFile, bytes.begin() + kFixedInFile + PM_FIXED_SIZE);
    const std::vector<unsigned char> expected = {0x02, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(fixed, expected);
    // Disposed before the file is opened again, so the values checked below come from what was
    // stored and not from the record still in memory.
    dc_document_dispose(menu);

    const int32_t read = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
    ASSERT_GE(read, 0);
    EXPECT_EQ(pm_palette_menu_document_kind_get_f(read), PM_KIND_DANCES);
    EXPECT_EQ(pm_palette_menu_auto_add_get_f(read), 1);
    EXPECT_EQ(pm_palette_menu_first_item_get_f(read), 0x0304);
    EXPECT_EQ(listed_names(read), (std::vector<std::string>{"Alpha.ova", "Beta.ova"}));
    dc_document_dispose(read);
}

// Saves one menu, then patches the two bytes of the kind field in a copy of that file for each
// case and opens the result. The rest of the file stays as saved, so a difference in the answer
// can come from these two bytes alone.
TEST_F(PaletteMenus, DocumentKindReadsTheSameFromEitherByteOrderAndTheGetterChangesNothing)
{
    const int32_t menu = menu_new(PM_KIND_STANCE_PALETTES);
    const std::string path = dir_ + "/Kinds.ovm";
    const FM_FILE_IDENTIFIER_TYPE file = identifier(path);
    ASSERT_FALSE(dc_document_save_as_file_e(menu, &file));
    dc_document_dispose(menu);
    const std::vector<unsigned char> saved = file_bytes(path);

    struct Case {
        unsigned char low, high;
        int16_t kind;
    };
    // 01 00 is 1 with the low byte first. 00 01 would be 256 read that way, and is taken as 1 with
    // the high byte first. FE FF has to stay -2, the low-byte-first reading; the other order would
    // give -257.
    const Case cases[] = {{0x01, 0x00, 1}, {0x00, 0x01, 1}, {0x00, 0x00, 0}, {0xFE, 0xFF, -2}};
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = saved;
        bytes[kFixedInFile + PM_FIELD_DOCUMENT_KIND] = c.low;
        bytes[kFixedInFile + PM_FIELD_DOCUMENT_KIND + 1] = c.high;
        file_bytes_write(path, bytes);
        const int32_t read = dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY);
        ASSERT_GE(read, 0);
        EXPECT_EQ(pm_palette_menu_document_kind_get_f(read), c.kind) << int(c.low) << " " << int(c.high);
        // Asking twice finds the record as the read left it.
        auto** record = pm_palette_menu_get_f(read);
        // The record is reached through a handle, a pointer to a pointer, and its own size field
        // gives the length to copy. A getter that swapped the stored bytes in place would show as
        // a difference between the two copies, most plainly in the 00 01 case.
        const std::vector<unsigned char> before((*reinterpret_cast<unsigned char**>(record)),
                                                (*reinterpret_cast<unsigned char**>(record)) + (*record)->size);
        pm_palette_menu_document_kind_get_f(read);
        const std::vector<unsigned char> after((*reinterpret_cast<unsigned char**>(record)),
                                               (*reinterpret_cast<unsigned char**>(record)) + (*record)->size);
        EXPECT_EQ(before, after);
        // Disposed inside the loop, so that the next case opens the rewritten file with no
        // document of the previous case still open.
        dc_document_dispose(read);
    }
}

// Puts a shorter record, with the old fixed size, in place of the one a new document gets. Getters
// must answer a default for a field beyond its end, and setters must leave such a field alone
// instead of writing past the record.
TEST_F(PaletteMenus, OlderRecordWithOnlyTheMenuIdListsStancePalettes)
{
    int32_t menu = -1;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &menu));
    auto** old = dt_data_create_without_template_f(PM_DATA_KIND_PALETTE_MENU, 84 + PM_FIXED_SIZE_OLD, 4, 2);
    ASSERT_NE(old, nullptr);
    // The new document's own record is disposed before its handle is replaced, because after the
    // set the document no longer leads to it. From then on the shorter record belongs to the
    // document.
    dt_data_dispose(dt_data_hndl(dc_document_data_hndl_get_f(menu)));
    dc_document_data_hndl_set(menu, dt_data_mm_hndl(old));
    EXPECT_EQ(pm_palette_menu_document_kind_get_f(menu), PM_KIND_STANCE_PALETTES);
    pm_palette_menu_auto_add_set(menu, 1);
    EXPECT_EQ(pm_palette_menu_auto_add_get_f(menu), 0) << "a field the record lacks is not written";
    // The menu id lies within the old fixed part, so unlike the automatic adding flag it can still
    // be written and read back.
    pm_palette_menu_menu_id_set(menu, 77);
    EXPECT_EQ(pm_palette_menu_menu_id_get_f(menu), 77);
}

TEST_F(PaletteMenus, DamagedFileIsRefusedWithAnError)
{
    const std::string path = dir_ + "/Broken.ovm";
    // A document header of a palette menu followed by bytes that are no record tree.
    std::vector<unsigned char> bytes(DC_FILE_HEADER_SIZE + 40, 0x5A);
    // Zeroing the header apart from the kind byte makes the file name itself a palette menu, so
    // the refusal tested is that of the contents behind the header.
    std::fill(bytes.begin(), bytes.begin() + DC_FILE_HEADER_SIZE, 0);
    bytes[3] = DC_DOCUMENT_KIND_PALETTE_MENU;
    file_bytes_write(path, bytes);
    const FM_FILE_IDENTIFIER_TYPE file = identifier(path);
    EXPECT_EQ(dc_document_open_without_windows_f(&file, DC_OPEN_READ_ONLY), DC_DOCUMENT_NONE);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(PaletteMenus, AddingKeepsNameOrderAndAnEqualNameFollowsTheMovedFile)
{
    const int32_t menu = menu_new(PM_KIND_DANCES);
    ASSERT_EQ(pm_palette_menu_menu_create_e(menu, "Dances"), 0);
    const int16_t menu_id = pm_palette_menu_menu_id_get_f(menu);
    ASSERT_GE(menu_id, MN_MENU_CREATE_FIRST);
    pm_palette_menu_menu_build(menu, nullptr);
    EXPECT_FALSE(mn_item_enable_get_f(menu_id, PM_ITEM_REMOVE)) << "nothing to remove";

    // The order reaches each place of insertion: b goes into an empty list, d to the end, c
    // between two entries, a to the front and e to the end again.
    for (const char* name : {"b.ova", "d.ova", "c.ova", "a.ova", "e.ova"})
        EXPECT_TRUE(pm_palette_menu_document_add_f(menu, dance_with_file(std::string("one/") + name), 1)) << name;
    EXPECT_EQ(listed_names(menu), (std::vector<std::string>{"a.ova", "b.ova", "c.ova", "d.ova", "e.ova"}));
    const std::vector<std::string> items = item_texts(menu_id);
    // Five files and four other items. The check is fatal because the lines below index into the
    // vector.
    ASSERT_EQ(items.size(), 9u);
    char name[256] = "";
    dc_document_name_get(menu, name);
    EXPECT_EQ(items[PM_ITEM_CLOSE - 1], std::string("Close “") + name + "”");
    EXPECT_EQ(items[PM_ITEM_FIRST_FILE - 1], "a.ova");
    EXPECT_TRUE(mn_item_enable_get_f(menu_id, PM_ITEM_REMOVE));
    EXPECT_FALSE(mn_item_enable_get_f(menu_id, PM_ITEM_DIVIDER));

    // The same name from another folder: one entry, now pointing there, and nothing to add.
    const int32_t moved = dance_with_file("two/c.ova");
    // False means that no entry was added, not that nothing happened: the existing c.ova entry is
    // pointed at the file in the other folder.
    EXPECT_FALSE(pm_palette_menu_document_add_f(menu, moved, 1));
    EXPECT_EQ(pm_palette_menu_file_count_get_f(menu), 5);
    FM_FILE_IDENTIFIER_TYPE listed {}, moved_file {};
    // Index 2 is c.ova in the sorted list a, b, c, d, e. The path is resolved to an identifier and
    // compared with the dance's own, since the name alone is the same for both folders.
    ASSERT_EQ(fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(pm_palette_menu_file_path_get_f(menu, 2)),
                                             &listed),
              FP_FOUND);
    ASSERT_TRUE(dc_document_file_identifier_get_f(moved, &moved_file));
    EXPECT_TRUE(fmi_file_identifiers_equal_f(&listed, &moved_file));
    EXPECT_FALSE(pm_palette_menu_document_add_f(menu, moved, 0)) << "Add stays disabled for it";
    EXPECT_TRUE(dc_document_changed_view_get_f(menu));
    EXPECT_FALSE(pm_palette_menu_document_add_f(menu, dn_test::dance_document_new(), 1)) << "a dance without a file";
}

// Each of the other menus misses one condition: `palettes` adds automatically but is of another
// kind, `manual` is of the right kind but does not add, and `second` fits but comes after `first`.
TEST_F(PaletteMenus, OnlyTheFirstAutoAddMenuOfTheKindReceivesADocument)
{
    const int32_t palettes = menu_new(PM_KIND_STANCE_PALETTES, 1);
    const int32_t manual = menu_new(PM_KIND_DANCES, 0);
    const int32_t first = menu_new(PM_KIND_DANCES, 1);
    const int32_t second = menu_new(PM_KIND_DANCES, 1);
    const int32_t dance = dance_with_file("Waltz.ova");
    // The dance is offered through the hook that the documents code uses, so the test also covers
    // that installing the palette menus filled it in.
    ASSERT_NE(dc_hooks.palette_menu_auto_add, nullptr);
    dc_hooks.palette_menu_auto_add(dance);
    EXPECT_EQ(pm_palette_menu_file_count_get_f(palettes), 0);
    EXPECT_EQ(pm_palette_menu_file_count_get_f(manual), 0);
    EXPECT_EQ(pm_palette_menu_file_count_get_f(first), 1);
    EXPECT_EQ(pm_palette_menu_file_count_get_f(second), 0);
    // False although `second` also adds automatically and does not list the dance: being listed in
    // the first fitting menu settles the matter.
    EXPECT_FALSE(pm_palette_menu_auto_add_f(dance)) << "already listed";
    EXPECT_FALSE(pm_palette_menu_auto_add_f(first)) << "a palette menu is no dance";
}

TEST_F(PaletteMenus, FolderMenuListsTheTreeWithoutDotFoldersOrPaletteMenus)
{
    file_at("tree/Walks.ova");
    file_at("tree/notes.txt");
    file_at("tree/.cache/hidden.ova");
    file_at("tree/Sub/Inner.ova");
    // A palette-menu file inside the folder is left out.
    const int32_t stored = menu_new(PM_KIND_DANCES);
    const FM_FILE_IDENTIFIER_TYPE menu_file = identifier(dir_ + "/tree/Favourites.ovm");
    ASSERT_FALSE(dc_document_save_as_file_e(stored, &menu_file));
    dc_document_dispose(stored);

    const FM_FILE_IDENTIFIER_TYPE tree = identifier(dir_ + "/tree");
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    ASSERT_TRUE(dir_file_to_directory_identifier_f(&tree, &folder));
    // Host menu 0 asks for a new menu of its own, so the files start at item 1. The other folder
    // test passes an existing menu instead.
    const int32_t menu = pm_palette_menu_directory_directory_menu_build_f(&folder, 0, &tree);
    ASSERT_GE(menu, 0);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(pm_palette_menu_document_kind_get_f(menu), PM_KIND_FOLDER);
    EXPECT_EQ(pm_palette_menu_first_item_get_f(menu), 1);
    const int16_t menu_id = pm_palette_menu_menu_id_get_f(menu);
    std::vector<std::string> items = item_texts(menu_id);
    // Sorted here so that the check does not rest on the order of the items. Capitals sort before
    // small letters, which puts "notes" last. Inner.ova is absent because it belongs to the
    // submenu of "Sub".
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<std::string>{"Sub", "Walks", "notes"}));
    const int16_t sub_item = mn_menu_item_find_f(menu_id, "Sub");
    ASSERT_GT(sub_item, 0);
    int32_t key = 0, modifiers = 0;
    EXPECT_FALSE(mn_item_command_key_get_f(menu_id, sub_item, &key, &modifiers)) << "the folder's item opens a submenu";
    EXPECT_EQ(pm_palette_menu_command_function_f(menu_id, 0, CM_MODE_EXECUTE), 0) << "below the first file";
    EXPECT_EQ(pm_palette_menu_command_function_f(menu_id, 1, 2), CM_MODE_NOT_SUPPORTED);

    std::filesystem::create_directories(dir_ + "/empty");
    const FM_FILE_IDENTIFIER_TYPE empty = identifier(dir_ + "/empty");
    ASSERT_TRUE(dir_file_to_directory_identifier_f(&empty, &folder));
    const int32_t empty_menu = pm_palette_menu_directory_directory_menu_build_f(&folder, 0, &empty);
    ASSERT_GE(empty_menu, 0);
    // An empty folder still gives a menu document, with no files and no items, rather than a
    // failure.
    EXPECT_EQ(pm_palette_menu_file_count_get_f(empty_menu), 0);
    EXPECT_EQ(mn_menu_item_count_get_f(pm_palette_menu_menu_id_get_f(empty_menu)), 0);
}

TEST_F(PaletteMenus, FolderAppendedToAMenuKeepsItsItemsAndAMissingFolderMakesNothing)
{
    file_at("extra/Guide.html");
    const int16_t host = mn_menu_create("Host");
    ASSERT_NE(host, 0);
    mn_item_append(host, "First");
    mn_item_append(host, "Last");
    const FM_FILE_IDENTIFIER_TYPE extra = identifier(dir_ + "/extra");
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    ASSERT_TRUE(dir_file_to_directory_identifier_f(&extra, &folder));
    const int32_t menu = pm_palette_menu_directory_directory_menu_build_f(&folder, host, &extra);
    ASSERT_GE(menu, 0);
    EXPECT_EQ(item_texts(host), (std::vector<std::string>{"First", "Last", "-", "Guide"}));
    // The host had two items, the separator became item 3 and the first file item 4. Choices below
    // that number are not the folder's, so the command function answers 0 for item 2.
    EXPECT_EQ(pm_palette_menu_first_item_get_f(menu), 4);
    EXPECT_EQ(pm_palette_menu_command_function_f(host, 2, CM_MODE_EXECUTE), 0) << "the menu's own item";

    // Folders named beside the program's file.
    const FM_FILE_IDENTIFIER_TYPE program = en_application_file_identifier;
    // Named folders are looked up beside the program's file, so the global identifier is pointed
    // into the temporary folder for this part and put back at the end of the test.
    en_application_file_identifier = file_at("program/tervaly");
    file_at("program/Tutorials/Start.html");
    const int16_t count = mn_menu_item_count_get_f(host);
    const int32_t tutorials = pm_palette_menu_named_directory_menu_append_f("Tutorials", host);
    ASSERT_GE(tutorials, 0);
    EXPECT_EQ(mn_menu_item_count_get_f(host), count + 2) << "a separator and the file";
    // A missing folder is an ordinary answer: the call gives no document and, as the check below
    // shows, raises no error.
    EXPECT_EQ(pm_palette_menu_named_directory_menu_append_f("no such folder here", 0), DC_DOCUMENT_NONE);
    EXPECT_EQ(pm_palette_menu_named_directory_menu_append_f("tervaly", 0), DC_DOCUMENT_NONE) << "a file, no folder";
    EXPECT_FALSE(em_error_occurred_f());
    en_application_file_identifier = program;
}

TEST_F(PaletteMenus, ShiftChoiceRelinksThePathAndOpensOrChangesNothing)
{
    const int32_t dance = dance_with_file("Tango.ova");
    // Clears the changed flag first, so that the later check can tell whether choosing the entry
    // touched the dance.
    dc_document_changed_clear(dance);
    const int32_t menu = menu_new(PM_KIND_DANCES);
    ASSERT_TRUE(pm_palette_menu_document_add_f(menu, dance, 1));
    int32_t documents = 0;
    // Counts the open documents, each comparison adding 0 or 1. The same count after the choice
    // has to match, since the dance is already open and must not be opened a second time.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) documents += dc_document_hndl_get_f(id) != nullptr;
    auto path = reinterpret_cast<fp_file_path_hndl>(pm_palette_menu_file_path_get_f(menu, 0));
    EXPECT_TRUE(pm_palette_menu_file_insert_e(path, pm_palette_menu_get_f(menu)));
    int32_t after = 0;
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id) after += dc_document_hndl_get_f(id) != nullptr;
    EXPECT_EQ(after, documents);
    EXPECT_FALSE(dc_document_changed_get_f(dance));
    // With the file gone the choice has to answer false, even though the dance itself is still
    // open, and without raising an error.
    std::filesystem::remove(dir_ + "/Tango.ova");
    EXPECT_FALSE(pm_palette_menu_file_insert_e(path, pm_palette_menu_get_f(menu)));
    EXPECT_FALSE(em_error_occurred_f());
}

// Runs the fuzz target's single-input function on the stored corpus and then on shortened copies
// of a freshly written menu. The checks on each input are those made inside that function; this
// test adds that the corpus was found and the menu could be written.
TEST_F(PaletteMenus, FuzzCorpusReplaysAndAWrittenMenuCutAnywhereIsReadOrRefused)
{
    const std::filesystem::path corpus = std::filesystem::path(TV_TEST_PALETTE_MENU_FUZZ_CORPUS);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::vector<unsigned char> bytes = file_bytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_palette_menu_one(bytes.data(), bytes.size());
        ++replayed;
    }
    // Without this an empty corpus folder would let the loop pass having tested nothing.
    EXPECT_GT(replayed, 0);
    // A menu of two files this program wrote, whole and cut at every 37th byte. With
    // TV_FUZZ_SEEDS_WRITE set, its body becomes the corpus's seed of a real menu.
    const int32_t menu = menu_new(PM_KIND_DANCES, 1);
    for (const char* name : {"Rumba.ova", "Salsa.ova"}) {
        const FM_FILE_IDENTIFIER_TYPE listed = file_at(name);
        ASSERT_TRUE(pm_palette_menu_file_add_f(menu, &listed));
    }
    const std::string path = dir_ + "/seed.ovm";
    const FM_FILE_IDENTIFIER_TYPE file = identifier(path);
    ASSERT_FALSE(dc_document_save_as_file_e(menu, &file));
    dc_document_dispose(menu);
    const std::vector<unsigned char> seed = file_bytes(path);
    ASSERT_GT(seed.size(), size_t(DC_FILE_HEADER_SIZE));
    // The fuzz function takes the bytes behind the document header, so the header is dropped from
    // the stored seed, just as it is skipped in the loop below.
    if (std::getenv("TV_FUZZ_SEEDS_WRITE"))
        std::ofstream(corpus / "two_dances.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()) + DC_FILE_HEADER_SIZE,
                   std::streamsize(seed.size() - DC_FILE_HEADER_SIZE));
    // Starts with the whole file and takes 37 bytes off the end each time: a body of 100 bytes is
    // tried at 100, 63 and 26. The loop ends once no body is left. Size is unsigned, so
    // subtracting from 37 or less is replaced by 0, which keeps it from wrapping to a huge value.
    for (size_t size = seed.size(); size > DC_FILE_HEADER_SIZE; size = size > 37 ? size - 37 : 0)
        fuzz_palette_menu_one(seed.data() + DC_FILE_HEADER_SIZE, size - DC_FILE_HEADER_SIZE);
}

}  // namespace
