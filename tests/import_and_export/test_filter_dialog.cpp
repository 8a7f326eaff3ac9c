// The format dialogs' parts: the format list, the option panel of a format with the
// messages its filter gets and the loads it holds, the filter dialog around them, and
// the dialog item functions filters reach their panels' items with.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bdv_border_view.h"
#include "dt_data.h"
#include "fdc_filter_dialog.h"
#include "flt_filters.h"
#include "fpc_filter_panel.h"
#include "dc_documents.h"
#include "pdm_dialog_items.h"
#include "pf_preferences.h"
#include "pl_libraries.h"
#include "pl_resources.h"
#include "pmc_popup_menu.h"
#include "sc_scroll_bar.h"
#include "tev_text_edit_view.h"
#include "toolbox_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kExport = 1;
constexpr int32_t kImport = 4;
constexpr int32_t kEmptyKind = 9;
const int32_t kAlpha = int32_t(fourcc("ALFA"));
const int32_t kBeta = int32_t(fourcc("BETA"));
const int32_t kPlug = int32_t(fourcc("PLUG"));
const int32_t kBroken = int32_t(fourcc("BROK"));
const int32_t kUnknown = int32_t(fourcc("NONE"));

constexpr int16_t kDialog = 3990;          // list 3, defaults 4, panel place 5
constexpr int16_t kDialogNoPlace = 3991;   // list 3, defaults 4, no item 5
constexpr int16_t kPanel = 3992;           // check box 1, edit field 2, label 3, combo place 4
constexpr int16_t kPluginPanel = 3000;     // in the plug-in's own resources

// The messages the built-in test filter got: (selector, item number or 0).
std::vector<std::pair<int32_t, int32_t>> g_messages;
std::vector<bool> g_file_all_zero;

int32_t logging_filter(int32_t selector, void*, void* panel, void*, void* a4, void* a5, void*, void*, void*)
{
    if (selector == 1) {
        g_messages.emplace_back(1, 0);
        bool zero = a5 != nullptr;
        for (size_t i = 0; a5 && i < sizeof(FM_FILE_IDENTIFIER_TYPE); ++i)
            if (static_cast<const unsigned char*>(a5)[i]) zero = false;
        g_file_all_zero.push_back(zero);
        // The filter sets its items as a filter does, through the item functions.
        pdm_item_value_set(panel, 1, 1);
        return 0;
    }
    if (selector == 4) g_messages.emplace_back(4, a4 ? *static_cast<int16_t*>(a4) : -1);
    if (selector == 2) g_messages.emplace_back(2, 0);
    return 0;
}

std::vector<std::pair<int32_t, int32_t>> messages(std::initializer_list<std::pair<int32_t, int32_t>> list)
{
    return list;
}

