// The stage floor's answers to the renderer's stage submitter.
#include "ssb_stage_floor_hooks.h"

ssb_stage_floor_hooks_type ssb_stage_floor_hooks = {};
