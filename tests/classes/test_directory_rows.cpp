// The folder pop-up's rows on a temporary tree, its text rows and row record, and the
// volume watch over a scripted mount list and the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dcb_directory_combo_box.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "pl_clock.h"
#include "scripted_volumes.h"
#include "tv_test_support.h"

namespace {

// A stand-in for the combo box: its rows' texts, its selection, its parent's messages.
struct FakeBox {
    std::vector<std::string> rows;
    // -1 stands for no selected row.
    int32_t selected = -1;
    bool idle = false;
    // When set, the box turns down new rows, which lets a test see what the row list does after a
    // failed append.
    bool refuse = false;
    std::vector<std::pair<int32_t, std::string>> messages;  // message, volume name or ""
};

// Fills the table of callbacks with ones that act on the given FakeBox. The table holds a bare
// pointer to the box and hands it back as the first argument, so the box must outlive the rows
// object; the tests declare it first for that reason.
dcb_combo_functions_type box_functions(FakeBox* box)
{
    dcb_combo_functions_type f;
    f.box = box;
    f.row_append_string = [](void* b, const char* text) -> uint8_t {
        auto* box = static_cast<FakeBox*>(b);
        // Refusal comes before the row is stored, so a refused text never shows up in rows.
        if (box->refuse) return 0;
        box->rows.emplace_back(text);
        return 1;
    };
    // Emptying also drops the selection, as the old row number would no longer refer to anything.
    f.rows_empty = [](void* b) {
        static_cast<FakeBox*>(b)->rows.clear();
        static_cast<FakeBox*>(b)->selected = -1;
    };
    f.row_select = [](void* b, int32_t row) { static_cast<FakeBox*>(b)->selected = row; };
    f.row_selected_get = [](void* b) { return static_cast<FakeBox*>(b)->selected; };
    // The argument is read as a file identifier for a new volume only; for other messages the name
    // stays empty. The name is copied into a string, so the record does not depend on the
    // identifier afterwards.
    f.parent_message_send = [](void* b, int32_t message, intptr_t argument) -> int32_t {
        std::string name;
        if (message == DCB_MESSAGE_VOLUME_NEW && argument)
            name = reinterpret_cast<const FM_FILE_IDENTIFIER_TYPE*>(argument)->file_name;
        static_cast<FakeBox*>(b)->messages.emplace_back(message, name);
        return 1;
    };
    f.idle_change = [](void* b, uint8_t flag) { static_cast<FakeBox*>(b)->idle = flag != 0; };
    return f;
}

// Each test starts with the same small tree, B/C/D.ova, an empty mount list and the fake clock, on
// which time moves when a test advances it.
class DirectoryRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        tv_test_reset_program_state();
        pl::clock_use_fake(true);
        scripted_mounts().clear();
        root_ = tv_test_temp_dir() + "/rows";
        // Files that an earlier test added, such as elsewhere.ova or the folder F, would otherwise
        // still be there.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ + "/B/C");
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(root_ + "/B/C/D.ova") << "x";
    }
    void TearDown() override
    {
        // The traverse function is set on the class and not on one object, so it would carry over
        // into the next test.
        dcb_directory_rows::volumes_traverse_set(nullptr);
        pl::clock_use_fake(false);
        em_error_reset();
    }

    // Turns a path into an identifier, clearing the structure first. A path that cannot be
    // resolved fails the test and names itself in the message.
    static FM_FILE_IDENTIFIER_TYPE identifier(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE id;
        fmi_file_identifier_null_set(&id);
        EXPECT_TRUE(fm_file_identifier_path_set_f(&id, path.c_str())) << path;
        return id;
    }

    std::string root_;
};