class FilterDialogTest : public ToolboxTest {
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        tev_template_hooks_install();
        sc_scroll_bar_hooks_install();
        pdm_panel_hooks_install();
        flt_test_reset();
        g_messages.clear();
        g_file_all_zero.clear();
        root_ = tv_test_temp_dir();
        log_path_ = root_ + "/panel.log";
        fs::remove(log_path_);
        setenv("TV_TEST_PANEL_LOG", log_path_.c_str(), 1);
        const std::string path = root_ + "/format_dialogs.json";
        std::ofstream(path) << R"({
          "DITL": [
            {"id": 3990, "name": "format dialog", "items": [
              {"type": 4, "rect": [262, 120, 282, 210], "text": "OK"},
              {"type": 4, "rect": [262, 10, 282, 100], "text": "Cancel"},
              {"type": 8, "rect": [10, 10, 252, 210], "text": "Formats"},
              {"type": 4, "rect": [292, 10, 312, 210], "text": "Defaults"},
              {"type": 0, "rect": [18, 232, 48, 532], "text": ""}
            ]},
            {"id": 3991, "name": "format dialog without a panel place", "items": [
              {"type": 4, "rect": [262, 120, 282, 210], "text": "OK"},
              {"type": 4, "rect": [262, 10, 282, 100], "text": "Cancel"},
              {"type": 8, "rect": [10, 10, 252, 210], "text": "Formats"},
              {"type": 4, "rect": [292, 10, 312, 210], "text": "Defaults"}
            ]},
            {"id": 3992, "name": "format panel", "items": [
              {"type": 5, "rect": [20, 30, 38, 200], "text": "Loop"},
              {"type": 16, "rect": [44, 30, 60, 120], "text": "12"},
              {"type": 8, "rect": [66, 30, 82, 200], "text": "Label"},
              {"type": 0, "rect": [88, 30, 108, 200], "text": ""}
            ]}
          ]
        })";
        int16_t error = 0;
        std::string message;
        ASSERT_GT(pl::res_file_open(path, &error, &message), 0) << message;
        pl::test_set_screens({pl::Rect{0, 0, 768, 1024}});
        pl::test_set_mouse(pl::Point{300, 500}, false);
        flt_filter_format_register_e(kExport, kAlpha, 0, 0, "Alpha", &logging_filter, kPanel, 0, nullptr);
        flt_filter_format_register_e(kExport, kBeta, 0, 0, "Beta", &logging_filter, 0, 0, nullptr);
        flt_filter_format_register_e(kImport, kAlpha, 0, 0, "Alpha", &logging_filter, kPanel, 0, nullptr);
        ASSERT_FALSE(em_error_occurred_f());
    }
    void TearDown() override
    {
        unsetenv("TV_TEST_PANEL_LOG");
        pl::plugins_dir_set_for_tests("");
        ToolboxTest::TearDown();
        flt_test_reset();
    }

    // The test plug-in (with its panel resources beside it) registered as a format of
    // the export kind.
    void plugin_register()
    {
        const std::string dir = root_ + "/plug-ins";
        fs::create_directories(dir);
        pl::plugins_dir_set_for_tests(dir);
        fs::copy_file(TV_TEST_PANEL_PLUGIN, dir + "/panel.so", fs::copy_options::overwrite_existing);
        fs::copy_file(TV_TEST_PANEL_PLUGIN_RESOURCES, dir + "/panel.json", fs::copy_options::overwrite_existing);
        FM_FILE_IDENTIFIER_TYPE file {};
        ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir + "/panel.so").c_str()));
        flt_filter_format_register_external_e(kExport, kPlug, "Plug", &file, 0, kPluginPanel);
        // A plug-in folder without a shared object in it cannot be loaded.
        fs::create_directories(dir + "/broken.plugin");
        ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (dir + "/broken.plugin").c_str()));
        flt_filter_format_register_external_e(kExport, kBroken, "Broken", &file, 0, kPluginPanel);
        ASSERT_FALSE(em_error_occurred_f());
    }
    int32_t load_count(int32_t format)
    {
        FTL_FILTER_DATA_TYPE data {};
        EXPECT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(kExport, format), &data));
        return data.load_count;
    }
    std::vector<std::string> plugin_log()
    {
        std::vector<std::string> lines;
        std::ifstream in(log_path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    fdc_filter_dialog_class* open_dialog(DT_DATA_HEADER_TYPE_STRUCT** globals, int16_t template_id = kDialog)
    {
        auto* dialog = new fdc_filter_dialog_class;
        EXPECT_NE(dialog->filter_dialog_init_e(21, 5, "Formats", template_id, globals, 3, 5, 4, 0, 7, nullptr, 0),
                  -1);
        dialog->show();
        return dialog;
    }
    // The list's row of the format, selected as a click does.
    static void row_pick(fdc_filter_dialog_class* dialog, int32_t format)
    {
        ftl_filter_list_class* list = dialog->format_list_view_get_f();
        list->row_selected_set(list->format_row_find_f(format));
        dialog->childs_selection_changed(list, list, 0);
    }

    std::string root_;
    std::string log_path_;
};

std::string row_text(ftl_filter_list_class* list, int32_t row)
{
    char text[256] = {};
    list->row_string_get(row, text, sizeof text);
    return text;
}

std::string name_with_kind_word(int32_t kind, int32_t format)
{
    char name[256] = {};
    flt_filter_name_get(kind, format, name, 1);
    return name;
}

// Whether the text ends on a whole UTF-8 character.
bool whole_characters(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (i + length > text.size()) return false;
        i += length;
    }
    return true;
}

} // namespace

