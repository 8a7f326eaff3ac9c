// A movie texture stepped frame by frame: each dance frame moves the movie to its
// picture and copies it into the image record (the work of a joint texture made from a
// movie while the dance plays). Work size: a 640 x 480 clip of 150 pictures at 30 a
// second, the dance at the same rate. The clip is made by the ffmpeg command first.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dt_data.h"
#include "en_environment.h"
#include "mm_memory_mgr.h"
#include "obc_object.h"
#include "pix_pixmap.h"
#include "pl_media.h"
#include "qix_quicktime_pixmap.h"

namespace {

constexpr int kFrames = 150;

const std::string& clip()
{
    static const std::string path = [] {
        const std::string made = (std::filesystem::temp_directory_path() / "tervaly-bench-movie-640x480.mp4").string();
        const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=640x480:rate=30:duration=5 "
                                    "-c:v libx264 -pix_fmt yuv420p -video_track_timescale 600 '" +
                                    made + "' >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? made : std::string();
    }();
    return path;
}

void BM_MovieTextureStep(benchmark::State& state)
{
    if (clip().empty()) {
        state.SkipWithError("the ffmpeg command is needed to make the clip");
        return;
    }
    mm_memory_mgr_initialize();
    pix_pixmap_types_register();
    dtm_object_dispose_hook = obc_object_dispose;
    en_quick_time_version = pl::media_version();
    pix_pixmap_hndl image = pix_pixmap_create_f();
    dt_data_id_set(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(image), int32_t(fourcc("MooV")));
    FM_FILE_IDENTIFIER_TYPE file{};
    fm_file_identifier_from_path_f(&file, clip().c_str());
    pix_pixmap_file_path_set_f(image, &file);
    int32_t frame = 0;
    int64_t copies = 0;
    for (auto _ : state) {
        frame = (frame + 1) % kFrames;
        copies += qix_quicktime_pixmap_frame_set_f(image, frame, 30 * 60) ? 1 : 0;
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["copies"] = double(copies);
    state.SetItemsProcessed(state.iterations());
    pix_pixmap_dispose(image);
}
BENCHMARK(BM_MovieTextureStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
