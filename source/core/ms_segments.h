// The segment manager: code segments that the old platform loaded and unloaded on
// demand. Everything is loaded all the time here, so these operations do nothing and
// answer as for code that is always present.
#pragma once

#include <cstdint>

// A segment's description, which callers pass and no operation reads.
struct MS_SEGMENT_INFO_TYPE;

void ms_manage_segments_initialize();
void ms_manage_segments_cleanup();
void ms_load_segment_patch();
void ms_segment_info_dump();
void ms_segment_keep_loaded_set(int16_t segment);
void ms_segment_keep_loaded_clear(int16_t segment);
void ms_function_keep_loaded_set(void* function);
void ms_segments_unload(char keep_loaded);
// False: there is no segment to load.
bool ms_segment_load(int16_t segment);
// -1: a function belongs to no segment.
int16_t ms_function_segment_get(uint16_t* function);
// Null: there is no segment description.
MS_SEGMENT_INFO_TYPE* ms_segment_info_ptr_get(int16_t segment, MS_SEGMENT_INFO_TYPE* info,
                                              int16_t count);
void* ms_segment_function_get_f(MS_SEGMENT_INFO_TYPE* info);
// Whether the function's address is not null: any function there is loaded.
bool ms_function_loaded_f(void* function);
