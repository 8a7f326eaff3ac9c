// The recorder that hands every recorded frame to a filter registered under kind 'IRC '
// for the export format: 'IRCI' when it is set up (the filter stores its own recorder
// reference), one 'IRCR' per frame, and 'IRCC' when it goes. The filter holds one load
// from the set-up to the disposal, so a plug-in recorder sees the whole recording in
// one loaded instance.
#pragma once

#include <cstdint>

#include "ef_export_file_recorders.h"

constexpr int32_t FIR_FILTER_KIND = int32_t(fourcc("IRC "));

class fir_filter_image_recorder_class : public ef_export_file_pixel_map_class {
public:
    // Takes the format and the frame size from the export options, binds the recorder
    // as every recorder is, loads the format's 'IRC ' filter and sends it 'IRCI'. 3 when
    // the format has none; otherwise the filter's answer.
    virtual int16_t initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** options) override;
    // Sends the frame with 'IRCR'; the filter's answer (non-zero stops the recording). 3
    // without a filter.
    int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** rects, AN_OBJECT_RECTS_TYPE** previous_rects,
                         void* background, void* frame, unsigned char first_frame) override;
    // Sends 'IRCC' and lets the filter go, then disposes as every recorder does.
    void dispose() override;

    intptr_t recorder_reference_get_f() const { return recorder_reference_; }
    int32_t format_get_f() const { return format_; }

protected:
    ~fir_filter_image_recorder_class() override = default;

private:
    // What the filter stored through word 3 of 'IRCI': a word that may be an address.
    intptr_t recorder_reference_;
    DT_DATA_HEADER_TYPE_STRUCT** filter_;
    int32_t format_;
};
