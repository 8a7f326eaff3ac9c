// The soundtrack clock: time follows the sound being played; a tick clock runs beside
// it (set, started and stopped with it) and gives the time once the sound has ended.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "pl_media.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "tim_timer.h"

namespace {

// A read of the clock decodes ahead for at most this long, so that reading the time
// once per frame never stalls the frame.
constexpr int32_t kTopUpMicroseconds = 1500;

// Plays a dance's soundtrack as its clock and keeps the record that says where the sound file
// lies. Initialize makes the tick clock, finds the file again, opens the sound and takes over its
// time scale; a failure posts a reason, and the caller disposes of the clock. From then on each
// set, start and stop goes to both the sound and the tick clock, so that reads can pass to the
// latter when the sound ends. The path functions work on the parameter record alone and need no
// clock.
struct TQM_TIMER_QUICKTIME_MOVIE_TYPE {
    pl::Soundtrack* movie;        // null when it could not be opened
    TIM_TIMER_STRUCT* companion;  // the tick clock beside it
    int32_t time_scale;           // units per second of the sound's time
    float rate;                   // the sound plays at its own pace
    float preferred_rate;
};

TQM_TIMER_QUICKTIME_MOVIE_TYPE* tqm_data(TIM_TIMER_STRUCT* timer)
{
    return static_cast<TQM_TIMER_QUICKTIME_MOVIE_TYPE*>(timer->data);
}

// The rate the conversions use: the present rate, else the preferred one, else 1.
float tqm_rate(const TQM_TIMER_QUICKTIME_MOVIE_TYPE* d)
{
    // Both rates are 0 until initialize has run; the final 1 keeps a zero out of the conversions.
    if (d->rate != 0.0f) return d->rate;
    if (d->preferred_rate != 0.0f) return d->preferred_rate;
    return 1.0f;
}

void tqm_warning_show(int32_t id)
{
    em_error_stack_aside aside;
    em_error_report_with_string_resource(id);
    em_error_display();
    em_error_reset();
}

bool tqm_initialize(TIM_TIMER_STRUCT* timer, DT_DATA_HEADER_TYPE_STRUCT** parameters, bool flag)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    // Made before anything else, because reading, setting and starting use it without a test.
    // Failures below simply return, as tim_timer_try_create then disposes of the clock with all it
    // holds.
    d->companion = ttc_timer_ticks_create_f();
    if (!d->companion) return false;
    if (!tqm_timer_quicktime_movie_file_path_get_f(parameters)) {
        em_error_report_with_string("no soundtrack is chosen");
        return false;
    }
    char path[1000];
    // The update must come first: it rewrites the record to the place where the file is now, and
    // the second call reads that place.
    if (!tqm_timer_quicktime_movie_file_path_update_f(parameters, flag) ||
        !tqm_timer_quicktime_movie_file_path_string_get_f(parameters, path, int32_t(sizeof path))) {
        // Errors left by the search give way to one plain reason, which the fallback warning can
        // show.
        em_error_reset();
        em_error_report_with_string("the file was not found");
        return false;
    }
    std::string warning;
    pl::audio_open(&warning);
    // A warning from opening the audio is shown but is no failure; the soundtrack is still opened
    // and can serve as the clock.
    if (!warning.empty()) tqm_warning_show(RSC_TEXT_NO_AUDIO_DEVICE);
    std::string reason;
    d->movie = pl::soundtrack_open(path, &reason);
    if (!d->movie) {
        // The reason goes in as an argument, not as the format, so a percent sign in it does no
        // harm.
        em_error_report_with_string("%s", reason.c_str());
        return false;
    }
    d->time_scale = pl::soundtrack_time_scale(d->movie);
    d->rate = 1.0f;
    d->preferred_rate = 1.0f;
    return true;
}

int32_t tqm_ticks_get(TIM_TIMER_STRUCT* timer)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    // The end is tested before the top-up, so a finished sound is neither decoded further nor
    // asked for its time.
    if (!d->movie || pl::soundtrack_done(d->movie)) return d->companion->ticks_get(d->companion);
    pl::soundtrack_top_up(d->movie, kTopUpMicroseconds);
    return tqm_timer_movie_time_to_ticks_f(pl::soundtrack_time_get(d->movie), d->time_scale, tqm_rate(d));
}

