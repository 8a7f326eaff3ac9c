// The dance's score printed to PDF and read back with poppler's tools; the layout
// arithmetic and the change marking of the print and page setup commands.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cm_command_mgr.h"
#include "ct_command_tables.h"
#include "dnc_dance_commands.h"
#include "mn_menus.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dp_dance_print.h"
#include "dr_dancer.h"
#include "pdf_tools.h"
#include "pl_graphics.h"
#include "pl_presenters.h"
#include "pl_print.h"
#include "pp_print_preview.h"
#include "vi_view_item.h"
#include "vw_view_window.h"
#include "dw_dance_window.h"
#include "pt_print.h"
#include "stage_fixture.h"
#include "st_strings.h"
#include "tv_dates.h"
#include "tv_test_support.h"

namespace {

class DancePrint : public StageTest {
protected:
    void SetUp() override
    {
        StageTest::SetUp();
        if (HasFatalFailure()) return;
        pl::presenters_use_script();
        pp_print_preview_install();
        pdf = tv_test_temp_dir() + "/score.pdf";
        std::remove(pdf.c_str());
    }

    // A dance of two dancers over 100 frames whose page area is 400 points wide: ten
    // frames a page.
    int32_t score_dance()
    {
        const int32_t doc = dance(2, 100);
        dn_dance_number_of_frames_set(doc, 100);
        dn_dance_frame_rate_set(doc, 180);
        DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(doc);
        pl::PageFormat format;
        EXPECT_EQ(pt_mac_print_record_create_f(nullptr, record, &format), 0);
        format.paper_width = 448;
        format.paper_height = 842;
        format.margin_left = format.margin_right = format.margin_top = format.margin_bottom = 24;
        EXPECT_FALSE(pt_print_data_from_mac_e(nullptr, record, &format));
        dc_document_changed_clear(doc);
        return doc;
    }

