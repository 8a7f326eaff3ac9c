// Movie export.
#include "qm_quicktime_movie.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "dnt_dance_timer.h"
#include "dn_dance.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fmp_file_preview.h"
#include "fp_file_path.h"
#include "ime_image_export.h"
#include "os_off_screen.h"
#include "pdm_dialog_items.h"
#include "qc_compression_dialog.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tim_timer.h"

namespace {

constexpr int32_t kCodecH264 = int32_t(fourcc("avc1"));

// The size check counts the header, so the record must hold all 126 bytes; a shorter one reads as
// no record. The result points into the record's block, so callers copy what they need at once.
const QM_COMPRESSION_PARAMS* params_record_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record || (*record)->fixed_size < int32_t(sizeof(QM_COMPRESSION_PARAMS))) return nullptr;
    return reinterpret_cast<const QM_COMPRESSION_PARAMS*>(*record);
}

// Only looks the record up and adds none, unlike qm_quicktime_movie_options_get_f, so reading the
// options for an export leaves the directory as it was.
const QM_QUICKTIME_MOVIE_OPTIONS_TYPE* movie_options_of(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = directory ? dt_data_element_hndl_find_f(directory, QM_MOVIE_OPTIONS_KIND, 0)
                                                    : nullptr;
    if (!record || (*record)->fixed_size < int32_t(sizeof(QM_QUICKTIME_MOVIE_OPTIONS_TYPE))) return nullptr;
    return reinterpret_cast<const QM_QUICKTIME_MOVIE_OPTIONS_TYPE*>(*record);
}

void report(const std::string& reason)
{
    // The reason goes in as an argument, not as the format, because it can hold a path with a
    // percent sign.
    em_error_report_with_string("%s", reason.c_str());
}

} // namespace

double qm_computed_frame_rate_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    // In-betweens are extra frames after each dance frame: 30 frames per second with 1 in-between
    // gives 30 x 2 = 60. Without options the rate is 0.
    return double(float((*options)->frames_per_second_float * float((*options)->inbetween_frames + 1)));
}

namespace {

// A new choice: H.264 at normal quality in millions of colours at the computed rate,
// with the codec, quality and depth of the preferences' choice when there is one.
qm_SCParams default_params(int32_t computed_rate)
{
    qm_SCParams params{};
    params.flags = 1;
    params.theCodecType = kCodecH264;
    params.spatialQuality = 512;
    params.depth = 24;
    params.frameRate = computed_rate;
    // Only these four fields come from the preferences. The frame rate stays the computed one, and
    // the key frame interval stays 0.
    if (const QM_COMPRESSION_PARAMS* preferred = params_record_of(pf_preferences_hndl_get_f(QM_COMPRESSION_PARAMS_KIND))) {
        params.theCodecType = preferred->params.theCodecType;
        params.theCodec = preferred->params.theCodec;
        params.spatialQuality = preferred->params.spatialQuality;
        params.depth = preferred->params.depth;
    }
    return params;
}

int32_t computed_rate_fixed(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    // The rate becomes 16.16 fixed point, rounded to the nearest step: 29.97 x 65536 is about
    // 1964113.9 and gives 1964114. Rates are compared in this form, so equal rates match exactly.
    return int32_t(std::lround(qm_computed_frame_rate_get_f(directory) * 65536.0));
}

} // namespace

qm_SCParams qm_compression_params_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    const int32_t computed = computed_rate_fixed(directory);
    if (const QM_COMPRESSION_PARAMS* stored = params_record_of(
            directory ? dt_data_field_hndl_get_f(directory, QM_COMPRESSION_PARAMS_KIND) : nullptr)) {
        // Works on a copy, so asking for the choice never changes the record. Example: 24 was
        // typed while the export gave 30, so old_calculated_frame_rate is 1966080 and 24 holds;
        // one in-between makes the computed rate 60 (3932160), which differs, and 60 is used.
        qm_SCParams params = stored->params;
        // A rate the user typed holds while the export gives the rate it gave then.
        if (computed != stored->old_calculated_frame_rate) params.frameRate = computed;
        return params;
    }
    return default_params(computed);
}

