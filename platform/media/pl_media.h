// The media layer. Still images read through Qt's image I/O (PNG, JPEG, BMP, GIF and
// TIFF where their plug-ins are present), handed over as the program's 32-bit pixels.
//
// Sound output and soundtracks. One audio output for the whole program (SDL2): every
// sound is a stream mixed into it, read only by the output's own callback. A
// soundtrack is a file decoded by FFmpeg, or a Standard MIDI File rendered by
// FluidSynth with the installed General MIDI SoundFont, into a ring buffer that the
// main thread tops up in short, bounded steps. Its time is the number of sample frames
// played, so a clock that reads it follows the sound that was heard.
//
// Without an output device the mix is consumed silently at real-time pace, so every
// clock behaves the same; the first open then answers a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// The mix's sample rate (frames per second).
constexpr int32_t AUDIO_SAMPLE_RATE = 44100;

// Opens the output once (later calls answer the first result). False when no device
// could be opened: sound is then consumed silently in real time, and `warning` (when
// given) says so the first time only.
bool audio_open(std::string* warning);
// Whether a device plays the mix (false after audio_open fell back to silence).
bool audio_device_present();
// Closes the output and forgets every stream (tests, and the end of the program).
void audio_close();

// A one-shot sound of 16-bit mono samples at `sample_rate` (speech), mixed in from now.
// Its id, 0 when it could not be queued.
uint32_t audio_clip_play(const int16_t* samples, size_t count, int32_t sample_rate);
// Stops a clip early; unknown or finished ids are ignored.
void audio_clip_stop(uint32_t id);
// Whether the clip is still sounding.
bool audio_clip_playing(uint32_t id);

class Soundtrack;

// Opens a soundtrack file (any audio or movie file FFmpeg reads, or a MIDI file), paused
// at time 0 with some sound decoded ahead. Null with the reason in `error` when it
// cannot be played (no audio stream, unreadable, a MIDI file without a SoundFont).
Soundtrack* soundtrack_open(const std::string& path, std::string* error);
void soundtrack_close(Soundtrack* track);
// Time units per second of the soundtrack's time (the mix's sample rate).
int32_t soundtrack_time_scale(const Soundtrack* track);
// Frames played since time 0 (moves only while the soundtrack plays and is heard).
int64_t soundtrack_time_get(const Soundtrack* track);
// Moves to the time: what was decoded ahead is dropped and decoding goes on from there.
// False with the reason when the file cannot be positioned.
bool soundtrack_time_set(Soundtrack* track, int64_t time, std::string* error);
void soundtrack_start(Soundtrack* track);
void soundtrack_stop(Soundtrack* track);
bool soundtrack_playing(const Soundtrack* track);
// Played to its end: the file is exhausted and everything decoded has been played.
bool soundtrack_done(const Soundtrack* track);
// Decodes ahead for at most `budget_microseconds` of work (or until enough is queued).
void soundtrack_top_up(Soundtrack* track, int32_t budget_microseconds);
// Whether the file is rendered from MIDI.
bool soundtrack_is_midi(const Soundtrack* track);

// The General MIDI SoundFont used for MIDI soundtracks, empty when none is installed.
std::string soundfont_path();

// The largest MIDI file opened, in bytes; a bigger one is refused before it is read.
constexpr uint64_t midi_file_bytes_max = uint64_t(16) << 20;

// Whether the bytes are a whole Standard MIDI File: a header of a known format, as many
// tracks as it says, and every chunk, event and length inside the bytes. False with
// "the MIDI file is damaged: ..." in `error` when not; a soundtrack is never opened from
// such a file.
bool midi_bytes_check(const uint8_t* bytes, size_t size, std::string* error);

} // namespace pl