    std::string pdf;
};

TEST_F(DancePrint, TheScoreHasItsFramePagesAndAPathPagePerDancer)
{
    const int32_t doc = score_dance();
    ASSERT_EQ(dn_dance_last_frame_get_f(doc), 100);
    gm_2d_rect_type page{}, paper{};
    ASSERT_TRUE(pt_print_rects_get(dp_print_data_get_f(doc), &page, &paper));
    EXPECT_EQ(page.right - page.left, 400);
    EXPECT_EQ(dp_dance_print_page_count_get_f(doc, 400), 12);

    pl::PresenterAnswer answer;
    answer.print.output_file = pdf;
    pl::presenter_answer_next(answer);
    EXPECT_EQ(dp_command_function_print(DP_COMMAND_PRINT, 0, doc, CM_MODE_EXECUTE), 1);
    EXPECT_FALSE(em_error_occurred_f());
    ASSERT_EQ(tv_test::pdf_page_count(pdf), 12);

    char title[256] = "";
    dc_document_name_get(doc, title);
    const std::string first = tv_test::pdf_page_text(pdf, 1);
    EXPECT_NE(first.find(title), std::string::npos) << first;
    for (int32_t j = 0; j < 2; ++j) {
        char name[64] = "";
        dr_dancer_name_get(dn_dancer_hndl_indexed_get_f(doc, j), name);
        EXPECT_NE(first.find(name), std::string::npos) << name;
    }
    std::set<std::string> words;
    std::istringstream in(first);
    for (std::string w; in >> w;) words.insert(w);
    for (int frame = 1; frame <= 10; ++frame) EXPECT_TRUE(words.count(std::to_string(frame))) << frame;
    EXPECT_FALSE(words.count("11")) << "frame 11 is on the second page";
    EXPECT_NE(tv_test::pdf_page_text(pdf, 10).find("0:30"), std::string::npos) << "frame 90 at 180 a minute";
    // The header ends with the date and the time of day, in the program's own formats.
    char date[ST_STRING_SIZE] = "", clock[ST_STRING_SIZE] = "";
    st_date_str_get_f(date, tv_seconds_now(), 2);
    st_time_str_get_f(clock, tv_seconds_now(), 0);
    const std::string stamp_line = first.substr(0, first.find('\n', first.find("Frames:")));
    EXPECT_NE(stamp_line.find(std::string(date).substr(5)), std::string::npos) << stamp_line;
    EXPECT_NE(stamp_line.find(std::string(clock).substr(std::string(clock).size() - 2)), std::string::npos)
        << stamp_line << " | " << clock;
    EXPECT_EQ(dc_document_changed_get_f(doc), 0) << "a print that stored nothing new changes nothing";

    // The floor boxes of the first page are drawn: a frame line crosses the lower
    // part of the page under the dancer rows.
    const tv_test::PdfImage image = tv_test::pdf_page_image(pdf, 1, 72, tv_test_temp_dir() + "/score");
    ASSERT_EQ(image.width, 448);
    int dark_rows = 0;
    for (int y = 150; y < image.height; ++y) {
        int dark = 0;
        for (int x = 74; x < 424; ++x) dark += image.at(x, y) < 128;
        if (dark > 200) ++dark_rows;
    }
    EXPECT_GE(dark_rows, 2) << "the long edges of the floor box rows";
}

TEST_F(DancePrint, PagesBeyondTheCountAnswerDoneWithoutDrawing)
{
    const int32_t doc = score_dance();
    const gm_2d_rect_type page{24, 24, 818, 424};
    pl::draw_log_start();
    pl::set_port(pl::offscreen_create(pl::Rect{0, 0, 842, 448}));
    EXPECT_TRUE(dp_dance_print_page(doc, 12, &page, &page));
    EXPECT_TRUE(pl::draw_log_take().empty());
    EXPECT_FALSE(dp_dance_print_page(doc, 11, &page, &page)) << "the last path page";
    EXPECT_FALSE(pl::draw_log_take().empty());
    const gm_2d_rect_type none{0, 0, 0, 0};
    EXPECT_FALSE(dp_dance_print_page(doc, 3, &page, &none));
    EXPECT_TRUE(dp_dance_print_page(doc, 12, &page, &none));
    EXPECT_TRUE(pl::draw_log_take().empty()) << "nothing drawn outside the update rectangle";
    pl::draw_log_stop();
}

TEST_F(DancePrint, FourViewsGiveFourLabelledRows)
{
    const int32_t doc = score_dance();
    reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc))->view = 15;
    const gm_2d_rect_type page{24, 24, 818, 424};
    pl::set_port(pl::offscreen_create(pl::Rect{0, 0, 842, 448}));
    pl::draw_log_start();
    dp_dance_print_page(doc, 0, &page, &page);
    int labels[4] = {};
    const char* names[4] = {"Front", "Side", "Above", "Back"};
    for (const pl::DrawRecord& r : pl::draw_log_take())
        for (int k = 0; k < 4; ++k)
            if (r.op == "text" && r.text == names[k]) ++labels[k];
    pl::draw_log_stop();
    for (int k = 0; k < 4; ++k) EXPECT_EQ(labels[k], 2) << names[k] << ": one row per dancer";
}

TEST_F(DancePrint, TheLayoutNeverDividesByZero)
{
    // Frames per page and frame pages for a 100-frame dance at several page widths and
    // column widths.
    const int32_t doc = score_dance();
    auto* p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc));
    struct Case {
        int16_t cell_width, page_width;
        bool ok;
        int32_t per_page, pages;
    } cases[] = {
        {35, 400, true, 10, 10}, {35, 40, true, 1, 100}, {35, 84, true, 1, 100},
        {35, 120, true, 2, 50}, {70, 400, true, 5, 20}, {35, -100, true, 1, 100},
    };
    for (const Case& c : cases) {
        p->cell_width = c.cell_width;
        int32_t per_page = -1, pages = -1;
        EXPECT_EQ(dp_dance_print_layout_get_f(doc, c.page_width, &per_page, &pages), c.ok) << c.cell_width;
        EXPECT_EQ(per_page, c.per_page) << c.cell_width << " " << c.page_width;
        EXPECT_EQ(pages, c.pages) << c.cell_width << " " << c.page_width;
    }
    // A column width of 0 or less is no layout: the record read with one gets the
    // layout defaults again.
    for (int16_t bad : {int16_t(0), int16_t(-5)}) {
        p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc));
        p->cell_width = bad;
        int32_t per_page = -1, pages = -1;
        EXPECT_TRUE(dp_dance_print_layout_get_f(doc, 400, &per_page, &pages)) << bad;
        EXPECT_EQ(per_page, 10) << bad;
        EXPECT_EQ(reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc))->cell_width, 35) << bad;
    }
}

