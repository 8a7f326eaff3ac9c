// Movie pixmaps: an image record of id 'MooV' whose pixels are the picture of a movie
// file at the shown dance frame, so that a joint texture made from a movie plays with
// the dance. The record keeps its movie open in a qix_movie_class object (its
// memory-only field), disposed with the record.
#pragma once

#include <cstdint>
#include <string>

#include "obc_object.h"
#include "pix_pixmap.h"
#include "qtu_quicktime_utilities.h"

class qix_movie_class : public obc_object_class {
public:
    // Allocates the object, keeps the movie and the file reference and attaches the
    // object to the image record; null when it cannot be made.
    static qix_movie_class* create_f(qtu_movie_type movie, int16_t movie_file_reference, pix_pixmap_hndl image);
    void initialize();
    // True when the object has no movie file of its own (a copy of a window's movie).
    bool restore_always_f() const { return movie_file_reference_ == 0; }
    void close();
    void movie_change(qtu_movie_type movie, int16_t movie_file_reference);
    void dispose() override;

    qtu_movie_type movie_get_f() const { return movie_; }
    int16_t movie_file_reference_get_f() const { return movie_file_reference_; }
    // The edit count of the window movie the object's movie was copied from.
    uint32_t window_generation_get_f() const { return window_generation_; }
    void window_generation_set(uint32_t generation) { window_generation_ = generation; }

private:
    qtu_movie_type movie_;
    int16_t movie_file_reference_;
    gm_2d_rect_type box_;
    uint32_t window_generation_;
};

// The edited movie of a movie window that shows the file, null when none shows it or
// its movie is unchanged. The movie windows install it; nothing installed: none.
struct qix_hooks_type {
    qtu_movie_type (*window_movie_get)(const std::string& path);
};
extern qix_hooks_type qix_hooks;

bool qix_pixmap_is_movie_f(pix_pixmap_hndl image);
qtu_movie_type qix_quicktime_pixmap_movie_get_f(pix_pixmap_hndl image);
bool qix_quicktime_pixmap_movie_image_update_f(pix_pixmap_hndl image);
bool qix_quicktime_pixmap_frame_set_f(pix_pixmap_hndl image, int32_t frame, int32_t frames_per_minute);

// Installs the movie formats into start-up's filter registration.
void qix_movies_install();