pl::movie_recording_settings qm_recording_settings_of_f(const qm_SCParams& params)
{
    pl::movie_recording_settings settings;
    settings.encoder = pl::movie_encoder_for_codec_type(uint32_t(params.theCodecType));
    // A stored codec type that no encoder here answers to still gives a movie, in H.264.
    if (settings.encoder.empty()) settings.encoder = "libx264";
    settings.quality = params.spatialQuality;
    settings.depth = params.depth;
    settings.key_frame_interval = params.keyFrameRate;
    // Dividing by 65536 undoes the fixed point, but not its rounding: 1964114 comes back as about
    // 29.970001, not 29.97.
    settings.rate = pl::movie_rate_exact(double(params.frameRate) / 65536.0);
    return settings;
}

QM_COMPRESSION_PARAMS** qm_compression_params_record_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, bool* made)
{
    if (made) *made = false;
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_field_hndl_get_f(directory, QM_COMPRESSION_PARAMS_KIND);
    if (params_record_of(record)) {
        auto** params = reinterpret_cast<QM_COMPRESSION_PARAMS**>(record);
        const int32_t computed = computed_rate_fixed(directory);
        // Here the record itself is changed, unlike in qm_compression_params_get_f. The remembered
        // rate is left alone, so the computed rate keeps winning on later calls until someone
        // stores a new remembered rate.
        if (computed != (*params)->old_calculated_frame_rate) (*params)->params.frameRate = computed;
        return params;
    }
    // Answering null here keeps a second record of the same kind from being added beside the short
    // one.
    if (record) return nullptr;  // a record of that kind too short to hold the choice
    record = dt_data_element_add_without_template_f(directory, -1, QM_COMPRESSION_PARAMS_KIND,
                                                    int32_t(sizeof(QM_COMPRESSION_PARAMS)), 0,
                                                    DT_ELEMENT_KIND_GENERIC);
    if (!record) return nullptr;
    // The remembered rate of a new record is 0, which differs from any real computed rate, so the
    // record follows the export's rate until a typed rate is stored together with the computed
    // one.
    auto** params = reinterpret_cast<QM_COMPRESSION_PARAMS**>(record);
    (*params)->params = default_params(computed_rate_fixed(directory));
    (*params)->old_calculated_frame_rate = 0;
    if (made) *made = true;
    return params;
}

QM_QUICKTIME_MOVIE_OPTIONS_TYPE** qm_quicktime_movie_options_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    if (!directory) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** record = fdt_filter_data_get_f(directory, QM_MOVIE_OPTIONS_KIND, 0);
    if (!record) {
        // This call takes the size without the header, while
        // dt_data_element_add_without_template_f above is given the whole structure's size.
        record = fdt_filter_data_add_f(directory, QM_MOVIE_OPTIONS_KIND, 0,
                                       int32_t(sizeof(QM_QUICKTIME_MOVIE_OPTIONS_TYPE)) - DT_DATA_HEADER_SIZE, 0);
        if (!record) return nullptr;
        // Set only on a record just added, so a soundtrack option the user has switched off is not
        // switched on again.
        reinterpret_cast<QM_QUICKTIME_MOVIE_OPTIONS_TYPE*>(*record)->merge_sound_track = 1;
    }
    // Checked for found and added records alike, since callers write to the fields through the
    // result.
    if ((*record)->fixed_size < int32_t(sizeof(QM_QUICKTIME_MOVIE_OPTIONS_TYPE))) return nullptr;
    return reinterpret_cast<QM_QUICKTIME_MOVIE_OPTIONS_TYPE**>(record);
}

qm_quicktime_movie_class::~qm_quicktime_movie_class()
{
    // A recorder destroyed in mid-recording must not leave its temporary file behind. After
    // close() or cancel() movie_ is null and nothing is left to do.
    if (movie_) cancel();
}

