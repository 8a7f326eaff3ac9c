// The animation API over the document table, the dance and the export step.
#include "anm_animation_api.h"

#include <cstdint>

#include "amf_animation_file.h"
#include "chn_channels.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "drf_dancer_frame.h"
#include "dsk_document_skeletons.h"
#include "ef_export_file.h"
#include "fig_figure_api.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "ky_key_frame.h"

namespace {

// The document an animation handle names; -1 for a value no document id can have.
int32_t document_of(intptr_t animation)
{
    // The range is checked before narrowing because a cast alone could turn a bad handle into a
    // real id: on a 64-bit build 4294967301 would become 5 and name some other document.
    if (animation < 0 || animation > INT32_MAX) return DC_DOCUMENT_NONE;
    return int32_t(animation);
}

// Writes the four bytes of a format code as text, highest byte first, so 0x44414E32 gives "DAN2".
// `out` must hold five bytes, the last for the terminator.
void code_text(int32_t format, char* out)
{
    for (int i = 0; i < 4; ++i) out[i] = char((uint32_t(format) >> (24 - 8 * i)) & 0xFF);
    out[4] = '\0';
}

} // namespace

intptr_t anm_animation_create_f()
{
    int32_t id = DC_DOCUMENT_NONE;
    // Either sign of failure counts, an error code or an id still negative.
    if (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &id) || id < 0) {
        // A failed creation may still have left a document in the table; it is dropped here, since
        // the caller gets no handle to dispose it with.
        if (id >= 0 && dc_document_hndl_get_f(id)) dc_document_dispose(id);
        return ANM_ANIMATION_NONE;
    }
    return id;
}

intptr_t anm_animation_open_f(const FM_FILE_IDENTIFIER_TYPE* file, uint8_t use_filters)
{
    if (!file) return ANM_ANIMATION_NONE;
    const int32_t id = use_filters ? amf_animation_file_read_f(file, 1, 1)
                                   : dc_document_open_without_windows_f(file, DC_OPEN_READ_WRITE);
    // Any negative id from either way of opening becomes the one value callers test for.
    return id < 0 ? ANM_ANIMATION_NONE : id;
}

void anm_animation_dispose(intptr_t animation)
{
    const int32_t id = document_of(animation);
    // The table lookup makes a handle whose document is already gone a no-op.
    if (id >= 0 && dc_document_hndl_get_f(id)) dc_document_dispose(id);
}

int32_t anm_animation_save_as_f(intptr_t animation, const FM_FILE_IDENTIFIER_TYPE* file, int32_t format,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** options_directory)
{
    const int32_t id = document_of(animation);
    if (format == 0 || format == EF_FORMAT_NATIVE) {
        // The pending error state decides the answer here, not a result of the save call itself.
        dc_document_save_as_file_e(id, file);
        return em_error_occurred_f() ? 0 : 1;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory =
        options_directory ? options_directory : ef_export_file_options_directory_get_f(id);
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    // The format is set only after this call, so initialization cannot overwrite it. The handle is
    // fetched again in between, so the write goes to the record the directory holds by then.
    ef_export_file_options_hndl_initialize(options, id, -1);
    options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    (*options)->file_format = format;
    // Only looked up here: the export runs even without a filter, and the error is reported after
    // it.
    const bool has_filter = flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_OUTPUT, format) != nullptr;
    const int32_t answer = ef_export_file_f(id, -1, file, directory);
    if (!has_filter) {
        // The answer stays as callers know it; the error tells that nothing was written.
        char code[5];
        code_text(format, code);
        em_error_report_with_string_resource(EF_TEXT_EXPORT_NO_OUTPUT_FILTER, code);
    }
    return answer;
}

void anm_animation_frame_rate_set(intptr_t animation, float frames_per_second)
{
    const int32_t id = document_of(animation);
    if (id < 0) return;
    // 29.97 frames per second is stored as 1798 per minute and reads back as about 29.967.
    dn_dance_frame_rate_set(id, int32_t(frames_per_second * 60.0f));
}

