// The data browser's views and its typed handle value: the field rows an array and a
// fixed-point field give, element headings, the tree's boxes and hit test, and the
// handle value read from text and refused unless it names a live record.
#include <cstring>
#include <string>
#include <vector>

#include "dt_data_walk.h"
#include "dtd_dictionary.h"
#include "dtbw_data_browser_window.h"
#include "dtdv_data_display_view.h"
#include "pmc_popup_menu.h"
#include "sc_scroll_bar.h"
#include "tev_text_edit_view.h"
#include "mm_memory_mgr.h"
#include "toolbox_fixture.h"

namespace {

constexpr dtd_field_entry_type kEnd = {DTD_COUNT_END, nullptr, nullptr, nullptr, nullptr};

// A fixed-point number: a named type whose one part is a short.
const dtd_field_entry_type kFraction[] = {{2, nullptr, "short", "short", nullptr}, kEnd};

std::string row_text(const dtdv_row_type& r)
{
    if (r.heading) return "# " + r.type;
    return r.type + " | " + r.name + " | " + r.value;
}

std::vector<std::string> texts(const std::vector<dtdv_row_type>& rows)
{
    std::vector<std::string> out;
    for (const dtdv_row_type& r : rows) out.push_back(row_text(r));
    return out;
}

class DataBrowserViews : public ToolboxTest {
protected:
    RecordingWindow* window()
    {
        auto* w = new RecordingWindow;
        gm_2d_rect_type r = {40, 40, 440, 640};
        EXPECT_NE(w->init_view_window(2, -1, &r, 0, "Data", 1, 0, 0, VW_WINDOW_LAYER_DOCUMENT), -1);
        return w;
    }
    // A directory holding `children` active arrays, each of two entries.
    static DT_DATA_HEADER_TYPE_STRUCT** tree(int children)
    {
        auto** directory = dt_data_directory_create_f(int32_t(fourcc("TREE")));
        for (int i = 0; i < children; ++i) {
            DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
            EXPECT_FALSE(ac_data_active_set_e(active, 5, 1));
            EXPECT_FALSE(ac_data_active_set_e(active, 6, 0));
            EXPECT_FALSE(dt_data_element_hndl_insert_e(directory, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(active), i));
        }
        return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(directory);
    }
};

}  // namespace

// An array of three shorts shows its own row, with its count after the name and the
// first value, then a row for each further value, only index 2 labelled; a fixed-point
// field shows one row with its raw and converted values, its inner short hidden.
TEST_F(DataBrowserViews, ArraysShowTheirPartsAndANamedValueIsOneRow)
{
    const dtd_field_entry_type table[] = {
        {3, short_dtd_type, "short", "sizes", nullptr},
        {1, kFraction, "fr_fraction_type", "weight", nullptr},
        {1, long_dtd_type, "long", "code", nullptr},
        kEnd,
    };
    alignas(4) char data[12] = {};
    const int16_t sizes[3] = {7, 8, 9};
    std::memcpy(data, sizes, 6);
    const int16_t half = 8192;
    std::memcpy(data + 6, &half, 2);
    const int32_t code = 42;
    std::memcpy(data + 8, &code, 4);
    dtdv_data_traverse_class rows(nullptr);
    EXPECT_EQ(dttr_data_traverse_ptr_using_table(data, table, 1, int32_t(sizeof data), &rows), 1);

    ASSERT_FALSE(rows.rows.empty());
    EXPECT_EQ(rows.rows.front().row, DTDV_FIRST_ROW) << "rows 0 to 3 stay empty";
    const std::vector<std::string> got = texts(rows.rows);
    const std::vector<std::string> expected = {
        "short | sizes[3] | 7",
        "short | short | 8",
        "short | short | [2]9",
        "fr_fraction_type | weight | 8192, 0.500000, 0.500000",
        "long | code | 42, ...*",
    };
    EXPECT_EQ(got, expected);
    for (size_t i = 0; i + 1 < rows.rows.size(); ++i) EXPECT_EQ(rows.rows[i + 1].row, rows.rows[i].row + 1);
}

