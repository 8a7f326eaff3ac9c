#include "mm_memory_mgr.h"
#include "mm_handle_growth.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "em_error_mgr.h"
#include "fr_fraction.h"
#include "hk_hooks.h"
#include "tv_assert.h"
#include "tv_types.h"

mm_slot_table mm_slots;

namespace {

constexpr uint32_t kSlotsPerChunk = MM_SLOTS_PER_CHUNK;
// Disposed slots wait this long before a new handle may take them again.
constexpr size_t kQuarantineSlots = 16384;
constexpr int16_t kAlertIds[] = {351, 350, 606};

// What a disposed handle points at: read-only words that all read 'DEAD', so that a
// stale record handle shows the kind 'DEAD' and fails every size check.
struct mm_dead_words {
    uint32_t words[64];
};
constexpr mm_dead_words mm_make_dead_words()
{
    mm_dead_words dead{};
    for (auto& word : dead.words) word = fourcc("DEAD");
    return dead;
}
alignas(16) const mm_dead_words mm_dead_block = mm_make_dead_words();
char* mm_dead_master()
{
    return const_cast<char*>(reinterpret_cast<const char*>(&mm_dead_block));
}

// Plain pointers carry their size in front of the block.
struct alignas(16) mm_pointer_header {
    int32_t size;
    uint32_t magic;
};
constexpr uint32_t kPointerMagic = fourcc("MMPT");

// The numbers of disposed slots, oldest first, in a ring that only ever grows. A deque
// took a block and gave one back every hundred or so disposals, out of step with each
// other, so that work which disposed of everything it made still allocated one block
// more than it freed about every other time, which a fuzzer's leak check takes for a
// leak and answers by running the input again and scanning the heap.
class mm_slot_ring {
public:
    size_t size() const { return count_; }
    uint32_t front() const { return numbers_[first_]; }
    void pop_front()
    {
        first_ = (first_ + 1) % numbers_.size();
        --count_;
    }
    // Throws std::bad_alloc, with the ring as it was, when it cannot grow.
    void push_back(uint32_t number)
    {
        if (count_ == numbers_.size()) grow();
        numbers_[(first_ + count_) % numbers_.size()] = number;
        ++count_;
    }

private:
    void grow()
    {
        std::vector<uint32_t> bigger(std::max<size_t>(2 * numbers_.size(), 2 * kQuarantineSlots));
        for (size_t i = 0; i < count_; ++i) bigger[i] = numbers_[(first_ + i) % numbers_.size()];
        numbers_.swap(bigger);
        first_ = 0;
    }

    std::vector<uint32_t> numbers_;
    size_t first_ = 0;
    size_t count_ = 0;
};

struct mm_state {
    std::vector<mm_slot*> chunks;       // in order of creation; slot n is chunks[(n-1)/4096]
    mm_slot_ring quarantine;            // disposed slots, oldest first
    char** emergency = nullptr;
    char** safety = nullptr;
    int32_t emergency_recorded = 0;     // MM_RESERVE_SIZE once the reserve is whole
    bool grow_zone_suspended = false;
    int64_t live_bytes = 0;
    int64_t byte_limit = -1;
    int32_t fail_after = 0;
    bool failing = false;               // every request is refused (tests)
};

// Lives until the process ends: handles may be touched by other static objects'
// destructors, and the slot chunks stay reachable for the leak checker.
mm_state& g_mm = *new mm_state;

static_assert(offsetof(mm_slot, master) == 0, "a handle is its slot's address");

// ---- the platform underneath: raw blocks with test-injectable failure ----

bool mm_platform_refuses(int64_t size, int64_t released)
{
    if (size < 0 || size > INT32_MAX) return true;
    if (g_mm.failing) return true;
    if (g_mm.fail_after > 0 && --g_mm.fail_after == 0) {
        g_mm.failing = true;
        return true;
    }
    if (g_mm.byte_limit >= 0 && g_mm.live_bytes - released + size > g_mm.byte_limit) return true;
    return false;
}

void mm_grow_zone();

// Reallocates a raw block (null block: a new one). Returns null on failure, the
// old block untouched. On failure the grow zone gives up the emergency reserve once
// and the request is tried again, so that the program can still report and recover.
void* mm_platform_realloc(void* block, int64_t old_size, int64_t size)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!mm_platform_refuses(size, old_size)) {
            void* result = std::realloc(block, size_t(std::max<int64_t>(size, 1)));
            if (result) {
                g_mm.live_bytes += size - old_size;
                return result;
            }
        }
        if (attempt == 0) {
            bool had_reserve = g_mm.emergency_recorded == MM_RESERVE_SIZE;
            mm_grow_zone();
            if (!had_reserve) break;
        }
    }
    return nullptr;
}

