/*
 * Answers every segment call without keeping any state: loading reports false, look-ups give -1 or
 * null, and the one answer that depends on its argument is whether a function pointer is non-null.
 */
#include "ms_segments.h"

void ms_manage_segments_initialize() {}

void ms_manage_segments_cleanup() {}

void ms_load_segment_patch() {}

void ms_segment_info_dump() {}

void ms_segment_keep_loaded_set(int16_t) {}

void ms_segment_keep_loaded_clear(int16_t) {}

void ms_function_keep_loaded_set(void*) {}

void ms_segments_unload(char) {}

bool ms_segment_load(int16_t)
{
    return false;
}

int16_t ms_function_segment_get(uint16_t*)
{
    return -1;
}

MS_SEGMENT_INFO_TYPE* ms_segment_info_ptr_get(int16_t, MS_SEGMENT_INFO_TYPE*, int16_t)
{
    return nullptr;
}

void* ms_segment_function_get_f(MS_SEGMENT_INFO_TYPE*)
{
    return nullptr;
}

bool ms_function_loaded_f(void* function)
{
    return function != nullptr;
}
