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
#include "fp_file_path.h"
#include "ime_image_export.h"
#include "os_off_screen.h"
#include "pf_preferences.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tim_timer.h"

namespace {

constexpr int32_t kCodecH264 = int32_t(fourcc("avc1"));

const QM_COMPRESSION_PARAMS* params_record_of(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record || (*record)->fixed_size < int32_t(sizeof(QM_COMPRESSION_PARAMS))) return nullptr;
    return reinterpret_cast<const QM_COMPRESSION_PARAMS*>(*record);
}

const QM_QUICKTIME_MOVIE_OPTIONS_TYPE* movie_options_of(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = directory ? dt_data_element_hndl_find_f(directory, QM_MOVIE_OPTIONS_KIND, 0)
                                                    : nullptr;
    if (!record || (*record)->fixed_size < int32_t(sizeof(QM_QUICKTIME_MOVIE_OPTIONS_TYPE))) return nullptr;
    return reinterpret_cast<const QM_QUICKTIME_MOVIE_OPTIONS_TYPE*>(*record);
}

void report(const std::string& reason)
{
    em_error_report_with_string("%s", reason.c_str());
}

} // namespace

double qm_computed_frame_rate_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory);
    if (!options) return 0;
    return double(float((*options)->frames_per_second_float * float((*options)->inbetween_frames + 1)));
}

qm_SCParams qm_compression_params_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
{
    const int32_t computed = int32_t(std::lround(qm_computed_frame_rate_get_f(directory) * 65536.0));
    if (const QM_COMPRESSION_PARAMS* stored = params_record_of(
            directory ? dt_data_field_hndl_get_f(directory, QM_COMPRESSION_PARAMS_KIND) : nullptr)) {
        qm_SCParams params = stored->params;
        // A rate the user typed holds while the export gives the rate it gave then.
        if (computed != stored->old_calculated_frame_rate) params.frameRate = computed;
        return params;
    }
    qm_SCParams params{};
    params.flags = 1;
    params.theCodecType = kCodecH264;
    params.spatialQuality = 512;
    params.depth = 24;
    params.frameRate = computed;
    if (const QM_COMPRESSION_PARAMS* preferred = params_record_of(pf_preferences_hndl_get_f(QM_COMPRESSION_PARAMS_KIND))) {
        params.theCodecType = preferred->params.theCodecType;
        params.theCodec = preferred->params.theCodec;
        params.spatialQuality = preferred->params.spatialQuality;
        params.depth = preferred->params.depth;
    }
    return params;
}

qm_quicktime_movie_class::~qm_quicktime_movie_class()
{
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
    if (const QM_QUICKTIME_MOVIE_OPTIONS_TYPE* movie = movie_options_of(directory)) {
        flatten_ = movie->flatten;
        merge_sound_track_ = movie->merge_sound_track;
    }
    file_.file_kind = 12;
    return failed;
}

int16_t qm_quicktime_movie_class::open()
{
    if (open_) return em_error_occurred_f() ? 1 : 0;
    const qm_SCParams params = qm_compression_params_get_f(directory_);
    settings_ = pl::movie_recording_settings{};
    settings_.encoder = pl::movie_encoder_for_codec_type(uint32_t(params.theCodecType));
    if (settings_.encoder.empty()) settings_.encoder = "libx264";
    settings_.quality = params.spatialQuality;
    settings_.depth = params.depth;
    settings_.key_frame_interval = params.keyFrameRate;
    settings_.rate = pl::movie_rate_exact(double(params.frameRate) / 65536.0);
    settings_.index_first = flatten_ != 0;
    if (merge_sound_track_) {
        // The sound of the movie the dance is clocked by, from where the first frame is.
        DT_DATA_HEADER_TYPE_STRUCT** timer = dnt_dance_timer_kind_param_hndl_get_f(document_, 2);
        auto** path = reinterpret_cast<fp_file_path_hndl>(timer ? tqm_timer_quicktime_movie_file_path_get_f(timer)
                                                                 : nullptr);
        FM_FILE_IDENTIFIER_TYPE sound;
        char where[1000] = "";
        if (path && fp_file_path_update_e(path) == 1 && fp_file_path_indentifier_get_f(path, &sound) &&
            fm_file_identifier_path_get_f(&sound, where, sizeof where)) {
            settings_.sound_path = where;
            const int32_t rate = dn_dance_frame_rate_get_f(document_);
            if (rate > 0)
                settings_.sound_start_microseconds = int64_t(start_frame_get_f()) * 60000000 / rate;
        }
    }
    char destination[1000] = "";
    if (!fm_file_identifier_path_get_f(&file_, destination, sizeof destination)) {
        if (!em_error_occurred_f()) report("the movie's folder cannot be found");
        return 1;
    }
    // A unique name in the destination's folder, so that the finished movie can take
    // the destination's place in one rename.
    std::string pattern = std::string(destination) + ".XXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) {
        report(std::string("the movie cannot be written beside \"") + destination + "\"");
        return 1;
    }
    ::close(descriptor);
    temporary_ = file_;
    fmi_file_identifier_name_set_f(&temporary_, pattern.substr(pattern.find_last_of('/') + 1).c_str());
    std::string reason;
    movie_ = pl::movie_recording_open(pattern, width_, height_, settings_, &reason);
    if (!movie_) {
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
    return drawing_buffer_record_f(rect, drawing_buffer);
}

int16_t qm_quicktime_movie_class::pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame, gm_2d_rect_type*)
{
    if (em_error_occurred_f()) return 3;
    if (!movie_) return 3;
    if (!ime_frame_picture_get_f(frame, width_, height_, picture_)) return 1;
    std::string reason;
    if (!pl::movie_recording_frame(movie_, picture_, &reason)) {
        last_error_ = 1;
        report("a frame of the movie cannot be recorded: " + reason);
        return 3;
    }
    return 0;
}

void qm_quicktime_movie_class::cancel()
{
    pl::movie_recording_cancel(movie_);
    movie_ = nullptr;
    char temporary[1000] = "";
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
        cancel();
        ef_export_file_class::close();
        return last_error_;
    }
    std::string reason;
    const bool finished = pl::movie_recording_close(movie_, &reason);
    movie_ = nullptr;
    if (!finished) {
        cancel();
        report("the movie cannot be finished: " + reason);
        last_error_ = 1;
    } else if (!fm_file_replace_e(&temporary_, &file_)) {
        cancel();
        last_error_ = 1;
    }
    ef_export_file_class::close();
    efo_options_hndl options = ef_export_file_options_hndl_get_f(directory_);
    if (last_error_ == 0 && options && (*options)->open_after_export && ef_hooks.movie_open)
        ef_hooks.movie_open(&file_);
    return last_error_;
}

int32_t mof_movie_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                  void* a7, void* a8)
{
    // The panel's answers are the image sequences' until the compression dialog exists.
    return ime_image_export_output_filter_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
}

void qm_movie_format_register(int32_t media_version)
{
    if (media_version == 0) return;
    if (flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE)) return;
    // No option panel until its template and the compression dialog it opens exist: a
    // panel id without a template made the Export dialog fail whenever Movie was chosen.
    flt_filter_format_register_e(EF_FILTER_KIND_RECORDER, EF_FORMAT_MOVIE, 0, 412, "Movie", mof_movie_output_filter_f,
                                 0, 0, nullptr);
    if (ffr_file_format_add_f(EF_FORMAT_MOVIE, "Movie")) {
        ffr_file_format_extension_set_f(EF_FORMAT_MOVIE, "mov");
    }
}