void mm_platform_free(void* block, int64_t size)
{
    if (!block) return;
    std::free(block);
    g_mm.live_bytes -= size;
}

mm_slot* mm_slot_of(char** handle)
{
    return reinterpret_cast<mm_slot*>(handle);
}

mm_slot* mm_slot_by_number(uint32_t number)
{
    return mm_slot_of(mm_handle_from_number_f(number));
}

// Whether the address is the start of a slot of our table.
bool mm_slot_known(const void* address)
{
    auto where = reinterpret_cast<uintptr_t>(address);
    for (mm_slot* chunk : g_mm.chunks) {
        auto first = reinterpret_cast<uintptr_t>(chunk);
        auto end = first + kSlotsPerChunk * sizeof(mm_slot);
        if (where >= first && where < end) return (where - first) % sizeof(mm_slot) == 0;
    }
    return false;
}

mm_slot* mm_slot_take()
{
    if (g_mm.quarantine.size() > kQuarantineSlots) {
        mm_slot* slot = mm_slot_by_number(g_mm.quarantine.front());
        g_mm.quarantine.pop_front();
        return slot;
    }
    uint32_t index = mm_slots.next_unused - 1;
    if (index / kSlotsPerChunk >= g_mm.chunks.size()) {
        if (mm_platform_refuses(0, 0)) return nullptr;
        auto* chunk = static_cast<mm_slot*>(std::calloc(kSlotsPerChunk, sizeof(mm_slot)));
        if (!chunk) return nullptr;
        try {
            g_mm.chunks.push_back(chunk);
            mm_slots.chunks = g_mm.chunks.data();
        } catch (const std::bad_alloc&) {
            std::free(chunk);
            return nullptr;
        }
    }
    mm_slot* slot = &g_mm.chunks[index / kSlotsPerChunk][index % kSlotsPerChunk];
    slot->number = mm_slots.next_unused++;
    return slot;
}

void mm_slot_quarantine(mm_slot* slot)
{
    slot->master = mm_dead_master();
    slot->size = 0;
    slot->capacity = 0;
    slot->state = 0;
    slot->live = 0;
    try {
        g_mm.quarantine.push_back(slot->number);
    } catch (const std::bad_alloc&) {
        // The slot is simply never reused.
    }
}

// A new handle of `size` bytes (contents undefined), or null; posts nothing.
char** mm_handle_new(int32_t size)
{
    mm_slot* slot = mm_slot_take();
    if (!slot) return nullptr;
    void* block = mm_platform_realloc(nullptr, 0, size);
    if (!block) {
        mm_slot_quarantine(slot);
        return nullptr;
    }
    slot->master = static_cast<char*>(block);
    slot->size = size;
    slot->capacity = size;
    slot->state = 0;
    slot->live = 1;
    return &slot->master;
}

void mm_handle_free(char** handle)
{
    mm_slot* slot = mm_slot_of(handle);
    mm_platform_free(slot->master, slot->capacity);
    mm_slot_quarantine(slot);
}

