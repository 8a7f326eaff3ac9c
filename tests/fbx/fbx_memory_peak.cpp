// Global operator new and delete that count the bytes held: each block carries its size
// in a header before the caller's bytes, aligned as the caller asked.
#include "fbx_memory_peak.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The sum of the sizes callers asked for, headers left out. These counters are
// constant-initialized, so operator new already works for static constructors that run before
// main.
std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};
std::atomic<size_t> g_start{0};
// Compared with g_held itself, not with the growth since a reset.
std::atomic<size_t> g_limit{SIZE_MAX};  // the most that may be held

constexpr size_t kHeader = alignof(std::max_align_t);

void note_held(size_t now)
{
    // A failed exchange reloads peak, so the loop ends as soon as another thread has recorded a
    // total at least as large.
    size_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// The header is as long as the alignment, which keeps the caller's pointer aligned too: for 100
// bytes aligned to 64, the block has 164 bytes, the caller gets block + 64, and the size sits in
// the word just before that.
void* take(size_t size, size_t align)
{
    const size_t header = std::max(kHeader, align);
    if (size > SIZE_MAX - header) return nullptr;
    const size_t limit = g_limit.load(std::memory_order_relaxed), held = g_held.load(std::memory_order_relaxed);
    // Subtracting from the limit avoids the overflow that held + size could have; the first test
    // keeps the subtraction from wrapping.
    if (held > limit || size > limit - held) return nullptr;
    // A zero-byte request still gets a byte past the header: the caller's pointer must
    // lie inside its block, or the leak checker sees no one holding the block.
    const size_t bytes = header + std::max<size_t>(size, 1);
    void* block = nullptr;
    if (align <= kHeader) block = std::malloc(bytes);
    else if (posix_memalign(&block, align, bytes) != 0) block = nullptr;
    if (!block) return nullptr;
    char* user = static_cast<char*>(block) + header;
    reinterpret_cast<size_t*>(user)[-1] = size;
    // fetch_add answers the total before the addition, so size is added again to get the new one.
    note_held(g_held.fetch_add(size, std::memory_order_relaxed) + size);
    return user;
}

// The alignment must be the one given to take, since the header length, and so the start of the
// block, is worked out from it.
void give(void* p, size_t align)
{
    if (!p) return;
    const size_t header = std::max(kHeader, align);
    char* user = static_cast<char*>(p);
    g_held.fetch_sub(reinterpret_cast<size_t*>(user)[-1], std::memory_order_relaxed);
    std::free(user - header);
}

void* take_or_throw(size_t size, size_t align)
{
    void* p = take(size, align);
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

void fbx_memory_peak_reset()
{
    const size_t now = g_held.load();
    g_start.store(now);
    g_peak.store(now);
}

void fbx_memory_limit_set(size_t bytes)
{
    const size_t now = g_held.load();
    // A sum that would overflow becomes SIZE_MAX, which is the same as no limit.
    g_limit.store(bytes > SIZE_MAX - now ? SIZE_MAX : now + bytes);
}

void fbx_memory_limit_clear() { g_limit.store(SIZE_MAX); }

size_t fbx_memory_peak_growth()
{
    const size_t peak = g_peak.load(), start = g_start.load();
    return peak > start ? peak - start : 0;
}

size_t fbx_memory_held_growth()
{
    const size_t held = g_held.load(), start = g_start.load();
    // Blocks taken before the reset and freed since can bring the total below the start, where the
    // unsigned difference would wrap.
    return held > start ? held - start : 0;
}

// Alignment 0 selects the plain kHeader header; the deletes without an alignment pass 0 as well,
// so both sides agree.
void* operator new(size_t size) { return take_or_throw(size, 0); }
void* operator new[](size_t size) { return take_or_throw(size, 0); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return take(size, 0); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return take(size, 0); }
void* operator new(size_t size, std::align_val_t align) { return take_or_throw(size, size_t(align)); }
void* operator new[](size_t size, std::align_val_t align) { return take_or_throw(size, size_t(align)); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return take(size, size_t(align));
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return take(size, size_t(align));
}
void operator delete(void* p) noexcept { give(p, 0); }
void operator delete[](void* p) noexcept { give(p, 0); }
// The size argument is ignored, as the header already holds the size that was counted.
void operator delete(void* p, size_t) noexcept { give(p, 0); }
void operator delete[](void* p, size_t) noexcept { give(p, 0); }
// The nothrow deletes run when a constructor throws after a nothrow new, so they must undo the
// count too.
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p, 0); }
void operator delete(void* p, std::align_val_t align) noexcept { give(p, size_t(align)); }
void operator delete[](void* p, std::align_val_t align) noexcept { give(p, size_t(align)); }
void operator delete(void* p, size_t, std::align_val_t align) noexcept { give(p, size_t(align)); }
void operator delete[](void* p, size_t, std::align_val_t align) noexcept { give(p, size_t(align)); }
void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept { give(p, size_t(align)); }
void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept { give(p, size_t(align)); }
