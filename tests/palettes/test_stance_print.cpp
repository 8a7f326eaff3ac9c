// Printing the open stance palettes: three palettes too wide for one page go on two
// pages and none is lost, the page setup's format is the one the print uses, and the
// page count follows the palettes' columns.
#include <cmath>
#include <cstdio>
#include <string>

#include "cm_command_mgr.h"
#include "pdf_tools.h"
#include "pl_graphics.h"
#include "palette_stage_fixture.h"
#include "ps_stance_print.h"
#include "vw_view_window.h"

namespace {

class StancePrint : public PaletteStageTest {
protected:
    void SetUp() override
    {
        PaletteStageTest::SetUp();
        if (HasFatalFailure()) return;
        ps_stance_print_install();
        pdf_ = tv_test_temp_dir() + "/palettes.pdf";
    }

    // A palette of two stances with its window `width` pixels wide.
    int32_t palette_with_window(int16_t width)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &id)) << error_text();
        EXPECT_FALSE(sn_stance_skeleton_set_e(id, dn_test::chain_skeleton(3))) << error_text();
        for (int32_t s = 0; s < 2; ++s) {
            const int16_t w = int16_t(16000 - 2000 * s);
            const int16_t x = int16_t(std::lround(std::sqrt(16384.0 * 16384.0 - double(w) * double(w))));
            dn_test::put_angles(sn_stance_key_frames_get_f(sn_stance_palette_get_f(id)), s,
                                {{w, {x, 0, 0}}, {16384, {0, 0, 0}}, {16384, {0, 0, 0}}});
        }
        EXPECT_EQ(sn_stance_palette_document_function_windows_open_f(id), 1) << error_text();
        const int32_t window = vw_view_window_find_f(id, SN_WINDOW_KIND_STANCE_PALETTE, VW_FIND_FROM_START, 1);
        EXPECT_NE(window, -1);
        gm_2d_rect_type screen{};
        vw_view_window_screen_rect_get(window, &screen);
        vw_view_window_size_set(window, width, int16_t(screen.bottom - screen.top));
        return id;
    }

    static std::string name_of(int32_t document)
    {
        char name[256] = "";
        dc_document_name_get(document, name);
        return name;
    }

    std::string pdf_;
};

TEST_F(StancePrint, ThreePalettesTooWideForOnePagePrintOnTwoAndTheFormatOfThePageSetupIsUsed)
{
    const int32_t palettes[] = {palette_with_window(200), palette_with_window(200), palette_with_window(200)};
    struct Case {
        bool landscape;
        int pages;
        std::vector<int> page_of;  // the page each palette's name is on
    } cases[] = {
        // Columns of 208 points from 4 inside a page 523 wide: two fit, the third goes on.
        {false, 2, {1, 1, 2}},
        // Turned, the page is 770 wide: all three fit.
        {true, 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::remove(pdf_.c_str());
        pl::PresenterAnswer setup;
        setup.format.landscape = c.landscape ? 1 : 0;
        pl::presenter_answer_next(setup);
        pl::PresenterAnswer print;
        print.print.output_file = pdf_;
        pl::presenter_answer_next(print);
        EXPECT_EQ(ps_command_function_print(PS_COMMAND_PRINT, 0, palettes[0], CM_MODE_EXECUTE), 1);
        EXPECT_FALSE(em_error_occurred_f()) << error_text();
        ASSERT_EQ(tv_test::pdf_page_count(pdf_), c.pages) << c.landscape;
        for (size_t k = 0; k < 3; ++k) {
            const std::string text = tv_test::pdf_page_text(pdf_, c.page_of[k]);
            EXPECT_NE(text.find(name_of(palettes[k])), std::string::npos)
                << "palette " << k << " on page " << c.page_of[k] << ": " << text;
        }
    }
    EXPECT_EQ(pl::presenters_unanswered(), 0);
}

TEST_F(StancePrint, ThePagesAreCountedFirstSoTheLastPaletteIsNeverLost)
{
    palette_with_window(200);
    palette_with_window(300);
    palette_with_window(700);  // wider than any page below: a page of its own, none empty before it
    struct Case {
        int16_t width;  // of the page rectangle, from 0
        int32_t pages;
    } cases[] = {{2000, 1}, {600, 2}, {450, 3}, {250, 3}};
    pl::set_port(pl::offscreen_create(pl::Rect{0, 0, 800, 2000}));
    for (const Case& c : cases) {
        const gm_2d_rect_type page{0, 0, 800, c.width};
        EXPECT_EQ(ps_stance_print_page_count_get_f(&page), c.pages) << c.width;
        for (int32_t p = 0; p < c.pages; ++p)
            EXPECT_EQ(ps_stance_print_page(0, p, &page, &page), p == c.pages - 1) << c.width << " page " << p;
        pl::draw_log_start();
        EXPECT_TRUE(ps_stance_print_page(0, c.pages, &page, &page)) << "beyond the last page";
        EXPECT_TRUE(pl::draw_log_take().empty()) << "nothing is drawn beyond the last page";
    }
}

TEST_F(StancePrint, TheCommandIsDisabledWithoutADocumentAndACancelledPrintWritesNothing)
{
    EXPECT_EQ(ps_command_function_print(PS_COMMAND_PRINT, 0, -1, CM_MODE_ENABLE), 0);
    EXPECT_EQ(ps_command_function_print(PS_COMMAND_PRINT, 0, 0, 2), CM_MODE_NOT_SUPPORTED);
    const int32_t palette = palette_with_window(200);
    EXPECT_EQ(ps_command_function_print(PS_COMMAND_PRINT, 0, palette, CM_MODE_ENABLE), 1);
    std::remove(pdf_.c_str());
    pl::PresenterAnswer setup;
    pl::presenter_answer_next(setup);
    pl::PresenterAnswer cancel;
    cancel.ok = false;
    pl::presenter_answer_next(cancel);
    EXPECT_EQ(ps_command_function_print(PS_COMMAND_PRINT, 0, palette, CM_MODE_EXECUTE), 1);
    EXPECT_FALSE(em_error_occurred_f()) << "a cancel is no error: " << error_text();
    std::FILE* f = std::fopen(pdf_.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) std::fclose(f);
    EXPECT_EQ(dc_document_changed_get_f(palette), 0);
}

} // namespace