// Resizes a live handle's block; false when the platform refused (nothing posted).
bool mm_handle_resize(mm_slot* slot, int32_t size)
{
    if (size <= slot->capacity) {
        if (size < slot->size && !(slot->state & MM_STATE_LOCKED) && size < slot->capacity) {
            void* block = mm_platform_realloc(slot->master, slot->capacity, size);
            if (block) {
                slot->master = static_cast<char*>(block);
                slot->capacity = size;
            }
        }
        slot->size = size;
        return true;
    }
    if (slot->state & MM_STATE_LOCKED) return false;  // a locked block never moves
    void* block = mm_platform_realloc(slot->master, slot->capacity, size);
    if (!block) return false;
    slot->master = static_cast<char*>(block);
    slot->size = size;
    slot->capacity = size;
    return true;
}

// Gives up the emergency reserve so that a failed request can be tried again.
void mm_grow_zone()
{
    if (g_mm.grow_zone_suspended || !g_mm.emergency) return;
    mm_slot* slot = mm_slot_of(g_mm.emergency);
    if (slot->capacity == 0) return;
    mm_platform_free(slot->master, slot->capacity);
    slot->master = nullptr;
    slot->size = 0;
    slot->capacity = 0;
    g_mm.emergency_recorded = 0;
}

void mm_post(int16_t code)
{
    em_error_report(code, EM_CLASS_PLATFORM);
}

bool mm_live(char** handle)
{
    return handle && mm_slot_of(handle)->live;
}

} // namespace

bool mm_memory_mgr_initialize()
{
    if (!g_mm.emergency) g_mm.emergency = mm_handle_new(MM_RESERVE_SIZE);
    if (g_mm.emergency && !g_mm.safety) g_mm.safety = mm_handle_new(MM_RESERVE_SIZE);
    if (!g_mm.emergency || !g_mm.safety) mm_post(MM_ERROR_MEM_FULL);
    if (!em_error_occurred_f()) {
        for (int16_t alert : kAlertIds) {
            if (hk_hooks.alert_prepare) hk_hooks.alert_prepare(alert);
        }
        g_mm.emergency_recorded = MM_RESERVE_SIZE;
    }
    return em_error_occurred_f();
}

bool mm_memory_check_f()
{
    if (g_mm.emergency_recorded == MM_RESERVE_SIZE) return true;
    g_mm.grow_zone_suspended = true;
    bool whole;
    if (!g_mm.emergency) {
        g_mm.emergency = mm_handle_new(MM_RESERVE_SIZE);
        whole = g_mm.emergency != nullptr;
    } else {
        whole = mm_handle_resize(mm_slot_of(g_mm.emergency), MM_RESERVE_SIZE);
    }
    g_mm.grow_zone_suspended = false;
    if (!whole) {
        mm_post(MM_ERROR_MEM_FULL);
        return false;
    }
    g_mm.emergency_recorded = MM_RESERVE_SIZE;
    return true;
}

int32_t mm_memory_free_get_f()
{
    int64_t free_bytes;
    if (g_mm.byte_limit >= 0) {
        free_bytes = std::max<int64_t>(0, g_mm.byte_limit - g_mm.live_bytes);
    } else {
        long pages = sysconf(_SC_AVPHYS_PAGES);
        long page_size = sysconf(_SC_PAGESIZE);
        free_bytes = pages > 0 && page_size > 0 ? int64_t(pages) * page_size : 0;
    }
    return int32_t(std::min<int64_t>(free_bytes, INT32_MAX));
}

int32_t mm_stack_space_get_f()
{
    // The stack's lowest address is found once per thread: for the main thread the
    // system reads it from the process's memory map, far too slow for the walks that
    // check their room at every step.
    thread_local void* low = nullptr;
    if (!low) {
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
        size_t size = 0;
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        if (!low) return 0;
    }
    char here;
    int64_t space = reinterpret_cast<intptr_t>(&here) - reinterpret_cast<intptr_t>(low);
    return int32_t(std::clamp<int64_t>(space, 0, INT32_MAX));
}

