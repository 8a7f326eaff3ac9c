// Print jobs on a QPrinter; the pages are painted through the 2D layer's device ports.
#include "pl_print.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include "graphics_internal.h"
#include "pl_graphics.h"

namespace pl {

// State of one job between print_job_begin and print_job_end. The printer is declared before the
// painter so that it is destroyed after it, since the painter draws on it.
struct PrintJob {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    PrintRects rects;
    int32_t pages = 0;
    // Once set it stays set: print_job_page then returns true and print_job_end reports
    // print_status_failed.
    bool failed = false;
};

// Landscape swaps the paper's sides but leaves each margin on its own edge. Paper of 612 by 792 in
// landscape gives a paper rectangle of (0, 0, 612, 792), and margins of 36 give a page rectangle
// of (36, 36, 576, 756).
PrintRects print_rects(const PageFormat& f)
{
    int32_t w = f.paper_width, h = f.paper_height;
    if (f.landscape) std::swap(w, h);
    PrintRects r;
    r.paper = Rect{0, 0, int16_t(h), int16_t(w)};
    r.page = Rect{int16_t(f.margin_top), int16_t(f.margin_left), int16_t(h - f.margin_bottom),
                  int16_t(w - f.margin_right)};
    return r;
}

bool printer_available()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

PrintJob* print_job_begin(const PageFormat& format, const PrintSettings& settings, const std::string& name,
                          int16_t* status)
{
    *status = 0;
    const bool to_file = !settings.output_file.empty();
    if (!to_file && !printer_available()) {
        *status = print_status_no_printer;
        return nullptr;
    }
    auto job = std::make_unique<PrintJob>();
    QPrinter& printer = job->printer;
    // One unit is one point, so that the page function's coordinates are the format's.
    printer.setResolution(72);
    // With full page mode and the zero margins below, the origin is the paper's corner; the
    // format's margins exist only in the rectangles from print_rects.
    printer.setFullPage(true);
    if (to_file) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(settings.output_file));
    }
    printer.setDocName(QString::fromStdString(name));
    printer.setCopyCount(settings.copies > 0 ? settings.copies : 1);
    const QPageSize size(QSizeF(format.paper_width, format.paper_height), QPageSize::Point, QString(),
                         QPageSize::ExactMatch);
    printer.setPageLayout(QPageLayout(size, format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    job->rects = print_rects(format);
    if (!job->painter.begin(&printer)) {
        *status = print_status_failed;
        return nullptr;
    }
    return job.release();
}

bool print_job_page(PrintJob* job, const std::function<bool()>& draw)
{
    if (!job) return true;
    Port* saved = current_port();
    const bool first = job->pages == 0;
    // The painter's begin has already opened the first page, so newPage is asked for only from the
    // second on. The blank-page branch below repeats these steps for a port that was not painted.
    Port* port = painter_port_create(&job->painter, job->rects.paper, [job, first] {
        if (!first && !job->printer.newPage()) job->failed = true;
        ++job->pages;
    });
    if (!port) {
        job->failed = true;
        return true;
    }
    set_port(port);
    const bool done = draw();
    // A page that answered "more follow" is a page even when blank.
    if (!done && !painter_port_painted(port)) {
        if (!first && !job->printer.newPage()) job->failed = true;
        ++job->pages;
    }
    offscreen_dispose(port);
    set_port(saved);
    return done || job->failed;
}

int32_t print_job_pages(const PrintJob* job)
{
    return job ? job->pages : 0;
}

int16_t print_job_end(PrintJob* job)
{
    if (!job) return 0;
    // end stands first in the condition so that the painter is closed even when a page has failed.
    const bool ok = job->painter.end() && !job->failed;
    delete job;
    return ok ? int16_t(0) : print_status_failed;
}

} // namespace pl
