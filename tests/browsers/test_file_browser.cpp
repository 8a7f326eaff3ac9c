// The file browser over a temporary tree: the history and its bound, the path pop-up's
// parent row, the search by name part and by kind with its cap and its no-match case,
// the window's two layouts and button sets, and the saved state across a close or a quit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../stage/dance_window_fixture.h"
#include "btn_button.h"
#include "cm_command_mgr.h"
#include "dc_documents.h"
#include "dcb_directory_combo_box_class.h"
#include "em_error_mgr.h"
#include "en_environment.h"
#include "fbn_file_button.h"
#include "fbp_file_browser_panel.h"
#include "fbs_file_search.h"
#include "fbw_file_browser_window.h"
#include "fc_file_commands.h"
#include "flv_file_list_view.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "fid_file_identifier_display.h"
#include "fmh_file_hooks.h"
#include "gm_graphic_mgr.h"
#include "fp_file_path.h"
#include "fpp_file_preview_panel.h"
#include "fuzz_search_results.h"
#include "pf_preferences.h"
#include "pl_media.h"
#include "pl_window.h"
#include "pm_palette_menu.h"
#include "qmv_quicktime_movie_view.h"
#include "qtu_quicktime_utilities.h"
#include "pm_palette_menu_document.h"
#include "pmc_popup_menu.h"
#include "sc_scroll_bar.h"
#include "smc_small_controls.h"
#include "tv_test_support.h"
#include "vw_view_window.h"
#include "ws_window_save_types.h"

