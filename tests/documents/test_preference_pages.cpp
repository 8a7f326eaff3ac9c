// The preference pages on a scripted panel and a scripted filter registry.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "documents_fixture.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "dch_document_hooks.h"
#include "pf_preferences.h"
#include "pff_preference_filters.h"

namespace {

// Item k of a page has the id 7 + k. A page that counted from 0 or 1 would miss the ids that
// items() reads.
constexpr int16_t kFirst = 7;   // the panel's first item id, as the dialog hands it over

// A panel as the filter-options dialog would show it: item values and texts by id.
struct scripted_panel {
    std::map<int16_t, int32_t> values;
    std::map<int16_t, std::string> texts;
    // Counts value writes only; setting a text does not raise it.
    int32_t sets = 0;
};
scripted_panel* g_panel = nullptr;

// Holds one call to the registry hook. The name is copied into a string, and of the file pointer
// only its presence is kept, because built-in pages must pass none.
struct registration {
    int32_t filter_kind, format;
    uint8_t in_plugin;
    int16_t icon_id;
    std::string name;
    dch_filter_entry_type entry;
    int16_t panel_id, second_panel_id;
    bool plugin_file;
};
std::vector<registration>* g_registered = nullptr;

// Calls each page the way the dialog would, with a selector, a preferences directory and a panel,
// then compares the stored record with what the page wrote to the panel. The hooks find the panel
// through g_panel, and call() hands the same panel to the page, so the write hook can check that
// the page passes it on unchanged.
class PreferencePagesTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        g_panel = &panel_;
        dch_hooks.panel_item_value_set = [](void* panel, int16_t item, int32_t value) {
            EXPECT_EQ(panel, static_cast<void*>(g_panel));
            g_panel->values[item] = value;
            ++g_panel->sets;
        };
        // Reading an id that was never set adds it to the map with value 0. An empty map after a
        // call therefore shows that the page neither wrote nor read an item value.
        dch_hooks.panel_item_value_get = [](void*, int16_t item) { return g_panel->values[item]; };
        dch_hooks.panel_item_str_set = [](void*, int16_t item, const char* text) { g_panel->texts[item] = text; };
        dch_hooks.window_kind_name_get = [](int16_t kind, char* out) {
            std::string name = "window kind " + std::to_string(kind);
            std::snprintf(out, 256, "%s", name.c_str());
        };
        directory_ = dt_data_create_f(DT_DATA_KIND_PREFERENCES_DIRECTORY, 0, 0);
        ASSERT_NE(directory_, nullptr);
        DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_element_add_if_not_found_f(directory_, DT_DATA_KIND_PREFERENCES);
        ASSERT_NE(general, nullptr);
        // preferences() casts the record's bytes to this struct, so a smaller record would let
        // tests read and write past its end.
        ASSERT_GE((*general)->size, int32_t(sizeof(PF_PREFERENCES_TYPE)));
    }
    void TearDown() override
    {
        dt_data_dispose(directory_);
        g_panel = nullptr;
        DocumentsTest::TearDown();
    }

    PF_PREFERENCES_TYPE* preferences()
    {
        // The record is looked up again on each use, so tests need not hold a raw pointer across
        // page calls.
        return reinterpret_cast<PF_PREFERENCES_TYPE*>(*dt_data_field_hndl_get_f(directory_, DT_DATA_KIND_PREFERENCES));
    }
    int32_t call(dch_filter_entry_type page, int32_t selector, int16_t hit = 0)
    {
        // The hit item travels as the address of an int16_t, not as its value, and only for the
        // hit selector; other selectors get 0. The address is that of the parameter, so it is
        // valid only during the call.
        return page(selector, reinterpret_cast<intptr_t>(directory_), reinterpret_cast<intptr_t>(&panel_), kFirst,
                    selector == PFF_SELECTOR_ITEM_HIT ? reinterpret_cast<intptr_t>(&hit) : 0, 0, 0, 0, 0);
    }
    std::vector<int32_t> items(int32_t count)
    {
        std::vector<int32_t> out;
        // An id the panel has never seen gives -1, which keeps "not set" apart from a box that is
        // set to 0.
        for (int16_t k = 0; k < count; ++k) out.push_back(panel_.values.count(int16_t(kFirst + k)) ? panel_.values[int16_t(kFirst + k)] : -1);
        return out;
    }

    scripted_panel panel_;
    DT_DATA_HEADER_TYPE_STRUCT** directory_ = nullptr;
};

