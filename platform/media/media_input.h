// Inside the media layer only: opening a file for FFmpeg from the file itself, never
// through another protocol, and never as a format that reads other files or takes any
// text (playlists, concatenation lists, subtitles, text art).
#pragma once

#include <cstdint>
#include <string>

struct AVFormatContext;

namespace pl {

// The file opened with its streams read; null with the reason.
AVFormatContext* media_input_open(const std::string& path, std::string* error);
void media_input_close(AVFormatContext* context);

// FFmpeg's text for an error code.
std::string media_error_text(int code);
// Sets the reason (when asked for) and answers false.
bool media_fail(std::string* error, const std::string& text);

// Sound encoded as stereo AAC into a new stream of a movie being written (added before
// its header is written), at the sample rate given (the mix's when that is not usable).
struct AacSound;
AacSound* aac_sound_open(AVFormatContext* out, int sample_rate, std::string* error);
int aac_sound_rate(const AacSound* sound);
// Appends `samples` samples of the file's sound from sample `start` on (in the sound's
// own rate), silence where the file has none.
bool aac_sound_file_put(AacSound* sound, const std::string& path, int64_t start, int64_t samples,
                        std::string* error);
// Appends `count` samples of each channel, given at aac_sound_rate (live sound).
bool aac_sound_samples_put(AacSound* sound, const float* left, const float* right, int count, std::string* error);
// The samples handed to the encoder so far.
int64_t aac_sound_samples_written(const AacSound* sound);
// Encodes what is left; the sound is then complete.
bool aac_sound_finish(AacSound* sound, std::string* error);
void aac_sound_free(AacSound* sound);

} // namespace pl
