// A movie file object: owns an open movie and its movie file from open_f (or
// movie_change) until close, movie_change or dispose. The soundtrack clock, the movie
// window's paste and the media gathering use it.
#pragma once

#include <cstdint>

#include "fm_files.h"
#include "obc_object.h"
#include "qtu_quicktime_utilities.h"

class qmc_quicktime_movie_class : public obc_object_class {
public:
    static qmc_quicktime_movie_class* create_f();
    // create_f and open_f; null (the object disposed) when the file gives no movie.
    static qmc_quicktime_movie_class* create_and_open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    // Saves the source movie file under the destination; false when the source does not
    // open or the copy cannot be written.
    static bool movie_file_copy_f(const FM_FILE_IDENTIFIER_TYPE* source, const FM_FILE_IDENTIFIER_TYPE* destination);

    virtual void initialize();
    virtual qtu_movie_type open_f(const FM_FILE_IDENTIFIER_TYPE* file);
    virtual void close();
    virtual void movie_change(qtu_movie_type movie, int16_t movie_file_reference, int16_t resource_id);
    void dispose() override;

    qtu_movie_type movie_get_f() const { return movie_; }
    int16_t movie_file_reference_get_f() const { return movie_file_reference_; }
    void audio_enable_set(bool enable);
    // Off: the movie box becomes (-1, -1, -1, -1).
    void vidio_enable_set(bool enable);
    // Writes the movie into the file (self-contained, its index first; never in place)
    // and keeps the saved movie with no movie file. False (error reported, the destination
    // named as the error's object) with the movie and its file untouched.
    bool save_as_f(const FM_FILE_IDENTIFIER_TYPE* file);

private:
    qtu_movie_type movie_;
    int16_t movie_file_reference_;
    int16_t resource_id_;
};