int16_t qm_quicktime_movie_class::initialize(const FM_FILE_IDENTIFIER_TYPE* file,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    last_error_ = 0;
    if (efo_options_hndl options = ef_export_file_options_hndl_get_f(directory)) {
        height_ = (*options)->height;
        width_ = (*options)->width;
    }
    const int16_t failed = ef_export_file_class::initialize(file, directory);
    // Without a usable record the members keep their initial values: no flattening, soundtrack
    // merged.
    if (const QM_QUICKTIME_MOVIE_OPTIONS_TYPE* movie = movie_options_of(directory)) {
        flatten_ = movie->flatten;
        merge_sound_track_ = movie->merge_sound_track;
    }
    file_.file_kind = 12;
    return failed;
}

int16_t qm_quicktime_movie_class::open()
{
    // A second call while open starts no new recording, which would lose the running one and its
    // temporary file; it only answers the error state.
    if (open_) return em_error_occurred_f() ? 1 : 0;
    // The choice is read here rather than in initialize(), so the recording uses what the
    // directory holds when it starts.
    settings_ = qm_recording_settings_of_f(qm_compression_params_get_f(directory_));
    settings_.index_first = flatten_ != 0;
    if (merge_sound_track_) {
        // The sound of the movie the dance is clocked by, from where the first frame is.
        DT_DATA_HEADER_TYPE_STRUCT** timer = dnt_dance_timer_kind_param_hndl_get_f(document_, 2);
        auto** path = reinterpret_cast<fp_file_path_hndl>(timer ? tqm_timer_quicktime_movie_file_path_get_f(timer)
                                                                 : nullptr);
        FM_FILE_IDENTIFIER_TYPE sound;
        char where[1000] = "";
        // Each step needs the one before it. If the sound file cannot be located, sound_path stays
        // empty and the recording goes on without it.
        if (path && fp_file_path_update_e(path) == 1 && fp_file_path_indentifier_get_f(path, &sound) &&
            fm_file_identifier_path_get_f(&sound, where, sizeof where)) {
            settings_.sound_path = where;
            const int32_t rate = dn_dance_frame_rate_get_f(document_);
            // The dance's rate is in frames per minute, hence 60000000 microseconds: frame 90 at
            // 1800 per minute starts at 90 x 60000000 / 1800 = 3000000, three seconds in. The
            // product, 5400000000 here, needs the 64-bit type.
            if (rate > 0)
                settings_.sound_start_microseconds = int64_t(start_frame_get_f()) * 60000000 / rate;
        }
    }
    char destination[1000] = "";
    if (!fm_file_identifier_path_get_f(&file_, destination, sizeof destination)) {
        // An error already posted tells the cause better, so it is not followed by this general
        // one.
        if (!em_error_occurred_f()) report("the movie's folder cannot be found");
        return 1;
    }
    // A unique name in the destination's folder, so that the finished movie can take
    // the destination's place in one rename.
    std::string pattern = std::string(destination) + ".XXXXXX";
    // mkstemp creates the file and writes the chosen letters over the X's in place, so from here
    // on pattern is the real path. Only the name is needed, so the descriptor is closed again.
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        report(std::string("the movie cannot be written beside \"") + destination + "\"");
        return 1;
    }
    ::close(descriptor);
    // Starting from a copy of the destination keeps its folder; only the name changes. cancel()
    // and the final replacement in close() find the file through this identifier.
    temporary_ = file_;
    fmi_file_identifier_name_set_f(&temporary_, pattern.substr(pattern.find_last_of('/') + 1).c_str());
    std::string reason;
    movie_ = pl::movie_recording_open(pattern, width_, height_, settings_, &reason);
    if (!movie_) {
        // With movie_ null the destructor will not call cancel(), so the empty file has to be
        // removed here.
        std::remove(pattern.c_str());
        report("the movie cannot be recorded: " + reason);
        return 1;
    }
    open_ = 1;
    return 0;
}