TEST_F(DirectoryRowsTest, AFileListsItsFoldersUpToTheVolumeThenTheComputer)
{
    FakeBox box;
    dcb_directory_rows rows(box_functions(&box));
    rows.init();
    const FM_FILE_IDENTIFIER_TYPE d = identifier(root_ + "/B/C/D.ova");
    // Starts away from 0, so the check for row 0 below cannot pass just because nothing was
    // selected.
    box.selected = 3;
    EXPECT_EQ(rows.current_file_change_f(&d), 1);

    // The path's folders, from the file up.
    std::vector<std::string> expected = {"D.ova", "C", "B", "rows"};
    std::filesystem::path folder = std::filesystem::path(root_).parent_path();
    FM_FILE_IDENTIFIER_TYPE volume;
    fmi_file_identifier_null_set(&volume);
    vol_file_volume_indentifier_get_f(&d, &volume);
    ASSERT_NE(volume.file_name[0], 0);
    // Up to the volume's mount point, which is the last folder listed by its name.
    while (folder.string() != std::string(volume.file_name) && folder.has_parent_path() &&
           folder != folder.parent_path()) {
        // Adds each folder's name on the way up. With the tree in /tmp/x/rows and the volume "/",
        // this adds "x" and "tmp" and then stops, because the folder is now the volume itself.
        expected.push_back(folder.filename().string());
        folder = folder.parent_path();
    }
    expected.push_back(volume.file_name);
    ASSERT_GE(box.rows.size(), size_t(2));
    // The Computer's row text is taken from the box rather than assumed, so the comparison below
    // tests the rows before it and their number.
    const std::string computer = box.rows.back();
    expected.push_back(computer);
    EXPECT_EQ(box.rows, expected);
    EXPECT_EQ(rows.row_count_get_f(), int32_t(expected.size()));
    EXPECT_EQ(box.selected, 0);

    // Each row turns back into its file; the last two are the volume and the Computer.
    FM_FILE_IDENTIFIER_TYPE back;
    ASSERT_EQ(rows.file_get_f(&back, 0), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &d));
    // The Computer is the last row, so the volume is at the size less 2.
    ASSERT_EQ(rows.file_get_f(&back, int32_t(expected.size()) - 2), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &volume));
    FM_FILE_IDENTIFIER_TYPE computer_file;
    ASSERT_EQ(rows.file_get_f(&computer_file, int32_t(expected.size()) - 1), 1);
    EXPECT_EQ(computer_file.volume_ref_num, 0);
    // The unary plus passes a promoted copy of the field instead of a reference to it.
    EXPECT_EQ(+computer_file.directory_id, DIR_VIRTUAL_COMPUTER);
    EXPECT_EQ(rows.file_selected_get_f(&back), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &d));

    // Selecting: a listed file's row, its volume's row, an unlisted file gives row 0.
    const FM_FILE_IDENTIFIER_TYPE c = identifier(root_ + "/B/C");
    EXPECT_EQ(rows.file_select_f(&c), 1);
    // D.ova is row 0, so its folder C is row 1.
    EXPECT_EQ(box.selected, 1);
    EXPECT_EQ(rows.file_volume_select_f(&d), 1);
    EXPECT_EQ(box.selected, int32_t(expected.size()) - 2);
    std::ofstream(root_ + "/elsewhere.ova") << "y";
    const FM_FILE_IDENTIFIER_TYPE elsewhere = identifier(root_ + "/elsewhere.ova");
    // An unlisted file returns 0 but still moves the selection to row 0, whereas file_find_f just
    // reports -1.
    EXPECT_EQ(rows.file_select_f(&elsewhere), 0);
    EXPECT_EQ(box.selected, 0);
    EXPECT_EQ(rows.file_find_f(&elsewhere), -1);

    // The Computer itself is listed once.
    EXPECT_EQ(rows.current_file_change_f(&computer_file), 1);
    ASSERT_EQ(rows.file_get_f(&back, 0), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&back, &computer_file));
    // The Computer has nothing above it, so the old rows are replaced by this single one and it is
    // not added again as its own parent.
    EXPECT_EQ(box.rows, (std::vector<std::string>{computer}));
    EXPECT_EQ(rows.row_count_get_f(), 1);
}

TEST_F(DirectoryRowsTest, AFolderBecomesTheCurrentFile)
{
    FakeBox box;
    dcb_directory_rows rows(box_functions(&box));
    rows.init();
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    const FM_FILE_IDENTIFIER_TYPE c = identifier(root_ + "/B/C");
    ASSERT_TRUE(dir_file_to_directory_identifier_f(&c, &folder));
    // A folder given as the current file becomes the first row itself, with its parents after it.
    EXPECT_EQ(rows.current_directory_change_f(&folder), 1);
    ASSERT_GE(box.rows.size(), size_t(3));
    EXPECT_EQ(box.rows[0], "C");
    EXPECT_EQ(box.rows[1], "B");
    FM_FILE_IDENTIFIER_TYPE current;
    rows.current_file_get_f(&current);
    EXPECT_STREQ(current.file_name, "C");
}