TEST_F(FilterDialogTest, TheFormatListShowsEachFormatOnceInTheOrderOfItsFirstAddition)
{
    RecordingWindow* window = open_window(400, 300);
    ftl_filter_list_class* list =
        ftl_filter_list_class::filter_list_view_create_f(window, 3, 10, 10, 250, 210, 0, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->cell_height_get_f(), FTL_ROW_HEIGHT);
    EXPECT_EQ(FTL_ROW_HEIGHT, 34);

    // Registered Alpha then Beta: the kind lists them in that order, once however often
    // it is added; a single format already there is not added again.
    EXPECT_EQ(list->kind_add(kExport), 2);
    EXPECT_EQ(list->kind_add(kExport), 2);
    EXPECT_TRUE(list->format_add(kExport, kAlpha));
    EXPECT_TRUE(list->format_add(kImport, kAlpha));   // another kind's record is another row
    EXPECT_FALSE(list->format_add(kExport, kUnknown));
    ASSERT_EQ(list->row_count_get_f(), 3);
    EXPECT_EQ(row_text(list, 0), name_with_kind_word(kExport, kAlpha));
    EXPECT_EQ(row_text(list, 1), name_with_kind_word(kExport, kBeta));
    EXPECT_EQ(row_text(list, 2), name_with_kind_word(kImport, kAlpha));
    EXPECT_NE(row_text(list, 0), row_text(list, 2));   // the kind's word tells them apart
    EXPECT_EQ(list->row_filter_format_data_hndl_get_f(1), flt_filter_format_data_hndl_get_f(kExport, kBeta));
    EXPECT_EQ(list->row_filter_format_data_hndl_get_f(-1), nullptr);
    EXPECT_EQ(list->row_filter_format_data_hndl_get_f(3), nullptr);

    // Selecting: a listed format, format 0 (the first row), an unlisted registered one
    // (the first row), an unregistered one (false, selection kept).
    struct {
        int32_t kind, format;
        uint8_t answer;
        int32_t row;
    } cases[] = {
        {kExport, kBeta, 1, 1},
        {kExport, 0, 1, 0},
        {kImport, kAlpha, 1, 2},
        {kExport, kUnknown, 0, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list->format_list_default_select_f(c.kind, c.format), c.answer) << c.format;
        EXPECT_EQ(list->row_selected_get_f(), c.row) << c.format;
    }
    EXPECT_EQ(list->format_get_f(), kAlpha);
    EXPECT_EQ(list->format_row_find_f(kBeta), 1);
    EXPECT_EQ(list->format_row_find_f(kUnknown), -1);
    EXPECT_EQ(list->format_row_select_f(kUnknown), 0);
    EXPECT_EQ(list->format_row_select_f(kBeta), 1);
}

TEST_F(FilterDialogTest, TheFormatListCanHoldOnlyFormatsWithAPanelAndCutsLongNamesOnACharacter)
{
    RecordingWindow* window = open_window(400, 300);
    ftl_filter_list_class* only = ftl_filter_list_class::filter_list_view_create_f(window, 3, 10, 10, 250, 200, 1, 0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->kind_add(kExport), 2);
    EXPECT_FALSE(only->format_add(kExport, kBeta));
    ASSERT_EQ(only->row_count_get_f(), 1);
    EXPECT_EQ(row_text(only, 0), "Alpha");   // no kind word asked for

    // An empty list selects nothing and says so is fine.
    ftl_filter_list_class* empty = ftl_filter_list_class::filter_list_view_create_f(window, 4, 10, 210, 250, 390, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->kind_add(kEmptyKind), 0);
    EXPECT_TRUE(empty->format_list_default_select_f(kExport, kAlpha));
    EXPECT_EQ(empty->row_selected_get_f(), -1);
    EXPECT_EQ(empty->format_get_f(), 0);

    // 150 two-byte characters: the row keeps whole characters only.
    std::string long_name;
    for (int i = 0; i < 150; ++i) long_name += "\xC3\xA9";
    flt_filter_format_register_e(kImport, kBeta, 0, 0, long_name.c_str(), &logging_filter, 0, 0, nullptr);
    EXPECT_TRUE(empty->format_add(kImport, kBeta));
    const std::string shown = row_text(empty, 0);
    EXPECT_EQ(shown.size(), 98u);
    EXPECT_TRUE(whole_characters(shown));
    EXPECT_EQ(long_name.compare(0, shown.size(), shown), 0);
}

