// Choosing a dance's soundtrack.
#include "mdc_movie_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "mn_menus.h"
#include "pl_audio_cd.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "tim_timer.h"

namespace {

// The open dialog's choices are remembered per menu: the soundtracks' own.
constexpr int16_t kMenuSoundtrack = 3300;

// The movie and sound formats a soundtrack may be.
constexpr int32_t kSoundFormats[] = {
    int32_t(fourcc("MooV")), int32_t(fourcc("MPEG")), int32_t(fourcc("WAVE")), int32_t(fourcc("AIFF")),
    int32_t(fourcc("MP3 ")), int32_t(fourcc("ULAW")), int32_t(fourcc("VfW ")),
};

bool store(DT_DATA_HEADER_TYPE_STRUCT** parameters, const char* path)
{
    return tqm_timer_quicktime_movie_file_path_set_f(parameters, path);
}

// In CD mode the open dialog cannot list the disc's tracks: a pop-up of them does.
bool cd_track_choose(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    pl::AudioCdDisc disc;
    switch (pl::audio_cd_find(&disc)) {
    case pl::AudioCdStatus::no_drive:
        em_error_report_with_string("No audio CD drive found");
        return false;
    case pl::AudioCdStatus::no_disc:
        em_error_report_with_string("There is no audio CD in the drive");
        return false;
    case pl::AudioCdStatus::found:
        break;
    }
    const int16_t menu = mn_menu_create(" ");
    if (!menu) return false;
    for (const pl::AudioCdTrack& track : disc.tracks) {
        char name[64];
        std::snprintf(name, sizeof name, "Track %d", int(track.number));
        mn_item_append(menu, name);
    }
    const int16_t chosen = pl::present_popup_menu(menu, pl::Point{100, 100}, 0);
    mn_menu_dispose(menu);
    if (chosen < 1 || chosen > int16_t(disc.tracks.size())) return false;
    char path[1024];
    mdc_cd_track_path_get(disc.device.c_str(), disc.tracks[size_t(chosen - 1)].number, path, int32_t(sizeof path));
    return store(parameters, path);
}

} // namespace

void mdc_cd_track_path_get(const char* device, int32_t number, char* out, int32_t size)
{
    // Beside the drive, so that the track has a folder that exists: the drive's.
    std::snprintf(out, size_t(size), "%s - Track %02d.cdda", device, int(number));
}

bool mdc_cd_track_is_f(DT_DATA_HEADER_TYPE_STRUCT** path)
{
    if (!path) return false;
    char name[256] = "";
    fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), name, int16_t(sizeof name));
    const char* dot = std::strrchr(name, '.');
    return dot && ffr_file_extension_format_get_f(dot + 1) == MDC_FORMAT_CD_TRACK;
}

bool mdc_find_cd_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    pl::AudioCdDisc disc;
    if (pl::audio_cd_find(&disc) != pl::AudioCdStatus::found) return false;
    return fm_file_identifier_from_path_f(out, disc.device.c_str());
}

bool mdc_movie_choose_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, int32_t file_format)
{
    // The dialog's choice of files is a menu of its own for the time it is open.
    const int16_t menu = mn_menu_create(" ");
    if (!menu) return false;
    void* map = fmd_kind_active_menu_map_create_f(menu, 0);
    if (!map) {
        mn_menu_dispose(menu);
        return false;
    }
    if (file_format == MDC_FORMAT_MIDI) {
        const int16_t entry = fmd_kind_active_menu_map_item_add_f(map, "MIDI");
        fmd_kind_active_menu_map_item_format_active_set(map, entry, MDC_FORMAT_MIDI);
        fmd_kind_active_menu_map_format_add_f(map, MDC_FORMAT_MIDI);
    } else {
        const int16_t entry = fmd_kind_active_menu_map_item_add_f(map, "Movies and Sounds");
        for (int32_t format : kSoundFormats) {
            fmd_kind_active_menu_map_item_format_active_set(map, entry, format);
            fmd_kind_active_menu_map_format_add_f(map, format);
        }
    }
    FM_FILE_IDENTIFIER_TYPE file{};
    fmi_file_identifier_null_set(&file);
    const bool chosen =
        fmd_open_file_name_get_f(&file, file_format == MDC_FORMAT_MIDI ? "MIDI" : "", nullptr, kMenuSoundtrack, map);
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    mn_menu_dispose(menu);
    if (!chosen) return false;
    char path[4096] = "";
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path)) || !path[0]) return false;
    return store(parameters, path);
}

bool mdc_movie_dialog_choose_do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode, int32_t file_format)
{
    if (!parameters) return false;
    if (cd_mode) return cd_track_choose(parameters);
    return mdc_movie_choose_f(parameters, file_format);
}