bool tqm_ticks_set(TIM_TIMER_STRUCT* timer, int32_t ticks)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    // The tick clock is set first, so it holds the new time even when the sound cannot be
    // positioned.
    d->companion->ticks_set(d->companion, ticks);
    if (!d->movie) return false;
    const int64_t time = tqm_timer_ticks_to_movie_time_f(ticks, d->time_scale, tqm_rate(d));
    std::string reason;
    // This call answers true for success, while the clock's setters answer true for an error,
    // hence the turned result.
    if (!pl::soundtrack_time_set(d->movie, time, &reason)) {
        em_error_report_with_string("the soundtrack cannot be positioned: %s", reason.c_str());
        return true;
    }
    pl::soundtrack_top_up(d->movie, kTopUpMicroseconds);
    return false;
}

bool tqm_start(TIM_TIMER_STRUCT* timer)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    if (d->movie) pl::soundtrack_start(d->movie);
    return d->companion->start(d->companion);
}

bool tqm_stop(TIM_TIMER_STRUCT* timer)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    if (d->movie) pl::soundtrack_stop(d->movie);
    return d->companion ? d->companion->stop(d->companion) : false;
}

void tqm_dispose(TIM_TIMER_STRUCT* timer)
{
    TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    // The data pointer is nulled at the end, so a second call finds nothing to do.
    if (!d) return;
    if (d->movie) pl::soundtrack_stop(d->movie);
    // May be null after a failed initialize, which tim_timer_dispose accepts.
    tim_timer_dispose(d->companion);
    pl::soundtrack_close(d->movie);
    delete d;
    timer->data = nullptr;
}

fp_file_path_hndl tqm_path(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    return reinterpret_cast<fp_file_path_hndl>(tqm_timer_quicktime_movie_file_path_get_f(parameters));
}

bool tqm_path_store(fp_file_path_hndl path, const std::string& file)
{
    FM_FILE_IDENTIFIER_TYPE identifier{};
    // When no identifier can be made from the file, the path record keeps what it had.
    if (!fm_file_identifier_from_path_f(&identifier, file.c_str())) return false;
    return !fp_file_path_set_e(path, &identifier);
}

bool tqm_names_match(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for negative values other than EOF, which plain char
    // can give for bytes above 127.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The soundtracks folder beside the program, empty when the program's place is unknown.
std::filesystem::path tqm_soundtracks_folder()
{
    FM_FILE_IDENTIFIER_TYPE program{};
    fmi_file_identifier_current_application_get(&program);
    char path[1000];
    char folder_name[256];
    if (!program.file_name[0] || !fm_file_identifier_path_get_f(&program, path, int32_t(sizeof path)) ||
        !st_string_get_f(folder_name, RSC_TEXT_SOUNDTRACKS_FOLDER))
        return {};
    // The program's own file name is cut off and the folder's name put in its place.
    return std::filesystem::path(path).parent_path() / folder_name;
}

// A file (not a folder) under the folder, at any depth, named like `name` whatever the
// case of its letters.
std::string tqm_search(const std::filesystem::path& folder, const std::string& name)
{
    // With an error code passed in, the directory calls report failure through it rather than
    // throwing; a failed step ends the search with an empty result.
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return {};
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // The first match wins, and the order of a directory's entries is unspecified, so with
        // equal names in several subfolders either may be taken.
        if (it->is_regular_file(error) && tqm_names_match(it->path().filename().string(), name))
            return it->path().string();
    }
    return {};
}

} // namespace

int32_t tqm_timer_movie_time_to_ticks_f(int64_t time, int32_t scale, float rate)
{
    if (scale <= 0) return 0;
    // At 44100 units a second, time 66150 gives 66150 x 60 / 44100 = 90 ticks. Time 1000 gives 1,
    // as the division is whole.
    return int32_t(double(time * 60 / scale) * double(rate));
}

int64_t tqm_timer_ticks_to_movie_time_f(int32_t ticks, int32_t scale, float rate)
{
    if (rate == 0.0f) rate = 1.0f;
    // Widening before the product matters: at 44100 units a second it would pass 32 bits after
    // 48695 ticks, about 13 minutes. A time may come back lower: at 1000 units, tick 1 becomes
    // time 16, and 16 x 60 / 1000 is 0.
    return int64_t(double(int64_t(scale) * ticks / 60) / double(rate));
}

TIM_TIMER_STRUCT* tqm_timer_quicktime_movie_create_f()
{
    // The braces zero every field, so dispose finds null pointers for whatever initialize did not
    // reach.
    auto* data = new (std::nothrow) TQM_TIMER_QUICKTIME_MOVIE_TYPE{};
    if (!data) return nullptr;
    TIM_TIMER_STRUCT* timer =
        tim_timer_allocate_f(data, tqm_initialize, tqm_ticks_get, tqm_ticks_set, tqm_start, tqm_stop, tqm_dispose);
    if (!timer) delete data;
    return timer;
}

