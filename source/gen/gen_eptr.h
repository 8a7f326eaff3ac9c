// Growable null-terminated arrays of pointers (the inverse-kinematics solver's pivot
// lists). The record and its array come from the memory manager; what the pointers
// point to stays the caller's, except where eptrndel disposes it.
#pragma once

#include <cstdint>

struct eptr {
    void** items;      // capacity + 1 slots; the slot after the last pointer is null
    int32_t count;     // pointers held
    int32_t capacity;  // pointers the array can hold, the terminator not counted
};

// Orders a key against an item: below 0 when the key sorts first, 0 when equal.
typedef int32_t (*eptr_compare_function_type)(void* key, void* item);

eptr* eptr_create(int32_t n);
char eptr_alloc(eptr* e, int32_t n);
void** eptr_search(eptr* e, void* key, eptr_compare_function_type cmp);
void eptrdel(eptr* e, void* p);
int32_t eptrndel(eptr* e, int32_t index, int32_t n);
char eptrnapp_p(eptr* e, void** src, int32_t n, int32_t extra);
char eptr_insert(eptr* e, int32_t index, void* p, int32_t grow);
char eptr_copy(eptr* dst, eptr* src);
