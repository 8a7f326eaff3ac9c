// Movies for the rest of the program: a movie is an edit list of pieces of movie files
// played as one, with its own time, rate, box and track switches, read through the media
// layer. Here too: the dance-frame to movie-time rule, the atom container that importer
// descriptions come in, the registration of the movie and sound importers as import
// formats, the import filter they share, and the first frame of a movie file as an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fm_files.h"
#include "gm_2d_types.h"
#include "pix_pixmap.h"
#include "tv_types.h"

namespace pl {
class Movie;
struct still_image;
}

constexpr int32_t QTU_CHARACTERISTIC_VISUAL = int32_t(fourcc("eyes"));
constexpr int32_t QTU_CHARACTERISTIC_AUDIBLE = int32_t(fourcc("ears"));
// The id of movie pixmaps, the format code of QuickTime and MPEG-4 movies.
constexpr int32_t QTU_MOVIE_FORMAT = int32_t(fourcc("MooV"));
// Flag of qtu_movie_next_interesting_time_f: the next picture.
constexpr int16_t QTU_NEXT_TIME_STEP = 16;
// The import filter's selector and its answers.
constexpr int32_t QTU_SELECTOR_IMPORT_IMAGE = int32_t(fourcc("IMPI"));
constexpr int32_t QTU_FILTER_DONE = 0, QTU_FILTER_NO_IMAGE = 2, QTU_FILTER_ERROR = 4, QTU_FILTER_NOT_HANDLED = 5;
// The filter kinds the importers register under.
constexpr int32_t QTU_KIND_IMAGE_IMPORT = 5, QTU_KIND_MOVIE = 7, QTU_KIND_SOUND = 8, QTU_KIND_OTHER_MEDIA = 9;

// One piece of a movie: times [in, out) of a file, in that file's time scale.
struct qtu_edit_type {
    std::string path;
    int64_t in = 0;
    int64_t out = 0;
};

struct QTU_MOVIE_TYPE;
typedef QTU_MOVIE_TYPE* qtu_movie_type;

// ---- movies ----

// Opens the file as a movie of one piece (its whole length). Null with the reason.
qtu_movie_type qtu_movie_open_f(const std::string& path, std::string* error);
// A movie of the same pieces, its own time at 0 (the sources are opened again).
qtu_movie_type qtu_movie_copy_f(qtu_movie_type movie, std::string* error);
void qtu_movie_dispose(qtu_movie_type movie);
const std::string& qtu_movie_path_get(qtu_movie_type movie);
int32_t qtu_movie_time_scale_get_f(qtu_movie_type movie);
int64_t qtu_movie_duration_get_f(qtu_movie_type movie);
int64_t qtu_movie_time_get_f(qtu_movie_type movie);
// Positions the movie (clamped to [0, duration]); the picture shown there is decoded.
// False (error reported) when the picture cannot be read.
bool qtu_movie_time_set_e(qtu_movie_type movie, int64_t time);
// The nearest picture time after (`rate` > 0) or before (`rate` < 0) the time, -1 when
// none; only the flag QTU_NEXT_TIME_STEP and the visual characteristic are known.
int64_t qtu_movie_next_interesting_time_f(qtu_movie_type movie, int16_t flags, int32_t characteristic, int64_t time,
                                          double rate);
// Where the movie's time comes from: the file of the piece that plays at the time, the
// time in that file in seconds, and the movie time at which that piece ends. False past
// the end (or without a movie).
bool qtu_movie_source_at_f(qtu_movie_type movie, int64_t time, std::string* path, double* source_seconds,
                           int64_t* piece_end);
double qtu_movie_rate_get_f(qtu_movie_type movie);
void qtu_movie_rate_set(qtu_movie_type movie, double rate);
double qtu_movie_preferred_rate_get_f(qtu_movie_type movie);
void qtu_movie_preferred_rate_set(qtu_movie_type movie, double rate);
// The movie box: the pictures' size at (0, 0), empty for sound only, unless set.
gm_2d_rect_type qtu_movie_box_get_f(qtu_movie_type movie);
void qtu_movie_box_set(qtu_movie_type movie, const gm_2d_rect_type& box);
// The picture at the current time (null without pictures, or with the visual tracks off).
const pl::still_image* qtu_movie_picture_get_f(qtu_movie_type movie);
bool qtu_movie_has_pictures_f(qtu_movie_type movie);
bool qtu_movie_has_sound_f(qtu_movie_type movie);
bool qtu_movie_track_enabled_f(qtu_movie_type movie, int32_t characteristic);
// Whether the movie was edited since it was opened or saved; cleared by a save.
bool qtu_movie_changed_f(qtu_movie_type movie);
void qtu_movie_changed_clear(qtu_movie_type movie);
// Counts every edit, so that a copy knows when it is out of date.
uint32_t qtu_movie_edit_generation_get_f(qtu_movie_type movie);
// Looping (the movie's 'LOOP' user data), and looping back and forth (that data
// beginning with the value 1).
bool qtu_movie_loop_get_f(qtu_movie_type movie);
bool qtu_movie_loop_back_and_forth_get_f(qtu_movie_type movie);
void qtu_movie_loop_set(qtu_movie_type movie, bool loop);

// ---- editing: the selection [start, start + duration) in movie time ----

const std::vector<qtu_edit_type>& qtu_movie_edits_get_f(qtu_movie_type movie);
// The pieces of the selection, in order (what copy puts on the clipboard).
std::vector<qtu_edit_type> qtu_movie_edits_of_f(qtu_movie_type movie, int64_t start, int64_t duration);
// Removes the selection; true when something was removed.
bool qtu_movie_clear_e(qtu_movie_type movie, int64_t start, int64_t duration);
// Inserts the pieces at the time (after the selection is removed, when one is given);
// false (error reported, nothing changed) when a piece's file is no movie.
bool qtu_movie_paste_e(qtu_movie_type movie, int64_t at, int64_t replaced_duration,
                       const std::vector<qtu_edit_type>& pieces);