int16_t qm_quicktime_movie_class::record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE**, AN_OBJECT_RECTS_TYPE**,
                                               void*, void* drawing_buffer, unsigned char)
{
    // The changed rectangles and the background buffer are not used; the frame is taken from the
    // drawing buffer alone.
    return drawing_buffer_record_f(rect, drawing_buffer);
}

int16_t qm_quicktime_movie_class::pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, gm_2d_rect_type*)
{
    if (em_error_occurred_f()) return 3;
    if (!movie_) return 3;
    // A frame that cannot be converted sets no error here, but it is not counted either, so
    // close() finds fewer frames than the range has and drops the movie.
    if (!ime_frame_picture_get_f(frame, width_, height_, picture_)) return 1;
    std::string reason;
    if (!pl::movie_recording_frame(movie_, picture_, &reason)) {
        last_error_ = 1;
        report("a frame of the movie cannot be recorded: " + reason);
        return 3;
    }
    // Copied only once the frame is encoded, and needed because the next frame overwrites
    // picture_. close() makes the thumbnail from it.
    if (pl::movie_recording_frame_count(movie_) == 1) first_picture_ = picture_;
    return 0;
}

void qm_quicktime_movie_class::cancel()
{
    // close() also comes here after it has cleared movie_; what remains then is to remove the
    // temporary file.
    pl::movie_recording_cancel(movie_);
    movie_ = nullptr;
    char temporary[1000] = "";
    // The name is empty until open() has chosen one, so a cancel before that removes nothing.
    if (temporary_.file_name[0] && fm_file_identifier_path_get_f(&temporary_, temporary, sizeof temporary))
        std::remove(temporary);
    open_ = 0;
}

int16_t qm_quicktime_movie_class::close()
{
    if (!movie_) return ef_export_file_class::close();
    // A recording stopped by an error, or by the user before the range's end, keeps the
    // old file and leaves no partial one.
    if (em_error_occurred_f() || pl::movie_recording_frame_count(movie_) < total_frames_get_f()) {
        // A play that ended before any frame came is no stop of the user's: nothing was
        // written, and the user is told so.
        if (!em_error_occurred_f() && pl::movie_recording_frame_count(movie_) == 0) {
            report("no frame of the dance was recorded, so no movie was written");
            last_error_ = 1;
        }
        cancel();
        ef_export_file_class::close();
        // A stop by the user is no error: 40 frames of a range of 100 are dropped and the answer
        // is 0, unless last_error_ was set earlier.
        return last_error_;
    }
    std::string reason;
    const bool finished = pl::movie_recording_close(movie_, &reason);
    // Cleared whether or not the finish succeeded, so that neither cancel() below nor the
    // destructor uses the finished recorder again.
    movie_ = nullptr;
    if (!finished) {
        cancel();
        report("the movie cannot be finished: " + reason);
        last_error_ = 1;
    } else if (fm_file_replace_e(&temporary_, &file_)) {  // the error flag
        cancel();
        last_error_ = 1;
    } else {
        // File browsers show the movie by its first frame.
        std::string thumbnail;
        // A missing thumbnail does not fail the export, since the movie is already in place.
        if (pl::still_image_thumbnail(first_picture_, FMP_THUMBNAIL_SIZE, &thumbnail))
            fmp_file_preview_picture_add(&file_, thumbnail.data(), int32_t(thumbnail.size()));
    }
    ef_export_file_class::close();
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory_);
    // Cancelled recordings have returned above, so only a movie that was put in place is opened,
    // and only when the program has set the hook.
    if (last_error_ == 0 && options && (*options)->open_after_export && ef_hooks.movie_open)
        ef_hooks.movie_open(&file_);
    return last_error_;
}