namespace pl {
// The files tried, in order, for the SoundFont; an empty list restores the installed
// package's places (tests use this to see what happens without one).
void soundfont_candidates_set(const std::vector<std::string>& paths);
// A still image: 4 bytes a pixel in the order alpha, red, green, blue, rows top down,
// `row_bytes` = 4 x width.
struct still_image {
    int32_t width = 0;
    int32_t height = 0;
    int32_t row_bytes = 0;
    std::vector<uint8_t> pixels;
};

// The largest image read, in pixels; a bigger one is refused before it is decoded.
constexpr int64_t still_image_pixels_max = int64_t(1) << 26;
// The pixel bytes (4 a pixel) any picture file may declare; past them a file must hold
// at least 1/4096 of what its pixels take (more than the best compression of a plain
// picture gives), or it is refused before it is decoded.
constexpr int64_t still_image_bytes_any_file = int64_t(1) << 20;
constexpr int64_t still_image_bytes_per_file_byte = 4096;

// Reads the first image of the file; false with a reason in `error` when the file cannot
// be read, is no image of a known format, or is larger than still_image_pixels_max or
// than its file's budget (still_image_bytes_any_file). `recognised`, when given, tells
// whether a reader took the file for one of its own (a damaged or truncated picture is
// recognised, a text is not).
bool still_image_read(const std::string& path, still_image& out, std::string& error, bool* recognised = nullptr);

// The names of the image formats the installed image plug-ins can read ("png", "jpeg", …),
// lower case, each once.
std::vector<std::string> still_image_formats();

// Writes the image into the file in the named format (one of still_image_write_formats()),
// replacing what the file held; every pixel is written opaque (our pixels' alpha byte is
// cleared, never coverage). False with a reason in `error` when the image is malformed or
// the file cannot be written.
bool still_image_write(const std::string& path, const still_image& image, const std::string& format,
                       std::string& error);

// A thumbnail of a PNG image: the image with a one-pixel black frame drawn along its
// edges, scaled down (never up) so that neither side passes `max_side`, keeping its
// proportions, as PNG bytes. False when the bytes are not a readable image, hold more
// than still_image_pixels_max pixels, or `max_side` is below 1.
bool png_thumbnail(const std::string& png, int max_side, std::string* thumbnail);
// The same thumbnail of a picture; false when the picture is malformed or too large.
bool still_image_thumbnail(const still_image& image, int max_side, std::string* thumbnail);

// The names of the image formats the installed image plug-ins can write, lower case,
// each once.
std::vector<std::string> still_image_write_formats();

// One image format as the installed plug-ins offer it: the names that read or write the
// same MIME type ("jpeg", "jpg") folded together, the first being the format's own name
// (the MIME subtype's when it is one of them);
// the MIME type's description and every extension (the names and the MIME type's
// suffixes, lower case, each once). A name no MIME type claims is a format by itself,
// described by its name in capitals.
struct still_image_format_group {
    std::vector<std::string> names;
    std::string mime_type;
    std::string description;
    std::vector<std::string> extensions;
};
std::vector<still_image_format_group> still_image_format_groups(bool writers);

} // namespace pl

// Movies: a file FFmpeg reads (QuickTime, MP4, AVI, Matroska, ...), opened from the file
// alone (no other protocol, no data referenced from elsewhere). Its time is counted in
// the units of the shown stream (the picture's, else the sound's): `movie_time_scale`
// units a second. Setting the time seeks to the key frame before it and decodes forward
// to the exact frame, whose picture then stays at hand.
namespace pl {

// The media version the program reports once FFmpeg is loaded, and FFmpeg's own.
constexpr int32_t MEDIA_VERSION = 0x03000000;
int32_t media_version();
std::string media_library_version();

class Movie;

// The most frames a movie may hold; a larger one is refused when it is opened.
constexpr int64_t movie_frames_max = int64_t(1) << 22;

// Null with the reason in `error` when the file is no movie (no picture and no sound,
// a text or a list of other files, damaged beyond its header).
Movie* movie_open(const std::string& path, std::string* error);
void movie_close(Movie* movie);
const std::string& movie_path(const Movie* movie);
int32_t movie_time_scale(const Movie* movie);
int64_t movie_duration(const Movie* movie);
// The picture's size; 0 x 0 for a movie of sound only.
int32_t movie_width(const Movie* movie);
int32_t movie_height(const Movie* movie);
bool movie_has_sound(const Movie* movie);
// How the file asks to be played: its movie's 'LOOP' user data turns looping on, and
// back and forth when its data begins with the 32-bit value 1. Damaged boxes on the way
// to it (sizes past the box around them or the file's end) count as no 'LOOP' data.
enum class MovieLoop { none, loop, back_and_forth };
MovieLoop movie_loop_mode(const Movie* movie);
MovieLoop movie_file_loop_mode(const std::string& path);
// The pictures' times, in order of showing, and whether each is a key frame.
int64_t movie_frame_count(const Movie* movie);
int64_t movie_frame_time(const Movie* movie, int64_t index);
bool movie_frame_is_key(const Movie* movie, int64_t index);
// The frame shown at a time: the last one starting at or before it (0 before the first),
// -1 without pictures.
int64_t movie_frame_at(const Movie* movie, int64_t time);
// The nearest picture time after `time` (forward) or before it (backward); -1 when none.
int64_t movie_next_interesting_time(const Movie* movie, int64_t time, bool forward);

int64_t movie_time_get(const Movie* movie);
// Moves to the time and decodes the picture shown there. False with the reason when
// the file cannot be positioned or decoded there (the time is then unchanged).
bool movie_time_set(Movie* movie, int64_t time, std::string* error);
// The picture at the current time (empty for sound only, or before a decode).
const still_image& movie_picture(const Movie* movie);

// A piece of a movie file for writing: its times [in, out) in that file's time scale.
struct movie_segment {
    std::string path;
    int64_t in = 0;
    int64_t out = 0;
};

// Writes the segments one after the other into a new self-contained movie file, its
// index before its data. Cuts are frame-exact: pictures are encoded again as H.264, sound
// as AAC. The format comes from the file's extension (QuickTime when unknown). False
// with the reason when a piece cannot be read or the file cannot be written; a
// half-written file is then removed.
bool movie_write(const std::vector<movie_segment>& segments, const std::string& path, std::string* error);

// A file format the movie reader knows, as FFmpeg names it: `mime_types` (comma
// separated, from a small table of the common formats where FFmpeg has none) and
// `extensions` (comma separated) may be empty. Formats that reach out to other files,
// take any text, or read devices are not listed.
struct movie_demuxer {
    std::string name;
    std::string long_name;
    std::string mime_types;
    std::string extensions;
};
std::vector<movie_demuxer> movie_demuxers();

} // namespace pl