TEST_F(DancePrint, TheMarginsKeepThePageInsideThePrintableArea)
{
    // The printable area starts 10 points from the paper's top: a margin of 24 moves
    // the page's top to 24, a margin of 5 leaves it at 10.
    const int32_t doc = score_dance();
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(doc);
    pl::PageFormat format;
    format.margin_top = 10;
    ASSERT_FALSE(pt_print_data_from_mac_e(nullptr, record, &format));
    auto* header = reinterpret_cast<PT_PRINT_DATA_HEADER_TYPE*>(*record);
    for (auto [margin, top] : {std::pair{24, 24}, std::pair{5, 10}, std::pair{10, 10}}) {
        header->margin_top = int16_t(margin);
        gm_2d_rect_type page{}, paper{};
        ASSERT_TRUE(pt_print_rects_get(record, &page, &paper));
        EXPECT_EQ(page.top, top) << margin;
        EXPECT_EQ(paper.top, 0);
    }
}

TEST_F(DancePrint, ACancelledPrintChangesNothingAndPostsNothing)
{
    const int32_t doc = score_dance();
    const std::string before = pt_print_record_image_get(dp_print_data_get_f(doc));
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(pt_print_document_f(doc, dp_print_data_get_f(doc), dp_dance_print_page), PT_STATUS_CANCELLED);
    EXPECT_FALSE(em_error_occurred_f());
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(dp_command_function_print(DP_COMMAND_PRINT, 0, doc, CM_MODE_EXECUTE), 1);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(dc_document_changed_get_f(doc), 0);
    EXPECT_EQ(pt_print_record_image_get(dp_print_data_get_f(doc)), before);
    EXPECT_FALSE(std::ifstream(pdf).good());
}

TEST_F(DancePrint, WithoutAPrintQueueThePrinterIsAnErrorAndNoSuccess)
{
    if (pl::printer_available()) GTEST_SKIP() << "this machine has a print queue";
    const int32_t doc = score_dance();
    pl::PresenterAnswer to_printer;  // no output file: the printer
    pl::presenter_answer_next(to_printer);
    EXPECT_NE(pt_print_document_f(doc, dp_print_data_get_f(doc), dp_dance_print_page), 0);
    ASSERT_TRUE(em_error_occurred_f());
    char message[256] = "";
    EXPECT_NE(std::string(em_error_message_get(message, sizeof message)).find("No printer available"),
              std::string::npos);
}

TEST_F(DancePrint, ThePrintRecordIsStoredLittleEndianAndCheckedWhenRead)
{
    // The stored bytes of the fields after the 72-byte stored header: little-endian
    // (cell_width 35 at offset 20 is 23 00), the page format as its text.
    const int32_t doc = score_dance();
    DT_DATA_HEADER_TYPE_STRUCT** record = dp_print_data_get_f(doc);
    const std::string image = pt_print_record_image_get(record);
    ASSERT_GE(image.size(), 62u);
    const unsigned char fields[] = {24, 0, 24, 0, 24, 0, 24, 0};
    EXPECT_EQ(image.substr(0, 8), std::string(reinterpret_cast<const char*>(fields), 8)) << "four margins of 24";
    EXPECT_EQ(image.substr(20, 2), std::string("\x23\x00", 2)) << "cell_width 35";
    EXPECT_EQ(image.substr(26, 2), std::string("\x32\x00", 2)) << "title_width 50";
    EXPECT_EQ(image.substr(36, 2), std::string("\x68\x10", 2)) << "zoom 4200";
    EXPECT_NE(image.find("page-format 1 landscape 0 paper 448 842 margins 24 24 24 24"), std::string::npos);

    // A record from a writer of the other byte order is turned round; one that makes
    // no sense either way gets the defaults.
    auto* p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
    p->cell_width = int16_t(0x2300);  // 35 the other way round
    p->title_width = int16_t(0x3200);
    p->body_height = int16_t(0x3200);
    p->header.margin_top = int16_t(0x1800);
    p->header.margin_left = int16_t(0x1800);
    p->header.margin_right = int16_t(0x1800);
    p->header.margin_bottom = int16_t(0x1800);
    p->zoom = int16_t(0x6810);
    p->body_margin = int16_t(0x0F00);
    record = dp_print_data_get_f(doc);
    p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
    EXPECT_EQ(p->cell_width, 35);
    EXPECT_EQ(p->title_width, 50);
    EXPECT_EQ(p->header.margin_top, 24);
    EXPECT_EQ(p->zoom, 4200);
    p->cell_width = 0;
    p->font_size_title = -3;
    record = dp_print_data_get_f(doc);
    p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
    EXPECT_EQ(p->cell_width, 35);
    EXPECT_EQ(p->font_size_title, 18);
    EXPECT_NE(dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT), nullptr) << "the page format stays";
}