// Whether one edit can be undone, and undoing it (the movie's pieces before the edit).
bool qtu_movie_undo_available_f(qtu_movie_type movie);
bool qtu_movie_undo_e(qtu_movie_type movie);
// Writes the pieces into a movie of their own in this run's temporary folder (what the
// clipboard holds), so that they stay valid when the files they came from are saved
// over; that movie as one piece. False (error reported) when it cannot be written.
bool qtu_edits_scrap_make_e(const std::vector<qtu_edit_type>& pieces, qtu_edit_type* scrap);
// A movie piece's length in the movie's time scale.
int64_t qtu_edits_duration_f(const std::vector<qtu_edit_type>& pieces, int32_t time_scale);

// ---- saving ----

// Writes the movie into a new file (self-contained, index first). False (error
// reported) when it cannot be written; the movie is unchanged then.
bool qtu_movie_write_e(qtu_movie_type movie, const std::string& path);
// Saves the movie into the file: writes a temporary file beside it, then replaces the
// file with it; on any failure the file is left as it was (also when the movie reads
// from that file). Afterwards the movie is one piece of the saved file, unchanged.
bool qtu_movie_save_to_e(qtu_movie_type movie, const std::string& path);
// The same over the movie's own file.
bool qtu_movie_save_e(qtu_movie_type movie);

// What writing uses; tests put a failing writer in its place.
struct qtu_hooks_type {
    bool (*movie_write)(const std::vector<qtu_edit_type>& pieces, const std::string& path, std::string* error);
};
extern qtu_hooks_type qtu_hooks;

// ---- the toolbox operations ----

// Opens a movie file. A movie file is a reference number (0 for none) naming the open
// file; the resource id is always 0. Null (error reported) when the file is no movie.
qtu_movie_type getMovieFromFile(const FM_FILE_IDENTIFIER_TYPE* file, int16_t* movie_file_reference,
                                int16_t* resource_id, uint8_t active);
// Closes a movie file opened by getMovieFromFile; 0 is ignored.
void qtu_movie_file_close(int16_t movie_file_reference);
// The path of an open movie file, empty when the reference names none.
std::string qtu_movie_file_path_get(int16_t movie_file_reference);
void qtu_movie_tracks_enable_set(qtu_movie_type movie, int32_t characteristic, bool enable);
// Moves the movie to the time of a dance frame (counted from the movie's start) at the
// dance rate in frames per minute; true when the movie now shows a new picture.
bool qtu_movie_frame_set_f(qtu_movie_type movie, int32_t frame, int32_t frames_per_minute);
// The time of a dance frame: (n x 60 x scale + b/2) / b, b = movie rate x frames per
// minute (truncated), in 64 bits; -1 when b is not positive.
int64_t qtu_frame_to_time_f(int64_t frame, int32_t frames_per_minute, double movie_rate, int32_t time_scale);

// ---- atom containers ----

struct QTU_ATOM_CONTAINER_TYPE;
typedef QTU_ATOM_CONTAINER_TYPE* qtu_atom_container_type;
constexpr int32_t QTU_ATOM_ROOT = 0;
qtu_atom_container_type qtu_atom_container_new_f();
void qtu_atom_container_dispose(qtu_atom_container_type container);
// Adds a child of the parent (QTU_ATOM_ROOT or an atom answered before); its atom.
int32_t qtu_atom_add_f(qtu_atom_container_type container, int32_t parent, int32_t type, int32_t id,
                       const void* data, int32_t size);
bool qtu_atom_data_get_f(qtu_atom_container_type container, int32_t parent, int32_t type, int32_t id, void* buffer,
                         int32_t buffer_size, int32_t* size);
// `out` holds 256 bytes; at most 255 are copied.
bool qtu_atom_string_get_f(qtu_atom_container_type container, int32_t type, int32_t id, char* out);

// ---- importers ----

// An importer or sound converter as the media library describes it.
struct qtu_component_type {
    int32_t type = 0;        // 'eat ' importer, 'conv' converter
    int32_t subtype = 0;     // the format code
    std::string name;        // empty: its information cannot be read
    bool opens = true;
    // Its MIME list: 'mime', 'desc' and 'ext ' atoms of id 1; null for none.
    qtu_atom_container_type mime_list = nullptr;
};
// The components registration walks, in order; the media layer's demuxers unless a test
// sets its own. The answered containers belong to the caller.
extern std::vector<qtu_component_type> (*qtu_components_get)(int32_t type);
std::vector<qtu_component_type> qtu_media_components_get(int32_t type);
// The format code of a demuxer: from the table of known ones ('MooV' for mov/mp4), else
// its name's first four characters, padded with spaces.
int32_t qtu_demuxer_format_code_f(const std::string& demuxer);

bool qtu_import_movie_formats_register_f();
bool qtu_sound_formats_register_f();
int32_t qtu_quicktime_movie_import_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5,
                                            void* a6, void* a7, void* a8);
// The movie file's first picture as a new image (id 'MooV'); null when none.
pix_pixmap_hndl qtu_quicktime_file_pixmap_get_f(const FM_FILE_IDENTIFIER_TYPE* file);

// Copies a picture into an image record, sizing it; false when it cannot.
bool qtu_picture_to_pixmap_f(const pl::still_image& picture, pix_pixmap_hndl pixmap);

// Registers the sound formats, then the movie formats (start-up's filter registration).
void qtu_movie_formats_register();

// Clean state for tests: open movie files, hooks, the component source.
void qtu_test_reset();
