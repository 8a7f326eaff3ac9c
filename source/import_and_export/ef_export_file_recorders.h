// The recorders of an export: a recorder is attached to the playback of a dance and is
// handed every frame of the exported range. `ef_export_file_class` binds it to its
// destination file, to the export options and to the exported document;
// `ef_export_file_pixel_map_class` is the base of the writers of pictures (movies, image
// sequences) and `ef_export_file_data_class` the base of the writers of one data file.
// Recorders are made with `new` (zero-filled; null when memory ran out, the error on the
// stack) and ended by `dispose`, which closes the destination first.
#pragma once

#include <cstdint>

#include "da_dance_recorder.h"
#include "efo_export_file_options.h"
#include "fm_files.h"

class ef_export_file_class : public da_dance_recorder_class {
public:
    // Binds the recorder to the destination and the options (not owned): clears the
    // open flag, keeps the options' frames per second and the negation of their
    // "only record changes", and remembers the file's name as the base file name. The
    // error flag.
    virtual int16_t initialize(const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** directory);
    // The base has nothing to open; the error flag.
    virtual int16_t open();
    // Clears the open flag; the error flag.
    virtual int16_t close();
    // Closes when open, then, unless an error is pending, renames the destination and
    // opens it again. The base file name stays.
    virtual void reopen(const char* name);
    void dispose() override;

    void document_set(int32_t document) { document_ = document; }
    int32_t document_get_f() const { return document_; }
    // The destination's name (at most 255 bytes); the base file name stays.
    void file_name_set(const char* name);
    // The name the recorder was initialised with, at most `size` bytes with the end.
    void base_file_name_get(char* buffer, int16_t size);
    const FM_FILE_IDENTIFIER_TYPE& file_get_f() const { return file_; }
    bool open_get_f() const { return open_ != 0; }
    bool record_every_frame_get_f() const { return record_every_frame_ != 0; }
    int16_t frames_per_second_get_f() const { return frames_per_second_; }

    DT_DATA_DIRECTORY_TYPE_STRUCT** export_file_directory_hndl_get_f() const { return directory_; }
    efo_options_hndl export_file_options_hndl_get_f() const;
    // The options' values, read at each call (0 without options).
    int32_t start_frame_get_f() const;
    int32_t end_frame_get_f() const;
    int32_t last_key_frame_get_f() const;
    int16_t inbetween_frames_get_f() const;
    // The number of frames the export records: (end - start) x (in-betweens + 1) + 1.
    int32_t total_frames_get_f() const;

protected:
    ~ef_export_file_class() override = default;

    uint8_t open_;
    uint8_t record_every_frame_;
    int16_t frames_per_second_;
    FM_FILE_IDENTIFIER_TYPE file_;
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory_;
    char base_file_name_[256];
    int32_t document_;
};

class ef_export_file_pixel_map_class : public ef_export_file_class {
public:
    // Records nothing; answers the error state (non-zero stops the playback).
    int16_t record_frame(gm_2d_rect_type* rect, AN_OBJECT_RECTS_TYPE** current_rects,
                         AN_OBJECT_RECTS_TYPE** previous_rects, void* background_buffer, void* drawing_buffer,
                         unsigned char first_frame) override;

protected:
    ~ef_export_file_pixel_map_class() override = default;
    // A 2D view's frame for the picture writers: the off-screen buffer becomes a
    // device-independent pixmap handed to pixmap_frame_record_f. No buffer reports -108;
    // 3 when it cannot be converted, else that call's answer.
    int16_t drawing_buffer_record_f(gm_2d_rect_type* rect, void* drawing_buffer);
};

class ef_export_file_data_class : public ef_export_file_class {
public:
    // Creates the destination and opens it for reading and writing; on failure the
    // pending error names the destination. Nothing when already open.
    int16_t open() override;
    // Closes the destination when open. Closing an unopened recorder does nothing.
    int16_t close() override;
    int32_t file_reference_get_f() const { return file_reference_; }

protected:
    ~ef_export_file_data_class() override = default;

    int32_t file_reference_;
};