TEST_F(FilterDialogTest, ThePanelOfTheSelectedFormatComesAndGoesWithItsBorderAndMessages)
{
    DT_DATA_HEADER_TYPE_STRUCT** globals = dt_data_directory_create_f(int32_t(fourcc("EFDI")));
    ASSERT_NE(globals, nullptr);
    fdc_filter_dialog_class* dialog = open_dialog(globals);
    // Still empty: no selection, no panel, OK disabled.
    EXPECT_EQ(dialog->panel_get_f(), nullptr);
    EXPECT_FALSE(dialog->item_is_enabled_f(1));

    dialog->kind_add(kExport);
    EXPECT_TRUE(dialog->format_list_default_select_f(kExport, kAlpha));
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(g_messages, messages({{1, 0}}));
    // A file not given reaches the filter as an all-zero identifier.
    EXPECT_EQ(g_file_all_zero, std::vector<bool>{true});
    EXPECT_TRUE(dialog->item_is_enabled_f(1));
    EXPECT_EQ(dialog->format_get_f(), kAlpha);
    // The filter set its check box in message 1.
    EXPECT_EQ(pdm_item_value_get_f(panel, 1), 1);
    auto* border = dynamic_cast<bdv_border_view*>(dialog->child_find_f(FDC_PANEL_BORDER_ID));
    ASSERT_NE(border, nullptr);
    // The panel's first item sits 6 pixels inside the panel's place.
    gm_2d_rect_type place, first, framed;
    dialog->template_item_bounds_get_f(5, &place);
    panel->child_find_f(1)->bounds_get(&first);
    EXPECT_EQ(first.top, place.top + 6);
    EXPECT_EQ(first.left, place.left + 6);
    border->bounds_get(&framed);
    panel->bounds_get(&place);
    EXPECT_LT(framed.top, place.top);
    EXPECT_GT(framed.bottom, place.bottom);
    gm_2d_rect_type window_bounds;
    dialog->bounds_get(&window_bounds);
    const int16_t tall = int16_t(window_bounds.bottom - window_bounds.top);

    // An item hit reaches the filter with its number in the panel's template.
    ve_view_class* field = panel->child_find_f(2);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(panel->childs_message_f(field, 0, 0), 0);

    // A format without a panel: the old panel goes (message 2), no border, OK stays.
    row_pick(dialog, kBeta);
    EXPECT_EQ(dialog->panel_get_f(), nullptr);
    EXPECT_EQ(dialog->child_find_f(FDC_PANEL_BORDER_ID), nullptr);
    EXPECT_EQ(dialog->child_find_f(5), nullptr);
    EXPECT_TRUE(dialog->item_is_enabled_f(1));
    EXPECT_EQ(g_messages, messages({{1, 0}, {4, 2}, {2, 0}}));
    dialog->bounds_get(&window_bounds);
    EXPECT_LE(window_bounds.bottom - window_bounds.top, tall);

    // Back to Alpha, then the dialog goes: one more panel, its message 2 at the end.
    row_pick(dialog, kAlpha);
    EXPECT_NE(dialog->panel_get_f(), nullptr);
    dialog->dispose();
    EXPECT_EQ(g_messages, messages({{1, 0}, {4, 2}, {2, 0}, {1, 0}, {2, 0}}));
    dt_data_dispose(globals);
}

