// Movie export: the "Movie" recorder format ('MooV') and the recorder that encodes every
// recorded frame as one frame of a QuickTime movie (H.264 unless the dance's or the
// preferences' compression choice says otherwise), at the exact rate of the recording,
// with the sound of the dance's movie soundtrack copied from the start frame's time.
// The movie is written to a temporary file beside the destination and put in place when
// it is complete, so a failed or cancelled export leaves an older file whole.
#pragma once

#include <cstdint>

#include "dip_device_independent_pxmp.h"
#include "ef_export_file_recorders.h"
#include "pl_media.h"

constexpr int32_t QM_COMPRESSION_PARAMS_KIND = int32_t(fourcc("QMCp"));
constexpr int32_t QM_MOVIE_OPTIONS_KIND = int32_t(fourcc("QMOP"));

#pragma pack(push, 2)
// The compression choice: the codec type ('avc1', 'rle ', 'png ', 'jpeg'), a quality of
// 0 to 1024, the depth, the frame rate (16.16) and the frames between key frames.
struct qm_SCParams {
    int32_t flags;
    int32_t theCodecType;
    int32_t theCodec;
    int32_t spatialQuality;
    int32_t temporalQuality;
    int16_t depth;
    int32_t frameRate;
    int32_t keyFrameRate;
    int32_t reserved1;
    int32_t reserved2;
};
struct QM_COMPRESSION_PARAMS {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    qm_SCParams params;
    int32_t old_calculated_frame_rate;
};
struct QM_QUICKTIME_MOVIE_OPTIONS_TYPE {
    DT_DATA_HEADER_TYPE_STRUCT data_header;
    uint8_t flatten;
    uint8_t merge_sound_track;
    char unused[30];
};
#pragma pack(pop)
static_assert(sizeof(qm_SCParams) == 38);
static_assert(sizeof(QM_COMPRESSION_PARAMS) == 126);
static_assert(sizeof(QM_QUICKTIME_MOVIE_OPTIONS_TYPE) == 116);

// The compression choice an export uses: the directory's 'QMCp' record when it has one
// (its frame rate replaced by the computed one once the computed rate has changed since
// the user typed it), else the defaults (H.264, quality 512, depth 24, the computed
// rate) with codec, quality and depth taken from a 'QMCp' record of the preferences.
qm_SCParams qm_compression_params_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// The encoder settings of a compression choice (H.264 when its codec has no encoder);
// no soundtrack, the index at the end.
pl::movie_recording_settings qm_recording_settings_of_f(const qm_SCParams& params);
// The computed movie frame rate of the options: frames per second x (in-betweens + 1).
double qm_computed_frame_rate_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);

class qm_quicktime_movie_class : public ef_export_file_pixel_map_class {
public:
    int16_t initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** directory) override;
    // Creates the temporary movie beside the destination; the error flag.
    int16_t open() override;
    // Finishes the movie and puts it in place of the destination (0), or removes it and
    // answers the error (the reason posted).
    int16_t close() override;
    int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** current_rects,
                         AN_OBJECT_RECTS_TYPE** previous_rects, void* background_buffer, void* drawing_buffer,
                         unsigned char first_frame) override;
    // One frame: 0 encoded, 1 the frame cannot be converted, 3 after an error.
    int16_t pixmap_frame_record_f(DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* pixmap, gm_2d_rect_type* rect) override;
    // Ends the recording without a movie: the temporary file goes, the destination stays.
    void cancel();
    const pl::movie_recording_settings& settings_get_f() const { return settings_; }

protected:
    ~qm_quicktime_movie_class() override;

private:
    pl::MovieRecorder* movie_ = nullptr;
    pl::movie_recording_settings settings_;
    FM_FILE_IDENTIFIER_TYPE temporary_{};
    pl::still_image picture_;
    pl::still_image first_picture_;  // the movie's thumbnail
    uint8_t flatten_ = 0;
    uint8_t merge_sound_track_ = 1;
    int16_t last_error_ = 0;
};

// The movie options of the directory ('QMOP', id 0): its own, else a copy of the
// preferences' record, else a new one (no flattening, soundtrack merged). Null when
// none can be added.
QM_QUICKTIME_MOVIE_OPTIONS_TYPE** qm_quicktime_movie_options_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
// The directory's 'QMCp' record, made with the defaults (and the preferences' codec,
// quality and depth) and appended when it has none; `made` says whether it was. Null
// when it cannot be made.
QM_COMPRESSION_PARAMS** qm_compression_params_record_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, bool* made);

// The items of the option panel, counted from its first item.
enum : int16_t {
    MOF_ITEM_COMPRESSION = 0,
    MOF_ITEM_OPEN_AFTER_EXPORT = 1,
    MOF_ITEM_FLATTEN = 2,
    MOF_ITEM_MERGE_SOUND_TRACK = 3,
};
constexpr int16_t MOF_PANEL_TEMPLATE = 2701;

// Shows the options on the panel, adding the export options when the directory has
// none; 1, or 0 when they cannot be added.
int32_t mof_movie_dialog_initialize_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, void* panel, int16_t first_item);
// The compression button runs the compression dialog (1); the check boxes toggle their
// option and show it (0).
int32_t mof_movie_dialog_item_hit_f(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, void* panel, int16_t first_item,
                                    const int16_t* item);
// The filter function of the movie format: messages 1 and 4 drive the option panel; 5
// answers 1 (the dimensions are shown), 7 answers 0 (the in-betweens too); else 5.
int32_t mof_movie_output_filter_f(int32_t selector, void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                                  void* a7, void* a8);
// Registers the movie format ('MooV', "Movie", icon 412, panel 2701) when the media layer
// reports a non-zero version.
void qm_movie_format_register(int32_t media_version);