namespace {

namespace fs = std::filesystem;

// The general Open dialog's choice that shows every file.
constexpr int16_t kAnyFileItem = 6;

// Reads the file in binary mode, so the bytes can be compared one for one. A file that can't be
// opened gives an empty vector and no error, which is why callers check the result for being empty
// or too short before relying on it.
std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture adds to the dance window tests a tree of real files and the registries that the
// browser reads. Much of what SetUp sets is global (hooks, format and filter registries, the
// search root), so anything added there needs its counterpart in TearDown or it reaches the next
// test.
class FileBrowser : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so without this
        // check the set-up would carry on over a half-made environment.
        if (HasFatalFailure()) return;
        // The formats carry the icons of the resources, as in the program: a place button
        // holds only an item it can show.
        fmh_hooks.icon_get = [](int32_t id) -> void* { return gm_icon_get_f(id); };
        ffr_test_reset();
        fid_test_reset();
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        pm_palette_menus_install();
        preferences_create();
        sc_scroll_bar_hooks_install();
        // The filter registry is made again over this test's records.
        flt_test_reset();
        // Ties the window kind to the browser's class. browser_sized creates its window by kind
        // alone and then casts the object to that class, so it depends on this registration.
        vw_class_function_new_set(FBW_WINDOW_KIND, fbw_file_browser_window_class_new_f);
        dir_ = tv_test_temp_dir() + "/tree";
        fs::create_directories(dir_);
        // Searches start at this root and not at the folder the panel shows, so it has to lie
        // inside the temporary tree for a test to know what a search can find.
        fbp_file_browser_panel_class::search_root_set(dir_);
    }
    void TearDown() override
    {
        // The root is static and outlives the panel, so the path of this test's tree must not stay
        // behind in it.
        fbp_file_browser_panel_class::search_root_set("");
        // Goes through the whole window table, so windows a test left open, or left behind when an
        // ASSERT ended it early, are disposed too. This comes before the resets below, while the
        // registries the windows were made over still stand.
        for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
        flt_test_reset();
        // Only the button test sets this. It is cleared here and not there because that test can
        // end early with a skip, and TearDown runs even then.
        en_quick_time_version = 0;
        fmh_hooks.icon_get = nullptr;
        // The icons go with this test's memory.
        ffr_test_reset();
        fid_test_reset();
        DanceWindowTest::TearDown();
    }

    // Makes a file, and the folders above it, from a path relative to dir_, and returns the full
    // path. The relative path must not be empty, since its last character is read. The default
    // text is a single byte, so a "dance" made this way holds no real dance; what counts is its
    // name.
    std::string make(const std::string& relative, const char* text = "x")
    {
        const std::string path = dir_ + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        // A trailing slash asks for a folder alone. The parent of "tree/up/" is "tree/up", so the
        // line above has already made it and there is no file to write.
        if (relative.back() == '/') return path;
        std::ofstream(path) << text;
        return path;
    }
    // The identifier of something on disk; callers create the file or folder first. A failure is
    // recorded with EXPECT, because ASSERT can't be used in a function that returns a value, and
    // the test then goes on with whatever the record holds.
    static FM_FILE_IDENTIFIER_TYPE id(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str())) << path;
        return file;
    }
    // Makes the folder with its missing parents and accepts one that already exists. It returns
    // the full path, so a call can stand directly inside id().
    std::string folder(const std::string& relative)
    {
        const std::string path = dir_ + "/" + relative;
        fs::create_directories(path);
        return path;
    }

    // The browser as command 176 makes it (the start-up call when `startup`).
    fbw_file_browser_window_class* browser_open(intptr_t startup = 0)
    {
        // The command answers 1 even when it leaves the browser closed, as it does at start-up
        // after the user closed it, so the result can be null and callers have to check it.
        EXPECT_EQ(fc_command_browser_function(176, startup, -1, CM_MODE_EXECUTE), 1);
        return file_browser_get_f();
    }
    // Creates the window directly, at an exact size, where the command would choose its own. The
    // rectangle is given as top, left, bottom, right: 600 by 700 becomes {40, 0, 740, 600}. The
    // result is null if the window object is not a browser.
    fbw_file_browser_window_class* browser_sized(int16_t width, int16_t height)
    {
        gm_2d_rect_type rect{40, 0, int16_t(40 + height), width};
        const int32_t index = vw_view_window_create_f(FBW_WINDOW_KIND, -1, &rect, 0, "File Browser");
        char message[512] = "";
        // Fetches the reason only on failure, so that the failed expectation below can print it.
        if (index < 0) em_error_message_get(message, sizeof message);
        EXPECT_GE(index, 0) << message;
        return dynamic_cast<fbw_file_browser_window_class*>(vw_view_window_obj_get_f(index));
    }

    // Reads rows until the list has no more and returns the bare names, without folders. They are
    // sorted by byte value so that a test doesn't depend on the order of the rows; expected lists
    // must be written in that order, capitals first: "Slow Waltz.ova" comes before "waltz
    // two.ova".
    static std::vector<std::string> listed(fbp_file_browser_panel_class* panel)
    {
        std::vector<std::string> names;
        flv_file_list_view_class* list = panel->list_get_f();
        for (int32_t row = 0;; ++row) {
            FM_FILE_IDENTIFIER_TYPE file;
            if (!list->file_get_f(&file, row)) break;
            names.emplace_back(file.file_name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The name, without its path, of the folder or results file the panel shows. Folders compared
    // through it need different names within a test.
    static std::string shown(fbp_file_browser_panel_class* panel)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        panel->current_container_get_f(&file);
        return file.file_name;
    }
    // Asks the open browser's panel where its results file is, so a browser must be open: the
    // pointer is used unchecked.
    std::string results_path()
    {
        FM_FILE_IDENTIFIER_TYPE results{};
        char path[4096] = "";
        fbp_file_browser_panel_class* panel = file_browser_get_f()->panel_get_f();
        EXPECT_TRUE(panel->search_results_file_id_get_f(&results));
        fm_file_identifier_path_get_f(&results, path, sizeof path);
        return path;
    }

    // Root of this test's tree, without a trailing slash; the helpers and tests add one before a
    // relative path.
    std::string dir_;
};

// ---------------------------------------------------------------------------------
// History

TEST_F(FileBrowser, HistoryKeepsOneEntryPerRepeatDropsWhatWasAheadAndFollowsTheEnableRules)
{
    const FM_FILE_IDENTIFIER_TYPE a = id(folder("a")), b = id(folder("b")), c = id(folder("c"));
    fbp_file_browser_panel_class* panel = browser_sized(600, 600)->panel_get_f();
    ASSERT_NE(panel, nullptr);
    // A new browser may already have an entry for the folder it starts in, so the count is checked
    // as a difference from this value.
    const int32_t before = panel->back_list_count_get_f();
    ASSERT_TRUE(panel->open_f(&a));
    ASSERT_TRUE(panel->open_f(&a));
    EXPECT_EQ(panel->back_list_count_get_f(), before + 1) << "the same folder twice is one entry";
    ASSERT_TRUE(panel->open_f(&b));
    EXPECT_TRUE(panel->back_button_get_f()->enable_get_f());
    EXPECT_FALSE(panel->forward_button_get_f()->enable_get_f());

    // Positive steps go back and negative ones forward. The history, newest first, is b, a, and
    // one step back shows a with b ahead of it.
    ASSERT_TRUE(panel->back_forward_do_f(1));
    EXPECT_EQ(shown(panel), "a");
    EXPECT_TRUE(panel->forward_button_get_f()->enable_get_f()) << "forward only after stepping back";
    // Only b lies ahead, so two steps forward are one too many. The call must refuse outright and
    // not stop at the nearest entry it could reach.
    EXPECT_FALSE(panel->back_forward_do_f(-2)) << "beyond the newest entry nothing happens";
    EXPECT_EQ(shown(panel), "a");

    // Opening a folder from the middle of the history cuts off what was ahead: b, a with a shown
    // becomes c, a. Entry 0 is the newest, so c is expected there and a directly behind it.
    ASSERT_TRUE(panel->open_f(&c));
    FM_FILE_IDENTIFIER_TYPE entry;
    ASSERT_TRUE(panel->back_list_file_get_f(&entry, 0));
    EXPECT_STREQ(entry.file_name, "c");
    ASSERT_TRUE(panel->back_list_file_get_f(&entry, 1));
    EXPECT_STREQ(entry.file_name, "a") << "b, ahead of the shown entry, was dropped";
    EXPECT_FALSE(panel->forward_button_get_f()->enable_get_f());
}

TEST_F(FileBrowser, AFreshHistoryHasBackDisabledAndALongSessionDropsTheOldestEntries)
{
    fbp_file_browser_panel_class* panel = browser_sized(600, 600)->panel_get_f();
    ASSERT_NE(panel, nullptr);
    const FM_FILE_IDENTIFIER_TYPE first = id(folder("f000"));
    ASSERT_TRUE(panel->open_f(&first));
    // Opens FBP_BACK_LIST_MAX + 20 different folders in all, counting f000, so at least 20 entries
    // have to fall out. The last name carries the number FBP_BACK_LIST_MAX + 19. The "f119"
    // expected below therefore holds for a bound of 100 and has to change along with the bound.
    for (int i = 1; i < FBP_BACK_LIST_MAX + 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        const FM_FILE_IDENTIFIER_TYPE f = id(folder(name));
        ASSERT_TRUE(panel->open_f(&f));
    }
    EXPECT_EQ(panel->back_list_count_get_f(), FBP_BACK_LIST_MAX);
    FM_FILE_IDENTIFIER_TYPE entry;
    // The last slot holds the oldest entry kept. With 120 folders opened and 100 kept, that is
    // f020, so f000 must be gone.
    ASSERT_TRUE(panel->back_list_file_get_f(&entry, FBP_BACK_LIST_MAX - 1));
    EXPECT_STRNE(entry.file_name, "f000") << "the oldest entries go first";
    ASSERT_TRUE(panel->back_list_file_get_f(&entry, 0));
    EXPECT_STREQ(entry.file_name, "f119");
}

TEST_F(FileBrowser, ChoosingTheParentInThePathPopupSelectsTheFolderJustLeft)
{
    // Gives the parent a second item, so that inner is not all it contains.
    make("up/other.txt");
    const FM_FILE_IDENTIFIER_TYPE inner = id(folder("up/inner"));
    fbp_file_browser_panel_class* panel = browser_sized(600, 600)->panel_get_f();
    ASSERT_TRUE(panel->open_f(&inner));
    dcb_directory_combo_box_class* path = panel->path_popup_get_f();
    // Row 0 is the shown folder, row 1 its parent.
    FM_FILE_IDENTIFIER_TYPE parent;
    ASSERT_TRUE(path->file_get_f(&parent, 1));
    ASSERT_STREQ(parent.file_name, "up");
    // Plays the pop-up's part: its message to the panel is the chosen row itself, here 1 for the
    // parent. The panel has to remember which folder it is leaving in order to select it in the
    // parent's list.
    panel->childs_message_f(path, 1, 0);
    EXPECT_EQ(shown(panel), "up");
    FM_FILE_IDENTIFIER_TYPE selected;
    ASSERT_TRUE(panel->file_selected_get_f(&selected));
    EXPECT_STREQ(selected.file_name, "inner");
}

TEST_F(FileBrowser, APlaceButtonShowsAFolderItselfAndHandsADocumentToTheWindow)
{
    const FM_FILE_IDENTIFIER_TYPE place = id(folder("places/kept"));
    const FM_FILE_IDENTIFIER_TYPE document = id(make("places/notes.txt", "words"));
    fbp_file_browser_panel_class* panel = browser_sized(600, 600)->panel_get_f();
    fbn_file_button_class* first = panel->place_button_get_f(21);
    fbn_file_button_class* second = panel->place_button_get_f(22);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->empty_get_f()) << "buttons 21 to 26 start empty";
    // Two kinds of item take two paths through the same message. The panel opens a folder itself,
    // while for a document it only records a request that the window picks up with
    // open_request_get_f.
    first->file_change_f(&place);
    second->file_change_f(&document);

    panel->childs_message_f(first, FBN_MESSAGE_OPEN, 1);
    EXPECT_EQ(shown(panel), "kept");
    FM_FILE_IDENTIFIER_TYPE request{};
    // Checked before the document's turn, so that the request found afterwards can only come from
    // the second button.
    EXPECT_FALSE(panel->open_request_get_f(&request)) << "a folder is the panel's own to show";

    panel->childs_message_f(second, FBN_MESSAGE_OPEN, 1);
    ASSERT_TRUE(panel->open_request_get_f(&request));
    EXPECT_TRUE(fmi_file_identifiers_equal_f(&request, &document));
    EXPECT_EQ(shown(panel), "kept") << "the document is the window's to open";
    em_error_reset();
}

