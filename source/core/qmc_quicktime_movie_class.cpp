// The movie file object.
#include "qmc_quicktime_movie_class.h"

#include "em_error_mgr.h"

// Owns at most one open movie together with the reference of its file. Opening and saving both
// replace the held movie through movie_change, which closes the old one first. They obtain the new
// movie completely before that call, so a failure leaves the held movie as it was. Disposing
// closes the movie before the base class disposes the object.
qmc_quicktime_movie_class* qmc_quicktime_movie_class::create_f()
{
    auto* object = new qmc_quicktime_movie_class;
    if (object) object->initialize();
    return object;
}

qmc_quicktime_movie_class* qmc_quicktime_movie_class::create_and_open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    qmc_quicktime_movie_class* object = create_f();
    if (!object) return nullptr;
    if (!object->open_f(file)) {
        object->dispose();
        return nullptr;
    }
    return object;
}

bool qmc_quicktime_movie_class::movie_file_copy_f(const FM_FILE_IDENTIFIER_TYPE* source,
                                                  const FM_FILE_IDENTIFIER_TYPE* destination)
{
    qmc_quicktime_movie_class* object = create_and_open_f(source);
    if (!object) return false;
    const bool saved = object->save_as_f(destination);
    object->dispose();
    return saved;
}

// Overwrites the fields without closing anything, so it belongs to a fresh object; on one that
// holds a movie it would lose the movie and its file entry.
void qmc_quicktime_movie_class::initialize()
{
    movie_ = nullptr;
    movie_file_reference_ = 0;
    resource_id_ = 0;
}

qtu_movie_type qmc_quicktime_movie_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    int16_t reference = 0, resource = 0;
    qtu_movie_type movie = getMovieFromFile(file, &reference, &resource, 1);
    if (movie) movie_change(movie, reference, resource);
    return movie;
}

// Can be called again on a closed object: disposing a null movie does nothing, and reference 0 has
// no entry to erase because references start at 1.
void qmc_quicktime_movie_class::close()
{
    qtu_movie_dispose(movie_);
    movie_ = nullptr;
    qtu_movie_file_close(movie_file_reference_);
    movie_file_reference_ = 0;
    resource_id_ = 0;
}

// close disposes the held movie first, so the movie passed in must be a different one.
void qmc_quicktime_movie_class::movie_change(qtu_movie_type movie, int16_t movie_file_reference, int16_t resource_id)
{
    close();
    movie_ = movie;
    movie_file_reference_ = movie_file_reference;
    resource_id_ = resource_id;
}

void qmc_quicktime_movie_class::dispose()
{
    close();
    obc_object_class::dispose();
}

void qmc_quicktime_movie_class::audio_enable_set(bool enable)
{
    qtu_movie_tracks_enable_set(movie_, QTU_CHARACTERISTIC_AUDIBLE, enable);
}

void qmc_quicktime_movie_class::vidio_enable_set(bool enable)
{
    qtu_movie_tracks_enable_set(movie_, QTU_CHARACTERISTIC_VISUAL, enable);
    if (!enable) qtu_movie_box_set(movie_, gm_2d_rect_type{-1, -1, -1, -1});
}

bool qmc_quicktime_movie_class::save_as_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    char path[4096] = {};
    if (!movie_ || !file || !fm_file_identifier_path_get_f(file, path, int32_t(sizeof path))) return false;
    // The saved movie is read from the new file; the old movie and its file stay
    // untouched until that worked.
    std::string error;
    qtu_movie_type saved = qtu_movie_copy_f(movie_, &error);
    if (!saved) {
        em_error_action_set(1);
        em_error_action_object_set(file->file_name);
        em_error_report_with_string("The movie %s cannot be written: %s", file->file_name, error.c_str());
        return false;
    }
    if (!qtu_movie_save_to_e(saved, path)) {
        qtu_movie_dispose(saved);
        return false;
    }
    // Reference 0 fits here: the copy was opened by path, so it has no entry in the table of movie
    // files.
    movie_change(saved, 0, 0);
    return true;
}
