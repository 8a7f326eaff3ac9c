// Key lookups by frame in one long key array, the search that playback makes per frame
// and per dancer track: 10,000 keys of 24 bytes (body-angle keys), looked up at
// scattered frames. With the deleted keys that the last edit command leaves behind
// interleaved, and, for scale, the walk over the array that the search replaces.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dt_data.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

constexpr int32_t kKeys = 10000;
constexpr int32_t kFrameStep = 3;  // a key every third frame
constexpr int32_t kQueries = 1024;

// Live keys at frames 0, 3, 6, ...; with `deleted_every` > 0 a deleted key follows every
// that many live keys.
DT_DATA_HEADER_TYPE_STRUCT** keys_create(int32_t deleted_every)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_create_f(DT_DATA_KIND_KEY_BODY_ANGLES, 0, 0);
    std::vector<char> element(size_t((*keys)->element_size), 0);
    for (int32_t k = 0; k < kKeys; ++k) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header = {k * kFrameStep, 0, 0, 0};
        std::memcpy(element.data(), &header, sizeof header);
        dt_data_elements_insert_e(keys, element.data(), -1, 1);
        if (deleted_every > 0 && k % deleted_every == 0) {
            header = {k * kFrameStep + 1, 0, 0, 7};
            std::memcpy(element.data(), &header, sizeof header);
            dt_data_elements_insert_e(keys, element.data(), -1, 1);
        }
    }
    return keys;
}

// Frames spread over the whole array, in a fixed scattered order.
std::vector<int32_t> query_frames()
{
    std::vector<int32_t> frames(kQueries);
    uint32_t x = 12345;
    for (int32_t& frame : frames) {
        x = x * 1664525u + 1013904223u;
        frame = int32_t(x % uint32_t(kKeys * kFrameStep));
    }
    return frames;
}

void lookup_run(benchmark::State& state, int32_t deleted_every)
{
    mm_memory_mgr_initialize();
    DT_DATA_HEADER_TYPE_STRUCT** keys = keys_create(deleted_every);
    std::vector<int32_t> frames = query_frames();
    size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dt_data_element_index_get_f(keys, frames[q]));
        q = (q + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["keys"] = kKeys;
    state.counters["elements"] = double(dt_data_element_count_get_f(keys));
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
    dt_data_dispose(keys);
}

void BM_OrderedLookup10000Keys(benchmark::State& state)
{
    lookup_run(state, 0);
}
BENCHMARK(BM_OrderedLookup10000Keys);

// One deleted key after every 10 live ones (1,000 deleted elements interleaved).
void BM_OrderedLookup10000KeysWithDeleted(benchmark::State& state)
{
    lookup_run(state, 10);
}
BENCHMARK(BM_OrderedLookup10000KeysWithDeleted);

// The walk that the search replaces: the last live key at or before the frame.
void BM_OrderedLookup10000KeysLinearWalk(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    DT_DATA_HEADER_TYPE_STRUCT** keys = keys_create(10);
    std::vector<int32_t> frames = query_frames();
    size_t q = 0;
    for (auto _ : state) {
        int32_t found = -1;
        for (int32_t i = 0; i < (*keys)->element_count; ++i) {
            DT_ELEMENT_HEADER_TYPE_STRUCT header;
            std::memcpy(&header, dt_data_element_index_ptr_get_f(keys, i), sizeof header);
            if (header.deleted_stamp != 0 || header.id == -1) continue;
            if (header.id > frames[q]) break;
            found = i;
        }
        benchmark::DoNotOptimize(found);
        q = (q + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
    dt_data_dispose(keys);
}
BENCHMARK(BM_OrderedLookup10000KeysLinearWalk);

} // namespace
