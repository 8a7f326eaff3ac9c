// Print jobs to PDF: pages as the page function answers, text kept as text, lines as
// vectors that render where they were drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pdf_tools.h"
#include "pl_graphics.h"
#include "pl_print.h"
#include "pl_window.h"
#include "tv_test_support.h"

namespace {

// Writes the sides in the order top, left, bottom, right, so one string comparison covers all four
// and a failure prints the whole rectangle.
std::string rect_text(const pl::Rect& r)
{
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " +
           std::to_string(r.right);
}

class PrintJobs : public testing::Test {
protected:
    void SetUp() override
    {
        pl::start(0, nullptr);
        pl::graphics_layer_reset();
        pdf = tv_test_temp_dir() + "/job.pdf";
        // A file left by an earlier run would otherwise let a job that wrote nothing pass the page
        // checks.
        std::remove(pdf.c_str());
    }
    void TearDown() override { pl::graphics_layer_reset(); }

    // Names the output file, which is what sends a job to PDF; settings without it need a print
    // queue.
    pl::PrintSettings to_pdf() const
    {
        pl::PrintSettings s;
        s.output_file = pdf;
        return s;
    }

    // Takes the horizontal position first, as move_to does, while pl::Point and pl::Rect put the
    // vertical first.
    void text_at(int16_t h, int16_t v, const char* text)
    {
        pl::move_to(h, v);
        pl::draw_text(text, std::strlen(text));
    }