void mm_memory_release()
{
    // The segments need no release here; the fixed-point tables give back their
    // resources (the tables themselves stay), and the unit body's geometry can be
    // rebuilt and is dropped.
    fr_fraction_math_free_e();
    if (hk_hooks.unit_body_free) hk_hooks.unit_body_free();
}

void mm_out_of_memory()
{
    mm_post(MM_ERROR_MEM_FULL);
}

bool mm_out_of_memory_f()
{
    return g_mm.emergency && g_mm.emergency_recorded != MM_RESERVE_SIZE;
}

// ---- pointers ----

namespace {

mm_pointer_header* mm_pointer_header_of(const char* block)
{
    auto* header = reinterpret_cast<mm_pointer_header*>(const_cast<char*>(block)) - 1;
    TV_ASSERT(header->magic == kPointerMagic, "not a block of the memory manager");
    return header;
}

char* mm_pointer_new(int32_t size, bool clear)
{
    if (!mm_memory_check_f()) return nullptr;
    int64_t total = int64_t(size) + int64_t(sizeof(mm_pointer_header));
    void* raw = size < 0 ? nullptr : mm_platform_realloc(nullptr, 0, total);
    if (!raw) {
        mm_post(clear ? MM_ERROR_FULL_OPEN : MM_ERROR_MEM_FULL);
        return nullptr;
    }
    auto* header = static_cast<mm_pointer_header*>(raw);
    header->size = size;
    header->magic = kPointerMagic;
    char* block = reinterpret_cast<char*>(header + 1);
    if (clear) std::memset(block, 0, size_t(size));
    return block;
}

} // namespace

char* mm_pointer_create(int32_t size)
{
    return mm_pointer_new(size, false);
}

char* mm_pointer_create_clear_f(int32_t size)
{
    return mm_pointer_new(size, true);
}

char* mm_pointer_realloc(char* block, int32_t size)
{
    char* fresh = mm_pointer_new(size, false);
    if (!fresh) return nullptr;
    if (block) {
        int32_t old_size = mm_pointer_size_get_f(block);
        std::memcpy(fresh, block, size_t(std::min(old_size, size)));
        mm_pointer_dispose(block);
    }
    return fresh;
}

void mm_pointer_dispose(char* block)
{
    if (!block) return;
    mm_pointer_header* header = mm_pointer_header_of(block);
    int64_t total = int64_t(header->size) + int64_t(sizeof(mm_pointer_header));
    header->magic = 0;
    mm_platform_free(header, total);
}

int32_t mm_pointer_size_get_f(const char* block)
{
    return block ? mm_pointer_header_of(block)->size : 0;
}

void mm_memory_move(const void* source, void* destination, int32_t length)
{
    if (length <= 0 || !source || !destination) return;
    std::memmove(destination, source, size_t(length));
}

// ---- handles ----

namespace {

char** mm_handle_new_checked(int32_t size, bool clear)
{
    if (!mm_memory_check_f()) return nullptr;
    char** handle = size < 0 ? nullptr : mm_handle_new(size);
    if (!handle) {
        mm_post(clear ? MM_ERROR_FULL_OPEN : MM_ERROR_MEM_FULL);
        return nullptr;
    }
    if (clear) std::memset(*handle, 0, size_t(size));
    return handle;
}

} // namespace

char** mm_handle_create_f(int32_t size)
{
    return mm_handle_new_checked(size, false);
}

char** mm_handle_create_clear_f(int32_t size)
{
    return mm_handle_new_checked(size, true);
}

void mm_handle_dispose(char** handle)
{
    if (!handle) return;
    TV_ASSERT(mm_slot_known(handle), "disposing a handle the memory manager never gave");
    if (!mm_slot_of(handle)->live) return;  // already disposed
    if (handle == g_mm.emergency) g_mm.emergency = nullptr, g_mm.emergency_recorded = 0;
    if (handle == g_mm.safety) g_mm.safety = nullptr;
    mm_handle_free(handle);
}

int32_t mm_handle_size_get_f(char** handle)
{
    return mm_live(handle) ? mm_slot_of(handle)->size : 0;
}

