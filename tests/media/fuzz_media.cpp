// The fuzz targets of the media layer: any bytes opened as a soundtrack (sound headers
// through FFmpeg, MIDI files through the check and FluidSynth), read as a picture
// (through the image plug-ins), or opened as a movie with its first picture decoded. A
// refusal must come with its reason; what opens must be what its header said, and must
// give back everything when closed (leak detection).
//
// Built as libFuzzer targets with clang (TV_FUZZ): fuzz_soundtrack, fuzz_picture and fuzz_movie;
// the ordinary test build replays the corpora in tests/media/data through the functions.
#include "fuzz_media.h"

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "pl_media.h"
#include "fuzz_temp_files.h"
#include "tv_assert.h"

namespace {

const std::string& fuzz_folder() { return fuzz_private_folder("tervaly-fuzz-media"); }

} // namespace

int fuzz_soundtrack_one(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_folder() + "/sound";
    if (!fuzz_file_write(path, data, size)) return 0;
    std::string error;
    pl::Soundtrack* track = pl::soundtrack_open(path, &error);
    if (!track) {
        TV_ASSERT(!error.empty(), "a soundtrack was refused without a reason");
        return 0;
    }
    TV_ASSERT(pl::soundtrack_time_scale(track) == pl::AUDIO_SAMPLE_RATE, "a soundtrack in other time units");
    TV_ASSERT(pl::soundtrack_time_get(track) == 0, "a soundtrack opened away from its start");
    if (pl::soundtrack_is_midi(track))
        TV_ASSERT(pl::midi_bytes_check(data, size, nullptr), "a damaged MIDI file opened");
    pl::soundtrack_top_up(track, 2000);
    std::string reason;
    pl::soundtrack_time_set(track, pl::AUDIO_SAMPLE_RATE / 10, &reason);
    pl::soundtrack_top_up(track, 2000);
    pl::soundtrack_close(track);
    return 0;
}

int fuzz_picture_one(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_folder() + "/picture";
    if (!fuzz_file_write(path, data, size)) return 0;
    pl::still_image image;
    std::string error;
    if (pl::still_image_read(path, image, error)) {
        TV_ASSERT(image.width > 0 && image.height > 0 &&
                      int64_t(image.width) * image.height <= pl::still_image_pixels_max,
                  "a picture read outside the size allowed");
        TV_ASSERT(image.row_bytes == 4 * image.width &&
                      image.pixels.size() == size_t(image.row_bytes) * size_t(image.height),
                  "a picture's pixels do not fill its size");
    } else {
        TV_ASSERT(!error.empty(), "a picture was refused without a reason");
        TV_ASSERT(image.pixels.empty(), "a refused picture left pixels");
    }
    std::string thumbnail;
    if (pl::png_thumbnail(std::string(reinterpret_cast<const char*>(data), size), 64, &thumbnail))
        TV_ASSERT(!thumbnail.empty(), "an empty thumbnail");
    return 0;
}

int fuzz_movie_one(const uint8_t* data, size_t size)
{
    const std::string path = fuzz_folder() + "/movie";
    if (!fuzz_file_write(path, data, size)) return 0;
    std::string error;
    pl::Movie* movie = pl::movie_open(path, &error);
    if (!movie) {
        TV_ASSERT(!error.empty(), "a movie was refused without a reason");
        return 0;
    }
    const int32_t width = pl::movie_width(movie);
    const int32_t height = pl::movie_height(movie);
    const int64_t frames = pl::movie_frame_count(movie);
    TV_ASSERT(pl::movie_time_scale(movie) > 0, "a movie without a time scale");
    TV_ASSERT(pl::movie_duration(movie) >= 0, "a movie of negative length");
    TV_ASSERT((width > 0 && height > 0) == (frames > 0), "pictures without a size, or a size without pictures");
    TV_ASSERT(frames <= pl::movie_frames_max, "more pictures than allowed");
    for (int64_t i = 1; i < frames; ++i)
        TV_ASSERT(pl::movie_frame_time(movie, i - 1) < pl::movie_frame_time(movie, i), "pictures out of order");
    // A few hundred bytes can declare a picture of tens of millions of pixels, which the
    // reader accepts as any large movie; shown, its time goes into clearing and converting
    // a buffer of over 100 MB, not into reading the file. Pictures up to 4096 x 4096 are
    // shown; larger ones are still opened and indexed.
    if (int64_t(width) * height > (int64_t(1) << 24)) {
        pl::movie_close(movie);
        return 0;
    }
    const int64_t first = frames > 0 ? pl::movie_frame_time(movie, 0) : 0;
    if (pl::movie_time_set(movie, first, &error)) {
        const pl::still_image& picture = pl::movie_picture(movie);
        if (frames > 0)
            TV_ASSERT(picture.width == width && picture.height == height &&
                          picture.pixels.size() == size_t(4) * size_t(width) * size_t(height),
                      "a picture not of the movie's size");
        else
            TV_ASSERT(picture.pixels.empty(), "a picture from a movie of sound only");
    } else {
        TV_ASSERT(!error.empty(), "a picture failed without a reason");
    }
    pl::movie_close(movie);
    return 0;
}

#ifdef TV_FUZZ_ENTRY
#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "fuzz_media";
        static char* argv[] = {name, nullptr};
        // The image plug-ins are found through the application.
        static QCoreApplication application(argc, argv);
        std::string warning;
        pl::audio_open(&warning);
        return true;
    }();
    (void)ready;
#if defined(TV_FUZZ_SOUNDTRACK)
    return fuzz_soundtrack_one(data, size);
#elif defined(TV_FUZZ_MOVIE)
    return fuzz_movie_one(data, size);
#else
    return fuzz_picture_one(data, size);
#endif
}
#endif