// Recording a movie: pictures handed one by one, each one frame of an exact rate, encoded
// into a QuickTime file. Key frames are the movie's sync samples.
namespace pl {

// A frame rate as a ratio of whole numbers: 29.97 is 30000/1001, 0.5 is 1/2. 0/0 for a
// rate that is not positive.
struct movie_rate {
    int64_t numerator = 0;
    int64_t denominator = 0;
};
movie_rate movie_rate_exact(double frames_per_second);

// An encoder a recorded movie may use: the codec type a stored compression choice names
// it by ('avc1', 'rle ', 'png ', 'jpeg'), FFmpeg's encoder name and description, whether
// it loses nothing, and whether it offers a choice of depth (24 or 32 bits).
struct movie_encoder_choice {
    uint32_t codec_type = 0;
    std::string name;
    std::string description;
    bool lossless = false;
    bool depth_choice = false;
};
// The encoders this FFmpeg has that a QuickTime movie can hold, H.264 first.
std::vector<movie_encoder_choice> movie_encoders();
// The encoder of a codec type; empty when the recorder has none for it.
std::string movie_encoder_for_codec_type(uint32_t codec_type);

struct movie_recording_settings {
    std::string encoder = "libx264";
    int32_t quality = 512;              // 0 (least) .. 1024 (lossless where the encoder can)
    int32_t depth = 24;                 // 32 keeps an alpha plane where the encoder can
    int32_t key_frame_interval = 0;     // frames between key frames; 0: the encoder's own
    movie_rate rate;
    bool index_first = false;           // the index before the data ("fast start")
    std::string sound_path;             // a soundtrack whose sound is copied in; empty: none
    int64_t sound_start_microseconds = 0;  // where in the soundtrack the first frame is
};

struct MovieRecorder;
// Creates the file (replacing one of that name) for pictures of the size. Null with the
// reason when the encoder is missing, the rate or size is not allowed or the file cannot
// be written.
MovieRecorder* movie_recording_open(const std::string& path, int32_t width, int32_t height,
                                    const movie_recording_settings& settings, std::string* error);
// One frame: a picture of the movie's size (alpha, red, green, blue bytes; the alpha is
// not kept). False with the reason.
bool movie_recording_frame(MovieRecorder* recorder, const still_image& picture, std::string* error);
int64_t movie_recording_frame_count(const MovieRecorder* recorder);
// Finishes the file (the soundtrack's sound for as long as the pictures last) and lets
// the recorder go. False with the reason; the file is then removed.
bool movie_recording_close(MovieRecorder* recorder, std::string* error);
// Lets the recorder go and removes what it wrote.
void movie_recording_cancel(MovieRecorder* recorder);

} // namespace pl