DT_DATA_HEADER_TYPE_STRUCT** tqm_timer_quicktime_movie_param_hndl_create_f()
{
    // The clock kind serves as the record's data kind too, which is how
    // tim_timer_param_data_hndl_get_f finds it in the dance's settings.
    return dt_data_directory_create_f(TIM_TIMER_KIND_QUICKTIME_MOVIE);
}

DT_DATA_HEADER_TYPE_STRUCT** tqm_timer_quicktime_movie_file_path_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    if (!parameters || !dt_data_is_directory_f(parameters)) return nullptr;
    return dt_data_field_hndl_get_f(parameters, DT_DATA_KIND_FILE_PATH);
}

bool tqm_timer_quicktime_movie_file_path_set_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, const char* file)
{
    if (!parameters || !dt_data_is_directory_f(parameters)) return false;
    fp_file_path_hndl path = tqm_path(parameters);
    if (!path) {
        path = fp_file_path_create_f();
        if (!path) return false;
        auto** record = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path);
        // Until the insertion succeeds the new record belongs to this function; afterwards the
        // parameter directory holds it and it must not be disposed of here.
        if (dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(parameters), record, 0)) {
            dt_data_dispose(record);
            return false;
        }
    }
    return tqm_path_store(path, file);
}

bool tqm_timer_quicktime_movie_file_path_update_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool)
{
    fp_file_path_hndl path = tqm_path(parameters);
    if (!path) return false;
    // A file still found through its record ends the work here; the wider searches are only for
    // one that has moved.
    if (fp_file_path_update_e(path) == FP_FOUND) return true;
    char name[256];
    fp_file_path_file_name_get(path, name, int16_t(sizeof name));
    // The searches below go by file name, so without one there is nothing to look for.
    if (!name[0]) return false;
    const std::string moved = tqm_search(tqm_soundtracks_folder(), name);
    if (!moved.empty()) return tqm_path_store(path, moved);
    FM_FILE_IDENTIFIER_TYPE here{};
    // When called through dnt_dance_timer_create_f the default folder is the dance's own, if it
    // could be set, and this step then finds a soundtrack kept beside the dance.
    if (!fm_default_get_e(&here)) {
        FM_FILE_IDENTIFIER_TYPE candidate = here;
        st_str_copy_f(candidate.file_name, name, int16_t(sizeof candidate.file_name));
        char full[1000];
        if (fm_file_exists_f(&candidate) && fm_file_identifier_path_get_f(&candidate, full, int32_t(sizeof full)))
            return tqm_path_store(path, full);
    }
    // Errors from the looks that failed so far are dropped before the last search.
    em_error_reset();
    FM_FILE_IDENTIFIER_TYPE places[2];
    int32_t count = 0;
    if (here.volume_ref_num) places[count++] = here;
    fmi_file_identifier_current_application_get(&places[count]);
    // The program's entry is written to the next slot first and counted only if it has a name. At
    // most one place precedes it, so two slots are enough.
    if (places[count].file_name[0]) ++count;
    FM_FILE_IDENTIFIER_TYPE found{};
    if (!fp_file_path_file_find_f(path, places, count, &found)) return false;
    return !fp_file_path_set_e(path, &found);
}

bool tqm_timer_quicktime_movie_file_path_string_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, char* out,
                                                      int32_t size)
{
    fp_file_path_hndl path = tqm_path(parameters);
    if (!path || size <= 0) return false;
    FM_FILE_IDENTIFIER_TYPE identifier{};
    // A path that is known but whose file is not found counts as a failure, and the output is left
    // unwritten.
    if (fp_file_path_indentifier_get_f(path, &identifier) != FP_FOUND) return false;
    return fm_file_identifier_path_get_f(&identifier, out, size);
}

bool tqm_timer_quicktime_movie_done_f(TIM_TIMER_STRUCT* timer)
{
    // The kind is checked before the data is cast, because a fallback tick clock holds data of
    // another type.
    if (!timer || timer->kind != TIM_TIMER_KIND_QUICKTIME_MOVIE) return false;
    const TQM_TIMER_QUICKTIME_MOVIE_TYPE* d = tqm_data(timer);
    // Without a sound the answer is true, in step with tqm_ticks_get, which then reads the tick
    // clock.
    return !d->movie || pl::soundtrack_done(d->movie);
}
