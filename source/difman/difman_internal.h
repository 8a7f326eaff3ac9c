// What the solver's files share among themselves and with nobody else.
#pragma once

#include "difman.h"

// Takes a freed object (or constraint) out of the world if it is still there.
void dfm_world_forget_obj(dfm_physobj* obj);
void dfm_world_forget_constraint(dfm_constraint* c);