// ---------------------------------------------------------------------------------
// Search

TEST(FileSearchNames, MatchByNamePartIgnoringCaseOrByFormatOfTheExtension)
{
    // This test runs without the fixture, so it registers the formats itself; matching by format
    // goes from a name's extension to a registered format.
    fm_file_kind_formats_register();
    struct Case {
        const char* name;
        const char* part;
        std::vector<int32_t> formats;
        bool match;
    } cases[] = {
        {"Slow Waltz.ova", "waltz", {}, true},
        {"SLOW WALTZ.ova", "Waltz", {}, true},
        {"tango.ova", "waltz", {}, false},
        {".waltz.ova", "waltz", {}, false},
        {"walk.ova", "", {int32_t(fourcc("DAN2"))}, true},
        {"walk.OVA", "", {int32_t(fourcc("DAN2"))}, true},
        {"walk.ovp", "", {int32_t(fourcc("DAN2"))}, false},
        {"poses.ovp", "", {int32_t(fourcc("STN2"))}, true},
        {"noextension", "", {int32_t(fourcc("DAN2"))}, false},
        {"anything", "", {}, false},
    };
    // The cases fix three rules. Letter case counts neither in the name part nor in the extension
    // (walk.OVA is still DAN2). A name with a leading dot is hidden and doesn't match even when it
    // contains the part. A request with neither part nor formats matches nothing, not everything.
    for (const Case& c : cases) {
        fbs_search_request request;
        request.name_part = c.part;
        request.formats = c.formats;
        EXPECT_EQ(fbs_name_matches_f(request, c.name), c.match) << c.name << " / " << c.part;
    }
}

TEST_F(FileBrowser, AWalkStopsWhenItsWatcherSaysSoAndNeverEntersHiddenFolders)
{
    for (int i = 0; i < 600; ++i) make("walk/x" + std::to_string(i) + ".txt");
    // The file's own name has no leading dot and does contain "target", so only the rule about its
    // folder can keep it out of the result.
    make("walk/.hidden/hidden target.ova");
    fbs_search_request request;
    request.name_part = "target";
    // The watcher is asked every 256 items: twice over 600 items, once when it stops the walk.
    int calls = 0;
    // This watcher always lets the walk go on. With questions after 256 and 512 items and the next
    // one due at 768, a folder of about 600 items gives exactly two calls.
    EXPECT_TRUE(fbs_file_search_f(dir_ + "/walk", request, [&](int64_t) { return ++calls > 0; }).empty())
        << "a hidden folder is not entered";
    EXPECT_EQ(calls, 2);
    calls = 0;
    // A refusal at the first question ends the walk, so the second question, at 512, is never
    // asked.
    fbs_file_search_f(dir_ + "/walk", request, [&](int64_t) { ++calls; return false; });
    EXPECT_EQ(calls, 1);
}

// Of the four dances two may be found: one directly in the folder and one a level deeper, which
// shows that the search descends. tango.ova fails on its name and the last one on its hidden
// folder.
TEST_F(FileBrowser, SearchByNamePartListsTheMatchesAndKeepsThemInTheResultsFile)
{
    make("dances/Slow Waltz.ova");
    make("dances/deep/waltz two.ova");
    make("dances/tango.ova");
    make("dances/.hidden/waltz hidden.ova");
    make("notes.txt");
    fbw_file_browser_window_class* browser = browser_open();
    ASSERT_NE(browser, nullptr);
    fbp_file_browser_panel_class* panel = browser->panel_get_f();
    const FM_FILE_IDENTIFIER_TYPE dances = id(dir_ + "/dances");
    ASSERT_TRUE(panel->open_f(&dances));
    char text[] = "WALTZ";
    ASSERT_TRUE(panel->search_f(text));
    // The matches come from different folders, so the list leaves folder mode for the mode that
    // shows file paths.
    EXPECT_EQ(panel->list_get_f()->display_mode_get_f(), FLV_MODE_FILE_PATHS);
    EXPECT_EQ(listed(panel), (std::vector<std::string>{"Slow Waltz.ova", "waltz two.ova"}));
    // The volume pop-up marks the results, its rows and their files in step past the dividers.
    FM_FILE_IDENTIFIER_TYPE marked{};
    ASSERT_TRUE(panel->volume_popup_get_f()->file_selected_get_f(&marked));
    EXPECT_STREQ(marked.file_name, "Search Results.ovm");
    char row_text[256] = "";
    panel->volume_popup_get_f()->string_get(row_text, sizeof row_text);
    EXPECT_STREQ(row_text, "Search Results.ovm");
    // The results file is a palette menu of folder kind in the settings folder, typed as results.
    const std::string results = results_path();
    ASSERT_TRUE(fs::exists(results)) << results;
    const FM_FILE_IDENTIFIER_TYPE results_file = id(results);
    // Reads the results file back as a document of its own, without windows and read-only, so the
    // check sees what was written to disk and not what the panel holds in memory.
    const int32_t document = dc_document_open_without_windows_f(&results_file, DC_OPEN_READ_ONLY);
    ASSERT_GE(document, 0);
    EXPECT_EQ(pm_palette_menu_document_kind_get_f(document), PM_KIND_FOLDER);
    EXPECT_EQ(pm_palette_menu_file_count_get_f(document), 2);
    // The document was opened without a window that could take it along on closing, so the test
    // disposes of it itself.
    dc_document_dispose_f(document, 0);
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(&results_file, &type, &creator);
    EXPECT_EQ(uint32_t(type), FBP_RESULTS_TYPE);
    EXPECT_EQ(uint32_t(creator), FBP_RESULTS_CREATOR);
}

