// The fuzz target of the print record: any field values and any stored page format. A
// record read with fields it cannot use gets usable ones, a page format that cannot be
// read gives the default format and stays stored as it was, and the page rectangle lies
// on the paper.
//
// Built as a libFuzzer target with clang (TV_FUZZ); the ordinary test build replays the
// corpus in tests/print/data/fuzz_print_record through fuzz_print_record_one.
#include "fuzz_print_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_presenters.h"
#include "pt_print.h"
#include "tv_assert.h"

namespace {

constexpr size_t kFields = offsetof(DP_DANCE_PRINT_TYPE, machine_print_data) - sizeof(DT_DATA_HEADER_TYPE_STRUCT);

void record_walk(DT_DATA_HEADER_TYPE_STRUCT** record, const std::string& stored)
{
    dp_print_data_settle(record);
    const auto* p = reinterpret_cast<const DP_DANCE_PRINT_TYPE*>(*record);
    TV_ASSERT(p->cell_width > 0 && p->header.margin_top >= 0 && p->header.margin_left >= 0,
              "a checked print record has unusable fields");
    TV_ASSERT(!dp_print_data_settle(record), "a checked print record changed when checked again");
    pl::PageFormat format;
    const bool read = pt_mac_print_record_create_f(nullptr, record, &format) == 0;
    em_error_reset();
    if (!read) return;
    TV_ASSERT(format.paper_width > 0 && format.paper_height > 0, "a page format without paper");
    gm_2d_rect_type page{}, paper{};
    if (pt_print_rects_get(record, &page, &paper)) {
        TV_ASSERT(paper.top == 0 && paper.left == 0 && paper.right > 0 && paper.bottom > 0, "no paper");
        TV_ASSERT(page.top >= paper.top && page.left >= paper.left, "the page begins off the paper");
    }
    const std::string image = pt_print_record_image_get(record);
    TV_ASSERT(image.size() >= kFields, "the record's image lost its fields");
    // Reading the format again changes nothing: a format that cannot be read stays as
    // it was stored, one that can is stored as it reads.
    DT_DATA_HEADER_TYPE_STRUCT** kept = dt_data_field_hndl_get_f(record, PT_DATA_KIND_PAGE_FORMAT);
    TV_ASSERT(kept != nullptr, "the page format record is gone");
    const std::string once = pt_print_record_image_get(record);
    pt_mac_print_record_create_f(nullptr, record, &format);
    TV_ASSERT(pt_print_record_image_get(record) == once, "reading the page format again changed it");
    if (!stored.empty() && stored.compare(0, 14, "page-format 1 ") != 0)
        TV_ASSERT(once.substr(once.size() - stored.size()) == stored, "an unreadable page format was rewritten");
    em_error_reset();
}

} // namespace

int fuzz_print_record_one(const uint8_t* data, size_t size)
{
    em_error_reset();
    const int64_t live = mm_test_live_bytes_get();
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        DP_DATA_KIND_DANCE_PRINT, int32_t(sizeof(DP_DANCE_PRINT_TYPE)), 4, 2);
    if (!record) {
        em_error_reset();
        return 0;
    }
    char* fields = reinterpret_cast<char*>(*record) + sizeof(DT_DATA_HEADER_TYPE_STRUCT);
    if (size) std::memcpy(fields, data, std::min(size, kFields));
    const std::string stored = size > kFields ? std::string(reinterpret_cast<const char*>(data) + kFields,
                                                            size - kFields)
                                              : std::string();
    if (!stored.empty()) {
        DT_DATA_HEADER_TYPE_STRUCT** format =
            dt_data_element_add_without_template_f(record, -1, PT_DATA_KIND_PAGE_FORMAT, 44, 1, 1);
        if (format && !dt_data_element_count_set_e(format, int32_t(stored.size())))
            dt_data_set(format, stored.data(), 0, int32_t(stored.size()));
    }
    em_error_reset();
    record_walk(record, stored);
    dt_data_dispose(record);
    TV_ASSERT(mm_test_live_bytes_get() == live, "memory was left behind");
    return 0;
}

#ifdef TV_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        mm_memory_mgr_initialize();
        return true;
    }();
    (void)ready;
    return fuzz_print_record_one(data, size);
}
#endif