TEST_F(FilterDialogTest, TheDefaultsButtonShowsOnlyWithStoredOptionsAndThrowsThemAway)
{
    DT_DATA_HEADER_TYPE_STRUCT** globals = dt_data_directory_create_f(int32_t(fourcc("EFDI")));
    ASSERT_NE(globals, nullptr);
    // Alpha's stored options: kind the format code, id the filter kind.
    DT_DATA_HEADER_TYPE_STRUCT** stored = fdt_filter_data_add_f(globals, kAlpha, kExport, 4, 0);
    ASSERT_NE(stored, nullptr);
    fdc_filter_dialog_class* dialog = open_dialog(globals);
    dialog->kind_add(kExport);
    dialog->format_list_default_select_f(kExport, kAlpha);
    EXPECT_TRUE(dialog->item_is_visible_f(4));
    row_pick(dialog, kBeta);
    EXPECT_FALSE(dialog->item_is_visible_f(4));
    row_pick(dialog, kAlpha);
    ASSERT_TRUE(dialog->item_is_visible_f(4));
    g_messages.clear();

    // Pressed: the element is gone from the edited record and the filter builds its
    // options again on the same panel.
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    dialog->childs_message_f(dialog->child_find_f(4), 0, 0);
    EXPECT_EQ(dt_data_element_hndl_find_f(globals, kAlpha, kExport), nullptr);
    EXPECT_EQ(dialog->panel_get_f(), panel);
    EXPECT_EQ(g_messages, messages({{1, 0}}));
    // Nothing left to throw away: a second press sends nothing.
    dialog->childs_message_f(dialog->child_find_f(4), 0, 0);
    EXPECT_EQ(g_messages, messages({{1, 0}}));
    dialog->dispose();
    dt_data_dispose(globals);
}

TEST_F(FilterDialogTest, APanelWhosePlaceTheTemplateLacksGoes25PixelsBelowTheItems)
{
    DT_DATA_HEADER_TYPE_STRUCT** globals = dt_data_directory_create_f(int32_t(fourcc("EFDI")));
    fdc_filter_dialog_class* dialog = open_dialog(globals, kDialogNoPlace);
    dialog->kind_add(kExport);
    dialog->format_list_default_select_f(kExport, kAlpha);
    fpc_filter_panel_class* panel = dialog->panel_get_f();
    ASSERT_NE(panel, nullptr);
    // The lowest item (Defaults) ends at 312; the panel's corner is 25 below it, and
    // its first item 6 inside that.
    gm_2d_rect_type first;
    panel->child_find_f(1)->bounds_get(&first);
    EXPECT_EQ(first.top, 312 + 25 + 6);
    EXPECT_EQ(first.left, 10 + 6);
    dialog->dispose();
    dt_data_dispose(globals);
}

