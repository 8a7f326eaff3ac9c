/*
 * Keeps a growable array of pointers with a null after the last entry, so a block has one slot
 * more than its capacity. Append, insert and copy enlarge it through eptr_items_resize and change
 * the fields only once that succeeds. Pointers are stored without copying what they point to, and
 * only eptrndel disposes of the targets.
 */
#include "gen_eptr.h"

#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// The largest pointer count whose array (with its terminator) fits a 32-bit block size.
constexpr int32_t kMaxPointers = int32_t(INT32_MAX / sizeof(void*)) - 1;

// A new array of slots + 1 pointers holding the old ones, or null (error posted).
void** eptr_items_resize(void** items, int64_t slots)
{
    // Checked in 64 bits before the byte size is narrowed; with 8-byte pointers the limit is
    // 268435454 slots.
    if (slots < 0 || slots > kMaxPointers) {
        mm_out_of_memory();
        return nullptr;
    }
    return reinterpret_cast<void**>(
        mm_pointer_realloc(reinterpret_cast<char*>(items), int32_t((slots + 1) * sizeof(void*))));
}

}  // namespace

// Replaces e->items without disposing of it, so e must not already hold an array. An n of 0 is
// valid and leaves room for just the terminator.
char eptr_alloc(eptr* e, int32_t n)
{
    if (n < 0 || n > kMaxPointers) {
        mm_out_of_memory();
        return 0;
    }
    void** items =
        reinterpret_cast<void**>(mm_pointer_create_clear_f(int32_t((n + 1) * sizeof(void*))));
    if (!items) return 0;
    items[0] = nullptr;
    e->items = items;
    e->count = 0;
    e->capacity = n;
    return 1;
}

eptr* eptr_create(int32_t n)
{
    eptr* e = reinterpret_cast<eptr*>(mm_pointer_create_clear_f(int32_t(sizeof(eptr))));
    if (!e) return nullptr;
    if (!eptr_alloc(e, n)) {
        mm_pointer_dispose(reinterpret_cast<char*>(e));
        return nullptr;
    }
    return e;
}

// Needs entries in ascending cmp order. Returns the slot of a match or else of the last entry
// below the key: in 10, 20, 30, key 25 gives the slot of 20, key 40 that of 30, and key 5 null.
// Callers wanting an exact match must compare again.
void** eptr_search(eptr* e, void* key, eptr_compare_function_type cmp)
{
    if (e->count <= 0 || cmp(key, e->items[0]) < 0) return nullptr;
    if (cmp(key, e->items[0]) == 0) return &e->items[0];
    if (cmp(key, e->items[e->count - 1]) >= 0) return &e->items[e->count - 1];
    // The key stays strictly between items[lo] and items[hi]; mid equals lo once they are
    // neighbours, which ends the search.
    int32_t lo = 0;
    int32_t hi = e->count - 1;
    for (;;) {
        int32_t mid = lo + (hi - lo) / 2;
        if (mid == lo) return &e->items[mid];
        int32_t r = cmp(key, e->items[mid]);
        if (r < 0)
            hi = mid;
        else if (r == 0)
            return &e->items[mid];
        else
            lo = mid;
    }
}

// Compares addresses and removes the first match only; the target is not disposed of.
void eptrdel(eptr* e, void* p)
{
    for (int32_t i = 0; i < e->count; ++i) {
        if (e->items[i] != p) continue;
        // The later pointers and the terminator move down one slot.
        std::memmove(&e->items[i], &e->items[i + 1], size_t(e->count - i) * sizeof(void*));
        e->count -= 1;
        return;
    }
}

// Index counts from 1: index 2, n 2 on five entries disposes of items[1] and items[2] and returns
// 3, the entries left. An n of 0 returns 0 whatever the count.
int32_t eptrndel(eptr* e, int32_t index, int32_t n)
{
    if (n == 0) return 0;
    // A range outside the array would dispose and move foreign memory: refuse it.
    if (n < 0 || index < 1 || int64_t(index) - 1 + n > e->count) {
        em_error_report_with_string("Pointer array range %d + %d is outside its %d entries",
                                    int(index), int(n), int(e->count));
        return e->count;
    }
    int32_t first = index - 1;
    for (int32_t i = first; i < first + n; ++i) mm_pointer_dispose(static_cast<char*>(e->items[i]));
    std::memmove(&e->items[first], &e->items[first + n],
                 size_t(e->count - first - n) * sizeof(void*));
    e->count -= n;
    e->items[e->count] = nullptr;
    return e->count;
}

// Extra adds spare slots only when the array must grow: count 3, capacity 4, n 2, extra 8 gives
// capacity 13. Growth may move the block, so src must not point into it.
char eptrnapp_p(eptr* e, void** src, int32_t n, int32_t extra)
{
    if (n < 0 || extra < 0) return 0;
    int64_t needed = int64_t(e->count) + n;
    if (e->capacity < needed) {
        void** items = eptr_items_resize(e->items, needed + extra);
        if (!items) return 0;
        e->items = items;
        e->capacity = int32_t(needed + extra);
    }
    if (n > 0) std::memcpy(&e->items[e->count], src, size_t(n) * sizeof(void*));
    e->count = int32_t(needed);
    e->items[e->count] = nullptr;
    return 1;
}

// Index counts from 0 here, and an index equal to count appends.
char eptr_insert(eptr* e, int32_t index, void* p, int32_t grow)
{
    if (index < 0 || index > e->count) {
        em_error_report_with_string("Pointer array position %d is outside its %d entries",
                                    int(index), int(e->count));
        return 0;
    }
    // Growing by nothing would write past a full array.
    if (grow < 1) grow = 1;
    if (e->capacity < e->count + 1) {
        void** items = eptr_items_resize(e->items, int64_t(e->capacity) + grow);
        if (!items) return 0;
        e->items = items;
        e->capacity += grow;
        e->items[e->capacity] = nullptr;
    }
    // The move leaves out the terminator, which is written anew below.
    std::memmove(&e->items[index + 1], &e->items[index], size_t(e->count - index) * sizeof(void*));
    e->items[index] = p;
    e->count += 1;
    e->items[e->count] = nullptr;
    return 1;
}

// Afterwards both arrays point to the same targets, so disposing of them through one leaves the
// other dangling. Capacity becomes exactly the count, so the next append has to grow.
char eptr_copy(eptr* dst, eptr* src)
{
    if (dst == src) return 1;
    // The null test gives an empty dst a block for its terminator even when both sizes are 0.
    if (dst->capacity != src->count || !dst->items) {
        void** items = eptr_items_resize(dst->items, src->count);
        if (!items) return 0;
        dst->items = items;
    }
    std::memcpy(dst->items, src->items, size_t(src->count) * sizeof(void*));
    dst->items[src->count] = nullptr;
    dst->count = src->count;
    dst->capacity = src->count;
    return 1;
}