// Each element of an element array of more than one element follows a bold heading
// "Element %ld"; a record of one element has none.
TEST_F(DataBrowserViews, ElementsOfARecordFollowTheirHeadings)
{
    RecordingWindow* w = window();
    auto* view = dtdv_data_display_view_class::create_data_display_view_f(w, 27, 10, 10, 300, 310);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cell_height_get_f(), DTDV_CELL_HEIGHT);
    EXPECT_EQ(view->cell_width_get_f(), 100) << "a third of its width";

    struct Case {
        int entries;
        std::vector<std::string> headings;
    } cases[] = {
        {1, {}},
        {2, {"# Element 0", "# Element 1"}},
        {3, {"# Element 0", "# Element 1", "# Element 2"}},
    };
    for (const Case& c : cases) {
        DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active = ac_data_active_create_f();
        for (int i = 0; i < c.entries; ++i) ASSERT_FALSE(ac_data_active_set_e(active, 5 + i, 1));
        view->data_hndl_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(active));
        const std::vector<dtdv_row_type> rows = view->rows_get_f();
        std::vector<std::string> headings;
        for (const dtdv_row_type& r : rows)
            if (r.heading) headings.push_back(row_text(r));
        EXPECT_EQ(headings, c.headings) << c.entries << " entries";
        // The header's fields come first.
        ASSERT_FALSE(rows.empty());
        EXPECT_FALSE(rows.front().heading);
        view->draw();  // draws what fits, reads nothing beyond the record
        view->data_hndl_set(nullptr);
        dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(active));
    }
    EXPECT_TRUE(view->rows_get_f().empty()) << "no record, no rows";
}

// The tree: a box per record, the directory on its first child's row; a click on a box
// sends that record's handle, a click between boxes nothing.
TEST_F(DataBrowserViews, AClickOnABoxNamesItsRecord)
{
    RecordingWindow* w = window();
    auto* view = dthv_data_hierarchical_view_class::create_data_hierarchical_view_f(w, 1001, 0, 0, 300, 500);
    ASSERT_NE(view, nullptr);
    view->cell_width_set(DTHV_CELL_WIDTH);
    view->cell_height_set(DTHV_CELL_HEIGHT);
    DT_DATA_HEADER_TYPE_STRUCT** root = tree(2);
    view->data_hndl_set(root);
    EXPECT_EQ(view->vertical_range_get_f(), dttr_data_tree_max_width_get_f(root) + 2);
    EXPECT_EQ(view->horizontal_range_get_f(), dttr_data_tree_depth_get_f(root, 0) + 2);

    gm_2d_rect_type b{};
    view->bounds_get(&b);
    auto at = [&](int column, int row, int dh, int dv) {
        return gm_2d_point_type{int16_t(b.top + row * DTHV_CELL_HEIGHT + dv), int16_t(b.left + column * DTHV_CELL_WIDTH + dh)};
    };
    auto** first = dt_data_element_hndl_get_f(root, 0);
    auto** second = dt_data_element_hndl_get_f(root, 1);
    const struct {
        gm_2d_point_type point;
        DT_DATA_HEADER_TYPE_STRUCT** record;
        const char* what;
    } cases[] = {
        {at(0, 0, 5, 5), root, "the directory's box"},
        {at(1, 0, 5, 5), first, "the first child, on the directory's row"},
        {at(1, 1, 5, 5), second, "the second child, one row down"},
        {at(1, 0, DTHV_CELL_WIDTH - 1, 5), nullptr, "the gap right of a box"},
        {at(0, 1, 5, 5), nullptr, "below the directory's box"},
    };
    for (const auto& c : cases) {
        w->messages.clear();
        gm_2d_point_type p = c.point;
        EXPECT_EQ(view->record_hit_get_f(&p), c.record) << c.what;
        EXPECT_EQ(view->click_f(&p, 0, 0), 1) << c.what;
        if (c.record) {
            ASSERT_EQ(w->messages.size(), 1u) << c.what;
            EXPECT_EQ(w->messages[0].second, DTHV_MESSAGE_CLICKED) << c.what;
            EXPECT_EQ(view->clicked_get_f(), c.record) << c.what;
        } else {
            EXPECT_TRUE(w->messages.empty()) << c.what;
        }
    }
    // The label of a record of a declared kind names its kind and type.
    const std::vector<std::string> label = dthv_box_label_get_f(first, 0);
    ASSERT_EQ(label.size(), 2u);
    EXPECT_EQ(label[0].rfind("0 ", 0), 0u) << label[0];
    view->draw();
    view->data_hndl_set(nullptr);
    gm_2d_point_type p = at(0, 0, 5, 5);
    EXPECT_EQ(view->click_f(&p, 0, 0), 0) << "no record: not handled";
    dt_data_dispose(root);
}