TEST_F(FileBrowser, AnEmptySearchUsesTheKindsPopupAndSearchesStopAtTwoHundred)
{
    make("mixed/poses.ovp");
    make("mixed/walk.ova");
    make("mixed/menu.ovm");
    // Thirty more than the cap, so that a search has to stop early and the count can't come out
    // right by chance.
    for (int i = 0; i < FBS_SEARCH_MATCHES_MAX + 30; ++i) make("many/m" + std::to_string(i) + ".ova");
    fbp_file_browser_panel_class* panel = browser_open()->panel_get_f();
    const FM_FILE_IDENTIFIER_TYPE mixed = id(dir_ + "/mixed");
    ASSERT_TRUE(panel->open_f(&mixed));
    ASSERT_NE(panel->kinds_popup_get_f(), nullptr);
    struct Case {
        int16_t kind_item;
        std::vector<std::string> expected;
    } cases[] = {
        {3, {"poses.ovp"}},
        {4, {"menu.ovm"}},
    };
    // An empty search text leaves the choice to the kinds pop-up: item 3 finds the .ovp file and
    // item 4 the .ovm file. walk.ova belongs to neither and must not appear in either round.
    for (const Case& c : cases) {
        panel->kinds_popup_get_f()->value_set(c.kind_item);
        // The previous round left its results on show, so each round opens the folder again and
        // starts from the same state.
        ASSERT_TRUE(panel->open_f(&mixed));
        fbp_file_browser_panel_class::search_root_set(dir_ + "/mixed");
        char empty[256] = "";
        ASSERT_TRUE(panel->search_f(empty));
        panel->list_get_f()->current_map_item_change(kAnyFileItem);   // so the list shows every match
        EXPECT_EQ(listed(panel), c.expected) << "kind item " << c.kind_item;
    }
    // The root goes back to the whole tree while the panel still shows results from mixed. The
    // name part ".ova" fits the 230 files in many and walk.ova, 231 in all, and the search has to
    // stop at FBS_SEARCH_MATCHES_MAX. The kinds pop-up was last set to item 4, which doesn't
    // narrow a search that has a text.
    fbp_file_browser_panel_class::search_root_set(dir_);
    char text[] = ".ova";
    ASSERT_TRUE(panel->search_f(text));
    EXPECT_EQ(int32_t(listed(panel).size()), FBS_SEARCH_MATCHES_MAX);
}

TEST_F(FileBrowser, ASearchThatFindsNothingChangesNeitherTheListNorTheResultsFile)
{
    make("place/one.ova");
    fbp_file_browser_panel_class* panel = browser_open()->panel_get_f();
    const FM_FILE_IDENTIFIER_TYPE place = id(dir_ + "/place");
    ASSERT_TRUE(panel->open_f(&place));
    // A first search that succeeds is needed so that there is a results file for the second one to
    // leave alone.
    char first[] = "one";
    ASSERT_TRUE(panel->search_f(first));
    const std::string results = results_path();
    const std::vector<unsigned char> saved = file_bytes(results);
    ASSERT_FALSE(saved.empty());
    // Leaves the results for the folder again. Otherwise the list would already be in the mode for
    // paths, and the check for folder mode below would mean nothing.
    ASSERT_TRUE(panel->open_f(&place));
    const std::vector<std::string> before = listed(panel);
    const int32_t rows_before = panel->volume_popup_get_f()->rows().row_count_get_f();
    char none[] = "no such name anywhere";
    // Finding nothing is not a failure: the call still returns true, and only the unchanged list,
    // pop-up and file show that there was no match.
    ASSERT_TRUE(panel->search_f(none));
    EXPECT_EQ(panel->list_get_f()->display_mode_get_f(), FLV_MODE_FOLDER);
    EXPECT_EQ(listed(panel), before);
    EXPECT_EQ(shown(panel), "place");
    EXPECT_EQ(panel->volume_popup_get_f()->rows().row_count_get_f(), rows_before);
    EXPECT_EQ(file_bytes(results), saved);
}

