// The memory manager: movable handles and plain pointers, an emergency reserve
// checked before every allocation, and every failure posted on the error stack
// (class 0, the platform's memory error code).
//
// A handle (char**) points at a master-pointer slot in a table of fixed chunks that
// never move; the slot holds the block's address, its size and its state byte.
// Each slot also has a 32-bit handle number (0 is null) which is what stored fields
// keep in place of the handle. A disposed handle's slot is quarantined: it points at
// a read-only block that reads 'DEAD' in every word, so a stale handle never reaches
// freed memory.
#pragma once

#include <cstdint>

constexpr int32_t MM_RESERVE_SIZE = 20000;

// Platform memory error codes.
enum : int16_t {
    MM_ERROR_MEM_FULL = -108,    // not enough memory
    MM_ERROR_NIL_HANDLE = -109,  // a null handle
    MM_ERROR_FULL_OPEN = -41,    // memory full (the code of the clearing allocators)
    MM_ERROR_PARAMETER = -50,    // a size or offset outside the block
};

// Handle state bits.
enum : uint8_t {
    MM_STATE_LOCKED = 0x80,
    MM_STATE_PURGEABLE = 0x40,
    MM_STATE_RESOURCE = 0x20,
};

// Initialisation and checks.
bool mm_memory_mgr_initialize();
bool mm_memory_check_f();
int32_t mm_memory_free_get_f();
int32_t mm_stack_space_get_f();
void mm_memory_release();
// Posts the memory error (code -108 in class 0).
void mm_out_of_memory();
// True while the emergency reserve is given up and could not be made whole again.
bool mm_out_of_memory_f();

// Pointers.
char* mm_pointer_create(int32_t size);
char* mm_pointer_create_clear_f(int32_t size);
char* mm_pointer_realloc(char* block, int32_t size);
void mm_pointer_dispose(char* block);
int32_t mm_pointer_size_get_f(const char* block);
void mm_memory_move(const void* source, void* destination, int32_t length);

// Handles.
char** mm_handle_create_f(int32_t size);
char** mm_handle_create_clear_f(int32_t size);
void mm_handle_dispose(char** handle);
int32_t mm_handle_size_get_f(char** handle);
bool mm_handle_size_set_e(char** handle, int32_t size);
void mm_handle_lock(char** handle);
void mm_handle_unlock(char** handle);
void mm_handle_lock_permenent(char** handle);
void mm_handle_state_get(char** handle, int16_t* state);
void mm_handle_state_set(char** handle, int16_t state);
void mm_handle_purge_set(char** handle, unsigned char purgeable);
bool mm_handle_ptr_concat_e(char** handle, const char* bytes, int32_t length);
char** mm_handle_from_ptr_f(const char* bytes, int32_t length);
char** mm_handle_duplicate_f(char** handle);
bool mm_handle_copy_e(char** source, char** destination);
void mm_handle_copy_to(char** handle, const char* source, int32_t offset, int32_t count);

// One master-pointer slot. `master` comes first: a handle is the slot's address.
struct mm_slot {
    char* master;
    int32_t size;
    int32_t capacity;
    uint32_t number;
    uint8_t state;
    uint8_t live;
};

constexpr uint32_t MM_SLOTS_PER_CHUNK = 4096;

// The slot table as handle numbers reach it, written only by the memory manager: the
// chunks never move, and number n's slot is slot (n - 1) % 4096 of chunk (n - 1) / 4096.
// Stored records name their children by number, so walking a record looks numbers up
// many times a sample during playback: the look-up is inline.
struct mm_slot_table {
    mm_slot* const* chunks = nullptr;
    uint32_t next_unused = 1;  // first handle number never given out
};
extern mm_slot_table mm_slots;

// Handle numbers and identity.
uint32_t mm_handle_number_get_f(char** handle);     // 0 for null
// Null for 0 or a number never given.
inline char** mm_handle_from_number_f(uint32_t number)
{
    if (number == 0 || number >= mm_slots.next_unused) return nullptr;
    const uint32_t index = number - 1;
    return &mm_slots.chunks[index / MM_SLOTS_PER_CHUNK][index % MM_SLOTS_PER_CHUNK].master;
}
bool mm_handle_valid_f(char** handle);              // a live handle of this table
bool mm_handle_dead_f(char** handle);               // a disposed (quarantined) handle
bool mm_handle_locked_f(char** handle);
void mm_handle_resource_mark(char** handle, bool resource);

// Test controls: refuse the n-th request to the platform and every one after it
// (0 turns refusing off), cap the bytes
// that may be live at once (negative turns it off), and start from a clean table.
void mm_test_fail_after(int32_t allocations);
void mm_test_byte_limit_set(int64_t bytes);
int64_t mm_test_live_bytes_get();
void mm_test_reset();