TEST_F(PreferencePagesTest, RegistersTheFourPagesInOrderAsBuiltInFiltersOfThePreferenceKind)
{
    std::vector<registration> registered;
    g_registered = &registered;
    dch_hooks.filter_format_register = [](int32_t kind, int32_t format, uint8_t in_plugin, int16_t icon_id,
                                         const char* name, dch_filter_entry_type entry, int16_t panel_id,
                                         int16_t second_panel_id, const FM_FILE_IDENTIFIER_TYPE* file) -> void* {
        // The hook runs during registration and can reach the test's local vector only through the
        // global, which is cleared as soon as registration is done.
        g_registered->push_back({kind, format, in_plugin, icon_id, name, entry, panel_id, second_panel_id, file != nullptr});
        return g_registered;
    };
    pff_preference_filters_register();
    g_registered = nullptr;

    struct expected_page {
        uint32_t format;
        const char* name;
        int16_t resource;
        dch_filter_entry_type entry;
    };
    // The order of this table is the expected order of registration. It does not follow the
    // resource numbers, and each page uses one number for both its icon and its panel.
    const expected_page expected[] = {
        {fourcc("GENE"), "General", 2353, &pff_preference_filter_general_f},
        {fourcc("UNIT"), "Units", 2351, &pff_preference_filter_units_f},
        {fourcc("WIND"), "Windows", 2352, &pff_preference_filter_windows_f},
        {fourcc("jsmd"), "Joint Menus", 2354, &pff_preference_filter_joint_names_f},
    };
    ASSERT_EQ(registered.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(registered[i].filter_kind, 10);
        EXPECT_EQ(registered[i].format, int32_t(expected[i].format));
        EXPECT_EQ(registered[i].in_plugin, 0);
        EXPECT_EQ(registered[i].name, expected[i].name);
        EXPECT_EQ(registered[i].icon_id, expected[i].resource);
        EXPECT_EQ(registered[i].panel_id, expected[i].resource);
        EXPECT_EQ(registered[i].second_panel_id, 0);
        EXPECT_EQ(registered[i].entry, expected[i].entry);
        EXPECT_FALSE(registered[i].plugin_file);
    }
}

TEST_F(PreferencePagesTest, WithoutAFilterRegistryNothingIsRegisteredAndNoErrorIsLeft)
{
    // The start-up log says why the pages are missing; the user gets no error.
    em_test_reset();
    const std::string log = std::string(em_log_folder_get()) + "/OV log 2";
    // The comparison below is against the whole log, so lines left by earlier tests must go first.
    std::remove(log.c_str());
    dch_hooks.filter_format_register = nullptr;
    pff_preference_filters_register();
    EXPECT_FALSE(em_error_occurred_f());
    em_test_reset();   // closes the log
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "No filter registry is installed: the preference pages are not registered\n");
}