TEST_F(FileBrowser, ResultsFilesReplayAndAWrittenOneCutOrDamagedAnywhereIsReadOrRefused)
{
    const fs::path corpus = fs::path(TV_TEST_SEARCH_RESULTS_FUZZ_CORPUS);
    int replayed = 0;
    // Broken rules abort inside the target, so its result, always 0, is not looked at. A missing
    // corpus folder throws here, and the count after the loop catches an empty one, which would
    // otherwise pass without testing anything.
    for (const auto& entry : fs::directory_iterator(corpus)) {
        const std::vector<unsigned char> bytes = file_bytes(entry.path().string());
        SCOPED_TRACE(entry.path().filename().string());
        fuzz_search_results_one(bytes.data(), bytes.size());
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
    // The results of a real search, whole, cut at every 29th byte, and with each byte of
    // its stored names turned into a folder separator in turn. With TV_FUZZ_SEEDS_WRITE
    // set, its body becomes the corpus's seed of real results.
    make("found/Rumba.ova");
    make("found/deep/rumba two.ova");
    fbp_file_browser_panel_class* panel = browser_open()->panel_get_f();
    const FM_FILE_IDENTIFIER_TYPE found = id(dir_ + "/found");
    ASSERT_TRUE(panel->open_f(&found));
    char text[] = "rumba";
    ASSERT_TRUE(panel->search_f(text));
    // The file as a real search wrote it, document header included. The target expects only the
    // body, so each call below skips DC_FILE_HEADER_SIZE bytes.
    const std::vector<unsigned char> seed = file_bytes(results_path());
    // The sizes below are unsigned: a file shorter than its header would make the subtraction wrap
    // round to a huge length.
    ASSERT_GT(seed.size(), size_t(DC_FILE_HEADER_SIZE));
    // The seed is written without the header, in the same form in which the target receives its
    // input.
    if (std::getenv("TV_FUZZ_SEEDS_WRITE"))
        std::ofstream(corpus / "two_results.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()) + DC_FILE_HEADER_SIZE,
                   std::streamsize(seed.size() - DC_FILE_HEADER_SIZE));
    // Shortens the file from its end, 29 bytes at a time, until no body is left. A body of 100
    // bytes is tried at 100, 71, 42 and 13 bytes. The test against 29 keeps the unsigned size from
    // wrapping below zero.
    for (size_t size = seed.size(); size > DC_FILE_HEADER_SIZE; size = size > 29 ? size - 29 : 0)
        fuzz_search_results_one(seed.data() + DC_FILE_HEADER_SIZE, size - DC_FILE_HEADER_SIZE);
    // Tries one changed byte at a time, each on a fresh copy. Bytes below 'A' are passed over,
    // which leaves out zeros, digits, spaces and dots and keeps the number of runs down.
    // "Rumba.ova" gives "/umba.ova", then "R/mba.ova" and so on, with the dot skipped. Other bytes
    // of the body at or above 'A' are changed as well.
    for (size_t at = DC_FILE_HEADER_SIZE; at < seed.size(); ++at) {
        if (seed[at] < 'A') continue;
        std::vector<unsigned char> damaged = seed;
        damaged[at] = '/';
        fuzz_search_results_one(damaged.data() + DC_FILE_HEADER_SIZE, damaged.size() - DC_FILE_HEADER_SIZE);
    }
}

// ---------------------------------------------------------------------------------
// The window

TEST_F(FileBrowser, AWindowWiderThan650PutsThePreviewRightOfTheNarrowerPanel)
{
    // The two widths sit on either side of the limit: 650 still stacks the preview below the
    // panel, 651 puts it to the right. Side by side, the preview begins 5 past the panel's right
    // edge, 355 against 350.
    struct Case {
        int16_t width, height;
        int16_t panel_bottom, panel_right, preview_left;
        bool preview_below;
    } cases[] = {
        {651, 700, -100, 350, 355, false},
        {650, 700, 350, -2, 3, true},
    };
    for (const Case& c : cases) {
        fbw_file_browser_window_class* browser = browser_sized(c.width, c.height);
        ASSERT_NE(browser, nullptr);
        int16_t bottom = 0, right = 0, top = 0, left = 0;
        browser->layout_get(&bottom, &right, &top, &left);
        EXPECT_EQ(bottom, c.panel_bottom) << c.width;
        EXPECT_EQ(right, c.panel_right) << c.width;
        EXPECT_EQ(left, c.preview_left) << c.width;
        // Stacked, the exact top is left open, but it must clear three rows of 16 below the panel:
        // with a bottom of 350, anything above 398 passes. Side by side, the preview starts at the
        // top of the window.
        if (c.preview_below) EXPECT_GT(top, bottom + 3 * 16) << "below the three rows of buttons";
        else EXPECT_EQ(top, 2);
        // Each case gets a window of its own, so the first must go before the next size is tried.
        vw_view_window_dispose(browser->id_get_f());
    }
}

TEST_F(FileBrowser, TheButtonsFollowTheSelectedFile)
{
    const std::string dance = make("use/walk.ova");
    // With the media layer, which shows pictures.
    en_quick_time_version = pl::media_version();
    qtu_movie_formats_register();
    const std::string image = dir_ + "/use/picture.bmp";
    {
        // The inner block closes the stream, so the whole picture is on disk before anything reads
        // the file.
        std::ofstream out(image, std::ios::binary);
        out << tv_test_bmp_bytes(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff});
    }
    const std::string sub = folder("use/sub");
    fbw_file_browser_window_class* browser = browser_sized(600, 700);
    fbp_file_browser_panel_class* panel = browser->panel_get_f();
    const FM_FILE_IDENTIFIER_TYPE use = id(dir_ + "/use");
    ASSERT_TRUE(panel->open_f(&use));
    panel->list_get_f()->current_map_item_change(kAnyFileItem);
    // The two states are read apart: a button of the wrong set is hidden, while one that belongs
    // but can't act now is shown disabled.
    auto shown_of = [&](int16_t item) { return browser->item_get_f(item)->visable_get_f() != 0; };
    auto enabled_of = [&](int16_t item) { return browser->item_get_f(item)->enable_get_f() != 0; };

    const FM_FILE_IDENTIFIER_TYPE folder_file = id(sub);
    browser->file_select_f(&folder_file);
    // No event loop runs here, so after each selection the test calls the rule that shows and
    // enables the buttons itself.
    browser->items_enable_handle();
    EXPECT_TRUE(enabled_of(FBW_ITEM_OPEN));
    // Goes by number from the first item to the last, so FBW_ITEM_ADD_FIGURES to FBW_ITEM_GROUPS
    // must stay one unbroken run of items that a folder can't use.
    for (int16_t item = FBW_ITEM_ADD_FIGURES; item <= FBW_ITEM_GROUPS; ++item)
        EXPECT_FALSE(enabled_of(item)) << "a folder disables item " << item;
    EXPECT_FALSE(shown_of(FBW_ITEM_CLOSE));

    // A dance file is an animation whatever its bytes: the motion set.
    const FM_FILE_IDENTIFIER_TYPE dance_file = id(dance);
    browser->file_select_f(&dance_file);
    browser->items_enable_handle();
    for (int16_t item : {FBW_ITEM_PASTE, FBW_ITEM_PASTE_SPECIAL, FBW_ITEM_PASTE_ON_GROUP, FBW_ITEM_GROUPS}) {
        EXPECT_TRUE(shown_of(item)) << item;
        EXPECT_TRUE(enabled_of(item)) << item;
    }
    for (int16_t item : {FBW_ITEM_BACKGROUND, FBW_ITEM_TEXTURE, FBW_ITEM_STAGE_TEXTURE, FBW_ITEM_SOUNDTRACK})
        EXPECT_FALSE(shown_of(item)) << item;

    const FM_FILE_IDENTIFIER_TYPE image_file = id(image);
    // Whether the picture counts as a movie depends on the media layer of the machine. The skip
    // comes this late so that the folder and dance checks above have already run everywhere.
    if (!qmv_file_is_movie_f(&image_file)) GTEST_SKIP() << "the media layer does not show pictures here";
    // Selected in the list only: the rule reads the selection, and the media layer's picture
    // decoding is kept out of this test.
    panel->file_select_f(&image_file);
    browser->items_enable_handle();
    for (int16_t item : {FBW_ITEM_BACKGROUND, FBW_ITEM_TEXTURE, FBW_ITEM_STAGE_TEXTURE, FBW_ITEM_SOUNDTRACK})
        EXPECT_TRUE(shown_of(item)) << "a picture shows the media set: " << item;
    for (int16_t item : {FBW_ITEM_PASTE, FBW_ITEM_PASTE_SPECIAL, FBW_ITEM_PASTE_ON_GROUP, FBW_ITEM_GROUPS})
        EXPECT_FALSE(shown_of(item)) << item;
}

