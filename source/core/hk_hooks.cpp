/*
 * Holds the shared hook table, whose members start out null.
 */
#include "hk_hooks.h"

hk_hooks_type hk_hooks = {};

void hk_hooks_reset()
{
    hk_hooks = hk_hooks_type{};
}
