// Print records and their page format.
#include "pt_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "em_error_mgr.h"
#include "pl_presenters.h"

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

DT_DATA_HEADER_TYPE_STRUCT** dp_print_data_get_f(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dance = dt_data_hndl(data);
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(dance, DP_DATA_KIND_DANCE_PRINT);
    if (record) return record;
    record = dt_data_element_add_without_template_f(dance, -1, DP_DATA_KIND_DANCE_PRINT, kDanceSize,
                                                    kDirectoryElementSize, kDirectoryElementKind);
    if (!record) return nullptr;
    dp_print_data_initialize_e(document);
    dance_print(record)->body_height = 50;
    dance_print(record)->font_size_notes = 9;
    return record;
}

bool dp_print_data_initialize_e(int32_t document)
{
    char** data = dc_document_data_hndl_get_f(document);
    if (!data) return em_error_occurred_f();
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(dt_data_hndl(data), DP_DATA_KIND_DANCE_PRINT);
    if (!record) return em_error_occurred_f();
    pt_print_data_initialize_e(record);
    DP_DANCE_PRINT_TYPE* p = dance_print(record);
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
    return em_error_occurred_f();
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
    if (!read) {
        // No format kept, or one this program cannot read: the default format, and the
        // print record's own margins start again.
        *out = pl::PageFormat{};
        auto* header = reinterpret_cast<PT_PRINT_DATA_HEADER_TYPE*>(*record);
        header->margin_left = header->margin_right = header->margin_top = header->margin_bottom = PT_MARGIN_DEFAULT;
    }
    pt_print_data_from_mac_e(print_job, record, out);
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
