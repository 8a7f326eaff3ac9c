/*
 * Holds the one shared hook table, with every hook null until installed and again after a reset.
 */
#include "dn_hooks.h"

dn_hooks_type dn_hooks = {};

void dn_hooks_reset()
{
    dn_hooks = dn_hooks_type{};
}
