// Whole record trees: creating, copying and disposing a tree of about 100,000 records
// (one root, 1,000 directories of 99 small records each), the work behind opening,
// duplicating and closing a large document.
#include <benchmark/benchmark.h>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

constexpr int32_t kDirectories = 1000;
constexpr int32_t kLeavesPerDirectory = 99;
// The product is widened to 64 bits before multiplying: 1 + 1,000 + 1,000 * 99 = 100,000 records.
// It must follow the loops in tree_create, because each benchmark's item count is based on it.
constexpr int64_t kRecords = 1 + kDirectories + int64_t(kDirectories) * kLeavesPerDirectory;

// Builds the tree depth first: each directory handle returned by the add call becomes the parent
// of its 99 leaves before the next directory is added. The caller owns the result and frees the
// whole tree with one dt_data_dispose of the root.
DT_DATA_HEADER_TYPE_STRUCT** tree_create()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    for (int32_t d = 0; d < kDirectories; ++d) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory =
            dt_data_element_add_without_template_f(root, -1, 2, 84, 4, DT_ELEMENT_KIND_DATA_HNDL);
        for (int32_t l = 0; l < kLeavesPerDirectory; ++l)
            dt_data_element_add_without_template_f(directory, -1, 3, 100, 0, DT_ELEMENT_KIND_NULL);
    }
    return root;
}

void BM_RecordTreeCreate(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    for (auto _ : state) {
        DT_DATA_HEADER_TYPE_STRUCT** root = tree_create();
        // Disposal runs with the clock stopped, so only tree_create is measured, and no tree is
        // left over when the next iteration starts.
        state.PauseTiming();
        dt_data_dispose(root);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_RecordTreeCreate)->Unit(benchmark::kMillisecond);

void BM_RecordTreeCopy(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    // One source tree, built before timing starts, serves every iteration. Only the copies are
    // disposed inside the loop, so the source must stay alive until the loop ends.
    DT_DATA_HEADER_TYPE_STRUCT** root = tree_create();
    for (auto _ : state) {
        DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(root);
        state.PauseTiming();
        dt_data_dispose(copy);
        state.ResumeTiming();
    }
    dt_data_dispose(root);
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_RecordTreeCopy)->Unit(benchmark::kMillisecond);

void BM_RecordTreeDispose(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    for (auto _ : state) {
        // Here the build is the untimed part, since each iteration needs a fresh tree to dispose.
        state.PauseTiming();
        DT_DATA_HEADER_TYPE_STRUCT** root = tree_create();
        state.ResumeTiming();
        dt_data_dispose(root);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_RecordTreeDispose)->Unit(benchmark::kMillisecond);

// The three in a row, as a document opened, duplicated and closed.
void BM_RecordTreeCreateCopyDispose(benchmark::State& state)
{
    mm_memory_mgr_initialize();
    for (auto _ : state) {
        DT_DATA_HEADER_TYPE_STRUCT** root = tree_create();
        DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(root);
        dt_data_dispose(copy);
        dt_data_dispose(root);
    }
    // An item is one record of the source tree taken through the whole sequence. The copy's
    // records are not counted again, although an iteration disposes two trees, or 200,000 records.
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_RecordTreeCreateCopyDispose)->Unit(benchmark::kMillisecond);

} // namespace
