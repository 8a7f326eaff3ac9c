/*
 * Answers every wait call without keeping state, so order never matters.
 */
#include "wt_wait.h"

void wt_wait_initialize(int16_t) {}

void wt_wait_on() {}

void wt_wait_on_now() {}

void wt_wait_off() {}

void wt_wait_reset() {}

void wt_wait_clean_up() {}

bool wt_wait_lock_set_f(char)
{
    return false;
}
