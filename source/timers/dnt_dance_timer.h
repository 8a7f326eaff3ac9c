// A dance's clock settings, the record 'DNTD' of the dance document: the clock kind
// and, per kind, a parameter record (for the soundtrack clock, a directory holding the
// soundtrack's file path). And the dance's clock made from them.
#pragma once

#include <cstdint>

#include "dt_data.h"

struct TIM_TIMER_STRUCT;

constexpr int32_t DNT_DATA_KIND_DANCE_TIMER = int32_t(fourcc("DNTD"));

#pragma pack(push, 2)
// The fixed part: the small header, then the kind as the writing machine holds a short
// (the record store leaves it unswapped). The elements are child-record slots.
struct DNT_DANCE_TIMER_DIRECTORY_TYPE {
    DT_DATA_SMALL_HEADER_TYPE_STRUCT data_header;
    int16_t kind;
};
#pragma pack(pop)
static_assert(sizeof(DNT_DANCE_TIMER_DIRECTORY_TYPE) == 46);
static_assert(offsetof(DNT_DANCE_TIMER_DIRECTORY_TYPE, kind) == 44);

// Hands the field table of 'DNTD' to the type dictionary. Safe to call again.
void dnt_dance_timer_types_register();

DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_directory_get_f(int32_t document);
// The 'DNTD' record, made with kind 0 when missing; null (error posted) on failure.
DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_directory_add_if_not_found_f(int32_t document);
// The stored kind read by the high-byte rule (a short of either byte order below 256
// reads back); 0 without a 'DNTD' record.
int16_t dnt_dance_timer_kind_get_f(int32_t document);
// Stores the kind, making the record when missing; true on error.
bool dnt_dance_timer_kind_set_e(int32_t document, int16_t kind);
DT_DATA_HEADER_TYPE_STRUCT** dnt_dance_timer_kind_param_hndl_get_f(int32_t document, int16_t kind);
// Stores a parameter record (it is handed over): copied into an existing child of its
// data kind, else inserted at the front; true on error (the record is then disposed).
bool dnt_dance_timer_kind_param_hndl_set_e(int32_t document, DT_DATA_HEADER_TYPE_STRUCT** parameters);

// The dance's clock: the tick clock when sound is muted, else the stored kind. A
// soundtrack that cannot be played gives the tick clock for this playback only, with
// one warning shown; the dance keeps its stored kind and soundtrack and is not changed.
// Null only when not even the tick clock can be made.
TIM_TIMER_STRUCT* dnt_dance_timer_create_f(int32_t document, bool flag);
