// The recorder of plug-in image recorders.
#include "fir_filter_image_recorder.h"

#include "flt_filters.h"

namespace {

constexpr int32_t kSelectorInitialize = int32_t(fourcc("IRCI"));
constexpr int32_t kSelectorRecord = int32_t(fourcc("IRCR"));
constexpr int32_t kSelectorClose = int32_t(fourcc("IRCC"));

// A filter call takes pointer-sized words, so plain numbers such as the first-frame flag and the
// stored reference travel cast to void* and are not dereferenced on this side.
void* word_of(intptr_t value)
{
    return reinterpret_cast<void*>(value);
}

} // namespace

int16_t fir_filter_image_recorder_class::initialize(const FM_FILE_IDENTIFIER_TYPE* file,
                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** options)
{
    if (efo_options_hndl record = ef_export_file_options_hndl_get_f(options)) {
        format_ = (*record)->file_format;
        height_ = (*record)->height;
        width_ = (*record)->width;
    }
    ef_export_file_pixel_map_class::initialize(file, options);
    // The unload in dispose names the filter by this same kind and format, so format_ must not
    // change while the filter is loaded.
    filter_ = flt_filter_load_f(FIR_FILTER_KIND, format_);
    if (!filter_) return 3;
    // Starts at zero, so a filter that stores nothing leaves a reference of 0.
    intptr_t reference = 0;
    const int32_t answer = flt_filter_call_f(filter_, kSelectorInitialize, options,
                                             const_cast<FM_FILE_IDENTIFIER_TYPE*>(file), &reference, nullptr,
                                             nullptr, nullptr, nullptr, nullptr);
    // Kept even when the answer is non-zero: filter_ stays set too, so dispose still sends the
    // close message with whatever the filter stored.
    recorder_reference_ = reference;
    return int16_t(answer);
}

int16_t fir_filter_image_recorder_class::record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** rects,
                                                      AN_OBJECT_RECTS_TYPE** previous_rects, void* background,
                                                      void* frame, unsigned char first_frame)
{
    if (!filter_) return 3;
    return int16_t(flt_filter_call_f(filter_, kSelectorRecord, rect, rects, previous_rects, background, frame,
                                     word_of(first_frame), word_of(recorder_reference_), nullptr));
}

void fir_filter_image_recorder_class::dispose()
{
    if (filter_) {
        // The close message has to come before the unload, because the filter's code must still be
        // loaded to answer it. The reference is the first word here but the seventh in the record
        // message.
        flt_filter_call_f(filter_, kSelectorClose, word_of(recorder_reference_), nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
        flt_filter_unload(FIR_FILTER_KIND, format_);
        filter_ = nullptr;
    }
    ef_export_file_pixel_map_class::dispose();
}