bool mm_handle_size_grow_e(char** handle, int32_t size)
{
    if (mm_live(handle)) {
        mm_slot* slot = mm_slot_of(handle);
        // Room for half as much again, unless a test is making allocations fail or
        // limits them, where the exact size keeps the outcome as the test counts it.
        if (size > slot->capacity && slot->capacity > 0 && !(slot->state & MM_STATE_LOCKED) && !g_mm.failing &&
            g_mm.fail_after <= 0) {
            int64_t target = std::min<int64_t>(int64_t(size) + size / 2, INT32_MAX);
            bool within_limit = g_mm.byte_limit < 0 || g_mm.live_bytes - slot->capacity + target <= g_mm.byte_limit;
            if (within_limit && mm_memory_check_f()) {
                if (void* block = std::realloc(slot->master, size_t(target))) {
                    g_mm.live_bytes += target - slot->capacity;
                    slot->master = static_cast<char*>(block);
                    slot->capacity = int32_t(target);
                    slot->size = size;
                    return em_error_occurred_f();
                }
            }
        }
    }
    return mm_handle_size_set_e(handle, size);
}

int32_t mm_handle_capacity_get_f(char** handle)
{
    return mm_live(handle) ? mm_slot_of(handle)->capacity : 0;
}

bool mm_handle_size_set_e(char** handle, int32_t size)
{
    if (!mm_live(handle)) {
        mm_post(MM_ERROR_NIL_HANDLE);
        return true;
    }
    mm_slot* slot = mm_slot_of(handle);
    if (size < 0) {
        mm_post(MM_ERROR_MEM_FULL);
        return true;
    }
    if (size > slot->size && !mm_memory_check_f()) return true;
    if (!mm_handle_resize(slot, size)) mm_post(MM_ERROR_MEM_FULL);
    return em_error_occurred_f();
}

void mm_handle_lock(char** handle)
{
    if (mm_live(handle)) mm_slot_of(handle)->state |= MM_STATE_LOCKED;
}

void mm_handle_unlock(char** handle)
{
    if (mm_live(handle)) mm_slot_of(handle)->state &= uint8_t(~MM_STATE_LOCKED);
}

void mm_handle_lock_permenent(char** handle)
{
    // Blocks never move under a locked handle here, so the top of the heap is wherever
    // the block already is.
    mm_handle_lock(handle);
}

void mm_handle_state_get(char** handle, int16_t* state)
{
    *state = mm_live(handle) ? int16_t(int8_t(mm_slot_of(handle)->state)) : 0;
}

void mm_handle_state_set(char** handle, int16_t state)
{
    if (mm_live(handle)) mm_slot_of(handle)->state = uint8_t(state);
}

void mm_handle_purge_set(char** handle, unsigned char purgeable)
{
    if (!mm_live(handle)) return;
    mm_slot* slot = mm_slot_of(handle);
    if (purgeable)
        slot->state |= MM_STATE_PURGEABLE;
    else
        slot->state &= uint8_t(~MM_STATE_PURGEABLE);
}

bool mm_handle_ptr_concat_e(char** handle, const char* bytes, int32_t length)
{
    if (!mm_live(handle)) {
        mm_post(MM_ERROR_NIL_HANDLE);
        return true;
    }
    if (length < 0) {
        mm_post(MM_ERROR_PARAMETER);
        return true;
    }
    if (length == 0) return em_error_occurred_f();
    if (!mm_memory_check_f()) return true;
    mm_slot* slot = mm_slot_of(handle);
    int32_t old_size = slot->size;
    if (int64_t(old_size) + length > INT32_MAX) {
        mm_post(MM_ERROR_MEM_FULL);
        return true;
    }
    // The bytes may lie in the block itself, which may move when it grows.
    const char* block = slot->master;
    bool inside = bytes >= block && bytes < block + old_size;
    std::ptrdiff_t offset = inside ? bytes - block : 0;
    if (!mm_handle_resize(slot, old_size + length)) {
        mm_post(MM_ERROR_MEM_FULL);
        return true;
    }
    std::memmove(slot->master + old_size, inside ? slot->master + offset : bytes, size_t(length));
    return em_error_occurred_f();
}

