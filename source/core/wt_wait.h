// The wait indicator. The program keeps no wait indicator, so these operations do
// nothing; they stay because plug-ins call them.
#pragma once

#include <cstdint>

void wt_wait_initialize(int16_t delay);
void wt_wait_on();
void wt_wait_on_now();
void wt_wait_off();
void wt_wait_reset();
void wt_wait_clean_up();
// Keeps nothing and returns false, the earlier lock state that callers hand back when
// they restore it.
bool wt_wait_lock_set_f(char lock);