TEST_F(DancePrint, AJobCutAtTheLimitSaysSo)
{
    // A dance of 1000 frames at one frame a page has more than 100 pages: the first
    // 100 are printed and the user is told.
    const int32_t doc = dance(1, 1000);
    dn_dance_number_of_frames_set(doc, 1000);
    auto* p = reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc));
    p->cell_width = 500;
    pl::PrintSettings settings;
    settings.output_file = pdf;
    EXPECT_EQ(pt_print_loop_f(doc, dp_print_data_get_f(doc), settings, dp_dance_print_page), 0);
    EXPECT_EQ(tv_test::pdf_page_count(pdf), 100);
    ASSERT_TRUE(em_error_occurred_f());
    char message[256] = "";
    EXPECT_NE(std::string(em_error_message_get(message, sizeof message)).find("100"), std::string::npos);

    // Exactly the pages asked for: nothing said.
    em_error_reset();
    settings.first_page = 1;
    settings.last_page = 100;
    EXPECT_EQ(pt_print_loop_f(doc, dp_print_data_get_f(doc), settings, dp_dance_print_page), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

// The x of the first text drawn with the dance's name in the log; -1 when none.
int16_t title_x(const std::vector<pl::DrawRecord>& log, const std::string& title)
{
    for (const pl::DrawRecord& r : log)
        if (r.op == "text" && r.text == title) return r.rect.left;
    return -1;
}

TEST_F(DancePrint, ThePreviewDrawsThePagesIntoItsWindowAndScrollsByColumns)
{
    const int32_t doc = score_dance();
    EXPECT_EQ(pp_print_preview_window_find_f(doc), -1);
    EXPECT_EQ(pp_command_function_print_preview(PP_COMMAND_PRINT_PREVIEW, 0, doc, CM_MODE_EXECUTE), 1);
    const int32_t w = pp_print_preview_window_find_f(doc);
    ASSERT_NE(w, -1);
    EXPECT_EQ(vw_view_window_kind_get_f(w), DW_KIND_PRINT_PREVIEW);
    // Asked again, the same window comes forward.
    EXPECT_EQ(pp_command_function_print_preview(PP_COMMAND_PRINT_PREVIEW, 0, doc, CM_MODE_EXECUTE), 1);
    EXPECT_EQ(pp_print_preview_window_find_f(doc), w);
    EXPECT_EQ(vw_view_window_find_f(doc, DW_KIND_PRINT_PREVIEW, w, 1), -1) << "no second preview";

    ve_view_class* view = vi_view_item_hndl_get_f(w, PP_ITEM_VIEW);
    ASSERT_NE(view, nullptr);
    // 12 pages of paper 448 points wide in columns of 35: 154 steps across; the
    // paper 842 high in steps of 40: 21 down.
    EXPECT_EQ(vi_item_scroll_value_get_f(view, 0), 0);
    auto* item = dynamic_cast<vic_view_item_class*>(view);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->scroll_max_get_f(0), (12 * 448 + 34) / 35);
    EXPECT_EQ(item->scroll_max_get_f(1), 842 / 40);

    char title[256] = "";
    dc_document_name_get(doc, title);
    pl::draw_log_start();
    vw_view_window_draw(w, 1);
    const int16_t before = title_x(pl::draw_log_take(), title);
    ASSERT_GE(before, 0);
    // The pages are in the window's backing image: dark pixels of the score.
    const pl::PixelBuffer b = pl::window_backing(vw_window_id_get_f(vw_view_window_obj_get_f(w)));
    int dark = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if ((reinterpret_cast<const uint32_t*>(b.pixels + size_t(y) * size_t(b.row_bytes))[x] & 0xFF) < 64) ++dark;
    EXPECT_GT(dark, 200);

    ASSERT_EQ(vi_item_scroll_value_set_f(view, 0, 1), 1);
    pl::draw_log_start();
    vw_view_window_draw(w, 1);
    EXPECT_EQ(title_x(pl::draw_log_take(), title), before - 35) << "one unit is one column";
    pl::draw_log_stop();
}

