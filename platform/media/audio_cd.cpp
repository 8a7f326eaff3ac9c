// Audio CDs through libcdio.
#include "pl_audio_cd.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace pl {

namespace {

// While this is set, audio_cd_find reads the image it names and looks at no real drive; an empty
// path brings the drives back.
std::string g_test_image;

// The audio tracks of the disc in an opened drive; false when it holds no disc with
// audio tracks.
bool tracks_of(CdIo_t* cdio, AudioCdDisc* disc)
{
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    // libcdio answers CDIO_INVALID_TRACK when the disc cannot be read, and that value must not
    // reach the loop bound below.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) return false;
    disc->tracks.clear();
    // Data tracks are skipped but numbers are kept: with first 1, count 3 and track 2 holding
    // data, the list gets tracks 1 and 3.
    for (track_t t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) continue;
        AudioCdTrack track;
        track.number = t;
        track.first_sector = int32_t(cdio_get_track_lsn(cdio, t));
        track.sectors = int32_t(cdio_get_track_sec_count(cdio, t));
        disc->tracks.push_back(track);
    }
    return !disc->tracks.empty();
}

} // namespace

void audio_cd_test_image_set(const std::string& cue_path)
{
    g_test_image = cue_path;
}

// Takes the first drive whose disc has an audio track. A drive that cannot be opened is passed
// over, so no_drive means that none was listed, and no_disc that none of those listed gave audio.
AudioCdStatus audio_cd_find(AudioCdDisc* disc)
{
    *disc = AudioCdDisc{};
    std::vector<std::string> drives;
    driver_id_t driver = DRIVER_DEVICE;
    if (!g_test_image.empty()) {
        drives.push_back(g_test_image);
        driver = DRIVER_BINCUE;
    } else {
        cdio_loglevel_default = CDIO_LOG_ERROR;  // a machine without drives is no error
        if (char** list = cdio_get_devices(DRIVER_DEVICE)) {
            for (char** d = list; *d; ++d) drives.emplace_back(*d);
            cdio_free_device_list(list);
        }
    }
    if (drives.empty()) return AudioCdStatus::no_drive;
    for (const std::string& drive : drives) {
        CdIo_t* cdio = cdio_open(drive.c_str(), driver);
        if (!cdio) continue;
        const bool audio = tracks_of(cdio, disc);
        cdio_destroy(cdio);
        if (audio) {
            disc->device = drive;
            return AudioCdStatus::found;
        }
    }
    disc->tracks.clear();
    return AudioCdStatus::no_disc;
}

} // namespace pl