int32_t mof_movie_dialog_initialize_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, void* panel, int16_t first_item)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) {
        if (!directory) return 0;
        auto** made = reinterpret_cast<efo_options_hndl>(dt_data_create_f(DT_DATA_KIND_EXPORT_FILE_OPTIONS, 0, 0));
        if (!made) return 0;
        if (dt_data_element_hndl_insert_e(directory, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(made), -1)) {
            // The insertion failed, so the directory does not hold the new options and they must
            // be disposed of here.
            dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(made));
            return 0;
        }
        ef_export_file_options_hndl_initialize(made, -1, -1);
        options = made;
    }
    pdm_item_value_set(panel, int16_t(first_item + MOF_ITEM_OPEN_AFTER_EXPORT), (*options)->open_after_export ? 1 : 0);
    // If the movie options cannot be had, their two check boxes are left as they are and the panel
    // still counts as set up.
    if (QM_QUICKTIME_MOVIE_OPTIONS_TYPE** movie = qm_quicktime_movie_options_get_f(directory)) {
        pdm_item_value_set(panel, int16_t(first_item + MOF_ITEM_FLATTEN), (*movie)->flatten ? 1 : 0);
        pdm_item_value_set(panel, int16_t(first_item + MOF_ITEM_MERGE_SOUND_TRACK),
                           (*movie)->merge_sound_track ? 1 : 0);
    }
    return 1;
}

int32_t mof_movie_dialog_item_hit_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, void* panel, int16_t first_item,
                                    const int16_t* item)
{
    if (!item) return 0;
    // Items are counted from the panel's first one: with first_item 20, a hit on item 22 is the
    // flatten box.
    switch (*item - first_item) {
    case MOF_ITEM_COMPRESSION: {
        pl::still_image picture;
        const bool has_picture = qm_compression_test_picture_get_f(picture);
        // The answer is not used: OK, Cancel and a dialog that could not be shown all return 1.
        // Without a picture from the front window the dialog runs without a preview picture.
        qm_compression_dialog_do_f(directory, has_picture ? &picture : nullptr);
        return 1;
    }
    case MOF_ITEM_OPEN_AFTER_EXPORT: {
        efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
        if (!options) return 0;
        (*options)->open_after_export = (*options)->open_after_export ? 0 : 1;
        pdm_item_value_set(panel, *item, (*options)->open_after_export);
        return 0;
    }
    case MOF_ITEM_FLATTEN:
    case MOF_ITEM_MERGE_SOUND_TRACK: {
        QM_QUICKTIME_MOVIE_OPTIONS_TYPE** movie = qm_quicktime_movie_options_get_f(directory);
        if (!movie) return 0;
        uint8_t value;
        // The chained assignment stores the toggled option and keeps the same value for the check
        // box, so the two cannot differ.
        if (*item - first_item == MOF_ITEM_FLATTEN) value = (*movie)->flatten = (*movie)->flatten ? 0 : 1;
        else value = (*movie)->merge_sound_track = (*movie)->merge_sound_track ? 0 : 1;
        pdm_item_value_set(panel, *item, value);
        return 0;
    }
    default:
        return 0;
    }
}

int32_t mof_movie_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void*, void*, void*,
                                  void*)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = fdt_filter_export_file_directory_get_f(a1);
    switch (selector) {
    // The first item's number travels inside the pointer argument itself, so it is converted back
    // and not dereferenced; for message 4, a4 really points to the item hit.
    case 1: return mof_movie_dialog_initialize_f(directory, a2, int16_t(reinterpret_cast<intptr_t>(a3)));
    case 4:
        return mof_movie_dialog_item_hit_f(directory, a2, int16_t(reinterpret_cast<intptr_t>(a3)),
                                           static_cast<const int16_t*>(a4));
    case 5: return 1;
    case 7: return 0;
    default: return FLT_NOT_HANDLED;
    }
}

void qm_movie_format_register(int32_t media_version)
{
    if (media_version == 0) return;
    // Makes a repeated call harmless: the format is registered once.
    if (flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE)) return;
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE, 0, 412, "Movie", mof_movie_output_filter_f,
                                 MOF_PANEL_TEMPLATE, 0, nullptr);
    // The extension is set only when the file format was added by this call.
    if (ffr_file_format_add_f(EF_FORMAT_MOVIE, "Movie")) {
        ffr_file_format_extension_set_f(EF_FORMAT_MOVIE, "mov");
    }
}