// A handle value typed as hexadecimal: letters of either case, any other character a 0.
// It is browsed only when the memory manager knows it as a live record's handle.
TEST_F(DataBrowserViews, ATypedHandleIsReadAsHexAndBrowsedOnlyWhenLive)
{
    const struct {
        const char* text;
        uint64_t value;
    } values[] = {
        {"1a2B", 0x1A2B}, {"12xy", 0x1200}, {"", 0}, {"ffffffffffffffff", ~uint64_t(0)},
        {"10000000000000000", 0x1000000000000000},  // a 17th digit is not read
    };
    for (const auto& v : values) EXPECT_EQ(dtbw_handle_value_parse_f(v.text), v.value) << v.text;

    DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** live = ac_data_active_create_f();
    auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(live);
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(record));
    EXPECT_EQ(dtbw_live_record_get_f(value), record);
    char typed[40];
    std::snprintf(typed, sizeof typed, "%llx", static_cast<unsigned long long>(value));
    EXPECT_EQ(dtbw_live_record_get_f(dtbw_handle_value_parse_f(typed)), record) << "typed as the browser shows it";

    // Never read through: values that would fault if they were.
    const uint64_t refused[] = {0, value + 1, 0x10, 0x7ffffff0, value + 8};
    for (uint64_t r : refused) EXPECT_EQ(dtbw_live_record_get_f(r), nullptr) << std::hex << r;
    dt_data_dispose(record);
    EXPECT_EQ(dtbw_live_record_get_f(value), nullptr) << "a disposed record";
}

// ---------------------------------------------------------------------------------
// The browser dialog, opened without its modal run and driven item by item

namespace {

class DataBrowserDialog : public DataBrowserViews {
protected:
    void SetUp() override
    {
        DataBrowserViews::SetUp();
        sc_scroll_bar_hooks_install();
        tev_template_hooks_install();
    }
    void TearDown() override
    {
        if (dialog_) dialog_->dispose();
        dialog_ = nullptr;
        DataBrowserViews::TearDown();
    }
    dtbw_data_browser_window_class* open(DT_DATA_HEADER_TYPE_STRUCT** record)
    {
        dialog_ = new dtbw_data_browser_window_class;
        if (dialog_->dialog_init_e(DTBW_WINDOW_KIND, DTBW_WINDOW_DEFINITION, "Data Browser") == -1) {
            // A failed start has disposed it.
            dialog_ = nullptr;
            char message[256] = {};
            ADD_FAILURE() << "no browser: " << em_error_message_get(message, sizeof message);
            return nullptr;
        }
        EXPECT_FALSE(em_error_occurred_f());
        dialog_->data_hndl_set(record);
        // Shown as its modal run would show it.
        dialog_->show();
        return dialog_;
    }
    void press(int16_t item, int32_t message = 0)
    {
        ve_view_class* child = dialog_->child_find_f(item);
        ASSERT_NE(child, nullptr) << "item " << item;
        dialog_->childs_message_f(child, message, 0);
    }
    std::string text(int16_t item)
    {
        char out[300] = {};
        dialog_->item_string_get(item, out, sizeof out);
        return out;
    }
    void type(const char* typed)
    {
        char copy[64];
        std::snprintf(copy, sizeof copy, "%s", typed);
        ASSERT_FALSE(dialog_->item_string_set_e(DTBW_ITEM_HANDLE_TEXT, copy));
    }
    dtbw_data_browser_window_class* dialog_ = nullptr;
};

}  // namespace

// A damaged record shows "bad" and reports "Data bad" on the first idle pass only.
TEST_F(DataBrowserDialog, ADamagedRecordIsReportedOnce)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = tree(2);
    dtbw_data_browser_window_class* d = open(root);
    ASSERT_NE(d, nullptr);
    d->idle();
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(text(DTBW_ITEM_VERDICT), "good");

    // The count no longer matches the block.
    (*root)->element_count += 5;
    d->idle();
    EXPECT_EQ(text(DTBW_ITEM_VERDICT), "bad");
    ASSERT_EQ(em_error_count_get_f(), 1);
    char message[256] = {};
    EXPECT_STREQ(em_error_message_get(message, sizeof message), "Data bad");
    em_error_reset();
    for (int i = 0; i < 3; ++i) d->idle();
    EXPECT_FALSE(em_error_occurred_f()) << "reported once";
    (*root)->element_count -= 5;
    d->dispose();
    dialog_ = nullptr;
    dt_data_dispose(root);
}

