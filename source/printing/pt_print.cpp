// Print records and their page format.
#include "pt_print.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "pl_presenters.h"
#include "pl_graphics.h"
#include "pl_print.h"

namespace {

constexpr int32_t kDanceSize = int32_t(sizeof(DP_DANCE_PRINT_TYPE));
constexpr int32_t kDirectoryElementSize = 4;
constexpr int16_t kDirectoryElementKind = 2;
constexpr int32_t kFormatSize = 44;
constexpr int16_t kBytesElementKind = 1;

// The stored page format: a line of text, so that its bytes read the same on every
// machine. Sizes and margins in points.
constexpr const char* kFormatTag = "page-format 1";

std::string flatten(const pl::PageFormat& f)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s landscape %d paper %d %d margins %d %d %d %d", kFormatTag, int(f.landscape),
                  int(f.paper_width), int(f.paper_height), int(f.margin_top), int(f.margin_left),
                  int(f.margin_bottom), int(f.margin_right));
    return text;
}

// Reads a stored format back; false for anything that is not one, or that is absurd.
bool unflatten(const std::string& text, pl::PageFormat* f)
{
    int landscape = 0, w = 0, h = 0, t = 0, l = 0, b = 0, r = 0, used = 0;
    const std::string prefix = std::string(kFormatTag) + " ";
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    if (std::sscanf(text.c_str() + prefix.size(), "landscape %d paper %d %d margins %d %d %d %d%n", &landscape, &w,
                    &h, &t, &l, &b, &r, &used) != 7 ||
        size_t(used) != text.size() - prefix.size())
        return false;
    constexpr int kLargest = 14400;  // 200 inches
    if ((landscape != 0 && landscape != 1) || w <= 0 || h <= 0 || w > kLargest || h > kLargest) return false;
    if (t < 0 || l < 0 || b < 0 || r < 0 || t + b >= h || l + r >= w) return false;
    f->landscape = landscape;
    f->paper_width = w;
    f->paper_height = h;
    f->margin_top = t;
    f->margin_left = l;
    f->margin_bottom = b;
    f->margin_right = r;
    return true;
}

DP_DANCE_PRINT_TYPE* dance_print(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<DP_DANCE_PRINT_TYPE*>(*record);
}

} // namespace

// The layout defaults (not the margins, the font or the views).
static void dance_print_defaults(DP_DANCE_PRINT_TYPE* p);

DT_DATA_HEADER_TYPE_STRUCT** dp_print_data_get_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_hndl(data);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(dance, DP_DATA_KIND_DANCE_PRINT);
    if (record) {
        dp_print_data_settle(record);
        return record;
    }
    record = dt_data_element_add_without_template_f(dance, -1, DP_DATA_KIND_DANCE_PRINT, kDanceSize,
                                                    kDirectoryElementSize, kDirectoryElementKind);
    if (!record) return nullptr;
    dp_print_data_initialize_e(document);
    dance_print(record)->body_height = 50;
    dance_print(record)->font_size_notes = 9;
    return record;
}

namespace {

template <typename T>
T swapped(T value)
{
    T out;
    auto* from = reinterpret_cast<const unsigned char*>(&value);
    auto* to = reinterpret_cast<unsigned char*>(&out);
    for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
    return out;
}

// The multi-byte fields after the record header, in the order they lie.
template <typename F>
void dance_print_fields(DP_DANCE_PRINT_TYPE* p, F each)
{
    each(p->header.margin_left);
    each(p->header.margin_right);
    each(p->header.margin_top);
    each(p->header.margin_bottom);
    each(p->header.unused1);
    each(p->header.unused2);
    each(p->header.unused3);
    each(p->cell_width);
    each(p->cell_height);
    each(p->dancers_per_page);
    each(p->title_width);
    each(p->font);
    each(p->zoom);
    each(p->body_margin);
    each(p->body_height);
    each(p->unused5);
    each(p->unused6);
    each(p->unused7);
    each(p->unused8);
}

bool in(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// Whether the layout fields are ones the score can be drawn with.
bool dance_print_sane(const DP_DANCE_PRINT_TYPE& p)
{
    // Margins up to 14 inches, rows and columns up to a large page's width: a field
    // read in the wrong byte order lands far outside (35 becomes 8960).
    constexpr int32_t kMargin = 1000, kSize = 2000;
    return in(p.header.margin_left, 0, kMargin) && in(p.header.margin_right, 0, kMargin) &&
           in(p.header.margin_top, 0, kMargin) && in(p.header.margin_bottom, 0, kMargin) &&
           in(p.cell_width, 1, kSize) && in(p.title_width, 0, kSize) && in(p.body_height, 1, kSize) &&
           in(p.body_margin, 0, kSize) && in(p.font_size_location, 1, 127) && in(p.font_size_title, 1, 127) &&
           in(p.font_size_dancer_names, 1, 127) && in(p.font_size_frame_number, 1, 127) &&
           in(p.font_size_header, 1, 127) && in(p.font_size_notes, 1, 127) && in(p.note_lines, 0, 100) &&
           in(p.view, 0, 15);
}

} // namespace

bool dp_print_data_settle(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record || !*record || int32_t((*record)->size) < int32_t(offsetof(DP_DANCE_PRINT_TYPE, machine_print_data)))
        return false;
    DP_DANCE_PRINT_TYPE* p = dance_print(record);
    // The fields are stored little-endian, as they are held in memory here; a record
    // whose values only make sense the other way round came from a writer of the
    // other byte order.
    static_assert(std::endian::native == std::endian::little, "the print record is stored as it is held");
    if (dance_print_sane(*p)) return false;
    DP_DANCE_PRINT_TYPE turned = *p;
    dance_print_fields(&turned, [](auto& f) { f = swapped(f); });
    if (dance_print_sane(turned)) {
        *p = turned;
        return true;
    }
    // Unusable settings: the defaults, so that the score can be drawn at all.
    const DT_DATA_HEADER_TYPE_STRUCT header = p->header.data_header;
    DP_DANCE_PRINT_TYPE fresh{};
    fresh.header.data_header = header;
    std::memcpy(fresh.machine_print_data, p->machine_print_data, sizeof fresh.machine_print_data);
    *p = fresh;
    p->header.margin_left = p->header.margin_right = p->header.margin_top = p->header.margin_bottom =
        PT_MARGIN_DEFAULT;
    dance_print_defaults(p);
    return true;
}

