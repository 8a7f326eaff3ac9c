// Print records: the minimum margins every print record begins with, the dance's print
// record and its layout settings, and the page format kept inside a print record (a
// 'PTCF' child holding the format as this program writes it). The page setup of a
// dance reads and writes these; printing itself comes with the print loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"

namespace pl {
struct PageFormat;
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

// The initialisation hook of a print record: nothing to do.
bool pt_print_data_initialize_e(DT_DATA_HEADER_TYPE_STRUCT** record);
// The page format of a print record: the stored one, or the default format with the
// record's margins set to 24 when none is stored (or it cannot be read); stored back
// into the record. 0, or the status of a failure.
int16_t pt_mac_print_record_create_f(void* print_job, DT_DATA_HEADER_TYPE_STRUCT** record, pl::PageFormat* out);
// Stores the format into the record's 'PTCF' child; whether an error is pending.
bool pt_print_data_from_mac_e(void* print_job, DT_DATA_HEADER_TYPE_STRUCT** record, const pl::PageFormat* format);
