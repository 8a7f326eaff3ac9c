// Image sequences: one recorder format (kind 'IRC ') per image type the platform writes,
// and the recorder that writes every recorded frame as a numbered image file through the
// image writer of that type. Also the conversion of a recorded frame into pixels that
// the picture recorders share.
#pragma once

#include <cstdint>

#include "dip_device_independent_pxmp.h"
#include "ef_export_file_recorders.h"
#include "pix_pixmap.h"
#include "pl_media.h"

// The frame's pixels (the recorder's size from the top-left of the frame; what the frame
// lacks is black) as a new 32-bit pixmap, or as the media layer's picture. False (nothing
// made) when the frame is not 32-bit or has no pixels.
pix_pixmap_hndl ime_frame_pixmap_create_f(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t width,
                                          int32_t height);
bool ime_frame_picture_get_f(const DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, int32_t width, int32_t height,
                             pl::still_image& out);

// The recorder of a built-in image sequence. Frames are numbered from the options' start
// frame, one number per recorded frame (in-betweens too): frames 10 to 40 (shown; 9 to
// 39 stored) to walk.jpg give walk0009.jpg, walk0010.jpg and so on, at least four digits;
// a single-frame export (start = end) writes the chosen name itself. A file of the name
// is replaced.
class ime_image_export_class : public ef_export_file_pixel_map_class {
public:
    int16_t initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** directory) override;
    // Nothing to open: the files are made frame by frame.
    int16_t open() override;
    int16_t close() override;
    // The 2D views' frames: the off-screen buffer becomes pixels, then as below.
    int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** current_rects,
                         AN_OBJECT_RECTS_TYPE** previous_rects, void* background_buffer, void* drawing_buffer,
                         unsigned char first_frame) override;
    // Writes the frame as the next file: 0 written, 1 the frame cannot be converted, 3
    // after an error (the reason posted, also when no writer has the type).
    int16_t pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, gm_2d_rect_type* rect) override;
    // The name the next frame is written to (256 bytes).
    void output_name_get(char* out) const;
    int32_t next_file_number_get_f() const { return next_file_number_; }

protected:
    ~ime_image_export_class() override = default;

private:
    int32_t file_type_;
    int32_t start_frame_;
    int32_t end_frame_;
    int32_t next_file_number_;
};

// The filter function of every built-in image-sequence format: 1 for message 1, 0 for 4,
// 1 for 5 (the export size is shown), 0 for 7 (in-betweens are not hidden), else 5.
int32_t ime_image_export_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                         void* a6, void* a7, void* a8);
// Registers one recorder format per image format the platform writes (code, name and
// extensions as the image-export formats have them; the first of a code wins).
void ime_image_export_filter_register();
// Whether the recorder format is one of these.
bool ime_image_export_format_is_built_in_f(int32_t format);