bool dp_print_data_initialize_e(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(dt_data_hndl(data), DP_DATA_KIND_DANCE_PRINT);
    if (!record) return em_error_occurred_f();
    pt_print_data_initialize_e(record);
    dance_print_defaults(dance_print(record));
    return em_error_occurred_f();
}

static void dance_print_defaults(DP_DANCE_PRINT_TYPE* p)
{
    p->header.unused1 = p->header.unused2 = p->header.unused3 = 0;
    p->cell_width = 35;
    p->cell_height = 50;
    p->dancers_per_page = 17;
    p->title_width = 50;
    p->font_size_location = 6;
    p->font_size_title = 18;
    p->font_size_dancer_names = 9;
    p->font_size_frame_number = 9;
    p->font_size_header = 9;
    p->pad = 0;
    p->zoom = 4200;
    p->body_margin = 15;
    p->show_notes = 1;
    p->note_lines = 3;
    p->body_height = 50;
    p->font_size_notes = 9;
    p->unused5 = 0;
    p->unused6 = p->unused7 = p->unused8 = 0;
}

bool pt_print_data_initialize_e(DT_DATA_HEADER_TYPE_STRUCT**)
{
    return false;
}

int16_t pt_mac_print_record_create_f(void* print_job, DT_DATA_HEADER_TYPE_STRUCT** record, pl::PageFormat* out)
{
    *out = pl::PageFormat{};
    DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT);
    bool read = false;
    if (stored) {
        const int32_t count = dt_data_element_count_get_f(stored);
        std::string text(size_t(count > 0 ? count : 0), '\0');
        if (count > 0 && dt_data_elements_get_f(stored, text.data(), 0, count, count)) read = unflatten(text, out);
    }
    if (!stored) {
        // No format kept yet: the default format, stored right away, and the print
        // record's own margins start at their default.
        *out = pl::PageFormat{};
        auto* header = reinterpret_cast<PT_PRINT_DATA_HEADER_TYPE*>(*record);
        header->margin_left = header->margin_right = header->margin_top = header->margin_bottom = PT_MARGIN_DEFAULT;
        pt_print_data_from_mac_e(print_job, record, out);
    } else if (!read) {
        // A format this program cannot read (another program's, or damaged): printing
        // uses the default, but the stored bytes and the margins stay as they are until
        // the user accepts a page setup.
        *out = pl::PageFormat{};
    } else {
        pt_print_data_from_mac_e(print_job, record, out);
    }
    return em_error_occurred_f() ? int16_t(-1) : int16_t(0);
}

bool pt_print_data_from_mac_e(void*, DT_DATA_HEADER_TYPE_STRUCT** record, const pl::PageFormat* format)
{
    if (!format) return em_error_occurred_f();
    const std::string bytes = flatten(*format);
    DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT);
    if (!stored)
        stored = dt_data_element_add_without_template_f(record, -1, PT_DATA_KIND_PAGE_FORMAT, kFormatSize, 1,
                                                        kBytesElementKind);
    if (!stored) return true;
    if (dt_data_element_count_set_e(stored, 0)) return true;
    if (dt_data_element_allocate_e(stored, 0, int32_t(bytes.size()))) return true;
    dt_data_set(stored, bytes.data(), 0, int32_t(bytes.size()));
    return em_error_occurred_f();
}