TEST_F(DancePrint, ThePreviewOfANarrowPageHasARangeAndNoDivisionByZero)
{
    // A title column wider than the page: one frame a page, 100 frame pages and two
    // path pages.
    const int32_t doc = score_dance();
    ASSERT_EQ(pp_command_function_print_preview(PP_COMMAND_PRINT_PREVIEW, 0, doc, CM_MODE_EXECUTE), 1);
    const int32_t w = pp_print_preview_window_find_f(doc);
    ASSERT_NE(w, -1);
    auto* item = dynamic_cast<vic_view_item_class*>(vi_view_item_hndl_get_f(w, PP_ITEM_VIEW));
    ASSERT_NE(item, nullptr);
    char title[256] = "";
    dc_document_name_get(doc, title);
    pl::draw_log_start();
    reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*dp_print_data_get_f(doc))->title_width = 2000;
    pp_print_preview_scroll_max_set(item);
    EXPECT_EQ(item->scroll_max_get_f(0), (102 * 448 + 34) / 35);
    vw_view_window_draw(w, 1);
    EXPECT_GE(title_x(pl::draw_log_take(), title), 0);
    pl::draw_log_stop();
}

} // namespace

namespace {

// Whether the menus show the command enabled, after the event loop's upkeep: the front
// window active and an enabling pass over the tables.
bool menu_enabled(int16_t command)
{
    vw_view_window_layer_maintain_do();
    cm_commands_enable_handle();
    cm_commands_enable_handle_do();
    return cm_command_enable_get_f(command) != 0;
}

} // namespace

TEST_F(DancePrint, ThePreviewInFrontOpensTheDancesStageAndTimelineThroughItsOwnTable)
{
    mni_menus_initialize();
    ASSERT_NE(preferences_create(), nullptr);
    dnc_dance_commands_install();
    const int32_t doc = score_dance();
    ASSERT_NE(stage_window(doc), -1);
    ASSERT_EQ(pp_command_function_print_preview(PP_COMMAND_PRINT_PREVIEW, 0, doc, CM_MODE_EXECUTE), 1);
    const int32_t preview = pp_print_preview_window_find_f(doc);
    ASSERT_NE(preview, -1);
    EXPECT_TRUE(menu_enabled(61));
    ASSERT_EQ(vw_view_window_find_f(-1, -1, VW_FIND_FROM_START, 1), preview) << "the preview is in front";
    // The preview's table holds the new-window commands of its dance and the stage
    // maker, and no others.
    CM_COMMAND_TABLE_TYPE* table = ct_command_table_find_f("pp_print_preview_command_table");
    ASSERT_NE(table, nullptr);
    std::set<int16_t> commands;
    for (CM_COMMAND_FUNCTION_TYPE* e = table->entries; e->command != CM_COMMAND_END; ++e) commands.insert(e->command);
    EXPECT_EQ(commands, (std::set<int16_t>{32, 60, 61}));
    EXPECT_EQ(cm_command_do_f(61, 0, -1, CM_MODE_EXECUTE), 1);
    const int32_t timeline = vw_view_window_find_f(doc, DW_KIND_TIMELINE, VW_FIND_FROM_START, 1);
    EXPECT_NE(timeline, -1) << "61 opens the dance's timeline from the preview";
    ct_command_tables_reset();
}