float anm_animation_frame_rate_get_f(intptr_t animation)
{
    return float(dn_dance_frame_rate_get_f(document_of(animation))) / 60.0f;
}

int32_t anm_animation_number_of_frames_get_f(intptr_t animation)
{
    return dn_dance_number_of_frames_get_f(document_of(animation));
}

int32_t anm_animation_figure_count_get_f(intptr_t animation)
{
    const int32_t id = document_of(animation);
    return id < 0 ? 0 : dn_dancer_count_get_f(id);
}

DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_get_by_index_f(intptr_t animation, int32_t index)
{
    const int32_t id = document_of(animation);
    // The id is tested first, so dancers are counted only for a usable id. With three dancers,
    // indexes 0 to 2 pass.
    if (id < 0 || index < 0 || index >= dn_dancer_count_get_f(id)) return nullptr;
    return dn_dancer_hndl_indexed_get_f(id, index);
}

DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_get_by_name_f(intptr_t animation, const char* name)
{
    const int32_t id = document_of(animation);
    if (id < 0 || !name) return nullptr;
    return dn_dancer_hndl_get_by_name_f(id, name);
}

DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_add_f(intptr_t animation, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                        uint8_t separate_channels)
{
    // Checked before the skeleton is taken over; otherwise the test after the add would blame this
    // figure for an older error.
    if (em_error_occurred_f()) return nullptr;
    const int32_t id = document_of(animation);
    if (id < 0 || !dn_dance_data_hndl_get_f(id)) {
        // No dance to take the figure: the skeleton was handed over, so it goes.
        if (skeleton) dt_data_dispose(skeleton);
        return nullptr;
    }
    dn_dancer_add_f(id, skeleton);
    if (em_error_occurred_f()) return nullptr;
    const int32_t count = dn_dancer_count_get_f(id);
    // The add call's result is not used, so the new dancer is found by its place as the last one.
    DT_DATA_HEADER_TYPE_STRUCT** dancer = count > 0 ? dn_dancer_hndl_indexed_get_f(id, count - 1) : nullptr;
    if (dancer && separate_channels) chn_channels_orientation_separate_e(dancer, dancer);
    // Separating channels can fail too. Null then does not mean an unchanged dance, as nothing
    // here removes the dancer again.
    return em_error_occurred_f() ? nullptr : dancer;
}

DT_DATA_HEADER_TYPE_STRUCT** anm_animation_figure_add_by_name_f(intptr_t animation, const char* name,
                                                                uint8_t separate_channels)
{
    const int32_t id = document_of(animation);
    if (id < 0 || !name) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_add_by_name_f(id, name);
    if (dancer && separate_channels) chn_channels_orientation_separate_e(dancer, dancer);
    // Unlike the add by skeleton, the answer rests on the dancer handle alone, without a look at
    // pending errors.
    return dancer;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** anm_animations_skeleton_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 intptr_t animation)
{
    if (!skeleton) return nullptr;
    // A handle that names no document still reaches the search, as DC_DOCUMENT_NONE.
    return dsk_documents_skeleton_search_f(skeleton, document_of(animation), ANM_SKELETON_SEARCH_LIMIT);
}

// With an altitude of 10 and a lift of 2 the figure shows at 12; the key becomes 8 and it shows at
// 10. Run this once per import: a second pass would lower the same key to 6.
int32_t anm_animation_altitudes_fix(intptr_t animation)
{
    const int32_t id = document_of(animation);
    const int32_t count = id < 0 ? 0 : dn_dancer_count_get_f(id);
    int32_t visited = 0;
    for (int32_t index = 0; index < count; ++index) {
        // Counted before the lookup, so a dancer without a handle, or one the fix leaves alone
        // because it is not pinned, is included.
        ++visited;
        if (DT_DATA_HEADER_TYPE_STRUCT** figure = dn_dancer_hndl_indexed_get_f(id, index)) fig_figure_altitude_fix(figure);
    }
    return visited;
}
