// Small movies made at test time by the ffmpeg command from its generated sources:
// a test pattern (which changes from frame to frame) and a sine tone.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

} // namespace movie_clips
