// The movie recorder alone, without rendering: 640 x 480 frames of the renderer's kind
// turned into pixels and encoded with the default encoder (H.264), one frame of an
// exact rate each. Run with `taskset -c 0,1` for the two-core figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "ime_image_export.h"
#include "pl_media.h"

namespace {

void BM_MovieRecorderFrame640x480(benchmark::State& state)
{
    constexpr int32_t width = 640, height = 480;
    // A picture that moves from frame to frame, as a dance does: a band sweeping across a
    // gradient. The pictures are made before the timing starts.
    constexpr int kPictures = 16;
    std::vector<std::vector<uint32_t>> words(kPictures, std::vector<uint32_t>(size_t(width) * height));
    for (int k = 0; k < kPictures; ++k)
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                words[k][size_t(y) * width + x] = ((x + k * 40) % width < 80) ? 0x00FFFFFFu
                                                                              : uint32_t((x / 3) << 16 | (y / 2) << 8 | 0x40);
    DIP_DEVICE_INDEPENDENT_PIXMAP_TYPE* frame =
        dip_device_independent_pixmap_create_f(width, height, 4 * width, 32, DIP_FORMAT_32_RGB, 0, 0, words[0].data());
    const std::string path = "/tmp/bench_movie_recording_" + std::to_string(::getpid()) + ".mov";
    pl::movie_recording_settings settings;
    settings.rate = pl::movie_rate_exact(30);
    std::string error;
    pl::MovieRecorder* movie = pl::movie_recording_open(path, width, height, settings, &error);
    if (!movie) {
        state.SkipWithError(error.c_str());
        return;
    }
    pl::still_image picture;
    int64_t n = 0;
    for (auto _ : state) {
        frame->pixels = words[size_t(n % kPictures)].data();
        ++n;
        if (!ime_frame_picture_get_f(frame, width, height, picture) ||
            !pl::movie_recording_frame(movie, picture, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    // The encoder's delayed frames are part of the work.
    if (!pl::movie_recording_close(movie, &error)) state.SkipWithError(error.c_str());
    std::remove(path.c_str());
    dip_device_independent_pixmap_dispose(frame);
    state.counters["frames_per_second"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieRecorderFrame640x480)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace
