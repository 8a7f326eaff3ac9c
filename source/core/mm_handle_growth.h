// Handles that grow a little at a time: records gaining one element after another (an
// importer keys every frame of a motion) would otherwise move their whole block once
// per element.
#pragma once

#include <cstdint>

// Like mm_handle_size_set_e, but a block that must grow gets room for half as much
// again, so that it moves a logarithmic number of times, not once per element. The
// error flag.
bool mm_handle_size_grow_e(char** handle, int32_t size);
// The bytes the block has room for (at least its size); 0 for a dead handle.
int32_t mm_handle_capacity_get_f(char** handle);