TEST_F(DirectoryRowsTest, FolderFilesSkipDotFilesAndTextRowsHaveNoFile)
{
    std::filesystem::create_directories(root_ + "/F");
    for (const char* name : {".hidden", "one.ova", "two.ova"}) std::ofstream(root_ + "/F/" + name) << "x";
    FakeBox box;
    dcb_directory_rows rows(box_functions(&box));
    DIR_DIRECTORY_IDENTIFIER_TYPE folder;
    const FM_FILE_IDENTIFIER_TYPE f = identifier(root_ + "/F");
    ASSERT_TRUE(dir_file_to_directory_identifier_f(&f, &folder));
    EXPECT_EQ(rows.directory_files_add_f(&folder, 0), 1);
    std::vector<std::string> names = box.rows;
    // The order in which a directory gives its entries is not fixed, so the names are sorted
    // before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.ova", "two.ova"}));

    EXPECT_EQ(rows.row_append_string_f("Recent Places"), 1);
    EXPECT_EQ(box.rows.back(), "Recent Places");
    FM_FILE_IDENTIFIER_TYPE out;
    // The two files take rows 0 and 1, so the text is row 2. It counts as a row and has a kind,
    // but asking for its file returns 0.
    EXPECT_EQ(rows.file_get_f(&out, 2), 0);
    EXPECT_EQ(rows.row_kind_get_f(2), DCB_ROW_TEXT);
    EXPECT_EQ(rows.row_kind_get_f(0), DCB_ROW_FILE);
    // Row 3 is one past the end: the kind is -1, and file_data_get_f below returns 0.
    EXPECT_EQ(rows.row_kind_get_f(3), -1);
    DCD_FILE_DATA_TYPE element;
    EXPECT_EQ(rows.file_data_get_f(&element, 3), 0);
    EXPECT_EQ(dt_data_element_size_get_f(rows.file_list_get_f()), 276);

    // A row the box refuses leaves no element behind.
    box.refuse = true;
    EXPECT_EQ(rows.row_append_string_f("refused"), 0);
    // The count stays at 3. Were an element left behind, row numbers in the list and in the box
    // would no longer match.
    EXPECT_EQ(rows.row_count_get_f(), 3);

    rows.empty_list();
    EXPECT_TRUE(box.rows.empty());
    EXPECT_EQ(rows.row_count_get_f(), 0);
    box.refuse = false;
    EXPECT_EQ(rows.row_append_string_f("again"), 1);
    EXPECT_EQ(rows.row_count_get_f(), 1);
}

TEST_F(DirectoryRowsTest, TheVolumeWatchReportsMountsAndUnmounts)
{
    // Set before volumes_add_f, so the first listing already comes from the scripted mounts and
    // not from the machine's own.
    dcb_directory_rows::volumes_traverse_set(scripted_volumes_traverse);
    scripted_mounts() = {"/", "/media/usb"};
    FakeBox box;
    dcb_directory_rows rows(box_functions(&box));
    rows.init();
    const int32_t start = int32_t(pl::ticks());
    EXPECT_EQ(rows.volumes_add_f(), 1);
    EXPECT_EQ(box.rows, (std::vector<std::string>{"/", "/media/usb"}));
    EXPECT_EQ(rows.volume_count_get_f(), 2);
    // Listing volumes is what turns idle calls on for the box.
    EXPECT_TRUE(box.idle);

    // Nothing changed: the checks stay silent.
    rows.idle();
    rows.activate();
    EXPECT_TRUE(box.messages.empty());

    // One step of the watch: the mounts in place, the ticks that pass, which call is made and the
    // messages expected from that call alone.
    struct Step {
        const char* what;
        std::vector<std::string> mounts;
        int32_t advance;   // ticks before the idle call
        bool activate;     // an activation instead of an idle call
        std::vector<std::pair<int32_t, std::string>> told;
    };
    const Step steps[] = {
        {"a new disc, 600 ticks after the last check: not yet", {"/", "/media/usb", "/media/disc"}, 600, false, {}},
        {"one tick later", {"/", "/media/usb", "/media/disc"}, 1, false, {{DCB_MESSAGE_VOLUME_NEW, "/media/disc"}}},
        {"soon after: no check", {"/", "/media/usb", "/media/disc"}, 10, false, {}},
        {"an activation checks at once", {"/", "/media/usb", "/media/disc"}, 0, true,
         {{DCB_MESSAGE_VOLUME_NEW, "/media/disc"}}},
        {"the stick is pulled", {"/"}, 601, false, {{DCB_MESSAGE_VOLUME_GONE, ""}}},
    };
    // An idle check needs more than 600 ticks since the last one: at 600 nothing happens, at 601
    // the disc is reported. An activation checks whatever the time, and it reports the disc again
    // because the rows still list just the first two volumes.
    for (const Step& s : steps) {
        scripted_mounts() = s.mounts;
        // Cleared for each step, so a message from the step before cannot satisfy this one.
        box.messages.clear();
        pl::clock_advance(s.advance);
        if (s.activate) rows.activate();
        else rows.idle();
        EXPECT_EQ(box.messages, s.told) << s.what;
    }
    EXPECT_GT(rows.last_volume_check_get_f(), start);
    // The box leaves its rows to its parent.
    EXPECT_EQ(box.rows, (std::vector<std::string>{"/", "/media/usb"}));

    // A box that lists no volumes never checks.
    FakeBox path_box;
    dcb_directory_rows path_rows(box_functions(&path_box));
    path_rows.init();
    scripted_mounts() = {"/new"};
    // 700 ticks are enough for a check and the mounts differ, so the silence comes from
    // volumes_add_f never having been called on these rows.
    pl::clock_advance(700);
    path_rows.idle();
    path_rows.activate();
    EXPECT_TRUE(path_box.messages.empty());
}

} // namespace
