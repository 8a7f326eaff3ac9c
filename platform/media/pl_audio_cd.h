// Audio CDs over libcdio: a drive holding an audio disc, and the disc's audio tracks.
// A machine without a drive finds none; tests hand libcdio a BIN/CUE image to open as
// the drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

struct AudioCdTrack {
    int32_t number = 0;        // from 1, as the disc numbers it
    int32_t first_sector = 0;  // 75 sectors a second
    int32_t sectors = 0;
};

struct AudioCdDisc {
    std::string device;  // the drive (or the image) the disc is in
    std::vector<AudioCdTrack> tracks;
};

enum class AudioCdStatus { found, no_drive, no_disc };

// The first drive holding a disc with audio tracks, and those tracks.
AudioCdStatus audio_cd_find(AudioCdDisc* disc);
// Tests: a CUE sheet (with its BIN file) that stands for the only drive; an empty path
// goes back to the system's drives.
void audio_cd_test_image_set(const std::string& cue_path);

} // namespace pl