// The three items are alternatives, and the stored value is the hit item less the first id: 9 - 7
// = 2 picks the third. The page answers that it handled the hit because it sets all three items
// itself, turning the old choice off and the new one on.
TEST_F(PreferencePagesTest, GeneralPageShowsTheChoiceAndAHitStoresIt)
{
    preferences()->close_animations_on_open_and_create = 1;
    EXPECT_EQ(call(&pff_preference_filter_general_f, PFF_SELECTOR_ITEMS_SET), PFF_HANDLED);
    EXPECT_EQ(items(3), (std::vector<int32_t>{0, 1, 0}));

    EXPECT_EQ(call(&pff_preference_filter_general_f, PFF_SELECTOR_ITEM_HIT, kFirst + 2), PFF_HANDLED);
    // The unary plus passes a copy of the value, since the test macro would otherwise take a
    // reference to a field inside the record.
    EXPECT_EQ(+preferences()->close_animations_on_open_and_create, 2);
    EXPECT_EQ(items(3), (std::vector<int32_t>{0, 0, 1}));

    EXPECT_EQ(call(&pff_preference_filter_general_f, PFF_SELECTOR_ITEM_HIT, kFirst), PFF_HANDLED);
    EXPECT_EQ(+preferences()->close_animations_on_open_and_create, 0);
    EXPECT_EQ(items(3), (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(PreferencePagesTest, UnitsPageShowsFeetOnlyForAFactorWithinATenThousandthOf3_3)
{
    struct units_case {
        double units;
        std::vector<int32_t> shown;
    };
    const units_case cases[] = {
        {3.3, {0, 1}},     {3.29995, {0, 1}}, {3.30009, {0, 1}}, {3.3002, {1, 0}},
        {1.0, {1, 0}},     {0.0, {1, 0}},     {2.54, {1, 0}},    {-3.3, {1, 0}},
    };
    for (const units_case& c : cases) {
        SCOPED_TRACE(c.units);
        preferences()->units = c.units;
        // Clears the previous case's items, which could otherwise pass for this one's.
        panel_.values.clear();
        EXPECT_EQ(call(&pff_preference_filter_units_f, PFF_SELECTOR_ITEMS_SET), PFF_HANDLED);
        EXPECT_EQ(items(2), c.shown);
        // Showing the page must not round the factor to one of the two choices; only a hit may
        // change it.
        EXPECT_EQ(+preferences()->units, c.units);
    }
}

TEST_F(PreferencePagesTest, UnitsPageHitsStoreTheFactors)
{
    // Starts from a factor that neither item stands for, so both hits must really write.
    preferences()->units = 2.0;
    EXPECT_EQ(call(&pff_preference_filter_units_f, PFF_SELECTOR_ITEM_HIT, kFirst + 1), PFF_HANDLED);
    EXPECT_EQ(+preferences()->units, 3.3);
    EXPECT_EQ(items(2), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(call(&pff_preference_filter_units_f, PFF_SELECTOR_ITEM_HIT, kFirst), PFF_HANDLED);
    EXPECT_EQ(+preferences()->units, 1.0);
    EXPECT_EQ(items(2), (std::vector<int32_t>{1, 0}));
}

// The five items follow the order stage, timeline, edit_body, edit_palette, palette_edit_body.
// Only the second, third and fifth get a window's name; the whole map is compared, so a text on
// any other item would fail the test.
TEST_F(PreferencePagesTest, WindowsPageNamesItsBoxesShowsTheFlagsAndLeavesTheBoxToTheDialogOnAHit)
{
    PF_PREFERENCES_TYPE* p = preferences();
    p->stage = 1;
    p->timeline = 0;
    p->edit_body = 1;
    p->edit_palette = 0;
    p->palette_edit_body = 1;
    EXPECT_EQ(call(&pff_preference_filter_windows_f, PFF_SELECTOR_ITEMS_SET), PFF_HANDLED);
    EXPECT_EQ(items(5), (std::vector<int32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(panel_.texts, (std::map<int16_t, std::string>{{kFirst + 1, "window kind 4"},
                                                            {kFirst + 2, "window kind 1"},
                                                            {kFirst + 4, "window kind 1"}}));

    panel_.values.clear();
    // The page turns over the stored flag and answers "not handled", which leaves the box to the
    // dialog. If it set the box too, the dialog's own turn would undo it on screen.
    EXPECT_EQ(call(&pff_preference_filter_windows_f, PFF_SELECTOR_ITEM_HIT, kFirst + 1), PFF_NOT_HANDLED);
    EXPECT_EQ(call(&pff_preference_filter_windows_f, PFF_SELECTOR_ITEM_HIT, kFirst + 4), PFF_NOT_HANDLED);
    // The record is fetched again after the page calls, in case they moved it.
    p = preferences();
    EXPECT_EQ(+p->timeline, 1);
    EXPECT_EQ(+p->palette_edit_body, 0);
    EXPECT_EQ(+p->stage, 1);
    EXPECT_EQ(p->edit_body, 1);
    EXPECT_EQ(p->edit_palette, 0);
    EXPECT_TRUE(panel_.values.empty()) << "the dialog turns the box over itself";
}

// The page keeps its flags in a record of its own, which it adds to the directory the first time
// it is shown. Flags that were never stored count as on, so a new record shows 1, 1, 1.
TEST_F(PreferencePagesTest, JointNamesPageMakesItsRecordShowsAllOnAndKeepsWhatTheUserSeesAfterAHit)
{
    ASSERT_EQ(dt_data_field_hndl_get_f(directory_, PFF_JOINT_MENU_DISPLAY_KIND), nullptr);
    int32_t children = dt_data_element_count_get_f(directory_);
    EXPECT_EQ(call(&pff_preference_filter_joint_names_f, PFF_SELECTOR_ITEMS_SET), PFF_HANDLED);
    DT_DATA_HEADER_TYPE_STRUCT** display = dt_data_field_hndl_get_f(directory_, PFF_JOINT_MENU_DISPLAY_KIND);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(dt_data_element_count_get_f(directory_), children + 1);
    // Elements count from 0, so the old count is the index of the newly added one.
    EXPECT_EQ(dt_data_element_hndl_get_f(directory_, children), display) << "appended at the end";
    EXPECT_EQ(items(3), (std::vector<int32_t>{1, 1, 1}));

    // The user clicks the second box, which shows "on": the dialog turns it off after
    // the page's answer, and "off" is what must be kept.
    EXPECT_EQ(call(&pff_preference_filter_joint_names_f, PFF_SELECTOR_ITEM_HIT, kFirst + 1), PFF_NOT_HANDLED);
    // The last argument is the value to return when the flag is unset. Asking with 1 and getting 0
    // proves that 0 was stored; asking with 9 below and getting 9 proves that nothing was.
    EXPECT_EQ(dtv_data_variable_char_get_f(display, PFF_JOINTS_LOCKED_HIDDEN, 1), 0);
    EXPECT_EQ(dtv_data_variable_char_get_f(display, PFF_JOINT_NAMES_INDENTED, 9), 9) << "others stay unset";

    // With the panel emptied, the 1, 0, 1 that follows can come only from the stored record.
    panel_.values.clear();
    EXPECT_EQ(call(&pff_preference_filter_joint_names_f, PFF_SELECTOR_ITEMS_SET), PFF_HANDLED);
    EXPECT_EQ(items(3), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(dt_data_element_count_get_f(directory_), children + 1) << "the record is made once";
}

// Tries each page with selectors other than showing and hitting. The write count and the units
// factor show that an unknown selector touches neither the panel nor the preferences.
TEST_F(PreferencePagesTest, OtherSelectorsAreNotHandledAndChangeNothing)
{
    preferences()->units = 3.3;
    for (dch_filter_entry_type page : {&pff_preference_filter_general_f, &pff_preference_filter_units_f,
                                      &pff_preference_filter_windows_f, &pff_preference_filter_joint_names_f})
        for (int32_t selector : {0, 2, 3, 5, 6, int32_t(fourcc("IMPA"))})
            EXPECT_EQ(call(page, selector), PFF_NOT_HANDLED) << selector;
    EXPECT_EQ(panel_.sets, 0);
    EXPECT_EQ(+preferences()->units, 3.3);
}

TEST_F(PreferencePagesTest, WithoutThePanelsHooksThePagesLeaveEverythingToTheDialog)
{
    // Only the reading hook is taken away. The pages must then refuse as a whole, even where
    // writing alone would do, so that record and panel cannot drift apart.
    dch_hooks.panel_item_value_get = nullptr;
    preferences()->close_animations_on_open_and_create = 1;
    EXPECT_EQ(call(&pff_preference_filter_general_f, PFF_SELECTOR_ITEM_HIT, kFirst + 2), PFF_NOT_HANDLED);
    EXPECT_EQ(call(&pff_preference_filter_joint_names_f, PFF_SELECTOR_ITEMS_SET), PFF_NOT_HANDLED);
    EXPECT_EQ(+preferences()->close_animations_on_open_and_create, 1);
    // The hook check has to come before the record is made, or a refused call would still have
    // changed the directory.
    EXPECT_EQ(dt_data_field_hndl_get_f(directory_, PFF_JOINT_MENU_DISPLAY_KIND), nullptr);
    EXPECT_EQ(panel_.sets, 0);
}

// These three pages work on the general record and must not create it when it is absent. The joint
// names page is left out because it makes its own record.
TEST_F(PreferencePagesTest, AGeneralRecordMissingFromTheDirectoryIsNotTouched)
{
    DT_DATA_HEADER_TYPE_STRUCT** empty = dt_data_create_f(DT_DATA_KIND_PREFERENCES_DIRECTORY, 0, 0);
    ASSERT_NE(empty, nullptr);
    // A new directory may already hold a general record, so it is removed if found, and the next
    // check makes sure that it is gone.
    if (DT_DATA_HEADER_TYPE_STRUCT** general = dt_data_field_hndl_get_f(empty, DT_DATA_KIND_PREFERENCES))
        dt_data_element_data_hndl_delete(empty, general);
    ASSERT_EQ(dt_data_field_hndl_get_f(empty, DT_DATA_KIND_PREFERENCES), nullptr);
    int32_t children = dt_data_element_count_get_f(empty);
    int16_t hit = kFirst;
    for (dch_filter_entry_type page : {&pff_preference_filter_general_f, &pff_preference_filter_units_f,
                                      &pff_preference_filter_windows_f})
        EXPECT_EQ(page(PFF_SELECTOR_ITEM_HIT, reinterpret_cast<intptr_t>(empty), reinterpret_cast<intptr_t>(&panel_),
                       kFirst, reinterpret_cast<intptr_t>(&hit), 0, 0, 0, 0),
                  PFF_NOT_HANDLED);
    EXPECT_EQ(dt_data_element_count_get_f(empty), children);
    EXPECT_EQ(panel_.sets, 0);
    dt_data_dispose(empty);
}

} // namespace
