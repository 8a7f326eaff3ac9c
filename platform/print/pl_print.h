// Print jobs over Qt Print Support: a job prints to the printer or to a PDF file, and
// each page it begins gives the program a port of the 2D layer painting on that page,
// so that lines stay vectors and text stays text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pl_presenters.h"
#include "pl_window.h"

namespace pl {

// Statuses of a print job (0 is success).
constexpr int16_t print_status_no_printer = -1;  // no print queue, and no file asked for
constexpr int16_t print_status_failed = -2;      // the printer or the file could not be opened

// The paper and its printable area in points, the paper's top-left corner at (0, 0).
struct PrintRects {
    Rect page;
    Rect paper;
};
PrintRects print_rects(const PageFormat& format);

// Whether the system has a print queue.
bool printer_available();

struct PrintJob;  // owned by the layer

// Opens a job for the format and settings (to settings.output_file when one is named,
// otherwise to the default printer); null, with the status, when it cannot.
PrintJob* print_job_begin(const PageFormat& format, const PrintSettings& settings, const std::string& name,
                          int16_t* status);
// Draws one page: `draw` runs with the current port painting on the page (its local
// coordinates are points from the paper's top-left corner) and answers whether no
// page follows. A page on which `draw` answered true without painting anything is not
// put on paper. Answers `draw`'s answer. The previous port is current again after it.
bool print_job_page(PrintJob* job, const std::function<bool()>& draw);
// The pages put on paper so far.
int32_t print_job_pages(const PrintJob* job);
// Ends the job and frees it; the status.
int16_t print_job_end(PrintJob* job);

} // namespace pl