// The typed handle: a value that is no live record is refused and nothing changes; the
// displayed record's own handle, typed as shown, is browsed.
TEST_F(DataBrowserDialog, OnlyALiveRecordsHandleIsBrowsed)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = tree(2);
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(root, 1);
    dtbw_data_browser_window_class* d = open(root);
    ASSERT_NE(d, nullptr);
    for (const char* refused : {"12xy", "1a2B", "0", "7"}) {
        type(refused);
        press(DTBW_ITEM_HANDLE_BROWSE);
        EXPECT_EQ(d->data_hndl_get_f(), root) << refused;
    }
    char typed[40];
    std::snprintf(typed, sizeof typed, "%p", static_cast<void*>(child));
    type(typed + 2);  // without the "0x"
    EXPECT_EQ(text(DTBW_ITEM_HANDLE_TEXT), typed + 2);
    press(DTBW_ITEM_HANDLE_BROWSE);
    EXPECT_EQ(d->data_hndl_get_f(), child);
    EXPECT_EQ(d->displayed_get_f(), child);
    d->dispose();
    dialog_ = nullptr;
    dt_data_dispose(root);
}

// The element pop-up lists the displayed record's elements and indexes that record,
// also after a click in the tree showed a record other than the browsed one.
TEST_F(DataBrowserDialog, TheElementPopUpIndexesTheDisplayedRecord)
{
    auto** root = dt_data_directory_create_f(int32_t(fourcc("ROOT")));
    DT_DATA_HEADER_TYPE_STRUCT** inner = tree(3);
    auto** lone = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(ac_data_active_create_f());
    ASSERT_FALSE(dt_data_element_hndl_insert_e(root, lone, 0));
    ASSERT_FALSE(dt_data_element_hndl_insert_e(root, inner, 1));
    auto** browsed = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(root);
    dtbw_data_browser_window_class* d = open(browsed);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->elements_get_f(), nullptr);
    EXPECT_EQ(d->elements_get_f()->row_count_get_f(), 2);

    // A click on the inner directory's box (second column, first row) shows it; the
    // tree stays on the root.
    dthv_data_hierarchical_view_class* tree_view = d->hierarchy_get_f();
    ASSERT_NE(tree_view, nullptr);
    gm_2d_rect_type b{};
    tree_view->bounds_get(&b);
    gm_2d_point_type on_inner = {int16_t(b.top + DTHV_CELL_HEIGHT + 5), int16_t(b.left + DTHV_CELL_WIDTH + 5)};
    ASSERT_EQ(tree_view->record_hit_get_f(&on_inner), inner);
    EXPECT_EQ(tree_view->click_f(&on_inner, 0, 0), 1);
    EXPECT_EQ(d->displayed_get_f(), inner);
    EXPECT_EQ(d->data_hndl_get_f(), browsed);
    EXPECT_EQ(d->hierarchy_get_f()->data_hndl_get_f(), browsed);
    ASSERT_EQ(d->elements_get_f()->row_count_get_f(), 3);
    char row[100] = {};
    ASSERT_TRUE(d->elements_get_f()->row_string_get(2, row, sizeof row));
    EXPECT_EQ(std::string(row).rfind("2 ", 0), 0u) << row;

    d->elements_get_f()->row_selected_set(2);
    press(DTBW_ITEM_ELEMENTS);
    EXPECT_EQ(d->displayed_get_f(), dt_data_element_hndl_get_f(inner, 2)) << "the displayed record's third element";
    EXPECT_EQ(d->data_hndl_get_f(), browsed);
    d->dispose();
    dialog_ = nullptr;
    dt_data_dispose(browsed);
}

// Duplicate browses a copy, which the browser frees when it ends; the original stays.
TEST_F(DataBrowserDialog, TheDuplicateGoesWithTheBrowser)
{
    DT_DATA_HEADER_TYPE_STRUCT** root = tree(1);
    dtbw_data_browser_window_class* d = open(root);
    ASSERT_NE(d, nullptr);
    press(DTBW_ITEM_DUPLICATE);
    DT_DATA_HEADER_TYPE_STRUCT** first = d->data_hndl_get_f();
    ASSERT_NE(first, root);
    EXPECT_TRUE(mm_handle_valid_f(dt_data_mm_hndl(first)));
    press(DTBW_ITEM_DUPLICATE);
    DT_DATA_HEADER_TYPE_STRUCT** second = d->data_hndl_get_f();
    EXPECT_FALSE(mm_handle_valid_f(dt_data_mm_hndl(first))) << "a duplicate no longer browsed goes";
    d->dispose();
    dialog_ = nullptr;
    EXPECT_FALSE(mm_handle_valid_f(dt_data_mm_hndl(second)));
    EXPECT_TRUE(mm_handle_valid_f(dt_data_mm_hndl(root)));
    EXPECT_EQ(fc_command_function_data_browser(213, 0, -1, 0), 1) << "command 213 is always enabled";
    dt_data_dispose(root);
}
