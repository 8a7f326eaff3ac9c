// AddressSanitizer's settings in every fuzz target, under the ones a run names in
// ASAN_OPTIONS. A fuzz run allocates and frees whole trees for every input, and two of
// the allocator's defaults cost a share of each input's time while finding nothing:
// - malloc_context_size=10 (30 by default): each allocation and free records this many
//   frames of its stack. Reports of a bad access or a leak show the block's making and
//   freeing to that depth, which still reaches from the allocation into the reader
//   that asked for it; every finding is kept as a regression file, and the sanitized
//   suite replays it with whole stacks.
// - max_malloc_fill_size=0 (4096 by default): new blocks are no longer filled with 0xbe
//   first. That fill detects nothing by itself; it only makes a read of memory never
//   written show as that pattern rather than as what the block held before. Accesses out
//   of bounds or to freed blocks, and leaks, are caught as before.
extern "C" const char* __asan_default_options()
{
    return "malloc_context_size=10:max_malloc_fill_size=0";
}