TEST_F(FilterDialogTest, APlugInIsLoadedExactlyWhileItsPanelExists)
{
    plugin_register();
    DT_DATA_HEADER_TYPE_STRUCT** globals = dt_data_directory_create_f(int32_t(fourcc("EFDI")));
    fdc_filter_dialog_class* dialog = open_dialog(globals);
    dialog->kind_add(kExport);
    EXPECT_EQ(load_count(kPlug), 0);
    dialog->format_list_default_select_f(kExport, kPlug);
    char why[512] = {};
    if (em_error_occurred_f()) em_error_message_get(why, sizeof why);
    ASSERT_NE(dialog->panel_get_f(), nullptr) << why;
    EXPECT_EQ(load_count(kPlug), 1);
    // Its panel came from the plug-in's own resources.
    EXPECT_NE(dialog->panel_get_f()->child_find_f(2), nullptr);
    ve_view_class* box = dialog->panel_get_f()->child_find_f(1);
    ASSERT_NE(box, nullptr);
    dialog->panel_get_f()->childs_message_f(box, 0, 0);
    dialog->panel_get_f()->childs_message_f(box, 0, 0);

    // Format changed: unloaded; back: loaded once more.
    row_pick(dialog, kBeta);
    EXPECT_EQ(load_count(kPlug), 0);
    row_pick(dialog, kPlug);
    EXPECT_EQ(load_count(kPlug), 1);

    // A plug-in that cannot be loaded: no panel, the reason on the stack, nothing held.
    row_pick(dialog, kBroken);
    EXPECT_EQ(dialog->panel_get_f(), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    em_error_count_set(0);
    EXPECT_EQ(load_count(kBroken), 0);
    EXPECT_EQ(load_count(kPlug), 0);

    // Cancelled with the panel up: the dialog's end gives the load back.
    row_pick(dialog, kPlug);
    EXPECT_EQ(load_count(kPlug), 1);
    post_key(27, pl::key_escape);
    EXPECT_EQ(dialog->modal_handle_f(), 2);
    dialog->dispose();
    EXPECT_EQ(load_count(kPlug), 0);
    EXPECT_EQ(plugin_log(), (std::vector<std::string>{"1 no file", "4 1", "4 1", "2", "1 no file", "2", "1 no file",
                                                      "2"}));
    dt_data_dispose(globals);
}

TEST_F(FilterDialogTest, TheItemFunctionsReachThePanelsItemsAndAnswerNeutrallyForMissingOnes)
{
    RecordingWindow* window = open_window(400, 300);
    fpc_filter_panel_class* panel = fpc_filter_panel_class::filter_panel_create_f(
        window, 20, 0, 10, 10, 0, 0, flt_filter_format_data_hndl_get_f(kExport, kAlpha), nullptr, -1, nullptr, 0);
    ASSERT_NE(panel, nullptr);
    void* p = panel;
    constexpr int16_t kMissing = 9;

    // Values.
    pdm_item_value_set(p, 1, 0);
    EXPECT_EQ(pdm_item_value_get_f(p, 1), 0);
    pdm_item_value_set(p, 1, 1);
    EXPECT_EQ(pdm_item_value_get_f(p, 1), 1);
    pdm_item_value_set(p, kMissing, 1);
    EXPECT_EQ(pdm_item_value_get_f(p, kMissing), 0);
    EXPECT_EQ(pdm_item_value_get_f(nullptr, 1), 0);

    // Texts, and numbers read from them in the C locale.
    struct {
        const char* text;
        uint8_t float_valid;
        float float_value;
        uint8_t long_valid;
        int32_t long_value;
    } numbers[] = {
        {"2.25", 1, 2.25f, 0, -5},
        {"2.25x", 0, 2.25f, 0, -5},
        {"2,25", 0, 2.0f, 0, -5},
        {"-17", 1, -17.0f, 1, -17},
        {"+8", 1, 8.0f, 1, 8},
        {"1e3", 1, 1000.0f, 0, -5},
        {"abc", 0, 0.0f, 0, -5},
        {"", 0, 0.0f, 0, -5},
        {"99999999999", 1, 99999999999.0f, 0, -5},
    };
    for (const auto& n : numbers) {
        pdm_item_str_set(p, 2, n.text);
        char back[PDM_TEXT_SIZE] = "x";
        pdm_item_str_get(p, 2, back);
        EXPECT_STREQ(back, n.text);
        float f = -5.0f;
        EXPECT_EQ(pdm_item_float_get_f(p, 2, &f), n.float_valid) << n.text;
        EXPECT_FLOAT_EQ(f, n.float_value) << n.text;
        int32_t l = -5;
        EXPECT_EQ(pdm_item_long_get_f(p, 2, &l), n.long_valid) << n.text;
        EXPECT_EQ(l, n.long_value) << n.text;
    }
    pdm_item_float_set(p, 2, 2.5f, 2);
    char shown[PDM_TEXT_SIZE] = {};
    pdm_item_str_get(p, 2, shown);
    EXPECT_STREQ(shown, "2.50");
    pdm_item_long_set(p, 2, -42);
    pdm_item_str_get(p, 2, shown);
    EXPECT_STREQ(shown, "-42");

    // A missing item: nothing read, nothing written.
    char untouched[PDM_TEXT_SIZE] = "kept";
    pdm_item_str_get(p, kMissing, untouched);
    EXPECT_STREQ(untouched, "kept");
    float f = 7.0f;
    EXPECT_EQ(pdm_item_float_get_f(p, kMissing, &f), 0);
    EXPECT_EQ(f, 7.0f);
    int32_t l = 7;
    EXPECT_EQ(pdm_item_long_get_f(p, kMissing, &l), 0);
    EXPECT_EQ(l, 7);

    // A text longer than the buffer is cut on a whole character.
    std::string long_text;
    for (int i = 0; i < 200; ++i) long_text += "\xC3\xA9";
    pdm_item_str_set(p, 2, long_text.c_str());
    char cut[PDM_TEXT_SIZE + 8];
    std::memset(cut, '#', sizeof cut);
    pdm_item_str_get(p, 2, cut);
    EXPECT_EQ(std::strlen(cut), 254u);
    EXPECT_TRUE(whole_characters(cut));
    EXPECT_EQ(cut[PDM_TEXT_SIZE], '#');   // nothing written past the buffer

    // Showing, hiding and enabling.
    pdm_item_hide(p, 1);
    EXPECT_FALSE(panel->item_is_visible_f(1));
    pdm_item_show(p, 1);
    EXPECT_TRUE(panel->item_is_visible_f(1));
    pdm_item_group_hide(p, 1, 3);
    EXPECT_FALSE(panel->item_is_visible_f(2));
    EXPECT_FALSE(panel->item_is_visible_f(3));
    pdm_item_group_show(p, 2, 3);
    EXPECT_TRUE(panel->item_is_visible_f(3));
    EXPECT_FALSE(panel->item_is_visible_f(1));
    pdm_item_enable_change(p, 1, 0);
    EXPECT_FALSE(panel->item_is_enabled_f(1));
    pdm_item_enable_change(p, 1, 1);
    EXPECT_TRUE(panel->item_is_enabled_f(1));
    pdm_item_select_set(p, kMissing, 0, 0);
    pdm_item_hide(p, kMissing);
    pdm_item_enable_change(p, kMissing, 0);

    // The combo box: made from the template item, filled, emptied by a second create.
    EXPECT_EQ(pdm_item_string_append(p, 4, "first"), -1);
    EXPECT_EQ(pdm_item_string_append(p, 1, "first"), -1);   // a check box is no combo box
    pdm_item_combo_box_create(p, 4, 0, 0, 0);
    auto* combo = dynamic_cast<cmb_combo_box_class*>(panel->child_find_f(4));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(pdm_item_string_append(p, 4, "first"), 1);
    EXPECT_EQ(pdm_item_string_append(p, 4, "second"), 2);
    pdm_item_combo_box_create(p, 4, 0, 0, 0);
    EXPECT_EQ(combo->row_count_get_f(), 0);
    EXPECT_EQ(pdm_item_string_append(p, 4, "again"), 1);
    EXPECT_EQ(pdm_item_string_append(p, kMissing, "x"), -1);
    EXPECT_EQ(pdm_item_string_append(nullptr, 4, "x"), -1);

    // A group border numbered in the panel.
    bdv_border_view* border = pdm_item_group_border_create_f(p, 50, 1, 2, -1, -1);
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(panel->child_find_f(50), border);
    EXPECT_FALSE(em_error_occurred_f());
    panel->dispose();
}

TEST_F(FilterDialogTest, TheOptionsDialogOfOneFilterEditsThePreferencesAndGivesItsLoadBack)
{
    plugin_register();
    dc_test_reset();
    dc_initialize();
    pf_test_reset();
    pf_preferences_initialize_e();
    char why[512] = {};
    if (em_error_occurred_f()) em_error_message_get(why, sizeof why);
    DT_DATA_HEADER_TYPE_STRUCT** preferences = pf_preferences_directory_hndl_get_f();
    ASSERT_NE(preferences, nullptr) << why;
    em_error_count_set(0);
    // The plug-in's stored options in the preferences: the defaults button shows.
    ASSERT_NE(fdt_filter_data_add_f(preferences, kPlug, kExport, 4, 0), nullptr);

    // Escape is waiting: the dialog opens with the plug-in's panel and is cancelled.
    post_key(27, pl::key_escape);
    EXPECT_EQ(fdg_filter_dialog_do_f(0, kExport, kPlug, -1, nullptr, 0), 2);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(load_count(kPlug), 0);
    EXPECT_EQ(plugin_log(), (std::vector<std::string>{"1 no file", "2"}));
    EXPECT_NE(dt_data_element_hndl_find_f(preferences, kPlug, kExport), nullptr);

    // A format without a panel opens a dialog with none; an unregistered one too.
    post_key(27, pl::key_escape);
    EXPECT_EQ(fdg_filter_dialog_do_f(0, kExport, kBeta, -1, nullptr, 0), 2);
    post_key(27, pl::key_escape);
    EXPECT_EQ(fdg_filter_dialog_do_f(0, kExport, kUnknown, -1, nullptr, 0), 2);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(g_messages, messages({}));
    dc_test_reset();
}
