// The recorders' common base and its two small subclasses.
#include "ef_export_file_recorders.h"

#include <algorithm>

#include "dip_device_independent_pxmp.h"
#include "em_error_mgr.h"
#include "os_off_screen.h"
#include "st_strings.h"

// Does not set document_, which comes separately through document_set. A null file is accepted and
// leaves a null identifier as the destination.
int16_t ef_export_file_class::initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    open_ = 0;
    directory_ = directory;
    // The lookup goes through directory_, so directory_ has to be assigned before this line.
    if (efo_options_hndl options = export_file_options_hndl_get_f()) {
        record_every_frame_ = (*options)->only_record_changes ? 0 : 1;
        frames_per_second_ = (*options)->frames_per_second;
    } else {
        record_every_frame_ = 1;
        frames_per_second_ = 0;
    }
    if (file) {
        file_ = *file;
    } else {
        fmi_file_identifier_null_set(&file_);
    }
    lock();
    // The copy is taken from file_, so it must follow the assignment above.
    st_str_copy_f(base_file_name_, file_.file_name, int16_t(sizeof base_file_name_));
    unlock();
    return em_error_occurred_f() ? 1 : 0;
}

int16_t ef_export_file_class::open()
{
    return em_error_occurred_f() ? 1 : 0;
}

int16_t ef_export_file_class::close()
{
    open_ = 0;
    return em_error_occurred_f() ? 1 : 0;
}

// close and open are virtual, so a subclass's own versions run here. The result of open is not
// passed on; a caller learns of a failure from the error state.
void ef_export_file_class::reopen(const char* name)
{
    if (open_) close();
    // An error while closing the old destination leaves the recorder closed and still under its
    // old name.
    if (em_error_occurred_f()) return;
    file_name_set(name);
    open();
}

void ef_export_file_class::dispose()
{
    // Closing comes first because it still needs the recorder's members; nothing may use the
    // recorder after the base dispose.
    close();
    da_dance_recorder_class::dispose();
}

void ef_export_file_class::file_name_set(const char* name)
{
    lock();
    // A null name is stored as an empty one.
    st_str_copy_f(file_.file_name, name ? name : "", int16_t(sizeof file_.file_name));
    unlock();
}

void ef_export_file_class::base_file_name_get(char* buffer, int16_t size)
{
    // A null buffer or a size of zero or less returns with nothing written, not even a terminator.
    if (!buffer || size <= 0) return;
    lock();
    st_str_copy_f(buffer, base_file_name_, size);
    unlock();
}

efo_options_hndl ef_export_file_class::export_file_options_hndl_get_f() const
{
    return ef_export_file_options_hndl_get_f(directory_);
}

int32_t ef_export_file_class::start_frame_get_f() const
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    return options ? (*options)->start_frame : 0;
}

int32_t ef_export_file_class::end_frame_get_f() const
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    return options ? (*options)->end_frame : 0;
}

int32_t ef_export_file_class::last_key_frame_get_f() const
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    return options ? (*options)->last_key_frame : 0;
}

int16_t ef_export_file_class::inbetween_frames_get_f() const
{
    efo_options_hndl options = export_file_options_hndl_get_f();
    return options ? (*options)->inbetween_frames : 0;
}

int32_t ef_export_file_class::total_frames_get_f() const
{
    // The end frame has no in-betweens after it, hence the final + 1. Frames 10 to 20 with 2
    // in-betweens give 10 * 3 + 1 = 31; without options the result is 1.
    return (end_frame_get_f() - start_frame_get_f()) * (int32_t(inbetween_frames_get_f()) + 1) + 1;
}

int16_t ef_export_file_pixel_map_class::record_frame(gm_2d_rect_type*, AN_OBJECT_RECTS_TYPE**, AN_OBJECT_RECTS_TYPE**,
                                                     void*, void*, unsigned char)
{
    return em_error_occurred_f() ? 1 : 0;
}

int16_t ef_export_file_data_class::open()
{
    // Returning here keeps an open destination from being created again and its reference from
    // being overwritten.
    if (open_) return em_error_occurred_f() ? 1 : 0;
    if (!fm_file_create_e(&file_)) {
        int32_t reference = fm_file_open_f(&file_, 0);
        if (reference > 0 && !em_error_occurred_f()) {
            file_reference_ = reference;
            open_ = 1;
            return 0;
        }
        // The file opened but an error is pending: the reference was never stored, so close()
        // could not release it later.
        if (reference > 0) fm_file_close(reference);
    }
    // An error already pending is kept, and a general one is reported only when there is none; the
    // action and the file name are set in both cases.
    if (!em_error_occurred_f()) em_error_report_with_string("%s", file_.file_name);
    em_error_action_set(2);
    em_error_action_object_set(file_.file_name);
    return 1;
}

int16_t ef_export_file_data_class::close()
{
    // The reference is tested and closed before the base close, which clears open_. A second close
    // therefore skips the file.
    if (open_) {
        fm_file_close(file_reference_);
        file_reference_ = 0;
    }
    return ef_export_file_class::close();
}

int16_t ef_export_file_pixel_map_class::drawing_buffer_record_f(gm_2d_rect_type* rect, void* drawing_buffer)
{
    if (!drawing_buffer) {
        em_error_report(-108, 0);
        return 3;
    }
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame = os_off_screen_to_dip_f(drawing_buffer);
    // From here on the converted frame belongs to this method and is disposed of below.
    if (!frame) return 3;
    // The buffer covers the whole window; the picture recorded is the view's part of it,
    // from the view's top left on, not whatever lies left of or above the view.
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE view = *frame;
    gm_2d_rect_type bounds{};
    // The offset below assumes four bytes a pixel. Without a rect, pixels, 32-bit depth or bounds,
    // the whole buffer is recorded.
    if (rect && frame->pixels && frame->pixel_size == 32 && os_off_screen_bounds_get(drawing_buffer, &bounds)) {
        // Subtracting the bounds turns the view's position into a buffer position, and the clamp
        // keeps it inside the frame. With bounds.left 0, rect->left 100 and a width of 640, left
        // is 100 and the view is 540 wide.
        const int32_t left = std::clamp<int32_t>(rect->left - bounds.left, 0, frame->width);
        const int32_t top = std::clamp<int32_t>(rect->top - bounds.top, 0, frame->height);
        view.width = frame->width - left;
        view.height = frame->height - top;
        // No pixels are copied: view points into the frame and keeps its row_bytes, so rows still
        // step by the full buffer width. Top 20, left 100 and 2560 row bytes give an offset of
        // 51200 + 400 = 51600.
        view.pixels = static_cast<uint8_t*>(frame->pixels) + size_t(top) * size_t(frame->row_bytes) + 4 * size_t(left);
    }
    const int16_t result = pixmap_frame_record_f(&view, rect);
    // The frame must outlive the call above, since view shares its pixels.
    dip_device_independent_pixmap_dispose(frame);
    return result;
}
