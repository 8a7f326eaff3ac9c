// Choosing a dance's soundtrack: a movie or sound file, a MIDI file, or a track of the
// audio CD in the drive. The choice is stored in the dance's soundtrack parameters
// (the kind-2 parameter directory of its clock record).
#pragma once

#include <cstdint>

#include "dt_data.h"
#include "fm_files.h"

constexpr int32_t MDC_FORMAT_MIDI = int32_t(fourcc("Midi"));
constexpr int32_t MDC_FORMAT_CD_TRACK = int32_t(fourcc("trak"));
constexpr int32_t MDC_FORMAT_CD_VOLUME = int32_t(fourcc("CDRM"));

// Asks for a soundtrack (in CD mode a track of the audio CD) and stores it as the
// parameters' soundtrack path; true when one was chosen. Nothing changes otherwise;
// a missing drive or disc is said on the error stack.
bool mdc_movie_dialog_choose_do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode, int32_t file_format);
// Asks for a file of the format ('Midi': MIDI files; otherwise movies and sounds) and
// stores it as the soundtrack path; true when one was chosen.
bool mdc_movie_choose_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, int32_t file_format);
// The audio CD in the drive as a folder identifier; false without a drive holding one.
bool mdc_find_cd_f(FM_FILE_IDENTIFIER_TYPE* out);
// Whether the path record names an audio CD track.
bool mdc_cd_track_is_f(DT_DATA_HEADER_TYPE_STRUCT** path);
// The path that stands for track `number` of the disc in `device`.
void mdc_cd_track_path_get(const char* device, int32_t number, char* out, int32_t size);
