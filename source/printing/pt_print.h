// Print records: the minimum margins every print record begins with, the dance's print
// record and its layout settings, and the page format kept inside a print record (a
// 'PTCF' child holding the format as this program writes it). The page setup of a
// dance reads and writes these; printing itself comes with the print loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dt_data.h"
#include "gm_2d_types.h"

namespace pl {
struct PageFormat;
struct PrintSettings;
}

constexpr int32_t PT_DATA_KIND_PAGE_FORMAT = int32_t(fourcc("PTCF"));
constexpr int32_t DP_DATA_KIND_DANCE_PRINT = int32_t(fourcc("dpcr"));
constexpr int16_t PT_MARGIN_DEFAULT = 24;

#pragma pack(push, 2)
// The first fields after the record header of every print record.
struct PT_PRINT_DATA_HEADER_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    int16_t margin_left;
    int16_t margin_right;
    int16_t margin_top;
    int16_t margin_bottom;
    int32_t unused1;
    int32_t unused2;
    int32_t unused3;
};

// The dance's print record: a directory whose one child is the page format.
struct DP_DANCE_PRINT_TYPE {
    PT_PRINT_DATA_HEADER_TYPE header;
    int16_t cell_width;
    int16_t cell_height;
    int16_t dancers_per_page;
    int16_t title_width;
    char font_size_location;
    char font_size_title;
    char font_size_dancer_names;
    char font_size_frame_number;
    char font_size_header;
    char pad;
    int16_t font;
    int16_t zoom;
    int16_t body_margin;
    uint8_t show_notes;
    char note_lines;
    int16_t body_height;
    char font_size_notes;
    char view;  // bit k: figures seen in simple view k
    int16_t unused5;
    int32_t unused6;
    int32_t unused7;
    int32_t unused8;
    char machine_print_data[2];  // the element area starts here
};
#pragma pack(pop)
static_assert(sizeof(PT_PRINT_DATA_HEADER_TYPE) == 84 + 20);
static_assert(sizeof(DP_DANCE_PRINT_TYPE) == 146);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, cell_width) == 84 + 20);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, show_notes) == 84 + 40);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, note_lines) == 84 + 41);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, body_height) == 84 + 42);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, view) == 84 + 45);
static_assert(offsetof(DP_DANCE_PRINT_TYPE, machine_print_data) == 84 + 60);

// The dance's print record, appended with its defaults when missing; null without a
// record tree (or when it could not be made, the error pending).
DT_DATA_HEADER_TYPE_STRUCT** dp_print_data_get_f(int32_t document);
// Writes the layout defaults (not the margins, the font or the views); the error flag.
bool dp_print_data_initialize_e(int32_t document);
// Checks a dance print record's fields as read: fields written in the other byte order
// are turned round, unusable ones replaced by the defaults. True when it changed them.
bool dp_print_data_settle(DT_DATA_HEADER_TYPE_STRUCT** record);

// The initialisation hook of a print record: nothing to do.
bool pt_print_data_initialize_e(DT_DATA_HEADER_TYPE_STRUCT** record);
// The page format of a print record: the stored one, or the default format with the
// record's margins set to 24 when none is stored (or it cannot be read); stored back
// into the record. 0, or the status of a failure.
int16_t pt_mac_print_record_create_f(void* print_job, DT_DATA_HEADER_TYPE_STRUCT** record, pl::PageFormat* out);
// Stores the format into the record's 'PTCF' child; whether an error is pending.
bool pt_print_data_from_mac_e(void* print_job, DT_DATA_HEADER_TYPE_STRUCT** record, const pl::PageFormat* format);

// A page function draws page `page` (from 0) into the current port and answers true
// when the page is at or beyond its last page (nothing more to print).
typedef bool (*pt_page_function_type)(int32_t document, int32_t page, const gm_2d_rect_type* page_rect,
                                      const gm_2d_rect_type* update_rect);

// Statuses of printing beyond the print layer's own: the user cancelled.
constexpr int16_t PT_STATUS_CANCELLED = 128;
// The most pages one print job puts on paper.
constexpr int32_t PT_PAGES_MAX = 100;

// The page rectangle (the printable area, moved inward to the record's margins) and
// the paper rectangle, in points with the paper's top-left corner at (0, 0). False when
// the record holds no usable format (the error pending).
bool pt_print_rects_get(DT_DATA_HEADER_TYPE_STRUCT** record, gm_2d_rect_type* page, gm_2d_rect_type* paper);
// The page setup dialog for a print record; an accepted format is stored in the
// record. True when no error occurred (also when the user cancelled).
bool pt_print_page_setup_f(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t document);
// The print dialog, then the pages of the page function on the printer or into a PDF
// file; 0 on success, PT_STATUS_CANCELLED when the user cancelled, else the failure
// (also on the error stack).
uint8_t pt_print_document_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** record, pt_page_function_type function);
// The print loop over pages first to last (from 1, at most PT_PAGES_MAX of them): a
// cut job is said on the error stack. The status.
int16_t pt_print_loop_f(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** record, const pl::PrintSettings& settings,
                        pt_page_function_type function);
// Reports a printing status other than success and a cancel on the error stack.
void pt_print_error_post(int16_t status);

// The bytes of a print record with its page format, to tell whether a dialog or a
// print changed what the document stores.
std::string pt_print_record_image_get(DT_DATA_HEADER_TYPE_STRUCT** record);
