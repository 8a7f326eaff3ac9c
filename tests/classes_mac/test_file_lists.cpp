// The file list over temporary folders (what is listed, the kind filter, the order,
// the idle watch over the fake clock, the open documents in window order) and the file
// button's saved items.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QtCore/Qt>
#include <QtGui/QImage>

#include "dch_document_hooks.h"
#include "dt_data.h"
#include "fbn_file_button.h"
#include "flv_file_list_view.h"
#include "fmd_file_dialogs.h"
#include "htv_html_view.h"
#include "pl_html.h"
#include "fm_files.h"
#include "fmh_file_hooks.h"
#include "pl_clock.h"
#include "sc_scroll_bar.h"
#include "toolbox_fixture.h"
#include "ut_events.h"

namespace {

// A document window that shows a given file, as a document's window would.
class FileWindow : public RecordingWindow {
public:
    FM_FILE_IDENTIFIER_TYPE file = {};
    // Copies the identifier out in either case and answers whether it names a file. A window whose
    // file was not set has an empty name and so answers 0.
    uint8_t file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* out) override
    {
        *out = file;
        return file.file_name[0] != 0;
    }
};

// Each test gets an empty folder of its own and a clock that moves only when told to. The hook
// tables are global, so whatever a test installs in them is put back in TearDown.
class FileLists : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // The list's folder check is timed in ticks. With the fake clock a test steps to either
        // side of the interval exactly, without waiting.
        pl::clock_use_fake(true);
        sc_scroll_bar_hooks_install();
        // Every format gets an icon, so that rows and buttons have something to show.
        fmh_hooks.icon_get = [](int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); };
        fm_file_kind_formats_register();
        root_ = tv_test_temp_dir() + "/file_lists";
        // Clears what an interrupted run may have left behind, since the tests compare the
        // complete list of names.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override
    {
        // The kind map is held as a void pointer but is a data handle underneath, so it is
        // released with dt_data_dispose.
        if (map_) dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map_));
        map_ = nullptr;
        pl::clock_use_fake(false);
        // Assigning fresh tables drops the lambdas installed by SetUp or by a test, so they do not
        // carry over into the next one.
        fmh_hooks = fmh_hooks_type{};
        dch_hooks = dch_hooks_type{};
        std::filesystem::remove_all(root_);
        ToolboxTest::TearDown();
    }
    // Writes a file of one byte. A nonzero age_seconds moves its modification date back by that
    // much, so 3000 makes it 50 minutes old; 0 keeps the date of writing.
    void touch_file(const std::string& name, int age_seconds = 0)
    {
        const std::string path = root_ + "/" + name;
        std::ofstream(path) << "x";
        if (age_seconds)
            std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                       std::chrono::seconds(age_seconds));
    }
    static FM_FILE_IDENTIFIER_TYPE identifier(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE id;
        // The identifier starts out uninitialised, so it is nulled before the path is set. A path
        // that cannot be set fails the test with the path in the message.
        fmi_file_identifier_null_set(&id);
        EXPECT_TRUE(fm_file_identifier_path_set_f(&id, path.c_str())) << path;
        return id;
    }
    DIR_DIRECTORY_IDENTIFIER_TYPE folder(const std::string& path)
    {
        // A directory identifier is made in two steps: the path becomes a file identifier first,
        // and that one is converted.
        const FM_FILE_IDENTIFIER_TYPE id = identifier(path);
        DIR_DIRECTORY_IDENTIFIER_TYPE f = {};
        EXPECT_TRUE(dir_file_to_directory_identifier_f(&id, &f));
        return f;
    }
    flv_file_list_view_class* list_in(ve_view_class* window)
    {
        // The list always gets id 4, which is the first number in the messages its window records.
        auto* list = flv_file_list_view_class::file_list_view_create_f(window, 4, 10, 10, 190, 290);
        if (!list) {
            // The creation failure itself says nothing about the cause, so the pending error's
            // text is fetched into the test's failure message.
            char message[300] = {};
            em_error_message_get(message, 256);
            ADD_FAILURE() << "no list: " << message;
        }
        return list;
    }
    static std::vector<std::string> names(flv_file_list_view_class* list)
    {
        std::vector<std::string> out;
        char name[256];
        for (int32_t row = 0; row < list->row_count_get_f(); ++row)
            out.emplace_back(list->row_string_get(row, name, sizeof name) ? name : "<none>");
        return out;
    }
    static std::string selected(flv_file_list_view_class* list)
    {
        FM_FILE_IDENTIFIER_TYPE file;
        return list->file_selected_get_f(&file) ? std::string(file.file_name) : std::string("<none>");
    }
    // Shift held (or let go) as the mouse moves reports it.
    static void shift(bool down)
    {
        // The modifier travels with a mouse move, and the event is pumped at once so that
        // ut_shift_key_down_f reflects it when this returns.
        pl::test_move({200, 200}, down ? pl::test_mod_shift : 0, false);
        pl::pump();
    }

    std::string root_;
    // Kept in the fixture and not in the test, so TearDown releases it even when an ASSERT ends
    // the test early.
    void* map_ = nullptr;
};