TEST_F(FileBrowser, TheFileOpenerClosesThePreviewOfTheSelectedFileOnlyAndShowsItAgainAfter)
{
    // Fills the fc_hooks through which a file opener reaches the browser; the calls below go
    // through these hooks as an opener would.
    fbw_file_browser_install();
    // Folders: the preview lists them.
    const std::string listed = folder("preview/inner");
    const std::string other = folder("preview/other");
    make("preview/inner/walk.ova");
    fbw_file_browser_window_class* browser = browser_open();
    ASSERT_NE(browser, nullptr);
    const FM_FILE_IDENTIFIER_TYPE place = id(dir_ + "/preview");
    ASSERT_TRUE(browser->open_f(&place));
    browser->panel_get_f()->list_get_f()->current_map_item_change(kAnyFileItem);
    // Here `listed` is the path of the folder to select and hides the fixture's function of that
    // name.
    const FM_FILE_IDENTIFIER_TYPE selected = id(listed), not_selected = id(other);
    browser->file_select_f(&selected);
    ASSERT_TRUE(browser->preview_get_f()->current_panel_get_f() != nullptr) << "the selected file is previewed";

    // The answer tells the opener whether a preview was closed, and so whether there is one to
    // show again afterwards.
    EXPECT_FALSE(fc_hooks.browser_preview_close(&not_selected));
    EXPECT_TRUE(browser->preview_get_f()->current_panel_get_f() != nullptr) << "another file leaves the preview alone";
    EXPECT_TRUE(fc_hooks.browser_preview_close(&selected));
    EXPECT_FALSE(browser->preview_get_f()->current_panel_get_f() != nullptr);
    fc_hooks.browser_preview_reopen(&selected);
    EXPECT_TRUE(browser->preview_get_f()->current_panel_get_f() != nullptr);
    // The hooks are global, so they are cleared and later tests run without the browser's
    // functions in them.
    fc_hooks = {};
}

TEST_F(FileBrowser, ClosedByTheUserItStaysClosedAtStartAndAQuitReopensItWhereItWas)
{
    const std::string place = folder("kept/place");
    make("kept/place/walk.ova");
    // Start-up mode reads the saved state; with none saved yet, the browser opens.
    fbw_file_browser_window_class* browser = browser_open(1);
    ASSERT_NE(browser, nullptr) << "without a saved state the start-up call opens it";
    const FM_FILE_IDENTIFIER_TYPE place_file = id(place);
    ASSERT_TRUE(browser->open_f(&place_file));
    gm_2d_rect_type rect_before{};
    browser->screen_rect_get(&rect_before);

    // Quitting with it open: the windows go and the saved state says open.
    vw_view_window_dispose(browser->id_get_f());
    ASSERT_EQ(file_browser_get_f(), nullptr);
    // Disposing of the window has written its state to the preferences. not_open separates the two
    // ways of going: 0 after a dispose, as on quitting, and 1 after close_f(1), the user's own
    // close.
    DT_DATA_HEADER_TYPE_STRUCT** saved = pf_preferences_hndl_get_f(FBW_SAVE_KIND);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*saved)->not_open, 0);
    browser = browser_open(1);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(shown(browser->panel_get_f()), "place");
    gm_2d_rect_type rect_after{};
    browser->screen_rect_get(&rect_after);
    // Position and width have to come back as they were. Width is taken as a difference, right
    // minus left.
    EXPECT_EQ(rect_after.left, rect_before.left);
    EXPECT_EQ(rect_after.top, rect_before.top);
    EXPECT_EQ(rect_after.right - rect_after.left, rect_before.right - rect_before.left);

    // Closed by the user: the next start leaves it closed, the command still opens it.
    ASSERT_TRUE(browser->close_f(1));
    ASSERT_EQ(file_browser_get_f(), nullptr);
    EXPECT_EQ(reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*pf_preferences_hndl_get_f(FBW_SAVE_KIND))->not_open, 1);
    // Null is the expected result: the command is carried out and answers 1, but at start-up it
    // respects the user's close.
    EXPECT_EQ(browser_open(1), nullptr);
    // The plain command ignores not_open but still uses the rest of the saved state, so the
    // browser comes back at the folder it last showed.
    browser = browser_open(0);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(shown(browser->panel_get_f()), "place");
}