    std::string pdf;
};

TEST_F(PrintJobs, PagesAreAsThePageFunctionAnswersAndTextStaysText)
{
    // A function that has three pages and answers "done" for the fourth without
    // drawing: the job has three pages.
    int16_t status = 1;
    // The status starts at 1 so that the 0 expected below must have been written by the call.
    pl::PrintJob* job = pl::print_job_begin(pl::PageFormat{}, to_pdf(), "three pages", &status);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(status, 0);
    int32_t asked = 0;
    // The bound only stops a job that never reports its end. Normally i = 0, 1 and 2 draw a page
    // each, i = 3 answers true and the loop breaks, so the function is asked four times for three
    // pages.
    for (int32_t i = 0; i < 10; ++i) {
        const bool done = pl::print_job_page(job, [&] {
            ++asked;
            if (i >= 3) return true;
            pl::text_size_set(12);
            const std::string line = "Page number " + std::to_string(i + 1);
            text_at(72, 100, line.c_str());
            return false;
        });
        if (done) break;
    }
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(pl::print_job_pages(job), 3);
    EXPECT_EQ(pl::print_job_end(job), 0);
    ASSERT_EQ(tv_test::pdf_page_count(pdf), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(tv_test::pdf_page_text(pdf, page).find("Page number " + std::to_string(page)), std::string::npos)
            << page;
}

TEST_F(PrintJobs, ShapesAreDrawnInPointsFromThePapersCorner)
{
    // A filled box and a line drawn in points render where they were drawn (at 72 dpi
    // one pixel is one point); exclusive-or draws nothing on paper.
    int16_t status = 1;
    pl::PageFormat format;
    format.paper_width = 200;
    format.paper_height = 300;
    pl::PrintJob* job = pl::print_job_begin(format, to_pdf(), "shapes", &status);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(pl::print_job_page(job, [] {
        // The box covers x from 10 to 50 and y from 20 to 60. The samples below take x first: (30,
        // 40) falls inside, (5, 40) to its left and (30, 65) under it.
        pl::paint_rect(pl::Rect{20, 10, 60, 50});  // top, left, bottom, right
        pl::move_to(100, 150);
        pl::line_to(180, 150);
        pl::pen_mode_set(pl::mode_pat_xor);
        // This rectangle would cover x from 100 to 150 and y from 200 to 250, so the sample at
        // (125, 225) is its centre and must stay light.
        pl::paint_rect(pl::Rect{200, 100, 250, 150});
        return false;
    }));
    EXPECT_EQ(pl::print_job_end(job), 0);
    const tv_test::PdfImage image = tv_test::pdf_page_image(pdf, 1, 72, tv_test_temp_dir() + "/shapes");
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 300);
    EXPECT_LT(image.at(30, 40), 64) << "inside the box";
    EXPECT_GT(image.at(5, 40), 192) << "left of the box";
    EXPECT_GT(image.at(30, 65), 192) << "below the box";
    // The limit is looser than for the box because a thin line may be blended with the paper
    // around it.
    EXPECT_LT(image.at(140, 150), 128) << "on the line";
    EXPECT_GT(image.at(140, 155), 192) << "below the line";
    EXPECT_GT(image.at(125, 225), 192) << "no exclusive-or on paper";
}

TEST_F(PrintJobs, ABlankPageThatIsNotTheLastIsStillAPage)
{
    int16_t status = 1;
    pl::PrintJob* job = pl::print_job_begin(pl::PageFormat{}, to_pdf(), "blank", &status);
    ASSERT_NE(job, nullptr);
    // Answering false keeps the page even though nothing was drawn on it; only the answer true, as
    // in the last call, adds no page. Finding the text on page 2 shows that the blank page kept
    // its place as page 1.
    EXPECT_FALSE(pl::print_job_page(job, [] { return false; }));
    EXPECT_FALSE(pl::print_job_page(job, [&] {
        text_at(72, 72, "second");
        return false;
    }));
    EXPECT_TRUE(pl::print_job_page(job, [] { return true; }));
    EXPECT_EQ(pl::print_job_end(job), 0);
    EXPECT_EQ(tv_test::pdf_page_count(pdf), 2);
    EXPECT_NE(tv_test::pdf_page_text(pdf, 2).find("second"), std::string::npos);
}

TEST_F(PrintJobs, WithoutAPrintQueueOnlyAFileCanBePrinted)
{
    if (pl::printer_available()) GTEST_SKIP() << "this machine has a print queue";
    // Here the status starts at the success value, so a refused job must replace it and not merely
    // return null.
    int16_t status = 0;
    EXPECT_EQ(pl::print_job_begin(pl::PageFormat{}, pl::PrintSettings{}, "no printer", &status), nullptr);
    EXPECT_EQ(status, pl::print_status_no_printer);
}

TEST_F(PrintJobs, TheRectanglesAreThePaperAndItsMargins)
{
    pl::PageFormat f;
    f.paper_width = 600;
    f.paper_height = 800;
    f.margin_top = 10;
    f.margin_left = 20;
    f.margin_bottom = 30;
    f.margin_right = 40;
    pl::PrintRects r = pl::print_rects(f);
    EXPECT_EQ(rect_text(r.paper), "0 0 800 600");
    // The bottom and right margins count inward from the far edges: 800 - 30 = 770 and 600 - 40 =
    // 560.
    EXPECT_EQ(rect_text(r.page), "10 20 770 560");
    f.landscape = 1;
    r = pl::print_rects(f);
    EXPECT_EQ(rect_text(r.paper), "0 0 600 800");
    // Landscape swaps the paper's sides but does not turn the margins with them: the top stays 10
    // and the left 20, while the far edges become 600 - 30 = 570 and 800 - 40 = 760.
    EXPECT_EQ(rect_text(r.page), "10 20 570 760");
}

TEST_F(PrintJobs, RotatedTextIsTurnedOnPaper)
{
    int16_t status = 1;
    pl::PageFormat format;
    format.paper_width = 200;
    format.paper_height = 200;
    pl::PrintJob* job = pl::print_job_begin(format, to_pdf(), "turned", &status);
    ASSERT_NE(job, nullptr);
    const char word[] = "MMMMMMMM";
    pl::print_job_page(job, [&] {
        pl::text_size_set(12);
        // The width is measured inside the page function, after the size is set, so that it
        // matches the text drawn. Starting half of it left of 100, with the baseline a little
        // below 100, puts the word's middle near the point it is turned about.
        const int16_t w = pl::text_width(word, 8);
        pl::move_to(int16_t(100 - w / 2), 104);
        pl::draw_text_rotated(word, 8, 90, pl::Point{100, 100});
        return false;
    });
    EXPECT_EQ(pl::print_job_end(job), 0);
    EXPECT_NE(tv_test::pdf_page_text(pdf, 1).find("MMMM"), std::string::npos) << "still text";
    const tv_test::PdfImage image = tv_test::pdf_page_image(pdf, 1, 72, tv_test_temp_dir() + "/turned");
    ASSERT_EQ(image.width, 200);
    // The bounds start inside out, so the first dark pixel sets all four. If no pixel is dark,
    // right stays -1 and the assertion after the loop stops the test before the sizes are
    // compared.
    int left = 200, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    // Unturned, eight capitals in a row would be much wider than tall. The ratio detects the turn,
    // and the two centre checks below detect a turn about the wrong point.
    EXPECT_GT(bottom - top, 3 * (right - left)) << "a wide word turned a quarter stands tall";
    EXPECT_NEAR((top + bottom) / 2, 100, 8);
    EXPECT_NEAR((left + right) / 2, 100, 8);
}

} // namespace
