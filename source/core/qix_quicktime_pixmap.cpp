// Movie pixmaps: the movie kept open per image record, one copy per new movie frame for
// all the textures that share the record.
#include "qix_quicktime_pixmap.h"

#include <algorithm>

#include "em_error_mgr.h"
#include "en_environment.h"
#include "flt_filters.h"
#include "pl_media.h"

// While the hook is null the window look-up is skipped, and movies come from their files alone.
qix_hooks_type qix_hooks = {nullptr};

namespace {

DT_DATA_HEADER_TYPE_STRUCT** record_of(pix_pixmap_hndl image)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image);
}

// Null when the record holds no valid object field, which callers take to mean that no movie is
// kept yet.
qix_movie_class* object_of(pix_pixmap_hndl image)
{
    if (!dtm_data_memory_only_field_get_valid_f(record_of(image), DT_MEMORY_ONLY_FIELD_KIND_OBJ)) return nullptr;
    return static_cast<qix_movie_class*>(dtm_data_memory_only_field_obj_get_f(record_of(image)));
}

std::string path_of(pix_pixmap_hndl image)
{
    FM_FILE_IDENTIFIER_TYPE file{};
    // The error count is put back after the look-up, so an image without a usable path gives an
    // empty string and leaves no error behind.
    const int16_t errors = em_error_count_get_f();
    const bool found = pix_pixmap_identifier_set_from_path_f(image, &file);
    em_error_count_set(errors);
    if (!found) return {};
    char path[4096] = {};
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path))) return {};
    return path;
}

} // namespace

// On success the object kept in the record owns the movie and its file reference; on null the
// caller still owns both and must close them.
qix_movie_class* qix_movie_class::create_f(qtu_movie_type movie, int16_t movie_file_reference, pix_pixmap_hndl image)
{
    auto* object = new qix_movie_class;
    if (!object) return nullptr;
    object->initialize();
    object->movie_ = movie;
    object->movie_file_reference_ = movie_file_reference;
    if (!dtm_data_memory_only_field_obj_set_f(record_of(image), object)) {
        // Not kept: the movie stays with the caller.
        object->movie_ = nullptr;
        // Both fields are cleared first because dispose goes through close, which would otherwise
        // dispose of the caller's movie.
        object->movie_file_reference_ = 0;
        object->dispose();
        return nullptr;
    }
    return object;
}

void qix_movie_class::initialize()
{
    box_ = {0, 0, 0, 0};
    movie_file_reference_ = 0;
    window_generation_ = 0;
}

// The movie goes before the file it was opened from, and clearing both fields keeps a later close
// from releasing them twice.
void qix_movie_class::close()
{
    qtu_movie_dispose(movie_);
    qtu_movie_file_close(movie_file_reference_);
    movie_file_reference_ = 0;
    movie_ = nullptr;
}

// Disposes of the movie held until now, so pointers to it fetched earlier become stale. The window
// generation is left for the caller to set.
void qix_movie_class::movie_change(qtu_movie_type movie, int16_t movie_file_reference)
{
    close();
    movie_ = movie;
    movie_file_reference_ = movie_file_reference;
    box_ = qtu_movie_box_get_f(movie);
}

void qix_movie_class::dispose()
{
    close();
    obc_object_class::dispose();
}

bool qix_pixmap_is_movie_f(pix_pixmap_hndl image)
{
    return image && dt_data_id_get_f(record_of(image)) == QTU_MOVIE_FORMAT;
}