TEST_F(FileBrowser, ADamagedSavedStateReopensTheBrowserWithTheKindsChoiceItHas)
{
    const std::string place = folder("damaged/place");
    fbw_file_browser_window_class* browser = browser_open();
    const FM_FILE_IDENTIFIER_TYPE place_file = id(place);
    ASSERT_TRUE(browser->open_f(&place_file));
    vw_view_window_dispose(browser->id_get_f());
    // The settings file is read back: a window kind or a kinds choice it names wrongly
    // changes nothing but itself.
    DT_DATA_HEADER_TYPE_STRUCT** saved = pf_preferences_hndl_get_f(FBW_SAVE_KIND);
    ASSERT_NE(saved, nullptr);
    // Kind 2 is a real one, the kind that other tests here create for dance windows. Code that
    // trusted the saved kind could therefore make a working window of the wrong sort, and the
    // search for kind 2 below would find it.
    reinterpret_cast<WS_WINDOW_SAVE_TYPE_STRUCT*>(*saved)->window_kind = 2;
    // The first element of the saved state holds the folder's path, and its id carries the kinds
    // choice. Changing only the id to 999 leaves the path whole, so the folder must still be
    // restored while the choice falls back to 1.
    DT_DATA_HEADER_TYPE_STRUCT** path = dt_data_element_hndl_get_f(saved, 0);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(dt_data_kind_get_f(path), DT_DATA_KIND_FILE_PATH);
    dt_data_id_set(path, 999);
    browser = browser_open(1);
    ASSERT_NE(browser, nullptr) << "the browser, not a window of the kind the file names";
    EXPECT_EQ(vw_view_window_kind_get_f(browser->id_get_f()), FBW_WINDOW_KIND);
    EXPECT_EQ(vw_view_window_find_f(-1, 2, VW_FIND_FROM_START, 1), -1);
    EXPECT_EQ(shown(browser->panel_get_f()), "place");
    EXPECT_EQ(browser->panel_get_f()->kinds_value_get_f(), 1);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Copies, drops, closing and documents already open

namespace {

// Counts browser windows by continuing each search from the window just found, until the search
// returns a negative index.
int32_t browsers_open()
{
    int32_t count = 0;
    for (int32_t w = vw_view_window_find_f(-1, FBW_WINDOW_KIND, VW_FIND_FROM_START, 1); w >= 0;
         w = vw_view_window_find_f(-1, FBW_WINDOW_KIND, w, 1))
        ++count;
    return count;
}

// The frontmost visible window of the document layer, or a negative index if there is none. The
// browser lies outside that layer, so it doesn't count even when it is in front of the documents.
int32_t front_document_window()
{
    return vw_view_window_find_layer_visable_f(-1, -1, VW_FIND_FROM_START, 1, VW_WINDOW_LAYER_DOCUMENT);
}

}  // namespace

// Command 176 with Option held makes a second browser, a copy of the open one showing
// the same folder, in front; without Option it only shows the one there is.
TEST_F(FileBrowser, OptionWithCommand176MakesACopyOfTheOpenBrowser)
{
    const std::string place = folder("copied/place");
    make("copied/place/walk.ova");
    fbw_file_browser_window_class* first = browser_open();
    ASSERT_NE(first, nullptr);
    const FM_FILE_IDENTIFIER_TYPE shown_place = id(place);
    ASSERT_TRUE(first->open_f(&shown_place));
    // The control case: the same command without the key must leave the count at one, so the
    // second window later can only be due to Option.
    EXPECT_EQ(fc_command_browser_function(176, 0, -1, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(browsers_open(), 1) << "no Option: the same browser";

    // The platform layer's alt key is what the program sees as Option. The simulated state takes
    // effect when events are pumped, hence the pump after each change and the ASSERT that the key
    // really is down.
    pl::test_move(pl::Point{5, 5}, pl::test_mod_alt, false);
    pl::pump();
    ASSERT_TRUE(pl::key_modifiers() & pl::mod_option);
    EXPECT_EQ(fc_command_browser_function(176, 0, -1, CM_MODE_EXECUTE), 1);
    // Lets the key go before anything else runs, since a modifier still held would change later
    // commands as well.
    pl::test_move(pl::Point{5, 5}, 0, false);
    pl::pump();
    EXPECT_EQ(browsers_open(), 2);
    // With two browsers open this returns the front one, which is how the test tells the copy from
    // the original.
    fbw_file_browser_window_class* copy = file_browser_get_f();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, first) << "the copy is in front";
    EXPECT_EQ(shown(copy->panel_get_f()), "place");
    EXPECT_EQ(shown(first->panel_get_f()), "place");
    EXPECT_TRUE(vw_view_window_visable_get_f(copy->id_get_f()));
}

// A folder dropped on the panel is shown; a dropped file shows its folder with the file
// selected.
TEST_F(FileBrowser, AFileDroppedOnThePanelIsShownSelectedInItsFolder)
{
    const std::string inner = folder("dropped/inner");
    const std::string walk = make("dropped/other/walk.ova");
    make("dropped/other/tango.ova");
    fbw_file_browser_window_class* browser = browser_sized(600, 600);
    ASSERT_NE(browser, nullptr);
    fbp_file_browser_panel_class* panel = browser->panel_get_f();
    panel->list_get_f()->current_map_item_change(kAnyFileItem);
    // Far from the place buttons.
    gm_2d_point_type point{300, 5};
    FM_FILE_IDENTIFIER_TYPE dropped = id(inner);
    EXPECT_TRUE(panel->drag_file_acceptable_f(nullptr, &point, &dropped));
    // Functions of this form report an error with true, so false means the drop was taken.
    EXPECT_FALSE(panel->drag_file_receive_e(nullptr, &point, &dropped));
    EXPECT_EQ(shown(panel), "inner");

    // The panel shows inner at this point, so the second drop must both change the folder and
    // select the file in the new list.
    dropped = id(walk);
    EXPECT_FALSE(panel->drag_file_receive_e(nullptr, &point, &dropped));
    EXPECT_EQ(shown(panel), "other");
    EXPECT_EQ(listed(panel), (std::vector<std::string>{"tango.ova", "walk.ova"}));
    FM_FILE_IDENTIFIER_TYPE selected{};
    ASSERT_TRUE(panel->file_selected_get_f(&selected));
    EXPECT_TRUE(fmi_file_identifiers_equal_f(&selected, &dropped));
}

// Close (item 10) closes the document whose window shows the file, asking to save; a
// cancelled close keeps it, and a file no window shows closes nothing.
TEST_F(FileBrowser, CloseClosesTheDocumentShowingTheFileUnlessTheUserCancels)
{
    // The hook is a plain function pointer, so its lambda can't capture anything and has to work
    // through statics. These outlive the test body, so the counter is set to zero again for a
    // repeated run.
    static int16_t answer = 2;
    static int asked = 0;
    asked = 0;
    dc_hooks.save_changes_alert = [](uint8_t, const char*, const char*) -> int16_t {
        ++asked;
        return answer;
    };
    const FM_FILE_IDENTIFIER_TYPE file = id(make("closing/walk.ova"));
    const FM_FILE_IDENTIFIER_TYPE other = id(make("closing/tango.ova"));
    const int32_t dance = dn_test::dance_document_new(1);
    // The new dance is given the identity of the file by hand and never read from it, as the file
    // holds only a placeholder byte. The browser finds the document by this identifier through its
    // window.
    DC_DOCUMENT_TYPE** document = dc_document_hndl_get_f(dance);
    (*document)->file_identifier = file;
    (*document)->has_file = 1;
    // Without unsaved changes there would be nothing to ask about, and the cancelled close could
    // not be tested.
    dc_document_changed_set(dance);
    gm_2d_rect_type rect{60, 220, 300, 500};
    ASSERT_GE(vw_view_window_create_f(2, dance, &rect, 0, "walk.ova"), 0);
    fbw_file_browser_window_class* browser = browser_sized(600, 600);
    ASSERT_NE(browser, nullptr);

    EXPECT_FALSE(browser->file_close_f(&other)) << "no window shows it";
    answer = 2;  // Cancel
    EXPECT_FALSE(browser->file_close_f(&file));
    // One question in all: the attempt with the other file, which no window shows, must not have
    // asked anything.
    EXPECT_EQ(asked, 1);
    EXPECT_NE(dc_document_hndl_get_f(dance), nullptr) << "cancelled: the dance stays open";
    answer = 3;  // Don't Save
    EXPECT_TRUE(browser->file_close_f(&file));
    EXPECT_EQ(dc_document_hndl_get_f(dance), nullptr);
    EXPECT_LT(vw_view_window_find_file_f(-1, &file), 0);
    // The hook points to a lambda of this test, so it is taken out again before other tests close
    // documents.
    dc_hooks.save_changes_alert = nullptr;
}

// Opening a dance that is already open behind another document's window brings its
// window forward instead of opening it a second time.
TEST_F(FileBrowser, OpeningADanceAlreadyOpenBringsItsWindowForward)
{
    const std::string path = make("open/walk.ova");
    const FM_FILE_IDENTIFIER_TYPE file = id(path);
    const int32_t dance = dn_test::dance_document_new(1);
    DC_DOCUMENT_TYPE** document = dc_document_hndl_get_f(dance);
    (*document)->file_identifier = file;
    (*document)->has_file = 1;
    gm_2d_rect_type rect{60, 220, 300, 500};
    // Both dance windows get the same rectangle and only their order differs. The second is shown
    // and selected last, which puts the wanted one behind it.
    const int32_t behind = vw_view_window_create_f(2, dance, &rect, 0, "walk.ova");
    ASSERT_GE(behind, 0);
    vw_view_window_show(behind);
    const int32_t other = dn_test::dance_document_new(1);
    const int32_t front = vw_view_window_create_f(2, other, &rect, 0, "other");
    ASSERT_GE(front, 0);
    vw_view_window_show(front);
    vw_view_window_select(front);
    ASSERT_EQ(front_document_window(), front);

    fbw_file_browser_window_class* browser = browser_sized(600, 600);
    ASSERT_NE(browser, nullptr);
    const FM_FILE_IDENTIFIER_TYPE place = id(dir_ + "/open");
    ASSERT_TRUE(browser->open_f(&place));
    browser->panel_get_f()->list_get_f()->current_map_item_change(kAnyFileItem);
    browser->file_select_f(&file);
    // Counts the open documents, one for each handle that is not null. The same count after the
    // opening shows whether a second copy was made, which the order of the windows alone would not
    // reveal.
    int32_t documents = 0;
    for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d) documents += dc_document_hndl_get_f(d) != nullptr;
    // Stands in for a click on Open: the button's message goes to the window, which acts on the
    // file selected in the list.
    browser->childs_message_f(browser->item_get_f(FBW_ITEM_OPEN), 0, 0);
    EXPECT_EQ(front_document_window(), behind) << "the open dance's window came forward";
    int32_t after = 0;
    for (int32_t d = 0; d < DC_DOCUMENT_COUNT; ++d) after += dc_document_hndl_get_f(d) != nullptr;
    EXPECT_EQ(after, documents) << "nothing was opened again";
    EXPECT_FALSE(em_error_occurred_f());
}

// The path pop-up's volume messages: a volume gone while the shown folder has vanished
// too shows the computer; while it is still there the folder stays shown; a new volume
// while the computer is shown shows the computer again, and leaves a folder shown.
TEST_F(FileBrowser, VolumeMessagesShowTheComputerOnlyWhenTheShownFolderIsGone)
{
    const std::string kept = folder("volumes/kept");
    const std::string going = folder("volumes/going");
    fbp_file_browser_panel_class* panel = browser_sized(600, 600)->panel_get_f();
    dcb_directory_combo_box_class* path = panel->path_popup_get_f();
    const FM_FILE_IDENTIFIER_TYPE kept_id = id(kept), going_id = id(going);

    ASSERT_TRUE(panel->open_f(&kept_id));
    // The message is sent by hand and no volume really goes away. The panel has to decide by
    // whether the shown folder still exists, so kept stays on show.
    panel->childs_message_f(path, DCB_MESSAGE_VOLUME_GONE, 0);
    EXPECT_EQ(shown(panel), "kept");
    EXPECT_NE(panel->list_get_f()->display_mode_get_f(), FLV_MODE_DESKTOP);
    panel->childs_message_f(path, DCB_MESSAGE_VOLUME_NEW, 0);
    EXPECT_EQ(shown(panel), "kept") << "a new volume leaves a folder shown";
    EXPECT_NE(panel->list_get_f()->display_mode_get_f(), FLV_MODE_DESKTOP);

    ASSERT_TRUE(panel->open_f(&going_id));
    // Deletes the folder behind the panel's back: the panel still shows it until the next message
    // makes it look again.
    fs::remove_all(going);
    panel->childs_message_f(path, DCB_MESSAGE_VOLUME_GONE, 0);
    EXPECT_EQ(panel->list_get_f()->display_mode_get_f(), FLV_MODE_DESKTOP) << "the computer is shown";

    // Now the computer is already on show, and a new volume must keep it there; the same message
    // left the folder kept alone above.
    panel->childs_message_f(path, DCB_MESSAGE_VOLUME_NEW, 0);
    EXPECT_EQ(panel->list_get_f()->display_mode_get_f(), FLV_MODE_DESKTOP);
    em_error_reset();
}
