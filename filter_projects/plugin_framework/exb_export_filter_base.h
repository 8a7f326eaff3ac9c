// The base of every export filter: it answers the export dialog's two questions (are
// the width and height shown, is the in-between-frames item hidden), keeps the
// destination file and the export options directory of the running request, and reads
// the frame range the user chose from the host's export options record.
#pragma once

#include "fbc_filter_base.h"

// A file identifier as the host keeps it: 264 bytes, copied by value.
constexpr size_t EXB_FILE_IDENTIFIER_SIZE = 264;
// The record kind of the host's export options inside an options directory.
constexpr int32_t EXB_EXPORT_OPTIONS_KIND = 35;

class exb_export_filter_base_class : public fbc_filter_base_class {
public:
    ~exb_export_filter_base_class() override;

    // Selector 5 asks whether the dimension items are shown, selector 7 whether the
    // in-between-frames item is hidden; every other selector goes to the filter base.
    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override;

    // True when the host's export dialog shows its width and height items.
    virtual bool dialog_dimensions_visable_f() = 0;
    // True when the host's export dialog shows its in-between-frames item.
    virtual bool dialog_inbetween_frames_visable_f() = 0;
    // Keeps the options directory (not owned) and a copy of the whole file identifier.
    virtual int32_t initialize_f(FM_FILE_IDENTIFIER_TYPE* file, intptr_t options_directory);

    // The host's export options record of the kept directory; 0 when it has none.
    intptr_t common_options_hndl_get_f();
    // The kept destination file, valid while this object lives.
    FM_FILE_IDENTIFIER_TYPE* file_identifier_get_f();
    // The first and the last frame of the export; both belong to the range.
    int32_t start_frame_get_f();
    int32_t end_frame_get_f();

protected:
    intptr_t options_directory_ = 0;
    alignas(8) unsigned char file_[EXB_FILE_IDENTIFIER_SIZE] = {};
};