TEST_F(FileLists, ADotFileIsListedOnlyWhileShiftIsHeldAndABlankNameNever)
{
    touch_file("a.txt");
    touch_file(".hidden");
    touch_file("   ");
    RecordingWindow* window = open_window();
    flv_file_list_view_class* list = list_in(window);
    const DIR_DIRECTORY_IDENTIFIER_TYPE f = folder(root_);

    ASSERT_TRUE(list->directory_change_f(&f));
    EXPECT_EQ(names(list), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(list->display_mode_get_f(), FLV_MODE_FOLDER);
    EXPECT_TRUE(list->sort_enabled_f());

    shift(true);
    // Makes sure the key state really arrived; otherwise a missing ".hidden" could not be told
    // from a list that ignores Shift.
    ASSERT_TRUE(ut_shift_key_down_f());
    // Shift counts at the moment the rows are built, so the rebuild must come between pressing and
    // letting go. The rows then stay as they are after the key is up.
    ASSERT_TRUE(list->file_list_rebuild_f());
    shift(false);
    EXPECT_EQ(names(list), (std::vector<std::string>{".hidden", "a.txt"})) << "the blank name stays out";
}

// The kind map's pop-up menu, as the menus would keep it.
std::vector<std::string> g_menu_items;

TEST_F(FileLists, AKindMapThatShowsOnlyDancesKeepsFoldersAndLinks)
{
    // The items are shared by three hooks whose lambdas capture nothing, so they live in a global
    // that has to be emptied here.
    g_menu_items.clear();
    dch_hooks.menu_item_count_get = [](int16_t) { return int16_t(g_menu_items.size()); };
    // Items count from 1 and 0 means not found, so the text at index 0 is answered as 1.
    dch_hooks.menu_item_find = [](int16_t, const char* text) {
        for (size_t i = 0; i < g_menu_items.size(); ++i)
            if (g_menu_items[i] == text) return int16_t(i + 1);
        return int16_t(0);
    };
    fmh_hooks.menu_item_append = [](int16_t, const char* text) { g_menu_items.push_back(text); };
    touch_file("walk.ova");
    touch_file("notes.txt");
    std::filesystem::create_directories(root_ + "/Sub");
    std::filesystem::create_symlink(root_ + "/notes.txt", root_ + "/link");
    map_ = fmd_kind_active_menu_map_create_f(200, 0);
    const int16_t dances = fmd_kind_active_menu_map_item_add_f(map_, "Dances");
    ASSERT_GT(dances, 0);
    // Ties the item to one file format; the list then shows files of that format while this item
    // is current.
    fmd_kind_active_menu_map_item_format_active_set(map_, dances, int32_t(fourcc("DAN2")));
    const FM_FILE_IDENTIFIER_TYPE walk = identifier(root_ + "/walk.ova");
    // A precondition of the filter check. The file holds just the letter x, so its format has to
    // come from its name and not from its contents.
    ASSERT_EQ(ffr_file_format_get_f(&walk), int32_t(fourcc("DAN2")));

    RecordingWindow* window = open_window();
    flv_file_list_view_class* list = list_in(window);
    // Map and item are in place before the folder is read, so the first build is already filtered.
    list->kind_active_menu_map_set(map_);
    list->current_map_item_set(dances);
    const DIR_DIRECTORY_IDENTIFIER_TYPE f = folder(root_);
    ASSERT_TRUE(list->directory_change_f(&f));
    // "notes.txt" is dropped, while the link that points to it stays, because links and folders
    // pass the filter whatever their kind. "Sub" comes after "link", so the order ignores case; by
    // character codes the capital S would come first.
    EXPECT_EQ(names(list), (std::vector<std::string>{"link", "Sub", "walk.ova"})) << "in the system's name order";

    // The same folder with no map shows everything.
    list->kind_active_menu_map_set(nullptr);
    // No second directory_change_f follows: removing the map and changing the item to 0 are enough
    // to bring back the hidden row.
    list->current_map_item_change(0);
    EXPECT_EQ(names(list), (std::vector<std::string>{"link", "notes.txt", "Sub", "walk.ova"}));
}

TEST_F(FileLists, TheDateOrderComparesAndPutsUnknownDatesLast)
{
    // Builds a row that has only a date. 0 seconds is the marker for an unknown date, written as
    // -1 in year and hour; any other value is converted by ut_secs_to_date.
    auto row = [](uint32_t seconds) {
        FLV_FILE_DATA_TYPE r = {};
        if (seconds == 0) {
            r.modification_date.year = -1;
            r.modification_date.hour = -1;
        } else {
            ut_secs_to_date(seconds, &r.modification_date);
        }
        return r;
    };
    // Far apart dates (their difference does not fit a signed word) and an unknown one.
    const FLV_FILE_DATA_TYPE old_row = row(1000), new_row = row(0xF0000000u), unknown = row(0);
    // Says whether a must come before b. Direction 0 is oldest first and 1 is newest first, but an
    // unknown date goes last in both.
    struct Case {
        const FLV_FILE_DATA_TYPE* a;
        const FLV_FILE_DATA_TYPE* b;
        int32_t direction;
        bool before;
    } cases[] = {
        {&old_row, &new_row, 0, true},  {&new_row, &old_row, 0, false}, {&new_row, &old_row, 1, true},
        {&old_row, &new_row, 1, false}, {&old_row, &unknown, 0, true},  {&old_row, &unknown, 1, true},
        {&unknown, &old_row, 0, false}, {&unknown, &old_row, 1, false}, {&unknown, &unknown, 0, false},
        {&old_row, &old_row, 1, false},
    };
    // The fixed 1 selects the date as sort key. Two equal rows must answer false, the unknown pair
    // as well, because a sort needs a strict order: a row may not come before itself.
    for (const Case& c : cases)
        EXPECT_EQ(flv_row_order_before(*c.a, *c.b, 1, c.direction), c.before)
            << "direction " << c.direction;
}

TEST_F(FileLists, SortingByDateDecreasingPutsTheNewestFirst)
{
    touch_file("old", 3000);
    touch_file("newest");
    touch_file("middle", 1000);
    RecordingWindow* window = open_window();
    flv_file_list_view_class* list = list_in(window);
    const DIR_DIRECTORY_IDENTIFIER_TYPE f = folder(root_);
    ASSERT_TRUE(list->directory_change_f(&f));
    // A new list starts in name order, so the dates play no part yet.
    EXPECT_EQ(names(list), (std::vector<std::string>{"middle", "newest", "old"}));

    // Row 2 is "old". The sort below leaves that file in row 2, yet row 0 is selected afterwards:
    // sorting resets the selection to the top and does not follow the file.
    list->row_selected_set(2);
    ASSERT_TRUE(list->sort_change_f(1, 1));
    EXPECT_EQ(names(list), (std::vector<std::string>{"newest", "middle", "old"}));
    EXPECT_EQ(list->row_selected_get_f(), 0);
    // Same key with the other direction, which turns the row order round.
    ASSERT_TRUE(list->sort_change_f(1, 0));
    EXPECT_EQ(names(list), (std::vector<std::string>{"old", "middle", "newest"}));
}

TEST_F(FileLists, AChangedFolderIsRebuiltAfterTheCheckIntervalKeepingTheSelection)
{
    touch_file("b");
    touch_file("d");
    RecordingWindow* window = open_window();
    flv_file_list_view_class* list = list_in(window);
    const DIR_DIRECTORY_IDENTIFIER_TYPE f = folder(root_);
    ASSERT_TRUE(list->directory_change_f(&f));
    // Selects "d" in row 1. The file added next sorts to the front and moves "d" to row 2, so a
    // selection remembered by row number would end up on "b".
    list->row_selected_set(1);
    ASSERT_EQ(selected(list), "d");

    touch_file("a");
    // Give the folder a clearly later date than the one the list read.
    std::filesystem::last_write_time(root_, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    // Exactly at the interval the check must still hold back; it runs only once more than
    // FLV_CHECK_TICKS have passed.
    pl::clock_advance(int32_t(FLV_CHECK_TICKS));
    list->idle();
    EXPECT_EQ(names(list), (std::vector<std::string>{"b", "d"})) << "not yet: the check waits more than 120 ticks";

    // One more tick makes 121 since the last check, and the same idle call now notices the
    // folder's new date.
    pl::clock_advance(1);
    list->idle();
    EXPECT_EQ(names(list), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(selected(list), "d");
}

TEST_F(FileLists, ADeletedFolderIsReportedAndKeepsItsRows)
{
    // The list is pointed at a subfolder, so that folder can be deleted while the test's own root
    // stays in place.
    std::filesystem::create_directories(root_ + "/gone");
    std::ofstream(root_ + "/gone/x") << "x";
    RecordingWindow* window = open_window();
    flv_file_list_view_class* list = list_in(window);
    const DIR_DIRECTORY_IDENTIFIER_TYPE f = folder(root_ + "/gone");
    ASSERT_TRUE(list->directory_change_f(&f));
    std::filesystem::remove_all(root_ + "/gone");

    // Forgets the messages sent while the list was created and filled, so the comparison below
    // sees only what idle sends.
    window->messages.clear();
    pl::clock_advance(int32_t(FLV_CHECK_TICKS) + 1);
    list->idle();
    // Exactly one message, sent under the list's id 4. The rows stay, and the failed look at the
    // folder must not leave an error pending for later code to trip over.
    EXPECT_EQ(window->messages, (std::vector<std::pair<int32_t, int32_t>>{{4, FLV_MESSAGE_FOLDER_GONE}}));
    EXPECT_EQ(names(list), (std::vector<std::string>{"x"}));
    EXPECT_FALSE(em_error_occurred_f());

    // The interval counts from the previous check, so another full wait is needed before the
    // second report.
    pl::clock_advance(int32_t(FLV_CHECK_TICKS) + 1);
    list->idle();
    EXPECT_EQ(window->messages.size(), 2u) << "reported again at every check";
}

TEST_F(FileLists, TheOpenDocumentsFollowTheWindowOrder)
{
    touch_file("one.ova");
    touch_file("two.ova");
    // Opens a document window for the named file and brings it to the front. The index it returns
    // is what selecting and disposing take later; -1 would mean the window could not be made.
    auto open_file_window = [&](const std::string& name) {
        auto* w = new FileWindow;
        w->file = identifier(root_ + "/" + name);
        gm_2d_rect_type r = {100, 100, 300, 400};
        const int32_t index = w->init_view_window(2, -1, &r, 0, name.c_str(), 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT);
        EXPECT_NE(index, -1);
        vw_view_window_select(index);
        // Lets the change of window order take effect before the next window opens, because the
        // order is what this test is about.
        pump_updates();
        return index;
    };
    const int32_t one = open_file_window("one.ova");
    const int32_t two_a = open_file_window("two.ova");
    const int32_t two_b = open_file_window("two.ova");
    (void)two_a;
    // The list's own window is opened last and is in front, but it shows no file and so adds no
    // row.
    RecordingWindow* host = open_window();
    flv_file_list_view_class* list = list_in(host);
    ASSERT_TRUE(list->open_files_display_f());
    // From front to back the documents are two, two, one. A document takes the place of its
    // frontmost window, and its second window is left out.
    EXPECT_EQ(names(list), (std::vector<std::string>{"two.ova", "one.ova"})) << "two windows, one row";

    // Only the window order changes here, no file and no window is added. The list picks it up at
    // its next idle check, after the interval has passed.
    vw_view_window_select(one);
    pump_updates();
    pl::clock_advance(int32_t(FLV_CHECK_TICKS) + 1);
    list->idle();
    EXPECT_EQ(names(list), (std::vector<std::string>{"one.ova", "two.ova"}));

    // Closing every window of the selected document selects the row that took its place.
    list->row_selected_set(1);
    // Both windows must go: while one of them is open, the document keeps its row.
    vw_view_window_dispose(two_a);
    vw_view_window_dispose(two_b);
    host->messages.clear();
    pl::clock_advance(int32_t(FLV_CHECK_TICKS) + 1);
    list->idle();
    EXPECT_EQ(names(list), (std::vector<std::string>{"one.ova"}));
    // Row 1 has disappeared and one row is left, so the selection moves up to row 0 and does not
    // point past the end.
    EXPECT_EQ(list->row_selected_get_f(), 0);
}

// ---------------------------------------------------------------------------------
// File buttons

TEST_F(FileLists, TwoFileButtonsRoundTripTheirItemsAndAFixedItemIsNotSaved)
{
    touch_file("a.ova");
    touch_file("b.ova");
    touch_file("fixed.ova");
    RecordingWindow* window = open_window();
    const FM_FILE_IDENTIFIER_TYPE fixed_file = identifier(root_ + "/fixed.ova");
    // A null file makes an empty button for the user to fill. The third button is given a file at
    // creation and is therefore fixed. The ids 11, 12 and 13 matter, since a saved item is found
    // again by its button's id.
    auto* b1 = fbn_file_button_class::file_button_create_f(window, 11, 10, 10, 26, 26, nullptr, 0, 0, 0);
    auto* b2 = fbn_file_button_class::file_button_create_f(window, 12, 10, 30, 26, 46, nullptr, 0, 0, 0);
    auto* fixed = fbn_file_button_class::file_button_create_f(window, 13, 10, 50, 26, 66, &fixed_file, 0, 0, 0);
    ASSERT_TRUE(b1 && b2 && fixed);
    EXPECT_TRUE(fixed->fixed_get_f());
    EXPECT_FALSE(fixed->empty_get_f());

    const FM_FILE_IDENTIFIER_TYPE a = identifier(root_ + "/a.ova"), b = identifier(root_ + "/b.ova");
    // Sets the items the way a user's choice does, which is what makes them worth saving.
    b1->file_change_f(&a);
    b2->file_change_f(&b);

    DT_DATA_HEADER_TYPE_STRUCT** save = dt_data_directory_create_f(int32_t(fourcc("WSAV")));
    ASSERT_NE(save, nullptr);
    // save_e and restore_e follow the error convention, so false means success. All three buttons
    // write to the same directory, and the fixed one succeeds while adding nothing.
    EXPECT_FALSE(b1->save_e(save));
    EXPECT_FALSE(b2->save_e(save));
    EXPECT_FALSE(fixed->save_e(save));
    DT_DATA_HEADER_TYPE_STRUCT** paths = dt_data_field_hndl_get_f(save, FBN_SAVE_KIND);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(paths), 2) << "one directory, one path per user-chosen button";

    // Two fresh buttons with the same ids find their own items again.
    auto* r1 = fbn_file_button_class::file_button_create_f(window, 11, 40, 10, 56, 26, nullptr, 0, 0, 0);
    auto* r2 = fbn_file_button_class::file_button_create_f(window, 12, 40, 30, 56, 46, nullptr, 0, 0, 0);
    auto* r3 = fbn_file_button_class::file_button_create_f(window, 13, 40, 50, 56, 66, nullptr, 0, 0, 0);
    // Each button is offered the whole saved directory and picks out the item stored under its own
    // id: 11 gets a.ova, 12 gets b.ova, and 13 finds nothing and stays empty.
    r1->restore_e(save);
    r2->restore_e(save);
    r3->restore_e(save);
    FM_FILE_IDENTIFIER_TYPE got;
    ASSERT_EQ(r1->file_get_f(&got), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&got, &a));
    ASSERT_EQ(r2->file_get_f(&got), 1);
    EXPECT_TRUE(fm_file_identifiers_equal(&got, &b));
    EXPECT_EQ(r3->file_get_f(&got), 0) << "the fixed button's item was never saved";
    dt_data_dispose(save);

    // Once the user changes a fixed button it is saved.
    fixed->file_change_f(&a);
    DT_DATA_HEADER_TYPE_STRUCT** again = dt_data_directory_create_f(int32_t(fourcc("WSAV")));
    EXPECT_FALSE(fixed->save_e(again));
    // Only this button saved into the new directory, so the field being there proves that its item
    // was written.
    EXPECT_NE(dt_data_field_hndl_get_f(again, FBN_SAVE_KIND), nullptr);
    dt_data_dispose(again);
}

TEST_F(FileLists, AFileButtonReportsItsItemAndARightClickFillsOrEmptiesIt)
{
    touch_file("a.ova");
    RecordingWindow* window = open_window();
    auto* button = fbn_file_button_class::file_button_create_f(window, 11, 10, 10, 26, 26, nullptr, 0, 0, 0);
    ASSERT_NE(button, nullptr);
    // The point is the middle of the button, whose square runs from 10 to 26 both ways.
    gm_2d_point_type p{};
    p.x = 18;
    p.y = 18;

    // An empty button reports 0 to its window. A right-click on it sends FBN_MESSAGE_SET, leaving
    // it to the window to supply a file.
    button->parent_message_send_f(0, 0);
    button->mouse_right_down_f(&p, 0, 0);
    EXPECT_EQ(window->messages,
              (std::vector<std::pair<int32_t, int32_t>>{{11, 0}, {11, FBN_MESSAGE_SET}}));

    const FM_FILE_IDENTIFIER_TYPE a = identifier(root_ + "/a.ova");
    // The drag calls take a pointer that is not const, hence the casts. Acceptance is asked first
    // and answers 1; the receiving call returns an error flag, so false means the item was taken.
    EXPECT_EQ(button->drag_file_acceptable_f(nullptr, &p, const_cast<FM_FILE_IDENTIFIER_TYPE*>(&a)), 1);
    EXPECT_FALSE(button->drag_file_receive_e(nullptr, &p, const_cast<FM_FILE_IDENTIFIER_TYPE*>(&a)));
    window->messages.clear();
    // The same call that reported 0 above now reports FBN_MESSAGE_OPEN, because the button holds
    // an item.
    button->parent_message_send_f(0, 0);
    EXPECT_EQ(window->messages, (std::vector<std::pair<int32_t, int32_t>>{{11, FBN_MESSAGE_OPEN}}));

    char text[256];
    EXPECT_EQ(button->help_name_get_f(text, sizeof text), 1);
    EXPECT_EQ(std::string(text), root_ + "/a.ova") << "a user's item shows its path";
    button->help_description_get_f(text, sizeof text, &p);
    EXPECT_STREQ(text, "Right-click to remove shortcut");

    // With an item present the right-click removes it, where on the empty button it asked for one.
    // The help text changes along with this state.
    button->mouse_right_down_f(&p, 0, 0);
    EXPECT_TRUE(button->empty_get_f());
    button->help_description_get_f(text, sizeof text, &p);
    EXPECT_STREQ(text, "Right-click to add shortcut to the selected disk, folder or file");
}

// ---------------------------------------------------------------------------------
// The HTML view

TEST_F(FileLists, AnHtmlPageShowsItsLocalImageAndNeverFetchesARemoteOne)
{
    // The page has no margin, so this 24 pixel square starts at the view's corner (10, 10), and
    // the point checked later, 12 further in each way, is its middle.
    QImage red(24, 24, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(root_ + "/red.png")));
    // The image and the first link are relative, so they must be resolved against the page's own
    // folder. The remote host's name ends in a domain reserved for names that do not exist.
    std::ofstream(root_ + "/page.html") << "<html><body style='margin:0'><img src='red.png'>"
                                           "<img src='http://example.invalid/remote.png'>"
                                           "<p><a href='other.html'>next</a> <a href='https://example.invalid/'>web</a>"
                                           "</p></body></html>";
    std::ofstream(root_ + "/other.html") << "<p>Other page</p>";
    RecordingWindow* window = open_window(320, 240);
    auto* view = htv_html_view_class::html_view_create_f(window, 5, 10, 10, 210, 290, nullptr, 0);
    ASSERT_NE(view, nullptr);
    // An empty view has nothing to scroll; opening the page switches this on.
    EXPECT_FALSE(view->scrolling_get_f());

    const FM_FILE_IDENTIFIER_TYPE page = identifier(root_ + "/page.html");
    ASSERT_TRUE(view->open_f(&page));
    EXPECT_TRUE(view->scrolling_get_f());
    EXPECT_EQ(window->messages.back(), (std::pair<int32_t, int32_t>{5, HTV_MESSAGE_SIZE}));
    // The page must be drawn and the updates pumped before the window's pixels can be read.
    view->update(1);
    pump_updates();

    const int32_t w = window->window_id_get_f();
    // The image's pixels, well inside it; the page's white beside it.
    EXPECT_EQ(pixel(w, 10 + 12, 10 + 12) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixel(w, 10 + 200, 10 + 100) & 0xFFFFFF, 0xFFFFFFu);

    // Each flag starts at the value that fails the test, so a request missing from the list cannot
    // pass for a good result.
    bool local_loaded = false, remote_loaded = true, remote_asked = false;
    for (const pl::HtmlRequest& r : pl::html_page_requests(view->rendering_reference_get_f())) {
        // Matched by its ending, because the resolved address has the folder in front. The length
        // is checked first, since size() - 7 would wrap round for a shorter address.
        if (r.url.size() >= 7 && r.url.compare(r.url.size() - 7, 7, "red.png") == 0) local_loaded = r.loaded;
        if (r.url.find("remote.png") != std::string::npos) {
            remote_asked = true;
            remote_loaded = r.loaded;
        }
    }
    EXPECT_TRUE(local_loaded);
    // The remote image must appear among the requests and be marked as not loaded. That tells a
    // refusal apart from a page whose second image was overlooked.
    EXPECT_TRUE(remote_asked && !remote_loaded) << "refused: nothing is fetched";

    // A local HTML link is followed with history; a web link is not.
    const int32_t ref = view->rendering_reference_get_f();
    EXPECT_FALSE(pl::html_page_link_follow(ref, "https://example.invalid/"));
    EXPECT_TRUE(pl::html_page_link_follow(ref, "other.html"));
    // The two entries are page.html and other.html; the refused web link added none. Going back
    // then returns to the first page.
    EXPECT_EQ(pl::html_page_history_count(ref), 2u);
    EXPECT_TRUE(pl::html_page_back(ref));
    EXPECT_EQ(pl::html_page_path(ref), root_ + "/page.html");
}

TEST_F(FileLists, AMissingHtmlFileAnswersFalseWithNoErrorPending)
{
    RecordingWindow* window = open_window();
    auto* view = htv_html_view_class::html_view_create_f(window, 5, 10, 10, 190, 290, nullptr, 0);
    ASSERT_NE(view, nullptr);
    FM_FILE_IDENTIFIER_TYPE missing;
    // An identifier can be made for a path where no file exists, so the failure is left to open_f.
    ASSERT_TRUE(fm_file_identifier_from_path_f(&missing, (root_ + "/nowhere.html").c_str()));
    EXPECT_FALSE(view->open_f(&missing));
    // The false answer is the whole report: the error raised on the way must already be cleared.
    EXPECT_FALSE(em_error_occurred_f());

    // Clicks: a disabled view swallows them.
    gm_2d_point_type p{};
    p.x = 50;
    p.y = 50;
    view->enable_change(0);
    // 1 means the click was handled, so a disabled view does not pass it on to whatever lies
    // behind.
    EXPECT_EQ(view->click_f(&p, 0, 0), 1);
}

}  // namespace
