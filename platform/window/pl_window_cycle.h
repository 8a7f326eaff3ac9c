// The window cycle's hold on Ctrl. Ctrl normally reports as the command key; while the
// program cycles its windows with Ctrl+Tab, a held Ctrl reports as control instead, so
// that the cycle lasts until Ctrl is released.
#pragma once

namespace pl {

void window_cycle_set(bool running);
bool window_cycle_get();

} // namespace pl
