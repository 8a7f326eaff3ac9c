// Handle allocation, resizing and disposal: every record of the record store is a handle,
// so this is the cost under every record created, grown and freed.
#include <benchmark/benchmark.h>

#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

void BM_HandleCreateDispose(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    const int32_t size = int32_t(state.range(0));
    for (auto _ : state) {
        char** handle = mm_handle_create_f(size);
        benchmark::DoNotOptimize(handle);
        mm_handle_dispose(handle);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleCreateDispose)->Arg(84)->Arg(4096);

// Grows a handle element by element, as appending key frames does.
void BM_HandleGrowBy16(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    const int32_t steps = int32_t(state.range(0));
    for (auto _ : state) {
        char** handle = mm_handle_create_f(84);
        for (int32_t i = 1; i <= steps; ++i) mm_handle_size_set_e(handle, 84 + i * 16);
        mm_handle_dispose(handle);
    }
    state.SetItemsProcessed(state.iterations() * steps);
}
BENCHMARK(BM_HandleGrowBy16)->Arg(1000);

// Many live handles at once: creating 100,000 and disposing them all.
void BM_ManyLiveHandles(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    const int count = int(state.range(0));
    std::vector<char**> handles(static_cast<size_t>(count));
    for (auto _ : state) {
        for (auto& handle : handles) handle = mm_handle_create_clear_f(100);
        for (auto& handle : handles) mm_handle_dispose(handle);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ManyLiveHandles)->Arg(100000);

} // namespace
