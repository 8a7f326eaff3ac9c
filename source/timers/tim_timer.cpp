// The clock object, the kind table and the tick clock.
#include "tim_timer.h"

#include <new>

#include "dt_data.h"
#include "ut_utilities.h"

// Makes clocks by kind and supplies the plain tick clock that other kinds fall back to. A request
// finds its create function in the table, which allocates the clock's data and wraps it with its
// operations; the kind is then stamped on it and its initialize is run with the parameter record.
// If any of that fails, the half-made clock is disposed of and a tick clock is tried instead.
// Afterwards callers work through the function pointers, and tim_timer_dispose ends the clock.
const TMT_TIMER_TABLE_ENTRY tmt_timer_table[] = {
    {TIM_TIMER_KIND_TICKS, ttc_timer_ticks_create_f},
    {TIM_TIMER_KIND_QUICKTIME_MOVIE, tqm_timer_quicktime_movie_create_f},
    {-1, nullptr},
};

namespace {

TIM_TIMER_STRUCT* (*tim_create_function(int16_t kind))()
{
    // The search stops at the row of kind -1, so that row must stay last and -1 can never be asked
    // for.
    for (const TMT_TIMER_TABLE_ENTRY* row = tmt_timer_table; row->kind != -1; ++row)
        if (row->kind == kind) return row->create;
    return nullptr;
}

// Makes a clock of the kind, without any fallback; null when the kind cannot be made.
TIM_TIMER_STRUCT* tim_timer_try_create(DT_DATA_HEADER_TYPE_STRUCT** parameter_directory, int16_t kind,
                                       bool flag)
{
    TIM_TIMER_STRUCT* (*create)() = tim_create_function(kind);
    if (!create) return nullptr;
    TIM_TIMER_STRUCT* timer = create();
    if (!timer) return nullptr;
    // Create functions are not told the kind, so it is stamped here; a caller compares it with its
    // request to see a fallback.
    timer->kind = kind;
    DT_DATA_HEADER_TYPE_STRUCT** parameters =
        parameter_directory ? tim_timer_param_data_hndl_get_f(parameter_directory, kind) : nullptr;
    // Here true means success, the reverse of set, start and stop. A clock that fails is disposed
    // of at once, so each dispose must cope with data only partly filled in.
    if (!timer->initialize(timer, parameters, flag)) {
        tim_timer_dispose(timer);
        return nullptr;
    }
    return timer;
}

} // namespace

TIM_TIMER_STRUCT* tim_timer_create_f(DT_DATA_HEADER_TYPE_STRUCT** parameter_directory, int16_t kind,
                                     bool flag)
{
    if (TIM_TIMER_STRUCT* timer = tim_timer_try_create(parameter_directory, kind, flag)) return timer;
    // The tick clock has just failed, so trying it again would gain nothing.
    if (kind == TIM_TIMER_KIND_TICKS) return nullptr;
    return tim_timer_try_create(nullptr, TIM_TIMER_KIND_TICKS, flag);
}

TIM_TIMER_STRUCT* tim_timer_allocate_f(void* data, tim_initialize_function initialize,
                                       tim_ticks_get_function ticks_get, tim_ticks_set_function ticks_set,
                                       tim_start_function start, tim_stop_function stop,
                                       tim_dispose_function dispose)
{
    TIM_TIMER_STRUCT* timer = new (std::nothrow) TIM_TIMER_STRUCT{};
    // On failure the data still belongs to the caller, which must free it.
    if (!timer) return nullptr;
    timer->data = data;
    timer->initialize = initialize;
    timer->ticks_get = ticks_get;
    timer->ticks_set = ticks_set;
    timer->start = start;
    timer->stop = stop;
    timer->dispose = dispose;
    return timer;
}

DT_DATA_HEADER_TYPE_STRUCT** tim_timer_param_data_hndl_get_f(DT_DATA_HEADER_TYPE_STRUCT** directory,
                                                             int32_t kind)
{
    if (!directory || !dt_data_is_directory_f(directory)) return nullptr;
    return dt_data_field_hndl_get_f(directory, kind);
}