// The movie returned belongs to the record's object, so callers must not dispose of it. The path
// is resolved first, so an image without one gets null even if a movie is kept.
qtu_movie_type qix_quicktime_pixmap_movie_get_f(pix_pixmap_hndl image)
{
    if (en_quick_time_version <= 0 || !qix_pixmap_is_movie_f(image)) return nullptr;
    qix_movie_class* object = object_of(image);
    const std::string path = path_of(image);
    if (path.empty()) return nullptr;
    // A window that edits the same movie is read as it stands, without writing its
    // unsaved edits into the user's file: the picture follows a copy of its movie.
    qtu_movie_type edited = qix_hooks.window_movie_get ? qix_hooks.window_movie_get(path) : nullptr;
    if (edited) {
        // The kept copy serves until the window's edit generation moves on: one made at generation
        // 7 is replaced once the window reports 8.
        if (object && object->movie_get_f() && object->restore_always_f() &&
            object->window_generation_get_f() == qtu_movie_edit_generation_get_f(edited))
            return object->movie_get_f();
        std::string error;
        qtu_movie_type copy = qtu_movie_copy_f(edited, &error);
        if (!copy) {
            em_error_report_with_string("The movie %s cannot be read: %s", path.c_str(), error.c_str());
            return nullptr;
        }
        if (object)
            object->movie_change(copy, 0);
        else if (!(object = qix_movie_class::create_f(copy, 0, image))) {
            qtu_movie_dispose(copy);
            return nullptr;
        }
        // Set after both branches, since a new object starts at generation 0 and movie_change does
        // not touch it.
        object->window_generation_set(qtu_movie_edit_generation_get_f(edited));
        return copy;
    }
    if (object && object->movie_get_f() && !object->restore_always_f()) return object->movie_get_f();
    FM_FILE_IDENTIFIER_TYPE file{};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return nullptr;
    int16_t reference = 0, resource = 0;
    qtu_movie_type movie = getMovieFromFile(&file, &reference, &resource, 1);
    if (!movie) return nullptr;
    if (object) {
        object->movie_change(movie, reference);
    } else if (!qix_movie_class::create_f(movie, reference, image)) {
        qtu_movie_dispose(movie);
        qtu_movie_file_close(reference);
        return nullptr;
    }
    return movie;
}

bool qix_quicktime_pixmap_movie_image_update_f(pix_pixmap_hndl image)
{
    if (en_quick_time_version <= 0 || !qix_pixmap_is_movie_f(image)) return false;
    qtu_movie_type movie = qix_quicktime_pixmap_movie_get_f(image);
    if (!movie) return false;
    // With no picture ready, setting the movie to its own current time prompts one without moving
    // it; the check below decides whether that worked.
    if (!qtu_movie_picture_get_f(movie)) qtu_movie_time_set_e(movie, qtu_movie_time_get_f(movie));
    const pl::still_image* picture = qtu_movie_picture_get_f(movie);
    // Nothing to copy (sound only, or the picture cannot be read): the image stays.
    if (!picture) return true;
    return qtu_picture_to_pixmap_f(*picture, image);
}

bool qix_quicktime_pixmap_frame_set_f(pix_pixmap_hndl image, int32_t frame, int32_t frames_per_minute)
{
    if (en_quick_time_version <= 0 || !qix_pixmap_is_movie_f(image)) return false;
    qtu_movie_type movie = qix_quicktime_pixmap_movie_get_f(image);
    if (!movie) return false;
    // Frames count from the image's start frame, and earlier ones hold at 0: with a start of 30,
    // frame 45 gives 15 and frame 12 gives 0.
    const int32_t n = std::max(0, frame - pix_pixmap_animation_frame_start_get_f(image));
    if (!qtu_movie_frame_set_f(movie, n, frames_per_minute))
        return pix_pixmap_references_to_change_decrement_f(image) > 0;
    // Every user sharing the record is told once: this caller now, the others as they
    // ask for the same frame.
    pix_pixmap_references_to_change_count_set_e(image, dt_data_reference_count_get_f(record_of(image)));
    pix_pixmap_references_to_change_decrement_f(image);
    return qix_quicktime_pixmap_movie_image_update_f(image);
}

// Only stores the function; this call registers no format itself.
void qix_movies_install() { flt_hooks.movie_formats_register = qtu_movie_formats_register; }
