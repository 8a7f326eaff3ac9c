// What the event loop and the windows' key routing ask of the window switcher, which
// sits far above them: a key seen before any window takes it, and the check after every
// event pass that ends a Control+Tab cycle once Control is released. Nothing installed:
// no key is taken and there is nothing to check.
#pragma once

#include <cstdint>

struct swh_switcher_hooks_type {
    // Whether the switcher took the key (character and event modifiers).
    uint8_t (*key_handle)(int32_t character, int32_t modifiers) = nullptr;
    void (*reset_check)() = nullptr;
};

inline swh_switcher_hooks_type swh_hooks = {};
