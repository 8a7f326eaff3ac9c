/*
 * Checks the map that ties the entries of a file type menu to file formats, and the open and save
 * dialogs that use it. A test fills a map, may queue an answer for the next dialog, runs the
 * dialog and then inspects the request the presenter received; with no answer queued the dialog
 * counts as cancelled. Menus live in a scripted table reached through a global pointer, and
 * extensions come from the format registry that SetUp fills. The dialogs remember the last menu,
 * entry and folder between calls, so the fixture resets that state before and after each test.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fmh_file_hooks.h"
#include "dch_document_hooks.h"
#include "pl_files.h"
#include "pl_presenters.h"
#include "pl_window.h"

namespace {

// A scripted menu: menu id -> item texts.
std::map<int16_t, std::vector<std::string>>* g_menus = nullptr;

constexpr int16_t kMenu = 300;
constexpr int32_t kDance = int32_t(fourcc("DAN2"));
// The trailing blank is part of the code and fills it up to four characters.
constexpr int32_t kBvh = int32_t(fourcc("BVH "));

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::window_layer_reset();
        pl::presenters_use_script();
        fmd_test_reset();
        ffr_test_reset();
        g_menus = &menus_;
        // Indexing the table creates a menu that isn't there yet, so an unknown menu id simply
        // counts 0 items.
        dch_hooks.menu_item_count_get = [](int16_t menu) { return int16_t((*g_menus)[menu].size()); };
        // Positions count from 1, as menu items do, which leaves 0 free to mean that the text was
        // not found.
        dch_hooks.menu_item_find = [](int16_t menu, const char* text) {
            auto& items = (*g_menus)[menu];
            for (size_t i = 0; i < items.size(); ++i)
                if (items[i] == text) return int16_t(i + 1);
            return int16_t(0);
        };
        fmh_hooks.menu_item_append = [](int16_t menu, const char* text) { (*g_menus)[menu].push_back(text); };
        // Uses at() so that an item outside the menu throws and fails the test instead of reading
        // past the texts; item 0 wraps to a huge index and throws as well.
        dch_hooks.menu_item_string_get = [](int16_t menu, int16_t item, char* out) {
            std::snprintf(out, 256, "%s", (*g_menus)[menu].at(size_t(item - 1)).c_str());
        };
        ASSERT_TRUE(ffr_file_format_add_f(kDance, "Dance"));
        // One extension is registered without a dot and the other with one; the dialogs' filters
        // list both without it.
        ASSERT_TRUE(ffr_file_format_extension_insert_f(kDance, "ova", -1));
        ASSERT_TRUE(ffr_file_format_add_f(kBvh, "Motion capture"));
        ASSERT_TRUE(ffr_file_format_extension_insert_f(kBvh, ".bvh", -1));

        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tervaly-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs even when a test stops at a failed ASSERT, which is why the map is disposed of here and
    // not at the end of each test.
    void TearDown() override
    {
        if (map_) dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map_));
        std::filesystem::remove_all(dir_);
        fmd_test_reset();
        ffr_test_reset();
        pl::window_layer_reset();
    }

    std::map<int16_t, std::vector<std::string>> menus_;
    std::string dir_;
    // Owned by the fixture and null until a test creates a map. TearDown disposes of one map, so a
    // second assignment in the same test would lose the first.
    void* map_ = nullptr;
};

TEST_F(FileDialogs, MapEntriesFollowTheMenu)
{
    menus_[kMenu] = {"All Known", "Anything"};
    map_ = fmd_kind_active_menu_map_create_f(kMenu, 0);
    ASSERT_NE(map_, nullptr);
    // Entry 1 is marked before a format is activated, so that it gathers those added to the other
    // entries from here on.
    fmd_kind_active_menu_map_all_known_item_set_e(map_, 1);
    fmd_kind_active_menu_map_item_format_active_set(map_, 2, FMD_ANY_FORMAT);

    EXPECT_EQ(fmd_kind_active_menu_map_item_add_f(map_, "Anything"), 2);   // found, not added
    // The menu held two items, so the dance becomes item 3, with the text the registry has for its
    // format.
    int16_t dances = fmd_kind_active_menu_map_format_add_f(map_, kDance);
    EXPECT_EQ(dances, 3);
    EXPECT_EQ(menus_[kMenu].back(), "Dance");
    EXPECT_EQ(fmd_kind_active_menu_map_format_add_f(map_, kDance), 3);   // the same entry again
    // This code is not in the registry, so there is no text to show: the result is 0 and the menu
    // stays at three items.
    EXPECT_EQ(fmd_kind_active_menu_map_format_add_f(map_, int32_t(fourcc("NONE"))), 0);   // no name
    EXPECT_EQ(menus_[kMenu].size(), 3u);

    // Every activated format but "****" also goes to the all-known entry, repeats included.
    ASSERT_EQ(fmd_kind_active_menu_map_format_count_get_f(map_), 2);
    // The dance stands here twice because it was added twice, although the menu shows it once. An
    // index past the end gives 0.
    EXPECT_EQ(fmd_kind_active_menu_map_format_get_by_index_f(map_, 0), kDance);
    EXPECT_EQ(fmd_kind_active_menu_map_format_get_by_index_f(map_, 1), kDance);
    EXPECT_EQ(fmd_kind_active_menu_map_format_get_by_index_f(map_, 2), 0);

    // Entry 1 knows the dance only because it gathered it, and entry 2 accepts whatever is asked.
    // Entry 3 holds its own format alone. Entries 4 and 0 lie outside the three that exist and
    // answer 0 without an error.
    struct Case {
        int16_t entry;
        int32_t format;
        uint8_t active;
    } cases[] = {
        {1, kDance, 1}, {1, kBvh, 0}, {2, kBvh, 1}, {2, kDance, 1},
        {3, kDance, 1}, {3, kBvh, 0}, {4, kDance, 0}, {0, kDance, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmd_kind_active_menu_map_item_format_active_get_f(map_, c.entry, c.format), c.active)
            << "entry " << c.entry;

    char name[256] = "x";
    // There is no entry 5, so the buffer is emptied and does not keep its old text.
    fmd_kind_active_menu_map_item_name_get_f(map_, 5, name);
    EXPECT_STREQ(name, "");
    fmd_kind_active_menu_map_item_name_get_f(map_, 3, name);
    EXPECT_STREQ(name, "Dance");
    fmd_kind_active_menu_map_item_format_active_set(map_, 5, kBvh);   // beyond the count: ignored
    EXPECT_EQ(fmd_kind_active_menu_map_format_count_get_f(map_), 2);
}

TEST_F(FileDialogs, ExtensionsAndFilesAreActiveThroughTheirFormat)
{
    map_ = fmd_kind_active_menu_map_create_f(kMenu, 0);
    int16_t dances = fmd_kind_active_menu_map_format_add_f(map_, kDance);
    ASSERT_EQ(dances, 1);
    // The extension is first turned into a format through the registry, ignoring case, and the
    // entry is then asked about that format. So "bvh" fails although it is registered, because its
    // format is not in this entry, while "zzz" and the empty text lead to no format.
    EXPECT_EQ(fmd_kind_active_menu_map_item_extension_active_get_f(map_, dances, "ova"), 1);
    EXPECT_EQ(fmd_kind_active_menu_map_item_extension_active_get_f(map_, dances, "OVA"), 1);
    EXPECT_EQ(fmd_kind_active_menu_map_item_extension_active_get_f(map_, dances, "bvh"), 0);
    EXPECT_EQ(fmd_kind_active_menu_map_item_extension_active_get_f(map_, dances, "zzz"), 0);
    EXPECT_EQ(fmd_kind_active_menu_map_item_extension_active_get_f(map_, dances, ""), 0);

    std::ofstream(dir_ + "/walk.ova") << "x";
    // Same content as the file above but no extension, so a different answer can only come from
    // the name.
    std::ofstream(dir_ + "/walk") << "x";
    FM_FILE_IDENTIFIER_TYPE file;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/walk.ova").c_str()));
    EXPECT_EQ(fmd_kind_active_menu_map_item_file_active_get_f(map_, dances, &file), 1);
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/walk").c_str()));
    EXPECT_EQ(fmd_kind_active_menu_map_item_file_active_get_f(map_, dances, &file), 0);
    EXPECT_EQ(fmd_kind_active_menu_map_item_file_active_get_f(map_, 9, &file), 0);
}

TEST_F(FileDialogs, OpenDialogOffersTheEntriesAndRemembersTheChosenOne)
{
    menus_[kMenu] = {"Everything"};
    map_ = fmd_kind_active_menu_map_create_f(kMenu, 0);
    fmd_kind_active_menu_map_item_format_active_set(map_, 1, FMD_ANY_FORMAT);
    fmd_kind_active_menu_map_format_add_f(map_, kDance);
    fmd_kind_active_menu_map_format_add_f(map_, kBvh);
    std::ofstream(dir_ + "/walk.ova") << "x";

    pl::PresenterAnswer pick;
    pick.files = {dir_ + "/walk.ova"};
    // Filters count from 0 and menu entries from 1, so filter 2 is entry 3.
    pick.filter = 2;   // "Motion capture"
    pl::presenter_answer_next(pick);
    FM_FILE_IDENTIFIER_TYPE chosen;
    ASSERT_EQ(fmd_open_file_name_get_f(&chosen, "", nullptr, kMenu, map_), 1);
    EXPECT_STREQ(chosen.file_name, "walk.ova");
    pl::FileDialogRequest asked = pl::presenters_last_file_request();
    ASSERT_EQ(asked.filters.size(), 3u);
    // An entry open to any format is offered with the single pattern "*" instead of a list of
    // extensions.
    EXPECT_EQ(asked.filters[0].extensions, std::vector<std::string>{"*"});
    EXPECT_EQ(asked.filters[1].label, "Dance");
    EXPECT_EQ(asked.filters[1].extensions, std::vector<std::string>{"ova"});
    EXPECT_EQ(asked.filters[2].extensions, std::vector<std::string>{"bvh"});
    // Nothing has been chosen from this menu before, so the dialog starts on its first filter.
    EXPECT_EQ(asked.selected_filter, 0);

    // The same menu again starts on the entry chosen last time, then cancelled.
    EXPECT_EQ(fmd_open_file_name_get_f(&chosen, "", nullptr, kMenu, map_), 0);
    EXPECT_EQ(pl::presenters_last_file_request().selected_filter, 2);
    EXPECT_FALSE(em_error_occurred_f());
    // Another menu in between: back to the first entry.
    EXPECT_EQ(fmd_open_file_name_get_f(&chosen, "", nullptr, kMenu + 1, map_), 0);
    // Only one menu is remembered at a time. The dialog for the other menu replaced this one, even
    // though it was cancelled, so the choice of filter 2 is gone.
    EXPECT_EQ(fmd_open_file_name_get_f(&chosen, "", nullptr, kMenu, map_), 0);
    EXPECT_EQ(pl::presenters_last_file_request().selected_filter, 0);
}

TEST_F(FileDialogs, OpenDialogListsEachTypeOnceWithItsExtensions)
{
    // The registry as the program and its filters fill it: the file kinds' formats
    // (a dance under two codes, both with ".ova"), motion capture, and the two FBX
    // formats whose names already carry a pattern and whose extension is upper case.
    fm_file_kind_formats_register();
    // SetUp has already added this format; adding it again must succeed as well.
    ASSERT_TRUE(ffr_file_format_add_f(kDance, "Dance"));
    constexpr int32_t kFbxBinary = int32_t(fourcc("FBX0")), kFbxAscii = int32_t(fourcc("FBX1"));
    ASSERT_TRUE(ffr_file_format_add_f(kFbxBinary, "FBX binary (*.fbx)"));
    ASSERT_TRUE(ffr_file_format_extension_set_f(kFbxBinary, "FBX"));
    ASSERT_TRUE(ffr_file_format_add_f(kFbxAscii, "FBX ascii (*.fbx)"));
    ASSERT_TRUE(ffr_file_format_extension_set_f(kFbxAscii, "FBX"));

    menus_[kMenu] = {};
    map_ = fmd_kind_active_menu_map_create_f(kMenu, 0);
    ASSERT_NE(map_, nullptr);
    // The menu starts empty, so entry numbers follow the order of these calls: dances 1, all known
    // 2, all files 3, and the three formats 4 to 6.
    const int16_t dances = fmd_kind_active_menu_map_item_add_f(map_, "Dances");
    const int16_t known = fmd_kind_active_menu_map_item_add_f(map_, "All Known Files");
    // Marked before the first format is activated, so none is missed. It ends up with the
    // extensions of the dances, motion capture and FBX.
    fmd_kind_active_menu_map_all_known_item_set_e(map_, known);
    // Dances by their file kinds, as the Open command asks for them.
    fmd_kind_active_menu_map_item_kind_active_set(map_, dances, 1);
    fmd_kind_active_menu_map_item_kind_active_set(map_, dances, 13);
    fmd_kind_active_menu_map_item_format_active_set(map_, fmd_kind_active_menu_map_item_add_f(map_, "All Files"),
                                                    FMD_ANY_FORMAT);
    for (int32_t format : {kBvh, kFbxBinary, kFbxAscii}) ASSERT_GT(fmd_kind_active_menu_map_format_add_f(map_, format), 0);

    FM_FILE_IDENTIFIER_TYPE chosen;
    EXPECT_EQ(fmd_open_file_name_get_f(&chosen, "", nullptr, kMenu, map_), 0);   // cancelled
    const pl::FileDialogRequest asked = pl::presenters_last_file_request();
    // An extension shared by several formats of an entry is listed once: "*.ova" for the dances,
    // "*.fbx" for both FBX formats. The FBX names already end in a pattern, so no second one is
    // added, and the upper-case extension is shown in lower case.
    const char* shown[] = {
        "Dances (*.ova *.qxa)",
        "All Known Files (*.ova *.qxa *.bvh *.fbx)",
        "All Files (*)",
        "Motion capture (*.bvh)",
        "FBX binary (*.fbx)",
        "FBX ascii (*.fbx)",
    };
    ASSERT_EQ(asked.filters.size(), std::size(shown));
    for (size_t i = 0; i < std::size(shown); ++i)
        EXPECT_EQ(pl::file_type_filter_text(asked.filters[i]), shown[i]) << "entry " << i + 1;
    EXPECT_EQ(asked.selected_filter, 0);

    // A dance file is active for the dances entry by its extension, whatever its case.
    std::ofstream(dir_ + "/Waltz.OVA") << "x";
    FM_FILE_IDENTIFIER_TYPE file;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir_ + "/Waltz.OVA").c_str()));
    EXPECT_EQ(fmd_kind_active_menu_map_item_file_active_get_f(map_, dances, &file), 1);
    EXPECT_EQ(fmd_kind_active_menu_map_item_file_active_get_f(map_, 4, &file), 0);   // motion capture
}

TEST_F(FileDialogs, SaveDialogSuggestsTheExtensionForAnEmptyName)
{
    // Nothing creates this file: a save dialog must give an identifier for a name that is not on
    // the disk yet.
    std::string chosen_path = dir_ + "/new walk.ova";
    pl::PresenterAnswer save;
    save.files = {chosen_path};
    pl::presenter_answer_next(save);
    FM_FILE_IDENTIFIER_TYPE out;
    out.file_kind = 1;
    ASSERT_EQ(fmd_save_file_name_get_f(&out, "Save as:", "", kDance), 1);
    // The registry's "ova" is proposed with a dot in front, ready for a name to be typed before
    // it.
    EXPECT_EQ(pl::presenters_last_file_request().default_name, ".ova");
    EXPECT_STREQ(out.file_name, "new walk.ova");
    EXPECT_EQ(+out.file_kind, 1);   // left to the caller

    // A cancel gives 0 and no error; a given name is proposed as it is.
    EXPECT_EQ(fmd_save_file_name_get_f(&out, "Save as:", "Walk.ova", kBvh), 0);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "Walk.ova");
    EXPECT_FALSE(em_error_occurred_f());
    // A format without extensions proposes nothing.
    EXPECT_EQ(fmd_save_file_name_get_f(&out, "", "", int32_t(fourcc("RPLV"))), 0);
    EXPECT_EQ(pl::presenters_last_file_request().default_name, "");
}

TEST_F(FileDialogs, TheDefaultLocationIsUsedOnce)
{
    FM_FILE_IDENTIFIER_TYPE folder;
    ASSERT_TRUE(fm_file_identifier_from_path_f(&folder, dir_.c_str()));
    EXPECT_EQ(fmd_default_location_set_f(&folder), 1);
    FM_FILE_IDENTIFIER_TYPE out;
    // No answer is queued, so this dialog is cancelled. It still uses up the default location, and
    // as nothing was chosen it leaves no folder behind for the next one.
    fmd_save_file_name_get_f(&out, "", "a", kDance);
    EXPECT_EQ(pl::presenters_last_file_request().folder, dir_);
    // Used once: the next dialog, with no folder left by an earlier one, starts in the
    // user's documents.
    fmd_save_file_name_get_f(&out, "", "a", kDance);
    EXPECT_EQ(pl::presenters_last_file_request().folder, pl::documents_dir());
}

}   // namespace