char** mm_handle_from_ptr_f(const char* bytes, int32_t length)
{
    char** handle = mm_handle_create_f(length);
    if (handle && length > 0) std::memcpy(*handle, bytes, size_t(length));
    return handle;
}

char** mm_handle_duplicate_f(char** handle)
{
    if (!mm_live(handle)) {
        mm_post(MM_ERROR_NIL_HANDLE);
        return nullptr;
    }
    int32_t size = mm_handle_size_get_f(handle);
    char** copy = mm_handle_create_f(size);
    if (copy && size > 0) std::memcpy(*copy, *handle, size_t(size));
    return copy;
}

bool mm_handle_copy_e(char** source, char** destination)
{
    if (!mm_live(source) || !mm_live(destination)) {
        mm_post(MM_ERROR_NIL_HANDLE);
        return true;
    }
    mm_handle_resize(mm_slot_of(destination), 0);
    if (!mm_memory_check_f()) {
        mm_post(MM_ERROR_FULL_OPEN);
        return true;
    }
    int16_t state;
    mm_handle_state_get(source, &state);
    mm_handle_lock(source);
    mm_handle_ptr_concat_e(destination, *source, mm_handle_size_get_f(source));
    mm_handle_state_set(source, state);
    return em_error_occurred_f();
}

void mm_handle_copy_to(char** handle, const char* source, int32_t offset, int32_t count)
{
    if (!mm_live(handle)) {
        mm_post(MM_ERROR_NIL_HANDLE);
        return;
    }
    int32_t size = mm_slot_of(handle)->size;
    if (offset < 0 || count < 0 || int64_t(offset) + count > size) {
        mm_post(MM_ERROR_PARAMETER);
        return;
    }
    if (count > 0) std::memmove(*handle + offset, source, size_t(count));
}

uint32_t mm_handle_number_get_f(char** handle)
{
    return handle ? mm_slot_of(handle)->number : 0;
}

bool mm_handle_valid_f(char** handle)
{
    return handle && mm_slot_known(handle) && mm_slot_of(handle)->live;
}

bool mm_handle_dead_f(char** handle)
{
    return handle && mm_slot_known(handle) && !mm_slot_of(handle)->live;
}

bool mm_handle_locked_f(char** handle)
{
    return mm_live(handle) && (mm_slot_of(handle)->state & MM_STATE_LOCKED);
}

void mm_handle_resource_mark(char** handle, bool resource)
{
    if (!mm_live(handle)) return;
    mm_slot* slot = mm_slot_of(handle);
    if (resource)
        slot->state |= MM_STATE_RESOURCE;
    else
        slot->state &= uint8_t(~MM_STATE_RESOURCE);
}

void mm_test_fail_after(int32_t allocations)
{
    g_mm.fail_after = allocations;
    g_mm.failing = false;
}

void mm_test_byte_limit_set(int64_t bytes)
{
    g_mm.byte_limit = bytes;
}

int64_t mm_test_live_bytes_get()
{
    return g_mm.live_bytes;
}

void mm_test_reset()
{
    // Blocks of the previous test are released; slots are kept (handles of the previous
    // test read 'DEAD') and numbering continues, so stale handles never alias new ones.
    for (uint32_t number = 1; number < mm_slots.next_unused; ++number) {
        mm_slot* slot = mm_slot_by_number(number);
        if (slot->live) mm_handle_free(&slot->master);
    }
    g_mm.emergency = nullptr;
    g_mm.safety = nullptr;
    g_mm.emergency_recorded = 0;
    g_mm.grow_zone_suspended = false;
    g_mm.byte_limit = -1;
    g_mm.fail_after = 0;
    g_mm.failing = false;
}
