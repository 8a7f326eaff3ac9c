// Record images: writing and reading a tree of 100,000 records (one root, 1,000
// directories of 99 records each), beside a plain copy of the same bytes. The leaves
// are active-kind arrays of four elements, so every record is converted field by field.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dt_data.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// Builds one tree in memory, serialises it once, and times three things against that result:
// writing the tree out, reading it back, and a bare memcpy of the same bytes. The tree and its
// bytes live in one static Image that the benchmarks share, so building them stays outside the
// timed loops. All three report bytes per second over the same size, which makes their rates
// comparable.
constexpr int32_t kDirectories = 1000;
constexpr int32_t kLeavesPerDirectory = 99;
// 1 + 1,000 + 1,000 x 99 = 100,000, the item count of one write or read.
constexpr int64_t kRecords = 1 + kDirectories + int64_t(kDirectories) * kLeavesPerDirectory;

DT_DATA_HEADER_TYPE_STRUCT** tree_create()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** root = dt_data_directory_create_f(1);
    for (int32_t d = 0; d < kDirectories; ++d) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory =
            dt_data_element_add_without_template_f(root, -1, 2, 84, 4, DT_ELEMENT_KIND_DATA_HNDL);
        for (int32_t l = 0; l < kLeavesPerDirectory; ++l) {
            DT_DATA_HEADER_TYPE_STRUCT** leaf = dt_data_create_f(DT_DATA_KIND_DATA_ACTIVE, l, 0);
            char elements[4 * 6] = {};
            for (int32_t k = 0; k < 4; ++k) {
                // Each element is 6 bytes: a 4-byte number, a flag byte and a zero byte. For d =
                // 2, l = 3, k = 1 the number is 2013 and the flag 1. l * 4 + k peaks at 395, below
                // the 1000 step, so no number repeats in the tree.
                int32_t kind = d * 1000 + l * 4 + k;
                std::memcpy(elements + 6 * k, &kind, 4);
                elements[6 * k + 4] = char(k & 1);
            }
            dt_data_elements_insert_e(leaf, elements, -1, 4);
            dt_data_element_hndl_insert_e(directory, leaf, -1);
        }
    }
    return root;
}

struct Image {
    DT_DATA_HEADER_TYPE_STRUCT** tree = nullptr;
    std::vector<char> bytes;
};

const Image& image_get()
{
    // The static initialiser runs once, on the first call, and starts the memory manager before
    // any handle is made.
    static Image image = [] {
        mm_memory_mgr_initialize();
        Image made;
        made.tree = tree_create();
        char** handle = mm_handle_create_f(0);
        dt_data_handle_write_e(made.tree, handle);
        // The bytes are copied out first, because the handle is disposed next.
        made.bytes.assign(*handle, *handle + mm_handle_size_get_f(handle));
        mm_handle_dispose(handle);
        return made;
    }();
    return image;
}

void BM_ImageWrite(benchmark::State& state)
{
    const Image& image = image_get();
    for (auto _ : state) {
        // Starting from an empty handle keeps the cost of growing it inside the measurement; only
        // the disposal is untimed.
        char** handle = mm_handle_create_f(0);
        dt_data_handle_write_e(image.tree, handle);
        benchmark::DoNotOptimize(*handle);
        state.PauseTiming();
        mm_handle_dispose(handle);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(image.bytes.size()));
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_ImageWrite)->Unit(benchmark::kMillisecond);

void BM_ImageRead(benchmark::State& state)
{
    const Image& image = image_get();
    for (auto _ : state) {
        DT_DATA_HEADER_TYPE_STRUCT** tree =
            dt_data_memory_read_f(image.bytes.data(), int32_t(image.bytes.size()), nullptr);
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        dt_data_dispose(tree);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(image.bytes.size()));
    state.SetItemsProcessed(state.iterations() * kRecords);
    if (em_error_occurred_f()) state.SkipWithError("an error was posted");
}
BENCHMARK(BM_ImageRead)->Unit(benchmark::kMillisecond);

// The floor: copying the image's bytes once.
void BM_ImageBytesMemcpy(benchmark::State& state)
{
    const Image& image = image_get();
    std::vector<char> target(image.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), image.bytes.data(), image.bytes.size());
        benchmark::DoNotOptimize(target.data());
        // Makes the copied bytes count as observed, so the compiler can't drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(image.bytes.size()));
}
BENCHMARK(BM_ImageBytesMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
