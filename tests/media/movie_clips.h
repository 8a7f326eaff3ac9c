// Small movies made at test time by the ffmpeg command from its generated sources:
// a test pattern (which changes from frame to frame) and a sine tone.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "pl_media.h"
#include "tv_test_support.h"

namespace movie_clips {

inline bool ffmpeg_present() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// `seconds` of a `width` x `height` test pattern at `rate` pictures a second, its track
// counted in `time_scale` units, with a tone when `sound`. True when the file was made.
inline bool movie_make(const std::string& path, int width, int height, int rate, double seconds, int time_scale,
                       bool sound)
{
    std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
                          std::to_string(height) + ":rate=" + std::to_string(rate) +
                          ":duration=" + std::to_string(seconds);
    if (sound) command += " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds);
    command += " -c:v libx264 -pix_fmt yuv420p -g 250 -video_track_timescale " + std::to_string(time_scale);
    if (sound) command += " -c:a aac -shortest";
    command += " '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// A tone alone, `seconds` long.
inline bool sound_make(const std::string& path, double seconds)
{
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                                std::to_string(seconds) + " -c:a aac '" + path + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The number of pictures FFmpeg decodes from the file, -1 when it cannot be read.
inline int frames_decoded(const std::string& path)
{
    const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=nb_read_frames -of csv=p=0 '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[64] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    return got ? std::atoi(line) : -1;
}

inline std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The clips the movie tests read, made once per test program; none of them is changed.
struct Clips {
    std::string at600;    // 160 x 120, 60 pictures at 30 a second in 1/600 s, with a tone
    std::string at90000;  // 64 x 48, 30 pictures in 1/90000 s, no sound
    std::string sound;    // a second of tone alone
    bool made = false;
};

inline const Clips& clips()
{
    static const Clips made = [] {
        Clips c;
        if (!ffmpeg_present()) return c;
        const std::string dir = tv_test_temp_dir();
        c.at600 = dir + "/clip600.mp4";
        c.at90000 = dir + "/clip90000.mov";
        c.sound = dir + "/tone.m4a";
        c.made = movie_make(c.at600, 160, 120, 30, 2.0, 600, true) && movie_make(c.at90000, 64, 48, 30, 1.0, 90000, false) &&
                 sound_make(c.sound, 1.0);
        return c;
    }();
    return made;
}

// Mean difference of two pictures of the same size, per byte (huge when they differ in
// size or are empty).
inline double difference(const pl::still_image& a, const pl::still_image& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return sum / double(a.pixels.size());
}

} // namespace movie_clips
