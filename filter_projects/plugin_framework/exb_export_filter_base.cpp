// Export filter base class.
#include "exb_export_filter_base.h"

#include <cstring>

namespace {
constexpr int32_t kSelectorDimensionsVisible = 5;
constexpr int32_t kSelectorInbetweenHidden = 7;
} // namespace

exb_export_filter_base_class::~exb_export_filter_base_class() = default;

int32_t exb_export_filter_base_class::dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3,
                                                          intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                                          intptr_t a8)
{
    if (selector == kSelectorDimensionsVisible) return dialog_dimensions_visable_f() ? 1 : 0;
    if (selector == kSelectorInbetweenHidden) return dialog_inbetween_frames_visable_f() ? 0 : 1;
    return fbc_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

int32_t exb_export_filter_base_class::initialize_f(FM_FILE_IDENTIFIER_TYPE* file, intptr_t options_directory)
{
    options_directory_ = options_directory;
    if (file)
        std::memcpy(file_, file, EXB_FILE_IDENTIFIER_SIZE);
    else
        std::memset(file_, 0, EXB_FILE_IDENTIFIER_SIZE);
    return 0;
}

intptr_t exb_export_filter_base_class::common_options_hndl_get_f()
{
    if (!options_directory_) return 0;
    return dt_data_field_hndl_get_f(options_directory_, EXB_EXPORT_OPTIONS_KIND);
}

FM_FILE_IDENTIFIER_TYPE* exb_export_filter_base_class::file_identifier_get_f()
{
    return reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(file_);
}

int32_t exb_export_filter_base_class::start_frame_get_f()
{
    return efo_export_file_options_start_frame_get_f(options_directory_);
}

int32_t exb_export_filter_base_class::end_frame_get_f()
{
    return efo_export_file_options_end_frame_get_f(options_directory_);
}
