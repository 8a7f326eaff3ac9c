// Playback clocks: an object that counts ticks (1/60 s) through six operations, made
// by kind from a table. Kind 0 counts the system's ticks; kind 2 follows a soundtrack
// (the time base of the sound being played), with a tick clock beside it that takes
// over when the sound has ended. A kind that cannot be made falls back to kind 0.
#pragma once

#include <cstdint>

struct DT_DATA_HEADER_TYPE_STRUCT;

enum : int16_t {
    TIM_TIMER_KIND_TICKS = 0,
    TIM_TIMER_KIND_QUICKTIME_MOVIE = 2,
};

struct TIM_TIMER_STRUCT;
typedef bool (*tim_initialize_function)(TIM_TIMER_STRUCT* timer, DT_DATA_HEADER_TYPE_STRUCT** parameters,
                                        bool flag);
typedef int32_t (*tim_ticks_get_function)(TIM_TIMER_STRUCT* timer);
// The setters and the start and stop answer the error flag: true when they failed.
typedef bool (*tim_ticks_set_function)(TIM_TIMER_STRUCT* timer, int32_t ticks);
typedef bool (*tim_start_function)(TIM_TIMER_STRUCT* timer);
typedef bool (*tim_stop_function)(TIM_TIMER_STRUCT* timer);
typedef void (*tim_dispose_function)(TIM_TIMER_STRUCT* timer);

struct TIM_TIMER_STRUCT {
    void* data;  // the kind's own, owned by the clock
    tim_initialize_function initialize;
    tim_ticks_get_function ticks_get;
    tim_ticks_set_function ticks_set;
    tim_start_function start;
    tim_stop_function stop;
    tim_dispose_function dispose;
    int16_t kind;
};

// A row of the kind table; kind -1 ends it.
struct TMT_TIMER_TABLE_ENTRY {
    int16_t kind;
    TIM_TIMER_STRUCT* (*create)();
};
extern const TMT_TIMER_TABLE_ENTRY tmt_timer_table[];

// A clock of the kind bound to its parameter record (the directory's child of that data
// kind), or a tick clock when that kind cannot be made; null only without memory.
TIM_TIMER_STRUCT* tim_timer_create_f(DT_DATA_HEADER_TYPE_STRUCT** parameter_directory, int16_t kind,
                                     bool flag);
TIM_TIMER_STRUCT* tim_timer_allocate_f(void* data, tim_initialize_function initialize,
                                       tim_ticks_get_function ticks_get, tim_ticks_set_function ticks_set,
                                       tim_start_function start, tim_stop_function stop,
                                       tim_dispose_function dispose);
// The directory's child record whose data kind is `kind`, or null.
DT_DATA_HEADER_TYPE_STRUCT** tim_timer_param_data_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory,
                                                             int32_t kind);
// Its own dispose, then the object; null is ignored.
void tim_timer_dispose(TIM_TIMER_STRUCT* timer);

// ---- the tick clock ----
// Its data: the system tick at which time 0 lies, the tick at which it was stopped and
// the ticks spent stopped since time 0. `started` and `stopped` say whether those
// ticks hold a value (a tick count of 0 is a real moment under a clock that starts
// at 0, so it cannot double as "never").
struct TTC_TIMER_TICKS_TYPE {
    int32_t start_ticks;
    int32_t stopped_ticks;
    int32_t paused_ticks;
    bool started;
    bool stopped;
};
TIM_TIMER_STRUCT* ttc_timer_ticks_create_f();
TTC_TIMER_TICKS_TYPE* ttc_timer_ticks_task_create_f();

// ---- the soundtrack clock ----
TIM_TIMER_STRUCT* tqm_timer_quicktime_movie_create_f();
// A new kind-2 parameter directory (holds the soundtrack's file path); null on failure.
DT_DATA_HEADER_TYPE_STRUCT** tqm_timer_quicktime_movie_param_hndl_create_f();
// The soundtrack path record (kind 26) of the parameters, or null.
DT_DATA_HEADER_TYPE_STRUCT** tqm_timer_quicktime_movie_file_path_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters);
// Stores the file as the soundtrack, making the path record at the front when missing;
// false when it cannot be made.
bool tqm_timer_quicktime_movie_file_path_set_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, const char* path);
// Finds the soundtrack file again (where it was, the soundtracks folder beside the
// program and its subfolders, the current folder, the usual folders); true when found,
// the path record then names it.
bool tqm_timer_quicktime_movie_file_path_update_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool flag);
// The soundtrack's full path, when the parameters hold one that is found.
bool tqm_timer_quicktime_movie_file_path_string_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, char* out,
                                                      int32_t size);
// The conversions of the soundtrack clock: a sound time in units of `scale` a second
// to ticks, (time x 60 / scale, whole) x rate; and ticks to a sound time,
// (scale x ticks / 60, whole) / rate. Both cut toward zero.
int32_t tqm_timer_movie_time_to_ticks_f(int64_t time, int32_t scale, float rate);
int64_t tqm_timer_ticks_to_movie_time_f(int32_t ticks, int32_t scale, float rate);
// Whether the soundtrack clock's sound has played to its end (tests and the view).
bool tqm_timer_quicktime_movie_done_f(TIM_TIMER_STRUCT* timer);