std::string pt_print_record_image_get(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string image;
    if (!record || !*record) return image;
    // The fixed fields after the record header: the header's own bookkeeping changes
    // with every edit of the tree and is no setting.
    // The dance's record ends where its element area begins.
    constexpr int32_t kFields = int32_t(offsetof(DP_DANCE_PRINT_TYPE, machine_print_data) -
                                        sizeof(DT_DATA_HEADER_TYPE_STRUCT));
    image.assign(size_t(std::min(kFields, dt_data_fixed_size_data_get_f(record, nullptr, 0))), '\0');
    dt_data_fixed_size_data_get_f(record, image.data(), int32_t(image.size()));
    if (DT_DATA_HEADER_TYPE_STRUCT** stored = dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT)) {
        const int32_t count = dt_data_element_count_get_f(stored);
        std::string text(size_t(count > 0 ? count : 0), '\0');
        if (count > 0) dt_data_elements_get_f(stored, text.data(), 0, count, count);
        image += '\0';
        image += text;
    }
    return image;
}

bool pt_print_rects_get(DT_DATA_HEADER_TYPE_STRUCT** record, gm_2d_rect_type* page, gm_2d_rect_type* paper)
{
    if (!record) return false;
    pl::PageFormat format;
    if (pt_mac_print_record_create_f(nullptr, record, &format) != 0) return false;
    const pl::PrintRects r = pl::print_rects(format);
    *paper = gm_2d_rect_type{r.paper.top, r.paper.left, r.paper.bottom, r.paper.right};
    *page = gm_2d_rect_type{r.page.top, r.page.left, r.page.bottom, r.page.right};
    // The printable area is kept at least the record's margins from the paper's edges.
    const auto* header = reinterpret_cast<const PT_PRINT_DATA_HEADER_TYPE*>(*record);
    page->top = std::max<int16_t>(page->top, int16_t(paper->top + header->margin_top));
    page->left = std::max<int16_t>(page->left, int16_t(paper->left + header->margin_left));
    page->right = std::min<int16_t>(page->right, int16_t(paper->right - header->margin_right));
    page->bottom = std::min<int16_t>(page->bottom, int16_t(paper->bottom - header->margin_bottom));
    return true;
}

void pt_print_error_post(int16_t status)
{
    if (status == 0 || status == PT_STATUS_CANCELLED) return;
    if (status == pl::print_status_no_printer)
        em_error_report_with_string("No printer available: choose printing to a PDF file instead");
    else
        em_error_report_with_string("The document could not be printed");
}

bool pt_print_page_setup_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t)
{
    pl::PageFormat format;
    int16_t status = pt_mac_print_record_create_f(nullptr, record, &format);
    if (status == 0 && pl::present_page_setup(&format)) {
        // The accepted format is what the print that follows uses.
        if (pt_print_data_from_mac_e(nullptr, record, &format)) status = -1;
    }
    pt_print_error_post(status);
    return status == 0;
}

int16_t pt_print_loop_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** record, const pl::PrintSettings& settings,
                        pt_page_function_type function)
{
    pl::PageFormat format;
    gm_2d_rect_type page{}, paper{};
    if (pt_mac_print_record_create_f(nullptr, record, &format) != 0 || !pt_print_rects_get(record, &page, &paper))
        return -1;
    char name[256] = "";
    dc_document_name_get(document, name);
    int16_t status = 0;
    pl::PrintJob* job = pl::print_job_begin(format, settings, name, &status);
    if (!job) return status;
    const int32_t first = std::max<int32_t>(1, settings.first_page);
    const int32_t last = std::min<int32_t>(settings.last_page, first + PT_PAGES_MAX - 1);
    bool done = false;
    for (int32_t i = first; i <= last && !done; ++i)
        done = pl::print_job_page(job, [&] { return function(document, i - 1, &page, &paper); });
    // The page after the last one printed is asked too: a job cut by the limit is
    // said, never cut silently.
    bool cut = false;
    if (!done && last < settings.last_page) {
        // Asked with an empty update rectangle and no port, a page function answers
        // without drawing.
        const gm_2d_rect_type none{0, 0, 0, 0};
        pl::Port* saved = pl::current_port();
        pl::set_port(nullptr);
        cut = !function(document, last, &page, &none);
        pl::set_port(saved);
    }
    status = pl::print_job_end(job);
    if (status == 0 && cut)
        em_error_report_with_string("Only the first %d pages were printed", int(PT_PAGES_MAX));
    return status;
}

uint8_t pt_print_document_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** record, pt_page_function_type function)
{
    pl::PageFormat format;
    int16_t status = pt_mac_print_record_create_f(nullptr, record, &format);
    if (status == 0) {
        pl::PrintSettings settings;
        if (!pl::present_print(format, &settings)) status = PT_STATUS_CANCELLED;
        else status = pt_print_loop_f(document, record, settings, function);
    }
    pt_print_error_post(status);
    return uint8_t(status);
}