void tim_timer_dispose(TIM_TIMER_STRUCT* timer)
{
    if (!timer) return;
    // The kind's own dispose comes first because it reaches its data through the object deleted
    // next.
    if (timer->dispose) timer->dispose(timer);
    delete timer;
}

// ---- the tick clock ----

namespace {

TTC_TIMER_TICKS_TYPE* ttc_data(TIM_TIMER_STRUCT* timer)
{
    return static_cast<TTC_TIMER_TICKS_TYPE*>(timer->data);
}

bool ttc_initialize(TIM_TIMER_STRUCT*, DT_DATA_HEADER_TYPE_STRUCT**, bool)
{
    return true;
}

// A clock that was never started nor set reads 0.
int32_t ttc_ticks_get(TIM_TIMER_STRUCT* timer)
{
    const TTC_TIMER_TICKS_TYPE* d = ttc_data(timer);
    if (!d->started) return 0;
    // Started at 100, stopped at 160 and started again at 200, the clock has 40 paused ticks; at
    // 230 it reads 230 - 40 - 100 = 90, the 60 before the stop and the 30 after. While stopped,
    // the moment of stopping stands in for the present, so the reading holds still.
    const int32_t now = d->stopped ? d->stopped_ticks : ut_ticks_get_f();
    return now - d->paused_ticks - d->start_ticks;
}

// A stopped clock stays stopped and reads the time set until it is started again.
bool ttc_ticks_set(TIM_TIMER_STRUCT* timer, int32_t ticks)
{
    TTC_TIMER_TICKS_TYPE* d = ttc_data(timer);
    const int32_t now = ut_ticks_get_f();
    // Setting 120 at system tick 500 puts time 0 at tick 380, and earlier pauses no longer count.
    d->start_ticks = now - ticks;
    d->paused_ticks = 0;
    // Setting counts as starting: a clock neither started nor stopped before runs on from the time
    // set, and a later start changes nothing.
    d->started = true;
    // Moving the stop to this moment makes the frozen reading equal the time set and keeps the
    // earlier pause out of the next start.
    if (d->stopped) d->stopped_ticks = now;
    return false;
}

bool ttc_start(TIM_TIMER_STRUCT* timer)
{
    TTC_TIMER_TICKS_TYPE* d = ttc_data(timer);
    const int32_t now = ut_ticks_get_f();
    if (!d->started) {
        d->start_ticks = now;
        d->paused_ticks = 0;
        d->started = true;
        // Clears a stop made before the first start, which would otherwise freeze the clock at
        // once.
        d->stopped = false;
    } else if (d->stopped) {
        d->paused_ticks += now - d->stopped_ticks;
        d->stopped = false;
    }
    return false;
}

bool ttc_stop(TIM_TIMER_STRUCT* timer)
{
    TTC_TIMER_TICKS_TYPE* d = ttc_data(timer);
    if (d->stopped) return false;  // stopping twice keeps the first moment
    d->stopped_ticks = ut_ticks_get_f();
    d->stopped = true;
    return false;
}

void ttc_dispose(TIM_TIMER_STRUCT* timer)
{
    delete ttc_data(timer);
    timer->data = nullptr;
}

} // namespace

TTC_TIMER_TICKS_TYPE* ttc_timer_ticks_task_create_f()
{
    return new (std::nothrow) TTC_TIMER_TICKS_TYPE{};
}

TIM_TIMER_STRUCT* ttc_timer_ticks_create_f()
{
    TTC_TIMER_TICKS_TYPE* data = ttc_timer_ticks_task_create_f();
    if (!data) return nullptr;
    TIM_TIMER_STRUCT* timer =
        tim_timer_allocate_f(data, ttc_initialize, ttc_ticks_get, ttc_ticks_set, ttc_start, ttc_stop, ttc_dispose);
    if (!timer) delete data;
    return timer;
}
